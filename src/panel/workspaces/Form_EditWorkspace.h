#pragma once
// The "Edit Workspace" dialog: a workspace record's name and description, its Amazon S3 account
// (account name, bucket, key prefix, access key id and secret key) and whether it is world
// readable. The keys are stored scrambled with the workspace-credentials key, untrimmed; every
// other text is trimmed. "&Test Connection" writes and deletes an object of its own under the
// account's key prefix. The dialog sends nothing: its runners hand the caller a record to send.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <string>

class TXPEdit;
class TXPCheckBox;
class TXPBitBtn;

namespace velmora {

// The object "&Test Connection" writes: the prefix and 16 random hexadecimal digits, so that no
// object of the workspace's own is ever overwritten.
inline constexpr const char* ConnectionTestObjectPrefix = "velmora-connection-test-";
std::string NewConnectionTestObjectName();

class TEditWorkspaceDialog : public TServerDialog {
public:
    explicit TEditWorkspaceDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // The record's fields into the edits, the keys unscrambled.
    void LoadFromWorkspace(IULB_Workspace* Workspace);
    // The edits into the record in the order name, description, world readable, account name,
    // bucket, key prefix, public key, private key.
    void SaveToWorkspace(IULB_Workspace* Workspace);
    // The name, then the description, must not be blank; the first failure is shown.
    bool ValidateInput();
    // Asks before a workspace holding keys becomes world readable: every reader of the record
    // can unscramble them. True when nothing is at risk or the user answered Yes.
    bool ConfirmPublicKeys();
    // Uploads and deletes a small object with the entered account and shows the outcome.
    void TestConnection();
    // Closes with OK once the input is valid and the user agreed to any risk.
    void OkClick();

    TXPEdit* Edit_Name = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPEdit* Edit_AmazonS3AccountName = nullptr;
    TXPEdit* Edit_AmazonS3BucketName = nullptr;
    TXPEdit* Edit_AmazonS3KeyPrefix = nullptr;
    TXPEdit* Edit_AmazonS3AccessKey = nullptr;
    TXPEdit* Edit_AmazonS3SecretKey = nullptr;
    TXPCheckBox* CheckBox_Public = nullptr;
    TXPBitBtn* Button_AmazonS3TestConnection = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    // Whether the record was world readable when loaded (a new record is not).
    bool FWasPublic = false;
};

// The texts the dialog shows.
inline constexpr const char* PublicKeysQuestionCaption = "World Readable Workspace";
inline constexpr const char* PublicKeysQuestion =
    "Every user who can read a world readable workspace can also recover its Amazon S3 access key "
    "and secret key, and with them read, change and delete the files in its bucket.\n\n"
    "Make this workspace world readable anyway?";

// "Add Workspace": on OK a new record made by the cache with the dialog's fields.
bool ExecuteAddWorkspaceDialog(ComPtr<IULB_Workspace>& Workspace);
// "Edit Workspace" over the snapshot's record of that GUID: on OK an edited copy; the record in
// the snapshot stays as it is. False at once when there is no such record.
bool RunEditWorkspaceDialog(const std::string& WorkspaceGUID, ComPtr<IULB_Workspace>& Workspace);

}  // namespace velmora
