#pragma once
// The interfaces of the portal-cache library, shared by the module and by the library: the
// portal, the ULB, PRT and FIN caches, and the completion routines they call. An operation is
// known by its position in its interface's table (QueryInterface, AddRef and Release are 0 to 2),
// so the declarations below keep every position; the comment after each names it. Positions the
// module never calls are filled by the library's own operations or stay reserved (E_NOTIMPL).
//
// Every operation returns a result code and hands its outputs through out pointers placed last.
// Texts are BSTRs the callee copies; a text handed out is a new BSTR the caller frees. Wait is a
// one-byte Boolean: non-zero runs the request, completion included, before the call returns;
// zero lets the completion arrive from the UI message loop. A fetch completes twice, first with
// the text "Cache results" from the local snapshot, then with the store's answer; a write once.
// The call data list comes back to the completion as the same object, and may be nil.
#include "platform/com/InterfaceList.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

// The PRT records and results the PRT caches and the portal hand out (declared with the PRT
// family of the portal records).
struct IPRT_Contact;
struct IPRT_Account;
struct IPRT_Country;
struct IPRT_Currency;
struct IPRT_ClassInfo;
struct IResult_GetPRT_Contacts;
struct IResult_GetPRT_Cases;

#include <cstdint>

// Completion routines: Owner (whatever the request named as owner), Text, the payloads of the
// request in their order, CallData. A payload is handed as its own interface and may be nil.
template <class... TPayloads>
using TPortalCallbackOf = void (*)(void* Owner, BSTR Text, TPayloads*... Payloads, IInterfaceList* CallData);

// Adds and updates of any record kind.
using TPortalAddUpdateCallback = TPortalCallbackOf<IResult_AddUpdateList>;
// Deletes of any record kind.
using TPortalDeleteCallback = TPortalCallbackOf<IResult_DeleteRecords>;
// A request with one payload of any kind, handed as its own interface.
using TPortalCallback = TPortalCallbackOf<IUnknown>;

// The record kinds of the ULB cache's writes, in the order of its add, update, delete and
// fetch blocks: kind i is added at 38 + i, updated at 64 + i, deleted at 90 + i and fetched
// whole at 119 + i.  X(Index, Kinds, Record)
#define VELMORA_ULB_CACHE_KINDS(X)                       \
    X(0, PhaseChanges, ULB_PhaseChange)                  \
    X(1, Workspaces, ULB_Workspace)                      \
    X(2, Categories, ULB_Category)                       \
    X(3, DItems, ULB_DItem)                              \
    X(4, DItemRevisions, ULB_DItemRevision)              \
    X(5, Documents, ULB_Document)                        \
    X(6, DItemParameters, ULB_DItemParameter)            \
    X(7, CategoryParameters, ULB_CategoryParameter)      \
    X(8, ParameterKinds, ULB_ParameterKind)              \
    X(9, DocumentRevisions, ULB_DocumentRevision)        \
    X(10, DItemDocuments, ULB_DItemDocument)             \
    X(11, BomItems, ULB_BomItem)                         \
    X(12, SourceItems, ULB_SourceItem)                   \
    X(13, Locations, ULB_Location)                       \
    X(14, InventoryItems, ULB_InventoryItem)             \
    X(15, Suppliers, ULB_Supplier)                       \
    X(16, SupplierItems, ULB_SupplierItem)               \
    X(17, SupplierItemDocuments, ULB_SupplierItemDocument) \
    X(18, SourceRelationships, ULB_SourceRelationship)   \
    X(19, Quotes, ULB_Quote)                             \
    X(20, QuoteItems, ULB_QuoteItem)                     \
    X(21, PurchaseOrders, ULB_PurchaseOrder)             \
    X(22, PurchaseOrderItems, ULB_PurchaseOrderItem)     \
    X(23, DocumentFolders, ULB_DocumentFolder)           \
    X(24, DocumentEditRecords, ULB_DocumentEditRecord)   \
    X(25, Permissions, ULB_PermissionData)

inline constexpr int ULBCacheKindCount = 26;
inline constexpr int ULBCacheAddPosition = 38;
inline constexpr int ULBCacheUpdatePosition = 64;
inline constexpr int ULBCacheDeletePosition = 90;
inline constexpr int ULBCacheFetchPosition = 119;

