/*
 * Provides the find and replace dialogs as two thin classes over one form with four pages, of
 * which a dialog shows two: one for the editor and one for files. AfterConstruction gathers the
 * controls into FPages and loads a working copy of the shared search settings; Prepare then picks
 * the visible pages and the possible places to search. Switching tabs carries the common entries
 * across. The shared settings change only when CloseQuery accepts a confirmed dialog. The editor
 * talks to the form by two messages, handled in Dispatch: one prepares it, the other asks which
 * command was chosen.
 */
#include "rtl/xp/FindReplInFilesDlg.h"

#include "platform/com/ComPtr.h"
#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_WorkspaceAccess.h"
#include "rtl/RT_WorkspaceProjects.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPGroups.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPageControl.h"
#include "rtl/xp/XPPanels.h"

#include <utility>

namespace velmora {

// The two dialog classes name TFindReplDlgForm as their parent, the class the form text is written
// for, so both use the same layout.
const TClassInfo TFindReplDlgForm::Class = ClassInfoOf<TFindReplDlgForm>("TFindReplDlgForm", &TServerDialog::Class);
const TClassInfo TFindInFilesDlg::Class = ClassInfoOf<TFindInFilesDlg>("TFindInFilesDlg", &TFindReplDlgForm::Class);
const TClassInfo TReplaceInFilesDlg::Class = ClassInfoOf<TReplaceInFilesDlg>("TReplaceInFilesDlg", &TFindReplDlgForm::Class);

namespace {

// Several names in this text are tied to the code. Controls are looked up by prefix, page code and
// suffix, as in chkF2RegExpr, and the event names must match those published in the constructor.
// The tab sheets must stand in the order of TPageIndex, because the active page's index is
// converted to it directly. The radio groups are empty here and get their items in SetCaptions.
// The search edits do not add to their history on exit; the Store methods do that after
// confirmation.
const TFormFileRegistrar FindReplFile("FindReplInFilesDlg.dfm", R"(object FindReplDlgForm: TFindReplDlgForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  ClientHeight = 326
  ClientWidth = 433
  Position = poScreenCenter
  object pnlButtons: TXPExtPanel
    Left = 0
    Top = 285
    Width = 433
    Height = 41
    Align = alBottom
    object pnlButtons2: TXPExtPanel
      Left = 184
      Top = 0
      Width = 249
      Height = 41
      Align = alRight
      object btnOK: TXPBitBtn
        Left = 88
        Top = 8
        Width = 75
        Height = 25
        Default = True
        ModalResult = 1
      end
      object btnReplaceAll: TXPBitBtn
        Left = 88
        Top = 8
        Width = 75
        Height = 25
        ModalResult = 8
        Visible = False
      end
      object btnCancel: TXPBitBtn
        Left = 168
        Top = 8
        Width = 75
        Height = 25
        Cancel = True
        ModalResult = 2
      end
    end
  end
  object pgcModes: TWinXPPageControl
    Left = 0
    Top = 0
    Width = 433
    Height = 285
    Align = alClient
    OnChange = pgcModesChange
    object tshFind: TWinXPTabSheet
      Left = 0
      Top = 0
      Width = 425
      Height = 257
      object lblFTextToFind: TXPLabel
        Left = 8
        Top = 12
        Width = 84
        Height = 13
      end
      object hedFTextToFind: TXPHistoryEdit
        Left = 100
        Top = 8
        Width = 316
        Height = 21
        AddToHistoryOnExit = False
      end
      object gbFOptions: TXPGroupBox
        Left = 8
        Top = 40
        Width = 200
        Height = 124
        object chkFCaseSensitive: TXPCheckBox
          Left = 8
          Top = 18
          Width = 180
          Height = 17
        end
        object chkFWholeWords: TXPCheckBox
          Left = 8
          Top = 38
          Width = 180
          Height = 17
        end
        object chkFRegExpr: TXPCheckBox
          Left = 8
          Top = 58
          Width = 180
          Height = 17
        end
        object chkFHiddenText: TXPCheckBox
          Left = 8
          Top = 78
          Width = 180
          Height = 17
        end
        object chkFWrapSearch: TXPCheckBox
          Left = 8
          Top = 98
          Width = 180
          Height = 17
        end
      end
      object gbFDirection: TXPGroupBox
        Left = 216
        Top = 40
        Width = 200
        Height = 60
        object rbFForward: TXPRadioButton
          Left = 8
          Top = 18
          Width = 180
          Height = 17
        end
        object rbFBackward: TXPRadioButton
          Left = 8
          Top = 38
          Width = 180
          Height = 17
        end
      end
      object rgFScope: TXPRadioGroup
        Left = 8
        Top = 170
        Width = 200
        Height = 60
      end
      object rgFOrigin: TXPRadioGroup
        Left = 216
        Top = 170
        Width = 200
        Height = 60
      end
    end
    object tshReplace: TWinXPTabSheet
      Left = 0
      Top = 0
      Width = 425
      Height = 257
      Tag = 1
      object lblRTextToFind: TXPLabel
        Left = 8
        Top = 12
        Width = 84
        Height = 13
      end
      object hedRTextToFind: TXPHistoryEdit
        Left = 100
        Top = 8
        Width = 316
        Height = 21
        AddToHistoryOnExit = False
      end
      object lblRReplWith: TXPLabel
        Left = 8
        Top = 40
        Width = 84
        Height = 13
      end
      object hedRReplWith: TXPHistoryEdit
        Left = 100
        Top = 36
        Width = 316
        Height = 21
        AddToHistoryOnExit = False
      end
      object gbROptions: TXPGroupBox
        Left = 8
        Top = 66
        Width = 200
        Height = 122
        object chkRCaseSensitive: TXPCheckBox
          Left = 8
          Top = 18
          Width = 180
          Height = 17
        end
        object chkRWholeWords: TXPCheckBox
          Left = 8
          Top = 38
          Width = 180
          Height = 17
        end
        object chkRRegExpr: TXPCheckBox
          Left = 8
          Top = 58
          Width = 180
          Height = 17
        end
        object chkRPrompt: TXPCheckBox
          Left = 8
          Top = 78
          Width = 180
          Height = 17
        end
        object chkRHiddenText: TXPCheckBox
          Left = 8
          Top = 98
          Width = 180
          Height = 17
        end
      end
      object gbRDirection: TXPGroupBox
        Left = 216
        Top = 66
        Width = 200
        Height = 60
        object rbRForward: TXPRadioButton
          Left = 8
          Top = 18
          Width = 180
          Height = 17
        end
        object rbRBackward: TXPRadioButton
          Left = 8
          Top = 38
          Width = 180
          Height = 17
        end
      end
      object rgRScope: TXPRadioGroup
        Left = 8
        Top = 192
        Width = 200
        Height = 60
      end
      object rgROrigin: TXPRadioGroup
        Left = 216
        Top = 192
        Width = 200
        Height = 60
      end
    end
    object tshFindInFiles: TWinXPTabSheet
      Left = 0
      Top = 0
      Width = 425
      Height = 257
      Tag = 2
      object lblF2TextToFind: TXPLabel
        Left = 8
        Top = 12
        Width = 84
        Height = 13
      end
      object hedF2TextToFind: TXPHistoryEdit
        Left = 100
        Top = 8
        Width = 316
        Height = 21
        AddToHistoryOnExit = False
      end
      object gbF2Options: TXPGroupBox
        Left = 8
        Top = 40
        Width = 200
        Height = 104
        object chkF2CaseSensitive: TXPCheckBox
          Left = 8
          Top = 18
          Width = 180
          Height = 17
        end
        object chkF2WholeWords: TXPCheckBox
          Left = 8
          Top = 38
          Width = 180
          Height = 17
        end
        object chkF2RegExpr: TXPCheckBox
          Left = 8
          Top = 58
          Width = 180
          Height = 17
        end
        object chkF2HiddenText: TXPCheckBox
          Left = 8
          Top = 78
          Width = 180
          Height = 17
        end
      end
      object gbF2Where: TXPGroupBox
        Left = 216
        Top = 40
        Width = 200
        Height = 84
        object rbF2Project: TXPRadioButton
          Left = 8
          Top = 18
          Width = 184
          Height = 17
          OnClick = rbF2WhereClick
        end
        object rbF2Open: TXPRadioButton
          Left = 8
          Top = 38
          Width = 184
          Height = 17
          OnClick = rbF2WhereClick
        end
        object rbF2Directories: TXPRadioButton
          Left = 8
          Top = 58
          Width = 184
          Height = 17
          OnClick = rbF2WhereClick
        end
      end
      object gbF2DirOptions: TXPGroupBox
        Left = 8
        Top = 150
        Width = 408
        Height = 72
        object lblF2FileMask: TXPLabel
          Left = 8
          Top = 22
          Width = 84
          Height = 13
        end
        object hedF2FileMask: TXPHistoryEdit
          Left = 96
          Top = 18
          Width = 220
          Height = 21
          AddToHistoryOnExit = False
        end
        object btnF2Browse: TXPBitBtn
          Left = 324
          Top = 16
          Width = 75
          Height = 25
          OnClick = btnF2BrowseClick
        end
        object chkF2SubDirs: TXPCheckBox
          Left = 96
          Top = 46
          Width = 220
          Height = 17
        end
      end
    end
    object tshReplaceInFiles: TWinXPTabSheet
      Left = 0
      Top = 0
      Width = 425
      Height = 257
      Tag = 3
      object lblR2TextToFind: TXPLabel
        Left = 8
        Top = 12
        Width = 84
        Height = 13
      end
      object hedR2TextToFind: TXPHistoryEdit
        Left = 100
        Top = 8
        Width = 316
        Height = 21
        AddToHistoryOnExit = False
      end
      object lblR2ReplWith: TXPLabel
        Left = 8
        Top = 40
        Width = 84
        Height = 13
      end
      object hedR2ReplWith: TXPHistoryEdit
        Left = 100
        Top = 36
        Width = 316
        Height = 21
        AddToHistoryOnExit = False
      end
      object gbR2Options: TXPGroupBox
        Left = 8
        Top = 64
        Width = 200
        Height = 120
        object chkR2CaseSensitive: TXPCheckBox
          Left = 8
          Top = 18
          Width = 180
          Height = 17
        end
        object chkR2WholeWords: TXPCheckBox
          Left = 8
          Top = 38
          Width = 180
          Height = 17
        end
        object chkR2RegExpr: TXPCheckBox
          Left = 8
          Top = 58
          Width = 180
          Height = 17
        end
        object chkR2Prompt: TXPCheckBox
          Left = 8
          Top = 78
          Width = 180
          Height = 17
        end
        object chkR2HiddenText: TXPCheckBox
          Left = 8
          Top = 98
          Width = 180
          Height = 17
        end
      end
      object gbR2Where: TXPGroupBox
        Left = 216
        Top = 64
        Width = 200
        Height = 104
        object rbR2Project: TXPRadioButton
          Left = 8
          Top = 18
          Width = 184
          Height = 17
          OnClick = rbR2WhereClick
        end
        object rbR2Open: TXPRadioButton
          Left = 8
          Top = 38
          Width = 184
          Height = 17
          OnClick = rbR2WhereClick
        end
        object rbR2Directories: TXPRadioButton
          Left = 8
          Top = 58
          Width = 184
          Height = 17
          OnClick = rbR2WhereClick
        end
        object chkR2OpenInEditor: TXPCheckBox
          Left = 8
          Top = 78
          Width = 184
          Height = 17
        end
      end
      object gbR2DirOptions: TXPGroupBox
        Left = 8
        Top = 180
        Width = 408
        Height = 72
        object lblR2FileMask: TXPLabel
          Left = 8
          Top = 22
          Width = 84
          Height = 13
        end
        object hedR2FileMask: TXPHistoryEdit
          Left = 96
          Top = 18
          Width = 220
          Height = 21
          AddToHistoryOnExit = False
        end
        object btnR2Browse: TXPBitBtn
          Left = 324
          Top = 16
          Width = 75
          Height = 25
          OnClick = btnR2BrowseClick
        end
        object chkR2SubDirs: TXPCheckBox
          Left = 96
          Top = 46
          Width = 220
          Height = 17
        end
      end
    end
  end
end
)");

// The unit's resource strings: the captions of the controls, by name.
const std::pair<const char*, const char*> Captions[] = {
    {"btnOK", "OK"},
    {"btnReplaceAll", "Replace &All"},
    {"btnCancel", "Cancel"},
    {"tshFind", "Find"},
    {"tshReplace", "Replace Text"},
    {"tshFindInFiles", "Find in Files"},
    {"tshReplaceInFiles", "Replace in Files"},
    {"lblFTextToFind", "&Text to find:"},
    {"lblRTextToFind", "&Text to find:"},
    {"lblF2TextToFind", "&Text to find:"},
    {"lblR2TextToFind", "&Text to find:"},
    {"lblRReplWith", "&Replace with:"},
    {"lblR2ReplWith", "&Replace with:"},
    {"lblF2FileMask", "File &mask:"},
    {"lblR2FileMask", "File &mask:"},
    {"btnF2Browse", "&Browse..."},
    {"btnR2Browse", "&Browse..."},
    {"chkF2SubDirs", "Include &subdirectories"},
    {"chkR2SubDirs", "Include &subdirectories"},
    {"gbF2DirOptions", "Search Directory Options"},
    {"gbR2DirOptions", "Search Directory Options"},
    {"chkR2OpenInEditor", "Open changed files in &editor"},
};
// Indexed by TPageIndex, in the same order as the tab sheets in the form and the sheets array in
// AfterConstruction. The code sits in the middle of the names of a page's controls.
const char* const PagePrefixes[4] = {"F", "R", "F2", "R2"};
// Captions shared by every page that has the control, by the name after the page's prefix.
const std::pair<const char*, const char*> PageCaptions[] = {
    {"gb%Options", "Options"},
    {"chk%CaseSensitive", "&Case sensitive"},
    {"chk%WholeWords", "&Whole words only"},
    {"chk%RegExpr", "Regular e&xpressions"},
    {"chk%HiddenText", "Search &hidden text"},
    {"chk%WrapSearch", "W&rap search"},
    {"chk%Prompt", "&Prompt on replace"},
    {"gb%Direction", "Direction"},
    {"rb%Forward", "Forwar&d"},
    {"rb%Backward", "&Backward"},
    {"rg%Scope", "Scope"},
    {"rg%Origin", "Origin"},
    {"gb%Where", "Where"},
    {"rb%Project", "Search all files in pro&ject"},
    {"rb%Open", "Search all &open files"},
    {"rb%Directories", "Search in &directories"},
};
constexpr const char* FindCaption = "Find Text";
constexpr const char* ReplaceCaption = "Replace Text";
constexpr const char* BlankSearchText = "The search string can not be blank";
constexpr const char* BlankFileMask = "The file mask cannot be blank.";
constexpr const char* SelectDirectoryCaption = "Select Directory:";
// Bounds, both included, of the help numbers that SetCaptions hands out: room for 59 controls.
constexpr int FirstHelpContext = 10001;
constexpr int LastHelpContext = 10059;

// Replaces the first percent sign by the page code: "chk%RegExpr" with "F2" gives "chkF2RegExpr".
// A pattern without one is returned unchanged.
std::string Named(const char* pattern, const char* prefix) {
    std::string name = pattern;
    const size_t at = name.find('%');
    return at == std::string::npos ? name : name.replace(at, 1, prefix);
}

// Reads a control the page does not have as unchecked; Check below likewise ignores a null
// control. That lets the pages share code although, for example, only the replace pages have
// Prompt.
bool Checked(TXPCheckControl* control) { return control && control->GetChecked(); }
void Check(TXPCheckControl* control, bool value) {
    if (control) control->SetChecked(value);
}

// Copies what two pages both have from one to the other.
void CarryOver(const TFindReplDlgForm::TPage& from, TFindReplDlgForm::TPage& to) {
    // Used without a null test, since each of the four pages has this edit. The members below are
    // optional.
    to.TextToFind->SetText(from.TextToFind->GetText());
    // Pointers to members let one loop treat the check boxes alike. A box is copied only when both
    // pages have it, so Prompt travels just between the two replace pages. A new option that both
    // pages of a pair offer must be added to this list, or it would be lost on a tab change.
    for (auto member : {&TFindReplDlgForm::TPage::CaseSensitive, &TFindReplDlgForm::TPage::WholeWords,
                        &TFindReplDlgForm::TPage::RegExpr, &TFindReplDlgForm::TPage::HiddenText,
                        &TFindReplDlgForm::TPage::Prompt})
        if (from.*member && to.*member) Check(to.*member, Checked(from.*member));
    if (from.ReplaceWith && to.ReplaceWith) to.ReplaceWith->SetText(from.ReplaceWith->GetText());
}

// The documents of a project that pass its test, and of those the open ones.
void AddProjectDocuments(IWorkspaceProject* project, bool openOnly, std::vector<std::string>& paths) {
    // No project is an ordinary case, for instance when none has the focus, and adds nothing.
    if (!project) return;
    int32_t count = 0;
    // A failing call raises through OleCheck and ends the whole collection, so callers get no
    // partial list.
    OleCheck(project->GetLogicalDocumentCount(&count));
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IWorkspaceDocument> document;
        // The pointer is declared inside the loop, so each document is released before the next
        // one is fetched.
        OleCheck(project->GetLogicalDocument(i, document.Put()));
        if (!document) continue;
        int32_t inProject = 0, open = 0;
        OleCheck(document->GetInProject(&inProject));
        if (!inProject) continue;
        if (openOnly) {
            OleCheck(document->GetIsOpen(&open));
            if (!open) continue;
        }
        WideString path;
        OleCheck(document->GetFullPath(path.Put()));
        // Appends without clearing or looking for duplicates, which lets OpenProjectDocuments
        // gather several projects in one list.
        paths.push_back(path.ToUtf8());
    }
}

ComPtr<IHostWorkspace> Workspace() {
    ComPtr<IHostWorkspace> workspace;
    // A workspace that cannot be had is no error: the caller sees a null pointer and returns an
    // empty list, and the dialog falls back to searching in directories.
    if (FAILED(GetWorkspaceIntf(workspace.Put()))) return {};
    return workspace;
}

}  // namespace

