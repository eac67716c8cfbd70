/*
 * Tests RuntimeDownloadWindow, the window that downloads, verifies, unpacks and installs a
 * package, through what a user sees and does. A FakeHost supplies the restart address and the slot
 * group that holds slot 17. FixtureProxy answers the download host, FakeDialogs records message
 * boxes and returns preset answers, and RecordingRunner swaps the unpack and install programs for
 * scripts that log their arguments. Tests click named controls and wait for the bar's caption,
 * then check requests, files under the temporary directory, programs run, restarts and dialogs.
 * The last test reaches the window through MainWindow.
 */
#include "app/dialogs.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "fakehost.h"
#include "fixtureproxy.h"
#include "net/transferslot.h"
#include "recordingrunner.h"
#include "testkey.h"
#include "ui/layout.h"
#include "ui/textprogressbar.h"
#include "update/runtime.h"
#include "update/runtimedownloadwindow.h"
#include "update/updater.h"
#include "window/mainwindow.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using Reply = FixtureProxy::Reply;

namespace {

// The same host and package paths as in the engine tests; Option1 maps to Path32 and Option2 to
// Path64.
const QString DownloadHost = QStringLiteral("download.microsoft.com");
const QString Path32 =
    QStringLiteral("/download/5/6/7/567758a3-759e-473e-bf8f-52154438565a/dotnetfx.exe");
const QString Path64 =
    QStringLiteral("/download/a/3/f/a3f1bf98-18f3-4036-9b68-8e6de530ce0a/NetFx64.exe");
// The expected text of the question shown when a download's length differs from the one announced;
// answering Yes downloads again.
const QString Retry = QStringLiteral("下载到的文件大小似乎和原本大小不一致\r\n"
                                     "如果多次出现此问题，多数是因为网速过慢引起的\r\n"
                                     "可以尝试换个时段再下载。是否重新下载？");
// The expected text of the closing message, shown with a single Ok button once the user declines
// another try.
const QString Apology =
    QStringLiteral("抱歉，您遇到的问题似乎仍然没有解决。\r\n"
                   "将此问题反映给软件作者，有助于提高软件质量，方便您的使用\r\n"
                   "本工具下方有作者联系方式，在此表示感谢。");

// Empty when the file cannot be opened, so a log that was never written compares unequal to any
// expected content.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates the file and writes every byte, or returns false. Permissions are applied only when
// some are given; the empty default leaves the file as it was created.
bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions perms = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    f.close();
    return perms == QFile::Permissions() || QFile::setPermissions(path, perms);
}

Reply binary(const QByteArray& body) {
    return Reply::ok(body, "application/octet-stream");
}

// Announces one length and sends another body in chunked framing.
Reply announcing(qint64 announced, const QByteArray& body) {
    // The same chunked framing as in the engine tests: the body ends at the zero chunk, whatever
    // Content-Length says.
    Reply r;
    r.body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    r.header("Content-Length", QByteArray::number(announced));
    r.header("Transfer-Encoding", "chunked");
    return r;
}

