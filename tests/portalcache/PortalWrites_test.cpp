// Adds, updates and deletes: GUIDs from the store, answers in the order sent, bad input that
// changes nothing, temporary IDs, the strict mode and injected failures.
#include "tests/portalcache/PortalCacheTesting.h"

#include "rtl/KorvexPortalService_ULB.h"

#include <chrono>
#include <regex>
#include <set>

namespace velmora::test {
namespace {

// Fixture for the write requests. Both helpers pass 1 as the first argument and expect the one
// delivery to be there when the call returns, so the recorder can live on the stack. A request
// made with 0 is delivered later and needs a Pump. The helpers are public because the lambdas of
// the bad-input table call them from outside the class.
class PortalWrites : public TPortalCacheTest {
public:
    // Takes the write as a member pointer, since adding and updating share one signature. The
    // answer goes back in a ComPtr because the recorder that received it ends with this call.
    ComPtr<IResult_AddUpdateList> Send(HRESULT (IAutoCache_ULB::*write)(TPortalBoolean, IInterfaceList*, IInterfaceList*,
                                                                         TPortalAddUpdateCallback, void*),
                                       std::initializer_list<IUnknown*> records) {
        TRecorder recorder;
        EXPECT_EQ((ULB.Get()->*write)(1, ListOf(records).Get(), nullptr, TRecorder::Callback<IResult_AddUpdateList>(),
                                      &recorder),
                  S_OK);
        EXPECT_EQ(recorder.Count(), 1u);
        // A gtest ASSERT returns without a value and so cannot stand in a function that returns
        // one. The count is only expected above, and a missing delivery becomes null here instead
        // of a read from an empty recorder.
        return recorder.Count() ? ComPtr<IResult_AddUpdateList>(recorder.Last().Payload<IResult_AddUpdateList>())
                                : nullptr;
    }
    // Deletes categories. The GUIDs go in as one comma-separated text, passed on untouched, so a
    // test can also send a malformed list.
    ComPtr<IResult_DeleteRecords> Delete(const std::string& guids) {
        TRecorder recorder;
        EXPECT_EQ(ULB->DeleteCategories(1, WideString(guids).c_bstr(), nullptr,
                                        TRecorder::Callback<IResult_DeleteRecords>(), &recorder),
                  S_OK);
        EXPECT_EQ(recorder.Count(), 1u);
        return recorder.Count() ? ComPtr<IResult_DeleteRecords>(recorder.Last().Payload<IResult_DeleteRecords>()) : nullptr;
    }
    int32_t StoredCategories() {
        // Starts at -1 so that a call that leaves the count alone cannot pass for an empty store.
        int32_t count = -1;
        EXPECT_EQ(Control->GetStoredCount(WideString("ULB_Category").c_bstr(), &count), S_OK);
        return count;
    }
};

TEST_F(PortalWrites, AddsGetGUIDsFromTheStoreInTheOrderSent) {
    auto a = NewCategory("A"), b = NewCategory("B");
    // One record carries a temporary ID and the other none; each has to come back with a GUID of
    // the store's own form.
    a->SetGUID(WideString("?0000000000000001").c_bstr());
    auto result = Send(&IAutoCache_ULB::AddCategories, {a.Get(), b.Get()});
    ASSERT_TRUE(SuccessOf(result.Get())) << MessageOf(result.Get());
    auto entries = AddUpdateEntries(result.Get());
    ASSERT_EQ(entries.size(), 2u);
    // regex_match has to match the whole text, so braces, lower-case digits or a leftover "?"
    // would fail here.
    const std::regex guidForm("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    for (const auto& [guid, success] : entries) {
        EXPECT_TRUE(success);
        EXPECT_TRUE(std::regex_match(guid, guidForm)) << guid;
    }
    EXPECT_NE(entries[0].first, entries[1].first);
    // Looking each record up by the GUID at its position proves the order: entry 0 has to lead to
    // A and entry 1 to B.
    EXPECT_EQ(Text(Category(entries[0].first).Get(), &IULB_Category::GetCategoryName), "A");
    EXPECT_EQ(Text(Category(entries[1].first).Get(), &IULB_Category::GetCategoryName), "B");
    EXPECT_EQ(GUIDOf(a.Get()), "?0000000000000001") << "the records sent stay as they were";
}

// A new GUID leads with the time it was made, in milliseconds, so that a table's GUID index grows
// at its end; the rest is random but for the version digit 7 and the variant.
TEST_F(PortalWrites, ANewRecordsGUIDLeadsWithTheTimeItWasMade) {
    auto milliseconds = [] {
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
    };
    // The list is filled in a loop and sent directly, because Send takes its records as a fixed
    // initializer list. Building it before the first clock reading keeps the measured span down to
    // the request itself.
    ComPtr<IInterfaceList> records = NewInterfaceList();
    for (int i = 0; i < 50; ++i) records->Add(NewCategory("C" + std::to_string(i)).Get());
    const uint64_t before = milliseconds();
    TRecorder recorder;
    ASSERT_EQ(ULB->AddCategories(1, records.Get(), nullptr, TRecorder::Callback<IResult_AddUpdateList>(),
                                 &recorder),
              S_OK);
    const uint64_t after = milliseconds();
    ASSERT_EQ(recorder.Count(), 1u);
    auto entries = AddUpdateEntries(recorder.Last().Payload<IResult_AddUpdateList>());
    ASSERT_EQ(entries.size(), 50u);
    // The third group has to start with 7 and the fourth with 8, 9, A or B; the other digits are
    // free.
    const std::regex guidForm("[0-9A-F]{8}-[0-9A-F]{4}-7[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> distinct;
    for (const auto& [guid, success] : entries) {
        // Asserted, not just expected: the cutting and the hexadecimal conversion below rely on
        // this form, and stoull throws on text without digits.
        ASSERT_TRUE(std::regex_match(guid, guidForm)) << guid;
        // The time is the first 12 hexadecimal digits, 48 bits, split by the hyphen at index 8. A
        // GUID starting "0189ABCD-EF01-" gives "0189ABCD" and "EF01", read together as
        // 0x0189ABCDEF01 milliseconds.
        const uint64_t made = std::stoull(guid.substr(0, 8) + guid.substr(9, 4), nullptr, 16);
        // Both bounds are inclusive, because the whole request may start and end within one
        // millisecond.
        EXPECT_GE(made, before) << guid;
        EXPECT_LE(made, after) << guid;
        distinct.insert(guid);
    }
    // Several of the fifty may share a millisecond, so the leading time alone would not keep them
    // apart.
    EXPECT_EQ(distinct.size(), 50u);
}

// The 0 as first argument leaves the request unfinished until Pump, which opens a gap between
// making the request and its completion.
TEST_F(PortalWrites, TheRecordsAreTakenWhenTheRequestIsMade) {
    auto category = NewCategory("Before");
    TRecorder recorder;
    ASSERT_EQ(ULB->AddCategories(0, ListOf({category.Get()}).Get(), nullptr, TRecorder::Callback<IResult_AddUpdateList>(),
                                 &recorder),
              S_OK);
    // Has to stay between the request and Pump. If the write read the record only when it ran, the
    // stored name would be "After".
    category->SetCategoryName(WideString("After").c_bstr());
    Pump();
    EXPECT_EQ(CategoryNames(), std::vector<std::string>{"Before"});
}

// A write must not depend on the library's own record class behind the interface; the name read
// back shows that the foreign record's values arrived.
TEST_F(PortalWrites, RecordsOfAnotherImplementationAreAccepted) {
    // The test program's own record class, not the library's.
    ComPtr<TULB_Category> own = NewPortalObject<TULB_Category>();
    IULB_Category* category = own.Get();
    category->SetCategoryName(WideString("Foreign").c_bstr());
    auto result = Send(&IAutoCache_ULB::AddCategories, {static_cast<IUnknown*>(category)});
    ASSERT_TRUE(SuccessOf(result.Get())) << MessageOf(result.Get());
    EXPECT_EQ(CategoryNames(), std::vector<std::string>{"Foreign"});
}

TEST_F(PortalWrites, UpdatesReplaceTheValuesInPlaceAndAnswerTheGUIDsSent) {
    auto guids = AddCategories({NewCategory("Old").Get(), NewCategory("Other").Get()});
    // Fetched before the update and never edited here, so that a new value seen through it later
    // can only come from the request.
    ComPtr<IULB_Category> held = Category(guids[0]);
    ComPtr<IPortalObject> copy;
    // The edits go into a clone. Changing the held record directly would show "New" before
    // anything was sent, and the checks below would prove nothing.
    ASSERT_EQ(held->Clone(copy.Put()), S_OK);
    auto changed = copy.As<IULB_Category>();
    changed->SetCategoryName(WideString("New").c_bstr());
    changed->SetPrefix(WideString("N").c_bstr());
    // Read after the adds, which may move the version themselves, so that the rise checked below
    // belongs to the update alone.
    const int64_t before = Version();
    auto result = Send(&IAutoCache_ULB::UpdateCategories, {changed.Get()});
    ASSERT_TRUE(SuccessOf(result.Get())) << MessageOf(result.Get());
    EXPECT_EQ(AddUpdateEntries(result.Get()),
              (std::vector<std::pair<std::string, bool>>{{guids[0], true}}));
    EXPECT_EQ(Text(held.Get(), &IULB_Category::GetCategoryName), "New") << "the snapshot's record itself changes";
    EXPECT_EQ(Text(held.Get(), &IULB_Category::GetPrefix), "N");
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"New", "Other"})) << "and keeps its place";
    EXPECT_GT(Version(), before);
    EXPECT_GT(Value(held.Get(), &IPRT_Object::GetLastModifiedDate), 0.0);
}

