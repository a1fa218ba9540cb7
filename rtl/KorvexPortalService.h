#pragma once
// The portal unit: the module's own implementation of every portal interface. Each class is a
// serializable object behind one interface of its own; it can be created empty by class or by
// XML type name, cloned, copied field by field into any object that implements the same
// interface (the portal-cache library's included) and written to and read from a serializer.
//
// The classes come from the tables of Rt_PortalObjectsInterfaces_*.h through the generators
// here (record shape) and in KorvexPortalService_Shapes.h (lists and members). This header
// holds what they are built on:
//   TPortalSerializable     IPortalObject: clone, copy, implementing object, class name
//   TPRT_Object             the base of every record (IPRT_Object)
//   TPRT_Result             the base of every result and container (IPRT_Result)
//   TPortalList             a list field: counted references guarded by a lock
// and the registration of the classes under their XML type names, service by service.
//
// A new family (a service of records, query results, containers) writes its table in an
// Rt_PortalObjectsInterfaces_<Family>.h, expands it into classes in KorvexPortalService_<Family>.h
// and .cpp, lists its classes in their order of registration there, and adds that list to
// the services of KorvexPortalService.cpp in its place.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"
#include "rtl/SystemSerialiser.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velmora {

// Answered only by objects of this module's classes, with the implementing object: lets the
// module tell its own objects from the portal-cache library's before it reaches behind an interface.
inline constexpr GUID IID_PortalSerializableObject = com::MakeGuid("{6E1F4A2C-9B37-4D58-A0C4-3F2B8D71E5A9}");

// The implementing object of intf when it is one of this module's objects; nil for any other
// implementation and for nil. Borrowed: valid while intf is held.
TPortalSerializable* PortalObjectOf(IUnknown* intf);

// The base of every portal class. Counted through IUnknown (the serializable count): an object
// starts at 0 and is destroyed when the last interface reference goes.
class TPortalSerializable : public TSerializable, public IPortalObject {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TPortalSerializable() = default;

    HRESULT QueryInterface(const GUID& iid, void** obj) override;
    ULONG AddRef() override { return ObjAddRef(); }
    ULONG Release() override { return ObjRelease(); }
    // Hands out nothing when the copy fails (the half-filled copy is released).
    HRESULT Clone(IPortalObject** copy) override;
    // Copies into dest when dest is another object answering the class's own interface, and
    // answers 0 also when it copies nothing (into itself, another kind or nil), as the
    // portal-cache library expects; CopiesInto tells the module's callers which it is.
    HRESULT AssignTo(IPortalObject* dest) override;
    HRESULT GetObject(TPortalSerializable** object) override;
    HRESULT GetClassName(BSTR* name) override;

    // A new, empty object of this object's class, held.
    virtual ComPtr<IPortalObject> CreateNew();
    // Fills this object from source through the interfaces both share, base fields first; what
    // source does not answer stays as it is. Reads getters only, so source may be any implementation.
    virtual void AssignFrom(IUnknown* source) {}

    // This object as its own interface: the pointer every query for its interfaces hands out.
    virtual IPortalObject* PortalInterface() { return this; }
    // The identifier of the class's own interface.
    virtual const GUID& OwnInterfaceId() const { return IPortalObject::IID; }
    // Whether AssignTo(dest) copies anything: dest is another object that answers the own interface.
    bool CopiesInto(IPortalObject* dest);

protected:
    ~TPortalSerializable() override = default;

    // The interfaces the object answers besides IUnknown (its own and its bases').
    virtual bool AnswersInterface(const GUID& iid) const { return iid == IPortalObject::IID; }
    bool IsSameObject(IUnknown* other);

    // AssignTo's frame: runs copy(dest seen as TIntf) when CopiesInto(dest), inside the
    // interface boundary (a failing call or an exception answers E_UNEXPECTED).
    template <class TIntf, class TCopy>
    HRESULT AssignThrough(IPortalObject* dest, TCopy&& copy);
    // AssignFrom's frame: runs copy(source seen as TIntf) when source answers it.
    template <class TIntf, class TCopy>
    static void AssignFromThrough(IUnknown* source, TCopy&& copy);

    void AssignFieldsTo(IPortalObject* dest) {}
};

