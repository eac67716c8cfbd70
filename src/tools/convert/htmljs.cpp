#include "convert/htmljs.h"

#include "text/pattern.h"
#include "text/replace.h"

#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Splits at CR LF, runs fn on each line and joins the lines again; a trailing
// CR LF gives a last, empty line.
template <typename Fn> QString eachLine(const QString& text, Fn fn) {
    QString out;
    out.reserve(text.size() + text.size() / 2 + 32);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(kCrLf, start);
        QString line = text.mid(start, (end < 0 ? text.size() : end) - start);
        fn(line, out);
        out += kCrLf;
        if (end < 0) break;
        start = end + 2;
    }
    out.chop(2);
    return out;
}

} // namespace

QString htmlToJs(const QString& html) {
    return eachLine(html, [](QString& line, QString& out) {
        line.replace(u'\\', QStringLiteral("\\\\"));
        line.replace(u'\'', QStringLiteral("\\'"));
        line.replace(u'"', QStringLiteral("\\\""));
        out += QStringLiteral("document.writeln(\"");
        out += line;
        out += QStringLiteral("\");");
    });
}

namespace {

// The three unescaping steps - every \" to ", then every \' to ', then every
// \\ to \, each left to right - in one pass. They only ever drop a
// backslash, so they meet in runs of backslashes alone: the first two drop
// the last backslash of a run before a quote, the third halves what is left,
// rounding up.
QString unescape(const QString& js) {
    const char16_t* p = reinterpret_cast<const char16_t*>(js.utf16());
    const qsizetype n = js.size();
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const char16_t* const begin = o;
    for (qsizetype i = 0; i < n;) {
        if (p[i] != u'\\') {
            *o++ = p[i++];
            continue;
        }
        qsizetype run = 0;
        while (i < n && p[i] == u'\\') {
            ++run;
            ++i;
        }
        if (i < n && (p[i] == u'"' || p[i] == u'\'')) --run;
        for (qsizetype k = (run + 1) / 2; k > 0; --k)
            *o++ = u'\\';
    }
    out.truncate(o - begin);
    return out;
}

bool sameLettersIgnoringCase(const char16_t* p, const char* ascii, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != char16_t(ascii[i])) return false;
    }
    return true;
}

// Every match of the pattern document.writeln\(" removed - case ignored, the
// "." any one character but a line feed - without the regular expression's
// cost per match. None of the pattern's letters has a case partner outside
// ASCII, so comparing ASCII letters ignoring case is what the pattern does. A
// surrogate where the "." stands is left to the pattern itself, for which a
// pair is one character.
QString removeWrappers(const QString& text) {
    static constexpr char head[] = "document";
    static constexpr char tail[] = "writeln(\"";
    constexpr qsizetype headSize = sizeof head - 1, tailSize = sizeof tail - 1;
    constexpr qsizetype matchSize = headSize + 1 + tailSize;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    QString out;
    char16_t* o = nullptr;
    qsizetype copied = 0;
    for (qsizetype i = 0; i + matchSize <= n; ++i) {
        if ((p[i] | 0x20) != u'd' || !sameLettersIgnoringCase(p + i, head, headSize)) continue;
        const char16_t any = p[i + headSize];
        if (QChar::isSurrogate(any)) {
            static const Pattern wrapper(QStringLiteral("document.writeln\\(\""));
            return wrapper.replaceAll(text, QString());
        }
        if (any == u'\n' || !sameLettersIgnoringCase(p + i + headSize + 1, tail, tailSize))
            continue;
        if (!o) {
            out = QString(n, Qt::Uninitialized);
            o = reinterpret_cast<char16_t*>(out.data());
        }
        std::copy(p + copied, p + i, o);
        o += i - copied;
        copied = i + matchSize;
        i = copied - 1;
    }
    if (!o) return text;
    std::copy(p + copied, p + n, o);
    o += n - copied;
    out.truncate(o - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

} // namespace

QString jsToHtml(const QString& js) {
    // Every step matches inside one line (no pattern holds or crosses a CR LF),
    // so running them over the whole text equals running them line by line.
    QString out = removeWrappers(unescape(js));
    out = text::replaceText(out, QStringLiteral("\");"), QString());
    return out;
}
