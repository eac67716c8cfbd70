// The program itself on the command line, as cron starts it: no display, no
// secret store, the environment's http_proxy set. The proxy of config.ini
// carries its requests, with the password from the environment.

#include "app/ini.h"
#include "fixtureproxy.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Reply = FixtureProxy::Reply;

// Starts the built program as a child process next to two fixture proxies, one named by http_proxy
// in its environment and one written into config.ini. The test then checks which proxy carried the
// requests and which saw none.
class TestProxyProgram : public QObject {
    Q_OBJECT
private slots:
    // With mode null, config.ini holds only the common urls key, so the environment's proxy must
    // carry the traffic. The "given" row also writes a server and the user "cron", so the given
    // proxy must carry it.
    void commandLineTakesTheSetting_data() {
        QTest::addColumn<QString>("mode"); // null: a config.ini without the setting
        QTest::addColumn<bool>("viaGiven");
        QTest::newRow("no setting: the environment's proxy") << QString() << false;
        QTest::newRow("given") << "given" << true;
    }
    void commandLineTakesTheSetting() {
        QFETCH(QString, mode);
        QFETCH(bool, viaGiven);
        FixtureProxy environment;
        FixtureProxy given;
        for (FixtureProxy* p : {&environment, &given})
            p->routePrefix(QString(), QStringLiteral("/"), Reply::ok("<html></html>"));

        QTemporaryDir dir;
        // The copy sits in the same temporary directory as the config.ini written below.
        const QString exe = dir.filePath(QStringLiteral("tarnick"));
        QVERIFY(QFile::copy(QStringLiteral(TARNICK_EXE), exe));
        const QString config = dir.filePath(QStringLiteral("config.ini"));
        writeIni(QStringLiteral("common"), QStringLiteral("urls"), QStringLiteral("a.com"), config);
        if (!mode.isNull()) {
            writeIni(QStringLiteral("proxy"), QStringLiteral("mode"), mode, config);
            writeIni(QStringLiteral("proxy"), QStringLiteral("servers"),
                     QStringLiteral("http://127.0.0.1:%1").arg(given.port()), config);
            writeIni(QStringLiteral("proxy"), QStringLiteral("user"), QStringLiteral("cron"),
                     config);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Drops anything that would give the child a display or exempt hosts from proxying.
        // HTTP_PROXY is dropped too, so that only the lower-case http_proxy names the
        // environment's proxy.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "no_proxy",
                                 "NO_PROXY", "HTTP_PROXY"})
            env.remove(QLatin1String(name));
        // A session bus path that does not exist: no secret store answers, so the password can
        // only come from TARNICK_PROXY_PASSWORD.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent/tarnick-test-bus"));
        env.insert(QStringLiteral("http_proxy"),
                   QStringLiteral("http://127.0.0.1:%1").arg(environment.port()));
        env.insert(QStringLiteral("TARNICK_PROXY_PASSWORD"), QStringLiteral("c0rn-pw"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {"site", "example.com", "--format", "csv"});
        QSignalSpy done(&p, &QProcess::finished);
        // The proxies answer from this process's event loop meanwhile.
        if (!done.wait(30000)) p.kill();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);

        FixtureProxy* const carrier = viaGiven ? &given : &environment;
        FixtureProxy* const idle = viaGiven ? &environment : &given;
        QVERIFY(carrier->requestCount() > 0);
        QCOMPARE(idle->requestCount(), 0);
        // Every request through the given proxy must carry Basic credentials built from the config
        // user and the environment password.
        if (viaGiven)
            for (const FixtureProxy::Request& r : given.requests())
                QCOMPARE(r.header("Proxy-Authorization"),
                         "Basic " + QByteArray("cron:c0rn-pw").toBase64());
        QFile file(config);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The password reached the proxy but must never have been written into config.ini.
        QVERIFY(!file.readAll().contains("c0rn-pw"));
    }
};

QTEST_GUILESS_MAIN(TestProxyProgram)
#include "test_proxyprogram.moc"
