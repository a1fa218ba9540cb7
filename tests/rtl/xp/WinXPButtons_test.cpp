/*
 * Drives push buttons, check boxes and radio buttons with simulated mouse and keyboard input and
 * checks click counts, states and the pixels of the composed screen. The fixture puts controls on
 * one form and counts their clicks through a handler. A derived fixture replaces the skins by flat
 * colours, so that a single pixel tells which frame, and which piece of it, was drawn. Pixels are
 * read after the form is shown, and changes made by code are pumped through first. Focus, press
 * and check states carry over within a test, so the order of its steps matters.
 */
#include "rtl/xp/WinXPButtons.h"

#include "platform/gdi/Resources.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/WinHelp.h"
#include "rtl/xp/AlphaImage.h"

#include <set>
#include "platform/vcl/FormReader.h"
#include "tests/rtl/xp/FlatSkins.h"
#include "tests/rtl/xp/MouseTakenAway.h"
#include "tests/rtl/xp/XPFormTest.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

class WinXPButtonsTest : public XPFormTest {
protected:
    // The handler keeps a reference to the caller's counter, so the counter must live for as long
    // as the control can click.
    template <class T>
    T* AddCounted(RECT bounds, int& clicks, TWinControl* parent = nullptr) {
        T* c = Add<T>(bounds, parent);
        c->OnClick = [&clicks](TObject*) { ++clicks; };
        return c;
    }
};

// ---- Press tracking ----

TEST_F(WinXPButtonsTest, ReleasingOutsideClicksNothingAndMovingBackInFirstClicksOnce) {
    int clicks = 0;
    auto* button = AddCounted<TXPBitBtn>(RECT{10, 10, 85, 35}, clicks);
    ShowForm();
    Press(At(button, 5, 5));
    EXPECT_TRUE(button->Pressed());
    // The button is 25 pixels high, so y = 60 lies well below it. It comes up there but goes on
    // tracking, which is why moving back in presses it again.
    MoveTo(At(button, 5, 60));
    EXPECT_FALSE(button->Pressed());
    Release(At(button, 5, 60));
    EXPECT_EQ(0, clicks);
    Press(At(button, 5, 5));
    MoveTo(At(button, 5, 60));
    MoveTo(At(button, 6, 6));
    EXPECT_TRUE(button->Pressed());
    Release(At(button, 6, 6));
    EXPECT_EQ(1, clicks);
    EXPECT_FALSE(button->Pressed());
}

TEST_F(WinXPButtonsTest, OnlySpaceDownAndUpWithNothingBetweenClicks) {
    int clicks = 0;
    auto* button = AddCounted<TXPBitBtn>(RECT{10, 10, 85, 35}, clicks);
    ShowForm();
    button->SetFocus();
    KeyDown(VK_SPACE);
    EXPECT_TRUE(button->Pressed());
    // The other key ends the press, so the later release of Space finds nothing to click.
    Key('A');
    KeyUp(VK_SPACE);
    EXPECT_EQ(0, clicks);
    KeyDown(VK_SPACE);
    KeyUp(VK_SPACE);
    EXPECT_EQ(1, clicks);
}

// A modal form or a menu that takes the mouse from a held push button, check box or radio
// button ends the press: the button comes up, the release elsewhere clicks nothing, and the
// button answers Space and the next click as one never pressed.
TEST_F(WinXPButtonsTest, APressTheMouseIsTakenFromEndsSoSpaceAndTheNextClickClickAgain) {
    const struct {
        const char* Name;
        std::function<TWinXPCustomButtonControl*(int&)> Make;
        // Both numbers are read from one counter that starts at 0 before Space, so AfterClick
        // includes the click of Space.
        int AfterSpace, AfterClick;
    } cases[] = {
        {"a push button", [this](int& clicks) { return AddCounted<TXPBitBtn>(RECT{10, 10, 85, 35}, clicks); }, 1, 2},
        {"a check box", [this](int& clicks) { return AddCounted<TXPCheckBox>(RECT{10, 10, 120, 27}, clicks); }, 1, 2},
        // The press's focus checks a radio button: it is unchecked again before Space.
        {"a radio button",
         [this](int& clicks) { return AddCounted<TXPRadioButton>(RECT{10, 10, 120, 27}, clicks); }, 1, 2},
    };
    ShowForm();
    // Needs the form's window handle, so the form is shown first and the controls are added to it
    // afterwards.
    const std::vector<velmora::xp::test::TMouseTaking> ways = velmora::xp::test::WaysTheMouseIsTaken(FForm->Handle());
    for (const auto& c : cases) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(c.Name) + ", " + way.Way);
            int clicks = 0;
            TWinXPCustomButtonControl* button = c.Make(clicks);
            Pump();
            Press(At(button, 5, 5));
            ASSERT_TRUE(button->Pressed());
            way.Take();
            EXPECT_FALSE(button->Pressed()) << "the button came up";
            EXPECT_FALSE(button->Tracking());
            // Frees the mouse from whatever took it, so that the input below reaches the form
            // again.
            ReleaseCapture();
            // A radio button may have clicked already, as the press gives it the focus and so
            // checks it. The release is therefore compared with this count and not with zero.
            const int pressed = clicks;
            Release(At(button, 5, 60));
            EXPECT_EQ(pressed, clicks) << "the release came to no press";
            if (auto* radio = dynamic_cast<TXPRadioButton*>(button)) radio->SetChecked(false);
            clicks = 0;
            button->SetFocus();
            KeyDown(VK_SPACE);
            KeyUp(VK_SPACE);
            EXPECT_EQ(c.AfterSpace, clicks) << "Space clicks";
            Click(button);
            EXPECT_EQ(c.AfterClick, clicks) << "the next click is a first";
            EXPECT_FALSE(button->Pressed());
            // The next round puts its control at the same place.
            button->Free();
        }
    }
}

