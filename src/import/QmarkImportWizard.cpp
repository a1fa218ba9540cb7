// The Quillmark library import wizard's dialog: pages, buttons, the list of libraries, the
// destination workspace and the import loop, which hands each library to the conversion.
#include "src/import/QmarkImportWizard.h"

#include "platform/dx/TreeList.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_WorkspaceAccess.h"
#include "rtl/RT_WorkspaceProjects.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPProgress.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPWizard.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions.h"
#include "src/model/ULB_Transactions_Dialog.h"
#include "src/panel/browse/LifeCycleAdapters.h"
#include "src/panel/workspaces/Form_EditWorkspace.h"

namespace velmora {

// Shows a five-page modal dialog that collects library paths and a destination workspace, then
// runs the conversion inside the page change that enters the Output page. The form text below
// supplies the controls, the constructor publishes the handlers it names, and AfterConstruction
// finds the controls and ties the conversion's callbacks to them. The grid is the one store of the
// library list, and FConversion holds the chosen destination and the extraction progress. Import
// work runs synchronously on the dialog's thread, so each progress callback repaints by itself.
// The result leaves through RunQmarkImportWizard, which reads the destination before it frees the
// form.
const TClassInfo TQmarkToVelmoraForm::Class =
    ClassInfoOf<TQmarkToVelmoraForm>("TQmarkToVelmoraForm", &TServerDialog::Class);

namespace {

// The code reaches this text by name: the Find calls in AfterConstruction use the object names,
// and the event entries must match the names given to PublishMethod. A rename therefore has to be
// made in both places. The sheets stand in the order of the TPage values 0 to 4, and PageCaptions
// and PageInstructions hold one string for each sheet in that same order, so a new page shifts all
// of them together.
const TFormFileRegistrar WizardFile("QmarkImportWizard.dfm", R"(object QmarkToVelmoraForm: TQmarkToVelmoraForm
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Quillmark library Import Wizard'
  ClientHeight = 519
  ClientWidth = 709
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Pages: TXPPageControl
    Left = 0
    Top = 0
    Width = 709
    Height = 470
    ActivePage = Sheet_Start
    object Sheet_Start: TXPTabSheet
      Caption = 'Start'
      object Panel_StartPicture: TXPExtPanel
        Left = 0
        Top = 0
        Width = 160
        Height = 470
        Align = alLeft
        Kind = epkGradient
      end
      object Label_StartTitle: TXPLabel
        Left = 180
        Top = 24
        Width = 500
        Height = 70
        AutoSize = False
        Caption = 'Quillmark library Import Wizard'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clWindowText
        Font.Height = -27
        Font.Name = 'Arial'
        Font.Style = [fsBold]
        ParentFont = False
        WordWrap = True
      end
      object Label_StartText: TXPLabel
        Left = 180
        Top = 110
        Width = 500
        Height = 120
        AutoSize = False
        Caption = 'This wizard imports one or more Quillmark libraries of the host into the Velmora panel. Each library becomes a category and a document folder of the destination workspace, with a D-Item for each of its components.'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clWindowText
        Font.Height = -16
        Font.Name = 'Arial'
        Font.Style = []
        ParentFont = False
        WordWrap = True
      end
    end
    object Sheet_Project: TXPTabSheet
      Caption = 'Libraries'
      object Label_Project: TXPLabel
        Left = 12
        Top = 8
        Width = 680
        Height = 56
        AutoSize = False
        Caption = 'Add the Quillmark libraries to import. Each library becomes a new category and a new document folder named after the library, even when the workspace already has a category of that name. The host makes a symbol and a footprint file per component; the characters " * . / : < > ? \ | of a component name become "_" when its files are looked up.'
        WordWrap = True
      end
      object Grid_Libraries: TdxTreeList
        Left = 12
        Top = 70
        Width = 590
        Height = 380
        Options = [aoMultiSelect, aoRowSelect, aoAutoWidth]
        ShowLines = False
        ShowRoot = False
        TabOrder = 0
        OnSelectionChanged = Grid_LibrariesSelectionChanged
        object colSource: TdxTreeListColumn
          Caption = 'Source Quillmark libraries'
          DisableEditor = True
          ReadOnly = True
        end
      end
      object Button_Add: TXPBitBtn
        Left = 614
        Top = 70
        Width = 80
        Height = 25
        Caption = '&Add...'
        TabOrder = 1
        OnClick = Button_AddClick
      end
      object Button_Remove: TXPBitBtn
        Left = 614
        Top = 102
        Width = 80
        Height = 25
        Caption = '&Remove'
        Enabled = False
        TabOrder = 2
        OnClick = Button_RemoveClick
      end
      object Button_Clear: TXPBitBtn
        Left = 614
        Top = 134
        Width = 80
        Height = 25
        Caption = '&Clear'
        Enabled = False
        TabOrder = 3
        OnClick = Button_ClearClick
      end
    end
    object Sheet_Workspace: TXPTabSheet
      Caption = 'Workspace'
      object Label_Workspace: TXPLabel
        Left = 12
        Top = 8
        Width = 680
        Height = 44
        AutoSize = False
        Caption = 'Choose the workspace the libraries are imported into, or create a new one with New. A new workspace is created together with the first library.'
        WordWrap = True
      end
      object GroupBox_Destination: TXPGroupBox
        Left = 12
        Top = 60
        Width = 680
        Height = 64
        Caption = 'Destination Workspace'
        TabOrder = 0
        object Label_WorkspaceCaption: TXPLabel
          Left = 12
          Top = 28
          Caption = 'Workspace'
        end
        object Edit_Workspace: TXPComboBox
          Left = 90
          Top = 24
          Width = 480
          Height = 21
          Style = csDropDownList
          TabOrder = 0
        end
        object Button_NewWorkspace: TXPBitBtn
          Left = 584
          Top = 22
          Width = 80
          Height = 25
          Caption = '&New'
          TabOrder = 1
          OnClick = Button_NewWorkspaceClick
        end
      end
    end
    object Sheet_Output: TXPTabSheet
      Caption = 'Output'
      object Label_StatusHeader: TXPLabel
        Left = 12
        Top = 12
        Width = 680
        AutoSize = False
        Caption = 'Importing Library 1'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clWindowText
        Font.Height = -11
        Font.Name = 'Tahoma'
        Font.Style = [fsBold]
        ParentFont = False
      end
      object Label_StatusSource: TXPLabel
        Left = 12
        Top = 32
        Width = 680
        AutoSize = False
      end
      object Label_To: TXPLabel
        Left = 12
        Top = 52
        Caption = 'To Workspace'
      end
      object Label_WorkspaceName: TXPLabel
        Left = 100
        Top = 52
        Width = 590
        AutoSize = False
      end
      object Label_Progress: TLabel
        Left = 12
        Top = 80
        Width = 680
        Height = 30
        AutoSize = False
        Caption = 'Extracting'
        WordWrap = True
      end
      object Progress_Extracting: TXPProgressBar
        Left = 12
        Top = 114
        Width = 680
        Height = 18
      end
      object Progress_Importing: TXPProgressBar
        Left = 12
        Top = 140
        Width = 680
        Height = 18
      end
      object Label_Error: TLabel
        Left = 12
        Top = 170
        Width = 680
        Height = 280
        AutoSize = False
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clRed
        Font.Height = -11
        Font.Name = 'Tahoma'
        Font.Style = []
        ParentFont = False
        WordWrap = True
      end
    end
    object Sheet_Finish: TXPTabSheet
      Caption = 'Finish'
      object Panel_FinishPicture: TXPExtPanel
        Left = 0
        Top = 0
        Width = 160
        Height = 470
        Align = alLeft
        Kind = epkGradient
      end
      object Label_FinishTitle: TXPLabel
        Left = 180
        Top = 24
        Width = 500
        Height = 70
        AutoSize = False
        Caption = 'Quillmark library Import Wizard is complete'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clWindowText
        Font.Height = -27
        Font.Name = 'Arial'
        Font.Style = [fsBold]
        ParentFont = False
        WordWrap = True
      end
      object Label_FinishText: TXPLabel
        Left = 180
        Top = 110
        Width = 500
        Height = 120
        AutoSize = False
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clWindowText
        Font.Height = -16
        Font.Name = 'Arial'
        Font.Style = []
        ParentFont = False
        WordWrap = True
      end
    end
  end
  object Wizard_Importer: TXPWizard
    Left = 0
    Top = 0
    Width = 709
    Height = 519
    Align = alClient
    PageControl = Pages
    CaptionOnFirstPage = False
    CaptionOnLastPage = False
    PageCaptions.Strings = (
      ''
      'Locate the Quillmark libraries to Import'
      'Specify the destination Workspace'
      'Importing Quillmark libraries'
      '')
    PageInstructions.Strings = (
      ''
      'Each library becomes a category and a document folder of its own.'
      'The libraries are imported into this workspace.'
      'Each library is written to the workspace in one transaction.'
      '')
  end
end
)");

// Label_FinishText has no caption in the form text; AfterConstruction puts this one in after
// loading.
constexpr const char* FinishText =
    "You have successfully completed the wizard.\r\n\r\nClick Finish to close it and view the new design items.";

// Column 0 holds the full path of a library, and a null node reads as an empty string.
std::string NodeText(TdxTreeListNode* Node) { return Node ? Node->Strings(0) : std::string(); }

// The dialog takes the host's font for all its controls when it loads; these keep their own.
void KeepFont(TControl* Control, const char* Name, int Height, TFontStyles Style, TColor Color) {
    // A name that Find does not resolve arrives here as null and is skipped. The values passed in
    // repeat those of the form text, so a font change there has no effect unless the matching
    // KeepFont call changes too.
    if (!Control) return;
    TFont& font = Control->Font();
    font.SetName(Name);
    font.SetHeight(Height);
    font.SetStyle(Style);
    font.SetColor(Color);
}

}  // namespace

// Only stores the start choice and publishes the handlers under the names used in the form text.
// No control is touched here, since the control pointers are still null until AfterConstruction
// has run.
TQmarkToVelmoraForm::TQmarkToVelmoraForm(TComponent* AOwner, bool StartPage)
    : TServerDialog(AOwner), FStartPage(StartPage) {
    PublishMethod("Button_AddClick", TNotifyEvent([this](TObject*) { Button_AddClick(); }));
    PublishMethod("Button_RemoveClick", TNotifyEvent([this](TObject*) { Button_RemoveClick(); }));
    PublishMethod("Button_ClearClick", TNotifyEvent([this](TObject*) { Button_ClearClick(); }));
    PublishMethod("Grid_LibrariesSelectionChanged", TNotifyEvent([this](TObject*) { Grid_LibrariesSelectionChanged(); }));
    PublishMethod("Button_NewWorkspaceClick", TNotifyEvent([this](TObject*) { Button_NewWorkspaceClick(); }));
}

TQmarkToVelmoraForm::~TQmarkToVelmoraForm() {
    // The adapter releases its items while the combo still exists.
    FAdapter.reset();
}

// The order matters: the base class goes first so that the controls can be found, then the
// conversion and the adapter are built on them, then the first page is chosen, and only then are
// page changes listened to.
void TQmarkToVelmoraForm::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Wizard_Importer = Find<TXPWizard>("Wizard_Importer");
    Pages = Find<TXPPageControl>("Pages");
    Grid_Libraries = Find<TdxTreeList>("Grid_Libraries");
    Button_Add = Find<TXPBitBtn>("Button_Add");
    Button_Remove = Find<TXPBitBtn>("Button_Remove");
    Button_Clear = Find<TXPBitBtn>("Button_Clear");
    Edit_Workspace = Find<TXPComboBox>("Edit_Workspace");
    Button_NewWorkspace = Find<TXPBitBtn>("Button_NewWorkspace");
    Label_StatusHeader = Find<TXPLabel>("Label_StatusHeader");
    Label_StatusSource = Find<TXPLabel>("Label_StatusSource");
    Label_WorkspaceName = Find<TXPLabel>("Label_WorkspaceName");
    Label_Progress = Find<TLabel>("Label_Progress");
    Label_Error = Find<TLabel>("Label_Error");
    Progress_Extracting = Find<TXPProgressBar>("Progress_Extracting");
    Progress_Importing = Find<TXPProgressBar>("Progress_Importing");
    if (auto* finish = Find<TXPLabel>("Label_FinishText")) finish->SetCaption(FinishText);
    for (const char* title : {"Label_StartTitle", "Label_FinishTitle"})
        KeepFont(Find<TControl>(title), "Arial", -27, TFontStyles{fsBold}, clWindowText);
    for (const char* text : {"Label_StartText", "Label_FinishText"})
        KeepFont(Find<TControl>(text), "Arial", -16, TFontStyles{}, clWindowText);
    KeepFont(Label_StatusHeader, "Tahoma", -11, TFontStyles{fsBold}, clWindowText);
    KeepFont(Label_Error, "Tahoma", -11, TFontStyles{}, clRed);

