#pragma once

#include <QString>

namespace text {

// The numeric value of the longest leading part of text that forms a decimal
// number (sign, digits, one decimal point, exponent); spaces, tabs and line
// feeds are skipped wherever they stand; anything else ends the number. A text
// that does not begin with a number gives 0. A number too large for a double
// gives an infinity of its sign.
double leadingNumber(const QString& text);

} // namespace text
