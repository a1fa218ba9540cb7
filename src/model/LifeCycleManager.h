#pragma once
// The lifecycle manager: the model's one object. It is the ULB cache manager every request and
// caller registration of the program goes through, answers the model's synchronous questions
// over the local snapshot, runs the model's own request chains (record requests, lifecycle
// actions), hears the host's portal events, and stands behind the export GetLifeCycleManager.
//
// A chain wraps the requester's context in a list of its own whose first item is the call data
// (the requester's caller, its context, the command id), keeps its state as named values in that
// list, and ends with exactly one TLifeCycleManagerNotification to the requester once it has
// sent a request.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "rtl/ActivatedWorkspaces.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/Rt_ManualManager_ULB.h"
#include "src/documents/AmazonS3FileProviderModel.h"
#include "src/model/LifeCycleManager_Index.h"
#include "src/model/LifeCycleManager_Interface.h"
#include "src/model/LifeCycleManager_Tables.h"

#include <string>
#include <vector>

struct ILifeCycleManagerNotification : IManagerNotification {
    static constexpr GUID IID = velmora::com::MakeGuid("{9A69A111-7EAA-4CDA-8737-CDF48AF06E64}");
};
inline constexpr GUID IID_ILifeCycleManagerNotification = ILifeCycleManagerNotification::IID;

// The closing notification of a model chain; a receiver recognises it by its interface.
class TLifeCycleManagerNotification : public TImplements<TManagerNotification, ILifeCycleManagerNotification> {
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

// The command ids the model's requests carry (rows of the command table).
enum TModelCommand : uint8_t {
    cmdAddCategory = 4,
    cmdUpdateCategory = 5,
    cmdDeleteCategory = 7,
    cmdAddDocumentLink = 10,
    cmdEditDocumentLink = 11,
    cmdReleaseNewRevision = 17,
    cmdAddSourceRelationship = 44,
    cmdEditSourceRelationship = 45,
};

// The workspace record the host's device sheets and unplaced items are looked for in.
inline constexpr const char* FixedWorkspaceGUID = "a1o200000000001AAA";

}  // namespace velmora

namespace velmora {
class TLifeCycleHostHandler;
}

