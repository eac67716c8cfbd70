#include "app/skin.h"

#include "app/paths.h"

#include <QApplication>
#include <QFile>

namespace {
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}
} // namespace

void attachSkin(QApplication& app) {
    // The released file is the skin the user may have adjusted; when it is
    // missing or unreadable the copy built into the program is used.
    QString sheet = readText(paths::dataDir() + QStringLiteral("/skinh.she"));
    if (sheet.trimmed().isEmpty()) sheet = readText(QStringLiteral(":/embedded/107"));
    app.setStyleSheet(sheet);
}
