#include "app/ini.h"
#include "app/paths.h"
#include "net/transferslot.h"
#include "services/pacing.h"

#include <QTemporaryDir>
#include <QtTest>

// The turns and back-offs per engine and the judgement of a transfer, on a
// clock the test sets, with a real config.ini.
class TestPacing : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    qint64 m_now = 1700000000000;
    services::Pacer& pacer() { return services::Pacer::instance(); }
    QString ini(const QString& key) const {
        return readIni(services::PacingSection, key, paths::configPath());
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        paths::init(m_dir.path());
    }
    void init() {
        QFile::remove(paths::configPath());
        pacer().reset();
        pacer().setClock([this] { return m_now; });
    }
    void cleanup() {
        pacer().setClock(nullptr);
        pacer().reset();
    }

    // What a transfer carries besides its page: a refusing status, the
    // address it ended on, a redirect it did not follow (relative too).
    void transfers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("blocked");
        const QString search = QStringLiteral("http://www.baidu.com/s?wd=site%3Aa.com");
        QTest::newRow("answer") << 200 << search << QByteArray() << false;
        QTest::newRow("error page") << 502 << search << QByteArray() << false;
        QTest::newRow("403") << 403 << search << QByteArray() << true;
        QTest::newRow("429") << 429 << search << QByteArray() << true;
        QTest::newRow("503") << 503 << search << QByteArray() << true;
        QTest::newRow("followed") << 200 << "https://wappass.baidu.com/static/captcha?x=1"
                                  << QByteArray() << true;
        QTest::newRow("not followed")
            << 302 << search << QByteArray("https://wappass.baidu.com/static/captcha") << true;
        QTest::newRow("elsewhere")
            << 302 << search << QByteArray("http://www.baidu.com/s?x=1") << false;
        // The verification path on the engine's own host.
        QTest::newRow("not followed, relative")
            << 302 << "http://wappass.baidu.com/" << QByteArray("/static/captcha") << true;
    }
    void transfers() {
        QFETCH(int, status);
        QFETCH(QString, url);
        QFETCH(QByteArray, location);
        QFETCH(bool, blocked);
        net::TransferResult r;
        r.outcome = net::Outcome::Answered;
        r.status = status;
        r.url = QUrl(url);
        if (!location.isEmpty()) r.headers.append({"Location", location});
        QCOMPARE(services::blockedTransfer(services::blockRuleOf("baidu-site"), r), blocked);
        // A service without a rule is never blocked.
        QVERIFY(!services::blockedTransfer(services::blockRuleOf("alexa-rank"), r));
    }

    // The turns of one engine come an interval apart from the first; other
    // engines and engines without an interval are not held up.
    void turns() {
        services::PacingSettings s;
        s.intervalsMs.insert("baidu", 200);
        pacer().setSettings(s);
        QCOMPARE(pacer().takeTurn("baidu"), 0);
        QCOMPARE(pacer().takeTurn("baidu"), 200);
        QCOMPARE(pacer().takeTurn("google"), 0);
        QCOMPARE(pacer().takeTurn("google"), 0);
        m_now += 50;
        QCOMPARE(pacer().takeTurn("baidu"), 350);
        m_now += 1000;
        QCOMPARE(pacer().takeTurn("baidu"), 0);
    }

    // A block holds the engine for the back-off, no longer, and no other.
    void backOff() {
        pacer().block("baidu");
        QCOMPARE(pacer().pausedUntil("baidu").toMSecsSinceEpoch(), m_now + 10 * 60 * 1000);
        QVERIFY(!pacer().pausedUntil("google").isValid());
        m_now += 10 * 60 * 1000 - 1;
        QVERIFY(pacer().pausedUntil("baidu").isValid());
        m_now += 1;
        QVERIFY(!pacer().pausedUntil("baidu").isValid());

        services::PacingSettings s;
        s.backOffMinutes = 2;
        pacer().setSettings(s);
        pacer().block("google");
        QCOMPARE(pacer().pausedUntil("google").toMSecsSinceEpoch(), m_now + 2 * 60 * 1000);
    }

    // The settings and the back-offs through config.ini; a file without the
    // section, or with broken figures, reads the defaults.
    void storedInConfig() {
        writeIni("common", "urls", "a.com", paths::configPath());
        services::PacingSettings read = services::PacingSettings::load(paths::configPath());
        QVERIFY(read.intervalsMs.isEmpty());
        QCOMPARE(read.backOffMinutes, 10);

        services::PacingSettings s;
        s.intervalsMs.insert("baidu", 1500);
        s.backOffMinutes = 30;
        QVERIFY(s.save(paths::configPath(), {"baidu", "google"}));
        QCOMPARE(ini("baidu_interval_ms"), QStringLiteral("1500"));
        QCOMPARE(ini("google_interval_ms"), QStringLiteral("0"));
        QCOMPARE(ini("backoff_minutes"), QStringLiteral("30"));
        read = services::PacingSettings::load(paths::configPath());
        QCOMPARE(read.intervalMs("baidu"), 1500);
        QCOMPARE(read.intervalMs("google"), 0);
        QCOMPARE(read.backOffMinutes, 30);
        // The pacer reads them at first use.
        pacer().reset();
        pacer().setClock([this] { return m_now; });
        QCOMPARE(pacer().takeTurn("baidu"), 0);
        QCOMPARE(pacer().takeTurn("baidu"), 1500);

        writeIni("pacing", "backoff_minutes", "ten", paths::configPath());
        writeIni("pacing", "baidu_interval_ms", "-5", paths::configPath());
        read = services::PacingSettings::load(paths::configPath());
        QCOMPARE(read.backOffMinutes, 10);
        QCOMPARE(read.intervalMs("baidu"), 0);

        // Back-offs: saved, read by the next process, dropped once run out.
        pacer().block("baidu");
        const QDateTime until = pacer().pausedUntil("baidu");
        QVERIFY(pacer().saveBackOffs(paths::configPath()));
        QVERIFY(ini("baidu_paused_until").endsWith(u'Z'));
        pacer().reset();
        pacer().setClock([this] { return m_now; });
        pacer().loadBackOffs(paths::configPath());
        QCOMPARE(pacer().pausedUntil("baidu"), until);
        QVERIFY(!pacer().pausedUntil("google").isValid());
        m_now = until.toMSecsSinceEpoch();
        QVERIFY(pacer().saveBackOffs(paths::configPath()));
        QCOMPARE(ini("baidu_paused_until"), QString());
        QCOMPARE(ini("backoff_minutes"), QStringLiteral("ten"));
    }
};

QTEST_MAIN(TestPacing)
#include "test_pacing.moc"
