/*
 * Runs the program's command-line mode. run() strips Qt's window options, parses everything with
 * one QCommandLineParser, refuses options that do not belong to the chosen command, and hands off
 * to runSite, runExport, runRank or runEngines. The site and rank runners share one pattern: load
 * engine back-offs, start the query, wait on a wait::Wait until its finished signal unless it
 * already finished, save the back-offs, then print text, CSV or JSON and turn the outcome into an
 * exit code. wantsCommandLine decides from the raw arguments whether this mode runs instead of the
 * window. The definitions problem reporter is installed only for the duration of run().
 */
#include "cli/cli.h"

#include "analysis/pageanalysis.h"
#include "app/ini.h"
#include "app/paths.h"
#include "app/wait.h"
#include "cli/table.h"
#include "keyword/rankquery.h"
#include "lookup/lookup.h"
#include "net/transferslot.h"
#include "services/definitions.h"
#include "services/pacing.h"
#include "services/requests.h"
#include "site/check.h"
#include "site/engines.h"
#include "site/historyexport.h"
#include "site/sitequery.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace cli {

namespace {

// Shown where a request got no answer, as the friend-link list does.
const QString Unreachable = QStringLiteral("无法到达");

// Picked by --format. export falls back to Csv when the option is absent, and every other command
// falls back to Text.
enum class Format { Text, Csv, Json };

// command is the first positional word and positional holds the words after it. formatGiven lets
// export tell a chosen Text apart from the default.
struct Options {
    QString command;
    QStringList positional;
    Format format = Format::Text;
    bool formatGiven = false;
};

// First words that wantsCommandLine takes as a command; any first word starting with '-' counts as
// well.
const QStringList Commands{QStringLiteral("site"), QStringLiteral("export"), QStringLiteral("rank"),
                           QStringLiteral("engines")};

// What engines check reads the pages for when no option names it.
const QString CheckSite = QStringLiteral("www.example.cn");
const QString CheckKeyword = QStringLiteral("网站优化");
const QString CheckNumber = QStringLiteral("13800138000");

// Engine names of --engines, in the keyword tab's order.
const QStringList EngineNames{QStringLiteral("baidu"), QStringLiteral("google"),
                              QStringLiteral("yahoo"), QStringLiteral("sogou"),
                              QStringLiteral("soso"),  QStringLiteral("youdao"),
                              QStringLiteral("bing")};

// Qt's own window options: a command line made only of them starts the
// window. Returns how many arguments from i the option takes, 0 for none.
int windowOptionLength(const QStringList& arguments, qsizetype i) {
    // Options that take a value, either inline after '=' or as the next argument.
    static const QStringList withValue{
        QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("session"),
        QStringLiteral("style"),
        QStringLiteral("stylesheet"),
        QStringLiteral("display"),
        QStringLiteral("geometry"),
        QStringLiteral("title"),
        QStringLiteral("name"),
        QStringLiteral("visual"),
        QStringLiteral("ncols"),
        QStringLiteral("cmap"),
        QStringLiteral("qmljsdebugger"),
    };
    // Flags that never take a value.
    static const QStringList alone{
        QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
        QStringLiteral("dograb"),  QStringLiteral("testability"),
    };
    // One or two leading dashes are both accepted. A word without a dash ends the run of window
    // options.
    QString a = arguments.at(i);
    if (a.startsWith(QLatin1String("--")))
        a.remove(0, 2);
    else if (a.startsWith(u'-'))
        a.remove(0, 1);
    else
        return 0;
    // Only the name before '=' is matched, so -style=fusion is looked up as style.
    const bool inlineValue = a.contains(u'=');
    a = a.section(u'=', 0, 0);
    if (alone.contains(a)) return 1;
    if (!withValue.contains(a)) return 0;
    // -style fusion gives 2 and -style=fusion gives 1. A trailing -style with nothing after it
    // gives 1, so the caller never steps past the end.
    return inlineValue || i + 1 >= arguments.size() ? 1 : 2;
}

// The exit-code paragraph describes the values the runners below return, so the two have to change
// together.
QString usageDescription() {
    return QStringLiteral(
        "洛岑网络工具箱命令行方式，供定时任务使用；不带参数启动时打开窗口。\n"
        "\n"
        "命令:\n"
        "  site ADDRESS          查询网站的收录、反向链接和排名，记入查询历史\n"
        "  export ADDRESS        输出网站的全部查询历史 (默认 CSV)\n"
        "  rank ADDRESS KEYWORD  查询关键词在各搜索引擎的排名\n"
        "                        [--engines baidu,google,...] [--pages 1-5] [--per-page 10]\n"
        "                        (未给出的选项取该网站在窗口中保存的设置)\n"
        "  engines dump          输出内置的搜索引擎定义 (engines.json)\n"
        "  engines check DIR     用当前的定义 (内置定义加 config.ini 旁的 engines.json)\n"
        "                        读取 DIR 中保存的应答页面, 每个服务一个文件, 名为\n"
        "                        <服务名>.html (如 baidu-site.html、rank-baidu.html),\n"
        "                        逐个输出读到的数字或排名, 或读不出的原因\n"
        "                        [--site 网址] [--keyword 关键词] [--number 手机号]\n"
        "                        (默认 www.example.cn、网站优化、13800138000)\n"
        "\n"
        "退出码: 0 全部请求都有应答, 2 有请求失败、被拦截 (blocked) 或暂停 (paused)\n"
        "        (engines check: 有页面读不出),\n"
        "        1 参数错误, 3 无法写入 config.ini");
}

// Registers the options of every command in one parser, because the parser knows nothing of
// commands; run() refuses the options a command does not use.
void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(usageDescription());
    parser.addHelpOption();
    parser.addVersionOption();
    // The value is checked against text, csv and json only in run().
    parser.addOption(QCommandLineOption({QStringLiteral("f"), QStringLiteral("format")},
                                        QStringLiteral("输出格式: text (默认)、csv 或 json"),
                                        QStringLiteral("text|csv|json")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("engines"),
        QStringLiteral(
            "rank: 搜索引擎, 逗号分隔: baidu,google,yahoo,sogou,soso,youdao,bing 或 all"),
        QStringLiteral("list")));
    parser.addOption(QCommandLineOption(QStringLiteral("pages"),
                                        QStringLiteral("rank: 起止页, 如 1-5 或 3"),
                                        QStringLiteral("from-to")));
    parser.addOption(QCommandLineOption(QStringLiteral("per-page"),
                                        QStringLiteral("rank: 每页读取条数 (最多 100)"),
                                        QStringLiteral("n")));
    parser.addOption(QCommandLineOption(QStringLiteral("site"),
                                        QStringLiteral("engines check: 在关键词排名和百度首页"
                                                       "页面中查找的网址 (默认 www.example.cn)"),
                                        QStringLiteral("address")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("keyword"),
                           QStringLiteral("engines check: 页面所查的关键词 (默认 网站优化)"),
                           QStringLiteral("keyword")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("number"),
        QStringLiteral("engines check: 手机号码归属地页面所查的号码 (默认 13800138000)"),
        QStringLiteral("number")));
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("site、export、rank 或 engines"),
                                 QStringLiteral("command [参数...]"));
}

