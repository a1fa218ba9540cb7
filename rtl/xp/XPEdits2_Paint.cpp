// The edit's measuring, sizing and painting in the classic and the emulated XP look, its
// transparency (the list of transparent edits and its window hook), hot look, cursor and
// natural width.
#include "rtl/xp/XPEdits2.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Hooks.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <vector>

using namespace XPEditText;

namespace {

// Widths are measured in runs of at most this many units.
constexpr int MeasureRun = 32;

// The transparent edits and the call-window hook that keeps their background current.
struct TTransparentEdits {
    // Plain pointers the list does not own. An edit appears once at most and has to be taken off
    // before it is destroyed, because the hook calls into each entry.
    std::vector<TCustomXPEdit*> Edits;
    HHOOK Hook = nullptr;
};

// A function-local static, built at the first call, so the hook procedure, the edits and the two
// class-wide queries below work on one list.
TTransparentEdits& Transparents() {
    static TTransparentEdits list;
    return list;
}

// Windows that merely touch have an empty intersection and do not count as overlapping; neither
// does a pair of which one rectangle cannot be read.
bool OverlapsOnScreen(HWND a, HWND b) {
    RECT ra, rb, common;
    if (!GetWindowRect(a, &ra) || !GetWindowRect(b, &rb)) return false;
    return IntersectRect(&common, &ra, &rb) != FALSE;
}

// Runs for messages sent to windows of the hooked thread, before the receiving window handles
// them. It passes the call on first and returns that result on each path, so it only watches. A
// message that can mean changed pixels or a changed size invalidates the transparent edits lying
// over its window.
LRESULT TransparentEditHook(int code, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CallNextHookEx(Transparents().Hook, code, wParam, lParam);
    const auto* info = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code < 0 || !info) return result;
    const UINT msg = info->message;
    if (msg != WM_PAINT && msg != WM_SIZE && !(msg > 0xBC00 && msg < 0xBDF4)) return result;
    // Null for a window that belongs to no control; both tests below then fail and nothing is
    // invalidated.
    TWinControl* sender = FindControl(info->hwnd);
    // A copy: invalidating may change the list.
    const std::vector<TCustomXPEdit*> edits = Transparents().Edits;
    for (TCustomXPEdit* edit : edits) {
        if (!edit->HandleAllocated() || !edit->Transparent() || info->hwnd == edit->Handle()) continue;
        if (!OverlapsOnScreen(info->hwnd, edit->Handle())) continue;
        // Other edits of this class are left out on purpose: two overlapping transparent edits
        // would otherwise invalidate each other with every paint and never come to rest.
        const bool sibling = sender && !dynamic_cast<TCustomXPEdit*>(sender) && sender->Owner() == edit->Owner();
        const bool owner = sender && static_cast<TComponent*>(sender) == edit->Owner();
        if (sibling || owner) edit->Invalidate();
    }
    return result;
}

// Adding an edit twice changes nothing. The first edit installs the hook, for the current thread
// only, which is why no module handle is passed. If installing fails, Hook stays null and the next
// edit added tries again.
void AddTransparentEdit(TCustomXPEdit* edit) {
    TTransparentEdits& t = Transparents();
    if (std::find(t.Edits.begin(), t.Edits.end(), edit) != t.Edits.end()) return;
    t.Edits.push_back(edit);
    if (!t.Hook) t.Hook = SetWindowsHookEx(WH_CALLWNDPROC, &TransparentEditHook, nullptr, GetCurrentThreadId());
}

// An edit that is not on the list is simply not found, so this may be called for one that was
// never transparent. The hook goes with the last edit.
void RemoveTransparentEdit(TCustomXPEdit* edit) {
    TTransparentEdits& t = Transparents();
    std::erase(t.Edits, edit);
    if (t.Edits.empty() && t.Hook) {
        UnhookWindowsHookEx(t.Hook);
        t.Hook = nullptr;
    }
}