class TLifeCycleManager : public TImplements<TManualManager_ULB, ILifeCycleManager>,
                          public velmora::IAmazonS3ProviderModel {
public:
    TLifeCycleManager();
    ~TLifeCycleManager() override;

    // What the module does before it lets go of its reference: the activated workspaces are
    // saved and let go and the host no longer reaches this object, so nothing but other
    // modules' references keeps it alive. Run once; the destructor runs it when it was not.
    void ReleaseHostLinks();

    // The model's index of the ULB snapshot as it is now, built again when the snapshot moved;
    // nil without a cache. Hold the pointer while reading through it.
    velmora::TLifeCycleIndexPtr Index();

    // ---- context values and the end of a chain
    static void SetContextValue(IInterfaceList* Context, const std::string& Name, const std::string& Value);
    static bool GetContextValue(IInterfaceList* Context, const std::string& Name, std::string& Value);
    // The value, empty when there is none.
    static std::string ContextValue(IInterfaceList* Context, const std::string& Name);
    static bool FindCallDataInContext(IInterfaceList* Context, ComPtr<IManagerCallData>& CallData);
    void WrapCallData(ComPtr<IInterfaceList>& Context, IPortalCaller* Caller, uint8_t CommandId);
    void NotifyFailure(IInterfaceList* Context, const std::string& Message);
    void NotifySuccessWithGUID(IInterfaceList* Context, const std::string& GUID);
    void NotifyResult(IInterfaceList* Context, IUnknown* Result);
    std::string GetCurrentUserGUID();

    // ---- host events
    // A portal event of the host: sign-in reloads the lifecycle definitions and tells the panel,
    // sign-out and a cache that became available are passed on to the panel.
    void HandleHostNotification(IUnknown* Notification);
    void ReloadLifeCycleDefinitions();
    bool IsCacheReady() override;
    TActivatedWorkspaces* ActivatedWorkspaces() const { return FActivatedWorkspaces.Get(); }

    // ---- workspace refresh (LifeCycleManager_Refresh.cpp)
    // Asks for the universe refresh of the workspace (when there is a ULB cache) and the refresh
    // of the portal contacts; both completions are broadcast to every registered caller. True
    // when the universe refresh went out.
    bool RefreshWorkspace(const std::string& WorkspaceGUID, bool Flag);
    // The contacts refresh alone; false when there is no PRT cache.
    bool RefreshContacts();
    static void UniverseRefreshed(void* Owner, BSTR Text, IResult_ULB_Records* Records,
                                  IResult_ULB_DeleteRecords* DeletedRecords, IInterfaceList* CallData);
    static void ContactsRefreshed(void* Owner, BSTR Text, IResult_GetPRT_Contacts* Contacts, IInterfaceList* CallData);

    // ---- phase and action records
    velmora::TLifeCyclePhase PhaseFromGUID(const std::string& PhaseGUID);
    std::string GetPhaseGUID(velmora::TLifeCyclePhase Phase);
    std::string GetActionGUID(velmora::TLifeCycleAction Action);
    int32_t GetPhaseIndexValue(const std::string& PhaseGUID);
    int32_t GetRevisionStatusImageIndex(IULB_DItemRevision* Revision);

    // ---- numbering
    std::string GetNextDItemID(const std::string& CategoryGUID);
    std::string GetNextItemIdFor(IULB_Category* Category);
    std::string ReserveDItemID(const std::string& Prefix, const std::string& WorkspaceGUID, int32_t Start);
    // Empty when it cannot be told; Reason then says why when an existing ID is the cause.
    std::string GetNextRevisionID(const std::string& DItemGUID, std::string* Reason = nullptr);
    const TStringList& ReservedIds() const { return FReservedIds; }

    // ---- the lifecycle action
    void ExecuteLifeCycleAction(const std::string& RevisionGUID, velmora::TLifeCycleAction Action,
                                IPortalCaller* Caller, IInterfaceList* Context);

    // ---- record requests
    void AddSourceRelationship(const std::string& RevisionGUID, IULB_SourceRelationship* Relationship,
                               IPortalCaller* Caller, IInterfaceList* Context);
    void EditSourceRelationship(IULB_SourceRelationship* Relationship, IPortalCaller* Caller, IInterfaceList* Context);
    void AddDocumentLink(const std::string& RevisionGUID, const std::string& DocumentRevisionGUID,
                         IPortalCaller* Caller, IInterfaceList* Context);
    void EditDocumentLink(const std::string& LinkGUID, const std::string& DocumentRevisionGUID, IPortalCaller* Caller,
                          IInterfaceList* Context);
    void AddCategory(IULB_Category* Category, const std::string& ParameterKindsToAdd, IPortalCaller* Caller,
                     IInterfaceList* Context);
    void UpdateCategory(IULB_Category* Category, const std::string& ParameterKindsToAdd,
                        const std::string& CategoryParametersToDelete, IPortalCaller* Caller, IInterfaceList* Context);
    void DeleteCategory(const std::string& CategoryGUID, IPortalCaller* Caller, IInterfaceList* Context);

    // ---- look-ups the fixed workspace answers
    bool WorkingRevisionInFixedWorkspace(const std::string& ItemId, std::string& FullItemId,
                                         std::string& WorkspaceName);

    // The manager behind a completion routine's Owner: the module's instance when it made the
    // request, nil when that manager was let go meanwhile (the completion is then dropped).
    static TLifeCycleManager* FromCompletionOwner(void* Owner);

    // ---- the S3 file provider's model (LifeCycleManager_FileProviderModel.cpp)
    ComPtr<IULB_Workspace> GetWorkspace(const std::string& GUID) override;
    ComPtr<IULB_DocumentRevision> GetDocumentRevision(const std::string& GUID) override;
    bool GetAllWorkspaces(TFetchCompletion Completion) override;
    bool GetAllDocumentRevisions(TFetchCompletion Completion) override;
    // The workspace requests and the fetch of all workspaces as the base sends them, except that
    // each completion first makes the S3 file provider forget the cached accounts of the
    // workspaces it brings, so the next transfer builds them from the records as they are now.
    bool AddWorkspaces(bool Wait, IInterfaceList* Records, IPortalCaller* Caller, IInterfaceList* CallData);
    bool UpdateWorkspaces(bool Wait, IInterfaceList* Records, IPortalCaller* Caller, IInterfaceList* CallData);
    bool DeleteWorkspaces(bool Wait, const WideString& GUIDs, IPortalCaller* Caller, IInterfaceList* CallData);
    bool GetAllWorkspaces(IPortalCaller* Caller, IInterfaceList* CallData);

    // ---- ILifeCycleManager
    HRESULT GetDItemRevisionBriefDataForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                 IInterfaceList* CallData) override;
    HRESULT GetDItemRevisionsAndDocumentRevisionsForWorkspace(BSTR WorkspaceGUID, TPortalDateTime DateTime,
                                                              IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetDItemRevisionsForDItem(BSTR DItemGUID, IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetParametersAndDocumentRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                              IInterfaceList* CallData) override;
    HRESULT GetBomParentsAndChildrenForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                     IInterfaceList* CallData) override;
    HRESULT GetSourcingForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                        IInterfaceList* CallData) override;
    HRESULT GetInventoryForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                         IInterfaceList* CallData) override;
    HRESULT GetDItemRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                              IInterfaceList* CallData) override;
    HRESULT GetAllCategoriesAndDocumentFolders(IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetDocumentRevisionDataForDocumentFolder(BSTR DocumentFolderGUID, IPortalCaller* Caller,
                                                     IInterfaceList* CallData) override;
    HRESULT GetDocumentFoldersForWorkspaceOrParentFolder(BSTR WorkspaceGUID, BSTR ParentFolderGUID,
                                                         IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetDocumentRevisionsForDocument(BSTR DocumentGUID, IPortalCaller* Caller,
                                            IInterfaceList* CallData) override;
    HRESULT GetDocumentRevisionUsage(BSTR DocumentRevisionGUID, IPortalCaller* Caller,
                                     IInterfaceList* CallData) override;
    HRESULT GetCategoryParametersForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                             IInterfaceList* CallData) override;
    HRESULT LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID,
                                  TPortalDateTime DateTime, IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetCategoriesForWorkspace(BSTR WorkspaceGUID, IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetSubcategoriesAndDItemRevisionsForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                         IInterfaceList* CallData) override;
    HRESULT GetSupplierItemsForSupplier(BSTR SupplierGUID, IPortalCaller* Caller, IInterfaceList* CallData) override;
    HRESULT GetDocumentRevisionsForSupplierItem(BSTR SupplierItemGUID, IPortalCaller* Caller,
                                                IInterfaceList* CallData) override;

    HRESULT FindModelFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR ModelName, BSTR ModelType,
                          BSTR* FileName) override;
    HRESULT GetItemCategoryPath(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) override;
    HRESULT GetItemCategoryPath2(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) override;
    HRESULT GetItemWorkspaceName(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* WorkspaceName, BSTR* Extra,
                                 uint8_t* Found) override;
    HRESULT FindSymbolFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* SymbolFile, BSTR* SymbolName,
                           uint8_t* Found) override;
    HRESULT FindDeviceSheetFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* FileName, uint8_t* Found) override;
    HRESULT GetItemPlacementParameters(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Parameters) override;
    HRESULT GetItemSupplierParameters(BSTR FullItemId, BSTR* Parameters) override;
    HRESULT GetDeviceSheetFile(BSTR ItemId, BSTR LibraryName, BSTR FileName, BSTR* Result) override;
    HRESULT GetItemRevisionList(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* RevisionIds,
                                uint8_t* Found) override;
    HRESULT BrowseForItemRevision(uint8_t Flag, BSTR* LibraryName, BSTR* ItemId, BSTR* SymbolName, BSTR* SymbolFile,
                                  uint8_t* Selected) override;
    HRESULT BrowseForRevisionOfItem(uint8_t Flag, BSTR LibraryName, BSTR* ItemId, BSTR* SymbolName, BSTR* SymbolFile,
                                    BSTR* RevisionState, uint8_t* Selected) override;
    HRESULT BrowseForCategory(BSTR Caption, BSTR* CategoryGUID, BSTR WorkspaceGUID, uint8_t LockWorkspace,
                              int32_t* Selected) override;
    HRESULT FindDocumentRevisionByFileName(BSTR FileName, BSTR WorkspaceGUID,
                                           IULB_DocumentRevision** DocumentRevision) override;
    HRESULT FindDocumentByID(BSTR DocumentID, BSTR WorkspaceGUID, IULB_Document** Document) override;
    HRESULT FindDItemRevisionByFullID(BSTR FullItemId, BSTR WorkspaceGUID, IULB_DItemRevision** Revision) override;
    HRESULT FindCategoryByName(BSTR CategoryName, BSTR WorkspaceGUID, IULB_Category** Category) override;
    HRESULT FindDocumentFolderByName(BSTR FolderName, BSTR WorkspaceGUID, IULB_DocumentFolder** Folder) override;
    HRESULT FindSubfolderByName(BSTR FolderName, BSTR ParentFolderGUID, IULB_DocumentFolder** Folder) override;
    HRESULT FindDocumentRevisionInFolder(BSTR FileName, BSTR FolderGUID,
                                         IULB_DocumentRevision** DocumentRevision) override;
    HRESULT FindItemByFileComment(BSTR FileName, IULB_DItem** DItem) override;
    HRESULT GetRevisionBomChildren(BSTR RevisionGUID, IInterfaceList** Items) override;
    HRESULT GetRevisionDocumentLinkList(BSTR RevisionGUID, IInterfaceList** Links) override;
    HRESULT GetCategoryRevisionList(BSTR CategoryGUID, IInterfaceList** Revisions) override;
    HRESULT GetDependents(IUnknown* Record, IInterfaceList* Dependents, uint8_t* Found) override;
    HRESULT GetActivatedWorkspaceNames(BSTR* Names) override;
    HRESULT GetNextItemId(IULB_Category* Category, BSTR* ItemId) override;
    HRESULT NewTemporaryID(BSTR* ID) override;
    HRESULT RunTransactionDialog(BSTR Caption, IInterfaceList* WriteList, IInterfaceList* DeleteList, BSTR LocalFolder,
                                 int32_t* Succeeded) override;
    HRESULT IsFileCachePath(BSTR Path, int32_t* Result) override;

    using TAutoManager_ULB::NewBomItem;
    using TAutoManager_ULB::NewCategory;
    using TAutoManager_ULB::NewDItem;
    using TAutoManager_ULB::NewDItemDocument;
    using TAutoManager_ULB::NewDItemRevision;
    using TAutoManager_ULB::NewDocument;
    using TAutoManager_ULB::NewDocumentFolder;
    using TAutoManager_ULB::NewDocumentRevision;
    using TAutoManager_ULB::NewSourceItem;
    void NewCategory(IULB_Category** Record) override;
    void NewDItem(IULB_DItem** Record) override;
    void NewDItemRevision(IULB_DItemRevision** Record) override;
    void NewDocument(IULB_Document** Record) override;
    void NewDocumentFolder(IULB_DocumentFolder** Record) override;
    void NewDocumentRevision(IULB_DocumentRevision** Record) override;
    void NewDItemDocument(IULB_DItemDocument** Record) override;
    void NewBomItem(IULB_BomItem** Record) override;
    void NewSourceItem(IULB_SourceItem** Record) override;

    using TAutoManager_ULB::GetCategory;
    using TAutoManager_ULB::GetCategoryByName;
    using TAutoManager_ULB::GetDItem;
    using TAutoManager_ULB::GetDItemRevision;
    using TAutoManager_ULB::GetDItemRevisionByFullItemId;
    using TAutoManager_ULB::GetDocument;
    using TAutoManager_ULB::GetDocumentByDocumentId;
    using TAutoManager_ULB::GetDocumentRevision;
    using TAutoManager_ULB::GetLifeCyclePhaseByName;
    using TAutoManager_ULB::GetWorkspace;
    using TAutoManager_ULB::GetWorkspaceByName;
    void GetCategory(BSTR GUID, IULB_Category** Record) override;
    void GetCategoryByName(BSTR CategoryName, IULB_Category** Record) override;
    void GetDItem(BSTR GUID, IULB_DItem** Record) override;
    void GetDItemRevision(BSTR GUID, IULB_DItemRevision** Record) override;
    void GetDItemRevisionByFullItemId(BSTR FullItemId, IULB_DItemRevision** Record) override;
    void GetDocument(BSTR GUID, IULB_Document** Record) override;
    void GetDocumentByDocumentId(BSTR DocumentID, IULB_Document** Record) override;
    void GetDocumentRevision(BSTR GUID, IULB_DocumentRevision** Record) override;
    void GetLifeCyclePhaseByName(BSTR PhaseName, IULB_LifeCyclePhase** Record) override;
    void GetWorkspace(BSTR GUID, IULB_Workspace** Record) override;
    void GetWorkspaceByName(BSTR WorkspaceName, IULB_Workspace** Record) override;

    HRESULT FindSheetWorkingRevision(BSTR FileName, BSTR* FullItemId, BSTR* WorkspaceName, BSTR* DocumentFileName,
                                     uint8_t* Found) override;
    HRESULT GetWorkingRevisionOfItem(BSTR ItemId, BSTR* FullItemId, BSTR* WorkspaceName, uint8_t* Found) override;