// The author of what a person creates: the portal names the signed-in user where the request
// names nobody, keeps an owner the request gives, and an update without one keeps the record's.
TEST_F(PortalWrites, ARecordWrittenWithoutAnOwnerIsTheSignedInUsers) {
    // One record leaves the owner open and the other names the second user while the seed user is
    // signed in, so the two rules give different owners.
    auto unowned = NewCategory("Unowned"), owned = NewCategory("Owned");
    owned->SetOwnedByGUID(WideString(SeedSecondUserGUID).c_bstr());
    auto guids = AddCategories({unowned.Get(), owned.Get()});
    ASSERT_EQ(guids.size(), 2u);
    EXPECT_EQ(Text(Category(guids[0]).Get(), &IULB_Category::GetOwnedByGUID), SeedUserGUID);
    EXPECT_EQ(Text(Category(guids[1]).Get(), &IULB_Category::GetOwnedByGUID), SeedSecondUserGUID);

    // Changing the user is what makes the next checks tell: with the seed user still signed in,
    // keeping the first record's owner and filling in the current user would look the same.
    SignIn("second.user@velmora.invalid");
    for (const std::string& guid : guids) {
        ComPtr<IPortalObject> copy;
        ASSERT_EQ(Category(guid)->Clone(copy.Put()), S_OK);
        auto changed = copy.As<IULB_Category>();
        // The clone carries the stored owner along, so it has to be emptied to make this an update
        // that names nobody.
        changed->SetOwnedByGUID(WideString().c_bstr());
        changed->SetPrefix(WideString("P").c_bstr());
        auto result = Send(&IAutoCache_ULB::UpdateCategories, {changed.Get()});
        ASSERT_TRUE(SuccessOf(result.Get())) << MessageOf(result.Get());
    }
    EXPECT_EQ(Text(Category(guids[0]).Get(), &IULB_Category::GetOwnedByGUID), SeedUserGUID) << "the update kept the author";
    EXPECT_EQ(Text(Category(guids[1]).Get(), &IULB_Category::GetOwnedByGUID), SeedSecondUserGUID);
    // Shows that the update was really written, so the owners above were kept by it and not by a
    // write that did nothing.
    EXPECT_EQ(Text(Category(guids[0]).Get(), &IULB_Category::GetPrefix), "P");
    // An add in the new session does take the second user, which confirms that the switch took
    // effect. The at(0) throws if the add answered no GUID, where [0] would read past the end.
    EXPECT_EQ(Text(Category(AddCategories({NewCategory("Later").Get()}).at(0)).Get(), &IULB_Category::GetOwnedByGUID),
              SeedSecondUserGUID);
}

