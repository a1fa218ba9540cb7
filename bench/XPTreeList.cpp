// The library's grid and the module's column sort under load; fails (exit 1) on a missed target:
// - 20,000 rows of 8 columns sorted by two columns with the module's rule: under 60 ms (each
//   row's keys built once, comparisons reading them only);
// - GetRowList of 10,000 selected nodes: under 10 ms;
// - copying 10,000 x 8 selected cells as text: linear in the cells (20,000 rows within 2.6 times
//   10,000).
#include "bench/BenchVerdict.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPTreeList.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

using namespace velmora;

// Fills a grid of eight text columns with generated rows and times sorting, listing the selected
// rows and copying them as text. TGridView creates the columns before the rows that write to them,
// and batches the rows in one update. Each benchmark declares its virtual clock before the view,
// so the clock outlives the form. main reads the time per iteration under the benchmark's name and
// row count.
struct TGridView {
    explicit TGridView(int rows) {
        win::ResetWindowSystem();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBounds(0, 0, 800, 600);
        Grid = new TXPTreeList(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(alClient);
        for (int c = 0; c < 8; ++c) Grid->CreateColumn(TdxTreeListColumn::Class);
        // A fixed seed gives the same rows in every run, which keeps the times comparable.
        std::mt19937 random(7);
        Grid->BeginUpdate();
        for (int i = 0; i < rows; ++i) {
            TdxTreeListNode* n = Grid->Add();
            // With only 5,000 different values, 20,000 rows must hold equal ones, so the second
            // sort column has ties to settle.
            n->SetStrings(0, "Item " + std::to_string(random() % 5000));
            // The cast to int comes before the subtraction because the generator returns an
            // unsigned number: 2500 has to become -7500, not wrap round to a huge value.
            n->SetStrings(1, std::to_string(int(random() % 20000) - 10000) + "." + std::to_string(random() % 100));
            for (int c = 2; c < 8; ++c) n->SetStrings(c, "text " + std::to_string(random() % 1000));
        }
        Grid->EndUpdate();
    }
    ~TGridView() {
        Form->Free();
        FreeApplicationAndScreen();
    }
    TForm* Form;
    TXPTreeList* Grid;
};

void BM_ModuleSortTwoColumns(benchmark::State& state) {
    win::TVirtualClockScope clock;
    // The rule is installed for this benchmark only and removed at its end, so the others run
    // without it.
    InstallXPTreeListSort();
    TGridView view(int(bench::ArgumentSize(state)));
    view.Grid->Columns(0)->SetSorted(csUp);
    view.Grid->Columns(1)->SetSorted(csDown);
    for (auto _ : state) view.Grid->SortAll();
    // Texts are compared only at equal length, where text order and number order agree. "Item 9"
    // sorts after "Item 10" as text although 9 is the smaller number, so such a pair proves
    // nothing.
    if (view.Grid->Items(0)->Strings(0) > view.Grid->Items(1)->Strings(0) &&
        view.Grid->Items(0)->Strings(0).size() == view.Grid->Items(1)->Strings(0).size())
        state.SkipWithError("rows out of order");
    RemoveXPTreeListSort();
}
VELMORA_BENCHMARK(BM_ModuleSortTwoColumns)->Arg(20000)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_RowList(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TGridView view(int(bench::ArgumentSize(state)));
    view.Grid->SelectAll();
    // Keeps the compiler from dropping a call whose result is not used.
    for (auto _ : state) benchmark::DoNotOptimize(view.Grid->GetRowList().Count());
    if (view.Grid->GetRowList().Count() != bench::ArgumentSize(state)) state.SkipWithError("rows missing");
}
VELMORA_BENCHMARK(BM_RowList)->Arg(10000)->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_CopyText(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TGridView view(int(bench::ArgumentSize(state)));
    view.Form->Show();
    view.Grid->SelectAll();
    for (auto _ : state)
        if (!view.Grid->CopySelectionToClipboard()) state.SkipWithError("nothing copied");
}
VELMORA_BENCHMARK(BM_CopyText)->Arg(10000)->Arg(20000)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("sort of 20,000 rows by two columns (ms)", best.Seconds("BM_ModuleSortTwoColumns/20000") * 1000, 60);
        verdict.AtMost("GetRowList of 10,000 nodes (ms)", best.Seconds("BM_RowList/10000") * 1000, 10);
        // Twice the rows cost a linear copy twice the time, so 2.6 allows for noise and still
        // catches quadratic growth, which would give about 4.
        verdict.AtMost("copy of 20,000 rows / copy of 10,000 rows", best.Seconds("BM_CopyText/20000") / best.Seconds("BM_CopyText/10000"), 2.6);
    });
}
