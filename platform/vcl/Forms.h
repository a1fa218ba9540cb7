#pragma once
// Forms and the application: TCustomForm / TForm (border styles, position, modal runs, closing,
// deferred Release, focus bookkeeping, dialog keys), TFrame, TDataModule, the application
// object (message loop, idle, exceptions, hints) and the screen (forms, cursors, monitors).
//
// A form class reads its layout from the text form file registered under its class name (see
// FormReader.h) when it is constructed with TCustomForm(owner); CreateNew makes one without.
#include "platform/vcl/Controls.h"
#include "platform/vcl/ModalResult.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TMonitor;
class THintWindow;
class TPopupMenu;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = TSet<TFormStateItem>;
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = std::function<void(TMessage& Msg, bool& Handled)>;

// Holds an icon (the form's or the application's); the platform keeps icons by handle.
class TIcon : public TPersistent {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    HICON Handle() const { return FHandle; }
    void SetHandle(HICON icon);
    bool Empty() const { return FHandle == nullptr; }
    void Assign(const TPersistent* source) override;
    void DefineProperties(TFiler& filer) override;
    TNotifyEvent OnChange;

private:
    HICON FHandle = nullptr;
    std::string FData;
};

// What the form toolkit needs to know when a modal loop starts without anybody at the keyboard:
// the headless presenter drives it from its script, a test answers it; without an observer a
// modal loop on the virtual clock is refused at once instead of waiting for ever.
class TModalObserver {
public:
    virtual ~TModalObserver() = default;
    // A form starts its modal run (shown and painted). False refuses it: it closes at once with
    // mrCancel.
    virtual bool ModalStarted(TCustomForm& form) = 0;
    // One step while the form is modal (after pending messages were handled); false ends the
    // run with mrCancel because nothing more will happen.
    virtual bool ModalStep(TCustomForm& form) = 0;
    virtual void ModalFinished(TCustomForm& form, TModalResult result) {}
    // A popup menu starts its loop; false dismisses it at once. Steps as for forms.
    virtual bool MenuStarted(TPopupMenu& menu) { return false; }
    virtual bool MenuStep(TPopupMenu& menu) { return false; }
    // One step while a scroll bar, caption button or window frame holds the mouse (what names
    // it); false lets the button go.
    virtual bool TrackStep(const std::string& what) { return false; }
};
TModalObserver* SetModalObserver(TModalObserver* observer);
TModalObserver* ModalObserver();

class TScrollingWinControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TCustomForm : public TScrollingWinControl {
public:
    // Reads the form's layout from its text form file; the file must exist.
    explicit TCustomForm(TComponent* owner);
    // A form without a form file.
    struct TNew {};
    TCustomForm(TComponent* owner, TNew);
    ~TCustomForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle value);
    TFormState& FormState() { return FFormState; }
    TIcon& Icon() { return FIcon; }
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    bool Active() const { return FActive; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* control);
    void FocusControl(TWinControl* control);
    void DefocusControl(TWinControl* control, bool removing);
    bool SetFocusedControl(TWinControl* control);
    TWinControl* FocusedControl() const { return FFocusedControl; }
    TModalResult ModalResult() const { return FModalResult; }
    // A modal form given a result closes when its run next looks; a mouse loop in it (its caption
    // dragged) ends at once, undone, so it does not wait for the mouse and keeps its place.
    void SetModalResult(TModalResult value);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetClientWidth(int value) override;
    void SetClientHeight(int value) override;
    RECT ClientRect() override;

    virtual TModalResult ShowModal();
    void Close();
    // Moves the form where its Position says (centred on its monitor, the desktop or a form).
    void MoveToPosition();
    virtual bool CloseQuery();
    // Frees the form once the messages pending now are handled.
    void Release();
    void SetFocus() override;
    bool CanFocus() override;
    void BringToFront();
    bool IsShortCut(TMessage& message);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TShortCutEvent OnShortCut;

    // Used by the form toolkit's own classes.
    void Dispatch(TMessage& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Loaded() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void AlignControls(TControl* control, RECT& rect) override;
    void PaintWindow(HDC dc) override;
    void SetParent(TWinControl* parent) override;
    TCanvas& Canvas() { return *FCanvas; }
    void CloseModal();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void Activate();
    virtual void Deactivate();
    bool IsForm() const { return true; }
    void SetWindowFocus();
    // The form's own handler of CM_SHOWINGCHANGED (the message reaches it through
    // VclHookPoints().FormShowingChanged).
    static void DefaultShowingChangedHandler(TCustomForm& form, TMessage& message);

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void InitInheritedComponent();
    virtual void Paint();

    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    TFormState FFormState;
    TIcon FIcon;
    bool FKeyPreview = false;
    bool FActive = false;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    TWinControl* FLastFocusedControl = nullptr;
    TModalResult FModalResult = mrNone;
    int FPixelsPerInch = 96;
    bool FAlphaBlend = false;
    TControlCanvas* FCanvas;
    int FClientWidth = -1;
    int FClientHeight = -1;
    bool FCreatedNew = false;

private:
    void Construct();
    void UpdateWindowState();
    void ShowingChanged();
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// A container with its own form file, placed inside a form or another frame.
class TCustomFrame : public TScrollingWinControl {
public:
    // Reads the frame's form file when there is one for its class (a frame read inline from its
    // form's file has none of its own read).
    explicit TCustomFrame(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void CreateParams(TCreateParams& params) override;
    void AfterConstruction() override;
};

class TFrame : public TCustomFrame {
public:
    using TCustomFrame::TCustomFrame;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* owner);
    struct TNew {};
    TDataModule(TComponent* owner, TNew);
    ~TDataModule() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;
    void BeforeDestruction() override;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

private:
    bool FCreatedNew = false;
    bool FDestroyed = false;
};

// ---- Hints ----
struct THintInfo {
    TControl* HintControl = nullptr;
    std::string HintWindowClass;
    POINT HintPos{0, 0};
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    RECT CursorRect{};
    POINT CursorPos{0, 0};
    int ReshowTimeout = 0;
    int HideTimeout = 0;
    std::string HintStr;
    void* HintData = nullptr;
};
using TShowHintEvent = std::function<void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo)>;

