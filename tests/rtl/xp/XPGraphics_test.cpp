/*
 * Checks the drawing and string helpers on inputs small enough to work out the expected result by
 * hand. The drawing tests follow one path: Canvas makes a bitmap of one known colour, the function
 * under test draws on it, and the result is read back as single pixels, as the box around the ink
 * or as the presence of a colour. The string tests run tables of cases and compare in both
 * directions, and one of them tries all triples of a pool to prove the order consistent. The
 * gradient tests switch the strategy with LoadGradientFill, a setting that outlives the call, and
 * so set it to true again before they end.
 */
#include "rtl/xp/XPGraphics.h"

#include "platform/gdi/Surface.h"
#include "rtl/xp/AlphaImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// The caller owns the new bitmap; the tests put it straight into a unique_ptr. The fill makes all
// pixels known, so whatever differs later was drawn by the function under test.
TBitmap* Canvas(int w, int h, TColor fill = clWhite) {
    auto* b = new TBitmap(w, h);
    b->Canvas().Brush().SetColor(fill);
    b->Canvas().FillRect(RECT{0, 0, w, h});
    return b;
}

// Finds the smallest rectangle around the pixels that differ from the background, with exclusive
// right and bottom: a single dot at (3, 2) gives {3, 2, 4, 3}.
RECT InkBox(TBitmap& b, TColor background) {
    // The box starts inside out, left and top at the far edges and right and bottom at 0, so the
    // first differing pixel sets all four sides.
    RECT box{b.Width(), b.Height(), 0, 0};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Canvas().Pixel(x, y) != background) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    // A found pixel makes right at least 1, so 0 means a blank bitmap. That becomes an all-zero
    // rectangle, which a test can compare with RECT{}.
    return box.right == 0 ? RECT{} : box;
}

// Looks for the exact colour; a shade blended with the ground does not count.
bool HasColour(TBitmap& b, TColor c) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Canvas().Pixel(x, y) == c) return true;
    return false;
}

// Position counts from 1 in the text without its marks, and 0 means that no character is marked.
// With several marks the last one wins: "A&b&c" gives 3, the c of "Abc".
struct TAccelCase {
    std::string In, Out;
    int Position;
};

class AccelChars : public ::testing::TestWithParam<TAccelCase> {};

// RemoveAccelChars changes its argument and returns the position, so it works on a copy;
// StripAccelChars returns the text instead. Both must agree on what is left.
TEST_P(AccelChars, RemovedWithThePositionOfTheMarkedCharacter) {
    std::string s = GetParam().In;
    EXPECT_EQ(GetParam().Position, RemoveAccelChars(s));
    EXPECT_EQ(GetParam().Out, s);
    EXPECT_EQ(GetParam().Out, StripAccelChars(GetParam().In));
    // Widening byte by byte is right just for ASCII, so a case with other characters would need a
    // real conversion here.
    std::u16string w(GetParam().In.begin(), GetParam().In.end());
    EXPECT_EQ(GetParam().Position, RemoveAccelChars(w));
}

// In "&&&x" the first two signs make one literal "&" and the third marks the x, the second
// character of "&x". The lone mark in "End&" has no character after it and gives 4, one past the
// end.
INSTANTIATE_TEST_SUITE_P(Table, AccelChars,
                         ::testing::Values(TAccelCase{"&File", "File", 1}, TAccelCase{"Save && Exit", "Save & Exit", 0},
                                           TAccelCase{"A&b&c", "Abc", 3}, TAccelCase{"End&", "End", 4},
                                           TAccelCase{"", "", 0}, TAccelCase{"&&&x", "&x", 2}));

// A doubled backslash loses one of the two, not both, and a text without one, or an empty one,
// comes back as it was.
TEST(Strings, OneTrailingBackslashGoes) {
    EXPECT_EQ("C:\\Lib\\", RemoveTrailingBackslash("C:\\Lib\\\\"));
    EXPECT_EQ("C:\\Lib", RemoveTrailingBackslash("C:\\Lib\\"));
    EXPECT_EQ("C:\\Lib", RemoveTrailingBackslash("C:\\Lib"));
    EXPECT_EQ("", RemoveTrailingBackslash(""));
}

