// The form, dialog and frame bases of the module's windows, and the small window classes the
// form runtime's start-up uses (the fake file dialog, the redirector, hints without shadow).
#include "platform/gdi/Gdi.h"
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Controls.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/Rt_forms.h"

#include <cstdio>

// Gives the module's windows the host's look, help and placement. A form caches the host's font
// and locale answers before its form file is read, and loading and control insertion rely on them
// later. Dialogs build on this in a fixed sequence: loading reshapes the border and recreates the
// window, creation centres it and restores kept bounds, and closing stores them again. Message
// dispatch picks out F1, Tab and newly added controls before the base class sees them. View forms
// hand their keys to the host, frames borrow their parent's background, and the start-up windows
// capture a dialog hook or centre an owned dialog.
const TClassInfo TFormWithHelp::Class = ClassInfoOf<TFormWithHelp>("TFormWithHelp", &TForm::Class);
const TClassInfo TServerDialog::Class = ClassInfoOf<TServerDialog>("TServerDialog", &TFormWithHelp::Class);
const TClassInfo TServerViewForm::Class = ClassInfoOf<TServerViewForm>("TServerViewForm", &TFormWithHelp::Class);
const TClassInfo TBasicServerFrame::Class = ClassInfoOf<TBasicServerFrame>("TBasicServerFrame", &TFrame::Class);
const TClassInfo TServerFrame::Class = ClassInfoOf<TServerFrame>("TServerFrame", &TBasicServerFrame::Class);
const TClassInfo TFakeDialog::Class = ClassInfoOf<TFakeDialog>("TFakeDialog", &TOpenDialog::Class);
const TClassInfo TRedirectorWindow::Class = ClassInfoOf<TRedirectorWindow>("TRedirectorWindow", &TWinControl::Class);
const TClassInfo TNoShadowHintWindow::Class =
    ClassInfoOf<TNoShadowHintWindow>("TNoShadowHintWindow", &THintWindow::Class);

namespace {

TXPFormThemeInstaller XPFormThemeInstaller = nullptr;

// GetKeyState sets the top bit of its 16-bit result while the key is down, which makes the value
// negative; the toggle bit alone leaves it positive.
bool IsKeyDown(int key) { return GetKeyState(key) < 0; }

// Where a window of Width x Height is centred on the monitor's full rectangle (halves truncated
// toward zero, as integer division does).
POINT CentredOn(const RECT& monitor, int width, int height) {
    // A width of 801 on a monitor from 0 to 1920 gives 1119 / 2 = 559; on one from -1920 to 0 it
    // gives -2721 / 2 = -1360.
    return POINT{(monitor.left + monitor.right - width) / 2, (monitor.top + monitor.bottom - height) / 2};
}

}  // namespace

void SetXPFormThemeInstaller(TXPFormThemeInstaller Installer) { XPFormThemeInstaller = Installer; }

void InstallXPFormTheme(TCustomForm* Form) {
    // Without an installer, or without a form, the call does nothing, so callers need not check
    // first.
    if (XPFormThemeInstaller && Form) XPFormThemeInstaller(Form);
}

