/*
 * Checks the geometry of a tree list: rectangles and hit tests, column order within bands,
 * automatic widths, scrolling, saved column layouts, header dragging and tooltips. Most tests
 * share a fixture with two columns in two bands, 120 and 60 pixels wide, in a tree 300 by 200
 * pixels. Many expected numbers follow from these sizes, so changing the fixture shifts them. The
 * saved layout tests work with a registry kept apart in a temporary folder, and the scroll tests
 * use a fixture of their own with 1000 rows.
 */
#include "platform/dx/TreeList.h"

#include "platform/vcl/ImgList.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/WindowSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/platform/dx/TreeListTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::dx::test;

class TreeListLayoutTest : public TreeListTest {
protected:
    // The bands must exist before the check column is put into band 1. The name column stays in
    // band 0, so a column lies on both sides of the border at x = 120.
    TreeListLayoutTest() {
        FImages = new TImageList(FForm);
        TBitmap bitmap;
        bitmap.SetSize(16, 16);
        FImages->Add(&bitmap, nullptr);
        FName = AddColumn("Name", 120);
        FCheck = AddColumn("Done", 60, TdxTreeListCheckColumn::Class);
        FTree->Bands()->Add()->SetCaption("Left");
        FTree->Bands()->Add()->SetCaption("Right");
        FCheck->SetBandIndex(1);
    }
    POINT Mid(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    TImageList* FImages;
    TdxTreeListColumn* FName;
    TdxTreeListColumn* FCheck;
};

// Turns on bands, footer and images together so that all parts are present at once, then asks for
// one point in each of them.
TEST_F(TreeListLayoutTest, HitTestsNameEveryPartOfTheGrid) {
    FTree->SetShowBands(true);
    FTree->SetShowFooter(true);
    FTree->SetImages(FImages);
    TdxTreeListNode* parent = AddRow({"parent", "True"});
    TdxTreeListNode* child = AddRow({"child", "False"}, parent);
    // Opens the parent alone. Without this the child would have no row, and its rectangles would
    // be empty.
    parent->Expand(false);
    ShowForm();
    const int rowHeight = FTree->RowHeight();
    const int headerBottom = FTree->BandHeight() + FTree->HeaderHeight();
    const RECT nameHeader = FTree->HeaderRect(FName);
    const RECT parentCell = FTree->CellRect(parent, FName);
    const RECT childCell = FTree->CellRect(child, FName);
    const RECT checkCell = FTree->CellRect(child, FCheck);
    // Metrics: rows follow the headers; the first column's cell begins after indent and image.
    EXPECT_EQ(headerBottom, parentCell.top);
    EXPECT_EQ(headerBottom + rowHeight, childCell.top);
    // Each level indents by 16 pixels and the image takes 18 more. The parent's text cell thus
    // begins at 34 and the child's, one level deeper, at 50.
    EXPECT_EQ(16 + 18, parentCell.left) << "one level with ShowRoot, then the image";
    EXPECT_EQ(32 + 18, childCell.left);
    EXPECT_EQ(120, nameHeader.right);
    EXPECT_EQ((RECT{120, FTree->BandHeight(), 180, headerBottom}), FTree->HeaderRect(FCheck));
    EXPECT_EQ((RECT{0, 0, 120, FTree->BandHeight()}), FTree->BandRect(0));
    // Node and Column are null where the part belongs to no row or no column. Right of the
    // columns, for example, the row is still reported.
    struct Case {
        const char* Name;
        POINT At;
        TdxTreeListHitTest Kind;
        TdxTreeListNode* Node;
        TdxTreeListColumn* Column;
    };
    const int parentMid = parentCell.top + rowHeight / 2;
    // The points follow from the fixture's sizes. x = 118 lies just inside the border at 120, x =
    // 250 is past the 180 pixels of columns, and y = 197 is in the footer of a tree 200 high. x =
    // 8 is the button on the parent's row but mere indent on the child's.
    const Case cases[] = {
        {"band", POINT{60, 3}, htBand, nullptr, nullptr},
        {"band edge", POINT{118, 3}, htBandEdge, nullptr, nullptr},
        {"header", Mid(nameHeader), htHeader, nullptr, FName},
        {"header edge", POINT{118, nameHeader.top + 3}, htHeaderEdge, nullptr, FName},
        {"expand button", POINT{8, parentMid}, htButton, parent, FName},
        {"indent", POINT{8, childCell.top + 4}, htIndent, child, FName},
        {"image", POINT{parentCell.left - 8, parentMid}, htIcon, parent, FName},
        {"cell", Mid(parentCell), htCell, parent, FName},
        {"check box", Mid(checkCell), htCheckBox, child, FCheck},
        {"check cell beside its glyph", POINT{checkCell.left + 2, checkCell.top + 3}, htCell, child, FCheck},
        {"right of the columns", POINT{250, parentMid}, htEmpty, parent, nullptr},
        {"below the rows", POINT{60, childCell.bottom + 20}, htEmpty, nullptr, nullptr},
        {"footer", POINT{60, 197}, htFooter, nullptr, FName},
        {"outside", POINT{-5, 10}, htNone, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        const TdxTreeListHitInfo hit = FTree->GetHitInfo(k.At);
        EXPECT_EQ(k.Kind, hit.Kind);
        EXPECT_EQ(k.Node, hit.Node);
        EXPECT_EQ(k.Column, hit.Column);
    }
    // x = 150 lies between 120 and 180, in the second band.
    EXPECT_EQ(1, FTree->GetHitInfo(POINT{150, 3}).BandIndex);
    EXPECT_EQ((RECT{0, 200 - FTree->FooterHeight(), 120, 200}), FTree->FooterCellRect(FName));
    // Rows not shown and columns hidden have no rectangles.
    child->Parent()->Collapse(false);
    EXPECT_EQ((RECT{0, 0, 0, 0}), FTree->CellRect(child, FName));
    FCheck->SetVisible(false);
    EXPECT_EQ((RECT{0, 0, 0, 0}), FTree->HeaderRect(FCheck));
    EXPECT_EQ(-1, FCheck->VisibleIndex());
}

// The new column is created last but lands in band 0, ahead of the check column in band 1. Display
// position and Index therefore differ: the check column has index 1 and position 2.
TEST_F(TreeListLayoutTest, ColumnsLieBandByBandInTheirDisplayOrder) {
    TdxTreeListColumn* extra = AddColumn("Extra", 50);
    EXPECT_EQ((std::vector<TdxTreeListColumn*>{FName, extra, FCheck}),
              (std::vector<TdxTreeListColumn*>{FTree->VisibleColumns(0), FTree->VisibleColumns(1), FTree->VisibleColumns(2)}));
    EXPECT_EQ(2, FTree->ColumnIndexToPosition(FCheck->Index()));
    EXPECT_EQ(extra->Index(), FTree->PositionToColumnIndex(1));
    // The arguments after the column are the band and the place within it. ColIndex counts inside
    // the band, so the name column moves from 0 to 1.
    FTree->MoveColumn(extra, 0, 0);
    EXPECT_EQ(extra, FTree->VisibleColumns(0));
    EXPECT_EQ(0, extra->ColIndex());
    EXPECT_EQ(1, FName->ColIndex());
    // Moving a band takes its columns along.
    FTree->Bands()->Items(1)->SetIndex(0);
    EXPECT_EQ(0, FCheck->BandIndex());
    EXPECT_EQ(FCheck, FTree->VisibleColumns(0));
    // After the swap, band 1 is the one with Name and Extra. Hiding it leaves the check column
    // alone, with its width of 60.
    FTree->Bands()->Items(1)->SetVisible(false);
    EXPECT_EQ(1, FTree->VisibleColumnCount());
    EXPECT_EQ(60, FTree->ColumnsWidth());
}

// Stored widths of 100 and 50 share 300 pixels as 200 and 100. At 90 pixels the shares would be 60
// and 30, but the check column stops at its minimum of 40 and the name column gets the remaining
// 50.
TEST_F(TreeListLayoutTest, AutoWidthSharesTheClientWidthInProportionAboveMinimums) {
    FName->SetWidth(100);
    FCheck->SetWidth(50);
    FCheck->SetMinWidth(40);
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoAutoWidth});
    ShowForm();
    EXPECT_EQ(FTree->ClientWidth(), FTree->ColumnsWidth());
    EXPECT_EQ(200, FName->Width());
    EXPECT_EQ(100, FCheck->Width());
    FTree->SetWidth(90);
    Pump();
    EXPECT_EQ(FTree->ClientWidth(), FTree->ColumnsWidth());
    EXPECT_EQ(40, FCheck->Width()) << "not below the minimum";
    EXPECT_EQ(50, FName->Width());
    // The widths as set stay what the shares are made by.
    EXPECT_EQ(100, FName->StoredWidth());
    EXPECT_EQ(50, FCheck->StoredWidth());
}

