// The form runtime's start-up: makes every window of the module behave like a part of the host.
// Routines of the toolkit are redirected through its hook points (platform/vcl/VclHookPoints.h)
// with code hooks; each replacement that calls the routine it displaced takes itself out for
// that call (TSuspendedHook), so nested calls reach the toolkit's own routine.
//
// Common dialogs: on Windows Vista and later a dialog runs owned by a hidden redirector window
// placed over the active form, which centres the dialog on its own monitor. On older versions
// the monitor is remembered when a dialog starts and the file dialogs' hook procedure centres
// the dialog when it is initialised. The toolkit's file dialogs all get the one procedure
// FileDialogHook, which goes through a hook point: when the fake dialog learns that procedure,
// that hook point is what is redirected.
#include "platform/dx/TreeListTypes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/VclHookPoints.h"
#include "platform/win/Modules.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/Rt_forms.h"
#include "rtl/Rt_Navigation.h"
#include "rtl/Rt_forms_Hooks.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPUtils.h"

#include <cstdio>

bool HooksInstalled = false;
const TClassInfo* MessageFormClass = nullptr;
LPOFNHOOKPROC FileDialogHookProc = nullptr;
HMONITOR DialogMonitor = nullptr;

namespace {

using TShowingChangedRoutine = void (*)(TCustomForm& Form, TMessage& Message);
using TExecuteRoutine = bool (*)(TCommonDialog& Dialog);
using TFontDialogWndProc = void (*)(TFontDialog& Dialog, TMessage& Message);
using TInsertControlRoutine = void (*)(TWinControl& Parent, TControl* Control);
using TInsertComponentRoutine = void (*)(TComponent& Owner, TComponent* Component);
using TColorToStringRoutine = std::string (*)(TColor Color);

TFormHook<TShowingChangedRoutine> MessageFormHook;
TFormHook<TExecuteRoutine> ExecuteHook;
TFormHook<LPOFNHOOKPROC> FileDialogHookProcHook;
TFormHook<TFontDialogWndProc> FontDialogHook;
TFormHook<TInsertControlRoutine> InsertControlHook;
TFormHook<TInsertComponentRoutine> InsertComponentHook;
TFormHook<TColorToStringRoutine> ColorToStringHook;

// What the start-up changed, given back at finalization.
struct TSavedApplication {
    bool Saved = false;
    TExceptionEvent OnException;
    TShowHintEvent OnShowHint;
    THelpEvent OnHelp;
    const TClassInfo* HintWindowClass = nullptr;
} SavedApplication;
BYTE SavedDefaultCharset = DEFAULT_CHARSET;

// The reported Windows version; all zero when it cannot be read.
OSVERSIONINFOW WindowsVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) info = OSVERSIONINFOW{};
    return info;
}

bool IsWindowsVersion(DWORD major, DWORD minor) {
    const OSVERSIONINFOW info = WindowsVersion();
    return info.dwMajorVersion == major && info.dwMinorVersion == minor;
}

bool IsVistaOrLater() { return WindowsVersion().dwMajorVersion > 5; }

bool IsDesignTime() {
    std::string name = velmora::win::ModuleBaseName(nullptr);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return SameText(name, FormDesignerExecutableName);
}

void SaveApplication(TApplication* Application) {
    if (SavedApplication.Saved) return;
    SavedApplication.Saved = true;
    SavedApplication.OnException = Application->OnException;
    SavedApplication.OnShowHint = Application->OnShowHint;
    SavedApplication.OnHelp = Application->OnHelp;
    SavedApplication.HintWindowClass = Application->HintWindowClass;
}

HWND ActiveFormWindow() {
    TCustomForm* active = Screen()->ActiveForm();
    return active && active->HandleAllocated() ? active->Handle() : nullptr;
}

// Frees an object of the toolkit on every way out of a scope.
class TFreeOnExit {
public:
    explicit TFreeOnExit(TObject* Object) : FObject(Object) {}
    ~TFreeOnExit() {
        if (FObject) FObject->Free();
    }
    TFreeOnExit(const TFreeOnExit&) = delete;
    TFreeOnExit& operator=(const TFreeOnExit&) = delete;

private:
    TObject* FObject;
};

HMONITOR MonitorOfActiveWindow() { return MonitorFromWindow(GetActiveWindow(), MONITOR_DEFAULTTONEAREST); }

// ---- Replacements ----

void ShowMessageForm(TCustomForm& Form, TMessage& Message) {
    if (Form.Showing() && MessageFormClass && Form.ClassType().InheritsFrom(*MessageFormClass)) {
        if (IsTestMode()) {
            std::printf("Running modal dialog %s %s\n", Form.ClassName().c_str(), Form.Caption().c_str());
            EndProcessForTest(1);
        }
        CentreWindowOnMonitor(Form.Handle(), MonitorOfActiveWindow());
        RECT placed{};
        GetWindowRect(Form.Handle(), &placed);
        Form.SetBounds(placed.left, placed.top, Form.Width(), Form.Height());
        // Shown where it now is.
        Form.SetPosition(poDesigned);
    }
    TSuspendedHook<TShowingChangedRoutine> suspended(MessageFormHook);
    VclHookPoints().FormShowingChanged(Form, Message);
}

