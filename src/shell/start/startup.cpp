#include "start/startup.h"

#include "app/dialogs.h"
#include "app/paths.h"
#include "app/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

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

QByteArray programMarker() {
    return QByteArray(TARNICK_MARKER_HEAD) + QByteArray(TARNICK_MARKER_TAIL);
}

bool isProgramExecutable(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    QFile file(path);
    static const QByteArray elfMagic("\x7f"
                                     "ELF",
                                     4);
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != elfMagic) return false;
    // Read in blocks that overlap by the marker's length, so that a marker
    // across two blocks is found too.
    const QByteArray marker = programMarker();
    QByteArray tail;
    for (;;) {
        const QByteArray block = file.read(1 << 20);
        if (block.isEmpty()) return false;
        const QByteArray window = tail + block;
        if (window.contains(marker)) return true;
        tail = window.right(marker.size() - 1);
    }
}

namespace {

int refuseHandOver(QTextStream* err, const QString& message) {
    QTextStream standardError(stderr);
    QTextStream& out = err ? *err : standardError;
    out << QStringLiteral("tarnick: ") << message << '\n';
    out.flush();
    return 1;
}

// The download directory the running executable was started from, once the
// target runs: the file and its directory go, nothing else.
void removeDownloadedCopy(const QString& ownExecutable) {
    const QString temp = paths::tempDir();
    if (temp.isEmpty()) return;
    const QFileInfo own(ownExecutable);
    const QString dir = own.absolutePath();
    if (QFileInfo(dir).dir().canonicalPath() != QFileInfo(temp).canonicalFilePath()) return;
    QFile::remove(own.absoluteFilePath());
    QDir().rmdir(dir);
}

} // namespace

int runHandOver(const QStringList& arguments, const QString& ownExecutable, QTextStream* err) {
    // The old executable comes as the argument after "/update"; without one
    // there is nothing to replace.
    if (arguments.value(2).isEmpty())
        return refuseHandOver(err, QStringLiteral("缺少要替换的程序路径"));
    // Absolute, so a bare name is never looked up on PATH when started.
    const QString target = QFileInfo(arguments.value(2)).absoluteFilePath();

    // Pointed at itself there is nothing to copy, and the copy would remove
    // the only file there is.
    const QString ownCanonical = QFileInfo(ownExecutable).canonicalFilePath();
    const bool self =
        !ownCanonical.isEmpty() && QFileInfo(target).canonicalFilePath() == ownCanonical;
    // Whatever path comes, only an executable of this program is replaced.
    if (!self && !isProgramExecutable(target))
        return refuseHandOver(err, QStringLiteral("%1 不是本程序的可执行文件，未替换").arg(target));

    // The old file may have been left read-only; give it back to its owner.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);

    // Give the old instance time to end.
    waitSeconds(1);

    if (!self && !replaceWithCopy(ownExecutable, target)) return 1;

    // Started directly with no arguments; no shell sees the path.
    if (!QProcess::startDetached(target, QStringList(), QFileInfo(target).absolutePath())) return 1;
    if (!self) removeDownloadedCopy(ownExecutable);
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
    // Timers, sockets and painting go on meanwhile.
    while (!deadline.hasExpired())
        wait::Wait().run(int(std::max<qint64>(1, deadline.remainingTime())));
}

void tuneHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace startup
