/*
 * Exercises FriendLinksQuery alone, on a SlotGroup and a PageRank callback that records each host
 * and answers "3". Slot handlers record each host list, the latest text of every cell, the
 * back-link tone, each finished flag and each page failure, and the tests start queries and
 * compare those records with the routed fixtures. The Pacer is reset before and after every test,
 * so a Baidu back-off set by one test does not carry into the next.
 */
#include "fixtureproxy.h"
#include "friendlinks/friendlinksquery.h"
#include "net/transferslot.h"
#include "services/figures.h"
#include "services/pacing.h"

#include <QtTest>

namespace {

using Reply = FixtureProxy::Reply;
using Tone = friendlinks::LinkChecker::Tone;

QByteArray page(const char* name) {
    return FixtureProxy::fixture(QStringLiteral("friendlinks/") + QLatin1String(name));
}

QByteArray linksTo(const QStringList& hosts) {
    QByteArray html = "<html><body>";
    for (const QString& h : hosts)
        html += "<a href=\"http://" + h.toUtf8() + "/\">" + h.toUtf8() + "</a>\n";
    return html + "</body></html>";
}

} // namespace

// Lets the data-driven blockedBaiduCount pass a Reply through QFETCH.
Q_DECLARE_METATYPE(FixtureProxy::Reply)

class TestFriendLinksQuery : public QObject {
    Q_OBJECT
    FixtureProxy* m_proxy = nullptr;
    net::SlotGroup* m_slots = nullptr;
    friendlinks::FriendLinksQuery* m_query = nullptr;
    QStringList m_pageRankAsked;
    QList<QStringList> m_hostLists;
    // Row -> the cells' last texts, columns 2 to 6.
    QMap<int, QStringList> m_cells;
    // Tone of column 6 only, per row.
    QMap<int, Tone> m_backLinkTone;
    QList<bool> m_finished;
    int m_pageFailures = 0;

    void routeServices() {
        // Catch-all added first, so the more specific routes added later win.
        m_proxy->routePrefix("*", "/", Reply::ok("nothing"));
        m_proxy->routePrefix("www.baidu.com", "/s", Reply::ok(page("baidu_notfound.html")));
        m_proxy->routePrefix("data.alexa.com", "/data/", Reply::ok(page("alexa_none.xml")));
    }

private slots:
    void init() {
        services::Pacer::instance().reset();
        m_proxy = new FixtureProxy;
        m_proxy->install();
        m_slots = new net::SlotGroup(QStringLiteral("Inet1"), 1, 22);
        // Home-page reads give up after 5 s, within the test timeouts.
        m_slots->at(friendlinks::FriendLinksQuery::PageSlot)->setTimeoutMs(5000);
        m_pageRankAsked.clear();
        m_hostLists.clear();
        m_cells.clear();
        m_backLinkTone.clear();
        m_finished.clear();
        m_pageFailures = 0;
        // Stands in for PageRank: it logs the host and answers "3", so every PageRank cell should
        // read "3".
        m_query = new friendlinks::FriendLinksQuery(m_slots, [this](const QString& host) {
            m_pageRankAsked << host;
            return QStringLiteral("3");
        });
        connect(m_query, &friendlinks::FriendLinksQuery::hostsFound, this,
                [this](const QStringList& hosts) {
                    m_hostLists << hosts;
                    m_cells.clear();
                    // A new host list resets the cells to five empty texts per 1-based row,
                    // dropping any earlier rows.
                    for (int row = 1; row <= hosts.size(); ++row)
                        m_cells[row] = QStringList(5);
                });
        connect(m_query, &friendlinks::FriendLinksQuery::cellChanged, this,
                [this](int row, int column, const QString& text, Tone tone) {
                    QVERIFY2(m_cells.contains(row), "a cell of a row not listed");
                    // Columns 2 to 6 map to indexes 0 to 4.
                    m_cells[row][column - 2] = text;
                    if (column == 6) m_backLinkTone[row] = tone;
                });
        connect(m_query, &friendlinks::FriendLinksQuery::finished, this,
                [this](bool runtimeMissing) { m_finished << runtimeMissing; });
        connect(m_query, &friendlinks::FriendLinksQuery::pageFailed, this,
                [this] { ++m_pageFailures; });
    }
    void cleanup() {
        services::Pacer::instance().reset();
        delete m_query;
        delete m_slots;
        delete m_proxy;
    }

