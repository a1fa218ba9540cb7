// The D-Items tab's BOM tree built for a new revision on its page, at most 50 ms by the best
// run each: a parent with 500 BOM items (one child revision used twice, so the merge runs), and
// a chain of 20 levels where every level uses the next one twice. The time covers the whole
// rebuild: the model's hierarchy, the saved state, the rows with their merge, the restore.
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/com/InterfaceList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPTabs.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "tests/support/TestOptions.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace velmora;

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
        tabs->SetActivePage(panel::NeedComponent<TXPTabSheet>(*Frame, "TabSheet_BOMTree"));
        Form->Show();
    }
    ~TEnvironment() {
        Form->Free();
        FreeLifeCycleManager();
        SetClient(nullptr);
    }
    std::vector<std::string> AddRevisions(int Count) {
        ComPtr<IInterfaceList> records = NewInterfaceList();
        for (int i = 0; i < Count; ++i) {
            ComPtr<IULB_DItemRevision> revision;
            ULB->NewDItemRevision(revision.Put());
            bench::Text(revision.Get(), &IULB_DItemRevision::SetFullItemId, "PART" + std::to_string(100000 + i) + "-W");
            bench::Text(revision.Get(), &IULB_DItemRevision::SetDescription, "Part " + std::to_string(i));
            records->Add(revision.Get());
        }
        std::vector<std::string> guids = AddAll(&IManualCache_ULB::AddDItemRevisions, records.Get());
        if (int(guids.size()) != Count) throw std::runtime_error("the revisions were not added");
        return guids;
    }
    // (parent, child) pairs, designators "D1", "D2", ...
    void AddBomItems(const std::vector<std::pair<std::string, std::string>>& Links) {
        ComPtr<IInterfaceList> records = NewInterfaceList();
        int designator = 0;
        for (const auto& [parent, child] : Links) {
            ComPtr<IULB_BomItem> item;
            ULB->NewBomItem(item.Put());
            bench::Text(item.Get(), &IULB_BomItem::SetParentItemGUID, parent);
            bench::Text(item.Get(), &IULB_BomItem::SetChildItemGUID, child);
            bench::Text(item.Get(), &IULB_BomItem::SetDesignator, "D" + std::to_string(++designator));
            records->Add(item.Get());
        }
        if (AddAll(&IManualCache_ULB::AddBomItems, records.Get()).size() != Links.size())
            throw std::runtime_error("the BOM items were not added");
    }
    // Builds the tree again for Revision, as a new revision shown on the page would.
    void Build(const std::string& Revision) {
        Frame->ForgetBOMTree();
        Frame->ShowRevisionDetails(Revision);
    }
};

void BM_BomTreeOf500Children(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TEnvironment environment;
        const int count = int(bench::Size(500, 10));
        const std::vector<std::string> revisions = environment.AddRevisions(count);
        std::vector<std::pair<std::string, std::string>> links;
        // Children 1 to 499 once, child 1 a second time: 500 BOM items, 499 rows.
        for (size_t i = 1; i < revisions.size(); ++i) links.emplace_back(revisions[0], revisions[i]);
        links.emplace_back(revisions[0], revisions[1]);
        environment.AddBomItems(links);
        LifeCycleManagerInstance()->Index();
        for (auto _ : state) environment.Build(revisions[0]);
        TdxTreeList* tree = environment.Frame->Grid_BOMTree;
        if (tree->Count() != 1 || tree->Items(0)->Count() != count - 1 || tree->AbsoluteCount() != count)
            state.SkipWithError("the tree does not hold the parent with its child rows");
        state.counters["rows"] = tree->AbsoluteCount();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_BomTreeOf500Children)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

void BM_BomTreeOf20Levels(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TEnvironment environment;
        const std::vector<std::string> revisions = environment.AddRevisions(21);
        std::vector<std::pair<std::string, std::string>> links;
        for (size_t i = 0; i + 1 < revisions.size(); ++i) {
            links.emplace_back(revisions[i], revisions[i + 1]);
            links.emplace_back(revisions[i], revisions[i + 1]);
        }
        environment.AddBomItems(links);
        LifeCycleManagerInstance()->Index();
        // Built for the middle of the chain: the hierarchy reaches up and down from it.
        for (auto _ : state) environment.Build(revisions[10]);
        TdxTreeList* tree = environment.Frame->Grid_BOMTree;
        if (tree->Count() != 1 || tree->AbsoluteCount() != 21)
            state.SkipWithError("the tree does not hold the chain of 21 rows");
        state.counters["rows"] = tree->AbsoluteCount();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_BomTreeOf20Levels)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        auto ms = [&](const std::string& name) { return best.Seconds(name) * 1000; };
        verdict.AtMost("BOM tree of 500 children (ms)", ms("BM_BomTreeOf500Children"), 50);
        verdict.AtMost("BOM tree of 20 levels (ms)", ms("BM_BomTreeOf20Levels"), 50);
    });
}