// Combines a fixed width with shared ones, then sizes the fixed column by mouse and finally
// releases it to be shared again.
TEST_F(TreeListLayoutTest, AFixedColumnKeepsItsWidthUnderAutoWidthAndAPersonCanStillSizeIt) {
    TdxTreeListColumn* extra = AddColumn("Extra", 50);
    extra->SetBandIndex(1);
    FName->SetWidth(70);
    FName->SetFixedInAutoWidth(true);
    FCheck->SetWidth(100);
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoAutoWidth});
    ShowForm();
    // However wide the tree, the fixed column keeps 70; the others share the rest in proportion,
    // down to their minimums (20), and the columns fill the tree while they fit it.
    struct Case {
        int TreeWidth, Check, Extra;
    };
    // At 300 the others split 230 by 100 to 50: 230 * 100 / 150 is 153, and 77 remain. At 150 they
    // split 80 into 53 and 27. At 100 only 30 are left, so both take their minimum of 20 and the
    // columns are wider than the tree.
    for (const Case& c : {Case{300, 153, 77}, Case{150, 53, 27}, Case{100, 20, 20}}) {
        FTree->SetWidth(c.TreeWidth);
        Pump();
        EXPECT_EQ(70, FName->Width()) << c.TreeWidth;
        EXPECT_EQ(c.Check, FCheck->Width()) << c.TreeWidth;
        EXPECT_EQ(c.Extra, extra->Width()) << c.TreeWidth;
    }
    FTree->SetWidth(300);
    Pump();
    // Dragging its edge narrows it to where the pointer goes, and the others take the room.
    const RECT name = FTree->HeaderRect(FName);
    const POINT from = FTree->ClientToScreen(POINT{name.right - 1, name.top + 4});
    const POINT to = FTree->ClientToScreen(POINT{name.right - 31, name.top + 4});
    win::PostMouseMove(from);
    win::PostMouseButton(win::TMouseButton::Left, true, from);
    win::PostMouseMove(to);
    win::PostMouseButton(win::TMouseButton::Left, false, to);
    Pump();
    // The pointer moves 30 pixels left, from 70 to 40. The stored width changes with it, as this
    // is a width chosen by a person and not a computed share.
    EXPECT_EQ(40, FName->Width());
    EXPECT_EQ(40, FName->StoredWidth());
    EXPECT_EQ(FTree->ClientWidth(), FTree->ColumnsWidth());
    // Not fixed, it takes its share again.
    FName->SetFixedInAutoWidth(false);
    Pump();
    // The stored widths are now 40, 100 and 50, together 190. In a client width of 300 the name
    // column gets 300 * 40 / 190, which is 63.
    EXPECT_EQ(FTree->ClientWidth() * 40 / 190, FName->Width());
}