// The missing record goes first and the existing one second, to show that a failed entry neither
// fails the request nor stops the records after it.
TEST_F(PortalWrites, UpdatingARecordThatIsGoneAnswersEntityIsDeleted) {
    auto guids = AddCategories({NewCategory("Kept").Get()});
    auto ghost = NewCategory("Ghost");
    // Well formed and not a temporary ID, so the update gets past the checks of the input and
    // fails only on finding no such record.
    ghost->SetGUID(WideString("0BADF00D-0000-4000-8000-000000000000").c_bstr());
    auto kept = Category(guids[0]);
    auto result = Send(&IAutoCache_ULB::UpdateCategories, {ghost.Get(), kept.Get()});
    ASSERT_TRUE(SuccessOf(result.Get()));
    auto entries = AddUpdateEntries(result.Get());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].second);
    EXPECT_EQ(EntryMessage<IResult_AddUpdate>(result.Get(), 0), "entity is deleted");
    EXPECT_TRUE(entries[1].second);
}

TEST_F(PortalWrites, DeletesRemoveAndAnswerEveryGUIDInOrder) {
    auto guids = AddCategories({NewCategory("A").Get(), NewCategory("B").Get(), NewCategory("C").Get()});
    const std::string absent = "0BADF00D-0000-4000-8000-000000000000";
    // Sent as C, absent, A, which is not the order they were added in, so the answers can match
    // only by following the request.
    auto result = Delete(guids[2] + "," + absent + "," + guids[0]);
    ASSERT_TRUE(SuccessOf(result.Get())) << MessageOf(result.Get());
    EXPECT_EQ(DeleteEntries(result.Get()),
              (std::vector<std::pair<std::string, bool>>{{guids[2], true}, {absent, false}, {guids[0], true}}));
    EXPECT_EQ(EntryMessage<IResult_DeleteRecord>(result.Get(), 1), "entity is deleted");
    EXPECT_EQ(CategoryNames(), std::vector<std::string>{"B"});
    // The lookup by GUID and the store's own count are checked besides the list of names, so a
    // record dropped from just one of them would be noticed.
    EXPECT_FALSE(Category(guids[0]));
    EXPECT_EQ(StoredCategories(), 1);
}

