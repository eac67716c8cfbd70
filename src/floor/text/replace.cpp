#include "text/replace.h"

#include "text/cpu.h"
#include "text/search.h"

#include <algorithm>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {

namespace {

#ifdef TEXT_X86
// Thirty-two characters at a time where the processor can pack the kept ones
// together in one step: on pages with a blank every few characters, the
// character-by-character copy is most of a clean-up's time.
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) qsizetype
copyWithoutCompress(const char16_t* src, qsizetype n, char16_t* dst, char16_t c0, char16_t c1,
                    char16_t c2, qsizetype* done) {
    const __m512i v0 = _mm512_set1_epi16(short(c0)), v1 = _mm512_set1_epi16(short(c1)),
                  v2 = _mm512_set1_epi16(short(c2));
    qsizetype out = 0, i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i w = _mm512_loadu_si512(src + i);
        const __mmask32 keep = ~(_mm512_cmpeq_epi16_mask(w, v0) | _mm512_cmpeq_epi16_mask(w, v1) |
                                 _mm512_cmpeq_epi16_mask(w, v2));
        const int kept = __builtin_popcount(unsigned(keep));
        _mm512_mask_storeu_epi16(dst + out, __mmask32((1ull << kept) - 1),
                                 _mm512_maskz_compress_epi16(keep, w));
        out += kept;
    }
    *done = i;
    return out;
}
#endif

// Copies src[0..n) to dst without the characters of chars; returns how many
// were written. dst may be src itself: nothing is written ahead of what has
// been read.
qsizetype copyWithout(const char16_t* src, qsizetype n, char16_t* dst, const QString& chars) {
    qsizetype out = 0;
    qsizetype i = 0;
    if (chars.size() <= 3) {
        // The usual case, one to three characters, without a lookup per character.
        const char16_t c0 = chars.at(0).unicode();
        const char16_t c1 = chars.size() > 1 ? chars.at(1).unicode() : c0;
        const char16_t c2 = chars.size() > 2 ? chars.at(2).unicode() : c0;
#ifdef TEXT_X86
        if (hasAvx512Compress()) out = copyWithoutCompress(src, n, dst, c0, c1, c2, &i);
#endif
#ifdef __SSE2__
        // Eight characters at a time: a block holding none of them is copied
        // whole, the others character by character.
        const __m128i v0 = _mm_set1_epi16(short(c0)), v1 = _mm_set1_epi16(short(c1)),
                      v2 = _mm_set1_epi16(short(c2));
        for (; i + 8 <= n; i += 8) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(w, v0), _mm_cmpeq_epi16(w, v1)),
                             _mm_cmpeq_epi16(w, v2));
            if (_mm_movemask_epi8(hit) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out), w);
                out += 8;
                continue;
            }
            for (qsizetype k = i; k < i + 8; ++k) {
                const char16_t ch = src[k];
                dst[out] = ch;
                out += (ch != c0) & (ch != c1) & (ch != c2);
            }
        }
#endif
        for (; i < n; ++i) {
            const char16_t ch = src[i];
            dst[out] = ch;
            out += (ch != c0) & (ch != c1) & (ch != c2);
        }
    } else {
        for (; i < n; ++i)
            if (!chars.contains(QChar(src[i]))) dst[out++] = src[i];
    }
    return out;
}

// A run of the original text that is kept.
struct Piece {
    const char16_t* data;
    qsizetype size;
};

// Whether needle starts at offset at of piece k, reading on into the pieces
// after it.
bool matchesAcross(const std::vector<Piece>& pieces, size_t k, qsizetype at, QStringView needle) {
    qsizetype j = 0;
    for (; k < pieces.size(); ++k, at = 0)
        for (; at < pieces[k].size; ++at) {
            if (pieces[k].data[at] != needle[j].unicode()) return false;
            if (++j == needle.size()) return true;
        }
    return false;
}

// Takes every occurrence of needle (two characters or more) out of the text
// the pieces make up, left to right, not overlapping; false when none occurs.
bool cutOut(std::vector<Piece>& pieces, QStringView needle) {
    const qsizetype n = needle.size();
    std::vector<Piece> out;
    out.reserve(pieces.size() + 4);
    bool cut = false;
    qsizetype skip = 0; // characters a match running out of a piece takes from the next
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece p = pieces[k];
        const qsizetype taken = std::min(skip, p.size);
        skip -= taken;
        if (taken == p.size) continue;
        qsizetype kept = taken; // start of the part not yet handed on
        qsizetype from = taken;
        const QStringView v(p.data, p.size);
        for (qsizetype at = indexOf(v, needle, from); at >= 0; at = indexOf(v, needle, from)) {
            if (at > kept) out.push_back({p.data + kept, at - kept});
            kept = from = at + n;
            cut = true;
        }
        // A match that starts near the end and runs into the next pieces.
        for (qsizetype at = std::max(from, p.size - n + 1); at < p.size; ++at) {
            if (!matchesAcross(pieces, k, at, needle)) continue;
            if (at > kept) out.push_back({p.data + kept, at - kept});
            kept = p.size;
            skip = n - (p.size - at);
            cut = true;
            break;
        }
        if (kept < p.size) out.push_back({p.data + kept, p.size - kept});
    }
    if (cut) pieces.swap(out);
    return cut;
}

