/*
 * Finds characters, character pairs, substrings and broken surrogates in UTF-16 text. It tests
 * many code units at once with SSE2, or with AVX2 when hasAvx2() reports it at run time, and
 * finishes the tail one unit at a time. Every test is a CharTest turned into one OR and one
 * compare per lane. indexOf builds on the pair search: it looks for the needle's two rarest
 * neighbouring characters, chosen by rarity() in rarestPair(), and compares the whole needle only
 * where they stand. firstInvalidUtf16 uses the same lane test to skip blocks that hold no
 * surrogate.
 */
#include "text/search.h"

#include "text/cpu.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {

#ifdef __SSE2__
namespace {

// The positions in s[0..8) whose characters pass t, as a byte mask (two bits
// per character).
inline unsigned passing(const char16_t* s, __m128i mask, __m128i value) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // The compare yields 0xFFFF for each passing character, so movemask sets two adjacent bits per
    // character; a lowest set bit of 6 is character 3, hence the divisions by two wherever a mask
    // is turned into a position.
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(w, mask), value)));
}

} // namespace
#endif

#ifdef TEXT_X86
namespace {

// Sixteen characters at a time where the processor can (pages are long,
// and every parse runs several of these searches).
__attribute__((target("avx2"))) inline __m256i passing16(const char16_t* s, __m256i mask,
                                                         __m256i value) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    return _mm256_cmpeq_epi16(_mm256_or_si256(w, mask), value);
}

__attribute__((target("avx2"))) qsizetype findCharAvx2(const char16_t* s, qsizetype size,
                                                       qsizetype i, CharTest first) {
    const __m256i m = _mm256_set1_epi16(short(first.mask)),
                  v = _mm256_set1_epi16(short(first.value));
    // Thirty-two characters per round, as two halves of sixteen, tested together with one testz so
    // that a round without a hit costs one branch; the first half is read first so that the lower
    // position wins.
    for (; i + 32 <= size; i += 32) {
        const __m256i a = passing16(s + i, m, v), b = passing16(s + i + 16, m, v);
        if (_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b))) continue;
        if (const unsigned hit = unsigned(_mm256_movemask_epi8(a)))
            return i + __builtin_ctz(hit) / 2;
        // A hit was seen and none is in the first half, so the second half's mask is nonzero here.
        return i + 16 + __builtin_ctz(unsigned(_mm256_movemask_epi8(b))) / 2;
    }
    // Fewer than 32 characters remain; they are tested one at a time.
    for (; i < size; ++i)
        if (first(s[i])) return i;
    return -1;
}

// Every hit is offered to accept, in order, without leaving the block: the
// first two characters of a needle may be common ones.
template <typename Accept>
__attribute__((target("avx2"))) qsizetype findPairAvx2(const char16_t* s, qsizetype size,
                                                       qsizetype i, CharTest first, CharTest second,
                                                       Accept accept) {
    const __m256i m0 = _mm256_set1_epi16(short(first.mask)),
                  v0 = _mm256_set1_epi16(short(first.value));
    const __m256i m1 = _mm256_set1_epi16(short(second.mask)),
                  v1 = _mm256_set1_epi16(short(second.value));
    // The second test reads one character further, up to s[i + 32], so a full round needs 33
    // characters; with size 40 and i 0, one round runs and the tail starts at 32.
    for (; i + 33 <= size; i += 32) {
        const __m256i a = _mm256_and_si256(passing16(s + i, m0, v0), passing16(s + i + 1, m1, v1));
        const __m256i b =
            _mm256_and_si256(passing16(s + i + 16, m0, v0), passing16(s + i + 17, m1, v1));
        if (_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b))) continue;
        // The first half's bits go low and the second half's high, so walking the mask from its
        // lowest bit offers candidates in text order.
        quint64 hit = quint64(unsigned(_mm256_movemask_epi8(a))) |
                      quint64(unsigned(_mm256_movemask_epi8(b))) << 32;
        while (hit) {
            const qsizetype at = i + __builtin_ctzll(hit) / 2;
            if (accept(at)) return at;
            hit &= hit - 1; // the two bits of one character
            hit &= hit - 1;
        }
    }
    // The pairs left after the rounds, up to the last one that fits, with first character at size
    // - 2.
    for (; i + 1 < size; ++i)
        if (first(s[i]) && second(s[i + 1]) && accept(i)) return i;
    return -1;
}

