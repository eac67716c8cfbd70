/*
 * Exercises FriendLinksPanel end to end against a FixtureProxy that answers its network requests
 * from routes, with FakeHost standing in for the application host and FakeDialogs recording
 * message boxes instead of showing them. A test routes the site's home page and the four per-link
 * services (Baidu, Google PageRank, Alexa and the linked host's own page), starts a query through
 * the host's address, then waits with QTRY until the panel is idle and every row's columns 2 to 6
 * hold a final text. It then compares cell texts, foreground colours, the order of recorded
 * requests and the panel's per-row transfer slots. init builds a fresh proxy, host and panel for
 * each test and cleanup deletes them in reverse order.
 */
#include "app/paths.h"
#include "fakedialogs.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "friendlinks/friendlinkspanel.h"
#include "net/transferslot.h"
#include "services/checksum.h"
#include "ui/layout.h"
#include "window/mainwindow.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

using Reply = FixtureProxy::Reply;

// Cell text while a step is running; settled() counts it as unfinished, like an empty cell.
const QString Pending = QStringLiteral("查询中...");
// Colour the tests expect on cells whose service or host could not be reached.
const QColor Grey(192, 192, 192);
// Colour the tests expect on the back-link cell when no back link was found.
const QColor Red(255, 0, 0);

QByteArray page(const char* name) {
    return FixtureProxy::fixture(QStringLiteral("friendlinks/") + QLatin1String(name));
}

QByteArray linksTo(const QStringList& hosts) {
    QByteArray html = "<html><body>";
    for (const QString& h : hosts)
        html += "<a href=\"http://" + h.toUtf8() + "/\">" + h.toUtf8() + "</a>\n";
    return html + "</body></html>";
}

// A request's host and path, for comparing sequences.
QString line(const FixtureProxy::Request& r) {
    return r.host + QString::fromLatin1(r.pathAndQuery);
}

} // namespace

