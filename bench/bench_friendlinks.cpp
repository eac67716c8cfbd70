// Friend-link speed.
//  - BM_PageDecode: a bare decode (Qt's own GBK converter, see baredecode.h)
//    of a 1 MB GBK home page holding 2,000 links to other hosts (each linked
//    twice), the floor.
//  - BM_Extract: the page decoded for links and its list of hosts. Goal:
//    within 2.5 x BM_PageDecode (the decode and 1.5 x it for the list).
//  - BM_ListFill: the panel reading that page's answer: the links extracted,
//    the list filled with its 2,000 rows, a slot made per row and the check of
//    row 1 started. Goal: within 3 x BM_PageDecode.
//  - BM_Chain: a page of 50 links whose every service answers after 50 ms
//    (four answers a row: Baidu, PageRank, Alexa, the home page), from the
//    query to the last cell. Goal: within 1.2 x the sum of the answers;
//    x_sum_of_answers reports the ratio.
#include "baredecode.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "friendlinks/friendlinkspanel.h"
#include "friendlinks/links.h"
#include "net/transferslot.h"
#include "ratios.h"
#include "start/startup.h"
#include "text/gbk.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int Links = 2000;
constexpr int ChainRows = 50;
constexpr int AnswerDelayMs = 50;

const QByteArray& bigPage() {
    static const QByteArray page = [] {
        QString html = QStringLiteral(
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
            "<title>站长之家 - 友情链接</title></head><body>\n");
        const QString filler = QStringLiteral(
            "<p>本站提供网站优化、搜索引擎排名和站长工具等服务，欢迎交换友情链接。</p>\n");
        for (int i = 0; i < Links; ++i) {
            html += QStringLiteral("<li><a href=\"http://www.Partner%1.com/index.html\">伙伴%1</a>"
                                   " <a href=\"/news/%1.html\">新闻</a></li>\n")
                        .arg(i);
            html += filler;
        }
        // Each host again, further down the page.
        for (int i = 0; i < Links; ++i)
            html += QStringLiteral("<a href=http://www.partner%1.com/about>关于</a>\n").arg(i);
        QByteArray b = gbk::encode(html);
        while (b.size() < 1024 * 1024)
            b += gbk::encode(filler);
        return b.left(1024 * 1024);
    }();
    return page;
}

void BM_PageDecode(benchmark::State& state) {
    const QByteArray& page = bigPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::bareGbkDecode(page));
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_PageDecode)->Unit(benchmark::kMillisecond);

void BM_Extract(benchmark::State& state) {
    const QByteArray& page = bigPage();
    for (auto _ : state) {
        const QStringList hosts = friendlinks::extractLinks(friendlinks::linkPageText(page),
                                                            QStringLiteral("www.me.com"));
        if (hosts.size() != Links) state.SkipWithError("hosts missing");
    }
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond);

void BM_ListFill(benchmark::State& state) {
    FixtureProxy proxy;
    proxy.install();
    proxy.routePrefix(QStringLiteral("*"), QStringLiteral("/"), FixtureProxy::Reply::stall());
    FakeHost host;
    host.address = QStringLiteral("www.me.com");
    FriendLinksPanel panel(&host);
    panel.setUpColumns();
    // The home page's answer, as its slot hands it over.
    net::TransferResult answer;
    answer.index = friendlinks::FriendLinksQuery::PageSlot;
    answer.outcome = net::Outcome::Answered;
    answer.status = 200;
    answer.pieces = {bigPage()};
    for (auto _ : state) {
        // Read off the window's thread; the first cell of row 1 comes once
        // the list is filled, and the check of row 1 starts in the same turn.
        QEventLoop loop;
        QObject::connect(panel.query(), &friendlinks::FriendLinksQuery::cellChanged, &loop,
                         &QEventLoop::quit);
        emit host.siteSlotGroup.finished(answer);
        loop.exec();
        state.PauseTiming();
        if (panel.linkList()->topLevelItemCount() != Links) state.SkipWithError("rows missing");
        // Let the slots of the previous round go.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListFill)->Unit(benchmark::kMillisecond);

void BM_Chain(benchmark::State& state) {
    FixtureProxy proxy;
    proxy.install();
    QStringList hosts;
    for (int i = 0; i < ChainRows; ++i)
        hosts << QStringLiteral("www.link%1.com").arg(i);
    QByteArray home = "<html><body>";
    for (const QString& h : hosts)
        home += "<a href=\"http://" + h.toUtf8() + "/\">" + h.toUtf8() + "</a>\n";
    home += "</body></html>";
    proxy.routeHandler(QStringLiteral("*"), QStringLiteral("/"),
                       [](const FixtureProxy::Request& r) {
                           QByteArray body = "<html><body>www.me.com</body></html>";
                           if (r.host == QLatin1String("www.google.cn")) body = "Rank_1:1:3\n";
                           if (r.host == QLatin1String("www.baidu.com"))
                               body = "找到相关网页约1,234篇";
                           return FixtureProxy::Reply::delayed(AnswerDelayMs, body);
                       });
    proxy.route(QStringLiteral("www.me.com"), QStringLiteral("/"), FixtureProxy::Reply::ok(home));
    FakeHost host;
    host.address = QStringLiteral("www.me.com");
    host.pageRankClient.setTimeoutMs(5000);
    FriendLinksPanel panel(&host);
    panel.setUpColumns();
    const double sum = ChainRows * 4 * AnswerDelayMs / 1000.0;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        panel.linkList()->clear();
        t.start();
        panel.runQuery();
        auto done = [&] {
            QTreeWidget* list = panel.linkList();
            return list->topLevelItemCount() == ChainRows && !panel.isChecking() &&
                   !list->topLevelItem(ChainRows - 1)->text(6).isEmpty();
        };
        // Sleeps in an event loop, woken by every change of the list.
        if (!done()) {
            QEventLoop loop;
            QAbstractItemModel* model = panel.linkList()->model();
            auto check = [&] {
                if (done()) loop.quit();
            };
            QObject::connect(model, &QAbstractItemModel::dataChanged, &loop, check);
            QObject::connect(model, &QAbstractItemModel::rowsInserted, &loop, check);
            // The checking flag may drop without a change of the list.
            QTimer tick;
            QObject::connect(&tick, &QTimer::timeout, &loop, check);
            tick.start(20);
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double s = t.nsecsElapsed() / 1e9;
        if (!done()) state.SkipWithError("the chain did not finish");
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["x_sum_of_answers"] = worst / sum;
}
BENCHMARK(BM_Chain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    startup::tuneHeap(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::run(argc, argv,
                      {{"decode + link list / page decode", "BM_Extract", "BM_PageDecode", 2.5},
                       {"list fill / page decode", "BM_ListFill", "BM_PageDecode", 3}});
}
