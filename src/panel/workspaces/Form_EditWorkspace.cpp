/*
 * Edits a workspace record through a modal dialog built from the form text embedded here. Two free
 * functions drive it: one makes a new record, the other clones an existing one, and both copy the
 * edits into that record only after OK and hand it to the caller. The connection test takes the
 * same save path into a throwaway record, so it works on what is typed, not on what is stored.
 * Loading and saving go through control pointers that are looked up by name once the form is
 * constructed. The two access keys are scrambled on the way into a record and unscrambled on the
 * way out with one shared key.
 */
#include "src/panel/workspaces/Form_EditWorkspace.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions.h"
#include "src/panel/Rt_PanelUtils.h"

#include <cstdio>
#include <random>

namespace velmora {

const TClassInfo TEditWorkspaceDialog::Class =
    ClassInfoOf<TEditWorkspaceDialog>("TEditWorkspaceDialog", &TServerDialog::Class);

namespace {

// The object names are the ones AfterConstruction looks up, and the OnClick names are the ones the
// constructor publishes, so a rename has to be made in both places. Button_Cancel carries a
// ModalResult and no handler; Button_Ok has a handler and no ModalResult, so OK closes the dialog
// only when OkClick sets the result. Controls anchored left and right keep their right margin as
// the form widens: 12 + 417 = 429 of 441 leaves 12.
const TFormFileRegistrar EditWorkspaceFile("Form_EditWorkspace.dfm", R"(object EditWorkspaceDialog: TEditWorkspaceDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Edit Workspace'
  ClientHeight = 477
  ClientWidth = 441
  Constraints.MinHeight = 158
  Constraints.MinWidth = 326
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_Name: TXPLabel
    Left = 12
    Top = 12
    Caption = 'Name'
  end
  object Edit_Name: TXPEdit
    Left = 12
    Top = 28
    Width = 340
    Height = 21
    TabOrder = 0
  end
  object Label_Description: TXPLabel
    Left = 12
    Top = 58
    Caption = 'Description'
  end
  object Edit_Description: TXPEdit
    Left = 12
    Top = 74
    Width = 417
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 1
  end
  object GroupBox_AmazonS3: TXPGroupBox
    Left = 12
    Top = 106
    Width = 417
    Height = 230
    Anchors = [akLeft, akTop, akRight]
    Caption = 'Amazon S3 Account'
    TabOrder = 2
    object Label_AmazonS3AccountName: TXPLabel
      Left = 12
      Top = 22
      Caption = 'Account Name'
    end
    object Edit_AmazonS3AccountName: TXPEdit
      Left = 12
      Top = 38
      Width = 393
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 0
    end
    object Label_AmazonS3BucketName: TXPLabel
      Left = 12
      Top = 64
      Caption = 'Bucket'
    end
    object Edit_AmazonS3BucketName: TXPEdit
      Left = 12
      Top = 80
      Width = 190
      Height = 21
      TabOrder = 1
    end
    object Label_AmazonS3KeyPrefix: TXPLabel
      Left = 215
      Top = 64
      Caption = 'Key Prefix'
    end
    object Edit_AmazonS3KeyPrefix: TXPEdit
      Left = 215
      Top = 80
      Width = 190
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 2
    end
    object Label_AmazonS3AccessKey: TXPLabel
      Left = 12
      Top = 106
      Caption = 'AWS Access Key Id'
    end
    object Edit_AmazonS3AccessKey: TXPEdit
      Left = 12
      Top = 122
      Width = 393
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 3
    end
    object Label_AmazonS3SecretKey: TXPLabel
      Left = 12
      Top = 148
      Caption = 'AWS Secret Access Key'
    end
    object Edit_AmazonS3SecretKey: TXPEdit
      Left = 12
      Top = 164
      Width = 393
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      PasswordChar = '*'
      TabOrder = 4
    end
    object Button_AmazonS3TestConnection: TXPBitBtn
      Left = 290
      Top = 198
      Width = 115
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&Test Connection'
      TabOrder = 5
      OnClick = Button_AmazonS3TestConnectionClick
    end
  end
  object GroupBox_Access: TXPGroupBox
    Left = 12
    Top = 344
    Width = 417
    Height = 90
    Anchors = [akLeft, akTop, akRight]
    Caption = 'Access'
    TabOrder = 3
    object Label_Access: TXPLabel
      Left = 12
      Top = 20
      Width = 393
      Height = 42
      AutoSize = False
      Anchors = [akLeft, akTop, akRight]
      Caption = 'World readable Workspaces are visible to all Korvex customers.  Only tick this box if you wish to publish your content to the whole world.'
      WordWrap = True
    end
    object CheckBox_Public: TXPCheckBox
      Left = 12
      Top = 64
      Width = 200
      Caption = 'World readable'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clRed
      Font.Height = -11
      Font.Name = 'Tahoma'
      Font.Style = []
      ParentFont = False
      TabOrder = 0
    end
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 437
    Width = 441
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 4
    object Button_Ok: TXPBitBtn
      Left = 274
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
      Left = 355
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

// A box that was not found counts as unticked.
bool IsChecked(TXPCheckBox* Box) { return Box && Box->Checked(); }

// The getter is passed as a member pointer so that one function serves both keys. Text that cannot
// be unscrambled gives an empty string, never whatever was left in the output.
std::string Unscrambled(IULB_Workspace* Workspace, HRESULT (IULB_Workspace::*Getter)(BSTR*)) {
    std::string plain;
    return UnscrambleText(records::Text(Workspace, Getter), WorkspaceCredentialsKey, plain) ? plain : std::string();
}

// Removes a file when the object goes, whatever ends the test.
class TTemporaryFile {
public:
    // Takes over a path, not an open file: any stream on it has to be closed before this object
    // goes.
    explicit TTemporaryFile(std::string Path) : FPath(std::move(Path)) {}
    // An empty path means there is nothing to remove. The result of the removal is ignored, since
    // a destructor has nobody to report it to.
    ~TTemporaryFile() {
        if (!FPath.empty()) std::remove(FPath.c_str());
    }
    // A copy would remove the same path a second time, possibly while the first object still needs
    // the file.
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

}  // namespace

// Joins two 32-bit draws into one 64-bit value; the first is widened before the shift, because
// shifting a 32-bit value by 32 is undefined. The format pads with zeros, so the length is
// constant: 0x2a becomes 000000000000002a. The buffer holds those 16 digits and the terminator.
std::string NewConnectionTestObjectName() {
    std::random_device device;
    const uint64_t value = (uint64_t(device()) << 32) | uint64_t(device());
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return std::string(ConnectionTestObjectPrefix) + digits;
}

// The handlers drop the sender and forward to public methods, which can therefore be called
// without a click. They capture this, so they must not outlive the dialog.
TEditWorkspaceDialog::TEditWorkspaceDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    PublishMethod("Button_OkClick", TNotifyEvent([this](TObject*) { OkClick(); }));
    PublishMethod("Button_AmazonS3TestConnectionClick", TNotifyEvent([this](TObject*) { TestConnection(); }));
}

// The inherited step comes first, and the lookups follow it. The type given to each Find has to
// agree with the class the form text gives that control.
void TEditWorkspaceDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Edit_Name = Find<TXPEdit>("Edit_Name");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    Edit_AmazonS3AccountName = Find<TXPEdit>("Edit_AmazonS3AccountName");
    Edit_AmazonS3BucketName = Find<TXPEdit>("Edit_AmazonS3BucketName");
    Edit_AmazonS3KeyPrefix = Find<TXPEdit>("Edit_AmazonS3KeyPrefix");
    Edit_AmazonS3AccessKey = Find<TXPEdit>("Edit_AmazonS3AccessKey");
    Edit_AmazonS3SecretKey = Find<TXPEdit>("Edit_AmazonS3SecretKey");
    CheckBox_Public = Find<TXPCheckBox>("CheckBox_Public");
    Button_AmazonS3TestConnection = Find<TXPBitBtn>("Button_AmazonS3TestConnection");
    Button_Ok = Find<TXPBitBtn>("Button_Ok");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

// A null record leaves the edits and FWasPublic as they were.
void TEditWorkspaceDialog::LoadFromWorkspace(IULB_Workspace* Workspace) {
    if (!Workspace) return;
    SetEditText(Edit_Name, records::Text(Workspace, &IULB_Workspace::GetWorkspaceName));
    SetEditText(Edit_Description, records::Text(Workspace, &IULB_Workspace::GetDescription));
    // Starts at 0 so that a getter which fails without writing a value reads as not world
    // readable.
    TPortalBoolean isPublic = 0;
    Workspace->GetIsPublic(&isPublic);
    // Only the value 1 counts as world readable. The state is remembered because ConfirmPublicKeys
    // needs it after the user has changed the box.
    FWasPublic = isPublic == 1;
    if (CheckBox_Public) CheckBox_Public->SetChecked(FWasPublic);
    SetEditText(Edit_AmazonS3AccountName, records::Text(Workspace, &IULB_Workspace::GetAmazonS3AccountName));
    SetEditText(Edit_AmazonS3BucketName, records::Text(Workspace, &IULB_Workspace::GetAmazonS3BucketName));
    SetEditText(Edit_AmazonS3KeyPrefix, records::Text(Workspace, &IULB_Workspace::GetAmazonS3KeyPrefix));
    SetEditText(Edit_AmazonS3AccessKey, Unscrambled(Workspace, &IULB_Workspace::GetAmazonS3PublicKey));
    SetEditText(Edit_AmazonS3SecretKey, Unscrambled(Workspace, &IULB_Workspace::GetAmazonS3PrivateKey));
}

// A failure part way leaves the earlier fields already written, so callers pass a new or cloned
// record, not one that others are reading.
void TEditWorkspaceDialog::SaveToWorkspace(IULB_Workspace* Workspace) {
    if (!Workspace) return;
    records::SetText(Workspace, &IULB_Workspace::SetWorkspaceName, Trim(EditText(Edit_Name)));
    records::SetText(Workspace, &IULB_Workspace::SetDescription, Trim(EditText(Edit_Description)));
    // OleCheck turns a failed result into an exception, which ends the save here before any
    // account field is written.
    OleCheck(Workspace->SetIsPublic(IsChecked(CheckBox_Public) ? 1 : 0));
    records::SetText(Workspace, &IULB_Workspace::SetAmazonS3AccountName, Trim(EditText(Edit_AmazonS3AccountName)));
    records::SetText(Workspace, &IULB_Workspace::SetAmazonS3BucketName, Trim(EditText(Edit_AmazonS3BucketName)));
    records::SetText(Workspace, &IULB_Workspace::SetAmazonS3KeyPrefix, Trim(EditText(Edit_AmazonS3KeyPrefix)));
    // Uses the same key as Unscrambled; the two have to change together, or stored keys no longer
    // load.
    records::SetText(Workspace, &IULB_Workspace::SetAmazonS3PublicKey,
                     ScrambleText(EditText(Edit_AmazonS3AccessKey), WorkspaceCredentialsKey));
    records::SetText(Workspace, &IULB_Workspace::SetAmazonS3PrivateKey,
                     ScrambleText(EditText(Edit_AmazonS3SecretKey), WorkspaceCredentialsKey));
}

// Tests the trimmed text because that is what SaveToWorkspace stores: a name of three spaces is
// refused instead of being saved as an empty one.
bool TEditWorkspaceDialog::ValidateInput() {
    if (Trim(EditText(Edit_Name)).empty()) {
        ShowErrorMessage("Please enter a name.");
        return false;
    }
    if (Trim(EditText(Edit_Description)).empty()) {
        ShowErrorMessage("Please enter a description.");
        return false;
    }
    return true;
}

bool TEditWorkspaceDialog::ConfirmPublicKeys() {
    // Either key alone is enough, and neither is trimmed, in line with how they are stored: a
    // single space counts as a key.
    const bool hasKeys = !EditText(Edit_AmazonS3AccessKey).empty() || !EditText(Edit_AmazonS3SecretKey).empty();
    // On the add path nothing is loaded, so FWasPublic is still false and ticking the box with a
    // key entered leads to the question.
    if (!IsChecked(CheckBox_Public) || FWasPublic || !hasKeys) return true;
    return ConfirmWithCaption(PublicKeysQuestionCaption, PublicKeysQuestion);
}

// Validation runs first, so the question is not asked about input that would be refused anyway. If
// either step says no, the modal result stays unset and the dialog remains open with its entries.
void TEditWorkspaceDialog::OkClick() {
    if (ValidateInput() && ConfirmPublicKeys()) SetModalResult(mrOk);
}

// ValidateInput is not called, so an account can be tested before the name and description are
// filled in.
void TEditWorkspaceDialog::TestConnection() {
    // Declared outside the try so that the handler can see it. While it is not empty, an account
    // may still be cached under it and has to be removed.
    std::string guid;
    try {
        // Lives until the try block ends, so the file is there for the upload and is removed on an
        // exception too.
        TTemporaryFile file(GetTemporaryFileName());
        if (file.Path().empty()) throw Exception("No temporary file could be made for the test.");
        {
            // The inner block closes the stream, so the six bytes are written and the file is
            // released before PutFile opens it by path.
            TFileStream stream(file.Path(), fmCreate);
            const std::string line = "TEST\r\n";
            stream.Write(line.data(), int64_t(line.size()));
        }
        ComPtr<IULB_Workspace> workspace;
        LifeCycleManagerInstance()->NewWorkspace(workspace);
        if (!workspace) throw Exception("The portal cache is not available.");
        // A GUID of no real workspace, so the account cached for the test stands apart.
        guid = NewTemporaryID().ToUtf8();
        // Set before the save and the upload, so that the provider sees the temporary GUID from
        // its first use of the record.
        records::SetText(workspace.Get(), &IULB_Workspace::SetGUID, guid);
        SaveToWorkspace(workspace.Get());
        TAmazonFileProvider* provider = GetAmazonFileProvider();
        const std::string name = NewConnectionTestObjectName();
        std::string error;
        TDateTime date = 0;
        bool passed = provider->PutFile(workspace.Get(), name, file.Path(), date, error);
        // The deletion is tried only after a successful upload, so the error shown belongs to the
        // step that failed. The test passes only when both succeed.
        if (passed) passed = provider->DeleteFile(workspace.Get(), name, error);
        provider->RemoveAccount(guid);
        // Marks the account as already removed: should showing the message throw, the handler does
        // not remove it again.
        guid.clear();
        if (passed)
            ShowInformationMessage("Connection OK");
        else
            ShowErrorMessage(error);
    } catch (const std::exception& e) {
        // Reached with a GUID only when the exception came after it was made and before the normal
        // removal.
        if (!guid.empty()) GetAmazonFileProvider()->RemoveAccount(guid);
        ShowErrorMessage(e.what());
    }
}

// The result is cleared first, so Cancel returns false whatever the caller passed in. The dialog
// has no owner and is freed by hand on both the normal and the exceptional path.
bool ExecuteAddWorkspaceDialog(ComPtr<IULB_Workspace>& Workspace) {
    Workspace = nullptr;
    auto* dialog = Create<TEditWorkspaceDialog>(nullptr);
    try {
        dialog->SetCaption("Add Workspace");
        SetEditText(dialog->Edit_Name, "New Workspace");
        SetEditText(dialog->Edit_Description, "");
        if (dialog->ShowModal() == mrOk) {
            // The record is made only after OK, so a cancelled dialog creates none. If the cache
            // gives no record, the function returns false although the user pressed OK.
            LifeCycleManagerInstance()->NewWorkspace(Workspace);
            if (Workspace) {
                dialog->SaveToWorkspace(Workspace.Get());
                // Owned by its maker, as every record the module creates: so the maker may edit
                // and delete it afterwards.
                records::SetText(Workspace.Get(), &IULB_Workspace::SetOwnedByGUID,
                                 LifeCycleManagerInstance()->GetCurrentUserGUID());
            }
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return bool(Workspace);
}

bool RunEditWorkspaceDialog(const std::string& WorkspaceGUID, ComPtr<IULB_Workspace>& Workspace) {
    Workspace = nullptr;
    ComPtr<IULB_Workspace> original;
    // This reference is held while the dialog is open, so the record that was loaded is also the
    // one cloned afterwards.
    LifeCycleManagerInstance()->GetWorkspace(WideString(WorkspaceGUID), original);
    if (!original) return false;
    auto* dialog = Create<TEditWorkspaceDialog>(nullptr);
    try {
        dialog->SetCaption("Edit Workspace");
        dialog->LoadFromWorkspace(original.Get());
        if (dialog->ShowModal() == mrOk) {
            // Cloning first keeps the values of fields the dialog does not write, and the edits
            // then replace the rest. A failed clone leaves the result empty, which the caller sees
            // as false, the same as Cancel.
            Workspace = records::CloneRecord(original.Get());
            if (Workspace) dialog->SaveToWorkspace(Workspace.Get());
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return bool(Workspace);
}

}  // namespace velmora