bool ExecuteOnActiveMonitor(TCommonDialog& Dialog) {
    auto* redirector = Create<TRedirectorWindow>(nullptr);
    TFreeOnExit freeRedirector(redirector);
    redirector->OwnerWindow = ActiveFormWindow();
    RECT bounds{};
    if (redirector->OwnerWindow && GetWindowRect(redirector->OwnerWindow, &bounds))
        redirector->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    return Dialog.Execute(redirector->Handle());
}

bool ExecuteRememberingMonitor(TCommonDialog& Dialog) {
    DialogMonitor = MonitorOfActiveWindow();
    TSuspendedHook<TExecuteRoutine> suspended(ExecuteHook);
    return VclHookPoints().CommonDialogExecute(Dialog);
}

UINT_PTR FileDialogHookOnMonitor(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_NOTIFY && LParam && reinterpret_cast<const NMHDR*>(LParam)->code == CDN_INITDONE) {
        CentreWindowOnMonitor(reinterpret_cast<HWND>(GetWindowLongPtrW(Window, GWLP_HWNDPARENT)), DialogMonitor);
        return 0;
    }
    TSuspendedHook<LPOFNHOOKPROC> suspended(FileDialogHookProcHook);
    return VclHookPoints().FileDialogHookProc(Window, Message, WParam, LParam);
}

void FontDialogWndProcOnMonitor(TFontDialog& Dialog, TMessage& Message) {
    {
        TSuspendedHook<TFontDialogWndProc> suspended(FontDialogHook);
        VclHookPoints().FontDialogWndProc(Dialog, Message);
    }
    if (Message.Msg == WM_INITDIALOG && Dialog.Form()) {
        DialogMonitor = MonitorOfActiveWindow();
        CentreWindowOnMonitor(Dialog.Form()->Handle(), DialogMonitor);
    }
}

void InsertControlWithHostFont(TWinControl& Parent, TControl* Control) {
    {
        TSuspendedHook<TInsertControlRoutine> suspended(InsertControlHook);
        VclHookPoints().InsertControl(Parent, Control);
    }
    for (TControl* c = Control; c; c = c->Parent())
        if (auto* form = dynamic_cast<TFormWithHelp*>(c)) {
            form->ApplyHostFontDeep(Control);
            break;
        }
}

void InsertComponentWithLocalFonts(TComponent& Owner, TComponent* Component) {
    {
        TSuspendedHook<TInsertComponentRoutine> suspended(InsertComponentHook);
        VclHookPoints().InsertComponent(Owner, Component);
    }
    LocalizeFontsIfNeeded(Component);
}

std::string ColorToStringCompatible(TColor Color) {
    // The old form of a system colour: top byte 0x80.
    if ((uint32_t(Color) >> 24) == 0x80) Color = TColor(0xFF000000u | (uint32_t(Color) & 0xFFFFFFu));
    TSuspendedHook<TColorToStringRoutine> suspended(ColorToStringHook);
    return VclHookPoints().ColorToString(Color);
}

void AnswerDialogBoundsKey(std::string& Key) { Key = GetDialogBoundsKey(); }

// The common dialogs' hooks of step 2 and the font dialog's of step 3.
void InstallCommonDialogHooks() {
    if (IsVistaOrLater()) {
        ExecuteHook.Install(VclHookPoints().CommonDialogExecute, &ExecuteOnActiveMonitor);
    } else {
        auto* fake = Create<TFakeDialog>(nullptr);
        TFreeOnExit freeFake(fake);
        fake->Execute();
        FileDialogHookProc = fake->HookProc;
        if (!FileDialogHookProc) return;
        // The toolkit hands every file dialog FileDialogHook, which runs through its hook point.
        if (FileDialogHookProc == &FileDialogHook)
            FileDialogHookProcHook.Install(VclHookPoints().FileDialogHookProc, &FileDialogHookOnMonitor);
        ExecuteHook.Install(VclHookPoints().CommonDialogExecute, &ExecuteRememberingMonitor);
    }
    FontDialogHook.Install(VclHookPoints().FontDialogWndProc, &FontDialogWndProcOnMonitor);
}

// The probe dialog needs an owner window and makes the application's when it has none yet (a
// tool, a fuzzer, a host that lends its own later). That window goes with the probe: the start-up
// leaves the application as it found it, so nothing it made outlives the process unfreed.
void LearnMessageFormClass() {
    TApplication* application = Application();
    const HWND before = application->CurrentHandle();
    const bool hadWindow = before && (application->HandleLent() || IsWindow(before));
    {
        TForm* form = CreateMessageDialog("", mtCustom, TMsgDlgButtons{});
        TFreeOnExit freeForm(form);
        MessageFormClass = &form->ClassType();
    }
    if (!hadWindow) application->SetHandle(nullptr);
}

}  // namespace