    // These callbacks capture the form and may read FConversion, which is assigned only after the
    // conversion's constructor returns. They can therefore run during an import, but not while the
    // conversion is being constructed.
    TQmarkConversion::TOutput output;
    output.ShowStep = [this](const std::string& Text) {
        Label_Progress->SetCaption(Text);
        ShowExtractProgress();
    };
    output.ProgressChanged = [this] { ShowExtractProgress(); };
    // Adds a line below the earlier ones instead of replacing them, so two warnings stand one
    // under the other until ImportLibraries empties the label for the next run. It has to be
    // assigned before ShowStatus takes its copy.
    output.AppendError = [this](const std::string& Text) {
        Label_Error->SetCaption(Label_Error->Caption() + Text + "\r\n");
        PaintNow();
    };
    // A new source path also puts the importing bar back to 0 of 100, so that the position left by
    // the previous library's transaction is not shown against the new one.
    output.ShowSource = [this](const std::string& Path) {
        Label_StatusSource->SetCaption(Path);
        Progress_Importing->SetMin(0);
        Progress_Importing->SetMax(100);
        Progress_Importing->SetPosition(0);
        PaintNow();
    };
    output.ShowHeader = [this](const std::string& Text) {
        Label_StatusHeader->SetCaption(Text);
        PaintNow();
    };
    // A skipped library's line stays with the warnings, where the rest of the run cannot hide it.
    output.ShowStatus = output.AppendError;
    TQmarkConversion::THost host = DefaultQmarkConversionHost();
    // The default host leaves this entry unset because a transaction needs this dialog's labels,
    // progress bar and wizard. The call inside the lambda goes to the free function of the same
    // name, as the form has no such method.
    host.RunTransaction = [this](IInterfaceList* Pending, const std::string& Folder) {
        return RunTransaction(Pending, Folder, Label_Error, Progress_Importing, Label_Progress, nullptr,
                              Wizard_Importer);
    };
    // Both tables are moved into the conversion, so every callback has to be in place before this
    // line; one set on the local variables afterwards would not reach it.
    FConversion = std::make_unique<TQmarkConversion>(LifeCycleManagerInstance(), std::move(host), std::move(output));

