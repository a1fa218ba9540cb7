/*
 * Checks a list box control through its calls, through scripted clicks and keys, and through
 * pixels read from the composed screen. The fixture puts a list on the inherited form; a test then
 * sets properties, fills it and compares indexes, bar states and geometry. Programmatic changes
 * are told from a user's selection by a click counter that the fixture's handler raises. Tests
 * that read pixels pump messages after their last change, so that painting is done by then. The
 * closing test also switches the global look between two captures and has to rebuild its lists for
 * the second.
 */
#include "rtl/xp/XPLists.h"

#include "platform/rtl/Unicode.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/FormReader.h"
#include "platform/win/WindowSystem.h"
#include "platform/win/Modules.h"
#include "tests/rtl/xp/XPScriptedForm.h"
#include "tests/support/PictureCompare.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// A list box at (10, 10) whose item area is 160 pixels high (a frame of 2 in the emulated look).
class ListBoxTest : public XPScriptedFormTest {
protected:
    explicit ListBoxTest(bool emulated = true) : XPScriptedFormTest(emulated) {}
    // The form owns the list, so tests do not free it. The default 124 by 164 less a frame of 2 on
    // every side leaves 120 by 160 for items. A test that assigns its own OnClick takes the list
    // out of FClicks.
    TXPListBox* AddList(int width = 124, int height = 164, const char* name = "List") {
        auto* list = new TXPListBox(FForm);
        list->SetName(name);
        list->SetParent(FForm);
        list->SetBounds(10, 10, width, height);
        list->OnClick = [this](TObject*) { ++FClicks; };
        return list;
    }
    // Rows of 16 pixels through the owner-drawn style, so the geometry does not hang on the font.
    static void FixedRows(TCustomXPListBox* list) {
        list->SetStyle(lbOwnerDrawFixed);
        list->SetItemHeight(16);
    }
    static void Fill(TCustomXPListBox* list, int count, const std::string& prefix = "Item ") {
        // The update lasts until the function returns, so the items arrive as one change. Its end
        // may pick a current item, which adding outside an update does at the first item instead.
        TStringsUpdate update(list->Items());
        for (int i = 0; i < count; ++i)
            list->Items().Add(prefix + std::to_string(i));
    }
    int FClicks = 0;
};

TEST_F(ListBoxTest, ASortedInsertionKeepsTheCurrentItemWithoutAClick) {
    auto* list = AddList();
    list->SetSorted(true);
    ShowForm();
    list->Items().Add("b");
    EXPECT_EQ(0, list->ItemIndex());
    list->Items().Add("a");
    // "a" sorts in front of "b", so the index goes from 0 to 1 while the item stays the same.
    EXPECT_EQ(1, list->ItemIndex());
    EXPECT_EQ("b", list->Items()[list->ItemIndex()]);
    EXPECT_TRUE(list->IsSelected(1));
    EXPECT_FALSE(list->IsSelected(0));
    EXPECT_EQ(0, FClicks);
    // Equal texts: the current item is the one it was, not the first of its text.
    list->Items().Add("b");
    // The list is now a, b, b with the second b current. Another a in front makes that item 3;
    // looking the text up again would stop at the first b, at 2.
    list->SetItemIndex(2);
    list->Items().Add("a");
    EXPECT_EQ(3, list->ItemIndex());
}

TEST_F(ListBoxTest, AlphaNumericSortingOrdersTheNumbersInsideTexts) {
    struct Case {
        bool AlphaNumeric;
        std::vector<std::string> Order;
    } cases[] = {
        {true, {"Item 1", "Item 2", "Item 10"}},
        {false, {"Item 1", "Item 10", "Item 2"}},
    };
    auto* list = AddList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.AlphaNumeric);
        // Sorting is off while the items go in, so they stand in the order added and
        // SetSorted(true) has to order items already present.
        list->SetSorted(false);
        list->Clear();
        for (const char* s : {"Item 2", "Item 10", "Item 1"})
            list->Items().Add(s);
        list->SetAlphaNumericSorting(c.AlphaNumeric);
        list->SetSorted(true);
        std::vector<std::string> got;
        for (int i = 0; i < list->Count(); ++i)
            got.push_back(list->Items()[i]);
        EXPECT_EQ(c.Order, got);
    }
    // Switching the comparison re-sorts a sorted list.
    list->SetAlphaNumericSorting(true);
    // The last case left the order 1, 10, 2, so this index held "Item 2" before the switch.
    EXPECT_EQ("Item 10", list->Items()[2]);
}

