/*
 * Checks the history export helpers: splitting a stored comma-separated history into its figures,
 * quoting a single CSV field, and turning every history key of one site's config section into CSV
 * rows. The whole-history case writes a temporary config.ini with writeIni and reads it back
 * through historyCsv and historyRows. That case uses a site section whose name itself holds a
 * comma, so both the section lookup and the quoting of the site field are exercised.
 */
#include "app/ini.h"
#include "site/historyexport.h"

#include <QTemporaryDir>
#include <QtTest>

class TestHistoryExport : public QObject {
    Q_OBJECT

private slots:
    // A stored history starts with a comma, and the empty entry before it is dropped. A history
    // without that comma, as left by the cap, keeps every figure, and an empty history gives an
    // empty list. Fractions and zeros pass through as text.
    void figures_data() {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QStringList>("figures");
        QTest::newRow("three queries") << ",120,118,118" << QStringList{"120", "118", "118"};
        QTest::newRow("cut back by the cap") << "125,130" << QStringList{"125", "130"};
        QTest::newRow("one figure left") << "125" << QStringList{"125"};
        QTest::newRow("none") << "" << QStringList{};
        QTest::newRow("a fraction and a zero") << ",1.5,0" << QStringList{"1.5", "0"};
    }
    void figures() {
        QFETCH(QString, history);
        QFETCH(QStringList, figures);
        QCOMPARE(site::historyFigures(history), figures);
    }

    // A field is quoted only when it holds a comma, a double quote or a line break, and an inner
    // quote is doubled, so say "hi" becomes "say ""hi""". Chinese text passes through as it is.
    void csvFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "example.com"
                               << "example.com";
        QTest::newRow("chinese") << "百度收录数量"
                                 << "百度收录数量";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "a\nb"
                                    << "\"a\nb\"";
    }
    void csvFields() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(site::csvField(text), field);
    }

    // Every history key of the site, one row per query, in the order of the
    // figure table; other keys of the section (keyword settings) stay out.
    void wholeHistory() {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("config.ini"));
        const QString site = QStringLiteral("www.example.com/a,b");
        writeIni(site, QStringLiteral("bakdulink"), QStringLiteral(",40,41"), ini);
        writeIni(site, QStringLiteral("baidusite"), QStringLiteral(",120,118,118"), ini);
        writeIni(site, QStringLiteral("ggPR"), QStringLiteral(",6"), ini);
        writeIni(site, QStringLiteral("pages"), QStringLiteral("1-5"), ini);
        writeIni(QStringLiteral("other.com"), QStringLiteral("baidusite"), QStringLiteral(",9"),
                 ini);

        // Rows follow the figure table (ggPR, then Baidu's site count, then its link count), not
        // the order the keys were written. Each line ends in CRLF, and neither "pages" nor the
        // other.com section appears.
        const QByteArray csv = site::historyCsv(ini, site);
        const QString q = QStringLiteral("\"www.example.com/a,b\"");
        QCOMPARE(QString::fromUtf8(csv),
                 QStringLiteral("site,key,name,query,value\r\n") + q +
                     ",ggPR,Google PageRank,1,6\r\n" + q + ",baidusite,百度收录数量,1,120\r\n" + q +
                     ",baidusite,百度收录数量,2,118\r\n" + q + ",baidusite,百度收录数量,3,118\r\n" +
                     q + ",bakdulink,百度反向链接,1,40\r\n" + q +
                     ",bakdulink,百度反向链接,2,41\r\n");
        // historyRows gives the same rows as field lists with the key in field 1, so three
        // baidusite rows means one row per stored query.
        int baidu = 0;
        for (const QStringList& row : site::historyRows(ini, site))
            if (row[1] == QLatin1String("baidusite")) ++baidu;
        QCOMPARE(baidu, 3);
    }
};

QTEST_APPLESS_MAIN(TestHistoryExport)
#include "test_historyexport.moc"
