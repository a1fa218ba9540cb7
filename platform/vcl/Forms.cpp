// TCustomForm: window parameters of the border styles and icons, showing and positioning, the
// focus bookkeeping of its controls, dialog keys, modal runs, closing and deferred release.
#include "platform/vcl/Forms.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclHookPoints.h"
#include "platform/win/Clock.h"
#include "platform/win/Hooks.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>

using namespace velmora;

// Builds a form in two stages and runs it through window messages. The constructors set defaults,
// and AfterConstruction then reads the layout, fires OnCreate and applies a pending show. Property
// setters mostly store a value that CreateParams, Loaded or ShowingChanged turns into window state
// later, so most of them also work before a window exists. Focus changes share the global
// FocusCount and the Screen's focused form, which lets a nested change stop an outer one.
// ShowModal disables the thread's other windows and loops until FModalResult is set. Close,
// SetModalResult and CloseModal steer that loop through this one field.
const TClassInfo TScrollingWinControl::Class =
    ClassInfoOf<TScrollingWinControl>("TScrollingWinControl", &TWinControl::Class);
const TClassInfo TCustomForm::Class = ClassInfoOf<TCustomForm>("TCustomForm", &TScrollingWinControl::Class);
const TClassInfo TForm::Class = ClassInfoOf<TForm>("TForm", &TCustomForm::Class);
const TClassInfo TIcon::Class = ClassInfoOf<TIcon>("TIcon", &TPersistent::Class);

namespace {

// Returns a reference to a function-local static, so SetModalObserver can exchange the pointer in
// place. Null means that no observer drives modal runs.
TModalObserver*& CurrentModalObserver() {
    static TModalObserver* observer = nullptr;
    return observer;
}

// Focus changes count; a message handler that moved the focus elsewhere ends the change in hand.
int FocusCount = 0;

// SendMessage returns only after the handler has run, so a changed count means SetFocusedControl
// was entered meanwhile. If the count was 7 and the handler focused another control, it is now 8;
// the result is false and the caller must stop walking its outdated path.
bool SendFocusMessage(HWND window, UINT msg) {
    const int count = FocusCount;
    SendMessage(window, msg, 0, 0);
    return FocusCount == count;
}

}  // namespace

// Returns the previous observer so that a caller can put it back. The tracking step captures the
// raw pointer, so the observer must stay alive until it is replaced or cleared. A modal run reads
// the observer once at its start; a change made during the run does not reach that loop.
TModalObserver* SetModalObserver(TModalObserver* observer) {
    // The window system's tracking loops take their steps from the same observer.
    if (observer) win::SetTrackingStep([observer](const std::string& what) { return observer->TrackStep(what); });
    else win::SetTrackingStep(nullptr);
    return std::exchange(CurrentModalObserver(), observer);
}

TModalObserver* ModalObserver() { return CurrentModalObserver(); }

// ---- TIcon ----

void TIcon::SetHandle(HICON icon) {
    // An unchanged handle raises no OnChange, so assigning the same icon again does not send the
    // form another CM_ICONCHANGED.
    if (FHandle == icon) return;
    FHandle = icon;
    if (OnChange) OnChange(this);
}

void TIcon::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TIcon*>(source)) {
        // The data is copied before the handle because SetHandle may call OnChange, whose handler
        // should find both already in place.
        FData = other->FData;
        SetHandle(other->FHandle);
        return;
    }
    TPersistent::Assign(source);
}

void TIcon::DefineProperties(TFiler& filer) {
    // Icon data of form files is kept as it is; the platform draws no icons of its own.
    filer.DefineBinaryProperty(
        "Data", [this](TStream& stream) {
            // Takes everything from the current position to the end of the stream as icon data. An
            // empty remainder leaves FData empty and skips the read.
            FData.resize(size_t(stream.Size() - stream.Position()));
            if (!FData.empty()) stream.ReadBuffer(FData.data(), int64_t(FData.size()));
        },
        nullptr, !FData.empty());
}

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner), FCanvas(new TControlCanvas) { Construct(); }