// The back-offs of earlier runs: a run lives shorter than a back-off, so an
// engine that blocked one run is left alone by the next ones too. Read before
// the query, written after it.
class BackOffs {
public:
    // Loading in the constructor means a BackOffs declared before a query has the earlier runs'
    // back-offs in force when that query starts.
    BackOffs() { services::Pacer::instance().loadBackOffs(paths::configPath()); }
    // Saving is an explicit call rather than a destructor, so it happens only after a query has
    // run; an early usage-error return never writes.
    void save() const { services::Pacer::instance().saveBackOffs(paths::configPath()); }
};

// When a backed-off engine may be asked again, in local time.
QString untilText(const QDateTime& until) {
    return until.toLocalTime().toString(Qt::ISODate);
}

// Prints the message and the full help to err, then flushes. It returns ExitBadArguments so a
// caller can return its result directly.
int usageError(const QCommandLineParser& parser, QTextStream& err, const QString& message) {
    err << QCoreApplication::applicationName() << ": " << message << "\n\n" << parser.helpText();
    err.flush();
    return ExitBadArguments;
}

// A figure whose request failed reads "无法到达", whatever the window would
// show in its place (the PageRank bar shows "0" then); only the notice that
// the PageRank component is missing stays, as it tells what to do, and a
// block or a back-off reads as the window shows it ("被拦截", "暂停至 14:05").
QString shownValue(const site::SiteQuery::Result& r) {
    using Failure = site::SiteQuery::Failure;
    // Blocked and paused figures keep the window's text, which tells how long a pause lasts.
    if (r.failure == Failure::Blocked || r.failure == Failure::Paused) return r.shown;
    // A failed count reads 无法到达. A failed PageRank whose text is RuntimeMissing keeps that notice,
    // because it tells the user what to install.
    return r.failed() && r.shown != site::RuntimeMissing ? Unreachable : r.shown;
}

