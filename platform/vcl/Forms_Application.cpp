// The application (message loop, idle, exceptions, hints), the screen (forms, cursors,
// monitors), frames, data modules and the hint window.
#include "platform/gdi/Resources.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Hooks.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/PumpStep.h"
#include "platform/win/WinHelp.h"

#include <algorithm>
#include <utility>

using namespace velmora;

// Class checks in this file compare the addresses of these objects, as in &ClassType() !=
// &TFrame::Class, so one object must stand for each class.
const TClassInfo TCustomFrame::Class = ClassInfoOf<TCustomFrame>("TCustomFrame", &TScrollingWinControl::Class);
const TClassInfo TFrame::Class = ClassInfoOf<TFrame>("TFrame", &TCustomFrame::Class);
const TClassInfo TDataModule::Class = ClassInfoOf<TDataModule>("TDataModule", &TComponent::Class);
const TClassInfo THintWindow::Class = ClassInfoOf<THintWindow>("THintWindow", &TCustomControl::Class);
const TClassInfo TApplication::Class = ClassInfoOf<TApplication>("TApplication", &TComponent::Class);
const TClassInfo TScreen::Class = ClassInfoOf<TScreen>("TScreen", &TComponent::Class);
const TClassInfo TMonitor::Class = ClassInfoOf<TMonitor>("TMonitor", &TObject::Class);

namespace {

// Returns a reference to a function-local static, so callers can test or replace the pointer
// without making an application, and it is ready even while other globals are initialised.
TApplication*& TheApplication() {
    static TApplication* application = nullptr;
    return application;
}

TScreen*& TheScreen() {
    static TScreen* screen = nullptr;
    return screen;
}

// The part of a hint before "|" shows in the hint window, the part after it in status lines.
std::string ShortHint(const std::string& hint) {
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

// "Save|Writes the file" gives "Save" from ShortHint and "Writes the file" here. Without a bar
// both return the whole text.
std::string LongHint(const std::string& hint) {
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// Climbs to the nearest control that has ShowHint set. A control being designed gets no hint, so
// the answer is then null, as it is when no ancestor shows hints.
TControl* HintControlOf(TControl* control) {
    while (control && !control->ShowHint()) control = control->Parent();
    if (control && control->ComponentState().Contains(csDesigning)) return nullptr;
    return control;
}

// The window a control shows in: its own, or its nearest parent's.
HWND WindowOf(TControl* control) {
    // Tests HandleAllocated first, because asking for Handle could create a window just to answer
    // the question.
    for (; control; control = control->Parent())
        if (auto* w = dynamic_cast<TWinControl*>(control); w && w->HandleAllocated()) return w->Handle();
    return nullptr;
}

// Climbs separately from HintControlOf: a control with ShowHint set but no text of its own uses
// the nearest ancestor's text.
std::string HintOf(TControl* control) {
    while (control && control->Hint().empty()) control = control->Parent();
    return control ? control->Hint() : std::string();
}

// There is only one hint timer; FHintTimerKind records which of these two jobs it is running for.
enum THintTimerKind { htmShow = 1, htmHide = 2 };

}  // namespace

// The pointer is stored only after the constructor returns, so the constructor must not call
// Application(), which would start making another. The same holds for Screen() below.
TApplication* Application() {
    TApplication*& app = TheApplication();
    if (!app) app = new TApplication(nullptr);
    return app;
}

TScreen* Screen() {
    TScreen*& screen = TheScreen();
    if (!screen) screen = new TScreen(nullptr);
    return screen;
}

TApplication* ExistingApplication() { return TheApplication(); }

TScreen* ExistingScreen() { return TheScreen(); }

// The application goes first, while the screen still exists for the data modules and forms it owns
// to leave. Each pointer is cleared only after Free, so code running during destruction still
// finds the object. The form loop ends only because a freed form takes itself off the screen's
// list.
void FreeApplicationAndScreen() {
    if (TApplication* app = TheApplication()) {
        app->Free();
        TheApplication() = nullptr;
    }
    // Forms left over belong to nobody now; they go with the screen's list.
    if (TScreen* screen = TheScreen()) {
        while (screen->FormCount() > 0) screen->Forms(screen->FormCount() - 1)->Free();
        screen->Free();
        TheScreen() = nullptr;
    }
}

// ---- TCustomFrame ----

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // A starting size, set before AfterConstruction reads any form file that may replace it.
    FWidth = 320;
    FHeight = 240;
}

// Inside the constructor ClassType() would still name the base class, so reading the file of the
// derived class has to wait for this step. A frame class without a form file is accepted quietly,
// unlike a data module.
void TCustomFrame::AfterConstruction() {
    TScrollingWinControl::AfterConstruction();
    if (&ClassType() != &TFrame::Class && &ClassType() != &TCustomFrame::Class && HasFormFile(ClassName()))
        ::InitInheritedComponent(this, TFrame::Class);
}

void TCustomFrame::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    // Keeps the frame's own painting out of the areas its child windows cover.
    params.Style |= WS_CLIPCHILDREN;
}

