/*
 * Checks the radio group and the group box as live controls on a form: layout, choice of items,
 * clicks, reading from form text, and painting. A test builds its controls as children of the
 * fixture's FForm, shows the form and then either calls setters or sends script lines through Run,
 * which also checks pixels. Results are read from the controls' properties, from the painted
 * colours or from FClicks, the count shared by all groups that AddGroup makes. GroupTest runs with
 * the emulated look and ClassicGroupTest without it. The form is lime, so a lime pixel shows where
 * a control has left the ground free.
 */
#include "rtl/xp/XPGroups.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/xp/XPUtils.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <cstdio>
#include <string>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// Builds one script line, ended by its own newline so that several can be joined with +.
// ColorToRGB turns a system colour into its real value first, and clLime at (50, 30) of Box gives
// "pixel Box 50 30 $0000FF00".
std::string PixelLine(const std::string& name, int x, int y, TColor color) {
    char text[32];
    std::snprintf(text, sizeof text, " $%08X\n", unsigned(ColorToRGB(color)));
    return "pixel " + name + " " + std::to_string(x) + " " + std::to_string(y) + text;
}

// Measures the full line height, ascent plus descent, on the screen's DC and so without any
// control's window. This lets a test compare a layout with the font independently of the control.
int CellHeight(TFont& font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Handle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The font belongs to the TFont, so it is taken out of the DC before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

class GroupTest : public XPScriptedFormTest {
protected:
    explicit GroupTest(bool emulatedLook = true) : XPScriptedFormTest(emulatedLook) { FForm->SetColor(clLime); }
    // The form owns the group, so a test need not free it.
    TXPRadioGroup* AddGroup(RECT bounds, int items) {
        auto* group = new TXPRadioGroup(FForm);
        group->SetName("Group");
        group->SetParent(FForm);
        group->SetBoundsRect(bounds);
        for (int i = 0; i < items; ++i) group->Items().Add("Item " + std::to_string(i));
        // Attached after the items are in, so that filling the group cannot add to the count.
        group->OnClick = [this](TObject*) { ++FClicks; };
        return group;
    }
    int FClicks = 0;
};

class ClassicGroupTest : public GroupTest {
protected:
    ClassicGroupTest() : GroupTest(false) {}
};

TEST_F(GroupTest, ButtonsFillColumnsTopToBottomInRowsSharingTheHeight) {
    struct Case {
        int Items, Columns;
        int Index;
        RECT Expected;
    };
    // 200 x 100 with a 13-pixel font: 82 pixels share the rows.
    const Case cases[] = {
        {4, 1, 0, {8, 15, 198, 35}},    // rows of 20, the spare 2 split above
        {4, 1, 3, {8, 75, 198, 95}},
        {5, 2, 2, {8, 68, 103, 95}},    // three rows of 27 in the first column
        {5, 2, 3, {103, 14, 198, 41}},  // items 3 and 4 start the second column
        {5, 2, 4, {103, 41, 198, 68}},
    };
    ShowForm();
    // The rows begin at 14. Five items in two columns need three rows of 82 / 3 = 27, so item 2
    // starts at 14 + 2 x 27 = 68. The columns begin at 8 and share 200 - 10 = 190 pixels, 95 each,
    // which puts the second one at 103.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Items) + " in " + std::to_string(c.Columns) + ", item " + std::to_string(c.Index));
        TXPRadioGroup* group = AddGroup(RECT{0, 0, 200, 100}, c.Items);
        // A positive height sets the whole cell, and the expected numbers hold just for a cell of
        // 13 pixels. The assertion below therefore stops the test if the font found has another
        // height.
        group->Font().SetHeight(13);
        ASSERT_EQ(13, CellHeight(group->Font()));
        group->SetColumns(c.Columns);
        ASSERT_EQ(c.Items, group->ButtonCount());
        TXPGroupButton* b = group->Buttons(c.Index);
        EXPECT_TRUE(b->Visible());
        EXPECT_EQ(c.Expected.left, b->Left());
        EXPECT_EQ(c.Expected.top, b->Top());
        EXPECT_EQ(c.Expected.right - c.Expected.left, b->Width());
        EXPECT_EQ(c.Expected.bottom - c.Expected.top, b->Height());
        // Freed at once, since the next case adds another group under the same name to the same
        // form.
        group->Free();
    }
}

