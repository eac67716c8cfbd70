// INI store speed on files grown by use (site histories).
//  - BM_ReadIni: readIni of a key in the last section of a 1 MB and a 50 MB
//    file (the whole file is scanned). Goal: within 5 ms at 1 MB; the
//    counter goal_ratio is the CPU time per read over 5 ms (below 1 meets
//    it; CPU time, because the wall time of a shared machine says more about
//    the other jobs), ms_per_read the wall time.
//  - BM_WriteIni: writeIni of one key into the same files (read, change,
//    write a temporary file, replace), for comparison.
#include "app/ini.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

constexpr double ReadGoalMs = 5.0;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QString fileOfSize(qsizetype size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config-%1.ini").arg(size));
    if (QFile::exists(path)) return path;
    QByteArray out = "[common]\r\nurls=www.a.com|www.b.com\r\n";
    const QByteArray history = "baidu=" + QByteArray("1024,").repeated(39) + "1024\r\n" +
                               "google=" + QByteArray("88,").repeated(60) + "88\r\n" +
                               "\xB9\xD8\xBC\xFC\xB4\xCA=\xD5\xBE\xB3\xA4\xB9\xA4\xBE\xDF\r\n";
    int site = 0;
    while (out.size() < size)
        out += "[site" + QByteArray::number(site++) + ".com]\r\n" + history;
    out += "[last.example.com]\r\nbaidu=1,2,3\r\n";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(out);
    return path;
}

void BM_ReadIni(benchmark::State& state) {
    const QString path = fileOfSize(state.range(0) * 1024 * 1024);
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMs();
    for (auto _ : state) {
        const QString v =
            readIni(QStringLiteral("last.example.com"), QStringLiteral("baidu"), path);
        if (v != QLatin1String("1,2,3")) state.SkipWithError("wrong value read");
        benchmark::DoNotOptimize(v);
    }
    const double msPerRead = double(timer.nsecsElapsed()) / 1e6 / double(state.iterations());
    state.counters["ms_per_read"] = msPerRead;
    const double cpuPerRead = (cpuMs() - cpuStart) / double(state.iterations());
    state.counters["cpu_ms_per_read"] = cpuPerRead;
    state.counters["goal_ratio"] = cpuPerRead / ReadGoalMs;
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024 * 1024);
}

void BM_WriteIni(benchmark::State& state) {
    const QString path = fileOfSize(state.range(0) * 1024 * 1024);
    int i = 0;
    for (auto _ : state)
        writeIni(QStringLiteral("last.example.com"), QStringLiteral("google"), QString::number(i++),
                 path);
}

} // namespace

BENCHMARK(BM_ReadIni)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIni)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
