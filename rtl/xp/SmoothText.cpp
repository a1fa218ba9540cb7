/*
 * Draws and measures text from cached grey cells. SlotFor first turns a font into a slot number,
 * adding a cache if needed and trimming memory; wrapping, measuring and drawing work from that
 * number and build missing characters when met. Drawing puts the cells together in one buffer,
 * copies the canvas under the block into a second, blends there and copies the result back. Shared
 * statics hold cache and buffers without a lock, so calls must not overlap. A cell reference dies
 * with its slot's cells, so drawing pins its slots.
 */
#include "rtl/xp/SmoothText.h"

#include "platform/gdi/Surface.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/XPGraphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

using velmora::gdi::BitmapPixels;
using velmora::gdi::TPixelAccess;

// What a cell costs besides its coverage: the cell and its place in the table.
constexpr size_t CellOverhead = sizeof(TSmoothCell) + 48;
// Charged once per cache and kept when its cells are cleared: 1000 empty caches already count
// 512000 bytes against the limit of 1000000.
constexpr size_t SetOverhead = 512;

struct TSmoothSymbolSet {
    TFont Font;
    std::unordered_map<char16_t, TSmoothCell> Cells;
    size_t Bytes = SetOverhead;
};

struct TCacheState {
    std::array<std::unique_ptr<TSmoothSymbolSet>, SmoothCacheSlots + 1> Slots;  // 1-based
    int LastEvicted = 0;
    // Sum of Bytes over the stored sets, so a change to one must be made to the other as well.
    size_t Memory = 0;
    std::vector<int> Pinned;  // caches whose cells a drawing holds
    bool IsPinned(int slot) const { return std::find(Pinned.begin(), Pinned.end(), slot) != Pinned.end(); }
};

TCacheState& Cache() {
    static TCacheState state;
    return state;
}

// A 32-bit top-down bitmap with its own memory DC: the work areas of assembly and blending.
class TFastBMP {
public:
    TFastBMP(int width, int height) : FWidth(width), FHeight(height) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        FDC = CreateCompatibleDC(nullptr);
        FOld = SelectObject(FDC, FBitmap);
    }
    ~TFastBMP() {
        SelectObject(FDC, FOld);
        DeleteDC(FDC);
        DeleteObject(FBitmap);
    }
    TFastBMP(const TFastBMP&) = delete;
    TFastBMP& operator=(const TFastBMP&) = delete;
    HDC DC() const { return FDC; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    uint32_t* Row(int y) const { return BitmapPixels(FBitmap).Row(y); }

private:
    int FWidth, FHeight;
    HBITMAP FBitmap;
    HDC FDC;
    HGDIOBJ FOld;
};

struct TBuffers {
    std::unique_ptr<TFastBMP> Assembly;
    std::unique_ptr<TFastBMP> Background;
};

TBuffers& Buffers() {
    static TBuffers buffers;
    return buffers;
}

// Grows both buffers together, so testing one is enough: with 200 x 20 at hand, a request for 50 x
// 40 makes 200 x 40. Growing invalidates references to the old buffers.
void EnsureBuffers(int width, int height) {
    TBuffers& b = Buffers();
    if (b.Assembly && b.Assembly->Width() >= width && b.Assembly->Height() >= height) return;
    const int w = std::max(width, b.Assembly ? b.Assembly->Width() : 1);
    const int h = std::max(height, b.Assembly ? b.Assembly->Height() : 1);
    b.Assembly = std::make_unique<TFastBMP>(w, h);
    b.Background = std::make_unique<TFastBMP>(w, h);
}

void CopySmoothFont(TFont& to, const TFont& from) {
    to.Assign(&from);
    to.SetPixelsPerInch(from.PixelsPerInch());
}

// Goes round the slots, starting after LastEvicted, and frees the first that is filled and not
// pinned. Returns its number, or 0 when a full round finds none.
int EvictSmoothSymbolSet() {
    TCacheState& c = Cache();
    for (int tries = 0; tries < SmoothCacheSlots; ++tries) {
        c.LastEvicted = c.LastEvicted >= SmoothCacheSlots ? 1 : c.LastEvicted + 1;
        if (c.Slots[size_t(c.LastEvicted)] && !c.IsPinned(c.LastEvicted)) {
            c.Memory -= c.Slots[size_t(c.LastEvicted)]->Bytes;
            c.Slots[size_t(c.LastEvicted)].reset();
            return c.LastEvicted;
        }
    }
    return 0;
}

