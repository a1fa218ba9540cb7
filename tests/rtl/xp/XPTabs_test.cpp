/*
 * Drives a tabbed page control inside a scripted test form and compares its geometry, colours,
 * selection and events with worked-out values. The fixture puts one control on a lime form; a test
 * adds sheets, calls ShowForm and then reads the control directly or runs a small script of mouse,
 * key and pixel commands against it. Selection is checked through the active page, the tab index
 * and a counter that the OnChange handler raises, which tests set back to zero once their setup is
 * done. A second fixture, built only with SDL2, checks the hover look with a real pointer on a
 * real screen.
 */
#include "rtl/xp/XPTabs.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPUtils.h"
#include "tests/rtl/xp/XPOnXvfb.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <cstdio>
#include <string>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// Builds one script line that expects a colour at a point of the named control. ColorToRGB turns
// system colours such as clBtnFace into plain RGB first, so the script compares real values:
// ("Pages", 14, 0, clRed) gives "pixel Pages 14 0 $000000FF" and a line end. The formatted tail
// takes 12 bytes with its terminator, well within the 32.
std::string PixelLine(const std::string& name, int x, int y, TColor color) {
    char text[32];
    std::snprintf(text, sizeof text, " $%08X\n", unsigned(ColorToRGB(color)));
    return "pixel " + name + " " + std::to_string(x) + " " + std::to_string(y) + text;
}

// The form is lime so that a pixel the control leaves unpainted can be told from its tabs, frame
// and page. The control is 300 x 200, and the literal coordinates in the tests rely on that size.
class PageControlTest : public XPScriptedFormTest {
protected:
    PageControlTest() {
        FForm->SetColor(clLime);
        FPages = new TXPPageControl(FForm);
        FPages->SetName("Pages");
        FPages->SetParent(FForm);
        FPages->SetBounds(10, 10, 300, 200);
        FPages->OnChange = [this](TObject*) { ++FChanges; };
    }
    // The name is taken from the page count before the sheet joins, so the first is Sheet0 and the
    // next Sheet1. Add sheets before removing any: with two sheets and the first freed, the count
    // would give Sheet1 a second time. The sheet enters the control last, with its caption already
    // set.
    TXPTabSheet* AddSheet(const std::string& caption) {
        auto* sheet = new TXPTabSheet(FForm);
        sheet->SetName("Sheet" + std::to_string(FPages->GetPageCount()));
        sheet->SetCaption(caption);
        sheet->SetPageControl(FPages);
        return sheet;
    }
    // Captions become pages in list order, so the position in the list is the index for GetPage.
    void AddSheets(std::initializer_list<const char*> captions) {
        for (const char* c : captions) AddSheet(c);
    }
    // A caption the control's font (its height chosen for it) measures at exactly width x height.
    std::string CaptionOfSize(int width, int height) {
        TCanvas& canvas = FPages->Canvas();
        // A negative font height asks for a character height and a positive one for a cell height,
        // so both signs are tried around the wanted value until a "W" measures exactly that high.
        // The font stays set on the control, so the tabs are later measured with the same font as
        // the caption. If no height fits, the last one stays and the search below still checks the
        // height of each text.
        for (int fontHeight : {-height, height, -(height - 1), -(height - 2), -(height - 3), height - 1, height + 1}) {
            FPages->Font().SetHeight(fontHeight);
            // The canvas measures with its own font, so each new height has to be assigned to it
            // before TextExtent means anything.
            canvas.Font().Assign(&FPages->Font());
            if (canvas.TextExtent("W").cy == height) break;
        }
        const std::string letters = "WmaeiTl ";
        // Tries runs of one letter followed by runs of another, up to 11 + 29 characters, because
        // mixing letters of different widths reaches pixel widths that one repeated letter would
        // step over.
        for (char a : letters)
            for (char b : letters)
                for (int n = 0; n < 12; ++n)
                    for (int m = 0; m < 30; ++m) {
                        const std::string text = std::string(size_t(n), a) + std::string(size_t(m), b);
                        const SIZE s = canvas.TextExtent(text);
                        if (s.cx == width && s.cy == height && !text.empty()) return text;
                    }
        // An empty result means that no combination fits the installed font; callers assert on it
        // before they use the caption.
        return "";
    }
    TXPPageControl* FPages;
    int FChanges = 0;
};

