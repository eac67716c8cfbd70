/*
 * Pins down the PageRank checksum and the request helpers with fixed examples: the hash in its
 * several overloads, the zero-filling right shift, the splitting of words into bytes, the reading
 * of an answer into a figure or a failure caption, and the exact URL, headers and tag of the
 * request line and of each of the sixteen site queries. All of it is plain computation on strings
 * and numbers, so the test runs without a GUI.
 */
#include "services/checksum.h"
#include "services/requests.h"

#include "net/transferslot.h"

#include <QtTest>

class TestChecksum : public QObject {
    Q_OBJECT
private slots:
    // Fixed inputs with their expected outputs, so any change in the arithmetic of the hash or of
    // either checksum shows up here; the two checksums give different results for the same text.
    void examples() {
        using C = site::PageRankChecksum;
        QCOMPARE(C::HashSeed, 0xE6359A60u);
        QCOMPARE(C::hash(QStringLiteral("info:abc")), 0x94618EE3u);
        QCOMPARE(C::singleHashChecksum(QStringLiteral("abc")), QStringLiteral("62489421539"));
        QCOMPARE(C::checksum(QStringLiteral("abc")), QStringLiteral("655950860"));
    }

    void hashForms() {
        using C = site::PageRankChecksum;
        const QString text = QStringLiteral("info:http://www.example.com/");
        QVector<quint32> values;
        for (QChar ch : text)
            values.append(ch.unicode());
        // The string form hashes each character's Unicode value; the equal results show that a
        // length of 0 stands for the whole input and that the init left out is HashSeed.
        const quint32 h = C::hash(text);
        QCOMPARE(C::hash(text, 0), h);
        QCOMPARE(C::hash(values, 0), h);
        QCOMPARE(C::hash(values, int(values.size()), C::HashSeed), h);
        // A different init or a shorter length changes the hash.
        QVERIFY(C::hash(values, 0, 0) != h);
        QVERIFY(C::hash(values, 0, 1) != h);
        // Hashes only the first 12 of the values.
        QVERIFY(C::hash(values, 12) != h);
    }

    // zeroFill is an unsigned right shift that brings in zeros at the top, so 0xFFFFFFFF shifted
    // by 31 gives 1 and a set top bit moves down instead of being copied.
    void zeroFill_data() {
        QTest::addColumn<quint32>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<quint32>("result");
        QTest::newRow("top bit set, 13") << 0x80000000u << 13 << (0x80000000u >> 13);
        QTest::newRow("all bits, 1") << 0xFFFFFFFFu << 1 << 0x7FFFFFFFu;
        QTest::newRow("all bits, 31") << 0xFFFFFFFFu << 31 << 1u;
        QTest::newRow("small, 3") << 0x00001234u << 3 << (0x1234u >> 3);
    }
    void zeroFill() {
        QFETCH(quint32, a);
        QFETCH(int, b);
        QFETCH(quint32, result);
        QCOMPARE(site::PageRankChecksum::zeroFill(a, b), result);
    }

