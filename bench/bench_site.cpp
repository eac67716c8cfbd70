// Site overview speed, every figure against a baseline measured in the same run.
//  - BM_SiteQuery/<KB>: one full site query through the loopback proxy, every
//    service (and the PageRank service) answering after 300 ms with a
//    realistic result page of that size that holds the slot's figure; the time
//    from the press until every cell has settled.
//  - BM_OneAnswer/<KB>: one answer through the same stack: the Baidu site
//    search (a GBK page read chunk by chunk, its count and snapshot parsed)
//    from a transfer slot, with the same delay and page.
//    Goal: BM_SiteQuery/1024 within 1.1 x BM_OneAnswer/1024.
//  - BM_Transport/<KB>: the query's sixteen requests through the same slots
//    and proxy, their bodies left unread: what moving the pages costs before
//    the program does anything with them. A reference, no goal.
//  - BM_Curl/<KB>: the same seventeen requests (the sixteen and the PageRank)
//    made by the curl program, all at once (--parallel), through the same
//    proxy: what a plain HTTP client takes for the same pages, process start
//    included. A reference: the site query should come close to it.
//  - BM_Decode / BM_Parse /<kind>/<slot>: a bare decode of a 1 MB page in the
//    slot's encoding (by Qt's own converters, see baredecode.h), and the
//    slot's parse on the decoded text; kind 0 is a
//    realistic result page (figure near the top, result blocks after it),
//    kind 1 an adversarial one (a near-match in every block, no match).
//    Goal: each parse within 1.5 x its decode on realistic pages, 3 x on
//    adversarial ones.
// Run: bench_site [--benchmark_filter=...]; the ratios come last.
#include "app/paths.h"
#include "baredecode.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "net/hosts.h"
#include "net/transferslot.h"
#include "ratios.h"
#include "services/requests.h"
#include "services/slottable.h"
#include "site/engines.h"
#include "site/parsers.h"
#include "site/sitepanel.h"
#include "site/sitequery.h"
#include "start/startup.h"
#include "text/gbk.h"
#include "ui/layout.h"
#include "ui/textprogressbar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int AnswerDelayMs = 300;
constexpr int TimeoutMs = 20000;

