// Full-screen fills and blits, list-item text, alpha blending and smooth text.
// Targets: a few milliseconds per full-screen operation; smooth text within 4 times plain text
// (compare BM_PlainListText with BM_SmoothListText: both draw the same 100 captions).
#include "bench/BenchVerdict.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "rtl/xp/SmoothText.h"
#include "rtl/xp/XPGraphics.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Pairs a memory DC with a bitmap of its own, so the benchmarks draw off screen. A new memory DC
// holds only a one-pixel bitmap, so drawing needs the selection made in the constructor.
struct TScreenDC {
    TScreenDC(int w, int h) : Bitmap(velmora::gdi::CreateSurfaceBitmap(w, h)), DC(CreateCompatibleDC(nullptr)) {
        Old = SelectObject(DC, Bitmap);
    }
    ~TScreenDC() {
        // A bitmap cannot be deleted while a DC has it selected, so the DC's first bitmap goes
        // back before either handle is freed.
        SelectObject(DC, Old);
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
    HBITMAP Bitmap;
    HDC DC;
    HGDIOBJ Old;
};

// Builds n captions that depend only on their index, so each run draws the same text. Index 0
// gives "Resistor 10k 0" and index 12 gives "0603 Supplier 2". The pattern repeats every ten
// items, so a longer list adds drawing calls but no new strings.
std::vector<std::u16string> ListItems(int n) {
    const char16_t* words[] = {u"Resistor", u"Capacitor", u"0603", u"10k", u"Ceramic", u"Released", u"Rev A",
                               u"Supplier", u"Stock", u"Connector"};
    std::vector<std::u16string> items;
    for (int i = 0; i < n; ++i)
        items.push_back(std::u16string(words[i % 10]) + u" " + words[(i * 7 + 3) % 10] + u" " +
                        std::u16string(1, char16_t(u'0' + i % 10)));
    return items;
}

void BM_FillScreen(benchmark::State& state) {
    TScreenDC s(1920, 1080);
    RECT all{0, 0, 1920, 1080};
    HBRUSH brush = CreateSolidBrush(RGB(212, 208, 200));
    // The brush is made before the loop and deleted after it, so only the fill is timed.
    for (auto _ : state) FillRect(s.DC, &all, brush);
    DeleteObject(brush);
}
VELMORA_BENCHMARK(BM_FillScreen)->Unit(benchmark::kMillisecond);

void BM_BlitScreen(benchmark::State& state) {
    TScreenDC a(1920, 1080), b(1920, 1080);
    for (auto _ : state) BitBlt(a.DC, 0, 0, 1920, 1080, b.DC, 0, 0, SRCCOPY);
}
VELMORA_BENCHMARK(BM_BlitScreen)->Unit(benchmark::kMillisecond);

void BM_PatInvertScreen(benchmark::State& state) {
    TScreenDC s(1920, 1080);
    SelectObject(s.DC, GetStockObject(GRAY_BRUSH));
    // PATINVERT XORs the brush into the pixels already there, so each pass must read the target,
    // and a second pass restores the picture.
    for (auto _ : state) PatBlt(s.DC, 0, 0, 1920, 1080, PATINVERT);
}
VELMORA_BENCHMARK(BM_PatInvertScreen)->Unit(benchmark::kMillisecond);

void BM_SourceRopScreen(benchmark::State& state) {
    TScreenDC a(1920, 1080), b(1920, 1080);
    // Unlike the plain copy in BM_BlitScreen, SRCINVERT combines source and target, so both
    // bitmaps are read for each pixel.
    for (auto _ : state) BitBlt(a.DC, 0, 0, 1920, 1080, b.DC, 0, 0, SRCINVERT);
}
VELMORA_BENCHMARK(BM_SourceRopScreen)->Unit(benchmark::kMillisecond);

void BM_DrawTextListItems(benchmark::State& state) {
    TScreenDC s(400, 200);
    LOGFONTW lf;
    // A negative height asks for the character height, without the internal leading a positive one
    // would include.
    lf.lfHeight = -11;
    const char16_t name[] = u"Tahoma";
    // The copied range takes in the closing zero, which ends the face name.
    std::copy(std::begin(name), std::end(name), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    SelectObject(s.DC, font);
    SetBkMode(s.DC, TRANSPARENT);
    const auto items = ListItems(10000);
    for (auto _ : state)
        for (size_t i = 0; i < items.size(); ++i) {
            // Twelve rows of 16 pixels fill 192 of the 200 available: item 11 spans 176 to 192 and
            // item 12 starts again at 0.
            RECT r{2, int(i % 12) * 16, 398, int(i % 12) * 16 + 16};
            DrawTextW(s.DC, items[i].data(), int(items[i].size()), &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(items.size()));
    // The stock font takes the place of the created one, which must not be selected when it is
    // deleted.
    SelectObject(s.DC, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}
VELMORA_BENCHMARK(BM_DrawTextListItems)->Unit(benchmark::kMillisecond);

void BM_AlphaBlend256(benchmark::State& state) {
    TScreenDC dst(256, 256);
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 256;
    info.bmiHeader.biHeight = 256;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP src = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<uint32_t*>(bits);
    // Alpha follows the column, from 0 at the left to 255 at the right, so each row mixes
    // transparent, partial and opaque pixels. Column 128 holds 0x80404040.
    for (int i = 0; i < 256 * 256; ++i) px[i] = uint32_t(i & 0xFF) << 24 | 0x00404040u;
    HDC sdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(sdc, src);
    // A constant alpha of 255 leaves the blend to the alpha of each pixel.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (auto _ : state) AlphaBlend(dst.DC, 0, 0, 256, 256, sdc, 0, 0, 256, 256, bf);
    SelectObject(sdc, old);
    DeleteDC(sdc);
    DeleteObject(src);
}
VELMORA_BENCHMARK(BM_AlphaBlend256)->Unit(benchmark::kMicrosecond);

// Both list-text benchmarks run this body and differ only in the xtfSmooth flag, which keeps their
// times comparable.
void ListText(benchmark::State& state, bool smooth) {
    TBitmap target(400, 300);
    TFont font;
    font.SetName("Tahoma");
    const auto items = ListItems(100);
    // The glyph cache is filled once, as it is after the first paint of a form.
    DrawXPText(target.Canvas(), RECT{0, 0, 400, 16}, items[0], font, clBlack, taLeftJustify, tlCenter,
               smooth ? xtfSmooth : 0, epNone);
    for (auto _ : state)
        for (size_t i = 0; i < items.size(); ++i) {
            // Eighteen rows of 16 pixels stay inside the 300-pixel bitmap: item 17 ends at 288.
            const RECT r{2, int(i % 18) * 16, 398, int(i % 18) * 16 + 16};
            DrawXPText(target.Canvas(), r, items[i], font, clBlack, taLeftJustify, tlCenter, smooth ? xtfSmooth : 0,
                       epEndEllipsis);
        }
}

void BM_PlainListText(benchmark::State& state) { ListText(state, false); }
void BM_SmoothListText(benchmark::State& state) { ListText(state, true); }
VELMORA_BENCHMARK(BM_PlainListText)->Unit(benchmark::kMillisecond);
VELMORA_BENCHMARK(BM_SmoothListText)->Unit(benchmark::kMillisecond);

}  // namespace

// No target: the figures only.
int main(int argc, char** argv) { return velmora::bench::RunAndJudge(argc, argv); }
