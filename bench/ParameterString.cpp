// Parsing and composing parameter strings must stay linear in the number of pairs.
#include "bench/BenchVerdict.h"
#include "rtl/RT_Param.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The separator goes before each pair but the first, so none trails: two pairs give "Parameter0 =
// Value of parameter 0|Parameter1 = Value of parameter 1", and zero pairs an empty text.
std::string MakeText(int64_t pairs) {
    std::string text;
    for (int64_t i = 0; i < pairs; ++i) {
        if (i) text += '|';
        text += "Parameter" + std::to_string(i) + " = Value of parameter " + std::to_string(i);
    }
    return text;
}

void BM_ParseParameterString(benchmark::State& state) {
    const int64_t pairs = velmora::bench::ArgumentSize(state);
    const std::string text = MakeText(pairs);
    velmora::TParameterList list;
    for (auto _ : state) {
        // The same list is loaded again at each iteration, so reloading a filled list is what is
        // mostly timed.
        list.LoadFromString(text);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetComplexityN(pairs);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
// Sizes of 1,000, 10,000 and 100,000 pairs are fitted to a straight line.
VELMORA_BENCHMARK(BM_ParseParameterString)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

void BM_ComposeParameterString(benchmark::State& state) {
    const int64_t pairs = velmora::bench::ArgumentSize(state);
    velmora::TParameterList list;
    // Parsing happens once, outside the loop, so only composing is timed.
    list.LoadFromString(MakeText(pairs));
    for (auto _ : state) {
        std::string text = list.ComposeToString();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetComplexityN(pairs);
}
VELMORA_BENCHMARK(BM_ComposeParameterString)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

}  // namespace

// No target: the figures only.
int main(int argc, char** argv) { return velmora::bench::RunAndJudge(argc, argv); }