TEST_F(WinXPButtonsTest, AButtonThatCannotTakeTheFocusNeitherPressesNorClicks) {
    int clicks = 0;
    auto* button = AddCounted<TXPBitBtn>(RECT{10, 10, 85, 35}, clicks);
    ShowForm();
    // Another control refuses to let the focus go.
    auto* edit = Add<TEdit>(RECT{100, 10, 180, 30});
    edit->SetFocus();
    // The edit takes the focus back as soon as it loses it. The button asks for the focus at the
    // press and, not getting it, must not go on to press or click.
    edit->OnExit = [&](TObject*) { edit->SetFocus(); };
    Click(button);
    EXPECT_EQ(0, clicks);
    EXPECT_FALSE(button->Pressed());
}

// ---- Default and cancel ----

TEST_F(WinXPButtonsTest, EnterClicksTheDefaultButtonUntilAnotherButtonHasTheFocus) {
    int okClicks = 0, otherClicks = 0;
    auto* ok = AddCounted<TXPBitBtn>(RECT{10, 10, 85, 35}, okClicks);
    ok->SetDefault(true);
    auto* other = AddCounted<TXPBitBtn>(RECT{100, 10, 175, 35}, otherClicks);
    auto* edit = Add<TEdit>(RECT{10, 50, 100, 70});
    ShowForm();
    // With the focus in an edit, no other button can take over the default role, so Enter goes to
    // ok.
    edit->SetFocus();
    Pump();
    EXPECT_TRUE(ok->Active());
    EXPECT_FALSE(other->Active());
    EXPECT_EQ(ColorToRGB(clWindowFrame), ScreenPixel(10, 10));  // the default frame, classic look
    Key(VK_RETURN);
    EXPECT_EQ(1, okClicks);
    // Only ok was set as default, yet the focus lends the active role to the other button, and
    // Enter follows it.
    other->SetFocus();
    Pump();
    EXPECT_FALSE(ok->Active());
    EXPECT_TRUE(other->Active());
    Key(VK_RETURN);
    EXPECT_EQ(1, okClicks);
    EXPECT_EQ(1, otherClicks);
}

TEST_F(WinXPButtonsTest, EscClicksTheCancelButtonOnlyWhileItIsEnabled) {
    int clicks = 0;
    auto* cancel = AddCounted<TXPBitBtn>(RECT{10, 10, 85, 35}, clicks);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    auto* edit = Add<TEdit>(RECT{10, 50, 100, 70});
    ShowForm();
    // Esc has to reach the button although the edit has the focus.
    edit->SetFocus();
    Key(VK_ESCAPE);
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(mrCancel, FForm->ModalResult());
    FForm->SetModalResult(mrNone);
    // The result is set by the click, so with no click it stays mrNone.
    cancel->SetEnabled(false);
    Key(VK_ESCAPE);
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(mrNone, FForm->ModalResult());
}

// ---- Faces ----

TEST_F(WinXPButtonsTest, TheFocusRectangleSitsThreePixelsInWindowsStyleAndOneInOfficeStyle) {
    for (TXPButtonStyle style : {xpbsWindows, xpbsOffice}) {
        SCOPED_TRACE(style);
        auto* focused = Add<TXPBitBtn>(RECT{0, 0, 75, 25});
        focused->SetStyle(style);
        ShowForm();
        focused->SetFocus();
        Pump();
        // The dotted line runs down the column at the inset; the columns beside it are plain.
        const gdi::TPixelAccess pixels = gdi::BitmapPixels(win::ComposeScreen());
        // Counts the different colours in rows 8 to 16 of a column. These rows lie between the
        // horizontal sides of the focus rectangle, so a dotted column gives 2 and a plain one 1.
        auto colours = [&](int x) {
            std::set<COLORREF> seen;
            for (int y = 8; y < 17; ++y) seen.insert(pixels.ColorAt(x, y));
            return seen.size();
        };
        // The columns next to the inset are checked as well, so a rectangle one pixel off fails.
        const int inset = style == xpbsOffice ? 1 : 3;
        EXPECT_EQ(2u, colours(inset));
        EXPECT_EQ(1u, colours(inset + 1));
        EXPECT_EQ(1u, colours(inset - 1));
        focused->Free();
    }
}