    // The home page's hosts, then every row's checks in turn, then finished.
    void listsAndChecksTheLinkedHosts() {
        routeServices();
        m_proxy->route("www.me.com", "/",
                       Reply::ok(linksTo({"a.example", "www.me.com", "b.example", "a.example"})));
        m_proxy->route("a.example", "/", Reply::ok("<a href=\"http://www.me.com/\">me</a>"));
        // Spaces and scheme are dropped as soon as start returns.
        m_query->start(QStringLiteral(" http://www.me.com "));
        QCOMPARE(m_query->friendSite(), QStringLiteral("www.me.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_finished.size(), 1, 15000);

        QCOMPARE(m_hostLists, (QList<QStringList>{{"a.example", "b.example"}}));
        // a.example links back, shown in the normal tone; b.example gets the catch-all "nothing"
        // page and its "  无" is red.
        QCOMPARE(m_cells[1], (QStringList{"0", "无快照", "3", "NA", "有"}));
        QCOMPARE(m_cells[2], (QStringList{"0", "无快照", "3", "NA", "  无"}));
        QCOMPARE(m_backLinkTone[1], Tone::Normal);
        QCOMPARE(m_backLinkTone[2], Tone::Red);
        QCOMPARE(m_finished, QList<bool>{false});
        // PageRank is asked once per row, in row order.
        QCOMPARE(m_pageRankAsked, (QStringList{"a.example", "b.example"}));
        QVERIFY(!m_query->isChecking());
        QCOMPARE(m_proxy->requests().first().host, QStringLiteral("www.me.com"));
        QCOMPARE(m_proxy->requests().first().method, QByteArray("GET"));
        QCOMPARE(m_pageFailures, 0);
    }

    // A Baidu count that is a block reads "被拦截"; the rows after it, within
    // the back-off, read until when and send nothing to Baidu; the other
    // checks of every row go on.
    void blockedBaiduCount_data() {
        QTest::addColumn<Reply>("reply");
        // Three forms of block: a 403 status, a 302 to a captcha page, and an ordinary page
        // carrying the verification title.
        QTest::newRow("403") << Reply::withStatus(403, page("baidu_notfound.html"));
        QTest::newRow("redirect") << Reply::redirect(302,
                                                     "http://wappass.baidu.com/static/captcha?x=1");
        QTest::newRow("mark") << Reply::ok("<html><title>百度安全验证</title></html>");
    }
    void blockedBaiduCount() {
        QFETCH(Reply, reply);
        routeServices();
        m_proxy->routePrefix("www.baidu.com", "/s", reply);
        m_proxy->route("www.me.com", "/", Reply::ok(linksTo({"a.example", "b.example"})));
        m_query->start(QStringLiteral("www.me.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_finished.size(), 1, 15000);
        QCOMPARE(m_cells[1].mid(0, 2), (QStringList{site::Blocked, site::Blocked}));
        // Row 2 is inside the back-off: both of its Baidu cells hold the same pause text ending in
        // an HH:MM time.
        const QString paused = m_cells[2][0];
        QVERIFY2(paused.contains(QRegularExpression(QStringLiteral("^暂停至 [0-9]{2}:[0-9]{2}$"))),
                 qPrintable(paused));
        QCOMPARE(m_cells[2][1], paused);
        // Only row 1 reached Baidu.
        QCOMPARE(m_proxy->requestsTo(QStringLiteral("www.baidu.com")).size(), 1);
        // PageRank and Alexa still ran for both rows.
        for (int row : {1, 2})
            QCOMPARE(m_cells[row].mid(2, 2), (QStringList{"3", "NA"}));
    }

    // A home page that does not come reports its failure and starts nothing.
    void failedPageStartsNothing() {
        m_proxy->route("www.me.com", "/", Reply::fail());
        m_query->start(QStringLiteral("www.me.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_pageFailures, 1, 8000);
        // Extra wait so that a late host list or check would show up.
        QTest::qWait(200);
        QVERIFY(m_hostLists.isEmpty());
        QVERIFY(!m_query->isChecking());
        QVERIFY(m_proxy->requestsTo("www.baidu.com").isEmpty());
    }

    // A page still being read when the next query starts gives nothing; the
    // next query's page is the one listed and checked.
    void pageReadWhenTheNextQueryStartsIsDropped() {
        routeServices();
        int pages = 0;
        m_proxy->routeHandler("www.me.com", "/", [&pages](const FixtureProxy::Request&) {
            return Reply::ok(linksTo({++pages == 1 ? "first.example" : "second.example"}));
        });
        // Connected after the query: the first page has been handed to the
        // reader when the next query starts.
        bool again = true;
        connect(m_slots, &net::SlotGroup::finished, this, [&](const net::TransferResult& r) {
            // Restarts the query only once, on the first home-page completion; the flag keeps the
            // restart from repeating.
            if (r.index != friendlinks::FriendLinksQuery::PageSlot || !again) return;
            again = false;
            m_query->start(QStringLiteral("www.me.com"));
        });
        m_query->start(QStringLiteral("www.me.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_finished.size(), 1, 15000);
        // The first page, already with the reader, yields no rows.
        QCOMPARE(m_hostLists, (QList<QStringList>{{"second.example"}}));
        QCOMPARE(pages, 2);
        QVERIFY(m_proxy->requestsTo("first.example").isEmpty());
    }

    // While the home page is on its way the slot refuses a new request: the
    // earlier page is read once, for the latest query's site.
    void busySlotReadsTheEarlierPageForTheLatestSite() {
        routeServices();
        m_proxy->route("www.me.com", "/",
                       Reply::delayed(300, linksTo({"www.other.com", "x.example"})));
        m_query->start(QStringLiteral("www.me.com"));
        // Makes sure the first request is in flight before the second start.
        QVERIFY(m_proxy->waitForRequests(1));
        m_query->start(QStringLiteral("www.other.com"));
        QCOMPARE(m_query->friendSite(), QStringLiteral("www.other.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_finished.size(), 1, 15000);
        // The site itself is no friend link of its own.
        QCOMPARE(m_hostLists, (QList<QStringList>{{"x.example"}}));
        // The other site's page was never requested; the one delayed reply served both starts.
        QVERIFY(m_proxy->requestsTo("www.other.com").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFriendLinksQuery)
#include "test_friendlinksquery.moc"
