#pragma once
// Dialogs drawn as the toolkit's own forms: message dialogs (behind the message-dialog service),
// and the open, save, folder and font dialogs. Each runs modally; under the headless presenter
// a script drives them as any other modal form, by the names of their controls:
//   message dialogs: "Message" (the text), one button per kind, named "OK", "Cancel", "Yes",
//   "No", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help";
//   file dialogs: "Edit_FileName", "List_Files", "Label_Folder", "List_Filter", "Button_OK",
//   "Button_Cancel", "Button_Up";
//   folder dialog: "List_Folders", "Label_Folder", "Button_OK", "Button_Cancel", "Button_Up";
//   font dialog: "List_Fonts", "Edit_Size", "Check_Bold", "Check_Italic", "Check_Underline",
//   "Check_StrikeOut", "Panel_Sample", "Button_OK", "Button_Cancel".
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"

#include <functional>
#include <string>
#include <vector>

class TStrings;

// The form of a message dialog (not shown yet); the caller frees it.
TForm* CreateMessageDialog(const std::string& message, TMsgDlgType dialogType, TMsgDlgButtons buttons);
// The class of the forms CreateMessageDialog makes.
extern const TClassInfo& MessageDialogFormClass;

namespace velmora::vcl {
// Shows message dialogs as forms (the interactive presenter installs it).
class TFormMessageDialogs : public TMessageDialogPresenter {
public:
    TModalResult Present(const TMessageDialog& Dialog) override;
};
TFormMessageDialogs& FormMessageDialogs();
}  // namespace velmora::vcl

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

// The record a file dialog runs with: its owner window and the hook procedure the toolkit hands
// every file dialog. The hook hears the dialog's notifications (WM_NOTIFY with an OFNOTIFYA whose
// code is CDN_INITDONE once the dialog is laid out and placed, before it shows), with a child
// window of the dialog as its window, as the system's dialogs do.
using LPOFNHOOKPROC = UINT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    DWORD Flags = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
};
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
struct OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA* lpOFN = nullptr;
    char* pszFile = nullptr;
};
constexpr UINT CDN_FIRST = UINT(-601);
constexpr UINT CDN_INITDONE = CDN_FIRST;
// Runs a common dialog from its record; true when the user confirmed it.
using TCommonDialogFunc = std::function<bool(void* dialogData)>;
// The hook procedure in every file dialog's record: it calls VclHookPoints().FileDialogHookProc,
// which starts as DefaultFileDialogHook (answers 0).
UINT_PTR FileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR DefaultFileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Runs the dialog owned by the active form's window (through VclHookPoints().CommonDialogExecute).
    bool Execute();
    // Runs the dialog owned by ParentWnd (nil: no owner).
    virtual bool Execute(HWND ParentWnd) = 0;
    static bool DefaultExecute(TCommonDialog& dialog);
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    // The form of the dialog while Execute runs (nil otherwise).
    TForm* Form() const { return FForm; }
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    // Runs the dialog's form modally, owned by Owner: placed at the screen's centre, its window
    // made, InitDialog told, and the owner sent WM_ENTERIDLE once the dialog's window exists.
    TModalResult RunForm(TForm* form, HWND owner = nullptr);
    virtual void InitDialog(TForm* form) {}
    // Every dialog runs through here with its record; a dialog class may run it differently.
    virtual bool TaskModalDialog(TCommonDialogFunc dialogFunc, void* dialogData) { return dialogFunc(dialogData); }
    int FHelpContext = 0;
    TForm* FForm = nullptr;
};

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    using TCommonDialog::Execute;
    bool Execute(HWND ParentWnd) override;
    std::string FileName;
    // Pairs of description and patterns separated by "|": "Text files (*.txt)|*.txt|All (*.*)|*.*".
    std::string Filter;
    // 1-based, as the system's.
    int FilterIndex = 1;
    std::string InitialDir;
    std::string DefaultExt;
    std::string Title;
    TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
    TStrings& Files() { return *FFiles; }

protected:
    virtual bool IsSaveDialog() const { return false; }
    void InitDialog(TForm* form) override;

private:
    bool RunFileDialog(OPENFILENAMEA& record);
    OPENFILENAMEA* FRecord = nullptr;
    TStrings* FFiles;
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

protected:
    bool IsSaveDialog() const override { return true; }
};

class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    using TCommonDialog::Execute;
    bool Execute(HWND ParentWnd) override;
    // The dialog window's procedure; the toolkit's own does nothing with the messages it hears.
    static void DefaultWndProc(TFontDialog& dialog, TMessage& message);
    TFont& Font() { return FFont; }
    int MinFontSize = 0;
    int MaxFontSize = 0;

protected:
    void InitDialog(TForm* form) override;

private:
    TFont FFont;
};

// The folder dialog: true with the chosen folder in directory. Root limits where the user may go.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);
// What the folder dialog may offer beyond the list of folders.
struct TSelectDirOptions {
    // "Button_NewFolder": makes "New Folder" (" (2)", ...) in the folder shown and selects it.
    bool NewFolderButton = false;
    // "Edit_Folder": a path typed there (absolute, or inside the folder shown) is the answer.
    bool EditBox = false;
    // Files are listed too, and may be the answer.
    bool IncludeFiles = false;
    // The folder the dialog opens in (when it exists).
    std::string Selection;
    // The dialog is owned by this window and centred on the monitor of the active window (of this
    // one when none is active).
    HWND Owner = nullptr;
    // Hears a typed path that names nothing; false keeps the dialog open (without it such a path
    // is ignored and the folder shown is the answer).
    std::function<bool(const std::string& typed)> ValidateFailed;
};
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory,
                     const TSelectDirOptions& options);
// Whether a file name matches one of the ";"-separated patterns ("*.txt;*.log"; "*" and "?").
bool MatchesFileMask(const std::string& fileName, const std::string& masks);