struct TCompareCase {
    const char* A;
    const char* B;
    int Expected;
};

class ValueStrings : public ::testing::TestWithParam<TCompareCase> {};

// The swapped call must give the exact negative, so the result has to be -1, 0 or 1 and not just
// any number of the right sign.
TEST_P(ValueStrings, Compare) {
    EXPECT_EQ(GetParam().Expected, CompareValueStrings(GetParam().A, GetParam().B));
    EXPECT_EQ(-GetParam().Expected, CompareValueStrings(GetParam().B, GetParam().A));
}

// Runs of digits compare by value: "Item 9" comes before "Item 10", although "1" sorts before "9"
// as a character. "1.2.3" is not one decimal and is compared run by run, up to 3 against 4. "0x10"
// starts with the run 0, which is less than 9. An empty text equals "0".
INSTANTIATE_TEST_SUITE_P(Table, ValueStrings,
                         ::testing::Values(TCompareCase{"Item 9", "Item 10", -1}, TCompareCase{"-5", "3", -1},
                                           TCompareCase{"abc", "ABC", 0}, TCompareCase{"1.2.3", "1.2.4", -1},
                                           TCompareCase{"10", "9", 1}, TCompareCase{"2.5", "2.50", 0},
                                           TCompareCase{"", "0", 0}, TCompareCase{"R10", "R2", 1},
                                           TCompareCase{"x", "y", -1}, TCompareCase{"C 100n", "C 22n", 1},
                                           // Only plain decimals are numbers: exponents compare run by run.
                                           TCompareCase{"1e5", "2", -1}, TCompareCase{"1e5", "1f", -1},
                                           TCompareCase{"1f", "2", -1}, TCompareCase{"0x10", "9", -1}));

// The keys a sort builds once compare as the texts do at the edges of their encoding: NUL bytes,
// punctuation between the cases, signed zero, numbers too large for a double, a text against a
// longer one it starts.
TEST(Strings, ValueKeysCompareAsTheirTextsAtTheEdges) {
    // These are std::string and not char pointers as in the table above, since some texts hold a
    // NUL byte, at which a pointer's text would end. Such texts are built with an explicit length
    // for the same reason.
    struct Case {
        std::string A, B;
        int Expected;
    };
    // This is 1 followed by 400 zeros, while the largest double is near 1.8 x 10^308.
    const std::string huge = "1" + std::string(400, '0');
    const Case cases[] = {
        {std::string("a\0b", 3), "a", 1},
        {std::string("a\0b", 3), std::string("a\0c", 3), -1},
        {std::string("a\0", 2), "a", 1},
        {std::string("a\0", 2), "a\x01", -1},
        {"a_", "aB", 1},  // upper-case folding: "_" sorts after the letters
        {"-0", "0", 0},
        {"-0.0", "+0", 0},
        {huge, "2", 1},
        {huge, huge + "0", 0},  // both beyond a double: equal
        {"-" + huge, "-5", -1},
        {"R", "R1", -1},
        {"R1", "R1x", -1},
        {"x9", "x10", -1},
        {"\xC3\xA9", "z", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A + " / " + c.B);
        EXPECT_EQ(c.Expected, CompareValueStrings(c.A, c.B));
        EXPECT_EQ(-c.Expected, CompareValueStrings(c.B, c.A));
        // The key is a second way to the same answer: a list sorted by keys has to come out as if
        // the texts themselves had been compared.
        EXPECT_EQ(c.Expected, CompareValueStringKeys(MakeValueStringKey(c.A), MakeValueStringKey(c.B)));
    }
}

