#include "text/lowercase.h"

#include "text/cpu.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {

namespace {

constexpr quint64 Ones = 0x0001000100010001ULL;
constexpr quint64 Highs = 0x8000800080008000ULL;

// Lanes of four UTF-16 units: whether any lane is >= 0x80, and whether any
// ASCII lane is an upper-case letter.
bool allAscii(quint64 w) {
    return (w & (Ones * 0xFF80)) == 0;
}
bool anyUpper(quint64 w) {
    // Per lane (all < 0x80): c + (0x80 - 'A') sets bit 7 when c >= 'A';
    // c + (0x80 - 'Z' - 1) sets it when c > 'Z'.
    const quint64 ge = w + Ones * (0x80 - 'A');
    const quint64 gt = w + Ones * (0x80 - 'Z' - 1);
    return (ge & ~gt & (Ones * 0x80)) != 0;
}

#ifdef TEXT_X86
// The lanes of v within [low, low + span], as all-ones lanes.
__attribute__((target("avx2"))) inline __m256i within16(__m256i v, short low, short span) {
    return _mm256_cmpeq_epi16(
        _mm256_subs_epu16(_mm256_sub_epi16(v, _mm256_set1_epi16(low)), _mm256_set1_epi16(span)),
        _mm256_setzero_si256());
}

// Sixteen at a time from i while each is ASCII or in the main CJK block; a
// block without a capital is left unwritten. Returns where it stopped.
__attribute__((target("avx2"))) qsizetype lowerSimpleAvx2(char16_t* p, qsizetype i, qsizetype n) {
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i simple =
            _mm256_or_si256(within16(v, 0, 0x7F), within16(v, 0x3000, short(0x9FFF - 0x3000)));
        if (unsigned(_mm256_movemask_epi8(simple)) != 0xFFFFFFFFu) break;
        const __m256i upper = within16(v, 'A', 'Z' - 'A');
        if (_mm256_testz_si256(upper, upper)) continue;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i),
                            _mm256_add_epi16(v, _mm256_and_si256(upper, _mm256_set1_epi16(32))));
    }
    return i;
}
#endif

bool caselessBlock(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xE000 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFF20);
}

} // namespace

bool lowerInPlace(QString& text) {
    char16_t* p = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
#ifdef TEXT_X86
        if (i + 16 <= n && hasAvx2()) {
            const qsizetype stop = lowerSimpleAvx2(p, i, n);
            if (stop > i) {
                i = stop;
                continue;
            }
        }
#endif
#ifdef __SSE2__
        // Eight at a time when each is ASCII or in the main CJK block; unsigned
        // range tests as a saturating subtraction that leaves zero.
        if (i + 8 <= n) {
            const __m128i zero = _mm_setzero_si128();
            auto within = [zero](__m128i v, short low, short span) {
                return _mm_cmpeq_epi16(
                    _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(low)), _mm_set1_epi16(span)),
                    zero);
            };
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i simple =
                _mm_or_si128(within(v, 0, 0x7F), within(v, 0x3000, short(0x9FFF - 0x3000)));
            if (_mm_movemask_epi8(simple) == 0xFFFF) {
                const __m128i upper = within(v, 'A', 'Z' - 'A');
                v = _mm_add_epi16(v, _mm_and_si128(upper, _mm_set1_epi16(32)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
                i += 8;
                continue;
            }
        }
#endif
        if (i + 4 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, sizeof w);
            if (allAscii(w)) {
                if (anyUpper(w))
                    for (qsizetype k = i; k < i + 4; ++k)
                        if (p[k] >= 'A' && p[k] <= 'Z') p[k] = char16_t(p[k] + 32);
                i += 4;
                continue;
            }
        }
        const char16_t c = p[i];
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') p[i] = char16_t(c + 32);
        } else if (!caselessBlock(c)) {
            if (c == 0x0130 || QChar::isSurrogate(c)) return false;
            p[i] = char16_t(QChar::toLower(char32_t(c)));
        }
        ++i;
    }
    return true;
}

} // namespace text
