#pragma once

#include <QString>
#include <QStringView>

// Blank handling as the address boxes and converters want it: blanks are
// spaces (U+0020) only, not tabs or line breaks.
namespace text {

// Removes leading and trailing spaces (U+0020 only, not other white space).
QStringView trimSpaces(QStringView text);
QString trimSpaces(const QString& text);
bool isBlank(const QString& text);

} // namespace text
