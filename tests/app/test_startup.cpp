/*
 * Exercises the startup path: spotting the /update hand-over flag, replacing an old executable
 * with a fresh one and starting it, refusing any target that is not this program's executable,
 * releasing embedded resources without overwriting files already there, waiting while events keep
 * running, turning typed text into a browser URL, and choosing a private temporary directory. The
 * helpers in the anonymous namespace build the files and messages the checks compare against. The
 * tests that call paths::init expect each call to move configPath, systemDir and tempDir to the
 * directory it is given.
 */
#include "app/browser.h"
#include "app/dialogs.h"
#include "app/paths.h"
#include "fakedialogs.h"
#include "files.h"
#include "start/startup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat reads the link itself, not its target, so a planted symlink shows its own mode. The mask
// keeps the permission bits plus setuid, setgid and sticky; -1 means the path could not be read.
// cleanPath drops the trailing slash that tempDir returns.
int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(QDir::cleanPath(path)).constData(), &st) != 0) return -1;
    return st.st_mode & 07777;
}

// What an executable of the program looks like to the hand-over.
QByteArray programFile(const QByteArray& text) {
    // The literal is split so the hex escape ends after 7f instead of taking the E with it; the
    // size 4 takes exactly the four header bytes. After the header come the text, 5000 zero bytes,
    // the program's marker and ten more zeros.
    return QByteArray("\x7f"
                      "ELF",
                      4) +
           text + QByteArray(5000, '\0') + startup::programMarker() + QByteArray(10, '\0');
}

