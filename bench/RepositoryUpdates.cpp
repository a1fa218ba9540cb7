// Executing the add updates of a generated library of 5,000 components (a symbol and a footprint
// link, three parameters and one source relationship each; no S3) into an empty workspace of the
// portal-cache stand-in within 60 s, with the model's index following each write; 2,500 such
// components within 0.55 times the time of 5,000.
#include "bench/BenchVerdict.h"
#include "platform/com/WideString.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "src/import/RepositoryUpdates.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using velmora::test::TTempFolder;

const char* const PortalLibraryPath = VELMORA_BINARY_DIR "/bin/libvelmora-portalcache.so";

TTempFolder& Home() {
    static TTempFolder home;
    return home;
}

// A library of Items components: each its own symbol, footprint and manufactured item.
std::string GeneratedLibrary(int Items) {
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

void BM_ExecuteAdds(benchmark::State& state) {
    const int items = int(state.range(0));
    const std::string file = GeneratedLibrary(items);
    for (auto _ : state) {
        state.PauseTiming();
        TTempFolder storeFolder;
        win::TVirtualClockScope clock;
        portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, PortalLibraryPath);
        ComPtr<IPortalCacheControl> control;
        void* handle = dlopen(PortalLibraryPath, RTLD_NOW | RTLD_LOCAL);
        auto get = reinterpret_cast<TGetPortalCacheControlProc>(dlsym(handle, "GetPortalCacheControl"));
        get(control.Put());
        control->OpenStore(WideString(storeFolder.File("portal.db")).c_bstr(), PortalStoreCreate | PortalStoreSeed);
        TPortalBoolean signedIn = 0;
        portal::BoundPortal()->SignIn(WideString("local.user@velmora.invalid").c_bstr(), &signedIn);
        TLifeCycleManager* manager = LifeCycleManagerInstance();
        manager->ReloadLifeCycleDefinitions();
        win::ProcessMessages();
        ComPtr<IManualCache_ULB> ulb = portal::BoundULBCache();
        ComPtr<IULB_Workspace> workspace;
        ulb->NewWorkspace(workspace.Put());
        workspace->SetWorkspaceName(WideString("Bench").c_bstr());
        std::string workspaceGUID;
        ulb->AddWorkspaces(
            1, records::ListOfOne(workspace.Get()).Get(), nullptr,
            [](void* owner, BSTR, IResult_AddUpdateList* result, IInterfaceList*) {
                ComPtr<IResult_AddUpdate> first;
                result->GetRecord(0, first.Put());
                WideString guid;
                first->GetGUID(guid.Put());
                *static_cast<std::string*>(owner) = guid.ToUtf8();
            },
            &workspaceGUID);

        auto library = std::make_unique<TDesignItemLibrary>(nullptr, manager);
        library->FileName = file;
        library->WorkspaceGUID = workspaceGUID;
        library->ShowError = [](const std::string&) {};
        library->Load(TLibraryMode::DesignLibrary);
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

        int failed = 0;
        for (TRepositoryUpdate* update : updates.InSortKeyOrder()) failed += !update->Execute().empty();

        state.PauseTiming();
        if (failed) state.SkipWithError("an update failed");
        library.reset();
        FreeLifeCycleManager();
        control->CloseStore();
        portal::ResetPortalCacheLibrary();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExecuteAdds)->Arg(2500)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    // The model keeps its settings in the user's folders: a home of the benchmark's own.
    setenv("HOME", Home().Path().c_str(), 1);
    setenv("VELMORA_ROOT", Home().Path().c_str(), 1);
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const double small = best.Seconds("BM_ExecuteAdds/2500");
        const double large = best.Seconds("BM_ExecuteAdds/5000");
        verdict.AtMost("BM_ExecuteAdds/5000 (s)", large, 60);
        verdict.AtMost("BM_ExecuteAdds/2500 / BM_ExecuteAdds/5000", small / large, 0.55);
    });
}
