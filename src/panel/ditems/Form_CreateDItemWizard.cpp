/*
 * Runs a three-page wizard that collects the properties and documents of a new design item, then
 * creates it through a chain of asynchronous requests. Leaving the documents page builds summary
 * rows, which are also the run's program: RunNextStep reads the next row, a step method sends one
 * request through StepSent, and the handler of its answer marks the row and calls RunNextStep
 * again. CreatedItem, CreatedRevision and the GUID cells of the document rows carry results to
 * later steps. Executing and FWaiting decide which answers count, and a timer ends a step that
 * gets none.
 */
#include "src/panel/ditems/Form_CreateDItemWizard.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPTreeList.h"
#include "rtl/xp/XPWizard.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/DocumentManager_Chains.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions_Engine.h"
#include "src/panel/Form_Velmora.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/documents/Form_CreateDocumentWizard.h"
#include "src/panel/ditems/DItemsChoosers.h"
#include "src/panel/ditems/DItemsCommandRules.h"

namespace velmora {

const TClassInfo TCreateDItemWizard::Class =
    ClassInfoOf<TCreateDItemWizard>("TCreateDItemWizard", &TPortalServerDialog::Class);

namespace {

using records::GUIDOf;

// The form is tied to the class by strings: object names must match the Find calls in
// AfterConstruction, and event values must match the names given to PublishMethod. Both radio
// buttons share RadioButton_AutoClick, and the Edit button shares the double-click handler of the
// document list, so a change to either handler affects two controls.
const TFormFileRegistrar CreateDItemWizardFile("Form_CreateDItemWizard.dfm", R"(object CreateDItemWizard: TCreateDItemWizard
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Create New Design Item'
  ClientHeight = 406
  ClientWidth = 542
  Constraints.MinHeight = 440
  Constraints.MinWidth = 550
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object PageControl: TXPPageControl
    Left = 0
    Top = 0
    Width = 542
    Height = 300
    object TabSheet_Properties: TXPTabSheet
      Caption = 'Properties'
      object GroupBox_DItemAttributes: TXPGroupBox
        Left = 8
        Top = 4
        Width = 510
        Height = 52
        Anchors = [akLeft, akTop, akRight]
        Caption = 'Design Item Attributes'
        TabOrder = 0
        object Label_PriceProduction: TXPLabel
          Left = 12
          Top = 24
          Caption = 'Target Price'
        end
        object Edit_PriceProduction: TXPEdit
          Left = 110
          Top = 20
          Width = 110
          Height = 21
          TabOrder = 0
        end
        object Combo_Currency: TXPImageComboBox
          Left = 228
          Top = 20
          Width = 86
          Height = 21
          Sorted = True
          DropDownCount = 20
          Options = [icbDrawImageInEditor, icbDrawImageFirst]
          TabOrder = 1
        end
      end
      object GroupBox_RevisionProperties: TXPGroupBox
        Left = 8
        Top = 62
        Width = 510
        Height = 176
        Anchors = [akLeft, akTop, akRight]
        Caption = 'Working Revision Attributes'
        TabOrder = 1
        object Label_Category: TXPLabel
          Left = 12
          Top = 24
          Caption = 'Category'
        end
        object Edit_Category: TXPButtonEdit
          Left = 110
          Top = 20
          Width = 388
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          ReadOnly = True
          TabOrder = 0
          OnButtonClick = Edit_CategoryButtonClick
        end
        object Label_DItemID: TXPLabel
          Left = 12
          Top = 52
          Caption = 'Full Revision ID'
        end
        object RadioButton_Auto: TXPRadioButton
          Left = 110
          Top = 50
          Width = 60
          Caption = 'Auto'
          Checked = True
          TabOrder = 1
          OnClick = RadioButton_AutoClick
        end
        object Edit_DItemIDPrefix: TXPEdit
          Left = 176
          Top = 48
          Width = 70
          Height = 21
          ReadOnly = True
          TabStop = False
          TabOrder = 2
        end
        object Edit_DItemIDSuffix: TXPEdit
          Left = 250
          Top = 48
          Width = 70
          Height = 21
          ReadOnly = True
          TabStop = False
          TabOrder = 3
        end
        object Label_AutoArrow: TXPLabel
          Left = 326
          Top = 52
          Caption = '>>'
        end
        object Edit_FullRevisionID: TXPEdit
          Left = 348
          Top = 48
          Width = 150
          Height = 21
          ReadOnly = True
          TabStop = False
          TabOrder = 4
        end
        object RadioButton_Custom: TXPRadioButton
          Left = 110
          Top = 78
          Width = 60
          Caption = 'Custom'
          TabOrder = 5
          OnClick = RadioButton_AutoClick
        end
        object Edit_DItemIDCustom: TXPEdit
          Left = 176
          Top = 76
          Width = 144
          Height = 21
          Enabled = False
          TabOrder = 6
          OnChange = Edit_DItemIDCustomChange
        end
        object Label_CustomArrow: TXPLabel
          Left = 326
          Top = 80
          Caption = '>>'
        end
        object Edit_FullRevisionIDCustom: TXPEdit
          Left = 348
          Top = 76
          Width = 150
          Height = 21
          Enabled = False
          ReadOnly = True
          TabStop = False
          TabOrder = 7
        end
        object Label_Comment: TXPLabel
          Left = 12
          Top = 112
          Caption = 'Comment'
        end
        object Edit_Comment: TXPEdit
          Left = 110
          Top = 108
          Width = 388
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          TabOrder = 8
        end
        object Label_Description: TXPLabel
          Left = 12
          Top = 140
          Caption = 'Description'
        end
        object Edit_Description: TXPEdit
          Left = 110
          Top = 136
          Width = 388
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          TabOrder = 9
        end
        object Label_DItemType: TXPLabel
          Left = 12
          Top = 168
          Caption = 'Design Item Type'
          Visible = False
        end
        object ComboBox_DItemType: TXPComboBox
          Left = 110
          Top = 164
          Width = 200
          Height = 21
          Style = csDropDownList
          Visible = False
          TabOrder = 10
        end
      end
    end
    object TabSheet_DocumentRevisions: TXPTabSheet
      Caption = 'Documents'
      object Border_Documents: TXPExtPanel
        Left = 8
        Top = 4
        Width = 420
        Height = 234
        Anchors = [akLeft, akTop, akRight, akBottom]
        BorderWidth = 1
        Kind = epkSimple
        ShowBorder = True
        TabOrder = 0
        object TreeList_Documents: TXPTreeList
          Align = alClient
          BorderStyle = bsNone
          Options = [aoColumnSizing, aoRowSelect, aoAutoWidth]
          ShowGrid = True
          ShowLines = False
          ShowRoot = False
          OnDblClick = TreeList_DocumentsDblClick
          OnCustomDrawCell = TreeList_DocumentsCustomDrawCell
          object Column_DocumentID: TdxTreeListColumn
            Caption = 'Document ID'
            Width = 130
          end
          object Column_RevisionID: TdxTreeListColumn
            Caption = 'Revision'
            Width = 70
          end
          object Column_Title: TdxTreeListColumn
            Caption = 'Title'
            Width = 200
          end
          object Column_GUID: TdxTreeListColumn
            Caption = '-'
            Visible = False
          end
          object Column_DocumentKind: TdxTreeListColumn
            Caption = 'Document Kind'
            Visible = False
          end
        end
      end
      object Button_CreateNewDocument: TXPBitBtn
        Left = 436
        Top = 4
        Width = 90
        Height = 25
        Anchors = [akTop, akRight]
        Caption = 'C&reate New...'
        TabOrder = 1
        OnClick = Button_CreateNewDocumentClick
      end
      object Button_BrowseDocuments: TXPBitBtn
        Left = 436
        Top = 36
        Width = 90
        Height = 25
        Anchors = [akTop, akRight]
        Caption = '&Add Existing...'
        TabOrder = 2
        OnClick = Button_BrowseDocumentsClick
      end
      object Button_RemoveDocument: TXPBitBtn
        Left = 436
        Top = 68
        Width = 90
        Height = 25
        Anchors = [akTop, akRight]
        Caption = 'Re&move'
        TabOrder = 3
        OnClick = Button_RemoveDocumentClick
      end
      object Button_EditDocument: TXPBitBtn
        Left = 436
        Top = 100
        Width = 90
        Height = 25
        Anchors = [akTop, akRight]
        Caption = '&Edit'
        TabOrder = 4
        OnClick = TreeList_DocumentsDblClick
      end
    end
    object TabSheet_Summary: TXPTabSheet
      Caption = 'Summary'
      object Border_Summary: TXPExtPanel
        Left = 8
        Top = 4
        Width = 510
        Height = 200
        Anchors = [akLeft, akTop, akRight, akBottom]
        BorderWidth = 1
        Kind = epkSimple
        ShowBorder = True
        TabOrder = 0
        object TreeList_Summary: TXPTreeList
          Align = alClient
          BorderStyle = bsNone
          Options = [aoRowSelect, aoAutoWidth]
          ShowHeader = False
          ShowLines = False
          ShowRoot = False
          object SummaryColumn_Description: TdxTreeListColumn
            Caption = 'Description'
            Width = 480
          end
          object SummaryColumn_Command: TdxTreeListColumn
            Caption = '-'
            Visible = False
          end
          object SummaryColumn_ID: TdxTreeListColumn
            Caption = '-'
            Visible = False
          end
        end
      end
      object Button_Execute: TXPBitBtn
        Left = 8
        Top = 212
        Width = 75
        Height = 25
        Anchors = [akLeft, akBottom]
        Caption = '&Execute'
        TabOrder = 1
        OnClick = Button_ExecuteClick
      end
      object CheckBox_AutoClose: TXPCheckBox
        Left = 96
        Top = 216
        Width = 250
        Anchors = [akLeft, akBottom]
        Caption = ' Close this window when finished'
        TabOrder = 2
      end
      object Image_Status: TImage
        Left = 494
        Top = 212
        Width = 24
        Height = 24
        Anchors = [akRight, akBottom]
        Visible = False
      end
    end
  end
  object Wizard: TXPWizard
    Left = 0
    Top = 0
    Width = 542
    Height = 406
    Align = alClient
    PageControl = PageControl
    CaptionOnFirstPage = True
    CaptionOnLastPage = True
    CaptionTextOffset = 12
    CancelCaption = '&Cancel'
    BackCaption = '< &Back'
    NextCaption = '&Next >'
    FinishCaption = '&Finish'
    PageCaptions.Strings = (
      'Design Item Attributes'
      'Document Revisions'
      'Summary')
    PageInstructions.Strings = (
      'Fill in attributes for the new design item and its working revision.'
      'Select document revisions to attach to the design item working revision.'
      'The following operations will be performed.')
  end
end
)");

constexpr uint8_t CreateDItemCommand = 8;
// Serves as both the section and the option name when the auto-close setting is read and written,
// so changing it loses the stored choice.
inline constexpr const char* OptionsSection = "CreateNewDItem";

// A missing button counts as unchecked, which makes the automatic ID the default mode.
bool IsChecked(TXPRadioButton* Button) { return Button && Button->Checked(); }

// The result is null when there is no client or when the client refuses; callers have to test it.
ComPtr<IOptionsManager> OptionsManager() {
    ComPtr<IOptionsManager> manager;
    if (ComPtr<IClient> client = GetClient(); client && FAILED(client->GetOptionsManager(manager.Put()))) return nullptr;
    return manager;
}



// The step's text, then (after CR LF) the message of a result that failed as a whole; a failed
// record's own message is not shown.
std::string FailureText(std::string Text, IResult_AddUpdateList* Result) {
    WideString message;
    if (Result && !ReportsSuccess(Result) && SUCCEEDED(Result->GetMessage(message.Put())) && !message.IsEmpty())
        Text += "\r\n" + message.ToUtf8();
    return Text;
}

// Zero stands for a missing result as well as for a count that could not be read, so callers can
// do arithmetic on it without a separate test.
int32_t RecordCount(IResult_AddUpdateList* Result) {
    int32_t count = 0;
    if (Result && FAILED(Result->GetCount(&count))) count = 0;
    return count;
}

}  // namespace

// ---- TNewDocumentData ----

TNewDocumentData::TNewDocumentData(const std::string& WorkspaceGUID) {
    // Either record may stay null after these calls. The constructor then skips its fields, and
    // Edit refuses to open, so CreateNewDocumentClick discards the object instead of adding a row
    // for it.
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    manager->NewDocument(Document);
    manager->NewDocumentRevision(Revision);
    if (Document) {
        records::SetText(Document.Get(), &IULB_Document::SetDocumentID, "New Document");
        records::SetText(Document.Get(), &IULB_Document::SetOwnerWorkspaceGUID, WorkspaceGUID);
    }
    if (Revision) {
        records::SetText(Revision.Get(), &IULB_DocumentRevision::SetRevisionId, "Working");
        records::SetText(Revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
    }
}

// Lets the user edit the two records through the registered chooser and reports whether the edit
// was accepted. It is used both for a fresh document and for a row that already carries this
// object. Without a chooser or without both records it returns false.
bool TNewDocumentData::Edit() {
    auto& edit = DItemsChoosers().NewDocumentProperties;
    if (!edit || !Document || !Revision) return false;
    // An accepted edit cuts the record's filename down to the bare name, so the full path is put
    // back before the properties are shown again.
    if (!LocalFilePath.empty()) records::SetText(Revision.Get(), &IULB_DocumentRevision::SetFilename, LocalFilePath);
    if (!edit(Document.Get(), Revision.Get())) return false;
    const std::string path = records::Text(Revision.Get(), &IULB_DocumentRevision::GetFilename);
    // A path that does not exist on disk leaves LocalFilePath empty, and StepCreateDocument then
    // skips its file check and passes on an empty path.
    LocalFilePath = !path.empty() && FileExists(path) ? path : std::string();
    // The record keeps the name without its folder, while LocalFilePath remembers where to read
    // the file: "C:\docs\a.pdf" is split into "a.pdf" here and the full path there.
    records::SetText(Revision.Get(), &IULB_DocumentRevision::SetFilename, ExtractFileName(path));
    return true;
}

// ---- The wizard ----

TCreateDItemWizard::TCreateDItemWizard(TComponent* AOwner)
    : TPortalServerDialog(AOwner, LifeCycleManagerInstance()) {
    PublishMethod("Edit_CategoryButtonClick", TNotifyEvent([this](TObject*) { CategoryButtonClick(); }));
    PublishMethod("RadioButton_AutoClick", TNotifyEvent([this](TObject*) { AutoClick(); }));
    PublishMethod("Edit_DItemIDCustomChange", TNotifyEvent([this](TObject*) { CustomIDChange(); }));
    PublishMethod("TreeList_DocumentsDblClick", TNotifyEvent([this](TObject*) { EditDocumentClick(); }));
    PublishMethod("Button_CreateNewDocumentClick", TNotifyEvent([this](TObject*) { CreateNewDocumentClick(); }));
    PublishMethod("Button_BrowseDocumentsClick", TNotifyEvent([this](TObject*) { BrowseDocumentsClick(); }));
    PublishMethod("Button_RemoveDocumentClick", TNotifyEvent([this](TObject*) { RemoveDocumentClick(); }));
    PublishMethod("Button_ExecuteClick", TNotifyEvent([this](TObject*) { ExecuteClick(); }));
    PublishMethod("TreeList_DocumentsCustomDrawCell",
                  TdxTreeListDrawCellEvent([this](TObject*, TdxTreeListDrawCellInfo& Info) { DocumentsDrawCell(Info); }));
}

void TCreateDItemWizard::DocumentsDrawCell(TdxTreeListDrawCellInfo& Info) {
    // A document still to be created: grey italics until the run has made it.
    if (!Info.Node || !Info.Font || !Column_GUID || !Column_DocumentID) return;
    // A GUID in the row means the document exists, and a blank document ID keeps the normal look
    // as well. Once DocumentAdded refills the row with the stored revision, its GUID cell is set
    // and the grey style no longer applies.
    if (!Info.Node->Strings(Column_GUID->Index()).empty() || Info.Node->Strings(Column_DocumentID->Index()).empty())
        return;
    Info.Font->SetColor(cl3DDkShadow);
    // The style is copied, extended and set back, so other font styles of the cell survive.
    TFontStyles style = Info.Font->Style();
    style.Include(fsItalic);
    Info.Font->SetStyle(style);
}

// The list rows hold raw pointers to TNewDocumentData that the wizard owns, so they are deleted
// here. The pointers are cleared because the rows themselves outlive this loop. TreeList_Documents
// is still null when the lookups in AfterConstruction were not reached.
TCreateDItemWizard::~TCreateDItemWizard() {
    if (TreeList_Documents)
        for (int i = 0; i < TreeList_Documents->Count(); ++i) {
            delete DataOf(TreeList_Documents->Items(i));
            TreeList_Documents->Items(i)->SetData(nullptr);
        }
}

// Binds the controls by name and then wires what the form text cannot express: images, currencies,
// the step timer and the wizard's events. The wizard, the timer and both tree lists are used
// without null tests from here on, so the form has to contain them; ComboBox_DItemType and
// CheckBox_AutoClose are tested where they are used.
void TCreateDItemWizard::AfterConstruction() {
    TPortalServerDialog::AfterConstruction();
    Wizard = Find<TXPWizard>("Wizard");
    PageControl = Find<TXPPageControl>("PageControl");
    TabSheet_Properties = Find<TXPTabSheet>("TabSheet_Properties");
    TabSheet_DocumentRevisions = Find<TXPTabSheet>("TabSheet_DocumentRevisions");
    TabSheet_Summary = Find<TXPTabSheet>("TabSheet_Summary");
    Edit_PriceProduction = Find<TXPEdit>("Edit_PriceProduction");
    Combo_Currency = Find<TXPImageComboBox>("Combo_Currency");
    Edit_Category = Find<TXPButtonEdit>("Edit_Category");
    RadioButton_Auto = Find<TXPRadioButton>("RadioButton_Auto");
    RadioButton_Custom = Find<TXPRadioButton>("RadioButton_Custom");
    Edit_DItemIDPrefix = Find<TXPEdit>("Edit_DItemIDPrefix");
    Edit_DItemIDSuffix = Find<TXPEdit>("Edit_DItemIDSuffix");
    Edit_FullRevisionID = Find<TXPEdit>("Edit_FullRevisionID");
    Edit_DItemIDCustom = Find<TXPEdit>("Edit_DItemIDCustom");
    Edit_FullRevisionIDCustom = Find<TXPEdit>("Edit_FullRevisionIDCustom");
    Edit_Comment = Find<TXPEdit>("Edit_Comment");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    ComboBox_DItemType = Find<TXPComboBox>("ComboBox_DItemType");
    TreeList_Documents = Find<TXPTreeList>("TreeList_Documents");
    Column_DocumentID = Find<TdxTreeListColumn>("Column_DocumentID");
    Column_RevisionID = Find<TdxTreeListColumn>("Column_RevisionID");
    Column_Title = Find<TdxTreeListColumn>("Column_Title");
    Column_GUID = Find<TdxTreeListColumn>("Column_GUID");
    Column_DocumentKind = Find<TdxTreeListColumn>("Column_DocumentKind");
    Button_CreateNewDocument = Find<TXPBitBtn>("Button_CreateNewDocument");
    Button_BrowseDocuments = Find<TXPBitBtn>("Button_BrowseDocuments");
    Button_RemoveDocument = Find<TXPBitBtn>("Button_RemoveDocument");
    Button_EditDocument = Find<TXPBitBtn>("Button_EditDocument");
    TreeList_Summary = Find<TXPTreeList>("TreeList_Summary");
    Button_Execute = Find<TXPBitBtn>("Button_Execute");
    CheckBox_AutoClose = Find<TXPCheckBox>("CheckBox_AutoClose");
    Image_Status = Find<TImage>("Image_Status");

    FillCurrencyCombo(Combo_Currency);
    if (TCustomImageList* images = GetMainImageList()) {
        TreeList_Documents->SetImages(images);
        TreeList_Summary->SetImages(images);
    }
    LoadSpinner(Image_Status);
    StepTimer = Create<TTimer>(this);
    // The timer stays off until StepSent has a request to wait for; a tick outside a run would
    // have nothing to end.
    StepTimer->SetEnabled(false);
    StepTimer->SetOnTimer([this](TObject*) { StepTimedOut(); });
    Wizard->OnFinshClick = [this](TObject*) { FinishClick(); };
    Wizard->OnCancelClick = [this](TObject*) { CancelClick(); };
    // Going back is free of checks. Going forward from page 0 needs valid properties, and writing
    // OldPage into NewPage keeps the wizard where it is. Going forward from page 1 rebuilds the
    // summary, so changes made after an earlier visit to the last page are taken in.
    Wizard->OnPageChanging = [this](TObject*, int OldPage, int& NewPage) {
        if (NewPage <= OldPage) return;
        if (OldPage == 0 && !CheckProperties())
            NewPage = OldPage;
        else if (OldPage == 1)
            BuildSummary();
    };
}

// Has to be called before the window is shown, since it supplies the workspace used by the
// choosers, the lookups and each new record. The caller and its user data are kept until
// FinishClick sends the notification.
void TCreateDItemWizard::Prepare(const std::string& AWorkspaceGUID, const std::string& ACategoryGUID,
                                 IPortalCaller* ANotifyCaller, IInterfaceList* AUserData) {
    WorkspaceGUID = AWorkspaceGUID;
    NotifyCaller = ANotifyCaller;
    UserData = AUserData;
    Wizard->SetCurrentPage(0);
    ResetFields();
    // The category comes after ResetFields, which blanks the prefix, suffix and full revision ID
    // that SetCategory fills in.
    SetCategory(ACategoryGUID);
}

void TCreateDItemWizard::ResetFields() {
    SetEditText(Edit_PriceProduction, "0");
    // The currency follows the main form when there is one and falls back to "USD" otherwise.
    SelectCurrency(Combo_Currency, DesignLibraryForm ? DesignLibraryForm->GetCurrency() : std::string("USD"));
    for (TXPEdit* edit : {Edit_DItemIDPrefix, Edit_DItemIDSuffix, Edit_FullRevisionID, Edit_Comment, Edit_Description})
        SetEditText(edit, "");
    FillItemTypes();
    // Called directly to bring the enabled state of the ID fields in line with the radio buttons,
    // without waiting for a click.
    AutoClick();
    LoadAutoCloseOption();
}

// Makes a category current and derives the automatic ID from it. An empty or unknown GUID changes
// nothing, so the earlier category and its ID fields stay together; with no earlier one,
// CategoryGUID remains empty and CheckProperties asks for a category.
void TCreateDItemWizard::SetCategory(const std::string& GUID) {
    ComPtr<IULB_Category> category;
    if (!GUID.empty()) LifeCycleManagerInstance()->GetCategory(WideString(GUID), category);
    if (!category) return;
    CategoryGUID = GUID;
    SetEditText(Edit_Category, records::Text(category.Get(), &IULB_Category::GetCategoryName));
    SetEditText(Edit_DItemIDPrefix, records::Text(category.Get(), &IULB_Category::GetPrefix));
    SetEditText(Edit_DItemIDSuffix, LifeCycleManagerInstance()->GetNextDItemID(GUID));
    // Built from the two fields written just above, so it has to come last. The prefix "D-" and
    // the suffix "0001" make WorkingRevisionIDOf work on "D-0001".
    SetEditText(Edit_FullRevisionID, WorkingRevisionIDOf(EditText(Edit_DItemIDPrefix) + EditText(Edit_DItemIDSuffix)));
}

void TCreateDItemWizard::FillItemTypes() {
    if (!ComboBox_DItemType) return;
    ComboBox_DItemType->GetItems().Clear();
    for (const char* name : {"None", "Mechanical Part", "Electronic Part", "Device Sheet", "Mechanical Assembly"})
        ComboBox_DItemType->GetItems().Add(name);
    // The last entry joins two kind names with " and ", so its text differs from each of those two
    // names on its own.
    ComboBox_DItemType->GetItems().Add(std::string(DesignItemKindNames[size_t(TDesignItemKind::BlankBoard)]) + " and " +
                                       std::string(DesignItemKindNames[size_t(TDesignItemKind::ElectronicManifest)]));
    ComboBox_DItemType->SetItemIndex(0);
}

// Matches the chosen text against the kind names without regard to case and returns the index of
// the first match. A text that matches no name gives 5.
int TCreateDItemWizard::GetItemType() {
    const std::string text = ComboBox_DItemType ? ComboBox_DItemType->GetText() : std::string();
    for (int i = 0; i < DesignItemKindCount; ++i)
        if (SameText(text, DesignItemKindNames[size_t(i)])) return i;
    return 5;
}

// This is the ID that the summary, the check for taken IDs and the created record share. The
// custom text is trimmed here in the same way as in CheckProperties and CustomIDChange, so what
// was checked is what gets sent.
std::string TCreateDItemWizard::GetDItemID() {
    return IsChecked(RadioButton_Custom) ? Trim(EditText(Edit_DItemIDCustom))
                                         : EditText(Edit_DItemIDPrefix) + EditText(Edit_DItemIDSuffix);
}

// Reads the read-only field of the active mode. Both fields keep their text when the mode changes,
// so switching the radio button is enough to switch the ID.
std::string TCreateDItemWizard::GetFullRevisionID() {
    return IsChecked(RadioButton_Custom) ? EditText(Edit_FullRevisionIDCustom) : EditText(Edit_FullRevisionID);
}

// Handles clicks on both radio buttons, so it looks at the state instead of at the sender. It only
// enables and disables fields; their contents stay and come back into use when the user switches
// again.
void TCreateDItemWizard::AutoClick() {
    const bool automatic = !IsChecked(RadioButton_Custom);
    for (TXPEdit* edit : {Edit_DItemIDPrefix, Edit_DItemIDSuffix, Edit_FullRevisionID})
        if (edit) edit->SetEnabled(automatic);
    for (TXPEdit* edit : {Edit_DItemIDCustom, Edit_FullRevisionIDCustom})
        if (edit) edit->SetEnabled(!automatic);
}

void TCreateDItemWizard::CustomIDChange() {
    // The full revision ID follows each keystroke, so it fits the custom ID by the time
    // CheckProperties or BuildSummary reads it.
    SetEditText(Edit_FullRevisionIDCustom, WorkingRevisionIDOf(Trim(EditText(Edit_DItemIDCustom))));
}

void TCreateDItemWizard::CategoryButtonClick() {
    auto& choose = DItemsChoosers().ChooseCategory;
    std::string chosen;
    // Choosing the current category again is ignored, which keeps SetCategory from asking for
    // another next ID.
    if (choose && choose(WorkspaceGUID, CategoryGUID, chosen) && chosen != CategoryGUID) SetCategory(chosen);
}

// ---- Documents ----

TNewDocumentData* TCreateDItemWizard::DataOf(TdxTreeListNode* Row) const {
    // A non-null result marks a document still to be created by this wizard; a row for an existing
    // document carries no data. Edit, remove and the summary all branch on this.
    return Row ? static_cast<TNewDocumentData*>(Row->Data()) : nullptr;
}

// Writes every column of a row, so the same method serves new rows, edited rows and rows whose
// document has just been created. The GUID cell matters beyond display: it drives the duplicate
// test, the grey drawing and the links made by StepLinkDocuments.
void TCreateDItemWizard::FillDocumentRow(TdxTreeListNode* Row, IULB_DocumentRevision* Revision,
                                         IULB_Document* Document) {
    Row->SetStrings(Column_GUID->Index(), GUIDOf(Revision));
    Row->SetStrings(Column_RevisionID->Index(), records::Text(Revision, &IULB_DocumentRevision::GetRevisionId));
    Row->SetStrings(Column_Title->Index(), records::Text(Revision, &IULB_DocumentRevision::GetTitle));
    std::string kind;
    if (ComPtr<IClient> client = GetClient()) {
        // The document kind is derived from the filename. When the client is absent or the call
        // fails, the kind stays empty, and the row is filled all the same.
        WideString name;
        if (SUCCEEDED(client->GetDocumentKindImageName(
                WideString(records::Text(Revision, &IULB_DocumentRevision::GetFilename)).c_bstr(), true, name.Put())))
            kind = name.ToUtf8();
    }
    Row->SetStrings(Column_DocumentKind->Index(), kind);
    Row->SetStrings(Column_DocumentID->Index(), records::Text(Document, &IULB_Document::GetDocumentID));
    const int image = GetImageIndexByName(kind);
    SetRowImage(Row, image);
}

// Adds an existing revision once: a row with the same GUID makes it return null, as does a missing
// revision or document. A revision without a GUID cannot be compared and is added without that
// test.
TdxTreeListNode* TCreateDItemWizard::AddDocumentRow(IULB_DocumentRevision* Revision, IULB_Document* Document) {
    if (!Revision || !Document) return nullptr;
    const std::string guid = GUIDOf(Revision);
    if (!guid.empty())
        for (int i = 0; i < TreeList_Documents->Count(); ++i)
            if (TreeList_Documents->Items(i)->Strings(Column_GUID->Index()) == guid) return nullptr;
    TdxTreeListNode* row = TreeList_Documents->Add();
    FillDocumentRow(row, Revision, Document);
    return row;
}

// Takes ownership of Data and hands it to the row; from then on RemoveDocumentClick or the
// destructor deletes it.
TdxTreeListNode* TCreateDItemWizard::AddNewDocument(std::unique_ptr<TNewDocumentData> Data) {
    if (!Data) return nullptr;
    TdxTreeListNode* row = TreeList_Documents->Add();
    FillDocumentRow(row, Data->Revision.Get(), Data->Document.Get());
    // Ownership is released only after the row has been filled, so an exception in FillDocumentRow
    // still frees the data.
    row->SetData(Data.release());
    TreeList_Documents->SetFocusedNode(row);
    return row;
}

void TCreateDItemWizard::BrowseDocumentsClick() {
    auto& select = DItemsChoosers().SelectDocumentRevision;
    if (!select) return;
    std::string chosen;
    // The outcome is read from chosen alone. If it stays empty, both records stay null,
    // AddDocumentRow returns null and the list and its focus do not change.
    select(WorkspaceGUID, std::string(), chosen);
    ComPtr<IULB_DocumentRevision> revision;
    if (!chosen.empty()) LifeCycleManagerInstance()->GetDocumentRevision(WideString(chosen), revision);
    ComPtr<IULB_Document> document;
    if (revision)
        LifeCycleManagerInstance()->GetDocument(WideString(records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID)),
                                                document);
    if (TdxTreeListNode* row = AddDocumentRow(revision.Get(), document.Get())) TreeList_Documents->SetFocusedNode(row);
}

void TCreateDItemWizard::CreateNewDocumentClick() {
    auto data = std::make_unique<TNewDocumentData>(WorkspaceGUID);
    // When the edit is not accepted, the unique_ptr frees the records and no row appears.
    if (data->Edit()) AddNewDocument(std::move(data));
}

void TCreateDItemWizard::RemoveDocumentClick() {
    TdxTreeListNode* row = TreeList_Documents->FocusedNode();
    if (!row) return;
    delete DataOf(row);
    // The data is deleted and its pointer cleared before the row goes, so code that runs while the
    // row is being freed cannot reach the deleted object.
    row->SetData(nullptr);
    row->Free();
}

// Does one of two things by the kind of row. A document still to be created has its own records
// edited; an existing one is replaced in its row by another revision from the chooser, which is
// opened with the GUID of the current one.
void TCreateDItemWizard::EditDocumentClick() {
    TdxTreeListNode* row = TreeList_Documents->FocusedNode();
    if (!row) return;
    if (TNewDocumentData* data = DataOf(row)) {
        if (data->Edit()) FillDocumentRow(row, data->Revision.Get(), data->Document.Get());
        return;
    }
    auto& select = DItemsChoosers().SelectDocumentRevision;
    if (!select) return;
    std::string chosen;
    select(WorkspaceGUID, row->Strings(Column_GUID->Index()), chosen);
    ComPtr<IULB_DocumentRevision> revision;
    if (!chosen.empty()) LifeCycleManagerInstance()->GetDocumentRevision(WideString(chosen), revision);
    ComPtr<IULB_Document> document;
    if (revision)
        LifeCycleManagerInstance()->GetDocument(WideString(records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID)),
                                                document);
    // The row is overwritten only when both records were found; a cancelled choice or a failed
    // lookup leaves it as it was.
    if (revision && document) FillDocumentRow(row, revision.Get(), document.Get());
}

