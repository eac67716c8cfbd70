// Conversion logic: download links and Base64, URL encodings, chr() codes,
// HTML/JavaScript and MD5, checked against worked examples and round trips.
#include "convert/asciiconv.h"
#include "convert/downloadlink.h"
#include "convert/htmljs.h"
#include "convert/md5tool.h"
#include "text/urlencode.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

// n NUL characters; several decoders below leave NULs in their results, and the expected strings
// spell them out with this.
QString nul(int n) {
    return QString(n, QChar(0));
}

// Random text GBK can hold: ASCII (control characters included), Chinese
// ideographs, full-width punctuation and the euro sign.
QString randomGbkText(QRandomGenerator& rng, int maxLen) {
    // Non-ASCII characters GBK can hold, besides the ideographs.
    static const QString extra = QStringLiteral("，。！？“”《》€、　");
    QString s;
    // bounded is exclusive, so the length runs from 0 to maxLen.
    const int len = rng.bounded(maxLen + 1);
    for (int i = 0; i < len; ++i) {
        switch (rng.bounded(3)) {
        case 0:
            s += QChar(char16_t(rng.bounded(0x80)));
            break;
        case 1:
            // 0x4E00 to 0x9FA5 inclusive.
            s += QChar(char16_t(0x4E00 + rng.bounded(0x9FA5 - 0x4E00 + 1)));
            break;
        default:
            s += extra.at(rng.bounded(extra.size()));
        }
    }
    return s;
}

// Random UTF-16 text: any code unit, lone surrogates included.
QString randomUtf16Text(QRandomGenerator& rng, int maxLen) {
    QString s;
    const int len = rng.bounded(maxLen + 1);
    for (int i = 0; i < len; ++i) {
        // Half the picks take any code unit from 0 to 0xFFFF, lone surrogates among them; a
        // quarter are ASCII and a quarter fall in 0x80 to 0x7FF.
        switch (rng.bounded(4)) {
        case 0:
            s += QChar(char16_t(rng.bounded(0x80)));
            break;
        case 1:
            s += QChar(char16_t(0x80 + rng.bounded(0x800 - 0x80)));
            break;
        default:
            s += QChar(char16_t(rng.bounded(0x10000)));
        }
    }
    return s;
}

// A download address with Chinese names and the usual URL punctuation.
QString randomAddress(QRandomGenerator& rng) {
    static const QString pool =
        QStringLiteral("abcxyzABCXYZ0129./-_?=&%#:~+中文下载软件测试歌曲视频！（）【】€");
    QString s = QStringLiteral("http://");
    // 1 to 40 characters follow the scheme.
    const int len = 1 + rng.bounded(40);
    for (int i = 0; i < len; ++i)
        s += pool.at(rng.bounded(pool.size()));
    return s;
}

} // namespace

class TestToolsLogic : public QObject {
    Q_OBJECT
private slots:
    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();
    void ansiBytesToText_data();
    void ansiBytesToText();
    void linkForms();
    void linkAddresses_data();
    void linkAddresses();
    void convertLinks_data();
    void convertLinks();
    void linkRoundTrips();
    void linksOfEveryLength();

    void urlEncodings_data();
    void urlEncodings();
    void urlDecodings_data();
    void urlDecodings();
    void urlRoundTrips();

    void asciiConvert_data();
    void asciiConvert();

    void htmlJs_data();
    void htmlJs();
    void htmlJsRoundTrip();
    void jsToHtmlStepByStep();

    void md5_data();
    void md5();
    void md5Display();
};

void TestToolsLogic::base64Encode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one left over") << "a"
                                   << "YQ==";
    QTest::newRow("two left over") << "ab"
                                   << "YWI=";
    QTest::newRow("full group") << "abc"
                                << "YWJj";
    // The same bytes thunderLink builds around "abc".
    QTest::newRow("thunder wrap") << "AAabcZZ"
                                  << "QUFhYmNaWg==";
    // Chinese characters give their two GBK bytes each.
    QTest::newRow("chinese") << QStringLiteral("中") << "1tA=";
    QTest::newRow("chinese address") << QStringLiteral("http://例子.cn/下载/文件.rar")
                                     << "aHR0cDovL8D919MuY24vz8LU2C/OxLz+LnJhcg==";
}

