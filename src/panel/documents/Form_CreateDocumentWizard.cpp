/*
 * Leads the user from a source file through the document's attributes to a list of operations,
 * then runs that list one step at a time. Each forward page change checks the page being left and
 * prepares the next one. During a run FCurrentStep points into FRows, and a step that sends a
 * request returns at once; HandleNotification or the timer later ends it. FCreatedRevision, taken
 * from the answer to the first step, is what the lock and open steps and the final notification
 * work on. FExecuting guards the whole run against late answers and against closing the window.
 */
#include "src/panel/documents/Form_CreateDocumentWizard.h"

#include "platform/dx/TreeList.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPWizard.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/DocumentManager_Chains.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions_Engine.h"
#include "src/panel/Form_WorkspaceSelector.h"
#include "src/panel/Rt_PanelUtils.h"

namespace velmora {

const TClassInfo TCreateDocumentWizard::Class =
    ClassInfoOf<TCreateDocumentWizard>("TCreateDocumentWizard", &TPortalServerDialog::Class);

namespace {

// AfterConstruction finds the controls by the names used here, and the OnClick and OnButtonClick
// entries name methods published in the constructor, so a rename has to be made on both sides.
// Both radio buttons share one handler, which reads the state and does not care which was clicked.
const TFormFileRegistrar WizardFile("Form_CreateDocumentWizard.dfm", R"(object CreateDocumentWizard: TCreateDocumentWizard
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Create New Document'
  ClientHeight = 401
  ClientWidth = 542
  Constraints.MinHeight = 435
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
    ActivePage = TabSheet_Source
    object TabSheet_Source: TXPTabSheet
      Caption = 'Source'
      object RadioButton_NewFile: TXPRadioButton
        Left = 24
        Top = 20
        Width = 300
        Caption = ' Create a new file'
        Checked = True
        TabOrder = 0
        OnClick = RadioButton_ExistingFileClick
      end
      object RadioButton_ExistingFile: TXPRadioButton
        Left = 24
        Top = 48
        Width = 300
        Caption = ' Upload existing file'
        TabOrder = 1
        OnClick = RadioButton_ExistingFileClick
      end
      object Edit_FilePath: TXPFileNameEdit
        Left = 42
        Top = 72
        Width = 460
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        ReadOnly = True
        TabOrder = 2
      end
      object CheckBox_EditFile: TXPCheckBox
        Left = 24
        Top = 116
        Width = 400
        Caption = ' Open file for editing after creation of the document'
        TabOrder = 3
      end
    end
    object TabSheet_Properties: TXPTabSheet
      Caption = 'Properties'
      object GroupBox_DocumentAttributes: TXPGroupBox
        Left = 16
        Top = 8
        Width = 506
        Height = 60
        Anchors = [akLeft, akTop, akRight]
        Caption = 'Document Attributes'
        TabOrder = 0
        object Label_DocumentID: TXPLabel
          Left = 12
          Top = 26
          Caption = 'Document ID'
        end
        object Edit_DocumentID: TXPEdit
          Left = 100
          Top = 23
          Width = 394
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          TabOrder = 0
        end
      end
      object GroupBox_RevisionProperties: TXPGroupBox
        Left = 16
        Top = 76
        Width = 506
        Height = 150
        Anchors = [akLeft, akTop, akRight]
        Caption = 'Working Revision Attributes'
        TabOrder = 1
        object Label_DocumentFolder: TXPLabel
          Left = 12
          Top = 26
          Caption = 'Folder'
        end
        object Edit_DocumentFolder: TXPButtonEdit
          Left = 100
          Top = 23
          Width = 394
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          ReadOnly = True
          TabOrder = 0
          OnButtonClick = Edit_DocumentFolderButtonClick
        end
        object Label_Title: TXPLabel
          Left = 12
          Top = 56
          Caption = 'Title'
        end
        object Edit_Title: TXPEdit
          Left = 100
          Top = 53
          Width = 394
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          TabOrder = 1
        end
        object Label_Description: TXPLabel
          Left = 12
          Top = 86
          Caption = 'Description'
        end
        object Edit_Description: TXPEdit
          Left = 100
          Top = 83
          Width = 394
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          TabOrder = 2
        end
        object Label_FileName: TXPLabel
          Left = 12
          Top = 116
          Caption = 'File Name'
        end
        object Edit_FileName: TXPEdit
          Left = 100
          Top = 113
          Width = 394
          Height = 21
          Anchors = [akLeft, akTop, akRight]
          TabOrder = 3
        end
      end
    end
    object TabSheet_Summary: TXPTabSheet
      Caption = 'Summary'
      object Panel_Summary: TXPExtPanel
        Left = 8
        Top = 8
        Width = 522
        Height = 150
        Anchors = [akLeft, akTop, akRight, akBottom]
        BorderWidth = 1
        ShowBorder = True
        TabOrder = 0
        object TreeList_Summary: TdxTreeList
          Align = alClient
          BorderStyle = bsNone
          Options = [aoRowSelect, aoAutoWidth, aoDrawEndEllipsis]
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
        end
      end
      object Button_Execute: TXPBitBtn
        Left = 8
        Top = 168
        Width = 90
        Height = 25
        Caption = '&Execute'
        TabOrder = 1
        OnClick = Button_ExecuteClick
      end
      object Image_Status: TImage
        Left = 108
        Top = 170
        Width = 20
        Height = 20
      end
      object CheckBox_AutoClose: TXPCheckBox
        Left = 308
        Top = 172
        Width = 222
        Anchors = [akTop, akRight]
        Caption = ' Close this window when finished'
        TabOrder = 2
      end
    end
  end
  object Wizard: TXPWizard
    Left = 0
    Top = 0
    Width = 542
    Height = 401
    Align = alClient
    PageControl = PageControl
    CaptionTextOffset = 12
    PageCaptions.Strings = (
      'Document Data'
      'Document Attributes'
      'Summary')
    PageInstructions.Strings = (
      'Choose whether to attach an existing file or a new file to the document working revision.'
      'Fill in attributes for the document and its working revision.'
      'The following operations will be performed.')
  end
end
)");

// A control that was not found counts as unchecked.
bool IsChecked(TXPCheckControl* Box) { return Box && Box->GetChecked(); }

}  // namespace

TCreateDocumentWizard::TCreateDocumentWizard(const std::string& WorkspaceGUID, const std::string& FolderGUID,
                                             IPortalCaller* NotifyCaller, IInterfaceList* UserData)
    : TPortalServerDialog(nullptr, LifeCycleManagerInstance()),
      FWorkspaceGUID(WorkspaceGUID),
      FFolderGUID(FolderGUID),
      FNotifyCaller(NotifyCaller),
      FUserData(UserData) {
    // These names have to match the event entries of the form text.
    PublishMethod("RadioButton_ExistingFileClick", TNotifyEvent([this](TObject*) { SourceKindClick(); }));
    PublishMethod("Edit_DocumentFolderButtonClick", TNotifyEvent([this](TObject*) { ChooseFolder(); }));
    PublishMethod("Button_ExecuteClick", TNotifyEvent([this](TObject*) { ExecuteClick(); }));
}

void TCreateDocumentWizard::AfterConstruction() {
    // The base call comes first, because the lookups below need the components of the form text.
    TPortalServerDialog::AfterConstruction();
    Wizard = Find<TXPWizard>("Wizard");
    PageControl = Find<TXPPageControl>("PageControl");
    TabSheet_Source = Find<TXPTabSheet>("TabSheet_Source");
    TabSheet_Properties = Find<TXPTabSheet>("TabSheet_Properties");
    TabSheet_Summary = Find<TXPTabSheet>("TabSheet_Summary");
    RadioButton_NewFile = Find<TXPRadioButton>("RadioButton_NewFile");
    RadioButton_ExistingFile = Find<TXPRadioButton>("RadioButton_ExistingFile");
    Edit_FilePath = Find<TXPFileNameEdit>("Edit_FilePath");
    CheckBox_EditFile = Find<TXPCheckBox>("CheckBox_EditFile");
    Edit_DocumentID = Find<TXPEdit>("Edit_DocumentID");
    Edit_DocumentFolder = Find<TXPButtonEdit>("Edit_DocumentFolder");
    Edit_Title = Find<TXPEdit>("Edit_Title");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    Edit_FileName = Find<TXPEdit>("Edit_FileName");
    TreeList_Summary = Find<TdxTreeList>("TreeList_Summary");
    SummaryColumn_Description = Find<TdxTreeListColumn>("SummaryColumn_Description");
    SummaryColumn_Command = Find<TdxTreeListColumn>("SummaryColumn_Command");
    Button_Execute = Find<TXPBitBtn>("Button_Execute");
    CheckBox_AutoClose = Find<TXPCheckBox>("CheckBox_AutoClose");
    Image_Status = Find<TImage>("Image_Status");
    // NewPage is passed on by reference, so PageChanging can turn a change down by writing the old
    // page back.
    Wizard->OnPageChanging = [this](TObject*, int OldPage, int& NewPage) { PageChanging(OldPage, NewPage); };
    Wizard->OnFinshClick = [this](TObject*) { FinishClick(); };
    Wizard->OnCancelClick = [this](TObject*) { CancelClick(); };
    TreeList_Summary->SetImages(GetMainImageList());
    LoadSpinner(Image_Status);
    // One timer serves all the steps. It stays off until StepSent has a request to wait for.
    FStepTimer = new TTimer(this);
    FStepTimer->SetEnabled(false);
    FStepTimer->OnTimer = [this](TObject*) { StepTimedOut(); };
}

bool TCreateDocumentWizard::IsExistingFile() const { return IsChecked(RadioButton_ExistingFile); }

void TCreateDocumentWizard::Prepare() {
    Wizard->SetCurrentPage(0);
    // Finish only once a run has succeeded.
    Wizard->SetButtonEnabled(TXPWizard::wbFinish, false);
    // No radio button has been clicked yet, so the state of the path edit is set here from the
    // initial choice.
    Edit_FilePath->SetEnabled(IsExistingFile());
    Edit_FilePath->Filter = "All Files (*.*)|*.*";
    // The member is passed as its own new value: this shows the path of the folder given at
    // construction, or leaves the edit untouched when none was given.
    SetFolder(FFolderGUID);
    LoadAutoCloseOption();
}

void TCreateDocumentWizard::SourceKindClick() { Edit_FilePath->SetEnabled(IsExistingFile()); }

std::string TCreateDocumentWizard::GetSourceFilePath() {
    // A path left in the edit from an earlier choice is ignored for a new file, so the other
    // methods can take an empty result to mean that there is nothing to upload.
    return IsExistingFile() ? Edit_FilePath->GetText() : std::string();
}

void TCreateDocumentWizard::SetFolder(const std::string& FolderGUID) {
    if (FolderGUID.empty()) return;
    WideString path;
    // Without an index the path stays empty, just as for a folder whose path cannot be found.
    if (TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index())
        GetDocumentFolderPath(index.get(), WideString(FolderGUID), path);
    const std::string text = path.ToUtf8();
    // The text is written even when it is empty, which makes CheckProperties refuse the page.
    // FFolderGUID then keeps its former value, and ChooseFolder still has a folder to start from.
    Edit_DocumentFolder->SetText(text);
    if (!text.empty()) FFolderGUID = FolderGUID;
}

void TCreateDocumentWizard::ChooseFolder() {
    std::string chosen;
    // When nothing is chosen, both the text and the GUID stay as they were.
    if (ChooseDocumentFolder(FWorkspaceGUID, FFolderGUID, chosen)) SetFolder(chosen);
}

void TCreateDocumentWizard::PageChanging(int OldPage, int& NewPage) {
    // Going back is never checked, so the user can return from a page that is only half filled in.
    if (NewPage <= OldPage) return;
    if (OldPage == TabSheet_Source->PageIndex()) {
        // The next page is filled only after the check has passed. A refusal sets NewPage to
        // OldPage, which keeps the wizard where it is.
        if (CheckSource())
            FillFromSource();
        else
            NewPage = OldPage;
    } else if (OldPage == TabSheet_Properties->PageIndex()) {
        // The summary is rebuilt on every pass from this page, so it reflects edits made after an
        // earlier visit.
        if (CheckProperties())
            BuildSummary();
        else
            NewPage = OldPage;
    }
}

bool TCreateDocumentWizard::CheckSource() {
    // A new file has no path to check; its name is entered on the next page.
    if (!IsExistingFile()) return true;
    const std::string path = GetSourceFilePath();
    if (path.empty()) {
        ShowErrorMessage("Please select a file to upload.");
        return false;
    }
    // A refusal adds no message here, unlike the empty path above.
    return CheckLibraryFileComponent(WideString(path));
}

void TCreateDocumentWizard::FillFromSource() {
    const bool existing = IsExistingFile();
    // An uploaded file keeps its own name, so the name can be edited for a new file only and is
    // otherwise left out of the tab order.
    Edit_FileName->SetReadOnly(existing);
    Edit_FileName->SetTabStop(!existing);
    const std::string path = GetSourceFilePath();
    // The fields are filled only when the path has changed, ignoring case. Going back and forward
    // again with the same file therefore keeps what the user has typed in the meantime.
    if (existing && !SameText(path, FLastSourcePath)) {
        const TSourceProposal proposal = ProposeFromSourcePath(path);
        Edit_FileName->SetText(proposal.FileName);
        Edit_DocumentID->SetText(proposal.FileName);
        Edit_Title->SetText(proposal.BaseName);
        Edit_Description->SetText(proposal.BaseName);
    }
    // Stored for a new file as well, as an empty path. Switching from a.txt to a new file and back
    // to a.txt thus counts as a change and fills the fields again.
    FLastSourcePath = path;
}

bool TCreateDocumentWizard::CheckProperties() {
    // The texts are handed over as typed; the check trims for itself, and StepAddDocument trims
    // again when it writes the record.
    TWizardPropertiesInput input;
    input.DocumentID = Edit_DocumentID->GetText();
    input.FolderText = Edit_DocumentFolder->GetText();
    input.Title = Edit_Title->GetText();
    input.FileName = Edit_FileName->GetText();
    const TCheckResult check = CheckWizardProperties(input);
    if (!check.Passed) ShowErrorMessage(check.Message);
    return check.Passed;
}

void TCreateDocumentWizard::BuildSummary() {
    TSummaryInput input;
    input.DocumentID = Edit_DocumentID->GetText();
    input.Title = Edit_Title->GetText();
    input.FileName = Edit_FileName->GetText();
    // An empty path makes the summary announce a new file instead of an attached one.
    input.SourcePath = GetSourceFilePath();
    input.EditFile = IsChecked(CheckBox_EditFile);
    // The rows of FRows and the nodes of the list are created in the same order, so one index
    // serves both. RunNextStep walks FRows and MarkStep marks the nodes by that index.
    FRows = BuildSummaryRows(input);
    TreeList_Summary->BeginUpdate();
    TreeList_Summary->Clear();
    for (const TSummaryRow& row : FRows) {
        TdxTreeListNode* node = TreeList_Summary->Add();
        node->SetStrings(SummaryColumn_Description->Index(), row.Description);
        node->SetStrings(SummaryColumn_Command->Index(), row.Command);
        node->SetImageIndex(SummaryImagePending);
        // Both images are set so that a row keeps its status picture when it is selected.
        node->SetSelectedIndex(SummaryImagePending);
    }
    TreeList_Summary->EndUpdate();
}

// ---- execution

void TCreateDocumentWizard::ExecuteClick() {
    FExecuting = true;
    // RunNextStep advances before it looks at a row, so -1 makes row 0 the first one.
    FCurrentStep = -1;
    // Cancel, Finish, Back and Execute are all blocked for the run, because the steps still read
    // the edits and must not be started twice. Closing the window by other means is held off in
    // CloseQuery.
    Wizard->SetButtonEnabled(TXPWizard::wbCancel, false);
    Wizard->SetButtonEnabled(TXPWizard::wbFinish, false);
    Wizard->SetButtonEnabled(TXPWizard::wbBack, false);
    Button_Execute->SetEnabled(false);
    ShowSpinner(Image_Status, true);
    RunNextStep();
}

void TCreateDocumentWizard::RunNextStep() {
    // Description rows are passed over; each command row is one step.
    while (FExecuting) {
        // With commands at rows 0, 3 and 4, the call after the first step moves over rows 1 and 2
        // and stops at 3.
        ++FCurrentStep;
        // Running past the last row means that every step has succeeded, since a failed one ends
        // the run before this method is called again.
        if (FCurrentStep >= int(FRows.size())) {
            FinishExecution(true);
            return;
        }
        const std::string& command = FRows[size_t(FCurrentStep)].Command;
        // Each step leaves the loop. The run goes on when the step's own outcome calls this method
        // again, either from HandleNotification or directly from StepOpenForEditing.
        if (SameText(command, StepCommandAddDocument)) return StepAddDocument();
        if (SameText(command, StepCommandLock)) return StepLock();
        if (SameText(command, StepCommandOpenForEditing)) return StepOpenForEditing();
    }
}

void TCreateDocumentWizard::StepAddDocument() {
    TLifeCycleManager* model = LifeCycleManagerInstance();
    ComPtr<IULB_Document> document;
    ComPtr<IULB_DocumentRevision> revision;
    model->NewDocument(document);
    model->NewDocumentRevision(revision);
    // Both records are needed, so the run fails before anything is sent when either could not be
    // created.
    if (!document || !revision) return FailStep("The portal cache is not available.", cmdCreateDocument);
    // Trimmed in the same way as in the summary rows, so the record gets the text that was
    // announced.
    records::SetText(document.Get(), &IULB_Document::SetDocumentID, Trim(Edit_DocumentID->GetText()));
    records::SetText(document.Get(), &IULB_Document::SetOwnerWorkspaceGUID, FWorkspaceGUID);
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetTitle, Trim(Edit_Title->GetText()));
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetDescription, Trim(Edit_Description->GetText()));
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetRevisionId, "Working");
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetFilename, Trim(Edit_FileName->GetText()));
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, FFolderGUID);
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, FWorkspaceGUID);
    const std::string source = GetSourceFilePath();
    // Tested at the moment of sending, because the file can disappear while the user is on the
    // later pages.
    if (!source.empty() && !FileExists(source))
        return FailStep("The file to upload no longer exists:\r\n" + source, cmdCreateDocument);
    // The completion may arrive before AddDocument returns, and it then moves FCurrentStep on or
    // ends the run. Comparing with the remembered step keeps StepSent from starting the timer for
    // a step that is already over.
    const int step = FCurrentStep;
    // The document is added without editing, because locking and opening are steps of their own
    // with their own rows.
    const bool sent = GetDocumentManager()->AddDocument(Caller().Get(), nullptr, document.Get(), revision.Get(), source,
                                                        TEditFile::No);
    if (FExecuting && FCurrentStep == step) StepSent(sent, cmdCreateDocument);
}

