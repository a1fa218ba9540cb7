#pragma once
// The adapter between the module and the ULB cache of the portal-cache library: factories of new
// records, reads of the local snapshot, and asynchronous add, update and delete requests per
// record kind and the fetch of all workspaces, each completed as a typed notification to the
// caller that made it.
//
// A request goes out only while the portal-cache library is there and the caller is registered
// with this manager; it then appends the caller to CallData (a new list when CallData is nil) and
// hands the cache its completion routine with this manager as owner. Wait true completes the
// request, completion routine included, before the call returns; false lets the completion come
// later from the message loop. Each request answers whether it went out: callers in other host
// modules see success either way, but the module's own request chains end with a failure instead
// of waiting for a completion that will never come.
//
// The manager keeps nothing of its own besides its registry of callers. Its only instance is the
// lifecycle manager, which descends from it through TManualManager_ULB.
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_PortalCaller.h"

#include <cstdint>

struct IAutoManager_ULB : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{BD39FC5B-E57A-4238-B98C-3FF0CB090EEB}");
};
inline constexpr GUID IID_IAutoManager_ULB = IAutoManager_ULB::IID;

// The look-ups of single records in the snapshot, in the order of the cache's operations.
//   X(..., Lookup, RecordType)      Lookup (Key, out IRecordType)
#define VELMORA_ULB_LOOKUPS(X, ...)                                 \
    X(__VA_ARGS__, GetLifeCyclePhase, ULB_LifeCyclePhase)           \
    X(__VA_ARGS__, GetLifeCyclePhaseByName, ULB_LifeCyclePhase)     \
    X(__VA_ARGS__, GetWorkspace, ULB_Workspace)                     \
    X(__VA_ARGS__, GetWorkspaceByName, ULB_Workspace)               \
    X(__VA_ARGS__, GetCategory, ULB_Category)                       \
    X(__VA_ARGS__, GetCategoryByName, ULB_Category)                 \
    X(__VA_ARGS__, GetDItem, ULB_DItem)                             \
    X(__VA_ARGS__, GetDItemByItemId, ULB_DItem)                     \
    X(__VA_ARGS__, GetDItemRevision, ULB_DItemRevision)             \
    X(__VA_ARGS__, GetDItemRevisionByFullItemId, ULB_DItemRevision) \
    X(__VA_ARGS__, GetDocument, ULB_Document)                       \
    X(__VA_ARGS__, GetDocumentByDocumentId, ULB_Document)           \
    X(__VA_ARGS__, GetParameterKind, ULB_ParameterKind)             \
    X(__VA_ARGS__, GetDocumentRevision, ULB_DocumentRevision)       \
    X(__VA_ARGS__, GetDItemDocument, ULB_DItemDocument)             \
    X(__VA_ARGS__, GetBomItem, ULB_BomItem)                         \
    X(__VA_ARGS__, GetLocation, ULB_Location)                       \
    X(__VA_ARGS__, GetLocationByName, ULB_Location)                 \
    X(__VA_ARGS__, GetInventoryItem, ULB_InventoryItem)             \
    X(__VA_ARGS__, GetSupplier, ULB_Supplier)                       \
    X(__VA_ARGS__, GetSupplierByName, ULB_Supplier)                 \
    X(__VA_ARGS__, GetSupplierItem, ULB_SupplierItem)               \
    X(__VA_ARGS__, GetSourceRelationship, ULB_SourceRelationship)   \
    X(__VA_ARGS__, GetQuote, ULB_Quote)                             \
    X(__VA_ARGS__, GetQuoteItem, ULB_QuoteItem)                     \
    X(__VA_ARGS__, GetDocumentFolder, ULB_DocumentFolder)           \
    X(__VA_ARGS__, GetDocumentEditRecord, ULB_DocumentEditRecord)   \
    X(__VA_ARGS__, GetPermissionData, ULB_PermissionData)

inline constexpr int ULBLookupCount = 28;

#define VELMORA_ULB_FACTORY_DECL(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid) \
    VELMORA_ULB_IF_FACTORY_##Factory(void New##Kind(ComPtr<IULB_##Kind>& Record);)
#define VELMORA_ULB_ADD_DECL(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid) \
    bool Add##Kinds(bool Wait, IInterfaceList* Records, IPortalCaller* Caller, IInterfaceList* CallData);
#define VELMORA_ULB_UPDATE_DECL(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid) \
    bool Update##Kinds(bool Wait, IInterfaceList* Records, IPortalCaller* Caller, IInterfaceList* CallData);
#define VELMORA_ULB_DELETE_DECL(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid) \
    bool Delete##Kinds(bool Wait, const WideString& GUIDs, IPortalCaller* Caller, IInterfaceList* CallData);
#define VELMORA_ULB_LOOKUP_DECL(P, Lookup, RecordType) \
    void Lookup(const WideString& Key, ComPtr<I##RecordType>& Record);
#define VELMORA_ULB_COMPLETION_DECL(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid)                        \
    static void OnAdd##Kinds(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList* CallData);    \
    static void OnUpdate##Kinds(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList* CallData); \
    static void OnDelete##Kinds(void* Owner, BSTR Text, IResult_DeleteRecords* Result, IInterfaceList* CallData);

class TAutoManager_ULB : public TImplements<TPortalCallManager, IAutoManager_ULB> {
public:
    TAutoManager_ULB() = default;

    // Non-zero while the user is signed in to the portal; 0 without the portal.
    int32_t IsSignedIn();
    // False without the cache.
    virtual bool IsCacheReady();
    // The cache's local snapshot, one list per record kind; nil without the cache.
    void GetClassInfo(ComPtr<IULB_ClassInfo>& Snapshot);
    // Types: record type names joined by ", ".
    void RefreshTypes(const WideString& Types, bool Flag);

    // New, empty records made by the cache (nil without it), one factory per kind that has one.
    VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_FACTORY_DECL, _)
    // Requests; each answers whether it went out. Deletes take one GUID or several joined by ",".
    VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_ADD_DECL, _)
    VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_UPDATE_DECL, _)
    VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_DELETE_DECL, _)
    // Completes twice: "Cache results" from the snapshot, then the store's answer.
    bool GetAllWorkspaces(IPortalCaller* Caller, IInterfaceList* CallData);
    // The record with that key in the snapshot, or nil (also without the cache).
    VELMORA_ULB_LOOKUPS(VELMORA_ULB_LOOKUP_DECL, _)

    // The completion routines the requests hand the cache.
    VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_COMPLETION_DECL, _)
    static void OnGetAllWorkspaces(void* Owner, BSTR Text, IResult_GetULB_Workspaces* Result, IInterfaceList* CallData);

protected:
    // Sends through Send (cache, call data to send) when the cache is there and Caller is
    // registered here; answers whether it did. A failure code of the cache is raised.
    template <class TSend>
    bool SendRequest(IPortalCaller* Caller, IInterfaceList* CallData, TSend&& Send) {
        if (!velmora::portal::BoundULBCache()) return false;
        ComPtr<IInterfaceList> data(CallData);
        if (!AddCallerToCallData(data, Caller)) return false;
        ComPtr<IManualCache_ULB> cache = velmora::portal::BoundULBCache();
        if (!cache) return false;
        OleCheck(Send(cache.Get(), data.Get()));
        return true;
    }
};

// Wait and the other Booleans as the cache takes them.
inline TPortalBoolean PortalBoolean(bool Value) { return Value ? 1 : 0; }
