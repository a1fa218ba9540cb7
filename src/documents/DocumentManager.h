#pragma once
// The document manager: the one service through which the panel and its wizards change document
// folders, documents, document revisions and their locks, and reach the stored file behind each
// revision.
//
// Every change is a chain of ULB requests sent through the lifecycle manager's wrappers with the
// manager's own caller ("TDocumentManager"). A chain's whole state is its request context: the
// requester's call data first, the record being created (creation and release), then named
// values, among them "DocumentManager_TargetRoutine", which names the step the next completion
// runs. An operation answers whether its chain started: true, and exactly one
// TDocumentManagerNotification follows; false (arguments refused, or the first request not
// sent), and none follows.
//
// The file operations (copy and upload to the working revision) run at once and report through
// the same notification before they return; the queries and file access are synchronous.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/Rt_ManualManager_PRT.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "src/documents/UploadDownloadManager.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

struct IDocumentManagerNotification : IManagerNotification {
    static constexpr GUID IID = velmora::com::MakeGuid("{B0E769A1-0D03-4402-9091-FC6D52DD2BC5}");
};
inline constexpr GUID IID_IDocumentManagerNotification = IDocumentManagerNotification::IID;

// The closing notification of a document-manager chain: Name is the error text (empty on
// success), Data the requester's user context as given, Ids the GUIDs written or named.
class TDocumentManagerNotification : public TImplements<TManagerNotification, IDocumentManagerNotification> {
public:
    using TImplements::TImplements;
    HRESULT GetName(BSTR* Name) override { return TManagerNotification::GetName(Name); }
    HRESULT GetData(IInterfaceList** Data) override { return TManagerNotification::GetData(Data); }
    HRESULT GetSuccess(bool* Success) override { return TManagerNotification::GetSuccess(Success); }
    HRESULT GetId(int32_t Index, BSTR* Id) override { return TManagerNotification::GetId(Index, Id); }
    HRESULT GetIdCount(int32_t* Count) override { return TManagerNotification::GetIdCount(Count); }
    HRESULT GetCommandId(uint8_t* CommandId) override { return TManagerNotification::GetCommandId(CommandId); }
};

namespace velmora {

// The command ids the manager's requests carry (rows of the command table).
enum TDocumentCommand : uint8_t {
    cmdCreateDocument = 22,
    cmdAddSubfolder = 23,
    cmdAddTopLevelFolder = 24,
    cmdRenameFolder = 25,
    cmdMoveFolder = 26,
    cmdDeleteFolder = 27,
    cmdEditDocumentRevision = 28,
    cmdReleaseDocumentRevision = 30,
    cmdMoveWorkingRevision = 31,
    cmdUploadToWorkingRevision = 33,
    cmdCopyToWorkingRevision = 34,
    cmdLockDocumentRevision = 36,
    cmdUnlockDocumentRevision = 37,
};

// The name every request of the manager is sent under.
inline constexpr const char* DocumentManagerCallerName = "TDocumentManager";
// The context value that names a chain's next step.
inline constexpr const char* TargetRoutineValue = "DocumentManager_TargetRoutine";

// Whether a new document's working revision is locked and opened once it exists.
enum class TEditFile : uint8_t { No, Yes };

// The lock state of a revision (GetRevisionLockState).
enum TRevisionLockState : uint8_t {
    lsLockedByMe = 0,
    lsLockedByOther = 1,
    lsUnlocked = 2,
    lsNotWorking = 3,
};

class TDocumentManagerCaller;

class TDocumentManager {
public:
    // Makes the caller (registered with the lifecycle manager) and the transfers (which load the
    // downloads list).
    TDocumentManager();
    // Disconnects the caller: completions that arrive later are dropped by the call manager.
    ~TDocumentManager();
    TDocumentManager(const TDocumentManager&) = delete;
    TDocumentManager& operator=(const TDocumentManager&) = delete;

    IPortalCaller* Caller() const;
    TUploadDownloadManager& Transfers() { return *FTransfers; }

    // ---- folders (each: the folder chain's one request)
    bool AddDocumentSubFolder(IPortalCaller* Caller, IInterfaceList* UserContext, const std::string& ParentFolderGUID,
                              const std::string& Name);
    bool AddRootDocumentFolder(IPortalCaller* Caller, IInterfaceList* UserContext, const std::string& WorkspaceGUID,
                               const std::string& Name);
    // Nothing is sent for a NewName equal to the current one in the same case.
    bool RenameDocumentFolder(IPortalCaller* Caller, IInterfaceList* UserContext, const std::string& FolderGUID,
                              const std::string& NewName);
    // To the top level: the workspace and no parent; under a folder: the parent and no workspace.
    // Refused: a move onto the folder itself, to its parent or workspace as they are, or under
    // one of its own descendants.
    bool MoveDocumentFolder(IPortalCaller* Caller, IInterfaceList* UserContext, const std::string& FolderGUID,
                            const std::string& NewWorkspaceGUID, const std::string& NewParentFolderGUID);
    bool DeleteDocumentFolder(IPortalCaller* Caller, IInterfaceList* UserContext, const std::string& FolderGUID);

