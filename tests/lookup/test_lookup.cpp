/*
 * Checks the lookup module's functions with no network involved: how a typed value is sorted into
 * blank, IP or host, mobile, or neither; the numeric rule behind the mobile case; the exact
 * request built for each kind; and how result text is cut from answer bodies. Each data function
 * feeds rows to the slot of the same name through QFETCH, so a new case is one more row. The last
 * test loads a user definitions file. It shows that the overloads taking definitions read that
 * file's markers, while the overloads without definitions keep the built-in wording.
 */
#include "lookup/lookup.h"

#include <QTemporaryDir>
#include <QtTest>

using lookup::Kind;

class TestLookup : public QObject {
    Q_OBJECT
private slots:
    // Rows fix the order of the rules. A dot makes Ip whatever else the value holds. A numeric
    // value with enough digits is Mobile, while ten plain digits are too few. Dashes, inner
    // spaces, letters, a doubled sign, a bare trailing exponent and a dotless word such as
    // localhost all fall to Neither.
    void classify_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind");
        QTest::newRow("nothing") << "" << int(Kind::Blank);
        QTest::newRow("dotted quad") << "8.8.8.8" << int(Kind::Ip);
        QTest::newRow("host name") << "www.example.com" << int(Kind::Ip);
        // A dot decides before anything else, even in a long number.
        QTest::newRow("number with a point") << "13800138000.5" << int(Kind::Ip);
        QTest::newRow("eleven digits") << "13800138000" << int(Kind::Mobile);
        QTest::newRow("twelve digits") << "013800138000" << int(Kind::Mobile);
        QTest::newRow("signed") << "+8613800138000" << int(Kind::Mobile);
        // An exponent form still counts as mobile, because the numeric rule accepts it.
        QTest::newRow("exponent") << "138001380e10" << int(Kind::Mobile);
        QTest::newRow("ten digits") << "1380013800" << int(Kind::Neither);
        QTest::newRow("dashes") << "138-0013-8000" << int(Kind::Neither);
        QTest::newRow("inner spaces") << "138 0013 8000" << int(Kind::Neither);
        QTest::newRow("letters") << "1380013800a" << int(Kind::Neither);
        QTest::newRow("two signs") << "+-13800138000" << int(Kind::Neither);
        QTest::newRow("exponent without digits") << "1380013800e" << int(Kind::Neither);
        // Only ASCII digits count, so the full-width form of the same number is rejected.
        QTest::newRow("full-width digits") << "１３８００１３８０００" << int(Kind::Neither);
        QTest::newRow("word") << "localhost" << int(Kind::Neither);
    }
    void classify() {
        QFETCH(QString, value);
        QFETCH(int, kind);
        // Kind is compared as an int because the data column stores it that way.
        QCOMPARE(int(lookup::classify(value)), kind);
    }

    // One point is allowed anywhere, even at either end, along with a leading sign and an exponent
    // with its own sign. A point or sign with no digit, a second point, and the empty string are
    // rejected.
    void numericRule_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("digits") << "123" << true;
        QTest::newRow("point inside") << "1.5" << true;
        QTest::newRow("leading point") << ".5" << true;
        QTest::newRow("trailing point") << "5." << true;
        QTest::newRow("minus and exponent") << "-1.5E-3" << true;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("point alone") << "." << false;
        QTest::newRow("sign alone") << "-" << false;
        QTest::newRow("empty") << "" << false;
    }
    void numericRule() {
        QFETCH(QString, value);
        QFETCH(bool, numeric);
        QCOMPARE(lookup::isNumeric(value), numeric);
    }

    // The IP request puts the value into the query unescaped, so the space in "a b.cn" stays as
    // typed, and it has no body and no extra headers. The mobile request is a form POST whose body
    // ends with the number. Its headers are one CR LF separated string with no trailing break.
    void requests() {
        const lookup::Request ip = lookup::ipRequest(QStringLiteral("a b.cn"));
        QCOMPARE(ip.url, QStringLiteral("http://www.ip138.com/ips.asp?ip=a b.cn&action=2"));
        QCOMPARE(ip.method, QStringLiteral("GET"));
        QVERIFY(ip.body.isEmpty());
        QVERIFY(ip.headers.isEmpty());

        const lookup::Request m = lookup::mobileRequest(QStringLiteral("13800138000"));
        QCOMPARE(m.url, QStringLiteral("http://www.chinamobile.com/newecare/NumberArea.do?"
                                       "act=commitService"));
        QCOMPARE(m.method, QStringLiteral("POST"));
        QCOMPARE(m.body, QByteArray("menuid=qryTelLocate&productID=BrandGotone&searchName=&search="
                                    "&qryNumber=13800138000"));
        QCOMPARE(m.headers,
                 QStringLiteral("Connection: Keep-Alive\r\n"
                                "Referer: http://www.chinamobile.com/newecare/NumberArea.do?"
                                "menuid=qryTelLocate&linkurl=null&productID=BrandGotone"
                                "&pageid=544220637\r\n"
                                "Content-Type: application/x-www-form-urlencoded"));
    }

    // The cuts on small bodies; the panel test runs the same on whole pages.
    void mobileCut_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("focus");
        const QString n = QStringLiteral("13800138000");
        const QString source = QStringLiteral("\r\n\r\n该数据从中国移动获取，保证准确。");
        // The text runs from the second occurrence of the number up to the cell end. The tab is
        // dropped, each &nbsp; becomes a space, and the source line is appended. Focus goes back
        // to the input.
        QTest::newRow("twice") << "x" + n + "...<td>" + n + "\t&nbsp;北京&nbsp;&nbsp;移动</td>"
                               << n + " 北京  移动" + source << true;
        // With a single occurrence there is no second hit, so the failure text is shown and focus
        // is left alone.
        QTest::newRow("once") << "<td>" + n + "</td>"
                              << "查找失败。" << false;
        QTest::newRow("absent") << "<td>nothing</td>"
                                << "查找失败。" << false;
        // The second search starts at the 11th character of the rest: an
        // occurrence that starts at or after it counts.
        QTest::newRow("right behind") << n + n + "</td>" << n + source << true;
        // When no </td> follows the second hit, nothing is cut and only the source line remains.
        QTest::newRow("no cell end") << n + " " + n + " 北京" << source << true;
        // A refusal phrase in the body wins over the occurrences of the number and gives the
        // invalid-number message.
        QTest::newRow("refused number") << "输入的手机号码为空或者不正确 " + n + n + "</td>"
                                        << "输入的手机号为空或者不是一个合法的手机号" << true;
    }
    void mobileCut() {
        QFETCH(QString, body);
        QFETCH(QString, text);
        QFETCH(bool, focus);
        // The number searched for is the one passed in, not one read from the body.
        const lookup::Result r = lookup::mobileResult(body, QStringLiteral("13800138000"));
        QCOMPARE(r.text, text);
        QCOMPARE(r.focusInput, focus);
    }

    void ipCut_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("focus");
        const QString source = QStringLiteral("\r\n\r\n该数据由国内著名网站获取，准确率99.9%");
        // Each list item becomes one line ending in CR LF. Items stop at the cell end, and the
        // source line follows.
        QTest::newRow("two items")
            << "<ul><li>本站主数据：北京 联通</li><li>参考数据一：北京</li></ul></td><td>x</td>"
            << "本站主数据：北京 联通\r\n参考数据一：北京\r\n" + source << false;
        // Without the result marker the not-found text is shown and focus moves to the input.
        QTest::newRow("no marker") << "<td>8.8.8.8</td>"
                                   << "没有查到。" << true;
        // Without a cell end no items are taken, so only the source line is left.
        QTest::newRow("no cell end") << "<li>本站主数据：北京</li>" << source << false;
    }
    void ipCut() {
        QFETCH(QString, body);
        QFETCH(QString, text);
        QFETCH(bool, focus);
        const lookup::Result r = lookup::ipResult(body);
        QCOMPARE(r.text, text);
        QCOMPARE(r.focusInput, focus);
    }

    // A user's engines.json follows a service that changed its page: the
    // new wording is read, the old one no more.
    void pagesReadAsTheDefinitionsSay() {
        QTemporaryDir dir;
        QFile user(dir.filePath(QStringLiteral("engines.json")));
        QVERIFY(user.open(QIODevice::WriteOnly));
        // The file overrides only two services: the IP result is now cut between resultStart and
        // resultEnd, and the mobile lookup gets one more invalid mark.
        user.write(R"({"services": {
            "lookup-ip": {"resultStart": "查询结果：", "resultEnd": "</p>"},
            "lookup-mobile": {"invalidMarks": ["号码有误"]}}})");
        user.close();
        const auto defs = services::Definitions::load(user.fileName());
        // The file must load with no problems recorded, or the checks below would not show the
        // override at work.
        QVERIFY(defs->problems().isEmpty());
        const QString page = QStringLiteral("<p>查询结果：北京市 电信</p>");
        QVERIFY(lookup::ipResult(*defs, page)
                    .text.startsWith(QStringLiteral("查询结果：北京市 电信\r\n")));
        // The overload without definitions keeps the built-in markers, so the same page gives
        // IpNotFound.
        QCOMPARE(lookup::ipResult(page).text, lookup::IpNotFound);
        QCOMPARE(
            lookup::mobileResult(*defs, QStringLiteral("号码有误"), QStringLiteral("13800138000"))
                .text,
            lookup::InvalidNumber);
        // The built-in mobile rules do not know the new mark either, so the body falls through to
        // SearchFailed.
        QCOMPARE(
            lookup::mobileResult(QStringLiteral("号码有误"), QStringLiteral("13800138000")).text,
            lookup::SearchFailed);
    }
};

// No widgets are used here, so the core application that this macro sets up is enough.
QTEST_GUILESS_MAIN(TestLookup)
#include "test_lookup.moc"
