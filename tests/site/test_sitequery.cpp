#include "app/addresses.h"
#include "app/ini.h"
#include "app/paths.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "services/checksum.h"
#include "services/pacing.h"
#include "services/requests.h"
#include "site/sitequery.h"
#include "text/gbk.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(FixtureProxy::Reply)
Q_DECLARE_METATYPE(site::SiteQuery::Failure)

namespace {

using Failure = site::SiteQuery::Failure;

// What the fixture pages of the "site" folder hold, by history key.
const QHash<QString, QString> Figures{
    {"ggPR", "6"},           {"sougourank", "4/100"},  {"alexa", "50000"},
    {"chinaRank", "3210"},   {"baidusite", "1234567"}, {"bakdulink", "98765"},
    {"googlesite", "12300"}, {"googlelink", "456"},    {"yahoosite", "789"},
    {"yahoolink", "321"},    {"sougousite", "5678"},   {"sougoulink", "1234"},
    {"sososite", "2345"},    {"sosolink", "111"},      {"youdaosite", "32000"},
    {"youdaolink", "1500"},  {"bingsite", "4321"},     {"binglink", "88"},
};

QString pageRankPath(const QString& site) {
    return QStringLiteral("/search?client=navclient-auto&features=Rank:&q=info:http://") + site;
}

// Every request of a query for site answered with the fixture page of its
// slot ("site/s04_...": slot 4), after delayMs when given; the PageRank with
// its own.
void routeSitePages(FixtureProxy* proxy, const QString& site, int delayMs = 0) {
    using R = FixtureProxy::Reply;
    const QDir dir(qEnvironmentVariable("TARNICK_FIXTURES") + QStringLiteral("/site"));
    auto reply = [delayMs](const QString& file) {
        const QByteArray body = FixtureProxy::fixture(QStringLiteral("site/") + file);
        return delayMs > 0 ? R::delayed(delayMs, body) : R::ok(body);
    };
    for (const site::SiteRequest& r : site::siteRequests(site)) {
        const QString pattern = QStringLiteral("s%1_*").arg(r.slot, 2, 10, QLatin1Char('0'));
        const QUrl url(r.url);
        proxy->route(url.host(), r.url.mid(QStringLiteral("http://").size() + url.host().size()),
                     reply(dir.entryList({pattern}, QDir::Files).value(0)));
    }
    proxy->routePrefix("www.google.cn", pageRankPath(site), reply("pagerank.txt"));
}

// What a query reported, in order.
struct Reports {
    QStringList events; // "sent <site>", "ready <key>", "failed <key>", "snapshot", "finished"
    QHash<QString, site::SiteQuery::Result> ready;
    QHash<QString, site::SiteQuery::Result> failed;
    site::Snapshot snapshot;

    explicit Reports(site::SiteQuery* q) {
        QObject::connect(q, &site::SiteQuery::requestsSent, q,
                         [this](const QString& s) { events << QStringLiteral("sent ") + s; });
        QObject::connect(q, &site::SiteQuery::figureReady, q,
                         [this](const site::SiteQuery::Result& r) {
                             events << QStringLiteral("ready ") + r.info->key;
                             ready.insert(r.info->key, r);
                         });
        QObject::connect(q, &site::SiteQuery::figureFailed, q,
                         [this](const site::SiteQuery::Result& r) {
                             events << QStringLiteral("failed ") + r.info->key;
                             failed.insert(r.info->key, r);
                         });
        QObject::connect(q, &site::SiteQuery::snapshotFound, q, [this](const site::Snapshot& s) {
            events << QStringLiteral("snapshot");
            snapshot = s;
        });
        QObject::connect(q, &site::SiteQuery::finished, q,
                         [this] { events << QStringLiteral("finished"); });
    }
    int count(const QString& event) const { return int(events.count(event)); }
};

} // namespace