// The message a failed release shows; dir is passed with its trailing slash, as the failing test
// builds it.
QString releaseMessage(const QString& dir) {
    return QStringLiteral("必要文件释放时发生问题。\r\n请检查 ") + dir +
           QStringLiteral(" 此目录的写权限此问题可能导致本程序无法正常运行！");
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Only the first argument after the program name counts, and only through its first seven
    // characters compared case-sensitively: /updateX and a bare /update pass, while capitals, a
    // leading blank, a split word or /update in a later place do not.
    void handOverIsTheFirstSevenCharacters_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("handOver");
        QTest::newRow("/update path") << QStringList{"tarnick", "/update", "/opt/t"} << true;
        QTest::newRow("/updateX path") << QStringList{"tarnick", "/updateX", "/opt/t"} << true;
        QTest::newRow("/update alone") << QStringList{"tarnick", "/update"} << true;
        QTest::newRow("capitals") << QStringList{"tarnick", "/UPDATE", "/opt/t"} << false;
        QTest::newRow("no arguments") << QStringList{"tarnick"} << false;
        QTest::newRow("split word") << QStringList{"tarnick", "/updat", "e"} << false;
        QTest::newRow("not first") << QStringList{"tarnick", "x", "/update"} << false;
        QTest::newRow("leading blank") << QStringList{"tarnick", " /update"} << false;
    }
    void handOverIsTheFirstSevenCharacters() {
        QFETCH(QStringList, args);
        QFETCH(bool, handOver);
        QCOMPARE(startup::isHandOver(args), handOver);
    }

    void handOverReplacesAndStartsTarget_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("relative");
        QTest::newRow("/update") << "/update" << false;
        QTest::newRow("/updateX") << "/updateX" << false;
        // A bare file name is the file in the working directory, not a
        // program looked up on PATH.
        QTest::newRow("relative name") << "/update" << true;
    }
    void handOverReplacesAndStartsTarget() {
        QFETCH(QString, flag);
        QFETCH(bool, relative);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The "new executable": a script that leaves a mark when started.
        const QString marker = dir.filePath(QStringLiteral("started"));
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        // The script writes into marker, so the check further down sees that the program started
        // after the replacement really ran.
        const QByteArray script = "#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n";
        QVERIFY(writeBytes(fresh, script));
        QVERIFY(
            QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The old executable, left read-only.
        const QString target = dir.filePath(QStringLiteral("old tarnick"));
        QVERIFY(writeBytes(target, programFile("old program")));
        // The old file is read-only, so the hand-over cannot simply write into it; the check on
        // .tarnick-new at the end shows that no temporary sibling is left behind.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner));

        QElapsedTimer clock;
        clock.start();
        const QString previousDir = QDir::currentPath();
        // A relative row moves into the temporary directory and passes only the file name, which
        // must then be found in the working directory.
        if (relative) QVERIFY(QDir::setCurrent(dir.path()));
        const QString given = relative ? QStringLiteral("old tarnick") : target;
        const int code = startup::runHandOver({"tarnick", flag, given}, fresh);
        // Restored before any check that could return early, since later tests would otherwise
        // resolve relative paths from a directory that is about to be removed.
        QDir::setCurrent(previousDir);
        QCOMPARE(code, 0);
        QVERIFY(clock.elapsed() >= 1000); // the old instance was given its second

        // The old file now holds exactly the script's bytes.
        QCOMPARE(readBytes(target), script);
        // The replaced file must stay executable, or the start that follows could not run it.
        QVERIFY(QFileInfo(target).isExecutable());
        // fresh is still there after the hand-over: its content was put in place of the target
        // without consuming the source.
        QVERIFY(QFileInfo::exists(fresh));
        // The started program runs on its own, so the marker is polled for up to ten seconds
        // rather than checked once.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".tarnick-new")));
    }

    // Each kind sets up one bad target. The first two rows have no usable path and get the
    // missing-path message; every other row gets the message for a file that is not this
    // program's.
    void handOverReplacesOnlyThisProgramsExecutables_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString foreign = QStringLiteral("不是本程序的可执行文件，未替换");
        QTest::newRow("no path") << "none" << QStringLiteral("缺少要替换的程序路径");
        QTest::newRow("empty path") << "empty" << QStringLiteral("缺少要替换的程序路径");
        QTest::newRow("directory missing") << "nowhere" << foreign;
        QTest::newRow("missing file") << "missing" << foreign;
        QTest::newRow("a text file") << "text" << foreign;
        QTest::newRow("an empty file") << "emptyfile" << foreign;
        QTest::newRow("another program") << "elf" << foreign;
        QTest::newRow("the marker without ELF header") << "script" << foreign;
        QTest::newRow("a link to a program file") << "link" << foreign;
        QTest::newRow("a directory") << "directory" << foreign;
    }
    void handOverReplacesOnlyThisProgramsExecutables() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        QVERIFY(writeBytes(fresh, "#!/bin/sh\n"));
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString linked = dir.filePath(QStringLiteral("linked"));
        QByteArray before;
        // before is what the target file starts with; it stays empty for kinds that make no
        // regular file, and emptyfile writes an empty one on purpose.
        if (kind == QLatin1String("text")) before = "user data\n";
        if (kind == QLatin1String("elf")) before = readBytes(QStringLiteral("/bin/sh"));
        // The marker alone is not enough: the file must also start with the ELF header.
        if (kind == QLatin1String("script")) before = "#!/bin/sh\n" + startup::programMarker();
        if (!before.isEmpty() || kind == QLatin1String("emptyfile"))
            QVERIFY(writeBytes(target, before));
        if (kind == QLatin1String("link")) {
            QVERIFY(writeBytes(linked, programFile("linked")));
            // Even a symlink to a real program file is refused, and the file it points to must
            // keep its bytes.
            QVERIFY(QFile::link(linked, target));
        }
        if (kind == QLatin1String("directory")) QVERIFY(QDir().mkpath(target));
        QStringList args{"tarnick", "/update"};
        if (kind == QLatin1String("empty")) args << QString();
        if (kind == QLatin1String("nowhere")) args << dir.filePath(QStringLiteral("gone/tarnick"));
        // none passes no path, empty an empty string and nowhere a path inside a directory that
        // does not exist; every other kind passes target.
        if (kind != QLatin1String("none") && kind != QLatin1String("empty") &&
            kind != QLatin1String("nowhere"))
            args << target;

        QString errText;
        QTextStream err(&errText);
        QElapsedTimer clock;
        clock.start();
        // The error stream is passed in so the refusal text can be checked.
        QCOMPARE(startup::runHandOver(args, fresh, &err), 1);
        QVERIFY(clock.elapsed() < 1000); // refused before any wait
        QVERIFY2(errText.startsWith(QStringLiteral("tarnick: ")), qPrintable(errText));
        QVERIFY2(errText.contains(message), qPrintable(errText));
        // Whenever a non-empty path was given, the message quotes it.
        if (args.size() > 2 && !args[2].isEmpty()) QVERIFY(errText.contains(args[2]));

        // Nothing was written anywhere.
        QCOMPARE(readBytes(fresh), QByteArray("#!/bin/sh\n"));
        // The missing gone directory is not created on the way.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
        if (kind == QLatin1String("missing")) QVERIFY(!QFileInfo::exists(target));
        if (!before.isEmpty()) QCOMPARE(readBytes(target), before);
        if (kind == QLatin1String("link")) {
            QVERIFY(QFileInfo(target).isSymLink());
            QCOMPARE(readBytes(linked), programFile("linked"));
        }
        // No temporary sibling remains, whichever kind was refused.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".tarnick-new")));
    }

    void handOverOntoItselfKeepsTheFile() {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("started"));
        const QString self = dir.filePath(QStringLiteral("tarnick"));
        const QByteArray script = "#!/bin/sh\necho started > '" + QFile::encodeName(marker) + "'\n";
        QVERIFY(writeBytes(self, script));
        QVERIFY(
            QFile::setPermissions(self, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The same path as target and as fresh: the hand-over returns 0, leaves the content
        // unchanged and still starts the program.
        QCOMPARE(startup::runHandOver({"tarnick", "/update", self}, self), 0);
        QCOMPARE(readBytes(self), script);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
    }

    void releaseWritesMissingFilesOnly() {
        QTemporaryDir dir;
        // The program directory is the temporary one, so releaseAll writes skinh.she there.
        paths::init(dir.path());
        // Messages raised while dialogs exists are collected in dialogs.shown, which is checked
        // empty at the end.
        FakeDialogs dialogs;
        const QString skin = dir.filePath(QStringLiteral("skinh.she"));

        startup::releaseAll();
        // Resource 107 is the one released as skinh.she; its embedded bytes are the reference.
        QFile embedded(QStringLiteral(":/embedded/107"));
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        const QByteArray stored = embedded.readAll();
        QVERIFY(!stored.isEmpty());
        QCOMPARE(readBytes(skin), stored);

        // A file already there is the user's and is never overwritten.
        QVERIFY(writeBytes(skin, "mine"));
        startup::releaseAll();
        // An existing file counts as a successful release: releaseResource returns true without
        // writing.
        QVERIFY(startup::releaseResource(107, skin, QString()));
        QCOMPARE(readBytes(skin), QByteArray("mine"));
        QVERIFY(dialogs.shown.isEmpty());
    }

    // Three ways a release fails: a directory the user cannot write, a directory that does not
    // exist, and an id with no embedded resource.
    void failedReleaseShowsMessageAndGoesOn_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only directory") << "readonly";
        QTest::newRow("missing directory") << "missing";
        QTest::newRow("no such resource") << "resource";
    }
    void failedReleaseShowsMessageAndGoesOn() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad"));
        int id = 107;
        if (kind == QLatin1String("readonly")) {
            if (::geteuid() == 0) QSKIP("permission bits do not stop root");
            QVERIFY(QDir().mkdir(bad));
            QVERIFY(QFile::setPermissions(bad, QFile::ReadOwner | QFile::ExeOwner));
        } else if (kind == QLatin1String("resource")) {
            QVERIFY(QDir().mkdir(bad));
            // No resource is embedded under this id.
            id = 999;
        }
        const QString good = dir.filePath(QStringLiteral("good"));
        QVERIFY(QDir().mkdir(good));

        FakeDialogs dialogs;
        // The third argument is passed through; the message checked below is built from the
        // directory alone.
        QVERIFY(!startup::releaseResource(id, bad + QStringLiteral("/skinh.she"),
                                          QStringLiteral("skin.dll")));
        // A later release still works and raises nothing: one failure does not stop the rest.
        QVERIFY(startup::releaseResource(107, good + QStringLiteral("/skinh.she"), QString()));

        // Exactly one message, for the failed release: no icon, an OK button only and no timeout.
        QCOMPARE(dialogs.shown.size(), 1);
        const dialogs::Message& m = dialogs.shown.first();
        QCOMPARE(m.text, releaseMessage(bad + QLatin1Char('/')));
        QCOMPARE(m.caption, dialogs::applicationTitle());
        QCOMPARE(m.icon, dialogs::Icon::None);
        QCOMPARE(m.buttons, dialogs::Buttons::Ok);
        QCOMPARE(m.timeoutMs, 0);
        // Nothing half-written is left to be skipped next time.
        QVERIFY(!QFileInfo::exists(bad + QStringLiteral("/skinh.she")));
        QVERIFY(QFileInfo::exists(good + QStringLiteral("/skinh.she")));
        // Write permission is given back so QTemporaryDir can remove the directory.
        QFile::setPermissions(bad, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void waitSecondsKeepsEventsFlowing() {
        bool fired = false;
        QTimer::singleShot(50, this, [&] { fired = true; });
        QElapsedTimer clock;
        clock.start();
        // waitSeconds must run the event loop: the 50 ms timer fires during the 0.2 second wait.
        startup::waitSeconds(0.2);
        // Compared in nanoseconds so the full 200 ms is required, not a millisecond count cut down
        // to whole milliseconds.
        QVERIFY(clock.nsecsElapsed() >= 200'000'000);
        QVERIFY(fired);
        // The upper bound catches a wait that overruns far past its 0.2 seconds.
        QVERIFY(clock.elapsed() < 5000);
    }

    void browserUrlOpensOnlyWebAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url"); // empty: refused
        QTest::newRow("bare host") << "www.a.com"
                                   << "http://www.a.com";
        QTest::newRow("bare host, path, blanks") << "  www.a.com/x?q=1 "
                                                 << "http://www.a.com/x?q=1";
        QTest::newRow("host and port") << "localhost:8080/x"
                                       << "http://localhost:8080/x";
        QTest::newRow("http kept") << "http://www.a.com/"
                                   << "http://www.a.com/";
        QTest::newRow("https kept") << "https://x"
                                    << "https://x";
        QTest::newRow("scheme in capitals") << "HTTPS://x/"
                                            << "https://x/";
        QTest::newRow("ftp") << "ftp://x"
                             << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("mailto") << "mailto:a@b.com"
                                << "";
        QTest::newRow("http without host") << "http:///etc"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blanks") << "   "
                                << "";
    }
    void browserUrlOpensOnlyWebAddresses() {
        QFETCH(QString, text);
        QFETCH(QString, url);
        const QUrl u = browserUrl(text);
        if (url.isEmpty())
            QVERIFY2(!u.isValid(), qPrintable(u.toString()));
        else
            QCOMPARE(u.toString(), url);
    }

    void tempDirIsPrivate() {
        QTemporaryDir base;
        qputenv("TMPDIR", QFile::encodeName(base.path()));
        // systemDir and configPath follow the program directory given, systemDir with a trailing
        // slash; tempDir follows TMPDIR instead.
        paths::init(base.filePath(QStringLiteral("prog")));
        // tempDir is TMPDIR, then tarnick- and the user id, then a slash: for uid 1000 under
        // /tmp/x that is /tmp/x/tarnick-1000/.
        const QString expected = base.path() + QStringLiteral("/tarnick-") +
                                 QString::number(::getuid()) + QLatin1Char('/');
        QCOMPARE(paths::tempDir(), expected);
        // Owner-only access, so no other user can read it or put files into it.
        QCOMPARE(modeOf(expected), 0700);
        QCOMPARE(paths::systemDir(), base.filePath(QStringLiteral("prog/system/")));
        QCOMPARE(paths::configPath(), base.filePath(QStringLiteral("prog/config.ini")));
        qunsetenv("TMPDIR");
    }

    // Four ways the fixed tarnick-<uid> name can already be taken: a world-writable directory, a
    // symlink to a directory elsewhere, a directory of another user, or a plain file. In each case
    // paths::init must pick some other directory under TMPDIR.
    void unsafeTempDirIsNotUsed_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("open to others") << "open";
        QTest::newRow("link planted by someone") << "link";
        QTest::newRow("owned by another user") << "foreign";
        QTest::newRow("a plain file") << "file";
    }
    void unsafeTempDirIsNotUsed() {
        QFETCH(QString, kind);
        QTemporaryDir base;
        const QString fixed =
            base.path() + QStringLiteral("/tarnick-") + QString::number(::getuid());
        const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
        if (kind == QLatin1String("open")) {
            QVERIFY(QDir().mkdir(fixed));
            QVERIFY(::chmod(QFile::encodeName(fixed).constData(), 0777) == 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(elsewhere));
            QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
            // elsewhere is itself owner-only, so only the link, not its target's mode, makes the
            // fixed path unusable.
            QVERIFY(QFile::link(elsewhere, fixed));
        } else if (kind == QLatin1String("foreign")) {
            if (::geteuid() != 0) QSKIP("only root can give a directory to another user");
            QVERIFY(QDir().mkdir(fixed));
            QVERIFY(::chmod(QFile::encodeName(fixed).constData(), 0700) == 0);
            // The directory keeps its owner-only mode but belongs to other ids, so ownership alone
            // is what makes it unusable.
            QVERIFY(::chown(QFile::encodeName(fixed).constData(), 65534, 65534) == 0);
        } else {
            QVERIFY(writeBytes(fixed, "x"));
        }

        qputenv("TMPDIR", QFile::encodeName(base.path()));
        paths::init(base.path());
        // TMPDIR is read during init, so it can be cleared before tempDir is asked for.
        qunsetenv("TMPDIR");
        const QString temp = paths::tempDir();
        QVERIFY(temp.endsWith(QLatin1Char('/')));
        QVERIFY(temp.startsWith(base.path() + QLatin1Char('/')));
        // Whatever directory was chosen instead must pass the same checks: trailing slash, inside
        // TMPDIR, owner-only, owned by this user and not a link.
        QVERIFY(QDir::cleanPath(temp) != fixed);
        QCOMPARE(modeOf(temp), 0700);
        QCOMPARE(QFileInfo(temp).ownerId(), ::getuid());
        QVERIFY(!QFileInfo(temp).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
