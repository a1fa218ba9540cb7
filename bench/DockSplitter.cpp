// Dragging the splitter beside a docked panel, as the host's main window has it: the dock follows
// the mouse (a live drag), so each mouse move may cost a repaint of the panel, but never more.
// The panel is the D-Items tab, 1,000 x 700, filled with 200 design items. Target, judged by the
// best of the runs: 50 moves of the splitter (each followed by the paint it causes) take at most
// the time of 50 full repaints of the panel.
#include "bench/BenchVerdict.h"
#include "bench/DItemsBench.h"

#include "platform/vcl/ExtCtrls.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace velmora;

constexpr int Items = 200;
// To and fro, so that the dock ends where it began.
int Moves() { return int(bench::Size(50, 2)); }
constexpr int PanelWidth = 1000, PanelHeight = 700;

// A window like the host's: the dock with the D-Items tab on the left, the splitter, the rest.
struct TEnvironment : bench::TDItemsBench {
    TPanel* Dock = nullptr;
    TSplitter* Splitter = nullptr;

    TEnvironment() : TDItemsBench(Items) {
        ShowFrame(PanelWidth + 200, PanelHeight, [this](TForm* form) {
            Dock = Create<TPanel>(form);
            Dock->SetBevelOuter(bvNone);
            Dock->SetAlign(alLeft);
            Dock->SetWidth(PanelWidth);
            Dock->SetParent(form);
            Splitter = Create<TSplitter>(form);
            Splitter->SetLeft(PanelWidth);
            Splitter->SetWidth(4);
            Splitter->SetAlign(alLeft);
            Splitter->SetAutoSnap(false);
            Splitter->SetResizeStyle(rsUpdate);
            Splitter->SetParent(form);
            return Dock;
        });
        Frame->LoadDItems(CategoryGUID, {}, false);
        win::ProcessPaintMessages();
        if (Frame->Grid_DItems->Count() != Items) throw std::runtime_error("the D-Items tab did not fill");
    }
};

TEnvironment* Shared = nullptr;

void BM_FullRepaintOfThePanel(benchmark::State& state) {
    TEnvironment& env = *Shared;
    for (auto _ : state) {
        RedrawWindow(env.Dock->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        win::ProcessPaintMessages();
    }
}
VELMORA_BENCHMARK(BM_FullRepaintOfThePanel)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Press, 50 moves of 3 pixels to and fro (the dock follows each, and what it uncovers is painted
// before the next), release.
void BM_FiftySplitterMoves(benchmark::State& state) {
    TEnvironment& env = *Shared;
    for (auto _ : state) {
        const POINT start = env.Splitter->ClientToScreen(POINT{1, PanelHeight / 2});
        win::PostMouseMove(start);
        win::PostMouseButton(win::TMouseButton::Left, true, start);
        win::ProcessMessages();
        POINT at = start;
        for (int i = 0; i < Moves(); ++i) {
            at.x += (i % 2 == 0) ? -3 : 3;
            win::PostMouseMove(at);
            win::ProcessMessages();
            win::ProcessPaintMessages();
        }
        win::PostMouseButton(win::TMouseButton::Left, false, at);
        win::ProcessMessages();
        win::ProcessPaintMessages();
        if (env.Dock->Width() != PanelWidth) state.SkipWithError("the dock did not follow the splitter back");
    }
}
VELMORA_BENCHMARK(BM_FiftySplitterMoves)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    TEnvironment environment;
    Shared = &environment;
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        if (best.Ran("BM_FiftySplitterMoves") && best.Ran("BM_FullRepaintOfThePanel"))
            verdict.AtMost("BM_FiftySplitterMoves / (50 x BM_FullRepaintOfThePanel)",
                           best.Seconds("BM_FiftySplitterMoves") / (Moves() * best.Seconds("BM_FullRepaintOfThePanel")),
                           1.0);
    });
}