TEST_F(GroupTest, AGroupTooSmallForItsFontGetsEmptyRowsNotNegativeOnes) {
    ShowForm();
    // These bounds are lower than the caption's line or have no area at all, so taking the caption
    // and the borders off leaves less than nothing for the rows.
    for (RECT bounds : {RECT{0, 0, 200, 10}, RECT{0, 0, 1, 1}, RECT{0, 0, 0, 0}}) {
        TXPRadioGroup* group = AddGroup(bounds, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(group->Buttons(i)->Height(), 0);
            EXPECT_GE(group->Buttons(i)->Width(), 0);
        }
        group->Free();
    }
}

TEST_F(GroupTest, ItemIndexIsClampedAndSetByCodeClicksOnce) {
    ShowForm();
    TXPRadioGroup* group = AddGroup(RECT{0, 0, 200, 100}, 3);
    // An index of 5 comes down to 2, the last of three items, and counts as one click. Setting 2
    // again is no change and gives none.
    group->SetItemIndex(5);
    EXPECT_EQ(2, group->ItemIndex());
    EXPECT_TRUE(group->Buttons(2)->Checked());
    EXPECT_EQ(1, FClicks);
    group->SetItemIndex(2);
    EXPECT_EQ(1, FClicks);
    group->SetItemIndex(0);
    EXPECT_EQ(2, FClicks);
    EXPECT_FALSE(group->Buttons(2)->Checked());
    // A negative index becomes -1, which means no choice: all buttons are unchecked and the count
    // stays at 2.
    group->SetItemIndex(-5);
    EXPECT_EQ(-1, group->ItemIndex());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(group->Buttons(i)->Checked());
    EXPECT_EQ(2, FClicks);
}

TEST_F(GroupTest, ClickingAButtonChoosesItsItemAndTellsTheParent) {
    ShowForm();
    TXPRadioGroup* group = AddGroup(RECT{0, 0, 200, 100}, 3);
    int changed = 0;
    auto old = FForm->WindowProc;
    // The wrapper counts just the notices that name this group and passes all messages on, as the
    // form would stop working without its former procedure.
    FForm->WindowProc = [&](TMessage& m) {
        if (m.Msg == CM_CHANGED && m.LParam == reinterpret_cast<LPARAM>(group)) ++changed;
        old(m);
    };
    TXPGroupButton* second = group->Buttons(1);
    // The middle of the second button, in the group's own coordinates.
    const int y = second->Top() + second->Height() / 2;
    Run("click Group 20 " + std::to_string(y) + "\n");
    EXPECT_EQ(1, group->ItemIndex());
    EXPECT_EQ(1, FClicks);
    EXPECT_EQ(1, changed);
    // Clicking the checked one again changes nothing.
    Run("click Group 20 " + std::to_string(y) + "\n");
    EXPECT_EQ(1, FClicks);
    // The wrapper refers to local variables of this test, so it must be gone before they are.
    FForm->WindowProc = old;
}

TEST_F(GroupTest, DeletingItemsLowersTheIndexAndRebuildsTheButtons) {
    ShowForm();
    TXPRadioGroup* group = AddGroup(RECT{0, 0, 200, 100}, 3);
    group->SetItemIndex(2);
    // The chosen item itself is deleted, so the choice moves to the new last one, from 2 to 1. The
    // buttons are fetched anew after each change rather than kept in a pointer.
    group->Items().Delete(2);
    EXPECT_EQ(2, group->ButtonCount());
    EXPECT_EQ(1, group->ItemIndex());
    EXPECT_TRUE(group->Buttons(1)->Checked());
    EXPECT_EQ("Item 1", group->Buttons(1)->Caption());
    group->Items().Clear();
    EXPECT_EQ(0, group->ButtonCount());
    EXPECT_EQ(-1, group->ItemIndex());
}

