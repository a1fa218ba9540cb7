// The folder library import's speed: comparing a generated library of 5,000 components (two
// model files, three parameters and one manufactured item each) with a workspace that already
// holds the same within 1 s, 10,000 within 2.3 times of that; importing the 5,000 into an empty
// workspace without storage account (load, compare, execute every update against the
// portal-cache stand-in) within 90 s; and "Update Repository" loading 20,000 updates within 1 s.
#include "bench/BenchVerdict.h"
#include "bench/DesignLibraryBench.h"
#include "platform/vcl/Forms.h"
#include "src/import/Form_RepositoryUpdate.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace velmora;

// The comparison with a workspace holding the library: the workspace is filled once by an
// import, then the library is read again and compared.
void BM_CompareEqual(benchmark::State& state) {
    const std::string file = bench::GeneratedLibrary(int(bench::ArgumentSize(state)));
    bench::TLibraryStore store;
    {
        auto library = store.Load(file);
        TRepositoryUpdateList updates;
        library->Compare(updates);
        if (bench::TLibraryStore::Execute(updates)) state.SkipWithError("the import failed");
    }
    size_t proposed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto library = store.Load(file);
        TRepositoryUpdateList updates;
        state.ResumeTiming();
        library->Compare(updates);
        state.PauseTiming();
        proposed = updates.Count();
        library.reset();
        state.ResumeTiming();
    }
    state.counters["proposed"] = double(proposed);
}
VELMORA_BENCHMARK(BM_CompareEqual)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The whole import into an empty workspace.
void BM_ImportIntoEmpty(benchmark::State& state) {
    const std::string file = bench::GeneratedLibrary(int(bench::ArgumentSize(state)));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<bench::TLibraryStore>();
        state.ResumeTiming();
        auto library = store->Load(file);
        TRepositoryUpdateList updates;
        library->Compare(updates);
        const int failed = bench::TLibraryStore::Execute(updates);
        state.PauseTiming();
        if (failed) state.SkipWithError("an update failed");
        library.reset();
        store.reset();
        state.ResumeTiming();
    }
}
VELMORA_BENCHMARK(BM_ImportIntoEmpty)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(2);

// An update that only describes itself; a run of kinds, as a comparison makes them.
template <int Kind>
class TListedUpdate final : public TRepositoryUpdate {
public:
    explicit TListedUpdate(int N) : FText("RES" + std::to_string(N) + " Resistors") {}
    std::string KindName() const override { return "Kind " + std::to_string(Kind); }
    std::string Execute() override { return {}; }
    std::string Description() const override { return FText; }
    std::string SortKey() const override { return std::to_string(100 + Kind); }
    std::string RecordLink() const override { return "https://portal.invalid/record/" + FText; }

private:
    std::string FText;
};

void BM_LoadUpdates(benchmark::State& state) {
    const int count = int(bench::ArgumentSize(state));
    TRepositoryUpdateList updates;
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
            case 0: updates.Add(std::make_unique<TListedUpdate<0>>(i)); break;
            case 1: updates.Add(std::make_unique<TListedUpdate<1>>(i)); break;
            case 2: updates.Add(std::make_unique<TListedUpdate<2>>(i)); break;
            default: updates.Add(std::make_unique<TListedUpdate<3>>(i)); break;
        }
    }
    TDesignItemLibrary library(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        auto* form = Create<TRepositoryUpdateForm>(nullptr);
        state.ResumeTiming();
        form->LoadUpdates(&library, updates);
        state.PauseTiming();
        if (form->MainGrid->Count() != 4) state.SkipWithError("the kinds were not grouped");
        form->Free();
        state.ResumeTiming();
    }
}
VELMORA_BENCHMARK(BM_LoadUpdates)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    bench::UseOwnHome();
    return velmora::bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
        const double small = best.Seconds("BM_CompareEqual/5000");
        const double large = best.Seconds("BM_CompareEqual/10000");
        verdict.AtMost("BM_CompareEqual/5000 (s)", small, 1.0);
        verdict.AtMost("BM_CompareEqual/10000 / BM_CompareEqual/5000", large / small, 2.3);
        verdict.AtMost("BM_CompareEqual/5000 proposals", best.Counter("BM_CompareEqual/5000", "proposed"), 0);
        verdict.AtMost("BM_ImportIntoEmpty/5000 (s)", best.Seconds("BM_ImportIntoEmpty/5000"), 90);
        verdict.AtMost("BM_LoadUpdates/20000 (s)", best.Seconds("BM_LoadUpdates/20000"), 1.0);
    });
}
