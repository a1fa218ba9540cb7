/*
 * Drives cell editing in a tree list with simulated keys and clicks, then checks the open editor,
 * the stored node text and the events raised. The main fixture adds its rows already in sorted
 * order, so visible row numbers match the order of insertion until a price changes. A typical test
 * focuses a cell, opens the editor, types, commits with Enter or drops the edit with Esc, and
 * reads the node back. Further fixtures cover check cells, which toggle without an editor,
 * replacement editors registered from outside, and pick lists.
 */
#include "platform/dx/TreeList.h"

#include "platform/dx/TreeListEdit.h"
#include "platform/win/WindowSystem.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::dx::test;

// The quote grid of price breaks: two spin columns, the price as text (sorted descending) and
// the currency as an image column with descriptions; editing with the immediate editor.
class TreeListEditingTest : public TreeListTest {
protected:
    TreeListEditingTest() {
        FForm->SetBounds(0, 0, 500, 300);
        FTree->SetBounds(0, 0, 460, 200);
        FMinimum = static_cast<TdxTreeListSpinColumn*>(AddColumn("MinimumQuantity", 110, TdxTreeListSpinColumn::Class));
        FMinimum->SetCaption("Minimum Quantity");
        FMinimum->SetMinValue(1);
        FMinimum->SetMaxValue(99999999);
        FLead = static_cast<TdxTreeListSpinColumn*>(AddColumn("LeadTime", 90, TdxTreeListSpinColumn::Class));
        FLead->SetMaxValue(99999999);
        FPrice = AddColumn("Price", 90);
        FCurrency = static_cast<TdxTreeListImageColumn*>(AddColumn("Currency", 120, TdxTreeListImageColumn::Class));
        // Values, ImageIndexes and Descriptions run parallel by index: entry 1 is EUR, -1 and
        // Euro. Adding to one list without the others would shift the pairing.
        for (const char* code : {"USD", "EUR", "GBP"}) {
            FCurrency->Values()->Add(code);
            FCurrency->ImageIndexes()->Add("-1");
        }
        for (const char* name : {"US Dollar", "Euro", "Pound Sterling"}) FCurrency->Descriptions()->Add(name);
        FTree->SetOptions(TdxTreeListOptions{aoEditing, aoImmediateEditor, aoTabThrough, aoAutoSort});
        FTree->SetOptionsEx(FTree->OptionsEx() + TdxTreeListOptionsEx{aoAutoSortRefresh});
        AddRow({"1", "0", "5.00", "USD"});
        AddRow({"10", "2", "4.50", "EUR"});
        AddRow({"100", "5", "3.75", "USD"});
        FPrice->SetSorted(csDown);
        // The log names the row by its price in column 2, whichever column was edited. An edit of
        // the quantity in the first row is therefore logged as "edited 5.00".
        FTree->OnEdited = [this](TObject*, TdxTreeListNode* node) { FLog.push_back("edited " + node->Strings(2)); };
        ShowForm();
        FTree->SetFocus();
        Pump();
    }
    // The form goes after the log: an edit still open commits when the form hides.
    ~TreeListEditingTest() override { FTree->OnEdited = nullptr; }
    // Answers null when no editor is open and also when the open one is not a TdxInplaceEdit.
    TdxInplaceEdit* Editor() { return dynamic_cast<TdxInplaceEdit*>(FTree->InplaceEditor()); }
    // Takes a visible row number, which follows the sort order, and passes the column's Index
    // rather than its display position.
    void Focus(int row, TdxTreeListColumn* column) {
        FTree->SetFocusedNode(FTree->VisibleRow(row));
        FTree->SetFocusedColumn(column->Index());
    }
    // The result is in screen coordinates, as ClickAt expects, while CellRect answers in client
    // coordinates of the tree.
    POINT CellCentre(int row, TdxTreeListColumn* column) {
        const RECT r = FTree->CellRect(FTree->VisibleRow(row), column);
        return FTree->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // The key must lie between the press and the release of Ctrl to be handled as a Ctrl
    // combination. The last Pump processes the release, so that later keys are plain again.
    void Ctrl(WORD vk) {
        win::PostKey(VK_CONTROL, true);
        Key(vk);
        win::PostKey(VK_CONTROL, false);
        Pump();
    }
    TdxTreeListSpinColumn* FMinimum;
    TdxTreeListSpinColumn* FLead;
    TdxTreeListColumn* FPrice;
    TdxTreeListImageColumn* FCurrency;
    std::vector<std::string> FLog;
};

// Covers the spin editor from opening to storing. 123456789 exceeds the maximum of 99999999 and is
// stored as that maximum, and the focus returns from the editor to the tree after Enter.
TEST_F(TreeListEditingTest, ShowEditorOpensTheFocusedCellAndEnterStoresTheClampedValue) {
    Focus(0, FMinimum);
    FTree->ShowEditor();
    ASSERT_NE(nullptr, Editor());
    EXPECT_TRUE(dynamic_cast<TdxInplaceTreeListSpinEdit*>(Editor()));
    EXPECT_EQ(u"1", Editor()->GetEditingText());
    EXPECT_TRUE(Editor()->Focused());
    Type(u"123456789");
    Key(VK_RETURN);
    EXPECT_EQ(nullptr, Editor());
    EXPECT_EQ("99999999", FTree->VisibleRow(0)->Strings(0));
    EXPECT_EQ((std::vector<std::string>{"edited 5.00"}), FLog);
    EXPECT_TRUE(FTree->Focused());
    // Up and Down step the spin editor within the range.
    Focus(2, FLead);
    FTree->ShowEditor();
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_UP);
    Key(VK_RETURN);
    // The cell starts at 5, so two steps down and one up run 5, 4, 3, 4.
    EXPECT_EQ("4", FTree->VisibleRow(2)->Strings(1));
    Focus(2, FLead);
    FTree->ShowEditor();
    Type(u"-7");
    Key(VK_RETURN);
    // The fixture sets no minimum for this column, and -7 still ends at 0. The typed text replaces
    // the 4 in the editor instead of being appended to it.
    EXPECT_EQ("0", FTree->VisibleRow(2)->Strings(1));
}