// ---- TDataModule ----

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) { Screen()->AddDataModule(this); }

// FCreatedNew makes AfterConstruction skip the form file, so a module made this way needs none.
TDataModule::TDataModule(TComponent* owner, TNew) : TComponent(owner), FCreatedNew(true) { Screen()->AddDataModule(this); }

// OnDestroy fires here only when BeforeDestruction did not already run it. ExistingScreen is used
// so that a module dying late does not bring a new screen to life.
TDataModule::~TDataModule() {
    if (!FDestroyed && OnDestroy) OnDestroy(this);
    if (TScreen* screen = ExistingScreen()) screen->RemoveDataModule(this);
}

// The components are read before OnCreate runs, so the handler can use them. A derived class with
// no form file throws unless it was built with TNew; a plain TDataModule needs no file.
void TDataModule::AfterConstruction() {
    if (!FCreatedNew && &ClassType() != &TDataModule::Class && !::InitInheritedComponent(this, TDataModule::Class))
        throw EResNotFound("Resource " + ClassName() + " not found");
    if (OnCreate) OnCreate(this);
}

void TDataModule::BeforeDestruction() {
    TComponent::BeforeDestruction();
    // Set before the handler runs, so the destructor will not fire OnDestroy a second time.
    FDestroyed = true;
    if (OnDestroy) OnDestroy(this);
}

// ---- THintWindow ----

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    // Colour and font are the hint's own; switching off the parent flags keeps them from following
    // a parent's.
    FColor = clInfoBk;
    FParentColor = false;
    FBrush.SetColor(FColor);
    FParentFont = false;
    FFont.Assign(&Screen()->HintFont());
    FVisible = false;
}

// Style and ExStyle are assigned, not added to, which drops what the base class chose for an
// ordinary control. WS_EX_NOACTIVATE leaves the focus where the user is working. Taking
// Application()->Handle() as owner makes that window if there is none yet.
void THintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP | WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    params.WndParent = Application()->Handle();
    params.WindowClass.style |= CS_SAVEBITS | CS_DROPSHADOW;
}

// Measures the text wrapped at maxWidth and returns a rectangle at the origin, which the caller
// moves into place. DT_CALCRECT draws nothing but shrinks or grows the rectangle to the text; the
// margins are then added, so text of 100 by 15 gives 106 by 17.
RECT THintWindow::CalcHintRect(int maxWidth, const std::string& hint, void* data) {
    RECT r{0, 0, maxWidth, 0};
    const std::u16string text = rtl::Utf8ToUtf16(hint);
    HDC dc = Canvas().Handle();
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    // Puts the earlier font back, so the canvas's device context is not left holding this one.
    SelectObject(dc, old);
    r.right += 6;
    r.bottom += 2;
    return r;
}