// With a caption of 40 x 13 the tab is 13 + 4 = 17 high. Its slanted sides take (17 - 17 / 2) * 2
// = 18 pixels and 8 more are added, so it is 40 + 18 + 8 = 66 wide.
TEST_F(PageControlTest, TabsAreSizedFromTheirCaptionsAndOverlap) {
    const std::string caption = CaptionOfSize(40, 13);
    ASSERT_FALSE(caption.empty()) << "no caption of 40 x 13 pixels in this font";
    AddSheet(caption);
    AddSheet(caption);
    ShowForm();
    EXPECT_EQ(17, FPages->GetPage(0)->TabHeight());
    EXPECT_EQ(66, FPages->GetPage(0)->TabWidth());
    const RECT first = FPages->TabRect(0), second = FPages->TabRect(1);
    EXPECT_EQ(5, first.left);
    // 5 + 66 = 71. The second tab starts at 65, so neighbours share 6 pixels.
    EXPECT_EQ(71, first.right);
    EXPECT_EQ(0, first.top);
    EXPECT_EQ(17, first.bottom);
    EXPECT_EQ(65, second.left);
    EXPECT_EQ(17, FPages->TabStripSize().cy);
    // The page area lies below the strip, inside the one-pixel frame.
    const RECT page = FPages->PageRect();
    // The strip is 17 high and the frame takes one row, so the page starts at 18; on the other
    // sides it stops one pixel short of 300 and 200.
    EXPECT_EQ(18, page.top);
    EXPECT_EQ(1, page.left);
    EXPECT_EQ(299, page.right);
    EXPECT_EQ(199, page.bottom);
}

TEST_F(PageControlTest, ImagesWidenTheirTabsAndStandBeforeTheCaption) {
    TImageList images(FForm);
    images.SetWidth(16);
    images.SetHeight(16);
    TBitmap red(16, 16);
    red.Canvas().Brush().SetColor(clRed);
    red.Canvas().FillRect(RECT{0, 0, 16, 16});
    images.Add(&red, nullptr);
    AddSheets({"One", "Two"});
    FPages->GetPage(0)->SetImageIndex(0);
    FPages->SetImages(&images);
    ShowForm();
    // The second page is selected so that the tab with the image is drawn as an unselected one.
    FPages->SetActivePage(FPages->GetPage(1));
    // The expected widths are measured here with the control's font, so that this test holds for
    // whatever font is installed.
    FPages->Canvas().Font().Assign(&FPages->Font());
    const SIZE one = FPages->Canvas().TextExtent("One"), two = FPages->Canvas().TextExtent("Two");
    // The taller of caption and image decides the height. A caption 13 high gives 16 + 4 = 20, so
    // the sides take (20 - 10) * 2 = 20 pixels, and the 16-pixel image makes its tab 18 wider.
    const int height = std::max(int(one.cy), 16) + 4;
    EXPECT_EQ(height, FPages->GetPage(0)->TabHeight());
    EXPECT_EQ(one.cx + (height - height / 2) * 2 + 18 + 8, FPages->GetPage(0)->TabWidth());
    // Without an image of its own a tab still takes the list's height, not its width.
    EXPECT_EQ(two.cx + (height - height / 2) * 2 + 8, FPages->GetPage(1)->TabWidth());
    const RECT tab = FPages->TabRect(0);
    // m is half the height rounded down and r the odd pixel left over: a height of 20 gives 10 and
    // 0, one of 17 gives 8 and 1. The sampled point lies just past the slanted left side, where
    // the image begins.
    const int m = height / 2, r = height - 2 * m;
    Run(PixelLine("Pages", tab.left + m + r + 1, (tab.top + tab.bottom) / 2, clRed));
    // The list going away takes the images with it.
    FPages->SetImages(nullptr);
    // The height falls back to caption height + 4, which narrows the slanted sides as well as
    // dropping the image's 18 pixels. Detaching also leaves the control without a pointer to the
    // local list when that goes out of scope.
    EXPECT_EQ(one.cx + (one.cy + 4 - (one.cy + 4) / 2) * 2 + 8, FPages->GetPage(0)->TabWidth());
}

