/*
 * Checks the text search helpers: text::indexOf, findChar, findPair and firstInvalidUtf16 on short
 * and long strings. It compares PatternScan with matching the same Pattern over the whole text,
 * and text::removeAll and removeAllInPlace with taking out each needle in turn through
 * QString::replace. Found, scanned and expressionMatches reduce both match sources to lists of
 * start and text, so one QCOMPARE compares them. The QTest::toString specialization prints them
 * when they differ. Random cases use a fixed seed, so every run sees the same inputs.
 */
#include "text/patternscan.h"
#include "text/replace.h"
#include "text/search.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// A match reduced to its start offset and matched text; the defaulted == lets two QList<Found>
// compare element by element.
struct Found {
    qsizetype start;
    QString text;
    bool operator==(const Found&) const = default;
};

// Gathers what PatternScan hands to its callback, in the order it reports the matches.
QList<Found> scanned(const PatternScan& scan, const QString& subject) {
    QList<Found> out;
    scan.forEachMatch(subject, [&](const QRegularExpressionMatch& m) {
        out.append({m.capturedStart(0), m.captured(0)});
    });
    return out;
}

// The reference list: every match the Pattern itself finds over the whole subject.
QList<Found> expressionMatches(const Pattern& p, const QString& subject) {
    QList<Found> out;
    for (const QRegularExpressionMatch& m : p.matches(subject))
        out.append({m.capturedStart(0), m.captured(0)});
    return out;
}

// One needle after the other, each with QString::replace.
QString removedInTurn(QString text, const QStringList& needles) {
    // Each replace works on what the previous one left, so removing an earlier needle can join the
    // pieces of a later one.
    for (const QString& n : needles)
        text.replace(n, QString());
    return text;
}

} // namespace

namespace QTest {
// Lets a failing QCOMPARE print a Found as start:text; QTest takes ownership of the buffer that
// qstrdup returns.
template <> char* toString(const Found& f) {
    return qstrdup(qPrintable(QStringLiteral("%1:%2").arg(f.start).arg(f.text)));
}
} // namespace QTest

class TestTextSearch : public QObject {
    Q_OBJECT
private slots:
    void searches() {
        const QString t = QStringLiteral("ab<b>x</B>中文</b>");
        // Offsets run a0 b1 <2 b3 >4 x5 <6 /7 B8 >9 中10 文11 <12; the search keeps case, so "</B>"
        // at 6 is passed over and "</b>" at 12 is found.
        QCOMPARE(text::indexOf(t, u"</b>"), qsizetype(12));
        // The only "<b>" is at 2, and a search starting at 3 never sees it.
        QCOMPARE(text::indexOf(t, u"<b>", 3), qsizetype(-1));
        QCOMPARE(text::indexOf(t, u"文", 0), qsizetype(11));
        // An empty needle is found at the starting offset itself.
        QCOMPARE(text::indexOf(t, u"", 4), qsizetype(4));
        // Both cases of an ASCII letter, past the eight-character blocks.
        const QString long_ = QString(20, u'x') + QStringLiteral("Ab");
        // The 20 'x' fill more than one eight-character block; 'A' at 20 followed by 'b' at 21
        // makes the pair start at 20.
        QCOMPARE(text::findPair(long_, 0, {0x20, u'a'}, {0x20, u'b'}), qsizetype(20));
        // From 21 on only 'b' is left, so no form of 'a' is found.
        QCOMPARE(text::findChar(long_, 21, {0x20, u'a'}), qsizetype(-1));

        const QChar high(char16_t(0xD83D)), low(char16_t(0xDE00));
        // A high surrogate followed by a low one is a valid pair.
        QCOMPARE(text::firstInvalidUtf16(QString(12, u'a') + high + low), qsizetype(-1));
        // A low surrogate first is invalid at once, at offset 12.
        QCOMPARE(text::firstInvalidUtf16(QString(12, u'a') + low + high), qsizetype(12));
        // A high surrogate at the very end has no partner, so offset 9 is reported.
        QCOMPARE(text::firstInvalidUtf16(QString(9, u'a') + high), qsizetype(9));
    }

