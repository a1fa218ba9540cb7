// The Quillmark conversion's speed: CompareFiles against cmp on two equal 100 MB files; the
// pending list of a library of 500 components (the host's extraction played by files written
// beforehand, no transaction) against a seeded store; the same for 5,000 components; the whole
// import of a generated library of 5,000 components by the wizard, with the real transaction
// engine writing to the portal-cache stand-in and uploading every new revision's file to an S3
// endpoint that stores nothing ("without S3"); and the device-sheet walk, whose time must grow
// linearly with the number of sheets.
#include "bench/BenchS3.h"
#include "bench/BenchStore.h"
#include "bench/BenchVerdict.h"
#include "bench/NullS3Server.h"

#include "platform/com/InterfacedObject.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/xp/XPWizard.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/import/DesignUpdater.h"
#include "src/import/QmarkConversion.h"
#include "src/import/QmarkImportWizard.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Index.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/browse/LifeCycleAdapters.h"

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
        for (int i = 0; i < bench::Size(100, 1); ++i) {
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
VELMORA_BENCHMARK(BM_CompareFiles)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

void BM_Cmp(benchmark::State& state) {
    TBigFiles& files = BigFiles();
    const std::string command = "cmp -s '" + files.A + "' '" + files.B + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cmp failed");
}
VELMORA_BENCHMARK(BM_Cmp)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

// A library of Count components, each with its symbol file, one of 50 footprint files, three
// parameters of a category, and every tenth a Digi-Key part number.
struct TGeneratedLibrary {
    std::string Components;
    std::map<std::string, std::string> Files;
    explicit TGeneratedLibrary(int Count) {
        for (int i = 0; i < Count; ++i) {
            const std::string id = "R" + std::to_string(i), footprint = "F" + std::to_string(i % 50);
            Files[id + ".SymLib"] = "[" + id + "]\nPins=2\n";
            Files[footprint + ".FpLib"] = "[" + footprint + "]\nPads=2\n";
            Components += "Library Ref=" + id + "|Footprint Ref=" + footprint + "|Comment=" + id +
                          "|Value=" + std::to_string(i) + "|Tolerance=1%|Power=0.1W" +
                          (i % 10 == 0 ? "|DigiKeyPartNumber=DK-" + std::to_string(i) : std::string()) + "\r\n";
        }
    }
    // The host's extraction: the files written beforehand, copied (not split) into the work folder.
    void PlayHost(TQmarkConversion::THost& Host) const {
        Host.ExtractLibrary = [this](const std::string&, const std::string& Folder, std::string& Text, std::string&) {
            for (const auto& [name, content] : Files) WriteFile(Folder + "/" + name, content);
            Text = Components;
        };
        Host.DocumentKind = [](const std::string&) { return std::string(); };
        Host.SplitLibraryFile = [](const std::string&, const std::string&, const std::string&) { return false; };
    }
};

struct TLibraryBench : bench::TBenchStore {
    TGeneratedLibrary Library;
    explicit TLibraryBench(int Count) : Library(Count) {}
    TQmarkConversion::THost Host() {
        TQmarkConversion::THost host;
        Library.PlayHost(host);
        host.RunTransaction = [](IInterfaceList*, const std::string&) { return true; };
        return host;
    }
};

void PrepareBench(benchmark::State& state) {
    TLibraryBench library(int(bench::ArgumentSize(state)));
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
VELMORA_BENCHMARK(PrepareBench)->Name("BM_PendingList")->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

// The host's supplier service for the import: Digi-Key knows every part, made by one of 20 makers.
class TBenchPart : public TImplements<TInterfacedObject, ISupplierPart> {
public:
    explicit TBenchPart(const std::string& Number) : FNumber(Number) {}
    HRESULT GetManufacturerName(BSTR* Name) override {
        return Out("Maker " + std::to_string(FNumber.size() % 20), Name);
    }
    HRESULT GetManufacturerPartNumber(BSTR* Number) override { return Out("MP-" + FNumber, Number); }
    HRESULT GetRoHS(BSTR* RoHS) override { return Out("YES", RoHS); }
    HRESULT GetDescription(BSTR* Description) override { return Out("RES " + FNumber, Description); }

private:
    static HRESULT Out(const std::string& Value, BSTR* Text) {
        *Text = WideString(Value).Detach();
        return S_OK;
    }
    std::string FNumber;
};

class TBenchSupplier : public TImplements<TInterfacedObject, ISupplier> {
public:
    HRESULT IsAvailable(bool* Available) override {
        *Available = true;
        return S_OK;
    }
    HRESULT FindPart(BSTR PartNumber, uint8_t, ISupplierPart** Part) override {
        *Part = MakeInterfaced<TBenchPart>(WideString::FromBSTR(PartNumber).ToUtf8()).Detach();
        return S_OK;
    }
    HRESULT RequestQuotes(BSTR, uint8_t, HWND) override { return E_NOTIMPL; }
};

// A seeded store with the destination workspace "Bench", activated, its storage at the null S3
// endpoint; the module's managers are freed before the store shuts down.
struct TImportEnvironment : bench::TBenchStore {
    bench::TNullS3Server S3;
    std::string WorkspaceGUID;

    TImportEnvironment() {
        bench::UseS3Endpoints(S3.Endpoint(), S3.Endpoint() + "/soap");
        WorkspaceGUID = AddWorkspace("Bench", {}, [](IULB_Workspace* workspace) {
            bench::SetS3Account(workspace, "public", "secret", "velmora-bench");
        });
        LifeCycleManagerInstance()->ReloadLifeCycleDefinitions();
        LifeCycleManagerInstance()->ActivatedWorkspaces()->Add(WorkspaceGUID);
    }
    ~TImportEnvironment() {
        FreeDocumentManager();
        FreeFileCacheManager();
        FreeLifeCycleManager();
        FreeAmazonFileProvider();
    }

    // The workspace's records of one kind.
    template <class I>
    int Count() {
        int count = 0;
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        for (int32_t i = 0; i < index->Count<I>(); ++i)
            if (I* record = index->Item<I>(i); record && records::Text(record, &I::GetOwnerWorkspaceGUID) == WorkspaceGUID)
                ++count;
        return count;
    }
};

// The wizard on its Output page imports the library as a user's Next starts it. The time the
// user waits is the time the run took plus the engine's sleeps between its cycles, which the
// virtual clock counts instead of waiting through them.
void BM_ImportLibrary(benchmark::State& state) {
    const int count = int(bench::ArgumentSize(state));
    const TGeneratedLibrary library(count);
    test::TTempFolder source;
    const std::string path = source.File("Big.QMARK");
    WriteFile(path, "generated");
    ComPtr<ISupplier> digiKey = MakeInterfaced<TBenchSupplier>();
    double best = 1e9, slept = 0, ran = 0;
    for (auto _ : state) {
        win::TVirtualClockScope clock;
        win::ResetWindowSystem();
        {
            TImportEnvironment environment;
            auto* form = Create<TQmarkToVelmoraForm>(nullptr, false);
            library.PlayHost(form->Conversion().Host());
            form->Conversion().Host().GetSupplier = [&](const std::string& Name) {
                return Name == "Digi-Key" ? digiKey : ComPtr<ISupplier>();
            };
            form->Show();
            form->AddLibraryFiles({path});
            form->Workspaces().Reload();
            form->Workspaces().SelectWorkspace(environment.WorkspaceGUID);
            form->Wizard_Importer->SetCurrentPage(TQmarkToVelmoraForm::PageWorkspace);
            const uint64_t ticks = win::TickCountMs();
            const auto start = std::chrono::steady_clock::now();
            form->Wizard_Importer->NextPage();
            ran = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            slept = double(win::TickCountMs() - ticks) / 1000;
            best = std::min(best, ran + slept);
            const bool finished = form->Wizard_Importer->GetCurrentPage() == TQmarkToVelmoraForm::PageFinish;
            const int items = environment.Count<IULB_DItemRevision>();
            const int documents = environment.Count<IULB_DocumentRevision>();
            state.counters["item_revisions"] = items;
            state.counters["puts"] = environment.S3.Puts();
            if (!finished || !form->Label_Error->Caption().empty() || items != count || documents != count + 50 ||
                environment.S3.Puts() != documents)
                state.SkipWithError(("the import did not complete: " + form->Label_Error->Caption()).c_str());
            form->Free();
        }
        FreeApplicationAndScreen();
    }
    state.counters["best_s"] = best;
    state.counters["ran_s"] = ran;
    state.counters["slept_s"] = slept;
}
VELMORA_BENCHMARK(BM_ImportLibrary)->Arg(5000)->Unit(benchmark::kSecond)->Repetitions(2)->Iterations(1);

// The walk over Count sheets in folders of 50, the sheets themselves only counted.
class TCountingUpdater : public TDeviceSheetUpdater {
public:
    TCountingUpdater() : TDeviceSheetUpdater("WS") {}
    int Sheets = 0;
    void UpdateDItemsInSheet(const std::string&) override { ++Sheets; }
};

void BM_SheetWalk(benchmark::State& state) {
    test::TTempFolder folder;
    const int count = int(bench::ArgumentSize(state));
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
VELMORA_BENCHMARK(BM_SheetWalk)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
        verdict.AtMost("BM_CompareFiles / BM_Cmp", best.Seconds("BM_CompareFiles") / best.Seconds("BM_Cmp"), 1.5);
        verdict.AtMost("BM_PendingList/500 (s)", best.Seconds("BM_PendingList/500"), 0.2);
        verdict.AtMost("BM_ImportLibrary/5000 (s)", best.Seconds("BM_ImportLibrary/5000"), 90);
        // Linear: four times the sheets take about four times as long (a quadratic walk would
        // take 16); the file system's caches make the larger tree somewhat dearer per sheet.
        verdict.AtMost("BM_SheetWalk/4000 / BM_SheetWalk/1000",
                       best.Seconds("BM_SheetWalk/4000") / best.Seconds("BM_SheetWalk/1000"), 8);
    });
}