// Hands the editor a factory for each dialog, so that it creates these forms for its find and
// replace commands.
void InstallSearchDialogs() {
    SetFindDialogClass([](TComponent* owner) -> TCustomForm* { return Create<TFindInFilesDlg>(owner); });
    SetReplaceDialogClass([](TComponent* owner) -> TCustomForm* { return Create<TReplaceInFilesDlg>(owner); });
}

// Takes the factories back, because their code belongs to this library and must not be called once
// it is gone.
void RemoveSearchDialogs() {
    SetFindDialogClass(nullptr);
    SetReplaceDialogClass(nullptr);
}

namespace {
// The dialogs' classes leave the form reader with the library.
const TClassRegistration FindReplInFilesDlgRegistration({&TFindReplDlgForm::Class, &TFindInFilesDlg::Class, &TReplaceInFilesDlg::Class});

// Pairs the two functions as start and stop of this unit within the control library step.
const TUnitStartupRegistrar FindReplInFilesDlgUnit(TStartupStep::ControlLibrary, "FindReplInFilesDlg", InstallSearchDialogs,
                                                   RemoveSearchDialogs);

}  // namespace

// Lists the documents of the focused project whether open or not. PrepareWhere uses only whether
// the list is empty, to enable the project choice.
std::vector<std::string> FocusedProjectDocuments() {
    std::vector<std::string> paths;
    if (ComPtr<IHostWorkspace> workspace = Workspace()) {
        ComPtr<IWorkspaceProject> project;
        OleCheck(workspace->GetFocusedProject(project.Put()));
        AddProjectDocuments(project.Get(), false, paths);
    }
    return paths;
}