// Esc must leave both the node and the log untouched. Had 9.99 been stored, the row would also
// have sorted to the top and visible row 1 would show 5.00.
TEST_F(TreeListEditingTest, EscRestoresWithoutOnEditedAndTabMovesOn) {
    Focus(1, FPrice);
    Key(VK_F2);
    ASSERT_NE(nullptr, Editor());
    Type(u"9.99");
    Key(VK_ESCAPE);
    EXPECT_EQ(nullptr, Editor());
    EXPECT_EQ("4.50", FTree->VisibleRow(1)->Strings(2));
    EXPECT_TRUE(FLog.empty());
    // A typed character opens the editor in place of the text; Tab commits and moves on, and
    // the immediate editor opens in the next cell.
    Type(u"4.25");
    ASSERT_NE(nullptr, Editor());
    Key(VK_TAB);
    // Visible row 1 is still the same node, because 4.25 keeps its place between 5.00 and 3.75.
    EXPECT_EQ("4.25", FTree->VisibleRow(1)->Strings(2));
    EXPECT_EQ(FCurrency->Index(), FTree->FocusedColumn());
    ASSERT_NE(nullptr, Editor());
    EXPECT_TRUE(dynamic_cast<TdxInplaceTreeListImageEdit*>(Editor()));
    Key(VK_ESCAPE);
    // One entry is expected although two editors were opened: the currency editor was left with
    // Esc and so reports nothing.
    EXPECT_EQ((std::vector<std::string>{"edited 4.25"}), FLog);
}

// The last row's 3.75 becomes 6.00, the highest price. With the descending sort it moves from
// index 2 to 0, and the other two rows shift down by one.
TEST_F(TreeListEditingTest, ACommitMovesTheRowToItsPlaceAmongTheSortedRows) {
    Focus(2, FPrice);
    FTree->ShowEditor();
    Type(u"6.00");
    Key(VK_RETURN);
    EXPECT_EQ((std::vector<std::string>{"6.00", "5.00", "4.50"}), (std::vector<std::string>{FTree->Items(0)->Strings(2), FTree->Items(1)->Strings(2), FTree->Items(2)->Strings(2)}));
}

