#pragma once

// Ratios against baselines measured in the same run. Every benchmark runs
// five times (unless --benchmark_repetitions says otherwise); the ratios are
// of the medians, and each line shows the spread (coefficient of variation)
// of both sides, as the machine is shared and its timings are noisy. Work on
// the calling thread is timed by its CPU time, which other programs on the
// machine disturb far less than the wall clock; benchmarks that wait for
// answers time themselves (manual time) by the wall clock.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string label;
    std::string measured; // run name, e.g. "BM_Parse/6"
    std::string baseline;
    double goal = 0; // the ratio must not exceed it; 0 for a reference figure
};

struct Figure {
    double seconds = 0; // median
    double cv = 0;      // spread of the repetitions, 0..1
};

// "BM_X/1/iterations:1/repeats:5/manual_time" -> "BM_X/1".
inline std::string baseName(const std::string& name) {
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.find(':') == std::string::npos && part != "manual_time" && part != "real_time")
            out += (out.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return out;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            Figure& f = figures[baseName(r.run_name.str())];
            if (r.aggregate_name == "cv")
                f.cv = r.real_accumulated_time;
            else if (r.aggregate_name == "median" || (r.aggregate_name.empty() && f.seconds == 0))
                f.seconds = (r.run_name.time_type.empty() ? r.GetAdjustedCPUTime()
                                                          : r.GetAdjustedRealTime()) /
                            benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }

    std::map<std::string, Figure> figures;
};

// Prints one line per ratio whose two sides both ran; returns how many missed.
inline int printRatios(const RatioReporter& reporter, const std::vector<Ratio>& ratios) {
    int missed = 0;
    std::printf("\n%-52s %9s %7s %7s  %s\n", "ratio (medians)", "measured", "goal", "", "spread");
    for (const Ratio& r : ratios) {
        const auto m = reporter.figures.find(r.measured);
        const auto b = reporter.figures.find(r.baseline);
        if (m == reporter.figures.end() || b == reporter.figures.end() || b->second.seconds <= 0)
            continue;
        const double x = m->second.seconds / b->second.seconds;
        if (r.goal <= 0) {
            // A reference figure that the goals are read against, with no goal of its own.
            std::printf("%-52s %8.2fx %7s %7s  %.0f%% / %.0f%%\n", r.label.c_str(), x, "-", "",
                        m->second.cv * 100, b->second.cv * 100);
            continue;
        }
        const bool met = x <= r.goal;
        missed += met ? 0 : 1;
        std::printf("%-52s %8.2fx %6.2fx %7s  %.0f%% / %.0f%%\n", r.label.c_str(), x, r.goal,
                    met ? "met" : "MISSED", m->second.cv * 100, b->second.cv * 100);
    }
    std::fflush(stdout);
    return missed;
}

// Runs the registered benchmarks (five repetitions each, aggregates shown)
// and prints the ratios.
inline int run(int argc, char** argv, const std::vector<Ratio>& ratios) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false;
    for (int i = 1; i < argc; ++i)
        repetitions = repetitions || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    static char reps[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    if (!repetitions) {
        args.push_back(reps);
        args.push_back(aggregates);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRatios(reporter, ratios);
    return 0;
}

} // namespace bench
