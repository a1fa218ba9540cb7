/*
 * Drives a list box with scripted mouse, wheel and key input and checks the current row, the
 * selection, the scroll position and the number of clicks. A test fills the list, shows the form
 * and hands Run a script of commands separated by line breaks; Row and Below supply the
 * coordinates. Where a state in the middle of a script matters, Note is set first and runs at each
 * test-note. The list and its counters belong to the fixture, so tests reset the counters before
 * the part they measure.
 */
#include "rtl/xp/XPLists.h"

#include "platform/vcl/StdCtrls.h"
#include "tests/rtl/xp/MouseTakenAway.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// A list at (10, 10) of the form whose item area is 160 pixels high in rows of 16 (ten rows),
// driven by the presenter's scripts. Row N's middle is at y = 16 N + 8 of the list's client area.
class ListInputTest : public XPScriptedFormTest {
protected:
    ListInputTest() {
        FList = new TXPListBox(FForm);
        FList->SetName("List");
        FList->SetParent(FForm);
        FList->SetBounds(10, 10, 164, 164);
        // With this style SetItemHeight fixes the rows at 16 pixels whatever the font, and Row and
        // Below depend on that. The test that changes the style asks RowHeight instead.
        FList->SetStyle(lbOwnerDrawFixed);
        FList->SetItemHeight(16);
        FList->OnClick = [this](TObject*) { ++FClicks; };
        FList->OnClickCheck = [this](TObject*) { ++FCheckClicks; };
    }
    void Fill(int count) {
        TStringsUpdate update(FList->Items());
        for (int i = 0; i < count; ++i)
            FList->Items().Add("Row " + std::to_string(i));
    }
    void Fill(const std::vector<std::string>& texts) {
        for (const auto& t : texts)
            FList->Items().Add(t);
    }
    // Row 3, for example, gives "30 56", from 16 * 3 + 8.
    static std::string Row(int n) { return "30 " + std::to_string(16 * n + 8); }
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (int i = 0; i < FList->Count(); ++i)
            if (FList->IsSelected(i)) rows.push_back(i);
        return rows;
    }
    // The form's point below the list's item area by that many pixels.
    std::string Below(int pixels) const {
        // One pixel below is y = 160, the first line outside the rows, hence the - 1. The point
        // goes through screen coordinates because the script moves over the form, not over the
        // list.
        const POINT p = FList->ClientToScreen(POINT{30, 160 + pixels - 1});
        const POINT f = FForm->ScreenToClient(p);
        return std::to_string(f.x) + " " + std::to_string(f.y);
    }
    TXPListBox* FList;
    int FClicks = 0;
    int FCheckClicks = 0;
};

TEST_F(ListInputTest, AClickMakesTheRowCurrentAndTheOnlySelectedOneWithOneClickOnRelease) {
    Fill(20);
    ShowForm();
    FClicks = 0;
    // The note falls between press and release: the row is current already, but OnClick has not
    // run yet.
    Note = [&] {
        EXPECT_EQ(3, FList->ItemIndex());
        EXPECT_EQ(0, FClicks);
    };
    Run("press List " + Row(3) + "\ntest-note\nrelease List");
    EXPECT_EQ(1, FClicks);
    EXPECT_EQ((std::vector<int>{3}), SelectedRows());
    EXPECT_TRUE(FList->Focused());
}

TEST_F(ListInputTest, ShiftExtendsAndCtrlTogglesAnExtendedSelection) {
    FList->SetMultiSelect(true);
    Fill(20);
    ShowForm();
    // The plain click sets the anchor, and the click with Shift selects from there to its own row.
    // Ctrl then takes row 3 out and leaves the others alone.
    Run("click List " + Row(2) + "\nkeydown Shift\nclick List " + Row(5) + "\nkeyup Shift");
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), SelectedRows());
    EXPECT_EQ(5, FList->ItemIndex());
    Run("keydown Ctrl\nclick List " + Row(3) + "\nkeyup Ctrl");
    EXPECT_EQ((std::vector<int>{2, 4, 5}), SelectedRows());
    // A plain click starts again.
    Run("click List " + Row(7));
    EXPECT_EQ((std::vector<int>{7}), SelectedRows());
}

TEST_F(ListInputTest, WithoutExtendedSelectEveryClickInvertsItsRow) {
    FList->SetMultiSelect(true);
    FList->SetExtendedSelect(false);
    Fill(20);
    ShowForm();
    // Row 2 is clicked twice and ends unselected, which leaves 4 and 6.
    Run("click List " + Row(2) + "\nclick List " + Row(4) + "\nclick List " + Row(2) + "\nclick List " + Row(6));
    EXPECT_EQ((std::vector<int>{4, 6}), SelectedRows());
}

