#pragma once
// Controls: TControl (a rectangle of a parent with text, font, colour, visibility, mouse events
// and a message procedure), TWinControl (a control with its own window: children, alignment,
// tab order, focus and keys), TCustomControl (a windowed control that paints on a canvas) and
// TGraphicControl (a windowless control its parent paints).
//
// Messages: Perform(msg) runs the control's WindowProc, which is WndProc unless replaced; WndProc
// passes the message to Dispatch, where each class handles the messages it knows and passes the
// others to its parent class; what none handles reaches DefaultHandler (for a windowed control:
// the window's default procedure).
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/WinUser.h"

#include <functional>
#include <string>
#include <vector>

class TWinControl;
class TCustomForm;
class TPopupMenu;
class TControlCanvas;
class TDragObject;

// ---- Enumerations and events ----
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum TControlStyleItem {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents,
    csNeedsBorderPaint,
    csParentBackground
};
using TControlStyle = TSet<TControlStyleItem>;

enum TControlStateItem {
    csLButtonDown,
    csClicked,
    csPalette,
    csReadingState,
    csAlignmentNeeded,
    csFocusing,
    csCreating,
    csPaintCopy,
    csCustomPaint,
    csDestroyingHandle,
    csDocking,
    // The window goes only to be made again later: the control keeps its state meanwhile.
    csRecreating
};
using TControlState = TSet<TControlStateItem>;

using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = crSizeAll;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, POINT MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// Characters are UTF-16 units, as the window system delivers them.
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;
using TContextPopupEvent = std::function<void(TObject* Sender, POINT MousePos, bool& Handled)>;
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// The shift state of key messages' key data and of mouse messages' key flags.
TShiftState KeysToShiftState(WORD keys);
TShiftState KeyDataToShiftState(LPARAM keyData);
TShiftState KeyboardStateToShiftState();

struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASSW WindowClass;
    std::string WinClassName;
};

// Limits of a control's size; 0 means no limit.
class TSizeConstraints : public TPersistent {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    TNotifyEvent OnChange;
    void Changed() {
        if (OnChange) OnChange(this);
    }
};

// ---- TControl ----
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Messages.
    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    using TWndMethod = std::function<void(TMessage& Message)>;
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& message);
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;

    // Parent and geometry.
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    void SetBoundsRect(const RECT& r) { SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top); }
    virtual RECT ClientRect();
    int ClientWidth() { return ClientRect().right; }
    int ClientHeight() { return ClientRect().bottom; }
    virtual void SetClientWidth(int value);
    virtual void SetClientHeight(int value);
    virtual POINT ClientOrigin();
    POINT ClientToScreen(POINT pt);
    POINT ScreenToClient(POINT pt);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value);
    const TAnchors& Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors value);
    TSizeConstraints& Constraints() { return FConstraints; }
    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool value);

    // State.
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible with every parent up to a form or a parent window.
    bool IsVisibleInTree();
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool value);
    const TControlStyle& ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle style) { FControlStyle = style; }
    TControlState& ControlState() { return FControlState; }

    // Text, font, colour.
    std::string Caption() const { return GetText(); }
    void SetCaption(const std::string& value) { SetText(value); }
    std::string Text() const { return GetText(); }
    void SetText(const std::string& value);
    TFont& Font() { return FFont; }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);
    std::string Hint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* value);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode value) { FDragMode = value; }

    // Drawing.
    virtual void Invalidate();
    virtual void Repaint();
    virtual void Update();
    void Refresh() { Repaint(); }
    void BringToFront();
    void SendToBack();

    // Drag and drop within the program.
    void BeginDrag(bool immediate, int threshold = -1);
    void EndDrag(bool drop);
    bool Dragging() const;
    virtual void DragDrop(TObject* source, int x, int y);

    virtual void Click();
    virtual void DblClick();

    // A new name becomes the caption too while the caption still was the old name.
    void SetName(const std::string& name) override;

    // What the form reader asks: the parent a child object of a form file gets.
    bool HasParent() const { return true; }
    TComponent* GetParentComponent() const;
    void SetParentComponent(TComponent* value) override;
    void Loaded() override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnResize;
    TCanResizeEvent OnCanResize;
    TContextPopupEvent OnContextPopup;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;

    // Used by the form toolkit's own classes.
    void SetBoundsQuiet(int left, int top, int width, int height);
    void UpdateAnchorRules();
    bool MouseCapture();
    void SetMouseCapture(bool value);
    virtual void Changed();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // The window whose DC a windowless control draws on, and that DC set up for the control.
    virtual HDC GetDeviceContext(HWND& windowHandle);
    virtual HWND GetParentHandle();
    virtual void Resize();
    virtual bool CanResize(int& newWidth, int& newHeight);
    virtual bool CanAutoSize(int& newWidth, int& newHeight);
    void AdjustSize();
    virtual void DoContextPopup(POINT mousePos, bool& handled);
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, int x, int y);
    virtual void VisibleChanging() {}
    virtual bool IsWindowed() const { return false; }

