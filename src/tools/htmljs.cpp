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

QString jsToHtml(const QString& js) {
    // Every step matches inside one line (no pattern holds or crosses a CR LF),
    // so running them over the whole text equals running them line by line.
    static const Pattern wrapper(QStringLiteral("document.writeln\\(\""));
    QString out = text::replaceText(js, QStringLiteral("\\\""), QStringLiteral("\""));
    out = text::replaceText(out, QStringLiteral("\\'"), QStringLiteral("'"));
    out = text::replaceText(out, QStringLiteral("\\\\"), QStringLiteral("\\"));
    out = wrapper.replaceAll(out, QString());
    out = text::replaceText(out, QStringLiteral("\");"), QString());
    return out;
}
