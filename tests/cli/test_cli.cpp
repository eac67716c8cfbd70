/*
 * Drives the command-line interface in-process through cli::run, with a FixtureProxy answering
 * engine requests from saved pages, and compares what it prints, its exit codes and what it
 * records in config.ini with what the window panels show for the same pages. The
 * anonymous-namespace helpers route fixture pages, run one command into strings and parse its CSV.
 * TestCli keeps one temporary program directory for the whole run; init gives each test a
 * config.ini removed afresh, a reset pacer and a new proxy, and cleanup deletes the proxy and any
 * user engines.json. Two checks also start the built program as a separate process without a
 * display.
 */
#include "app/addresses.h"
#include "app/ini.h"
#include "app/paths.h"
#include "cli/cli.h"
#include "cli/table.h"
#include "fakedialogs.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "keyword/keywordpanel.h"
#include "services/definitions.h"
#include "services/figures.h"
#include "services/pacing.h"
#include "services/requests.h"
#include "site/sitepanel.h"
#include "text/gbk.h"
#include "ui/textprogressbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Lets a Reply sit in a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FixtureProxy::Reply)

namespace {

// Keys of the 18 figures: 4 ranks, then 7 site counts and 7 link counts, one of each per engine.
const QStringList RankKeys{"ggPR", "sougourank", "alexa", "chinaRank"};
const QStringList SiteKeys{"baidusite", "googlesite", "yahoosite", "sougousite",
                           "sososite",  "youdaosite", "bingsite"};
const QStringList LinkKeys{"bakdulink", "googlelink", "yahoolink", "sougoulink",
                           "sosolink",  "youdaolink", "binglink"};

// What the fixture pages of the "site" folder hold.
const QStringList RankFigures{"6", "4/100", "50000", "3210"};
// Indexed in step with SiteKeys and LinkKeys: SiteFigures[0] is what baidusite reads,
// LinkFigures[6] what binglink reads.
const QStringList SiteFigures{"1234567", "12300", "789", "5678", "2345", "32000", "4321"};
const QStringList LinkFigures{"98765", "456", "321", "1234", "111", "1500", "88"};

// Every request of a site query answered with the fixture page of its slot
// ("site/s04_...": slot 4), the PageRank with its own.
void routeSitePages(FixtureProxy* proxy, const QString& searchUrl) {
    using R = FixtureProxy::Reply;
    // TARNICK_FIXTURES must point at the fixture root; its site folder holds one page per slot.
    const QDir dir(qEnvironmentVariable("TARNICK_FIXTURES") + QStringLiteral("/site"));
    for (const site::SiteRequest& r : site::siteRequests(searchUrl)) {
        // Slot 4 gives the pattern s04_*, and the first matching file answers that request.
        const QString pattern = QStringLiteral("s%1_*").arg(r.slot, 2, 10, QLatin1Char('0'));
        const QString file = dir.entryList({pattern}, QDir::Files).value(0);
        const QUrl url(r.url);
        proxy->route(url.host(), r.url.mid(QStringLiteral("http://").size() + url.host().size()),
                     R::ok(FixtureProxy::fixture(QStringLiteral("site/") + file)));
    }
    proxy->routePrefix("www.google.cn", "/search",
                       R::ok(FixtureProxy::fixture(QStringLiteral("site/pagerank.txt"))));
}

// Pages 2 and 3 of every engine at 20 a page for the keyword 网站优化; the
// site is on page 3 everywhere.
void routeKeywordPages(FixtureProxy* proxy) {
    using R = FixtureProxy::Reply;
    // gbk and utf8 are the two encoded forms of the keyword; the table below shows which engines
    // get which.
    const QString gbk = QStringLiteral("%CD%F8%D5%BE%D3%C5%BB%AF");
    const QString utf8 = QStringLiteral("%E7%BD%91%E7%AB%99%E4%BC%98%E5%8C%96");
    const QString button = QStringLiteral("&btnG=Google+%E6%90%9C%E7%B4%A2&aq=f&oq=&num=20");
    const QString sogou =
        QStringLiteral("&_asf=www.sogou.com&_ast=1264844325&w=01019900&p=40040100&num=20");
    const QString soso = QStringLiteral("&lr=&sc=web&ch=w.p&filter=&num=10&gid=&cin=&site=&pg=");
    const struct {
        const char* host;
        QString pathAndQuery;
        const char* file;
    } pages[] = {
        {"www.baidu.com", "/s?wd=" + gbk + "&rn=20&pn=20", "baidu_p2.html"},
        {"www.baidu.com", "/s?wd=" + gbk + "&rn=20&pn=40", "baidu_p3.html"},
        {"www.google.com.hk", "/search?hl=zh-CN&source=hp&q=" + gbk + button + "&start=20",
         "google_p2.html"},
        {"www.google.com.hk", "/search?hl=zh-CN&newwindow=1&q=" + gbk + button + "&start=40&sa=N",
         "google_p3.html"},
        {"one.cn.yahoo.com", "/s?p=" + gbk + "&pid=hp&v=web&b=10", "yahoo_p2.html"},
        {"one.cn.yahoo.com", "/s?p=" + gbk + "&pid=hp&v=web&b=20", "yahoo_p3.html"},
        {"www.sogou.com", "/web?query=" + gbk + "&page=2" + sogou, "sogou_p2.html"},
        {"www.sogou.com", "/web?query=" + gbk + "&page=3" + sogou, "sogou_p3.html"},
        {"www.soso.com", "/q?w=" + gbk + soso + "2", "soso_p2.html"},
        {"www.soso.com", "/q?w=" + gbk + soso + "3", "soso_p3.html"},
        {"www.youdao.com", "/search?q=" + utf8 + "&start=20&ue=utf8&keyfrom=web.index",
         "youdao_p2.html"},
        {"www.youdao.com", "/search?q=" + utf8 + "&start=40&ue=utf8&keyfrom=web.index",
         "youdao_p3.html"},
        {"cn.bing.com", "/search?q=" + utf8 + "&filt=all&sc=8-3&first=10&FORM=PERE",
         "bing_p2.html"},
        {"cn.bing.com", "/search?q=" + utf8 + "&filt=all&sc=8-3&first=20&FORM=PERE",
         "bing_p3.html"},
    };
    // Routes are cleared first, so only the keyword pages set below are routed.
    proxy->clearRoutes();
    for (const auto& p : pages)
        proxy->route(
            p.host, p.pathAndQuery,
            R::ok(FixtureProxy::fixture(QStringLiteral("keyword/") + QLatin1String(p.file))));
}

// The exit code and everything one command wrote to standard output and standard error; code stays
// -1 until the command has run.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList& args) {
    Run r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    // The program name goes first, as in argv.
    r.code = cli::run(QStringList{QStringLiteral("tarnick")} + args, out, err);
    return r;
}

