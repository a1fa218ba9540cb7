// A test program run by hand, outside CTest, keeps out of the home of the person running it: the
// test support points its data folders at a temporary folder of its own, removed at the end.
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::HandRunEnvironment;
using test::RunProgramWithEnvironment;
using test::TTempFolder;

// The module's start-up makes its folder of portal tables in the user's data folder.
TEST(TestProgramHome, AProgramRunByHandWritesNothingIntoTheHome) {
    TTempFolder folder, home, temporary;
    const std::vector<std::string> environment = HandRunEnvironment(home, temporary);
    const auto run = RunProgramWithEnvironment(
        "rtl_tests", {"--gtest_filter=KorvexPortalService_PRT.TypedXMLOfAnUnknownOrLowerCaseTypeGivesTheExpectedClass"},
        folder, environment);
    EXPECT_EQ(0, run.Exit) << run.Out << run.Err;
    EXPECT_NE(std::string::npos, run.Out.find("[  PASSED  ] 1 test")) << run.Out;
    EXPECT_EQ("", home.Listing());
    EXPECT_EQ("", temporary.Listing()) << "the temporary home is removed at the end";
    // Listing the tests runs none, and leaves nothing either.
    const auto listing = RunProgramWithEnvironment("rtl_tests", {"--gtest_list_tests"}, folder, environment);
    EXPECT_EQ(0, listing.Exit) << listing.Err;
    EXPECT_EQ("", temporary.Listing());
}

}  // namespace
}  // namespace velmora