// Keeps the caches within the memory limit: other fonts' caches go first, in eviction order;
// a font that alone exceeds the limit starts its cells afresh.
void EnforceLimit(int keepSlot) {
    TCacheState& c = Cache();
    while (c.Memory > SmoothGlyphMemoryLimit) {
        bool others = false;
        for (int i = 1; i <= SmoothCacheSlots && !others; ++i)
            others = i != keepSlot && c.Slots[size_t(i)] && !c.IsPinned(i);
        if (!others) break;
        // The next cache in eviction order that is neither the one in use nor held by a drawing.
        int next = c.LastEvicted;
        // Ends because the check above has shown that a candidate exists.
        do {
            next = next >= SmoothCacheSlots ? 1 : next + 1;
        } while (!c.Slots[size_t(next)] || next == keepSlot || c.IsPinned(next));
        // Eviction steps on before it looks, so the mark is set one slot before the chosen one:
        // slot 7 needs 6, slot 1 needs 1000.
        c.LastEvicted = next == 1 ? SmoothCacheSlots : next - 1;
        EvictSmoothSymbolSet();
    }
    // The set and its font stay, so the slot number remains valid and Bytes falls back to the
    // fixed charge. A pinned slot is left alone, as a drawing still reads its cells.
    if (c.Memory > SmoothGlyphMemoryLimit && keepSlot > 0 && c.Slots[size_t(keepSlot)] && !c.IsPinned(keepSlot)) {
        TSmoothSymbolSet& set = *c.Slots[size_t(keepSlot)];
        c.Memory -= set.Bytes - SetOverhead;
        set.Cells.clear();
        set.Bytes = SetOverhead;
    }
}

// Keeps a slot from eviction and clearing while the object lives. The destructor drops the last
// entry, whichever it is, so pins must end in reverse order.
struct TPin {
    explicit TPin(int slot) { Cache().Pinned.push_back(slot); }
    ~TPin() { Cache().Pinned.pop_back(); }
    TPin(const TPin&) = delete;
    TPin& operator=(const TPin&) = delete;
};

// The limit is enforced here and not while cells are built, so one measurement may pass it. The
// call may free other slots: pin those still in use first.
int SlotFor(const TFont& font) {
    int slot = FindSmoothSymbolSet(font);
    if (!slot) slot = AddSmoothSymbolSet(font);
    EnforceLimit(slot);
    return slot;
}

TFont& CacheFont(int slot) { return Cache().Slots[size_t(slot)]->Font; }

const TSmoothCell& Cell(int slot, char16_t ch) {
    auto& cells = Cache().Slots[size_t(slot)]->Cells;
    auto it = cells.find(ch);
    if (it != cells.end()) return it->second;
    return BuildSmoothGlyph(CacheFont(slot), slot, ch);
}

int TextExtentX(HDC dc, std::u16string_view s) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.data(), int(s.size()), &size);
    return size.cx;
}

// Measures one line of cells: every advance but the last character's, then its ink width.
int LineWidth(int slot, std::u16string_view line) {
    if (line.empty()) return 0;
    // The last character counts by ink, which can exceed its advance: advances of 10 and a last
    // width of 11 give 31 for three characters.
    int w = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) w += Cell(slot, line[i]).Advance;
    return w + Cell(slot, line.back()).Width;
}

bool IsWordChar(char16_t c) {
    WORD type = 0;
    GetStringTypeW(CT_CTYPE1, &c, 1, &type);
    return (type & (C1_ALPHA | C1_DIGIT)) != 0 || c == u'_';
}

// Returns the next unbreakable piece: a CR LF pair, a run of letters, digits and underscores, or
// one other character. "ab_1, c" gives ab_1, the comma, the blank and c.
std::u16string_view NextWrapToken(std::u16string_view text) {
    if (text.size() >= 2 && text[0] == u'\r' && text[1] == u'\n') return text.substr(0, 2);
    if (!text.empty() && IsWordChar(text[0])) {
        size_t n = 1;
        while (n < text.size() && IsWordChar(text[n])) ++n;
        return text.substr(0, n);
    }
    return text.substr(0, std::min<size_t>(1, text.size()));
}

