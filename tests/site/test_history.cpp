/*
 * Exercises the history of query figures: leadingNumber reads a number off the front of a text,
 * judgeChange compares a figure with the previous one into a state, caption and colour, lastFigure
 * takes the newest entry of a comma-joined history, and recordChange and HistoryBatch judge a
 * figure against the stored history and append it to an ini key. The file tests each point
 * paths::init at a fresh temporary directory so histories stay apart, and they trace the cap on
 * history length and when a batch's held writes reach the file.
 */
#include "app/ini.h"
#include "app/paths.h"
#include "site/history.h"

#include <QTemporaryDir>
#include <QtTest>

using site::ChangeState;

// Needed so ChangeState can be a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(site::ChangeState)

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the reading rules: blanks, tabs and newlines are skipped even inside the
    // digits, a comma, second point or carriage return ends the number, a sign, fraction and
    // exponent are taken, a bare "e" is ignored, and text without digits reads as 0.
    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("blank 12 blank") << " 12 " << 12.0;
        QTest::newRow("comma ends the number") << " 12,300 " << 12.0;
        QTest::newRow("blanks inside are skipped") << "1 2\t3\n4" << 1234.0;
        QTest::newRow("sign and fraction") << "-3.5x" << -3.5;
        QTest::newRow("plus sign") << "+7" << 7.0;
        QTest::newRow("second point ends") << "1.2.3" << 1.2;
        QTest::newRow("exponent") << "1.5e3" << 1500.0;
        QTest::newRow("exponent with sign") << "25E-1" << 2.5;
        QTest::newRow("exponent without digits") << "4e" << 4.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("not a number") << "NA" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("carriage return ends") << "1\r2" << 1.0;
        QTest::newRow("rank text") << "4/100" << 4.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(site::leadingNumber(text), value);
    }

    // An exponent too large gives infinity rather than a failure, and judgeChange turns that into
    // OutOfRange; one too small comes out as zero.
    void hugeNumberIsInfinite() {
        QVERIFY(qIsInf(site::leadingNumber(QStringLiteral("1e400"))));
        QCOMPARE(site::leadingNumber(QStringLiteral("1e-400")), 0.0);
    }

    // The difference is value minus previous, swapped when lowerIsBetter, with an empty previous
    // counting as 0; it is rounded half to even (2.5 to 2, 3.5 to 4, 0.4 to 0, which is Same) and
    // must fit a 32-bit int: a rise of 2147483647 and a fall of 2147483648 pass, a rise of
    // 2147483648 is OutOfRange with no caption.
    void judge_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<bool>("lowerIsBetter");
        QTest::addColumn<site::ChangeState>("state");
        QTest::addColumn<QString>("caption");
        QTest::newRow("first query") << "120"
                                     << "" << false << ChangeState::Better << "上升:120";
        QTest::newRow("fewer pages") << "118"
                                     << "120" << false << ChangeState::Worse << "下降:2";
        QTest::newRow("same") << "118"
                              << "118" << false << ChangeState::Same << "没有变化";
        QTest::newRow("alexa improves") << "48000"
                                        << "50000" << true << ChangeState::Better << "上升:2000";
        // With lower better, a first figure is compared with 0 and so counts as a fall by its
        // whole value.
        QTest::newRow("alexa first query") << "50000"
                                           << "" << true << ChangeState::Worse << "下降:50000";
        QTest::newRow("half to even down") << "2.5"
                                           << "0" << false << ChangeState::Better << "上升:2";
        QTest::newRow("half to even up") << "3.5"
                                         << "0" << false << ChangeState::Better << "上升:4";
        QTest::newRow("rounds to zero") << "0.4"
                                        << "0" << false << ChangeState::Same << "没有变化";
        QTest::newRow("non-number counts as 0") << "NA"
                                                << "5" << false << ChangeState::Worse << "下降:5";
        QTest::newRow("largest difference")
            << "2147483647"
            << "0" << false << ChangeState::Better << "上升:2147483647";
        QTest::newRow("smallest difference")
            << "0"
            << "2147483648" << false << ChangeState::Worse << "下降:2147483648";
        QTest::newRow("out of range") << "2147483648"
                                      << "0" << false << ChangeState::OutOfRange << "";
        QTest::newRow("out of range huge") << "1e400"
                                           << "" << false << ChangeState::OutOfRange << "";
    }
    void judge() {
        QFETCH(QString, value);
        QFETCH(QString, previous);
        QFETCH(bool, lowerIsBetter);
        QFETCH(site::ChangeState, state);
        QFETCH(QString, caption);
        const site::Change c = site::judgeChange(value, previous, lowerIsBetter);
        QCOMPARE(c.state, state);
        QCOMPARE(c.caption, caption);
        // Only the three judged states have a colour to check; OutOfRange is left out.
        switch (state) {
        case ChangeState::Better:
            QVERIFY(c.colour == site::ColourBetter);
            break;
        case ChangeState::Worse:
            QVERIFY(c.colour == site::ColourWorse);
            break;
        case ChangeState::Same:
            QVERIFY(c.colour == site::ColourSame);
            break;
        default:
            break;
        }
    }

    // Pins each state's colour to its exact RGB triple.
    void colours() {
        QVERIFY((site::ColourBetter == site::Rgb{255, 128, 128}));
        QVERIFY((site::ColourWorse == site::Rgb{0, 255, 0}));
        QVERIFY((site::ColourSame == site::Rgb{128, 128, 128}));
    }

    // The newest figure is whatever follows the last comma, or the whole text when there is none;
    // a trailing comma leaves nothing after it, so the result is empty.
    void lastFigure_data() {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("last");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("program form") << ",120,118"
                                      << "118";
        QTest::newRow("cut form") << "125,130"
                                  << "130";
        QTest::newRow("single") << "7"
                                << "7";
        QTest::newRow("trailing comma") << ",5,"
                                        << "";
    }
    void lastFigure() {
        QFETCH(QString, history);
        QFETCH(QString, last);
        QCOMPARE(site::lastFigure(history), last);
    }

    void sequenceInFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        paths::init(dir.path());
        const QString ini = paths::configPath();
        const QString s = QStringLiteral("www.example.com");
        const QString k = QStringLiteral("baidusite");

        // Each call judges against the stored history's last figure and then appends a comma and
        // the value, so an empty key becomes ",120".
        QCOMPARE(site::recordChange(ini, s, k, "120", false).caption, QStringLiteral("上升:120"));
        QCOMPARE(readIni(s, k, ini), QStringLiteral(",120"));
        QCOMPARE(site::recordChange(ini, s, k, "118", false).caption, QStringLiteral("下降:2"));
        QCOMPARE(readIni(s, k, ini), QStringLiteral(",120,118"));
        QCOMPARE(site::recordChange(ini, s, k, "118", false).caption, QStringLiteral("没有变化"));
        QCOMPARE(readIni(s, k, ini), QStringLiteral(",120,118,118"));
        // The "0" of a no-result notice is a figure like any other.
        QCOMPARE(site::recordChange(ini, s, k, "0", false).caption, QStringLiteral("下降:118"));
        QCOMPARE(readIni(s, k, ini), QStringLiteral(",120,118,118,0"));
        // Another key and another section are separate histories.
        QCOMPARE(site::recordChange(ini, s, "alexa", "50000", true).caption,
                 QStringLiteral("下降:50000"));
        QCOMPARE(site::recordChange(ini, s, "alexa", "48000", true).caption,
                 QStringLiteral("上升:2000"));
        QCOMPARE(readIni(s, "alexa", ini), QStringLiteral(",50000,48000"));
        QCOMPARE(site::recordChange(ini, "example.com", k, "3", false).caption,
                 QStringLiteral("上升:3"));
        QCOMPARE(readIni("example.com", k, ini), QStringLiteral(",3"));
        QCOMPARE(readIni(s, k, ini), QStringLiteral(",120,118,118,0"));
    }

    // Over 200 characters the history is cut back to its last figure before the append, and the
    // judgement uses that figure.
    void cap() {
        QTemporaryDir dir;
        paths::init(dir.path());
        const QString ini = paths::configPath();
        // 201 characters: cut back to its last figure before the append.
        QString h = QStringLiteral(",12345") + QStringLiteral(",1234").repeated(38) +
                    QStringLiteral(",9876");
        // 6 characters for ",12345", 38 × 5 for the repeats and 5 for ",9876": 6 + 190 + 5 = 201.
        QCOMPARE(h.size(), 201);
        writeIni("s", "googlesite", h, ini);
        const site::Change c = site::recordChange(ini, "s", "googlesite", "9900", false);
        QCOMPARE(c.caption, QStringLiteral("上升:24"));
        // 9900 − 9876 = 24 upward, and the cut leaves "9876" without its leading comma.
        QCOMPARE(readIni("s", "googlesite", ini), QStringLiteral("9876,9900"));

        // Exactly 200 characters stay as they are.
        QString h200 = h.right(200);
        writeIni("s", "yahoosite", h200, ini);
        site::recordChange(ini, "s", "yahoosite", "1", false);
        QCOMPARE(readIni("s", "yahoosite", ini), h200 + QStringLiteral(",1"));

        // A long history without "," is not cut.
        const QString digits(250, u'x');
        writeIni("s", "sososite", digits, ini);
        site::recordChange(ini, "s", "sososite", "1", false);
        QCOMPARE(readIni("s", "sososite", ini), digits + QStringLiteral(",1"));
    }

    // An out-of-range figure is refused before any write, so even a history above the cap keeps
    // its length.
    void outOfRangeStoresNothing() {
        QTemporaryDir dir;
        paths::init(dir.path());
        const QString ini = paths::configPath();
        QString longHistory = QStringLiteral(",1");
        // Grows by ",1" until it passes 210 characters, well over the 200-character cap.
        while (longHistory.size() <= 210)
            longHistory += QStringLiteral(",1");
        writeIni("s", "binglink", longHistory, ini);
        const site::Change c = site::recordChange(ini, "s", "binglink", "99999999999", false);
        QCOMPARE(c.state, ChangeState::OutOfRange);
        QVERIFY(c.caption.isEmpty());
        // Neither appended nor cut.
        QCOMPARE(readIni("s", "binglink", ini), longHistory);
    }

    // A query's figures are judged at once and reach the file together.
    void batch() {
        QTemporaryDir dir;
        paths::init(dir.path());
        const QString ini = paths::configPath();
        const QString other = dir.filePath(QStringLiteral("other.ini"));
        writeIni("s", "baidusite", ",100", ini);
        {
            // record judges at once against the file as it stands but holds the write until flush,
            // a timer, a figure for another file or the batch's destruction.
            site::HistoryBatch batch;
            QCOMPARE(batch.record(ini, "s", "baidusite", "90", false).caption,
                     QStringLiteral("下降:10"));
            QCOMPARE(batch.record(ini, "s", "alexa", "5", true).caption, QStringLiteral("下降:5"));
            QCOMPARE(readIni("s", "baidusite", ini), QStringLiteral(",100"));
            QVERIFY(readIni("s", "alexa", ini).isEmpty());
            batch.flush();
            QCOMPARE(readIni("s", "baidusite", ini), QStringLiteral(",100,90"));
            QCOMPARE(readIni("s", "alexa", ini), QStringLiteral(",5"));
            QVERIFY(!batch.isPending());

            // Waiting edits go out on their own after a while...
            batch.record(ini, "s", "baidusite", "95", false);
            // QTRY polls for up to 5000 ms, waiting for the batch's own timer to write the held
            // figure without a flush.
            QTRY_COMPARE_WITH_TIMEOUT(readIni("s", "baidusite", ini), QStringLiteral(",100,90,95"),
                                      5000);
            // ...before a figure for another file is judged...
            batch.record(ini, "s", "alexa", "4", true);
            // Recording for other.ini first writes the held ini figure, which is why ",5,4" is
            // already there while other.ini stays empty until the scope ends.
            batch.record(other, "s", "alexa", "7", true);
            QCOMPARE(readIni("s", "alexa", ini), QStringLiteral(",5,4"));
            QVERIFY(readIni("s", "alexa", other).isEmpty());
        }
        // ...and when the batch goes away.
        QCOMPARE(readIni("s", "alexa", other), QStringLiteral(",7"));
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
