/*
 * Shows the properties of a document revision in one dialog that serves three modes: viewing,
 * editing and describing a new document. The runners fill the edits from the records, choose the
 * mode and show the form; OK closes it only when the input passes the rules for that mode, or at
 * once when viewing. The chosen folder is kept as a GUID beside its displayed path, and the two
 * change together. Accepted edits to an existing revision go into a clone, whereas a new
 * document's records are written directly. Sending the result anywhere is left to the caller.
 */
#include "src/panel/documents/Form_EditDocumentRevision.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Form_WorkspaceSelector.h"

namespace velmora {

const TClassInfo TEditDocumentRevisionDialog::Class =
    ClassInfoOf<TEditDocumentRevisionDialog>("TEditDocumentRevisionDialog", &TServerDialog::Class);

namespace {

// MinHeight and MaxHeight are both 350, so the sizeable form can only change its width, down to
// 326. Edit_Filename and Edit_FilePath occupy the same rectangle at 90, 79, so SetMode has to
// decide which of them is seen.
const TFormFileRegistrar EditRevisionFile("Form_EditDocumentRevision.dfm", R"(object EditDocumentRevisionDialog: TEditDocumentRevisionDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Document Revision Properties'
  ClientHeight = 316
  ClientWidth = 318
  Constraints.MaxHeight = 350
  Constraints.MinHeight = 350
  Constraints.MinWidth = 326
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object MainPanel: TXPExtPanel
    Left = 0
    Top = 0
    Width = 318
    Height = 276
    Align = alClient
    TabOrder = 0
    object GroupBox_DocumentAttributes: TXPGroupBox
      Left = 10
      Top = 8
      Width = 298
      Height = 62
      Anchors = [akLeft, akTop, akRight]
      Caption = 'Document Attributes'
      TabOrder = 0
      object Label_DocumentID: TXPLabel
        Left = 12
        Top = 18
        Caption = 'Document ID'
      end
      object Edit_DocumentID: TXPEdit
        Left = 12
        Top = 34
        Width = 274
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        TabOrder = 0
      end
    end
    object GroupBox_RevisionAttributes: TXPGroupBox
      Left = 10
      Top = 76
      Width = 298
      Height = 192
      Anchors = [akLeft, akTop, akRight]
      Caption = 'Revision Attributes'
      TabOrder = 1
      object Label_RevisionID: TXPLabel
        Left = 12
        Top = 18
        Caption = 'Revision ID'
      end
      object Edit_RevisionID: TXPEdit
        Left = 90
        Top = 15
        Width = 196
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        ReadOnly = True
        TabOrder = 0
      end
      object Label_Folder: TXPLabel
        Left = 12
        Top = 50
        Caption = 'Folder'
      end
      object Edit_Folder: TXPButtonEdit
        Left = 90
        Top = 47
        Width = 196
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        ReadOnly = True
        TabOrder = 1
        OnButtonClick = Edit_FolderButtonClick
      end
      object Label_FileName: TXPLabel
        Left = 12
        Top = 82
        Caption = 'File Name'
      end
      object Edit_Filename: TXPEdit
        Left = 90
        Top = 79
        Width = 196
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        ReadOnly = True
        TabOrder = 2
      end
      object Edit_FilePath: TXPFileNameEdit
        Left = 90
        Top = 79
        Width = 196
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        Options = [ofHideReadOnly, ofEnableSizing]
        Title = 'Choose file to upload'
        TabOrder = 3
        Visible = False
      end
      object Label_Title: TXPLabel
        Left = 12
        Top = 114
        Caption = 'Title'
      end
      object Edit_Title: TXPEdit
        Left = 90
        Top = 111
        Width = 196
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        TabOrder = 4
      end
      object Label_Description: TXPLabel
        Left = 12
        Top = 146
        Caption = 'Description'
      end
      object Edit_Description: TXPEdit
        Left = 90
        Top = 143
        Width = 196
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        TabOrder = 5
      end
    end
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 276
    Width = 318
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object Button_Ok: TXPBitBtn
      Left = 150
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&OK'
      Default = True
      TabOrder = 0
      OnClick = Button_OkClick
    end
    object Button_Cancel: TXPBitBtn
      Left = 231
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = '&Cancel'
      ModalResult = mrCancel
      TabOrder = 1
    end
  end
end
)");

// Ties the tab stop to the read-only state, so that the Tab key skips edits the user cannot type
// in.
void SetReadOnlyTab(TCustomXPEdit* Edit, bool ReadOnly) {
    Edit->SetReadOnly(ReadOnly);
    Edit->SetTabStop(!ReadOnly);
}

void KeepTabStop(TCustomXPEdit* Edit) { Edit->SetTabStop(!Edit->ReadOnly()); }

}  // namespace

TEditDocumentRevisionDialog::TEditDocumentRevisionDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    PublishMethod("Button_OkClick", TNotifyEvent([this](TObject*) { OkClick(); }));
    PublishMethod("Edit_FolderButtonClick", TNotifyEvent([this](TObject*) { ChooseFolder(); }));
}

void TEditDocumentRevisionDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Edit_DocumentID = Find<TXPEdit>("Edit_DocumentID");
    Edit_RevisionID = Find<TXPEdit>("Edit_RevisionID");
    Edit_Folder = Find<TXPButtonEdit>("Edit_Folder");
    Edit_Filename = Find<TXPEdit>("Edit_Filename");
    Edit_FilePath = Find<TXPFileNameEdit>("Edit_FilePath");
    Edit_Title = Find<TXPEdit>("Edit_Title");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    Button_Ok = Find<TXPBitBtn>("Button_Ok");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
    // A new dialog starts as view only, so a runner that wants input must call SetMode before
    // ShowModal. Without that call OK would close the form unchecked.
    SetMode(TPropertiesMode::ViewOnly);
}

// Only changes how the controls behave and which are visible, never their text, so it may be
// called before or after the Show methods. The later calls for the revision ID, file name and
// folder apply in every mode.
void TEditDocumentRevisionDialog::SetMode(TPropertiesMode Mode) {
    FMode = Mode;
    const TPropertiesControls controls = PropertiesControlsFor(Mode);
    SetReadOnlyTab(Edit_DocumentID, controls.DocumentIDReadOnly);
    SetReadOnlyTab(Edit_Title, controls.TitleReadOnly);
    // Description has no flag of its own and follows the one for the title.
    SetReadOnlyTab(Edit_Description, controls.TitleReadOnly);
    Edit_Filename->SetVisible(controls.FilenameShown);
    Edit_FilePath->SetVisible(controls.FilePathShown);
    Edit_Folder->SetShowButton(controls.FolderButtonShown);
    // Neither the revision ID, the stored file name nor the folder's path is typed.
    SetReadOnlyTab(Edit_RevisionID, true);
    SetReadOnlyTab(Edit_Filename, true);
    Edit_Folder->SetReadOnly(true);
    // The edit was made read-only just above, so this takes it out of the tab order. The folder is
    // changed through its button, where the mode shows one.
    KeepTabStop(Edit_Folder);
}

void TEditDocumentRevisionDialog::ShowDocument(IULB_Document* Document) {
    Edit_DocumentID->SetText(records::Text(Document, &IULB_Document::GetDocumentID));
}

// A null revision leaves the edits and the stored GUIDs as they were.
void TEditDocumentRevisionDialog::ShowRevision(IULB_DocumentRevision* Revision) {
    if (!Revision) return;
    Edit_RevisionID->SetText(records::Text(Revision, &IULB_DocumentRevision::GetRevisionId));
    Edit_Title->SetText(records::Text(Revision, &IULB_DocumentRevision::GetTitle));
    Edit_Description->SetText(records::Text(Revision, &IULB_DocumentRevision::GetDescription));
    const std::string fileName = records::Text(Revision, &IULB_DocumentRevision::GetFilename);
    Edit_Filename->SetText(fileName);
    // Both file edits get the same text because the mode, and with it the visible one, may be set
    // later. For a new document this is the starting value of the path the user can change.
    Edit_FilePath->SetText(fileName);
    SetFolder(records::Text(Revision, &IULB_DocumentRevision::GetDocumentFolderGUID));
    // Remembered for ChooseFolder, which passes the workspace on to the folder selector.
    FWorkspaceGUID = records::Text(Revision, &IULB_DocumentRevision::GetOwnerWorkspaceGUID);
}

// Accepts a folder only when its path can be resolved, then updates the text and FFolderGUID
// together. An empty GUID is ignored, so this method cannot clear a choice already made.
void TEditDocumentRevisionDialog::SetFolder(const std::string& FolderGUID) {
    if (FolderGUID.empty()) return;
    WideString path;
    // The index pointer may be null; path then stays empty and the call ends without a change.
    if (TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index())
        GetDocumentFolderPath(index.get(), WideString(FolderGUID), path);
    const std::string text = path.ToUtf8();
    // A folder the snapshot does not know leaves the previous choice in place.
    if (text.empty()) return;
    Edit_Folder->SetText(text);
    FFolderGUID = FolderGUID;
}

// The current folder is passed to the selector along with the workspace. When the selector returns
// false, the earlier folder stays.
void TEditDocumentRevisionDialog::ChooseFolder() {
    std::string chosen;
    if (ChooseDocumentFolder(FWorkspaceGUID, FFolderGUID, chosen)) SetFolder(chosen);
}

// Copies the edits into the given record, trimming the typed texts. The folder comes from
// FFolderGUID, since the edit holds only a display path.
void TEditDocumentRevisionDialog::ApplyToRevision(IULB_DocumentRevision* Revision) {
    if (!Revision) return;
    records::SetText(Revision, &IULB_DocumentRevision::SetTitle, Trim(Edit_Title->GetText()));
    records::SetText(Revision, &IULB_DocumentRevision::SetDescription, Trim(Edit_Description->GetText()));
    records::SetText(Revision, &IULB_DocumentRevision::SetDocumentFolderGUID, FFolderGUID);
    // The file name is written only for a new document, from the path edit. In the other modes the
    // revision keeps the name it has.
    if (FMode == TPropertiesMode::NewDocument)
        records::SetText(Revision, &IULB_DocumentRevision::SetFilename, Trim(Edit_FilePath->GetText()));
}

