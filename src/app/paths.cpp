#include "app/paths.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace paths {

namespace {
QString g_programDir;
QString g_tempDir;
QString g_systemDir;
} // namespace

void init(const QString& programDir) {
    g_programDir = QDir::cleanPath(programDir);
    // /tmp is shared by every user: the program's scratch files go into a
    // directory of this user's own that nobody else can read.
    g_tempDir = QDir::tempPath() + QStringLiteral("/tarnick-") + QString::number(getuid()) +
                QLatin1Char('/');
    QDir().mkpath(g_tempDir);
    QFile::setPermissions(g_tempDir,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    g_systemDir = g_programDir + QStringLiteral("/system/");
}

QString programDir() { return g_programDir; }
QString tempDir() { return g_tempDir; }
QString systemDir() { return g_systemDir; }
QString configPath() { return g_programDir + QStringLiteral("/config.ini"); }

} // namespace paths
