/*
 * Drives the analysis panel against a local proxy that serves fixture replies, with fake dialogs
 * and a fake host whose site slots 20 to 22 carry the requests. init() builds a fresh proxy,
 * dialogs, host and panel for every test, and cleanup() deletes them. The tests check the layout
 * and the initial state, how the two keyword boxes swap their placeholder and mirror each other,
 * and which requests a query sends and with what path. They also check the exact text each reply
 * adds to the report box and the order of those blocks as replies arrive, and the runs where the
 * address, keyword or answer leaves nothing to report.
 */
#include "analysis/analysispanel.h"
#include "analysis/reportbox.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "ui/layout.h"
#include "window/mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using R = FixtureProxy::Reply;

// Ninety '>' characters: the separator line that closes every report block.
const QString Sep = QString(90, u'>');
// Both keyword boxes show this until they get the focus; a keyword equal to it, even padded with
// spaces, counts as none.
const QString Placeholder = QStringLiteral("请输入关键词");
const QByteArray WhoisPath = "/cgi-bin/Whois.cgi?domain=example&com=yes&refer=";
// "站长 工具" in GBK, every byte but letters escaped.
const QByteArray BaiduPath = "/s?wd=%D5%BE%B3%A4%20%B9%A4%BE%DF";

// Fixture files of these tests live under analysis/ among the proxy's fixtures.
QByteArray fixture(const char* name) {
    return FixtureProxy::fixture(QStringLiteral("analysis/") + QLatin1String(name));
}

// Wraps a report the way the panel appends it: for "x" that is x, CR LF CR LF, the separator, CR
// LF CR LF.
QString blockOf(const QString& text) {
    return text + QStringLiteral("\r\n\r\n") + Sep + QStringLiteral("\r\n\r\n");
}

// What each reply of the standard query adds to Text2.
const QString DensityBlock =
    blockOf(QStringLiteral("SEO 出现次数：6 次\r\nSEO密度：5.03%\r\n业界建议：2%≦密度≦8%"));
// The title, keywords and description of page_gbk.html, each judged and followed by a blank line.
const QString MetaBlock =
    blockOf(QStringLiteral("标题(Title)：洛岑示例站 - seo优化学习\t符合优化标准\r\n\r\n"
                           "关键词(keywords)：seo,网站优化,关键词排名\t符合优化标准\r\n\r\n"
                           "描述(Description)：示例站讲解seo与网站优化。\t符合优化标准\r\n\r\n"));
// The front-page block when the search result lists the queried address.
const QString FrontBlock =
    blockOf(QStringLiteral("关键词 站长 工具 在百度的收录结果首页出现 www.example.com ^_^"));
// The record keeps one bare LF before its blank line, and the comparisons are exact. The closing
// line comes after the separator and has none of its own.
const QString WhoisBlock =
    blockOf(QStringLiteral("domain name: example.com\r\nregistrar: example registrar, inc.\n\r\n"
                           "name server: ns1.example.com\r\nexpiration date: 2012-08-13\r\n")) +
    QStringLiteral("\r\n\r\nwhois查询完毕。");

} // namespace

// Every test starts from the objects init() builds, so a route, a check box or a keyword set in
// one test does not carry into the next.
class TestAnalysisPanel : public QObject {
    Q_OBJECT
    FixtureProxy* m_proxy = nullptr;
    FakeDialogs* m_dialogs = nullptr;
    FakeHost* m_host = nullptr;
    AnalysisPanel* m_panel = nullptr;

    // Slot 20 carries the page, 21 the whois and 22 the front-page search, as the busy checks and
    // result indexes below rely on.
    net::TransferSlot* slot(int i) const { return m_host->siteSlotGroup.at(i); }
    QString report() const { return m_panel->reportBox()->toPlainText(); }