TEST(Strings, ValueComparisonIsATotalOrder) {
    // The pool mixes plain numbers, texts that merely resemble numbers, lone signs and points, and
    // texts that count as equal, such as "1.5" and "1.50". These mixtures are where comparing
    // partly by value and partly by character could run in a circle.
    const std::vector<std::string> pool = {"", "0", "1", "2", "10", "-3", "+4", "1.5", "1.50", "1.2.3", "1e5", "1f",
                                           "1E2", "inf", "nan", "0x1A", "a", "A", "b", "a1", "a10", "a2", "a 2",
                                           "2a", "10a", "-a", "R1", "R1.5", ".5", "5.", "-", "+", "..", "x9y"};
    for (const auto& a : pool)
        for (const auto& b : pool) {
            // As the pool is also paired with itself, this demands that a text equals itself: 0 is
            // the one number that is its own negative.
            ASSERT_EQ(CompareValueStrings(a, b), -CompareValueStrings(b, a)) << a << " / " << b;
            // All triples are tried, 34 x 34 x 34 = 39304 of them. If a <= b and b <= c did not
            // give a <= c, the comparison could not be handed to a standard sort, which requires a
            // consistent order.
            for (const auto& c : pool) {
                if (CompareValueStrings(a, b) <= 0 && CompareValueStrings(b, c) <= 0) {
                    ASSERT_LE(CompareValueStrings(a, c), 0) << a << " <= " << b << " <= " << c;
                }
            }
        }
    std::vector<std::string> sorted = pool;
    // The fixed seed repeats the same shuffle on each run, so a failure can be reproduced.
    std::mt19937 gen(3);
    std::shuffle(sorted.begin(), sorted.end(), gen);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const std::string& a, const std::string& b) { return CompareValueStrings(a, b) < 0; });
    // Neighbours are enough here, since the triples above have shown that the order carries over.
    for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LE(CompareValueStrings(sorted[i - 1], sorted[i]), 0);
}

// A 6 x 6 source of nine 2 x 2 blocks of distinct colours, in a 32-bit DIB.
class NineColours : public ::testing::Test {
protected:
    // FBits points into the bitmap's own pixel memory and is valid just as long as FSource exists.
    NineColours() {
        FSource = CreateBlankAlphaDIB(6, 6, FBits);
        // Halving the coordinates gives the block: pixel (5, 2) belongs to column 2, row 1. Alpha
        // is 0xFF throughout, so blending and plain copying must give the same colours.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // Memory rows run bottom-up: picture row y is memory row 5 - y.
                FBits[(5 - y) * 6 + x] = 0xFF000000u | uint32_t(Colour(x / 2, y / 2));
            }
    }
    ~NineColours() override { DeleteObject(FSource); }
    // Distinct 0xRRGGBB colours per block (pixel form, red high).
    static uint32_t Colour(int col, int row) { return uint32_t(0x101010 * (row * 3 + col + 1)); }
    // Pixel form has red in the high byte and TColor has it in the low one, so the outer bytes
    // change places. For the greys of this fixture both forms are the same number.
    static TColor AsTColor(uint32_t px) {
        return TColor(RGB(BYTE(px >> 16), BYTE(px >> 8), BYTE(px)));
    }
    HBITMAP FSource = nullptr;
    uint32_t* FBits = nullptr;
};

TEST_F(NineColours, EachPieceLandsInItsPlace) {
    for (bool alpha : {false, true}) {
        std::unique_ptr<TBitmap> d(Canvas(10, 12));
        // The inner rectangle leaves a border of 2 pixels. The corners keep their 2 x 2 size,
        // while the middle grows from 2 to 6 columns and from 2 to 8 rows.
        DrawSkinBitmap(RECT{0, 0, 10, 12}, RECT{2, 2, 4, 4}, RECT{0, 0, 6, 6}, d->Canvas().Handle(), FSource, alpha);
        // Columns: 0..1 left, 2..7 middle, 8..9 right; rows: 0..1 top, 2..9 middle, 10..11 bottom.
        const int cols[3][2] = {{0, 2}, {2, 8}, {8, 10}}, rows[3][2] = {{0, 2}, {2, 10}, {10, 12}};
        // All 120 target pixels are checked, so a gap or an overlap of one pixel between two
        // pieces is noticed.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int y = rows[r][0]; y < rows[r][1]; ++y)
                    for (int x = cols[c][0]; x < cols[c][1]; ++x)
                        ASSERT_EQ(AsTColor(Colour(c, r)), d->Canvas().Pixel(x, y))
                            << "piece " << c << "," << r << " at " << x << "," << y << (alpha ? " alpha" : "");
    }
}

