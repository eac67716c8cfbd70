#pragma once

#include <QString>

// Characters to a chain of "chr(code)" calls joined by " & " and back. A code
// is the character's GBK code as a signed 16-bit number: 0..127 for ASCII, a
// negative number for a Chinese character ("中" is -10544), 63 ("?") for a
// character GBK cannot hold.

// "AB" -> "chr(65) & chr(66)"; every character counts, spaces and line breaks too.
QString charsToChrCodes(const QString& text);

// "chr(72) & chr(105)" -> "Hi". Each "&"-separated piece is read as the number
// between its first "(" and its last character. Fails with a description in
// *error when a piece holds no number or a code is out of range.
bool chrCodesToChars(const QString& text, QString* result, QString* error);

// One press of the convert button: blank input does nothing; input starting
// with "chr" (case ignored, after trimming) is read as codes, anything else is
// turned into codes.
struct AsciiConversion {
    enum Kind { Nothing, ToCodes, ToChars, Failed };
    Kind kind = Nothing;
    QString text;  // the result, when not Failed
    QString error; // the failure description, when Failed
};
AsciiConversion asciiConvert(const QString& source);
