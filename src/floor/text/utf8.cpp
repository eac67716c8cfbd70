#include "text/utf8.h"

#include "text/ascii.h"

namespace utf8 {

namespace {

enum class Step {
    Done,     // every byte read
    NeedMore, // a sequence is cut off at the end: its bytes are left unread
    Odd,      // something the fast loop does not read: Qt's decoder reads it all
};

// The length of a sequence by its first byte; 0 for a byte that cannot start one.
int sequenceLength(uchar b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

inline bool isContinuation(uchar b) {
    return (b ^ 0x80) < 0x40;
}

// A noncharacter: U+FDD0..U+FDEF and the last two code points of every plane.
inline bool isNonCharacter(char32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// Reads well-formed UTF-8 from p to end onto o, both moved past what was read.
// The output has room for one character per byte left.
Step run(const uchar*& pp, const uchar* const end, char16_t*& oo) {
    const uchar* p = pp;
    char16_t* o = oo;
    Step step = Step::Done;
    while (p < end) {
        text::widenAscii(p, end, o);
        // Up to the next plain ASCII byte, or the end.
        while (p < end) {
            const uchar b = *p;
            if (b < 0x80) {
                *o++ = b;
                ++p;
                break;
            }
            const int length = sequenceLength(b);
            if (length == 0) {
                step = Step::Odd;
                goto out;
            }
            if (end - p < length) {
                step = Step::NeedMore;
                goto out;
            }
            if (length == 3) { // the common case on Chinese pages
                const uchar b1 = p[1], b2 = p[2];
                if (!isContinuation(b1) || !isContinuation(b2)) {
                    step = Step::Odd;
                    goto out;
                }
                const char32_t c =
                    (char32_t(b & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | char32_t(b2 & 0x3F);
                // Overlong, a surrogate or a noncharacter.
                if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) || isNonCharacter(c)) {
                    step = Step::Odd;
                    goto out;
                }
                *o++ = char16_t(c);
                p += 3;
            } else if (length == 2) {
                const uchar b1 = p[1];
                if (!isContinuation(b1)) {
                    step = Step::Odd;
                    goto out;
                }
                *o++ = char16_t((char32_t(b & 0x1F) << 6) | char32_t(b1 & 0x3F));
                p += 2;
            } else {
                const uchar b1 = p[1], b2 = p[2], b3 = p[3];
                if (!isContinuation(b1) || !isContinuation(b2) || !isContinuation(b3)) {
                    step = Step::Odd;
                    goto out;
                }
                const char32_t c = (char32_t(b & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) |
                                   (char32_t(b2 & 0x3F) << 6) | char32_t(b3 & 0x3F);
                if (c < 0x10000 || c > 0x10FFFF || isNonCharacter(c)) {
                    step = Step::Odd;
                    goto out;
                }
                *o++ = QChar::highSurrogate(c);
                *o++ = QChar::lowSurrogate(c);
                p += 4;
            }
        }
    }
out:
    pp = p;
    oo = o;
    return step;
}

QString byQt(const QList<QByteArray>& pieces) {
    return QString::fromUtf8(pieces.size() == 1 ? pieces.first() : pieces.join());
}

} // namespace

QString decode(const QList<QByteArray>& pieces) {
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    if (size == 0) return {};
    // One UTF-16 unit per byte at most (four bytes give two).
    QString out(size, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    uchar carry[4];
    int carried = 0; // bytes of a sequence cut off at the end of a piece
    for (const QByteArray& piece : pieces) {
        const uchar* p = reinterpret_cast<const uchar*>(piece.constData());
        const uchar* const end = p + piece.size();
        if (carried) {
            const int length = sequenceLength(carry[0]);
            while (carried < length && p < end)
                carry[carried++] = *p++;
            if (carried < length) continue;
            const uchar* c = carry;
            if (run(c, carry + length, o) != Step::Done) return byQt(pieces);
            carried = 0;
        }
        switch (run(p, end, o)) {
        case Step::Done:
            break;
        case Step::NeedMore:
            carried = int(end - p);
            for (int i = 0; i < carried; ++i)
                carry[i] = p[i];
            break;
        case Step::Odd:
            return byQt(pieces);
        }
    }
    // A sequence cut off at the very end, or a byte order mark up front.
    if (carried) return byQt(pieces);
    out.truncate(reinterpret_cast<QChar*>(o) - out.constData());
    if (out.startsWith(QChar(0xFEFF))) return byQt(pieces);
    return out;
}

QString decode(const QByteArray& bytes) {
    return decode(QList<QByteArray>{bytes});
}

} // namespace utf8