TEST_F(NineColours, AnInnerRectangleOfTheWholeCellStretchesTheWholeImage) {
    std::unique_ptr<TBitmap> d(Canvas(12, 12));
    // With no border outside the inner rectangle, the image is simply doubled and each block
    // becomes 4 x 4. So (3, 3) is the last pixel of the first block, and (5, 0) lies in the second
    // column.
    DrawSkinBitmap(RECT{0, 0, 12, 12}, RECT{0, 0, 6, 6}, RECT{0, 0, 6, 6}, d->Canvas().Handle(), FSource, false);
    EXPECT_EQ(AsTColor(Colour(0, 0)), d->Canvas().Pixel(3, 3));
    EXPECT_EQ(AsTColor(Colour(2, 2)), d->Canvas().Pixel(11, 11));
    EXPECT_EQ(AsTColor(Colour(1, 0)), d->Canvas().Pixel(5, 0));
}

TEST(Gradients, OwnStrategyEndsExactlyAndTheSystemOneStepsShort) {
    std::unique_ptr<TBitmap> b(Canvas(5, 2));
    // With false the library blends over width - 1 steps and reaches the end colour in the last
    // pixel; with true, tested further down, the steps are counted over the full width and the
    // last pixel falls short of it.
    LoadGradientFill(false);
    GradientFillRect(b->Canvas(), RECT{0, 0, 5, 2}, clBlack, clWhite, true);
    const int own[5] = {0, 64, 128, 191, 255};  // i x 255 / 4 rounded, halves to even
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(TColor(own[x] * 0x010101), b->Canvas().Pixel(x, 0)) << x;
        EXPECT_EQ(TColor(own[x] * 0x010101), b->Canvas().Pixel(x, 1)) << x;
    }
    std::unique_ptr<TBitmap> thin(Canvas(1, 3));
    // A single column leaves width - 1 = 0 steps to blend over, so the start colour has to fill it
    // without a division by zero. The same bitmap blended downwards has three rows and reaches
    // both colours.
    GradientFillRect(thin->Canvas(), RECT{0, 0, 1, 3}, clRed, clBlue, true);
    EXPECT_EQ(clRed, thin->Canvas().Pixel(0, 2));
    GradientFillRect(thin->Canvas(), RECT{0, 0, 1, 3}, clRed, clBlue, false);
    EXPECT_EQ(clRed, thin->Canvas().Pixel(0, 0));
    EXPECT_EQ(clBlue, thin->Canvas().Pixel(0, 2));
    // Besides choosing the strategy for the next lines, this leaves the setting at true for the
    // tests that follow.
    LoadGradientFill(true);
    GradientFillRect(b->Canvas(), RECT{0, 0, 5, 2}, clBlack, clWhite, true);
    EXPECT_EQ(clBlack, b->Canvas().Pixel(0, 0));
    EXPECT_EQ(TColor(204 * 0x010101), b->Canvas().Pixel(4, 1));  // 0xFF00 x 4 / 5 = 0xCC00
}

TEST(Gradients, CornerWeightsMixTheTwoColours) {
    std::unique_ptr<TBitmap> b(Canvas(3, 3));
    LoadGradientFill(false);
    // The weights belong to the corners, 0 for the first colour and 1 for the second. The centre
    // takes the mean of all four, (0 + 1 + 1 + 0) / 4 = 0.5.
    GradientFillCorners(b->Canvas().Handle(), RECT{0, 0, 3, 3}, clBlack, clWhite, 0, 1, 1, 0);
    EXPECT_EQ(clBlack, b->Canvas().Pixel(0, 0));
    EXPECT_EQ(clWhite, b->Canvas().Pixel(2, 0));
    EXPECT_EQ(clWhite, b->Canvas().Pixel(0, 2));
    EXPECT_EQ(clBlack, b->Canvas().Pixel(2, 2));
    EXPECT_EQ(TColor(0x808080), b->Canvas().Pixel(1, 1));  // weight 0.5: 127.5 rounds to 128
    // The setting is put back, as it would otherwise carry over into later tests.
    LoadGradientFill(true);
}