void THintWindow::ActivateHint(RECT rect, const std::string& hint) {
    // Paint draws the caption, so the text has to be in place before the window shows.
    SetCaption(hint);
    // The window stays on the screen of the point it was asked for.
    TMonitor* monitor = Screen()->MonitorFromPoint(POINT{rect.left, rect.top});
    const RECT area = monitor ? monitor->BoundsRect() : Screen()->DesktopRect();
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // Shifts without resizing: on a screen from 0 to 1920, a hint from 1900 to 2000 moves to 1820
    // to 1920. The left and top checks come after right and bottom, so a hint larger than the
    // screen keeps its beginning visible and runs off the far side.
    if (rect.right > area.right) OffsetRect(&rect, area.right - rect.right, 0);
    if (rect.left < area.left) OffsetRect(&rect, area.left - rect.left, 0);
    if (rect.bottom > area.bottom) OffsetRect(&rect, 0, area.bottom - rect.bottom);
    if (rect.top < area.top) OffsetRect(&rect, 0, area.top - rect.top);
    SetBounds(rect.left, rect.top, width, height);
    // Raises the window above the others and shows it without activating it.
    SetWindowPos(Handle(), HWND_TOPMOST, rect.left, rect.top, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
}

void THintWindow::ReleaseHandle() { DestroyHandle(); }

// Wraps with the same DrawTextW flags as CalcHintRect, so the lines break where they were
// measured.
void THintWindow::Paint() {
    RECT r = ClientRect();
    r.left += 2;
    r.top += 1;
    Canvas().Font().Assign(&FFont);
    Canvas().Brush().SetStyle(bsClear);
    const std::u16string text = rtl::Utf8ToUtf16(Caption());
    HDC dc = Canvas().Handle();
    // DrawTextW works on the raw handle, so the canvas must be told to select its font there
    // first.
    Canvas().RequiredState(TCanvas::csFontValid);
    // The ordinary window text colour is exchanged for the hint text colour; any other font colour
    // is kept.
    SetTextColor(dc, ColorToRGB(FFont.Color() == clWindowText ? clInfoText : FFont.Color()));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::Dispatch(TMessage& message) {
    // Makes the hint transparent to the mouse, so the control below it stays the one under the
    // pointer and the hint does not disturb its own tracking.
    if (message.Msg == WM_NCHITTEST) {
        message.Result = HTTRANSPARENT;
        return;
    }
    TCustomControl::Dispatch(message);
}

// ---- TApplication ----

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    // The handler captures nothing and looks the application up at each call, so it does nothing
    // while the object is still being constructed or after it has gone.
    win::SetIdleHandler([] {
        if (!TheApplication()) return true;
        TheApplication()->Idle();
        return true;
    });
}

// The hint window is deleted before the application's window, which owns it and would take its
// handle along. A lent window is left to its host.
TApplication::~TApplication() {
    StopHintTimer();
    if (FHintWindow) {
        delete FHintWindow;
        FHintWindow = nullptr;
    }
    if (FHandle && !FHandleLent) DestroyWindow(FHandle);
    FHandle = nullptr;
    win::SetIdleHandler(nullptr);
}

// A window made here is destroyed when replaced, a lent one is only forgotten. Passing the current
// handle changes nothing, so the application's own window does not turn into a lent one. Null
// clears the lent mark, and Handle() then makes a window on next use.
void TApplication::SetHandle(HWND handle) {
    if (handle == FHandle) return;
    if (FHandle && !FHandleLent) DestroyWindow(FHandle);
    FHandle = handle;
    FHandleLent = handle != nullptr;
}

// An own window that has been destroyed meanwhile is made again; a lent handle is returned without
// that check.
HWND TApplication::Handle() {
    if (FHandle && (FHandleLent || IsWindow(FHandle))) return FHandle;
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc;
        wc.lpfnWndProc = [](HWND hwnd, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            // Messages sent while CreateWindowExW is still running arrive before FHandle is set,
            // so they take the default route below.
            if (TheApplication() && TheApplication()->FHandle == hwnd) return TheApplication()->WndProc(hwnd, m, w, l);
            return DefWindowProcW(hwnd, m, w, l);
        };
        wc.lpszClassName = u"TApplication";
        // A class that is already registered counts as success, since registering the name twice
        // fails.
        registered = RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, u"TApplication", &wc);
    }
    const std::u16string title = rtl::Utf8ToUtf16(Title());
    // The window has no size and no WS_VISIBLE; it serves as owner and message target, not as
    // something to see.
    FHandle = CreateWindowExW(WS_EX_TOOLWINDOW, u"TApplication", title.c_str(), WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU,
                              0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return FHandle;
}

LRESULT TApplication::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATEAPP:
            // Updated before either event, so handlers asking Active() get the new state.
            FActive = wParam != 0;
            if (FActive && OnActivate) OnActivate(this);
            if (!FActive) {
                CancelHint();
                if (OnDeactivate) OnDeactivate(this);
            }
            return 0;
        // Closing goes through the main form, which can refuse. Returning 0 withholds the default
        // handling, which would destroy this window.
        case WM_CLOSE:
            if (FMainForm) FMainForm->Close();
            return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

std::string TApplication::Title() const { return vcl::ApplicationTitle(); }

void TApplication::SetTitle(const std::string& value) {
    vcl::SetApplicationTitle(value);
    // Without a window nothing more is needed: Handle() reads Title() when it makes one.
    if (FHandle) {
        const std::u16string text = rtl::Utf8ToUtf16(value);
        SetWindowTextW(FHandle, text.c_str());
    }
}

