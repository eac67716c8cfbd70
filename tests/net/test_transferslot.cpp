// Transfer slots over real HTTP on loopback, through the fixture proxy.

#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "net/wire.h"
#include "text/gbk.h"

#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using net::Outcome;
using net::TransferResult;
using net::TransferSlot;
using Reply = FixtureProxy::Reply;

// Lets Reply values travel inside QVariant, as QTest data columns and signal spies need.
Q_DECLARE_METATYPE(FixtureProxy::Reply)

namespace {

// The result the last event of a spy on finished() carried.
TransferResult lastResult(const QSignalSpy& spy) {
    // Reads the first argument of the most recent emission; the spy must hold at least one event,
    // or last() has nothing to return.
    return spy.last().at(0).value<TransferResult>();
}

// About 100 KB of mixed ASCII and GBK double-byte text. The leading "a" puts a
// lead byte on the last byte of the first reader chunk, so that character is
// split between two chunks.
QByteArray bigGbkBody() {
    QString text = QStringLiteral("a");
    int line = 0;
    // Appends numbered lines until the encoded size reaches 100 KB, so the result is slightly over
    // 100 KB and always ends on a whole line.
    while (gbk::encode(text).size() < 100 * 1024)
        text += QStringLiteral("搜索引擎收录查询第%1行，站长工具。\n").arg(line++);
    return gbk::encode(text);
}

QStringList blockLines(const QString& block) {
    // A block without any CRLF comes back as a single line, which is how the one-line rows are
    // handled.
    return block.split(QStringLiteral("\r\n"));
}

// The charset rule written plainly; pageText gets there by a faster road.
QString pageTextByRule(const QByteArray& bytes, bool ignoreSpaces, bool* wasGbk) {
    // The probe runs on the lower-cased UTF-8 text, so capitals in the charset match. remove(' ')
    // strips only U+0020, so tabs stay. The GBK decoding of the raw bytes replaces the text only
    // when charset=gbk or charset=gb2312 is found.
    const QString text = QString::fromUtf8(bytes).toLower();
    QString probe = text;
    if (ignoreSpaces) probe.remove(' ');
    *wasGbk = probe.contains("charset=gbk") || probe.contains("charset=gb2312");
    return *wasGbk ? gbk::decode(bytes).toLower() : text;
}

} // namespace

// init() installs a fresh FixtureProxy as the application proxy before every test function. Each
// test routes the hosts it needs on that proxy and reads back the requests it recorded.
class TestTransferSlot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bodyArrivingInPieces_data();
    void bodyArrivingInPieces();
    void anyStatusCompletes_data();
    void anyStatusCompletes();
    void transportFailuresEndInError_data();
    void transportFailuresEndInError();
    void timeoutCountsFromLastData();
    void busySlotRefuses();
    void cancelReportsNothing();
    void cancelWhileFinishing();
    void headerBlocksAreExact();
    void headerLinesReachServer_data();
    void headerLinesReachServer();
    void urlOnTheWire_data();
    void urlOnTheWire();
    void redirectIsFollowed_data();
    void redirectIsFollowed();
    void redirectLoopFails();
    void handlerMayEndItsSlot_data();
    void handlerMayEndItsSlot();
    void sixteenAtOnce();
    void hostsKeepConnectionsAndShareCookies();
    void slotGroup();
    void pageTextCharsetProbe_data();
    void pageTextCharsetProbe();
    void pageTextFollowsTheRule_data();
    void pageTextFollowsTheRule();
    void emptyBodyOnEveryReader();

private:
    // Replaced in init() and destroyed in cleanup(), so no routes or recorded requests carry over
    // from one test to the next.
    std::unique_ptr<FixtureProxy> proxy;
};

void TestTransferSlot::initTestCase() {
    // The manager exists before any proxy is installed, as in the program;
    // every test then installs a new proxy on a new port.
    QVERIFY(net::wire());
}

void TestTransferSlot::init() {
    proxy = std::make_unique<FixtureProxy>();
    // A zero port would mean the fixture failed to listen.
    QVERIFY(proxy->port() != 0);
    proxy->install();
}

void TestTransferSlot::cleanup() {
    proxy.reset();
}

// One body, read through the four readers of a result: body(), gbkText(), the raw pieces and
// head().
void TestTransferSlot::bodyArrivingInPieces_data() {
    QTest::addColumn<QString>("reader");
    QTest::newRow("bytes") << "bytes";
    QTest::newRow("gbk text") << "text";
    QTest::newRow("pieces") << "pieces";
    // Pieces larger than the head asked for: cut from the first piece.
    QTest::newRow("head of large pieces") << "head";
}

