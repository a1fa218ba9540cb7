// The form runtime's help, dialogs and navigation under load. Targets, judged by the best run:
// the first LookupTopic in a topic-id file of 10,000 lines (reading and sorting it) under 20 ms
// and every later lookup under 2 us; the first paint of a TServerDialog of 200 controls with the
// host's font, headless, under 20 ms; the view search of NavigateToAddress over 50 modules of 20
// documents of 3 views (no view matches, so it visits them all) under 1 ms.
#include "bench/BenchVerdict.h"
#include "bench/SampleControls.h"
#include "platform/com/InterfacedObject.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_Navigation.h"
#include "rtl/Rt_forms.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace velmora;

// ---- Topic lookup ----

struct TIdFile {
    // Folder stays the first member: members initialize in declaration order, and HelpFile's
    // initializer already calls Folder.File.
    test::TTempFolder Folder;
    std::string HelpFile = Folder.File("Module.chm");
    std::vector<std::string> Keys;
    // Writes one "key=number" line per topic and keeps the keys in file order, so Keys[i] is the
    // topic on line i and has the number 1000 + i.
    TIdFile() {
        std::string text;
        const int lines = int(bench::Size(10000, 100));
        for (int i = 0; i < lines; ++i) {
            // Unsorted on purpose: the lookup sorts on load.
            const std::string key = "Dlg_Form" + std::to_string((i * 7919) % lines) + "_Control";
            Keys.push_back(key);
            text += key + "=" + std::to_string(1000 + i) + "\r\n";
        }
        // The id file has the folder and base name of HelpFile. The benchmarks pass LookupTopic
        // just the .chm path, so the two names must stay in step.
        test::TTempFolder::Write(Folder.File("Module.id"), text);
    }
};

// The id file is written once, before the loop, so its creation is not timed; each iteration reads
// it again.
void BM_FirstLookupLoadsAndSorts(benchmark::State& state) {
    TIdFile file;
    for (auto _ : state) {
        // Fresh, empty lists make each iteration a first lookup. Declared outside the loop they
        // would stay filled, and the benchmark would measure what BM_LaterLookup does.
        TStringList ids, targets;
        std::string key, helpFile = file.HelpFile;
        // The key comes from the middle of the file: with 10,000 lines Keys[5000] is
        // Dlg_Form5000_Control, since 5000 * 7919 leaves the remainder 5000.
        benchmark::DoNotOptimize(LookupTopic(file.Keys[file.Keys.size() / 2], {}, key, ids, targets, helpFile));
    }
}
VELMORA_BENCHMARK(BM_FirstLookupLoadsAndSorts)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_LaterLookup(benchmark::State& state) {
    TIdFile file;
    TStringList ids, targets;
    std::string key, helpFile = file.HelpFile;
    // An untimed first call fills ids and targets; the timed calls get the same two lists and so
    // find the topics already loaded.
    LookupTopic(file.Keys[0], {}, key, ids, targets, helpFile);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LookupTopic(file.Keys[i], {}, key, ids, targets, helpFile));
        // The step of 997 shares no factor with 10,000 or 100, so all keys are asked for before
        // one repeats, and neighbouring lookups are far apart: 0, 997, 1994, up to 9970, then 967.
        i = (i + 997) % file.Keys.size();
    }
}
VELMORA_BENCHMARK(BM_LaterLookup)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// ---- A dialog of 200 controls ----

class TBigDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
};

// The dialog gets no owner, so the caller has to free it; the controls have the dialog as owner.
// AddParameterRows makes 40 rows of 5 controls, the 200 of the benchmark's name.
TServerDialog* BuildDialog() {
    auto* dialog = Create<TBigDialog>(nullptr, TCustomForm::TNew{});
    velmora::bench::AddParameterRows(dialog);
    return dialog;
}

