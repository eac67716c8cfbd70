/*
 * Drives the site query panel end to end against a local fixture proxy. Each test builds a fresh
 * panel inside a fake host's window, routes the sixteen service requests and the PageRank request
 * to fixture pages, presses query, and waits until no bar or cell shows the pending text. It then
 * checks what went out (hosts, paths, header lines), what each cell, bar and change label shows
 * and in which colour as actually painted, and what history lands in config.ini. Further tests
 * cover failures, blocks, stalls, repeated presses, a missing PageRank component, user pattern
 * files, and the trend chart window, both from the panel and on its own.
 */
#include "app/ini.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "services/checksum.h"
#include "services/definitions.h"
#include "services/pacing.h"
#include "services/pagerank.h"
#include "services/requests.h"
#include "site/sitepanel.h"
#include "site/trendchartwindow.h"
#include "text/gbk.h"
#include "ui/balloontip.h"
#include "ui/layout.h"
#include "ui/textprogressbar.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// These are the object-name stems of the seven engine columns, in engine order. Elements 0 and 1
// of a column are the site and link counts, and elements 2 and 3 are their change labels.
const QStringList Arrays{"lblBaidu", "lblGoogle", "lblYahoo", "lblSougou",
                         "lblSoso",  "lbl163",    "lblBing"};
// A cell or bar shows this while its answer is still outstanding. settled() waits until none does,
// and failed services may leave it in place.
const QString Pending = QStringLiteral("查询中...");
// Rises show in LightRed, which is also the colour of the initial 0; falls show in Green and no
// change in Grey.
const QColor LightRed(255, 128, 128);
const QColor Green(0, 255, 0);
const QColor Grey(128, 128, 128);

// Panel fixtures live under site/ and are read as raw bytes, so each page keeps its own encoding.
QByteArray page(const char* name) {
    return FixtureProxy::fixture(QStringLiteral("site/") + QLatin1String(name));
}

// The lines of a header block.
QList<QByteArray> linesOf(const QString& block) {
    // The block is split on CRLF into byte lines, so it can be compared as a list with what
    // linesNamed returns.
    QList<QByteArray> out;
    for (const QString& line : block.split(QStringLiteral("\r\n")))
        out << line.toUtf8();
    return out;
}

QColor textColour(const QLabel* l) {
    // This is the colour the palette asks for, which need not be the colour painted. drawnIn
    // checks the pixels.
    return l->palette().color(QPalette::WindowText);
}

// Whether some pixel of the label, as it appears on screen, is exactly colour:
// text whose strokes are all blended into the background shows another colour.
bool drawnIn(QLabel* l, const QColor& colour) {
    // The label's area is grabbed from the top-level window, so the result is what is actually
    // composed on screen. A whole-pixel rgb match ignores alpha and needs at least one glyph pixel
    // that is not blended.
    QWidget* top = l->window();
    const QImage img = top->grab(QRect(l->mapTo(top, QPoint(0, 0)), l->size())).toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
}

// The browser's header lines most services are asked with.
const QByteArray IeAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR "
    "1.1.4322; .NET CLR 2.0.50727; .NET CLR 3.0.4506.2152; .NET CLR 3.5.30729)";
const QByteArray IeAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/x-ms-application, application/x-ms-xbap, "
    "application/vnd.ms-xpsdocument, application/xaml+xml, application/msword, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, */*";

// A request a site query must send, and the page of site2/ its service
// answers with.
struct ExpectedRequest {
    const char* host;
    QByteArray pathAndQuery;
    // The fixture page name. pagesOfTheServices serves it from site2/, and routeAll uses the same
    // names under site/.
    const char* file;
    QList<QByteArray> lines; // User-Agent, Accept and Referer lines; empty: none of them
};

// The sixteen requests of a query for site, in slot order.
QList<ExpectedRequest> expectedRequests(const QByteArray& site) {
    // Slots 2 and 7 to 14 send the IE User-Agent and Accept lines, slot 6 adds a Referer, and
    // slots 1, 3 to 5, 15 and 16 send none. The address is inserted into every path unescaped.
    const QList<QByteArray> browser{IeAgent, IeAccept};
    return {
        {"data.alexa.com",
         "/data/Wm7R/3+kZ825bH?cli=10&dat=snba&ver=7.0&cdt=alx_vw=20&wid=31472act=11111111111&"
         "ss=1024x768&bw=639&t=0&ttl=1907&vis=1&rq=23&url=" +
             site,
         "s01_alexa.xml",
         {}},
        {"www.sogou.com",
         "/web?query=link%3A" + site +
             "&_asf=www.sogou.comast=1263388880&w=01019900&"
             "p=40040100",
         "s02_sogou_link.html", browser},
        {"www.chinarank.org.cn", "/overview/Info.do?url=" + site, "s03_chinarank.html", {}},
        {"www.baidu.com", "/s?wd=site%3A" + site, "s04_baidu_site.html", {}},
        {"www.baidu.com", "/s?cl=3&wd=domain:" + site, "s05_baidu_link.html", {}},
        {"www.google.com.hk",
         "/search?hl=zh-CN&source=hp&q=site%3A" + site +
             "&meta=&aq=f&aqi=&aql=&oq=&gs_"
             "rfai=",
         "s06_google_site.html",
         {IeAgent, IeAccept, "Referer: http://www.google.com.hk"}},
        {"www.google.com.hk",
         "/search?hl=zh-CN&source=hp&q=link%3A" + site +
             "&btnG=Google+%E6%90%9C%E7%B4%A2&"
             "aq=f&oq=",
         "s07_google_link.html", browser},
        {"sitemap.cn.yahoo.com", "/search?p=" + site, "s08_yahoo_site.html", browser},
        {"sitemap.cn.yahoo.com", "/search?p=" + site + "&bwm=i", "s09_yahoo_link.html", browser},
        {"www.sogou.com",
         "/web?query=site%3A" + site +
             "&_asf=www.sogou.com&_ast=1263410508&w=01019900&"
             "p=40040100",
         "s10_sogou_site.html", browser},
        {"www.soso.com", "/q?pid=s.idx&w=site%3A" + site, "s11_soso_site.html", browser},
        {"www.soso.com", "/q?pid=s.idx&w=link%3A" + site, "s12_soso_link.html", browser},
        {"www.youdao.com", "/search?q=site%3A" + site + "&ue=utf8&keyfrom=web.index",
         "s13_youdao_site.html", browser},
        {"www.youdao.com", "/search?ue=utf8&keyfrom=web.index&q=link:" + site,
         "s14_youdao_link.html", browser},
        {"cn.bing.com", "/search?form=QBLH&filt=all&q=site:" + site, "s15_bing_site.html", {}},
        {"cn.bing.com", "/search?form=QBLH&filt=all&q=link:" + site, "s16_bing_link.html", {}},
    };
}

} // namespace

