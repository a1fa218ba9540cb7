// ILifeCycleManager: what other host modules reach. Operations answering a result code turn an
// exception into a failure code; those without one let it pass, as their callers expect.
#include "src/LifeCycleManager.h"
#include "src/LifeCycleManager_Records.h"
#include "src/ULB_Transactions_Kinds.h"

#include "platform/rtl/SysUtils.h"

using namespace velmora;

namespace {

// Operations served by the model's editor services, the transaction engine and the file
// cache, which this build does not have yet.
constexpr HRESULT NotBuilt = E_NOTIMPL;

// Gives the caller a reference of its own. Copying the ComPtr adds one and Detach passes it on
// without releasing it, so the caller has to release the record, while the local ComPtr of the
// calling method gives up its own reference as usual. An empty ComPtr is handed out as null.
template <class I>
void HandOut(const ComPtr<I>& Record, I** Out) {
    // The copy is made after the test, so a null Out adds no reference that nobody would release.
    // What *Out held before is overwritten, not released.
    if (Out) *Out = ComPtr<I>(Record).Detach();
}

}  // namespace

// ---- 1-19: the queries of one view each, as the manual manager sends them

HRESULT TLifeCycleManager::GetDItemRevisionBriefDataForCategory(BSTR CategoryGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    // The class name before the call matters here and in the methods that follow: without it the
    // method would call itself without end. Arguments go on unchanged and the result code comes
    // back as the base gave it; nothing is checked or caught at this level.
    return TManualManager_ULB::GetDItemRevisionBriefDataForCategory(CategoryGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDItemRevisionsAndDocumentRevisionsForWorkspace(BSTR WorkspaceGUID, TPortalDateTime DateTime, IPortalCaller* Caller, IInterfaceList* CallData) {
    // DateTime sits between the key and the caller, unlike in the methods with just a key; it is
    // passed on without conversion.
    return TManualManager_ULB::GetDItemRevisionsAndDocumentRevisionsForWorkspace(WorkspaceGUID, DateTime, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDItemRevisionsForDItem(BSTR DItemGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetDItemRevisionsForDItem(DItemGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetParametersAndDocumentRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetParametersAndDocumentRevisionsForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetBomParentsAndChildrenForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetBomParentsAndChildrenForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetSourcingForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetSourcingForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetInventoryForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetInventoryForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDItemRevisionsForDItemRevision(BSTR DItemRevisionGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    // The key is the GUID of a revision, while GetDItemRevisionsForDItem takes that of an item.
    // Both are plain BSTR, so the compiler does not notice when a caller passes the wrong kind.
    return TManualManager_ULB::GetDItemRevisionsForDItemRevision(DItemRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetAllCategoriesAndDocumentFolders(IPortalCaller* Caller, IInterfaceList* CallData) {
    // Takes no key, so nothing in the arguments narrows the query besides Caller.
    return TManualManager_ULB::GetAllCategoriesAndDocumentFolders(Caller, CallData);
}

HRESULT TLifeCycleManager::GetDocumentRevisionDataForDocumentFolder(BSTR DocumentFolderGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentRevisionDataForDocumentFolder(DocumentFolderGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDocumentFoldersForWorkspaceOrParentFolder(BSTR WorkspaceGUID, BSTR ParentFolderGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    // Both keys are BSTR, so swapping them would compile; the order is the workspace first, then
    // the parent folder. They are forwarded as they come, and whether one of them may be empty is
    // for the base to decide.
    return TManualManager_ULB::GetDocumentFoldersForWorkspaceOrParentFolder(WorkspaceGUID, ParentFolderGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDocumentRevisionsForDocument(BSTR DocumentGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentRevisionsForDocument(DocumentGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDocumentRevisionUsage(BSTR DocumentRevisionGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentRevisionUsage(DocumentRevisionGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetCategoryParametersForCategory(BSTR CategoryGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetCategoryParametersForCategory(CategoryGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID, TPortalDateTime DateTime, IPortalCaller* Caller, IInterfaceList* CallData) {
    // Lock and Value travel ahead of the key, and neither is examined here. Keep the order of the
    // declaration when changing this call.
    return TManualManager_ULB::LockDocumentRevisions(Lock, Value, DocumentRevisionGUID, DateTime, Caller, CallData);
}

HRESULT TLifeCycleManager::GetCategoriesForWorkspace(BSTR WorkspaceGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetCategoriesForWorkspace(WorkspaceGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetSubcategoriesAndDItemRevisionsForCategory(BSTR CategoryGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetSubcategoriesAndDItemRevisionsForCategory(CategoryGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetSupplierItemsForSupplier(BSTR SupplierGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetSupplierItemsForSupplier(SupplierGUID, Caller, CallData);
}

HRESULT TLifeCycleManager::GetDocumentRevisionsForSupplierItem(BSTR SupplierItemGUID, IPortalCaller* Caller, IInterfaceList* CallData) {
    return TManualManager_ULB::GetDocumentRevisionsForSupplierItem(SupplierItemGUID, Caller, CallData);
}
// ---- 20-32, 40, 45-49, 71: not built yet; in-out arguments stay as they came

HRESULT TLifeCycleManager::FindModelFile(uint8_t, BSTR, BSTR, BSTR, BSTR, BSTR* FileName) {
    // An output has to be defined even when the result is a failure code, because a COM caller may
    // read or free it without looking at the code first. The input strings belong to the caller
    // and are not touched.
    ClearOutParams(FileName);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetItemCategoryPath(uint8_t, BSTR, BSTR, BSTR* Path) {
    ClearOutParams(Path);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetItemCategoryPath2(uint8_t, BSTR, BSTR, BSTR* Path) {
    ClearOutParams(Path);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetItemWorkspaceName(uint8_t, BSTR, BSTR, BSTR* WorkspaceName, BSTR* Extra,
                                                uint8_t* Found) {
    // The strings and the flag are cleared together, so a caller that tests just Found does not go
    // on to read leftover strings.
    ClearOutParams(WorkspaceName, Extra, Found);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindSymbolFile(uint8_t, BSTR, BSTR, BSTR* SymbolFile, BSTR* SymbolName, uint8_t* Found) {
    ClearOutParams(SymbolFile, SymbolName, Found);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindDeviceSheetFile(uint8_t, BSTR, BSTR, BSTR* FileName, uint8_t* Found) {
    ClearOutParams(FileName, Found);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetItemPlacementParameters(uint8_t, BSTR, BSTR, BSTR* Parameters) {
    ClearOutParams(Parameters);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetItemSupplierParameters(BSTR, BSTR* Parameters) {
    ClearOutParams(Parameters);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetDeviceSheetFile(BSTR, BSTR, BSTR, BSTR* Result) {
    ClearOutParams(Result);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetItemRevisionList(uint8_t, BSTR, BSTR, BSTR* RevisionIds, uint8_t* Found) {
    ClearOutParams(RevisionIds, Found);
    return NotBuilt;
}
HRESULT TLifeCycleManager::BrowseForItemRevision(uint8_t, BSTR*, BSTR*, BSTR* SymbolName, BSTR* SymbolFile,
                                                 uint8_t* Selected) {
    // The two unnamed BSTR* arguments are missing from this call on purpose: they bring the
    // caller's values in, and clearing them would lose strings the caller still owns. Just the
    // named arguments are pure outputs.
    ClearOutParams(SymbolName, SymbolFile, Selected);
    return NotBuilt;
}
HRESULT TLifeCycleManager::BrowseForRevisionOfItem(uint8_t, BSTR, BSTR*, BSTR* SymbolName, BSTR* SymbolFile,
                                                   BSTR* RevisionState, uint8_t* Selected) {
    // One in-out argument here, the unnamed BSTR*, is left as it came; the revision state counts
    // among the outputs.
    ClearOutParams(SymbolName, SymbolFile, RevisionState, Selected);
    return NotBuilt;
}
HRESULT TLifeCycleManager::BrowseForCategory(BSTR, BSTR*, BSTR, uint8_t, int32_t* Selected) {
    ClearOutParams(Selected);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindItemByFileComment(BSTR, IULB_DItem** DItem) {
    // For an interface output the cleared value is a null pointer, so a caller that releases what
    // it got does not release a stray address.
    ClearOutParams(DItem);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetActivatedWorkspaceNames(BSTR* Names) {
    ClearOutParams(Names);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetNextItemId(IULB_Category*, BSTR* ItemId) {
    ClearOutParams(ItemId);
    return NotBuilt;
}
HRESULT TLifeCycleManager::NewTemporaryID(BSTR* ID) {
    ClearOutParams(ID);
    return NotBuilt;
}
HRESULT TLifeCycleManager::RunTransactionDialog(BSTR, IInterfaceList*, IInterfaceList*, BSTR, int32_t* Succeeded) {
    // The two lists come as single pointers and so belong to the caller; Succeeded is the one
    // output.
    ClearOutParams(Succeeded);
    return NotBuilt;
}
HRESULT TLifeCycleManager::IsFileCachePath(BSTR, int32_t* Result) {
    ClearOutParams(Result);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindSheetWorkingRevision(BSTR, BSTR* FullItemId, BSTR* WorkspaceName,
                                                    BSTR* DocumentFileName, uint8_t* Found) {
    ClearOutParams(FullItemId, WorkspaceName, DocumentFileName, Found);
    return NotBuilt;
}

// ---- 44: records that depend on a record

HRESULT TLifeCycleManager::GetDependents(IUnknown* Record, IInterfaceList* Dependents, uint8_t* Found) {
    // The work runs inside SafeCallBoundary so that an exception becomes a failure code and does
    // not cross the COM interface. Found goes along as an argument because the lambda may end
    // before it has written it.
    return SafeCallBoundary(
        [&] {
            // Holds a reference for the whole search, since CollectDependents gets the bare
            // pointer.
            ComPtr<IULB_ClassInfo> snapshot;
            // The snapshot may stay empty and Record may be null. Both are tested before
            // CollectDependents, so neither null reaches it; such a call ends with Found at 0 and
            // counts as nothing found, not as an error.
            GetClassInfo(snapshot);
            bool found = Record && snapshot && CollectDependents(snapshot.Get(), Record, Dependents);
            *Found = found ? 1 : 0;
        },
        Found);
}

// ---- 50-70: factories and readers without result codes

#define VELMORA_LCM_FACTORY(Kind)                                   \
    void TLifeCycleManager::New##Kind(IULB_##Kind** Record) {       \
        ComPtr<IULB_##Kind> record;                                 \
        TAutoManager_ULB::New##Kind(record);                        \
        HandOut(record, Record);                                    \
    }
// This line defines NewCategory(IULB_Category**). Kind forms both the method name and the
// interface name, so a new entry needs a base method and an interface that fit. With no result
// code an exception goes through to the caller, and the local ComPtr releases the record on the
// way. The readers further down follow the same path but name method and interface apart, as
// GetCategoryByName also yields a Category; a record that stays empty is handed out as null.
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

#define VELMORA_LCM_READER(Reader, Kind)                                 \
    void TLifeCycleManager::Reader(BSTR Key, IULB_##Kind** Record) {     \
        ComPtr<IULB_##Kind> record;                                      \
        TAutoManager_ULB::Reader(WideString::FromBSTR(Key), record);     \
        HandOut(record, Record);                                         \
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

// ---- 33-39, 41-43, 72: look-ups and queries over the snapshot
// PENDING: served by the snapshot look-up and query units once they are in.

HRESULT TLifeCycleManager::FindDocumentRevisionByFileName(BSTR, BSTR, IULB_DocumentRevision** DocumentRevision) {
    ClearOutParams(DocumentRevision);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindDocumentByID(BSTR, BSTR, IULB_Document** Document) {
    ClearOutParams(Document);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindDItemRevisionByFullID(BSTR, BSTR, IULB_DItemRevision** Revision) {
    ClearOutParams(Revision);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindCategoryByName(BSTR, BSTR, IULB_Category** Category) {
    ClearOutParams(Category);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindDocumentFolderByName(BSTR, BSTR, IULB_DocumentFolder** Folder) {
    ClearOutParams(Folder);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindSubfolderByName(BSTR, BSTR, IULB_DocumentFolder** Folder) {
    ClearOutParams(Folder);
    return NotBuilt;
}
HRESULT TLifeCycleManager::FindDocumentRevisionInFolder(BSTR, BSTR, IULB_DocumentRevision** DocumentRevision) {
    ClearOutParams(DocumentRevision);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetRevisionBomChildren(BSTR, IInterfaceList** Items) {
    // Items is a pointer to a list pointer: the list itself is the output here, while in the
    // queries with CallData the caller brings the list.
    ClearOutParams(Items);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetRevisionDocumentLinkList(BSTR, IInterfaceList** Links) {
    ClearOutParams(Links);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetCategoryRevisionList(BSTR, IInterfaceList** Revisions) {
    ClearOutParams(Revisions);
    return NotBuilt;
}
HRESULT TLifeCycleManager::GetWorkingRevisionOfItem(BSTR ItemId, BSTR* FullItemId, BSTR* WorkspaceName,
                                                    uint8_t* Found) {
    // All three outputs are given to the boundary, since the lambda writes none of them when the
    // look-up fails or throws.
    return SafeCallBoundary(
        [&] {
            std::string full, workspace;
            // Finding no working revision is an ordinary outcome: the lambda returns without an
            // exception and leaves the outputs alone.
            if (!WorkingRevisionInFixedWorkspace(WideString::FromBSTR(ItemId).ToUtf8(), full, workspace)) return;
            // Both strings are built before either is detached. If the second allocation throws,
            // the destructor frees the first and no output holds half a result. Detach then passes
            // ownership to the caller, who has to free both strings, and Found is set last.
            WideString fullText(full), workspaceText(workspace);
            *FullItemId = fullText.Detach();
            *WorkspaceName = workspaceText.Detach();
            *Found = 1;
        },
        FullItemId, WorkspaceName, Found);
}

// Looks for revisions in one fixed workspace whose full item ID equals ItemId, takes the last one,
// and accepts it only if its revision ID is the working one. The result is true with both strings
// filled, or false with both empty.
bool TLifeCycleManager::WorkingRevisionInFixedWorkspace(const std::string& ItemId, std::string& FullItemId,
                                                        std::string& WorkspaceName) {
    // Cleared before the first return, so strings the caller has used before do not look like a
    // result.
    FullItemId.clear();
    WorkspaceName.clear();
    // An empty ID would compare equal to a revision whose full item ID is empty.
    if (ItemId.empty()) return false;
    ComPtr<IULB_ClassInfo> snapshot;
    GetClassInfo(snapshot);
    auto revisions = records::Select<IULB_DItemRevision>(
        snapshot.Get(), &IULB_ClassInfo::GetDItemRevisionsCount, &IULB_ClassInfo::GetDItemRevisionsItem,
        [&](IULB_DItemRevision* Revision) {
            // The workspace GUID must match exactly, letter case included, whereas SameText
            // ignores case for the item ID: "abc-1" finds "ABC-1".
            return records::Text(Revision, &IULB_DItemRevision::GetOwnerWorkspaceGUID) == FixedWorkspaceGUID &&
                   SameText(records::Text(Revision, &IULB_DItemRevision::GetFullItemId), ItemId);
        });
    ComPtr<IULB_Workspace> workspace;
    // The qualified name picks the base's reader, which fills a ComPtr, over this class's own
    // GetWorkspace with its BSTR key and raw output pointer.
    TAutoManager_ULB::GetWorkspace(WideString(FixedWorkspaceGUID), workspace);
    // Must come before back(), which is undefined on an empty vector. A workspace that cannot be
    // read also ends the search, because its name is half of the answer.
    if (revisions.empty() || !workspace) return false;
    // The last match in the order of Select decides alone: with three matches the third is tested,
    // and if it is not the working revision the answer is false, whatever the first two are. The
    // bare pointer stays valid as long as revisions holds the record.
    IULB_DItemRevision* revision = revisions.back().Get();
    if (!SameText(records::Text(revision, &IULB_DItemRevision::GetRevisionId), std::string(WorkingRevisionId)))
        return false;
    // Read from the record and not copied from ItemId, so the caller gets the stored spelling:
    // asked for "abc-1", it receives "ABC-1" if that is what the record has.
    FullItemId = records::Text(revision, &IULB_DItemRevision::GetFullItemId);
    WorkspaceName = records::Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName);
    return true;
}
