#pragma once

#include <QString>

namespace text {

// Lower-cases text in place, as QString::toLower would, a block of characters
// at a time where they are ASCII or caseless CJK. Returns false, with the text
// lowered up to there, at a character whose lower case needs more than a
// one-for-one swap (U+0130, or one outside the Basic Multilingual Plane): the
// caller finishes with the full rules, which leave lowered characters as they are.
bool lowerInPlace(QString& text);

} // namespace text