TEST_F(WinXPButtonsTest, OfficeStyleFillsAndFramesByState) {
    auto* button = Add<TXPBitBtn>(RECT{0, 0, 75, 25});
    button->SetStyle(xpbsOffice);
    auto* edit = Add<TEdit>(RECT{100, 50, 180, 70});
    ShowForm();
    // Takes the focus away from the button, so that it first shows its normal state.
    edit->SetFocus();
    Pump();
    EXPECT_EQ(ColorToRGB(clBtnFace), ScreenPixel(30, 12));
    EXPECT_EQ(ColorToRGB(clWindowFrame), ScreenPixel(0, 0));
    MoveTo(At(button, 30, 12));
    // The value in the comment is written blue first: $D2BDB6 is red B6, green BD and blue D2.
    EXPECT_EQ(RGB(0xB6, 0xBD, 0xD2), ScreenPixel(30, 12));  // $D2BDB6
    EXPECT_EQ(RGB(0x0A, 0x24, 0x6A), ScreenPixel(0, 0));    // $6A240A
    Press(At(button, 30, 12));
    EXPECT_EQ(RGB(0x85, 0x92, 0xB5), ScreenPixel(30, 12));  // $B59285
    // Pressing changes the filling but keeps the frame of the hot state.
    EXPECT_EQ(RGB(0x0A, 0x24, 0x6A), ScreenPixel(0, 0));
    Release(At(button, 30, 12));
}

// ---- Kinds and glyphs ----

TEST_F(WinXPButtonsTest, KindSetAtRunTimeTakesTheCaptionAndAChangedResultFallsBackToCustom) {
    auto* button = Add<TXPBitBtn>(RECT{0, 0, 75, 25});
    button->SetCaption("Go");
    // Outside of loading, the kind replaces a caption already set, so "Go" is lost.
    button->SetKind(bkOK);
    EXPECT_EQ("OK", button->Caption());
    EXPECT_TRUE(button->Default());
    EXPECT_EQ(mrOk, button->ModalResult());
    // The kind brings a glyph with two images, the second one for the disabled state.
    EXPECT_EQ(2, button->NumGlyphs());
    EXPECT_EQ(bkOK, button->Kind());
    button->SetKind(bkYes);
    EXPECT_EQ("&Yes", button->Caption());
    EXPECT_EQ(bkYes, button->Kind());
    // The result no longer fits bkYes, so Kind reports bkCustom without having been set.
    button->SetModalResult(mrNo);
    EXPECT_EQ(bkCustom, button->Kind());
    button->SetKind(bkCancel);
    // A new kind sets both flags, so the button does not remain the default one as well.
    EXPECT_TRUE(button->Cancel());
    EXPECT_FALSE(button->Default());
    EXPECT_EQ(bkCancel, button->Kind());
}

TEST_F(WinXPButtonsTest, GlyphStripsSetNumGlyphsByTheirShape) {
    // The expected count is width divided by height when that leaves no remainder: 64 / 16 gives 4
    // and 80 / 16 gives 5.
    struct Case {
        int Width, Height, Expected;
    };
    // 20 x 16 is no strip of squares: the count stays; a glyph of no width still has one image.
    for (const Case& c : {Case{64, 16, 4}, Case{48, 16, 3}, Case{20, 16, 2}, Case{0, 16, 1}, Case{80, 16, 5},
                          Case{16, 16, 1}}) {
        auto* button = Add<TXPBitBtn>(RECT{0, 0, 75, 25});
        // Starts at 2, so that a count left alone can be told from one computed as 1.
        button->SetNumGlyphs(2);
        TBitmap glyph(c.Width, c.Height);
        button->SetGlyph(&glyph);
        EXPECT_EQ(c.Expected, button->NumGlyphs()) << c.Width << " x " << c.Height;
        ShowForm();  // and it paints
        button->Free();
    }
}