// Invalidates the part of a control and of its windowed descendants that lies in screenArea,
// without asking for an erase. The area stays in screen coordinates through the recursion, since
// each level shifts it into its own client coordinates. A hidden control, one without a handle, or
// skip itself ends the walk for its whole subtree.
void InvalidateTree(TWinControl* control, const TWinControl* skip, const RECT& screenArea) {
    if (control == skip || !control->HandleAllocated() || !control->Showing()) return;
    const POINT origin = control->ClientToScreen(POINT{0, 0});
    RECT local = screenArea;
    OffsetRect(&local, -origin.x, -origin.y);
    RECT client = control->ClientRect();
    RECT common;
    if (IntersectRect(&common, &local, &client)) InvalidateRect(control->Handle(), &common, FALSE);
    for (int i = 0; i < control->ControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i))) InvalidateTree(child, skip, screenArea);
}

}  // namespace

// Cuts the visible units into those before, in and after the selection. With first 2, end 10 and a
// selection from 4 to 7 the runs are 2-4, 4-7 and 7-10. A selection wholly outside is clamped to
// an empty run: 12 to 15 gives 2-10, 10-10 and 10-10. The caller must pass first no greater than
// end, as std::clamp requires.
std::array<TEditTextRun, 3> SplitEditTextRuns(int first, int end, int selStart, int selEnd) {
    const int a = std::clamp(selStart, first, end);
    const int b = std::clamp(selEnd, a, end);
    std::array<TEditTextRun, 3> runs{TEditTextRun{first, a, 0}, TEditTextRun{a, b, 0}, TEditTextRun{b, end, 0}};
    // Drawing starts one unit early so that the overhang of the preceding character is painted
    // again inside this run; the clip in DrawTextPart hides the rest of that character.
    for (TEditTextRun& r : runs) r.DrawFrom = std::max(r.Start - 1, 0);
    return runs;
}

int TCustomXPEdit::TransparentEditCount() { return int(Transparents().Edits.size()); }

bool TCustomXPEdit::TransparentEditHookInstalled() { return Transparents().Hook != nullptr; }

// ---- Metrics ----

RECT TCustomXPEdit::GetEditRect() {
    // The text area in client coordinates. A client area of 100 by 20 with border 1 and margin 1
    // gives 2, 2, 98, 18; in the themed look the bottom becomes 16, and Paint fills the two rows
    // left free.
    RECT r = ClientRect();
    InflateRect(&r, -(FBorderWidth + FMargin), -(FBorderWidth + FMargin));
    if (EditThemeMode() != 0) r.bottom -= 2;
    return r;
}

// Empty here; Paint hands this rectangle to the clip guard while it draws the margin and the strip
// under the text.
RECT TCustomXPEdit::GetButtonRect() { return RECT{0, 0, 0, 0}; }

// The zeroed structure makes the height 0 if the metrics cannot be read.
int TCustomXPEdit::GetTextHeight() {
    TEXTMETRICW metrics{};
    GetTextMetricsW(MeasureDC(), &metrics);
    return metrics.tmHeight;
}

// Measuring uses the canvas font, not the control's own, so this copy must come before any
// measuring that should follow a font change. AdjustHeight starts with it for that reason.
void TCustomXPEdit::SetEditFont() {
    Canvas().Font().Assign(&Font());
}

// The canvas's DC with the canvas font selected, in and outside painting alike.
HDC TCustomXPEdit::MeasureDC() {
    Canvas().RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
    return Canvas().Handle();
}

// The width of units from..to in pixels. Both ends are clamped to the shown text, and a reversed
// range gives 0, never a negative width, so PositionX swaps the ends itself. Without a window the
// result is also 0.
int TCustomXPEdit::TextWidth(int from, int to) {
    from = std::clamp(from, 0, int(Shown().size()));
    to = std::clamp(to, from, int(Shown().size()));
    if (to <= from || !HandleAllocated()) return 0;
    HDC dc = MeasureDC();
    int width = 0;
    // A range of 70 units is measured as 32, 32 and 6 and the widths are added.
    for (int i = from; i < to; i += MeasureRun) {
        SIZE size{};
        GetTextExtentPoint32W(dc, Shown().data() + i, std::min(MeasureRun, to - i), &size);
        width += size.cx;
    }
    return width;
}

