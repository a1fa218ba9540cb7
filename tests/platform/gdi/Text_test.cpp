/*
 * Checks text from the face name to the pixels: which installed family stands in for a requested
 * one, what the metrics and extents say, and where the ink lands. The name tests run partly on
 * made-up sets of installed families, so they don't depend on the machine, and partly on the real
 * fonts, which must be installed. Drawing tests measure a string first and then compare its ink
 * with that measure, so metrics and output are held to each other. The last tests follow
 * characters that the chosen face lacks, to another face or to the missing-glyph box. Fonts are
 * selected out of a canvas before their holders go.
 */
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
using velmora::gdi::test::TCanvasDC;
using velmora::gdi::test::TFontHolder;

constexpr COLORREF TextWhite = RGB(255, 255, 255);
constexpr COLORREF TextBlack = RGB(0, 0, 0);

// Width and height of a string in the font now selected, so results are comparable only while the
// same font stays in the DC.
SIZE Extent(HDC dc, std::u16string_view s) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.data(), int(s.size()), &size);
    return size;
}

// The forms' families and the stock fonts: the metric-compatible family first where there is one
// (Liberation; the font package's own Tahoma and MS Sans Serif), the face of the same kind after
// it, the default face last.
TEST(FontNames, EachFamilyListsItsSubstitutesBestFirst) {
    const std::vector<std::string> sans = {"DejaVu Sans"}, arial = {"Liberation Sans", "DejaVu Sans"},
                                   mono = {"DejaVu Sans Mono", "DejaVu Sans"},
                                   courier = {"Liberation Mono", "DejaVu Sans Mono", "DejaVu Sans"},
                                   times = {"Liberation Serif", "DejaVu Serif", "DejaVu Sans"},
                                   tahoma = {"Tahoma", "DejaVu Sans"},
                                   msSansSerif = {"MS Sans Serif", "Tahoma", "DejaVu Sans"};
    // Names match without regard to case, as "verdana" and "HELVETICA" show. An unknown name is
    // tried as it stands before the default face, and an empty one goes straight to the default.
    const std::pair<std::u16string, std::vector<std::string>> cases[] = {
        {u"Tahoma", tahoma},        {u"MS Sans Serif", msSansSerif}, {u"verdana", sans},
        {u"Trebuchet MS", sans},    {u"Arial", arial},          {u"HELVETICA", arial},
        {u"Courier", courier},      {u"Courier New", courier},  {u"Lucida Console", mono},
        {u"Times New Roman", times}, {u"Times", times},
        {u"Unknown Face", {"Unknown Face", "DejaVu Sans"}},     {u"", sans},
    };
    for (const auto& [face, families] : cases) {
        SCOPED_TRACE(std::string(face.begin(), face.end()));
        EXPECT_EQ(families, velmora::gdi::CandidateFamilies(face));
        // The mapped family is simply the head of the list, whether or not it is installed.
        EXPECT_EQ(families.front(), velmora::gdi::MappedFamily(face));
    }
}

// What a face name is drawn with on a machine with Liberation and the font package's faces, one
// with only DejaVu and one with neither (the default face's name stands then, and fontconfig
// draws what it has).
TEST(FontNames, TheChoiceFallsBackWhenTheMetricCompatibleFamilyIsMissing) {
    const std::set<std::string> dejaVu = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"};
    std::set<std::string> both = dejaVu;
    both.insert({"Liberation Sans", "Liberation Mono", "Liberation Serif", "Tahoma", "MS Sans Serif"});
    const std::set<std::string> none;
    struct TCase {
        std::u16string Face;
        std::string WithLiberation, WithoutLiberation;
    };
    const TCase cases[] = {
        {u"Tahoma", "Tahoma", "DejaVu Sans"},
        {u"MS Sans Serif", "MS Sans Serif", "DejaVu Sans"},
        {u"Verdana", "DejaVu Sans", "DejaVu Sans"},
        {u"Arial", "Liberation Sans", "DejaVu Sans"},
        {u"Courier", "Liberation Mono", "DejaVu Sans Mono"},
        {u"Courier New", "Liberation Mono", "DejaVu Sans Mono"},
        {u"Times New Roman", "Liberation Serif", "DejaVu Serif"},
        {u"Liberation Sans", "Liberation Sans", "DejaVu Sans"},
        {u"No Such Face 1234", "DejaVu Sans", "DejaVu Sans"},
    };
    // Makes the predicate that stands in for the machine's font list. It refers to the set instead
    // of copying it, so the set has to outlive the call.
    const auto in = [](const std::set<std::string>& installed) {
        return [&installed](const std::string& family) { return installed.count(family) > 0; };
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Face.begin(), c.Face.end()));
        // The first candidate that the predicate accepts wins. For Courier without Liberation,
        // "Liberation Mono" is refused and "DejaVu Sans Mono" taken. If all are refused, the last
        // name is returned anyway, so the result is never empty.
        EXPECT_EQ(c.WithLiberation, velmora::gdi::ChooseFamily(c.Face, in(both)));
        EXPECT_EQ(c.WithoutLiberation, velmora::gdi::ChooseFamily(c.Face, in(dejaVu)));
        EXPECT_EQ("DejaVu Sans", velmora::gdi::ChooseFamily(c.Face, in(none)));
    }
}