// Gives the machine-readable state for CSV and JSON. The failure tests come before the outcome, so
// a blocked figure never reads as found, and NotFound falls through to na.
QString status(const site::SiteQuery::Result& r) {
    if (r.failure == site::SiteQuery::Failure::Blocked) return QStringLiteral("blocked");
    if (r.failure == site::SiteQuery::Failure::Paused) return QStringLiteral("paused");
    if (r.failed()) return QStringLiteral("failed");
    switch (r.outcome) {
    case site::Outcome::Found:
        return QStringLiteral("found");
    case site::Outcome::NoResult:
        return QStringLiteral("noresult");
    case site::Outcome::NotFound:
        break;
    }
    return QStringLiteral("na");
}

void printSite(const site::SiteQuery& query, Format format, QTextStream& out) {
    const QVector<site::SiteQuery::Result>& results = query.results();
    if (format == Format::Text) {
        out << query.searchUrl() << QStringLiteral(" 的查询结果\n\n");
        Table ranks{{QStringLiteral("项目"), QStringLiteral("数值"), QStringLiteral("变化")}, {}};
        Table counts{{QStringLiteral("搜索引擎"), QStringLiteral("收录数量"),
                      QStringLiteral("收录变化"), QStringLiteral("反向链接"),
                      QStringLiteral("反向变化")},
                     {}};
        for (const site::SiteQuery::Result& r : results) {
            // A figure with a rankBox goes to the single-value table. Every other figure is a
            // count laid out as one row per engine, with a value column and a change column per
            // element.
            if (r.info->rankBox >= 0) {
                ranks.rows.append({r.info->name, shownValue(r), r.changeText});
                continue;
            }
            // A row is appended when an engine's first figure comes. counts.rows[engine] is that
            // engine's row only as long as engine numbers start at 0 and rise by one through the
            // results.
            if (counts.rows.size() <= r.info->engine)
                counts.rows.append(QStringList{site::engines()[size_t(r.info->engine)].caption,
                                               QString(), QString(), QString(), QString()});
            QStringList& row = counts.rows[r.info->engine];
            // Element e fills columns 1+2e and 2+2e. Element 0 writes the value to column 1 and
            // the change to column 2; element 1 writes to columns 3 and 4.
            row[1 + 2 * r.info->element] = shownValue(r);
            row[2 + 2 * r.info->element] = r.changeText;
        }
        out << alignedText(ranks) << '\n' << alignedText(counts);
        // The snapshot line is printed only when a snapshot was found.
        if (query.snapshot().found)
            out << '\n'
                << site::SnapshotTitle << QStringLiteral(": ") << query.snapshot().verdict
                << QStringLiteral(", 快照日期：") << query.snapshot().date << '\n';
        return;
    }
    // Gives one row per figure, with the site repeated on every row.
    if (format == Format::Csv) {
        Table t{{QStringLiteral("site"), QStringLiteral("key"), QStringLiteral("name"),
                 QStringLiteral("value"), QStringLiteral("change"), QStringLiteral("status")},
                {}};
        for (const site::SiteQuery::Result& r : results)
            t.rows.append({query.searchUrl(), r.info->key, r.info->name, shownValue(r),
                           r.changeText, status(r)});
        out << csvText(t);
        return;
    }
    // until appears only on figures with a valid pausedUntil. complete is allAnswered(), the same
    // test runSite uses for its exit code.
    QJsonArray figures;
    for (const site::SiteQuery::Result& r : results) {
        QJsonObject figure{{QStringLiteral("key"), r.info->key},
                           {QStringLiteral("name"), r.info->name},
                           {QStringLiteral("value"), shownValue(r)},
                           {QStringLiteral("change"), r.changeText},
                           {QStringLiteral("status"), status(r)}};
        if (r.pausedUntil.isValid())
            figure.insert(QStringLiteral("until"), untilText(r.pausedUntil));
        figures.append(figure);
    }
    QJsonObject o{{QStringLiteral("site"), query.searchUrl()},
                  {QStringLiteral("complete"), query.allAnswered()},
                  {QStringLiteral("figures"), figures}};
    if (query.snapshot().found)
        o.insert(QStringLiteral("snapshot"),
                 QJsonObject{{QStringLiteral("date"), query.snapshot().date},
                             {QStringLiteral("verdict"), query.snapshot().verdict}});
    out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

int runSite(const Options& o, QTextStream& out, QTextStream& err) {
    // Before the query: it writes the history as the figures come in. A file
    // that cannot be written is told even when no figure comes.
    IniFailureLog unsaved;
    checkIniWritable(paths::configPath());
    // Back-offs are loaded here and written by backOffs.save() after the query.
    const BackOffs backOffs;
    // transfers and pageRank are declared before query, so C++ destroys them after the query that
    // is given their addresses.
    net::SlotGroup transfers(QStringLiteral("Inet1"), site::FirstSiteSlot, site::LastSiteSlot);
    site::PageRankClient pageRank;
    site::SiteQuery query(&transfers, &pageRank, paths::configPath());
    // A scheduled check must not read an error page as the engine's answer.
    query.setHttpErrorsFail(true);
    wait::Wait done;
    // The connection is made before start(), so a finish signalled during start() is not missed.
    QObject::connect(&query, &site::SiteQuery::finished, &query, [&] { done.done(); });
    query.start(o.positional.value(0));
    // If start() already finished the query, the wait is skipped. Otherwise done.run() returns
    // once the finished handler calls done.done().
    if (!query.isFinished()) done.run();
    // On file before the failures to write it are told.
    query.flushHistory();
    // Saved unconditionally after the query, so back-offs it set, including after failures, carry
    // over to the next run.
    backOffs.save();
    printSite(query, o.format, out);
    out.flush();
    // An unwritten history outranks the query's own outcome. The results are still printed, but
    // the exit is ExitNotRecorded even when every figure came in.
    if (!unsaved.isEmpty()) {
        for (const QString& m : unsaved.messages())
            err << QCoreApplication::applicationName() << ": " << m << '\n';
        err << QCoreApplication::applicationName() << QStringLiteral(": 查询结果没有记入历史\n");
        err.flush();
        return ExitNotRecorded;
    }
    return query.allAnswered() ? ExitOk : ExitSomeFailed;
}

int runExport(const Options& o, QTextStream& out) {
    // run() has already refused addresses that normalize to empty.
    const QString site = site::normalizeAddress(o.positional.value(0));
    const Table t{site::historyHeader(), site::historyRows(paths::configPath(), site)};
    // export defaults to CSV, unlike the other commands.
    const Format format = o.formatGiven ? o.format : Format::Csv;
    if (format == Format::Csv) {
        out << csvText(t);
    } else if (format == Format::Text) {
        out << alignedText(t);
    } else {
        // Rows that share column 1 collect their column-4 values in one array, in row order. The
        // insert is needed because value() and toArray() return copies. Each row must have at
        // least five columns.
        QJsonObject history;
        for (const QStringList& row : t.rows) {
            QJsonArray figures = history.value(row[1]).toArray();
            figures.append(row[4]);
            history.insert(row[1], figures);
        }
        out << QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("site"), site},
                                                           {QStringLiteral("history"), history}})
                                     .toJson(QJsonDocument::Indented));
    }
    out.flush();
    // Succeeds even when the site has no history rows.
    return ExitOk;
}

