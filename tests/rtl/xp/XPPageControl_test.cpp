/*
 * Tests a page control, its tab sheets and the plain tab control beneath it. The fixtures build
 * the control in the emulated or the classic look; tests add sheets, show the form, and compare
 * tab rectangles, the active page, raised events and drawn pixels. Expected sizes are computed
 * from the measured font height and caption widths, so they hold for whatever font is in use.
 * Later parts load forms from text registered at start-up, after registering the classes that text
 * names. The help fixture writes topic files first, then opens a dialog and reads the topic out of
 * the process that F1 starts.
 */
#include "rtl/xp/XPPageControl.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/SmoothText.h"
#include "rtl/xp/XPUtils.h"
#include "tests/rtl/xp/XPScriptedForm.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

class WinXPPageControlTest : public XPScriptedFormTest {
protected:
    // The control is placed in the constructor, so a test can add sheets before or after ShowForm.
    // The form owns it, and FPages is a plain pointer that stays valid as long as the form does.
    explicit WinXPPageControlTest(bool emulated = true) : XPScriptedFormTest(emulated) {
        FForm->SetColor(clBtnFace);
        FPages = new TWinXPPageControl(FForm);
        FPages->SetName("Pages");
        FPages->SetParent(FForm);
        FPages->SetBounds(10, 10, 300, 200);
        FPages->OnChange = [this](TObject*) { ++FChanges; };
    }
    TWinXPTabSheet* AddSheet(const std::string& caption) {
        auto* sheet = new TWinXPTabSheet(FForm);
        // The name comes from the page count before the sheet joins: Sheet0, Sheet1 and so on.
        // This gives fresh names only while no sheet has been removed from among others; with
        // three sheets less one, the count of 2 would give "Sheet2" a second time.
        sheet->SetName("Sheet" + std::to_string(FPages->GetPageCount()));
        sheet->SetCaption(caption);
        sheet->SetPageControl(FPages);
        return sheet;
    }
    void AddSheets(std::initializer_list<const char*> captions) {
        for (const char* c : captions) AddSheet(c);
    }
    int TextHeight() {
        // The control's font is put on the canvas first, so the height is that of the captions and
        // not of a font left there by other drawing.
        FPages->Canvas().Font().Assign(&FPages->Font());
        return FPages->TextHeight();
    }
    TWinXPPageControl* FPages;
    int FChanges = 0;
};

// Runs the same setup with the emulated look off, for the cases where the two looks differ in
// geometry or drawing.
class ClassicWinXPPageControlTest : public WinXPPageControlTest {
protected:
    ClassicWinXPPageControlTest() : WinXPPageControlTest(false) {}
};

TEST_F(WinXPPageControlTest, WithoutTabsTheStripIsTwoHighAndHasNoScroller) {
    ShowForm();
    const RECT strip = FPages->TabsRect();
    EXPECT_EQ(0, strip.top);
    // Two pixels are what remains of the strip with no tab to show; the same height comes back
    // when every tab is hidden.
    EXPECT_EQ(2, strip.bottom);
    EXPECT_FALSE(FPages->Scroller()->Visible());
    // The pane starts one pixel above the strip's end in the emulated look; sheets sit 4 inside.
    EXPECT_EQ(1, FPages->DisplayRect().top);
    EXPECT_EQ(-1, FPages->GetActivePageIndex());
    EXPECT_EQ(-1, FPages->TabIndex());
}

TEST_F(ClassicWinXPPageControlTest, TheClassicPaneOverlapsTheStripByTwo) {
    AddSheets({"One", "Two"});
    ShowForm();
    const int h = TextHeight();
    // For a text height of 13 the strip ends at 21 and the pane begins at 19. The sheet's top is
    // then 23 and its height 200 - 19 - 8 = 173.
    EXPECT_EQ(h + 8, FPages->TabsRect().bottom);
    EXPECT_EQ(h + 8 - 2, FPages->DisplayRect().top);
    // The sheet fills the pane less 4 on every side.
    const TWinXPTabSheet* sheet = FPages->GetPage(0);
    EXPECT_EQ(4, sheet->Left());
    EXPECT_EQ(h + 8 - 2 + 4, sheet->Top());
    EXPECT_EQ(300 - 8, sheet->Width());
    EXPECT_EQ(200 - (h + 8 - 2) - 8, sheet->Height());
}

