/*
 * Checks how the program tells an installed copy from one run in place, and where each keeps its
 * data and config.ini. isInstalledLocation is tried on plain paths, a path that only shares the
 * /usr prefix, an unclean path and a symlink; initForProgram is then called with an installed and
 * an in-place directory, and programDir, dataDir and configPath are read back. initTestCase must
 * run first, because the application name and Qt's test mode decide which AppDataLocation the
 * installed case expects.
 */
#include "app/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Where config.ini lives: beside a copy run in place, in the user's data
// directory for an installed copy.
class TestPaths : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("tarnick"));
        // Test mode sends AppDataLocation to a test-only location, so the removeRecursively calls
        // below work there and not in the user's real data directory.
        QStandardPaths::setTestModeEnabled(true);
    }

    void installedLocation_data() {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("installed");
        QTest::newRow("package") << "/usr/bin" << true;
        QTest::newRow("local install") << "/usr/local/bin" << true;
        QTest::newRow("opt") << "/opt/tarnick/bin" << true;
        // The /usr match is on a whole path component: /usrdata shares the four letters but does
        // not count as installed.
        QTest::newRow("not /usr itself") << "/usrdata/bin" << false;
        QTest::newRow("build directory") << "/home/me/tarnick/build" << false;
        // The path is judged after the .. steps are resolved: two levels up from /home/me is /,
        // which makes this /usr/bin.
        QTest::newRow("unclean path") << "/home/me/../../usr/bin" << true;
    }
    void installedLocation() {
        QFETCH(QString, dir);
        QFETCH(bool, installed);
        QCOMPARE(paths::isInstalledLocation(dir), installed);
    }

    void linkIntoUsrCountsAsInstalled() {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("bin"));
        QVERIFY(QFile::link(QStringLiteral("/usr/bin"), link));
        // The link lives in a temporary directory, so only following it to /usr/bin can make it
        // installed; the directory holding the link stays not installed.
        QVERIFY(paths::isInstalledLocation(link));
        QVERIFY(!paths::isInstalledLocation(dir.path()));
    }

    void installedCopyKeepsDataInTheUsersDirectory() {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Start with no data directory, so the isDir check below shows that initForProgram creates
        // it.
        QDir(data).removeRecursively();
        paths::initForProgram(QStringLiteral("/usr/bin"));
        QCOMPARE(paths::programDir(), QStringLiteral("/usr/bin"));
        QCOMPARE(paths::dataDir(), QDir::cleanPath(data));
        QCOMPARE(paths::configPath(), QDir::cleanPath(data) + QStringLiteral("/config.ini"));
        QVERIFY(QFileInfo(data).isDir());
        // The application name set in initTestCase is part of the data path.
        QVERIFY(data.contains(QStringLiteral("tarnick")));
        QDir(data).removeRecursively();
    }

    void copyRunInPlaceKeepsDataBesideIt() {
        QTemporaryDir dir;
        // A temporary directory is not under any installed prefix, so the data stays beside the
        // program.
        paths::initForProgram(dir.path());
        QCOMPARE(paths::dataDir(), dir.path());
        QCOMPARE(paths::configPath(), dir.filePath(QStringLiteral("config.ini")));
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