TCustomForm::TCustomForm(TComponent* owner, TNew) : TScrollingWinControl(owner), FCanvas(new TControlCanvas) {
    Construct();
    // Makes AfterConstruction skip the form file, so a form built this way needs no registered
    // layout.
    FCreatedNew = true;
}

// Shared by both constructors. The fsCreating flag set here stays on until AfterConstruction has
// run DoCreate, and SetActiveControl relaxes its checks for that long.
void TCustomForm::Construct() {
    FFormState.Include(fsCreating);
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FLeft = 0;
    FTop = 0;
    FWidth = 320;
    FHeight = 240;
    FVisible = false;
    FColor = clBtnFace;
    FParentColor = false;
    FBrush.SetColor(FColor);
    FParentFont = false;
    FParentShowHint = false;
    FCanvas->SetControl(this);
    // The handler captures this, which is why the destructor clears OnChange before the icon
    // member itself goes away.
    FIcon.OnChange = [this](TObject*) { Perform(CM_ICONCHANGED); };
    Screen()->AddForm(this);
}

void TCustomForm::AfterConstruction() {
    TScrollingWinControl::AfterConstruction();
    // The layout is read before DoCreate, so an OnCreate handler finds the components in place.
    // Showing comes last, once fsCreating is gone, so OnCreate runs before the form is made
    // visible here.
    if (!FCreatedNew) InitInheritedComponent();
    DoCreate();
    FFormState.Exclude(fsCreating);
    if (FFormState.Contains(fsVisible)) SetVisible(true);
}

void TCustomForm::InitInheritedComponent() {
    // The two base classes describe no layout of their own, so plain instances of them pass. For a
    // derived class, the global function reads the chain below TForm, and finding no form file at
    // all is an error.
    if (&ClassType() == &TForm::Class || &ClassType() == &TCustomForm::Class) return;
    if (!::InitInheritedComponent(this, TForm::Class))
        throw EResNotFound("Resource " + ClassName() + " not found");
}

TCustomForm::~TCustomForm() {
    // Destroying is announced here only if that has not happened yet. The window goes before the
    // canvas because PaintWindow uses FCanvas without testing it.
    if (!FComponentState.Contains(csDestroying)) Destroying();
    if (TApplication* app = ExistingApplication()) {
        app->CancelHint();
        if (app->MainForm() == this) app->SetMainForm(nullptr);
    }
    if (TScreen* screen = ExistingScreen()) screen->RemoveForm(this);
    if (FHandle) DestroyWindowHandle();
    FIcon.OnChange = nullptr;
    delete FCanvas;
    FCanvas = nullptr;
}