void TestToolsLogic::base64Encode() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::base64Encode(text), expected);
}

void TestToolsLogic::base64Decode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    // Each expected text is the decoded bytes, then one NUL plus one more for each '=' or ignored
    // character. "QUFhYmNaWg==" gives seven characters and three NULs; "YWJj" gives three and one.
    QTest::newRow("worked example") << "QUFhYmNaWg==" << true << "AAabcZZ" + nul(3);
    QTest::newRow("no padding") << "YWJj" << true << "abc" + nul(1);
    QTest::newRow("empty") << "" << true << nul(1);
    QTest::newRow("one byte over is ignored") << "YWJjZ" << true << "abc" + nul(2);
    // Two or three characters left over after the full groups make decode return no value.
    QTest::newRow("two over fails") << "YWJjZA" << false << "";
    QTest::newRow("three over fails") << "YWJjZGU" << false << "";
    // '!' counts as 0. Y=24, W=22, 0 and j=35 give the bits 01100001 01100000 00100011, that is
    // 'a', '`' and '#'.
    QTest::newRow("outside alphabet reads as zero")
        << "YW!j" << true << QStringLiteral("a`#") + nul(1);
    QTest::newRow("gbk bytes") << "1tA=" << true << QStringLiteral("中") + nul(2);
    // No 32,767-byte ceiling; "QQQQ" is the bytes 41 04 10.
    QTest::newRow("long") << QString(40000, u'Q') << true
                          << QStringLiteral("A\x04\x10").repeated(10000) + nul(1);
}

void TestToolsLogic::base64Decode() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    const std::optional<QString> got = ::base64Decode(text);
    QCOMPARE(got.has_value(), ok);
    if (!ok) return;
    QCOMPARE(*got, expected);
}

void TestToolsLogic::ansiBytesToText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // A NUL byte passes through as a NUL character.
    QTest::newRow("ascii and nul") << QByteArray("a\0b", 3) << QStringLiteral("a") + nul(1) + "b";
    // D6 D0 and CE C4 are each one character; '!' is read as one byte.
    QTest::newRow("double byte") << QByteArray("\xd6\xd0\xce\xc4!") << QStringLiteral("中文!");
    // The byte 0x80 stands alone as the euro sign.
    QTest::newRow("euro is one byte") << QByteArray("\x80"
                                                    "a")
                                      << QStringLiteral("€a");
    // A lead byte followed by a byte that cannot complete it gives one U+FFFD for both, so "0" is
    // taken and "x" follows.
    QTest::newRow("broken pair is one character")
        << QByteArray("\xd6\x30x") << QStringLiteral("\uFFFDx");
    QTest::newRow("lead byte at the end") << QByteArray("a\xd6") << QStringLiteral("a\uFFFD");
}

void TestToolsLogic::ansiBytesToText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(::ansiBytesToText(bytes), expected);
}

void TestToolsLogic::linkForms() {
    // thunder puts "AA" before and "ZZ" after the bytes, flashget puts "[FLASHGET]" on both sides,
    // and qqdl encodes the bytes bare; the first and last match base64Encode of "AAabcZZ" and
    // "abc".
    QCOMPARE(thunderLink("abc"), QStringLiteral("thunder://QUFhYmNaWg=="));
    QCOMPARE(flashgetLink("abc"), QStringLiteral("flashget://W0ZMQVNIR0VUXWFiY1tGTEFTSEdFVF0="));
    QCOMPARE(qqdlLink("abc"), QStringLiteral("qqdl://YWJj"));
    // 中 adds its two GBK bytes between the ASCII ones.
    QCOMPARE(thunderLink(QStringLiteral("http://a.cn/中.rar")),
             QStringLiteral("thunder://QUFodHRwOi8vYS5jbi/W0C5yYXJaWg=="));
}