template <class TIntf, class TCopy>
HRESULT TPortalSerializable::AssignThrough(IPortalObject* dest, TCopy&& copy) {
    return SafeCallBoundaryResult([&]() -> HRESULT {
        if (!dest || IsSameObject(dest)) return S_OK;
        ComPtr<TIntf> target;
        dest->QueryInterface(TIntf::IID, target.PutVoid());
        if (target) copy(target.Get());
        return S_OK;
    });
}

template <class TIntf, class TCopy>
void TPortalSerializable::AssignFromThrough(IUnknown* source, TCopy&& copy) {
    ComPtr<TIntf> from;
    if (source) source->QueryInterface(TIntf::IID, from.PutVoid());
    if (from) copy(from.Get());
}

// An object's interface in a class that adds it to its base: the operations of IUnknown and
// IPortalObject once more for this interface's method table, each the base's. A class adds its
// own AssignTo.
template <class TBase, class TIntf>
class TPortalInterfaceOf : public TBase, public TIntf {
public:
    HRESULT QueryInterface(const GUID& iid, void** obj) override { return TBase::QueryInterface(iid, obj); }
    ULONG AddRef() override { return TBase::AddRef(); }
    ULONG Release() override { return TBase::Release(); }
    HRESULT Clone(IPortalObject** copy) override { return TBase::Clone(copy); }
    HRESULT GetObject(TPortalSerializable** object) override { return TBase::GetObject(object); }
    HRESULT GetClassName(BSTR* name) override { return TBase::GetClassName(name); }

    IPortalObject* PortalInterface() override { return static_cast<TIntf*>(this); }
    const GUID& OwnInterfaceId() const override { return TIntf::IID; }

protected:
    bool AnswersInterface(const GUID& iid) const override { return iid == TIntf::IID || TBase::AnswersInterface(iid); }
};

// The same for an interface whose parent is IPRT_Object: its eight operations are the base's.
template <class TBase, class TIntf>
class TPRT_ObjectInterfaceOf : public TPortalInterfaceOf<TBase, TIntf> {
public:
    HRESULT SetLastModifiedDate(TPortalDateTime value) override { return TBase::SetLastModifiedDate(value); }
    HRESULT SetLastRefreshed(TPortalDateTime value) override { return TBase::SetLastRefreshed(value); }
    HRESULT SetGUID(BSTR value) override { return TBase::SetGUID(value); }
    HRESULT SetOwnerGUID(BSTR value) override { return TBase::SetOwnerGUID(value); }
    HRESULT GetLastModifiedDate(TPortalDateTime* value) override { return TBase::GetLastModifiedDate(value); }
    HRESULT GetLastRefreshed(TPortalDateTime* value) override { return TBase::GetLastRefreshed(value); }
    HRESULT GetGUID(BSTR* value) override { return TBase::GetGUID(value); }
    HRESULT GetOwnerGUID(BSTR* value) override { return TBase::GetOwnerGUID(value); }
};

// The same for an interface whose parent is IPRT_Result.
template <class TBase, class TIntf>
class TPRT_ResultInterfaceOf : public TPortalInterfaceOf<TBase, TIntf> {
public:
    HRESULT SetMessage(BSTR value) override { return TBase::SetMessage(value); }
    HRESULT SetSuccess(TPortalBoolean value) override { return TBase::SetSuccess(value); }
    HRESULT GetMessage(BSTR* value) override { return TBase::GetMessage(value); }
    HRESULT GetSuccess(TPortalBoolean* value) override { return TBase::GetSuccess(value); }
};

// The interface layer a class with base TBase and own interface TIntf needs.
template <class TBase, class TIntf>
using TPortalClassOf = std::conditional_t<
    std::is_base_of_v<IPRT_Object, TIntf> && !std::is_same_v<IPRT_Object, TIntf>, TPRT_ObjectInterfaceOf<TBase, TIntf>,
    std::conditional_t<std::is_base_of_v<IPRT_Result, TIntf> && !std::is_same_v<IPRT_Result, TIntf>,
                       TPRT_ResultInterfaceOf<TBase, TIntf>, TPortalInterfaceOf<TBase, TIntf>>>;

