#pragma once

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

// The decoders' fast path: plain ASCII bytes from p copied onto o as UTF-16,
// sixteen at a time while sixteen or more are left, up to the first byte of
// 0x80 or over; both are moved past what was copied. Each block is stored
// whole before its length is known, so the output must have room for a
// character per byte left (a decoder never writes more characters than it
// reads bytes). Without SSE2 it copies nothing and the caller's byte loop
// reads on.
inline void widenAscii(const uchar*& p, const uchar* end, char16_t*& o) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int high = _mm_movemask_epi8(bytes);
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
        if (high) {
            const int ascii = __builtin_ctz(unsigned(high));
            p += ascii;
            o += ascii;
            return;
        }
        p += 16;
        o += 16;
    }
#else
    Q_UNUSED(p);
    Q_UNUSED(end);
    Q_UNUSED(o);
#endif
}

} // namespace text