TEST_F(ListBoxTest, TheVerticalBarComesWithMoreItemsThanRowsAndNarrowsTheRows) {
    auto* list = AddList();
    FixedRows(list);
    ShowForm();
    EXPECT_EQ(10, list->VisibleCount());
    Fill(list, 3);
    EXPECT_FALSE(list->VertBar()->Visible());
    EXPECT_EQ(120, list->ItemsWidth());
    list->Clear();
    Fill(list, 30);
    EXPECT_TRUE(list->VertBar()->Visible());
    EXPECT_TRUE(list->Corner()->Visible());
    EXPECT_EQ(120 - list->VertBar()->Width(), list->ItemsWidth());
    // A page is one row less than the ten that fit, so one row stays in sight from page to page.
    EXPECT_EQ(9, list->VertBar()->LargeChange());
    // Removing items one by one outside an update takes the bar away again.
    while (list->Count() > 10)
        list->Items().Delete(list->Count() - 1);
    EXPECT_FALSE(list->VertBar()->Visible());
    EXPECT_EQ(120, list->ItemsWidth());
}

// A forced bar shows even when all items fit. The page step must then be 1, not 0 or a value
// wrapped round in the unsigned 16-bit type, while 30 items over ten rows give the usual 9.
TEST_F(ListBoxTest, APageClickOnAForcedBarMovesAtLeastOneRow) {
    struct Case {
        int Items;
        uint16_t LargeChange;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {30, 9}};
    auto* list = AddList();
    FixedRows(list);
    list->SetScrollBars(pssVertical);
    ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Items);
        list->Clear();
        Fill(list, c.Items);
        ASSERT_TRUE(list->VertBar()->Visible());
        EXPECT_EQ(c.LargeChange, list->VertBar()->LargeChange());
        list->VertBar()->ScrollBy(scPageDown);
        // The last possible top leaves the final ten items in view: 20 for 30 items, and 0 when
        // ten or fewer exist.
        EXPECT_LE(list->VertBar()->Position(), std::max(0, c.Items - 10));
    }
}

TEST_F(ListBoxTest, CheckBoxesInTheEmulatedLookTakeAFifteenPixelColumn) {
    auto* list = AddList();
    list->SetUseCheckBoxes(true);
    Fill(list, 5);
    ShowForm();
    EXPECT_GE(list->RowHeight(), 16);
    EXPECT_EQ(15, list->GetCheckWidth());
    EXPECT_EQ(15, list->GetItemRect(2).left);
    EXPECT_EQ(0, list->GetCheckRect(2).left);
    // The content width counts the check column.
    int widest = 0;
    for (int i = 0; i < list->Count(); ++i)
        widest = std::max(widest, list->MeasureItemText(i));
    // The 4 is the text's margin and the 15 the check column, both added once to the widest text.
    EXPECT_EQ(widest + 4 + 15, list->ContentWidth());
}

TEST_F(ListBoxTest, DeletingAndClearingMoveTheCurrentItemWithoutAClick) {
    auto* list = AddList();
    ShowForm();
    Fill(list, 5);
    list->SetItemIndex(4);
    FClicks = 0;
    list->Items().Delete(4);
    // The deleted item was the last of five, so the current index falls back to the new last one,
    // 3.
    EXPECT_EQ(3, list->ItemIndex());
    EXPECT_EQ(0, FClicks);
    list->Clear();
    EXPECT_EQ(-1, list->ItemIndex());
    EXPECT_EQ(0, list->TopIndex());
    list->Items().Add("first");
    list->Items().Add("second");
    EXPECT_EQ(0, list->ItemIndex());
    EXPECT_EQ(0, FClicks);
    // The end of an update picks the first item when there is none.
    list->Clear();
    Fill(list, 3);
    EXPECT_EQ(0, list->ItemIndex());
}