// One row of the bad-input table: how to send a faulty request and what its message has to
// contain.
struct TBadInput {
    // Becomes the last part of the gtest name, so it has to be unique in the table and made of
    // letters and digits.
    const char* Name;
    // Gets the fixture and the GUIDs of the stored records A and B, in that order. It answers the
    // general result interface, so that adds, updates and deletes can share one test body.
    std::function<ComPtr<IPRT_Result>(PortalWrites&, const std::vector<std::string>&)> Send;
    const char* Message;  // a part of the message
};

// Adds GetParam to the fixture; the helpers and the freshly prepared store come from PortalWrites.
class PortalWritesBadInput : public PortalWrites, public ::testing::WithParamInterface<TBadInput> {};

TEST_P(PortalWritesBadInput, FailsTheRequestWithAMessageAndChangesNothing) {
    auto guids = AddCategories({NewCategory("A").Get(), NewCategory("B").Get()});
    // Taken after A and B are in, so any write the bad request causes shows as a different
    // version.
    const int64_t version = Version();
    ComPtr<IPRT_Result> result = GetParam().Send(*this, guids);
    ASSERT_TRUE(result);
    EXPECT_FALSE(SuccessOf(result.Get()));
    EXPECT_NE(MessageOf(result.Get()).find(GetParam().Message), std::string::npos) << MessageOf(result.Get());
    // Names, stored count and version together rule out a half-done request. Several rows name
    // existing records beside the fault, and these have to survive too.
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(StoredCategories(), 2);
    EXPECT_EQ(Version(), version);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortalWritesBadInput,
    ::testing::Values(
        TBadInput{"UpdateWithoutGUID",
                  [](PortalWrites& t, const std::vector<std::string>&) {
                      // NewCategory sets no GUID, which is fine for an add but leaves an update
                      // without a target.
                      auto category = t.NewCategory("No GUID");
                      return ComPtr<IPRT_Result>(t.Send(&IAutoCache_ULB::UpdateCategories, {category.Get()}).Get());
                  },
                  "has no GUID"},
        TBadInput{"UpdateWithTheSameGUIDTwice",
                  [](PortalWrites& t, const std::vector<std::string>& guids) {
                      auto first = t.NewCategory("X"), second = t.NewCategory("Y");
                      // Each record alone would be a valid update of A. Only the repetition is at
                      // fault, and neither X nor Y may reach the store.
                      first->SetGUID(WideString(guids[0]).c_bstr());
                      second->SetGUID(WideString(guids[0]).c_bstr());
                      return ComPtr<IPRT_Result>(
                          t.Send(&IAutoCache_ULB::UpdateCategories, {first.Get(), second.Get()}).Get());
                  },
                  "repeats the GUID"},
        TBadInput{"AddOfAnotherKind",
                  [](PortalWrites& t, const std::vector<std::string>&) {
                      ComPtr<IULB_DItem> item;
                      // A record the same cache made, but of another kind than AddCategories
                      // takes.
                      EXPECT_EQ(t.ULB->NewDItem(item.Put()), S_OK);
                      return ComPtr<IPRT_Result>(t.Send(&IAutoCache_ULB::AddCategories, {item.Get()}).Get());
                  },
                  "is not a ULB_Category record"},
        TBadInput{"AddWithoutList",
                  [](PortalWrites& t, const std::vector<std::string>&) {
                      // Calls the cache directly, because Send wraps its records in a list and so
                      // cannot pass a null one. The call itself still answers S_OK; the fault
                      // comes in the delivered result.
                      TRecorder recorder;
                      EXPECT_EQ(t.ULB->AddCategories(1, nullptr, nullptr, TRecorder::Callback<IResult_AddUpdateList>(),
                                                     &recorder),
                                S_OK);
                      return ComPtr<IPRT_Result>(recorder.Last().Payload<IResult_AddUpdateList>());
                  },
                  "no list"},
        TBadInput{"AddReferringToATemporaryID",
                  [](PortalWrites& t, const std::vector<std::string>&) {
                      // The second argument is the parent's GUID. A temporary ID is refused there
                      // even without strict mode, which otherwise lets a reference to a missing
                      // record pass.
                      auto child = t.NewCategory("Child", "?00000000000000A1");
                      return ComPtr<IPRT_Result>(t.Send(&IAutoCache_ULB::AddCategories, {child.Get()}).Get());
                  },
                  "temporary ID \"?00000000000000A1\""},
        TBadInput{"DeleteListWithAnEmptyEntry",
                  [](PortalWrites& t, const std::vector<std::string>& guids) {
                      // The GUIDs on either side of the gap are real, so a delete that skipped the
                      // empty entry would remove A and B.
                      return ComPtr<IPRT_Result>(t.Delete(guids[0] + ",," + guids[1]).Get());
                  },
                  "an empty entry"},
        TBadInput{"DeleteListWithBlanks",
                  [](PortalWrites& t, const std::vector<std::string>& guids) {
                      // The blank after the comma is not trimmed away; it fails the whole list,
                      // including the first GUID, which is written correctly.
                      return ComPtr<IPRT_Result>(t.Delete(guids[0] + ", " + guids[1]).Get());
                  },
                  "with blanks"},
        TBadInput{"DeleteOfNothing",
                  [](PortalWrites& t, const std::vector<std::string>&) { return ComPtr<IPRT_Result>(t.Delete("").Get()); },
                  "names no record"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PortalWrites, TextsThatStartWithAQuestionMarkAreDataElsewhere) {
    // Has the exact form of a temporary ID, but stands in the name, where it is plain text.
    auto category = NewCategory("?0000000000000001");
    category->SetPrefix(WideString("?Z").c_bstr());
    auto result = Send(&IAutoCache_ULB::AddCategories, {category.Get()});
    ASSERT_TRUE(SuccessOf(result.Get())) << MessageOf(result.Get());
    // This one does stand in the parent's GUID, but the letters after the "?" are not all
    // hexadecimal. It counts as an ordinary reference, and without strict mode a reference is not
    // looked up.
    auto odd = NewCategory("Odd parent", "?not hex");
    result = Send(&IAutoCache_ULB::AddCategories, {odd.Get()});
    EXPECT_TRUE(SuccessOf(result.Get())) << "only \"?\" and hexadecimal digits make a temporary ID";
}

TEST_F(PortalWrites, WritesWhileSignedOutAreRefused) {
    // The fixture starts signed in, so the session has to be ended before the write.
    ASSERT_EQ(Portal->SignOut(), S_OK);
    auto result = Send(&IAutoCache_ULB::AddCategories, {NewCategory("A").Get()});
    EXPECT_FALSE(SuccessOf(result.Get()));
    EXPECT_EQ(MessageOf(result.Get()), "Not signed in to the portal.");
    EXPECT_EQ(StoredCategories(), 0);
}

TEST_F(PortalWrites, StrictModeRefusesReferencesToMissingRecords) {
    ASSERT_EQ(Hooks->SetStrict(1), S_OK);
    auto orphan = NewCategory("Orphan", "0BADF00D-0000-4000-8000-000000000000");
    auto result = Send(&IAutoCache_ULB::AddCategories, {orphan.Get()});
    EXPECT_FALSE(SuccessOf(result.Get()));
    // The message has to name the field at fault, so that the caller can tell which reference was
    // missing.
    EXPECT_NE(MessageOf(result.Get()).find("ParentCategoryGUID"), std::string::npos) << MessageOf(result.Get());
    EXPECT_EQ(StoredCategories(), 0);
    // The parent needs a request of its own first, because its GUID is known only from the answer.
    auto parent = AddCategories({NewCategory("Parent").Get()});
    auto child = AddCategories({NewCategory("Child", parent[0]).Get()});
    EXPECT_EQ(child.size(), 1u) << "a reference to a stored record is fine";
}

TEST_F(PortalWrites, StrictModeRefusesDeletesOfRecordsStillNamed) {
    ASSERT_EQ(Hooks->SetStrict(1), S_OK);
    auto parent = AddCategories({NewCategory("Parent").Get()});
    auto child = AddCategories({NewCategory("Child", parent[0]).Get()});
    auto result = Delete(parent[0]);
    // Unlike an add with a missing reference, which fails as a whole, a refused delete fails only
    // its own entry while the request succeeds.
    ASSERT_TRUE(SuccessOf(result.Get()));
    EXPECT_EQ(DeleteEntries(result.Get()),
              (std::vector<std::pair<std::string, bool>>{{parent[0], false}}));
    // The message has to contain the GUID of the child that still names the parent.
    EXPECT_NE(EntryMessage<IResult_DeleteRecord>(result.Get(), 0).find(child[0]), std::string::npos);
    result = Delete(child[0] + "," + parent[0]);
    EXPECT_EQ(DeleteEntries(result.Get()),
              (std::vector<std::pair<std::string, bool>>{{child[0], true}, {parent[0], true}}))
        << "deleted together, the child does not hold the parent back";
    EXPECT_EQ(StoredCategories(), 0);
}

// The same missing parent as in the strict test is accepted here, so the check is off unless a
// test turns it on.
TEST_F(PortalWrites, WithoutStrictModeReferencesAreNotChecked) {
    auto orphan = NewCategory("Orphan", "0BADF00D-0000-4000-8000-000000000000");
    EXPECT_EQ(AddCategories({orphan.Get()}).size(), 1u);
}

TEST_F(PortalWrites, AnInjectedFailureOfTheWholeRequest) {
    // The index -1 fails the request as a whole instead of one record, and the final 1 uses the
    // failure up after one request.
    ASSERT_EQ(Hooks->SetFailure(WideString("AddCategories").c_bstr(), -1, WideString("portal is busy").c_bstr(), 1), S_OK);
    auto result = Send(&IAutoCache_ULB::AddCategories, {NewCategory("A").Get()});
    EXPECT_FALSE(SuccessOf(result.Get()));
    EXPECT_EQ(MessageOf(result.Get()), "portal is busy");
    // A request that fails as a whole answers no entries, not one failed entry per record.
    EXPECT_EQ(AddUpdateEntries(result.Get()).size(), 0u);
    EXPECT_EQ(StoredCategories(), 0);
    result = Send(&IAutoCache_ULB::AddCategories, {NewCategory("A").Get()});
    EXPECT_TRUE(SuccessOf(result.Get())) << "the failure was asked for once";
}

TEST_F(PortalWrites, AnInjectedFailureOfOneRecord) {
    // Index 1 is the second record, counted from 0. The final -1 sets no limit, so the failure is
    // still there in the second round.
    ASSERT_EQ(Hooks->SetFailure(WideString("AddCategories").c_bstr(), 1, WideString("no room").c_bstr(), -1), S_OK);
    for (int round = 0; round < 2; ++round) {
        auto result = Send(&IAutoCache_ULB::AddCategories, {NewCategory("A").Get(), NewCategory("B").Get()});
        ASSERT_TRUE(SuccessOf(result.Get()));
        auto entries = AddUpdateEntries(result.Get());
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_TRUE(entries[0].second);
        EXPECT_FALSE(entries[1].second);
        EXPECT_EQ(EntryMessage<IResult_AddUpdate>(result.Get(), 1), "no room");
    }
    // Each round stores its A and loses its B. Two records may bear the same name.
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"A", "A"}));
}

