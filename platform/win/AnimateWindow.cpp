#include "platform/win/AnimateWindow.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/Clock.h"
#include "platform/win/WinUser.h"

#include <algorithm>

namespace {

// The part of a W x H window a slide shows when a share of it (0..1) is in view. A window
// coming in is anchored at the edge it enters from; one going out at the edge it leaves by.
RECT SlidePart(int width, int height, double share, DWORD flags) {
    const bool hiding = flags & AW_HIDE;
    RECT r{0, 0, width, height};
    const int w = int(width * share + 0.5), h = int(height * share + 0.5);
    if (flags & AW_CENTER) {
        r = RECT{(width - w) / 2, (height - h) / 2, (width - w) / 2 + w, (height - h) / 2 + h};
        return r;
    }
    if (flags & (AW_HOR_POSITIVE | AW_HOR_NEGATIVE)) {
        const bool leftAnchored = hiding ? (flags & AW_HOR_NEGATIVE) != 0 : (flags & AW_HOR_POSITIVE) != 0;
        r.left = leftAnchored ? 0 : width - w;
        r.right = r.left + w;
    }
    if (flags & (AW_VER_POSITIVE | AW_VER_NEGATIVE)) {
        const bool topAnchored = hiding ? (flags & AW_VER_NEGATIVE) != 0 : (flags & AW_VER_POSITIVE) != 0;
        r.top = topAnchored ? 0 : height - h;
        r.bottom = r.top + h;
    }
    return r;
}

void ShowFrame(HWND hwnd, const RECT& part) {
    SetWindowRgn(hwnd, CreateRectRgn(part.left, part.top, part.right, part.bottom), TRUE);
    RedrawWindow(GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace

BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags) {
    if (!IsWindow(hwnd)) return FALSE;
    const bool hiding = flags & AW_HIDE;
    if (hiding != bool(IsWindowVisible(hwnd))) return FALSE;
    RECT bounds{};
    GetWindowRect(hwnd, &bounds);
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    // The window's own region comes back at the end.
    HRGN own = CreateRectRgn(0, 0, 0, 0);
    const bool hadRegion = GetWindowRgn(hwnd, own) != ERROR;
    // A frame about every 10 ms; the sleeps add up to the whole time.
    const DWORD frames = time == 0 ? 0 : std::max<DWORD>(1, time / 10);
    if (!hiding && frames > 0) {
        SetWindowRgn(hwnd, CreateRectRgn(0, 0, 0, 0), FALSE);
        ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNOACTIVATE);
    }
    DWORD slept = 0;
    for (DWORD k = 0; k < frames; ++k) {
        const double done = double(k) / frames;
        ShowFrame(hwnd, SlidePart(width, height, hiding ? 1 - done : done, flags));
        const DWORD until = DWORD(uint64_t(time) * (k + 1) / frames);
        Sleep(until - slept);
        slept = until;
    }
    if (hiding) ShowWindow(hwnd, SW_HIDE);
    SetWindowRgn(hwnd, hadRegion ? own : nullptr, TRUE);
    if (!hadRegion) DeleteObject(own);
    if (!hiding) {
        ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNOACTIVATE);
        RedrawWindow(GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    return TRUE;
}
