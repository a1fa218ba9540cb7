/*
 * Exercises the helpers that judge portal results and the objects that carry those results to
 * their receivers. Tables of result specs are turned into add/update and delete results, and the
 * success, record and error checks run on both so that the two families cannot drift apart. The
 * same results feed TManagerNotification, which reduces them to a sorted list of ids. The
 * remaining tests cover the call data a manager sends along, the wrapping and display of error
 * texts, and the contacts refresh notification.
 */
#include "rtl/Rt_ManagerCallData.h"

#include "platform/vcl/MessageDialogs.h"
#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/KorvexPortalService_PRT.h"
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

TEST(ResultChecks, FollowTheFirstRecordOnlyForAddUpdateAndDeleteAlike) {
    // A result spec gives whether there is a result at all, its success byte, its message and its
    // records; a record gives its success byte, GUID and message. Success needs a successful list
    // and a successful first record with a GUID. Having records needs only a successful list with
    // at least one record. The error text comes from the first record if there is one, and from
    // the list otherwise.
    struct {
        const char* What;
        TResultSpec Result;
        bool Succeeded;   // AddUpdateSucceeded / DeleteSucceeded
        bool HasRecords;  // ResultHasRecords / ResultHasRecords2
        const char* Error;  // what AppendResultError adds to an empty text
    } const cases[] = {
        {"nil", {false, 0, u"", {}}, false, false, ""},
        {"one good record", {true, 1, u"", {{1, u"{G1}", u""}}}, true, true, ""},
        {"failed without records", {true, 0, u"No connection", {}}, false, false, "No connection"},
        {"succeeded without records", {true, 1, u"ignored", {}}, false, false, ""},
        {"first record without GUID", {true, 1, u"", {{1, u"", u""}}}, false, true, ""},
        {"only the second record failed", {true, 1, u"", {{1, u"{G1}", u""}, {0, u"{G2}", u"Second broke"}}}, true,
         true, ""},
        {"first record failed", {true, 1, u"", {{0, u"{G1}", u"Name taken"}, {1, u"{G2}", u""}}}, false, true,
         "Name taken"},
        // With records the list's own flag decides only the two checks, not the error text.
        {"failed list with a good first record", {true, 0, u"List failed", {{1, u"{G1}", u""}}}, false, false, ""},
        {"failed list with a failed first record", {true, 0, u"List failed", {{0, u"", u"Record failed"}}}, false,
         false, "Record failed"},
        {"unset success", {true, 255, u"", {{255, u"{G1}", u""}}}, false, false, ""},
        {"failed record without message", {true, 1, u"", {{0, u"{G1}", u""}}}, false, true, ""},
    };
    for (const auto& c : cases) {
        // Both results are built from the same spec and held to the same expectations, so a change
        // to one family of checks has to be made in the other as well.
        ComPtr<IResult_AddUpdateList> addUpdate = AddUpdate(c.Result);
        ComPtr<IResult_DeleteRecords> deleted = Delete(c.Result);
        EXPECT_EQ(c.Succeeded, AddUpdateSucceeded(addUpdate.Get())) << c.What;
        EXPECT_EQ(c.Succeeded, DeleteSucceeded(deleted.Get())) << c.What;
        EXPECT_EQ(c.HasRecords, ResultHasRecords(addUpdate.Get())) << c.What;
        EXPECT_EQ(c.HasRecords, ResultHasRecords2(deleted.Get())) << c.What;
        std::string text, text2;
        AppendResultError(text, addUpdate.Get());
        AppendResultError2(text2, deleted.Get());
        EXPECT_EQ(c.Error, text) << c.What;
        EXPECT_EQ(c.Error, text2) << c.What;
    }
}

