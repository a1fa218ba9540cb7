/*
 * Shows short texts in a topmost pop-up after a delay. ShowHint splits the text, lets the virtual
 * MeasureLines and AdjustBounds turn it into a window rectangle, paints through PaintLines and
 * leaves the showing to TimerFired, called by the timer or directly for a zero delay. FTimerDone
 * and the timer's enabled state together tell a pending hint from a shown or cancelled one. The
 * popup watch ends a hint through HideHint.
 */
#include "src/panel/RT_HintManager.h"

#include "platform/win/Hooks.h"
#include "platform/win/MessageQueue.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ImageProcessing.h"

#include <algorithm>

const TClassInfo THintForm::Class = ClassInfoOf<THintForm>("THintForm", &TForm::Class);
const TClassInfo TGoldenHintForm::Class = ClassInfoOf<TGoldenHintForm>("TGoldenHintForm", &THintForm::Class);

// The text "a\r\n\r\nb" gives "a", "" and "b", because an LF right after a CR belongs to the same
// break. A break at the very end adds no empty line, so "a\n" gives just "a".
std::vector<std::string> SplitHintLines(const std::string& Text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(Text.substr(start));
            break;
        }
        lines.push_back(Text.substr(start, end - start));
        start = end + 1;
        if (Text[end] == '\r' && start < Text.size() && Text[start] == '\n') ++start;
    }
    return lines;
}

// ---- THintForm ----

THintForm::THintForm(TComponent* AOwner) : TForm(AOwner, TNew{}) { InitializeHint(); }

THintForm::~THintForm() {
    if (FTimer) FTimer->SetEnabled(false);
}

// The constructor's call runs this version even when a subclass overrides it. The form owns the
// timer, which stays off until ShowHint.
void THintForm::InitializeHint() {
    SetBorderStyle(bsNone);
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(700);
    FTimer->OnTimer = [this](TObject*) { TimerFired(); };
    FKeepInWorkArea = true;
    FPoint = POINT{-1, -1};
}

void THintForm::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    // A pop-up over everything that never becomes the active window.
    Params.Style = WS_POPUP;
    Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
}

UINT THintForm::GetDelay() const { return FTimer->Interval(); }

void THintForm::SetDelay(UINT Milliseconds) { FTimer->SetInterval(Milliseconds); }

bool THintForm::Waiting() const { return FTimer->Enabled(); }