TEST_F(GroupTest, ColumnsStayBetweenOneAndSixteen) {
    // No owner, parent or window is needed here, as just the stored number is checked.
    TXPRadioGroup group(nullptr);
    for (auto [set, expected] : {std::pair{0, 1}, {20, 16}, {-3, 1}, {16, 16}, {3, 3}}) {
        group.SetColumns(set);
        EXPECT_EQ(expected, group.Columns()) << set;
    }
}

TEST_F(GroupTest, AGroupReadFromAFormChecksItsItemWithoutAClick) {
    // ItemIndex stands before Items.Strings, so the index arrives while the group is still empty.
    // It has to be kept until the items are read; limited at once, it would end as -1.
    const char* text = R"(object TestGroups: TForm
  object Scope: TXPRadioGroup
    Left = 8
    Top = 8
    Width = 200
    Height = 100
    ItemIndex = 1
    Items.Strings = (
      'Whole file'
      'Selected text'
      'All files')
  end
  object Origin: TXPRadioGroup
    Left = 8
    Top = 120
    ItemIndex = 9
    Items.Strings = (
      'From cursor'
      'Entire scope')
  end
end
)";
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    int clicks = 0;
    ReadComponentFromText(form, text, "TestGroups.dfm");
    auto* scope = form->Find<TXPRadioGroup>("Scope");
    scope->OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(1, scope->ItemIndex());
    ASSERT_EQ(3, scope->ButtonCount());
    EXPECT_TRUE(scope->Buttons(1)->Checked());
    EXPECT_FALSE(scope->Buttons(0)->Checked());
    EXPECT_EQ(0, clicks);
    // An index beyond the items comes down to the last one.
    auto* origin = form->Find<TXPRadioGroup>("Origin");
    EXPECT_EQ(1, origin->ItemIndex());
    EXPECT_TRUE(origin->Buttons(1)->Checked());
    form->Free();
}

// A box inside a frame being read has no window yet: it still lays its children out below its
// caption, as it does once it has one.
TEST_F(GroupTest, ABoxWithoutAWindowAlignsItsChildrenBelowItsCaption) {
    auto* box = new TXPGroupBox(FForm);
    box->SetCaption("Security");
    box->SetBoundsRect(RECT{0, 0, 200, 100});
    auto* inner = new TPanel(FForm);
    inner->SetParent(box);
    inner->SetAlign(alClient);
    // The assertion makes sure that the first layout really is done without a window; otherwise
    // both halves of the test would measure the same case.
    ASSERT_FALSE(box->HandleAllocated());
    box->Realign();
    EXPECT_FALSE(box->HandleAllocated()) << "measuring the caption makes no window";
    const RECT without = inner->BoundsRect();
    // The children begin 2 pixels below the caption's line, whose height is measured here apart
    // from the box.
    EXPECT_EQ(without.top, CellHeight(box->Font()) + 2);
    box->SetParent(FForm);
    ShowForm();
    // The same layout again, now with a window, must give the same rectangle, or a child would
    // move when its form appears.
    box->Realign();
    EXPECT_EQ(inner->BoundsRect(), without);
}

TEST_F(GroupTest, ScriptsChooseAnItemByItsText) {
    ShowForm();
    TXPRadioGroup* group = AddGroup(RECT{0, 0, 200, 100}, 3);
    Run("select Group \"Item 1\"\n");
    EXPECT_EQ(1, group->ItemIndex());
    EXPECT_EQ(1, FClicks);
    // This script is meant to fail, so it is run directly, where its return value and its error
    // text can be read.
    std::istringstream lines("select Group Nothing\n");
    velmora::backend::TPresenterScript script(lines, "test");
    std::string errors;
    EXPECT_NE(0, script.Run(errors));
    EXPECT_NE(std::string::npos, errors.find("no item Nothing in Group")) << errors;
}