// "Reports success" is a Success byte the serializer writes as true: anything but 0 and the
// unset value 255.
TEST(ResultChecks, ASuccessByteReportsSuccessAsTheSerializerWritesIt) {
    struct {
        TPortalBoolean Success;
        bool Reports;
    } const cases[] = {{0, false}, {1, true}, {2, true}, {254, true}, {255, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Success));
        // The list and its only record get the same byte, and the record has a GUID, so the byte
        // alone decides every check below.
        ComPtr<IResult_AddUpdateList> list = AddUpdate({true, c.Success, u"", {{c.Success, u"{G1}", u""}}});
        ComPtr<IResult_DeleteRecords> deleted = Delete({true, c.Success, u"", {{c.Success, u"{G1}", u""}}});
        EXPECT_EQ(c.Reports, ReportsSuccess(list.Get()));
        EXPECT_EQ(c.Reports, AddUpdateSucceeded(list.Get()));
        EXPECT_EQ(c.Reports, DeleteSucceeded(deleted.Get()));
        EXPECT_EQ(c.Reports, ResultHasRecords(list.Get()));
        EXPECT_EQ(c.Reports, SucceededOrDeleted(list.Get()));
        auto notification = MakeInterfaced<TManagerNotification>(WideString("done"), nullptr, true, 0);
        notification->SetIdsFromAddUpdate(list.Get());
        // The list holds a single record, so one id means the byte was taken as success and none
        // means the list was treated as failed.
        EXPECT_EQ(c.Reports ? 1 : 0, notification->Ids().Count());
    }
    EXPECT_FALSE(ReportsSuccess(nullptr));
}

// A result whose Success cannot be read.
class TUnreadableSuccess : public velmora::TResult_AddUpdateList {
public:
    // Fails without writing the output, so a caller that ignored the HRESULT would go on with
    // whatever its variable held.
    HRESULT GetSuccess(TPortalBoolean*) override { return E_FAIL; }
};

TEST(ResultChecks, ASuccessThatCannotBeReadIsRaisedNotReadAsFailure) {
    ComPtr<TUnreadableSuccess> broken(velmora::CreateSerializable<TUnreadableSuccess>());
    ComPtr<IResult_AddUpdateList> result(broken.Get());
    // The stored value says success, but the overridden getter never delivers it. The exceptions
    // below therefore come from the failed read and not from the value.
    result->SetSuccess(1);
    EXPECT_THROW(ReportsSuccess(result.Get()), EOleSysError);
    EXPECT_THROW(AddUpdateSucceeded(result.Get()), EOleSysError);
    auto notification = MakeInterfaced<TManagerNotification>(WideString("done"), nullptr, true, 0);
    // A failed result would clear the ids, but an unreadable one has to raise instead of being
    // taken for a failed one.
    EXPECT_THROW(notification->SetIdsFromAddUpdate(result.Get()), EOleSysError);
}

TEST(ResultChecks, ErrorsJoinWithCrLfOnlyAfterText) {
    std::string text;
    AppendResultError(text, AddUpdate({true, 0, u"First", {}}).Get());
    // A successful result adds neither text nor a line break, so the next error follows "First"
    // after a single CR LF. The nil result at the end adds nothing either.
    AppendResultError(text, AddUpdate({true, 1, u"", {{1, u"{G}", u""}}}).Get());
    AppendResultError2(text, Delete({true, 1, u"", {{0, u"{G}", u"Second"}}}).Get());
    AppendResultError(text, nullptr);
    EXPECT_EQ("First\r\nSecond", text);
}

// Unlike AddUpdateSucceeded this needs no records: a successful list is enough. A failed one
// passes only if its whole message is the deleted-entity text, so the variant with a trailing full
// stop is refused.
TEST(ResultChecks, SucceededOrDeletedAcceptsTheDeletedEntityMessageInAnyCaseOfAToZ) {
    struct {
        TResultSpec Result;
        bool Expected;
    } const cases[] = {
        {{false, 0, u"", {}}, false},
        {{true, 1, u"", {}}, true},
        {{true, 1, u"anything", {}}, true},
        {{true, 0, u"entity is deleted", {}}, true},
        {{true, 0, u"ENTITY IS DELETED", {}}, true},
        {{true, 0, u"entity is deleted.", {}}, false},
        {{true, 0, u"Not found", {}}, false},
        {{true, 0, u"", {}}, false},
    };
    for (const auto& c : cases) {
        ComPtr<IResult_AddUpdateList> result = AddUpdate(c.Result);
        EXPECT_EQ(c.Expected, SucceededOrDeleted(result.Get())) << std::string(WideString(c.Result.Message).ToUtf8());
    }
}

