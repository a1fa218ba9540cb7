/*
 * Tests the engine that turns a list of records to write and a list to delete into asynchronous
 * portal requests, waits for the answers, and deletes what it created when something fails or the
 * user cancels. A test builds new or stored records, sets the portal's hooks for delays, refusals,
 * short answers or silence, runs the engine and compares error lines, outcome text, the caller's
 * lists and stored counts. Run returns only when the transaction is over, so actions in the middle
 * of it are scheduled beforehand with RunFromLoopLater. Further fixtures feed the engine handmade
 * answers and upload the files of document revisions.
 */
#include "src/model/ULB_Transactions_Engine.h"

#include "platform/rtl/FileUtils.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/KorvexPortalService_ULB.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "tests/support/DocumentManagerTesting.h"
#include "tests/support/TransactionTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::Text;

// The lists built here hold unsent records. A run takes the records it has written out of the
// caller's list and leaves or puts back those that failed, so tests read the list afterwards to
// see what remains.
class TransactionEngine : public test::TTransactionTest {
public:
    // New categories with temporary IDs named Prefix1 .. PrefixN.
    ComPtr<IInterfaceList> NewCategories(const std::string& Prefix, int Count) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        for (int i = 1; i <= Count; ++i)
            list->Add(NewCategoryRecord(Prefix + std::to_string(i), NewTemporaryID().ToUtf8()).Get());
        return list;
    }
    // Count parents, each followed by a child naming it by its temporary ID (ParentN, ChildN).
    ComPtr<IInterfaceList> NewParentsAndChildren(int Count) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        for (int i = 1; i <= Count; ++i) {
            // The child carries its parent's temporary ID, so it cannot be sent until the parent
            // has a real GUID. A Count of 30 gives 60 records, of which 30 are ready at the start.
            const std::string parentID = NewTemporaryID().ToUtf8();
            list->Add(NewCategoryRecord("Parent" + std::to_string(i), parentID).Get());
            list->Add(NewCategoryRecord("Child" + std::to_string(i), NewTemporaryID().ToUtf8(), parentID).Get());
        }
        return list;
    }
    // How many records the status names after its kind word.
    static int NamedIn(const std::string& Status) { return int(std::count(Status.begin(), Status.end(), ' ')) - 1; }
};

TEST_F(TransactionEngine, EmptyListsSucceedAtOnceWithoutARequestOrAStatus) {
    const int categories = Stored("ULB_Category");
    // The tests move this clock themselves, as with Clock.Advance further down, so an unchanged
    // reading means that the run did not wait at all.
    const uint64_t start = ::GetTickCount64();
    // Max starts at 7 so that the 0 found afterwards must have been set by the run.
    Progress->SetMax(7);
    EXPECT_TRUE(Run(NewInterfaceList().Get(), NewInterfaceList().Get()));
    EXPECT_EQ(start, ::GetTickCount64()) << "no cycle ran";
    EXPECT_TRUE(Statuses.empty());
    EXPECT_EQ("", Status->Caption());
    EXPECT_EQ("", Errors->Caption());
    EXPECT_EQ(0, Progress->Min());
    EXPECT_EQ(0, Progress->Max());
    EXPECT_EQ(0, InFlight());
    EXPECT_EQ(categories, Stored("ULB_Category"));
}

// With 130 records the split is 6 x 20 + 10, seven requests. Five of them reach the limit of a
// hundred records, and the last two have to wait for answers.
TEST_F(TransactionEngine, NewCategoriesGoOutInBatchesOfTwentyAndNeverMoreThanAHundredInFlight) {
    const int categories = Stored("ULB_Category");
    Hooks->SetLatency(250);
    std::vector<int> inFlightBefore;
    OnStatus = [&](const std::string& Text) {
        // The status is announced before its request is sent, so the first five requests note 0 to
        // 4 in flight and not 1 to 5.
        if (Text.rfind("Creating ", 0) == 0) inFlightBefore.push_back(InFlight("AddCategories"));
    };
    ComPtr<IInterfaceList> write = NewCategories("Bulk", 130);
    // A successful run empties the caller's list, so the records are copied first and can still be
    // checked for real GUIDs at the end.
    ComPtr<IInterfaceList> records = CopyInterfaceList(write.Get());
    ASSERT_TRUE(Run(write.Get(), NewInterfaceList().Get())) << Errors->Caption();

    std::vector<int> sizes;
    for (const std::string& status : Announced("Creating")) {
        EXPECT_EQ(0u, status.rfind("Creating Categories Bulk", 0)) << status;
        sizes.push_back(NamedIn(status));
    }
    EXPECT_EQ((std::vector<int>{20, 20, 20, 20, 20, 20, 10}), sizes);
    // The first pass fills the hundred; the rest waits for answers.
    ASSERT_EQ(7u, inFlightBefore.size());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), std::vector<int>(inFlightBefore.begin(), inFlightBefore.begin() + 5));
    // The sixth and seventh request need 20 free places, so at least one of the five must have
    // been answered, which leaves at most 4.
    for (int before : inFlightBefore) EXPECT_LE(before, 4) << "a sixth request of 20 while 100 records were in flight";
    EXPECT_EQ(categories + 130, Stored("ULB_Category"));
    EXPECT_EQ(0, write->GetCount());
    EXPECT_EQ(130, Engine->CreatedCount());
    EXPECT_EQ(130, Progress->Position());
    for (int i = 0; i < records->GetCount(); ++i)
        EXPECT_FALSE(IsTemporaryID(RecordGUID(records->Get(i).Get()))) << "record " << i << " keeps its temporary ID";
}

