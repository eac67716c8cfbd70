#pragma once

#include "text/pattern.h"
#include "text/search.h"

#include <QRegularExpressionMatch>
#include <QString>
#include <functional>
#include <vector>

// A dialect pattern searched by the literal text its matches start with:
// places where that text occurs are found by a plain search, the next few
// items of the pattern are checked by hand, and the expression runs anchored
// only where a match is still possible. The matches are those of the
// expression searched from the first place the literal occurs; pages are long
// and the expression's own scan (and its check of the whole rest of the text
// on every search) is what made the parsers slow.
class PatternScan {
public:
    explicit PatternScan(const QString& dialectPattern);

    const Pattern& pattern() const { return m_pattern; }

    // Calls f with every match, left to right, not overlapping. A text that is
    // not well-formed UTF-16 from the first place a match could start on has
    // no matches, as the expression itself would report.
    void forEachMatch(const QString& subject,
                      const std::function<void(const QRegularExpressionMatch&)>& f) const;

    // How many matches forEachMatch would give; a pattern that is all plain
    // text is counted without running the expression.
    int count(const QString& subject) const;

private:
    // One item after the literal start: a character or class, taken min to
    // unbounded (many) or exactly once.
    struct Step {
        enum Kind { Char, Digit, Cjk, Space, Word } kind = Char;
        text::CharTest test{};
        bool optional = false; // "*"
        bool many = false;     // "+" or "*"
        bool holds(char16_t c) const;
    };

    qsizetype nextStart(QStringView subject, qsizetype from) const;
    bool stepsPass(QStringView subject, qsizetype at) const;

    Pattern m_pattern;
    QString m_prefix; // what every match starts with ("" when unknown)
    bool m_exactPrefix = false;
    bool m_literal = false;    // the prefix is the whole pattern
    qsizetype m_anchorAt = -1; // where in the prefix the searched pair or character sits
    int m_anchorChars = 0;     // 1 or 2
    text::CharTest m_first{}, m_second{};
    QString m_required; // characters without case variants that every match holds
    std::vector<Step> m_steps;
};
