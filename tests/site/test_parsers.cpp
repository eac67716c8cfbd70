/*
 * Pins how query result pages are read. It covers the slot table that ties each of the sixteen
 * query slots to an engine cell and a history key, the figure table built from it, and the count
 * parsers for each slot, run over fixture pages and over hand-written trap bodies. Fixture pages
 * come from the directory named by an environment variable and are decoded the way the slot
 * decodes them before parsing. Further cases cover the Alexa, ChinaRank and Sogou rank readers,
 * the Baidu snapshot verdict, Chinese counts written with 万 and 亿, and the plain number formatting
 * used for every figure shown.
 */
#include "services/slottable.h"
#include "site/engines.h"
#include "site/parsers.h"
#include "site/sitequery.h"
#include "text/gbk.h"

#include <QFile>
#include <QtTest>

using site::Outcome;

namespace {

QByteArray fixture(const QString& name) {
    // A missing fixture ends the whole run through qFatal rather than failing one data row.
    QFile f(qEnvironmentVariable("TARNICK_FIXTURES") + QStringLiteral("/site/") + name);
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// The body as the slot receives it: GBK text for the Sogou, ChinaRank, Baidu
// and Soso slots, UTF-8 for the others.
QString decodedFor(int slot, const QByteArray& bytes) {
    // Slots 2 to 5 and 10 to 12 take GBK. A GBK page read as UTF-8 would garble the Chinese text
    // the patterns look for.
    const bool gbkSlot = (slot >= 2 && slot <= 5) || (slot >= 10 && slot <= 12);
    return gbkSlot ? gbk::decode(bytes) : QString::fromUtf8(bytes);
}

} // namespace

// Registering Outcome lets it serve as a QTest data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(site::Outcome)

class TestParsers : public QObject {
    Q_OBJECT
private slots:
    // Every cell is filled by exactly one slot, and only count slots have
    // count rules. The history keys are what earlier versions wrote to the
    // history files ("bakdulink" included), so they must not change.
    void slotTable() {
        // Index e is the engine's position in site::engines(). siteSlots and linkSlots give each
        // cell's slot: for example, Sogou (e = 3) reads its site count in slot 10 but its link
        // count in slot 2, the slot that also has rankKey sougourank.
        const QStringList siteKeys{"baidusite", "googlesite", "yahoosite", "sougousite",
                                   "sososite",  "youdaosite", "bingsite"};
        const QStringList linkKeys{"bakdulink", "googlelink", "yahoolink", "sougoulink",
                                   "sosolink",  "youdaolink", "binglink"};
        const int siteSlots[] = {4, 6, 8, 10, 11, 13, 15};
        const int linkSlots[] = {5, 7, 9, 2, 12, 14, 16};
        for (int e = 0; e < site::EngineCount; ++e) {
            const site::Engine& engine = site::engines()[size_t(e)];
            QCOMPARE(engine.siteKey, siteKeys[e]);
            QCOMPARE(engine.linkKey, linkKeys[e]);
            QCOMPARE(engine.siteSlot, siteSlots[e]);
            QCOMPARE(engine.linkSlot, linkSlots[e]);
        }
        // Every slot from 1 to 16 must exist and report its own number. A slot has a count rule
        // exactly when it has a count key, and each counting slot must own a distinct (engine,
        // element) cell.
        QSet<QPair<int, int>> cells;
        for (int slot = 1; slot <= 16; ++slot) {
            const site::SiteSlot* s = site::siteSlot(slot);
            QVERIFY(s);
            QCOMPARE(s->slot, slot);
            QCOMPARE(site::countRule(slot) != nullptr, s->countKey != nullptr);
            if (s->countKey) {
                QVERIFY2(!cells.contains({s->engine, s->element}), s->countKey);
                cells.insert({s->engine, s->element});
            }
        }
        // Fourteen distinct cells, two per engine, means every count cell has its slot.
        QCOMPARE(cells.size(), 2 * site::EngineCount);
        // Slot numbers are 1-based, so 0 and 17 give null.
        QVERIFY(!site::siteSlot(0));
        QVERIFY(!site::siteSlot(17));
        QCOMPARE(QString::fromLatin1(site::siteSlot(1)->rankKey), QStringLiteral("alexa"));
        QCOMPARE(QString::fromLatin1(site::siteSlot(2)->rankKey), QStringLiteral("sougourank"));
        QCOMPARE(QString::fromLatin1(site::siteSlot(3)->rankKey), QStringLiteral("chinaRank"));

        // The figure list the panel and the command line read is built from
        // the table: the four ranks in bar order, then each engine's counts.
        const QVector<site::FigureInfo>& figures = site::figureTable();
        // Four rank figures come first, then two per engine. rankBox i is the bar's index, and
        // only Alexa and ChinaRank (i = 2 and 3) count lower as better.
        QCOMPARE(figures.size(), 4 + 2 * site::EngineCount);
        const QStringList ranks{"Google PageRank", "搜狗评级", "Alexa世界排名",
                                "ChinaRank中国排名"};
        const QStringList rankKeys{"ggPR", "sougourank", "alexa", "chinaRank"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(figures[i].rankBox, i);
            QCOMPARE(figures[i].name, ranks[i]);
            QCOMPARE(figures[i].key, rankKeys[i]);
            QCOMPARE(figures[i].lowerIsBetter, i >= 2);
        }
        // From i = 4, (i - 4) / 2 is the engine and (i - 4) % 2 the element. For example, i = 5
        // gives engine 0, element 1: Baidu's link count, whose name is checked below.
        for (int i = 4; i < figures.size(); ++i) {
            const site::FigureInfo& f = figures[i];
            QCOMPARE(f.engine, (i - 4) / 2);
            QCOMPARE(f.element, (i - 4) % 2);
            QCOMPARE(f.key, f.element == 0 ? siteKeys[f.engine] : linkKeys[f.engine]);
            QCOMPARE(f.slot, f.element == 0 ? siteSlots[f.engine] : linkSlots[f.engine]);
            QVERIFY(!f.lowerIsBetter);
        }
        QCOMPARE(figures[5].name, QStringLiteral("百度反向链接"));
    }