private:
    // The provider asks this manager for records from construction until ReleaseHostLinks.
    void HandToFileProvider();
    void TakeBackFromFileProvider();

    TStringList FReservedIds;
    velmora::TLifeCycleIndexCache FIndexCache;
    ComPtr<TActivatedWorkspaces> FActivatedWorkspaces;
    // The object the host hands its portal events to; it reaches back here only while this lives.
    ComPtr<velmora::TLifeCycleHostHandler> FHostHandler;
    bool FHostLinksReleased = false;
};

namespace velmora {

// The module's instance, made on first use; the module's reference keeps it alive.
TLifeCycleManager* LifeCycleManagerInstance();
// Drops the module's reference and forgets the instance; references of other modules keep the
// object until they go.
void FreeLifeCycleManager();

// Exact comparison of GUID texts; two empty texts are equal.
bool WideStringsEqual(const WideString& A, const WideString& B);
bool WideStringsEqual(const std::string& A, const std::string& B);
// Between the local time and the UTC times of portal records, with the zone rules in force at
// that instant (a summer date converts with summer time in winter too).
TDateTime LocalTimeToUTC(TDateTime Time);
TDateTime UTCToLocalTime(TDateTime Time);
// True when the revision whose FullItemId is ItemId (any case) in the fixed workspace exists, is
// the working revision, and the workspace record exists; FullItemId and WorkspaceName are then
// theirs. False, both empty, otherwise (an empty ItemId included).
bool WorkingRevisionInFixedWorkspace(const TLifeCycleIndex* Index, const std::string& ItemId, std::string& FullItemId,
                                     std::string& WorkspaceName);
// "Working", "Effective", "Superseded" (letters a to z folded); anything else is Superseded.
TRevisionState RevisionStateFromText(std::string_view Text);

}  // namespace velmora