void TCreateDocumentWizard::StepLock() {
    // The revision to lock comes from the answer to the creation step; without it there is no GUID
    // to send.
    if (!FCreatedRevision) return FailStep(docmgr::UnsentText, cmdLockDocumentRevision);
    // Remembered for the same reason as in StepAddDocument: the answer may overtake the return of
    // the call.
    const int step = FCurrentStep;
    const bool sent = GetDocumentManager()->LockDocumentRevision(
        Caller().Get(), nullptr, records::Text(FCreatedRevision.Get(), &IULB_DocumentRevision::GetGUID));
    if (FExecuting && FCurrentStep == step) StepSent(sent, cmdLockDocumentRevision);
}

void TCreateDocumentWizard::StepOpenForEditing() {
    // Opening gives its result at once, so this step starts no timer, waits for no notification
    // and marks its row right here.
    const bool opened =
        FCreatedRevision &&
        GetDocumentManager()->OpenRevisionDocument(records::Text(FCreatedRevision.Get(), &IULB_DocumentRevision::GetGUID));
    MarkStep(FCurrentStep, opened);
    if (opened)
        RunNextStep();
    else
        FinishExecution(false);
}

void TCreateDocumentWizard::StepSent(bool Sent, uint8_t CommandId) {
    if (!Sent) return FailStep(docmgr::UnsentText, CommandId);
    // The step now waits for its completion, but never beyond the request time-out.
    FStepTimer->SetEnabled(false);
    // Stopping, setting and starting the timer gives each request its full waiting time, whatever
    // the step before it has used.
    FStepTimer->SetInterval(PortalRequestTimeoutMs());
    FStepTimer->SetEnabled(true);
}