// The bom item names the revision and the revision names the item, so each has to wait for the
// real GUID of the one before it. The caller's list has them in the reverse order, which shows
// that the order of sending comes from the links.
TEST_F(TransactionEngine, LinkedNewRecordsGoOutInThreePassesWithTheRealGUIDs) {
    const std::string itemID = NewTemporaryID().ToUtf8(), revisionID = NewTemporaryID().ToUtf8();
    ComPtr<IULB_DItem> item;
    Manager->NewDItem(item);
    Set(item, &IULB_DItem::SetDItemId, "RES-0042");
    Set(item, &IULB_DItem::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
    item->SetGUID(WideString(itemID).c_bstr());
    ComPtr<IULB_DItemRevision> revision;
    Manager->NewDItemRevision(revision);
    Set(revision, &IULB_DItemRevision::SetFullItemId, "RES-0042-A");
    Set(revision, &IULB_DItemRevision::SetDItemGUID, itemID);
    Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
    revision->SetGUID(WideString(revisionID).c_bstr());
    ComPtr<IULB_BomItem> bom;
    Manager->NewBomItem(bom);
    Set(bom, &IULB_BomItem::SetDesignator, "R1");
    Set(bom, &IULB_BomItem::SetParentItemGUID, revisionID);
    // Both ends name the same revision, so the engine has to replace one temporary ID in two
    // fields of the same record.
    Set(bom, &IULB_BomItem::SetChildItemGUID, revisionID);
    Set(bom, &IULB_BomItem::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
    bom->SetGUID(WideString(NewTemporaryID()).c_bstr());
    ComPtr<IInterfaceList> write = test::ListOf({bom.Get(), revision.Get(), item.Get()});

    ASSERT_TRUE(Run(write.Get(), NewInterfaceList().Get())) << Errors->Caption();
    EXPECT_EQ((std::vector<std::string>{"Creating DItem RES-0042", "Creating DItemRevision RES-0042-A",
                                        "Creating BomItem R1"}),
              Announced("Creating"));
    const std::string itemGUID = GUIDText(item.Get()), revisionGUID = GUIDText(revision.Get());
    EXPECT_FALSE(IsTemporaryID(WideString(itemGUID)));
    EXPECT_EQ(itemGUID, Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID));
    EXPECT_EQ(revisionGUID, Text(bom.Get(), &IULB_BomItem::GetParentItemGUID));
    EXPECT_EQ(revisionGUID, Text(bom.Get(), &IULB_BomItem::GetChildItemGUID));
    // The store holds what the records say.
    TLifeCycleIndexPtr index = Manager->Index();
    // Find gives a bare pointer, so index is kept in a variable for as long as stored is in use.
    IULB_DItemRevision* stored = index->Find<IULB_DItemRevision>(WideString(revisionGUID));
    ASSERT_TRUE(stored);
    EXPECT_EQ(itemGUID, Text(stored, &IULB_DItemRevision::GetDItemGUID));
    EXPECT_NE(0.0, test::Value(stored, &IULB_DItemRevision::GetCreatedDate)) << "the batch's first record is stamped";
}

// Four parents, each followed by a child naming it, and a grandchild naming the second child:
// the waiting records neither split the parents' batch nor hold it back, and each record goes out
// in the pass after the one that created what it names, in the order of the sorted list.
TEST_F(TransactionEngine, ReadyRecordsGoOutFromTheEndOfTheSortedListPastThoseThatWait) {
    std::vector<ComPtr<IULB_Category>> children;
    std::vector<std::string> childIDs;
    ComPtr<IInterfaceList> write = NewInterfaceList();
    for (int i = 1; i <= 4; ++i) {
        const std::string parentID = NewTemporaryID().ToUtf8();
        write->Add(NewCategoryRecord("Parent" + std::to_string(i), parentID).Get());
        childIDs.push_back(NewTemporaryID().ToUtf8());
        children.push_back(NewCategoryRecord("Child" + std::to_string(i), childIDs.back(), parentID));
        write->Add(children.back().Get());
    }
    // childIDs[1] belongs to Child2, so the grandchild has to wait for two passes: first Parent2
    // gets its GUID, then Child2.
    ComPtr<IULB_Category> grandchild = NewCategoryRecord("Grandchild", NewTemporaryID().ToUtf8(), childIDs[1]);
    write->Add(grandchild.Get());
    // The engine sorts the caller's list the same way and sends from its end.
    ComPtr<IInterfaceList> sorted = CopyInterfaceList(write.Get());
    SortTransactionObjects(sorted.Get());
    // Builds the status expected for one batch by walking the sorted copy backwards and taking the
    // names with the given prefix. The order among records of equal standing is left to the sort,
    // so the test takes it from there instead of spelling it out.
    auto fromTheEnd = [&](const std::string& Prefix) {
        std::string status = "Creating Categories";
        for (int i = sorted->GetCount() - 1; i >= 0; --i) {
            const std::string name = GetObjectDisplayName(sorted->Get(i).Get()).ToUtf8();
            if (name.rfind(Prefix, 0) == 0) status += " " + name;
        }
        return status;
    };

    ASSERT_TRUE(Run(write.Get(), NewInterfaceList().Get())) << Errors->Caption();
    // A batch of several records has the plural kind word, and the grandchild, which goes alone,
    // has the singular.
    EXPECT_EQ((std::vector<std::string>{fromTheEnd("Parent"), fromTheEnd("Child"), "Creating Category Grandchild"}),
              Announced("Creating"));
    EXPECT_EQ(0, write->GetCount());
    // The grandchild was built with Child2's temporary ID; after the run it must hold the real
    // GUID that Child2 received.
    EXPECT_EQ(GUIDText(children[1].Get()), Text(grandchild.Get(), &IULB_Category::GetParentCategoryGUID));
}

// Loop A and Loop B each wait for the other's GUID, so neither becomes ready. Passives is created,
// then Resistors; after that there is nothing left to send or to wait for, and the engine reports
// the deadlock and deletes the two it made.
TEST_F(TransactionEngine, RecordsNamingEachOtherAreNeverSentAndWhatWasCreatedIsDeletedChildrenFirst) {
    const int categories = Stored("ULB_Category");
    const std::string parentID = NewTemporaryID().ToUtf8(), aID = NewTemporaryID().ToUtf8(),
                      bID = NewTemporaryID().ToUtf8();
    ComPtr<IULB_Category> parent = NewCategoryRecord("Passives", parentID);
    ComPtr<IULB_Category> child = NewCategoryRecord("Resistors", NewTemporaryID().ToUtf8(), parentID);
    ComPtr<IULB_Category> a = NewCategoryRecord("Loop A", aID, bID);
    ComPtr<IULB_Category> b = NewCategoryRecord("Loop B", bID, aID);
    ComPtr<IInterfaceList> write = test::ListOf({a.Get(), child.Get(), b.Get(), parent.Get()});

    EXPECT_FALSE(Run(write.Get(), NewInterfaceList().Get()));
    // The two waiting records stay the caller's; the two rolled back come back after them.
    ASSERT_EQ(4, write->GetCount());
    // Either of the two may be reported, depending on the sort, so the expected line is built from
    // the record that comes first in the list.
    const std::string first = GetObjectTitle(write->Get(0).Get()).ToUtf8();
    EXPECT_TRUE(first == "Category Loop A" || first == "Category Loop B") << first;
    EXPECT_EQ((std::vector<std::string>{"Internal error creating " + first + " : no parent object!"}), ErrorLines());
    // Strict mode refuses to delete a parent before its child: everything went.
    EXPECT_EQ(categories, Stored("ULB_Category"));
    EXPECT_EQ("Operation aborted due to errors.", Status->Caption());
}

TEST_F(TransactionEngine, ARefusedAddNamesTheRecordAndThePortalsMessage) {
    const int categories = Stored("ULB_Category");
    Fail("AddCategories", "Category names must be unique");
    ComPtr<IInterfaceList> write = test::ListOf({NewCategoryRecord("Resistors", NewTemporaryID().ToUtf8()).Get()});
    EXPECT_FALSE(Run(write.Get(), NewInterfaceList().Get()));
    EXPECT_EQ((std::vector<std::string>{"Error creating Category Resistors : Category names must be unique"}),
              ErrorLines());
    EXPECT_EQ(1, write->GetCount()) << "the refused record is back in the caller's list";
    EXPECT_EQ(categories, Stored("ULB_Category"));
    EXPECT_EQ("Operation aborted due to errors.", Status->Caption());
}

// Adds already sent cannot be called back: their records may exist by the time the user cancels.
// The run therefore waits for those answers, sends no further adds and then deletes what the
// answers say was created.
TEST_F(TransactionEngine, CancelWithAddsInFlightWaitsForThemAndDeletesEverythingCreated) {
    const int categories = Stored("ULB_Category");
    Hooks->SetLatency(300);
    TXPBitBtn button(nullptr);
    bool ownHandlerRan = false;
    // The button starts with a handler of its own, so the test can see both that the engine takes
    // the click over and that the handler comes back.
    button.OnClick = [&](TObject*) { ownHandlerRan = true; };
    TTransactionControls controls = Controls();
    controls.CancelButton = &button;
    // Parents and children: the rollback must delete the children first (strict mode).
    ComPtr<IInterfaceList> write = NewParentsAndChildren(30);
    size_t sentBeforeCancel = 0;
    test::RunFromLoopLater(150, [&] {
        // Remembered so that an add sent after the click would show as a larger number at the end.
        sentBeforeCancel = Announced("Creating").size();
        EXPECT_GT(InFlight("AddCategories"), 0);
        button.Click();
    });
    EXPECT_FALSE(Run(write.Get(), NewInterfaceList().Get(), {}, &controls));
    EXPECT_FALSE(ownHandlerRan) << "the engine's handler takes the click while it runs";
    EXPECT_EQ(sentBeforeCancel, Announced("Creating").size()) << "a request went out after Cancel";
    EXPECT_EQ((std::vector<std::string>{"Aborting ... "}), ErrorLines());
    EXPECT_EQ(0, InFlight());
    EXPECT_EQ(categories, Stored("ULB_Category"));
    EXPECT_EQ("Operation aborted at user request.", Status->Caption()) << "nothing stays changed: no warning";
    EXPECT_EQ("Close", button.Caption());
    EXPECT_EQ(mrCancel, button.ModalResult());
    // A click after the run says so again and changes nothing else.
    Engine->CancelClick(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Aborting ... ", "Aborting ... "}), ErrorLines());
    EXPECT_EQ(sentBeforeCancel, Announced("Creating").size());
    EXPECT_EQ(0, InFlight());
    EXPECT_EQ(categories, Stored("ULB_Category"));
    EXPECT_EQ("Operation aborted at user request.", Status->Caption());
    // The end of the run does not give the button back: a click made then still reaches the
    // engine, as the next test shows. The button's own handler returns when the engine is torn
    // down.
    TearDownEngine();
    button.Click();
    EXPECT_TRUE(ownHandlerRan) << "the button has its own handler back";
}

// Each click on Cancel, while the adds are in flight, while the rollback deletes or after the run,
// says "Aborting ..." again (a line, or without an error label a box of its own); none sends
// anything more or deletes a record twice.
TEST_F(TransactionEngine, EveryCancelClickSaysAbortingAgainAndChangesNothingMore) {
    const struct {
        const char* Name;
        int InFlight, InRollback, After;  // clicks at each moment
        bool Boxes;                       // no error label
    } cases[] = {
        {"one click", 1, 0, 0, false},
        {"two clicks while the adds are in flight", 2, 0, 0, false},
        {"a click while the rollback deletes", 1, 1, 0, false},
        {"a click after the run", 1, 0, 1, false},
        {"clicks at every moment", 3, 2, 2, false},
        {"clicks at every moment, each in its box", 3, 2, 2, true},
    };
    Hooks->SetLatency(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int categories = Stored("ULB_Category");
        TXPBitBtn button(nullptr);
        TTransactionControls controls = Controls();
        controls.CancelButton = &button;
        if (c.Boxes) controls.ErrorLabel = nullptr;
        // The label, the statuses and the shown boxes belong to the fixture and outlast a round,
        // so traces of the case before are removed first.
        Errors->SetCaption("");
        Statuses.clear();
        User.Shown.clear();
        ComPtr<IInterfaceList> write = NewParentsAndChildren(5);
        size_t sentBeforeCancel = 0;
        test::RunFromLoopLater(150, [&] {
            sentBeforeCancel = Announced("Creating").size();
            EXPECT_GT(InFlight("AddCategories"), 0);
            for (int i = 0; i < c.InFlight; ++i) button.Click();
        });
        bool rollbackClicked = false;
        OnStatus = [&](const std::string& Text) {
            // A status comes for each deletion of the rollback. The flag lets only the first one
            // click; otherwise the clicks would be repeated for each deleted record and the
            // expected number of lines would be wrong.
            if (rollbackClicked || Text.rfind("Deleting ", 0) != 0) return;
            rollbackClicked = true;
            EXPECT_TRUE(Engine->RollingBack());
            for (int i = 0; i < c.InRollback; ++i) button.Click();
        };
        EXPECT_FALSE(Run(write.Get(), NewInterfaceList().Get(), {}, &controls));
        for (int i = 0; i < c.After; ++i) button.Click();
        // The handler refers to locals of this round, such as rollbackClicked and button, so it
        // has to go before they do.
        OnStatus = nullptr;
        // One line is expected for each click, whatever the moment: the case with 3, 2 and 2
        // clicks expects 7.
        const std::vector<std::string> aborting(size_t(c.InFlight + c.InRollback + c.After), "Aborting ... ");
        EXPECT_EQ(aborting, Engine->ErrorLines());
        std::vector<std::string> boxes;
        for (const auto& box : User.Shown) boxes.push_back(box.Message);
        // The lines go to one place only, the boxes when there is no error label and the label
        // otherwise, while the engine's own ErrorLines has them in both cases.
        EXPECT_EQ(c.Boxes ? aborting : std::vector<std::string>{}, boxes);
        EXPECT_EQ(c.Boxes ? std::vector<std::string>{} : aborting, ErrorLines());
        EXPECT_EQ(sentBeforeCancel, Announced("Creating").size()) << "a request went out after Cancel";
        // Strict mode refuses a second delete of a record, and one delete per record was announced.
        const std::vector<std::string> deleted = Announced("Deleting");
        // The set drops duplicates, so equal sizes mean that no deletion was announced twice.
        EXPECT_EQ(std::set<std::string>(deleted.begin(), deleted.end()).size(), deleted.size());
        EXPECT_EQ(0, InFlight());
        EXPECT_EQ(categories, Stored("ULB_Category"));
        EXPECT_EQ("Operation aborted at user request.", Status->Caption()) << "nothing stays changed: no warning";
        EXPECT_EQ(0, Engine->CreatedCount());
        // The engine still has hold of this round's button, which is destroyed at the end of the
        // loop body, so the engine has to be torn down first.
        TearDownEngine();
    }
}

TEST_F(TransactionEngine, AFailureAfterFiveDeletionsWarnsOfThem) {
    const int categories = Stored("ULB_Category");
    ComPtr<IInterfaceList> remove = NewInterfaceList();
    for (int i = 1; i <= 6; ++i) remove->Add(StoredCategory("Old" + std::to_string(i)).Get());
    // The last argument is how many records still succeed before the refusal: of the six to
    // delete, 5 go and the sixth is refused.
    Fail("DeleteCategories", "Locked by another user", 5);
    EXPECT_FALSE(Run(NewInterfaceList().Get(), remove.Get()));
    ASSERT_EQ(1, remove->GetCount());
    // The test does not fix which of the six is refused, so the title in the expected line is read
    // from the record left in the list.
    EXPECT_EQ((std::vector<std::string>{"Error deleting " + GetObjectTitle(remove->Get(0).Get()).ToUtf8() +
                                        " : Locked by another user"}),
              ErrorLines());
    // Deletions are not undone, unlike creations, so the outcome text has to tell the user about
    // the five that are gone.
    EXPECT_EQ("Operation aborted due to errors.\r\nWarning: 5 objects deleted.", Status->Caption());
    // The count was taken before the six were stored: 6 added and 5 deleted leave 1 more.
    EXPECT_EQ(categories + 1, Stored("ULB_Category"));
    EXPECT_EQ(5, Progress->Position());
}

TEST_F(TransactionEngine, ADeleteOfARecordAlreadyGoneCountsAsDeleted) {
    ComPtr<IULB_Category> gone = StoredCategory("Gone");
    // The record is removed behind the engine's back, so the portal is asked to delete something
    // it no longer has. The record being gone is what the caller wanted, and the run counts it as
    // a success.
    ASSERT_EQ(S_OK, Hooks->ExternalDelete(WideString("ULB_Category").c_bstr(), RecordGUID(gone.Get()).c_bstr()));
    EXPECT_TRUE(Run(NewInterfaceList().Get(), test::ListOf({gone.Get()}).Get())) << Errors->Caption();
    EXPECT_EQ(1, Engine->DeletedCount());
    EXPECT_EQ("", Errors->Caption());
}

TEST_F(TransactionEngine, ParentsAreDeletedAfterTheirChildren) {
    const int categories = Stored("ULB_Category");
    ComPtr<IULB_Category> top = StoredCategory("Top");
    ComPtr<IULB_Category> middle = StoredCategory("Middle", GUIDText(top.Get()));
    ComPtr<IULB_Category> leaf = StoredCategory("Leaf", GUIDText(middle.Get()));
    // The caller gives top, leaf, middle. A record can go only when no other one names it, so the
    // chain takes three passes: leaf, then middle, then top.
    EXPECT_TRUE(Run(NewInterfaceList().Get(), test::ListOf({top.Get(), leaf.Get(), middle.Get()}).Get()))
        << Errors->Caption();
    EXPECT_EQ(categories, Stored("ULB_Category"));
    EXPECT_EQ((std::vector<std::string>{"Deleting Category Leaf", "Deleting Category Middle", "Deleting Category Top"}),
              Announced("Deleting"));
}

// Kept parent is named by a child that the caller did not list. The engine does not delete that
// child on its own account; it deletes Loose, finds no record left without dependents and stops
// with an error.
TEST_F(TransactionEngine, ARecordStillNamedByOneOutsideTheListIsNotDeleted) {
    const int categories = Stored("ULB_Category");
    ComPtr<IULB_Category> parent = StoredCategory("Kept parent");
    StoredCategory("Outside child", GUIDText(parent.Get()));
    ComPtr<IULB_Category> loose = StoredCategory("Loose");
    ComPtr<IInterfaceList> remove = test::ListOf({parent.Get(), loose.Get()});
    EXPECT_FALSE(Run(NewInterfaceList().Get(), remove.Get()));
    EXPECT_EQ((std::vector<std::string>{"Internal error deleting Category Kept parent : no childless objects!"}),
              ErrorLines());
    EXPECT_EQ("Operation aborted due to errors.\r\nWarning: 1 objects deleted.", Status->Caption())
        << "what could go went before the engine saw the rest could not";
    // Three categories were stored after the count and only Loose was deleted, so 3 - 1 = 2
    // remain.
    EXPECT_EQ(categories + 2, Stored("ULB_Category"));
    ASSERT_EQ(1, remove->GetCount());
    EXPECT_EQ(GUIDText(parent.Get()), GUIDText(remove->Get(0).Get()));
}

// Each pass sends the records without dependents from among those it skips: every one goes
// once, each parent after its child, and the one an outside record still names stays behind.
TEST_F(TransactionEngine, APassSendsEachRecordOnceFromAmongThoseItSkips) {
    ComPtr<IULB_Category> kept = StoredCategory("Kept");
    StoredCategory("Outside", GUIDText(kept.Get()));
    std::vector<ComPtr<IULB_Category>> records;
    for (const char* name : {"P1", "P2", "P3"}) {
        records.push_back(StoredCategory(name));
        // records.back() is still the parent here, because the argument is evaluated before
        // push_back adds the child.
        records.push_back(StoredCategory(std::string(name) + " child", GUIDText(records.back().Get())));
        // The size is 5 only in the second round: the first leaves three records, then P2 and its
        // child are added. This puts the undeletable record in the middle of the list, which ends
        // with ten records, nine of them deletable.
        if (records.size() == 5) records.push_back(kept);
        records.push_back(StoredCategory(std::string("Loose after ") + name));
    }
    ComPtr<IInterfaceList> remove = NewInterfaceList();
    for (const auto& record : records) remove->Add(record.Get());
    const int categories = Stored("ULB_Category");

    EXPECT_FALSE(Run(NewInterfaceList().Get(), remove.Get()));
    EXPECT_EQ((std::vector<std::string>{"Internal error deleting Category Kept : no childless objects!"}),
              ErrorLines());
    ASSERT_EQ(1, remove->GetCount());
    EXPECT_EQ(GUIDText(kept.Get()), GUIDText(remove->Get(0).Get()));
    EXPECT_EQ(9, Engine->DeletedCount());
    EXPECT_EQ(categories - 9, Stored("ULB_Category"));
    std::vector<std::string> deleting = Announced("Deleting");
    // Deletions are announced one record at a time, so nine deleted records make nine statuses.
    ASSERT_EQ(9u, deleting.size());
    auto at = [&](const std::string& name) {
        // Gives the position of a record's deletion in the announced order, or the size of the
        // list if it is not there.
        return std::find(deleting.begin(), deleting.end(), "Deleting Category " + name) - deleting.begin();
    };
    for (const char* name : {"P1", "P2", "P3"}) EXPECT_LT(at(std::string(name) + " child"), at(name)) << name;
    // Sorting brings equal entries together for adjacent_find but destroys the order of sending,
    // so it has to follow the comparison of children and parents.
    std::sort(deleting.begin(), deleting.end());
    EXPECT_EQ(deleting.end(), std::adjacent_find(deleting.begin(), deleting.end())) << "a record sent twice";
}

TEST_F(TransactionEngine, ACreatedRecordKeptByAnOutsideDependentEndsTheRollback) {
    // P is created; the existing category E is then updated to name it, and a later add fails:
    // the rollback cannot delete P while E names it, gives up, and counts it.
    ComPtr<IULB_Category> existing = StoredCategory("Existing");
    const std::string pID = NewTemporaryID().ToUtf8(), itemID = NewTemporaryID().ToUtf8();
    ComPtr<IULB_Category> p = NewCategoryRecord("New parent", pID);
    ComPtr<IPortalObject> changed;
    // The clone stands for an existing record, so the engine updates it, but its parent field
    // holds a temporary ID. The update therefore has to wait until New parent has been created.
    ASSERT_EQ(S_OK, existing.As<IPortalObject>()->Clone(changed.Put()));
    ComPtr<IULB_Category> e = changed.As<IULB_Category>();
    Set(e, &IULB_Category::SetParentCategoryGUID, pID);
    ComPtr<IULB_DItem> item;
    Manager->NewDItem(item);
    Set(item, &IULB_DItem::SetDItemId, "CAP-0001");
    item->SetGUID(WideString(itemID).c_bstr());
    ComPtr<IULB_DItemRevision> revision;
    Manager->NewDItemRevision(revision);
    Set(revision, &IULB_DItemRevision::SetFullItemId, "CAP-0001-A");
    Set(revision, &IULB_DItemRevision::SetDItemGUID, itemID);
    revision->SetGUID(WideString(NewTemporaryID()).c_bstr());
    // The revision waits for the item's real GUID, so its refusal comes when other records have
    // already been created and the rollback has work to do.
    Fail("AddDItemRevisions", "Refused");
    const int categories = Stored("ULB_Category");

    EXPECT_FALSE(Run(test::ListOf({p.Get(), e.Get(), item.Get(), revision.Get()}).Get(), NewInterfaceList().Get()));
    EXPECT_EQ((std::vector<std::string>{"Error creating DItemRevision CAP-0001-A : Refused"}), ErrorLines());
    // Two records were created, the parent and the item. The item is deleted again and the parent
    // is not, which leaves 1 created; the update of Existing is not undone, which gives the second
    // warning.
    EXPECT_EQ("Operation aborted due to errors.\r\nWarning: 1 objects created.\r\nWarning: 1 objects modified.",
              Status->Caption());
    // Existing was already stored when the count was taken, so the one extra category is New
    // parent.
    EXPECT_EQ(categories + 1, Stored("ULB_Category")) << "the new parent stays";
    EXPECT_EQ(0, InFlight());
}

TEST_F(TransactionEngine, AnUpdateAnsweredForTwoOfThreeRecordsReportsTheThird) {
    ComPtr<IInterfaceList> write = NewInterfaceList();
    for (int i = 1; i <= 3; ++i) {
        ComPtr<IPortalObject> clone;
        ASSERT_EQ(S_OK, StoredCategory("Kept" + std::to_string(i)).As<IPortalObject>()->Clone(clone.Put()));
        Set(clone.As<IULB_Category>(), &IULB_Category::SetCategoryName, "Renamed" + std::to_string(i));
        write->Add(clone.Get());
    }
    // The answer carries results for 2 of the 3 records sent. A record without a result counts as
    // failed, while the two that were answered stay modified.
    ASSERT_EQ(S_OK, Hooks->SetShortAnswer(WideString("UpdateCategories").c_bstr(), 2));
    EXPECT_FALSE(Run(write.Get(), NewInterfaceList().Get()));
    ASSERT_EQ(1, write->GetCount()) << "the unanswered record is back in the caller's list";
    EXPECT_EQ((std::vector<std::string>{"Error updating " + GetObjectTitle(write->Get(0).Get()).ToUtf8() +
                                        " : Missing result from portal"}),
              ErrorLines());
    EXPECT_EQ(2, Engine->ModifiedCount());
    EXPECT_EQ(0, InFlight());
}

// Kinds are checked across the list before the first request. Innocent could have been deleted by
// itself, yet it stays because the list also holds a record the engine does not handle.
TEST_F(TransactionEngine, RecordsOfKindsItDoesNotWriteAreRefusedBeforeAnythingIsSent) {
    const int categories = Stored("ULB_Category");
    ComPtr<IULB_ActionCheckItem> check = NewPortalObject<TULB_ActionCheckItem>().As<IULB_ActionCheckItem>();
    check->SetGUID(WideString("CHECK-1").c_bstr());
    check->SetCheckItemName(WideString("Reviewed").c_bstr());
    ComPtr<IULB_Category> other = StoredCategory("Innocent");
    EXPECT_FALSE(Run(NewInterfaceList().Get(), test::ListOf({other.Get(), check.Get()}).Get()));
    EXPECT_EQ((std::vector<std::string>{
                  "Error deleting ActionCheckItem Reviewed : transactions do not delete records of this kind"}),
              ErrorLines());
    // The one extra category is Innocent, which was stored after the count.
    EXPECT_EQ(categories + 1, Stored("ULB_Category")) << "nothing was deleted";
    EXPECT_TRUE(Announced("Deleting").empty());
    EXPECT_EQ("Operation aborted due to errors.", Status->Caption());
}

// One call holds three separate faults: a temporary ID used twice, a record without a GUID and a
// record in both lists. All three are reported, so the check goes on after the first.
TEST_F(TransactionEngine, BadListsAreRefusedBeforeAnythingIsSent) {
    const int categories = Stored("ULB_Category");
    const std::string twice = NewTemporaryID().ToUtf8();
    ComPtr<IULB_Category> both = StoredCategory("Both");
    // Only a temporary ID marks a record as one to create. An empty GUID is not one, so the error
    // line speaks of updating this record although it was never stored.
    ComPtr<IULB_Category> noGUID = NewCategoryRecord("Nameless", "");
    EXPECT_FALSE(Run(test::ListOf({NewCategoryRecord("Twin A", twice).Get(), NewCategoryRecord("Twin B", twice).Get(),
                                   both.Get(), noGUID.Get()})
                         .Get(),
                     test::ListOf({both.Get()}).Get()));
    std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(3u, lines.size()) << Errors->Caption();
    // Existing records sort before new ones.
    EXPECT_EQ("Internal error updating Category Nameless : no GUID", lines[0]);
    // Either twin may be the one that is named, depending on the sort, but there is one line for
    // the pair and not one for each.
    EXPECT_TRUE(lines[1] == "Internal error creating Category Twin A : temporary ID given twice" ||
                lines[1] == "Internal error creating Category Twin B : temporary ID given twice")
        << lines[1];
    EXPECT_EQ("Internal error deleting Category Both : also in the list of records to write", lines[2]);
    EXPECT_EQ(categories + 1, Stored("ULB_Category"));
    EXPECT_TRUE(Statuses.size() == 1u) << "only the outcome";
}

// No answer arrives in this delivery mode, so only the time-out can end the run; without it the
// engine would wait for good.
TEST_F(TransactionEngine, ARequestThatNeverCompletesTimesOut) {
    const int categories = Stored("ULB_Category");
    SetPortalRequestTimeoutMs(5000);
    Hooks->SetDeliveryMode(PortalDeliveryNeverComplete);
    const uint64_t start = ::GetTickCount64();
    ComPtr<IInterfaceList> write = NewCategories("Lost", 3);
    EXPECT_FALSE(Run(write.Get(), NewInterfaceList().Get()));
    const uint64_t elapsed = ::GetTickCount64() - start;
    EXPECT_GE(elapsed, 5000u);
    // The margin of 300 leaves room for the steps in which the engine waits, since it need not
    // notice the time-out at the exact moment.
    EXPECT_LE(elapsed, 5300u);
    std::vector<std::string> lines = ErrorLines();
    // The order of the lines follows the engine's sorted list, so they are sorted by text before
    // the comparison.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ((std::vector<std::string>{"Error creating Category Lost1 : Missing result from portal",
                                        "Error creating Category Lost2 : Missing result from portal",
                                        "Error creating Category Lost3 : Missing result from portal"}),
              lines);
    EXPECT_EQ(3, write->GetCount());
    // Silence is counted on the cautious side: the records are back in the caller's list as failed
    // and are still reported as possibly created. An answer that merely lacks GUIDs leads to no
    // such warning, as the odd answers below show.
    EXPECT_EQ("Operation aborted due to errors.\r\nWarning: 3 objects created.", Status->Caption())
        << "the portal may still make them";
    EXPECT_EQ(categories, Stored("ULB_Category"));
}

