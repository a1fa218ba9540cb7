/*
 * Checks a window frame drawn by a theme: its metrics, the places of caption buttons, icon and
 * text, hit testing, mouse handling, window region and painting. The fixture makes a plain form
 * and reads the caption metrics, from which the expected coordinates are computed; Skin then sets
 * style and icons, attaches the theme and shows the form. Tests query the skin directly, send
 * window messages or run mouse scripts, and compare the results with positions or with pixels read
 * from the screen.
 */
#include "rtl/xp/XPThemeForm.h"

#include "platform/gdi/Surface.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Icons.h"
#include "rtl/xp/WinXPFormTheme.h"
#include "rtl/xp/XPUtils.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// A skinned form at (100, 80), 400 x 300, with every border icon unless a test says otherwise.
class ThemeFormTest : public XPScriptedFormTest {
protected:
    // Only the form is made here; FSkin stays null until a test attaches the skin. The caption is
    // h + 12 high and a button is CH - 9 square, so a text height of 16 would give CH = 28 and B =
    // 19.
    ThemeFormTest() {
        FThemed = Create<TForm>(nullptr, TCustomForm::TNew{});
        FThemed->SetName("Themed");
        FThemed->SetCaption("A skinned frame");
        FThemed->SetBounds(100, 80, 400, 300);
        FData = TFormThemeData_WinXP::Instance();
        h = FData->GetMetric(fmCaptionTextHeight);
        CH = h + 12;
        B = CH - 9;
    }
    ~ThemeFormTest() override { FThemed->Free(); }
    // Style and icons are set before the skin is attached. The bounds are given again afterwards,
    // so that the window measures 400 x 300 at (100, 80) under the new frame, which the expected
    // numbers assume.
    void Skin(TFormBorderStyle style = bsSizeable,
              TBorderIcons icons = TBorderIcons{biSystemMenu, biMinimize, biMaximize, biHelp}) {
        FThemed->SetBorderStyle(style);
        FThemed->SetBorderIcons(icons);
        FSkin = new TThemeForm(FThemed, FData);
        FThemed->SetBounds(100, 80, 400, 300);
        FThemed->Show();
        Pump();
    }
    // Takes screen coordinates, packed with x in the low word and y in the high word as
    // WM_NCHITTEST expects, and returns the HT code for that point.
    LRESULT Hit(int x, int y) { return SendMessage(FThemed->Handle(), WM_NCHITTEST, 0, MAKELONG(WORD(x), WORD(y))); }
    // Script points of the form are client coordinates; the frame lies at negative ones.
    std::string At(int screenX, int screenY) {
        // The client origin of a plain skinned form is (104, 80 + CH), so with CH = 28 the screen
        // point (300, 90) becomes "196 -18".
        const POINT origin = FThemed->ClientToScreen(POINT{0, 0});
        return std::to_string(screenX - origin.x) + " " + std::to_string(screenY - origin.y);
    }
    // Aims at the button's centre as it stands now; call it again after the window changes size,
    // since the buttons move with the right edge.
    std::string AtButton(BYTE button) {
        const RECT r = FSkin->ButtonRect(button);
        return At((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    COLORREF Screen(int x, int y) {
        // Pending paints have to run first, or the pixel would show the state before the last
        // change.
        Pump();
        return ScreenPixel(x, y);
    }
    TForm* FThemed;
    TFormThemeData_WinXP* FData;
    TThemeForm* FSkin = nullptr;
    int h = 0, CH = 0, B = 0;
};

TEST_F(ThemeFormTest, TheMetricsFollowTheCaptionFont) {
    EXPECT_EQ(4, FData->GetMetric(fmFrameWidth));
    EXPECT_GT(h, 10);
    EXPECT_EQ(h + 12, FData->GetMetric(fmCaptionHeight));
    // The table is indexed by metric number, so it depends on the numeric order of the metric
    // constants.
    const int expected[] = {4, CH, h, 2, 6, 6, 3, 16, 8, 4, 2, 0, 0};
    for (BYTE kind = 0; kind < 13; ++kind) EXPECT_EQ(expected[kind], FData->GetMetric(kind)) << int(kind);
    // TColor keeps blue in the high byte, so this is red 0xEC, green 0xE9, blue 0xD8.
    EXPECT_EQ(TColor(0xD8E9EC), FData->GetFaceColor());
    LOGFONTW font = FData->CaptionFont().LogFont();
    EXPECT_EQ(u"Trebuchet MS", std::u16string(font.lfFaceName));
    // A negative height asks for 13 pixels of character height, not of the whole cell.
    EXPECT_EQ(-13, font.lfHeight);
}

TEST_F(ThemeFormTest, CaptionButtonsAndIconStandWhereTheMetricsPutThem) {
    Skin();
    const int L = 100, T = 80;
    EXPECT_EQ(400, FSkin->WindowWidth());
    // The buttons are laid out from the right: close ends 6 pixels before the edge, and each
    // further one lies 2 pixels to the left of the last. With B = 19 close runs from 375 to 394,
    // maximise from 354 to 373 and minimise from 333 to 352, counted from L.
    EXPECT_EQ((RECT{L + 394 - B, T + 6, L + 394, T + 6 + B}), FSkin->ButtonRect(cbClose));
    EXPECT_EQ(L + 392 - 2 * B, FSkin->ButtonRect(cbMaximize).left);
    EXPECT_EQ(L + 390 - 3 * B, FSkin->ButtonRect(cbMinimize).left);
    EXPECT_FALSE(FSkin->HasButton(cbHelp));  // with minimise and maximise there is no help button
    // Centres the 16-pixel icon in a band of CH + 4 rows; with CH = 28 it starts 8 rows down.
    const int iconTop = T + (CH + 4 - 16) / 2;
    EXPECT_EQ((RECT{L + 6, iconTop, L + 22, iconTop + 16}), FSkin->IconRect());
    // The caption text runs from the icon to the minimise button.
    EXPECT_EQ(L + 22 + 4, FSkin->CaptionTextRect().left);
    // The text stops 4 pixels before the minimise button, the same gap it keeps from the icon.
    EXPECT_EQ(L + 390 - 3 * B - 4, FSkin->CaptionTextRect().right);
    // The client area lies inside the frame and caption.
    const POINT origin = FThemed->ClientToScreen(POINT{0, 0});
    EXPECT_EQ(L + 4, origin.x);
    EXPECT_EQ(T + CH, origin.y);
    EXPECT_EQ(400 - 8, FThemed->ClientWidth());
    // The application's icon is drawn without one of the form's own: its dark chip in the middle.
    const COLORREF chip = Screen(L + 6 + 8, iconTop + 8);
    // The three channels must add up to less than 288, an average below 96, so this accepts any
    // dark colour instead of one exact value.
    EXPECT_LT(GetRValue(chip) + GetGValue(chip) + GetBValue(chip), 3 * 0x60);
    const COLORREF tile = Screen(L + 6 + 1, iconTop + 12);
    // Away from the middle the icon is clearly blue: the blue channel must exceed the red by more
    // than 64.
    EXPECT_GT(GetBValue(tile), GetRValue(tile) + 0x40);
}

TEST_F(ThemeFormTest, HitTestsAnswerButtonsCaptionAndKeepThePlatformsEdges) {
    Skin();
    const int L = 100, T = 80;
    struct Case {
        int X, Y;
        LRESULT Expected;
        const char* What;
    };
    const RECT close = FSkin->ButtonRect(cbClose), max = FSkin->ButtonRect(cbMaximize),
               min = FSkin->ButtonRect(cbMinimize);
    // The points are in screen coordinates. Each edge case uses the outermost row or column, where
    // a resize code must win over the caption, and the button cases lie two pixels inside a
    // corner.
    const Case cases[] = {
        {L + 10, T + (CH + 4) / 2, HTSYSMENU, "icon"},
        {close.left + 2, close.top + 2, HTCLOSE, "close"},
        {max.left + 2, max.top + 2, HTMAXBUTTON, "maximise"},
        {min.right - 2, min.bottom - 2, HTMINBUTTON, "minimise"},
        {L + 200, T + 10, HTCAPTION, "caption"},
        {L + 200, T + CH - 1, HTCAPTION, "caption's last row"},
        {L + 200, T, HTTOP, "top edge"},
        {L, T + 150, HTLEFT, "left edge"},
        {L + 399, T + 150, HTRIGHT, "right edge"},
        {L + 200, T + 299, HTBOTTOM, "bottom edge, outside the caption band"},
        {L + 200, T + 150, HTCLIENT, "client"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Expected, Hit(c.X, c.Y)) << c.What;
}

TEST_F(ThemeFormTest, ADialogShowsOnlyCloseAndItsTextFromEightPixels) {
    Skin(bsDialog, TBorderIcons{biSystemMenu});
    EXPECT_TRUE(FSkin->HasButton(cbClose));
    EXPECT_FALSE(FSkin->HasButton(cbMaximize));
    EXPECT_FALSE(FSkin->HasButton(cbMinimize));
    EXPECT_FALSE(FSkin->HasButton(cbHelp));
    EXPECT_FALSE(FSkin->HasIcon());
    // Without an icon the text starts 8 pixels in rather than 26.
    EXPECT_EQ(100 + 8, FSkin->CaptionTextRect().left);
    EXPECT_EQ(100 + 400 - 8, FSkin->CaptionTextRect().right);
    // This point would be on the icon of a sizeable form; here it has to count as caption.
    EXPECT_EQ(HTCAPTION, Hit(100 + 10, 80 + (CH + 4) / 2));
}

TEST_F(ThemeFormTest, ButtonPresenceFollowsEveryBorderIconAndStyle) {
    FSkin = new TThemeForm(FThemed, FData);
    const TFormBorderStyle styles[] = {bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin};
    for (TFormBorderStyle style : styles)
        for (int bits = 0; bits < 16; ++bits) {
            TBorderIcons icons;
            if (bits & 1) icons.Include(biSystemMenu);
            if (bits & 2) icons.Include(biMinimize);
            if (bits & 4) icons.Include(biMaximize);
            if (bits & 8) icons.Include(biHelp);
            FThemed->SetBorderStyle(style);
            FThemed->SetBorderIcons(icons);
            SCOPED_TRACE(std::to_string(int(style)) + "/" + std::to_string(bits));
            // Either of minimise and maximise brings both buttons, hence the shared test on bits 2
            // and 4. With bits 11 (menu, minimise, help) a sizeable form shows close, maximise and
            // minimise but no help, while a dialog shows close and help.
            const bool menu = bits & 1, minMax = bits & 6, framed = style == bsSingle || style == bsSizeable;
            EXPECT_EQ(menu, FSkin->HasButton(cbClose));
            EXPECT_EQ(menu && framed && minMax, FSkin->HasButton(cbMaximize));
            EXPECT_EQ(menu && framed && minMax, FSkin->HasButton(cbMinimize));
            EXPECT_EQ(menu && (bits & 8) && (!minMax || style == bsDialog), FSkin->HasButton(cbHelp));
            EXPECT_EQ(menu && style != bsDialog, FSkin->HasIcon());
        }
    // Every combination paints, however narrow the form.
    FThemed->SetBorderStyle(bsSizeable);
    FThemed->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize, biHelp});
    FThemed->Show();
    Pump();
    // A window narrower than its buttons (the platform keeps forms wider, so the size is proposed
    // by hand): the buttons run off the left, the text has no room, and it still paints.
    RECT narrow{100, 80, 120, 380};
    // With FALSE the message carries a single rectangle: the proposed window goes in and the
    // client area comes back in its place. The skin also takes its window width from it.
    SendMessage(FThemed->Handle(), WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&narrow));
    EXPECT_EQ(20, FSkin->WindowWidth());
    // The frame takes 4 pixels on the left, right and bottom and the caption CH at the top: 104 to
    // 116 across, and 380 - 4 = 376 at the bottom.
    EXPECT_EQ((RECT{104, 80 + CH, 116, 376}), narrow);
    EXPECT_LT(FSkin->ButtonRect(cbMinimize).left, 100);
    EXPECT_LE(FSkin->CaptionTextRect().right, FSkin->CaptionTextRect().left);
    FSkin->PaintNonClient(true);
    // The icon is asked first where the two overlap; left of the icon the close button answers.
    EXPECT_EQ(HTSYSMENU, Hit(FSkin->ButtonRect(cbClose).right - 1, FSkin->ButtonRect(cbClose).top + 1));
    // The text height is above 10, so B is at least 14 and the button reaches back to 100 or
    // further; 101 is on it but left of the icon.
    EXPECT_EQ(HTCLOSE, Hit(100 + 1, FSkin->ButtonRect(cbClose).top + 1));
}

TEST_F(ThemeFormTest, AHelpButtonTakesTheMaximisePlaceOnADialog) {
    Skin(bsDialog, TBorderIcons{biSystemMenu, biHelp});
    ASSERT_TRUE(FSkin->HasButton(cbHelp));
    // The place where maximise would stand: the first one to the left of close.
    EXPECT_EQ(100 + 392 - 2 * B, FSkin->ButtonRect(cbHelp).left);
    const RECT help = FSkin->ButtonRect(cbHelp);
    EXPECT_EQ(HTHELP, Hit(help.left + 1, help.top + 1));
}

TEST_F(ThemeFormTest, WithoutMaximizeTheButtonIsDisabledAndIgnoresClicks) {
    Skin(bsSizeable, TBorderIcons{biSystemMenu, biMinimize});
    // State 3 is the disabled look and 0 the normal one. Maximise is still laid out, because
    // minimise alone brings both buttons.
    EXPECT_EQ(3, FSkin->ButtonState(cbMaximize));
    EXPECT_EQ(0, FSkin->ButtonState(cbMinimize));
    // The disabled cell is fainter than the normal one beside it.
    const RECT max = FSkin->ButtonRect(cbMaximize), min = FSkin->ButtonRect(cbMinimize);
    EXPECT_NE(Screen(min.left + B / 2, min.top + 3), Screen(max.left + B / 2, max.top + 3));
    // A press on the disabled button must neither be remembered nor capture the mouse, and the
    // release must not zoom the window.
    Run("press Themed " + AtButton(cbMaximize) + "\nrelease Themed\n");
    Pump();
    EXPECT_FALSE(IsZoomed(FThemed->Handle()));
    EXPECT_EQ(cbNone, FSkin->PressedButton());
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(ThemeFormTest, APressMovedOffDoesNothingAndMovingBackShowsThePressAgain) {
    Skin();
    const RECT close = FSkin->ButtonRect(cbClose);
    const COLORREF normal = Screen(close.left + 2, close.top + B / 2);
    // Hovering first records the hot look, so that the pressed look can be told from both normal
    // and hot.
    Run("move Themed " + AtButton(cbClose) + "\n");
    const COLORREF hot = Screen(close.left + 2, close.top + B / 2);
    EXPECT_NE(normal, hot);
    std::vector<BYTE> pressed;
    std::vector<COLORREF> looks;
    // The script calls this at each test-note, which lets the test look at the state while the
    // button is still held down.
    Note = [&] {
        pressed.push_back(FSkin->PressedButton());
        looks.push_back(Screen(close.left + 2, close.top + B / 2));
    };
    Run("press Themed " + AtButton(cbClose) + "\ntest-note\nmove Themed " + At(100 + 200, 80 + 10) +
        "\ntest-note\nrelease Themed " + At(100 + 200, 80 + 10) + "\n");
    Pump();
    EXPECT_TRUE(FThemed->Visible());
    // The first note falls right after the press, the second after the pointer has moved off with
    // the button held.
    ASSERT_EQ(2u, pressed.size());
    EXPECT_EQ(cbClose, pressed[0]);
    EXPECT_EQ(cbNone, pressed[1]);
    EXPECT_NE(hot, looks[0]);
    EXPECT_NE(normal, looks[0]);
    EXPECT_EQ(hot, looks[1]);  // no longer pressed; still hot until the mouse leaves the frame
    // Back over the button before the release: pressed again, and the release closes.
    pressed.clear();
    looks.clear();
    // The press is remembered while the pointer is away: coming back shows the pressed look again,
    // and a release there closes the form.
    Run("press Themed " + AtButton(cbClose) + "\nmove Themed " + At(100 + 200, 80 + 10) + "\nmove Themed " +
        AtButton(cbClose) + "\ntest-note\nrelease Themed " + AtButton(cbClose) + "\n");
    Pump();
    ASSERT_EQ(1u, pressed.size());
    EXPECT_EQ(cbClose, pressed[0]);
    EXPECT_NE(hot, looks[0]);
    EXPECT_FALSE(FThemed->Visible());
}

TEST_F(ThemeFormTest, HoveringAButtonShowsItsHotCellAndLeavingClearsIt) {
    Skin();
    const RECT min = FSkin->ButtonRect(cbMinimize);
    const COLORREF normal = Screen(min.left + 2, min.top + 2);
    Run("move Themed " + AtButton(cbMinimize) + "\n");
    EXPECT_EQ(cbMinimize, FSkin->HotButton());
    EXPECT_NE(normal, Screen(min.left + 2, min.top + 2));
    // Client point (100, 100) is inside the form, so this move leaves the frame without leaving
    // the window.
    Run("move Themed 100 100\n");
    Pump();
    EXPECT_EQ(cbNone, FSkin->HotButton());
    EXPECT_EQ(normal, Screen(min.left + 2, min.top + 2));
}

TEST_F(ThemeFormTest, TheButtonsPostTheirCommands) {
    Skin();
    Run("click Themed " + AtButton(cbMaximize) + "\n");
    // The click only posts its command, so the queue has to be emptied before the window state is
    // checked.
    Pump();
    EXPECT_TRUE(IsZoomed(FThemed->Handle()));
    // Zoomed, the same place restores.
    Run("click Themed " + AtButton(cbMaximize) + "\n");
    Pump();
    EXPECT_FALSE(IsZoomed(FThemed->Handle()));
    Run("click Themed " + AtButton(cbMinimize) + "\n");
    Pump();
    EXPECT_TRUE(IsIconic(FThemed->Handle()));
}

TEST_F(ThemeFormTest, TheWindowCannotBeShorterThanTheCaptionAndBottomFrame) {
    Skin();
    MINMAXINFO info{};
    SendMessage(FThemed->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The caption plus the 4-pixel bottom frame, so a window dragged to its smallest has no client
    // rows left.
    EXPECT_EQ(CH + 4, info.ptMinTrackSize.y);
    // Dragging the bottom edge far up stops there.
    const POINT grip{300, 80 + 299}, to{300, 90};
    ASSERT_EQ(HTBOTTOM, Hit(grip.x, grip.y));
    vcl::test::TStepObserver steps;
    TModalObserver* previous = SetModalObserver(&steps);
    // Pressing the edge starts a modal sizing loop inside Pump, so the move and the release have
    // to be fed from within that loop, one per step.
    steps.Steps.push_back([&] { win::PostMouseMove(to); });
    steps.Steps.push_back([&] { win::PostMouseButton(win::TMouseButton::Left, false, to); });
    win::PostMouseMove(grip);
    win::PostMouseButton(win::TMouseButton::Left, true, grip);
    Pump();
    // The observer is a local object, so the previous one is put back before it goes out of scope.
    SetModalObserver(previous);
    // An empty list shows that the sizing loop really ran and took both steps.
    EXPECT_TRUE(steps.Steps.empty());
    EXPECT_EQ(CH + 4, FThemed->Height());
}

TEST_F(ThemeFormTest, TheRegionCutsBothTopCornersInSteps) {
    Skin();
    auto check = [&](int width, int height) {
        // GetWindowRgn copies into an existing region, so an empty one is created first and
        // deleted at the end of the check.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(ERROR, GetWindowRgn(FThemed->Handle(), region));
        // Pixels cut from each side in the top six rows. In row 0 of a window 400 wide, 0 to 4 and
        // 395 to 399 are outside and 5 and 394 are inside; row 5 is whole.
        const int cut[] = {5, 3, 2, 1, 1, 0};
        for (int y = 0; y < 6; ++y) {
            SCOPED_TRACE(y);
            if (cut[y] > 0) {
                EXPECT_FALSE(PtInRegion(region, cut[y] - 1, y));
                EXPECT_FALSE(PtInRegion(region, width - cut[y], y));
            }
            EXPECT_TRUE(PtInRegion(region, cut[y], y));
            EXPECT_TRUE(PtInRegion(region, width - cut[y] - 1, y));
        }
        // The bottom corners stay square.
        EXPECT_TRUE(PtInRegion(region, 0, height - 1));
        EXPECT_TRUE(PtInRegion(region, width - 1, height - 1));
        // The column just past the width must be outside, which catches a region left over from a
        // larger window.
        EXPECT_FALSE(PtInRegion(region, width, height - 1));
        DeleteObject(region);
    };
    check(400, 300);
    // Growing sets the region ahead of the change, shrinking at the next frame paint.
    FThemed->SetBounds(100, 80, 500, 350);
    Pump();
    check(500, 350);
    FThemed->SetBounds(100, 80, 300, 200);
    Pump();
    check(300, 200);
    // Outside the region the desktop shows.
    EXPECT_EQ(Screen(99, 80), Screen(100, 80));
}

TEST_F(ThemeFormTest, AFormsOwnSmallIconIsDrawnAtSixteenPixels) {
    Skin();
    // A 32 x 32 red icon, clear in its right half.
    HBITMAP color = gdi::CreateSurfaceBitmap(32, 32);
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, nullptr);
    const auto c = gdi::BitmapPixels(color), m = gdi::BitmapPixels(mask);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Where the mask is black the colour is drawn, and where it is white with black colour
            // the background stays, so only the left half appears.
            c.Row(y)[x] = x < 16 ? 0xFFFF0000u : 0xFF000000u;
            m.Row(y)[x] = x < 16 ? 0xFF000000u : 0xFFFFFFFFu;
        }
    ICONINFO info;
    info.hbmColor = color;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(nullptr, icon);
    SendMessage(FThemed->Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    Pump();
    const RECT r = FSkin->IconRect();
    // Halving 32 to 16 pixels puts the red in columns 0 to 7, so 2 and 7 are red and 12 is clear.
    EXPECT_EQ(RGB(255, 0, 0), Screen(r.left + 2, r.top + 8));
    EXPECT_EQ(RGB(255, 0, 0), Screen(r.left + 7, r.top + 8));
    EXPECT_NE(RGB(255, 0, 0), Screen(r.left + 12, r.top + 8));  // the caption shows through
    // The icon is taken back from the form before it is destroyed, so the frame is not left
    // drawing a dead handle.
    SendMessage(FThemed->Handle(), WM_SETICON, ICON_SMALL, 0);
    DestroyIcon(icon);
    DeleteObject(color);
    DeleteObject(mask);
}

TEST_F(ThemeFormTest, TheBorderBandTakesTheFormsColour) {
    // Set before the skin is attached, so that the first frame calculation already includes the
    // band.
    FThemed->SetBorderWidth(6);
    Skin();
    FThemed->SetColor(clRed);
    FThemed->Invalidate();
    // The band belongs to the non-client area, which Invalidate does not cover; RDW_FRAME asks for
    // that part to be repainted too.
    RedrawWindow(FThemed->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    const POINT origin = FThemed->ClientToScreen(POINT{0, 0});
    // The 4-pixel frame comes first and the 6-pixel band inside it, so the client area starts 10
    // pixels in; the sampled point lies 2 pixels into the band.
    EXPECT_EQ(origin.x, 100 + 4 + 6);
    EXPECT_EQ(RGB(255, 0, 0), Screen(100 + 4 + 2, 80 + CH + 2));
}

}  // namespace