TEST_F(ListBoxTest, ColumnsPageByColumnsAndKeepTheTopOnAColumnStart) {
    // The 85 pixels are four rows of 16, the frame's 4 and the bar's 17. Less the frame, the width
    // is 240, which three columns share at 80 each.
    auto* list = AddList(244, 64 + 4 + 17);  // four rows above an always shown horizontal bar
    FixedRows(list);
    list->SetScrollBars(pssHorizontal);
    list->SetColumns(3);
    Fill(list, 10);
    ShowForm();
    EXPECT_EQ(4, list->RowsPerColumn());
    EXPECT_EQ(12, list->VisibleCount());
    EXPECT_EQ(3, list->GetColumnCount());
    EXPECT_FALSE(list->VertBar()->Visible());
    const int width = list->GetItemWidth();
    EXPECT_EQ(240 / 3, width);
    // Items run down a column first: 9 / 4 gives column 2 and the remainder gives row 1, hence x =
    // 160 and y = 16.
    EXPECT_EQ((POINT{2 * width, 16}), list->GetItemPos(9));
    EXPECT_EQ(9, list->ItemAtPos(POINT{2 * width + 5, 20}, false));
    list->Clear();
    Fill(list, 30);  // eight columns
    // Paging moves one column less than the three in view. Two columns of four items put the top
    // at 8.
    EXPECT_EQ(2, list->HorzBar()->LargeChange());
    list->HorzBar()->ScrollBy(scPageDown);
    EXPECT_EQ(8, list->TopIndex());
    // With eight columns and three in view, the last top column is the fifth counted from 0, so
    // the top index ends at 5 * 4 = 20. Values between column starts, such as 13, must land on a
    // multiple of four.
    for (int wanted : {5, 13, 19, 100, -3}) {
        list->SetTopIndex(wanted);
        EXPECT_EQ(0, list->TopIndex() % 4) << wanted;
        EXPECT_LE(list->TopIndex(), 20) << wanted;
    }
    // Automatic bars: three columns for ten items need none.
    list->SetScrollBars(pssAuto);
    list->Clear();
    Fill(list, 10);
    EXPECT_FALSE(list->BottomPanel()->Visible());
}

TEST_F(ListBoxTest, TheContentWidthFollowsItemsAsTheyComeAndGo) {
    auto* list = AddList();
    ShowForm();
    // Recomputes the width from scratch, as a check on the value the list keeps while items
    // change. Empty texts count as 0, so a list without any text still has the margin of 4.
    auto widest = [&] {
        int w = 0;
        for (int i = 0; i < list->Count(); ++i)
            if (!list->Items()[i].empty()) w = std::max(w, list->MeasureItemText(i));
        return w + 4;
    };
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        const int what = int(random() % 5);
        const std::string text(random() % 40, char('a' + random() % 26));
        // Adding is twice as likely as any other single action, so the list tends to grow. An
        // empty list takes this branch too, which keeps the later remainders from dividing by
        // zero.
        if (what <= 1 || list->Count() == 0) {
            list->Items().Add(text);
        } else if (what == 2) {
            list->Items().Put(int(random() % list->Count()), text);
        } else if (what == 3) {
            list->Items().Delete(int(random() % list->Count()));
        } else {
            list->Items().Insert(int(random() % list->Count()), text);
        }
        ASSERT_EQ(widest(), list->ContentWidth()) << "step " << step;
    }
    EXPECT_EQ(list->ItemsWidth() < list->ContentWidth(), list->BottomPanel()->Visible());
}