namespace portal {

// What each value kind is inside an object, at the interface and in the serializer.
template <class TKind>
struct TFieldOps;

template <>
struct TFieldOps<String> {
    using TValue = WideString;
    static HRESULT Set(TValue& field, BSTR value);
    static HRESULT Get(const TValue& field, BSTR* value);
    static BSTR Arg(const TValue& field) { return field.c_bstr(); }
    static void Take(TValue& field, BSTR& value) { field = WideString::Adopt(value); }
    // 8-bit text inside the module is UTF-8, so every character survives the way through.
    static void Write(TSerializer& serializer, std::string_view descriptor, const TValue& field);
    // A missing value empties the field.
    static void Read(TSerializer& serializer, std::string_view descriptor, TValue& field);
};

// A scalar kind, stored as it is.
template <class TScalar>
struct TScalarValueOps {
    using TValue = TScalar;
    static HRESULT Set(TValue& field, TScalar value) {
        field = value;
        return S_OK;
    }
    static HRESULT Get(const TValue& field, TScalar* value) {
        if (!value) return E_POINTER;
        *value = field;
        return S_OK;
    }
    static TScalar Arg(const TValue& field) { return field; }
    static void Take(TValue& field, TScalar value) { field = value; }
};

// ... written and read with one serializer operation each.
template <class TScalar, void (TSerializer::*Writer)(std::string_view, TScalar),
          void (TSerializer::*Reader)(std::string_view, TScalar&)>
struct TScalarFieldOps : TScalarValueOps<TScalar> {
    static void Write(TSerializer& serializer, std::string_view descriptor, TScalar field) {
        (serializer.*Writer)(descriptor, field);
    }
    static void Read(TSerializer& serializer, std::string_view descriptor, TScalar& field) {
        (serializer.*Reader)(descriptor, field);
    }
};

template <>
struct TFieldOps<Integer> : TScalarFieldOps<int32_t, &TSerializer::WriteInteger, &TSerializer::ReadInteger> {};
template <>
struct TFieldOps<Boolean> : TScalarFieldOps<TPortalBoolean, &TSerializer::WriteBoolean, &TSerializer::ReadBoolean> {};
template <>
struct TFieldOps<Double> : TScalarFieldOps<double, &TSerializer::WriteDouble, &TSerializer::ReadDouble> {};
template <>
struct TFieldOps<DateTime> : TScalarFieldOps<TPortalDateTime, &TSerializer::WriteDateTime, &TSerializer::ReadDateTime> {};

// A list entry handed to an Add operation: the pointer as it is, whatever interface it is of.
template <class IRecord>
IRecord* AsEntry(IUnknown* entry) {
    return reinterpret_cast<IRecord*>(entry);
}

// A text fixed at compile time, for names given as template arguments.
template <size_t N>
struct TName {
    char Text[N];
    constexpr TName(const char (&text)[N]) { std::copy_n(text, N, Text); }
    constexpr std::string_view View() const { return {Text, N - 1}; }
};

// The descriptor of a list or member: its name and the XML type name of its class.
std::string TypedDescriptor(std::string_view name, const TSerializableClass& cls);

}  // namespace portal

// The XML types and descriptors of fields.
#define VELMORA_PORTAL_XSD_String "xsd:string"
#define VELMORA_PORTAL_XSD_Integer "xsd:int"
#define VELMORA_PORTAL_XSD_Boolean "xsd:boolean"
#define VELMORA_PORTAL_XSD_Double "xsd:double"
#define VELMORA_PORTAL_XSD_DateTime "xsd:dateTime"
#define VELMORA_PORTAL_DESCRIPTOR(Kind, Field) #Field " xsi:type=\"" VELMORA_PORTAL_XSD_##Kind "\""

// A list of counted interface references: nil entries and entries of any kind are kept as
// added. Each operation takes the list's lock. The HRESULT operations are those of the
// interfaces' list shapes (an index outside the list answers E_UNEXPECTED with the out value nil).
class TPortalList {
public:
    TPortalList();

    HRESULT GetCount(int32_t* count) const;
    template <class IRecord>
    HRESULT GetRecord(int32_t index, IRecord** record) const;
    HRESULT Clear();
    HRESULT Add(IUnknown* entry);
    HRESULT Delete(int32_t index);

    int Count() const;
    // The entries at this moment.
    std::vector<ComPtr<IUnknown>> Entries() const;
    void Append(const std::vector<ComPtr<IUnknown>>& entries);
    void RemoveAll();
    // Clones of the entries that answer IPortalObject, in order (nil entries are skipped).
    std::vector<ComPtr<IPortalObject>> Clones() const;

