/*
 * Checks TXPExtPanel: its colour rules, the room it leaves for children, its window region and the
 * pixels that its kinds draw. Tests that look at the picture first show the form, then add a panel
 * named "Panel" and probe it, either with script lines from PanelPixelLine handed to Run or with
 * ClientPixel, which pumps messages before it reads. Layout and property tests never show the
 * form, since bounds and flags can be read without painting. The fixture's form owns the panels
 * made by AddPanel, so those a test leaves behind go when the form is freed.
 */
#include "rtl/xp/XPPanels.h"

#include "platform/vcl/FormReader.h"
#include "rtl/xp/XPUtils.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <cstdio>
#include <string>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// "pixel NAME X Y $00BBGGRR".
std::string PanelPixelLine(const std::string& name, int x, int y, TColor color) {
    // ColorToRGB turns system colours such as clBtnFace into plain values first, since the line
    // carries a literal number. The text needs 12 bytes with its terminator, well inside the
    // buffer, and its closing newline lets lines be joined with + into one script.
    char text[32];
    std::snprintf(text, sizeof text, " $%08X\n", unsigned(ColorToRGB(color)));
    return "pixel " + name + " " + std::to_string(x) + " " + std::to_string(y) + text;
}

// Fixture for panels on a lime form. The lime shows through wherever a panel is transparent or cut
// away, so a probe can tell the parent from the panel's own blue, white or red.
class ExtPanelTest : public XPScriptedFormTest {
protected:
    explicit ExtPanelTest(bool emulatedLook = true) : XPScriptedFormTest(emulatedLook) {
        FForm->SetColor(clLime);
    }
    TXPExtPanel* AddPanel(RECT bounds, TXPExtPanelKind kind) {
        auto* panel = new TXPExtPanel(FForm);
        // The probe lines find the panel by this name, so a test has one such panel at a time;
        // tests that loop free it before adding the next.
        panel->SetName("Panel");
        panel->SetParent(FForm);
        panel->SetBoundsRect(bounds);
        panel->SetKind(kind);
        return panel;
    }
    // The panel's picture as the screen shows it.
    COLORREF At(TXPExtPanel* panel, int x, int y) { return ClientPixel(panel, x, y); }
};

// The same fixture with UseLuna off, so the palette and the drawing are those of the classic look.
class ClassicExtPanelTest : public ExtPanelTest {
protected:
    ClassicExtPanelTest() : ExtPanelTest(false) {}
};

TEST_F(ExtPanelTest, APanelFollowsThePaletteUntilCodeSetsItsColour) {
    for (bool luna : {false, true}) {
        SCOPED_TRACE(luna);
        UseLuna = luna;
        // The palette is computed from UseLuna, so it has to be refreshed after each switch and
        // before the panel is created. The base fixture puts the saved setting back afterwards.
        UpdateXPPalette();
        TXPExtPanel panel(nullptr);
        EXPECT_TRUE(panel.UseDefaultColor());
        EXPECT_EQ(XPPalette.FaceColor, panel.Color());
        EXPECT_FALSE(panel.ParentColor());
        EXPECT_EQ(185, panel.Width());
        EXPECT_EQ(41, panel.Height());
        // Setting a colour clears UseDefaultColor as a side effect; setting the flag again drops
        // the red and takes the palette's face colour back.
        panel.SetColor(clRed);
        EXPECT_FALSE(panel.UseDefaultColor());
        EXPECT_EQ(clRed, panel.Color());
        panel.SetUseDefaultColor(true);
        EXPECT_TRUE(panel.UseDefaultColor());
        EXPECT_EQ(XPPalette.FaceColor, panel.Color());
    }
}

// Loading differs from calling SetColor in code: reading Color does not clear UseDefaultColor. Own
// stays red because its stored flag is False, while Palette stores no flag, keeps the default True
// and so loses its red.
TEST_F(ExtPanelTest, AColourReadFromAFormKeepsTheStoredFlagAndTheFlagAloneTakesThePalette) {
    const char* text = R"(object TestPanels: TForm
  object Own: TXPExtPanel
    Color = clRed
    UseDefaultColor = False
  end
  object Palette: TXPExtPanel
    Color = clRed
  end
end
)";
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    ReadComponentFromText(form, text, "TestPanels.dfm");
    auto* own = form->Find<TXPExtPanel>("Own");
    auto* palette = form->Find<TXPExtPanel>("Palette");
    EXPECT_EQ(clRed, own->Color());
    EXPECT_FALSE(own->UseDefaultColor());
    // A stored colour with the flag still set gives way to the palette after loading.
    EXPECT_TRUE(palette->UseDefaultColor());
    EXPECT_EQ(XPPalette.FaceColor, palette->Color());
    // The form was created without an owner, so the test has to free it.
    form->Free();
}

