/*
 * Trims U+0020 from both ends of text and tests for blank text, with the QString forms built on
 * the view form.
 */
#include "text/spaces.h"

namespace text {

QStringView trimSpaces(QStringView text) {
    while (!text.isEmpty() && text.front() == u' ')
        text = text.mid(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

QString trimSpaces(const QString& text) {
    const QStringView trimmed = trimSpaces(QStringView(text));
    // When nothing was trimmed, the given string itself is returned, sharing its characters,
    // rather than a new copy.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

bool isBlank(const QString& text) {
    return trimSpaces(QStringView(text)).isEmpty();
}

} // namespace text
