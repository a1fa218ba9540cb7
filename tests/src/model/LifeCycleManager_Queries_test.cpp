/*
 * Checks the look-ups that answer questions about records through an index, such as relations,
 * histories, trees and workspaces. Apart from the file-time test at the end, each test adds
 * records to a builder, makes the index from its snapshot and only then queries. Many results come
 * back through lists and pointers passed in by the caller, and these are often reused to see
 * whether old contents are cleared or kept. Expected lists are compared in order, which makes
 * sorting and snapshot order part of what is tested. Empty keys, missing records, null arguments
 * and rings of parents are tried along with the plain cases.
 */
#include "src/model/LifeCycleManager_Queries.h"

#include "platform/rtl/FileUtils.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RecordGUIDs.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::Set;
using test::GUIDsOf;
using test::GUIDText;
using test::TUlbSnapshotBuilder;

// Keeps the list's own order, so a comparison with the result also checks how the keys are sorted.
std::vector<std::string> KeysOf(const TPortalStringList& List) {
    std::vector<std::string> keys;
    for (int i = 0; i < List.Count(); ++i) keys.push_back(List.Key(i));
    return keys;
}

using TGUIDs = std::vector<std::string>;

// The results are the link records, not the revisions at their other end. B1 and B3 have A as the
// first of their two ends, so they are A's children; B2 has A second, so it goes to the parents.
TEST(LifeCycleRevisionRelations, BomAndSourceItemsGoToChildrenAndParents) {
    TUlbSnapshotBuilder b;
    b.BomItem("B1", "A", "X");
    b.BomItem("B2", "P", "A");
    b.BomItem("B3", "A", "Y");
    b.SourceItem("S1", "Q", "A");
    TLifeCycleIndex index(b.Snapshot());
    ::TPortalList children, parents;
    EXPECT_TRUE(GetBomItems(&index, WideString("A"), &children, &parents));
    EXPECT_EQ((TGUIDs{"B1", "B3"}), GUIDsOf(children));
    EXPECT_EQ((TGUIDs{"B2"}), GUIDsOf(parents));
    EXPECT_TRUE(GetSourceItems(&index, WideString("A"), &children, &parents));
    EXPECT_EQ(TGUIDs{}, GUIDsOf(children)) << "cleared first";
    EXPECT_EQ((TGUIDs{"S1"}), GUIDsOf(parents));
    EXPECT_FALSE(GetBomItems(&index, WideString("Z"), &children, &parents));

    ComPtr<IInterfaceList> items;
    GetRevisionBomChildren(&index, WideString("A"), items);
    EXPECT_EQ((TGUIDs{"B1", "B3"}), GUIDsOf(items.Get()));
    // Without an index the caller still gets a list, an empty one in place of the two entries from
    // before, so it can be read without a null check.
    GetRevisionBomChildren(nullptr, WideString("A"), items);
    ASSERT_TRUE(items);
    EXPECT_EQ(0, items->GetCount());
}

// Neither record has its reference fields set. An empty key therefore finds SR1 among the source
// relationships, while the parameter look-up refuses such a key and PA1 stays out.
TEST(LifeCycleRevisionRelations, EmptyKeysMatchEmptyFieldsOnlyWhereNoQuerySaysOtherwise) {
    TUlbSnapshotBuilder b;
    auto relationship = b.Add<TULB_SourceRelationship, IULB_SourceRelationship>("SR1");
    auto parameter = b.Add<TULB_DItemParameter, IULB_DItemParameter>("PA1");
    TLifeCycleIndex index(b.Snapshot());
    ::TPortalList list;
    EXPECT_TRUE(GetRevisionSourceRelationships(&index, WideString(""), &list));
    EXPECT_EQ((TGUIDs{"SR1"}), GUIDsOf(list));
    EXPECT_FALSE(GetRevisionParameters(&index, WideString(""), &list));
    EXPECT_EQ(0, list.Count());
    EXPECT_FALSE(GetRevisionDocuments(&index, WideString(""), &list));
    EXPECT_FALSE(GetCategoryRevisions(&index, WideString(""), &list));
    EXPECT_FALSE(GetWorkspaceRevisions(&index, WideString(""), &list));
}

