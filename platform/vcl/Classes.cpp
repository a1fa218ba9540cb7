/*
 * Implements the object model at run time: class records linked through their parents, a registry
 * that finds them by name, an ownership tree of components, and collections of items. Owners and
 * components point at each other, and deleting an owner deletes what it owns. Components outside
 * that tree can still learn of each other's end through mutual free-notification lists. Collection
 * items attach and detach themselves in their constructor and destructor, so a collection adds by
 * constructing and removes by deleting. An update counter holds back change events until the
 * outermost update block ends.
 */
#include "platform/vcl/Classes.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/VclHookPoints.h"

#include <algorithm>
#include <map>

// Each record points at its parent's record, and ancestry tests compare these addresses.
// ClassInfoOf fills in a creator only where the type fits: of these six, TComponent gets
// CreateComponent and TCollectionItem gets CreateItem.
const TClassInfo TObject::Class = ClassInfoOf<TObject>("TObject", nullptr);
const TClassInfo TPersistent::Class = ClassInfoOf<TPersistent>("TPersistent", &TObject::Class);
const TClassInfo TComponent::Class = ClassInfoOf<TComponent>("TComponent", &TPersistent::Class);
const TClassInfo TCollectionItem::Class = ClassInfoOf<TCollectionItem>("TCollectionItem", &TPersistent::Class);
const TClassInfo TCollection::Class = ClassInfoOf<TCollection>("TCollection", &TPersistent::Class);
const TClassInfo TOwnedCollection::Class = ClassInfoOf<TOwnedCollection>("TOwnedCollection", &TCollection::Class);

namespace {

// Orders keys without regard to case, so two spellings of a class name share one registry entry.
struct TNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

// The map is built on first call, so classes can be registered from static initialisers in other
// source files whatever order those run in.
std::map<std::string, const TClassInfo*, TNameLess>& ClassRegistry() {
    static std::map<std::string, const TClassInfo*, TNameLess> registry;
    return registry;
}

}  // namespace

// The walk starts at this record, so a class counts as inheriting from itself. Identity is the
// record's address, so an equal name is not enough here.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &other) return true;
    return false;
}

bool TClassInfo::InheritsFrom(std::string_view name) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (SameText(c->Name, name)) return true;
    return false;
}

void RegisterClass(const TClassInfo& info) { ClassRegistry()[info.Name] = &info; }

void RegisterClasses(std::initializer_list<const TClassInfo*> classes) {
    for (const TClassInfo* c : classes) RegisterClass(*c);
}

// Erases only when the entry still holds this very record. If another class has since been
// registered under the same name, that later registration stays.
void UnRegisterClass(const TClassInfo& info) {
    auto it = ClassRegistry().find(info.Name);
    if (it != ClassRegistry().end() && it->second == &info) ClassRegistry().erase(it);
}

const TClassInfo* GetClass(std::string_view name) {
    auto it = ClassRegistry().find(std::string(name));
    return it == ClassRegistry().end() ? nullptr : it->second;
}

const TClassInfo& FindClass(std::string_view name) {
    const TClassInfo* info = GetClass(name);
    if (!info) throw EClassNotFound("Class " + std::string(name) + " not found");
    return *info;
}

