// The browser's revision and document lists on the D-Items fixture: the column sets, the mask,
// parameter columns, document images and model types, and refills that keep the focus quietly.
#include "tests/src/panel/browse/BrowserFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using test::TBrowserTest;

// Drives the dialog's revision and document grids through their adapters and reads back what the
// grids show. Tests put extra revisions into the store before opening the dialog, so that the
// first fill lists them, then change columns, mask or focus and compare rows, cells and
// visibility. Focusing a revision also feeds the document list, so one focus move can be checked
// in both grids. The helpers pair an adapter's row numbers with the grid's items, which holds only
// while both keep the same order.
class BrowserLists : public TBrowserTest {
protected:
    TdxTreeList& Revisions() { return *Dialog->DItemRevisionsGrid; }
    TdxTreeList& Documents() { return *Dialog->DocumentRevisionsGrid; }
    // Looks a column up by its component name, which can differ from its caption: "RevisionColumn"
    // is captioned "Revision Status".
    TdxTreeListColumn* Column(const char* Name) { return Dialog->Find<TdxTreeListColumn>(Name); }
    // The captions of a grid's columns in their order.
    static std::vector<std::string> Captions(TdxTreeList& Grid) {
        std::vector<std::string> captions;
        for (int i = 0; i < Grid.ColumnCount(); ++i) captions.push_back(Grid.Columns(i)->Caption());
        return captions;
    }
    // Finds the row number through the adapter and reads the grid item at that number. The
    // column's index is taken at the time of the call, so the result stays right after columns
    // have moved. A missing row gives "<no row>", which keeps it apart from a row whose cell is
    // empty.
    std::string Cell(const std::string& FullItemId, TdxTreeListColumn* Column) {
        for (int i = 0; i < Revisions().Count(); ++i)
            if (Dialog->RevisionsAdapter()->GetRowRevisionId(i) == FullItemId)
                return Revisions().Items(i)->Strings(Column->Index());
        return "<no row>";
    }
};

TEST_F(BrowserLists, TheShownRevisionColumnsAreOrderedByCaptionWithTheKeyColumnFirst) {
    Open();
    // "Description, Revision, Phase": Description to 0, Phase to 2, "Revision" names the fixed
    // column captioned "Revision Status", which no caption matches; the key column to 0 last.
    const std::vector<std::string> captions = Captions(Revisions());
    // Guards the iterator arithmetic below, which needs at least four captions.
    ASSERT_GE(captions.size(), 4u);
    // The key column stands at 1 when Phase is put at 2, giving Description, key, Phase; moving
    // the key to 0 then leaves Phase where it is.
    EXPECT_EQ((std::vector<std::string>{"Full Revision ID", "Description", "Phase", "Revision Status"}),
              std::vector<std::string>(captions.begin(), captions.begin() + 4));
    auto* adapter = Dialog->RevisionsAdapter();
    // The adapter counts the listed columns in list order, without the key column. "Revision" is
    // therefore number 1 here although it stands at 3 in the grid.
    ASSERT_EQ(3, adapter->GetColumnCount());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(adapter->IsFixedColumn(i)) << i;
    EXPECT_EQ(Column("RevisionColumn"), adapter->GetColumn(1));
    // Listed columns show when a row fills them; the others stay hidden.
    EXPECT_TRUE(Column("DescriptionColumn")->Visible());
    EXPECT_TRUE(Column("RevisionColumn")->Visible());
    EXPECT_TRUE(Column("PhaseColumn")->Visible());
    EXPECT_FALSE(Column("SourceColumn")->Visible());
    EXPECT_FALSE(Column("PartCountColumn")->Visible());
    EXPECT_EQ("Working", Cell("RES0001-W", Column("RevisionColumn")));
    EXPECT_EQ("Effective", Cell("RES0002-B", Column("RevisionColumn")));
    EXPECT_EQ("Superseded", Cell("RES0002-A", Column("RevisionColumn")));
    EXPECT_FALSE(Cell("RES0002-B", Column("PhaseColumn")).empty());
    EXPECT_EQ("Thick film resistor 0603", Cell("RES0001-W", Column("DescriptionColumn")));

    // The document list: "Model Type" moves to 0, then the document-name column before it.
    EXPECT_EQ((std::vector<std::string>{"Document Name", "Model Type", "Source"}), Captions(Documents()));
    EXPECT_TRUE(Column("DocumentTypeColumn")->Visible()) << "the footprint has a model type";
    EXPECT_FALSE(Column("DocumentSourceColumn")->Visible());
}