// The path runs from the revision through its link records to document revisions, whose file name
// extension picks the output. For R1 that fills fp and sym, L3 leads nowhere and sch stays nil;
// the answer is true without all three being found.
TEST(LifeCycleRevisionRelations, ModelDocumentsAreFoundByExtensionInAnyCase) {
    TUlbSnapshotBuilder b;
    b.DocumentRevision("FP", "D1", "a.FpLib", "Working", "F", "W1");
    b.DocumentRevision("SYM", "D2", "b.SymLib", "Working", "F", "W1");
    b.DocumentRevision("SYM2", "D3", "c.SYMLIB", "Working", "F", "W1");
    b.DItemDocument("L1", "R1", "FP");
    b.DItemDocument("L2", "R1", "SYM");
    b.DItemDocument("L3", "R1", "MISSING");
    b.DItemDocument("L4", "R2", "SYM");
    b.DItemDocument("L5", "R2", "SYM2");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IULB_DocumentRevision> fp, sym, sch;
    EXPECT_TRUE(GetRevisionModelDocuments(&index, WideString("R1"), fp, sym, sch));
    EXPECT_EQ("FP", GUIDText(fp.Get()));
    EXPECT_EQ("SYM", GUIDText(sym.Get()));
    EXPECT_FALSE(sch);
    // The outputs are reused from R1's call: fp must be cleared, since R2 has no such document,
    // and L5 overwrites what L4 gave.
    EXPECT_TRUE(GetRevisionModelDocuments(&index, WideString("R2"), fp, sym, sch));
    EXPECT_EQ("SYM2", GUIDText(sym.Get())) << "the last of several";
    EXPECT_FALSE(fp);
    EXPECT_FALSE(GetRevisionModelDocuments(&index, WideString("R3"), fp, sym, sch));

    ::TPortalList documents;
    EXPECT_TRUE(GetRevisionDocuments(&index, WideString("R1"), &documents));
    EXPECT_EQ((TGUIDs{"FP", "SYM"}), GUIDsOf(documents)) << "links to missing revisions are left out";
    ::TPortalList users;
    EXPECT_FALSE(GetDocumentRevisionUsers(&index, WideString("SYM"), &users)) << "R1 and R2 are not in the snapshot";
}

// The records are added out of date order. Sorted they give 100, 200, 200, 300, and the two at 200
// must not be swapped: R2a was added before R2b and stays ahead of it. Working is the revision
// whose id says so, and effective is here the last by date.
TEST(LifeCycleHistories, RevisionsSortByCreatedDateWithEqualDatesInSnapshotOrder) {
    TUlbSnapshotBuilder b;
    auto item = b.DItem("I1", "RES-1", "W1");
    b.Revision("R3", "I1", "RES-1-B", "B", "C1", "W1", 300);
    b.Revision("R1", "I1", "RES-1-W", "Working", "C1", "W1", 100);
    b.Revision("R2a", "I1", "RES-1-A", "A", "C1", "W1", 200);
    b.Revision("R2b", "I1", "RES-1-A2", "A", "C1", "W1", 200);
    b.Revision("X", "I2", "OTHER-W", "Working", "C1", "W1", 50);
    TLifeCycleIndex index(b.Snapshot());
    ::TPortalList list;
    ComPtr<IULB_DItemRevision> working, effective;
    GetItemRevisionHistory(&index, item.Get(), &list, working, effective);
    EXPECT_EQ((TGUIDs{"R1", "R2a", "R2b", "R3"}), GUIDsOf(list));
    EXPECT_EQ("R1", GUIDText(working.Get()));
    EXPECT_EQ("R3", GUIDText(effective.Get()));
    EXPECT_TRUE(IsWorkingRevision(&index, WideString("R1")));
    EXPECT_FALSE(IsWorkingRevision(&index, WideString("R3")));
    EXPECT_TRUE(IsEffectiveRevision(&index, WideString("R3")));
    EXPECT_FALSE(IsEffectiveRevision(&index, WideString("R1")));
    EXPECT_FALSE(IsEffectiveRevision(&index, WideString("X"))) << "its item is missing";
    EXPECT_FALSE(IsWorkingRevision(&index, WideString("")));

    GetItemRevisionHistory(&index, nullptr, &list, working, effective);
    EXPECT_EQ(0, list.Count());
    EXPECT_FALSE(working);
    EXPECT_FALSE(effective);
}

// No "empty key: none" for the history: an item without GUID has the revisions without DItemGUID.
TEST(LifeCycleHistories, AnItemWithoutGUIDHasTheRevisionsWithoutDItemGUID) {
    TUlbSnapshotBuilder b;
    auto item = b.DItem("", "RES-9", "W1");
    b.Revision("Orphan2", "", "RES-9-A", "A", "C1", "W1", 200);
    b.Revision("Orphan1", "", "RES-9-W", "Working", "C1", "W1", 100);
    b.Revision("Owned", "I1", "RES-1-W", "Working", "C1", "W1", 50);
    TLifeCycleIndex index(b.Snapshot());
    ::TPortalList list;
    ComPtr<IULB_DItemRevision> working, effective;
    GetItemRevisionHistory(&index, item.Get(), &list, working, effective);
    EXPECT_EQ((TGUIDs{"Orphan1", "Orphan2"}), GUIDsOf(list));
    EXPECT_EQ("Orphan1", GUIDText(working.Get()));
    EXPECT_EQ("Orphan2", GUIDText(effective.Get()));
}