TEST(TransparentBlits, KeyColourLeavesTheDestination) {
    std::unique_ptr<TBitmap> src(Canvas(2, 1, clFuchsia));
    src->Canvas().SetPixel(1, 0, clNavy);
    std::unique_ptr<TBitmap> d(Canvas(4, 2, clYellow));
    // Pixels of the key colour are skipped: the fuchsia one leaves (0, 0) yellow and the navy one
    // is copied to (1, 0).
    DrawTransparentBitmap(d->Canvas().Handle(), 0, 0, 2, 1, src->Canvas().Handle(), 0, 0, RGB(255, 0, 255));
    EXPECT_EQ(clYellow, d->Canvas().Pixel(0, 0));
    EXPECT_EQ(clNavy, d->Canvas().Pixel(1, 0));
    // Doubled in size, the key pixel covers columns 0 and 1 and the navy one columns 2 and 3. The
    // checks read row 1, because (1, 0) is already navy from the call before.
    StretchTransparentBitmap(d->Canvas().Handle(), 0, 0, 4, 2, src->Canvas().Handle(), 0, 0, 2, 1, RGB(255, 0, 255));
    EXPECT_EQ(clYellow, d->Canvas().Pixel(1, 1));
    EXPECT_EQ(clNavy, d->Canvas().Pixel(3, 1));
}

class XPText : public ::testing::Test {
protected:
    XPText() { FFont.SetName("Tahoma"); }
    TFont FFont;
};

TEST_F(XPText, DefaultColourIsTheFontsAndDisabledIgnoresTheColour) {
    std::unique_ptr<TBitmap> b(Canvas(80, 20));
    FFont.SetColor(clRed);
    DrawXPText(b->Canvas(), RECT{0, 0, 80, 20}, u"Items", FFont, clDefault, taLeftJustify, tlTop, 0, epNone);
    EXPECT_TRUE(HasColour(*b, clRed));
    // The ground is the button face here, as on a white one a white highlight would be found
    // without having been drawn.
    std::unique_ptr<TBitmap> d(Canvas(80, 20, clBtnFace));
    DrawXPText(d->Canvas(), RECT{0, 0, 80, 20}, u"Items", FFont, clBlue, taLeftJustify, tlTop, xtfDisabled, epNone);
    EXPECT_FALSE(HasColour(*d, clBlue));
    EXPECT_TRUE(HasColour(*d, TColor(GetSysColor(COLOR_BTNSHADOW))));
    EXPECT_TRUE(HasColour(*d, TColor(GetSysColor(COLOR_BTNHIGHLIGHT))));
}

TEST_F(XPText, FocusRectangleOnlyAroundText) {
    std::unique_ptr<TBitmap> b(Canvas(80, 20));
    // The bitmap must stay blank, and so it can serve the next call as well.
    DrawXPText(b->Canvas(), RECT{10, 5, 70, 15}, u"", FFont, clBlack, taLeftJustify, tlTop, xtfFocusRect, epNone);
    EXPECT_EQ((RECT{}), InkBox(*b, clWhite));
    DrawXPText(b->Canvas(), RECT{10, 2, 70, 18}, u"A", FFont, clBlack, taLeftJustify, tlTop, xtfFocusRect, epNone);
    const RECT ink = InkBox(*b, clWhite);
    EXPECT_EQ(9, ink.left);  // the text rectangle grown by one pixel
    EXPECT_EQ(1, ink.top);
}

TEST_F(XPText, VerticalTextStartsAtTheTopRightOrTheBottomLeft) {
    const RECT r{0, 0, 30, 100};
    std::unique_ptr<TBitmap> cw(Canvas(30, 100));
    // The limits are loose, halves and rough thirds of the 30 x 100 rectangle, so they hold for
    // glyphs of slightly different size.
    DrawXPText(cw->Canvas(), r, u"Abc", FFont, clBlack, taLeftJustify, tlTop, xtfVertical | xtfClockwise, epNone);
    const RECT a = InkBox(*cw, clWhite);
    EXPECT_GT(a.left, 15);   // against the right edge
    EXPECT_LT(a.bottom, 40); // from the top
    EXPECT_GT(a.bottom - a.top, a.right - a.left);
    std::unique_ptr<TBitmap> ccw(Canvas(30, 100));
    DrawXPText(ccw->Canvas(), r, u"Abc", FFont, clBlack, taLeftJustify, tlTop, xtfVertical, epNone);
    const RECT b = InkBox(*ccw, clWhite);
    EXPECT_LT(b.right, 15);  // against the left edge
    EXPECT_GT(b.top, 60);    // from the bottom
    POINT size;
    // The size is that of the turned text: y holds its length and x its line height, so y equals
    // the width of the same text set horizontally. TextWidth measures with the canvas's font, so
    // this also needs that font to match FFont.
    MeasureXPText(ccw->Canvas(), r, u"Abc", FFont, xtfVertical, epNone, size);
    EXPECT_GT(size.y, size.x);
    EXPECT_EQ(size.y, ccw->Canvas().TextWidth("Abc"));
}

