#include "app/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace paths {

namespace {
QString g_programDir;
QString g_tempDir;
QString g_systemDir;
QString g_dataDir;

// A directory we may keep scratch files in: a real directory (not a link
// someone planted), ours, and closed to everybody else.
bool isPrivateDir(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The fixed per-user name when it is safe, created 0700 when missing.
bool usableFixedDir(const QString& dir) {
    const QByteArray p = QFile::encodeName(dir);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateDir(p);
}

// A fresh directory with an unguessable name, 0700 by construction.
QString freshDir(const QString& parent) {
    QByteArray templ = QFile::encodeName(parent + QStringLiteral("/tarnick-") +
                                         QString::number(::getuid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(templ.data())) return QString();
    return QFile::decodeName(templ);
}

QString privateTempDir() {
    // /tmp is shared by every user: the program's scratch files go into a
    // directory of this user's own that nobody else can read. A directory of
    // that name that is not ours or is open to others is left alone.
    const QString base = QDir::tempPath();
    const QString fixed = base + QStringLiteral("/tarnick-") + QString::number(::getuid());
    if (usableFixedDir(fixed)) return fixed;
    QString dir = freshDir(base);
    if (dir.isEmpty()) {
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QDir().mkpath(cache);
        dir = freshDir(cache);
    }
    return dir;
}
} // namespace

void init(const QString& programDir) {
    g_programDir = QDir::cleanPath(programDir);
    const QString temp = privateTempDir();
    g_tempDir = temp.isEmpty() ? QString() : temp + QLatin1Char('/');
    g_systemDir = g_programDir + QStringLiteral("/system/");
    g_dataDir = g_programDir;
}

bool isInstalledLocation(const QString& programDir) {
    QString dir = QFileInfo(programDir).canonicalFilePath();
    if (dir.isEmpty()) dir = QDir::cleanPath(programDir);
    for (const QString& root : {QStringLiteral("/usr"), QStringLiteral("/opt")})
        if (dir == root || dir.startsWith(root + QLatin1Char('/'))) return true;
    return false;
}

void initForProgram(const QString& programDir) {
    init(programDir);
    if (!isInstalledLocation(programDir)) return;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty()) return;
    QDir().mkpath(data);
    g_dataDir = QDir::cleanPath(data);
}

QString programDir() {
    return g_programDir;
}
QString tempDir() {
    return g_tempDir;
}
QString systemDir() {
    return g_systemDir;
}
QString dataDir() {
    return g_dataDir;
}
QString configPath() {
    return g_dataDir + QStringLiteral("/config.ini");
}

} // namespace paths
