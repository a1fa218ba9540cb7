// The bench programs' main: what a benchmark throws is its error and the others still run, a
// target naming a benchmark that did not run fails, and a short run runs each benchmark once and
// judges no figure.
#include "bench/BenchVerdict.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int AfterRuns = 0;
int CountedIterations = 0;
int TimedIterations = 0;

void BM_Throws(benchmark::State& state) {
    for (auto _ : state) throw std::runtime_error("the shape was refused");
}
void BM_After(benchmark::State& state) {
    for (auto _ : state) ++AfterRuns;
}
void BM_Counted(benchmark::State& state) {
    for (auto _ : state) ++CountedIterations;
}
void BM_Timed(benchmark::State& state) {
    for (auto _ : state) ++TimedIterations;
}
// The sizes BM_Sized worked at: the one it states, and its argument's.
std::vector<int64_t> SizesWorked;
void BM_Sized(benchmark::State& state) {
    for (auto _ : state) SizesWorked = {velmora::bench::Size(40000, 12), velmora::bench::ArgumentSize(state)};
}
VELMORA_BENCHMARK(BM_Throws)->Iterations(3);
VELMORA_BENCHMARK(BM_After)->Iterations(2);
VELMORA_BENCHMARK(BM_Counted)->Iterations(50)->Repetitions(4);
VELMORA_BENCHMARK(BM_Timed)->Apply(velmora::bench::MinTime<200>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Sized)->Arg(20000)->Iterations(1);

// Runs RunAndJudge with these arguments; its exit code, and what it printed into Output.
template <typename Judge>
int RunBench(std::vector<std::string> arguments, std::string& output, Judge judge) {
    arguments.insert(arguments.begin(), "bench_test");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    testing::internal::CaptureStdout();
    const int code = velmora::bench::RunAndJudge(int(argv.size()), argv.data(), judge);
    output = testing::internal::GetCapturedStdout();
    return code;
}

TEST(BenchVerdict, ABenchmarkThatThrowsFailsTheVerdictAndTheOthersStillRun) {
    AfterRuns = 0;
    std::string output;
    const int code = RunBench({"--benchmark_filter=BM_Throws|BM_After"}, output, [](const auto& best, auto& verdict) {
        verdict.AtMost("BM_After (s)", best.Seconds("BM_After"), 1e9);
    });
    EXPECT_EQ(1, code);
    EXPECT_NE(std::string::npos, output.find("BM_Throws reported an error: threw std::runtime_error: the shape was refused"))
        << output;
    EXPECT_NE(std::string::npos, output.find("TARGET MISSED")) << output;
    EXPECT_GT(AfterRuns, 0) << "the benchmark after the one that threw ran";
}

// A program without targets says so rather than that they were met; an error fails it all the same.
TEST(BenchVerdict, AProgramWithoutTargetsSaysEveryBenchmarkRanOrOneFailed) {
    struct TCase {
        const char* Filter;
        int Code;
        const char* Line;
    };
    for (const TCase& c : {TCase{"--benchmark_filter=BM_After", 0, "no target: every benchmark ran\n"},
                           TCase{"--benchmark_filter=BM_Throws", 1, "A BENCHMARK FAILED\n"}}) {
        SCOPED_TRACE(c.Filter);
        std::string output;
        EXPECT_EQ(c.Code, RunBench({c.Filter}, output, [](const auto&, auto&) {}));
        EXPECT_NE(std::string::npos, output.find(c.Line)) << output;
        EXPECT_EQ(std::string::npos, output.find("targets met")) << output;
    }
}

TEST(BenchVerdict, ATargetNamingABenchmarkThatDidNotRunFails) {
    std::string output;
    const int code = RunBench({"--benchmark_filter=BM_After"}, output, [](const auto& best, auto& verdict) {
        verdict.AtMost("BM_Elsewhere (s)", best.Seconds("BM_Elsewhere"), 1);
    });
    EXPECT_EQ(1, code);
    EXPECT_NE(std::string::npos, output.find("BM_Elsewhere did not run, and a target names it")) << output;
}

TEST(BenchVerdict, WhatTheJudgingThrowsFailsTheVerdict) {
    std::string output;
    const int code = RunBench({"--benchmark_filter=BM_After"}, output,
                         [](const auto&, auto&) { throw std::logic_error("no such figure"); });
    EXPECT_EQ(1, code);
    EXPECT_NE(std::string::npos, output.find("judging the figures threw std::logic_error: no such figure")) << output;
}

// A short run shortens every benchmark for the rest of the process: the other tests count on no
// number of iterations.
TEST(BenchVerdict, AShortRunRunsEachBenchmarkOnceAndJudgesNoFigure) {
    CountedIterations = TimedIterations = 0;
    std::string output;
    const int code = RunBench({"--short", "--benchmark_filter=BM_Counted|BM_Timed"}, output, [](const auto& best, auto& verdict) {
        verdict.AtMost("BM_Counted (s)", best.Seconds("BM_Counted"), 0);
    });
    EXPECT_EQ(0, code) << output;
    EXPECT_EQ(1, CountedIterations);
    EXPECT_EQ(1, TimedIterations);
    EXPECT_NE(std::string::npos, output.find("target <= 0; not judged in a short run")) << output;
    EXPECT_NE(std::string::npos, output.find("short run: every benchmark ran (no figure judged)")) << output;
}

// The sizes a benchmark states: the full one when its figures count, the small one in a short run,
// so that running every bench program among the tests takes seconds, not the minutes of its full
// sizes.
TEST(BenchVerdict, AShortRunWorksAtTheSmallSizeAndAFullRunAtTheFullOne) {
    const struct {
        std::vector<std::string> Arguments;
        std::vector<int64_t> Sizes;
    } cases[] = {
        {{"--benchmark_filter=BM_Sized"}, {40000, 20000}},
        {{"--short", "--benchmark_filter=BM_Sized"}, {12, 200}},
        {{"--benchmark_filter=BM_Sized", "--short"}, {12, 200}},
        {{"--benchmark_filter=BM_Sized"}, {40000, 20000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        SizesWorked.clear();
        std::string output;
        EXPECT_EQ(0, RunBench(c.Arguments, output, [](const auto&, auto&) {})) << output;
        EXPECT_EQ(c.Sizes, SizesWorked) << output;
    }
}

TEST(BenchVerdictDeathTest, AnExceptionOutsideTheBenchmarksEndsTheProgramWithALineNamingIt) {
    // As the runtime ends a program whose exception no handler takes: std::terminate while it is live.
    auto uncaught = [] {
        try {
            throw std::runtime_error("cannot open the store");
        } catch (...) {
            std::terminate();
        }
    };
    EXPECT_EXIT(uncaught(), testing::ExitedWithCode(2),
                "ended by an exception outside its benchmarks: std::runtime_error: cannot open the store");
}

}  // namespace
