/*
 * Gives portal objects their common behaviour: interface identity, cloning, field conversion, and
 * lists that can be copied, written and read. Creation starts from a class descriptor in
 * NewPortalObject, and cloning fills such a new object through AssignTo. A private interface id
 * leads from an interface pointer back to the implementing object, which list writing needs before
 * it can hand entries to the serializer. List methods that call into their entries first take a
 * snapshot, so those calls run after the lock is released. The start-up step runs
 * RegisterPortalClasses, which walks the service table.
 */
#include "rtl/KorvexPortalService.h"

#include "rtl/KorvexPortalService_DLS.h"
#include "rtl/KorvexPortalService_EPM.h"
#include "rtl/KorvexPortalService_FIN.h"
#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/KorvexPortalService_PRJ.h"
#include "rtl/KorvexPortalService_PRT.h"
#include "rtl/KorvexPortalService_ULB.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/SystemXML.h"

#include <mutex>
#include <stdexcept>

namespace velmora {

namespace {

// The services in their order of registration; each lists its classes in its own order. The
// PRT service stands between ULB and the generic results.
using TServiceRegistrations = TPortalClassRegistrations (*)();
// Holds functions, not lists, so a service's list is fetched only when RegisterPortalClasses runs.
constexpr TServiceRegistrations PortalServices[] = {
    ULBPortalClasses,
    PRTPortalClasses,
    GenericPortalClasses,
    FINPortalClasses,
    DLSPortalClasses,
    EPMPortalClasses,
    PRJPortalClasses,
};

TUnitStartupRegistrar PortalClassesStartup(TStartupStep::PortalClasses, "KorvexPortalService", RegisterPortalClasses,
                                           nullptr);

// Holds a list's lock across several of its operations.
class TListLock {
public:
    // Entries and Append call the list's own methods while this is held, so the list's lock must
    // allow the same thread to enter again wherever those methods lock too.
    explicit TListLock(TInterfaceList& list) : FList(list) { FList.Lock(); }
    ~TListLock() { FList.Unlock(); }
    TListLock(const TListLock&) = delete;
    TListLock& operator=(const TListLock&) = delete;

private:
    // Not counted: the list must outlive the guard.
    TInterfaceList& FList;
};

// Takes over the objects a transient list made: held from here on, so none is lost or leaked.
std::vector<ComPtr<IUnknown>> TakeItems(TSerializableList& list) {
    std::vector<ComPtr<IUnknown>> owned;
    // Reserving first means the loop never reallocates, so no allocation can fail while only some
    // of the items are held.
    owned.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) {
        TSerializable* item = list.GetItem(i);
        // New objects start at a count of 0, and this ComPtr takes the first reference. An item
        // that is no portal object cannot be held that way, so it is destroyed directly.
        if (auto* portal = dynamic_cast<TPortalSerializable*>(item))
            owned.emplace_back(portal->PortalInterface());
        else if (item)
            item->Destroy();
    }
    return owned;
}

// Items of a list element that name another kind in their xsi:type are read as the list's
// kind all the same (every item counts, as files rely on), and each is reported as a
// diagnostic, so that a check of the text shows what was read in a form it did not have.
void ReportItemsOfAnotherKind(TSerializer& serializer, std::string_view descriptor,
                              const TSerializableClass& itemClass) {
    // Only an XML element can be inspected before reading; for other serializers nothing is
    // reported.
    const auto* element = dynamic_cast<const TXMLElement*>(&serializer);
    const TXMLElement* list = element ? element->FindChild(descriptor) : nullptr;
    if (!list) return;
    // Drops the leading "T", so TPRT_Result is reported as PRT_Result.
    const std::string_view kind = std::string_view(itemClass.ClassName()).substr(1);
    int position = 0;
    for (int i = 0; i < list->ChildCount(); ++i) {
        const TXMLElement* item = list->GetChild(i);
        if (item->Kind() != TXMLNodeKind::Element) continue;
        // Counts from 1 and skips nodes that are not elements: with the children text, item,
        // comment, item, the last one is reported as item 2.
        ++position;
        const TXMLAttribute* type = item->FindAttribute("xsi:type");
        // An item without xsi:type passes silently, and so does one whose type descends from the
        // item class.
        if (!type || FindSerializableClass(TypeLocalName(type->Value), TSerializable::StaticClass()).InheritsFrom(itemClass))
            continue;
        serializer.AddDiagnostic(item->Line(), "Item " + std::to_string(position) + " of \"" + list->Name() +
                                                   "\" is of type \"" + type->Value + "\", not " + std::string(kind) +
                                                   "; read as " + std::string(kind));
    }
}

}  // namespace

// --- TPortalSerializable ---