    FAdapter = std::make_unique<TWorkspacesComboAdapter>(Edit_Workspace);
    FAdapter->OnChange = [this](TObject*) { Edit_WorkspaceChange(); };
    // The modal result is the only thing these two handlers pass on: mrOk makes
    // RunQmarkImportWizard report the destination, and mrCancel leaves it empty.
    Wizard_Importer->OnFinshClick = [this](TObject*) { SetModalResult(mrOk); };
    Wizard_Importer->OnCancelClick = [this](TObject*) { SetModalResult(mrCancel); };
    Wizard_Importer->OnPageChanging = [](TObject*, int, int&) {};
    FAdapter->Reload();
    // Set before the page events are bound: opening is no page change.
    Wizard_Importer->SetCurrentPage(FStartPage ? PageStart : PageProject);
    Wizard_Importer->OnPageChanged = [this](TObject*, int OldPage, int NewPage) {
        Wizard_ImporterPageChanged(OldPage, NewPage);
    };
    // The first page was set without a page event, so its buttons have to be brought up to date by
    // hand.
    UpdateButtons();
}

std::string TQmarkToVelmoraForm::GetWorkspaceGUID() const { return FConversion->WorkspaceGUID; }

// Update paints pending changes without waiting for the message loop; the wizard control goes
// first, then the form around it.
void TQmarkToVelmoraForm::PaintNow() {
    if (Wizard_Importer) Wizard_Importer->Update();
    Update();
}