void CentreWindowOnMonitor(HWND Window, HMONITOR Monitor) {
    MONITORINFO info{};
    // GetMonitorInfoW fails unless cbSize holds the size of the structure beforehand.
    info.cbSize = sizeof info;
    RECT window{};
    if (!Monitor || !GetMonitorInfoW(Monitor, &info) || !GetWindowRect(Window, &window)) return;
    const POINT at = CentredOn(info.rcMonitor, window.right - window.left, window.bottom - window.top);
    // The zero width and height are ignored because of SWP_NOSIZE; the other flags keep the
    // window's place in the Z-order and leave the activation alone.
    SetWindowPos(Window, nullptr, at.x, at.y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}

// ---- TFormWithHelp ----

TFormWithHelp::TFormWithHelp(TComponent* AOwner) : TForm(AOwner) {}

TFormWithHelp::TFormWithHelp(TComponent* AOwner, TNew) : TForm(AOwner, TNew{}) {}

TFormWithHelp::~TFormWithHelp() = default;

// What the form learns of the host before its form file is read.
void TFormWithHelp::SetUpHostFont() {
    FHostFont = std::make_unique<TFont>();
    // Both answers are asked once and kept, so all later font work on this form follows the same
    // decision even if the host's setting changes while it is open.
    FUseHostFont = GetUseHostFont();
    FUseSystemLocale = GetUseSystemLocale();
    if (FUseHostFont) AssignHostFont(*FHostFont);
    for (TStringList* ids : {&FormTopicIds, &ControlTopicIds}) ids->SetCaseSensitive(false);
}

void TFormWithHelp::AfterConstruction() {
    // Must come before the base call: Loaded reads FUseHostFont and assigns from FHostFont.
    SetUpHostFont();
    TForm::AfterConstruction();
}

bool TFormWithHelp::GetUseHostFont() { return HostUsesDefaultFont(); }

bool TFormWithHelp::GetUseSystemLocale() { return GetUseSystemLocaleLanguage(); }

void TFormWithHelp::AssignHostFont(TFont& Font) { ApplyHostDefaultFont(Font); }

std::string TFormWithHelp::GetHelpName(TControl* Control) { return Control ? Control->Name() : std::string(); }

void TFormWithHelp::Loaded() {
    TForm::Loaded();
    // Reaches only the font properties of the form itself; TServerDialog::Loaded goes on to the
    // controls inside.
    if (FUseHostFont) ForEachFontProperty(this, [this](TComponent*, TFont& font) { font.Assign(FHostFont.get()); });
    SetShowHint(true);
}

TModalResult TFormWithHelp::ShowModal() {
    // In test mode the dialog's class and caption are printed and the process is ended with 1,
    // since a modal loop would wait for a user.
    if (IsTestMode()) {
        std::printf("Running modal dialog %s %s\n", ClassName().c_str(), Caption().c_str());
        EndProcessForTest(1);
    }
    return TForm::ShowModal();
}

// The flag is set in both branches, because Windows follows the key with a WM_HELP that Dispatch
// has to swallow. With Ctrl, Shift or Alt held the key is a host shortcut; alone it opens help for
// the control.
void TFormWithHelp::HandleF1(TControl* Control) {
    FF1Pressed = true;
    if (IsKeyDown(VK_CONTROL) || IsKeyDown(VK_SHIFT) || IsKeyDown(VK_MENU)) ForwardKeyToHost(VK_F1);
    else ShowHelp(Control);
}

void TFormWithHelp::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case CM_CHILDKEY:
            if (Message.WParam == VK_F1) {
                HandleF1(reinterpret_cast<TControl*>(Message.LParam));
                // A result of 1 marks the key as handled, so it is not processed further as an
                // ordinary key.
                Message.Result = 1;
                return;
            }
            break;
        case WM_HELP: {
            const auto* info = reinterpret_cast<const HELPINFO*>(Message.LParam);
            if (info && info->iContextType == HELPINFO_WINDOW) {
                // The help message Windows sends for an F1 already answered shows nothing more.
                if (!FF1Pressed) ShowWhatsThis(this, static_cast<HWND>(info->hItemHandle), info->MousePos);
                // The flag covers a single message: F1 sets it, the WM_HELP that follows shows
                // nothing and clears it, and the next click with the help cursor shows its popup
                // again.
                FF1Pressed = false;
                return;
            }
            break;
        }
        default: break;
    }
    TForm::Dispatch(Message);
}

// ---- TServerDialog ----

TServerDialog::TServerDialog(TComponent* AOwner) : TFormWithHelp(AOwner) {}

TServerDialog::TServerDialog(TComponent* AOwner, TNew) : TFormWithHelp(AOwner, TNew{}) {}

TBorderIcons TServerDialog::GetDialogBorderIcons() { return TBorderIcons{biSystemMenu, biHelp}; }
bool TServerDialog::GetKeepBounds() { return true; }
bool TServerDialog::GetOwnedByHost() { return true; }
bool TServerDialog::GetContextHelpButton() { return true; }

// Both style tests are needed: Loaded turns bsSizeable into bsDialog and leaves only FWasSizeable
// as a trace, while bsSizeToolWin keeps its style.
bool TServerDialog::KeepsItsBounds() {
    return GetKeepBounds() && (FWasSizeable || FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin);
}

void TServerDialog::CentreOnActiveMonitor() {
    // The monitor is that of the calling thread's active window, so the dialog opens on the screen
    // being worked on.
    HMONITOR monitor = MonitorFromWindow(GetActiveWindow(), MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoW(monitor, &info)) return;
    const POINT at = CentredOn(info.rcMonitor, Width(), Height());
    SetBounds(at.x, at.y, Width(), Height());
}

// Runs once the form file is read and before OnCreate, as the dialog's own construction would.
void TServerDialog::DoCreate() {
    InstallXPFormTheme(this);
    // Centring comes before the stored bounds, so those can replace it, and both come before the
    // base call, so an OnCreate handler finds the dialog already placed.
    CentreOnActiveMonitor();
    if (KeepsItsBounds()) LoadDialogBounds(this, true, true);
    TFormWithHelp::DoCreate();
}

