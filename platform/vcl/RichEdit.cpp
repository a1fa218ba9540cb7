/*
 * Draws unwrapped lines of text and scrolls them, by whole lines vertically and by pixels
 * horizontally. Scroll bar messages, keys and the wheel end in SetTopLine or SetLeftOffset, which
 * clamp the position, move the bar's thumb if there is one and repaint. A change to the lines
 * drops the measured width, goes back to the origin and sets the bars' ranges again through
 * UpdateScrollBars. That method does nothing until the window exists, so CreateWnd calls it once
 * more.
 */
#include "platform/vcl/RichEdit.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/TypInfo.h"

#include <algorithm>

namespace {

constexpr int TextMargin = 2;    // pixels between the border and the text
constexpr int WheelLines = 3;    // lines a notch of the wheel moves
constexpr int ColumnStep = 16;   // pixels a horizontal arrow moves

// A screen-less DC with the font selected, for measuring.
class TMeasureDC {
public:
    explicit TMeasureDC(TFont& font) : FDC(CreateCompatibleDC(nullptr)) { FOld = SelectObject(FDC, font.Handle()); }
    // The old font goes back before the DC is deleted, so the control's font does not stay
    // selected in it.
    ~TMeasureDC() {
        SelectObject(FDC, FOld);
        DeleteDC(FDC);
    }
    HDC Handle() const { return FDC; }

private:
    HDC FDC;
    HGDIOBJ FOld;
};

}  // namespace

const TClassInfo TRichEdit::Class = ClassInfoOf<TRichEdit>("TRichEdit", &TWinControl::Class);

TRichEdit::TRichEdit(TComponent* owner) : TWinControl(owner), FLines(std::make_unique<TStringList>()) {
    FWidth = 185;
    FHeight = 89;
    FTabStop = true;
    // A text view keeps the window colour whatever its parent shows.
    FParentColor = false;
    FColor = clWindow;
    FBrush.SetColor(FColor);
    FLines->OnChange = [this](TStrings*) { LinesChanged(); };
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::SetScrollBars(TScrollStyle value) {
    if (FScrollBars == value) return;
    FScrollBars = value;
    UpdateScrollBars();
}

// Measured afresh on each call, and at least 1 because LinesPerPage divides by it.
int TRichEdit::LineHeight() {
    TMeasureDC dc(FFont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Handle(), &metrics);
    return std::max(1, int(metrics.tmHeight));
}

int TRichEdit::TextWidth() {
    // The widest line is measured once and kept until LinesChanged puts -1 back. 0 is a valid kept
    // width: no text at all.
    if (FTextWidth >= 0) return FTextWidth;
    TMeasureDC dc(FFont);
    int widest = 0;
    for (int i = 0; i < FLines->Count(); ++i) {
        const std::u16string line = velmora::rtl::Utf8ToUtf16(FLines->Get(i));
        SIZE size{};
        GetTextExtentPoint32W(dc.Handle(), reinterpret_cast<LPCWSTR>(line.c_str()), int(line.size()), &size);
        widest = std::max(widest, int(size.cx));
    }
    return FTextWidth = widest;
}

RECT TRichEdit::TextRect() {
    RECT r = ClientRect();
    InflateRect(&r, -TextMargin, -TextMargin);
    return r;
}

// Only whole lines count: 100 pixels of text height with lines of 16 give 6. A view lower than one
// line still answers 1.
int TRichEdit::LinesPerPage() {
    const RECT r = TextRect();
    return std::max(1, int(r.bottom - r.top) / LineHeight());
}

void TRichEdit::SetTopLine(int line) {
    // The last possible top line is the one that shows the end of the text on a full page: 20
    // lines with 6 to a page stop at 14, and a text shorter than the page stays at 0. Callers may
    // therefore pass values out of range, as the End key does with the line count.
    line = std::clamp(line, 0, std::max(0, FLines->Count() - LinesPerPage()));
    if (line == FTopLine) return;
    FTopLine = line;
    // Without a vertical bar the text scrolls all the same; there is just no thumb to move.
    if (HandleAllocated() && FScrollBars != TScrollStyle::None && FScrollBars != TScrollStyle::Horizontal)
        SetScrollPos(Handle(), SB_VERT, FTopLine, TRUE);
    Invalidate();
}

void TRichEdit::SetLeftOffset(int pixels) {
    const RECT r = TextRect();
    // The text moves left only until its right end meets the view's: 500 pixels of text in a view
    // of 300 stop at 200.
    pixels = std::clamp(pixels, 0, std::max(0, TextWidth() - int(r.right - r.left)));
    if (pixels == FLeftOffset) return;
    FLeftOffset = pixels;
    if (HandleAllocated() && (FScrollBars == TScrollStyle::Horizontal || FScrollBars == TScrollStyle::Both))
        SetScrollPos(Handle(), SB_HORZ, FLeftOffset, TRUE);
    Invalidate();
}

void TRichEdit::LinesChanged() {
    // The width has to be forgotten before UpdateScrollBars runs, since that measures the new text
    // through TextWidth for the horizontal range.
    FTextWidth = -1;
    FTopLine = 0;
    FLeftOffset = 0;
    UpdateScrollBars();
    Invalidate();
}

void TRichEdit::UpdateScrollBars() {
    // Setting a bar can change the client area and so send WM_SIZE, whose handler calls this
    // method again; the flag stops that recursion.
    if (!HandleAllocated() || FInScrollUpdate) return;
    FInScrollUpdate = true;
    const RECT r = TextRect();
    const bool vertical = FScrollBars == TScrollStyle::Vertical || FScrollBars == TScrollStyle::Both;
    const bool horizontal = FScrollBars == TScrollStyle::Horizontal || FScrollBars == TScrollStyle::Both;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // SIF_DISABLENOSCROLL greys a bar that has nothing to scroll instead of hiding it, so the
    // client area keeps its size when the text becomes short.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    if (vertical) {
        info.nMin = 0;
        // The range includes both ends, so 20 lines are 0 to 19. With a page of 6 the thumb stops
        // at 19 - 6 + 1 = 14, the same limit as the clamp below.
        info.nMax = std::max(0, FLines->Count() - 1);
        info.nPage = UINT(LinesPerPage());
        FTopLine = std::clamp(FTopLine, 0, std::max(0, FLines->Count() - LinesPerPage()));
        info.nPos = FTopLine;
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    }
    if (horizontal) {
        info.nMin = 0;
        info.nMax = std::max(0, TextWidth() - 1);
        info.nPage = UINT(std::max(1, int(r.right - r.left)));
        // A view that has grown may leave the old offset past the new limit, so it is pulled back
        // before the bar is told.
        FLeftOffset = std::clamp(FLeftOffset, 0, std::max(0, TextWidth() - int(r.right - r.left)));
        info.nPos = FLeftOffset;
        SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
    }
    FInScrollUpdate = false;
}

