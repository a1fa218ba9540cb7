/*
 * Tests the smooth text routines: blending of colour channels, the choice of scale, the cache of
 * glyph sets per font, measuring, drawing and the limits on the cache. The cache is shared state
 * that outlives a call, so the fixture releases it before and after its tests and slot numbers can
 * be checked as absolute values. Some tests call the cache functions with a font; others measure
 * or draw through a canvas, which fills the same cache on the way. Results are judged by returned
 * sizes, by pixels and by the cache's own counters.
 */
#include "rtl/xp/SmoothText.h"

#include "rtl/xp/XPGraphics.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// The caller owns the bitmap. The brush colour has to be set first, since FillRect paints with the
// current brush.
TBitmap* White(int w, int h) {
    auto* b = new TBitmap(w, h);
    b->Canvas().Brush().SetColor(clWhite);
    b->Canvas().FillRect(RECT{0, 0, w, h});
    return b;
}

// FFont is the base font of the tests. Its negative height asks for a character height of 11
// pixels, where a positive one would mean the height of the whole cell.
class SmoothTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseSmoothText();
        FFont.SetName("Tahoma");
        FFont.SetHeight(-11);
    }
    void TearDown() override { ReleaseSmoothText(); }
    TFont FFont;
};

TEST(SmoothBlend, MixesBackgroundAndColourByCoverageOverTwoHundredFiftySix) {
    // Coverage tells how much of the background shows, so 255 returns the background and 0 the
    // colour. Both ends are exact, which the general formula would not give: (255 x 200) shr 8 is
    // 199 and (255 x 10) shr 8 is 9.
    EXPECT_EQ(200, SmoothBlendChannel(255, 200, 10));
    EXPECT_EQ(10, SmoothBlendChannel(0, 200, 10));
    EXPECT_EQ(127, SmoothBlendChannel(128, 255, 0));   // 128 x 255 shr 8
    EXPECT_EQ(124, SmoothBlendChannel(64, 200, 100));  // (12800 + 19100) shr 8
    EXPECT_EQ(254, SmoothBlendChannel(1, 255, 255));   // the division by 256 darkens white on white
}

TEST(SmoothScale, SixteenEightOrFourTimesByTheHeightOfX) {
    // Both limits belong to the larger factor: 50 still gives 16 and 100 still gives 8.
    EXPECT_EQ(16, SmoothScaleFactor(50));
    EXPECT_EQ(8, SmoothScaleFactor(51));
    EXPECT_EQ(8, SmoothScaleFactor(100));
    EXPECT_EQ(4, SmoothScaleFactor(101));
}

TEST_F(SmoothTextTest, FontsThatDifferInColourShareACache) {
    TFont red, bold;
    red.Assign(&FFont);
    red.SetColor(clRed);
    bold.Assign(&FFont);
    bold.SetStyle({fsBold});
    // The colour comes in when coverage is blended, so cells made for one colour serve another.
    // Bold changes the shapes and needs a set of its own.
    EXPECT_TRUE(SameSmoothFont(FFont, red));
    EXPECT_FALSE(SameSmoothFont(FFont, bold));
    EXPECT_FALSE(HasSmoothSymbolSet(FFont));
    const int slot = AddSmoothSymbolSet(FFont);
    // Slots count from 1, which leaves 0 free to mean that no set was found.
    EXPECT_EQ(1, slot);
    EXPECT_EQ(slot, FindSmoothSymbolSet(red));
    EXPECT_EQ(0, FindSmoothSymbolSet(bold));
}

TEST_F(SmoothTextTest, CellsAreBoxFilteredCoverageWithAdvance) {
    const int slot = AddSmoothSymbolSet(FFont);
    // These references are read again after more glyphs were built, so building a glyph must not
    // move earlier cells.
    const TSmoothCell& i = BuildSmoothGlyph(FFont, slot, u'I');
    const TSmoothCell& w = BuildSmoothGlyph(FFont, slot, u'W');
    EXPECT_GT(w.Width, i.Width);
    EXPECT_EQ(i.Height, w.Height);
    ASSERT_EQ(size_t(w.Width * w.Height), w.Coverage.size());
    // Ink and background alone would be two levels; more than three shows that the averaging left
    // partial values.
    std::set<int> levels(w.Coverage.begin(), w.Coverage.end());
    EXPECT_TRUE(levels.count(255));    // background
    EXPECT_GT(levels.size(), 3u);      // and shades between ink and background
    const TSmoothCell& blank = BuildSmoothGlyph(FFont, slot, u' ');
    EXPECT_GT(blank.Advance, 0);
    for (uint8_t c : blank.Coverage) EXPECT_EQ(255, c);
    TBitmap b(1, 1);
    b.Canvas().Font().Assign(&FFont);
    // A line is as wide as the advances of its glyphs up to the last, which counts with its cell
    // width instead.
    EXPECT_EQ(i.Advance + w.Width, SmoothTextWidth(b.Canvas(), u"IW", RECT{}, 0));
    EXPECT_EQ(i.Height, SmoothTextHeight(b.Canvas(), u"IW", RECT{}, 0));
}

