/*
 * Checks the lookups that read records out of a life cycle index: by name, by parent or place,
 * along folder chains, and values derived from several records. Each test adds records to a
 * snapshot builder, makes an index from its snapshot and compares mostly GUIDs, so the order of
 * adding decides which match is first or last. Output arguments are reused between calls, which
 * shows whether a lookup clears an old result or appends to it. Many records name GUIDs that have
 * no record of their own, which matters only where a lookup has to follow them.
 */
#include "src/model/LifeCycleManager_Lookups.h"

#include "tests/support/RecordGUIDs.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::Set;
using test::GUIDsOf;
using test::GUIDText;
using test::TUlbSnapshotBuilder;

TEST(LifeCycleLookupsByName, CategoriesAndItemsAnswerTheLastMatchFoldersTheFirst) {
    TUlbSnapshotBuilder b;
    // Names match in any case within one workspace. C1 and C2 both fit W1 and the later one wins;
    // C3 comes last of all but lies in W2.
    b.Category("C1", "Resistors", "", "W1", "W1");
    b.Category("C2", "RESISTORS", "", "W1", "W1");
    b.Category("C3", "Resistors", "", "W2", "W2");
    // F1 and F2 differ only in case, and for folders the first is the answer. Their parent P has
    // no record; the search by parent compares just the GUID.
    b.Folder("F1", "Datasheets", "P", "", "W1");
    b.Folder("F2", "datasheets", "P", "", "W1");
    b.DItem("I1", "RES-1", "W1");
    b.DItem("I2", "res-1", "W1");
    TLifeCycleIndex index(b.Snapshot());

    ComPtr<IULB_Category> category;
    FindCategoryByName(&index, WideString("resistors"), WideString("W1"), category);
    EXPECT_EQ("C2", GUIDText(category.Get()));
    ComPtr<IULB_DocumentFolder> folder;
    FindSubfolderByName(&index, WideString("DATASHEETS"), WideString("P"), folder);
    EXPECT_EQ("F1", GUIDText(folder.Get()));
    // Both folders have an empty fourth argument, so this search goes by the workspace in the
    // fifth and is not limited to top folders.
    FindDocumentFolderByName(&index, WideString("Datasheets"), WideString("W1"), folder);
    EXPECT_EQ("F1", GUIDText(folder.Get()));
    ComPtr<IULB_DItem> item;
    FindDItemByID(&index, WideString("Res-1"), WideString("W1"), item);
    EXPECT_EQ("I2", GUIDText(item.Get()));
}

TEST(LifeCycleLookupsByName, ScopesCompareExactlyAndEmptyNamesOrNoIndexFindNothing) {
    TUlbSnapshotBuilder b;
    b.Revision("R1", "I1", "RES-0001-W", "Working", "C1", "W1");
    b.Revision("R2", "I2", "", "Working", "C1", "W1");
    b.Document("D1", "DOC-1", "W1");
    b.DocumentRevision("DR1", "D1", "a.SchSheet", "Working", "F1", "W1");
    TLifeCycleIndex index(b.Snapshot());

    ComPtr<IULB_DItemRevision> revision;
    // The ID ignores case, but the workspace GUID does not: w1 finds nothing in the next call,
    // which also has to clear R1 from the output.
    FindDItemRevisionByFullID(&index, WideString("res-0001-w"), WideString("W1"), revision);
    EXPECT_EQ("R1", GUIDText(revision.Get()));
    FindDItemRevisionByFullID(&index, WideString("RES-0001-W"), WideString("w1"), revision);
    EXPECT_FALSE(revision);
    FindDItemRevisionByFullID(&index, WideString(""), WideString("W1"), revision);
    EXPECT_FALSE(revision) << "an empty ID is no name, even where a record has an empty one";
    FindDItemRevisionByFullID(nullptr, WideString("RES-0001-W"), WideString("W1"), revision);
    EXPECT_FALSE(revision);

    ComPtr<IULB_DocumentRevision> document;
    FindDocumentRevisionByFileName(&index, WideString("A.SCHSHEET"), WideString("W1"), document);
    EXPECT_EQ("DR1", GUIDText(document.Get()));
    FindDocumentRevisionInFolder(&index, WideString("a.schsheet"), WideString("F1"), document);
    EXPECT_EQ("DR1", GUIDText(document.Get()));
    ComPtr<IULB_Document> doc;
    FindDocumentByID(&index, WideString("doc-1"), WideString("W1"), doc);
    EXPECT_EQ("D1", GUIDText(doc.Get()));
}

