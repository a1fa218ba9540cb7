// The list box under load, headless. Targets, judged by the best run: 10,000 items added one by
// one outside an update cost at most 5 times the same fill inside BeginUpdate/EndUpdate, and the
// bracketed fill stays under 20 ms; 20,000 items cost at most 2.2 times 10,000 both ways (the
// fill is linear); a wheel notch and an auto-scroll tick leave at most the item area to repaint.
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPLists.h"
#include "rtl/xp/XPUtils.h"

#include "bench/BenchVerdict.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace velmora;

// Fills, scrolls and drags in a list box on a small form, measuring either time or the area left
// to repaint. Every benchmark builds its own TListForm; Texts supplies the items and
// InvalidOverItems reads the pending update area, which has to happen before the messages are
// pumped, because painting clears it. main judges the fills by the counters of BM_FillComparison
// and the two scrolling cases by their area ratio. The two plain fill benchmarks only report their
// times.
struct TListForm {
    win::TVirtualClockScope Clock{1000};
    TForm* Form;
    TXPListBox* List;
    TListForm() {
        win::ResetWindowSystem();
        StartXPLibrary();
        Form = new TForm(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 400, 400);
        List = new TXPListBox(Form);
        List->SetParent(Form);
        List->SetBounds(10, 10, 200, 324);  // 320 pixels of rows
        // With fixed rows of 16 pixels, the 320 pixels of the list hold 20 rows.
        List->SetStyle(lbOwnerDrawFixed);
        List->SetItemHeight(16);
        Form->Show();
        Application()->ProcessMessages();
    }
    ~TListForm() {
        Form->Free();
        FinishXPLibrary();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }
};

// Built before any timing starts, so the fills pay only for adding. The numbers are distinct for
// counts up to 100003 and unsorted, and even i = 99999 gives a product of 791,892,081, which fits
// an int.
std::vector<std::string> Texts(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back("Component " + std::to_string(i * 7919 % 100003));
    return texts;
}