// Each request names its caller in its call data, so the requests an engine still waits for hold
// the engine. Disconnected, it lets go of them: once the library drops them too, the test's
// reference is the last one.
TEST_F(TransactionEngine, ADisconnectedEngineLetsGoOfTheRequestsItStillWaitsFor) {
    SetPortalRequestTimeoutMs(5000);
    Hooks->SetDeliveryMode(PortalDeliveryNeverComplete);
    EXPECT_FALSE(Run(NewCategories("Lost", 3).Get(), NewInterfaceList().Get()));
    // The three records travel in one request, so a single one is still open after the time-out.
    EXPECT_EQ(1, InFlight("AddCategories"));
    Engine->Disconnect();
    ASSERT_EQ(S_OK, Control->Shutdown());
    // A higher count would mean that a request still refers back to the engine. As the engine
    // holds the request in turn, the two would keep each other alive.
    EXPECT_EQ(1, Engine->RefCount());
}

// Disconnecting must not cut a run short. The engine keeps the call data of open requests until
// the run ends, because it still has to report the three records, and lets go of them only then.
TEST_F(TransactionEngine, AnEngineDisconnectedDuringItsRunLetsGoOfTheRequestsWhenTheRunEnds) {
    SetPortalRequestTimeoutMs(5000);
    Hooks->SetDeliveryMode(PortalDeliveryNeverComplete);
    test::RunFromLoopLater(150, [&] {
        EXPECT_EQ(1u, Engine->InFlightCallData().size());
        Engine->Disconnect();
    });
    const uint64_t start = ::GetTickCount64();
    EXPECT_FALSE(Run(NewCategories("Lost", 3).Get(), NewInterfaceList().Get()));
    EXPECT_GE(::GetTickCount64() - start, 5000u) << "the run still waits for its time-out";
    EXPECT_EQ(3u, ErrorLines().size());
    ASSERT_EQ(S_OK, Control->Shutdown());
    EXPECT_EQ(1, Engine->RefCount());
}

