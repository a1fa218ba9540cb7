#pragma once
// For the benchmark programs that judge a target: the best of several repetitions decides, so
// that a busy machine (which only ever adds time) does not flip the verdict, while every figure
// is still printed as Google Benchmark prints it.
//
//   BENCHMARK(BM_X)->Repetitions(5);
//   int main(int argc, char** argv) {
//       return velmora::bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
//           verdict.AtMost("BM_X/100 / BM_Y/100", best.Seconds("BM_X/100") / best.Seconds("BM_Y/100"), 3);
//       });
//   }
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace velmora::bench {

// Prints every run and keeps, per benchmark ("BM_Read/0/100000"), the least time per iteration
// over its repetitions: the "best_s" counter when the benchmark sets one (its own best single
// run), else the real time per iteration in seconds. Other counters keep their last value.
class TBestOfRuns : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) FFailed = true;
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const auto best = run.counters.find("best_s");
            const double seconds = best != run.counters.end() ? double(best->second)
                                                              : run.GetAdjustedRealTime() / UnitsPerSecond(run.time_unit);
            if (!FSeconds.count(name) || seconds < FSeconds[name]) FSeconds[name] = seconds;
            for (const auto& [counter, value] : run.counters) FCounters[name][counter] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The best seconds per iteration of a benchmark; 0 when it did not run.
    double Seconds(const std::string& name) const {
        const auto it = FSeconds.find(name);
        return it == FSeconds.end() ? 0 : it->second;
    }
    double Counter(const std::string& name, const std::string& counter) const {
        const auto it = FCounters.find(name);
        if (it == FCounters.end()) return 0;
        const auto value = it->second.find(counter);
        return value == it->second.end() ? 0 : double(value->second);
    }
    bool Ran(const std::string& name) const { return FSeconds.count(name) != 0; }
    // A benchmark reported an error.
    bool Failed() const { return FFailed; }

private:
    static double UnitsPerSecond(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1e9;
            case benchmark::kMicrosecond: return 1e6;
            case benchmark::kMillisecond: return 1e3;
            default: return 1;
        }
    }
    std::map<std::string, double> FSeconds;
    std::map<std::string, std::map<std::string, benchmark::Counter>> FCounters;
    bool FFailed = false;
};

// The targets' figures, one line each, and the program's exit code: 1 when one is missed.
class TVerdict {
public:
    explicit TVerdict(const TBestOfRuns& runs) : FOk(!runs.Failed()) {
        if (runs.Failed()) std::printf("a benchmark reported an error\n");
    }
    void AtMost(const std::string& what, double value, double limit) { Judge(what, value, "<=", limit, value <= limit); }
    void AtLeast(const std::string& what, double value, double limit) { Judge(what, value, ">=", limit, value >= limit); }
    int Finish() const {
        std::printf(FOk ? "all targets met (best of the repetitions)\n" : "TARGET MISSED (best of the repetitions)\n");
        return FOk ? 0 : 1;
    }

private:
    void Judge(const std::string& what, double value, const char* relation, double limit, bool met) {
        // A NaN (a benchmark that did not run) misses.
        std::printf("%s = %.3g (target %s %.3g)%s\n", what.c_str(), value, relation, limit, met ? "" : "  MISSED");
        FOk = FOk && met;
    }
    bool FOk;
};

// The main of a program that judges its targets: runs what the command line selects, keeps the
// best of the repetitions and hands them to `judge`, which states the targets.
template <typename Judge>
int RunAndJudge(int argc, char** argv, Judge judge) {
    benchmark::Initialize(&argc, argv);
    TBestOfRuns best;
    benchmark::RunSpecifiedBenchmarks(&best);
    benchmark::Shutdown();
    TVerdict verdict(best);
    judge(static_cast<const TBestOfRuns&>(best), verdict);
    return verdict.Finish();
}

}  // namespace velmora::bench
