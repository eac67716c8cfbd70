// The fixture proxy that every network test relies on, driven over raw sockets.

#include "fixtureproxy.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using Reply = FixtureProxy::Reply;

namespace {

// Reads one response with a Content-Length body (or up to the close). The
// proxy runs on this thread, so wait with the event loop running.
QByteArray readResponse(QTcpSocket& s, int timeoutMs = 5000) {
    QByteArray data;
    // Complete once the head has ended and the body holds as many bytes as Content-Length says; a
    // head without one counts as an empty body, e.g. Content-Length: 5 needs end + 4 + 5 bytes.
    auto complete = [&] {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0) return false;
        const QByteArray head = data.left(end).toLower();
        // Searches the lowered head, so any capitalisation of the name matches; 16 is the length
        // of "content-length: ".
        const qsizetype at = head.indexOf("content-length: ");
        // The number is the text up to the next carriage return.
        const qsizetype len = at < 0 ? 0 : head.mid(at + 16).split('\r').value(0).toLongLong();
        return data.size() >= end + 4 + len;
    };
    (void)QTest::qWaitFor(
        [&] {
            // Drains the socket on each poll; qWaitFor runs the event loop between polls so the
            // proxy on this thread can answer, and its timeout result is ignored because callers
            // check what came back.
            data += s.readAll();
            // Also stops on close, so a body ended by close comes back whole and a cut one as far
            // as it got.
            return complete() || s.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
    return data;
}

QByteArray bodyOf(const QByteArray& response) {
    // With no blank line, indexOf gives -1 and mid(3) returns all but the first three bytes.
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TestFixtureProxy : public QObject {
    Q_OBJECT
private slots:
    void answersAndRecords();
    void routesAndFiles_data();
    void routesAndFiles();
    void keepAliveAndClose();
    void failAndTruncate();
    void onItsOwnThread();
};

void TestFixtureProxy::answersAndRecords() {
    FixtureProxy proxy;
    // The route matches the exact path and query, percent escapes included, and adds a header to
    // the canned reply.
    proxy.route("www.baidu.com", "/s?wd=%D5%BE&x=a/b", Reply::ok("hello").header("X-Extra", "1"));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, proxy.port());
    QVERIFY(s.waitForConnected(3000));
    // Absolute-form target, as a client sends to a proxy; the doubled space in User-Agent checks
    // that header lines are kept as sent while header() trims the value.
    s.write("POST http://www.baidu.com/s?wd=%D5%BE&x=a/b HTTP/1.1\r\n"
            "Host: www.baidu.com\r\n"
            "User-Agent:  two spaces\r\n"
            "Content-Length: 7\r\n\r\n"
            "a=1&b=2");
    const QByteArray response = readResponse(s);
    QVERIFY(response.startsWith("HTTP/1.1 200 OK\r\n"));
    QVERIFY(response.contains("\r\nX-Extra: 1\r\n"));
    // Content-Length comes from the body: 5 for hello.
    QVERIFY(response.contains("\r\nContent-Length: 5\r\n"));
    QCOMPARE(bodyOf(response), QByteArray("hello"));

    // Waits until the proxy has recorded the request before reading requests().
    QVERIFY(proxy.waitForRequests(1));
    const FixtureProxy::Request r = proxy.requests()[0];
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, QByteArray("http://www.baidu.com/s?wd=%D5%BE&x=a/b"));
    QCOMPARE(r.host, QString("www.baidu.com"));
    QCOMPARE(r.pathAndQuery, QByteArray("/s?wd=%D5%BE&x=a/b"));
    // Header lines are kept in order and as sent, without the request line or the blank line.
    QCOMPARE(r.headerLines, (QList<QByteArray>{"Host: www.baidu.com", "User-Agent:  two spaces",
                                               "Content-Length: 7"}));
    QCOMPARE(r.header("user-agent"), QByteArray("two spaces"));
    QCOMPARE(r.body, QByteArray("a=1&b=2"));
    // Host lookup ignores case.
    QCOMPARE(proxy.requestsTo("WWW.BAIDU.COM").size(), 1);
}

void TestFixtureProxy::routesAndFiles_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("exact") << QByteArray("http://a.com/x?1") << 200 << QByteArray("exact");
    // The exact route for /x?1 does not match /x?2, so this request falls back to the prefix route
    // for /x.
    QTest::newRow("exact needs the query")
        << QByteArray("http://a.com/x?2") << 200 << QByteArray("prefix");
    QTest::newRow("regex") << QByteArray("http://a.com/item/42") << 200 << QByteArray("regex");
    QTest::newRow("handler sees the request")
        << QByteArray("http://b.com/echo?abc") << 201 << QByteArray("/echo?abc");
    QTest::newRow("any host") << QByteArray("http://c.com/any") << 200 << QByteArray("star");
    // No route covers files.com, so the fixture directory is searched by host then path, and the
    // query string is dropped.
    QTest::newRow("file") << QByteArray("http://files.com/page.html?ignored") << 200
                          << QByteArray("file page");
    // A path ending in / is served the host's index.html.
    QTest::newRow("index file") << QByteArray("http://files.com/") << 200
                                << QByteArray("index page");
    // A target without scheme and host takes the host from the Host header, files.com for every
    // row.
    QTest::newRow("origin-form with Host")
        << QByteArray("/page.html") << 200 << QByteArray("file page");
    QTest::newRow("unknown") << QByteArray("http://files.com/none") << 404 << QByteArray();
    QTest::newRow("no escape from the fixtures")
        << QByteArray("http://files.com/../secret") << 404 << QByteArray();
}

