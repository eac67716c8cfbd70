#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Text is held as Unicode; wherever it becomes bytes or character codes it goes
// through the GBK code page (code page 936): one byte for ASCII, a lead byte
// 0x81..0xFE plus a trail byte for a Chinese character.
namespace gbk {

// The GBK bytes of a text; a character GBK cannot hold becomes "?".
QByteArray encode(const QString& text);

// GBK bytes back to text, as Windows code page 936 reads them: a lead byte
// whose next byte cannot end a character becomes U+FFFD and the next byte is
// read on its own; an unfinished character at the very end is dropped.
QString decode(const QByteArray& bytes);
QString decode(const char* data, qsizetype size);
// The bytes given as pieces one after the other, decoded as if joined.
QString decode(const QList<QByteArray>& pieces);

// The same decode a piece at a time: a lead byte that ends one piece is kept
// for the next. Never more characters than bytes, plus the one kept.
class Decoder {
public:
    // Room the output of the next size bytes may take.
    static qsizetype requiredSpace(qsizetype size) { return size + 1; }
    // Decodes size bytes to out; returns the end of what was written.
    QChar* appendToBuffer(QChar* out, const char* data, qsizetype size);
    // The same, to a text of its own.
    QString decode(const char* data, qsizetype size);
    // Forgets a lead byte kept from the last piece.
    void reset() { m_lead = 0; }

private:
    uchar m_lead = 0;
};

// The code of one character: its byte for ASCII, its double-byte code read as
// a signed 16-bit value for a Chinese character ("中" is 0xD6D0, so -10544),
// the code of "?" for a character GBK cannot hold.
qint16 code(QChar ch);
// Same, for a character outside the BMP given as a whole text of one code point.
qint16 codeOf(const QString& oneCharacter);

// The character with the given code (inverse of code()); an empty text when the
// code names no character.
QString fromCode(int code);

// True for a lead byte (0x81..0xFE): it and the byte after it are one character.
inline bool isLeadByte(uchar b) {
    return b >= 0x81 && b <= 0xFE;
}

// The character of a code, from a table built once: 0..0x7F ASCII, 0x80..0xFF
// a single byte, above that a lead and a trail byte; U+FFFD when the code
// names no character.
QChar charOfCode(quint16 code);

// Bytes to text one character per single byte or lead/trail pair (a lead
// byte at the very end stands alone); NUL bytes stay NUL characters.
QString bytesToText(const char* data, qsizetype size);

} // namespace gbk