TEST_F(PortalWrites, AnInjectedEntityIsDeletedOnADelete) {
    auto guids = AddCategories({NewCategory("A").Get()});
    // Index 0 fails the only record of the next delete, with the text a truly missing record would
    // give. Only the stored count tells the two apart.
    ASSERT_EQ(Hooks->SetFailure(WideString("DeleteCategories").c_bstr(), 0, WideString("entity is deleted").c_bstr(), 1),
              S_OK);
    auto result = Delete(guids[0]);
    EXPECT_EQ(EntryMessage<IResult_DeleteRecord>(result.Get(), 0), "entity is deleted");
    EXPECT_EQ(StoredCategories(), 1) << "the record a failure was asked for is left alone";
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

TEST_F(PortalWrites, AShortAnswerDoesTheWholeWriteButAnswersOnlyItsFirstRecords) {
    auto guids = AddCategories({NewCategory("A").Get(), NewCategory("B").Get(), NewCategory("C").Get()});
    std::vector<IUnknown*> changed;
    // Keeps the clones alive through both updates, because Send is given bare pointers.
    std::vector<ComPtr<IULB_Category>> held;
    for (size_t i = 0; i < guids.size(); ++i) {
        ComPtr<IPortalObject> copy;
        ASSERT_EQ(Category(guids[i])->Clone(copy.Put()), S_OK);
        held.push_back(copy.As<IULB_Category>());
        held.back()->SetCategoryName(WideString("Renamed" + std::to_string(i)).c_bstr());
    }
    // Asks for two entries only, so the third record is written without being answered.
    ASSERT_EQ(Hooks->SetShortAnswer(WideString("UpdateCategories").c_bstr(), 2), S_OK);
    auto result = Send(&IAutoCache_ULB::UpdateCategories, {held[0].Get(), held[1].Get(), held[2].Get()});
    ASSERT_TRUE(SuccessOf(result.Get()));
    EXPECT_EQ(AddUpdateEntries(result.Get()),
              (std::vector<std::pair<std::string, bool>>{{guids[0], true}, {guids[1], true}}));
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"Renamed0", "Renamed1", "Renamed2"})) << "all three were written";
    // Only the next request is short; another operation's never was.
    auto adds = Send(&IAutoCache_ULB::AddCategories, {NewCategory("D").Get()});
    EXPECT_EQ(AddUpdateEntries(adds.Get()).size(), 1u);
    // The same three records once more: three entries show that the hook was spent on the first
    // update.
    auto again = Send(&IAutoCache_ULB::UpdateCategories, {held[0].Get(), held[1].Get(), held[2].Get()});
    EXPECT_EQ(AddUpdateEntries(again.Get()).size(), 3u);
    // A delete answers short the same way; a negative count takes the hook back.
    ASSERT_EQ(Hooks->SetShortAnswer(WideString("DeleteCategories").c_bstr(), 0), S_OK);
    // A count of 0 is a real short answer, with no entries at all, and does not mean that the hook
    // is off.
    EXPECT_TRUE(DeleteEntries(Delete(guids[2]).Get()).empty());
    EXPECT_FALSE(Category(guids[2])) << "the delete was done";
    ASSERT_EQ(Hooks->SetShortAnswer(WideString("DeleteCategories").c_bstr(), 1), S_OK);
    // Withdraws the 1 set just before. Had that stayed, the delete below would answer one entry
    // instead of two.
    ASSERT_EQ(Hooks->SetShortAnswer(WideString("DeleteCategories").c_bstr(), -1), S_OK);
    EXPECT_EQ(DeleteEntries(Delete(guids[0] + "," + guids[1]).Get()).size(), 2u);
}

}  // namespace
}  // namespace velmora::test