void TCustomForm::BeforeDestruction() {
    TScrollingWinControl::BeforeDestruction();
    // ShowModal's finish makes the front entry of this list the focused form again, so no pointer
    // to a form being destroyed may stay in it. The window is then hidden before OnDestroy runs.
    if (TScreen* screen = ExistingScreen()) std::erase(screen->SaveFocusedList, this);
    if (FHandle && IsWindowVisible(FHandle)) SetVisible(false);
    DoDestroy();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Loaded() {
    TScrollingWinControl::Loaded();
    // Client sizes met while reading were only stored, because the border style that decides the
    // frame may be read after them. They are applied now, and -1 marks that none is waiting.
    if (FClientWidth >= 0) SetClientWidth(FClientWidth);
    if (FClientHeight >= 0) SetClientHeight(FClientHeight);
    FClientWidth = FClientHeight = -1;
    if (FActiveControl && !FComponentState.Contains(csDesigning)) {
        TWinControl* control = FActiveControl;
        // The field is cleared first because SetActiveControl returns at once when the control is
        // already the active one. A control that cannot take the focus is dropped without an
        // error.
        FActiveControl = nullptr;
        if (control->CanFocus()) SetActiveControl(control);
    }
}

void TCustomForm::SetParent(TWinControl* parent) {
    if (FParent == parent) return;
    // A window made for the old parent has the wrong style: CreateParams builds a child window or
    // a top-level one depending on the parent. It is destroyed before the parent changes.
    if (FHandle) DestroyHandle();
    TScrollingWinControl::SetParent(parent);
}

void TCustomForm::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    // A top-level form is owned by the application's window instead of being a child, so the
    // child-only style bits inherited from the base class are removed.
    if (!FParent && !FParentWindow) {
        params.WndParent = Application()->Handle();
        params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
    }
    params.WindowClass.style = CS_DBLCLKS;
    switch (FBorderStyle) {
        case bsNone:
            if (!FParent && !FParentWindow) params.Style |= WS_POPUP;
            break;
        case bsSingle:
        case bsToolWindow: params.Style |= WS_CAPTION | WS_BORDER; break;
        case bsSizeable:
        case bsSizeToolWin: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
        case bsDialog:
            params.Style |= WS_POPUP | WS_CAPTION;
            // This assignment replaces the extended style collected so far, so the tool window,
            // topmost and help bits have to be added after the switch.
            params.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
            params.WindowClass.style |= CS_SAVEBITS;
            break;
    }
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) params.ExStyle |= WS_EX_TOOLWINDOW;
    if (FFormStyle == fsStayOnTop && !FParent) params.ExStyle |= WS_EX_TOPMOST;
    // The system menu icon is the condition for all other caption buttons. A dialog with every
    // icon set gets the system menu and the help button but no minimize or maximize box. A
    // sizeable form with biSystemMenu, biMinimize and biHelp gets the minimize box and no help
    // button.
    if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) {
        params.Style |= WS_SYSMENU;
        if (FBorderStyle != bsDialog) {
            if (FBorderIcons.Contains(biMinimize)) params.Style |= WS_MINIMIZEBOX;
            if (FBorderIcons.Contains(biMaximize)) params.Style |= WS_MAXIMIZEBOX;
        }
        if (FBorderIcons.Contains(biHelp) &&
            (FBorderStyle == bsDialog || !FBorderIcons.ContainsAny({biMinimize, biMaximize})))
            params.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (FPosition == poDefault || FPosition == poDefaultPosOnly) params.X = params.Y = CW_USEDEFAULT;
    if (FPosition == poDefault || FPosition == poDefaultSizeOnly) params.Width = params.Height = CW_USEDEFAULT;
}

void TCustomForm::CreateWnd() {
    TScrollingWinControl::CreateWnd();
    // An icon set before the window existed could not be sent by CM_ICONCHANGED, which does
    // nothing without a handle, so it is sent now.
    if (!FIcon.Empty()) SendMessage(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FIcon.Handle()));
    // A default position is the window system's choice: take it.
    UpdateBounds();
}

RECT TCustomForm::ClientRect() {
    if (FHandle || FParent) return TScrollingWinControl::ClientRect();
    // Without a window the frame of the border style decides.
    TCreateParams params;
    // Adjusting an empty rectangle yields the frame's thickness. With a frame of left -8, right 8,
    // top -31 and bottom 8, a 320 by 240 form has a client area of 304 by 201. Forms smaller than
    // their frame give 0, not a negative size.
    CreateParams(params);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle);
    return RECT{0, 0, std::max<LONG>(0, FWidth - (frame.right - frame.left)),
                std::max<LONG>(0, FHeight - (frame.bottom - frame.top))};
}

void TCustomForm::SetClientWidth(int value) {
    // While the form file is being read the value is only kept; Loaded calls this setter again,
    // when csReading must be off for the size to take effect.
    if (FComponentState.Contains(csReading)) {
        FClientWidth = value;
        return;
    }
    TScrollingWinControl::SetClientWidth(value);
}

void TCustomForm::SetClientHeight(int value) {
    if (FComponentState.Contains(csReading)) {
        FClientHeight = value;
        return;
    }
    TScrollingWinControl::SetClientHeight(value);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The border is part of the window style that CreateParams computes, so an existing window
    // must be made anew. During loading the value is only stored.
    if (!FComponentState.Contains(csLoading)) RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
    if (FBorderIcons == value) return;
    FBorderIcons = value;
    if (!FComponentState.Contains(csLoading)) RecreateWnd();
}