void TRichEdit::CreateWnd() {
    TWinControl::CreateWnd();
    const bool vertical = FScrollBars == TScrollStyle::Vertical || FScrollBars == TScrollStyle::Both;
    const bool horizontal = FScrollBars == TScrollStyle::Horizontal || FScrollBars == TScrollStyle::Both;
    if (vertical) ShowScrollBar(Handle(), SB_VERT, TRUE);
    if (horizontal) ShowScrollBar(Handle(), SB_HORZ, TRUE);
    // Lines and positions set before the window existed reach the bars here.
    UpdateScrollBars();
}

void TRichEdit::Scroll(int bar, WORD code) {
    const bool vert = bar == SB_VERT;
    // A page keeps one line, or one step of pixels, of the old view in sight: with 6 lines to a
    // page it moves 5.
    const int page = vert ? std::max(1, LinesPerPage() - 1) : std::max(1, int(TextRect().right - TextRect().left) - ColumnStep);
    const int step = vert ? 1 : ColumnStep;
    const int now = vert ? FTopLine : FLeftOffset;
    int to = now;
    switch (code) {
        case SB_LINEUP: to = now - step; break;
        case SB_LINEDOWN: to = now + step; break;
        case SB_PAGEUP: to = now - page; break;
        case SB_PAGEDOWN: to = now + page; break;
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: to = vert ? FLines->Count() : TextWidth(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            // The scroll message carries only 16 bits of the thumb's position, so the full value
            // is asked for. If that fails, the target stays at the present position and nothing
            // moves.
            info.fMask = SIF_TRACKPOS;
            if (GetScrollInfo(Handle(), bar, &info)) to = info.nTrackPos;
            break;
        }
        // Other codes, such as SB_ENDSCROLL at the end of a drag, leave the position alone.
        default: return;
    }
    if (vert)
        SetTopLine(to);
    else
        SetLeftOffset(to);
}

void TRichEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_SIZE:
            // The base class deals with the new size first; the pages are then worked out from the
            // resulting client area.
            TWinControl::Dispatch(message);
            UpdateScrollBars();
            return;
        case WM_VSCROLL:
            Scroll(SB_VERT, LOWORD(message.WParam));
            message.Result = 0;
            return;
        case WM_HSCROLL:
            Scroll(SB_HORZ, LOWORD(message.WParam));
            message.Result = 0;
            return;
        case WM_LBUTTONDOWN:
            // The focus brings the scrolling keys to this view; the click itself still goes on to
            // the base class.
            if (CanFocus()) SetFocus();
            break;
        case WM_GETDLGCODE:
            // The arrows scroll the text rather than move the focus.
            message.Result = DLGC_WANTARROWS;
            return;
        default: break;
    }
    TWinControl::Dispatch(message);
}

void TRichEdit::KeyDown(WORD& key, TShiftState shift) {
    const bool ctrl = shift.Contains(ssCtrl);
    switch (key) {
        case VK_UP: Scroll(SB_VERT, SB_LINEUP); break;
        case VK_DOWN: Scroll(SB_VERT, SB_LINEDOWN); break;
        case VK_PRIOR: Scroll(SB_VERT, SB_PAGEUP); break;
        case VK_NEXT: Scroll(SB_VERT, SB_PAGEDOWN); break;
        // SB_LINEUP and SB_LINEDOWN have the same values as SB_LINELEFT and SB_LINERIGHT, so
        // Scroll needs one set of codes for both bars.
        case VK_LEFT: Scroll(SB_HORZ, SB_LINEUP); break;
        case VK_RIGHT: Scroll(SB_HORZ, SB_LINEDOWN); break;
        case VK_HOME: ctrl ? SetTopLine(0) : SetLeftOffset(0); break;
        case VK_END: ctrl ? SetTopLine(FLines->Count()) : SetLeftOffset(TextWidth()); break;
        default: TWinControl::KeyDown(key, shift); return;
    }
    // Clearing the key marks it as used, even when the text was already at its end.
    key = 0;
}

bool TRichEdit::DoMouseWheel(TShiftState shift, int delta, POINT pos) {
    if (TWinControl::DoMouseWheel(shift, delta, pos)) return true;
    SetTopLine(FTopLine - delta * WheelLines / WHEEL_DELTA);
    return true;
}

void TRichEdit::PaintWindow(HDC dc) {
    RECT client = ClientRect();
    HBRUSH brush = CreateSolidBrush(ColorToRGB(FColor));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    const RECT r = TextRect();
    if (r.right <= r.left || r.bottom <= r.top) return;
    const int saved = SaveDC(dc);
    // The clip keeps long lines, and a last line that fits only in part, out of the margin.
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(FFont.Color()));
    const int height = LineHeight();
    for (int i = FTopLine, y = r.top; i < FLines->Count() && y < r.bottom; ++i, y += height) {
        const std::u16string line = velmora::rtl::Utf8ToUtf16(FLines->Get(i));
        TextOutW(dc, r.left - FLeftOffset, y, reinterpret_cast<LPCWSTR>(line.c_str()), int(line.size()));
    }
    SelectObject(dc, old);
    RestoreDC(dc, saved);
}

namespace {

void RichEditProperties(TPropertyList& l) {
    using T = TRichEdit;
    l.Bool<T>("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
    l.Bool<T>("WordWrap", &T::WordWrap, &T::SetWordWrap);
    // The names stand in the order of TScrollStyle, so "ssVertical" is at 2, the value of
    // Vertical.
    l.Enum<T, TScrollStyle>("ScrollBars", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, &T::ScrollBars,
                            &T::SetScrollBars);
}

struct TRichEditRegistration {
    TRichEditRegistration() {
        RegisterClassProperties(TRichEdit::Class, RichEditProperties);
        RegisterClasses({&TRichEdit::Class});
        // Scripts read its lines.
        velmora::vcl::RegisterItemLister(TRichEdit::Class, [](TControl& control) {
            std::vector<std::string> lines;
            // The cast is unchecked; it relies on the lister being registered for
            // TRichEdit::Class.
            TStrings* text = static_cast<TRichEdit&>(control).Lines();
            for (int i = 0; i < text->Count(); ++i) lines.push_back(text->Get(i));
            return lines;
        });
    }
};
// Its constructor registers the class during static initialisation, after TRichEdit::Class, which
// is defined higher up in the same file.
const TRichEditRegistration RichEditRegistration;

}  // namespace
