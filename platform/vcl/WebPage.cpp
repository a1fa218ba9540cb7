/*
 * Turns an address into a local file path, reads that file as a page and draws the page into a
 * rectangle of a DC. LoadWebPage picks the kind by extension and hands the bytes to the HTML
 * parser or the PDF reader; the page object it returns owns the parsed document. An HTML page is
 * laid out on demand and keeps that layout until the width changes, with two index arrays that let
 * painting skip to the visible pieces. A PDF page places everything by its first page's
 * proportions and keeps a short list of rendered bitmaps. Height and Paint may come in either
 * order, since each works out the layout it needs.
 */
#include "platform/vcl/WebPage.h"

#include "platform/gdi/Surface.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/HtmlPageLayout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <map>

namespace velmora::web {

namespace {

constexpr COLORREF TextColor = RGB(0, 0, 0);
constexpr COLORREF LinkColor = RGB(0, 0, 238);
constexpr COLORREF PageColor = RGB(255, 255, 255);
constexpr COLORREF PdfBackground = RGB(128, 128, 128);

// ---- Text through the platform's fonts ----

// The fonts of a page, made once each; widths come from a table per font filled as characters
// are first met, so laying out a large page costs a look-up a character.
class TGdiMeasurer : public THtmlMeasurer {
public:
    TGdiMeasurer() : FDC(CreateCompatibleDC(nullptr)) {}
    ~TGdiMeasurer() override {
        // The DC goes first, because a font still selected into a DC cannot be deleted.
        DeleteDC(FDC);
        for (auto& [key, font] : FFonts) DeleteObject(font.Handle);
    }
    // A copy would delete the same DC and fonts a second time.
    TGdiMeasurer(const TGdiMeasurer&) = delete;
    TGdiMeasurer& operator=(const TGdiMeasurer&) = delete;

    HFONT Handle(const THtmlFont& font) { return Get(font).Handle; }

    // Adds up widths character by character, without kerning. A surrogate pair is measured as one
    // character on each call, because the table is indexed by single UTF-16 units and has no place
    // for it.
    int TextWidth(const THtmlFont& font, std::u16string_view text) override {
        TFont& f = Get(font);
        int width = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
                Select(f);
                SIZE size{};
                GetTextExtentPoint32W(FDC, reinterpret_cast<LPCWSTR>(text.data() + i), 2, &size);
                width += size.cx;
                ++i;
                continue;
            }
            int& w = f.Widths[c];
            // A negative entry means not measured yet; a real width of 0 is kept and not asked for
            // again.
            if (w < 0) {
                Select(f);
                int measured = 0;
                GetCharWidth32W(FDC, c, c, &measured);
                w = measured;
            }
            width += w;
        }
        return width;
    }
    int Ascent(const THtmlFont& font) override { return Get(font).Metrics.tmAscent; }
    int LineHeight(const THtmlFont& font) override { return Get(font).Metrics.tmHeight; }

private:
    // A font with its metrics and one width for each of the 65536 UTF-16 units, so every distinct
    // size and style costs 256 KB with 4-byte ints.
    struct TFont {
        HFONT Handle = nullptr;
        TEXTMETRICW Metrics{};
        std::vector<int> Widths;
    };

    // Finds or makes the font. The returned reference stays valid while others are added, because
    // a map never moves its elements.
    TFont& Get(const THtmlFont& font) {
        // Size and style share one number, so the style flags must stay below 256 or two fonts
        // would collide: size 16 with style 0 gives 4096, and size 17 starts at 4352.
        const int key = font.Size * 256 + font.Style;
        auto found = FFonts.find(key);
        if (found != FFonts.end()) return found->second;
        LOGFONTW lf{};
        // A negative height asks for the character height without the internal leading, so Size is
        // the em size in pixels.
        lf.lfHeight = -font.Size;
        lf.lfWeight = font.Style & hsBold ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = font.Style & hsItalic ? 1 : 0;
        lf.lfUnderline = font.Style & (hsUnderline | hsLink) ? 1 : 0;
        const std::u16string face = font.Style & hsMono ? u"Courier New" : u"Times New Roman";
        // The terminating zero comes from the zeroed record; a face name must stay under 32
        // characters to fit.
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        TFont& f = FFonts[key];
        f.Handle = CreateFontIndirectW(&lf);
        f.Widths.assign(0x10000, -1);
        Select(f);
        GetTextMetricsW(FDC, &f.Metrics);
        return f;
    }
    // Skips the GDI call when the font is already selected. This holds only as long as every
    // selection into FDC goes through here.
    void Select(const TFont& f) {
        if (FSelected == f.Handle) return;
        SelectObject(FDC, f.Handle);
        FSelected = f.Handle;
    }

