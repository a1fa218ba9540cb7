#pragma once
// The form runtime: the dialog, view-form and frame bases every window of the module stands on
// (host font, help, remembered bounds, keys for the host), the host's status area, progress,
// help and error reporting.
#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// --- Status and progress in the host ---------------------------------------------------------
// All do nothing visible without a host client; failures of the host's service raise.

// Hands a status code and its text to the host's user-interface service.
void SendHostStatus(int32_t Code, const WideString& Text = WideString());
void BeginHostStatusMessage();  // code -3
void EndHostStatusMessage();    // code -4

// A progress of Total steps; the host receives one code -7 per whole percent passed.
// A second BeginHostProgress starts over; progress does not nest.
void BeginHostProgress(const std::string& Caption, int32_t Total);
void StepHostProgress();
void StepHostProgressBy(int32_t N);
void EndHostProgress();

// The progress state (for callers that show where it stands).
struct THostProgressState {
    bool Active = false;
    int32_t Total = 0;
    int32_t Steps = 0;
    int32_t Percent = 0;
};
THostProgressState GetHostProgressState();

// --- Help ------------------------------------------------------------------------------------------
// Topic keys are "Dlg_" and the name of a form, frame or control; topic-id files (".id" beside each
// help file) hold lines of key "=" value: a context number, or "number,target" redirecting to a
// topic the host names a help file for.

class TFormWithHelp;
class TControl;

// The module's topic file: "<module name>.chm", found as FindHelpFile finds it.
std::string GetTopicHelpFile();
// The what's-this file beside it: "<module name>wth.hlp".
std::string GetWhatsThisHelpFile();
// Fills an empty IdList (and TargetList) from HelpFile's topic-id file when it exists.
void LoadTopicIds(const std::string& HelpFile, TStringList& IdList, TStringList& TargetList);
// The context number of Name (or "Dlg_" + Prefix + "_" + Name), following redirects into other
// help files (HelpFile and Key then name where it was found); 0 when there is none. A redirect
// cycle gives 0.
int32_t LookupTopic(const std::string& Name, const std::string& Prefix, std::string& Key, TStringList& IdList,
                    TStringList& TargetList, std::string& HelpFile);
// What's-this help for a window of the form, at the mouse position (screen coordinates).
void ShowWhatsThis(TFormWithHelp* Form, HWND Window, POINT MousePosition);
// The control's topic, if it has one, in the host's dynamic help.
void ShowDynamicHelpFor(TFormWithHelp* Form, TControl* Control);
// The page of Key in HelpFile: in the dynamic help, the host's vudirezovo help or its knowledge center.
void ShowHelpTopic(const std::string& HelpFile, const std::string& Key, bool Dynamic);
// "Pellow:ShowDynamicHelp" with "Address=" (after "ForceUpdate=True|" when asked).
void ShowDynamicHelp(const std::string& Address, bool ForceUpdate);
void ShowKnowledgeCenterTopic(const std::string& HelpFile, const std::string& Page);
// The classic help popup of Context in HelpFile at Position (x in the low, y in the high 16 bits);
// the host's hide-floating-panels preference is off while it shows.
void ShowHelpPopup(HWND Window, POINT Position, const std::string& HelpFile, int32_t Context);
// The active page of a page control of the control library (which registers how to find it);
// without it F1 in a page control looks no further.
using TActivePageOfPageControl = TControl* (*)(TControl* PageControl);
void SetActivePageOfPageControl(TActivePageOfPageControl Routine);
// The application's help handler: the topic whose id is the help context, else the master popup.
bool ApplicationHelp(WORD Command, intptr_t Data, bool& CallHelp);

// --- Exceptions reported to the host -----------------------------------------------------------

// What is known of an exception that is not one of the module's own: its code and address.
struct TExceptionRecord {
    DWORD ExceptionCode = 0;
    void* ExceptionAddress = nullptr;
};

// The name of a system exception code, or "Error (" + 8 hexadecimal digits + ")".
std::string GetExceptionCodeName(const TExceptionRecord& Record);