class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    virtual void ActivateHint(RECT rect, const std::string& hint);
    virtual RECT CalcHintRect(int maxWidth, const std::string& hint, void* data);
    void ReleaseHandle();
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;
};

// ---- Application ----
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
// Answers whether the help request was handled; CallHelp False keeps the system's help out.
using THelpEvent = std::function<bool(WORD Command, intptr_t Data, bool& CallHelp)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    HWND Handle();
    // Makes Handle the application's window (a host lends its own); nil makes one again on use.
    void SetHandle(HWND handle);
    // The window the application has now, nil when none was made or lent (makes none).
    HWND CurrentHandle() const { return FHandle; }
    bool HandleLent() const { return FHandleLent; }
    // The window whose dialog keys the message loop handles first (a host-held dialog); nil: none.
    HWND DialogHandle() const { return FDialogHandle; }
    void SetDialogHandle(HWND handle) { FDialogHandle = handle; }
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* form) { FMainForm = form; }
    std::string Title() const;
    void SetTitle(const std::string& value);
    bool Terminated() const { return FTerminate; }
    void Terminate();
    bool Active() const { return FActive; }

    // Creates a form of the class owned by the application; the first becomes the main form.
    template <class T>
    T* CreateForm() {
        T* form = new T(this);
        if (!FMainForm) FMainForm = form;
        return form;
    }
    void Run();
    // Handles every pending message (not waiting).
    void ProcessMessages();
    // Handles one message, or runs the idle step and waits for one.
    void HandleMessage();
    bool ProcessMessage(MSG& msg);
    void HandleException(TObject* sender, const std::exception& e);
    void ShowException(const std::exception& e);
    bool IsKeyMsg(MSG& msg);
    void Idle();
    void ModalStarted();
    void ModalFinished();
    int ModalLevel() const { return FModalLevel; }
    void NormalizeTopMosts() {}
    void RestoreTopMosts() {}
    void BringToFront();
    void Minimize();
    void Restore();

    // Hints.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    std::string Hint() const { return FHint; }
    void SetHint(const std::string& value);
    int HintPause = 500;
    int HintShortPause = 50;
    int HintHidePause = 2500;
    TColor HintColor = clInfoBk;
    const TClassInfo* HintWindowClass = &THintWindow::Class;
    void ActivateHint(POINT cursorPos);
    void CancelHint();
    void HideHint();
    void HintMouseMessage(TControl* control, TMessage& message);
    THintWindow* HintWindow() const { return FHintWindow; }
    // Frees the hint window; the next hint makes one of HintWindowClass. Code that goes away (a
    // module unloading) lets a window of its own class go first.
    void ReleaseHintWindow();
    // A control going away is forgotten as the mouse's and the hint's control.
    void ControlDestroyed(TControl* control);
    // The control under the mouse is told the mouse left it, and forgotten: a window that takes
    // the mouse for a loop of its own (a menu) has it now. The next idle step finds the control
    // under the mouse again.
    void ReleaseMouseControl();

    // Help: the request goes to OnHelp; this platform has no help system of its own, so without
    // a handler nothing is shown and the answer is False.
    bool HelpContext(int context);
    bool HelpCommand(WORD command, intptr_t data);
    THelpEvent OnHelp;

    TExceptionEvent OnException;
    TIdleEvent OnIdle;
    TMessageEvent OnMessage;
    TNotifyEvent OnHint;
    TShowHintEvent OnShowHint;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

