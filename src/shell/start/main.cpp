#include "app/paths.h"
#include "cli/cli.h"
#include "net/wire.h"
#include "start/skin.h"
#include "start/startup.h"
#include "ui/layout.h"
#include "ui/qtdialogs.h"
#include "window/mainwindow.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

// Kept in the executable whether or not anything reads it, so every build of
// the program carries it (startup::programMarker()).
[[gnu::used]] static constexpr char ProgramMarker[] = TARNICK_MARKER_HEAD TARNICK_MARKER_TAIL;

// The hand-over of a self-update shows no window, so it runs without the GUI
// (and without needing a display).
static int handOver(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    paths::init(QCoreApplication::applicationDirPath());
    return startup::runHandOver(QCoreApplication::arguments(),
                                QCoreApplication::applicationFilePath());
}

// A command runs without a window too, so a scheduled check needs no display.
static int commandLine(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarnick"));
    app.setApplicationVersion(QStringLiteral(TARNICK_VERSION));
    paths::initForProgram(QCoreApplication::applicationDirPath());
    net::setUseSystemProxy(true);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return cli::run(QCoreApplication::arguments(), out, err);
}

int main(int argc, char* argv[]) {
    startup::tuneHeap();
    QStringList rawArgs;
    for (int i = 0; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    if (startup::isHandOver(rawArgs)) return handOver(argc, argv);
    if (cli::wantsCommandLine(rawArgs)) return commandLine(argc, argv);

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarnick"));
    app.setApplicationVersion(QStringLiteral(TARNICK_VERSION));
    paths::initForProgram(QCoreApplication::applicationDirPath());

    QtDialogs dialogBackend;
    startup::releaseAll();
    layout::setUpFonts();
    attachSkin(app);
    net::setUseSystemProxy(true);

    MainWindow w;
    w.load();
    return app.exec();
}
