#pragma once
// The interfaces every portal record and result is held through, shared with the portal-cache
// library at the level of machine code: identifiers, operation order and value types are fixed.
// Every operation returns a result code (0, or E_UNEXPECTED for anything that failed inside)
// and hands a result through its last pointer argument; a string argument is copied by the
// callee, a string result is a new BSTR that the caller frees.
//
// The four shapes of the portal classes are generated here:
//   record      VELMORA_PORTAL_RECORD_INTERFACE: one setter per field, then one getter per field
//   query       IPortalQueryResult<IRecord>:     execution date and a list of records
//   list        IPortalListResult<IRecord>:      a list of records
//   container   VELMORA_PORTAL_CONTAINER_INTERFACE: five blocks with one operation per list
// and results with nested members, VELMORA_PORTAL_MEMBERS_INTERFACE: one getter per member.
//
// Tables. A family writes its classes as X-macro tables; each table takes the macro to apply
// and pass-through arguments, which come first in every row:
//   field list  VELMORA_<Name>_FIELDS(F, ...)   rows F(..., Kind, Field), Kind one of the value
//               kinds below (String, Integer, Boolean, Double, DateTime)
//   list table  VELMORA_<Name>_LISTS(X, ...)    rows X(..., List, Record)
//   members     VELMORA_<Name>_MEMBERS(X, ...)  rows X(..., Member, Class)
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"

#include <cstdint>

namespace velmora {
class TPortalSerializable;
}

// The portal date-time: days since 1899-12-30 with the time of day as fraction (UTC); 0 is no date.
using TPortalDateTime = double;
// One byte, 0 false and 1 true; 255 is the serializer's unset value and is kept as it is.
using TPortalBoolean = uint8_t;

// The value kinds of portal fields and what each is at an interface.
namespace velmora::portal {
struct String {
    using TArg = BSTR;
};
struct Integer {
    using TArg = int32_t;
};
struct Boolean {
    using TArg = TPortalBoolean;
};
struct Double {
    using TArg = double;
};
struct DateTime {
    using TArg = TPortalDateTime;
};
}  // namespace velmora::portal

struct IPortalObject : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{35D59865-D841-4B74-A9A6-6CEB8FAB52C2}");
    // A new object of the same class with the same contents.
    virtual HRESULT Clone(IPortalObject** copy) = 0;
    // Copies this object's contents into dest through dest's interfaces.
    virtual HRESULT AssignTo(IPortalObject* dest) = 0;
    // The implementing object; meaningful only for objects of this module's classes.
    virtual HRESULT GetObject(velmora::TPortalSerializable** object) = 0;
    // The class name with its leading "T" ("TULB_DItem").
    virtual HRESULT GetClassName(BSTR* name) = 0;
};
inline constexpr GUID IID_IPortalObject = IPortalObject::IID;

#define VELMORA_PORTAL_SETTER_DECL(P, Kind, Field) virtual HRESULT Set##Field(velmora::portal::Kind::TArg value) = 0;
#define VELMORA_PORTAL_GETTER_DECL(P, Kind, Field) virtual HRESULT Get##Field(velmora::portal::Kind::TArg* value) = 0;

// I<Name> with parent I<Parent>: the setters of VELMORA_<Name>_FIELDS in field order, then the getters.
#define VELMORA_PORTAL_RECORD_INTERFACE(Name, Parent, Iid)              \
    struct I##Name : I##Parent {                                        \
        static constexpr GUID IID = velmora::com::MakeGuid(Iid);        \
        VELMORA_##Name##_FIELDS(VELMORA_PORTAL_SETTER_DECL, Name)       \
        VELMORA_##Name##_FIELDS(VELMORA_PORTAL_GETTER_DECL, Name)       \
    };                                                                  \
    inline constexpr GUID IID_I##Name = I##Name::IID;

// The fields every portal record carries before its own: the portal's time of the last change,
// the time the local copy was last refreshed, the record's identity and its owner as the portal fills it.
#define VELMORA_PRT_Object_FIELDS(F, ...)           \
    F(__VA_ARGS__, DateTime, LastModifiedDate)      \
    F(__VA_ARGS__, DateTime, LastRefreshed)         \
    F(__VA_ARGS__, String, GUID)                    \
    F(__VA_ARGS__, String, OwnerGUID)

