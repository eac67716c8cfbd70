#include "text/lowercase.h"
#include "text/replace.h"

#include <QtTest>

class TestLowercase : public QObject {
    Q_OBJECT
private slots:
    // Every character of the Basic Multilingual Plane with a one-for-one lower
    // case, at every offset within a block of sixteen, lowers as toLower does.
    void agreesWithToLower() {
        QString all;
        for (int c = 0; c <= 0xFFFF; ++c)
            if (!QChar::isSurrogate(char32_t(c)) && c != 0x0130) all += QChar(char16_t(c));
        for (int shift = 0; shift < 16; ++shift) {
            QString text = QString(shift, u'Q') + all + QStringLiteral("ABC中文XYZ");
            const QString expected = text.toLower();
            QVERIFY(text::lowerInPlace(text));
            QCOMPARE(text, expected);
        }
    }

    // Blocks that are all ASCII or CJK, with upper case in every lane.
    void mixedBlocks() {
        QString text = QStringLiteral("ABCDEFGH网站优化ABCDHTTP://WWW.EXAMPLE.COM/中文ZZ");
        QVERIFY(text::lowerInPlace(text));
        QCOMPARE(text, QStringLiteral("abcdefgh网站优化abcdhttp://www.example.com/中文zz"));
    }

    // What needs more than a swap stops it, lowered up to there; the full
    // rules then give toLower's result.
    void stopsWhereTheFullRulesAreNeeded_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("dotted I") << QStringLiteral("ABCDEFGHIJ\u0130KLM");
        QTest::newRow("outside the plane") << QStringLiteral("ABCDEFGHIJ\U00010400KLM");
    }
    void stopsWhereTheFullRulesAreNeeded() {
        QFETCH(QString, text);
        QString lowered = text;
        QVERIFY(!text::lowerInPlace(lowered));
        QVERIFY(lowered.startsWith(QStringLiteral("abcdefghij")));
        QVERIFY(lowered.endsWith(QStringLiteral("KLM")));
        QCOMPARE(lowered.toLower(), text.toLower());
    }

    void replaceText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shorter") << "a\\\\\\\"b\\\""
                                 << "\\\""
                                 << "\""
                                 << "a\\\\\"b\"";
        QTest::newRow("longer") << "共约 共"
                                << "共"
                                << "共约"
                                << "共约约 共约";
        QTest::newRow("removed") << "x\");y\");"
                                 << "\");"
                                 << ""
                                 << "xy";
        QTest::newRow("not overlapping") << "aaaa"
                                         << "aa"
                                         << "b"
                                         << "bb";
        QTest::newRow("at the end, cut short") << "abca"
                                               << "ab"
                                               << ""
                                               << "ca";
        QTest::newRow("none") << "abc"
                              << "x"
                              << "y"
                              << "abc";
    }
    void replaceText() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QCOMPARE(text::replaceText(text, needle, replacement), expected);
        // The same as QString::replace, only in one pass.
        QCOMPARE(text::replaceText(text, needle, replacement),
                 QString(text).replace(needle, replacement));
    }
};

QTEST_APPLESS_MAIN(TestLowercase)
#include "test_lowercase.moc"
