// The tree list under load. Each run keeps the least processor time any single repetition took
// ("best_s"); after the runs the program prints the results and fails (exit 1) on a missed target:
// - 100,000 rows of 6 columns added in one bracket with a sorted column: under 150 ms, and four
//   times the rows costing no more than about four times the time;
// - a single insertion with aoAutoSort into 100,000 rows: an ordered insertion (a binary search
//   for the new row and again once its text is set: at most 2 log2 n + 2 comparisons, where a
//   re-sort would make n log n), under 5 ms;
// - full expansion of 50,000 nodes under 50 ms; visible index to node and back without a walk
//   (100,000 random look-ups in 100,000 rows under 100 ms: a walk would take seconds);
// - a 1,000 x 700 view of 100,000 rows painting within 1.2 times a view of 100 rows; End under
//   5 ms and one line down under 3 ms, each with its repaint; a new hot row repaints two rows;
//   scrolling the view with ScrollWindowEx within 2 times a BitBlt of it.
#include "platform/dx/TreeList.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"

#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>

namespace {

using namespace velmora;

using velmora::bench::ThreadSeconds;

// The rows of the views the keys and look-ups run over.
int ManyRows() { return int(bench::Size(100000, 1000)); }

// A form holding one tree list of six columns, the first sorted when asked.
struct TView {
    explicit TView(int width = 1000, int height = 700, bool sorted = true) {
        win::ResetWindowSystem();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, width, height);
        Tree = new TdxTreeList(Form);
        Tree->SetParent(Form);
        Tree->SetBorderStyle(bsNone);
        Tree->SetAlign(alClient);
        for (int c = 0; c < 6; ++c) {
            auto* column = Tree->CreateColumn(TdxTreeListColumn::Class);
            column->SetWidth(160);
        }
        if (sorted) Tree->Columns(0)->SetSorted(csUp);
    }
    ~TView() {
        Form->Free();
        FreeApplicationAndScreen();
    }
    // The texts of the rows, made before any timing: six per row, the first in random order.
    static const std::vector<std::u16string>& Texts(int rows) {
        static std::map<int, std::vector<std::u16string>> made;
        std::vector<std::u16string>& texts = made[rows];
        if (texts.empty()) {
            std::mt19937 random(7);
            for (int r = 0; r < rows; ++r) {
                const std::string first = "Item " + std::to_string(random() % 1000000);
                texts.emplace_back(first.begin(), first.end());
                for (int c = 1; c < 6; ++c) {
                    const std::string cell = "Cell " + std::to_string(r) + "/" + std::to_string(c);
                    texts.emplace_back(cell.begin(), cell.end());
                }
            }
        }
        return texts;
    }
    void Fill(int rows) { Fill(rows, Texts(rows)); }
    void Fill(int rows, const std::vector<std::u16string>& texts) {
        Tree->BeginUpdate();
        for (int r = 0; r < rows; ++r) {
            TdxTreeListNode* node = Tree->Add();
            for (int c = 0; c < 6; ++c) node->SetValues(c, texts[size_t(r) * 6 + size_t(c)]);
        }
        Tree->EndUpdate();
    }
    void Show() {
        Form->Show();
        win::ProcessMessages();
        win::ProcessPaintMessages();
    }
    TForm* Form;
    TdxTreeList* Tree;
};

template <class TOperation>
void Measure(benchmark::State& state, TOperation operation, std::function<void()> between = nullptr) {
    double best = 1e9;
    for (auto _ : state) {
        if (between) between();
        const double start = ThreadSeconds();
        operation();
        best = std::min(best, ThreadSeconds() - start);
    }
    state.counters["best_s"] = best;
}