// Counts the units from i on that fit the width of the text area. With partial set, the unit cut
// off at the right edge counts too, which is what drawing needs; otherwise the font's overhang is
// kept free and only whole units count.
int TCustomXPEdit::CountFittingChars(int i, bool partial) {
    const int length = int(Shown().size());
    if (i >= length || !HandleAllocated()) return 0;
    const RECT r = GetEditRect();
    HDC dc = MeasureDC();
    int room = r.right - r.left;
    if (!partial) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        room -= metrics.tmOverhang;
    }
    int count = 0;
    while (i + count < length) {
        const int run = std::min(MeasureRun, length - i - count);
        int fit = 0;
        SIZE size{};
        GetTextExtentExPointW(dc, Shown().data() + i + count, run, std::max(room, 0), &fit, nullptr, &size);
        // The first run that does not fit ends the count. For 50 units of which the first 32 fit
        // and 10 of the next 18, the result is 42, or 43 with partial. The extra unit is added
        // only if the text has one.
        if (fit < run || size.cx > room) {
            count += std::min(fit, run);
            if (partial && i + count < length) ++count;
            return count;
        }
        count += run;
        room -= size.cx;
    }
    return count;
}

// Finds the leftmost first visible position that still leaves position p inside the text area. It
// walks back from p run by run, using up the room, and returns 0 when everything before p fits.
int TCustomXPEdit::FirstVisibleForCaret(int p) {
    p = std::clamp(p, 0, int(Shown().size()));
    if (!HandleAllocated()) return 0;
    const RECT r = GetEditRect();
    HDC dc = MeasureDC();
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    int room = r.right - r.left - metrics.tmOverhang;
    int i = p;
    std::vector<int> dx(MeasureRun);
    while (i > 0) {
        const int s = std::max(0, i - MeasureRun);
        const int n = i - s;
        int fit = 0;
        SIZE size{};
        // INT_MAX as the limit makes all n units fit, so dx receives the running width after every
        // one of them and its entry n - 1 is the width of the whole run.
        GetTextExtentExPointW(dc, Shown().data() + s, n, INT_MAX, &fit, dx.data(), &size);
        const int total = dx[size_t(n) - 1];
        if (total <= room) {
            room -= total;
            i = s;
            continue;
        }
        // The smallest k in (s, i] whose units k..i fit, moved off the middle of a pair.
        for (int k = s + 1; k <= i; ++k) {
            // The total less the width up to k is the width of k..i. With s 0, i 4, dx of 8, 16,
            // 24, 32 and room for 20, k = 1 leaves 24 and fails, k = 2 leaves 16 and is taken.
            // Inside a surrogate pair the start moves right, since moving left would exceed the
            // room.
            if (total - dx[size_t(k - s) - 1] <= room) return CharStart(FText, k) == k ? k : k + 1;
        }
        // Reached only with negative room, when not even the empty stretch at k = i passes the
        // test.
        return i;
    }
    return 0;
}

// The position is moved to the start of a character, then both counts are taken from it, so the
// three fields always change together once there is a window. Calling it with the present value
// just recounts, as the font change does. Positions are looked up in FText but measured in
// Shown(), so both must have the same number of units.
void TCustomXPEdit::SetFirstVisible(int i) {
    FFirstVisible = CharStart(FText, std::clamp(i, 0, int(Shown().size())));
    if (!HandleAllocated()) return;
    FVisibleCount = CountFittingChars(FFirstVisible, true);
    FFullVisibleCount = CountFittingChars(FFirstVisible, false);
    Invalidate();
}

// The client x of position p, negative or left of the text area for a position scrolled out. With
// border and margin 1 each and 14 pixels between, a position after the first visible one lies at
// 16, one before it at -12.
int TCustomXPEdit::PositionX(int p) {
    const int offset = p >= FFirstVisible ? TextWidth(FFirstVisible, p) : -TextWidth(p, FFirstVisible);
    return FBorderWidth + FMargin + offset;
}

// Returns the character boundary nearest to x. With characters 8 wide, 4 pixels into the text
// still gives the first boundary and 5 pixels the next. Right of the text the result is its
// length.
int TCustomXPEdit::CharIndexAt(int x) {
    const int rx = x - (FBorderWidth + FMargin);
    int i = FFirstVisible;
    int acc = 0;
    if (rx >= 0) {
        const int length = int(Shown().size());
        while (i < length) {
            const int next = NextCharPos(FText, i);
            const int w = TextWidth(i, next);
            if (rx <= acc + w / 2) break;
            acc += w;
            i = next;
        }
        return i;
    }
    // Left of the text area the search goes back through scrolled-out characters by the same
    // half-width rule, so the result can be smaller than FFirstVisible.
    while (i > 0) {
        const int prev = PrevCharPos(FText, i);
        const int w = TextWidth(prev, i);
        if (rx >= acc - w / 2) break;
        acc -= w;
        i = prev;
    }
    return i;
}