// Enough rows that the tree has to scroll, added in one update.
class TreeListScrollTest : public TreeListTest {
protected:
    TreeListScrollTest() {
        AddColumn("Name");
        FTree->BeginUpdate();
        for (int i = 0; i < 1000; ++i) AddRow({"row " + std::to_string(i)});
        FTree->EndUpdate();
    }
};

// The highest top row is the row count less one page, and both ends are clamped: 995 is too far
// down and -7 too far up.
TEST_F(TreeListScrollTest, TheTopRowIsClampedSoThatTheLastPageIsFull) {
    ShowForm();
    const int page = FTree->RowsPerPage();
    EXPECT_EQ((200 - FTree->HeaderHeight()) / FTree->RowHeight(), page);
    FTree->SetTopIndex(995);
    EXPECT_EQ(1000 - page, FTree->TopIndex());
    FTree->SetTopIndex(-7);
    EXPECT_EQ(0, FTree->TopIndex());
    FTree->SetTopVisibleNode(FTree->Items(500));
    EXPECT_EQ(FTree->Items(500), FTree->TopVisibleNode());
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(FTree->Handle(), SB_VERT, &info);
    EXPECT_EQ(500, info.nPos);
    // nMax is the index of the last row, not the row count. With a page of p rows Windows then
    // lets the thumb go to 999 - p + 1, which equals the highest top row of 1000 - p.
    EXPECT_EQ(999, info.nMax);
    EXPECT_EQ(UINT(page), info.nPage);
    // Rows removed at the end pull the top row back.
    FTree->BeginUpdate();
    while (FTree->Count() > 510) FTree->LastNode()->Free();
    FTree->EndUpdate();
    // The top row was 500 and must come down to 510 less a page. The expected value holds for
    // pages of 10 rows or more; with shorter pages 500 would still be allowed.
    EXPECT_EQ(510 - page, FTree->TopIndex());
}