private:
    void DoMouseIdle();
    void HintTimerExpired();
    void StartHintTimer(int interval, int kind);
    void StopHintTimer();
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND FHandle = nullptr;
    bool FHandleLent = false;
    HWND FDialogHandle = nullptr;
    TCustomForm* FMainForm = nullptr;
    std::string FTitle;
    bool FTerminate = false;
    bool FActive = true;
    int FModalLevel = 0;
    bool FShowHint = true;
    std::string FHint;
    THintWindow* FHintWindow = nullptr;
    TControl* FHintControl = nullptr;
    TControl* FMouseControl = nullptr;
    UINT_PTR FHintTimer = 0;
    int FHintTimerKind = 0;
    bool FHintActive = false;
    RECT FHintCursorRect{};
};

// ---- Screen ----
class TMonitor : public TObject {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    HMONITOR Handle() const { return FHandle; }
    int MonitorNum() const { return FNum; }
    bool Primary() const;
    RECT BoundsRect() const;
    RECT WorkareaRect() const;
    int Left() const { return BoundsRect().left; }
    int Top() const { return BoundsRect().top; }
    int Width() const { return BoundsRect().right - BoundsRect().left; }
    int Height() const { return BoundsRect().bottom - BoundsRect().top; }

private:
    friend class TScreen;
    HMONITOR FHandle = nullptr;
    int FNum = 0;
};

enum TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner);
    ~TScreen() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    int FormCount() const { return int(FForms.size()); }
    TCustomForm* Forms(int index) const { return FForms[size_t(index)]; }
    int CustomFormCount() const { return FormCount(); }
    TCustomForm* CustomForms(int index) const { return Forms(index); }
    int DataModuleCount() const { return int(FDataModules.size()); }
    TDataModule* DataModules(int index) const { return FDataModules[size_t(index)]; }
    TCustomForm* ActiveForm() const { return FActiveForm; }
    TCustomForm* ActiveCustomForm() const { return FActiveForm; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    TCustomForm* FocusedForm() const { return FFocusedForm; }

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    HCURSOR Cursors(TCursor index);
    void SetCursors(TCursor index, HCURSOR handle);

    int Width() const;
    int Height() const;
    int PixelsPerInch() const { return 96; }
    int MonitorCount();
    TMonitor* Monitors(int index);
    TMonitor* MonitorFromPoint(POINT pt, TMonitorDefaultTo defaultTo = mdNearest);
    TMonitor* MonitorFromWindow(HWND hwnd, TMonitorDefaultTo defaultTo = mdNearest);
    TMonitor* MonitorFromRect(const RECT& rect, TMonitorDefaultTo defaultTo = mdNearest);
    RECT DesktopRect() const;
    RECT WorkAreaRect() const;
    TFont& HintFont() { return FHintFont; }
    TFont& MenuFont() { return FMenuFont; }
    TFont& IconFont() { return FIconFont; }
    const std::vector<std::string>& Fonts();

    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

    // Used by the form toolkit's own classes.
    void AddForm(TCustomForm* form);
    void RemoveForm(TCustomForm* form);
    void AddDataModule(TDataModule* module);
    void RemoveDataModule(TDataModule* module);
    void SetActive(TCustomForm* form, TWinControl* control);
    void SetFocusedForm(TCustomForm* form) { FFocusedForm = form; }
    std::vector<TCustomForm*> SaveFocusedList;
    int CursorCount = 0;

private:
    std::vector<TCustomForm*> FForms;
    std::vector<TDataModule*> FDataModules;
    TCustomForm* FActiveForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    TCustomForm* FFocusedForm = nullptr;
    TCursor FCursor = crDefault;
    std::map<int, HCURSOR> FCursors;
    std::vector<std::unique_ptr<TMonitor>> FMonitors;
    TFont FHintFont;
    TFont FMenuFont;
    TFont FIconFont;
    std::vector<std::string> FFonts;
};

// The process's application and screen objects, made on first use.
TApplication* Application();
TScreen* Screen();
// The same objects when they exist, else nil (for code that must not make them).
TApplication* ExistingApplication();
TScreen* ExistingScreen();
// Frees both (for a fresh start); forms they own go with them.
void FreeApplicationAndScreen();

// Changes the screen cursor for a scope.
class TCursorScope {
public:
    explicit TCursorScope(TCursor cursor) : FSaved(Screen()->Cursor()) { Screen()->SetCursor(cursor); }
    ~TCursorScope() { Screen()->SetCursor(FSaved); }
    TCursorScope(const TCursorScope&) = delete;
    TCursorScope& operator=(const TCursorScope&) = delete;

private:
    TCursor FSaved;
};

// Window lists disabled while a modal form runs.
std::vector<HWND> DisableTaskWindows(HWND activeWindow);
void EnableTaskWindows(const std::vector<HWND>& list);
