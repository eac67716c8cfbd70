#include "text/replace.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {

namespace {

// The first place at or after from where needle starts, -1 when none. The
// first character is looked for eight at a time: in pages it is often a
// common one ("<"), too common for a search call per candidate.
qsizetype findFrom(QStringView text, QStringView needle, qsizetype from) {
    const char16_t* s = text.utf16();
    const qsizetype size = text.size();
    const qsizetype n = needle.size();
    const char16_t first = needle.front().unicode();
    auto matchesAt = [&](qsizetype at) {
        return at + n <= size && text.mid(at + 1, n - 1) == needle.mid(1);
    };
    qsizetype i = from;
#ifdef __SSE2__
    // With two characters or more, the first two are tested together: "</"
    // is far rarer than "<".
    const char16_t second = n > 1 ? needle[1].unicode() : first;
    const qsizetype shift = n > 1 ? 1 : 0;
    const __m128i wanted = _mm_set1_epi16(short(first));
    const __m128i wantedNext = _mm_set1_epi16(short(second));
    for (; i + 8 + shift <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + shift));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(block, wanted), _mm_cmpeq_epi16(next, wantedNext))));
        while (mask) {
            const qsizetype at = i + __builtin_ctz(mask) / 2;
            if (matchesAt(at)) return at;
            mask &= mask - 1; // the two bits of one character
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size; ++i)
        if (s[i] == first && matchesAt(i)) return i;
    return -1;
}

} // namespace

QString replaceText(const QString& text, const QString& needle, const QString& replacement) {
    if (needle.isEmpty()) return text;
    const QStringView all(text);
    const qsizetype n = needle.size();
    QString out;
    qsizetype copied = 0;
    for (qsizetype at = findFrom(all, needle, 0); at >= 0; at = findFrom(all, needle, at)) {
        if (out.isNull()) out.reserve(text.size() + (replacement.size() > n ? text.size() / 8 : 0));
        out.append(all.mid(copied, at - copied));
        out.append(replacement);
        at += n;
        copied = at;
    }
    if (out.isNull()) return text;
    out.append(all.mid(copied));
    return out;
}

} // namespace text