// ---- Checks and the summary ----

bool TCreateDItemWizard::CheckProperties() {
    double price = 0;
    std::string error;
    if (!ParseTargetPrice(EditText(Edit_PriceProduction), price))
        error = InvalidTargetPriceText;
    else if (!IsChecked(RadioButton_Custom)) {
        if (Trim(EditText(Edit_DItemIDSuffix)).empty())
            error = "Internal error: The design item ID is empty.";
        else if (Trim(EditText(Edit_FullRevisionID)).empty())
            error = "Internal error: The full revision ID is empty.";
    } else {
        const std::string custom = Trim(EditText(Edit_DItemIDCustom));
        // CheckCustomDItemID returns the message itself, so an empty text means the custom ID
        // passed and the derived full ID is tested next.
        error = CheckCustomDItemID(custom);
        if (error.empty() && Trim(EditText(Edit_FullRevisionIDCustom)).empty())
            error = "Internal error: The full revision ID is empty.";
    }
    if (error.empty() && CategoryGUID.empty()) error = "Please select a category.";
    if (error.empty() && Trim(EditText(Edit_Comment)).empty()) error = "Please enter a comment.";
    if (error.empty()) return true;
    ShowErrorMessage(error);
    return false;
}

// Turns the current input into the list of steps that RunNextStep will carry out. Column 1 holds
// the command and column 2 its argument, which for "CreateDocument" is a row index in
// TreeList_Documents; the list therefore has to be rebuilt whenever documents are added or
// removed.
void TCreateDItemWizard::BuildSummary() {
    // Finish stays disabled until FinishExecution reports success, because FinishClick closes the
    // window with mrOk.
    Wizard->SetButtonEnabled(TXPWizard::wbFinish, false);
    Button_Execute->SetEnabled(true);
    TreeList_Summary->Clear();
    std::vector<TSummaryDocument> documents;
    for (int i = 0; i < TreeList_Documents->Count(); ++i) {
        TdxTreeListNode* row = TreeList_Documents->Items(i);
        // The flag tells BuildDItemSummary which documents are still to be created and which exist
        // already.
        documents.push_back({row->Strings(Column_DocumentID->Index()), DataOf(row) != nullptr});
    }
    for (const auto& summary : BuildDItemSummary(GetDItemID(), GetFullRevisionID(), documents)) {
        TdxTreeListNode* row = TreeList_Summary->Add();
        row->SetStrings(0, summary.Text);
        row->SetStrings(1, summary.Command);
        row->SetStrings(2, summary.ID);
        SetRowImage(row, MainImage::StepNotRun);
    }
}