// The flag stops Run, and the posted quit message wakes a waiting loop and ends ProcessMessages.
void TApplication::Terminate() {
    FTerminate = true;
    PostQuitMessage(0);
}

void TApplication::BringToFront() {
    // When the main form has a dialog open, that popup is activated instead of the form behind it.
    if (FMainForm && FMainForm->HandleAllocated()) SetActiveWindow(GetLastActivePopup(FMainForm->Handle()));
}

void TApplication::Minimize() {
    if (FMainForm && FMainForm->HandleAllocated()) ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
    if (FMainForm && FMainForm->HandleAllocated()) ShowWindow(FMainForm->Handle(), SW_RESTORE);
}

// Offers a key to the controls before normal dispatch: WM_KEYDOWN is sent as CN_BASE + WM_KEYDOWN,
// and a nonzero answer means it was used up. The window with the mouse capture gets it first;
// otherwise the nearest parent that belongs to a control, or the original window if none does.
bool TApplication::IsKeyMsg(MSG& msg) {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    HWND window = GetCapture();
    if (!window) {
        window = msg.hwnd;
        while (window && !FindControl(window)) window = GetParent(window);
        if (!window) window = msg.hwnd;
    }
    return window && SendMessage(window, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

// Returns true when a message was taken from the queue, whether or not it was dispatched. That
// includes WM_QUIT, so loops calling this must check for it themselves.
bool TApplication::ProcessMessage(MSG& msg) {
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        FTerminate = true;
        return true;
    }
    bool handled = false;
    if (OnMessage) OnMessage(msg, handled);
    // Keys and clicks dismiss the hint even when OnMessage has handled them. Mouse moves are left
    // out because a hint has to survive small movements; HintMouseMessage decides about those.
    if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
        (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEMOVE) ||
        msg.message == WM_NCLBUTTONDOWN)
        CancelHint();
    if (!handled && !IsKeyMsg(msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (ProcessMessage(msg)) {
        // ProcessMessage answers true for WM_QUIT, so without this test the loop would go on
        // through the messages behind it.
        if (msg.message == WM_QUIT) break;
    }
    win::RunPumpStep();
}

void TApplication::HandleMessage() {
    MSG msg;
    if (ProcessMessage(msg)) return;
    Idle();
    // An idle handler may have queued input, which the next round should take instead of waiting
    // for something newer.
    if (!win::InputPending() && !WaitMessage()) {
        // Nothing can arrive any more: the loop that waits would never end.
        FTerminate = true;
    }
}

// Works without a main form too. FTerminate is never reset, so running again after termination
// shows the main form and returns without handling messages.
void TApplication::Run() {
    if (FMainForm) FMainForm->SetVisible(true);
    while (!FTerminate) HandleMessage();
}

// DoMouseIdle goes first because the two steps after it rely on FMouseControl being current. With
// no control under the mouse, the popup hint is cancelled and the status hint becomes empty.
void TApplication::Idle() {
    DoMouseIdle();
    if (FShowHint && !FMouseControl) CancelHint();
    SetHint(LongHint(HintOf(FMouseControl)));
    bool done = true;
    if (OnIdle) OnIdle(this, done);
}

void TApplication::DoMouseIdle() {
    POINT pt;
    GetCursorPos(&pt);
    TControl* target = FindDragTarget(pt, true);
    TControl* captured = GetCaptureControl();
    // While a control holds the capture, only that control can count as under the mouse; over
    // anything else there is no target.
    if (captured && target != captured) target = nullptr;
    if (target == FMouseControl) return;
    TControl* old = FMouseControl;
    // Stored before the messages go out: if the leave handler destroys the new control,
    // ControlDestroyed clears the field and the enter message is skipped.
    FMouseControl = target;
    if (old) old->Perform(CM_MOUSELEAVE);
    if (FMouseControl) FMouseControl->Perform(CM_MOUSEENTER);
}

void TApplication::ReleaseMouseControl() {
    // Cleared before the message is sent, so the handler already sees no mouse control.
    if (TControl* old = std::exchange(FMouseControl, nullptr)) old->Perform(CM_MOUSELEAVE);
}

// Compares addresses only and calls nothing on the dying control. With the main form forgotten,
// the next CreateForm makes its form the main one.
void TApplication::ControlDestroyed(TControl* control) {
    if (FMouseControl == control) FMouseControl = nullptr;
    if (FHintControl == control) {
        FHintControl = nullptr;
        HideHint();
    }
    if (FMainForm == control) FMainForm = nullptr;
}

// EAbort and its descendants end an operation silently. For everything else an OnException handler
// replaces the message box.
void TApplication::HandleException(TObject* sender, const std::exception& e) {
    if (auto* ex = dynamic_cast<const Exception*>(&e); ex && ex->InheritsFrom("EAbort")) return;
    if (OnException) OnException(sender, e);
    else ShowException(e);
}

void TApplication::ShowException(const std::exception& e) {
    std::string message = e.what();
    // Adds a full stop when the last character sorts after '.', as letters and digits do: "File
    // not found" becomes "File not found.", while an ending '.' or '!' stays as it is.
    if (!message.empty() && message.back() > '.') message += '.';
    vcl::TMessageDialog dialog;
    dialog.DialogType = mtError;
    dialog.Caption = Title();
    dialog.Message = message;
    dialog.Buttons = {mbOK};
    vcl::ShowMessageDialog(dialog);
}

// The level counts nested modal runs, so each start needs one ModalFinished. A hint on show
// belongs to what the modal form now covers, so it goes.
void TApplication::ModalStarted() {
    ++FModalLevel;
    CancelHint();
}

void TApplication::ModalFinished() {
    if (FModalLevel > 0) --FModalLevel;
}

void TApplication::SetShowHint(bool value) {
    if (FShowHint == value) return;
    FShowHint = value;
    if (!value) CancelHint();
}

void TApplication::SetHint(const std::string& value) {
    // Idle sets the hint at every pass; this test keeps OnHint to real changes.
    if (FHint == value) return;
    FHint = value;
    if (OnHint) OnHint(this);
}

// The hint timer belongs to no window: the application's window may be a host's, lent to it,
// whose window procedure never hands a timer on.
void TApplication::StartHintTimer(int interval, int kind) {
    // Starting again replaces the running timer, so repeated calls put the moment off.
    StopHintTimer();
    FHintTimerKind = kind;
    // SetTimer without a window picks the identifier, which is kept for KillTimer. The interval is
    // at least 1, even for a zero or negative pause.
    FHintTimer = SetTimer(nullptr, 0, UINT(std::max(interval, 1)), [](HWND, UINT, UINT_PTR, DWORD) {
        if (TApplication* app = TheApplication()) app->HintTimerExpired();
    });
}

void TApplication::StopHintTimer() {
    if (FHintTimer) KillTimer(nullptr, FHintTimer);
    FHintTimer = 0;
}

// Windows timers repeat, so this one is stopped to fire once. That must come before ActivateHint,
// which may start the hide timer in the same field.
void TApplication::HintTimerExpired() {
    const int kind = FHintTimerKind;
    StopHintTimer();
    POINT pt;
    GetCursorPos(&pt);
    if (kind == htmShow) ActivateHint(pt);
    else HideHint();
}

void TApplication::HintMouseMessage(TControl* control, TMessage& message) {
    if (!FShowHint) return;
    POINT pt{message.XPos(), message.YPos()};
    // When the position cannot be turned into screen coordinates, the mouse message is ignored for
    // hints.
    try {
        pt = control->ClientToScreen(pt);
    } catch (const Exception&) {
        return;
    }
    TControl* newControl = HintControlOf(FindDragTarget(pt, true));
    if (!newControl || !newControl->ShowHint()) {
        CancelHint();
        return;
    }
    // Over the same control, moves inside the rectangle of the last shown hint start nothing, so a
    // hint that timed out does not return at once. Otherwise each move restarts the wait, and the
    // hint appears once the mouse rests.
    if (newControl != FHintControl || !PtInRect(&FHintCursorRect, pt)) {
        // With hints already active, moving to a neighbouring control takes the short pause, 50 ms
        // by default instead of 500.
        StartHintTimer(FHintActive ? HintShortPause : HintPause, htmShow);
        if (FHintWindow && newControl != FHintControl) FHintWindow->ReleaseHandle();
        FHintControl = newControl;
    }
}

void TApplication::ActivateHint(POINT cursorPos) {
    // A disabled control shows its hint too: it may say why it is disabled.
    FHintControl = HintControlOf(FindDragTarget(cursorPos, true));
    if (!FHintControl || !FHintControl->ShowHint()) {
        CancelHint();
        return;
    }
    THintInfo info;
    info.HintControl = FHintControl;
    // Placed 20 pixels below the pointer position, to leave room for the cursor.
    info.HintPos = POINT{cursorPos.x, cursorPos.y + 20};
    info.HintMaxWidth = Screen()->Width();
    info.HintColor = HintColor;
    // A child's bounds are relative to its parent and need the parent's screen origin added: left
    // 10 in a parent whose client area starts at 100 becomes 110. A control without a parent is
    // already in screen coordinates.
    RECT bounds = FHintControl->BoundsRect();
    if (TWinControl* parent = FHintControl->Parent()) {
        const POINT o = parent->ClientOrigin();
        OffsetRect(&bounds, o.x, o.y);
    } else {
        bounds = RECT{FHintControl->Left(), FHintControl->Top(), FHintControl->Left() + FHintControl->Width(),
                      FHintControl->Top() + FHintControl->Height()};
    }
    info.CursorRect = bounds;
    info.CursorPos = FHintControl->ScreenToClient(cursorPos);
    info.HintStr = ShortHint(HintOf(FHintControl));
    info.HideTimeout = HintHidePause;
    info.HintWindowClass = HintWindowClass ? HintWindowClass->Name : "THintWindow";
    // The control is asked first and refuses with a nonzero result; OnShowHint has the last word.
    // Both work on info, so they can change the text, position, colour, timeout or window class
    // used below.
    bool canShow = FHintControl->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
    // FHintControl is tested again because a handler may have destroyed the control, in which case
    // ControlDestroyed has cleared it.
    FHintActive = canShow && FHintControl;
    if (FHintActive && !info.HintStr.empty()) {
        const TClassInfo* cls = GetClass(info.HintWindowClass);
        // A name that is unknown or not a hint window class falls back to HintWindowClass, then to
        // THintWindow.
        if (!cls || !cls->InheritsFrom(THintWindow::Class)) cls = HintWindowClass ? HintWindowClass : &THintWindow::Class;
        // The window is reused from hint to hint and replaced only when another class is wanted.
        if (!FHintWindow || &FHintWindow->ClassType() != cls) {
            delete FHintWindow;
            FHintWindow = cls->CreateComponent ? dynamic_cast<THintWindow*>(cls->CreateComponent(this)) : nullptr;
            if (!FHintWindow) FHintWindow = Create<THintWindow>(this);
        }
        FHintWindow->SetColor(info.HintColor);
        RECT r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
        OffsetRect(&r, info.HintPos.x, info.HintPos.y);
        FHintWindow->ActivateHint(r, info.HintStr);
        // A modal form, a menu or another window taking over takes the hint away.
        win::WatchPopup(FHintWindow->Handle(), WindowOf(FHintControl), [] {
            if (TApplication* app = TheApplication()) app->CancelHint();
        });
        FHintCursorRect = info.CursorRect;
        // A timeout of zero or less leaves the hint up until something else cancels it.
        if (info.HideTimeout > 0) StartHintTimer(info.HideTimeout, htmHide);
        return;
    }
    // Forgets the control as well, so a later mouse move over it starts the wait afresh.
    CancelHint();
}

void TApplication::ReleaseHintWindow() {
    CancelHint();
    delete FHintWindow;
    FHintWindow = nullptr;
}

// Only hides: FHintControl, FHintActive and the cursor rectangle stay, which is how
// HintMouseMessage knows this control has had its hint. The HandleAllocated test avoids making a
// window just to hide it.
void TApplication::HideHint() {
    if (!FHintWindow || !FHintWindow->HandleAllocated()) return;
    win::ForgetPopup(FHintWindow->Handle());
    if (IsWindowVisible(FHintWindow->Handle())) ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

// Ends the whole hint state, not only the window: control, active mark and pending timer. It
// returns at once when there is neither control nor timer, as it is called for every key and
// click.
void TApplication::CancelHint() {
    if (!FHintControl && !FHintTimer) return;
    HideHint();
    FHintControl = nullptr;
    FHintActive = false;
    StopHintTimer();
}

// ---- TScreen ----

bool TMonitor::Primary() const {
    MONITORINFO info;
    return GetMonitorInfoW(FHandle, &info) && (info.dwFlags & MONITORINFOF_PRIMARY);
}

RECT TMonitor::BoundsRect() const {
    MONITORINFO info;
    // A monitor that can no longer be queried gives an empty rectangle, so its width and height
    // are 0.
    return GetMonitorInfoW(FHandle, &info) ? info.rcMonitor : RECT{};
}

RECT TMonitor::WorkareaRect() const {
    MONITORINFO info;
    return GetMonitorInfoW(FHandle, &info) ? info.rcWork : RECT{};
}

// Hints take the system's status bar font and menus its menu font. If a query fails, that font
// keeps its default; the hint colour is set either way.
TScreen::TScreen(TComponent* owner) : TComponent(owner) {
    NONCLIENTMETRICSW metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        HFONT status = CreateFontIndirectW(&metrics.lfStatusFont);
        FHintFont.SetHandle(status);
        HFONT menu = CreateFontIndirectW(&metrics.lfMenuFont);
        FMenuFont.SetHandle(menu);
    }
    FHintFont.SetColor(clInfoText);
    LOGFONTW icon;
    if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0)) FIconFont.SetHandle(CreateFontIndirectW(&icon));
}