TEST_F(TreeListScrollTest, MakeVisibleExpandsTheBranchAndScrollsTheLeastNeeded) {
    TdxTreeListNode* parent = FTree->Items(600);
    // The inner call runs first and adds "mid" below row 600, then "deep" goes below that. Once
    // both levels are open they take visible indexes 601 and 602.
    TdxTreeListNode* child = AddRow({"deep"}, AddRow({"mid"}, parent));
    ShowForm();
    EXPECT_EQ(-1, child->VisibleIndex());
    child->MakeVisible();
    EXPECT_TRUE(parent->Expanded());
    EXPECT_TRUE(child->Parent()->Expanded());
    EXPECT_EQ(602, child->VisibleIndex());
    // Scrolling down stops as soon as the node is the last row shown, and scrolling up, as for row
    // 3 below, as soon as it is the first.
    EXPECT_EQ(602 - FTree->RowsPerPage() + 1, FTree->TopIndex()) << "the node is the last row of the page";
    FTree->Items(3)->MakeVisible();
    EXPECT_EQ(3, FTree->TopIndex());
    // Visible indexes after a collapse skip the hidden branch.
    parent->Collapse(false);
    // While the branch was open this row was at 603, pushed down by the two nodes above it.
    EXPECT_EQ(601, FTree->Items(601)->VisibleIndex());
    EXPECT_EQ(FTree->Items(601), FTree->VisibleRow(601));
}