// The caret is shared by the windows of a thread, so it is moved only while this edit has the
// focus. The input method's composition window is placed at the same point either way.
void TCustomXPEdit::UpdateCaretPos() {
    if (!HandleAllocated()) return;
    const int x = PositionX(FCaretPos);
    const int y = FBorderWidth + FMargin;
    if (GetFocus() == Handle()) ::SetCaretPos(x, y);
    if (HIMC context = ImmGetContext(Handle())) {
        COMPOSITIONFORM form;
        form.dwStyle = CFS_POINT;
        form.ptCurrentPos = POINT{x, y};
        ImmSetCompositionWindow(context, &form);
        ImmReleaseContext(Handle(), context);
    }
}

void TCustomXPEdit::CreateEditCaret() {
    // The caret is as high as the text area rather than the font. It is created hidden and placed
    // before it is shown, so it does not flash at another spot.
    const RECT r = GetEditRect();
    ::CreateCaret(Handle(), nullptr, 1, r.bottom - r.top);
    UpdateCaretPos();
    ShowCaret(Handle());
}

void TCustomXPEdit::DestroyEditCaret() {
    HideCaret(Handle());
    DestroyCaret();
}

// ---- Size, style and transparency ----

void TCustomXPEdit::CreateParams(TCreateParams& params) {
    // Only the classic, non-transparent look takes its border from Windows; otherwise Paint alone
    // draws the frame. Since these styles are read when the window is created, changing the border
    // style, Ctl3D or transparency has to recreate it.
    TXPCustomControl::CreateParams(params);
    if (EditThemeMode() == 0 && FBorderStyle == bsSingle && !FTransparent) {
        if (Ctl3D())
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
    // Makes Windows paint this window after the siblings beneath it.
    if (FTransparent) params.ExStyle |= WS_EX_TRANSPARENT;
}

// Fits the height to the font. The font is copied even without a window, while the measuring waits
// for one. With AutoSize the height is set exactly; without it the edit only grows when it is too
// low.
void TCustomXPEdit::AdjustHeight() {
    SetEditFont();
    if (!HandleAllocated()) return;
    FTextHeight = GetTextHeight();
    // Border 1, margin 1 and a text height of 13 give 4 + 13 + 2 = 19. A border drawn by Windows
    // lies outside the client area and is added in the next step.
    int h = (FBorderWidth + FMargin) * 2 + FTextHeight + 2;
    if (EditThemeMode() == 0 && !FTransparent && FBorderStyle != bsNone) h += Ctl3D() ? 2 * GetSystemMetrics(SM_CYEDGE) : 2;
    if (FAutoSize || FHeight < h) SetHeight(h);
    Invalidate();
}

// Switching it off keeps the present height.
void TCustomXPEdit::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    if (value) AdjustHeight();
}

void TCustomXPEdit::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

// Resetting the hot look removes an underline left from hot tracking; with tracking just switched
// on, the underline waits for the mouse to enter again.
void TCustomXPEdit::SetHotTrack(bool value) {
    if (FHotTrack == value) return;
    FHotTrack = value;
    SetHotLook(false);
}

// The list is brought up to date before the window is recreated, because CreateParams has to read
// the new value and the hook has to know the edit.
void TCustomXPEdit::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    if (value)
        AddTransparentEdit(this);
    else
        RemoveTransparentEdit(this);
    if (HandleAllocated()) RecreateWnd();
}

// Takes the edit off the hook's list without touching FTransparent or the window; for an edit
// about to go away.
void TCustomXPEdit::ReleaseTransparency() { RemoveTransparentEdit(this); }

