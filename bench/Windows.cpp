// The window system and the form toolkit under load.
// Targets: 1,000,000 posted messages dispatched well within a second; the first paint of a form of
// 200 controls under 20 ms; a repaint after one control changes touches only that control
// (BM_RepaintAfterOneControlChanges reports the windows and the area it repainted);
// ScrollWindowEx of a 1,000 x 700 client by one line within 2 times a BitBlt of the same area;
// a double-buffered 1,000 x 700 control repaints one invalid row of 16 pixels in at most 1/20 of
// a full repaint. The last two are judged in the same run, by the least processor time of any
// single run, and the program fails (exit 1) when one is missed.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"

#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"
#include "bench/SampleControls.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

#include <string>
#include <vector>

namespace {

using namespace velmora;

void BM_DispatchPostedMessages(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetMessageQueue();
    int64_t handled = 0;
    HWND target = win::AllocateHWnd([&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        handled += int64_t(wParam);
        return 0;
    });
    const int count = int(bench::ArgumentSize(state));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) PostMessage(target, WM_USER + 1, 1, 0);
        win::ProcessMessages();
    }
    if (handled != int64_t(count) * state.iterations()) state.SkipWithError("messages were lost");
    state.SetItemsProcessed(handled);
    win::DeallocateHWnd(target);
}
VELMORA_BENCHMARK(BM_DispatchPostedMessages)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A form of 200 controls: 40 rows of a label, an edit, a check box, a button and a panel.
TForm* BuildForm(std::vector<TEdit*>* edits = nullptr) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    velmora::bench::AddParameterRows(form, edits);
    return form;
}

void BM_FirstPaintOfAFormOf200Controls(benchmark::State& state) {
    win::TVirtualClockScope clock;
    for (auto _ : state) {
        state.PauseTiming();
        win::ResetWindowSystem();
        TForm* form = BuildForm();
        state.ResumeTiming();
        // Showing makes the windows; the paint pump paints every one of them once.
        form->Show();
        win::ProcessPaintMessages();
        state.PauseTiming();
        form->Free();
        FreeApplicationAndScreen();
        state.ResumeTiming();
    }
}
VELMORA_BENCHMARK(BM_FirstPaintOfAFormOf200Controls)->Unit(benchmark::kMillisecond);

void BM_RepaintAfterOneControlChanges(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    std::vector<TEdit*> edits;
    TForm* form = BuildForm(&edits);
    form->Show();
    Application()->ProcessMessages();
    std::vector<HWND> windows;
    for (int i = 0; i < form->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(form->Controls(i))) windows.push_back(w->Handle());
    windows.push_back(form->Handle());
    int64_t changed = 0, repaintedWindows = 0, repaintedArea = 0;
    for (auto _ : state) {
        edits[size_t(changed % 40)]->SetText("Changed " + std::to_string(changed));
        ++changed;
        state.PauseTiming();
        for (HWND h : windows) {
            RECT r;
            if (!win::PaintPending(h) || !GetUpdateRect(h, &r, FALSE)) continue;
            ++repaintedWindows;
            repaintedArea += (r.right - r.left) * (r.bottom - r.top);
        }
        state.ResumeTiming();
        win::ProcessPaintMessages();
    }
    state.counters["windows_per_change"] = benchmark::Counter(double(repaintedWindows) / double(changed));
    state.counters["pixels_per_change"] = benchmark::Counter(double(repaintedArea) / double(changed));
    form->Free();
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_RepaintAfterOneControlChanges)->Unit(benchmark::kMicrosecond);

using velmora::bench::ThreadSeconds;

// Runs one operation per iteration and keeps the least processor time any single run took
// ("best_s"): other work on the machine only ever adds to it.
template <class TOperation>
void Measure(benchmark::State& state, TOperation operation) {
    operation();
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        operation();
        best = std::min(best, ThreadSeconds() - start);
    }
    state.counters["best_s"] = best;
}

// A form whose client is 1,000 x 700, shown and painted.
TForm* BigForm() {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 1000, 700);
    form->Show();
    Application()->ProcessMessages();
    return form;
}

void BM_ScrollWindowExByOneLine(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    win::SetMonitorLayout({{RECT{0, 0, 1200, 800}, RECT{0, 0, 1200, 800}}});
    TForm* form = BigForm();
    HWND hwnd = form->Handle();
    Measure(state, [&] { ScrollWindowEx(hwnd, 0, -16, nullptr, nullptr, nullptr, nullptr, 0); });
    form->Free();
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_ScrollWindowExByOneLine)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_BitBltOfTheSameArea(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    win::SetMonitorLayout({{RECT{0, 0, 1200, 800}, RECT{0, 0, 1200, 800}}});
    TForm* form = BigForm();
    HDC dc = GetDC(form->Handle());
    Measure(state, [&] { BitBlt(dc, 0, 0, 1000, 700 - 16, dc, 0, 16, SRCCOPY); });
    ReleaseDC(form->Handle(), dc);
    form->Free();
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_BitBltOfTheSameArea)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// A double-buffered control of 1,000 x 700 that paints the rows of 16 pixels its clip touches.
class TRows : public TCustomControl {
public:
    explicit TRows(TComponent* owner) : TCustomControl(owner) { SetDoubleBuffered(true); }

protected:
    void Paint() override {
        const RECT clip = Canvas().ClipRect();
        for (int row = clip.top / 16; row * 16 < clip.bottom; ++row) {
            RECT r{0, row * 16, Width(), row * 16 + 16};
            Canvas().Brush().SetColor(row % 2 ? clWindow : clBtnFace);
            Canvas().FillRect(r);
            const std::string text = "Row " + std::to_string(row) + " of the list, with some text in it";
            Canvas().TextOut(4, row * 16 + 1, text);
        }
    }
};

void RepaintRows(benchmark::State& state, bool oneRow) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    win::SetMonitorLayout({{RECT{0, 0, 1200, 800}, RECT{0, 0, 1200, 800}}});
    TForm* form = BigForm();
    auto* rows = new TRows(form);
    rows->SetParent(form);
    rows->SetBounds(0, 0, 1000, 700);
    Application()->ProcessMessages();
    const RECT row{0, 20 * 16, 1000, 21 * 16};
    Measure(state, [&] {
        InvalidateRect(rows->Handle(), oneRow ? &row : nullptr, FALSE);
        win::ProcessPaintMessages();
    });
    form->Free();
    FreeApplicationAndScreen();
}

void BM_DoubleBufferedRepaintOfOneRow(benchmark::State& state) { RepaintRows(state, true); }
void BM_DoubleBufferedRepaintOfAll(benchmark::State& state) { RepaintRows(state, false); }
VELMORA_BENCHMARK(BM_DoubleBufferedRepaintOfOneRow)->Unit(benchmark::kMicrosecond)->Repetitions(3);
VELMORA_BENCHMARK(BM_DoubleBufferedRepaintOfAll)->Unit(benchmark::kMicrosecond)->Repetitions(3);


}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        // A filtered run judges only the pairs it ran.
        auto ratio = [&](const char* what, const char* part, const char* whole, double limit) {
            if (best.Ran(part) && best.Ran(whole)) verdict.AtMost(what, best.Seconds(part) / best.Seconds(whole), limit);
        };
        ratio("ScrollWindowEx / BitBlt of the same area", "BM_ScrollWindowExByOneLine", "BM_BitBltOfTheSameArea", 2);
        ratio("one row / full repaint of a double-buffered control", "BM_DoubleBufferedRepaintOfOneRow",
              "BM_DoubleBufferedRepaintOfAll", 0.05);
    });
}