TEST_F(WinXPPageControlTest, TabsAreSizedFromTheirCaptionsAndTheSelectedOneStandsTwoHigher) {
    struct Case {
        const char* Caption;
        bool Short;  // narrower than 30: the tab is 42 wide
    };
    const Case cases[] = {{"i", true}, {"", true}, {"A rather long caption", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        while (FPages->GetPageCount() > 0) FPages->GetPage(0)->Free();
        // The caption under test goes second, because the first sheet becomes the active one and
        // its tab has the larger, selected size.
        AddSheets({"First", c.Caption});
        ShowForm();
        const int width = FPages->Canvas().TextWidth(c.Caption);
        // The caption counts as at least 30 wide and gets 12 of padding, which gives 42 for "i"
        // and for the empty caption.
        EXPECT_EQ(c.Short ? 42 : width + 12, FPages->TabWidth(1));
    }
    const int h = TextHeight();
    EXPECT_EQ(0, FPages->ActiveTab());
    const RECT selected = FPages->TabRect(0), other = FPages->TabRect(1);
    EXPECT_EQ(h + 8, FPages->TabHeight(0));
    EXPECT_EQ(h + 6, FPages->TabHeight(1));
    EXPECT_EQ(selected.top + 2, other.top);
    // The selected tab starts at the strip's left and is 6 wider; the next starts 2 in.
    EXPECT_EQ(0, selected.left);
    // TabWidth leaves out the 6 extra pixels of a selected tab. With a width of 42 the selected
    // tab covers 0 to 48 and its neighbour starts at 44, so it overlaps the neighbour by 4.
    EXPECT_EQ(FPages->TabWidth(0) + 6, selected.right);
    EXPECT_EQ(FPages->TabWidth(0) + 2, other.left);
    EXPECT_EQ(FPages->DisplayRect().top, other.bottom);
    // Selecting the second raises it instead.
    FPages->SetActivePage(FPages->GetPage(1));
    EXPECT_EQ(FPages->TabRect(0).top, FPages->TabRect(1).top + 2);
    // Smooth captions are measured as they are drawn.
    FPages->SetSmoothDraw(true);
    FPages->Canvas().Font().Assign(&FPages->Font());
    const int smooth = SmoothTextLineWidth(FPages->Canvas(), u"A rather long caption");
    // Smooth text may have another width than plain text, but the minimum of 30 and the padding of
    // 12 stay as they were.
    EXPECT_EQ(std::max(smooth, 30) + 12, FPages->TabWidth(1));
    const RECT selectedNow = FPages->TabRect(1);
    EXPECT_EQ(FPages->TabWidth(1) + 6, selectedNow.right - selectedNow.left);
}

TEST_F(WinXPPageControlTest, HidingTheActiveSheetsTabKeepsItActiveAndClosesTheGap) {
    AddSheets({"One", "Two", "Three"});
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(1));
    FChanges = 0;
    // Taken while the second tab still has its place, to show afterwards that the third moved
    // left.
    const int thirdLeft = FPages->TabRect(2).left;
    FPages->GetPage(1)->SetTabVisible(false);
    Pump();
    EXPECT_EQ(FPages->GetPage(1), FPages->ActivePage());
    EXPECT_TRUE(FPages->GetPage(1)->Visible());
    EXPECT_EQ(0, FChanges);
    EXPECT_FALSE(FPages->GetPage(1)->TabShowing());
    const RECT hidden = FPages->TabRect(1);
    EXPECT_TRUE(IsRectEmpty(&hidden));
    EXPECT_LT(FPages->TabRect(2).left, thirdLeft);
    // The first tab is not selected, so it starts 2 in from the strip's left, and the third now
    // follows directly after its width.
    EXPECT_EQ(FPages->TabWidth(0) + 2, FPages->TabRect(2).left);
    // The tab strip lists the shown tabs only.
    std::vector<std::string> items;
    std::string error;
    ASSERT_TRUE(velmora::vcl::ListItems(*FPages, items, error)) << error;
    EXPECT_EQ((std::vector<std::string>{"One", "Three"}), items);
    // The shown-tab index counts the shown tabs before the active one; it never picks a hidden tab.
    EXPECT_EQ(1, FPages->TabIndex());
    FPages->SetTabIndex(1);
    EXPECT_EQ(2, FPages->GetActivePageIndex());
    // Only two tabs are shown, so 2 is past the end and the active page stays.
    FPages->SetTabIndex(2);
    EXPECT_EQ(2, FPages->GetActivePageIndex());
    FPages->SetTabIndex(0);
    EXPECT_EQ(0, FPages->GetActivePageIndex());
    // With every tab hidden the active sheet stays.
    FPages->GetPage(0)->SetTabVisible(false);
    FPages->GetPage(2)->SetTabVisible(false);
    EXPECT_EQ(0, FPages->GetActivePageIndex());
    EXPECT_EQ(2, FPages->TabsRect().bottom);
}