// Walks through the drop-down list with keys and mouse. Choosing an item changes only the text in
// the editor, and the node gets the value when the edit is committed.
TEST_F(TreeListEditingTest, TheCurrencyListShowsValuesWithDescriptionsAndStoresTheChosenOne) {
    Focus(0, FCurrency);
    FTree->ShowEditor();
    auto* edit = dynamic_cast<TdxInplaceTreeListImageEdit*>(Editor());
    ASSERT_NE(nullptr, edit);
    // Alt is held around the Down key because Alt+Down opens the list. Once it is open, a plain
    // Down moves through its items.
    win::PostKey(VK_MENU, true);
    Key(VK_DOWN);
    win::PostKey(VK_MENU, false);
    Pump();
    ASSERT_TRUE(edit->DroppedDown());
    ASSERT_EQ(3u, edit->Items().size());
    EXPECT_EQ(u"Euro", edit->Items()[1].Description);
    EXPECT_EQ(0, edit->ItemIndex());  // USD, the cell's value
    EXPECT_FALSE(edit->List()->Focused());
    EXPECT_EQ(GetActiveWindow(), FForm->Handle());  // the list never activates
    Key(VK_DOWN);
    // This Enter takes item 1, EUR, into the editor and closes the list. The next Enter commits
    // the edit to the node, so two are needed.
    Key(VK_RETURN);
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(u"EUR", edit->GetEditingText());
    Key(VK_RETURN);
    EXPECT_EQ("EUR", FTree->VisibleRow(0)->Strings(3));
    // A click on an item takes it; a click outside closes the list and keeps the text.
    Focus(1, FCurrency);
    FTree->ShowEditor();
    edit = dynamic_cast<TdxInplaceTreeListImageEdit*>(Editor());
    ASSERT_NE(nullptr, edit);
    edit->DropDown();
    Pump();
    // Two item heights plus 3 pixels lands inside the third item, index 2, which is GBP.
    ClickAt(edit->List()->ClientToScreen(POINT{10, edit->List()->ItemHeight() * 2 + 3}));
    EXPECT_EQ(u"GBP", edit->GetEditingText());
    edit->DropDown();
    // The handle is kept so that the window itself can be asked for its visibility after the
    // outside click.
    const HWND listWindow = edit->List()->Handle();
    ASSERT_TRUE(IsWindowVisible(listWindow));
    // The tree is 460 by 200 and the form 500 by 300, so this point lies on the form beyond the
    // tree. The click closes the list without ending the edit, which the same editor pointer below
    // confirms.
    ClickAt(POINT{480, 280});
    EXPECT_FALSE(IsWindowVisible(listWindow));
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(edit, Editor());
    EXPECT_EQ(u"GBP", edit->GetEditingText());
}

TEST_F(TreeListEditingTest, CtrlZUndoesTheTypingInTheEditor) {
    Focus(0, FPrice);
    FTree->ShowEditor();
    // End puts the caret behind the text, so the typing is appended. Without it the typed
    // characters would replace 5.00, as the other tests rely on.
    Key(VK_END);
    Type(u"123");
    EXPECT_EQ(u"5.00123", Editor()->GetEditingText());
    // A single undo takes back all three typed characters, not just the last one.
    Ctrl('Z');
    EXPECT_EQ(u"5.00", Editor()->GetEditingText());
    Key(VK_RETURN);
    EXPECT_EQ("5.00", FTree->VisibleRow(0)->Strings(2));
}