TEST_F(PageControlTest, TheSelectedTabIsATrapezoidJoinedToThePage) {
    const std::string caption = CaptionOfSize(40, 13);
    ASSERT_FALSE(caption.empty());
    AddSheet(caption);
    AddSheet(caption);
    // Each part gets a colour of its own, so a single pixel tells which part was painted there.
    FPages->Colors().SetTabFrameColor(clRed);
    FPages->Colors().SetActiveTabColor(clYellow);
    FPages->Colors().SetInactiveTabColor(clSilver);
    FPages->Colors().SetFrameColor(clBlue);
    FPages->Colors().SetColor(clWhite);
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(0));
    // The first tab covers x 5 to 70 and rows 0 to 16. Its top edge is red from 14 to 62 in row 0
    // and has spread to 12 and 63 in row 1, which shows the slant. Row 17 is the page's frame row:
    // blue at 200, but yellow at 40, where the selected tab opens into the page. At (2, 5) and
    // (200, 5) no tab is painted and the form's lime shows.
    Run(PixelLine("Pages", 14, 0, clRed) + PixelLine("Pages", 40, 0, clRed) + PixelLine("Pages", 62, 0, clRed) +
        PixelLine("Pages", 63, 1, clRed) + PixelLine("Pages", 12, 1, clRed) + PixelLine("Pages", 40, 8, clYellow) +
        PixelLine("Pages", 40, 17, clYellow) + PixelLine("Pages", 2, 5, clLime) + PixelLine("Pages", 200, 17, clBlue) +
        PixelLine("Pages", 200, 5, clLime) + PixelLine("Pages", 100, 100, clWhite));
    // The second tab lies under the first where they overlap, and shows its own fill beyond.
    Run(PixelLine("Pages", 110, 8, clSilver) + PixelLine("Pages", 110, 17, clSilver));
    // Selecting the second brings it to the front.
    FPages->SetActivePage(FPages->GetPage(1));
    Run(PixelLine("Pages", 80, 8, clYellow) + PixelLine("Pages", 40, 8, clSilver));
}

// The layout is mirrored: the page keeps its one-pixel frame at the top, and the tabs begin where
// the page ends. With a strip of 17 the page would end at 182 and the tabs would run from 182 to
// 199.
TEST_F(PageControlTest, BottomTabsHangFromThePageFrame) {
    AddSheets({"One", "Two"});
    FPages->SetTabPosition(xtpBottom);
    ShowForm();
    const int strip = FPages->TabStripSize().cy;
    const RECT page = FPages->PageRect();
    EXPECT_EQ(1, page.top);
    EXPECT_EQ(200 - strip - 1, page.bottom);
    const RECT tab = FPages->TabRect(0);
    EXPECT_EQ(200 - strip - 1, tab.top);
    EXPECT_EQ(199, tab.bottom);
}