// A child's inset is the border width plus what the kind itself needs: 3 pixels a side for
// epkBackground, none for epkSimple and epkGradient. With a border width of 10 the background
// gives 10 + 3 = 13, so the child runs from 13 to 200 - 13 = 187 across and to 100 - 13 = 87 down.
TEST_F(ExtPanelTest, ChildrenStandInsideTheBorderWidthAndTheKindsInset) {
    struct Case {
        TXPExtPanelKind Kind;
        int BorderWidth;
        RECT Expected;  // of a client-aligned child in a 200 x 100 panel
    };
    const Case cases[] = {
        {epkBackground, 10, {13, 13, 187, 87}},
        {epkBackground, 0, {3, 3, 197, 97}},
        {epkSimple, 10, {10, 10, 190, 90}},
        {epkGradient, 0, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TXPExtPanel* panel = AddPanel(RECT{0, 0, 200, 100}, c.Kind);
        panel->SetPanelBorderWidth(c.BorderWidth);
        auto* child = new TXPExtPanel(FForm);
        child->SetParent(panel);
        child->SetAlign(alClient);
        EXPECT_EQ(c.Expected.left, child->Left());
        EXPECT_EQ(c.Expected.top, child->Top());
        EXPECT_EQ(c.Expected.right, child->Left() + child->Width());
        EXPECT_EQ(c.Expected.bottom, child->Top() + child->Height());
        panel->Free();
    }
}

// The child keeps 7 pixels from the right edge (300 - 7 = 293) and 67 from the left. Its top is 7
// plus the caption line, which is the text height plus another 7.
TEST_F(ExtPanelTest, TheCaptionPanelLeavesRoomForItsCaptionLine) {
    TXPExtPanel* panel = AddPanel(RECT{0, 0, 300, 120}, epkMSMoney);
    auto* child = new TXPExtPanel(FForm);
    child->SetParent(panel);
    child->SetAlign(alClient);
    // The text height is measured with the panel's own font instead of being written as a number,
    // so the expectation holds whatever font is installed.
    panel->Canvas().Font().Assign(&panel->Font());
    const int line = panel->Canvas().TextHeight("Wj") + 7;
    EXPECT_EQ(67, child->Left());
    EXPECT_EQ(7 + line, child->Top());
    EXPECT_EQ(293, child->Left() + child->Width());
}

// The panel measures 100 x 50 and the bitmap 32 x 32. Centred across gives (100 - 32) / 2 = 34,
// right-justified 100 - 32 = 68, bottom 50 - 32 = 18 and centred down (50 - 32) / 2 = 9.
TEST_F(ExtPanelTest, APlacedBitmapLiesWhereAlignmentAndLayoutPutIt) {
    struct Case {
        TAlignment Alignment;
        TTextLayout Layout;
        POINT TopLeft;
    };
    const Case cases[] = {
        {taCenter, tlBottom, {34, 18}},
        {taLeftJustify, tlTop, {0, 0}},
        {taRightJustify, tlCenter, {68, 9}},
    };
    ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.TopLeft.x);
        TXPExtPanel* panel = AddPanel(RECT{10, 10, 110, 60}, epkBitmap);
        panel->SetColor(clBlue);
        TBitmap bitmap(32, 32);
        bitmap.Canvas().Brush().SetColor(clRed);
        bitmap.Canvas().FillRect(RECT{0, 0, 32, 32});
        panel->SetBitmap(&bitmap);
        panel->SetAlignment(c.Alignment);
        panel->SetLayout(c.Layout);
        const int x = c.TopLeft.x, y = c.TopLeft.y;
        std::string lines = PanelPixelLine("Panel", x, y, clRed) + PanelPixelLine("Panel", x + 31, y + 31, clRed);
        // Outside the bitmap the transparent panel shows its parent.
        if (x > 0) lines += PanelPixelLine("Panel", x - 1, y, clLime);
        // The probe below the bitmap is left out when the bitmap reaches the panel's bottom, as in
        // the first case, where 18 + 32 = 50.
        if (y + 32 < 50) lines += PanelPixelLine("Panel", x, y + 32, clLime);
        Run(lines);
        // Once opaque, the panel fills the area beside the bitmap with its own blue instead of
        // letting the lime through.
        panel->SetTransparent(false);
        if (x > 0) Run(PanelPixelLine("Panel", x - 1, y, clBlue));
        panel->Free();
    }
}