// Each row is checked against the fixtures, and the tests read the list by 1-based row and by
// column: 0 index, 1 host, 2 and 3 Baidu, 4 PageRank, 5 Alexa, 6 back link.
class TestFriendLinksPanel : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Owned by the test: created in init and deleted in cleanup.
    FixtureProxy* m_proxy = nullptr;
    FakeDialogs* m_dialogs = nullptr;
    FakeHost* m_host = nullptr;
    FriendLinksPanel* m_panel = nullptr;

    QTreeWidget* list() const { return m_panel->linkList(); }
    QStringList row(int i) const {
        QStringList out;
        // Rows are 1-based, so row(2) reads item index 1; a missing row gives an empty list
        // because the loop stops on a null item.
        QTreeWidgetItem* item = list()->topLevelItem(i - 1);
        for (int c = 0; item && c < 7; ++c)
            out << item->text(c);
        return out;
    }
    QColor colour(int i, int column) const {
        return list()->topLevelItem(i - 1)->foreground(column).color();
    }
    bool coloured(int i, int column) const {
        // True only when a foreground was set on the cell, which tells an explicit colour apart
        // from the default one that colour() would also return.
        return list()->topLevelItem(i - 1)->data(column, Qt::ForegroundRole).isValid();
    }
    // Every row checked to its end.
    bool settled() const {
        // An idle panel with an empty list also counts as settled, so callers add a row-count
        // condition.
        if (m_panel->isChecking()) return false;
        for (int i = 1; i <= list()->topLevelItemCount(); ++i)
            for (int c = 2; c <= 6; ++c) {
                const QString t = list()->topLevelItem(i - 1)->text(c);
                if (t.isEmpty() || t == Pending) return false;
            }
        return true;
    }
    void query(const QString& address) {
        // The address is set on the host before runQuery so the run picks it up.
        m_host->address = address;
        m_panel->runQuery();
    }
    QStringList linesAfterFirst() const {
        QStringList out;
        // Index 0 is the home-page read, so the result holds only the per-row checks.
        const auto all = m_proxy->requests();
        for (qsizetype i = 1; i < all.size(); ++i)
            out << line(all[i]);
        return out;
    }
    static QString pr(const QString& host) {
        // Expected Google request for a host: the fixed query with the host and the
        // PageRankChecksum of that host appended after "&ch=".
        return QStringLiteral("www.google.cn/search?client=navclient-auto&features=Rank:&q=info:") +
               host + QStringLiteral("&ch=") + site::PageRankChecksum::checksum(host);
    }
    static QString alexa(const QString& host) {
        // Fixed request text with the host at the very end; the routes anchor their patterns on
        // that trailing host with $.
        return QStringLiteral("data.alexa.com/data/Wm7R/3+kZ825bH?cli=10&dat=snba&ver=7.0"
                              "&cdt=alx_vw=20&wid=31472act=11111111111&ss=1024x768&bw=639&t=0"
                              "&ttl=1907&vis=1&rq=23&url=") +
               host;
    }

    // The home page of www.me.com links to two partners; each service answers
    // from the fixture pages.
    void routeStandard() {
        // The GBK-encoded fixture is the page whose two partner links become the rows.
        m_proxy->route("www.me.com", "/", Reply::ok(page("home_gbk.html")));
        m_proxy->route("www.baidu.com", "/s?wd=site%3Awww.partner-one.com",
                       Reply::ok(page("baidu_found.html")));
        m_proxy->route("www.baidu.com", "/s?wd=site%3Ablog.two.net",
                       Reply::ok(page("baidu_notfound.html")));
        // PageRank 4 for the first partner; an unusable answer ("0") otherwise.
        m_proxy->routePrefix("www.google.cn", "/search", Reply::ok("<html>error</html>"));
        // Added after the catch-all search route, so it is tried first for the first partner; the
        // trailing & keeps it from matching a longer host name.
        m_proxy->routeRegex("www.google.cn", QRegularExpression("info:www\\.partner-one\\.com&"),
                            Reply::ok("Rank_1:1:4\n"));
        // Per-host Alexa answers: a figure for the first partner, the empty fixture for the blog.
        m_proxy->routeRegex("data.alexa.com", QRegularExpression("url=www\\.partner-one\\.com$"),
                            Reply::ok(page("alexa.xml"), "text/xml"));
        m_proxy->routeRegex("data.alexa.com", QRegularExpression("url=blog\\.two\\.net$"),
                            Reply::ok(page("alexa_none.xml"), "text/xml"));
        m_proxy->route("www.partner-one.com", "/", Reply::ok(page("partner_home.html")));
        m_proxy->route("blog.two.net", "/", Reply::ok(page("blog_home.html")));
    }