void InstallFormHooks() {
    LearnMessageFormClass();
    MessageFormHook.Install(VclHookPoints().FormShowingChanged, &ShowMessageForm);
    InstallCommonDialogHooks();
    InsertControlHook.Install(VclHookPoints().InsertControl, &InsertControlWithHostFont);
    InsertComponentHook.Install(VclHookPoints().InsertComponent, &InsertComponentWithLocalFonts);
    InstallTranslationHooks();
    ColorToStringHook.Install(VclHookPoints().ColorToString, &ColorToStringCompatible);
    InstallReadDataHook();
    InstallExceptionHooks();
    HooksInstalled = true;
    LabelNavigateProc = [](const std::string& Address) { NavigateToAddress(WideString(Address)); };
    LabelNavigateNewWindowProc = [](const std::string& Address) { NavigateToTask(WideString(Address)); };
    TApplication* application = Application();
    SaveApplication(application);
    application->OnShowHint = &ShowHintHelp;
}

void RemoveFormHooks() {
    RemoveExceptionHooks();
    RemoveReadDataHook();
    ColorToStringHook.Clear();
    RemoveTranslationHooks();
    InsertComponentHook.Clear();
    InsertControlHook.Clear();
    MessageFormHook.Clear();
    ExecuteHook.Clear();
    FileDialogHookProcHook.Clear();
    FontDialogHook.Clear();
    FileDialogHookProc = nullptr;
    LabelNavigateProc = nullptr;
    LabelNavigateNewWindowProc = nullptr;
    HooksInstalled = false;
}

void ShowHintHelp(std::string&, bool&, THintInfo& HintInfo) {
    TControl* control = HintInfo.HintControl;
    if (control && !dynamic_cast<TWinControl*>(control)) control = control->Parent();
    if (!control) return;
    if (auto* form = dynamic_cast<TFormWithHelp*>(GetParentForm(control))) ShowDynamicHelpFor(form, control);
}

void StartFormRuntime() {
    using TDisableGhosting = void (*)();
    if (HMODULE user32 = GetModuleHandle("user32"))
        if (auto disable = reinterpret_cast<TDisableGhosting>(GetProcAddress(user32, "DisableProcessWindowsGhosting")))
            disable();
    const bool designTime = IsDesignTime();
    if (!designTime) InstallFormHooks();
    // Only inside a host: a program the module's code is linked into keeps its own look.
    if (!designTime && GetModuleHandle(nullptr) != velmora::win::ThisModule()) UseLuna = GetPrefUseLuna();
    TApplication* application = Application();
    SaveApplication(application);
    application->HintWindowClass = &TNoShadowHintWindow::Class;
    SetDialogBoundsKey(GetPlatformRegistryKey() + "\\Forms");
    TreeListLayoutRoot = &AnswerDialogBoundsKey;
    SectionsPanelLayoutRoot = &AnswerDialogBoundsKey;
    application->OnException = [](TObject* Sender, const std::exception& E) { ReportApplicationException(Sender, &E); };
    // Help buttons and help contexts of the application reach the module's help topics.
    application->OnHelp = &ApplicationHelp;
    SavedDefaultCharset = DefFontData().Charset;
    if (IsWindowsVersion(5, 0) && velmora::win::SystemDefaultCharset() == SHIFTJIS_CHARSET)
        DefFontData().Charset = SHIFTJIS_CHARSET;
    try {
        ReadTranslationActive();
    } catch (const std::exception&) {
        TranslationActive = false;
    }
}

void FinishFormRuntime() {
    if (HooksInstalled) RemoveFormHooks();
    TranslationContext.clear();
    if (SavedApplication.Saved) {
        if (TApplication* application = ExistingApplication()) {
            application->OnException = SavedApplication.OnException;
            application->OnShowHint = SavedApplication.OnShowHint;
            application->OnHelp = SavedApplication.OnHelp;
            application->HintWindowClass = SavedApplication.HintWindowClass;
            // A hint window of the runtime's class must not outlive the module's code.
            application->ReleaseHintWindow();
        }
        SavedApplication = TSavedApplication{};
    }
    DefFontData().Charset = SavedDefaultCharset;
    TreeListLayoutRoot = nullptr;
    SectionsPanelLayoutRoot = nullptr;
    SetDialogBoundsKey("");
}

namespace {
const velmora::TUnitStartupRegistrar RtFormsStartupRegistration(velmora::TStartupStep::FormRuntime, "Rt_forms", &StartFormRuntime,
                                                  &FinishFormRuntime);
}  // namespace
