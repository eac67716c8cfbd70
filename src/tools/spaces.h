#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Fast GBK helpers for the converters, which walk whole texts byte by byte or
// code by code: one lookup table instead of a converter per character.
namespace tools {

// True for a GBK lead byte (0x81..0xFE): it and the byte after it are one character.
inline bool isGbkLead(uchar b) {
    return b >= 0x81 && b <= 0xFE;
}

// The character of a GBK code: 0..0x7F ASCII, 0x80..0xFF a single byte,
// above that a lead and a trail byte. U+FFFD when the code names no character.
QChar gbkChar(quint16 code);

// GBK bytes to text, one character per single byte or per lead/trail pair
// (a lead byte at the very end stands alone); NUL bytes stay NUL characters.
QString gbkBytesToText(const char* data, qsizetype size);

// The GBK bytes of a text, as gbk::encode gives them ("?" for a character GBK
// cannot hold, one "?" for a surrogate pair), without its slow path: texts with
// unencodable characters cost no more than others.
QByteArray gbkEncode(const QString& text);

// Removes leading and trailing spaces (U+0020 only, not other white space).
QString trimSpaces(const QString& text);
bool isBlank(const QString& text);

} // namespace tools