    // Each row gives the slot, a fixture page, the outcome and the text the cell shows. Found
    // gives the figure with its separators removed, NoResult comes from a service's own no-result
    // notice and shows 0, and NotFound shows NA.
    void countPages_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("file");
        QTest::addColumn<site::Outcome>("outcome");
        QTest::addColumn<QString>("value");
        const auto F = Outcome::Found;
        const auto Z = Outcome::NoResult;
        const auto N = Outcome::NotFound;
        QTest::newRow("4 baidu site, commas") << 4 << "s04_baidu_site.html" << F << "1234567";
        QTest::newRow("5 baidu link") << 5 << "s05_baidu_link.html" << F << "98765";
        QTest::newRow("6 google site, third pattern")
            << 6 << "s06_google_site.html" << F << "12300";
        QTest::newRow("7 google link, second pattern") << 7 << "s07_google_link.html" << F << "456";
        QTest::newRow("8 yahoo site") << 8 << "s08_yahoo_site.html" << F << "789";
        QTest::newRow("9 yahoo link") << 9 << "s09_yahoo_link.html" << F << "321";
        QTest::newRow("10 sogou site") << 10 << "s10_sogou_site.html" << F << "5678";
        QTest::newRow("11 soso site") << 11 << "s11_soso_site.html" << F << "2345";
        QTest::newRow("12 soso link") << 12 << "s12_soso_link.html" << F << "111";
        QTest::newRow("13 youdao 3.2万") << 13 << "s13_youdao_site.html" << F << "32000";
        QTest::newRow("14 youdao 共 N") << 14 << "s14_youdao_link.html" << F << "1500";
        QTest::newRow("15 bing site") << 15 << "s15_bing_site.html" << F << "4321";
        QTest::newRow("16 bing link") << 16 << "s16_bing_link.html" << F << "88";
        QTest::newRow("2 sogou backlinks") << 2 << "s02_sogou_link.html" << F << "1234";

