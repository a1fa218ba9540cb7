/*
 * Builds the table of record kinds that the library works from, once, on the first call of
 * RecordKinds. Templates turn each interface's getters and setters into plain function pointers,
 * BuildKinds gathers them kind by kind, and Resolve then links the kinds by index, so it runs
 * after the last kind is added. A kind's position in that vector is its number everywhere, and
 * StoreSchema lists the tables in the same order. RowOf and RecordOf carry a record between its
 * interface and a store row by walking the kind's fields in that order.
 */
#include "portalcache/PortalKinds.h"

#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "rtl/KorvexPortalService_FIN.h"
#include "rtl/KorvexPortalService_PRT.h"
#include "rtl/KorvexPortalService_ULB.h"

#include <stdexcept>

namespace velmora::portalcache {

namespace {

// What each value kind is in the store.
template <class TKind>
struct TStoreOps;

// Texts are UTF-8 in the store and BSTR at the interface. ToStore hands the BSTR it is given to
// Adopt, so the caller must not free it afterwards.
template <>
struct TStoreOps<portal::String> {
    static constexpr TFieldType Type = TFieldType::String;
    static TStoreValue ToStore(BSTR value) {
        TStoreValue stored = WideString::Adopt(value).ToUtf8();
        return stored;
    }
    static WideString Arg(const TStoreValue& value) {
        // A value that holds no text, such as a number, becomes an empty text and not an error.
        if (auto* text = std::get_if<std::string>(&value)) return WideString(*text);
        return WideString();
    }
};

// Shared by the kinds that are plain numbers at the interface. The store knows two number forms,
// so the C++ type decides at compile time: floating types are kept as double, the rest as int64_t.
template <class TScalar, TFieldType TypeOf>
struct TScalarStoreOps {
    static constexpr TFieldType Type = TypeOf;
    static TStoreValue ToStore(TScalar value) {
        if constexpr (std::is_floating_point_v<TScalar>)
            return double(value);
        else
            return int64_t(value);
    }
    static TScalar Arg(const TStoreValue& value) {
        // Either number form is accepted whatever the field's type: a Double field stored as the
        // integer 3 reads as 3.0, and an Integer field holding 2.7 reads as 2. A value with no
        // number in it gives zero.
        if (auto* i = std::get_if<int64_t>(&value)) return TScalar(*i);
        if (auto* d = std::get_if<double>(&value)) return TScalar(*d);
        return TScalar{};
    }
};

template <>
struct TStoreOps<portal::Integer> : TScalarStoreOps<int32_t, TFieldType::Integer> {};
template <>
struct TStoreOps<portal::Boolean> : TScalarStoreOps<TPortalBoolean, TFieldType::Boolean> {};
template <>
struct TStoreOps<portal::Double> : TScalarStoreOps<double, TFieldType::Double> {};
template <>
struct TStoreOps<portal::DateTime> : TScalarStoreOps<TPortalDateTime, TFieldType::DateTime> {};

template <class I, class TKind, HRESULT (I::*Getter)(typename TKind::TArg*)>
void ReadField(IPRT_Object* record, TStoreValue& value) {
    typename TKind::TArg arg{};
    OleCheck((static_cast<I*>(record)->*Getter)(&arg));
    value = TStoreOps<TKind>::ToStore(arg);
}

// The mirror of ReadField, with the same demand on the record. Texts need a branch of their own
// because the setter takes a BSTR, while the other kinds pass their value directly.
template <class I, class TKind, HRESULT (I::*Setter)(typename TKind::TArg)>
void WriteField(IPRT_Object* record, const TStoreValue& value) {
    if constexpr (std::is_same_v<TKind, portal::String>) {
        // The local keeps the BSTR alive until the setter has returned.
        WideString text = TStoreOps<TKind>::Arg(value);
        OleCheck((static_cast<I*>(record)->*Setter)(text.c_bstr()));
    } else {
        OleCheck((static_cast<I*>(record)->*Setter)(TStoreOps<TKind>::Arg(value)));
    }
}

// Gives the text as UTF-16 straight from the getter, without the round trip through the store's
// UTF-8. For a field that is no text it answers an empty string and does not call the getter, so
// comparing such fields by text finds them all equal.
template <class I, class TKind, HRESULT (I::*Getter)(typename TKind::TArg*)>
std::u16string ReadText(IPRT_Object* record) {
    if constexpr (std::is_same_v<TKind, portal::String>) {
        BSTR text = nullptr;
        OleCheck((static_cast<I*>(record)->*Getter)(&text));
        // The text is copied out while the adopting temporary still lives; the view would dangle
        // once the statement ends.
        return std::u16string(WideString::Adopt(text).View());
    } else {
        return {};
    }
}

// Binds one property's name, store type and three accessors together. They come from the same
// Getter and Setter, so they cannot drift apart.
template <class I, class TKind, HRESULT (I::*Getter)(typename TKind::TArg*), HRESULT (I::*Setter)(typename TKind::TArg)>
TKindField MakeField(const char* name) {
    return TKindField{name, TStoreOps<TKind>::Type, &ReadField<I, TKind, Getter>, &WriteField<I, TKind, Setter>,
                      &ReadText<I, TKind, Getter>};
}

// LastRefreshed, for example, becomes GetLastRefreshed, SetLastRefreshed and the name
// "LastRefreshed", so renaming a property also renames its store field. The comma at the end is
// part of the macro: rows follow each other without separators, and the initializer list accepts
// the last one.
#define VELMORA_KIND_FIELD(I, Kind, Field) \
    MakeField<I, portal::Kind, &I::Get##Field, &I::Set##Field>(#Field),

// These three lead every kind's field list, so they have indexes 0 to 2 in each kind and a kind's
// own fields start at 3.
std::vector<TKindField> BaseFields() {
    return {VELMORA_KIND_FIELD(IPRT_Object, DateTime, LastModifiedDate)
                VELMORA_KIND_FIELD(IPRT_Object, DateTime, LastRefreshed)
                    VELMORA_KIND_FIELD(IPRT_Object, String, OwnerGUID)};
}

// Fills what each kind has. The query result and container functions are set afterwards by
// SetQueryResult and SetContainer, and the references, second key and workspace field by Resolve;
// until then they keep the header's defaults.
template <class I, class TClass>
TRecordKind MakeKind(const char* name, const char* list, TService service, std::vector<TKindField> own) {
    TRecordKind kind;
    kind.Name = name;
    kind.List = list;
    kind.Service = service;
    kind.Iid = I::IID;
    kind.Fields = BaseFields();
    for (auto& field : own) kind.Fields.push_back(std::move(field));
    kind.New = []() -> ComPtr<IPRT_Object> {
        ComPtr<TClass> object = NewPortalObject<TClass>();
        return ComPtr<IPRT_Object>(static_cast<I*>(object.Get()));
    };
    kind.Cast = [](IUnknown* any) -> ComPtr<IPRT_Object> {
        ComPtr<I> record;
        if (any) any->QueryInterface(I::IID, record.PutVoid());
        return ComPtr<IPRT_Object>(record.Get());
    };
    return kind;
}

// Gives a kind its query result. The IUnknown handed out is that of IResult, and the two functions
// below cast it straight back, so they must be given only results made by this same kind.
template <class TResultClass, class IResult, class I>
void SetQueryResult(TRecordKind& kind) {
    kind.NewQueryResult = []() -> ComPtr<IUnknown> {
        ComPtr<TResultClass> result = NewPortalObject<TResultClass>();
        return ComPtr<IUnknown>(static_cast<IResult*>(result.Get()));
    };
    kind.AddToQueryResult = [](IUnknown* result, IPRT_Object* record) {
        OleCheck(static_cast<IResult*>(result)->Add(static_cast<I*>(record)));
    };
    // Sets the outcome that goes with the records: success is passed as 1 or 0, and a refused
    // setter ends in an exception through OleCheck.
    kind.InitQueryResult = [](IUnknown* result, bool success, const std::string& message, double date) {
        auto* query = static_cast<IResult*>(result);
        OleCheck(query->SetSuccess(success ? 1 : 0));
        WideString text(message);
        OleCheck(query->SetMessage(text.c_bstr()));
        OleCheck(query->SetExecutionDate(date));
    };
}

// Binds a kind to its list in a service's container. The three functions cast without a check, so
// the container must be one that NewContainer made for the same service. The index to delete is
// passed on unchanged.
template <class IContainer, class I, HRESULT (IContainer::*Add)(I*), HRESULT (IContainer::*Delete)(int32_t),
          HRESULT (IContainer::*Clear)()>
void SetContainer(TRecordKind& kind) {
    kind.ContainerAdd = [](IUnknown* container, IPRT_Object* record) {
        OleCheck((static_cast<IContainer*>(container)->*Add)(static_cast<I*>(record)));
    };
    kind.ContainerDelete = [](IUnknown* container, int index) {
        OleCheck((static_cast<IContainer*>(container)->*Delete)(index));
    };
    kind.ContainerClear = [](IUnknown* container) { OleCheck((static_cast<IContainer*>(container)->*Clear)()); };
}

// One row of the ULB table list becomes one kind. With the list Workspaces the pasted names are
// TResult_GetULB_Workspaces, AddWorkspacesItem, DeleteWorkspacesItem and ClearWorkspaces.
// Kinds.back() is the kind just pushed, so the push has to stay first.
#define VELMORA_KIND_ULB(Kinds, List, Record, RecordIid, Query, QueryIid)                                    \
    Kinds.push_back(MakeKind<I##Record, T##Record>(#Record, #List, TService::ULB,                            \
                                                   {VELMORA_##Record##_FIELDS(VELMORA_KIND_FIELD, I##Record)})); \
    VELMORA_ULB_IF_QUERY_##Query(SetQueryResult<TResult_GetULB_##List, IResult_GetULB_##List, I##Record>(Kinds.back());) \
    SetContainer<IULB_ClassInfo, I##Record, &IULB_ClassInfo::Add##List##Item, &IULB_ClassInfo::Delete##List##Item, \
                 &IULB_ClassInfo::Clear##List>(Kinds.back());

// The fields that name other records: the store's relations. Row: referencing kind, field,
// referenced kind.
#define VELMORA_KIND_REFERENCES(X)                                      \
    X(ULB_PhaseChangeCheckItem, ActionCheckItemGUID, ULB_ActionCheckItem) \
    X(ULB_Category, ParentCategoryGUID, ULB_Category)                   \
    X(ULB_CategoryParameter, CategoryGUID, ULB_Category)                \
    X(ULB_DItemRevision, CategoryGUID, ULB_Category)                    \
    X(ULB_DItemRevision, DItemGUID, ULB_DItem)                          \
    X(ULB_PhaseChange, DItemGUID, ULB_DItem)                            \
    X(ULB_BomItem, ChildItemGUID, ULB_DItemRevision)                    \
    X(ULB_BomItem, ParentItemGUID, ULB_DItemRevision)                   \
    X(ULB_DItemDocument, DItemRevisionGUID, ULB_DItemRevision)          \
    X(ULB_DItemParameter, DItemRevisionGUID, ULB_DItemRevision)         \
    X(ULB_InventoryItem, DItemRevisionGUID, ULB_DItemRevision)          \
    X(ULB_PhaseChange, RevisionAfterGUID, ULB_DItemRevision)            \
    X(ULB_PhaseChange, RevisionBeforeGUID, ULB_DItemRevision)           \
    X(ULB_SourceItem, ChildItemGUID, ULB_DItemRevision)                 \
    X(ULB_SourceItem, ParentItemGUID, ULB_DItemRevision)                \
    X(ULB_SourceRelationship, DItemRevisionGUID, ULB_DItemRevision)     \
    X(ULB_DocumentRevision, DocumentGUID, ULB_Document)                 \
    X(ULB_DocumentFolder, ParentDocumentFolderGUID, ULB_DocumentFolder) \
    X(ULB_DocumentRevision, DocumentFolderGUID, ULB_DocumentFolder)     \
    X(ULB_DItemDocument, DocumentRevisionGUID, ULB_DocumentRevision)    \
    X(ULB_DocumentEditRecord, DocumentWorkingRevisionGUID, ULB_DocumentRevision) \
    X(ULB_SupplierItemDocument, DocumentRevisionGUID, ULB_DocumentRevision) \
    X(ULB_ActionCheckItem, ActionGUID, ULB_LifeCycleAction)             \
    X(ULB_PhaseChange, ActionGUID, ULB_LifeCycleAction)                 \
    X(ULB_DItemRevision, PhaseGUID, ULB_LifeCyclePhase)                 \
    X(ULB_LifeCycleAction, PhaseAfterGUID, ULB_LifeCyclePhase)          \
    X(ULB_LifeCycleAction, PhaseBeforeGUID, ULB_LifeCyclePhase)         \
    X(ULB_LifeCyclePhase, StageGUID, ULB_LifeCycleStage)                \
    X(ULB_InventoryItem, LocationGUID_Next, ULB_Location)               \
    X(ULB_InventoryItem, LocationGUID_Now, ULB_Location)                \
    X(ULB_CategoryParameter, ParameterTypeGUID, ULB_ParameterKind)      \
    X(ULB_DItemParameter, ParameterTypeGUID, ULB_ParameterKind)         \
    X(ULB_PhaseChangeCheckItem, PhaseChangeGUID, ULB_PhaseChange)       \
    X(ULB_PurchaseOrderItem, PurchaseOrderGUID, ULB_PurchaseOrder)      \
    X(ULB_QuoteItem, QuoteGUID, ULB_Quote)                              \
    X(ULB_PurchaseOrderItem, QItemGUID, ULB_QuoteItem)                  \
    X(ULB_PurchaseOrder, VendorGUID, ULB_Supplier)                      \
    X(ULB_Quote, VendorGUID, ULB_Supplier)                              \
    X(ULB_SupplierItem, SupplierGUID, ULB_Supplier)                     \
    X(ULB_QuoteItem, SupplierItemGUID, ULB_SupplierItem)                \
    X(ULB_SourceRelationship, MItemGUID, ULB_SupplierItem)              \
    X(ULB_SourceRelationship, VItemGUID, ULB_SupplierItem)              \
    X(ULB_SupplierItemDocument, SupplierItemGUID, ULB_SupplierItem)     \
    X(ULB_Category, WorkspaceGUID, ULB_Workspace)                       \
    X(ULB_DocumentFolder, WorkspaceGUID, ULB_Workspace)                 \
    X(ULB_PermissionData, ContactGUID, PRT_Contact)

// The look-up by name of a kind compares this field.
#define VELMORA_KIND_SECOND_KEYS(X)             \
    X(ULB_Workspace, WorkspaceName)             \
    X(ULB_Category, CategoryName)               \
    X(ULB_DItem, DItemId)                       \
    X(ULB_DItemRevision, FullItemId)            \
    X(ULB_Document, DocumentID)                 \
    X(ULB_Location, LocationName)               \
    X(ULB_Supplier, SupplierName)               \
    X(ULB_LifeCycleStage, StageName)            \
    X(ULB_LifeCyclePhase, PhaseName)            \
    X(ULB_LifeCycleAction, ActionName)          \
    X(ULB_ParameterKind, ParameterId)           \
    X(FIN_ExchangeRate, CurrencyCode)           \
    X(PRT_Contact, Email)                       \
    X(PRT_Currency, IsoCode)

// Turns the names in the tables above into indexes. It runs while the static in RecordKinds is
// still being built, so it searches the vector it is given; calling KindIndex here would enter
// that initialization again.
void Resolve(std::vector<TRecordKind>& kinds) {
    auto indexOf = [&](std::string_view name) {
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i].Name == name) return int(i);
        return -1;
    };
    // A missing kind or field throws, so a misspelled row stops the build of the whole table. In
    // the second-key rows this call is the right side of an assignment, which C++17 evaluates
    // first: an unknown kind throws before kinds is indexed with -1.
    auto fieldOf = [&](int kind, std::string_view field) {
        int index = kind < 0 ? -1 : kinds[size_t(kind)].FieldIndex(field);
        if (index < 0) throw std::logic_error("portal kinds: no field " + std::string(field));
        return index;
    };
    auto reference = [&](std::string_view from, std::string_view field, std::string_view to) {
        int kind = indexOf(from), target = indexOf(to);
        // A kind this build keeps in no table (contacts before the PRT service) names nothing.
        if (kind < 0 || target < 0) return;
        // A kind may refer to itself, as ULB_Category does through ParentCategoryGUID; kind and
        // target are then the same index.
        kinds[size_t(kind)].References.push_back({fieldOf(kind, field), target});
    };
#define VELMORA_KIND_REFERENCE_ROW(From, Field, To) reference(#From, #Field, #To);
    VELMORA_KIND_REFERENCES(VELMORA_KIND_REFERENCE_ROW)
#define VELMORA_KIND_SECOND_KEY_ROW(Kind, Field) kinds[size_t(indexOf(#Kind))].SecondKey = fieldOf(indexOf(#Kind), #Field);
    VELMORA_KIND_SECOND_KEYS(VELMORA_KIND_SECOND_KEY_ROW)
    // A record belongs to the workspace its OwnerWorkspaceGUID names; the workspace owns itself.
    const int workspaces = indexOf("ULB_Workspace");
    // A kind of another service that has the field still gets its WorkspaceField, but no
    // reference. The second-key rows have already demanded ULB_Workspace, so `workspaces` is a
    // valid index here.
    for (size_t i = 0; i < kinds.size(); ++i) {
        TRecordKind& kind = kinds[i];
        kind.WorkspaceField = kind.FieldIndex("OwnerWorkspaceGUID");
        if (kind.WorkspaceField >= 0 && kind.Service == TService::ULB)
            kind.References.push_back({kind.WorkspaceField, workspaces});
    }
}

// The order of the pushes is the order of the kind numbers: the ULB tables, then FIN, then PRT.
// Each SetQueryResult and SetContainer works on the last kind pushed. Countries get no query
// result, and accounts and currencies get neither that nor a container, so their function pointers
// stay null and callers must test them.
std::vector<TRecordKind> BuildKinds() {
    std::vector<TRecordKind> kinds;
    VELMORA_ULB_TABLES(VELMORA_KIND_ULB, kinds)
    kinds.push_back(MakeKind<IFIN_ExchangeRate, TFIN_ExchangeRate>(
        "FIN_ExchangeRate", "ExchangeRates", TService::FIN,
        {VELMORA_FIN_ExchangeRate_FIELDS(VELMORA_KIND_FIELD, IFIN_ExchangeRate)}));
    SetQueryResult<TResult_GetFIN_ExchangeRates, IResult_GetFIN_ExchangeRates, IFIN_ExchangeRate>(kinds.back());
    SetContainer<IFIN_ClassInfo, IFIN_ExchangeRate, &IFIN_ClassInfo::AddExchangeRatesItem,
                 &IFIN_ClassInfo::DeleteExchangeRatesItem, &IFIN_ClassInfo::ClearExchangeRates>(kinds.back());
#define VELMORA_KIND_PRT(Record, List)                                                                        \
    kinds.push_back(MakeKind<I##Record, T##Record>(#Record, #List, TService::PRT,                             \
                                                   {VELMORA_##Record##_FIELDS(VELMORA_KIND_FIELD, I##Record)}));
#define VELMORA_KIND_PRT_CONTAINER(List, Record)                                                               \
    SetContainer<IPRT_ClassInfo, I##Record, &IPRT_ClassInfo::Add##List##Item, &IPRT_ClassInfo::Delete##List##Item, \
                 &IPRT_ClassInfo::Clear##List>(kinds.back());
    VELMORA_KIND_PRT(PRT_Contact, Contacts)
    SetQueryResult<TResult_GetPRT_Contacts, IResult_GetPRT_Contacts, IPRT_Contact>(kinds.back());
    VELMORA_KIND_PRT_CONTAINER(Contacts, PRT_Contact)
    VELMORA_KIND_PRT(PRT_Case, Cases)
    SetQueryResult<TResult_GetPRT_Cases, IResult_GetPRT_Cases, IPRT_Case>(kinds.back());
    VELMORA_KIND_PRT_CONTAINER(Cases, PRT_Case)
    VELMORA_KIND_PRT(PRT_Country, Countries)
    VELMORA_KIND_PRT_CONTAINER(Countries, PRT_Country)
    VELMORA_KIND_PRT(PRT_Account, Accounts)
    VELMORA_KIND_PRT(PRT_Currency, Currencies)
    Resolve(kinds);
    return kinds;
}

}  // namespace

// The comparison is exact, with case, and -1 means no such field.
int TRecordKind::FieldIndex(std::string_view name) const {
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i].Name == name) return int(i);
    return -1;
}

// The vector is built on first use, under the language's guard for static locals, and is not
// changed afterwards. References to a kind and kind indexes therefore stay good for the rest of
// the run.
const std::vector<TRecordKind>& RecordKinds() {
    static const std::vector<TRecordKind> kinds = BuildKinds();
    return kinds;
}

int KindIndex(std::string_view name) {
    const auto& kinds = RecordKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Name == name) return int(i);
    return -1;
}

