// Conversion tools on large inputs. Every converter runs on 1 MB and on 10 MB
// of the same kind of text; a linear converter takes about ten times as long
// on the larger one. Goal: 10 MB within 12 x 1 MB, for every converter. The
// MD5 refresh on a 100 KB text, as it runs per keystroke, is shown as well.
// Both sizes are measured alike, so that the growth factor is the
// converter's and not the machine's:
//  - every block comes from the heap and stays there, so no run pays for
//    page faults (linear too, but the kernel's share swung the factors by a
//    third with the load on the machine);
//  - the caches are emptied before every conversion (untimed), as they are
//    when a text is pasted and converted once; otherwise the 1 MB input
//    stays in the cache between runs and the 10 MB one cannot, and even
//    MD5, linear by construction, grew 12.5 times;
//  - the time is the CPU time of the converting thread, nine repetitions of
//    a fixed number of conversions, the median of them; the repetitions of
//    both sizes run shuffled together.
// Run: bench_tools [--benchmark_filter=...]; the growth factors come last.
#include "convert/asciiconv.h"
#include "convert/downloadlink.h"
#include "convert/htmljs.h"
#include "convert/md5tool.h"
#include "ratios.h"
#include "start/startup.h"
#include "text/urlencode.h"

#include <QString>

#include <ctime>
#include <limits>
#include <malloc.h>
#include <vector>

