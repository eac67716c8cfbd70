/*
 * Starts other programs for the update, either detached with the program's own folder as working
 * directory, or run to the end with all three standard streams on the null device while a wait
 * loop keeps events flowing. The finished and errorOccurred signals both end that wait. system()
 * hands out one function-local instance, built on first call.
 */
#include "update/process.h"

#include "app/wait.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace update {

bool ProcessRunner::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

int ProcessRunner::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // With input from the null device the child can never block waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    // Windows keep painting meanwhile.
    wait::Wait wait;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &process, [&] { wait.done(); });
    // Only FailedToStart ends the wait here; a crash still arrives through finished, so the wait
    // is not ended twice.
    QObject::connect(&process, &QProcess::errorOccurred, &process, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            wait.done();
        }
    });
    process.start();
    // The loop is entered only while the process still runs, so a start that already failed or
    // ended is not waited on.
    if (!failedToStart && process.state() != QProcess::NotRunning) wait.run();
    // A crash gives -1 rather than a meaningless exit code.
    if (failedToStart || process.exitStatus() != QProcess::NormalExit) return -1;
    return process.exitCode();
}

void ProcessRunner::quitApplication() {
    QCoreApplication::quit();
}

ProcessRunner* ProcessRunner::system() {
    static ProcessRunner runner;
    return &runner;
}

} // namespace update
