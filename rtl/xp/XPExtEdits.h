#pragma once
// Button edits for forms: TXPButtonEdit (an ellipsis button that raises OnButtonClick, for the
// pickers), TXPFileNameEdit (a file button that opens the open or save dialog and takes dropped
// files), TXPHistoryEdit (a free-text combo box whose list is the history of texts entered in it,
// kept in the registry under EditHistoryRoot) and BrowseForFolder, the folder dialog.
#include "platform/vcl/Dialogs.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"

#include <string>

class TXPButtonEdit : public TCustomXPButtonEdit {
public:
    using TCustomXPButtonEdit::TCustomXPButtonEdit;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TBitmap* GetButtonGlyph(TXPEditButton* button) override;
};

class TXPFileNameEdit : public TCustomXPButtonEdit {
public:
    explicit TXPFileNameEdit(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TBitmap* GetButtonGlyph(TXPEditButton* button) override;
    // Opens the dialog in the folder of Text with its file name; OK puts the chosen file into
    // Text, even when the edit is read-only.
    void ButtonClick() override;

    // Read once, when the first click makes the dialog.
    bool UseSaveDialog() const { return FUseSaveDialog; }
    void SetUseSaveDialog(bool value) { FUseSaveDialog = value; }
    bool AcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool value);
    TOpenDialog* Dialog() const { return FDialog; }

    std::string DefaultExt;
    std::string Filter;
    std::string InitialDir;
    std::string Title;
    int FilterIndex = 0;
    TOpenOptions Options{ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing};
    // Raised once per drop, with the edit as sender; the files are the drop's (DroppedFiles).
    TNotifyEvent OnDropFiles;
    // The files of the drop being reported, while OnDropFiles runs.
    const std::vector<std::string>& DroppedFiles() const { return FDroppedFiles; }

    void Dispatch(TMessage& message) override;
    void CreateWnd() override;
    void DestroyWnd() override;

private:
    void RegisterDrop();
    TOpenDialog* FDialog = nullptr;
    bool FUseSaveDialog = false;
    bool FAcceptFiles = false;
    std::vector<std::string> FDroppedFiles;
};

// The history edit: what the user enters (Enter, or OK on the form) goes to the top of its list,
// and the list lives in the registry value named by RegKey (or the owner's class and the edit's
// name) under EditHistoryRoot.
class TXPHistoryEdit : public TXPCustomComboBox {
public:
    explicit TXPHistoryEdit(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // ---- New virtual operations, in their slot order ----
    // The text goes to the top of the history, once, without OnChange; an empty text is not added.
    virtual void AddToHistory();
    // Writes the history to the current location, creating its key; the registry's exception
    // when the key cannot be made.
    virtual void SaveHistory();
    // Reads the current location, else the older one; empties the list when neither holds it.
    virtual void LoadHistory();

    const std::string& RegKey() const { return FRegKey; }
    void SetRegKey(const std::string& value) { FRegKey = value; }
    bool AddToHistoryOnExit() const { return FAddToHistoryOnExit; }
    void SetAddToHistoryOnExit(bool value) { FAddToHistoryOnExit = value; }
    TNotifyEvent OnEnterHit;

    // The registry key and value name of the current and the older location.
    void CurrentLocation(std::string& key, std::string& value);
    void OlderLocation(std::string& key, std::string& value);

    void Loaded() override;
    void Dispatch(TMessage& message) override;
    void CreateWnd() override;
    void DestroyWnd() override;

protected:
    void KeyPress(char16_t& key) override;

private:
    bool ReadLocation(const std::string& key, const std::string& value);
    // SaveHistory from the window's destruction: a failure costs this history only.
    void SaveHistoryQuietly();
    std::string FRegKey;
    // The owner's class as it was while the edit lived (a form being destroyed no longer
    // answers its own class).
    std::string FOwnerClass;
    bool FAddToHistoryOnExit = true;
};

// The folder the folder dialog preselects.
class TSelectDirCallback : public TObject {
public:
    explicit TSelectDirCallback(const std::string& directory) : FDirectory(directory) {}
    const std::string& Directory() const { return FDirectory; }

private:
    std::string FDirectory;
};

// Option bits of BrowseForFolder.
constexpr int bffNewFolderButton = 1;
constexpr int bffEditBox = 2;
constexpr int bffShareable = 4;
constexpr int bffNewLook = 8;
constexpr int bffIncludeFiles = 16;
constexpr int bffValidate = 32;

// The folder dialog, owned by Parent's window (the application's without one) and centred on the
// active window's monitor; Directory, when it exists, is preselected (else it is cleared) and
// receives the chosen folder. A typed path that is no folder shows "\"%s\" is an invalid path"
// and keeps the dialog open (bffValidate). False when nothing was chosen.
bool BrowseForFolder(const std::string& caption, const std::string& root, std::string& directory, int options,
                     TWinControl* parent);

// The registry key histories live under: the platform key and "\Forms\", set at start-up.
std::string& EditHistoryRoot();

// Frees the unit's shared registry object (the library's shut-down).
void FinishXPExtEdits();
