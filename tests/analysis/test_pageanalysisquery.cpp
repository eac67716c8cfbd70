#include "analysis/pageanalysisquery.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"

#include <QtTest>

namespace {

using R = FixtureProxy::Reply;
using Query = analysis::PageAnalysisQuery;

const QByteArray WhoisPath = "/cgi-bin/Whois.cgi?domain=example&com=yes&refer=";
const QByteArray BaiduPath = "/s?wd=seo";

// One signal of the query, as it came.
struct Event {
    Query::Report report;
    bool failed = false;
    Query::Failure failure = Query::Failure::RequestFailed;
    QString text;
};

QString title(const QString& t) {
    return QStringLiteral("标题(Title)：") + t + QStringLiteral("\t符合优化标准");
}

} // namespace

class TestPageAnalysisQuery : public QObject {
    Q_OBJECT
    FixtureProxy* m_proxy = nullptr;
    net::SlotGroup* m_slots = nullptr;
    Query* m_query = nullptr;
    QList<Event> m_events;

    static Query::Choices metaOnly() {
        Query::Choices c;
        c.density = false;
        c.frontPage = false;
        return c;
    }

private slots:
    void init() {
        m_proxy = new FixtureProxy;
        m_proxy->install();
        m_slots = new net::SlotGroup(QStringLiteral("Inet1"), 1, 22);
        for (int i = 20; i <= 22; ++i)
            m_slots->at(i)->setTimeoutMs(5000);
        m_query = new Query(m_slots);
        m_events.clear();
        connect(m_query, &Query::reportReady, this, [this](Query::Report r, const QString& text) {
            m_events.append({r, false, {}, text});
        });
        connect(m_query, &Query::failed, this, [this](Query::Report r, Query::Failure f) {
            m_events.append({r, true, f, QString()});
        });
    }
    void cleanup() {
        delete m_query;
        delete m_slots;
        delete m_proxy;
    }

    // All three reports, in the order their answers arrive; each answer is
    // read with the choices as they stand when it comes.
    void reportsInTheOrderAnswersArrive() {
        m_proxy->route("www.example.com", "/",
                       R::delayed(400, "<title>seo home</title><p>seo seo</p>"));
        m_proxy->route("www.baidu.com", BaiduPath, R::delayed(200, "<a>www.example.com</a> seo"));
        m_proxy->route("whois.webhosting.info", WhoisPath,
                       R::ok("<html>No matching record.</html>"));
        Query::Choices c;
        c.densityKeyword = QStringLiteral(" seo ");
        c.whois = true;
        c.frontPageKeyword = QStringLiteral("seo");
        m_query->setChoices(c);
        m_query->start(QStringLiteral("  www.example.com "));
        QCOMPARE(m_query->frontPageSite(), QStringLiteral("www.example.com"));
        // Changed while the answers are on their way.
        c.density = false;
        c.frontPageKeyword = QStringLiteral(" 新词 ");
        m_query->setChoices(c);
        QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 3, 8000);

        QCOMPARE(m_events[0].report, Query::Report::Whois);
        QVERIFY(m_events[0].text.startsWith(QStringLiteral("whois信息不存在\r\n")));
        QCOMPARE(m_events[1].report, Query::Report::FrontPage);
        QVERIFY2(m_events[1].text.startsWith(QStringLiteral(
                     "关键词 新词 在百度的收录结果首页出现 www.example.com ^_^\r\n")),
                 qPrintable(m_events[1].text));
        QCOMPARE(m_events[2].report, Query::Report::Page);
        // The density report was turned off before the page came: META only.
        QVERIFY2(m_events[2].text.startsWith(title(QStringLiteral("seo home"))),
                 qPrintable(m_events[2].text));
        for (const Event& e : m_events)
            QVERIFY(!e.failed);
        QCOMPARE(m_proxy->requestCount(), 3);
        QCOMPARE(m_proxy->requestsTo("whois.webhosting.info").first().pathAndQuery, WhoisPath);
    }

    // A request without an answer and a whois reply that cannot be read each
    // report their failure, never a block.
    void failures() {
        m_proxy->route("www.example.com", "/", R::fail());
        m_proxy->route("whois.webhosting.info", WhoisPath, R::ok("<html>another layout</html>"));
        Query::Choices c = metaOnly();
        c.whois = true;
        m_query->setChoices(c);
        m_query->start(QStringLiteral("www.example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 2, 8000);
        QTest::qWait(200);
        QCOMPARE(m_events.size(), 2);
        for (const Event& e : m_events) {
            QVERIFY(e.failed);
            QVERIFY(e.text.isEmpty());
            QCOMPARE(e.failure, e.report == Query::Report::Page ? Query::Failure::RequestFailed
                                                                : Query::Failure::UnreadableWhois);
        }
        QVERIFY(m_events[0].report != m_events[1].report);
    }

    // An answer still being read when the next query starts gives nothing;
    // the next query's own answer is the one reported.
    void answerReadWhenTheNextQueryStartsIsDropped() {
        int pages = 0;
        m_proxy->routeHandler("www.example.com", "/", [&pages](const FixtureProxy::Request&) {
            return R::ok(++pages == 1 ? "<title>first</title>" : "<title>second</title>");
        });
        m_query->setChoices(metaOnly());
        // Connected after the query: the first answer has been handed to the
        // reader when the next query starts.
        bool again = true;
        connect(m_slots, &net::SlotGroup::finished, this, [&](const net::TransferResult& r) {
            if (r.index != Query::PageSlot || !again) return;
            again = false;
            m_query->start(QStringLiteral("www.example.com"));
        });
        m_query->start(QStringLiteral("www.example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 1, 8000);
        QTest::qWait(200);
        QCOMPARE(m_events.size(), 1);
        QVERIFY2(m_events[0].text.startsWith(title(QStringLiteral("second"))),
                 qPrintable(m_events[0].text));
        QCOMPARE(pages, 2);
    }

    // A slot still busy with the previous query refuses the new request; the
    // earlier answer arrives and is reported.
    void busySlotReportsTheEarlierAnswer() {
        m_proxy->route("www.example.com", "/", R::delayed(300, "<title>first</title>"));
        m_query->setChoices(metaOnly());
        m_query->start(QStringLiteral("www.example.com"));
        QVERIFY(m_proxy->waitForRequests(1));
        m_query->start(QStringLiteral("www.example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 1, 8000);
        QVERIFY(m_events[0].text.startsWith(title(QStringLiteral("first"))));
        QCOMPARE(m_proxy->requestCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPageAnalysisQuery)
#include "test_pageanalysisquery.moc"