    // Writes the entries that answer itemIid as a list of itemClass objects: this module's own
    // objects of exactly that class as they are, any other as a new itemClass object filled
    // through its interfaces (so an entry of another implementation, or of a derived class, is
    // written in the item class's form).
    void Write(TSerializer& serializer, std::string_view descriptor, const TSerializableClass& itemClass,
               const GUID& itemIid) const;
    // Reads a list of itemClass objects and delivers those that answer itemIid; nothing is kept
    // when the serializer fails.
    static std::vector<ComPtr<IUnknown>> Read(TSerializer& serializer, std::string_view descriptor,
                                              const TSerializableClass& itemClass, const GUID& itemIid);

private:
    ComPtr<TInterfaceList> FList;
};

// Copies list entries into a destination's list through its interface: clones of every entry
// that answers IPortalObject, all made before the destination is touched, then clear and add.
template <class IRecord, class TDest>
void CopyClonesTo(const std::vector<ComPtr<IPortalObject>>& clones, TDest* dest,
                  HRESULT (TDest::*clear)(), HRESULT (TDest::*add)(IRecord*)) {
    OleCheck((dest->*clear)());
    for (const auto& clone : clones) OleCheck((dest->*add)(portal::AsEntry<IRecord>(clone.Get())));
}

}  // namespace velmora

// Record-shape classes: T<Name> with base T<Base>, own interface I<Name> and the fields of
// VELMORA_<Name>_FIELDS. Declared with VELMORA_PORTAL_FIELDS_CLASS in a header, defined with
// VELMORA_DEFINE_PORTAL_FIELDS_CLASS in a source.
#define VELMORA_PORTAL_ACCESSOR_DECL(P, Kind, Field)                          \
    HRESULT Set##Field(velmora::portal::Kind::TArg value) override;           \
    HRESULT Get##Field(velmora::portal::Kind::TArg* value) override;
#define VELMORA_PORTAL_FIELD_DECL(P, Kind, Field) \
    velmora::portal::TFieldOps<velmora::portal::Kind>::TValue F##Field{};