std::u16string_view WithoutTrailingBlanks(std::u16string_view s) {
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return s;
}

struct TWrapLine {
    std::u16string Text;
    // Set when a CR LF ended the line, two characters that Text lacks but accelerator counting
    // needs.
    bool HardBreak = false;
};

// Cuts the next line off the text.
TWrapLine NextWrapLine(int slot, std::u16string_view& text, int width) {
    TWrapLine line;
    if (width <= 0) {
        const size_t at = text.find(u"\r\n");
        if (at == std::u16string_view::npos) {
            line.Text = text;
            text = {};
        } else {
            line.Text = text.substr(0, at);
            line.HardBreak = true;
            text.remove_prefix(at + 2);
        }
        return line;
    }
    while (!text.empty()) {
        const std::u16string_view token = NextWrapToken(text);
        if (token == u"\r\n") {
            line.HardBreak = true;
            text.remove_prefix(2);
            return line;
        }
        const std::u16string candidate = line.Text + std::u16string(token);
        // Blanks at the end do not count against the width. The overflowing token stays in the
        // text for the next line, but a first token is accepted however wide, or Lines would never
        // finish.
        if (LineWidth(slot, WithoutTrailingBlanks(candidate)) > width && !line.Text.empty()) return line;
        line.Text = candidate;
        text.remove_prefix(token.size());
    }
    return line;
}

std::vector<TWrapLine> Lines(int slot, std::u16string_view text, RECT rect, int flags) {
    // Vertical text runs along the height of the rectangle, so both sides are swapped: 20 wide and
    // 100 high wraps at 100.
    if (flags & xtfVertical) rect = RECT{rect.left, rect.top, rect.left + (rect.bottom - rect.top), rect.top + (rect.right - rect.left)};
    std::vector<TWrapLine> lines;
    if (!(flags & xtfWordWrap)) {
        lines.push_back(TWrapLine{std::u16string(text), false});
        return lines;
    }
    const int width = rect.right - rect.left;
    // Runs once even for empty text, so callers get at least one line. A CR LF at the very end
    // adds no further line.
    do {
        lines.push_back(NextWrapLine(slot, text, width));
    } while (!text.empty());
    return lines;
}

int WidthOf(int slot, std::u16string_view text, RECT rect, int flags) {
    int widest = 0;
    for (const TWrapLine& l : Lines(slot, text, rect, flags)) widest = std::max(widest, LineWidth(slot, l.Text));
    return widest;
}

// Averages the cell heights, which Cell takes from the font's X, and multiplies by the number of
// lines: 13 pixels and 3 lines give 39. Empty text is measured as one X.
int HeightOf(int slot, std::u16string_view text, RECT rect, int flags) {
    std::u16string_view sample = text.empty() ? std::u16string_view(u"X") : text;
    double sum = 0;
    for (char16_t c : sample) sum += Cell(slot, c).Height;
    const int line = int(std::nearbyint(sum / double(sample.size())));
    const int count = (flags & xtfWordWrap) ? int(Lines(slot, text, rect, flags).size()) : 1;
    return line * count;
}

