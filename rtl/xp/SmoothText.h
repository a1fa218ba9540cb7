#pragma once
// Anti-aliased text independent of the system's font smoothing: each character is rendered
// once per font at 4, 8 or 16 times its size, box-filtered into a coverage cell kept in a glyph
// cache per font, and text is assembled from the cells and blended onto the background.
#include "platform/vcl/Graphics.h"

#include <string>
#include <string_view>

void SmoothDrawText(TCanvas& canvas, RECT rect, std::u16string_view text, TFont& font, TColor color,
                    TAlignment alignment, TTextLayout layout, int flags, TEllipsisPosition ellipsis);
int SmoothTextWidth(TCanvas& canvas, std::u16string_view text, RECT rect, int flags);
int SmoothTextHeight(TCanvas& canvas, std::u16string_view text, RECT rect, int flags);
// The widest line when lines are separated by CR LF only.
int SmoothTextLineWidth(TCanvas& canvas, std::u16string_view text);

// One channel of the blend: coverage d (0 full ink, 255 none) mixes the background and the text
// colour as (d x background + (255 - d) x colour) shr 8.
BYTE SmoothBlendChannel(BYTE coverage, BYTE background, BYTE color);
// The supersampling factor for a font whose "X" is cy pixels high.
int SmoothScaleFactor(int cy);

// ---- The glyph cache ----
constexpr int SmoothCacheSlots = 1000;
constexpr size_t SmoothGlyphMemoryLimit = 1000000;
// Fonts share a cache when they differ at most in colour.
bool SameSmoothFont(const TFont& cacheFont, const TFont& font);
bool HasSmoothSymbolSet(const TFont& font);
// The slot (1..1000) holding the font's cache, 0 when none does.
int FindSmoothSymbolSet(const TFont& font);
int AddSmoothSymbolSet(const TFont& font);
struct TSmoothCell {
    int Width = -1;
    int Height = -1;
    int Advance = 0;
    std::vector<uint8_t> Coverage;  // Width x Height from the top; 0 full ink, 255 background
};
const TSmoothCell& BuildSmoothGlyph(const TFont& font, int slot, char16_t character);
// Bytes the caches hold: coverage, the cells themselves and each cache's font.
size_t SmoothGlyphMemory();
int SmoothSymbolSetCount();
// The slot evicted last (0 before the first eviction).
int SmoothLastEvictedSlot();
// Frees every cache and the buffers (the unit's shut-down).
void ReleaseSmoothText();