bool IsValidIdent(std::string_view ident) {
    if (ident.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    // The empty test must come first, as this reads the first character. "Button1" passes;
    // "1Button" fails here because a digit is accepted only from the second character on.
    if (!alpha(ident[0])) return false;
    return std::all_of(ident.begin() + 1, ident.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// ---- TObject --------------------------------------------------------------------------

bool TObject::ClassNameIs(std::string_view name) const { return SameText(ClassType().Name, name); }

void TObject::Free() {
    BeforeDestruction();
    delete this;
}

// ---- TPersistent ----------------------------------------------------------------------

void TPersistent::Assign(const TPersistent* source) {
    if (!source) throw EConvertError("Cannot assign a nil to a " + ClassName());
    // The target has no rule of its own for this source, so the source gets its turn. The base
    // AssignTo raises, which ends the exchange when neither class overrides its side.
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const {
    const std::string from = ClassName();
    throw EConvertError("Cannot assign a " + from + " to a " + (dest ? dest->ClassName() : std::string("nil")));
}

std::string TPersistent::GetNamePath() const { return ClassName(); }

// ---- TComponent -----------------------------------------------------------------------

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Free has already done this through BeforeDestruction, and then the call returns at once. A
    // plain delete skips BeforeDestruction and gets its csDestroying mark here.
    Destroying();
    // Both directions of every free notification go: the others hear that this one is gone.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        // The entry leaves the list before the call, so the loop makes progress whatever the
        // other's Notification does. RemoveNotification clears the other's pointer back to this
        // object.
        FFreeNotifies.pop_back();
        other->RemoveNotification(this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    // FOwner is null when the owner itself is deleting this component through DestroyComponents,
    // so this runs only for a component that goes before its owner.
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() { Destroying(); }

// Marks the whole owned subtree before any of it is deleted. The early return makes repeated calls
// harmless.
void TComponent::Destroying() {
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        // Unlinking first clears the child's FOwner, so its destructor does not call back into
        // RemoveComponent and this owner gets no opRemove for it. Taking back() afresh on each
        // turn copes with a child whose destructor deletes its siblings.
        Remove(c);
        delete c;
    }
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= int(FComponents.size())) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FComponents[size_t(index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, name)) return c;
    return nullptr;
}

void TComponent::SetName(const std::string& name) {
    // This comparison is exact, so changing only the case, "button1" to "Button1", goes on to be
    // stored. ValidateRename lets it through because it ignores case and would otherwise find the
    // component itself.
    if (FName == name) return;
    if (!name.empty() && !IsValidIdent(name)) throw EComponentError("Component name \"" + name + "\" is not valid");
    if (FOwner)
        FOwner->ValidateRename(this, FName, name);
    else
        ValidateRename(nullptr, FName, name);
    ChangeName(name);
}

void TComponent::ValidateRename(TComponent* component, const std::string& currentName, const std::string& newName) {
    if (component && !SameText(currentName, newName) && FindComponent(newName))
        throw EComponentError("A component named " + newName + " already exists");
}

void TComponent::InsertComponent(TComponent* component) { VclHookPoints().InsertComponent(*this, component); }

// Both checks can raise, so they come before the lists change. During TComponent's constructor the
// derived part of component does not exist yet: its virtual calls reach TComponent's versions and
// its name is still empty, which passes the duplicate check.
void TComponent::DefaultInsertComponent(TComponent& owner, TComponent* component) {
    if (!component) return;
    component->ValidateContainer(&owner);
    owner.ValidateRename(component, "", component->FName);
    owner.Insert(component);
    if (owner.FComponentState.Contains(csDesigning)) component->SetDesigning(true);
    owner.Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->FOwner != this) return;
    // Runs while the component is still listed and still has this owner, so handlers can look up
    // either.
    Notification(component, opRemove);
    Remove(component);
}

void TComponent::Insert(TComponent* component) {
    FComponents.push_back(component);
    component->FOwner = this;
}

void TComponent::Remove(TComponent* component) {
    std::erase(FComponents, component);
    component->FOwner = nullptr;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove && component) RemoveFreeNotification(component);
    // Counts down and tests the bound again on each turn because the list can shrink during a
    // call. With five components, if the call at index 4 leaves three, index 3 is skipped and the
    // loop resumes at 2.
    for (size_t i = FComponents.size(); i-- > 0;) {
        if (i >= FComponents.size()) continue;  // a notification may free others
        FComponents[i]->Notification(component, operation);
    }
}

// Each side is entered in the other's list, at most once, so whichever is destroyed first finds
// the other in its own list. Repeating the call adds nothing.
void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end())
        FFreeNotifies.push_back(component);
    if (std::find(component->FFreeNotifies.begin(), component->FFreeNotifies.end(), this) ==
        component->FFreeNotifies.end())
        component->FFreeNotifies.push_back(this);
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    RemoveNotification(component);
    component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) { std::erase(FFreeNotifies, component); }

void TComponent::SetReading(bool reading) { FComponentState.Set(csReading, reading); }

void TComponent::SetInline(bool value) { FComponentState.Set(csInline, value); }

