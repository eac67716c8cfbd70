/*
 * Drives update::Updater end to end against a FixtureProxy that answers the update host's version,
 * download and signature paths, with FakeDialogs and RecordingRunner recording error boxes,
 * started processes and quits. A check first fetches the announced version. Only when it is newer
 * does it download the program and then its signature file, and it hands over to the downloaded
 * file only if the signature checks out. Each row gets a fresh temporary directory that the
 * program's own temp directory lies inside, so every test can also demand that nothing is left
 * there and that the running executable is untouched after a refusal.
 */
#include "app/dialogs.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "recordingrunner.h"
#include "start/startup.h"
#include "testkey.h"
#include "update/download.h"
#include "update/signature.h"
#include "update/updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Reply = FixtureProxy::Reply;
// Registering Reply as a metatype lets the data tables use it as a column type and lets QFETCH
// read it back.
Q_DECLARE_METATYPE(FixtureProxy::Reply)

namespace {

// The reserved .invalid name never resolves in DNS, so the only answers come from the routes given
// to the proxy.
const QString UpdateHost = QStringLiteral("update.luocen.invalid");
const QString Connected = QStringLiteral("连接成功，获取版本...");
const QString Unreachable = QStringLiteral("无法连接到升级服务器。");
const QString Latest = QStringLiteral("已经是最新版本");
const QString Found = QStringLiteral("发现新版本，准备更新...");

// A file that is missing or cannot be opened reads as an empty array, so comparing it still gives
// a clear failure.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    // Fails on a short write as well as on a failed open, so the QVERIFY around it catches both.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A body sent in chunked framing while its header announces another length:
// what a download cut short looks like to the program when the transfer
// itself completes.
Reply announcing(qint64 announced, const QByteArray& body) {
    Reply r;
    // The chunk size is written in hex: a 5-byte body "hello" becomes "5\r\nhello\r\n0\r\n\r\n",
    // whatever length the header announces.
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
    // Deterministic bytes, so the same call always gives the same signature; someBytes(1499) is
    // exactly the first 1499 bytes of someBytes(1500).
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 31 + 7);
    return b;
}

// What an executable of the program looks like to the hand-over.
QByteArray programFile(const QByteArray& text) {
    // The magic is split into two literals because "\x7fELF" would read \x7fE as a single hex
    // escape; the explicit size 4 copies exactly those four bytes.
    return QByteArray("\x7f"
                      "ELF",
                      4) +
           text + QByteArray(100, '\0') + startup::programMarker();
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
    // Every statusChanged text, in the order the updater emitted it; cleared in init.
    QStringList m_statuses;
    std::unique_ptr<TestKey> m_key;
    // Path and contents of the running program, kept so that a refusal can be shown to leave it
    // unchanged.
    QString m_oldExe;
    QByteArray m_oldProgram;

    // The signature file of program released as 1.0.1, the version announced.
    QByteArray signatureOf(const QByteArray& program) const {
        // The name and version passed here match the default announcement in routeRelease, so a
        // check against these routes expects this signature to be valid.
        return m_key->signatureFile(QStringLiteral("tarnick"), QStringLiteral("1.0.1"), program);
    }

    void routeVersion(const Reply& reply) {
        m_proxy->route(UpdateHost, update::Updater::versionPath(), reply);
    }
    // The version reply always says 200; callers vary only the announced text, the download and
    // the signature replies.
    void routeRelease(const Reply& download, const Reply& signature,
                      const QByteArray& announced = "1.0.1") {
        routeVersion(Reply::ok(announced));
        m_proxy->route(UpdateHost, update::Updater::downloadPath(), download);
        m_proxy->route(UpdateHost, update::Updater::signaturePath(), signature);
    }
    // Everything in the program's temporary directory.
    QStringList leftovers() const {
        // Hidden and system entries are included so that no leftover escapes the comparison with
        // an empty list.
        return QDir(paths::tempDir())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The error box, nothing started, the program running, no file left.
    void verifyRefused() {
        // Waits up to 20 seconds for the single box, since the refusal may come after several
        // network round trips.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->shown.size(), 1, 20000);
        const dialogs::Message box = m_dialogs->shown[0];
        QCOMPARE(box.text, QStringLiteral("后台升级失败！\r\n请关闭网络加速软件\r\n"
                                          "或者等网速流畅后再试。"));
        QCOMPARE(box.icon, dialogs::Icon::Critical);
        QCOMPARE(box.buttons, dialogs::Buttons::Ok);
        // It belongs to the window that holds the updater.
        QCOMPARE(box.owner, static_cast<QObject*>(m_updater.get()));
        QVERIFY(m_runner->started.isEmpty());
        QCOMPARE(m_runner->quits, 0);
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(readFile(m_oldExe), m_oldProgram);
    }
    // Runs the check and waits until the slot has delivered n completions.
    void runCheck(int completions) {
        // The spy is attached before the check starts so that no completion is missed.
        QSignalSpy done(m_slot.get(), &net::TransferSlot::finished);
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), completions, 20000);
    }
    QStringList pathsAsked() const {
        QStringList out;
        // Only the path and query of each request are kept, in arrival order.
        for (const auto& r : m_proxy->requests())
            out << QString::fromLatin1(r.pathAndQuery);
        return out;
    }