void BM_FillSortedInOneBracket(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700);
    const int rows = int(bench::ArgumentSize(state));
    const std::vector<std::u16string>& texts = TView::Texts(rows);
    Measure(state, [&] { view.Fill(rows, texts); }, [&] { view.Tree->Clear(); });
}
VELMORA_BENCHMARK(BM_FillSortedInOneBracket)->Arg(25000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SortAll(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700);
    view.Fill(int(bench::ArgumentSize(state)));
    Measure(state, [&] { view.Tree->SortAll(); });
}
VELMORA_BENCHMARK(BM_SortAll)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Through the process-wide comparison, which counts: an ordered insertion compares a logarithmic
// number of times, a re-sort n log n times.
void BM_OrderedInsertion(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700);
    const int rows = int(bench::ArgumentSize(state));
    view.Fill(rows);
    int64_t compares = 0;
    SetTreeListCompareHook([&](TdxTreeList&, TdxTreeListNode* a, TdxTreeListNode* b) {
        ++compares;
        return a->ValueRef(0).compare(b->ValueRef(0));
    });
    int added = 0;
    Measure(state, [&] {
        TdxTreeListNode* node = view.Tree->Add();
        node->SetStrings(0, "Item " + std::to_string(added++ * 7919 % 1000000));
    });
    SetTreeListCompareHook(nullptr);
    if (view.Tree->Count() != rows + added) state.SkipWithError("rows were lost");
    state.counters["compares_per_insertion"] = double(compares) / std::max(added, 1);
}
VELMORA_BENCHMARK(BM_OrderedInsertion)->Arg(100000)->Iterations(50)->Unit(benchmark::kMicrosecond);

// 5,000 parents of 8 children each, one of them with a child: 50,000 nodes.
void BM_FullExpand(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700, false);
    view.Tree->BeginUpdate();
    const int parents = int(bench::Size(5000, 50));
    for (int p = 0; p < parents; ++p) {
        TdxTreeListNode* parent = view.Tree->Add();
        parent->SetStrings(0, "Parent " + std::to_string(p));
        for (int c = 0; c < 7; ++c) parent->AddChild()->SetStrings(0, "Child");
        parent->AddChild()->AddChild()->SetStrings(0, "Grandchild");
    }
    view.Tree->EndUpdate();
    Measure(state, [&] {
        view.Tree->FullExpand();
        benchmark::DoNotOptimize(view.Tree->VisibleRowCount());
    }, [&] { view.Tree->FullCollapse(); });
    if (view.Tree->VisibleRowCount() != 10 * parents) state.SkipWithError("not every node is shown");
}
VELMORA_BENCHMARK(BM_FullExpand)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_VisibleIndexLookups(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700, false);
    const int rows = ManyRows();
    view.Fill(rows);
    view.Tree->VisibleRowCount();
    std::mt19937 random(3);
    int64_t sum = 0;
    Measure(state, [&] {
        for (int i = 0; i < rows; ++i) sum += view.Tree->VisibleRow(int(random() % unsigned(rows)))->VisibleIndex();
    });
    benchmark::DoNotOptimize(sum);
}
VELMORA_BENCHMARK(BM_VisibleIndexLookups)->Iterations(5)->Unit(benchmark::kMillisecond);

// A full repaint of the view.
void BM_PaintView(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700, false);
    view.Fill(int(bench::ArgumentSize(state)));
    view.Show();
    Measure(state, [&] {
        view.Tree->Invalidate();
        win::ProcessPaintMessages();
    });
}
VELMORA_BENCHMARK(BM_PaintView)->Arg(100)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_EndKey(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700, false);
    view.Fill(ManyRows());
    view.Show();
    view.Tree->SetFocus();
    Measure(state, [&] {
        view.Tree->Perform(WM_KEYDOWN, VK_END, 0);
        win::ProcessPaintMessages();
    }, [&] {
        view.Tree->SetFocusedNode(view.Tree->Items(0));
        win::ProcessPaintMessages();
    });
}
VELMORA_BENCHMARK(BM_EndKey)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LineDown(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700, false);
    view.Fill(ManyRows());
    view.Show();
    Measure(state, [&] {
        view.Tree->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
        win::ProcessPaintMessages();
    });
}
VELMORA_BENCHMARK(BM_LineDown)->Iterations(20)->Unit(benchmark::kMillisecond);

