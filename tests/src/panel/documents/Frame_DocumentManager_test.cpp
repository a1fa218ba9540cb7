// The Documents tab frame over the Documents tab's store, in-process: the folder tree, "Documents
// In [...]", "Document Revisions For [...]" with states, colours and locks, the details with the
// preview and the usage pages, the focus chain, refreshes keeping the focus, navigation from
// other tabs and link hints, and the rows' GUID index.
#include "src/panel/documents/Frame_DocumentManager.h"

#include "rtl/Images.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPTabs.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/panel/Frame_Preview.h"
#include "tests/src/panel/documents/DocumentsTesting.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

namespace dfx = test::documents;

// An active edit record (a lock) of a working revision, owned by Owner.
std::string EditRecordOf(const std::string& GUID, const std::string& Owner, const std::string& Revision) {
    // The three arguments are pasted into the XML as they stand, without escaping, so only plain
    // GUIDs may be passed. The record is always active and belongs to the Beta workspace, the one
    // the tests show. A test that needs an inactive lock or another workspace needs its own text.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<PortalStore xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
    <ULB_DocumentEditRecord xsi:type="ns1:ULB_DocumentEditRecord">
        <GUID>)") + GUID + R"(</GUID>
        <AutoName>lock</AutoName>
        <OwnedByGUID>)" + Owner + R"(</OwnedByGUID>
        <DocumentWorkingRevisionGUID>)" + Revision + R"(</DocumentWorkingRevisionGUID>
        <Active>true</Active>
        <OwnerWorkspaceGUID>)" + dfx::Beta + R"(</OwnerWorkspaceGUID>
    </ULB_DocumentEditRecord>
</PortalStore>
)";
}

// Frame and its grids belong to Panel, so the tests hold plain pointers that are good only between
// SetUp and TearDown. The helpers work on the Beta workspace unless told otherwise, and expected
// texts rest on the fixture's seeded folders, documents and usages.
class DocumentManagerFrameTest : public test::TDocumentsStoreTest {
public:
    // The base comes first because the panel is built on what it prepares. The preview's file
    // source is replaced before the panel is shown, so no revision can be previewed through the
    // usual source.
    void SetUp() override {
        test::TDocumentsStoreTest::SetUp();
        Panel = Create<test::TDocumentsTestPanel>();
        Frame = Panel->Frame;
        // The preview reads the fixture's own files; no portal or bucket is asked.
        Frame->PreviewFrame->SetRevisionFileSource([this](const std::string& GUID, bool) {
            // Each request is noted in order, so a test can prove both which revision was
            // previewed and how many times. The lambda captures the fixture, which outlives the
            // panel because TearDown frees the panel first.
            Previewed.push_back(GUID);
            return std::string(dfx::DocumentsStoredFile(GUID));
        });
        Panel->Show();
        Pump();
    }
    // The order matters: the panel goes before the managers its frame reads from, Pump runs
    // between the two for whatever the freeing left queued, and the base is torn down last. Panel
    // is still null if SetUp stopped before creating it, hence the check.
    void TearDown() override {
        if (Panel) Panel->Free();
        Pump();
        FreeDocumentManager();
        FreeFileCacheManager();
        test::TDocumentsStoreTest::TearDown();
    }
    // Callers pass Workspace().Get() straight on; the temporary ComPtr keeps the record alive
    // until the end of that whole statement, so the frame gets a valid pointer for the length of
    // the call.
    ComPtr<IULB_Workspace> Workspace(const char* GUID = dfx::Beta) { return Manager->GetWorkspace(GUID); }
    // Focuses a row as a click would: the node-change handler runs the chain below it.
    void Focus(TdxTreeListNode* Node) {
        // A null node means that a finder did not know the GUID. ASSERT_TRUE leaves only this
        // helper, not the calling test, which then goes on with the focus where it was and reports
        // further mismatches.
        ASSERT_TRUE(Node);
        Node->SetFocused(true);
        Pump();
    }
    // Specs holds a single document, DOC-1, so after this call the chain has run to its end: DOC-1
    // is the focused document and revision A the focused revision. Tests that start elsewhere
    // focus another row afterwards.
    void ShowSpecs() {
        Frame->SetWorkspace(Workspace().Get());
        Focus(Frame->FindFolderNode(dfx::Specs));
    }
    // Each row becomes one line, for example "A | Product requirements | author |  | Effective |
    // image -1". An empty cell leaves two spaces between its bars, and the image index is appended
    // because the lock is shown as an image and not as text.
    std::vector<std::string> RevisionRows() {
        std::vector<std::string> rows;
        for (int i = 0; i < Frame->Grid_Revisions->Count(); ++i) {
            TdxTreeListNode* row = Frame->Grid_Revisions->Items(i);
            rows.push_back(Cell(row, Frame->RevisionColumn_RevisionID) + " | " + Cell(row, Frame->RevisionColumn_Title) +
                           " | " + Cell(row, Frame->RevisionColumn_Author) + " | " +
                           Cell(row, Frame->RevisionColumn_EditedBy) + " | " +
                           Cell(row, Frame->RevisionColumn_RevisionKind) + " | image " + std::to_string(row->ImageIndex()));
        }
        return rows;
    }