// A wait that sleeps in an event loop until quit() or TimeoutMs; its one
// guard is stopped after each wait, so none outlives its iteration.
class GuardedWait {
public:
    GuardedWait() {
        m_guard.setSingleShot(true);
        QObject::connect(&m_guard, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    }
    QEventLoop* loop() { return &m_loop; }
    void quit() { m_loop.quit(); }
    void exec() {
        m_guard.start(TimeoutMs);
        m_loop.exec();
        m_guard.stop();
    }

private:
    QEventLoop m_loop;
    QTimer m_guard;
};
const QString Site = QStringLiteral("example.com");
const int Slots[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

bool gbkSlot(int slot) {
    return site::SiteRules::builtIn().decoding(slot) == site::Decoding::Gbk;
}

// The figure as the service shows it, near the top of its page.
QString figure(int slot) {
    switch (slot) {
    case 1:
        return QStringLiteral("<SD><POPULARITY URL=\"example.com/\" TEXT=\"50000\"/></SD>");
    case 2:
        return QStringLiteral("搜狗评级:4/100 找到 1,234 个网页");
    case 3:
        return QStringLiteral("当前排名：</span><span class=\"rank_font_y2\">3210</span>");
    case 4:
    case 5:
        return QStringLiteral("找到相关网页约1,234,567篇，用时0.001秒");
    case 6:
        return QStringLiteral("找到约 <b>12,300</b> 条结果 （用时 0.12 秒）");
    case 7:
        return QStringLiteral("获得约 <b>1,230</b> 条结果");
    case 8:
        return QStringLiteral("被收录的网页： 共 <strong>789</strong> 条");
    case 9:
        return QStringLiteral("链向该地址的网页： 共 <strong>456</strong> 条");
    case 10:
        return QStringLiteral("找到 5,678 个网页");
    case 11:
    case 12:
        return QStringLiteral("搜索到约2,345项结果");
    case 13:
    case 14:
        return QStringLiteral("共约 3.2万 条结果");
    default:
        return QStringLiteral("共 4,321 条结果");
    }
}

// What an adversarial page puts in every block: the start of the slot's
// pattern, but never a whole match.
QString nearMiss(int slot) {
    switch (slot) {
    case 1:
        return QStringLiteral("<a text=next>");
    case 2:
    case 10:
        return QStringLiteral("搜狗评级:暂无 找到 多 个网页");
    case 3:
        return QStringLiteral("当前排名：</span><span class=rank_font_y2>暂无");
    case 4:
    case 5:
        return QStringLiteral("找到相关网页约，");
    case 6:
    case 7:
        return QStringLiteral(
            "获得约多条链接 来自网站的第1-10个结果，共有多个 找到约 <b>多</b> 条结果");
    case 8:
        return QStringLiteral("被收录的网页： 共 <strong>多</strong> 条");
    case 9:
        return QStringLiteral("链向该地址的网页： 共 <strong>多</strong> 条");
    case 11:
    case 12:
        return QStringLiteral("搜索到约多项结果");
    case 13:
    case 14:
        // "共" in every block and no result line.
        return QStringLiteral("共有 12 篇相关文章");
    default:
        return QStringLiteral("共 多 条结果");
    }
}

// A result page of about `bytes` bytes in the slot's encoding.
QByteArray page(int slot, qsizetype bytes, bool adversarial) {
    const bool gbk = gbkSlot(slot);
    auto encode = [gbk](const QString& s) { return gbk ? gbk::encode(s) : s.toUtf8(); };
    const QString block =
        QStringLiteral("<div class=\"result\"><h3><a href=\"http://www.example.com/news/2010/01/"
                       "15/item.html\">网站优化与搜索引擎排名技巧，站长工具，收录查询</a></h3><p>"
                       "本文介绍了网站建设中常见的问题以及解决办法，包括页面结构、关键词密度、"
                       "外部链接等内容。") +
        (adversarial ? nearMiss(slot) : QString()) +
        QStringLiteral("</p><span class=\"g\">example.com/ 2010-1-15</span> - <a "
                       "href=\"http://cache.example.cn/c?m=9f\">百度快照</a></div>\n");
    QByteArray out = encode(
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=") +
        (gbk ? QStringLiteral("gb2312") : QStringLiteral("utf-8")) +
        QStringLiteral("\"><title>example.com - 搜索结果</title></head><body>\n<div id=\"top\">") +
        (adversarial ? QString() : figure(slot)) + QStringLiteral("</div>\n"));
    const QByteArray b = encode(block);
    while (out.size() + b.size() < bytes)
        out += b;
    return out + "</body></html>\n";
}

QString decode(int slot, const QByteArray& bytes) {
    return gbkSlot(slot) ? bench::bareGbkDecode(bytes) : bench::bareUtf8Decode(bytes);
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
        benchmark::DoNotOptimize(site::baiduSnapshot(cleaned, Site));
}

// The loopback services: each slot's request answered with its page after
// the delay, the PageRank service with a rank. The proxy serves from a thread
// of its own, as a real one is another process.
struct Services {
    explicit Services(qsizetype pageBytes) {
        paths::init(dir.path());
        for (const site::SiteRequest& r : site::siteRequests(Site)) {
            const QUrl url(r.url);
            const QByteArray key =
                url.host().toLower().toUtf8() +
                url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
            bodies.insert(key, page(r.slot, pageBytes, false));
            byHost.insert(url.host().toLower(), key);
        }
        const QString rankHost = hosts::host(hosts::Role::GooglePageRank).toLower();
        // The handler runs on the proxy's thread; the pages are fixed by now.
        proxy.run([this, rankHost](FixtureProxy& p) {
            p.routeHandler(
                QStringLiteral("*"), QStringLiteral("/"),
                [this, rankHost](const FixtureProxy::Request& r) {
                    const QString host = r.host.toLower();
                    if (host == rankHost)
                        return FixtureProxy::Reply::delayed(AnswerDelayMs, "Rank_1:1:5\n");
                    QByteArray key = host.toUtf8() + r.pathAndQuery;
                    if (!bodies.contains(key)) {
                        ++unmatched;
                        key = byHost.value(host);
                    }
                    return FixtureProxy::Reply::delayed(AnswerDelayMs, bodies.value(key));
                });
        });
        proxy.install();
    }

    QTemporaryDir dir;
    QHash<QByteArray, QByteArray> bodies;
    QHash<QString, QByteArray> byHost;
    std::atomic<int> unmatched = 0;
    FixtureProxyThread proxy; // last: gone before the pages it serves
};

bool settled(const SitePanel* panel) {
    const QString pending = site::Pending;
    for (TextProgressBar* bar : panel->findChildren<TextProgressBar*>())
        if (bar->caption() == pending) return false;
    for (QLabel* l : panel->findChildren<QLabel*>())
        if (l->text() == pending) return false;
    return true;
}

void BM_SiteQuery(benchmark::State& state) {
    Services services(state.range(0) * 1024);
    FakeHost host;
    SitePanel panel(&host, &host.window);
    host.window.show();
    host.pageRank()->setTimeoutMs(5000);
    host.address = Site;
    // The wait sleeps in the event loop until the panel has shown the last
    // answer and put the figures on file.
    GuardedWait wait;
    bool finished = false;
    QObject::connect(&panel, &SitePanel::queryFinished, wait.loop(), [&] {
        finished = true;
        wait.quit();
    });
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        finished = false;
        panel.runQuery();
        if (!finished) wait.exec();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!finished || !settled(&panel)) state.SkipWithError("the query did not settle");
    }
    if (services.unmatched) state.SkipWithError("a request matched no page");
}

