#pragma once
// The Documents tab's fixture store (tests/fixtures/stores/documents.xml): the D-Items store
// (DItemsFixture.h, whose names hold here too) with, in Beta, the document folders Misc (empty),
// Specs and its subfolder Old; DOC-1 in Specs with its working revision and the released revision
// A, both "spec.pdf", A used by RES0001-W and by the supplier item PN-1; DOC-2 in Old, whose
// working revision "notes.txt" has no object in the bucket. Files: documents/<Beta>/<revision GUID>.
#include "tests/support/DItemsFixture.h"

namespace velmora::test::documents {

using namespace velmora::test::ditems;

inline constexpr const char* DocumentsStoreName = "documents";
inline constexpr const char* Misc = "0D350000-0000-4000-8000-000000000001";
inline constexpr const char* Specs = "0D350000-0000-4000-8000-000000000002";
inline constexpr const char* Old = "0D350000-0000-4000-8000-000000000003";
inline constexpr const char* DOC1 = "0D360000-0000-4000-8000-000000000001";
inline constexpr const char* DOC2 = "0D360000-0000-4000-8000-000000000002";
inline constexpr const char* DOC1_Working = "0D370000-0000-4000-8000-000000000001";
inline constexpr const char* DOC1_A = "0D370000-0000-4000-8000-000000000002";
inline constexpr const char* DOC2_Working = "0D370000-0000-4000-8000-000000000003";
inline constexpr const char* RES0001_W_UsesA = "0D380000-0000-4000-8000-000000000001";
inline constexpr const char* PN1_UsesA = "0D390000-0000-4000-8000-000000000001";

// The stored file of a document revision, as the fixture holds it.
inline std::string DocumentsStoredFile(const std::string& DocumentRevisionGUID) {
    return FixtureStoreFolder(DocumentsStoreName) + "/" + Beta + "/" + DocumentRevisionGUID;
}

// Loads the records into the open store at StorePath, with Extra (records of a test's own, in
// the store's XML form, or empty), and opens the store again so the next snapshot holds them.
inline ::testing::AssertionResult LoadDocumentsStore(IPortalCacheControl* Control, const std::string& StorePath,
                                                     const std::string& Extra = {}) {
    for (const std::string& xml : {TTempFolder::Read(FixtureStoreFile(DocumentsStoreName)), Extra}) {
        if (xml.empty()) continue;
        int32_t added = 0;
        if (Control->LoadRecords(WideString(xml).c_bstr(), &added) != S_OK || added == 0)
            return ::testing::AssertionFailure() << "records of the Documents tab's store did not load";
    }
    if (Control->OpenStore(WideString(StorePath).c_bstr(), 0) != S_OK)
        return ::testing::AssertionFailure() << "the store did not open again";
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::test::documents