void TestTransferSlot::bodyArrivingInPieces() {
    QFETCH(QString, reader);
    const QByteArray body = bigGbkBody();
    // The head row sends 40000-byte pieces 20 ms apart, so the first piece alone exceeds the 16 KB
    // asked for. The other rows send 1000-byte pieces 1 ms apart, about a hundred pieces in all.
    proxy->route("www.baidu.com", "/big",
                 reader == "head" ? Reply::inPieces(body, 40000, 20)
                                  : Reply::inPieces(body, 1000, 1));

    TransferSlot slot(3);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue("http://www.baidu.com/big"));
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(lastResult(spy).outcome, Outcome::Answered);

    const TransferResult r = lastResult(spy);
    QCOMPARE(r.index, 3);
    // size() is the full length in every row, the head row included, where only the first 16 KB
    // are compared.
    QCOMPARE(r.size(), body.size());
    if (reader == "bytes")
        QCOMPARE(r.body(), body);
    else if (reader == "head")
        QCOMPARE(r.head(16 * 1024), body.left(16 * 1024));
    else if (reader == "pieces") {
        // The body as the stack handed it over, not joined.
        QVERIFY(r.pieces.size() > 1);
        QCOMPARE(r.pieces.join(), body);
        // Decoding the piece list must equal decoding the joined body, so the double-byte
        // character split across pieces is rebuilt.
        QCOMPARE(gbk::decode(r.pieces), gbk::decode(body));
    } else
        QCOMPARE(r.gbkText(), gbk::decode(body));
}

// Non-2xx statuses still end Answered. The 404 row gives gbkText() non-ASCII bytes to decode, and
// the 403 row has an empty body with a Content-Length of 0.
void TestTransferSlot::anyStatusCompletes_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("200") << 200 << QByteArray("<html>ok</html>");
    QTest::newRow("404 page") << 404 << QByteArray("<html>\xd5\xd2\xb2\xbb\xb5\xbd</html>");
    QTest::newRow("500 page") << 500 << QByteArray("server error");
    QTest::newRow("403 empty") << 403 << QByteArray();
}

void TestTransferSlot::anyStatusCompletes() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    proxy->route("www.sogou.com", "/page", Reply::withStatus(status, body));

    TransferSlot slot(5);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    // The method is given in mixed case; headerLinesReachServer shows it going out upper-cased.
    QVERIFY(slot.issue("http://www.sogou.com/page", "Get"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(lastResult(spy).outcome, Outcome::Answered);
    QCOMPARE(lastResult(spy).status, status);
    QCOMPARE(slot.isBusy(), false);
    // The one header the program reads, by name, case ignored.
    const QByteArray length = QByteArray::number(body.size());
    QCOMPARE(lastResult(spy).header("Content-length"), length);
    QCOMPARE(lastResult(spy).header("CONTENT-LENGTH"), length);
    // A header that is absent reads as an empty QByteArray.
    QCOMPARE(lastResult(spy).header("X-Not-There"), QByteArray());
    QCOMPARE(lastResult(spy).gbkText(), gbk::decode(body));
}

// Stall rows must end TimedOut, the cut-off row CutShort, and the refused and closed rows
// NoAnswer.
void TestTransferSlot::transportFailuresEndInError_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("refused") << "refused";
    QTest::newRow("stalled") << "stall";
    QTest::newRow("stalled mid-body") << "stallMidBody";
    QTest::newRow("closed without answer") << "fail";
    QTest::newRow("cut off mid-body") << "truncate";
}

void TestTransferSlot::transportFailuresEndInError() {
    QFETCH(QString, failure);
    if (failure == "refused") {
        // An application proxy on a port nobody listens on.
        QTcpServer probe;
        // Port 0 lets the system choose a free port, and closing the server right away leaves a
        // port where connections are refused.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closed = probe.serverPort();
        probe.close();
        // Overrides the fixture as application proxy for this row only, so the fixture never sees
        // the request and the count check at the end skips this row.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", closed));
    } else if (failure == "stall") {
        proxy->route("www.soso.com", "/q", Reply::stall());
    } else if (failure == "stallMidBody") {
        // The head and a first piece arrive, then nothing for ten seconds.
        proxy->route("www.soso.com", "/q", Reply::inPieces(QByteArray(5000, 'x'), 1000, 10000));
    } else if (failure == "fail") {
        proxy->route("www.soso.com", "/q", Reply::fail());
    } else {
        // The answer stops before the full 5000-byte body, which must give CutShort rather than a
        // shorter Answered body.
        proxy->route("www.soso.com", "/q", Reply::truncated(QByteArray(5000, 'x'), 1200));
    }

    TransferSlot slot(5);
    QCOMPARE(slot.timeoutMs(), 60000); // the default
    // 300 ms lets the stall rows time out well inside the 8 s wait, including the row whose gap
    // lasts 10 s after its first piece. 5000 ms leaves the other rows to end on their own.
    slot.setTimeoutMs(failure.startsWith("stall") ? 300 : 5000);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue("http://www.soso.com/q"));
    QVERIFY(spy.wait(8000));
    QCOMPARE(spy.size(), 1);
    QVERIFY(!lastResult(spy).answered());
    QVERIFY(!slot.isBusy());
    // A failure carries no body, and says why.
    const TransferResult r = lastResult(spy);
    // Even the mid-body rows, where pieces had already arrived, must end with no pieces at all.
    QCOMPARE(r.pieces, QList<QByteArray>());
    QCOMPARE(r.outcome, failure.startsWith("stall") ? Outcome::TimedOut
                        : failure == "truncate"     ? Outcome::CutShort
                                                    : Outcome::NoAnswer);
    // And no second event turns up later.
    QVERIFY(!spy.wait(300));
    if (failure != "refused") QVERIFY(proxy->requestCount() >= 1);
}