// The time-out is at 5000 and the answers are due at 8000, so the run has ended some 3000 before
// they arrive. They must neither disturb the closed transaction nor change its counts.
TEST_F(TransactionEngine, AddsAnsweredAfterTheTimeOutCountAsCreatedAndTheLateAnswersAreIgnored) {
    const int categories = Stored("ULB_Category");
    SetPortalRequestTimeoutMs(5000);
    Hooks->SetLatency(8000);
    ComPtr<IInterfaceList> write = NewCategories("Late", 3);
    EXPECT_FALSE(Run(write.Get(), NewInterfaceList().Get()));
    EXPECT_EQ("Operation aborted due to errors.\r\nWarning: 3 objects created.", Status->Caption());
    // The answers come later and change nothing of the ended transaction.
    Clock.Advance(5000);
    Pump();
    EXPECT_EQ(0, InFlight());
    // Starts at -1 so that a call that left it untouched could not pass for zero errors.
    int32_t errors = -1;
    BSTR last = nullptr;
    ASSERT_EQ(S_OK, Hooks->GetCallbackErrors(&errors, &last));
    EXPECT_EQ(0, errors) << test::Utf8(last);
    // The portal did create the three records in the end, which is what the warning allowed for.
    EXPECT_EQ(categories + 3, Stored("ULB_Category"));
    EXPECT_EQ(3, Engine->CreatedCount());
}

