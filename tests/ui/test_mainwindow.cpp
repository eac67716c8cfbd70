/*
 * Tests the main window through QtTest: each test builds a MainWindow, calls load(), then checks
 * widgets found by object name, their geometry, fonts and accessible names, and the requests a
 * FixtureProxy records. initTestCase points paths at a temporary directory once for the run. init
 * deletes config.ini before every test function and data row, so each window starts with no stored
 * settings unless the test writes some with writeIni. Tabs other than the first build their
 * containers only when selected, so tests that inspect those containers call selectTab first.
 * Tests that count requests install the proxy before the requests they count are sent.
 */
#include "analysis/analysispanel.h"
#include "app/ini.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "fixtureproxy.h"
#include "friendlinks/friendlinkspanel.h"
#include "net/hosts.h"
#include "net/transferslot.h"
#include "services/definitions.h"
#include "services/requests.h"
#include "site/sitepanel.h"
#include "start/skin.h"
#include "ui/balloontip.h"
#include "ui/layout.h"
#include "update/signature.h"
#include "update/updater.h"
#include "window/mainwindow.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// Records what the window asks the system browser to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URLs in the order the handler received them; pictureLinksOpenTheBrowser relies on index 0
    // coming from Picture1 and index 1 from Picture2.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler calls this slot by its name, "open", passing the URL that
    // was asked for.
    void open(const QUrl& url) { opened.append(url); }
};

// Holds one QTemporaryDir for the whole run; its path becomes the config root, and each test
// function builds its own window, proxy or fake dialogs on the stack.
class TestMainWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Valid only after paths::init has run in initTestCase.
    QString ini() const { return paths::configPath(); }

