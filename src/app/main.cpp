/*
 * Starts the application: sets the paths, runs the hand-over instead when the arguments ask for
 * one, otherwise releases files and sets fonts, skin and proxy before loading the main window.
 */
#include "app/paths.h"
#include "app/skin.h"
#include "app/startup.h"
#include "ui/mainwindow.h"
#include "ui/qtdialogs.h"

#include <QApplication>
#include <QNetworkProxyFactory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarnick"));
    app.setApplicationVersion(QStringLiteral(TARNICK_VERSION));

    paths::init(QCoreApplication::applicationDirPath());
    const QStringList args = QCoreApplication::arguments();
    // A hand-over ends the process here, before any window or dialog backend exists.
    if (startup::isHandOver(args))
        return startup::runHandOver(args, QCoreApplication::applicationFilePath());

    QtDialogs dialogBackend;
    startup::releaseAll();
    MainWindow::setUpFonts();
    attachSkin(app);
    QNetworkProxyFactory::setUseSystemConfiguration(true);

    MainWindow w;
    w.Form_Load();
    return app.exec();
}