    // The standard query: density keyword, front-page keyword, whois on.
    void prepare(const QString& address) {
        // The address is read from the host when the query runs. The spaces around " SEO " must be
        // trimmed, since DensityBlock names the keyword as plain SEO.
        m_host->address = address;
        m_panel->densityKeywordEdit()->setText(QStringLiteral(" SEO "));
        m_panel->frontPageKeywordEdit()->setText(QStringLiteral("站长 工具"));
        m_panel->whoisCheck()->setChecked(true);
    }
    // Each delay is in milliseconds and holds back its reply; the three delays choose the order in
    // which the replies complete.
    void routeAll(int pageDelay, int baiduDelay, int whoisDelay) {
        m_proxy->route("www.example.com", "/", R::delayed(pageDelay, fixture("page_gbk.html")));
        m_proxy->route("www.baidu.com", BaiduPath,
                       R::delayed(baiduDelay, fixture("baidu_result.html")));
        m_proxy->route("whois.webhosting.info", WhoisPath,
                       R::delayed(whoisDelay, fixture("whois_record.html")));
    }
    // Waits until none of the three slots runs and every reply was shown.
    bool settle(int replies) {
        // Both conditions are needed: enough requests reached the proxy, and none of the three
        // slots is still handling one. Gives false after 8000 ms.
        return QTest::qWaitFor(
            [&] {
                return m_proxy->requestCount() >= replies && !slot(20)->isBusy() &&
                       !slot(21)->isBusy() && !slot(22)->isBusy();
            },
            8000);
    }

private slots:
    // Fonts are set once, before any test measures widget positions.
    void initTestCase() { layout::setUpFonts(); }

    void init() {
        m_proxy = new FixtureProxy;
        m_proxy->install();
        m_dialogs = new FakeDialogs;
        m_host = new FakeHost;
        // 5000 ms, below the 8000 ms settle() waits, so a reply that never comes ends its slot
        // before the wait gives up.
        for (int i = 20; i <= 22; ++i)
            slot(i)->setTimeoutMs(5000);
        m_panel = new AnalysisPanel(m_host, &m_host->window);
        m_panel->setGeometry(9, 84, 761, 358);
        m_host->window.resize(780, 450);
        m_host->window.show();
    }

    // The panel is a child of the host's window, so it is deleted first; otherwise the host's
    // teardown would already have deleted it and the delete here would be a second one.
    void cleanup() {
        delete m_panel;
        delete m_host;
        delete m_dialogs;
        delete m_proxy;
    }