    // The scan finds exactly what the expression finds over the whole text,
    // whatever stands before, between and around the matches.
    void scanFindsWhatTheExpressionFinds_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("subject");
        // The first two runs meet the literal start and then fail, so the scan must move past them
        // without losing the later matches.
        QTest::newRow("near-misses, then matches")
            << "找到约\\s*([0-9]+)\\s*条结果"
            << "找到约多条结果 找到约 12 条结果 找到约\n3条结果 找到约 4 条";
        QTest::newRow("any case of the literal") << " text=([0-9]+)"
                                                 << "<a text=next><b TEXT=42><c TeXt=7>< text=>";
        // Whatever the expression makes of ſ and, later, the Kelvin sign under caseless matching,
        // the scan must give the same.
        QTest::newRow("long s matches s") << "sum=([0-9]+)"
                                          << "ſum=5 SUM=6 sum=x sum=7";
        QTest::newRow("word run then a character")
            << "来自\\w*的第[0-9]-[0-9]+个结果，共有([0-9]+)个"
            << "来自网站的第1-10个结果，共有多个 来自abc的第1-10个结果，共有20个 "
               "来自的第2-3个结果，共有4个";
        QTest::newRow("class runs")
            << "获得[\\u4e00-\\u9fa5]+([0-9]+)[\\u4e00-\\u9fa5]+"
            << "获得约多条链接来自网站的第1-10个 获得约99条结果 获得5条 获得约7";
        QTest::newRow("optional last character") << "ab*c"
                                                 << "ac abbc abx abc";
        QTest::newRow("no literal start") << "[0-9]+个"
                                          << "12个 3个 x个";
        QTest::newRow("alternatives") << "a(b|c)d"
                                      << "abd acd aed";
        QTest::newRow("runs that overlap") << "x[0-9]*[0-9]y"
                                           << "x12y x1y xy x9";
        // A greedy .* stops at a line feed, so the first line is one match up to its last 条结果 and
        // "共约x" gives none.
        QTest::newRow("greedy to the line's end")
            << "共约(.*)条结果"
            << "共约 5 条结果 共约 7 条结果\n共约x\n共约 8 条结果";
        QTest::newRow("two numbers") << "搜狗评级:([0-9]+/[0-9]+)"
                                     << "搜狗评级:3/100 搜狗评级:/ 搜狗评级:7/1 搜狗评级:8/";
        QTest::newRow("one-character literal") << "有([0-9]+)条"
                                               << "共有多条 有5条 有有6条 有7";
        QTest::newRow("blanks are ASCII") << "a\\s*b" << QStringLiteral("a \t\nb a\u00a0b ab");
        QTest::newRow("blank run before a digit")
            << "x\\s+[0-9]" << QStringLiteral("x \u00a0 5 x  5 x5");
        // The pattern opens with an escape that Pattern translates, not with a literal character.
        QTest::newRow("escaped start") << "\\u627e到"
                                       << "找到 找 到";
        // Each match starts where the last one ended, at 0, 2 and 4.
        QTest::newRow("matches back to back") << "ab"
                                              << "ababab";
        QTest::newRow("plain text, any case")
            << "kelvin sum" << QStringLiteral("KELVIN SUM \u212Aelvin ſum kelvin  sum kelvin sum");
        QTest::newRow("plain Chinese") << "网站"
                                       << "网站网站 网 站网站";
    }
    void scanFindsWhatTheExpressionFinds() {
        QFETCH(QString, pattern);
        QFETCH(QString, subject);
        const PatternScan scan(pattern);
        const QList<Found> expected = expressionMatches(scan.pattern(), subject);
        // Every row is built to have at least one match, so the comparisons below cannot pass on
        // two empty lists.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(scanned(scan, subject), expected);
        QCOMPARE(scan.count(subject), expected.size());
        // Also deep in a long page, across the eight-character blocks.
        const QString page = QString(1001, u'-') + subject + QString(7, u'-') + subject;
        QCOMPARE(scanned(scan, page), expressionMatches(scan.pattern(), page));
    }

    // As the expression itself: a text that is broken from the first place a
    // match could start on has no matches; a break before that place does not
    // count.
    void brokenText() {
        const PatternScan scan(QStringLiteral("共([0-9]+)条"));
        const QString lone(QChar(char16_t(0xD800)));
        // The lone high surrogate comes after both matches, yet the whole result is empty.
        QVERIFY(scanned(scan, QStringLiteral("共5条 共6条") + lone).isEmpty());
        // Here the break at offset 0 comes before the first 共, so both matches stay.
        QCOMPARE(scanned(scan, lone + QStringLiteral("x 共5条 共6条")).size(), 2);
        QVERIFY(scanned(scan, QStringLiteral("共x ") + lone + QStringLiteral(" 共6条")).isEmpty());
    }

    // Taking needles out one after the other: where taking one out joins the
    // pieces of a later one, that one goes too; an earlier one stays.
    void removeAll_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("needles");
        QTest::addColumn<QString>("expected");
        // Needles come out in this order; the variable name is used as it stands.
        const QStringList google{"<b>", "</b>", ".", ",", " "};
        QTest::newRow("figure") << "找到约 <b>12,300</b> 条" << google << "找到约12300条";
        // Taking out "<b>" leaves "</b>x", and then "</b>" goes.
        QTest::newRow("later needle joined") << "</<b>b>x" << google << "x";
        // "<</b>b>x" holds no "<b>" at first; taking out "</b>" makes one, and it stays because
        // its turn has passed.
        QTest::newRow("earlier needle joined stays") << "<</b>b>x" << google << "<b>x";
        // "<b>" at 1, 5, 8 and 12 goes first, leaving "</b>.", and then "</b>" goes.
        QTest::newRow("joined across several cuts")
            << "<<b>/<b><b>b<b>>." << QStringList{"<b>", "</b>"} << ".";
        QTest::newRow("nothing") << "plain" << google << "plain";
        QTest::newRow("characters first go in turn") << "<.b>a" << QStringList{".", "<b>"} << "a";
        // "aa" goes twice without overlap, leaving "a", and then "a" goes.
        QTest::newRow("overlapping needle") << "aaaaa" << QStringList{"aa", "a"} << "";
        QTest::newRow("everything taken out") << "<b></b><b>" << QStringList{"<b>", "</b>"} << "";
        // "aba" is taken at 0 and at 4, leaving "b", and no "bb" is left.
        QTest::newRow("overlapping needle kept") << "abababa" << QStringList{"aba", "bb"} << "b";
        QTest::newRow("strong") << "共 <strong>789</strong> 条"
                                << QStringList{"<strong>", "</strong>"} << "共 789 条";
    }
    void removeAll() {
        QFETCH(QString, text);
        QFETCH(QStringList, needles);
        QFETCH(QString, expected);
        QCOMPARE(removedInTurn(text, needles), expected);
        QCOMPARE(text::removeAll(text, needles), expected);
        QCOMPARE(inPlace(text, needles), expected);
    }

    // Cleaned where it stands, and, when the text is shared, without touching
    // the other holder's copy.
    static QString inPlace(const QString& text, const QStringList& needles) {
        QString own = text;
        // own gets a buffer of its own, so the in-place call writes to storage no one else holds.
        own.detach();
        text::removeAllInPlace(own, needles);
        // Under Qt's implicit sharing, shared still holds the same buffer as text. If
        // removeAllInPlace wrote to it without detaching first, text itself would change.
        QString shared = text;
        text::removeAllInPlace(shared, needles);
        // A mismatch becomes part of the returned string, so the caller's QCOMPARE fails and shows
        // it.
        if (shared != own) return QStringLiteral("shared and own differ: ") + shared;
        return own;
    }

    void removeAllRandom() {
        // A fixed seed makes every run build the same strings.
        QRandomGenerator rng(20100115);
        const QStringList pieces{"<", "/", "b", ">", "<b>", "</b>", ".", " ", "x", "a", "ab", "中"};
        const QList<QStringList> lists{{"<b>", "</b>", ".", ",", " "},
                                       {"</b>", "<b>"},
                                       {"ab", "ba", "a"},
                                       {"aba", "<b>", "b>"},
                                       {".", "<b>", " "}};
        for (int i = 0; i < 3000; ++i) {
            QString s;
            // Long enough, now and then, for the block-wise copies.
            const int len = int(rng.bounded(i % 10 == 0 ? 200 : 30));
            for (int k = 0; k < len; ++k)
                s += pieces[int(rng.bounded(pieces.size()))];
            // Rounds cycle through the five needle lists.
            const QStringList& needles = lists[i % lists.size()];
            const QString expected = removedInTurn(s, needles);
            QCOMPARE(text::removeAll(s, needles), expected);
            QCOMPARE(inPlace(s, needles), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestTextSearch)
#include "test_textsearch.moc"
