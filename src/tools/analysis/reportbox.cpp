#include "analysis/reportbox.h"

#include <QTextCursor>

ReportBox::ReportBox(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QString ReportBox::toPlainText() const {
    if (document()->revision() != m_revision) return QPlainTextEdit::toPlainText();
    return m_text;
}

void ReportBox::setPlainText(const QString& text) {
    m_text = text;
    QPlainTextEdit::setPlainText(text);
    m_revision = document()->revision();
}

void ReportBox::append(const QString& more) {
    if (more.isEmpty()) return;
    if (document()->revision() != m_revision) m_text = QPlainTextEdit::toPlainText();
    m_text += more;
    // Insert at the end only: the whole document is not laid out again, and
    // where the user has scrolled to or what they selected stays.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(more);
    m_revision = document()->revision();
}