void TEditDocumentRevisionDialog::ApplyToDocument(IULB_Document* Document) {
    if (Document) records::SetText(Document, &IULB_Document::SetDocumentID, Trim(Edit_DocumentID->GetText()));
}

// Collects the input untrimmed and leaves the decision to CheckRevisionProperties, which gets the
// mode and two file tests as callbacks. The folder is judged by its GUID, not by the path shown.
bool TEditDocumentRevisionDialog::ValidateInput() {
    TRevisionPropertiesInput input;
    input.DocumentID = Edit_DocumentID->GetText();
    input.FolderGUID = FFolderGUID;
    input.FilePath = Edit_FilePath->GetText();
    input.Title = Edit_Title->GetText();
    const TCheckResult check = CheckRevisionProperties(
        FMode, input, [](const std::string& Path) { return FileExists(Path); },
        [](const std::string& Path) { return CheckLibraryFileComponent(WideString(Path)); });
    if (!check.Passed && !check.Message.empty()) ShowErrorMessage(check.Message);
    return check.Passed;
}

void TEditDocumentRevisionDialog::OkClick() {
    // The mode is tested first, so viewing never runs the checks: a stored revision that would
    // fail them can still be closed with OK.
    if (FMode == TPropertiesMode::ViewOnly || ValidateInput()) SetModalResult(mrOk);
}

// Returns true only when the user confirmed a real change, and Revision then points to a changed
// clone. On every false result the caller's pointer and record are as before.
bool RunDocumentRevisionPropertiesDialog(uint8_t CommandId, ComPtr<IULB_DocumentRevision>& Revision) {
    if (!Revision) return false;
    ComPtr<IULB_Document> document;
    LifeCycleManagerInstance()->GetDocument(
        WideString(records::Text(Revision.Get(), &IULB_DocumentRevision::GetDocumentGUID)), document);
    if (!document) return false;
    // Command 28 opens the dialog for editing; any other value, 27 for example, shows the same
    // data as view only.
    const bool editing = CommandId == 28;
    auto* dialog = Create<TEditDocumentRevisionDialog>(nullptr);
    ComPtr<IULB_DocumentRevision> clone;
    try {
        dialog->ShowDocument(document.Get());
        dialog->ShowRevision(Revision.Get());
        dialog->SetMode(editing ? TPropertiesMode::Edit : TPropertiesMode::ViewOnly);
        // OK in view-only mode also gives mrOk, so the editing flag is needed to keep it from
        // producing a clone.
        if (dialog->ShowModal() == mrOk && editing) {
            // The edits go into a copy, which leaves the original untouched for the comparison
            // below. The document ID is not written back on this path.
            clone = records::CloneRecord(Revision.Get());
            if (clone) dialog->ApplyToRevision(clone.Get());
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    // Covers Cancel, view only and a clone that could not be made.
    if (!clone) return false;
    using records::Text;
    // Only the three fields ApplyToRevision writes in edit mode are compared. For example, a title
    // "Plan" retyped as " Plan " is trimmed back to "Plan" and, with the other two equal, counts
    // as no change.
    if (Text(clone.Get(), &IULB_DocumentRevision::GetTitle) == Text(Revision.Get(), &IULB_DocumentRevision::GetTitle) &&
        Text(clone.Get(), &IULB_DocumentRevision::GetDescription) ==
            Text(Revision.Get(), &IULB_DocumentRevision::GetDescription) &&
        Text(clone.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID) ==
            Text(Revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID))
        return false;
    Revision = clone;
    return true;
}

// Unlike the dialog for an existing revision, this one writes straight into the caller's two
// records, and only after OK. Cancel leaves both untouched, and true means confirmed, even if
// nothing was altered.
bool RunNewDocumentPropertiesDialog(IULB_Document* Document, IULB_DocumentRevision* Revision) {
    if (!Document || !Revision) return false;
    auto* dialog = Create<TEditDocumentRevisionDialog>(nullptr);
    bool confirmed = false;
    try {
        dialog->ShowDocument(Document);
        dialog->ShowRevision(Revision);
        // Set before the form is shown, because both the checks on OK and the writing of the file
        // name in ApplyToRevision depend on this mode.
        dialog->SetMode(TPropertiesMode::NewDocument);
        if (dialog->ShowModal() == mrOk) {
            // Both records are filled before the dialog is freed, as the values are read from its
            // edits.
            dialog->ApplyToRevision(Revision);
            dialog->ApplyToDocument(Document);
            confirmed = true;
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return confirmed;
}

}  // namespace velmora