private slots:
    void initTestCase() {
        // Stops the run before paths::init is handed the path of a directory that could not be
        // created.
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
        // Done once, before the first MainWindow is constructed.
        layout::setUpFonts();
    }
    // Runs before every test function and every data row, so an ini written by one loadUrls row
    // never reaches the next.
    void init() { QFile::remove(ini()); }

    void captionTabsAndSize() {
        MainWindow w;
        w.load();
        QCOMPARE(w.windowTitle(), QStringLiteral("洛岑网络工具箱 - 版本:V1.0.0"));
        auto* tabs = w.findChild<QTabBar*>(QStringLiteral("Tab1"));
        QVERIFY(tabs);
        const QStringList expected{"收录/排名/PR", "IP/手机号归属",  "友情链接查询",
                                   "网站优化分析", "关键词排名查询", "超级转换工具"};
        QCOMPARE(tabs->count(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(tabs->tabText(i), expected[i]);
        // After load() the site tab is the current one.
        QCOMPARE(w.currentTab(), int(MainWindow::TabSite));
        // Equal minimum and maximum sizes make the window fixed; frameLayout checks that size as
        // 798 by 611.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        for (const char* name :
             {"Label10", "cmbAddr", "cmdQuery", "cmdManage", "Label18", "lblUpdate", "Label2",
              "Picture1", "Picture2", "Frame1(1)", "Frame2"})
            QVERIFY2(w.findChild<QWidget*>(QString::fromLatin1(name)), name);
        // The other tabs are built when first shown, each once.
        const char* later[] = {"Frame1(2)", "Frame1(3)",    "Lv1",   "Frame3",
                               "Text2",     "framKeywords", "Frame4"};
        // Before any selectTab call, none of these widgets exists yet.
        for (const char* name : later)
            QVERIFY2(!w.findChild<QWidget*>(QString::fromLatin1(name)), name);
        // Two passes over all six tabs: the second pass finds every container already built, and
        // the count of exactly one per name below proves none is built twice.
        for (int pass = 0; pass < 2; ++pass)
            for (int tab = MainWindow::TabSite; tab <= MainWindow::TabTools; ++tab)
                w.selectTab(tab);
        for (const char* name : later)
            QCOMPARE(w.findChildren<QWidget*>(QString::fromLatin1(name)).size(), 1);
        // The logos fill their pictures exactly.
        for (const QString& name : {QStringLiteral("Picture1"), QStringLiteral("Picture2"),
                                    QStringLiteral("rankLogo(0)"), QStringLiteral("rankLogo(1)"),
                                    QStringLiteral("rankLogo(2)"), QStringLiteral("rankLogo(3)")}) {
            auto* logo = w.findChild<QLabel*>(name);
            QVERIFY2(logo && !logo->pixmap().isNull(), qPrintable(name));
            // Pixmap and label are the same size, so the logo is neither padded nor cropped.
            QCOMPARE(logo->pixmap().size(), logo->size());
        }
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label18"))->text(),
                 QStringLiteral("打字也能赚钱了，支付宝日结帐，童叟无欺！"));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label10"))->text(),
                 QStringLiteral("http://"));
    }

    // Places from the layout's twips (15 to a pixel); -1 where the size is free.
    void frameLayout_data() {
        // Per row: the tab to select (1 is the site tab), the object name, and the expected
        // rectangle; x is always compared, and -1 in y, width or height skips that comparison.
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        // At 15 twips to a pixel, x 25 stands for 375 twips and width 234 for 3,510.
        QTest::newRow("Picture1") << 1 << "Picture1" << QRect(25, 12, 234, 60);
        QTest::newRow("Picture2") << 1 << "Picture2" << QRect(315, 12, 468, 60);
        // The tab bar's height is left to the style.
        QTest::newRow("Tab1") << 1 << "Tab1" << QRect(5, 85, 788, -1);
        QTest::newRow("Frame1(1)") << 1 << "Frame1(1)" << QRect(9, 110, -1, -1);
        QTest::newRow("cmbAddr") << 1 << "cmbAddr" << QRect(194, 20, 296, -1);
        QTest::newRow("cmdQuery") << 1 << "cmdQuery" << QRect(493, 20, -1, -1);
        QTest::newRow("cmdManage") << 1 << "cmdManage" << QRect(557, 20, -1, -1);
        QTest::newRow("Label18") << 1 << "Label18" << QRect(9, 63, -1, -1);
        QTest::newRow("Frame2") << 1 << "Frame2" << QRect(10, 84, -1, -1);
        QTest::newRow("lblUpdate") << 1 << "lblUpdate" << QRect(7, 563, -1, -1);
        QTest::newRow("Label2") << 1 << "Label2" << QRect(432, 563, -1, -1);
        QTest::newRow("Frame1(2)") << 2 << "Frame1(2)" << QRect(9, 110, -1, -1);
        QTest::newRow("Frame1(3)") << 3 << "Frame1(3)" << QRect(10, 84, -1, -1);
        // Frame3 and Frame4 are checked for x only; their y is free.
        QTest::newRow("Frame3") << 4 << "Frame3" << QRect(9, -1, -1, -1);
        QTest::newRow("Frame4") << 6 << "Frame4" << QRect(9, -1, -1, -1);
    }
    void frameLayout() {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        MainWindow w;
        w.load();
        // The fixed size every row's positions are measured against.
        QCOMPARE(w.size(), QSize(798, 611));
        w.selectTab(tab);
        auto* c = w.findChild<QWidget*>(name);
        QVERIFY(c);
        // isVisibleTo(&w) rather than isVisible(), because the window is never shown in this test.
        QVERIFY(c->isVisibleTo(&w));
        QCOMPARE(c->x(), rect.x());
        if (rect.y() >= 0) QCOMPARE(c->y(), rect.y());
        if (rect.width() >= 0) QCOMPARE(c->width(), rect.width());
        if (rect.height() >= 0) QCOMPARE(c->height(), rect.height());
        // Nothing of the frame sticks out of the window or below the tab pane.
        const QRect inWindow(c->mapTo(&w, QPoint(0, 0)), c->size());
        QVERIFY(w.rect().contains(inWindow));
        // lblUpdate and Label2 start at y 563, below the 561 limit, so they are exempt, as are the
        // pictures.
        if (name != "lblUpdate" && name != "Label2" && !name.startsWith("Picture"))
            QVERIFY2(inWindow.bottom() <= 561, qPrintable(QString::number(inWindow.bottom())));
    }

    // Reaches the list through friendLinksPanel() without selecting its tab, so it is measured as
    // it is built, before any showing.
    void friendLinkColumns() {
        MainWindow w;
        w.load();
        // Built hidden: the last column has not stretched to the list's width.
        auto* lv = w.friendLinksPanel()->findChild<QTreeWidget*>(QStringLiteral("Lv1"));
        QVERIFY(lv);
        QStringList headers;
        for (int i = 0; i < lv->columnCount(); ++i)
            headers << lv->headerItem()->text(i);
        QCOMPARE(headers, QStringList({"序号", "本站友情链接列表", "百度收录", "百度快照", "GGPR",
                                       "alexa", "有无反链"}));
        // 550 and 2,800 twips; the other five keep the default width.
        QCOMPARE(lv->columnWidth(0), 36);
        QCOMPARE(lv->columnWidth(1), 186);
        // Columns 3 to 6 are compared with column 2 rather than with a number, so the check holds
        // whatever default width the style gives.
        for (int i = 3; i < 7; ++i)
            QCOMPARE(lv->columnWidth(i), lv->columnWidth(2));
    }

    // load() must create exactly 22 site slots, Inet1(1) to Inet1(22), plus the inetUpdate slot,
    // and must send only the start-up GET and the update check.
    void loadCreatesSlotsAndAsksForTheStartPage() {
        FixtureProxy proxy;
        proxy.install();
        MainWindow w;
        // A release key, so that the update check goes out whatever the build
        // was configured with; nothing is verified here.
        w.updater()->setPublicKey(QByteArray(update::PublicKeySize, 'k'));
        // The spy is attached before load(), so a finished signal from any site slot from that
        // point on is caught.
        QSignalSpy inet1(w.siteSlots(), &net::SlotGroup::finished);
        w.load();
        for (int i = 1; i <= 22; ++i)
            QVERIFY2(w.findChild<net::TransferSlot*>(QStringLiteral("Inet1(%1)").arg(i)),
                     qPrintable(QString::number(i)));
        // The missing 23rd slot proves the count is exactly 22.
        QVERIFY(!w.findChild<net::TransferSlot*>(QStringLiteral("Inet1(23)")));
        QVERIFY(w.findChild<net::TransferSlot*>(QStringLiteral("inetUpdate")));

        // One plain GET of the maker's start-up page, without the browser
        // header lines; its answer (here a 404) reaches no site slot.
        QVERIFY(proxy.waitForRequests(1));
        const auto sent = proxy.requestsTo(hosts::host(hosts::Role::MakerStartup));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QVERIFY(!sent.first().header("Accept").contains("image/gif"));
        QVERIFY(!sent.first().header("User-Agent").contains("MSIE"));
        // Any finished signal within 300 ms would mean the start-up answer had reached a site
        // slot.
        QVERIFY(!inet1.wait(300));
        // Besides it only the update check, on its own slot.
        QCOMPARE(proxy.requestCount(), 2);
        const auto check = proxy.requestsTo(hosts::host(hosts::Role::MakerUpdate));
        QCOMPARE(check.size(), 1);
        QCOMPARE(check.first().target,
                 QByteArray("http://update.luocen.invalid:81/tarnick/tarnick.txt"));
    }

    void unloadCancelsTheUpdateTransfer() {
        FixtureProxy proxy;
        proxy.install();
        // A delayed reply keeps the update transfer running long enough for the window to be
        // closed in the middle of it.
        proxy.route(hosts::host(hosts::Role::MakerUpdate), QStringLiteral("/tarnick/tarnick.txt"),
                    FixtureProxy::Reply::delayed(200, "1.0.1"));
        MainWindow w;
        w.updater()->setPublicKey(QByteArray(update::PublicKeySize, 'k'));
        QSignalSpy update(w.updateSlot(), &net::TransferSlot::finished);
        w.load();
        // The check goes out once the window has drawn itself, not within load().
        QVERIFY(!w.updateSlot()->isBusy());
        QTRY_VERIFY(w.updateSlot()->isBusy());
        QVERIFY(proxy.waitForRequests(2));
        // Closing the window must cancel the transfer: the slot is idle at once, and no finished
        // signal follows within 600 ms.
        w.close();
        QVERIFY(!w.updateSlot()->isBusy());
        QVERIFY(!update.wait(600));
    }

    void loadUrls_data() {
        // urls is stored bar-separated under [common]; a null QString in urls or defurl means the
        // key is not written at all.
        QTest::addColumn<QString>("urls");
        QTest::addColumn<QString>("defurl");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("default picked") << "a|b|c"
                                        << "b" << QStringList{"a", "b", "c"} << "b";
        QTest::newRow("single, no default")
            << "www.站长.com" << QString() << QStringList{"www.站长.com"} << "www.站长.com";
        // The trailing bar yields an empty third item; with no default, the first item is shown.
        QTest::newRow("trailing bar") << "a|b|" << QString() << QStringList{"a", "b", ""} << "a";
        // With no urls key, the box is empty and shows no text.
        QTest::newRow("nothing stored") << QString() << QString() << QStringList{} << "";
    }
    void loadUrls() {
        QFETCH(QString, urls);
        QFETCH(QString, defurl);
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        // isNull, not isEmpty, tells "key absent" apart from "key empty".
        if (!urls.isNull()) writeIni(QStringLiteral("common"), QStringLiteral("urls"), urls, ini());
        if (!defurl.isNull())
            writeIni(QStringLiteral("common"), QStringLiteral("defUrl"), defurl, ini());
        MainWindow w;
        w.load();
        QStringList got;
        for (int i = 0; i < w.addressBox()->count(); ++i)
            got << w.addressBox()->itemText(i);
        QCOMPARE(got, items);
        QCOMPARE(w.addressBox()->currentText(), text);
        // A reload after the list changed shows the new list only.
        writeIni(QStringLiteral("common"), QStringLiteral("urls"), QStringLiteral("x"), ini());
        writeIni(QStringLiteral("common"), QStringLiteral("defurl"), QString(), ini());
        // A count of exactly one proves the earlier items were cleared rather than appended to.
        w.loadUrls();
        QCOMPARE(w.addressBox()->count(), 1);
        QCOMPARE(w.addressBox()->currentText(), QStringLiteral("x"));
    }

    // Per row, the tab and the containers that must be visible on it; every other name in the list
    // of seven must be hidden.
    void tabsShowTheirContainers_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("site") << 1 << QStringList{"Frame1(1)", "Frame2"};
        QTest::newRow("lookup") << 2 << QStringList{"Frame1(2)"};
        QTest::newRow("friend links") << 3 << QStringList{"Frame1(1)", "Frame1(3)"};
        QTest::newRow("analysis") << 4 << QStringList{"Frame1(1)", "Frame3"};
        QTest::newRow("keyword") << 5 << QStringList{"Frame1(1)", "framKeywords"};
        QTest::newRow("tools") << 6 << QStringList{"Frame4"};
    }
    void tabsShowTheirContainers() {
        QFETCH(int, tab);
        QFETCH(QStringList, shown);
        MainWindow w;
        w.load();
        // Every tab visited once, so that every container exists.
        for (int t = MainWindow::TabSite; t <= MainWindow::TabTools; ++t)
            w.selectTab(t);
        w.selectTab(tab);
        const QStringList all{"Frame1(1)", "Frame1(2)", "Frame1(3)",   "Frame2",
                              "Frame3",    "Frame4",    "framKeywords"};
        for (const QString& name : all) {
            auto* c = w.findChild<QWidget*>(name);
            QVERIFY2(c, qPrintable(name));
            // Visible exactly when the row names the container.
            QCOMPARE(c->isVisibleTo(&w), shown.contains(name));
        }
    }

    // An address made only of blanks sends nothing and only marks the analysis text as busy.
    void emptyAddressOnlyResetsText2() {
        MainWindow w;
        w.load();
        // Installed after load(); its count must still be zero after the click.
        FixtureProxy proxy;
        proxy.install();
        w.addressBox()->setEditText(QStringLiteral("   "));
        w.onQueryClicked();
        // The analysis tab, built after the click, shows it too.
        QVERIFY(!w.findChild<QPlainTextEdit*>(QStringLiteral("Text2")));
        QCOMPARE(
            w.analysisPanel()->findChild<QPlainTextEdit*>(QStringLiteral("Text2"))->toPlainText(),
            QStringLiteral("正在查询...\n"));
        // No search URL is taken, and the site panel keeps its default title.
        QVERIFY(w.sitePanel()->searchUrl().isEmpty());
        QCOMPARE(w.sitePanel()->title(), QStringLiteral("查询结果"));
        QCOMPARE(proxy.requestCount(), 0);
    }

    // Enter in the address box is the query button: on the first tab the site
    // overview asks its sixteen services and the PageRank service.
    void enterOnSiteTabRunsTheSiteQuery() {
        FixtureProxy proxy;
        proxy.install();
        MainWindow w;
        w.load();
        QVERIFY(proxy.waitForRequests(1)); // the start-up page
        // Forgets the start-up request, so the counts below cover only the query.
        proxy.clearRequests();
        w.addressBox()->setEditText(QStringLiteral("http://Tarnick-Demo.cn"));
        QTest::keyClick(w.addressBox()->lineEdit(), Qt::Key_Return);
        // The scheme is removed and the host keeps its capitals.
        QCOMPARE(w.sitePanel()->searchUrl(), QStringLiteral("Tarnick-Demo.cn"));
        // Seventeen requests: sixteen services plus PageRank.
        QVERIFY(proxy.waitForRequests(17));
        QCOMPARE(proxy.requestsTo(QStringLiteral("www.baidu.com")).size(), 2);
        QCOMPARE(proxy.requestsTo(hosts::host(hosts::Role::GooglePageRank)).size(), 1);
    }

    // What is broken in the user's engines.json is told once, in a box over
    // the window, when the first query reads the definitions; the built-in
    // definitions stand in for it.
    void brokenDefinitionsToldOnceOverTheWindow() {
        FixtureProxy proxy;
        proxy.install();
        // Answers the baidu site query from a fixture page; the "1234567" expected in the cell
        // comes from it.
        proxy.routePrefix(
            "www.baidu.com", "/s?wd=site",
            FixtureProxy::Reply::ok(FixtureProxy::fixture("site/s04_baidu_site.html")));
        const QString file = services::Definitions::userFilePath();
        // Removes the user file and reloads the definitions even when a check returns early, so
        // later tests see only the built-in definitions.
        const auto removeFile = qScopeGuard([&] {
            QFile::remove(file);
            services::Definitions::reload();
        });
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"services\": {\n"
                    " \"baidu-site\": {\n"
                    "  \"patterns\": [\"(unclosed\"]\n"
                    " }\n"
                    "}}\n");
        }
        // Reloads, so the next query reads the broken file.
        services::Definitions::reload();
        // Records message boxes instead of showing them, in dialogs.shown.
        FakeDialogs dialogs;
        MainWindow w;
        w.load();
        // Keeps only the messages about the engine definitions, ignoring any others.
        auto told = [&] {
            QList<dialogs::Message> out;
            for (const dialogs::Message& m : dialogs.shown)
                if (m.text.contains(QStringLiteral("搜索引擎定义"))) out.append(m);
            return out;
        };
        QCOMPARE(told().size(), 0); // not at start
        auto* button = w.findChild<QPushButton*>(QStringLiteral("cmdQuery"));
        w.addressBox()->setEditText(QStringLiteral("example.com"));
        // Two full queries: the second must not add another message, so the count stays at one.
        for (int run = 0; run < 2; ++run) {
            button->click();
            // The in-progress text is set synchronously by the click, before any answer.
            QCOMPARE(w.sitePanel()->cell(0, 0)->text(), QStringLiteral("查询中..."));
            QTRY_COMPARE_WITH_TIMEOUT(w.sitePanel()->cell(0, 0)->text(), QStringLiteral("1234567"),
                                      10000);
            QCOMPARE(told().size(), 1);
        }
        const dialogs::Message m = told().first();
        // The box is parented to the main window.
        QCOMPARE(m.parent, &w);
        QVERIFY2(m.text.contains(QFileInfo(file).absoluteFilePath() +
                                 QStringLiteral("，第 3 行，baidu-site.patterns")),
                 qPrintable(m.text));
    }

    // "查询" runs the selected tab's own query; the lookup tab (which has its
    // own button) and the conversion tab run the site overview.
    void queryButtonRunsTheTabsQuery_data() {
        // siteOverview says whether the button must start the site overview for that tab.
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("siteOverview");
        QTest::newRow("site") << int(MainWindow::TabSite) << true;
        QTest::newRow("lookup") << int(MainWindow::TabLookup) << true;
        QTest::newRow("friend links") << int(MainWindow::TabFriendLinks) << false;
        QTest::newRow("analysis") << int(MainWindow::TabAnalysis) << false;
        QTest::newRow("keyword") << int(MainWindow::TabKeyword) << false;
        QTest::newRow("tools") << int(MainWindow::TabTools) << true;
    }
    void queryButtonRunsTheTabsQuery() {
        QFETCH(int, tab);
        QFETCH(bool, siteOverview);
        FixtureProxy proxy;
        proxy.install();
        MainWindow w;
        w.load();
        w.selectTab(tab);
        w.addressBox()->setEditText(QStringLiteral("www.friend.com"));
        w.findChild<QPushButton*>(QStringLiteral("cmdQuery"))->click();
        // searchUrl is set only when the site overview ran; otherwise it stays empty.
        QCOMPARE(w.sitePanel()->searchUrl(),
                 siteOverview ? QStringLiteral("www.friend.com") : QString());
        if (tab == MainWindow::TabFriendLinks)
            QCOMPARE(w.friendLinksPanel()->friendSiteAddress(), QStringLiteral("www.friend.com"));
    }

    void normalizeAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("site");
        // Blanks are trimmed at both ends and the scheme is removed in any letter case; the host
        // keeps its case and the trailing slash stays.
        QTest::newRow("capital scheme kept host case") << "  HTTP://Www.Example.COM/ "
                                                       << "Www.Example.COM/";
        QTest::newRow("secure scheme loses seven only") << "https://a.com"
                                                        << "/a.com";
        QTest::newRow("bare host") << "a.com/x"
                                   << "a.com/x";
        // Only blanks are trimmed; control characters (a tab, a line break) go
        // wherever they stand.
        QTest::newRow("control characters go") << "\ta.c\r\nom \n"
                                               << "a.com";
    }
    void normalizeAddress() {
        QFETCH(QString, typed);
        QFETCH(QString, site);
        QCOMPARE(site::normalizeAddress(typed), site);
    }

    void pictureLinksOpenTheBrowser() {
        UrlRecorder rec;
        // Routes every http address the window opens to rec.open instead of the system browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &rec, "open");
        MainWindow w;
        w.load();
        for (const char* name : {"Picture1", "Picture2", "Label18"}) {
            auto* pic = w.findChild<QWidget*>(QString::fromLatin1(name));
            // Clicks at (5, 5), inside each widget's top-left corner.
            QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(5, 5));
        }
        // Unset before the checks, so a failing QCOMPARE leaves no handler pointing at rec after
        // it is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(rec.opened.size(), 3);
        for (const QUrl& u : rec.opened)
            QCOMPARE(u.scheme(), QStringLiteral("http"));
        // The two pictures open different addresses; Label18's address is checked only for its
        // scheme.
        QVERIFY(rec.opened[0] != rec.opened[1]);
    }

    void enterOnFriendLinkTabFetchesHomePageOnce() {
        FixtureProxy proxy;
        proxy.install();
        // The delayed reply keeps the first home-page request in flight while the second key press
        // arrives.
        proxy.route(QStringLiteral("www.friend.com"), QStringLiteral("/"),
                    FixtureProxy::Reply::delayed(400, "<html></html>"));
        MainWindow w;
        w.load();
        w.selectTab(MainWindow::TabFriendLinks);
        w.addressBox()->setEditText(QStringLiteral(" Http://www.friend.com "));
        QSignalSpy done(w.siteSlots(), &net::SlotGroup::finished);
        QTest::keyClick(w.addressBox()->lineEdit(), Qt::Key_Return);
        // A second press while the first home page is on its way sends nothing.
        QTest::keyClick(w.addressBox()->lineEdit(), Qt::Key_Enter);
        QVERIFY(done.wait(5000));
        // The home page comes back on slot 19.
        QCOMPARE(done.first().at(0).value<net::TransferResult>().index, 19);
        QVERIFY(done.first().at(0).value<net::TransferResult>().answered());
        const auto sent = proxy.requestsTo(QStringLiteral("www.friend.com"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().pathAndQuery, QByteArray("/"));
        QCOMPARE(w.friendLinksPanel()->friendSiteAddress(), QStringLiteral("www.friend.com"));
        // On this tab the site overview does not run.
        QVERIFY(w.sitePanel()->searchUrl().isEmpty());
    }

    // The program runs with the released skin applied; the frame must keep
    // its fonts and its group titles under it as well as without it.
    void skinnedWindowKeepsFontsAndTitles_data() {
        QTest::addColumn<bool>("skinned");
        QTest::newRow("plain") << false;
        QTest::newRow("skinned") << true;
    }
    void skinnedWindowKeepsFontsAndTitles() {
        QFETCH(bool, skinned);
        // The application palette is saved; the scope guard puts it back, so the skinned row does
        // not carry over into later tests.
        const QPalette plain = qApp->palette();
        const auto unskin = qScopeGuard([&] { qApp->setPalette(plain); });
        if (skinned) attachSkin(*qApp);
        MainWindow w;
        w.load();

        // The address is shown in bold Tahoma 10.5 pt, in the box's edit field too.
        const QFont shown = w.addressBox()->lineEdit()->font();
        QVERIFY(shown.bold());
        // 10.5 points is compared exactly, through pointSizeF.
        QCOMPARE(shown.pointSizeF(), 10.5);
        QCOMPARE(shown.family(), QStringLiteral("Tahoma"));
        // So is the box's list, from the first paint on.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // QTRY, because the box takes the font only once it has been painted.
        QTRY_COMPARE(w.addressBox()->font(), shown);
        QCOMPARE(w.addressBox()->view()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

        for (int tab = MainWindow::TabSite; tab <= MainWindow::TabTools; ++tab) {
            w.selectTab(tab);
            // Only visible group boxes with a title are checked.
            for (QGroupBox* g : w.findChildren<QGroupBox*>()) {
                if (!g->isVisible() || g->title().isEmpty()) continue;
                QStyleOptionGroupBox opt;
                opt.initFrom(g);
                opt.text = g->title();
                opt.lineWidth = 1;
                // Fills the option as a group box does before asking its style, so the rectangle
                // found is the one where the title is drawn.
                opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
                opt.textAlignment = g->alignment();
                const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                               QStyle::SC_GroupBoxLabel, g);
                // Only direct children are checked, and hidden ones are skipped.
                for (QWidget* c : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    QVERIFY2(!c->isVisible() || !c->geometry().intersects(title),
                             qPrintable(QStringLiteral("tab %1: \"%2\" covered by %3")
                                            .arg(tab)
                                            .arg(g->title(), c->objectName())));
            }
        }
    }

    // The frame's links and buttons tell a screen reader what they are, also
    // the pictures that show no text of their own.
    void frameControlsHaveAccessibleNames() {
        MainWindow w;
        w.load();
        for (const char* name :
             {"Picture1", "Picture2", "Label18", "Label10", "cmdQuery", "cmdManage"}) {
            auto* c = w.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(c, name);
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a);
            // A name made of blanks counts as missing.
            QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(), name);
        }
    }

    void lastToolTipWins() {
        MainWindow w;
        w.load();
        auto* a = w.findChild<QWidget*>(QStringLiteral("Picture1"));
        auto* b = w.findChild<QWidget*>(QStringLiteral("Picture2"));
        // The second call moves the one balloon to Picture2 and gives it the new title instead of
        // opening another one.
        w.showBalloon(a, QStringLiteral("一"), QStringLiteral("x"));
        w.showBalloon(b, QStringLiteral("二"), QStringLiteral("y"));
        QCOMPARE(w.balloon()->attachedControl(), b);
        QCOMPARE(w.balloon()->toolTipTitle(), QStringLiteral("二"));
        // A single BalloonTip exists after both calls.
        QCOMPARE(w.findChildren<BalloonTip*>().size(), 1);
    }
};

// Creates the application object and runs every private slot of TestMainWindow.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
