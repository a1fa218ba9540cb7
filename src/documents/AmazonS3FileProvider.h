#pragma once
// The one service through which the module reaches the S3 objects of document revisions. Each
// workspace's storage account (credentials, bucket, key prefix) is built from its workspace
// record and cached under the workspace's GUID; an object is named after the document revision's
// GUID under the workspace's key prefix. The clean-up run moves the objects of the former shared
// store into the bucket of each revision's owner workspace.
#include "platform/com/ComPtr.h"
#include "platform/rtl/DateTime.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3FileProviderModel.h"
#include "src/documents/AmazonS3Rest.h"

#include <map>
#include <memory>
#include <string>

namespace velmora {

class TUploadFileStream;

class TAmazonWorkspaceAccount : public TAmazonAccount {
public:
    std::string WorkspaceGUID;
    std::string BucketName;

    // Reads the account name, private key, public key and bucket name of the record and answers
    // false at the first empty one, leaving the account as it was; otherwise unscrambles the
    // keys and fills every field. Settings are not touched.
    bool AssignFromWorkspace(IULB_Workspace* Workspace);
    // The same from the texts a workspace record holds (keys scrambled).
    bool AssignFromFields(const std::string& AccountName, const std::string& PrivateKey, const std::string& PublicKey,
                          const std::string& BucketName, const std::string& KeyPrefix, const std::string& GUID);
};

// KeyPrefix, one "/" unless it ends with one, and Name, when UsePrefix and there is a prefix;
// otherwise Name alone.
std::string MakeObjectKey(const TAmazonAccount& Account, const std::string& Name, bool UsePrefix);
// The part of a key after its last "/", "\" or ":"; the whole key when it has none.
std::string ObjectNameFromKey(const std::string& Key);

// Why a workspace's objects cannot be reached: its record holds no usable account.
inline constexpr const char* InvalidAccountText = "Invalid Amazon account for workspace.";
// The prefix of the former shared store's keys.
inline constexpr const char* LegacyKeyPrefix = "ulb-document-revisions";
// The files the clean-up run writes into the user's preference folder.
inline constexpr const char* CleanUpLogName = "RenameS3Documents.log";
inline constexpr const char* BucketContentsLogName = "BucketContents.log";

class TAmazonFileProvider : public TAmazonManager {
public:
    // Reads the storage settings (ReadAmazonS3Settings) and shows its conversations in the host.
    TAmazonFileProvider();
    ~TAmazonFileProvider() override;

    // The lifecycle model the provider asks for workspaces and revisions; nil: none.
    void SetModel(IAmazonS3ProviderModel* Model) { FModel = Model; }
    IAmazonS3ProviderModel* Model() const { return FModel; }
    // The settings every account built from now on gets.
    const TAmazonS3Settings& Settings() const { return FSettings; }
    void SetSettings(const TAmazonS3Settings& Settings) { FSettings = Settings; }
    // Where the conversations show status, progress and errors (nil: nowhere).
    void SetOperationFeedback(IAmazonS3Feedback* Feedback) { FOperationFeedback = Feedback; }

    // The cached account of the workspace, or one built from its record and cached; nil for a
    // nil workspace or a record without a usable account (nothing cached then). The provider
    // owns it.
    TAmazonWorkspaceAccount* GetAccount(IULB_Workspace* Workspace);
    // Forgets the cached account of that GUID (exact match); the next use reads the record anew.
    void RemoveAccount(const std::string& WorkspaceGUID);
    int AccountCount() const { return int(FAccounts.size()); }
    // Empty when the workspace has no usable account.
    void GetObjectKey(IULB_Workspace* Workspace, const std::string& Name, bool UsePrefix, std::string& Key);

    // Downloads the object of Name to LocalPath: 1 when it arrived, else 0. A failed download
    // leaves an existing file as it was; its Error is "Get from AmazonS3 failed" and the reason.
    // Without an account, or when LocalPath's folder cannot be made, 0 with Error untouched.
    // The download is always unconditional, whatever Force says. Fetched: what the caller that
    // takes the file further asks of the fetch (its bytes' digest, no flush of its own). LocalError,
    // when given, is the errno of a failure to write LocalPath's side of it
    // (TAmazonConnection::LocalError): 0 when it failed otherwise.
    int GetFile(bool Force, IULB_Workspace* Workspace, const std::string& Name, const std::string& LocalPath,
                TDateTime& Date, std::string& Error, const TS3FetchedFile& Fetched = {}, int* LocalError = nullptr);
    // Uploads LocalPath as the object of Name, Date then the server's date. False with Error
    // untouched for a missing file, InvalidAccountText for a record without a usable account;
    // "Put to AmazonS3 failed" and the reason when the file cannot be read or the upload fails.
    // When Sent is given, a stored upload hands over the open file it sent, so that what was
    // stored can be taken from it rather than from whatever the name leads to by then.
    bool PutFile(IULB_Workspace* Workspace, const std::string& Name, const std::string& LocalPath, TDateTime& Date,
                 std::string& Error, std::unique_ptr<TUploadFileStream>* Sent = nullptr);
    // Deletes the object of Name; a key already gone counts as deleted. Otherwise false with
    // the reason, "Unspecified Error" when the service gives none.
    bool DeleteFile(IULB_Workspace* Workspace, const std::string& Name, std::string& Error);
    // The objects directly under the workspace's key prefix; nil without an account. A failed
    // listing has been shown to the user and leaves what was listed before it.
    std::unique_ptr<TAmazonBucket> ListWorkspaceBucket(IULB_Workspace* Workspace);

    // Starts the clean-up run: all workspaces and then all document revisions are fetched, and
    // the portal's answer to the second runs RunCleanUp. Nothing without a model or cache.
    void StartCleanUp();
    // Moves the objects of the former shared store into the bucket of each revision's owner
    // workspace; see RunCleanUp in the source for what is logged and what is left alone.
    void RunCleanUp();
    // Copies the object of Name from Source's to Dest's bucket and prefix, then deletes the source.
    bool MoveObject(TAmazonWorkspaceAccount& Source, TAmazonWorkspaceAccount& Dest, const std::string& Name,
                    std::string& Error);
    bool DeleteUnusedObject(TAmazonWorkspaceAccount& Account, const std::string& Key, std::string& Error);

private:
    void OnWorkspacesFetched(const std::string& Text);
    void OnRevisionsFetched(const std::string& Text);
    std::unique_ptr<TAmazonConnection> NewConnection() const;

    std::map<std::string, std::unique_ptr<TAmazonWorkspaceAccount>> FAccounts;
    IAmazonS3ProviderModel* FModel = nullptr;
    TAmazonS3Settings FSettings;
    IAmazonS3Feedback* FOperationFeedback;
    // Completions of a clean-up's fetches that arrive after the provider is gone find this expired.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// The model a provider made from now on starts with (the lifecycle manager while it lives), so
// one made again after a shut-down of the provider alone still reaches the snapshot.
void SetDefaultProviderModel(IAmazonS3ProviderModel* Model);
IAmazonS3ProviderModel* DefaultProviderModel();

// The one provider, made on first use.
TAmazonFileProvider* GetAmazonFileProvider();
// Frees the provider (at the host's shut-down); the next use makes a new one.
void FreeAmazonFileProvider();

}  // namespace velmora
