// Site overview speed.
//  - BM_SiteQuery: one full site query through the loopback proxy, every
//    service (and the PageRank service) answering after 300 ms; the time is
//    from the press until every cell has settled. Goal: under 1.5 x 300 ms.
//  - BM_Decode / BM_Parse: decoding a 1 MB body and running one slot's parse
//    on it. Goal: each parse under twice the decode of its body.
#include "app/paths.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "site/engines.h"
#include "site/parsers.h"
#include "site/sitepanel.h"
#include "site/slottable.h"
#include "text/gbk.h"
#include "ui/layout.h"
#include "ui/textprogressbar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int AnswerDelayMs = 300;

bool settled(const SitePanel* panel) {
    const QString pending = site::Pending;
    for (TextProgressBar* bar : panel->findChildren<TextProgressBar*>())
        if (bar->caption() == pending) return false;
    for (QLabel* l : panel->findChildren<QLabel*>())
        if (l->text() == pending) return false;
    return true;
}

void BM_SiteQuery(benchmark::State& state) {
    QTemporaryDir dir;
    paths::init(dir.path());
    FixtureProxy proxy;
    proxy.install();
    const QByteArray body = "<html><body>nothing here</body></html>";
    proxy.routeHandler(QStringLiteral("*"), QStringLiteral("/"), [&](const FixtureProxy::Request&) {
        return FixtureProxy::Reply::delayed(AnswerDelayMs, body);
    });
    FakeHost host;
    SitePanel panel(&host, &host.window);
    host.window.show();
    host.pageRank()->setTimeoutMs(5000);
    host.address = QStringLiteral("example.com");
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        panel.runQuery();
        while (!settled(&panel) && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double s = t.nsecsElapsed() / 1e9;
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["x_slowest_answer_worst"] = worst / (AnswerDelayMs / 1000.0);
}
BENCHMARK(BM_SiteQuery)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A result page of about 1 MB: ordinary markup and Chinese text, with the
// figures the slot looks for near the end.
QString bigPage(int slot) {
    QString filler;
    const QString block = QStringLiteral(
        "<div class=\"result\"><h3><a href=\"http://www.example.com/news/2010/01/15/item.html\">"
        "网站优化与搜索引擎排名技巧，站长工具，收录查询</a></h3><p>本文介绍了网站建设中常见的"
        "问题以及解决办法，包括页面结构、关键词密度、外部链接等内容。</p>"
        "<span class=\"g\">www.example.com/news/ 2010-1-15</span></div>\n");
    while (filler.size() < 500 * 1024)
        filler += block;
    static const QHash<int, QString> tails{
        {1, QStringLiteral("<POPULARITY URL=\"example.com/\" TEXT=\"50000\"/>")},
        {2, QStringLiteral("搜狗评级:4/100 找到 1,234 个网页")},
        {3, QStringLiteral("当前排名：</span><span class=\"rank_font_y2\">3210</span>")},
        {4, QStringLiteral("找到相关网页约1,234,567篇 example.com/ 2010-1-15 百度快照")},
        {6, QStringLiteral("找到约 <b>12,300</b> 条结果")},
        {8, QStringLiteral("被收录的网页： 共 <strong>789</strong> 条")},
        {10, QStringLiteral("找到 5,678 个网页")},
        {11, QStringLiteral("搜索到约2,345项结果")},
        {13, QStringLiteral("共约 3.2万 条结果")},
        {15, QStringLiteral("共 4,321 条结果")},
    };
    return filler + tails.value(slot) + QStringLiteral("\n</body></html>");
}

bool gbkSlot(int slot) {
    return site::siteSlot(slot)->decoding == site::Decoding::Gbk;
}

QByteArray bigBody(int slot) {
    const QString page = bigPage(slot);
    return gbkSlot(slot) ? gbk::encode(page) : page.toUtf8();
}

QString decode(int slot, const QByteArray& bytes) {
    return gbkSlot(slot) ? gbk::decode(bytes) : net::utf8ToText(bytes);
}

// What the panel runs on the answer of slot.
void parse(int slot, const QString& body) {
    switch (site::siteSlot(slot)->figure) {
    case site::Figure::AlexaRank:
        benchmark::DoNotOptimize(site::parseAlexa(body));
        return;
    case site::Figure::ChinaRank:
        benchmark::DoNotOptimize(site::parseChinaRank(body));
        return;
    case site::Figure::SogouRank:
        benchmark::DoNotOptimize(site::parseSogouRank(body));
        break;
    case site::Figure::Count:
        break;
    }
    QString cleaned;
    benchmark::DoNotOptimize(site::parseCount(slot, body, &cleaned));
    // The Baidu count's snapshot.
    if (slot == site::engines()[0].siteSlot)
        benchmark::DoNotOptimize(site::baiduSnapshot(cleaned, QStringLiteral("example.com")));
}

void BM_Decode(benchmark::State& state) {
    const int slot = int(state.range(0));
    const QByteArray bytes = bigBody(slot);
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(slot, bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Parse(benchmark::State& state) {
    const int slot = int(state.range(0));
    const QString body = decode(slot, bigBody(slot));
    for (auto _ : state)
        parse(slot, body);
    state.SetBytesProcessed(state.iterations() * body.size() * 2);
}

void slotArgs(benchmark::internal::Benchmark* b) {
    for (int slot : {1, 2, 3, 4, 6, 8, 10, 11, 13, 15})
        b->Arg(slot);
}
BENCHMARK(BM_Decode)->Apply(slotArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Apply(slotArgs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    layout::setUpFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