void TestToolsLogic::linkAddresses_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("expected");
    QTest::newRow("thunder") << 1 << "thunder://QUFhYmNaWg=="
                             << "abc";
    QTest::newRow("thunder in capitals after other text") << 1 << "see THUNDER://QUFhYmNaWg=="
                                                          << "abc";
    // "QUJD" is "ABC": under four characters the wrapper is not cut.
    QTest::newRow("thunder short payload") << 1 << "thunder://QUJD"
                                           << "ABC";
    // Ten characters leave a remainder of two, which base64Decode rejects, so the address is
    // empty.
    QTest::newRow("thunder bad length") << 1 << "thunder://QUFhYmNaWg"
                                        << "";
    QTest::newRow("thunder without scheme") << 1 << "QUFhYmNaWg=="
                                            << "";
    // Spaces before the wrapper and inside it go.
    QTest::newRow("thunder trims") << 1 << "thunder://" + ::base64Encode("  AA x ZZ") << "x";
    QTest::newRow("flashget") << 2 << "flashget://W0ZMQVNIR0VUXWFiY1tGTEFTSEdFVF0="
                              << "abc";
    // The wrapper is cut only in the form flashgetLink writes; "[flashget]" in lower case stays as
    // text.
    QTest::newRow("flashget case of wrapper kept")
        << 2 << "flashget://" + ::base64Encode("[flashget]abc") << "[flashget]abc";
    QTest::newRow("qqdl") << 3 << "qqdl://YWJj"
                          << "abc";
    // The scheme is found in capitals, and unlike thunder the spaces in the payload are kept.
    QTest::newRow("qqdl keeps spaces") << 3 << "QQDL://" + ::base64Encode(" a ") << " a ";
}

void TestToolsLogic::linkAddresses() {
    QFETCH(int, kind);
    QFETCH(QString, box);
    QFETCH(QString, expected);
    const QString got = kind == 1   ? thunderAddress(box)
                        : kind == 2 ? flashgetAddress(box)
                                    : qqdlAddress(box);
    QCOMPARE(got, expected);
}

using Boxes = std::array<QString, 4>;
// Lets QTest data columns hold the four boxes, in the order plain, thunder, flashget, qqdl.
Q_DECLARE_METATYPE(Boxes)

void TestToolsLogic::convertLinks_data() {
    QTest::addColumn<Boxes>("in");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<Boxes>("out");
    const Boxes abc{"abc", "thunder://QUFhYmNaWg==", "flashget://W0ZMQVNIR0VUXWFiY1tGTEFTSEdFVF0=",
                    "qqdl://YWJj"};
    // Boxes holding only spaces count as blank; with all blank nothing changes.
    QTest::newRow("all blank") << Boxes{"", " ", "  ", ""} << int(LinkConversion::Nothing)
                               << Boxes{"", " ", "  ", ""};
    // "x" counts as filled, so two boxes are filled and the boxes come back as they went in.
    QTest::newRow("two filled") << Boxes{"abc", "", "x", ""} << int(LinkConversion::TooManyFilled)
                                << Boxes{"abc", "", "x", ""};
    // The single space in the flashget box counts as blank and is overwritten by the link.
    QTest::newRow("plain") << Boxes{"abc", "", " ", ""} << int(LinkConversion::Converted) << abc;
    QTest::newRow("thunder") << Boxes{"", "thunder://QUFhYmNaWg==", "", ""}
                             << int(LinkConversion::Converted) << abc;
    QTest::newRow("flashget") << Boxes{"", "", abc[2], ""} << int(LinkConversion::Converted) << abc;
    QTest::newRow("qqdl with prefix text")
        << Boxes{"", "", "", "link: qqdl://YWJj"} << int(LinkConversion::Converted) << abc;
    // A link that does not decode: its box is emptied and nothing else appears.
    QTest::newRow("bad thunder") << Boxes{"", "thunder://QUFhYmNaWg", "", ""}
                                 << int(LinkConversion::Converted) << Boxes{"", "", "", ""};
    // The plain text's spaces survive into all three links and the plain box.
    QTest::newRow("plain kept as typed")
        << Boxes{" a b ", "", "", ""} << int(LinkConversion::Converted)
        << Boxes{" a b ", thunderLink(" a b "), flashgetLink(" a b "), qqdlLink(" a b ")};
}

void TestToolsLogic::convertLinks() {
    QFETCH(Boxes, in);
    QFETCH(int, outcome);
    QFETCH(Boxes, out);
    const LinkConversion r = ::convertLinks(in);
    QCOMPARE(int(r.outcome), outcome);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(r.boxes[i], out[i]);
}

