// TWinControl: its window (creation, procedure, destruction), children, showing, painting of
// itself and its windowless children, and the canvas of controls.
#include "platform/vcl/Controls.h"

#include "platform/gdi/Surface.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclHookPoints.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

using namespace velmora;

const TClassInfo TWinControl::Class = ClassInfoOf<TWinControl>("TWinControl", &TControl::Class);
const TClassInfo TCustomControl::Class = ClassInfoOf<TCustomControl>("TCustomControl", &TWinControl::Class);
const TClassInfo TControlCanvas::Class = ClassInfoOf<TControlCanvas>("TControlCanvas", &TCanvas::Class);

namespace {

// Name of the window property that leads from a window back to its control. TakeHandle sets it,
// FindControl reads it and DestroyWindowHandle removes it.
constexpr const char16_t* ControlProp = u"VelmoraControl";

// The control whose window is being made: its first messages arrive before the window knows it.
TWinControl* CreationControl = nullptr;

LRESULT InitWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The canvases that hold a device context of their own at the moment. TControlCanvas enters and
// removes itself; FreeDeviceContexts empties the list after a message.
std::set<TControlCanvas*>& CanvasList() {
    static std::set<TControlCanvas*> list;
    return list;
}

std::u16string Wide(const std::string& s) { return rtl::Utf8ToUtf16(s); }

// The dialog keys of the key press being handled, handed round the children, each with the
// control handing it, innermost last (user-interface thread only): one coming back to its control
// is not handed again.
std::vector<std::pair<const TWinControl*, WPARAM>>& DialogKeysHandedRound() {
    static std::vector<std::pair<const TWinControl*, WPARAM>> handing;
    return handing;
}

// A key press is a round of its own, also one taken from the queue while an earlier press's
// handler pumps messages (a second Enter while the first one's transaction starts): the earlier
// round is set aside until the new press is handled.
class TDialogKeyRound {
public:
    // The shared list starts empty for this press, so a control already asked in the outer round
    // can be asked again. The destructor puts the outer list back, also when a handler throws.
    TDialogKeyRound() : FOuter(std::exchange(DialogKeysHandedRound(), {})) {}
    ~TDialogKeyRound() { DialogKeysHandedRound() = std::move(FOuter); }
    TDialogKeyRound(const TDialogKeyRound&) = delete;
    TDialogKeyRound& operator=(const TDialogKeyRound&) = delete;

private:
    std::vector<std::pair<const TWinControl*, WPARAM>> FOuter;
};

// A region handle for the length of one call.
struct TRgnHolder {
    // GetUpdateRgn fills a region that already exists, so an empty one is made first.
    HRGN Handle = CreateRectRgn(0, 0, 0, 0);
    TRgnHolder() = default;
    TRgnHolder(const TRgnHolder&) = delete;
    TRgnHolder& operator=(const TRgnHolder&) = delete;
    ~TRgnHolder() { DeleteObject(Handle); }
};

}  // namespace

TWinControl* FindControl(HWND hwnd) {
    // DefaultHandler passes in message parameters that need not be windows: for WM_NOTIFY it is a
    // pointer to a structure. IsWindow turns such values away before the property is read, and a
    // window without the property gives null.
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    return static_cast<TWinControl*>(GetPropW(hwnd, ControlProp));
}

namespace {
// Procedure of the registered classes, in use only until the window's first message. It ties the
// window to the waiting control, swaps in the control's own procedure and passes the same message
// on, so the control misses nothing.
LRESULT InitWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TWinControl* control = CreationControl;
    if (!control) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Cleared before the message is handled, because handling it may create another window, which
    // must not be given to this control.
    CreationControl = nullptr;
    control->TakeHandle(hwnd);
    // The procedure is read back after TakeHandle replaced it, so this call already goes to
    // MainWndProc by way of FObjectInstance.
    return CallWindowProcW(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWL_WNDPROC)), hwnd, message, wParam, lParam);
}
}  // namespace

void TWinControl::TakeHandle(HWND hwnd) {
    FHandle = hwnd;
    SetWindowLongPtrW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FObjectInstance));
    SetPropW(hwnd, ControlProp, this);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
    // Turns a call from the window system into a method call on this object. The lambda holds
    // this, so the instance must outlive the window and is freed last in the destructor.
    FObjectInstance = win::MakeObjectInstance([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        TMessage m{msg, wParam, lParam, 0};
        MainWndProc(m);
        return m.Result;
    });
    FBrush.SetColor(FColor);
}

// The order matters: the focus leaves and the parent lets go while the window still exists, then
// the window is destroyed, then the children are deleted, and last the procedure the window was
// calling is freed.
TWinControl::~TWinControl() {
    Destroying();
    if (FParent) {
        RemoveFocus(true);
        FParent->RemoveControl(this);
    }
    if (FHandle) DestroyWindowHandle();
    FreePaintBuffer();
    while (!FControls.empty()) {
        TControl* child = FControls.back();
        // Removing the child first clears its FParent, so its own destructor does not come back to
        // this control's lists.
        RemoveControl(child);
        delete child;
    }
    win::FreeObjectInstance(FObjectInstance);
}

TWinControl* TWinControl::CreateParented(const TClassInfo& cls, HWND parentWindow) {
    if (!cls.CreateComponent) return nullptr;
    auto* control = dynamic_cast<TWinControl*>(cls.CreateComponent(nullptr));
    if (control) control->SetParentWindow(parentWindow);
    return control;
}

