// The skinned form frame under hover and press, headless. Target, judged by the best run: a
// hover or press change of a caption button recomposes the caption bar off screen and puts it on
// the window in one copy (one use of the window's DC, counted by the window system's paint
// notices), in under 1 ms.
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/WinXPFormTheme.h"
#include "rtl/xp/XPUtils.h"

#include "bench/BenchVerdict.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velmora;

struct TSkinnedForm {
    win::TVirtualClockScope Clock{1000};
    TForm* Form = nullptr;
    TThemeForm* Skin = nullptr;
    int Paints = 0;
    TSkinnedForm() {
        win::ResetWindowSystem();
        UseLuna = true;
        StartXPLibrary();
        Form = new TForm(nullptr, TCustomForm::TNew{});
        Form->SetCaption("Skinned frame under the mouse");
        Form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
        Skin = new TThemeForm(Form, TFormThemeData_WinXP::Instance());
        Form->SetBounds(50, 50, 500, 360);
        Form->Show();
        Application()->ProcessMessages();
        win::TWindowSystemObserver observer;
        observer.WindowPainted = [this](HWND, RECT) { ++Paints; };
        win::SetWindowSystemObserver(observer);
    }
    ~TSkinnedForm() {
        win::SetWindowSystemObserver({});
        Form->Free();
        TFormThemeData_WinXP::FreeInstance();
        FinishXPLibrary();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
        UseLuna = false;
    }
    LPARAM Centre(BYTE button) {
        const RECT r = Skin->ButtonRect(button);
        return MAKELONG(WORD((r.left + r.right) / 2), WORD((r.top + r.bottom) / 2));
    }
};

// The mouse moves over the close button and off it again: every message changes the hot button.
void BM_HoverChange(benchmark::State& state) {
    TSkinnedForm f;
    const HWND hwnd = f.Form->Handle();
    const LPARAM over = f.Centre(cbClose), off = MAKELONG(WORD(250), WORD(60));
    int changes = 0;
    f.Paints = 0;
    for (auto _ : state) {
        SendMessage(hwnd, WM_NCMOUSEMOVE, HTCAPTION, changes % 2 ? off : over);
        ++changes;
    }
    state.counters["copies_per_change"] = double(f.Paints) / changes;
    if (f.Skin->HotButton() != (changes % 2 ? cbClose : cbNone)) state.SkipWithError("the hot button did not follow");
}
VELMORA_BENCHMARK(BM_HoverChange)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// A captured press moving off its button and back: every move changes the pressed look.
void BM_PressChange(benchmark::State& state) {
    TSkinnedForm f;
    const HWND hwnd = f.Form->Handle();
    SendMessage(hwnd, WM_NCLBUTTONDOWN, HTCLOSE, f.Centre(cbClose));
    if (f.Skin->PressedButton() != cbClose) state.SkipWithError("the press was not taken");
    // Client coordinates of the captured moves.
    const RECT close = f.Skin->ButtonRect(cbClose);
    POINT over{(close.left + close.right) / 2, (close.top + close.bottom) / 2}, off{250, 200};
    ScreenToClient(hwnd, &over);
    ScreenToClient(hwnd, &off);
    int changes = 0;
    f.Paints = 0;
    for (auto _ : state) {
        const POINT p = changes % 2 ? over : off;
        SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(WORD(int16_t(p.x)), WORD(int16_t(p.y))));
        ++changes;
    }
    state.counters["copies_per_change"] = double(f.Paints) / changes;
    ReleaseCapture();
}
VELMORA_BENCHMARK(BM_PressChange)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("a hover change of a caption button (ms)", best.Seconds("BM_HoverChange") * 1000, 1);
        verdict.AtMost("a press change of a caption button (ms)", best.Seconds("BM_PressChange") * 1000, 1);
        // Exactly one copy: none would mean the change was not shown.
        for (const char* name : {"BM_HoverChange", "BM_PressChange"}) {
            const double copies = best.Counter(name, "copies_per_change");
            verdict.AtMost(std::string("window copies per change, ") + name, copies, 1);
            verdict.AtLeast(std::string("window copies per change, ") + name, copies, 1);
        }
    });
}
