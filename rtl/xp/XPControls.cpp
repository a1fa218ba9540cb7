/*
 * Gives windowed controls their common message handling and redirects GetWindowDC while one of
 * them prints. A message enters through Dispatch of the most derived class and passes down to its
 * base class when it is not answered there. WM_PRINT joins the two halves: it sets the shared
 * print DC for a scope and sends WM_NCPAINT, so frame code that asks for a window DC draws into
 * the print DC. That redirection needs the hook to have been installed beforehand.
 */
#include "rtl/xp/XPControls.h"

#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/XPUtils.h"
#include "platform/win/HookPoints.h"

namespace {

TCodeHook WindowDCHook;
// The DC every GetWindowDC answers while a control prints; nil otherwise.
HDC PrintDC = nullptr;

// Without a print DC the hook takes itself out, calls the real routine and puts itself back, also
// when the call throws. Left in place, it would be entered again by its own call.
HDC GetWindowDCHook(HWND hwnd) {
    if (PrintDC) return PrintDC;
    RemoveCodeHook(WindowDCHook);
    HDC dc = nullptr;
    try {
        dc = GetWindowDC(hwnd);
    } catch (...) {
        InstallCodeHook(velmora::win::GetWindowDCRoutine, &GetWindowDCHook, WindowDCHook);
        throw;
    }
    InstallCodeHook(velmora::win::GetWindowDCRoutine, &GetWindowDCHook, WindowDCHook);
    return dc;
}

// Sets the print DC for a scope and takes it back on every way out.
struct TPrinting {
    explicit TPrinting(HDC dc) { PrintDC = dc; }
    ~TPrinting() { PrintDC = nullptr; }
};

// Sets csPaintCopy and saves the DC for a scope; both come back also when painting fails.
class TPaintCopy {
public:
    TPaintCopy(TControl& control, HDC dc) : FControl(control), FDC(dc), FSaved(SaveDC(dc)) {
        control.ControlState().Include(csPaintCopy);
    }
    ~TPaintCopy() {
        // Restoring to the saved level also drops any further SaveDC levels that painting left
        // open.
        RestoreDC(FDC, FSaved);
        FControl.ControlState().Exclude(csPaintCopy);
    }
    TPaintCopy(const TPaintCopy&) = delete;
    TPaintCopy& operator=(const TPaintCopy&) = delete;

private:
    TControl& FControl;
    HDC FDC;
    int FSaved;
};

}  // namespace

void InstallWindowDCHook() {
    if (!WindowDCHookInstalled()) InstallCodeHook(velmora::win::GetWindowDCRoutine, &GetWindowDCHook, WindowDCHook);
}

void RemoveWindowDCHook() {
    RemoveCodeHook(WindowDCHook);
    // WindowDCHookInstalled reads Target, so clearing it lets a later InstallWindowDCHook run
    // again.
    WindowDCHook.Target = nullptr;
}

bool WindowDCHookInstalled() { return WindowDCHook.Target && velmora::win::GetWindowDCRoutine == &GetWindowDCHook; }

// ---- TXPCustomControl ----

const TClassInfo TXPCustomControl::Class = ClassInfoOf<TXPCustomControl>("TXPCustomControl", &TCustomControl::Class);

TXPCustomControl::TXPCustomControl(TComponent* owner) : TCustomControl(owner) {
    FControlStyle.Include(csDisplayDragImage);
}

void TXPCustomControl::SetSmoothDraw(bool value) {
    if (FSmoothDraw == value) return;
    FSmoothDraw = value;
    SmoothDrawChanged();
}

void TXPCustomControl::SmoothDrawChanged() { Invalidate(); }

// The base control reports no change; a control with a value overrides this together with
// ResetModified, since XPM_MODIFIED reaches both.
bool TXPCustomControl::IsModified() { return false; }

void TXPCustomControl::ResetModified() {}

void TXPCustomControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_ERASEBKGND: message.Result = 1; return;
        case XPM_MODIFIED:
            if (message.WParam == XPModifiedQuery)
                message.Result = IsModified() ? 1 : 0;
            else if (message.WParam == XPModifiedReset)
                ResetModified();
            return;
        case WM_PRINT: WMPrint(message); return;
        case WM_PRINTCLIENT: WMPrintClient(message); return;
        default: TCustomControl::Dispatch(message);
    }
}

void TXPCustomControl::WMPrint(TMessage& message) {
    // The default printing runs first and the frame is drawn afterwards, over whatever it left at
    // the edges.
    DefaultHandler(message);
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    {
        TPaintCopy copy(*this, dc);
        TPrinting printing(dc);
        // A WParam of 1 asks for the whole frame to be painted.
        SendMessage(Handle(), WM_NCPAINT, 1, 0);
    }
    message.Result = 1;
}

void TXPCustomControl::WMPrintClient(TMessage& message) {
    if (message.Result != 0 || ((message.LParam & PRF_CHECKVISIBLE) && !Visible())) {
        TCustomControl::Dispatch(message);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    TPaintCopy copy(*this, dc);
    // Printing reuses the normal paint path: the DC travels in the WParam of a WM_PAINT made up
    // here.
    TMessage paint{WM_PAINT, message.WParam, 0, 0};
    PaintHandler(paint);
}

// ---- TXPCustomTransparentControl ----

const TClassInfo TXPCustomTransparentControl::Class =
    ClassInfoOf<TXPCustomTransparentControl>("TXPCustomTransparentControl", &TXPCustomControl::Class);

TXPCustomTransparentControl::TXPCustomTransparentControl(TComponent* owner) : TXPCustomControl(owner) {}

void TXPCustomTransparentControl::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    TransparentChanged();
}

void TXPCustomTransparentControl::TransparentChanged() { Invalidate(); }

void TXPCustomTransparentControl::Dispatch(TMessage& message) {
    if (message.Msg != WM_ERASEBKGND) {
        TXPCustomControl::Dispatch(message);
        return;
    }
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    // In the designer a transparent control is filled with its own colour too.
    if (!FTransparent || FComponentState.Contains(csDesigning)) {
        const RECT r = ClientRect();
        HBRUSH brush = CreateSolidBrush(ColorToRGB(FColor));
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    } else {
        PaintParentBackground(this, dc, nullptr);
    }
    message.Result = 1;
}

// ---- TXPNonFlickingControl ----

const TClassInfo TXPNonFlickingControl::Class =
    ClassInfoOf<TXPNonFlickingControl>("TXPNonFlickingControl", &TXPCustomTransparentControl::Class);

TXPNonFlickingControl::TXPNonFlickingControl(TComponent* owner) : TXPCustomTransparentControl(owner) {}

void TXPNonFlickingControl::CreateParams(TCreateParams& params) {
    TXPCustomTransparentControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
    // With these class styles Windows would invalidate the whole client area on each size change,
    // and no pixels would be kept.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TXPNonFlickingControl::Dispatch(TMessage& message) {
    // With a zero WParam, LParam points to a single RECT, not to NCCALCSIZE_PARAMS, so there are
    // no rectangles to keep.
    if (message.Msg != WM_NCCALCSIZE || !message.WParam) {
        TXPCustomTransparentControl::Dispatch(message);
        return;
    }
    TXPCustomTransparentControl::Dispatch(message);
    KeepValidRects(message, FRetainMargin);
}

void KeepValidRects(TMessage& message, int margin) {
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam);
    const RECT client = params->rgrc[0];
    RECT kept = params->rgrc[1];
    OffsetRect(&kept, params->rgrc[1].left - client.left, params->rgrc[1].top - client.top);
    // The nearer of the two edges counts, less the margin. With an unmoved corner, an old right
    // edge of 100 and a margin of 2, shrinking to 80 gives 78 and growing to 150 gives 98.
    kept.right = kept.right < client.right ? kept.right - margin : client.right - margin;
    kept.bottom = kept.bottom < client.bottom ? kept.bottom - margin : client.bottom - margin;
    params->rgrc[2] = kept;
    message.Result = WVR_VALIDRECTS;
}
