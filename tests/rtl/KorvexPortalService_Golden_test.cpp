// Typed XML of the portal classes, written by hand in the files under tests/fixtures/portal,
// read into objects and written back byte for byte.
#include "tests/support/BuildPaths.h"
#include "rtl/KorvexPortalService_ULB.h"

#include "tests/support/PortalTesting.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmora {
namespace {

using test::WideText;

// The trailing slash matters: file names are appended directly, both when reading and when
// building the tool's command line.
const std::string FixtureFolder = velmora::test::SourceDir() + "/tests/fixtures/portal/";

// Pairs a fixture file with the element name that holds its object. The same name is used for
// reading and for writing back, otherwise the texts could not match.
struct TFixture {
    const char* File;
    const char* Element;
};

// ValuesArriveAsWritten picks entries by position (0 to 3, 5 and 6), so new files belong at the
// end; one inserted earlier would shift those indexes onto other classes.
const TFixture Fixtures[] = {
    {"ULB_Workspace.xml", "Workspace"},
    {"ULB_SupplierItem.xml", "SupplierItem"},
    {"ULB_DItemRevision.xml", "Revision"},
    {"ULB_PermissionData.xml", "Permission"},
    {"Result_GetULB_BomItems.xml", "Answer"},
    {"ULB_ClassInfo.xml", "Snapshot"},
    {"Result_ULB_Records.xml", "Refresh"},
};

std::string Fixture(const char* file) { return test::TTempFolder::Read(FixtureFolder + file); }

ComPtr<IPortalObject> ReadFixture(const TFixture& fixture) {
    return test::ReadTypedXML(Fixture(fixture.File), fixture.Element);
}

// Comparing whole texts also pins down what a field check would miss, such as element order,
// escaping, spacing and number format.
TEST(KorvexPortalService_Golden, EveryFileReadsAndWritesBackByteForByteThroughTheLibrary) {
    for (const TFixture& fixture : Fixtures) {
        SCOPED_TRACE(fixture.File);
        const std::string text = Fixture(fixture.File);
        // An empty text would make the comparison say nothing about the file, so the test stops
        // before reading an object from it.
        ASSERT_FALSE(text.empty());
        ComPtr<IPortalObject> object = ReadFixture(fixture);
        ASSERT_TRUE(object);
        EXPECT_EQ(text, test::TypedXML(object.Get(), "Portal", fixture.Element));
        // And so does a clone: every value was copied.
        ComPtr<IPortalObject> clone;
        ASSERT_EQ(S_OK, object->Clone(clone.Put()));
        EXPECT_EQ(text, test::TypedXML(clone.Get(), "Portal", fixture.Element));
    }
}

// Runs the same files through the command line program, which must already be built in the bin
// folder. The result goes to a temporary folder, leaving the fixtures untouched.
TEST(KorvexPortalService_Golden, EveryFileRoundTripsThroughTheTool) {
    const std::string tool = velmora::test::BinaryDir() + "/bin/velmora-xml";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    test::TTempFolder folder;
    for (const TFixture& fixture : Fixtures) {
        SCOPED_TRACE(fixture.File);
        const std::string out = folder.File(fixture.File);
        // The single quotes keep a path with spaces together as one shell argument.
        const std::string command = "'" + tool + "' roundtrip '" + FixtureFolder + fixture.File + "' '" + out + "'";
        // The exit status is checked before the output is read, so a failed run is reported as
        // such and not as a difference in text.
        ASSERT_EQ(0, std::system(command.c_str()));
        EXPECT_EQ(Fixture(fixture.File), test::TTempFolder::Read(out));
    }
}

// A byte-for-byte round trip could still hide a value that is misread and written back the same
// way, so this test compares single fields with literals.
TEST(KorvexPortalService_Golden, ValuesArriveAsWritten) {
    ComPtr<IULB_Workspace> workspace = ReadFixture(Fixtures[0]).As<IULB_Workspace>();
    ASSERT_TRUE(workspace);
    // The ampersand has to arrive as one plain character, with its XML escape already resolved.
    EXPECT_EQ(u"Caf\u00e9 Library & Parts", WideText(workspace.Get(), &IULB_Workspace::GetWorkspaceName));
    EXPECT_EQ(u"Shared library of the \"Bremen\" team: <all> boards, \u03a9 & 'more'",
              WideText(workspace.Get(), &IULB_Workspace::GetDescription));
    TPortalBoolean isPublic = 0;
    workspace->GetIsPublic(&isPublic);
    EXPECT_EQ(1, isPublic);

    ComPtr<IULB_SupplierItem> item = ReadFixture(Fixtures[1]).As<IULB_SupplierItem>();
    ASSERT_TRUE(item);
    int32_t units = 0;
    item->GetUnitsPerItem(&units);
    EXPECT_EQ(4000, units);
    EXPECT_EQ(u"Capacitor 100 nF \u00b110 % 50 V X7R 0603 \u2013 4 mm pitch", WideText(item.Get(), &IULB_SupplierItem::GetDescription));

    ComPtr<IULB_DItemRevision> revision = ReadFixture(Fixtures[2]).As<IULB_DItemRevision>();
    ASSERT_TRUE(revision);
    // The last character lies outside the 16-bit range and takes two UTF-16 units, D83D and DE00;
    // both must survive.
    EXPECT_EQ(u"Ceramic capacitor \u65e5\u672c \U0001F600", WideText(revision.Get(), &IULB_DItemRevision::GetDescription));
    TPortalDateTime created = 0;
    revision->GetCreatedDate(&created);
    // Formatting the date again shows that the milliseconds, .444 here, are not lost in the stored
    // value.
    EXPECT_EQ("2012-12-20T11:22:33.444Z", FormatXMLDateTime(created));

    ComPtr<IULB_PermissionData> permission = ReadFixture(Fixtures[3]).As<IULB_PermissionData>();
    ASSERT_TRUE(permission);
    double level = 0;
    permission->GetSecurityLevel_SupplierItems(&level);
    // Exact comparison works because parsing the text has to give the same nearest double as the
    // literal.
    EXPECT_EQ(1e20, level);
    permission->GetSecurityLevel_Workspace(&level);
    EXPECT_EQ(-1.5, level);

    ComPtr<IULB_ClassInfo> info = ReadFixture(Fixtures[5]).As<IULB_ClassInfo>();
    ASSERT_TRUE(info);
    int32_t count = 0;
    info->GetSuppliersCount(&count);
    EXPECT_EQ(1, count);
    info->GetLifeCycleStagesCount(&count);
    EXPECT_EQ(1, count);
    // A list without entries reports 0 and is no error.
    info->GetDocumentsCount(&count);
    EXPECT_EQ(0, count);

    ComPtr<IResult_ULB_Records> records = ReadFixture(Fixtures[6]).As<IResult_ULB_Records>();
    ASSERT_TRUE(records);
    // The records object holds whole query results, so a supplier is reached in two steps: first
    // the nested result, then its record by index.
    ComPtr<IResult_GetULB_Suppliers> suppliers;
    records->GetSuppliers(suppliers.Put());
    ComPtr<IULB_Supplier> supplier;
    ASSERT_EQ(S_OK, suppliers->GetRecord(0, supplier.Put()));
    EXPECT_EQ(u"\u00d8rsted & S\u00f8n", WideText(supplier.Get(), &IULB_Supplier::GetSupplierName));
    ComPtr<IResult_GetULB_Permissions> permissions;
    records->GetPermissions(permissions.Put());
    EXPECT_EQ(u"Permissions: 26", WideText(permissions.Get(), &IResult_GetULB_Permissions::GetMessage));
}

}  // namespace
}  // namespace velmora
