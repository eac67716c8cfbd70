/*
 * Checks the pure text functions behind page analysis: the separator block, keyword presence,
 * keyword density, the title/keywords/description check, building and reading whois queries, and
 * the search front-page address and report. Most slots are data-driven. A _data slot fills rows,
 * and its partner fetches each row and compares the function's whole output with the expected
 * text, so exact spacing, CRLF pairs and wording are all pinned down. One slot writes a user
 * definitions file into a temporary directory and shows that whois replies are then read with its
 * markers instead of the built-in ones.
 */
#include "analysis/pageanalysis.h"

#include "text/pattern.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace analysis;

namespace {

// Ninety '>' characters. This is the expected body of separatorLine() and the line block() puts
// after its text.
const QString Sep = QString(90, u'>');
// Last line of each density report below, after the count line and the percent line.
const QString Advice = QStringLiteral("业界建议：2%≦密度≦8%");

QString repeat(const QString& s, int n) {
    return s.repeated(n);
}

// A page of exactly length characters holding "seo" count times.
QString seoPage(int length, int count) {
    // Each "seo-" is four characters, so count must be at most length / 4. seoPage(10000, 25)
    // gives 100 characters of "seo-" followed by 9900 'x'.
    QString page = repeat(QStringLiteral("seo-"), count);
    return page + QString(length - page.size(), u'x');
}

// Both values are double-quoted, the form checkMeta finds; several metaCheck rows vary this form
// to show what it misses.
QString meta(const QString& name, const QString& content) {
    return QStringLiteral("<meta name=\"%1\" content=\"%2\">").arg(name, content);
}

} // namespace

class TestPageAnalysis : public QObject {
    Q_OBJECT
private slots:
    // block() wraps its text as text, blank line, separator, blank line, with every break a CRLF:
    // "a" gives "a\r\n\r\n" + 90 '>' + "\r\n\r\n".
    void separatorAndBlock() {
        QCOMPARE(separatorLine().size(), 90);
        QCOMPARE(separatorLine().count(u'>'), 90);
        QCOMPARE(block(QStringLiteral("a")), QStringLiteral("a\r\n\r\n") + Sep + "\r\n\r\n");
    }