// One needle after the other, each over the whole text.
QString removeInTurn(const QString& text, const QStringList& needles) {
    QString b = text;
    // Runs of one-character needles go in one pass: taking a character out
    // cannot make another single character appear.
    QString singles;
    auto flush = [&] {
        if (!singles.isEmpty()) b = removeChars(b, singles);
        singles.clear();
    };
    for (const QString& r : needles) {
        if (r.size() == 1) {
            singles += r;
            continue;
        }
        flush();
        b = replaceText(b, r, QString());
    }
    flush();
    return b;
}

} // namespace

QString replaceText(const QString& text, const QString& needle, const QString& replacement) {
    if (needle.isEmpty()) return text;
    const QStringView all(text);
    const qsizetype n = needle.size();
    const qsizetype r = replacement.size();
    qsizetype at = indexOf(all, needle, 0);
    if (at < 0) return text;
    // The result is made once at its full size: a longer replacement needs
    // the number of occurrences first, a shorter one is cut to size after.
    qsizetype size = text.size();
    if (r > n) {
        qsizetype count = 0;
        for (qsizetype k = at; k >= 0; k = indexOf(all, needle, k + n))
            ++count;
        size += count * (r - n);
    }
    QString out(size, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* dst = begin;
    const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* with = reinterpret_cast<const char16_t*>(replacement.constData());
    qsizetype copied = 0;
    for (; at >= 0; at = indexOf(all, needle, at + n)) {
        std::memcpy(dst, src + copied, size_t(at - copied) * sizeof(char16_t));
        dst += at - copied;
        std::memcpy(dst, with, size_t(r) * sizeof(char16_t));
        dst += r;
        copied = at + n;
    }
    std::memcpy(dst, src + copied, size_t(text.size() - copied) * sizeof(char16_t));
    dst += text.size() - copied;
    out.truncate(dst - begin);
    return out;
}

namespace {

// Where the first character of chars stands, -1 when none does.
qsizetype firstOfChars(const QString& text, const QString& chars) {
    qsizetype first = -1;
    for (QChar c : chars) {
        const qsizetype at = text.indexOf(c);
        if (at >= 0 && (first < 0 || at < first)) first = at;
    }
    return first;
}

// The pieces copied one after the other to dst, without the characters of
// singles; dst may be the text the pieces lie in, as long as it starts no
// later than the first of them (every piece then moves towards the start).
qsizetype joinPieces(const std::vector<Piece>& pieces, const QString& singles, char16_t* dst) {
    qsizetype n = 0;
    for (const Piece& p : pieces) {
        if (singles.isEmpty()) {
            std::memmove(dst + n, p.data, size_t(p.size) * sizeof(char16_t));
            n += p.size;
        } else {
            n += copyWithout(p.data, p.size, dst + n, singles);
        }
    }
    return n;
}

// The text cut into the pieces left once every longer needle is taken out,
// in turn (none at all when they took everything); false when none occurs.
bool cutLonger(const char16_t* data, qsizetype size, const QStringList& longer,
               std::vector<Piece>* pieces) {
    *pieces = {{data, size}};
    bool cut = false;
    for (const QString& r : longer)
        cut = cutOut(*pieces, r) || cut;
    return cut;
}

// Splits needles into longer ones and single characters; false when a single
// character comes before a longer needle, as the order then matters.
bool splitNeedles(const QStringList& needles, QStringList* longer, QString* singles) {
    for (const QString& r : needles) {
        if (r.isEmpty()) continue;
        if (r.size() == 1) {
            *singles += r;
        } else {
            if (!singles->isEmpty()) return false;
            *longer += r;
        }
    }
    return true;
}

} // namespace

QString removeChars(const QString& text, const QString& chars) {
    const qsizetype first = firstOfChars(text, chars);
    if (first < 0) return text;
    QString out(text.size(), Qt::Uninitialized);
    const char16_t* src = reinterpret_cast<const char16_t*>(text.constData());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    std::memcpy(dst, src, size_t(first) * sizeof(char16_t));
    out.truncate(first + copyWithout(src + first, text.size() - first, dst + first, chars));
    return out;
}

QString removeAll(const QString& text, const QStringList& needles) {
    // Longer needles first, then single characters: the longer ones cut the
    // text into pieces (where taking one out joins its neighbours, the next
    // needle is also looked for across the joint), and the characters are
    // left out as the pieces are copied. Any other order goes needle by needle.
    QStringList longer;
    QString singles;
    if (!splitNeedles(needles, &longer, &singles)) return removeInTurn(text, needles);
    std::vector<Piece> pieces;
    if (!cutLonger(reinterpret_cast<const char16_t*>(text.constData()), text.size(), longer,
                   &pieces))
        return singles.isEmpty() ? text : removeChars(text, singles);
    qsizetype total = 0;
    for (const Piece& p : pieces)
        total += p.size;
    QString out(total, Qt::Uninitialized);
    out.truncate(joinPieces(pieces, singles, reinterpret_cast<char16_t*>(out.data())));
    return out;
}

void removeAllInPlace(QString& text, const QStringList& needles) {
    QStringList longer;
    QString singles;
    if (!text.isDetached() || !splitNeedles(needles, &longer, &singles)) {
        text = removeAll(text, needles);
        return;
    }
    char16_t* const data = reinterpret_cast<char16_t*>(text.data());
    std::vector<Piece> pieces;
    if (cutLonger(data, text.size(), longer, &pieces)) {
        text.truncate(joinPieces(pieces, singles, data));
        return;
    }
    if (singles.isEmpty()) return;
    const qsizetype first = firstOfChars(text, singles);
    if (first < 0) return;
    text.truncate(first + copyWithout(data + first, text.size() - first, data + first, singles));
}

} // namespace text
