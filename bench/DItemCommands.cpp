// The D-Items tab's context menus, at most 5 ms each by the best run: a menu of 64 allowed
// commands taken into menu items (grouped, captioned, wired), and the BOM tree's popup for a row
// that gathers 50 BOM items of one child (its commands and a submenu entry per designator in
// "Edit Item..." and "Delete Item...").
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/com/InterfaceList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPTabs.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "tests/support/TestOptions.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using namespace velmora;

// Times the filling of two context menus of one frame and checks afterwards what they hold, so
// that a quick but incomplete menu is reported as an error. TEnvironment puts the frame on a shown
// form over a store and can add revisions to it. One benchmark refills the command menu from a new
// list on each pass; the other links revisions by BOM items, finds the child's row in the tree and
// runs the popup for it. Both keep the environment in an inner block, so form and frame are gone
// before the application and screen are freed.
constexpr const char* SeedWorkspace = "5EED0800-0000-4000-8000-000000000001";

struct TEnvironment : bench::TBenchStore {
    ComPtr<test::TTestClientWithOptions> Client = MakeInterfaced<test::TTestClientWithOptions>();
    TForm* Form = nullptr;
    TVelmoraFrame* Frame = nullptr;

    TEnvironment() {
        SetClient(Client.Get());
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBounds(0, 0, 1000, 700);
        Frame = Create<TVelmoraFrame>(Form);
        Frame->SetParent(Form);
        Frame->SetAlign(alClient);
        auto* tabs = panel::NeedComponent<TXPPageControl>(*Frame, "DItemTabs");
        // The tree's page is made active before the form is shown, so the popup benchmark works on
        // a page that is in view.
        tabs->SetActivePage(panel::NeedComponent<TXPTabSheet>(*Frame, "TabSheet_BOMTree"));
        Form->Show();
    }
    ~TEnvironment() {
        // The order matters: the form goes first with its frame, then the manager, and the client
        // is withdrawn last, so it is still set while the others shut down. The Client member
        // keeps its reference until after this body.
        Form->Free();
        FreeLifeCycleManager();
        SetClient(nullptr);
    }
    // Returns the key the store gave the revision, which the BOM items link by and the tree's rows
    // are matched against.
    std::string AddRevision(const std::string& FullId) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        bench::Text(revision.Get(), &IULB_DItemRevision::SetFullItemId, FullId);
        bench::Text(revision.Get(), &IULB_DItemRevision::SetRevisionId, std::string("Working"));
        bench::Text(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, std::string(SeedWorkspace));
        return AddOne(&IManualCache_ULB::AddDItemRevisions, revision.Get());
    }
};

void BM_ContextMenuOf64Commands(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TEnvironment environment;
        TPopupMenu* menu = environment.Frame->CommandMenu();
        ComPtr<IULB_DItemRevision> target;
        environment.ULB->NewDItemRevision(target.Put());
        for (auto _ : state) {
            TDesignLibraryCommandList list;
            for (int id = 0; id < 64; ++id)
                list.Insert(std::make_unique<TDesignLibraryCommandDetails>(true, uint8_t(id), target.Get()));
            // Without this, each pass would add to the items of the one before, and 20 passes
            // would leave 1280 commands instead of 64. The clearing is part of the measured time.
            TAbstractManagerFrame::ClearCommandMenu(menu->Items());
            // The mask has all its bits set, so it holds back none of the ids 0 to 63.
            environment.Frame->AddCommandItems(menu->Items(), ~TCommandSet(0), list);
        }
        // Counts only top-level items that carry command details; other items in the menu do not
        // add to the number.
        int commands = 0;
        for (int i = 0; i < menu->Items()->Count(); ++i)
            if (TAbstractManagerFrame::CommandDetailsOf(menu->Items()->Items(i))) ++commands;
        if (commands != 64) state.SkipWithError("the menu does not hold 64 commands");
        state.counters["commands"] = commands;
        // Empties the menu while the target revision is still held: target is declared after
        // environment and so is released before it.
        TAbstractManagerFrame::ClearCommandMenu(menu->Items());
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_ContextMenuOf64Commands)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

void BM_BomTreePopupOf50Items(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TEnvironment environment;
        const std::string top = environment.AddRevision("TOP0001-W");
        const std::string parent = environment.AddRevision("ASM0001-W");
        const std::string child = environment.AddRevision("RES0001-W");
        // The BOM items are gathered here and added to the store in one call.
        ComPtr<IInterfaceList> records = NewInterfaceList();
        auto bom = [&](const std::string& Parent, const std::string& Child, const std::string& Designator) {
            ComPtr<IULB_BomItem> item;
            environment.ULB->NewBomItem(item.Put());
            bench::Text(item.Get(), &IULB_BomItem::SetParentItemGUID, Parent);
            bench::Text(item.Get(), &IULB_BomItem::SetChildItemGUID, Child);
            bench::Text(item.Get(), &IULB_BomItem::SetDesignator, Designator);
            bench::Text(item.Get(), &IULB_BomItem::SetOwnerWorkspaceGUID, std::string(SeedWorkspace));
            records->Add(item.Get());
        };
        // One item places the parent under the top revision, and 50 with the same parent and child
        // but designators R1 to R50 follow, which makes the 51 checked below.
        bom(top, parent, "U1");
        for (int i = 1; i <= 50; ++i) bom(parent, child, "R" + std::to_string(i));
        if (environment.AddAll(&IManualCache_ULB::AddBomItems, records.Get()).size() != 51)
            throw std::runtime_error("the BOM items were not added");
        TVelmoraFrame* frame = environment.Frame;
        // The revisions were added after the frame was shown, so any earlier tree is dropped
        // before the one for the parent is built.
        frame->ForgetBOMTree();
        frame->ShowRevisionDetails(parent);
        TdxTreeListNode* row = nullptr;
        // The absolute index runs over nodes at every depth, so the child is found below its
        // parent. If several rows matched, the last would be kept.
        for (int i = 0; i < frame->Grid_BOMTree->AbsoluteCount(); ++i)
            if (frame->Grid_BOMTree->AbsoluteItems(i)->Strings(frame->BOMTreeColumn_DItemRevGUID->Index()) == child)
                row = frame->Grid_BOMTree->AbsoluteItems(i);
        if (!row) {
            state.SkipWithError("the BOM tree has no row of the child");
            // After SkipWithError this loop makes no pass.
            for (auto _ : state) {
            }
        } else {
            // The popup call is given no row, so the row is focused beforehand.
            frame->Grid_BOMTree->SetFocusedNode(row);
            for (auto _ : state) frame->BomTreePopup(nullptr);
            // Sums the entries of all submenus: 50 for editing and 50 for deleting make 100. As
            // the popup has run many times by then, the total also shows that entries do not pile
            // up.
            int designators = 0;
            TMenuItem* items = frame->PopupMenu_BomTree->Items();
            for (int i = 0; i < items->Count(); ++i) designators += items->Items(i)->Count();
            if (designators != 100) state.SkipWithError("the submenus do not hold 50 designators each");
            state.counters["designators"] = designators;
        }
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_BomTreePopupOf50Items)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
        auto ms = [&](const std::string& name) { return best.Seconds(name) * 1000; };
        verdict.AtMost("Context menu of 64 commands (ms)", ms("BM_ContextMenuOf64Commands"), 5);
        verdict.AtMost("BOM tree popup of 50 BOM items (ms)", ms("BM_BomTreePopupOf50Items"), 5);
    });
}