// Column layouts go under TreeListLayoutRoot's key and the tree's name, or the name alone.
class TreeListColumnLayoutTest : public TreeListLayoutTest {
protected:
    // The folder root is changed first and the cached registry dropped after it, so that the next
    // access starts from the empty temporary folder and not from values already loaded.
    TreeListColumnLayoutTest() {
        win::SetSpecialFolderRoot(FTemp.Path().string());
        win::DiscardRegistryCache();
    }
    // Clears the global layout root and the folder root, which would otherwise carry over into
    // other tests. This body runs before FTemp is destroyed, so the folder is out of use by then.
    ~TreeListColumnLayoutTest() override {
        TreeListLayoutRoot = nullptr;
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    test::TTempFolder FTemp;
};

TEST_F(TreeListColumnLayoutTest, WidthsVisibilityAndOrderAreKeptUnderTheLayoutKey) {
    EXPECT_EQ("Tree", FTree->LayoutKey());
    TreeListLayoutRoot = [](std::string& key) { key = "Software\\Korvex2004\\Tarnwick\\Forms"; };
    // The callback supplies the part before the tree's name, and the key joins the two with a
    // backslash.
    EXPECT_EQ("Software\\Korvex2004\\Tarnwick\\Forms\\Tree", FTree->LayoutKey());
    TdxTreeListColumn* extra = AddColumn("Extra", 50);
    FName->SetWidth(140);
    FCheck->SetVisible(false);
    FTree->MoveColumn(extra, 0, 0);
    FTree->SaveColumnLayout();
    {
        TRegistry registry(KEY_READ);
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Korvex2004\\Tarnwick\\Forms\\Tree"));
        // A value holds the width, 1 or 0 for visible, and the place in display order. The name
        // column is at place 1 because Extra was moved in front of it.
        EXPECT_EQ("140,1,1", registry.ReadString("Name"));
        EXPECT_EQ("50,1,0", registry.ReadString("Extra"));
    }
    FName->SetWidth(80);
    FCheck->SetVisible(true);
    // A place beyond the end puts the column last in its band. The state now differs from the
    // saved one in width, visibility and order, so the load has something to restore in all three.
    FTree->MoveColumn(extra, 0, 5);
    EXPECT_EQ(FName, FTree->VisibleColumns(0));
    FTree->LoadColumnLayout();
    EXPECT_EQ(140, FName->Width());
    EXPECT_FALSE(FCheck->Visible());
    EXPECT_EQ(extra, FTree->VisibleColumns(0));
    EXPECT_EQ(FName, FTree->VisibleColumns(1));
    // An unreadable value leaves its column as it is.
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("\\Software\\Korvex2004\\Tarnwick\\Forms\\Tree", false));
        // "wide" cannot be read as a layout value, so the load must leave the 90 set below alone
        // and not fall back to the saved 140.
        registry.WriteString("Name", "wide");
    }
    FName->SetWidth(90);
    FTree->LoadColumnLayout();
    EXPECT_EQ(90, FName->Width());
}

// Saving the squeezed widths would make a narrow window shrink the columns for good. The values
// written are the stored 140 and 60, though the tree is only 50 pixels wide.
TEST_F(TreeListColumnLayoutTest, AnAutoFittedTreeKeepsTheWidthsAsSetNotItsNarrowShares) {
    FName->SetWidth(140);
    FCheck->SetWidth(60);
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoAutoWidth});
    ShowForm();
    FTree->SetWidth(50);
    Pump();
    ASSERT_LT(FName->Width(), 140) << "the narrow tree squeezes its columns";
    FTree->SaveColumnLayout();
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Tree"));
    EXPECT_EQ("140,1,0", registry.ReadString("Name"));
    // The check column is the only one in its band, yet its place is 1: places are counted across
    // all bands.
    EXPECT_EQ("60,1,1", registry.ReadString("Done"));
}

