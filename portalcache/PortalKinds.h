#pragma once
// The record kinds the library keeps: for each, its table in the store, its place in a
// snapshot container, its fields read and written through the record's own interface, the
// fields that name other records, and the key of its look-up by name. Records travel inside
// the library as their IPRT_Object, which points at the kind's own interface.
#include "platform/com/ComPtr.h"
#include "portalcache/PortalStore.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::portalcache {

enum class TService { ULB, PRT, FIN };

struct TKindField {
    std::string Name;
    TFieldType Type;
    void (*Read)(IPRT_Object* record, TStoreValue& value);
    void (*Write)(IPRT_Object* record, const TStoreValue& value);
    // Texts only: the value as it is at the interface.
    std::u16string (*ReadText)(IPRT_Object* record);
};

// A field of the kind that holds the GUID of a record of kind Target.
struct TKindReference {
    int Field;
    int Target;
};

struct TRecordKind {
    // "ULB_Workspace": the table, the XML type name and the class name without its "T".
    std::string Name;
    // "Workspaces": the kind's list in its container and in its operations' names.
    std::string List;
    TService Service;
    GUID Iid;
    // The base record's LastModifiedDate, LastRefreshed and OwnerGUID, then the kind's own.
    std::vector<TKindField> Fields;
    std::vector<TKindReference> References;
    // The field the look-up by name compares, -1 for none.
    int SecondKey = -1;
    // The field that names the record's workspace, -1 for kinds that belong to none.
    int WorkspaceField = -1;

    // A new, empty record of the kind.
    ComPtr<IPRT_Object> (*New)() = nullptr;
    // `any` seen as a record of the kind; nil when it is none.
    ComPtr<IPRT_Object> (*Cast)(IUnknown* any) = nullptr;
    // The kind's query result, as its own interface; nil for kinds without one.
    ComPtr<IUnknown> (*NewQueryResult)() = nullptr;
    void (*AddToQueryResult)(IUnknown* result, IPRT_Object* record) = nullptr;
    void (*InitQueryResult)(IUnknown* result, bool success, const std::string& message, double date) = nullptr;
    // The kind's list in its service's container (nil for kinds kept in none).
    void (*ContainerAdd)(IUnknown* container, IPRT_Object* record) = nullptr;
    void (*ContainerDelete)(IUnknown* container, int index) = nullptr;
    void (*ContainerClear)(IUnknown* container) = nullptr;

    int FieldIndex(std::string_view name) const;
};

const std::vector<TRecordKind>& RecordKinds();
inline const TRecordKind& RecordKind(int kind) { return RecordKinds().at(size_t(kind)); }
// By Name ("ULB_Category"); -1 for none.
int KindIndex(std::string_view name);
// By List and service ("Categories"); -1 for none.
int KindIndexOfList(TService service, std::string_view list);
// The kinds of a service, in their table order.
std::vector<int> KindsOf(TService service);

// The service's container, empty, as its own interface (IULB_ClassInfo, IFIN_ClassInfo, ...).
ComPtr<IUnknown> NewContainer(TService service);

// The tables of the store, one per kind, in kind order.
std::vector<TStoreKind> StoreSchema();
// A record's values for the store; its GUID as it is.
TStoreRow RowOf(int kind, IPRT_Object* record);
// A new record of the kind holding the row's values and GUID.
ComPtr<IPRT_Object> RecordOf(int kind, const TStoreRow& row);

std::u16string GUIDOf(IPRT_Object* record);
std::u16string FieldText(const TRecordKind& kind, int field, IPRT_Object* record);

}  // namespace velmora::portalcache
