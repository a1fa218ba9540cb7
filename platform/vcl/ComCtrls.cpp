/*
 * Keeps a position within a range and paints it as a filled share of the client area. Changes to
 * the range, position or look update the fields and invalidate; the next paint works out the
 * picture from those fields alone.
 */
#include "platform/vcl/ComCtrls.h"

#include <algorithm>

const TClassInfo TProgressBar::Class = ClassInfoOf<TProgressBar>("TProgressBar", &TWinControl::Class);

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
    FWidth = 150;
    FHeight = GetSystemMetrics(SM_CYVSCROLL);
    FColor = clBtnFace;
    FBrush.SetColor(FColor);
}

void TProgressBar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.ExStyle |= WS_EX_STATICEDGE;
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TProgressBar::SetMin(int value) {
    FMin = value;
    // The other bound follows first, since std::clamp needs low <= high: SetMin(120) on 0..100
    // gives 120..120 and position 120.
    if (FMax < FMin) FMax = FMin;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetMax(int value) {
    FMax = value;
    if (FMin > FMax) FMin = FMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetPosition(int value) {
    value = std::clamp(value, FMin, FMax);
    if (value == FPosition) return;
    FPosition = value;
    Invalidate();
}

void TProgressBar::SetSmooth(bool value) {
    FSmooth = value;
    Invalidate();
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
    FOrientation = value;
    Invalidate();
}

// The position wraps to the start after passing the end, as the system's bar does.
void TProgressBar::StepIt() {
    int next = FPosition + FStep;
    // With 0..100, 95 plus 10 gives 5, while landing exactly on FMax stays there. The floor of 1
    // avoids a modulo by zero when the bounds are equal.
    if (next > FMax) next = FMin + (next - FMax) % std::max(1, FMax - FMin);
    FPosition = next;
    Invalidate();
}

// Stops at the bounds instead of wrapping: 95 plus 10 gives 100.
void TProgressBar::StepBy(int delta) { SetPosition(FPosition + delta); }

void TProgressBar::PaintWindow(HDC dc) {
    RECT r = ClientRect();
    FillRect(dc, &r, FBrush.Handle());
    InflateRect(&r, -1, -1);
    const int range = FMax - FMin;
    // An empty range would divide by zero below.
    if (range <= 0 || FPosition <= FMin) return;
    const bool vertical = FOrientation == pbVertical;
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    // Widened to 64 bits so that the product cannot overflow int.
    const int filled = int(int64_t(length) * (FPosition - FMin) / range);
    HBRUSH bar = GetSysColorBrush(COLOR_HIGHLIGHT);
    if (FSmooth) {
        RECT part = vertical ? RECT{r.left, r.bottom - filled, r.right, r.bottom} : RECT{r.left, r.top, r.left + filled, r.bottom};
        FillRect(dc, &part, bar);
        return;
    }
    const int block = std::max<int>(2, ((vertical ? r.right - r.left : r.bottom - r.top) * 2) / 3);
    for (int at = 0; at < filled; at += block + 2) {
        // Cut at the bar's end, not at filled: with length 146, filled 73 and block 8, the last
        // block runs from 70 to 78.
        const int size = std::min(block, length - at);
        RECT part = vertical ? RECT{r.left, r.bottom - at - size, r.right, r.bottom - at}
                             : RECT{r.left + at, r.top, r.left + at + size, r.bottom};
        FillRect(dc, &part, bar);
    }
}

void TProgressBar::Dispatch(TMessage& message) {
    // A nonzero result reports the background as erased; PaintWindow fills it, which avoids
    // flicker.
    if (message.Msg == WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    TWinControl::Dispatch(message);
}