TScreen::~TScreen() = default;

void TScreen::AddForm(TCustomForm* form) { FForms.push_back(form); }

// Drops every plain pointer the screen holds to the form, so none outlives it. The active fields
// are cleared before the event, so its handler sees no active form.
void TScreen::RemoveForm(TCustomForm* form) {
    std::erase(FForms, form);
    std::erase(SaveFocusedList, form);
    if (FFocusedForm == form) FFocusedForm = nullptr;
    if (FActiveForm == form) {
        FActiveForm = nullptr;
        FActiveControl = nullptr;
        if (OnActiveFormChange) OnActiveFormChange(this);
    }
}

void TScreen::AddDataModule(TDataModule* module) { FDataModules.push_back(module); }

void TScreen::RemoveDataModule(TDataModule* module) { std::erase(FDataModules, module); }

// Both fields are stored before either event fires, so a handler sees form and control that belong
// together. Setting the same pair again fires nothing.
void TScreen::SetActive(TCustomForm* form, TWinControl* control) {
    const bool formChanged = form != FActiveForm;
    const bool controlChanged = control != FActiveControl;
    FActiveForm = form;
    FActiveControl = control;
    if (formChanged && OnActiveFormChange) OnActiveFormChange(this);
    if (controlChanged && OnActiveControlChange) OnActiveControlChange(this);
}