TEST_F(ListInputTest, ADragDownAndBackLeavesTheRowsBetweenPressAndPointer) {
    FList->SetMultiSelect(true);
    Fill(20);
    ShowForm();
    // The pointer goes as far as row 6 and returns to 4, so rows 5 and 6 must lose the selection
    // they had gained.
    Run("press List " + Row(2) + "\nmove List " + Row(4) + "\nmove List " + Row(6) + "\nmove List " + Row(5) +
        "\nmove List " + Row(4) + "\nrelease List " + Row(4));
    EXPECT_EQ((std::vector<int>{2, 3, 4}), SelectedRows());
    EXPECT_EQ(4, FList->ItemIndex());
    // In single selection the drag moves the one selected row.
    FList->SetMultiSelect(false);
    Run("press List " + Row(1) + "\nmove List " + Row(5) + "\nrelease List " + Row(5));
    EXPECT_EQ((std::vector<int>{5}), SelectedRows());
}

TEST_F(ListInputTest, ADragBelowTheRowsScrollsFasterTheFartherThePointer) {
    Fill(100);
    ShowForm();
    struct Case {
        int Below;
        int Interval;
        int Rows;
    } cases[] = {{120, 25, 8}, {80, 75, 5}, {30, 300, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Below);
        // Every case starts from the top, where row 9 is the last of the ten visible rows.
        FList->SetTopIndex(0);
        std::vector<std::pair<int, int>> seen;  // current row and top row at each note
        Note = [&] { seen.emplace_back(FList->ItemIndex(), FList->TopIndex()); };
        // With 30 pixels nothing has moved after 299 ms. At 300 ms the current row is 11 and the
        // top row 2, at 600 ms they are 13 and 4. After the release a whole second changes nothing
        // more.
        Run("press List " + Row(9) + "\nmove TestForm " + Below(c.Below) + "\ntest-note\nadvance " +
            std::to_string(c.Interval - 1) + "\ntest-note\nadvance 1\ntest-note\nadvance " + std::to_string(c.Interval) +
            "\ntest-note\nrelease TestForm " + Below(c.Below) + "\nadvance 1000\ntest-note");
        const std::vector<std::pair<int, int>> expected{
            {9, 0}, {9, 0}, {9 + c.Rows, c.Rows}, {9 + 2 * c.Rows, 2 * c.Rows}, {9 + 2 * c.Rows, 2 * c.Rows}};
        EXPECT_EQ(expected, seen);
    }
}

// A modal form (it cancels the mode) or a menu (it takes the capture) taking the mouse during a
// drag below the rows ends it: nothing scrolls on, and a later move with no button held selects
// nothing.
TEST_F(ListInputTest, ADragEndsWhenTheMouseIsTakenAway) {
    Fill(100);
    ShowForm();
    const std::vector<velmora::xp::test::TMouseTaking> ways = velmora::xp::test::WaysTheMouseIsTaken(FForm->Handle());
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        FList->SetTopIndex(0);
        std::vector<std::pair<int, int>> seen;  // current row and top row at each note
        int notes = 0;
        Note = [&] {
            // Only the first note takes the mouse away; the second one just records what came of
            // it.
            if (notes++ == 0) way.Take();
            seen.emplace_back(FList->ItemIndex(), FList->TopIndex());
        };
        // The wait of 1000 ms is longer than the 300 ms between steps at this distance, so a timer
        // still running would show in the second note.
        Run("press List " + Row(3) + "\nmove TestForm " + Below(30) + "\ntest-note\nadvance 1000\nmove List " + Row(6) +
            "\ntest-note");
        // Any capture still held is given up, so that the next way starts with the mouse free.
        ReleaseCapture();
        EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 0}, {3, 0}}), seen);
        EXPECT_EQ((std::vector<int>{3}), SelectedRows());
    }
}

