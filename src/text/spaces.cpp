/*
 * Trims and tests for blanks using the space character U+0020 only, so tabs and line breaks are
 * kept and make a string non-blank.
 */
#include "text/spaces.h"

namespace text {

QString trimSpaces(const QString& text) {
    qsizetype a = 0, b = text.size();
    while (a < b && text.at(a) == u' ')
        ++a;
    while (b > a && text.at(b - 1) == u' ')
        --b;
    // When nothing was trimmed, the original string is returned rather than a copy made with mid.
    return (a == 0 && b == text.size()) ? text : text.mid(a, b - a);
}

bool isBlank(const QString& text) {
    for (QChar c : text)
        if (c != u' ') return false;
    return true;
}

} // namespace text