TEST_F(ExtPanelTest, AnEmptyOrOversizedBitmapNeverBreaksThePanel) {
    ShowForm();
    TXPExtPanel* panel = AddPanel(RECT{10, 10, 60, 30}, epkBitmap);
    panel->SetColor(clBlue);
    // Empty: the panel's colour, even though it is transparent.
    Run(PanelPixelLine("Panel", 5, 5, clBlue));
    // Centring 200 x 200 in a 50 x 20 panel gives the negative offsets (50 - 200) / 2 = -75 and
    // (20 - 200) / 2 = -90, so the bitmap covers both opposite corners.
    TBitmap big(200, 200);
    big.Canvas().Brush().SetColor(clRed);
    big.Canvas().FillRect(RECT{0, 0, 200, 200});
    panel->SetBitmap(&big);
    panel->SetAlignment(taCenter);
    panel->SetLayout(tlCenter);
    Run(PanelPixelLine("Panel", 0, 0, clRed) + PanelPixelLine("Panel", 49, 19, clRed));
    // A panel of no size has no pixel to probe, so the script only pumps messages to show that the
    // resize and any painting get through.
    panel->SetBounds(10, 10, 0, 0);
    Run("pump\n");
    panel->SetBounds(10, 10, 1, 1);
    Run(PanelPixelLine("Panel", 0, 0, clRed));
}

// Follows the window region through the panel's life: none for epkSimple, created by the switch to
// the caption kind, rebuilt on a resize, and removed again by the switch to epkWavy.
TEST_F(ExtPanelTest, TheCaptionPanelsRegionIsRoundFollowsResizesAndGoesWithTheKind) {
    ShowForm();
    TXPExtPanel* panel = AddPanel(RECT{10, 10, 110, 60}, epkSimple);
    EXPECT_EQ(nullptr, panel->Region());
    panel->SetKind(epkMSMoney);
    ASSERT_NE(nullptr, panel->Region());
    // Checks the region the panel reports and the one the window really has, as they must agree.
    // GetWindowRgn copies into a region that already exists, hence the empty one made first; that
    // copy belongs to the caller and is deleted at the end, while the panel's region is left
    // alone.
    auto rounded = [&](int w, int h) {
        HRGN window = CreateRectRgn(0, 0, 0, 0);
        EXPECT_NE(ERROR, GetWindowRgn(panel->Handle(), window));
        // The region covers the panel exactly; a 5 x 5 corner cuts the very corner pixels, and
        // nothing a few pixels in.
        for (HRGN r : {panel->Region(), window}) {
            RECT box{};
            GetRgnBox(r, &box);
            EXPECT_EQ((RECT{0, 0, w, h}), box);
            EXPECT_FALSE(PtInRegion(r, 0, 0));
            EXPECT_FALSE(PtInRegion(r, w - 1, 0));
            EXPECT_FALSE(PtInRegion(r, 0, h - 1));
            EXPECT_FALSE(PtInRegion(r, w - 1, h - 1));
            EXPECT_TRUE(PtInRegion(r, 2, 2));
            EXPECT_TRUE(PtInRegion(r, w / 2, 0));
            EXPECT_TRUE(PtInRegion(r, w - 3, h - 3));
            EXPECT_FALSE(PtInRegion(r, w + 1, h / 2));
        }
        DeleteObject(window);
    };
    rounded(100, 50);
    // The cut corners are not part of the window, so the form's lime shows there.
    Run(PanelPixelLine("Panel", 0, 0, clLime) + PanelPixelLine("Panel", 99, 49, clLime) + PanelPixelLine("Panel", 99, 0, clLime));
    panel->SetBounds(10, 10, 150, 80);
    Run("pump\n");
    rounded(150, 80);
    panel->SetKind(epkWavy);
    EXPECT_EQ(nullptr, panel->Region());
    HRGN window = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn answers ERROR when a window has no region, so here it is the wanted result.
    EXPECT_EQ(ERROR, GetWindowRgn(panel->Handle(), window));
    DeleteObject(window);
    // Without the region the corner shows the panel's own first line.
    BYTE h = 0, s = 0, l = 0;
    ColorToHSL(panel->Color(), h, s, l);
    Run(PanelPixelLine("Panel", 0, 0, WaveLineColor(h, s, l, 0, 80)));
}

