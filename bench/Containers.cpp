// The containers under load, headless. Targets, judged by the best run: one step of a live
// (rsUpdate) splitter drag in a three-section panel re-lays the panel (its sections move in one
// deferred batch) in under 1 ms; the layout of a page control with 50 tabs and one step of its
// tab scrolling each take under 1 ms; the first paint of a form holding every container kind
// takes under 20 ms.
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPGroups.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPSplit.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPUtils.h"
#include "rtl/xp/XPWizard.h"

#include "bench/BenchVerdict.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velmora;

// Times splitter drags, tab layout, tab scrolling and first paints of the container controls, then
// holds the best runs to the limits in main. Each benchmark creates a TLibrary first, builds its
// form under it and frees the form before the TLibrary leaves scope, because that destructor shuts
// the control library down and frees the application and screen. Building the controls stays out
// of the measured time. The form owns the controls created with it, so freeing the form is the
// whole cleanup of a run.
struct TLibrary {
    // As a member, the clock is in place before the constructor body runs and goes only after the
    // destructor body, so start-up and shutdown both happen under virtual time.
    win::TVirtualClockScope Clock{1000};
    TLibrary() {
        win::ResetWindowSystem();
        UseLuna = true;
        StartXPLibrary();
    }
    ~TLibrary() {
        FinishXPLibrary();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }
};

// The form has no owner, so the caller must free it. Without a border the client area is as large
// as the bounds given.
TForm* NewForm(int width, int height) {
    auto* form = new TForm(nullptr, TCustomForm::TNew{});
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, width, height);
    return form;
}

// ---- A live splitter drag ----

void BM_SectionsDragStep(benchmark::State& state) {
    TLibrary library;
    TForm* form = NewForm(400, 700);
    auto* panel = new TXPCollapseSectionsPanel(form);
    panel->SetParent(form);
    panel->SetBounds(0, 0, 400, 680);
    panel->SetMargin(1);
    panel->SetSplitterWidth(8);
    // With rsUpdate the sections follow the mouse during the drag; a style that waits for the
    // release would leave the layout outside the measured loop.
    panel->SetResizeStyle(rsUpdate);
    form->Show();
    Application()->ProcessMessages();
    panel->BeginUpdate();
    for (int i = 0; i < 3; ++i) {
        auto* section = new TXPCollapseSection(form);
        section->SetParent(panel);
        section->SetMinSize(24);
        section->SetSizeCoef(1);
    }
    panel->EndUpdate();
    Application()->ProcessMessages();
    TXPSectionSplitter& splitter = GetSectionByIndex(panel, 0)->Splitter();
    const int top = splitter.Top();
    splitter.MouseDown(mbLeft, TShiftState{ssLeft}, 10, 2);
    // Drives a triangle wave: the offset climbs from 0 to 99 over steps 0 to 99, is 100 at step
    // 100, falls to 1 at step 199 and is 0 again at step 200, so neighbouring steps differ by one
    // pixel even at the turns.
    int step = 0;
    for (auto _ : state) {
        // Down and back up by a pixel at a time, as a hand drags.
        const int offset = (step % 200) < 100 ? step % 100 : 100 - step % 100;
        ++step;
        // The Y passed is relative to the splitter, which itself moves with the drag, so the
        // distance it has already gone is taken off. With the press at 2, an offset of 31 and the
        // splitter 30 pixels down, Y is 2 + 31 - 30 = 3, one pixel past the grip.
        splitter.MouseMove(TShiftState{ssLeft}, 10, 2 + offset - (splitter.Top() - top));
    }
    splitter.MouseUp(mbLeft, TShiftState{}, 10, 2);
    form->Free();
}
VELMORA_BENCHMARK(BM_SectionsDragStep)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// ---- A page control of 50 tabs ----

TXPPageControl* FiftyTabs(TForm* form) {
    auto* pages = new TXPPageControl(form);
    pages->SetParent(form);
    pages->SetBounds(0, 0, 380, 300);
    for (int i = 0; i < 50; ++i) {
        auto* sheet = new TXPTabSheet(form);
        sheet->SetCaption("Page " + std::to_string(i + 1));
        sheet->SetPageControl(pages);
    }
    pages->SetActivePage(pages->GetPage(0));
    return pages;
}

void BM_PageControlLayout(benchmark::State& state) {
    TLibrary library;
    TForm* form = NewForm(400, 320);
    TXPPageControl* pages = FiftyTabs(form);
    form->Show();
    Application()->ProcessMessages();
    // No messages are pumped here, so queued repaints stay out of the layout time.
    for (auto _ : state) pages->CalcLayout();
    form->Free();
}
VELMORA_BENCHMARK(BM_PageControlLayout)->Repetitions(5)->Unit(benchmark::kMicrosecond);

