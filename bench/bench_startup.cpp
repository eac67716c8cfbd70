// Start-up, fresh processes: the program from process start to its main
// window's first paint, against the baseline bench_bare_window (a bare Qt
// window with six tabs showing the same Chinese captions in the same font),
// the two run in turn. Prints the medians, the spread and the ratios of time
// and of peak resident memory. Goals: time within 1.5 x, memory within 1.25 x.
// Run: bench_startup [runs]  (QT_QPA_PLATFORM=offscreen is set if unset)
#include "app/paths.h"
#include "firstpaint.h"
#include "net/wire.h"
#include "start/skin.h"
#include "start/startup.h"
#include "ui/layout.h"
#include "ui/qtdialogs.h"
#include "window/mainwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// The program's own start-up, as main() runs it.
int child(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tarnick"));
    paths::init(qEnvironmentVariable("TARNICK_BENCH_DIR"));
    QtDialogs dialogBackend;
    startup::releaseAll();
    layout::setUpFonts();
    attachSkin(app);
    net::setUseSystemProxy(true);
    MainWindow w;
    w.load();
    FirstPaintExit exit(&w);
    return app.exec();
}

struct Sample {
    double ms = 0;
    double peakMb = 0;
};

// Runs program with args; the wall time and the child's own peak memory.
bool runOnce(const QByteArray& program, const QList<QByteArray>& args, Sample* out) {
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return false;
    out->ms = t.nsecsElapsed() / 1e6;
    out->peakMb = ru.ru_maxrss / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Summary {
    double median = 0, min = 0, max = 0;
};

Summary summarize(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--child") return child(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    QTemporaryDir dir;
    qputenv("TARNICK_BENCH_DIR", dir.path().toUtf8());
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    const QByteArray bare =
        QDir(QCoreApplication::applicationDirPath()).filePath("bench_bare_window").toLocal8Bit();
    std::vector<double> appMs, appMb, bareMs, bareMb;
    // One of each in turn, so that the load of the machine falls on both alike.
    for (int i = 0; i < runs; ++i) {
        Sample s;
        if (!runOnce(bare, {}, &s)) {
            std::fprintf(stderr, "the bare window failed to start\n");
            return 1;
        }
        bareMs.push_back(s.ms);
        bareMb.push_back(s.peakMb);
        if (!runOnce(self, {"--child"}, &s)) {
            std::fprintf(stderr, "the program failed to start\n");
            return 1;
        }
        appMs.push_back(s.ms);
        appMb.push_back(s.peakMb);
    }
    const Summary am = summarize(appMs), bm = summarize(bareMs);
    const Summary ar = summarize(appMb), br = summarize(bareMb);
    std::printf("%-28s %10s %10s %10s\n", "", "median", "min", "max");
    std::printf("%-28s %8.1fms %8.1fms %8.1fms\n", "program, to first paint", am.median, am.min,
                am.max);
    std::printf("%-28s %8.1fms %8.1fms %8.1fms\n", "bare window, to first paint", bm.median, bm.min,
                bm.max);
    std::printf("%-28s %8.1fMB %8.1fMB %8.1fMB\n", "program, peak memory", ar.median, ar.min,
                ar.max);
    std::printf("%-28s %8.1fMB %8.1fMB %8.1fMB\n", "bare window, peak memory", br.median, br.min,
                br.max);
    const double xTime = am.median / bm.median, xMem = ar.median / br.median;
    std::printf("\nstart-up / bare window:     %.2fx (goal 1.50x) %s   over %d runs each\n", xTime,
                xTime <= 1.5 ? "met" : "MISSED", runs);
    std::printf("peak memory / bare window:  %.2fx (goal 1.25x) %s\n", xMem,
                xMem <= 1.25 ? "met" : "MISSED");
    return 0;
}
