// The Quillmark conversion's speed: CompareFiles against cmp on two equal 100 MB files; the
// pending list of a library of 500 components (the host's extraction played by files written
// beforehand, no transaction) against a seeded store; the same for 5,000 components; and the
// device-sheet walk, whose time must grow linearly with the number of sheets.
#include "bench/BenchStore.h"
#include "bench/BenchVerdict.h"

#include "src/import/DesignUpdater.h"
#include "src/import/QmarkConversion.h"
#include "src/model/LifeCycleManager.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace velmora;

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct TBigFiles {
    test::TTempFolder Folder;
    std::string A = Folder.File("a.bin"), B = Folder.File("b.bin");
    TBigFiles() {
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i) block[i] = char((i * 131) ^ (i >> 7));
        std::ofstream a(A, std::ios::binary), b(B, std::ios::binary);
        for (int i = 0; i < 100; ++i) {
            a << block;
            b << block;
        }
    }
};

TBigFiles& BigFiles() {
    static TBigFiles files;
    return files;
}

void BM_CompareFiles(benchmark::State& state) {
    TBigFiles& files = BigFiles();
    for (auto _ : state)
        if (CompareFiles(files.A, files.B) != 0) state.SkipWithError("the files differ");
}
BENCHMARK(BM_CompareFiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

void BM_Cmp(benchmark::State& state) {
    TBigFiles& files = BigFiles();
    const std::string command = "cmp -s '" + files.A + "' '" + files.B + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cmp failed");
}
BENCHMARK(BM_Cmp)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

// A library of Count components, each with its symbol and footprint file and supplier-free
// parameters, against the seeded store's workspace.
struct TLibraryBench : bench::TBenchStore {
    std::string Components;
    std::map<std::string, std::string> Files;
    explicit TLibraryBench(int Count) {
        for (int i = 0; i < Count; ++i) {
            const std::string id = "R" + std::to_string(i);
            Files[id + ".SymLib"] = "[" + id + "]\nPins=2\n";
            Files["F" + std::to_string(i % 50) + ".FpLib"] = "[F" + std::to_string(i % 50) + "]\nPads=2\n";
            Components += "Library Ref=" + id + "|Footprint Ref=F" + std::to_string(i % 50) + "|Comment=" + id +
                          "|Value=" + std::to_string(i) + "|Tolerance=1%|Power=0.1W\r\n";
        }
    }
    TQmarkConversion::THost Host() {
        TQmarkConversion::THost host;
        host.ExtractLibrary = [this](const std::string&, const std::string& Folder, std::string& Text, std::string&) {
            for (const auto& [name, content] : Files) WriteFile(Folder + "/" + name, content);
            Text = Components;
            return true;
        };
        host.DocumentKind = [](const std::string&) { return std::string(); };
        host.SplitLibraryFile = [](const std::string&, const std::string&, const std::string&) { return false; };
        host.RunTransaction = [](IInterfaceList*, const std::string&) { return true; };
        return host;
    }
};

void PrepareBench(benchmark::State& state) {
    TLibraryBench library(int(state.range(0)));
    LifeCycleManagerInstance()->ReloadLifeCycleDefinitions();
    double best = 1e9;
    for (auto _ : state) {
        TQmarkConversion conversion(LifeCycleManagerInstance(), library.Host(), {});
        conversion.WorkspaceGUID = "5EED0800-0000-4000-8000-000000000001";
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        conversion.PrepareLibrary("/bench/Big.QMARK", error);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!error.empty()) state.SkipWithError(error.c_str());
        state.counters["records"] = conversion.Pending()->GetCount();
        conversion.Finish(false);
    }
    state.counters["best_s"] = best;
    FreeLifeCycleManager();
}
BENCHMARK(PrepareBench)->Name("BM_PendingList")->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

// The walk over Count sheets in folders of 50, the sheets themselves only counted.
class TCountingUpdater : public TDeviceSheetUpdater {
public:
    TCountingUpdater() : TDeviceSheetUpdater("WS") {}
    int Sheets = 0;
    void UpdateDItemsInSheet(const std::string&) override { ++Sheets; }
};

void BM_SheetWalk(benchmark::State& state) {
    test::TTempFolder folder;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        const std::string sub = folder.File("f" + std::to_string(i / 50));
        std::filesystem::create_directories(sub);
        WriteFile(sub + "/S" + std::to_string(i) + ".SCHSHEET", "Title=S\n");
    }
    for (auto _ : state) {
        TCountingUpdater updater;
        std::string error;
        updater.Run(folder.File("Any.SCHSHEET"), error);
        if (updater.Sheets != count) state.SkipWithError("sheets missed");
    }
}
BENCHMARK(BM_SheetWalk)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velmora::bench::TBestOfRuns best;
    benchmark::RunSpecifiedBenchmarks(&best);
    velmora::bench::TVerdict verdict(best);
    verdict.AtMost("BM_CompareFiles / BM_Cmp", best.Seconds("BM_CompareFiles") / best.Seconds("BM_Cmp"), 1.5);
    verdict.AtMost("BM_PendingList/500 (s)", best.Seconds("BM_PendingList/500"), 0.2);
    verdict.AtMost("BM_PendingList/5000 (s)", best.Seconds("BM_PendingList/5000"), 90);
    // Linear: four times the sheets take at most five times as long.
    verdict.AtMost("BM_SheetWalk/4000 / BM_SheetWalk/1000",
                   best.Seconds("BM_SheetWalk/4000") / best.Seconds("BM_SheetWalk/1000"), 5);
    return verdict.Finish();
}