void TestFixtureProxy::routesAndFiles() {
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("files.com"));
    // Writes two files under files.com and one beside it, outside any host directory.
    for (const auto& [name, text] :
         {std::pair{"files.com/page.html", "file page"},
          std::pair{"files.com/index.html", "index page"}, std::pair{"secret", "secret"}}) {
        QFile f(dir.path() + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    FixtureProxy proxy;
    proxy.setFixtureDir(dir.path());
    proxy.routePrefix("*", "/any", Reply::ok("star"));
    proxy.routePrefix("a.com", "/x", Reply::ok("prefix"));
    // Registered in capitals and after the prefix route for the same path, yet it answers /x?1:
    // hosts compare without case and an exact match is preferred regardless of order.
    proxy.route("A.COM", "/x?1", Reply::ok("exact"));
    proxy.routeRegex("a.com", QRegularExpression("^/item/\\d+$"), Reply::ok("regex"));
    proxy.routeHandler("b.com", "/echo", [](const FixtureProxy::Request& r) {
        return Reply::withStatus(201, r.pathAndQuery);
    });

    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, proxy.port());
    QVERIFY(s.waitForConnected(3000));
    // Every row sends the same Host header, which only the origin-form row depends on.
    s.write("GET " + target + " HTTP/1.1\r\nHost: files.com\r\n\r\n");
    const QByteArray response = readResponse(s);
    QVERIFY2(response.startsWith("HTTP/1.1 " + QByteArray::number(status)), response);
    // Rows with an empty body check only the status, as the 404 rows do.
    if (!body.isEmpty()) QCOMPARE(bodyOf(response), body);
}

void TestFixtureProxy::keepAliveAndClose() {
    FixtureProxy proxy;
    // Delayed 100 ms so that, were answers sent as soon as ready, fast would arrive first.
    proxy.route("a.com", "/slow", Reply::delayed(100, "slow"));
    proxy.route("a.com", "/fast", Reply::ok("fast"));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, proxy.port());
    QVERIFY(s.waitForConnected(3000));
    // Two requests in one write: answered in order on the same connection.
    s.write("GET http://a.com/slow HTTP/1.1\r\nHost: a.com\r\n\r\n"
            "GET http://a.com/fast HTTP/1.1\r\nHost: a.com\r\n\r\n");
    QByteArray all;
    // Accumulates reads until two status lines have arrived.
    QTRY_VERIFY_WITH_TIMEOUT((all += s.readAll()).count("HTTP/1.1 200") == 2, 5000);
    QVERIFY(all.indexOf("slow") < all.indexOf("fast"));
    QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
    // Both requests used one connection, which stays open.
    QCOMPARE(proxy.openConnections(), 1);

    // Connection: close from the client ends it after the answer.
    s.write("GET http://a.com/fast HTTP/1.1\r\nHost: a.com\r\nConnection: close\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(s.state(), QAbstractSocket::UnconnectedState, 5000);
    all += s.readAll();
    // The proxy echoes Connection: close as the last header before the body.
    QVERIFY(all.endsWith("Connection: close\r\n\r\nfast"));
    QCOMPARE(proxy.requestCount(), 3);
    // The proxy notices the close on its own time, so the count is polled.
    QTRY_COMPARE(proxy.openConnections(), 0);
}

