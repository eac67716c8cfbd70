#include "text/urlencode.h"

#include "text/gbk.h"

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// Character at i, or none past the end (reading past the end gives empty pieces).
QChar at(const QString& s, qsizetype i) {
    return i < s.size() ? s.at(i) : QChar();
}

// Value of the longest run of hex digits at the start of the given characters.
int leadingHex(std::initializer_list<QChar> digits) {
    int v = 0;
    for (QChar c : digits) {
        const int d = hexValue(c);
        if (d < 0) break;
        v = v * 16 + d;
    }
    return v;
}

// Two hex digits at i and i + 1, or -1.
int twoHex(const QString& s, qsizetype i) {
    const int a = hexValue(at(s, i)), b = hexValue(at(s, i + 1));
    return (a < 0 || b < 0) ? -1 : a * 16 + b;
}

inline void appendEscape(char16_t*& o, unsigned byte) {
    *o++ = u'%';
    *o++ = kHex[(byte >> 4) & 15];
    *o++ = kHex[byte & 15];
}

inline bool isAsciiLetter(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

QString urlEncodeGbk(const QString& text) {
    const QByteArray bytes = gbk::encode(text);
    QString out(bytes.size() * 3, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = begin;
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar b = p[i];
        if (gbk::isLeadByte(b) && i + 1 < n) {
            appendEscape(o, b);
            appendEscape(o, p[++i]);
        } else if (isAsciiLetter(b)) {
            *o++ = b;
        } else {
            appendEscape(o, b);
        }
    }
    out.truncate(o - begin);
    return out;
}

QString urlDecodeGbk(const QString& text) {
    if (!text.contains(u'%')) return text;
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        const int v = leadingHex({at(text, i + 1), at(text, i + 2)});
        if (gbk::isLeadByte(uchar(v))) {
            // %XX%YY: the lead byte's digits and the two after the second "%",
            // which itself is not looked at.
            const int code =
                leadingHex({at(text, i + 1), at(text, i + 2), at(text, i + 4), at(text, i + 5)});
            out += gbk::charOfCode(quint16(code));
            i += 6;
        } else {
            // 0x80 (the euro sign) and 0xFF are single bytes in GBK.
            out += gbk::charOfCode(quint16(v));
            i += 3;
        }
    }
    return out;
}

QString urlEncodeUtf8(const QString& text) {
    QString out(text.size() * 9, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = begin;
    for (const QChar ch : text) {
        const unsigned c = ch.unicode();
        if (c >= 0x80) {
            appendEscape(o, 0xE0 | (c >> 12));
            appendEscape(o, 0x80 | ((c >> 6) & 0x3F));
            appendEscape(o, 0x80 | (c & 0x3F));
        } else if (isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '*' || c == '-' || c == '.' ||
                   c == '_' || c == '@') {
            *o++ = char16_t(c);
        } else if (c == ' ') {
            *o++ = u'+';
        } else {
            appendEscape(o, c);
        }
    }
    out.truncate(o - begin);
    return out;
}

QString urlDecodeUtf8(const QString& text) {
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == u'+') {
            out += u' ';
            ++i;
            continue;
        }
        if (c == u'%') {
            const int v = twoHex(text, i + 1);
            if (v >= 0 && v < 0x80) {
                out += QChar(char16_t(v));
                i += 3;
                continue;
            }
            if (v >= 0x80) {
                // The "%" signs between the three escapes are not looked at.
                const int w = twoHex(text, i + 4), x = twoHex(text, i + 7);
                if (w >= 0 && x >= 0) {
                    out += QChar(char16_t(((v & 15) << 12) | ((w & 63) << 6) | (x & 63)));
                    i += 9;
                    continue;
                }
            }
            // Not a complete escape: keep the "%" and read on after it.
        }
        out += c;
        ++i;
    }
    return out;
}
