/*
 * Drives the lookup panel as a user would, typing into its line edit and then clicking its button
 * or pressing Enter. A FixtureProxy, installed before each test, answers from fixture pages and
 * records every request. init builds the proxy first, then the FakeHost and the panel, and waits
 * until the window is exposed, so each test starts with a visible, idle panel. cleanup deletes the
 * host and then the proxy. The tests cover the controls' names and layout, the exact request for
 * each kind of value, values answered without a request, the text and focus for each answer page,
 * a refused connection, and finished signals from other slots.
 */
#include "fakehost.h"
#include "fixtureproxy.h"
#include "lookup/lookuppanel.h"
#include "net/transferslot.h"

#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

namespace {

using Reply = FixtureProxy::Reply;

// The host that IP and host-name lookups go to; routes and request checks both match against it.
const QString IpHost = QStringLiteral("www.ip138.com");
const QString MobileHost = QStringLiteral("www.chinamobile.com");
// The POST target includes its query string, which is why it is compared to the request target as
// a whole.
const QString MobilePath = QStringLiteral("/newecare/NumberArea.do?act=commitService");

// Loads a fixture page from the lookup folder of the fixtures.
QByteArray page(const char* name) {
    return FixtureProxy::fixture(QStringLiteral("lookup/") + QLatin1String(name));
}

} // namespace

class TestLookupPanel : public QObject {
    Q_OBJECT
    FakeHost* m_host = nullptr;
    LookupPanel* m_panel = nullptr;
    FixtureProxy* m_proxy = nullptr;