void TCreateDocumentWizard::StepTimedOut() {
    // A timer repeats until it is stopped, and one time-out must fail the step only once.
    FStepTimer->SetEnabled(false);
    // A tick that comes after the run has ended, or without a valid row, is dropped.
    if (!FExecuting || FCurrentStep < 0 || FCurrentStep >= int(FRows.size())) return;
    // Only the creation and lock steps ever wait for the timer, so a command other than Lock can
    // be reported as the creation.
    const std::string& command = FRows[size_t(FCurrentStep)].Command;
    FailStep(NoPortalAnswerText, SameText(command, StepCommandLock) ? uint8_t(cmdLockDocumentRevision)
                                                             : uint8_t(cmdCreateDocument));
}

void TCreateDocumentWizard::FailStep(const std::string& Text, uint8_t CommandId) {
    // Stopped before the message is shown, so that a tick while it is open cannot fail the same
    // step again.
    FStepTimer->SetEnabled(false);
    ShowWrappedError(Text, CommandErrorCaption(CommandId), 80);
    // Marked while FCurrentStep still points at the failed row; its description rows get the
    // failure picture too.
    MarkStep(FCurrentStep, false);
    FinishExecution(false);
}

void TCreateDocumentWizard::HandleNotification(IPortalNotification* Notification) {
    ComPtr<IDocumentManagerNotification> notification;
    // Notifications of other kinds are ignored and leave the waiting step and its timer alone.
    if (!Notification || !Supports(Notification, &notification)) return;
    // A completion after the run has ended (failed, timed out or finished) changes nothing.
    if (!FExecuting) return;
    // The awaited answer is here, so the time-out must not strike while it is being handled.
    FStepTimer->SetEnabled(false);
    bool success = false;
    notification->GetSuccess(&success);
    uint8_t command = 0;
    notification->GetCommandId(&command);
    // Only the answer to the creation carries the new revision; its first ID is used to fetch the
    // record. An answer to the lock step leaves FCreatedRevision as it is.
    if (success && command == cmdCreateDocument) {
        int32_t count = 0;
        notification->GetIdCount(&count);
        // With no ID the revision stays empty, and the step is treated as failed below in spite of
        // the reported success.
        if (count > 0) {
            WideString id;
            notification->GetId(0, id.Put());
            LifeCycleManagerInstance()->GetDocumentRevision(id, FCreatedRevision);
        }
    }
    // Success alone is not enough, because the later steps and the final notification need the
    // record. A successful lock passes with the revision stored by the creation step.
    if (success && FCreatedRevision) {
        MarkStep(FCurrentStep, true);
        RunNextStep();
        return;
    }
    // For a failed step the notification's name is shown as the error text, with a general
    // sentence in its place when it is empty.
    WideString name;
    notification->GetName(name.Put());
    ShowWrappedError(name.IsEmpty() ? std::string("An unknown error occurred.") : name.ToUtf8(),
                     CommandErrorCaption(command), 80);
    MarkStep(FCurrentStep, false);
    FinishExecution(false);
}

