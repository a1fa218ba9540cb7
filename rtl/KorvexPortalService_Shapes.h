/*
 * Supplies the shared code of portal results that hold records or member objects, as two class
 * templates and a set of macros expanded over a family's tables. Lists are copied by cloning
 * before the destination is cleared, and read completely before being appended. Member objects are
 * made in Initialize, filled in place by copying and reading, and released in Finalize. Writing
 * and reading expand the same rows in the same order, which keeps the two sides of the stream in
 * step. The step macros rely on locals named dest and serializer in the function around them.
 */
#pragma once
// The generators of the portal classes with lists and members. A family declares its classes
// in a header with the *_CLASS macros and defines them in a source with the DEFINE_* macros,
// each expanded over the family's table:
//   VELMORA_PORTAL_FIELDS_CLASS(Name, Base)      record shape (KorvexPortalService.h)
//   VELMORA_PORTAL_QUERY_CLASS(Name, Record)     query result over T<Record>
//   VELMORA_PORTAL_LIST_CLASS(Name, List, Record)  result over one list named List
//   VELMORA_PORTAL_CONTAINER_CLASS(Name)         container over VELMORA_<Name>_LISTS
//   VELMORA_PORTAL_MEMBERS_CLASS(Name)           result with the members of VELMORA_<Name>_MEMBERS
#include "rtl/KorvexPortalService.h"

namespace velmora {

// The result over one list named ListName of records of class TRecord.
template <class TIntf, class TRecord, portal::TName ListName>
class TPortalListResult : public TPRT_ResultInterfaceOf<TPRT_Result, TIntf> {
public:
    using IRecord = typename TIntf::TRecordInterface;

    // These five operations pass straight to FRecords. TIntf must declare them under exactly these
    // names and with its own TRecordInterface, or the overrides do not compile; containers, with
    // several lists, use names built from the list instead.
    HRESULT GetCount(int32_t* count) override { return FRecords.GetCount(count); }
    HRESULT GetRecord(int32_t index, IRecord** record) override { return FRecords.GetRecord(index, record); }
    HRESULT Clear() override { return FRecords.Clear(); }
    HRESULT Add(IRecord* record) override { return FRecords.Add(record); }
    HRESULT Delete(int32_t index) override { return FRecords.Delete(index); }

    HRESULT AssignTo(IPortalObject* dest) override {
        // The base class depends on template parameters, so the call needs this-> to be found and
        // the word template to keep the angle bracket from being parsed as less-than.
        return this->template AssignThrough<TIntf>(dest, [this](TIntf* target) { AssignFieldsTo(target); });
    }
    void AssignFieldsTo(TIntf* dest) {
        // Cloned before dest is touched, so a failing clone leaves dest as it was, and copying a
        // result onto itself does not lose the records when the list is cleared.
        const auto clones = FRecords.Clones();
        TPRT_Result::AssignFieldsTo(dest);
        CopyClonesTo<IRecord, TIntf>(clones, dest, &TIntf::Clear, &TIntf::Add);
    }
    void Finalize() override {
        // The records are released before the base part is finalized, the reverse of the order in
        // which the parts are written and read.
        FRecords.RemoveAll();
        TPRT_Result::Finalize();
    }
    void WriteTo(TSerializer& serializer) override {
        TPRT_Result::WriteTo(serializer);
        WriteRecords(serializer);
    }
    void ReadFrom(TSerializer& serializer) override {
        TPRT_Result::ReadFrom(serializer);
        ReadRecords(serializer);
    }

protected:
    // Protected, so outside code cannot delete the object directly; it is meant to live by its
    // reference count.
    ~TPortalListResult() override = default;

    // Built on the first call and kept for each instantiation of the template. Writing and reading
    // both take it from here, so the list's name and record type cannot differ between them.
    static const std::string& RecordsDescriptor() {
        static const std::string descriptor = portal::TypedDescriptor(ListName.View(), TRecord::StaticClass());
        return descriptor;
    }
    void WriteRecords(TSerializer& serializer) {
        FRecords.Write(serializer, RecordsDescriptor(), TRecord::StaticClass(), IRecord::IID);
    }
    void ReadRecords(TSerializer& serializer) {
        // Read returns a complete list before Append runs, so a failure on the way leaves FRecords
        // unchanged. Nothing is cleared first: records already held stay ahead of the new ones.
        FRecords.Append(TPortalList::Read(serializer, RecordsDescriptor(), TRecord::StaticClass(), IRecord::IID));
    }