TEST_F(SmoothTextTest, DrawingBlendsOnlyBetweenBackgroundAndColour) {
    std::unique_ptr<TBitmap> b(White(80, 20));
    SmoothDrawText(b->Canvas(), RECT{2, 2, 78, 18}, u"Smooth", FFont, clBlack, taLeftJustify, tlTop, 0, epNone);
    std::set<TColor> colours;
    bool ink = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            const TColor c = b->Canvas().Pixel(x, y);
            colours.insert(c);
            const COLORREF rgb = ColorToRGB(c);
            EXPECT_EQ(GetRValue(rgb), GetGValue(rgb));  // greys only
            ink = ink || c == clBlack;
            if (c != clWhite) {
                // The text rectangle starts at 2, 2. A glyph's soft edge may reach one pixel left
                // of it or above it, but no further.
                EXPECT_GE(x, 1);
                EXPECT_GE(y, 1);
            }
        }
    EXPECT_TRUE(ink);
    // At least five colours: white, black and three greys between them.
    EXPECT_GT(colours.size(), 4u);
}

TEST_F(SmoothTextTest, AccelleratorsAndTheirAbsence) {
    TBitmap b(1, 1);
    b.Canvas().Font().Assign(&FFont);
    POINT plain, marked, literal;
    MeasureXPText(b.Canvas(), RECT{}, u"File", FFont, xtfSmooth, epNone, plain);
    MeasureXPText(b.Canvas(), RECT{}, u"&File", FFont, xtfSmooth, epNone, marked);
    MeasureXPText(b.Canvas(), RECT{}, u"&File", FFont, xtfSmooth | xtfNoPrefix, epNone, literal);
    // The ampersand marks the F and takes no room. With xtfNoPrefix it is an ordinary character
    // and widens the text.
    EXPECT_EQ(plain.x, marked.x);
    EXPECT_GT(literal.x, plain.x);
    std::unique_ptr<TBitmap> a(White(60, 20)), u(White(60, 20));
    SmoothDrawText(a->Canvas(), RECT{0, 0, 60, 20}, u"File", FFont, clBlack, taLeftJustify, tlTop, 0, epNone);
    SmoothDrawText(u->Canvas(), RECT{0, 0, 60, 20}, u"&File", FFont, clBlack, taLeftJustify, tlTop, 0, epNone);
    int differ = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) differ += a->Canvas().Pixel(x, y) != u->Canvas().Pixel(x, y);
    EXPECT_GT(differ, 0);  // the underline under F
    TFont underlined;
    underlined.Assign(&FFont);
    underlined.SetStyle({fsUnderline});
    // The test never adds an underlined set itself; drawing the marked F made it, so the
    // accelerator is a glyph from an underlined font.
    EXPECT_TRUE(HasSmoothSymbolSet(underlined));
}