void TCreateDocumentWizard::MarkStep(int Start, bool Succeeded) {
    const int image = Succeeded ? SummaryImageDone : SummaryImageFailed;
    // A step's outcome also covers the description rows below it: a finished creation at row 0
    // marks rows 0, 1 and 2.
    for (int row : RowsOfStep(FRows, Start)) {
        // FRows and the list normally have equal lengths; this keeps a shorter list from being
        // read past its end.
        if (row >= TreeList_Summary->Count()) break;
        TdxTreeListNode* node = TreeList_Summary->Items(row);
        node->SetImageIndex(image);
        node->SetSelectedIndex(image);
    }
}

void TCreateDocumentWizard::FinishExecution(bool Succeeded) {
    // Cleared first, because FinishClick may set the modal result below and CloseQuery refuses to
    // close while a run is active.
    FExecuting = false;
    FStepTimer->SetEnabled(false);
    ShowSpinner(Image_Status, false);
    // Hiding a picture control does not repaint the place it leaves; its page does.
    if (TWinControl* page = Image_Status->Parent()) page->Invalidate();
    // After a failure only Cancel is given back here; Execute, Back and Finish stay as
    // ExecuteClick left them.
    if (!Succeeded) {
        Wizard->SetButtonEnabled(TXPWizard::wbCancel, true);
        return;
    }
    // With the box checked a successful run closes the wizard as if Finish had been clicked;
    // otherwise Finish becomes available and the user can read the marked rows first.
    if (IsChecked(CheckBox_AutoClose))
        FinishClick();
    else
        Wizard->SetButtonEnabled(TXPWizard::wbFinish, true);
}

