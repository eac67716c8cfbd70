// The proxy setting over real HTTP on loopback: the fixture proxy installed
// as the application proxy stands for the system's, further fixture proxies
// for the ones the user gives, a real config.ini in a temporary directory.

#include "app/ini.h"
#include "app/paths.h"
#include "fixtureproxy.h"
#include "net/proxy.h"
#include "net/transferslot.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using net::ProxyMode;
using net::ProxyServer;
using net::TransferResult;
using Reply = FixtureProxy::Reply;

namespace {

QString givenTo(const QList<quint16>& ports) {
    QStringList servers;
    for (quint16 port : ports)
        servers << QStringLiteral("http://127.0.0.1:%1").arg(port);
    return servers.join(u'|');
}

void setProxy(const QString& mode, const QString& servers = {}, const QString& user = {}) {
    writeIni(QStringLiteral("proxy"), QStringLiteral("mode"), mode, paths::configPath());
    writeIni(QStringLiteral("proxy"), QStringLiteral("servers"), servers, paths::configPath());
    writeIni(QStringLiteral("proxy"), QStringLiteral("user"), user, paths::configPath());
    net::ProxyChoice::instance().reload();
}

// One GET on a fresh slot, waited for.
TransferResult fetch(const QString& url, int timeoutMs = 10000) {
    net::TransferSlot slot(1);
    slot.setTimeoutMs(timeoutMs);
    QSignalSpy spy(&slot, &net::TransferSlot::finished);
    if (!slot.issue(url) || !spy.wait(timeoutMs + 5000)) return {};
    return spy.at(0).at(0).value<TransferResult>();
}

// A loopback port on which nothing listens: the connection is refused.
quint16 refusingPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

class TestProxy : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FixtureProxy* m_system = nullptr; // the application proxy: "the system's"

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
    }
    void init() {
        QFile::remove(paths::configPath());
        qunsetenv(net::ProxyPasswordVariable);
        net::ProxyChoice::instance().reload();
        m_system = new FixtureProxy;
        m_system->install();
        m_system->routePrefix(QString(), QStringLiteral("/"), Reply::ok("via system"));
    }
    void cleanup() {
        delete m_system;
        qunsetenv(net::ProxyPasswordVariable);
    }

    void serverText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("back"); // as text() writes it again
        QTest::newRow("http") << "http://10.0.0.5:3128" << true << "http://10.0.0.5:3128";
        QTest::newRow("socks5, name")
            << "SOCKS5://Proxy.Example:1080" << true << "socks5://proxy.example:1080";
        QTest::newRow("ipv6") << "http://[::1]:8080" << true << "http://[::1]:8080";
        QTest::newRow("trailing slash") << "http://p:1/" << true << "http://p:1";
        QTest::newRow("no port") << "http://p" << false << "";
        QTest::newRow("port 0") << "http://p:0" << false << "";
        QTest::newRow("port too big") << "http://p:70000" << false << "";
        QTest::newRow("other scheme") << "https://p:443" << false << "";
        QTest::newRow("socks4") << "socks4://p:1080" << false << "";
        QTest::newRow("user in it") << "http://u:pw@p:8080" << false << "";
        QTest::newRow("path") << "http://p:8080/x" << false << "";
        QTest::newRow("blank in host") << "http://p q:8080" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void serverText() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, back);
        const auto server = ProxyServer::parse(text);
        QCOMPARE(server.has_value(), valid);
        if (valid) QCOMPARE(server->text(), back);
    }

    void settingsKeptInConfig() {
        // A file of before the setting: the system's proxy, as always.
        writeIni(QStringLiteral("common"), QStringLiteral("urls"), QStringLiteral("a.com"),
                 paths::configPath());
        QCOMPARE(net::readProxySettings(paths::configPath()), net::ProxySettings{});
        QCOMPARE(net::readProxySettings(paths::configPath()).mode, ProxyMode::System);

        net::ProxySettings s;
        s.mode = ProxyMode::Given;
        s.servers = {*ProxyServer::parse(QStringLiteral("http://10.0.0.5:3128")),
                     *ProxyServer::parse(QStringLiteral("socks5://[::1]:1080"))};
        s.user = QStringLiteral("网管");
        QVERIFY(net::writeProxySettings(s, paths::configPath()));
        QCOMPARE(net::readProxySettings(paths::configPath()), s);
        QCOMPARE(readIni(QStringLiteral("common"), QStringLiteral("urls"), paths::configPath()),
                 QStringLiteral("a.com"));
        s.mode = ProxyMode::None;
        QVERIFY(net::writeProxySettings(s, paths::configPath()));
        QCOMPARE(net::readProxySettings(paths::configPath()).mode, ProxyMode::None);
    }

    // Each step: the index next() gives at a time, after the failures so far.
    void rotation_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("failed");   // index failed at time 0
        QTest::addColumn<qint64>("at");           // when the requests go
        QTest::addColumn<QList<int>>("expected"); // next() four times
        const qint64 backOff = net::ProxyBackOffMs;
        QTest::newRow("none") << 0 << QList<int>{} << qint64(0) << QList<int>{-1, -1, -1, -1};
        QTest::newRow("one") << 1 << QList<int>{} << qint64(0) << QList<int>{0, 0, 0, 0};
        QTest::newRow("in turn") << 3 << QList<int>{} << qint64(0) << QList<int>{0, 1, 2, 0};
        QTest::newRow("failed one passed over")
            << 3 << QList<int>{1} << qint64(1000) << QList<int>{0, 2, 0, 2};
        QTest::newRow("still passed over just before the back-off ends")
            << 3 << QList<int>{0} << backOff - 1 << QList<int>{1, 2, 1, 2};
        QTest::newRow("back after the back-off")
            << 3 << QList<int>{1} << backOff << QList<int>{0, 1, 2, 0};
        QTest::newRow("all failed: in turn all the same")
            << 2 << QList<int>{0, 1} << qint64(5) << QList<int>{0, 1, 0, 1};
    }
    void rotation() {
        QFETCH(int, count);
        QFETCH(QList<int>, failed);
        QFETCH(qint64, at);
        QFETCH(QList<int>, expected);
        net::ProxyRotation r(count);
        for (int i : failed)
            r.failed(i, 0);
        QList<int> got;
        for (int i = 0; i < 4; ++i)
            got << r.next(at);
        QCOMPARE(got, expected);
    }

    // The application proxy carries what "system" leaves to Qt; a given
    // proxy carries everything else, and the application proxy sees nothing.
    void givenProxyCarriesRequests_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("viaGiven");
        QTest::newRow("no setting") << QString() << false;
        QTest::newRow("system") << "system" << false;
        QTest::newRow("given") << "given" << true;
        QTest::newRow("unknown mode") << "later" << false;
    }
    void givenProxyCarriesRequests() {
        QFETCH(QString, mode);
        QFETCH(bool, viaGiven);
        FixtureProxy given;
        given.routePrefix(QString(), QStringLiteral("/"), Reply::ok("via given"));
        if (!mode.isNull()) setProxy(mode, givenTo({given.port()}));

        for (const QString& path : {QStringLiteral("/a"), QStringLiteral("/b?q=1")}) {
            const TransferResult r = fetch(QStringLiteral("http://www.example.com") + path);
            QVERIFY(r.answered());
            QCOMPARE(r.body(), viaGiven ? QByteArray("via given") : QByteArray("via system"));
        }
        FixtureProxy* const carrier = viaGiven ? &given : m_system;
        FixtureProxy* const idle = viaGiven ? m_system : &given;
        QCOMPARE(idle->requestCount(), 0);
        QCOMPARE(carrier->requestCount(), 2);
        QCOMPARE(carrier->requests()[0].target, QByteArray("http://www.example.com/a"));
        QCOMPARE(carrier->requests()[1].host, QStringLiteral("www.example.com"));
    }

    // *.localhost is loopback to the HTTP stack, not to Qt: with "system" the
    // application proxy is asked for it, with "none" the server itself.
    void noneGoesDirect_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("direct");
        QTest::newRow("system") << "system" << false;
        QTest::newRow("none") << "none" << true;
    }
    void noneGoesDirect() {
        QFETCH(QString, mode);
        QFETCH(bool, direct);
        FixtureProxy server; // answers plain requests as a web server
        server.routePrefix(QString(), QStringLiteral("/"), Reply::ok("direct"));
        setProxy(mode, givenTo({server.port()}));

        const QString url = QStringLiteral("http://site.localhost:%1/page").arg(server.port());
        const TransferResult r = fetch(url);
        QVERIFY(r.answered());
        QCOMPARE(r.body(), direct ? QByteArray("direct") : QByteArray("via system"));
        QCOMPARE(m_system->requestCount(), direct ? 0 : 1);
        if (direct) {
            QCOMPARE(server.requestCount(), 1);
            // Origin form: the request went to the server, not to a proxy.
            QCOMPARE(server.requests()[0].target, QByteArray("/page"));
        }
    }

    void listUsedInTurn() {
        FixtureProxy first;
        FixtureProxy second;
        first.routePrefix(QString(), QStringLiteral("/"), Reply::ok("first"));
        second.routePrefix(QString(), QStringLiteral("/"), Reply::ok("second"));
        setProxy(QStringLiteral("given"), givenTo({first.port(), second.port()}));

        QByteArrayList bodies;
        for (int i = 1; i <= 4; ++i)
            bodies << fetch(QStringLiteral("http://www.example.com/%1").arg(i)).body();
        QCOMPARE(bodies, (QByteArrayList{"first", "second", "first", "second"}));
        QCOMPARE(first.requests()[1].pathAndQuery, QByteArray("/3"));
        QCOMPARE(second.requests()[1].pathAndQuery, QByteArray("/4"));
        QCOMPARE(m_system->requestCount(), 0);
    }

    // A refused proxy costs no request: it goes through the next one, and
    // the refused one is passed over afterwards, even once it listens again.
    void refusedProxySkipped() {
        QTcpServer comeback;
        const quint16 refusing = refusingPort();
        FixtureProxy good;
        good.routePrefix(QString(), QStringLiteral("/"), Reply::ok("good"));
        setProxy(QStringLiteral("given"), givenTo({refusing, good.port()}));

        const TransferResult first = fetch(QStringLiteral("http://www.example.com/1"));
        QVERIFY(first.answered());
        QCOMPARE(first.body(), QByteArray("good"));

        // Now it would accept and never answer: a request sent to it would
        // end timed out.
        QVERIFY(comeback.listen(QHostAddress::LocalHost, refusing));
        for (int i = 2; i <= 4; ++i) {
            const TransferResult r =
                fetch(QStringLiteral("http://www.example.com/%1").arg(i), 3000);
            QVERIFY2(r.answered(), qPrintable(QString::number(i)));
        }
        QCOMPARE(good.requestCount(), 4);
        QVERIFY(!comeback.hasPendingConnections());
        QCOMPARE(m_system->requestCount(), 0);
    }

    void everyProxyRefusedFailsTheRequest() {
        setProxy(QStringLiteral("given"), givenTo({refusingPort(), refusingPort()}));
        const TransferResult r = fetch(QStringLiteral("http://www.example.com/"));
        QCOMPARE(r.outcome, net::Outcome::NoAnswer);
        QCOMPARE(m_system->requestCount(), 0);
    }

    // The user and the password from the environment reach the proxy; with
    // no password anywhere (no secret store runs here) the request still
    // goes, with the user alone, instead of waiting.
    void credentialsReachTheProxy_data() {
        QTest::addColumn<QByteArray>("password"); // in the environment; null: not set
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("from the environment") << QByteArray("s3cr:t 密") << QByteArray("s3cr:t 密");
        QTest::newRow("no secret store") << QByteArray() << QByteArray();
    }
    void credentialsReachTheProxy() {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, expected);
        if (!password.isNull()) qputenv(net::ProxyPasswordVariable, password);
        FixtureProxy given;
        given.routePrefix(QString(), QStringLiteral("/"), Reply::ok("ok"));
        setProxy(QStringLiteral("given"), givenTo({given.port()}), QStringLiteral("网管"));

        QVERIFY(fetch(QStringLiteral("http://www.example.com/")).answered());
        QCOMPARE(given.requestCount(), 1);
        QCOMPARE(given.requests()[0].header("Proxy-Authorization"),
                 "Basic " + (QStringLiteral("网管").toUtf8() + ':' + expected).toBase64());
        // Only the settings are in config.ini.
        QFile config(paths::configPath());
        QVERIFY(config.open(QIODevice::ReadOnly));
        if (!expected.isEmpty()) QVERIFY(!config.readAll().contains(expected));
    }

    void noUserNoAuthorization() {
        FixtureProxy given;
        given.routePrefix(QString(), QStringLiteral("/"), Reply::ok("ok"));
        qputenv(net::ProxyPasswordVariable, "unused");
        setProxy(QStringLiteral("given"), givenTo({given.port()}));
        QVERIFY(fetch(QStringLiteral("http://www.example.com/")).answered());
        QVERIFY(given.requests()[0].header("Proxy-Authorization").isEmpty());
    }
};

int main(int argc, char* argv[]) {
    // No secret store answers: nothing reaches a desktop keyring of whoever
    // runs the tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnick-test-bus");
    QCoreApplication app(argc, argv);
    TestProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_proxy.moc"
