// The docked panel, headless. Targets, judged by the best run: from ServerFactory to the first
// paint of the docked panel with its tool bars and the frames of its five tabs under 50 ms
// (the library is linked in: its load is not counted);
// erasing the panel through its holder at most twice a plain erase of the same area; attaching
// and detaching the view 1,000 times leaves the number of windows and the heap as they were.
#include "bench/BenchVerdict.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "rtl/RT_ClientServerInterface.h"
#include "src/Velmora.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/Form_Velmora.h"
#include "tests/support/TestClient.h"

#include <malloc.h>

#include <memory>

namespace {

using namespace velmora;

// The host's holder: a window of a host form.
class THolder : public TImplements<TInterfacedObjectNoRef, IExternalFormHolder> {
public:
    explicit THolder(TWinControl* window) : FWindow(window) {}
    HRESULT GetHandle(HWND* Handle) override {
        *Handle = FWindow->Handle();
        return S_OK;
    }
    HRESULT SetDialogHandle(HWND) override { return S_OK; }

private:
    TWinControl* FWindow;
};

// A host with its main window and the module docked in it.
struct THost {
    ComPtr<test::TTestClient> Client = MakeInterfaced<test::TTestClient>();
    TForm* Window = nullptr;
    std::unique_ptr<THolder> Holder;
    ComPtr<IServerModule> Module;
    THost() {
        Window = Create<TForm>(nullptr, TCustomForm::TNew{});
        Window->SetBounds(0, 0, 320, 690);
        Window->Show();
        Holder = std::make_unique<THolder>(Window);
    }
    bool Start() {
        if (FAILED(ServerFactory(Client.Get(), Module.Put())) || Client->PanelViews.empty()) return false;
        IServerView* view = Client->PanelViews[0].Get();
        view->SetHolder(Holder.get());
        view->AttachToHolder();
        view->SetBounds(0, 0, 320, 690);
        view->Show();
        return true;
    }
    ~THost() {
        Client->ShuttingDown = true;
        Client->PanelViews.clear();
        Module = nullptr;
        FreeLifeCycleManager();
        Window->Free();
        SetClient(nullptr);
    }
};

void BM_FromServerFactoryToTheFirstPaint(benchmark::State& state) {
    win::TVirtualClockScope clock;
    bool docked = true;
    for (auto _ : state) {
        state.PauseTiming();
        win::ResetWindowSystem();
        auto host = std::make_unique<THost>();
        win::ProcessPaintMessages();
        state.ResumeTiming();
        docked = host->Start() && docked;
        win::ProcessPaintMessages();
        state.PauseTiming();
        docked = docked && DesignLibraryForm && DesignLibraryForm->HandleAllocated();
        for (int tab = 0; docked && tab < PanelTabCount; ++tab) docked = DesignLibraryForm->Frame(TPanelTab(tab)) != nullptr;
        host.reset();
        FreeApplicationAndScreen();
        state.ResumeTiming();
    }
    if (!docked) state.SkipWithError("the panel was not docked with its five frames");
}
VELMORA_BENCHMARK(BM_FromServerFactoryToTheFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5);

// The same area erased by the panel (through its holder) and by the holder itself.
void Erase(benchmark::State& state, bool throughPanel) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        THost host;
        if (!host.Start()) {
            state.SkipWithError("the panel was not docked");
            return;
        }
        HBITMAP bitmap = gdi::CreateSurfaceBitmap(320, 690);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        TWinControl* target = throughPanel ? static_cast<TWinControl*>(DesignLibraryForm) : host.Window;
        for (auto _ : state) benchmark::DoNotOptimize(target->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    FreeApplicationAndScreen();
}
void BM_EraseThroughTheHolder(benchmark::State& state) { Erase(state, true); }
void BM_PlainErase(benchmark::State& state) { Erase(state, false); }
VELMORA_BENCHMARK(BM_EraseThroughTheHolder)->Unit(benchmark::kMicrosecond)->Repetitions(5);
VELMORA_BENCHMARK(BM_PlainErase)->Unit(benchmark::kMicrosecond)->Repetitions(5);

int CountWindows(HWND parent) {
    int count = 0;
    EnumChildWindows(
        parent, [](HWND, LPARAM counter) { return ++*reinterpret_cast<int*>(counter), TRUE; },
        reinterpret_cast<LPARAM>(&count));
    return count + int(win::TopLevelWindows().size());
}

// Growth of windows and heap over 1,000 attach-detach rounds, after a first round that makes
// what is made once. The heap's figure is the smallest of the iterations: tables that grow to
// their working size (a hash table's buckets, a vector's capacity) grow in the first thousand
// rounds only, where memory kept per round grows every iteration alike.
void BM_AttachAndDetachAThousandTimes(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    double windows = 0, bytes = 1e18;
    {
        THost host;
        if (!host.Start()) {
            state.SkipWithError("the panel was not docked");
            return;
        }
        IServerView* view = host.Client->PanelViews[0].Get();
        view->Detach();
        view->AttachToHolder();
        win::ProcessPaintMessages();
        for (auto _ : state) {
            const int windowsBefore = CountWindows(host.Window->Handle());
            const size_t heapBefore = mallinfo2().uordblks;
            for (int i = 0; i < bench::Size(1000, 10); ++i) {
                view->Detach();
                view->AttachToHolder();
                win::ProcessPaintMessages();
            }
            windows = std::max(windows, double(CountWindows(host.Window->Handle()) - windowsBefore));
            bytes = std::min(bytes, double(mallinfo2().uordblks) - double(heapBefore));
        }
    }
    FreeApplicationAndScreen();
    state.counters["window_growth"] = windows;
    state.counters["heap_growth_bytes"] = bytes;
}
VELMORA_BENCHMARK(BM_AttachAndDetachAThousandTimes)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        if (best.Ran("BM_FromServerFactoryToTheFirstPaint"))
            verdict.AtMost("BM_FromServerFactoryToTheFirstPaint (s)", best.Seconds("BM_FromServerFactoryToTheFirstPaint"),
                           50e-3);
        if (best.Ran("BM_EraseThroughTheHolder") && best.Ran("BM_PlainErase"))
            verdict.AtMost("BM_EraseThroughTheHolder / BM_PlainErase",
                           best.Seconds("BM_EraseThroughTheHolder") / best.Seconds("BM_PlainErase"), 2);
        if (best.Ran("BM_AttachAndDetachAThousandTimes")) {
            verdict.AtMost("windows made by 1,000 attach-detach rounds",
                           best.Counter("BM_AttachAndDetachAThousandTimes", "window_growth"), 0);
            // A heap that stays flat: what a round would leak shows 1,000 times over.
            verdict.AtMost("heap growth of 1,000 attach-detach rounds (bytes)",
                           best.Counter("BM_AttachAndDetachAThousandTimes", "heap_growth_bytes"), 16384);
        }
    });
}