TEST_F(TreeListLayoutTest, ColumnsMoveAndSizeByDraggingTheirHeaders) {
    TdxTreeListColumn* extra = AddColumn("Extra", 50);
    ShowForm();
    const RECT name = FTree->HeaderRect(FName);
    const RECT extraRect = FTree->HeaderRect(extra);
    // Takes its points by value and converts them to screen coordinates. The stop halfway gives
    // the tree a move with the button down before the pointer reaches the target.
    auto drag = [&](POINT from, POINT to) {
        from = FTree->ClientToScreen(from);
        to = FTree->ClientToScreen(to);
        win::PostMouseMove(from);
        win::PostMouseButton(win::TMouseButton::Left, true, from);
        win::PostMouseMove(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        win::PostMouseMove(to);
        win::PostMouseButton(win::TMouseButton::Left, false, to);
        Pump();
    };
    // Extra dropped on the left half of Name goes before it; no sort on the way.
    drag(POINT{extraRect.left + 10, extraRect.top + 5}, POINT{name.left + 5, name.top + 5});
    EXPECT_EQ(extra, FTree->VisibleColumns(0));
    EXPECT_EQ(FName, FTree->VisibleColumns(1));
    EXPECT_EQ(csNone, extra->Sorted());
    // The header's right edge sizes the column.
    const RECT nameNow = FTree->HeaderRect(FName);
    // From one pixel inside the edge to 29 beyond it is a move of 30, which takes the width from
    // 120 to 150. The rectangle was read again because the first drag moved the header.
    drag(POINT{nameNow.right - 1, nameNow.top + 4}, POINT{nameNow.right + 29, nameNow.top + 4});
    EXPECT_EQ(150, FName->Width());
    // A column that may not be sized keeps its width.
    FCheck->SetSizable(false);
    const RECT check = FTree->HeaderRect(FCheck);
    // The same gesture that widened the name column, now on one with sizing switched off.
    drag(POINT{check.right - 1, check.top + 4}, POINT{check.right + 30, check.top + 4});
    EXPECT_EQ(60, FCheck->Width());
}

TEST_F(TreeListLayoutTest, ACutCellShowsItsTextAsTheHintOverTheCell) {
    FName->SetWidth(40);
    AddRow({"A text much wider than its cell", "True"});
    AddRow({"ok", "True"});
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoShowTooltips});
    ShowForm();
    EXPECT_TRUE(FTree->ShowHint());
    // Sends CM_HINTSHOW as the hint code does, with the cursor in the middle of the cell. An
    // answer of 0 means the hint is shown, any other value that it is not.
    auto hint = [&](TdxTreeListNode* node, THintInfo& info) {
        const RECT cell = FTree->CellRect(node, FName);
        info.CursorPos = POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        return FTree->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    };
    THintInfo cut;
    EXPECT_EQ(0, hint(FTree->Items(0), cut));
    EXPECT_EQ("A text much wider than its cell", cut.HintStr);
    RECT cell = FTree->CellRect(FTree->Items(0), FName);
    const POINT origin = FTree->ClientToScreen(POINT{0, 0});
    // CellRect is in client coordinates while CursorRect is in screen coordinates, so the
    // rectangle is moved by the tree's origin before the comparison.
    OffsetRect(&cell, origin.x, origin.y);
    EXPECT_EQ(cell, cut.CursorRect);
    THintInfo fits;
    EXPECT_NE(0, hint(FTree->Items(1), fits)) << "a text that fits shows no tooltip";
    // For the cut cell the handler changes the text and leaves allow as it came, which is enough
    // to show the hint. The text that fits needs allow set to true, and the hint then shows the
    // cell's own text.
    FTree->OnGetTooltip = [](TObject*, TdxTreeListNode* node, TdxTreeListColumn*, std::u16string& text, bool& allow) {
        if (node->Index() == 0)
            text = u"Changed";
        else
            allow = true;
    };
    THintInfo changed, forced;
    EXPECT_EQ(0, hint(FTree->Items(0), changed));
    EXPECT_EQ("Changed", changed.HintStr);
    EXPECT_EQ(0, hint(FTree->Items(1), forced));
    EXPECT_EQ("ok", forced.HintStr);
    // Refusing in the handler suppresses even the hint of a cut cell.
    FTree->OnGetTooltip = [](TObject*, TdxTreeListNode*, TdxTreeListColumn*, std::u16string&, bool& allow) { allow = false; };
    THintInfo cancelled;
    EXPECT_NE(0, hint(FTree->Items(0), cancelled));
}

// -5 is raised to the default minimum of 20. A negative minimum acts as 0, so a width of 0 is then
// accepted, and band widths are also held at 0 or above.
TEST_F(TreeListLayoutTest, WidthsBelowTheMinimumTakeTheMinimum) {
    FName->SetWidth(-5);
    EXPECT_EQ(20, FName->MinWidth());
    EXPECT_EQ(20, FName->Width());
    FName->SetMinWidth(-3);
    FName->SetWidth(0);
    EXPECT_EQ(0, FName->Width());
    FTree->Bands()->Items(0)->SetWidth(-10);
    EXPECT_EQ(0, FTree->Bands()->Items(0)->Width());
    // An index past the last band gives null and an empty rectangle instead of failing.
    EXPECT_EQ(nullptr, FTree->Bands()->Items(7));
    EXPECT_EQ((RECT{0, 0, 0, 0}), FTree->BandRect(7));
}

}  // namespace
