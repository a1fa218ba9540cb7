/*
 * Checks how DrawTextW measures, wraps, shortens, aligns and clips text. A shared fixture selects
 * one font into a canvas, and expectations are built from that font's own metrics and extents, so
 * few pixel sizes are written down. Tests either measure with DT_CALCRECT, which draws nothing, or
 * draw and inspect the canvas, often by comparing two drawings that must come out the same.
 */
#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using velmora::gdi::test::TCanvasDC;
using velmora::gdi::test::TFontHolder;

constexpr COLORREF PaperWhite = RGB(255, 255, 255);

// Holds the canvas, the font and the metrics that the tests share. The font is selected before the
// metrics are read, because they describe whatever font is current.
class DrawTextTest : public ::testing::Test {
protected:
    DrawTextTest() : FCanvas(200, 80), FFont(u"MS Sans Serif", -11) {
        FOld = SelectObject(DC(), FFont.Handle());
        // A transparent background means that glyph pixels alone are painted, which the ink checks
        // depend on.
        SetBkMode(DC(), TRANSPARENT);
        GetTextMetricsW(DC(), &FMetrics);
    }
    // Runs before the members are destroyed, so the font has left the context by the time its
    // holder goes away.
    ~DrawTextTest() override { SelectObject(DC(), FOld); }
    HDC DC() const { return FCanvas.DC(); }
    int Width(std::u16string_view s) const {
        SIZE size;
        GetTextExtentPoint32W(DC(), s.data(), int(s.size()), &size);
        return size.cx;
    }
    // Takes the rectangle by value and returns the adjusted copy, so callers can pass a temporary
    // and keep their input.
    RECT Calc(std::u16string_view s, RECT r, UINT flags) const {
        DrawTextW(DC(), s.data(), int(s.size()), &r, flags | DT_CALCRECT);
        return r;
    }
    // Draws into a fresh canvas and returns it as rows, for comparisons of two drawings.
    std::vector<std::string> Render(std::u16string_view s, RECT r, UINT flags) {
        FCanvas.Fill(PaperWhite);
        DrawTextW(DC(), s.data(), int(s.size()), &r, flags);
        return FCanvas.Picture(RGB(0, 0, 0));
    }

    TCanvasDC FCanvas;
    TFontHolder FFont;
    HGDIOBJ FOld;
    TEXTMETRICW FMetrics;
};

TEST_F(DrawTextTest, CalcRectOfOneLineIsItsExtent) {
    // The rectangle passed in is far too small on purpose. Left and top stay, while right and
    // bottom are replaced by the measured size.
    const RECT r = Calc(u"Design items", RECT{10, 5, 11, 6}, DT_SINGLELINE);
    EXPECT_EQ(10 + Width(u"Design items"), r.right);
    EXPECT_EQ(5 + FMetrics.tmHeight, r.bottom);
    const RECT empty = Calc(u"", RECT{10, 5, 90, 60}, DT_SINGLELINE);
    EXPECT_EQ((RECT{10, 5, 10, 5 + FMetrics.tmHeight}), empty);
    // Empty text counts as one line in single-line mode but as none in multi-line mode, so here
    // the bottom stays at the top edge.
    const RECT emptyMulti = Calc(u"", RECT{10, 5, 90, 60}, DT_WORDBREAK);
    EXPECT_EQ(5, emptyMulti.bottom);
}

TEST_F(DrawTextTest, PrefixMarksAreRemovedUnlessNoPrefix) {
    EXPECT_EQ(Width(u"File"), Calc(u"&File", RECT{}, DT_SINGLELINE).right);
    EXPECT_EQ(Width(u"&File"), Calc(u"&File", RECT{}, DT_SINGLELINE | DT_NOPREFIX).right);
    // A doubled mark stands for one literal ampersand, and a mark at the very end is dropped
    // because no character follows it.
    EXPECT_EQ(Width(u"Save & Exit"), Calc(u"Save && Exit", RECT{}, DT_SINGLELINE).right);
    EXPECT_EQ(Width(u"End"), Calc(u"End&", RECT{}, DT_SINGLELINE).right);
}