// Looks up both the item ID and the full revision ID in the workspace and refuses when either is
// in use. Both lookups go through one index pointer held for the whole method. When both are
// taken, the message names the item ID.
bool TCreateDItemWizard::CheckIDsFree() {
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    const std::string id = GetDItemID(), fullId = GetFullRevisionID();
    ComPtr<IULB_DItem> item;
    FindDItemByID(index.get(), WideString(id), WideString(WorkspaceGUID), item);
    ComPtr<IULB_DItemRevision> revision;
    FindDItemRevisionByFullID(index.get(), WideString(fullId), WideString(WorkspaceGUID), revision);
    if (!item && !revision) return true;
    ShowErrorMessage(item ? TakenDItemIDText(id) : TakenDItemIDText(fullId), "Error");
    return false;
}

// ---- The run ----

void TCreateDItemWizard::ExecuteClick() {
    // A second click during a run is ignored; it would reset CurrentStep while a request is under
    // way.
    if (Executing) return;
    if (!CheckIDsFree()) return;
    Executing = true;
    // RunNextStep increments before it reads, so -1 makes row 0 the first step.
    CurrentStep = -1;
    // Results of an earlier run must not leak into this one: the revision step links to
    // CreatedItem, and FinishClick reports CreatedRevision.
    CreatedItem = nullptr;
    CreatedRevision = nullptr;
    // The window cannot be left while requests are pending; CloseQuery refuses the close button
    // for the same reason.
    for (int button : {TXPWizard::wbCancel, TXPWizard::wbFinish, TXPWizard::wbBack})
        Wizard->SetButtonEnabled(button, false);
    Button_Execute->SetEnabled(false);
    ShowSpinner(Image_Status, true);
    RunNextStep();
}

