#include "app/addresses.h"
#include "app/ini.h"
#include "app/paths.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "services/checksum.h"
#include "services/requests.h"
#include "site/sitequery.h"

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
