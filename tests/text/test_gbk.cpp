/*
 * Checks the gbk module against Qt's GBK converter: encoding single characters and whole texts,
 * with '?' for any character GBK cannot hold; decoding arbitrary bytes, whole and cut into pieces
 * through gbk::Decoder; and the signed 16-bit code helpers. The converter serves as the reference
 * throughout.
 */
#include "text/gbk.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

#include <QtTest>

class TestGbk : public QObject {
    Q_OBJECT
private slots:
    void encode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc 123") << QByteArray("abc 123");
        QTest::newRow("chinese") << QStringLiteral("中文") << QByteArray("\xD6\xD0\xCE\xC4");
        QTest::newRow("mixed") << QStringLiteral("a中b")
                               << QByteArray("a\xD6\xD0"
                                             "b");
        QTest::newRow("euro is 0x80") << QStringLiteral("€") << QByteArray("\x80");
        // The emoji, outside the basic plane, and the Thai letter each become one '?', so a
        // surrogate pair gives a single byte.
        QTest::newRow("unencodable becomes ?") << QStringLiteral("a😀b\u0E01") << QByteArray("a?b?");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void encode() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(gbk::encode(text), bytes);
    }

    void roundTrip() {
        const QString text = QStringLiteral("站长工具箱：收录、反链 ABC-123 ｜全角");
        QCOMPARE(gbk::decode(gbk::encode(text)), text);
    }

    void slowPathMatchesConverter() {
        // A text with one unencodable character goes through the table; every
        // other character must still get the converter's bytes.
        const QString text = QStringLiteral("€中文ÿ·—\u0E01") + QString(QChar(0xFF01));
        QByteArray expected;
        for (QChar ch : text)
            expected += ch.unicode() == 0x0E01 ? QByteArray("?") : gbk::encode(QString(ch));
        QCOMPARE(gbk::encode(text), expected);
    }

    void everyCharacterAsTheConverterHasIt() {
        // The table must give exactly the converter's bytes for every
        // character of the basic plane, alone and inside a longer text.
        QStringEncoder enc("GBK", QStringConverter::Flag::Stateless);
        QString all;
        QByteArray expected;
        // ASCII is left out; surrogates are skipped because one alone is no character.
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(c)) continue;
            const QChar ch(char16_t(c), 0);
            QByteArray one = enc.encode(QStringView(&ch, 1));
            // An error, no output or more than two bytes counts as unencodable, and the encoder is
            // recreated so its error does not carry over to the next character.
            if (enc.hasError() || one.isEmpty() || one.size() > 2) {
                one = "?";
                enc = QStringEncoder("GBK", QStringConverter::Flag::Stateless);
            }
            QCOMPARE(gbk::encode(QString(ch)), one);
            all += ch;
            expected += one;
        }
        // Encoding the whole run at once must equal the concatenation, so no state may leak
        // between characters.
        QCOMPARE(gbk::encode(all), expected);
    }

    void decodeAsTheConverter_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("pairs and ascii") << QByteArray("a\xD6\xD0\xCE\xC4"
                                                       "b")
                                         << QStringLiteral("a中文b");
        QTest::newRow("euro and 0xFF") << QByteArray("\x80\xFF") << QStringLiteral("€\uF8F5");
        QTest::newRow("trail byte 0x7F read alone")
            << QByteArray("\x81\x7F") << QStringLiteral("\uFFFD\u007F");
        // A trail byte may be ASCII: "a" (0x61) ends a character, "1" (0x31) does not.
        QTest::newRow("lead byte before a byte that ends no character")
            << QByteArray("\xD6"
                          "1a")
            << QStringLiteral("\uFFFD1a");
        QTest::newRow("ascii trail byte") << QByteArray("\xD6"
                                                        "a")
                                          << QStringLiteral("\u8B05");
        // A lead byte with nothing after it produces nothing, unlike a lead byte before a byte it
        // cannot pair with.
        QTest::newRow("lead byte at the end dropped")
            << QByteArray("ab\xD6") << QStringLiteral("ab");
        QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QStringLiteral("a") + QChar(0) + "b";
    }
    void decodeAsTheConverter() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(gbk::decode(bytes), text);
    }

    void decodeMatchesTheConverterOnAnyBytes() {
        // Random pages of every mix (mostly ASCII, mostly pairs, raw noise),
        // whole and fed in pieces cut at random points, against Qt's own
        // GBK converter.
        QRandomGenerator rng(20261213);
        for (int round = 0; round < 300; ++round) {
            // Rounds cycle through 5%, 60% and 100% bytes at or above 0x80, the rest ASCII.
            const int highShare = round % 3 == 0 ? 5 : round % 3 == 1 ? 60 : 100;
            QByteArray bytes(int(rng.bounded(1, 700)), Qt::Uninitialized);
            for (char& b : bytes)
                b = char(int(rng.bounded(100)) < highShare ? rng.bounded(0x80, 0x100)
                                                           : rng.bounded(0x80));
            QStringDecoder whole("GBK", QStringConverter::Flag::Stateless);
            const QString expected = whole.decode(bytes);
            QCOMPARE(gbk::decode(bytes), expected);

            gbk::Decoder decoder;
            QList<QByteArray> pieces;
            // appendToBuffer writes straight into this buffer, sized at twice the byte count plus
            // two.
            QString got(bytes.size() * 2 + 2, Qt::Uninitialized);
            QChar* o = got.data();
            for (qsizetype at = 0; at < bytes.size();) {
                const qsizetype n = qMin(bytes.size() - at, qsizetype(rng.bounded(1, 40)));
                // Each call returns the new end of output; the joined output must equal the whole
                // decode even when a piece boundary splits a pair.
                o = decoder.appendToBuffer(o, bytes.constData() + at, n);
                pieces.append(bytes.mid(at, n));
                at += n;
            }
            // Trims the buffer to what was written.
            got.truncate(o - got.constData());
            QCOMPARE(got, expected);
            // The overload taking a list of pieces must agree too.
            QCOMPARE(gbk::decode(pieces), expected);
        }
    }

    void bytesToText() {
        // Lead/trail pairs, a single 0x80, NUL kept, a lead byte at the end alone.
        const QByteArray bytes("\xD6\xD0\x80\x00"
                               "a\xD6",
                               6);
        const QString text = gbk::bytesToText(bytes.constData(), bytes.size());
        // Six bytes give five characters: the pair becomes one and the lone lead byte at the end
        // becomes U+FFFD, where decode() would drop it.
        QCOMPARE(text.size(), 5);
        QCOMPARE(text.left(2), QStringLiteral("中€"));
        QCOMPARE(text.at(2), QChar(0));
        QCOMPARE(text.at(3), QChar(u'a'));
        QCOMPARE(text.at(4), QChar(0xFFFD));
        QCOMPARE(gbk::charOfCode(0xD6D0), QChar(0x4E2D));
        QCOMPARE(gbk::charOfCode(0x3041), QChar(0xFFFD)); // 0x30 is no lead byte
        // A code outside GBK gives an empty string.
        QVERIFY(gbk::fromCode(0xFFFF).isEmpty());
    }

    void codes_data() {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<int>("code");
        QTest::newRow("A") << QStringLiteral("A") << 65;
        // Codes are signed 16-bit: 0xD6D0 is 54992, and 54992 - 65536 gives -10544.
        QTest::newRow("中 is signed 0xD6D0") << QStringLiteral("中") << -10544;
        QTest::newRow("啊 0xB0A1") << QStringLiteral("啊") << int(qint16(0xB0A1));
        // 63 is the code of '?'.
        QTest::newRow("unencodable is ?") << QStringLiteral("\u0E01") << 63;
    }
    void codes() {
        QFETCH(QString, ch);
        QFETCH(int, code);
        QCOMPARE(int(gbk::codeOf(ch)), code);
        // The '?' row is skipped, since its code gives back '?' and not the original character.
        if (code != 63) QCOMPARE(gbk::fromCode(code), ch);
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "test_gbk.moc"