// Goes through every project of the workspace, unlike FocusedProjectDocuments, but keeps only
// documents that are open.
std::vector<std::string> OpenProjectDocuments() {
    std::vector<std::string> paths;
    if (ComPtr<IHostWorkspace> workspace = Workspace()) {
        int32_t count = 0;
        OleCheck(workspace->GetProjectCount(&count));
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IWorkspaceProject> project;
            OleCheck(workspace->GetProject(i, project.Put()));
            AddProjectDocuments(project.Get(), true, paths);
        }
    }
    return paths;
}

// ---- Creation ----

TFindReplDlgForm::TFindReplDlgForm(TComponent* AOwner) : TServerDialog(AOwner) {
    // Publishes the handlers under the names used in the form text, so its events can be bound to
    // them. The F2 and R2 controls share WhereClicked and BrowseClicked, told apart by the page
    // index captured here. Events may arrive while the form is being read, which is why
    // PageChanged and WhereClicked test FWorking first.
    PublishMethod("pgcModesChange", TNotifyEvent([this](TObject*) { PageChanged(); }));
    PublishMethod("rbF2WhereClick", TNotifyEvent([this](TObject*) { WhereClicked(piFindInFiles); }));
    PublishMethod("rbR2WhereClick", TNotifyEvent([this](TObject*) { WhereClicked(piReplaceInFiles); }));
    PublishMethod("btnF2BrowseClick", TNotifyEvent([this](TObject*) { BrowseClicked(piFindInFiles); }));
    PublishMethod("btnR2BrowseClick", TNotifyEvent([this](TObject*) { BrowseClicked(piReplaceInFiles); }));
}

