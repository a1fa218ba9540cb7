// Dragging the splitter beside a docked panel, as the host's main window has it: the dock follows
// the mouse (a live drag), so each mouse move may cost a repaint of the panel, but never more.
// The panel is the D-Items tab, 1,000 x 700, filled with 200 design items. Target, judged by the
// best of the runs: 50 moves of the splitter (each followed by the paint it causes) take at most
// the time of 50 full repaints of the panel.
#include "bench/BenchStore.h"
#include "bench/BenchVerdict.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPUtils.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/ditems/Frame_Velmora.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using namespace velmora;

constexpr int Items = 200;
constexpr int Moves = 50;
constexpr int PanelWidth = 1000, PanelHeight = 700;

// A window like the host's: the dock with the D-Items tab on the left, the splitter, the rest.
struct TEnvironment : bench::TBenchStore {
    win::TVirtualClockScope Clock;
    std::string WorkspaceGUID, CategoryGUID;
    TForm* Form = nullptr;
    TPanel* Dock = nullptr;
    TSplitter* Splitter = nullptr;
    TVelmoraFrame* Frame = nullptr;

    TEnvironment() {
        BSTR me = nullptr;
        Portal->GetCurrentContactGUID(&me);
        const std::string user = WideString::Adopt(me).ToUtf8();
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        workspace->SetWorkspaceName(WideString("Bench").c_bstr());
        workspace->SetOwnedByGUID(WideString(user).c_bstr());
        WorkspaceGUID = AddOne(&IManualCache_ULB::AddWorkspaces, workspace.Get());
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        category->SetCategoryName(WideString("Resistors").c_bstr());
        category->SetWorkspaceGUID(WideString(WorkspaceGUID).c_bstr());
        category->SetOwnerWorkspaceGUID(WideString(WorkspaceGUID).c_bstr());
        CategoryGUID = AddOne(&IManualCache_ULB::AddCategories, category.Get());
        ComPtr<IInterfaceList> items = NewInterfaceList();
        for (int i = 0; i < Items; ++i) {
            ComPtr<IULB_DItem> item;
            ULB->NewDItem(item.Put());
            char id[16];
            std::snprintf(id, sizeof id, "RES%04d", i);
            item->SetDItemId(WideString(id).c_bstr());
            item->SetCurrencyCode(WideString("USD").c_bstr());
            item->SetOwnerWorkspaceGUID(WideString(WorkspaceGUID).c_bstr());
            items->Add(item.Get());
        }
        const std::vector<std::string> itemGUIDs = AddAll(&IManualCache_ULB::AddDItems, items.Get());
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        for (int i = 0; i < Items; ++i) {
            ComPtr<IULB_DItemRevision> revision;
            ULB->NewDItemRevision(revision.Put());
            char id[16];
            std::snprintf(id, sizeof id, "RES%04d-W", i);
            revision->SetDItemGUID(WideString(itemGUIDs.at(size_t(i))).c_bstr());
            revision->SetFullItemId(WideString(id).c_bstr());
            revision->SetRevisionId(WideString("Working").c_bstr());
            revision->SetCategoryGUID(WideString(CategoryGUID).c_bstr());
            revision->SetComment(WideString("Chip resistor").c_bstr());
            revision->SetOwnerWorkspaceGUID(WideString(WorkspaceGUID).c_bstr());
            revision->SetCreatedDate(45000.0 + i);
            revisions->Add(revision.Get());
        }
        AddAll(&IManualCache_ULB::AddDItemRevisions, revisions.Get());

        win::ResetWindowSystem();
        StartXPLibrary();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, PanelWidth + 200, PanelHeight);
        Dock = Create<TPanel>(Form);
        Dock->SetBevelOuter(bvNone);
        Dock->SetAlign(alLeft);
        Dock->SetWidth(PanelWidth);
        Dock->SetParent(Form);
        Splitter = Create<TSplitter>(Form);
        Splitter->SetLeft(PanelWidth);
        Splitter->SetWidth(4);
        Splitter->SetAlign(alLeft);
        Splitter->SetAutoSnap(false);
        Splitter->SetResizeStyle(rsUpdate);
        Splitter->SetParent(Form);
        Frame = Create<TVelmoraFrame>(Form);
        Frame->SetParent(Dock);
        Frame->SetAlign(alClient);
        Form->Show();
        win::ProcessPaintMessages();
        Frame->SelectWorkspace(LifeCycleManagerInstance()->Index()->Find<IULB_Workspace>(WideString(WorkspaceGUID)), true);
        Frame->LoadDItems(CategoryGUID, {}, false);
        win::ProcessPaintMessages();
        if (Frame->Grid_DItems->Count() != Items) throw std::runtime_error("the D-Items tab did not fill");
    }
    ~TEnvironment() {
        Form->Free();
        FinishXPLibrary();
        FreeApplicationAndScreen();
        FreeLifeCycleManager();
    }
};

TEnvironment* Shared = nullptr;

void BM_FullRepaintOfThePanel(benchmark::State& state) {
    TEnvironment& env = *Shared;
    for (auto _ : state) {
        RedrawWindow(env.Dock->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        win::ProcessPaintMessages();
    }
}
BENCHMARK(BM_FullRepaintOfThePanel)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Press, 50 moves of 3 pixels to and fro (the dock follows each, and what it uncovers is painted
// before the next), release.
void BM_FiftySplitterMoves(benchmark::State& state) {
    TEnvironment& env = *Shared;
    for (auto _ : state) {
        const POINT start = env.Splitter->ClientToScreen(POINT{1, PanelHeight / 2});
        win::PostMouseMove(start);
        win::PostMouseButton(win::TMouseButton::Left, true, start);
        win::ProcessMessages();
        POINT at = start;
        for (int i = 0; i < Moves; ++i) {
            at.x += (i % 2 == 0) ? -3 : 3;
            win::PostMouseMove(at);
            win::ProcessMessages();
            win::ProcessPaintMessages();
        }
        win::PostMouseButton(win::TMouseButton::Left, false, at);
        win::ProcessMessages();
        win::ProcessPaintMessages();
        if (env.Dock->Width() != PanelWidth) state.SkipWithError("the dock did not follow the splitter back");
    }
}
BENCHMARK(BM_FiftySplitterMoves)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    TEnvironment environment;
    Shared = &environment;
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        if (best.Ran("BM_FiftySplitterMoves") && best.Ran("BM_FullRepaintOfThePanel"))
            verdict.AtMost("BM_FiftySplitterMoves / (50 x BM_FullRepaintOfThePanel)",
                           best.Seconds("BM_FiftySplitterMoves") / (Moves * best.Seconds("BM_FullRepaintOfThePanel")),
                           1.0);
    });
}