// Two 4 x 4 images: red, then blue; a white key column at the left of each.
TBitmap* TwoImageGlyph() {
    // Columns 0 and 4 are white, 1 to 3 red and 5 to 7 blue. The caller owns the bitmap.
    auto* glyph = new TBitmap(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            glyph->Canvas().SetPixel(x, y, x % 4 == 0 ? clWhite : x < 4 ? clRed : clBlue);
    return glyph;
}

TEST_F(WinXPButtonsTest, ADisabledButtonDrawsItsSecondImageOrTheFirstInGrey) {
    std::unique_ptr<TBitmap> glyph(TwoImageGlyph());
    auto* button = Add<TXPBitBtn>(RECT{0, 0, 40, 24});
    button->SetGlyph(glyph.get());
    // The strip is 8 wide and 4 high, which makes two images. If the count were wrong, the colours
    // below would prove nothing.
    ASSERT_EQ(2, button->NumGlyphs());
    ShowForm();
    // The colours the button shows, from one picture of the screen.
    auto shown = [&] {
        const gdi::TPixelAccess pixels = gdi::BitmapPixels(win::ComposeScreen());
        std::set<COLORREF> colours;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x) colours.insert(pixels.ColorAt(x, y));
        return colours;
    };
    // The disabled look: the image's grey level, lightened half way to white.
    auto greyOf = [](BYTE r, BYTE g, BYTE b) {
        // For a grey level of 100 this gives 255 - (155 shr 1) = 255 - 77 = 178. White stays 255
        // and black becomes 128.
        const int y = GrayLevel(r, g, b), l = 255 - ((255 - y) >> 1);
        return COLORREF(RGB(l, l, l));
    };
    EXPECT_TRUE(shown().count(RGB(255, 0, 0)));
    button->SetEnabled(false);
    Pump();
    std::set<COLORREF> colours = shown();
    EXPECT_FALSE(colours.count(RGB(255, 0, 0)));
    // The grey of blue is there and the grey of red is not, so the second image was chosen, and it
    // is greyed too.
    EXPECT_TRUE(colours.count(greyOf(0, 0, 255)));
    EXPECT_FALSE(colours.count(greyOf(255, 0, 0)));
    // One image: the first, greyed.
    TBitmap single(4, 4);
    single.Canvas().Brush().SetColor(clRed);
    single.Canvas().FillRect(RECT{0, 0, 4, 4});
    // The bottom left pixel gives the key colour. Were it red, the whole image would be
    // transparent and nothing would show.
    single.Canvas().SetPixel(0, 3, clWhite);
    button->SetGlyph(&single);
    ASSERT_EQ(1, button->NumGlyphs());
    Pump();
    colours = shown();
    EXPECT_TRUE(colours.count(greyOf(255, 0, 0)));
    EXPECT_FALSE(colours.count(RGB(255, 0, 0)));
    EXPECT_FALSE(colours.count(greyOf(0, 0, 255)));
}

TEST_F(WinXPButtonsTest, AHelpButtonAsksForTheNearestHelpContextAndRaisesNoClick) {
    // The button has no context of its own, so the search has to go up to its parent to find the
    // 7.
    auto* panel = Add<TPanel>(RECT{0, 0, 200, 100});
    panel->SetHelpContext(7);
    int clicks = 0;
    auto* help = AddCounted<TXPBitBtn>(RECT{10, 10, 85, 35}, clicks, panel);
    help->SetKind(bkHelp);
    std::vector<std::pair<WORD, intptr_t>> asked;
    Application()->OnHelp = [&](WORD command, intptr_t data, bool&) {
        asked.emplace_back(command, data);
        // Returning true reports the request as handled.
        return true;
    };
    ShowForm();
    Click(help);
    EXPECT_EQ(0, clicks);
    // Stops the test here if no request came, since the next lines index the first one.
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(HELP_CONTEXT, asked[0].first);
    EXPECT_EQ(7, asked[0].second);
    // Without any help context the ordinary click follows.
    panel->SetHelpContext(0);
    Click(help);
    EXPECT_EQ(1, clicks);
    // Still the one request from before: the second click raised OnClick in place of asking for
    // help.
    EXPECT_EQ(1u, asked.size());
}

TEST_F(WinXPButtonsTest, ACloseButtonClosesItsForm) {
    int clicks = 0;
    auto* close = AddCounted<TXPBitBtn>(RECT{10, 10, 85, 35}, clicks);
    // Closing takes the place of the click, so the handler does not run. The form is hidden and
    // not freed, as the check of Visible still needs it.
    close->SetKind(bkClose);
    EXPECT_EQ("&Close", close->Caption());
    ShowForm();
    Click(close);
    EXPECT_EQ(0, clicks);
    EXPECT_FALSE(FForm->Visible());
}

// ---- Check boxes ----

TEST_F(WinXPButtonsTest, ClicksCycleTheStatesWithAndWithoutGrayed) {
    int clicks = 0;
    auto* box = AddCounted<TXPCheckBox>(RECT{10, 10, 120, 27}, clicks);
    box->SetAllowGrayed(true);
    ShowForm();
    std::vector<TCheckBoxState> seen;
    // From unchecked the steps are grayed, checked and unchecked again, so three clicks go once
    // round.
    for (int i = 0; i < 3; ++i) {
        Click(box);
        seen.push_back(box->State());
    }
    EXPECT_EQ((std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}), seen);
    EXPECT_EQ(3, clicks);
    box->SetAllowGrayed(false);
    // Code may still set the grayed state when it is not allowed; the next click leaves it for
    // checked.
    box->SetState(cbGrayed);
    Click(box);
    EXPECT_EQ(cbChecked, box->State());
    // The keyboard: space down and up.
    box->SetFocus();
    KeyDown(VK_SPACE);
    KeyUp(VK_SPACE);
    // Without grayed, checked goes straight to unchecked.
    EXPECT_EQ(cbUnchecked, box->State());
}