void BM_OneAnswer(benchmark::State& state) {
    Services services(state.range(0) * 1024);
    const int slotNo = site::engines()[0].siteSlot;
    site::SiteRequest request;
    for (const site::SiteRequest& r : site::siteRequests(Site))
        if (r.slot == slotNo) request = r;
    net::TransferSlot slot(slotNo);
    GuardedWait wait;
    bool found = false;
    QObject::connect(
        &slot, &net::TransferSlot::finished, wait.loop(), [&](const net::TransferResult& r) {
            if (r.answered()) {
                // Read as the panel reads an answer: decoded, cleaned, counted
                // and the snapshot looked for.
                const site::SlotAnswer a =
                    site::readSlotAnswer(slotNo, site::slotBytes(slotNo, r), Site);
                found = !a.figures.isEmpty() && a.figures.last().outcome == site::Outcome::Found &&
                        a.snapshot.found;
            }
            wait.quit();
        });
    for (auto _ : state) {
        found = false;
        QElapsedTimer t;
        t.start();
        slot.issue(request.url, QStringLiteral("GET"), QByteArray(), request.headers);
        wait.exec();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!found) state.SkipWithError("the answer held no count");
    }
}

// The sixteen answers through the same slots and proxy with nothing read from
// them: what the transport alone costs over one answer.
void BM_Transport(benchmark::State& state) {
    Services services(state.range(0) * 1024);
    std::vector<std::unique_ptr<net::TransferSlot>> transfers;
    const QVector<site::SiteRequest> requests = site::siteRequests(Site);
    for (const site::SiteRequest& r : requests)
        transfers.push_back(std::make_unique<net::TransferSlot>(r.slot));
    GuardedWait wait;
    int pending = 0;
    for (auto& s : transfers)
        QObject::connect(s.get(), &net::TransferSlot::finished, wait.loop(), [&] {
            if (--pending == 0) wait.quit();
        });
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        pending = int(transfers.size());
        for (size_t i = 0; i < transfers.size(); ++i)
            transfers[i]->issue(requests[qsizetype(i)].url, QStringLiteral("GET"), QByteArray(),
                                requests[qsizetype(i)].headers);
        wait.exec();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (pending != 0) state.SkipWithError("a transfer did not end");
    }
}

