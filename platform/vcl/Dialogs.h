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
extern const TClassInfo& MessageFormClass;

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

// The record a file dialog runs with: the hook procedure the toolkit hands every file dialog (it
// hears the dialog's notifications; the toolkit's own answers 0 to all of them).
using LPOFNHOOKPROC = UINT_PTR (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    DWORD Flags = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
};
// Runs a common dialog from its record; true when the user confirmed it.
using TCommonDialogFunc = std::function<bool(void* dialogData)>;
UINT_PTR FileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    virtual bool Execute() = 0;
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int value) { FHelpContext = value; }
    // The form of the dialog while Execute runs (nil otherwise).
    TForm* Form() const { return FForm; }
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

protected:
    TModalResult RunForm(TForm* form);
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

    bool Execute() override;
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

private:
    bool RunFileDialog();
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
    bool Execute() override;
    TFont& Font() { return FFont; }
    int MinFontSize = 0;
    int MaxFontSize = 0;

private:
    TFont FFont;
};

// The folder dialog: true with the chosen folder in directory. Root limits where the user may go.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory);
// Whether a file name matches one of the ";"-separated patterns ("*.txt;*.log"; "*" and "?").
bool MatchesFileMask(const std::string& fileName, const std::string& masks);
