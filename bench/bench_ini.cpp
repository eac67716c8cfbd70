// INI store on files grown by use (site histories), 1 MB and 50 MB.
//  - BM_ReadIni: readIni of a key in the last section (the whole file is
//    scanned). Goal: within 5 ms at 1 MB; the counter goal_ratio is the CPU
//    time per read over 5 ms (below 1 meets it; CPU time, because the wall
//    time of a shared machine says more about the other jobs), ms_per_read
//    the wall time.
//  - BM_WriteIni: writeIni of one key into the last section (scan, copy to a
//    temporary file with the change, sync, replace). Goal: time linear in the
//    file's size: the CPU time at 50 MB at most 50 times that at 1 MB.
//  - BM_WritePeakMemory: how far one such write raises the process's resident
//    memory above where it stood (the kernel's high-water mark, reset before
//    each write). Goal: under twice the file's size plus 20 MB.
#include "app/ini.h"
#include "ratios.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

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

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ')[0].toLongLong();
    return -1;
}

// Sets the high-water mark of resident memory back to what is resident now.
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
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
    for (auto _ : state) {
        if (!writeIni(QStringLiteral("last.example.com"), QStringLiteral("google"),
                      QString::number(i++), path))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024 * 1024);
}

// Peak growth of resident memory per write, in MB, by file size in MB.
std::map<int, double> g_peakMb;

void BM_WritePeakMemory(benchmark::State& state) {
    const QString path = fileOfSize(state.range(0) * 1024 * 1024);
    double peakMb = 0;
    int i = 0;
    for (auto _ : state) {
        if (!resetPeak()) {
            state.SkipWithError("cannot reset the peak of resident memory");
            return;
        }
        const qint64 before = statusKb("VmRSS");
        if (!writeIni(QStringLiteral("last.example.com"), QStringLiteral("google"),
                      QString::number(i++), path))
            state.SkipWithError("write failed");
        peakMb = std::max(peakMb, double(statusKb("VmHWM") - before) / 1024.0);
    }
    // Sizes in MB of 2^20 bytes, the file's as well.
    state.counters["peak_mb"] = peakMb;
    state.counters["goal_mb"] = 2.0 * double(state.range(0)) + 20.0;
    g_peakMb[int(state.range(0))] = peakMb;
}

} // namespace

BENCHMARK(BM_ReadIni)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteIni)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePeakMemory)
    ->Arg(1)
    ->Arg(50)
    ->Iterations(5)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const int result = bench::run(
        argc, argv, {{"write, 50 MB / 1 MB (CPU time)", "BM_WriteIni/50", "BM_WriteIni/1", 50}});
    if (!g_peakMb.empty())
        std::printf("\n%-52s %9s %9s\n", "peak memory of one write", "measured", "goal");
    for (const auto& [mb, peak] : g_peakMb) {
        const double goal = 2.0 * mb + 20.0;
        std::printf("%-52s %6.1f MB %6.1f MB  %s\n", (std::to_string(mb) + " MB file").c_str(),
                    peak, goal, peak < goal ? "met" : "MISSED");
    }
    return result;
}
