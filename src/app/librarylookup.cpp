/*
 * Looks a symbol up in the running process, then in the named library loaded from the executable's
 * directory and then from its library subdirectory.
 */
#include "app/librarylookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include <dlfcn.h>

void* programLibraryEntry(const QString& fileName, const char* symbol, QString* error) {
    if (void* linked = dlsym(RTLD_DEFAULT, symbol)) return linked;
    const QDir bin(QCoreApplication::applicationDirPath());
    QStringList tried;
    for (const QString& dir : {bin.path(), bin.filePath(QStringLiteral(TARNICK_LIB_RELDIR))}) {
        QLibrary library(QDir(dir).filePath(fileName));
        if (library.load())
            if (QFunctionPointer f = library.resolve(symbol)) return reinterpret_cast<void*>(f);
        // Reached when a load or resolve fails; each directory's error joins the returned message.
        tried << library.errorString();
    }
    if (error) *error = tried.join(QStringLiteral("; "));
    return nullptr;
}
