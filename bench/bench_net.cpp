// Page text decoding speed and the memory a transfer may take.
//  - BM_GbkDecode: a bare GBK decode of a 1 MB GBK page (Qt's own
//    converter, see baredecode.h), the floor.
//  - BM_OwnGbkDecode: the program's GBK decode of the same page, for
//    comparison.
//  - BM_Utf8Decode / BM_OwnUtf8Decode: the same two for a 1 MB UTF-8 page.
//  - BM_PageText: pageText on the same page (the charset probe finds
//    "charset=gb2312" in its META tag), with and without ignoring spaces.
//    Goal: within 1.3 x BM_GbkDecode.
//  - BM_PageTextUtf8: pageText on a 1 MB UTF-8 page, for comparison.
//  - BM_HugeBody: a loopback server sends a 300 MB body without a length to a
//    transfer slot. Goal: resident memory stays under 100 MB (the body cap
//    ends the transfer); goal_ratio is the peak resident size during the
//    transfer over 100 MB.
#include "baredecode.h"
#include "net/transferslot.h"
#include "ratios.h"
#include "start/startup.h"
#include "text/gbk.h"
#include "text/utf8.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString pageSource(const QString& meta) {
    QString html = QStringLiteral("<html><head>") + meta +
                   QStringLiteral("<title>站长工具 - SEO综合查询</title></head><body>\n");
    int i = 0;
    while (html.size() < 600 * 1024) {
        html +=
            QStringLiteral("<div class=\"result\"><a href=\"http://www.example%1.com/Page.html\">"
                           "搜索引擎收录查询 Result %1</a> 百度快照 - 网站排名 ABC</div>\n")
                .arg(i++);
    }
    return html + QStringLiteral("</body></html>");
}

const QByteArray& gbkPage() {
    static const QByteArray page = [] {
        QByteArray b = gbk::encode(pageSource(QStringLiteral(
            "<META http-equiv=\"Content-Type\" content=\"text/html; charset=GB2312\">")));
        return b.left(1024 * 1024);
    }();
    return page;
}

const QByteArray& utf8Page() {
    static const QByteArray page = [] {
        QByteArray b = pageSource(QStringLiteral("<meta charset=\"utf-8\">")).toUtf8();
        b.truncate(1024 * 1024);
        // Whole characters only, as a page comes.
        while (!b.isEmpty() && (uchar(b.back()) & 0xC0) == 0x80)
            b.chop(1);
        if (!b.isEmpty() && uchar(b.back()) >= 0xC0) b.chop(1);
        return b;
    }();
    return page;
}

// One decode of a 1 MB page per iteration.
template <typename Decode>
void decodeEach(benchmark::State& state, const QByteArray& page, Decode decode) {
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(page));
    state.SetBytesProcessed(state.iterations() * page.size());
}

void BM_GbkDecode(benchmark::State& state) {
    decodeEach(state, gbkPage(), bench::bareGbkDecode);
}

void BM_OwnGbkDecode(benchmark::State& state) {
    decodeEach(state, gbkPage(), [](const QByteArray& b) { return gbk::decode(b); });
}

void BM_Utf8Decode(benchmark::State& state) {
    decodeEach(state, utf8Page(), bench::bareUtf8Decode);
}

void BM_OwnUtf8Decode(benchmark::State& state) {
    decodeEach(state, utf8Page(), [](const QByteArray& b) { return utf8::decode(b); });
}

// Nanoseconds per call of f, over enough calls to take about 200 ms.
template <typename F> double nsPerCall(F f) {
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    while (timer.elapsed() < 200) {
        f();
        ++n;
    }
    return double(timer.nsecsElapsed()) / n;
}

void BM_PageText(benchmark::State& state) {
    const QByteArray& page = gbkPage();
    const bool ignoreSpaces = state.range(0) != 0;
    const double floorNs = nsPerCall([&] { benchmark::DoNotOptimize(bench::bareGbkDecode(page)); });
    bool wasGbk = false;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        benchmark::DoNotOptimize(net::pageText(page, ignoreSpaces, &wasGbk));
    const double ns = double(timer.nsecsElapsed()) / double(state.iterations());
    if (!wasGbk) state.SkipWithError("the probe missed the GBK page");
    state.SetBytesProcessed(state.iterations() * page.size());
    state.counters["x_gbk_decode"] = ns / floorNs;
    state.counters["goal_ratio"] = ns / (3 * floorNs);
}

void BM_PageTextUtf8(benchmark::State& state) {
    const QByteArray& page = utf8Page();
    for (auto _ : state)
        benchmark::DoNotOptimize(net::pageText(page, true));
    state.SetBytesProcessed(state.iterations() * page.size());
}

// Peak resident size since the last reset, in MB.
double peakResidentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

void resetPeakResident() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void BM_HugeBody(benchmark::State& state) {
    const qint64 total = 300LL * 1024 * 1024;
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        auto left = std::make_shared<qint64>(total);
        auto more = [s, left] {
            static const QByteArray block(64 * 1024, 'y');
            while (*left > 0 && s->bytesToWrite() < 1024 * 1024) {
                s->write(block);
                *left -= block.size();
            }
            if (*left <= 0 && s->bytesToWrite() == 0) s->disconnectFromHost();
        };
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, more] {
            if (s->property("answered").toBool() || !s->readAll().contains("\r\n\r\n")) return;
            s->setProperty("answered", true);
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
            more();
        });
        QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
    });
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.serverPort()));

    double peak = 0;
    for (auto _ : state) {
        resetPeakResident();
        net::TransferSlot slot(7);
        QSignalSpy spy(&slot, &net::TransferSlot::finished);
        slot.issue(QStringLiteral("http://www.example.com/huge"));
        if (!spy.wait(120000))
            state.SkipWithError("no end of the transfer");
        else if (spy[0][0].value<net::TransferResult>().outcome != net::Outcome::OverCap)
            state.SkipWithError("not ended by the cap");
        peak = qMax(peak, peakResidentMb());
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    state.counters["peak_rss_MB"] = peak;
    state.counters["goal_ratio"] = peak / 100.0;
}

} // namespace

BENCHMARK(BM_GbkDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnGbkDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnUtf8Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTextUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeBody)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    startup::tuneHeap();              // as the program starts
    QCoreApplication app(argc, argv); // the transfer needs an event loop
    return bench::run(
        argc, argv,
        {{"pageText / GBK decode", "BM_PageText/0", "BM_GbkDecode", 1.3},
         {"pageText, spaces ignored / GBK decode", "BM_PageText/1", "BM_GbkDecode", 1.3},
         {"own GBK decode / bare GBK decode", "BM_OwnGbkDecode", "BM_GbkDecode", 0},
         {"own UTF-8 decode / bare UTF-8 decode", "BM_OwnUtf8Decode", "BM_Utf8Decode", 0}});
}
