#pragma once
// The object model the forms and controls stand on: objects with run-time class information and
// message dispatch, persistent objects with defined properties, and components that own
// components, have names and notify each other when one goes away.
//
// Class information: every class that the form reader creates by name, or that code asks for
// its ClassName, declares
//     static const TClassInfo Class;
//     const TClassInfo& ClassType() const override { return Class; }
// and defines Class with ClassInfoOf<T>("TName", &Parent::Class) in its source. Component
// classes that text form files name are made known with RegisterClasses.
#include "platform/vcl/Sets.h"
#include "platform/vcl/VclMessages.h"

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class TObject;
class TPersistent;
class TComponent;
class TFiler;
class TReader;
class TWriter;
class TStream;
class TPropertyList;
class TCollection;
class TCollectionItem;

// What the form reader and ClassName know of a class.
struct TClassInfo {
    const char* Name = "";
    const TClassInfo* Parent = nullptr;
    // Creates a component of the class (nil for abstract classes and non-components).
    TComponent* (*CreateComponent)(TComponent* owner) = nullptr;
    // Creates an item of a collection of the class (nil for other classes).
    TCollectionItem* (*CreateItem)(TCollection* collection) = nullptr;
    // Adds the class's own published properties (nil: none beyond its parent's).
    void (*DefineProperties)(TPropertyList& list) = nullptr;

    bool InheritsFrom(const TClassInfo& other) const;
    // This class or an ancestor has the name (ASCII case folded).
    bool InheritsFrom(std::string_view name) const;
};

namespace velmora::vcl::detail {
template <class T>
TComponent* CreateComponentOf(TComponent* owner) {
    T* object = new T(owner);
    try {
        object->AfterConstruction();
    } catch (...) {
        object->Free();
        throw;
    }
    return object;
}
template <class T>
TCollectionItem* CreateItemOf(TCollection* collection) {
    return new T(collection);
}
}  // namespace velmora::vcl::detail

// The class information of T: creatable by the reader when T is a concrete component or
// collection item.
template <class T>
constexpr TClassInfo ClassInfoOf(const char* name, const TClassInfo* parent,
                                 void (*defineProperties)(TPropertyList&) = nullptr) {
    TClassInfo info{name, parent, nullptr, nullptr, defineProperties};
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TComponent*> &&
                  std::is_base_of_v<TComponent, T>)
        info.CreateComponent = &velmora::vcl::detail::CreateComponentOf<T>;
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TCollection*> &&
                  std::is_base_of_v<TCollectionItem, T>)
        info.CreateItem = &velmora::vcl::detail::CreateItemOf<T>;
    return info;
}

// Makes classes known to FindClass (a second registration of a name replaces the first).
void RegisterClasses(std::initializer_list<const TClassInfo*> classes);
void RegisterClass(const TClassInfo& info);
void UnRegisterClass(const TClassInfo& info);
// nil when no class of that name (ASCII case folded) is registered.
const TClassInfo* GetClass(std::string_view name);
// Raises EClassNotFound "Class <name> not found".
const TClassInfo& FindClass(std::string_view name);

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    static const TClassInfo Class;
    virtual const TClassInfo& ClassType() const { return Class; }
    std::string ClassName() const { return ClassType().Name; }
    bool ClassNameIs(std::string_view name) const;
    bool InheritsFrom(const TClassInfo& info) const { return ClassType().InheritsFrom(info); }
    bool InheritsFrom(std::string_view name) const { return ClassType().InheritsFrom(name); }

    // Message dispatch: each class handles the messages it knows in its override and passes the
    // others to its parent class's Dispatch; what no class handles reaches DefaultHandler.
    virtual void Dispatch(TMessage& message) { DefaultHandler(message); }
    virtual void DefaultHandler(TMessage& message) {}

    // Runs BeforeDestruction while the whole object still answers its virtual methods, then
    // deletes it. FreeAndNil takes nil as well.
    void Free();
    virtual void BeforeDestruction() {}
    // Runs once the whole object is constructed (Create does it): where forms read their form
    // files, as a constructor cannot reach the overrides of the classes built on it.
    virtual void AfterConstruction() {}
};

// Makes an object and runs its AfterConstruction; an exception there frees the object again.
template <class T, class... A>
T* Create(A&&... args) {
    T* object = new T(std::forward<A>(args)...);
    try {
        object->AfterConstruction();
    } catch (...) {
        object->Free();
        throw;
    }
    return object;
}

// Frees an object and clears the reference.
template <class T>
void FreeAndNil(T*& object) {
    T* o = object;
    object = nullptr;
    if (o) o->Free();
}

using TNotifyEvent = std::function<void(TObject* sender)>;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

enum TOperation { opInsert, opRemove };