TEST_F(WinXPButtonsTest, CheckedByCodeClicksOnceButNotForTheSameValueNorWhileLoading) {
    int clicks = 0;
    auto* box = AddCounted<TXPCheckBox>(RECT{10, 10, 120, 27}, clicks);
    // A change of state by code raises OnClick even though the form is not shown yet.
    box->SetChecked(true);
    EXPECT_EQ(1, clicks);
    EXPECT_TRUE(box->Checked());
    box->SetChecked(true);
    EXPECT_EQ(1, clicks);
    auto* loading = AddCounted<TXPCheckBox>(RECT{10, 30, 120, 47}, clicks);
    // While loading, the state is taken over but the handler stays silent, so reading a form does
    // not look like a user's click.
    loading->SetLoading();
    loading->SetState(cbChecked);
    EXPECT_EQ(1, clicks);
    EXPECT_TRUE(loading->Checked());
}

TEST_F(WinXPButtonsTest, AShortBoxGrowsToItsFontWhenItsWindowIsMade) {
    // Made by hand, because the font and the height must be set before the box has a parent and
    // with it a window.
    auto* box = new TXPCheckBox(FForm);
    box->SetBounds(10, 10, 120, 17);
    box->SetCaption("&Tall");
    box->SetParentFont(false);
    box->Font().SetHeight(20);
    EXPECT_EQ(17, box->Height());
    box->SetParent(FForm);
    ShowForm();
    // Two pixels more than the font's height of 20. Until the window exists, the height stays at
    // the 17 it was given.
    EXPECT_EQ(22, box->Height());
}

TEST_F(WinXPButtonsTest, AClassicGrayedBoxDrawsCheckedAndInactive) {
    auto* box = Add<TXPCheckBox>(RECT{0, 0, 120, 17});
    box->SetState(cbGrayed);
    // Grayed uses the same flags as a checked box that is disabled, as the last check of this test
    // shows.
    EXPECT_EQ(UINT(DFCS_BUTTONCHECK | DFCS_ADJUSTRECT | DFCS_INACTIVE | DFCS_CHECKED), box->GetFrameControlFlags());
    box->SetState(cbChecked);
    EXPECT_EQ(UINT(DFCS_BUTTONCHECK | DFCS_ADJUSTRECT | DFCS_CHECKED), box->GetFrameControlFlags());
    box->SetEnabled(false);
    EXPECT_EQ(UINT(DFCS_BUTTONCHECK | DFCS_ADJUSTRECT | DFCS_INACTIVE | DFCS_CHECKED), box->GetFrameControlFlags());
}

// ---- Radio buttons ----

TEST_F(WinXPButtonsTest, RadioButtonsExcludeWithinTheirParentAndGroup) {
    auto* panel = Add<TPanel>(RECT{0, 0, 150, 120});
    auto* other = Add<TPanel>(RECT{160, 0, 310, 120});
    TXPRadioButton* a[4];
    for (int i = 0; i < 4; ++i) a[i] = Add<TXPRadioButton>(RECT{5, 5 + 25 * i, 140, 22 + 25 * i}, panel);
    // One button of the panel forms a group of its own. It and the button on the other panel are
    // checked beforehand and must stay so while the first group changes.
    a[3]->SetGroupIndex(1);
    auto* away = Add<TXPRadioButton>(RECT{5, 5, 140, 22}, other);
    away->SetChecked(true);
    a[3]->SetChecked(true);
    ShowForm();
    Click(a[0]);
    EXPECT_TRUE(a[0]->Checked());
    Click(a[2]);
    EXPECT_FALSE(a[0]->Checked());
    EXPECT_TRUE(a[2]->Checked());
    EXPECT_TRUE(a[3]->Checked());
    EXPECT_TRUE(away->Checked());
    // Only the checked button of a group is a tab stop.
    EXPECT_FALSE(a[0]->TabStop());
    EXPECT_FALSE(a[1]->TabStop());
    EXPECT_TRUE(a[2]->TabStop());
}

TEST_F(WinXPButtonsTest, ClickingACheckedRadioRaisesNothingAndTabbingOntoAnUncheckedOneChecksIt) {
    int clicks = 0;
    auto* first = AddCounted<TXPRadioButton>(RECT{5, 5, 140, 22}, clicks);
    auto* second = AddCounted<TXPRadioButton>(RECT{5, 30, 140, 47}, clicks);
    first->SetChecked(true);
    EXPECT_EQ(1, clicks);
    ShowForm();
    Click(first);
    EXPECT_EQ(1, clicks);
    // An unchecked radio button is no tab stop by itself, so Tab would pass it by without this.
    second->SetTabStop(true);  // reached by Tab
    first->SetFocus();
    Key(VK_TAB);
    EXPECT_TRUE(second->Focused());
    EXPECT_TRUE(second->Checked());
    EXPECT_FALSE(first->Checked());
    // One click for each button that became checked; losing the check raises none.
    EXPECT_EQ(2, clicks);
}