// The service is compared as well, so a list name that two services shared would still find the
// right kind.
int KindIndexOfList(TService service, std::string_view list) {
    const auto& kinds = RecordKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Service == service && kinds[i].List == list) return int(i);
    return -1;
}

std::vector<int> KindsOf(TService service) {
    std::vector<int> result;
    const auto& kinds = RecordKinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Service == service) result.push_back(int(i));
    return result;
}

// Each container is passed out through its own service interface, because an object with several
// interfaces can have several IUnknown bases and the functions of SetContainer cast back to
// exactly this one.
ComPtr<IUnknown> NewContainer(TService service) {
    switch (service) {
        case TService::ULB: {
            auto container = NewPortalObject<TULB_ClassInfo>();
            return ComPtr<IUnknown>(static_cast<IULB_ClassInfo*>(container.Get()));
        }
        case TService::FIN: {
            auto container = NewPortalObject<TFIN_ClassInfo>();
            return ComPtr<IUnknown>(static_cast<IFIN_ClassInfo*>(container.Get()));
        }
        case TService::PRT: {
            auto container = NewPortalObject<TPRT_ClassInfo>();
            return ComPtr<IUnknown>(static_cast<IPRT_ClassInfo*>(container.Get()));
        }
    }
    // Reached only by a value outside the enum.
    return nullptr;
}