TPortalSerializable* PortalObjectOf(IUnknown* intf) {
    if (!intf) return nullptr;
    void* object = nullptr;
    // QueryInterface stores a TPortalSerializable pointer for this id, not an interface pointer.
    // The cast back from void* below is valid only while both places use that same type.
    if (FAILED(intf->QueryInterface(IID_PortalSerializableObject, &object)) || !object) return nullptr;
    auto* portal = static_cast<TPortalSerializable*>(object);
    portal->Release();  // intf keeps it alive
    return portal;
}

const TSerializableClass& TPortalSerializable::StaticClass() {
    return SerializableClass<TPortalSerializable, TSerializable>("TPortalSerializable");
}

// One pointer serves IUnknown, the own interface and its bases, whichever was asked for.
// IsSameObject depends on this, since it compares IUnknown pointers.
HRESULT TPortalSerializable::QueryInterface(const GUID& iid, void** obj) {
    if (!obj) return E_POINTER;
    if (iid == IID_PortalSerializableObject) {
        *obj = this;
    } else if (iid == IUnknown::IID || AnswersInterface(iid)) {
        *obj = PortalInterface();
    } else {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    // Counts for the private id as well, which is why PortalObjectOf has to release.
    AddRef();
    return S_OK;
}

HRESULT TPortalSerializable::Clone(IPortalObject** copy) {
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            // CreateNew and AssignTo are both virtual, so a derived object is copied as its own
            // class with its own fields.
            ComPtr<IPortalObject> created = CreateNew();
            if (FAILED(AssignTo(created.Get()))) return E_UNEXPECTED;
            *copy = created.Detach();
            return S_OK;
        },
        copy);
}

// There are no fields at this level, so the copy step is empty; record classes pass their
// AssignFieldsTo to the same frame.
HRESULT TPortalSerializable::AssignTo(IPortalObject* dest) {
    return AssignThrough<IPortalObject>(dest, [](IPortalObject*) {});
}

// Adds no reference, unlike Clone: the caller must hold the object by other means.
HRESULT TPortalSerializable::GetObject(TPortalSerializable** object) {
    return SafeCallBoundary([&] { *object = this; }, object);
}

// The name keeps its leading "T", unlike the XML type name, and the caller receives its own copy
// of the string.
HRESULT TPortalSerializable::GetClassName(BSTR* name) {
    return SafeCallBoundary([&] { *name = WideString(ClassName()).Copy(); }, name);
}

ComPtr<IPortalObject> TPortalSerializable::CreateNew() { return NewPortalObject(ClassType()); }

ComPtr<IPortalObject> NewPortalObject(const TSerializableClass& cls) {
    TSerializable* created = CreateSerializable(cls);
    auto* portal = dynamic_cast<TPortalSerializable*>(created);
    if (!portal) {
        // No reference has been taken yet, so releasing cannot free the object; it must be
        // destroyed explicitly.
        if (created) created->Destroy();
        throw std::logic_error("Class " + cls.ClassName() + " is no portal class");
    }
    return ComPtr<IPortalObject>(portal->PortalInterface());
}

bool TPortalSerializable::IsSameObject(IUnknown* other) {
    if (!other) return false;
    ComPtr<IUnknown> identity;
    // Interface pointers to one object may differ, so only the answers for IUnknown are compared.
    // If the query fails, identity stays nil and the result is false.
    other->QueryInterface(IUnknown::IID, identity.PutVoid());
    return identity.Get() == static_cast<IUnknown*>(PortalInterface());
}

// Repeats the tests AssignThrough makes before copying; a change to one must be made in the other,
// or callers are told the wrong outcome.
bool TPortalSerializable::CopiesInto(IPortalObject* dest) {
    if (!dest || IsSameObject(dest)) return false;
    ComPtr<IUnknown> target;
    dest->QueryInterface(OwnInterfaceId(), target.PutVoid());
    return bool(target);
}

// --- Field values ---

namespace portal {

HRESULT TFieldOps<String>::Set(TValue& field, BSTR value) {
    return SafeCallBoundary([&] { field = WideString::FromBSTR(value); });
}

HRESULT TFieldOps<String>::Get(const TValue& field, BSTR* value) {
    return SafeCallBoundary([&] { *value = field.Copy(); }, value);
}

void TFieldOps<String>::Write(TSerializer& serializer, std::string_view descriptor, const TValue& field) {
    serializer.WriteString(descriptor, field.ToUtf8());
}

void TFieldOps<String>::Read(TSerializer& serializer, std::string_view descriptor, TValue& field) {
    // Reading into a local leaves the field unchanged if ReadString throws.
    std::string text;
    serializer.ReadString(descriptor, text);
    field = WideString(text);
}

std::string TypedDescriptor(std::string_view name, const TSerializableClass& cls) {
    // The XML type name of a portal class is its class name without the leading "T".
    const std::string& className = cls.ClassName();
    // For the name Items and class TPRT_Result this gives Items xsi:type="PRT_Result". An empty
    // class name takes substr(0), because substr(1) would throw.
    return std::string(name) + " xsi:type=\"" + className.substr(className.empty() ? 0 : 1) + "\"";
}

}  // namespace portal

