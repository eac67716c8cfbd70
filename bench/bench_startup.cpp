// Start-up to the shown main window, as a fresh process each time.
// Run: bench_startup [runs]  (QT_QPA_PLATFORM=offscreen is set if unset)
// Prints the median wall time and the largest peak resident memory.
#include "app/paths.h"
#include "app/skin.h"
#include "app/startup.h"
#include "ui/layout.h"
#include "ui/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

static int child(int argc, char** argv) {
    QApplication app(argc, argv);
    paths::init(qEnvironmentVariable("TARNICK_BENCH_DIR"));
    startup::releaseAll();
    layout::setUpFonts();
    attachSkin(app);
    MainWindow w;
    w.load();
    QCoreApplication::processEvents();
    return w.isVisible() ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--child") return child(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    QTemporaryDir dir;
    qputenv("TARNICK_BENCH_DIR", dir.path().toUtf8());
    std::vector<double> ms;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const int rc = QProcess::execute(QCoreApplication::applicationFilePath(), {"--child"});
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (rc != 0) {
            std::fprintf(stderr, "start-up failed (exit %d)\n", rc);
            return 1;
        }
        rusage ru{};
        getrusage(RUSAGE_CHILDREN, &ru);
        peakKb = std::max(peakKb, ru.ru_maxrss);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("start-up to shown window: median %.1f ms (min %.1f, max %.1f) over %d runs\n",
                ms[ms.size() / 2], ms.front(), ms.back(), runs);
    std::printf("peak resident memory: %.1f MB (goal: under 200 ms, under 80 MB)\n",
                peakKb / 1024.0);
    return 0;
}
