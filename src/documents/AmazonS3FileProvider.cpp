/*
 * Transfers, deletes and moves S3 objects for workspaces, and sorts the objects of one legacy
 * account into the accounts of their owners. A call for a workspace's object gets the account from
 * GetAccount, which caches by GUID, builds the key with MakeObjectKey, and sends its request over
 * a connection of its own. StartCleanUp chains two fetches, workspaces before revisions, and the
 * second portal answer leads to RunCleanUp, which finds owners' accounts through the same cache.
 * The shared instance takes the default model when it is made; a model set later reaches it only
 * through SetModel.
 */
#include "src/documents/AmazonS3FileProvider.h"

#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_Scrambler.h"
#include "src/documents/AmazonS3HostFeedback.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/AmazonS3Settings.h"
#include "src/documents/AmazonS3Soap.h"
#include "src/documents/UploadFileStream.h"

namespace velmora {

namespace {

// The getter's class is a parameter of its own, so a getter that the record's interface inherits
// from a base fits too. A failed HRESULT leaves through OleCheck as an exception, so an empty
// result means that the field itself was empty.
template <class TRecord, class TOwner>
std::string FieldText(TRecord* record, HRESULT (TOwner::*getter)(BSTR*)) {
    BSTR value = nullptr;
    OleCheck((record->*getter)(&value));
    return WideString::Adopt(value).ToUtf8();
}

// Shows the host's hourglass for a scope, also when it is left by an exception.
class THostCursorScope {
public:
    THostCursorScope() { BeginHostCursor(crHourGlass); }
    ~THostCursorScope() { EndHostCursor(); }
    // A copy would call EndHostCursor a second time for a single BeginHostCursor.
    THostCursorScope(const THostCursorScope&) = delete;
    THostCursorScope& operator=(const THostCursorScope&) = delete;
};

// With the reason "timeout", "CopyObject failed" becomes "CopyObject failed: timeout"; with an
// empty reason it stays without a dangling colon.
std::string WithReason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + ": " + reason;
}

// Null before the first GetAmazonFileProvider and again after FreeAmazonFileProvider.
std::unique_ptr<TAmazonFileProvider> Instance;
// Not owned. It outlives Instance, so a provider made after a release starts with the same model.
IAmazonS3ProviderModel* DefaultModel = nullptr;

TReleaseRoutineRegistrar ReleaseRegistrar(TReleaseStep::FreeAmazonFileProvider, "FreeAmazonFileProvider",
                                          &FreeAmazonFileProvider);

}  // namespace

// ---- Accounts and keys ---------------------------------------------------------------------

bool TAmazonWorkspaceAccount::AssignFromFields(const std::string& AccountName, const std::string& PrivateKey,
                                               const std::string& PublicKey, const std::string& Bucket,
                                               const std::string& Prefix, const std::string& GUID) {
    // Prefix and GUID may be empty: the legacy account of the clean-up has no GUID, and without a
    // prefix the key is the bare name.
    if (AccountName.empty() || PrivateKey.empty() || PublicKey.empty() || Bucket.empty()) return false;
    // Both keys are unscrambled into locals first, so a failure on the second one cannot leave the
    // account with a mix of old and new credentials.
    std::string accessKeyId, secretKey;
    if (!UnscrambleText(PublicKey, WorkspaceCredentialsKey, accessKeyId) ||
        !UnscrambleText(PrivateKey, WorkspaceCredentialsKey, secretKey)) {
        return false;
    }
    Name = AccountName;
    SecretKey = secretKey;
    AccessKeyId = accessKeyId;
    KeyPrefix = Prefix;
    BucketName = Bucket;
    WorkspaceGUID = GUID;
    return true;
}

bool TAmazonWorkspaceAccount::AssignFromWorkspace(IULB_Workspace* Workspace) {
    if (!Workspace) return false;
    // Read in this order, stopping at the first empty one.
    const std::string accountName = FieldText(Workspace, &IULB_Workspace::GetAmazonS3AccountName);
    if (accountName.empty()) return false;
    const std::string privateKey = FieldText(Workspace, &IULB_Workspace::GetAmazonS3PrivateKey);
    if (privateKey.empty()) return false;
    const std::string publicKey = FieldText(Workspace, &IULB_Workspace::GetAmazonS3PublicKey);
    if (publicKey.empty()) return false;
    const std::string bucket = FieldText(Workspace, &IULB_Workspace::GetAmazonS3BucketName);
    if (bucket.empty()) return false;
    // Prefix and GUID are read only once the four required fields are known to be filled, and are
    // passed on even when empty.
    return AssignFromFields(accountName, privateKey, publicKey, bucket,
                            FieldText(Workspace, &IULB_Workspace::GetAmazonS3KeyPrefix),
                            FieldText(Workspace, &IULB_Workspace::GetGUID));
}