    void splitIntoBytes() {
        using C = site::PageRankChecksum;
        // Each word becomes four bytes, lowest first (0x04030201 gives 1, 2, 3, 4), and three
        // zeros follow: two words give 8 + 3 = 11 values, no words just 3.
        const QVector<quint32> out = C::splitIntoBytes({0x04030201u, 0xFFu});
        QCOMPARE(out, (QVector<quint32>{1, 2, 3, 4, 0xFF, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(C::splitIntoBytes({}).size(), 3);
    }

    // The figure is the third of the colon-separated pieces, kept as it is with any newline; a
    // body that does not split into exactly three pieces gives the failure caption.
    void answers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("result");
        QTest::newRow("rank 6") << "Rank_1:1:6\n"
                                << "6\n";
        QTest::newRow("rank 10") << "Rank_1:1:10"
                                 << "10";
        QTest::newRow("empty body") << ""
                                    << "查询失败!";
        QTest::newRow("error page") << "<html>Error: 403</html>"
                                    << "查询失败!";
        QTest::newRow("four pieces") << "a:b:c:d"
                                     << "查询失败!";
    }
    void answers() {
        QFETCH(QString, answer);
        QFETCH(QString, result);
        QCOMPARE(site::parsePageRankAnswer(answer), result);
    }

    void requestLine() {
        // Site and checksum go into the query as given, without percent-encoding.
        QCOMPARE(site::pageRankRequestUrl(QStringLiteral("http://abc"), QStringLiteral("6123")),
                 QStringLiteral("http://www.google.cn/search?client=navclient-auto"
                                "&features=Rank:&q=info:http://abc&ch=6123"));
        const QStringList lines = site::pageRankHeaders().split(QStringLiteral("\r\n"));
        // Two header lines joined by CRLF with none after the last, so the split yields exactly
        // two.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0],
                 QStringLiteral("User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT "
                                "5.1; .NET CLR 1.1.4322; .NET CLR 2.0.50727; .NET CLR "
                                "3.0.04506.30)"));
        QCOMPARE(lines[1],
                 QStringLiteral("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                                "application/x-shockwave-flash, application/vnd.ms-excel, "
                                "application/vnd.ms-powerpoint, application/msword, "
                                "application/xaml+xml, application/vnd.ms-xpsdocument, "
                                "application/x-ms-xbap, application/x-ms-application, */*"));
    }

    void siteRequests() {
        // The address is used exactly as typed, capitals and trailing slash included, in every URL
        // below.
        const QString site = QStringLiteral("Www.Example.com/");
        const auto r = site::siteRequests(site);
        QCOMPARE(r.size(), 16);
        const QString b = net::browserHeaders();
        const QStringList urls{
            "http://data.alexa.com/data/Wm7R/3+kZ825bH?cli=10&dat=snba&ver=7.0&cdt=alx_vw=20&wid="
            "31472act=11111111111&ss=1024x768&bw=639&t=0&ttl=1907&vis=1&rq=23&url=Www.Example.com/",
            "http://www.sogou.com/web?query=link%3AWww.Example.com/&_asf=www.sogou.comast="
            "1263388880&w=01019900&p=40040100",
            "http://www.chinarank.org.cn/overview/Info.do?url=Www.Example.com/",
            "http://www.baidu.com/s?wd=site%3AWww.Example.com/",
            "http://www.baidu.com/s?cl=3&wd=domain:Www.Example.com/",
            "http://www.google.com.hk/search?hl=zh-CN&source=hp&q=site%3AWww.Example.com/&meta=&aq="
            "f&aqi=&aql=&oq=&gs_rfai=",
            "http://www.google.com.hk/search?hl=zh-CN&source=hp&q=link%3AWww.Example.com/&btnG="
            "Google+%E6%90%9C%E7%B4%A2&aq=f&oq=",
            "http://sitemap.cn.yahoo.com/search?p=Www.Example.com/",
            "http://sitemap.cn.yahoo.com/search?p=Www.Example.com/&bwm=i",
            "http://www.sogou.com/web?query=site%3AWww.Example.com/&_asf=www.sogou.com&_ast="
            "1263410508&w=01019900&p=40040100",
            "http://www.soso.com/q?pid=s.idx&w=site%3AWww.Example.com/",
            "http://www.soso.com/q?pid=s.idx&w=link%3AWww.Example.com/",
            "http://www.youdao.com/search?q=site%3AWww.Example.com/&ue=utf8&keyfrom=web.index",
            "http://www.youdao.com/search?ue=utf8&keyfrom=web.index&q=link:Www.Example.com/",
            "http://cn.bing.com/search?form=QBLH&filt=all&q=site:Www.Example.com/",
            "http://cn.bing.com/search?form=QBLH&filt=all&q=link:Www.Example.com/",
        };
        for (int i = 0; i < 16; ++i) {
            // Requests come in slot order, numbered from 1.
            QCOMPARE(r[i].slot, i + 1);
            QCOMPARE(r[i].url, urls[i]);
            const int slot = i + 1;
            // Slots 1, 3 to 5, 15 and 16 carry no headers; slot 6 adds a Referer line to the
            // browser headers; all others send the browser headers alone.
            const bool none = slot == 1 || (slot >= 3 && slot <= 5) || slot >= 15;
            if (none)
                QVERIFY2(r[i].headers.isEmpty(), qPrintable(QString::number(slot)));
            else if (slot == 6)
                QCOMPARE(r[i].headers, b + QStringLiteral("\r\nReferer: http://www.google.com.hk"));
            else
                QCOMPARE(r[i].headers, b);
            // The tag names the request itself except for slot 1, whose tag is a separate
            // site-info address.
            QCOMPARE(r[i].tag, slot == 1
                                   ? QStringLiteral("http://cn.alexa.com/siteinfo/Www.Example.com/")
                                   : urls[i]);
        }
    }
};

QTEST_GUILESS_MAIN(TestChecksum)
#include "test_checksum.moc"