TEST(LifeCycleLookupLists, SomeListsAppendOthersClearAndEmptyKeysAddNothing) {
    TUlbSnapshotBuilder b;
    b.Workspace("W1", "Main");
    b.Category("C1", "Top", "", "W1", "W1");
    b.Category("C2", "Sub", "C1", "", "W1");
    // C3 has neither a parent category nor a parent workspace, so no list below contains it,
    // though W1 is its last argument.
    b.Category("C3", "Loose", "", "", "W1");
    auto location = b.Add<TULB_Location, IULB_Location>("L1");
    auto stock = b.Add<TULB_InventoryItem, IULB_InventoryItem>("V1");
    Set(stock.Get(), &IULB_InventoryItem::SetLocationGUID_Now, "L1");
    // V1 is at L1 now and V2 has it only as its next location, so each query finds just one of
    // them.
    auto due = b.Add<TULB_InventoryItem, IULB_InventoryItem>("V2");
    Set(due.Get(), &IULB_InventoryItem::SetLocationGUID_Next, "L1");
    TLifeCycleIndex index(b.Snapshot());

    ::TPortalList list;
    // The workspace and category functions append, so W1 stays in front of the categories. A
    // caller who wants a new list has to clear it first.
    GetWorkspaces(&index, &list);
    GetWorkspaceCategories(&index, WideString("W1"), &list);
    EXPECT_EQ((std::vector<std::string>{"W1", "C1"}), GUIDsOf(list));
    GetWorkspaceCategories(&index, WideString(""), &list);
    GetSubcategories(&index, WideString(""), &list);
    EXPECT_EQ(2, list.Count()) << "an empty GUID does not list the records with an empty parent";
    GetSubcategories(&index, WideString("C1"), &list);
    EXPECT_EQ((std::vector<std::string>{"W1", "C1", "C2"}), GUIDsOf(list));

    // From here on the calls replace the list's content. The result tells whether anything was
    // found, and a search without a match still empties the list, as L9 shows.
    EXPECT_TRUE(GetInventoryItemsAtLocation(&index, WideString("L1"), &list));
    EXPECT_EQ((std::vector<std::string>{"V1"}), GUIDsOf(list));
    EXPECT_TRUE(GetInventoryItemsDueAtLocation(&index, WideString("L1"), &list));
    EXPECT_EQ((std::vector<std::string>{"V2"}), GUIDsOf(list));
    EXPECT_FALSE(GetInventoryItemsAtLocation(&index, WideString("L9"), &list));
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ((std::vector<IULB_InventoryItem*>{stock.Get()}),
              InventoryItemsOfLocation(&index, u"L1", TInventoryLocationField::Now));
    EXPECT_EQ((std::vector<IULB_InventoryItem*>{due.Get()}),
              InventoryItemsOfLocation(&index, u"L1", TInventoryLocationField::Next));
    EXPECT_TRUE(InventoryItemsOfLocation(&index, u"L9", TInventoryLocationField::Now).empty());
    EXPECT_TRUE(InventoryItemsOfLocation(nullptr, u"L1", TInventoryLocationField::Now).empty());
    EXPECT_TRUE(GetLocations(&index, &list));
    EXPECT_EQ((std::vector<std::string>{"L1"}), GUIDsOf(list));
    EXPECT_FALSE(GetLocations(nullptr, &list));
    EXPECT_EQ(0, list.Count());
}