TEST_F(WinXPPageControlTest, TooManyTabsShowTheScrollerAndASelectedTabScrollsWhollyIntoView) {
    for (int i = 0; i < 12; ++i) AddSheet("Sheet number " + std::to_string(i));
    ShowForm();
    TXPUpDown* scroller = FPages->Scroller();
    ASSERT_TRUE(scroller->Visible());
    const RECT strip = FPages->TabsRect();
    // The scroller's two buttons are squares with a side of the strip's height less 4. For a text
    // height of 13 that is 21 - 4 = 17, so the scroller is 34 wide and starts at 266.
    const int a = strip.bottom - strip.top - 4;
    EXPECT_EQ(300 - 2 * a, scroller->Left());
    EXPECT_EQ(strip.top + 1, scroller->Top());
    EXPECT_EQ(2 * a, scroller->Width());
    EXPECT_EQ(a, scroller->Height());
    EXPECT_EQ(0, FPages->FirstVisibleTab());
    FPages->SetActivePage(FPages->GetPage(11));
    EXPECT_GT(FPages->FirstVisibleTab(), 0);
    const RECT last = FPages->TabRect(11);
    // Tabs may lie under the scroller, so being inside the control is not enough: the selected tab
    // has to end before the scroller begins.
    EXPECT_LE(last.right, scroller->Left());
    EXPECT_GE(last.left, 0);
    // Going back to the first scrolls back to it.
    FPages->SetActivePage(FPages->GetPage(0));
    EXPECT_EQ(0, FPages->FirstVisibleTab());
    // The scroller's buttons move the strip by one tab.
    scroller->DoDown();
    EXPECT_EQ(1, FPages->FirstVisibleTab());
    scroller->DoUp();
    EXPECT_EQ(0, FPages->FirstVisibleTab());
}

TEST_F(WinXPPageControlTest, CtrlTabWrapsAndShiftGoesBack) {
    AddSheets({"One", "Two", "Three"});
    auto* edit = new TEdit(FForm);
    edit->SetParent(FPages->GetPage(2));
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(2));
    FPages->SetFocus();
    Pump();
    FChanges = 0;
    // Control is held down across both Tab presses and released afterwards, so that it does not
    // stay pressed for later input.
    win::PostKey(VK_CONTROL, true);
    Key(VK_TAB);
    // From the last page, 2, the next one wraps round to 0; with Shift the step back from 0 wraps
    // to 2. These are the two changes counted at the end.
    EXPECT_EQ(0, FPages->GetActivePageIndex());
    Key(VK_TAB, true);
    EXPECT_EQ(2, FPages->GetActivePageIndex());
    win::PostKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(2, FChanges);
}

