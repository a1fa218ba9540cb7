#pragma once
// For every benchmark program: benchmarks registered through VELMORA_BENCHMARK, and a main that
// judges the targets. The best of several repetitions decides, so that a busy machine (which only
// ever adds time) does not flip the verdict, while every figure is still printed as Google
// Benchmark prints it.
//
//   VELMORA_BENCHMARK(BM_X)->Repetitions(5);
//   int main(int argc, char** argv) {
//       return velmora::bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
//           verdict.AtMost("BM_X/100 / BM_Y/100", best.Seconds("BM_X/100") / best.Seconds("BM_Y/100"), 3);
//       });
//   }
//
// What a benchmark throws is its error, printed with the verdict, which then fails; the program
// goes on to its other benchmarks. Run with --short, the program runs each benchmark once (one
// repetition of one iteration) at a small size and judges no figure: CTest runs every bench program
// so, to see that it still builds, runs all its benchmarks without an error and reaches its
// verdict, in seconds. A benchmark says its sizes through Size (items, rows, bytes, rounds):
//
//   const int items = int(velmora::bench::ArgumentSize(state));  // ->Arg(5000): 50 in a short run
//   const int rounds = int(velmora::bench::Size(6, 1));
//
// A benchmark that runs for a least time takes it with Apply(velmora::bench::MinTime<MS>) rather
// than Google Benchmark's MinTime, so that a short run knows to shorten that time instead of
// setting one iteration (which the library refuses after a least time, and a least time after it).
#include <benchmark/benchmark.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace velmora::bench {

// The benchmarks registered through VELMORA_BENCHMARK, those among them that run for a least
// time, and whether this run is a short one.
struct TRegistry {
    std::vector<benchmark::internal::Benchmark*> Families;
    std::set<benchmark::internal::Benchmark*> Timed;
    bool Short = false;
};
inline TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

// The size a benchmark works at: `full` when its figures count, `small` in a short run, which only
// shows that the benchmark runs.
inline int64_t Size(int64_t full, int64_t small) { return Registry().Short ? small : full; }
// A benchmark's argument taken as a size (->Arg(5000)): itself, or a hundredth of it (at least 1)
// in a short run.
inline int64_t ArgumentSize(const benchmark::State& state, int index = 0) {
    return Size(state.range(index), std::max<int64_t>(1, state.range(index) / 100));
}

// The type and text of the exception being handled, for an error line.
inline std::string CurrentExceptionText() {
    std::string type = "an exception";
    if (const std::type_info* info = abi::__cxa_current_exception_type()) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(info->name(), nullptr, nullptr, &status), std::free);
        type = status == 0 && name ? name.get() : info->name();
    }
    try {
        throw;
    } catch (const std::exception& e) {
        return type + ": " + e.what();
    } catch (...) {
        return type;
    }
}

// An exception that escapes everything else (a program's own set-up in main) ends the program
// with a line naming it and exit code 2, rather than by abort.
[[noreturn]] inline void EndOnUncaughtException() {
    if (std::current_exception())
        std::fprintf(stderr, "the bench program ended by an exception outside its benchmarks: %s\n",
                     CurrentExceptionText().c_str());
    else
        std::fprintf(stderr, "the bench program ended by std::terminate\n");
    std::fflush(nullptr);
    std::_Exit(2);
}
inline const std::terminate_handler PreviousTerminateHandler = std::set_terminate(EndOnUncaughtException);

// Runs Function, turning what it throws into the benchmark's error.
template <void (*Function)(benchmark::State&)>
void Guarded(benchmark::State& state) {
    try {
        Function(state);
    } catch (...) {
        state.SkipWithError(("threw " + CurrentExceptionText()).c_str());
    }
}

inline benchmark::internal::Benchmark* Register(const char* name, void (*function)(benchmark::State&)) {
    benchmark::internal::Benchmark* family = benchmark::RegisterBenchmark(name, function);
    Registry().Families.push_back(family);
    return family;
}

// For Apply: repetitions of at least Milliseconds each.
template <int Milliseconds>
void MinTime(benchmark::internal::Benchmark* family) {
    Registry().Timed.insert(family);
    family->MinTime(Milliseconds / 1000.0);
}

// Google Benchmark's BENCHMARK registers a benchmark that neither of the above reaches.
#undef BENCHMARK
#define BENCHMARK(...) static_assert(false, "register benchmarks through VELMORA_BENCHMARK")
#define VELMORA_BENCHMARK_CONCAT(a, b) a##b
#define VELMORA_BENCHMARK_VARIABLE(counter) VELMORA_BENCHMARK_CONCAT(VelmoraBenchmark, counter)
#define VELMORA_BENCHMARK(function)                                                        \
    [[maybe_unused]] static ::benchmark::internal::Benchmark* const VELMORA_BENCHMARK_VARIABLE( \
        __COUNTER__) = ::velmora::bench::Register(#function, ::velmora::bench::Guarded<function>)

// Prints every run and keeps, per benchmark ("BM_Read/0/100000"), the least time per iteration
// over its repetitions: the "best_s" counter when the benchmark sets one (its own best single
// run), else the real time per iteration in seconds. Other counters keep their last value.
class TBestOfRuns : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.error_occurred) FErrors[name] = run.error_message;
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto best = run.counters.find("best_s");
            const double seconds = best != run.counters.end() ? double(best->second)
                                                              : run.GetAdjustedRealTime() / UnitsPerSecond(run.time_unit);
            if (!FSeconds.count(name) || seconds < FSeconds[name]) FSeconds[name] = seconds;
            for (const auto& [counter, value] : run.counters) FCounters[name][counter] = value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The best seconds per iteration of a benchmark; 0 when it did not run (it is then named
    // with the verdict, which fails).
    double Seconds(const std::string& name) const {
        const auto it = FSeconds.find(name);
        if (it == FSeconds.end()) return Missing(name);
        return it->second;
    }
    double Counter(const std::string& name, const std::string& counter) const {
        const auto it = FCounters.find(name);
        if (it == FCounters.end()) return Missing(name);
        const auto value = it->second.find(counter);
        return value == it->second.end() ? Missing(name + " (counter " + counter + ")") : double(value->second);
    }
    bool Ran(const std::string& name) const { return FSeconds.count(name) != 0; }
    // The benchmarks that reported an error, with it.
    const std::map<std::string, std::string>& Errors() const { return FErrors; }
    // The benchmarks a target named that did not run.
    const std::set<std::string>& NotRun() const { return FNotRun; }

private:
    double Missing(const std::string& name) const {
        if (!FErrors.count(name)) FNotRun.insert(name);
        return 0;
    }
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
    std::map<std::string, std::string> FErrors;
    mutable std::set<std::string> FNotRun;
};