// Every window message enters the control here. Exceptions derived from std::exception end here
// and go to the application instead of passing through the window system, and on both ways out the
// device contexts borrowed for drawing are returned.
void TWinControl::MainWndProc(TMessage& message) {
    try {
        WindowProc(message);
    } catch (const std::exception& e) {
        FreeDeviceContexts();
        Application()->HandleException(this, e);
        return;
    }
    FreeDeviceContexts();
}

HWND TWinControl::Handle() {
    HandleNeeded();
    return FHandle;
}

// The parent's window comes first, because CreateParams needs its handle; the calls climb until
// they meet a window that exists or a control without a parent. CreateHandle tests FHandle again,
// in case making the parent's window made this one too.
void TWinControl::HandleNeeded() {
    if (FHandle) return;
    if (FParent) FParent->HandleNeeded();
    CreateHandle();
}

// Describes the window from the control's fields. WS_VISIBLE is not among the styles: a new window
// stays hidden until UpdateShowing sends CM_SHOWINGCHANGED.
void TWinControl::CreateParams(TCreateParams& params) {
    params = TCreateParams{};
    params.Caption = FText;
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FControlStyle.Contains(csAcceptsControls)) {
        params.Style |= WS_CLIPCHILDREN;
        params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    // At design time the window stays enabled whatever FEnabled says, so it still receives the
    // mouse.
    if (!FComponentState.Contains(csDesigning) && !FEnabled) params.Style |= WS_DISABLED;
    if (FTabStop) params.Style |= WS_TABSTOP;
    params.X = FLeft;
    params.Y = FTop;
    params.Width = FWidth;
    params.Height = FHeight;
    params.WndParent = FParent ? FParent->Handle() : FParentWindow;
    params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    params.WindowClass.lpfnWndProc = DefWindowProcW;
    params.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No class brush is needed, as WM_ERASEBKGND is answered in Dispatch with FBrush.
    params.WindowClass.hbrBackground = nullptr;
    params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // Only a child window needs a parent. If the style has lost WS_CHILD, the window may be made
    // without one.
    if (!params.WndParent && (params.Style & WS_CHILD) && !FParentWindow)
        throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    // The class is registered with InitWndProc, so the procedure asked for in params is kept here
    // as the one DefaultHandler calls. It must be set before the window exists, since messages
    // arrive during creation.
    FDefWndProc = params.WindowClass.lpfnWndProc;
    const std::u16string className = Wide(params.WinClassName);
    WNDCLASSW existing;
    const bool registered = GetClassInfoW(nullptr, className.c_str(), &existing);
    // A class of this name with another procedure is replaced. Its windows would never pass
    // through InitWndProc, and FHandle would stay null.
    if (!registered || existing.lpfnWndProc != InitWndProc) {
        if (registered) UnregisterClassW(className.c_str(), nullptr);
        WNDCLASSW wc = params.WindowClass;
        wc.lpfnWndProc = InitWndProc;
        wc.lpszClassName = className.c_str();
        RegisterClassW(&wc);
    }
    CreationControl = this;
    try {
        CreateWindowHandle(params);
    } catch (...) {
        // A control left waiting here would be tied to the next window that starts in InitWndProc.
        CreationControl = nullptr;
        throw;
    }
    CreationControl = nullptr;
    // FHandle is filled in by TakeHandle during the creation call, so null here means that no
    // window came about.
    if (!FHandle) throw EOutOfResources("Error creating window");
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    const std::u16string className = Wide(params.WinClassName);
    const std::u16string caption = Wide(params.Caption);
    // The returned handle is not needed: InitWndProc has already stored it in the control.
    CreateWindowExW(params.ExStyle, className.c_str(), caption.c_str(), params.Style, params.X, params.Y, params.Width,
                    params.Height, params.WndParent, nullptr, nullptr, params.Param);
}