TEST(LifeCycleHistories, DocumentRevisionsKeepWorkingFirstAndLatestLast) {
    TUlbSnapshotBuilder b;
    b.DocumentRevision("DR2", "D1", "a.pdf", "2", "F", "W1", 20);
    b.DocumentRevision("DR1", "D1", "a.pdf", "Working", "F", "W1", 10);
    TLifeCycleIndex index(b.Snapshot());
    ::TPortalList list;
    ComPtr<IULB_DocumentRevision> working, latest;
    EXPECT_TRUE(GetDocumentRevisionHistory(&index, WideString("D1"), &list, working, latest));
    EXPECT_EQ((TGUIDs{"DR1", "DR2"}), GUIDsOf(list));
    EXPECT_EQ("DR1", GUIDText(working.Get()));
    EXPECT_EQ("DR2", GUIDText(latest.Get()));
    // The list may be null when just the two revisions are wanted. An unknown document gives false
    // and clears working, which still held DR1.
    EXPECT_FALSE(GetDocumentRevisionHistory(&index, WideString("D9"), nullptr, working, latest));
    EXPECT_FALSE(working);
}

// R1 and R2 share item I1, which is listed once. R4 names an item that is not in the snapshot, so
// it adds no item but still counts as a revision of C1. The keys are item ids in key order, CAP-1
// before RES-1, whatever order the items were added in.
TEST(LifeCycleCategories, ItemsOfACategoryAreListedOnceAndAnEmptyCategoryGivesNil) {
    TUlbSnapshotBuilder b;
    b.DItem("I1", "RES-1", "W1");
    b.DItem("I2", "CAP-1", "W1");
    b.Revision("R1", "I1", "RES-1-W", "Working", "C1", "W1");
    b.Revision("R2", "I1", "RES-1-A", "A", "C1", "W1");
    b.Revision("R3", "I2", "CAP-1-W", "Working", "C1", "W1");
    b.Revision("R4", "I9", "GONE-W", "Working", "C1", "W1");
    TLifeCycleIndex index(b.Snapshot());
    auto items = GetCategoryItems(&index, WideString("C1"));
    ASSERT_TRUE(items);
    EXPECT_EQ((TGUIDs{"CAP-1", "RES-1"}), KeysOf(*items));
    // No items means a nil pointer and not an empty list, so callers must test the result before
    // using it.
    EXPECT_FALSE(GetCategoryItems(&index, WideString("C2")));
    ComPtr<IInterfaceList> revisions;
    GetCategoryRevisionList(&index, WideString("C1"), revisions);
    EXPECT_EQ((TGUIDs{"R1", "R2", "R3", "R4"}), GUIDsOf(revisions.Get()));
}

// A and B are each other's parent, and the category tree still has to be built without looping. F3
// is active itself but goes with its inactive parent F2, which leaves F1 as the one top folder.
TEST(LifeCycleCategories, TreesHoldEveryRecordAndTheFolderTreeDropsInactiveBranches) {
    TUlbSnapshotBuilder b;
    b.Category("C1", "Top", "", "W1", "W1");
    b.Category("C2", "Sub", "C1", "", "W1");
    b.Category("A", "A", "B", "", "W1");
    b.Category("B", "B", "A", "", "W1");
    b.Folder("F1", "Active", "", "W1", "W1");
    b.Folder("F2", "Inactive", "", "W1", "W1", false);
    b.Folder("F3", "UnderInactive", "F2", "", "W1");
    TLifeCycleIndex index(b.Snapshot());
    auto categories = GetCategoryTree(&index);
    ASSERT_TRUE(categories);
    EXPECT_NE(nullptr, categories->FindNode("C1"));
    EXPECT_EQ(nullptr, categories->FindNode("C2")) << "under C1";
    auto folders = GetDocumentFolderTree(&index);
    ASSERT_EQ(1, folders->Count());
    EXPECT_EQ(nullptr, folders->FindNode("F3", true));
    EXPECT_EQ(0, GetCategoryTree(nullptr)->Count());
}

// A folder tree as text: each node's GUID, its children in brackets ("A[B C[D]] E").
std::string FolderShape(const TDocumentFolderList& List) {
    // The function calls itself for the children, so a tree whose folders still formed a ring
    // would not end here. Rings must be cut before a list is passed in.
    std::string text;
    for (int i = 0; i < List.Count(); ++i) {
        const TDocumentFolder* node = List.GetNode(i);
        if (!text.empty()) text += " ";
        text += node->NodeGUID();
        if (node->Children.Count() > 0) text += "[" + FolderShape(node->Children) + "]";
    }
    return text;
}