namespace {

constexpr int kMegabyte = 1 << 20;
constexpr int Repetitions = 9;
constexpr size_t EvictBytes = size_t(512) << 20;

// Web-page-like text: ASCII with Chinese words and line breaks, `size` characters.
QString mixedText(qsizetype size) {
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
QString mixedTextWithEmoji(qsizetype size) {
    QString s = mixedText(size);
    for (qsizetype i = 40; i + 1 < s.size(); i += 80)
        s[i] = QChar(0x263A);
    return s;
}

qsizetype megabytes(const benchmark::State& state) {
    return qsizetype(state.range(0)) * kMegabyte;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Reads a block far larger than the last-level cache, so that whatever the
// last conversion left there is gone: with 128 MB, the caches' replacement
// policy still kept part of a 1 MB run's data and the memory-heavy
// converters grew 12 to 15 times.
void emptyCaches() {
    static std::vector<char> block(EvictBytes, 1);
    char sum = 0;
    for (size_t i = 0; i < block.size(); i += 64)
        sum = char(sum + block[i]);
    benchmark::DoNotOptimize(sum);
}

// Runs fn on the input made for this size, timing the conversion (result
// freed included) and nothing else.
template <typename Make, typename Fn> void measure(benchmark::State& state, Make make, Fn fn) {
    const auto in = make(megabytes(state));
    for (auto _ : state) {
        emptyCaches();
        const double start = threadCpuSeconds();
        benchmark::DoNotOptimize(fn(in));
        state.SetIterationTime(threadCpuSeconds() - start);
    }
}

void BM_base64Encode(benchmark::State& state) {
    measure(state, mixedText, [](const QString& s) { return base64Encode(s); });
}

void BM_base64Decode(benchmark::State& state) {
    measure(
        state, [](qsizetype n) { return base64Encode(mixedText(n * 3 / 4)); },
        [](const QString& s) { return base64Decode(s); });
}

void BM_convertLinksFromThunder(benchmark::State& state) {
    measure(
        state,
        [](qsizetype n) {
            return std::array<QString, 4>{QString(), thunderLink(mixedText(n / 2)), QString(),
                                          QString()};
        },
        [](const std::array<QString, 4>& boxes) { return convertLinks(boxes); });
}

void BM_convertLinksFromPlain(benchmark::State& state) {
    measure(
        state,
        [](qsizetype n) {
            return std::array<QString, 4>{mixedText(n), QString(), QString(), QString()};
        },
        [](const std::array<QString, 4>& boxes) { return convertLinks(boxes); });
}

void BM_urlEncodeGbk(benchmark::State& state) {
    measure(state, mixedText, [](const QString& s) { return urlEncodeGbk(s); });
}

void BM_urlEncodeGbkUnencodable(benchmark::State& state) {
    measure(state, mixedTextWithEmoji, [](const QString& s) { return urlEncodeGbk(s); });
}

void BM_urlDecodeGbk(benchmark::State& state) {
    measure(
        state, [](qsizetype n) { return urlEncodeGbk(mixedText(n / 3)); },
        [](const QString& s) { return urlDecodeGbk(s); });
}

void BM_urlEncodeUtf8(benchmark::State& state) {
    measure(state, mixedText, [](const QString& s) { return urlEncodeUtf8(s); });
}

void BM_urlDecodeUtf8(benchmark::State& state) {
    measure(
        state, [](qsizetype n) { return urlEncodeUtf8(mixedText(n / 3)); },
        [](const QString& s) { return urlDecodeUtf8(s); });
}

void BM_charsToChrCodes(benchmark::State& state) {
    measure(state, mixedText, [](const QString& s) { return asciiConvert(s); });
}

// Plain ASCII gives the most pieces per input character.
void BM_charsToChrCodesAscii(benchmark::State& state) {
    measure(
        state, [](qsizetype n) { return QString(n, u'x'); },
        [](const QString& s) { return asciiConvert(s); });
}

void BM_chrCodesToChars(benchmark::State& state) {
    // About n characters of "chr(n) & " pieces.
    measure(
        state, [](qsizetype n) { return charsToChrCodes(mixedText(n / 10)); },
        [](const QString& s) { return asciiConvert(s); });
}

void BM_htmlToJs(benchmark::State& state) {
    measure(state, mixedText, [](const QString& s) { return htmlToJs(s); });
}

void BM_jsToHtml(benchmark::State& state) {
    measure(
        state, [](qsizetype n) { return htmlToJs(mixedText(n * 3 / 4)); },
        [](const QString& s) { return jsToHtml(s); });
}

// Every character a quote or a backslash: the most escapes to undo.
void BM_jsToHtmlEscapes(benchmark::State& state) {
    measure(
        state, [](qsizetype n) { return htmlToJs(QStringLiteral("\\\"'").repeated(n / 6)); },
        [](const QString& s) { return jsToHtml(s); });
}

void BM_md5(benchmark::State& state) {
    measure(state, mixedText, [](const QString& s) { return md5Display(s, false, false); });
}

// One keystroke's refresh on a 100 KB text.
void BM_md5Refresh100K(benchmark::State& state) {
    QString in = mixedText(100 * 1024);
    for (auto _ : state) {
        in[in.size() / 2] = in[in.size() / 2] == u'a' ? u'b' : u'a';
        benchmark::DoNotOptimize(md5Display(in, true, false));
    }
}

} // namespace

int main(int argc, char** argv) {
    startup::tuneHeap(); // as the program starts
    // No block is mapped on its own and none is given back: both sizes reuse
    // pages already touched.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    const std::pair<const char*, void (*)(benchmark::State&)> converters[] = {
        {"BM_base64Encode", BM_base64Encode},
        {"BM_base64Decode", BM_base64Decode},
        {"BM_convertLinksFromThunder", BM_convertLinksFromThunder},
        {"BM_convertLinksFromPlain", BM_convertLinksFromPlain},
        {"BM_urlEncodeGbk", BM_urlEncodeGbk},
        {"BM_urlEncodeGbkUnencodable", BM_urlEncodeGbkUnencodable},
        {"BM_urlDecodeGbk", BM_urlDecodeGbk},
        {"BM_urlEncodeUtf8", BM_urlEncodeUtf8},
        {"BM_urlDecodeUtf8", BM_urlDecodeUtf8},
        {"BM_charsToChrCodes", BM_charsToChrCodes},
        {"BM_charsToChrCodesAscii", BM_charsToChrCodesAscii},
        {"BM_chrCodesToChars", BM_chrCodesToChars},
        {"BM_htmlToJs", BM_htmlToJs},
        {"BM_jsToHtml", BM_jsToHtml},
        {"BM_jsToHtmlEscapes", BM_jsToHtmlEscapes},
        {"BM_md5", BM_md5}};
    std::vector<bench::Ratio> ratios;
    for (const auto& [name, fn] : converters) {
        // Fixed counts: emptying the caches costs more than a 1 MB conversion,
        // and a minimum time would multiply it.
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(1)
            ->Iterations(20)
            ->Repetitions(Repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(10)
            ->Iterations(4)
            ->Repetitions(Repetitions)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        ratios.push_back({std::string(name) + " 10 MB / 1 MB", std::string(name) + "/10",
                          std::string(name) + "/1", 12});
    }
    benchmark::RegisterBenchmark("BM_md5Refresh100K", BM_md5Refresh100K)
        ->Unit(benchmark::kMicrosecond);
    // The repetitions of all sizes shuffled together: the load on the machine
    // drifts over the minutes a run takes, and measuring every 1 MB run
    // before every 10 MB one would put that drift into the growth factors.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    return bench::run(int(args.size()), args.data(), ratios);
}