// The crash-report text of an exception (its class and message when it is one of ours, none
// otherwise), the address and the current thread. Never raises.
std::string ComposeCrashReport(const std::exception* E, void* Address);

// Run before an exception leaving an interface method becomes its error code: hands the host
// the exception's message, a crash report and the address (ClientAPI_SetErrorInfo).
void ReportInterfaceException(const std::exception_ptr& E);

// The end of an exception's handling inside the module: the host's error information is cleared
// (ClientAPI_ClearErrorInfo). C++ has no hook on the end of a handler, so the exception base
// calls this (through ExceptionEndRoutine) when an exception that a handler caught is destroyed;
// one that became an error code at an interface boundary keeps its report with the host.
void ClearHostErrorInfo(const Exception& E);
// The application's OnException: exceptions of the kinds below go to the host with a crash report
// (ClientAPI_SetErrorInfo, then ClientAPI_HandleException(0)); any other shows an error box
// captioned "Error". Nothing for nil; never raises.
void ReportApplicationException(TObject* Sender, const std::exception* E);
// Faults of the system or of the runtime itself, and the classes named "EOleError" or
// "EPTStgException" (any letter case) and their descendants.
bool IsReportableException(const std::exception* E);
// Installs and removes the three hooks: the interface boundary, the end of exception handling
// and (with the form runtime) the application's OnException.
void InstallExceptionHooks();
void RemoveExceptionHooks();

// --- Colours of the panels' frames ----------------------------------------------------------------

// Face: the button-face colour. Shadow: the button-shadow colour, but a grey shadow (red within 3
// of green and of blue) becomes the warmer (v + 4, v, v - 7) with v = max(average, 150).
void GetPanelFaceAndShadowColors(TColor& Face, TColor& Shadow);
// The button-shadow colour darkened to nine tenths.
TColor GetDarkShadowColor();

// --- The host's font ---------------------------------------------------------------------------

// The host's default font into Font when the host wants it used; nothing without a client.
void ApplyHostDefaultFont(TFont& Font);
// The same for the Font property of a form, a frame or an edit of the control library (see
// SetHostFontEditClass) when a client exists.
void ApplyHostDefaultFontTo(TComponent* Instance);
// Calls Action for every published property of Component whose value is a font.
void ForEachFontProperty(TComponent* Component, const std::function<void(TComponent* Owner, TFont& Font)>& Action);
// The host's use-it flag for its default font; false without a client.
bool HostUsesDefaultFont();
// The class of the control library's self-drawn edit, which takes the host's font like forms and
// frames do; nil until the control library registers it.
void SetHostFontEditClass(const TClassInfo* EditClass);

// Hands a key the module does not use to the host as a shortcut (HandleShortcut with the key and
// the Alt, Shift and Ctrl states, -1 while down); ShortcutHandled follows when the host took it.
// Nothing without a client; a failing host call raises.
void ForwardKeyToHost(WORD Key);

// State of the translation of streamed form texts, driven by the form runtime's start-up:
// whether the host's translation manager is active, and how many component reads are running.
extern bool TranslationActive;
extern int ReadDepth;

// --- Translation of streamed form texts ------------------------------------------------------
// Texts read from form files go through the host's translation manager, under the section of the
// form or frame being read and the name of the component being read (the context). Keys are the
// property's name, "." and the text in single quotes, quotes inside doubled: "Caption.'Don''t'".

class TReader;
class TPersistent;

extern bool ReadDataHooked;
extern TPersistent* CurrentInstance;
extern std::string TranslationContext;