// With the prefix "ulb-document-revisions" and the name "G1" the key is
// "ulb-document-revisions/G1"; with UsePrefix false it is "G1".
std::string MakeObjectKey(const TAmazonAccount& Account, const std::string& Name, bool UsePrefix) {
    return UsePrefix ? JoinKeyPrefix(Account.KeyPrefix, Name) : Name;
}

// Undoes MakeObjectKey for names without a separator: "ulb-document-revisions/G1" gives "G1". The
// clean-up depends on this to get from a key to its revision.
std::string ObjectNameFromKey(const std::string& Key) { return KeyNamePart(Key); }

// ---- The provider ----------------------------------------------------------------------------

TAmazonFileProvider::TAmazonFileProvider()
    : FSettings(ReadAmazonS3Settings()), FOperationFeedback(&HostAmazonS3Feedback()) {}

TAmazonFileProvider::~TAmazonFileProvider() {
    // From the last account to the first.
    while (!FAccounts.empty()) FAccounts.erase(std::prev(FAccounts.end()));
}

// A fresh connection for each request keeps LastError and LocalError tied to that request. The
// feedback is the one set at this moment, so a later SetOperationFeedback does not reach a
// connection already made.
std::unique_ptr<TAmazonConnection> TAmazonFileProvider::NewConnection() const {
    return std::make_unique<TAmazonConnection>(FOperationFeedback);
}

// The record's GUID is read on every call, but its credentials only on a cache miss. Changed
// credentials therefore take effect only after RemoveAccount has dropped the entry.
TAmazonWorkspaceAccount* TAmazonFileProvider::GetAccount(IULB_Workspace* Workspace) {
    if (!Workspace) return nullptr;
    const std::string guid = FieldText(Workspace, &IULB_Workspace::GetGUID);
    if (const auto it = FAccounts.find(guid); it != FAccounts.end()) return it->second.get();
    auto account = std::make_unique<TAmazonWorkspaceAccount>();
    if (!account->AssignFromWorkspace(Workspace)) return nullptr;
    // AssignFromWorkspace leaves the settings alone, so they must be filled in here before the
    // account is cached; PutFile takes its canned access from them.
    account->Settings = FSettings;
    // The map holds the account by pointer, so the returned address stays valid while other
    // accounts are added. It ends with RemoveAccount for this GUID or with the provider.
    return FAccounts.emplace(guid, std::move(account)).first->second.get();
}

void TAmazonFileProvider::RemoveAccount(const std::string& WorkspaceGUID) { FAccounts.erase(WorkspaceGUID); }

void TAmazonFileProvider::GetObjectKey(IULB_Workspace* Workspace, const std::string& Name, bool UsePrefix,
                                       std::string& Key) {
    const TAmazonWorkspaceAccount* account = GetAccount(Workspace);
    Key = account ? MakeObjectKey(*account, Name, UsePrefix) : std::string();
}

int TAmazonFileProvider::GetFile(bool /*Force*/, IULB_Workspace* Workspace, const std::string& Name,
                                 const std::string& LocalPath, TDateTime& Date, std::string& Error,
                                 const TS3FetchedFile& Fetched, int* LocalError) {
    // Cleared before the first early return, so a caller never reads a stale errno after a failure
    // that had nothing to do with writing.
    if (LocalError) *LocalError = 0;
    TAmazonWorkspaceAccount* account = GetAccount(Workspace);
    if (!account || LocalPath.empty()) return 0;
    const std::string key = MakeObjectKey(*account, Name, true);
    // Empty for a bare file name, in which case there is no folder to make. A refusal and an
    // exception from ForceDirectories both end in 0 below.
    const std::string folder = ExtractFileDir(LocalPath);
    try {
        if (!folder.empty() && !ForceDirectories(folder)) return 0;
    } catch (const Exception&) {
        return 0;
    }
    auto connection = NewConnection();
    // The request works on a copy, so a failed download leaves the caller's Date unchanged.
    TDateTime modified = Date;
    // The bytes go to a temporary file that replaces LocalPath only once they have all arrived.
    if (S3GetObjectToFile(*connection, *account, account->BucketName, key, LocalPath, modified, FolderFreeSpace,
                          Fetched) / 100 != 2) {
        // Reached for any status outside 200 to 299, because the integer division gives 2 only for
        // those: 204 / 100 is 2, 404 / 100 is 4.
        Error = WithReason("Get from AmazonS3 failed", connection->LastError());
        if (LocalError) *LocalError = connection->LocalError();
        return 0;
    }
    Date = modified;
    return 1;
}