// GetPage counts all sheets, while TabIndex counts only those with a visible tab, so the two
// numbers drift apart here as tabs are hidden.
TEST_F(PageControlTest, HidingTheActiveTabSelectsTheTabNowAtItsPlaceOrTheLast) {
    AddSheets({"One", "Two", "Three"});
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(1));
    FPages->GetPage(1)->SetTabVisible(false);
    EXPECT_EQ(FPages->GetPage(2), FPages->ActivePage());
    // The visible tabs are now One and Three, so the third sheet has tab index 1, the place the
    // hidden one had.
    EXPECT_EQ(1, FPages->TabIndex());
    FPages->GetPage(2)->SetTabVisible(false);
    // No tab follows the hidden one, so the selection falls back to the last one still visible.
    EXPECT_EQ(FPages->GetPage(0), FPages->ActivePage());
    EXPECT_EQ(0, FPages->TabIndex());
    FPages->GetPage(0)->SetTabVisible(false);
    EXPECT_EQ(nullptr, FPages->ActivePage());
    EXPECT_EQ(-1, FPages->TabIndex());
    // A tab shown again before the selected one keeps the selection on its sheet.
    FPages->GetPage(2)->SetTabVisible(true);
    FPages->SetActivePage(FPages->GetPage(2));
    FPages->GetPage(0)->SetTabVisible(true);
    EXPECT_EQ(FPages->GetPage(2), FPages->ActivePage());
    // The third sheet was the only visible tab, at index 0. Showing the first sheet puts a tab
    // before it, so the index moves to 1 while the active page stays the same.
    EXPECT_EQ(1, FPages->TabIndex());
}

TEST_F(PageControlTest, RemovingTheActivePageMovesToTheNextAndNoPagesIsQuiet) {
    AddSheets({"One", "Two"});
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(0));
    // Freeing a sheet also takes it out of its control, so "Two" moves down to index 0 and becomes
    // the active page.
    FPages->GetPage(0)->Free();
    EXPECT_EQ(1, FPages->GetPageCount());
    EXPECT_EQ(FPages->GetPage(0), FPages->ActivePage());
    EXPECT_EQ("Two", FPages->ActivePage()->Caption());
    FPages->GetPage(0)->Free();
    EXPECT_EQ(nullptr, FPages->ActivePage());
    // With no pages left, a press, an arrow key and Ctrl+Tab have nothing to select; each must
    // pass without reaching for a page.
    Run("press Pages 20 5\nrelease Pages 20 5\nfocus Pages\nkey Right\nkeydown Ctrl\nkey Tab\nkeyup Ctrl\n");
    // An index beyond the tabs must leave the tab index at -1.
    FPages->ChangeTabIndex(7);
    EXPECT_EQ(-1, FPages->TabIndex());
}

TEST_F(PageControlTest, KeyboardSwitchesWrapAndRaiseOnChangeOnce) {
    AddSheets({"&One", "&Two", "T&hree"});
    auto* edit = new TEdit(FForm);
    edit->SetName("Edit");
    // The edit sits on the third page, so the first Ctrl+Tab is typed into a child and must still
    // reach the page control.
    edit->SetParent(FPages->GetPage(2));
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(2));
    // Adding and selecting pages during setup may have raised OnChange, so counting starts afresh
    // here.
    FChanges = 0;
    Run("focus Edit\nkeydown Ctrl\nkey Tab\nkeyup Ctrl\n");
    // Forward from the last page wraps to the first; the Shift variant below wraps back from the
    // first to the last.
    EXPECT_EQ(FPages->GetPage(0), FPages->ActivePage());
    EXPECT_EQ(1, FChanges);
    Run("keydown Ctrl\nkeydown Shift\nkey Tab\nkeyup Shift\nkeyup Ctrl\n");
    EXPECT_EQ(FPages->GetPage(2), FPages->ActivePage());
    EXPECT_EQ(2, FChanges);
    // The arrows move one tab while the control has the focus, and stop at the ends.
    FPages->SetTabStop(true);
    // The last page is already active, so Right changes nothing and raises no OnChange. That is
    // why the count is only 3 after Left, and not 4.
    Run("focus Pages\nkey Right\n");
    EXPECT_EQ(FPages->GetPage(2), FPages->ActivePage());
    Run("key Left\n");
    EXPECT_EQ(FPages->GetPage(1), FPages->ActivePage());
    EXPECT_EQ(3, FChanges);
    // An accelerator, with Alt.
    Run("key Alt+H\n");
    EXPECT_EQ(FPages->GetPage(2), FPages->ActivePage());
    EXPECT_EQ(4, FChanges);
    // OnChanging may refuse.
    FPages->OnChanging = [](TObject*, bool& allow) { allow = false; };
    // The handler refuses the switch, so Ctrl+Tab, which would wrap to the first page, leaves the
    // third one active.
    Run("keydown Ctrl\nkey Tab\nkeyup Ctrl\n");
    EXPECT_EQ(FPages->GetPage(2), FPages->ActivePage());
}