    // Owned by the fixture and freed in TearDown; Frame below is borrowed from it and must not be
    // freed on its own.
    test::TDocumentsTestPanel* Panel = nullptr;
    TDocumentManagerFrame* Frame = nullptr;
    std::vector<std::string> Previewed;
};

// Nothing is clicked here: setting the workspace alone must focus the first folder. Misc has no
// documents, so the chain stops there and the bands, labels and preview below it have to show
// their empty state.
TEST_F(DocumentManagerFrameTest, AWorkspaceShowsItsFoldersWithTheFirstFocusedAndItsEmptyDocuments) {
    Frame->SetWorkspace(Workspace().Get());
    EXPECT_EQ(dfx::Beta, Frame->GetWorkspaceGUID());
    // The two leading spaces of "  Old" are the tree level: Old lies inside Specs, while the other
    // three are at the top.
    EXPECT_EQ((std::vector<std::string>{"Misc", "Resistors", "Specs", "  Old"}),
              Column(Frame->Grid_Folders, Frame->FolderColumn_Name));
    EXPECT_EQ(dfx::Misc, Frame->GetFocusedFolderGUID());
    EXPECT_EQ(MainImage::DocumentFolder, Frame->FindFolderNode(dfx::Old)->ImageIndex());
    EXPECT_EQ("Documents In [Misc]", Band(Frame->Grid_Documents));
    EXPECT_EQ(0, Frame->Grid_Documents->Count());
    // The brackets are empty because no document is focused; the band takes the focused document's
    // ID, as in "Document Revisions For [DOC-1]" further down.
    EXPECT_EQ("Document Revisions For []", Band(Frame->Grid_Revisions));
    EXPECT_EQ(0, Frame->Grid_Revisions->Count());
    EXPECT_EQ("", Frame->Label_DocumentRevisionTitle->Caption());
    EXPECT_TRUE(Frame->PreviewFrame->ShownRevisionGUID().empty());
}

