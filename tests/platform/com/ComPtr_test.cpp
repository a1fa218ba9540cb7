/*
 * Checks reference ownership in ComPtr by reading the count on a real object after each step.
 * TCounter is the counted object, ICounter the interface it is held through, and IOther an
 * interface it does not implement. The tests cover copying, moving, detaching and adopting, then
 * refilling through an out-pointer, then querying for other interfaces.
 */
#include "platform/com/ComPtr.h"
#include "platform/com/InterfacedObject.h"

#include <gtest/gtest.h>

namespace {

struct ICounter : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6D1E3A10-0010-4C0B-9A51-3F0C2E7B1A01}");
    virtual int Value() = 0;
};
struct IOther : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6D1E3A10-0011-4C0B-9A51-3F0C2E7B1A01}");
};

class TCounter : public TImplements<TInterfacedObject, ICounter> {
public:
    int Value() override { return 42; }
};

TEST(ComPtr, CopiesCountMovesAndDetachesDoNot) {
    ComPtr<TCounter> owner = MakeInterfaced<TCounter>();
    TCounter* object = owner.Get();
    {
        ComPtr<ICounter> a = owner;
        EXPECT_EQ(2, object->RefCount());
        ComPtr<ICounter> b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(2, object->RefCount());
        ComPtr<ICounter> c;
        c = b;
        EXPECT_EQ(3, object->RefCount());
        ComPtr<ICounter>& self = c;
        c = self;  // self-assignment keeps the reference
        EXPECT_EQ(3, object->RefCount());
        // Detach hands its reference to raw without releasing it, so the count stays 3 and raw now
        // owns one. Adopt takes that reference over without adding another; a counting
        // construction would give 4 and leave one unreleased.
        ICounter* raw = c.Detach();
        EXPECT_EQ(3, object->RefCount());
        ComPtr<ICounter> adopted = ComPtr<ICounter>::Adopt(raw);
        EXPECT_EQ(3, object->RefCount());
        EXPECT_EQ(42, adopted->Value());
    }
    EXPECT_EQ(1, object->RefCount());
}

TEST(ComPtr, PutReleasesWhatWasHeldBeforeTheCallFillsIt) {
    ComPtr<TCounter> first = MakeInterfaced<TCounter>();
    ComPtr<TCounter> second = MakeInterfaced<TCounter>();
    ComPtr<ICounter> slot = first;
    EXPECT_EQ(2, first->RefCount());
    // PutVoid drops the reference to first, 2 to 1, and returns the address of the emptied slot.
    // QueryInterface overwrites that address without releasing anything, so a pointer still held
    // there would leak.
    void** out = slot.PutVoid();
    EXPECT_EQ(1, first->RefCount());
    EXPECT_EQ(nullptr, *out);
    ASSERT_EQ(S_OK, second->QueryInterface(ICounter::IID, out));
    EXPECT_EQ(static_cast<ICounter*>(second.Get()), slot.Get());
    EXPECT_EQ(2, second->RefCount());
}

TEST(ComPtr, AsAnswersEmptyForMissingInterfaceOrEmptyPointer) {
    ComPtr<ICounter> counter = MakeInterfaced<TCounter>();
    EXPECT_TRUE(counter.As<IUnknown>());
    EXPECT_FALSE(counter.As<IOther>());
    ComPtr<ICounter> empty;
    EXPECT_FALSE(empty.As<IUnknown>());
    EXPECT_TRUE(empty == nullptr);
    EXPECT_FALSE(Supports<ICounter>(static_cast<ICounter*>(nullptr)));
}

}  // namespace