// The faces this machine draws the forms' families with (tools/setup.sh installs Liberation and
// the font package): the family itself in the asked weight, not fontconfig's nearest font nor a
// synthetic bold (MS Sans Serif, a face of one weight, is emboldened).
TEST(FontNames, TheFormsFamiliesAreDrawnWithTheirInstalledSubstitutes) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"Tahoma", u"Tahoma"},               {u"MS Sans Serif", u"MS Sans Serif"},
        {u"Verdana", u"DejaVu Sans"},         {u"Arial", u"Liberation Sans"},
        {u"Courier", u"Liberation Mono"},     {u"Courier New", u"Liberation Mono"},
        {u"Times New Roman", u"Liberation Serif"}, {u"No Such Face 1234", u"DejaVu Sans"},
    };
    for (const auto& [face, family] : cases)
        for (const LONG weight : {FW_NORMAL, FW_BOLD}) {
            SCOPED_TRACE(std::string(face.begin(), face.end()) + (weight == FW_BOLD ? " bold" : ""));
            LOGFONTW lf{};
            lf.lfHeight = -11;
            lf.lfWeight = weight;
            // The structure was zeroed, so the copied name ends with a null. This holds for names
            // of up to 31 characters.
            std::copy(face.begin(), face.end(), lf.lfFaceName);
            const velmora::gdi::TFontFace& drawn = velmora::gdi::FaceFor(lf);
            EXPECT_EQ(family, drawn.FamilyName);
            EXPECT_NE(nullptr, drawn.Face);
            // True in just one combination. For the other families a synthetic bold would mean
            // that their real bold face was not found.
            EXPECT_EQ(face == u"MS Sans Serif" && weight == FW_BOLD, drawn.SyntheticBold);
        }
}