TEST_F(XPText, TheDCKeepsItsStateAndClipAfterDrawing) {
    std::unique_ptr<TBitmap> b(Canvas(60, 20));
    HDC dc = b->Canvas().Handle();
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // The result says whether the DC has a clip region, 0 for none and 1 for one, and that is what
    // is compared. GetClipRgn needs an existing region to copy into, hence the probe.
    const int before = GetClipRgn(dc, probe);
    const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    DrawXPTextDC(dc, RECT{0, 0, 60, 20}, u"Text", FFont, clBlack, taCenter, tlCenter, xtfVertical, epEndEllipsis);
    EXPECT_EQ(before, GetClipRgn(dc, probe));
    EXPECT_EQ(font, GetCurrentObject(dc, OBJ_FONT));
    // Turned text may need the advanced graphics mode, and a DC left in it would draw the caller's
    // later output by other rules.
    EXPECT_EQ(GM_COMPATIBLE, GetGraphicsMode(dc));
    DeleteObject(probe);
}

TEST_F(XPText, ButtonLayoutPlacesGlyphAndCaption) {
    std::unique_ptr<TBitmap> b(Canvas(10, 10));
    // The totals start at -1 so that a call that left them unset could not pass for a result.
    POINT total{-1, -1}, glyph{};
    RECT text{};
    // The two -1 arguments, margin and then spacing, ask for computed values.
    CalcXPButtonLayout(b->Canvas(), RECT{10, 5, 110, 35}, FFont, u"", POINT{16, 16}, blGlyphLeft, -1, -1, total, glyph,
                       text, 0);
    EXPECT_EQ((POINT{16, 16}), total);
    // Without text the spacing is 0, so the margin is (100 - 16) div 2; across, (30 - 16 + 1) div 2.
    EXPECT_EQ((POINT{10 + 42, 5 + 7}), glyph);
    // The empty text still gets a place, directly after the glyph, as no spacing is added.
    EXPECT_EQ(10 + 42 + 16, text.left);
    POINT t;
    // Measured within the width the layout leaves for the text, 100 - 16 - 4 = 80, so that both
    // work with the same size.
    MeasureXPText(b->Canvas(), RECT{0, 0, 100 - 16 - 4, 30}, u"OK", FFont, 0, epNone, t);
    // With the glyph on the right the margin of 6 counts from the right edge: the glyph starts at
    // 78, and the text ends 4 pixels before it, at 74.
    CalcXPButtonLayout(b->Canvas(), RECT{0, 0, 100, 30}, FFont, u"OK", POINT{16, 16}, blGlyphRight, 6, 4, total, glyph,
                       text, 0);
    EXPECT_EQ(100 - 6 - 16, glyph.x);
    EXPECT_EQ(glyph.x - 4 - t.x, text.left);
    EXPECT_EQ(text.left + t.x, text.right);
    EXPECT_EQ((30 - t.y) / 2, text.top);
    // The spacing of 5 is dropped because there is no text; counted in, it would give a margin of
    // (60 - 21) div 2 = 19 instead of 22.
    CalcXPButtonLayout(b->Canvas(), RECT{0, 0, 40, 60}, FFont, u"", POINT{16, 16}, blGlyphTop, -1, 5, total, glyph,
                       text, 0);
    EXPECT_EQ((POINT{12, 22}), glyph);  // spacing 0 without text: margin (60 - 16) div 2
}

}  // namespace
