// The library's edit under load. Targets, judged by the best of the repetitions:
// - typing 10,000 characters one by one into an edit 200 pixels wide: the last 1,000 keystrokes
//   cost at most 1.5 times the first 1,000 (each keystroke measures only what is visible), and the
//   whole run stays under 200 ms;
// - setting a text of 100,000 characters and pressing End: under 10 ms;
// - painting an edit holding 100,000 characters: at most twice painting one holding 100.
#include "platform/vcl/Forms.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPUtils.h"

#include "bench/BenchVerdict.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using namespace velmora;
using TClockType = std::chrono::steady_clock;

// Drives one focused edit through typing, a long text followed by End, and repeated painting. Each
// benchmark works on its own TEditView, which starts the library and pumps the pending messages
// before anything is timed, and shuts it all down again in its destructor. The typing benchmark
// takes its own times with SecondsSince and passes part of them on as counters; the other two rely
// on the time per iteration that the benchmark library measures. main turns both kinds into ratios
// and milliseconds.
double SecondsSince(TClockType::time_point start) {
    return std::chrono::duration<double>(TClockType::now() - start).count();
}

// A shown form holding one focused edit 200 pixels wide.
struct TEditView {
    TEditView() {
        win::ResetWindowSystem();
        UseLuna = true;
        StartXPLibrary();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 300, 60);
        Edit = new TXPEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 10, 200, 21);
        Form->Show();
        // Focus comes after Show because a control on a hidden form cannot take it.
        Edit->SetFocus();
        win::ProcessMessages();
    }
    ~TEditView() {
        Form->Free();
        FinishXPEdits();
        FinishXPLibrary();
        FreeApplicationAndScreen();
    }
    // SendMessage returns only when the edit has handled the character, so that work falls inside
    // the timed loop; no queue is pumped between keystrokes.
    void Type(char16_t c) { SendMessage(Edit->Handle(), WM_CHAR, c, 1); }
    TForm* Form;
    TXPEdit* Edit;
};

std::u16string Letters(int n) {
    std::u16string text;
    for (int i = 0; i < n; ++i) text += char16_t(u'a' + i % 26);
    return text;
}

void BM_TypeTenThousand(benchmark::State& state) {
    const int characters = int(bench::Size(10000, 100));
    double first = 1e9, last = 1e9, best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that every iteration types into a new, empty edit and both building
        // and destroying it stay in the paused stretches.
        auto view = std::make_unique<TEditView>();
        state.ResumeTiming();
        const auto start = TClockType::now();
        auto begin = start;
        for (int i = 0; i < characters; ++i) {
            // Checked before the character is typed. With 10,000 characters, i = 1000 closes the
            // span of characters 0 to 999, and i = 9000 restarts the watch for 9000 to 9999, which
            // is read after the loop.
            if (i == characters / 10) first = std::min(first, SecondsSince(begin));
            if (i == characters - characters / 10) begin = TClockType::now();
            view->Type(char16_t(u'a' + i % 26));
        }
        last = std::min(last, SecondsSince(begin));
        best = std::min(best, SecondsSince(start));
        state.PauseTiming();
        // Dropped characters would make the typing look cheaper than it is.
        if (int(view->Edit->WideText().size()) != characters) state.SkipWithError("the text is not 10,000 characters long");
        view.reset();
        state.ResumeTiming();
    }
    state.counters["first_s"] = first;
    state.counters["last_s"] = last;
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_TypeTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SetLongTextAndEnd(benchmark::State& state) {
    TEditView view;
    const int length = int(bench::Size(100000, 1000));
    // Two texts of different lengths alternate, so no call sets the text the edit already holds,
    // which a setter could skip.
    const std::u16string texts[2] = {Letters(length), Letters(length + 1)};
    int n = 0;
    for (auto _ : state) {
        view.Edit->SetWideText(texts[n++ % 2]);
        // Puts the caret at the far end, so that the End key has the whole text to cross.
        view.Edit->SetCaretPos(0);
        SendMessage(view.Edit->Handle(), WM_KEYDOWN, VK_END, 0);
    }
    if (view.Edit->CaretPos() != int(view.Edit->WideText().size())) state.SkipWithError("End did not reach the end");
}
VELMORA_BENCHMARK(BM_SetLongTextAndEnd)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_Paint(benchmark::State& state) {
    TEditView view;
    view.Edit->SetWideText(Letters(int(bench::ArgumentSize(state))));
    // The caret stands at 50 for both lengths, and both texts begin with the same letters, so the
    // two paints differ only in the text beyond.
    view.Edit->SetCaretPos(50);
    win::ProcessMessages();
    for (auto _ : state) {
        // Invalidate marks the edit and Update paints it at once; without the mark, Update would
        // have nothing to do.
        view.Edit->Invalidate();
        view.Edit->Update();
    }
}
VELMORA_BENCHMARK(BM_Paint)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const std::string typing = "BM_TypeTenThousand";
        verdict.AtMost("last 1,000 keystrokes / first 1,000",
                       best.Counter(typing, "last_s") / best.Counter(typing, "first_s"), 1.5);
        verdict.AtMost("typing 10,000 characters (ms)", best.Seconds(typing) * 1000, 200);
        verdict.AtMost("100,000 characters set and End (ms)", best.Seconds("BM_SetLongTextAndEnd") * 1000, 10);
        verdict.AtMost("paint of 100,000 characters / paint of 100", best.Seconds("BM_Paint/100000") / best.Seconds("BM_Paint/100"), 2);
    });
}