// Building, showing and painting are timed together; resetting the window system, checking the
// font and tearing down happen while the timer is paused.
void BM_FirstPaintOfADialogOf200ControlsWithTheHostFont(benchmark::State& state) {
    win::TVirtualClockScope clock;
    ComPtr<test::TTestClient> client = MakeInterfaced<test::TTestClient>();
    // The font has to be in place before the first dialog is built, because the controls take it
    // as they are inserted.
    client->DefaultFont = {true, "Tahoma", 8, 0, 0, 0};
    SetClient(client.Get());
    // One dialog without the font clears this flag for good, so the error after the loop covers
    // all iterations and not just the last.
    bool hostFontTaken = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from a reset window system, so windows of the previous dialog
        // cannot influence the next paint.
        win::ResetWindowSystem();
        state.ResumeTiming();
        // Building takes the host's font into every control as it is inserted.
        TServerDialog* dialog = BuildDialog();
        dialog->Show();
        // The paint messages are handled here, inside the timed part; without this call the
        // benchmark would measure building and showing but not the paint.
        win::ProcessPaintMessages();
        state.PauseTiming();
        // The cast gives null for a component that is not a control, and that counts as a failure
        // too, so the check cannot pass without having read a font.
        auto* first = dynamic_cast<TControl*>(dialog->Components(1));
        if (!first || first->Font().Name() != "Tahoma") hostFontTaken = false;
        // The dialog goes before the application and the screen are freed, as it is a form that
        // lives under them.
        dialog->Free();
        FreeApplicationAndScreen();
        state.ResumeTiming();
    }
    // The client is unregistered while the local reference still holds it, so the runtime is not
    // left pointing at this function's object.
    SetClient(nullptr);
    if (!hostFontTaken) state.SkipWithError("the host's font was not taken");
}
VELMORA_BENCHMARK(BM_FirstPaintOfADialogOf200ControlsWithTheHostFont)->Unit(benchmark::kMillisecond)->Repetitions(3);

// ---- The view search ----

class TBenchView : public test::TTestView {
public:
    // A plain pointer without a reference: the document already holds its views through ComPtr,
    // and a counted pointer back would form a cycle that is never released.
    IUnknown* Document = nullptr;
    std::string Name;
    // The string is detached from its wrapper, so it outlives this call and the caller has to free
    // it.
    HRESULT GetViewName(BSTR* Out) override {
        *Out = WideString(Name).Detach();
        return S_OK;
    }
    // A null BSTR counts as an empty string, so a view reports success and no parameters.
    HRESULT GetViewParameters(BSTR* Out) override {
        *Out = nullptr;
        return S_OK;
    }
    // The temporary ComPtr takes a reference and Detach leaves it to the caller, who must release
    // it; returning the bare pointer would let that release drop a reference the view never took.
    HRESULT GetDocument(IUnknown** Out) override {
        *Out = ComPtr<IUnknown>(Document).Detach();
        return S_OK;
    }
};

// Views asked for, to see that the search visits them all.
int64_t ViewsVisited = 0;

// Owns its views and hands them out by index; GetView is also the place where the search's work is
// counted.
class TBenchDocument : public test::TTestDocument {
public:
    using TTestDocument::TTestDocument;
    std::vector<ComPtr<TBenchView>> Views;
    HRESULT GetViewCount(int32_t* Count) override {
        *Count = int32_t(Views.size());
        return S_OK;
    }
    // Index runs from 0 to one below GetViewCount's result. Each call counts, so asking twice for
    // one view counts twice.
    HRESULT GetView(int32_t Index, IServerDocumentView** View) override {
        ++ViewsVisited;
        *View = ComPtr<IServerDocumentView>(Views[size_t(Index)].Get()).Detach();
        return S_OK;
    }
};