// The first block of sixteen at or after i that holds a surrogate (its start),
// or where the blocks end.
__attribute__((target("avx2"))) qsizetype skipPlainAvx2(const char16_t* s, qsizetype size,
                                                        qsizetype i) {
    // c | 0x07FF equals 0xDFFF exactly for c in 0xD800..0xDFFF, the whole surrogate range, high
    // and low halves alike.
    const __m256i m = _mm256_set1_epi16(short(0x07FF)), v = _mm256_set1_epi16(short(0xDFFF));
    for (; i + 16 <= size; i += 16) {
        const __m256i hit = passing16(s + i, m, v);
        if (!_mm256_testz_si256(hit, hit)) return i;
    }
    return i;
}

} // namespace
#endif

qsizetype findChar(QStringView text, qsizetype from, CharTest first) {
    const char16_t* s = text.utf16();
    const qsizetype size = text.size();
    // A negative from counts as 0. The AVX2 path, when available, does the whole search and
    // returns; otherwise the SSE2 loop takes eight at a time.
    qsizetype i = from < 0 ? 0 : from;
#ifdef TEXT_X86
    if (hasAvx2()) return findCharAvx2(s, size, i, first);
#endif
#ifdef __SSE2__
    const __m128i m = _mm_set1_epi16(short(first.mask)), v = _mm_set1_epi16(short(first.value));
    for (; i + 8 <= size; i += 8)
        if (const unsigned hit = passing(s + i, m, v)) return i + __builtin_ctz(hit) / 2;
#endif
    for (; i < size; ++i)
        if (first(s[i])) return i;
    return -1;
}

qsizetype findPair(QStringView text, qsizetype from, CharTest first, CharTest second) {
    const char16_t* s = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from < 0 ? 0 : from;
#ifdef TEXT_X86
    if (hasAvx2()) return findPairAvx2(s, size, i, first, second, [](qsizetype) { return true; });
#endif
#ifdef __SSE2__
    const __m128i m0 = _mm_set1_epi16(short(first.mask)), v0 = _mm_set1_epi16(short(first.value));
    const __m128i m1 = _mm_set1_epi16(short(second.mask)), v1 = _mm_set1_epi16(short(second.value));
    // i + 9 because the second test reads s[i + 1] through s[i + 8].
    for (; i + 9 <= size; i += 8)
        if (const unsigned hit = passing(s + i, m0, v0) & passing(s + i + 1, m1, v1))
            return i + __builtin_ctz(hit) / 2;
#endif
    for (; i + 1 < size; ++i)
        if (first(s[i]) && second(s[i + 1])) return i;
    return -1;
}

int rarity(QChar c) {
    const char16_t u = c.unicode();
    // Every code unit from 0x80 on, surrogate halves included, counts as rarest.
    if (u >= 0x80) return 3;
    switch (u) {
    case u' ':
    case u'<':
    case u'>':
    case u'/':
    case u'"':
    case u'=':
        return 0;
    default:
        // OR with 0x20 folds A-Z onto a-z, so both cases of a letter score 1; digits and the
        // remaining punctuation score 2.
        return (u | 0x20) >= u'a' && (u | 0x20) <= u'z' ? 1 : 2;
    }
}

qsizetype rarestPair(QStringView needle) {
    // The rarest two neighbouring characters are looked for, the whole needle
    // compared where they occur.
    qsizetype pair = 0;
    int best = -1;
    for (qsizetype k = 0; k + 1 < needle.size(); ++k) {
        const int score = rarity(needle[k]) + rarity(needle[k + 1]);
        // Only a strictly higher score moves the choice, so on a tie the leftmost pair stays: for
        // "<div>" the pairs score 1, 2, 2, 1 and 1 is returned. A needle shorter than two gives 0.
        if (score > best) {
            best = score;
            pair = k;
        }
    }
    return pair;
}