TEST_F(WinXPButtonsTest, TheEmulatedMarkSitsAtTheLeftOrFourteenFromTheRight) {
    SetLook(true);
    Add<TXPCheckBox>(RECT{0, 0, 100, 21});
    auto* right = Add<TXPCheckBox>(RECT{0, 40, 100, 61});
    right->SetAlignment(taLeftJustify);
    ShowForm();
    // The skin's unchecked normal frame: its border colour at the mark's corner.
    const TAlphaImage& skin = *ButtonSkins().CheckBox;
    // The rows are stored from the bottom up, so the last stored row is the top of the picture,
    // and its first pixel is the top left corner of the first frame.
    const uint32_t corner = skin.Bits()[size_t(skin.Height() - 1) * skin.Width()];
    // The skin keeps red in bits 16 to 23 and blue in the lowest byte. RGB packs them the other
    // way round, so the channels are taken apart first.
    const COLORREF border = RGB((corner >> 16) & 0xFF, (corner >> 8) & 0xFF, corner & 0xFF);
    // A mark 13 high in a box 21 high starts at (21 - 13) / 2 = 4 and ends at row 16. Row 3, just
    // above it, must not show the border.
    EXPECT_EQ(border, ScreenPixel(0, (21 - 13) / 2));
    EXPECT_EQ(border, ScreenPixel(12, (21 - 13) / 2 + 12));
    EXPECT_NE(border, ScreenPixel(0, (21 - 13) / 2 - 1));
    // The mark starts at 100 - 14 = 86 and is 13 wide, so it ends at 98 and leaves one column free
    // at the right.
    EXPECT_EQ(border, ScreenPixel(100 - 14, 40 + 4));
    EXPECT_NE(border, ScreenPixel(0, 40 + 4));
}

// ---- Frames and pieces, told by a skin of flat colours ----

class WinXPButtonsFlatSkinTest : public WinXPButtonsTest {
protected:
    // The push skin stacks five frames of 23 rows, the check box skin twelve of 13 and the radio
    // skin eight of 13. Check boxes use piece 0 and radio buttons piece 1, so the two cannot be
    // mistaken for each other.
    WinXPButtonsFlatSkinTest()
        : FPush("XPPUSHBUTTON", 20, 115,
                [](int x, int y) { return test::PieceColour(y / 23, test::NineGridPiece(x, y % 23, 20, 23, RECT{8, 8, 11, 14})); }),
          FCheck("XPCHECKBOX", 13, 156, [](int, int y) { return test::PieceColour(y / 13, 0); }),
          FRadio("XPRADIOBUTTON", 13, 104, [](int, int y) { return test::PieceColour(y / 13, 1); }) {
        // Skins loaded earlier would go on being used. The flat ones are members and exist by now,
        // so the next load finds them.
        FreeButtonSkins();
        SetLook(true);
    }
    // Runs before the flat skins are destroyed, so later tests load theirs afresh.
    ~WinXPButtonsFlatSkinTest() override { FreeButtonSkins(); }
    test::TFlatSkin FPush, FCheck, FRadio;
};

TEST_F(WinXPButtonsFlatSkinTest, APushButtonDrawsTheFrameOfItsStateNineGridWithItsCornerSizes) {
    auto* button = Add<TXPBitBtn>(RECT{10, 10, 85, 35});  // 75 x 25
    auto* edit = Add<TEdit>(RECT{100, 60, 180, 80});
    ShowForm();
    // A focused button is drawn as defaulted, which would hide the normal frame.
    edit->SetFocus();
    Pump();
    // Corners 8 wide at the left and top, 9 at the right and bottom.
    struct Probe {
        int X, Y, Piece;
    };
    // The button is 75 x 25, so its columns part into 0 to 7, 8 to 65 and 66 to 74 and its rows
    // into 0 to 7, 8 to 15 and 16 to 24. Pieces count from the top left, row by row: the point 66,
    // 12 is in the right column and the middle row and so in piece 5. The probes sit on both sides
    // of these borders.
    const Probe probes[] = {{0, 0, 0},  {7, 0, 0},  {8, 0, 1},   {65, 0, 1},  {66, 0, 2},  {74, 0, 2},
                            {0, 7, 0},  {0, 8, 3},  {0, 15, 3},  {0, 16, 6},  {74, 24, 8}, {37, 12, 4},
                            {66, 12, 5}, {40, 24, 7}, {8, 16, 7}, {65, 15, 4}};
    auto expectFrame = [&](int frame) {
        SCOPED_TRACE(frame);
        const gdi::TPixelAccess pixels = gdi::BitmapPixels(win::ComposeScreen());
        for (const Probe& p : probes)
            EXPECT_EQ(test::PieceRGB(frame, p.Piece), pixels.ColorAt(10 + p.X, 10 + p.Y)) << p.X << "," << p.Y;
    };
    expectFrame(0);  // normal
    MoveTo(At(button, 30, 12));
    expectFrame(1);  // hot
    Press(At(button, 30, 12));
    expectFrame(2);  // pressed
    Release(At(button, 30, 12));
    // Takes the pointer off the button, because the hot frame would come before the defaulted one.
    MoveTo(POINT{300, 190});
    expectFrame(4);  // focused now: defaulted
    button->SetEnabled(false);
    Pump();
    expectFrame(3);  // disabled
}

