/*
 * Checks utf8::decode against QString::fromUtf8, over a single byte array and over a list of
 * pieces. Fixed rows cover valid sequences of each length, byte order marks and malformed input:
 * truncated, overlong, surrogate, past the last code point and stray bytes. Each row is also split
 * at every byte offset. A random case builds pages from code points of chosen byte lengths,
 * sometimes damages the bytes, and cuts them with cut. Fixed seeds keep every run the same.
 */
#include "text/utf8.h"

#include <QRandomGenerator>

#include <QtTest>

namespace {

// The bytes cut into pieces of 1 to maxPiece bytes.
QList<QByteArray> cut(const QByteArray& bytes, QRandomGenerator& rng, int maxPiece) {
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size();) {
        // Each piece holds 1 to maxPiece bytes, since bounded is exclusive at the top; the last
        // piece is clipped to what remains. An empty array gives no pieces.
        const qsizetype n = qMin(bytes.size() - at, qsizetype(rng.bounded(1, maxPiece + 1)));
        pieces.append(bytes.mid(at, n));
        at += n;
    }
    return pieces;
}

// A code point of the given class: ASCII, two, three or four bytes.
char32_t codePoint(QRandomGenerator& rng, int bytes) {
    switch (bytes) {
    case 1:
        // One byte: below 0x80.
        return char32_t(rng.bounded(0x80));
    case 2:
        // Two bytes: 0x80 to 0x7FF.
        return char32_t(rng.bounded(0x80, 0x800));
    case 3:
        // Three in four picks come from 0x4E00 to 0x9FA5, the rest from 0x800 to 0xFFFF. That
        // wider range can include surrogates, which the caller skips.
        return char32_t(rng.bounded(4) ? rng.bounded(0x4E00, 0x9FA6) : rng.bounded(0x800, 0x10000));
    default:
        // Four bytes: 0x10000 to 0x10FFFF.
        return char32_t(rng.bounded(0x10000, 0x110000));
    }
}

} // namespace

class TestUtf8 : public QObject {
    Q_OBJECT
private slots:
    void asQtReadsIt_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii") << QByteArray(
            "<a href=\"x\">plain text of more than sixteen bytes</a>");
        QTest::newRow("chinese")
            << QStringLiteral("找到相关网页约1,234,567篇，用时0.001秒").toUtf8();
        QTest::newRow("two, three and four bytes") << QStringLiteral("é ß Ω 中文 😀 𝄞 end").toUtf8();
        // Whatever fromUtf8 does with a mark at the front or inside, decode must do the same.
        QTest::newRow("byte order mark up front") << QByteArray("\xEF\xBB\xBF<html>");
        QTest::newRow("byte order mark inside") << QByteArray("<html>\xEF\xBB\xBF</html>");
        QTest::newRow("cut off at the end") << QByteArray("abc\xE4\xB8");
        QTest::newRow("lone continuation byte") << QByteArray("abc\x80xyz");
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                      "b");
        QTest::newRow("overlong three bytes") << QByteArray("a\xE0\x80\xAF"
                                                            "b");
        QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80"
                                                 "b");
        QTest::newRow("noncharacter U+FFFE") << QByteArray("a\xEF\xBF\xBE"
                                                           "b");
        QTest::newRow("noncharacter U+FDD0") << QByteArray("a\xEF\xB7\x90"
                                                           "b");
        QTest::newRow("last code point") << QByteArray("a\xF4\x8F\xBF\xBD"
                                                       "b");
        QTest::newRow("beyond the last code point") << QByteArray("a\xF4\x90\x80\x80"
                                                                  "b");
        QTest::newRow("F5 and FF") << QByteArray("a\xF5\x80\xFF"
                                                 "b");
        QTest::newRow("lead byte before ASCII") << QByteArray("a\xE4"
                                                              "bc");
        QTest::newRow("NUL bytes") << QByteArray("a\0b\0\xE4\xB8\xAD", 7);
    }
    void asQtReadsIt() {
        QFETCH(QByteArray, bytes);
        const QString expected = QString::fromUtf8(bytes);
        // Decoding the single array must match fromUtf8.
        QCOMPARE(utf8::decode(bytes), expected);
        // Cut at every point: a sequence split between two pieces.
        for (qsizetype at = 0; at <= bytes.size(); ++at)
            QCOMPARE(utf8::decode(QList<QByteArray>{bytes.left(at), bytes.mid(at)}), expected);
    }

    void matchesQtOnAnyPage() {
        // Random pages of every mix (mostly ASCII, mostly Chinese, any
        // plane), some left as they are, some with bytes changed, cut out or
        // put in, whole and in pieces cut at random points, against Qt's own
        // decode.
        QRandomGenerator rng(20261213);
        for (int round = 0; round < 400; ++round) {
            QString text;
            const int chars = int(rng.bounded(0, 400));
            for (int i = 0; i < chars; ++i) {
                // Shares in percent of one, three and two bytes; the rest four.
                static const int mostlyAscii[] = {70, 25, 3}, mostlyChinese[] = {20, 70, 5};
                const int* share = round % 2 ? mostlyAscii : mostlyChinese;
                const int pick = int(rng.bounded(100));
                // Worked example with mostlyChinese: pick 85 is not below 20 but is below 90, so
                // the code point takes three bytes.
                const int bytes = pick < share[0]                         ? 1
                                  : pick < share[0] + share[1]            ? 3
                                  : pick < share[0] + share[1] + share[2] ? 2
                                                                          : 4;
                const char32_t c = codePoint(rng, bytes);
                // Skipping surrogates keeps the page valid UTF-16, so only the damage step below
                // makes bytes invalid; a round can end with fewer than chars characters.
                if (c >= 0xD800 && c <= 0xDFFF) continue;
                text += QString::fromUcs4(&c, 1);
            }
            QByteArray bytes = text.toUtf8();
            // One round in three gets 1 to 3 edits: a byte replaced by any value, a byte removed,
            // or a byte from 0x80 to 0xFF put in.
            if (round % 3 == 1 && !bytes.isEmpty()) {
                for (int n = int(rng.bounded(1, 4)); n > 0; --n) {
                    const qsizetype at = rng.bounded(bytes.size());
                    switch (rng.bounded(3)) {
                    case 0:
                        bytes[at] = char(rng.bounded(0x100));
                        break;
                    case 1:
                        bytes.remove(at, 1);
                        break;
                    default:
                        bytes.insert(at, char(rng.bounded(0x80, 0x100)));
                    }
                    // Removing can empty the array, and the next position pick needs at least one
                    // byte.
                    if (bytes.isEmpty()) break;
                }
            }
            const QString expected = QString::fromUtf8(bytes);
            QCOMPARE(utf8::decode(bytes), expected);
            // Every fourth round cuts pieces of at most 3 bytes, so most multi-byte sequences are
            // split; other rounds allow up to 40.
            QCOMPARE(utf8::decode(cut(bytes, rng, round % 4 ? 40 : 3)), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestUtf8)
#include "test_utf8.moc"