TEST_F(DrawTextTest, PrefixUnderlinesItsCharacterOnly) {
    const RECT area{0, 0, 200, 40};
    const std::vector<std::string> marked = Render(u"F&ile", area, DT_SINGLELINE);
    const std::vector<std::string> plain = Render(u"File", area, DT_SINGLELINE);
    // The underline is expected one row below the ascent, from the left edge of the i to its right
    // edge. Elsewhere in that row the two drawings must agree.
    const int row = FMetrics.tmAscent + 1;
    const int iLeft = Width(u"F"), iRight = Width(u"Fi");
    for (int x = 0; x < 200; ++x) {
        const bool underIt = x >= iLeft && x < iRight;
        if (underIt)
            EXPECT_EQ('#', marked[row][x]) << x;
        else
            EXPECT_EQ(plain[row][x], marked[row][x]) << x;
    }
    // Hiding the prefix still removes the mark from the text but leaves out the line, so the
    // result equals the plain drawing.
    const std::vector<std::string> hidden = Render(u"F&ile", area, DT_SINGLELINE | DT_HIDEPREFIX);
    EXPECT_EQ(plain, hidden);
}

TEST_F(DrawTextTest, WordBreakWrapsBetweenWordsAndDropsTheBreakingBlank) {
    const std::u16string text = u"aaa bbb ccc";
    // Exactly wide enough for two words, so the text splits into "aaa bbb" and "ccc". The right
    // edge equals this width, which shows that the blank at the break is not counted.
    const int wide = Width(u"aaa bbb");
    RECT r = Calc(text, RECT{0, 0, wide, 0}, DT_WORDBREAK);
    EXPECT_EQ(2 * FMetrics.tmHeight, r.bottom);
    EXPECT_EQ(wide, r.right);
    r = Calc(text, RECT{0, 0, Width(u"aaa"), 0}, DT_WORDBREAK);
    EXPECT_EQ(3 * FMetrics.tmHeight, r.bottom);
    EXPECT_EQ(Width(u"aaa"), r.right);
    // A word wider than the rectangle stands alone and makes it wider.
    r = Calc(u"a bbbbbbbbbbbb c", RECT{0, 0, Width(u"bbb"), 0}, DT_WORDBREAK);
    EXPECT_EQ(3 * FMetrics.tmHeight, r.bottom);
    EXPECT_EQ(Width(u"bbbbbbbbbbbb"), r.right);
    r = RECT{0, 0, Width(u"aaa"), 0};
    // A length of -1 means text up to its terminator, which u16string guarantees. The return value
    // is the height of the three lines.
    EXPECT_EQ(FMetrics.tmHeight * 3, DrawTextW(DC(), text.data(), -1, &r, DT_WORDBREAK | DT_CALCRECT));
}

TEST_F(DrawTextTest, LineBreaksStartNewLinesUnlessSingleLine) {
    EXPECT_EQ(2 * FMetrics.tmHeight, Calc(u"one\r\ntwo", RECT{}, 0).bottom);
    EXPECT_EQ(2 * FMetrics.tmHeight, Calc(u"one\ntwo", RECT{}, 0).bottom);
    // A break at the end opens no further line, whereas the empty line between two breaks in the
    // next case does count.
    EXPECT_EQ(1 * FMetrics.tmHeight, Calc(u"one\n", RECT{}, 0).bottom);
    EXPECT_EQ(3 * FMetrics.tmHeight, Calc(u"one\n\nthree", RECT{}, 0).bottom);
    EXPECT_EQ(FMetrics.tmHeight, Calc(u"one\ntwo", RECT{}, DT_SINGLELINE).bottom);
}