// Kinds and fields keep their order, so value i of a row belongs to Fields[i] of its kind.
// Reordering fields changes both sides together.
std::vector<TStoreKind> StoreSchema() {
    std::vector<TStoreKind> schema;
    for (const TRecordKind& kind : RecordKinds()) {
        TStoreKind table{kind.Name, {}};
        for (const TKindField& field : kind.Fields) table.Fields.push_back({field.Name, field.Type});
        schema.push_back(std::move(table));
    }
    return schema;
}

// An unknown kind number throws through the at() in RecordKind. The GUID travels beside the values
// and not among them, since it is no entry of Fields.
TStoreRow RowOf(int kind, IPRT_Object* record) {
    const TRecordKind& k = RecordKind(kind);
    TStoreRow row;
    row.GUID = WideString(GUIDOf(record)).ToUtf8();
    // The slots must exist before the loop, as each Read fills its own in place.
    row.Values.resize(k.Fields.size());
    for (size_t i = 0; i < k.Fields.size(); ++i) k.Fields[i].Read(record, row.Values[i]);
    return row;
}

ComPtr<IPRT_Object> RecordOf(int kind, const TStoreRow& row) {
    const TRecordKind& k = RecordKind(kind);
    ComPtr<IPRT_Object> record = k.New();
    WideString guid(row.GUID);
    OleCheck(record->SetGUID(guid.c_bstr()));
    // The shorter of the two lists sets the end: for a kind of 8 fields and a row of 5 values,
    // fields 0 to 4 are written and 5 to 7 stay as New left them.
    for (size_t i = 0; i < k.Fields.size() && i < row.Values.size(); ++i) k.Fields[i].Write(record.Get(), row.Values[i]);
    return record;
}

// The getter passes ownership of the BSTR to the caller; Adopt takes it, and the text is copied
// before that temporary goes.
std::u16string GUIDOf(IPRT_Object* record) {
    BSTR guid = nullptr;
    OleCheck(record->GetGUID(&guid));
    return std::u16string(WideString::Adopt(guid).View());
}

// A field of -1, FieldIndex's answer for none, turns into a huge index and at() throws, so nothing
// is read outside the list.
std::u16string FieldText(const TRecordKind& kind, int field, IPRT_Object* record) {
    return kind.Fields.at(size_t(field)).ReadText(record);
}

}  // namespace velmora::portalcache