void TWinControl::CreateHandle() {
    if (FHandle) return;
    CreateWnd();
    SetPropW(FHandle, ControlProp, this);
    UpdateBounds();
    // Children that already have windows are raised one after another, so the last in FControls
    // ends on top. This matches ControlAtPos, which searches from the back of the list.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FHandle)
            SetWindowPos(w->FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    // Children go first, each through its own DestroyWnd, instead of having their windows swept
    // away with this one.
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
    DestroyWnd();
}

void TWinControl::DestroyWnd() {
    // The text lives in the control again.
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    FControlState.Include(csDestroyingHandle);
    HWND handle = FHandle;
    if (handle) {
        // From here on FindControl no longer finds the control, so messages sent while the window
        // is destroyed are not passed to it as a child.
        RemovePropW(handle, ControlProp);
        ::DestroyWindow(handle);
    }
    FHandle = nullptr;
    // The next window starts hidden. Were this left true, UpdateShowing would see no change and
    // never show it.
    FShowing = false;
    FreePaintBuffer();
    FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::RecreateWnd() {
    // Without a window there is nothing to renew: the next CreateParams reads the changed fields
    // anyway.
    if (FHandle) Perform(CM_RECREATEWND);
}

void TWinControl::SetParentWindow(HWND value) {
    if (FParent || FParentWindow == value) return;
    // Only a child window moves to another parent as it is. A window of its own (no parent window
    // yet) was made with the styles of one, and one taken out becomes one: either is made anew, in
    // its new place, at the bounds the control keeps.
    if (FHandle && FParentWindow && value) {
        ::SetParent(FHandle, value);
        // The window keeps its place on the screen: the control's bounds follow it.
        UpdateBounds();
    } else {
        DestroyHandle();
    }
    // Set before UpdateControlState, which reads it to decide whether a window can be shown, and
    // CreateParams, which takes it as the parent.
    FParentWindow = value;
    UpdateControlState();
}

void TWinControl::UpdateBounds() {
    if (!FHandle) return;
    RECT r;
    GetWindowRect(FHandle, &r);
    HWND parentHandle = GetParent(FHandle);
    // A child's bounds are kept in its parent's client coordinates. With the parent's client area
    // at (100, 200) on the screen, a window from (110, 220) to (210, 260) gives (10, 20) to (110,
    // 60). The style is tested because GetParent also returns the owner of a window that is no
    // child.
    if ((GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD) && parentHandle) {
        POINT pts[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(nullptr, parentHandle, pts, 2);
        r = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    }
    UpdateBoundsRect(r);
}

void TWinControl::UpdateBoundsRect(const RECT& r) { TControl::UpdateBoundsRect(r); }

void TWinControl::SetBounds(int left, int top, int width, int height) {
    if (!FComponentState.Contains(csLoading)) {
        DoConstraints(width, height);
        // If CanResize refuses, only the size falls back to the old one; a change of position
        // still goes ahead.
        if ((width != FWidth || height != FHeight) && !CanResize(width, height)) {
            width = FWidth;
            height = FHeight;
        }
    }
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    // With a window that is not minimized the fields are not written here. SetWindowPos brings
    // WM_WINDOWPOSCHANGED, and UpdateBounds then reads back the place the window really got.
    if (FHandle && !IsIconic(FHandle)) {
        SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // Compared before the fields are overwritten, as afterwards no difference would be left to
        // see.
        const bool sized = width != FWidth || height != FHeight;
        FLeft = left;
        FTop = top;
        FWidth = std::max(0, width);
        FHeight = std::max(0, height);
        if (FHandle) UpdateBounds();
        // Without a window no size message will come: the children follow now.
        if (sized && !FHandle && !FComponentState.Contains(csLoading)) Realign();
    }
    UpdateAnchorRules();
    RequestAlign();
}

void TWinControl::RequestAlign() {
    if (FParent) FParent->AlignControl(this);
}

RECT TWinControl::ClientRect() {
    if (!FHandle) return TControl::ClientRect();
    RECT r;
    GetClientRect(FHandle, &r);
    return r;
}

POINT TWinControl::ClientOrigin() {
    // A control with a parent but no window has its origin worked out without making one. With
    // neither, Handle() below creates the window.
    if (!FHandle && FParent) return TControl::ClientOrigin();
    POINT p{0, 0};
    ::ClientToScreen(Handle(), &p);
    return p;
}

std::string TWinControl::GetText() const { return FText; }

void TWinControl::TextChanged(const std::string& value) {
    FText = value;
    if (FHandle) {
        const std::u16string wide = Wide(value);
        // The text goes straight to the default procedure. Sent as an ordinary WM_SETTEXT it would
        // come back through Dispatch, and CM_TEXTCHANGED would be sent twice.
        CallWindowProcW(FDefWndProc, FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    Perform(CM_TEXTCHANGED);
}

void TWinControl::SetParent(TWinControl* parent) {
    if (FParent == parent) return;
    // The focus is given up while the control is still attached, since the form is found through
    // the chain of parents.
    if (FParent && !parent) RemoveFocus(false);
    TControl::SetParent(parent);
    // A window can only move into a parent that has one. Otherwise it is destroyed, to be made
    // again under the new parent when it is needed.
    if (FHandle && parent) {
        if (parent->FHandle) ::SetParent(FHandle, parent->FHandle);
        else DestroyHandle();
    } else if (FHandle && !parent && !FParentWindow) {
        DestroyHandle();
    }
    UpdateControlState();
}

// Insertion goes through a replaceable hook; DefaultInsertControl takes the same arguments and
// leads back to InsertOwnControl.
void TWinControl::InsertControl(TControl* control) { VclHookPoints().InsertControl(*this, control); }

void TWinControl::DefaultInsertControl(TWinControl& parent, TControl* control) { parent.InsertOwnControl(control); }

void TWinControl::InsertOwnControl(TControl* control) {
    if (!control) return;
    if (control->FParent == this) return;
    control->ValidateContainer(this);
    // A container refuses what it cannot hold before anything changes.
    ValidateInsert(control);
    Perform(CM_CONTROLLISTCHANGING, reinterpret_cast<WPARAM>(control), 1);
    FControls.push_back(control);
    // A new control goes to the end of both lists, so it is last in the tab order and on top of
    // its siblings.
    if (auto* w = dynamic_cast<TWinControl*>(control)) FTabList.push_back(w);
    // Must be set before the messages below: their handlers read the parent's settings through it.
    control->FParent = this;
    if (!control->FComponentState.Contains(csReading)) {
        control->Perform(CM_PARENTCOLORCHANGED);
        control->Perform(CM_PARENTFONTCHANGED);
        control->Perform(CM_PARENTSHOWHINTCHANGED);
        control->Perform(CM_PARENTCTL3DCHANGED);
        control->Perform(CM_PARENTBACKGROUNDCHANGED);
        if (auto* w = dynamic_cast<TWinControl*>(control)) {
            // The window is moved under this one before UpdateControlState can show it, so it does
            // not appear in its old place.
            if (w->FHandle && FHandle) ::SetParent(w->FHandle, FHandle);
            w->UpdateControlState();
        } else if (FHandle) {
            control->Invalidate();
        }
        AlignControl(control);
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
    // In both notices 1 stands for a control that was added; RemoveControl sends 0.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
    auto it = std::find(FControls.begin(), FControls.end(), control);
    if (it == FControls.end()) return;
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
    Perform(CM_CONTROLLISTCHANGING, reinterpret_cast<WPARAM>(control), 0);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        w->RemoveFocus(true);
        // A control that is being destroyed takes down its own window in its destructor, so only a
        // control that lives on loses it here.
        if (w->FHandle && !w->FComponentState.Contains(csDestroying)) w->DestroyHandle();
        std::erase(FTabList, w);
    } else if (FHandle) {
        // The area has to be invalidated while the control still has a parent, because a
        // windowless control is drawn on the parent's window.
        control->InvalidateControl(control->FVisible, false);
    }
    // Searched for again, because the messages sent above may have changed the list and made the
    // first iterator invalid.
    FControls.erase(std::find(FControls.begin(), FControls.end(), control));
    control->FParent = nullptr;
    if (!FComponentState.Contains(csDestroying)) Realign();
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
}

// A control counts as containing itself. Null gives false, as does a chain of parents that ends
// without meeting this control.
bool TWinControl::ContainsControl(TControl* control) const {
    while (control && control != this) control = control->Parent();
    return control == this;
}

TControl* TWinControl::ControlAtPos(POINT pos, bool allowDisabled, bool allowWinControls) {
    // Searched from the back because PaintControls draws from the front: the last control is the
    // topmost. The position is in this control's client coordinates.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        if (!allowWinControls && c->IsWindowed()) continue;
        if (!c->FVisible || (!allowDisabled && !c->FEnabled)) continue;
        const RECT r = c->BoundsRect();
        if (!PtInRect(&r, pos)) continue;
        // A control may leave a point of its rectangle to what lies below it.
        const POINT local{pos.x - c->FLeft, pos.y - c->FTop};
        // The point is sent relative to the child: position (50, 30) over a child at (40, 10)
        // becomes (10, 20). An answer of 0 lets the search go on to the controls below.
        if (c->Perform(CM_HITTEST, 0, MAKELONG(WORD(int16_t(local.x)), WORD(int16_t(local.y)))) == 0) continue;
        return c;
    }
    return nullptr;
}

TWinControl* TWinControl::FindControlOfWindow(HWND hwnd) { return FindControl(hwnd); }

void TWinControl::Broadcast(TMessage& message) {
    // A copy is walked, since a handler may add or remove controls. The first child that sets
    // Result ends the round, which is how a dialog key stops at the control that used it.
    for (TControl* c : std::vector<TControl*>(FControls)) {
        c->WindowProc(message);
        if (message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT msg) {
    TMessage m{msg, 0, 0, 0};
    // Unlike Broadcast, this does not look at Result, so no child can stop the notice from
    // reaching the rest.
    for (TControl* c : std::vector<TControl*>(FControls)) c->WindowProc(m);
}

void TWinControl::SetBorderWidth(int value) {
    if (FBorderWidth == value) return;
    FBorderWidth = value;
    if (FHandle)
        SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    Realign();
}

void TWinControl::SetCtl3D(bool value) {
    if (FCtl3D == value) return;
    FCtl3D = value;
    // A value set directly stops the control from following its parent.
    FParentCtl3D = false;
    Perform(CM_CTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
    if (FParentCtl3D == value) return;
    FParentCtl3D = value;
    if (FParent && value) Perform(CM_PARENTCTL3DCHANGED);
}

void TWinControl::SetParentBackground(bool value) {
    if (ParentBackground() == value) return;
    FControlStyle.Set(csParentBackground, value);
    Perform(CM_PARENTBACKGROUNDCHANGED);
}

// ---- Showing ----

void TWinControl::UpdateShowing() {
    // A child shows with its own visibility: a parent that hides hides its window with it.
    const bool showing = FVisible || FComponentState.Contains(csDesigning);
    if (showing) {
        // The window and those of the children are made ready before this one is shown.
        HandleNeeded();
        for (TControl* c : std::vector<TControl*>(FControls))
            if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowing();
    }
    if (FHandle && FShowing != showing) {
        // Set before the message, because the handler of CM_SHOWINGCHANGED reads it to choose
        // between showing and hiding. If the handler throws, the old value returns, so a later
        // call tries again.
        FShowing = showing;
        try {
            Perform(CM_SHOWINGCHANGED);
        } catch (...) {
            FShowing = !showing;
            throw;
        }
    }
}

void TWinControl::UpdateControlState() {
    TWinControl* c = this;
    while (c->FParent) {
        c = c->FParent;
        // Under a hidden ancestor nothing is done yet: when that ancestor is shown, its
        // UpdateShowing goes down through its children and reaches this control.
        if (!c->FShowing) return;
    }
    if (c->FParentWindow || dynamic_cast<TCustomForm*>(c) || c == this) UpdateShowing();
}

void TWinControl::ShowControl(TControl* control) {
    if (FParent) FParent->ShowControl(this);
}

void TWinControl::SetZOrder(bool topMost) {
    if (!FParent) return;
    auto& list = FParent->FControls;
    // The order in the parent's list is the stacking order, back of the list on top, so the
    // control is taken out and put in again at one end. The window, if any, is then moved to
    // match.
    std::erase(list, static_cast<TControl*>(this));
    if (topMost) list.push_back(this);
    else list.insert(list.begin(), this);
    if (FHandle) SetWindowPos(FHandle, topMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- Messages ----

void TWinControl::DefaultHandler(TMessage& message) {
    // Without a window there is no default procedure to call, so the message is handled as for a
    // windowless control.
    if (!FHandle) {
        TControl::DefaultHandler(message);
        return;
    }
    switch (message.Msg) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            // The control that asks answers for itself.
            if (TWinControl* child = FindControl(reinterpret_cast<HWND>(message.LParam))) {
                // Controls report to their parent window. The message is returned to the one it
                // concerns, moved up by CN_BASE, so that each control can handle its own
                // notifications.
                message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
                return;
            }
            break;
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
            // LParam is 0 for a menu command or for the window's own scroll bar; no child is
            // concerned then, and the default procedure gets the message.
            if (message.LParam) {
                if (TWinControl* child = FindControl(reinterpret_cast<HWND>(message.LParam)); child && child != this) {
                    message.Result = child->Perform(CN_BASE + message.Msg, message.WParam, message.LParam);
                    return;
                }
            }
            break;
        default: break;
    }
    message.Result = CallWindowProcW(FDefWndProc, FHandle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_SETFOCUS:
            if (TCustomForm* form = GetParentForm(this)) {
                // If the form refuses the change, the message ends here and the control never
                // handles it.
                if (!form->SetFocusedControl(this)) return;
            }
            break;
        case WM_KILLFOCUS:
            // While csFocusing is set, the loss of focus is not passed on.
            if (FControlState.Contains(csFocusing)) return;
            break;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED: PassMouseLoss(message); break;
        case WM_NCHITTEST:
            TControl::WndProc(message);
            // A window that lets the mouse through would get no mouse messages for the windowless
            // controls on it. Over one of these it answers HTCLIENT, so the messages come here and
            // can be handed on.
            if (message.Result == HTTRANSPARENT) {
                POINT pt{message.XPos(), message.YPos()};
                if (ControlAtPos(ScreenToClient(pt), false)) message.Result = HTCLIENT;
            }
            return;
        default:
            if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MOUSELAST && !Dragging()) {
                // Taken first: what the windowless control does with the message (a menu whose item
                // frees this control) may leave nothing of this one to read after.
                HWND handle = FHandle;
                if (IsControlMouseMsg(message)) {
                    // Right-button releases still make their context menu.
                    if (message.Result == 0 && handle) DefWindowProcW(handle, message.Msg, message.WParam, message.LParam);
                    return;
                }
            } else if (message.Msg >= WM_KEYFIRST && message.Msg <= WM_KEYLAST && Dragging()) {
                return;
            }
            break;
    }
    TControl::WndProc(message);
}

bool TWinControl::IsControlMouseMsg(TMessage& message) {
    TControl* control = nullptr;
    // While this window holds the mouse, the control that captured it gets the message wherever
    // the pointer is, so a drag that leaves the control is not lost. Otherwise the enabled control
    // under the pointer gets it.
    if (FHandle && GetCapture() == FHandle) {
        TControl* captured = CapturedWindowlessControl();
        if (captured && captured->Parent() == this) control = captured;
    } else {
        control = ControlAtPos(POINT{message.XPos(), message.YPos()}, false);
    }
    if (!control) return false;
    // Moves the point into the child's coordinates: (120, 45) over a child at (100, 40) becomes
    // (20, 5). The signed 16-bit casts keep negative values, which occur when the captured mouse
    // is left of or above the child.
    const int x = message.XPos() - control->Left(), y = message.YPos() - control->Top();
    message.Result = control->Perform(message.Msg, message.WParam, MAKELONG(WORD(int16_t(x)), WORD(int16_t(y))));
    return true;
}

void TWinControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_PAINT: WMPaint(message); return;
        case WM_ERASEBKGND: {
            HDC dc = reinterpret_cast<HDC>(message.WParam);
            RECT r = ClientRect();
            ::FillRect(dc, &r, FBrush.Handle());
            message.Result = 1;
            return;
        }
        case WM_SETCURSOR: WMSetCursor(message); return;
        case WM_WINDOWPOSCHANGED: {
            const auto* wp = reinterpret_cast<const WINDOWPOS*>(message.LParam);
            const bool framed = wp && (wp->flags & SWP_FRAMECHANGED);
            if (framed) Realign();
            // This is where FLeft, FTop, FWidth and FHeight catch up with the window, whether
            // SetBounds, the user or the system moved it.
            UpdateBounds();
            DefaultHandler(message);
            if (wp && (!(wp->flags & SWP_NOSIZE) || framed)) {
                Realign();
                // Resize is meant for a change of size alone; a new frame only realigns the
                // children.
                if (!(wp->flags & SWP_NOSIZE)) Resize();
            }
            return;
        }
        case WM_SIZE:
            // The children are not realigned here, because WM_WINDOWPOSCHANGED has that task; its
            // default handling is what sends WM_SIZE.
            DefaultHandler(message);
            return;
        case WM_SETTEXT: {
            const auto* in = reinterpret_cast<const char16_t*>(message.LParam);
            FText = in ? rtl::Utf16ToUtf8(in) : std::string();
            DefaultHandler(message);
            Perform(CM_TEXTCHANGED);
            return;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (!DoKeyDown(message)) DefaultHandler(message);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (!DoKeyUp(message)) DefaultHandler(message);
            return;
        case WM_CHAR:
            if (!DoKeyPress(message)) DefaultHandler(message);
            return;
        case WM_MOUSEWHEEL: {
            const POINT pt{message.XPos(), message.YPos()};
            // The high word is the signed turn of the wheel: 0xFF88 becomes -120, towards the
            // user.
            if (!DoMouseWheel(KeysToShiftState(LOWORD(message.WParam)), int16_t(HIWORD(message.WParam)), pt))
                DefaultHandler(message);
            else
                message.Result = 1;
            return;
        }
        case WM_CONTEXTMENU: {
            if (message.Result != 0) return;
            POINT pt{message.XPos(), message.YPos()};
            // A point of (-1, -1) means the menu was asked for from the keyboard. No child lies
            // under it, so the control answers for itself.
            if (pt.x != -1 || pt.y != -1) {
                TControl* child = ControlAtPos(ScreenToClient(pt), false);
                if (child) {
                    message.Result = child->Perform(WM_CONTEXTMENU, message.WParam, message.LParam);
                    if (message.Result != 0) return;
                }
            }
            TControl::Dispatch(message);
            return;
        }
        case WM_NCDESTROY:
            // Default handling comes first because it needs FHandle. The fields are then cleared
            // here as well, since the system also destroys this window along with its parent's.
            DefaultHandler(message);
            FHandle = nullptr;
            FShowing = false;
            return;
        case CN_KEYDOWN:
        case CN_SYSKEYDOWN: {
            const TDialogKeyRound round;
            CNKeyDown(message);
            return;
        }
        case CN_CHAR: CNChar(message); return;
        case CN_SYSCHAR:
            // Alt with a letter: the form's accelerators.
            if (!FComponentState.Contains(csDesigning) && message.WParam != VK_SPACE)
                if (TCustomForm* form = GetParentForm(this))
                    message.Result = form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
            return;
        case CM_CHILDKEY:
            // The key climbs from parent to parent, and each may set Result on the way. At the top
            // it ends as it is.
            if (FParent) FParent->WindowProc(message);
            return;
        case CM_DIALOGKEY: {
            // A child may send the key back up to its form (a host-form holder passes Tab on to
            // it): handed round again, the key would go through every order of such children.
            // Each control is asked once per key.
            auto& handing = DialogKeysHandedRound();
            const std::pair<const TWinControl*, WPARAM> key{this, message.WParam};
            // The key is part of the entry, so a different key sent in the same round still goes
            // to the children.
            if (std::find(handing.begin(), handing.end(), key) != handing.end()) return;
            handing.push_back(key);
            // The entry is removed on leaving, also when a child throws. Entries added further in
            // are gone by then, so the last one is this control's own.
            struct TDone {
                ~TDone() { DialogKeysHandedRound().pop_back(); }
            } done;
            Broadcast(message);
            return;
        }
        case CM_DIALOGCHAR:
            Broadcast(message);
            return;
        case CM_ENTER: DoEnter(); return;
        case CM_EXIT: DoExit(); return;
        case CM_FOCUSCHANGED: Broadcast(message); return;
        case CM_SHOWINGCHANGED:
            if (FHandle)
                SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                                 (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
            return;
        case CM_VISIBLECHANGED:
            if (!FVisible && FParent) RemoveFocus(false);
            if (!FComponentState.Contains(csDesigning) || FComponentState.Contains(csLoading)) UpdateControlState();
            return;
        case CM_ENABLEDCHANGED:
            // The focus is given up before the window is disabled, because a disabled window gets
            // no key input.
            if (!FEnabled && FParent) RemoveFocus(false);
            if (FHandle && !FComponentState.Contains(csDesigning)) EnableWindow(FHandle, FEnabled ? TRUE : FALSE);
            Invalidate();
            return;
        case CM_COLORCHANGED:
            FBrush.SetColor(FColor);
            NotifyControls(CM_PARENTCOLORCHANGED);
            Invalidate();
            return;
        case CM_FONTCHANGED:
            NotifyControls(CM_PARENTFONTCHANGED);
            Invalidate();
            return;
        case CM_SHOWHINTCHANGED: NotifyControls(CM_PARENTSHOWHINTCHANGED); return;
        case CM_CTL3DCHANGED:
            NotifyControls(CM_PARENTCTL3DCHANGED);
            // The window is made anew so that CreateParams can apply the changed setting to its
            // styles.
            RecreateWnd();
            return;
        case CM_PARENTCTL3DCHANGED:
            if (FParentCtl3D && FParent) {
                SetCtl3D(FParent->Ctl3D());
                // SetCtl3D has just cleared this, as it does for a value set directly, but this
                // value came from the parent.
                FParentCtl3D = true;
            }
            return;
        case CM_BORDERCHANGED:
            if (FHandle)
                SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                             SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
            Realign();
            Invalidate();
            return;
        case CM_RECREATEWND: {
            // Noted first, because DestroyHandle takes the window and its focus away. The new
            // window gets the focus back only if UpdateControlState made one.
            const bool wasFocused = Focused();
            DestroyHandle();
            UpdateControlState();
            if (wasFocused && FHandle) ::SetFocus(FHandle);
            return;
        }
        case CM_SYSCOLORCHANGE: NotifyControls(CM_SYSCOLORCHANGE); return;
        case CM_INVALIDATE:
            if (FHandle) {
                // The parents receive 1, so they pass the notice upwards without invalidating
                // their own windows. Only the control first asked, with 0, does that.
                if (FParent) FParent->Perform(CM_INVALIDATE, 1, 0);
                if (message.WParam == 0) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
            }
            return;
        default: break;
    }
    TControl::Dispatch(message);
}

void TWinControl::WMSetCursor(TMessage& message) {
    const HWND cursorWindow = reinterpret_cast<HWND>(message.WParam);
    const int hit = int16_t(LOWORD(uintptr_t(message.LParam)));
    if (cursorWindow == FHandle && hit == HTCLIENT) {
        // The cursor set for the whole screen wins, then that of the windowless control under the
        // mouse, then this control's own. crDefault means no choice was made at that step; if it
        // remains, the default procedure decides.
        TCursor cursor = Screen()->Cursor();
        if (cursor == crDefault) {
            POINT p;
            GetCursorPos(&p);
            TControl* control = ControlAtPos(ScreenToClient(p), false);
            if (control) cursor = control->Cursor();
            if (cursor == crDefault) cursor = FCursor;
        }
        if (cursor != crDefault) {
            ::SetCursor(Screen()->Cursors(cursor));
            message.Result = 1;
            return;
        }
    }
    DefaultHandler(message);
}

// ---- Painting ----

void TWinControl::WMPaint(TMessage& message) {
    // A device context in WParam means the caller decides where the drawing goes, so no buffer is
    // put between.
    if (!FDoubleBuffered || message.WParam) {
        PaintHandler(message);
        return;
    }
    // Only the invalid area is painted into the buffer (it is the buffer's clip, so the canvas's
    // ClipRect) and copied to the window; the rest of the buffer keeps the last paint.
    TRgnHolder invalid;
    // Must come before BeginPaint, which marks the window as valid and leaves the update region
    // empty.
    GetUpdateRgn(FHandle, invalid.Handle, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(FHandle, &ps);
    const RECT r = ClientRect();
    const SIZE size{std::max<LONG>(1, r.right), std::max<LONG>(1, r.bottom)};
    // A control being resized (a splitter dragged) keeps its buffer while it fits: only the
    // client area is ever painted or copied. A buffer that grows takes room to spare; one more
    // than twice the control's size is made anew at its size.
    const bool fits = FPaintBuffer && size.cx <= FPaintBufferSize.cx && size.cy <= FPaintBufferSize.cy;
    // A buffer 300 wide is kept for a control 160 wide, but made anew at 140, since twice 140 is
    // less than 300.
    if (!fits || size.cx * 2 < FPaintBufferSize.cx || size.cy * 2 < FPaintBufferSize.cy) {
        // Only a buffer that has become too small gets the reserve. Growing from 300 to 310
        // allocates 374, so the next 64 pixels of growth need no new bitmap.
        const LONG slack = FPaintBuffer && !fits ? 64 : 0;
        FreePaintBuffer();
        const SIZE allocated{size.cx + slack, size.cy + slack};
        FPaintBuffer = gdi::CreateSurfaceBitmap(allocated.cx, allocated.cy);
        FPaintBufferSize = allocated;
    }
    HDC memDC = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memDC, FPaintBuffer);
    SelectClipRgn(memDC, invalid.Handle);
    const RECT& area = ps.rcPaint;
    try {
        Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memDC), reinterpret_cast<LPARAM>(memDC));
        // With the memory context in WParam, PaintHandler draws into the buffer and does not call
        // BeginPaint a second time.
        TMessage inner{WM_PAINT, reinterpret_cast<WPARAM>(memDC), 0, 0};
        PaintHandler(inner);
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memDC, area.left, area.top,
               SRCCOPY);
    } catch (...) {
        // BeginPaint must be matched by EndPaint on this way out too, and the old bitmap goes back
        // before the context is deleted, so that the buffer can later be freed or selected again.
        EndPaint(FHandle, &ps);
        SelectObject(memDC, old);
        DeleteDC(memDC);
        throw;
    }
    EndPaint(FHandle, &ps);
    SelectObject(memDC, old);
    DeleteDC(memDC);
}

void TWinControl::FreePaintBuffer() {
    if (FPaintBuffer) DeleteObject(FPaintBuffer);
    FPaintBuffer = nullptr;
    FPaintBufferSize = SIZE{0, 0};
}

void TWinControl::PaintHandler(TMessage& message) {
    HDC dc = reinterpret_cast<HDC>(message.WParam);
    PAINTSTRUCT ps;
    const bool own = dc == nullptr;
    if (own) dc = BeginPaint(Handle(), &ps);
    try {
        bool anyOpaque = false;
        for (TControl* c : FControls)
            if (!c->IsWindowed() && c->FVisible && c->FControlStyle.Contains(csOpaque)) anyOpaque = true;
        // Areas that opaque windowless children cover completely are cut out before the control
        // paints itself. They are then drawn once instead of twice, which avoids flicker.
        if (!anyOpaque) {
            PaintWindow(dc);
        } else {
            const int saved = SaveDC(dc);
            int clip = SIMPLEREGION;
            for (TControl* c : FControls) {
                if (c->IsWindowed() || !c->FVisible || !c->FControlStyle.Contains(csOpaque)) continue;
                clip = ExcludeClipRect(dc, c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight);
                if (clip == NULLREGION) break;
            }
            if (clip != NULLREGION) PaintWindow(dc);
            // The cut-out areas must be open again before PaintControls, or the opaque children
            // could not draw there.
            RestoreDC(dc, saved);
        }
        PaintControls(dc, nullptr);
    } catch (...) {
        if (own) EndPaint(FHandle, &ps);
        throw;
    }
    if (own) EndPaint(FHandle, &ps);
}

void TWinControl::PaintWindow(HDC dc) {
    TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    // With the context in WParam, the default procedure of the window class draws into it.
    DefaultHandler(m);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
    auto it = FControls.begin();
    if (first) {
        it = std::find(FControls.begin(), FControls.end(), first);
        if (it == FControls.end()) it = FControls.begin();
    }
    for (; it != FControls.end(); ++it) {
        TControl* c = *it;
        if (c->IsWindowed() || !(c->FVisible || c->FComponentState.Contains(csDesigning))) continue;
        RECT r = c->BoundsRect();
        // Tested before the origin is moved, as the rectangle is in this control's coordinates.
        if (!RectVisible(dc, &r)) continue;
        if (FControlState.Contains(csPaintCopy)) c->FControlState.Include(csPaintCopy);
        const int saved = SaveDC(dc);
        // The child draws as if its top left corner were (0, 0). The clip is set after the shift,
        // so it is given in the child's coordinates and keeps the child within its bounds.
        OffsetViewportOrgEx(dc, c->FLeft, c->FTop, nullptr);
        IntersectClipRect(dc, 0, 0, c->FWidth, c->FHeight);
        try {
            c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        } catch (...) {
            RestoreDC(dc, saved);
            c->FControlState.Exclude(csPaintCopy);
            throw;
        }
        RestoreDC(dc, saved);
        c->FControlState.Exclude(csPaintCopy);
    }
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
    if (!FHandle) return;
    const int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, x, y, nullptr);
    IntersectClipRect(dc, 0, 0, FWidth, FHeight);
    FControlState.Include(csPaintCopy);
    Perform(WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
    // Child windows are not part of this control's own painting, so each is drawn here at its
    // place. The shifts add up: a child at (10, 20) in a control painted at (100, 50) starts at
    // (110, 70).
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FVisible) w->PaintTo(dc, w->FLeft, w->FTop);
    FControlState.Exclude(csPaintCopy);
    RestoreDC(dc, saved);
}

void TWinControl::Invalidate() { Perform(CM_INVALIDATE); }

void TWinControl::Repaint() {
    Invalidate();
    // UpdateWindow paints at once instead of waiting until the message queue is empty.
    Update();
}

void TWinControl::Update() {
    if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::InvalidateChildRect(const RECT& rect, bool erase) {
    if (FHandle) InvalidateRect(FHandle, &rect, erase);
}

// ---- TControlCanvas ----

TControlCanvas::TControlCanvas() = default;

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* control) {
    if (FControl == control) return;
    // The context belongs to the old control's window and has to be released before that control
    // is forgotten.
    FreeHandle();
    FControl = control;
}

void TControlCanvas::CreateHandle() {
    if (!FControl) {
        TCanvas::CreateHandle();
        return;
    }
    // The context is fetched on first use and kept until FreeHandle, which MainWndProc brings
    // about at the end of a message.
    if (!FDeviceContext) {
        FDeviceContext = FControl->GetDeviceContext(FWindowHandle);
        CanvasList().insert(this);
    }
    SetHandle(FDeviceContext);
}

void TControlCanvas::FreeHandle() {
    if (!FDeviceContext) return;
    // The canvas lets go of the context before it is released, so it cannot draw with a handle
    // that is no longer its own.
    SetHandle(nullptr);
    ReleaseDC(FWindowHandle, FDeviceContext);
    FDeviceContext = nullptr;
    CanvasList().erase(this);
}

void DrawParentBackground(TWinControl& control, HDC dc) {
    TWinControl* parent = control.Parent();
    if (!parent) return;
    const int saved = SaveDC(dc);
    // The parent draws in its own coordinates. For a control at (30, 40) the shift puts the
    // parent's point (30, 40) at the control's (0, 0), so the background lines up.
    OffsetViewportOrgEx(dc, -control.Left(), -control.Top(), nullptr);
    try {
        parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    } catch (...) {
        RestoreDC(dc, saved);
        throw;
    }
    RestoreDC(dc, saved);
}

void FreeDeviceContexts() {
    if (CanvasList().empty()) return;
    // A copy is walked because FreeHandle removes each canvas from the list.
    for (TControlCanvas* canvas : std::vector<TControlCanvas*>(CanvasList().begin(), CanvasList().end()))
        canvas->FreeHandle();
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), FCanvas(new TControlCanvas) {
    FCanvas->SetControl(this);
}

// The control is detached and its window destroyed here, while FCanvas still exists, since
// messages sent meanwhile may need it. The base destructor then finds no parent and no window and
// skips both steps.
TCustomControl::~TCustomControl() {
    Destroying();
    if (FParent) FParent->RemoveControl(this);
    if (FHandle) DestroyWindowHandle();
    delete FCanvas;
    FCanvas = nullptr;
}

void TCustomControl::PaintWindow(HDC dc) {
    // The canvas only borrows the context for the length of Paint. It is taken back on both ways
    // out and not released, as that is up to the caller.
    FCanvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        throw;
    }
    FCanvas->SetHandle(nullptr);
}

HDC TWinControl::GetDeviceContext(HWND& windowHandle) {
    // The window is returned along with the context, because ReleaseDC needs both. If there is no
    // window yet, it is created here.
    windowHandle = Handle();
    return GetDC(windowHandle);
}