// Works in the text's own reading direction until the copy to the canvas: width and height
// describe the upright block, pageW and pageH the extent it takes on the page.
void SmoothDrawTextCore(TCanvas& canvas, RECT rect, std::u16string text, TFont& font, TColor color,
                        TAlignment alignment, TTextLayout layout, int flags, TEllipsisPosition ellipsis) {
    HDC dc = canvas.Handle();
    // One pixel wider on each side, because the focus rectangle is cut to rect and then grown by
    // one.
    TClipRegionGuard clip(dc, RECT{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}, false);
    canvas.Font().Assign(&font);
    const int accel = (flags & xtfNoPrefix) ? 0 : RemoveAccelChars(text);
    const bool vertical = flags & xtfVertical, clockwise = flags & xtfClockwise;
    // Page alignment and layout of the block, from the text's own reading direction.
    TAlignment pageAlign = alignment;
    TTextLayout pageLayout = layout;
    if (vertical) {
        // Clockwise text reads downwards with its top to the right, so left alignment becomes top
        // and top layout becomes right. The other turn reads upwards: left becomes bottom and top
        // becomes left.
        if (clockwise) {
            pageLayout = alignment == taLeftJustify ? tlTop : alignment == taRightJustify ? tlBottom : tlCenter;
            pageAlign = layout == tlTop ? taRightJustify : layout == tlBottom ? taLeftJustify : taCenter;
        } else {
            pageLayout = alignment == taLeftJustify ? tlBottom : alignment == taRightJustify ? tlTop : tlCenter;
            pageAlign = layout == tlTop ? taLeftJustify : layout == tlBottom ? taRightJustify : taCenter;
        }
    }
    const int slot = SlotFor(canvas.Font());
    // Must come before the lookup of the underlined font below, which could otherwise evict this
    // cache.
    TPin pinFont(slot);
    int height = text.empty() ? 0 : HeightOf(slot, text, rect, flags);
    int width = WidthOf(slot, text, rect, flags);
    const int available = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    if (width > available && ellipsis != epNone && !text.empty()) {
        std::u16string candidate = text;
        bool fitted = false;
        if (ellipsis == epPathEllipsis) {
            const size_t slash = text.find_last_of(u'\\');
            if (slash != std::u16string::npos) {
                const std::u16string tail = text.substr(slash);
                for (size_t n = slash; n-- > 0 && !fitted;) {
                    candidate = text.substr(0, n) + u"..." + tail;
                    fitted = WidthOf(slot, candidate, rect, flags) <= available;
                }
            }
        }
        // Also taken when no path form fitted. It ends at one character and the dots, used even if
        // still too wide.
        for (size_t n = text.size(); n >= 1 && !fitted; --n) {
            candidate = text.substr(0, n) + u"...";
            fitted = WidthOf(slot, candidate, rect, flags) <= available;
        }
        text = candidate;
        width = WidthOf(slot, text, rect, flags);
        height = HeightOf(slot, text, rect, flags);
    }
    const int pageW = vertical ? height : width, pageH = vertical ? width : height;
    const int x = pageAlign == taLeftJustify ? rect.left
                  : pageAlign == taRightJustify ? rect.right - pageW
                                                 : (rect.left + rect.right - pageW) / 2;
    const int y = pageLayout == tlTop ? rect.top : pageLayout == tlBottom ? rect.bottom - pageH
                                                                          : (rect.top + rect.bottom - pageH) / 2;
    if (width > 0 && height > 0) {
        EnsureBuffers(width, height);
        TFastBMP& assembly = *Buffers().Assembly;
        TFastBMP& background = *Buffers().Background;
        // A low byte of 255 means no ink. The buffer keeps earlier drawings and may be larger, so
        // the part in use is reset.
        for (int yy = 0; yy < height; ++yy) std::fill(assembly.Row(yy), assembly.Row(yy) + width, 0xFFFFFFFFu);
        const int lineHeight = HeightOf(slot, u"X", rect, 0);
        int underlineSlot = 0;
        if (accel > 0) {
            TFont underlined;
            CopySmoothFont(underlined, canvas.Font());
            underlined.SetStyle(underlined.Style() + TFontStyles{fsUnderline});
            underlineSlot = SlotFor(underlined);
        }
        TPin pinUnderline(underlineSlot);
        int counter = 0;
        int lineNo = 0;
        for (const TWrapLine& line : Lines(slot, text, rect, flags)) {
            const int lineW = LineWidth(slot, WithoutTrailingBlanks(line.Text));
            int px = alignment == taRightJustify ? width - lineW : alignment == taCenter ? (width - lineW) / 2 : 0;
            for (char16_t ch : line.Text) {
                ++counter;
                const TSmoothCell& cell = (counter == accel && underlineSlot) ? Cell(underlineSlot, ch) : Cell(slot, ch);
                for (int cy = 0; cy < cell.Height; ++cy) {
                    const int ty = lineNo * lineHeight + cy;
                    if (ty < 0 || ty >= height) continue;
                    uint32_t* row = assembly.Row(ty);
                    for (int cx = 0; cx < cell.Width; ++cx) {
                        const int tx = px + cx;
                        const uint8_t d = cell.Coverage[size_t(cy) * cell.Width + cx];
                        // Empty pixels are skipped so that a cell's blank edge does not wipe out
                        // the overhang of the character before it. Where both have ink, the later
                        // cell wins.
                        if (d == 255 || tx < 0 || tx >= width) continue;
                        row[tx] = 0xFF000000u | (uint32_t(d) << 16) | (uint32_t(d) << 8) | d;
                    }
                }
                px += cell.Advance;
            }
            // CR LF is missing from the line's text but still takes up two positions: in ab, CR
            // LF, cd the c is number 5.
            if (line.HardBreak) counter += 2;
            ++lineNo;
        }
        // The canvas under the block, into the background buffer (turned upright for vertical text).
        HDC bdc = background.DC();
        if (vertical) {
            SetGraphicsMode(bdc, GM_ADVANCED);
            // Clockwise maps a point (px, py) of the block to (py, height - px): with a height of
            // 20, the page corner (20, 0) becomes the buffer's origin. The other turn gives (width
            // - py, px).
            const XFORM toBuffer = clockwise ? XFORM{0, -1, 1, 0, 0, FLOAT(height)} : XFORM{0, 1, -1, 0, FLOAT(width), 0};
            SetWorldTransform(bdc, &toBuffer);
            BitBlt(bdc, 0, 0, pageW, pageH, dc, x, y, SRCCOPY);
            // The transform has to be identity again before GM_COMPATIBLE is accepted, and before
            // this DC serves as a source, since BitBlt refuses a rotated source.
            ModifyWorldTransform(bdc, nullptr, MWT_IDENTITY);
            SetGraphicsMode(bdc, GM_COMPATIBLE);
        } else {
            BitBlt(bdc, 0, 0, width, height, dc, x, y, SRCCOPY);
        }
        const COLORREF ink = ColorToRGB(color);
        for (int yy = 0; yy < height; ++yy) {
            const uint32_t* a = assembly.Row(yy);
            uint32_t* bg = background.Row(yy);
            for (int xx = 0; xx < width; ++xx) {
                const BYTE d = BYTE(a[xx]);
                if (d == 255) continue;
                const uint32_t p = bg[xx];
                // The bitmap keeps blue in the lowest byte while a COLORREF keeps red there, hence
                // the crossed order of the shifts.
                bg[xx] = (p & 0xFF000000u) | (uint32_t(SmoothBlendChannel(d, BYTE(p >> 16), GetRValue(ink))) << 16) |
                         (uint32_t(SmoothBlendChannel(d, BYTE(p >> 8), GetGValue(ink))) << 8) |
                         SmoothBlendChannel(d, BYTE(p), GetBValue(ink));
            }
        }
        if (vertical) {
            SetGraphicsMode(dc, GM_ADVANCED);
            const XFORM back = clockwise ? XFORM{0, 1, -1, 0, FLOAT(x + height), FLOAT(y)}
                                         : XFORM{0, -1, 1, 0, FLOAT(x), FLOAT(y + width)};
            SetWorldTransform(dc, &back);
            BitBlt(dc, 0, 0, width, height, bdc, 0, 0, SRCCOPY);
            ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
            SetGraphicsMode(dc, GM_COMPATIBLE);
        } else {
            BitBlt(dc, x, y, width, height, bdc, 0, 0, SRCCOPY);
        }
    }
    if (flags & xtfFocusRect) {
        RECT f{std::max<LONG>(x, rect.left), std::max<LONG>(y, rect.top), std::min<LONG>(x + pageW, rect.right),
               std::min<LONG>(y + pageH, rect.bottom)};
        f = RECT{f.left - 1, f.top - 1, f.right + 1, f.bottom + 1};
        SetTextColor(dc, ColorToRGB(clWindowFrame));
        SetBkColor(dc, ColorToRGB(clBtnFace));
        DrawFocusRect(dc, &f);
    }
}

}  // namespace