    // Protected rather than private because the query result below clones it directly.
    TPortalList FRecords;
};

// The query result over records of class TRecord: the list "Records" with the date of the query.
template <class TIntf, class TRecord>
class TPortalQueryResult : public TPortalListResult<TIntf, TRecord, "Records"> {
    using TDate = portal::TFieldOps<portal::DateTime>;

public:
    using IRecord = typename TIntf::TRecordInterface;

    // Setting, getting, writing and reading the date all go through TDate, so the rules for a date
    // field stay in one place.
    HRESULT SetExecutionDate(TPortalDateTime value) override { return TDate::Set(FExecutionDate, value); }
    HRESULT GetExecutionDate(TPortalDateTime* value) override { return TDate::Get(FExecutionDate, value); }

    // Looks the same as the inherited version but is needed: AssignFieldsTo is not virtual, so the
    // base's AssignTo would call the base's AssignFieldsTo and leave out the execution date.
    HRESULT AssignTo(IPortalObject* dest) override {
        return this->template AssignThrough<TIntf>(dest, [this](TIntf* target) { AssignFieldsTo(target); });
    }
    void AssignFieldsTo(TIntf* dest) {
        // The steps of the list result are repeated here instead of called, so that the date can
        // be set between the base fields and the records while the clones are still made before
        // anything else.
        const auto clones = this->FRecords.Clones();
        TPRT_Result::AssignFieldsTo(dest);
        OleCheck(dest->SetExecutionDate(FExecutionDate));
        CopyClonesTo<IRecord, TIntf>(clones, dest, &TIntf::Clear, &TIntf::Add);
    }
    void WriteTo(TSerializer& serializer) override {
        // Calls TPRT_Result directly and passes over the list result's WriteTo, which would put
        // the records ahead of the date. The order is base fields, ExecutionDate, Records.
        TPRT_Result::WriteTo(serializer);
        TDate::Write(serializer, VELMORA_PORTAL_DESCRIPTOR(DateTime, ExecutionDate), FExecutionDate);
        this->WriteRecords(serializer);
    }
    void ReadFrom(TSerializer& serializer) override {
        // Passes over the list result's ReadFrom for the same reason, so that the date is read
        // before the records, as it was written.
        TPRT_Result::ReadFrom(serializer);
        TDate::Read(serializer, VELMORA_PORTAL_DESCRIPTOR(DateTime, ExecutionDate), FExecutionDate);
        this->ReadRecords(serializer);
    }

protected:
    ~TPortalQueryResult() override = default;

private:
    // Zero until a date is set or read.
    TPortalDateTime FExecutionDate = 0;
};

namespace portal {

// A member getter: the member object itself with one more reference.
template <class IMember, class TMember>
HRESULT GetMember(const ComPtr<TMember>& field, IMember** member) {
    // The temporary pointer adds a reference and Detach passes it to the caller, who must release
    // it: a member held once is held twice after the call. The cast chooses the interface the
    // caller asked for. After Finalize the field is null, and so is the result.
    return SafeCallBoundary([&] { *member = ComPtr<IMember>(static_cast<IMember*>(field.Get())).Detach(); }, member);
}

// Copies a member into dest's member object of the same place (dest keeps its member objects).
template <class IMember, class TDest, class TMember>
void AssignMember(const ComPtr<TMember>& field, TDest* dest, HRESULT (TDest::*getter)(IMember**)) {
    ComPtr<IMember> target;
    // Fetches dest's own member object; the local pointer gives back the reference from the getter
    // when the function ends.
    OleCheck((dest->*getter)(target.Put()));
    // The values go into that object, so dest's member keeps its identity and pointers to it stay
    // valid.
    OleCheck(field->AssignTo(target.Get()));
}

}  // namespace portal
}  // namespace velmora

// --- Query and list results ---

#define VELMORA_PORTAL_QUERY_CLASS(Name, Record)                                                      \
    class T##Name : public velmora::TPortalQueryResult<I##Name, velmora::T##Record> {                 \
    public:                                                                                           \
        static const velmora::TSerializableClass& StaticClass();                                      \
        const velmora::TSerializableClass& ClassType() const override { return StaticClass(); }       \
                                                                                                      \
    protected:                                                                                        \
        ~T##Name() override = default;                                                                \
    };

