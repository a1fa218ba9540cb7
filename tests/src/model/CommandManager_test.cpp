/*
 * Checks the command table, the id sets, the ordered command list and the manager that fills such
 * a list for a portal record. The table and set tests compare with values written out by hand, and
 * the list tests insert ids and read the result back as text. The fixture adds workspaces,
 * revisions and documents to a test cache, and its tests ask the manager for the menu of one
 * record and compare the ids in it. What a menu holds depends on who is signed in, who owns the
 * record and what state it is in, so several tests sign out at the end and ask again.
 */
#include "src/model/CommandManager.h"

#include "src/documents/DocumentManager.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

namespace {

using namespace velmora;
using velmora::test::SeedSecondUserGUID;
using velmora::test::SeedUserGUID;
using velmora::test::SeedWorkspaceGUID;

// ---- the table and the sets, written out by hand

// id|caption|error caption|group|order
const char* const ExpectedRows[] = {
    "0|Add Item...|Error Adding BOM Item|BOMItem|1",
    "1|Edit Item...|Error Editing BOM Item|BOMItem|2",
    "2|Delete Item...|Error Deleting BOM Item|BOMItem|3",
    "3|Add Subcategory...|Error Adding Category|Category|1",
    "4|Add Top Level Category...|Error Adding Category|Category_TopLevel|1",
    "5|Edit Category...|Error Editing Category|Category|2",
    "6|Move Category...|Error Moving Category|Category|3",
    "7|Delete Category...|Error Deleting Category|Category|4",
    "8|Create Design Item...|Error Creating Design Item|DItem|1",
    "9|Delete Design Item...|Error Deleting Design Item|DItem|2",
    "10|Add Supporting Document...|Error Adding Supporting Document|DItemDocument|1",
    "11|Edit Supporting Document...|Error Editing Supporting Document|DItemDocument|2",
    "12|Delete Supporting Document...|Error Deleting Supporting Document|DItemDocument|3",
    "13|Properties...|Error Editing D-Item|DItemRevision|1",
    "14|Properties...|Error Editing D-Item Revision|DItemRevision|1",
    "15|Properties...|Error Viewing D-Item Revision|DItemRevision|1",
    "16|Place Revision|Error Placing D-Item Revision|DItemRevision|2",
    "17|Release New Revision...|Error Releasing D-Item Revision|DItemRevision|3",
    "18|Download Source Tree...|Error Downloading Source Tree|DItemRevision|4",
    "19|Add Parameter...|Error Adding Parameter|DItemRevision_Parameter|1",
    "20|Edit Parameter...|Error Editing Parameter|DItemRevision_Parameter|2",
    "21|Delete Parameter...|Error Deleting Parameter|DItemRevision_Parameter|3",
    "22|Create Document...|Error Creating Document|Document|1",
    "23|Add Subfolder...|Error Adding Folder|DocumentFolder|1",
    "24|Add Top Level Folder...|Error Adding Folder|DocumentFolder_TopLevel|1",
    "25|Rename Folder...|Error Renaming Folder|DocumentFolder|2",
    "26|Move Folder...|Error Moving Folder|DocumentFolder|3",
    "27|Delete Folder...|Error Deleting Folder|DocumentFolder|4",
    "28|Properties...|Error Editing Document Revision|DocumentRevision|1",
    "29|Properties...|Error Viewing Document Revision|DocumentRevision|1",
    "30|Release New Revision...|Error Releasing Document|DocumentRevision|2",
    "31|Move Working Revision...|Error Moving Document Revision|DocumentRevision|3",
    "32|Download File...|Error Downloading File|DocumentRevision_Download|2",
    "33|Upload Local File To Working Revision...|Error Uploading File|DocumentRevision_Download|1",
    "34|Copy File To Working Revision|Error Copying Document Revision|DocumentRevision_Download|1",
    "35|All Downloads...|Error Viewing All Downloads|DocumentRevision_Download|3",
    "36|Lock|Error Locking Document Revision|DocumentRevision_Locking|1",
    "37|Unlock|Error Unlocking Document Revision|DocumentRevision_Locking|2",
    "38|Add Inventory Item...|Error Adding Inventory Item|InventoryItem|1",
    "39|Edit Inventory Item...|Error Editing Inventory Item|InventoryItem|2",
    "40|Delete Inventory Item...|Error Deleting Inventory Item|InventoryItem|3",
    "41|Add Location...|Error Adding Location|Location|1",
    "42|Edit Location...|Error Editing Location|Location|2",
    "43|Delete Location...|Error Deleting Location|Location|3",
    "44|Add Source Relationship...|Error Adding Source Relationship|SourceRelationship|1",
    "45|Edit Source Relationship...|Error Editing Source Relationship|SourceRelationship|2",
    "46|Delete Source Relationship...|Error Deleting Source Relationship|SourceRelationship|3",
    "47|Add Supplier...|Error Adding Supplier|Supplier|1",
    "48|Rename Supplier...|Error Renaming Supplier|Supplier|2",
    "49|Delete Supplier...|Error Deleting Supplier|Supplier|3",
    "50|Add Supplier Item...|Error Adding Supplier Item|SupplierItem|1",
    "51|Edit Supplier Item...|Error Editing Supplier Item|SupplierItem|2",
    "52|Delete Supplier Item...|Error Deleting Supplier Item|SupplierItem|3",
    "53|Add Quote...|Error Adding Quote|Quote|1",
    "54|Edit Quote...|Error Editing Quote|Quote|2",
    "55|Delete Quote...|Error Deleting Quote|Quote|3",
    "56|Add Workspace...|Error Adding Workspace|Workspace|1",
    "57|Edit Workspace...|Error Editing Workspace|Workspace|2",
    "58|Delete Workspace...|Error Deleting Workspace|Workspace|3",
};

TEST(CommandTable, EveryRowIsTheOneTheMenusAndErrorBoxesShow) {
    // This has to stop the test when it fails, because the loop below uses the id as an index into
    // ExpectedRows and would read past its end if there were more commands than rows.
    ASSERT_EQ(size_t(CommandCount), std::size(ExpectedRows));
    for (int id = 0; id < CommandCount; ++id) {
        const TCommandDetails* row = CommandDetails(uint8_t(id));
        ASSERT_TRUE(row);
        // Joining the five values lets one comparison cover the whole row, and a failure prints
        // the row in full. Id 16 gives "16|Place Revision|Error Placing D-Item
        // Revision|DItemRevision|2".
        const std::string text = std::to_string(id) + "|" + row->Caption + "|" + row->ErrorCaption + "|" + row->Group +
                                 "|" + std::to_string(row->Order);
        EXPECT_EQ(ExpectedRows[id], text);
        // Compares addresses, not contents: the lookup has to return the table's own entry, and
        // the entry at position n has to be the one for id n. A row inserted in the middle would
        // shift the ids after it.
        EXPECT_EQ(row, &CommandTable()[id]);
    }
    // 59 is the first id past the last row and 255 the largest a byte can hold. Both have to give
    // null, so callers must check the pointer before they read a caption.
    EXPECT_EQ(nullptr, CommandDetails(59));
    EXPECT_EQ(nullptr, CommandDetails(255));
}

// Where CommandDetails answers null outside the table, the caption lookup answers with an empty
// text, so its result can be shown or joined without a check.
TEST(CommandTable, TheErrorCaptionOfAnIdIsItsRowsAndEmptyOutsideTheTable) {
    for (int id = 0; id < CommandCount; ++id) EXPECT_EQ(CommandTable()[id].ErrorCaption, CommandErrorCaption(uint8_t(id)));
    // The loop only compares the lookup with the table. This literal ties the last valid id, 58,
    // to a known text.
    EXPECT_EQ("Error Deleting Workspace", CommandErrorCaption(58));
    EXPECT_EQ("", CommandErrorCaption(59));
    EXPECT_EQ("", CommandErrorCaption(255));
}

// The sets are not a partition of the table. Ids 32 and 35 are in both DocumentRevisionCommands
// and DownloadCommands, while 17, 19 to 22 and 56 to 58 are in none of the sets listed here.
TEST(CommandSets, HoldExactlyTheirIds) {
    struct {
        TCommandSet Set;
        std::vector<int> Ids;
    } const cases[] = {
        {DocumentFolderCommands, {23, 24, 25, 26, 27}},
        {DocumentRevisionCommands, {28, 29, 30, 31, 32, 33, 34, 35, 36, 37}},
        {CategoryCommands, {3, 4, 5, 6, 7}},
        {DownloadCommands, {32, 35}},
        {DItemCommands, {8, 9}},
        {DItemRevisionCommands, {13, 14, 15, 16}},
        {SupportingDocumentCommands, {10, 11, 12}},
        {BomItemCommands, {0, 1, 2}},
        {SourceRelationshipCommands, {44, 45, 46}},
        {SourceTreeCommands, {18}},
        {LocationCommands, {41, 42, 43}},
        {InventoryItemCommands, {38, 39, 40}},
        {SupplierCommands, {47, 48, 49}},
        {SupplierItemCommands, {50, 51, 52}},
        {QuoteCommands, {53, 54, 55}},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        std::vector<int> held;
        // The probe starts below zero and runs past the last id, 58, up to 64. No case lists -1 or
        // 59 to 64, so a membership test that wrapped such an id round to a valid one would show
        // up as an extra entry.
        for (int id = -1; id < 65; ++id)
            if (InCommandSet(cases[c].Set, id)) held.push_back(id);
        // The ids are collected in rising order, so each expected list has to be written in rising
        // order too.
        EXPECT_EQ(cases[c].Ids, held) << "set " << c;
    }
}

// ---- the list

// "id" for each item, "id-" when disabled.
std::string Describe(const TDesignLibraryCommandList& List) {
    std::string text;
    for (int i = 0; i < List.Count(); ++i) {
        const TDesignLibraryCommandDetails* item = List.GetItem(i);
        // The space goes in front of every item but the first, so an empty list gives "" and no
        // text ends in a space. The exact comparisons in the tests below rely on both.
        if (!text.empty()) text += " ";
        text += std::to_string(item->CommandId) + (item->Enabled ? "" : "-");
    }
    return text;
}

// Inserts enabled entries without a target, strictly in the order given, since the position of a
// group depends on which of its members came first. Each entry is handed over to the list.
void InsertAll(TDesignLibraryCommandList& List, std::initializer_list<int> Ids) {
    for (int id : Ids) List.Insert(std::make_unique<TDesignLibraryCommandDetails>(true, uint8_t(id), nullptr));
}

// An item goes into its group by its order number, and groups stand in the order in which they
// first appeared. In the long case 32 opens the download group behind 29, then 30 and 31 still go
// in before it because they belong to the group of 29, and 33 with order 1 goes ahead of 32 with
// order 2.
TEST(DesignLibraryCommandList, InsertKeepsGroupsTogetherInOrder) {
    struct {
        std::initializer_list<int> Inserted;
        const char* Expected;
    } const cases[] = {
        {{5, 3}, "3 5"},
        // A group not yet in the list goes to the end; a later member joins its group.
        {{3, 56, 7, 5}, "3 5 7 56"},
        // Equal orders keep their insertion order (14 and 15 are both order 1).
        {{16, 15, 14}, "15 14 16"},
        // After the last item of its group, before the next group.
        {{29, 32, 35, 30, 31, 33, 36, 37}, "29 30 31 33 32 35 36 37"},
        {{56, 47, 41}, "56 47 41"},
    };
    for (const auto& c : cases) {
        // Each case needs a new list, because groups left over from an earlier case would decide
        // where the next items go.
        TDesignLibraryCommandList list;
        InsertAll(list, c.Inserted);
        EXPECT_EQ(c.Expected, Describe(list));
    }
    TDesignLibraryCommandList list;
    // A null entry is ignored and not stored, so code that walks the list can use each item
    // without a null check.
    list.Insert(nullptr);
    EXPECT_EQ(0, list.Count());
}

TEST(DesignLibraryCommandList, ReplaceExtractAndEnabledState) {
    TDesignLibraryCommandList list;
    InsertAll(list, {15, 16, 18});
    list.Insert(std::make_unique<TDesignLibraryCommandDetails>(false, 36, nullptr));
    // Replace finds the old entry by command id, not by position. The new 14 shows up where 15
    // stood; both have the group DItemRevision and the order 1.
    list.Replace(15, std::make_unique<TDesignLibraryCommandDetails>(true, 14, nullptr));
    EXPECT_EQ("14 16 18 36-", Describe(list));
    // The entries were made from an id alone, so caption, group and order have to come from the
    // table: id 14 brings "Properties..." and DItemRevision, and id 36 the order 1.
    EXPECT_EQ("Properties...", list.GetItem(0)->Caption);
    EXPECT_EQ("DItemRevision", list.GetItem(0)->GetGroup());
    EXPECT_EQ(1, list.GetItem(3)->GetOrder());
    // Nothing to replace: nothing comes in.
    list.Replace(99, std::make_unique<TDesignLibraryCommandDetails>(true, 13, nullptr));
    EXPECT_EQ("14 16 18 36-", Describe(list));

    // A false answer covers two situations, a command that is listed but disabled and one that is
    // not listed at all. A caller that needs to tell them apart has to look at the items.
    EXPECT_TRUE(list.IsCommandEnabled(16));
    EXPECT_FALSE(list.IsCommandEnabled(36));  // there, disabled
    EXPECT_FALSE(list.IsCommandEnabled(15));  // replaced

    // Extract goes by position, so 1 means the second entry, which is command 16. The caller
    // becomes its owner and the entries behind it move up.
    TCommandDetailsPtr taken = list.Extract(1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(16, taken->CommandId);
    EXPECT_EQ("14 18 36-", Describe(list));
    // After the extraction three entries are left, at 0 to 2. Position 3 is thus one past the end,
    // and both it and -1 give null without changing the list.
    EXPECT_EQ(nullptr, list.Extract(3));
    EXPECT_EQ(nullptr, list.Extract(-1));
    EXPECT_EQ(nullptr, list.GetItem(3));

    TDesignLibraryCommandDetails details(true, 32, nullptr);
    // The caption can be changed for one entry while its group stays the same, so it keeps its
    // place in the menu. The manager's download entries show such captions, with the file name in
    // them.
    details.SetCaption("Download x...");
    EXPECT_EQ("Download x...", details.Caption);
    EXPECT_EQ("DocumentRevision_Download", details.GetGroup());
}

// ---- the manager against the portal-cache stand-in

constexpr const char* PartnerUserGUID = "5EED0500-0000-4000-8000-000000000003";

// Sets up owners at three distances: the seed workspace, a workspace of the second user, who
// shares the account, and one of a user outside the account. The item and the document each have a
// working revision and released ones, so that the state of a revision can be tested apart from the
// rights to it.
class CommandManagerTest : public test::TLifeCycleCacheTest {
public:
    void SetUp() override {
        // The base set-up has to come first, since the Add helpers used below work on the cache it
        // prepares.
        TLifeCycleCacheTest::SetUp();
        Commands = CommandManagerInstance();
        ForeignWorkspace = AddWorkspace("Foreign", PartnerUserGUID);
        SharedWorkspace = AddWorkspace("Shared", SeedSecondUserGUID);
        // Item has to be set before AddRevision is called, because that helper reads the member to
        // tie the revision to its item. Document has the same part for AddDocumentRevision further
        // down.
        Item = AddItem("RES-0001");
        WorkingRevision = AddRevision("RES-0001-W", "Working", 1.0);
        // The dates rise along with the letters, so B is the newest release and A an older one.
        // The menu tests count on B being effective and A superseded.
        RevisionA = AddRevision("RES-0001-A", "A", 2.0);
        RevisionB = AddRevision("RES-0001-B", "B", 3.0);
        Document = AddDocument("LM358");
        DocumentWorking = AddDocumentRevision("Working", 1.0);
        DocumentB = AddDocumentRevision("B", 2.0);
    }
    void TearDown() override {
        // The command manager is one shared instance that would outlive the fixture. It and the
        // document manager are freed here, before the base class takes down the cache they were
        // used with, so that no test starts with the state of another.
        FreeDocumentManager();
        FreeCommandManager();
        TLifeCycleCacheTest::TearDown();
    }

    // Like the other Add helpers, this gets a blank record from the cache, fills it in and adds
    // it, and returns the GUID under which the tests find it later. The owner is a parameter
    // because the rights to a workspace follow from its owner.
    std::string AddWorkspace(const std::string& Name, const std::string& Owner) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        Set(workspace, &IULB_Workspace::SetOwnedByGUID, Owner);
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    std::string AddRevision(const std::string& FullId, const std::string& RevisionId, TDateTime Created) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetDItemGUID, Item);
        Set(revision, &IULB_DItemRevision::SetFullItemId, FullId);
        Set(revision, &IULB_DItemRevision::SetRevisionId, RevisionId);
        // Revisions belong to the seed workspace throughout, so differences between their menus
        // come from their state and from the sign-in, not from the owner.
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        revision->SetCreatedDate(Created);
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    std::string AddDocument(const std::string& Id) {
        ComPtr<IULB_Document> document;
        ULB->NewDocument(document.Put());
        Set(document, &IULB_Document::SetDocumentID, Id);
        Set(document, &IULB_Document::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddDocuments, document);
    }
    std::string AddDocumentRevision(const std::string& RevisionId, TDateTime Created) {
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        Set(revision, &IULB_DocumentRevision::SetDocumentGUID, Document);
        // Revisions share this file name. The download caption is built from it, with the letter
        // of a released revision put in before the extension.
        Set(revision, &IULB_DocumentRevision::SetFilename, "LM358.SymLib");
        Set(revision, &IULB_DocumentRevision::SetRevisionId, RevisionId);
        Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        revision->SetCreatedDate(Created);
        return Add(&IManualCache_ULB::AddDocumentRevisions, revision);
    }
    // A lock is a separate record: an active edit record that names the working revision and the
    // user who holds it. The revision itself is not changed.
    void Lock(const std::string& RevisionGUID, const std::string& User) {
        ComPtr<IULB_DocumentEditRecord> record;
        ULB->NewDocumentEditRecord(record.Put());
        Set(record, &IULB_DocumentEditRecord::SetOwnedByGUID, User);
        Set(record, &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, RevisionGUID);
        Set(record, &IULB_DocumentEditRecord::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        record->SetActive(1);
        // An empty GUID means that the record was not added. The assertion leaves only this
        // helper, not the calling test, but it still marks the test as failed.
        ASSERT_FALSE(Add(&IManualCache_ULB::AddDocumentEditRecords, record).empty());
    }

    template <class I>
    ComPtr<I> Snapshot(const std::string& GUID) {
        // Takes the record from the manager's index as it is at the moment of the call. Tests
        // therefore look a record up again after a change instead of keeping the earlier pointer.
        TLifeCycleIndexPtr index = Manager->Index();
        return ComPtr<I>(index->Find<I>(WideString(GUID)));
    }
    // A record that only exists as a menu target.
    template <class I, class C>
    ComPtr<I> Target(HRESULT (C::*Factory)(I**), HRESULT (I::*OwnerSetter)(BSTR), const std::string& Owner) {
        // The factory and the owner setter are passed as member pointers because the kinds differ
        // in both: most are owned by a workspace, locations and suppliers by a user. The record is
        // never added to the cache, so the manager can go only by the fields set on it.
        ComPtr<I> record;
        (ULB.Get()->*Factory)(record.Put());
        Set(record, OwnerSetter, Owner);
        return record;
    }
    void SignOut() { ASSERT_EQ(S_OK, Portal->SignOut()); }
    std::string Menu(IUnknown* Target) {
        // A new list for each call keeps the commands of one target out of the next answer. An
        // empty result means that nothing is offered.
        TDesignLibraryCommandList list;
        Commands->BuildCommandList(&list, Target);
        return Describe(list);
    }

    TCommandManager* Commands = nullptr;
    std::string ForeignWorkspace, SharedWorkspace, Item, WorkingRevision, RevisionA, RevisionB;
    std::string Document, DocumentWorking, DocumentB;
};

TEST_F(CommandManagerTest, DesignItemRevisionsByStateAndRights) {
    auto revision = [&](const std::string& GUID) { return Snapshot<IULB_DItemRevision>(GUID); };
    // Only the working revision gets the commands that change what hangs on it: 19 to 21, 10, 0
    // and 44. B keeps 17, from which a further revision can be released, and A loses that as well.
    EXPECT_EQ("14 16 17 18 19 20 21 10 0 44", Menu(revision(WorkingRevision).Get()));
    EXPECT_EQ("13 16 17 18", Menu(revision(RevisionB).Get()));  // effective
    EXPECT_EQ("13 16 18", Menu(revision(RevisionA).Get()));     // superseded

    TDesignLibraryCommandList list;
    Commands->BuildCommandList(&list, revision(WorkingRevision).Get());
    EXPECT_EQ("Properties...", list.GetItem(0)->Caption);
    // The entry has to carry the very record the menu was built for. The comparison by pointer
    // works because both lookups go to the same unchanged snapshot.
    EXPECT_EQ(revision(WorkingRevision).Get(), list.GetItem(0)->Target.Get());
    // The answer for one command has to agree with the full menu: 19 is in that of the working
    // revision and missing from that of B.
    EXPECT_TRUE(Commands->IsCommandAvailable(19, revision(WorkingRevision).Get()));
    EXPECT_FALSE(Commands->IsCommandAvailable(19, revision(RevisionB).Get()));

    SignOut();
    // Without a sign-in the state no longer counts, and both revisions get the same menu. Its
    // first entry is 15, the variant for viewing, in place of 13 or 14, which edit.
    EXPECT_EQ("15 16 18", Menu(revision(WorkingRevision).Get()));
    EXPECT_EQ("15 16 18", Menu(revision(RevisionB).Get()));
}

TEST_F(CommandManagerTest, DocumentRevisionsByLockState) {
    auto revision = [&](const std::string& GUID) { return Snapshot<IULB_DocumentRevision>(GUID); };
    // Unlocked working revision: only Lock is there to use.
    EXPECT_EQ("29 30- 31- 33- 32 35 36 37-", Menu(revision(DocumentWorking).Get()));
    // On a released revision 34 stands where a working one has 33. It is disabled here because the
    // user does not hold the lock on the working revision into which the file would be copied.
    EXPECT_EQ("29 34- 32 35", Menu(revision(DocumentB).Get()));

    TDesignLibraryCommandList list;
    Commands->BuildCommandList(&list, revision(DocumentB).Get());
    // The letter goes between name and extension, so LM358.SymLib of revision B becomes "LM358
    // [B].SymLib". In the menu above, position 2 is command 32.
    EXPECT_EQ("Download LM358 [B].SymLib...", list.GetItem(2)->Caption);
    EXPECT_EQ(32, list.GetItem(2)->CommandId);

    // With the lock in another user's hands, Lock is disabled as well, and Unlock stays so: only
    // the holder gets it enabled. The menu of B does not change, since its copy command was
    // disabled already.
    Lock(DocumentWorking, PartnerUserGUID);
    EXPECT_EQ("29 30- 31- 33- 32 35 36- 37-", Menu(revision(DocumentWorking).Get()));
    EXPECT_EQ("29 34- 32 35", Menu(revision(DocumentB).Get()));

    SignOut();
    EXPECT_EQ("29 35", Menu(revision(DocumentWorking).Get()));
}

TEST_F(CommandManagerTest, DocumentRevisionsLockedByTheUser) {
    auto revision = [&](const std::string& GUID) { return Snapshot<IULB_DocumentRevision>(GUID); };
    Lock(DocumentWorking, SeedUserGUID);
    // Holding the lock turns 29 into 28, enables 30, 31 and 33 and swaps the states of 36 and 37.
    // It also enables 34 on B, as the next line shows.
    EXPECT_EQ("28 30 31 33 32 35 36- 37", Menu(revision(DocumentWorking).Get()));
    EXPECT_EQ("29 34 32 35", Menu(revision(DocumentB).Get()));
    TDesignLibraryCommandList list;
    Commands->BuildCommandList(&list, revision(DocumentWorking).Get());
    // Position 4 is command 32, because 33 has the lower order within the download group and comes
    // first. A working revision has no letter in its caption.
    EXPECT_EQ("Download LM358.SymLib...", list.GetItem(4)->Caption);
}

TEST_F(CommandManagerTest, ReleasedRevisionsOfDocumentsWithoutRevisionsTakeTheUnlockedState) {
    // The document is not in the snapshot, or has no revisions there: no working revision to
    // copy into, so "Copy File To Working Revision" is offered disabled.
    for (const char* document : {"no such document", ""}) {
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        Set(revision, &IULB_DocumentRevision::SetDocumentGUID, document);
        Set(revision, &IULB_DocumentRevision::SetFilename, "X.SchLib");
        Set(revision, &IULB_DocumentRevision::SetRevisionId, "C");
        Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        EXPECT_EQ("29 34- 32 35", Menu(revision.Get())) << document;
        // A working revision the snapshot does not hold is not a working revision to lock.
        Set(revision, &IULB_DocumentRevision::SetRevisionId, "working");
        // The lower-case "working" still counts, as 30, 31 and 33 take the place of 34. Unlike an
        // unlocked working revision in the snapshot, this one gets Lock disabled too.
        EXPECT_EQ("29 30- 31- 33- 32 35 36- 37-", Menu(revision.Get())) << document;
    }
}

TEST_F(CommandManagerTest, WorkspacesAndRecordsOfOtherAccountsOfferNothing) {
    auto workspace = [&](const std::string& GUID) { return Snapshot<IULB_Workspace>(GUID); };
    EXPECT_EQ("4 24 57 58 38 50", Menu(workspace(SeedWorkspaceGUID).Get()));
    EXPECT_EQ("4 24 57 58 38 50", Menu(workspace(SharedWorkspace).Get()));  // owner shares the account
    EXPECT_EQ("", Menu(workspace(ForeignWorkspace).Get()));

    auto item = Target(&IManualCache_ULB::NewDItem, &IULB_DItem::SetOwnerWorkspaceGUID, ForeignWorkspace);
    EXPECT_EQ("", Menu(item.Get()));
    // The same record is given a new owner each time, so nothing but the owner workspace can
    // explain the change. An owner that cannot be found counts as no right, just like a foreign
    // one.
    Set(item, &IULB_DItem::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
    EXPECT_EQ("9", Menu(item.Get()));
    Set(item, &IULB_DItem::SetOwnerWorkspaceGUID, "no such workspace");
    EXPECT_EQ("", Menu(item.Get()));

    SignOut();
    EXPECT_EQ("", Menu(workspace(SeedWorkspaceGUID).Get()));
}

TEST_F(CommandManagerTest, EveryOtherRecordKindByItsRule) {
    const std::string ws = SeedWorkspaceGUID;
    auto folder = Target(&IManualCache_ULB::NewDocumentFolder, &IULB_DocumentFolder::SetOwnerWorkspaceGUID, ws);
    auto category = Target(&IManualCache_ULB::NewCategory, &IULB_Category::SetOwnerWorkspaceGUID, ws);
    auto inventory = Target(&IManualCache_ULB::NewInventoryItem, &IULB_InventoryItem::SetOwnerWorkspaceGUID, ws);
    auto supplierItem = Target(&IManualCache_ULB::NewSupplierItem, &IULB_SupplierItem::SetOwnerWorkspaceGUID, ws);
    auto quote = Target(&IManualCache_ULB::NewQuote, &IULB_Quote::SetOwnerWorkspaceGUID, ws);
    auto link = Target(&IManualCache_ULB::NewDItemDocument, &IULB_DItemDocument::SetOwnerWorkspaceGUID, ws);
    auto bom = Target(&IManualCache_ULB::NewBomItem, &IULB_BomItem::SetOwnerWorkspaceGUID, ws);
    auto source =
        Target(&IManualCache_ULB::NewSourceRelationship, &IULB_SourceRelationship::SetOwnerWorkspaceGUID, ws);
    // These two kinds name a user as owner, not a workspace. The second user shares the account,
    // which is enough for the commands to be offered.
    auto location = Target(&IManualCache_ULB::NewLocation, &IULB_Location::SetOwnedByGUID, SeedSecondUserGUID);
    auto supplier = Target(&IManualCache_ULB::NewSupplier, &IULB_Supplier::SetOwnedByGUID, SeedSecondUserGUID);
    auto foreignLocation = Target(&IManualCache_ULB::NewLocation, &IULB_Location::SetOwnedByGUID, PartnerUserGUID);
    auto foreignSupplier = Target(&IManualCache_ULB::NewSupplier, &IULB_Supplier::SetOwnedByGUID, PartnerUserGUID);

    // For these three the owner workspace alone does not decide; the revision they point to has to
    // be open to changes too. They start on the working revision and are moved away from it
    // further down.
    Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, WorkingRevision);
    Set(bom, &IULB_BomItem::SetParentItemGUID, WorkingRevision);
    Set(source, &IULB_SourceRelationship::SetDItemRevisionGUID, WorkingRevision);
    EXPECT_EQ("23 25 26 27 22", Menu(folder.Get()));
    EXPECT_EQ("3 5 6 7 8", Menu(category.Get()));
    EXPECT_EQ("39 40", Menu(inventory.Get()));
    EXPECT_EQ("51 52 53", Menu(supplierItem.Get()));
    EXPECT_EQ("54 55", Menu(quote.Get()));
    EXPECT_EQ("11 12", Menu(link.Get()));
    EXPECT_EQ("1 2", Menu(bom.Get()));
    EXPECT_EQ("45 46", Menu(source.Get()));
    EXPECT_EQ("42 43", Menu(location.Get()));
    EXPECT_EQ("48 49", Menu(supplier.Get()));
    EXPECT_EQ("", Menu(foreignLocation.Get()));
    EXPECT_EQ("", Menu(foreignSupplier.Get()));

    // Links to a released revision, or to none, offer nothing.
    Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, RevisionB);
    Set(bom, &IULB_BomItem::SetParentItemGUID, "");
    Set(source, &IULB_SourceRelationship::SetDItemRevisionGUID, "missing");
    EXPECT_EQ("", Menu(link.Get()));
    EXPECT_EQ("", Menu(bom.Get()));
    EXPECT_EQ("", Menu(source.Get()));

    // Nothing of another object, nil, or a record of a kind without commands.
    ComPtr<IULB_Document> document;
    ULB->NewDocument(document.Put());
    EXPECT_EQ("", Menu(document.Get()));
    EXPECT_EQ("", Menu(nullptr));
    // Caller is a live object but no portal record, so the manager has to tell by the type of the
    // target that it has nothing to offer.
    EXPECT_EQ("", Menu(Caller.Get()));
    // Nothing is compared here: the call passes if it returns, which shows that a null list is
    // accepted.
    Commands->BuildCommandList(nullptr, folder.Get());

    SignOut();
    EXPECT_EQ("", Menu(folder.Get()));
    EXPECT_EQ("", Menu(location.Get()));
}

TEST_F(CommandManagerTest, GlobalCommandsOnlyWhileSignedIn) {
    TDesignLibraryCommandList list;
    Commands->AddGlobalCommands(&list);
    EXPECT_EQ("56 47 41", Describe(list));
    // These commands start from no record, so their entries have no target, and code that handles
    // them must not expect one.
    for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.GetItem(i)->Target);
    SignOut();
    TDesignLibraryCommandList none;
    Commands->AddGlobalCommands(&none);
    EXPECT_EQ(0, none.Count());
    Commands->AddGlobalCommands(nullptr);
}

