#pragma once
// Objects behind interfaces.
//
// TInterfacedObject is counted: the count is atomic, starts at 0 once the object is built and
// the object destroys itself when the last reference goes. While the constructors run the count
// holds one guard reference, so a constructor may hand `this` out (register with a manager that
// takes and drops a reference) without the object dying half-built. The guard is dropped by
// AfterConstruction, which the creation functions call; that is why counted objects are created
// only through them (`new` on such a class does not compile):
//
//   ComPtr<TFoo> foo = MakeInterfaced<TFoo>(args...);   // held at once
//   TFoo* raw = NewInterfaced<TFoo>(args...);            // count 0: the first reference owns it
//
// TInterfacedObjectNoRef is not counted: AddRef and Release do nothing and its owner deletes it
// (or holds it as a member).
//
// A class names the interfaces it implements with TImplements, which gives them one set of
// QueryInterface, AddRef and Release: QueryInterface asks the base first and then answers the
// interfaces listed, so a derived class adds interfaces to those of its base. The object's
// IUnknown is its first interface's (the first one ever listed, in the class or a base), so a
// pointer to a class with a single interface converts to IUnknown* directly.
//
//   struct IFoo : IUnknown { static constexpr GUID IID = velmora::com::MakeGuid("{...}"); virtual HRESULT Foo() = 0; };
//   struct IBar : IUnknown { static constexpr GUID IID = velmora::com::MakeGuid("{...}"); virtual HRESULT Bar() = 0; };
//
//   class TFoo : public TImplements<TInterfacedObject, IFoo, IBar> {
//   public:
//       explicit TFoo(int x);
//       HRESULT Foo() override;
//       HRESULT Bar() override;
//   };
//   class TFooBaz : public TImplements<TFoo, IBaz> {   // answers IFoo, IBar and IBaz
//   public:
//       using TImplements::TImplements;
//       HRESULT Baz() override;
//   };
//
// A class that prefers to write its own overrides derives from the base and the interfaces
// directly and answers with QueryInterfaces after its base:
//
//   class TQux : public TInterfacedObject, public IFoo, public IBar {
//       HRESULT QueryInterface(const GUID& iid, void** obj) override { return QueryInterfaceImpl(iid, obj); }
//       ULONG AddRef() override { return TInterfacedObject::AddRef(); }
//       ULONG Release() override { return TInterfacedObject::Release(); }
//   protected:
//       HRESULT QueryInterfaceImpl(const GUID& iid, void** obj) override {
//           if (TInterfacedObject::QueryInterfaceImpl(iid, obj) == S_OK) return S_OK;
//           return QueryInterfaces<IFoo, IBar>(this, iid, obj);
//       }
//   };
#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <cstddef>
#include <utility>

namespace velmora::com {
template <class First, class...>
struct TFirstOf {
    using Type = First;
};
}  // namespace velmora::com

// Answers iid with this object seen as the listed interface that has it (IUnknown as the first
// one): S_OK and a new reference, or E_NOINTERFACE and nil.
template <class... Interfaces, class T>
HRESULT QueryInterfaces(T* self, const GUID& iid, void** obj) {
    if (!obj) return E_POINTER;
    IUnknown* found = nullptr;
    if (iid == IUnknown::IID) {
        found = static_cast<typename velmora::com::TFirstOf<Interfaces...>::Type*>(self);
    } else {
        // The first listed interface with that IID answers; the others are not looked at.
        (void)((iid == Interfaces::IID && (found = static_cast<Interfaces*>(self)) != nullptr) || ...);
    }
    *obj = found;
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

// The counted base. Not an interface itself: the interfaces come with TImplements.
class TInterfacedObject {
public:
    TInterfacedObject();
    TInterfacedObject(const TInterfacedObject&) = delete;
    TInterfacedObject& operator=(const TInterfacedObject&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** obj) { return QueryInterfaceImpl(iid, obj); }
    ULONG AddRef();
    ULONG Release();

    LONG RefCount() const { return FRefCount.load(); }

    // Drops the construction guard; run once by the creation functions after the constructors.
    virtual void AfterConstruction();

    template <class T, class... Args>
    friend T* NewInterfaced(Args&&... args);

protected:
    virtual ~TInterfacedObject();
    // Answers nothing (E_NOINTERFACE and nil); TImplements extends it.
    virtual HRESULT QueryInterfaceImpl(const GUID& iid, void** obj);

    // Counted objects live on the heap and are created by NewInterfaced / MakeInterfaced only.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

private:
    std::atomic<LONG> FRefCount;
};

class TInterfacedObjectNoRef {
public:
    TInterfacedObjectNoRef() = default;
    TInterfacedObjectNoRef(const TInterfacedObjectNoRef&) = delete;
    TInterfacedObjectNoRef& operator=(const TInterfacedObjectNoRef&) = delete;
    virtual ~TInterfacedObjectNoRef() = default;

    HRESULT QueryInterface(const GUID& iid, void** obj) { return QueryInterfaceImpl(iid, obj); }
    // Neither counts; both answer 0.
    ULONG AddRef() { return 0; }
    ULONG Release() { return 0; }

protected:
    // Answers nothing (E_NOINTERFACE and nil); TImplements extends it.
    virtual HRESULT QueryInterfaceImpl(const GUID& iid, void** obj);
};

// Base plus the interfaces a class adds to it; one set of QueryInterface, AddRef and Release
// serves every interface of the object.
template <class Base, class... Interfaces>
class TImplements : public Base, public Interfaces... {
public:
    using Base::Base;

    HRESULT QueryInterface(const GUID& iid, void** obj) override { return this->QueryInterfaceImpl(iid, obj); }
    ULONG AddRef() override { return Base::AddRef(); }
    ULONG Release() override { return Base::Release(); }

protected:
    HRESULT QueryInterfaceImpl(const GUID& iid, void** obj) override {
        if (Base::QueryInterfaceImpl(iid, obj) == S_OK) return S_OK;
        return QueryInterfaces<Interfaces...>(this, iid, obj);
    }
};

// Delphi's TFoo.Create: the new object with count 0, owned by the first reference taken to it.
template <class T, class... Args>
T* NewInterfaced(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
}

// A new counted object, held.
template <class T, class... Args>
ComPtr<T> MakeInterfaced(Args&&... args) {
    return ComPtr<T>(NewInterfaced<T>(std::forward<Args>(args)...));
}