// The list's name is turned into a string and becomes a template argument: a List of Items yields
// a base class with the list name "Items", which is also the name used in the stream. The query
// variant above has its list name fixed by its template.
#define VELMORA_PORTAL_LIST_CLASS(Name, List, Record)                                                 \
    class T##Name : public velmora::TPortalListResult<I##Name, velmora::T##Record, #List> {           \
    public:                                                                                           \
        static const velmora::TSerializableClass& StaticClass();                                      \
        const velmora::TSerializableClass& ClassType() const override { return StaticClass(); }       \
                                                                                                      \
    protected:                                                                                        \
        ~T##Name() override = default;                                                                \
    };

// The definition of a query or list result class.
#define VELMORA_DEFINE_PORTAL_RESULT_CLASS(Name)                                                      \
    const velmora::TSerializableClass& T##Name::StaticClass() {                                       \
        return velmora::SerializableClass<T##Name, velmora::TPRT_Result>("T" #Name);                  \
    }

// --- What containers and results with members share ---

// The operations a result class with lists or members declares besides its interface's.
#define VELMORA_PORTAL_RESULT_CLASS_DECL(Name)                                                        \
    static const velmora::TSerializableClass& StaticClass();                                          \
    const velmora::TSerializableClass& ClassType() const override { return StaticClass(); }           \
    HRESULT AssignTo(IPortalObject* dest) override;                                                   \
    void AssignFieldsTo(I##Name* dest);                                                               \
    void Finalize() override;                                                                         \
    void WriteTo(velmora::TSerializer& serializer) override;                                          \
    void ReadFrom(velmora::TSerializer& serializer) override;

// Their class reference and AssignTo.
#define VELMORA_DEFINE_PORTAL_RESULT_CLASS_BASICS(Name)                                                \
    VELMORA_DEFINE_PORTAL_RESULT_CLASS(Name)                                                           \
    HRESULT T##Name::AssignTo(IPortalObject* dest) {                                                   \
        return AssignThrough<I##Name>(dest, [this](I##Name* target) { AssignFieldsTo(target); });      \
    }

// --- Containers ---

#define VELMORA_PORTAL_LIST_DESCRIPTOR(List, Record) #List " xsi:type=\"" #Record "\""

// The names are pasted together from the row. A List of Items with a Record of Part declares
// GetItemsCount, GetItemsItem taking IPart, ClearItems, AddItemsItem and DeleteItemsItem. Because
// of override, the interface has to declare the same names.
#define VELMORA_PORTAL_CONTAINER_OPS_DECL(P, List, Record)                  \
    HRESULT Get##List##Count(int32_t* count) override;                      \
    HRESULT Get##List##Item(int32_t index, I##Record** record) override;    \
    HRESULT Clear##List() override;                                         \
    HRESULT Add##List##Item(I##Record* record) override;                    \
    HRESULT Delete##List##Item(int32_t index) override;
// The list field itself is untyped; the record type returns only in the operations and stream
// steps, which name it from the row.
#define VELMORA_PORTAL_CONTAINER_LIST_DECL(P, List, Record) velmora::TPortalList F##List;

// Both expansions must come from the same table, since each group of operations works on the field
// of the same row. No Initialize is declared, as the lists are plain fields that need no creating.
#define VELMORA_PORTAL_CONTAINER_CLASS(Name)                                                          \
    class T##Name : public velmora::TPRT_ResultInterfaceOf<velmora::TPRT_Result, I##Name> {           \
    public:                                                                                           \
        VELMORA_PORTAL_RESULT_CLASS_DECL(Name)                                                        \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_OPS_DECL, Name)                               \
                                                                                                      \
    protected:                                                                                        \
        ~T##Name() override = default;                                                                \
                                                                                                      \
    private:                                                                                          \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_LIST_DECL, Name)                              \
    };

// C is the class name with its prefix here, unlike in the member copy step further down, which
// adds an interface prefix itself.
#define VELMORA_PORTAL_CONTAINER_OPS_DEF(C, List, Record)                                                      \
    HRESULT C::Get##List##Count(int32_t* count) { return F##List.GetCount(count); }                            \
    HRESULT C::Get##List##Item(int32_t index, I##Record** record) { return F##List.GetRecord(index, record); } \
    HRESULT C::Clear##List() { return F##List.Clear(); }                                                       \
    HRESULT C::Add##List##Item(I##Record* record) { return F##List.Add(record); }                              \
    HRESULT C::Delete##List##Item(int32_t index) { return F##List.Delete(index); }