TEST_F(SmoothTextTest, LongWordsStandAloneAndEmptyTextDrawsOnlyTheFocusRectangle) {
    TBitmap b(1, 1);
    b.Canvas().Font().Assign(&FFont);
    const int line = SmoothTextHeight(b.Canvas(), u"X", RECT{}, 0);
    // The width of "ab" serves as the wrapping width below, so the long word cannot fit and is
    // expected on a line of its own, unsplit.
    const int narrow = SmoothTextWidth(b.Canvas(), u"ab", RECT{}, 0);
    EXPECT_EQ(2 * line, SmoothTextHeight(b.Canvas(), u"ab Supercalifragilistic", RECT{0, 0, narrow, 0}, xtfWordWrap));
    // A blank after an overflowing word cannot join it, so it starts the next line and
    // "cd" after it needs one more.
    EXPECT_EQ(4 * line, SmoothTextHeight(b.Canvas(), u"ab Supercalifragilistic cd", RECT{0, 0, narrow, 0}, xtfWordWrap));
    // Carriage return and line feed together end one line, not two.
    EXPECT_EQ(2 * line, SmoothTextHeight(b.Canvas(), u"ab\r\ncd", RECT{0, 0, 100, 0}, xtfWordWrap));
    // The measured width is that of the widest line and may exceed the rectangle given.
    EXPECT_EQ(SmoothTextWidth(b.Canvas(), u"Supercalifragilistic", RECT{}, 0),
              SmoothTextWidth(b.Canvas(), u"ab Supercalifragilistic cd", RECT{0, 0, narrow, 0}, xtfWordWrap));
    std::unique_ptr<TBitmap> e(White(40, 20));
    SmoothDrawText(e->Canvas(), RECT{10, 5, 30, 15}, u"", FFont, clBlack, taLeftJustify, tlTop, xtfFocusRect, epNone);
    // The text rectangle starts at x = 10, so the focus rectangle is drawn one pixel outside it.
    EXPECT_NE(clWhite, e->Canvas().Pixel(9, 5));  // left edge of the focus rectangle, on a dot
    EXPECT_EQ(clWhite, e->Canvas().Pixel(20, 10));
}

TEST_F(SmoothTextTest, VerticalTextStartsAtTheTopRightWhenClockwise) {
    std::unique_ptr<TBitmap> b(White(30, 100));
    SmoothDrawText(b->Canvas(), RECT{0, 0, 30, 100}, u"Abc", FFont, clBlack, taLeftJustify, tlTop,
                   xtfVertical | xtfClockwise, epNone);
    // Both start beyond the bitmap. If nothing is drawn, inkTop stays 100 and the first check
    // fails.
    int inkTop = 100, inkLeft = 30;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 30; ++x)
            if (b->Canvas().Pixel(x, y) != clWhite) {
                inkTop = std::min(inkTop, y);
                inkLeft = std::min(inkLeft, x);
            }
    EXPECT_LT(inkTop, 5);
    EXPECT_GT(inkLeft, 10);
}

TEST_F(SmoothTextTest, TheThousandAndFirstFontEvictsTheSlotAfterTheLastEvicted) {
    TFont f;
    f.SetName("Tahoma");
    for (int i = 0; i < SmoothCacheSlots; ++i) {
        // Slot n gets the height -n, which is why the lookup of -700 at the end must give 700.
        f.SetHeight(-(i + 1));
        ASSERT_EQ(i + 1, AddSmoothSymbolSet(f));
    }
    EXPECT_EQ(0, SmoothLastEvictedSlot());
    f.SetHeight(-5000);
    // The cache is full now. The slot to evict is the last evicted plus one, so 0 leads to slot 1
    // and the next new font to slot 2.
    EXPECT_EQ(1, AddSmoothSymbolSet(f));
    EXPECT_EQ(1, SmoothLastEvictedSlot());
    f.SetHeight(-5001);
    EXPECT_EQ(2, AddSmoothSymbolSet(f));
    // Lookups see every slot, also past the gaps evictions leave.
    f.SetHeight(-700);
    EXPECT_EQ(700, FindSmoothSymbolSet(f));
    EXPECT_EQ(SmoothCacheSlots, SmoothSymbolSetCount());
}

TEST_F(SmoothTextTest, GlyphMemoryStaysWithinItsLimit) {
    TBitmap b(1, 1);
    std::u16string alphabet;
    // The range also takes in the six characters between Z and a, which makes 58 glyphs per size.
    for (char16_t c = u'A'; c <= u'z'; ++c) alphabet += c;
    for (int size = 10; size < 60; size += 2) {
        b.Canvas().Font().SetName("Tahoma");
        b.Canvas().Font().SetHeight(-size);
        SmoothTextWidth(b.Canvas(), alphabet, RECT{}, 0);
        // Besides the limit, at most the glyphs of the one text just measured.
        EXPECT_LE(SmoothGlyphMemory(), SmoothGlyphMemoryLimit + 200000) << size;
    }
    // The loop measured 25 sizes, so fewer than 25 sets means that older ones were dropped to keep
    // the limit.
    EXPECT_LT(SmoothSymbolSetCount(), 25);
}

}  // namespace