// Reads the ids through the interface's count and index methods, as a receiver would, and not
// through the class's own Ids list.
std::vector<std::string> IdsOf(IManagerNotification* notification) {
    int32_t count = -1;
    EXPECT_EQ(S_OK, notification->GetIdCount(&count));
    std::vector<std::string> ids;
    for (int32_t i = 0; i < count; ++i) {
        WideString id;
        EXPECT_EQ(S_OK, notification->GetId(i, id.Put()));
        ids.push_back(id.ToUtf8());
    }
    return ids;
}

TEST(ManagerNotification, IdsAreTheSortedDistinctGUIDsOfASuccessfulResult) {
    ComPtr<IInterfaceList> context = NewInterfaceList();
    auto notification = MakeInterfaced<TManagerNotification>(WideString("done"), context.Get(), true, 42);

    // Only the list's success counts, so the failed record {a} still contributes its id. The
    // repeated {B} is kept once, while {a} and {A} both stay because duplicates are compared with
    // case. Sorting puts {a} before {A}, which plain byte order would not.
    notification->SetIdsFromAddUpdate(
        AddUpdate({true, 1, u"", {{1, u"{B}", u""}, {0, u"{a}", u"failed"}, {1, u"{B}", u""}, {1, u"{A}", u""}}})
            .Get());
    EXPECT_EQ((std::vector<std::string>{"{a}", "{A}", "{B}"}), IdsOf(notification.Get()));

    // An empty GUID becomes an empty entry.
    notification->SetIdsFromDelete(Delete({true, 1, u"", {{1, u"", u""}, {1, u"{D}", u""}}}).Get());
    EXPECT_EQ((std::vector<std::string>{"", "{D}"}), IdsOf(notification.Get()));

    // A failed result or none clears them.
    notification->SetIdsFromAddUpdate(AddUpdate({true, 0, u"", {{1, u"{X}", u""}}}).Get());
    EXPECT_TRUE(IdsOf(notification.Get()).empty());
    // Puts ids in place first, so that the nil result has something to clear.
    notification->SetIdsCommaText("{C},{A}");
    notification->SetIdsFromDelete(nullptr);
    EXPECT_TRUE(IdsOf(notification.Get()).empty());

    // A blank separates entries just as a comma does, unless the entry is quoted. The text thus
    // holds {Z}, {Y}, {with blank} and {Y}, which sort without regard to case into three distinct
    // ids.
    notification->SetIdsCommaText("{Z} {Y},\"{with blank}\",{Y}");
    EXPECT_EQ((std::vector<std::string>{"{with blank}", "{Y}", "{Z}"}), IdsOf(notification.Get()));

    // With three ids the valid indexes are 0 to 2, so 3 is the first one past the end. An index
    // out of range is answered with S_OK and an empty id, not with an error.
    for (int32_t index : {-1, 3, 100}) {
        WideString id("stale");
        EXPECT_EQ(S_OK, notification->GetId(index, id.Put()));
        EXPECT_TRUE(id.IsEmpty()) << index;
    }

    bool success = false;
    uint8_t commandId = 0;
    ComPtr<IInterfaceList> data;
    EXPECT_EQ(S_OK, notification->GetSuccess(&success));
    EXPECT_EQ(S_OK, notification->GetCommandId(&commandId));
    EXPECT_EQ(S_OK, notification->GetData(data.Put()));
    EXPECT_TRUE(success);
    EXPECT_EQ(42, commandId);
    EXPECT_EQ(context.Get(), data.Get());

    // It is a portal notification too, with the same name and data.
    ComPtr<IPortalNotification> portal;
    // Starts from the manager interface and asks across, so a receiver that holds either interface
    // can reach the other's methods.
    ASSERT_TRUE(Supports<IPortalNotification>(static_cast<IManagerNotification*>(notification.Get()), &portal));
    WideString name;
    portal->GetName(name.Put());
    EXPECT_EQ(WideString("done"), name);
    portal->GetData(data.Put());
    EXPECT_EQ(context.Get(), data.Get());
}