TEST_F(WinXPButtonsFlatSkinTest, CheckBoxesAndRadioButtonsDrawTheFrameOfTheirStateAndSubState) {
    auto* box = Add<TXPCheckBox>(RECT{10, 10, 123, 27});
    auto* radio = Add<TXPRadioButton>(RECT{10, 40, 123, 57});
    ShowForm();
    // Reads the centre of the 13 pixel mark. For a control 17 high that is row (17 - 13) / 2 + 6 =
    // 8.
    auto markColour = [&](TControl* c) { return ScreenPixel(c->Left() + 6, c->Top() + (c->Height() - 13) / 2 + 6); };
    // Each state has four frames in a row: normal, hot, pressed and disabled. A grayed box that is
    // pressed shows frame 4 x 2 + 2 = 10.
    for (TCheckBoxState state : {cbUnchecked, cbChecked, cbGrayed}) {
        SCOPED_TRACE(state);
        box->SetState(state);
        Pump();
        EXPECT_EQ(test::PieceRGB(4 * int(state) + 0, 0), markColour(box));
        MoveTo(At(box, 5, 8));
        EXPECT_EQ(test::PieceRGB(4 * int(state) + 1, 0), markColour(box));
        Press(At(box, 5, 8));
        EXPECT_EQ(test::PieceRGB(4 * int(state) + 2, 0), markColour(box));
        MoveTo(POINT{300, 190});  // released outside: the state stays
        Release(POINT{300, 190});
        EXPECT_EQ(state, box->State());
        box->SetEnabled(false);
        Pump();
        EXPECT_EQ(test::PieceRGB(4 * int(state) + 3, 0), markColour(box));
        box->SetEnabled(true);
    }
    // Frames 0 to 3 are for the unchecked button and 4 to 7 for the checked one, so the press
    // below goes from frame 1 to frame 6.
    EXPECT_EQ(test::PieceRGB(0, 1), markColour(radio));
    MoveTo(At(radio, 5, 8));
    EXPECT_EQ(test::PieceRGB(1, 1), markColour(radio));
    Press(At(radio, 5, 8));  // checked on the press
    EXPECT_EQ(test::PieceRGB(4 + 2, 1), markColour(radio));
    Release(At(radio, 5, 8));
    EXPECT_EQ(test::PieceRGB(4 + 1, 1), markColour(radio));
    MoveTo(POINT{300, 190});
    EXPECT_EQ(test::PieceRGB(4 + 0, 1), markColour(radio));
    radio->SetEnabled(false);
    Pump();
    EXPECT_EQ(test::PieceRGB(4 + 3, 1), markColour(radio));
    radio->SetChecked(false);
    Pump();
    EXPECT_EQ(test::PieceRGB(3, 1), markColour(radio));
}

TEST_F(WinXPButtonsTest, ThemedStatesFollowTheRangesOfEachControl) {
    auto* push = Add<TXPBitBtn>(RECT{0, 0, 75, 25});
    auto* box = Add<TXPCheckBox>(RECT{0, 30, 100, 47});
    auto* radio = Add<TXPRadioButton>(RECT{0, 50, 100, 67});
    // Several flags may be set at once: pressed wins over hot in the third row, and disabled wins
    // over both in the last.
    struct Case {
        bool Enabled, Pressed, Hot;
        int Push, Box, Radio;
    };
    // Unchecked box and radio button; the push button is not the default one.
    for (const Case& c : {Case{true, false, false, 2, 15, 7}, Case{true, false, true, 3, 16, 8},
                          Case{true, true, true, 4, 17, 9}, Case{false, true, true, 5, 18, 10}}) {
        EXPECT_EQ(c.Push, push->GetThemedState(c.Enabled, c.Pressed, c.Hot));
        EXPECT_EQ(c.Box, box->GetThemedState(c.Enabled, c.Pressed, c.Hot));
        EXPECT_EQ(c.Radio, radio->GetThemedState(c.Enabled, c.Pressed, c.Hot));
    }
    box->SetState(cbGrayed);
    radio->SetChecked(true);
    // Each state of a box again has four numbers: unchecked starts at 15 and grayed at 23.
    // Unchecked radio buttons start at 7 and checked ones at 11, so a checked and disabled one
    // gives 14.
    EXPECT_EQ(23 + 2, box->GetThemedState(true, true, false));
    EXPECT_EQ(11 + 3, radio->GetThemedState(false, false, false));
    push->SetDefault(true);
    ShowForm();
    // A default button at rest has a state of its own, 6, but the hot state comes before it.
    EXPECT_EQ(6, push->GetThemedState(true, false, false));
    EXPECT_EQ(3, push->GetThemedState(true, false, true));
}