TEST(LifeCycleLookupLists, WorkspaceDocumentRevisionsAreKeyedByGUIDAndLinksFollowTheRevision) {
    TUlbSnapshotBuilder b;
    auto first = b.DocumentRevision("DR1", "D1", "a.pdf", "Working", "F1", "W1");
    b.DocumentRevision("DR2", "D1", "b.pdf", "Working", "F1", "W2");
    b.DItemDocument("L1", "R1", "DR1");
    b.DItemDocument("L2", "R2", "DR2");
    b.DItemDocument("L3", "R3", "DR1");
    TLifeCycleIndex index(b.Snapshot());

    TPortalStringList revisions;
    // DR2 belongs to W2 and is left out. The list's key is the revision's GUID, so an entry can be
    // identified without reading its object.
    EXPECT_TRUE(GetWorkspaceDocumentRevisions(&index, WideString("W1"), &revisions));
    ASSERT_EQ(1, revisions.Count());
    EXPECT_EQ("DR1", revisions.Key(0));
    EXPECT_FALSE(GetWorkspaceDocumentRevisions(&index, WideString(""), &revisions));

    ::TPortalList links;
    // Links come in record order; L2 is skipped because it names DR2.
    GetDocumentRevisionLinks(&index, first.Get(), &links);
    EXPECT_EQ((std::vector<std::string>{"L1", "L3"}), GUIDsOf(links));
}

struct TFolderPathCase {
    const char* Name;
    const char* Folder;
    const char* Path;
};

class LifeCycleFolderPaths : public ::testing::TestWithParam<TFolderPathCase> {};

TEST_P(LifeCycleFolderPaths, NamesFromTheTopDownEachFolderOnce) {
    TUlbSnapshotBuilder b;
    b.Folder("P", "Parts", "", "W1", "W1");
    b.Folder("V", "Vendor", "P", "", "W1");
    b.Folder("D", "Datasheets", "V", "", "W1");
    // The parent MISSING has no record, so the walk ends here and returns this folder's name
    // alone.
    b.Folder("O", "Orphan", "MISSING", "", "W1");
    b.Folder("A", "Alpha", "B", "", "W1");  // A and B name each other as parent
    b.Folder("B", "Beta", "A", "", "W1");
    b.Folder("S", "Self", "S", "", "W1");
    TLifeCycleIndex index(b.Snapshot());
    WideString path;
    GetDocumentFolderPath(&index, WideString(GetParam().Folder), path);
    EXPECT_EQ(GetParam().Path, path.ToUtf8());
}