TEST_F(TransactionEngine, ADeleteAnsweredForAnotherRecordIsReported) {
    ComPtr<IULB_Category> target = StoredCategory("Target");
    const std::string guid = GUIDText(target.Get());
    // The portal itself stays silent, so the handmade answer below is the only one the engine
    // gets.
    Hooks->SetDeliveryMode(PortalDeliveryNeverComplete);
    test::RunFromLoopLater(150, [&] {
        // The call data ties an answer to its request: the engine accepts the notification because
        // it carries the list of a request still in flight.
        auto lists = Engine->InFlightCallData();
        ASSERT_EQ(1u, lists.size());
        ComPtr<IResult_DeleteRecords> result = NewPortalObject<TResult_DeleteRecords>().As<IResult_DeleteRecords>();
        result->SetSuccess(1);
        ComPtr<IResult_DeleteRecord> record = NewPortalObject<TResult_DeleteRecord>().As<IResult_DeleteRecord>();
        // The record reports failure and has a foreign GUID as well. The expected line speaks of
        // the GUID, so that mismatch takes precedence over the success flag.
        record->SetSuccess(0);
        record->SetGUID(WideString("SOMETHING-ELSE").c_bstr());
        result->Add(record.Get());
        ComPtr<IPortalNotification_DeleteULB_Categories> answer(
            NewInterfaced<TPortalNotification_DeleteULB_Categories>(WideString(), result.Get(), lists[0].Get()));
        EXPECT_EQ(S_OK, Engine->HandleNotification(answer.Get()));
        // The same answer again names nothing in flight.
        EXPECT_NE(S_OK, Engine->HandleNotification(answer.Get()));
    });
    EXPECT_FALSE(Run(NewInterfaceList().Get(), test::ListOf({target.Get()}).Get()));
    EXPECT_EQ((std::vector<std::string>{"Error deleting Category Target : Portal reports 'SOMETHING-ELSE' after deleting '" +
                                        guid + "'"}),
              ErrorLines());
}