// The key of a property's text.
std::string TranslationKey(const std::string& PropertyName, const std::string& Value);
// TranslationActive from the manager's GetActive (false without a manager).
void ReadTranslationActive();
// The text a reader's string becomes: translated with the host's localized dialogs on; otherwise
// unchanged, a caption then showing its translation as its hint.
std::u16string TranslateStreamedString(TReader& Reader, const std::u16string& Value);
// The translation of PropertyName's Value becomes the instance's Hint (and ShowHint True).
void SetHintFromTranslation(TPersistent* Instance, const std::string& PropertyName, const std::string& Value);
// The fonts of the component and what it owns go to the host for the system's language, when
// translation is active, the host runs in that language and imposes no font, and no form is
// being read.
void LocalizeFontsIfNeeded(TComponent* Component);
// The reader's hooks: strings, wide strings and the reading of a component's data.
void InstallTranslationHooks();
void InstallReadDataHook();
void RemoveReadDataHook();
void RemoveTranslationHooks();

// --- The form runtime's start-up ---------------------------------------------------------------
// Unit "Rt_forms" starts the form runtime: hooks on the toolkit's routines (message boxes and
// common dialogs on the user's monitor, host fonts for inserted controls, localised fonts for
// inserted components, translated form texts, old system colours by name, exceptions to the
// host), the XP look's preference, hints without shadow that update the host's dynamic help, the
// dialog-bounds key and the layout roots, and hyperlink labels that navigate through the host.

// The executable name of the design-time form designer, in which no hook is installed.
inline constexpr const char* FormDesignerExecutableName = "velmora-designer";

extern bool HooksInstalled;
// The class of the forms the toolkit builds for message boxes (learnt by InstallFormHooks).
extern const TClassInfo* MessageFormClass;
// The hook procedure the toolkit hands file dialogs, learnt on older Windows (nil otherwise).
extern LPOFNHOOKPROC FileDialogHookProc;
// The monitor the next common dialog is centred on.
extern HMONITOR DialogMonitor;

void StartFormRuntime();
void FinishFormRuntime();
void InstallFormHooks();
void RemoveFormHooks();
// The application's hint handler: the hint's control's topic in the host's dynamic help.
void ShowHintHelp(std::string& HintStr, bool& CanShow, THintInfo& HintInfo);

// --- Dialog and frame bases --------------------------------------------------------------------

// The base form: takes the host's font, answers F1 and the caption's help button with help
// topics, and in test mode prints modal runs instead of showing them.
class TFormWithHelp : public TForm {
public:
    // Reads the form's text form file.
    explicit TFormWithHelp(TComponent* AOwner);
    // Without a form file.
    TFormWithHelp(TComponent* AOwner, TNew);
    ~TFormWithHelp() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Topic lookup of a control: 0 when it has none (Key and HelpFile tell where it was looked).
    virtual int32_t GetHelpContext(TControl* Control, std::string& TopicKey, std::string& HelpFile);
    // The part of a topic key that names a form, frame or control.
    virtual std::string GetHelpName(TControl* Control);
    // F1 help for the control that received the key.
    virtual void ShowHelp(TControl* Control);
    virtual bool GetUseHostFont();
    virtual bool GetUseSystemLocale();
    virtual void AssignHostFont(TFont& Font);

    // Every font of the control, of its child controls and of the components it owns takes the
    // host's font (when the host wants it).
    void ApplyHostFontDeep(TControl* Control);
    // Passes the fonts of the component and of what it owns to the host for localisation, when
    // translation is active, the host runs in the system's language and imposes no font.
    void LocalizeFonts(TComponent* Component);

    TModalResult ShowModal() override;
    void AfterConstruction() override;
    void Loaded() override;
    void Dispatch(TMessage& Message) override;

    bool UseHostFont() const { return FUseHostFont; }
    bool UseSystemLocale() const { return FUseSystemLocale; }
    TFont& HostFont() { return *FHostFont; }
    bool F1Pressed() const { return FF1Pressed; }

    // Topic keys with their context numbers (a redirect: -(index + 1) into the targets), filled on
    // the first lookup: of forms and frames (topic file) and of single controls (what's-this file).
    TStringList FormTopicIds;
    TStringList FormTopicTargets;
    TStringList ControlTopicIds;
    TStringList ControlTopicTargets;

protected:
    // F1 in Control: help, or the host's shortcut while Ctrl, Shift or Alt is down.
    void HandleF1(TControl* Control);

private:
    void SetUpHostFont();
    bool FF1Pressed = false;
    bool FUseHostFont = false;
    bool FUseSystemLocale = false;
    std::unique_ptr<TFont> FHostFont;
};