    // Object names, captions and check states as the panel builds them; whois starts unchecked and
    // both keyword boxes start with the placeholder.
    void layoutAndInitialState() {
        QCOMPARE(m_panel->objectName(), QStringLiteral("Frame3"));
        struct Box {
            const char* name;
            QString caption;
            bool checked;
        };
        const QList<Box> boxes{{"Check1", "页面关键词密度", true},
                               {"Check2", "网页 META 信息检测", true},
                               {"chkKeyword2", "关键词是否在百度首页", true}};
        for (const Box& b : boxes) {
            auto* c = m_panel->findChild<QCheckBox*>(QLatin1String(b.name));
            QVERIFY2(c, b.name);
            QCOMPARE(c->text(), b.caption);
            QCOMPARE(c->isChecked(), b.checked);
        }
        QCheckBox* whois = m_panel->findChild<QCheckBox*>("chkWhois");
        QVERIFY(whois->text().startsWith(QStringLiteral("Whois信息(")));
        QVERIFY(whois->text().contains(QStringLiteral("www.")));
        QVERIFY(!whois->isChecked());
        for (const char* name : {"Text3", "txtKeyword2"})
            QCOMPARE(m_panel->findChild<QLineEdit*>(name)->text(), Placeholder);
        ReportBox* text2 = m_panel->findChild<ReportBox*>("Text2");
        QCOMPARE(text2, m_panel->reportBox());
        QVERIFY(text2->isReadOnly());
        QVERIFY(text2->toPlainText().isEmpty());
        QCOMPARE(text2->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // Two rows of controls, the report box filling the rest.
        const int row1 = m_panel->densityCheck()->y();
        for (QWidget* w : {(QWidget*)m_panel->densityKeywordEdit(), (QWidget*)m_panel->metaCheck(),
                           (QWidget*)whois})
            QCOMPARE(w->y(), row1);
        QCOMPARE(m_panel->frontPageKeywordEdit()->y(), m_panel->frontPageCheck()->y());
        // The second row starts at or below the first row's top plus the density box's height, so
        // the rows do not overlap.
        QVERIFY(m_panel->frontPageCheck()->y() > row1 + m_panel->densityCheck()->height() - 1);
        QVERIFY(text2->y() >= m_panel->frontPageKeywordEdit()->geometry().bottom());
        QCOMPARE(text2->width(), m_panel->width());
        // geometry().bottom() is y + height - 1, so the box's last pixel row is the panel's last
        // one.
        QCOMPARE(text2->geometry().bottom(), m_panel->height() - 1);
        QList<QWidget*> row{m_panel->densityCheck(), m_panel->densityKeywordEdit(),
                            m_panel->metaCheck(), whois};
        // Each control of the first row starts right of the previous one's right edge.
        for (int i = 1; i < row.size(); ++i)
            QVERIFY(row[i]->x() > row[i - 1]->geometry().right());
        // No direct child sticks out of the panel; a failure names the child.
        for (QWidget* w : m_panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(m_panel->rect().contains(w->geometry()), qPrintable(w->objectName()));
    }

    // The box gives its text back exactly as written, CR LF included.
    void reportBoxKeepsLineBreaks() {
        ReportBox* box = m_panel->reportBox();
        box->setPlainText(QStringLiteral("a\r\n"));
        box->append(QStringLiteral("b\tc\r\n\r\nd"));
        QCOMPARE(box->toPlainText(), QStringLiteral("a\r\nb\tc\r\n\r\nd"));
        QCOMPARE(box->property("plainText").toString(), box->toPlainText());
        // The four blocks are a, b TAB c, the empty line and d.
        QCOMPARE(box->document()->blockCount(), 4);
        // Written around it, the box reads what the document holds.
        static_cast<QPlainTextEdit*>(box)->setPlainText(QStringLiteral("x\r\ny"));
        // Through the base class the CR is dropped and the text reads x LF y.
        QCOMPARE(box->toPlainText(), QStringLiteral("x\ny"));
        // append() adds no line break of its own; the CR LF here comes from its argument and is
        // kept.
        box->append(QStringLiteral("\r\nz"));
        QCOMPARE(box->toPlainText(), QStringLiteral("x\ny\r\nz"));
    }

    void placeholdersAndMirroring() {
        // Focus changes take effect only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&m_host->window));
        QLineEdit* text3 = m_panel->densityKeywordEdit();
        QLineEdit* keyword2 = m_panel->frontPageKeywordEdit();
        text3->setFocus();
        QTRY_VERIFY(text3->hasFocus());
        // Taking the focus empties the placeholder.
        QCOMPARE(text3->text(), QString());
        // The other box keeps its placeholder until it gets the focus.
        QCOMPARE(keyword2->text(), Placeholder);
        QTest::keyClicks(text3, QStringLiteral("seo"));
        // The mirror replaces the other box's whole text, placeholder included, even though that
        // box never had the focus.
        QCOMPARE(keyword2->text(), QStringLiteral("seo"));

        // Tab into the other box: its release lands there and copies nothing back.
        m_panel->frontPageCheck()->setFocus();
        QTRY_VERIFY(m_panel->frontPageCheck()->hasFocus());
        QTest::keyPress(m_panel->frontPageCheck(), Qt::Key_Tab);
        QTRY_VERIFY(keyword2->hasFocus());
        QTest::keyRelease(keyword2, Qt::Key_Tab);
        QCOMPARE(text3->text(), QStringLiteral("seo"));
        QCOMPARE(keyword2->text(), QStringLiteral("seo"));
        QTest::keyClick(keyword2, Qt::Key_End); // focus by Tab selected everything
        QTest::keyClicks(keyword2, QStringLiteral("2"));
        QCOMPARE(text3->text(), QStringLiteral("seo2"));

        // Text that arrives without a key (an input method, a paste) is mirrored too.
        keyword2->insert(QStringLiteral("优化"));
        QCOMPARE(text3->text(), QStringLiteral("seo2优化"));

        // Each direction only while the receiving report is on.
        m_panel->densityCheck()->setChecked(false);
        QTest::keyClicks(keyword2, QStringLiteral("x"));
        // Density is off, so keyword2 gains x while text3 stays as it was.
        QCOMPARE(text3->text(), QStringLiteral("seo2优化"));
        m_panel->frontPageCheck()->setChecked(false);
        QTest::keyClicks(text3, QStringLiteral("y"));
        // Both reports are off now: text3 alone gains y, and keyword2 keeps its earlier text plus
        // x.
        QCOMPARE(keyword2->text(), QStringLiteral("seo2优化x"));

        // A typed keyword is not cleared by the focus.
        text3->clearFocus();
        text3->setFocus();
        QTRY_VERIFY(text3->hasFocus());
        QCOMPARE(text3->text(), QStringLiteral("seo2优化y"));
    }

    // Every request as it goes out, and the blocks in the order their replies
    // complete.
    void queryInOrderOfReplies_data() {
        QTest::addColumn<int>("pageDelay");
        QTest::addColumn<int>("baiduDelay");
        QTest::addColumn<int>("whoisDelay");
        QTest::addColumn<QString>("expected");
        // Delays of 0, 250 and 500 ms: the page first, then the front page, then whois.
        QTest::newRow("page, front page, whois")
            << 0 << 250 << 500 << DensityBlock + MetaBlock + FrontBlock + WhoisBlock;
        // A report after the whois one starts on the line of its closing text.
        QTest::newRow("whois, front page, page")
            << 500 << 250 << 0 << WhoisBlock + FrontBlock + DensityBlock + MetaBlock;
        // The page's reply always yields the density and META blocks together, in that order.
        QTest::newRow("front page, page, whois")
            << 250 << 0 << 500 << FrontBlock + DensityBlock + MetaBlock + WhoisBlock;
    }
    void queryInOrderOfReplies() {
        QFETCH(int, pageDelay);
        QFETCH(int, baiduDelay);
        QFETCH(int, whoisDelay);
        QFETCH(QString, expected);
        routeAll(pageDelay, baiduDelay, whoisDelay);
        prepare(QStringLiteral("  www.example.com "));
        // Text put in the box beforehand, to show that starting the query empties it at once.
        m_panel->reportBox()->setPlainText(QStringLiteral("正在查询...\r\n"));
        m_panel->runQuery();
        QVERIFY(report().isEmpty());
        // The address is trimmed before the front-page search uses it.
        QCOMPARE(m_panel->query()->frontPageSite(), QStringLiteral("www.example.com"));
        QVERIFY(settle(3));
        QTRY_COMPARE(report(), expected);

        QCOMPARE(m_proxy->requestCount(), 3);
        struct Sent {
            QString host;
            QByteArray pathAndQuery;
        };
        // Each of the three hosts got exactly one GET with its expected path and query.
        for (const Sent& s : {Sent{"www.example.com", "/"}, Sent{"www.baidu.com", BaiduPath},
                              Sent{"whois.webhosting.info", WhoisPath}}) {
            const auto rs = m_proxy->requestsTo(s.host);
            QCOMPARE(rs.size(), 1);
            QCOMPARE(rs[0].method, QByteArray("GET"));
            QCOMPARE(rs[0].pathAndQuery, s.pathAndQuery);
            // Plain requests: none of the browser header lines.
            QVERIFY(rs[0].linesNamed({"Referer"}).isEmpty());
            QVERIFY(!rs[0].header("User-Agent").contains("MSIE"));
        }
        // A complete run shows no dialog.
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    void checkBoxesOffAndAddressWithoutDot() {
        m_proxy->route("intranet", "/", R::ok(fixture("page_gbk.html")));
        m_host->address = QStringLiteral("intranet");
        m_panel->densityKeywordEdit()->setText(QStringLiteral("seo"));
        m_panel->densityCheck()->setChecked(false);
        m_panel->metaCheck()->setChecked(false);
        m_panel->whoisCheck()->setChecked(true);
        // A padded placeholder still counts as no keyword, so no front-page search is sent.
        m_panel->frontPageKeywordEdit()->setText(QStringLiteral("  请输入关键词 "));
        QSignalSpy done(slot(20), &net::TransferSlot::finished);
        m_panel->runQuery();
        // Neither the whois (no dot) nor the front page (placeholder) asked.
        QVERIFY(!slot(21)->isBusy());
        QVERIFY(!slot(22)->isBusy());
        QVERIFY(done.wait(5000));
        // The page was answered, yet with both page reports off nothing is written.
        QVERIFY(done.first().at(0).value<net::TransferResult>().answered());
        QCOMPARE(m_proxy->requestCount(), 1);
        QCOMPARE(m_proxy->requests()[0].host, QStringLiteral("intranet"));
        QCOMPARE(report(), QString());
    }

    void densityOnlyOrMetaOnly() {
        m_proxy->route("www.example.com", "/", R::ok(fixture("page_gbk.html")));
        m_host->address = QStringLiteral("www.example.com");
        m_panel->frontPageCheck()->setChecked(false);
        m_panel->densityKeywordEdit()->setText(QStringLiteral("SEO"));
        m_panel->metaCheck()->setChecked(false);
        m_panel->runQuery();
        // Only the density block: META and the front page are off, and whois is unchecked by
        // default.
        QTRY_COMPARE(report(), DensityBlock);

        // A keyword that is no valid pattern: no density report, META still.
        m_panel->metaCheck()->setChecked(true);
        // The unbalanced parenthesis is what makes the keyword an invalid pattern.
        m_panel->densityKeywordEdit()->setText(QStringLiteral("seo("));
        m_panel->runQuery();
        // The earlier DensityBlock is gone as well, so the second query emptied the box before its
        // answer came.
        QTRY_COMPARE(report(), MetaBlock);
    }

    void whoisWithoutRecord() {
        m_proxy->route("whois.webhosting.info", WhoisPath,
                       R::ok("<html>No matching record.</html>"));
        m_proxy->route("www.example.com", "/", R::ok("<html></html>"));
        m_host->address = QStringLiteral("www.example.com");
        m_panel->metaCheck()->setChecked(false);
        m_panel->frontPageCheck()->setChecked(false);
        m_panel->whoisCheck()->setChecked(true);
        m_panel->runQuery();
        // Two requests here: the page and the whois.
        QVERIFY(settle(2));
        // Without a record the block holds only the not-found text, with no closing line after it.
        QTRY_COMPARE(report(), blockOf(QStringLiteral("whois信息不存在")));
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    void whoisInAnotherLayout() {
        // A .com.cn address gives the comcn=yes flag.
        m_proxy->route("whois.webhosting.info",
                       "/cgi-bin/Whois.cgi?domain=example&comcn=yes&refer=",
                       R::ok("<html>whois example.com.cn</html>"));
        // The page never answers, so only the whois reply can arrive.
        m_proxy->route("www.example.com.cn", "/", R::stall());
        m_host->address = QStringLiteral("www.example.com.cn");
        m_panel->whoisCheck()->setChecked(true);
        m_panel->runQuery();
        // This whois answer makes the panel show one Ok box with the text "no" and write nothing
        // to the report.
        QTRY_COMPARE(m_dialogs->shown.size(), 1);
        QCOMPARE(m_dialogs->shown[0].text, QStringLiteral("no"));
        QCOMPARE(m_dialogs->shown[0].buttons, dialogs::Buttons::Ok);
        QCOMPARE(report(), QString());
        // Ends the stalled page request before cleanup deletes the host.
        slot(20)->cancel();
    }

    // The report names the keyword the box holds when the answer arrives,
    // and looks for the address as typed.
    void frontPageAfterKeywordChanged() {
        m_proxy->route("www.baidu.com", BaiduPath, R::delayed(200, fixture("baidu_result.html")));
        // The page stalls; only the search reply arrives, after 200 ms.
        m_proxy->route("WWW.Example.com", "/", R::stall());
        m_host->address = QStringLiteral(" WWW.Example.com ");
        m_panel->frontPageKeywordEdit()->setText(QStringLiteral("站长 工具"));
        m_panel->runQuery();
        // Changed after the request went out with the old keyword's path; the report is written
        // with the new one, trimmed.
        m_panel->frontPageKeywordEdit()->setText(QStringLiteral("  新词 "));
        QTRY_COMPARE(report(), blockOf(QStringLiteral(
                                   "关键词 新词 在百度的收录结果首页没有出现 WWW.Example.com :(")));
        slot(20)->cancel();
    }

    // A second press while the page is still on its way sends nothing new;
    // the earlier answer fills the emptied box.
    void secondPressWhileBusy() {
        m_proxy->route("www.example.com", "/", R::delayed(300, fixture("page_gbk.html")));
        m_host->address = QStringLiteral("www.example.com");
        m_panel->frontPageCheck()->setChecked(false);
        m_panel->densityKeywordEdit()->setText(QStringLiteral("SEO"));
        m_panel->runQuery();
        // The page request must be on its way before the second press.
        QVERIFY(m_proxy->waitForRequests(1));
        m_panel->reportBox()->setPlainText(QStringLiteral("正在查询...\r\n"));
        // The second press empties the box but sends no new request.
        m_panel->runQuery();
        QVERIFY(report().isEmpty());
        // The first request's reply fills the box with both page blocks.
        QTRY_COMPARE(report(), DensityBlock + MetaBlock);
        QCOMPARE(m_proxy->requestCount(), 1);
    }

    // Answers add their blocks in the order they arrive: the page's, then a
    // front-page answer right behind it.
    void blocksInTheOrderAnswersArrive() {
        // The panel is rebuilt after this connection, so this handler is connected before any
        // connection the new panel makes.
        delete m_panel;
        m_panel = nullptr;
        connect(&m_host->siteSlotGroup, &net::SlotGroup::finished, this,
                [this](const net::TransferResult& r) {
                    // Reacts only to slot 20's answered page.
                    if (r.index != 20 || !r.answered()) return;
                    // Queued, so slot 22's finished signal is emitted only after the page's
                    // finished signal has been handled.
                    QMetaObject::invokeMethod(
                        slot(22),
                        [this] {
                            // A result with only its index and outcome set stands in for a
                            // front-page answer; slot 22 never sent a request.
                            net::TransferResult front;
                            front.index = 22;
                            front.outcome = net::Outcome::Answered;
                            emit slot(22)->finished(front);
                        },
                        Qt::QueuedConnection);
                });
        m_panel = new AnalysisPanel(m_host, &m_host->window);
        m_proxy->route("www.example.com", "/", R::ok(fixture("page_gbk.html")));
        m_host->address = QStringLiteral("www.example.com");
        m_panel->densityKeywordEdit()->setText(QStringLiteral("SEO"));
        m_panel->frontPageCheck()->setChecked(false);
        m_panel->frontPageKeywordEdit()->setText(QStringLiteral("k"));
        m_panel->runQuery();
        // The front-page answer stood in for here has an empty body.
        const QString front = blockOf(QStringLiteral("关键词 k 在百度的收录结果首页出现  ^_^"));
        QTRY_COMPARE(report(), DensityBlock + MetaBlock + front);
    }

    // A new query right after an answer: the box shows the new query's
    // answer alone.
    void newQueryRightAfterAnAnswer() {
        delete m_panel;
        m_panel = nullptr;
        // Lets the handler start only one second query.
        bool again = true;
        connect(&m_host->siteSlotGroup, &net::SlotGroup::finished, this,
                [this, &again](const net::TransferResult& r) {
                    if (r.index != 20 || !r.answered() || !again) return;
                    again = false;
                    // Queued, so the second query starts only after the first answer's finished
                    // signal has been handled.
                    QMetaObject::invokeMethod(m_panel, &AnalysisPanel::runQuery,
                                              Qt::QueuedConnection);
                });
        m_panel = new AnalysisPanel(m_host, &m_host->window);
        // The title comes after several chunks of the body.
        const QByteArray page = "<html>" + QByteArray(100 * 1024, ' ') + "<title>late</title>";
        m_proxy->route("www.example.com", "/", R::ok(page));
        m_host->address = QStringLiteral("www.example.com");
        m_panel->frontPageCheck()->setChecked(false);
        m_panel->runQuery();
        QTRY_VERIFY(!report().isEmpty());
        // Two page requests, one per query.
        QCOMPARE(m_proxy->requestCount(), 2);
        // No density block, because the density box still holds its placeholder; keywords and
        // description get their not-found advice.
        QCOMPARE(report(),
                 blockOf(QStringLiteral("标题(Title)：late\t符合优化标准\r\n\r\n"
                                        "关键词(keywords)未找到。建议设置关键词\r\n\r\n"
                                        "描述(Description)：未找到。建议设置网站描述\r\n\r\n")));
    }

    // Through the main window's query button on the fourth tab.
    void fromTheQueryButton() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The window's paths point into a temporary directory that is removed when the test ends.
        paths::init(dir.path());
        routeAll(0, 100, 200);
        MainWindow w;
        w.show();
        w.selectTab(MainWindow::TabAnalysis);
        // The same 5000 ms timeouts for the window's own slots.
        for (int i = 20; i <= 22; ++i)
            w.siteSlots()->at(i)->setTimeoutMs(5000);
        AnalysisPanel* panel = w.analysisPanel();
        QVERIFY(panel->isVisible());
        QPushButton* query = w.findChild<QPushButton*>("cmdQuery");

        // An address of spaces only leaves nothing but the in-progress text in the box.
        w.addressBox()->setEditText(QStringLiteral("   "));
        QTest::mouseClick(query, Qt::LeftButton);
        QCOMPARE(panel->reportBox()->toPlainText(), QStringLiteral("正在查询...\r\n"));

        w.addressBox()->setEditText(QStringLiteral("www.example.com"));
        panel->densityKeywordEdit()->setText(QStringLiteral("SEO"));
        panel->frontPageKeywordEdit()->setText(QStringLiteral("站长 工具"));
        panel->whoisCheck()->setChecked(true);
        QTest::mouseClick(query, Qt::LeftButton);
        // A real address empties the box at once.
        QVERIFY(panel->reportBox()->toPlainText().isEmpty());
        // Delays of 0, 100 and 200 ms give the blocks in the order page, front page, whois.
        QTRY_COMPARE_WITH_TIMEOUT(panel->reportBox()->toPlainText(),
                                  DensityBlock + MetaBlock + FrontBlock + WhoisBlock, 8000);
        // When TARNICK_SHOTS names a directory, a screenshot of the window is saved there as
        // analysis.png.
        const QString out = qEnvironmentVariable("TARNICK_SHOTS");
        if (!out.isEmpty()) QVERIFY(w.grab().save(out + "/analysis.png"));
    }
};

// Creates the application object these widget tests need and runs every private slot as a test.
QTEST_MAIN(TestAnalysisPanel)
#include "test_analysispanel.moc"
