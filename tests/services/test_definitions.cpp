/*
 * Tests services::Definitions, which loads the built-in service definitions and merges a user's
 * engines.json over them. It checks that the merge works field by field, that each fault becomes
 * one Problem carrying the absolute file path, the line, and service.field, and that faulty values
 * leave the built-in ones in place. It also checks that Definitions::current() is shared and
 * reports its problems only once, and that services::isBlocked reads each form of block. Finally,
 * it checks that site::SiteRules follows the loaded definitions, with one rules object per
 * Definitions.
 */
#include "app/paths.h"
#include "keyword/requests.h"
#include "net/hosts.h"
#include "services/definitions.h"
#include "services/slottable.h"
#include "site/parsers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using services::Definitions;

// m_dir lives as long as the test object, so every test writes its user file to the same
// engines.json path.
class TestDefinitions : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString userFile() const { return m_dir.filePath(QStringLiteral("engines.json")); }
    // Truncate matters because the rows differ in length: without it, a shorter file would keep
    // the tail of the previous row's longer one and stop being valid JSON.
    void writeUser(const QByteArray& text) {
        QFile f(userFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void builtInFileIsWholeAndNamesEveryService();
    void everyRequestHasItsDefinition();
    void userEntriesReplaceFieldByField();
    void brokenUserFile_data();
    void brokenUserFile();
    void currentIsTheFileBesideConfigAndReportsOnce();
    void blockForms_data();
    void blockForms();
    void readersFollowTheUserFile();
    void rulesAreMadeOncePerDefinitions();
};

// Loading with an empty path gives the built-in definitions alone, which must have no problems and
// must use only field names the validator knows.
void TestDefinitions::builtInFileIsWholeAndNamesEveryService() {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Definitions::builtInText(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const auto d = Definitions::load(QString());
    QVERIFY(d->version() >= 1);
    QVERIFY(d->problems().isEmpty());
    // The sixteen of the site overview and its PageRank, the seven keyword
    // engines, the front-page search, whois and the two lookups.
    QCOMPARE(d->names().size(), 28);
    for (const QString& name : d->names()) {
        const services::Definition* s = d->find(name);
        QVERIFY2(s && !s->engine.isEmpty() && !s->host.isEmpty(), qPrintable(name));
        for (const QString& field : s->fields.keys())
            QVERIFY2(Definitions::knownFields().contains(field), qPrintable(name + '.' + field));
    }
    // Baidu's verification page title is one of the built-in marks that read a page as a block.
    QVERIFY(d->find(QStringLiteral("baidu-site"))
                ->block.marks.contains(QStringLiteral("百度安全验证")));
    QVERIFY(!d->find(QStringLiteral("no-such-service")));
}

void TestDefinitions::everyRequestHasItsDefinition() {
    // The site overview's slots and the keyword engines find their entry, on
    // the host they ask.
    const auto d = Definitions::load(QString());
    // The slot table holds names as const char*, so each is converted from UTF-8 before the
    // lookup.
    for (const site::SiteSlot& slot : site::slotTable()) {
        const services::Definition* s = d->find(QString::fromUtf8(slot.name));
        QVERIFY2(s, slot.name);
        QCOMPARE(s->host, hosts::host(slot.service));
    }
    for (const keyword::EngineInfo& e : keyword::engines()) {
        const services::Definition* s = d->find(e.service);
        QVERIFY2(s, qPrintable(e.service));
        QCOMPARE(s->host, hosts::host(e.host));
    }
    QCOMPARE(d->find(QStringLiteral("pagerank"))->host, hosts::host(hosts::Role::GooglePageRank));
    QCOMPARE(d->find(QStringLiteral("whois"))->host, hosts::host(hosts::Role::Whois));
    QCOMPARE(d->find(QStringLiteral("lookup-ip"))->host, hosts::host(hosts::Role::IpLocation));
    QCOMPARE(d->find(QStringLiteral("lookup-mobile"))->host, hosts::host(hosts::Role::MobileArea));
}

// The user's entry names only host and block.marks, so everything else should come through from
// the built-in entry.
void TestDefinitions::userEntriesReplaceFieldByField() {
    writeUser(R"({"services": {"baidu-site": {"host": "www.example.cn",
                  "block": {"marks": ["请输入验证码"]}}}})");
    const auto d = Definitions::load(userFile());
    QVERIFY(d->problems().isEmpty());
    const services::Definition* s = d->find(QStringLiteral("baidu-site"));
    QCOMPARE(s->host, QStringLiteral("www.example.cn"));
    // Inside block the merge goes by key: marks is replaced as a whole list, not appended to, so
    // exactly one mark remains.
    QCOMPARE(s->block.marks, QStringList{QStringLiteral("请输入验证码")});
    // Fields the user's entry does not name stay built-in, in the block too.
    QCOMPARE(s->engine, QStringLiteral("baidu"));
    QVERIFY(s->block.statuses.contains(429));
    QVERIFY(!s->block.redirects.isEmpty());
    // Other entries are untouched.
    QCOMPARE(d->find(QStringLiteral("baidu-link"))->host, QStringLiteral("www.baidu.com"));
}