TEST_F(PageControlTest, AClickOrAScriptSelectsATabWithoutAsking) {
    AddSheets({"One", "Two"});
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(0));
    int asked = 0;
    // The handler would refuse every switch it is asked about, so a switch that succeeds while
    // asked stays 0 proves that clicks and script selections bypass OnChanging.
    FPages->OnChanging = [&](TObject*, bool& allow) {
        ++asked;
        allow = false;
    };
    const RECT second = FPages->TabRect(1);
    // Ten pixels in from the right end is clear of the stretch that the selected first tab covers.
    Run("click Pages " + std::to_string(second.right - 10) + " 5\n");
    EXPECT_EQ(FPages->GetPage(1), FPages->ActivePage());
    Run("select Pages One\n");
    EXPECT_EQ(FPages->GetPage(0), FPages->ActivePage());
    EXPECT_EQ(0, asked);
    // A press beside the tabs keeps the selection.
    Run("click Pages 280 5\n");
    EXPECT_EQ(FPages->GetPage(0), FPages->ActivePage());
}

TEST_F(PageControlTest, ANarrowControlScrollsItsTabsAndAWideOneShowsThemAll) {
    AddSheets({"One", "Two", "Three", "Four", "Five"});
    ShowForm();
    // The rest of the test needs all five tabs to fit in 300 pixels; a wide font stops it here
    // rather than in a misleading failure below.
    ASSERT_LT(FPages->TabRect(4).right, 300);
    FPages->SetActivePage(FPages->GetPage(0));
    EXPECT_FALSE(FPages->Scroller().Visible());
    FPages->SetBounds(10, 10, 100, 200);
    EXPECT_TRUE(FPages->Scroller().Visible());
    // The scroller stands flush with the right edge, so its left edge is also the limit for the
    // tabs.
    EXPECT_EQ(100 - FPages->Scroller().Width(), FPages->Scroller().Left());
    // Selecting the last tab scrolls it into view.
    FPages->SetActivePage(FPages->GetPage(4));
    EXPECT_GT(FPages->FirstVisibleTab(), 0);
    EXPECT_LE(FPages->TabRect(4).right, FPages->Scroller().Left());
    FPages->SetBounds(10, 10, 300, 200);
    EXPECT_FALSE(FPages->Scroller().Visible());
    // Once everything fits again the scroll position must go back to zero, or the first tabs would
    // stay out of reach with no scroller to bring them back.
    EXPECT_EQ(0, FPages->FirstVisibleTab());
}

TEST_F(PageControlTest, AControlOfNoSizeKeepsItsPageAreaInsideOut) {
    AddSheets({"One", "Two"});
    ShowForm();
    // Taking the one-pixel frame off both sides of a control of size 0 would give left 1 and right
    // -1, and size 1 would give 1 and 0. The page rectangle must keep its edges in order for both
    // sizes.
    for (int size : {0, 1}) {
        FPages->SetBounds(10, 10, size, size);
        const RECT page = FPages->PageRect();
        EXPECT_LE(page.left, page.right) << size;
        EXPECT_LE(page.top, page.bottom) << size;
        // Lets pending paints run at this size; after that, stepping and scrolling must still
        // leave a page active.
        Run("pump\n");
        FPages->SelectNextPage(true);
        FPages->ScrollBy(1);
        EXPECT_NE(nullptr, FPages->ActivePage());
    }
}