void TestTransferSlot::timeoutCountsFromLastData() {
    // 1.2 s in all, never more than 100 ms of silence: a 500 ms time-out must not fire.
    proxy->route("download.microsoft.com", "/big.exe",
                 Reply::inPieces(QByteArray(1200, 'z'), 100, 100));
    // Twelve 100-byte pieces arrive 100 ms apart, about 1.2 s in all.
    TransferSlot slot(17);
    // Counted from issue(), 500 ms would end the transfer after about five pieces; counted from
    // the last data, the longest silence is 100 ms.
    slot.setTimeoutMs(500);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue("http://download.microsoft.com/big.exe"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(lastResult(spy).outcome, Outcome::Answered);
    QCOMPARE(lastResult(spy).body(), QByteArray(1200, 'z'));
}

void TestTransferSlot::busySlotRefuses() {
    // The 300 ms delay keeps the slot busy while the second issue() is tried.
    proxy->route("whois.webhosting.info", "/a.com", Reply::delayed(300, "first"));
    proxy->route("whois.webhosting.info", "/b.com", Reply::ok("second"));
    TransferSlot slot(21);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue("http://whois.webhosting.info/a.com"));
    QVERIFY(slot.isBusy());
    // A busy slot returns false and sends nothing, as the request count of 1 below confirms.
    QVERIFY(!slot.issue("http://whois.webhosting.info/b.com"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(lastResult(spy).outcome, Outcome::Answered);
    QCOMPARE(lastResult(spy).body(), QByteArray("first"));
    QCOMPARE(proxy->requestCount(), 1);
    QCOMPARE(proxy->requests()[0].pathAndQuery, QByteArray("/a.com"));

    // Idle again once completed.
    QVERIFY(slot.issue("http://whois.webhosting.info/b.com"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(lastResult(spy).body(), QByteArray("second"));
}

void TestTransferSlot::cancelReportsNothing() {
    // The 200 ms delay leaves room to cancel after the proxy has the request but before its
    // answer.
    proxy->route("cn.bing.com", "/search", Reply::delayed(200, "late"));
    TransferSlot slot(16);
    slot.setTag("http://cn.bing.com/detail");
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue("http://cn.bing.com/search"));
    // Cancels a transfer already in flight, not one still waiting to be sent.
    QVERIFY(proxy->waitForRequests(1));
    slot.cancel();
    QVERIFY(!slot.isBusy());
    // 800 ms is four times the reply delay, so a late answer would have arrived.
    QVERIFY(!spy.wait(800)); // well past the answer
    QCOMPARE(spy.size(), 0);
    // cancel() leaves the tag set by setTag().
    QCOMPARE(slot.tag(), QString("http://cn.bing.com/detail"));

    // A cancelled slot takes the next request.
    proxy->route("cn.bing.com", "/search", Reply::ok("now"));
    // Routing the path again replaces the delayed reply, as the body "now" shows.
    QVERIFY(slot.issue("http://cn.bing.com/search"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(lastResult(spy).body(), QByteArray("now"));
}

void TestTransferSlot::cancelWhileFinishing() {
    // Two answers that end together: whichever slot hears first cancels the
    // other, whose end is already known to the HTTP stack. The cancelled one
    // must hear nothing.
    proxy->route("www.youdao.com", "/", Reply::ok("done"));
    // Which slot finishes first varies between runs, so ten runs try both orders. Each run must
    // see exactly one finished event in total.
    for (int run = 0; run < 10; ++run) {
        TransferSlot a(12);
        TransferSlot b(13);
        QSignalSpy spyA(&a, &TransferSlot::finished);
        QSignalSpy spyB(&b, &TransferSlot::finished);
        // Each lambda's context is the slot it cancels, so the connection goes away with that slot
        // at the end of the iteration.
        connect(&a, &TransferSlot::finished, &b, [&] { b.cancel(); });
        connect(&b, &TransferSlot::finished, &a, [&] { a.cancel(); });
        QVERIFY(a.issue("http://www.youdao.com/"));
        QVERIFY(b.issue("http://www.youdao.com/"));
        QTRY_COMPARE(spyA.size() + spyB.size(), 1);
        // A late second event would have 50 ms to show up here if cancel() had failed to silence
        // it.
        QTest::qWait(50);
        QCOMPARE(spyA.size() + spyB.size(), 1);
    }
}

void TestTransferSlot::headerBlocksAreExact() {
    const QString ua = QStringLiteral(
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR 1.1.4322; "
        ".NET CLR 2.0.50727; .NET CLR 3.0.4506.2152; .NET CLR 3.5.30729)");
    const QString accept = QStringLiteral(
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/x-shockwave-flash, application/x-ms-application, application/x-ms-xbap, "
        "application/vnd.ms-xpsdocument, application/xaml+xml, application/msword, "
        "application/vnd.ms-excel, application/vnd.ms-powerpoint, */*");
    const QString shortAccept = QStringLiteral(
        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/x-shockwave-flash, application/x-ms-application, application/x-ms-xbap, "
        "application/vnd.ms-xpsdocument, application/xaml+xml, */*");
    QCOMPARE(net::userAgentLine(), ua);
    // Lines are joined with CRLF and carry no trailing CRLF, which is what blockLines() expects
    // when it splits them.
    QCOMPARE(net::browserHeaders(), ua + "\r\n" + accept);
    QCOMPARE(net::browserHeadersShortAccept(), ua + "\r\n" + shortAccept);
}

void TestTransferSlot::headerLinesReachServer_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QByteArray>("body");

    // The Referer line goes after the browser lines in one row and before them in another, so the
    // order is checked both ways.
    const QString referer = QStringLiteral("Referer: http://www.google.com.hk");
    QTest::newRow("browser headers") << "GET" << net::browserHeaders() << QByteArray();
    QTest::newRow("browser headers then referer")
        << "GET" << net::browserHeaders() + "\r\n" + referer << QByteArray();
    QTest::newRow("referer then short accept")
        << "GET" << referer + "\r\n" + net::browserHeadersShortAccept() << QByteArray();
    // A mixed-case method with a form body; the server must see POST and the body unchanged.
    QTest::newRow("form post")
        << "Post"
        << QStringLiteral("Connection: Keep-Alive\r\nReferer: "
                          "http://www.chinamobile.com/service/areaquery.html\r\nContent-Type: "
                          "application/x-www-form-urlencoded")
        << QByteArray("mobile=13800138000&action=query&code=%D6%D0");
}

void TestTransferSlot::headerLinesReachServer() {
    QFETCH(QString, method);
    QFETCH(QString, block);
    QFETCH(QByteArray, body);
    proxy->routePrefix("www.chinamobile.com", "/", Reply::ok("ok"));

    TransferSlot slot(18);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    // The fourth argument is the header block, sent as extra request lines.
    QVERIFY(slot.issue("http://www.chinamobile.com/q", method, body, block));
    QVERIFY(spy.wait(5000));
    QCOMPARE(lastResult(spy).outcome, Outcome::Answered);
    QCOMPARE(proxy->requestCount(), 1);
    const FixtureProxy::Request req = proxy->requests()[0];
    QCOMPARE(req.method, method.toUpper().toLatin1());
    QCOMPARE(req.body, body);

    // Every line of the block went out once, as written and in order, and the
    // client sent no header twice (no second User-Agent, Accept or Referer).
    QList<QByteArray> names;
    QList<QByteArray> expected;
    // The expected result is every name and full line of the block in block order, compared below
    // against what the request holds for those names.
    for (const QString& line : blockLines(block)) {
        names << line.section(':', 0, 0).toLatin1();
        expected << line.toLatin1();
    }
    QSet<QByteArray> seen;
    for (const QByteArray& line : req.headerLines) {
        // Names are lower-cased before the duplicate check, so "Accept" and "accept" count as one
        // header.
        const QByteArray name = line.left(line.indexOf(':')).toLower();
        QVERIFY2(!seen.contains(name), line.constData());
        seen.insert(name);
    }
    QCOMPARE(req.linesNamed(names), expected);
}

// Each row gives the host and the path-and-query the proxy must receive; escapes, plus signs and
// raw slashes must pass through untouched.
void TestTransferSlot::urlOnTheWire_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("pathAndQuery");

    QTest::newRow("encoded colon") << "http://www.baidu.com/s?wd=site%3Awww.abc.com"
                                   << "www.baidu.com" << QByteArray("/s?wd=site%3Awww.abc.com");
    QTest::newRow("link: operator")
        << "http://www.google.com.hk/search?hl=zh-CN&q=link:www.abc.com"
        << "www.google.com.hk" << QByteArray("/search?hl=zh-CN&q=link:www.abc.com");
    QTest::newRow("plus and utf-8 escapes")
        << "http://www.sogou.com/web?query=%E6%90%9C+%E7%B4%A2&ie=utf8"
        << "www.sogou.com" << QByteArray("/web?query=%E6%90%9C+%E7%B4%A2&ie=utf8");
    QTest::newRow("raw slash in query")
        << "http://data.alexa.com/data?cli=10&dat=snba&url=www.abc.com/news/"
        << "data.alexa.com" << QByteArray("/data?cli=10&dat=snba&url=www.abc.com/news/");
    QTest::newRow("gbk escapes") << "http://www.baidu.com/s?wd=%D5%BE%B3%A4&pn=10"
                                 << "www.baidu.com" << QByteArray("/s?wd=%D5%BE%B3%A4&pn=10");
    // A URL without a scheme still reaches the proxy as an HTTP request, with "/" as its path.
    QTest::newRow("bare host") << "www.abc.com"
                               << "www.abc.com" << QByteArray("/");
    QTest::newRow("bare host with path") << "www.abc.com/a/b.html?x=1"
                                         << "www.abc.com" << QByteArray("/a/b.html?x=1");
    // The host column holds the name without the port.
    QTest::newRow("port kept") << "http://www.abc.com:8080/p?q"
                               << "www.abc.com" << QByteArray("/p?q");
}

void TestTransferSlot::urlOnTheWire() {
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(QByteArray, pathAndQuery);
    TransferSlot slot(1);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue(url));
    QVERIFY(spy.wait(5000));
    QCOMPARE(lastResult(spy).outcome, Outcome::Answered); // the default 404
    QCOMPARE(lastResult(spy).status, 404);
    QCOMPARE(proxy->requestCount(), 1);
    QCOMPARE(proxy->requests()[0].host, host);
    QCOMPARE(proxy->requests()[0].pathAndQuery, pathAndQuery);
}

// Followed redirects produce two requests. The last two rows are not followed, and the 302 body
// "moved" is the answer.
void TestTransferSlot::redirectIsFollowed_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("secondMethod"); // empty: not followed
    QTest::addColumn<QByteArray>("secondBody");
    QTest::addColumn<QByteArray>("collected");

    const QByteArray home("<html>home</html>");
    QTest::newRow("bare host to www") << "GET" << 301 << QByteArray("http://www.abc.com/")
                                      << QByteArray("GET") << QByteArray() << home;
    QTest::newRow("relative location")
        << "GET" << 302 << QByteArray("/") << QByteArray("GET") << QByteArray() << home;
    // A 302 turns POST into a GET with no body; a 307 keeps both the method and the body.
    QTest::newRow("post 302 becomes get") << "POST" << 302 << QByteArray("http://www.abc.com/")
                                          << QByteArray("GET") << QByteArray() << home;
    QTest::newRow("post 307 stays post") << "POST" << 307 << QByteArray("http://www.abc.com/")
                                         << QByteArray("POST") << QByteArray("a=1") << home;
    QTest::newRow("no location: an answer like any other")
        << "GET" << 302 << QByteArray() << QByteArray() << QByteArray() << QByteArray("moved");
    QTest::newRow("other scheme not followed")
        << "GET" << 302 << QByteArray("ftp://www.abc.com/") << QByteArray() << QByteArray()
        << QByteArray("moved");
}

void TestTransferSlot::redirectIsFollowed() {
    QFETCH(QString, method);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, secondMethod);
    QFETCH(QByteArray, secondBody);
    QFETCH(QByteArray, collected);

    // Carries a Location header only when the row gives one.
    Reply moved = Reply::withStatus(status, "moved");
    if (!location.isEmpty()) moved.header("Location", location);
    // A relative location leads back to "/" on the same host.
    const bool relative = location == "/";
    proxy->route("abc.com", relative ? "/old" : "/", moved);
    proxy->route(relative ? "abc.com" : "www.abc.com", "/", Reply::ok("<html>home</html>"));

    TransferSlot slot(19);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    const QString url = relative ? "abc.com/old" : "abc.com";
    // POST rows send "a=1", which the 307 row expects again on the second hop.
    QVERIFY(slot.issue(url, method, method == "POST" ? "a=1" : "", net::browserHeaders()));
    QVERIFY(spy.wait(5000));
    // The first hop must not produce an event of its own.
    QVERIFY(!spy.wait(200)); // one event only
    QCOMPARE(spy.size(), 1);
    QCOMPARE(lastResult(spy).outcome, Outcome::Answered);
    QCOMPARE(lastResult(spy).body(), collected);

    // Each hop went out exactly once, the second with the same header lines.
    QCOMPARE(proxy->requestCount(), secondMethod.isEmpty() ? 1 : 2);
    if (!secondMethod.isEmpty()) {
        const FixtureProxy::Request second = proxy->requests()[1];
        QCOMPARE(second.method, secondMethod);
        QCOMPARE(second.body, secondBody);
        QCOMPARE(second.pathAndQuery, QByteArray("/"));
        // The second hop repeats the User-Agent and Accept lines of the first.
        QCOMPARE(second.linesNamed({"User-Agent", "Accept"}),
                 proxy->requests()[0].linesNamed({"User-Agent", "Accept"}));
    }
}

