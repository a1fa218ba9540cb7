/*
 * Checks theme mode selection, the palette built from it, colour arithmetic, resource lookup and
 * the cursors the library hands to the screen. Mode and palette hang on process-wide state:
 * UseLuna feeds the mode, and XPPalette holds the result of its last recalculation. Tests that
 * change UseLuna therefore save it, put it back and recalculate. Tests of the running library
 * bracket their checks with StartXPLibrary and FinishXPLibrary, since the start installs the
 * colour listener and the cursors and the finish takes them away again.
 */
#include "rtl/xp/XPUtils.h"

#include "platform/gdi/Resources.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Modules.h"
#include "platform/win/WindowSystem.h"

#include <gtest/gtest.h>

namespace {

// One row of the truth table: three inputs and the mode expected from them.
struct TModeCase {
    bool Styles, Luna, XP;
    int Mode;
};

class ThemeMode : public ::testing::TestWithParam<TModeCase> {};

TEST_P(ThemeMode, FollowsStylesThenLunaOnOlderWindows) {
    const TModeCase& k = GetParam();
    EXPECT_EQ(k.Mode, XPThemeModeFor(k.Styles, k.Luna, k.XP));
}

// Styles win whatever the other two say. Without them Luna counts if XP is false: {false, true,
// false} gives 1, but {false, true, true} gives 0.
INSTANTIATE_TEST_SUITE_P(Table, ThemeMode,
                         ::testing::Values(TModeCase{true, true, true, 2}, TModeCase{true, false, false, 2},
                                           TModeCase{false, true, true, 0}, TModeCase{false, true, false, 1},
                                           TModeCase{false, false, false, 0}, TModeCase{false, false, true, 0}));

TEST(ThemeModeOnThisPlatform, Windows2000WithLunaIsTheEmulatedLook) {
    // The boundary is 5.1, and the major number decides first: 4.90 fails although its minor
    // number is larger than 1, and 6.0 passes although its minor number is smaller.
    EXPECT_FALSE(IsWindowsXPOrLaterVersion(5, 0));
    EXPECT_TRUE(IsWindowsXPOrLaterVersion(5, 1));
    EXPECT_TRUE(IsWindowsXPOrLaterVersion(6, 0));
    EXPECT_FALSE(IsWindowsXPOrLaterVersion(4, 90));
    EXPECT_FALSE(IsWindowsXPOrLater());
    const bool saved = UseLuna;
    UseLuna = true;
    EXPECT_EQ(1, GetXPThemeMode());
    UpdateXPPalette();
    EXPECT_EQ(17, XPPalette.ButtonSize);
    // Colours are written blue, green, red from the high byte down, so this is red 0xEF, green
    // 0xEB, blue 0xDE.
    EXPECT_EQ(0xDEEBEF, XPPalette.FaceColor);
    EXPECT_EQ(0xC56A31, XPPalette.HighlightColor);
    EXPECT_EQ(clWhite, XPPalette.WindowColor);
    UseLuna = false;
    EXPECT_EQ(0, GetXPThemeMode());
    UpdateXPPalette();
    EXPECT_EQ(clBtnFace, XPPalette.FaceColor);
    EXPECT_EQ(clGrayText, XPPalette.GrayTextColor);
    // The mode is an argument here, so the palette of mode 2 can be examined although the current
    // mode is 0.
    EXPECT_EQ(clWindow, XPPaletteForMode(2).WindowColor);
    UseLuna = saved;
    UpdateXPPalette();
}

TEST(CheckBoxSize, IsOneGlyphOfTheSystemBitmap) {
    EXPECT_EQ((POINT{13, 13}), GetCheckBoxSize());
}

TEST(Colours, HueSaturationAndLightness) {
    // The starting values differ from the results expected for white, so a value left unwritten
    // shows up in s and l, and an overwritten one in h.
    BYTE h = 77, s = 1, l = 1;
    ColorToHSL(clWhite, h, s, l);
    EXPECT_EQ(77, h);  // a grey leaves the hue as it was
    EXPECT_EQ(0, s);
    EXPECT_EQ(255, l);
    ColorToHSL(clRed, h, s, l);
    EXPECT_EQ(0, h);
    EXPECT_EQ(255, s);
    EXPECT_EQ(128, l);  // 127.5 rounds to even
    ColorToHSL(clLime, h, s, l);
    EXPECT_EQ(85, h);   // 1/3 of the circle
    ColorToHSL(clBtnFace, h, s, l);  // resolved first: (212, 208, 200)
    // Lightness averages the largest and the smallest channel; the green 208 in between has no
    // part in it.
    EXPECT_EQ(206, l);  // (212 + 200) / 2
    // With saturation 0 the hue 123 has no effect, and the lightness goes to all three channels.
    EXPECT_EQ(TColor(0x808080), HSLToColor(123, 0, 128));
    // Lightness 128 lies just above the middle of 0 to 255. At full saturation the channels spread
    // 127 either way, giving 255 and 1 instead of 255 and 0.
    EXPECT_EQ(TColor(RGB(255, 1, 1)), HSLToColor(0, 255, 128));
}

TEST(Colours, GreyLevelsAndMixing) {
    EXPECT_EQ(255, GrayLevel(255, 255, 255));
    // Channels are weighted: a plain average of pure red would give 85.
    EXPECT_EQ(76, GrayLevel(255, 0, 0));
    EXPECT_EQ(0, GrayLevel(0, 0, 0));
    EXPECT_EQ(TColor(0x4C4C4C), GrayColor(clRed));
    EXPECT_EQ(TColor(0x808080), MixColors(clBlack, clWhite, 0.5));  // 127.5 rounds to 128
    // The third argument is the share of the second colour: 16 + (48 - 16) * 0.25 = 24, which is
    // 0x18.
    EXPECT_EQ(TColor(0x000018), MixColors(0x000010, 0x000030, 0.25));
    EXPECT_EQ(TColor(0xFFFFFF), MixColors(clBlack, clWhite, 1.0));
    // Even at share 0 a system colour comes back resolved to its RGB value, not as the system
    // colour constant.
    EXPECT_EQ(TColor(ColorToRGB(clBtnShadow)), MixColors(clBtnShadow, clWhite, 0.0));
}

}  // namespace