// Declares a local such as clonesItems, which the adding step finds by name. It must therefore
// expand directly in the function body and not inside a nested block.
#define VELMORA_PORTAL_CONTAINER_CLONE(P, List, Record) const auto clones##List = F##List.Clones();
// Goes through the destination's interface, so dest may be another implementation of it.
#define VELMORA_PORTAL_CONTAINER_CLEAR_DEST(P, List, Record) OleCheck(dest->Clear##List());
// Adds clones in their order in the list. OleCheck ends the loop at the first refusal, and dest
// then holds the clones added up to that point.
#define VELMORA_PORTAL_CONTAINER_ADD_DEST(P, List, Record) \
    for (const auto& clone : clones##List) OleCheck(dest->Add##List##Item(velmora::portal::AsEntry<I##Record>(clone.Get())));
// Used when finalizing, where no HRESULT is wanted, unlike in the Clear operation offered to
// callers.
#define VELMORA_PORTAL_CONTAINER_REMOVE(P, List, Record) F##List.RemoveAll();
// For a List of Items and a Record of Part the descriptor is Items xsi:type="Part". The reading
// step builds it with the same macro, so a change to its form reaches both sides.
#define VELMORA_PORTAL_CONTAINER_WRITE(P, List, Record)                                      \
    F##List.Write(serializer, VELMORA_PORTAL_LIST_DESCRIPTOR(List, Record), velmora::T##Record::StaticClass(), \
                  I##Record::IID);
// Leaves the records in a local such as readItems, out of the field's reach until the appending
// step. Like the clones, it must stay in the scope of the step that uses it.
#define VELMORA_PORTAL_CONTAINER_READ(P, List, Record)                                                    \
    const auto read##List = velmora::TPortalList::Read(serializer, VELMORA_PORTAL_LIST_DESCRIPTOR(List, Record), \
                                                       velmora::T##Record::StaticClass(), I##Record::IID);
// Runs after the reading step has been expanded for the whole table. With two lists, a failure in
// the second leaves the first unappended as well.
#define VELMORA_PORTAL_CONTAINER_APPEND(P, List, Record) F##List.Append(read##List);

// Copies build every clone before dest is touched, then clear all of dest's lists and fill
// them; reading reads every list before it appends to any.
#define VELMORA_DEFINE_PORTAL_CONTAINER_CLASS(Name)                                                    \
    VELMORA_DEFINE_PORTAL_RESULT_CLASS_BASICS(Name)                                                    \
    VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_OPS_DEF, T##Name)                                  \
    void T##Name::AssignFieldsTo(I##Name* dest) {                                                      \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_CLONE, _)                                      \
        velmora::TPRT_Result::AssignFieldsTo(dest);                                                    \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_CLEAR_DEST, _)                                 \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_ADD_DEST, _)                                   \
    }                                                                                                  \
    void T##Name::Finalize() {                                                                         \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_REMOVE, _)                                     \
        velmora::TPRT_Result::Finalize();                                                              \
    }                                                                                                  \
    void T##Name::WriteTo(velmora::TSerializer& serializer) {                                          \
        velmora::TPRT_Result::WriteTo(serializer);                                                     \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_WRITE, _)                                      \
    }                                                                                                  \
    void T##Name::ReadFrom(velmora::TSerializer& serializer) {                                         \
        velmora::TPRT_Result::ReadFrom(serializer);                                                    \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_READ, _)                                       \
        VELMORA_##Name##_LISTS(VELMORA_PORTAL_CONTAINER_APPEND, _)                                     \
    }

// --- Results with nested members ---

#define VELMORA_PORTAL_MEMBER_DESCRIPTOR(Member, Class) #Member " xsi:type=\"" #Class "\""

// Only a getter is declared, as a member object is not meant to be exchanged from outside.
#define VELMORA_PORTAL_MEMBER_GETTER_DECL(P, Member, Class) HRESULT Get##Member(I##Class** member) override;
// Held by its concrete class and not by its interface, so the stream and copy steps can call the
// class's own methods without a cast.
#define VELMORA_PORTAL_MEMBER_FIELD_DECL(P, Member, Class) ComPtr<velmora::T##Class> F##Member;