void TScreen::SetCursor(TCursor value) {
    FCursor = value;
    ++CursorCount;
    // The default is no fixed shape: the window under the pointer is asked to choose, through the
    // WM_SETCURSOR that a mouse move would cause. Its hit-test answer goes along, because borders
    // and client area have different cursors.
    if (value == crDefault) {
        POINT p;
        GetCursorPos(&p);
        HWND window = WindowFromPoint(p);
        if (window)
            SendMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                        MAKELONG(WORD(SendMessage(window, WM_NCHITTEST, 0, MAKELONG(WORD(int16_t(p.x)), WORD(int16_t(p.y))))),
                                 WM_MOUSEMOVE));
        return;
    }
    ::SetCursor(Cursors(value));
}

namespace {

// The runtime's own drag cursors are cursor resources of their own, so that a drag of one thing
// and of several can be told apart; the presenters draw them as the arrow.
HCURSOR RuntimeCursor(const char* Name, const char16_t* WideName) {
    static const char shape[] = "arrow";
    // Registered on first use only. Name and WideName must spell the same resource, since one is
    // used to register it and the other to load it.
    if (!FindResourceA(nullptr, Name, RT_CURSOR)) velmora::gdi::RegisterResource(nullptr, RT_CURSOR, Name, shape, sizeof shape);
    return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(WideName));
}

}  // namespace