#define VELMORA_ULB_CACHE_ADD_DECL(I, Kinds, Record)                                                        \
    virtual HRESULT Add##Kinds(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,      \
                               TPortalAddUpdateCallback Callback, void* Owner) = 0;
#define VELMORA_ULB_CACHE_UPDATE_DECL(I, Kinds, Record)                                                     \
    virtual HRESULT Update##Kinds(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,   \
                                  TPortalAddUpdateCallback Callback, void* Owner) = 0;
#define VELMORA_ULB_CACHE_DELETE_DECL(I, Kinds, Record)                                                     \
    virtual HRESULT Delete##Kinds(TPortalBoolean Wait, BSTR GUIDs, IInterfaceList* CallData,                \
                                  TPortalDeleteCallback Callback, void* Owner) = 0;
#define VELMORA_ULB_CACHE_FETCH_DECL(I, Kinds, Record)                                                      \
    virtual HRESULT GetAll##Kinds(IInterfaceList* CallData, TPortalCallbackOf<IResult_GetULB_##Kinds> Callback, \
                                  void* Owner) = 0;

// What every cache of the library has.
struct IAutoCache_Abstract : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{99A0A6E8-4AB7-4756-8374-7DB6BFA779D7}");
    // Types: record type names joined by ", " ("ULB_LifeCyclePhase, ULB_LifeCycleAction").
    virtual HRESULT RefreshTypes(BSTR Types, TPortalBoolean Flag) = 0;  // 3
};

// What a change of the ULB snapshot did (GetSnapshotChange).
inline constexpr int32_t ULBSnapshotRecordAdded = 0;
inline constexpr int32_t ULBSnapshotRecordChanged = 1;
inline constexpr int32_t ULBSnapshotRecordDeleted = 2;
inline constexpr int32_t ULBSnapshotListReread = 3;

