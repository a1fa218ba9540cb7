// Natural order of a list of 100,000 designators and file names.
#include "bench/BenchVerdict.h"
#include "rtl/RT_StringUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The list comes from a fixed seed, so the draws must keep their order and number for runs to stay
// comparable. A name is a prefix and a number from 1 to 99999, with a capital letter added about
// one time in four and ".dat" one in three, as in "R120B.dat". The benchmark builds this list once
// and sorts copies of it.
std::vector<std::string> MakeNames(size_t count) {
    const char* prefixes[] = {"R", "C", "U", "Q", "TP", "file", "Item "};
    std::mt19937 random(20240611);  // fixed, so every run sorts the same list
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name = prefixes[random() % std::size(prefixes)];
        name += std::to_string(1 + random() % 99999);
        if (random() % 4 == 0) name += char('A' + random() % 26);
        if (random() % 3 == 0) name += ".dat";
        names.push_back(std::move(name));
    }
    return names;
}

void BM_NaturalSort100k(benchmark::State& state) {
    const std::vector<std::string> names = MakeNames(size_t(velmora::bench::Size(100000, 1000)));
    for (auto _ : state) {
        state.PauseTiming();
        // std::sort works in place, so without a new copy each iteration after the first would
        // sort an already sorted list.
        std::vector<std::string> sorted = names;
        state.ResumeTiming();
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            return velmora::NaturalCompareText(a, b, false) < 0;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
VELMORA_BENCHMARK(BM_NaturalSort100k)->Unit(benchmark::kMillisecond);

}  // namespace

// No target: the figures only.
int main(int argc, char** argv) { return velmora::bench::RunAndJudge(argc, argv); }