// Moves to the next summary row and starts its step, then returns; the chain goes on from the
// handler of the answer. With four rows, CurrentStep runs from 0 to 3, and the success of the last
// one raises it to 4, which equals the row count and ends the run as a success.
void TCreateDItemWizard::RunNextStep() {
    if (!Executing) return;
    ++CurrentStep;
    if (CurrentStep >= TreeList_Summary->Count()) {
        FinishExecution(true);
        return;
    }
    TdxTreeListNode* row = TreeList_Summary->Items(CurrentStep);
    const std::string command = row->Strings(1);
    int32_t id = -1;
    // An argument that is not a number becomes -1, which StepCreateDocument treats as no row and
    // reports as a failure.
    if (!TryTextToInteger(row->Strings(2), id)) id = -1;
    if (SameText(command, "CreateDItem")) {
        if (id == 0) StepCreateDItem();
    } else if (SameText(command, "CreateDItemRevision")) {
        if (id == 0) StepCreateDItemRevision();
    } else if (SameText(command, "CreateDocument")) {
        StepCreateDocument(id);
    } else if (SameText(command, "CreateDItemDocuments")) {
        StepLinkDocuments();
    }
}

// Common end of the step methods. Sent is false when the request was refused or could not even be
// built, and the run then fails at once. Otherwise the wizard waits for HandleNotification or the
// timer, and Caption is kept so that a timeout shows the same title as other errors of the step.
void TCreateDItemWizard::StepSent(bool Sent, const std::string& Caption) {
    FPendingCaption = Caption;
    if (!Sent) {
        FailStep(docmgr::UnsentText, Caption);
        return;
    }
    FWaiting = true;
    // Switching the timer off before setting the interval and on again afterwards gives each step
    // the full waiting time.
    StepTimer->SetEnabled(false);
    StepTimer->SetInterval(PortalRequestTimeoutMs());
    StepTimer->SetEnabled(true);
}