// Does not move the form. CreateParams uses the value for default placement, and ShowingChanged
// uses it at the next show and then resets it to poDesigned.
void TCustomForm::SetPosition(TPosition value) { FPosition = value; }

void TCustomForm::SetFormStyle(TFormStyle value) {
    if (FFormStyle == value) return;
    FFormStyle = value;
    // Topmost can be switched on a live window without recreating it. Without a handle nothing is
    // done here, since CreateParams reads FFormStyle when the window is made.
    if (FHandle)
        SetWindowPos(FHandle, value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState value) {
    if (FWindowState == value) return;
    FWindowState = value;
    UpdateWindowState();
}

void TCustomForm::UpdateWindowState() {
    // For a hidden form the new state just stays in FWindowState, and ShowingChanged applies it on
    // showing. The table is indexed by the state's value, so its order must match TWindowState.
    if (!FHandle || !IsWindowVisible(FHandle)) return;
    static const int commands[] = {SW_SHOWNORMAL, SW_MINIMIZE, SW_SHOWMAXIMIZED};
    ShowWindow(FHandle, commands[FWindowState]);
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TScrollingWinControl::Notification(component, operation);
    if (operation != opRemove) return;
    // These fields are plain pointers, so a control that is removed must be cleared from all
    // three. SetActiveControl and SetFocusedControl ask for this notice through FreeNotification,
    // which also covers controls the form does not own.
    if (component == FActiveControl) FActiveControl = nullptr;
    if (component == FFocusedControl) FFocusedControl = nullptr;
    if (component == FLastFocusedControl) FLastFocusedControl = nullptr;
}

// ---- Focus ----

bool TCustomForm::CanFocus() {
    if (!FParent) return FVisible && FEnabled;
    return TScrollingWinControl::CanFocus();
}

void TCustomForm::SetFocus() {
    // An active form is left alone, so calling this again does not disturb the focus and raises no
    // error.
    if (!FActive) {
        if (!(FVisible && FEnabled)) throw EInvalidOperation("Cannot focus a disabled or invisible window");
        SetWindowFocus();
    }
}

void TCustomForm::SetWindowFocus() {
    HWND focus = FActiveControl ? FActiveControl->Handle() : Handle();
    if (focus) ::SetFocus(focus);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (FActiveControl == control) return;
    // While loading or creating, any control is accepted, since it may not be focusable yet;
    // Loaded tests it later. After that the control must be another one than the form, belong to
    // this form and be able to take the focus.
    if (control && !FComponentState.Contains(csLoading) && !FFormState.Contains(fsCreating) &&
        (control == this || GetParentForm(control) != this || !control->CanFocus()))
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = control;
    if (control) control->FreeNotification(this);
    // An inactive form only remembers the control. WM_ACTIVATE calls SetWindowFocus later and
    // gives it the focus then.
    if (!FComponentState.Contains(csLoading) && FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* control) {
    // The state is read first because SetActiveControl already moves the focus on an active form,
    // and an inactive one still needs SetFocus.
    const bool wasActive = FActive;
    SetActiveControl(control);
    if (!wasActive) SetFocus();
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
    // When the control is being removed, the focus position moves up to its parent without a
    // CM_EXIT, so the next focus change does not start from a control that is gone.
    if (removing && FFocusedControl && control->ContainsControl(FFocusedControl)) FFocusedControl = control->Parent();
    if (FActiveControl && control->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
    // Counting comes before anything else, so that a change still waiting in SendFocusMessage sees
    // that it has been overtaken. A false result means this change was not completed.
    ++FocusCount;
    FActiveControl = control != this ? control : nullptr;
    if (FActiveControl) FActiveControl->FreeNotification(this);
    Screen()->SetActive(this, control);
    // A handler that focuses the same control again while its change is running ends here, which
    // stops endless recursion.
    if (control->ControlState().Contains(csFocusing)) return false;
    control->ControlState().Include(csFocusing);
    auto done = [&](bool result) {
        control->ControlState().Exclude(csFocusing);
        return result;
    };
    try {
        if (Screen()->FocusedForm() != this) {
            if (TCustomForm* old = Screen()->FocusedForm()) {
                // The focused form is cleared before the old form hears CM_DEACTIVATE, and set
                // before the new one hears CM_ACTIVATE, so handlers see the state that already
                // applies.
                Screen()->SetFocusedForm(nullptr);
                if (!SendFocusMessage(old->Handle(), CM_DEACTIVATE)) return done(false);
            }
            Screen()->SetFocusedForm(this);
            if (!SendFocusMessage(Handle(), CM_ACTIVATE)) return done(false);
        }
        if (!FFocusedControl) FFocusedControl = this;
        if (FFocusedControl != control) {
            // Leaves controls from the inside out until one contains the target, then enters from
            // the outside in. From Edit1 in PanelA to Edit2 in PanelB, Edit1 and PanelA get
            // CM_EXIT, then PanelB and Edit2 get CM_ENTER. FFocusedControl moves before each
            // message, so an interrupted walk leaves a position the next one can start from.
            while (FFocusedControl && !FFocusedControl->ContainsControl(control)) {
                HWND window = FFocusedControl->Handle();
                FFocusedControl = FFocusedControl->Parent();
                if (!SendFocusMessage(window, CM_EXIT)) return done(false);
            }
            while (FFocusedControl != control) {
                TWinControl* step = control;
                while (step->Parent() != FFocusedControl) step = step->Parent();
                FFocusedControl = step;
                if (!SendFocusMessage(step->Handle(), CM_ENTER)) return done(false);
            }
            Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
        }
    } catch (...) {
        // Without this the flag would stay set after an exception, and every later attempt to
        // focus the control would return false.
        control->ControlState().Exclude(csFocusing);
        throw;
    }
    if (FFocusedControl) FFocusedControl->FreeNotification(this);
    FLastFocusedControl = control;
    return done(true);
}

// ---- Messages ----

void TCustomForm::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_ACTIVATE: {
            const bool active = LOWORD(message.WParam) != WA_INACTIVE;
            FActive = active;
            if (active) {
                // A form activated without an active control picks one itself. If none is found,
                // SetWindowFocus falls back to the form's own window.
                if (!FActiveControl && !FComponentState.Contains(csDesigning))
                    FActiveControl = FindNextControl(nullptr, true, true, false);
                SetWindowFocus();
            }
            return;
        }
        case CM_ACTIVATE: Activate(); return;
        case CM_DEACTIVATE: Deactivate(); return;
        case WM_CLOSE: Close(); return;
        // The form is deleted by this call, so nothing of it may be touched afterwards.
        case CM_RELEASE: Free(); return;
        case CM_SHOWINGCHANGED: VclHookPoints().FormShowingChanged(*this, message); return;
        case CM_ICONCHANGED:
            if (FHandle) SendMessage(FHandle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(FIcon.Handle()));
            return;
        case CM_DIALOGKEY:
            // GetKeyState is negative while a key is down, so this branch runs only without Alt.
            // Tab with Ctrl held also goes on to the base class, and Shift reverses the direction.
            if (GetKeyState(VK_MENU) >= 0) {
                switch (message.WParam) {
                    case VK_TAB:
                        if (GetKeyState(VK_CONTROL) >= 0) {
                            SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                            message.Result = 1;
                            return;
                        }
                        break;
                    case VK_LEFT:
                    case VK_RIGHT:
                    case VK_UP:
                    case VK_DOWN:
                        // Arrow keys move among the controls sharing the active control's parent,
                        // right and down going forward. Without an active control the key is left
                        // with its Result unchanged.
                        if (FActiveControl && FActiveControl->Parent()) {
                            FActiveControl->Parent()->SelectNext(FActiveControl,
                                                                 message.WParam == VK_RIGHT || message.WParam == VK_DOWN, false);
                            message.Result = 1;
                        }
                        return;
                    default: break;
                }
            }
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
            if (info) {
                // A constraint of 0 means no limit and leaves the window system's value as it is.
                if (FConstraints.MinWidth > 0) info->ptMinTrackSize.x = FConstraints.MinWidth;
                if (FConstraints.MinHeight > 0) info->ptMinTrackSize.y = FConstraints.MinHeight;
                if (FConstraints.MaxWidth > 0) info->ptMaxTrackSize.x = FConstraints.MaxWidth;
                if (FConstraints.MaxHeight > 0) info->ptMaxTrackSize.y = FConstraints.MaxHeight;
            }
            DefaultHandler(message);
            return;
        }
        case WM_SIZE:
            // Keeps FWindowState in step when the user, and not SetWindowState, minimizes,
            // maximizes or restores the window.
            if (message.WParam == SIZE_MINIMIZED) FWindowState = wsMinimized;
            else if (message.WParam == SIZE_MAXIMIZED) FWindowState = wsMaximized;
            else if (FHandle && !IsIconic(FHandle) && !IsZoomed(FHandle)) FWindowState = wsNormal;
            DefaultHandler(message);
            return;
        default: break;
    }
    TScrollingWinControl::Dispatch(message);
}