// A module that answers for its documents alone. The other methods return E_NOTIMPL, so a search
// can reach the views only through GetDocumentCount and GetDocument.
class TBenchModule : public TImplements<TInterfacedObject, IServerModule> {
public:
    std::vector<ComPtr<TBenchDocument>> Documents;
    HRESULT Idle() override { return E_NOTIMPL; }
    HRESULT ReceiveNotification(IUnknown*) override { return E_NOTIMPL; }
    HRESULT OpenDocument(BSTR, BSTR, IServerDocument**) override { return E_NOTIMPL; }
    HRESULT DestroyDocument(IServerDocument*) override { return E_NOTIMPL; }
    HRESULT GetClient(IClient**) override { return E_NOTIMPL; }
    HRESULT GetCommandLauncher(ICommandLauncher**) override { return E_NOTIMPL; }
    HRESULT GetDocumentCount(int32_t* Count) override {
        *Count = int32_t(Documents.size());
        return S_OK;
    }
    HRESULT GetDocument(int32_t Index, IServerDocument** Document) override {
        *Document = ComPtr<IServerDocument>(Documents[size_t(Index)].Get()).Detach();
        return S_OK;
    }
    HRESULT GetModuleHandle(HINSTANCE*) override { return E_NOTIMPL; }
    HRESULT GetModuleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetProcessControl(IProcessControl**) override { return E_NOTIMPL; }
    HRESULT GetViewCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetView(int32_t, IServerView**) override { return E_NOTIMPL; }
    HRESULT CreateDocumentOptionsView(BSTR, IDocumentOptionsView**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateA(int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateB(int32_t, int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT RemoveView(IServerView*) override { return E_NOTIMPL; }
    HRESULT AddView(IServerView*) override { return E_NOTIMPL; }
    HRESULT CreateDocument(BSTR, BSTR, bool, IServerDocument**) override { return E_NOTIMPL; }
};

// Builds the tree of modules, documents and views once, untimed, then times the search over it for
// an address that matches none of them.
void BM_ViewSearchOver3000Views(benchmark::State& state) {
    ComPtr<test::TTestClient> client = MakeInterfaced<test::TTestClient>();
    const int modules = int(bench::Size(50, 5));
    for (int m = 0; m < modules; ++m) {
        ComPtr<TBenchModule> module = MakeInterfaced<TBenchModule>();
        for (int d = 0; d < 20; ++d) {
            ComPtr<TBenchDocument> document =
                MakeInterfaced<TBenchDocument>("/projects/p" + std::to_string(m) + "/Sheet" + std::to_string(d) + ".SchDoc");
            for (int v = 0; v < 3; ++v) {
                ComPtr<TBenchView> view = MakeInterfaced<TBenchView>();
                view->Name = "View" + std::to_string(v);
                // The cast picks one interface base of the document, whose IUnknown is then
                // stored. The pointer stays valid because the module keeps the document, and with
                // it this view.
                view->Document = static_cast<IServerDocument*>(document.Get());
                document->Views.push_back(view);
            }
            module->Documents.push_back(document);
        }
        client->ServerModules.push_back(ComPtr<IServerModule>(module.Get()));
    }
    SetClient(client.Get());
    // No parser, no current view, no file and no task handler: only the search does work.
    const WideString address("/projects/elsewhere/Missing.SchDoc?ViewName=View1");
    // The counter is global and keeps its value between repetitions, so it has to start from zero
    // here for the check below to hold.
    ViewsVisited = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NavigateToAddress(address));
    // 20 documents of 3 views make 60 per module, so 50 modules give 3,000 visits per iteration. A
    // search that skips views would be fast for the wrong reason, and fails here.
    if (ViewsVisited != modules * 60 * int64_t(state.iterations())) state.SkipWithError("the search did not visit every view");
    SetClient(nullptr);
}
VELMORA_BENCHMARK(BM_ViewSearchOver3000Views)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        // Limits are in seconds whatever unit a benchmark prints in. The names must equal those of
        // the registered functions, by which the results are looked up.
        const struct Target {
            const char* Name;
            double Seconds;
        } targets[] = {
            {"BM_FirstLookupLoadsAndSorts", 20e-3},
            {"BM_LaterLookup", 2e-6},
            {"BM_FirstPaintOfADialogOf200ControlsWithTheHostFont", 20e-3},
            {"BM_ViewSearchOver3000Views", 1e-3},
        };
        // A benchmark that did not run, for instance because a filter left it out, is passed over
        // and gets no verdict.
        for (const Target& t : targets)
            if (best.Ran(t.Name)) verdict.AtMost(std::string(t.Name) + " (s)", best.Seconds(t.Name), t.Seconds);
    });
}