TEST(LifeCycleCategories, TheFolderTreeFromTheIndexHangsFoldersAsTheirRecordsSay) {
    // Parents found through the index's keys must end as a tree built by reading every record:
    // a parent named in other letter case, a GUID given twice, a missing parent, a ring.
    TUlbSnapshotBuilder b;
    std::vector<ComPtr<IULB_DocumentFolder>> folders{
        b.Folder("F1", "Top", "", "W1", "W1"),
        b.Folder("F2", "Sub", "F1", "", "W1"),
        b.Folder("F3", "Case", "f2", "", "W1"),
        b.Folder("f1", "Twin", "F2", "", "W1"),
        b.Folder("F4", "Orphan", "GONE", "", "W1"),
        b.Folder("R1", "Ring", "R2", "", "W1"),
        b.Folder("R2", "Ring", "R1", "", "W1"),
        b.Folder("F5", "Under twin", "f1", "", "W1"),
        b.Folder("F6", "Inactive", "F1", "", "W1", false),
        b.Folder("F7", "Under inactive", "F6", "", "W1"),
    };
    TLifeCycleIndex index(b.Snapshot());
    // The yardstick is built straight from the records. Inactive folders are removed after the
    // tree is built, because F7 is active and drops out just by hanging under F6. Taken out
    // earlier, F6 would leave F7 with a missing parent, and a folder like that stays at the top,
    // as F4 does.
    TDocumentFolderList byRecords;
    for (const auto& folder : folders) byRecords.AddFolder(folder.Get());
    byRecords.BuildTree();
    byRecords.RemoveInactive();
    // F3 names f2 and still lands under F2, since parents match in any letter case. By the same
    // rule f1 repeats F1: the twin is dropped, and F5, which names f1, goes to F1. F4 has no
    // parent to be found and stays at the top. Of the ring, R1 hangs under R2 and R2 stays at the
    // top, which breaks the circle without losing either folder.
    const std::string expected = "F1[F2[F3] F5] F4 R2[R1]";
    ASSERT_EQ(expected, FolderShape(byRecords));
    EXPECT_EQ(expected, FolderShape(*GetDocumentFolderTree(&index)));
}

// C2 names no workspace of its own, so the walk goes on to its parent C1 and finds W1. The ring of
// A and B and the missing parent of G both end in nil, even though each of these records has W1 as
// its last argument; that value is no fallback.
TEST(LifeCycleWorkspaces, RevisionWorkspaceWalksUpCategoriesAndEndsOnCyclesAndGaps) {
    TUlbSnapshotBuilder b;
    b.Workspace("W1", "Main");
    b.Category("C1", "Top", "", "W1", "W1");
    b.Category("C2", "Sub", "C1", "", "W1");
    b.Category("A", "A", "B", "", "W1");
    b.Category("B", "B", "A", "", "W1");
    b.Category("G", "Gap", "MISSING", "", "W1");
    auto inSub = b.Revision("R1", "I1", "X-W", "Working", "C2", "W1");
    auto inCycle = b.Revision("R2", "I2", "Y-W", "Working", "A", "W1");
    auto inGap = b.Revision("R3", "I3", "Z-W", "Working", "G", "W1");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IULB_Workspace> workspace;
    GetRevisionWorkspace(&index, inSub.Get(), workspace);
    EXPECT_EQ("W1", GUIDText(workspace.Get()));
    GetRevisionWorkspace(&index, inCycle.Get(), workspace);
    EXPECT_FALSE(workspace);
    GetRevisionWorkspace(&index, inGap.Get(), workspace);
    EXPECT_FALSE(workspace);
    GetRevisionWorkspace(&index, nullptr, workspace);
    EXPECT_FALSE(workspace);
}

// S is a ring of one: a walk that did not notice it would not return.
TEST(LifeCycleWorkspaces, FolderWorkspaceEndsOnAFolderThatIsItsOwnParent) {
    TUlbSnapshotBuilder b;
    b.Workspace("W1", "Main");
    b.Folder("F1", "Top", "", "W1", "W1");
    b.Folder("F2", "Sub", "F1", "", "W1");
    b.Folder("S", "Self", "S", "", "W1");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IULB_Workspace> workspace;
    GetDocumentFolderWorkspace(&index, WideString("F2"), workspace);
    EXPECT_EQ("W1", GUIDText(workspace.Get()));
    GetDocumentFolderWorkspace(&index, WideString("S"), workspace);
    EXPECT_FALSE(workspace);
}

