#pragma once

#include <QString>

// Small text helpers shared by the converters.
namespace tools {

// Removes leading and trailing spaces (U+0020 only, not other white space).
QString trimSpaces(const QString& text);
bool isBlank(const QString& text);

} // namespace tools