TEST_F(PageControlTest, SetActivePageIgnoresAnotherControlsSheet) {
    AddSheets({"One", "Two"});
    auto* other = new TXPPageControl(FForm);
    other->SetParent(FForm);
    auto* foreign = new TXPTabSheet(FForm);
    foreign->SetPageControl(other);
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(0));
    FChanges = 0;
    // The sheet belongs to the other control, so the call must change neither the selection nor
    // the OnChange count.
    FPages->SetActivePage(foreign);
    EXPECT_EQ(FPages->GetPage(0), FPages->ActivePage());
    EXPECT_EQ(0, FChanges);
    FPages->SetActivePage(FPages->GetPage(1));
    EXPECT_EQ(FPages->GetPage(1), FPages->ActivePage());
    EXPECT_EQ(1, FChanges);
    // Switching also swaps visibility: the new page is shown and the old one hidden.
    EXPECT_TRUE(FPages->GetPage(1)->Visible());
    EXPECT_FALSE(FPages->GetPage(0)->Visible());
}

TEST_F(PageControlTest, PagesShowAndHideAsTheySwitch) {
    AddSheets({"One", "Two"});
    std::vector<std::string> log;
    for (int i = 0; i < 2; ++i) {
        TXPTabSheet* sheet = FPages->GetPage(i);
        // The sheet pointer is captured by value because the loop variable is gone by the time the
        // event fires.
        sheet->OnShow = [&log, sheet](TObject*) { log.push_back("show " + sheet->Caption()); };
        sheet->OnHide = [&log, sheet](TObject*) { log.push_back("hide " + sheet->Caption()); };
    }
    ShowForm();
    FPages->SetActivePage(FPages->GetPage(0));
    // Drops the events of the first selection, so that the log holds one switch only.
    log.clear();
    FPages->SetActivePage(FPages->GetPage(1));
    // The order matters: the new page is shown before the old one is hidden.
    EXPECT_EQ((std::vector<std::string>{"show Two", "hide One"}), log);
}

TEST_F(PageControlTest, OnlySheetsGoIntoAPageControlAndSheetsOnlyIntoOne) {
    auto* panel = new TXPExtPanel(FForm);
    try {
        panel->SetParent(FPages);
        // FAIL leaves the test at once, so the checks after the try block run only when the
        // exception was thrown.
        FAIL() << "a panel went into the page control";
    } catch (const Exception& e) {
        EXPECT_EQ("TXPExtPanel can't be inserted into TXPPageControl.", e.Message());
    }
    // A refused insertion must leave the control without a parent, not half attached.
    EXPECT_EQ(nullptr, panel->Parent());
    auto* sheet = new TXPTabSheet(FForm);
    try {
        sheet->SetParent(FForm);
        FAIL() << "a sheet went into a form";
    } catch (const Exception& e) {
        EXPECT_EQ("TXPTabSheet can be inserted only in TXPCustomPageControl.", e.Message());
    }
    EXPECT_EQ(nullptr, sheet->Parent());
}

TEST_F(PageControlTest, AFormFileBuildsPagesAndItsActivePage) {
    // ActivePage names Second before that object appears in the text, so the reference can be
    // settled only after the children have been read.
    const char* text = R"(object TestPages: TForm
  object Book: TXPPageControl
    Left = 0
    Top = 0
    Width = 300
    Height = 200
    ActivePage = Second
    TabPosition = xtpBottom
    object First: TXPTabSheet
      Caption = 'First'
    end
    object Second: TXPTabSheet
      Caption = 'Second'
    end
  end
end
)";
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    ReadComponentFromText(form, text, "TestPages.dfm");
    auto* book = form->Find<TXPPageControl>("Book");
    ASSERT_EQ(2, book->GetPageCount());
    EXPECT_EQ(form->Find<TXPTabSheet>("Second"), book->ActivePage());
    EXPECT_EQ(1, book->GetPage(1)->PageIndex());
    EXPECT_EQ(xtpBottom, book->TabPosition());
    // The form was created without an owner, so the test frees it, and its pages with it.
    form->Free();
}