namespace {

TEST(XPLibraryStart, AfterASystemColourChangeThePaletteFollowsTheModeOfThatMoment) {
    const bool saved = UseLuna;
    UseLuna = false;
    StartXPLibrary();
    ASSERT_NE(nullptr, XPSysColorListener());
    EXPECT_EQ(clBtnFace, XPPalette.FaceColor);
    UseLuna = true;
    EXPECT_EQ(clBtnFace, XPPalette.FaceColor);  // nothing changes until the colours do
    const int index = COLOR_BTNFACE;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The face colour is set to the value it already has. The call serves to announce a colour
    // change without altering the desktop's colours.
    SetSysColors(1, &index, &face);
    EXPECT_EQ(0xDEEBEF, XPPalette.FaceColor);
    EXPECT_EQ(17, XPPalette.ButtonSize);
    FinishXPLibrary();
    EXPECT_EQ(nullptr, XPSysColorListener());
    // With a listener still installed, this flag and the next announcement would bring clBtnFace
    // back.
    UseLuna = false;
    SetSysColors(1, &index, &face);
    EXPECT_EQ(0xDEEBEF, XPPalette.FaceColor);  // nobody listens any more
    UseLuna = saved;
    UpdateXPPalette();
}

TEST(XPLibraryServices, ResourcesAreFoundInTheModuleAndEditColoursStayWithoutVisualStyles) {
    // Two null entries go in and one module comes out, so the list is replaced and not appended
    // to.
    std::vector<HMODULE> modules{nullptr, nullptr};
    ListResourceModules(modules);
    ASSERT_EQ(1u, modules.size());
    EXPECT_EQ(velmora::win::ThisModule(), modules[0]);
    EXPECT_EQ(velmora::win::ThisModule(), FindResourceModule("XPSPINBTNUP", RT_RCDATA));
    // Name and type must both match: the same name under another type is not found.
    EXPECT_EQ(nullptr, FindResourceModule("XPSPINBTNUP", RT_BITMAP));
    EXPECT_EQ(nullptr, FindResourceModule("NoSuchSkin", RT_RCDATA));
    TColor fill = clRed, text = clBlue;
    GetThemedEditColors(false, true, fill, text);
    EXPECT_EQ(clRed, fill);
    EXPECT_EQ(clBlue, text);
}

}  // namespace