private slots:
    // One key for the whole run: the tables sign with it before each row starts.
    void initTestCase() { m_key = std::make_unique<TestKey>(); }

    // Every row starts from scratch: a new directory, proxy, dialogs, runner, slot and updater,
    // all configured as version 1.0.0 with the test key.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The temporary directory of the program lies inside the test's own.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        paths::init(m_dir->path());
        QVERIFY(paths::tempDir().startsWith(m_dir->path()));

        // The running program, in a directory whose name has a space.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("my apps")));
        m_oldExe = m_dir->filePath(QStringLiteral("my apps/tarnick"));
        m_oldProgram = programFile("old program");
        // The file carries the ELF magic and the program marker, so the hand-over treats it as an
        // executable of this program.
        QVERIFY(writeFile(m_oldExe, m_oldProgram));

        m_proxy = std::make_unique<FixtureProxy>();
        m_proxy->install();
        m_dialogs = std::make_unique<FakeDialogs>();
        m_runner = std::make_unique<RecordingRunner>();
        m_slot = std::make_unique<net::TransferSlot>(0);
        m_slot->setObjectName(QStringLiteral("inetUpdate"));
        m_updater = std::make_unique<update::Updater>(m_slot.get());
        m_updater->setRunningVersion(QStringLiteral("1.0.0"));
        m_updater->setPublicKey(m_key->publicKey);
        m_updater->setRunner(m_runner.get());
        m_updater->setOwnExecutable(m_oldExe);
        m_statuses.clear();
        // Collects statuses through the signal instead of reading status() afterwards, so the
        // whole sequence can be compared.
        connect(m_updater.get(), &update::Updater::statusChanged, this,
                [this](const QString& s) { m_statuses << s; });
    }

    // The updater goes before the slot it was built on, and the directory goes last, after
    // everything that may hold files in it.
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
        // The request goes out through the proxy with an absolute URL, so the target shows the
        // host, the port 81 and the version path.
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
        // With no answer at all the updater emits no status; an empty body or an error page gives
        // Unreachable after Connected.
        QTest::newRow("no response at all") << Reply::fail() << none << 1 << QStringList();
        QTest::newRow("empty body")
            << Reply::ok("") << none << 1 << QStringList{Connected, Unreachable};
        QTest::newRow("error page") << Reply::withStatus(404, "<html>not found</html>") << none << 1
                                    << QStringList{Connected, Unreachable};
        QTest::newRow("same version")
            << Reply::ok("1.0.0") << none << 1 << QStringList{Connected, Latest};
        QTest::newRow("older version")
            << Reply::ok("0.9.9") << none << 1 << QStringList{Connected, Latest};
        // A version that cannot be read is treated like one that is not newer.
        QTest::newRow("unreadable version")
            << Reply::ok("1.x.2") << none << 1 << QStringList{Connected, Latest};
        Reply noLength;
        noLength.body = "5\r\nhello\r\n0\r\n\r\n";
        noLength.header("Transfer-Encoding", "chunked");
        // When the announced version is newer, the download is the second completion; a download
        // with no usable length ends quietly, without a box and without asking for the signature.
        QTest::newRow("download without length")
            << Reply::ok("1.0.1") << noLength << 2 << QStringList{Connected, Found};
        QTest::newRow("download of length 0")
            << Reply::ok("1.0.1") << announcing(0, "hello") << 2 << QStringList{Connected, Found};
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
        // None of these outcomes gets as far as asking for the signature.
        QVERIFY(!pathsAsked().contains(update::Updater::signaturePath()));
        if (completions == 2) QCOMPARE(m_slot->tag(), QStringLiteral("5"));
    }

    void downloadShowsProgressAndHandsOver_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("percents");
        QTest::addColumn<QString>("last");
        // The figures follow 1,024-byte steps against the announced size: 1024/1500 truncates to
        // 68 and 2048/1500 to 136.
        QTest::newRow("1,500 bytes") << 1500 << QStringList{"68%", "136%"} << "136%";
        // A last piece of one byte is written but not counted.
        QTest::newRow("1,025 bytes") << 1025 << QStringList{"99%"} << "99%";
        QTest::newRow("2,048 bytes") << 2048 << QStringList{"50%", "100%"} << "100%";
        // Only the first two figures are compared; the last is 40×1024/40000, which truncates to
        // 102.
        QTest::newRow("40,000 bytes") << 40000 << QStringList{"2%", "5%"} << "102%";
        // Larger than a slot keeps of an ordinary page.
        QTest::newRow("20 MB") << 20 * 1024 * 1024 << QStringList{"0%", "0%"} << "100%";
    }
    void downloadShowsProgressAndHandsOver() {
        QFETCH(int, size);
        QFETCH(QStringList, percents);
        QFETCH(QString, last);
        const QByteArray program = someBytes(size);
        routeRelease(binary(program), binary(signatureOf(program)));
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->quits, 1, 20000);

        // The signature is requested only after the download, and nothing else is asked for.
        QCOMPARE(pathsAsked(), QStringList({"/tarnick/tarnick.txt", "/tarnick/tarnick.rar",
                                            "/tarnick/tarnick.rar.sig"}));
        QStringList expected{Connected, Found, QStringLiteral("开始下载，文件大小：%1").arg(size)};
        for (const QString& p : percents)
            expected << QStringLiteral("  正在下载，已完成：") + p;
        // Only a prefix is compared, because larger downloads emit many more progress lines than
        // the table lists.
        QCOMPARE(m_statuses.mid(0, expected.size()), expected);
        QCOMPARE(m_statuses.last(), QStringLiteral("  正在下载，已完成：") + last);
        QVERIFY(m_dialogs->shown.isEmpty());

        // In a directory of its own, closed to everybody else.
        const QString target = m_updater->downloadTarget();
        const QFileInfo dir(QFileInfo(target).absolutePath());
        QCOMPARE(QFileInfo(target).fileName(), QStringLiteral("tarnick"));
        // The download's directory lies directly inside the program's temp directory, which ends
        // in a slash.
        QCOMPARE(dir.absolutePath() + QLatin1Char('/'), paths::tempDir());
        // The user bits are masked out, so only the owner, group and other bits are compared; the
        // owner must have all three and nobody else any.
        QCOMPARE(dir.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(readFile(target), program);
        // Executable for its owner and nobody else.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(target).permissions() &
                     (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | others),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(m_runner->started.size(), 1);
        QCOMPARE(m_runner->started[0].program, target);
        // The new file is started with "/update" and the path of the running program, which is
        // what the hand-over reads.
        QCOMPARE(m_runner->started[0].arguments, QStringList({"/update", m_oldExe}));
    }

    void newExecutableReplacesTheOldOne() {
        // The downloaded program leaves a mark when it is started.
        const QString marker = m_dir->filePath(QStringLiteral("started"));
        const QByteArray program =
            "#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n";
        routeRelease(binary(program), binary(signatureOf(program)));
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->started.size(), 1, 20000);

        // What the new instance does with the command line it was given.
        const RecordingRunner::Call call = m_runner->started[0];
        QVERIFY(startup::isHandOver(QStringList{call.program} + call.arguments));
        // runHandOver is run in-process with the recorded command line, standing in for the
        // started instance: it must copy the download over the old executable and then run it.
        QCOMPARE(startup::runHandOver(QStringList{call.program} + call.arguments, call.program), 0);
        QCOMPARE(readFile(m_oldExe), program);
        // The marker appears once the replaced executable has run, which may happen after
        // runHandOver returns, hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
        // The downloaded copy went once the replaced program ran.
        QCOMPARE(leftovers(), QStringList());
    }

    void failedDownloadEndsWithTheBox_data() {
        QTest::addColumn<Reply>("download");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<qint64>("maxBytes");
        const QByteArray program = someBytes(1500);
        // Every row except "over the size taken" keeps the updater's normal cap, so that only the
        // reply itself differs.
        const qint64 cap = update::MaxDownloadBytes;
        // Content-Length 1500, then 700 bytes and the connection closes.
        QTest::newRow("cut short") << Reply::truncated(program, 700) << 60000 << cap;
        QTest::newRow("connection closed unanswered") << Reply::fail() << 60000 << cap;
        QTest::newRow("refused, 403") << Reply::withStatus(403, "forbidden") << 60000 << cap;
        QTest::newRow("refused, 404 without body") << Reply::withStatus(404) << 60000 << cap;
        // The cap of 1000 is below the 1500 bytes sent, so a complete and otherwise valid reply is
        // still refused.
        QTest::newRow("over the size taken") << binary(program) << 60000 << qint64(1000);
        // The short slot timeout makes the silent server fail within a fraction of a second
        // instead of a minute.
        QTest::newRow("server silent, timed out") << Reply::stall() << 300 << cap;
        QTest::newRow("shorter than announced, chunked")
            << announcing(1500, program.left(1000)) << 60000 << cap;
        QTest::newRow("longer than announced, chunked")
            << announcing(1000, program) << 60000 << cap;
    }
    void failedDownloadEndsWithTheBox() {
        QFETCH(Reply, download);
        QFETCH(int, timeoutMs);
        QFETCH(qint64, maxBytes);
        // The signature is valid for 1500 bytes of someBytes, so each refusal here is down to the
        // download alone.
        routeRelease(download, binary(signatureOf(someBytes(1500))));
        m_slot->setTimeoutMs(timeoutMs);
        m_updater->setMaxDownloadBytes(maxBytes);
        m_updater->checkForUpdate();
        verifyRefused();
        QVERIFY(!pathsAsked().contains(update::Updater::signaturePath()));
        // Each failure happens after the download started, so Connected and Found always come
        // first.
        QCOMPARE(m_statuses.mid(0, 2), QStringList({Connected, Found}));
    }

    void uncheckedDownloadsAreRefused_data() {
        QTest::addColumn<Reply>("signature");
        const QByteArray program = someBytes(1500);
        const QByteArray good = signatureOf(program);
        // Signs the 1500-byte program minus its last byte: same prefix, different bytes.
        QTest::newRow("signature of other bytes") << binary(signatureOf(someBytes(1499)));
        QTest::newRow("signature missing") << Reply::withStatus(404);
        QTest::newRow("signed page behind an error status") << Reply::withStatus(500, good);
        QTest::newRow("signature server silent") << Reply::fail();
        QTest::newRow("signature file cut short") << binary(good.left(good.size() - 10));
        QTest::newRow("signature cut short by the server") << Reply::truncated(good, 100);
        QByteArray tampered = good;
        // Changes the version line of a genuine file, so its signature no longer matches.
        tampered.replace("version 1.0.1", "version 1.0.2");
        QTest::newRow("manifest changed after signing") << binary(tampered);
        QTest::newRow("bare signature of the bytes")
            << binary(m_key->sign(program)); // the former form is no longer taken
        QTest::newRow("a runtime package's signature") << binary(
            m_key->signatureFile(QStringLiteral("dotnetfx.exe"), QStringLiteral("1.0.1"), program));
        // A well-formed file signed by a fresh key that the updater was not given.
        QTest::newRow("another key") << binary(
            TestKey().signatureFile(QStringLiteral("tarnick"), QStringLiteral("1.0.1"), program));
        QTest::newRow("trailing line after the signature") << binary(good + "extra\n");
    }
    void uncheckedDownloadsAreRefused() {
        QFETCH(Reply, signature);
        routeRelease(binary(someBytes(1500)), signature);
        m_updater->checkForUpdate();
        verifyRefused();
        // Unlike the download failures, these rows get as far as asking for the signature.
        QVERIFY(pathsAsked().contains(update::Updater::signaturePath()));
    }

    void replayedOlderReleaseIsRefused_data() {
        // An older release with its genuine signature file, announced as new.
        QTest::addColumn<QByteArray>("announced");
        QTest::addColumn<QString>("signedVersion");
        QTest::newRow("the running version as 9.9.9") << QByteArray("9.9.9") << "1.0.0";
        QTest::newRow("an older one as 9.9.9") << QByteArray("9.9.9") << "0.9.7";
        QTest::newRow("an older one as 1.0.1") << QByteArray("1.0.1") << "0.9.7";
        // Each row has a genuine signature, but the signed version is either not newer than 1.0.0
        // or differs from the announced one.
        QTest::newRow("a newer one as another version") << QByteArray("9.9.9") << "1.0.1";
    }
    void replayedOlderReleaseIsRefused() {
        QFETCH(QByteArray, announced);
        QFETCH(QString, signedVersion);
        const QByteArray program = someBytes(2000);
        routeRelease(
            binary(program),
            binary(m_key->signatureFile(QStringLiteral("tarnick"), signedVersion, program)),
            announced);
        m_updater->checkForUpdate();
        verifyRefused();
    }

    void signatureIsCheckedOnTheFileThatStarts() {
        // Bytes changed on disk after the download are not what was signed.
        const QByteArray program = someBytes(1500);
        routeRelease(binary(program), binary(signatureOf(program)));
        connect(m_proxy.get(), &FixtureProxy::requestReceived, this,
                [this](const FixtureProxy::Request& r) {
                    // Only when the signature is requested is the downloaded file changed, so the
                    // bytes checked afterwards are not the bytes that were signed.
                    if (r.pathAndQuery != update::Updater::signaturePath().toLatin1()) return;
                    QFile f(m_updater->downloadTarget());
                    QVERIFY(f.open(QIODevice::Append));
                    f.write("!");
                });
        m_updater->checkForUpdate();
        verifyRefused();
    }

    void withoutReleaseKeyNothingIsFetched() {
        routeRelease(binary(someBytes(1500)), binary(signatureOf(someBytes(1500))));
        // The key is cleared after init set it; with no key the check stops before any request.
        m_updater->setPublicKey(QByteArray());
        m_updater->checkForUpdate();
        QCOMPARE(m_statuses, QStringList{QStringLiteral("未配置升级签名")});
        QVERIFY(!m_slot->isBusy());
        QCOMPARE(m_proxy->requestCount(), 0);
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    void thisBuildWithoutKeyFetchesNothing() {
        // The updater as the program makes it, with the key the build has.
        if (!update::releasePublicKey().isEmpty()) QSKIP("this build has a release key");
        routeRelease(binary(someBytes(1500)), binary(signatureOf(someBytes(1500))));
        // No setPublicKey call here, so this updater uses whatever key the build carries.
        update::Updater plain(m_slot.get());
        plain.setRunningVersion(QStringLiteral("1.0.0"));
        plain.setRunner(m_runner.get());
        plain.setOwnExecutable(m_oldExe);
        plain.checkForUpdate();
        QCOMPARE(plain.status(), QStringLiteral("未配置升级签名"));
        QVERIFY(!m_slot->isBusy());
        QCOMPARE(m_proxy->requestCount(), 0);
    }

    void installedPackageLeavesUpdatingToThePackageManager_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QString>("status");
        const QString managed = QStringLiteral("发现新版本，请用系统的软件包管理器升级");
        QTest::newRow("/usr, newer")
            << "/usr/bin/tarnick" << QByteArray("1.0.1") << true << managed;
        QTest::newRow("/opt, newer")
            << "/opt/tarnick/tarnick" << QByteArray("1.0.1") << true << managed;
        QTest::newRow("/usr, newer, no key")
            << "/usr/bin/tarnick" << QByteArray("1.0.1") << false << managed;
        // Managed installs under /usr or /opt only ever fetch the version, and do so even without
        // a key, unlike the local install in withoutReleaseKeyNothingIsFetched.
        QTest::newRow("/usr, same") << "/usr/bin/tarnick" << QByteArray("1.0.0") << true << Latest;
    }
    void installedPackageLeavesUpdatingToThePackageManager() {
        QFETCH(QString, executable);
        QFETCH(QByteArray, version);
        QFETCH(bool, withKey);
        QFETCH(QString, status);
        const QByteArray program = someBytes(1500);
        routeRelease(binary(program), binary(signatureOf(program)), version);
        m_updater->setOwnExecutable(executable);
        if (!withKey) m_updater->setPublicKey(QByteArray());
        runCheck(1);
        QCOMPARE(m_statuses, QStringList({Connected, status}));
        QCOMPARE(pathsAsked(), QStringList{update::Updater::versionPath()});
        QVERIFY(!m_slot->isBusy());
        QVERIFY(m_runner->started.isEmpty());
        QCOMPARE(leftovers(), QStringList());
    }

    void failedStartKeepsTheProgramRunning() {
        const QByteArray program = someBytes(1500);
        routeRelease(binary(program), binary(signatureOf(program)));
        // The runner reports a failed start, so the updater must show its box, not quit, and
        // remove the download.
        m_runner->startSucceeds = false;
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->shown.size(), 1, 20000);
        QCOMPARE(m_runner->started.size(), 1);
        QCOMPARE(m_runner->quits, 0);
        QCOMPARE(leftovers(), QStringList());
    }

    void eachDownloadHasADirectoryOfItsOwn() {
        // The name every instance once shared stays untouched, whatever lies
        // there, and two downloads never write to the same place.
        const QString shared = paths::tempDir() + QStringLiteral("tarnick");
        // A file at the old shared name must survive both downloads.
        QVERIFY(writeFile(shared, "another instance's download"));
        const QByteArray program = someBytes(1500);
        routeRelease(binary(program), binary(signatureOf(program)));
        m_updater->checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->quits, 1, 20000);
        const QString first = m_updater->downloadTarget();

        net::TransferSlot otherSlot(0);
        // A second updater on its own slot shares the runner, so its successful hand-over brings
        // quits to 2 and adds started[1].
        update::Updater other(&otherSlot);
        other.setRunningVersion(QStringLiteral("1.0.0"));
        other.setPublicKey(m_key->publicKey);
        other.setRunner(m_runner.get());
        other.setOwnExecutable(m_oldExe);
        other.checkForUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->quits, 2, 20000);

        QCOMPARE(readFile(shared), QByteArray("another instance's download"));
        QVERIFY(first != shared);
        QVERIFY(QFileInfo(first).absolutePath() !=
                QFileInfo(other.downloadTarget()).absolutePath());
        QCOMPARE(m_runner->started[0].program, first);
        QCOMPARE(m_runner->started[1].program, other.downloadTarget());
        QCOMPARE(readFile(first), program);
        QCOMPARE(readFile(other.downloadTarget()), program);
    }

    void cancelWhileCheckingStopsQuietly() {
        // The main window's unload cancels the update slot and drops the
        // updater; a download waiting for its signature at that moment goes
        // no further and leaves nothing behind.
        const QByteArray program = someBytes(5000);
        // The signature reply is held back for 2 seconds, so the check sits waiting for it after
        // the download has finished.
        routeRelease(binary(program), Reply::delayed(2000, signatureOf(program)));
        m_updater->checkForUpdate();
        // Three requests mean the version, the download and the pending signature have all been
        // asked for.
        QTRY_VERIFY_WITH_TIMEOUT(m_proxy->requestCount() == 3, 20000);
        // 1024 of 5000 bytes gives the 20% line, showing that the download was under way.
        QVERIFY(m_statuses.contains(QStringLiteral("  正在下载，已完成：20%")));
        QVERIFY(!leftovers().isEmpty());
        m_slot->cancel();
        m_updater.reset();
        // Destroying the updater alone must remove the downloaded file, before the signature ever
        // arrives.
        QCOMPARE(leftovers(), QStringList());
        // Waiting longer than the 2-second delay shows that a late signature reply starts nothing
        // and shows no box.
        QTest::qWait(2500); // well past the signature
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(m_runner->started.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