// The bar mirrors the conversion's own range and is never advanced here. The limits are set before
// the position, so that a position of 150 in a new range of 0 to 200 is not measured against an
// old maximum of 100.
void TQmarkToVelmoraForm::ShowExtractProgress() {
    const TProgressRange& bar = FConversion->Extracting;
    Progress_Extracting->SetMin(bar.Min);
    Progress_Extracting->SetMax(bar.Max);
    Progress_Extracting->SetPosition(bar.Position);
    PaintNow();
}

// The Start and Finish pages have a fixed Next button and return early. The other pages fall
// through to UpdateNextButton, where Next depends on what the user has entered so far. Returning
// early keeps that general rule, which enables Next by default, from switching it on again on the
// Finish page.
void TQmarkToVelmoraForm::UpdateButtons() {
    const int page = Wizard_Importer->GetCurrentPage();
    auto set = [&](bool cancel, bool back, bool finish) {
        Wizard_Importer->SetButtonEnabled(TXPWizard::wbCancel, cancel);
        Wizard_Importer->SetButtonEnabled(TXPWizard::wbBack, back);
        Wizard_Importer->SetButtonEnabled(TXPWizard::wbFinish, finish);
    };
    switch (page) {
    case PageStart:
        set(true, false, false);
        Wizard_Importer->SetButtonEnabled(TXPWizard::wbNext, true);
        return;
    case PageFinish:
        set(false, false, true);
        Wizard_Importer->SetButtonEnabled(TXPWizard::wbNext, false);
        return;
    case PageWorkspace:
        set(true, FStartPage, false);
        break;
    default:
        set(true, true, false);
        break;
    }
    UpdateNextButton();
}

