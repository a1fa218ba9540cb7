// Executing the add updates of a generated library of 5,000 components (a symbol and a footprint
// link, three parameters and one source relationship each; no S3) into an empty workspace of the
// portal-cache stand-in within 60 s, with the model's index following each write; 2,500 such
// components within 0.55 times the time of 5,000.
#include "bench/BenchVerdict.h"
#include "bench/DesignLibraryBench.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace velmora;

void BM_ExecuteAdds(benchmark::State& state) {
    const int items = int(bench::ArgumentSize(state));
    const std::string file = bench::GeneratedLibrary(items);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<bench::TLibraryStore>();
        auto library = store->Load(file);
        TRepositoryUpdateList updates;
        for (const auto& [name, type] : library->ItemTypes)
            updates.Add(std::make_unique<TAddCategoryRepositoryUpdate>(type.get()));
        for (const auto& [path, folder] : library->DocumentFolders)
            updates.Add(std::make_unique<TAddDocumentFolderRepositoryUpdate>(folder.get()));
        for (const auto& [name, supplier] : library->Suppliers)
            updates.Add(std::make_unique<TAddSupplierRepositoryUpdate>(supplier.get()));
        for (const TKeyedList<TFileWrapper>* files : {&library->FplibFiles, &library->SymlibFiles})
            for (const auto& [name, file] : *files) updates.Add(std::make_unique<TAddDocumentRepositoryUpdate>(file.get()));
        for (const auto& [id, item] : library->MItems) updates.Add(std::make_unique<TAddMItemRepositoryUpdate>(item.get()));
        for (const auto& [id, item] : library->DItems) updates.Add(std::make_unique<TAddDItemRepositoryUpdate>(item.get()));
        state.ResumeTiming();

        const int failed = bench::TLibraryStore::Execute(updates);

        state.PauseTiming();
        if (failed) state.SkipWithError("an update failed");
        library.reset();
        store.reset();
        state.ResumeTiming();
    }
}
VELMORA_BENCHMARK(BM_ExecuteAdds)->Arg(2500)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    bench::UseOwnHome();
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const double small = best.Seconds("BM_ExecuteAdds/2500");
        const double large = best.Seconds("BM_ExecuteAdds/5000");
        verdict.AtMost("BM_ExecuteAdds/5000 (s)", large, 60);
        verdict.AtMost("BM_ExecuteAdds/2500 / BM_ExecuteAdds/5000", small / large, 0.55);
    });
}