TFindReplDlgForm::~TFindReplDlgForm() = default;

void TFindReplDlgForm::AfterConstruction() {
    // The order below matters: first the controls are collected, then the settings are copied,
    // then captions and values are set, and last the tabs are hidden. A later Prepare call makes
    // two of them visible again.
    TServerDialog::AfterConstruction();
    pgcModes = Find<TWinXPPageControl>("pgcModes");
    pnlButtons = Find<TXPExtPanel>("pnlButtons");
    pnlButtons2 = Find<TXPExtPanel>("pnlButtons2");
    btnOK = Find<TXPBitBtn>("btnOK");
    btnReplaceAll = Find<TXPBitBtn>("btnReplaceAll");
    btnCancel = Find<TXPBitBtn>("btnCancel");
    // Must match PagePrefixes and TPageIndex position by position, since one index picks the
    // sheet, the name prefix and the FPages slot.
    const char* sheets[4] = {"tshFind", "tshReplace", "tshFindInFiles", "tshReplaceInFiles"};
    for (int i = 0; i < 4; ++i) {
        const std::string p = PagePrefixes[i];
        TPage& page = FPages[i];
        page.Sheet = Find<TWinXPTabSheet>(sheets[i]);
        page.TextToFind = Find<TXPHistoryEdit>("hed" + p + "TextToFind");
        // The two find pages have no such control, so the member is null there. The same goes for
        // the other members a page lacks, and code that runs over all pages has to test them.
        page.ReplaceWith = Find<TXPHistoryEdit>("hed" + p + "ReplWith");
        page.FileMask = Find<TXPHistoryEdit>("hed" + p + "FileMask");
        page.CaseSensitive = Find<TXPCheckBox>("chk" + p + "CaseSensitive");
        page.WholeWords = Find<TXPCheckBox>("chk" + p + "WholeWords");
        page.RegExpr = Find<TXPCheckBox>("chk" + p + "RegExpr");
        page.HiddenText = Find<TXPCheckBox>("chk" + p + "HiddenText");
        page.WrapSearch = Find<TXPCheckBox>("chk" + p + "WrapSearch");
        page.Prompt = Find<TXPCheckBox>("chk" + p + "Prompt");
        page.OpenInEditor = Find<TXPCheckBox>("chk" + p + "OpenInEditor");
        page.SubDirs = Find<TXPCheckBox>("chk" + p + "SubDirs");
        page.Forward = Find<TXPRadioButton>("rb" + p + "Forward");
        page.Backward = Find<TXPRadioButton>("rb" + p + "Backward");
        page.Scope = Find<TXPRadioGroup>("rg" + p + "Scope");
        page.Origin = Find<TXPRadioGroup>("rg" + p + "Origin");
        page.Project = Find<TXPRadioButton>("rb" + p + "Project");
        page.Open = Find<TXPRadioButton>("rb" + p + "Open");
        page.Directories = Find<TXPRadioButton>("rb" + p + "Directories");
        page.DirOptions = Find<TXPGroupBox>("gb" + p + "DirOptions");
        page.FileMaskLabel = Find<TXPLabel>("lbl" + p + "FileMask");
        page.Browse = Find<TXPBitBtn>("btn" + p + "Browse");
    }
    // A working copy of the editor's class: its store is the editor's, not the shared object's.
    auto working = std::make_unique<TEditorSearchSettings>();
    // Edits go to this copy, so cancelling the dialog leaves the shared settings untouched.
    working->Assign(SearchSettings());
    // Setting FWorking also switches the event handlers on, so the entries of FPages have to be
    // filled by now.
    FWorking = std::move(working);
    // Captions go first because they add the items of the radio groups, and ShowSettings then
    // selects items by index.
    SetCaptions();
    ShowSettings();
    // Hides all four tabs; PrepareFind or PrepareReplace shows the pair its dialog uses.
    for (TPage& page : FPages) page.Sheet->SetTabVisible(false);
}