// Next needs at least one listed library on the Libraries page and a non-empty combo text on the
// Workspace page; elsewhere it is enabled. Code that changes the grid or the combo has to call
// this, because nothing polls them. Removing the last of two libraries in turn takes the count
// from 1 to 0 and disables Next.
void TQmarkToVelmoraForm::UpdateNextButton() {
    const int page = Wizard_Importer->GetCurrentPage();
    bool enabled = true;
    if (page == PageWorkspace) enabled = !Edit_Workspace->GetText().empty();
    else if (page == PageProject) enabled = Grid_Libraries->Count() > 0;
    Wizard_Importer->SetButtonEnabled(TXPWizard::wbNext, enabled);
}

// The buttons are updated before the import, not after it. RunImport then switches Next off and
// leaves it off after an error; with the order reversed, UpdateButtons would enable it again on
// the Output page. Every entry to that page starts an import, including one after going Back.
void TQmarkToVelmoraForm::Wizard_ImporterPageChanged(int, int NewPage) {
    UpdateButtons();
    if (NewPage == PageOutput) RunImport();
}

// Reads the paths afresh from the grid in display order, so that an import started after going
// Back sees the list as it is edited by then.
std::vector<std::string> TQmarkToVelmoraForm::LibraryFiles() const {
    std::vector<std::string> paths;
    for (int i = 0; i < Grid_Libraries->Count(); ++i) paths.push_back(NodeText(Grid_Libraries->Items(i)));
    return paths;
}

// Keeps the rule that no two listed paths share a file name, whatever their folders. With
// C:\A\Caps.QMARK listed, c:\a\caps.qmark is dropped silently as the same file, while
// D:\B\Caps.QMARK is refused and Caps.QMARK goes into Duplicates. The full path is compared first,
// since the same file would also match by name and be reported as a clash.
void TQmarkToVelmoraForm::AddLibraryFile(const std::string& Path, std::vector<std::string>& Duplicates) {
    for (const std::string& listed : LibraryFiles()) {
        if (SameText(listed, Path)) return;
        if (SameText(ExtractFileName(listed), ExtractFileName(Path))) {
            Duplicates.push_back(ExtractFileName(Path));
            return;
        }
    }
    Grid_Libraries->Add()->SetStrings(0, Path);
    Button_Clear->SetEnabled(true);
}