// Receives the URLs QDesktopServices hands over once this object is registered as the http
// handler, so no browser opens. The slot must be named open to match that registration.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class TestRuntimeWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FixtureProxy> m_proxy;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<RecordingRunner> m_runner;
    std::unique_ptr<FakeHost> m_host;
    // A QPointer, so it reads null after the window deletes itself on close or cancel.
    QPointer<RuntimeDownloadWindow> m_window;
    QString m_ownExe;
    std::unique_ptr<TestKey> m_key;

    // Creates the window on the fake host for the given system bitness, gives it the runner, the
    // program's own executable path and the key, and shows it. Tests can still replace the key
    // afterwards.
    RuntimeDownloadWindow* open(bool is64Bit) {
        m_window = new RuntimeDownloadWindow(m_host.get(), is64Bit);
        m_window->setRunner(m_runner.get());
        m_window->setOwnExecutable(m_ownExe);
        m_window->setPublicKey(m_key->publicKey);
        m_window->show();
        return m_window;
    }
    // Looks a child up by object name; a missing one aborts the whole run with its name instead of
    // crashing on null.
    template <class T> T* control(const char* name) const {
        T* c = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!c) qFatal("no control %s", name);
        return c;
    }
    TextProgressBar* bar() const { return control<TextProgressBar>("Pb1"); }
    // The transfer slot the window is expected to use on its host.
    net::TransferSlot* slot17() const { return m_host->siteSlotGroup.at(17); }
    // paths::tempDir() ends in a slash, so plain concatenation gives a path inside it.
    QString temp(const QString& name) const { return paths::tempDir() + name; }
    // The package at path with its signature file beside it.
    void routeSigned(const QString& path, const QByteArray& package) {
        m_proxy->route(DownloadHost, path, binary(package));
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        m_proxy->route(DownloadHost, path + QStringLiteral(".sig"),
                       binary(m_key->signatureFile(name, QStringLiteral("2.0.50727"), package)));
    }
    QStringList leftovers() const {
        return QDir(paths::tempDir())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Unlike in the engine tests, repeated requests are kept, so a retry shows up as a second
    // entry.
    QStringList pathsAsked() const {
        QStringList out;
        for (const auto& r : m_proxy->requestsTo(DownloadHost))
            out << QString::fromLatin1(r.pathAndQuery);
        return out;
    }
    // A stand-in for a step of the installation: logs its arguments, exits with code.
    QString standIn(const QString& name, int code) const {
        // Writes a shell script that prints each of its arguments on its own line into name.log
        // beside it and then exits with code. It gets owner read, write and execute.
        const QString path = m_dir->filePath(name);
        const QByteArray log = QFile::encodeName(m_dir->filePath(name + QStringLiteral(".log")));
        writeFile(path,
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\nexit " +
                      QByteArray::number(code) + "\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The arguments the script of that name was last given, one per line, or empty if it never
    // ran.
    QByteArray standInLog(const QString& name) const {
        return readFile(m_dir->filePath(name + QStringLiteral(".log")));
    }

private slots:
    // Fonts are set once for every window built below; one key pair serves all tests.
    void initTestCase() {
        layout::setUpFonts();
        m_key = std::make_unique<TestKey>();
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // TMPDIR and paths::init both point at the fresh directory; the check keeps leftovers()
        // from looking at a temporary directory elsewhere.
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        paths::init(m_dir->path());
        QVERIFY(paths::tempDir().startsWith(m_dir->path()));
        m_ownExe = m_dir->filePath(QStringLiteral("tarnick"));
        m_proxy = std::make_unique<FixtureProxy>();
        m_proxy->install();
        m_dialogs = std::make_unique<FakeDialogs>();
        m_runner = std::make_unique<RecordingRunner>();
        m_host = std::make_unique<FakeHost>();
        // The restart argument is built from the host's address.
        m_host->address = QStringLiteral("www.example.com");
    }

    // The window is deleted first, before the host whose slot group it used.
    void cleanup() {
        delete m_window;
        m_host.reset();
        m_runner.reset();
        m_dialogs.reset();
        m_proxy.reset();
        m_dir.reset();
    }

    void opensWithTheSystemsPlatform_data() {
        QTest::addColumn<bool>("is64Bit");
        QTest::newRow("32-bit system") << false;
        QTest::newRow("64-bit system") << true;
    }
    // Checks the starting state for each bitness: the detected label, the matching radio button
    // checked, the first caption and every fixed text.
    void opensWithTheSystemsPlatform() {
        QFETCH(bool, is64Bit);
        open(is64Bit);
        QCOMPARE(m_window->objectName(), QStringLiteral("frmDown"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("下载.NET Framework 2.0"));
        QCOMPARE(control<QLabel>("lblver")->text(), is64Bit ? QStringLiteral("64位") : "32位");
        QCOMPARE(control<QRadioButton>("Option1")->isChecked(), !is64Bit);
        QCOMPARE(control<QRadioButton>("Option2")->isChecked(), is64Bit);
        QCOMPARE(bar()->caption(), QStringLiteral("点击“开始下载”开始下载"));

        QCOMPARE(control<QGroupBox>("Frame2")->title(), QStringLiteral("友情提示"));
        QCOMPARE(control<QLabel>("Label3")->text(),
                 QStringLiteral("通过下载并安装.NET Framework 2.0或更高版本，可以解决无法查询"
                                "Google PR值的问题。现在将从微软官方下载，所以可以保证您计算机的"
                                "安全。安装过程需要花费几分钟的时间，请耐心等待。安装完成后，本软"
                                "件自动重启。"));
        QCOMPARE(control<QGroupBox>("Frame1")->title(), QStringLiteral("选择操作系统"));
        QCOMPARE(control<QLabel>("Label2")->text(), QStringLiteral("系统发现您的操作系统是"));
        QCOMPARE(control<QLabel>("Label1")->text(),
                 QStringLiteral("，如果您确定这是错误的，请自行选择："));
        QCOMPARE(control<QRadioButton>("Option1")->text(), QStringLiteral("32位"));
        QCOMPARE(control<QRadioButton>("Option2")->text(), QStringLiteral("64位"));
        QCOMPARE(control<QLabel>("Label4")->text(), QStringLiteral("打开下载页"));
        QVERIFY(control<QLabel>("Label4")->font().underline());
        QCOMPARE(control<QLabel>("Label4")->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(control<QPushButton>("cmdDown")->text(), QStringLiteral("开始下载"));
        QCOMPARE(control<QPushButton>("cmdCancel")->text(), QStringLiteral("取消"));

        // Fixed size, no minimise or maximise button.
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
        QVERIFY(!(m_window->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Every control shows and lies inside the window.
        for (QWidget* w : m_window->findChildren<QWidget*>()) {
            // Unnamed widgets and the bar's own children are left out of the check.
            if (w->objectName().isEmpty() || w->parentWidget() == bar()) continue;
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
            // Each named control's rectangle, mapped into window coordinates, must lie fully
            // inside the window.
            const QRect r(w->mapTo(m_window, QPoint(0, 0)), w->size());
            QVERIFY2(m_window->rect().contains(r), qPrintable(w->objectName()));
        }
        // A look at it, when asked for.
        const QByteArray shots = qgetenv("TARNICK_SCREENSHOTS");
        // A picture is saved only when TARNICK_SCREENSHOTS names a directory.
        if (!shots.isEmpty())
            m_window->grab().save(
                QFile::decodeName(shots) +
                (is64Bit ? QStringLiteral("/frmDown-64.png") : QStringLiteral("/frmDown-32.png")));
    }

    void startRemovesLeftoversAndDownloads_data() {
        QTest::addColumn<bool>("is64Bit");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("keeps32");
        // Rows: the detected choice on 32-bit, the detected choice on 64-bit, and 32-bit picked by
        // hand on a 64-bit system. keeps32 is true only when the 64-bit package is chosen.
        QTest::newRow("32-bit") << false << "Option1" << Path32 << false;
        QTest::newRow("64-bit") << true << "Option2" << Path64 << true;
        QTest::newRow("32-bit chosen on 64-bit") << true << "Option1" << Path32 << false;
    }
    void startRemovesLeftoversAndDownloads() {
        QFETCH(bool, is64Bit);
        QFETCH(QString, choice);
        QFETCH(QString, path);
        QFETCH(bool, keeps32);
        // Leftovers from an earlier try, read-only.
        const QFile::Permissions readOnly = QFile::ReadOwner;
        // Read-only copies of both packages, so removal has to work despite their permissions.
        QVERIFY(writeFile(temp("dotnetfx.exe"), "old 32", readOnly));
        QVERIFY(writeFile(temp("NetFx64.exe"), "old 64", readOnly));
        // A stalled answer keeps the transfer open, so the busy and disabled states below can be
        // checked.
        m_proxy->route(DownloadHost, path, Reply::stall());
        open(is64Bit);
        QTest::mouseClick(control<QRadioButton>(qPrintable(choice)), Qt::LeftButton);
        QTest::mouseClick(control<QPushButton>("cmdDown"), Qt::LeftButton);

        // Starting always removes an old 64-bit package, and removes the 32-bit one only when the
        // 32-bit package is chosen.
        QCOMPARE(QFileInfo::exists(temp("dotnetfx.exe")), keeps32);
        QVERIFY(!QFileInfo::exists(temp("NetFx64.exe")));
        // dotnetBit is 1 for the 64-bit package and 0 for the 32-bit one.
        QCOMPARE(m_window->dotnetBit(), path == Path64 ? 1 : 0);
        QVERIFY(slot17()->isBusy());
        QVERIFY(m_proxy->waitForRequests(1));
        QCOMPARE(pathsAsked(), QStringList{path});
        // While a download runs, both choices and the start button are disabled.
        QVERIFY(!control<QRadioButton>("Option1")->isEnabled());
        QVERIFY(!control<QRadioButton>("Option2")->isEnabled());
        QVERIFY(!control<QPushButton>("cmdDown")->isEnabled());
    }

    void successfulInstallRestartsTheProgram() {
        const QByteArray package(3000, 'p');
        routeSigned(Path32, package);
        // In three pieces a while apart, so that the bar shows the package
        // arriving: 1 and 2 of its 1 KiB pieces.
        m_proxy->route(DownloadHost, Path32, Reply::inPieces(package, 1100, 100));
        // Scripts that log their arguments run in place of the unpack and install programs.
        m_runner->standIns[QStringLiteral("dotnetfx.exe")] = standIn(QStringLiteral("unpack"), 0);
        m_runner->standIns[QStringLiteral("dotnetfx/install.exe")] =
            standIn(QStringLiteral("install"), 0);
        open(false);

        // The captions as the event loop sees them while the window works.
        QStringList captions;
        // A zero-interval timer samples the caption on each pass of the event loop and keeps only
        // the changes.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (m_window && (captions.isEmpty() || captions.last() != bar()->caption()))
                captions << bar()->caption();
        });
        watch.start(0);
        QTest::mouseClick(control<QPushButton>("cmdDown"), Qt::LeftButton);
        // RecordingRunner only counts the quit, so the window is still there to inspect
        // afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(m_runner->quits, 1, 20000);
        watch.stop();

        // The package, then its signature, and the verified file is what ran:
        // in a directory of its own under the temporary directory.
        QCOMPARE(pathsAsked(), QStringList({Path32, Path32 + QStringLiteral(".sig")}));
        const QString file = m_window->packageFile();
        const QString dir = QFileInfo(file).absolutePath();
        // The package's directory is a direct child of the temporary directory.
        QCOMPARE(QFileInfo(dir).absolutePath() + QLatin1Char('/'), paths::tempDir());
        // The User bits are masked out because they describe the current user rather than the
        // owner. What remains must be owner read, write and execute, with nothing for group or
        // others.
        QCOMPARE(QFileInfo(dir).permissions() &
                     ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The file on disk holds exactly the bytes that were served.
        QCOMPARE(readFile(file), package);
        // Downloaded code is never made executable.
        QVERIFY(!QFileInfo(file).isExecutable());
        QCOMPARE(m_runner->ran.size(), 2);
        QCOMPARE(m_runner->ran[0].program, dir + QStringLiteral("/dotnetfx.exe"));
        // The unpack step got "/c" and "/t:<dir>/dotnetfx"; the installer got only "/q".
        QCOMPARE(standInLog(QStringLiteral("unpack")),
                 "/c\n/t:" + QFile::encodeName(dir) + "/dotnetfx\n");
        QCOMPARE(m_runner->ran[1].program, dir + QStringLiteral("/dotnetfx/install.exe"));
        QCOMPARE(standInLog(QStringLiteral("install")), QByteArray("/q\n"));
        QCOMPARE(m_runner->started.size(), 1);
        QCOMPARE(m_runner->started[0].program, m_ownExe);
        // The restart argument is "query|" followed by the host's address.
        QCOMPARE(m_runner->started[0].arguments, QStringList{"query|www.example.com"});

        // 34 % and 68 % are one and two 1,024-byte pieces of the 3,000-byte package: 1024 × 100 /
        // 3000 ≈ 34 and 2048 × 100 / 3000 ≈ 68.
        QVERIFY(captions.contains(QStringLiteral("已完成：34%")));
        QVERIFY(captions.contains(QStringLiteral("已完成：68%")));
        QVERIFY(captions.contains(QStringLiteral("下载完成,解压中...")));
        QVERIFY(captions.contains(QStringLiteral("安装中...")));
        // After success the final caption stays and the bar still shows a fill.
        QCOMPARE(bar()->caption(), QStringLiteral("安装完成"));
        QCOMPARE(bar()->drawnLines().isEmpty(), false);
        // A successful install shows no message box.
        QVERIFY(m_dialogs->shown.isEmpty());
    }

    void failedInstallDoesNotRestart_data() {
        QTest::addColumn<int>("unpackCode");
        QTest::addColumn<int>("installCode");
        QTest::addColumn<int>("steps");
        // Rows give the exit codes of the two scripts and the number of runs expected: a failing
        // unpack stops before the installer runs, a failing installer fails after it.
        QTest::newRow("unpacking fails") << 1 << 0 << 1;
        QTest::newRow("installer fails") << 0 << 2 << 2;
        // No stand-ins: the downloaded package itself cannot start here.
        QTest::newRow("package cannot start") << -1 << -1 << 1;
    }
    void failedInstallDoesNotRestart() {
        QFETCH(int, unpackCode);
        QFETCH(int, installCode);
        QFETCH(int, steps);
        routeSigned(Path64, QByteArray("MZ").repeated(600));
        // A negative code means no script, so the runner is asked to run the downloaded bytes
        // themselves, which cannot start.
        if (unpackCode >= 0)
            m_runner->standIns[QStringLiteral("NetFx64.exe")] =
                standIn(QStringLiteral("unpack"), unpackCode);
        if (installCode >= 0)
            m_runner->standIns[QStringLiteral("NetFx64/install.exe")] =
                standIn(QStringLiteral("install"), installCode);
        open(true);
        QTest::mouseClick(control<QPushButton>("cmdDown"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bar()->caption(), QStringLiteral("安装失败"), 20000);
        QCOMPARE(m_runner->ran.size(), steps);
        QVERIFY(m_runner->ran[0].program.startsWith(paths::tempDir()));
        QVERIFY(m_runner->ran[0].program.endsWith(QStringLiteral("/NetFx64.exe")));
        QVERIFY(m_runner->started.isEmpty());
        // What was downloaded and unpacked is gone.
        QCOMPARE(leftovers(), QStringList());
        // No restart and no quit; the window stays open and shows the failure caption.
        QCOMPARE(m_runner->quits, 0);
        QVERIFY(m_window);
        const QByteArray shots = qgetenv("TARNICK_SCREENSHOTS");
        if (!shots.isEmpty())
            m_window->grab().save(QFile::decodeName(shots) + QStringLiteral("/frmDown-failed.png"));
    }

    // Each row pairs a signature answer that must not verify with whether a key is set and which
    // paths should be requested: a missing file, a server failure, other bytes, another package's
    // name, the program's own name, a foreign key, a bare signature outside the file format, and
    // no key at all.
    void unsignedPackageIsNeverRun_data() {
        QTest::addColumn<Reply>("signature");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QStringList>("asked");
        const QByteArray package = QByteArray("MZ").repeated(600);
        const QString sig = Path64 + QStringLiteral(".sig");
        const QStringList both{Path64, sig};
        QTest::newRow("signature missing") << Reply::withStatus(404) << true << both;
        QTest::newRow("signature server silent") << Reply::fail() << true << both;
        QTest::newRow("signature of other bytes")
            << binary(m_key->signatureFile("NetFx64.exe", "2.0.0", package + "x")) << true << both;
        QTest::newRow("the other package's signature")
            << binary(m_key->signatureFile("dotnetfx.exe", "2.0.0", package)) << true << both;
        QTest::newRow("the program's signature")
            << binary(m_key->signatureFile("tarnick", "2.0.0", package)) << true << both;
        QTest::newRow("another key")
            << binary(TestKey().signatureFile("NetFx64.exe", "2.0.0", package)) << true << both;
        QTest::newRow("bare signature of the bytes")
            << binary(m_key->sign(package)) << true << both;
        // Without a release key nothing could be checked, so nothing is fetched.
        QTest::newRow("no release key")
            << binary(m_key->signatureFile("NetFx64.exe", "2.0.0", package)) << false
            << QStringList();
    }
    void unsignedPackageIsNeverRun() {
        QFETCH(Reply, signature);
        QFETCH(bool, withKey);
        QFETCH(QStringList, asked);
        m_proxy->route(DownloadHost, Path64, binary(QByteArray("MZ").repeated(600)));
        m_proxy->route(DownloadHost, Path64 + QStringLiteral(".sig"), signature);
        // Were anything run, it would succeed.
        m_runner->standIns[QStringLiteral("NetFx64.exe")] = standIn(QStringLiteral("unpack"), 0);
        m_runner->standIns[QStringLiteral("NetFx64/install.exe")] =
            standIn(QStringLiteral("install"), 0);
        open(true);
        // Clearing the key after open() but before the click makes the window refuse before it
        // sends any request.
        if (!withKey) m_window->setPublicKey(QByteArray());
        QTest::mouseClick(control<QPushButton>("cmdDown"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bar()->caption(), QStringLiteral("安装失败"), 20000);
        // A connection closed unanswered may be asked again.
        QStringList paths = pathsAsked();
        paths.removeDuplicates();
        QCOMPARE(paths, asked);
        // Nothing runs, although both scripts would succeed.
        QVERIFY(m_runner->ran.isEmpty());
        QVERIFY(m_runner->started.isEmpty());
        QCOMPARE(m_runner->quits, 0);
        QVERIFY(m_dialogs->shown.isEmpty());
        // The download is removed when verification fails.
        QCOMPARE(leftovers(), QStringList());
        // Nor can the installation be started by hand.
        m_window->installDotNet();
        // Calling installDotNet by hand after a refused signature still runs nothing.
        QVERIFY(m_runner->ran.isEmpty());
    }

    void wrongLengthAsksToDownloadAgain() {
        // The first answer comes up short, the retry too; then the user gives up.
        m_proxy->route(DownloadHost, Path32, announcing(1500, QByteArray(1000, 'p')));
        // Answers are used in order: Yes to the first retry question, No to the second, Ok to the
        // closing message.
        m_dialogs->answers = {dialogs::Answer::Yes, dialogs::Answer::No, dialogs::Answer::Ok};
        open(false);
        QTest::mouseClick(control<QPushButton>("cmdDown"), Qt::LeftButton);
        // Three dialogs: two questions and then the closing message.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->shown.size(), 3, 20000);

        QCOMPARE(m_dialogs->texts(), QStringList({Retry, Retry, Apology}));
        QCOMPARE(m_dialogs->shown[0].buttons, dialogs::Buttons::YesNo);
        QCOMPARE(m_dialogs->shown[2].buttons, dialogs::Buttons::Ok);
        // Every dialog is parented to the download window.
        for (const dialogs::Message& m : m_dialogs->shown)
            QCOMPARE(m.parent, static_cast<QWidget*>(m_window.data()));
        // The Yes answer causes the second request; the No answer ends the attempts.
        QCOMPARE(pathsAsked(), QStringList({Path32, Path32}));
        // The caption stays at the last progress: the 1,000 bytes received count as one 1,024-byte
        // piece of the announced 1,500, and 1024 × 100 / 1500 ≈ 68.
        QCOMPARE(bar()->caption(), QStringLiteral("已完成：68%"));
        QVERIFY(m_runner->ran.isEmpty());
        QVERIFY(m_runner->started.isEmpty());
    }

    void downloadWithoutLengthStops() {
        Reply noLength;
        // A chunked 5-byte body with no Content-Length header at all.
        noLength.body = "5\r\nhello\r\n0\r\n\r\n";
        noLength.header("Transfer-Encoding", "chunked");
        m_proxy->route(DownloadHost, Path32, noLength);
        open(false);
        QSignalSpy done(&m_host->siteSlotGroup, &net::SlotGroup::finished);
        QTest::mouseClick(control<QPushButton>("cmdDown"), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        // Without a length, the window goes back to its starting caption without a dialog and
        // writes nothing.
        QCOMPARE(bar()->caption(), QStringLiteral("点击“开始下载”开始下载"));
        QVERIFY(!QFileInfo::exists(temp("dotnetfx.exe")));
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(m_runner->ran.isEmpty());
    }

    void brokenTransferCanBeStartedAgain() {
        // The transfer breaks off: the window says so and lets the user start
        // again, instead of waiting with every control off.
        m_proxy->route(DownloadHost, Path32, Reply::truncated(QByteArray(3000, 'p'), 1000));
        open(false);
        QSignalSpy done(&m_host->siteSlotGroup, &net::SlotGroup::finished);
        QTest::mouseClick(control<QPushButton>("cmdDown"), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        // After the break the caption asks the user to try again.
        QTRY_COMPARE(bar()->caption(), QStringLiteral("下载失败，请重试"));
        // The start button and the choices are enabled again, so a new try is possible.
        QVERIFY(control<QPushButton>("cmdDown")->isEnabled());
        QVERIFY(control<QRadioButton>("Option1")->isEnabled());
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(!QFileInfo::exists(temp("dotnetfx.exe")));
        QVERIFY(m_runner->ran.isEmpty());
    }

    // Three ways to close the window while a transfer runs.
    void cancelStopsTheDownload_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close box") << "close";
    }
    void cancelStopsTheDownload() {
        QFETCH(QString, how);
        // 20,000 bytes in 500-byte pieces keep the transfer running while it is cancelled.
        m_proxy->route(DownloadHost, Path32, Reply::inPieces(QByteArray(20000, 'p'), 500, 50));
        open(false);
        QTest::mouseClick(control<QPushButton>("cmdDown"), Qt::LeftButton);
        QVERIFY(m_proxy->waitForRequests(1));
        QVERIFY(slot17()->isBusy());
        if (how == QLatin1String("button"))
            QTest::mouseClick(control<QPushButton>("cmdCancel"), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(m_window, Qt::Key_Escape);
        else
            m_window->close();
        // Whichever way is used, the slot is freed at once, before the window is deleted.
        QVERIFY(!slot17()->isBusy());
        // The window then deletes itself, which turns the QPointer null.
        QTRY_VERIFY(!m_window);
        // The transfer is gone: nothing is written, asked or installed.
        QSignalSpy events(&m_host->siteSlotGroup, &net::SlotGroup::finished);
        // No finished report within 1.5 s: the abandoned transfer ends without reaching the slot
        // group.
        QVERIFY(!events.wait(1500));
        QVERIFY(!QFileInfo::exists(temp("dotnetfx.exe")));
        QVERIFY(m_dialogs->shown.isEmpty());
        QVERIFY(m_runner->ran.isEmpty());
    }

    void downloadPageGoesToClipboardAndBrowser() {
        UrlRecorder browser;
        // Registered before the click and removed right after it, so only this test's http URLs
        // reach the recorder.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        open(false);
        QTest::mouseClick(control<QRadioButton>("Option2"), Qt::LeftButton);
        // Clicking the link label with Option2 chosen copies and opens the 64-bit package's
        // address.
        QTest::mouseClick(control<QLabel>("Label4"), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

        const QString address = QStringLiteral("http://download.microsoft.com") + Path64;
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(address)});
        QCOMPARE(m_dialogs->texts(),
                 QStringList{QStringLiteral("下载地址已复制到剪贴板。\r\n如果迅雷没有启动，\r\n"
                                            "请手动启动并在新建任务时将下载地址粘贴到“下载链接”"
                                            "处。")});
        QCOMPARE(m_dialogs->shown[0].buttons, dialogs::Buttons::Ok);
        QCOMPARE(m_dialogs->shown[0].parent, static_cast<QWidget*>(m_window.data()));
        // Nothing was downloaded and the options are still free.
        QVERIFY(control<QRadioButton>("Option1")->isEnabled());
        // The link only copies and opens the address; no request reaches the proxy.
        QCOMPARE(m_proxy->requestCount(), 0);
    }

    // The update check is answered with the running version, so the status should report that the
    // program is up to date. Both package paths stall, so a download started later never
    // completes.
    void mainWindowChecksForUpdateAndOpensTheWindow() {
        m_proxy->route(QStringLiteral("update.luocen.invalid"),
                       QStringLiteral("/tarnick/tarnick.txt"),
                       Reply::ok(QByteArray(TARNICK_VERSION)));
        m_proxy->route(DownloadHost, Path32, Reply::stall());
        m_proxy->route(DownloadHost, Path64, Reply::stall());
        MainWindow w;
        w.updater()->setPublicKey(m_key->publicKey);
        // load() starts the update check.
        w.load();
        auto* status = w.findChild<QLabel*>(QStringLiteral("lblUpdate"));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("已经是最新版本"), 20000);
        const QByteArray shots = qgetenv("TARNICK_SCREENSHOTS");
        if (!shots.isEmpty())
            w.grab().save(QFile::decodeName(shots) + QStringLiteral("/frmMain-update.png"));

        QVERIFY(!w.runtimeDownloadWindow());
        w.requestRuntimeDownload();
        // Kept as a QPointer to see when the window deletes itself.
        QPointer<RuntimeDownloadWindow> first = w.runtimeDownloadWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->objectName(), QStringLiteral("frmDown"));
        // The main window passes in the system's own bitness.
        QCOMPARE(first->findChild<QLabel*>(QStringLiteral("lblver"))->text(),
                 update::systemIs64Bit() ? QStringLiteral("64位") : QStringLiteral("32位"));
        w.requestRuntimeDownload();
        // A second request returns the same window instead of making a new one.
        QCOMPARE(w.runtimeDownloadWindow(), first.data());
        // The window the main window made gets the test key, so a click can begin the download.
        first->setPublicKey(m_key->publicKey);

        // It downloads on the main window's slot 17.
        QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("cmdDown")),
                          Qt::LeftButton);
        // Its transfer runs on slot 17 of the main window's site slots.
        QVERIFY(w.siteSlots()->at(17)->isBusy());
        first->close();
        QTRY_VERIFY(!first);
        // Closing the window frees that slot.
        QVERIFY(!w.siteSlots()->at(17)->isBusy());
        w.requestRuntimeDownload();
        QVERIFY(w.runtimeDownloadWindow());
        // A later request makes a fresh window whose choices are enabled again.
        QVERIFY(w.runtimeDownloadWindow()->findChild<QRadioButton*>("Option1")->isEnabled());
        w.runtimeDownloadWindow()->close();
    }
};

// QTEST_MAIN, because the windows need a QApplication.
QTEST_MAIN(TestRuntimeWindow)
#include "test_runtimewindow.moc"
