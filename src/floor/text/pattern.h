#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Patterns are written in the program's own dialect: case ignored, "\uXXXX"
// for a character, "." not matching a line feed, "\w" ASCII only. A pattern
// built from an address or keyword is used as it stands (not escaped), so it
// may be invalid: every operation then answers as if nothing matched and
// isValid() tells the caller the step failed.
class Pattern {
public:
    explicit Pattern(const QString& dialectPattern);

    bool isValid() const { return m_re.isValid(); }
    const QRegularExpression& regex() const { return m_re; }

    // Every match, left to right, non-overlapping.
    QList<QRegularExpressionMatch> matches(const QString& subject) const;
    // Whole-match texts of every match.
    QStringList matchTexts(const QString& subject) const;
    // Capture group n of every match.
    QStringList captures(const QString& subject, int group) const;
    int count(const QString& subject) const;
    bool test(const QString& subject) const;
    // Position of the first match, -1 when there is none.
    qsizetype firstPosition(const QString& subject) const;
    // Every match replaced. Captures are referenced as \1 (the literal "\\1"),
    // as QString::replace takes them; "$1" stays plain text.
    QString replaceAll(const QString& subject, const QString& replacement) const;

    // "\uXXXX" -> "\x{XXXX}"; everything else unchanged.
    static QString translate(const QString& dialectPattern);

private:
    QRegularExpression m_re;
};