TEST_F(ListBoxTest, BadIndexesSizesAndHandlersThatDeleteItemsAreHarmless) {
    auto* list = AddList();
    ShowForm();
    Fill(list, 20);
    // With 20 items the valid indexes are 0 to 19, so 20 is the first one past the end. The
    // extremes would overflow in careless index arithmetic.
    for (int i : {-100, -1, 20, 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(i);
        list->SetSelected(i, true);
        list->SetChecked(i, true);
        list->SetState(i, cbGrayed);
        EXPECT_FALSE(list->IsSelected(i));
        EXPECT_EQ(cbUnchecked, list->GetState(i));
        list->InvalidateItem(i);
        list->SetTopIndex(i);
        EXPECT_GE(list->TopIndex(), 0);
    }
    // Setting the current item differs from the calls above: too high an index is clamped to the
    // last item, and a negative one means no current item.
    list->SetItemIndex(1000);
    EXPECT_EQ(19, list->ItemIndex());
    list->SetItemIndex(-5);
    EXPECT_EQ(-1, list->ItemIndex());
    list->SetItemHeight(0);
    list->SetStyle(lbOwnerDrawFixed);
    EXPECT_EQ(1, list->RowHeight());
    list->SetStyle(lbStandard);
    // This count is beyond the signed 32-bit range, and the width divided by it is 0, so the
    // column width has a floor of 1.
    list->SetColumns(4000000000u);
    list->Repaint();
    EXPECT_EQ(1, list->GetItemWidth());
    list->SetColumns(0);
    list->Items().Add(std::string(10000, 'w'));
    list->Repaint();
    EXPECT_GT(list->ContentWidth(), 10000);
    // Handlers that delete items while the list works.
    list->OnClick = [&](TObject*) {
        if (list->Count() > 0) list->Items().Delete(0);
    };
    list->OnSelectionChanged = [&](TObject*) {
        if (list->Count() > 5) list->Items().Delete(list->Count() - 1);
    };
    list->OnDrawItem = [&](TWinControl*, int, RECT, TOwnerDrawState) {
        if (list->Count() > 2) list->Items().Delete(list->Count() - 1);
    };
    Run("click List 60 20\nkey Down Down End");
    list->SetStyle(lbOwnerDrawFixed);
    list->Repaint();
    Run("click List 60 40\nkey Home");
    // This also holds for an emptied list, where both sides are -1.
    EXPECT_LE(list->ItemIndex(), list->Count() - 1);
}

TEST_F(ListBoxTest, AHundredThousandItemsFillAndScroll) {
    auto* list = AddList();
    ShowForm();
    Fill(list, 100000);
    EXPECT_EQ(100000, list->Count());
    list->SetItemIndex(99999);
    // The last item sits on the bottom row; with ten rows in view the top would be 99990. That is
    // above 65535, so neither the top nor the bar position may be cut to 16 bits.
    EXPECT_EQ(99999 - list->VisibleCount() + 1, list->TopIndex());
    EXPECT_EQ(list->TopIndex(), list->VertBar()->Position());
    Run("key Home");
    EXPECT_EQ(0, list->TopIndex());
}

TEST_F(ListBoxTest, TheFormReaderMakesAListFromItsText) {
    // The holder has no owner, so the test frees it at the end, and the list read into it goes
    // with it.
    auto* holder = Create<TForm>(nullptr, TCustomForm::TNew{});
    ReadComponentFromText(holder, R"(object Holder: TForm
  Left = 0
  Top = 0
  Width = 200
  Height = 200
  object Choices: TXPListBox
    Left = 8
    Top = 8
    Width = 150
    Height = 120
    AllowGrayed = True
    AlphaNumericSorting = False
    Columns = 2
    ExtendedSelect = False
    ItemHeight = 20
    Items.Strings = (
      'One'
      'Two'
      'Three')
    MultiSelect = True
    ScrollBars = pssBoth
    Style = lbOwnerDrawFixed
    UseCheckBoxes = True
  end
end
)",
                          "Holder.dfm");
    auto* list = dynamic_cast<TXPListBox*>(holder->FindComponent("Choices"));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(3, list->Count());
    EXPECT_EQ("Three", list->Items()[2]);
    EXPECT_TRUE(list->AllowGrayed());
    EXPECT_FALSE(list->AlphaNumericSorting());
    EXPECT_EQ(2u, list->Columns());
    EXPECT_FALSE(list->ExtendedSelect());
    EXPECT_EQ(20, list->ItemHeight());
    EXPECT_TRUE(list->MultiSelect());
    EXPECT_EQ(pssBoth, list->ScrollBars());
    EXPECT_EQ(lbOwnerDrawFixed, list->Style());
    EXPECT_TRUE(list->UseCheckBoxes());
    holder->Free();
}

TEST_F(ListBoxTest, ScriptsListTheItemsAndSelectOneAsAClickWould) {
    auto* list = AddList();
    list->SetMultiSelect(true);
    Fill(list, 5);
    ShowForm();
    // Item 3 is selected beforehand to show that choosing item 2 replaces the selection even in a
    // multi-select list, and the counter is reset so that the one click expected is the script's.
    list->SetSelected(3, true);
    FClicks = 0;
    Run("select List \"Item 2\"");
    EXPECT_EQ(2, list->ItemIndex());
    EXPECT_TRUE(list->IsSelected(2));
    EXPECT_FALSE(list->IsSelected(3));
    EXPECT_EQ(1, FClicks);
    std::vector<std::string> items;
    std::string error;
    ASSERT_TRUE(vcl::ListItems(*list, items, error)) << error;
    EXPECT_EQ(5u, items.size());
    EXPECT_EQ("Item 4", items[4]);
    EXPECT_FALSE(vcl::ChooseItem(*list, "Item 9", error));
    EXPECT_EQ("no item Item 9 in List", error);
}

// ---- Pictures ----

