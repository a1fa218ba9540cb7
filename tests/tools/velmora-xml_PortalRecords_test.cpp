// The velmora-xml command on hand-written typed documents of the PRT, DLS, EPM and PRJ
// services: every record, result and container comes back byte for byte.
#include "tests/support/BuildPaths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using test::RunProgram;
using test::TTempFolder;

// Runs the built velmora-xml program on one fixture file per portal type and compares its exit
// codes, its messages and the file it writes. Each test parameter serves twice: FixturePath turns
// it into the fixture's path, and the check output must then name the same word as the document's
// type. A separate test damages one fixture in a temporary folder to see a wrong item type
// reported and then repaired.
std::string FixturePath(const std::string& name) {
    return velmora::test::SourceDir() + "/tests/fixtures/portal/" + name + ".xml";
}

class PortalGoldenFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(PortalGoldenFiles, RoundTripByteForByteAndCheckClean) {
    TTempFolder folder;
    const std::string out = folder.File("out.xml");
    const auto roundTrip = RunProgram("velmora-xml", {"roundtrip", FixturePath(GetParam()), out}, folder);
    EXPECT_EQ(0, roundTrip.Exit) << roundTrip.Err;
    // Compared as whole texts, so a change in indentation, line ends or field order fails as
    // surely as a lost value.
    EXPECT_EQ(TTempFolder::Read(FixturePath(GetParam())), TTempFolder::Read(out));
    const auto check = RunProgram("velmora-xml", {"check", FixturePath(GetParam())}, folder);
    EXPECT_EQ(0, check.Exit) << check.Err;
    // For DLS_Chapter the output must hold "of type ns1:DLS_Chapter, no problems", so a fixture's
    // file name has to equal its root type's name.
    EXPECT_NE(std::string::npos, check.Out.find(std::string("of type ns1:") + GetParam() + ", no problems")) << check.Out;
}

// One of every PRT class the registry knows.
INSTANTIATE_TEST_SUITE_P(
    PRT, PortalGoldenFiles,
    ::testing::Values("PRT_Attachment", "PRT_Session", "Result_Login", "PRT_Account", "PRT_Contact",
                      "Result_CreateAccountContactSSUser", "Result_AccountDetails", "Result_GetAttachmentBody",
                      "Result_ContactReferral", "Result_CurrencyDetails", "Result_OpportunityDetails",
                      "Result_GetPRT_Attachments", "Result_GetPRT_Cases", "PRT_ClassInfo", "Result_ContactDetails",
                      "Result_GetPRT_Contacts", "Result_GetPRT_EventKinds", "Result_GetPRT_Events",
                      "Result_GetPRT_Sessions", "PRT_SelfServiceUser", "PRT_Case", "PRT_Country", "PRT_Currency",
                      "PRT_Event", "PRT_EventKind", "PRT_Opportunity", "Result_DuplicateContact"));

// The prefix becomes part of the test names, as in DLS/PortalGoldenFiles, and must differ between
// instantiations of this suite.
INSTANTIATE_TEST_SUITE_P(DLS, PortalGoldenFiles,
                         ::testing::Values("DLS_Chapter", "DLS_Presenter", "Result_GetDLS_Topics", "DLS_ClassInfo"));

INSTANTIATE_TEST_SUITE_P(EPM, PortalGoldenFiles,
                         ::testing::Values("EPM_TestElement", "EPM_AssemblyBatch", "EPM_StationConfiguration",
                                           "EPM_BoardDetails", "EPM_ClassInfo"));

INSTANTIATE_TEST_SUITE_P(PRJ, PortalGoldenFiles,
                         ::testing::Values("PRJ_Project", "PRJ_ProjectTask", "Result_GetPRJ_Milestones",
                                           "PRJ_ClassInfo"));

// A list item that names another kind is read as the list's kind; a check reports it.
TEST(PortalGoldenFiles, CheckReportsListItemsOfAnotherKind) {
    TTempFolder folder;
    std::string text = TTempFolder::Read(FixturePath("Result_GetPRT_Cases"));
    const size_t item = text.find("<item>");
    // Stops here if the fixture has no bare item tag, since replace at npos would throw.
    ASSERT_NE(std::string::npos, item);
    // The 6 is the length of "<item>". Only the first item changes, and no line break is added, so
    // later lines keep their numbers.
    text.replace(item, 6, "<item xsi:type=\"ns1:PRT_Contact\">");
    TTempFolder::Write(folder.File("in.xml"), text);
    const auto check = RunProgram("velmora-xml", {"check", folder.File("in.xml")}, folder);
    EXPECT_EQ(1, check.Exit);
    // The whole error text is compared, so a second report would fail; the 9 follows the fixture's
    // layout.
    EXPECT_EQ(folder.File("in.xml") +
                  ":9: Item 1 of \"Records\" is of type \"ns1:PRT_Contact\", not PRT_Case; read as PRT_Case\n",
              check.Err);

    // Written back, the item is a case again and the file reads clean.
    const auto repair = RunProgram("velmora-xml", {"roundtrip", folder.File("in.xml"), folder.File("out.xml")}, folder);
    EXPECT_EQ(0, repair.Exit);
    EXPECT_EQ(TTempFolder::Read(FixturePath("Result_GetPRT_Cases")), TTempFolder::Read(folder.File("out.xml")));
}

}  // namespace
}  // namespace velmora