void TestTransferSlot::redirectLoopFails() {
    // Each answer redirects to the very URL that was asked, so following never ends.
    proxy->route("loop.abc.com", "/", Reply::redirect(302, "http://loop.abc.com/"));
    TransferSlot slot(19);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue("http://loop.abc.com/"));
    QVERIFY(spy.wait(10000));
    QCOMPARE(lastResult(spy).outcome, Outcome::TooManyRedirects);
    // The first request plus MaxRedirects follow-ups reach the proxy; the Location after that is
    // not followed and ends the transfer in TooManyRedirects.
    QCOMPARE(proxy->requestCount(), TransferSlot::MaxRedirects + 1);
    QVERIFY(!slot.isBusy());
}

void TestTransferSlot::handlerMayEndItsSlot_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("cancelled") << "cancel";
    QTest::newRow("reissued") << "reissue";
    QTest::newRow("group recreated") << "recreate";
}

// The answer is the handler's own: whatever it does to its slot meanwhile,
// the body it holds stays whole, and the slot reports nothing more of it.
void TestTransferSlot::handlerMayEndItsSlot() {
    QFETCH(QString, what);
    const QByteArray body = bigGbkBody();
    proxy->route("www.baidu.com", "/big", Reply::ok(body));
    proxy->route("www.baidu.com", "/next", Reply::stall());

    // The group holds slots 1 to 7, named after "inetKeyWord".
    net::SlotGroup group("inetKeyWord", 1, 7);
    QList<TransferResult> results;
    connect(&group, &net::SlotGroup::finished, this, [&](const TransferResult& r) {
        // The slot whose completion is being handled, found by the index the result carries.
        TransferSlot* slot = group.at(r.index);
        if (what == "cancel")
            slot->cancel();
        else if (what == "reissue")
            QVERIFY(slot->issue("http://www.baidu.com/next"));
        else
            group.recreate();
        results.append(r);
    });
    // The large body here comes through a group slot rather than a standalone one.
    QVERIFY(group.at(2)->issue("http://www.baidu.com/big"));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 5000);
    QCOMPARE(results[0].body(), body);
    QCOMPARE(results[0].gbkText(), gbk::decode(body));
    // Gives the handler's action 200 ms to cause a second event, if it were going to.
    QTest::qWait(200);
    QCOMPARE(results.size(), 1);
}

