/*
 * Drives a tree list through text scripts, the way a headless run does, and checks the tree
 * afterwards. Run feeds the script to the presenter and returns its result code, while the base
 * fixture gathers printed lines, node changes and selection changes into vectors. The tree keeps
 * its state from one Run to the next inside a test, and so do those vectors, so later expectations
 * build on earlier scripts. The derived fixtures reuse Run but replace the rows or columns: a
 * thousand rows for scrolling, a quote grid for editing, and a sorted name list for renaming in
 * place.
 */
#include "platform/dx/TreeList.h"

#include "platform/backend/HeadlessPresenter.h"
#include "platform/win/Clock.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <sstream>

namespace {

using namespace velmora;
using namespace velmora::dx::test;

// Base fixture with two text columns, six top-level rows and one child. The derived fixtures start
// from this shown form and refill the tree.
class TreeListScriptTest : public TreeListTest {
protected:
    TreeListScriptTest() {
        FForm->SetName("Panel");
        AddColumn("Name");
        AddColumn("Kind")->SetCaption("Kind");
        for (int i = 0; i < 6; ++i) AddRow({"row " + std::to_string(i), i % 2 ? "odd" : "even"});
        // The child sits under a collapsed "row 0", so shown rows 0 to 5 match the top-level
        // indexes at first. Once row 0 is expanded the child takes shown row 1 and the later rows
        // move down by one.
        AddRow({"child"}, FTree->Items(0));
        // Logs the move as "change old>new", with "-" standing for no node. The first focus on
        // "row 3" therefore reads "change ->row 3".
        FTree->OnChangeNode = [this](TObject*, TdxTreeListNode* old, TdxTreeListNode* node) {
            FLog.push_back("change " + (old ? old->Strings(0) : std::string("-")) + ">" + (node ? node->Strings(0) : std::string("-")));
        };
        FTree->OnSelectionChanged = [this](TObject*) { FLog.push_back("selection"); };
        ShowForm();
        // The output handler is held by the presenter, outside this fixture, and it captures this.
        // The destructor has to take it back, or a later print would write into a destroyed
        // vector.
        backend::SetPresenterOutput([this](const std::string& line) { FPrinted.push_back(line); });
    }
    ~TreeListScriptTest() override { backend::SetPresenterOutput(nullptr); }
    // Runs the text as one script. FErrors is emptied first, so it describes this run alone;
    // FPrinted and FLog are left as they are and must be cleared by a test that wants a fresh
    // start. The tests expect 0 for success and 2 when a word names nothing that fits.
    int Run(const std::string& text) {
        std::istringstream lines(text);
        backend::TPresenterScript script(lines, "test");
        FErrors.clear();
        return script.Run(FErrors);
    }
    // Returns the positions of the selected nodes among the rows shown. They are sorted so that a
    // comparison does not depend on the order in which nodes were selected.
    std::vector<int> Selected() {
        std::vector<int> out;
        for (int i = 0; i < FTree->SelectedCount(); ++i) out.push_back(FTree->SelectedNodes(i)->VisibleIndex());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> FLog;
    std::vector<std::string> FPrinted;
    std::string FErrors;
};

TEST_F(TreeListScriptTest, ClicksOnCellsAndHeadersAndTheDumpFollowThem) {
    EXPECT_EQ(0, Run("treelist-click Tree 3\n")) << FErrors;
    EXPECT_EQ(FTree->Items(3), FTree->FocusedNode());
    // Nothing was focused before the click, hence the "-" for the old node. The order matters too:
    // the node change is reported before the selection change.
    EXPECT_EQ((std::vector<std::string>{"change ->row 3", "selection"}), FLog);
    // A row can be given as Column=text instead of a number, and a further word picks the cell's
    // column. The quotes keep "Name=row 5" together as one word.
    EXPECT_EQ(0, Run("treelist-click Tree \"Name=row 5\" Kind\n")) << FErrors;
    EXPECT_EQ(FTree->Items(5), FTree->FocusedNode());
    EXPECT_EQ(1, FTree->FocusedColumn());
    EXPECT_EQ(0, Run("treelist-expand Tree 0\ntreelist-dump Tree\n")) << FErrors;
    // After the expansion "row 5" stands at shown row 6, and that number also appears in the focus
    // and selection lines. The mark after the level is "-" for the expanded row and "." for rows
    // without children. The child was added with one text, so its second cell is empty.
    const std::vector<std::string> expected{
        R"(header: "Name" | "Kind")",
        R"(row 0 level 0 -: "row 0" | "even")",
        R"(row 1 level 1 .: "child" | "")",
        R"(row 2 level 0 .: "row 1" | "odd")",
        R"(row 3 level 0 .: "row 2" | "even")",
        R"(row 4 level 0 .: "row 3" | "odd")",
        R"(row 5 level 0 .: "row 4" | "even")",
        R"(row 6 level 0 . focused selected: "row 5" | "odd")",
        R"(focus: row 6 column "Kind")",
        R"(selection: 6)",
    };
    // FPrinted has not been cleared since the test began, so equality also shows that the clicks
    // and the expansion printed nothing.
    EXPECT_EQ(expected, FPrinted);
    EXPECT_EQ(0, Run("treelist-collapse Tree 0\ntreelist-header Tree Kind\n")) << FErrors;
    EXPECT_EQ(csUp, FTree->Columns(1)->Sorted());
    EXPECT_EQ("even", FTree->Items(0)->Strings(1));
    EXPECT_EQ(0, Run("select Tree \"row 1\"\n")) << FErrors;
    // The header click has reordered the rows, so the result is checked by text and not by
    // position.
    EXPECT_EQ("row 1", FTree->FocusedNode()->Strings(0));
}

// items lists the rows shown, cells joined by tabs; a collapsed branch's rows are not shown.
TEST_F(TreeListScriptTest, ItemsListsTheRowsShownWithTheirCells) {
    EXPECT_EQ(0, Run("items Tree\n")) << FErrors;
    EXPECT_EQ((std::vector<std::string>{"0 row 0\teven", "1 row 1\todd", "2 row 2\teven", "3 row 3\todd",
                                        "4 row 4\teven", "5 row 5\todd"}),
              FPrinted);
    // Printed lines accumulate across runs; without this the count below would include the first
    // listing.
    FPrinted.clear();
    EXPECT_EQ(0, Run("treelist-expand Tree 0\nitems Tree\n")) << FErrors;
    ASSERT_EQ(7u, FPrinted.size());
    // The child has no "Kind" text, which leaves the tab with nothing after it.
    EXPECT_EQ("1 child\t", FPrinted[1]);
}

TEST_F(TreeListScriptTest, ShiftAndCtrlClicksScriptedWithHeldKeys) {
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
    // keydown holds Shift until keyup, so the second click extends the range from the plainly
    // clicked row 1 to row 4. Leaving out the keyup would let Shift affect the clicks that follow.
    EXPECT_EQ(0, Run("treelist-click Tree 1\nkeydown Shift\ntreelist-click Tree 4\nkeyup Shift\n")) << FErrors;
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Selected());
    // With Ctrl held the click takes row 2 out of the selection and leaves the rest as it was.
    EXPECT_EQ(0, Run("keydown Ctrl\ntreelist-click Tree 2\nkeyup Ctrl\n")) << FErrors;
    EXPECT_EQ((std::vector<int>{1, 3, 4}), Selected());
    EXPECT_EQ(0, Run("key Ctrl+A\n")) << FErrors;
    // Six and not seven: the child under the collapsed "row 0" is not among the selected nodes.
    EXPECT_EQ(6, FTree->SelectedCount());
}

TEST_F(TreeListScriptTest, WordsNamingNoTreeRowOrColumnFailWithTheWord) {
    struct Case {
        const char* Line;
        const char* Error;
    };
    // The cases separate an unknown control from a known one of the wrong kind ("Panel" is the
    // form), a row number beyond either end from a text that no row holds, and a bad column used
    // to find the row from one used to pick the cell.
    const Case cases[] = {
        {"treelist-dump Nothing", "Nothing"},
        {"treelist-dump Panel", "Panel is no tree list"},
        {"treelist-click Tree 99", "no row 99 in Tree"},
        {"treelist-click Tree -1", "no row -1 in Tree"},
        {"treelist-click Tree Bogus=x", "no column Bogus in Tree"},
        {"treelist-click Tree Name=nobody", "no row Name=nobody in Tree"},
        {"treelist-click Tree 0 Price", "no column Price in Tree"},
        {"treelist-header Tree Price", "no column Price in Tree"},
        {"treelist-expand Tree x", "no row x in Tree"},
        {"select Tree nobody", "no row showing nobody in Tree"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Line);
        // The run must fail with code 2 as well as name the word, since the error text is matched
        // only as a substring.
        EXPECT_EQ(2, Run(std::string(k.Line) + "\n"));
        EXPECT_NE(std::string::npos, FErrors.find(k.Error)) << FErrors;
    }
}

class TreeListScrollScriptTest : public TreeListScriptTest {
protected:
    TreeListScrollScriptTest() {
        // The rows are replaced inside one update bracket, because the form is already visible and
        // a thousand separate additions would each be free to refresh it.
        FTree->BeginUpdate();
        FTree->Clear();
        for (int i = 0; i < 1000; ++i) AddRow({"row " + std::to_string(i)});
        FTree->EndUpdate();
        // The key command names no control, so its keys go to the one with the focus.
        FTree->SetFocus();
        Pump();
    }
};

TEST_F(TreeListScrollScriptTest, WheelKeysArrowsAndTheThumbMoveTheTopRow) {
    const int page = FTree->RowsPerPage();
    UINT lines = 0;
    // The distance of a wheel notch is a system setting, so it is read and not assumed. With 3
    // lines a notch, two notches down give top row 6.
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(0, Run("wheel Tree -2\n")) << FErrors;
    EXPECT_EQ(2 * int(lines), FTree->TopIndex());
    const int first = FTree->TopIndex();
    // Clicking the first row shown puts the focus at the top of the page, which gives PageDown a
    // known starting point.
    EXPECT_EQ(0, Run("treelist-click Tree " + std::to_string(first) + "\nkey PageDown\n")) << FErrors;
    EXPECT_EQ(first + page, FTree->FocusedNode()->Index()) << "a page below the first row shown";
    const int top = FTree->TopIndex();
    // The down arrow of the vertical bar, right of the client area at its bottom.
    const int barX = FTree->ClientWidth() + GetSystemMetrics(SM_CXVSCROLL) / 2;
    // Both points lie half a bar or arrow inside the edge. With a 17 pixel bar on the 300 pixel
    // wide tree, the client width is 283 and barX is 291, beyond the client area where the bar is.
    const int arrowY = FTree->ClientHeight() - GetSystemMetrics(SM_CYVSCROLL) / 2;
    EXPECT_EQ(0, Run("click Tree " + std::to_string(barX) + " " + std::to_string(arrowY) + "\n")) << FErrors;
    EXPECT_EQ(top + 1, FTree->TopIndex());
    EXPECT_EQ(0, Run("key End\n")) << FErrors;
    // End shows the last full page, so the top row is the row count less one page while the focus
    // is on the last row.
    EXPECT_EQ(1000 - page, FTree->TopIndex());
    EXPECT_EQ(999, FTree->FocusedNode()->Index());
    EXPECT_EQ(0, Run("key Home\n")) << FErrors;
    EXPECT_EQ(0, FTree->TopIndex());
    // The thumb, dragged over three lines while a caret blinks: the rows follow the track position
    // (read by a command of the test's own inside the drag).
    std::vector<std::pair<int, int>> seen;
    // The command captures seen by reference, so it has to be unregistered before the test
    // returns.
    backend::RegisterPresenterCommand("test-top", "", "records the top row and the track position", [&](const auto&, std::string&) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(FTree->Handle(), SB_VERT, &info);
        seen.emplace_back(FTree->TopIndex(), info.nTrackPos);
        return true;
    });
    CreateCaret(FTree->Handle(), nullptr, 1, 12);
    ShowCaret(FTree->Handle());
    // Home has brought the thumb to the start of its track, directly below the up arrow. Three
    // pixels past the arrow's height therefore lands on it, and the drag ends 60 pixels lower.
    const std::string thumb = std::to_string(barX) + " " + std::to_string(GetSystemMetrics(SM_CYVSCROLL) + 3);
    const std::string moved = std::to_string(barX) + " " + std::to_string(GetSystemMetrics(SM_CYVSCROLL) + 63);
    // test-top runs between the move and the release, so it reads the position while the button is
    // still down. The advance before it leaves time for the caret to blink during the drag.
    EXPECT_EQ(0, Run("press Tree " + thumb + "\nmove Tree " + moved + "\nadvance 600\ntest-top\nrelease Tree " + moved + "\n"))
        << FErrors;
    backend::UnregisterPresenterCommand("test-top");
    DestroyCaret();
    ASSERT_EQ(1u, seen.size());
    // Sixty pixels on a track shorter than 200 is roughly three tenths or more of the thousand
    // rows, so 100 is a loose lower bound that does not depend on the exact bar metrics.
    EXPECT_GT(seen[0].second, 100);
    EXPECT_EQ(seen[0].second, seen[0].first) << "the rows follow while the thumb moves";
    EXPECT_EQ(GetScrollPos(FTree->Handle(), SB_VERT), FTree->TopIndex());
    // The release happens at the point of the last move, so it must leave the rows where the drag
    // had put them.
    EXPECT_EQ(seen[0].first, FTree->TopIndex());
}

}  // namespace