bool TAmazonFileProvider::PutFile(IULB_Workspace* Workspace, const std::string& Name, const std::string& LocalPath,
                                  TDateTime& Date, std::string& Error, std::unique_ptr<TUploadFileStream>* Sent) {
    if (LocalPath.empty() || !FileExists(LocalPath)) return false;
    TAmazonWorkspaceAccount* account = GetAccount(Workspace);
    if (!account) {
        Error = InvalidAccountText;
        return false;
    }
    const std::string key = MakeObjectKey(*account, Name, true);
    // Declared outside the try block because the upload reads from it and, after a success, the
    // caller may take it over.
    std::unique_ptr<TUploadFileStream> source;
    try {
        // Checked before any request: a FIFO would hold the UI thread until someone writes into
        // it and a device (a link to /dev/zero) reads as no bytes, and either would replace the
        // stored object with nothing. A file that changes while it is sent fails the upload
        // before its last byte, so the stored object stays as it was.
        source = std::make_unique<TUploadFileStream>(LocalPath);
    } catch (const Exception& e) {
        // A file that exists but cannot be read is a failed upload like any other.
        Error = WithReason("Put to AmazonS3 failed", e.Message());
        return false;
    }
    auto connection = NewConnection();
    TDateTime date = Date;
    // The access setting comes from the cached account, not from FSettings, so it is the one in
    // force when the account was built.
    if (!S3PutObject(*connection, *account, account->BucketName, key, account->Settings.CannedAccess, *source, date)) {
        Error = WithReason("Put to AmazonS3 failed", connection->LastError());
        return false;
    }
    Date = date;
    // Handed over only after a stored upload. On a failure the stream is destroyed on return and
    // Sent keeps what it held.
    if (Sent) *Sent = std::move(source);
    return true;
}

bool TAmazonFileProvider::DeleteFile(IULB_Workspace* Workspace, const std::string& Name, std::string& Error) {
    Error.clear();
    TAmazonWorkspaceAccount* account = GetAccount(Workspace);
    if (!account) {
        Error = InvalidAccountText;
        return false;
    }
    auto connection = NewConnection();
    if (S3DeleteObject(*connection, *account, account->BucketName, MakeObjectKey(*account, Name, true))) return true;
    Error = connection->LastError().empty() ? "Unspecified Error" : connection->LastError();
    return false;
}

// Null means that there is no account. A failed listing still returns a bucket, so a non-null
// result does not prove that the listing is complete.
std::unique_ptr<TAmazonBucket> TAmazonFileProvider::ListWorkspaceBucket(IULB_Workspace* Workspace) {
    TAmazonWorkspaceAccount* account = GetAccount(Workspace);
    if (!account) return nullptr;
    auto bucket = std::make_unique<TAmazonBucket>(account->BucketName);
    bucket->SetFeedback(FOperationFeedback);
    THostCursorScope cursor;
    // The "/" delimiter keeps the listing to one level, unlike the " " that RunCleanUp uses to
    // reach into subfolders.
    bucket->List(*account, "/");
    return bucket;
}

// A move is a copy followed by a delete, in that order, so a failed copy leaves the source in
// place. The copy request is made with Source's account; Dest supplies only the bucket and the
// key.
bool TAmazonFileProvider::MoveObject(TAmazonWorkspaceAccount& Source, TAmazonWorkspaceAccount& Dest,
                                     const std::string& Name, std::string& Error) {
    Error.clear();
    auto connection = NewConnection();
    const std::string sourceKey = MakeObjectKey(Source, Name, true);
    if (!S3CopyObject(*connection, Source, Source.BucketName, sourceKey, Dest.BucketName,
                      MakeObjectKey(Dest, Name, true))) {
        Error = WithReason("CopyObject failed", connection->LastError());
        return false;
    }
    // False from here means that the copy already exists and only the source could not be removed;
    // the text in Error tells the two cases apart.
    return DeleteUnusedObject(Source, sourceKey, Error);
}

// Takes a complete key, where DeleteFile takes a name and adds the prefix itself.
bool TAmazonFileProvider::DeleteUnusedObject(TAmazonWorkspaceAccount& Account, const std::string& Key,
                                             std::string& Error) {
    Error.clear();
    auto connection = NewConnection();
    if (S3DeleteObject(*connection, Account, Account.BucketName, Key)) return true;
    Error = "Failed to delete unused S3 file: " +
            (connection->LastError().empty() ? std::string("Unspecified Error") : connection->LastError());
    return false;
}

