/*
 * Tests the friend-links helpers with Qt Test. linkPageText turns raw page bytes into lower-cased
 * text, and extractLinks pulls outside hosts from that text. readBaidu and readAlexa parse service
 * answers, and mentionsSite checks a partner page for a back link. Each *_data slot fills a table,
 * and the slot of the same name fetches one row per run. The request test points the app paths at
 * a temporary directory and reloads the service definitions, so a user engines.json beside
 * config.ini changes the Baidu host until it is removed and reloaded again.
 */
#include "app/paths.h"
#include "fixtureproxy.h"
#include "friendlinks/links.h"
#include "services/definitions.h"
#include "text/gbk.h"

#include <QtTest>

using namespace friendlinks;

class TestLinks : public QObject {
    Q_OBJECT
private slots:
    void extraction_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("hosts");

        // The site's own host is dropped, and a host linked twice is listed once whatever the
        // paths after it.
        QTest::newRow("twice to one host, once to the site itself")
            << "<a href=\"http://www.a.com/1\">x</a><a href=\"http://www.me.com/\">me</a>"
               "<a href=\"http://www.a.com/2\">y</a>"
            << "www.me.com" << QStringList{"www.a.com"};
        // Unquoted href values count too; z.com with and without a trailing slash is one host,
        // placed where it first appears.
        QTest::newRow("bare and quoted, first appearance order")
            << "<a href=http://z.com/>z</a> <a href=\"http://b.org\">b</a> <a href=http://z.com>"
            << "me.com" << QStringList{"z.com", "b.org"};
        QTest::newRow("single quotes, relative, other schemes")
            << "<a href='http://q.com/'>q</a><a href=\"/about\">a</a><a href=\"about.html\">"
               "<a href=\"https://s.com/\"><a href=\"ftp://f.com/\"><a href=\"mailto:x@m.com\">"
            << "me.com" << QStringList{};
        // Another attribute before href, two blanks after <a, or a <link> tag each keep a link
        // out; only ok.com has the exact form.
        QTest::newRow("only right after <a href= with one space")
            << "<a class=\"c\" href=\"http://c.com/\"> <a  href=\"http://two.com/\">"
               "<link href=\"http://css.com/\"><a href=\"http://ok.com/\">"
            << "me.com" << QStringList{"ok.com"};
        // The host ends at the port colon or the first slash, so queries and deeper paths are cut
        // away.
        QTest::newRow("port and path are no part of the host")
            << "<a href=\"http://blog.two.net:8080/x?y=1\"><a href=\"http://www.c.cn/d/e.html\">"
            << "me.com" << QStringList{"blog.two.net", "www.c.cn"};
        // my-site.com stays whole while a-b-c-d.com comes out as a-b-c: the expected value is what
        // the host pattern matches, not the full host.
        QTest::newRow("several hyphens cut the host where the pattern ends")
            << "<a href=\"http://my-site.com/\"><a href=\"http://a-b-c-d.com/\">"
            << "me.com" << QStringList{"my-site.com", "a-b-c"};
        // Both registry hosts are left out, with or without a slash after them.
        QTest::newRow("filing registry, old and current host")
            << "<a href=\"http://www.miibeian.gov.cn/\"><a href=\"http://beian.miit.gov.cn\">"
               "<a href=\"http://f.com\">"
            << "me.com" << QStringList{"f.com"};
        // The address as typed with scheme, capitals, blanks or a path still
        // names the site, and its own links are no friend links.
        QTest::newRow("site typed with scheme and capitals")
            << "<a href=\"http://www.me.com/\"><a href=\"http://x.com\">"
            << "  HTTP://www.Me.com/ " << QStringList{"x.com"};
        QTest::newRow("site typed with a path")
            << "<a href=\"http://www.me.com/blog/\"><a href=\"http://x.com\">"
            << "www.me.com/index.html" << QStringList{"x.com"};
        // The whole host is compared, so a sibling host under the same domain is an outside link.
        QTest::newRow("another host of the same domain is listed")
            << "<a href=\"http://bbs.me.com/\">"
            << "www.me.com" << QStringList{"bbs.me.com"};
        QTest::newRow("no links") << "<html><body>nothing</body></html>"
                                  << "me.com" << QStringList{};
    }
    void extraction() {
        QFETCH(QString, page);
        QFETCH(QString, address);
        QFETCH(QStringList, hosts);
        // extractLinks works on the text linkPageText returns, so each row passes its UTF-8 bytes
        // through both.
        QCOMPARE(extractLinks(linkPageText(page.toUtf8()), address), hosts);
    }

    // The fixture home page: GBK, upper-case markup, a spaced charset
    // declaration and every kind of link that must be left out.
    void gbkHomePage() {
        const QByteArray body = FixtureProxy::fixture(QStringLiteral("friendlinks/home_gbk.html"));
        const QString text = linkPageText(body);
        // Finding the Chinese heading shows the bytes were decoded as GBK and not as UTF-8.
        QVERIFY(text.contains(QStringLiteral("友情链接")));
        // Of all links in the fixture only these two hosts remain, in page order.
        QCOMPARE(extractLinks(text, QStringLiteral("www.me.com")),
                 (QStringList{"www.partner-one.com", "blog.two.net"}));
    }

    void lineEnds() {
        // Only a page read as GBK has its line feeds written as CR LF.
        const QByteArray gbkPage = gbk::encode(QStringLiteral("<meta charset=gbk>\n中文\n"));
        // The GBK page keeps its text and gains a CR before each LF.
        QCOMPARE(linkPageText(gbkPage), QStringLiteral("<meta charset=gbk>\r\n中文\r\n"));
        const QByteArray utf8Page = QStringLiteral("<META charset=utf-8>\nAB\n").toUtf8();
        // A UTF-8 page keeps bare LF line ends, and its markup and text are lower-cased, so <META
        // and AB become <meta and ab.
        QCOMPARE(linkPageText(utf8Page), QStringLiteral("<meta charset=utf-8>\nab\n"));
    }

    void requestAddresses() {
        // The colon of site: is sent as %3A and the host follows as given.
        QCOMPARE(baiduRequestUrl(QStringLiteral("www.a.com")),
                 QStringLiteral("http://www.baidu.com/s?wd=site%3Awww.a.com"));
        QCOMPARE(alexaRequestUrl(QStringLiteral("www.a.com")),
                 QStringLiteral("http://data.alexa.com/data/Wm7R/3+kZ825bH?cli=10&dat=snba&ver=7.0"
                                "&cdt=alx_vw=20&wid=31472act=11111111111&ss=1024x768&bw=639&t=0"
                                "&ttl=1907&vis=1&rq=23&url=www.a.com"));

        // A user's engines.json beside config.ini moves the Baidu request
        // for the friend links as for the site overview.
        QTemporaryDir dir;
        // From here engines.json is written into the directory that holds configPath, where the
        // definitions look for a user file.
        paths::init(dir.path());
        QFile user(QFileInfo(paths::configPath()).absolutePath() + "/engines.json");
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write(R"({"services": {"baidu-site": {"host": "www.example.cn"}}})");
        user.close();
        // Reloading after the write makes the definitions take up the baidu-site host from the
        // file.
        services::Definitions::reload();
        QCOMPARE(baiduRequestUrl(QStringLiteral("www.a.com")),
                 QStringLiteral("http://www.example.cn/s?wd=site%3Awww.a.com"));
        // Removing the file and reloading again brings back the built-in host for the last check.
        QVERIFY(user.remove());
        services::Definitions::reload();
        QCOMPARE(baiduRequestUrl(QStringLiteral("www.a.com")),
                 QStringLiteral("http://www.baidu.com/s?wd=site%3Awww.a.com"));
    }

    void baidu_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("snapshot");
        QTest::addColumn<bool>("ok");

        QTest::newRow("separators, last snapshot wins")
            << "找到相关网页约1,234,567篇 www.a.com/ 2010-1-15 www.a.com/  2010-3-8"
            << "www.a.com"
            << "1234567"
            << "2010-3-8" << true;
        // With two count phrases the last number read, 34, is the count; no host followed by a
        // date gives the no-snapshot text.
        QTest::newRow("last count wins") << "找到相关网页约12篇 ... 找到相关结果34个"
                                         << "a.com"
                                         << "34"
                                         << "无快照" << true;
        // A date counts only right after the host and its slash, not after a deeper path.
        QTest::newRow("snapshot of another page of the host is no match")
            << "找到相关网页约5篇 www.a.com/news/ 2010-2-1"
            << "www.a.com"
            << "5"
            << "无快照" << true;
        QTest::newRow("the host's dots take any character")
            << "找到相关网页约5篇 wwwxaycom/ 2011-4-1"
            << "www.a.com"
            << "5"
            << "2011-4-1" << true;
        // The not-found phrase gives a count of 0 and still counts as a readable answer.
        QTest::newRow("not found") << "抱歉，没有找到与“site:a.com”相关的网页。"
                                   << "a.com"
                                   << "0"
                                   << "无快照" << true;
        // With neither phrase both cells stay NA, but ok stays true.
        QTest::newRow("neither count nor not-found phrase") << "请输入验证码 a.com/ 2010-1-1"
                                                            << "a.com"
                                                            << "NA"
                                                            << "NA" << true;
        // A count of 0 ignores any date after the host.
        QTest::newRow("a count of 0 has no snapshot") << "找到相关网页约0篇 a.com/ 2010-1-1"
                                                      << "a.com"
                                                      << "0"
                                                      << "无快照" << true;
        // An unbalanced parenthesis makes the host an invalid pattern, the only row where ok is
        // false.
        QTest::newRow("a host that is no valid pattern fails the answer")
            << "找到相关网页约5篇 a(b.com/ 2010-1-1"
            << "a(b.com"
            << "NA"
            << "NA" << false;
    }
    void baidu() {
        QFETCH(QString, answer);
        QFETCH(QString, host);
        const BaiduCells cells = readBaidu(answer, host);
        QTEST(cells.count, "count");
        QTEST(cells.snapshot, "snapshot");
        QTEST(cells.ok, "ok");
    }

    void alexa_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("rank");
        QTest::newRow("quoted, as the service writes it")
            << "<sd><popularity url=\"a.com/\" text=\"52310\"/></sd>"
            << "52310";
        // Unquoted values are read as well, and the last text= in the answer decides.
        QTest::newRow("last match wins") << " text=1  text=22"
                                         << "22";
        QTest::newRow("needs the space before text") << "<x text=\"99\"/>"
                                                     << "99";
        // A comma in place of the space hides the attribute, so the rank is NA.
        QTest::newRow("no space, no rank") << "<x,text=\"99\"/>"
                                           << "NA";
        // An empty value, like an empty answer, gives NA rather than 0.
        QTest::newRow("no digits") << "<popularity url=\"a.com/\" text=\"\"/>"
                                   << "NA";
        QTest::newRow("empty") << ""
                               << "NA";
    }
    void alexa() {
        QFETCH(QString, answer);
        QTEST(readAlexa(answer), "rank");
    }

    void backLink() {
        const QString page = QStringLiteral("<body>朋友: www.me.com 欢迎</body>");
        QVERIFY(mentionsSite(page, QStringLiteral("www.me.com")));
        // The page is lower case; the address may not be.
        QVERIFY(mentionsSite(page, QStringLiteral("WWW.Me.com")));
        QVERIFY(!mentionsSite(page, QStringLiteral("www.you.com")));
        // An empty address gives false.
        QVERIFY(!mentionsSite(page, QString()));
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the moc include supplies the
// meta-object code for the Q_OBJECT class in this .cpp.
QTEST_GUILESS_MAIN(TestLinks)
#include "test_links.moc"