void TCustomXPEdit::SetHotLook(bool hot) {
    if (!FTransparent || !FHotTrack) {
        // Without hot tracking a hot request is ignored, but a request to cool down still clears
        // the underline of a transparent edit. SetHotTrack relies on this, as it changes the flag
        // first.
        if (!hot && Font().Style().Contains(fsUnderline) && FTransparent) Font().SetStyle(Font().Style() - TFontStyles{fsUnderline});
        return;
    }
    TFontStyles style = Font().Style();
    if (hot)
        style.Include(fsUnderline);
    else
        style.Exclude(fsUnderline);
    // The font is touched only on a real change, as each change sends the edit through its font
    // handling and a new measuring.
    if (style != Font().Style()) Font().SetStyle(style);
}

// The order is the precedence: a read-only edit reports read-only even when focused, and a focused
// one does not turn hot.
TThemedEditState TCustomXPEdit::GetThemedEditState() {
    if (!Enabled()) return teEditTextDisabled;
    if (FReadOnly) return teEditTextReadOnly;
    if (HandleAllocated() && GetFocus() == Handle()) return teEditTextFocused;
    if (FHot) return teEditTextHot;
    return teEditTextNormal;
}

void TCustomXPEdit::UpdateCursor() {
    POINT pt;
    GetCursorPos(&pt);
    pt = ScreenToClient(pt);
    const RECT r = GetEditRect();
    ::SetCursor(Screen()->Cursors(PtInRect(&r, pt) ? crIBeam : crDefault));
}

// The width at which the whole text would show; without a window, the present width.
int TCustomXPEdit::GetAutoWidth() {
    if (!HandleAllocated()) return Width();
    int w = TextWidth(0, int(Shown().size())) + (FBorderWidth + FMargin) * 2;
    if (!Shown().empty()) {
        HDC dc = MeasureDC();
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        if (metrics.tmPitchAndFamily & TMPF_TRUETYPE) {
            ABC abc{};
            const UINT last = Shown().back();
            // The C spacing is the gap after the last character. A negative one means the glyph
            // sticks out, so subtracting it widens the edit: 50 with a spacing of -2 becomes 52.
            // Other fonts add their overhang instead.
            if (GetCharABCWidthsW(dc, last, last, &abc)) w -= abc.abcC;
        } else {
            w += metrics.tmOverhang;
        }
    }
    // Border and margin were already counted once per side above, so with both at 1 and a border
    // style set, the edit ends up 8 wider than the text.
    w += FBorderWidth * 2;
    if (FBorderStyle != bsNone) w += FMargin * 2;
    return w;
}

// The parent's area under the edit is erased and repainted first, so a transparent edit
// shows what lies behind it now.
void TCustomXPEdit::EraseParentUnderEdit() {
    TWinControl* parent = Parent();
    if (!parent || !parent->HandleAllocated()) return;
    // The bounds are in the parent's client coordinates, which suits clipping its DC; they are
    // shifted to the screen later because InvalidateTree expects that.
    RECT area = BoundsRect();
    HDC dc = GetDC(parent->Handle());
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    SendMessage(parent->Handle(), WM_ERASEBKGND, WPARAM(dc), 0);
    ReleaseDC(parent->Handle(), dc);
    const POINT origin = parent->ClientToScreen(POINT{0, 0});
    OffsetRect(&area, origin.x, origin.y);
    // This edit is skipped, as Invalidate invalidates it through the base class right afterwards.
    InvalidateTree(parent, this, area);
}

// Child windows here are drawn into their own area only, so a transparent edit paints what lies
// behind it itself: the parent, then the windowed siblings beneath it.
void TCustomXPEdit::PaintWhatLiesBehind(HDC dc) {
    PaintParentBackground(this, dc, nullptr);
    TWinControl* parent = Parent();
    if (!parent) return;
    const RECT mine = BoundsRect();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        // Controls are listed from back to front, so those after this edit lie above it and must
        // not be painted into its background.
        if (control == this) break;
        auto* sibling = dynamic_cast<TWinControl*>(control);
        RECT common;
        const RECT theirs = control->BoundsRect();
        if (!sibling || !sibling->Visible() || !sibling->HandleAllocated() || !IntersectRect(&common, &mine, &theirs)) continue;
        // The offset is in this edit's coordinates: a sibling at 10 behind an edit at 30 is
        // painted from -20.
        sibling->PaintTo(dc, sibling->Left() - Left(), sibling->Top() - Top());
    }
}