void TComponent::SetDesigning(bool value, bool setChildren) {
    FComponentState.Set(csDesigning, value);
    if (setChildren)
        for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

std::string TComponent::GetNamePath() const { return FName; }

void TComponent::PublishMethod(std::string name, std::any method) {
    for (auto& entry : FMethods)
        if (SameText(entry.first, name)) {
            entry.second = std::move(method);
            return;
        }
    FMethods.emplace_back(std::move(name), std::move(method));
}

// The result points into FMethods, so it holds only until PublishMethod appends another name,
// which may move the entries.
const std::any* TComponent::FindMethod(std::string_view name) const {
    for (const auto& entry : FMethods)
        if (SameText(entry.first, name)) return &entry.second;
    return nullptr;
}

// ---- Collections ----------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

// Detaching here is what takes a deleted item out of its collection's list; Delete and Clear
// depend on it.
TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* value) {
    if (FCollection == value) return;
    if (FCollection) FCollection->RemoveItem(this);
    if (value) value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : int(it - items.begin());
}

void TCollectionItem::SetIndex(int value) {
    const int current = Index();
    if (current < 0 || value == current) return;
    auto& items = FCollection->FItems;
    // Out-of-range positions go to the nearest end. With A B C D, moving A to 2 gives B C A D;
    // moving it to 9 is clamped to 3, which after the erase is the end of the list: B C D A.
    value = std::clamp(value, 0, int(items.size()) - 1);
    items.erase(items.begin() + current);
    items.insert(items.begin() + value, this);
    Changed(true);
}

void TCollectionItem::Changed(bool allItems) {
    if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

// Builds on the collection's path: item 2 of a TOwnedCollection owned by a component named List1
// gives "List1.TOwnedCollection[2]".
std::string TCollectionItem::GetNamePath() const {
    if (!FCollection) return ClassName();
    return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

TCollection::TCollection(const TClassInfo& itemClass) : FItemClass(itemClass) {}

TCollection::~TCollection() {
    // Holds the counter above zero, so Clear takes it from 1 to 2 and back to 1 and no change
    // event leaves a collection that is being destroyed.
    FUpdateCount = 1;
    Clear();
}

TCollectionItem* TCollection::Add() {
    if (!FItemClass.CreateItem) throw EInvalidOperation(std::string("Cannot create an item of ") + FItemClass.Name);
    // The item's constructor has already put it in the list and reported the change, so Added
    // follows both, with the item fully constructed.
    TCollectionItem* item = FItemClass.CreateItem(this);
    Added(item);
    return item;
}

// Appends, then moves, so index is clamped as in SetIndex. Outside an update block a real move
// reports a second change.
TCollectionItem* TCollection::Insert(int index) {
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) { delete Items(index); }

// The loop ends because each deleted item erases itself from FItems. An empty collection returns
// without a change event.
void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty()) delete FItems.back();
    EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= int(FItems.size())) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FItems[size_t(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const {
    for (TCollectionItem* item : FItems)
        if (item->FID == id) return item;
    return nullptr;
}

void TCollection::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TCollection*>(source);
    if (!other) {
        // Also reached for a null source, where the base version raises EConvertError.
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    Clear();
    // New items are made from this collection's own item class and get fresh IDs; only what the
    // item's Assign copies carries over.
    for (TCollectionItem* item : other->FItems) Add()->Assign(item);
    EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
    // Only the outermost EndUpdate reports, once for the whole batch. A surplus call leaves the
    // counter at zero.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Changed() {
    if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem* item) {
    if (OnChange) OnChange(this);
}

std::string TCollection::GetNamePath() const {
    TPersistent* owner = GetOwner();
    if (!owner) return ClassName();
    const std::string ownerPath = owner->GetNamePath();
    return ownerPath.empty() ? ClassName() : ownerPath + "." + ClassName();
}

// The item is listed, linked and numbered before Changed, so handlers see it complete. IDs count
// up and are not reused on removal: with IDs 0, 1, 2, deleting 1 and adding an item gives it ID 3
// at index 2.
void TCollection::InsertItem(TCollectionItem* item) {
    FItems.push_back(item);
    item->FCollection = this;
    item->FID = FNextID++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
    // Called while the item is still listed, so its Index is still valid. When the removal comes
    // from a delete, the derived part of the item is already gone.
    Deleting(item);
    std::erase(FItems, item);
    item->FCollection = nullptr;
    Changed();
}
