/*
 * Carries the run-time side of the serializable classes: inheritance tests, creation and
 * destruction of objects, the object list, and the registry between XML type names and classes. A
 * class reference points to its parent, so a test walks upwards, and CreateSerializable turns a
 * reference into an initialized object. Objects end in Destroy, which runs Finalize before the
 * memory goes; a list clears its items before that. Registration and lookup share one registry,
 * built on first use and without a lock, so calls from several threads must not overlap.
 */
#include "rtl/SystemSerialiser.h"

#include <exception>
#include <unordered_map>

namespace velmora {

// Compares addresses, not names, so two classes with the same name stay distinct.
bool TSerializableClass::InheritsFrom(const TSerializableClass& ancestor) const {
    for (const TSerializableClass* cls = this; cls; cls = cls->FParent)
        if (cls == &ancestor) return true;
    return false;
}

const TSerializableClass& TSerializable::StaticClass() {
    static const TSerializableClass cls("TSerializable", nullptr, []() -> TSerializable* { return new TSerializable(); });
    return cls;
}

void TSerializable::Destroy() {
    // The memory goes even when the clean-up fails; the failure still reaches the caller.
    struct TFree {
        TSerializable* Object;
        ~TFree() { delete Object; }
    } free{this};
    // Runs while the object is still whole, so the virtual call reaches the derived override; from
    // the base destructor it would not.
    Finalize();
}

uint32_t TSerializable::ObjRelease() {
    // One atomic step, so of several threads releasing at once only one sees 0. Each release needs
    // an earlier ObjAddRef, since a count of 0 would wrap to 4294967295.
    const uint32_t count = --FRefCount;
    if (count == 0) Destroy();
    return count;
}

TSerializable* CreateSerializable(const TSerializableClass& cls) {
    TSerializable* object = cls.NewInstance();
    return object ? Initialized(object) : nullptr;
}

// --- TSerializableList ---

const TSerializableClass& TSerializableList::StaticClass() {
    return SerializableClass<TSerializableList, TSerializable>("TSerializableList");
}

void TSerializableList::Destroy() {
    // Holds back an item's error until the list itself is freed. After the base call this object
    // is gone, so only locals may be used.
    std::exception_ptr failure;
    try {
        Clear();
    } catch (...) {
        failure = std::current_exception();
    }
    TSerializable::Destroy();
    if (failure) std::rethrow_exception(failure);
}

void TSerializableList::Clear() {
    if (FOwnsItems) {
        // Items are taken out first, so a destructor that looks at the list sees it consistent.
        // Every item goes even when one fails; the first failure is raised afterwards.
        std::vector<TSerializable*> items;
        items.swap(FItems);
        std::exception_ptr failure;
        for (TSerializable* item : items) {
            if (!item) continue;
            try {
                item->Destroy();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
    FItems.clear();
}

void TSerializableList::AddNew() {
    if (!FItemClass) return;
    // A class without a factory gives null, which is stored as an empty cell; Clear, WriteItem and
    // ReadItem skip such cells.
    FItems.push_back(CreateSerializable(*FItemClass));
}

TSerializable** TSerializableList::ItemPtr(int index) {
    if (index < 0 || index >= Count()) return nullptr;
    return &FItems[size_t(index)];
}

void TSerializableList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TSerializableList::Delete(int index) {
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
}

void TSerializableList::WriteItem(std::string_view name, int index, TSerializer& serializer) {
    // An index outside the list is passed over silently here, while GetItem and Delete raise
    // EListError.
    if (TSerializable** cell = ItemPtr(index); cell && *cell) (*cell)->WriteTo(serializer);
}

void TSerializableList::ReadItem(std::string_view name, int index, TSerializer& serializer) {
    if (TSerializable** cell = ItemPtr(index); cell && *cell) (*cell)->ReadFrom(serializer);
}

TSerializable* TSerializableList::GetItem(int index) const {
    CheckIndex(index);
    return FItems[size_t(index)];
}

int TSerializableList::Add(TSerializable* item) {
    FItems.push_back(item);
    return Count() - 1;
}

int TSerializableList::Remove(TSerializable* item) {
    for (size_t i = 0; i < FItems.size(); ++i) {
        // Duplicates stay: removing A from A, B, A returns 0 and leaves B, A.
        if (FItems[i] == item) {
            FItems.erase(FItems.begin() + std::ptrdiff_t(i));
            return int(i);
        }
    }
    return -1;
}

void TSerializableList::ClearOwned() {
    struct TRestore {
        TSerializableList& List;
        bool Saved;
        ~TRestore() { List.FOwnsItems = Saved; }
    } restore{*this, FOwnsItems};
    FOwnsItems = true;
    Clear();
}

// --- Registry ---

namespace {

struct TRegistry {
    std::vector<TSerializableRegistration> Entries;
    // First entry per name and per class: lookups run once per typed element.
    std::unordered_map<std::string, const TSerializableClass*> ByName;
    std::unordered_map<const TSerializableClass*, std::string> ByClass;
};

std::unique_ptr<TRegistry>& RegistryHolder() {
    static std::unique_ptr<TRegistry> registry;
    return registry;
}

TRegistry& Registry() {
    auto& holder = RegistryHolder();
    if (!holder) holder = std::make_unique<TRegistry>();
    return *holder;
}

}  // namespace

void RegisterSerializableClass(std::string_view name, const TSerializableClass& cls) {
    TRegistry& registry = Registry();
    registry.Entries.push_back({std::string(name), &cls});
    // emplace keeps an existing key, so a second class under the same name is added to Entries
    // only.
    registry.ByName.emplace(std::string(name), &cls);
    registry.ByClass.emplace(&cls, std::string(name));
}

const TSerializableClass& FindSerializableClass(std::string_view name, const TSerializableClass& expected) {
    const TRegistry& registry = Registry();
    auto it = registry.ByName.find(std::string(name));
    if (it == registry.ByName.end() || !it->second->InheritsFrom(expected)) return expected;
    return *it->second;
}

std::string GetSerializableClassName(const TSerializable* object) {
    if (!object) return {};
    const TRegistry& registry = Registry();
    // Matches the exact class: an unregistered class gives an empty name even when its parent is
    // registered.
    auto it = registry.ByClass.find(&object->ClassType());
    return it == registry.ByClass.end() ? std::string() : it->second;
}

// References from SerializableRegistrations dangle after this; the next registry call starts an
// empty one.
void FreeSerializableRegistrations() { RegistryHolder().reset(); }

const std::vector<TSerializableRegistration>& SerializableRegistrations() { return Registry().Entries; }

}  // namespace velmora