void BM_PageControlScroll(benchmark::State& state) {
    TLibrary library;
    TForm* form = NewForm(400, 320);
    TXPPageControl* pages = FiftyTabs(form);
    form->Show();
    Application()->ProcessMessages();
    int step = 0;
    for (auto _ : state) {
        // Steps 0 to 44 pass 1, steps 45 to 89 pass -1 and step 90 passes 1 again, so the
        // scrolling turns back within the 50 tabs however many passes run.
        pages->ScrollBy((step++ / 45) % 2 ? -1 : 1);
        Application()->ProcessMessages();  // the tab row's repaint
    }
    form->Free();
}
VELMORA_BENCHMARK(BM_PageControlScroll)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// ---- The first paint of every container ----

TForm* EveryContainer() {
    TForm* form = NewForm(640, 680);
    int y = 0;
    for (TXPExtPanelKind kind : {epkBackground, epkBitmap, epkGradient, epkSimple, epkMSMoney, epkWavy,
                                 epkGradientWithBitmap, epkVerticalWavy}) {
        auto* panel = new TXPExtPanel(form);
        panel->SetParent(form);
        panel->SetBounds(0, y, 200, 40);
        panel->SetKind(kind);
        panel->SetCaption("Panel");
        // Leaves 4 pixels under each panel of 40. The eight kinds bring y to 352, so the group box
        // spans 352 to 412 and the radio group starts at 416, all left of the column at x 210.
        y += 44;
    }
    auto* box = new TXPGroupBox(form);
    box->SetParent(form);
    box->SetBounds(0, y, 200, 60);
    box->SetCaption("Access");
    auto* group = new TXPRadioGroup(form);
    group->SetParent(form);
    group->SetBounds(0, y + 64, 200, 80);
    group->SetCaption("Security");
    group->Items().Add("Public");
    group->Items().Add("Private");
    group->SetItemIndex(0);
    auto* pages = new TXPPageControl(form);
    pages->SetParent(form);
    pages->SetBounds(210, 0, 420, 200);
    for (const char* caption : {"Documents", "Sourcing", "Inventory"}) {
        auto* sheet = new TXPTabSheet(form);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    pages->SetActivePage(pages->GetPage(0));
    auto* sections = new TXPCollapseSectionsPanel(form);
    sections->SetParent(form);
    sections->SetBounds(210, 210, 420, 220);
    for (const char* caption : {"Documents", "Revisions", "Details"}) {
        auto* section = new TXPCollapseSection(form);
        section->SetCaption(caption);
        section->SetParent(sections);
        section->SetSizeCoef(1);
    }
    auto* wizardPages = new TXPPageControl(form);
    wizardPages->SetParent(form);
    for (int i = 0; i < 3; ++i) (new TXPTabSheet(form))->SetPageControl(wizardPages);
    auto* wizard = new TXPWizard(form);
    wizard->SetParent(form);
    // An aligned control takes its bounds from its parent, so alignment is switched off before the
    // bounds are set.
    wizard->SetAlign(alNone);
    wizard->SetBounds(210, 440, 420, 230);
    wizard->SetPageControl(wizardPages);
    // Loaded is normally called when a form has been read from a stream; this one is built in
    // code, so the call is made by hand once the properties are set.
    wizard->Loaded();
    return form;
}

void BM_FirstPaint(benchmark::State& state) {
    TLibrary library;
    for (auto _ : state) {
        state.PauseTiming();
        TForm* form = EveryContainer();
        state.ResumeTiming();
        form->Show();
        Application()->ProcessMessages();
        state.PauseTiming();
        form->Free();
        // Drains what freeing the form left in the queue while timing is paused, so the next pass
        // does not pay for it.
        Application()->ProcessMessages();
        state.ResumeTiming();
    }
}
// The pass count is fixed because building and freeing the forms is untimed, and a count chosen
// from measured time alone could make the run very long.
VELMORA_BENCHMARK(BM_FirstPaint)->Repetitions(5)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Results are looked up by name, so renaming a benchmark means changing its string here too.
    // Seconds times 1000 gives the milliseconds of the limits.
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("a drag step of three sections (ms)", best.Seconds("BM_SectionsDragStep") * 1000, 1);
        verdict.AtMost("layout of 50 tabs (ms)", best.Seconds("BM_PageControlLayout") * 1000, 1);
        verdict.AtMost("a scroll step of 50 tabs (ms)", best.Seconds("BM_PageControlScroll") * 1000, 1);
        verdict.AtMost("first paint of every container (ms)", best.Seconds("BM_FirstPaint") * 1000, 20);
    });
}