// Tries four ways to refuse an edit against four ways to start one: ShowEditor, F2, a typed
// character and a click. The immediate editor stays on, so a single click would open the editor if
// the refusal failed.
TEST_F(TreeListEditingTest, NoEditorOpensWhereEditingIsRefusedOrTheColumnIsReadOnly) {
    struct RefuseCase {
        const char* Name;
        std::function<void()> Setup;
    };
    // Each setup switches on one refusal. The captured tree and column belong to the fixture, so
    // the setups run inside the loop and not when the table is built.
    const RefuseCase cases[] = {
        {"OnEditing refuses", [this] { FTree->OnEditing = [](TObject*, TdxTreeListNode*, bool& allow) { allow = false; }; }},
        {"read-only column", [this] { FPrice->SetReadOnly(true); }},
        {"editor disabled", [this] { FPrice->SetDisableEditor(true); }},
        {"no aoEditing", [this] { FTree->SetOptions(FTree->Options() - TdxTreeListOptions{aoEditing}); }},
    };
    for (const RefuseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Setup();
        Focus(0, FPrice);
        FTree->ShowEditor();
        EXPECT_EQ(nullptr, Editor());
        Key(VK_F2);
        EXPECT_EQ(nullptr, Editor());
        Type(u"7");
        EXPECT_EQ(nullptr, Editor());
        ClickAt(CellCentre(0, FPrice));
        EXPECT_EQ(nullptr, Editor());
        EXPECT_EQ("5.00", FTree->VisibleRow(0)->Strings(2));
        // Undoes all four setups whichever one ran, so that the next case meets one reason for
        // refusal alone. The OnEditing handler in particular would hide the cases after it.
        FTree->OnEditing = nullptr;
        FPrice->SetReadOnly(false);
        FPrice->SetDisableEditor(false);
        FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoEditing});
    }
    EXPECT_TRUE(FLog.empty());
}

// The handler refuses text that contains an x. Enter then leaves the editor open with the text as
// typed, so Backspace removes the x and the following 8 makes a value that is accepted.
TEST_F(TreeListEditingTest, AValueTheValidationRefusesKeepsTheEditorOpenAndTheOldValue) {
    FPrice->OnValidate = [](TObject*, std::u16string& value, bool& accept) { accept = value.find(u'x') == std::u16string::npos; };
    Focus(0, FPrice);
    FTree->ShowEditor();
    Type(u"x");
    Key(VK_RETURN);
    ASSERT_NE(nullptr, Editor());
    EXPECT_EQ("5.00", FTree->VisibleRow(0)->Strings(2));
    EXPECT_TRUE(FLog.empty());
    Key(VK_BACK);
    Type(u"8");
    Key(VK_RETURN);
    EXPECT_EQ(nullptr, Editor());
    // 8 is still the highest price, so the row remains first after the commit.
    EXPECT_EQ("8", FTree->Items(0)->Strings(2));
}

TEST_F(TreeListEditingTest, WithoutTheImmediateEditorOnlyAClickOnTheFocusedCellOpensIt) {
    FTree->SetOptions(FTree->Options() - TdxTreeListOptions{aoImmediateEditor});
    ClickAt(CellCentre(1, FPrice));
    EXPECT_EQ(nullptr, Editor());  // it was not focused yet
    // Moving the test clock on by a second separates the two clicks. Otherwise the second could
    // count as a double click instead of a click on a cell that already has the focus.
    FClock.Advance(1000);          // no double click
    ClickAt(CellCentre(1, FPrice));
    ASSERT_NE(nullptr, Editor());
    EXPECT_EQ(u"4.50", Editor()->GetEditingText());
    Key(VK_ESCAPE);
    // With it, the first click opens the editor.
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoImmediateEditor});
    // Again keeps the coming click from pairing with the previous one.
    FClock.Advance(1000);
    ClickAt(CellCentre(2, FMinimum));
    ASSERT_NE(nullptr, Editor());
    EXPECT_EQ(u"100", Editor()->GetEditingText());
}

// With all three lists empty, DropDown has nothing to open. Typed text that matches no value is
// not stored, so Enter leaves USD in the node.
TEST_F(TreeListEditingTest, AnImageEditorOnAColumnWithoutValuesNeitherListsNorChangesTheValue) {
    FCurrency->Values()->Clear();
    FCurrency->Descriptions()->Clear();
    FCurrency->ImageIndexes()->Clear();
    Focus(0, FCurrency);
    FTree->ShowEditor();
    auto* edit = dynamic_cast<TdxInplaceDropDownEdit*>(Editor());
    ASSERT_NE(nullptr, edit);
    edit->DropDown();
    EXPECT_FALSE(edit->DroppedDown());
    Type(u"x");
    Key(VK_RETURN);
    EXPECT_EQ("USD", FTree->VisibleRow(0)->Strings(3));
}