// The erase comes first, so that the edit repaints over a background that is already renewed.
void TCustomXPEdit::Invalidate() {
    if (FTransparent && HandleAllocated()) EraseParentUnderEdit();
    TXPCustomControl::Invalidate();
}

// ---- Painting ----

void TCustomXPEdit::EditColours(TColor& background, TColor& frame, TColor& selText, TColor& selBackground,
                                TColor& text) {
    // Fills the five colours for the present state. A selection hidden for lack of focus gets the
    // normal colours, so DrawTextPart needs no special case for it.
    const bool classic = EditThemeMode() == 0;
    const bool focused = HandleAllocated() && GetFocus() == Handle();
    const bool showSelection = focused || !FHideSelection;
    if (Enabled()) {
        background = FReadOnly && !classic ? XPPalette.LightColor : XPPalette.WindowColor;
        frame = TColor(0xB99D7F);
        text = Font().Color();
        // This call must precede the selection colours, which may be copies of background and
        // text.
        GetThemedEditColors(true, FReadOnly, background, text);
        selBackground = showSelection ? XPPalette.HighlightColor : background;
        selText = showSelection ? XPPalette.HighlightTextColor : text;
    } else {
        text = XPPalette.ShadowColor;
        background = classic ? XPPalette.WindowColor : XPPalette.LightColor;
        GetThemedEditColors(false, FReadOnly, background, text);
        frame = text;
        // In a disabled edit the selection is shown by swapping text and background.
        selBackground = showSelection ? text : background;
        selText = showSelection ? background : text;
    }
}

void TCustomXPEdit::Paint() {
    TColor background, frame, selText, selBackground, text;
    EditColours(background, frame, selText, selBackground, text);
    TCanvas& canvas = Canvas();
    // A transparent edit draws neither frame nor margin, as they would cover what WM_ERASEBKGND
    // painted.
    if (!FTransparent) {
        const int width = ClientWidth(), height = ClientHeight();
        RECT r{0, 0, width, height};
        canvas.Brush().SetStyle(bsSolid);
        // Without a border style the border pixels still have to be covered, so they take the
        // background colour.
        canvas.Brush().SetColor(FBorderStyle == bsNone ? background : frame);
        for (int i = 0; i < FBorderWidth; ++i) {
            canvas.FrameRect(r);
            InflateRect(&r, -1, -1);
        }
        {
            // The clip applies to the margin and the strip only; the block ends before the text is
            // drawn.
            TClipRegionGuard clip(canvas.Handle(), GetButtonRect(), true);
            canvas.Brush().SetColor(background);
            for (int i = 0; i < FMargin; ++i) {
                canvas.FrameRect(r);
                InflateRect(&r, -1, -1);
            }
            const int bottom = height - FBorderWidth - FMargin;
            // The two rows below the themed text area: with height 20, border 1 and margin 1 they
            // are 16 and 17. In the classic look the text area covers them again.
            canvas.FillRect(RECT{FBorderWidth, bottom - 2, width - FBorderWidth, bottom});
        }
    }
    DrawTextPart(GetEditRect(), background, frame, selText, selBackground, text);
}

