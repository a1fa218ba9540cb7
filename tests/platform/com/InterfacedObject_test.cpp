/*
 * Checks the life cycle and interface lookup of counted objects built from TInterfacedObject and
 * TImplements. Test classes add one to a caller's counter in their destructor, so a test can tell
 * that an object died once and at the right moment. The cases go from construction and last
 * release through inherited interfaces and failed queries to objects without counting and classes
 * that write their own overrides.
 */
#include "platform/com/InterfacedObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct IFoo : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6D1E3A10-0001-4C0B-9A51-3F0C2E7B1A01}");
    virtual int Foo() = 0;
};
struct IBar : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6D1E3A10-0002-4C0B-9A51-3F0C2E7B1A01}");
    virtual int Bar() = 0;
};
struct IBaz : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6D1E3A10-0003-4C0B-9A51-3F0C2E7B1A01}");
    virtual int Baz() = 0;
};

// Stands for a manager that a constructor registers with and that lets go again at once.
std::vector<ComPtr<IUnknown>> Registered;

// The counter is held by reference, so it must outlive the object; the tests declare it before any
// pointer to the object.
class TFoo : public TImplements<TInterfacedObject, IFoo, IBar> {
public:
    TFoo(int& destroyed, bool registerItself) : FDestroyed(destroyed) {
        if (registerItself) {
            // Storing the pointer takes a reference and clearing drops it, so the count rises and
            // falls back while the constructor is still running. Without a guard that fall would
            // delete a half-built object. The cast picks one of the two IUnknown bases, since a
            // direct conversion would be ambiguous.
            Registered.push_back(static_cast<IFoo*>(this));
            Registered.clear();
        }
    }
    ~TFoo() override { ++FDestroyed; }
    int Foo() override { return 1; }
    int Bar() override { return 2; }

private:
    int& FDestroyed;
};

// Stacks a further interface on a class that already has two. The inherited constructors pass the
// counter and the flag on to TFoo.
class TFooBaz : public TImplements<TFoo, IBaz> {
public:
    using TImplements::TImplements;
    int Baz() override { return 3; }
};

TEST(InterfacedObject, ConstructorMayHandOutItselfWithoutDying) {
    int destroyed = 0;
    // NewInterfaced returns a raw pointer with count 0, so nobody owns the object yet. The first
    // ComPtr raises the count to 1, and its end destroys the object, after which foo must not be
    // used.
    TFoo* foo = NewInterfaced<TFoo>(destroyed, true);
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(0, foo->RefCount());
    {
        ComPtr<IFoo> held(foo);
        EXPECT_EQ(1, foo->RefCount());
        EXPECT_EQ(1, held->Foo());
    }
    EXPECT_EQ(1, destroyed);
}

TEST(InterfacedObject, FreedOnceWhenTheLastReferenceGoes) {
    int destroyed = 0;
    ComPtr<IBar> bar;
    {
        ComPtr<TFoo> foo = MakeInterfaced<TFoo>(destroyed, false);
        EXPECT_EQ(1, foo->RefCount());
        bar = foo.As<IBar>();
        ComPtr<IFoo> copy = foo;
        // Held by foo, bar and copy. The inner scope ends two of them, so bar alone keeps the
        // object alive.
        EXPECT_EQ(3, foo->RefCount());
    }
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(2, bar->Bar());
    EXPECT_EQ(2u, bar->AddRef());
    EXPECT_EQ(1u, bar->Release());
    bar = nullptr;
    EXPECT_EQ(1, destroyed);
}

TEST(InterfacedObject, AnswersEveryInterfaceOfItsClassAndItsBases) {
    int destroyed = 0;
    {
        ComPtr<TFooBaz> object = MakeInterfaced<TFooBaz>(destroyed, true);
        ComPtr<IFoo> foo = object.As<IFoo>();
        ComPtr<IBar> bar = object.As<IBar>();
        ComPtr<IBaz> baz = object.As<IBaz>();
        ASSERT_TRUE(foo && bar && baz);
        EXPECT_EQ(1, foo->Foo());
        EXPECT_EQ(2, bar->Bar());
        EXPECT_EQ(3, baz->Baz());
        // One identity whichever interface is asked: the first interface of the first class.
        EXPECT_EQ(static_cast<IUnknown*>(foo.Get()), baz.As<IUnknown>().Get());
        EXPECT_EQ(foo.As<IUnknown>().Get(), baz.As<IUnknown>().Get());
        EXPECT_EQ(bar.As<IUnknown>().Get(), object.As<IUnknown>().Get());
        // Held by object, foo, bar and baz; the temporaries from the IUnknown queries are already
        // released.
        EXPECT_EQ(4, object->RefCount());
    }
    EXPECT_EQ(1, destroyed);
}