// Two paths lead from the document to a workspace. Link L1 goes to R1, its category C1 and so to
// W1. Link SL1 goes to supplier item SI1, from there by SR1 to R2, C2 and W2. SR1 names SI1 in
// both its VItem and its MItem field, yet W2 is listed once.
TEST(LifeCycleWorkspaces, UsageWorkspacesComeFromDirectLinksAndSupplierItems) {
    TUlbSnapshotBuilder b;
    b.Workspace("W1", "Main");
    b.Workspace("W2", "Second");
    b.Workspace("W3", "Third");
    b.Category("C1", "Top", "", "W1", "W1");
    b.Category("C2", "Top", "", "W2", "W2");
    b.Category("C3", "Top", "", "W3", "W3");
    b.Revision("R1", "I1", "X-W", "Working", "C1", "W1");
    b.Revision("R2", "I2", "Y-W", "Working", "C2", "W2");
    b.Revision("R3", "I3", "Z-W", "Working", "C3", "W3");
    auto document = b.DocumentRevision("DR1", "D1", "a.pdf", "Working", "F1", "W1");
    b.DItemDocument("L1", "R1", "DR1");
    auto link = b.Add<TULB_SupplierItemDocument, IULB_SupplierItemDocument>("SL1");
    Set(link.Get(), &IULB_SupplierItemDocument::SetSupplierItemGUID, "SI1");
    Set(link.Get(), &IULB_SupplierItemDocument::SetDocumentRevisionGUID, "DR1");
    auto both = b.Add<TULB_SourceRelationship, IULB_SourceRelationship>("SR1");
    Set(both.Get(), &IULB_SourceRelationship::SetVItemGUID, "SI1");
    Set(both.Get(), &IULB_SourceRelationship::SetMItemGUID, "SI1");
    Set(both.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, "R2");
    // This VItem GUID differs from SI1 in letter case alone, so R3 is not reached and W3 stays out
    // of the result.
    auto otherCase = b.Add<TULB_SourceRelationship, IULB_SourceRelationship>("SR2");
    Set(otherCase.Get(), &IULB_SourceRelationship::SetVItemGUID, "si1");
    Set(otherCase.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, "R3");
    TLifeCycleIndex index(b.Snapshot());
    TPortalStringList workspaces;
    EXPECT_TRUE(GetDocumentRevisionUsageWorkspaces(&index, document.Get(), &workspaces));
    EXPECT_EQ((TGUIDs{"W1", "W2"}), KeysOf(workspaces)) << "supplier item GUIDs compare exactly";
    // A null document is answered with true, so the return value does not tell whether workspaces
    // were found; the list is emptied.
    EXPECT_TRUE(GetDocumentRevisionUsageWorkspaces(&index, nullptr, &workspaces));
    EXPECT_EQ(0, workspaces.Count());
}

TEST(LifeCycleWorkspaces, WorkingRevisionOfAnItemInTheDeviceSheetWorkspace) {
    const std::string fixed = "a1o200000000001AAA";
    TUlbSnapshotBuilder b;
    b.Workspace(fixed, "Sheets");
    b.Category("C1", "Top", "", fixed, fixed);
    b.DItem("I1", "AMP-1", fixed);
    b.Revision("R1", "I1", "AMP-1-W", "Working", "C1", fixed, 10);
    b.Revision("R2", "I1", "AMP-1-A", "A", "C1", fixed, 20);
    b.DItem("I2", "AMP-1-A", fixed);  // a DItemId that is also the released revision's full ID
    b.Revision("R3", "I2", "AMP-1-A-W", "Working", "C1", fixed, 30);
    TLifeCycleIndex index(b.Snapshot());
    // "amp-1-w" finds R1 by its full id despite the letter case, and "AMP-1" finds it by the
    // item's id. "AMP-1-A" is both the id of I2 and the full id of R2; the answer AMP-1-A-W
    // belongs to I2, so a match on the item id wins.
    struct {
        const char* ItemId;
        bool Found;
        const char* FullItemId;
    } const cases[] = {{"amp-1-w", true, "AMP-1-W"}, {"AMP-1", true, "AMP-1-W"},
                       {"AMP-1-A", true, "AMP-1-A-W"}, {"NONE", false, ""}, {"", false, ""}};
    for (const auto& c : cases) {
        // The strings start stale and found starts true, so the two rows without a match show that
        // all three are reset.
        WideString fullItemId("stale"), workspaceName("stale");
        bool found = true;
        GetWorkingRevisionOfItem(&index, WideString(c.ItemId), fullItemId, workspaceName, found);
        EXPECT_EQ(c.Found, found) << c.ItemId;
        EXPECT_EQ(c.FullItemId, fullItemId.ToUtf8()) << c.ItemId;
        EXPECT_EQ(c.Found ? "Sheets" : "", workspaceName.ToUtf8()) << c.ItemId;
    }
}

