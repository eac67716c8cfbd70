#include "app/startup.h"

#include "app/dialogs.h"
#include "app/paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace startup {

QString commandLine(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

bool isHandOver(const QStringList& arguments) {
    // Only the first seven characters count, compared exactly: "/updateX"
    // is a hand-over too, "/UPDATE" is a normal start.
    return commandLine(arguments).left(7) == QLatin1String("/update");
}

namespace {

// Replaces target with a copy of source. The copy is made beside the target
// first and then renamed over it, so a failed copy leaves the old file.
bool replaceWithCopy(const QString& source, const QString& target) {
    const QString tmp = target + QStringLiteral(".tarnick-new");
    QFile::remove(tmp);
    if (!QFile::copy(source, tmp)) return false;
    QFile::setPermissions(tmp, QFile::permissions(tmp) | QFile::ReadOwner | QFile::WriteOwner |
                                   QFile::ExeOwner);
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) !=
        0) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

} // namespace

int runHandOver(const QStringList& arguments, const QString& ownExecutable) {
    // The old executable comes as the argument after "/update"; without one
    // there is nothing to replace.
    if (arguments.value(2).isEmpty()) return 1;
    // Absolute, so a bare name is never looked up on PATH when started.
    const QString target = QFileInfo(arguments.value(2)).absoluteFilePath();

    // The old file may have been left read-only; give it back to its owner.
    if (QFileInfo::exists(target))
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);

    // Give the old instance time to end.
    waitSeconds(1);

    // Pointed at itself there is nothing to copy, and the copy would remove
    // the only file there is.
    const QString ownCanonical = QFileInfo(ownExecutable).canonicalFilePath();
    const bool self =
        !ownCanonical.isEmpty() && QFileInfo(target).canonicalFilePath() == ownCanonical;
    if (!self && !replaceWithCopy(ownExecutable, target)) return 1;

    // Started directly with no arguments; no shell sees the path.
    if (!QProcess::startDetached(target, QStringList(), QFileInfo(target).absolutePath())) return 1;
    return 0;
}

QList<Release> releaseTable() {
    // The old Windows build also released files that have no counterpart on
    // this platform, so nothing is released or registered for them:
    //   101 the .NET assembly registration tool, 102 the PageRank component
    //   (computed in C++ here), 103 the skin library (a palette on the Fusion style here),
    //   104-106 the ActiveX files of the common controls, the HTTP transfer
    //   control and the chart control (Qt Widgets, Network and Charts here).
    // What is left is the skin data: the colours attachSkin() applies.
    return {
        {107, paths::dataDir() + QStringLiteral("/skinh.she"), QString()},
    };
}

bool releaseResource(int id, const QString& targetPath, const QString& registrationName) {
    // Whatever is already there stays, even a dangling link: the user's copy
    // wins over the built-in one.
    const QFileInfo existing(targetPath);
    if (existing.exists() || existing.isSymLink()) return true;

    bool ok = false;
    QFile resource(QStringLiteral(":/embedded/") + QString::number(id));
    if (resource.open(QIODevice::ReadOnly)) {
        const QByteArray data = resource.readAll();
        QFile out(targetPath);
        // NewOnly: never write through a file that appeared in the meantime.
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            ok = out.write(data) == data.size();
            out.close();
            ok = ok && out.error() == QFileDevice::NoError;
            // A partial file would be skipped forever by the check above.
            if (!ok) out.remove();
        }
    }
    if (ok) return true;

    // On Windows the failure path also ran the ActiveX registration tool for
    // registrationName; there is no such registration here.
    Q_UNUSED(registrationName);
    const int slash = targetPath.lastIndexOf(QLatin1Char('/'));
    const QString dir = targetPath.left(slash + 1);
    dialogs::message(QStringLiteral("必要文件释放时发生问题。\r\n请检查 ") + dir +
                         QStringLiteral(" 此目录的写权限此问题可能导致本程序无法正常运行！"),
                     dialogs::applicationTitle());
    return false;
}

void releaseAll() {
    for (const Release& r : releaseTable())
        releaseResource(r.id, r.targetPath, r.registrationName);
}

void waitSeconds(double n) {
    if (!(n > 0)) return;
    // A monotonic clock: neither midnight nor a change of the system time
    // moves the end of the wait.
    const auto ms = static_cast<qint64>(std::ceil(n * 1000.0));
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    if (!QCoreApplication::instance()) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    while (!deadline.hasExpired()) {
        // Sleeps in the event loop until the deadline or the next event;
        // the loop keeps timers, sockets and painting going meanwhile.
        QEventLoop loop;
        QTimer::singleShot(std::max<qint64>(1, deadline.remainingTime()), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

void tuneHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace startup