namespace {

// The quote grid driven by a script alone, as a headless run drives a dialog: spin columns for
// the quantity and lead time, the price as text sorted descending, the currency as an image
// column with descriptions, a check column "Preferred", editing with the immediate editor.
class TreeListEditScriptTest : public TreeListScriptTest {
protected:
    TreeListEditScriptTest() {
        // The base constructor has already made two columns and seven rows; both are dropped
        // before the quote grid is built.
        FTree->BeginUpdate();
        FTree->Clear();
        FTree->DestroyColumns();
        auto* minimum = static_cast<TdxTreeListSpinColumn*>(AddColumn("MinimumQuantity", 110, TdxTreeListSpinColumn::Class));
        // Scripts address this column by its caption, in quotes because of the space. LeadTime is
        // given no caption here and is addressed by its name.
        minimum->SetCaption("Minimum Quantity");
        minimum->SetMinValue(1);
        minimum->SetMaxValue(99999999);
        auto* lead = static_cast<TdxTreeListSpinColumn*>(AddColumn("LeadTime", 70, TdxTreeListSpinColumn::Class));
        lead->SetMaxValue(99999999);
        // Compared as text in descending order, "5.00" precedes "4.50". That is also the order in
        // which the rows are added, so script row 0 is the "5.00" row.
        AddColumn("Price", 60)->SetSorted(csDown);
        auto* currency = static_cast<TdxTreeListImageColumn*>(AddColumn("Currency", 90, TdxTreeListImageColumn::Class));
        currency->SetShowDescription(true);
        // Values and descriptions pair up by position: "EUR" is the second value and "Euro" the
        // second description. The node holds the code while the dump shows the description.
        for (const char* code : {"USD", "EUR"}) currency->Values()->Add(code);
        for (const char* name : {"US Dollar", "Euro"}) currency->Descriptions()->Add(name);
        AddColumn("Preferred", 60, TdxTreeListCheckColumn::Class);
        FTree->SetOptions(TdxTreeListOptions{aoEditing, aoImmediateEditor, aoTabThrough});
        AddRow({"1", "0", "5.00", "USD", "True"});
        AddRow({"10", "2", "4.50", "EUR", "False"});
        FTree->EndUpdate();
        FForm->SetBounds(0, 0, 500, 300);
        // The columns are 390 pixels wide together, so they fit into the 460 given here and a
        // click can reach the last one without scrolling.
        FTree->SetBounds(0, 0, 460, 200);
        // The price, column 2, serves as the row's label in both logs. It is read when the event
        // fires, so an edit of the price itself would show its new text.
        FTree->OnEdited = [this](TObject*, TdxTreeListNode* node) { FEdits.push_back(node->Strings(2)); };
        FTree->OnToggleClick = [this](TObject*, TdxTreeListNode* node, TdxTreeListColumn*, const std::string& text) {
            FToggles.push_back(node->Strings(2) + "=" + text);
        };
        FTree->SetFocus();
        Pump();
    }
    ~TreeListEditScriptTest() override {
        // These handlers write to vectors of this class, which are destroyed before the base
        // destructor frees the form. They are detached while the vectors still exist.
        FTree->OnEdited = nullptr;
        FTree->OnToggleClick = nullptr;
    }
    // The dump's row lines.
    std::vector<std::string> Rows() {
        FPrinted.clear();
        EXPECT_EQ(0, Run("treelist-dump Tree\n")) << FErrors;
        std::vector<std::string> rows;
        // Skips the header, focus and selection lines and cuts the prefix up to the first ": ", so
        // the comparison covers cell contents and ignores focus and selection marks.
        for (const std::string& line : FPrinted)
            if (line.starts_with("row ")) rows.push_back(line.substr(line.find(": ") + 2));
        return rows;
    }
    std::vector<std::string> FEdits;
    std::vector<std::string> FToggles;
};

TEST_F(TreeListEditScriptTest, AScriptEditsClampsCancelsTabsChoosesAndToggles) {
    // The click opens the editor at once; too large a quantity is stored clamped.
    EXPECT_EQ(0, Run("treelist-click Tree 0 \"Minimum Quantity\"\ntype 123456789\nkey Enter\n")) << FErrors;
    EXPECT_EQ((std::vector<std::string>{"5.00"}), FEdits);
    // Esc restores and raises nothing.
    EXPECT_EQ(0, Run("treelist-click Tree 1 LeadTime\ntype 77\nkey Esc\n")) << FErrors;
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
    // Tab commits and moves on to the next cell's editor; Ctrl+Z there undoes the typing.
    EXPECT_EQ(0, Run("treelist-click Tree 1 LeadTime\ntype 9\nkey Tab\ntype 1.25\nkey Ctrl+Z\nkey Enter\n")) << FErrors;
    // The two added entries come from the Tab run: one for the lead time, one for the price closed
    // by Enter. The last reads "4.50" and not "1.25", which shows that the undo took effect, and
    // no entry comes from the cancelled edit.
    EXPECT_EQ((std::vector<std::string>{"5.00", "4.50", "4.50"}), FEdits);
    // The currency list shows descriptions; Down and Enter take "EUR".
    EXPECT_EQ(0, Run("treelist-click Tree 0 Currency\nkey F4\nkey Down\nkey Enter\nkey Enter\n")) << FErrors;
    // A click on a check cell flips it once, without an editor.
    EXPECT_EQ(0, Run("treelist-click Tree 1 Preferred\n")) << FErrors;
    EXPECT_EQ((std::vector<std::string>{"4.50=True"}), FToggles);
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
    // Row 0 has the quantity cut from 123456789 to the maximum 99999999 and its currency changed
    // to "Euro". Row 1 keeps the lead time 9, not the cancelled 77, and its check is now set.
    const std::vector<std::string> expected{
        R"("99999999" | "0" | "5.00" | "Euro" | [x])",
        R"("10" | "9" | "4.50" | "Euro" | [x])",
    };
    EXPECT_EQ(expected, Rows());
}

// A grid whose OnEditing refuses never opens an editor, whatever the script does.
TEST_F(TreeListEditScriptTest, ARefusingGridNeverEdits) {
    int asked = 0;
    FTree->OnEditing = [&](TObject*, TdxTreeListNode*, bool& allow) {
        ++asked;
        allow = false;
    };
    EXPECT_EQ(0, Run("treelist-click Tree 0 Price\ntype 1\nkey F2\ntreelist-click Tree 1 Preferred\n")) << FErrors;
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
    // A lower bound: the click on the price, F2 and the click on the check cell account for three
    // requests.
    EXPECT_GE(asked, 3);
    EXPECT_TRUE(FEdits.empty());
    EXPECT_TRUE(FToggles.empty());
    EXPECT_EQ((std::vector<std::string>{R"("1" | "0" | "5.00" | "US Dollar" | [x])", R"("10" | "2" | "4.50" | "Euro" | [ ])"}), Rows());
    // The handler refers to the local counter, and the fixture's destructor does not detach
    // OnEditing.
    FTree->OnEditing = nullptr;
}

}  // namespace

