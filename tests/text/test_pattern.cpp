#include "text/pattern.h"

#include <QtTest>

class TestPattern : public QObject {
    Q_OBJECT
private slots:
    void dialect() {
        // \u escapes, case ignored, every match in order.
        Pattern p(QStringLiteral("[\\u4e00-\\u9fa5]+(\\d+)"));
        QVERIFY(p.isValid());
        // captures(subject, 1) gives group 1 of each match in turn; "x9" has no ideograph before
        // its digit, so it adds nothing.
        QCOMPARE(p.captures(QStringLiteral("约12个 共345 x9"), 1),
                 QStringList({QStringLiteral("12"), QStringLiteral("345")}));
        Pattern ci(QStringLiteral("Site:"));
        QCOMPARE(ci.count(QStringLiteral("SITE: site: Site:")), 3);
        QCOMPARE(ci.firstPosition(QStringLiteral("xx site:")), 3);
        QCOMPARE(ci.firstPosition(QStringLiteral("nothing")), qsizetype(-1));
    }

    void dotStopsAtLineFeed() {
        Pattern p(QStringLiteral("a.b"));
        // The carriage return is taken by the dot; only the line feed stops it.
        QVERIFY(p.test(QStringLiteral("a\rb")));
        QVERIFY(!p.test(QStringLiteral("a\nb")));
    }

    void wordIsAscii() {
        Pattern p(QStringLiteral("^\\w+$"));
        QVERIFY(p.test(QStringLiteral("abc_19")));
        QVERIFY(!p.test(QStringLiteral("中文")));
    }

    void escapedBackslashIsNotAnEscape() {
        // A doubled backslash is one escaped backslash, so the "u0041" after it stays plain text
        // and nothing is rewritten.
        QCOMPARE(Pattern::translate(QStringLiteral("\\\\u0041")), QStringLiteral("\\\\u0041"));
        QCOMPARE(Pattern::translate(QStringLiteral("\\u0041")), QStringLiteral("\\x{0041}"));
    }

    void invalidPatternIsAFailedStep() {
        // An address pasted into a pattern may well be broken.
        Pattern p(QStringLiteral("site:(www.a.com"));
        QVERIFY(!p.isValid());
        QCOMPARE(p.count(QStringLiteral("site:(www.a.com")), 0);
        QCOMPARE(p.firstPosition(QStringLiteral("x")), qsizetype(-1));
        QVERIFY(p.matches(QStringLiteral("x")).isEmpty());
        // Every query on an invalid pattern answers as if nothing matched, and replaceAll hands
        // the subject back unchanged.
        QCOMPARE(p.replaceAll(QStringLiteral("keep"), QStringLiteral("y")), QStringLiteral("keep"));
    }

    void replaceAll() {
        Pattern p(QStringLiteral("<[^>]+>"));
        QCOMPARE(p.replaceAll(QStringLiteral("<b>约</b>1,230<i>个</i>"), QString()),
                 QStringLiteral("约1,230个"));
        Pattern ref(QStringLiteral("(a)"));
        // In the replacement \1 inserts group 1 and $1 stays literal: "a" becomes "aa$1" and "b"
        // is kept.
        QCOMPARE(ref.replaceAll(QStringLiteral("ab"), QStringLiteral("\\1\\1$1")),
                 QStringLiteral("aa$1b"));
    }
};

QTEST_GUILESS_MAIN(TestPattern)
#include "test_pattern.moc"