TEST_F(ListInputTest, ArrowsAndPagesMoveTheCurrentRowWithinTheList) {
    Fill(30);
    ShowForm();
    Run("focus List");
    // With no current row the first arrow key chooses row 0, even Up, and this counts as one
    // click.
    FList->SetItemIndex(-1);
    FClicks = 0;
    Run("key Up");
    EXPECT_EQ(0, FList->ItemIndex());
    EXPECT_EQ(1, FClicks);
    struct Case {
        const char* Keys;
        int Index;
        int Top;
    } cases[] = {
        {"PageDown", 9, 0},   {"PageDown", 18, 9}, {"Down", 19, 10}, {"PageUp", 10, 10}, {"End", 29, 20},
        {"Down", 29, 20},     {"Right", 29, 20},   {"Home", 0, 0},   {"Up", 0, 0},       {"Left", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        Run(std::string("key ") + c.Keys);
        EXPECT_EQ(c.Index, FList->ItemIndex());
        EXPECT_EQ(c.Top, FList->TopIndex());
        EXPECT_EQ((std::vector<int>{c.Index}), SelectedRows());
    }
    // The six changes lead to 9, 18, 19, 10, 29 and 0; keys pressed at either end change nothing
    // and do not click.
    EXPECT_EQ(1 + 6, FClicks);  // one per change of the current row
}

TEST_F(ListInputTest, ShiftWithArrowsExtendsFromTheAnchorAndClicksOncePerKey) {
    FList->SetMultiSelect(true);
    Fill(30);
    ShowForm();
    Run("click List " + Row(3));
    FClicks = 0;
    Run("keydown Shift\nkey Down Down\nkeyup Shift");
    EXPECT_EQ((std::vector<int>{3, 4, 5}), SelectedRows());
    EXPECT_EQ(2, FClicks);
    // The anchor stays at 3 while the current row goes from 5 to 2, so the selection turns over to
    // the other side of the anchor.
    Run("keydown Shift\nkey Up Up Up\nkeyup Shift");
    EXPECT_EQ((std::vector<int>{2, 3}), SelectedRows());
    Run("key Down");
    EXPECT_EQ((std::vector<int>{3}), SelectedRows());
}

TEST_F(ListInputTest, TypingSearchesFromTheCurrentItemAndStartsAgainAfterAPause) {
    Fill(std::vector<std::string>{"apple", "banana", "avocado", "abacus", "cherry", "Abbey"});
    ShowForm();
    Run("focus List");
    FList->SetItemIndex(0);
    FClicks = 0;
    // The cases build on each other: the current row and the typed text carry over, so their order
    // matters.
    struct Case {
        const char* Script;
        int Index;
    } cases[] = {
        {"type a", 2},              // the next item with a, after the current one
        {"type b", 3},              // "ab" after avocado: abacus
        {"advance 500\ntype a", 5},  // a pause: a new search from abacus, ASCII case ignored
        {"advance 500\ntype a", 0},  // round from the end
        {"advance 100\ntype x", 2},  // "ax" matches nothing, so the shorter "a" from apple on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        Run(c.Script);
        EXPECT_EQ(c.Index, FList->ItemIndex());
    }
    EXPECT_EQ(5, FClicks);  // one per typed letter that found an item
    // The text keeps the x although only its first letter found an item.
    EXPECT_EQ(u"ax", FList->SearchText());
}

// Exposes the key handlers' result: a key left non-zero passes on.
class TKeyList : public TXPListBox {
public:
    using TXPListBox::TXPListBox;
    char16_t Press(char16_t key) {
        KeyPress(key);
        return key;
    }
};

TEST_F(ListInputTest, AnUnknownLetterIsSwallowedWhileEnterAndEscPassOn) {
    auto* list = new TKeyList(FForm);
    list->SetParent(FForm);
    list->SetBounds(180, 10, 100, 100);
    for (const char* s : {"one", "two", "three"})
        list->Items().Add(s);
    ShowForm();
    list->SetItemIndex(1);
    int clicks = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    // Zero means that the list used up the key, although no item starts with z. The current row
    // stays and no click is reported.
    EXPECT_EQ(0, list->Press(u'z'));
    EXPECT_EQ(1, list->ItemIndex());
    EXPECT_EQ(0, clicks);
    EXPECT_EQ(u'\r', list->Press(u'\r'));
    EXPECT_EQ(27, list->Press(27));
    EXPECT_EQ(u'\b', list->Press(u'\b'));
    // An emptied search text returns to the first item with one click.
    clicks = 0;
    // The pause ends the earlier search, so that t is looked up by itself.
    Run("advance 1000");
    EXPECT_EQ(0, list->Press(u't'));
    EXPECT_EQ(2, list->ItemIndex());  // "three" follows "two"
    EXPECT_EQ(1, clicks);
    // Backspace empties the search text and still passes on, unlike a letter.
    EXPECT_EQ(u'\b', list->Press(u'\b'));
    EXPECT_EQ(0, list->ItemIndex());
    EXPECT_EQ(2, clicks);
    // Enter reaches the form's default button.
    auto* ok = new TButton(FForm);
    ok->SetParent(FForm);
    ok->SetBounds(180, 150, 60, 24);
    ok->SetDefault(true);
    int pressed = 0;
    ok->OnClick = [&](TObject*) { ++pressed; };
    // The list must have the focus, so that Enter arrives there first and gets to the button only
    // because the list lets it through.
    list->SetFocus();
    Run("key Enter");
    EXPECT_EQ(1, pressed);
}

TEST_F(ListInputTest, AClickInTheCheckColumnCyclesTheStateWithoutMovingTheCurrentRow) {
    FList->SetStyle(lbStandard);
    FList->SetUseCheckBoxes(true);
    FList->SetAllowGrayed(true);
    Fill(10);
    ShowForm();
    FList->SetItemIndex(0);
    FClicks = FCheckClicks = 0;
    const int row = FList->RowHeight();
    // x = 5 lies in the check column and y in the middle of row 2; a row height of 16 would give 2
    // * 16 + 8 = 40.
    const std::string check = "5 " + std::to_string(2 * row + row / 2);
    struct Case {
        // Row 2 starts unchecked, so the fourth click brings it back to the state after the first.
        TCheckBoxState State;
    } cases[] = {{cbGrayed}, {cbChecked}, {cbUnchecked}, {cbGrayed}};
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        Run("click List " + check);
        EXPECT_EQ(c.State, FList->GetState(2));
        EXPECT_EQ(n, FCheckClicks);
        EXPECT_EQ(n, FClicks);
        EXPECT_EQ(0, FList->ItemIndex());
    }
    // Without AllowGrayed an unchecked box becomes checked; Space toggles the current one.
    FList->SetAllowGrayed(false);
    FList->SetState(4, cbUnchecked);
    Run("click List 5 " + std::to_string(4 * row + row / 2));
    EXPECT_EQ(cbChecked, FList->GetState(4));
    // Space works on the current row, which is still 0, and not on row 4 that was clicked last.
    Run("key Space");
    EXPECT_TRUE(FList->IsChecked(0));
}