// One click on a folder must fill everything below it: the documents, the revisions of the first
// document, the details of its latest revision, and both usage pages. The test follows that chain
// from top to bottom, then focuses another revision to see the lower part replaced.
TEST_F(DocumentManagerFrameTest, AFolderClickedShowsItsDocumentsTheLatestRevisionsAndTheDetails) {
    test::TZoneGuard zone("UTC");
    ShowSpecs();
    EXPECT_EQ("Documents In [Specs]", Band(Frame->Grid_Documents));
    ASSERT_EQ(1, Frame->Grid_Documents->Count());
    TdxTreeListNode* doc = Frame->Grid_Documents->Items(0);
    EXPECT_EQ("DOC-1", Cell(doc, Frame->DocColumn_DocumentID));
    EXPECT_EQ("A", Cell(doc, Frame->DocColumn_RevisionID));
    EXPECT_EQ("Product requirements", Cell(doc, Frame->DocColumn_Title));
    EXPECT_EQ("spec.pdf", Cell(doc, Frame->DocColumn_Filename));
    EXPECT_EQ("First release of the requirements", Cell(doc, Frame->DocColumn_Description));
    EXPECT_EQ(dfx::DOC1, Cell(doc, Frame->DocColumn_DocumentGUID));
    EXPECT_EQ(dfx::DOC1_A, Cell(doc, Frame->DocColumn_RevisionGUID));
    // The row's image follows from the file name, so the expected index is computed by the same
    // function instead of being written as a number.
    EXPECT_EQ(GetKindImageIndex("spec.pdf", true), doc->ImageIndex());

    EXPECT_EQ("Document Revisions For [DOC-1]", Band(Frame->Grid_Revisions));
    // Oldest first: the working revision, then A, the latest, effective; only Working has a lock
    // image (2: not locked).
    const std::string author = Cell(doc, Frame->DocColumn_Author);
    // The author's name is read from the document row and reused in the expected revision rows. It
    // must be proved non-empty first, or two blank author cells would agree and the comparison
    // would show nothing.
    EXPECT_FALSE(author.empty());
    EXPECT_EQ((std::vector<std::string>{
                  "Working | Product requirements (draft) | " + author + " |  | Working | image 2",
                  "A | Product requirements | " + author + " |  | Effective | image -1",
              }),
              RevisionRows());
    EXPECT_NE("", Cell(Frame->Grid_Revisions->Items(1), Frame->RevisionColumn_Date));
    // The documents row handed its revision on: A is focused, and its details are shown.
    EXPECT_EQ(dfx::DOC1_A, Frame->GetFocusedRevisionGUID());
    EXPECT_EQ("Product requirements", Frame->Label_DocumentRevisionTitle->Caption());
    EXPECT_EQ("First release of the requirements", Frame->Label_DocumentRevisionDescription->Caption());
    EXPECT_EQ(dfx::DOC1_A, Frame->PreviewFrame->ShownRevisionGUID());
    // Exactly one request: although the working revision is the first row of the grid, filling the
    // grid must not preview it on the way to A.
    EXPECT_EQ((std::vector<std::string>{dfx::DOC1_A}), Previewed);
    EXPECT_EQ((std::vector<std::string>{"RES0001-W"}),
              Column(Frame->Grid_UsageDItemRevisions, Frame->UsageDItemRevColumn_RevisionID));
    EXPECT_EQ((std::vector<std::string>{"Chip"}),
              Column(Frame->Grid_UsageDItemRevisions, Frame->UsageDItemRevColumn_Category));
    // The first usage row takes the focus by itself, on this page and on the supplier items page
    // below, so a GUID is available without a click.
    EXPECT_EQ(dfx::RES0001_W, Frame->GetFocusedUsageDItemRevisionGUID());
    EXPECT_EQ((std::vector<std::string>{"PN-1"}),
              Column(Frame->Grid_UsageSupplierItems, Frame->UsageSupplierItemColumn_PartID));
    EXPECT_EQ((std::vector<std::string>{"Acme"}),
              Column(Frame->Grid_UsageSupplierItems, Frame->UsageSupplierItemColumn_Supplier));
    EXPECT_EQ(dfx::PN1, Frame->GetFocusedUsageSupplierItemGUID());

    // The working revision clicked: its details, and no users of it.
    Focus(Frame->FindRevisionNode(dfx::DOC1_Working));
    EXPECT_EQ("Product requirements (draft)", Frame->Label_DocumentRevisionTitle->Caption());
    EXPECT_EQ(dfx::DOC1_Working, Frame->PreviewFrame->ShownRevisionGUID());
    // Both grids held a row for revision A a moment ago, so a count of zero proves that changing
    // the revision empties them and does not merely skip the fill.
    EXPECT_EQ(0, Frame->Grid_UsageDItemRevisions->Count());
    EXPECT_EQ(0, Frame->Grid_UsageSupplierItems->Count());
}