// The walk goes up from the given folder and puts each parent in front. From A it takes Alpha,
// then Beta, then meets A again and stops, which gives Beta/Alpha. S meets itself at once and
// gives Self. Without the stop at a repeated folder, neither walk would end.
INSTANTIATE_TEST_SUITE_P(
    Cases, LifeCycleFolderPaths,
    ::testing::Values(TFolderPathCase{"Nested", "D", "Parts/Vendor/Datasheets"}, TFolderPathCase{"Top", "P", "Parts"},
                      TFolderPathCase{"MissingParentStops", "O", "Orphan"},
                      TFolderPathCase{"CycleStopsBeforeARepeat", "A", "Beta/Alpha"},
                      TFolderPathCase{"OwnParent", "S", "Self"}, TFolderPathCase{"Unknown", "X", ""},
                      TFolderPathCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LifeCycleLookupDerived, DocumentRevisionWorkspaceFollowsTheFolderChainAndEndsOnCycles) {
    TUlbSnapshotBuilder b;
    b.Workspace("W1", "Main");
    b.Folder("P", "Parts", "", "W1", "W1");
    b.Folder("V", "Vendor", "P", "", "W1");
    b.Folder("A", "Alpha", "B", "", "W1");
    b.Folder("B", "Beta", "A", "", "W1");
    // V names no parent workspace itself, so W1 is reached through its parent P.
    b.DocumentRevision("DR1", "D1", "a.pdf", "Working", "V", "W1");
    // A and B lead only to each other, so no workspace is found, even though W1 is the last
    // argument of all three records. The output must also lose the W1 left by the call before.
    b.DocumentRevision("DR2", "D1", "b.pdf", "Working", "A", "W1");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IULB_Workspace> workspace;
    GetDocumentRevisionWorkspace(&index, WideString("DR1"), workspace);
    EXPECT_EQ("W1", GUIDText(workspace.Get()));
    GetDocumentRevisionWorkspace(&index, WideString("DR2"), workspace);
    EXPECT_FALSE(workspace);
    GetDocumentRevisionWorkspace(&index, WideString("DR9"), workspace);
    EXPECT_FALSE(workspace);
}

TEST(LifeCycleLookupDerived, StateTextFollowsTheItemsHistory) {
    TUlbSnapshotBuilder b;
    b.DItem("I1", "RES-1", "W1");
    auto working = b.Revision("R1", "I1", "RES-1-W", "Working", "C1", "W1", 100);
    // R3 is added before R2 although its last number is higher, so taking the last record added as
    // the effective one would fail here.
    auto effective = b.Revision("R3", "I1", "RES-1-B", "B", "C1", "W1", 300);
    auto superseded = b.Revision("R2", "I1", "RES-1-A", "A", "C1", "W1", 200);
    b.DItem("I2", "RES-2", "W1");
    auto only = b.Revision("R4", "I2", "RES-2-W", "Working", "C1", "W1", 100);
    // I9 has no item record, so there is no history to judge by and the text becomes empty, even
    // though the revision ID is Working.
    auto orphan = b.Revision("R5", "I9", "X-W", "Working", "C1", "W1", 100);
    TLifeCycleIndex index(b.Snapshot());
    struct {
        IULB_DItemRevision* Revision;
        const char* Text;
    } const cases[] = {{working.Get(), "Working"},
                       {effective.Get(), "Effective"},
                       {superseded.Get(), "Superseded"},
                       {only.Get(), "Working"},
                       {orphan.Get(), ""}};
    for (const auto& c : cases) {
        WideString text("stale");
        GetRevisionStateText(&index, c.Revision, text);
        EXPECT_EQ(c.Text, text.ToUtf8()) << GUIDText(c.Revision);
    }
}

TEST(LifeCycleLookupDerived, LastModifiedTakesTheLatestOfTheRevisionAndItsRelations) {
    TUlbSnapshotBuilder b;
    auto revision = b.Revision("R1", "I1", "RES-1-W", "Working", "C1", "W1");
    Set(revision.Get(), &IPRT_Object::SetLastModifiedDate, 45000.25);
    auto link = b.DItemDocument("L1", "R1", "DR1");
    Set(link.Get(), &IPRT_Object::SetLastModifiedDate, 45001.0);
    auto parent = b.BomItem("B1", "R0", "R1");
    Set(parent.Get(), &IPRT_Object::SetLastModifiedDate, 45002.5);
    // B2 has the latest date of all but does not name R1, so it must not count. B1 does, and its
    // 45002.5 beats the link's 45001 and the revision's own 45000.25; the result is then converted
    // to local time.
    auto unrelated = b.BomItem("B2", "R7", "R8");
    Set(unrelated.Get(), &IPRT_Object::SetLastModifiedDate, 46000.0);
    TLifeCycleIndex index(b.Snapshot());
    EXPECT_DOUBLE_EQ(UniversalTimeToLocal(45002.5), GetRevisionLastModified(&index, WideString("R1")));
    EXPECT_EQ(0, GetRevisionLastModified(&index, WideString("R9")));
    // R2 is added after the first index was made, so a second one is built. Its missing date has
    // to stay zero, since a time zone shift could turn it into a real moment.
    b.Revision("R2", "I2", "RES-2-W", "Working", "C1", "W1");
    TLifeCycleIndex undated(b.Snapshot());
    EXPECT_EQ(0, GetRevisionLastModified(&undated, WideString("R2"))) << "no date anywhere stays no date";
}

TEST(LifeCycleLookupDerived, ItemTypeComesFromTheFirstLinkedLibraryOrSheet) {
    TUlbSnapshotBuilder b;
    b.DocumentRevision("PDF", "D1", "notes.pdf", "Working", "F", "W1");
    b.DocumentRevision("SYM", "D2", "LM358.symlib", "Working", "F", "W1");
    b.DocumentRevision("SCH", "D3", "Amp.SchSheet", "Working", "F", "W1");
    // Links are tried in the order added. For R1 the PDF decides nothing, the sheet settles the
    // type, and the symbol library after it no longer counts. R2 shows that the extension matches
    // in any case; R3 has only a PDF and so no type.
    b.DItemDocument("L1", "R1", "PDF");
    b.DItemDocument("L2", "R1", "SCH");
    b.DItemDocument("L3", "R1", "SYM");
    b.DItemDocument("L4", "R2", "SYM");
    b.DItemDocument("L5", "R3", "PDF");
    TLifeCycleIndex index(b.Snapshot());
    EXPECT_EQ(TDesignItemKind::DeviceSheet, GetRevisionItemType(&index, WideString("R1")));
    EXPECT_EQ(TDesignItemKind::ElectronicPart, GetRevisionItemType(&index, WideString("R2")));
    EXPECT_EQ(TDesignItemKind::None, GetRevisionItemType(&index, WideString("R3")));
    EXPECT_EQ(TDesignItemKind::None, GetRevisionItemType(&index, WideString("")));
}

// Records for both parameter lists. Category C1 has one parameter of kind K1 and one of K9, which
// has no record. Revision R1 stores its parameters as name=value pairs split by a bar, one named
// by a kind of W1 and one by a kind of W2.
class LifeCycleParameterLists : public ::testing::Test {
protected:
    LifeCycleParameterLists() {
        auto kind = B.Add<TULB_ParameterKind, IULB_ParameterKind>("K1");
        Set(kind.Get(), &IULB_ParameterKind::SetParameterId, "Value");
        Set(kind.Get(), &IULB_ParameterKind::SetValues, "1k,10k");
        Set(kind.Get(), &IULB_ParameterKind::SetDescription, "Resistance");
        Set(kind.Get(), &IULB_ParameterKind::SetOwnerWorkspaceGUID, "W1");
        auto elsewhere = B.Add<TULB_ParameterKind, IULB_ParameterKind>("K2");
        Set(elsewhere.Get(), &IULB_ParameterKind::SetParameterId, "Tolerance");
        Set(elsewhere.Get(), &IULB_ParameterKind::SetOwnerWorkspaceGUID, "W2");
        auto known = B.Add<TULB_CategoryParameter, IULB_CategoryParameter>("P1");
        Set(known.Get(), &IULB_CategoryParameter::SetCategoryGUID, "C1");
        Set(known.Get(), &IULB_CategoryParameter::SetParameterTypeGUID, "K1");
        Set(known.Get(), &IULB_CategoryParameter::SetDefaultValue, "10k");
        auto unknown = B.Add<TULB_CategoryParameter, IULB_CategoryParameter>("P2");
        Set(unknown.Get(), &IULB_CategoryParameter::SetCategoryGUID, "C1");
        Set(unknown.Get(), &IULB_CategoryParameter::SetParameterTypeGUID, "K9");
        auto revision = B.Revision("R1", "I1", "RES-1-W", "Working", "C1", "W1");
        Set(revision.Get(), &IULB_DItemRevision::SetParameters, "value=10k|Tolerance=5%");
    }
    TUlbSnapshotBuilder B;
};

TEST_F(LifeCycleParameterLists, CategoryLinesLeaveOutParametersOfMissingKinds) {
    TLifeCycleIndex index(B.Snapshot());
    TParameterWrapperList lines = GetCategoryParameterList(&index, WideString("C1"));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("K1", lines[0]->KindGUID);
    EXPECT_EQ("Value", lines[0]->Name);
    EXPECT_EQ("1k,10k", lines[0]->Values);
    EXPECT_EQ("Resistance", lines[0]->Description);
    // The category parameter was given only a default, and the line shows it as the value too.
    EXPECT_EQ("10k", lines[0]->Value);
    EXPECT_EQ("10k", lines[0]->DefaultValue);
}

TEST_F(LifeCycleParameterLists, RevisionLinesKeepOnlyEntriesNamedByAKindOfTheRevisionsWorkspace) {
    TLifeCycleIndex index(B.Snapshot());
    // The pair value=10k matches K1's Value in any case and takes the kind's spelling.
    // Tolerance=5% is dropped, because its only kind, K2, belongs to W2 and R1 to W1.
    TParameterWrapperList lines = GetRevisionParameterList(&index, WideString("R1"));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Value", lines[0]->Name);
    EXPECT_EQ("10k", lines[0]->Value);
    EXPECT_TRUE(GetRevisionParameterList(&index, WideString("R9")).empty());
    EXPECT_TRUE(GetRevisionParameterList(nullptr, WideString("R1")).empty());
}

}  // namespace
}  // namespace velmora