void THintForm::ShowHint(POINT Point, const std::string& Text, bool Wait) {
    // Stopping the timer drops a hint still pending, and clearing FTimerDone keeps the loop below
    // from taking an earlier showing for this one.
    FTimer->SetEnabled(false);
    FTimerDone = false;
    FPoint = Point;
    const std::vector<std::string> lines = SplitHintLines(Text);
    const SIZE size = MeasureLines(lines);
    const RECT bounds = AdjustBounds(RECT{Point.x, Point.y, Point.x + size.cx, Point.y + size.cy});
    SetBoundsRect(bounds);
    // Painted at the call and not when the timer fires, so a subclass that copies the screen gets
    // it as it is now.
    PaintLines(bounds, lines);
    WatchHint();
    if (FTimer->Interval() == 0)
        TimerFired();
    else
        FTimer->SetEnabled(true);
    if (!Wait) return;
    // Until the window has been shown and taken away again.
    bool shown = FTimerDone;
    MSG msg;
    // After a zero delay TimerFired has already run and shown starts out true; otherwise it turns
    // true once the window is seen visible. The form must outlive this loop, which reads its
    // members again after each dispatched message.
    while (true) {
        if (FTimerDone && Visible()) shown = true;
        if (shown && !Visible()) break;
        if (!FTimerDone && !FTimer->Enabled()) break;  // hidden before the delay ran out
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(int(msg.wParam));  // the outer loop must see it too
            break;
        }
        if (got < 0) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void THintForm::HideHint() {
    FTimer->SetEnabled(false);
    // Asking for Handle() would create a window that does not exist yet. FTimerDone is left alone:
    // false with the timer off tells a waiting ShowHint that the hint was cancelled.
    if (HandleAllocated()) velmora::win::ForgetPopup(Handle());
    ClearPaint();
    if (Visible()) Hide();
    Close();
}

void THintForm::TimerFired() {
    FTimer->SetEnabled(false);
    FTimerDone = true;
    if (Visible()) Hide();
    const RECT r = BoundsRect();
    HandleNeeded();
    SetWindowPos(Handle(), HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    Show();
    Repaint();
    WatchHint();
}

void THintForm::WatchHint() {
    HandleNeeded();
    const HWND opener = FOpener && FOpener->HandleAllocated() ? FOpener->Handle() : nullptr;
    velmora::win::WatchPopup(Handle(), opener, [this] { HideHint(); });
}

void THintForm::SetOpener(TWinControl* Opener) {
    if (FOpener == Opener) return;
    if (FOpener) FOpener->RemoveFreeNotification(this);
    FOpener = Opener;
    if (FOpener) FOpener->FreeNotification(this);
}

void THintForm::Notification(TComponent* AComponent, TOperation Operation) {
    TForm::Notification(AComponent, Operation);
    // The pointer is cleared before hiding, so nothing called from HideHint meets the control that
    // is going away.
    if (Operation == opRemove && AComponent == FOpener) {
        FOpener = nullptr;
        HideHint();
    }
}

SIZE THintForm::MeasureLines(const std::vector<std::string>&) { return SIZE{0, 0}; }

// Shifts sideways and keeps the width: in a work area from 0 to 1920, a rectangle from 1900 to
// 2000 moves by -80 to 1820..1920. The top left corner picks the monitor.
RECT THintForm::AdjustBounds(const RECT& Rect) {
    RECT r = Rect;
    if (!FKeepInWorkArea) return r;
    TMonitor* monitor = Screen()->MonitorFromPoint(POINT{r.left, r.top}, mdNearest);
    const RECT area = monitor ? monitor->WorkareaRect() : Screen()->DesktopRect();
    if (r.left < area.left)
        OffsetRect(&r, area.left - r.left, 0);
    else if (r.right > area.right)
        OffsetRect(&r, area.right - r.right, 0);
    return r;
}

void THintForm::PaintLines(const RECT&, const std::vector<std::string>&) {}

// ---- TGoldenHintForm ----

TGoldenHintForm::TGoldenHintForm(TComponent* AOwner) : THintForm(AOwner) {
    FImage = new TImage(this);
    FImage->SetParent(this);
    FImage->SetAlign(alClient);
}

TGoldenHintForm::~TGoldenHintForm() = default;  // the image is an owned component

SIZE TGoldenHintForm::MeasureLines(const std::vector<std::string>& Lines) {
    TCanvas& canvas = FImage->Picture()->Bitmap()->Canvas();
    canvas.Font().Assign(&Font());
    int width = 0, height = 0;
    for (const std::string& line : Lines) {
        const SIZE extent = canvas.TextExtent(line);
        width = std::max<int>(width, extent.cx);
        height += extent.cy;
    }
    // One line of 60 x 13 needs 60 + 10 + 4 + 8 = 82 by 13 + 10 + 4 + 8 = 35. The 10 is padding
    // inside the box; PaintLines starts the text 5 below its top.
    return SIZE{width + 10 + ShadowLeft + ShadowRight, height + 10 + ShadowTop + ShadowBottom};
}

// For the point 100,50 and a size of 82 x 35 the window becomes 96,46 to 178,81, which puts the
// box's corner back on 100,50.
RECT TGoldenHintForm::AdjustBounds(const RECT& Rect) {
    // The box's corner at the point; the shadow's room around it.
    const RECT window{Rect.left - ShadowLeft, Rect.top - ShadowTop, Rect.right - ShadowLeft, Rect.bottom - ShadowTop};
    return THintForm::AdjustBounds(window);
}

void TGoldenHintForm::PaintLines(const RECT& WindowRect, const std::vector<std::string>& Lines) {
    TBitmap& bitmap = *FImage->Picture()->Bitmap();
    const RECT screen{WindowRect.left, WindowRect.top, WindowRect.right - 1, WindowRect.bottom - 1};
    CaptureScreenRect(bitmap, screen);
    // Without captured pixels the box's right and bottom edges would come out negative (0 - 8).
    if (bitmap.Empty()) return;
    const RECT box{ShadowLeft, ShadowTop, bitmap.Width() - ShadowRight, bitmap.Height() - ShadowBottom};
    DrawDropShadow(bitmap, RECT{box.left, box.top, box.right - 1, box.bottom - 1});
    TCanvas& canvas = bitmap.Canvas();
    const TColor text = GetHintTextColor();
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(GetHintBackgroundColor());
    canvas.FillRect(box);
    canvas.Brush().SetColor(text);
    canvas.FrameRect(box);
    canvas.Font().Assign(&Font());
    canvas.Font().SetColor(text);
    canvas.Brush().SetStyle(bsClear);
    int y = box.top + 5;
    for (const std::string& line : Lines) {
        const int height = canvas.TextHeight(line);
        canvas.TextRect(RECT{box.left + 3, y, box.right - 3, y + height}, box.left + 3, y, line);
        y += height;
    }
    FImage->Invalidate();
}

void TGoldenHintForm::ClearPaint() { FImage->Picture()->Bitmap()->SetSize(0, 0); }