void TCustomForm::MoveToPosition() {
    TPosition position = FPosition;
    int x = FLeft, y = FTop;
    auto centreOn = [&](const RECT& r) {
        // On a monitor spanning 0 to 1920 and 0 to 1080, a 320 by 240 form lands at x = 1600 / 2 =
        // 800 and y = 840 / 2 = 420.
        x = r.left + (r.right - r.left - FWidth) / 2;
        y = r.top + (r.bottom - r.top - FHeight) / 2;
    };
    switch (position) {
        case poScreenCenter: {
            TMonitor* monitor = Screen()->MonitorFromPoint(POINT{FLeft, FTop});
            centreOn(monitor ? monitor->BoundsRect() : Screen()->DesktopRect());
            break;
        }
        case poDesktopCenter: centreOn(Screen()->DesktopRect()); break;
        case poMainFormCenter:
        case poOwnerFormCenter: {
            // The main form is also the fallback for an owner that is not a form. With no form to
            // centre on, or only this one, the desktop is used.
            TCustomForm* centre = Application()->MainForm();
            if (position == poOwnerFormCenter)
                if (auto* owner = dynamic_cast<TCustomForm*>(Owner())) centre = owner;
            if (centre && centre != this) {
                x = (centre->Width() - FWidth) / 2 + centre->Left();
                y = (centre->Height() - FHeight) / 2 + centre->Top();
            } else {
                centreOn(Screen()->DesktopRect());
            }
            const RECT desktop = Screen()->DesktopRect();
            // A form larger than the one it is centred on could start off the desktop. With a
            // centre form at left 0 and width 200, a 320 wide form gets x = -60, which becomes 0
            // if the desktop starts at 0. The right and bottom edges are not limited.
            x = std::max<int>(x, desktop.left);
            y = std::max<int>(y, desktop.top);
            break;
        }
        default: return;
    }
    SetBounds(x, y, FWidth, FHeight);
}

