#pragma once
// The small controls larger ones are built from: TXPUpDown, the pair of spin buttons inside spin
// edits and tab controls; TXPSplitter, a splitter in the palette's face colour with optional
// grip dots; TXPTransButton, a colour-keyed bitmap button; TxpWebBrowser, the browser of the
// preview frames with its own host UI handler; and the skins they share.
#include "platform/com/Unknown.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/WebBrowser.h"
#include "rtl/xp/XPControls.h"

#include <memory>

class TAlphaImage;

// ---- The unit's images ----
// Loaded together by the first pair or splitter, shared by all, freed at unit finalization.
struct TUpDownSkins {
    std::unique_ptr<TAlphaImage> SpeedButton, SpeedSplit, SpeedDropDown;
    std::unique_ptr<TAlphaImage> ButtonUp, ButtonDown, ButtonLeft, ButtonRight;
    std::unique_ptr<TAlphaImage> GlyphUp, GlyphDown, GlyphLeft, GlyphRight;
    // Two columns of 8 x 8 arrows (enabled, disabled); rows down, up, right, left. Fuchsia is the key.
    std::unique_ptr<TBitmap> StdArrows;
    ~TUpDownSkins();
};
void LoadUpDownSkins();
// The loaded images (loads them when needed).
const TUpDownSkins& UpDownSkins();
void FreeUpDownSkins();

// ---- TXPUpDown ----
enum TUpDownKind { udkHorizontal, udkVertical };

// What a spin edit offers the pair placed inside it: the pair steps the edit, unless it is read-only.
class TXPUpDownTarget {
public:
    virtual bool UpDownReadOnly() = 0;
    virtual void UpDownStepUp() = 0;
    virtual void UpDownStepDown() = 0;

protected:
    ~TXPUpDownTarget() = default;
};

// Two buttons side by side (the first at the left) or stacked (the first on top). Holding a
// button repeats its action after 500 ms and then every 100 ms while the mouse stays on it; the
// release performs the action of the button it happens over.
class TXPUpDown : public TXPCustomControl {
public:
    explicit TXPUpDown(TComponent* owner);
    ~TXPUpDown() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TUpDownKind Kind() const { return FKind; }
    void SetKind(TUpDownKind value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool UpEnabled() const { return FUpEnabled; }
    void SetUpEnabled(bool value);
    bool DownEnabled() const { return FDownEnabled; }
    void SetDownEnabled(bool value);

    bool UpHot() const { return FUpHot; }
    bool UpPressed() const { return FUpPressed; }
    bool DownHot() const { return FDownHot; }
    bool DownPressed() const { return FDownPressed; }

    // The first and second button's rectangles in client coordinates.
    RECT UpRect();
    RECT DownRect();

    // The actions of the two buttons (nothing when that button is disabled, or when the spin
    // edit the pair sits in is read-only).
    void DoUp();
    void DoDown();

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

    void Click() override;
    void Dispatch(TMessage& message) override;

protected:
    virtual void UpClick();
    virtual void DownClick();
    virtual void DrawButton(TCanvas& canvas, const RECT& rect, bool pressed, bool hot, bool isUp);
    void Paint() override;

private:
    void UpdateSize();
    void UpdateState(POINT pt);
    void RepeatTick();
    TTimer& RepeatTimer();
    void DrawFlatArrow(TCanvas& canvas, const RECT& rect, bool isUp, TColor color);

    TUpDownKind FKind = udkHorizontal;
    bool FFlat = false;
    bool FUpEnabled = true;
    bool FDownEnabled = true;
    bool FUpHot = false;
    bool FUpPressed = false;
    bool FDownHot = false;
    bool FDownPressed = false;
    bool FMouseInside = false;
    bool FMouseDown = false;
    bool FPressingUp = false;
    TTimer* FRepeatTimer = nullptr;
};

// ---- Screen animations ----
// A focus rectangle zooming from From to To in Steps steps, Interval ms apart, drawn on the
// screen; a second pass removes the trail, so the screen ends as it was. Steps 0 or below draws
// nothing; a negative Interval counts as 0.
void AnimateFocusRects(const RECT& from, const RECT& to, int steps, int interval);
// A snapshot of Control moving from From to To on the screen, fading in (or out when Hiding),
// one frame every Interval ms; every frame is taken away again, so the screen ends as it was and
// the caller shows or hides the control afterwards. Steps 0 or below draws nothing.
void AnimateFade(TWinControl* control, bool hiding, const RECT& from, const RECT& to, int steps, int interval);

// ---- TXPSplitter ----
// Count dots of 3 x 3 pixels at a pitch of 4, centred in a row (or a column when Vertical).
void DrawSplitterNotch(TCanvas& canvas, int width, int height, int count, bool vertical);

class TXPSplitter : public TSplitter {
public:
    explicit TXPSplitter(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool DrawNotch() const { return FDrawNotch; }
    void SetDrawNotch(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool UseDefaultColor() const { return FUseDefaultColor; }
    void SetUseDefaultColor(bool value);

protected:
    void Paint() override;

private:
    bool FDrawNotch = false;
    bool FTransparent = true;
    bool FUseDefaultColor = true;
};

// ---- TXPTransButton ----
// What the owner of a two-state TXPTransButton may implement to hear of its new state.
// (No class of the module implements it; the owner is asked with dynamic_cast.)
struct IToggleButtonOwner : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{4CC26778-50FB-4AB5-8443-91C9D6A5E733}");
    virtual void ToggleStateChanged(bool down) = 0;
};
inline constexpr GUID IID_IToggleButtonOwner = IToggleButtonOwner::IID;

// A bitmap button: the frames of one bitmap resource side by side (up, up hot, down, down hot
// for a two-state button; normal, hot otherwise), the colour of its bottom-left pixel
// transparent.
class TXPTransButton : public TGraphicControl {
public:
    TXPTransButton(TComponent* owner, bool toggle, const std::string& resourceName);
    ~TXPTransButton() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TBitmap& Picture() { return *FPicture; }
    bool Toggle() const { return FToggle; }
    bool Hot() const { return FHot; }
    bool Down() const { return FDown; }
    void SetDown(bool value);