void TCreateDItemWizard::FailStep(const std::string& Text, const std::string& Caption) {
    MarkStep(CurrentStep, false);
    // The run is ended before the message is shown, so an answer or tick that arrives while the
    // message is open finds Executing false and is dropped.
    FinishExecution(false);
    ShowWrappedError(Text, Caption, 80);
}

void TCreateDItemWizard::StepTimedOut() {
    StepTimer->SetEnabled(false);
    // A tick that arrives after the answer was handled finds FWaiting false and must not fail the
    // step that has just succeeded.
    if (!Executing || !FWaiting) return;
    FWaiting = false;
    FailStep(NoPortalAnswerText, FPendingCaption);
}

void TCreateDItemWizard::StepCreateDItem() {
    ComPtr<IULB_DItem> item;
    LifeCycleManagerInstance()->NewDItem(item);
    if (!item) {
        // No request was made, but going through StepSent gives the same failed mark and message
        // as a refused one.
        StepSent(false, "Error");
        return;
    }
    records::SetText(item.Get(), &IULB_DItem::SetDItemId, GetDItemID());
    double price = 0;
    // CheckProperties has already refused a price that does not parse, so the text is read again
    // here only to get its value.
    if (ParseTargetPrice(EditText(Edit_PriceProduction), price)) OleCheck(item->SetEstimatedPrice_Production(price));
    records::SetText(item.Get(), &IULB_DItem::SetCurrencyCode, Combo_Currency ? Combo_Currency->GetText() : "");
    records::SetText(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
    records::SetText(item.Get(), &IULB_DItem::SetOwnedByGUID, LifeCycleManagerInstance()->GetCurrentUserGUID());
    ComPtr<IInterfaceList> context = NewInterfaceList();
    // The context travels with the request; this one records the number of the step that sent it.
    TLifeCycleManager::SetContextValue(context.Get(), "Index", std::to_string(CurrentStep));
    StepSent(LifeCycleManagerInstance()->AddDItems(false, records::ListOfOne(item.Get()).Get(), Caller().Get(),
                                                   context.Get()),
             "Error");
}

void TCreateDItemWizard::StepCreateDItemRevision() {
    ComPtr<IULB_DItemRevision> revision;
    LifeCycleManagerInstance()->NewDItemRevision(revision);
    // The revision must point at the stored item, so the step fails when DItemsAdded could not
    // read that item back from the manager.
    if (!revision || !CreatedItem) {
        StepSent(false, "Error");
        return;
    }
    records::SetText(revision.Get(), &IULB_DItemRevision::SetCategoryGUID, CategoryGUID);
    records::SetText(revision.Get(), &IULB_DItemRevision::SetFullItemId, GetFullRevisionID());
    records::SetText(revision.Get(), &IULB_DItemRevision::SetComment, Trim(EditText(Edit_Comment)));
    records::SetText(revision.Get(), &IULB_DItemRevision::SetDescription, Trim(EditText(Edit_Description)));
    records::SetText(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
    records::SetText(revision.Get(), &IULB_DItemRevision::SetDItemGUID, GUIDOf(CreatedItem.Get()));
    records::SetText(revision.Get(), &IULB_DItemRevision::SetRevisionId, "Working");
    // A new revision starts in the Unreleased phase and with the revision ID "Working".
    records::SetText(revision.Get(), &IULB_DItemRevision::SetPhaseGUID,
                     LifeCycleManagerInstance()->GetPhaseGUID(TLifeCyclePhase::Unreleased));
    // The creation date is stored in UTC, so the local clock is converted before it is set.
    OleCheck(revision->SetCreatedDate(LocalTimeToUTC(Now())));
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), "Index", std::to_string(CurrentStep));
    StepSent(LifeCycleManagerInstance()->AddDItemRevisions(false, records::ListOfOne(revision.Get()).Get(),
                                                           Caller().Get(), context.Get()),
             "Error");
}