qsizetype indexOf(QStringView text, QStringView needle, qsizetype from, qsizetype pair) {
    const qsizetype n = needle.size();
    if (from < 0) from = 0;
    // An empty needle matches at from itself, even at the very end, and nowhere past the end. A
    // single character is a plain character search that ignores pair.
    if (n == 0) return from <= text.size() ? from : -1;
    if (n == 1) return findChar(text, from, {0, needle.front().unicode()});
    // pair must be below n - 1, as rarestPair() gives for this same needle; both tests have mask
    // 0, so matching stays exact.
    const CharTest first{0, needle[pair].unicode()}, second{0, needle[pair + 1].unicode()};
    const qsizetype size = text.size();
    auto accept = [&](qsizetype at) {
        // A pair found at at puts the needle's start pair places earlier. Since the search begins
        // at from + pair, start never falls before from, and a needle that would run past the end
        // is rejected.
        const qsizetype start = at - pair;
        return start + n <= size && text.mid(start, n) == needle;
    };
#ifdef TEXT_X86
    if (hasAvx2()) {
        // findPairAvx2 passes over rejected candidates inside the block. With text "a<div>",
        // needle "<div>" and pair 1, "di" is found at 2 and 1 is returned.
        const qsizetype at = findPairAvx2(text.utf16(), size, from + pair, first, second, accept);
        return at < 0 ? -1 : at - pair;
    }
#endif
    // Without AVX2, each rejected candidate restarts the pair search one place past it.
    for (qsizetype at = findPair(text, from + pair, first, second); at >= 0;
         at = findPair(text, at + 1, first, second))
        if (accept(at)) return at - pair;
    return -1;
}

qsizetype indexOf(QStringView text, QStringView needle, qsizetype from) {
    return indexOf(text, needle, from, rarestPair(needle));
}

qsizetype firstInvalidUtf16(QStringView text, qsizetype from) {
    const char16_t* s = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from < 0 ? 0 : from;
    auto invalidAt = [&](qsizetype at) {
        const char16_t c = s[at];
        // A high surrogate is broken when it is last or not followed by a low one; a low one is
        // broken when it is first in the text or not preceded by a high one, which may lie before
        // from.
        if (c >= 0xD800 && c <= 0xDBFF)
            return at + 1 >= size || s[at + 1] < 0xDC00 || s[at + 1] > 0xDFFF;
        if (c >= 0xDC00 && c <= 0xDFFF) return at == 0 || s[at - 1] < 0xD800 || s[at - 1] > 0xDBFF;
        return false;
    };
#ifdef TEXT_X86
    if (hasAvx2()) {
        // Only blocks of sixteen that hold a surrogate are checked unit by unit; a high surrogate
        // in a block's last place looks at the next block's first unit. The loop stops where fewer
        // than 16 remain, and the loops below take the rest.
        for (i = skipPlainAvx2(s, size, i); i + 16 <= size; i = skipPlainAvx2(s, size, i + 16))
            for (qsizetype k = i; k < i + 16; ++k)
                if (invalidAt(k)) return k;
    }
#endif
#ifdef __SSE2__
    // Blocks without any surrogate are passed whole.
    const __m128i m = _mm_set1_epi16(short(0x07FF)), v = _mm_set1_epi16(short(0xDFFF));
    for (; i + 8 <= size; i += 8) {
        // A zero mask means none of the eight is a surrogate.
        if (!passing(s + i, m, v)) continue;
        for (qsizetype k = i; k < i + 8; ++k)
            if (invalidAt(k)) return k;
    }
#endif
    for (; i < size; ++i)
        if (invalidAt(i)) return i;
    return -1;
}

} // namespace text
