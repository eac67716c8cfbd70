#include "tools/htmljs.h"

#include "text/pattern.h"
#include "text/replace.h"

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

} // namespace

QString jsToHtml(const QString& js) {
    // Every step matches inside one line (no pattern holds or crosses a CR LF),
    // so running them over the whole text equals running them line by line.
    static const Pattern wrapper(QStringLiteral("document.writeln\\(\""));
    QString out = wrapper.replaceAll(unescape(js), QString());
    out = text::replaceText(out, QStringLiteral("\");"), QString());
    return out;
}