// Each row holds one fault, and its line counts from 1 across the \n breaks in the text. "where"
// is empty when JSON parsing itself fails, since no service is reached. "kept" shows whether the
// valid fields before the fault still apply: "a.cn" when host is read before the bad field, the
// built-in host when host itself is the fault or the file does not parse.
void TestDefinitions::brokenUserFile_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("where"); // service.field the problem names
    QTest::addColumn<QString>("kept");  // baidu-site's host afterwards

    QTest::newRow("not JSON") << QByteArray("{\"services\": {\n  \"baidu-site\": {\"host\": }\n}}")
                              << 2 << QString() << "www.baidu.com";
    QTest::newRow("unknown field, the rest taken")
        << QByteArray("{\"services\": {\n \"baidu-site\": {\n  \"host\": \"a.cn\",\n"
                      "  \"hots\": \"b.cn\"\n }\n}}")
        << 4 << "baidu-site.hots"
        << "a.cn";
    QTest::newRow("pattern that does not compile")
        << QByteArray("{\"services\": {\n \"baidu-site\": {\n  \"host\": \"a.cn\",\n"
                      "  \"block\": {\"redirects\": [\"(unclosed\"]}\n }\n}}")
        << 4 << "baidu-site.block.redirects"
        << "a.cn";
    QTest::newRow("wrong kind of value")
        << QByteArray("{\"services\": {\n \"baidu-site\": {\n  \"host\": 7\n }\n}}") << 3
        << "baidu-site.host"
        << "www.baidu.com";
    QTest::newRow("count pattern that does not compile")
        << QByteArray("{\"services\": {\n \"baidu-site\": {\n  \"host\": \"a.cn\",\n"
                      "  \"patterns\": [\"找到([0-9]+\"]\n }\n}}")
        << 4 << "baidu-site.patterns"
        << "a.cn";
    QTest::newRow("a way the readers do not know")
        << QByteArray("{\"services\": {\n \"baidu-site\": {\n  \"host\": \"a.cn\",\n"
                      "  \"decoding\": \"latin1\"\n }\n}}")
        << 4 << "baidu-site.decoding"
        << "a.cn";
    QTest::newRow("a header block the program has not")
        << QByteArray("{\"services\": {\n \"baidu-site\": {\n  \"host\": \"a.cn\",\n"
                      "  \"headers\": [\"{firefox}\"]\n }\n}}")
        << 4 << "baidu-site.headers"
        << "a.cn";
    // A misspelt service name is reported by itself, with no field, at the line of its key, and it
    // adds no new entry.
    QTest::newRow("unknown service")
        << QByteArray("{\"services\": {\n \"baidu-sight\": {\n  \"host\": \"a.cn\"\n }\n}}") << 2
        << "baidu-sight"
        << "www.baidu.com";
}

// Whatever the fault, the result keeps all 28 built-in names and baidu-site's redirect rules, so a
// broken file degrades to the built-in definitions rather than to gaps.
void TestDefinitions::brokenUserFile() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, where);
    QFETCH(QString, kept);
    writeUser(text);
    const auto d = Definitions::load(userFile());
    QCOMPARE(d->problems().size(), 1);
    const services::Problem& p = d->problems().first();
    QCOMPARE(p.file, QFileInfo(userFile()).absoluteFilePath());
    QCOMPARE(p.line, line);
    QCOMPARE(p.field.isEmpty() ? p.service : p.service + '.' + p.field, where);
    QVERIFY(p.toString().contains(QStringLiteral("第 %1 行").arg(line)));
    QCOMPARE(d->find(QStringLiteral("baidu-site"))->host, kept);
    // The broken value never replaces the built-in block rules.
    QVERIFY(!d->find(QStringLiteral("baidu-site"))->block.redirects.isEmpty());
    QCOMPARE(d->names().size(), 28);
}

// paths::init points the config directory at m_dir, so the user file the program looks for is the
// same engines.json that writeUser fills.
void TestDefinitions::currentIsTheFileBesideConfigAndReportsOnce() {
    paths::init(m_dir.path());
    QCOMPARE(Definitions::userFilePath(), QFileInfo(userFile()).absoluteFilePath());
    writeUser("{ not json");
    int reports = 0;
    services::setProblemReporter([&](const QList<services::Problem>& p) {
        ++reports;
        QCOMPARE(p.size(), 1);
    });
    // The reporter counts calls, so with one reload and two current() calls, a count of 1 shows
    // the problems are reported once per load, not once per use.
    Definitions::reload();
    const auto first = Definitions::current();
    const auto second = Definitions::current();
    QCOMPARE(first.get(), second.get());
    QCOMPARE(reports, 1);
    // The file is not JSON, so current() still answers from the built-in entries.
    QCOMPARE(first->find(QStringLiteral("rank-google"))->engine, QStringLiteral("google"));
    // The lambda captures the local "reports" by reference, so it is unset before reloading; later
    // loads must not call into this finished frame.
    services::setProblemReporter({});
    Definitions::reload();
}