// Cursors set through SetCursors win over the built-in ones, even for crNone. An index unknown to
// both gives the arrow.
HCURSOR TScreen::Cursors(TCursor index) {
    auto it = FCursors.find(index);
    if (it != FCursors.end()) return it->second;
    LPCWSTR id = IDC_ARROW;
    switch (index) {
        // A null handle shows no pointer at all.
        case crNone: return nullptr;
        case crDrag: return RuntimeCursor("DRAGCURSOR", u"DRAGCURSOR");
        case crMultiDrag: return RuntimeCursor("MULTIDRAGCURSOR", u"MULTIDRAGCURSOR");
        case crCross: id = IDC_CROSS; break;
        case crIBeam: id = IDC_IBEAM; break;
        case crSizeNESW: id = IDC_SIZENESW; break;
        case crSizeNS:
        case crVSplit: id = IDC_SIZENS; break;
        case crSizeNWSE: id = IDC_SIZENWSE; break;
        case crSizeWE:
        case crHSplit: id = IDC_SIZEWE; break;
        case crUpArrow: id = IDC_UPARROW; break;
        case crHourGlass:
        case crSQLWait: id = IDC_WAIT; break;
        case crNo:
        case crNoDrop: id = IDC_NO; break;
        case crAppStart: id = IDC_APPSTARTING; break;
        case crHelp: id = IDC_HELP; break;
        case crHandPoint: id = IDC_HAND; break;
        case crSizeAll: id = IDC_SIZEALL; break;
        default: break;
    }
    return LoadCursorW(nullptr, id);
}

