// Keyword ranking speed.
//  - BM_KeywordQuery/<engines>: one keyword query through the loopback proxy,
//    pages 1 to 5, the site on page 5 of every engine, each answer 200 ms
//    late; the time from the press until every status has settled.
//    x_five_answers is that time over five sequential answers (1 s). Goal:
//    seven engines within 1.1 x the slowest single engine's five answers
//    (compare /7 with /1).
//  - BM_Decode / BM_ReadPage: a bare decode of a 1 MB result page (Qt's own
//    GBK converter, see baredecode.h), and an engine's
//    preparation, site search and count on its text. Goal: each read under
//    1.5 x the decode of its page.
// Run: bench_keyword [--benchmark_filter=...]; the ratios come last.
#include "app/paths.h"
#include "baredecode.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "keyword/keywordpanel.h"
#include "keyword/rank.h"
#include "net/transferslot.h"
#include "ratios.h"
#include "start/startup.h"
#include "text/gbk.h"
#include "ui/layout.h"
#include "window/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int AnswerDelayMs = 200;
constexpr int Pages = 5;
constexpr int TimeoutMs = 20000;

void BM_KeywordQuery(benchmark::State& state) {
    const int engines = int(state.range(0));
    QTemporaryDir dir;
    paths::init(dir.path());
    FixtureProxy proxy;
    proxy.install();
    // The n-th request to a host asks for its page n.
    QHash<QString, int> asked;
    const QByteArray without = "<html><body><a href=\"http://www.other.cn/\">x</a></body></html>";
    const QByteArray with = "<html><body><a href=\"http://www.example.cn/\">x</a></body></html>";
    proxy.routeHandler(
        QStringLiteral("*"), QStringLiteral("/"), [&](const FixtureProxy::Request& r) {
            const int page = ++asked[r.host];
            return FixtureProxy::Reply::delayed(AnswerDelayMs, page < Pages ? without : with);
        });
    FakeHost host;
    host.address = QStringLiteral("www.example.cn");
    KeywordPanel panel(&host, &host.window);
    host.window.show();
    panel.activated();
    panel.keywordBox()->setEditText(QStringLiteral("网站优化"));
    panel.firstPageBox()->setEditText(QStringLiteral("1"));
    panel.lastPageBox()->setEditText(QString::number(Pages));
    // The slowest single engine: Bing, the last to be sent.
    for (int i = 0; i < 7; ++i)
        panel.engineBox(i)->setChecked(engines == 7 || i == 6);
    auto settled = [&] {
        for (int k = 1; k <= 7; ++k)
            if (panel.isRunning(k)) return false;
        return true;
    };
    // Connected after the panel, so this runs once the panel has read the
    // answer: the wait sleeps in the event loop until the last engine is done.
    QEventLoop loop;
    QObject::connect(panel.keywordSlots(), &net::SlotGroup::finished, &loop, [&] {
        if (settled()) loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    double worst = 0;
    for (auto _ : state) {
        asked.clear();
        QElapsedTimer t;
        t.start();
        panel.runQuery();
        if (!settled()) {
            timeout.start(TimeoutMs);
            loop.exec();
            timeout.stop();
        }
        const double s = t.nsecsElapsed() / 1e9;
        worst = std::max(worst, s);
        state.SetIterationTime(s);
        if (!settled())
            state.SkipWithError("the query did not settle");
        else if (!panel.statusLabel(6)->text().endsWith(QStringLiteral("第 5 页")))
            state.SkipWithError("Bing did not find the site on page 5");
    }
    state.counters["x_five_answers_worst"] = worst / (Pages * AnswerDelayMs / 1000.0);
}
BENCHMARK(BM_KeywordQuery)
    ->Arg(1)
    ->Arg(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// About 1 MB of results in the engine's own markup, with its marks, the site
// near the end.
QString bigPage(int k) {
    static const QHash<int, QString> blocks{
        {1,
         QStringLiteral("<table class=\"result\"><tr><td><h3><a href=\"http://www.site.com/a\">"
                        "网站优化技巧</a></h3>网站优化的方法与技巧，关键词密度与外部链接……<br>"
                        "<span class=\"g\">www.site.com/ 12K</span> - <a "
                        "href=\"http://cache.baidu.com/c?m=9f\">百度快照</a></td></tr></table>\n")},
        {2, QStringLiteral(
                "<li class=g><h3 class=r><a href=\"http://www.site.com/a\">网站优化技巧"
                "</a></h3>网站优化的方法与技巧，关键词密度与外部链接……<span class=gl><a "
                "href=\"http://74.125.153.132/search?q=cache:x\">网页快照</a></span></li>\n")},
        {3,
         QStringLiteral("<li><a href=\"http://www.site.com/a\">网站优化技巧</a><br>网站优化的方法"
                        "与技巧，关键词密度与外部链接……<a href=\"http://cache.yahoo.cn/\">快照</a>"
                        "</li>\n")},
        {4, QStringLiteral("<div class=\"rb\"><h3><a href=\"http://www.site.com/a\">网站优化技巧"
                           "</a></h3>网站优化的方法与技巧，关键词密度与外部链接……<a>网页预览</a>"
                           "</div>\n")},
        {5, QStringLiteral("<li><h3><a href=\"http://www.site.com/a\">网站优化技巧</a></h3>网站优化"
                           "的方法与技巧，关键词密度与外部链接……<a>预览</a></li>\n")},
        {6, QStringLiteral("<li><h3><a href=\"http://www.site.com/a\">网站优化技巧</a></h3>网站优化"
                           "的方法与技巧，关键词密度与外部链接……<a "
                           "href=\"http://www.youdao.com/cache\">快照</a></li>\n")},
        {7, QStringLiteral("<li class=\"sa_wr\"><h3><a href=\"http://www.site.com/a\">网站优化技巧"
                           "</a></h3>网站优化的方法与技巧，关键词密度与外部链接……<a "
                           "href=\"http://cc.bingj.com/\">缓存页</a></li>\n")},
    };
    static const QHash<int, QString> starts{{1, QStringLiteral("来百度推广")},
                                            {2, QStringLiteral("获得约 1,230 条搜索结果")},
                                            {3, QStringLiteral("找到相关网页")},
                                            {4, QStringLiteral("<!-- 左侧  -->")},
                                            {5, QStringLiteral("更新时间")},
                                            {6, QStringLiteral("共约 12,300 条结果")},
                                            {7, QStringLiteral("<div id=\"results\">")}};
    QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                  "content=\"text/html; charset=gb2312\"></head><body>\n") +
                   starts.value(k);
    const QString block = blocks.value(k);
    const qsizetype blockBytes = gbk::encode(block).size();
    for (qsizetype bytes = gbk::encode(page).size(); bytes < 1024 * 1024; bytes += blockBytes)
        page += block;
    return page + QStringLiteral("<a href=\"http://www.example.cn/\">site</a>\n</body></html>");
}

QByteArray bigBody(int k) {
    return gbk::encode(bigPage(k));
}

void BM_Decode(benchmark::State& state) {
    const QByteArray bytes = bigBody(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::bareGbkDecode(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadPage(benchmark::State& state) {
    const int k = int(state.range(0));
    const QByteArray bytes = bigBody(k);
    const QString text = keyword::answerText(bytes);
    for (auto _ : state) {
        keyword::EngineState s;
        s.firstPage = s.currentPage = s.lastPage = 1;
        s.perPage = 10;
        const keyword::Step step = keyword::readPage(k, s, text, QStringLiteral("网站优化"),
                                                     QStringLiteral("www.example.cn"));
        if (step.kind != keyword::Step::Kind::Found) state.SkipWithError("site not found");
        benchmark::DoNotOptimize(step);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    startup::tuneHeap(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    layout::setUpFonts();
    // Each read right after the decode of its page, so both sides of a ratio
    // meet the same load of the machine.
    for (int k = 1; k <= 7; ++k) {
        benchmark::RegisterBenchmark("BM_Decode", BM_Decode)->Arg(k)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ReadPage", BM_ReadPage)
            ->Arg(k)
            ->Unit(benchmark::kMillisecond);
    }
    std::vector<bench::Ratio> ratios{{"seven engines / the slowest engine alone",
                                      "BM_KeywordQuery/7", "BM_KeywordQuery/1", 1.1}};
    for (int k = 1; k <= 7; ++k)
        ratios.push_back({"page read / decode, engine " + std::to_string(k),
                          "BM_ReadPage/" + std::to_string(k), "BM_Decode/" + std::to_string(k),
                          1.5});
    return bench::run(argc, argv, ratios);
}