TEST_F(PageControlTest, MovingASheetMovesItsTab) {
    AddSheets({"One", "Two", "Three"});
    ShowForm();
    FPages->GetPage(2)->SetPageIndex(0);
    EXPECT_EQ("Three", FPages->GetPage(0)->Caption());
    // The tab strings must follow the order of the sheets, so both lists are checked after each
    // move.
    EXPECT_EQ("Three", FPages->Tabs().Strings(0));
    EXPECT_EQ(FPages->GetPage(0), FPages->ActivePage());
    // An index past the end is cut to the last place, here 2.
    FPages->GetPage(0)->SetPageIndex(99);
    EXPECT_EQ("Three", FPages->GetPage(2)->Caption());
    EXPECT_EQ("Three", FPages->Tabs().Strings(2));
}

// The tab under the mouse keeps its caption colour from the colour set, underlined; the
// hot-tracking colour of its font shows only where that caption colour is clDefault.
TEST_F(PageControlTest, AHotTabsCaptionIsUnderlinedInItsOwnCaptionColour) {
    const struct {
        const char* What;
        bool Dark;
        TColor InactiveText;
        TColor Expected;
    } cases[] = {
        {"the default light tabs", false, clWindowText, clWindowText},
        {"the panel's dark tabs", true, clGray, clGray},
        {"a caption colour of clDefault", false, clDefault, clHotLight},
    };
    AddSheets({"One", "Two", "Three"});
    ShowForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        FPages->Colors().SetInactiveTabColor(c.Dark ? TColor(3947580) : clBtnFace);
        FPages->Colors().SetActiveTabColor(c.Dark ? clBlack : clWindow);
        FPages->Colors().SetActiveTextColor(c.Dark ? TColor(7126271) : clWindowText);
        FPages->Colors().SetInactiveTextColor(c.InactiveText);
        // The tab rectangle is in the control's coordinates but the pixels are read from the
        // composed screen, so it is shifted by the control's screen origin.
        RECT tab = FPages->TabRect(1);
        const POINT origin = FPages->ClientToScreen(POINT{0, 0});
        OffsetRect(&tab, origin.x, origin.y);
        struct TCount {
            int Expected = 0, Hot = 0, Active = 0;
        };
        // Counts, over the whole tab, the pixels that have the expected caption colour, the
        // hot-tracking colour and the selected tab's caption colour. The composed bitmap belongs
        // to the caller and is deleted after each count.
        auto count = [&] {
            HBITMAP screen = win::ComposeScreen();
            const auto pixels = gdi::BitmapPixels(screen);
            TCount n;
            for (int y = tab.top; y < tab.bottom; ++y)
                for (int x = tab.left; x < tab.right; ++x) {
                    const COLORREF at = pixels.ColorAt(x, y);
                    n.Expected += at == ColorToRGB(c.Expected);
                    n.Hot += at == ColorToRGB(clHotLight);
                    n.Active += at == ColorToRGB(FPages->Colors().ActiveTextColor());
                }
            DeleteObject(screen);
            return n;
        };
        // Moves the pointer off the tabs first, so that the plain count is not taken while the tab
        // is still hot from the previous case.
        win::PostMouseMove(POINT{0, 299});
        Pump();
        ASSERT_EQ(-1, FPages->HotTab());
        const TCount plain = count();
        win::PostMouseMove(POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
        Pump();
        ASSERT_EQ(1, FPages->HotTab());
        const TCount hot = count();
        // Comparing with the plain count cancels the caption's own pixels, so what remains is the
        // underline, or the whole caption where its colour changes.
        EXPECT_GE(hot.Expected - plain.Expected, 10) << "the underline at least";
        // In the clDefault case the hot-tracking colour is the expected one, so its absence can be
        // asked for only in the others.
        if (c.Expected != clHotLight) {
            EXPECT_EQ(0, hot.Hot);
        }
        // Only the dark case gives the selected tab a caption colour of its own; in the light ones
        // it is clWindowText, which an unselected caption may use too.
        if (c.Dark) {
            EXPECT_EQ(0, hot.Active) << "not the selected tab's caption colour";
        }
    }
}