TEST(InterfacedObject, UnknownInterfaceAnswersNoInterfaceAndNil) {
    int destroyed = 0;
    ComPtr<TFoo> foo = MakeInterfaced<TFoo>(destroyed, false);
    // Starts non-null, so the check below proves that a failed query writes null.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, foo->QueryInterface(IBaz::IID, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, foo->QueryInterface(IFoo::IID, nullptr));
    EXPECT_FALSE(foo.As<IBaz>());
    EXPECT_FALSE(Supports<IBaz>(foo.Get()));
    ComPtr<IBar> bar;
    EXPECT_TRUE(Supports<IBar>(foo.Get(), &bar));
    EXPECT_EQ(2, bar->Bar());
    // The failed queries added nothing; the successful Supports left one reference in bar.
    EXPECT_EQ(2, foo->RefCount());
}

// AddRef and Release leave this object's lifetime alone, so it can live on the stack or as a
// member.
class TOwned : public TImplements<TInterfacedObjectNoRef, IFoo> {
public:
    explicit TOwned(int& destroyed) : FDestroyed(destroyed) {}
    ~TOwned() override { ++FDestroyed; }
    int Foo() override { return 7; }

private:
    int& FDestroyed;
};

TEST(InterfacedObject, NoRefObjectsAreOwnedByTheirOwner) {
    int destroyed = 0;
    {
        TOwned owned(destroyed);
        EXPECT_EQ(0u, owned.AddRef());
        {
            // These pointers still call AddRef and Release, but their end must not delete owned,
            // which lives on the stack. They must not outlive it either, as they do not keep it
            // alive.
            ComPtr<IFoo> a(&owned);
            ComPtr<IFoo> b = a;
            ComPtr<IUnknown> unknown = a.As<IUnknown>();
            EXPECT_EQ(static_cast<IUnknown*>(&owned), unknown.Get());
        }
        EXPECT_EQ(0u, owned.Release());
        EXPECT_EQ(0, destroyed);
        EXPECT_EQ(7, owned.Foo());
    }
    EXPECT_EQ(1, destroyed);
}

// A class that writes its own three overrides and answers with QueryInterfaces.
class THandWritten : public TInterfacedObject, public IFoo, public IBar {
public:
    // IFoo and IBar each inherit these three virtuals, and a sibling base's function does not
    // implement them. One override in this class serves all the bases and forwards to the counting
    // in TInterfacedObject.
    HRESULT QueryInterface(const GUID& iid, void** obj) override { return QueryInterfaceImpl(iid, obj); }
    ULONG AddRef() override { return TInterfacedObject::AddRef(); }
    ULONG Release() override { return TInterfacedObject::Release(); }
    int Foo() override { return 11; }
    int Bar() override { return 12; }

protected:
    // The base is asked first, and the listed interfaces only when it does not answer S_OK. IFoo
    // stands first in the list, and its IUnknown is the identity the test expects.
    HRESULT QueryInterfaceImpl(const GUID& iid, void** obj) override {
        if (TInterfacedObject::QueryInterfaceImpl(iid, obj) == S_OK) return S_OK;
        return QueryInterfaces<IFoo, IBar>(this, iid, obj);
    }
};

TEST(InterfacedObject, QueryInterfacesServesHandWrittenOverrides) {
    ComPtr<THandWritten> object = MakeInterfaced<THandWritten>();
    EXPECT_EQ(11, object.As<IFoo>()->Foo());
    EXPECT_EQ(12, object.As<IBar>()->Bar());
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IFoo*>(object.Get())), object.As<IUnknown>().Get());
    EXPECT_FALSE(object.As<IBaz>());
    EXPECT_EQ(1, object->RefCount());
}

}  // namespace