// The pointer moves from row to row: only the old and the new hot row repaint.
void BM_HotRow(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700, false);
    view.Fill(1000);
    view.Tree->SetOptions(view.Tree->Options() + TdxTreeListOptions{aoHotTrack});
    view.Show();
    const int rowHeight = view.Tree->RowHeight();
    int row = 0;
    double rows = 0;
    Measure(state, [&] {
        const int y = view.Tree->HeaderHeight() + (row++ % 20) * rowHeight + rowHeight / 2;
        view.Tree->Perform(WM_MOUSEMOVE, 0, LPARAM(100 | (y << 16)));
        RECT r{};
        GetUpdateRect(view.Tree->Handle(), &r, FALSE);
        rows = std::max(rows, double(r.bottom - r.top) / rowHeight);
        win::ProcessPaintMessages();
    });
    state.counters["rows_repainted"] = rows;
}
VELMORA_BENCHMARK(BM_HotRow)->Iterations(20)->Unit(benchmark::kMicrosecond);

// The view's picture moved by one row, against copying it whole.
void BM_ScrollWindowEx(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700, false);
    view.Fill(1000);
    view.Show();
    HWND handle = view.Tree->Handle();
    const RECT data = view.Tree->DataRect();
    Measure(state, [&] {
        ScrollWindowEx(handle, 0, -view.Tree->RowHeight(), &data, &data, nullptr, nullptr, 0);
    });
}
VELMORA_BENCHMARK(BM_ScrollWindowEx)->Iterations(20)->Unit(benchmark::kMicrosecond);

void BM_BitBltView(benchmark::State& state) {
    win::TVirtualClockScope clock;
    TView view(1000, 700, false);
    view.Fill(1000);
    view.Show();
    HDC dc = GetDC(view.Tree->Handle());
    HBITMAP bitmap = gdi::CreateSurfaceBitmap(1000, 700);
    HDC memDC = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memDC, bitmap);
    const RECT data = view.Tree->DataRect();
    Measure(state, [&] { BitBlt(memDC, 0, 0, data.right, data.bottom - data.top, dc, 0, data.top, SRCCOPY); });
    SelectObject(memDC, old);
    DeleteDC(memDC);
    DeleteObject(bitmap);
    ReleaseDC(view.Tree->Handle(), dc);
}
VELMORA_BENCHMARK(BM_BitBltView)->Iterations(20)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
    // Steady state: memory freed by one run is reused by the next rather than handed back to the
    // system and faulted in again.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        auto ms = [&](const std::string& name) { return best.Seconds(name) * 1000; };
        verdict.AtMost("100,000 sorted rows in one bracket (ms)", ms("BM_FillSortedInOneBracket/100000"), 150);
        verdict.AtMost("4x the rows: growth of the fill",
                       ms("BM_FillSortedInOneBracket/100000") / ms("BM_FillSortedInOneBracket/25000"), 6);
        verdict.AtMost("one ordered insertion into 100,000 rows (ms)", ms("BM_OrderedInsertion/100000"), 5);
        verdict.AtMost("comparisons per ordered insertion (2 log2 n + 2)",
                       best.Counter("BM_OrderedInsertion/100000", "compares_per_insertion"), 36);
        verdict.AtMost("full expansion of 50,000 nodes (ms)", ms("BM_FullExpand"), 50);
        verdict.AtMost("100,000 visible-index look-ups (ms)", ms("BM_VisibleIndexLookups"), 100);
        verdict.AtMost("paint of 100,000 rows / paint of 100 rows", ms("BM_PaintView/100000") / ms("BM_PaintView/100"), 1.2);
        verdict.AtMost("End with its repaint (ms)", ms("BM_EndKey"), 5);
        verdict.AtMost("one line down with its repaint (ms)", ms("BM_LineDown"), 3);
        verdict.AtMost("rows repainted for a new hot row", best.Counter("BM_HotRow", "rows_repainted"), 2);
        verdict.AtMost("ScrollWindowEx of the view / BitBlt of it", ms("BM_ScrollWindowEx") / ms("BM_BitBltView"), 2);
    });
}