// Reading and writing of properties that are not published, such as binary data of pictures.
class TFiler {
public:
    virtual ~TFiler() = default;
    using TReaderProc = std::function<void(TReader& reader)>;
    using TWriterProc = std::function<void(TWriter& writer)>;
    using TStreamProc = std::function<void(TStream& stream)>;
    virtual void DefineProperty(const std::string& name, TReaderProc readData, TWriterProc writeData,
                                bool hasData) = 0;
    virtual void DefineBinaryProperty(const std::string& name, TStreamProc readData, TStreamProc writeData,
                                      bool hasData) = 0;
    // The component whose properties are being read or written.
    TPersistent* Root() const { return FRoot; }

protected:
    TPersistent* FRoot = nullptr;
};

class TPersistent : public TObject {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Copies source into this object; raises EConvertError "Cannot assign a <source class> to a
    // <class>" when neither side knows how.
    virtual void Assign(const TPersistent* source);
    virtual std::string GetNamePath() const;

    // Declares the properties the form reader reads through callbacks.
    virtual void DefineProperties(TFiler& filer) {}
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* dest) const;
};

enum TComponentStateItem {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = TSet<TComponentStateItem>;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Raises EComponentError "Component name "<name>" is not valid" for a name that is not an
    // identifier, and "A component named <name> already exists" when the owner has one.
    virtual void SetName(const std::string& name);
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int index) const;
    int ComponentIndex() const;
    // The owned component of that name (ASCII case folded), nil when there is none.
    TComponent* FindComponent(std::string_view name) const;
    template <class T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }

    void InsertComponent(TComponent* component);  // through VclHookPoints().InsertComponent
    static void DefaultInsertComponent(TComponent& owner, TComponent* component);
    void RemoveComponent(TComponent* component);
    void DestroyComponents();
    void Destroying();

    // Both components hear of the other's destruction through Notification(opRemove).
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    const TComponentState& ComponentState() const { return FComponentState; }
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t tag) { FTag = tag; }

    std::string GetNamePath() const override;
    TPersistent* GetOwner() const override { return FOwner; }
    void BeforeDestruction() override;

    // The reader's steps: reading starts and ends for every component of a form file.
    void SetLoading() { FComponentState.Include(csLoading); }
    void SetReading(bool reading);
    void SetInline(bool value);
    void SetDesigning(bool value, bool setChildren = true);
    // Called after every component of a form file is read, in reading order.
    virtual void Loaded();

    // A method that text form files name in event properties, published by the root class (the
    // form) typed as the event the property holds; nil when the class published none so named.
    const std::any* FindMethod(std::string_view name) const;

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    virtual void ValidateRename(TComponent* component, const std::string& currentName, const std::string& newName);
    virtual void ValidateInsert(TComponent* component) {}
    virtual void ValidateContainer(TComponent* component) {}
    virtual void SetChildOrder(TComponent* child, int order) {}
    virtual void SetParentComponent(TComponent* value) {}
    virtual void ChangeName(const std::string& newName) { FName = newName; }
    void PublishMethod(std::string name, std::any method);

    TComponentState FComponentState;

private:
    friend class TReader;
    void Insert(TComponent* component);
    void Remove(TComponent* component);
    void RemoveNotification(TComponent* component);

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
    intptr_t FTag = 0;
    std::vector<std::pair<std::string, std::any>> FMethods;
};

// A list of items of one class that the form reader fills from "<item ... end>" blocks.
class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TCollection* Collection() const { return FCollection; }
    void SetCollection(TCollection* value);
    int ID() const { return FID; }
    int Index() const;
    virtual void SetIndex(int value);
    virtual std::string GetDisplayName() const { return ClassName(); }
    std::string GetNamePath() const override;
    TPersistent* GetOwner() const override;

protected:
    virtual void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

class TCollection : public TPersistent {
public:
    explicit TCollection(const TClassInfo& itemClass);
    ~TCollection() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const { return int(FItems.size()); }
    TCollectionItem* Items(int index) const;
    TCollectionItem* FindItemID(int id) const;
    const TClassInfo& ItemClass() const { return FItemClass; }
    void Assign(const TPersistent* source) override;
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    std::string GetNamePath() const override;

    TNotifyEvent OnChange;

protected:
    friend class TCollectionItem;
    // Called after a change when not updating: item nil means the whole collection.
    virtual void Update(TCollectionItem* item);
    virtual void Added(TCollectionItem* item) {}
    virtual void Deleting(TCollectionItem* item) {}
    void Changed();

private:
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);

    const TClassInfo& FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
    int FNextID = 0;
};

// A collection whose owner is a component (the name path runs through it).
class TOwnedCollection : public TCollection {
public:
    TOwnedCollection(TPersistent* owner, const TClassInfo& itemClass) : TCollection(itemClass), FOwner(owner) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TPersistent* FOwner;
};

// The runtime's identifier rule: a letter or underscore, then letters, digits and underscores.
bool IsValidIdent(std::string_view ident);