// The pointer goes from a control on the page straight onto a tab: that one move makes the tab
// hot (the control's leave, which reaches the page control too, comes after the move), and one
// move back onto the page makes it plain again.
TEST_F(PageControlTest, OneMoveFromAControlOnThePageOntoATabMakesItHot) {
    AddSheets({"One", "Two", "Three"});
    auto* inside = new TPanel(FForm);
    inside->SetParent(FPages->GetPage(0));
    // The panel fills the page, so a pointer on the page is over a child and not over the page
    // control itself.
    inside->SetAlign(alClient);
    FPages->SetActivePage(FPages->GetPage(0));
    ShowForm();
    const RECT tab = FPages->TabRect(1);
    const POINT onTab = FPages->ClientToScreen(POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    const POINT onPage = Centre(inside);
    // One value is read after each of the four moves, so a hover state that only catches up on a
    // second move shows as a wrong entry.
    EXPECT_EQ((std::vector<int>{-1, 1, -1, 1}),
              AfterEachMove({onPage, onTab, onPage, onTab}, [&] { return FPages->HotTab(); }));
}

#if VELMORA_HAVE_SDL2
// The panel's tabs on a screen with a real pointer and no window manager: the hover look goes
// with the pointer wherever it goes.
class PageControlOnXvfb : public velmora::xp::test::XPOnXvfbTest {};

TEST_F(PageControlOnXvfb, AHoveredTabLooksAsBeforeOnceThePointerLeftTheWindowOrEnteredAPopup) {
    auto* pages = new TXPPageControl(FForm);
    pages->SetParent(FForm);
    pages->SetBounds(0, 0, 400, 200);
    pages->Colors().SetInactiveTabColor(TColor(0x3C3C3C));
    pages->Colors().SetActiveTabColor(clBlack);
    for (const char* caption : {"D-Items", "Documents", "Sourcing"}) {
        auto* sheet = new TXPTabSheet(FForm);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pages);
    }
    TForm* popup = Create<TForm>(nullptr, TCustomForm::TNew{});
    popup->SetBorderStyle(bsNone);
    // The popup covers x 560 to 619 and y 40 to 99, so the second case's point (590, 70) falls
    // inside it. It stays hidden until that case.
    popup->SetBounds(560, 40, 60, 60);
    ShowForm();
    RECT tab = pages->TabRect(1);
    const POINT origin = pages->ClientToScreen(POINT{0, 0});
    OffsetRect(&tab, origin.x, origin.y);
    // The reference look is taken before the pointer is first moved onto the tab.
    const std::vector<COLORREF> plain = ShownPixels(tab);
    const struct {
        const char* Where;
        POINT To;
        bool Popup;
    } cases[] = {
        {"out of every window", POINT{300, 450}, false},
        {"into a popup of the program", POINT{590, 70}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        if (c.Popup) {
            // Shown without activation, so that only the pointer, and not a change of active
            // window, can clear the hover look.
            ShowWindow(popup->Handle(), SW_SHOWNOACTIVATE);
            popup->SetVisible(true);
            Pump();
            FPresenter->Present();
        }
        ASSERT_TRUE(PointerAt(POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2}));
        ASSERT_EQ(1, pages->HotTab());
        // The hot tab is known before its new look is on the screen, so the pixels are waited for.
        ASSERT_TRUE(Await([&] { return ShownPixels(tab) != plain; })) << "the hover look";
        ASSERT_TRUE(PointerAt(c.To));
        // Both conditions have to hold at once: the state alone could clear while the old pixels
        // are still shown.
        EXPECT_TRUE(Await([&] { return pages->HotTab() == -1 && ShownPixels(tab) == plain; }));
    }
    popup->Free();
}
#endif

}  // namespace