// Each path is checked against the list as it stands after the previous one, so two files of the
// same name within one selection clash as well: the first is added and the second is reported. All
// refusals are gathered into a single message, shown after the buttons are up to date.
void TQmarkToVelmoraForm::AddLibraryFiles(const std::vector<std::string>& Paths) {
    std::vector<std::string> duplicates;
    for (const std::string& path : Paths) AddLibraryFile(path, duplicates);
    UpdateNextButton();
    if (!duplicates.empty())
        ShowDialogWithCaption("Quillmark library Import Wizard", DuplicateLibrariesMessage(duplicates), mtWarning,
                              TMsgDlgButtons{mbOK});
}

// Where the host's workspace keeps its files; empty without a workspace manager or a folder.
std::string TQmarkToVelmoraForm::WorkspaceFolder() {
    // Each step may be missing in the host, and each failure gives an empty string, which
    // Button_AddClick passes on as the dialog's initial folder without a check.
    ComPtr<IHostWorkspace> workspace;
    if (FAILED(GetWorkspaceIntf(workspace.Put())) || !workspace) return {};
    ComPtr<IHostWorkspaceFolder> folders = workspace.As<IHostWorkspaceFolder>();
    ComPtr<IWorkspaceFolder> folder;
    if (!folders || FAILED(folders->GetWorkspaceFolder(folder.Put())) || !folder) return {};
    WideString path;
    return SUCCEEDED(folder->GetFolderPath(path.Put())) ? path.ToUtf8() : std::string();
}