struct IAutoCache_ULB : IAutoCache_Abstract {
    static constexpr GUID IID = velmora::com::MakeGuid("{45EC0892-2AED-40C6-B744-FA2A526FFD30}");
    // The local snapshot itself, one list per record kind in insertion order.
    virtual HRESULT GetClassInfo(IULB_ClassInfo** Snapshot) = 0;  // 4
    // Raised by every change of the snapshot, so a reader can keep its own indexes until it moves.
    virtual HRESULT GetSnapshotVersion(int64_t* Version) = 0;  // 5
    virtual HRESULT IsCacheReady(TPortalBoolean* Ready) = 0;  // 6
    // New, empty records.
    virtual HRESULT NewLifeCycleStage(IULB_LifeCycleStage** Record) = 0;  // 7
    virtual HRESULT NewLifeCyclePhase(IULB_LifeCyclePhase** Record) = 0;  // 8
    virtual HRESULT NewLifeCycleAction(IULB_LifeCycleAction** Record) = 0;  // 9
    virtual HRESULT NewPhaseChange(IULB_PhaseChange** Record) = 0;  // 10
    virtual HRESULT NewActionCheckItem(IULB_ActionCheckItem** Record) = 0;  // 11
    virtual HRESULT NewPhaseChangeCheckItem(IULB_PhaseChangeCheckItem** Record) = 0;  // 12
    virtual HRESULT NewWorkspace(IULB_Workspace** Record) = 0;  // 13
    virtual HRESULT NewCategory(IULB_Category** Record) = 0;  // 14
    virtual HRESULT NewDItem(IULB_DItem** Record) = 0;  // 15
    virtual HRESULT NewDItemRevision(IULB_DItemRevision** Record) = 0;  // 16
    virtual HRESULT NewDocument(IULB_Document** Record) = 0;  // 17
    virtual HRESULT NewDItemParameter(IULB_DItemParameter** Record) = 0;  // 18
    virtual HRESULT NewCategoryParameter(IULB_CategoryParameter** Record) = 0;  // 19
    virtual HRESULT NewParameterKind(IULB_ParameterKind** Record) = 0;  // 20
    virtual HRESULT NewDocumentRevision(IULB_DocumentRevision** Record) = 0;  // 21
    virtual HRESULT NewDItemDocument(IULB_DItemDocument** Record) = 0;  // 22
    virtual HRESULT NewBomItem(IULB_BomItem** Record) = 0;  // 23
    virtual HRESULT NewSourceItem(IULB_SourceItem** Record) = 0;  // 24
    virtual HRESULT NewLocation(IULB_Location** Record) = 0;  // 25
    virtual HRESULT NewInventoryItem(IULB_InventoryItem** Record) = 0;  // 26
    virtual HRESULT NewSupplier(IULB_Supplier** Record) = 0;  // 27
    virtual HRESULT NewSupplierItem(IULB_SupplierItem** Record) = 0;  // 28
    virtual HRESULT NewSupplierItemDocument(IULB_SupplierItemDocument** Record) = 0;  // 29
    virtual HRESULT NewSourceRelationship(IULB_SourceRelationship** Record) = 0;  // 30
    virtual HRESULT NewQuote(IULB_Quote** Record) = 0;  // 31
    virtual HRESULT NewQuoteItem(IULB_QuoteItem** Record) = 0;  // 32
    virtual HRESULT NewPurchaseOrder(IULB_PurchaseOrder** Record) = 0;  // 33
    virtual HRESULT NewPurchaseOrderItem(IULB_PurchaseOrderItem** Record) = 0;  // 34
    virtual HRESULT NewDocumentFolder(IULB_DocumentFolder** Record) = 0;  // 35
    virtual HRESULT NewDocumentEditRecord(IULB_DocumentEditRecord** Record) = 0;  // 36
    virtual HRESULT NewPermissionData(IULB_PermissionData** Record) = 0;  // 37
    // Writes, kind i at 38 + i, 64 + i and 90 + i. Adds answer the GUIDs the store gave, in the
    // order of the records sent; updates the GUIDs sent; deletes take one GUID or several
    // joined by "," and answer one result per GUID in that order.
    VELMORA_ULB_CACHE_KINDS(VELMORA_ULB_CACHE_ADD_DECL)     // 38-63
    VELMORA_ULB_CACHE_KINDS(VELMORA_ULB_CACHE_UPDATE_DECL)  // 64-89
    VELMORA_ULB_CACHE_KINDS(VELMORA_ULB_CACHE_DELETE_DECL)  // 90-115
    // Fetches of every record of a kind: the lifecycle definitions, then kind i at 119 + i.
    virtual HRESULT GetAllLifeCycleStages(IInterfaceList* CallData,
                                          TPortalCallbackOf<IResult_GetULB_LifeCycleStages> Callback,
                                          void* Owner) = 0;  // 116
    virtual HRESULT GetAllLifeCyclePhases(IInterfaceList* CallData,
                                          TPortalCallbackOf<IResult_GetULB_LifeCyclePhases> Callback,
                                          void* Owner) = 0;  // 117
    virtual HRESULT GetAllLifeCycleActions(IInterfaceList* CallData,
                                           TPortalCallbackOf<IResult_GetULB_LifeCycleActions> Callback,
                                           void* Owner) = 0;  // 118
    VELMORA_ULB_CACHE_KINDS(VELMORA_ULB_CACHE_FETCH_DECL)  // 119-144
    // The snapshot's changes after version Since, oldest first, for readers that keep their own
    // indexes over the live container and follow it. The count is S_FALSE (and -1) when the
    // cache no longer knows them all: the reader then reads the snapshot anew. A change tells
    // what happened (ULBSnapshot... below), to which list of the container (its place among
    // the 31), where in that list, and the record (nil for a list read anew).
    virtual HRESULT GetSnapshotChangeCount(int64_t Since, int64_t* Count) = 0;  // 145
    virtual HRESULT GetSnapshotChange(int64_t Since, int64_t Index, int32_t* Change, int32_t* List,
                                      int32_t* Position, IPRT_Object** Record) = 0;  // 146
    // Look-ups in the snapshot: the record, or nil. Second keys compare ignoring the case of the
    // letters A to Z; the first record in snapshot order that matches is the answer.
    virtual HRESULT GetLifeCyclePhase(BSTR GUID, IULB_LifeCyclePhase** Record) = 0;  // 147
    virtual HRESULT GetLifeCyclePhaseByName(BSTR PhaseName, IULB_LifeCyclePhase** Record) = 0;  // 148
    virtual HRESULT GetLifeCycleStage(BSTR GUID, IULB_LifeCycleStage** Record) = 0;  // 149
    virtual HRESULT GetLifeCycleStageByName(BSTR StageName, IULB_LifeCycleStage** Record) = 0;  // 150
    virtual HRESULT GetLifeCycleAction(BSTR GUID, IULB_LifeCycleAction** Record) = 0;  // 151
    virtual HRESULT GetLifeCycleActionByName(BSTR ActionName, IULB_LifeCycleAction** Record) = 0;  // 152
    virtual HRESULT GetPhaseChange(BSTR GUID, IULB_PhaseChange** Record) = 0;  // 153
    virtual HRESULT GetActionCheckItem(BSTR GUID, IULB_ActionCheckItem** Record) = 0;  // 154
    virtual HRESULT GetPhaseChangeCheckItem(BSTR GUID, IULB_PhaseChangeCheckItem** Record) = 0;  // 155
    virtual HRESULT Reserved156() = 0;  // 156
    virtual HRESULT GetWorkspace(BSTR GUID, IULB_Workspace** Record) = 0;  // 157
    virtual HRESULT GetWorkspaceByName(BSTR WorkspaceName, IULB_Workspace** Record) = 0;  // 158
    virtual HRESULT GetCategory(BSTR GUID, IULB_Category** Record) = 0;  // 159
    virtual HRESULT GetCategoryByName(BSTR CategoryName, IULB_Category** Record) = 0;  // 160
    virtual HRESULT GetDItem(BSTR GUID, IULB_DItem** Record) = 0;  // 161
    virtual HRESULT GetDItemByItemId(BSTR DItemId, IULB_DItem** Record) = 0;  // 162
    virtual HRESULT GetDItemRevision(BSTR GUID, IULB_DItemRevision** Record) = 0;  // 163
    virtual HRESULT GetDItemRevisionByFullItemId(BSTR FullItemId, IULB_DItemRevision** Record) = 0;  // 164
    virtual HRESULT GetDocument(BSTR GUID, IULB_Document** Record) = 0;  // 165
    virtual HRESULT GetDocumentByDocumentId(BSTR DocumentID, IULB_Document** Record) = 0;  // 166
    virtual HRESULT GetCategoryParameter(BSTR GUID, IULB_CategoryParameter** Record) = 0;  // 167
    virtual HRESULT Reserved168() = 0;  // 168
    virtual HRESULT GetDItemParameter(BSTR GUID, IULB_DItemParameter** Record) = 0;  // 169
    virtual HRESULT Reserved170() = 0;  // 170
    virtual HRESULT GetParameterKind(BSTR GUID, IULB_ParameterKind** Record) = 0;  // 171
    virtual HRESULT GetParameterKindByParameterId(BSTR ParameterId, IULB_ParameterKind** Record) = 0;  // 172
    virtual HRESULT GetDocumentRevision(BSTR GUID, IULB_DocumentRevision** Record) = 0;  // 173
    virtual HRESULT Reserved174() = 0;  // 174
    virtual HRESULT GetDItemDocument(BSTR GUID, IULB_DItemDocument** Record) = 0;  // 175
    virtual HRESULT Reserved176() = 0;  // 176
    virtual HRESULT GetBomItem(BSTR GUID, IULB_BomItem** Record) = 0;  // 177
    virtual HRESULT Reserved178() = 0;  // 178
    virtual HRESULT GetSourceItem(BSTR GUID, IULB_SourceItem** Record) = 0;  // 179
    virtual HRESULT Reserved180() = 0;  // 180
    virtual HRESULT GetLocation(BSTR GUID, IULB_Location** Record) = 0;  // 181
    virtual HRESULT GetLocationByName(BSTR LocationName, IULB_Location** Record) = 0;  // 182
    virtual HRESULT GetInventoryItem(BSTR GUID, IULB_InventoryItem** Record) = 0;  // 183
    virtual HRESULT Reserved184() = 0;  // 184
    virtual HRESULT GetSupplier(BSTR GUID, IULB_Supplier** Record) = 0;  // 185
    virtual HRESULT GetSupplierByName(BSTR SupplierName, IULB_Supplier** Record) = 0;  // 186
    virtual HRESULT GetSupplierItem(BSTR GUID, IULB_SupplierItem** Record) = 0;  // 187
    virtual HRESULT Reserved188() = 0;  // 188
    virtual HRESULT GetSupplierItemDocument(BSTR GUID, IULB_SupplierItemDocument** Record) = 0;  // 189
    virtual HRESULT Reserved190() = 0;  // 190
    virtual HRESULT GetSourceRelationship(BSTR GUID, IULB_SourceRelationship** Record) = 0;  // 191
    virtual HRESULT Reserved192() = 0;  // 192
    virtual HRESULT GetQuote(BSTR GUID, IULB_Quote** Record) = 0;  // 193
    virtual HRESULT Reserved194() = 0;  // 194
    virtual HRESULT GetQuoteItem(BSTR GUID, IULB_QuoteItem** Record) = 0;  // 195
    virtual HRESULT Reserved196() = 0;  // 196
    virtual HRESULT GetPurchaseOrder(BSTR GUID, IULB_PurchaseOrder** Record) = 0;  // 197
    virtual HRESULT GetPurchaseOrderItem(BSTR GUID, IULB_PurchaseOrderItem** Record) = 0;  // 198
    virtual HRESULT GetDocumentFolder(BSTR GUID, IULB_DocumentFolder** Record) = 0;  // 199
    virtual HRESULT Reserved200() = 0;  // 200
    virtual HRESULT GetDocumentEditRecord(BSTR GUID, IULB_DocumentEditRecord** Record) = 0;  // 201
    virtual HRESULT Reserved202() = 0;  // 202
    virtual HRESULT GetPermissionData(BSTR GUID, IULB_PermissionData** Record) = 0;  // 203
    virtual HRESULT Reserved204() = 0;  // 204
};