void TestToolsLogic::linkRoundTrips() {
    QRandomGenerator rng(20240601);
    QStringList addresses{QStringLiteral("http://例子.cn/下载/文件.rar"),
                          QStringLiteral("ftp://x.org/€uro价格表.xls"),
                          QStringLiteral("http://a.cn/a b/c.zip")};
    for (int i = 0; i < 300; ++i)
        addresses << randomAddress(rng);
    for (const QString& a : addresses) {
        QCOMPARE(thunderAddress(thunderLink(a)), a);
        QCOMPARE(flashgetAddress(flashgetLink(a)), a);
        QCOMPARE(qqdlAddress(qqdlLink(a)), a);
        // Through the converter, from any one box, every box ends up filled.
        const Boxes all{a, thunderLink(a), flashgetLink(a), qqdlLink(a)};
        // Each box alone must regenerate all four.
        for (int k = 0; k < 4; ++k) {
            Boxes in;
            in[k] = all[k];
            const LinkConversion r = ::convertLinks(in);
            for (int j = 0; j < 4; ++j)
                QCOMPARE(r.boxes[j], all[j]);
        }
    }
}

void TestToolsLogic::linksOfEveryLength() {
    // Every remainder of the Base64 groups, tag bytes and address bytes
    // sharing a group, against the Base64 of the joined bytes.
    QString address;
    // Lengths 0 to 7 put the two-byte "AA" and the ten-byte tag at every offset within a
    // three-byte Base64 group; for ASCII, Latin-1 bytes are the GBK bytes.
    for (int length = 0; length <= 7; ++length) {
        const QByteArray bytes = address.toLatin1();
        QCOMPARE(thunderLink(address), QStringLiteral("thunder://") +
                                           QString::fromLatin1(("AA" + bytes + "ZZ").toBase64()));
        QCOMPARE(flashgetLink(address),
                 QStringLiteral("flashget://") +
                     QString::fromLatin1(("[FLASHGET]" + bytes + "[FLASHGET]").toBase64()));
        QCOMPARE(qqdlLink(address),
                 QStringLiteral("qqdl://") + QString::fromLatin1(bytes.toBase64()));
        QCOMPARE(::base64Encode(address), QString::fromLatin1(bytes.toBase64()));
        address += QChar(u'a' + length);
    }
    // A character of two GBK bytes split across groups.
    QCOMPARE(qqdlLink(QStringLiteral("a中")), QStringLiteral("qqdl://YdbQ"));
}

void TestToolsLogic::urlEncodings_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gbk");
    QTest::addColumn<QString>("utf8");
    // The GBK form escapes everything but letters, digits and '.' included, and writes a space as
    // %20. The UTF-8 form keeps digits, '.', and "*-_@" and turns a space into '+'.
    QTest::newRow("ascii") << "a b.1"
                           << "a%20b%2E%31"
                           << "a+b.1";
    QTest::newRow("chinese") << QStringLiteral("中文") << "%D6%D0%CE%C4"
                             << "%E4%B8%AD%E6%96%87";
    QTest::newRow("kept sets") << "*-._@Zz09"
                               << "%2A%2D%2E%5F%40Zz%30%39"
                               << "*-._@Zz09";
    QTest::newRow("controls and symbols") << "/\t+%"
                                          << "%2F%09%2B%25"
                                          << "%2F%09%2B%25";
    // The UTF-8 form writes this character as three escapes, and urlDecodeUtf8 reads those three
    // back as one character.
    QTest::newRow("two-byte range as three escapes") << QStringLiteral("é") << "%A8%A6"
                                                     << "%E0%83%A9";
    // GBK cannot hold the emoji, so it becomes '?' (%3F); the UTF-8 form escapes each surrogate
    // unit as three bytes.
    QTest::newRow("surrogate pair") << QStringLiteral("😀") << "%3F"
                                    << "%ED%A0%BD%ED%B8%80";
    QTest::newRow("euro") << QStringLiteral("€") << "%80"
                          << "%E2%82%AC";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestToolsLogic::urlEncodings() {
    QFETCH(QString, text);
    QFETCH(QString, gbk);
    QFETCH(QString, utf8);
    QCOMPARE(urlEncodeGbk(text), gbk);
    QCOMPARE(urlEncodeUtf8(text), utf8);
}