TEST(LifeCycleSuppliers, SupplierItemsQuotesAndDocuments) {
    TUlbSnapshotBuilder b;
    auto item = b.Add<TULB_SupplierItem, IULB_SupplierItem>("SI1");
    Set(item.Get(), &IULB_SupplierItem::SetSupplierGUID, "S1");
    Set(item.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, "W1");
    Set(item.Get(), &IULB_SupplierItem::SetMItemID, "LM358N");
    auto elsewhere = b.Add<TULB_SupplierItem, IULB_SupplierItem>("SI2");
    Set(elsewhere.Get(), &IULB_SupplierItem::SetSupplierGUID, "S1");
    Set(elsewhere.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, "W2");
    b.Add<TULB_Quote, IULB_Quote>("Q1");
    for (const char* q : {"QI1", "QI2", "QI3"}) {
        auto quoteItem = b.Add<TULB_QuoteItem, IULB_QuoteItem>(q);
        Set(quoteItem.Get(), &IULB_QuoteItem::SetSupplierItemGUID, "SI1");
        Set(quoteItem.Get(), &IULB_QuoteItem::SetQuoteGUID, std::string(q) == "QI3" ? "Q9" : "Q1");
    }
    auto relationship = b.Add<TULB_SourceRelationship, IULB_SourceRelationship>("SR1");
    Set(relationship.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, "R1");
    Set(relationship.Get(), &IULB_SourceRelationship::SetVItemGUID, "SI1");
    TLifeCycleIndex index(b.Snapshot());

    ::TPortalList list;
    EXPECT_TRUE(GetSupplierItemsOfSupplier(&index, WideString("S1"), WideString("W1"), &list));
    EXPECT_EQ((TGUIDs{"SI1"}), GUIDsOf(list));
    // An empty workspace matches no supplier item here; it does not mean any workspace, as it does
    // in FindRevisionsByComment.
    EXPECT_FALSE(GetSupplierItemsOfSupplier(&index, WideString("S1"), WideString(""), &list));

    ComPtr<IULB_SupplierItem> found;
    FindSupplierItemByMItemID(&index, WideString("lm358n"), found);
    EXPECT_EQ("SI1", GUIDText(found.Get()));

    TPortalStringList quotes;
    GetSupplierItemQuotes(&index, WideString("SI1"), &quotes);
    // QI1 and QI2 both name Q1, which appears once. Q9 keeps its key with no object behind it, so
    // a caller must check each fetched quote for nil. ASSERT is used because position 1 is read
    // next.
    ASSERT_EQ((TGUIDs{"Q1", "Q9"}), KeysOf(quotes));
    ComPtr<IPortalObject> missing;
    quotes.GetItem(1, missing);
    EXPECT_FALSE(missing) << "a quote missing from the snapshot is kept as nil";

    ::TPortalList quoteItems;
    // Goes from R1 by SR1 to SI1 and on to its three quote items. The next call adds the two of Q1
    // to the same list without clearing it, so QI1 and QI2 appear twice; a caller who wants a
    // fresh list has to clear it first.
    GetRevisionQuoteItems(&index, WideString("R1"), &quoteItems);
    GetQuoteItemsOfQuote(&index, WideString("Q1"), &quoteItems);
    EXPECT_EQ((TGUIDs{"QI1", "QI2", "QI3", "QI1", "QI2"}), GUIDsOf(quoteItems)) << "both append";

    ::TPortalList asVendor, asMaker;
    GetSupplierItemSourceRelationships(&index, WideString("SI1"), &asVendor, &asMaker);
    EXPECT_EQ((TGUIDs{"SR1"}), GUIDsOf(asVendor));
    EXPECT_EQ(0, asMaker.Count());
}

// DR1 and DR2 belong to the same document, so D1 is listed once, and DR3 gives no key because D9
// has no record. E2 names the same revision as E1 but is not active and is left out.
TEST(LifeCycleDocuments, FolderDocumentsEachOnceAndActiveLocksOnly) {
    TUlbSnapshotBuilder b;
    b.Document("D1", "DOC-1", "W1");
    b.DocumentRevision("DR1", "D1", "a.pdf", "Working", "F1", "W1");
    b.DocumentRevision("DR2", "D1", "a.pdf", "1", "F1", "W1");
    b.DocumentRevision("DR3", "D9", "b.pdf", "Working", "F1", "W1");
    auto active = b.Add<TULB_DocumentEditRecord, IULB_DocumentEditRecord>("E1");
    Set(active.Get(), &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, "DR1");
    Set(active.Get(), &IULB_DocumentEditRecord::SetActive, 1);
    auto inactive = b.Add<TULB_DocumentEditRecord, IULB_DocumentEditRecord>("E2");
    Set(inactive.Get(), &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, "DR1");
    Set(inactive.Get(), &IULB_DocumentEditRecord::SetActive, 0);
    TLifeCycleIndex index(b.Snapshot());

    TPortalStringList documents;
    EXPECT_TRUE(GetFolderDocuments(&index, WideString("F1"), &documents));
    EXPECT_EQ((TGUIDs{"D1"}), KeysOf(documents));
    EXPECT_FALSE(GetFolderDocuments(&index, WideString("F1"), nullptr));
    ::TPortalList locks;
    EXPECT_TRUE(GetActiveEditRecords(&index, WideString("DR1"), &locks));
    EXPECT_EQ((TGUIDs{"E1"}), GUIDsOf(locks));
}

