#include "app/paths.h"
#include "fixtureproxy.h"
#include "keyword/rankquery.h"
#include "net/transferslot.h"
#include "services/figures.h"
#include "services/pacing.h"
#include "text/gbk.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(FixtureProxy::Reply)

namespace {

const QString Keyword = QStringLiteral("网站优化");
const QString Gbk = QStringLiteral("%CD%F8%D5%BE%D3%C5%BB%AF");
const QString Utf8 = QStringLiteral("%E7%BD%91%E7%AB%99%E4%BC%98%E5%8C%96");

// Pages 2 and 3 of Baidu and Bing at 20 a page; the site is on page 3 of both.
void routeKeywordPages(FixtureProxy* proxy) {
    using R = FixtureProxy::Reply;
    const struct {
        const char* host;
        QString pathAndQuery;
        const char* file;
    } pages[] = {
        {"www.baidu.com", "/s?wd=" + Gbk + "&rn=20&pn=20", "baidu_p2.html"},
        {"www.baidu.com", "/s?wd=" + Gbk + "&rn=20&pn=40", "baidu_p3.html"},
        {"cn.bing.com", "/search?q=" + Utf8 + "&filt=all&sc=8-3&first=10&FORM=PERE",
         "bing_p2.html"},
        {"cn.bing.com", "/search?q=" + Utf8 + "&filt=all&sc=8-3&first=20&FORM=PERE",
         "bing_p3.html"},
    };
    for (const auto& p : pages)
        proxy->route(
            p.host, p.pathAndQuery,
            R::ok(FixtureProxy::fixture(QStringLiteral("keyword/") + QLatin1String(p.file))));
}

keyword::Validation pagesTwoToThree() {
    keyword::QueryInput input;
    input.keyword = Keyword;
    input.anyEngine = true;
    input.perPage = QStringLiteral("20");
    input.firstPage = QStringLiteral("2");
    input.lastPage = QStringLiteral("3");
    return keyword::validateQuery(input);
}

keyword::EngineTicks baiduAndBing() {
    keyword::EngineTicks ticks{};
    ticks[keyword::Baidu - 1] = true;
    ticks[keyword::Bing - 1] = true;
    return ticks;
}

} // namespace

// The keyword rank query as the window drives it (error pages read as pages):
// blocks and the engines' turns, through the loopback proxy.
class TestRankQuery : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FixtureProxy* m_proxy = nullptr;
    net::SlotGroup* m_slots = nullptr;
    keyword::RankQuery* m_query = nullptr;

    void run() {
        m_query->start(QStringLiteral("www.example.cn"), Keyword, baiduAndBing(),
                       pagesTwoToThree());
        QTRY_VERIFY_WITH_TIMEOUT(m_query->isFinished(), 10000);
    }
    const keyword::RankQuery::Outcome& outcome(int k) const {
        return m_query->outcomes()[size_t(k - 1)];
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
    }
    void init() {
        services::Pacer::instance().reset();
        m_proxy = new FixtureProxy;
        m_proxy->install();
        routeKeywordPages(m_proxy);
        m_slots = new net::SlotGroup(QStringLiteral("inetKeyWord"), 1, keyword::EngineCount);
        m_query = new keyword::RankQuery(m_slots);
        m_query->setTimeoutMs(5000);
    }
    void cleanup() {
        services::Pacer::instance().reset();
        delete m_query;
        delete m_slots;
        delete m_proxy;
    }

    // Every form of a block, on the first page or a later one: the engine
    // stops with the failure text, is never reported as not having the site,
    // and the other engine finds the site. The next query leaves the engine
    // alone and says until when.
    void blocked_data() {
        using R = FixtureProxy::Reply;
        QTest::addColumn<QString>("page");
        QTest::addColumn<R>("reply");
        const QString p2 = "/s?wd=" + Gbk + "&rn=20&pn=20";
        const QString p3 = "/s?wd=" + Gbk + "&rn=20&pn=40";
        const QByteArray mark = gbk::encode(QStringLiteral("<html><title>百度安全验证</title>"));
        QTest::newRow("mark") << p2 << R::ok(mark);
        QTest::newRow("mark, second page") << p3 << R::ok(mark);
        QTest::newRow("redirect followed")
            << p2 << R::redirect(302, "http://wappass.baidu.com/static/captcha?x=1");
        QTest::newRow("redirect to an unreachable page")
            << p3 << R::redirect(302, "https://wappass.baidu.com/static/captcha?x=1");
        // Read like any other page in the window, were it not a block.
        for (int status : {403, 429, 503})
            QTest::addRow("%d", status)
                << p2 << R::withStatus(status, FixtureProxy::fixture("keyword/baidu_p2.html"));
    }
    void blocked() {
        QFETCH(QString, page);
        QFETCH(FixtureProxy::Reply, reply);
        m_proxy->route("www.baidu.com", page, reply);
        m_proxy->routePrefix("wappass.baidu.com", "/", FixtureProxy::Reply::ok("<html></html>"));
        run();
        QCOMPARE(outcome(keyword::Baidu).status, keyword::BlockedText);
        QVERIFY(outcome(keyword::Baidu).blocked);
        QVERIFY(outcome(keyword::Baidu).kind != keyword::Step::Kind::NotFound);
        QCOMPARE(outcome(keyword::Bing).kind, keyword::Step::Kind::Found);
        QVERIFY(!m_query->allAnswered());

        m_proxy->clearRequests();
        run();
        QVERIFY(m_proxy->requestsTo(QStringLiteral("www.baidu.com")).isEmpty());
        const keyword::RankQuery::Outcome& o = outcome(keyword::Baidu);
        QVERIFY(o.pausedUntil > QDateTime::currentDateTime().addSecs(9 * 60));
        QCOMPARE(o.status, site::pausedCaption(o.pausedUntil));
        QVERIFY(
            o.status.contains(QRegularExpression(QStringLiteral("^暂停至 [0-9]{2}:[0-9]{2}$"))));
        QVERIFY(o.kind != keyword::Step::Kind::NotFound);
        QCOMPARE(outcome(keyword::Bing).kind, keyword::Step::Kind::Found);
        QVERIFY(!m_query->allAnswered());
    }

    // With an interval set, the next page waits it out; without, it goes
    // out as soon as the page before is read.
    void pagingWaitsItsTurn() {
        QList<qint64> sent;
        QElapsedTimer clock;
        clock.start();
        connect(m_proxy, &FixtureProxy::requestReceived, m_proxy,
                [&](const FixtureProxy::Request& r) {
                    if (r.host == QLatin1String("www.baidu.com")) sent.append(clock.elapsed());
                });
        services::PacingSettings settings;
        settings.intervalsMs.insert(QStringLiteral("baidu"), 300);
        services::Pacer::instance().setSettings(settings);
        run();
        QCOMPARE(outcome(keyword::Baidu).kind, keyword::Step::Kind::Found);
        QCOMPARE(sent.size(), 2);
        QVERIFY2(sent[1] - sent[0] >= 290, qPrintable(QString::number(sent[1] - sent[0])));
        QVERIFY(m_query->allAnswered());
    }
};

QTEST_MAIN(TestRankQuery)
#include "test_rankquery.moc"