TEST(ManagerCallData, CarriesTheRequesterAndIsFoundAsTheValueWithoutName) {
    auto caller = MakeInterfaced<TPortalCaller>(WideString("Requester"), nullptr);
    ComPtr<IInterfaceList> requesterContext = NewInterfaceList();
    // The arguments are the requester, the requester's own context and the command id; all three
    // come back unchanged from the getters below.
    ComPtr<IManagerCallData> callData =
        MakeInterfaced<TManagerCallData>(static_cast<IPortalCaller*>(caller.Get()), requesterContext.Get(), 17);
    EXPECT_EQ(static_cast<IPortalCaller*>(caller.Get()), callData->GetCaller());
    EXPECT_EQ(requesterContext.Get(), callData->GetContext());
    EXPECT_EQ(17, callData->GetCommandId());

    WideString id("x"), value("x");
    // Holds a real address before the call, so the nil expected below has to be written by
    // GetData.
    void* data = &id;
    EXPECT_EQ(S_OK, callData->GetId(id.Put()));
    EXPECT_EQ(S_OK, callData->GetValue(value.Put()));
    EXPECT_EQ(S_OK, callData->GetData(&data));
    EXPECT_TRUE(id.IsEmpty());
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(nullptr, data);

    // The model's fresh list: call data first, its named values after it.
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(callData.Get());
    ComPtr<IDataWrapper> named = MakeInterfaced<TDataWrapper>(WideString("WorkspaceGUID"), nullptr, WideString("{W}"));
    list->Add(named.Get());
    ComPtr<IDataWrapper> found;
    ASSERT_TRUE(FindDataWrapper(WideString(""), list.Get(), found));
    // Asking for IManagerCallData tells which of the two entries was found, since both can be held
    // as an IDataWrapper.
    EXPECT_TRUE(found.As<IManagerCallData>());
    // The name is matched without regard to case: workspaceguid finds WorkspaceGUID. The search
    // replaces the wrapper left in found by the one before.
    ASSERT_TRUE(FindDataWrapper(WideString("workspaceguid"), list.Get(), found));
    EXPECT_EQ(named.Get(), found.Get());
}

TEST(WrappedErrors, BreakAfterBlanksHyphensAndTabsBeforeTheWidth) {
    const std::string eighty(80, 'x');
    struct {
        const char* What;
        std::string Text;
        int Width;
        std::string Expected;
    } const cases[] = {
        {"short", "Unable to delete category: Resistors.", 80, "Unable to delete category: Resistors."},
        {"exactly the width", eighty, 80, eighty},
        {"blank", "aaaa bbbb cccc", 10, "aaaa bbbb \r\ncccc"},
        {"hyphen", "aaaa-bbbb-cccc", 10, "aaaa-bbbb-\r\ncccc"},
        {"tab", "aaaa\tbbbb\tcccc", 10, "aaaa\tbbbb\t\r\ncccc"},
        {"blanks after a break go", "aaaa bbbb    cccc", 10, "aaaa bbbb \r\ncccc"},
        {"run without a break stays whole", "aaaaaaaaaaaaaaa bb", 10, "aaaaaaaaaaaaaaa \r\nbb"},
        {"nothing to break at", std::string(25, 'z'), 10, std::string(25, 'z')},
        {"line breaks stay and start anew", "aaaa bbbb\r\ncccc dddd eeee", 10, "aaaa bbbb\r\ncccc dddd \r\neeee"},
        {"characters, not bytes", "äöüäöü ßß", 8, "äöüäöü \r\nßß"},
        {"several lines", "one two three four five six", 9, "one two \r\nthree \r\nfour \r\nfive six"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Expected, WrapErrorText(c.Text, c.Width)) << c.What;
}

// Collects the message dialogs that would have been shown, so that a test can look at their type,
// caption and text.
class ShownDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        FPrevious = velmora::vcl::HeadlessMessageDialogs().SetObserver(
            [this](const velmora::vcl::TMessageDialog& Dialog, TModalResult, velmora::vcl::TDialogAnswer) {
                // Stores a copy, since the tests look at the dialogs after the call that showed
                // them has returned.
                Shown.push_back(Dialog);
            });
    }
    // The dialog service is shared by the whole process and the observer captures this fixture.
    // Restoring the previous observer keeps later dialogs from calling into a destroyed object.
    void TearDown() override { velmora::vcl::HeadlessMessageDialogs().SetObserver(FPrevious); }

    std::vector<velmora::vcl::TMessageDialog> Shown;