// The list the Documents tab fills from: each document once, at its first revision in the
// folder, with the latest revision of its whole history (another folder's included; of equal
// dates the later record); a revision whose document is missing, or that names none, gives no row.
TEST(LifeCycleDocuments, FolderDocumentListGivesEachDocumentWithItsLatestRevision) {
    TUlbSnapshotBuilder b;
    b.Document("D1", "DOC-1", "W1");
    b.Document("D2", "DOC-2", "W1");
    b.DocumentRevision("D2-W", "D2", "b.pdf", "Working", "F1", "W1", 10);
    b.DocumentRevision("D1-W", "D1", "a.pdf", "Working", "F1", "W1", 10);
    b.DocumentRevision("D1-A", "D1", "a.pdf", "A", "F1", "W1", 30);
    b.DocumentRevision("D2-A", "D2", "b.pdf", "A", "F2", "W1", 40);
    b.DocumentRevision("D1-B", "D1", "a.pdf", "B", "F2", "W1", 30);
    b.DocumentRevision("GONE", "D9", "c.pdf", "Working", "F1", "W1", 10);
    b.DocumentRevision("NONE", "", "d.pdf", "Working", "F1", "W1", 10);
    TLifeCycleIndex index(b.Snapshot());

    // D2 comes first because D2-W is the first revision added in F1, not because of its key. For
    // D1 the dates are 10, 30 and 30, and D1-B wins as the later record at 30 although it lies in
    // F2.
    const std::vector<TFolderDocument> documents = GetFolderDocumentList(&index, u"F1");
    ASSERT_EQ(2u, documents.size());
    EXPECT_TRUE(documents[0].GUID == u"D2");
    EXPECT_EQ("D2", GUIDText(documents[0].Document));
    EXPECT_EQ("D2-A", GUIDText(documents[0].Latest)) << "the latest lies in another folder";
    EXPECT_TRUE(documents[1].GUID == u"D1");
    EXPECT_EQ("D1-B", GUIDText(documents[1].Latest)) << "equal dates: the later record";
    for (const TFolderDocument& document : documents) {
        ComPtr<IULB_DocumentRevision> working, latest;
        GetDocumentRevisionHistory(&index, WideString(std::u16string(document.GUID)), nullptr, working, latest);
        // Compares the pointers, so both look-ups must give the very same object and their rules
        // for the latest revision cannot drift apart unnoticed.
        EXPECT_EQ(latest.Get(), document.Latest) << "as the document's history has it";
    }
    EXPECT_TRUE(GetFolderDocumentList(&index, u"").empty());
    EXPECT_TRUE(GetFolderDocumentList(nullptr, u"F1").empty());

    TPortalStringList keyed;
    EXPECT_TRUE(GetFolderDocuments(&index, WideString("F1"), &keyed));
    EXPECT_EQ((TGUIDs{"D1", "D2"}), KeysOf(keyed)) << "the keyed list stays in key order";
}

// What a record is filed under: the value of its field and the records sharing it, as the look-up
// by that value answers them; a position past the list or a key outside the table gives nothing.
TEST(LifeCycleIndexParts, FiledUnderAnswersAsReferencing) {
    TUlbSnapshotBuilder b;
    b.DocumentRevision("DR1", "D1", "a.pdf", "Working", "F1", "W1", 10);
    b.DocumentRevision("DR2", "D2", "b.pdf", "Working", "F1", "W1", 10);
    b.DocumentRevision("DR3", "D1", "a.pdf", "A", "F2", "W1", 20);
    TLifeCycleIndex index(b.Snapshot());
    const int key = ULBFieldKeys().DocumentRevisionDocument;
    // Positions follow the order of adding: 0 and 2 are filed under D1, 1 under D2.
    for (int32_t position = 0; position < 3; ++position) {
        std::u16string_view value;
        const TPostings* records = nullptr;
        ASSERT_TRUE(index.FiledUnder(key, position, value, records));
        // The addresses are compared, so both calls must answer with one and the same list and not
        // with equal copies.
        EXPECT_EQ(&index.Referencing(key, value), records);
        EXPECT_NE(std::find(records->begin(), records->end(), position), records->end());
    }
    // Both outputs start filled, so the checks after the next call show that a failure clears
    // them.
    std::u16string_view value = u"x";
    const TPostings* records = &index.Referencing(key, u"D1");
    EXPECT_FALSE(index.FiledUnder(key, 3, value, records));
    EXPECT_TRUE(value.empty());
    EXPECT_FALSE(records);
    // These two calls try the keys just below zero and at the count, and both lie outside the
    // table.
    EXPECT_FALSE(index.FiledUnder(-1, 0, value, records));
    EXPECT_FALSE(index.FiledUnder(FieldKeyCount, 0, value, records));
}