// ---- The clean-up run ------------------------------------------------------------------------

void TAmazonFileProvider::StartCleanUp() {
    if (!FModel) return;
    // The lambda tests the weak pointer before it touches the provider, since a fetch may complete
    // after the provider has been freed. When the model has no cache, the completion never runs
    // and the clean-up simply does not start.
    FModel->GetAllWorkspaces([alive = std::weak_ptr<int>(FAlive), this](const std::string& text) {
        if (!alive.expired()) OnWorkspacesFetched(text);
    });
}

void TAmazonFileProvider::OnWorkspacesFetched(const std::string& Text) {
    // The run works on the snapshot that the portal's answers refresh, not on the cache's copy.
    if (SameText(Text, "Cache results") || !FModel) return;
    // The revisions are asked for only now so that both sets are refreshed before RunCleanUp looks
    // up a revision and then its owner workspace. FModel was tested again above because SetModel
    // may have cleared it while the first fetch was under way.
    FModel->GetAllDocumentRevisions([alive = std::weak_ptr<int>(FAlive), this](const std::string& text) {
        if (!alive.expired()) OnRevisionsFetched(text);
    });
}

void TAmazonFileProvider::OnRevisionsFetched(const std::string& Text) {
    // The completion runs for the cache's copy as well as for the portal's answer; without this
    // test the clean-up would also run on the older data.
    if (SameText(Text, "Cache results")) return;
    // The run ends inside a completion of the cache, which must not see an exception: a log
    // that cannot be written or a record that cannot be read ends it with a message instead.
    try {
        RunCleanUp();
    } catch (const Exception& e) {
        ShowErrorMessage("Clean Up S3 Documents: " + e.Message());
    }
}