void TestToolsLogic::urlDecodings_data() {
    QTest::addColumn<bool>("gbkPair");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("gbk double byte") << true << "%D6%D0" << QStringLiteral("中");
    QTest::newRow("gbk plus stays") << true << "a+b"
                                    << "a+b";
    QTest::newRow("gbk no percent") << true << QStringLiteral("中 x+y") << QStringLiteral("中 x+y");
    QTest::newRow("gbk lower-case digits") << true << "%d6%d0%41" << QStringLiteral("中A");
    // The "%" between the two halves is not looked at.
    QTest::newRow("gbk second percent ignored") << true << "%D6xD0b" << QStringLiteral("中b");
    // Only '4' is a hex digit, giving the byte 0x04.
    QTest::newRow("gbk short run of digits") << true << "%4g" << QStringLiteral("\x04");
    // With no hex digits the escape yields a NUL; a '%' at the end does the same.
    QTest::newRow("gbk no digits gives nul")
        << true << "a%zzb" << QStringLiteral("a") + nul(1) + "b";
    QTest::newRow("gbk percent at end") << true << "a%" << QStringLiteral("a") + nul(1);
    // %80 is the euro sign, as in the byte decoding above.
    QTest::newRow("gbk euro") << true << "%80%41" << QStringLiteral("€A");
    QTest::newRow("utf8 plus") << false << "a+b"
                               << "a b";
    QTest::newRow("utf8 three-byte form") << false << "%E0%83%A9" << QStringLiteral("é");
    QTest::newRow("utf8 chinese") << false << "%E4%B8%AD%E6%96%87" << QStringLiteral("中文");
    // Malformed escapes in the UTF-8 decoding stay as written, while '+' still becomes a space.
    QTest::newRow("utf8 lone percent") << false << "100%"
                                       << "100%";
    QTest::newRow("utf8 percent then one digit") << false << "%4"
                                                 << "%4";
    QTest::newRow("utf8 percent then non-hex") << false << "%zz%41"
                                               << "%zzA";
    QTest::newRow("utf8 truncated triple") << false << "%E4%B8"
                                           << "%E4%B8";
    QTest::newRow("utf8 triple with bad tail") << false << "%E4%B8%Z1+"
                                               << "%E4%B8%Z1 ";
}

void TestToolsLogic::urlDecodings() {
    QFETCH(bool, gbkPair);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(gbkPair ? urlDecodeGbk(text) : urlDecodeUtf8(text), expected);
}

void TestToolsLogic::urlRoundTrips() {
    // GBK round trips use only text GBK can hold, since anything else turns into '?'. The UTF-16
    // text may hold lone surrogates and must still come back unit for unit.
    QRandomGenerator rng(7);
    for (int i = 0; i < 2000; ++i) {
        const QString g = randomGbkText(rng, 24);
        QCOMPARE(urlDecodeGbk(urlEncodeGbk(g)), g);
        const QString u = randomUtf16Text(rng, 24);
        QCOMPARE(urlDecodeUtf8(urlEncodeUtf8(u)), u);
    }
}

void TestToolsLogic::asciiConvert_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int codes = AsciiConversion::ToCodes, chars = AsciiConversion::ToChars,
              failed = AsciiConversion::Failed, nothing = AsciiConversion::Nothing;
    QTest::newRow("letters") << "AB" << codes << "chr(65) & chr(66)";
    QTest::newRow("back") << "chr(72) & chr(105)" << chars << "Hi";
    QTest::newRow("case and spacing") << "CHR(72)&Chr(105)" << chars << "Hi";
    // 中 is the GBK bytes D6 D0; 0xD6D0 = 54992, and read as a signed 16-bit value that is 54992 -
    // 65536 = -10544.
    QTest::newRow("chinese") << QStringLiteral("中") << codes << "chr(-10544)";
    QTest::newRow("chinese back") << "chr(-10544)" << chars << QStringLiteral("中");
    QTest::newRow("leading space counts") << " A" << codes << "chr(32) & chr(65)";
    QTest::newRow("line break") << "a\r\nb" << codes << "chr(97) & chr(13) & chr(10) & chr(98)";
    // The emoji is not in GBK and becomes '?', code 63.
    QTest::newRow("unencodable is ?") << QStringLiteral("😀x") << codes << "chr(63) & chr(120)";
    QTest::newRow("euro") << QStringLiteral("€") << codes << "chr(128)";
    // Halves go to the even neighbour, so 65.5 and 66.5 both give 66 ('B'), and 67.4 gives 67
    // ('C'); blanks inside the parentheses are allowed.
    QTest::newRow("rounded halves to even")
        << "chr(65.5) & chr(66.5) & chr( 67.4 )" << chars << "BBC";
    QTest::newRow("blank") << "   " << nothing << "";
    QTest::newRow("empty") << "" << nothing << "";
    // Any piece that is not chr(number) fails the whole conversion with an empty text.
    QTest::newRow("not a number") << "chr(65) & abc" << failed << "";
    QTest::newRow("empty piece") << "chr(65) & " << failed << "";
    QTest::newRow("no number") << "chr()" << failed << "";
    QTest::newRow("out of range") << "chr(70000)" << failed << "";
    QTest::newRow("chr-like text") << "chrome" << failed << "";
}

