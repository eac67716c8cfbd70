/*
 * Finds characters, character pairs, substrings and broken surrogate pairs in UTF-16 text. With
 * SSE2 it tests eight code units per step, then finishes the tail one unit at a time. Each
 * character test is a mask and a value, and the vector path counts a character as passing when its
 * bits ORed with the mask equal the value. indexOf builds on findPair, which uses the same
 * eight-wide test as findChar.
 */
#include "text/search.h"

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
    // The equality leaves 0xFFFF in each passing lane, and movemask turns that into two set bits,
    // so ctz divided by two gives the lane.
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(w, mask), value)));
}

} // namespace
#endif

qsizetype findChar(QStringView text, qsizetype from, CharTest first) {
    const char16_t* s = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from < 0 ? 0 : from;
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
#ifdef __SSE2__
    const __m128i m0 = _mm_set1_epi16(short(first.mask)), v0 = _mm_set1_epi16(short(first.value));
    const __m128i m1 = _mm_set1_epi16(short(second.mask)), v1 = _mm_set1_epi16(short(second.value));
    // Nine units are needed because the second test loads one unit further right.
    for (; i + 9 <= size; i += 8)
        if (const unsigned hit = passing(s + i, m0, v0) & passing(s + i + 1, m1, v1))
            return i + __builtin_ctz(hit) / 2;
#endif
    for (; i + 1 < size; ++i)
        if (first(s[i]) && second(s[i + 1])) return i;
    return -1;
}

qsizetype indexOf(QStringView text, QStringView needle, qsizetype from) {
    const qsizetype n = needle.size();
    if (from < 0) from = 0;
    // An empty needle matches at from itself, as long as from is not past the end.
    if (n == 0) return from <= text.size() ? from : -1;
    const CharTest first{0, needle.front().unicode()};
    if (n == 1) return findChar(text, from, first);
    const CharTest second{0, needle[1].unicode()};
    const QStringView rest = needle.mid(2);
    for (qsizetype at = findPair(text, from, first, second); at >= 0;
         at = findPair(text, at + 1, first, second)) {
        // Candidates only move right, so once one leaves too little room for the needle, no later
        // one can fit.
        if (at + n > text.size()) return -1;
        if (text.mid(at + 2, n - 2) == rest) return at;
    }
    return -1;
}

qsizetype firstInvalidUtf16(QStringView text, qsizetype from) {
    const char16_t* s = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from < 0 ? 0 : from;
    auto invalidAt = [&](qsizetype at) {
        const char16_t c = s[at];
        if (c >= 0xD800 && c <= 0xDBFF)
            return at + 1 >= size || s[at + 1] < 0xDC00 || s[at + 1] > 0xDFFF;
        if (c >= 0xDC00 && c <= 0xDFFF) return at == 0 || s[at - 1] < 0xD800 || s[at - 1] > 0xDBFF;
        return false;
    };
#ifdef __SSE2__
    // Blocks without any surrogate are passed whole.
    const __m128i m = _mm_set1_epi16(short(0x07FF)), v = _mm_set1_epi16(short(0xDFFF));
    // OR with 0x07FF maps exactly 0xD800..0xDFFF to 0xDFFF, e.g. 0xD83D | 0x07FF = 0xDFFF, while
    // 0xD7FF stays 0xD7FF.
    for (; i + 8 <= size; i += 8) {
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