// Follows the same order as status(): blocked, paused and unanswered come before the step kind, so
// a paused engine never reads as notfound. NextPage and Failed both end as error.
QString rankStatus(const keyword::RankQuery::Outcome& o) {
    if (o.blocked) return QStringLiteral("blocked");
    if (o.pausedUntil.isValid()) return QStringLiteral("paused");
    if (o.unanswered) return QStringLiteral("failed");
    switch (o.kind) {
    case keyword::Step::Kind::Found:
        return QStringLiteral("found");
    case keyword::Step::Kind::NotFound:
        return QStringLiteral("notfound");
    case keyword::Step::Kind::NextPage:
    case keyword::Step::Kind::Failed:
        break;
    }
    return QStringLiteral("error");
}

void printRank(const keyword::RankQuery& query, const QString& keyword,
               const keyword::Validation& v, Format format, QTextStream& out) {
    const auto& outcomes = query.outcomes();
    if (format == Format::Json) {
        QJsonArray engines;
        // keyword::engine(k) numbers engines from 1, while outcomes and EngineNames start at 0,
        // hence k - 1.
        for (int k = 1; k <= keyword::EngineCount; ++k) {
            const keyword::RankQuery::Outcome& o = outcomes[size_t(k - 1)];
            // Engines not chosen for this query are left out of every format.
            if (!o.chosen) continue;
            QJsonObject engine{{QStringLiteral("engine"), EngineNames[k - 1]},
                               {QStringLiteral("name"), keyword::engine(k).caption},
                               {QStringLiteral("rank"), o.status},
                               {QStringLiteral("link"), o.link},
                               {QStringLiteral("status"), rankStatus(o)}};
            if (o.pausedUntil.isValid())
                engine.insert(QStringLiteral("until"), untilText(o.pausedUntil));
            engines.append(engine);
        }
        // complete is the same allAnswered() test that runRank turns into its exit code.
        const QJsonObject o{{QStringLiteral("site"), query.siteKey()},
                            {QStringLiteral("keyword"), keyword},
                            {QStringLiteral("firstPage"), v.firstPage},
                            {QStringLiteral("lastPage"), v.lastPage},
                            {QStringLiteral("perPage"), v.perPage},
                            {QStringLiteral("complete"), query.allAnswered()},
                            {QStringLiteral("engines"), engines}};
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
        return;
    }
    Table t;
    // CSV carries site, keyword and status on each row. Text drops them, because its heading names
    // the site and keyword.
    if (format == Format::Csv)
        t.header = QStringList{QStringLiteral("site"),   QStringLiteral("keyword"),
                               QStringLiteral("engine"), QStringLiteral("name"),
                               QStringLiteral("rank"),   QStringLiteral("link"),
                               QStringLiteral("status")};
    else
        t.header = QStringList{QStringLiteral("搜索引擎"), QStringLiteral("排名"),
                               QStringLiteral("结果页")};
    for (int k = 1; k <= keyword::EngineCount; ++k) {
        const keyword::RankQuery::Outcome& o = outcomes[size_t(k - 1)];
        if (!o.chosen) continue;
        if (format == Format::Csv)
            t.rows.append({query.siteKey(), keyword, EngineNames[k - 1], keyword::engine(k).caption,
                           o.status, o.link, rankStatus(o)});
        else
            t.rows.append({keyword::engine(k).caption, o.status, o.link});
    }
    if (format == Format::Csv) {
        out << csvText(t);
        return;
    }
    // With no options and nothing stored, the heading reads 第 1-10 页, 每页 10 条.
    out << query.siteKey() << QStringLiteral(" 关键词“") << keyword
        << QStringLiteral("”的排名 (第 %1-%2 页, 每页 %3 条)\n\n")
               .arg(v.firstPage)
               .arg(v.lastPage)
               .arg(v.perPage)
        << alignedText(t);
}

