#pragma once
// What the folder-library benchmarks share: a generated library of N components (each its own
// symbol, footprint and manufactured item, three parameters) and a fresh bench store with the
// lifecycle definitions read and one empty workspace.
#include "BenchStore.h"

#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "src/import/RepositoryUpdates.h"
#include "src/model/LifeCycleManager.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace velmora::bench {

inline velmora::test::TTempFolder& Home() {
    static velmora::test::TTempFolder home;
    return home;
}

// The model keeps its settings in the user's folders: gives the benchmark a home of its own.
inline void UseOwnHome() {
    setenv("HOME", Home().Path().c_str(), 1);
    setenv("VELMORA_ROOT", Home().Path().c_str(), 1);
}

// A library of Items components: each its own symbol, footprint and manufactured item.
inline std::string GeneratedLibrary(int Items) {
    namespace fs = std::filesystem;
    using velmora::test::TTempFolder;
    static std::map<int, std::unique_ptr<TTempFolder>> folders;
    auto& folder = folders[Items];
    if (!folder) {
        folder = std::make_unique<TTempFolder>();
        const fs::path root = folder->Path();
        for (const char* sub : {"DesignItems", "ManufacturedItems", "Schematic Symbols", "PCB Footprints"})
            fs::create_directories(root / sub);
        TTempFolder::Write((root / "Bench.DesignLib").string(),
                           "[Category1]\nName=Resistors\n[Type1]\nKind=Value\nName=Tolerance\n[Type2]\nKind=Value\n"
                           "Name=Power\n[Type3]\nKind=Value\nName=Voltage\n[Type4]\nKind=ItemType\nName=Resistors\n"
                           "KorvexItemPrefix=RES\nParameter0=Tolerance\nParameter1=Power\nParameter2=Voltage\n");
        for (int i = 0; i < Items; ++i) {
            const std::string n = std::to_string(i);
            TTempFolder::Write((root / "DesignItems" / ("RES" + n + ".DsnItm")).string(),
                               "[Identification]\nDesignItemId=RES" + n + "\nItemType=Resistors\nComment=" + n +
                                   "\n[Models]\nSymbol=SYM" + n + "\nModelType0=FPLIB\nModelName0=FP" + n +
                                   "\n[ManufacturedItems]\nManufacturedItem0=MI" + n +
                                   "\n[Parameters]\nParameter0Type=Tolerance\nParameter0Name=Tolerance\n"
                                   "Parameter0Value=5%\nParameter1Type=Power\nParameter1Name=Power\nParameter1Value=0.1W\n"
                                   "Parameter2Type=Voltage\nParameter2Name=Voltage\nParameter2Value=50V\n");
            TTempFolder::Write((root / "ManufacturedItems" / ("MI" + n + ".MfcItm")).string(),
                               "[Identification]\nManufacturedItemId=MI" + n + "\nManufacturer=Maker" +
                                   std::to_string(i % 20) + "\nManufacturerItemId=P" + n + "\n");
            TTempFolder::Write((root / "Schematic Symbols" / ("SYM" + n + ".SYMLIB")).string(), "s");
            TTempFolder::Write((root / "PCB Footprints" / ("FP" + n + ".FPLIB")).string(), "f");
        }
    }
    return (folder->Path() / "Bench.DesignLib").string();
}

// The virtual clock set to the real time before the store opens: records are stamped after the
// generated files were written, as in real use.
struct TClockAtRealNow {
    win::TVirtualClockScope Clock;
    TClockAtRealNow() { Clock.SetUtcNowMs(win::TRealClock().UtcNowMs()); }
};

// A fresh store with one empty workspace, "Bench", and the model over it; freed with the object.
class TLibraryStore : public TClockAtRealNow, public TBenchStore {
public:
    TLibraryStore() {
        Manager = LifeCycleManagerInstance();
        Manager->ReloadLifeCycleDefinitions();
        win::ProcessMessages();
        WorkspaceGUID = AddWorkspace("Bench");
    }
    ~TLibraryStore() {
        FreeLifeCycleManager();
        portal::ResetPortalCacheLibrary();
    }

    // The library File read against the workspace, without S3.
    std::unique_ptr<TDesignItemLibrary> Load(const std::string& File) {
        auto library = std::make_unique<TDesignItemLibrary>(nullptr, Manager);
        library->FileName = File;
        library->WorkspaceGUID = WorkspaceGUID;
        library->ShowError = [](const std::string&) {};
        library->Load(TLibraryMode::DesignLibrary);
        return library;
    }
    // Executes the updates in sort-key order; how many failed.
    static int Execute(TRepositoryUpdateList& Updates) {
        int failed = 0;
        for (TRepositoryUpdate* update : Updates.InSortKeyOrder()) failed += !update->Execute().empty();
        return failed;
    }

    TLifeCycleManager* Manager = nullptr;
    std::string WorkspaceGUID;
};

}  // namespace velmora::bench
