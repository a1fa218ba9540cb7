/*
 * Checks an ordered list of counted interface references, both through IInterfaceList and through
 * the class TInterfaceList. TNamed items carry a one-letter name, and Names joins those letters so
 * that one string shows order, length and empty slots. Reference counts on the items show when the
 * list takes and drops its hold. Further tests cover the error texts for bad indexes and nested
 * locking.
 */
#include "platform/com/InterfaceList.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct INamed : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6D1E3A10-0020-4C0B-9A51-3F0C2E7B1A01}");
    virtual std::string Name() = 0;
};

class TNamed : public TImplements<TInterfacedObject, INamed> {
public:
    explicit TNamed(std::string name) : FName(std::move(name)) {}
    std::string Name() override { return FName; }

private:
    std::string FName;
};

// Writes a dash for an empty slot, because As on an empty pointer gives an empty result. The
// references taken here end with each pass, so calling it leaves the item counts as they were.
std::string Names(IInterfaceList* list) {
    std::string out;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<INamed> item = list->Get(i).As<INamed>();
        out += item ? item->Name() : "-";
    }
    return out;
}

TEST(InterfaceList, KeepsOrderAndCountedReferences) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    ComPtr<TNamed> a = MakeInterfaced<TNamed>("a"), b = MakeInterfaced<TNamed>("b"), c = MakeInterfaced<TNamed>("c");
    EXPECT_EQ(0, list->Add(a.Get()));
    EXPECT_EQ(1, list->Add(c.Get()));
    // An insert position may equal the count: after this line the list holds a, b, c, and position
    // 3 appends the empty item.
    list->Insert(1, b.Get());
    list->Insert(3, nullptr);
    EXPECT_EQ("abc-", Names(list.Get()));
    EXPECT_EQ(2, a->RefCount());

    list->Exchange(0, 2);
    EXPECT_EQ("cba-", Names(list.Get()));
    EXPECT_EQ(static_cast<IUnknown*>(c.Get()), list->First().Get());
    EXPECT_EQ(nullptr, list->Last().Get());

    // Overwrites the empty last slot, giving c, b, a, a. The count of a is its owner plus two
    // slots, 3.
    list->Put(3, a.Get());
    EXPECT_EQ(3, a->RefCount());
    // The first occurrence goes.
    EXPECT_EQ(2, list->Remove(a.Get()));
    EXPECT_EQ("cba", Names(list.Get()));
    // The list is now c, b, a, so the second a is also found at index 2. The next Remove finds
    // none and answers -1.
    EXPECT_EQ(2, list->Remove(a.Get()));
    EXPECT_EQ(-1, list->Remove(a.Get()));
    EXPECT_EQ(1, a->RefCount());
    list->Delete(0);
    EXPECT_EQ("b", Names(list.Get()));
    EXPECT_EQ(0, list->IndexOf(b.Get()));
    EXPECT_EQ(-1, list->IndexOf(c.Get()));
    EXPECT_EQ(1, c->RefCount());

    // Growing fills the new slots with empty items, and shrinking releases what is cut off, which
    // is why a falls back to 1 below.
    list->SetCount(3);
    EXPECT_EQ("b--", Names(list.Get()));
    list->Put(2, a.Get());
    list->SetCount(1);
    EXPECT_EQ("b", Names(list.Get()));
    EXPECT_EQ(1, a->RefCount());
    list->Clear();
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(1, b->RefCount());
}

TEST(InterfaceList, ReleasesItsItemsWhenFreed) {
    ComPtr<TNamed> a = MakeInterfaced<TNamed>("a");
    {
        ComPtr<TInterfaceList> list = MakeInterfaced<TInterfaceList>();
        list->Add(a.Get());
        // Duplicates are kept, and each slot holds its own reference: owner plus two slots gives
        // 3.
        list->Add(a.Get());
        EXPECT_EQ(2, list->Count());
        EXPECT_EQ(3, a->RefCount());
    }
    EXPECT_EQ(1, a->RefCount());
}

TEST(InterfaceList, BadIndexesRaiseListErrorNamingTheIndex) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(nullptr);
    struct Case {
        const char* name;
        void (*op)(IInterfaceList*);
        const char* message;
    };
    // The cases share one list and run in order. It starts with one empty item, and the failing
    // calls must leave it that way, so index 1 is just past the end while Insert first fails at 2.
    // The "First of empty" case clears the list, and "Last of empty" relies on that: count 0 minus
    // 1 gives index -1.
    const Case cases[] = {
        {"Get", [](IInterfaceList* l) { l->Get(1); }, "List index out of bounds (1)"},
        {"Get negative", [](IInterfaceList* l) { l->Get(-1); }, "List index out of bounds (-1)"},
        {"Put", [](IInterfaceList* l) { l->Put(5, nullptr); }, "List index out of bounds (5)"},
        {"Delete", [](IInterfaceList* l) { l->Delete(1); }, "List index out of bounds (1)"},
        {"Insert", [](IInterfaceList* l) { l->Insert(2, nullptr); }, "List index out of bounds (2)"},
        {"Exchange", [](IInterfaceList* l) { l->Exchange(0, 3); }, "List index out of bounds (3)"},
        {"SetCount", [](IInterfaceList* l) { l->SetCount(-2); }, "List count out of bounds (-2)"},
        {"SetCapacity", [](IInterfaceList* l) { l->SetCapacity(0); }, "List capacity out of bounds (0)"},
        {"First of empty", [](IInterfaceList* l) { l->Clear(); l->First(); }, "List index out of bounds (0)"},
        {"Last of empty", [](IInterfaceList* l) { l->Last(); }, "List index out of bounds (-1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.op(list.Get());
            ADD_FAILURE() << "no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(c.message, e.Message());
        }
    }
}

TEST(InterfaceList, LockHeldAcrossOperationsOnTheSameThread) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Lock();
    list->Add(nullptr);
    // The lock must be recursive: a second Lock by the thread already holding it would otherwise
    // block for good. Two Locks need two Unlocks.
    list->Lock();
    EXPECT_EQ(1, list->GetCount());
    list->Unlock();
    list->Unlock();
    list->SetCapacity(10);
    EXPECT_GE(list->GetCapacity(), 10);
}

}  // namespace