// Lists the legacy store once, then decides object by object whether to keep, move or delete. A
// failed move or delete is logged and the loop goes on; an exception ends the run and is shown by
// OnRevisionsFetched.
void TAmazonFileProvider::RunCleanUp() {
    if (!FModel) return;
    const TAmazonS3CleanUpSettings stored = ReadAmazonS3CleanUpSettings();
    TAmazonWorkspaceAccount legacy;
    if (!legacy.AssignFromFields(stored.AccountName, stored.PrivateKey, stored.PublicKey, stored.BucketName,
                                 LegacyKeyPrefix, "")) {
        ShowErrorMessage("The clean-up of S3 documents needs the storage account of the former shared store "
                         "in the settings (" + AmazonS3SettingsKey() + "\\CleanUp).");
        return;
    }
    // AssignFromFields does not set these, and the account is used directly rather than through
    // GetAccount, so they are copied here before the first request.
    legacy.Settings = FSettings;

    const std::string folder = GetUserPreferenceFolder();
    ForceDirectories(folder);
    const std::string logPath = IncludeTrailingPathDelimiter(folder) + CleanUpLogName;
    const std::string contentsPath = IncludeTrailingPathDelimiter(folder) + BucketContentsLogName;
    TStringList log, contents;

    // Delimiter " ": every key under the legacy prefix, subfolders included.
    TAmazonBucket listing(legacy.BucketName);
    listing.SetFeedback(FOperationFeedback);
    // A listing cut short would make objects look unplaced or already moved: stop before any
    // move or delete, and before the logs would claim a run over an empty or partial store.
    if (!listing.List(legacy, " ")) {
        const std::string reason = listing.GetLastError().empty() ? "Unspecified Error" : listing.GetLastError();
        ShowErrorMessage("Clean Up S3 Documents: the listing of bucket \"" + legacy.BucketName +
                         "\" failed: " + reason);
        return;
    }

    // Shared by all iterations; MoveObject and DeleteUnusedObject clear it before they do anything
    // else.
    std::string error;
    // The listing is not refreshed while objects move, so look-ups and modification times below
    // reflect the store as it was before the first change.
    for (int i = 0; i < listing.Count(); ++i) {
        const TAmazonStoredObject& object = *listing.GetObject(i);
        const std::string& key = object.Key;
        // Added before any filtering, so the contents file also names folders and objects that are
        // left alone.
        contents.Add(key);
        if (object.Kind == okFolder) continue;
        const std::string revisionGUID = ObjectNameFromKey(key);
        const ComPtr<IULB_DocumentRevision> revision = FModel->GetDocumentRevision(revisionGUID);
        // Empty both without a revision and without an owner; the branches below test the revision
        // first to log the right reason.
        const std::string owner =
            revision ? FieldText(revision.Get(), &IULB_DocumentRevision::GetOwnerWorkspaceGUID) : std::string();
        // An object that this snapshot cannot place is left alone: the snapshot shows only what
        // this user may see, and the object may well belong to a revision of someone else's.
        if (!revision) {
            log.Add("WARNING " + key + ": kept because document revision " + revisionGUID +
                    " does not exist in this snapshot.");
        } else if (owner.empty()) {
            log.Add("WARNING " + key + ": kept because document revision " + revisionGUID +
                    " does not have an owner workspace.");
        } else {
            // Only objects directly under the legacy prefix go on. For "ulb-document-revisions/G1"
            // the slash is at 22 and the folder is the prefix itself; for
            // "ulb-document-revisions/W1/G1" the folder ends in "/W1", so the object is skipped
            // without a log line.
            const size_t slash = key.rfind('/');
            const std::string keyFolder = slash == std::string::npos ? std::string() : key.substr(0, slash);
            if (SameText(keyFolder, legacy.KeyPrefix)) {
                const std::string guid = FieldText(revision.Get(), &IULB_DocumentRevision::GetGUID);
                const std::string filename = FieldText(revision.Get(), &IULB_DocumentRevision::GetFilename);
                // An owner workspace that the snapshot lacks gives a null pointer, which
                // GetAccount answers with null, so that case and an unusable account share one log
                // line.
                TAmazonWorkspaceAccount* dest = GetAccount(FModel->GetWorkspace(owner).Get());
                if (!dest) {
                    log.Add("ERROR " + guid + ": could not get account for workspace " + owner);
                    continue;
                }
                const std::string destKey = MakeObjectKey(*dest, guid, true);
                // The keys are equal when the workspace's prefix is the legacy one. Within one
                // bucket, a move onto the same key would end by deleting the object just copied.
                if (key == destKey) continue;
                // Three outcomes follow: no such key, move; a copy at least as new, delete the
                // legacy object; an older copy, move again. With the legacy object from 10:00, a
                // copy from 10:05 or 10:00 leads to the delete and one from 09:00 to the move.
                const TAmazonStoredObject* found = listing.FindObject(destKey);
                if (!found) {
                    log.Add("DEBUG " + guid + ": document revision will be renamed from " + key + " to " + destKey);
                    // MoveObject rebuilds the source key from the legacy prefix and this GUID
                    // instead of taking the listed key, so it fits only objects directly under
                    // that prefix.
                    if (!MoveObject(legacy, *dest, guid, error)) {
                        log.Add("ERROR " + guid + ": error renaming S3 path for " + filename + " - " + error);
                    }
                } else if (found->LastModified >= object.LastModified) {
                    log.Add("DEBUG " + key + ": will be deleted because the S3 path has already been renamed.");
                    if (!DeleteUnusedObject(legacy, key, error)) log.Add("ERROR " + key + ": " + error);
                } else {
                    log.Add("DEBUG " + guid + ": document revision " + filename +
                            " will be copied because it has been modified.");
                    if (!MoveObject(legacy, *dest, guid, error)) {
                        log.Add("ERROR " + guid + ": error copying S3 object for " + filename + " - " + error);
                    }
                }
            }
        }
        // Saves the log so far at indexes 0, 100, 200 and so on, so an interrupted run still
        // leaves a record. Iterations that end in a continue do not get here.
        if (i % 100 == 0) log.SaveToFile(logPath);
    }
    // Writes the entries added since the last periodic save. The contents file is written only
    // here, so a run ended by an exception does not update it.
    log.SaveToFile(logPath);
    contents.SaveToFile(contentsPath);
    ShowInformationMessage("Check the log file: " + logPath);
}

// ---- The singleton ---------------------------------------------------------------------------

void SetDefaultProviderModel(IAmazonS3ProviderModel* Model) { DefaultModel = Model; }

IAmazonS3ProviderModel* DefaultProviderModel() { return DefaultModel; }

TAmazonFileProvider* GetAmazonFileProvider() {
    if (!Instance) {
        Instance = std::make_unique<TAmazonFileProvider>();
        // Set only when the instance is made; a later SetDefaultProviderModel does not change an
        // existing provider.
        Instance->SetModel(DefaultModel);
    }
    return Instance.get();
}

// Ends every pointer obtained from GetAmazonFileProvider or GetAccount, so callers should fetch
// them anew instead of keeping them.
void FreeAmazonFileProvider() { Instance.reset(); }

}  // namespace velmora
