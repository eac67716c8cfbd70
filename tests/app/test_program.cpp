#include "start/startup.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestProgram : public QObject {
    Q_OBJECT

    // The program with no display at all: a GUI start would fail at once.
    static QProcessEnvironment noDisplay() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

private slots:
    void handOverNeedsNoDisplay() {
        // Without a target the hand-over ends cleanly, and it never got as far
        // as the GUI: no platform plugin was asked for.
        QProcess p;
        p.setProcessEnvironment(noDisplay());
        p.start(QStringLiteral(TARNICK_EXE), {QStringLiteral("/update")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(!p.readAllStandardError().contains("platform plugin"), "GUI was started");
    }

    void programCarriesItsMarker() {
        QVERIFY(startup::isProgramExecutable(QStringLiteral(TARNICK_EXE)));
        QVERIFY(!startup::isProgramExecutable(QStringLiteral("/bin/sh")));
        // The program's own libraries are no program executable.
        QVERIFY(!startup::isProgramExecutable(QStringLiteral(TARNICK_CORE_LIBRARY)));
    }

    void handOverRefusesAFileOfAnotherProgram() {
        // Another program's executable given as the file to replace stays as
        // it was, and the refusal says why.
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other program"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sh"), other));
        QFile original(QStringLiteral("/bin/sh"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        QProcess p;
        p.setProcessEnvironment(noDisplay());
        p.start(QStringLiteral(TARNICK_EXE), {QStringLiteral("/update"), other});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(other) && err.contains(QStringLiteral("不是本程序的可执行文件")),
                 qPrintable(err));
        QFile after(other);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
    }

    void normalStartWantsTheGui() {
        // The same environment without "/update" does try to open the window,
        // which is what makes the case above meaningful.
        QProcess p;
        p.setProcessEnvironment(noDisplay());
        p.start(QStringLiteral(TARNICK_EXE), {QStringLiteral("/UPDATE"), QStringLiteral("x")});
        QVERIFY(p.waitForFinished(10000));
        QVERIFY(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().contains("platform plugin"));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