protected:
    virtual std::string GetText() const { return FText; }
    virtual void TextChanged(const std::string& value);
    void Notification(TComponent* component, TOperation operation) override;
    virtual void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight) {}
    void DoConstraints(int& width, int& height);
    void SendCancelMode();
    void FontChanged(TObject* sender);
    virtual void UpdateBoundsRect(const RECT& r);
    void InvalidateControl(bool isVisible, bool isOpaque);

    friend class TWinControl;
    friend class TControlCanvas;
    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    POINT FAnchorRules{0, 0};
    POINT FOriginalParentSize{0, 0};
    bool FAnchorMove = false;
    TSizeConstraints FConstraints;
    bool FAutoSize = false;
    bool FVisible = true;
    bool FEnabled = true;
    TControlStyle FControlStyle;
    TControlState FControlState;
    std::string FText;
    TFont FFont;
    bool FParentFont = true;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = crDefault;
    TPopupMenu* FPopupMenu = nullptr;
    int FHelpContext = 0;
    TDragMode FDragMode = dmManual;

private:
    void HandleMouseDown(TMessage& message, TMouseButton button, TShiftState shift);
    void HandleMouseUp(TMessage& message, TMouseButton button);
};

// ---- TWinControl ----
class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // A control living inside a window that is no control (a host window).
    static TWinControl* CreateParented(const TClassInfo& cls, HWND parentWindow);

    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND value);
    void RecreateWnd();
    void DestroyHandle();

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int index) const { return FControls[size_t(index)]; }
    void InsertControl(TControl* control);  // through VclHookPoints().InsertControl
    static void DefaultInsertControl(TWinControl& parent, TControl* control);
    void RemoveControl(TControl* control);
    bool ContainsControl(TControl* control) const;
    // The child control at a point of the client area (visible and enabled ones unless
    // allowDisabled); windowed children only when allowWinControls.
    TControl* ControlAtPos(POINT pos, bool allowDisabled, bool allowWinControls = false);
    void Broadcast(TMessage& message);
    void NotifyControls(UINT msg);

    // Alignment.
    void DisableAlign();
    void EnableAlign();
    void Realign();
    bool AlignDisabled() const { return FAlignLevel != 0; }
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    virtual void AdjustClientRect(RECT& rect);
    RECT ClientRect() override;
    POINT ClientOrigin() override;

    // Focus and tab order.
    virtual bool CanFocus();
    bool Focused();
    virtual void SetFocus();
    int TabOrder();
    void SetTabOrder(int value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    void GetTabOrderList(std::vector<TWinControl*>& list);
    TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent);
    void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);
    void SelectFirst();

    TBrush& Brush() { return FBrush; }
    bool Showing() const { return FShowing; }
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool value) { FDoubleBuffered = value; }
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool value);
    bool ParentBackground() const { return FControlStyle.Contains(csParentBackground); }
    void SetParentBackground(bool value);

    void Invalidate() override;
    void Repaint() override;
    void Update() override;
    void SetBounds(int left, int top, int width, int height) override;
    void PaintTo(HDC dc, int x, int y);
    bool IsWindowed() const override { return true; }

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseWheelEvent OnMouseWheel;

    // Used by the form toolkit's own classes.
    void DefaultHandler(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void WndProc(TMessage& message) override;
    void MainWndProc(TMessage& message);
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& params);
    virtual void CreateHandle();
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    virtual void PaintWindow(HDC dc);
    void PaintHandler(TMessage& message);
    void PaintControls(HDC dc, TControl* first);
    virtual void AlignControls(TControl* control, RECT& rect);
    void UpdateShowing();
    void UpdateControlState();
    virtual void ShowControl(TControl* control);
    void SetZOrder(bool topMost);
    void InvalidateChildRect(const RECT& rect, bool erase);
    virtual bool DoKeyDown(TMessage& message);
    virtual bool DoKeyUp(TMessage& message);
    virtual bool DoKeyPress(TMessage& message);
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char16_t& key);
    virtual void DoEnter();
    virtual void DoExit();
    virtual bool DoMouseWheel(TShiftState shift, int delta, POINT pos);
    bool IsControlMouseMsg(TMessage& message);
    // A modal form's cancel or the capture gone elsewhere, passed on to the windowless child that
    // holds the mouse through this window: it ends what the press began, as Escape would.
    void PassMouseLoss(const TMessage& message);
    std::vector<TWinControl*>& TabList() { return FTabList; }
    TWinControl* FindControlOfWindow(HWND hwnd);
    HDC GetDeviceContext(HWND& windowHandle) override;
    // The window made for this control (from its first message on).
    void TakeHandle(HWND hwnd);
    void RequestAlign();

    void SetParent(TWinControl* parent) override;

