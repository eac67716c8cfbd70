/*
 * Starts external programs for the updater, either detached or waited for, quits the application,
 * and hands out one shared runner through system().
 */
#include "update/process.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

namespace update {

bool ProcessRunner::startDetached(const QString& program, const QStringList& arguments) {
    // The started program runs in the directory that holds it.
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

int ProcessRunner::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    // Waits in the event loop, so windows keep painting meanwhile.
    QEventLoop loop;
    // Set by the error handler, because a program that cannot start never emits finished.
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    process.start();
    // The loop is skipped when the start already failed or the process already ended, since a
    // quit() issued before exec() would not end it and the wait would never return.
    if (!failedToStart && process.state() != QProcess::NotRunning) loop.exec();
    // A failed start or a crash gives -1; otherwise the program's own exit code is returned.
    if (failedToStart || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

void ProcessRunner::quitApplication() {
    QCoreApplication::quit();
}

ProcessRunner* ProcessRunner::system() {
    // Built on first use and shared by every caller for the life of the process.
    static ProcessRunner runner;
    return &runner;
}

} // namespace update