TEST(TextMetrics, CharacterHeightGivesTheEmAndCellHeightTheCell) {
    TCanvasDC c(4, 4);
    // A negative height asks for the em, a positive one for the whole cell. With -11 the em is 11,
    // and what the cell has beyond it is the internal leading.
    TFontHolder font(u"MS Sans Serif", -11);
    SelectObject(c.DC(), font.Handle());
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(c.DC(), &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight - 11, tm.tmInternalLeading);
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 15);
    EXPECT_EQ(0, tm.tmOverhang);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    // The flag's sense is the reverse of its name: set means variable pitch, clear means fixed
    // pitch, as for Courier below.
    EXPECT_NE(0, tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // proportional
    TFontHolder cell(u"Tahoma", 20);
    SelectObject(c.DC(), cell.Handle());
    GetTextMetricsW(c.DC(), &tm);
    EXPECT_NEAR(20, tm.tmHeight, 1);
    TFontHolder mono(u"Courier", -13);
    SelectObject(c.DC(), mono.Handle());
    GetTextMetricsW(c.DC(), &tm);
    EXPECT_EQ(0, tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
    // In a fixed-pitch face the narrowest and the widest letters advance alike.
    EXPECT_EQ(Extent(c.DC(), u"iiii").cx, Extent(c.DC(), u"WWWW").cx);
    // The holders are declared after the canvas and so destroyed before it. Selecting the stock
    // font keeps the DC from holding a font that is being deleted.
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(TextMetrics, ExtentsAddUpAndPartialExtentsFit) {
    TCanvasDC c(4, 4);
    TFontHolder font(u"Tahoma", -11);
    SelectObject(c.DC(), font.Handle());
    const SIZE ab = Extent(c.DC(), u"ab"), a = Extent(c.DC(), u"a"), b = Extent(c.DC(), u"b");
    // Holds only while advances are whole pixels and the pair is not kerned.
    EXPECT_EQ(a.cx + b.cx, ab.cx);
    TEXTMETRICW tm;
    GetTextMetricsW(c.DC(), &tm);
    EXPECT_EQ(tm.tmHeight, ab.cy);
    const std::u16string abc = u"abc";
    int dx[3] = {};
    int fit = -1;
    SIZE size;
    const int full = Extent(c.DC(), abc).cx;
    // The array receives running totals, not single widths: the first entry is the width of "a",
    // the last that of the whole string.
    GetTextExtentExPointW(c.DC(), abc.data(), 3, full, &fit, dx, &size);
    EXPECT_EQ(3, fit);
    EXPECT_EQ(full, dx[2]);
    EXPECT_EQ(a.cx, dx[0]);
    // One pixel short drops the last character whole, as a partly fitting one does not count. The
    // array may be null when only the count is wanted.
    GetTextExtentExPointW(c.DC(), abc.data(), 3, full - 1, &fit, nullptr, &size);
    EXPECT_EQ(2, fit);
    GetTextExtentExPointW(c.DC(), abc.data(), 3, 0, &fit, nullptr, &size);
    EXPECT_EQ(0, fit);
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(TextMetrics, AbcWidthsSumToTheAdvance) {
    TCanvasDC c(4, 4);
    TFontHolder font(u"Verdana", -12);
    SelectObject(c.DC(), font.Handle());
    ABC abc[26];
    int widths[26];
    ASSERT_TRUE(GetCharABCWidthsW(c.DC(), 'A', 'Z', abc));
    ASSERT_TRUE(GetCharWidth32W(c.DC(), 'A', 'Z', widths));
    for (int i = 0; i < 26; ++i) {
        // The A and C parts may be negative where a glyph reaches past its cell. B is unsigned, so
        // it is cast to keep the sum signed.
        EXPECT_EQ(widths[i], abc[i].abcA + int(abc[i].abcB) + abc[i].abcC) << char('A' + i);
        EXPECT_GT(abc[i].abcB, 0u);
    }
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(TextOut, InkLiesInTheCellInTheTextColour) {
    TCanvasDC c(60, 30);
    TFontHolder font(u"MS Sans Serif", -11);
    SelectObject(c.DC(), font.Handle());
    SetTextColor(c.DC(), RGB(200, 0, 0));
    SetBkMode(c.DC(), TRANSPARENT);
    ASSERT_TRUE(TextOutW(c.DC(), 5, 7, u"Hello", 5));
    const SIZE s = Extent(c.DC(), u"Hello");
    const RECT ink = c.InkBox(TextWhite);
    EXPECT_GE(ink.left, 5);
    // One pixel of slack on the right allows for a glyph that reaches slightly past its advance.
    EXPECT_LE(ink.right, 5 + s.cx + 1);
    EXPECT_GE(ink.top, 7);
    EXPECT_LE(ink.bottom, 7 + s.cy);
    // Guards against a nearly empty drawing, which would satisfy the bounds above.
    EXPECT_GT(ink.right - ink.left, s.cx / 2);
    // Aliased by default: every pixel is the text colour or untouched.
    std::set<COLORREF> colours;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) colours.insert(c.At(x, y));
    // Comparing the full set of colours proves that no blended shade appears anywhere, and also
    // that something was drawn.
    EXPECT_EQ((std::set<COLORREF>{TextWhite, RGB(200, 0, 0)}), colours);
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(TextOut, AntialiasedQualityBlendsEdges) {
    TCanvasDC c(60, 30);
    TFontHolder font(u"Arial", -16, FW_NORMAL, ANTIALIASED_QUALITY);
    SelectObject(c.DC(), font.Handle());
    SetBkMode(c.DC(), TRANSPARENT);
    TextOutW(c.DC(), 2, 2, u"Sw", 2);
    std::set<COLORREF> colours;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) colours.insert(c.At(x, y));
    // Unblended text would leave two colours, white and the text colour, so more than three proves
    // intermediate shades.
    EXPECT_GT(colours.size(), 3u);
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(TextOut, AlignmentOpaqueBackgroundAndClipping) {
    TCanvasDC c(80, 40);
    TFontHolder font(u"Tahoma", -11);
    SelectObject(c.DC(), font.Handle());
    TEXTMETRICW tm;
    GetTextMetricsW(c.DC(), &tm);
    const SIZE s = Extent(c.DC(), u"Ab");
    SetBkColor(c.DC(), RGB(0, 0, 255));
    SetBkMode(c.DC(), OPAQUE);
    // The reference point now means the right end of the baseline, so the text grows to the left
    // of x 50 and stands on y 30.
    SetTextAlign(c.DC(), TA_RIGHT | TA_BASELINE);
    TextOutW(c.DC(), 50, 30, u"Ab", 2);
    // The background cell ends at the reference point and its baseline is at y 30.
    EXPECT_EQ((RECT{50 - s.cx, 30 - tm.tmAscent, 50, 30 + tm.tmDescent}), c.InkBox(TextWhite));
    TCanvasDC clip(40, 20);
    SelectObject(clip.DC(), font.Handle());
    SetBkMode(clip.DC(), TRANSPARENT);
    RECT r{0, 0, 4, 20};
    // "WWW" is much wider than 4 pixels, so without the clip flag the ink would pass the
    // rectangle's right edge.
    ExtTextOutW(clip.DC(), 0, 0, ETO_CLIPPED, &r, u"WWW", 3, nullptr);
    EXPECT_LE(clip.InkBox(TextWhite).right, 4);
    RECT opaque{10, 2, 20, 6};
    SetBkColor(clip.DC(), RGB(0, 255, 0));
    // With an empty string the call just fills the rectangle with the background colour. The flag
    // does this even though the background mode is transparent.
    ExtTextOutW(clip.DC(), 0, 0, ETO_OPAQUE, &opaque, u"", 0, nullptr);
    EXPECT_EQ(RGB(0, 255, 0), clip.At(15, 4));
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
    SelectObject(clip.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(TextOut, UpdateCurrentPositionAdvancesThePen) {
    TCanvasDC c(60, 20);
    TFontHolder font(u"Tahoma", -11);
    SelectObject(c.DC(), font.Handle());
    SetTextAlign(c.DC(), TA_UPDATECP);
    MoveToEx(c.DC(), 3, 0, nullptr);
    // In this mode the coordinates passed are ignored: the text starts at the current position, x
    // 3, and leaves it behind the last advance.
    TextOutW(c.DC(), 0, 0, u"ab", 2);
    POINT p;
    GetCurrentPositionEx(c.DC(), &p);
    EXPECT_EQ(3 + Extent(c.DC(), u"ab").cx, p.x);
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(TextOut, AFaceThatIsNotInstalledFallsBackToTheDefaultFace) {
    TCanvasDC a(60, 20), b(60, 20);
    TFontHolder missing(u"No Such Face 1234", -11), fallback(u"DejaVu Sans", -11);
    SelectObject(a.DC(), missing.Handle());
    SelectObject(b.DC(), fallback.Handle());
    TextOutW(a.DC(), 1, 1, u"Text", 4);
    TextOutW(b.DC(), 1, 1, u"Text", 4);
    // Two blank canvases would be equal too, so ink is required before the comparison.
    EXPECT_NE(0, a.CountNot(TextWhite, RECT{0, 0, 60, 20}));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(b.At(x, y), a.At(x, y));
    SelectObject(a.DC(), GetStockObject(SYSTEM_FONT));
    SelectObject(b.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(TextOut, QuarterTurnDrawsTextUpwards) {
    TCanvasDC c(40, 60);
    TFontHolder font(u"Tahoma", -11);
    SelectObject(c.DC(), font.Handle());
    // A world transform is accepted only in advanced graphics mode, so this call has to come
    // first.
    SetGraphicsMode(c.DC(), GM_ADVANCED);
    // Moving right along the text lowers y on the canvas: the text point (40, 0) lands on (5, 15),
    // while the start (0, 0) lands on (5, 55).
    const XFORM ccw{0, -1, 1, 0, 5, 55};  // x' = y + 5, y' = -x + 55
    SetWorldTransform(c.DC(), &ccw);
    TextOutW(c.DC(), 0, 0, u"Sideways", 8);
    const RECT ink = c.InkBox(TextWhite);
    // Eight letters in a line are much longer than high, so a tall, narrow ink box shows that the
    // text was really turned.
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
    EXPECT_LE(ink.bottom, 56);
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
}

TEST(StringTypes, ClassifiesLettersDigitsBlanksAndPunctuation) {
    const std::u16string s = u"aZ5 _\u00E9\u0416\t";
    WORD t[8] = {};
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, s.data(), int(s.size()), t));
    // "a" is also a hexadecimal digit, which "Z" is not. The results are compared whole, so an
    // extra flag fails as well as a missing one.
    EXPECT_EQ(C1_ALPHA | C1_LOWER | C1_XDIGIT | C1_DEFINED, t[0]);
    EXPECT_EQ(C1_ALPHA | C1_UPPER | C1_DEFINED, t[1]);
    EXPECT_EQ(C1_DIGIT | C1_XDIGIT | C1_DEFINED, t[2]);
    EXPECT_EQ(C1_SPACE | C1_BLANK | C1_DEFINED, t[3]);
    EXPECT_EQ(C1_PUNCT | C1_DEFINED, t[4]);
    // For the accented and the Cyrillic letter only the alphabetic flag is asked for, and their
    // other flags are left open.
    EXPECT_TRUE(t[5] & C1_ALPHA);
    EXPECT_TRUE(t[6] & C1_ALPHA);
    EXPECT_TRUE(t[7] & C1_CNTRL);
    EXPECT_FALSE(t[7] & C1_ALPHA);
    // An information type other than CT_CTYPE1, here 2, is refused.
    EXPECT_FALSE(GetStringTypeW(2, s.data(), 1, t));
}

}  // namespace

namespace {

// The ink of text drawn at (2, 2) on a white canvas, as rows of '#' and '.'.
std::vector<std::string> TextInk(const char16_t* face, std::u16string_view text) {
    // Canvas, size and position are fixed, so pictures from different faces can be compared row by
    // row.
    TCanvasDC c(64, 24);
    TFontHolder font(face, -16);
    SelectObject(c.DC(), font.Handle());
    SetBkMode(c.DC(), TRANSPARENT);
    TextOutW(c.DC(), 2, 2, text.data(), int(text.size()));
    SelectObject(c.DC(), GetStockObject(SYSTEM_FONT));
    // Only pixels of exactly the text colour count as ink, which suits aliased text; blended edges
    // would come out as '.'.
    return c.Picture(TextBlack);
}

// Asks for the family and looks at which one was really chosen: a missing family is replaced, so
// its name comes back different. Characters are widened one by one, which is right for ASCII names
// only, and the zeroed structure ends the name.
bool FaceInstalled(const char* family) {
    LOGFONTW lf{};
    lf.lfHeight = -16;
    for (int i = 0; family[i]; ++i) lf.lfFaceName[i] = char16_t(family[i]);
    const velmora::gdi::TFontFace& face = velmora::gdi::FaceFor(lf);
    return face.FamilyName == lf.lfFaceName;
}

TEST(GlyphFallback, CharactersTheFaceLacksAreDrawnByAFaceThatHasThem) {
    // The CJK font that tools/setup.sh installs.
    ASSERT_TRUE(FaceInstalled("WenQuanYi Micro Hei")) << "tools/setup.sh installs the CJK font";
    const auto fallback = TextInk(u"Verdana", u"漢字");
    const auto own = TextInk(u"WenQuanYi Micro Hei", u"漢字");
    // The same glyphs at the same places: drawn by the CJK face with its own advances.
    EXPECT_EQ(own, fallback);
    int ink = 0;
    for (const auto& row : fallback) ink += int(std::count(row.begin(), row.end(), '#'));
    // Equal pictures could both be blank, so the two characters must leave a fair amount of ink.
    EXPECT_GT(ink, 40);
    // Latin text around it keeps its own face.
    LOGFONTW lf{};
    lf.lfHeight = -16;
    std::u16string_view name = u"Verdana";
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    const velmora::gdi::TFontFace& sans = velmora::gdi::FaceFor(lf);
    EXPECT_EQ(u"DejaVu Sans", sans.FamilyName);
    // Cleared before reuse, so that no character of an earlier name can remain behind the new one.
    lf = LOGFONTW{};
    lf.lfHeight = -16;
    name = u"WenQuanYi Micro Hei";
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    const velmora::gdi::TFontFace& cjk = velmora::gdi::FaceFor(lf);
    // The Latin face hands out the other face's glyph with that face's advance. Measuring
    // therefore agrees with drawing, and the text after it starts at the right place.
    EXPECT_EQ(cjk.Glyph(U'字').Advance, sans.Glyph(U'字').Advance);
}

TEST(GlyphFallback, ACharacterNoInstalledFontHasDrawsTheMissingGlyphBox) {
    // A private-use character: no installed font has it.
    const auto box = TextInk(u"MS Sans Serif", u"\U000F0001");
    // Each of these characters takes two UTF-16 units but must draw a single box. A second,
    // different one shows that the box does not depend on the character.
    const auto again = TextInk(u"MS Sans Serif", u"\U000F0002");
    int ink = 0;
    for (const auto& row : box) ink += int(std::count(row.begin(), row.end(), '#'));
    EXPECT_GT(ink, 10);     // the face's box
    EXPECT_EQ(box, again);  // the same box for any missing character
}

}  // namespace