void TFindReplDlgForm::SetCaptions() {
    for (const auto& [name, caption] : Captions)
        if (auto* control = Find<TControl>(name)) control->SetCaption(caption);
    // Tries every pattern with every page code and skips the combinations that do not exist, such
    // as a Prompt box on a find page. A control that follows the naming scheme gets its caption
    // without further code.
    for (const char* prefix : PagePrefixes)
        for (const auto& [pattern, caption] : PageCaptions)
            if (auto* control = Find<TControl>(Named(pattern, prefix))) control->SetCaption(caption);
    for (TPage& page : FPages) {
        if (page.Scope) {
            // The item order is a contract: item 1 is read back as selected text here and as
            // entire scope in the origin group, and ShowSettings uses the stored values as
            // indexes. Clearing first keeps a repeated call from doubling the items.
            page.Scope->Items().Clear();
            page.Scope->Items().Add("&Global");
            page.Scope->Items().Add("&Selected text");
        }
        if (page.Origin) {
            page.Origin->Items().Clear();
            page.Origin->Items().Add("&From cursor");
            page.Origin->Items().Add("&Entire scope");
        }
    }
    // Help contexts in the order the controls were made.
    int context = FirstHelpContext;
    // Labels and panels are passed over without using up a number, so btnOK gets 10001,
    // btnReplaceAll 10002 and btnCancel 10003. Inserting a control into the form shifts the
    // numbers of those after it, and the help topics must follow. The loop stops when the range is
    // used up.
    for (int i = 0; i < ComponentCount() && context <= LastHelpContext; ++i) {
        auto* control = dynamic_cast<TControl*>(Components(i));
        if (!control || dynamic_cast<TXPLabel*>(control) || dynamic_cast<TXPExtPanel*>(control)) continue;
        control->SetHelpContext(context++);
    }
}

