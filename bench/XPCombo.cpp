// The combo box under load, headless. Targets, judged by the best run: opening the list of 5,000
// items takes under 20 ms, and a second opening (the item widths kept) at most half the first;
// one typed character of completion over 10,000 items takes under 1 ms; loading a history of
// 1,000 lines takes under 10 ms.
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/Registry.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPUtils.h"

#include "bench/BenchVerdict.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using namespace velmora;

// Builds a hidden-then-shown form with a combo box and a history edit, then times three operations
// on them: opening the list, completing a typed character and loading a stored history. Each
// benchmark constructs its own TComboForm, keeps the smallest time over its iterations and
// publishes it as a counter, which main looks up by the same name and compares with a limit. The
// timings come from steady_clock, not from the Clock member. Clock is declared first, so it is set
// up before the controls exist and outlives the destructor body that frees them.
struct TComboForm {
    win::TVirtualClockScope Clock{1000};
    TForm* Form;
    TXPComboBox* Combo;
    TXPHistoryEdit* History;
    explicit TComboForm(int items) {
        win::ResetWindowSystem();
        StartXPLibrary();
        Form = new TForm(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 400, 200);
        Combo = new TXPComboBox(Form);
        Combo->SetParent(Form);
        Combo->SetBounds(10, 10, 200, 21);
        History = new TXPHistoryEdit(Form);
        History->SetName("hedBench");
        History->SetParent(Form);
        History->SetBounds(10, 60, 200, 21);
        {
            TStringsUpdate update(Combo->GetItems());
            // 100003 is prime, so the numbers do not repeat below that many items, and they come
            // unsorted: i = 1 gives 7919, i = 13 gives 102947 % 100003 = 2944.
            for (int i = 0; i < items; ++i) Combo->GetItems().Add("Component " + std::to_string(i * 7919 % 100003));
        }
        Form->Show();
        Application()->ProcessMessages();
    }
    ~TComboForm() {
        // The form owns both controls and frees them, so it goes before the library they draw with
        // is shut down.
        Form->Free();
        FinishXPExtEdits();
        FinishXPLibrary();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }
};

double Milliseconds(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The first opening measures every item; the second finds the widths kept.
void BM_OpenList(benchmark::State& state) {
    TComboForm view(int(bench::Size(5000, 50)));
    double first = 1e9, second = 1e9;
    for (auto _ : state) {
        // Dropping the widths in every iteration keeps the first opening cold. Otherwise only the
        // first iteration would measure the items, and the minimum would come from a later,
        // cheaper one.
        view.Combo->ForgetItemWidths();
        first = std::min(first, Milliseconds([&] { view.Combo->SetDroppedDown(true); }));
        view.Combo->SetDroppedDown(false);
        second = std::min(second, Milliseconds([&] { view.Combo->SetDroppedDown(true); }));
        view.Combo->SetDroppedDown(false);
    }
    state.counters["first_ms"] = first;
    state.counters["second_ms"] = second;
}
VELMORA_BENCHMARK(BM_OpenList)->Iterations(5)->Unit(benchmark::kMillisecond);

// A character that completes to the last item of 10,000.
void BM_CompleteOneCharacter(benchmark::State& state) {
    TComboForm view(int(bench::Size(10000, 100)));
    // The other items all begin with "Component", so only this one, added last, can match a typed
    // Z.
    view.Combo->GetItems().Add("Zeta");
    double best = 1e9;
    for (auto _ : state) {
        // Each iteration must start from an empty text, since the previous one left "Zeta" in the
        // edit.
        view.Combo->SetText("");
        best = std::min(best, Milliseconds([&] { view.Combo->Perform(WM_CHAR, 'Z', 0); }));
        if (view.Combo->GetText() != "Zeta") state.SkipWithError("no completion");
    }
    state.counters["char_ms"] = best;
}
VELMORA_BENCHMARK(BM_CompleteOneCharacter)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LoadHistory(benchmark::State& state) {
    TComboForm view(0);
    // Set before the location is asked for, so that the lines go under a branch of the benchmark's
    // own, deleted at the end.
    EditHistoryRoot() = "Software\\VelmoraBench\\Forms\\";
    std::string lines;
    const int count = int(bench::Size(1000, 10));
    // The last line ends in a line break too. The count check below therefore also fails if that
    // break yields an extra empty item.
    for (int i = 0; i < count; ++i) lines += "*.component" + std::to_string(i) + "\r\n";
    std::string key, value;
    view.History->CurrentLocation(key, value);
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        // The leading backslash starts the path at the root key, and true creates the key when it
        // is missing.
        registry.OpenKey("\\" + key, true);
        registry.WriteString(value, lines);
        registry.CloseKey();
    }
    double best = 1e9;
    for (auto _ : state) {
        best = std::min(best, Milliseconds([&] { view.History->LoadHistory(); }));
        if (view.History->GetItems().Count() != count) state.SkipWithError("history not loaded");
    }
    state.counters["load_ms"] = best;
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.DeleteKey("\\Software\\VelmoraBench");
}
VELMORA_BENCHMARK(BM_LoadHistory)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const double first = best.Counter("BM_OpenList", "first_ms");
        const double second = best.Counter("BM_OpenList", "second_ms");
        verdict.AtMost("opening the list of 5,000 items (ms)", first, 20);
        // A ratio of the two minima: 12 ms and then 5 ms gives 0.42 and passes, while 12 ms and 7
        // ms gives 0.58 and fails.
        verdict.AtMost("second opening / first opening", second / first, 0.5);
        verdict.AtMost("one typed character over 10,000 items (ms)",
                       best.Counter("BM_CompleteOneCharacter", "char_ms"), 1);
        verdict.AtMost("loading a history of 1,000 lines (ms)", best.Counter("BM_LoadHistory", "load_ms"), 10);
    });
}