// Sends one new document with its file to the document manager. Row is an index into
// TreeList_Documents, not into the summary, and a row without its own data cannot be created here
// and fails the step.
void TCreateDItemWizard::StepCreateDocument(int Row) {
    TdxTreeListNode* row = Row >= 0 ? TreeList_Documents->Items(Row) : nullptr;
    TNewDocumentData* data = DataOf(row);
    if (!data) {
        StepSent(false, "Error Creating Document");
        return;
    }
    // The file chosen may have gone since: the document manager refuses it, and says so here.
    if (!data->LocalFilePath.empty() && !FileExists(data->LocalFilePath)) {
        // FailStep is called directly because StepSent would show its general text for an unsent
        // request and hide the name of the file.
        FailStep("The file \"" + data->LocalFilePath + "\" does not exist.", "Error Creating Document");
        return;
    }
    ComPtr<IInterfaceList> context = NewInterfaceList();
    // DocumentAdded reads this index back to know which row to refill, and uses its absence to
    // recognise answers that belong to somebody else.
    TLifeCycleManager::SetContextValue(context.Get(), "DocumentIndex", std::to_string(Row));
    StepSent(GetDocumentManager()->AddDocument(Caller().Get(), context.Get(), data->Document.Get(),
                                               data->Revision.Get(), data->LocalFilePath, TEditFile::No),
             "Error Creating Document");
}

