// ILifeCycleManager: what other host modules reach. Operations answering a result code turn an
// exception into a failure code; those without one let it pass, as their callers expect.
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/ULB_Transactions.h"
#include "src/model/ULB_Transactions_Dialog.h"

#include "platform/rtl/SysUtils.h"

using namespace velmora;

namespace {

// The temporary copy holds a reference of its own, and Detach passes that one to the caller, who
// must release it; Record keeps and later releases its own. A null Out is skipped, so the record
// simply goes away with the local pointer of the calling method.
template <class I>
void HandOut(const ComPtr<I>& Record, I** Out) {
    if (Out) *Out = ComPtr<I>(Record).Detach();
}

}  // namespace

// ---- 1-19: the queries of one view each, as the manual manager sends them

HRESULT TLifeCycleManager::GetDItemRevisionBriefDataForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                                IInterfaceList* CallData) {
    // The class name in front of the call is essential here and in the methods down to
    // GetDocumentRevisionsForSupplierItem. An unqualified call would find the TLifeCycleManager
    // method of the same name first and recurse without end. The arguments go through unread, and
    // the HRESULT comes back unchanged.
    return TManualManager_ULB::GetDItemRevisionBriefDataForCategory(CategoryGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDItemRevisionsAndDocumentRevisionsForWorkspace(BSTR WorkspaceGUID,
                                                                             TPortalDateTime DateTime,
                                                                             IPortalCaller* Caller,
                                                                             IInterfaceList* CallData) {
    // DateTime is neither checked nor converted on the way, so any limits on its range are the
    // manual manager's to apply.
    return TManualManager_ULB::GetDItemRevisionsAndDocumentRevisionsForWorkspace(WorkspaceGUID, DateTime, Caller,
                                                                                 CallData);
}

HRESULT TLifeCycleManager::GetDItemRevisionsForDItem(BSTR DItemGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetDItemRevisionsForDItem(DItemGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetParametersAndDocumentRevisionsForDItemRevision(BSTR DItemRevisionGUID,
                                                                             IPortalCaller* Caller,
                                                                             IInterfaceList* CallData) {
    return TManualManager_ULB::GetParametersAndDocumentRevisionsForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetBomParentsAndChildrenForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                                    IInterfaceList* CallData) {
    return TManualManager_ULB::GetBomParentsAndChildrenForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetSourcingForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                       IInterfaceList* CallData) {
    return TManualManager_ULB::GetSourcingForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetInventoryForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                        IInterfaceList* CallData) {
    return TManualManager_ULB::GetInventoryForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDItemRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller,
                                                             IInterfaceList* CallData) {
    return TManualManager_ULB::GetDItemRevisionsForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetAllCategoriesAndDocumentFolders(IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetAllCategoriesAndDocumentFolders(Caller, CallData);
}

HRESULT TLifeCycleManager::GetDocumentRevisionDataForDocumentFolder(BSTR DocumentFolderGUID, IPortalCaller* Caller,
                                                                    IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentRevisionDataForDocumentFolder(DocumentFolderGUID, Caller, CallData);
}

// Both GUIDs are plain BSTR values, so the compiler would accept them swapped. Keep the workspace
// first and the parent folder second, here and in the forwarded call. Which of the two counts when
// both are given is not decided at this level.
HRESULT TLifeCycleManager::GetDocumentFoldersForWorkspaceOrParentFolder(BSTR WorkspaceGUID, BSTR ParentFolderGUID,
                                                                        IPortalCaller* Caller,
                                                                        IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentFoldersForWorkspaceOrParentFolder(WorkspaceGUID, ParentFolderGUID, Caller,
                                                                            CallData);
}

HRESULT TLifeCycleManager::GetDocumentRevisionsForDocument(BSTR DocumentGUID, IPortalCaller* Caller,
                                                           IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentRevisionsForDocument(DocumentGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDocumentRevisionUsage(BSTR DocumentRevisionGUID, IPortalCaller* Caller,
                                                    IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentRevisionUsage(DocumentRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetCategoryParametersForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                            IInterfaceList* CallData) {
    return TManualManager_ULB::GetCategoryParametersForCategory(CategoryGUID, Caller, CallData);
}

// Serves both directions: Lock is passed on as a value, not turned into separate calls. Lock,
// Value and DateTime are not interpreted here, so a change to their meaning belongs in the manual
// manager.
HRESULT TLifeCycleManager::LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID,
                                                 TPortalDateTime DateTime, IPortalCaller* Caller,
                                                 IInterfaceList* CallData) {
    return TManualManager_ULB::LockDocumentRevisions(Lock, Value, DocumentRevisionGUID, DateTime, Caller, CallData);
}

HRESULT TLifeCycleManager::GetCategoriesForWorkspace(BSTR WorkspaceGUID, IPortalCaller* Caller,
                                                     IInterfaceList* CallData) {
    return TManualManager_ULB::GetCategoriesForWorkspace(WorkspaceGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetSubcategoriesAndDItemRevisionsForCategory(BSTR CategoryGUID, IPortalCaller* Caller,
                                                                        IInterfaceList* CallData) {
    return TManualManager_ULB::GetSubcategoriesAndDItemRevisionsForCategory(CategoryGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetSupplierItemsForSupplier(BSTR SupplierGUID, IPortalCaller* Caller,
                                                       IInterfaceList* CallData) {
    return TManualManager_ULB::GetSupplierItemsForSupplier(SupplierGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDocumentRevisionsForSupplierItem(BSTR SupplierItemGUID, IPortalCaller* Caller,
                                                               IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentRevisionsForSupplierItem(SupplierItemGUID, Caller, CallData);
}
// ---- 20-32, 40, 45, 46, 49 and 71: the editors' services (LifeCycleManager_Editors.cpp)

// ---- 47, 48: transactions for other modules

HRESULT TLifeCycleManager::NewTemporaryID(BSTR* ID) {
    // The velmora:: prefix selects the free function; without it the name would mean this method,
    // whose parameters do not fit. Detach gives up the local ownership of the string, so the BSTR
    // written to ID outlives the temporary and belongs to the caller.
    return SafeCallBoundary([&] { *ID = velmora::NewTemporaryID().Detach(); }, ID);
}

// Reports two separate things: the HRESULT tells whether the call itself ran through without an
// exception, and Succeeded tells how the transaction ended. A caller has to look at both, since a
// dialog that returns false is not turned into a failure code by this code.
HRESULT TLifeCycleManager::RunTransactionDialog(BSTR Caption, IInterfaceList* WriteList, IInterfaceList* DeleteList,
                                                BSTR LocalFolder, int32_t* Succeeded) {
    return SafeCallBoundary(
        [&] {
            // The outcome is kept in a local until the dialog returns. If the dialog throws, the
            // assignment below is never reached, so no success is written for a run that broke
            // off. Both texts are converted to UTF-8 on the way in; the two lists are passed as
            // they are.
            const bool success =
                velmora::RunTransactionDialog(WideString::FromBSTR(Caption).ToUtf8(), WriteList, DeleteList,
                                              WideString::FromBSTR(LocalFolder).ToUtf8());
            // A Boolean with all bits set, as the other modules read it.
            *Succeeded = success ? -1 : 0;
        },
        Succeeded);
}

// ---- 44: records that depend on a record

HRESULT TLifeCycleManager::GetDependents(IUnknown* Record, IInterfaceList* Dependents, uint8_t* Found) {
    // The search runs in the free function of the same name over this manager's index. Dependents
    // is the caller's own list and is passed straight through, so no list is created or handed out
    // here, unlike in the QueryList methods further down.
    return SafeCallBoundary(
        [&] {
            // A real bool is needed for the free function to set; the interface carries a uint8_t
            // instead, so the answer is translated to exactly 1 or 0 afterwards. Starting at false
            // makes "nothing found" the answer unless the search says otherwise.
            bool found = false;
            velmora::GetDependents(Index().get(), Record, Dependents, found);
            *Found = found ? 1 : 0;
        },
        Found);
}

// ---- 50-70: factories and readers without result codes

#define VELMORA_LCM_FACTORY(Kind)                             \
    void TLifeCycleManager::New##Kind(IULB_##Kind** Record) { \
        ComPtr<IULB_##Kind> record;                           \
        TAutoManager_ULB::New##Kind(record);                  \
        HandOut(record, Record);                              \
    }
// Each line defines one method: Category gives NewCategory(IULB_Category**), which lets
// TAutoManager_ULB::NewCategory fill a local pointer and hands that record out. A new kind needs
// the interface IULB_ plus its name, a matching method in TAutoManager_ULB and a declaration in
// TLifeCycleManager. The readers below work alike, but take a key and name the method and the
// record kind separately, because several methods read the same kind: GetCategory and
// GetCategoryByName both give a Category.
VELMORA_LCM_FACTORY(Category)
VELMORA_LCM_FACTORY(DItem)
VELMORA_LCM_FACTORY(DItemRevision)
VELMORA_LCM_FACTORY(Document)
VELMORA_LCM_FACTORY(DocumentFolder)
VELMORA_LCM_FACTORY(DocumentRevision)
VELMORA_LCM_FACTORY(DItemDocument)
VELMORA_LCM_FACTORY(BomItem)
VELMORA_LCM_FACTORY(SourceItem)
#undef VELMORA_LCM_FACTORY

#define VELMORA_LCM_READER(Reader, Kind)                             \
    void TLifeCycleManager::Reader(BSTR Key, IULB_##Kind** Record) { \
        ComPtr<IULB_##Kind> record;                                  \
        TAutoManager_ULB::Reader(WideString::FromBSTR(Key), record); \
        HandOut(record, Record);                                     \
    }
VELMORA_LCM_READER(GetCategory, Category)
VELMORA_LCM_READER(GetCategoryByName, Category)
VELMORA_LCM_READER(GetDItem, DItem)
VELMORA_LCM_READER(GetDItemRevision, DItemRevision)
VELMORA_LCM_READER(GetDItemRevisionByFullItemId, DItemRevision)
VELMORA_LCM_READER(GetDocument, Document)
VELMORA_LCM_READER(GetDocumentByDocumentId, Document)
VELMORA_LCM_READER(GetDocumentRevision, DocumentRevision)
VELMORA_LCM_READER(GetLifeCyclePhaseByName, LifeCyclePhase)
VELMORA_LCM_READER(GetWorkspace, Workspace)
VELMORA_LCM_READER(GetWorkspaceByName, Workspace)
#undef VELMORA_LCM_READER

// ---- 33-39, 41-43, 72: look-ups and queries over the model's index of the snapshot

namespace {

// Shared body of the Find methods. Find is called with the index, the name, the scope and an empty
// pointer to fill. Each function passed in must have a single overload, since TFind cannot be
// deduced from an overloaded name. What Scope means depends on that function: a workspace for most
// of them, a folder for FindSubfolderByName and FindDocumentRevisionInFolder.
template <class I, class TFind>
HRESULT FindRecord(TLifeCycleManager& Manager, BSTR Name, BSTR Scope, I** Record, TFind&& Find) {
    return SafeCallBoundary(
        [&] {
            // The record stays in a local owner until the search is over, so an exception releases
            // it instead of leaking it. When nothing matches, Detach on the empty pointer writes
            // null to the caller: a miss shows as a null record, not as an exception.
            ComPtr<I> found;
            // The raw index pointer is used only inside this one statement. Should Index() return
            // its smart pointer by value, that temporary still lives until the call is finished;
            // keeping the raw pointer in a variable would lose this guarantee.
            Find(Manager.Index().get(), WideString::FromBSTR(Name), WideString::FromBSTR(Scope), found);
            *Record = found.Detach();
        },
        Record);
}

// Counterpart of FindRecord for queries that answer many records: one key, no scope, and a list as
// the result. The list is built in a local owner and passed to the caller only at the end, who
// then has to release it.
template <class TQuery>
HRESULT QueryList(TLifeCycleManager& Manager, BSTR Key, IInterfaceList** List, TQuery&& Query) {
    return SafeCallBoundary(
        [&] {
            ComPtr<IInterfaceList> found;
            Query(Manager.Index().get(), WideString::FromBSTR(Key), found);
            // A query that leaves the pointer empty still gives the caller a list, with no entries
            // in it. Callers can therefore ask for the count right after a successful call,
            // without a check for null.
            if (!found) found = NewInterfaceList();
            *List = found.Detach();
        },
        List);
}

}  // namespace

// The name is looked for within one workspace. FindDocumentRevisionInFolder below takes the same
// kind of name but narrows the search to a folder, so the two may answer differently for one file
// name.
HRESULT TLifeCycleManager::FindDocumentRevisionByFileName(BSTR FileName, BSTR WorkspaceGUID,
                                                          IULB_DocumentRevision** DocumentRevision) {
    return FindRecord(*this, FileName, WorkspaceGUID, DocumentRevision, &velmora::FindDocumentRevisionByFileName);
}
HRESULT TLifeCycleManager::FindDocumentByID(BSTR DocumentID, BSTR WorkspaceGUID, IULB_Document** Document) {
    return FindRecord(*this, DocumentID, WorkspaceGUID, Document, &velmora::FindDocumentByID);
}
HRESULT TLifeCycleManager::FindDItemRevisionByFullID(BSTR FullItemId, BSTR WorkspaceGUID,
                                                     IULB_DItemRevision** Revision) {
    return FindRecord(*this, FullItemId, WorkspaceGUID, Revision, &velmora::FindDItemRevisionByFullID);
}
HRESULT TLifeCycleManager::FindCategoryByName(BSTR CategoryName, BSTR WorkspaceGUID, IULB_Category** Category) {
    return FindRecord(*this, CategoryName, WorkspaceGUID, Category, &velmora::FindCategoryByName);
}
HRESULT TLifeCycleManager::FindDocumentFolderByName(BSTR FolderName, BSTR WorkspaceGUID, IULB_DocumentFolder** Folder) {
    return FindRecord(*this, FolderName, WorkspaceGUID, Folder, &velmora::FindDocumentFolderByName);
}
// The second argument is the parent folder's GUID, not a workspace's as in
// FindDocumentFolderByName. Both are BSTR values and both methods give a folder, so mixing them up
// compiles and shows only in the results.
HRESULT TLifeCycleManager::FindSubfolderByName(BSTR FolderName, BSTR ParentFolderGUID, IULB_DocumentFolder** Folder) {
    return FindRecord(*this, FolderName, ParentFolderGUID, Folder, &velmora::FindSubfolderByName);
}
HRESULT TLifeCycleManager::FindDocumentRevisionInFolder(BSTR FileName, BSTR FolderGUID,
                                                        IULB_DocumentRevision** DocumentRevision) {
    return FindRecord(*this, FileName, FolderGUID, DocumentRevision, &velmora::FindDocumentRevisionInFolder);
}
// This and the next two methods differ only in the query passed on and in what the key names: a
// revision for the first two, a category for the last.
HRESULT TLifeCycleManager::GetRevisionBomChildren(BSTR RevisionGUID, IInterfaceList** Items) {
    return QueryList(*this, RevisionGUID, Items, &velmora::GetRevisionBomChildren);
}
HRESULT TLifeCycleManager::GetRevisionDocumentLinkList(BSTR RevisionGUID, IInterfaceList** Links) {
    return QueryList(*this, RevisionGUID, Links, &velmora::GetRevisionDocumentLinkList);
}
HRESULT TLifeCycleManager::GetCategoryRevisionList(BSTR CategoryGUID, IInterfaceList** Revisions) {
    return QueryList(*this, CategoryGUID, Revisions, &velmora::GetCategoryRevisionList);
}

// All three outputs belong together: the two texts are written only when Found becomes 1. Both are
// detached from their local owners, so the caller has to free them.
HRESULT TLifeCycleManager::GetWorkingRevisionOfItem(BSTR ItemId, BSTR* FullItemId, BSTR* WorkspaceName,
                                                    uint8_t* Found) {
    return SafeCallBoundary(
        [&] {
            WideString full, workspace;
            bool found = false;
            velmora::GetWorkingRevisionOfItem(Index().get(), WideString::FromBSTR(ItemId), full, workspace, found);
            // Leaves the lambda normally, so an unknown item is not an exception; the assignments
            // below are skipped, and any text already in full or workspace is freed with the
            // locals.
            if (!found) return;
            *FullItemId = full.Detach();
            *WorkspaceName = workspace.Detach();
            *Found = 1;
        },
        FullItemId, WorkspaceName, Found);
}

// Only supplies this manager's index to the free function below, which also works for code that
// holds an index but no manager. There is no SafeCallBoundary, because the bool is the answer and
// not a result code.
bool TLifeCycleManager::WorkingRevisionInFixedWorkspace(const std::string& ItemId, std::string& FullItemId,
                                                        std::string& WorkspaceName) {
    return velmora::WorkingRevisionInFixedWorkspace(Index().get(), ItemId, FullItemId, WorkspaceName);
}

// Answers true only if the item is found in the fixed workspace, the workspace itself is in the
// index, and the revision found is the working one. On true both texts are filled in; on false
// both are empty.
bool velmora::WorkingRevisionInFixedWorkspace(const TLifeCycleIndex* Index, const std::string& ItemId,
                                              std::string& FullItemId, std::string& WorkspaceName) {
    // Cleared before the first check, so that no early return leaves a caller's old texts in
    // place. ItemId must therefore not be the same string object as either output, or it would be
    // emptied before it is used.
    FullItemId.clear();
    WorkspaceName.clear();
    if (!Index || ItemId.empty()) return false;
    ComPtr<IULB_DItemRevision> revision;
    // ItemId is handed over as the full ID just as it came; no "-W" suffix is added here. A match
    // alone is not enough, as the revision found may be another than the working one; its revision
    // ID is tested below.
    FindDItemRevisionByFullID(Index, WideString(ItemId), WideString(FixedWorkspaceGUID), revision);
    // A plain pointer, unlike the revision above: no reference is released here, so it must not be
    // kept beyond the life of the index.
    IULB_Workspace* workspace = Index->Find<IULB_Workspace>(WideString(FixedWorkspaceGUID));
    // The order of the tests matters: both pointers are checked before the revision is read, and
    // || stops at the first that holds.
    if (!revision || !workspace ||
        !SameText(records::Text(revision.Get(), &IULB_DItemRevision::GetRevisionId), std::string(WorkingRevisionId)))
        return false;
    FullItemId = records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId);
    WorkspaceName = records::Text(workspace, &IULB_Workspace::GetWorkspaceName);
    return true;
}