// The two refused records give two lines and so two boxes, not one box for both. The lines and the
// outcome can still be read from the engine when there are no controls to show them.
TEST_F(TransactionEngine, WithoutAnErrorLabelEachLineIsShownInAnErrorBox) {
    Fail("AddCategories", "Refused");
    TTransactionControls none;
    EXPECT_FALSE(Run(NewCategories("Boxed", 2).Get(), NewInterfaceList().Get(), {}, &none));
    ASSERT_EQ(2u, User.Shown.size());
    for (const auto& box : User.Shown) EXPECT_EQ("Error", box.Caption);
    EXPECT_EQ(2u, Engine->ErrorLines().size());
    EXPECT_EQ("Operation aborted due to errors.", Engine->StatusText());
}

// The box comes with the completion that failed: before the rollback sends anything, while the
// record the same answer created is still stored.
TEST_F(TransactionEngine, AnErrorBoxComesWithTheAnswerThatFailed) {
    const int categories = Stored("ULB_Category");
    // One of the two records is let through, so the same answer holds a success and a failure.
    Fail("AddCategories", "Refused", 1);
    struct TAtBox {
        int Stored;
        size_t InFlight;
    };
    std::vector<TAtBox> atBoxes;
    auto previous = vcl::HeadlessMessageDialogs().SetObserver(
        [&](const vcl::TMessageDialog&, TModalResult, vcl::TDialogAnswer) {
            atBoxes.push_back({Stored("ULB_Category"), Engine->InFlightCallData().size()});
        });
    TTransactionControls none;
    EXPECT_FALSE(Run(NewCategories("Boxed", 2).Get(), NewInterfaceList().Get(), {}, &none));
    // The dialog service outlives the test and the observer writes to the local atBoxes, so the
    // previous observer has to be put back before the test ends.
    vcl::HeadlessMessageDialogs().SetObserver(previous);
    ASSERT_EQ(1u, atBoxes.size());
    // The record that succeeded is still stored while the box is open; the last check of this test
    // shows that the rollback removed it afterwards.
    EXPECT_EQ(categories + 1, atBoxes[0].Stored);
    // The answered request has already been taken off the list of open ones when the box appears.
    EXPECT_EQ(0u, atBoxes[0].InFlight);
    EXPECT_EQ(categories, Stored("ULB_Category"));
}

