// Conversion tools on large inputs: every converter on about 1 MB, and the MD5
// refresh on a 100 KB text as it runs per keystroke.
#include "tools/asciiconv.h"
#include "tools/downloadlink.h"
#include "tools/htmljs.h"
#include "tools/md5tool.h"
#include "tools/urlencode.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

constexpr int kMegabyte = 1 << 20;

// Web-page-like text: ASCII with Chinese words and line breaks, `size` characters.
QString mixedText(int size) {
    static const QString piece = QStringLiteral(
        "<p class=\"t\">下载地址 http://example.cn/软件/setup_1.2.zip?a=1&b='x' 中文说明</p>\r\n");
    QString s;
    s.reserve(size + piece.size());
    while (s.size() < size)
        s += piece;
    s.truncate(size);
    return s;
}

// Same, with a character GBK cannot hold in every line.
QString mixedTextWithEmoji(int size) {
    QString s = mixedText(size);
    for (qsizetype i = 40; i + 1 < s.size(); i += 80)
        s[i] = QChar(0x263A);
    return s;
}

void BM_base64Encode(benchmark::State& state) {
    const QString in = mixedText(kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(base64Encode(in));
}
BENCHMARK(BM_base64Encode)->Unit(benchmark::kMillisecond);

void BM_base64Decode(benchmark::State& state) {
    const QString in = base64Encode(mixedText(kMegabyte * 3 / 4));
    for (auto _ : state)
        benchmark::DoNotOptimize(base64Decode(in));
}
BENCHMARK(BM_base64Decode)->Unit(benchmark::kMillisecond);

void BM_convertLinksFromThunder(benchmark::State& state) {
    const std::array<QString, 4> boxes{QString(), thunderLink(mixedText(kMegabyte / 2)), QString(),
                                       QString()};
    for (auto _ : state)
        benchmark::DoNotOptimize(convertLinks(boxes));
}
BENCHMARK(BM_convertLinksFromThunder)->Unit(benchmark::kMillisecond);

void BM_convertLinksFromPlain(benchmark::State& state) {
    const std::array<QString, 4> boxes{mixedText(kMegabyte), QString(), QString(), QString()};
    for (auto _ : state)
        benchmark::DoNotOptimize(convertLinks(boxes));
}
BENCHMARK(BM_convertLinksFromPlain)->Unit(benchmark::kMillisecond);

void BM_urlEncodeGbk(benchmark::State& state) {
    const QString in = mixedText(kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(urlEncodeGbk(in));
}
BENCHMARK(BM_urlEncodeGbk)->Unit(benchmark::kMillisecond);

void BM_urlEncodeGbkUnencodable(benchmark::State& state) {
    const QString in = mixedTextWithEmoji(kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(urlEncodeGbk(in));
}
BENCHMARK(BM_urlEncodeGbkUnencodable)->Unit(benchmark::kMillisecond);

void BM_urlDecodeGbk(benchmark::State& state) {
    const QString in = urlEncodeGbk(mixedText(kMegabyte / 3));
    for (auto _ : state)
        benchmark::DoNotOptimize(urlDecodeGbk(in));
}
BENCHMARK(BM_urlDecodeGbk)->Unit(benchmark::kMillisecond);

void BM_urlEncodeUtf8(benchmark::State& state) {
    const QString in = mixedText(kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(urlEncodeUtf8(in));
}
BENCHMARK(BM_urlEncodeUtf8)->Unit(benchmark::kMillisecond);

void BM_urlDecodeUtf8(benchmark::State& state) {
    const QString in = urlEncodeUtf8(mixedText(kMegabyte / 3));
    for (auto _ : state)
        benchmark::DoNotOptimize(urlDecodeUtf8(in));
}
BENCHMARK(BM_urlDecodeUtf8)->Unit(benchmark::kMillisecond);

void BM_charsToChrCodes(benchmark::State& state) {
    const QString in = mixedText(kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(asciiConvert(in));
}
BENCHMARK(BM_charsToChrCodes)->Unit(benchmark::kMillisecond);

// Plain ASCII gives the most pieces per input character.
void BM_charsToChrCodesAscii(benchmark::State& state) {
    const QString in(kMegabyte, u'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(asciiConvert(in));
}
BENCHMARK(BM_charsToChrCodesAscii)->Unit(benchmark::kMillisecond);

void BM_chrCodesToChars(benchmark::State& state) {
    // About 1 MB of "chr(n) & " pieces.
    const QString in = charsToChrCodes(mixedText(kMegabyte / 10));
    for (auto _ : state)
        benchmark::DoNotOptimize(asciiConvert(in));
}
BENCHMARK(BM_chrCodesToChars)->Unit(benchmark::kMillisecond);

void BM_htmlToJs(benchmark::State& state) {
    const QString in = mixedText(kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(htmlToJs(in));
}
BENCHMARK(BM_htmlToJs)->Unit(benchmark::kMillisecond);

void BM_jsToHtml(benchmark::State& state) {
    const QString in = htmlToJs(mixedText(kMegabyte * 3 / 4));
    for (auto _ : state)
        benchmark::DoNotOptimize(jsToHtml(in));
}
BENCHMARK(BM_jsToHtml)->Unit(benchmark::kMillisecond);

// Every character a quote or a backslash: the most escapes to undo.
void BM_jsToHtmlEscapes(benchmark::State& state) {
    const QString in = htmlToJs(QStringLiteral("\\\"'").repeated(kMegabyte / 6));
    for (auto _ : state)
        benchmark::DoNotOptimize(jsToHtml(in));
}
BENCHMARK(BM_jsToHtmlEscapes)->Unit(benchmark::kMillisecond);

void BM_md5Megabyte(benchmark::State& state) {
    const QString in = mixedText(kMegabyte);
    for (auto _ : state)
        benchmark::DoNotOptimize(md5Display(in, false, false));
}
BENCHMARK(BM_md5Megabyte)->Unit(benchmark::kMillisecond);

// One keystroke's refresh on a 100 KB text.
void BM_md5Refresh100K(benchmark::State& state) {
    QString in = mixedText(100 * 1024);
    for (auto _ : state) {
        in[in.size() / 2] = in[in.size() / 2] == u'a' ? u'b' : u'a';
        benchmark::DoNotOptimize(md5Display(in, true, false));
    }
}
BENCHMARK(BM_md5Refresh100K)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