    HDC FDC;
    HFONT FSelected = nullptr;
    std::map<int, TFont> FFonts;
};

// ---- HTML ----

class THtmlPage : public TWebPage {
public:
    explicit THtmlPage(THtmlDocument document) : FDocument(std::move(document)) {}

    int Height(int width) override {
        LayOut(width);
        return FLayout.Height;
    }

    void Paint(HDC dc, const RECT& view, int scrollTop) override {
        LayOut(view.right - view.left);
        HBRUSH page = CreateSolidBrush(PageColor);
        FillRect(dc, &view, page);
        DeleteObject(page);
        const int bottom = scrollTop + (view.bottom - view.top);
        SetBkMode(dc, TRANSPARENT);
        // Pieces are placed by their baseline, so fonts of different sizes on one line stand
        // level.
        const UINT oldAlign = SetTextAlign(dc, TA_BASELINE);
        // The stock font is selected only to learn the caller's font, which is put back after the
        // loop so that no font owned by the measurer stays selected in the caller's DC.
        const HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        const std::vector<THtmlPiece>& pieces = FLayout.Pieces;
        // Pieces are in reading order, but a table's later cells start back at their row's top:
        // the first piece to draw is the first whose line may reach into view, and drawing stops
        // where no later piece starts above the view's bottom.
        auto first = std::lower_bound(FReach.begin(), FReach.end(), scrollTop, [](int reach, int top) { return reach <= top; });
        const int width = view.right - view.left;
        // FLowest never falls as i grows, so once it reaches the bottom no later piece can be in
        // view. Pieces between the two ends may still lie outside the view, such as the short cell
        // beside a long one.
        for (size_t i = size_t(first - FReach.begin()); i < pieces.size() && FLowest[i] < bottom; ++i) {
            const THtmlPiece& p = pieces[i];
            SelectObject(dc, FMeasurer.Handle(p.Font));
            SetTextColor(dc, p.Font.Style & hsLink ? LinkColor : TextColor);
            ExtTextOutW(dc, view.left + p.X, view.top + p.Baseline - scrollTop, 0, nullptr,
                        reinterpret_cast<LPCWSTR>(p.Text.c_str()), UINT(VisibleLength(p, width)), nullptr);
        }
        SelectObject(dc, oldFont);
        SetTextAlign(dc, oldAlign);
        // Rules have no index, so each is tested. One covers two pixel rows, a dark one at Y and a
        // light one below it.
        for (const THtmlRule& r : FLayout.Rules) {
            if (r.Y + 2 < scrollTop || r.Y > bottom) continue;
            const int y = view.top + r.Y - scrollTop;
            RECT dark{view.left + r.X, y, view.left + r.X + r.Width, y + 1};
            RECT light{dark.left, y + 1, dark.right, y + 2};
            HBRUSH shadow = CreateSolidBrush(RGB(160, 160, 160));
            HBRUSH highlight = CreateSolidBrush(RGB(238, 238, 238));
            FillRect(dc, &dark, shadow);
            FillRect(dc, &light, highlight);
            DeleteObject(shadow);
            DeleteObject(highlight);
        }
    }

private:
    // How much of a piece reaches into a view of that width: a word or a <pre> line far wider
    // than the view is drawn only as far as it shows.
    size_t VisibleLength(const THtmlPiece& p, int width) {
        if (p.X + p.Width <= width) return p.Text.size();
        size_t n = 0;
        for (int x = p.X; n < p.Text.size() && x < width; ++n) x += FMeasurer.TextWidth(p.Font, std::u16string_view(p.Text).substr(n, 1));
        if (n < p.Text.size() && p.Text[n] >= 0xDC00 && p.Text[n] <= 0xDFFF) ++n;  // a pair stays whole
        return n;
    }

