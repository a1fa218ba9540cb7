// What the servers' preview forms read from the stand-in's libraries and sheets, and where the
// drawings put it: pixels of small bitmaps at places worked out by hand from the fitting rule
// (the drawing's bounds, a margin, one scale for both axes, centred, y up).
#include "host/HostPreviewDrawings.h"

#include "platform/vcl/Graphics.h"
#include "rtl/RT_HostPreviews.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

TColor At(TBitmap& bitmap, int x, int y) { return ColorToRGB(bitmap.Canvas().Pixel(x, y)); }

std::string Pins(const THostSymbol& symbol) {
    std::string text;
    for (const THostPin& p : symbol.Pins)
        text += p.Designator + "/" + p.Name + "@" + std::to_string(p.X) + "," + std::to_string(p.Y) + "," +
                std::to_string(p.Orientation) + "," + std::to_string(p.Length) + ";";
    return text;
}

std::string Pads(const THostFootprint& footprint) {
    std::string text;
    for (const THostPad& p : footprint.Pads)
        text += p.Designator + "@" + std::to_string(p.X) + "," + std::to_string(p.Y) + " " + std::to_string(p.Width) +
                "x" + std::to_string(p.Height) + " " + std::to_string(p.Shape) + ";";
    return text;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += item + ";";
    return text;
}

TEST(HostPreviewDrawings, ASymbolIsReadFromItsSectionAndWhatDoesNotReadIsNamed) {
    struct Case {
        const char* Name;
        const char* Keys;
        bool Outline;
        const char* Pins;
        const char* Skipped;
    };
    const Case cases[] = {
        {"outline and two pins", "Outline=0,0,40,60\nPin1=1,A,0,50,180,20\nPin2=2,B,40,10,0,20\n", true,
         "1/A@0,50,180,20;2/B@40,10,0,20;", ""},
        {"corners in any order, blanks around fields", "Outline= 40 ,60,0,0\nPin1= 1 , IN ,0,0,-90,5\n", true,
         "1/IN@0,0,270,5;", ""},
        {"pins stop at the first gap", "Pin1=1,A,0,0,0,1\nPin3=3,C,0,0,0,1\n", false, "1/A@0,0,0,1;", ""},
        {"a pin that does not read is skipped, the next still counts",
         "Pin1=1,A,0,0,45,10\nPin2=2,B,x,0,0,10\nPin3=3,C,0,0,0,-1\nPin4=4,D,0,0\nPin5=5,E,1,2,90,3\n", false,
         "5/E@1,2,90,3;", "Pin1;Pin2;Pin3;Pin4;"},
        {"a bad outline", "Outline=0,0,40\n", false, "", "Outline;"},
        {"coordinates beyond the limit", "Outline=0,0,40,2000000\n", false, "", "Outline;"},
        {"only properties: the name alone", "Description=Resistor\n", false, "", ""},
    };
    TTempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = folder.File("Lib.SymLib");
        TTempFolder::Write(path, std::string("[Other]\nPin1=9,Z,0,0,0,1\n[RES]\n") + c.Keys);
        THostSymbol symbol;
        std::string why;
        ASSERT_TRUE(ReadHostSymbol(path, "RES", symbol, why)) << why;
        EXPECT_EQ("RES", symbol.Name);
        EXPECT_EQ(c.Outline, symbol.Outline.Present);
        EXPECT_EQ(c.Pins, Pins(symbol));
        EXPECT_EQ(c.Skipped, Joined(symbol.Skipped));
    }
    THostSymbol symbol;
    std::string why;
    const std::string path = folder.File("Lib.SymLib");
    TTempFolder::Write(path, "[RES]\nOutline= 40 ,60,0,0\n");
    ASSERT_TRUE(ReadHostSymbol(path, "RES", symbol, why));
    EXPECT_EQ(0, symbol.Outline.Left);
    EXPECT_EQ(0, symbol.Outline.Bottom);
    EXPECT_EQ(40, symbol.Outline.Right);
    EXPECT_EQ(60, symbol.Outline.Top);
    EXPECT_FALSE(ReadHostSymbol(path, "CAP", symbol, why));
    EXPECT_EQ("none", why);
    EXPECT_FALSE(ReadHostSymbol(path, "", symbol, why));
    EXPECT_EQ("none", why);
    EXPECT_FALSE(ReadHostSymbol(folder.File("missing.SymLib"), "RES", symbol, why));
    EXPECT_EQ("no such file", why);
}