TEST_F(WinXPPageControlTest, ArrowsClicksAndAcceleratorsSelectAndARefusalKeepsTheTab) {
    AddSheets({"&One", "&Two", "T&hree"});
    ShowForm();
    FPages->SetFocus();
    Pump();
    Key(VK_RIGHT);
    EXPECT_EQ(1, FPages->GetActivePageIndex());
    Key(VK_LEFT);
    EXPECT_EQ(0, FPages->GetActivePageIndex());
    Key(VK_LEFT);  // at the first tab the arrow does nothing
    EXPECT_EQ(0, FPages->GetActivePageIndex());
    const RECT third = FPages->TabRect(2);
    // Presses and releases at the middle of the third tab, 4 below its top, which is well within
    // its rectangle.
    Run("press Pages " + std::to_string((third.left + third.right) / 2) + " " + std::to_string(third.top + 4) +
        "\nrelease Pages " + std::to_string((third.left + third.right) / 2) + " " + std::to_string(third.top + 4) +
        "\n");
    EXPECT_EQ(2, FPages->GetActivePageIndex());
    // The mark in "T&hree" makes its key h, so t belongs to "&Two" alone although both captions
    // begin with T.
    FPages->Perform(CM_DIALOGCHAR, 't', 0);
    EXPECT_EQ(1, FPages->GetActivePageIndex());
    int asked = 0;
    // The handler refuses through its reference argument. An arrow key, an accelerator and a
    // script's choice must each ask once, which makes three, and none of them may move the page or
    // raise OnChange.
    FPages->OnChanging = [&](TObject*, bool& allow) {
        ++asked;
        allow = false;
    };
    FChanges = 0;
    Key(VK_RIGHT);
    FPages->Perform(CM_DIALOGCHAR, 'o', 0);
    Run("select Pages Three\n");
    EXPECT_EQ(1, FPages->GetActivePageIndex());
    EXPECT_EQ(0, FChanges);
    EXPECT_EQ(3, asked);
}

TEST_F(WinXPPageControlTest, ContainersRefuseWhatTheyCannotHold) {
    auto* panel = new TXPExtPanel(FForm);
    // A try block is used here because the message is checked as well as the exception type. FAIL
    // ends the test if the parent is accepted.
    try {
        panel->SetParent(FPages);
        FAIL() << "the panel went in";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ("TXPExtPanel can't be inserted into TWinXPPageControl.", e.what());
    }
    auto* sheet = new TWinXPTabSheet(FForm);
    try {
        sheet->SetParent(FForm);
        FAIL() << "the sheet went in";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ("TWinXPTabSheet can be inserted only in TWinXPPageControl.", e.what());
    }
    // A plain tab control holds no sheets either; its own scroller stays.
    auto* tabs = new TWinXPCustomTabControl(FForm);
    tabs->SetParent(FForm);
    EXPECT_THROW(panel->SetParent(tabs), EInvalidOperation);
    EXPECT_EQ(tabs, tabs->Scroller()->Parent());
}

TEST_F(WinXPPageControlTest, ImagesTakeSpaceOnlyForIndicesTheListHolds) {
    TImageList images(FForm);
    images.SetWidth(16);
    images.SetHeight(16);
    TBitmap red(16, 16);
    red.Canvas().Brush().SetColor(clRed);
    red.Canvas().FillRect(RECT{0, 0, 16, 16});
    images.Add(&red, nullptr);
    images.Add(&red, nullptr);
    AddSheets({"One", "Two", "Three", "Four"});
    FPages->GetPage(0)->SetImageIndex(-1);
    FPages->GetPage(1)->SetImageIndex(1);
    // The list holds two images, so its valid indexes are 0 and 1. An index of 2 must be treated
    // like -1, with no room kept and no image reported.
    FPages->GetPage(2)->SetImageIndex(2);  // beyond the list
    FPages->GetPage(3)->SetImageIndex(0);
    ShowForm();
    // Both widths are measured without a list, to be compared once it is attached.
    const int plain0 = FPages->TabWidth(0), plain2 = FPages->TabWidth(2);
    FPages->SetImages(&images);
    EXPECT_EQ(plain0, FPages->TabWidth(0));
    EXPECT_EQ(plain2, FPages->TabWidth(2));
    // The image adds its width of 16 and a gap of 2; the 12 is the usual padding, 6 at either end.
    EXPECT_EQ(FPages->Canvas().TextWidth("Two") + 18 + 12, FPages->TabWidth(1));
    EXPECT_EQ(-1, FPages->TabImageIndex(0));
    EXPECT_EQ(1, FPages->TabImageIndex(1));
    EXPECT_EQ(-1, FPages->TabImageIndex(2));
    EXPECT_EQ(0, FPages->TabImageIndex(3));
    // The list's height counts for every tab.
    EXPECT_EQ(std::max(TextHeight(), 16) + 6, FPages->TabHeight(2));
    // Each tab draws its own sheet's image right of its caption.
    const RECT tab = FPages->TabRect(3);
    // Walks to the middle of the image: 6 of padding, the caption, the gap of 2 and half of the 16
    // pixel image. The scan down the tab then needs no knowledge of how the image is centred
    // vertically.
    const int x = tab.left + 6 + FPages->Canvas().TextWidth("Four") + 2 + 8;
    bool red_found = false;
    for (int y = tab.top; y < tab.bottom && !red_found; ++y) red_found = ClientPixel(FPages, x, y) == RGB(255, 0, 0);
    EXPECT_TRUE(red_found);
    // The list going away takes the space with it.
    FPages->SetImages(nullptr);
    EXPECT_EQ(std::max(FPages->Canvas().TextWidth("Two"), 30) + 12, FPages->TabWidth(1));
}