    void LayOut(int width) {
        // FLaidOut is needed beside the width, because a first call with width 0 would otherwise
        // match the initial FWidth and leave the layout empty.
        if (FLaidOut && width == FWidth) return;
        FLayout = LayoutHtml(FDocument, width, FMeasurer);
        FWidth = width;
        FLaidOut = true;
        const size_t n = FLayout.Pieces.size();
        FReach.assign(n, 0);
        FLowest.assign(n, 0);
        int reach = 0;
        for (size_t i = 0; i < n; ++i) {
            const THtmlPiece& p = FLayout.Pieces[i];
            reach = std::max(reach, p.Top + FMeasurer.LineHeight(p.Font));
            FReach[i] = reach;
        }
        // The same idea from the end: for those tops FLowest is 0, 0, 0, 0, so drawing does not
        // stop before it reaches the second cell.
        int lowest = INT32_MAX;
        for (size_t i = n; i-- > 0;) {
            lowest = std::min(lowest, FLayout.Pieces[i].Top);
            FLowest[i] = lowest;
        }
    }

    THtmlDocument FDocument;
    TGdiMeasurer FMeasurer;
    THtmlPageLayout FLayout;
    std::vector<int> FReach;   // the lowest line bottom among pieces 0..i
    std::vector<int> FLowest;  // the highest top among pieces i..end
    int FWidth = 0;
    bool FLaidOut = false;
};

// ---- PDF ----

class TPdfPage : public TWebPage {
public:
    // The document must not be null. The first page's size is kept because SlotHeight divides by
    // it for every layout.
    explicit TPdfPage(std::unique_ptr<TPdfDocument> document) : FDocument(std::move(document)) {
        FDocument->PageSize(0, FFirstWidth, FFirstHeight);
    }
    ~TPdfPage() override {
        for (TDrawn& d : FDrawn) DeleteObject(d.Bitmap);
    }

    // Every page takes the first page's place, so the layout never opens the other pages.
    int Height(int width) override {
        const int slot = SlotHeight(width);
        if (slot <= 0) return 0;
        // A gap stands above each page and below the last: 3 places of 800 give 8 + 3 * 808 =
        // 2432. The product is taken in 64 bits and capped at half the int range, so a huge page
        // count cannot overflow.
        return int(std::min<int64_t>(PdfPageGap + int64_t(FDocument->PageCount()) * (slot + PdfPageGap), INT32_MAX / 2));
    }

