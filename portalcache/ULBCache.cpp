// The ULB cache: the snapshot of a workspace library, its records' factories, look-ups, writes,
// fetches and the queries of one view each.
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalRequests.h"

namespace velmora::portalcache {

namespace {

// The kind index of a record name, looked up once per operation.
#define VELMORA_ULB_KIND(Record)                        \
    static const int kind = KindIndex(#Record);         \
    (void)kind

// Adapts the ULB interface methods to helpers that work by kind: a method supplies its kind index,
// operation name or service tag, and the helper does the rest. The class declares no data members,
// so its own code keeps no state besides the static kind index in each generated method. Macros
// produce the factories, writes, fetches of whole kinds and look-ups; the queries are written out
// because their result types differ. LifeCycleStage, LifeCyclePhase and LifeCycleAction get their
// GetAll methods beside the kind list, so that list cannot hold them too without defining those
// methods twice.
class TULBCache : public TLibraryObject<IManualCache_ULB, IAutoCache_ULB, IAutoCache_Abstract> {
public:

    // Types and Flag pass through unchanged; the TService::ULB tag is what ties the shared routine
    // to this library, here and in the snapshot methods that follow.
    HRESULT RefreshTypes(BSTR Types, TPortalBoolean Flag) override { return RefreshTypesOf(TService::ULB, Types, Flag); }
    HRESULT GetClassInfo(IULB_ClassInfo** Snapshot) override { return ContainerOf(TService::ULB, Snapshot); }
    HRESULT GetSnapshotVersion(int64_t* Version) override { return SnapshotVersionOf(TService::ULB, Version); }
    // Unlike its neighbours this call passes no service tag, so the arguments do not tell the
    // helper which library is asking.
    HRESULT IsCacheReady(TPortalBoolean* Ready) override { return CacheReady(Ready); }

// The two macro arguments play different parts: Name only forms the method's name, while Record
// forms both the interface type and the string the kind index is found by. VELMORA_ULB_NEW(DItem,
// ULB_DItem) becomes NewDItem(IULB_DItem**), which runs KindIndex("ULB_DItem") on its first call
// and keeps the result in a function static. Renaming a record type therefore also changes the
// string that is looked up.
#define VELMORA_ULB_NEW(Name, Record)                          \
    HRESULT New##Name(I##Record** Record) override {           \
        VELMORA_ULB_KIND(Record);                              \
        return NewRecordOf(kind, Record);                      \
    }
    // The order of these lines is free, because a virtual method's slot is fixed by the interface
    // that declares it and not by the class that overrides it. The override in the macro makes the
    // compiler reject a Name or Record that matches no method of the interfaces, so a new kind has
    // to be declared there first.
    VELMORA_ULB_NEW(LifeCycleStage, ULB_LifeCycleStage)
    VELMORA_ULB_NEW(LifeCyclePhase, ULB_LifeCyclePhase)
    VELMORA_ULB_NEW(LifeCycleAction, ULB_LifeCycleAction)
    VELMORA_ULB_NEW(PhaseChange, ULB_PhaseChange)
    VELMORA_ULB_NEW(ActionCheckItem, ULB_ActionCheckItem)
    VELMORA_ULB_NEW(PhaseChangeCheckItem, ULB_PhaseChangeCheckItem)
    VELMORA_ULB_NEW(Workspace, ULB_Workspace)
    VELMORA_ULB_NEW(Category, ULB_Category)
    VELMORA_ULB_NEW(DItem, ULB_DItem)
    VELMORA_ULB_NEW(DItemRevision, ULB_DItemRevision)
    VELMORA_ULB_NEW(Document, ULB_Document)
    VELMORA_ULB_NEW(DItemParameter, ULB_DItemParameter)
    VELMORA_ULB_NEW(CategoryParameter, ULB_CategoryParameter)
    VELMORA_ULB_NEW(ParameterKind, ULB_ParameterKind)
    VELMORA_ULB_NEW(DocumentRevision, ULB_DocumentRevision)
    VELMORA_ULB_NEW(DItemDocument, ULB_DItemDocument)
    VELMORA_ULB_NEW(BomItem, ULB_BomItem)
    VELMORA_ULB_NEW(SourceItem, ULB_SourceItem)
    VELMORA_ULB_NEW(Location, ULB_Location)
    VELMORA_ULB_NEW(InventoryItem, ULB_InventoryItem)
    VELMORA_ULB_NEW(Supplier, ULB_Supplier)
    VELMORA_ULB_NEW(SupplierItem, ULB_SupplierItem)
    VELMORA_ULB_NEW(SupplierItemDocument, ULB_SupplierItemDocument)
    VELMORA_ULB_NEW(SourceRelationship, ULB_SourceRelationship)
    VELMORA_ULB_NEW(Quote, ULB_Quote)
    VELMORA_ULB_NEW(QuoteItem, ULB_QuoteItem)
    VELMORA_ULB_NEW(PurchaseOrder, ULB_PurchaseOrder)
    VELMORA_ULB_NEW(PurchaseOrderItem, ULB_PurchaseOrderItem)
    VELMORA_ULB_NEW(DocumentFolder, ULB_DocumentFolder)
    VELMORA_ULB_NEW(DocumentEditRecord, ULB_DocumentEditRecord)
    VELMORA_ULB_NEW(PermissionData, ULB_PermissionData)

#define VELMORA_ULB_ADD_DEF(I, Kinds, Record)                                                                      \
    HRESULT Add##Kinds(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,                   \
                       TPortalAddUpdateCallback Callback, void* Owner) override {                                \
        VELMORA_ULB_KIND(Record);                                                                                  \
        return SubmitAdd(kind, "Add" #Kinds, Wait, Records, CallData, Callback, Owner);                           \
    }
#define VELMORA_ULB_UPDATE_DEF(I, Kinds, Record)                                                                   \
    HRESULT Update##Kinds(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,                \
                          TPortalAddUpdateCallback Callback, void* Owner) override {                             \
        VELMORA_ULB_KIND(Record);                                                                                  \
        return SubmitUpdate(kind, "Update" #Kinds, Wait, Records, CallData, Callback, Owner);                     \
    }
#define VELMORA_ULB_DELETE_DEF(I, Kinds, Record)                                                                   \
    HRESULT Delete##Kinds(TPortalBoolean Wait, BSTR GUIDs, IInterfaceList* CallData, TPortalDeleteCallback Callback, \
                          void* Owner) override {                                                                \
        VELMORA_ULB_KIND(Record);                                                                                  \
        return SubmitDelete(kind, "Delete" #Kinds, Wait, GUIDs, CallData, Callback, Owner);                       \
    }
#define VELMORA_ULB_FETCH_DEF(I, Kinds, Record)                                                                    \
    HRESULT GetAll##Kinds(IInterfaceList* CallData, TPortalCallbackOf<IResult_GetULB_##Kinds> Callback,           \
                          void* Owner) override {                                                                \
        VELMORA_ULB_KIND(Record);                                                                                  \
        return SubmitFetch<IResult_GetULB_##Kinds>(0, FetchAll(kind, "GetAll" #Kinds), Callback, Owner, CallData); \
    }
    VELMORA_ULB_CACHE_KINDS(VELMORA_ULB_ADD_DEF)
    VELMORA_ULB_CACHE_KINDS(VELMORA_ULB_UPDATE_DEF)
    VELMORA_ULB_CACHE_KINDS(VELMORA_ULB_DELETE_DEF)
    VELMORA_ULB_FETCH_DEF(_, LifeCycleStages, ULB_LifeCycleStage)
    VELMORA_ULB_FETCH_DEF(_, LifeCyclePhases, ULB_LifeCyclePhase)
    VELMORA_ULB_FETCH_DEF(_, LifeCycleActions, ULB_LifeCycleAction)
    VELMORA_ULB_CACHE_KINDS(VELMORA_ULB_FETCH_DEF)

#define VELMORA_ULB_RESERVED(Position) \
    HRESULT Reserved##Position() override { return E_NOTIMPL; }
#define VELMORA_ULB_LOOKUP(Name, Record)                               \
    HRESULT Get##Name(BSTR GUID, I##Record** Record) override {        \
        VELMORA_ULB_KIND(Record);                                      \
        return LookupRecord(kind, GUID, Record);                       \
    }
#define VELMORA_ULB_LOOKUP_KEY(Name, Key, Record)                      \
    HRESULT Get##Name(BSTR Key, I##Record** Record) override {         \
        VELMORA_ULB_KIND(Record);                                      \
        return LookupRecordByKey(kind, Key, Record);                   \
    }
    HRESULT GetSnapshotChangeCount(int64_t Since, int64_t* Count) override {
        // The caller asks here for a count and then for single changes by Index from
        // GetSnapshotChange. Both take Since, and a count obtained for one Since says nothing
        // about the indexes that belong to another.
        return SnapshotChangeCountOf(TService::ULB, Since, Count);
    }
    HRESULT GetSnapshotChange(int64_t Since, int64_t Index, int32_t* Change, int32_t* List, int32_t* Position,
                              IPRT_Object** Record) override {
        // Change, List, Position and Record are all outputs of one call. This method does not
        // itself compare Index with the count; it passes both Since and Index on as they came.
        return SnapshotChangeOf(TService::ULB, Since, Index, Change, List, Position, Record);
    }
    // Two kinds of look-up alternate here: by GUID through LookupRecord, and by one other text
    // through LookupRecordByKey. The middle argument of the KEY macro only names the parameter and
    // does not choose a field. GetDItemByItemId, for example, passes on the kind index and the
    // text in DItemId, but never the word "DItemId", so which field counts as the key has to
    // follow from the kind. The RESERVED lines fill interface methods that answer E_NOTIMPL, and
    // they must stay as long as the interfaces declare them.
    VELMORA_ULB_LOOKUP(LifeCyclePhase, ULB_LifeCyclePhase)
    VELMORA_ULB_LOOKUP_KEY(LifeCyclePhaseByName, PhaseName, ULB_LifeCyclePhase)
    VELMORA_ULB_LOOKUP(LifeCycleStage, ULB_LifeCycleStage)
    VELMORA_ULB_LOOKUP_KEY(LifeCycleStageByName, StageName, ULB_LifeCycleStage)
    VELMORA_ULB_LOOKUP(LifeCycleAction, ULB_LifeCycleAction)
    VELMORA_ULB_LOOKUP_KEY(LifeCycleActionByName, ActionName, ULB_LifeCycleAction)
    VELMORA_ULB_LOOKUP(PhaseChange, ULB_PhaseChange)
    VELMORA_ULB_LOOKUP(ActionCheckItem, ULB_ActionCheckItem)
    VELMORA_ULB_LOOKUP(PhaseChangeCheckItem, ULB_PhaseChangeCheckItem)
    VELMORA_ULB_RESERVED(156)
    VELMORA_ULB_LOOKUP(Workspace, ULB_Workspace)
    VELMORA_ULB_LOOKUP_KEY(WorkspaceByName, WorkspaceName, ULB_Workspace)
    VELMORA_ULB_LOOKUP(Category, ULB_Category)
    VELMORA_ULB_LOOKUP_KEY(CategoryByName, CategoryName, ULB_Category)
    VELMORA_ULB_LOOKUP(DItem, ULB_DItem)
    VELMORA_ULB_LOOKUP_KEY(DItemByItemId, DItemId, ULB_DItem)
    VELMORA_ULB_LOOKUP(DItemRevision, ULB_DItemRevision)
    VELMORA_ULB_LOOKUP_KEY(DItemRevisionByFullItemId, FullItemId, ULB_DItemRevision)
    VELMORA_ULB_LOOKUP(Document, ULB_Document)
    VELMORA_ULB_LOOKUP_KEY(DocumentByDocumentId, DocumentID, ULB_Document)
    VELMORA_ULB_LOOKUP(CategoryParameter, ULB_CategoryParameter)
    VELMORA_ULB_RESERVED(168)
    VELMORA_ULB_LOOKUP(DItemParameter, ULB_DItemParameter)
    VELMORA_ULB_RESERVED(170)
    VELMORA_ULB_LOOKUP(ParameterKind, ULB_ParameterKind)
    VELMORA_ULB_LOOKUP_KEY(ParameterKindByParameterId, ParameterId, ULB_ParameterKind)
    VELMORA_ULB_LOOKUP(DocumentRevision, ULB_DocumentRevision)
    VELMORA_ULB_RESERVED(174)
    VELMORA_ULB_LOOKUP(DItemDocument, ULB_DItemDocument)
    VELMORA_ULB_RESERVED(176)
    VELMORA_ULB_LOOKUP(BomItem, ULB_BomItem)
    VELMORA_ULB_RESERVED(178)
    VELMORA_ULB_LOOKUP(SourceItem, ULB_SourceItem)
    VELMORA_ULB_RESERVED(180)
    VELMORA_ULB_LOOKUP(Location, ULB_Location)
    VELMORA_ULB_LOOKUP_KEY(LocationByName, LocationName, ULB_Location)
    VELMORA_ULB_LOOKUP(InventoryItem, ULB_InventoryItem)
    VELMORA_ULB_RESERVED(184)
    VELMORA_ULB_LOOKUP(Supplier, ULB_Supplier)
    VELMORA_ULB_LOOKUP_KEY(SupplierByName, SupplierName, ULB_Supplier)
    VELMORA_ULB_LOOKUP(SupplierItem, ULB_SupplierItem)
    VELMORA_ULB_RESERVED(188)
    VELMORA_ULB_LOOKUP(SupplierItemDocument, ULB_SupplierItemDocument)
    VELMORA_ULB_RESERVED(190)
    VELMORA_ULB_LOOKUP(SourceRelationship, ULB_SourceRelationship)
    VELMORA_ULB_RESERVED(192)
    VELMORA_ULB_LOOKUP(Quote, ULB_Quote)
    VELMORA_ULB_RESERVED(194)
    VELMORA_ULB_LOOKUP(QuoteItem, ULB_QuoteItem)
    VELMORA_ULB_RESERVED(196)
    VELMORA_ULB_LOOKUP(PurchaseOrder, ULB_PurchaseOrder)
    VELMORA_ULB_LOOKUP(PurchaseOrderItem, ULB_PurchaseOrderItem)
    VELMORA_ULB_LOOKUP(DocumentFolder, ULB_DocumentFolder)
    VELMORA_ULB_RESERVED(200)
    VELMORA_ULB_LOOKUP(DocumentEditRecord, ULB_DocumentEditRecord)
    VELMORA_ULB_RESERVED(202)
    VELMORA_ULB_LOOKUP(PermissionData, ULB_PermissionData)
    VELMORA_ULB_RESERVED(204)

    // --- the queries ---

    template <class... P>
    static HRESULT Query(TFetch fetch, std::type_identity_t<TPortalCallbackOf<P...>> callback, void* owner,
                         IInterfaceList* callData) {
        // Common path of the queries below. The type_identity_t around the callback keeps P from
        // being deduced, so P is exactly the list the caller spells out and the callback is
        // converted to fit it. TFetch carries no result types, so the compiler cannot tell whether
        // a fetch produces the results P names. A change to a query's results must therefore be
        // made in the fetch builder, the P list and the callback type together, in the same order.
        return SubmitFetch<P...>(0, std::move(fetch), callback, owner, callData);
    }
    // Makes a string of its own from the caller's BSTR. By COM's rules an input BSTR belongs to
    // the caller, who may free it once the call returns, so a fetch that outlives the call must
    // not keep the pointer. The view is taken from a temporary, which lives until the copy is
    // complete.
    static std::u16string Text(BSTR text) { return std::u16string(WideString::FromBSTR(text).View()); }

    // One category's data arrives as five results in a single callback, with the revisions first
    // and the items they belong to second.
    HRESULT GetDItemRevisionBriefDataForCategory(
        BSTR CategoryGUID,
        TPortalCallbackOf<IResult_GetULB_DItemRevisions, IResult_GetULB_DItems, IResult_GetULB_DItemDocuments,
                          IResult_GetULB_DocumentRevisions, IResult_GetULB_InventoryItems>
            Callback,
        void* Owner, IInterfaceList* CallData) override {
        // The type list repeats the callback's list in the signature. Swapping two entries in one
        // of them alone would make the two callback types disagree.
        return Query<IResult_GetULB_DItemRevisions, IResult_GetULB_DItems, IResult_GetULB_DItemDocuments,
                     IResult_GetULB_DocumentRevisions, IResult_GetULB_InventoryItems>(
            QueryBriefDataForCategory(Text(CategoryGUID)), Callback, Owner, CallData);
    }
    // Has the first four results of the category query above but no inventory, and is keyed by
    // workspace instead of category. Its extra DateTime stands last in the signature, after
    // CallData.
    HRESULT GetDItemRevisionsAndDocumentRevisionsForWorkspace(
        BSTR WorkspaceGUID,
        TPortalCallbackOf<IResult_GetULB_DItemRevisions, IResult_GetULB_DItems, IResult_GetULB_DItemDocuments,
                          IResult_GetULB_DocumentRevisions>
            Callback,
        void* Owner, IInterfaceList* CallData, TPortalDateTime DateTime) override {
        // DateTime is handed to the fetch builder without conversion or check, so the meaning of a
        // zero or early time is decided there and not here.
        return Query<IResult_GetULB_DItemRevisions, IResult_GetULB_DItems, IResult_GetULB_DItemDocuments,
                     IResult_GetULB_DocumentRevisions>(
            QueryRevisionsAndDocumentsForWorkspace(Text(WorkspaceGUID), DateTime), Callback, Owner, CallData);
    }
    // The simplest form of a query: one GUID in, one result type out. It is the pattern to copy
    // for a new query with a single result.
    HRESULT GetDItemRevisionsForDItem(BSTR DItemGUID, TPortalCallbackOf<IResult_GetULB_DItemRevisions> Callback,
                                      void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_DItemRevisions>(QueryRevisionsForDItem(Text(DItemGUID)), Callback, Owner, CallData);
    }
    // The GUID here is that of a revision, not of an item. Links come before what they lead to:
    // the item's document links are third, the document revisions fourth and the documents
    // themselves last.
    HRESULT GetParametersAndDocumentRevisionsForDItemRevision(
        BSTR DItemRevisionGUID,
        TPortalCallbackOf<IResult_GetULB_DItemParameters, IResult_GetULB_ParameterKinds, IResult_GetULB_DItemDocuments,
                          IResult_GetULB_DocumentRevisions, IResult_GetULB_Documents>
            Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_DItemParameters, IResult_GetULB_ParameterKinds, IResult_GetULB_DItemDocuments,
                     IResult_GetULB_DocumentRevisions, IResult_GetULB_Documents>(
            QueryParametersAndDocumentsForRevision(Text(DItemRevisionGUID)), Callback, Owner, CallData);
    }
    // Parents and children come back through the same two results, so a receiver has to tell the
    // two directions apart from the BOM items themselves; the callback has no separate slot for
    // each.
    HRESULT GetBomParentsAndChildrenForDItemRevision(
        BSTR DItemRevisionGUID, TPortalCallbackOf<IResult_GetULB_BomItems, IResult_GetULB_DItemRevisions> Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_BomItems, IResult_GetULB_DItemRevisions>(QueryBomForRevision(Text(DItemRevisionGUID)),
                                                                             Callback, Owner, CallData);
    }
    // Six results follow the chain from the revision outwards: source relationships, supplier
    // items, suppliers, then the supplier items' document links, the document revisions and the
    // documents. With GetDocumentRevisionUsage this is the longest list in the class, and three of
    // the six types also occur in the supplier item query near the end.
    HRESULT GetSourcingForDItemRevision(
        BSTR DItemRevisionGUID,
        TPortalCallbackOf<IResult_GetULB_SourceRelationships, IResult_GetULB_SupplierItems, IResult_GetULB_Suppliers,
                          IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions,
                          IResult_GetULB_Documents>
            Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_SourceRelationships, IResult_GetULB_SupplierItems, IResult_GetULB_Suppliers,
                     IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions, IResult_GetULB_Documents>(
            QuerySourcingForRevision(Text(DItemRevisionGUID)), Callback, Owner, CallData);
    }
    // The locations come along as a second result, so a receiver can resolve the places of the
    // inventory items without a further request.
    HRESULT GetInventoryForDItemRevision(
        BSTR DItemRevisionGUID, TPortalCallbackOf<IResult_GetULB_InventoryItems, IResult_GetULB_Locations> Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_InventoryItems, IResult_GetULB_Locations>(
            QueryInventoryForRevision(Text(DItemRevisionGUID)), Callback, Owner, CallData);
    }
    // Starts from one revision, whereas GetDItemRevisionsForDItem starts from the item. The items
    // come first and the revisions second, the reverse of the category and workspace queries, so a
    // callback written for those cannot be reused by position.
    HRESULT GetDItemRevisionsForDItemRevision(
        BSTR DItemRevisionGUID, TPortalCallbackOf<IResult_GetULB_DItems, IResult_GetULB_DItemRevisions> Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_DItems, IResult_GetULB_DItemRevisions>(
            QueryRevisionsForRevision(Text(DItemRevisionGUID)), Callback, Owner, CallData);
    }
    // The only query here without a GUID or other filter, so its builder takes no argument. One
    // request replaces a separate GetAll call for each of the two kinds.
    HRESULT GetAllCategoriesAndDocumentFolders(
        TPortalCallbackOf<IResult_GetULB_Categories, IResult_GetULB_DocumentFolders> Callback, void* Owner,
        IInterfaceList* CallData) override {
        return Query<IResult_GetULB_Categories, IResult_GetULB_DocumentFolders>(QueryCategoriesAndFolders(), Callback,
                                                                                Owner, CallData);
    }
    // Documents come first and their revisions second. The order is the other way round in the
    // queries that start from an item revision.
    HRESULT GetDocumentRevisionDataForDocumentFolder(
        BSTR DocumentFolderGUID, TPortalCallbackOf<IResult_GetULB_Documents, IResult_GetULB_DocumentRevisions> Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_Documents, IResult_GetULB_DocumentRevisions>(
            QueryDocumentsForFolder(Text(DocumentFolderGUID)), Callback, Owner, CallData);
    }
    HRESULT GetDocumentFoldersForWorkspaceOrParentFolder(BSTR WorkspaceGUID, BSTR ParentFolderGUID,
                                                         TPortalCallbackOf<IResult_GetULB_DocumentFolders> Callback,
                                                         void* Owner, IInterfaceList* CallData) override {
        // Both GUIDs are converted and passed on every time. This method does not choose between
        // workspace and parent folder; the builder receives the two texts and makes that choice.
        return Query<IResult_GetULB_DocumentFolders>(
            QueryFoldersForWorkspaceOrParent(Text(WorkspaceGUID), Text(ParentFolderGUID)), Callback, Owner, CallData);
    }
    // The edit records travel with the revisions in one callback, so a receiver can match the two
    // without a second request whose answer might describe a later state.
    HRESULT GetDocumentRevisionsForDocument(
        BSTR DocumentGUID, TPortalCallbackOf<IResult_GetULB_DocumentRevisions, IResult_GetULB_DocumentEditRecords> Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_DocumentRevisions, IResult_GetULB_DocumentEditRecords>(
            QueryRevisionsForDocument(Text(DocumentGUID)), Callback, Owner, CallData);
    }
    // Looks the other way along the links: from a document revision to whatever uses it. The first
    // three results cover use by items, the last three use by supplier items, and both halves
    // arrive in the same callback.
    HRESULT GetDocumentRevisionUsage(
        BSTR DocumentRevisionGUID,
        TPortalCallbackOf<IResult_GetULB_DItemRevisions, IResult_GetULB_DItemDocuments, IResult_GetULB_DItems,
                          IResult_GetULB_SupplierItems, IResult_GetULB_SupplierItemDocuments, IResult_GetULB_Suppliers>
            Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_DItemRevisions, IResult_GetULB_DItemDocuments, IResult_GetULB_DItems,
                     IResult_GetULB_SupplierItems, IResult_GetULB_SupplierItemDocuments, IResult_GetULB_Suppliers>(
            QueryDocumentRevisionUsage(Text(DocumentRevisionGUID)), Callback, Owner, CallData);
    }
    // The parameter kinds accompany the category's parameters in the same way as in the query for
    // an item revision's parameters.
    HRESULT GetCategoryParametersForCategory(
        BSTR CategoryGUID, TPortalCallbackOf<IResult_GetULB_CategoryParameters, IResult_GetULB_ParameterKinds> Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_CategoryParameters, IResult_GetULB_ParameterKinds>(
            QueryCategoryParameters(Text(CategoryGUID)), Callback, Owner, CallData);
    }
    // A lock request travels as a fetch like the queries around it, not through SubmitUpdate, and
    // its answer is a result of edit records. DateTime stands before the callback here, not at the
    // end as in the workspace query.
    HRESULT LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID,
                                  TPortalDateTime DateTime, TPortalCallbackOf<IResult_GetULB_DocumentEditRecords> Callback,
                                  void* Owner, IInterfaceList* CallData) override {
        // TPortalBoolean is reduced to a C++ bool by comparing with zero, so 1 and -1 both mean
        // lock and only 0 means the opposite. Value goes through unchanged.
        return Query<IResult_GetULB_DocumentEditRecords>(
            QueryLockDocumentRevision(Lock != 0, Value, Text(DocumentRevisionGUID), DateTime), Callback, Owner, CallData);
    }
    // Covers the categories of one workspace and leaves out the document folders that
    // GetAllCategoriesAndDocumentFolders returns with them.
    HRESULT GetCategoriesForWorkspace(BSTR WorkspaceGUID, TPortalCallbackOf<IResult_GetULB_Categories> Callback,
                                      void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_Categories>(QueryCategoriesForWorkspace(Text(WorkspaceGUID)), Callback, Owner,
                                                CallData);
    }
    // The GUID names the parent category. Its subcategories come first and the item revisions
    // second, without the items, documents or inventory that the brief data query adds.
    HRESULT GetSubcategoriesAndDItemRevisionsForCategory(
        BSTR CategoryGUID, TPortalCallbackOf<IResult_GetULB_Categories, IResult_GetULB_DItemRevisions> Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_Categories, IResult_GetULB_DItemRevisions>(
            QuerySubcategoriesAndRevisions(Text(CategoryGUID)), Callback, Owner, CallData);
    }
    // Returns the supplier items alone; their documents need GetDocumentRevisionsForSupplierItem,
    // called for one supplier item at a time.
    HRESULT GetSupplierItemsForSupplier(BSTR SupplierGUID, TPortalCallbackOf<IResult_GetULB_SupplierItems> Callback,
                                        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_SupplierItems>(QuerySupplierItemsForSupplier(Text(SupplierGUID)), Callback, Owner,
                                                   CallData);
    }
    // Its three results are the last three of the sourcing query, in the same order, but for one
    // supplier item instead of a whole item revision.
    HRESULT GetDocumentRevisionsForSupplierItem(
        BSTR SupplierItemGUID,
        TPortalCallbackOf<IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions, IResult_GetULB_Documents>
            Callback,
        void* Owner, IInterfaceList* CallData) override {
        return Query<IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions, IResult_GetULB_Documents>(
            QueryDocumentsForSupplierItem(Text(SupplierItemGUID)), Callback, Owner, CallData);
    }
    // Differs from the other queries in its results: records of mixed kinds in one result and
    // deletions in the other, instead of one result per kind. A receiver therefore has to handle
    // both parts to bring its copy of the workspace up to date.
    HRESULT RefreshULB_Universe(BSTR WorkspaceGUID,
                                TPortalCallbackOf<IResult_ULB_Records, IResult_ULB_DeleteRecords> Callback, void* Owner,
                                IInterfaceList* CallData, TPortalBoolean Flag) override {
        // Flag is normalised with the same comparison as Lock above, so any non-zero value reaches
        // the builder as true.
        return Query<IResult_ULB_Records, IResult_ULB_DeleteRecords>(QueryUniverse(Text(WorkspaceGUID), Flag != 0),
                                                                     Callback, Owner, CallData);
    }
};

}  // namespace

// Returns the same object on each call, seen only through its manual interface because TULBCache
// is private to this source file. The object has static storage, so a caller must never delete it.
IManualCache_ULB* ULBCache() {
    // Built on the first call, which C++ carries out once even when several threads arrive
    // together. This is also where the compiler needs the class to be complete: one pure method
    // without an override makes it abstract, and this line fails to compile.
    static TULBCache cache;
    return &cache;
}

}  // namespace velmora::portalcache
