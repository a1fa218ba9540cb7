#pragma once
// The text editor's find and replace dialog: one form with four pages (find, replace, find in
// files, replace in files), of which the find dialog (TFindInFilesDlg) shows the two find pages
// and the replace dialog (TReplaceInFilesDlg) the two replace pages. The editor prepares a dialog
// with EM_PREPARESEARCHDIALOG (the command code choosing the page), shows it, and asks with
// EM_SEARCHDIALOGRESULT which command to run.
//
// The dialog edits a working copy of the editor's shared search settings. Confirming (OK, or
// Replace All) first checks the page (a text to find; a file mask when searching directories);
// only when the dialog then closes are the page's values stored, the shared settings updated and
// the texts added to their edits' histories. Cancel changes nothing. On the replace pages OK
// stores ReplaceAll as Replace All does; the command code tells the editor which was pressed.
//
// "Where" falls back when its choice has nothing to search: the project's files need a focused
// project with documents, the open files need open documents, else it searches directories.
#include "platform/editor/EditorSearch.h"
#include "rtl/Rt_forms.h"

#include <memory>
#include <string>
#include <vector>

class TXPHistoryEdit;
class TXPCheckBox;
class TXPRadioButton;
class TXPRadioGroup;
class TXPGroupBox;
class TXPLabel;
class TXPBitBtn;
class TXPExtPanel;
class TWinXPPageControl;
class TWinXPTabSheet;

namespace velmora {

class TFindReplDlgForm : public TServerDialog {
public:
    explicit TFindReplDlgForm(TComponent* AOwner);
    ~TFindReplDlgForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // The controls of one page (nil where the page has none).
    struct TPage {
        TWinXPTabSheet* Sheet = nullptr;
        TXPHistoryEdit* TextToFind = nullptr;
        TXPHistoryEdit* ReplaceWith = nullptr;
        TXPHistoryEdit* FileMask = nullptr;
        TXPCheckBox* CaseSensitive = nullptr;
        TXPCheckBox* WholeWords = nullptr;
        TXPCheckBox* RegExpr = nullptr;
        TXPCheckBox* HiddenText = nullptr;
        TXPCheckBox* WrapSearch = nullptr;
        TXPCheckBox* Prompt = nullptr;
        TXPCheckBox* OpenInEditor = nullptr;
        TXPCheckBox* SubDirs = nullptr;
        TXPRadioButton* Forward = nullptr;
        TXPRadioButton* Backward = nullptr;
        TXPRadioGroup* Scope = nullptr;
        TXPRadioGroup* Origin = nullptr;
        TXPRadioButton* Project = nullptr;
        TXPRadioButton* Open = nullptr;
        TXPRadioButton* Directories = nullptr;
        TXPGroupBox* DirOptions = nullptr;
        TXPLabel* FileMaskLabel = nullptr;
        TXPBitBtn* Browse = nullptr;
    };
    enum TPageIndex { piFind, piReplace, piFindInFiles, piReplaceInFiles };

    // Shows the find pages (the find page when asked, else find in files first).
    void PrepareFind(bool ShowInEditorPage, const std::vector<std::string>& ProjectDocuments,
                     const std::vector<std::string>& OpenDocuments);
    void PrepareReplace(bool ShowInEditorPage, const std::vector<std::string>& ProjectDocuments,
                        const std::vector<std::string>& OpenDocuments);
    // The active page's buttons and focus, and the values carried over from its sibling page.
    void PageChanged();
    void WhereClicked(TPageIndex Page);
    void BrowseClicked(TPageIndex Page);
    // The command the editor runs after the dialog closed.
    virtual uint8_t ResultCommand() = 0;

    TPage& Page(TPageIndex Index) { return FPages[Index]; }
    TPageIndex ActivePageIndex();
    const TEditorSearchSettings& Working() const { return *FWorking; }

    TWinXPPageControl* pgcModes = nullptr;
    TXPExtPanel* pnlButtons = nullptr;
    TXPExtPanel* pnlButtons2 = nullptr;
    TXPBitBtn* btnOK = nullptr;
    TXPBitBtn* btnReplaceAll = nullptr;
    TXPBitBtn* btnCancel = nullptr;

    bool CloseQuery() override;
    void Dispatch(TMessage& Message) override;
    void DoShow() override;

protected:
    virtual void Prepare(const std::vector<std::string>& ProjectDocuments, const std::vector<std::string>& OpenDocuments) = 0;

private:
    void SetCaptions();
    void ShowSettings();
    // The error of the active page's entries; empty when they may be confirmed.
    std::string Validate();
    void StoreFind(TPageIndex Index);
    void StoreReplace(TPageIndex Index);
    void PrepareWhere(TPageIndex Index, const std::vector<std::string>& ProjectDocuments,
                      const std::vector<std::string>& OpenDocuments);
    void SelectPageForCommand(uint8_t Command);

    TPage FPages[4];
    TWinControl* FFocusOnShow = nullptr;
    std::unique_ptr<TEditorSearchSettings> FWorking;
};

class TFindInFilesDlg : public TFindReplDlgForm {
public:
    using TFindReplDlgForm::TFindReplDlgForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    uint8_t ResultCommand() override;

protected:
    void Prepare(const std::vector<std::string>& ProjectDocuments, const std::vector<std::string>& OpenDocuments) override;
};

class TReplaceInFilesDlg : public TFindReplDlgForm {
public:
    using TFindReplDlgForm::TFindReplDlgForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    uint8_t ResultCommand() override;

protected:
    void Prepare(const std::vector<std::string>& ProjectDocuments, const std::vector<std::string>& OpenDocuments) override;
};

// The host workspace's documents: those of the focused project, and the open ones of every
// project (empty without a workspace manager).
std::vector<std::string> FocusedProjectDocuments();
std::vector<std::string> OpenProjectDocuments();

// The file mask of every file in a folder: "*.*" after its separator.
std::string AllFilesIn(const std::string& Folder);

// Makes the two dialogs the editor's find and replace dialog classes (the unit's start-up), and
// takes them out again.
void InstallSearchDialogs();
void RemoveSearchDialogs();

}  // namespace velmora