    void Paint(HDC dc, const RECT& view, int scrollTop) override {
        HBRUSH grey = CreateSolidBrush(PdfBackground);
        FillRect(dc, &view, grey);
        DeleteObject(grey);
        const int width = view.right - view.left;
        const int slot = SlotHeight(width);
        if (slot <= 0) return;
        const int step = slot + PdfPageGap;
        const int viewHeight = view.bottom - view.top;
        // Page i starts at PdfPageGap + i * step. With a step of 808, a scrollTop of 1000 gives
        // 992 / 808 = 1, and a view 600 high ends at 1600 / 808 = 1, so only the second page is
        // drawn.
        const int firstPage = std::max(0, (scrollTop - PdfPageGap) / step);
        const int lastPage = std::min(FDocument->PageCount() - 1, (scrollTop + viewHeight) / step);
        const int slotWidth = width - 2 * PdfPageGap;
        for (int i = firstPage; i <= lastPage; ++i) {
            const TDrawn& drawn = Drawn(i, slotWidth, slot);
            // A page whose surface could not be made has no bitmap and leaves its place grey.
            if (!drawn.Bitmap) continue;
            // A page of other proportions than the first is smaller than its place and is centred
            // in it.
            const int x = view.left + PdfPageGap + (slotWidth - drawn.Width) / 2;
            const int y = view.top + PdfPageGap + i * step - scrollTop + (slot - drawn.Height) / 2;
            HDC memory = CreateCompatibleDC(dc);
            const HGDIOBJ old = SelectObject(memory, drawn.Bitmap);
            BitBlt(dc, x, y, drawn.Width, drawn.Height, memory, 0, 0, SRCCOPY);
            // The bitmap must leave the memory DC before that DC goes, as it stays in the kept
            // list for later paints.
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    }

private:
    // One rendered page. Page and the slot size form the look-up key, so a change of width makes
    // older entries miss; Width and Height are the bitmap's real size.
    struct TDrawn {
        int Page = -1;
        int SlotWidth = 0;
        int SlotHeight = 0;
        int Width = 0;
        int Height = 0;
        HBITMAP Bitmap = nullptr;
    };

    // The height of each page's place for a view of that width, or 0 when the gaps leave no room;
    // callers must check for 0, since nothing can be drawn then.
    int SlotHeight(int width) const {
        const int slotWidth = std::min(width - 2 * PdfPageGap, 8192);
        if (slotWidth <= 0) return 0;
        return std::max(1, int(std::lround(slotWidth * FFirstHeight / FFirstWidth)));
    }

    // The page drawn to fit its place, from the kept pages or drawn now (the oldest kept one goes).
    const TDrawn& Drawn(int page, int slotWidth, int slotHeight) {
        for (auto it = FDrawn.begin(); it != FDrawn.end(); ++it)
            if (it->Page == page && it->SlotWidth == slotWidth && it->SlotHeight == slotHeight) {
                // Splicing moves the node to the front without copying, which keeps the list in
                // order of use.
                FDrawn.splice(FDrawn.begin(), FDrawn, it);
                return FDrawn.front();
            }
        TDrawn d;
        d.Page = page;
        d.SlotWidth = slotWidth;
        d.SlotHeight = slotHeight;
        double w = 0, h = 0;
        FDocument->PageSize(page, w, h);
        // The smaller ratio makes the whole page fit. An 800 x 600 page in a 600 x 800 place gets
        // min(0.75, 1.33) = 0.75 and becomes 600 x 450; the clamps absorb rounding and keep both
        // sides at least 1.
        const double scale = std::min(slotWidth / w, slotHeight / h);
        d.Width = std::clamp(int(std::lround(w * scale)), 1, slotWidth);
        d.Height = std::clamp(int(std::lround(h * scale)), 1, std::min(slotHeight, 16384));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.Width, d.Height);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            cairo_t* cr = cairo_create(surface);
            // The page is rendered over white, since a PDF page does not paint its own paper.
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            FDocument->Render(page, cr, scale);
            cairo_destroy(cr);
            // Cairo requires a flush before its pixels are read directly.
            cairo_surface_flush(surface);
            d.Bitmap = gdi::CreateSurfaceBitmap(d.Width, d.Height);
            const gdi::TPixelAccess pixels = gdi::BitmapPixels(d.Bitmap);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < d.Height; ++y) {
                // Rows are found through the stride, which may be larger than four bytes a pixel
                // times the width.
                const auto* from = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
                uint32_t* to = pixels.Row(y);
                // The alpha byte is forced to opaque.
                for (int x = 0; x < d.Width; ++x) to[x] = from[x] | 0xFF000000u;
            }
        }
        cairo_surface_destroy(surface);
        // Room is made before the new entry goes in, so the list never exceeds PdfKeptPages. An
        // entry without a bitmap is kept too, which avoids trying a failed page again on each
        // paint.
        if (FDrawn.size() >= size_t(PdfKeptPages)) {
            DeleteObject(FDrawn.back().Bitmap);
            FDrawn.pop_back();
        }
        FDrawn.push_front(d);
        return FDrawn.front();
    }

    std::unique_ptr<TPdfDocument> FDocument;
    double FFirstWidth = 0;
    double FFirstHeight = 0;
    std::list<TDrawn> FDrawn;  // most recently used first
};

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Only the text is folded, and only A to Z, so the prefix must be given in lower case.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<TWebPage> MakeHtmlPage(THtmlDocument document) { return std::make_unique<THtmlPage>(std::move(document)); }

