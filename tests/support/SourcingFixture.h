/*
 * Gives in-process tests a known set of sourcing and inventory records. The constants name the
 * records a test looks up, and LoadSourcingStore reads the fixture's XML, adds it through the
 * cache control and then reopens the store at StorePath. The load has to come first, because the
 * reopening is what makes the new records visible to readers of the snapshot.
 */
#pragma once
// The Sourcing and Inventory tabs' fixture store, tests/fixtures/stores/sourcing.xml: its GUIDs,
// and LoadSourcingStore, which brings its records into the store an in-process test has open and
// opens the store again so that the snapshot holds them.
#include "platform/com/WideString.h"
#include "portalcache/PortalCacheControl.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::test::sourcing {

inline constexpr const char* StoreName = "sourcing";
// Beta has the lower id and Alpha the higher, so an order by id differs from an order by name.
inline constexpr const char* Beta = "5C370000-0000-4000-8000-000000000001";
inline constexpr const char* Alpha = "5C370000-0000-4000-8000-000000000002";
inline constexpr const char* RES0001_A = "5C370300-0000-4000-8000-000000000001";
inline constexpr const char* Acme = "5C370400-0000-4000-8000-000000000001";
inline constexpr const char* PN1 = "5C370500-0000-4000-8000-000000000001";
inline constexpr const char* PN1A = "5C370500-0000-4000-8000-000000000002";
inline constexpr const char* UsesPN1 = "5C370600-0000-4000-8000-000000000001";
inline constexpr const char* Pn1Png = "5C370700-0000-4000-8000-000000000001";
inline constexpr const char* AcmeQuote = "5C370800-0000-4000-8000-000000000001";
inline constexpr const char* BreakAt1 = "5C370900-0000-4000-8000-000000000001";
inline constexpr const char* BreakAt1000 = "5C370900-0000-4000-8000-000000000002";
inline constexpr const char* LocationA = "5C370A00-0000-4000-8000-000000000001";
inline constexpr const char* LocationB = "5C370A00-0000-4000-8000-000000000002";
inline constexpr const char* AtA1 = "5C370B00-0000-4000-8000-000000000001";
inline constexpr const char* AtA2 = "5C370B00-0000-4000-8000-000000000002";
inline constexpr const char* AtA3 = "5C370B00-0000-4000-8000-000000000003";
inline constexpr const char* AToB = "5C370B00-0000-4000-8000-000000000004";

// StorePath has to name the store Control already has open, since the records go into that one.
// Use it in ASSERT_TRUE, so that a failure shows its message.
inline ::testing::AssertionResult LoadSourcingStore(IPortalCacheControl* Control, const std::string& StorePath) {
    const std::string xml = TTempFolder::Read(FixtureStoreFile(StoreName));
    int32_t added = 0;
    // A load that succeeds but adds no record counts as a failure too, so a test cannot go on
    // against an empty store.
    if (Control->LoadRecords(WideString(xml).c_bstr(), &added) != S_OK || added == 0)
        return ::testing::AssertionFailure() << "the sourcing fixture store did not load";
    if (Control->OpenStore(WideString(StorePath).c_bstr(), 0) != S_OK)
        return ::testing::AssertionFailure() << "the store did not open again";
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::test::sourcing
