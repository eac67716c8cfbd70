#include "text/replace.h"

#include <algorithm>

namespace text {

QString replaceText(const QString& text, const QString& needle, const QString& replacement) {
    if (needle.isEmpty()) return text;
    const char16_t* begin = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = begin + text.size();
    const char16_t* pat = reinterpret_cast<const char16_t*>(needle.constData());
    const qsizetype n = needle.size();
    QString out;
    const char16_t* copied = begin;
    // Candidates by their first character, then the rest compared in place.
    for (const char16_t* p = std::find(begin, end, pat[0]); p != end;
         p = std::find(p, end, pat[0])) {
        bool same = end - p >= n;
        for (qsizetype k = 1; same && k < n; ++k)
            same = p[k] == pat[k];
        if (same) {
            if (out.isNull())
                out.reserve(text.size() + (replacement.size() > n ? text.size() / 8 : 0));
            out.append(QStringView(copied, p - copied));
            out.append(replacement);
            p += n;
            copied = p;
        } else {
            ++p;
        }
    }
    if (out.isNull()) return text;
    out.append(QStringView(copied, end - copied));
    return out;
}

} // namespace text
