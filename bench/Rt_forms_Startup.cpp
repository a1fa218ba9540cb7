// The form runtime's hooks under load. Targets, judged by the best of five repetitions: reading a
// form file of 200 components with the translation of its texts on costs at most 1.5 times
// reading it with the hooks out; inserting controls at run time into a dialog with the host's
// font adds a share of the toolkit's own insertion cost that does not grow with the dialog: the
// share at 1,000 controls is at most 1.25 times the share at 200 (the toolkit's insertion itself
// grows faster than linearly; a font pass over the whole dialog per insertion would multiply
// the share by about 5).
#include "bench/BenchVerdict.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/WindowSystem.h"
#include "rtl/Rt_forms.h"
#include "tests/support/FakeHostExports.h"
#include "tests/support/TestClient.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velmora;

class TBenchDialog : public TFormWithHelp {
public:
    using TFormWithHelp::TFormWithHelp;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TBenchDialog::Class = ClassInfoOf<TBenchDialog>("TBenchDialog", &TFormWithHelp::Class);

std::string FormText() {
    std::string text = "object BenchDialog: TBenchDialog\n  Caption = 'Bench'\n  Width = 800\n  Height = 600\n";
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        text += "  object Label" + n + ": TLabel\n    Left = " + std::to_string(i % 20 * 40) + "\n    Top = " +
                std::to_string(i / 20 * 30) + "\n    Caption = 'Text ''" + n + "'''\n    Hint = 'Hint " + n + "'\n  end\n";
    }
    return text + "end\n";
}

const TFormFileRegistrar BenchDialogFile("Bench_BenchDialog.dfm", FormText());

// The host's translation manager with a translation for every other caption.
struct THost {
    ComPtr<test::TRecordingTranslationManager> Manager = MakeInterfaced<test::TRecordingTranslationManager>();
    THost() {
        win::ResetWindowSystem();
        test::TFakeHostExports::Install();
        for (int i = 0; i < 200; i += 2)
            Manager->Entries[{"", TranslationKey("Caption", "Text '" + std::to_string(i) + "'")}] = "T" + std::to_string(i);
        test::TFakeHostExports::Manager = ComPtr<IUnknown>(static_cast<ITranslationManager*>(Manager.Get()));
        test::TFakeHostExports::LocalizedDialogs = true;
    }
    ~THost() {
        RemoveFormHooks();
        test::TFakeHostExports::Uninstall();
    }
};

void ReadForms(benchmark::State& state, bool translated) {
    THost host;
    if (translated) InstallFormHooks();
    for (auto _ : state) {
        host.Manager->Calls.clear();
        auto* form = Create<TBenchDialog>(nullptr);
        benchmark::DoNotOptimize(form);
        form->Free();
    }
    if (translated && host.Manager->Calls.empty()) state.SkipWithError("nothing was translated");
}

void BM_ReadFormTranslationOff(benchmark::State& state) { ReadForms(state, false); }
void BM_ReadFormTranslationOn(benchmark::State& state) { ReadForms(state, true); }
VELMORA_BENCHMARK(BM_ReadFormTranslationOff)->Unit(benchmark::kMillisecond)->Repetitions(5);
VELMORA_BENCHMARK(BM_ReadFormTranslationOn)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_InsertControls(benchmark::State& state) {
    THost host;
    auto client = MakeInterfaced<test::TTestClient>();
    client->DefaultFont = {true, "Tahoma", 8, 0, 0, 0};
    SetClient(client.Get());
    if (state.range(1)) InstallFormHooks();
    const int64_t controls = bench::ArgumentSize(state);
    for (auto _ : state) {
        auto* form = Create<TFormWithHelp>(nullptr, TCustomForm::TNew{});
        for (int64_t i = 0; i < controls; ++i) {
            auto* edit = new TEdit(form);
            edit->SetParent(form);
        }
        form->Free();
    }
    SetClient(nullptr);
}
// Second argument: the hooks in place (1) or out (0).
VELMORA_BENCHMARK(BM_InsertControls)->Args({200, 1})->Args({1000, 1})->Args({200, 0})->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        if (best.Ran("BM_ReadFormTranslationOn") && best.Ran("BM_ReadFormTranslationOff"))
            verdict.AtMost("BM_ReadFormTranslationOn / BM_ReadFormTranslationOff",
                           best.Seconds("BM_ReadFormTranslationOn") / best.Seconds("BM_ReadFormTranslationOff"), 1.5);
        const char* runs[] = {"BM_InsertControls/200/1", "BM_InsertControls/200/0", "BM_InsertControls/1000/1",
                              "BM_InsertControls/1000/0"};
        if (best.Ran(runs[0]) && best.Ran(runs[1]) && best.Ran(runs[2]) && best.Ran(runs[3])) {
            const double share200 = best.Seconds(runs[0]) / best.Seconds(runs[1]);
            const double share1000 = best.Seconds(runs[2]) / best.Seconds(runs[3]);
            verdict.AtMost("(hooked / plain at 1000) / (hooked / plain at 200)", share1000 / share200, 1.25);
        }
    });
}