TEST_F(GroupTest, DisablingTheGroupDisablesItsButtons) {
    ShowForm();
    TXPRadioGroup* group = AddGroup(RECT{0, 0, 200, 100}, 3);
    group->SetEnabled(false);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(group->Buttons(i)->Enabled());
    group->SetEnabled(true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(group->Buttons(i)->Enabled());
}

TEST_F(ClassicGroupTest, TheClassicFrameOfAnEmptyCaptionStartsAtTheTopEdge) {
    ShowForm();
    auto* box = new TXPGroupBox(FForm);
    box->SetName("Box");
    box->SetParent(FForm);
    box->SetBounds(10, 10, 100, 60);
    box->SetCaption("");
    // The frame is two outlines shifted by one pixel: the shadow runs from (0, 0) to (98, 58) and
    // the highlight from (1, 1) to (99, 59). The middle stays lime, as the box does not fill it.
    Run(PixelLine("Box", 0, 0, clBtnShadow) + PixelLine("Box", 1, 1, clBtnHighlight) +
        PixelLine("Box", 98, 58, clBtnShadow) + PixelLine("Box", 99, 59, clBtnHighlight) +
        PixelLine("Box", 50, 30, clLime));
    // With a caption the frame runs at half its height and leaves a gap around the text.
    box->SetCaption("Access");
    // The canvas gets the box's font first, or the extent below would belong to another font.
    box->Canvas().Font().Assign(&box->Font());
    const SIZE text = box->Canvas().TextExtent("Access");
    // The caption starts at 8. Two pixels past its end the line is still interrupted, and six
    // pixels past it the frame has begun again.
    Run(PixelLine("Box", 0, text.cy / 2 + 5, clBtnShadow) + PixelLine("Box", 2, text.cy / 2, clBtnShadow) +
        PixelLine("Box", 8 + text.cx + 2, text.cy / 2, clLime) +
        PixelLine("Box", 8 + text.cx + 6, text.cy / 2, clBtnShadow));
}

TEST_F(GroupTest, TheEmulatedCaptionIsBlueAndTheShadowColourWhenDisabled) {
    ShowForm();
    auto* box = new TXPGroupBox(FForm);
    box->SetName("Box");
    box->SetParent(FForm);
    box->SetBounds(10, 10, 120, 60);
    box->SetCaption("Access");
    // The caption's own columns: the frame runs on beyond them.
    box->Canvas().Font().Assign(&box->Font());
    const int captionRight = 8 + box->Canvas().TextWidth("Access");
    // Counts exact matches in the caption's columns over the first 14 rows. Pump comes first so
    // that a repaint still waiting, as after SetEnabled, is done before the pixels are read.
    auto count = [&](COLORREF wanted) {
        Pump();
        int n = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 8; x < captionRight; ++x)
                if (ClientPixel(box, x, y) == wanted) ++n;
        return n;
    };
    // A COLORREF has blue in its high byte, so 0xD54600 is blue 0xD5, green 0x46 and no red.
    EXPECT_GT(count(0xD54600), 3);
    EXPECT_EQ(0, count(ColorToRGB(XPPalette.ShadowColor)));
    box->SetEnabled(false);
    EXPECT_EQ(0, count(0xD54600));
    EXPECT_GT(count(ColorToRGB(XPPalette.ShadowColor)), 3);
    // The frame's corners are cut by two pixels.
    const int top = box->Canvas().TextHeight("0") / 2 - 1;
    // In the last column, 119, the frame is still missing at its top row and present two rows
    // below. At the lower left, row 59 is bare and row 56 has the line.
    Run(PixelLine("Box", 110, top, XPPalette.ShadowColor) + PixelLine("Box", 119, top + 2, XPPalette.ShadowColor) +
        PixelLine("Box", 119, top, clLime) + PixelLine("Box", 0, 59, clLime) + PixelLine("Box", 0, 56, XPPalette.ShadowColor));
}

TEST_F(GroupTest, TheCaptionsAcceleratorFocusesTheFirstChild) {
    auto* box = new TXPGroupBox(FForm);
    box->SetName("Box");
    box->SetParent(FForm);
    box->SetBounds(10, 10, 150, 80);
    box->SetCaption("&Access");
    auto* first = new TEdit(FForm);
    first->SetName("First");
    first->SetParent(box);
    first->SetBounds(10, 20, 60, 20);
    auto* outside = new TEdit(FForm);
    outside->SetName("Outside");
    outside->SetParent(FForm);
    outside->SetBounds(10, 120, 60, 20);
    ShowForm();
    // The focus is first put outside the box, so that it can reach the edit inside just through
    // the key.
    Run("focus Outside\nkey Alt+A\n");
    EXPECT_TRUE(first->Focused());
}

}  // namespace