TEST_F(WinXPPageControlTest, TheEmulatedLookDrawsTheTabSkinsCells) {
    AddSheets({"One", "Two", "Three"});
    ShowForm();
    // The pixels are taken halfway along the top edges, away from the corners and clear of the few
    // pixels where neighbouring tabs overlap.
    const RECT selected = FPages->TabRect(0), other = FPages->TabRect(1);
    // The selected cell's orange top, the normal cell's grey border.
    EXPECT_EQ(RGB(0xE6, 0x8B, 0x2C), ClientPixel(FPages, (selected.left + selected.right) / 2, selected.top));
    EXPECT_EQ(RGB(0x91, 0x9B, 0x9C), ClientPixel(FPages, (other.left + other.right) / 2, other.top));
    // Hovering shows the hot cell.
    Run("move Pages " + std::to_string((other.left + other.right) / 2) + " " + std::to_string(other.top + 5) + "\n");
    EXPECT_EQ(1, FPages->HotTab());
    EXPECT_EQ(RGB(0xE6, 0x8B, 0x2C), ClientPixel(FPages, (other.left + other.right) / 2, other.top));
    // The pane below the strip is the pane skin's border.
    EXPECT_EQ(RGB(0x91, 0x9B, 0x9C), ClientPixel(FPages, 0, FPages->DisplayRect().top + 10));
}

// One move from a control on the page onto a tab makes that tab hot; one move back makes it plain.
TEST_F(WinXPPageControlTest, OneMoveFromAControlOnThePageOntoATabMakesItHot) {
    AddSheets({"One", "Two", "Three"});
    auto* inside = new TPanel(FForm);
    inside->SetParent(FPages->GetPage(0));
    // The panel fills the sheet, so the pointer over the page is over a child control and not over
    // the page control itself. Leaving and entering a tab therefore crosses from one control to
    // another.
    inside->SetAlign(alClient);
    ShowForm();
    const RECT tab = FPages->TabRect(1);
    const POINT onTab = FPages->ClientToScreen(POINT{(tab.left + tab.right) / 2, tab.top + 5});
    const POINT onPage = Centre(inside);
    EXPECT_EQ((std::vector<int>{-1, 1, -1, 1}),
              AfterEachMove({onPage, onTab, onPage, onTab}, [&] { return FPages->HotTab(); }));
}

TEST_F(ClassicWinXPPageControlTest, TheClassicLookDrawsRaisedTabs) {
    AddSheets({"One", "Two", "Three"});
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(1));
    // The selected tab overlaps its neighbours: the first tab's left corner and the selected
    // tab's right corner are whole.
    const RECT first = FPages->TabRect(0), selected = FPages->TabRect(1);
    // The corner is cut: its two outermost pixels keep the face colour, the light edge starts at 2
    // below the top, and one light pixel at (1, 1) joins it to the top line.
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), ClientPixel(FPages, first.left + 1, first.top + 1));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ClientPixel(FPages, first.left, first.top));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ClientPixel(FPages, first.left, first.top + 1));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), ClientPixel(FPages, first.left, first.top + 2));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), ClientPixel(FPages, selected.right - 2, selected.top + 1));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), ClientPixel(FPages, selected.right - 1, selected.top));
    // As the last tab, the selected one stops 2 pixels short of its right edge.
    FPages->SetActivePage(FPages->GetPage(2));
    const RECT last = FPages->TabRect(2);
    EXPECT_NE(GetSysColor(COLOR_3DDKSHADOW), ClientPixel(FPages, last.right - 2, last.top + 1));
}