// Add answers that do not fit what was sent: the records they leave without a GUID fail, nothing
// is created, and nothing crashes or hangs.
struct TOddAnswer {
    const char* Name;
    bool Success;
    const char* Message;
    std::vector<std::pair<bool, std::string>> Records;  // success and message; GUIDs stay empty
    // The text expected after the record's name in the error line of both records.
    const char* Detail;
};

class TransactionEngineOddAnswers : public TransactionEngine, public ::testing::WithParamInterface<TOddAnswer> {};

// The two records go out in one request that the portal does not answer. At 150 the handmade
// answer arrives, and it must settle both records, since no other answer will follow.
TEST_P(TransactionEngineOddAnswers, FailTheRecordsTheyLeaveWithoutAGUID) {
    const TOddAnswer& c = GetParam();
    const int categories = Stored("ULB_Category");
    Hooks->SetDeliveryMode(PortalDeliveryNeverComplete);
    test::RunFromLoopLater(150, [&] {
        auto lists = Engine->InFlightCallData();
        ASSERT_EQ(1u, lists.size());
        ComPtr<IResult_AddUpdateList> result = NewPortalObject<TResult_AddUpdateList>().As<IResult_AddUpdateList>();
        result->SetSuccess(c.Success ? 1 : 0);
        result->SetMessage(WideString(std::string(c.Message)).c_bstr());
        // No GUID is set on these results, so even one marked as successful gives the engine
        // nothing to replace the temporary ID with, and its record fails.
        for (const auto& [success, message] : c.Records) {
            ComPtr<IResult_AddUpdate> record = NewPortalObject<TResult_AddUpdate>().As<IResult_AddUpdate>();
            record->SetSuccess(success ? 1 : 0);
            record->SetMessage(WideString(message).c_bstr());
            result->Add(record.Get());
        }
        ComPtr<IPortalNotification_AddULB_Categories> answer(
            NewInterfaced<TPortalNotification_AddULB_Categories>(WideString(), result.Get(), lists[0].Get()));
        EXPECT_EQ(S_OK, Engine->HandleNotification(answer.Get()));
    });
    ComPtr<IInterfaceList> write = NewCategories("Odd", 2);
    EXPECT_FALSE(Run(write.Get(), NewInterfaceList().Get()));
    std::vector<std::string> lines = ErrorLines();
    std::sort(lines.begin(), lines.end());
    const std::string detail = c.Detail;
    EXPECT_EQ((std::vector<std::string>{"Error creating Category Odd1 : " + detail,
                                        "Error creating Category Odd2 : " + detail}),
              lines);
    EXPECT_EQ(2, write->GetCount());
    // The text has no warning about created objects: the request was answered, so nothing is left
    // in doubt.
    EXPECT_EQ("Operation aborted due to errors.", Status->Caption());
    EXPECT_EQ(categories, Stored("ULB_Category"));
}

// The cases show where the text of an error line comes from. A record's own message is used if it
// has one; a failed request gives its message, or a fixed text when that is empty; a record left
// without GUID or message is reported as a missing result. In the last case three results meet two
// records, and the third has no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactionEngineOddAnswers,
    ::testing::Values(TOddAnswer{"SuccessesWithoutAGUID", true, "", {{true, ""}, {true, ""}}, "Missing result from portal"},
                      TOddAnswer{"NoRecords", true, "", {}, "Missing result from portal"},
                      TOddAnswer{"EntityIsDeleted", true, "", {{false, "entity is deleted"}, {false, "entity is deleted"}},
                                 "entity is deleted"},
                      TOddAnswer{"AFailedRequestWithItsMessage", false, "Server busy", {}, "Server busy"},
                      TOddAnswer{"AFailedRequestWithoutAMessage", false, "", {}, "Unspecified portal error"},
                      TOddAnswer{"MoreRecordsThanSent", true, "", {{false, "x"}, {false, "x"}, {false, "x"}}, "x"}),
    [](const ::testing::TestParamInfo<TOddAnswer>& info) { return std::string(info.param.Name); });

void WriteFile(const std::string& Path, const std::string& Bytes) {
    // Names such as lib/Res.SchLib need their folder first. create_directories makes the levels
    // that are missing and accepts those that exist.
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    test::TTempFolder::Write(Path, Bytes);
}

// New document revisions with their files, against the local S3 server.
class TransactionEngineFiles : public test::TDocumentManagerTest {
public:
    // Each new revision starts with this date, so a stored date that differs from it was set
    // during the run.
    static constexpr double GivenDate = 40000.5;

    ComPtr<IULB_DocumentRevision> NewRevision(const std::string& Title, const std::string& Filename) {
        ComPtr<IULB_DocumentRevision> revision = NewWorkingRevision(Title, Filename);
        Set(revision, &IULB_DocumentRevision::SetDocumentGUID, DocumentGUID);
        revision->SetCreatedDate(GivenDate);
        revision->SetGUID(WideString(NewTemporaryID()).c_bstr());
        return revision;
    }
    // Each call makes a new engine and keeps it in the member, so that the test can read its lines
    // and outcome afterwards.
    bool Run(IInterfaceList* WriteList, const std::string& LocalFolder) {
        Engine = MakeInterfaced<TTransactionEngine>(WriteList, LocalFolder, NewInterfaceList().Get(),
                                                    TTransactionControls{});
        bool success = false;
        // Execute returns S_OK for a failed transaction too; whether the records were written is
        // told by success.
        EXPECT_EQ(S_OK, Engine->Execute(&success));
        return success;
    }
    void TearDown() override {
        // Open requests can hold the engine, so dropping the reference alone might not free it.
        // Disconnecting first makes it let go of them while the base fixture is still set up.
        if (Engine) Engine->Disconnect();
        Engine = nullptr;
        test::TDocumentManagerTest::TearDown();
    }

    ComPtr<TTransactionEngine> Engine;
};

