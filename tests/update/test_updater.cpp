#include "app/dialogs.h"
#include "app/paths.h"
#include "app/startup.h"
#include "fakedialogs.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "recordingrunner.h"
#include "update/updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sodium.h>

using Reply = FixtureProxy::Reply;
Q_DECLARE_METATYPE(FixtureProxy::Reply)

namespace {

const QString UpdateHost = QStringLiteral("update.luocen.invalid");
const QString Connected = QStringLiteral("连接成功，获取版本...");
const QString Unreachable = QStringLiteral("无法连接到升级服务器。");
const QString Latest = QStringLiteral("已经是最新版本");
const QString Found = QStringLiteral("发现新版本，准备更新...");

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A body sent in chunked framing while its header announces another length:
// what a download cut short looks like to the program when the transfer
// itself completes.
Reply announcing(qint64 announced, const QByteArray& body) {
    Reply r;
    r.body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    r.header("Content-Length", QByteArray::number(announced));
    r.header("Transfer-Encoding", "chunked");
    return r;
}

Reply binary(const QByteArray& body) {
    return Reply::ok(body, "application/octet-stream");
}

QByteArray someBytes(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 31 + 7);
    return b;
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FixtureProxy> m_proxy;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<RecordingRunner> m_runner;
    std::unique_ptr<net::TransferSlot> m_slot;
    std::unique_ptr<update::Updater> m_updater;
    QStringList m_statuses;
    QByteArray m_publicKey;
    QByteArray m_secretKey;
    QString m_oldExe;

    QByteArray sign(const QByteArray& data, const QByteArray& secretKey) const {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }
    QByteArray sign(const QByteArray& data) const { return sign(data, m_secretKey); }