// The right follows the account, not the single user. It is refused for a user of another account,
// for a user that cannot be found and for an empty owner, so missing data never grants a change.
TEST_F(CommandManagerTest, UsersOfOneAccountMayChangeEachOthersRecords) {
    EXPECT_TRUE(Commands->IsSignedIn());
    EXPECT_TRUE(Commands->CanModifyRecordOwnedBy(SeedUserGUID));
    EXPECT_TRUE(Commands->CanModifyRecordOwnedBy(SeedSecondUserGUID));
    EXPECT_FALSE(Commands->CanModifyRecordOwnedBy(PartnerUserGUID));
    EXPECT_FALSE(Commands->CanModifyRecordOwnedBy("5EED0500-0000-4000-8000-000000000099"));  // not in PRT
    EXPECT_FALSE(Commands->CanModifyRecordOwnedBy(""));
    EXPECT_FALSE(Commands->CanModifyWorkspace(nullptr));
    EXPECT_FALSE(Commands->CanModifyWorkspaceGUID("nothing"));
    EXPECT_TRUE(Commands->CanModifyWorkspaceGUID(SharedWorkspace));
    SignOut();
    EXPECT_FALSE(Commands->IsSignedIn());
}

TEST(CommandManagerInstance, IsMadeOnceAndFreedOnRequest) {
    TCommandManager* first = CommandManagerInstance();
    EXPECT_EQ(first, CommandManagerInstance());
    FreeCommandManager();
    // The second call finds no instance and has to do nothing. The next request then makes a new
    // one, and the last line frees it so that later tests start without any.
    FreeCommandManager();
    EXPECT_TRUE(CommandManagerInstance());
    FreeCommandManager();
}

}  // namespace