// Sends all links in one request. Documents created earlier in the run take part like existing
// ones, because DocumentAdded has put their new GUIDs into the rows by now; the step therefore has
// to follow the document steps.
void TCreateDItemWizard::StepLinkDocuments() {
    ComPtr<IInterfaceList> links = NewInterfaceList();
    for (int i = 0; i < TreeList_Documents->Count(); ++i) {
        const std::string guid = TreeList_Documents->Items(i)->Strings(Column_GUID->Index());
        // A row left out here makes the number of links smaller than the number of rows, and
        // DItemDocumentsAdded then reports the difference as a failure.
        if (guid.empty()) continue;
        ComPtr<IULB_DItemDocument> link;
        LifeCycleManagerInstance()->NewDItemDocument(link);
        if (!link) continue;
        records::SetText(link.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID, WorkspaceGUID);
        records::SetText(link.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, guid);
        records::SetText(link.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, GUIDOf(CreatedRevision.Get()));
        links->Add(link.Get());
    }
    StepSent(LifeCycleManagerInstance()->AddDItemDocuments(false, links.Get(), Caller().Get(), nullptr), "Error");
}

// Hands the answer of the current step to its handler, chosen by the interface the notification
// supports.
void TCreateDItemWizard::HandleNotification(IPortalNotification* Notification) {
    // A completion after its step ended (failed, timed out or the window closed) changes nothing.
    if (!Notification || !Executing || !FWaiting) return;
    // The wait is ended before the handler runs, because a handler that succeeds calls
    // RunNextStep, which sets FWaiting and the timer for the next request. Clearing them
    // afterwards would cancel that new wait.
    FWaiting = false;
    StepTimer->SetEnabled(false);
    if (Supports<IPortalNotification_AddULB_DItems>(Notification))
        DItemsAdded(Notification);
    else if (Supports<IPortalNotification_AddULB_DItemRevisions>(Notification))
        DItemRevisionsAdded(Notification);
    else if (Supports<IDocumentManagerNotification>(Notification))
        DocumentAdded(Notification);
    else if (Supports<IPortalNotification_AddULB_DItemDocuments>(Notification))
        DItemDocumentsAdded(Notification);
    else {
        // Another kind (a broadcast): the step goes on waiting for its own answer.
        FWaiting = true;
        StepTimer->SetEnabled(true);
    }
}

void TCreateDItemWizard::DItemsAdded(IPortalNotification* Notification) {
    ComPtr<IPortalNotification_AddULB_DItems> added;
    Supports(Notification, &added);
    ComPtr<IResult_AddUpdateList> result;
    OleCheck(added->GetResult(result.Put()));
    if (AddUpdateSucceeded(result.Get())) {
        // The stored item is read back by the GUID in the result, since the record that was sent
        // is not kept. StepCreateDItemRevision takes the item's GUID from it.
        LifeCycleManagerInstance()->GetDItem(WideString(FirstRecordGUID(result.Get())), CreatedItem);
        MarkStep(CurrentStep, true);
        RunNextStep();
        return;
    }
    // The row is marked as failed and the chain stops here, so no revision is requested for an
    // item that was not created.
    FailStep(FailureText("Unable to add new design item.", result.Get()), "Error");
}

void TCreateDItemWizard::DItemRevisionsAdded(IPortalNotification* Notification) {
    ComPtr<IPortalNotification_AddULB_DItemRevisions> added;
    Supports(Notification, &added);
    ComPtr<IResult_AddUpdateList> result;
    OleCheck(added->GetResult(result.Put()));
    if (AddUpdateSucceeded(result.Get())) {
        // Kept for two later uses: StepLinkDocuments attaches the documents to this revision, and
        // FinishClick sends its GUID to the caller.
        LifeCycleManagerInstance()->GetDItemRevision(WideString(FirstRecordGUID(result.Get())), CreatedRevision);
        MarkStep(CurrentStep, true);
        RunNextStep();
        return;
    }
    // A design item without its working revision is taken back.
    if (CreatedItem)
        LifeCycleManagerInstance()->DeleteDItems(false, WideString(GUIDOf(CreatedItem.Get())), Caller().Get(), nullptr);
    // The delete is not waited for. FWaiting is already false and FailStep ends the run, so
    // HandleNotification drops the answer to it, and the message shown is about the revision.
    FailStep(FailureText("Unable to add design item working revision.", result.Get()), "Error");
}