// Each case locks a different working revision, one held by the signed-in user and one by a user
// whose name cannot be found. The second part checks that a released row ignores a lock record
// even when it is handed one.
TEST_F(DocumentManagerFrameTest, TheWorkingRowShowsItsLockHolderOrUnknown) {
    struct Case {
        const char* Folder;
        const char* Working;
        const char* Record;
        const char* Owner;
        int Image;
        bool KnownHolder;
    } cases[] = {
        // The signed-in user, and another user without a contact.
        {dfx::Specs, dfx::DOC1_Working, "0D35CCCC-0000-4000-8000-000000000001", "5EED0500-0000-4000-8000-000000000001", 0, true},
        {dfx::Old, dfx::DOC2_Working, "0D35CCCC-0000-4000-8000-000000000002", "0D35DDDD-0000-4000-8000-000000000001", 1, false},
    };
    // Both edit records go into the store before the workspace is shown, so the rows find their
    // locks when they are first filled and no refresh is needed.
    for (const Case& c : cases) ASSERT_TRUE(AddRecords(EditRecordOf(c.Record, c.Owner, c.Working)));
    Frame->SetWorkspace(Workspace().Get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Owner);
        // Old is a child of Specs, so its parent is opened before Old is focused; for the first
        // case this changes nothing that is checked.
        Frame->FindFolderNode(dfx::Specs)->SetExpanded(true);
        Focus(Frame->FindFolderNode(c.Folder));
        TdxTreeListNode* working = Frame->FindRevisionNode(c.Working);
        ASSERT_TRUE(working);
        EXPECT_EQ(c.Image, working->ImageIndex());
        // The normal and the selected image must be the same, or the lock picture would change
        // when the row is selected.
        EXPECT_EQ(c.Image, working->SelectedIndex());
        EXPECT_EQ(c.Record, Cell(working, Frame->RevisionColumn_EditRecordGUID));
        // The known holder's name is compared with the Author cell because the fixture names the
        // same person in both. The other owner has no contact, so the cell falls back to "Unknown"
        // and does not stay blank.
        if (c.KnownHolder)
            EXPECT_EQ(Cell(working, Frame->RevisionColumn_Author), Cell(working, Frame->RevisionColumn_EditedBy));
        else
            EXPECT_EQ("Unknown", Cell(working, Frame->RevisionColumn_EditedBy));
        // FillLockCells without a record empties the lock's cells.
        Frame->FillLockCells(working, nullptr);
        EXPECT_EQ("", Cell(working, Frame->RevisionColumn_EditRecordGUID));
        EXPECT_EQ("", Cell(working, Frame->RevisionColumn_EditedBy));
    }
    // A released revision never shows a lock, nor does FillLockCells give it one.
    Focus(Frame->FindFolderNode(dfx::Specs));
    TdxTreeListNode* released = Frame->FindRevisionNode(dfx::DOC1_A);
    ComPtr<IULB_DocumentEditRecord> record;
    // This is the record of the working revision, passed to the row of released revision A on
    // purpose. The row's own state has to decide, so the image stays at -1 and the holder's cell
    // stays empty.
    GetDocumentManager()->GetEditRecord(dfx::DOC1_Working, record);
    ASSERT_TRUE(record);
    Frame->FillLockCells(released, record.Get());
    EXPECT_EQ(-1, released->ImageIndex());
    EXPECT_EQ("", Cell(released, Frame->RevisionColumn_EditedBy));
}

TEST_F(DocumentManagerFrameTest, RefreshKeepsTheFocusedFolderDocumentAndRevision) {
    ShowSpecs();
    // The working revision is focused because a fresh fill would choose A. If the refresh lost the
    // focus, the checks below would find A and fail; with A focused beforehand they would pass by
    // accident.
    Focus(Frame->FindRevisionNode(dfx::DOC1_Working));
    // The expansion is also state that a rebuild of the tree would lose, so it is set here and
    // checked after the refresh.
    Frame->FindFolderNode(dfx::Specs)->SetExpanded(true);
    Frame->RefreshView();
    EXPECT_EQ(dfx::Specs, Frame->GetFocusedFolderGUID());
    EXPECT_TRUE(Frame->FindFolderNode(dfx::Specs)->Expanded());
    EXPECT_EQ(dfx::DOC1, Frame->GetFocusedDocumentGUID());
    EXPECT_EQ(dfx::DOC1_Working, Frame->GetFocusedRevisionGUID());
    EXPECT_EQ("Product requirements (draft)", Frame->Label_DocumentRevisionTitle->Caption());
    // The same workspace again is a refresh too; contacts changed as well.
    Frame->SetWorkspace(Workspace().Get());
    Frame->ContactsChanged();
    EXPECT_EQ(dfx::DOC1_Working, Frame->GetFocusedRevisionGUID());
}

// Starting from a filled view shows that nothing of the earlier workspace remains. Its folder is
// not in the other workspace, so the focus goes to the first one there, which has no documents and
// therefore clears the revisions, details and preview too.
TEST_F(DocumentManagerFrameTest, AnotherWorkspaceFocusesItsFirstFolderAndNilClearsEverything) {
    ShowSpecs();
    Frame->SetWorkspace(Workspace(test::Other).Get());
    EXPECT_EQ((std::vector<std::string>{"Elsewhere"}), Column(Frame->Grid_Folders, Frame->FolderColumn_Name));
    EXPECT_EQ("Documents In [Elsewhere]", Band(Frame->Grid_Documents));
    EXPECT_EQ(0, Frame->Grid_Documents->Count());
    EXPECT_EQ("Document Revisions For []", Band(Frame->Grid_Revisions));
    EXPECT_EQ("", Frame->Label_DocumentRevisionTitle->Caption());
    EXPECT_TRUE(Frame->PreviewFrame->ShownRevisionGUID().empty());

    // Without a workspace there is no folder to name, so the tree is empty and even the band of
    // the documents grid loses its text in the brackets.
    Frame->SetWorkspace(nullptr);
    EXPECT_EQ("", Frame->GetWorkspaceGUID());
    EXPECT_EQ(0, Frame->Grid_Folders->Count());
    EXPECT_EQ("Documents In []", Band(Frame->Grid_Documents));
}