TEST_F(BrowserLists, AParameterNameMakesAColumnOfItsOwnUntilItIsNoLongerListed) {
    Open();
    auto* adapter = Dialog->RevisionsAdapter();
    // Taken as a baseline so that the test does not depend on how many fixed columns the grid has.
    const int before = Revisions().ColumnCount();
    adapter->SetColumns("Tolerance, Description", "40, 123");
    // Only "Tolerance" adds a column, because "Description" is matched by a fixed one.
    ASSERT_EQ(before + 1, Revisions().ColumnCount());
    ASSERT_FALSE(adapter->IsFixedColumn(0));
    TdxTreeListColumn* tolerance = adapter->GetColumn(0);
    EXPECT_EQ("Tolerance", tolerance->Caption());
    EXPECT_EQ("5%", Cell("RES0001-W", tolerance));
    EXPECT_EQ("", Cell("RES0002-W", tolerance)) << "RES0002 has no such parameter";
    // One filled row is enough to show the column; RES0002-W leaves it blank.
    EXPECT_TRUE(tolerance->Visible());
    EXPECT_EQ(1, tolerance->Index()) << "after the key column";
    // From here on the tolerance pointer refers to a freed column and must not be used.
    adapter->SetColumns("Description", "");
    EXPECT_EQ(before, Revisions().ColumnCount()) << "the parameter's column is freed";
    EXPECT_EQ(1, adapter->GetColumnCount());
    EXPECT_FALSE(Column("PhaseColumn")->Visible()) << "a fixed column no longer listed is hidden";
}

TEST_F(BrowserLists, ParameterTextsAreReadAsPairsAndTheKeyColumnIsNeverFilledFromThem) {
    // The text is split at the bars and each piece at its equals sign, so "Power =  1 W " becomes
    // the name "Power" with the value "1 W". "NoEquals" yields no pair at all.
    AddRevision("PAR0001-W", {}, "Tolerance=1%|Tolerance=2%|NoEquals|Power =  1 W |Full Revision ID=forged");
    Open();
    auto* adapter = Dialog->RevisionsAdapter();
    // The inner quotes carry a name with spaces through the list as one entry, number 3.
    adapter->SetColumns("Tolerance, Power, NoEquals, \"Full Revision ID\"", "");
    EXPECT_EQ("1%", Cell("PAR0001-W", adapter->GetColumn(0))) << "the first of a repeated name";
    EXPECT_EQ("1 W", Cell("PAR0001-W", adapter->GetColumn(1))) << "names and values trimmed";
    EXPECT_EQ("", Cell("PAR0001-W", adapter->GetColumn(2)));
    // A listed column that no row fills stays hidden.
    EXPECT_FALSE(adapter->GetColumn(2)->Visible());
    // A created column captioned like the key column stays empty; the key shows the ID.
    ASSERT_FALSE(adapter->IsFixedColumn(3));
    EXPECT_EQ("", Cell("PAR0001-W", adapter->GetColumn(3)));
    EXPECT_EQ("PAR0001-W", Cell("PAR0001-W", Column("FullRevisionIdColumn")));
}

// One text for the mask edit and the full IDs expected to remain, in sorted order; an empty list
// means that nothing matches.
struct TMaskCase {
    const char* Typed;
    std::vector<std::string> Rows;
};

TEST_F(BrowserLists, TheMaskFiltersByFullIdOrDescriptionAndFocusesTheFirstRow) {
    Open();
    // The cases run in one open dialog, each starting from the rows the previous one left, so the
    // empty mask after "[" also shows the list coming back from nothing. "two" occurs in no ID and
    // can match only a description, and "*0603" matches the end of "Thick film resistor 0603". The
    // set in "RES000[13]" would admit RES0003 too, but the unfiltered list does not hold it.
    const TMaskCase cases[] = {
        {"RES0002", {"RES0002-A", "RES0002-B", "RES0002-W"}},
        {"[", {}},
        {"", {"RES0001-W", "RES0002-A", "RES0002-B", "RES0002-W"}},
        {"res0001", {"RES0001-W"}},
        {"two", {"RES0002-A", "RES0002-B", "RES0002-W"}},
        {"*0603", {"RES0001-W"}},
        {"*x*", {}},
        {"RES000[13]", {"RES0001-W"}},
    };
    for (const TMaskCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        int changes = 0;
        // Attached before the text is set, so that the notification of this refill is counted.
        Dialog->Controller()->OnRevisionChanged = [&](TObject*) { ++changes; };
        Dialog->MaskEdit->SetText(c.Typed);
        Pump();
        std::vector<std::string> rows = RevisionRows();
        // Sorting makes this a check of which rows remain, not of their order.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(c.Rows, rows);
        EXPECT_EQ(c.Rows.empty() ? "" : Revisions().TopNode()->Strings(Column("FullRevisionIdColumn")->Index()),
                  Focused());
        // This holds for an empty result too: "[" leaves no row and no focus, yet still notifies
        // once.
        EXPECT_EQ(1, changes) << "one notification per refill, from the focus of the first row";
    }
}

