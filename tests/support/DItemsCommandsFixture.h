#pragma once
// The D-Items commands' fixture store (tests/fixtures/stores/ditems-commands.xml): the D-Items
// store with RES0002-W's bill of material using RES0001-W as R1, R2 and R3, RES0003-W's using
// RES0002-W as U1, the released document revision DS-100 A and Acme's supplier item V1.
#include "tests/support/DItemsFixture.h"

namespace velmora::test::ditems_commands {

inline constexpr const char* StoreName = "ditems-commands";
inline constexpr const char* BomR1 = "0D170000-0000-4000-8000-000000000011";
inline constexpr const char* BomR2 = "0D170000-0000-4000-8000-000000000012";
inline constexpr const char* BomR3 = "0D170000-0000-4000-8000-000000000013";
inline constexpr const char* BomU1 = "0D170000-0000-4000-8000-000000000021";
inline constexpr const char* V1 = "0D190000-0000-4000-8000-000000000011";
inline constexpr const char* DS100 = "0D200000-0000-4000-8000-000000000101";
inline constexpr const char* DS100_A = "0D210000-0000-4000-8000-000000000101";

// As ditems::LoadDItemsStore, with this store's records.
inline ::testing::AssertionResult LoadStore(IPortalCacheControl* Control, const std::string& StorePath) {
    const std::string xml = TTempFolder::Read(FixtureStoreFile(StoreName));
    int32_t added = 0;
    if (Control->LoadRecords(WideString(xml).c_bstr(), &added) != S_OK || added == 0)
        return ::testing::AssertionFailure() << "the D-Items commands' fixture store did not load";
    if (Control->OpenStore(WideString(StorePath).c_bstr(), 0) != S_OK)
        return ::testing::AssertionFailure() << "the store did not open again";
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::test::ditems_commands
