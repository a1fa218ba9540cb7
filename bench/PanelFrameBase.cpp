// The frame base's parts under load, judged by the best single run (processor time):
// - TTreeStateStorage: capture of a tree of 10,000 nodes (5,000 siblings on one level) and
//   restore into the rebuilt tree under 20 ms; each level keeps a hash of its keys, so a wide
//   level does not cost the square of its width;
// - the command menu of 64 commands in eight groups built (with its separators) and cleared
//   under 1 ms;
// - ShowHint of a box of 400 x 100 pixels (screen copy, shadow, box and text) under 2 ms.
#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "src/panel/Frame_Abstract.h"
#include "src/panel/RT_HintManager.h"
#include "src/panel/Rt_TreeStateStorage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace velmora;
using velmora::bench::ThreadSeconds;

void Measure(benchmark::State& state, const std::function<void()>& operation,
             const std::function<void()>& between = nullptr) {
    double best = 1e9;
    for (auto _ : state) {
        if (between) between();
        const double start = ThreadSeconds();
        operation();
        best = std::min(best, ThreadSeconds() - start);
    }
    state.counters["best_s"] = best;
}

struct TForms {
    TForms() {
        win::ResetWindowSystem();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 800, 600);
    }
    ~TForms() {
        Form->Free();
        FreeApplicationAndScreen();
    }
    TForm* Form;
};

// 5,000 top nodes, the first 50 with 100 children each: 10,000 nodes. Keys repeat their case
// differently at every other rebuild, as the matching ignores case.
int TopNodes() { return int(bench::Size(5000, 500)); }

void Build(TdxTreeList* Tree, bool Upper) {
    Tree->BeginUpdate();
    Tree->Clear();
    for (int i = 0; i < TopNodes(); ++i) {
        TdxTreeListNode* node = Tree->Add();
        node->SetStrings(0, (Upper ? "NODE " : "node ") + std::to_string(i));
        if (i < 50)
            for (int c = 0; c < TopNodes() / 50; ++c) node->AddChild()->SetStrings(0, "child " + std::to_string(c));
    }
    Tree->EndUpdate();
}

void BM_TreeStateCaptureAndRestore(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TForms forms;
    auto* tree = new TdxTreeList(forms.Form);
    tree->SetParent(forms.Form);
    tree->SetAlign(alClient);
    tree->SetOptions(tree->Options() + TdxTreeListOptions{aoMultiSelect});
    tree->CreateColumn(TdxTreeListColumn::Class);
    forms.Form->Show();
    bool upper = false;
    double best = 1e9;
    for (auto _ : state) {
        Build(tree, upper);
        for (int i = 0; i < 50; i += 2) tree->Items(i)->SetExpanded(true);
        for (int i = 0; i < TopNodes(); i += 7) tree->Items(i)->SetSelected(true);
        tree->SetTopIndex(TopNodes() * 3 / 5);
        const std::string top = tree->TopVisibleNode()->Strings(0);
        // Capture and restore are timed; the rebuild between them is the tab's, not the storage's.
        TTreeStateStorage storage(0);
        double start = ThreadSeconds();
        storage.Capture(tree);
        double spent = ThreadSeconds() - start;
        Build(tree, upper = !upper);
        start = ThreadSeconds();
        storage.Restore(tree);
        spent += ThreadSeconds() - start;
        best = std::min(best, spent);
        if (!AnsiSameText(tree->TopVisibleNode()->Strings(0), top)) state.SkipWithError("the top row did not come back");
    }
    state.counters["best_s"] = best;
    state.counters["nodes"] = tree->AbsoluteCount();
}
VELMORA_BENCHMARK(BM_TreeStateCaptureAndRestore)->Iterations(10)->Unit(benchmark::kMillisecond);

class TBenchFrame : public TAbstractManagerFrame {
public:
    TBenchFrame(TComponent* AOwner, IPortalCallManager* Manager) : TAbstractManagerFrame(AOwner, Manager) {}
};

void BM_CommandMenuOf64(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TForms forms;
    ComPtr<TPortalCallManager> manager = MakeInterfaced<TPortalCallManager>();
    auto* frame = Create<TBenchFrame>(forms.Form, manager.Get());
    TMenuItem* menu = frame->CommandMenu()->Items();
    int items = 0;
    Measure(state, [&] {
        TDesignLibraryCommandList list;
        // Ids 0 to 63: the table's 59 in their groups and five more beyond it.
        for (int id = 0; id < 64; ++id)
            list.Insert(std::make_unique<TDesignLibraryCommandDetails>(true, uint8_t(id), nullptr));
        frame->AddCommandItems(menu, ~TCommandSet(0), list);
        items = menu->Count();
        TAbstractManagerFrame::ClearCommandMenu(menu);
    });
    state.counters["items"] = items;
    frame->Free();
}
VELMORA_BENCHMARK(BM_CommandMenuOf64)->Iterations(200)->Unit(benchmark::kMicrosecond);

void BM_ShowHint400x100(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TForms forms;
    forms.Form->Show();
    auto* hint = Create<TGoldenHintForm>(nullptr);
    hint->SetDelay(0);
    // Lines that make a box of about 400 x 100 pixels.
    std::string text;
    for (int i = 0; i < 7; ++i) text += std::string(i ? "\r\n" : "") + std::string(60, 'x');
    Measure(state, [&] { hint->ShowHint(POINT{100, 100}, text); }, [&] { hint->HideHint(); });
    state.counters["width"] = hint->Width() - 12;
    state.counters["height"] = hint->Height() - 12;
    hint->Free();
}
VELMORA_BENCHMARK(BM_ShowHint400x100)->Iterations(100)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        auto ms = [&](const std::string& name) { return best.Seconds(name) * 1000; };
        verdict.AtMost("capture and restore of 10,000 nodes (ms)", ms("BM_TreeStateCaptureAndRestore"), 20);
        verdict.AtMost("a command menu of 64 commands (ms)", ms("BM_CommandMenuOf64"), 1);
        verdict.AtMost("ShowHint of a 400 x 100 box (ms)", ms("BM_ShowHint400x100"), 2);
    });
}
