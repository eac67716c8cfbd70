/*
 * Loads one of the program's plugins by file name from the directory of the library holding this
 * code, which the dynamic linker reports for the address of a local byte; on failure it returns
 * null and sets the message.
 */
#include "app/librarylookup.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <dlfcn.h>

namespace {

// An address inside this library, to ask the dynamic linker where it lies.
const char anchor = 0;

QString programLibraryDir() {
    Dl_info info{};
    // With no loaded object known for the address, the empty path stands for an unknown directory.
    if (!dladdr(&anchor, &info) || !info.dli_fname) return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

QObject* programPlugin(const QString& fileName, QString* error) {
    const QString dir = programLibraryDir();
    if (dir.isEmpty()) {
        if (error) *error = QStringLiteral("the program's library directory is unknown");
        return nullptr;
    }
    QPluginLoader loader(QDir(dir).filePath(fileName));
    QObject* root = loader.instance();
    if (!root && error) *error = loader.errorString();
    return root;
}