// On a panel of 100 x 40 the frame mirrors itself: the line at 2 from the left or top has its
// partner at 99 - 2 = 97 or 39 - 2 = 37. The next line inwards differs by side, white at left and
// top (3) and 0xD8D8D8 at right and bottom (96 and 36), which gives the raised look.
TEST_F(ExtPanelTest, TheEmulatedRaisedBackgroundHasItsKnownPixels) {
    ShowForm();
    AddPanel(RECT{10, 10, 110, 50}, epkBackground);
    Run(PanelPixelLine("Panel", 0, 0, 0xF7F7FF) + PanelPixelLine("Panel", 1, 1, 0xF7F7FF) + PanelPixelLine("Panel", 50, 2, 0x9C9FA0) +
        PanelPixelLine("Panel", 50, 37, 0x9C9FA0) + PanelPixelLine("Panel", 2, 10, 0xB8BABB) +
        PanelPixelLine("Panel", 97, 10, 0xB8BABB) + PanelPixelLine("Panel", 3, 10, clWhite) +
        PanelPixelLine("Panel", 50, 3, clWhite) + PanelPixelLine("Panel", 96, 10, 0xD8D8D8) +
        PanelPixelLine("Panel", 50, 36, 0xD8D8D8) + PanelPixelLine("Panel", 50, 20, 0xD8E9EC));
}

// The light edge is probed at the top left corner and the dark one at the bottom right, (99, 39)
// in a panel of 100 x 40.
TEST_F(ClassicExtPanelTest, TheClassicRaisedBackgroundIsAPushButtonFrame) {
    ShowForm();
    AddPanel(RECT{10, 10, 110, 50}, epkBackground);
    Run(PanelPixelLine("Panel", 0, 0, clBtnHighlight) + PanelPixelLine("Panel", 99, 39, cl3DDkShadow) +
        PanelPixelLine("Panel", 50, 20, clBtnFace));
}

// Going from 0 to 0xC8 (200) makes the shares easy to read: the four lines hold 0, 120, 160 and
// 190, that is 0, 60, 80 and 95 percent of the way. From the fifth line on the panel's own colour
// takes over. No style is set before this, so it is the default one.
TEST_F(ExtPanelTest, TheTopShadowFallsInFourLinesThenTheColour) {
    ShowForm();
    TXPExtPanel* panel = AddPanel(RECT{10, 10, 110, 50}, epkGradient);
    panel->SetBeginColor(0x000000);
    panel->SetEndColor(0xC8C8C8);
    panel->SetColor(clBlue);
    Run(PanelPixelLine("Panel", 5, 0, 0x000000) + PanelPixelLine("Panel", 5, 1, 0x787878) + PanelPixelLine("Panel", 5, 2, 0xA0A0A0) +
        PanelPixelLine("Panel", 5, 3, 0xBEBEBE) + PanelPixelLine("Panel", 5, 4, clBlue) + PanelPixelLine("Panel", 99, 39, clBlue));
    // The two straight styles run from the first colour to the second.
    panel->SetGradientStyle(gsTopToBottom);
    Run(PanelPixelLine("Panel", 50, 0, 0x000000));
    // The last line need only come near the end colour, whose channels are 200; the bound is 176.
    // The next check compares both ends of a row, as a top-to-bottom gradient must not vary
    // across.
    EXPECT_GT(GetRValue(ClientPixel(panel, 50, 39)), 0xB0);
    EXPECT_EQ(ClientPixel(panel, 0, 20), ClientPixel(panel, 99, 20));
    panel->SetGradientStyle(gsLeftToRight);
    Run(PanelPixelLine("Panel", 0, 20, 0x000000));
    EXPECT_EQ(ClientPixel(panel, 50, 0), ClientPixel(panel, 50, 39));
}