    // ---- documents and revisions
    // Document and Revision come from the cache's factories, filled by the caller. FilePath: the
    // first file (empty: an empty file); with EditFile the working revision is then locked and
    // opened. Success names the new revision alone.
    bool AddDocument(IPortalCaller* Caller, IInterfaceList* UserContext, IULB_Document* Document,
                     IULB_DocumentRevision* Revision, const std::string& FilePath, TEditFile EditFile);
    // Sends Revision (a changed clone) as it is.
    bool EditDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext, IULB_DocumentRevision* Revision);
    bool MoveDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext, const std::string& RevisionGUID,
                              const std::string& NewFolderGUID);
    bool LockDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext, const std::string& RevisionGUID);
    bool UnlockDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext,
                                const std::string& EditRecordGUID);
    // NewRevision: a copy of the working revision without GUID, with the user's Title and
    // Description; it gets the next RevisionId and takes over WorkingRevisionGUID's file.
    bool ReleaseDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext,
                                 IULB_DocumentRevision* NewRevision, const std::string& WorkingRevisionGUID);
    // Synchronous; the notification comes before they return.
    bool CopyRevisionFileToWorking(IPortalCaller* Caller, IInterfaceList* UserContext,
                                   const std::string& SourceRevisionGUID, const std::string& TargetRevisionGUID);
    bool UploadWorkingRevisionFile(IPortalCaller* Caller, IInterfaceList* UserContext,
                                   const std::string& RevisionGUID, const std::string& LocalFile);

    // ---- stored files of revisions (no notification)
    // Stores LocalFile as the revision's object and records it in the file cache.
    bool UploadRevisionFile(IULB_Workspace* Workspace, const std::string& RevisionGUID, const std::string& LocalFile,
                            std::string& Error);
    // Deletes the stored object Name (a revision's GUID) of the workspace.
    bool DeleteRevisionFile(IULB_Workspace* Workspace, const std::string& Name, std::string& Error);

    // ---- queries
    // The RevisionId a release of the document gets now; empty when there is none to give.
    void GetNextRevisionId(const std::string& DocumentGUID, std::string& RevisionId);
    // The working revision (first of the history); nil when the document has no revisions.
    void GetFirstDocumentRevision(const std::string& DocumentGUID, ComPtr<IULB_DocumentRevision>& Revision);
    // The first active edit record of the revision; nil when it is not locked.
    void GetEditRecord(const std::string& WorkingRevisionGUID, ComPtr<IULB_DocumentEditRecord>& EditRecord);
    uint8_t GetRevisionLockState(const std::string& RevisionGUID);
    // The PRT contact of the lock's holder; nil when the edit record is not in the snapshot.
    void GetLockOwnerContact(const std::string& EditRecordGUID, ComPtr<IPRT_Contact>& Contact);
    // Local time; for a working revision the cached file's time when that is later.
    TDateTime GetRevisionLastModified(IULB_DocumentRevision* Revision);
    TDateTime GetCacheLastModified(const std::string& RevisionGUID);

    // ---- file access
    // The revision's file brought into the cache; LocalPath empty when that failed. When the cache
    // has no place to keep it, the reason is shown to the person once, not at every selection.
    void GetLocalRevisionFile(const std::string& RevisionGUID, bool Force, std::string& LocalPath);
    // Downloads to the default folder and opens the file in the host.
    bool OpenRevisionDocument(const std::string& RevisionGUID);
    // The host's file chooser ("Choose Document To Open") on InitialFileName; a confirmed file
    // that exists is opened in the host.
    void ChooseAndOpenDocument(const std::string& InitialFileName);
    // Downloads the documents of Root's source hierarchy into Folder, depth first; stops at the
    // first failure with Error. False with an empty Error when there is no hierarchy.
    bool DownloadHierarchyDocuments(const std::string& Folder, IULB_DItemRevision* Root, std::string& Error);
    bool DownloadRevision(const std::string& RevisionGUID, const std::string& TargetPath, std::string& Error,
                          bool ShowList);
    void GetDefaultDownloadFolder(std::string& Folder);
    void ShowDownloadsList();
    void RefreshFileCache(const std::string& WorkspaceGUID);
    void CleanUpS3Documents();

    // ---- the source tree of a schematic document
    // Every design-item revision that links Revision gets one source item per source-tree pair
    // of the sheet, in place of the source items it had, as one transaction ("Updating Source
    // Tree" dialog). Nothing runs when there is nothing to delete or add.
    void UpdateSourceTree(IULB_DocumentRevision* Revision, const std::string& SchematicFile);
    // The sheet's pairs "FullItemId,WorkspaceName" (sorted, any case, each once), read through the
    // host's schematic server; empty when the host has no sheet for the file.
    std::unique_ptr<TStringList> GetSchematicItemReferences(const std::string& SchematicFile);

    // The completion dispatcher: every completion of the manager's requests comes here.
    void HandleNotification(IPortalNotification* Notification);

private:
    // The common body of the two folder adds.
    bool AddFolder(IPortalCaller* Caller, IInterfaceList* UserContext, uint8_t CommandId, const std::string& Name,
                   const std::string& OwnerWorkspaceGUID, const std::string& ParentFolderGUID,
                   const std::string& WorkspaceGUID);

    ComPtr<TDocumentManagerCaller> FCaller;
    std::unique_ptr<TUploadDownloadManager> FTransfers;
    // The reasons GetLocalRevisionFile has shown.
    std::set<std::string> FToldFileFailures;
};

// The instance, made on first use.
TDocumentManager* GetDocumentManager();
// Frees the instance (at the host's shut-down); nothing when there is none.
void FreeDocumentManager();

}  // namespace velmora
