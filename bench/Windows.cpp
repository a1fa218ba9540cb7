// The window system and the form toolkit under load.
// Targets: 1,000,000 posted messages dispatched well within a second; the first paint of a form of
// 200 controls under 20 ms; a repaint after one control changes touches only that control
// (BM_RepaintAfterOneControlChanges reports the windows and the area it repainted).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"

#include <benchmark/benchmark.h>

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
    const int count = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) PostMessage(target, WM_USER + 1, 1, 0);
        win::ProcessMessages();
    }
    if (handled != int64_t(count) * state.iterations()) state.SkipWithError("messages were lost");
    state.SetItemsProcessed(handled);
    win::DeallocateHWnd(target);
}
BENCHMARK(BM_DispatchPostedMessages)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A form of 200 controls: 40 rows of a label, an edit, a check box, a button and a panel.
TForm* BuildForm(std::vector<TEdit*>* edits = nullptr) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBounds(0, 0, 1000, 760);
    for (int row = 0; row < 40; ++row) {
        const int top = 4 + row * 18;
        auto place = [&](TControl* c, int left, int width) {
            c->SetParent(form);
            c->SetBounds(left, top, width, 16);
        };
        auto* label = new TLabel(form);
        place(label, 4, 80);
        label->SetCaption("Parameter " + std::to_string(row));
        auto* edit = new TEdit(form);
        place(edit, 90, 200);
        edit->SetText("Value " + std::to_string(row));
        if (edits) edits->push_back(edit);
        auto* check = new TCheckBox(form);
        place(check, 300, 120);
        check->SetCaption("Released");
        auto* button = new TButton(form);
        place(button, 430, 75);
        button->SetCaption("Edit...");
        auto* panel = new TPanel(form);
        place(panel, 515, 200);
        panel->SetCaption("Supplier " + std::to_string(row));
    }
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
BENCHMARK(BM_FirstPaintOfAFormOf200Controls)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_RepaintAfterOneControlChanges)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