    // hasKeyword trims the box before comparing it with the placeholder. A padded placeholder, an
    // empty box or a blank box all mean no keyword, while any extra character, even right after
    // the placeholder, makes it a keyword.
    void keywordPresence_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("has");
        QTest::newRow("placeholder") << QStringLiteral("请输入关键词") << false;
        QTest::newRow("placeholder padded") << QStringLiteral("  请输入关键词 ") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << QStringLiteral("   ") << false;
        QTest::newRow("word") << QStringLiteral(" seo ") << true;
        QTest::newRow("placeholder inside") << QStringLiteral("请输入关键词2") << true;
    }
    void keywordPresence() {
        QFETCH(QString, box);
        QFETCH(bool, has);
        QCOMPARE(hasKeyword(box), has);
    }

    // Percent is count × keyword length ÷ page length, rounded to two decimals. The keyword length
    // is taken as typed, not from the matched text: 25 × 3 ÷ 10000 = 0.75%, and "ab|cd" gives 2 ×
    // 5 ÷ 5 = 200%, so figures over 100% occur.
    void density_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("percent");
        QTest::newRow("25 in 10000") << seoPage(10000, 25) << "seo"
                                     << "25"
                                     << "0.75%";
        // The page is lower case; the keyword keeps the case typed.
        QTest::newRow("capitals") << seoPage(10000, 25) << "SEO"
                                  << "25"
                                  << "0.75%";
        // A pattern, not a literal: "s.o" matches "seo" and "sxo".
        QTest::newRow("dot") << QStringLiteral("seo sxo s.o") << "s.o"
                             << "3"
                             << "81.82%";
        QTest::newRow("alternation") << QStringLiteral("ab cd") << "ab|cd"
                                     << "2"
                                     << "200.00%";
        // Each Chinese character counts as one: 2 × 2 ÷ 9 = 44.44%.
        QTest::newRow("chinese") << QStringLiteral("网站优化，优化网站") << "优化"
                                 << "2"
                                 << "44.44%";
        QTest::newRow("dialect escape") << QStringLiteral("一二x") << "[\\u4e00-\\u9fa5]"
                                        << "2"
                                        << "1000.00%";
        // No match still yields a report, with count 0 and 0.00%.
        QTest::newRow("none") << QStringLiteral("abc") << "seo"
                              << "0"
                              << "0.00%";
        // 1 / 800 = 0.125%: half rounds up.
        QTest::newRow("half") << QString(799, u'x') + u'a' << "a"
                              << "1"
                              << "0.13%";
        // 1 × 1 ÷ 3 = 33.333…, so the third decimal is dropped: 33.33%.
        QTest::newRow("third") << QStringLiteral("abc") << "a"
                               << "1"
                               << "33.33%";
        // '.' does not match the line feed, so only the later "a b" counts: 1 × 3 ÷ 7 = 42.86%.
        QTest::newRow("dot stops at line feed") << QStringLiteral("a\nb a b") << "a.b"
                                                << "1"
                                                << "42.86%";
    }
    void density() {
        QFETCH(QString, page);
        QFETCH(QString, keyword);
        QFETCH(QString, count);
        QFETCH(QString, percent);
        // keywordDensity returns an optional, and every row here must give a report.
        const auto report = keywordDensity(page, keyword);
        QVERIFY(report);
        // Report layout: keyword and count line, CRLF, keyword and percent line, CRLF, then the
        // advice line with no trailing break.
        QCOMPARE(*report, keyword + " 出现次数：" + count + " 次\r\n" + keyword + "密度：" +
                              percent + "\r\n" + Advice);
    }

    // The count is every match of the keyword as a pattern, however the page
    // is searched.
    void densityCountsEveryMatch() {
        // The page mixes letter cases, the long s, the Kelvin sign, both sharp s forms, a line
        // feed inside a tag and adjacent candidates. Any difference in case folding or match
        // stepping between Pattern::count and keywordDensity would therefore show.
        const QString page = QStringLiteral(
            "<p>SEO seo Seo sEo ſeo seoX 网站优化 seo\nseo</p> kelvin \u212Aelvin se o "
            "seoseo s-o 网站 网站优化教程 aß aẞ Straße STRASSE");
        // The keywords include one that matches the empty string ("x*"), a word boundary, a group
        // and an alternation. Only the count part of the report is compared, against Pattern's own
        // count.
        for (const QString& keyword :
             {QStringLiteral("seo"), QStringLiteral("seo."), QStringLiteral("SEO\\w+"),
              QStringLiteral("网站"), QStringLiteral("网站优化"), QStringLiteral("s.o"),
              QStringLiteral("(seo)"), QStringLiteral("se?o"), QStringLiteral("kelvin"),
              QStringLiteral("seo|网站"), QStringLiteral("o\\b"), QStringLiteral("x*"),
              QStringLiteral("aß"), QStringLiteral("a\\s*ß"), QStringLiteral("straße")}) {
            const QString count = QString::number(Pattern(keyword).count(page));
            const auto report = keywordDensity(page, keyword);
            QVERIFY(report);
            // On a mismatch, QVERIFY2 prints the keyword and the full report.
            QVERIFY2(report->startsWith(keyword + " 出现次数：" + count + " 次"),
                     qPrintable(keyword + ": " + *report));
        }
    }

    void densityWithoutReport() {
        // An unbalanced group or bracket is no valid pattern, and an empty page has no length to
        // divide by. Each case gives an empty optional instead of a report.
        QVERIFY(!keywordDensity(QStringLiteral("seo(x"), QStringLiteral("seo(")));
        QVERIFY(!keywordDensity(QStringLiteral("abc"), QStringLiteral("[a")));
        QVERIFY(!keywordDensity(QString(), QStringLiteral("seo")));
    }

    // Each row gives the three lines checkMeta writes. A title of 80 characters, keywords of 100
    // and a description of 200 are too long and get the character-count line instead of the fits
    // line.
    void metaCheck_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("description");
        const QString fits = QStringLiteral("\t符合优化标准");
        const QString kw = meta("keywords", "seo,优化");
        const QString desc = meta("description", "a site");
        const QString t79 = repeat("t", 79);
        const QString t80 = repeat("t", 80);

        QTest::newRow("all there")
            << "<html><title>示例 - seo</title>" + kw + desc << "标题(Title)：示例 - seo" + fits
            << "关键词(keywords)：seo,优化" + fits << "描述(Description)：a site" + fits;
        // With nothing found, the title line has no colon, while the description line keeps one.
        QTest::newRow("nothing") << QStringLiteral("<html><body>x</body></html>")
                                 << "标题(Title)未找到"
                                 << "关键词(keywords)未找到。建议设置关键词"
                                 << "描述(Description)：未找到。建议设置网站描述";
        QTest::newRow("title 79") << "<title>" + t79 + "</title>"
                                  << "标题(Title)：" + t79 + fits
                                  << "关键词(keywords)未找到。建议设置关键词"
                                  << "描述(Description)：未找到。建议设置网站描述";
        QTest::newRow("title 80") << "<title>" + t80 + "</title>"
                                  << "标题(Title)：" + t80 + "\t当前字符数：80，建议不超过80个字符"
                                  << "关键词(keywords)未找到。建议设置关键词"
                                  << "描述(Description)：未找到。建议设置网站描述";
        // Blanks around do not count for the limit but do for the figure.
        QTest::newRow("title 79 padded")
            << "<title>  " + t79 + "  </title>"
            << "标题(Title)：  " + t79 + "  " + fits << "关键词(keywords)未找到。建议设置关键词"
            << "描述(Description)：未找到。建议设置网站描述";
        // The limit is checked on the trimmed title (80 here, so too long), but the figure counts
        // the blanks: 1 + 80 + 1 = 82.
        QTest::newRow("title 80 padded")
            << "<title> " + t80 + " </title>"
            << "标题(Title)： " + t80 + " \t当前字符数：82，建议不超过80个字符"
            << "关键词(keywords)未找到。建议设置关键词"
            << "描述(Description)：未找到。建议设置网站描述";
        // Only a bare <title> opening is looked for, so an attribute hides the title; likewise a
        // title without </title> is not found.
        QTest::newRow("title with attribute")
            << QStringLiteral("<title id=\"t\">x</title>") << "标题(Title)未找到"
            << "关键词(keywords)未找到。建议设置关键词"
            << "描述(Description)：未找到。建议设置网站描述";
        QTest::newRow("title unclosed") << QStringLiteral("<title>x") << "标题(Title)未找到"
                                        << "关键词(keywords)未找到。建议设置关键词"
                                        << "描述(Description)：未找到。建议设置网站描述";
        // An empty title counts as found and within the limit.
        QTest::newRow("empty title") << QStringLiteral("<title></title>") << "标题(Title)：" + fits
                                     << "关键词(keywords)未找到。建议设置关键词"
                                     << "描述(Description)：未找到。建议设置网站描述";
        QTest::newRow("keywords 99 description 199")
            << meta("keywords", repeat("k", 99)) + meta("description", repeat("d", 199))
            << "标题(Title)未找到"
            << "关键词(keywords)：" + repeat("k", 99) + fits
            << "描述(Description)：" + repeat("d", 199) + fits;
        QTest::newRow("keywords 100 description 200")
            << meta("keywords", repeat("k", 100)) + meta("description", repeat("d", 200))
            << "标题(Title)未找到"
            << "关键词(keywords)：" + repeat("k", 100) + "\t当前字符数：100，建议不超过100个字符"
            << "描述(Description)：" + repeat("d", 200) + "\t当前字符数：200，建议不超过200个字符";
        // 99 'k' with a blank on each side is 101 characters, but 99 after trimming, so it fits.
        QTest::newRow("keywords padded to 101")
            << meta("keywords", " " + repeat("k", 99) + " ") << "标题(Title)未找到"
            << "关键词(keywords)： " + repeat("k", 99) + " " + fits
            << "描述(Description)：未找到。建议设置网站描述";
        // Empty content reads differently for the two tags: keywords as not found, description as
        // present and fitting.
        QTest::newRow("empty contents")
            << meta("keywords", "") + meta("description", "") << "标题(Title)未找到"
            << "关键词(keywords)：未找到。建议设置关键词"
            << "描述(Description)：" + fits;
        // Blank content is echoed and then reported as not found, as if it were trimmed to empty.
        QTest::newRow("blank keywords") << meta("keywords", "   ") << "标题(Title)未找到"
                                        << "关键词(keywords)：   \t未找到。建议设置关键词"
                                        << "描述(Description)：未找到。建议设置网站描述";
        // Content before the name: the search runs on into the next tag.
        QTest::newRow("content first")
            << "<meta content=\"a,b\" name=\"keywords\">" + desc << "标题(Title)未找到"
            << "关键词(keywords)：a site" + fits << "描述(Description)：a site" + fits;
        // The name must be quoted; unquoted names are not found.
        QTest::newRow("name without quotes")
            << QStringLiteral("<meta name=keywords content=\"a\"><meta name=description "
                              "content=\"b\">")
            << "标题(Title)未找到"
            << "关键词(keywords)未找到。建议设置关键词"
            << "描述(Description)：未找到。建议设置网站描述";
        // Without a closing quote the content has no end, so the tag is not found.
        QTest::newRow("no closing quote")
            << QStringLiteral("<meta name=\"keywords\" content=\"abc>") << "标题(Title)未找到"
            << "关键词(keywords)未找到。建议设置关键词"
            << "描述(Description)：未找到。建议设置网站描述";
        // Plain, case-sensitive searches: the caller lower-cases the page.
        QTest::newRow("upper case tags")
            << QStringLiteral("<TITLE>x</TITLE><meta name=\"Keywords\" content=\"a\">")
            << "标题(Title)未找到"
            << "关键词(keywords)未找到。建议设置关键词"
            << "描述(Description)：未找到。建议设置网站描述";
        // Line breaks inside the title are kept as they stand.
        QTest::newRow("title across lines")
            << QStringLiteral("<title>a\r\nb</title>") << "标题(Title)：a\r\nb" + fits
            << "关键词(keywords)未找到。建议设置关键词"
            << "描述(Description)：未找到。建议设置网站描述";
    }
    void metaCheck() {
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(QString, keywords);
        QFETCH(QString, description);
        // checkMeta ends each of its three lines with a blank line (CRLF CRLF).
        QCOMPARE(checkMeta(page),
                 title + "\r\n\r\n" + keywords + "\r\n\r\n" + description + "\r\n\r\n");
    }

    void whoisPaths_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("path");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("www com") << "www.example.com"
                                 << "domain=example&com=yes&refer=";
        QTest::newRow("www com.cn") << "  www.example.com.cn "
                                    << "domain=example&comcn=yes&refer=";
        QTest::newRow("no www") << "example.net"
                                << "domain=example&net=yes&refer=";
        QTest::newRow("four parts") << "a.b.c.d"
                                    << "domain=a&bc=yes&refer=";
        QTest::newRow("no dot") << "localhost" << none;
        QTest::newRow("www and one part") << "www.localhost" << none;
        // Case-sensitive removal: a capital prefix stays part of the domain.
        QTest::newRow("capital prefix") << "WWW.Example.com"
                                        << "domain=WWW&Examplecom=yes&refer=";
        QTest::newRow("every www. removed") << "www.awww.b.com"
                                            << "domain=ab&com=yes&refer=";
    }
    void whoisPaths() {
        QFETCH(QString, address);
        QFETCH(QString, path);
        const auto got = whoisUrl(address);
        if (path == QLatin1String("<none>")) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QCOMPARE(*got, "http://whois.webhosting.info/cgi-bin/Whois.cgi?" + path);
    }

    // A reply is a record when the link marker appears. Its text runs from the link's closing </a>
    // to the end marker; <br> and <br/> become CRLF, leading blanks are trimmed and empty lines
    // dropped. The result is wrapped in block() and followed by the completion line.
    void whoisReplies_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QString end = QStringLiteral("</div><div class=\"domainquery_main_lcontent_l2\">");
        const QString done = QStringLiteral("\r\n\r\nwhois查询完毕。");
        const QString missing = block(QStringLiteral("whois信息不存在"));
        const int record = int(WhoisResult::Kind::Record);
        QTest::newRow("record")
            << "<a>x</a><a href=\"h\">前往该网站</a>  domain: x.com<br/>registrar: r<br>"
               "<br/>status: ok<br/> " +
                   end + "rest"
            << record << block("domain: x.com\r\nregistrar: r\r\nstatus: ok\r\n") + done;
        // Either the no-record phrase or the unsupported-suffix notice gives NoRecord, with only
        // the missing block and no completion line.
        QTest::newRow("no matching record") << "前往该网站</a>x" + end + " no matching record."
                                            << int(WhoisResult::Kind::NoRecord) << missing;
        QTest::newRow("not supported")
            << QStringLiteral("该后缀系统不支持") << int(WhoisResult::Kind::NoRecord) << missing;
        // A page with none of the markers is Unknown, with empty text.
        QTest::newRow("other layout")
            << QStringLiteral("<html>whois</html>") << int(WhoisResult::Kind::Unknown) << QString();
        // Without the end marker only the record's absence is reported, not
        // the whole page.
        QTest::newRow("no end marker")
            << QStringLiteral("<html>前往该网站</a>domain: x<br/></div></html>") << record
            << missing + done;
        // Sometimes the link marker is present but the record cannot be cut out: no </a>, no end
        // marker, or the end marker first. The kind is then still Record, but the text is the
        // missing block plus the completion line.
        QTest::newRow("no link end")
            << QStringLiteral("前往该网站 ") + end << record << missing + done;
        QTest::newRow("marker before link") << end + "前往该网站</a>x" << record << missing + done;
        // An empty record still gives a block, just with nothing before its separator.
        QTest::newRow("empty record") << "前往该网站</a>  " + end << record << block("") + done;
    }
    void whoisReplies() {
        QFETCH(QString, page);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const WhoisResult r = whoisReport(page);
        QCOMPARE(int(r.kind), kind);
        QCOMPARE(r.text, text);
    }

    // A user's engines.json follows a whois service that changed its page.
    void whoisReadAsTheDefinitionSays() {
        // The definitions file lives in a temporary directory, so its notices and markers apply
        // only to the Definitions loaded from it here.
        QTemporaryDir dir;
        QFile user(dir.filePath(QStringLiteral("engines.json")));
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write(R"({"services": {"whois": {"notices": ["未找到记录"],
            "resultStart": "注册信息", "resultOpen": "<pre>", "resultEnd": "</pre>"}}})");
        user.close();
        const auto defs = services::Definitions::load(user.fileName());
        QVERIFY(defs->problems().isEmpty());
        const QString page = QStringLiteral("<h2>注册信息</h2><pre>domain: a.cn</pre>");
        // With the user's definitions, the record between <pre> and </pre> after the start marker
        // is read. The built-in reading of the same page finds none of its own markers and says
        // Unknown.
        const WhoisResult r = whoisReport(*defs, page);
        QCOMPARE(int(r.kind), int(WhoisResult::Kind::Record));
        QVERIFY(r.text.contains(QStringLiteral("domain: a.cn")));
        QCOMPARE(int(whoisReport(page).kind), int(WhoisResult::Kind::Unknown));
        QCOMPARE(int(whoisReport(*defs, QStringLiteral("未找到记录")).kind),
                 int(WhoisResult::Kind::NoRecord));
    }

    // frontPageUrl percent-encodes the keyword byte by byte and keeps leading and trailing blanks.
    // ASCII letters stay as they are, but the space and the digit 1 are encoded too.
    void frontPage() {
        QCOMPARE(frontPageUrl(QStringLiteral("站长 工具")),
                 QStringLiteral("http://www.baidu.com/s?wd=%D5%BE%B3%A4%20%B9%A4%BE%DF"));
        QCOMPARE(frontPageUrl(QStringLiteral(" seo1 ")),
                 QStringLiteral("http://www.baidu.com/s?wd=%20seo%31%20"));

        // frontPageReport looks for the site as a plain, case-sensitive substring of the page.
        const QString page = QStringLiteral("<a>www.example.com/</a> http://tool.example.net/");
        QCOMPARE(frontPageReport(page, QStringLiteral("www.example.com"), QStringLiteral("seo")),
                 block(QStringLiteral("关键词 seo 在百度的收录结果首页出现 www.example.com ^_^")));
        QCOMPARE(frontPageReport(page, QStringLiteral("www.other.com"), QStringLiteral("seo")),
                 block(QStringLiteral("关键词 seo 在百度的收录结果首页没有出现 www.other.com :(")));
        // Looked for as typed in the lower-case page: capitals never match.
        QVERIFY(frontPageReport(page, QStringLiteral("www.Example.com"), QStringLiteral("k"))
                    .contains(QStringLiteral("没有出现 www.Example.com :(")));
        // The scheme is part of what is looked for.
        QVERIFY(
            frontPageReport(page, QStringLiteral("http://tool.example.net"), QStringLiteral("k"))
                .contains(QStringLiteral("结果首页出现 http://tool.example.net ^_^")));
        QVERIFY(frontPageReport(page, QStringLiteral("http://www.example.com"), QStringLiteral("k"))
                    .contains(QStringLiteral("没有出现")));
    }
};

QTEST_APPLESS_MAIN(TestPageAnalysis)
#include "test_pageanalysis.moc"