// Writes the same values to all four pages, so it does not matter which page opens first; settings
// without a control on a page are skipped there.
void TFindReplDlgForm::ShowSettings() {
    const TEditorSearchSettings& s = *FWorking;
    for (TPage& page : FPages) {
        page.TextToFind->SetText(s.TextToFind);
        if (page.ReplaceWith) page.ReplaceWith->SetText(s.ReplaceWith);
        if (page.FileMask) page.FileMask->SetText(s.FileMask);
        Check(page.CaseSensitive, s.CaseSensitive);
        Check(page.WholeWords, s.WholeWordsOnly);
        Check(page.RegExpr, s.RegularExpr);
        Check(page.HiddenText, s.SearchHiddenText);
        Check(page.WrapSearch, s.WrapSearch);
        Check(page.Prompt, s.PromptOnReplace);
        Check(page.OpenInEditor, s.OpenInEditor);
        Check(page.SubDirs, s.IncludeSubDirs);
        Check(page.Forward, s.Direction == srForward);
        Check(page.Backward, s.Direction == srBackward);
        // The stored scope and origin serve directly as item indexes, matching the order in which
        // SetCaptions adds the items.
        if (page.Scope) page.Scope->SetItemIndex(int(s.Scope));
        if (page.Origin) page.Origin->SetItemIndex(int(s.Origin));
        // A target other than these three would leave the group without a choice; PrepareWhere
        // handles that.
        Check(page.Project, s.Target == stProjectDocs);
        Check(page.Open, s.Target == stOpenedDocs);
        Check(page.Directories, s.Target == stDirectories);
    }
}

// ---- Preparing and changing pages ----

void TFindReplDlgForm::PrepareWhere(TPageIndex Index, const std::vector<std::string>& ProjectDocuments,
                                    const std::vector<std::string>& OpenDocuments) {
    // Makes sure that the chosen place to search is one that can be chosen. It is meant for the
    // two file pages only, since the others lack these radio buttons and they are used here
    // without a test.
    TPage& page = FPages[Index];
    page.Project->SetEnabled(!ProjectDocuments.empty());
    page.Open->SetEnabled(!OpenDocuments.empty());
    // Gives the two checks below a starting point when no button is checked yet.
    if (!page.Project->Checked() && !page.Open->Checked() && !page.Directories->Checked()) page.Project->SetChecked(true);
    // The fallback runs from project to open files to directories, and the directories button is
    // not disabled here. With both lists empty, Project gives way to Open, which the next line
    // gives up for Directories. Swapping the two lines would leave the disabled Open button
    // chosen.
    if (page.Project->Checked() && !page.Project->Enabled()) page.Open->SetChecked(true);
    if (page.Open->Checked() && !page.Open->Enabled()) page.Directories->SetChecked(true);
    // Called directly so that the directory options match the final choice even if no button
    // changed.
    WhereClicked(Index);
}

void TFindReplDlgForm::PrepareFind(bool ShowInEditorPage, const std::vector<std::string>& ProjectDocuments,
                                   const std::vector<std::string>& OpenDocuments) {
    // The find pages end higher than the replace pages, so the form can be shorter. The reduction
    // is relative to the current height, so this counts on being called once per dialog.
    SetHeight(Height() - 20);
    SetCaption(FindCaption);
    FPages[piFind].Sheet->SetTabVisible(ShowInEditorPage);
    FPages[piFindInFiles].Sheet->SetTabVisible(true);
    // Without the editor page the file page becomes the active one, so the dialog does not open on
    // a hidden tab.
    pgcModes->SetActivePage(FPages[ShowInEditorPage ? piFind : piFindInFiles].Sheet);
    PrepareWhere(piFindInFiles, ProjectDocuments, OpenDocuments);
    // Called explicitly so that buttons, carried texts and focus fit the chosen page without
    // depending on the page control raising its change event.
    PageChanged();
}

void TFindReplDlgForm::PrepareReplace(bool ShowInEditorPage, const std::vector<std::string>& ProjectDocuments,
                                      const std::vector<std::string>& OpenDocuments) {
    // Mirrors PrepareFind for the other pair of pages but keeps the full height, which the replace
    // pages need for their extra edit.
    SetCaption(ReplaceCaption);
    FPages[piReplace].Sheet->SetTabVisible(ShowInEditorPage);
    FPages[piReplaceInFiles].Sheet->SetTabVisible(true);
    pgcModes->SetActivePage(FPages[ShowInEditorPage ? piReplace : piReplaceInFiles].Sheet);
    PrepareWhere(piReplaceInFiles, ProjectDocuments, OpenDocuments);
    PageChanged();
    TPage& files = FPages[piReplaceInFiles];
    // Opening changed files in the editor is no choice when the search runs over files that are
    // already open.
    files.OpenInEditor->SetEnabled(!files.Open->Checked());
}

// Converts the page control's index to TPageIndex, which works because the sheets stand in that
// order in the form. Having no page control yet, or an index outside 0 to 3 such as -1 for no
// active page, counts as piFind, so the result can index FPages unchecked.
TFindReplDlgForm::TPageIndex TFindReplDlgForm::ActivePageIndex() {
    const int index = pgcModes ? pgcModes->GetActivePageIndex() : 0;
    return index >= piFind && index <= piReplaceInFiles ? TPageIndex(index) : piFind;
}

