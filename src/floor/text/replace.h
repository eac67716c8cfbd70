#pragma once

#include <QString>
#include <QStringList>

namespace text {

// Every occurrence of needle (case-sensitive, left to right, not overlapping)
// replaced, in one pass: QString::replace with a shorter replacement moves the
// tail once per occurrence, quadratic on large texts. Returns the text itself
// (no copy) when needle does not occur.
QString replaceText(const QString& text, const QString& needle, const QString& replacement);

// Every occurrence of any character of chars taken out; the text itself (no
// copy) when none occurs.
QString removeChars(const QString& text, const QString& chars);

// Every occurrence of each needle taken out, one needle after the other:
// the same as replaceText(.., needle, "") for each in turn (so taking one out
// may join the pieces of a later one, but never of an earlier one), without
// building the text in between. Returns the text itself when nothing occurs.
QString removeAll(const QString& text, const QStringList& needles);
// The same, on the text's own characters when nothing else shares them (a
// page is then not copied to be cleaned).
void removeAllInPlace(QString& text, const QStringList& needles);

} // namespace text