void TCustomForm::DefaultShowingChangedHandler(TCustomForm& form, TMessage&) { form.ShowingChanged(); }

void TCustomForm::ShowingChanged() {
    // Thrown before the flag is set, so the outer call that is still running OnShow or OnHide
    // keeps its own flag.
    if (FFormState.Contains(fsShowing)) throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
    FFormState.Include(fsShowing);
    try {
        if (FShowing) {
            try {
                DoShow();
            } catch (const std::exception& e) {
                Application()->HandleException(this, e);
            }
            // Positioning follows DoShow so that a size or Position set in OnShow still counts.
            // Resetting FPosition lets the form keep its place when it is hidden and shown again.
            MoveToPosition();
            FPosition = poDesigned;
            static const int commands[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
            ShowWindow(FHandle, commands[FWindowState]);
        } else {
            try {
                DoHide();
            } catch (const std::exception& e) {
                Application()->HandleException(this, e);
            }
            SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        }
    } catch (...) {
        FFormState.Exclude(fsShowing);
        throw;
    }
    FFormState.Exclude(fsShowing);
}

void TCustomForm::AlignControls(TControl* control, RECT& rect) { TScrollingWinControl::AlignControls(control, rect); }

void TCustomForm::PaintWindow(HDC dc) {
    // The canvas borrows the device context for this one paint only and gives it up even when
    // Paint throws.
    FCanvas->SetHandle(dc);
    try {
        Paint();
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        throw;
    }
    FCanvas->SetHandle(nullptr);
}

void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

bool TCustomForm::IsShortCut(TMessage& message) {
    // The form's own event comes first and can claim the key; popup menus are asked in component
    // order until one answers.
    bool handled = false;
    if (OnShortCut) OnShortCut(message, handled);
    if (handled) return true;
    // Popup menus of the form's controls answer their shortcuts.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* menu = dynamic_cast<TPopupMenu*>(Components(i)))
            if (menu->IsShortCut(message)) return true;
    return false;
}

void TCustomForm::BringToFront() {
    if (FHandle) SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- Closing and modal runs ----

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::SetModalResult(TModalResult value) {
    FModalResult = value;
    // A tracking loop inside the form would keep ShowModal from looking at the result, so it is
    // ended as soon as there is one.
    if (value != mrNone && FFormState.Contains(fsModal) && HandleAllocated()) win::EndTrackingWithin(Handle());
}

void TCustomForm::Close() {
    if (FFormState.Contains(fsModal)) {
        // A modal form is not closed here. The result makes ShowModal's loop call CloseModal,
        // which asks CloseQuery and may refuse.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    // Closing the main form ends the application for every action except caNone, which has already
    // returned.
    if (Application()->MainForm() == this) Application()->Terminate();
    else if (action == caHide) Hide();
    else if (action == caMinimize) SetWindowState(wsMinimized);
    else Release();
}

void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    // A refusal by CloseQuery or by an action of caNone takes the result back, so the modal loop
    // goes on. Other actions keep it, and caFree also posts a release.
    if (action == caNone) FModalResult = mrNone;
    else if (action == caFree) Release();
}

// The message is posted, so the form is freed by a later message dispatch and not while its own
// event handler is still running.
void TCustomForm::Release() { PostMessage(Handle(), CM_RELEASE, 0, 0); }

namespace {

// Disabling the other windows for a modal run takes the keyboard from the control that had it.
// Activating the window again gives it to that window's form's active control; a control of a
// form docked inside the window (a form of its own, parented by window) is not among them, so it
// gets the keyboard back here, unless its form took the focus by itself.
void RestoreFocusAfterModal(HWND activeWindow, HWND focusedWindow) {
    // Either window may have been destroyed during the modal run, so both are tested again before
    // use.
    if (!activeWindow || !focusedWindow || !IsWindow(activeWindow) || !IsWindow(focusedWindow)) return;
    if (!IsWindowVisible(focusedWindow) || GetAncestor(focusedWindow, GA_ROOT) != GetAncestor(activeWindow, GA_ROOT)) return;
    TWinControl* control = FindControl(focusedWindow);
    TCustomForm* form = control ? GetParentForm(control) : nullptr;
    if (!form || !form->HandleAllocated()) return;
    const HWND formWindow = form->Handle();
    const HWND now = GetFocus();
    // The focus already lies in that form, so it is left where the form put it.
    if (now && (now == formWindow || IsChild(formWindow, now))) return;
    ::SetFocus(focusedWindow);
}

}  // namespace

TModalResult TCustomForm::ShowModal() {
    if (FVisible || !FEnabled || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    CancelDrag();
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    // The form gets its first key and click: no popup or mouse loop behind it keeps its hooks.
    win::EndTrackingLoops();
    FFormState.Include(fsModal);
    const HWND activeWindow = GetActiveWindow();
    const HWND focusedWindow = GetFocus();
    // Newest entry first, so nested modal runs put their forms back in reverse order.
    Screen()->SaveFocusedList.insert(Screen()->SaveFocusedList.begin(), Screen()->FocusedForm());
    Screen()->SetFocusedForm(this);
    const TCursor savedCursor = Screen()->Cursor();
    Screen()->SetCursor(crDefault);
    // This happens before Show: the form is not yet visible and therefore stays out of the list of
    // disabled windows.
    std::vector<HWND> disabled = DisableTaskWindows(nullptr);
    Application()->ModalStarted();
    TModalObserver* observer = ModalObserver();
    auto finish = [&] {
        // Windows are enabled first because a disabled window cannot take the keyboard focus that
        // is given back below.
        EnableTaskWindows(disabled);
        if (!Screen()->SaveFocusedList.empty()) {
            Screen()->SetFocusedForm(Screen()->SaveFocusedList.front());
            Screen()->SaveFocusedList.erase(Screen()->SaveFocusedList.begin());
        }
        Screen()->SetCursor(savedCursor);
        if (activeWindow && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
        RestoreFocusAfterModal(activeWindow, focusedWindow);
        FFormState.Exclude(fsModal);
        Application()->ModalFinished();
    };
    try {
        Show();
        try {
            SendMessage(Handle(), CM_ACTIVATE, 0, 0);
            // A result set while the form was being shown or activated is dropped; only what comes
            // from here on ends the run.
            FModalResult = mrNone;
            win::ProcessPaintMessages();
            bool run = true;
            if (observer) run = observer->ModalStarted(*this);
            // On the virtual clock nothing outside can answer: a run nobody drives would only
            // turn the clock forward.
            else if (win::Clock().IsVirtual()) run = false;
            // However the result came (a button, the form itself, an announced answer, the
            // script's line), the form is asked and told before it closes. A run nobody drives
            // any more (the script failed or ended) cannot answer a refusal: it closes all the same.
            bool driven = run;
            if (!run) FModalResult = mrCancel;
            else if (FModalResult != mrNone) CloseModal();
            while (FModalResult == mrNone) {
                if (observer) {
                    Application()->ProcessMessages();
                    // The result is tested again after ModalStep because the step may set one
                    // itself while returning false; that answer must not be overwritten with
                    // mrCancel.
                    if (FModalResult == mrNone && !observer->ModalStep(*this) && FModalResult == mrNone) {
                        FModalResult = mrCancel;
                        driven = false;
                    }
                } else {
                    Application()->HandleMessage();
                }
                // Termination ends the run without asking the form, so CloseQuery cannot hold up
                // the end of the application.
                if (Application()->Terminated()) {
                    FModalResult = mrCancel;
                } else if (FModalResult != mrNone) {
                    CloseModal();
                    // If the observer gives up and CloseQuery refuses, the result goes from
                    // mrCancel to mrNone and back to mrCancel, which ends the loop.
                    if (!driven && FModalResult == mrNone) FModalResult = mrCancel;
                }
            }
            SendMessage(Handle(), CM_DEACTIVATE, 0, 0);
        } catch (...) {
            Hide();
            throw;
        }
        Hide();
    } catch (...) {
        finish();
        throw;
    }
    // Copied before finish, since activating windows there can run handlers that change the field.
    // The observer hears the result only after a normal end, not after an exception.
    const TModalResult result = FModalResult;
    finish();
    if (observer) observer->ModalFinished(*this, result);
    return result;
}

std::vector<HWND> DisableTaskWindows(HWND activeWindow) {
    std::vector<HWND> list;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND hwnd, LPARAM data) -> BOOL {
        // Windows already disabled are left out, so each nested run restores only its own. If A
        // runs over M and B over A, B's list holds A but not M; when B ends, M stays disabled
        // until A ends.
        if (hwnd != Application()->Handle() && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&list));
    // Excludes the window that should stay usable; ShowModal passes null, which removes nothing.
    std::erase(list, activeWindow);
    for (HWND hwnd : list) EnableWindow(hwnd, FALSE);
    return list;
}

void EnableTaskWindows(const std::vector<HWND>& list) {
    // Windows destroyed since they were disabled are skipped.
    for (HWND hwnd : list)
        if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
}