private:
    velmora::vcl::THeadlessMessageDialogs::TObserver FPrevious;
};

TEST_F(ShownDialogs, AWrappedErrorShowsInTheErrorBoxAndNotAtAllForNoWidth) {
    // A width of zero or less suppresses the dialog altogether instead of showing the text
    // unwrapped.
    ShowWrappedError("aaaa bbbb cccc", "", 0);
    ShowWrappedError("aaaa bbbb cccc", "Unable to edit", -1);
    EXPECT_TRUE(Shown.empty());

    // The first line ends at its own break and the count starts anew. The second has 50 + 1 + 40 =
    // 91 characters, more than 80, so it is broken after its blank.
    const std::string message = "Unable to delete category: Resistors.\r\n" + std::string(50, 'w') + " " +
                                std::string(40, 'v');
    ShowWrappedError(message, "", 80);
    ShowWrappedError("short", "Unable to edit", 80);
    // Has to be an assert, because the checks below index both entries.
    ASSERT_EQ(2u, Shown.size());
    EXPECT_EQ(mtError, Shown[0].DialogType);
    EXPECT_EQ("Error", Shown[0].Caption);
    EXPECT_EQ("Unable to delete category: Resistors.\r\n" + std::string(50, 'w') + " \r\n" + std::string(40, 'v'),
              Shown[0].Message);
    EXPECT_EQ("Unable to edit", Shown[1].Caption);
    EXPECT_EQ("short", Shown[1].Message);
}

TEST(ContactsRefreshNotification, HandsOutTheContactsAndAnswersOnlyItsOwnIdentifiers) {
    ComPtr<IInterfaceList> callData = NewInterfaceList();
    ComPtr<IResult_GetPRT_Contacts> contacts = NewPortalObject<velmora::TResult_GetPRT_Contacts>();
    auto made = MakeInterfaced<TPortalNotification_RefreshPRT_Contacts>(WideString("Cache results"), contacts.Get(),
                                                                         callData.Get());
    ComPtr<IPortalNotification_RefreshPRT_Contacts> notification = made.As<IPortalNotification_RefreshPRT_Contacts>();
    // Pins the identifier to a literal, so an accidental change to the constant shows up here even
    // though the queries in this test would still agree among themselves.
    ASSERT_TRUE(notification);
    EXPECT_EQ(*velmora::com::ParseGuid("{F31D2D5B-0D10-426D-9293-96A164FC0441}"),
              IID_IPortalNotification_RefreshPRT_Contacts);
    ComPtr<IResult_GetPRT_Contacts> handed;
    ASSERT_EQ(S_OK, notification->GetContacts(handed.Put()));
    EXPECT_EQ(contacts.Get(), handed.Get());
    WideString name;
    ComPtr<IInterfaceList> data;
    ComPtr<IPortalNotification> base = made.As<IPortalNotification>();
    ASSERT_TRUE(base);
    base->GetName(name.Put());
    base->GetData(data.Put());
    EXPECT_EQ(WideString("Cache results"), name);
    EXPECT_EQ(callData.Get(), data.Get());
    // The relation goes one way: a manager notification also answers as a portal notification, but
    // this portal notification is no manager notification.
    EXPECT_FALSE(made.As<IManagerNotification>());

    auto empty = MakeInterfaced<TPortalNotification_RefreshPRT_Contacts>(WideString("Done"), nullptr, nullptr);
    // Both handed and data still hold the objects from above. A notification made without contacts
    // or call data must answer S_OK and replace them with nil, so receivers have to check the
    // pointer as well as the result code.
    ASSERT_EQ(S_OK, empty->GetContacts(handed.Put()));
    EXPECT_FALSE(handed);
    empty->GetData(data.Put());
    EXPECT_FALSE(data);
}

}  // namespace