// ---- Check cells ----

class TreeListCheckTest : public TreeListTest {
protected:
    // One True and one False row let both directions of a toggle be seen. The handler logs the row
    // name with the text after the change and checks that the event names the check column.
    TreeListCheckTest() {
        AddColumn("Name", 100);
        FActive = static_cast<TdxTreeListCheckColumn*>(AddColumn("Activated", 56, TdxTreeListCheckColumn::Class));
        FTree->SetOptions(TdxTreeListOptions{aoEditing, aoImmediateEditor});
        AddRow({"a", "True"});
        AddRow({"b", "False"});
        FTree->OnToggleClick = [this](TObject*, TdxTreeListNode* node, TdxTreeListColumn* column, const std::string& text) {
            EXPECT_EQ(FActive, column);
            FToggles.push_back(node->Strings(0) + "=" + text);
        };
        ShowForm();
        FTree->SetFocus();
        Pump();
    }
    // The handler writes to FToggles, which is destroyed before the base class, so it is removed
    // from the tree first.
    ~TreeListCheckTest() override { FTree->OnToggleClick = nullptr; }
    // The middle of the cell is where the check glyph lies. A point near the cell's edge would hit
    // the cell but not the box.
    POINT CheckPoint(int row) {
        const RECT r = FTree->CellRect(FTree->VisibleRow(row), FActive);
        return FTree->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    TdxTreeListCheckColumn* FActive;
    std::vector<std::string> FToggles;
};

// The click also focuses the cell, which is why Space then flips the same row back to True.
// ShowEditor on the check cell opens nothing, as the toggle is its way of editing.
TEST_F(TreeListCheckTest, AClickOrSpaceFlipsTheCellWithOneToggleClickAndNoEditor) {
    ClickAt(CheckPoint(0));
    EXPECT_EQ("False", FTree->Items(0)->Strings(1));
    EXPECT_EQ((std::vector<std::string>{"a=False"}), FToggles);
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
    Key(VK_SPACE);
    EXPECT_EQ("True", FTree->Items(0)->Strings(1));
    EXPECT_EQ((std::vector<std::string>{"a=False", "a=True"}), FToggles);
    FTree->ShowEditor();
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
}

// Tests the two refusals one after the other: the read-only flag is cleared before OnEditing
// starts to refuse. Both must stop the change as well as the event.
TEST_F(TreeListCheckTest, AReadOnlyCheckColumnOrARefusingGridDoesNothing) {
    FActive->SetReadOnly(true);
    ClickAt(CheckPoint(1));
    Key(VK_SPACE);
    EXPECT_EQ("False", FTree->Items(1)->Strings(1));
    FActive->SetReadOnly(false);
    FTree->OnEditing = [](TObject*, TdxTreeListNode*, bool& allow) { allow = false; };
    ClickAt(CheckPoint(1));
    EXPECT_EQ("False", FTree->Items(1)->Strings(1));
    EXPECT_TRUE(FToggles.empty());
}

// ---- The library's editors ----

TEST_F(TreeListCheckTest, WideEditingTakesTheRegisteredEditorAndAnEmptySlotKeepsTheOwn) {
    FTree->SetOptions(TdxTreeListOptions{aoEditing});
    FTree->SetFocusedNode(FTree->Items(0));
    FTree->SetFocusedColumn(0);
    // Counts the calls of the registered factory, which shows whether an editor came from it or
    // from the column itself.
    int made = 0;
    SetWideInplaceEditor(wekText, [&](TComponent* owner) {
        ++made;
        return new TdxInplaceEdit(owner);
    });
    FTree->ShowEditor();
    EXPECT_EQ(0, made);  // EnableUnicodeSupport is off
    EXPECT_TRUE(dynamic_cast<TdxInplaceTreeListTextEdit*>(FTree->InplaceEditor()));
    // The open editor must be closed before the next ShowEditor, so that a new one is made under
    // the changed setting.
    FTree->CancelEditor();
    FTree->SetEnableUnicodeSupport(true);
    FTree->ShowEditor();
    EXPECT_EQ(1, made);
    EXPECT_FALSE(dynamic_cast<TdxInplaceTreeListTextEdit*>(FTree->InplaceEditor()));
    FTree->CancelEditor();
    // Null empties the slot, after which the column's own editor returns even with Unicode support
    // on. It also removes the factory, which holds a reference to the local counter.
    SetWideInplaceEditor(wekText, nullptr);
    FTree->ShowEditor();
    EXPECT_TRUE(dynamic_cast<TdxInplaceTreeListTextEdit*>(FTree->InplaceEditor()));
    FTree->CancelEditor();
}

class TreeListPickTest : public TreeListTest {};

// Covers sorting, lookup and paging in a long pick list, first ignoring case and then respecting
// it.
TEST_F(TreeListPickTest, ThePickListSortsTenThousandItemsAsTheColumnSaysAndTakesTheChosenOne) {
    auto* pick = static_cast<TdxTreeListPickColumn*>(AddColumn("Pick", 150, TdxTreeListPickColumn::Class));
    pick->Items()->BeginUpdate();
    // Items go in backwards and alternate between "item" and "Item", so the expected order can
    // only come from sorting. Adding 100000 gives all numbers six digits, which makes text order
    // equal to number order.
    for (int i = 9999; i >= 0; --i) pick->Items()->Add((i % 2 ? "item " : "Item ") + std::to_string(100000 + i));
    pick->Items()->EndUpdate();
    pick->SetItemsSorted(true);
    FTree->SetOptions(TdxTreeListOptions{aoEditing});
    AddRow({"ITEM 100005"});
    ShowForm();
    FTree->SetFocus();
    FTree->SetFocusedNode(FTree->Items(0));
    FTree->SetFocusedColumn(0);
    FTree->ShowEditor();
    auto* edit = dynamic_cast<TdxInplaceTreeListPickEdit*>(FTree->InplaceEditor());
    ASSERT_NE(nullptr, edit);
    ASSERT_EQ(10000u, edit->Items().size());
    EXPECT_EQ(u"Item 100000", edit->Items()[0].Value);  // sorted ignoring case
    // A sort by character codes would place all the "Item" entries first, and index 1 would then
    // be "Item 100002".
    EXPECT_EQ(u"item 100001", edit->Items()[1].Value);
    Key(VK_F4);
    ASSERT_TRUE(edit->DroppedDown());
    EXPECT_EQ(5, edit->ItemIndex());  // the cell's text found ignoring case
    EXPECT_EQ(TdxInplaceDropDownEdit::DropDownRows * edit->List()->ItemHeight() + 2, edit->List()->Height());
    // Page Down moves eight items on, from index 5 to 13. 13 is odd, hence the lower-case "item
    // 100013" below.
    Key(VK_NEXT);
    Key(VK_RETURN);
    EXPECT_EQ(u"item 100013", edit->GetEditingText());
    Key(VK_RETURN);
    EXPECT_EQ("item 100013", FTree->Items(0)->Strings(0));
    // Case-sensitive lookups find no item for another case.
    pick->SetCaseSensitive(true);
    // Puts back the text that was found at index 5 before. Under case-sensitive lookup it matches
    // nothing, and the list still opens with no item chosen.
    FTree->Items(0)->SetStrings(0, "ITEM 100005");
    FTree->ShowEditor();
    edit = dynamic_cast<TdxInplaceTreeListPickEdit*>(FTree->InplaceEditor());
    ASSERT_NE(nullptr, edit);
    edit->DropDown();
    EXPECT_EQ(-1, edit->ItemIndex());
    Key(VK_ESCAPE);  // closes the list
    EXPECT_NE(nullptr, FTree->InplaceEditor());
    Key(VK_ESCAPE);  // ends the edit
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
}

}  // namespace
