// The screen animations of collapsing and expanding sections: a zooming focus rectangle and a
// fading snapshot. Both draw on the screen DC and sleep on the one clock between frames.
#include "rtl/xp/XPExtCtrls.h"

#include "platform/gdi/GdiFlush.h"
#include "platform/win/Clock.h"
#include "rtl/xp/XPGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

int Round(double value) { return int(std::nearbyint(value)); }

// A rectangle with floating-point edges moving by equal steps.
struct TMovingRect {
    TMovingRect(const RECT& from, const RECT& to, int steps)
        : Left(from.left), Top(from.top), Right(from.right), Bottom(from.bottom),
          DLeft(double(to.left - from.left) / steps), DTop(double(to.top - from.top) / steps),
          DRight(double(to.right - from.right) / steps), DBottom(double(to.bottom - from.bottom) / steps) {}
    RECT Rounded() const { return RECT{Round(Left), Round(Top), Round(Right), Round(Bottom)}; }
    void Advance() {
        Left += DLeft;
        Top += DTop;
        Right += DRight;
        Bottom += DBottom;
    }
    double Left, Top, Right, Bottom;
    double DLeft, DTop, DRight, DBottom;
};

void Pause(int interval) { Sleep(DWORD(std::max(0, interval))); }

struct TScreenDC {
    TScreenDC() : DC(GetDC(nullptr)) {}
    ~TScreenDC() { ReleaseDC(nullptr, DC); }
    TScreenDC(const TScreenDC&) = delete;
    TScreenDC& operator=(const TScreenDC&) = delete;
    HDC DC;
};

}  // namespace

void AnimateFocusRects(const RECT& from, const RECT& to, int steps, int interval) {
    if (steps <= 0) return;
    TScreenDC screen;
    // DrawFocusRect inverts: the first pass leaves a trail, the second takes it away in order.
    for (int pass = 0; pass < 2; ++pass) {
        TMovingRect r(from, to, steps);
        for (int i = 0; i < steps; ++i) {
            const RECT frame = r.Rounded();
            DrawFocusRect(screen.DC, &frame);
            GdiFlush();
            Pause(interval);
            r.Advance();
        }
    }
}

void AnimateFade(TWinControl* control, bool hiding, const RECT& from, const RECT& to, int steps, int interval) {
    if (steps <= 0 || !control) return;
    const int width = control->Width(), height = control->Height();
    if (width <= 0 || height <= 0) return;
    TBitmap picture(width, height);
    picture.Canvas().Lock();
    try {
        control->PaintTo(picture.Canvas().Handle(), 0, 0);
    } catch (...) {
        picture.Canvas().Unlock();
        throw;
    }
    picture.Canvas().Unlock();
    TScreenDC screen;
    TMovingRect r(from, to, steps);
    for (int i = 0; i < steps; ++i) {
        const RECT frame = r.Rounded();
        const int w = frame.right - frame.left, h = frame.bottom - frame.top;
        int alpha = Round((i + 1) * 255.0 / (steps + 1));
        if (hiding) alpha = 255 - alpha;
        if (w > 0 && h > 0) {
            // What lies under the frame comes back before the next one.
            TBitmap saved(w, h);
            BitBlt(saved.Canvas().Handle(), 0, 0, w, h, screen.DC, frame.left, frame.top, SRCCOPY);
            AlphaBlendConstant(screen.DC, frame.left, frame.top, w, h, picture.Canvas().Handle(), 0, 0, width, height,
                               BYTE(alpha), 0);
            GdiFlush();
            Pause(interval);
            BitBlt(screen.DC, frame.left, frame.top, w, h, saved.Canvas().Handle(), 0, 0, SRCCOPY);
            GdiFlush();
        } else {
            Pause(interval);
        }
        r.Advance();
    }
}
