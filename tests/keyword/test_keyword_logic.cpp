/*
 * Tests the keyword-rank logic without network traffic. siteKey and the ini helpers store per-site
 * settings, and validateQuery checks and rounds the form fields. firstPageRequest, nextPageRequest
 * and resultLink build each engine's addresses, and answerText, prepareText and pageMarks prepare
 * and count a fetched page. readPage takes an EngineState by reference, adds what one page holds
 * and returns a Step that is Found, NextPage with the next request, NotFound or Failed, so the
 * cross-page tests call it again on the same state. The ini tests share one config.ini in a
 * temporary directory, and init deletes that file before every slot. The row names show engines
 * numbered 1 to 7: Baidu, Google, Yahoo, Sogou, Soso, Youdao, Bing.
 */
#include "app/ini.h"
#include "keyword/rank.h"
#include "keyword/requests.h"
#include "keyword/settings.h"
#include "net/transferslot.h"
#include "text/gbk.h"
#include "text/pattern.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace keyword;

namespace {

// The test keyword. KwGbk and KwUtf8 are its percent-encoded forms, GBK for most engines and UTF-8
// for Youdao and Bing, as the request tables use them.
const QString Kw = QStringLiteral("网站优化");
const QString KwGbk = QStringLiteral("%CD%F8%D5%BE%D3%C5%BB%AF");
const QString KwUtf8 = QStringLiteral("%E7%BD%91%E7%AB%99%E4%BC%98%E5%8C%96");
// Fixed tail of every Google address; the page size is appended right after num=.
const QString GoogleButton = QStringLiteral("&btnG=Google+%E6%90%9C%E7%B4%A2&aq=f&oq=&num=");

// Builds a state with the page range and page size set and every other field at its default; the
// qint16 casts match the 16-bit page fields.
EngineState state(int first, int current, int last, int perPage) {
    EngineState s;
    s.firstPage = qint16(first);
    s.currentPage = qint16(current);
    s.lastPage = qint16(last);
    s.perPage = qint16(perPage);
    return s;
}

// Joins n copies of piece to build pages with a known number of marks or links; an n of 0 gives an
// empty string.
QString repeat(const QString& piece, int n) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

} // namespace