// Kinds 11 and 12 open the page that lists the matching users of the revision; 0 and 14 have no
// page of their own and must leave the active one alone. The revision reached is the same for all
// four.
TEST_F(DocumentManagerFrameTest, NavigateToShowsTheRevisionAndOpensTheUsagePageOfTheLinkKind) {
    struct Case {
        uint8_t Kind;
        const char* Page;  // the page active before is "Preview"
    } cases[] = {{11, "D-Item Revisions"}, {12, "Supplier Items"}, {0, "Preview"}, {14, "Preview"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        // Each case starts from no workspace and the Preview page. Without the second step, the
        // page opened for kind 12 would still be active in the case of kind 0, which expects
        // "Preview".
        Frame->SetWorkspace(nullptr);
        Frame->PageControl_DocRevDetails->SetActivePage(Frame->TabSheet_DocPreview);
        Frame->NavigateTo(Workspace().Get(), dfx::DOC1_Working, c.Kind);
        EXPECT_TRUE(Frame->IsFollowingSelection());
        EXPECT_EQ(dfx::Beta, Frame->GetWorkspaceGUID());
        EXPECT_EQ(dfx::Specs, Frame->GetFocusedFolderGUID());
        EXPECT_EQ(dfx::DOC1, Frame->GetFocusedDocumentGUID());
        EXPECT_EQ(dfx::DOC1_Working, Frame->GetFocusedRevisionGUID());
        EXPECT_EQ("Product requirements (draft)", Frame->Label_DocumentRevisionTitle->Caption());
        EXPECT_EQ(c.Page, Frame->PageControl_DocRevDetails->ActivePage()->Caption());
    }
    // A revision that is not there: the workspace shown from its first folder.
    Frame->NavigateTo(Workspace().Get(), "0D37FFFF-0000-4000-8000-000000000001", 11);
    // Specs was focused by the last case and the workspace is the same, yet the focus goes back to
    // the first folder. An unknown revision is therefore not treated as a refresh that keeps the
    // focus.
    EXPECT_EQ(dfx::Misc, Frame->GetFocusedFolderGUID());
    EXPECT_EQ(0, Frame->Grid_Revisions->Count());
}

// Going to a revision in another folder of the shown workspace: the folder tree is rebuilt with
// its state kept, and the folder that shows its documents is the one selected. The selection
// goes from the restored folder to that one straight: the tree never tells of a moment with no
// folder selected.
TEST_F(DocumentManagerFrameTest, NavigatingToAnotherFolderSelectsThatFolderAlone) {
    Frame->SetWorkspace(Workspace().Get());
    ASSERT_EQ(dfx::Misc, Frame->GetFocusedFolderGUID());
    ASSERT_TRUE(Frame->FindFolderNode(dfx::Misc)->Selected());
    std::vector<std::string> told;
    // Every notification adds one entry with the GUIDs selected at that moment, joined by spaces.
    // A moment with no selection would appear as an empty string and a double selection as two
    // GUIDs in one entry, so the final comparison catches both.
    Frame->Grid_Folders->OnSelectionChanged = [&](TObject*) {
        std::string selected;
        for (int i = 0; i < Frame->Grid_Folders->SelectedCount(); ++i)
            selected += (selected.empty() ? "" : " ") + Cell(Frame->Grid_Folders->SelectedNodes(i), Frame->FolderColumn_GUID);
        told.push_back(selected);
    };
    Frame->NavigateTo(Workspace().Get(), dfx::DOC1_Working, 0);
    // The handler refers to the local list, so it is taken off before the test ends and the panel
    // is freed.
    Frame->Grid_Folders->OnSelectionChanged = nullptr;
    EXPECT_EQ(dfx::Specs, Frame->GetFocusedFolderGUID());
    EXPECT_EQ("Documents In [Specs]", Band(Frame->Grid_Documents));
    EXPECT_TRUE(Frame->FindFolderNode(dfx::Specs)->Selected());
    EXPECT_FALSE(Frame->FindFolderNode(dfx::Misc)->Selected());
    // The first entry comes from restoring the folder that was selected before the rebuild, the
    // second from moving on to the folder of the revision.
    EXPECT_EQ((std::vector<std::string>{dfx::Misc, dfx::Specs}), told);
}

// The hint is an output that is overwritten on every call. An unknown or empty GUID has to set it
// to an empty string, or the text of the link before would be shown again.
TEST_F(DocumentManagerFrameTest, TheLinkHintNamesTheRevisionsTitle) {
    std::string hint = "stale";
    Frame->GetLinkHint(dfx::DOC1_A, 11, hint);
    EXPECT_EQ("Click to view document revision Product requirements in Documents tab", hint);
    Frame->GetLinkHint("0D37FFFF-0000-4000-8000-000000000001", 11, hint);
    EXPECT_EQ("", hint);
    Frame->GetLinkHint("", 11, hint);
    EXPECT_EQ("", hint);
}

TEST_F(DocumentManagerFrameTest, TheFindersUseTheirIndexAndForgetDeletedRows) {
    ShowSpecs();
    EXPECT_EQ(nullptr, Frame->FindDocumentNode(""));
    EXPECT_EQ(nullptr, Frame->FindRevisionNode(""));
    EXPECT_EQ(nullptr, Frame->FindFolderNode(""));
    // GUIDs compare exactly.
    EXPECT_EQ(nullptr, Frame->FindDocumentNode("0d360000-0000-4000-8000-000000000001"));
    TdxTreeListNode* working = Frame->FindRevisionNode(dfx::DOC1_Working);
    ASSERT_TRUE(working);
    EXPECT_EQ(dfx::DOC1_Working, Cell(working, Frame->RevisionColumn_GUID));
    // The row is freed directly, without telling the frame. Its index entry must go with it, since
    // the finder would otherwise return a pointer to a node that no longer exists. The sibling row
    // A must still be found.
    working->Free();
    EXPECT_EQ(nullptr, Frame->FindRevisionNode(dfx::DOC1_Working));
    EXPECT_TRUE(Frame->FindRevisionNode(dfx::DOC1_A));
    Frame->FindDocumentNode(dfx::DOC1)->Free();
    EXPECT_EQ(nullptr, Frame->FindDocumentNode(dfx::DOC1));
    // Clearing the folders has to drop the index entries of the folder rows and leave no revision
    // row to be found either.
    Frame->ClearFolders();
    EXPECT_EQ(nullptr, Frame->FindFolderNode(dfx::Specs));
    EXPECT_EQ(nullptr, Frame->FindRevisionNode(dfx::DOC1_A));
}

// The kind is compared without regard to case, so "working" gets the colour of "Working". Empty
// and unknown kinds, such as "Released", take the same colour as "Superseded".
TEST_F(DocumentManagerFrameTest, RevisionRowsAreColouredByTheirStateSelectedOrNot) {
    struct Case {
        const char* Kind;
        TColor Color;
    } cases[] = {{"Working", TColor(RGB(231, 224, 194))},    {"Effective", TColor(RGB(207, 222, 210))},
                 {"Superseded", TColor(RGB(240, 231, 230))}, {"working", TColor(RGB(231, 224, 194))},
                 {"", TColor(RGB(240, 231, 230))},           {"Released", TColor(RGB(240, 231, 230))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        EXPECT_EQ(c.Color, DocumentRevisionStateColor(c.Kind));
    }
    ShowSpecs();
    for (bool selected : {false, true}) {
        TdxTreeListDrawCellInfo info{};
        info.Node = Frame->FindRevisionNode(dfx::DOC1_Working);
        info.Column = Frame->RevisionColumn_Title;
        info.Selected = selected;
        // The highlight colour is put in beforehand, so the check shows that the handler replaces
        // it with the state's colour for a selected cell as well as for an unselected one.
        info.Color = clHighlight;
        Frame->Grid_RevisionsCustomDrawCell(info);
        EXPECT_EQ(TColor(RGB(231, 224, 194)), info.Color);
    }
}

TEST_F(DocumentManagerFrameTest, LockImagesFollowTheLockState) {
    const struct {
        uint8_t State;
        int Image;
    } cases[] = {{lsLockedByMe, 0}, {lsLockedByOther, 1}, {lsUnlocked, 2}, {lsNotWorking, -1}, {7, -1}};
    // The state 7 is none of the named ones and must give -1, no image, like lsNotWorking. The
    // cast to int makes a failure print a number, because a uint8_t would be printed as a
    // character.
    for (const auto& c : cases) EXPECT_EQ(c.Image, DocumentRevisionLockImage(c.State)) << int(c.State);
}

}  // namespace
}  // namespace velmora