// The rank query's inputs: the options given, else what the keyword tab
// saved for the site, else the tab's own defaults.
int runRank(const Options& o, const QCommandLineParser& parser, QTextStream& out,
            QTextStream& err) {
    const QString address = o.positional.value(0);
    // Settings are loaded even when every option is given. They only fill what the options leave
    // out.
    const keyword::StoredSettings stored =
        keyword::loadSettings(paths::configPath(), keyword::siteKey(address));

    // ticks[i] stands for EngineNames[i], and every entry starts false.
    keyword::EngineTicks ticks{};
    if (parser.isSet(QStringLiteral("engines"))) {
        for (const QString& piece :
             parser.value(QStringLiteral("engines")).split(u',', Qt::SkipEmptyParts)) {
            const QString name = piece.trimmed().toLower();
            if (name == QLatin1String("all")) {
                ticks.fill(true);
                continue;
            }
            const qsizetype k = EngineNames.indexOf(name);
            // An unknown name stops the command before any back-off or network work.
            if (k < 0) return usageError(parser, err, QStringLiteral("未知的搜索引擎: ") + piece);
            ticks[size_t(k)] = true;
        }
    } else {
        ticks = keyword::enginesOf(stored.engines);
        // When the saved settings tick no engine, every engine is used.
        if (std::find(ticks.begin(), ticks.end(), true) == ticks.end()) ticks.fill(true);
    }

    keyword::QueryInput input;
    input.keyword = o.positional.value(1).trimmed();
    // This can be false only when --engines held no names, e.g. --engines ','. validateQuery
    // receives that case.
    input.anyEngine = std::find(ticks.begin(), ticks.end(), true) != ticks.end();
    input.perPage = parser.isSet(QStringLiteral("per-page"))
                        ? parser.value(QStringLiteral("per-page"))
                        : (stored.perPage.isEmpty() ? QStringLiteral("10") : stored.perPage);
    if (parser.isSet(QStringLiteral("pages"))) {
        const QString pages = parser.value(QStringLiteral("pages"));
        // --pages 1-5 gives 1 and 5, and --pages 3 gives 3 and 3. --pages 3- gives 3 and an empty
        // last page, which is left for validateQuery to judge.
        input.firstPage = pages.section(u'-', 0, 0);
        input.lastPage = pages.contains(u'-') ? pages.section(u'-', 1) : pages;
    } else {
        input.firstPage = stored.firstPage.isEmpty() ? QStringLiteral("1") : stored.firstPage;
        input.lastPage = stored.lastPage.isEmpty() ? QStringLiteral("10") : stored.lastPage;
    }
    // All text fields are checked together. v carries the numbers the query and the text heading
    // use.
    const keyword::Validation v = keyword::validateQuery(input);
    if (!v.ok) return usageError(parser, err, v.message);

    // Back-offs are loaded only after validation, so a bad option never reads or writes them.
    const BackOffs backOffs;
    // Uses one transfer slot per engine, 1 to EngineCount, under inetKeyWord.
    net::SlotGroup transfers(QStringLiteral("inetKeyWord"), 1, keyword::EngineCount);
    keyword::RankQuery query(&transfers);
    // A scheduled check must not read an error page as the engine's result page.
    query.setHttpErrorsFail(true);
    wait::Wait done;
    QObject::connect(&query, &keyword::RankQuery::finished, &query, [&] { done.done(); });
    query.start(address, input.keyword, ticks, v);
    if (!query.isFinished()) done.run();
    backOffs.save();
    printRank(query, input.keyword, v, o.format, out);
    out.flush();
    return query.allAnswered() ? ExitOk : ExitSomeFailed;
}