void TCreateDocumentWizard::FinishClick() {
    // The choice is stored on finishing only, so a cancelled wizard does not change it.
    SaveAutoCloseOption();
    // Without a caller to inform or a created revision the wizard just closes.
    if (FNotifyCaller && FCreatedRevision) {
        // The caller's UserData goes back with the notification, which reports a successful
        // creation and carries the GUID of the new revision.
        ComPtr<TDocumentManagerNotification> notification =
            MakeInterfaced<TDocumentManagerNotification>(WideString(), FUserData.Get(), true, uint8_t(cmdCreateDocument));
        notification->SetIdsCommaText(records::Text(FCreatedRevision.Get(), &IULB_DocumentRevision::GetGUID));
        // Notify needs a place for this answer; the wizard closes whatever it says.
        bool delivered = false;
        FNotifyCaller->Notify(notification.Get(), &delivered);
    }
    SetModalResult(mrOk);
}

void TCreateDocumentWizard::CancelClick() { SetModalResult(mrCancel); }

// The run is tested first, so the base class is not even asked while a request is pending.
bool TCreateDocumentWizard::CloseQuery() { return !FExecuting && TPortalServerDialog::CloseQuery(); }

// ---- the stored choice

void TCreateDocumentWizard::LoadAutoCloseOption() {
    // When the client, the options manager or the reader is missing, the method returns quietly
    // and the box keeps the state it has from the form.
    ComPtr<IClient> client = GetClient();
    ComPtr<IOptionsManager> manager;
    if (!client || FAILED(client->GetOptionsManager(manager.Put())) || !manager) return;
    ComPtr<IOptionsReader> reader;
    if (FAILED(manager->GetOptionsReader(WideString("Velmora").c_bstr(), nullptr, reader.Put())) || !reader) return;
    // The present state of the box is passed as the default, so an option that was never stored
    // changes nothing.
    int32_t value = IsChecked(CheckBox_AutoClose) ? 1 : 0;
    if (SUCCEEDED(reader->ReadOptionBoolean(WideString(CreateNewDocumentOption).c_bstr(),
                                            WideString(CreateNewDocumentOption).c_bstr(), value, &value)))
        CheckBox_AutoClose->SetChecked(value != 0);
}