void TFindReplDlgForm::PageChanged() {
    if (!FWorking) return;  // the form file is still being read
    const TPageIndex active = ActivePageIndex();
    const bool replacing = active == piReplace || active == piReplaceInFiles;
    btnReplaceAll->SetVisible(replacing);
    // OK and Replace All share the position 88 in the form. When Replace All is shown, OK moves to
    // 8 and ends at 8 + 75 = 83, just left of it.
    btnOK->SetLeft(replacing ? 8 : 88);
    TPage& page = FPages[active];
    // The source is the other page of the same pair, because those are the two tabs a dialog
    // shows. Calling this again without a page change would overwrite what was typed on the active
    // page with the values of its neighbour, so it belongs to page switches, not to a general
    // refresh.
    switch (active) {
        case piFind: CarryOver(FPages[piFindInFiles], page); break;
        case piReplace: CarryOver(FPages[piReplaceInFiles], page); break;
        case piFindInFiles: CarryOver(FPages[piFind], page); break;
        case piReplaceInFiles: CarryOver(FPages[piReplace], page); break;
    }
    // A hidden form takes no focus: the edit gets it when the dialog shows.
    FFocusOnShow = page.TextToFind;
    if (Visible() && page.TextToFind->CanFocus()) page.TextToFind->SetFocus();
}

// Gives the focus to the edit that PageChanged remembered while the form was still hidden. If that
// edit cannot take the focus, the form's own choice stands.
void TFindReplDlgForm::DoShow() {
    TServerDialog::DoShow();
    if (FFocusOnShow && FFocusOnShow->CanFocus()) SetActiveControl(FFocusOnShow);
}

void TFindReplDlgForm::WhereClicked(TPageIndex Index) {
    if (!FWorking) return;
    TPage& page = FPages[Index];
    // The two editor pages have no choice of place, so there is nothing to adjust.
    if (!page.Directories) return;
    const bool directories = page.Directories->Checked();
    // The file mask, its label, the browse button and the subdirectory box count only for a
    // directory search, so they follow that radio button together.
    for (TControl* control : std::initializer_list<TControl*>{page.DirOptions, page.FileMaskLabel, page.FileMask,
                                                              page.Browse, page.SubDirs})
        if (control) control->SetEnabled(directories);
    if (page.OpenInEditor) page.OpenInEditor->SetEnabled(!page.Open->Checked());
}

void TFindReplDlgForm::BrowseClicked(TPageIndex Index) {
    TPage& page = FPages[Index];
    // Starts browsing in the folder part of the current mask; cancelling leaves the mask as it
    // was.
    std::string folder = ExtractFilePath(page.FileMask->GetText());
    if (!BrowseForFolder(SelectDirectoryCaption, "", folder, bffNewLook, this)) return;
    page.FileMask->SetText(AllFilesIn(folder));
}

std::string AllFilesIn(const std::string& Folder) {
    return Folder + (!Folder.empty() && Folder.back() == '/' ? "*.*" : "/*.*");
}

// ---- Confirming ----

std::string TFindReplDlgForm::Validate() {
    // Checks only the active page and returns the first problem, or an empty string when the
    // dialog may close.
    const TPageIndex active = ActivePageIndex();
    TPage& page = FPages[active];
    // The search text is not trimmed, so searching for a single space is allowed; the file mask
    // below is trimmed, and blanks alone do not count as one.
    if (page.TextToFind->GetText().empty()) return BlankSearchText;
    if (page.Directories && page.Directories->Checked() && Trim(page.FileMask->GetText()).empty()) return BlankFileMask;
    return {};
}

// Updates the working copy from one page, publishes it to the shared settings and then records the
// history. Settings the page does not show keep the values loaded when the dialog was created, so
// confirming a file search does not reset the direction or scope of the editor search.
void TFindReplDlgForm::StoreFind(TPageIndex Index) {
    TEditorSearchSettings& s = *FWorking;
    TPage& page = FPages[Index];
    s.TextToFind = page.TextToFind->GetText();
    s.CaseSensitive = Checked(page.CaseSensitive);
    s.WholeWordsOnly = Checked(page.WholeWords);
    s.RegularExpr = Checked(page.RegExpr);
    s.SearchHiddenText = Checked(page.HiddenText);
    if (Index == piFind) {
        s.WrapSearch = Checked(page.WrapSearch);
        // Forward is the default: it is also stored if neither direction is checked. In the same
        // way an unselected radio group is read as global scope and a start from the cursor.
        s.Direction = Checked(page.Backward) ? srBackward : srForward;
        s.Scope = page.Scope->ItemIndex() == 1 ? scSelectedText : scGlobal;
        s.Origin = page.Origin->ItemIndex() == 1 ? sgEntireScope : sgFromCursor;
    } else {
        // Directories is the remaining case, taken when neither of the other two buttons is
        // checked.
        s.Target = page.Project->Checked() ? stProjectDocs : page.Open->Checked() ? stOpenedDocs : stDirectories;
        s.FileMask = page.FileMask->GetText();
        s.IncludeSubDirs = Checked(page.SubDirs);
    }
    // The point at which a confirmed search reaches the settings shared with the rest of the
    // program.
    SearchSettings().Assign(s);
    page.TextToFind->AddToHistory();
    if (page.FileMask) page.FileMask->AddToHistory();
}

