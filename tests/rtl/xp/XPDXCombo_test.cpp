/*
 * Drives the tree list's pick editor through posted keys and mouse clicks and checks its settings,
 * its list's place and size, its button and the text it stores. The inherited fixture supplies the
 * shown grid; each test that needs an editor opens one on a cell, acts on it, and reads either the
 * editor or the node's string. An editor takes over the column's settings as it opens, so tests
 * cancel it before changing the column and opening again. The button face is drawn straight into a
 * bitmap instead.
 */
#include "rtl/xp/XPDXCombo.h"

#include "platform/gdi/Gdi.h"
#include "platform/vcl/Graphics.h"
#include "tests/rtl/xp/XPDXTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::xp::test;

class XPDXComboTest : public XPDXTest {
protected:
    XPDXComboTest() {
        // Mixed case and out of order on purpose: sorting without regard to case gives amber,
        // Blue, Cyan, green, which differs from the order of adding.
        for (const char* item : {"Cyan", "amber", "Blue", "green"}) FPick->Items()->Add(item);
    }
    TdxInplaceTreeListPickEditW* OpenPick(int row = 0) {
        // Null when no editor came up or the slot holds another class, so callers assert before
        // they use it.
        return dynamic_cast<TdxInplaceTreeListPickEditW*>(Open(row, FPick));
    }
    // Alt goes down before the Down key and up after it, so the key arrives with Alt held and
    // opens the list. Down alone on a closed list chooses an item instead.
    void AltDown() {
        win::PostKey(VK_MENU, true);
        Key(VK_DOWN);
        win::PostKey(VK_MENU, false);
        Pump();
    }
    static std::vector<std::string> Items(TXPCustomComboBox& combo) {
        std::vector<std::string> out;
        for (int i = 0; i < combo.GetItems().Count(); ++i) out.push_back(combo.GetItems().Strings(i));
        return out;
    }
};

TEST_F(XPDXComboTest, APickColumnHandsItsItemsSortingCaseRuleAndRows) {
    FPick->SetItemsSorted(true);
    FPick->SetCaseSensitive(false);
    FPick->SetDropDownRows(3);
    TdxInplaceTreeListPickEditW* combo = OpenPick();
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ((std::vector<std::string>{"amber", "Blue", "Cyan", "green"}), Items(*combo));
    EXPECT_FALSE(combo->CaseSensitive());
    EXPECT_EQ(3, combo->DropDownCount());
    EXPECT_EQ(csDropDown, combo->Style());
    EXPECT_TRUE(combo->AutoComplete());
    EXPECT_FALSE(combo->AutoDropDown());
    EXPECT_FALSE(combo->ShowButton2());
    FTree->CancelEditor();
    // Unsorted: the items in the column's order, a new one last.
    FPick->SetItemsSorted(false);
    // Sorting reordered the column's own items, and turning it off does not bring the old order
    // back, so amber still leads and only Aqua is out of place.
    FPick->Items()->Add("Aqua");
    FPick->SetCaseSensitive(true);
    combo = OpenPick();
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ((std::vector<std::string>{"amber", "Blue", "Cyan", "green", "Aqua"}), Items(*combo));
    EXPECT_TRUE(combo->CaseSensitive());
    // A drop-down (image) column hands only the common settings.
    FTree->CancelEditor();
    FImage->Values()->Add("x");
    auto* dropDown = dynamic_cast<TdxInplaceTreeListDropDownEditW*>(Open(0, FImage));
    ASSERT_NE(nullptr, dropDown);
    // The column has one value, yet the editor's list is empty: the values are not handed over as
    // items.
    EXPECT_EQ(0, dropDown->GetItems().Count());
}

TEST_F(XPDXComboTest, TheListOpensAtTheBottomLeftCornerMovedUpAndIsSizedForTheItems) {
    TdxInplaceTreeListPickEditW* combo = OpenPick();
    ASSERT_NE(nullptr, combo);
    AltDown();
    ASSERT_TRUE(combo->DroppedDown());
    const POINT corner = combo->ClientToScreen(POINT{0, combo->Height()});
    RECT list;
    GetWindowRect(combo->ListBox()->Handle(), &list);
    EXPECT_EQ(corner.x, list.left);
    EXPECT_EQ(corner.y - (GetSystemMetrics(SM_CYEDGE) + 1), list.top);
    // Pins the offset to a number: the edge is 2 pixels here, so the list starts 3 pixels above
    // the combo box's bottom.
    EXPECT_EQ(3, GetSystemMetrics(SM_CYEDGE) + 1);
    // Short items: the combo box's width, then 8 more.
    EXPECT_EQ(combo->Width() + 8, list.right - list.left);
    combo->SetDroppedDown(false);
    // A very long item: 400, then 8 more.
    FTree->CancelEditor();
    // Two hundred wide letters go far past the limit, so the width checked is 400 + 8 = 408 and
    // not the text's own.
    FPick->Items()->Add(std::string(200, 'W'));
    combo = OpenPick();
    ASSERT_NE(nullptr, combo);
    AltDown();
    ASSERT_TRUE(combo->DroppedDown());
    GetWindowRect(combo->ListBox()->Handle(), &list);
    EXPECT_EQ(408, list.right - list.left);
    combo->SetDroppedDown(false);
}