TEST_F(WinXPPageControlTest, TabsAtTheBottomHangBelowThePane) {
    AddSheets({"One", "Two"});
    FPages->SetTabPosition(tpBottom);
    ShowForm();
    const RECT strip = FPages->TabsRect();
    EXPECT_EQ(200, strip.bottom);
    // For a text height of 13 the strip runs from 178 to 200. The pane reaches 3 into it, to 181,
    // and the unselected tab hangs from there to 198.
    EXPECT_EQ(200 - (TextHeight() + 8) - 1, strip.top);
    EXPECT_EQ(strip.top + 3, FPages->DisplayRect().bottom);
    const RECT other = FPages->TabRect(1);
    EXPECT_EQ(FPages->DisplayRect().bottom, other.top);
    EXPECT_EQ(strip.bottom - 2, other.bottom);
    // The skin is mirrored: the orange edge of the selected tab is at its bottom.
    const RECT selected = FPages->TabRect(0);
    EXPECT_EQ(RGB(0xE6, 0x8B, 0x2C), ClientPixel(FPages, (selected.left + selected.right) / 2, selected.bottom - 1));
}

TEST_F(WinXPPageControlTest, TheTabsListMapsOntoThePages) {
    AddSheets({"One", "Two"});
    ShowForm();
    TStrings& tabs = FPages->Tabs();
    EXPECT_EQ(2, tabs.Count());
    tabs.Put(1, "Second");
    EXPECT_EQ("Second", FPages->GetPage(1)->Caption());
    // The object value travels through a pointer-sized argument and must come out as the sheet's
    // TabData. The new sheet gets the control's owner, so the form frees it like the sheets made
    // by hand.
    tabs.InsertObject(1, "Middle", reinterpret_cast<void*>(intptr_t(77)));
    ASSERT_EQ(3, FPages->GetPageCount());
    EXPECT_EQ("Middle", FPages->GetPage(1)->Caption());
    EXPECT_EQ(77, FPages->GetPage(1)->TabData());
    EXPECT_EQ(FForm, FPages->GetPage(1)->Owner());
    // The order One, Middle, Second becomes Middle, Second, One. Deleting index 0 then removes the
    // sheet itself and leaves Second in front.
    tabs.Move(0, 2);
    EXPECT_EQ("One", FPages->GetPage(2)->Caption());
    tabs.Delete(0);
    EXPECT_EQ(2, FPages->GetPageCount());
    EXPECT_EQ("Second", tabs[0]);
    tabs.Clear();
    EXPECT_EQ(0, FPages->GetPageCount());
    EXPECT_EQ(nullptr, FPages->ActivePage());
}

TEST_F(WinXPPageControlTest, APlainTabControlSelectsAmongItsStrings) {
    auto* tabs = new TWinXPCustomTabControl(FForm);
    tabs->SetName("Tabs");
    tabs->SetParent(FForm);
    tabs->SetBounds(10, 10, 300, 100);
    int changes = 0;
    tabs->OnChange = [&](TObject*) { ++changes; };
    ShowForm();
    tabs->Tabs().Add("Alpha");
    tabs->Tabs().Add("Beta");
    EXPECT_EQ(0, tabs->ActiveTab());
    tabs->SetTabIndex(1);
    EXPECT_EQ(1, tabs->ActiveTab());
    // There was one explicit selection, but two changes are expected: the empty control taking its
    // first string as the active tab counts too.
    EXPECT_EQ(2, changes);
    tabs->Tabs().Delete(1);
    // The deleted string was the active one and the last, so the selection falls back to the one
    // before it.
    EXPECT_EQ(0, tabs->ActiveTab());
    // The plain control reserves no image space.
    EXPECT_TRUE(tabs->TabWithoutImage(0));
}

// ---- Loading from a form file ----