        QTest::newRow("4 notice") << 4 << "none_baidu.html" << Z << "0";
        QTest::newRow("5 notice") << 5 << "none_baidu.html" << Z << "0";
        QTest::newRow("6 notice") << 6 << "none_google.html" << Z << "0";
        QTest::newRow("7 notice") << 7 << "none_google.html" << Z << "0";
        QTest::newRow("8 notice") << 8 << "none_yahoo.html" << Z << "0";
        QTest::newRow("9 notice") << 9 << "none_yahoo.html" << Z << "0";
        QTest::newRow("10 notice") << 10 << "none_sogou_site.html" << Z << "0";
        QTest::newRow("2 notice") << 2 << "none_sogou_link.html" << Z << "0";
        QTest::newRow("11 notice") << 11 << "none_soso.html" << Z << "0";
        QTest::newRow("12 notice") << 12 << "none_soso.html" << Z << "0";
        QTest::newRow("13 notice") << 13 << "none_youdao_site.html" << Z << "0";
        QTest::newRow("14 notice") << 14 << "none_youdao_link.html" << Z << "0";
        QTest::newRow("15 notice") << 15 << "none_bing.html" << Z << "0";
        QTest::newRow("16 notice") << 16 << "none_bing.html" << Z << "0";
        // Youdao's backlink notice differs from its site notice.
        QTest::newRow("14 site notice is not its notice")
            << 14 << "none_youdao_site.html" << N << "NA";
        // Every count slot from 4 to 16 gives NotFound for a page with neither a figure nor a
        // notice.
        for (int slot = 4; slot <= 16; ++slot)
            QTest::addRow("%d nothing", slot) << slot << "empty.html" << N << "NA";
    }
    void countPages() {
        QFETCH(int, slot);
        QFETCH(QString, file);
        QFETCH(site::Outcome, outcome);
        QFETCH(QString, value);
        // parseCount takes decoded text, so the raw fixture bytes first go through the slot's own
        // decoding.
        const site::CountResult r = site::parseCount(slot, decodedFor(slot, fixture(file)));
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.value, value);
    }

    // These bodies pin the order and greed of the count patterns. Within one pattern the last
    // match wins, an earlier pattern beats a later one wherever they stand, near-misses before the
    // figure must not end the search, and a count beats a notice.
    void countTraps_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("body");
        QTest::addColumn<site::Outcome>("outcome");
        QTest::addColumn<QString>("value");
        const auto F = Outcome::Found;
        const auto N = Outcome::NotFound;
        // Both Baidu wordings match, and the later one, 34, is used.
        QTest::newRow("last match decides")
            << 4 << "找到相关网页约12篇 … 找到相关结果约34个" << F << "34";
        // Dots and spaces between Google's digits are dropped, so 1.234 567 reads 1234567.
        QTest::newRow("google dots and spaces between digits")
            << 6 << "找到约 <b>1.234 567</b> 条结果" << F << "1234567";
        // The 获得约 pattern is tried first, so its 99 wins even though the 找到约 figure comes later.
        QTest::newRow("google first pattern wins over third")
            << 6 << "获得约 99 条结果 找到约 5 条结果" << F << "99";
        // The comma in 2,000 is dropped from Google's second pattern.
        QTest::newRow("google second pattern")
            << 6 << "来自example的第1-10个结果，共有2,000个" << F << "2000";
        // Yahoo's pattern allows only digits between the strong tags, so a comma-grouped figure
        // matches nothing.
        QTest::newRow("yahoo group separator does not match")
            << 8 << "被收录的网页： 共 <strong>1,789</strong> 条" << N << "NA";
        // Youdao figures go through chineseCountValue, which stops at the comma, so 12,300 reads
        // 12.
        QTest::newRow("youdao 12,300 reads 12") << 13 << "共约 12,300 条结果" << F << "12";
        // After clean-up the body is still 共约约3万. The text taken after 共约 is 约3万, and that reads
        // 0, as in the chineseCount row of the same name.
        QTest::newRow("youdao 约3万 captured reads 0") << 13 << "共约约3万条结果" << F << "0";
        // 3 times 10^4 gives 30000.
        QTest::newRow("youdao 3万") << 13 << "共约3万条结果" << F << "30000";
        // 3 × 10^8 + 2000 × 10^4 = 320000000.
        QTest::newRow("youdao 3亿2000万") << 14 << "共 3亿2000万 条结果" << F << "320000000";
        // The capture runs to the last 条结果 on the line, but reading the value stops after the
        // leading 5.
        QTest::newRow("youdao greedy to the last 条结果 of the line")
            << 13 << "共约 5 条结果 共 7 条结果" << F << "5";
        // The Bing notice must appear as one unbroken substring, so markup inside it leaves
        // NotFound.
        QTest::newRow("notice is case-sensitive substring")
            << 15 << "<b>找不到</b>包含" << N << "NA";
        // A body with both a count and a notice shows the count.
        QTest::newRow("count wins over notice") << 16 << "共 3 条结果 找不到包含" << F << "3";
        // Near-misses of every pattern before the figure.
        QTest::newRow("google figure after near-misses")
            << 6
            << "获得约多条链接 来自网站的第1-10个结果，共有多个 找到约 <b>多</b> 条结果 "
               "获得约多条链接 找到约 <b>12</b> 条结果"
            << F << "12";
        // 有多条链接 and 获得约 without a number come before the real match.
        QTest::newRow("google link after near-misses")
            << 7 << "获得约多条链接 有多条链接 获得约 <b>3</b> 条结果" << F << "3";
        // A 获得约 figure without the closing 条结果 is not a match.
        QTest::newRow("google near-misses only") << 6 << "获得约 <b>1</b>" << N << "NA";
        // A Yahoo entry without digits is skipped, and the later one is used.
        QTest::newRow("yahoo figure after a near-miss")
            << 8
            << "被收录的网页： 共 <strong>多</strong> 条 被收录的网页： 共 <strong>7</strong> 条"
            << F << "7";
        // The same holds for Yahoo's link wording.
        QTest::newRow("yahoo link after a near-miss")
            << 9
            << "链向该地址的网页： 共 <strong>多</strong> 条 链向该地址的网页： 共 "
               "<strong>45</strong> 条"
            << F << "45";
        // Sogou's 找到…个网页 with no number is skipped, and the grouped 5,678 reads 5678.
        QTest::newRow("sogou after a near-miss")
            << 10 << "找到 多 个网页 找到 5,678 个网页" << F << "5678";
        // A bare 找到相关网页约 followed by a comma is passed over.
        QTest::newRow("baidu after a near-miss")
            << 4 << "找到相关网页约，找到相关网页约1,234篇" << F << "1234";
        // Soso's wording behaves the same: the wordless match is skipped.
        QTest::newRow("soso after a near-miss")
            << 11 << "搜索到约多项结果 搜索到约2,345项结果" << F << "2345";
        // A line in another wording comes before the match on the next line, and 5万 reads 50000.
        QTest::newRow("youdao after a near-miss line")
            << 13 << "共有 12 篇相关文章\n共 5万 条结果" << F << "50000";
        // Bing's 共…条结果 without digits is skipped, and the later match is used.
        QTest::newRow("bing after a near-miss")
            << 15 << "共 多 条结果 共 4,321 条结果" << F << "4321";
    }
    void countTraps() {
        QFETCH(int, slot);
        QFETCH(QString, body);
        QFETCH(site::Outcome, outcome);
        QFETCH(QString, value);
        const site::CountResult r = site::parseCount(slot, body);
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.value, value);
    }

    // Youdao's clean-up: "共约" -> "共", then every "共" -> "共约".
    void youdaoCleanup() {
        // countRule(13) is Youdao's site rule. The expected text applies the two replacements in
        // the same order, which also covers runs of 约 after 共, a body without 共, and an empty
        // body.
        const site::CountRule* rule = site::countRule(13);
        QVERIFY(rule);
        for (const QString& body : {QStringLiteral("共共约约共"), QStringLiteral("共约约"),
                                    QStringLiteral("约共"), QStringLiteral("无"), QString()}) {
            QString expected = body;
            expected.replace(QStringLiteral("共约"), QStringLiteral("共"));
            expected.replace(QStringLiteral("共"), QStringLiteral("共约"));
            QCOMPARE(site::cleanBody(*rule, body), expected);
        }
    }

    void ranks() {
        // The Alexa XML fixture is read as UTF-8, not GBK.
        const site::CountResult alexa =
            site::parseAlexa(QString::fromUtf8(fixture("s01_alexa.xml")));
        QCOMPARE(alexa.outcome, Outcome::Found);
        QCOMPARE(alexa.value, QStringLiteral("50000"));
        // The leading space is part of the pattern: "XTEXT=" is not the rank.
        QCOMPARE(site::parseAlexa(QStringLiteral("<A XTEXT=\"5\"/>")).outcome, Outcome::NotFound);
        // With two attributes, the later TEXT value, 9, is reported.
        QCOMPARE(site::parseAlexa(QStringLiteral("<A text=\"7\"/><B TEXT=\"9\"/>")).value,
                 QStringLiteral("9"));
        // An unquoted non-numeric text before the rank does not stop the later quoted figure from
        // being read.
        QCOMPARE(site::parseAlexa(QStringLiteral("<a text=next> <b TEXT=\"42\"/>")).value,
                 QStringLiteral("42"));

        const site::CountResult china =
            site::parseChinaRank(gbk::decode(fixture("s03_chinarank.html")));
        QCOMPARE(china.outcome, Outcome::Found);
        QCOMPARE(china.value, QStringLiteral("3210"));
        // An entry reading 暂无 is skipped in favour of a later numeric one, and the class may be
        // written with or without quotes.
        QCOMPARE(site::parseChinaRank(
                     QStringLiteral("当前排名：</span><span class=rank_font_y2>暂无 当前排名："
                                    "</span><span class=\"rank_font_y2\">88"))
                     .value,
                 QStringLiteral("88"));
        // With only 暂无 the result is NotFound with NA, not 0.
        const site::CountResult none = site::parseChinaRank(QStringLiteral("当前排名：暂无"));
        QCOMPARE(none.outcome, Outcome::NotFound);
        QCOMPARE(none.value, QStringLiteral("NA"));
    }

    void sogouRank() {
        // A Sogou rank yields three views: the bar caption (4/100), the bar's numeric value, and
        // the figure written to history.
        const site::SogouRank r = site::parseSogouRank(gbk::decode(fixture("s02_sogou_link.html")));
        QCOMPARE(r.outcome, Outcome::Found);
        QCOMPARE(r.caption, QStringLiteral("4/100"));
        QCOMPARE(r.barValue, std::optional<int>(4));
        QCOMPARE(r.historyValue, QStringLiteral("4"));

        // The last match decides here too.
        const site::SogouRank two =
            site::parseSogouRank(QStringLiteral("搜狗评级:3/100 搜狗评级:7/100"));
        QCOMPARE(two.caption, QStringLiteral("7/100"));
        QCOMPARE(two.historyValue, QStringLiteral("7"));

        // The no-result page gives NoResult, with caption and history 0 but no bar value at all,
        // so the bar is left undrawn.
        const site::SogouRank zero =
            site::parseSogouRank(gbk::decode(fixture("none_sogou_link.html")));
        QCOMPARE(zero.outcome, Outcome::NoResult);
        QCOMPARE(zero.caption, QStringLiteral("0"));
        QCOMPARE(zero.historyValue, QStringLiteral("0"));
        QVERIFY(!zero.barValue);

        // A page with neither a rank nor a notice shows NA.
        const site::SogouRank na = site::parseSogouRank(QStringLiteral("<html></html>"));
        QCOMPARE(na.outcome, Outcome::NotFound);
        QCOMPARE(na.caption, QStringLiteral("NA"));
    }

    // A row gives a page body, the address as typed, whether a dated entry was found, and the
    // balloon text. The date comes from the last "address/ date" entry. The verdict is 首页不在第一位
    // when a 百度快照 link stands before that entry.
    void snapshot_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("tip");
        const QString first = QStringLiteral("首页在第一位\r\n快照日期：");
        const QString notFirst = QStringLiteral("首页不在第一位\r\n快照日期：");
        QTest::newRow("last dated entry decides")
            << "a example.com/ 2010-1-15 百度快照 b example.com/ 2010-1-14"
            << "example.com" << true << notFirst + "2010-1-14";
        QTest::newRow("single entry") << "x example.com/ 2010-1-15 - 百度快照"
                                      << "example.com" << true << first + "2010-1-15";
        QTest::newRow("another snapshot before it")
            << "other.cn/ 百度快照 example.com/2009-12-31"
            << "example.com" << true << notFirst + "2009-12-31";
        // The address is matched regardless of case.
        QTest::newRow("typed in capitals") << "example.com/ 2010-1-15"
                                           << "Example.COM" << true << first + "2010-1-15";
        // The address goes into the pattern unescaped, so its dot matches any character.
        QTest::newRow("dot matches any character") << "exampleXcom/ 2010-1-15"
                                                   << "example.com" << true << first + "2010-1-15";
        QTest::newRow("no date") << "example.com/ 百度快照"
                                 << "example.com" << false << "";
        // An address that does not form a valid pattern gives no snapshot rather than an error.
        QTest::newRow("address makes no pattern") << "a(b/ 2010-1-1"
                                                  << "a(b" << false << "";
    }
    void snapshot() {
        QFETCH(QString, body);
        QFETCH(QString, site);
        QFETCH(bool, found);
        QFETCH(QString, tip);
        const site::Snapshot s = site::baiduSnapshot(body, site);
        QCOMPARE(s.found, found);
        // tipText is the verdict, CRLF, 快照日期： and the date. It is compared only when an entry was
        // found.
        if (found) QCOMPARE(s.tipText(), tip);
    }

    void baiduFixtureSnapshot() {
        QString cleaned;
        // The third argument receives the body after clean-up, and the snapshot is read from that
        // text.
        const auto r = site::parseCount(4, gbk::decode(fixture("s04_baidu_site.html")), &cleaned);
        QCOMPARE(r.outcome, Outcome::Found);
        const site::Snapshot s = site::baiduSnapshot(cleaned, QStringLiteral("example.com"));
        QVERIFY(s.found);
        // Only the home page itself is dated right after "example.com/"; no snapshot
        // link stands before it.
        QCOMPARE(s.date, QStringLiteral("2010-1-15"));
        // No 百度快照 link stands before the home page's entry, so the verdict is 首页在第一位.
        QCOMPARE(s.verdict, QStringLiteral("首页在第一位"));
    }

    // Reading stops at the first character that is not part of a number. 亿 multiplies by 10^8 and
    // 万 by 10^4, with any digits after them added, so 12万3456 is 120000 + 3456 = 123456. Text that
    // does not start with a digit reads 0.
    void chineseCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << " 1500 "
                               << "1500";
        QTest::newRow("comma stops") << " 12,300 "
                                     << "12";
        QTest::newRow("1.5亿") << "1.5亿"
                               << "150000000";
        QTest::newRow("3亿2000万") << "3亿2000万"
                                   << "320000000";
        QTest::newRow("12万3456") << "12万3456"
                                  << "123456";
        QTest::newRow("3.2万") << "3.2万"
                               << "32000";
        QTest::newRow("约3万") << "约3万"
                               << "0";
        // A fraction is kept, not rounded to a whole number.
        QTest::newRow("fraction kept") << "1.25"
                                       << "1.25";
        // At most fifteen significant digits are printed: 1234567.891234567 rounds to
        // 1234567.89123457.
        QTest::newRow("15 significant digits") << "1234567.891234567"
                                               << "1234567.89123457";
        // 9999 × 10^8 is printed in full, with no exponent.
        QTest::newRow("large stays plain") << "9999亿"
                                           << "999900000000";
        QTest::newRow("not a number") << "很多"
                                      << "0";
    }
    void chineseCount() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(site::formatCount(site::chineseCountValue(text)), shown);
    }

    void formatCountPlain() {
        // formatCount never uses exponent notation. 1e20 prints all 21 digits, 0.000012 keeps its
        // leading zeros, and the sign is kept.
        QCOMPARE(site::formatCount(1e20), QStringLiteral("100000000000000000000"));
        QCOMPARE(site::formatCount(0.000012), QStringLiteral("0.000012"));
        QCOMPARE(site::formatCount(-32000), QStringLiteral("-32000"));
    }
};

// The parsers need no widgets, so no GUI application is built.
QTEST_GUILESS_MAIN(TestParsers)
#include "test_parsers.moc"