    void Click() override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

private:
    std::unique_ptr<TBitmap> FPicture;
    bool FToggle = false;
    bool FHot = false;
    bool FDown = false;
    bool FInSetDown = false;
    bool FInClick = false;
};

// ---- TxpWebBrowser ----
// The browser of the preview frames: its own host UI handler answers the browser with a flat
// border, its own context menu and nothing else of the host.
class TxpWebBrowser : public TWebBrowser, public IDocHostUIHandler {
public:
    explicit TxpWebBrowser(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    IDocHostUIHandler* HostUIHandler() override { return this; }

    // The browser's reference to its host is not counted: the owner frees the control.
    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget, IUnknown* dispatch) override;
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT ShowUI(DWORD id, IUnknown* activeObject, IUnknown* commandTarget, IUnknown* frame,
                   IUnknown* document) override;
    HRESULT HideUI() override;
    HRESULT UpdateUI() override;
    HRESULT EnableModeless(BOOL enable) override;
    HRESULT OnDocWindowActivate(BOOL activate) override;
    HRESULT OnFrameWindowActivate(BOOL activate) override;
    HRESULT ResizeBorder(const RECT* border, IUnknown* uiWindow, BOOL frameWindow) override;
    HRESULT TranslateAccelerator(MSG* message, const GUID* commandGroup, DWORD commandId) override;
    HRESULT GetOptionKeyPath(char16_t** key, DWORD reserved) override;
    HRESULT GetDropTarget(IUnknown* dropTarget, IUnknown** hostDropTarget) override;
    HRESULT GetExternal(IUnknown** dispatch) override;
    HRESULT TranslateUrl(DWORD translate, const char16_t* urlIn, char16_t** urlOut) override;
    HRESULT FilterDataObject(IUnknown* dataObject, IUnknown** dataObjectOut) override;
};