#define VELMORA_PORTAL_FIELDS_CLASS(Name, Base)                                        \
    class T##Name : public velmora::TPortalClassOf<velmora::T##Base, I##Name> {       \
    public:                                                                            \
        static const velmora::TSerializableClass& StaticClass();                       \
        const velmora::TSerializableClass& ClassType() const override;                 \
        VELMORA_##Name##_FIELDS(VELMORA_PORTAL_ACCESSOR_DECL, Name)                    \
        HRESULT AssignTo(IPortalObject* dest) override;                                \
        void AssignFrom(IUnknown* source) override;                                    \
        void WriteTo(velmora::TSerializer& serializer) override;                       \
        void ReadFrom(velmora::TSerializer& serializer) override;                      \
        void AssignFieldsTo(I##Name* dest);                                            \
        void AssignFieldsFrom(I##Name* source);                                        \
                                                                                       \
    protected:                                                                         \
        ~T##Name() override = default;                                                 \
                                                                                       \
    private:                                                                           \
        VELMORA_##Name##_FIELDS(VELMORA_PORTAL_FIELD_DECL, Name)                       \
    };

#define VELMORA_PORTAL_ACCESSOR_DEF(C, Kind, Field)                                                  \
    HRESULT C::Set##Field(velmora::portal::Kind::TArg value) {                                       \
        return velmora::portal::TFieldOps<velmora::portal::Kind>::Set(F##Field, value);              \
    }                                                                                                \
    HRESULT C::Get##Field(velmora::portal::Kind::TArg* value) {                                      \
        return velmora::portal::TFieldOps<velmora::portal::Kind>::Get(F##Field, value);              \
    }
#define VELMORA_PORTAL_ASSIGN_FIELD(P, Kind, Field) \
    OleCheck(dest->Set##Field(velmora::portal::TFieldOps<velmora::portal::Kind>::Arg(F##Field)));
#define VELMORA_PORTAL_ASSIGN_FIELD_FROM(P, Kind, Field)                                      \
    {                                                                                         \
        velmora::portal::Kind::TArg value{};                                                  \
        OleCheck(source->Get##Field(&value));                                                 \
        velmora::portal::TFieldOps<velmora::portal::Kind>::Take(F##Field, value);             \
    }
#define VELMORA_PORTAL_WRITE_FIELD(P, Kind, Field) \
    velmora::portal::TFieldOps<velmora::portal::Kind>::Write(serializer, VELMORA_PORTAL_DESCRIPTOR(Kind, Field), F##Field);
#define VELMORA_PORTAL_READ_FIELD(P, Kind, Field) \
    velmora::portal::TFieldOps<velmora::portal::Kind>::Read(serializer, VELMORA_PORTAL_DESCRIPTOR(Kind, Field), F##Field);

#define VELMORA_DEFINE_PORTAL_FIELDS_CLASS(Name, Base)                                                 \
    const velmora::TSerializableClass& T##Name::StaticClass() {                                        \
        return velmora::SerializableClass<T##Name, velmora::T##Base>("T" #Name);                       \
    }                                                                                                  \
    const velmora::TSerializableClass& T##Name::ClassType() const { return StaticClass(); }            \
    VELMORA_##Name##_FIELDS(VELMORA_PORTAL_ACCESSOR_DEF, T##Name)                                      \
    HRESULT T##Name::AssignTo(IPortalObject* dest) {                                                   \
        return AssignThrough<I##Name>(dest, [this](I##Name* target) { AssignFieldsTo(target); });      \
    }                                                                                                  \
    void T##Name::AssignFieldsTo(I##Name* dest) {                                                      \
        velmora::T##Base::AssignFieldsTo(dest);                                                        \
        VELMORA_##Name##_FIELDS(VELMORA_PORTAL_ASSIGN_FIELD, _)                                        \
    }                                                                                                  \
    void T##Name::AssignFrom(IUnknown* source) {                                                       \
        velmora::T##Base::AssignFrom(source);                                                          \
        AssignFromThrough<I##Name>(source, [this](I##Name* from) { AssignFieldsFrom(from); });         \
    }                                                                                                  \
    void T##Name::AssignFieldsFrom(I##Name* source) { VELMORA_##Name##_FIELDS(VELMORA_PORTAL_ASSIGN_FIELD_FROM, _) } \
    void T##Name::WriteTo(velmora::TSerializer& serializer) {                                          \
        velmora::T##Base::WriteTo(serializer);                                                         \
        VELMORA_##Name##_FIELDS(VELMORA_PORTAL_WRITE_FIELD, _)                                         \
    }                                                                                                  \
    void T##Name::ReadFrom(velmora::TSerializer& serializer) {                                         \
        velmora::T##Base::ReadFrom(serializer);                                                        \
        VELMORA_##Name##_FIELDS(VELMORA_PORTAL_READ_FIELD, _)                                          \
    }

namespace velmora {

VELMORA_PORTAL_FIELDS_CLASS(PRT_Object, PortalSerializable)
VELMORA_PORTAL_FIELDS_CLASS(PRT_Result, PortalSerializable)

// A new, empty object of a portal class (Initialize has run), held; raises for a class that is none.
ComPtr<IPortalObject> NewPortalObject(const TSerializableClass& cls);

// A new, empty object of class T (Initialize has run), held.
template <class T>
ComPtr<T> NewPortalObject() {
    return ComPtr<T>(CreateSerializable<T>());
}

template <class IRecord>
HRESULT TPortalList::GetRecord(int32_t index, IRecord** record) const {
    return SafeCallBoundary(
        [&] {
            ComPtr<IUnknown> entry = FList->Get(index);
            ComPtr<IRecord> found;
            if (entry) entry->QueryInterface(IRecord::IID, found.PutVoid());
            *record = found.Detach();
        },
        record);
}

// --- Registration of the classes under their XML type names ---

struct TPortalClassRegistration {
    const char* Name;
    const TSerializableClass& (*Class)();
};
using TPortalClassRegistrations = std::span<const TPortalClassRegistration>;

// Registers every portal class, service by service in their fixed order (the unit's start-up).
void RegisterPortalClasses();

}  // namespace velmora

// {"<Name>", T<Name>}: the registration of a class under its XML type name.
#define VELMORA_PORTAL_REGISTRATION(Name) velmora::TPortalClassRegistration{#Name, &T##Name::StaticClass},