// The weights add up to 255 but the shift divides by 256, so mixed values come out slightly dark:
// coverage 128 with background 255 and colour 0 gives 127. The early returns keep both ends exact.
BYTE SmoothBlendChannel(BYTE d, BYTE background, BYTE color) {
    if (d == 255) return background;
    if (d == 0) return color;
    return BYTE((unsigned(d) * background + unsigned(255 - d) * color) >> 8);
}

// Small letters get more samples, while large ones keep the bitmap in bounds: an X of 50 is drawn
// 800 high, one of 51 at factor 8 is 408, one of 101 at factor 4 is 404.
int SmoothScaleFactor(int cy) { return cy <= 50 ? 16 : cy <= 100 ? 8 : 4; }

// The cached font decides which measure counts: a positive Height is compared as such, otherwise
// Size is. Cells hold coverage alone, so colour plays no part.
bool SameSmoothFont(const TFont& cacheFont, const TFont& font) {
    if (cacheFont.Height() > 0 ? cacheFont.Height() != font.Height() : cacheFont.Size() != font.Size()) return false;
    return cacheFont.Name() == font.Name() && cacheFont.Pitch() == font.Pitch() &&
           cacheFont.PixelsPerInch() == font.PixelsPerInch() && cacheFont.Style() == font.Style();
}