void TestToolsLogic::asciiConvert() {
    QFETCH(QString, source);
    QFETCH(int, kind);
    QFETCH(QString, text);
    const AsciiConversion r = ::asciiConvert(source);
    QCOMPARE(int(r.kind), kind);
    QCOMPARE(r.text, text);
    // An error message is present only for Failed.
    QCOMPARE(r.error.isEmpty(), kind != AsciiConversion::Failed);
}

void TestToolsLogic::htmlJs_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("js");
    // Quotes, apostrophes and backslashes get a backslash, and each line is wrapped in
    // document.writeln("...");.
    QTest::newRow("quotes and apostrophe") << "<a href=\"x\">it's</a>"
                                           << "document.writeln(\"<a href=\\\"x\\\">it\\'s</a>\");";
    QTest::newRow("backslash") << "c:\\dir"
                               << "document.writeln(\"c:\\\\dir\");";
    QTest::newRow("two lines") << "a\r\nb"
                               << "document.writeln(\"a\");\r\ndocument.writeln(\"b\");";
    // Lines split at CRLF, so a trailing break gives an empty last writeln.
    QTest::newRow("trailing line break") << "a\r\n"
                                         << "document.writeln(\"a\");\r\ndocument.writeln(\"\");";
    QTest::newRow("empty") << ""
                           << "document.writeln(\"\");";
}

void TestToolsLogic::htmlJs() {
    QFETCH(QString, html);
    QFETCH(QString, js);
    QCOMPARE(htmlToJs(html), js);
    // Every row must also convert back exactly.
    QCOMPARE(jsToHtml(js), html);
}

void TestToolsLogic::htmlJsRoundTrip() {
    // The reverse direction also takes the wrapper in any case, and lines
    // without it pass with only the escapes undone.
    QCOMPARE(jsToHtml("DOCUMENT.WRITELN(\"x\");"), QStringLiteral("x"));
    QCOMPARE(jsToHtml("plain \\\"q\\\" \\\\"), QStringLiteral("plain \"q\" \\"));
    // Escapes next to each other still come back exactly.
    const QString tricky = "\\\"'\\'\\\\\" <p class='a\\b'>";
    QCOMPARE(jsToHtml(htmlToJs(tricky)), tricky);
}