void TestFixtureProxy::failAndTruncate() {
    FixtureProxy proxy;
    // Three replies, one per connection: fail closes without a byte, truncated announces 10 bytes
    // but sends 4, and stall sends nothing and keeps the connection open.
    proxy.route("a.com", "/fail", Reply::fail());
    proxy.route("a.com", "/cut", Reply::truncated("0123456789", 4));
    proxy.route("a.com", "/stall", Reply::stall());

    QTcpSocket s1;
    s1.connectToHost(QHostAddress::LocalHost, proxy.port());
    QVERIFY(s1.waitForConnected(3000));
    s1.write("GET http://a.com/fail HTTP/1.1\r\nHost: a.com\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(s1.state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(s1.readAll(), QByteArray());

    QTcpSocket s2;
    s2.connectToHost(QHostAddress::LocalHost, proxy.port());
    QVERIFY(s2.waitForConnected(3000));
    s2.write("GET http://a.com/cut HTTP/1.1\r\nHost: a.com\r\n\r\n");
    QByteArray got;
    // The comma expression reads into got on every poll before the state is compared, so bytes
    // arriving before the close are kept.
    QTRY_COMPARE_WITH_TIMEOUT(((got += s2.readAll()), s2.state()),
                              QAbstractSocket::UnconnectedState, 5000);
    // Picks up anything still buffered once the socket is unconnected.
    got += s2.readAll();
    QVERIFY(got.contains("Content-Length: 10\r\n"));
    QCOMPARE(bodyOf(got), QByteArray("0123"));

    QTcpSocket s3;
    s3.connectToHost(QHostAddress::LocalHost, proxy.port());
    QVERIFY(s3.waitForConnected(3000));
    s3.write("GET http://a.com/stall HTTP/1.1\r\nHost: a.com\r\n\r\n");
    // All three requests were recorded, so the stall request did arrive and the silence that
    // follows is the reply.
    QVERIFY(proxy.waitForRequests(3));
    // 300 ms without a byte, and the connection is still open.
    QVERIFY(!QTest::qWaitFor([&] { return s3.bytesAvailable() > 0; }, 300));
    QCOMPARE(s3.state(), QAbstractSocket::ConnectedState);
}

void TestFixtureProxy::onItsOwnThread() {
    // Installed as the application proxy, answering delayed and large bodies
    // from its own thread while this one only waits on the socket.
    QThread* servedOn = nullptr;
    // A 300 KB body, compared byte for byte with what arrives.
    const QByteArray big(300 * 1024, 'x');
    {
        FixtureProxyThread served;
        // run applies the setup to the proxy; the handler records the thread it is called on.
        served.run([&](FixtureProxy& p) {
            p.routeHandler("a.com", "/", [&](const FixtureProxy::Request&) {
                servedOn = QThread::currentThread();
                return Reply::delayed(20, big);
            });
        });
        // install makes the proxy the application's HTTP proxy, which the next lines read back for
        // its port.
        served.install();
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
        const quint16 port = QNetworkProxy::applicationProxy().port();
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(s.waitForConnected(3000));
        s.write("GET http://a.com/x HTTP/1.1\r\nHost: a.com\r\n\r\n");
        QCOMPARE(bodyOf(readResponse(s)), big);
        QVERIFY(servedOn != nullptr);
        // The handler ran on the proxy's own thread, not the test thread.
        QVERIFY(servedOn != QThread::currentThread());
    }
    // Gone with its thread, and uninstalled.
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
}

QTEST_GUILESS_MAIN(TestFixtureProxy)
#include "test_fixtureproxy.moc"
