// The library's buttons, check boxes, radio buttons and labels on a form.
// Targets: the first paint of a form of 200 of them stays under 20 ms, in the classic look and in
// the emulated XP look, and within 4 times the first paint of a form of 200 of the platform's own
// labels, buttons and check boxes; creating the 200th button costs at most a tenth of the first
// (the skins are decoded once); a hover change repaints one window, no larger than its button.
// The program fails (exit 1) when one is missed, judged by the best of the repetitions.
#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace {

using namespace velmora;

using velmora::bench::ThreadSeconds;

enum TKind { PlatformControls = 0, ClassicLook = 1, XPLook = 2 };

// 50 rows of a label, a button and two check boxes (the library's: a check box and a radio button).
TForm* BuildForm(TKind kind) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBounds(0, 0, 1000, 1000);
    for (int row = 0; row < 50; ++row) {
        const int top = 4 + row * 19;
        auto place = [&](TControl* c, int left, int width, const std::string& caption) {
            c->SetParent(form);
            c->SetBounds(left, top, width, 17);
            c->SetCaption(caption);
        };
        if (kind == PlatformControls) {
            place(new TLabel(form), 4, 80, "Parameter " + std::to_string(row));
            place(new TButton(form), 90, 75, "Edit...");
            place(new TCheckBox(form), 175, 120, "Released");
            place(new TCheckBox(form), 300, 120, "Live");
        } else {
            place(new TXPLabel(form), 4, 80, "Parameter " + std::to_string(row));
            place(new TXPBitBtn(form), 90, 75, "Edit...");
            place(new TXPCheckBox(form), 175, 120, "Released");
            place(new TXPRadioButton(form), 300, 120, "Live");
        }
    }
    return form;
}

void BM_FirstPaintOf200Controls(benchmark::State& state) {
    const TKind kind = TKind(state.range(0));
    win::TVirtualClockScope clock;
    const bool savedLuna = UseLuna;
    UseLuna = kind == XPLook;
    StartXPLibrary();
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        win::ResetWindowSystem();
        TForm* form = BuildForm(kind);
        state.ResumeTiming();
        const double start = ThreadSeconds();
        form->Show();
        win::ProcessPaintMessages();
        best = std::min(best, ThreadSeconds() - start);
        state.PauseTiming();
        form->Free();
        FreeApplicationAndScreen();
        state.ResumeTiming();
    }
    state.counters["best_s"] = best;
    FinishXPLibrary();
    UseLuna = savedLuna;
    UpdateXPPalette();
}
VELMORA_BENCHMARK(BM_FirstPaintOf200Controls)->Arg(PlatformControls)->Arg(ClassicLook)->Arg(XPLook)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Creating the first button of the process decodes the skins; the 200th finds them decoded.
void BM_CreateButtons(benchmark::State& state) {
    win::TVirtualClockScope clock;
    double bestFirst = 1e9, bestLast = 1e9;
    for (auto _ : state) {
        win::ResetWindowSystem();
        TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
        FreeButtonSkins();
        double start = ThreadSeconds();
        new TXPBitBtn(form);
        bestFirst = std::min(bestFirst, ThreadSeconds() - start);
        for (int i = 1; i < 199; ++i) new TXPBitBtn(form);
        start = ThreadSeconds();
        new TXPBitBtn(form);
        bestLast = std::min(bestLast, ThreadSeconds() - start);
        form->Free();
        FreeApplicationAndScreen();
    }
    state.counters["first_s"] = bestFirst;
    state.counters["last_s"] = bestLast;
}
VELMORA_BENCHMARK(BM_CreateButtons)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The mouse moves from one button onto the next: the windows and pixels that must repaint.
void BM_HoverChange(benchmark::State& state) {
    win::TVirtualClockScope clock;
    const bool savedLuna = UseLuna;
    UseLuna = true;
    StartXPLibrary();
    win::ResetWindowSystem();
    TForm* form = BuildForm(XPLook);
    form->Show();
    Application()->ProcessMessages();
    std::vector<TXPBitBtn*> buttons;
    std::vector<HWND> windows{form->Handle()};
    for (int i = 0; i < form->ControlCount(); ++i) {
        if (auto* b = dynamic_cast<TXPBitBtn*>(form->Controls(i))) buttons.push_back(b);
        if (auto* w = dynamic_cast<TWinControl*>(form->Controls(i))) windows.push_back(w->Handle());
    }
    int64_t changes = 0, repaintedWindows = 0, largestArea = 0, buttonArea = buttons[0]->Width() * buttons[0]->Height();
    for (auto _ : state) {
        TXPBitBtn* button = buttons[size_t(changes % int64_t(buttons.size()))];
        button->Perform(CM_MOUSEENTER);
        state.PauseTiming();
        for (HWND h : windows) {
            RECT r;
            if (!win::PaintPending(h) || !GetUpdateRect(h, &r, FALSE)) continue;
            ++repaintedWindows;
            largestArea = std::max<int64_t>(largestArea, (r.right - r.left) * (r.bottom - r.top));
        }
        state.ResumeTiming();
        win::ProcessPaintMessages();
        button->Perform(CM_MOUSELEAVE);
        win::ProcessPaintMessages();
        ++changes;
    }
    state.counters["windows_per_change"] = double(repaintedWindows) / double(changes);
    state.counters["largest_area_per_button"] = double(largestArea) / double(buttonArea);
    form->Free();
    FreeApplicationAndScreen();
    FinishXPLibrary();
    UseLuna = savedLuna;
    UpdateXPPalette();
}
VELMORA_BENCHMARK(BM_HoverChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const double platform = best.Seconds("BM_FirstPaintOf200Controls/0");
        for (const char* look : {"BM_FirstPaintOf200Controls/1", "BM_FirstPaintOf200Controls/2"}) {
            verdict.AtMost(std::string(look) + " (s)", best.Seconds(look), 0.020);
            verdict.AtMost(std::string(look) + " / the platform's controls", best.Seconds(look) / platform, 4);
        }
        verdict.AtMost("200th button / first button", best.Counter("BM_CreateButtons", "last_s") /
                                                         best.Counter("BM_CreateButtons", "first_s"), 0.1);
        verdict.AtMost("windows repainted per hover change", best.Counter("BM_HoverChange", "windows_per_change"), 1);
        verdict.AtMost("largest repaint / button area", best.Counter("BM_HoverChange", "largest_area_per_button"), 1);
    });
}