// The counterpart of StoreFind for the two replace pages, with the replacement text and the prompt
// in addition. WrapSearch is left alone, as these pages have no box for it.
void TFindReplDlgForm::StoreReplace(TPageIndex Index) {
    TEditorSearchSettings& s = *FWorking;
    TPage& page = FPages[Index];
    s.TextToFind = page.TextToFind->GetText();
    s.ReplaceWith = page.ReplaceWith->GetText();
    s.CaseSensitive = Checked(page.CaseSensitive);
    s.WholeWordsOnly = Checked(page.WholeWords);
    s.RegularExpr = Checked(page.RegExpr);
    s.PromptOnReplace = Checked(page.Prompt);
    s.SearchHiddenText = Checked(page.HiddenText);
    if (Index == piReplace) {
        s.Direction = Checked(page.Backward) ? srBackward : srForward;
        s.Scope = page.Scope->ItemIndex() == 1 ? scSelectedText : scGlobal;
        s.Origin = page.Origin->ItemIndex() == 1 ? sgEntireScope : sgFromCursor;
    } else {
        s.Target = page.Project->Checked() ? stProjectDocs : page.Open->Checked() ? stOpenedDocs : stDirectories;
        // Exists only on the file page, so it is read in this branch alone.
        s.OpenInEditor = Checked(page.OpenInEditor);
        s.FileMask = page.FileMask->GetText();
        s.IncludeSubDirs = Checked(page.SubDirs);
    }
    // Stored as true for both buttons. Which one was pressed reaches the editor through
    // ResultCommand instead.
    s.ReplaceAll = true;
    SearchSettings().Assign(s);
    page.TextToFind->AddToHistory();
    page.ReplaceWith->AddToHistory();
    // The editor page has no mask, hence the test; the search and replacement edits exist on both
    // replace pages.
    if (page.FileMask) page.FileMask->AddToHistory();
}

// Runs in three steps: validate, let the base class decide, then store. Any result other than OK
// or Replace All, such as Cancel, skips the first and the last, so it neither demands valid input
// nor changes settings.
bool TFindReplDlgForm::CloseQuery() {
    const TModalResult result = ModalResult();
    if (result == mrOk || result == mrAll) {
        if (const std::string error = Validate(); !error.empty()) {
            MessageDlg(error, mtError, TMsgDlgButtons{mbOK}, 0);
            // Returning false keeps the dialog open with its entries, so the user can correct
            // them.
            return false;
        }
    }
    // Asked before storing, so a close refused by the base class leaves the shared settings and
    // the histories unchanged.
    if (!TServerDialog::CloseQuery()) return false;
    if (result == mrOk || result == mrAll) {
        const TPageIndex active = ActivePageIndex();
        if (active == piReplace || active == piReplaceInFiles)
            StoreReplace(active);
        else
            StoreFind(active);
    }
    return true;
}

// ---- The editor's messages ----

void TFindReplDlgForm::SelectPageForCommand(uint8_t Command) {
    // Chooses the page by the command that opened the dialog. The replace and replace all commands
    // lead to the same page, since they differ only in the button pressed there.
    TPageIndex page;
    switch (Command) {
        case ecSearchFind: page = piFind; break;
        case ecSearchReplace:
        case ecSearchReplaceAll: page = piReplace; break;
        case ecSearchFindInFiles: page = piFindInFiles; break;
        case ecSearchReplaceInFiles:
        case ecSearchReplaceAllInFiles: page = piReplaceInFiles; break;
        default: return;  // the page chosen stays
    }
    pgcModes->SetActivePage(FPages[page].Sheet);
    // Needed after setting the page in code, for the same reason as in PrepareFind.
    PageChanged();
}

void TFindReplDlgForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
        case EM_PREPARESEARCHDIALOG:
            // Prepare has to run first: it sets an active page of its own, which the command's
            // page then overrides.
            Prepare(FocusedProjectDocuments(), OpenProjectDocuments());
            // The command travels in the low byte of LParam; higher bits are masked off.
            SelectPageForCommand(uint8_t(Message.LParam & 0xFF));
            Message.Result = 0;
            return;
        case EM_SEARCHDIALOGRESULT:
            // In this message LParam is the address of a byte that receives the command, unlike in
            // the one above. A null address is tolerated and nothing is written.
            if (auto* command = reinterpret_cast<uint8_t*>(Message.LParam)) *command = ResultCommand();
            Message.Result = 0;
            return;
        default: TServerDialog::Dispatch(Message);
    }
}

void TFindInFilesDlg::Prepare(const std::vector<std::string>& ProjectDocuments, const std::vector<std::string>& OpenDocuments) {
    PrepareFind(true, ProjectDocuments, OpenDocuments);
}

// The page that is active when the dialog ends decides between a search in the editor and one in
// files, whatever command opened it.
uint8_t TFindInFilesDlg::ResultCommand() { return ActivePageIndex() == piFind ? ecSearchFind : ecSearchFindInFiles; }

void TReplaceInFilesDlg::Prepare(const std::vector<std::string>& ProjectDocuments,
                                 const std::vector<std::string>& OpenDocuments) {
    PrepareReplace(true, ProjectDocuments, OpenDocuments);
}

// Combines two choices, page and button. On the file page, Replace All gives
// ecSearchReplaceAllInFiles and OK gives ecSearchReplaceInFiles; on the editor page the same
// buttons give ecSearchReplaceAll and ecSearchReplace. It reads the modal result, so the answer
// has meaning only after a button has set it.
uint8_t TReplaceInFilesDlg::ResultCommand() {
    const bool all = ModalResult() == mrAll;
    if (ActivePageIndex() == piReplaceInFiles) return all ? ecSearchReplaceAllInFiles : ecSearchReplaceInFiles;
    return all ? ecSearchReplaceAll : ecSearchReplace;
}

}  // namespace velmora