    void routeVersion(const Reply& reply) {
        m_proxy->route(UpdateHost, update::Updater::versionPath(), reply);
    }
    void routeRelease(const Reply& download, const Reply& signature) {
        routeVersion(Reply::ok("1.0.1"));
        m_proxy->route(UpdateHost, update::Updater::downloadPath(), download);
        m_proxy->route(UpdateHost, update::Updater::signaturePath(), signature);
    }
    // Runs the check and waits until the slot has delivered n completions.
    void runCheck(int completions) {
        QSignalSpy done(m_slot.get(), &net::TransferSlot::stateChanged);
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), completions, 20000);
    }
    QStringList pathsAsked() const {
        QStringList out;
        for (const auto& r : m_proxy->requests())
            out << QString::fromLatin1(r.pathAndQuery);
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The temporary directory of the program lies inside the test's own.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        paths::init(m_dir->path());
        QVERIFY(paths::tempDir().startsWith(m_dir->path()));

        m_publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
        m_secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(m_publicKey.data()),
                            reinterpret_cast<unsigned char*>(m_secretKey.data()));

        // The running program, in a directory whose name has a space.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("my apps")));
        m_oldExe = m_dir->filePath(QStringLiteral("my apps/tarnick"));
        QVERIFY(writeFile(m_oldExe, "old program"));

        m_proxy = std::make_unique<FixtureProxy>();
        m_proxy->install();
        m_dialogs = std::make_unique<FakeDialogs>();
        m_runner = std::make_unique<RecordingRunner>();
        m_slot = std::make_unique<net::TransferSlot>(0);
        m_slot->setObjectName(QStringLiteral("inetUpdate"));
        m_updater = std::make_unique<update::Updater>(m_slot.get());
        m_updater->setRunningVersion(QStringLiteral("1.0.0"));
        m_updater->setPublicKey(m_publicKey);
        m_updater->setRunner(m_runner.get());
        m_updater->setOwnExecutable(m_oldExe);
        m_statuses.clear();
        connect(m_updater.get(), &update::Updater::statusChanged, this,
                [this](const QString& s) { m_statuses << s; });
    }

    void cleanup() {
        m_updater.reset();
        m_slot.reset();
        m_runner.reset();
        m_dialogs.reset();
        m_proxy.reset();
        m_dir.reset();
    }

    void versionRequestGoesToPort81() {
        routeVersion(Reply::ok("1.0.0"));
        runCheck(1);
        const auto requests = m_proxy->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].target,
                 QByteArray("http://update.luocen.invalid:81/tarnick/tarnick.txt"));
        QCOMPARE(m_slot->tag(), QStringLiteral("1"));
        QCOMPARE(m_statuses, QStringList({Connected, Latest}));
        QCOMPARE(m_updater->status(), Latest);
    }

    void statusOfEachOutcome_data() {
        QTest::addColumn<Reply>("version");
        QTest::addColumn<Reply>("download");
        QTest::addColumn<int>("completions");
        QTest::addColumn<QStringList>("statuses");
        const Reply none = Reply::withStatus(500);
        QTest::newRow("no response at all") << Reply::fail() << none << 1 << QStringList();
        QTest::newRow("empty body")
            << Reply::ok("") << none << 1 << QStringList{Connected, Unreachable};
        QTest::newRow("error page") << Reply::withStatus(404, "<html>not found</html>") << none << 1
                                    << QStringList{Connected, Unreachable};
        QTest::newRow("same version")
            << Reply::ok("1.0.0") << none << 1 << QStringList{Connected, Latest};
        QTest::newRow("older version")
            << Reply::ok("0.9.9") << none << 1 << QStringList{Connected, Latest};
        QTest::newRow("unreadable version")
            << Reply::ok("1.x.2") << none << 1 << QStringList{Connected, Latest};
        Reply noLength;
        noLength.body = "5\r\nhello\r\n0\r\n\r\n";
        noLength.header("Transfer-Encoding", "chunked");
        QTest::newRow("download without length")
            << Reply::ok("1.0.1") << noLength << 2 << QStringList{Connected, Found};
        QTest::newRow("download of length 0")
            << Reply::ok("1.0.1") << announcing(0, "hello") << 2 << QStringList{Connected, Found};
        QTest::newRow("download cut off")
            << Reply::ok("1.0.1") << Reply::truncated(someBytes(1500), 700) << 2
            << QStringList{Connected, Found};
    }
    void statusOfEachOutcome() {
        QFETCH(Reply, version);
        QFETCH(Reply, download);
        QFETCH(int, completions);
        QFETCH(QStringList, statuses);
        routeVersion(version);
        m_proxy->route(UpdateHost, update::Updater::downloadPath(), download);
        runCheck(completions);
        QCOMPARE(m_statuses, statuses);
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(m_runner->started.isEmpty());
        QVERIFY(!pathsAsked().contains(update::Updater::signaturePath()));
        if (completions == 2) QCOMPARE(m_slot->tag(), QStringLiteral("5"));
    }

    void downloadShowsProgressAndHandsOver_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("percents");
        QTest::addColumn<QString>("last");
        QTest::newRow("1,500 bytes") << 1500 << QStringList{"68%", "136%"} << "136%";
        // A last piece of one byte is written but not counted.
        QTest::newRow("1,025 bytes") << 1025 << QStringList{"99%"} << "99%";
        QTest::newRow("2,048 bytes") << 2048 << QStringList{"50%", "100%"} << "100%";
        QTest::newRow("40,000 bytes") << 40000 << QStringList{"2%", "5%"} << "102%";
        // Larger than a slot keeps of an ordinary page.
        QTest::newRow("20 MB") << 20 * 1024 * 1024 << QStringList{"0%", "0%"} << "100%";
    }
    void downloadShowsProgressAndHandsOver() {
        QFETCH(int, size);
        QFETCH(QStringList, percents);
        QFETCH(QString, last);
        const QByteArray program = someBytes(size);
        routeRelease(binary(program), binary(sign(program)));
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->quits, 1, 20000);

        QCOMPARE(pathsAsked(), QStringList({"/tarnick/tarnick.txt", "/tarnick/tarnick.rar",
                                            "/tarnick/tarnick.rar.sig"}));
        QStringList expected{Connected, Found, QStringLiteral("开始下载，文件大小：%1").arg(size)};
        for (const QString& p : percents)
            expected << QStringLiteral("  正在下载，已完成：") + p;
        QCOMPARE(m_statuses.mid(0, expected.size()), expected);
        QCOMPARE(m_statuses.last(), QStringLiteral("  正在下载，已完成：") + last);
        QVERIFY(m_dialogs->shown.isEmpty());

        const QString target = update::Updater::downloadTarget();
        QCOMPARE(target, paths::tempDir() + QStringLiteral("tarnick"));
        QCOMPARE(readFile(target), program);
        // Executable for its owner and nobody else.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(target).permissions() &
                     (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | others),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(m_runner->started.size(), 1);
        QCOMPARE(m_runner->started[0].program, target);
        QCOMPARE(m_runner->started[0].arguments, QStringList({"/update", m_oldExe}));
    }

    void newExecutableReplacesTheOldOne() {
        // The downloaded program leaves a mark when it is started.
        const QString marker = m_dir->filePath(QStringLiteral("started"));
        const QByteArray program =
            "#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n";
        routeRelease(binary(program), binary(sign(program)));
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->started.size(), 1, 20000);

        // What the new instance does with the command line it was given.
        const RecordingRunner::Call call = m_runner->started[0];
        QVERIFY(startup::isHandOver(QStringList{call.program} + call.arguments));
        QCOMPARE(startup::runHandOver(QStringList{call.program} + call.arguments, call.program), 0);
        QCOMPARE(readFile(m_oldExe), program);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
    }

    void unsafeDownloadsAreRefused_data() {
        QTest::addColumn<Reply>("download");
        QTest::addColumn<Reply>("signature");
        QTest::addColumn<bool>("signatureAsked");
        const QByteArray program = someBytes(1500);
        QTest::newRow("shorter than announced")
            << announcing(1500, program.left(1000)) << Reply::withStatus(404) << false;
        QTest::newRow("longer than announced")
            << announcing(1000, program) << Reply::withStatus(404) << false;
        QTest::newRow("signature of other bytes")
            << binary(program) << binary(QByteArray(64, 'x')) << true;
        QTest::newRow("signature missing") << binary(program) << Reply::withStatus(404) << true;
        QTest::newRow("signature server silent") << binary(program) << Reply::fail() << true;
        QTest::newRow("signature cut short")
            << binary(program) << binary(QByteArray(63, 'x')) << true;
    }
    void unsafeDownloadsAreRefused() {
        QFETCH(Reply, download);
        QFETCH(Reply, signature);
        QFETCH(bool, signatureAsked);
        routeRelease(download, signature);
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->shown.size(), 1, 20000);

        const dialogs::Message box = m_dialogs->shown[0];
        QCOMPARE(box.text, QStringLiteral("后台升级失败！\r\n请关闭网络加速软件\r\n"
                                          "或者等网速流畅后再试。"));
        QCOMPARE(box.icon, dialogs::Icon::Critical);
        QCOMPARE(box.buttons, dialogs::Buttons::Ok);
        QCOMPARE(pathsAsked().contains(update::Updater::signaturePath()), signatureAsked);
        // Nothing was started, the program goes on, and the unchecked file is gone.
        QVERIFY(m_runner->started.isEmpty());
        QCOMPARE(m_runner->quits, 0);
        QVERIFY(!QFileInfo::exists(update::Updater::downloadTarget()));
        QCOMPARE(readFile(m_oldExe), QByteArray("old program"));
    }

    void signatureFromAnotherKeyIsRefused() {
        QByteArray otherPublic(crypto_sign_PUBLICKEYBYTES, '\0');
        QByteArray otherSecret(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(otherPublic.data()),
                            reinterpret_cast<unsigned char*>(otherSecret.data()));
        const QByteArray program = someBytes(3000);
        routeRelease(binary(program), binary(sign(program, otherSecret)));
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->shown.size(), 1, 20000);
        QVERIFY(m_runner->started.isEmpty());
        QCOMPARE(m_runner->quits, 0);
    }

    void failedStartKeepsTheProgramRunning() {
        const QByteArray program = someBytes(1500);
        routeRelease(binary(program), binary(sign(program)));
        m_runner->startSucceeds = false;
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->shown.size(), 1, 20000);
        QCOMPARE(m_runner->started.size(), 1);
        QCOMPARE(m_runner->quits, 0);
    }

    void leftoverTargetIsReplaced() {
        // Whatever lies at the target (a read-only file, a link elsewhere) is
        // replaced, never written through.
        const QString target = update::Updater::downloadTarget();
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
        QVERIFY(writeFile(elsewhere, "not yours"));
        QVERIFY(QFile::link(elsewhere, target));
        const QByteArray program = someBytes(1500);
        routeRelease(binary(program), binary(sign(program)));
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->quits, 1, 20000);
        QCOMPARE(readFile(elsewhere), QByteArray("not yours"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(readFile(target), program);
    }

    void cancelDuringDownloadStopsQuietly() {
        // The main window's unload cancels the update slot; a download being
        // written at that moment goes no further.
        const QByteArray program = someBytes(5000);
        routeRelease(binary(program), binary(sign(program)));
        connect(m_updater.get(), &update::Updater::statusChanged, this, [this](const QString& s) {
            if (s.endsWith(QStringLiteral("20%"))) m_slot->cancel();
        });
        m_updater->checkForUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(m_statuses.contains(QStringLiteral("  正在下载，已完成：20%")),
                                 20000);
        QTRY_VERIFY(!QFileInfo::exists(update::Updater::downloadTarget()));
        QCOMPARE(m_statuses.last(), QStringLiteral("  正在下载，已完成：20%"));
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(m_runner->started.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