// What service's definition reads on a saved page: each tool checks its own
// services with the code its engine reads answers with.
std::optional<services::PageCheck> checkService(const services::Definitions& definitions,
                                                const QString& service, const QByteArray& body,
                                                const QString& siteAddress, const QString& keyword,
                                                const QString& number) {
    // The tools are tried in the order site, keyword, analysis, lookup, and the first that returns
    // a check decides. Only the site check receives the normalized address.
    if (auto c = site::checkPage(definitions, service, body, site::normalizeAddress(siteAddress)))
        return c;
    if (auto c = keyword::checkPage(definitions, service, body, siteAddress, keyword)) return c;
    if (auto c = analysis::checkPage(definitions, service, body, siteAddress, keyword)) return c;
    return lookup::checkPage(definitions, service, body, number);
}

int runEngines(const Options& o, const QCommandLineParser& parser, QTextStream& out,
               QTextStream& err) {
    const QString what = o.positional.value(0);
    // dump takes no further word, so engines dump x falls to the usage error below.
    if (what == QLatin1String("dump") && o.positional.size() == 1) {
        // The file exactly as it is built in: a starting point for a user's own.
        out << QString::fromUtf8(services::Definitions::builtInText());
        out.flush();
        return ExitOk;
    }
    if (what != QLatin1String("check") || o.positional.size() != 2)
        return usageError(parser, err, QStringLiteral("engines 需要 dump 或 check 目录"));
    const QDir dir(o.positional[1]);
    if (!dir.exists())
        return usageError(parser, err, QStringLiteral("没有这个目录: ") + o.positional[1]);
    // An option given as blanks counts as not given.
    auto option = [&](const char* name, const QString& fallback) {
        const QString v = parser.value(QLatin1String(name)).trimmed();
        return v.isEmpty() ? fallback : v;
    };
    const QString siteAddress = option("site", CheckSite);
    const QString keyword = option("keyword", CheckKeyword);
    const QString number = option("number", CheckNumber);

    // The definitions the program would use now; what is broken in the
    // user's file is told on standard error.
    const auto definitions = services::Definitions::current();
    Table t{{QStringLiteral("服务"), QStringLiteral("结果"), QStringLiteral("读到的内容")}, {}};
    bool failed = false;
    int pages = 0;
    // Each defined service looks for its own <name>.html in the directory; files with other names
    // are ignored.
    for (const QString& service : definitions->names()) {
        QFile file(dir.filePath(service + QStringLiteral(".html")));
        // A missing file is listed with '-' and counts neither as a page nor as a failure.
        if (!file.exists()) {
            t.rows.append({service, QStringLiteral("-"), QStringLiteral("没有页面文件，未检查")});
            continue;
        }
        // An unreadable file is a failure but not a page, so pages can still end at 0.
        if (!file.open(QIODevice::ReadOnly)) {
            t.rows.append({service, QStringLiteral("失败"),
                           QStringLiteral("无法读取页面文件：") + file.errorString()});
            failed = true;
            continue;
        }
        ++pages;
        const auto c =
            checkService(*definitions, service, file.readAll(), siteAddress, keyword, number);
        // A service with no reading rule is listed but not failed, though it still counted as a
        // page.
        if (!c) {
            t.rows.append({service, QStringLiteral("-"), QStringLiteral("没有读取规则")});
            continue;
        }
        failed = failed || !c->ok;
        t.rows.append({service, c->ok ? QStringLiteral("正常") : QStringLiteral("失败"), c->text});
    }
    out << QStringLiteral("关键词排名和百度首页按网址 %1、关键词 %2 检查，手机号码归属地按 %3\n\n")
               .arg(siteAddress, keyword, number)
        << alignedText(t);
    out.flush();
    // A directory with no page for any service is reported as failed, even though no single check
    // failed.
    if (pages == 0) {
        err << QCoreApplication::applicationName()
            << QStringLiteral(": 目录中没有任何服务的页面 (<服务名>.html)\n");
        err.flush();
        return ExitSomeFailed;
    }
    return failed ? ExitSomeFailed : ExitOk;
}

} // namespace