// The site query on its own, as the panel and the command line drive it:
// real transfers through the loopback proxy, a real config.ini.
class TestSiteQuery : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FixtureProxy* m_proxy = nullptr;
    net::SlotGroup* m_slots = nullptr;
    site::PageRankClient* m_pageRank = nullptr;
    site::SiteQuery* m_query = nullptr;

    QString ini(const QString& section, const QString& key) const {
        return readIni(section, key, paths::configPath());
    }
    site::SiteQuery* newQuery() {
        m_query = new site::SiteQuery(m_slots, m_pageRank, paths::configPath());
        return m_query;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
    }

    void init() {
        QFile::remove(paths::configPath());
        services::Pacer::instance().reset();
        m_proxy = new FixtureProxy;
        m_proxy->install();
        routeSitePages(m_proxy, QStringLiteral("example.com"));
        m_slots =
            new net::SlotGroup(QStringLiteral("Inet1"), site::FirstSiteSlot, site::LastSiteSlot);
        for (int i = site::FirstSiteSlot; i <= site::LastSiteSlot; ++i)
            m_slots->at(i)->setTimeoutMs(5000);
        m_pageRank = new site::PageRankClient;
        m_pageRank->setTimeoutMs(3000);
    }

    void cleanup() {
        services::Pacer::instance().reset();
        delete m_query;
        m_query = nullptr;
        delete m_slots;
        delete m_pageRank;
        delete m_proxy;
    }

    // Every figure reported once as its answer is read, between the requests
    // going out and finished(); on file once the query is done.
    void everyFigureReported() {
        site::SiteQuery* q = newQuery();
        Reports reports(q);
        q->start(QStringLiteral(" HTTP://example.com "));
        QCOMPARE(reports.events.value(0), QStringLiteral("sent example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QCOMPARE(reports.events.last(), QStringLiteral("finished"));
        QCOMPARE(reports.count(QStringLiteral("finished")), 1);
        QVERIFY(reports.failed.isEmpty());
        QVERIFY(q->allAnswered());
        QCOMPARE(reports.ready.size(), 18);
        for (const site::FigureInfo& f : site::figureTable()) {
            QCOMPARE(reports.count(QStringLiteral("ready ") + f.key), 1);
            const site::SiteQuery::Result& r = reports.ready.value(f.key);
            QCOMPARE(r.shown, Figures.value(f.key));
            QCOMPARE(r.outcome, site::Outcome::Found);
            // First query of the site: the figure itself is the change.
            QCOMPARE(r.change.state,
                     f.lowerIsBetter ? site::ChangeState::Worse : site::ChangeState::Better);
            QCOMPARE(q->results()[&f - site::figureTable().constData()].shown, r.shown);
        }
        // The bars' fill: the PageRank from its number, the Sogou rank from its page.
        QCOMPARE(reports.ready.value("ggPR").barValue, std::optional<int>(60));
        QVERIFY(reports.ready.value("sougourank").barValue.has_value());
        QVERIFY(!reports.ready.value("alexa").barValue.has_value());
        QCOMPARE(reports.count(QStringLiteral("snapshot")), 1);
        QCOMPARE(reports.snapshot.date, QStringLiteral("2010-1-15"));
        QCOMPARE(q->snapshot().date, QStringLiteral("2010-1-15"));
        for (auto it = Figures.begin(); it != Figures.end(); ++it)
            QTRY_COMPARE(ini("example.com", it.key()),
                         QStringLiteral(",") + it.value().section(u'/', 0, 0));

        // The next query judges against them.
        q->start(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QCOMPARE(q->results().value(4).changeText, QStringLiteral("没有变化"));
        QTRY_COMPARE(ini("example.com", "baidusite"), QStringLiteral(",1234567,1234567"));
    }

    // A request that fails is reported for each figure it would have given,
    // with how it failed, and nothing of it goes on file; an error page is
    // read like any other unless the caller counts it as failed.
    void failedRequests_data() {
        using R = FixtureProxy::Reply;
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<R>("reply");
        QTest::addColumn<bool>("httpErrorsFail");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("shown");
        const QString pending = site::Pending;
        const R errorPage = R::withStatus(502, FixtureProxy::fixture("site/s05_baidu_link.html"));
        QTest::newRow("no answer")
            << "www.baidu.com"
            << "/s?cl=3" << R::fail() << false << "bakdulink" << Failure::NoAnswer << pending;
        QTest::newRow("error page, failed")
            << "www.baidu.com"
            << "/s?cl=3" << errorPage << true << "bakdulink" << Failure::HttpError << pending;
        QTest::newRow("error page, read")
            << "www.baidu.com"
            << "/s?cl=3" << errorPage << false << "bakdulink" << Failure::None << "98765";
        // What the PageRank bar of the window shows for it.
        QTest::newRow("PageRank service")
            << "www.google.cn" << pageRankPath("example.com") << R::ok("<html>error</html>")
            << false << "ggPR" << Failure::ServiceFailed << "0";
        QTest::newRow("PageRank runtime") << QString() << QString() << R() << false << "ggPR"
                                          << Failure::RuntimeMissing << site::RuntimeMissing;
    }
    void failedRequests() {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(FixtureProxy::Reply, reply);
        QFETCH(bool, httpErrorsFail);
        QFETCH(QString, key);
        QFETCH(Failure, failure);
        QFETCH(QString, shown);
        if (host.isEmpty())
            m_pageRank->setFactory(
                []() -> std::unique_ptr<site::PageRankChecksum> { return nullptr; });
        else
            m_proxy->routePrefix(host, path, reply);
        site::SiteQuery* q = newQuery();
        q->setHttpErrorsFail(httpErrorsFail);
        Reports reports(q);
        q->start(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QCOMPARE(reports.events.last(), QStringLiteral("finished"));
        QCOMPARE(q->allAnswered(), failure == Failure::None);
        const bool failed = failure != Failure::None;
        QCOMPARE(reports.failed.keys(), failed ? QList<QString>{key} : QList<QString>{});
        QCOMPARE(reports.ready.size(), failed ? 17 : 18);
        const site::SiteQuery::Result r =
            failed ? reports.failed.value(key) : reports.ready.value(key);
        QCOMPARE(r.failure, failure);
        QCOMPARE(r.failed(), failed);
        QCOMPARE(r.shown, shown);
        if (failed) QVERIFY(r.changeText.isEmpty());
        QCOMPARE(r.barValue,
                 failure == Failure::ServiceFailed ? std::optional<int>(0) : std::nullopt);
        // The figures that came are on file, a failed one is not.
        QTRY_COMPARE(ini("example.com", "baidusite"), QStringLiteral(",1234567"));
        QCOMPARE(ini("example.com", key), failed ? QString() : QStringLiteral(",") + shown);
    }

    // A block, in the window too, where an error page is otherwise read:
    // the figure reads "被拦截", nothing of it goes on file, the change label
    // keeps its text, and the rest of the query is read as always. Within
    // the back-off the engine's figures read "暂停至 HH:MM" and nothing goes
    // to it; other engines are asked as always.
    void blocked_data() {
        using R = FixtureProxy::Reply;
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<R>("reply");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pausedHost");
        QTest::addColumn<QStringList>("pausedKeys");
        const QString baiduSite = QStringLiteral("/s?wd=site%3Aexample.com");
        const QStringList baidu{"baidusite", "bakdulink"};
        const QByteArray mark = gbk::encode(QStringLiteral("<html><title>百度安全验证</title>"));
        QTest::newRow("mark") << "www.baidu.com" << baiduSite << R::ok(mark) << "baidusite"
                              << "www.baidu.com" << baidu;
        // A verification page in UTF-8, where the engine's answers are GBK.
        QTest::newRow("mark, UTF-8 page")
            << "www.baidu.com" << baiduSite
            << R::ok("<html><meta charset=utf-8><title>百度安全验证</title>") << "baidusite"
            << "www.baidu.com" << baidu;
        QTest::newRow("redirect followed")
            << "www.baidu.com" << baiduSite
            << R::redirect(302, "http://wappass.baidu.com/static/captcha?x=1") << "baidusite"
            << "www.baidu.com" << baidu;
        QTest::newRow("redirect to an unreachable page")
            << "www.baidu.com" << baiduSite
            << R::redirect(302, "https://wappass.baidu.com/static/captcha?x=1") << "baidusite"
            << "www.baidu.com" << baidu;
        for (int status : {403, 429, 503})
            QTest::addRow("%d", status)
                << "www.baidu.com" << baiduSite << R::withStatus(status, mark) << "baidusite"
                << "www.baidu.com" << baidu;
        // The PageRank asks Google: its two counts are paused with it.
        QTest::newRow("PageRank") << "www.google.cn" << pageRankPath("example.com")
                                  << R::withStatus(503) << "ggPR"
                                  << "www.google.com.hk"
                                  << QStringList{"ggPR", "googlesite", "googlelink"};
        QTest::newRow("PageRank, mark")
            << "www.google.cn" << pageRankPath("example.com")
            << R::ok("Our systems have detected unusual traffic from your computer network.")
            << "ggPR"
            << "www.google.com.hk" << QStringList{"ggPR", "googlesite", "googlelink"};
    }
    void blocked() {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(FixtureProxy::Reply, reply);
        QFETCH(QString, key);
        QFETCH(QString, pausedHost);
        QFETCH(QStringList, pausedKeys);
        m_proxy->routePrefix("wappass.baidu.com", "/",
                             FixtureProxy::Reply::ok(gbk::encode(QStringLiteral("百度安全验证"))));
        // A first query that is read: the change labels have their text.
        site::SiteQuery* q = newQuery();
        q->start(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QVERIFY(q->allAnswered());
        q->flushHistory();
        const QString before = ini("example.com", key);

        m_proxy->routePrefix(host, path, reply);
        Reports reports(q);
        q->start(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QVERIFY(!q->allAnswered());
        QCOMPARE(reports.failed.keys(), QList<QString>{key});
        const site::SiteQuery::Result r = reports.failed.value(key);
        QCOMPARE(r.failure, Failure::Blocked);
        QCOMPARE(r.shown, site::Blocked);
        QVERIFY(r.changeText.isEmpty());
        QCOMPARE(reports.ready.size(), 17);
        for (const site::SiteQuery::Result& ready : std::as_const(reports.ready))
            QCOMPARE(ready.shown, Figures.value(ready.info->key));
        q->flushHistory();
        QCOMPARE(ini("example.com", key), before);
        QCOMPARE(ini("example.com", "youdaosite"), QStringLiteral(",32000,32000"));

        // Within the back-off: nothing goes to the engine.
        m_proxy->clearRequests();
        Reports paused(q);
        q->start(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QVERIFY(m_proxy->requestsTo(pausedHost).isEmpty());
        QVERIFY(m_proxy->requestsTo(host).isEmpty());
        QVERIFY(!m_proxy->requestsTo(QStringLiteral("www.youdao.com")).isEmpty());
        QStringList failedKeys = paused.failed.keys();
        failedKeys.sort();
        pausedKeys.sort();
        QCOMPARE(failedKeys, pausedKeys);
        for (const site::SiteQuery::Result& p : std::as_const(paused.failed)) {
            QCOMPARE(p.failure, Failure::Paused);
            QVERIFY(p.pausedUntil > QDateTime::currentDateTime().addSecs(9 * 60));
            QVERIFY(p.pausedUntil <= QDateTime::currentDateTime().addSecs(10 * 60));
            QCOMPARE(p.shown, QStringLiteral("暂停至 ") + p.pausedUntil.toString("HH:mm"));
        }
        QCOMPARE(paused.ready.size(), 18 - pausedKeys.size());
    }

    // With an interval set, the requests to one engine go out at least that
    // far apart (the PageRank counts as Google's); without, as before, every
    // request goes out at once.
    void pacing() {
        QHash<QString, QList<qint64>> sent;
        QElapsedTimer clock;
        clock.start();
        connect(m_proxy, &FixtureProxy::requestReceived, m_proxy,
                [&](const FixtureProxy::Request& r) { sent[r.host].append(clock.elapsed()); });
        services::PacingSettings settings;
        settings.intervalsMs.insert(QStringLiteral("baidu"), 200);
        settings.intervalsMs.insert(QStringLiteral("google"), 200);
        services::Pacer::instance().setSettings(settings);
        site::SiteQuery* q = newQuery();
        q->start(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QVERIFY(q->allAnswered());
        const QList<qint64> baidu = sent.value(QStringLiteral("www.baidu.com"));
        QCOMPARE(baidu.size(), 2);
        QVERIFY2(baidu[1] - baidu[0] >= 190, qPrintable(QString::number(baidu[1] - baidu[0])));
        QList<qint64> google = sent.value(QStringLiteral("www.google.com.hk")) +
                               sent.value(QStringLiteral("www.google.cn"));
        std::sort(google.begin(), google.end());
        QCOMPARE(google.size(), 3);
        QVERIFY(google[1] - google[0] >= 190);
        QVERIFY(google[2] - google[1] >= 190);

        // The default: both Baidu requests are out before either answers.
        services::Pacer::instance().reset();
        routeSitePages(m_proxy, QStringLiteral("example.com"), 300);
        sent.clear();
        int baiduAtFirstFigure = -1;
        connect(q, &site::SiteQuery::figureReady, q, [&](const site::SiteQuery::Result& r) {
            if (r.info->engine == 0 && baiduAtFirstFigure < 0)
                baiduAtFirstFigure = int(sent.value(QStringLiteral("www.baidu.com")).size());
        });
        q->start(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QCOMPARE(baiduAtFirstFigure, 2);
    }

    // A query started while the last one still waits (here during its
    // PageRank wait): nothing of the earlier one is reported or recorded any
    // more, neither its transfers' answers nor its PageRank.
    void earlierQueryDropped() {
        routeSitePages(m_proxy, QStringLiteral("first.cn"), 600);
        site::SiteQuery* q = newQuery();
        Reports reports(q);
        QTimer::singleShot(100, q, [&] {
            QVERIFY(reports.events.size() == 1);
            reports.events.clear();
            q->start(QStringLiteral("example.com"));
        });
        // Returns once the earlier PageRank answer came, after the newer query.
        q->start(QStringLiteral("first.cn"));
        QTRY_VERIFY_WITH_TIMEOUT(q->isFinished(), 10000);
        QCOMPARE(q->searchUrl(), QStringLiteral("example.com"));
        // Past the time the earlier answers would have come.
        QTRY_VERIFY(m_proxy->requestsTo(QStringLiteral("www.google.cn")).size() == 2);
        QTest::qWait(800);
        QCOMPARE(reports.events.first(), QStringLiteral("sent example.com"));
        QCOMPARE(reports.count(QStringLiteral("finished")), 1);
        QCOMPARE(reports.events.size(), 1 + 18 + 1 + 1);
        for (auto it = Figures.begin(); it != Figures.end(); ++it)
            QCOMPARE(reports.ready.value(it.key()).shown, it.value());
        QTRY_COMPARE(ini("example.com", "ggPR"), QStringLiteral(",6"));
        QCOMPARE(addresses::siteSections(paths::configPath()), QStringList{"example.com"});
    }
};

QTEST_MAIN(TestSiteQuery)
#include "test_sitequery.moc"