int FindSmoothSymbolSet(const TFont& font) {
    // Every slot is looked at: evictions leave gaps anywhere.
    const TCacheState& c = Cache();
    for (int i = 1; i <= SmoothCacheSlots; ++i)
        if (c.Slots[size_t(i)] && SameSmoothFont(c.Slots[size_t(i)]->Font, font)) return i;
    return 0;
}

bool HasSmoothSymbolSet(const TFont& font) { return FindSmoothSymbolSet(font) != 0; }

// Takes the first empty slot, without checking whether the font already has a cache. It evicts
// instead when all slots are filled, or when memory is over the limit and the search has passed
// slot 1 with no eviction so far, or reaches the slot after LastEvicted.
int AddSmoothSymbolSet(const TFont& font) {
    TCacheState& c = Cache();
    int slot = 1;
    while (c.Slots[size_t(slot)]) {
        ++slot;
        const bool overBudget = c.Memory > SmoothGlyphMemoryLimit;
        if (slot > SmoothCacheSlots || (overBudget && (c.LastEvicted == 0 || slot == c.LastEvicted + 1))) {
            slot = EvictSmoothSymbolSet();
            break;
        }
    }
    auto set = std::make_unique<TSmoothSymbolSet>();
    CopySmoothFont(set->Font, font);
    c.Memory += set->Bytes;
    c.Slots[size_t(slot)] = std::move(set);
    return slot;
}