void TCreateDocumentWizard::SaveAutoCloseOption() {
    // A failure here is passed over in silence: losing the stored choice must not keep the wizard
    // from finishing.
    ComPtr<IClient> client = GetClient();
    ComPtr<IOptionsManager> manager;
    if (!client || FAILED(client->GetOptionsManager(manager.Put())) || !manager) return;
    ComPtr<IOptionsWriter> writer;
    if (FAILED(manager->GetOptionsWriter(WideString("Velmora").c_bstr(), writer.Put())) || !writer) return;
    // Section and name are the same text here and in LoadAutoCloseOption; both methods have to
    // change together, or the stored choice is no longer found.
    writer->WriteOptionBoolean(WideString(CreateNewDocumentOption).c_bstr(), WideString(CreateNewDocumentOption).c_bstr(),
                               IsChecked(CheckBox_AutoClose) ? 1 : 0);
}

void RunCreateDocumentWizard(const std::string& WorkspaceGUID, const std::string& FolderGUID, IPortalCaller* Caller,
                             IInterfaceList* UserData) {
    auto* wizard = Create<TCreateDocumentWizard>(WorkspaceGUID, FolderGUID, Caller, UserData);
    try {
        // Prepare works on the controls bound in AfterConstruction and sets the first page, the
        // folder and the stored option before the window is shown.
        wizard->Prepare();
        // The modal result is not used, because the caller learns of a new document through the
        // notification sent by FinishClick.
        wizard->ShowModal();
    } catch (...) {
        // An error still frees the wizard before it goes on to the caller.
        wizard->Free();
        throw;
    }
    wizard->Free();
}

}  // namespace velmora