void TServerDialog::Loaded() {
    TFormWithHelp::Loaded();
    // Must be recorded before the style changes and before RecreateWnd, because CreateParams and
    // the WM_NCCREATE case read it while the new window is being made.
    FWasSizeable = FBorderStyle == bsSizeable;
    if (FWasSizeable) SetBorderStyle(bsDialog);
    RecreateWnd();
    // The client area keeps its size through the change of border icons.
    const RECT before = ClientRect();
    SetBorderIcons(GetDialogBorderIcons());
    const RECT after = ClientRect();
    // If the new icons shrink the client area from 400 to 394 pixels, the window is widened by 6,
    // which brings the client area back to 400; the height is treated the same way.
    SetBounds(Left(), Top(), Width() + (before.right - after.right), Height() + (before.bottom - after.bottom));
    // The base class set the fonts of the form alone; this call covers the whole tree of controls.
    ApplyHostFontDeep(this);
}

void TServerDialog::CreateParams(TCreateParams& Params) {
    TFormWithHelp::CreateParams(Params);
    if (GetContextHelpButton()) Params.ExStyle |= WS_EX_CONTEXTHELP;
    else Params.ExStyle &= ~WS_EX_CONTEXTHELP;
    // The style is bsDialog by now, which has no sizing border, so the frame bit is put back by
    // hand to keep the dialog resizable.
    if (FWasSizeable) Params.Style |= WS_THICKFRAME;
    // For a window that is not a child, this handle names its owner, which keeps the dialog above
    // the host's main window.
    if (GetOwnedByHost()) Params.WndParent = GetHostMainWindow();
}

void TServerDialog::DoShow() {
    TFormWithHelp::DoShow();
    // Runs after the base call, so the host's dynamic help follows a dialog whose OnShow handler
    // has already run.
    ShowDynamicHelpFor(this, this);
}

// Shown where construction put it, whatever position the form file asked for.
void TServerDialog::ShowWhereCreated() {
    FFormState.Include(fsShowing);
    try {
        DoShow();
    } catch (const std::exception& e) {
        // An error in an OnShow handler is reported here and does not stop the window from being
        // shown below.
        Application()->HandleException(this, e);
    }
    static const int commands[] = {SW_SHOWNORMAL, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED};
    // The table is indexed by the window state, so its entries must stay in the order normal,
    // minimised, maximised.
    ShowWindow(Handle(), commands[FWindowState]);
    FFormState.Exclude(fsShowing);
}

bool TServerDialog::CloseQuery() {
    const bool canClose = TFormWithHelp::CloseQuery();
    // Bounds are stored only once closing is certain; a refused close leaves the stored ones as
    // they were.
    if (canClose && KeepsItsBounds()) {
        // Bounds that cannot be stored must not keep the dialog open: the error shows once it closed.
        try {
            SaveDialogBounds(this, true, true);
        } catch (const std::exception& e) {
            // Only the first failure is kept, for ShowModal to show after the dialog has closed.
            if (FBoundsError.empty()) FBoundsError = e.what();
        }
    }
    return canClose;
}

TModalResult TServerDialog::ShowModal() {
    const TModalResult result = TFormWithHelp::ShowModal();
    if (!FBoundsError.empty()) {
        const std::string message = std::move(FBoundsError);
        // A moved-from string has no defined content, so it is cleared explicitly; otherwise a
        // later showing could report an old error.
        FBoundsError.clear();
        ShowErrorMessage(message);
    }
    return result;
}

// Tab moves from the control that holds the focus (or the nearest control of this dialog above
// its window) to the next tab stop of the whole dialog.
void TServerDialog::TabToNextControl(bool GoForward) {
    TWinControl* current = nullptr;
    for (HWND window = GetFocus(); window; window = GetParent(window)) {
        TWinControl* control = FindControl(window);
        // A control that belongs to a form embedded in this dialog is passed over, and the climb
        // goes on until it meets one of the dialog's own.
        if (control && control != this && GetParentForm(control) == this) {
            current = control;
            break;
        }
    }
    TWinControl* next = FindNextControl(current, GoForward, true, false);
    if (!next) return;
    // A control that holds another form gets the chance to pass the focus into it; only when it
    // declines does it take the focus itself.
    if (auto* holder = dynamic_cast<THeldFormFocus*>(next); holder && holder->FocusHeldForm()) return;
    next->SetFocus();
}

