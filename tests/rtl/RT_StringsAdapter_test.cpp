/*
 * Reads a string list through its COM adapter and checks that answers follow the list's current
 * content and settings, with failures reported as result codes. The list lives on the stack and is
 * declared before the adapter, so it outlives the adapter's last reference.
 */
#include "rtl/RT_StringsAdapter.h"

#include <gtest/gtest.h>

namespace {

TEST(StringsAdapter, ReadsTheListItWrapsWithTheListsOwnComparison) {
    TStringList list;
    list.Add("Alpha");
    list.Add("Ärger");
    list.Add("beta");
    ComPtr<TStringsAdapter> adapter = MakeInterfaced<TStringsAdapter>(list);

    int32_t count = -1;
    EXPECT_EQ(S_OK, adapter->GetCount(&count));
    EXPECT_EQ(3, count);

    WideString item;
    EXPECT_EQ(S_OK, adapter->GetItem(1, item.Put()));
    EXPECT_EQ(WideString(u"Ärger"), item);

    struct {
        const char* Item;
        int32_t Index;
    } cases[] = {{"alpha", 0}, {"BETA", 2}, {"Ärger", 1}, {"gamma", -1}, {"", -1}};
    for (const auto& c : cases) {
        // The 99 shows that a missing text really writes -1, while the call itself still succeeds.
        int32_t index = 99;
        EXPECT_EQ(S_OK, adapter->IndexOf(WideString(c.Item).c_bstr(), &index)) << c.Item;
        EXPECT_EQ(c.Index, index) << c.Item;
    }

    // Changed after the adapter was made: the comparison must be taken from the list at each call.
    list.SetCaseSensitive(true);
    int32_t index = 99;
    adapter->IndexOf(WideString("alpha").c_bstr(), &index);
    EXPECT_EQ(-1, index);

    // The list grows under the adapter, which does not own it.
    list.Add("gamma");
    adapter->GetCount(&count);
    EXPECT_EQ(4, count);
}

TEST(StringsAdapter, AnIndexOutsideTheListAnswersUnexpected) {
    TStringList list;
    ComPtr<TStringsAdapter> adapter = MakeInterfaced<TStringsAdapter>(list);
    // A made-up pointer, never followed, that shows the output is cleared on failure. The list is
    // empty, so even index 0 is outside.
    BSTR item = reinterpret_cast<BSTR>(uintptr_t(0x10));
    EXPECT_EQ(E_UNEXPECTED, adapter->GetItem(0, &item));
    EXPECT_EQ(nullptr, item);
    EXPECT_EQ(E_POINTER, adapter->GetCount(nullptr));
}

}  // namespace