// A kind read from a form file after the caption keeps the caption.
const TFormFileRegistrar KindFile("Form_KindSample.dfm", R"(object KindSample: TKindSampleForm
  Left = 0
  Top = 0
  Caption = 'Kinds'
  ClientHeight = 100
  ClientWidth = 200
  object Button_Go: TXPBitBtn
    Left = 8
    Top = 8
    Caption = '&Go ahead'
    Kind = bkOK
  end
  object Button_Plain: TXPBitBtn
    Left = 8
    Top = 40
    Kind = bkOK
  end
end
)");

// Its class info has the same name as the class in the form file above.
class TKindSampleForm : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TKindSampleForm::Class = ClassInfoOf<TKindSampleForm>("TKindSampleForm", &TForm::Class);

TEST_F(WinXPButtonsTest, AKindReadFromAFormFileKeepsTheCaptionReadBeforeIt) {
    auto* form = Create<TKindSampleForm>(Application());
    auto* go = form->Find<TXPBitBtn>("Button_Go");
    auto* plain = form->Find<TXPBitBtn>("Button_Plain");
    // The caption from the file stays, while result and default flag still come from the kind.
    // Button_Plain has no caption line, so the kind supplies "OK".
    EXPECT_EQ("&Go ahead", go->Caption());
    EXPECT_EQ(bkOK, go->Kind());
    EXPECT_EQ(mrOk, go->ModalResult());
    EXPECT_TRUE(go->Default());
    EXPECT_EQ("OK", plain->Caption());
    // Made for the application and not for the fixture's form, so the test frees it itself.
    form->Free();
}

TEST_F(WinXPButtonsTest, OddSizesGlyphsAndHugeCaptionsAreDrawnInBothLooks) {
    for (bool luna : {false, true}) {
        SCOPED_TRACE(luna);
        SetLook(luna);
        auto* huge = Add<TXPBitBtn>(RECT{0, 0, 75, 25});
        // Ten thousand letters in a button 75 pixels wide test measuring and wrapping far beyond
        // the space there is.
        huge->SetCaption(std::string(10000, 'W'));
        huge->SetWordWrap(true);
        auto* tiny = Add<TXPBitBtn>(RECT{0, 30, 1, 31});
        TBitmap dot(1, 1);
        tiny->SetGlyph(&dot);
        EXPECT_EQ(1, tiny->NumGlyphs());
        // No width and no height, so the drawing has no room at all.
        auto* empty = Add<TXPBitBtn>(RECT{0, 40, 0, 40});
        // Made by hand, so that the height of 0 and the long caption are in place before the
        // window exists.
        auto* box = new TXPCheckBox(FForm);
        box->SetBounds(0, 50, 60, 0);
        box->SetCaption(std::string(10000, 'x'));
        box->SetParent(FForm);
        auto* radio = Add<TXPRadioButton>(RECT{0, 80, 5, 81});
        radio->SetAlignment(taLeftJustify);
        ShowForm();
        EXPECT_TRUE(box->HandleAllocated());
        EXPECT_EQ(17, box->Height());  // grown to the mark when its window was made
        // Disabling the two and pumping has them painted a second time, now by the greyed path.
        huge->SetEnabled(false);
        tiny->SetEnabled(false);
        Pump();
        // The element type is spelled out because the pointers are of different classes and a bare
        // list would not compile.
        for (TControl* c : std::initializer_list<TControl*>{huge, tiny, empty, box, radio}) c->Free();
    }
}

TEST_F(WinXPButtonsTest, AClassicGrayedBoxShowsTheCheckedInactiveMark) {
    auto* box = Add<TXPCheckBox>(RECT{0, 0, 120, 17});
    box->SetState(cbGrayed);
    ShowForm();
    const POINT size = GetCheckBoxSize();
    // The mark is centred in the 17 pixels of the box, with its size taken from the system rather
    // than from a fixed number.
    const int top = (17 - size.y) / 2;
    // The same frame control drawn on its own, and once without the inactive look.
    auto drawn = [&](UINT flags) {
        TBitmap mark(size.x, size.y);
        RECT r{0, 0, size.x, size.y};
        DrawFrameControl(mark.Canvas().Handle(), &r, DFC_BUTTON, flags);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) pixels.push_back(mark.Canvas().Pixel(x, y));
        return pixels;
    };
    // Collected row by row like the pixels in the lambda, so that the two lists can be compared as
    // they are.
    std::vector<COLORREF> shown;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) shown.push_back(ScreenPixel(x, top + y));
    EXPECT_EQ(drawn(DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE), shown);
    // Shows that the inactive look differs at all; without that the match above would prove
    // little.
    EXPECT_NE(drawn(DFCS_BUTTONCHECK | DFCS_CHECKED), shown);
}

}  // namespace
