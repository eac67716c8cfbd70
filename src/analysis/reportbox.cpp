#include "analysis/reportbox.h"

#include <QTextCursor>

ReportBox::ReportBox(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ReportBox::setPlainText(const QString& text) {
    m_text = text;
    QPlainTextEdit::setPlainText(text);
}

void ReportBox::append(const QString& more) {
    if (more.isEmpty()) return;
    m_text += more;
    // Insert at the end only: the whole document is not laid out again, and
    // where the user has scrolled to or what they selected stays.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(more);
}