// Drops only the run of window options right after the program name and stops at the first other
// argument. [prog, -style, fusion, site, x] gives [prog, site, x], while [prog, site, x, -style,
// y] comes back whole.
QStringList withoutWindowOptions(const QStringList& arguments) {
    // Keeps the program name, or nothing when arguments is empty.
    QStringList out = arguments.mid(0, 1);
    qsizetype i = 1;
    while (i < arguments.size()) {
        const int n = windowOptionLength(arguments, i);
        if (n == 0) break;
        i += n;
    }
    out += arguments.mid(i);
    return out;
}

// prog -style fusion leaves one word, so the window opens. prog --help and prog site x take the
// command line, and prog foo opens the window.
bool wantsCommandLine(const QStringList& arguments) {
    const QStringList rest = withoutWindowOptions(arguments);
    if (rest.size() < 2) return false;
    // Any other word is ignored by the window, as it always was.
    const QString& a = rest.at(1);
    return a.startsWith(u'-') || Commands.contains(a);
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    addOptions(parser);
    // What is broken in the user's engines.json goes to standard error, each
    // problem on a line, when a command first reads the definitions.
    services::setProblemReporter([&err](const QList<services::Problem>& problems) {
        for (const services::Problem& p : problems)
            err << QCoreApplication::applicationName() << ": " << p.toString() << '\n';
        err << QCoreApplication::applicationName()
            << QStringLiteral(": 搜索引擎定义中出错的部分沿用内置定义\n");
        err.flush();
    });
    const auto unset = qScopeGuard([] { services::setProblemReporter({}); });
    // Parsing the stripped list keeps Qt's window options from failing the parse as unknown
    // options.
    if (!parser.parse(withoutWindowOptions(arguments)))
        return usageError(parser, err, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out << parser.helpText();
        out.flush();
        return ExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << QCoreApplication::applicationName() << ' ' << QStringLiteral(TARNICK_VERSION)
            << '\n';
        out.flush();
        return ExitOk;
    }

    Options o;
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return usageError(parser, err, QStringLiteral("缺少命令"));
    o.command = positional.first();
    // o.positional leaves out the command itself, so for rank x y it holds x and y.
    o.positional = positional.mid(1);
    if (parser.isSet(QStringLiteral("format"))) {
        const QString f = parser.value(QStringLiteral("format"));
        if (f == QLatin1String("text"))
            o.format = Format::Text;
        else if (f == QLatin1String("csv"))
            o.format = Format::Csv;
        else if (f == QLatin1String("json"))
            o.format = Format::Json;
        else
            return usageError(parser, err, QStringLiteral("未知的输出格式: ") + f);
        o.formatGiven = true;
    }

    const bool rank = o.command == QLatin1String("rank");
    // Rank-only options are refused for every other command, engines included.
    if (!rank)
        for (const char* option : {"engines", "pages", "per-page"})
            if (parser.isSet(QLatin1String(option)))
                return usageError(parser, err,
                                  QStringLiteral("--") + QLatin1String(option) +
                                      QStringLiteral(" 只用于 rank"));
    // engines is dispatched before the next test, so --site, --keyword and --number pass with
    // engines dump too, where nothing reads them.
    if (o.command == QLatin1String("engines")) return runEngines(o, parser, out, err);
    for (const char* option : {"site", "keyword", "number"})
        if (parser.isSet(QLatin1String(option)))
            return usageError(parser, err,
                              QStringLiteral("--") + QLatin1String(option) +
                                  QStringLiteral(" 只用于 engines check"));
    if (o.command == QLatin1String("site") || o.command == QLatin1String("export")) {
        // An address that normalizes to empty is a usage error before any query runs.
        if (o.positional.size() != 1 || site::normalizeAddress(o.positional[0]).isEmpty())
            return usageError(parser, err, o.command + QStringLiteral(" 需要一个网址"));
        return o.command == QLatin1String("site") ? runSite(o, out, err) : runExport(o, out);
    }
    if (rank) {
        // rank needs exactly an address and a keyword, and an address with an empty site key is
        // refused.
        if (o.positional.size() != 2 || keyword::siteKey(o.positional[0]).isEmpty())
            return usageError(parser, err, QStringLiteral("rank 需要网址和关键词"));
        return runRank(o, parser, out, err);
    }
    // Any other first word, such as one that wantsCommandLine let through only because it starts
    // with '-', ends here.
    return usageError(parser, err, QStringLiteral("未知的命令: ") + o.command);
}

} // namespace cli
