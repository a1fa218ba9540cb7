/*
 * Checks how a portal result is turned into one verdict, a list of GUIDs and an error text, using
 * tables of hand-built results. Each row is built both as an add or update result and as a delete
 * result, so the two kinds are held to the same rules. One table demands success from every
 * record, the other from the first alone. The last test covers the comma-separated GUID lists.
 */
#include "src/model/LifeCycleManager_Results.h"

#include "rtl/KorvexPortalService_Generic.h"
#include "tests/support/PortalResultTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::NewPortalObject;

using velmora::test::AddUpdate;
using velmora::test::Delete;
using velmora::test::TRecordSpec;
using velmora::test::TResultSpec;

TEST(ChainResults, AWriteSucceedsOnlyWhenEveryRecordDid) {
    // Expected is the number of records sent, and -1 accepts any number except none. With 2 sent
    // and one record back the write fails, although "{A}" still counts as made. A record without a
    // GUID is not a success even when flagged as one.
    struct {
        const char* What;
        TResultSpec Result;
        int Expected;
        bool Succeeded;
        std::vector<std::string> Made;
        const char* Error;
    } const cases[] = {
        {"no result", {false, 0, u"", {}}, -1, false, {}, ""},
        {"all made", {true, 1, u"", {{1, u"{A}", u""}, {1, u"{B}", u""}}}, 2, true, {"{A}", "{B}"}, ""},
        {"any count", {true, 1, u"", {{1, u"{A}", u""}}}, -1, true, {"{A}"}, ""},
        {"fewer than sent", {true, 1, u"", {{1, u"{A}", u""}}}, 2, false, {"{A}"}, ""},
        {"second record failed",
         {true, 1, u"", {{1, u"{A}", u""}, {0, u"", u"Bad value"}}},
         2,
         false,
         {"{A}"},
         "Bad value"},
        // A record of an add that names a deleted entity was not made.
        {"entity is deleted", {true, 1, u"", {{0, u"{A}", u"entity is deleted"}}}, 1, false, {}, "entity is deleted"},
        {"record without GUID", {true, 1, u"", {{1, u"", u""}}}, 1, false, {}, ""},
        {"whole result failed", {true, 0, u"Store offline", {}}, 1, false, {}, "Store offline"},
        {"success without records", {true, 1, u"", {}}, -1, false, {}, ""},
    };
    for (const auto& c : cases) {
        ComPtr<IResult_AddUpdateList> result = AddUpdate(c.Result);
        EXPECT_EQ(c.Succeeded, velmora::AllRecordsSucceeded(result.Get(), c.Expected)) << c.What;
        EXPECT_EQ(c.Made, velmora::SucceededGUIDs(result.Get())) << c.What;
        EXPECT_EQ(c.Error, velmora::ResultErrorText(result.Get())) << c.What;
        // The delete form has to give the same verdict and error text; the list of made GUIDs is
        // checked for the other form only.
        ComPtr<IResult_DeleteRecords> deleted = Delete(c.Result);
        EXPECT_EQ(c.Succeeded, velmora::AllRecordsSucceeded(deleted.Get(), c.Expected)) << c.What;
        EXPECT_EQ(c.Error, velmora::ResultErrorText(deleted.Get())) << c.What;
    }
}

// The document chains judge a write by its first record alone: a folder delete answers the
// records it took along, and their outcomes are the portal's.
TEST(ChainResults, AFirstRecordWriteSucceedsByItsFirstRecord) {
    // Success needs the overall flag, a first record flagged as successful and a GUID in it. A
    // later "Locked" record changes nothing, while the same failure in first place does.
    struct {
        const char* What;
        TResultSpec Result;
        bool Succeeded;
    } const cases[] = {
        {"no result", {false, 0, u"", {}}, false},
        {"one record", {true, 1, u"", {{1, u"{A}", u""}}}, true},
        {"every deleted GUID", {true, 1, u"", {{1, u"{A}", u""}, {1, u"{B}", u""}, {1, u"{C}", u""}}}, true},
        {"a later record failed", {true, 1, u"", {{1, u"{A}", u""}, {0, u"{B}", u"Locked"}}}, true},
        {"the first record failed", {true, 1, u"", {{0, u"{A}", u"Locked"}, {1, u"{B}", u""}}}, false},
        {"first record without GUID", {true, 1, u"", {{1, u"", u""}, {1, u"{B}", u""}}}, false},
        {"whole result failed", {true, 0, u"Store offline", {{1, u"{A}", u""}}}, false},
        {"success without records", {true, 1, u"", {}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.Succeeded, velmora::FirstRecordSucceeded(AddUpdate(c.Result).Get())) << c.What;
        EXPECT_EQ(c.Succeeded, velmora::FirstRecordSucceeded(Delete(c.Result).Get())) << c.What;
    }
}

TEST(ChainResults, GUIDListsJoinAndSplitAtCommasOnly) {
    // Empty entries vanish in both directions: joining leaves no double comma, and splitting
    // "{A},,{B}," gives two GUIDs, not four pieces.
    EXPECT_EQ("{A},{B}", velmora::JoinGUIDs({"{A}", "", "{B}"}));
    EXPECT_EQ("", velmora::JoinGUIDs({}));
    EXPECT_EQ((std::vector<std::string>{"{A}", "{B}"}), velmora::SplitGUIDs("{A},,{B},"));
    EXPECT_TRUE(velmora::SplitGUIDs("").empty());
}

}  // namespace