TEST(HostPreviewDrawings, AFootprintHasPadsOfThreeShapesAndARectangleForOutline) {
    TTempFolder folder;
    const std::string path = folder.File("R0603.FpLib");
    TTempFolder::Write(path, "[R0603]\nOutline=-50,-30,50,30\nPad1=1,-30,0,30,40,Rectangle\nPad2=2,30,0,30,40,Round\n"
                             "Pad3=3,0,0,10,10,Octagon\nPad4=4,0,0,0,10,Round\nPad5=5,0,0,10,10,Oval\n"
                             "Pad6=6,0,0,10,10,Rectangle\n");
    THostFootprint footprint;
    std::string why;
    ASSERT_TRUE(ReadHostFootprint(path, "R0603", footprint, why)) << why;
    EXPECT_EQ("1@-30,0 30x40 0;2@30,0 30x40 1;3@0,0 10x10 2;6@0,0 10x10 0;", Pads(footprint));
    EXPECT_EQ("Pad4;Pad5;", Joined(footprint.Skipped));  // no width; a shape the editor lacks
    ASSERT_EQ(4u, footprint.Outline.size());
    // The rectangle's four sides, each from where the last one ended.
    for (size_t i = 0; i < 4; ++i) {
        const THostSegment& s = footprint.Outline[i], &next = footprint.Outline[(i + 1) % 4];
        EXPECT_EQ(s.X2, next.X1);
        EXPECT_EQ(s.Y2, next.Y1);
        EXPECT_TRUE(s.X1 == s.X2 || s.Y1 == s.Y2);
    }
    EXPECT_EQ(-50, footprint.Outline[0].X1);
    EXPECT_EQ(-30, footprint.Outline[0].Y1);
    EXPECT_FALSE(ReadHostFootprint(path, "R0805", footprint, why));
    EXPECT_EQ("none", why);
}

// Outline 0,0..40,60 with pin 1 leaving the top left to the left and pin 2 the bottom right to
// the right: bounds x -20..60, y 0..60. In 200 x 200 (184 high above the name, margin 8) the scale
// is 2.3; x 0 lies at 54, y 0 at 161.
TEST(HostPreviewDrawings, ASymbolIsFittedWithItsPinsOnTheirSides) {
    THostSymbol symbol;
    symbol.Name = "RES";
    symbol.Outline = {true, 0, 0, 40, 60};
    symbol.Pins = {{"1", "A", 0, 50, 180, 20}, {"2", "B", 40, 10, 0, 20}};
    TBitmap bitmap(200, 200);
    DrawHostSymbol(bitmap.Canvas(), RECT{0, 0, 200, 200}, symbol);
    EXPECT_EQ(SymbolBodyColor, At(bitmap, 100, 92));   // the body's middle
    EXPECT_EQ(SymbolLineColor, At(bitmap, 100, 23));   // its top edge (y 60)
    EXPECT_EQ(SymbolLineColor, At(bitmap, 54, 92));    // its left edge (x 0)
    EXPECT_EQ(SymbolPinColor, At(bitmap, 12, 46));     // pin 1 near its end (x -18, y 50)
    EXPECT_EQ(SymbolPinColor, At(bitmap, 188, 138));   // pin 2 near its end (x 58, y 10)
    EXPECT_EQ(TColor(clWhite), At(bitmap, 12, 138));   // no pin at the bottom left: y is not flipped
    EXPECT_EQ(TColor(clWhite), At(bitmap, 188, 46));
    EXPECT_EQ(TColor(clWhite), At(bitmap, 100, 8));    // the margin above the body
}

TEST(HostPreviewDrawings, AnEmptyAreaIsNotDrawnAndANameAloneIsCentred) {
    THostSymbol symbol;
    symbol.Name = "RES";
    symbol.Outline = {true, 0, 0, 40, 60};
    TBitmap bitmap(40, 40);
    bitmap.Canvas().Brush().SetColor(clLime);
    bitmap.Canvas().FillRect(RECT{0, 0, 40, 40});
    for (const RECT& area : {RECT{0, 0, 0, 40}, RECT{0, 0, 40, 0}, RECT{10, 10, 5, 30}}) {
        DrawHostSymbol(bitmap.Canvas(), area, symbol);
        DrawHostFootprint(bitmap.Canvas(), area, THostFootprint{"R", {}, {{"1", 0, 0, 10, 10, 0}}, {}});
        DrawHostSheet(bitmap.Canvas(), area, THostSheetContent{});
    }
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3) ASSERT_EQ(TColor(clLime), At(bitmap, x, y)) << x << "," << y;

    THostSymbol nameOnly;
    nameOnly.Name = "WWWWW";
    TBitmap named(100, 40);
    DrawHostSymbol(named.Canvas(), RECT{0, 0, 100, 40}, nameOnly);
    int left = 100, right = -1;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 40; ++y)
            if (At(named, x, y) != TColor(clWhite)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right);
    EXPECT_LE(std::abs((left + right) / 2 - 50), 2);
}