private slots:
    // Paths point into the temporary directory for the whole run, and fonts are set up once before
    // any panel is laid out.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
        layout::setUpFonts();
    }

    void init() {
        m_proxy = new FixtureProxy;
        // Installed before the host and panel exist so their first requests already go through the
        // proxy.
        m_proxy->install();
        m_dialogs = new FakeDialogs;
        m_host = new FakeHost;
        // Short timeouts keep a stalled PageRank or home-page read inside the QTRY limits; slot 19
        // is the one failedPageKeepsRows watches as the home-page slot.
        m_host->pageRankClient.setTimeoutMs(3000);
        m_host->siteSlotGroup.at(19)->setTimeoutMs(5000);
        m_panel = new FriendLinksPanel(m_host, &m_host->window);
        m_panel->setUpColumns();
        // The fixed size also fixes the screenshot saved in checksEveryRowInTurn.
        m_panel->setGeometry(0, 0, 740, 330);
        m_host->window.resize(740, 330);
        m_host->window.show();
    }

    void cleanup() {
        // Reverse order of creation: the panel goes before the host and window it was built with.
        delete m_panel;
        delete m_host;
        delete m_dialogs;
        delete m_proxy;
    }

    void listLayout() {
        QCOMPARE(list()->objectName(), QStringLiteral("Lv1"));
        QCOMPARE(list()->toolTip(), QStringLiteral("双击访问选中的地址"));
        const QStringList headers{"序号",  "本站友情链接列表", "百度收录", "百度快照", "GGPR",
                                  "alexa", "有无反链"};
        for (int c = 0; c < 7; ++c)
            QCOMPARE(list()->headerItem()->text(c), headers[c]);
        // Slot 0 exists before any query; per-row slots from 1 upwards are only added by a query.
        QVERIFY(m_panel->linkSlot(0));
        QVERIFY(!m_panel->linkSlot(1));
    }

    // The whole chain over two rows: each row's requests in order and its
    // five cells.
    void checksEveryRowInTurn() {
        routeStandard();
        query(QStringLiteral("www.me.com"));
        // Waits for a non-empty list as well, since an idle panel with no rows also satisfies
        // settled().
        QTRY_VERIFY_WITH_TIMEOUT(settled() && list()->topLevelItemCount() > 0, 15000);

        QCOMPARE(m_panel->friendSiteAddress(), QStringLiteral("www.me.com"));
        QCOMPARE(list()->topLevelItemCount(), 2);
        QCOMPARE(row(1), (QStringList{"1", "www.partner-one.com", "1234567", "2010-3-8", "4",
                                      "52310", "有"}));
        // The not-found fixture gives "0" and the no-snapshot text, the catch-all Google reply
        // gives "0", the empty Alexa answer "NA", and the blog page has no link back, so the cell
        // reads "  无" with two leading spaces.
        QCOMPARE(row(2), (QStringList{"2", "blog.two.net", "0", "无快照", "0", "NA", "  无"}));
        QCOMPARE(colour(2, 6), Red);
        // Only the missing back link is coloured; found values and the first row's back link keep
        // the default foreground.
        for (int c = 2; c <= 5; ++c) {
            QVERIFY(!coloured(1, c));
            QVERIFY(!coloured(2, c));
        }
        QVERIFY(!coloured(1, 6));

        QCOMPARE(line(m_proxy->requests().first()), QStringLiteral("www.me.com/"));
        // Four requests per row in a fixed order, Baidu, PageRank, Alexa, the host's page; the
        // second row starts only after the first row's last request.
        const QStringList expected{
            "www.baidu.com/s?wd=site%3Awww.partner-one.com",
            pr("www.partner-one.com"),
            alexa("www.partner-one.com"),
            "www.partner-one.com/",
            "www.baidu.com/s?wd=site%3Ablog.two.net",
            pr("blog.two.net"),
            alexa("blog.two.net"),
            "blog.two.net/",
        };
        QCOMPARE(linesAfterFirst(), expected);
        // Every check request is a plain GET.
        for (const auto& r : m_proxy->requests())
            QCOMPARE(r.method, QByteArray("GET"));
        // One slot per row besides slot 0.
        QCOMPARE(m_panel->findChild<net::TransferSlot*>(QStringLiteral("Inet30(2)")),
                 m_panel->linkSlot(2));
        // Two rows give exactly slots 1 and 2, and slot 2's object name is "Inet30(2)".
        QVERIFY(m_panel->linkSlot(1) && m_panel->linkSlot(2) && !m_panel->linkSlot(3));
        // PageRank worked, so no dialog was shown and no runtime download was asked for.
        QVERIFY(m_dialogs->shown.isEmpty());
        QCOMPARE(m_host->runtimeRequests, 0);

        // Saves a screenshot only when the variable names an output directory.
        if (qEnvironmentVariableIsSet("TARNICK_SHOTS"))
            m_host->window.grab().save(qEnvironmentVariable("TARNICK_SHOTS") +
                                       QStringLiteral("/friendlinks.png"));
    }

    // Steps and their column: Baidu, then PageRank and Alexa, then the home
    // page; a cell reads "查询中..." while its step runs.
    void stepsInProgress() {
        routeStandard();
        // Two delayed answers freeze the run at known points: the first row's Baidu step and the
        // second row's Alexa step.
        m_proxy->route("www.baidu.com", "/s?wd=site%3Awww.partner-one.com",
                       Reply::delayed(1500, page("baidu_found.html")));
        m_proxy->routeRegex("data.alexa.com", QRegularExpression("url=blog\\.two\\.net$"),
                            Reply::delayed(1500, page("alexa_none.xml")));
        query(QStringLiteral("www.me.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_proxy->requestsTo("www.baidu.com").size(), 1, 10000);
        // During the Baidu step stepColumn reads 1, both Baidu cells show the pending text, and
        // the second row is still untouched.
        QCOMPARE(m_panel->query()->stepColumn(), 1);
        QCOMPARE(row(1).mid(1, 3), (QStringList{"www.partner-one.com", Pending, Pending}));
        QCOMPARE(row(2).mid(2), (QStringList{"", "", "", "", ""}));

        QTRY_COMPARE_WITH_TIMEOUT(m_proxy->requestsTo("data.alexa.com").size(), 2, 10000);
        // A second Alexa request means row 2 reached Alexa: stepColumn is 5, the Alexa cell is
        // pending and the back-link cell is still empty.
        QCOMPARE(m_panel->query()->stepColumn(), 5);
        QCOMPARE(row(1).mid(2), (QStringList{"1234567", "2010-3-8", "4", "52310", "有"}));
        QCOMPARE(row(2).mid(2), (QStringList{"0", "无快照", "0", Pending, ""}));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        // After the last step of the last row stepColumn reads 6.
        QCOMPARE(m_panel->query()->stepColumn(), 6);
    }

    // An unreachable service or host greys its cells and the chain goes on.
    void unreachable() {
        // down.example fails at Baidu and at its own page; up.example gets a Baidu page without a
        // count and a failing Alexa answer.
        m_proxy->route("www.me.com", "/", Reply::ok(linksTo({"down.example", "up.example"})));
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site%3Adown.example", Reply::fail());
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site%3Aup.example",
                             Reply::ok(page("baidu_nocount.html")));
        m_proxy->routePrefix("www.google.cn", "/search", Reply::ok("Rank_1:1:2\n"));
        m_proxy->routePrefix("data.alexa.com", "/data/", Reply::ok(page("alexa_none.xml")));
        m_proxy->route("down.example", "/", Reply::fail());
        m_proxy->route("up.example", "/", Reply::ok("<p>www.me.com</p>"));
        // Added after the catch-all Alexa route, so it wins for up.example only.
        m_proxy->routeRegex("data.alexa.com", QRegularExpression("url=up\\.example$"),
                            Reply::fail());
        query(QStringLiteral("www.me.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled() && list()->topLevelItemCount() == 2, 20000);

        // Failed Baidu fills both Baidu cells with the unreachable text, and the failed host page
        // fills the back-link cell; those three are grey, while the PageRank and Alexa answers
        // stay uncoloured.
        QCOMPARE(row(1).mid(1),
                 (QStringList{"down.example", "无法到达", "无法到达", "2", "NA", "无法到达"}));
        for (int c : {2, 3, 6})
            QCOMPARE(colour(1, c), Grey);
        QVERIFY(!coloured(1, 4));
        QVERIFY(!coloured(1, 5));
        // PageRank, Alexa and the home page were still asked after Baidu failed.
        QVERIFY(!m_proxy->requestsTo("down.example").isEmpty());
        // A Baidu page without a count gives "NA"; the host page holds the site name only as plain
        // text, which still counts as a back link.
        QCOMPARE(row(2).mid(1), (QStringList{"up.example", "NA", "NA", "2", "无法到达", "有"}));
        QCOMPARE(colour(2, 5), Grey);
        QVERIFY(!coloured(2, 6));
    }

    // A host that cannot serve as the snapshot pattern: its Baidu cells read
    // "NA" and the chain goes on with the rest of the row.
    void answerThatFails() {
        // The host "a(b.com" contains "(", which the existing comment says cannot serve as the
        // snapshot pattern; the prefix route matches its Baidu request whatever the encoding after
        // "a".
        m_proxy->route("www.me.com", "/", Reply::ok("<a href=\"http://a(b.com/\">x</a>"));
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site%3Aa",
                             Reply::ok(page("baidu_found.html")));
        m_proxy->routePrefix("www.google.cn", "/search", Reply::ok("Rank_1:1:3\n"));
        m_proxy->routePrefix("data.alexa.com", "/data/", Reply::ok(page("alexa.xml")));
        query(QStringLiteral("www.me.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled() && list()->topLevelItemCount() == 1, 15000);
        // Even though Baidu answers with the found fixture, both Baidu cells read "NA" and stay
        // uncoloured, while PageRank and Alexa still report.
        QCOMPARE(row(1).mid(1, 5), (QStringList{"a(b.com", "NA", "NA", "3", "52310"}));
        QVERIFY(!coloured(1, 2));
        QVERIFY(!m_panel->isChecking());
    }

    // Without the PageRank component the finish asks once, whatever the
    // number of rows; Yes asks the host for the runtime download.
    void runtimeMissing() {
        routeStandard();
        // A factory returning null leaves no PageRank checksum; the dialog answers are used in
        // order, Yes for this run and No for the next.
        m_host->pageRankClient.setFactory(
            []() -> std::unique_ptr<site::PageRankChecksum> { return nullptr; });
        m_dialogs->answers = {dialogs::Answer::Yes, dialogs::Answer::No};
        query(QStringLiteral("www.me.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled() && list()->topLevelItemCount() == 2, 15000);
        // Every row's PageRank cell gets the install text, yet only one dialog is shown at the end
        // of the run.
        QCOMPARE(row(1).value(4), QStringLiteral("请安装.NET Framework 2.0"));
        QCOMPARE(row(2).value(4), QStringLiteral("请安装.NET Framework 2.0"));
        QCOMPARE(m_dialogs->shown.size(), 1);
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
        // Yes made one runtime request, and no Google request was sent since no checksum could be
        // built.
        QCOMPARE(m_host->runtimeRequests, 1);
        QVERIFY(m_proxy->requestsTo("www.google.cn").isEmpty());

        // The next check asks again; No leaves the host alone.
        query(QStringLiteral("www.me.com"));
        // The second run shows a second dialog; its No answer leaves runtimeRequests at 1.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->shown.size(), 2, 15000);
        QVERIFY(settled());
        QCOMPARE(m_host->runtimeRequests, 1);
    }

    // A new page that gives rows replaces the running check; one without
    // links empties the list and ends it.
    void newQueryReplacesCheck() {
        m_proxy->route("www.me.com", "/", Reply::ok(linksTo({"a.example", "b.example"})));
        // Routes added later are tried first.
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site%3A",
                             Reply::ok(page("baidu_notfound.html")));
        // Added after the general Baidu route, so a.example's Baidu request never answers and the
        // first run stays on row 1.
        m_proxy->routePrefix("www.baidu.com", "/s?wd=site%3Aa.example", Reply::stall());
        m_proxy->routePrefix("www.google.cn", "/search", Reply::ok("Rank_1:1:5\n"));
        m_proxy->routePrefix("data.alexa.com", "/data/", Reply::ok(page("alexa_none.xml")));
        m_proxy->route("c.example", "/", Reply::ok("nothing"));
        query(QStringLiteral("www.me.com"));
        QTRY_COMPARE_WITH_TIMEOUT(m_proxy->requestsTo("www.baidu.com").size(), 1, 10000);
        QCOMPARE(list()->topLevelItemCount(), 2);

        // The next query lists only c.example and replaces the stalled run.
        m_proxy->route("www.me.com", "/", Reply::ok(linksTo({"c.example"})));
        query(QStringLiteral("www.me.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled() && list()->topLevelItemCount() == 1, 15000);
        // The generic not-found Baidu page, rank 5, the empty Alexa answer and a page without the
        // site name give this row.
        QCOMPARE(row(1).mid(1), (QStringList{"c.example", "0", "无快照", "5", "NA", "  无"}));
        // The slots of the earlier rows are gone.
        QVERIFY(m_panel->linkSlot(1) && !m_panel->linkSlot(2));
        // b.example was never reached, because the first run was replaced while it was still on
        // row 1.
        for (const auto& r : m_proxy->requests())
            QVERIFY2(!r.pathAndQuery.contains("b.example") && r.host != "b.example",
                     r.pathAndQuery.constData());

        // Again a check that waits on Baidu, then a page without links.
        m_proxy->route("www.me.com", "/", Reply::ok(linksTo({"a.example"})));
        query(QStringLiteral("www.me.com"));
        // Three Baidu requests: the first stalled a.example, c.example, and this run's a.example,
        // which stalls again.
        QTRY_COMPARE_WITH_TIMEOUT(m_proxy->requestsTo("www.baidu.com").size(), 3, 10000);
        QVERIFY(m_panel->isChecking());
        m_proxy->route("www.me.com", "/", Reply::ok("<p>no links</p>"));
        query(QStringLiteral("www.me.com"));
        // A page with no links empties the list and stops the stalled check.
        QTRY_COMPARE_WITH_TIMEOUT(list()->topLevelItemCount(), 0, 10000);
        QVERIFY(!m_panel->isChecking());
    }

    // The PageRank wait lets network events through: a new page read during
    // it takes over, and the waiting row writes nothing more.
    void newPageDuringPageRankWait() {
        int pages = 0;
        // Catch-all added first so any host without its own route answers "nothing".
        m_proxy->routePrefix("*", "/", Reply::ok("nothing"));
        m_proxy->routeHandler("www.me.com", "/", [&pages](const FixtureProxy::Request&) {
            // The first read lists a.example and every later read lists c.example.
            return Reply::ok(linksTo({++pages == 1 ? "a.example" : "c.example"}));
        });
        m_proxy->routePrefix("www.baidu.com", "/s", Reply::ok(page("baidu_notfound.html")));
        m_proxy->routePrefix("www.google.cn", "/search", Reply::ok("Rank_1:1:5\n"));
        m_proxy->routeHandler("www.google.cn",
                              "/search?client=navclient-auto&features=Rank:&q=info:a.",
                              [this](const FixtureProxy::Request&) {
                                  // Re-runs the query from inside a.example's PageRank request;
                                  // the 800 ms delay keeps that row waiting while the new page is
                                  // read.
                                  query(QStringLiteral("www.me.com"));
                                  return Reply::delayed(800, "Rank_1:1:7\n");
                              });
        m_proxy->routePrefix("data.alexa.com", "/data/", Reply::ok(page("alexa_none.xml")));
        query(QStringLiteral("www.me.com"));
        QTRY_VERIFY_WITH_TIMEOUT(pages == 2 && settled() && list()->topLevelItemCount() == 1,
                                 15000);
        // PageRank reads 5 from c.example's run, not the 7 that arrives late for the replaced row.
        QCOMPARE(row(1).mid(1), (QStringList{"c.example", "0", "无快照", "5", "NA", "  无"}));
        for (const auto& r : m_proxy->requestsTo("data.alexa.com"))
            QVERIFY(!r.pathAndQuery.endsWith("a.example"));
        // After the takeover no Alexa or host-page request was sent for a.example.
        QVERIFY(m_proxy->requestsTo("a.example").isEmpty());
    }

    // A failed page request leaves the list as it was and starts nothing.
    void failedPageKeepsRows() {
        m_proxy->route("www.me.com", "/", Reply::ok(linksTo({"c.example"})));
        m_proxy->routePrefix("www.baidu.com", "/s", Reply::ok(page("baidu_notfound.html")));
        m_proxy->routePrefix("www.google.cn", "/search", Reply::ok("Rank_1:1:5\n"));
        m_proxy->routePrefix("data.alexa.com", "/data/", Reply::ok(page("alexa_none.xml")));
        m_proxy->route("c.example", "/", Reply::ok("www.me.com"));
        // The address carries a scheme; friendSiteAddress below holds it without one.
        query(QStringLiteral("http://www.me.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled() && list()->topLevelItemCount() == 1, 15000);
        // The scheme is dropped from the request, not from the back-link test.
        QCOMPARE(m_panel->friendSiteAddress(), QStringLiteral("www.me.com"));
        QCOMPARE(row(1).value(6), QStringLiteral("有"));

        // Cleared so that requestCount() counts only the failing run.
        m_proxy->clearRequests();
        m_proxy->route("www.me.com", "/", Reply::fail());
        query(QStringLiteral("www.me.com"));
        net::TransferSlot* pageSlot = m_host->siteSlotGroup.at(19);
        // One request sent and the home-page slot idle again means the failure has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(m_proxy->requestCount() > 0 && !pageSlot->isBusy(), 10000);
        // The earlier row, back link included, survives the failed read and no Baidu request went
        // out.
        QCOMPARE(row(1).mid(1), (QStringList{"c.example", "0", "无快照", "5", "NA", "有"}));
        QVERIFY(!m_panel->isChecking());
        QCOMPARE(m_proxy->requestsTo("www.baidu.com").size(), 0);
    }

    void doubleClickOpensHost() {
        // An empty list opens nothing.
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(m_host->opened.isEmpty());

        routeStandard();
        query(QStringLiteral("www.me.com"));
        QTRY_VERIFY_WITH_TIMEOUT(settled() && list()->topLevelItemCount() == 2, 15000);
        const QRect r = list()->visualItemRect(list()->topLevelItem(1));
        // A click first selects the second row, then the double click opens its host as bare text,
        // without scheme.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(m_host->opened, QStringList{"blog.two.net"});
    }

    // In the window: Enter in the address box on the third tab runs the
    // friend-link query; a blank address sends nothing.
    void queryFromTheWindow() {
        routeStandard();
        // A real MainWindow rather than the fake host; its requests still go through the proxy
        // installed in init.
        MainWindow w;
        w.show();
        w.load();
        w.pageRank()->setTimeoutMs(3000);
        w.selectTab(MainWindow::TabFriendLinks);
        FriendLinksPanel* p = w.friendLinksPanel();
        QVERIFY(p->isVisible());
        // A blank address followed by Enter; only the later Enter with a real address reads the
        // page, so the count below is 1.
        w.addressBox()->setEditText(QStringLiteral("   "));
        QTest::keyClick(w.addressBox()->lineEdit(), Qt::Key_Return);
        w.addressBox()->setEditText(QStringLiteral("www.me.com"));
        QTest::keyClick(w.addressBox()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(p->linkList()->topLevelItemCount() == 2 && !p->isChecking(),
                                 15000);
        QCOMPARE(m_proxy->requestsTo("www.me.com").size(), 1);
        QCOMPARE(p->linkList()->topLevelItem(0)->text(6), QStringLiteral("有"));
        if (qEnvironmentVariableIsSet("TARNICK_SHOTS"))
            w.grab().save(qEnvironmentVariable("TARNICK_SHOTS") +
                          QStringLiteral("/friendlinks-window.png"));
    }
};

QTEST_MAIN(TestFriendLinksPanel)
#include "test_friendlinkspanel.moc"
