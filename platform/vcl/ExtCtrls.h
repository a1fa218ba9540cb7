/*
 * Declares the panel, timer, splitter, image and bevel components together with the enums that
 * choose their look. Setters with a body here just store a value that is read later, or pass it
 * on, while those defined elsewhere also repaint, lay out again or restart something. The panel
 * has a window of its own, whereas splitter, image and bevel are graphic controls drawn on their
 * parent. Resources held between calls, such as the timer's window, the splitter's filter and DC
 * and the image's picture, are released by the destructors.
 */
#pragma once
// Panels, timers, splitters, images and bevels.
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

// bvNone takes no room. The other three each take the bevel width, and bvSpace is coloured like
// bvRaised.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
// rsLine and rsPattern draw the same hatched line during the drag, rsNone shows nothing until the
// button is released, and rsUpdate resizes at once.
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

// Draws the two-colour frame of a bevel and shrinks rect by its width.
void Frame3D(TCanvas& canvas, RECT& rect, TColor topColor, TColor bottomColor, int width);

// A container with up to two bevels around its children and a caption drawn inside them.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool FullRepaint() const { return FFullRepaint; }
    // No repaint is needed here, because the flag is read at the next change of the window's
    // position or size.
    void SetFullRepaint(bool value) { FFullRepaint = value; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool value) { FLocked = value; }

    void AdjustClientRect(RECT& rect) override;
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    // Counts once for each bevel in use; the setter keeps it at 0 or above.
    int FBevelWidth = 1;
    TBorderStyle FBorderStyle = bsNone;
    bool FFullRepaint = true;
    bool FLocked = false;
};

// Adds nothing but its own class information; all behaviour is inherited.
class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// Runs OnTimer every Interval milliseconds of the process clock while enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    UINT Interval() const { return FInterval; }
    void SetInterval(UINT value);
    // Writing this field directly does not start the timer; SetOnTimer stores the handler and
    // starts it too.
    TNotifyEvent OnTimer;
    // The event handler may change after creation: setting it restarts the timer.
    void SetOnTimer(TNotifyEvent handler);

protected:
    virtual void Timer();
    void Loaded() override;

private:
    void UpdateTimer();
    // Receives the WM_TIMER messages; made in the constructor and released in the destructor.
    HWND FWindow = nullptr;
    // On from the start, yet no timer runs until a handler is set.
    bool FEnabled = true;
    UINT FInterval = 1000;
};

using TCanResizeSplitEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// Resizes the control aligned next to it: the user drags it, a line shows where it will go (or,
// with rsUpdate, the control follows the mouse). Escape, wherever the focus is, cancels the drag
// and gives the control back its size.
class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* owner);
    ~TSplitter() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    bool AutoSnap() const { return FAutoSnap; }
    void SetAutoSnap(bool value) { FAutoSnap = value; }
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool value);
    int MinSize() const { return FMinSize; }
    // The minimum stays at 1 or more, so just snapping or an OnCanResize handler can bring the
    // size down to 0.
    void SetMinSize(int value) { FMinSize = std::max(1, value); }
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle value) { FResizeStyle = value; }

    // Gets the size after the limits were applied and may change it; the value it leaves is used
    // without a further check.
    TCanResizeSplitEvent OnCanResize;
    TNotifyEvent OnMoved;
    TNotifyEvent OnPaint;

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

private:
    TControl* FindControl() const;
    void DrawLine();
    void UpdateSize(int x, int y);
    void StopSizing();
    void CancelSizing();
    void SetControlSize(int size);
    int FMinSize = 30;
    bool FAutoSnap = true;
    bool FBeveled = false;
    TResizeStyle FResizeStyle = rsPattern;
    // The control being resized. It is set only during a drag, and null makes MouseMove and
    // MouseUp do nothing.
    TControl* FControl = nullptr;
    // Where the button went down, in the splitter's own coordinates.
    POINT FDownPos{0, 0};
    // How far the splitter is to move from its present place, negative to the left or up.
    int FSplit = 0;
    // The last size accepted, applied on release or, with rsUpdate, at each move.
    int FNewSize = 0;
    // The size that mouse distances are added to; with rsUpdate it moves on after each step.
    int FOldSize = 0;
    // The size when the drag began, which Escape restores.
    int FStartSize = 0;
    // Worked out once when the drag starts.
    int FMaxSize = 0;
    HHOOK FEscapeFilter = nullptr;
    // Flips with each DrawLine and tells whether another call is needed to remove the line.
    bool FLineVisible = false;
    int FLinePos = 0;
    HDC FLineDC = nullptr;
};

// Shows a picture at its own size, stretched or in proportion, optionally centred.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TPicture* Picture() const { return FPicture; }
    // The value is assigned into the existing object, so the change handler set in the constructor
    // stays in place.
    void SetPicture(const TPicture* value) { FPicture->Assign(value); }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    // The rectangle the picture is drawn into.
    RECT DestRect() const;

protected:
    void Paint() override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;

private:
    void PictureChanged(TObject* sender);
    // Owned: created in the constructor and deleted in the destructor, and not replaced in
    // between.
    TPicture* FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FTransparent = false;
};

// A decoration without input handling: a box, a frame or a single two-tone line along one side.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle value);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};
