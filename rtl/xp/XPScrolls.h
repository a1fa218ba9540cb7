#pragma once
// TCustomXPScrollBar: a self-drawn scroll bar of two arrow buttons, two page areas and a
// proportional thumb. The emulated XP look draws it from the library's scroll-bar bitmaps, the
// classic look with the system's frame controls over the recoloured track pattern. Arrows and
// page areas repeat while held (one step at the press, the next after 200 ms, then every 30 ms)
// as long as the pointer stays inside the pressed part; the thumb follows the pointer. The list
// box embeds two of them (Embedded: the list keeps the focus, no static edge).
#include "platform/vcl/Forms_ScrollBox.h"  // TScrollBarKind
#include "rtl/xp/XPControls.h"

#include <climits>
#include <functional>

class TTimer;

enum TScrollCode {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scPosition = 4,
    scTrack = 5,
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8
};
// Fired before a scroll step takes effect; the handler may change the position.
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

// The parts of the bar, in hit-test order of their meaning.
enum TXPScrollBarPart { spNone, spFirstArrow, spPageBefore, spThumb, spPageAfter, spSecondArrow };

// The state index of a drawn part: the frame of the part's bitmap.
constexpr int xssNormal = 0;
constexpr int xssHot = 1;
constexpr int xssPressed = 2;
constexpr int xssDisabled = 3;

// The bitmaps of the bars, loaded once by the first bar and shared; FreeScrollBarSkins runs at
// unit finalization (and lets a test load other bitmaps).
void LoadScrollBarSkins();
void FreeScrollBarSkins();

class TCustomXPScrollBar : public TXPCustomControl {
public:
    explicit TCustomXPScrollBar(TComponent* owner);
    ~TCustomXPScrollBar() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind value);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int PageSize() const { return FPageSize; }
    void SetPageSize(int value);
    int MaxPos() const { return FMaxPos; }
    int Position() const { return FPosition; }
    void SetPosition(int value);
    // Nothing when all three are unchanged or Max < Min; otherwise the position is clamped to
    // Min..MaxPos and Change fires.
    void SetParams(int position, int min, int max);
    uint16_t SmallChange() const { return FSmallChange; }
    void SetSmallChange(uint16_t value) { FSmallChange = value; }
    uint16_t LargeChange() const { return FLargeChange; }
    void SetLargeChange(uint16_t value) { FLargeChange = value; }
    bool Embedded() const { return FEmbedded; }
    void SetEmbedded(bool value);
    // alTop and alBottom make the bar horizontal, alLeft and alRight vertical (size kept).
    void SetAlign(TAlign value);

    // One scroll step of that code (the repeat interval becomes 30 ms).
    void ScrollBy(TScrollCode code);

    TXPScrollBarPart HotPart() const { return FHotPart; }
    TXPScrollBarPart PressedPart() const { return FPressedPart; }
    int ButtonSize() const { return FButtonSize; }
    int ThumbLength() const { return FThumbLength; }
    bool RepeatRunning() const;
    // The rectangle of a part in client coordinates (empty for spNone).
    RECT PartRect(TXPScrollBarPart part);
    TXPScrollBarPart PartAt(POINT p);

    TNotifyEvent OnChange;
    TScrollEvent OnScroll;

    void SetBounds(int left, int top, int width, int height) override;
    void Dispatch(TMessage& message) override;

    // Overridable drawing, in this order of slots.
    virtual bool ForceCustomDraw();
    virtual void DrawTrack(const RECT& rect, int stateIndex);
    virtual void DrawArrow(const RECT& rect, int stateIndex, bool first, int glyphRow);
    virtual void DrawThumb(const RECT& rect, int stateIndex);

protected:
    virtual void Change();
    virtual void Scroll(TScrollCode code, int& position);
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Paint() override;

private:
    struct TGeometry {
        int Length;   // along the bar
        int Breadth;  // across it
        int ThumbStart;
        int ThumbLength;
    };
    TGeometry Geometry();
    RECT AlongRect(int from, int to, int breadth) const;
    int AlongCoordinate(POINT p) const;
    void UpdateButtonSize();
    void UpdateHotPart(POINT p, bool moved);
    void RepeatTick(TObject* sender);
    void PartState(TXPScrollBarPart part, int& stateIndex) const;
    void WMLButtonDown(TMessage& message);
    void WMMouseMove(TMessage& message);
    void WMLButtonUp(TMessage& message);
    void WMMouseLost(TMessage& message);
    // Ends the press of a part as a release at the client point does.
    void EndPress(POINT p);
    void WMKeyDown(TMessage& message);
    void WMKeyUp(TMessage& message);
    POINT CursorPoint();

    TScrollBarKind FKind = sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPageSize = 0;
    int FMaxPos = 101;
    int FPosition = 0;
    uint16_t FSmallChange = 1;
    uint16_t FLargeChange = 1;
    bool FEmbedded = false;
    TXPScrollBarPart FHotPart = spNone;
    TXPScrollBarPart FPressedPart = spNone;
    int FDragOffset = 0;
    POINT FLastMouse{INT_MIN, INT_MIN};
    int FThumbLength = 0;
    TTimer* FRepeatTimer;
    TScrollCode FRepeatCode = scLineUp;
    int FButtonSize;
};