TEST_F(ListBoxTest, TheSingleFrameIsABlueLineOutsideAWindowColouredOne) {
    auto* list = AddList();
    Fill(list, 3);
    ShowForm();
    EXPECT_EQ((POINT{2, 2}), (POINT{list->ClientOrigin().x - 10 - FForm->ClientOrigin().x,
                                    list->ClientOrigin().y - 10 - FForm->ClientOrigin().y}));
    const POINT origin = FForm->ClientToScreen(POINT{10, 10});
    Pump();
    // A COLORREF keeps blue in its high byte, so this is red 0x7F, green 0x9D, blue 0xB9. The two
    // points are opposite corners: 123 and 163 are the last pixels of a 124 by 164 box.
    EXPECT_EQ(COLORREF(0xB99D7F), ScreenPixel(origin.x, origin.y));
    EXPECT_EQ(COLORREF(0xB99D7F), ScreenPixel(origin.x + 123, origin.y + 163));
    EXPECT_EQ(ColorToRGB(XPPalette.WindowColor), ScreenPixel(origin.x + 1, origin.y + 1));
}

TEST_F(ListBoxTest, ADisabledListPaintsRowsLightWithShadowTextAndSelectedOnesTheOtherWay) {
    auto* list = AddList();
    list->SetMultiSelect(true);  // so that the first item added is not selected with the current one
    for (const char* s : {"MMMMMMMM", "MMMMMMMM", "MMMMMMMM"})
        list->Items().Add(s);
    list->SetSelected(1, true);
    ShowForm();
    list->SetEnabled(false);
    const int row = list->RowHeight();
    Pump();
    const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
    const POINT origin = list->ClientToScreen(POINT{0, 0});
    // Tallies the colours in the first 80 pixels of a row. The checks below want the background on
    // more than 60 of the 80 columns' worth and over ten pixels of text colour, so the exact glyph
    // shapes do not matter.
    auto colours = [&](int index) {
        std::map<COLORREF, int> seen;
        for (int x = 0; x < 80; ++x)
            for (int y = index * row; y < (index + 1) * row; ++y)
                ++seen[screen.ColorAt(origin.x + x, origin.y + y)];
        return seen;
    };
    const auto plain = colours(0), selected = colours(1);
    const COLORREF light = ColorToRGB(XPPalette.LightColor), shadow = ColorToRGB(XPPalette.ShadowColor);
    EXPECT_GT(plain.count(light) ? plain.at(light) : 0, 60 * row);
    EXPECT_GT(plain.count(shadow) ? plain.at(shadow) : 0, 10);  // the text
    EXPECT_GT(selected.count(shadow) ? selected.at(shadow) : 0, 60 * row);
    EXPECT_GT(selected.count(light) ? selected.at(light) : 0, 10);
}

// Both looks side by side, with check boxes, a selection, columns and a bar.
class ListBoxPictureTest : public ListBoxTest {};

TEST_F(ListBoxPictureTest, ListsInBothLooksMatchTheirReviewedPicture) {
    auto* checks = new TXPListBox(FForm);
    checks->SetParent(FForm);
    checks->SetBounds(10, 10, 140, 120);
    checks->SetUseCheckBoxes(true);
    checks->SetAllowGrayed(true);
    Fill(checks, 12, "Choice ");
    checks->SetState(0, cbChecked);
    checks->SetState(1, cbGrayed);
    auto* columns = new TXPListBox(FForm);
    columns->SetParent(FForm);
    columns->SetBounds(10, 140, 140, 90);
    columns->SetColumns(2);
    columns->SetMultiSelect(true);
    Fill(columns, 14, "Col ");
    columns->SetSelected(3, true);
    columns->SetSelected(4, true);
    ShowForm();
    checks->SetItemIndex(2);
    checks->SetFocus();
    TBitmap picture(320, 240);
    const gdi::TPixelAccess target = gdi::BitmapPixels(picture.Handle());
    for (int half = 0; half < 2; ++half) {
        if (half == 1) {
            // The palette follows UseLuna only once it is updated, and both windows are recreated
            // so that the right half is drawn from lists set up under the classic look.
            UseLuna = false;
            UpdateXPPalette();
            checks->RecreateWnd();
            columns->RecreateWnd();
            FForm->Invalidate();
        }
        Pump();
        const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
        // Copies the top left 160 by 240 pixels of the screen, where both lists lie, into the left
        // half first and then 160 pixels further right.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 160; ++x) target.Row(y)[160 * half + x] = screen.At(x, y);
    }
    EXPECT_TRUE(velmora::test::MatchesGolden(picture.Handle(), "xp/lists.png"));
}

}  // namespace
