/*
 * Converts between text and a chain of "chr(code)" pieces in both directions. Encoding turns the
 * text into GBK bytes, makes one code per single byte or lead-byte pair, and writes each piece
 * straight into a buffer sized for the worst case. Decoding splits the input at every "&", reads
 * the number in each piece with readNumber, rounds it, checks its range and maps it back through
 * gbk::charOfCode. asciiConvert picks the direction from the trimmed input's first three letters
 * and folds any failure into its result.
 */
#include "convert/asciiconv.h"

#include "text/gbk.h"
#include "text/spaces.h"

#include <cmath>

namespace {

// The error texts handed back through *error: kTypeMismatch when a piece's number cannot be read,
// kBadArgument when a piece is too short to hold one or its code is out of range.
const QString kTypeMismatch = QStringLiteral("类型不匹配");
const QString kBadArgument = QStringLiteral("无效的过程调用或参数");

// Writes the decimal form of v at o and returns the end.
char16_t* writeInt(char16_t* o, int v) {
    // Callers pass a single byte (0..255) or a signed 16-bit pair, so negating stays inside int
    // even for -32768.
    if (v < 0) {
        *o++ = u'-';
        v = -v;
    }
    // Digits are collected lowest first and copied out in reverse; five digits is the most a
    // 16-bit code needs, and the do-while writes "0" for zero.
    char16_t digits[8];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *o++ = digits[--n];
    return o;
}

// A piece's number: decimal, sign, fraction and exponent allowed, white space
// around it.
bool readNumber(QStringView text, double* value) {
    text = text.trimmed();
    // Plain whole numbers, the usual case, without the general parser.
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (negative || (!text.isEmpty() && text.front() == u'+')) i = 1;
    // At most nine digits after the sign always fit in int (999999999 < 2^31), so this path cannot
    // overflow.
    if (i < text.size() && text.size() - i <= 9) {
        int v = 0;
        qsizetype j = i;
        for (; j < text.size() && text[j] >= u'0' && text[j] <= u'9'; ++j)
            v = v * 10 + (text[j].unicode() - u'0');
        if (j == text.size()) {
            *value = negative ? -v : v;
            return true;
        }
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Rejects overflowing values such as "1e999", which would otherwise reach the range check as
    // infinity.
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

} // namespace

QString charsToChrCodes(const QString& text) {
    if (text.isEmpty()) return QString();
    const QByteArray bytes = gbk::encode(text);
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    // "chr(-32768) & " is the longest piece: 14 characters.
    QString out(n * 14, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = begin;
    for (qsizetype i = 0; i < n; ++i) {
        int code = p[i];
        // A lead byte and its follower form one signed 16-bit code: D6 D0 gives 0xD6D0 = 54992,
        // read as -10544. A lead byte with no follower stands alone with its byte value.
        if (gbk::isLeadByte(p[i]) && i + 1 < n) {
            code = qint16(quint16((p[i] << 8) | p[i + 1]));
            ++i;
        }
        *o++ = u'c';
        *o++ = u'h';
        *o++ = u'r';
        *o++ = u'(';
        o = writeInt(o, code);
        *o++ = u')';
        *o++ = u' ';
        *o++ = u'&';
        *o++ = u' ';
    }
    out.truncate(o - begin - 3); // the final " & "
    return out;
}

bool chrCodesToChars(const QString& text, QString* result, QString* error) {
    QString out;
    out.reserve(text.size() / 6 + 1);
    const QStringView all(text);
    qsizetype start = 0;
    for (;;) {
        // A trailing "&" leaves an empty last piece, which fails below.
        qsizetype end = text.indexOf(u'&', start);
        if (end < 0) end = text.size();
        const QStringView piece = text::trimSpaces(all.mid(start, end - start));
        // From after the first "(" up to, not including, the last character.
        const qsizetype open = piece.indexOf(u'(');
        // "chr(72)" has size 7 and "(" at 3, so count is 7 - 4 - 1 = 2 and the number is "72".
        // Without a "(", open is -1 and reading starts at the piece's first character; an empty
        // piece gives -1 and fails.
        const qsizetype count = piece.size() - (open + 1) - 1;
        if (count < 0) {
            *error = kBadArgument;
            return false;
        }
        double value = 0;
        if (!readNumber(piece.mid(open + 1, count), &value)) {
            *error = kTypeMismatch;
            return false;
        }
        const double code = std::nearbyint(value); // halves to even
        // Both signed and unsigned 16-bit forms are accepted; quint16 maps -10544 to 54992, the
        // same character.
        if (code < -32768 || code > 65535) {
            *error = kBadArgument;
            return false;
        }
        out += gbk::charOfCode(quint16(int(code)));
        if (end == text.size()) break;
        start = end + 1;
    }
    *result = out;
    return true;
}

AsciiConversion asciiConvert(const QString& source) {
    AsciiConversion r;
    const QString trimmed = text::trimSpaces(source);
    if (trimmed.isEmpty()) return r;
    // Only the check uses the trimmed copy; the untrimmed source is passed on, since each piece is
    // trimmed anyway and spaces count when encoding.
    if (trimmed.left(3).compare(QLatin1String("chr"), Qt::CaseInsensitive) == 0) {
        r.kind = chrCodesToChars(source, &r.text, &r.error) ? AsciiConversion::ToChars
                                                            : AsciiConversion::Failed;
        if (r.kind == AsciiConversion::Failed) r.text.clear();
        return r;
    }
    r.kind = AsciiConversion::ToCodes;
    r.text = charsToChrCodes(source);
    return r;
}