// curl fetching the same pages at once through the same proxy.
void BM_Curl(benchmark::State& state) {
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("no curl program");
        return;
    }
    Services services(state.range(0) * 1024);
    quint16 port = 0;
    services.proxy.run([&port](FixtureProxy& p) { port = p.port(); });
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QStringList args{QStringLiteral("--parallel"),     QStringLiteral("--parallel-immediate"),
                     QStringLiteral("--parallel-max"), QStringLiteral("32"),
                     QStringLiteral("--silent"),       QStringLiteral("--fail")};
    auto addRequest = [&](const QString& url, const QString& headers) {
        if (args.size() > 6) args << QStringLiteral("--next");
        args << QStringLiteral("--proxy") << proxy << QStringLiteral("--output")
             << QStringLiteral("/dev/null");
        for (const QString& h : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            args << QStringLiteral("--header") << h;
        args << url;
    };
    for (const site::SiteRequest& r : site::siteRequests(Site))
        addRequest(r.url, r.headers);
    addRequest(QStringLiteral("http://") + hosts::host(hosts::Role::GooglePageRank) +
                   QStringLiteral("/"),
               QString());
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer t;
        t.start();
        process.start(curl, args);
        const bool ended = process.waitForFinished(60000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            state.SkipWithError("curl did not fetch every page");
    }
    if (services.unmatched) state.SkipWithError("a request matched no page");
}

void BM_Decode(benchmark::State& state) {
    const int slot = int(state.range(1));
    const QByteArray bytes = page(slot, 1024 * 1024, state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(slot, bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Parse(benchmark::State& state) {
    const int slot = int(state.range(1));
    const bool adversarial = state.range(0) != 0;
    const QByteArray bytes = page(slot, 1024 * 1024, adversarial);
    const QString body = decode(slot, bytes);
    for (auto _ : state)
        parse(slot, body);
    // A realistic page gives its figure, an adversarial one none.
    QString cleaned;
    const site::Figure kind = site::siteSlot(slot)->figure;
    const bool found = kind == site::Figure::AlexaRank
                           ? site::parseAlexa(body).outcome == site::Outcome::Found
                       : kind == site::Figure::ChinaRank
                           ? site::parseChinaRank(body).outcome == site::Outcome::Found
                           : site::parseCount(slot, body, &cleaned).outcome == site::Outcome::Found;
    if (found == adversarial) state.SkipWithError("the page does not do what it should");
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    startup::tuneHeap(); // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    layout::setUpFonts();
    for (auto* b : {benchmark::RegisterBenchmark("BM_OneAnswer", BM_OneAnswer),
                    benchmark::RegisterBenchmark("BM_Transport", BM_Transport),
                    benchmark::RegisterBenchmark("BM_SiteQuery", BM_SiteQuery),
                    benchmark::RegisterBenchmark("BM_Curl", BM_Curl)})
        b->Arg(100)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    // Each parse runs right after its decode, so that the two sides of a
    // ratio meet the same load on the shared machine.
    for (int kind : {0, 1})
        for (int slot : Slots) {
            benchmark::RegisterBenchmark("BM_Decode", BM_Decode)
                ->Args({kind, slot})
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_Parse", BM_Parse)
                ->Args({kind, slot})
                ->Unit(benchmark::kMillisecond);
        }

    std::vector<bench::Ratio> ratios{
        {"site query / one answer, 100 KB pages", "BM_SiteQuery/100", "BM_OneAnswer/100", 1.1},
        {"site query / one answer, 1 MB pages", "BM_SiteQuery/1024", "BM_OneAnswer/1024", 1.1},
        {"site query / curl, same pages, 100 KB", "BM_SiteQuery/100", "BM_Curl/100", 0},
        {"site query / curl, same pages, 1 MB", "BM_SiteQuery/1024", "BM_Curl/1024", 0},
        {"sixteen bare transfers / one answer, 100 KB pages", "BM_Transport/100",
         "BM_OneAnswer/100", 0},
        {"sixteen bare transfers / one answer, 1 MB pages", "BM_Transport/1024",
         "BM_OneAnswer/1024", 0}};
    for (int kind : {0, 1})
        for (int slot : Slots) {
            const std::string args = "/" + std::to_string(kind) + "/" + std::to_string(slot);
            ratios.push_back({std::string(kind ? "adversarial" : "realistic") +
                                  " parse / decode, slot " + std::to_string(slot),
                              "BM_Parse" + args, "BM_Decode" + args, kind ? 3.0 : 1.5});
        }
    return bench::run(argc, argv, ratios);
}