class TPagesSampleForm : public TForm {
public:
    using TForm::TForm;
    // The class information carries the name that form text uses and a link to the parent class;
    // ClassType has to return it, or the object would pass for its base class.
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TPagesSampleForm::Class = ClassInfoOf<TPagesSampleForm>("TPagesSampleForm", &TForm::Class);

// Counts the events it would raise.
class TCountingPageControl : public TWinXPPageControl {
public:
    using TWinXPPageControl::TWinXPPageControl;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Both overrides count and then call the inherited method, so the control behaves as usual
    // while the test sees how often it asks and tells.
    bool CanChangeIndex(int index) override {
        ++Changings;
        return TWinXPPageControl::CanChangeIndex(index);
    }
    void Change() override {
        ++Changes;
        TWinXPPageControl::Change();
    }
    int Changings = 0;
    int Changes = 0;
};
const TClassInfo TCountingPageControl::Class =
    ClassInfoOf<TCountingPageControl>("TCountingPageControl", &TWinXPPageControl::Class);

// The text names Sheet2 as the active page before either sheet has been read, so the reader cannot
// settle that reference until the sheets exist.
const TFormFileRegistrar PagesSampleFile("Test_WinXPPages.dfm", R"(object PagesSample: TPagesSampleForm
  Left = 0
  Top = 0
  BorderStyle = bsNone
  ClientWidth = 320
  ClientHeight = 240
  object pgcModes: TCountingPageControl
    Left = 8
    Top = 8
    Width = 300
    Height = 200
    ActivePage = Sheet2
    object Sheet1: TWinXPTabSheet
      Caption = 'Find'
    end
    object Sheet2: TWinXPTabSheet
      Caption = 'Replace'
      ImageIndex = 1
    end
  end
end
)");

TEST_F(WinXPPageControlTest, TheIndexReadFromAFormIsAppliedWithoutEvents) {
    // The reader creates objects from the class names in the text, so both classes must be known
    // before the form is created.
    RegisterClasses({&TPagesSampleForm::Class, &TCountingPageControl::Class});
    auto* form = Create<TPagesSampleForm>(nullptr);
    auto* pages = form->Find<TCountingPageControl>("pgcModes");
    ASSERT_NE(nullptr, pages);
    EXPECT_EQ(2, pages->GetPageCount());
    EXPECT_EQ(1, pages->GetActivePageIndex());
    EXPECT_EQ(1, pages->ActiveTab());
    EXPECT_TRUE(pages->GetPage(1)->Visible());
    EXPECT_FALSE(pages->GetPage(0)->Visible());
    EXPECT_EQ(1, pages->GetPage(1)->ImageIndex());
    // Loading sets the page without asking and without telling; otherwise handlers would run on a
    // form that is still half read.
    EXPECT_EQ(0, pages->Changings);
    EXPECT_EQ(0, pages->Changes);
    // Afterwards a change asks and tells.
    pages->SetActivePage(pages->GetPage(0));
    EXPECT_EQ(1, pages->Changings);
    EXPECT_EQ(1, pages->Changes);
    form->Free();
}

// ---- Help ----

class THelpPagesDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo THelpPagesDialog::Class =
    ClassInfoOf<THelpPagesDialog>("THelpPagesDialog", &TServerDialog::Class);

// The frame lies beside EditReplace on the second page, not around it. That lets the test tell a
// topic taken from a frame on the page from one taken from the edit's own parents.
const TFormFileRegistrar HelpPagesFile("Test_HelpPagesDialog.dfm", R"(object HelpPages: THelpPagesDialog
  BorderStyle = bsDialog
  Caption = 'Pages'
  Width = 400
  Height = 300
  object Pages: TWinXPPageControl
    Left = 8
    Top = 8
    Width = 360
    Height = 240
    object PageFind: TWinXPTabSheet
      Caption = 'Find'
      object EditFind: TEdit
        Left = 8
        Top = 8
        Width = 100
      end
    end
    object PageReplace: TWinXPTabSheet
      Caption = 'Replace'
      object InnerFrame: TFrame
        Left = 8
        Top = 40
        Width = 200
        Height = 100
      end
      object EditReplace: TEdit
        Left = 8
        Top = 8
        Width = 100
      end
    end
  end
end
)");

class PagesHelpTest : public velmora::vcl::test::VclTest {
protected:
    // The folders are set and the help file is created before any dialog exists. The file may be
    // empty, because the test reads what would be launched and never opens it.
    PagesHelpTest() {
        RunUnitStartups();  // the page control tells the dialog help its showing sheet
        StartXPLibrary();
        win::SetSpecialFolderRoot(FTemp.File("home"));
        velmora::SetHostFolder(FTemp.Path().string() + "/");
        std::filesystem::create_directories(HelpFolder());
        velmora::test::TTempFolder::Write(HelpFolder() + GetModuleBaseName() + ".chm", "");
        Client = MakeInterfaced<velmora::test::TTestClient>();
        SetClient(Client.Get());
    }
    // The dialog goes first, while the client and the library it may use are still there. The
    // client is then unset before the member holding it is destroyed, so no pointer to it stays
    // behind.
    ~PagesHelpTest() override {
        if (FDialog) FDialog->Free();
        SetClient(nullptr);
        velmora::SetHostFolder("");
        win::SetSpecialFolderRoot("");
        FinishXPLibrary();
    }
    std::string HelpFolder() const { return FTemp.Path().string() + "/Help/"; }
    // The topic F1 in the control shows ("" when none: the master popup).
    std::string F1Topic(const char* control) {
        // The dialog is made on first use, after Topics has written the files, and is kept for
        // further calls with the same topics.
        if (!FDialog) {
            FDialog = Create<THelpPagesDialog>(nullptr);
            FDialog->Show();
            Pump();
        }
        auto* pages = FDialog->Find<TWinXPPageControl>("Pages");
        pages->SetActivePage(pages->GetPage(1));
        auto* edit = FDialog->Find<TWinControl>(control);
        edit->SetFocus();
        Pump();
        // Clears what showing the dialog and moving the focus may have started, so that the loop
        // sees the processes of this key press.
        Client->Processes.clear();
        Key(VK_F1);
        for (const auto& p : Client->Processes) {
            // Help topics are addressed as file.chm::/topic.htm. Skipping the three characters of
            // the separator leaves the topic, for example Dlg_PageReplace.htm.
            const size_t at = p.Parameters.find("::/");
            if (at != std::string::npos) return p.Parameters.substr(at + 3);
        }
        return "";
    }
    void Topics(const std::string& forms, const std::string& controls) {
        velmora::test::TTempFolder::Write(HelpFolder() + GetModuleBaseName() + ".id", forms);
        velmora::test::TTempFolder::Write(HelpFolder() + GetModuleBaseName() + "wth.id", controls);
        // An open dialog belongs to the previous topics, so it is dropped and the next F1Topic
        // call builds a new one.
        if (FDialog) FDialog->Free();
        FDialog = nullptr;
    }
    velmora::test::TTempFolder FTemp;
    ComPtr<velmora::test::TTestClient> Client;
    THelpPagesDialog* FDialog = nullptr;
};

TEST_F(PagesHelpTest, F1OnTheSecondPageShowsThatPagesTopicElseAnInnerContainersElseTheForms) {
    RegisterClasses({&THelpPagesDialog::Class});
    struct Case {
        const char* FormTopics;
        const char* ControlTopics;
        const char* Expected;
    };
    // The cases take away one topic at a time: first the page's own, then the frame's, until the
    // form's is left. The first page has a topic throughout and must not be chosen, since the
    // second page is the one showing.
    const Case cases[] = {
        {"Dlg_HelpPages=1\nDlg_InnerFrame=3\n", "Dlg_PageFind=4\nDlg_PageReplace=2\n", "Dlg_PageReplace.htm"},
        {"Dlg_HelpPages=1\nDlg_InnerFrame=3\n", "Dlg_PageFind=4\n", "Dlg_InnerFrame.htm"},
        {"Dlg_HelpPages=1\n", "Dlg_PageFind=4\n", "Dlg_HelpPages.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        Topics(c.FormTopics, c.ControlTopics);
        EXPECT_EQ(c.Expected, F1Topic("EditReplace"));
        // From the page control itself: its showing sheet is the container.
        EXPECT_EQ(c.Expected, F1Topic("Pages"));
    }
}

}  // namespace
