#pragma once

#include <QString>

namespace text {

// Every occurrence of needle (case-sensitive, left to right, not overlapping)
// replaced, in one pass: QString::replace with a shorter replacement moves the
// tail once per occurrence, quadratic on large texts. Returns the text itself
// (no copy) when needle does not occur.
QString replaceText(const QString& text, const QString& needle, const QString& replacement);

} // namespace text