// A control that holds a form of the host (the host-form component): Tab in a dialog moves into
// the held form's first control instead of focusing the holder. False when it holds none.
class THeldFormFocus {
public:
    virtual bool FocusHeldForm() = 0;

protected:
    ~THeldFormFocus() = default;
};

// The base of every modal dialog: owned by the host's main window, centred on the monitor of the
// active window, a sizeable design turned into a resizable dialog frame with a help button whose
// size and place are remembered per dialog class.
class TServerDialog : public TFormWithHelp {
public:
    explicit TServerDialog(TComponent* AOwner);
    TServerDialog(TComponent* AOwner, TNew);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    virtual TBorderIcons GetDialogBorderIcons();
    virtual bool GetKeepBounds();
    virtual bool GetOwnedByHost();
    virtual bool GetContextHelpButton();

    // The designed border was sizeable (Loaded made it a dialog border).
    bool WasSizeable() const { return FWasSizeable; }
    bool KeepsItsBounds();
    void CentreOnActiveMonitor();

    TModalResult ShowModal() override;
    bool CloseQuery() override;
    void Loaded() override;
    void CreateParams(TCreateParams& Params) override;
    void DoShow() override;
    void DoCreate() override;
    void Dispatch(TMessage& Message) override;

protected:
    void Notification(TComponent* Component, TOperation Operation) override;

private:
    void ShowWhereCreated();
    void TabToNextControl(bool GoForward);
    bool FWasSizeable = false;
    // Why the bounds could not be stored when the dialog closed; shown once it is closed.
    std::string FBoundsError;
};

// The base of the docked panel forms: wants every key and hands those it does not use to the host.
class TServerViewForm : public TFormWithHelp {
public:
    using TFormWithHelp::TFormWithHelp;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Called by the document-options view; empty here.
    virtual void SetOptionsText(const std::string& Text) {}
    virtual bool GetOptionsFlag() { return false; }
    void Dispatch(TMessage& Message) override;
};

// The base of the frames inside the panel and the dialogs: takes the host's font once read.
class TBasicServerFrame : public TFrame {
public:
    explicit TBasicServerFrame(TComponent* AOwner) : TFrame(AOwner) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Loaded() override;
};

// A frame whose background is its parent's (a gradient page shows through).
class TServerFrame : public TBasicServerFrame {
public:
    using TBasicServerFrame::TBasicServerFrame;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Dispatch(TMessage& Message) override;
};

// Runs no dialog: Execute only learns which hook procedure file dialogs are given, and answers false.
class TFakeDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    LPOFNHOOKPROC HookProc = nullptr;

protected:
    bool TaskModalDialog(TCommonDialogFunc DialogFunc, void* DialogData) override;
};

// A hidden popup owning the common dialogs started from a form: it centres the first window it
// comes to own on its own monitor, once.
class TRedirectorWindow : public TWinControl {
public:
    explicit TRedirectorWindow(TComponent* AOwner) : TWinControl(AOwner) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    HWND OwnerWindow = nullptr;
    bool Centred = false;
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
};

// Hints without the drop shadow.
class TNoShadowHintWindow : public THintWindow {
public:
    using THintWindow::THintWindow;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void CreateParams(TCreateParams& Params) override;
};

// Moves Window so that it is centred on the monitor's full rectangle (halves truncated toward zero).
void CentreWindowOnMonitor(HWND Window, HMONITOR Monitor);

// The skinned frame of the emulated XP look; the control library installs it. Nothing until then.
using TXPFormThemeInstaller = void (*)(TCustomForm* Form);
void SetXPFormThemeInstaller(TXPFormThemeInstaller Installer);
void InstallXPFormTheme(TCustomForm* Form);