void TCustomXPEdit::DrawTextPart(const RECT& r, TColor background, TColor, TColor selTextColour, TColor selBackground,
                                 TColor textColour) {
    HDC dc = MeasureDC();
    const int length = int(Shown().size());
    // FVisibleCount may be out of date after the text has become shorter, so the end is limited to
    // the text.
    const int end = std::min(length, FFirstVisible + FVisibleCount);
    const bool focused = HandleAllocated() && GetFocus() == Handle();
    const auto runs = SplitEditTextRuns(FFirstVisible, end, SelStart(), SelStart() + SelLength());
    int x = r.left;
    const COLORREF normalBack = ColorToRGB(background), normalText = ColorToRGB(textColour);
    for (size_t k = 0; k < runs.size(); ++k) {
        const TEditTextRun& run = runs[k];
        if (run.End <= run.Start) continue;
        const bool selection = k == 1;
        // A selection in a transparent edit is painted opaque, or its highlight would not show,
        // unless it is hidden for lack of focus.
        const bool transparent = selection ? (FTransparent && FHideSelection && !focused) : FTransparent;
        SetBkColor(dc, selection ? ColorToRGB(selBackground) : normalBack);
        SetTextColor(dc, selection ? ColorToRGB(selTextColour) : normalText);
        SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
        const int width = TextWidth(run.Start, run.End);
        const int lead = TextWidth(run.DrawFrom, run.Start);
        const RECT clip{x, r.top, std::min(x + width, int(r.right)), r.bottom};
        // The text starts lead pixels to the left but is clipped at x. A run at 40 after a unit 7
        // wide is drawn from 33 and appears from 40 on.
        ExtTextOutW(dc, x - lead, r.top, ETO_CLIPPED | (transparent ? 0 : ETO_OPAQUE), &clip,
                    Shown().data() + run.DrawFrom, UINT(run.End - run.DrawFrom), nullptr);
        // The full width is added, even beyond the clip, so x can pass r.right and the rest below
        // is then skipped.
        x += width;
    }
    // The rest of the line in the normal colours, with the last visible character's overhang.
    SetBkColor(dc, normalBack);
    SetTextColor(dc, normalText);
    SetBkMode(dc, FTransparent ? TRANSPARENT : OPAQUE);
    if (x < r.right) {
        const RECT rest{x, r.top, r.right, r.bottom};
        // The last character is drawn once more with the clip starting behind it, so only its
        // overhang appears, while the opaque mode fills the remaining line.
        if (end > 0) {
            const int last = PrevCharPos(FText, end);
            ExtTextOutW(dc, x - TextWidth(last, end), r.top, ETO_CLIPPED | (FTransparent ? 0 : ETO_OPAQUE), &rest,
                        Shown().data() + last, UINT(end - last), nullptr);
        } else if (!FTransparent) {
            // A count of 0 draws no characters, yet ETO_OPAQUE still fills the rectangle with the
            // background colour.
            ExtTextOutW(dc, x, r.top, ETO_CLIPPED | ETO_OPAQUE, &rest, u"", 0, nullptr);
        }
    }
}

// ---- Messages of painting, the mouse's presence and the font ----

void TCustomXPEdit::DispatchPaintMessage(TMessage& message) {
    switch (message.Msg) {
        case WM_ERASEBKGND:
            if (FTransparent && !FComponentState.Contains(csDesigning)) {
                PaintWhatLiesBehind(reinterpret_cast<HDC>(message.WParam));
                // A non-zero result tells Windows that the background is done, so nothing is
                // erased over it.
                message.Result = 1;
                return;
            }
            break;
        case CM_FONTCHANGED:
            // The base class handles the change first; then the height is fitted, which also
            // copies the font to the canvas, and only then are the visible characters counted
            // anew.
            TXPCustomControl::Dispatch(message);
            AdjustHeight();
            if (HandleAllocated()) SetFirstVisible(FFirstVisible);
            return;
        case WM_SETCURSOR:
            // Outside the client area the base class chooses the cursor.
            if (!FComponentState.Contains(csDesigning) && LOWORD(message.LParam) == HTCLIENT) {
                UpdateCursor();
                message.Result = 1;
                return;
            }
            break;
        case CM_MOUSEENTER:
            TXPCustomControl::Dispatch(message);
            FHot = true;
            SetHotLook(true);
            return;
        case CM_MOUSELEAVE:
            TXPCustomControl::Dispatch(message);
            FHot = false;
            SetHotLook(false);
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            return;
        case CM_CTL3DCHANGED:
            TXPCustomControl::Dispatch(message);
            // Ctl3D selects the border in CreateParams and its thickness in AdjustHeight, so both
            // have to run again.
            if (HandleAllocated()) RecreateWnd();
            AdjustHeight();
            return;
        default: break;
    }
    TXPCustomControl::Dispatch(message);
}

// Drops the hook and the whole list at once, whatever edits are still on it. They keep
// FTransparent but are no longer refreshed by the hook; an edit added later installs it again.
void TCustomXPEdit::ReleaseTransparentEdits() {
    TTransparentEdits& t = Transparents();
    if (t.Hook) UnhookWindowsHookEx(t.Hook);
    t = TTransparentEdits{};
}
