// A sheet of the library's drawing - text in every form, frame controls, skins, images,
// gradients and shadows - compared with a committed picture. Font rendering may move a few
// pixels between FreeType versions, so a pixel counts as changed only beyond 24 levels in some
// channel, and the sheet may have at most 0.5 % changed pixels.
// VELMORA_UPDATE_GOLDEN=1 writes the picture anew.
#include "tests/support/BuildPaths.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Modules.h"
#include "platform/gdi/Resources.h"
#include "rtl/RT_ImageProcessing.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/SmoothText.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPImages.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using velmora::test::DiffPictures;
using velmora::test::PicturesMatch;

// The committed picture must have this size too: the test asserts both numbers before it compares
// pixels, so changing either one calls for a new picture.
constexpr int SheetWidth = 480;
constexpr int SheetHeight = 360;
constexpr int ChannelTolerance = 24;
// The sheet has 480 x 360 = 172800 pixels, so this share lets up to 864 of them change.
constexpr double ChangedShare = 0.005;

// Draws in a fixed order at fixed places, so two calls give the same picture, which the second
// test relies on. Later items may lie on top of earlier ones: the skins, for example, go over the
// pane.
void DrawSheet(TBitmap& sheet) {
    TCanvas& c = sheet.Canvas();
    c.Brush().SetColor(clBtnFace);
    // The ground comes first, because text, alpha images and the shapes with a clear brush let it
    // show through.
    c.FillRect(RECT{0, 0, SheetWidth, SheetHeight});
    TFont font;
    font.SetName("MS Sans Serif");
    TFont tahoma;
    tahoma.SetName("Tahoma");
    TFont big;
    big.SetName("Arial");
    // A negative height asks GDI for characters of 16 pixels without their internal leading; a
    // positive one would give the height of the whole cell.
    big.SetHeight(-16);
    big.SetStyle({fsBold});

    // Text: plain, disabled, focus, ellipses, word wrap, smooth, vertical.
    DrawXPText(c, RECT{8, 8, 200, 24}, u"&File and D-Items", font, clBlack, taLeftJustify, tlCenter, 0, epNone);
    DrawXPText(c, RECT{8, 26, 200, 42}, u"Disabled caption", font, clBlack, taLeftJustify, tlCenter, xtfDisabled,
               epNone);
    DrawXPText(c, RECT{8, 44, 200, 60}, u"Focused item", tahoma, clNavy, taCenter, tlCenter, xtfFocusRect, epNone);
    // This rectangle and the next are 112 pixels wide instead of 192. A text that fits its
    // rectangle would show no ellipsis, so widening them would leave both ellipsis modes out of
    // the picture.
    DrawXPText(c, RECT{8, 62, 120, 78}, u"C:\\Libraries\\Parts\\resistor.SchLib", font, clBlack, taLeftJustify,
               tlCenter, 0, epPathEllipsis);
    DrawXPText(c, RECT{8, 80, 120, 96}, u"Production quantity of items", font, clBlack, taLeftJustify, tlCenter, 0,
               epEndEllipsis);
    DrawXPText(c, RECT{8, 100, 200, 150}, u"Word wrapped text flows over several lines of its rectangle.", tahoma,
               clMaroon, taLeftJustify, tlTop, xtfWordWrap, epNone);
    DrawXPText(c, RECT{8, 156, 200, 180}, u"Smooth &text", big, clTeal, taLeftJustify, tlCenter, xtfSmooth, epNone);
    DrawXPText(c, RECT{8, 182, 200, 206}, u"Smooth disabled", big, clBlack, taLeftJustify, tlCenter,
               xtfSmooth | xtfDisabled, epNone);
    // With xtfClockwise the text starts at the top right and runs down; without it, as in the next
    // two calls, it starts at the bottom left and runs up.
    DrawXPText(c, RECT{210, 8, 230, 110}, u"Clockwise", tahoma, clBlack, taLeftJustify, tlTop,
               xtfVertical | xtfClockwise, epNone);
    DrawXPText(c, RECT{232, 8, 252, 110}, u"Upwards", tahoma, clBlack, taLeftJustify, tlTop, xtfVertical, epNone);
    DrawXPText(c, RECT{254, 8, 280, 110}, u"Smooth up", big, clPurple, taCenter, tlCenter,
               xtfVertical | xtfSmooth, epNone);

    // Classic frame controls and edges.
    HDC dc = c.Handle();
    const UINT buttons[] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTONCHECK | DFCS_INACTIVE,
                            DFCS_BUTTONRADIO, DFCS_BUTTONRADIO | DFCS_CHECKED, DFCS_BUTTON3STATE | DFCS_CHECKED};
    // The bound repeats the array's length by hand, so a control added above needs it raised as
    // well. The boxes are 13 pixels wide at a step of 18: the third one starts at 290 + 2 x 18 =
    // 326.
    for (int i = 0; i < 6; ++i) {
        RECT r{290 + i * 18, 8, 303 + i * 18, 21};
        DrawFrameControl(dc, &r, DFC_BUTTON, buttons[i]);
    }
    const UINT arrows[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT | DFCS_PUSHED,
                           DFCS_SCROLLDOWN | DFCS_INACTIVE};
    // Here too the bound must follow the array. Five 16-pixel arrows at a step of 18 leave gaps of
    // 2 pixels and end at 378.
    for (int i = 0; i < 5; ++i) {
        RECT r{290 + i * 18, 28, 306 + i * 18, 44};
        DrawFrameControl(dc, &r, DFC_SCROLL, arrows[i]);
    }
    RECT push{290, 50, 365, 73};
    DrawFrameControl(dc, &push, DFC_BUTTON, DFCS_BUTTONPUSH);
    // The caption follows the button, whose face would otherwise be painted over it.
    DrawXPText(c, push, u"OK", font, clBtnText, taCenter, tlCenter, 0, epNone);
    RECT pushed{370, 50, 445, 73};
    DrawFrameControl(dc, &pushed, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    RECT sunken{290, 80, 365, 100}, etched{370, 80, 445, 100};
    // BF_MIDDLE also fills the inside of the sunken edge. The etched one is drawn without it, so
    // the sheet's ground stays visible within its lines.
    DrawEdge(dc, &sunken, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    DrawEdge(dc, &etched, EDGE_ETCHED, BF_RECT);

    // Skins from the module's resources.
    TAlphaImage pane("TABPANEEDGE");
    // The inner rectangle leaves a border of 2 pixels in the 45 x 45 cell. The border keeps its
    // thickness, while the middle of 41 x 41 is stretched to 176 x 56 of the 180 x 60 target.
    DrawSkinBitmap(RECT{290, 110, 470, 170}, RECT{2, 2, 43, 43}, RECT{0, 0, 45, 45}, dc, pane.Handle(), true);
    TAlphaImage spin("XPSPINBTNUP");
    // The states lie one below another in a single image, 16 rows each: state 2 is read from rows
    // 32 to 47. The inner rectangle is the whole cell, so no border is set apart, and the target
    // has the cell's own size. The images lie on the pane, which therefore has to be drawn before
    // them.
    for (int state = 0; state < 4; ++state)
        DrawSkinBitmap(RECT{300 + state * 20, 120, 315 + state * 20, 136}, RECT{0, 0, 15, 16},
                       RECT{0, state * 16, 15, state * 16 + 16}, dc, spin.Handle(), true);
    HRSRC r = FindResourceA(velmora::win::ThisModule(), "DocumentRevisionStatusImages", RT_RCDATA);
    TStringStream data(std::string(static_cast<const char*>(LockResource(r)), SizeofResource(nullptr, r)));
    TXPImageList images(nullptr);
    images.ReadData(data);
    // Each image appears twice, the lower time with false as the last argument, so that both forms
    // of Draw are part of the compared picture.
    for (int i = 0; i < images.Count(); ++i) {
        images.Draw(c, 300 + i * 20, 145, i);
        images.Draw(c, 300 + i * 20, 220, i, false);
    }

    // Gradients, an alpha image, a drop shadow.
    GradientFillRect(c, RECT{8, 215, 200, 235}, clNavy, clSkyBlue, true);
    // With false the colours run from top to bottom instead of from left to right.
    GradientFillRect(c, RECT{8, 240, 30, 340}, clMaroon, clYellow, false);
    // A weight of 0 gives the first colour and 1 the second: the square runs from white in one
    // corner to green in the opposite one, with an even mixture in the other two.
    GradientFillCorners(dc, RECT{36, 240, 100, 300}, clWhite, clGreen, 0, 0.5f, 0.5f, 1);
    TBitmap shadowed(140, 80);
    shadowed.Canvas().Brush().SetColor(clBtnFace);
    shadowed.Canvas().FillRect(RECT{0, 0, 140, 80});
    // The shadow comes before the hint's box, which then paints over whatever the shadow left
    // within the box's own area.
    DrawDropShadow(shadowed, RECT{10, 10, 120, 60});
    shadowed.Canvas().Brush().SetColor(clInfoBk);
    shadowed.Canvas().Pen().SetColor(clGray);
    // The right and bottom bounds are exclusive, so 121 and 61 put the last border column at 120
    // and the last row at 60, the bounds given to the shadow.
    shadowed.Canvas().Rectangle(10, 10, 121, 61);
    DrawXPText(shadowed.Canvas(), RECT{14, 14, 118, 58}, u"A hint with a shadow", font, clInfoText, taLeftJustify,
               tlTop, xtfWordWrap, epNone);
    c.Draw(110, 250, &shadowed);
    TBitmap smallArrows;
    smallArrows.LoadFromResourceName(velmora::win::ThisModule(), "STDARROWS");
    smallArrows.SetTransparent(true);
    c.Draw(440, 220, &smallArrows);
    c.Pen().SetColor(clRed);
    c.Pen().SetWidth(3);
    // With a clear brush the ellipse and the rectangle below are outlines, and the ground inside
    // them stays.
    c.Brush().SetStyle(bsClear);
    c.Ellipse(300, 250, 380, 300);
    c.Pen().SetWidth(1);
    // This mode inverts the pixels already there and takes no account of the red pen, so the
    // outline depends on the ground beneath it.
    c.Pen().SetMode(pmNot);
    c.Rectangle(390, 250, 470, 300);
    // The mode stays with the pen, so it is put back for whoever draws on this canvas next.
    c.Pen().SetMode(pmCopy);
}

TEST(SampleSheet, MatchesTheCommittedPicture) {
    TBitmap sheet(SheetWidth, SheetHeight);
    DrawSheet(sheet);
    const std::string golden = velmora::test::SourceDir() + "/tests/fixtures/xp/sample_sheet.png";
    const char* root = std::getenv("VELMORA_TEST_ROOT");
    const std::filesystem::path outDir = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(outDir);
    const std::string actual = (outDir / "sample_sheet.png").string();
    std::string error;
    // Saved before the comparison, so that after a mismatch the drawn picture is there to look at
    // under the path the message gives.
    ASSERT_TRUE(velmora::gdi::SaveBitmapToPng(sheet.Handle(), actual, &error)) << error;
    // An unset variable or a value other than 1 leaves the committed picture alone. After an
    // update the test goes on and compares the sheet with the file just written.
    if (const char* update = std::getenv("VELMORA_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        ASSERT_TRUE(velmora::gdi::SaveBitmapToPng(sheet.Handle(), golden, &error)) << error;
    }
    HBITMAP expected = velmora::gdi::LoadBitmapFromPng(golden, &error);
    ASSERT_NE(nullptr, expected) << error;
    velmora::gdi::TPixelAccess e = velmora::gdi::BitmapPixels(expected);
    // A picture of another size ends the test here with the two numbers, before the pixels are
    // compared.
    ASSERT_EQ(SheetWidth, e.Width);
    ASSERT_EQ(SheetHeight, e.Height);
    // An expectation rather than an assertion, so that a mismatch still reaches the DeleteObject
    // below.
    EXPECT_TRUE(PicturesMatch(sheet.Handle(), expected, ChannelTolerance, ChangedShare,
                              (outDir / "sample_sheet-differences.png").string()))
        << "the sheet drawn now is " << actual;
    DeleteObject(expected);
}

// The comparison itself notices a change: one control drawn differently is more than allowed.
TEST(SampleSheet, AChangedControlExceedsTheTolerance) {
    TBitmap a(SheetWidth, SheetHeight), b(SheetWidth, SheetHeight);
    DrawSheet(a);
    DrawSheet(b);
    // Both drawings must agree before the change; otherwise their own differences would be counted
    // with those of the control.
    EXPECT_EQ(0, DiffPictures(a.Handle(), b.Handle(), ChannelTolerance).Differing);
    b.Canvas().Brush().SetColor(clBlack);
    // This covers the pane and the images on it: 180 x 60 = 10800 pixels, or 6.25 % of the sheet
    // against the 0.5 % allowed.
    b.Canvas().FillRect(RECT{290, 110, 470, 170});
    velmora::test::TTempFolder folder;
    const std::string differences = folder.File("differences.png");
    EXPECT_FALSE(PicturesMatch(b.Handle(), a.Handle(), ChannelTolerance, ChangedShare, differences));
    // The picture of the differences shows the changed control in red, and nothing else.
    std::string error;
    HBITMAP written = velmora::gdi::LoadBitmapFromPng(differences, &error);
    ASSERT_NE(nullptr, written) << error;
    const velmora::gdi::TPixelAccess px = velmora::gdi::BitmapPixels(written);
    int red = 0;
    // The mask drops the alpha byte, as just the colour decides whether a pixel is red.
    for (int y = 0; y < px.Height; ++y)
        for (int x = 0; x < px.Width; ++x) red += (px.At(x, y) & 0xFFFFFF) == 0xFF0000;
    // Compared with the counted differences and not with 10800, because a pixel of the control
    // within 24 levels of black does not count as changed.
    EXPECT_EQ(DiffPictures(b.Handle(), a.Handle(), ChannelTolerance).Differing, red);
    // The point (380, 140) is the middle of the blackened rectangle; (10, 10) lies in the first
    // caption, which both sheets share.
    EXPECT_EQ(0xFF0000u, px.At(380, 140) & 0xFFFFFF);
    EXPECT_NE(0xFF0000u, px.At(10, 10) & 0xFFFFFF);
    DeleteObject(written);
}

}  // namespace
