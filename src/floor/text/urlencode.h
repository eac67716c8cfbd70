#pragma once

#include <QString>

// Percent-encoding of keywords for query strings, in the program's own two
// flavours; neither equals the usual library forms, and the search requests
// depend on the exact output.

// GBK bytes; only ASCII letters stay as they are, everything else (digits,
// space, punctuation) becomes "%XX", a Chinese character "%XX%YY".
QString urlEncodeGbk(const QString& text);
// Undoes urlEncodeGbk; "+" stays "+". An escape of a lead byte takes the escape
// after it as its trail byte.
QString urlDecodeGbk(const QString& text);

// Letters, digits and "*-._@" stay, a space becomes "+", other ASCII "%XX",
// and every code unit from U+0080 on three escapes (the three-byte form, also
// for U+0080..U+07FF and for each half of a surrogate pair).
QString urlEncodeUtf8(const QString& text);
// Undoes urlEncodeUtf8: "+" is a space, an escape of 0x80 or more leads a
// three-escape group. A "%" without two hex digits after it stays as it is.
QString urlDecodeUtf8(const QString& text);