// Lightness falls by 20 over the panel's height with a wave laid on top. In a panel 40 high the
// straight line at y = 20 is l - 20 * 20 / 40 = l - 10, and there the wave adds nothing.
TEST_F(ExtPanelTest, WavesFallTwentyStepsWithinThreeOfTheStraightLine) {
    ShowForm();
    TXPExtPanel* panel = AddPanel(RECT{10, 10, 110, 50}, epkWavy);
    panel->SetColor(0x4080C0);
    BYTE h = 0, s = 0, l = 0;
    ColorToHSL(panel->Color(), h, s, l);
    BYTE h20 = 0, s20 = 0, l20 = 0;
    ColorToHSL(TColor(ClientPixel(panel, 50, 20)), h20, s20, l20);
    EXPECT_EQ(l - 10, l20);
    for (int y = 0; y < 40; ++y) {
        SCOPED_TRACE(y);
        BYTE hy = 0, sy = 0, ly = 0;
        ColorToHSL(TColor(ClientPixel(panel, 3, y)), hy, sy, ly);
        // The wave may stray 3 from the straight line; the extra 0.6 leaves room for rounding to
        // whole bytes.
        EXPECT_LE(std::abs(int(ly) - (l - 20 * y / 40.0)), 3.6);
        EXPECT_EQ(ClientPixel(panel, 3, y), ClientPixel(panel, 97, y));
    }
    // The vertical kind varies across instead of down, so column 50 of 100 has one colour at the
    // top and the bottom.
    panel->SetKind(epkVerticalWavy);
    Run(PanelPixelLine("Panel", 50, 0, WaveLineColor(h, s, l, 50, 100)) +
        PanelPixelLine("Panel", 50, 39, WaveLineColor(h, s, l, 50, 100)));
    // One pixel high: the one line at the colour's own lightness plus the sine's share.
    panel->SetKind(epkWavy);
    panel->SetBounds(10, 10, 100, 1);
    Run(PanelPixelLine("Panel", 50, 0, WaveLineColor(h, s, l, 0, 1)));
}

// ShowBorder is the main switch and starts off, so the red is not seen at first. The switches for
// the sides start on: after ShowBorder only the top, turned off here, stays white.
TEST_F(ExtPanelTest, SimpleBorderLinesFollowTheirSwitches) {
    ShowForm();
    TXPExtPanel* panel = AddPanel(RECT{10, 10, 110, 50}, epkSimple);
    panel->SetTransparent(false);
    panel->SetColor(clWhite);
    panel->SetBorderColor(clRed);
    Run(PanelPixelLine("Panel", 50, 0, clWhite) + PanelPixelLine("Panel", 0, 20, clWhite));
    panel->SetShowBorder(true);
    panel->SetShowTop(false);
    Run(PanelPixelLine("Panel", 50, 0, clWhite) + PanelPixelLine("Panel", 50, 39, clRed) + PanelPixelLine("Panel", 0, 20, clRed) +
        PanelPixelLine("Panel", 99, 20, clRed) + PanelPixelLine("Panel", 50, 20, clWhite));
    panel->SetShowTop(true);
    panel->SetShowLeft(false);
    Run(PanelPixelLine("Panel", 50, 0, clRed) + PanelPixelLine("Panel", 0, 20, clWhite));
    // Transparent: the parent's colour behind the lines.
    panel->SetTransparent(true);
    Run(PanelPixelLine("Panel", 50, 20, clLime));
}

// With a handler assigned, the panel draws neither its frame nor its face. The pixels outside the
// handler's small square are therefore compared against the colours epkBackground would have left
// at the centre and the corner.
TEST_F(ExtPanelTest, OnPaintReplacesTheKindsDrawing) {
    ShowForm();
    TXPExtPanel* panel = AddPanel(RECT{10, 10, 110, 50}, epkBackground);
    int painted = 0;
    panel->OnPaint = [&](TObject*) {
        ++painted;
        panel->Canvas().Brush().SetColor(clFuchsia);
        panel->Canvas().FillRect(RECT{0, 0, 10, 10});
    };
    panel->Invalidate();
    Run(PanelPixelLine("Panel", 5, 5, clFuchsia));
    EXPECT_GT(painted, 0);
    EXPECT_NE(0xD8E9ECu, ClientPixel(panel, 50, 20));
    EXPECT_NE(0xF7F7FFu, ClientPixel(panel, 0, 0));
}

// GetUpdateRect tells whether a setter invalidated the window. Each check needs the pump before it
// to clear earlier invalidation, and a pixel probe would not do here because it pumps and so
// paints the pending area away.
TEST_F(ExtPanelTest, SettersRepaintOnlyForTheKindsThatDrawThem) {
    ShowForm();
    TXPExtPanel* panel = AddPanel(RECT{10, 10, 110, 50}, epkGradient);
    Run("pump\n");
    RECT dirty{};
    panel->SetBorderColor(clRed);
    EXPECT_FALSE(GetUpdateRect(panel->Handle(), &dirty, FALSE));
    panel->SetEndColor(clRed);
    EXPECT_TRUE(GetUpdateRect(panel->Handle(), &dirty, FALSE));
    Run("pump\n");
    // Changing the kind may itself ask for a repaint, so that is pumped away before the border
    // colour is tested.
    panel->SetKind(epkSimple);
    Run("pump\n");
    panel->SetBorderColor(clBlue);
    EXPECT_TRUE(GetUpdateRect(panel->Handle(), &dirty, FALSE));
}

}  // namespace