TEST_F(XPDXComboTest, TheMainButtonsTriangleSitsCentredAndMovesWhenPressed) {
    struct Case {
        bool Pressed;
        std::vector<POINT> Inside;
        std::vector<POINT> Outside;
    };
    // Raised, the top row runs from x 4 to 12 at y 6 and each row below loses a pixel at either
    // end, down to the tip at (8, 10); hence (4, 7) is already outside. Pressed, the whole shape
    // moves one pixel right and down, so the tip is at (9, 11).
    const Case cases[] = {
        {false, {{4, 6}, {12, 6}, {8, 10}, {8, 8}}, {{3, 6}, {13, 6}, {8, 11}, {4, 7}}},
        {true, {{5, 7}, {13, 7}, {9, 11}}, {{4, 6}, {14, 7}, {9, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pressed ? "pressed" : "raised");
        TBitmap bitmap(17, 19);
        DrawXPDXComboButtonFace(bitmap.Canvas().Handle(), RECT{0, 0, 17, 19}, c.Pressed);
        const COLORREF text = GetSysColor(COLOR_BTNTEXT);
        for (POINT p : c.Inside) EXPECT_EQ(text, ColorToRGB(bitmap.Canvas().Pixel(p.x, p.y))) << p.x << "," << p.y;
        for (POINT p : c.Outside) EXPECT_NE(text, ColorToRGB(bitmap.Canvas().Pixel(p.x, p.y))) << p.x << "," << p.y;
        // The one-pixel column of button face at the left.
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ColorToRGB(bitmap.Canvas().Pixel(0, 9)));
    }
}

TEST_F(XPDXComboTest, TheButtonTogglesTheListAndEnterAcceptsTheChosenItem) {
    TdxInplaceTreeListPickEditW* combo = OpenPick();
    ASSERT_NE(nullptr, combo);
    Click(combo->Button());
    ASSERT_TRUE(combo->DroppedDown());
    Click(combo->Button());
    EXPECT_FALSE(combo->DroppedDown()) << "a click on the button of an open list closes it, and it stays closed";
    AltDown();
    ASSERT_TRUE(combo->DroppedDown());
    // Nothing is chosen at first, so the first Down lands on Cyan and the second on amber, in the
    // column's unsorted order.
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(u"amber", combo->GetEditingText());
    ASSERT_EQ(combo, FTree->InplaceEditor()) << "Enter in the list does not end the edit";
    // The first Enter only closed the list; this one, with the list closed, stores the text in the
    // node.
    Key(VK_RETURN);
    EXPECT_EQ("amber", FTree->Items(0)->Strings(FPick->Index()));
}

TEST_F(XPDXComboTest, AClickOutsideClosesTheListAndKeepsTheText) {
    TdxInplaceTreeListPickEditW* combo = OpenPick();
    ASSERT_NE(nullptr, combo);
    Type(u"Bl");
    EXPECT_EQ(u"Blue", combo->GetEditingText()) << "typing completes from the items";
    AltDown();
    ASSERT_TRUE(combo->DroppedDown());
    // The form is borderless at the screen's origin, so this point lies inside its 500 x 300 area
    // but outside the 480 x 200 grid.
    win::PostMouseButton(win::TMouseButton::Left, true, POINT{490, 290});
    win::PostMouseButton(win::TMouseButton::Left, false, POINT{490, 290});
    Pump();
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(u"Blue", combo->GetEditingText());
}

TEST_F(XPDXComboTest, UpAndDownChooseItemsWhileTheListIsClosedAndCtrlEnterDoesNothing) {
    TdxInplaceTreeListPickEditW* combo = OpenPick(0);
    ASSERT_NE(nullptr, combo);
    Type(u"green");
    win::PostKey(VK_CONTROL, true);
    Key(VK_RETURN);
    win::PostKey(VK_CONTROL, false);
    Pump();
    ASSERT_EQ(combo, FTree->InplaceEditor()) << "Ctrl+Enter clicks the hidden second button, nothing else";
    EXPECT_EQ(u"green", combo->GetEditingText());
    // Items in the column's order: Cyan, amber, Blue, green. The list stays closed, the row stays,
    // and each step selects the whole text.
    struct Step {
        WORD Key;
        const char16_t* Text;
    };
    // From green, the last item, Down has nowhere to go and stays. Three Ups reach Cyan, a fourth
    // stays there, and Down moves on to amber: the choice stops at both ends and does not wrap.
    const Step steps[] = {{VK_DOWN, u"green"}, {VK_UP, u"Blue"}, {VK_UP, u"amber"},
                          {VK_UP, u"Cyan"},    {VK_UP, u"Cyan"}, {VK_DOWN, u"amber"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Key == VK_UP ? "Up" : "Down");
        Key(step.Key);
        ASSERT_EQ(combo, FTree->InplaceEditor());
        EXPECT_FALSE(combo->DroppedDown());
        EXPECT_EQ(step.Text, combo->GetEditingText());
        EXPECT_EQ(0, combo->SelStart());
        EXPECT_EQ(int(std::u16string(step.Text).size()), combo->SelLength());
        EXPECT_EQ(FTree->Items(0), FTree->FocusedNode());
    }
    // Enter stores the chosen item in the row it was chosen for.
    Key(VK_RETURN);
    // The six steps ended on amber, and the focused row never moved, so the first node is the one
    // that receives it.
    EXPECT_EQ("amber", FTree->Items(0)->Strings(FPick->Index()));
    EXPECT_EQ(FTree->Items(0), FTree->FocusedNode());
}

}  // namespace