// RFC 4180 records: quoted fields may hold commas, quotes and line breaks.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote: "a""b" reads a"b.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // The last record is kept even without a closing CR LF, and text ending in CR LF adds no empty
    // record; empty text gives no records.
    if (!field.isEmpty() || !record.isEmpty()) records << (record << field);
    return records;
}

// Any key that is not a rank or site key is taken as a link key, so callers pass only keys of the
// three lists.
QString expectedFigure(const QString& key) {
    if (RankKeys.contains(key)) return RankFigures[RankKeys.indexOf(key)];
    if (SiteKeys.contains(key)) return SiteFigures[SiteKeys.indexOf(key)];
    return LinkFigures[LinkKeys.indexOf(key)];
}

// The history figure of a shown value: the Sogou rank is stored as its number.
QString storedFigure(const QString& shown) {
    // Everything before the first slash: the Sogou rank 4/100 is stored as 4, and figures without
    // a slash pass whole.
    return shown.section(u'/', 0, 0);
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    FixtureProxy* m_proxy = nullptr;

    QString ini(const QString& section, const QString& key) const {
        return readIni(section, key, paths::configPath());
    }
    // The user's engines.json beside config.ini, read by the next command.
    void writeUserDefinitions(const QByteArray& text) {
        QFile f(services::Definitions::userFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        services::Definitions::reload();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Points paths at the temporary directory before any test, so config.ini and engines.json
        // land there.
        paths::init(m_dir.path());
    }

    void init() {
        QFile::remove(paths::configPath());
        // Each run stands for a process of its own: no turn or back-off left.
        services::Pacer::instance().reset();
        m_proxy = new FixtureProxy;
        m_proxy->install();
        // Both spellings of the address the tests use are routed: siteAsTheWindowShowsIt queries
        // Example.com, the others example.com.
        routeSitePages(m_proxy, QStringLiteral("Example.com"));
        routeSitePages(m_proxy, QStringLiteral("example.com"));
    }

    void cleanup() {
        // The proxy, the user definitions and their reload are undone here so no test sees what
        // another set up.
        delete m_proxy;
        m_proxy = nullptr;
        QFile::remove(services::Definitions::userFilePath());
        services::Definitions::reload();
    }

    // The command records what the window records, and the window's next
    // query of the same pages finds nothing changed.
    void siteAsTheWindowShowsIt() {
        // The scheme is given in capitals and dropped from the site name, while the host keeps its
        // case.
        const Run r = runCli({"site", "HTTP://Example.com", "--format", "json"});
        QCOMPARE(r.code, int(cli::ExitOk));
        QVERIFY(r.err.isEmpty());
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value("site").toString(), QStringLiteral("Example.com"));
        QCOMPARE(o.value("complete").toBool(), true);
        QCOMPARE(o.value("snapshot").toObject().value("date").toString(),
                 QStringLiteral("2010-1-15"));
        const QJsonArray figures = o.value("figures").toArray();
        // All 18 figures appear, one per key.
        QCOMPARE(figures.size(), 18);
        QHash<QString, QString> shown;
        for (const QJsonValue& v : figures) {
            const QJsonObject f = v.toObject();
            const QString key = f.value("key").toString();
            const QString value = f.value("value").toString();
            QCOMPARE(value, expectedFigure(key));
            QCOMPARE(f.value("status").toString(), QStringLiteral("found"));
            // First query of the site: the figure itself is the change; a
            // smaller rank is the better one.
            const bool lowerIsBetter = key == "alexa" || key == "chinaRank";
            QCOMPARE(f.value("change").toString(),
                     (lowerIsBetter ? QStringLiteral("下降:") : QStringLiteral("上升:")) +
                         storedFigure(value));
            // A first query stores the figure after a leading comma; each later one appends
            // another, as the window's two-figure value further down shows.
            QCOMPARE(ini("Example.com", key), QStringLiteral(",") + storedFigure(value));
            shown.insert(key, value);
        }
        // Ranks come first, then each engine's site count and link count in turn: index 4 is
        // Baidu's site count and index 5 its link count.
        QCOMPARE(figures[0].toObject().value("name").toString(), QStringLiteral("Google PageRank"));
        QCOMPARE(figures[4].toObject().value("name").toString(), QStringLiteral("百度收录数量"));
        QCOMPARE(figures[5].toObject().value("name").toString(), QStringLiteral("百度反向链接"));

        // The window, on the same pages.
        FakeDialogs dialogs;
        FakeHost host;
        host.address = QStringLiteral("Example.com");
        SitePanel panel(&host, nullptr);
        // runQuery starts requests that finish through the event loop; settled is polled until no
        // bar or cell still shows the in-progress caption.
        panel.runQuery();
        auto bar = [&](int i) {
            return panel.findChild<TextProgressBar*>(QStringLiteral("Pb%1").arg(i));
        };
        auto settled = [&] {
            for (int i = 1; i <= 4; ++i)
                if (bar(i)->caption() == QStringLiteral("查询中...")) return false;
            for (int e = 0; e < 7; ++e)
                for (int el = 0; el < 4; ++el)
                    if (panel.cell(e, el)->text() == QStringLiteral("查询中...")) return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 10000);
        const char* const rankChanges[] = {"lblggLast", "lblSougouLast", "lblalexaLast",
                                           "lblchinaLast"};
        for (int i = 0; i < 4; ++i) {
            // The window shows exactly what the command printed and reports no change, because the
            // command already recorded the same figures.
            QCOMPARE(bar(i + 1)->caption(), shown.value(RankKeys[i]));
            QCOMPARE(panel.findChild<QLabel*>(QString::fromLatin1(rankChanges[i]))->text(),
                     QStringLiteral("没有变化"));
        }
        for (int e = 0; e < 7; ++e) {
            QCOMPARE(panel.cell(e, 0)->text(), shown.value(SiteKeys[e]));
            QCOMPARE(panel.cell(e, 1)->text(), shown.value(LinkKeys[e]));
            QCOMPARE(panel.cell(e, 2)->text(), QStringLiteral("没有变化"));
            QCOMPARE(panel.cell(e, 3)->text(), QStringLiteral("没有变化"));
        }
        for (const QString& key : RankKeys + SiteKeys + LinkKeys) {
            const QString f = storedFigure(shown.value(key));
            // The panel writes the figures right after its last cell.
            QTRY_COMPARE(ini("Example.com", key), QStringLiteral(",%1,%1").arg(f));
        }
    }

    void csvAndTextFormats() {
        // -f is the short form of --format.
        const Run csv = runCli({"site", "example.com", "-f", "csv"});
        QCOMPARE(csv.code, int(cli::ExitOk));
        const QList<QStringList> rows = parseCsv(csv.out);
        // A header row plus one row per figure.
        QCOMPARE(rows.size(), 19);
        QCOMPARE(rows[0], (QStringList{"site", "key", "name", "value", "change", "status"}));
        for (const QStringList& row : rows.mid(1)) {
            QCOMPARE(row.size(), 6);
            QCOMPARE(row[0], QStringLiteral("example.com"));
            QCOMPARE(row[3], expectedFigure(row[1]));
            QCOMPARE(row[5], QStringLiteral("found"));
        }

        // Text: the second query shows no change, in aligned columns.
        const Run text = runCli({"site", "example.com"});
        QCOMPARE(text.code, int(cli::ExitOk));
        const QStringList lines = text.out.split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("example.com 的查询结果"));
        QVERIFY(text.out.contains(QStringLiteral("Alexa世界排名")));
        // The engine table starts at the first line beginning with the engines heading; its seven
        // rows follow in engine order.
        const qsizetype head = lines.indexOf(QRegularExpression(QStringLiteral("搜索引擎 .*")));
        QVERIFY(head > 0);
        // Every engine row has its change column where the heading has it.
        auto changeColumn = [](const QString& line) {
            const QStringList f = line.split(QRegularExpression(QStringLiteral("  +")));
            // The line split at runs of two or more blanks gives its cells; the display width of
            // everything before the third cell is where that column starts.
            return cli::displayWidth(line.left(line.indexOf(f.value(2), 2)));
        };
        const QStringList engines{"百度", "谷歌", "雅虎", "搜狗", "搜搜", "有道", "必应"};
        for (int e = 0; e < 7; ++e) {
            const QString line = lines.value(head + 1 + e);
            QVERIFY2(line.startsWith(engines[e]), qPrintable(line));
            QVERIFY2(line.contains(SiteFigures[e] + QStringLiteral("  ")), qPrintable(line));
            // Both change columns, site and link, show no change on this second query.
            QCOMPARE(line.count(QStringLiteral("没有变化")), 2);
            QCOMPARE(changeColumn(line), changeColumn(lines[head]));
        }
    }

    // A request that fails, for the command line: no answer at all, an HTTP
    // error page, a redirect it does not follow. Its figures read "无法到达"
    // and stay out of the history, the others are recorded, exit status 2.
    void failedRequestExitsTwo_data() {
        using R = FixtureProxy::Reply;
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<R>("reply");
        QTest::addColumn<QStringList>("keys");
        // Only the Baidu link count depends on the request matched by /s?cl=3.
        const QStringList links{"bakdulink"};
        QTest::newRow("no answer") << "www.baidu.com"
                                   << "/s?cl=3" << R::fail() << links;
        QTest::newRow("502") << "www.baidu.com"
                             << "/s?cl=3" << R::withStatus(502, "<html>Bad Gateway 1234</html>")
                             << links;
        QTest::newRow("404") << "www.baidu.com"
                             << "/s?cl=3" << R::withStatus(404) << links;
        QTest::newRow("redirect to a file")
            << "www.baidu.com"
            << "/s?cl=3" << R::redirect(302, "file:///etc/passwd") << links;
        // The PageRank bar of the window shows "0" for a failure; a cron log
        // must not read that as a PageRank of 0.
        QTest::newRow("PageRank, no answer") << "www.google.cn"
                                             << "/search" << R::fail() << QStringList{"ggPR"};
        QTest::newRow("PageRank, 500") << "www.google.cn"
                                       << "/search" << R::withStatus(500) << QStringList{"ggPR"};
    }
    void failedRequestExitsTwo() {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(FixtureProxy::Reply, reply);
        QFETCH(QStringList, keys);
        // Set after init's routes, this reply is what the failing request gets.
        m_proxy->routePrefix(host, path, reply);
        const Run r = runCli({"site", "example.com", "--format=csv"});
        QCOMPARE(r.code, int(cli::ExitSomeFailed));
        const QList<QStringList> rows = parseCsv(r.out).mid(1);
        // Still 18 rows: a failed figure is printed, not left out.
        QCOMPARE(rows.size(), 18);
        for (const QStringList& row : rows) {
            if (keys.contains(row[1])) {
                QCOMPARE(row[3], QStringLiteral("无法到达"));
                QCOMPARE(row[5], QStringLiteral("failed"));
                // An empty value: the failed figure wrote nothing, not even the leading comma.
                QCOMPARE(ini("example.com", row[1]), QString());
            } else {
                QCOMPARE(row[5], QStringLiteral("found"));
                QCOMPARE(ini("example.com", row[1]), QStringLiteral(",") + storedFigure(row[3]));
            }
        }
        // The text form says the same.
        QFile::remove(paths::configPath());
        const Run text = runCli({"site", "example.com"});
        QCOMPARE(text.code, int(cli::ExitSomeFailed));
        QVERIFY(text.out.contains(QStringLiteral("无法到达")));
        // A failed PageRank shows the failure text, so no line may read as a PageRank of 0.
        if (keys.contains("ggPR"))
            QVERIFY2(!text.out.contains(QRegularExpression(QStringLiteral("PageRank +0"))),
                     qPrintable(text.out));
    }

    // Qt's window options in front of the command are the window's: the
    // command line runs as without them.
    void windowOptionsBeforeTheCommand_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("style") << QStringList{"-style", "fusion"};
        QTest::newRow("platform") << QStringList{"-platform", "offscreen"};
        QTest::newRow("reverse") << QStringList{"-reverse"};
        // Both --style=fusion with its inline value and a bare -reverse are passed over.
        QTest::newRow("two dashes, inline value") << QStringList{"--style=fusion", "-reverse"};
    }
    void windowOptionsBeforeTheCommand() {
        QFETCH(QStringList, options);
        const Run r = runCli(options + QStringList{"site", "example.com", "-f", "csv"});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, int(cli::ExitOk));
        QCOMPARE(parseCsv(r.out).size(), 19);
        // The options are passed over before --version as well.
        QCOMPARE(runCli(options + QStringList{"--version"}).code, int(cli::ExitOk));
        // After the command they are what they always were: unknown options.
        QCOMPARE(runCli(QStringList{"site", "example.com"} + options).code,
                 int(cli::ExitBadArguments));
    }

    // The rank texts the keyword tab shows for the same pages.
    void rankAsTheWindowShowsIt() {
        routeKeywordPages(m_proxy);
        const Run r = runCli({"rank", "HTTP://WWW.Example.CN/", "网站优化", "--pages", "2-3",
                              "--per-page", "20", "--engines", "all", "--format", "json"});
        QCOMPARE(r.code, int(cli::ExitOk));
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value("site").toString(), QStringLiteral("www.example.cn"));
        QCOMPARE(o.value("complete").toBool(), true);
        const QJsonArray engines = o.value("engines").toArray();
        QCOMPARE(engines.size(), 7);
        QStringList ranks;
        for (const QJsonValue& v : engines) {
            QCOMPARE(v.toObject().value("status").toString(), QStringLiteral("found"));
            QVERIFY(v.toObject().value("link").toString().startsWith("http://"));
            ranks << v.toObject().value("rank").toString();
        }
        // The first engine is Baidu and the last Bing, in the order of engineBox indices that the
        // window comparison below relies on.
        QCOMPARE(ranks.first(), QStringLiteral("排名：51 - 推广：6，自然：45，第 3 页"));
        QCOMPARE(ranks.last(), QStringLiteral("排名结果为：23，第 3 页"));
        // The command leaves the keyword tab's saved settings alone.
        QCOMPARE(readIni("www.example.cn", "keywords", paths::configPath()), QString());

        FakeDialogs dialogs;
        FakeHost host;
        KeywordPanel panel(&host, &host.window);
        host.address = QStringLiteral("HTTP://WWW.Example.CN/");
        panel.activated();
        // The panel's boxes are set to the command's options: keyword, pages 2 to 3, 20 a page and
        // all seven engines.
        panel.keywordBox()->setEditText(QStringLiteral("网站优化"));
        panel.firstPageBox()->setEditText(QStringLiteral("2"));
        panel.lastPageBox()->setEditText(QStringLiteral("3"));
        panel.perPageBox()->setCurrentIndex(panel.perPageBox()->findText(QStringLiteral("20")));
        for (int i = 0; i < 7; ++i)
            panel.engineBox(i)->setChecked(true);
        panel.runQuery();
        auto running = [&] {
            for (int k = 1; k <= 7; ++k)
                if (panel.isRunning(k)) return true;
            return false;
        };
        // isRunning takes engine numbers 1 to 7, while statusLabel and engineBox take 0 to 6.
        QTRY_VERIFY_WITH_TIMEOUT(!running(), 10000);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(panel.statusLabel(i)->text(), ranks[i]);
    }

    // Without options the site's saved tab settings decide; an engine that
    // gets no answer says so and the exit status is 2.
    void rankFromSavedSettings() {
        routeKeywordPages(m_proxy);
        m_proxy->routePrefix("cn.bing.com", "/", FixtureProxy::Reply::fail());
        const QString ini = paths::configPath();
        // The saved tab settings: pages 2 to 3 at 20 a page, and the saved engine choice, which
        // the checks below show takes in Baidu and Bing but not Google.
        writeIni("www.example.cn", "pagefrom", "2", ini);
        writeIni("www.example.cn", "pageto", "3", ini);
        writeIni("www.example.cn", "pageread", "20", ini);
        writeIni("www.example.cn", "enginee", "06", ini);
        const Run r = runCli({"rank", "www.example.cn", "网站优化"});
        QCOMPARE(r.code, int(cli::ExitSomeFailed));
        QVERIFY2(r.out.startsWith(QStringLiteral(
                     "www.example.cn 关键词“网站优化”的排名 (第 2-3 页, 每页 20 条)")),
                 qPrintable(r.out));
        QVERIFY(r.out.contains(QRegularExpression(QStringLiteral(
            "\n百度 +排名：51 - 推广：6，自然：45，第 3 页 +http://www.baidu.com/"))));
        // Bing gets no answer at all, which makes the exit status 2.
        QVERIFY(r.out.contains(QRegularExpression(QStringLiteral("\n必应 +查询失败：无法连接\n"))));
        QVERIFY(!r.out.contains(QStringLiteral("谷歌")));
        // Google is not only missing from the output but never asked.
        QVERIFY(m_proxy->requestsTo("www.google.com.hk").isEmpty());

        const Run csv =
            runCli({"rank", "www.example.cn", "网站优化", "--engines", "baidu", "--format", "csv"});
        QCOMPARE(csv.code, int(cli::ExitOk));
        const QList<QStringList> rows = parseCsv(csv.out);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0],
                 (QStringList{"site", "keyword", "engine", "name", "rank", "link", "status"}));
        QCOMPARE(rows[1].mid(0, 5), (QStringList{"www.example.cn", "网站优化", "baidu", "百度",
                                                 "排名：51 - 推广：6，自然：45，第 3 页"}));
        QCOMPARE(rows[1][6], QStringLiteral("found"));

        // An error page is no result page: the engine failed.
        m_proxy->routePrefix("www.baidu.com", "/", FixtureProxy::Reply::withStatus(502));
        const Run error =
            runCli({"rank", "www.example.cn", "网站优化", "--engines", "baidu", "--format", "csv"});
        QCOMPARE(error.code, int(cli::ExitSomeFailed));
        QCOMPARE(parseCsv(error.out).value(1).value(6), QStringLiteral("failed"));
    }

    // Every form of a block of the Baidu site search: the figure reads
    // "被拦截" with the status "blocked", nothing of it is recorded, the other
    // engines are read as always, and the exit status is 2. The next run
    // within the back-off sends nothing to Baidu and says until when.
    void blockedSiteExitsTwo_data() {
        using R = FixtureProxy::Reply;
        QTest::addColumn<R>("reply");
        const QByteArray page =
            gbk::encode(QStringLiteral("<html><title>百度安全验证</title></html>"));
        // Six forms of a block: the verification page served directly, a followed redirect to it,
        // a redirect to an https page, and the statuses 403, 429 and 503.
        QTest::newRow("mark") << R::ok(page);
        QTest::newRow("redirect followed")
            << R::redirect(302, "http://wappass.baidu.com/static/captcha/tuxing.html?ak=1");
        QTest::newRow("redirect to an unreachable page")
            << R::redirect(302, "https://wappass.baidu.com/static/captcha/tuxing.html?ak=1");
        QTest::newRow("403") << R::withStatus(403, "<html>Forbidden 1234</html>");
        QTest::newRow("429") << R::withStatus(429);
        QTest::newRow("503") << R::withStatus(503);
    }
    void blockedSiteExitsTwo() {
        QFETCH(FixtureProxy::Reply, reply);
        // Only the Baidu site-count request is blocked; the Baidu link count keeps its fixture
        // page and is found.
        m_proxy->route("www.baidu.com", "/s?wd=site%3Aexample.com", reply);
        m_proxy->routePrefix("wappass.baidu.com", "/",
                             FixtureProxy::Reply::ok("<html>百度安全验证</html>"));
        const Run r = runCli({"site", "example.com", "--format=csv"});
        QCOMPARE(r.code, int(cli::ExitSomeFailed));
        const QList<QStringList> rows = parseCsv(r.out).mid(1);
        QCOMPARE(rows.size(), 18);
        for (const QStringList& row : rows) {
            if (row[1] == QLatin1String("baidusite")) {
                QCOMPARE(row[3], site::Blocked);
                QCOMPARE(row[5], QStringLiteral("blocked"));
                QCOMPARE(ini("example.com", row[1]), QString());
            } else {
                QCOMPARE(row[5], QStringLiteral("found"));
                QCOMPARE(ini("example.com", row[1]), QStringLiteral(",") + storedFigure(row[3]));
            }
        }
        // The back-off is on file for the next run.
        QVERIFY(!readIni(services::PacingSection, services::Pacer::pausedKey("baidu"),
                         paths::configPath())
                     .isEmpty());

        // The next run, a process of its own: nothing goes to Baidu, both
        // its figures say until when; the table says the same in its words.
        services::Pacer::instance().reset();
        m_proxy->clearRequests();
        const Run next = runCli({"site", "example.com", "--format", "json"});
        QCOMPARE(next.code, int(cli::ExitSomeFailed));
        // Baidu gets no request while another engine's host still does.
        QVERIFY(m_proxy->requestsTo("www.baidu.com").isEmpty());
        QVERIFY(!m_proxy->requestsTo("www.google.com.hk").isEmpty());
        const QJsonObject o = QJsonDocument::fromJson(next.out.toUtf8()).object();
        QCOMPARE(o.value("complete").toBool(), false);
        int paused = 0;
        for (const QJsonValue& v : o.value("figures").toArray()) {
            const QJsonObject f = v.toObject();
            const QString key = f.value("key").toString();
            // Both Baidu figures pause, site and link, though only the site count was blocked.
            if (key != QLatin1String("baidusite") && key != QLatin1String("bakdulink")) {
                QCOMPARE(f.value("status").toString(), QStringLiteral("found"));
                continue;
            }
            ++paused;
            QCOMPARE(f.value("status").toString(), QStringLiteral("paused"));
            const QDateTime until = QDateTime::fromString(f.value("until").toString(), Qt::ISODate);
            // More than nine minutes from now; backOffRunsOut finds it over eleven minutes on, so
            // the two tests bound the back-off between them.
            QVERIFY(until > QDateTime::currentDateTime().addSecs(9 * 60));
            QCOMPARE(f.value("value").toString(), site::pausedCaption(until));
        }
        QCOMPARE(paused, 2);
        // Reset again, so the text run also starts like a new process.
        services::Pacer::instance().reset();
        const Run text = runCli({"site", "example.com"});
        QCOMPARE(text.code, int(cli::ExitSomeFailed));
        QVERIFY(m_proxy->requestsTo("www.baidu.com").isEmpty());
        QVERIFY2(text.out.contains(
                     QRegularExpression(QStringLiteral("\n百度 +暂停至 [0-9]{2}:[0-9]{2}"))),
                 qPrintable(text.out));
    }

    // A back-off runs out: the engine is asked again and the stale key goes.
    void backOffRunsOut() {
        m_proxy->route("www.baidu.com", "/s?wd=site%3Aexample.com",
                       FixtureProxy::Reply::withStatus(403));
        const Run r = runCli({"site", "example.com"});
        QCOMPARE(r.code, int(cli::ExitSomeFailed));
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("\n百度 +被拦截"))),
                 qPrintable(r.out));
        routeSitePages(m_proxy, QStringLiteral("example.com"));
        // Eleven minutes ahead, past the back-off the 403 started.
        const qint64 later = QDateTime::currentMSecsSinceEpoch() + 11 * 60 * 1000;
        services::Pacer::instance().reset();
        // The pacer's clock is replaced so no real wait is needed, and put back right after the
        // run so later tests see real time.
        services::Pacer::instance().setClock([later] { return later; });
        const Run next = runCli({"site", "example.com"});
        services::Pacer::instance().setClock(nullptr);
        QCOMPARE(next.code, int(cli::ExitOk));
        // The stale paused key is gone once Baidu answers again.
        QCOMPARE(readIni(services::PacingSection, services::Pacer::pausedKey("baidu"),
                         paths::configPath()),
                 QString());
    }

    // The keyword ranking: an engine that blocks says so ("blocked"), and is
    // never counted as not having the site; the next run leaves it alone.
    void blockedRank() {
        routeKeywordPages(m_proxy);
        // Every Baidu request redirects to a verification page on wappass.baidu.com.
        m_proxy->routePrefix("www.baidu.com", "/",
                             FixtureProxy::Reply::redirect(302, "http://wappass.baidu.com/x"));
        m_proxy->routePrefix("wappass.baidu.com", "/",
                             FixtureProxy::Reply::ok("<html>验证</html>"));
        const QStringList args{"rank",      "www.example.cn", "网站优化", "--pages",
                               "2-3",       "--per-page",     "20",       "--engines",
                               "baidu,bing"};
        const Run r = runCli(args + QStringList{"--format", "csv"});
        QCOMPARE(r.code, int(cli::ExitSomeFailed));
        const QList<QStringList> rows = parseCsv(r.out);
        QCOMPARE(rows.size(), 3);
        // Baidu is rows[1] and Bing rows[2], the order given to --engines.
        QCOMPARE(rows[1][4], QStringLiteral("查询失败：被搜索引擎拦截"));
        QCOMPARE(rows[1][6], QStringLiteral("blocked"));
        QCOMPARE(rows[2][6], QStringLiteral("found"));
        // Only one request reaches Baidu although pages 2 and 3 were asked for: the block stops
        // that engine at once.
        QCOMPARE(m_proxy->requestsTo("www.baidu.com").size(), 1);

        services::Pacer::instance().reset();
        m_proxy->clearRequests();
        const Run next = runCli(args + QStringList{"--format", "json"});
        QCOMPARE(next.code, int(cli::ExitSomeFailed));
        QVERIFY(m_proxy->requestsTo("www.baidu.com").isEmpty());
        const QJsonArray engines =
            QJsonDocument::fromJson(next.out.toUtf8()).object().value("engines").toArray();
        QCOMPARE(engines.size(), 2);
        const QJsonObject baidu = engines[0].toObject();
        QCOMPARE(baidu.value("status").toString(), QStringLiteral("paused"));
        // A paused engine's rank text begins with the pause caption, and its until field holds a
        // valid ISO time.
        QVERIFY(baidu.value("rank").toString().startsWith(QStringLiteral("暂停至 ")));
        QVERIFY(QDateTime::fromString(baidu.value("until").toString(), Qt::ISODate).isValid());
        QCOMPARE(engines[1].toObject().value("status").toString(), QStringLiteral("found"));
    }

    void badArguments_data() {
        // Each row must end with the usage text on standard error, nothing on standard output and
        // no request sent.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{"--format", "csv"};
        QTest::newRow("unknown command") << QStringList{"-f", "csv", "query", "example.com"};
        QTest::newRow("no address") << QStringList{"site"};
        QTest::newRow("blank address") << QStringList{"site", "  "};
        QTest::newRow("two addresses") << QStringList{"site", "a.com", "b.com"};
        QTest::newRow("unknown format") << QStringList{"site", "a.com", "--format", "xml"};
        QTest::newRow("format without value") << QStringList{"site", "a.com", "--format"};
        QTest::newRow("unknown option") << QStringList{"export", "a.com", "--all"};
        QTest::newRow("export without address") << QStringList{"export"};
        QTest::newRow("rank without keyword") << QStringList{"rank", "a.com"};
        QTest::newRow("rank, unknown engine")
            << QStringList{"rank", "a.com", "k", "--engines", "baidu,altavista"};
        QTest::newRow("rank, pages the wrong way")
            << QStringList{"rank", "a.com", "k", "--pages", "5-2"};
        QTest::newRow("rank, too many per page")
            << QStringList{"rank", "a.com", "k", "--per-page", "200"};
        // Options belong to their command: rank's --pages and --keyword are refused for site.
        QTest::newRow("rank option for site") << QStringList{"site", "a.com", "--pages", "1-2"};
        QTest::newRow("check option for site") << QStringList{"site", "a.com", "--keyword", "k"};
        QTest::newRow("engines without what") << QStringList{"engines"};
        QTest::newRow("engines check without a directory") << QStringList{"engines", "check"};
        QTest::newRow("engines check of no directory")
            << QStringList{"engines", "check", "/no/such/directory"};
    }
    void badArguments() {
        QFETCH(QStringList, args);
        const Run r = runCli(args);
        QCOMPARE(r.code, int(cli::ExitBadArguments));
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(QStringLiteral("Usage:")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("site ADDRESS")));
        // Arguments are checked before any request goes out.
        QCOMPARE(m_proxy->requestCount(), 0);
    }

    void helpAndVersion() {
        const Run help = runCli({"--help"});
        QCOMPARE(help.code, int(cli::ExitOk));
        QVERIFY(help.out.contains(QStringLiteral("export ADDRESS")));
        QVERIFY(help.out.contains(QStringLiteral("--format")));
        // How engines check finds its pages.
        QVERIFY(help.out.contains(QStringLiteral("engines check DIR")));
        // The help names the file pattern engines check looks for in DIR.
        QVERIFY(help.out.contains(QStringLiteral("<服务名>.html")));
        const Run version = runCli({"--version"});
        QCOMPARE(version.code, int(cli::ExitOk));
        QVERIFY(version.out.contains(QStringLiteral(TARNICK_VERSION)));
    }

    // engines dump prints the built-in file exactly; it parses, names every
    // service and says how engines check finds its pages.
    void enginesDump() {
        const Run r = runCli({"engines", "dump"});
        QCOMPARE(r.code, int(cli::ExitOk));
        QVERIFY(r.err.isEmpty());
        // The dump is byte for byte both the built-in text and the resources file in the source
        // tree, reached from the fixtures directory.
        QCOMPARE(r.out.toUtf8(), services::Definitions::builtInText());
        QFile resource(qEnvironmentVariable("TARNICK_FIXTURES") +
                       QStringLiteral("/../../resources/engines.json"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        QCOMPARE(r.out.toUtf8(), resource.readAll());
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The built-in definitions name 28 services.
        QCOMPARE(o.value("services").toObject().size(), 28);
        QVERIFY(r.out.contains(QStringLiteral("<服务名>.html")));
    }

    // engines check reads each saved page as the engines would and says per
    // service what it read or why not.
    void enginesCheck_data() {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("lines"); // service, status, what was read
        // Each entry is service|status|text, matched below as one whole output line with runs of
        // blanks between the cells.
        const QStringList checked{
            "baidu-site|正常|百度收录数量 1234567",       "bing-site|失败|被拦截：页面是验证页",
            "google-site|失败|谷歌收录数量 没有读到数字", "pagerank|正常|Google PageRank 6",
            "rank-bing|正常|排名结果为：3，第 1 页",      "rank-baidu|-|没有页面文件，未检查",
        };
        QTest::newRow("some fail") << "engines/check" << QStringList() << 2 << checked;
        QTest::newRow("all read") << "engines/good" << QStringList() << 0
                                  << QStringList{"baidu-site|正常|百度收录数量 1234567",
                                                 "google-site|-|没有页面文件，未检查"};
        // --site changes which site the rank page is searched for.
        QTest::newRow("another site") << "engines/good" << QStringList{"--site", "www.two.cn"} << 0
                                      << QStringList{"rank-bing|正常|排名结果为：2，第 1 页"};
        QTest::newRow("site not on the page")
            << "engines/good" << QStringList{"--site", "www.elsewhere.cn"} << 2
            << QStringList{"rank-bing|失败|页面上没有找到 www.elsewhere.cn"};
        QTest::newRow("no page at all")
            << "site" << QStringList() << 2 << QStringList{"baidu-site|-|没有页面文件，未检查"};
    }
    void enginesCheck() {
        QFETCH(QString, dir);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, lines);
        // Reloaded so the check reads the built-in definitions and no earlier user file.
        services::Definitions::reload();
        const Run r = runCli(
            QStringList{"engines", "check", qEnvironmentVariable("TARNICK_FIXTURES") + '/' + dir} +
            args);
        QCOMPARE(r.code, code);
        const QStringList out = r.out.split(u'\n');
        for (const QString& expected : lines) {
            const QStringList cells = expected.split(u'|');
            const QRegularExpression row(QStringLiteral("^%1 +%2 +%3$")
                                             .arg(QRegularExpression::escape(cells[0]),
                                                  QRegularExpression::escape(cells[1]),
                                                  QRegularExpression::escape(cells[2])));
            QVERIFY2(out.indexOf(row) >= 0, qPrintable(expected + "\n" + r.out));
        }
        // The check reads files only and sends no request.
        QCOMPARE(m_proxy->requestCount(), 0);
    }

    // A user's engines.json beside config.ini whose Baidu count pattern reads
    // a new page wording: the command shows that page's figure.
    void siteWithUserPattern() {
        // The raw string keeps the doubled backslashes, which the JSON reading turns into the
        // single ones the pattern needs.
        writeUserDefinitions(R"({"services": {"baidu-site": {
            "patterns": ["找到约\\s*([0-9]+)\\s*个[\\u4e00-\\u9fa5]+结果"]}}})");
        // The Baidu site pages answer in the new wording; 2468000 is the figure only the user
        // pattern reads there.
        m_proxy->routePrefix(
            "www.baidu.com", "/s?wd=site",
            FixtureProxy::Reply::ok(FixtureProxy::fixture("engines/baidu_new_wording.html")));
        const Run r = runCli({"site", "example.com", "--format", "csv"});
        QCOMPARE(r.code, int(cli::ExitOk));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("example.com,baidusite,百度收录数量,2468000,")),
                 qPrintable(r.out));
    }

    // A broken user file: each problem told on standard error once, with the
    // file, line and field; the built-in definitions read as always.
    void brokenUserDefinitions() {
        // The pattern does not compile and the decoding value is refused; each is expected on
        // standard error with the file, its line and the field.
        writeUserDefinitions("{\"services\": {\n"
                             " \"baidu-site\": {\n"
                             "  \"patterns\": [\"(unclosed\"],\n"
                             "  \"decoding\": \"latin1\"\n"
                             " }\n"
                             "}}\n");
        const Run r = runCli({"site", "example.com", "--format", "csv"});
        QCOMPARE(r.code, int(cli::ExitOk));
        // The broken entry falls back to the built-in pattern, which still reads the usual figure.
        QVERIFY2(r.out.contains(QStringLiteral("example.com,baidusite,百度收录数量,1234567,")),
                 qPrintable(r.out));
        const QStringList err = r.err.split(u'\n', Qt::SkipEmptyParts);
        const QString file = QFileInfo(services::Definitions::userFilePath()).absoluteFilePath();
        // Three lines, each prefixed with the application name, two of them for these two fields.
        QCOMPARE(err.size(), 3);
        for (const QString& line : err)
            QVERIFY(line.startsWith(QCoreApplication::applicationName() + QStringLiteral(": ")));
        QCOMPARE(err.filter(file + QStringLiteral("，第 3 行，baidu-site.patterns：")).size(), 1);
        QCOMPARE(err.filter(file + QStringLiteral("，第 4 行，baidu-site.decoding：")).size(), 1);
        // Told once: the next command of the same run says nothing.
        const Run again = runCli({"site", "example.com", "--format", "csv"});
        QCOMPARE(again.code, int(cli::ExitOk));
        QVERIFY2(again.err.isEmpty(), qPrintable(again.err));
    }

    void exportHistory() {
        const QString path = paths::configPath();
        // History values are comma-separated figures; the empty leading field is skipped, so
        // baidusite's figures are numbered 1 to 3.
        writeIni("example.com", "baidusite", ",120,118,118", path);
        writeIni("example.com", "alexa", "125,130", path);
        writeIni("example.com", "keyword", "not a figure", path); // keyword settings
        // Without --format export writes CSV; alexa comes before baidusite although written after,
        // and keyword, not a figure key, is left out.
        const Run csv = runCli({"export", "http://example.com"});
        QCOMPARE(csv.code, int(cli::ExitOk));
        QCOMPARE(csv.out, QStringLiteral("site,key,name,query,value\r\n"
                                         "example.com,alexa,Alexa世界排名,1,125\r\n"
                                         "example.com,alexa,Alexa世界排名,2,130\r\n"
                                         "example.com,baidusite,百度收录数量,1,120\r\n"
                                         "example.com,baidusite,百度收录数量,2,118\r\n"
                                         "example.com,baidusite,百度收录数量,3,118\r\n"));
        const Run json = runCli({"export", "example.com", "--format", "json"});
        const QJsonObject history =
            QJsonDocument::fromJson(json.out.toUtf8()).object().value("history").toObject();
        // JSON groups the figures by key and keeps the values as strings.
        QCOMPARE(history.keys(), (QStringList{"alexa", "baidusite"}));
        QCOMPARE(history.value("baidusite").toArray(), (QJsonArray{"120", "118", "118"}));
        // A site never queried: the header alone.
        QCOMPARE(runCli({"export", "other.com"}).out,
                 QStringLiteral("site,key,name,query,value\r\n"));
    }

    // Figures that could not be written to config.ini: the results are still
    // printed, the failure goes to standard error and the status is 3.
    void unrecordedHistoryExitsThree_data() {
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("answered");
        QTest::newRow("config.ini is a directory") << true << true;
        QTest::newRow("read-only config.ini") << false << true;
        // Nothing to record, and still told: the next run would fail alike.
        QTest::newRow("directory, no service answers") << true << false;
    }
    void unrecordedHistoryExitsThree() {
        QFETCH(bool, directory);
        QFETCH(bool, answered);
        // A route for every host that never answers, so no figure is found to record.
        if (!answered) m_proxy->routePrefix("*", "/", FixtureProxy::Reply::fail());
        const QString path = paths::configPath();
        const QByteArray before = "[common]\r\nurls=example.com\r\n";
        if (directory) {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
            f.close();
            // Read-only for everyone, so writing it must fail and its content must stay as it was.
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::ReadGroup));
        }
        const Run r = runCli({"site", "example.com", "--format", "csv"});
        // Captured before the cleanup, which runs before the checks so that a failing check cannot
        // leave the directory or read-only file for later tests.
        const bool wasDirectory = QFileInfo(path).isDir();
        QFile f(path);
        const QByteArray after = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        if (directory)
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
        QCOMPARE(r.code, int(cli::ExitNotRecorded));
        QCOMPARE(parseCsv(r.out).size(), 19);
        // The path is printed with native separators.
        QVERIFY2(
            r.err.contains(QStringLiteral("无法保存设置文件：") + QDir::toNativeSeparators(path)),
            qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("没有记入历史")));
        // One message, however many figures were not recorded.
        QCOMPARE(r.err.count(QStringLiteral("无法保存设置文件")), 1);
        QCOMPARE(wasDirectory, directory);
        if (!directory) QCOMPARE(after, before);
    }

    // A line break in the address is not part of the site's name: every run
    // records into the one section, and export finds it.
    void addressWithLineBreakKeepsOneSection() {
        // Each address has a line break or tab around it; three runs, so baidusite gets three
        // figures in the one section.
        for (const char* address : {"example.com\n", "example.com\r\n", "\texample.com"})
            QCOMPARE(runCli({"site", QString::fromLatin1(address)}).code, int(cli::ExitOk));
        QCOMPARE(addresses::siteSections(paths::configPath()), QStringList{"example.com"});
        QCOMPARE(ini("example.com", "baidusite"), QStringLiteral(",1234567,1234567,1234567"));
        const Run csv = runCli({"export", "example.com\r\n"});
        QCOMPARE(csv.code, int(cli::ExitOk));
        QVERIFY(
            csv.out.contains(QStringLiteral("example.com,baidusite,百度收录数量,3,1234567\r\n")));
    }

    void commandLineOrWindow_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("commandLine");
        // Window options alone, even in the two-dash inline form, start the window; an unknown
        // option starting with -- still means the command line, while an unknown word or /UPDATE
        // does not.
        QTest::newRow("nothing") << QStringList{} << false;
        QTest::newRow("window options") << QStringList{"-style", "fusion", "-reverse"} << false;
        QTest::newRow("platform, two dashes") << QStringList{"--platform=offscreen"} << false;
        QTest::newRow("site") << QStringList{"site", "a.com"} << true;
        QTest::newRow("help") << QStringList{"--help"} << true;
        QTest::newRow("unknown option") << QStringList{"--sites"} << true;
        QTest::newRow("other words start the window") << QStringList{"sitee", "a.com"} << false;
        QTest::newRow("/update in capitals") << QStringList{"/UPDATE", "x"} << false;
        QTest::newRow("window option and command")
            << QStringList{"-style", "fusion", "site", "a.com"} << true;
    }
    void commandLineOrWindow() {
        QFETCH(QStringList, args);
        QFETCH(bool, commandLine);
        QCOMPARE(cli::wantsCommandLine(QStringList{"tarnick"} + args), commandLine);
    }

    // The program itself, with no display at all, as cron starts it: a copy
    // run in place (its libraries found where it was built) keeps config.ini
    // beside itself.
    void programWithoutDisplay() {
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("tarnick"));
        // The copy's directory starts empty, so the config.ini read below can only be one the copy
        // wrote.
        QVERIFY(QFile::copy(QStringLiteral(TARNICK_EXE), exe));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display and no platform override; of the proxy variables only the lower-case
        // http_proxy is kept, pointing at the fixture proxy.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "no_proxy",
                                 "NO_PROXY", "HTTP_PROXY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("http_proxy"),
                   QStringLiteral("http://127.0.0.1:%1").arg(m_proxy->port()));

        auto start = [&](const QStringList& args) {
            // Parented to the test object, so the processes are deleted with it.
            auto* p = new QProcess(this);
            p->setProcessEnvironment(env);
            p->start(exe, args);
            QSignalSpy done(p, &QProcess::finished);
            // The proxy answers from this process's event loop meanwhile.
            const bool finished = done.wait(20000);
            // A run that hangs is killed, so the checks fail instead of blocking.
            if (!finished) p->kill();
            return p;
        };
        QProcess* site = start({"site", "example.com", "--format", "csv"});
        QCOMPARE(site->exitStatus(), QProcess::NormalExit);
        QCOMPARE(site->exitCode(), int(cli::ExitOk));
        QCOMPARE(parseCsv(QString::fromUtf8(site->readAllStandardOutput())).size(), 19);
        // One query, so a single stored figure.
        QCOMPARE(readIni("example.com", "baidusite", dir.filePath("config.ini")),
                 QStringLiteral(",1234567"));

        QProcess* bad = start({"site"});
        // A missing address gives the same usage error as in-process.
        QCOMPARE(bad->exitCode(), int(cli::ExitBadArguments));
        QVERIFY(bad->readAllStandardOutput().isEmpty());
        QVERIFY(QString::fromUtf8(bad->readAllStandardError()).contains("Usage:"));
    }
};

QTEST_MAIN(TestCli)
#include "test_cli.moc"