    // Controls are found by object name, so renaming any of them in the panel makes these helpers
    // return null and breaks every test.
    QLineEdit* input() const { return m_panel->findChild<QLineEdit*>(QStringLiteral("Text1")); }
    QPushButton* button() const {
        return m_panel->findChild<QPushButton*>(QStringLiteral("Command1"));
    }
    QPlainTextEdit* result() const {
        return m_panel->findChild<QPlainTextEdit*>(QStringLiteral("txtResult"));
    }
    // Tests use this state as the sign that a lookup has ended, since the panel locks both
    // controls while one is running.
    bool idle() const { return input()->isEnabled() && button()->isEnabled(); }
    void lookUp(const QString& value) {
        input()->setText(value);
        QTest::mouseClick(button(), Qt::LeftButton);
    }
    // What the result box shows, line breaks as stored (CR LF).
    QString shown() const { return result()->toPlainText().replace(u'\n', "\r\n"); }

private slots:
    // The slot at LookupPanel::SlotIndex gets a 5000 ms timeout before the panel is built on the
    // host. The window is shown and exposed because the focus and geometry checks need it on
    // screen.
    void init() {
        m_proxy = new FixtureProxy;
        m_proxy->install();
        m_host = new FakeHost;
        m_host->siteSlots()->at(LookupPanel::SlotIndex)->setTimeoutMs(5000);
        m_panel = new LookupPanel(m_host, &m_host->window);
        m_host->window.resize(800, 480);
        m_host->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_host->window));
    }
    void cleanup() {
        delete m_host; // and the panel with its window
        delete m_proxy;
    }

    // After the label, button and box checks, the query kind must still be Blank. The loop then
    // requires every direct child widget to lie fully inside the panel at the 800 by 480 size set
    // in init.
    void controls() {
        QCOMPARE(m_panel->objectName(), QStringLiteral("Frame1(2)"));
        QCOMPARE(m_panel->findChild<QLabel*>(QStringLiteral("Label17"))->text(),
                 QStringLiteral("请输入手机号或IP地址"));
        QCOMPARE(button()->text(), QStringLiteral("查询"));
        QVERIFY(input()->text().isEmpty());
        QVERIFY(result()->isReadOnly());
        QVERIFY(result()->toPlainText().isEmpty());
        QCOMPARE(result()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(m_panel->query()->kind(), lookup::Kind::Blank);
        for (QWidget* child : m_panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(m_panel->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }

    // What goes out for each kind of value, byte for byte.
    void requestOnTheWire_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        // Surrounding spaces are trimmed before the value is classified and sent, and a host name
        // goes out as an IP GET just as an address does.
        QTest::newRow("dotted address")
            << " 202.96.128.86 " << QByteArray("GET") << IpHost
            << QByteArray("/ips.asp?ip=202.96.128.86&action=2") << QByteArray();
        QTest::newRow("host name")
            << "www.example.com" << QByteArray("GET") << IpHost
            << QByteArray("/ips.asp?ip=www.example.com&action=2") << QByteArray();
        QTest::newRow("mobile number")
            << "  13800138000" << QByteArray("POST") << MobileHost << MobilePath.toLatin1()
            << QByteArray("menuid=qryTelLocate&productID=BrandGotone&searchName=&search="
                          "&qryNumber=13800138000");
    }
    void requestOnTheWire() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, method);
        QFETCH(QString, host);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        // A catch-all route answers every host, so the host is checked from the recorded request
        // rather than from which route matched.
        m_proxy->routePrefix("*", "/", Reply::ok("<html></html>"));
        lookUp(typed);
        QVERIFY(m_proxy->waitForRequests(1));
        // Waiting for idle after the first request lets a stray second request show up in the
        // count below.
        QTRY_VERIFY(idle());
        QCOMPARE(m_proxy->requestCount(), 1);
        const FixtureProxy::Request r = m_proxy->requests().first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.host, host);
        QCOMPARE(r.pathAndQuery, target);
        QCOMPARE(r.body, body);
        if (method == "POST") {
            // Only the named header lines are compared; any other headers on the request are not
            // checked.
            QCOMPARE(r.linesNamed({"Connection", "Referer", "Content-Type"}),
                     (QList<QByteArray>{
                         "Connection: Keep-Alive",
                         "Referer: http://www.chinamobile.com/newecare/NumberArea.do?"
                         "menuid=qryTelLocate&linkurl=null&productID=BrandGotone&pageid=544220637",
                         "Content-Type: application/x-www-form-urlencoded"}));
            QCOMPARE(m_panel->query()->kind(), lookup::Kind::Mobile);
        } else {
            QCOMPARE(m_panel->query()->kind(), lookup::Kind::Ip);
            // The IP GET carries no Referer.
            QVERIFY(r.header("Referer").isEmpty());
        }
    }

    // Values answered on the spot, by the button or by Enter: nothing is sent.
    void answeredWithoutRequest_data() {
        // Blank or spaces-only input gets one message, and a value classified as Neither gets
        // another. Both are shown without a request, and the rows cover both the button and Enter.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("text");
        const QString blank = QStringLiteral("巧炊难为无米之妇");
        const QString neither = QStringLiteral("输入IP地址或手机号后开始查询");
        QTest::newRow("nothing, Enter") << "" << true << blank;
        QTest::newRow("spaces, button") << "   " << false << blank;
        QTest::newRow("ten digits") << "1380013800" << false << neither;
        QTest::newRow("digits in dashed groups") << "138-0013-8000" << true << neither;
        QTest::newRow("letters") << "abcdefghijkl" << false << neither;
    }
    void answeredWithoutRequest() {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, text);
        // The earlier text shows that the answer replaces whatever was there.
        result()->setPlainText(QStringLiteral("earlier answer"));
        // Focus starts on the button, so the check below proves that the blank answer moves it
        // back to the input.
        button()->setFocus();
        input()->setText(typed);
        if (enter) {
            input()->setFocus();
            QTest::keyClick(input(), Qt::Key_Return);
        } else {
            QTest::mouseClick(button(), Qt::LeftButton);
        }
        QCOMPARE(result()->toPlainText(), text);
        QVERIFY(idle());
        // Only the blank answer, the one starting with this character, is expected to move focus
        // to the input.
        if (text.startsWith(u'巧')) QCOMPARE(QApplication::focusWidget(), input());
        // A 200 ms wait that sees no request shows that nothing went out.
        QVERIFY(!m_proxy->waitForRequests(1, 200));
        // The kind staying Blank shows that none of these values started a query.
        QCOMPARE(m_panel->query()->kind(), lookup::Kind::Blank);
    }

    // Each answer page and the text it gives.
    void results_data() {
        // Each row serves one fixture page to whichever host the typed value selects. It gives the
        // text expected in the box and whether focus must end in the input.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("focus");
        const QString mobileSource = QStringLiteral("\r\n\r\n该数据从中国移动获取，保证准确。");
        const QString ipSource = QStringLiteral("\r\n\r\n该数据由国内著名网站获取，准确率99.9%");
        const QString invalid = QStringLiteral("输入的手机号为空或者不是一个合法的手机号");
        // Markup inside the cell, such as the bold tags, is kept in the text as it is.
        QTest::newRow("number found")
            << "13800138000" << page("mobile_found.html")
            << "13800138000 北京 北京 <b>全球通</b>" + mobileSource << true;
        QTest::newRow("number once")
            << "13800138000" << page("mobile_once.html") << QStringLiteral("查找失败。") << false;
        QTest::newRow("number refused")
            << "13800138000" << page("mobile_invalid.html") << invalid << true;
        QTest::newRow("number without cell end")
            << "13800138000" << page("mobile_no_cell_end.html") << mobileSource << true;
        // A link inside a list item is likewise kept as raw markup.
        QTest::newRow("two list items")
            << "8.8.8.8" << page("ip_two_items.html")
            << "本站主数据：美国 <a href=\"/x\">加利福尼亚州</a>\r\n参考数据一：美国\r\n" + ipSource
            << false;
        QTest::newRow("IP marker missing")
            << "8.8.8.8" << page("ip_no_marker.html") << QStringLiteral("没有查到。") << true;
        // The refusal text is looked for first, whichever lookup ran.
        QTest::newRow("refusal on an IP lookup")
            << "8.8.8.8" << page("mobile_invalid.html") << invalid << true;
    }
    void results() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        QFETCH(bool, focus);
        // The answer waits a moment, so the locked state can be seen.
        m_proxy->routePrefix(IpHost, "/ips.asp", Reply::delayed(300, answer));
        m_proxy->route(MobileHost, MobilePath, Reply::delayed(300, answer));
        result()->setPlainText(QStringLiteral("earlier answer"));
        lookUp(typed);
        // While the delayed answer is pending, both controls are locked and the earlier text is
        // already cleared.
        QVERIFY(!input()->isEnabled());
        QVERIFY(!button()->isEnabled());
        QVERIFY(result()->toPlainText().isEmpty());
        QTRY_VERIFY(idle());
        QCOMPARE(shown(), text);
        if (focus) QCOMPARE(QApplication::focusWidget(), input());
        // Exactly one request goes out per lookup, whatever the answer page says.
        QCOMPARE(m_proxy->requestCount(), 1);
    }

    // A lookup that gets no answer frees the tab and says so; the next one runs.
    void refusedConnection() {
        // Listening on port 0 picks a free port, and closing it leaves nothing listening there.
        // Using that port as the proxy makes the connection get refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closed = probe.serverPort();
        probe.close();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), closed));
        lookUp(QStringLiteral("13800138000"));
        QVERIFY(!button()->isEnabled());
        QTRY_VERIFY(idle());
        QCOMPARE(result()->toPlainText(), QStringLiteral("查询失败，请检查网络连接。"));
        QCOMPARE(QApplication::focusWidget(), input());

        // Installing the fixture proxy again replaces the dead proxy address. The second lookup
        // succeeding shows that the failure left the panel usable.
        m_proxy->install();
        m_proxy->routePrefix(IpHost, "/ips.asp", Reply::ok(page("ip_no_marker.html")));
        lookUp(QStringLiteral("8.8.8.8"));
        QTRY_VERIFY(idle());
        QCOMPARE(result()->toPlainText(), QStringLiteral("没有查到。"));
    }

    // Answers of other slots are not the lookup's business.
    void otherSlotsIgnored() {
        // The stalled answer keeps the lookup's own slot busy. The two finished signals carry
        // other indexes, one of them an answered body that looks like a result, and they must
        // leave the panel locked with an empty box.
        m_proxy->routePrefix(IpHost, "/ips.asp", Reply::stall());
        lookUp(QStringLiteral("8.8.8.8"));
        QVERIFY(m_proxy->waitForRequests(1));
        net::TransferResult other;
        other.index = 17;
        emit m_host->siteSlots()->finished(other);
        other.index = 19;
        other.outcome = net::Outcome::Answered;
        other.pieces = {QByteArray("<html>8.8.8.8 美国</html>")};
        emit m_host->siteSlots()->finished(other);
        QVERIFY(!input()->isEnabled());
        QVERIFY(result()->toPlainText().isEmpty());
        // Cancelling the stalled slot ends the lookup before cleanup deletes the host.
        m_host->siteSlots()->at(LookupPanel::SlotIndex)->cancel();
    }
};

// The panel's widgets need a full application object, which this macro provides.
QTEST_MAIN(TestLookupPanel)
#include "test_lookuppanel.moc"