// init() gives each test a fresh proxy, dialogs, host and panel, and cleanup() deletes them. m_dir
// holds config.ini for the whole run.
class TestSitePanel : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // These raw pointers are created in init and deleted in cleanup.
    FixtureProxy* m_proxy = nullptr;
    FakeDialogs* m_dialogs = nullptr;
    FakeHost* m_host = nullptr;
    SitePanel* m_panel = nullptr;

    SitePanel* panel() const { return m_panel; }
    // A missing name stops the run, because every check finds its widget by the fixed object
    // names.
    QLabel* label(const QString& name) const {
        QLabel* l = m_panel->findChild<QLabel*>(name);
        if (!l) qFatal("no label %s", qPrintable(name));
        return l;
    }
    // A cell's name is its stem followed by the element in parentheses, such as lblBaidu(0).
    QLabel* cell(int engine, int element) const {
        return label(Arrays[engine] + QStringLiteral("(%1)").arg(element));
    }
    // Bars are Pb1 to Pb4 in figure-table order: PageRank, Sogou rank, Alexa and ChinaRank.
    TextProgressBar* bar(int i) const {
        return m_panel->findChild<TextProgressBar*>(QStringLiteral("Pb%1").arg(i));
    }
    QString ini(const QString& section, const QString& key) const {
        // This reads the live config file that initTestCase pointed into the temporary directory.
        return readIni(section, key, paths::configPath());
    }
    bool settled() const {
        // A query has settled once none of the 4 bars and 28 cells shows the pending text. Tests
        // where a service fails or stalls wait on other conditions, since this one would never
        // hold.
        for (int i = 1; i <= 4; ++i)
            if (bar(i)->caption() == Pending) return false;
        for (int e = 0; e < 7; ++e)
            for (int el = 0; el < 4; ++el)
                if (cell(e, el)->text() == Pending) return false;
        return true;
    }
    // The query button with address in the host's address box.
    void query(const QString& address) {
        // The panel takes the address from the host. runQuery returns only after the PageRank
        // answer or its time-out (stalledServices relies on this), while the other answers can
        // arrive later, hence the QTRY waits after each call.
        m_host->address = address;
        m_panel->runQuery();
    }
    site::PageRankClient* pageRank() const { return m_host->pageRank(); }
    net::SlotGroup* siteSlots() const { return m_host->siteSlots(); }

    // Each expected request went out exactly once with its header lines, and
    // besides them only the PageRank request.
    void checkSent(const QList<ExpectedRequest>& expected) const {
        // Seventeen requests are expected: the sixteen slots plus PageRank. Each expected host and
        // path must match exactly one sent request, and that request's method and browser header
        // lines are then checked.
        const QList<FixtureProxy::Request> sent = m_proxy->requests();
        QCOMPARE(sent.size(), expected.size() + 1);
        for (const ExpectedRequest& e : expected) {
            const FixtureProxy::Request* match = nullptr;
            for (const FixtureProxy::Request& q : sent) {
                if (q.host != QLatin1String(e.host) || q.pathAndQuery != e.pathAndQuery) continue;
                // A second match means the same request went out twice.
                QVERIFY2(!match, e.pathAndQuery.constData());
                match = &q;
            }
            QVERIFY2(match, e.pathAndQuery.constData());
            // Every service is queried with GET.
            QCOMPARE(match->method, QByteArray("GET"));
            // The lines are compared as lists, so their number and order matter as well as their
            // text.
            const QList<QByteArray> lines = match->linesNamed({"User-Agent", "Accept", "Referer"});
            if (e.lines.isEmpty()) {
                // The client's own defaults only: none of the browser lines.
                QVERIFY(!lines.contains(IeAgent));
                QVERIFY(!lines.contains(IeAccept));
                QVERIFY(match->linesNamed({"Referer"}).isEmpty());
            } else {
                QCOMPARE(lines, e.lines);
            }
        }
    }

    // Every service answers from the fixture pages.
    void routeAll() {
        using R = FixtureProxy::Reply;
        // Routes are first cleared, so changes a test made to them are undone. Each service is
        // matched by host and path prefix. The Yahoo link query shares the /search prefix with the
        // site query and is told apart by the regex on its &bwm=i tail.
        m_proxy->clearRoutes();
        m_proxy->routePrefix("data.alexa.com", "/data/", R::ok(page("s01_alexa.xml"), "text/xml"));
        m_proxy->routePrefix("www.sogou.com", "/web?query=link",
                             R::ok(page("s02_sogou_link.html")));
        m_proxy->routePrefix("www.chinarank.org.cn", "/overview/",
                             R::ok(page("s03_chinarank.html")));
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site", R::ok(page("s04_baidu_site.html")));
        m_proxy->routePrefix("www.baidu.com", "/s?cl=3", R::ok(page("s05_baidu_link.html")));
        m_proxy->routePrefix("www.google.com.hk", "/search?hl=zh-CN&source=hp&q=site",
                             R::ok(page("s06_google_site.html")));
        m_proxy->routePrefix("www.google.com.hk", "/search?hl=zh-CN&source=hp&q=link",
                             R::ok(page("s07_google_link.html")));
        m_proxy->routePrefix("sitemap.cn.yahoo.com", "/search", R::ok(page("s08_yahoo_site.html")));
        m_proxy->routeRegex("sitemap.cn.yahoo.com", QRegularExpression("&bwm=i$"),
                            R::ok(page("s09_yahoo_link.html")));
        m_proxy->routePrefix("www.sogou.com", "/web?query=site",
                             R::ok(page("s10_sogou_site.html")));
        m_proxy->routePrefix("www.soso.com", "/q?pid=s.idx&w=site",
                             R::ok(page("s11_soso_site.html")));
        m_proxy->routePrefix("www.soso.com", "/q?pid=s.idx&w=link",
                             R::ok(page("s12_soso_link.html")));
        m_proxy->routePrefix("www.youdao.com", "/search?q=site",
                             R::ok(page("s13_youdao_site.html")));
        m_proxy->routePrefix("www.youdao.com", "/search?ue=", R::ok(page("s14_youdao_link.html")));
        m_proxy->routePrefix("cn.bing.com", "/search?form=QBLH&filt=all&q=site",
                             R::ok(page("s15_bing_site.html")));
        m_proxy->routePrefix("cn.bing.com", "/search?form=QBLH&filt=all&q=link",
                             R::ok(page("s16_bing_link.html")));
        m_proxy->routePrefix("www.google.cn", "/search", R::ok(page("pagerank.txt")));
    }