void TServerDialog::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCCREATE:
            // The system menu of a resizable dialog keeps its size entries.
            if (FWasSizeable) {
                DefaultHandler(Message);
                return;
            }
            break;
        case CM_SHOWINGCHANGED:
            // With poDesigned the base class shows the form; for other positions its handling is
            // bypassed, since it would move the dialog away from its centred or restored place.
            if (FShowing && FPosition != poDesigned) {
                ShowWhereCreated();
                return;
            }
            break;
        case CM_DIALOGKEY:
            // Alt+Tab and Ctrl+Tab go on to the base class; Shift only reverses the direction.
            if (Message.WParam == VK_TAB && !IsKeyDown(VK_MENU) && !IsKeyDown(VK_CONTROL)) {
                TabToNextControl(!IsKeyDown(VK_SHIFT));
                Message.Result = 1;
                return;
            }
            break;
        case CM_CONTROLCHANGE:
            // LParam is non-zero when a control is being inserted and zero when it is removed. The
            // message still goes on to the base class afterwards.
            if (Message.LParam != 0) {
                auto* control = reinterpret_cast<TControl*>(Message.WParam);
                ApplyHostFontDeep(control);
                LocalizeFonts(control);
            }
            break;
        default: break;
    }
    TFormWithHelp::Dispatch(Message);
}

void TServerDialog::Notification(TComponent* Component, TOperation Operation) {
    TFormWithHelp::Notification(Component, Operation);
    // While the form file is being read nothing is done for single components, because Loaded
    // treats the whole tree at its end.
    if (Operation != opInsert || FComponentState.Contains(csLoading)) return;
    if (auto* control = dynamic_cast<TControl*>(Component)) {
        ApplyHostFontDeep(control);
        LocalizeFonts(control);
    }
}

// ---- TServerViewForm ----

void TServerViewForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        // Asking for arrows, Tab and all other keys keeps dialog navigation from consuming them,
        // so they arrive as WM_KEYDOWN and can be forwarded.
        case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS; return;
        case WM_KEYDOWN:
            if (Message.WParam == VK_F1) HandleF1(this);
            else ForwardKeyToHost(WORD(Message.WParam));
            return;
        // Keys pressed with Alt arrive here; ForwardKeyToHost reads the state of the modifiers
        // itself, so the key code is enough.
        case WM_SYSKEYDOWN: ForwardKeyToHost(WORD(Message.WParam)); return;
        default: break;
    }
    TFormWithHelp::Dispatch(Message);
}

// ---- Frames ----

void TBasicServerFrame::Loaded() {
    TFrame::Loaded();
    ApplyHostDefaultFontTo(this);
}

void TServerFrame::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_ERASEBKGND && Parent()) {
        HDC dc = reinterpret_cast<HDC>(Message.WParam);
        const POINT origin = Parent()->ScreenToClient(ClientOrigin());
        const int saved = SaveDC(dc);
        // The parent paints in its own coordinates. For a frame at (10, 20) the origin moves by
        // (-10, -20), so the parent's point (10, 20) lands on the frame's (0, 0) and the
        // background lines up.
        OffsetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
        SendMessage(Parent()->Handle(), WM_ERASEBKGND, Message.WParam, 0);
        // The shifted origin must not outlive the erase, or the frame's own painting on this
        // device context would be displaced.
        RestoreDC(dc, saved);
        Message.Result = 1;
        return;
    }
    TBasicServerFrame::Dispatch(Message);
}

// ---- Start-up helpers ----

bool TFakeDialog::TaskModalDialog(TCommonDialogFunc DialogFunc, void* DialogData) {
    const auto* record = static_cast<const OPENFILENAMEA*>(DialogData);
    // The hook procedure is taken from the record the open dialog has prepared. No dialog is
    // shown, and returning false ends the call as a cancelled one.
    HookProc = record ? record->lpfnHook : nullptr;
    return false;
}

void TRedirectorWindow::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // The style is replaced as a whole, which drops WS_CHILD; the window is thus top-level and
    // OwnerWindow becomes its owner.
    Params.Style = WS_POPUP;
    Params.WndParent = OwnerWindow;
}

void TRedirectorWindow::WndProc(TMessage& Message) {
    if (!Centred && FHandle) {
        // Windows keeps owned windows above their owner, so the walk upwards meets the dialog. It
        // is repeated on each message until one is found; after that Centred stops it, and the
        // user can move the dialog freely.
        for (HWND window = GetWindow(FHandle, GW_HWNDPREV); window; window = GetWindow(window, GW_HWNDPREV)) {
            if (GetWindow(window, GW_OWNER) != FHandle) continue;
            CentreWindowOnMonitor(window, MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST));
            Centred = true;
            break;
        }
    }
    TWinControl::WndProc(Message);
}

void TNoShadowHintWindow::CreateParams(TCreateParams& Params) {
    THintWindow::CreateParams(Params);
    // The shadow is a class style, so the bit has to be removed after the base call has filled in
    // the class and before it is registered.
    Params.WindowClass.style &= ~CS_DROPSHADOW;
}