TEST_F(DrawTextTest, EndEllipsisCutsAndFitsTheRectangle) {
    const std::u16string text = u"Production quantity";
    const int limit = Width(u"Production") + 2;
    const RECT r = Calc(text, RECT{0, 0, limit, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(r.right, limit);
    EXPECT_GT(r.right, Width(u"..."));
    // The drawing equals the shortened text with its dots.
    std::u16string shortened;
    // Tries prefixes from the longest down, so the first one that fits with its dots is the
    // longest possible.
    for (size_t n = text.size(); n-- > 0;)
        if (Width(std::u16string(text.substr(0, n)) + u"...") <= limit) {
            shortened = std::u16string(text.substr(0, n)) + u"...";
            break;
        }
    // The reference is drawn in a wide rectangle, so that it is not cut itself.
    EXPECT_EQ(Render(shortened, RECT{0, 0, 200, 20}, DT_SINGLELINE),
              Render(text, RECT{0, 0, limit, 20}, DT_SINGLELINE | DT_END_ELLIPSIS));
    // A text that fits is left alone.
    EXPECT_EQ(Width(u"Short"), Calc(u"Short", RECT{0, 0, 200, 20}, DT_SINGLELINE | DT_END_ELLIPSIS).right);
}

TEST_F(DrawTextTest, PathEllipsisKeepsTheFileName) {
    const std::u16string path = u"C:\\Libraries\\Components\\resistor.SchLib";
    const std::u16string tail = u"\\resistor.SchLib";
    // Leaves room for exactly five leading characters, the dots and the last path component with
    // its backslash, so the cut must come from the middle.
    const int limit = Width(u"C:\\Li...") + Width(tail);
    EXPECT_EQ(Render(u"C:\\Li..." + tail, RECT{0, 0, 200, 20}, DT_SINGLELINE | DT_NOPREFIX),
              Render(path, RECT{0, 0, limit, 20}, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOPREFIX));
}

TEST_F(DrawTextTest, AlignmentPlacesTheText) {
    const std::u16string text = u"Ab";
    const int w = Width(text);
    FCanvas.Fill(PaperWhite);
    RECT r{0, 0, 100, 40};
    DrawTextW(DC(), text.data(), 2, &r, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    RECT ink = FCanvas.InkBox(PaperWhite);
    // Ink can be narrower than the character cells, so the edges are checked as bounds and not as
    // exact positions.
    EXPECT_GE(ink.left, 100 - w);
    EXPECT_LE(ink.right, 100);
    EXPECT_GE(ink.top, 40 - FMetrics.tmHeight);
    FCanvas.Fill(PaperWhite);
    const int offset = DrawTextW(DC(), text.data(), 2, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // The return value is the distance from the top of the rectangle to the bottom of the text.
    // With a line height of 13 that would be 13 + 13 = 26.
    EXPECT_EQ((40 - FMetrics.tmHeight) / 2 + FMetrics.tmHeight, offset);
    ink = FCanvas.InkBox(PaperWhite);
    EXPECT_GE(ink.left, (100 - w) / 2);
    EXPECT_LE(ink.right, (100 - w) / 2 + w + 1);
    EXPECT_GE(ink.top, (40 - FMetrics.tmHeight) / 2);
    EXPECT_LE(ink.bottom, (40 - FMetrics.tmHeight) / 2 + FMetrics.tmHeight);
}

TEST_F(DrawTextTest, DrawingIsClippedToTheRectangleUnlessNoClip) {
    FCanvas.Fill(PaperWhite);
    RECT r{0, 0, 5, 20};
    DrawTextW(DC(), u"WWWW", 4, &r, DT_SINGLELINE);
    // Four wide letters need more than five pixels, so ink beyond x = 5 could come only from
    // missing clipping.
    EXPECT_LE(FCanvas.InkBox(PaperWhite).right, 5);
    FCanvas.Fill(PaperWhite);
    DrawTextW(DC(), u"WWWW", 4, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(FCanvas.InkBox(PaperWhite).right, 5);
}

TEST_F(DrawTextTest, TabsExpandToStopsOfEightAverageCharacters) {
    const int stop = 8 * FMetrics.tmAveCharWidth;
    // The a ends before the first stop, so the b starts exactly on it. Without DT_EXPANDTABS the
    // tab takes no width at all.
    EXPECT_EQ(stop + Width(u"b"), Calc(u"a\tb", RECT{}, DT_SINGLELINE | DT_EXPANDTABS).right);
    EXPECT_EQ(Width(u"ab"), Calc(u"a\tb", RECT{}, DT_SINGLELINE).right);
}

}  // namespace
