#pragma once
// The base classes of the library's windowed controls: TXPCustomControl (paints its whole client
// area, answers the modified-state message, prints its non-client area), TXPCustomTransparentControl
// (paints its parent's background behind itself) and TXPNonFlickingControl (keeps its pixels when
// resized).
#include "platform/vcl/Controls.h"

// The modified-state message: wParam XPModifiedQuery answers 1 when the control's value differs
// from the one last marked unmodified, XPModifiedReset marks the current value; others do nothing.
constexpr UINT XPM_MODIFIED = WM_USER + 1;
constexpr WPARAM XPModifiedQuery = 1;
constexpr WPARAM XPModifiedReset = 2;

class TXPCustomControl : public TCustomControl {
public:
    explicit TXPCustomControl(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool SmoothDraw() const { return FSmoothDraw; }
    void SetSmoothDraw(bool value);

    virtual void SmoothDrawChanged();
    virtual bool IsModified();
    virtual void ResetModified();

    void Dispatch(TMessage& message) override;

protected:
    bool FSmoothDraw = false;

private:
    void WMPrint(TMessage& message);
    void WMPrintClient(TMessage& message);
};

class TXPCustomTransparentControl : public TXPCustomControl {
public:
    explicit TXPCustomTransparentControl(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    virtual void TransparentChanged();

    void Dispatch(TMessage& message) override;

protected:
    bool FTransparent = true;
};

class TXPNonFlickingControl : public TXPCustomTransparentControl {
public:
    explicit TXPNonFlickingControl(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Pixels by which the area kept on resizing stops short of the new client edge.
    int RetainMargin() const { return FRetainMargin; }
    void SetRetainMargin(int value) { FRetainMargin = value; }

    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

protected:
    int FRetainMargin = 2;
};

// After the default WM_NCCALCSIZE with valid rectangles asked for: the pixels kept on resizing
// are the old client area moved with the window, stopping `margin` pixels short of the new
// client edge at the right and bottom.
void KeepValidRects(TMessage& message, int margin);

// While a control prints itself, GetWindowDC answers its print DC for every window, so that
// frames drawn through it land in the picture. Installed when the library starts.
void InstallWindowDCHook();
void RemoveWindowDCHook();
bool WindowDCHookInstalled();
