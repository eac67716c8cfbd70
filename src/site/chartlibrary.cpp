#include "site/chartlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include <dlfcn.h>

namespace site {

namespace {

using Factory = QWidget* (*)(QWidget*);

// Where the library is looked for: linked in already (tests), beside the
// executable (a build directory) or in the program's library directory of an
// installed copy.
Factory loadFactory(QString* error) {
    if (void* linked = dlsym(RTLD_DEFAULT, TrendChartFactory))
        return reinterpret_cast<Factory>(linked);
    const QDir bin(QCoreApplication::applicationDirPath());
    QStringList tried;
    for (const QString& dir : {bin.path(), bin.filePath(QStringLiteral(TARNICK_CHART_RELDIR))}) {
        QLibrary library(QDir(dir).filePath(QStringLiteral("libtarnick_chart.so")));
        if (library.load())
            if (auto f = reinterpret_cast<Factory>(library.resolve(TrendChartFactory))) return f;
        tried << library.errorString();
    }
    if (error) *error = tried.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace

QWidget* createTrendChartWindow(QWidget* parent, QString* error) {
    static QString loadError;
    static const Factory factory = loadFactory(&loadError);
    if (!factory) {
        if (error) *error = loadError;
        return nullptr;
    }
    return factory(parent);
}

} // namespace site