void TCreateDItemWizard::DItemDocumentsAdded(IPortalNotification* Notification) {
    ComPtr<IPortalNotification_AddULB_DItemDocuments> added;
    Supports(Notification, &added);
    ComPtr<IResult_AddUpdateList> result;
    OleCheck(added->GetResult(result.Put()));
    const int rows = TreeList_Documents->Count();
    const int32_t records = RecordCount(result.Get());
    // Overall success is not enough: the number of records must equal the number of document rows,
    // so that a link that was skipped or not stored fails the step.
    if (result && ReportsSuccess(result.Get()) && records == rows) {
        MarkStep(CurrentStep, true);
        RunNextStep();
        return;
    }
    // With three rows and two records the message speaks of 1 document revision; without a result
    // all three count as missing.
    const int missing = result ? rows - records : rows;
    FailStep(FailureText("Unable to link " + std::to_string(missing) + " document revisions to the working revision.",
                         result.Get()),
             "Error");
}

// Completes a document step. The row comes from the "DocumentIndex" value that StepCreateDocument
// put into the context, and it must lie inside the list before it is used as an index.
void TCreateDItemWizard::DocumentAdded(IPortalNotification* Notification) {
    ComPtr<IDocumentManagerNotification> done;
    Supports(Notification, &done);
    ComPtr<IInterfaceList> context;
    Notification->GetData(context.Put());
    int32_t row = -1;
    std::string value;
    if (!TLifeCycleManager::GetContextValue(context.Get(), "DocumentIndex", value) || !TryTextToInteger(value, row) ||
        row < 0 || row >= TreeList_Documents->Count()) {
        // Not one of this run's documents: keep waiting for the step's own answer.
        FWaiting = true;
        StepTimer->SetEnabled(true);
        return;
    }
    bool success = false;
    done->GetSuccess(&success);
    ComPtr<IULB_DocumentRevision> revision;
    ComPtr<IULB_Document> document;
    WideString id;
    // Success needs more than the flag: the new revision and then its document must be found in
    // the manager, as the row is refilled from both. If either is missing, document stays null and
    // the step fails below.
    if (success && SUCCEEDED(done->GetId(0, id.Put()))) {
        LifeCycleManagerInstance()->GetDocumentRevision(id, revision);
        if (revision)
            LifeCycleManagerInstance()->GetDocument(
                WideString(records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID)), document);
    }
    if (document) {
        // This puts the new GUID into the row, which StepLinkDocuments needs and which ends the
        // grey drawing.
        FillDocumentRow(TreeList_Documents->Items(row), revision.Get(), document.Get());
        MarkStep(CurrentStep, true);
        RunNextStep();
        return;
    }
    WideString text;
    // On failure the notification's name is used as the error text, with a general sentence when
    // it is empty.
    Notification->GetName(text.Put());
    FailStep(text.IsEmpty() ? std::string("Unable to create document.") : text.ToUtf8(), "Error Creating Document");
}

void TCreateDItemWizard::MarkStep(int Row, bool Succeeded) {
    // The guard covers a CurrentStep outside the summary, such as the -1 it holds before the first
    // step.
    if (Row < 0 || Row >= TreeList_Summary->Count()) return;
    TdxTreeListNode* row = TreeList_Summary->Items(Row);
    SetRowImage(row, Succeeded ? MainImage::StepDone : MainImage::StepFailed);
}

// Leaves the running state on success and on failure alike. Both flags and the timer are reset
// first, so late answers are ignored and CloseQuery stops refusing.
void TCreateDItemWizard::FinishExecution(bool Succeeded) {
    Executing = false;
    FWaiting = false;
    StepTimer->SetEnabled(false);
    ShowSpinner(Image_Status, false);
    if (!Succeeded) {
        // After a failure only Cancel is enabled again here; Execute and Back stay as ExecuteClick
        // left them, so this method does not offer a second run over partly created records.
        Wizard->SetButtonEnabled(TXPWizard::wbCancel, true);
        return;
    }
    if (CheckBox_AutoClose && CheckBox_AutoClose->Checked())
        FinishClick();
    else
        Wizard->SetButtonEnabled(TXPWizard::wbFinish, true);
}

// Saves the auto-close choice, tells the caller which revision was created and closes the window
// with mrOk. The notification needs both a caller and a created revision; without either one the
// window just closes.
void TCreateDItemWizard::FinishClick() {
    SaveAutoCloseOption();
    if (NotifyCaller && CreatedRevision) {
        ComPtr<TLifeCycleManagerNotification> notification =
            MakeInterfaced<TLifeCycleManagerNotification>(WideString(), UserData.Get(), true, CreateDItemCommand);
        // The caller receives the GUID of the new revision, not that of the item, together with
        // the user data it passed to Prepare.
        notification->SetIdsCommaText(GUIDOf(CreatedRevision.Get()));
        // Through the caller's manager: a requester that has gone away is not told.
        bool delivered = false;
        NotifyCaller->Notify(notification.Get(), &delivered);
    }
    SetModalResult(mrOk);
}

// Leaves without a notification and without saving the auto-close option.
void TCreateDItemWizard::CancelClick() { SetModalResult(mrCancel); }

// During a run the base class is not even asked: closing then would destroy the rows and data the
// pending step still uses.
bool TCreateDItemWizard::CloseQuery() { return !Executing && TPortalServerDialog::CloseQuery(); }

void TCreateDItemWizard::LoadAutoCloseOption() {
    ComPtr<IOptionsReader> reader = PanelOptionsReader();
    if (!reader || !CheckBox_AutoClose) return;
    // The current state of the box is passed as the default, so an option that was never stored
    // leaves the box as the form defines it.
    int32_t value = CheckBox_AutoClose->Checked() ? 1 : 0;
    if (SUCCEEDED(reader->ReadOptionBoolean(WideString(OptionsSection).c_bstr(), WideString(OptionsSection).c_bstr(),
                                            value, &value)))
        CheckBox_AutoClose->SetChecked(value != 0);
}

// Called from FinishClick alone, so a change to the box is forgotten when the wizard is cancelled.
// Without an options writer nothing is stored, and the wizard closes as usual.
void TCreateDItemWizard::SaveAutoCloseOption() {
    ComPtr<IOptionsWriter> writer;
    if (ComPtr<IOptionsManager> manager = OptionsManager())
        manager->GetOptionsWriter(WideString(TDesignLibraryForm::OptionsServer).c_bstr(), writer.Put());
    if (!writer || !CheckBox_AutoClose) return;
    writer->WriteOptionBoolean(WideString(OptionsSection).c_bstr(), WideString(OptionsSection).c_bstr(),
                               CheckBox_AutoClose->Checked() ? 1 : 0);
}

// Shows the wizard modally and returns when it has closed; the result reaches the caller through
// the notification of FinishClick, not through a return value.
void RunCreateDItemWizard(const std::string& WorkspaceGUID, const std::string& CategoryGUID, IPortalCaller* Caller,
                          IInterfaceList* UserData) {
    // Created without an owner, so nothing else frees the window. It is freed on the normal path
    // and before an exception from Prepare or ShowModal is passed on.
    auto* wizard = Create<TCreateDItemWizard>(nullptr);
    try {
        wizard->Prepare(WorkspaceGUID, CategoryGUID, Caller, UserData);
        wizard->ShowModal();
    } catch (...) {
        wizard->Free();
        throw;
    }
    wizard->Free();
}

}  // namespace velmora