// The targets' figures, one line each, and the program's exit code: 1 when one is missed, a
// benchmark reported an error or one that a target names did not run. A short run prints the
// figures unjudged.
class TVerdict {
public:
    TVerdict(const TBestOfRuns& runs, bool shortRun = false) : FRuns(runs), FShort(shortRun) {}
    void AtMost(const std::string& what, double value, double limit) { Judge(what, value, "<=", limit, value <= limit); }
    void AtLeast(const std::string& what, double value, double limit) { Judge(what, value, ">=", limit, value >= limit); }
    // A fault outside the benchmarks (the judging itself threw).
    void Fail(const std::string& why) {
        std::printf("%s\n", why.c_str());
        FFailed = true;
    }
    int Finish() const {
        bool ok = FOk && !FFailed;
        for (const auto& [name, error] : FRuns.Errors()) {
            std::printf("%s reported an error: %s\n", name.c_str(), error.c_str());
            ok = false;
        }
        for (const std::string& name : FRuns.NotRun()) {
            std::printf("%s did not run, and a target names it\n", name.c_str());
            ok = false;
        }
        if (FShort)
            std::printf(ok ? "short run: every benchmark ran (no figure judged)\n" : "SHORT RUN FAILED\n");
        else if (FTargets == 0)
            std::printf(ok ? "no target: every benchmark ran\n" : "A BENCHMARK FAILED\n");
        else
            std::printf(ok ? "all targets met (best of the repetitions)\n" : "TARGET MISSED (best of the repetitions)\n");
        return ok ? 0 : 1;
    }

private:
    void Judge(const std::string& what, double value, const char* relation, double limit, bool met) {
        ++FTargets;
        if (FShort) {
            std::printf("%s = %.3g (target %s %.3g; not judged in a short run)\n", what.c_str(), value, relation, limit);
            return;
        }
        // A NaN (a benchmark that did not run) misses.
        std::printf("%s = %.3g (target %s %.3g)%s\n", what.c_str(), value, relation, limit, met ? "" : "  MISSED");
        FOk = FOk && met;
    }
    const TBestOfRuns& FRuns;
    bool FShort;
    bool FOk = true;
    bool FFailed = false;
    int FTargets = 0;
};

// Notes for Size whether --short is among the arguments, leaving them as they are: for a main that
// sizes what its benchmarks share before RunAndJudge (which notes it too).
inline bool NoteShortFlag(int argc, char** argv) {
    Registry().Short = false;
    for (int i = 1; i < argc; ++i) Registry().Short = Registry().Short || std::string(argv[i]) == "--short";
    return Registry().Short;
}

// Takes --short out of the arguments and notes it for Size; true when it was there.
inline bool TakeShortFlag(int& argc, char** argv) {
    const bool found = NoteShortFlag(argc, argv);
    int kept = 0;
    for (int i = 0; i < argc; ++i)
        if (i == 0 || std::string(argv[i]) != "--short") argv[kept++] = argv[i];
    argc = kept;
    return found;
}

// One repetition of one iteration for every benchmark (for one that runs for a least time, a time
// any iteration passes).
inline void ShortenAll() {
    for (benchmark::internal::Benchmark* family : Registry().Families) {
        family->Repetitions(1);
        if (Registry().Timed.count(family)) family->MinTime(1e-9);
        else family->Iterations(1);
    }
}

// The main of a program that judges its targets: runs what the command line selects, keeps the
// best of the repetitions and hands them to `judge`, which states the targets (none for a
// program that only prints its figures).
template <typename Judge>
int RunAndJudge(int argc, char** argv, Judge judge) {
    const bool shortRun = TakeShortFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (shortRun) ShortenAll();
    TBestOfRuns best;
    TVerdict verdict(best, shortRun);
    try {
        benchmark::RunSpecifiedBenchmarks(&best);
    } catch (...) {
        verdict.Fail("the benchmarks' run ended by " + CurrentExceptionText());
    }
    benchmark::Shutdown();
    try {
        judge(static_cast<const TBestOfRuns&>(best), verdict);
    } catch (...) {
        verdict.Fail("judging the figures threw " + CurrentExceptionText());
    }
    return verdict.Finish();
}

inline int RunAndJudge(int argc, char** argv) {
    return RunAndJudge(argc, argv, [](const TBestOfRuns&, TVerdict&) {});
}

}  // namespace velmora::bench
