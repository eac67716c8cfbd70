/*
 * Runs lookup::LookupQuery against a FixtureProxy that answers its requests with canned GBK pages,
 * and records every signal the query emits, in order. init builds a fresh proxy, a SlotGroup and
 * the query for each test, and cleanup deletes them, so no test sees routes, requests or events
 * left by another. Each test sets routes, calls start with the typed text, then waits on the event
 * list. It checks the emitted sequence, the kind chosen, whether the query is still running and
 * how many requests reached the proxy.
 */
#include "fixtureproxy.h"
#include "lookup/lookupquery.h"
#include "net/transferslot.h"
#include "text/gbk.h"

#include <QtTest>

namespace {

using Reply = FixtureProxy::Reply;

// Address lookups go to this host; routes on it match by path prefix or query regex, so any query
// string after /ips.asp matches.
const QString IpHost = QStringLiteral("www.ip138.com");
const QString MobileHost = QStringLiteral("www.chinamobile.com");
// Mobile lookups are routed by exact path and query, so the request must carry this exact string
// for the canned answer to be returned.
const QString MobilePath = QStringLiteral("/newecare/NumberArea.do?act=commitService");

// The services answer in GBK.
QByteArray ipPage(const QString& place) {
    // Wraps the place in the cell that the answer is read from: answered() expects the label and
    // place, then \r\n\r\n and lookup::IpSource.
    return gbk::encode(QStringLiteral("<td>本站主数据：") + place + QStringLiteral("</td>"));
}

} // namespace

class TestLookupQuery : public QObject {
    Q_OBJECT
    FixtureProxy* m_proxy = nullptr;
    net::SlotGroup* m_slots = nullptr;
    lookup::LookupQuery* m_query = nullptr;
    // Every signal as it came: "started", "answered:<text>", "failed".
    QStringList m_events;
    // Focus flag of each answered signal, in order, parallel to the answered entries of m_events.
    QList<bool> m_focus;

private slots:
    void init() {
        m_proxy = new FixtureProxy;
        m_proxy->install();
        m_slots = new net::SlotGroup(QStringLiteral("Inet1"), 1, 22);
        // A 5 s time-out on the slot the query uses, below the tests' 8 s waits, so a request that
        // never answers still ends within them.
        m_slots->at(lookup::LookupQuery::SlotIndex)->setTimeoutMs(5000);
        m_query = new lookup::LookupQuery(m_slots);
        m_events.clear();
        m_focus.clear();
        connect(m_query, &lookup::LookupQuery::started, this,
                [this] { m_events << QStringLiteral("started"); });
        connect(m_query, &lookup::LookupQuery::answered, this,
                [this](const QString& text, bool focus) {
                    m_events << QStringLiteral("answered:") + text;
                    m_focus << focus;
                });
        connect(m_query, &lookup::LookupQuery::failed, this,
                [this](net::Outcome) { m_events << QStringLiteral("failed"); });
    }
    void cleanup() {
        // Deleted in reverse order of creation: the query before the slots it uses, and the proxy
        // last.
        delete m_query;
        delete m_slots;
        delete m_proxy;
    }