TEST_F(ListInputTest, TheWheelScrollsByTheSystemLinesAndWithCtrlByAPage) {
    Fill(40);
    ShowForm();
    // One notch scrolls three lines. The pointer stays over the third visible row, which is now
    // row 3 + 2 = 5, and DragIndex follows without a mouse move.
    Run("focus List\nmove List " + Row(2) + "\nwheel List -1");
    EXPECT_EQ(3, FList->TopIndex());
    EXPECT_EQ(5, FList->DragIndex());
    Run("wheel List -2");
    EXPECT_EQ(9, FList->TopIndex());
    // A page is nine rows, one fewer than are visible, so the top goes from 9 to 18.
    Run("keydown Ctrl\nwheel List -1\nkeyup Ctrl");
    EXPECT_EQ(18, FList->TopIndex());
    // Ten notches would be 30 lines up, but scrolling stops at the first row.
    Run("wheel List 10");
    EXPECT_EQ(0, FList->TopIndex());
}

TEST_F(ListInputTest, TheWindowTextIsTheCurrentItemAndSettingItChoosesOne) {
    Fill(std::vector<std::string>{"Red", "Green", "Blue"});
    ShowForm();
    FList->SetItemIndex(1);
    // There is room for three characters and the terminating zero, so the text is cut to "Gre"
    // while the length asked for separately is still 5.
    char16_t buffer[4];
    EXPECT_EQ(5, GetWindowTextLengthW(FList->Handle()));
    EXPECT_EQ(3, GetWindowTextW(FList->Handle(), buffer, 4));
    EXPECT_EQ(u"Gre", std::u16string(buffer));
    // Items are matched without regard to case. A text that matches none leaves no current row,
    // and the window text is then empty.
    SetWindowTextW(FList->Handle(), u"blue");
    EXPECT_EQ(2, FList->ItemIndex());
    SetWindowTextW(FList->Handle(), u"Purple");
    EXPECT_EQ(-1, FList->ItemIndex());
    EXPECT_EQ(0, GetWindowTextLengthW(FList->Handle()));
}

TEST_F(ListInputTest, ItemAtPosAnswersRowsAboveAndBelowThePage) {
    Fill(30);
    ShowForm();
    FList->SetTopIndex(5);
    // Row 5 is at the top, so y = 159 gives 5 + 9 = 14. With Outside false one row beyond the page
    // is still answered: 170 gives 15, but 176 is a row farther and gives -1. With Outside true
    // the distance does not matter here: 280 gives 5 + 17 = 22.
    struct Case {
        POINT At;
        bool Outside;
        int Index;
    } cases[] = {
        {{10, 0}, false, 5},     {{10, 159}, false, 14}, {{10, 170}, false, 15}, {{10, 176}, false, -1},
        {{10, -1}, false, 4},    {{10, -40}, true, 3},   {{10, 280}, true, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.At.y);
        EXPECT_EQ(c.Index, FList->ItemAtPos(c.At, c.Outside));
    }
}

}  // namespace
