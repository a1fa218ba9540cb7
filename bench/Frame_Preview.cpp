// The preview's picture drawing: DrawImageFitted of a 4000 x 3000 picture (a camera's photo)
// into a 400 x 300 panel, at most 20 ms by the best run. The picture is decoded before the
// timing; each run draws into the same panel bitmap, as a repaint does.
#include "BenchVerdict.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "src/panel/Frame_Preview.h"

#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

void BM_DrawImageFitted(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        // Still twice the panel's size in a short run.
        const int width = int(bench::Size(4000, 800)), height = width * 3 / 4;
        TBitmap picture(width, height);
        picture.SetPixelFormat(pf32bit);
        // Four quadrants, so that a wrong placement shows in the probes below.
        for (int y = 0; y < height; ++y) {
            uint32_t* row = picture.ScanLine(y);
            for (int x = 0; x < width; ++x)
                row[x] = x < width / 2 ? (y < height / 2 ? 0xFFFF0000u : 0xFF00FF00u) : 0xFF0000FFu;
        }
        TBitmap panel(400, 300);
        for (auto _ : state) DrawImageFitted(panel.Canvas(), &picture, 400, 300);
        const TColor topLeft = panel.Canvas().Pixel(10, 10), bottomLeft = panel.Canvas().Pixel(10, 290),
                     right = panel.Canvas().Pixel(390, 150);
        if (topLeft != clRed || bottomLeft != clLime || right != clBlue)
            state.SkipWithError("the picture was not drawn over the whole panel");
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_DrawImageFitted)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        if (best.Ran("BM_DrawImageFitted"))
            verdict.AtMost("BM_DrawImageFitted (s)", best.Seconds("BM_DrawImageFitted"), 20e-3);
    });
}