namespace {

// The inventory tab's location list: edited in place, no root lines, the names sorted
// ascending beside a hidden GUID column; editing allowed only for locations the user may
// change, and a commit's handler reading the edited name to send it on.
class TreeListRenameScriptTest : public TreeListScriptTest {
protected:
    TreeListRenameScriptTest() {
        FTree->BeginUpdate();
        FTree->Clear();
        FTree->DestroyColumns();
        TdxTreeListColumn* name = AddColumn("LocationColumn_Name", 150);
        // The scripts find the column by this caption, as in Locations=Berlin.
        name->SetCaption("Locations");
        name->SetSorted(csUp);
        TdxTreeListColumn* guid = AddColumn("LocationColumn_GUID", 60);
        guid->SetCaption("-");
        // A hidden column still holds its text, so the handlers can read the GUID through
        // Strings(1).
        guid->SetVisible(false);
        FTree->SetShowRoot(false);
        FTree->SetShowLines(false);
        // This replaces the whole option set. Without aoImmediateEditor a click merely focuses the
        // cell, which is why the scripts press F2 before typing.
        FTree->SetOptions(TdxTreeListOptions{aoEditing, aoAutoSort});
        FTree->SetOptionsEx(FTree->OptionsEx() + TdxTreeListOptionsEx{aoAutoSortRefresh});
        AddRow({"Berlin", "{G-1}"});
        AddRow({"Oslo", "{G-2}"});
        AddRow({"Lyon", "{G-3}"});
        FTree->EndUpdate();
        FTree->OnEditing = [](TObject*, TdxTreeListNode* node, bool& allow) { allow = node->Strings(1) != "{G-2}"; };
        FTree->OnEdited = [this](TObject*, TdxTreeListNode* node) { FSent.push_back(node->Strings(1) + " " + node->Strings(0)); };
        FTree->SetFocus();
        Pump();
    }
    ~TreeListRenameScriptTest() override {
        // OnEdited writes to FSent, which no longer exists when the base destructor frees the
        // form.
        FTree->OnEditing = nullptr;
        FTree->OnEdited = nullptr;
    }
    std::vector<std::string> FSent;
};

TEST_F(TreeListRenameScriptTest, ARenameInPlaceCommitsThroughOnEditedAndKeepsTheOrder) {
    // The rows were added as Berlin, Oslo, Lyon, so this order already comes from the sorted
    // column.
    EXPECT_EQ((std::vector<std::string>{"Berlin", "Lyon", "Oslo"}), VisibleTexts());
    // F2 on "Berlin" opens the editor; the new name is stored, sent and sorted in.
    EXPECT_EQ(0, Run("treelist-click Tree Locations=Berlin\nkey F2\ntype Nantes\nkey Enter\n")) << FErrors;
    // The entry pairs the GUID with the new name, so the text is already stored when OnEdited
    // fires.
    EXPECT_EQ((std::vector<std::string>{"{G-1} Nantes"}), FSent);
    EXPECT_EQ((std::vector<std::string>{"Lyon", "Nantes", "Oslo"}), VisibleTexts());
    // A location the user may not change never opens an editor.
    EXPECT_EQ(0, Run("treelist-click Tree Locations=Oslo\nkey F2\ntype Rome\nkey Enter\n")) << FErrors;
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
    EXPECT_EQ((std::vector<std::string>{"{G-1} Nantes"}), FSent);
    EXPECT_EQ((std::vector<std::string>{"Lyon", "Nantes", "Oslo"}), VisibleTexts());
}

}  // namespace