// --- TPortalList ---

TPortalList::TPortalList() : FList(MakeInterfaced<TInterfaceList>()) {}

HRESULT TPortalList::GetCount(int32_t* count) const {
    if (!count) return E_POINTER;
    *count = FList->GetCount();
    return S_OK;
}

HRESULT TPortalList::Clear() {
    return SafeCallBoundary([&] { FList->Clear(); });
}

HRESULT TPortalList::Add(IUnknown* entry) {
    return SafeCallBoundary([&] { FList->Add(entry); });
}

HRESULT TPortalList::Delete(int32_t index) {
    return SafeCallBoundary([&] { FList->Delete(index); });
}

int TPortalList::Count() const { return FList->GetCount(); }

std::vector<ComPtr<IUnknown>> TPortalList::Entries() const {
    // One lock spans the count and the reads, so no other thread can shorten the list between them
    // and make an index invalid.
    TListLock lock(*FList);
    std::vector<ComPtr<IUnknown>> entries;
    const int count = FList->GetCount();
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i) entries.push_back(FList->Get(i));
    return entries;
}

void TPortalList::Append(const std::vector<ComPtr<IUnknown>>& entries) {
    // Holding the lock for the whole loop keeps the new entries together, with none from another
    // thread in between.
    TListLock lock(*FList);
    for (const auto& entry : entries) FList->Add(entry.Get());
}

void TPortalList::RemoveAll() { FList->Clear(); }

std::vector<ComPtr<IPortalObject>> TPortalList::Clones() const {
    std::vector<ComPtr<IPortalObject>> clones;
    for (const auto& entry : Entries()) {
        ComPtr<IPortalObject> original;
        if (entry) entry->QueryInterface(IPortalObject::IID, original.PutVoid());
        if (!original) continue;
        ComPtr<IPortalObject> clone;
        // A failed clone throws, and the clones made so far are released with the vector, so the
        // caller gets all or none.
        OleCheck(original->Clone(clone.Put()));
        clones.push_back(std::move(clone));
    }
    return clones;
}

void TPortalList::Write(TSerializer& serializer, std::string_view descriptor, const TSerializableClass& itemClass,
                        const GUID& itemIid) const {
    TSerializablePtr<TSerializableList> items(CreateSerializable<TSerializableList>(&itemClass, false));
    // Keeps the converted objects alive until WriteList has run, as PortalObjectOf returns only
    // borrowed pointers.
    std::vector<ComPtr<IPortalObject>> copies;
    for (const auto& entry : Entries()) {
        ComPtr<IUnknown> item;
        if (entry) entry->QueryInterface(itemIid, item.PutVoid());
        if (!item) continue;
        TPortalSerializable* object = PortalObjectOf(item.Get());
        // Compares descriptor addresses, so the match is exact: an object of a derived class
        // answers itemIid but still fails here and is converted.
        if (!object || &object->ClassType() != &itemClass) {
            ComPtr<IPortalObject> copy = NewPortalObject(itemClass);
            object = PortalObjectOf(copy.Get());
            object->AssignFrom(item.Get());
            copies.push_back(std::move(copy));
        }
        items->Add(object);
    }
    serializer.WriteList(descriptor, items.get());
}

std::vector<ComPtr<IUnknown>> TPortalList::Read(TSerializer& serializer, std::string_view descriptor,
                                                const TSerializableClass& itemClass, const GUID& itemIid) {
    TSerializablePtr<TSerializableList> items(CreateSerializable<TSerializableList>(&itemClass, false));
    // Runs before reading, so the diagnostics are there even if ReadList throws.
    ReportItemsOfAnotherKind(serializer, descriptor, itemClass);
    // Every object the list made is held from here on, so none is lost when reading fails.
    try {
        serializer.ReadList(descriptor, items.get());
    } catch (...) {
        // The returned vector is dropped at once, which releases the objects made before the
        // failure and so destroys them.
        TakeItems(*items);
        throw;
    }
    const std::vector<ComPtr<IUnknown>> owned = TakeItems(*items);
    std::vector<ComPtr<IUnknown>> entries;
    entries.reserve(owned.size());
    for (auto& object : owned) {
        ComPtr<IUnknown> entry;
        // The query gives entries a reference of its own; an object that does not answer itemIid
        // loses its last one when owned goes.
        object->QueryInterface(itemIid, entry.PutVoid());
        if (entry) entries.push_back(std::move(entry));
    }
    return entries;
}

// --- Base classes ---

VELMORA_DEFINE_PORTAL_FIELDS_CLASS(PRT_Object, PortalSerializable)
VELMORA_DEFINE_PORTAL_FIELDS_CLASS(PRT_Result, PortalSerializable)

// --- Registration ---

void RegisterPortalClasses() {
    for (TServiceRegistrations service : PortalServices)
        for (const TPortalClassRegistration& entry : service()) RegisterSerializableClass(entry.Name, entry.Class());
}

}  // namespace velmora