void BM_FillOneByOne(benchmark::State& state) {
    TListForm view;
    const auto texts = Texts(int(bench::ArgumentSize(state)));
    for (auto _ : state) {
        view.List->Clear();
        for (const auto& t : texts)
            view.List->Items().Add(t);
    }
}
VELMORA_BENCHMARK(BM_FillOneByOne)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FillInUpdate(benchmark::State& state) {
    TListForm view;
    const auto texts = Texts(int(bench::ArgumentSize(state)));
    for (auto _ : state) {
        view.List->Clear();
        // Lives to the end of the iteration, so the work done when the update closes is part of
        // the measured time.
        TStringsUpdate update(view.List->Items());
        for (const auto& t : texts)
            view.List->Items().Add(t);
    }
}
VELMORA_BENCHMARK(BM_FillInUpdate)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The four fills one after the other in every iteration, so that the load of a shared machine
// weighs on all of them alike; each counter is the best time of its fill (ms).
void BM_FillComparison(benchmark::State& state) {
    TListForm view;
    const auto small = Texts(int(bench::Size(10000, 100))), large = Texts(int(bench::Size(20000, 200)));
    // Clearing the previous items happens before the watch starts. EndUpdate happens before it is
    // read, so whatever the update put off is charged to the bracketed fill.
    auto time = [&](const std::vector<std::string>& texts, bool bracketed) {
        view.List->Clear();
        const auto start = std::chrono::steady_clock::now();
        if (bracketed) view.List->Items().BeginUpdate();
        for (const auto& t : texts)
            view.List->Items().Add(t);
        if (bracketed) view.List->Items().EndUpdate();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    double best[4] = {1e9, 1e9, 1e9, 1e9};
    for (auto _ : state) {
        best[0] = std::min(best[0], time(small, false));
        best[1] = std::min(best[1], time(small, true));
        best[2] = std::min(best[2], time(large, false));
        best[3] = std::min(best[3], time(large, true));
    }
    state.counters["out10k_ms"] = best[0];
    state.counters["in10k_ms"] = best[1];
    state.counters["out20k_ms"] = best[2];
    state.counters["in20k_ms"] = best[3];
}
VELMORA_BENCHMARK(BM_FillComparison)->Iterations(15)->Unit(benchmark::kMillisecond);

// The share of the list's client area left to repaint, over the item area's share (at most 1).
double InvalidOverItems(TListForm& view) {
    RECT invalid{};
    // FALSE asks for the rectangle without erasing the background, and the area stays pending.
    // With nothing to repaint the rectangle comes back empty.
    GetUpdateRect(view.List->Handle(), &invalid, FALSE);
    const RECT client = view.List->ClientRect();
    RECT inside{};
    // Only the part within the client area counts.
    IntersectRect(&inside, &invalid, &client);
    const RECT items{0, 0, view.List->ItemsWidth(), view.List->ItemsHeight()};
    RECT beyond{};
    // The bounding rectangle of both areas equals the item area as long as the pending part lies
    // within it, and the result is then exactly 1, also when nothing is pending. Anything outside
    // raises it: with items of 184 by 320 and a pending 200 by 320, it is 64000 / 58880, about
    // 1.09. The item area must not be empty, since it is the divisor.
    UnionRect(&beyond, &inside, &items);
    const double area = double(beyond.right - beyond.left) * (beyond.bottom - beyond.top);
    return area / (double(items.right) * items.bottom);
}

void BM_WheelNotch(benchmark::State& state) {
    TListForm view;
    {
        TStringsUpdate update(view.List->Items());
        for (const auto& t : Texts(1000))
            view.List->Items().Add(t);
    }
    double worst = 0;
    int step = 0;
    for (auto _ : state) {
        // Paints what the previous notch left, so that the area read below belongs to this notch
        // alone.
        Application()->ProcessMessages();
        // Steps 0 to 49 turn the wheel down, 50 to 99 up again, and so on, which brings the list
        // back instead of leaving it at its end. The notch sits in the high word: -120 becomes
        // 0xFF88 there, and the DWORD cast keeps its sign from spreading into the upper half of a
        // 64-bit WPARAM.
        view.List->Perform(WM_MOUSEWHEEL, WPARAM(DWORD(MAKELONG(0, WORD(int16_t((step++ / 50) % 2 ? WHEEL_DELTA : -WHEEL_DELTA))))), 0);
        state.PauseTiming();
        worst = std::max(worst, InvalidOverItems(view));
        state.ResumeTiming();
    }
    state.counters["invalid_over_items"] = worst;
}
VELMORA_BENCHMARK(BM_WheelNotch);

void BM_AutoScrollTick(benchmark::State& state) {
    TListForm view;
    const int rows = int(bench::Size(100000, 1000));
    {
        TStringsUpdate update(view.List->Items());
        for (const auto& t : Texts(rows))
            view.List->Items().Add(t);
    }
    // The posted moves take screen coordinates, while the messages sent to the list take client
    // ones. Row area ends at 320, so y = 400 lies below the list.
    const POINT inside = view.List->ClientToScreen(POINT{20, 100});
    const POINT below = view.List->ClientToScreen(POINT{20, 400});
    // A press inside the list followed by a move below it, with the button still held, starts the
    // scrolling that the timer then continues.
    view.List->Perform(WM_LBUTTONDOWN, MK_LBUTTON, LPARAM(MAKELONG(20, 100)));
    win::PostMouseMove(inside);
    Application()->ProcessMessages();
    view.List->Perform(WM_MOUSEMOVE, MK_LBUTTON, LPARAM(MAKELONG(20, 400)));
    win::PostMouseMove(below);
    double worst = 0;
    for (auto _ : state) {
        Application()->ProcessMessages();
        // Moves the virtual clock on instead of waiting, so the timer comes due in every
        // iteration.
        view.Clock.Advance(25);
        Application()->ProcessMessages();  // the tick, then its paint
        state.PauseTiming();
        // Goes back to the top once the selection enters the last hundredth, at index 99,000 of
        // 100,000. At the end of the list a tick would have nothing left to scroll.
        if (view.List->ItemIndex() >= rows - rows / 100) view.List->SetTopIndex(0), view.List->SetItemIndex(0);
        state.ResumeTiming();
    }
    // One tick more, measured before its paint.
    Application()->ProcessMessages();
    view.Clock.Advance(25);
    MSG timer;
    // Takes out timer messages only. ProcessMessages would paint as well and leave no pending area
    // to measure.
    while (PeekMessage(&timer, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
        DispatchMessage(&timer);
    worst = InvalidOverItems(view);
    state.counters["invalid_over_items"] = worst;
    // Ends the drag begun by the press above before the form is destroyed.
    view.List->Perform(WM_LBUTTONUP, 0, LPARAM(MAKELONG(20, 400)));
}
VELMORA_BENCHMARK(BM_AutoScrollTick);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        auto fill = [&](const char* counter) { return best.Counter("BM_FillComparison", counter); };
        verdict.AtMost("fill of 10,000 one by one / inside an update", fill("out10k_ms") / fill("in10k_ms"), 5);
        verdict.AtMost("fill of 10,000 inside an update (ms)", fill("in10k_ms"), 20);
        // Doubling the items of a linear fill doubles its time, so 2.2 leaves a tenth for noise; a
        // quadratic fill would come out near 4.
        verdict.AtMost("one by one: 20,000 / 10,000", fill("out20k_ms") / fill("out10k_ms"), 2.2);
        verdict.AtMost("inside an update: 20,000 / 10,000", fill("in20k_ms") / fill("in10k_ms"), 2.2);
        verdict.AtMost("wheel notch: repainted area / item area", best.Counter("BM_WheelNotch", "invalid_over_items"), 1);
        verdict.AtMost("auto-scroll tick: repainted area / item area", best.Counter("BM_AutoScrollTick", "invalid_over_items"), 1);
    });
}