    // A lookup that goes out: started, then the text read from the answer,
    // with the number trimmed as it was asked for.
    void answered_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("focus");
        // Surrounding spaces are trimmed before the kind is decided; only the mobile row expects
        // focus.
        QTest::newRow("address") << " 8.8.8.8 " << int(lookup::Kind::Ip)
                                 << "本站主数据：美国\r\n\r\n" + lookup::IpSource << false;
        QTest::newRow("mobile number") << "  13800138000 " << int(lookup::Kind::Mobile)
                                       << "13800138000 北京\r\n\r\n" + lookup::MobileSource << true;
    }
    // Both routes are set for every row, so a row passes only if the query goes to the route of
    // its kind, and a request count of 1 shows it sent exactly one request.
    void answered() {
        QFETCH(QString, typed);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, focus);
        m_proxy->routePrefix(IpHost, "/ips.asp", Reply::ok(ipPage(QStringLiteral("美国"))));
        m_proxy->route(MobileHost, MobilePath,
                       Reply::ok(gbk::encode(
                           QStringLiteral("<td>13800138000</td><td>13800138000 北京</td>"))));
        m_query->start(typed);
        // started is already recorded when start() returns, before any answer can come through the
        // event loop.
        QCOMPARE(m_events, QStringList{"started"});
        QVERIFY(m_query->isRunning());
        QCOMPARE(int(m_query->kind()), kind);
        // Waits up to 8 s for a second event, which must be the answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_events.size(), 2, 8000);
        QCOMPARE(m_events[1], QStringLiteral("answered:") + text);
        QCOMPARE(m_focus, QList<bool>{focus});
        QVERIFY(!m_query->isRunning());
        QCOMPARE(m_proxy->requestCount(), 1);
    }

    // Values answered at once: no request, no start, the kind of the last
    // lookup kept.
    void answeredWithoutRequest() {
        // Whitespace alone is answered at once with BlankInput and focus true; ten digits, one
        // short of the 11-digit mobile number, get NotRecognised and focus false.
        m_query->start(QStringLiteral("   "));
        m_query->start(QStringLiteral("1380013800"));
        QCOMPARE(m_events, (QStringList{"answered:" + lookup::BlankInput,
                                        "answered:" + lookup::NotRecognised}));
        QCOMPARE(m_focus, (QList<bool>{true, false}));
        QVERIFY(!m_query->isRunning());
        // The kind stays Blank from the first call: the unrecognised value does not change it.
        QCOMPARE(m_query->kind(), lookup::Kind::Blank);
        // No request reaches the proxy within 200 ms.
        QVERIFY(!m_proxy->waitForRequests(1, 200));
    }

    // A request without an answer fails, and shows no text.
    void requestFails() {
        // Reply::fail makes the proxy close the connection without sending a byte, so the slot
        // ends without an answer.
        m_proxy->routePrefix(IpHost, "/ips.asp", Reply::fail());
        m_query->start(QStringLiteral("8.8.8.8"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_query->isRunning(), 8000);
        // failed follows started with no answered entry.
        QCOMPARE(m_events, (QStringList{"started", "failed"}));
    }

    // A new lookup drops the earlier one, whether its answer is still on
    // its way or already being read.
    void earlierLookupDropped_data() {
        QTest::addColumn<bool>("whileReading");
        QTest::newRow("answer on its way") << false;
        QTest::newRow("answer being read") << true;
    }
    void earlierLookupDropped() {
        QFETCH(bool, whileReading);
        // The first answer is held 300 ms when the second lookup starts while it travels, and sent
        // at once when the second lookup starts from the finished handler.
        m_proxy->routeRegex(
            IpHost, QRegularExpression("ip=1\\.1\\.1\\.1&"),
            Reply::delayed(whileReading ? 0 : 300, ipPage(QStringLiteral("first"))));
        m_proxy->routeRegex(IpHost, QRegularExpression("ip=2\\.2\\.2\\.2&"),
                            Reply::ok(ipPage(QStringLiteral("second"))));
        if (whileReading) {
            // Connected after the query: the first answer has been handed to
            // the reader when the next lookup starts.
            connect(m_slots, &net::SlotGroup::finished, this, [this](const net::TransferResult& r) {
                // Only the finish of the first address restarts the query, so the second lookup's
                // own finish does not start a third.
                if (r.url.query().contains(QStringLiteral("1.1.1.1")))
                    m_query->start(QStringLiteral("2.2.2.2"));
            });
        }
        m_query->start(QStringLiteral("1.1.1.1"));
        if (!whileReading) {
            // Waits until the first request has reached the proxy, so the restart happens while
            // its answer is still held back.
            QVERIFY(m_proxy->waitForRequests(1));
            m_query->start(QStringLiteral("2.2.2.2"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_query->isRunning(), 8000);
        // Gives a dropped first answer 500 ms more to show up as a stray answered event before the
        // list is checked.
        QTest::qWait(500);
        QCOMPARE(m_events, (QStringList{"started", "started",
                                        "answered:本站主数据：second\r\n\r\n" + lookup::IpSource}));
        // Both requests reached the proxy: the first was sent, and only its answer was dropped.
        QCOMPARE(m_proxy->requestCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLookupQuery)
#include "test_lookupquery.moc"