namespace {

// The resource of that type and name of the module, to put back after a test replaced it.
struct TSavedResource {
    // Keeps the pointer and the size, not a copy, so the resource's bytes and the name must
    // outlive this object.
    TSavedResource(int type, const char* name) : Type(type), Name(name) {
        const HMODULE module = velmora::win::ThisModule();
        HRSRC r = FindResourceA(module, name, type);
        Data = r ? LockResource(r) : nullptr;
        Size = r ? SizeofResource(module, r) : 0;
    }
    ~TSavedResource() {
        // A resource that was not found at construction has null Data, and nothing is registered
        // for it.
        if (Data) velmora::gdi::RegisterResource(velmora::win::ThisModule(), Type, Name, Data, Size);
    }
    int Type;
    const char* Name;
    const void* Data;
    size_t Size;
};

TEST(XPLibraryStart, TheModulesMagnifierCursorsBecomeScreenCursors) {
    const HMODULE module = velmora::win::ThisModule();
    StartXPLibrary();
    struct Case {
        int Cursor;
        const char16_t* Name;
        bool Plus;
    } cases[] = {{crMagnifierIn, u"MAGNIFIERIN", true}, {crMagnifierOut, u"MAGNIFIEROUT", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Cursor);
        const HCURSOR cursor = Screen()->Cursors(c.Cursor);
        EXPECT_EQ(LoadCursorW(module, c.Name), cursor);
        EXPECT_NE(Screen()->Cursors(crDefault), cursor);
        // A 32 x 32 lens with its hot spot in the middle of the glass: a plus or a minus there.
        velmora::win::TCursorPicture picture;
        ASSERT_TRUE(velmora::win::CursorPicture(cursor, picture));
        EXPECT_EQ(32, picture.Width);
        EXPECT_EQ(32, picture.Height);
        EXPECT_EQ(12, picture.Hotspot.x);
        EXPECT_EQ(12, picture.Hotspot.y);
        // Pixels lie row by row, 32 to a row, with alpha in the top byte.
        auto at = [&](int x, int y) { return picture.Pixels[size_t(y * 32 + x)]; };
        EXPECT_EQ(0u, at(0, 0) >> 24) << "the corners are clear";
        EXPECT_EQ(0xFF000000u, at(9, 12)) << "the horizontal bar";
        // This point is three pixels above the hot spot. The plus has its bar there, while the
        // minus shows the opaque glass.
        EXPECT_EQ(c.Plus ? 0xFF000000u : 0xFFE8F0F8u, at(12, 9)) << "the vertical bar of the plus";
    }
    EXPECT_NE(Screen()->Cursors(crMagnifierIn), Screen()->Cursors(crMagnifierOut));
    // The library's end gives the screen its default back.
    FinishXPLibrary();
    EXPECT_EQ(Screen()->Cursors(crDefault), Screen()->Cursors(crMagnifierIn));
    EXPECT_EQ(Screen()->Cursors(crDefault), Screen()->Cursors(crMagnifierOut));
}

TEST(XPLibraryStart, AMissingOrDamagedMagnifierCursorLeavesTheDefault) {
    const HCURSOR standard = Screen()->Cursors(crMagnifierOut);
    EXPECT_EQ(Screen()->Cursors(crDefault), standard);
    {
        // Both are saved before either is touched. Their destructors run at the end of this block,
        // after FinishXPLibrary, so the restart below finds the original data.
        TSavedResource in(RT_GROUP_CURSOR, "MAGNIFIERIN"), out(RT_GROUP_CURSOR, "MAGNIFIEROUT");
        ASSERT_TRUE(in.Data && out.Data);
        static const unsigned char damaged[] = {0, 0, 2, 0, 1, 0};  // a directory without its entry
        // One cursor is missing and the other is damaged, so both ways of failing are tried in a
        // single start.
        velmora::gdi::UnregisterResource(velmora::win::ThisModule(), RT_GROUP_CURSOR, "MAGNIFIERIN");
        velmora::gdi::RegisterResource(velmora::win::ThisModule(), RT_GROUP_CURSOR, "MAGNIFIEROUT", damaged,
                                       sizeof damaged);
        StartXPLibrary();
        EXPECT_EQ(Screen()->Cursors(crDefault), Screen()->Cursors(crMagnifierIn));
        EXPECT_EQ(standard, Screen()->Cursors(crMagnifierOut));
        FinishXPLibrary();
    }
    // Put back, they load again.
    StartXPLibrary();
    EXPECT_NE(standard, Screen()->Cursors(crMagnifierOut));
    FinishXPLibrary();
}

}  // namespace