private slots:
    void initTestCase() {
        // paths::init moves config.ini into the temporary directory for the whole run. Fonts are
        // set once, so sizes and layout checks are stable.
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
        layout::setUpFonts();
    }

    void init() {
        // Each test starts with no config file and a reset pacer, so no history or pause carries
        // over from an earlier test.
        QFile::remove(paths::configPath());
        services::Pacer::instance().reset();
        m_proxy = new FixtureProxy;
        m_proxy->install();
        routeAll();
        m_dialogs = new FakeDialogs;
        m_host = new FakeHost;
        // The panel is a child of the host's window, which is sized to fit it and shown, so grabs
        // and clicks reach real, visible widgets.
        m_panel = new SitePanel(m_host, &m_host->window);
        m_host->window.resize(m_panel->size());
        m_host->window.show();
        // Slots are numbered 1 to 16. These time-outs bound how long a stalled service can hold up
        // a test.
        for (int i = 1; i <= 16; ++i)
            siteSlots()->at(i)->setTimeoutMs(5000);
        pageRank()->setTimeoutMs(3000);
    }

    void cleanup() {
        // The panel is deleted first. Its parent is a window inside the host, so deleting the host
        // first would take the panel with it and leave m_panel dangling.
        delete m_panel;
        m_panel = nullptr;
        delete m_host;
        m_host = nullptr;
        delete m_dialogs;
        delete m_proxy;
    }

    void layoutAndInitialState() {
        SitePanel* p = panel();
        // Object name, title and size are fixed. The helpers find widgets by such names.
        QCOMPARE(p->objectName(), QStringLiteral("Frame2"));
        QCOMPARE(p->title(), QStringLiteral("查询结果"));
        QCOMPARE(p->size(), QSize(760, 358));
        // These headings are in engine order and are checked against Label1(0) to Label1(6).
        const QStringList headings{"百度", "谷歌", "雅虎", "搜狗", "搜搜", "有道", "必应"};
        // Empty cells still tell a screen reader what they hold.
        QCOMPARE(cell(1, 3)->accessibleDescription(), QStringLiteral("谷歌反向变化"));
        QCOMPARE(cell(0, 0)->accessibleDescription(), QStringLiteral("百度收录数量"));
        QCOMPARE(bar(2)->accessibleDescription(), QStringLiteral("搜狗评级"));
        // Label1(0) to Label1(19) must all exist and be visible within the panel.
        for (int i = 0; i < 20; ++i)
            QVERIFY(label(QStringLiteral("Label1(%1)").arg(i))->isVisibleTo(p));
        for (int e = 0; e < 7; ++e) {
            // Headings are underlined and show a pointing hand, because clicking one opens an
            // address.
            QLabel* h = label(QStringLiteral("Label1(%1)").arg(e));
            QCOMPARE(h->text(), headings[e]);
            QVERIFY(h->font().underline());
            QCOMPARE(h->cursor().shape(), Qt::PointingHandCursor);
            for (int el = 0; el < 4; ++el) {
                QLabel* c = cell(e, el);
                QCOMPARE(c->cursor().shape(), Qt::PointingHandCursor);
                // Change labels start at 0, in LightRed, at 8.25 points, and must really paint in
                // that colour.
                if (el >= 2) {
                    QCOMPARE(c->text(), QStringLiteral("0"));
                    QCOMPARE(textColour(c), LightRed);
                    QCOMPARE(c->toolTip(), QStringLiteral("点击查看近期变化趋势"));
                    QCOMPARE(c->font().pointSizeF(), 8.25);
                    QVERIFY2(drawnIn(c, LightRed), qPrintable(c->objectName()));
                } else if (e == 0 && el == 0) {
                    // The Baidu count cell sits in Picture7 and has no tooltip of its own; resting
                    // on it shows the snapshot balloon instead (see pagesOfTheServices).
                    QVERIFY(c->toolTip().isEmpty());
                    QCOMPARE(c->parentWidget()->objectName(), QStringLiteral("Picture7"));
                } else {
                    QCOMPARE(c->toolTip(), QStringLiteral("点击查看详细信息"));
                }
            }
        }
        // The four last-change labels beside the bars start as eight spaces.
        for (const char* name : {"lblggLast", "lblSougouLast", "lblalexaLast", "lblchinaLast"})
            QCOMPARE(label(QLatin1String(name))->text(), QStringLiteral("        "));
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(bar(i));
            QCOMPARE(bar(i)->textColor(), QColor(255, 0, 0));
            QCOMPARE(bar(i)->fontSize(), 9.75);
        }
        // The bars that open a detail page show the pointing hand.
        QVERIFY(!bar(1)->hasPointingCursor());
        // Bar 1 has no address to open and keeps the arrow.
        QCOMPARE(bar(1)->cursor().shape(), Qt::ArrowCursor);
        for (int i = 2; i <= 4; ++i) {
            QVERIFY(bar(i)->hasPointingCursor());
            QCOMPARE(bar(i)->cursor().shape(), Qt::PointingHandCursor);
        }
        // Each element sits inside the panel.
        for (QWidget* child : p->findChildren<QWidget*>())
            if (child->isVisibleTo(p) && child->parentWidget() == p)
                QVERIFY2(p->rect().contains(child->geometry()), qPrintable(child->objectName()));
    }

    // The colours that carry meaning hold under a skin that colours all text.
    void coloursOverTheSkin() {
        // The application palette is restored on exit, even on failure, so the skin does not leak
        // into later tests.
        const QPalette before = qApp->palette();
        const auto restore = qScopeGuard([&] { qApp->setPalette(before); });
        QPalette skin = before;
        skin.setColor(QPalette::WindowText, QColor(0x12, 0x34, 0x56));
        qApp->setPalette(skin);
        QVERIFY(QTest::qWaitForWindowExposed(&m_host->window));
        // Headings keep their blue whatever the skin says.
        QVERIFY(drawnIn(label("Label1(0)"), QColor(0, 0, 255)));
        QVERIFY(drawnIn(cell(3, 2), LightRed));
        // A change shown after the first paint takes its colour too.
        SitePanel::applyChange(
            cell(3, 2),
            site::Change{site::ChangeState::Worse, QStringLiteral("下降:1"), site::ColourWorse});
        // After a Worse change the cell paints green and no light-red pixel is left, so the
        // earlier colour is replaced, not kept.
        QVERIFY(drawnIn(cell(3, 2), Green));
        QVERIFY(!drawnIn(cell(3, 2), LightRed));
        // A Same change turns the same cell grey.
        SitePanel::applyChange(
            cell(3, 2),
            site::Change{site::ChangeState::Same, QStringLiteral("没有变化"), site::ColourSame});
        QVERIFY(drawnIn(cell(3, 2), Grey));
        // Text without a colour of its own takes the skin's.
        QCOMPARE(label("Label1(0)")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // The skin reaches the panel's own palette; only labels with a colour of their own
        // override it.
        QCOMPARE(panel()->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    }

    void firstQuery() {
        query(QStringLiteral("  HTTP://Example.com  "));
        QCOMPARE(panel()->searchUrl(), QStringLiteral("Example.com"));
        QCOMPARE(panel()->title(), QStringLiteral("Example.com 的查询结果"));
        // All answers get up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);

        // Exactly the sixteen requests and the PageRank request went out.
        checkSent(expectedRequests("Example.com"));
        // A failing check inside checkSent returns only from checkSent, so the test stops here
        // instead of piling up follow-on failures.
        if (QTest::currentTestFailed()) return;
        // The PageRank request: checksum of the address with "http://" in front.
        const auto pr = m_proxy->requestsTo(QStringLiteral("www.google.cn"));
        // Exactly one PageRank request went out.
        QCOMPARE(pr.size(), 1);
        QCOMPARE(
            pr[0].pathAndQuery,
            QByteArray(
                "/search?client=navclient-auto&features=Rank:&q=info:http://Example.com&ch=") +
                site::PageRankChecksum::checksum(QStringLiteral("http://Example.com")).toUtf8());
        // PageRank sends its own header block, not the IE lines the other services use.
        QCOMPARE(pr[0].linesNamed({"User-Agent", "Accept"}), linesOf(site::pageRankHeaders()));

        // Every cell holds its page's figure, every change label the first change.
        QCOMPARE(bar(1)->caption(), QStringLiteral("6"));
        // Only the PageRank bar draws lines for its figure; the Alexa bar draws none.
        QVERIFY(!bar(1)->drawnLines().isEmpty());
        QCOMPARE(bar(2)->caption(), QStringLiteral("4/100"));
        QCOMPARE(bar(3)->caption(), QStringLiteral("50000"));
        QCOMPARE(bar(4)->caption(), QStringLiteral("3210"));
        QVERIFY(bar(3)->drawnLines().isEmpty());
        const QStringList figures[2] = {
            {"1234567", "12300", "789", "5678", "2345", "32000", "4321"},
            {"98765", "456", "321", "1234", "111", "1500", "88"}};
        // With no history yet, each change label shows the whole figure as a rise, as if from 0,
        // in LightRed.
        for (int e = 0; e < 7; ++e)
            for (int el = 0; el < 2; ++el) {
                QCOMPARE(cell(e, el)->text(), figures[el][e]);
                QCOMPARE(cell(e, el + 2)->text(), QStringLiteral("上升:") + figures[el][e]);
                QCOMPARE(textColour(cell(e, el + 2)), LightRed);
            }
        QCOMPARE(label("lblggLast")->text(), QStringLiteral("上升:6"));
        QCOMPARE(label("lblSougouLast")->text(), QStringLiteral("上升:4"));
        // Alexa and ChinaRank count lower as better, so the same climb from nothing is shown as 下降
        // in Green.
        QCOMPARE(label("lblalexaLast")->text(), QStringLiteral("下降:50000"));
        QCOMPARE(textColour(label("lblalexaLast")), Green);
        QCOMPARE(label("lblchinaLast")->text(), QStringLiteral("下降:3210"));

        // The histories, in the section of the site as typed.
        const QString s = QStringLiteral("Example.com");
        // Index e of these key lists matches the engine columns.
        const QStringList keys{"baidusite", "googlesite", "yahoosite", "sougousite",
                               "sososite",  "youdaosite", "bingsite"};
        const QStringList links{"bakdulink", "googlelink", "yahoolink", "sougoulink",
                                "sosolink",  "youdaolink", "binglink"};
        for (int e = 0; e < 7; ++e) {
            // Each history gains a leading comma and one figure per query. QTRY covers writes that
            // land after the cells are filled.
            QTRY_COMPARE(ini(s, keys[e]), QStringLiteral(",") + figures[0][e]);
            QTRY_COMPARE(ini(s, links[e]), QStringLiteral(",") + figures[1][e]);
        }
        QTRY_COMPARE(ini(s, "ggPR"), QStringLiteral(",6"));
        QTRY_COMPARE(ini(s, "sougourank"), QStringLiteral(",4"));
        QTRY_COMPARE(ini(s, "alexa"), QStringLiteral(",50000"));
        QTRY_COMPARE(ini(s, "chinaRank"), QStringLiteral(",3210"));

        // The snapshot balloon of the Baidu count box.
        QCOMPARE(m_host->lastBalloon.control, panel()->snapshotBox());
        QCOMPARE(m_host->lastBalloon.title, QStringLiteral("百度快照"));
        // The fixture's home page is dated with no snapshot link before it, so the verdict is
        // 首页在第一位 with its date.
        QCOMPARE(m_host->lastBalloon.text, QStringLiteral("首页在第一位\r\n快照日期：2010-1-15"));
    }

    // Pages written the way each service writes them, in its own encoding,
    // answered only at the exact path and query of the request.
    void pagesOfTheServices() {
        using R = FixtureProxy::Reply;
        // The address keeps its capitals and hyphen, and it must appear unchanged in every path.
        const QList<ExpectedRequest> expected = expectedRequests("Tarnick-Demo.cn");
        // With the prefix routes cleared, any request whose path differs in a single byte gets no
        // page.
        m_proxy->clearRoutes();
        for (const ExpectedRequest& e : expected)
            m_proxy->route(e.host, QString::fromLatin1(e.pathAndQuery),
                           R::ok(FixtureProxy::fixture(QStringLiteral("site2/") + e.file)));
        // Only the PageRank path up to ch= is routed, as a prefix; the checksum that follows is
        // checked below.
        const QString prPath = QStringLiteral(
            "/search?client=navclient-auto&features=Rank:&q=info:http://Tarnick-Demo.cn&ch=");
        m_proxy->routePrefix("www.google.cn", prPath,
                             R::ok(FixtureProxy::fixture(QStringLiteral("site2/pagerank.txt"))));

        query(QStringLiteral("http://Tarnick-Demo.cn"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);

        // One query: the sixteen requests and the PageRank request (they go
        // to different hosts over different connections, in no fixed order).
        checkSent(expected);
        if (QTest::currentTestFailed()) return;
        // The PageRank requests for this address are collected, and exactly one must have gone
        // out.
        QList<FixtureProxy::Request> prs;
        for (const FixtureProxy::Request& r : m_proxy->requests())
            if (r.host == QLatin1String("www.google.cn") &&
                r.pathAndQuery.startsWith(prPath.toLatin1()))
                prs.append(r);
        QCOMPARE(prs.size(), 1);
        const FixtureProxy::Request pr = prs.first();
        QCOMPARE(pr.pathAndQuery, prPath.toLatin1() + site::PageRankChecksum::checksum(
                                                          QStringLiteral("http://Tarnick-Demo.cn"))
                                                          .toLatin1());
        // PageRank announces a different browser and a different Accept order from IeAgent and
        // IeAccept.
        QCOMPARE(pr.linesNamed({"User-Agent", "Accept"}),
                 (QList<QByteArray>{
                     "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; .NET CLR "
                     "1.1.4322; .NET CLR 2.0.50727; .NET CLR 3.0.04506.30)",
                     "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                     "application/x-shockwave-flash, application/vnd.ms-excel, "
                     "application/vnd.ms-powerpoint, application/msword, application/xaml+xml, "
                     "application/vnd.ms-xpsdocument, application/x-ms-xbap, "
                     "application/x-ms-application, */*"}));

        // Every cell shows the figure its page holds; where a page holds several,
        // the last one.
        const QStringList counts[2] = {
            {"2480", "12800", "642", "13579", "8642", "150000000", "1234567"},
            {"1357900", "3400", "97", "2468", "75", "123456", "2024"}};
        // The first list holds the site-count history keys and the second the link-count keys,
        // both in engine order.
        const QStringList keys[2] = {{"baidusite", "googlesite", "yahoosite", "sougousite",
                                      "sososite", "youdaosite", "bingsite"},
                                     {"bakdulink", "googlelink", "yahoolink", "sougoulink",
                                      "sosolink", "youdaolink", "binglink"}};
        const QString s = QStringLiteral("Tarnick-Demo.cn");
        // Each count cell, its change label as a rise from nothing, and its history entry are
        // checked together.
        for (int e = 0; e < 7; ++e)
            for (int el = 0; el < 2; ++el) {
                QCOMPARE(cell(e, el)->text(), counts[el][e]);
                QCOMPARE(cell(e, el + 2)->text(), QStringLiteral("上升:") + counts[el][e]);
                QTRY_COMPARE(ini(s, keys[el][e]), QStringLiteral(",") + counts[el][e]);
            }
        // The ranks come from the site2 pages: 4 for PageRank, 6/100 for Sogou, 86543 for Alexa
        // and 7654 for ChinaRank.
        QCOMPARE(bar(1)->caption(), QStringLiteral("4"));
        QCOMPARE(bar(2)->caption(), QStringLiteral("6/100"));
        QCOMPARE(bar(3)->caption(), QStringLiteral("86543"));
        QCOMPARE(bar(4)->caption(), QStringLiteral("7654"));
        QTRY_COMPARE(ini(s, "ggPR"), QStringLiteral(",4"));
        QTRY_COMPARE(ini(s, "sougourank"), QStringLiteral(",6"));
        QTRY_COMPARE(ini(s, "alexa"), QStringLiteral(",86543"));
        QTRY_COMPARE(ini(s, "chinaRank"), QStringLiteral(",7654"));
        // The home page's own entry is the last dated one, with snapshots before it.
        QCOMPARE(m_host->lastBalloon.control, panel()->snapshotBox());
        // This page has snapshot links before the home page's entry, so the verdict is 首页不在第一位.
        QCOMPARE(m_host->lastBalloon.text, QStringLiteral("首页不在第一位\r\n快照日期：2010-1-28"));
        // The count fills the whole box: resting the mouse on it shows the
        // balloon the host attached to the box.
        BalloonTip tip;
        // A BalloonTip is attached to the recorded box with the recorded text. A tooltip event
        // near the count cell's top-left corner must then show its balloon, so the cell lets the
        // event through to the box.
        tip.setParentControl(m_host->lastBalloon.control);
        tip.setToolTipText(m_host->lastBalloon.text);
        tip.create();
        QLabel* count = cell(0, 0);
        // The event point is in the cell's own coordinates, and its global position is mapped from
        // the same point.
        QHelpEvent rest(QEvent::ToolTip, QPoint(4, 4), count->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(count, &rest);
        QVERIFY(tip.balloon() && tip.balloon()->isVisible());

        // A second query with other figures.
        m_proxy->route("www.baidu.com", "/s?wd=site%3ATarnick-Demo.cn",
                       R::ok(gbk::encode(QStringLiteral("<td>找到相关网页约2,500篇</td>"))));
        // expected[6] is slot 7 (Google link), expected[12] slot 13 (Youdao site), expected[0]
        // slot 1 (Alexa) and expected[2] slot 3 (ChinaRank). These, along with Baidu's site count,
        // are the only pages changed.
        m_proxy->route("www.google.com.hk", QString::fromLatin1(expected[6].pathAndQuery),
                       R::ok("<p>有<b>3,399</b>条链接指向</p>"));
        m_proxy->route("www.youdao.com", QString::fromLatin1(expected[12].pathAndQuery),
                       R::ok("<div>共约 1.49亿 条结果</div>"));
        m_proxy->route("data.alexa.com", QString::fromLatin1(expected[0].pathAndQuery),
                       R::ok("<SD><POPULARITY URL=\"x/\" TEXT=\"90000\"/></SD>", "text/xml"));
        m_proxy->route("www.chinarank.org.cn", QString::fromLatin1(expected[2].pathAndQuery),
                       R::ok(gbk::encode(QStringLiteral(
                           "<span>当前排名：</span><span class=\"rank_font_y2\">7000</span>"))));
        // PageRank now answers 5.
        m_proxy->routePrefix("www.google.cn", prPath, R::ok("Rank_1:1:5"));
        query(QStringLiteral("Tarnick-Demo.cn"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        // Baidu's 2480 to 2500 is 上升:20, Google link 3400 to 3399 is 下降:1, and Youdao 150000000 to
        // 1.49亿 = 149000000 is 下降:1000000. Alexa's 86543 to 90000 grows by 3457, but lower is
        // better, so it reads 下降 in Green. ChinaRank's 7654 to 7000 reads 上升:654 in LightRed.
        const struct {
            QLabel* label;
            const char* caption;
            QColor colour;
        } changes[] = {
            {cell(0, 2), "上升:20", LightRed},
            {cell(1, 3), "下降:1", Green},
            {cell(5, 2), "下降:1000000", Green},
            {cell(6, 2), "没有变化", Grey},
            {label("lblalexaLast"), "下降:3457", Green},
            {label("lblchinaLast"), "上升:654", LightRed},
            {label("lblggLast"), "上升:1", LightRed},
            {label("lblSougouLast"), "没有变化", Grey},
        };
        for (const auto& c : changes) {
            QCOMPARE(c.label->text(), QString::fromUtf8(c.caption));
            QCOMPARE(textColour(c.label), c.colour);
            QVERIFY2(drawnIn(c.label, c.colour), c.caption);
        }
        // Each query appends one figure to every history.
        QTRY_COMPARE(ini(s, "baidusite"), QStringLiteral(",2480,2500"));
        QTRY_COMPARE(ini(s, "youdaosite"), QStringLiteral(",150000000,149000000"));
        QTRY_COMPARE(ini(s, "alexa"), QStringLiteral(",86543,90000"));
        QTRY_COMPARE(ini(s, "chinaRank"), QStringLiteral(",7654,7000"));
        QTRY_COMPARE(ini(s, "ggPR"), QStringLiteral(",4,5"));
    }

    void secondQueryShowsChanges() {
        // The first query fills every history from the routeAll pages.
        query(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        using R = FixtureProxy::Reply;
        // Only Baidu site, Alexa and Google link get new pages; every other service repeats its
        // first figure.
        m_proxy->routePrefix(
            "www.baidu.com", "/s?wd=site",
            R::ok(gbk::encode(QStringLiteral("<p>找到相关网页约1,234,560篇</p>"))));
        m_proxy->routePrefix("data.alexa.com", "/data/", R::ok("<POPULARITY TEXT=\"48000\"/>"));
        m_proxy->routePrefix("www.google.com.hk", "/search?hl=zh-CN&source=hp&q=link",
                             R::ok("获得约 <b>500</b> 条结果"));
        query(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);

        // Baidu 1234567 to 1234560 is a fall of 7 in Green, Google link 456 to 500 rises by 44,
        // and Bing link stays at 88 in Grey. Alexa 50000 to 48000 is lower and so better: 上升:2000
        // in LightRed. PageRank stays at 6.
        QCOMPARE(cell(0, 2)->text(), QStringLiteral("下降:7"));
        QCOMPARE(textColour(cell(0, 2)), Green);
        QCOMPARE(cell(1, 3)->text(), QStringLiteral("上升:44"));
        QCOMPARE(textColour(cell(1, 3)), LightRed);
        QCOMPARE(cell(6, 3)->text(), QStringLiteral("没有变化"));
        QCOMPARE(textColour(cell(6, 3)), Grey);
        QCOMPARE(label("lblalexaLast")->text(), QStringLiteral("上升:2000"));
        QCOMPARE(textColour(label("lblalexaLast")), LightRed);
        QCOMPARE(label("lblggLast")->text(), QStringLiteral("没有变化"));
        QTRY_COMPARE(ini("example.com", "baidusite"), QStringLiteral(",1234567,1234560"));
        QTRY_COMPARE(ini("example.com", "binglink"), QStringLiteral(",88,88"));
        QTRY_COMPARE(ini("example.com", "alexa"), QStringLiteral(",50000,48000"));
    }

    void notFoundAndNoResult() {
        using R = FixtureProxy::Reply;
        // Baidu site and Sogou link get no-result notices, Google site and Alexa get pages with no
        // figure, ChinaRank gets a 404, and PageRank an unusable body.
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site", R::ok(page("none_baidu.html")));
        m_proxy->routePrefix("www.sogou.com", "/web?query=link",
                             R::ok(page("none_sogou_link.html")));
        m_proxy->routePrefix("www.google.com.hk", "/search?hl=zh-CN&source=hp&q=site",
                             R::ok(page("empty.html")));
        m_proxy->routePrefix("data.alexa.com", "/data/", R::ok(page("empty.html")));
        m_proxy->routePrefix("www.chinarank.org.cn", "/overview/", R::withStatus(404, "gone"));
        m_proxy->routePrefix("www.google.cn", "/search", R::ok("<html>error</html>"));
        query(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);

        // NoResult shows 0 and records 0. Against an empty history, the change from 0 to 0 reads
        // 没有变化.
        QCOMPARE(cell(0, 0)->text(), QStringLiteral("0"));
        QCOMPARE(cell(0, 2)->text(), QStringLiteral("没有变化"));
        QTRY_COMPARE(ini("example.com", "baidusite"), QStringLiteral(",0"));
        // No count: the snapshot balloon stays as the query set it.
        QCOMPARE(m_host->lastBalloon.text, QStringLiteral("\r\n没有发现快照"));
        // The Sogou no-result page serves both the rank bar and the link count, and both show and
        // record 0.
        QCOMPARE(bar(2)->caption(), QStringLiteral("0"));
        QCOMPARE(cell(3, 1)->text(), QStringLiteral("0"));
        QTRY_COMPARE(ini("example.com", "sougourank"), QStringLiteral(",0"));
        QTRY_COMPARE(ini("example.com", "sougoulink"), QStringLiteral(",0"));

        // NotFound shows NA in the cell and its change label, and writes no history.
        QCOMPARE(cell(1, 0)->text(), QStringLiteral("NA"));
        QCOMPARE(cell(1, 2)->text(), QStringLiteral("NA"));
        QVERIFY(ini("example.com", "googlesite").isEmpty());
        // ChinaRank's 404 ends like a page with no figure: NA, and nothing on file.
        for (const char* name : {"lblalexaLast", "lblchinaLast"})
            QCOMPARE(label(QLatin1String(name))->text(), QStringLiteral("NA"));
        QCOMPARE(bar(3)->caption(), QStringLiteral("NA"));
        QCOMPARE(bar(4)->caption(), QStringLiteral("NA"));
        QVERIFY(ini("example.com", "alexa").isEmpty());
        QVERIFY(ini("example.com", "chinaRank").isEmpty());

        // An unusable PageRank answer shows 0 and records nothing.
        QCOMPARE(bar(1)->caption(), QStringLiteral("0"));
        // An unusable answer leaves the PageRank bar undrawn and its change label at eight spaces.
        QVERIFY(bar(1)->drawnLines().isEmpty());
        QCOMPARE(label("lblggLast")->text(), QStringLiteral("        "));
        QVERIFY(ini("example.com", "ggPR").isEmpty());
    }

    // A page in a wording the built-in pattern does not read: with a user's
    // engines.json beside config.ini whose Baidu count pattern matches it,
    // the cell shows that page's figure; without the file, "NA".
    void userPatternReadsNewWording_data() {
        QTest::addColumn<bool>("userFile");
        QTest::addColumn<QString>("shown");
        QTest::newRow("built in") << false << "NA";
        QTest::newRow("user's pattern") << true << "2468000";
    }
    void userPatternReadsNewWording() {
        QFETCH(bool, userFile);
        QFETCH(QString, shown);
        // The user file lives beside config.ini. The guard removes it and reloads the definitions
        // even when a check fails, so later tests see only the built-in patterns.
        const QString file = services::Definitions::userFilePath();
        const auto removeFile = qScopeGuard([&] {
            QFile::remove(file);
            services::Definitions::reload();
        });
        if (userFile) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The baidu-site entry replaces that service's patterns. Its one pattern captures the
            // digits of a 找到约 N 个…结果 wording.
            f.write(R"({"services": {"baidu-site": {
                        "patterns": ["找到约\\s*([0-9]+)\\s*个[\\u4e00-\\u9fa5]+结果"]}}})");
        }
        // Definitions are reloaded after the file is written or left out, so each row sees its own
        // set.
        services::Definitions::reload();
        m_proxy->routePrefix(
            "www.baidu.com", "/s?wd=site",
            FixtureProxy::Reply::ok(FixtureProxy::fixture("engines/baidu_new_wording.html")));
        query(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        QCOMPARE(cell(0, 0)->text(), shown);
        // The other counts read as built in.
        QCOMPARE(cell(0, 1)->text(), QStringLiteral("98765"));
    }

    void stalledServices() {
        using R = FixtureProxy::Reply;
        // The stalled routes never answer: Baidu site waits out its 5000 ms slot time-out, and
        // PageRank waits out its own.
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site", R::stall());
        m_proxy->routePrefix("www.google.cn", "/search", R::stall());
        // The PageRank time-out is cut to 800 ms, so runQuery returns well before Baidu's slot
        // gives up.
        pageRank()->setTimeoutMs(800);
        query(QStringLiteral("example.com"));
        // The PageRank wait ends by its time-out ...
        QCOMPARE(bar(1)->caption(), QStringLiteral("0"));
        // ... and the other answers were handled during it.
        QTRY_COMPARE(cell(6, 1)->text(), QStringLiteral("88"));
        // Both answers are awaited with QTRY, so they may come just after runQuery returns.
        QTRY_COMPARE(cell(0, 1)->text(), QStringLiteral("98765"));
        // While slot 4 is still busy, the Baidu site cell and its change label stay pending.
        QCOMPARE(cell(0, 0)->text(), Pending);
        QCOMPARE(cell(0, 2)->text(), Pending);
        QVERIFY(siteSlots()->at(4)->isBusy());
        // The window still takes input: typing reaches a box in it.
        auto* box = new QLineEdit(&m_host->window);
        box->show();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("other.cn"));
        QCOMPARE(box->text(), QStringLiteral("other.cn"));
    }

    // A service that cannot be reached at all leaves what the query
    // showed in its cells and records nothing; the other figures arrive, and
    // the next query shows the service's figures again.
    void unreachableService() {
        using R = FixtureProxy::Reply;
        // Baidu site and Alexa get no answer at all; this is not an error page.
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site", R::fail());
        m_proxy->routePrefix("data.alexa.com", "/data/", R::fail());
        // finished carries a TransferResult for each slot. failed() looks for one with the slot's
        // index that was not answered.
        QSignalSpy results(siteSlots(), &net::SlotGroup::finished);
        query(QStringLiteral("example.com"));
        auto failed = [&](int slot) {
            for (const QVariantList& event : results) {
                const auto r = event.at(0).value<net::TransferResult>();
                if (r.index == slot && !r.answered()) return true;
            }
            return false;
        };
        // The test waits until Baidu site (slot 4) and Alexa (slot 1) have both failed.
        QTRY_VERIFY_WITH_TIMEOUT(failed(4) && failed(1), 10000);
        // ChinaRank still answers.
        QTRY_COMPARE(bar(4)->caption(), QStringLiteral("3210"));
        // Every cell except the Baidu site count and its change label (engine 0, elements 0 and 2)
        // must leave the pending text.
        for (int e = 0; e < 7; ++e)
            for (int el = 0; el < 4; ++el)
                if (!(e == 0 && el % 2 == 0))
                    QTRY_VERIFY2(cell(e, el)->text() != Pending,
                                 qPrintable(cell(e, el)->objectName()));
        QCOMPARE(cell(0, 1)->text(), QStringLiteral("98765"));

        // Failed figures keep the pending text, the Alexa change label keeps its eight spaces, and
        // the snapshot balloon keeps the text the query started with.
        QCOMPARE(cell(0, 0)->text(), Pending);
        QCOMPARE(cell(0, 2)->text(), Pending);
        QCOMPARE(bar(3)->caption(), Pending);
        QCOMPARE(label("lblalexaLast")->text(), QStringLiteral("        "));
        QCOMPARE(m_host->lastBalloon.text, QStringLiteral("\r\n没有发现快照"));
        // Once one figure is on file, all of the query's are.
        QTRY_COMPARE(ini("example.com", "bakdulink"), QStringLiteral(",98765"));
        // The failed figures write nothing, while the answered ones are on file.
        QVERIFY(ini("example.com", "baidusite").isEmpty());
        QVERIFY(ini("example.com", "alexa").isEmpty());

        // With the routes restored, the same address works again and records its first Baidu site
        // and Alexa figures.
        routeAll();
        query(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        QCOMPARE(cell(0, 0)->text(), QStringLiteral("1234567"));
        QCOMPARE(bar(3)->caption(), QStringLiteral("50000"));
        QTRY_COMPARE(ini("example.com", "baidusite"), QStringLiteral(",1234567"));
        QTRY_COMPARE(ini("example.com", "alexa"), QStringLiteral(",50000"));
    }

    // A block shows "被拦截" in the cell or bar and leaves the change label as
    // it was; the next query shows until when for every figure of the engine.
    void blockedAndPaused() {
        using R = FixtureProxy::Reply;
        // A 403 from Baidu site and a 429 from PageRank both count as blocks.
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site", R::withStatus(403));
        m_proxy->routePrefix("www.google.cn", "/search", R::withStatus(429));
        query(QStringLiteral("example.com"));
        QTRY_COMPARE_WITH_TIMEOUT(cell(0, 0)->text(), QStringLiteral("被拦截"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(bar(1)->caption(), QStringLiteral("被拦截"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(0, 1)->text(), QStringLiteral("98765"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cell(1, 0)->text(), QStringLiteral("12300"), 10000);
        // The block leaves the Baidu change label at the pending text the query set.
        QCOMPARE(cell(0, 2)->text(), Pending);
        QTRY_COMPARE(ini("example.com", "bakdulink"), QStringLiteral(",98765"));
        QVERIFY(ini("example.com", "baidusite").isEmpty());
        QVERIFY(ini("example.com", "ggPR").isEmpty());

        // The request log is cleared, so it shows what the second query sends and nothing earlier.
        m_proxy->clearRequests();
        query(QStringLiteral("example.com"));
        // The paused text is 暂停至 followed by a two-digit hour and minute.
        const QRegularExpression paused(QStringLiteral("^暂停至 [0-9]{2}:[0-9]{2}$"));
        // Both counts of Baidu and of Google are paused. The Google counts are paused because the
        // blocked PageRank belongs to that engine.
        for (QLabel* l : {cell(0, 0), cell(0, 1), cell(1, 0), cell(1, 1)})
            QTRY_VERIFY2_WITH_TIMEOUT(l->text().contains(paused), qPrintable(l->text()), 10000);
        QVERIFY(bar(1)->caption().contains(paused));
        // Other engines still query normally.
        QTRY_COMPARE_WITH_TIMEOUT(cell(2, 0)->text(), QStringLiteral("789"), 10000);
        // Nothing went to either blocked host during the pause.
        QVERIFY(m_proxy->requestsTo(QStringLiteral("www.baidu.com")).isEmpty());
        QVERIFY(m_proxy->requestsTo(QStringLiteral("www.google.cn")).isEmpty());
    }

    // Bing link and Baidu link make the race visible, because the two presses get different
    // figures for them.
    void secondPressCancelsFirst() {
        using R = FixtureProxy::Reply;
        // First press: every count answers late with a different figure.
        m_proxy->routePrefix("cn.bing.com", "/search?form=QBLH&filt=all&q=link",
                             R::delayed(400, "共 1 条结果"));
        // The first press would show 1 for Baidu link.
        m_proxy->routePrefix("www.baidu.com", "/s?cl=3", R::delayed(400, "找到相关结果数约1个"));
        query(QStringLiteral("example.com"));
        // All 17 requests of the first press are out before the second press.
        QVERIFY(m_proxy->waitForRequests(17));
        // Second press before those answers. Its own answers come later than the
        // first press's would, so once they are shown the earlier ones have gone
        // by: they are never shown nor recorded.
        routeAll();
        // The second press's answers take 1000 ms against 400 ms, so the first press's replies
        // arrive while the second press is still pending.
        m_proxy->routePrefix("cn.bing.com", "/search?form=QBLH&filt=all&q=link",
                             R::delayed(1000, page("s16_bing_link.html")));
        m_proxy->routePrefix("www.baidu.com", "/s?cl=3",
                             R::delayed(1000, page("s05_baidu_link.html")));
        query(QStringLiteral("example.com"));
        // The new press puts its cells back to pending at once.
        QCOMPARE(cell(6, 1)->text(), Pending);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        QCOMPARE(cell(6, 1)->text(), QStringLiteral("88"));
        QCOMPARE(cell(0, 1)->text(), QStringLiteral("98765"));
        // Two presses of 17 requests make 34. Each history holds only the second press's figure,
        // one entry long.
        QCOMPARE(m_proxy->requestCount(), 34);
        QTRY_COMPARE(ini("example.com", "binglink"), QStringLiteral(",88"));
        QTRY_COMPARE(ini("example.com", "bakdulink"), QStringLiteral(",98765"));
    }

    void missingComponent() {
        // A factory that returns no checksum object leaves PageRank unable to compute its
        // checksum.
        pageRank()->setFactory([]() -> std::unique_ptr<site::PageRankChecksum> { return nullptr; });
        // The first dialog is answered No and the second Yes.
        m_dialogs->answers = {dialogs::Answer::No, dialogs::Answer::Yes};
        // The bar shows the install message on every query.
        for (int i = 0; i < 3; ++i) {
            query(QStringLiteral("example.com"));
            QCOMPARE(bar(1)->caption(), QStringLiteral("请安装.NET Framework 2.0"));
        }
        // Three queries show the dialog only twice, and the host is asked for the runtime once.
        QCOMPARE(m_dialogs->shown.size(), 2);
        const dialogs::Message& m = m_dialogs->shown.first();
        QCOMPARE(m.text,
                 QStringLiteral("大概您没有安装.NET Framework 2.0或更高版本。\r\n"
                                "所以在查询Google PR值的时候遇到了一点问题。\r\n"
                                "通过下载并安装.NET Framework 2.0或更高版本，可以解决此问题。"
                                "\r\n\r\n点击“是”将进入下载选项，点击“否”将放弃。"));
        QCOMPARE(m.buttons, dialogs::Buttons::YesNo);
        QCOMPARE(m.icon, dialogs::Icon::None);
        QCOMPARE(m.caption, dialogs::applicationTitle());
        // The box belongs to the panel's window.
        QCOMPARE(m.parent, static_cast<QWidget*>(m_panel));
        QCOMPARE(m_host->runtimeRequests, 1);
        // ggPr gives the install message directly as its result.
        QCOMPARE(pageRank()->ggPr(QStringLiteral("example.com")),
                 QStringLiteral("请安装.NET Framework 2.0"));
        // No PageRank request went out.
        QVERIFY(m_proxy->requestsTo(QStringLiteral("www.google.cn")).isEmpty());

        // A factory that works again is tried on the next request.
        pageRank()->setFactory([] { return std::make_unique<site::PageRankChecksum>(); });
        // With a working factory, the next call sends the request and reads 6 from the routed
        // page.
        QCOMPARE(pageRank()->ggPr(QStringLiteral("example.com")), QStringLiteral("6"));
        // ggPr passes its argument unchanged.
        const auto pr = m_proxy->requestsTo(QStringLiteral("www.google.cn"));
        QCOMPARE(pr.size(), 1);
        QVERIFY(pr[0].pathAndQuery.contains("&q=info:example.com&ch="));
        // An empty PageRank answer reads 0.
        m_proxy->routePrefix("www.google.cn", "/search", FixtureProxy::Reply::ok(""));
        QCOMPARE(pageRank()->ggPr(QStringLiteral("example.com")), QStringLiteral("0"));
    }

    void clicksOpenAddresses() {
        // Before any query the cells hand an empty address on.
        QTest::mouseClick(cell(0, 0), Qt::LeftButton);
        QCOMPARE(m_host->opened, QStringList{QString()});
        m_host->opened.clear();

        query(QStringLiteral("example.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        // Ten clicks open eight addresses, because bar 1 and Label1(8) open nothing. Cell (3, 1)
        // and bar 2 both open the Sogou link query, and Label1(1) and Label1(2) open fixed Google
        // and Yahoo addresses.
        QTest::mouseClick(cell(0, 0), Qt::LeftButton);
        QTest::mouseClick(cell(3, 1), Qt::LeftButton);
        QTest::mouseClick(cell(5, 0), Qt::LeftButton);
        QTest::mouseClick(bar(2), Qt::LeftButton);
        QTest::mouseClick(bar(3), Qt::LeftButton);
        QTest::mouseClick(bar(4), Qt::LeftButton);
        QTest::mouseClick(bar(1), Qt::LeftButton);
        QTest::mouseClick(label("Label1(1)"), Qt::LeftButton);
        QTest::mouseClick(label("Label1(2)"), Qt::LeftButton);
        QTest::mouseClick(label("Label1(8)"), Qt::LeftButton);
        const QString sogouLinks = QStringLiteral(
            "http://www.sogou.com/web?query=link%3Aexample.com&_asf=www.sogou.comast=1263388880&"
            "w=01019900&p=40040100");
        QCOMPARE(
            m_host->opened,
            (QStringList{QStringLiteral("http://www.baidu.com/s?wd=site%3Aexample.com"), sogouLinks,
                         QStringLiteral("http://www.youdao.com/search?q=site%3Aexample.com&"
                                        "ue=utf8&keyfrom=web.index"),
                         sogouLinks, QStringLiteral("http://cn.alexa.com/siteinfo/example.com"),
                         QStringLiteral("http://www.chinarank.org.cn/overview/Info.do?url="
                                        "example.com"),
                         QStringLiteral("http://g.cn"),
                         QStringLiteral("http://sitemap.cn.yahoo.com")}));
    }

    void chartFromChangeCell() {
        // The urls key lists the frequent sites, separated by |, and the chart draws only for a
        // site on that list.
        writeIni("common", "urls", "a.com|example.com|b.com", paths::configPath());
        writeIni("example.com", "baidusite", ",120,118,118", paths::configPath());
        writeIni("example.com", "bakdulink", ",40,41", paths::configPath());
        panel()->setSearchUrl(QStringLiteral("example.com"));
        // A change cell opens the chart for its column's engine and the panel's current site.
        QTest::mouseClick(cell(0, 3), Qt::LeftButton);
        // The window comes from the chart library, through its factory.
        auto* chart = qobject_cast<TrendChartWindow*>(panel()->chartWindow());
        QVERIFY(chart);
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->windowTitle(), QStringLiteral("收录变化趋势表"));
        QCOMPARE(chart->engineBox()->currentText(), QStringLiteral("百度"));
        QCOMPARE(chart->siteBox()->currentText(), QStringLiteral("example.com"));
        QVERIFY(chart->chartView()->isVisible());
        QVERIFY(chart->engineBox()->isEnabled());

        auto* axis = qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).first());
        QVERIFY(axis);
        // There is one category per stored entry of the longer history. ",120,118,118" holds four
        // entries, the first of them empty, so the chart has 1次 to 4次.
        QCOMPARE(axis->categories(), (QStringList{"1次", "2次", "3次", "4次"}));
        // Points are gathered by series name, so the check does not depend on the order of the
        // series.
        QMap<QString, QList<QPointF>> points;
        for (QAbstractSeries* s : chart->chart()->series())
            points[s->name()] += static_cast<QLineSeries*>(s)->points();
        QCOMPARE(points.keys(), (QList<QString>{"反向百度", "收录百度"}));
        // Missing figures are gaps: no point at all, never a zero.
        QCOMPARE(points["收录百度"], (QList<QPointF>{{1, 120}, {2, 118}, {3, 118}}));
        // Each point's x is the entry's index: 40 is entry 1, because entry 0 is empty.
        QCOMPARE(points["反向百度"], (QList<QPointF>{{1, 40}, {2, 41}}));
        QCOMPARE(chart->data().siteTexts, (QStringList{"", "120", "118", "118"}));
        // The shorter link history is padded with empty text up to the four categories.
        QCOMPARE(chart->data().linkTexts, (QStringList{"", "40", "41", ""}));

        // Another engine through the change cell of its column.
        writeIni("example.com", "googlesite", "125,130", paths::configPath());
        // The same window is reused for another engine. "125,130" has no leading comma, so it
        // gives two categories.
        QTest::mouseClick(cell(1, 2), Qt::LeftButton);
        QCOMPARE(panel()->chartWindow(), static_cast<QWidget*>(chart));
        QCOMPARE(chart->data().categories, (QStringList{"1次", "2次"}));
        QCOMPARE(chart->data().siteTexts, (QStringList{"125", "130"}));
        QCOMPARE(chart->data().linkTexts, (QStringList{"", ""}));
        QStringList names;
        for (QAbstractSeries* s : chart->chart()->series())
            names << s->name();
        QVERIFY(names.contains("收录谷歌"));
        QVERIFY(names.contains("反向谷歌"));

        // A site outside the list opens the window without a new chart.
        panel()->setSearchUrl(QStringLiteral("Example.com"));
        // The engine box moves to Yahoo, but the data stays Google's: Example.com is not on the
        // list as typed.
        QTest::mouseClick(cell(2, 2), Qt::LeftButton);
        QCOMPARE(chart->engineBox()->currentText(), QStringLiteral("雅虎"));
        QCOMPARE(chart->data().siteTexts, (QStringList{"125", "130"}));
    }

    // When the chart plugin cannot be loaded, the warning belongs to the
    // window the chart would have opened in. The plugin is looked for beside
    // the core library, so a second run of this test takes its core library
    // from a directory without the plugin.
    void chartThatCannotLoad() {
        // This is the child run. Without the plugin, a click opens no window and shows one warning
        // whose parent is the host's window.
        if (qEnvironmentVariableIsSet("TARNICK_CHART_MISSING")) {
            writeIni("example.com", "baidusite", ",120", paths::configPath());
            panel()->setSearchUrl(QStringLiteral("example.com"));
            QTest::mouseClick(cell(0, 2), Qt::LeftButton);
            QVERIFY(!panel()->chartWindow());
            QCOMPARE(m_dialogs->shown.size(), 1);
            const dialogs::Message& m = m_dialogs->shown.first();
            QVERIFY2(m.text.startsWith(QStringLiteral("无法打开收录变化趋势表：")),
                     qPrintable(m.text));
            QCOMPARE(m.icon, dialogs::Icon::Warning);
            QCOMPARE(m.parent, &m_host->window);
            return;
        }
        // This is the parent run. Only the core library is copied into a fresh directory,
        // LD_LIBRARY_PATH is set to it, and just this test is run again in a child process with
        // the marker variable set. The child's merged output is shown if it fails.
        QTemporaryDir libraries;
        QVERIFY(libraries.isValid());
        const QString core = QStringLiteral(TARNICK_CORE_LIBRARY);
        QVERIFY(QFile::copy(core, libraries.filePath(QFileInfo(core).fileName())));
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARNICK_CHART_MISSING"), QStringLiteral("1"));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.path());
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("chartThatCannotLoad")});
        QVERIFY(run.waitForFinished(60000));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 run.readAll().constData());
    }

    // A frequent address typed with its scheme: queries record its history
    // under the normalised address, and the chart draws that history, from a
    // change cell and from "显示" alike. The list stays as typed.
    void chartOfAnAddressTypedWithScheme() {
        writeIni("common", "urls", "a.com|HTTP://www.HeldOut-Site.cn", paths::configPath());
        writeIni("www.HeldOut-Site.cn", "baidusite", "7,9", paths::configPath());
        writeIni("www.HeldOut-Site.cn", "bakdulink", "3,4", paths::configPath());
        // normalizeAddress drops the scheme, giving the section name the two histories were
        // written under.
        panel()->setSearchUrl(site::normalizeAddress(QStringLiteral("HTTP://www.HeldOut-Site.cn")));
        QTest::mouseClick(cell(0, 3), Qt::LeftButton);
        auto* chart = qobject_cast<TrendChartWindow*>(panel()->chartWindow());
        QVERIFY(chart);
        // The site box shows the list entry as typed, scheme and all.
        QCOMPARE(chart->siteBox()->currentText(), QStringLiteral("HTTP://www.HeldOut-Site.cn"));
        QCOMPARE(chart->data().siteTexts, (QStringList{"7", "9"}));
        QCOMPARE(chart->data().linkTexts, (QStringList{"3", "4"}));

        // A window made on its own reads the same list, where index 1 is the entry with the
        // scheme.
        TrendChartWindow own;
        QCOMPARE(own.siteBox()->itemText(1), QStringLiteral("HTTP://www.HeldOut-Site.cn"));
        own.engineBox()->setCurrentIndex(0);
        own.siteBox()->setCurrentIndex(1);
        own.showButton()->click();
        QCOMPARE(own.data().categories, (QStringList{"1次", "2次"}));
        QCOMPARE(own.data().siteTexts, (QStringList{"7", "9"}));
        // Drawing the chart leaves the stored list unchanged.
        QCOMPARE(readIni("common", "urls", paths::configPath()),
                 QStringLiteral("a.com|HTTP://www.HeldOut-Site.cn"));
    }

    void chartWindowOnItsOwn() {
        // The empty entry between the two bars counts as an item, so the site box has three.
        writeIni("common", "urls", "a.com||example.com", paths::configPath());
        TrendChartWindow chart;
        QCOMPARE(chart.engineBox()->count(), 7);
        QCOMPARE(chart.engineBox()->itemText(6), QStringLiteral("必应"));
        QCOMPARE(chart.siteBox()->count(), 3);
        QCOMPARE(chart.showButton()->text(), QStringLiteral("显示"));
        // A fresh window has neither an engine nor a site chosen: nothing happens.
        QCOMPARE(chart.engineBox()->currentText(), QString());
        QCOMPARE(chart.siteBox()->currentText(), QString());
        // An engine alone, with no site chosen, does not show the chart.
        chart.engineBox()->setCurrentIndex(0);
        chart.showButton()->click();
        QVERIFY(!chart.chartView()->isVisibleTo(&chart));
        // An empty entry chosen: nothing happens either.
        chart.siteBox()->setCurrentIndex(1);
        chart.showButton()->click();
        QVERIFY(!chart.chartView()->isVisibleTo(&chart));
        // No history: one category without values.
        chart.siteBox()->setCurrentIndex(0);
        // A listed site with no history gives one category and series without points.
        chart.showButton()->click();
        QVERIFY(chart.chartView()->isVisibleTo(&chart));
        QCOMPARE(chart.data().categories, QStringList{"1次"});
        for (QAbstractSeries* s : chart.chart()->series())
            QVERIFY(static_cast<QLineSeries*>(s)->points().isEmpty());
        // The chart fills the window below the top row.
        chart.show();
        chart.resize(800, 500);
        const QRect g = chart.chartView()->geometry();
        // In an 800 × 500 window, the top row takes 28 pixels and the view keeps a 1-pixel margin
        // on the left, right and bottom: 798 wide, ending at row 499.
        QCOMPARE(g.top(), 28);
        QCOMPARE(g.left(), 1);
        QCOMPARE(g.width(), 798);
        QCOMPARE(g.bottom() + 1, 499);
    }
};

// The tests need a full QApplication for widgets, grabs and mouse clicks.
QTEST_MAIN(TestSitePanel)
#include "test_sitepanel.moc"