void TQmarkToVelmoraForm::Button_AddClick() {
    // The form owns the dialog and would keep it until it is destroyed itself, so it is freed on
    // both the normal and the exception path. Otherwise every click on Add would leave one more
    // behind.
    auto* dialog = new TOpenDialog(this);
    dialog->Title = "Select Source Quillmark libraries";
    dialog->Filter = "Quillmark libraries (*.QMARK)|*.QMARK|All Files (*.*)|*.*";
    dialog->Options.Include(ofAllowMultiSelect);
    dialog->InitialDir = WorkspaceFolder();
    // The chosen names are copied out because the dialog's own list goes with it. The grid is
    // filled only after the dialog has been freed, so a warning about duplicates never appears
    // while it still exists.
    std::vector<std::string> paths;
    try {
        if (dialog->Execute())
            for (int i = 0; i < dialog->Files().Count(); ++i) paths.push_back(dialog->Files()[i]);
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    if (!paths.empty()) AddLibraryFiles(paths);
}

void TQmarkToVelmoraForm::Button_RemoveClick() {
    // The selected nodes are collected before any is freed, because freeing a node changes the
    // selection being indexed. With three selected, freeing number 0 would move the others to 0
    // and 1, and going on with number 1 would skip one.
    std::vector<TdxTreeListNode*> selected;
    for (int i = 0; i < Grid_Libraries->SelectedCount(); ++i) selected.push_back(Grid_Libraries->SelectedNodes(i));
    for (TdxTreeListNode* node : selected) node->Free();
    // The freed nodes were the whole selection, so Remove is switched off here directly instead of
    // relying on a selection event from the grid.
    Button_Remove->SetEnabled(false);
    Button_Clear->SetEnabled(Grid_Libraries->Count() > 0);
    UpdateNextButton();
}

// Clearing empties both the list and the selection, so both buttons go off, and Next follows from
// the empty grid.
void TQmarkToVelmoraForm::Button_ClearClick() {
    Grid_Libraries->Clear();
    Button_Remove->SetEnabled(false);
    Button_Clear->SetEnabled(false);
    UpdateNextButton();
}

void TQmarkToVelmoraForm::Grid_LibrariesSelectionChanged() {
    Button_Remove->SetEnabled(Grid_Libraries->SelectedCount() > 0);
}

// Cancelling the dialog leaves the combo and the conversion as they were. Otherwise the new
// workspace is only announced here: it enters the combo and is handed to the conversion as
// pending, without being written to storage in this method.
void TQmarkToVelmoraForm::Button_NewWorkspaceClick() {
    ComPtr<IULB_Workspace> workspace;
    if (!ExecuteAddWorkspaceDialog(workspace) || !workspace) return;
    // The workspace needs an identifier before it is listed, since SelectWorkspace below finds it
    // by GUID. A temporary one serves for that, and a failure to set it raises before the combo
    // has been changed.
    OleCheck(workspace->SetGUID(NewTemporaryID().c_bstr()));
    // The list is reloaded first and the new entry added to the result, so that the reload cannot
    // discard it.
    FAdapter->Reload();
    FAdapter->AddWorkspace(workspace.Get());
    // Created together with the first library, whichever workspace is chosen in the end.
    FConversion->SetPendingWorkspace(workspace.Get());
    FAdapter->SelectWorkspace(records::GUIDOf(workspace.Get()));
    UpdateNextButton();
}

void TQmarkToVelmoraForm::Edit_WorkspaceChange() { UpdateNextButton(); }

// The destination comes from the adapter's selected object, not from the combo's text, which
// serves only for the error message. Without a selection the GUID and the name are cleared, so
// that GetWorkspaceGUID does not go on reporting the destination of an earlier run.
bool TQmarkToVelmoraForm::ResolveWorkspace(std::string& Error) {
    IULB_Workspace* workspace = FAdapter->GetSelectedWorkspace();
    if (!workspace) {
        FConversion->WorkspaceGUID.clear();
        FConversion->WorkspaceName.clear();
        Error = NoSuchWorkspaceMessage(Edit_Workspace->GetText());
        return false;
    }
    FConversion->WorkspaceGUID = records::GUIDOf(workspace);
    FConversion->WorkspaceName = records::Text(workspace, &IULB_Workspace::GetWorkspaceName);
    return true;
}

// An empty Error on return means success. The destination is resolved before anything on the page
// changes, so a failure there leaves the previous run's warnings in place; after that they are
// cleared, because the conversion appends its own through the callbacks.
void TQmarkToVelmoraForm::ImportLibraries(std::string& Error) {
    Error.clear();
    if (!ResolveWorkspace(Error)) return;
    Label_WorkspaceName->SetCaption(FConversion->WorkspaceName);
    Label_Error->SetCaption("");
    FConversion->ImportLibraries(LibraryFiles(), Error);
}

// Runs to the end inside the page change event. The three buttons are switched off and painted
// first, since the long call that follows would otherwise leave them looking enabled.
void TQmarkToVelmoraForm::RunImport() {
    Wizard_Importer->SetButtonEnabled(TXPWizard::wbBack, false);
    Wizard_Importer->SetButtonEnabled(TXPWizard::wbNext, false);
    Wizard_Importer->SetButtonEnabled(TXPWizard::wbFinish, false);
    PaintNow();
    std::string error;
    ImportLibraries(error);
    // Only the returned error stops the wizard here; lines written to Label_Error as warnings do
    // not count. After an error the user can go Back to change the list or the workspace, or
    // Cancel, while Next and Finish stay off.
    if (!error.empty()) {
        ShowErrorMessage(error, "Error");
        Wizard_Importer->SetButtonEnabled(TXPWizard::wbBack, true);
        Wizard_Importer->SetButtonEnabled(TXPWizard::wbCancel, true);
        return;
    }
    // Moving on raises another page change, nested in this one, and UpdateButtons then leaves
    // Finish as the only enabled button.
    Wizard_Importer->NextPage();
}

// The result is cleared first, so a cancelled dialog or an exception leaves it empty, even if some
// libraries were already written by then. The GUID lives in the form's conversion and is copied
// out before the form is freed, which happens on both paths.
void RunQmarkImportWizard(bool StartPage, std::string& WorkspaceGUID) {
    WorkspaceGUID.clear();
    auto* form = Create<TQmarkToVelmoraForm>(Application(), StartPage);
    try {
        if (form->ShowModal() == mrOk) WorkspaceGUID = form->GetWorkspaceGUID();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
}

}  // namespace velmora