// GUIDs that differ only in letter case name different records: the lists keyed by GUID keep
// them apart, whatever rule the list the caller passes had; the one keyed by ParameterId does not.
TEST(LifeCycleGUIDKeys, ListsKeyedByGUIDCompareExactly) {
    TUlbSnapshotBuilder b;
    b.Workspace("WA", "Upper");
    b.Workspace("wa", "Lower");
    b.Category("CA", "Top", "", "WA", "WA");
    b.Category("ca", "Top", "", "wa", "wa");
    b.Revision("RA", "I1", "X-W", "Working", "CA", "WA");
    b.Revision("ra", "I2", "Y-W", "Working", "ca", "wa");
    auto document = b.DocumentRevision("DR1", "DA", "a.pdf", "Working", "F1", "WA");
    b.DocumentRevision("DR2", "da", "b.pdf", "Working", "F1", "WA");
    b.Document("DA", "DOC-1", "WA");
    b.Document("da", "DOC-2", "WA");
    b.DItemDocument("L1", "RA", "DR1");
    b.DItemDocument("L2", "ra", "DR1");
    b.Add<TULB_Quote, IULB_Quote>("QA");
    b.Add<TULB_Quote, IULB_Quote>("qa");
    for (const char* quote : {"QA", "qa"}) {
        auto quoteItem = b.Add<TULB_QuoteItem, IULB_QuoteItem>(std::string("I") + quote);
        Set(quoteItem.Get(), &IULB_QuoteItem::SetSupplierItemGUID, "SI1");
        Set(quoteItem.Get(), &IULB_QuoteItem::SetQuoteGUID, quote);
    }
    for (const char* id : {"RES", "res"}) {
        auto kind = b.Add<TULB_ParameterKind, IULB_ParameterKind>(std::string("K") + id);
        Set(kind.Get(), &IULB_ParameterKind::SetParameterId, id);
        Set(kind.Get(), &IULB_ParameterKind::SetOwnerWorkspaceGUID, "WA");
    }
    TLifeCycleIndex index(b.Snapshot());

    TPortalStringList documents;
    EXPECT_TRUE(GetFolderDocuments(&index, WideString("F1"), &documents));
    // Both keys stay, with lower case ahead of upper. That is not the order of the character
    // codes, where D comes before d.
    EXPECT_EQ((TGUIDs{"da", "DA"}), KeysOf(documents));
    ComPtr<IPortalObject> found;
    documents.FindItem("da", found);
    EXPECT_EQ("da", GUIDText(found.Get()));
    documents.FindItem("Da", found);
    EXPECT_FALSE(found);

    TPortalStringList quotes;
    GetSupplierItemQuotes(&index, WideString("SI1"), &quotes);
    EXPECT_EQ((TGUIDs{"qa", "QA"}), KeysOf(quotes));

    // L1 and L2 lead to RA and ra, and these by CA and ca to WA and wa. Ignoring letter case at
    // one of these steps could merge the two paths and lose a workspace.
    TPortalStringList workspaces;
    EXPECT_TRUE(GetDocumentRevisionUsageWorkspaces(&index, document.Get(), &workspaces));
    EXPECT_EQ((TGUIDs{"wa", "WA"}), KeysOf(workspaces));

    TPortalStringList kinds;
    // The caller asks for exact comparison, but the query applies its own rule to this list: RES
    // and res count as one key, and the record added first is kept.
    kinds.SetCaseSensitive(true);
    EXPECT_TRUE(GetWorkspaceParameterKinds(&index, WideString("WA"), &kinds));
    EXPECT_EQ((TGUIDs{"RES"}), KeysOf(kinds)) << "parameter IDs ignore letter case; the first stays";
}

// An empty workspace means any workspace here, while W2 leaves out R1. The comment text is
// compared without regard to letter case.
TEST(LifeCycleComments, RevisionsByCommentInOneOrAnyWorkspace) {
    TUlbSnapshotBuilder b;
    auto first = b.Revision("R1", "I1", "A-W", "Working", "C1", "W1");
    Set(first.Get(), &IULB_DItemRevision::SetComment, "Amp.SchSheet");
    auto second = b.Revision("R2", "I2", "B-W", "Working", "C1", "W2");
    Set(second.Get(), &IULB_DItemRevision::SetComment, "AMP.SCHSHEET");
    TLifeCycleIndex index(b.Snapshot());
    EXPECT_EQ((TGUIDs{"R1", "R2"}), GUIDsOf(*FindRevisionsByComment(&index, WideString("amp.schsheet"), WideString(""))));
    EXPECT_EQ((TGUIDs{"R2"}), GUIDsOf(*FindRevisionsByComment(&index, WideString("amp.schsheet"), WideString("W2"))));
}

// The list is made by the caller and filled by the query. With a null index found goes back to
// false from the true of the first call.
TEST(LifeCycleDependents, GetDependentsAnswersThroughTheIndex) {
    TUlbSnapshotBuilder b;
    auto category = b.Category("C1", "Top", "", "W1", "W1");
    b.Revision("R1", "I1", "A-W", "Working", "C1", "W1");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    bool found = false;
    GetDependents(&index, category.Get(), list.Get(), found);
    EXPECT_TRUE(found);
    EXPECT_EQ((TGUIDs{"R1"}), GUIDsOf(list.Get()));
    GetDependents(nullptr, category.Get(), list.Get(), found);
    EXPECT_FALSE(found);
}

TEST(LifeCycleFiles, FileAgeIsTheLastWriteTimeInUtcAndZeroForNoFile) {
    test::TTempFolder folder;
    const std::string file = folder.File("a.txt");
    test::TTempFolder::Write(file, "x");
    TDateTime local = 0;
    // FileAge gives local time, so it is converted before the comparison with FileAgeUTC. ASSERT
    // stops the test on failure, as there would be no file time in local to compare with.
    ASSERT_TRUE(FileAge(file, local));
    EXPECT_DOUBLE_EQ(LocalTimeToUniversal(local), FileAgeUTC(file));
    EXPECT_EQ(0, FileAgeUTC(folder.File("missing.txt")));
}

}  // namespace
}  // namespace velmora