// A null handle removes the entry, so the index goes back to its built-in cursor.
void TScreen::SetCursors(TCursor index, HCURSOR handle) {
    if (handle) FCursors[index] = handle;
    else FCursors.erase(index);
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }

int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

int TScreen::MonitorCount() { return GetSystemMetrics(SM_CMONITORS); }

// Lists the monitors afresh at each call but reuses the TMonitor objects. The list never shrinks
// and holds them by pointer, so a returned TMonitor stays valid as long as the screen; its handle
// is refreshed when its index is asked for again.
TMonitor* TScreen::Monitors(int index) {
    std::vector<HMONITOR> handles;
    EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR m, HDC, RECT*, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(m);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&handles));
    // An index outside the present monitors gives null.
    if (index < 0 || index >= int(handles.size())) return nullptr;
    while (FMonitors.size() < handles.size()) FMonitors.push_back(std::make_unique<TMonitor>());
    FMonitors[size_t(index)]->FHandle = handles[size_t(index)];
    FMonitors[size_t(index)]->FNum = index;
    return FMonitors[size_t(index)].get();
}

namespace {
DWORD DefaultFlags(TMonitorDefaultTo to) {
    return to == mdNull ? MONITOR_DEFAULTTONULL : to == mdPrimary ? MONITOR_DEFAULTTOPRIMARY : MONITOR_DEFAULTTONEAREST;
}
}  // namespace

// Finds the TMonitor whose handle matches the system's answer. With mdNull a point on no monitor
// gives a null handle, which matches nothing, so the result is null. The window and rectangle
// versions work alike.
TMonitor* TScreen::MonitorFromPoint(POINT pt, TMonitorDefaultTo defaultTo) {
    HMONITOR handle = ::MonitorFromPoint(pt, DefaultFlags(defaultTo));
    for (int i = 0; i < MonitorCount(); ++i)
        if (Monitors(i)->Handle() == handle) return Monitors(i);
    return nullptr;
}

TMonitor* TScreen::MonitorFromWindow(HWND hwnd, TMonitorDefaultTo defaultTo) {
    HMONITOR handle = ::MonitorFromWindow(hwnd, DefaultFlags(defaultTo));
    for (int i = 0; i < MonitorCount(); ++i)
        if (Monitors(i)->Handle() == handle) return Monitors(i);
    return nullptr;
}

TMonitor* TScreen::MonitorFromRect(const RECT& rect, TMonitorDefaultTo defaultTo) {
    HMONITOR handle = ::MonitorFromRect(&rect, DefaultFlags(defaultTo));
    for (int i = 0; i < MonitorCount(); ++i)
        if (Monitors(i)->Handle() == handle) return Monitors(i);
    return nullptr;
}

// The origin can be negative: with a 1920 wide monitor to the left of an equal primary one, x is
// -1920 and the right edge -1920 + 3840 = 1920.
RECT TScreen::DesktopRect() const {
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN), y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

RECT TScreen::WorkAreaRect() const {
    // Starts at zero, so a failed query returns an empty rectangle.
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// A fixed list, filled at the first call; it does not depend on the fonts installed.
const std::vector<std::string>& TScreen::Fonts() {
    if (FFonts.empty())
        FFonts = {"Arial", "Courier", "Courier New", "MS Sans Serif", "Tahoma", "Trebuchet MS", "Verdana"};
    return FFonts;
}

bool TApplication::HelpContext(int context) { return HelpCommand(HELP_CONTEXT, context); }

bool TApplication::HelpCommand(WORD command, intptr_t data) {
    // The handler's signature needs this variable, but its value afterwards changes nothing here;
    // the handler's return value is the answer.
    bool callHelp = true;
    return OnHelp ? OnHelp(command, data, callHelp) : false;
}
