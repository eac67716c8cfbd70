// The settings window's "代理" page: real widgets offscreen, a real config.ini
// in a temporary home, the requests over loopback through fixture proxies.
// No secret store runs here, so every call to it fails: the page must say so
// and keep the password out of every file.

#include "app/ini.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "net/proxy.h"
#include "net/transferslot.h"
#include "ui/layout.h"
#include "window/proxypage.h"
#include "window/settingswindow.h"

#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

using Reply = FixtureProxy::Reply;

namespace {

QTemporaryDir* home = nullptr;

const QByteArray Password = "pw-7f3e!Q9 z";

QString proxyKey(const char* key) {
    return readIni(QStringLiteral("proxy"), QLatin1String(key), paths::configPath());
}

// The files under the home directory (config.ini among them) that hold the bytes.
QStringList filesHolding(const QByteArray& bytes) {
    QStringList out;
    QDirIterator it(home->path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes)) out << f.fileName();
    }
    return out;
}

} // namespace

class TestProxyPage : public QObject {
    Q_OBJECT
    FakeHost* m_host = nullptr;
    FakeDialogs* m_dialogs = nullptr;
    QPointer<SettingsWindow> m_w;
    FixtureProxy* m_system = nullptr;

    template <typename T> T* child(const char* name) const {
        T* c = m_w->findChild<T*>(QLatin1String(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void choose(const char* option) {
        QTest::mouseClick(child<QRadioButton>(option), Qt::LeftButton, {}, QPoint(4, 4));
    }
    QString status() const { return child<QLabel>("lblProxyStatus")->text(); }
    QStringList listed() const {
        QStringList out;
        auto* list = child<QListWidget>("lstProxies");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Opens the window on the proxy page.
    void openPage() {
        m_w = new SettingsWindow(m_host, &m_host->window);
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w));
        QTabBar* tabs = child<QTabBar>("TabStrip1");
        const int index = tabs->count() - 1;
        QCOMPARE(tabs->tabText(index), QStringLiteral("代理"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QVERIFY(child<ProxyPage>("framProxy")->isVisible());
    }
    void typeServer(int type, const QString& host, int port) {
        child<QComboBox>("cmbProxyType")->setCurrentIndex(type);
        auto* edit = child<QLineEdit>("txtProxyHost");
        edit->clear();
        QTest::keyClicks(edit, host);
        child<QSpinBox>("txtProxyPort")->setValue(port);
    }
    net::TransferResult fetch(const QString& url) {
        net::TransferSlot slot(1);
        QSignalSpy spy(&slot, &net::TransferSlot::finished);
        if (!slot.issue(url) || !spy.wait(15000)) return {};
        return spy.at(0).at(0).value<net::TransferResult>();
    }

private slots:
    void initTestCase() {
        const QString data = home->filePath(QStringLiteral(".local/share/tarnick"));
        QVERIFY(QDir().mkpath(data));
        paths::init(data);
        layout::setUpFonts();
    }
    void init() {
        QFile::remove(paths::configPath());
        net::ProxyChoice::instance().reload();
        m_host = new FakeHost;
        m_dialogs = new FakeDialogs;
        m_system = new FixtureProxy;
        m_system->install();
        m_system->routePrefix(QString(), QStringLiteral("/"), Reply::ok("via system"));
    }
    void cleanup() {
        delete m_w;
        delete m_host;
        delete m_dialogs;
        delete m_system;
    }

    // The page lies over the other frames, shown with its tab only; an old
    // config.ini reads as the system's proxy, the server fields off.
    void pageBehindItsTab() {
        openPage();
        auto* page = child<ProxyPage>("framProxy");
        QCOMPARE(page->geometry(), child<QGroupBox>("Frame1(0)")->geometry());
        QVERIFY(!child<QGroupBox>("Frame1(0)")->isVisible());
        QVERIFY(!child<QGroupBox>("Frame1(1)")->isVisible());
        QVERIFY(child<QRadioButton>("optSystemProxy")->isChecked());
        QVERIFY(!child<QLineEdit>("txtProxyHost")->isEnabled());
        QVERIFY(!child<QLineEdit>("txtProxyPassword")->isEnabled());
        choose("optGivenProxy");
        QVERIFY(child<QLineEdit>("txtProxyHost")->isEnabled());
        QCOMPARE(child<QLineEdit>("txtProxyPassword")->echoMode(), QLineEdit::Password);

        m_w->selectTab(0);
        QVERIFY(!page->isVisible());
        QVERIFY(child<QGroupBox>("Frame1(0)")->isVisible());
    }

    // The store is asked when the page is shown; it cannot answer here, and
    // the page says where the password comes from instead.
    void storeFailureShownWhenThePageOpens() {
        openPage();
        QTRY_VERIFY(status().contains(QLatin1String(net::ProxyPasswordVariable)));
        QVERIFY(status().contains(QStringLiteral("无法读取系统密钥环")));
    }

    // Saved from the page: config.ini holds the setting, no file the password,
    // and the requests of this run go through the proxy with both.
    void savedPageCarriesRequests() {
        FixtureProxy given;
        given.routePrefix(QString(), QStringLiteral("/"), Reply::ok("via given"));
        openPage();
        choose("optGivenProxy");
        typeServer(0, QStringLiteral("127.0.0.1"), given.port());
        click("cmdProxyAdd");
        QTest::keyClicks(child<QLineEdit>("txtProxyUser"), QStringLiteral("webmaster"));
        QTest::keyClicks(child<QLineEdit>("txtProxyPassword"), QString::fromUtf8(Password));
        click("cmdProxySave");

        QTRY_VERIFY(status().contains(QStringLiteral("系统密钥环无法保存密码")));
        QVERIFY(status().contains(QLatin1String(net::ProxyPasswordVariable)));
        QCOMPARE(proxyKey("mode"), QStringLiteral("given"));
        QCOMPARE(proxyKey("servers"), QStringLiteral("http://127.0.0.1:%1").arg(given.port()));
        QCOMPARE(proxyKey("user"), QStringLiteral("webmaster"));
        QCOMPARE(filesHolding(Password), QStringList());
        QCOMPARE(filesHolding(Password.toBase64()), QStringList());

        const net::TransferResult r = fetch(QStringLiteral("http://www.example.com/x"));
        QVERIFY(r.answered());
        QCOMPARE(r.body(), QByteArray("via given"));
        QCOMPARE(m_system->requestCount(), 0);
        QCOMPARE(given.requests()[0].header("Proxy-Authorization"),
                 "Basic " + ("webmaster:" + Password).toBase64());
    }

    // What the page saves comes back when it opens again, and goes to the
    // requests at once.
    void settingComesBack_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("mode");
        QTest::newRow("none") << "optNoProxy"
                              << "none";
        QTest::newRow("system") << "optSystemProxy"
                                << "system";
        QTest::newRow("given") << "optGivenProxy"
                               << "given";
    }
    void settingComesBack() {
        QFETCH(QString, option);
        QFETCH(QString, mode);
        FixtureProxy first;
        FixtureProxy second;
        first.routePrefix(QString(), QStringLiteral("/"), Reply::ok("first"));
        second.routePrefix(QString(), QStringLiteral("/"), Reply::ok("second"));
        openPage();
        choose("optGivenProxy");
        typeServer(0, QStringLiteral("127.0.0.1"), first.port());
        click("cmdProxyAdd");
        // Typed but not added: saving adds it.
        typeServer(0, QStringLiteral("127.0.0.1"), second.port());
        choose(option.toLatin1().constData());
        click("cmdProxySave");
        QCOMPARE(status(), QStringLiteral("已保存。"));
        const QStringList servers{QStringLiteral("http://127.0.0.1:%1").arg(first.port()),
                                  QStringLiteral("http://127.0.0.1:%1").arg(second.port())};
        QCOMPARE(proxyKey("mode"), mode);
        QCOMPARE(proxyKey("servers"), servers.join(u'|'));

        delete m_w;
        openPage();
        QVERIFY(child<QRadioButton>(option.toLatin1().constData())->isChecked());
        QCOMPARE(listed(), servers);

        // A loopback name to the HTTP stack, not to Qt: "none" reaches the
        // first fixture as a web server, "system" the application proxy.
        const QString url = QStringLiteral("http://site.localhost:%1/").arg(first.port());
        QByteArrayList bodies;
        for (int i = 0; i < 3; ++i)
            bodies << fetch(url).body();
        const QByteArrayList expected =
            mode == QLatin1String("given") ? QByteArrayList{"first", "second", "first"}
            : mode == QLatin1String("system")
                ? QByteArrayList{"via system", "via system", "via system"}
                : QByteArrayList{"first", "first", "first"};
        QCOMPARE(bodies, expected);
        if (mode == QLatin1String("none")) {
            QCOMPARE(first.requests()[0].target, QByteArray("/"));
            QCOMPARE(m_system->requestCount() + second.requestCount(), 0);
        }
    }

    void badServerNotSaved_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("addFirst");
        QTest::newRow("blank in host") << "bad host" << false;
        QTest::newRow("given without a server") << "" << false;
        QTest::newRow("added bad") << "a/b" << true;
    }
    void badServerNotSaved() {
        QFETCH(QString, host);
        QFETCH(bool, addFirst);
        openPage();
        choose("optGivenProxy");
        typeServer(1, host, 1080);
        if (addFirst) {
            click("cmdProxyAdd");
            QCOMPARE(listed(), QStringList());
        }
        click("cmdProxySave");
        QVERIFY(status().startsWith(QStringLiteral("请")));
        QVERIFY(proxyKey("mode").isEmpty());
    }

    void socksServerListed() {
        openPage();
        choose("optGivenProxy");
        typeServer(1, QStringLiteral("Proxy.Example"), 1080);
        click("cmdProxyAdd");
        QCOMPARE(listed(), QStringList{QStringLiteral("socks5://proxy.example:1080")});
        QVERIFY(child<QLineEdit>("txtProxyHost")->text().isEmpty());
        click("cmdProxyAdd"); // nothing typed: nothing added
        QCOMPARE(listed().size(), 1);
    }
};

int main(int argc, char* argv[]) {
    // A home of the test's own, and no secret store answering in it.
    QTemporaryDir dir;
    home = &dir;
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral(".local/share")).toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnick-test-bus");
    qunsetenv(net::ProxyPasswordVariable);
    QApplication app(argc, argv);
    TestProxyPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_proxypage.moc"