// The record's Filename is used twice: as a path below the local folder to find the file, and
// without its folders as the name sent to the portal.
TEST_F(TransactionEngineFiles, NewRevisionsSendBareNamesAndTheirFilesAreStoredUnderTheNewGUIDs) {
    const std::string folder = User.File("import");
    const std::vector<std::string> names = {"lib/Res.SchLib", "lib/Cap.SchLib", "Ind.SchLib"};
    for (const std::string& name : names) WriteFile(folder + "/" + name, "contents of " + name);
    const int revisions = Stored("ULB_DocumentRevision");
    // This name has a backslash and the next a forward slash. Both must lead to the file on disk
    // and be cut to the bare name.
    ComPtr<IULB_DocumentRevision> res = NewRevision("Resistors", "lib\\Res.SchLib");
    ComPtr<IULB_DocumentRevision> cap = NewRevision("Capacitors", "lib/Cap.SchLib");
    ComPtr<IULB_DocumentRevision> ind = NewRevision("Inductors", "Ind.SchLib");
    ComPtr<IInterfaceList> write = test::ListOf({res.Get(), cap.Get(), ind.Get()});

    ASSERT_TRUE(Run(write.Get(), folder)) << (Engine->ErrorLines().empty() ? "" : Engine->ErrorLines()[0]);
    EXPECT_EQ(revisions + 3, Stored("ULB_DocumentRevision"));
    int stamped = 0;
    const std::vector<ComPtr<IULB_DocumentRevision>> records = {res, cap, ind};
    const std::vector<std::string> bare = {"Res.SchLib", "Cap.SchLib", "Ind.SchLib"};
    for (size_t i = 0; i < records.size(); ++i) {
        // Read after the run, when the temporary ID has been replaced. The same GUID finds the
        // stored revision and forms the key of its uploaded file.
        const std::string guid = test::GUIDOf(records[i].Get());
        ComPtr<IULB_DocumentRevision> stored = Revision(guid);
        ASSERT_TRUE(stored) << guid;
        EXPECT_EQ(bare[i], test::Text(stored.Get(), &IULB_DocumentRevision::GetFilename));
        // Adds 1 for each stored date that is not the given one, so the sum is the number of
        // stamped revisions.
        stamped += test::Value(stored.Get(), &IULB_DocumentRevision::GetCreatedDate) != GivenDate;
        // Each file was written with its own name as content, so a file stored under another
        // revision's GUID would show here.
        EXPECT_EQ("contents of " + names[i], FetchObject(std::string(KeyPrefix) + "/" + guid));
    }
    EXPECT_EQ(1, stamped) << "only the batch's first record gets a new date";
    EXPECT_EQ("lib\\Res.SchLib", test::Text(res.Get(), &IULB_DocumentRevision::GetFilename))
        << "the caller's record keeps the name it was given";
}

// The run holds the file cache's saves: its list is written once, when the run ends, and then
// holds every uploaded file.
TEST_F(TransactionEngineFiles, TheUploadedFilesAreInTheCacheListWhenTheRunEnds) {
    const std::string folder = User.File("import");
    WriteFile(folder + "/Res.SchLib", "res");
    WriteFile(folder + "/Cap.SchLib", "cap");
    ComPtr<IULB_DocumentRevision> res = NewRevision("Resistors", "Res.SchLib");
    ComPtr<IULB_DocumentRevision> cap = NewRevision("Capacitors", "Cap.SchLib");
    ComPtr<IInterfaceList> write = test::ListOf({res.Get(), cap.Get()});
    ASSERT_TRUE(Run(write.Get(), folder));
    // A separate instance is created to see what was written out, instead of asking the manager
    // for the records it holds in memory.
    auto written = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
    for (const auto& revision : {res, cap}) {
        const TFileCacheRecord* record = written->FindRecord(test::GUIDOf(revision.Get()));
        ASSERT_NE(nullptr, record);
        EXPECT_TRUE(FileExists(record->FilePath)) << record->FilePath;
    }
    // Not held after the run: the next change is written at once.
    GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->SetLastModified("{After}", 40000);
    // A hold left over from the run would keep this save from being written, and the new instance
    // created below would not find the entry.
    GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->Save();
    EXPECT_NE(nullptr, TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->FindRecord("{After}"));
}

// Both revisions are created before the files are uploaded. The upload of Missing fails because no
// such file was written, so the rollback has to remove both revisions and the object of the file
// that did exist.
TEST_F(TransactionEngineFiles, AFailedUploadLeavesNeitherRevisionNorObject) {
    const std::string folder = User.File("import");
    WriteFile(folder + "/Here.SchLib", "here");
    const int revisions = Stored("ULB_DocumentRevision");
    ComPtr<IULB_DocumentRevision> here = NewRevision("Here", "Here.SchLib");
    ComPtr<IULB_DocumentRevision> missing = NewRevision("Missing", "Missing.SchLib");
    EXPECT_FALSE(Run(test::ListOf({here.Get(), missing.Get()}).Get(), folder));
    ASSERT_FALSE(Engine->ErrorLines().empty());
    // rfind with position 0 tests for a prefix only, so the reason after the colon may be worded
    // in any way.
    EXPECT_EQ(0u, Engine->ErrorLines()[0].rfind("Error uploading DocumentRevision Missing : ", 0))
        << Engine->ErrorLines()[0];
    EXPECT_EQ(revisions, Stored("ULB_DocumentRevision"));
    for (const auto& record : {here, missing}) {
        const std::string guid = test::GUIDOf(record.Get());
        // The real GUIDs stay in the records after the rollback, which shows that the revisions
        // had been created and then deleted, not merely held back.
        EXPECT_FALSE(IsTemporaryID(WideString(guid)));
        EXPECT_EQ("<missing>", FetchObject(std::string(KeyPrefix) + "/" + guid)) << guid;
    }
    EXPECT_EQ("Operation aborted due to errors.", Engine->StatusText());
}

TEST_F(TransactionEngineFiles, ANameLeadingOutsideTheLocalFolderIsNotUploaded) {
    const std::string folder = User.File("import");
    // The file lies beside the import folder and does exist, so the refusal must come from the
    // path and not from a missing file.
    WriteFile(User.File("secret.txt"), "not for the portal");
    const int revisions = Stored("ULB_DocumentRevision");
    ComPtr<IULB_DocumentRevision> escape = NewRevision("Escape", "..\\secret.txt");
    EXPECT_FALSE(Run(test::ListOf({escape.Get()}).Get(), folder));
    ASSERT_EQ(1u, Engine->ErrorLines().size());
    // The line quotes the name as the record gives it, with its backslash, and not the path it
    // leads to.
    EXPECT_EQ("Error uploading DocumentRevision Escape : The file name \"..\\secret.txt\" leads outside the folder "
              "of the local files",
              Engine->ErrorLines()[0]);
    EXPECT_EQ(revisions, Stored("ULB_DocumentRevision"));
    EXPECT_EQ("<missing>", FetchObject(std::string(KeyPrefix) + "/" + test::GUIDOf(escape.Get())));
}

}  // namespace
}  // namespace velmora