class TestKeywordLogic : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of config.ini inside m_dir; the directory lives as long as the test object, so the path
    // holds for every slot.
    QString m_ini;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("config.ini"));
    }
    // Deleting the file before each slot keeps what one test wrote out of the next.
    void init() { QFile::remove(m_ini); }

    void siteKeys_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("scheme, capitals, slash") << "  HTTP://WWW.Example.CN/  "
                                                 << "www.example.cn";
        QTest::newRow("bare") << "www.example.cn"
                              << "www.example.cn";
        // A path stays, lower-cased, and loses only its final slash.
        QTest::newRow("path keeps, one slash goes") << "Example.cn/Blog/"
                                                    << "example.cn/blog";
        QTest::newRow("only one trailing slash") << "a.cn//"
                                                 << "a.cn/";
        QTest::newRow("every http:// removed") << "http://http://x.cn"
                                               << "x.cn";
        QTest::newRow("https stays") << "https://a.cn/"
                                     << "https://a.cn";
        // A control character is no part of an address, wherever it stands.
        QTest::newRow("control characters go") << "\ta.c\r\nn/\n"
                                               << "a.cn";
    }
    void siteKeys() {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(siteKey(address), key);
    }

    void keywordHistory() {
        const QString k = QStringLiteral("example.cn");
        // The first keyword for a site is stored alone, with no leading comma.
        saveKeywordHistory(m_ini, k, QStringLiteral("A"));
        QCOMPARE(readIni(k, keys::keywords, m_ini), QStringLiteral("A"));
        saveKeywordHistory(m_ini, k, QStringLiteral("A"));
        saveKeywordHistory(m_ini, k, QStringLiteral("B"));
        // A keyword already in the list is not added again, so the repeats of A leave A,B.
        saveKeywordHistory(m_ini, k, QStringLiteral("A"));
        QCOMPARE(readIni(k, keys::keywords, m_ini), QStringLiteral("A,B"));
        // Case counts.
        saveKeywordHistory(m_ini, k, QStringLiteral("a"));
        QCOMPARE(readIni(k, keys::keywords, m_ini), QStringLiteral("A,B,a"));
        // A keyword with a comma is stored as it is, and again each time.
        saveKeywordHistory(m_ini, k, QStringLiteral("x,y"));
        saveKeywordHistory(m_ini, k, QStringLiteral("x,y"));
        QCOMPARE(readIni(k, keys::keywords, m_ini), QStringLiteral("A,B,a,x,y,x,y"));
        // keywordList splits on commas and keeps empty parts, so A,,B gives three entries.
        QCOMPARE(keywordList(QStringLiteral("A,,B")), (QStringList{"A", "", "B"}));
        QCOMPARE(keywordList(QStringLiteral("A")), QStringList{"A"});
        // A null string gives an empty list, not one empty entry.
        QVERIFY(keywordList(QString()).isEmpty());
    }

    void pagingAndEngines() {
        const QString k = QStringLiteral("example.cn");
        // Paging values are stored as the strings given, under the pageread, pagefrom and pageto
        // keys.
        saveKeywordPaging(m_ini, k, QStringLiteral("20"), QStringLiteral("2"), QStringLiteral("3"));
        // The ticked positions become digits: positions 0, 2, 4 and 6 give 0246.
        saveKeywordEngines(m_ini, k, EngineTicks{true, false, true, false, true, false, true});
        QCOMPARE(readIni(k, keys::pageread, m_ini), QStringLiteral("20"));
        QCOMPARE(readIni(k, keys::pagefrom, m_ini), QStringLiteral("2"));
        QCOMPARE(readIni(k, keys::pageto, m_ini), QStringLiteral("3"));
        QCOMPARE(readIni(k, keys::enginee, m_ini), QStringLiteral("0246"));
        // Section names are not case-sensitive: the section is shared.
        writeIni(QStringLiteral("Example.CN"), keys::enginee, QStringLiteral(" 05 "), m_ini);
        const StoredSettings s = loadSettings(m_ini, k);
        QCOMPARE(s.perPage, QStringLiteral("20"));
        // The stored value is trimmed on loading, so " 05 " reads back as 05.
        QCOMPARE(s.engines, QStringLiteral("05"));
        QVERIFY(s.keywords.isEmpty());
        // Digit 0 ticks the first position and digit 5 the sixth.
        QCOMPARE(enginesOf(s.engines),
                 (EngineTicks{true, false, false, false, false, true, false}));
        // Digits that name no engine, and other characters, are skipped.
        QCOMPARE(enginesOf(QStringLiteral("6x79")),
                 (EngineTicks{false, false, false, false, false, false, true}));
        // No ticks give an empty string.
        QCOMPARE(engineDigits(EngineTicks{}), QString());
        // A blank address reads nothing.
        writeIni(QString(), keys::pageread, QStringLiteral("30"), m_ini);
        // An empty site name reads back empty fields even after a value was written under that
        // name.
        QVERIFY(loadSettings(m_ini, QString()).perPage.isEmpty());
    }

    // Every request address, as the engines' first and later pages ask.
    void requestAddresses_data() {
        // Each row gives the engine, first or later request, page, page size, expected address and
        // method. Baidu's pn is (page − 1) × page size: 20 on page 2 at 20, 40 on page 3, and
        // 3276600 on page 32767 at 100.
        QTest::addColumn<int>("engine");
        QTest::addColumn<bool>("first");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("method");
        // Per-page 20, pages 2 to 3.
        QTest::newRow("baidu 2/20")
            << 1 << true << 2 << 20 << "http://www.baidu.com/s?wd=" + KwGbk + "&rn=20&pn=20"
            << "Get";
        // Google's start is also (page − 1) × page size, 20 here; first requests carry source=hp,
        // later ones newwindow=1 and sa=N.
        QTest::newRow("google 2/20")
            << 2 << true << 2 << 20
            << "http://www.google.com.hk/search?hl=zh-CN&source=hp&q=" + KwGbk + GoogleButton +
                   "20&start=20"
            << "Get";
        // Yahoo's b steps by 10 whatever the page size: page 2 gives 10 and page 4 gives 30.
        QTest::newRow("yahoo 2/20")
            << 3 << true << 2 << 20 << "http://one.cn.yahoo.com/s?p=" + KwGbk + "&pid=hp&v=web&b=10"
            << "Get";
        // Sogou takes the page number and the page size as they are.
        QTest::newRow("sogou 2/20")
            << 4 << true << 2 << 20
            << "http://www.sogou.com/web?query=" + KwGbk +
                   "&page=2&_asf=www.sogou.com&_ast=1264844325&w=01019900&p=40040100&num=20"
            << "Get";
        // Soso takes the page number but always asks for 10 results.
        QTest::newRow("soso 2/20") << 5 << true << 2 << 20
                                   << "http://www.soso.com/q?w=" + KwGbk +
                                          "&lr=&sc=web&ch=w.p&filter=&num=10&gid=&cin=&site=&pg=2"
                                   << "Get";
        // Youdao's start is (page − 1) × page size: 20 here, 60 for page 3 at 30 a page.
        QTest::newRow("youdao 2/20")
            << 6 << true << 2 << 20
            << "http://www.youdao.com/search?q=" + KwUtf8 + "&start=20&ue=utf8&keyfrom=web.index"
            << "Get";
        // Bing's first is 10 on page 2 at 20 and at 30 a page, while a first request for page 1
        // asks for first=1.
        QTest::newRow("bing 2/20")
            << 7 << true << 2 << 20
            << "http://cn.bing.com/search?q=" + KwUtf8 + "&filt=all&sc=8-3&first=10&FORM=PERE"
            << "Get";
        // Pages 1 to 1.
        QTest::newRow("bing 1") << 7 << true << 1 << 10
                                << "http://cn.bing.com/search?q=" + KwUtf8 +
                                       "&filt=all&sc=8-3&first=1&FORM=PERE"
                                << "Get";
        // On page 1 the Yahoo, Youdao and Google offsets are 0 whatever the page size.
        QTest::newRow("yahoo 1") << 3 << true << 1 << 50
                                 << "http://one.cn.yahoo.com/s?p=" + KwGbk + "&pid=hp&v=web&b=0"
                                 << "Get";
        QTest::newRow("youdao 1") << 6 << true << 1 << 10
                                  << "http://www.youdao.com/search?q=" + KwUtf8 +
                                         "&start=0&ue=utf8&keyfrom=web.index"
                                  << "Get";
        QTest::newRow("google 1") << 2 << true << 1 << 100
                                  << "http://www.google.com.hk/search?hl=zh-CN&source=hp&q=" +
                                         KwGbk + GoogleButton + "100&start=0"
                                  << "Get";
        // Later pages.
        QTest::newRow("baidu later")
            << 1 << false << 3 << 20 << "http://www.baidu.com/s?wd=" + KwGbk + "&rn=20&pn=40"
            << "";
        QTest::newRow("google later")
            << 2 << false << 3 << 20
            << "http://www.google.com.hk/search?hl=zh-CN&newwindow=1&q=" + KwGbk + GoogleButton +
                   "20&start=40&sa=N"
            << "Get";
        QTest::newRow("yahoo later")
            << 3 << false << 4 << 20
            << "http://one.cn.yahoo.com/s?p=" + KwGbk + "&pid=hp&v=web&b=30"
            << "Get";
        QTest::newRow("sogou later")
            << 4 << false << 3 << 30
            << "http://www.sogou.com/web?query=" + KwGbk +
                   "&page=3&_asf=www.sogou.com&_ast=1264844325&w=01019900&p=40040100&num=30"
            << "Get";
        QTest::newRow("soso later") << 5 << false << 7 << 30
                                    << "http://www.soso.com/q?w=" + KwGbk +
                                           "&lr=&sc=web&ch=w.p&filter=&num=10&gid=&cin=&site=&pg=7"
                                    << "Get";
        QTest::newRow("youdao later")
            << 6 << false << 3 << 30
            << "http://www.youdao.com/search?q=" + KwUtf8 + "&start=60&ue=utf8&keyfrom=web.index"
            << "Get";
        QTest::newRow("bing later")
            << 7 << false << 2 << 30
            << "http://cn.bing.com/search?q=" + KwUtf8 + "&filt=all&sc=8-3&first=10&FORM=PERE"
            << "Get";
        // The highest page the fields allow, at 100 a page, still a plain number.
        QTest::newRow("baidu last page")
            << 1 << false << 32767 << 100
            << "http://www.baidu.com/s?wd=" + KwGbk + "&rn=100&pn=3276600"
            << "";
    }
    void requestAddresses() {
        QFETCH(int, engine);
        QFETCH(bool, first);
        QFETCH(int, page);
        QFETCH(int, perPage);
        QFETCH(QString, url);
        QFETCH(QString, method);
        const Request r = first ? firstPageRequest(engine, Kw, page, perPage)
                                : nextPageRequest(engine, Kw, page, perPage);
        QCOMPARE(r.url, url);
        // Only the later Baidu requests carry an empty method; every other request names Get.
        QCOMPARE(r.method, method);
    }

    void keywordEncodings() {
        const QString mixed = QStringLiteral("seo 优化+1");
        // Baidu gets GBK bytes with every non-letter percent-encoded, even the digit 1 and the
        // blank as %20; Youdao gets UTF-8 with the blank as + and the digit left bare.
        QCOMPARE(encodedKeyword(Baidu, mixed), QStringLiteral("seo%20%D3%C5%BB%AF%2B%31"));
        QCOMPARE(encodedKeyword(Youdao, mixed), QStringLiteral("seo+%E4%BC%98%E5%8C%96%2B1"));
        // Bing encodes the keyword as Youdao does.
        QCOMPARE(firstPageRequest(Bing, mixed, 1, 10).url,
                 QStringLiteral("http://cn.bing.com/search?q=seo+%E4%BC%98%E5%8C%96%2B1&filt=all&"
                                "sc=8-3&first=1&FORM=PERE"));
    }

    void headerBlocks() {
        const QString shortAccept = net::browserHeadersShortAccept();
        const QString browser = net::browserHeaders();
        // Google's first request puts its own Referer line before the shorter Accept block; later
        // pages use another Referer and the full browser block.
        QCOMPARE(firstPageRequest(Google, Kw, 1, 10).headers,
                 QStringLiteral("Referer: www.google.com.hk\r\n") + shortAccept);
        QCOMPARE(nextPageRequest(Google, Kw, 2, 10).headers,
                 QStringLiteral("Referer: http://www.google.cn/\r\n") + browser);
        // Baidu requests carry no extra headers.
        QVERIFY(firstPageRequest(Baidu, Kw, 1, 10).headers.isEmpty());
        QVERIFY(nextPageRequest(Baidu, Kw, 2, 10).headers.isEmpty());
        // Yahoo through Bing send the same browser block on first and later pages.
        for (int k = Yahoo; k <= Bing; ++k) {
            QCOMPARE(firstPageRequest(k, Kw, 1, 10).headers, browser);
            QCOMPARE(nextPageRequest(k, Kw, 2, 10).headers, browser);
        }
        // The block ends without CR LF of its own.
        QVERIFY(!browser.endsWith(QStringLiteral("\r\n")));
    }

    void resultLinks_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QString>("link");
        QTest::newRow("baidu") << 1 << 3 << 20
                               << "http://www.baidu.com/s?wd=" + KwGbk + "&rn=20&pn=40";
        // The Google result link uses the google.cn host with the later-page parameters, even for
        // page 1.
        QTest::newRow("google") << 2 << 1 << 20
                                << "http://www.google.cn/search?hl=zh-CN&newwindow=1&q=" + KwGbk +
                                       GoogleButton + "20&start=0&sa=N";
        QTest::newRow("yahoo") << 3 << 4 << 10
                               << "http://one.cn.yahoo.com/s?p=" + KwGbk + "&pid=hp&v=web&b=30";
        QTest::newRow("sogou")
            << 4 << 2 << 50
            << "http://www.sogou.com/web?query=" + KwGbk +
                   "&page=2&_asf=www.sogou.com&_ast=1264844325&w=01019900&p=40040100&num=50";
        QTest::newRow("soso") << 5 << 3 << 10
                              << "http://www.soso.com/q?w=" + KwGbk +
                                     "&lr=&sc=web&ch=w.p&filter=&num=10&gid=&cin=&site=&pg=3";
        QTest::newRow("youdao") << 6 << 2 << 30
                                << "http://www.youdao.com/search?q=" + KwUtf8 +
                                       "&start=30&ue=utf8&keyfrom=web.index";
        // For page 1 the Bing link starts at 0, while the first request asks for first=1.
        QTest::newRow("bing first page starts at 0")
            << 7 << 1 << 10
            << "http://cn.bing.com/search?q=" + KwUtf8 + "&filt=all&sc=8-3&first=0&FORM=PERE";
    }
    void resultLinks() {
        QFETCH(int, engine);
        QFETCH(int, page);
        QFETCH(int, perPage);
        QFETCH(QString, link);
        QCOMPARE(resultLink(engine, Kw, page, perPage), link);
    }

    // Only the first failing check is reported, in this order: keyword, engine, page size above
    // 100, page range, page size. timeoutMs is 2000 for a missing keyword, 3000 for every other
    // message and 0 when all checks pass.
    void validation_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("anyEngine");
        QTest::addColumn<QString>("perPage");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("timeoutMs");
        const QString noKeyword = QStringLiteral("请输入关键词。");
        const QString noEngine = QStringLiteral("搜索引擎至少选中一个。");
        const QString tooMany = QStringLiteral("每页读取数最多100条。");
        const QString pages = QStringLiteral("起止页设置不正确。");
        const QString perPage = QStringLiteral("每页读取数设置不正确。");
        QTest::newRow("ok") << "k" << true << "10"
                            << "1"
                            << "10" << QString() << 0;
        // Every field is wrong here, but the missing keyword comes first.
        QTest::newRow("keyword first") << "" << false << "0"
                                       << "0"
                                       << "0" << noKeyword << 2000;
        QTest::newRow("engine") << "k" << false << "0"
                                << "0"
                                << "0" << noEngine << 3000;
        QTest::newRow("101 before pages") << "k" << true << "101"
                                          << "0"
                                          << "0" << tooMany << 3000;
        // 100 is the largest page size accepted.
        QTest::newRow("100 passes") << "k" << true << "100"
                                    << "1"
                                    << "1" << QString() << 0;
        QTest::newRow("first page 0") << "k" << true << "10"
                                      << "0"
                                      << "3" << pages << 3000;
        QTest::newRow("last below first") << "k" << true << "10"
                                          << "3"
                                          << "2" << pages << 3000;
        QTest::newRow("last not a number") << "k" << true << "10"
                                           << "1"
                                           << "abc" << pages << 3000;
        QTest::newRow("pages before per-page") << "k" << true << "0"
                                               << "0"
                                               << "0" << pages << 3000;
        QTest::newRow("per-page 0") << "k" << true << "0"
                                    << "1"
                                    << "2" << perPage << 3000;
        QTest::newRow("per-page empty") << "k" << true << ""
                                        << "1"
                                        << "2" << perPage << 3000;
        // The page fields are 16-bit.
        QTest::newRow("last 32767") << "k" << true << "10"
                                    << "1"
                                    << "32767" << QString() << 0;
        // 32768 no longer fits a 16-bit page field and is refused.
        QTest::newRow("last 32768") << "k" << true << "10"
                                    << "1"
                                    << "32768" << pages << 3000;
        QTest::newRow("both above") << "k" << true << "10"
                                    << "40000"
                                    << "50000" << pages << 3000;
        // A number far past the range is refused and not wrapped.
        QTest::newRow("huge") << "k" << true << "10"
                              << "1"
                              << "1e300" << pages << 3000;
        // Rounding to a page below 1 would ask for a negative offset.
        QTest::newRow("first 0.4") << "k" << true << "10"
                                   << "0.4"
                                   << "2" << pages << 3000;
        // 0.4 rounds to 0 and is refused as a page size.
        QTest::newRow("per-page 0.4") << "k" << true << "0.4"
                                      << "1"
                                      << "2" << perPage << 3000;
    }
    void validation() {
        QFETCH(QString, keyword);
        QFETCH(bool, anyEngine);
        QFETCH(QString, perPage);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QFETCH(int, timeoutMs);
        // validateQuery takes the raw field strings, so parsing and rounding happen inside it.
        const Validation v = validateQuery({keyword, anyEngine, perPage, from, to});
        QCOMPARE(v.ok, message.isEmpty());
        QCOMPARE(v.message, message);
        QCOMPARE(v.timeoutMs, timeoutMs);
    }

    void roundedInputs() {
        // Leading numbers, blanks skipped, halves to the even neighbour.
        const Validation v = validateQuery({QStringLiteral("k"), true, QStringLiteral(" 20条"),
                                            QStringLiteral("2.5"), QStringLiteral(" \t3.5页")});
        QVERIFY(v.ok);
        QCOMPARE(v.perPage, 20);
        // 2.5 becomes 2 and 3.5 becomes 4.
        QCOMPARE(v.firstPage, 2);
        QCOMPARE(v.lastPage, 4);
        // startState seeds a state from the validated query: the current page starts at the first
        // page and the natural count at 0.
        const EngineState bing = startState(Bing, v);
        // Bing is held to 10 a page whatever was asked, while Sogou keeps the 20 requested.
        QCOMPARE(bing.perPage, qint16(10));
        QCOMPARE(bing.currentPage, qint16(2));
        QCOMPARE(startState(Sogou, v).perPage, qint16(20));
        QCOMPARE(startState(Sogou, v).naturalCount, 0);
    }

    void pageTextOfAnswers() {
        const QByteArray gbkPage = gbk::encode(QStringLiteral(
            "<META content=\"text/html; charset=GB2312\">\n<A HREF=\"http://X.cn/\">网站</A>"));
        // The GBK declaration is found, the bytes are decoded as GBK, the text is lower-cased,
        // double quotes are removed and each LF is written as CR LF.
        QCOMPARE(answerText(gbkPage),
                 QStringLiteral(
                     "<meta content=text/html; charset=gb2312>\r\n<a href=http://x.cn/>网站</a>"));
        // The charset is looked for before the quotes go: a quoted one is not seen.
        QCOMPARE(answerText(gbk::encode(QStringLiteral("<meta charset=\"gb2312\">网站"))),
                 QStringLiteral("<meta charset=gb2312>") +
                     QString::fromUtf8(gbk::encode(QStringLiteral("网站"))));
        // With no charset the bytes are read as UTF-8; the LF of an existing CR LF still gains a
        // CR, giving CR CR LF.
        QCOMPARE(answerText(QStringLiteral("<p class=\"A\">优化</p>\r\n").toUtf8()),
                 QStringLiteral("<p class=a>优化</p>\r\r\n"));
    }

    void siteMatch() {
        const QString t = QStringLiteral("0123456789href=http://www.example.cn/a");
        QCOMPARE(firstSiteMatch(t, QStringLiteral("www.example.cn")), 22);
        // The key is a pattern as it stands: its dots match any character.
        QCOMPARE(firstSiteMatch(QStringLiteral("0123456789wwwxexample-cn/"),
                                QStringLiteral("www.example.cn")),
                 10);
        // The slash after the host is needed ...
        QCOMPARE(firstSiteMatch(QStringLiteral("0123456789www.example.cn.evil.com/"),
                                QStringLiteral("www.example.cn")),
                 0);
        // ... unless the key ends with one already.
        QCOMPARE(firstSiteMatch(QStringLiteral("0123456789a.cn/x"), QStringLiteral("a.cn/")), 10);
        // valid starts true so the check below shows that firstSiteMatch cleared it for a key that
        // is no valid pattern.
        bool valid = true;
        QCOMPARE(firstSiteMatch(t, QStringLiteral("a(b"), &valid), 0);
        QVERIFY(!valid);
    }

    void preparation_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prepared");
        // Yahoo keeps text from its start phrase up to the first end mark found; start:page wins
        // over <div id=page>.
        QTest::newRow("yahoo start:page first") << 3 << "a找到相关网页 x <div id=page> start:page y"
                                                << "找到相关网页 x <div id=page> ";
        // end:yst web is another end mark.
        QTest::newRow("yahoo yst") << 3 << "a找到相关网页 x end:yst web y"
                                   << "找到相关网页 x ";
        QTest::newRow("yahoo no end") << 3 << "a找到相关网页 x"
                                      << "找到相关网页 x";
        // An end mark before the start is ignored, and with no later end the text runs to its
        // close.
        QTest::newRow("yahoo end before start is not an end") << 3 << "<div id=page>找到相关网页 x"
                                                              << "找到相关网页 x";
        // Without a start mark the whole text stays and no end mark is applied.
        QTest::newRow("no start mark: whole") << 3 << "x <div id=page> y"
                                              << "x <div id=page> y";
        // Sogou's table tag is a start mark of its own, and the text ends before the bottom
        // comment.
        QTest::newRow("sogou second start")
            << 4 << "a<table border=0 cellpadding=0 cellspacing=0 id=1>r<!-- 底部 -->z"
            << "<table border=0 cellpadding=0 cellspacing=0 id=1>r";
        // The xxx comment is tried before the bottom one, so the bottom comment stays inside.
        QTest::newRow("sogou xxx before bottom")
            << 4 << "a<!-- 左侧  -->r<!-- 底部 -->s<!-- xxx -->"
            << "<!-- 左侧  -->r<!-- 底部 -->s";
        // The left-column comment needs two blanks before -->; with one there is no start and
        // nothing is cut.
        QTest::newRow("sogou one blank is no mark") << 4 << "a<!-- 左侧 -->r<!-- 底部 -->"
                                                    << "a<!-- 左侧 -->r<!-- 底部 -->";
        // Soso starts at either phrase and ends before the pager div or the right-side comment.
        QTest::newRow("soso") << 5 << "a站点来源 r<div class=pg>z"
                              << "站点来源 r";
        QTest::newRow("soso right side") << 5 << "a更新时间 r<!--right side-->z"
                                         << "更新时间 r";
        // Youdao drops its start phrase and the blank after it, keeping only what follows.
        QTest::newRow("youdao") << 6 << "a条结果 在此展示 r<div id=pagination>z"
                                << "在此展示 r";
        // Bing keeps its start phrase and ends before the pager word; the results-list class is
        // another start.
        QTest::newRow("bing") << 7 << "a条结果，共 r 分页 z"
                              << "条结果，共 r ";
        QTest::newRow("bing wg0") << 7 << "a class=sb_results id=wg0 r<div class=sb_pag>z"
                                  << "class=sb_results id=wg0 r";
        QTest::newRow("google")
            << 2
            << "x 搜索结果 <a href=http://www.google.cn/s> http://news.google.cn/n "
               "http://ditu.google.cn/m http://74.125.1.1/c http://a.cn/"
            << "搜索结果 <a href=/s> /n /m .125.1.1/c http://a.cn/";
        QTest::newRow("google numeric hosts") << 2 << "http://http://12ab http://x http://9"
                                              << "http://ab http://x ";
        // The news block goes from its mark through the < of the next </table>, leaving /table>;
        // later tables stay.
        QTest::newRow("google news")
            << 2 << "搜索结果 google 资讯 <a href=http://n.cn/></table> rest"
            << "搜索结果 /table> rest";
        QTest::newRow("google news table in div")
            << 2 << "搜索结果 google 资讯 a</table></div></table> r</table>"
            << "搜索结果 /table></div></table> r</table>";
        // Baidu keeps its sponsor phrase and ends at the pager div when there is one, else at the
        // clear line break.
        QTest::newRow("baidu cut to pager") << 1 << "top 来百度推广 r<br clear=all> <div class=p>p"
                                            << "来百度推广 r<br clear=all> ";
        QTest::newRow("baidu cut to clear") << 1 << "top 来百度推广 r<br clear=all>z"
                                            << "来百度推广 r";
        QTest::newRow("baidu no end") << 1 << "top 来百度推广 r"
                                      << "来百度推广 r";
        QTest::newRow("baidu service hosts")
            << 1
            << "href=http://cache.baidu.com/c href=http://top.baidu.com/ "
               "href=http://e.baidu.com/ href=http://utility.baidu.com/ href=http://www.baidu.com/"
            << "href=/c href=/ href=/ href=/ href=http://www.baidu.com/";
        // Without the sponsor line the page is read whole and the news block
        // is looked for from its start; every copy of the block goes.
        QTest::newRow("baidu news") << 1 << "百度新闻 a.<table x 百度新闻 a. end"
                                    << ".<table x . end";
    }
    void preparation() {
        QFETCH(int, engine);
        QFETCH(QString, text);
        QFETCH(QString, prepared);
        QString error;
        // prepareText edits the text in place and reports success; every row here must succeed.
        QVERIFY(prepareText(engine, text, &error));
        QCOMPARE(text, prepared);
    }

    void marks() {
        // Bing counts only its cache-page mark, not the snapshot word.
        QCOMPARE(pageMarks(Bing, QStringLiteral("缓存页 缓存页 快照")), 2);
        // Yahoo counts snapshots and its question links; other paths on that host do not count.
        QCOMPARE(pageMarks(Yahoo, QStringLiteral("快照 href=http://ks.cn.yahoo.com/question/1 "
                                                 "href=http://ks.cn.yahoo.com/other")),
                 2);
        // Each Sogou mark counts every time it occurs: preview, mp3, video, picture and the news
        // host make 5.
        QCOMPARE(pageMarks(Sogou, QStringLiteral("网页预览 mp3.sogou.com v.sogou.com "
                                                 "pic.sogou.com news.sohu.com")),
                 5);
        // The video host is found inside the TV host as well.
        QCOMPARE(pageMarks(Sogou, QStringLiteral("tv.sogou.com")), 2);
        // "预览" is counted inside "网页预览" too, as the mark stands.
        QCOMPARE(pageMarks(Soso, QStringLiteral("预览 网页预览 href=http://cache.soso.com/ "
                                                "href=http://news.soso.com/ news.soso.com")),
                 4);
        // Youdao's vertical hosts count once each, however often they occur.
        QCOMPARE(pageMarks(Youdao, QStringLiteral("快照 快照 gouwu.youdao.com gouwu.youdao.com "
                                                  "image.youdao.com video.youdao.com "
                                                  "mp3.youdao.com news.youdao.com")),
                 7);
        // A mark's dots match any character.
        QCOMPARE(pageMarks(Sogou, QStringLiteral("mp3xsogou-com")), 1);
    }

    // The marks are counted without the general pattern machinery; on any
    // page they count what their patterns count.
    void marksCountAsPatterns() {
        // The pieces overlap the marks and links, so random joins make marks span piece borders
        // and overlap one another.
        const QStringList pieces{"href=http://",
                                 "href=http://www.baidu.com/baidu.php",
                                 "www.baidu.com",
                                 "tv.sogou.com",
                                 "v.sogou.com",
                                 "sogou",
                                 "news.sohu.com",
                                 "网页预览",
                                 "预览",
                                 "h",
                                 "ref",
                                 "\n",
                                 "\r",
                                 ".",
                                 "x",
                                 "href=http://cache.soso.com",
                                 "/baidu.php"};
        // The expected count for an engine is the sum of one Pattern count per mark.
        const QList<Pattern> sogou{Pattern("网页预览"),      Pattern("tv.sogou.com"),
                                   Pattern("mp3.sogou.com"), Pattern("v.sogou.com"),
                                   Pattern("pic.sogou.com"), Pattern("news.sohu.com")};
        const QList<Pattern> soso{Pattern("预览"), Pattern("href=http://cache.soso.com"),
                                  Pattern("href=http://news.soso.com")};
        const Pattern links("href=http://");
        const Pattern paid("href=http://www.baidu.com/baidu.php");
        // A fixed seed builds the same 400 pages on every run, so a failing round can be repeated.
        QRandomGenerator random(20100201);
        for (int round = 0; round < 400; ++round) {
            QString t;
            // Each page joins 1 to 39 pieces, since bounded excludes its upper limit.
            const int n = random.bounded(1, 40);
            for (int i = 0; i < n; ++i) {
                QString piece = pieces[random.bounded(int(pieces.size()))];
                // Now and then a character of a piece becomes another one.
                if (!piece.isEmpty() && random.bounded(4) == 0)
                    piece[random.bounded(int(piece.size()))] = QChar(u"x\n.:"[random.bounded(4)]);
                t += piece;
            }
            // linkCount and the paid-link count of baiduSponsored are checked against single
            // patterns, the page marks against the sums.
            QCOMPARE(linkCount(t), links.count(t));
            QCOMPARE(baiduSponsored(t).paidLinks, paid.count(t));
            int expected = 0;
            for (const Pattern& p : sogou)
                expected += p.count(t);
            QCOMPARE(pageMarks(Sogou, t), expected);
            expected = 0;
            for (const Pattern& p : soso)
                expected += p.count(t);
            QCOMPARE(pageMarks(Soso, t), expected);
        }
    }

    // The rank examples, page by page.
    void bingFirstPage() {
        // Pages 1 to 10 at 10 a page: three cache marks come before the site, so the site is the
        // fourth result.
        EngineState s = state(1, 1, 10, 10);
        const QString page = QStringLiteral("<div id=results>") + repeat("<li>缓存页</li>", 3) +
                             QStringLiteral("<a href=http://www.example.cn/>x</a>");
        const Step step = readPage(Bing, s, page, Kw, QStringLiteral("www.example.cn"));
        QCOMPARE(step.kind, Step::Kind::Found);
        QCOMPARE(step.status, QStringLiteral("排名结果为：4，第 1 页"));
        QCOMPARE(step.link, resultLink(Bing, Kw, 1, 10));
        QCOMPARE(s.naturalCount, 4);
    }

    void yahooAcrossPages() {
        EngineState s = state(3, 3, 5, 10);
        const QString site = QStringLiteral("www.example.cn");
        // Ten snapshot marks and no site: the page counts in full and the next request is for page
        // 4.
        Step step =
            readPage(Yahoo, s, QStringLiteral("找到相关网页") + repeat("快照", 10), Kw, site);
        QCOMPARE(step.kind, Step::Kind::NextPage);
        QCOMPARE(step.status, QStringLiteral("正在查询第 4 页"));
        QCOMPARE(step.request.url, nextPageRequest(Yahoo, Kw, 4, 10).url);
        QVERIFY(step.request.url.endsWith(QStringLiteral("&b=30")));
        QCOMPARE(s.currentPage, qint16(4));
        QCOMPARE(s.naturalCount, 10);
        QCOMPARE(s.pageCount, qint16(10));
        // Seven marks before the site give 7 + 1 = 8, so the natural count becomes 10 + 8 = 18.
        step = readPage(Yahoo, s,
                        QStringLiteral("找到相关网页") + repeat("快照", 7) +
                            QStringLiteral("href=http://www.example.cn/ 快照 快照"),
                        Kw, site);
        QCOMPARE(step.kind, Step::Kind::Found);
        QCOMPARE(s.naturalCount, 18);
        // The two pages before the first add 2 × 10 = 20, so the rank is 20 + 18 = 38.
        QCOMPARE(step.status, QStringLiteral("排名结果为：38，第 4 页"));
        QCOMPARE(step.link, QStringLiteral("http://one.cn.yahoo.com/s?p=") + KwGbk +
                                QStringLiteral("&pid=hp&v=web&b=30"));
    }

    void googleAcrossPages() {
        EngineState s = state(1, 1, 2, 10);
        const QString site = QStringLiteral("www.example.cn");
        // Twelve links and no site still count as 10, the page size.
        Step step = readPage(
            Google, s, QStringLiteral("搜索结果") + repeat("href=http://a.cn/ ", 12), Kw, site);
        QCOMPARE(step.kind, Step::Kind::NextPage);
        // A page without the site counts as a full page.
        QCOMPARE(s.naturalCount, 10);
        QCOMPARE(step.request.url, nextPageRequest(Google, Kw, 2, 10).url);
        QCOMPARE(step.request.headers, nextPageRequest(Google, Kw, 2, 10).headers);
        // Four links before the site: 10 + 4 + 1 = 15.
        step = readPage(Google, s,
                        QStringLiteral("搜索结果") + repeat("href=http://a.cn/ ", 4) +
                            QStringLiteral("href=http://www.example.cn/"),
                        Kw, site);
        QCOMPARE(step.kind, Step::Kind::Found);
        QCOMPARE(step.status, QStringLiteral("排名结果为：15，第 2 页"));
        QCOMPARE(step.link, resultLink(Google, Kw, 2, 10));
    }

    void baiduExample() {
        EngineState s = state(1, 1, 10, 10);
        // Five paid-listing links, one sponsor mark, seven further links, then the site.
        const QString page = QStringLiteral("来百度推广") +
                             repeat("<a href=http://www.baidu.com/baidu.php?u=1>", 5) +
                             QStringLiteral("<font>推广</font>") +
                             repeat("<a href=http://a.cn/>", 7) +
                             QStringLiteral("<a href=http://www.example.cn/>");
        const Step step = readPage(Baidu, s, page, Kw, QStringLiteral("www.example.cn"));
        QCOMPARE(step.kind, Step::Kind::Found);
        QCOMPARE(s.sponsoredTotal, qint16(3));
        QCOMPARE(s.sponsoredLinks, qint16(6));
        // Twelve links come before the site; plus one, less the six sponsored links, gives 12 + 1
        // − 6 = 7.
        QCOMPARE(s.naturalCount, 7);
        // The rank adds the sponsored total to the natural count: 3 + 7 = 10.
        QCOMPARE(step.status, QStringLiteral("排名：10 - 推广：3，自然：7，第 1 页"));
        QCOMPARE(step.link, QStringLiteral("http://www.baidu.com/s?wd=") + KwGbk +
                                QStringLiteral("&rn=10&pn=0"));
    }

    // Each row puts two plain links and some encyclopedia links before the site.
    void baiduEncyclopedia_data() {
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("natural");
        // Every link is also counted as a link: one adds one, three add one.
        QTest::newRow("none") << 0 << 3;
        // With one encyclopedia link, 3 links before the site plus one gives 4, and nothing is
        // taken off.
        QTest::newRow("one subtracts nothing") << 1 << 4;
        // Five links before the site plus one gives 6; less two of the three encyclopedia links,
        // that leaves 4.
        QTest::newRow("three subtract two") << 3 << 4;
    }
    void baiduEncyclopedia() {
        QFETCH(int, links);
        QFETCH(int, natural);
        EngineState s = state(1, 1, 1, 10);
        const QString page = repeat("<a href=http://a.cn/>", 2) +
                             repeat("<a href=http://baike.baidu.com/view/1.htm>", links) +
                             QStringLiteral("<a href=http://www.example.cn/>");
        const Step step = readPage(Baidu, s, page, Kw, QStringLiteral("www.example.cn"));
        QCOMPARE(step.kind, Step::Kind::Found);
        QCOMPARE(s.naturalCount, natural);
    }

    void baiduAcrossPages() {
        // Pages 2 to 3, 20 a page: sponsored results add up over the pages, the
        // natural count takes the page without the site as full and the pages
        // before the first as full.
        EngineState s = state(2, 2, 3, 20);
        const QString site = QStringLiteral("www.example.cn");
        Step step = readPage(Baidu, s,
                             repeat("href=http://www.baidu.com/baidu.php?x", 4) +
                                 QStringLiteral(">推广<>推广<"),
                             Kw, site);
        // Page 2 has no site, so its natural count is the full 20 and the state moves on to page
        // 3.
        QCOMPARE(step.kind, Step::Kind::NextPage);
        QCOMPARE(s.sponsoredTotal, qint16(3));
        QCOMPARE(s.naturalCount, 20);
        QCOMPARE(step.request.method, QString());
        step = readPage(Baidu, s,
                        repeat("href=http://www.baidu.com/baidu.php?x", 3) +
                            repeat("href=http://a.cn/", 2) +
                            QStringLiteral("href=http://www.example.cn/"),
                        Kw, site);
        QCOMPARE(step.kind, Step::Kind::Found);
        QCOMPARE(s.sponsoredTotal, qint16(4));
        // 20 + (5 + 1 - 3) + 20
        QCOMPARE(s.naturalCount, 43);
        // The rank is 4 sponsored plus 43 natural, 47.
        QCOMPARE(step.status, QStringLiteral("排名：47 - 推广：4，自然：43，第 3 页"));
    }

    void lastPageWithoutSite() {
        // With the current page the last and no site on it, every engine ends NotFound and builds
        // no request.
        for (int k = 1; k <= EngineCount; ++k) {
            EngineState s = state(4, 5, 5, 10);
            const Step step =
                readPage(k, s, QStringLiteral("nothing here"), Kw, QStringLiteral("a.cn"));
            QCOMPARE(step.kind, Step::Kind::NotFound);
            QCOMPARE(step.status, QStringLiteral("未查询到结果。"));
            QVERIFY(step.request.url.isEmpty());
            QCOMPARE(s.currentPage, qint16(5));
        }
        // The very last page the fields allow ends as well, without overflow.
        EngineState s = state(32767, 32767, 32767, 10);
        QCOMPARE(readPage(Bing, s, QString(), Kw, QStringLiteral("a.cn")).kind,
                 Step::Kind::NotFound);
    }

    // Each row must end Failed: an end mark before the start for Soso or Bing, a site match at
    // index 1 or 7, or a total pushed past its type's limit.
    void failures_data() {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sponsored");
        QTest::addColumn<int>("natural");
        QTest::newRow("soso end before start") << 5 << "<div id=page> x 更新时间 y" << 0 << 0;
        QTest::newRow("bing end before start") << 7 << "分页 <div id=results> y" << 0 << 0;
        QTest::newRow("site at position 7") << 6 << "1234567www.example.cn/" << 0 << 0;
        QTest::newRow("site at position 1") << 3 << "1www.example.cn/" << 0 << 0;
        // Two more paid links on a sponsored total of 32767 would pass the qint16 limit.
        QTest::newRow("sponsored total overflows")
            << 1 << "href=http://www.baidu.com/baidu.phpx href=http://www.baidu.com/baidu.phpx"
            << 32767 << 0;
        // Adding a full page of 10 to 2147483640 gives 2147483650, past the int limit of
        // 2147483647.
        QTest::newRow("natural count overflows") << 2 << "nothing" << 0 << 2147483640;
    }
    void failures() {
        QFETCH(int, engine);
        QFETCH(QString, text);
        QFETCH(int, sponsored);
        QFETCH(int, natural);
        EngineState s = state(1, 1, 3, 10);
        s.sponsoredTotal = qint16(sponsored);
        s.naturalCount = natural;
        const Step step = readPage(engine, s, text, Kw, QStringLiteral("www.example.cn"));
        // A failure leaves no request and no link, and the current page stays at 1.
        QCOMPARE(step.kind, Step::Kind::Failed);
        QVERIFY(step.status.startsWith(QStringLiteral("无法读取结果页：")));
        QVERIFY(step.request.url.isEmpty());
        QVERIFY(step.link.isEmpty());
        QCOMPARE(s.currentPage, qint16(1));
    }

    void siteAtPositionEight() {
        // The cut leaves nothing to count: the site is the first result.
        EngineState s = state(1, 1, 1, 10);
        const Step step = readPage(Bing, s, QStringLiteral("12345678www.example.cn/"), Kw,
                                   QStringLiteral("www.example.cn"));
        QCOMPARE(step.kind, Step::Kind::Found);
        QCOMPARE(step.status, QStringLiteral("排名结果为：1，第 1 页"));
    }

    void invalidSiteKey() {
        EngineState s = state(1, 1, 2, 10);
        // An invalid site key makes readPage fail, not report NotFound, although page 2 is still
        // to come.
        const Step step = readPage(Yahoo, s, QStringLiteral("x"), Kw, QStringLiteral("a(b.cn"));
        QCOMPARE(step.kind, Step::Kind::Failed);
    }
};

// Runs the slots without a GUI application; the moc include supplies the meta-object code for the
// class in this .cpp.
QTEST_GUILESS_MAIN(TestKeywordLogic)
#include "test_keyword_logic.moc"