// The rows cover each form a block takes: a mark in the page text, a Location header toward a
// verification host, a final URL after redirects were followed, and a status code. "page" is an
// ordinary result page with no mark.
void TestDefinitions::blockForms_data() {
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("finalUrl");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blocked");

    const QString page = QStringLiteral("<html>百度为您找到相关结果约1,230个</html>");
    QTest::newRow("a result page")
        << "baidu-site" << 200 << "http://www.baidu.com/s?wd=x" << QString() << page << false;
    QTest::newRow("Baidu's verification page")
        << "baidu-site" << 200 << "http://www.baidu.com/s?wd=x" << QString()
        << QStringLiteral("<title>百度安全验证</title>") << true;
    QTest::newRow("redirect to Baidu's verification host")
        << "rank-baidu" << 302 << "http://www.baidu.com/s"
        << "https://wappass.baidu.com/static/captcha" << QString() << true;
    QTest::newRow("followed to Google's sorry page")
        << "google-site" << 200 << "https://www.google.com.hk/sorry/index?continue=x" << QString()
        << QString() << true;
    QTest::newRow("Google's unusual traffic page")
        << "rank-google" << 200 << "http://www.google.com.hk/search" << QString()
        << "Our systems have detected unusual traffic from your computer network." << true;
    QTest::newRow("Sogou's anti-robot redirect")
        << "sogou-site" << 302 << "http://www.sogou.com/web"
        << "http://www.sogou.com/antispider/?from=%2Fweb" << QString() << true;
    QTest::newRow("too many requests")
        << "yahoo-site" << 429 << QString() << QString() << page << true;
    QTest::newRow("unavailable") << "rank-bing" << 503 << QString() << QString() << QString()
                                 << true;
    // Only the listed statuses count, so 404 is not read as a block while 429 and 503 are.
    QTest::newRow("not found is no block")
        << "rank-bing" << 404 << QString() << QString() << QString() << false;
}

// isBlocked sees the block rules, the status, the final URL, the Location header and the body text
// together; any one of them can make the answer true.
void TestDefinitions::blockForms() {
    QFETCH(QString, service);
    QFETCH(int, status);
    QFETCH(QString, finalUrl);
    QFETCH(QString, location);
    QFETCH(QString, text);
    QFETCH(bool, blocked);
    const auto d = Definitions::load(QString());
    const services::Definition* s = d->find(service);
    QVERIFY(s);
    QCOMPARE(services::isBlocked(s->block, status, finalUrl, location, text), blocked);
}

// A user's count pattern in the program's dialect ("\\uXXXX") is taken, and
// the readers read with it; what the user's file does not name reads as
// built in.
void TestDefinitions::readersFollowTheUserFile() {
    writeUser(R"({"services": {"baidu-site": {
                  "patterns": ["找到约\\s*([0-9]+)\\s*个[\\u4e00-\\u9fa5]+结果"]}}})");
    const auto d = Definitions::load(userFile());
    QVERIFY2(d->problems().isEmpty(), qPrintable(d->problems().value(0).toString()));
    // The whole built-in file taken as a user's file is taken as it stands.
    writeUser(Definitions::builtInText());
    QVERIFY(Definitions::load(userFile())->problems().isEmpty());
    const site::SiteRules& rules = site::SiteRules::of(*d);
    const QString newWording = QStringLiteral("百度为您找到约 2,468,000 个相关结果");
    // Slot 4 reads with the user's pattern, and the count comes back as "2468000", without the
    // thousands separators the page shows.
    const site::CountResult r = rules.parseCount(4, QString(newWording));
    QCOMPARE(r.outcome, site::Outcome::Found);
    QCOMPARE(r.value, QStringLiteral("2468000"));
    // The built-in rules do not read that wording; the other slot still
    // reads the old one.
    QCOMPARE(site::parseCount(4, newWording).outcome, site::Outcome::NotFound);
    // Slot 5 is not named in the user's file, so its built-in pattern still reads the older
    // wording.
    QCOMPARE(rules.parseCount(5, QStringLiteral("找到相关网页约1,234篇")).value,
             QStringLiteral("1234"));
}

// SiteRules::of returns the same object for the same Definitions, and a separate one for each
// load, even when both loads read the same content.
void TestDefinitions::rulesAreMadeOncePerDefinitions() {
    const auto a = Definitions::load(QString());
    const auto b = Definitions::load(QString());
    QCOMPARE(&site::SiteRules::of(*a), &site::SiteRules::of(*a));
    QVERIFY(&site::SiteRules::of(*a) != &site::SiteRules::of(*b));
    // builtIn() is the rules object made for Definitions::builtIn(), not a second copy.
    QCOMPARE(&site::SiteRules::builtIn(), &site::SiteRules::of(*Definitions::builtIn()));
}

QTEST_GUILESS_MAIN(TestDefinitions)
#include "test_definitions.moc"