// Pads at x -30 and 30 (30 x 40), outline -50..50 by -30..30: in 200 x 140 with margin 10 the
// scale is 1.8, x 0 at 100 and y 0 at 70.
TEST(HostPreviewDrawings, PadsAndOutlineAreFittedOnTheBoardColours) {
    THostFootprint footprint;
    footprint.Name = "R0603";
    footprint.Outline = {{-50, -30, 50, -30}, {50, -30, 50, 30}, {50, 30, -50, 30}, {-50, 30, -50, -30}};
    footprint.Pads = {{"1", -30, 0, 30, 40, PcbPadShapeRectangle}, {"2", 30, 0, 30, 40, PcbPadShapeRound}};
    TBitmap bitmap(200, 140);
    DrawHostFootprint(bitmap.Canvas(), RECT{0, 0, 200, 140}, footprint);
    EXPECT_EQ(FootprintPadColor, At(bitmap, 23, 40));           // pad 1's top left, a corner of a rectangle
    EXPECT_EQ(FootprintPadColor, At(bitmap, 154, 40));          // pad 2's top middle
    EXPECT_EQ(FootprintBackgroundColor, At(bitmap, 130, 37));   // pad 2's corner: it is round
    EXPECT_EQ(FootprintBackgroundColor, At(bitmap, 100, 70));   // between the pads
    EXPECT_EQ(FootprintOutlineColor, At(bitmap, 100, 16));      // the outline's top (y 30)
    EXPECT_EQ(FootprintOutlineColor, At(bitmap, 10, 70));       // its left side (x -50)
    EXPECT_EQ(FootprintBackgroundColor, At(bitmap, 100, 4));    // the margin

    TBitmap empty(50, 50);
    DrawHostFootprint(empty.Canvas(), RECT{0, 0, 50, 50}, THostFootprint{});
    EXPECT_EQ(FootprintBackgroundColor, At(empty, 25, 25));
}

// In 313 x 226 with margin 8 the A4 paper (297 x 210) has scale 1: x 0 at 8, y 0 at 218.
TEST(HostPreviewDrawings, ASheetHasItsPaperTitleBlockAndObjectBoxes) {
    THostSheetContent sheet;
    sheet.Objects = {{39, 2, "RES-0001-A", "Main"}, {39, 2, "CAP-0002-W", "Main"}};
    sheet.TitleBlock = {{"Title", "Amplifier"}};
    TBitmap bitmap(313, 226);
    DrawHostSheet(bitmap.Canvas(), RECT{0, 0, 313, 226}, sheet);
    EXPECT_EQ(TColor(clWhite), At(bitmap, 3, 3));             // outside the paper
    EXPECT_EQ(SheetPaperColor, At(bitmap, 10, 100));          // between the paper's edge and its frame
    EXPECT_EQ(SheetLineColor, At(bitmap, 8, 100));            // the paper's edge
    EXPECT_EQ(SheetLineColor, At(bitmap, 13, 100));           // the frame (x 5)
    EXPECT_EQ(SheetObjectColor, At(bitmap, 22, 23));          // the first box (x 12..52, y 181..197)
    EXPECT_EQ(SheetObjectColor, At(bitmap, 70, 23));          // the second (x 60..100)
    EXPECT_EQ(SheetPaperColor, At(bitmap, 118, 23));          // no third
    EXPECT_EQ(SheetLineColor, At(bitmap, 290, 207));          // the title row's top (y 11)

    TBitmap bare(313, 226);
    DrawHostSheet(bare.Canvas(), RECT{0, 0, 313, 226}, THostSheetContent{});
    EXPECT_EQ(SheetPaperColor, At(bare, 22, 23));
    EXPECT_EQ(SheetPaperColor, At(bare, 290, 207));
}

TEST(HostPreviewDrawings, ObjectsBeyondTheSpaceAboveTheTitleBlockAreLeftOut) {
    THostSheetContent sheet;
    for (int i = 0; i < 100000; ++i) sheet.Objects.push_back({39, 2, "R" + std::to_string(i), "Main"});
    for (const char* key : HostSheetTitleKeys) sheet.TitleBlock.emplace_back(key, "x");
    TBitmap bitmap(313, 226);
    DrawHostSheet(bitmap.Canvas(), RECT{0, 0, 313, 226}, sheet);
    // The block's six rows reach y 41 (canvas 177); the boxes stop above it.
    EXPECT_EQ(SheetLineColor, At(bitmap, 250, 177));
    EXPECT_EQ(SheetPaperColor, At(bitmap, 250, 175));
}

}  // namespace