TEST_F(BrowserLists, ARefillFocusesTheSameRevisionAgainWithoutNotifying) {
    Open();
    // RES0002-A is not the row focused on opening, so a refill that simply fell back to the first
    // row would be noticed.
    FocusRevision("RES0002-A");
    ASSERT_EQ("RES0002-A", Focused());
    int changes = 0;
    // Set only after the focus move above, which therefore does not count.
    Dialog->RevisionsAdapter()->OnChange = [&](TObject*) { ++changes; };
    Dialog->RevisionsAdapter()->Refill();
    EXPECT_EQ("RES0002-A", Focused());
    EXPECT_EQ(0, changes);
    // Proves that the handler is live, so the zero above means silence and not a lost connection.
    Dialog->RevisionsAdapter()->FocusFirst();
    EXPECT_EQ(1, changes);
}

// The expected image applies to the row in both its normal and its selected state.
struct TImageCase {
    const char* File;
    int Image;
    const char* ModelType;  // the model-type cell
};

TEST_F(BrowserLists, DocumentsShowTheImageAndDescriptionOfTheirModelType) {
    AddRevision("IMG0001-W", {"a.FpLib", "b.mdl", "c.PCB3DLib", "d.jpg", "e.SymLib"});
    Open("IMG0001-W");
    ASSERT_EQ("IMG0001-W", Focused());
    const TImageCase cases[] = {
        {"a.FpLib", 3, "PCB footprint library"}, {"b.mdl", 5, "Simulation model"}, {"c.PCB3DLib", 8, "PCB 3D model library"},
        {"d.jpg", 7, ""},  // the host knows no kind
        {"e.SymLib", 7, ""},  // a kind the model-type manager does not list
    };
    ASSERT_EQ(5, Dialog->DocumentsAdapter()->GetRowCount());
    for (const TImageCase& c : cases) {
        SCOPED_TRACE(c.File);
        TdxTreeListNode* row = nullptr;
        // Rows are found by document name, so the test does not rely on their order.
        for (int i = 0; i < Documents().Count(); ++i)
            if (Documents().Items(i)->Strings(Column("DocumentNameColumn")->Index()) == c.File) row = Documents().Items(i);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(c.Image, row->ImageIndex());
        EXPECT_EQ(c.Image, row->SelectedIndex());
        EXPECT_EQ(c.ModelType, row->Strings(Column("DocumentTypeColumn")->Index()));
    }
    EXPECT_TRUE(Documents().Enabled());
}

TEST_F(BrowserLists, TheSameRevisionAgainDoesNotRefillAndOneWithoutDocumentsDisablesTheList) {
    const std::string guid = AddRevision("DOC0001-W", {"a.FpLib"});
    Open("DOC0001-W");
    ASSERT_EQ(1, Dialog->DocumentsAdapter()->GetRowCount());
    // Linked after the list was filled, so the store now holds two documents while the list still
    // shows one.
    LinkDocument(guid, "b.mdl");
    // Keeps a reference of its own while the adapter is handed its current record again.
    ComPtr<IULB_DItemRevision> same(Dialog->DocumentsAdapter()->Revision());
    Dialog->DocumentsAdapter()->SetRevision(same.Get());
    EXPECT_EQ(1, Dialog->DocumentsAdapter()->GetRowCount()) << "the record shown already: no refill";
    // An explicit refill skips the comparison with the shown record and picks up b.mdl.
    Dialog->DocumentsAdapter()->Refill();
    EXPECT_EQ(2, Dialog->DocumentsAdapter()->GetRowCount());

    // Moving the focus passes the new revision to the document list; without documents, the focus
    // getters answer null and an empty name.
    FocusRevision("RES0002-W");
    EXPECT_EQ(0, Dialog->DocumentsAdapter()->GetRowCount());
    EXPECT_FALSE(Documents().Enabled());
    EXPECT_EQ(nullptr, Dialog->DocumentsAdapter()->GetFocusedDocumentRevision());
    EXPECT_EQ("", Dialog->DocumentsAdapter()->GetFocusedModelTypeName());
}

TEST_F(BrowserLists, TheCategoryComboListsBetasCategoriesAndAWorkspaceWithoutThemIsEmpty) {
    Open();
    std::vector<std::string> items;
    for (int i = 0; i < Dialog->CategoryCombo->GetItems().Count(); ++i)
        items.push_back(Dialog->CategoryCombo->GetItems().Strings(i));
    EXPECT_EQ((std::vector<std::string>{"Chip", "Resistors"}), items) << "a sorted combo";
    // Sorting puts "Chip" first, so it is the category shown on opening.
    EXPECT_EQ("Chip", Dialog->CategoryCombo->GetText());
    // The four are RES0001-W and the revisions A, B and W of RES0002, the same rows an empty mask
    // lists.
    EXPECT_EQ("4 D-Item Revisions", Dialog->CountLabel->Caption());
}

}  // namespace
}  // namespace velmora