void TestToolsLogic::jsToHtmlStepByStep() {
    // The steps one after the other, each over the whole text, as the
    // conversion is defined; jsToHtml must give the same on every text of
    // up to seven backslashes, quotes, letters and line breaks.
    auto stepByStep = [](QString s) {
        s.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        s.replace(QStringLiteral("\\'"), QStringLiteral("'"));
        s.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        // The unescaped '.' takes one character, so the random tokens probe it with '.', 'X', CR,
        // LF, an ideograph and a surrogate pair.
        s.replace(QRegularExpression(QStringLiteral("document.writeln\\(\""),
                                     QRegularExpression::CaseInsensitiveOption),
                  QString());
        s.replace(QStringLiteral("\");"), QString());
        return s;
    };
    const QString alphabet = QStringLiteral("\\\"'x\n");
    int checked = 0;
    for (int length = 0; length <= 7; ++length) {
        QList<int> digits(length, 0);
        for (;;) {
            QString text;
            for (int d : digits)
                text += alphabet[d];
            QCOMPARE(jsToHtml(text), stepByStep(text));
            ++checked;
            int i = 0;
            // digits is a base-5 counter over alphabet; carrying out of the top digit ends the
            // length, and length 0 checks the empty text once.
            while (i < length && ++digits[i] == alphabet.size())
                digits[i++] = 0;
            if (i == length) break;
        }
    }
    QCOMPARE(checked, 97656); // 5^0 + ... + 5^7
    // Texts made of wrappers in every spelling the pattern takes or almost
    // takes, escapes and closings, at random.
    const QStringList tokens{QStringLiteral("document.writeln(\""),
                             QStringLiteral("DoCuMeNt.WrItElN(\""),
                             QStringLiteral("documentXwriteln(\""),
                             QStringLiteral("document\rwriteln(\""),
                             QStringLiteral("document\nwriteln(\""),
                             QStringLiteral("document中writeln(\""),
                             QStringLiteral("document\U0001F600writeln(\""),
                             QStringLiteral("document.writeln("),
                             QStringLiteral("document"),
                             QStringLiteral("writeln(\""),
                             QStringLiteral("\\"),
                             QStringLiteral("\""),
                             QStringLiteral("'"),
                             QStringLiteral("\");"),
                             QStringLiteral("d"),
                             QStringLiteral("\r\n")};
    QRandomGenerator rng(20261213);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // Up to 11 tokens per text, since bounded is exclusive.
        for (int k = int(rng.bounded(12)); k > 0; --k)
            text += tokens[int(rng.bounded(int(tokens.size())))];
        QCOMPARE(jsToHtml(text), stepByStep(text));
    }
    // Escapes around the wrapper and the closing.
    for (const QString& text :
         {QStringLiteral("document.writeln(\\\"a\\\\\");"),
          QStringLiteral("Document.WriteLn(\"\\\\\\\"\\');\\\");"),
          QStringLiteral("\")document.writeln(\";"), QStringLiteral("documentXwriteln(\"x")})
        QCOMPARE(jsToHtml(text), stepByStep(text));
}

void TestToolsLogic::md5_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << ""
                           << "D41D8CD98F00B204E9800998ECF8427E";
    QTest::newRow("abc") << "abc"
                         << "900150983CD24FB0D6963F7D28E17F72";
    QTest::newRow("leading space") << " abc"
                                   << "12CFAF7FD98F33BE8038B3D56C18F061";
    // Chinese text is hashed as its GBK bytes.
    QTest::newRow("chinese as gbk") << QStringLiteral("中") << "5301DA37E5FFCA1823A5CEF67488D4BF";
    QTest::newRow("mixed") << QStringLiteral("中文abc") << "EBEF11822AAF0AE4E960C880640587D2";
    // 56 bytes leave no room for the 8-byte length in the last 64-byte block, so padding needs one
    // more block; 120 and 184 hit the same point one and two blocks later.
    QTest::newRow("56 bytes") << QString(56, u'a') << "3B0C8AC703F828B04C6C197006D17218";
    QTest::newRow("120 bytes") << QString(120, u'a') << "5F61C0CCAD4CAC44C75FF505E1F1E537";
    QTest::newRow("184 bytes") << QString(184, u'a') << "63642B027EE89938C922722650F2EB9B";
}

void TestToolsLogic::md5() {
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(Md5_String_Calc(text, 32), digest);
    // The 16-character form is the middle of the 32, starting at hex digit 8.
    QCOMPARE(Md5_String_Calc(text, 16), digest.mid(8, 16));
}

void TestToolsLogic::md5Display() {
    // As these calls show, the second argument picks the 16-character form and the third picks
    // capitals; otherwise the digest is in lower case.
    QCOMPARE(::md5Display("abc", true, false), QStringLiteral("3cd24fb0d6963f7d"));
    QCOMPARE(::md5Display("abc", false, false), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(::md5Display("abc", false, true), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // Blank or empty input gives a null string, not a digest.
    QVERIFY(::md5Display("   ", false, true).isNull());
    QVERIFY(::md5Display("", true, false).isNull());
}

QTEST_GUILESS_MAIN(TestToolsLogic)
#include "test_tools_logic.moc"
