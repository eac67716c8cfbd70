#pragma once

#include <QPlainTextEdit>
#include <QString>

// A read-only report box that keeps its text exactly as written, CR LF line
// breaks included; a text document would turn every CR LF into a paragraph
// break. Read the text through this class (or the plainText property), not
// through QPlainTextEdit, to get it byte for byte.
class ReportBox : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)
public:
    explicit ReportBox(QWidget* parent = nullptr);

    QString toPlainText() const;
    void setPlainText(const QString& text);
    // The text becomes its current text followed by more.
    void append(const QString& more);

private:
    QString m_text;
    // The document's revision when m_text last matched it; a change made
    // around this class (through a QPlainTextEdit pointer) leaves it behind.
    int m_revision = -1;
};