void TestTransferSlot::sixteenAtOnce() {
    // Indices run to 22, but only slots 1 to 16 are used.
    net::SlotGroup group("Inet1", 1, 22);
    QMap<int, QByteArray> bodies;
    connect(&group, &net::SlotGroup::finished, this, [&](const TransferResult& r) {
        if (r.answered()) bodies[r.index] = r.body();
    });
    for (int i = 1; i <= 16; ++i) {
        const QString host = QStringLiteral("site%1.example.com").arg(i);
        // i % 4 gives delays of 50, 100, 150 and 0 ms (for example, i = 4 gives 0), so answers
        // arrive out of issue order.
        proxy->route(host, "/", Reply::delayed(50 * (i % 4), "body " + QByteArray::number(i)));
        QVERIFY(group.at(i)->issue("http://" + host + "/"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(bodies.size(), 16, 10000);
    for (int i = 1; i <= 16; ++i)
        QCOMPARE(bodies[i], "body " + QByteArray::number(i));
    QCOMPARE(proxy->requestCount(), 16);
    // One connection each, all open at the same time.
    QSet<int> connections;
    for (const auto& r : proxy->requests())
        connections.insert(r.connection);
    // Sixteen distinct connection numbers, one for each host.
    QCOMPARE(connections.size(), 16);
}

void TestTransferSlot::hostsKeepConnectionsAndShareCookies() {
    // A host's second request goes out on its first one's connection, and a
    // cookie one host of a domain set is sent to the next host of that
    // domain: all transfers share one cookie store.
    proxy->route("a.shared-cookie.cn", "/",
                 Reply::ok("a").header("Set-Cookie", "visit=1; Domain=shared-cookie.cn; Path=/"));
    proxy->route("b.shared-cookie.cn", "/", Reply::ok("b"));
    TransferSlot slot(3);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    for (const char* url : {"http://a.shared-cookie.cn/", "http://a.shared-cookie.cn/",
                            "http://b.shared-cookie.cn/"}) {
        // Clearing the spy makes lastResult() refer to this round's request only.
        spy.clear();
        QVERIFY(slot.issue(QString::fromLatin1(url)));
        QVERIFY(spy.wait(5000));
        QCOMPARE(lastResult(spy).outcome, Outcome::Answered);
    }
    const QList<FixtureProxy::Request> sent = proxy->requests();
    QCOMPARE(sent.size(), 3);
    // The first request goes out before any cookie has been set.
    QCOMPARE(sent[0].header("Cookie"), QByteArray());
    QCOMPARE(sent[1].connection, sent[0].connection);
    // Only name=value comes back; the Domain and Path attributes stay out of the Cookie header.
    QCOMPARE(sent[2].header("Cookie"), QByteArray("visit=1"));
}

void TestTransferSlot::slotGroup() {
    // Four slots, indices 0 to 3, each named "Inet30(i)".
    net::SlotGroup group("Inet30", 0, 3);
    QCOMPARE(group.first(), 0);
    QCOMPARE(group.last(), 3);
    // Indices outside first()..last() give nullptr.
    QVERIFY(group.at(-1) == nullptr);
    QVERIFY(group.at(4) == nullptr);
    QCOMPARE(group.at(2)->objectName(), QString("Inet30(2)"));
    QCOMPARE(group[2]->index(), 2);
    // Slots are children of the group and can be found by their object name.
    QVERIFY(group.findChild<TransferSlot*>("Inet30(3)") == group.at(3));

    // A member's completion arrives as the group's, with the member's index.
    proxy->route("www.abc.com", "/", Reply::ok("x"));
    QSignalSpy spy(&group, &net::SlotGroup::finished);
    // A URL without a scheme works through a group slot too.
    QVERIFY(group.at(3)->issue("www.abc.com"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(lastResult(spy).index, 3);
    QCOMPARE(lastResult(spy).outcome, Outcome::Answered);

    // Recreating abandons a running transfer without an event.
    proxy->route("www.abc.com", "/slow", Reply::delayed(200, "y"));
    QVERIFY(group.at(1)->issue("http://www.abc.com/slow"));
    // QPointer turns null once the old slot is deleted, which is checked at the end.
    QPointer<TransferSlot> old = group.at(1);
    // The range changes to 1..5, so index 0 disappears and 5 appears, and slot 1 is a new object.
    group.recreate(1, 5);
    QVERIFY(group.at(1) != old);
    QVERIFY(group.at(0) == nullptr);
    QCOMPARE(group.at(5)->objectName(), QString("Inet30(5)"));
    // The new slot at 1 is idle, even though the old one was mid-transfer.
    QVERIFY(!group.at(1)->isBusy());
    // 600 ms is well past the 200 ms reply delay; the count stays at the one event from before.
    QVERIFY(!spy.wait(600));
    QCOMPARE(spy.size(), 1);
    QVERIFY(old.isNull()); // gone once the event loop ran
}

void TestTransferSlot::pageTextCharsetProbe_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ignoreSpaces");
    QTest::addColumn<bool>("gbkExpected");

    // The CJK title reads correctly only under the right decoding, while "ABC" survives either
    // one.
    const QString cjk = QStringLiteral("<title>站长工具ABC</title>");
    auto gbkPage = [&](const QString& meta) { return gbk::encode(meta + cjk); };
    auto utf8Page = [&](const QString& meta) { return (meta + cjk).toUtf8(); };

    // Capitals must match once lower-cased, with or without ignoring spaces.
    const QString upper =
        QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; CHARSET=GB2312\">");
    QTest::newRow("GB2312 in capitals") << gbkPage(upper) << false << true;
    QTest::newRow("GB2312 in capitals, spaces ignored") << gbkPage(upper) << true << true;
    QTest::newRow("charset=gbk") << gbkPage("<meta charset=gbk>") << false << true;
    QTest::newRow("blanks around =, spaces ignored")
        << gbkPage("<meta content=\"text/html; charset = gbk\">") << true << true;
    // With spaces kept, "charset = gbk" does not contain "charset=gbk".
    QTest::newRow("blanks around =, spaces kept")
        << gbkPage("<meta content=\"text/html; charset = gbk\">") << false << false;
    // The rule accepts only gbk and gb2312, so "charset=gb18030" does not count.
    QTest::newRow("gb18030") << gbkPage("<meta charset=gb18030>") << true << false;
    // The quote between "=" and "gbk" breaks the match.
    QTest::newRow("quoted gbk") << gbkPage("<meta charset=\"gbk\">") << true << false;
    QTest::newRow("anywhere in the page")
        << gbkPage("<p>write charset=gbk in the head</p>") << false << true;
    QTest::newRow("utf-8 page") << utf8Page("<meta charset=utf-8>") << true << false;
    QTest::newRow("no charset") << utf8Page("") << false << false;
    // Removing spaces leaves the tab in place, so no match forms.
    QTest::newRow("tab is not a space")
        << gbkPage("<meta content=\"charset\t=gbk\">") << true << false;
}

void TestTransferSlot::pageTextCharsetProbe() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ignoreSpaces);
    QFETCH(bool, gbkExpected);
    // Starting the flag at the opposite of the expectation proves that pageText() writes it in
    // every row.
    bool wasGbk = !gbkExpected;
    const QString text = net::pageText(bytes, ignoreSpaces, &wasGbk);
    QCOMPARE(wasGbk, gbkExpected);
    const QString expected =
        gbkExpected ? gbk::decode(bytes).toLower() : QString::fromUtf8(bytes).toLower();
    QCOMPARE(text, expected);
    // Only the ASCII part is checked on non-GBK rows, since a GBK page read as UTF-8, as in the
    // spaces-kept row, garbles its CJK characters.
    QVERIFY(text.contains(gbkExpected ? QStringLiteral("站长工具abc") : QStringLiteral("abc")));
}

void TestTransferSlot::pageTextFollowsTheRule_data() {
    QTest::addColumn<QList<QByteArray>>("pages");

    // Every character of the BMP (and some beyond) through the lower-casing.
    QString all = QStringLiteral("ABCXYZ");
    // Every BMP code point from 0x80 up except surrogates, plus five beyond the BMP.
    for (char32_t c = 0x80; c <= 0xFFFF; ++c)
        if (!QChar::isSurrogate(c)) all += QChar(char16_t(c));
    for (char32_t c : {0x10400u, 0x10427u, 0x1E900u, 0x1F600u, 0x118A0u})
        all += QString::fromUcs4(&c, 1);
    QTest::newRow("every character, utf-8") << QList<QByteArray>{all.toUtf8()};

    // Every double-byte code, read as GBK (full-width Latin capitals among them).
    QByteArray gbkAll("<meta charset=gbk>");
    // Leads 0x81 to 0xFE and trails 0x40 to 0xFE without 0x7F make 126 × 190 = 23940 double-byte
    // codes after the meta tag.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F) gbkAll.append(char(lead)).append(char(trail));
    QTest::newRow("every code, gbk") << QList<QByteArray>{gbkAll};

    // Cases where lower-casing changes length or forms a new match, broken UTF-8, a leading BOM
    // and near misses of the pattern.
    QTest::newRow("edge cases") << QList<QByteArray>{
        QString("charset=gb\u212A").toUtf8(),         // Kelvin sign lower-cases to k
        QString("\u0130CHARSET=GBK \u0130").toUtf8(), // lower case is two characters
        "c h a r s e t = g b 2 3 1 2",
        "charset=g\xE6"
        "b k", // broken UTF-8 between letters
        "charset=\xC3\xA9gbk",
        "charset==gbk charset=gb231 charset=gb2312",
        "=gbk",
        "charset=",
        "xcharset=gbk",
        "\xEF\xBB\xBF"
        "charset=gbk"};

    // Random soups of the pieces that matter.
    const QList<QByteArray> pieces{"charset",
                                   "CharSet",
                                   "c",
                                   "harset",
                                   "=",
                                   " ",
                                   "  ",
                                   "gbk",
                                   "GB",
                                   "g",
                                   "b",
                                   "k",
                                   "K",
                                   "2312",
                                   "231",
                                   "\xE2\x84\xAA",
                                   "\xE6",
                                   "\x80",
                                   "\xC3\xA9",
                                   "\xD6\xD0",
                                   "\xE4\xB8\xAD",
                                   "\t",
                                   "\xC4\xB0",
                                   "\xF0\x9F\x98\x80",
                                   "\xEF\xBC\xA1"};
    // The fixed seed gives every run the same 3000 soups, so a failure reported in hex can be
    // reproduced.
    QRandomGenerator random(20240613);
    QList<QByteArray> soups;
    for (int i = 0; i < 3000; ++i) {
        QByteArray soup;
        // Each soup joins between 1 and 13 randomly chosen pieces.
        const int count = random.bounded(1, 14);
        for (int k = 0; k < count; ++k)
            soup += pieces[random.bounded(int(pieces.size()))];
        soups << soup;
    }
    QTest::newRow("random soups") << soups;
}

void TestTransferSlot::pageTextFollowsTheRule() {
    QFETCH(QList<QByteArray>, pages);
    int gbkPages = 0;
    for (const QByteArray& page : pages) {
        // Every page is tried both with and without ignoring spaces.
        for (bool ignoreSpaces : {false, true}) {
            bool expectedGbk = false;
            bool wasGbk = false;
            const QString expected = pageTextByRule(page, ignoreSpaces, &expectedGbk);
            const QString text = net::pageText(page, ignoreSpaces, &wasGbk);
            QVERIFY2(wasGbk == expectedGbk, page.toHex(' ').constData());
            // Only the first 200 bytes go into the message, since some pages are very large.
            QVERIFY2(text == expected, page.left(200).toHex(' ').constData());
            gbkPages += wasGbk;
        }
    }
    // Single-page rows may stay on one side; the soups must reach the GBK branch at least once.
    if (pages.size() > 1) QVERIFY(gbkPages > 0); // the cases reach both branches
}

void TestTransferSlot::emptyBodyOnEveryReader() {
    // Empty input gives an empty string from each decoder, whatever ignoreSpaces is.
    QCOMPARE(net::utf8ToText(QByteArray()), QString());
    QCOMPARE(net::pageText({}, true), QString());
    QCOMPARE(net::pageText({}, false), QString());

    proxy->route("www.ip138.com", "/", Reply::ok(""));
    TransferSlot slot(18);
    QSignalSpy spy(&slot, &TransferSlot::finished);
    QVERIFY(slot.issue("http://www.ip138.com/"));
    QVERIFY(spy.wait(5000));
    const TransferResult r = lastResult(spy);
    QCOMPARE(r.outcome, Outcome::Answered);
    // An empty answered body reads as empty through every reader, head() included.
    QCOMPARE(r.size(), 0);
    QCOMPARE(r.gbkText(), QString());
    QCOMPARE(r.body(), QByteArray());
    QCOMPARE(r.head(16), QByteArray());
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTransferSlot)
#include "test_transferslot.moc"