protected:
    void UpdateBoundsRect(const RECT& r) override;
    void TextChanged(const std::string& value) override;
    std::string GetText() const override;
    void Loaded() override;
    void ReadState();
    void UpdateBounds();
    void RemoveFocus(bool removing);
    void AlignControl(TControl* control);
    void SetChildOrder(TComponent* child, int order) override;

    friend class TControl;
    HWND FHandle = nullptr;
    WNDPROC FDefWndProc = nullptr;
    WNDPROC FObjectInstance = nullptr;
    HWND FParentWindow = nullptr;
    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
    int FAlignLevel = 0;
    int FBorderWidth = 0;
    TBrush FBrush;
    bool FShowing = false;
    bool FTabStop = false;
    bool FDoubleBuffered = false;
    // What the last double-buffered paints drew, kept for the next one, which paints only the
    // invalid area into it; made anew when the client size changes.
    HBITMAP FPaintBuffer = nullptr;
    SIZE FPaintBufferSize{0, 0};
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    POINT FDesignSize{0, 0};

private:
    void InsertOwnControl(TControl* control);
    void WMPaint(TMessage& message);
    void FreePaintBuffer();
    void WMSetCursor(TMessage& message);
    void CNKeyDown(TMessage& message);
    void CNChar(TMessage& message);
};

// ---- TCustomControl, TGraphicControl ----
class TControlCanvas : public TCanvas {
public:
    TControlCanvas();
    ~TControlCanvas() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TControl* Control() const { return FControl; }
    void SetControl(TControl* control);
    // Gives the DC back to its window (canvases outside a paint keep one until then).
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    TControl* FControl = nullptr;
    HDC FDeviceContext = nullptr;
    HWND FWindowHandle = nullptr;
};

// Gives back the DCs canvases took outside painting (done after every message of a window).
void FreeDeviceContexts();
// Paints into a windowed control's device context what its parent shows under it, background and
// picture, as though the control were not there: the erasing of a control its parent shows through.
void DrawParentBackground(TWinControl& control, HDC dc);

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TCanvas& Canvas() { return *FCanvas; }
    void PaintWindow(HDC dc) override;

protected:
    virtual void Paint() {}
    TControlCanvas* FCanvas;
};

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TCanvas& Canvas() { return *FCanvas; }
    void Dispatch(TMessage& message) override;

protected:
    virtual void Paint() {}
    TControlCanvas* FCanvas;
};

// The control holding the mouse (a windowless one through its parent's window).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// The windowless control holding the mouse through its parent's window (nil when none).
TControl* CapturedWindowlessControl();
// Whether the message takes the mouse from a control whose left-button press no release will
// end: a cancel of the mode (a modal form starting), or the capture gone elsewhere while the
// button is still down. On a release the capture goes first with the button already up.
bool LosesHeldMouse(const TMessage& message);

// The control of a window made by the form toolkit; nil for other windows.
TWinControl* FindControl(HWND hwnd);
// The control at a screen point: the deepest windowed control's child under it.
TControl* FindDragTarget(POINT pos, bool allowDisabled);
TControl* FindVCLWindow(POINT pos);
// The form a control belongs to (nil when it has none); ValidParentForm raises EInvalidOperation
// "Control '<name>' has no parent form".
TCustomForm* GetParentForm(TControl* control);
TCustomForm* ValidParentForm(TControl* control);

namespace velmora::vcl {
// How scripts choose an item of a control by its text (list boxes, check boxes, combo boxes):
// control classes register a chooser, found for the control's class or its nearest ancestor.
using TItemChooser = std::function<bool(TControl& control, const std::string& item, std::string& error)>;
void RegisterItemChooser(const TClassInfo& cls, TItemChooser chooser);
// Takes a class's chooser back: code that can be unloaded (the module) does so before it goes.
void UnregisterItemChooser(const TClassInfo& cls);
// False with a reason when the control has no chooser or no such item.
bool ChooseItem(TControl& control, const std::string& item, std::string& error);
// How scripts read the items of a control (a list's rows, a combo box's list), in order.
using TItemLister = std::function<std::vector<std::string>(TControl& control)>;
void RegisterItemLister(const TClassInfo& cls, TItemLister lister);
void UnregisterItemLister(const TClassInfo& cls);
// False with a reason when the control's class registered no lister.
bool ListItems(TControl& control, std::vector<std::string>& items, std::string& error);
}  // namespace velmora::vcl

// Drag and drop within the program.
class TDragObject : public TObject {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    virtual TCursor GetDragCursor(bool accepted, int x, int y) { return accepted ? crDrag : crNoDrop; }
    TControl* Control = nullptr;
    POINT DragPos{0, 0};
    TControl* DragTarget = nullptr;
};
// The drag in progress (nil when none).
TDragObject* DragObject();
void CancelDrag();
