// The panel's workspace selector over a large snapshot: FillWorkspaceCombo over 1,000 workspaces
// of which 100 are activated, at most 5 ms by the best run (the snapshot's index is built before
// the timing; the combo is emptied and filled, sorted, and the given workspace selected).
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/com/InterfaceList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/WindowSystem.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/xp/XPCombo.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/Form_Velmora.h"
#include "tests/support/PortalCacheExports.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestOptions.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace velmora;

// A store with 1,000 workspaces, every tenth activated, and the panel over it.
struct TEnvironment : bench::TBenchStore {
    ComPtr<test::TTestClientWithOptions> Client = MakeInterfaced<test::TTestClientWithOptions>();
    std::vector<std::string> GUIDs;
    TDesignLibraryForm* Form = nullptr;

    TEnvironment() {
        SetClient(Client.Get());
        const int count = int(bench::Size(1000, 100));
        ComPtr<IInterfaceList> records = NewInterfaceList();
        for (int i = 0; i < count; ++i) {
            // Names in no order, so the combo sorts for real.
            records->Add(NewWorkspace("Workspace " + std::to_string((i * 7919) % count)).Get());
        }
        GUIDs = AddAll(&IManualCache_ULB::AddWorkspaces, records.Get());
        if (int(GUIDs.size()) != count) throw std::runtime_error("the workspaces were not added");
        for (size_t i = 0; i < GUIDs.size(); i += 10) LifeCycleManagerInstance()->ActivatedWorkspaces()->Add(GUIDs[i]);
        Form = Create<TDesignLibraryForm>(nullptr);
        LifeCycleManagerInstance()->Index();
    }
    ~TEnvironment() {
        Form->Free();
        FreeLifeCycleManager();
        SetClient(nullptr);
    }
};

void BM_FillWorkspaceCombo(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TEnvironment environment;
        const std::string selected = environment.GUIDs[environment.GUIDs.size() / 2];
        for (auto _ : state) environment.Form->FillWorkspaceCombo(selected);
        if (environment.Form->WorkspaceCombo->GetItems().Count() != int(environment.GUIDs.size() / 10) || environment.Form->GetSelectedWorkspaceGUID() != selected)
            state.SkipWithError("the selector does not hold the 100 activated workspaces with the given one selected");
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_FillWorkspaceCombo)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        if (best.Ran("BM_FillWorkspaceCombo"))
            verdict.AtMost("BM_FillWorkspaceCombo (s)", best.Seconds("BM_FillWorkspaceCombo"), 5e-3);
    });
}