// Adds Initialize to the declarations shared with containers, because members are separate objects
// that have to be created before use.
#define VELMORA_PORTAL_MEMBERS_CLASS(Name)                                                            \
    class T##Name : public velmora::TPRT_ResultInterfaceOf<velmora::TPRT_Result, I##Name> {           \
    public:                                                                                           \
        VELMORA_PORTAL_RESULT_CLASS_DECL(Name)                                                        \
        VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_GETTER_DECL, Name)                             \
        void Initialize() override;                                                                   \
                                                                                                      \
    protected:                                                                                        \
        ~T##Name() override = default;                                                                \
                                                                                                      \
    private:                                                                                          \
        VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_FIELD_DECL, Name)                              \
    };

// Several members may share one class; the getter differs only in the field it passes on.
#define VELMORA_PORTAL_MEMBER_GETTER_DEF(C, Member, Class) \
    HRESULT C::Get##Member(I##Class** member) { return velmora::portal::GetMember(F##Member, member); }
// Puts a new object into the field. Running it a second time would replace the member and leave
// pointers handed out earlier attached to the old one.
#define VELMORA_PORTAL_MEMBER_CREATE(P, Member, Class) F##Member = velmora::NewPortalObject<velmora::T##Class>();
// Drops only this object's reference; a caller who obtained the member through its getter still
// holds a live object.
#define VELMORA_PORTAL_MEMBER_RELEASE(P, Member, Class) F##Member = nullptr;
// C is the name without a prefix. With C as Result_X, Member as Owner and Class as Part, this
// calls AssignMember for IPart and IResult_X with FOwner and the getter IResult_X::GetOwner.
#define VELMORA_PORTAL_MEMBER_ASSIGN(C, Member, Class) \
    velmora::portal::AssignMember<I##Class, I##C>(F##Member, dest, &I##C::Get##Member);
// A Member of Owner with a Class of Part is written under the descriptor Owner xsi:type="Part".
#define VELMORA_PORTAL_MEMBER_WRITE(P, Member, Class) \
    serializer.WriteObject(VELMORA_PORTAL_MEMBER_DESCRIPTOR(Member, Class), F##Member.Get());
// Reads into the object already in the field, so Initialize must have run. Unlike a list, a member
// is changed directly, and a failure halfway can leave it partly read.
#define VELMORA_PORTAL_MEMBER_READ(P, Member, Class) \
    serializer.ReadObject(VELMORA_PORTAL_MEMBER_DESCRIPTOR(Member, Class), F##Member.Get());

// No clones are made, since the values go from object to object. With two members, a failure in
// copying the second leaves the first already overwritten in dest. Initialize runs the base before
// creating members, and Finalize releases them before the base, so the base part is in place for
// as long as the members exist. A row added to the table reaches the getter, copy, creation,
// release and both stream steps at once.
#define VELMORA_DEFINE_PORTAL_MEMBERS_CLASS(Name)                                                      \
    VELMORA_DEFINE_PORTAL_RESULT_CLASS_BASICS(Name)                                                    \
    VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_GETTER_DEF, T##Name)                                \
    void T##Name::AssignFieldsTo(I##Name* dest) {                                                      \
        velmora::TPRT_Result::AssignFieldsTo(dest);                                                    \
        VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_ASSIGN, Name)                                   \
    }                                                                                                  \
    void T##Name::Initialize() {                                                                       \
        velmora::TPRT_Result::Initialize();                                                            \
        VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_CREATE, _)                                      \
    }                                                                                                  \
    void T##Name::Finalize() {                                                                         \
        VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_RELEASE, _)                                     \
        velmora::TPRT_Result::Finalize();                                                              \
    }                                                                                                  \
    void T##Name::WriteTo(velmora::TSerializer& serializer) {                                          \
        velmora::TPRT_Result::WriteTo(serializer);                                                     \
        VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_WRITE, _)                                       \
    }                                                                                                  \
    void T##Name::ReadFrom(velmora::TSerializer& serializer) {                                         \
        velmora::TPRT_Result::ReadFrom(serializer);                                                    \
        VELMORA_##Name##_MEMBERS(VELMORA_PORTAL_MEMBER_READ, _)                                        \
    }