// The 19 queries of one view each, and the refresh of a whole workspace. Arguments: the
// query's own, then Callback, Owner, CallData (206 has its date after CallData; 219 and 224 as
// declared). Each completes twice.
struct IManualCache_ULB : IAutoCache_ULB {
    static constexpr GUID IID = velmora::com::MakeGuid("{AA8887D1-9321-42A7-B6FA-7AEDD17EFC21}");
    virtual HRESULT GetDItemRevisionBriefDataForCategory(
        BSTR CategoryGUID,
        TPortalCallbackOf<IResult_GetULB_DItemRevisions, IResult_GetULB_DItems, IResult_GetULB_DItemDocuments,
                          IResult_GetULB_DocumentRevisions, IResult_GetULB_InventoryItems>
            Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 205
    virtual HRESULT GetDItemRevisionsAndDocumentRevisionsForWorkspace(
        BSTR WorkspaceGUID,
        TPortalCallbackOf<IResult_GetULB_DItemRevisions, IResult_GetULB_DItems, IResult_GetULB_DItemDocuments,
                          IResult_GetULB_DocumentRevisions>
            Callback,
        void* Owner, IInterfaceList* CallData, TPortalDateTime DateTime) = 0;  // 206
    virtual HRESULT GetDItemRevisionsForDItem(BSTR DItemGUID, TPortalCallbackOf<IResult_GetULB_DItemRevisions> Callback,
                                              void* Owner, IInterfaceList* CallData) = 0;  // 207
    virtual HRESULT GetParametersAndDocumentRevisionsForDItemRevision(
        BSTR DItemRevisionGUID,
        TPortalCallbackOf<IResult_GetULB_DItemParameters, IResult_GetULB_ParameterKinds, IResult_GetULB_DItemDocuments,
                          IResult_GetULB_DocumentRevisions, IResult_GetULB_Documents>
            Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 208
    virtual HRESULT GetBomParentsAndChildrenForDItemRevision(
        BSTR DItemRevisionGUID, TPortalCallbackOf<IResult_GetULB_BomItems, IResult_GetULB_DItemRevisions> Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 209
    virtual HRESULT GetSourcingForDItemRevision(
        BSTR DItemRevisionGUID,
        TPortalCallbackOf<IResult_GetULB_SourceRelationships, IResult_GetULB_SupplierItems, IResult_GetULB_Suppliers,
                          IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions,
                          IResult_GetULB_Documents>
            Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 210
    virtual HRESULT GetInventoryForDItemRevision(
        BSTR DItemRevisionGUID, TPortalCallbackOf<IResult_GetULB_InventoryItems, IResult_GetULB_Locations> Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 211
    virtual HRESULT GetDItemRevisionsForDItemRevision(
        BSTR DItemRevisionGUID, TPortalCallbackOf<IResult_GetULB_DItems, IResult_GetULB_DItemRevisions> Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 212
    virtual HRESULT GetAllCategoriesAndDocumentFolders(
        TPortalCallbackOf<IResult_GetULB_Categories, IResult_GetULB_DocumentFolders> Callback, void* Owner,
        IInterfaceList* CallData) = 0;  // 213
    virtual HRESULT GetDocumentRevisionDataForDocumentFolder(
        BSTR DocumentFolderGUID, TPortalCallbackOf<IResult_GetULB_Documents, IResult_GetULB_DocumentRevisions> Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 214
    virtual HRESULT GetDocumentFoldersForWorkspaceOrParentFolder(
        BSTR WorkspaceGUID, BSTR ParentFolderGUID, TPortalCallbackOf<IResult_GetULB_DocumentFolders> Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 215
    virtual HRESULT GetDocumentRevisionsForDocument(
        BSTR DocumentGUID,
        TPortalCallbackOf<IResult_GetULB_DocumentRevisions, IResult_GetULB_DocumentEditRecords> Callback, void* Owner,
        IInterfaceList* CallData) = 0;  // 216
    virtual HRESULT GetDocumentRevisionUsage(
        BSTR DocumentRevisionGUID,
        TPortalCallbackOf<IResult_GetULB_DItemRevisions, IResult_GetULB_DItemDocuments, IResult_GetULB_DItems,
                          IResult_GetULB_SupplierItems, IResult_GetULB_SupplierItemDocuments, IResult_GetULB_Suppliers>
            Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 217
    virtual HRESULT GetCategoryParametersForCategory(
        BSTR CategoryGUID,
        TPortalCallbackOf<IResult_GetULB_CategoryParameters, IResult_GetULB_ParameterKinds> Callback, void* Owner,
        IInterfaceList* CallData) = 0;  // 218
    virtual HRESULT LockDocumentRevisions(TPortalBoolean Lock, int32_t Value, BSTR DocumentRevisionGUID,
                                          TPortalDateTime DateTime,
                                          TPortalCallbackOf<IResult_GetULB_DocumentEditRecords> Callback, void* Owner,
                                          IInterfaceList* CallData) = 0;  // 219
    virtual HRESULT GetCategoriesForWorkspace(BSTR WorkspaceGUID, TPortalCallbackOf<IResult_GetULB_Categories> Callback,
                                              void* Owner, IInterfaceList* CallData) = 0;  // 220
    virtual HRESULT GetSubcategoriesAndDItemRevisionsForCategory(
        BSTR CategoryGUID, TPortalCallbackOf<IResult_GetULB_Categories, IResult_GetULB_DItemRevisions> Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 221
    virtual HRESULT GetSupplierItemsForSupplier(BSTR SupplierGUID, TPortalCallbackOf<IResult_GetULB_SupplierItems> Callback,
                                                void* Owner, IInterfaceList* CallData) = 0;  // 222
    virtual HRESULT GetDocumentRevisionsForSupplierItem(
        BSTR SupplierItemGUID,
        TPortalCallbackOf<IResult_GetULB_SupplierItemDocuments, IResult_GetULB_DocumentRevisions,
                          IResult_GetULB_Documents>
            Callback,
        void* Owner, IInterfaceList* CallData) = 0;  // 223
    virtual HRESULT RefreshULB_Universe(BSTR WorkspaceGUID,
                                        TPortalCallbackOf<IResult_ULB_Records, IResult_ULB_DeleteRecords> Callback,
                                        void* Owner, IInterfaceList* CallData, TPortalBoolean Flag) = 0;  // 224
};
inline constexpr GUID IID_IAutoCache_Abstract = IAutoCache_Abstract::IID;
inline constexpr GUID IID_IAutoCache_ULB = IAutoCache_ULB::IID;
inline constexpr GUID IID_IManualCache_ULB = IManualCache_ULB::IID;

// The FIN cache: the currency exchange rates.
struct IAutoCache_FIN : IAutoCache_Abstract {
    static constexpr GUID IID = velmora::com::MakeGuid("{5B0C6E27-8D3A-4F1C-9E52-7A41D0C3B896}");
    virtual HRESULT GetClassInfo(IFIN_ClassInfo** Snapshot) = 0;  // 4
    virtual HRESULT GetSnapshotVersion(int64_t* Version) = 0;  // 5
    virtual HRESULT IsCacheReady(TPortalBoolean* Ready) = 0;  // 6
    virtual HRESULT NewExchangeRate(IFIN_ExchangeRate** Record) = 0;  // 7
    virtual HRESULT AddExchangeRates(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,
                                     TPortalAddUpdateCallback Callback, void* Owner) = 0;  // 8
    virtual HRESULT UpdateExchangeRates(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,
                                        TPortalAddUpdateCallback Callback, void* Owner) = 0;  // 9
    virtual HRESULT DeleteExchangeRates(TPortalBoolean Wait, BSTR GUIDs, IInterfaceList* CallData,
                                        TPortalDeleteCallback Callback, void* Owner) = 0;  // 10
    virtual HRESULT GetExchangeRate(BSTR GUID, IFIN_ExchangeRate** Record) = 0;  // 11
    // Case of the letters A to Z ignored.
    virtual HRESULT GetExchangeRateByCurrencyCode(BSTR CurrencyCode, IFIN_ExchangeRate** Record) = 0;  // 12
    virtual HRESULT Reserved13() = 0;  // 13
    // Brings the rates in from the store. Option: the system passes 3 (see the library's notes).
    virtual HRESULT RefreshExchangeRates(TPortalBoolean Wait,
                                         TPortalCallbackOf<IResult_GetFIN_ExchangeRates> Callback, void* Owner,
                                         IInterfaceList* CallData, uint8_t Option) = 0;  // 14
};
inline constexpr GUID IID_IAutoCache_FIN = IAutoCache_FIN::IID;

// The PRT caches: the portal's people (contacts and their accounts), countries and currencies.
struct IAutoCache_PRT : IAutoCache_Abstract {
    static constexpr GUID IID = velmora::com::MakeGuid("{601BA72A-7B3D-42C3-8CD4-4FFB69844A58}");
    virtual HRESULT GetClassInfo(IPRT_ClassInfo** Snapshot) = 0;  // 4
    virtual HRESULT GetSnapshotVersion(int64_t* Version) = 0;  // 5
    virtual HRESULT IsCacheReady(TPortalBoolean* Ready) = 0;  // 6
    virtual HRESULT NewContact(IPRT_Contact** Record) = 0;  // 7
    virtual HRESULT NewAccount(IPRT_Account** Record) = 0;  // 8
    virtual HRESULT AddContacts(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,
                                TPortalAddUpdateCallback Callback, void* Owner) = 0;  // 9
    virtual HRESULT UpdateContacts(TPortalBoolean Wait, IInterfaceList* Records, IInterfaceList* CallData,
                                   TPortalAddUpdateCallback Callback, void* Owner) = 0;  // 10
    virtual HRESULT DeleteContacts(TPortalBoolean Wait, BSTR GUIDs, IInterfaceList* CallData,
                                   TPortalDeleteCallback Callback, void* Owner) = 0;  // 11
    // The contact, or nil when no contact has that GUID.
    virtual HRESULT GetContact(BSTR ContactGUID, IPRT_Contact** Contact) = 0;  // 12
    virtual HRESULT GetAccount(BSTR AccountGUID, IPRT_Account** Account) = 0;  // 13
    // Case of the letters A to Z ignored.
    virtual HRESULT GetContactByEmail(BSTR Email, IPRT_Contact** Contact) = 0;  // 14
    virtual HRESULT GetCountry(BSTR CountryGUID, IPRT_Country** Country) = 0;  // 15
    virtual HRESULT GetCurrencyByIsoCode(BSTR IsoCode, IPRT_Currency** Currency) = 0;  // 16
};

struct IManualCache_PRT : IAutoCache_PRT {
    static constexpr GUID IID = velmora::com::MakeGuid("{F3BC2831-007E-4447-B65A-493204A0EACB}");
    // Every contact, brought up to date with the store; completes twice.
    virtual HRESULT RefreshContacts(TPortalCallbackOf<IResult_GetPRT_Contacts> Callback, void* Owner,
                                    IInterfaceList* CallData) = 0;  // 17
    virtual HRESULT RefreshCases(TPortalCallbackOf<IResult_GetPRT_Cases> Callback, void* Owner,
                                 IInterfaceList* CallData) = 0;  // 18
    virtual HRESULT Reserved19() = 0;  // 19
};
inline constexpr GUID IID_IAutoCache_PRT = IAutoCache_PRT::IID;
inline constexpr GUID IID_IManualCache_PRT = IManualCache_PRT::IID;

// The portal itself: the session of the signed-in user.
struct IPortal : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{3E9F14A6-2C7B-4D05-8B6E-F1A9D2573C40}");
    // Signs the user in by the e-mail address or the name of a portal contact; SignedIn tells
    // whether one was found. Signing in again replaces the session.
    virtual HRESULT SignIn(BSTR UserName, TPortalBoolean* SignedIn) = 0;  // 3
    virtual HRESULT SignOut() = 0;  // 4
    // The name the user signed in with; empty while signed out.
    virtual HRESULT GetUserName(BSTR* UserName) = 0;  // 5
    // The file of the store behind every cache.
    virtual HRESULT GetStorePath(BSTR* Path) = 0;  // 6
    virtual HRESULT Reserved07() = 0;  // 7
    virtual HRESULT Reserved08() = 0;  // 8
    virtual HRESULT Reserved09() = 0;  // 9
    virtual HRESULT Reserved10() = 0;  // 10
    virtual HRESULT Reserved11() = 0;  // 11
    virtual HRESULT Reserved12() = 0;  // 12
    virtual HRESULT Reserved13() = 0;  // 13
    virtual HRESULT Reserved14() = 0;  // 14
    virtual HRESULT Reserved15() = 0;  // 15
    virtual HRESULT Reserved16() = 0;  // 16
    virtual HRESULT Reserved17() = 0;  // 17
    virtual HRESULT Reserved18() = 0;  // 18
    // Non-zero while a user is signed in (a 32-bit value: readers of one byte see 0 or 1 too).
    virtual HRESULT IsSignedIn(int32_t* SignedIn) = 0;  // 19
    virtual HRESULT Reserved20() = 0;  // 20
    virtual HRESULT Reserved21() = 0;  // 21
    virtual HRESULT Reserved22() = 0;  // 22
    virtual HRESULT Reserved23() = 0;  // 23
    virtual HRESULT Reserved24() = 0;  // 24
    virtual HRESULT Reserved25() = 0;  // 25
    virtual HRESULT Reserved26() = 0;  // 26
    // The contact GUID of the signed-in user; empty while signed out.
    virtual HRESULT GetCurrentContactGUID(BSTR* ContactGUID) = 0;  // 27
    virtual HRESULT Reserved28() = 0;  // 28
    virtual HRESULT Reserved29() = 0;  // 29
    virtual HRESULT Reserved30() = 0;  // 30
    virtual HRESULT Reserved31() = 0;  // 31
    virtual HRESULT Reserved32() = 0;  // 32
    // The contacts matching a condition such as ID = 'guid' (see the library's notes for the
    // conditions it understands); completes twice.
    virtual HRESULT QueryContacts(TPortalBoolean Wait, BSTR Condition,
                                  TPortalCallbackOf<IResult_GetPRT_Contacts> Callback, void* Owner,
                                  IInterfaceList* CallData) = 0;  // 33
};
inline constexpr GUID IID_IPortal = IPortal::IID;

// The exports of the library, each filling one interface.
using TGetPortalProc = HRESULT (*)(IPortal** Portal);
using TGetCacheULBProc = HRESULT (*)(IManualCache_ULB** Cache);
using TGetCacheFINProc = HRESULT (*)(IAutoCache_FIN** Cache);
using TGetCachePRTProc = HRESULT (*)(IManualCache_PRT** Cache);
