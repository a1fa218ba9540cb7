#pragma once
// The D-Items tab's fixture store (tests/fixtures/stores/ditems.xml): the public workspace Beta,
// the categories Resistors (prefix "RES") and its child Chip with three category parameters,
// RES0001 (RES0001-W only, with sources, quotes, stock and three linked documents), RES0002
// (working, superseded A, effective B whose BOM uses RES0001-W as "R1" and "R2") and RES0003 in
// Resistors. Its files are the objects of ditems/<Beta's GUID>/<document revision GUID>.
//
// LoadDItemsStore brings the records into the store an in-process test has open, as another
// process writes them, and reopens the store so the snapshot holds them. A test that reads the
// revisions' phases then signs in again and has the manager reload its lifecycle definitions
// (ReloadLifeCycleDefinitions, as at sign-in).
#include "platform/com/WideString.h"
#include "portalcache/PortalCacheControl.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::test::ditems {

inline constexpr const char* StoreName = "ditems";
inline constexpr const char* Beta = "0D100000-0000-4000-8000-000000000001";
inline constexpr const char* Resistors = "0D110000-0000-4000-8000-000000000001";
inline constexpr const char* Chip = "0D110000-0000-4000-8000-000000000002";
inline constexpr const char* Tolerance = "0D120000-0000-4000-8000-000000000001";
inline constexpr const char* Power = "0D120000-0000-4000-8000-000000000002";
inline constexpr const char* Package = "0D120000-0000-4000-8000-000000000003";
inline constexpr const char* RES0001 = "0D140000-0000-4000-8000-000000000001";
inline constexpr const char* RES0002 = "0D140000-0000-4000-8000-000000000002";
inline constexpr const char* RES0003 = "0D140000-0000-4000-8000-000000000003";
inline constexpr const char* RES0001_W = "0D150000-0000-4000-8000-000000000011";
inline constexpr const char* RES0002_W = "0D150000-0000-4000-8000-000000000020";
inline constexpr const char* RES0002_A = "0D150000-0000-4000-8000-000000000021";
inline constexpr const char* RES0002_B = "0D150000-0000-4000-8000-000000000022";
inline constexpr const char* RES0003_W = "0D150000-0000-4000-8000-000000000031";
inline constexpr const char* BomR1 = "0D170000-0000-4000-8000-000000000001";
inline constexpr const char* BomR2 = "0D170000-0000-4000-8000-000000000002";
inline constexpr const char* Acme = "0D180000-0000-4000-8000-000000000001";
inline constexpr const char* Bolt = "0D180000-0000-4000-8000-000000000002";
inline constexpr const char* PN1 = "0D190000-0000-4000-8000-000000000001";
inline constexpr const char* PN2 = "0D190000-0000-4000-8000-000000000002";
inline constexpr const char* SourcePN1 = "0D1A0000-0000-4000-8000-000000000001";
inline constexpr const char* SourcePN2 = "0D1A0000-0000-4000-8000-000000000002";
inline constexpr const char* LocationA = "0D1D0000-0000-4000-8000-000000000001";
inline constexpr const char* LocationB = "0D1D0000-0000-4000-8000-000000000002";
inline constexpr const char* StockAtA = "0D1E0000-0000-4000-8000-000000000001";
inline constexpr const char* StockToB = "0D1E0000-0000-4000-8000-000000000002";
inline constexpr const char* Folder = "0D1F0000-0000-4000-8000-000000000001";
inline constexpr const char* SymLibRevision = "0D210000-0000-4000-8000-000000000001";
inline constexpr const char* FpLibRevision = "0D210000-0000-4000-8000-000000000002";
inline constexpr const char* DatasheetRevision = "0D210000-0000-4000-8000-000000000003";

// The stored file of one of the three document revisions, as the fixture holds it.
inline std::string StoredFile(const std::string& DocumentRevisionGUID) {
    return FixtureStoreFolder(StoreName) + "/" + Beta + "/" + DocumentRevisionGUID;
}

// Loads the records into the open store at StorePath and opens it again (flags 0), so the
// snapshot the next look-up takes holds them. The caller signs in again afterwards.
inline ::testing::AssertionResult LoadDItemsStore(IPortalCacheControl* Control, const std::string& StorePath) {
    const std::string xml = TTempFolder::Read(FixtureStoreFile(StoreName));
    int32_t added = 0;
    if (Control->LoadRecords(WideString(xml).c_bstr(), &added) != S_OK || added == 0)
        return ::testing::AssertionFailure() << "the D-Items fixture store did not load";
    if (Control->OpenStore(WideString(StorePath).c_bstr(), 0) != S_OK)
        return ::testing::AssertionFailure() << "the store did not open again";
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::test::ditems