// Draws the character enlarged in black on white and averages each factor x factor square to one
// coverage value. The bytes are added without looking for an earlier cell, so Cell calls this on a
// miss only.
const TSmoothCell& BuildSmoothGlyph(const TFont& font, int slot, char16_t character) {
    TSmoothSymbolSet& set = *Cache().Slots[size_t(slot)];
    TSmoothCell& cell = set.Cells[character];
    HDC dc = CreateCompatibleDC(nullptr);
    TFont work;
    CopySmoothFont(work, font);
    HGDIOBJ oldFont = SelectObject(dc, work.Handle());
    const int cy = [&] {
        SIZE s{};
        GetTextExtentPoint32W(dc, u"X", 1, &s);
        return int(s.cy);
    }();
    const int factor = SmoothScaleFactor(cy);
    work.SetColor(clBlack);
    if (work.Size() > 0)
        work.SetSize(work.Size() * factor);
    else
        work.SetHeight(work.Height() * factor);
    SelectObject(dc, work.Handle());
    const std::u16string one(1, character);
    const int extent = TextExtentX(dc, one);
    ABC abc{};
    GetCharABCWidthsW(dc, character, character, &abc);
    // Ink may reach beyond the extent. The width call fails for fonts that are not TrueType, and
    // the zeroed values then leave the extent in force.
    const int ink = std::max(extent, abc.abcA + int(abc.abcB));
    // Rounds up, since the smallest fraction is 1/16: an ink of 174 at factor 16 is 10.875 and
    // gives 11, an extent of 160 gives exactly 10.
    const int w = std::max(0, int(double(ink) / factor + 0.99));
    const int h = std::max(cy, 0);
    cell.Width = w;
    cell.Height = h;
    cell.Advance = std::max(0, int(double(extent) / factor + 0.99));
    cell.Coverage.assign(size_t(w) * h, 255);
    if (w > 0 && h > 0) {
        HBITMAP big = velmora::gdi::CreateSurfaceBitmap(w * factor, h * factor);
        HGDIOBJ oldBitmap = SelectObject(dc, big);
        RECT all{0, 0, w * factor, h * factor};
        FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, 0);
        if (work.Style().Contains(fsUnderline)) {
            const int blank = TextExtentX(dc, u" ");
            // An underlined blank across the right edge carries the line over the gap that
            // rounding up leaves. The transparent background keeps the character from erasing it.
            ExtTextOutW(dc, w * factor - blank / 2, 0, 0, nullptr, u" ", 1, nullptr);
        }
        ExtTextOutW(dc, 0, 0, 0, nullptr, one.data(), 1, nullptr);
        TPixelAccess px = BitmapPixels(big);
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) {
                unsigned sum[3] = {0, 0, 0};
                for (int by = 0; by < factor; ++by) {
                    const uint32_t* row = px.Row(yy * factor + by);
                    for (int bx = 0; bx < factor; ++bx) {
                        const uint32_t p = row[xx * factor + bx];
                        sum[0] += p & 0xFF;
                        sum[1] += (p >> 8) & 0xFF;
                        sum[2] += (p >> 16) & 0xFF;
                    }
                }
                const unsigned n = unsigned(factor * factor);
                // Averages the channels too, so coloured edges turn grey. At factor 4, 8 black and
                // 8 white pixels give 2040 / 16 = 127.
                cell.Coverage[size_t(yy) * w + xx] = uint8_t((sum[0] / n + sum[1] / n + sum[2] / n) / 3);
            }
        SelectObject(dc, oldBitmap);
        DeleteObject(big);
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    const size_t bytes = cell.Coverage.size() + CellOverhead;
    set.Bytes += bytes;
    Cache().Memory += bytes;
    return cell;
}

size_t SmoothGlyphMemory() { return Cache().Memory; }

int SmoothSymbolSetCount() {
    int n = 0;
    for (const auto& s : Cache().Slots) n += s ? 1 : 0;
    return n;
}

int SmoothLastEvictedSlot() { return Cache().LastEvicted; }

// No cell reference may be in use. A later call builds caches and buffers anew.
void ReleaseSmoothText() {
    TCacheState& c = Cache();
    for (auto& s : c.Slots) s.reset();
    c.Memory = 0;
    c.LastEvicted = 0;
    Buffers().Assembly.reset();
    Buffers().Background.reset();
}

int SmoothTextWidth(TCanvas& canvas, std::u16string_view text, RECT rect, int flags) {
    return WidthOf(SlotFor(canvas.Font()), text, rect, flags);
}

int SmoothTextHeight(TCanvas& canvas, std::u16string_view text, RECT rect, int flags) {
    return HeightOf(SlotFor(canvas.Font()), text, rect, flags);
}

int SmoothTextLineWidth(TCanvas& canvas, std::u16string_view text) {
    // The empty rectangle has width 0, which makes wrapping break at CR LF only.
    return WidthOf(SlotFor(canvas.Font()), text, RECT{}, xtfWordWrap);
}

void SmoothDrawText(TCanvas& canvas, RECT rect, std::u16string_view text, TFont& font, TColor color,
                    TAlignment alignment, TTextLayout layout, int flags, TEllipsisPosition ellipsis) {
    // Disabled text ignores color: the highlight goes first, one pixel down and right, and the
    // shadow colour must follow so that it lies on top.
    if (flags & xtfDisabled) {
        const RECT shifted{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
        SmoothDrawTextCore(canvas, shifted, std::u16string(text), font, clBtnHighlight, alignment, layout, flags,
                           ellipsis);
        SmoothDrawTextCore(canvas, rect, std::u16string(text), font, clBtnShadow, alignment, layout, flags, ellipsis);
        return;
    }
    SmoothDrawTextCore(canvas, rect, std::u16string(text), font, color, alignment, layout, flags, ellipsis);
}