// The fields every portal result and container carries before its own.
#define VELMORA_PRT_Result_FIELDS(F, ...) \
    F(__VA_ARGS__, String, Message)       \
    F(__VA_ARGS__, Boolean, Success)

VELMORA_PORTAL_RECORD_INTERFACE(PRT_Object, PortalObject, "{7CAFBF0A-1195-4E9E-8C28-18357500EEB3}")
VELMORA_PORTAL_RECORD_INTERFACE(PRT_Result, PortalObject, "{73D4F9A4-8F4D-4E14-A3DE-204455484D2D}")

// The answer to a query of one record kind. GetRecord delivers nil for an entry that does not
// answer IRecord; Add appends any pointer as passed, nil included.
template <class IRecord>
struct IPortalQueryResult : IPRT_Result {
    using TRecordInterface = IRecord;
    virtual HRESULT SetExecutionDate(TPortalDateTime value) = 0;
    virtual HRESULT GetExecutionDate(TPortalDateTime* value) = 0;
    virtual HRESULT GetCount(int32_t* count) = 0;
    virtual HRESULT GetRecord(int32_t index, IRecord** record) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT Add(IRecord* record) = 0;
    virtual HRESULT Delete(int32_t index) = 0;
};

// A result over one list of records.
template <class IRecord>
struct IPortalListResult : IPRT_Result {
    using TRecordInterface = IRecord;
    virtual HRESULT GetCount(int32_t* count) = 0;
    virtual HRESULT GetRecord(int32_t index, IRecord** record) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT Add(IRecord* record) = 0;
    virtual HRESULT Delete(int32_t index) = 0;
};

// I<Name>, the query result over records I<Record>.
#define VELMORA_PORTAL_QUERY_INTERFACE(Name, Record, Iid)               \
    struct I##Name : IPortalQueryResult<I##Record> {                    \
        static constexpr GUID IID = velmora::com::MakeGuid(Iid);        \
    };                                                                  \
    inline constexpr GUID IID_I##Name = I##Name::IID;

// I<Name>, the list result over records I<Record>.
#define VELMORA_PORTAL_LIST_INTERFACE(Name, Record, Iid)                \
    struct I##Name : IPortalListResult<I##Record> {                     \
        static constexpr GUID IID = velmora::com::MakeGuid(Iid);        \
    };                                                                  \
    inline constexpr GUID IID_I##Name = I##Name::IID;

#define VELMORA_PORTAL_LIST_COUNT_DECL(P, List, Record) virtual HRESULT Get##List##Count(int32_t* count) = 0;
#define VELMORA_PORTAL_LIST_ITEM_DECL(P, List, Record) \
    virtual HRESULT Get##List##Item(int32_t index, I##Record** record) = 0;
#define VELMORA_PORTAL_LIST_CLEAR_DECL(P, List, Record) virtual HRESULT Clear##List() = 0;
#define VELMORA_PORTAL_LIST_ADD_DECL(P, List, Record) virtual HRESULT Add##List##Item(I##Record* record) = 0;
#define VELMORA_PORTAL_LIST_DELETE_DECL(P, List, Record) virtual HRESULT Delete##List##Item(int32_t index) = 0;

// I<Name>, a container over the lists of VELMORA_<Name>_LISTS: five blocks (count, item, clear,
// add, delete) with one operation per list each, the lists in table order.
#define VELMORA_PORTAL_CONTAINER_INTERFACE(Name, Iid)                   \
    struct I##Name : IPRT_Result {                                      \
        static constexpr GUID IID = velmora::com::MakeGuid(Iid);        \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_LIST_COUNT_DECL, Name)    \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_LIST_ITEM_DECL, Name)     \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_LIST_CLEAR_DECL, Name)    \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_LIST_ADD_DECL, Name)      \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_LIST_DELETE_DECL, Name)   \
    };                                                                  \
    inline constexpr GUID IID_I##Name = I##Name::IID;

#define VELMORA_PORTAL_MEMBER_DECL(P, Member, Class) virtual HRESULT Get##Member(I##Class** member) = 0;

// I<Name>, a result with the nested members of VELMORA_<Name>_MEMBERS: one getter per member.
#define VELMORA_PORTAL_MEMBERS_INTERFACE(Name, Iid)                     \
    struct I##Name : IPRT_Result {                                      \
        static constexpr GUID IID = velmora::com::MakeGuid(Iid);        \
        VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_DECL, Name)      \
    };                                                                  \
    inline constexpr GUID IID_I##Name = I##Name::IID;