std::unique_ptr<TWebPage> MakePdfPage(std::unique_ptr<TPdfDocument> document) {
    // The page's constructor uses the document at once, so a missing one has to stop here.
    if (!document) return nullptr;
    return std::make_unique<TPdfPage>(std::move(document));
}

bool LocalFileOfAddress(const std::u16string& address, std::string& path) {
    std::u16string_view rest = address;
    if (StartsWithNoCase(rest, u"file:")) {
        rest.remove_prefix(5);
        // Each removal leaves the slash that begins the path: 11 characters are "//localhost", and
        // 2 of "///" leave one.
        if (StartsWithNoCase(rest, u"//localhost/")) rest.remove_prefix(11);
        else if (StartsWithNoCase(rest, u"///")) rest.remove_prefix(2);
        else if (StartsWithNoCase(rest, u"//")) return false;  // a file on another machine
        // Percent escapes are bytes of the UTF-8 name.
        std::string bytes;
        const std::string utf8 = velmora::rtl::Utf16ToUtf8(rest);
        for (size_t i = 0; i < utf8.size(); ++i) {
            // A percent sign without two hex digits after it stays as it is. "/a%20b.htm" becomes
            // "/a b.htm", while "/100%.htm" is unchanged.
            if (utf8[i] == '%' && i + 2 < utf8.size() && HexValue(char16_t(utf8[i + 1])) >= 0 &&
                HexValue(char16_t(utf8[i + 2])) >= 0) {
                bytes += char(HexValue(char16_t(utf8[i + 1])) * 16 + HexValue(char16_t(utf8[i + 2])));
                i += 2;
            } else {
                bytes += utf8[i];
            }
        }
        // Checked after decoding, so that "%00" is caught too; a zero byte would cut the name
        // short in system calls.
        if (bytes.empty() || bytes[0] != '/' || bytes.find('\0') != std::string::npos) return false;
        path = bytes;
        return true;
    }
    // A plain path is taken literally: a "%20" in it is part of the file name.
    if (rest.empty() || rest[0] != u'/') return false;
    path = velmora::rtl::Utf16ToUtf8(rest);
    return path.find('\0') == std::string::npos;
}

std::unique_ptr<TWebPage> LoadWebPage(const std::string& path, int64_t maxBytes, TWebPageKind& kind) {
    namespace fs = std::filesystem;
    // Set first, so every early return leaves the kind agreeing with the nil page.
    kind = TWebPageKind::None;
    if (maxBytes < 0) return nullptr;
    // The extension alone decides, not the content. A name such as ".html" with nothing before the
    // dot has no extension and is refused.
    std::string ext = fs::path(path).extension().string();
    // The cast matters because toupper is undefined for negative values, which bytes of UTF-8
    // names can be where char is signed.
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool html = ext == ".HTM" || ext == ".HTML";
    if (!html && ext != ".PDF") return nullptr;
    // Only a regular file within the size, checked on what is read: a device or a pipe could be
    // read without end or block the window for good.
    std::string bytes;
    try {
        bytes = LoadRegularFile(path, maxBytes);
    } catch (const Exception&) {
        return nullptr;
    }
    if (html) {
        kind = TWebPageKind::Html;
        return MakeHtmlPage(ParseHtml(DecodeHtmlBytes(bytes)));
    }
    std::unique_ptr<TWebPage> page = MakePdfPage(TPdfDocument::FromBytes(std::move(bytes)));
    // Bytes that give no PDF document leave the kind at None.
    if (page) kind = TWebPageKind::Pdf;
    return page;
}

}  // namespace velmora::web
