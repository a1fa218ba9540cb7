/*
 * Checks the packed skin resources from two sides: what the module loads, and what the packing
 * tool writes. The loading tests find a resource by name, read it as an alpha image, an image list
 * or a bitmap, and compare sizes, chosen pixels and the split into cells. The tool tests run
 * skinpack as a separate process over the source folders and compare its output byte for byte with
 * the committed files and the registered resources. They need the tool to be built already, and
 * they write into temporary folders.
 */
#include "tests/support/BuildPaths.h"
#include "platform/gdi/Resources.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Modules.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPImages.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <cstring>

namespace {

// Binary mode keeps the bytes as they are, which the exact comparisons below depend on. A file
// that cannot be opened gives an empty string and no error.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Picture row y from the top of a bottom-up image.
uint32_t Pixel(const TAlphaImage& image, int x, int y) {
    // In an image 64 high, row 48 from the top is stored as row 64 - 1 - 48 = 15. Nothing checks
    // the range, so x and y must lie inside the image.
    return image.Bits()[size_t(image.Height() - 1 - y) * image.Width() + x];
}

// The 64 rows are four cells of 16, so the disabled cell starts at row 48. Pixels hold alpha in
// the top byte, which is why the corner is tested with a shift by 24. The down arrow mirrors the
// up arrow within its cell: the tip moves from row 6 to 15 - 6 = 9.
TEST(Skins, SpinButtonsLoadWithTheirFourCells) {
    TAlphaImage up("XPSPINBTNUP");
    ASSERT_EQ(15, up.Width());
    ASSERT_EQ(64, up.Height());
    EXPECT_EQ(0u, Pixel(up, 0, 0) >> 24);          // a rounded corner is transparent
    EXPECT_EQ(0xFF7F9DB9u, Pixel(up, 5, 0));       // the normal frame
    EXPECT_EQ(0xFFE6EEF7u, Pixel(up, 2, 2));       // the normal face
    EXPECT_EQ(0xFF4D6185u, Pixel(up, 7, 6));       // the arrow's tip
    EXPECT_EQ(0xFFC9C7BAu, Pixel(up, 5, 48));      // the disabled cell's frame
    TAlphaImage down("XPSPINBTNDOWN");
    EXPECT_EQ(0xFF4D6185u, Pixel(down, 7, 9));
}

TEST(Skins, ImageListAndBitmapResourcesLoad) {
    HRSRC r = FindResourceA(velmora::win::ThisModule(), "DocumentRevisionStatusImages", RT_RCDATA);
    ASSERT_NE(nullptr, r);
    // The length is passed along because the data is binary; a string made from the pointer alone
    // would end at the first zero byte.
    TStringStream data(std::string(static_cast<const char*>(LockResource(r)),
                                   SizeofResource(velmora::win::ThisModule(), r)));
    TXPImageList list(nullptr);
    list.ReadData(data);
    EXPECT_EQ(4, list.Count());
    EXPECT_EQ(16, list.Width());
    TBitmap arrows;
    arrows.LoadFromResourceName(velmora::win::ThisModule(), "STDARROWS");
    EXPECT_EQ(16, arrows.Width());
    EXPECT_EQ(32, arrows.Height());
    EXPECT_EQ(clFuchsia, arrows.Canvas().Pixel(0, 0));
    EXPECT_EQ(clBlack, arrows.Canvas().Pixel(4, 2));  // the down arrow's top row
}

// The sources of one folder, in name order (sub-folders hold skins packed into files of their own).
std::vector<std::filesystem::path> SkinSources(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> skins;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".skin") skins.push_back(e.path());
    // A directory is listed in no fixed order. Sorting gives the tool its sources in the same
    // order on each run, without which the comparison with a committed file could fail by chance.
    std::sort(skins.begin(), skins.end());
    return skins;
}

// For each folder the tool runs afresh and its source file must equal the committed one, so a skin
// edited without packing it again fails here. A second part compares single packed images with the
// registered resources.
TEST(Skins, TheToolReproducesTheCommittedResources) {
    const std::filesystem::path source = velmora::test::SourceDir();
    const std::filesystem::path tool = std::filesystem::path(velmora::test::BinaryDir()) / "bin" / "skinpack";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    struct Case {
        const char* Folder;
        const char* Packed;
        const char* About;  // nullptr: the tool's own first line
    };
    const Case cases[] = {
        {"rtl/xp/skins", "rtl/xp/XPSkins.cpp", nullptr},
        {"rtl/xp/skins/buttons", "rtl/xp/XPSkins_Buttons.cpp",
         "The button controls' skins and glyphs, packed by tools/skinpack from rtl/xp/skins/buttons."},
        {"rtl/xp/skins/containers", "rtl/xp/XPSkins_Containers.cpp",
         "The containers' arrows, pattern and wizard bitmaps, packed by tools/skinpack from rtl/xp/skins/containers."},
        {"rtl/xp/skins/edits", "rtl/xp/XPSkins_Edits.cpp",
         "The edits' button skin and glyphs, packed by tools/skinpack from rtl/xp/skins/edits."},
        {"rtl/xp/skins/themes", "rtl/xp/XPSkins_Themes.cpp",
         "The tab strip's and the form frame's skins, packed by tools/skinpack from rtl/xp/skins/themes."},
        {"rtl/xp/skins/cursors", "rtl/xp/XPSkins_Cursors.cpp",
         "The library's magnifier cursors, packed by tools/skinpack from rtl/xp/skins/cursors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Folder);
        // A folder per round keeps the output of one run apart from that of the next.
        velmora::test::TTempFolder temp;
        const std::filesystem::path out = temp.Path();
        std::string command = tool.string();
        // The description contains spaces and is therefore quoted for the shell. The paths are
        // added unquoted, so the source, build and temporary folders must have none.
        if (c.About) command += std::string(" --about \"") + c.About + "\"";
        command += " " + (out / "Skins.cpp").string() + " " + out.string();
        for (const auto& s : SkinSources(source / c.Folder)) command += " " + s.string();
        ASSERT_EQ(0, std::system(command.c_str()));
        EXPECT_EQ(ReadFile(source / c.Packed), ReadFile(out / "Skins.cpp"))
            << c.Packed << " is out of date: run skinpack over " << c.Folder;
    }
    // Each packed file is the resource the module registers, byte for byte.
    velmora::test::TTempFolder temp;
    // Here the tool's last folder argument matters: it receives one .img file per name, which the
    // loop below reads. Both source folders go into a single run, and no description is given
    // because the generated source is not compared.
    std::string command = tool.string() + " " + (temp.Path() / "Skins.cpp").string() + " " + temp.Path().string();
    for (const auto& s : SkinSources(source / "rtl/xp/skins/buttons")) command += " " + s.string();
    for (const auto& s : SkinSources(source / "rtl/xp/skins")) command += " " + s.string();
    ASSERT_EQ(0, std::system(command.c_str()));
    // A sample of four names. The assertion on the handle comes first since the next step reads
    // through it.
    for (const char* name : {"XPSPINBTNUP", "TABPANEEDGE", "XPCHECKBOX", "XPPUSHBUTTON"}) {
        HRSRC r = FindResourceA(velmora::win::ThisModule(), name, RT_RCDATA);
        ASSERT_NE(nullptr, r) << name;
        EXPECT_EQ(ReadFile(temp.Path() / (std::string(name) + ".img")),
                  std::string(static_cast<const char*>(LockResource(r)), SizeofResource(nullptr, r)));
    }
}

TEST(Skins, BadSourcesAreRefusedWithTheirLine) {
    velmora::test::TTempFolder temp;
    const auto bad = temp.Path() / "bad.skin";
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the tool starts.
    std::ofstream(bad) << "img BAD 2 1\npalette\n  a FF000000\npixels\n  ab\nend\n";
    const std::filesystem::path tool = std::filesystem::path(velmora::test::BinaryDir()) / "bin" / "skinpack";
    const std::string command = tool.string() + " " + (temp.Path() / "out.cpp").string() + " " + temp.Path().string() +
                                " " + bad.string() + " 2> " + (temp.Path() / "err.txt").string();
    EXPECT_NE(0, std::system(command.c_str()));
    EXPECT_NE(std::string::npos, ReadFile(temp.Path() / "err.txt").find("bad.skin:5: no colour for 'b'"));
}

// A strip's size is that of a cell times the number of cells: TABITEMTOP has 5 * 17 = 85 rows,
// CAPTIONBUTTON 8 * 21 = 168. The BB glyphs hold two images of 18 x 18 side by side, hence 36 x
// 18. A cell added or resized in a source has to be changed here too.
TEST(Skins, EveryControlResourceIsPackedAtItsSize) {
    struct Case {
        const char* Name;
        int Type;
        int Width, Height;
    };
    const Case cases[] = {
        {"XPPROGRESSBARHORZ", RT_RCDATA, 9, 19},  {"XPPROGRESSBARVERT", RT_RCDATA, 19, 9},
        {"XPPROGRESSCHUNKHORZ", RT_RCDATA, 10, 12}, {"XPPROGRESSCHUNKVERT", RT_RCDATA, 12, 10},
        {"XPSPINBTNUP", RT_RCDATA, 15, 64},       {"XPSPINBTNDOWN", RT_RCDATA, 15, 64},
        {"XPSPINBTNLEFT", RT_RCDATA, 15, 64},     {"XPSPINBTNRIGHT", RT_RCDATA, 15, 64},
        {"XPSPINGLYPHUP", RT_RCDATA, 7, 24},      {"XPSPINGLYPHDOWN", RT_RCDATA, 7, 24},
        {"XPSPINGLYPHLEFT", RT_RCDATA, 6, 28},    {"XPSPINGLYPHRIGHT", RT_RCDATA, 6, 28},
        // The speed-button images have no size of their own to keep; four cells each.
        {"XPSPEEDBTN", RT_RCDATA, 22, 88},        {"XPSPEEDSPLIT", RT_RCDATA, 12, 88},
        {"XPSPEEDDROPDOWN", RT_RCDATA, 12, 88},   {"XPPUSHBUTTON", RT_RCDATA, 20, 115},
        {"XPCHECKBOX", RT_RCDATA, 13, 156},       {"XPRADIOBUTTON", RT_RCDATA, 13, 104},
        {"STDARROWS", RT_BITMAP, 16, 32},         {"BBOK", RT_BITMAP, 36, 18},
        {"BBCANCEL", RT_BITMAP, 36, 18},          {"BBHELP", RT_BITMAP, 36, 18},
        {"BBYES", RT_BITMAP, 36, 18},             {"BBNO", RT_BITMAP, 36, 18},
        {"BBCLOSE", RT_BITMAP, 36, 18},           {"BBABORT", RT_BITMAP, 36, 18},
        {"BBRETRY", RT_BITMAP, 36, 18},           {"BBIGNORE", RT_BITMAP, 36, 18},
        {"BBALL", RT_BITMAP, 36, 18},
        {"XPCOLLAPSESECTION", RT_BITMAP, 18, 6},  {"XPEXPANDSECTION", RT_BITMAP, 18, 5},
        {"XPEXPANDSECTIONS", RT_BITMAP, 18, 7},   {"XPSECTIONSPATTERN", RT_BITMAP, 4, 4},
        {"WIZARD_TOPBACK", RT_BITMAP, 17, 74},    {"WIZARD_KEYLINE", RT_BITMAP, 17, 1},
        // The edits' button: four cells of 15 x 16; glyphs hold two images side by side.
        {"XPCOMBOBUTTON", RT_RCDATA, 15, 64},     {"XPCOMBO", RT_BITMAP, 18, 8},
        {"STDCOMBO", RT_BITMAP, 18, 8},           {"XPELLIPSIS", RT_BITMAP, 16, 8},
        {"XPFILENAME", RT_BITMAP, 20, 12},        {"XPDIR", RT_BITMAP, 24, 12},
        // The tab strip: five cells of 17 x 17 each.
        {"TABPANEEDGE", RT_RCDATA, 45, 45},       {"TABITEMTOP", RT_RCDATA, 17, 85},
        {"TABITEMTOPLEFT", RT_RCDATA, 17, 85},    {"TABITEMTOPRIGHT", RT_RCDATA, 17, 85},
        {"TABITEMTOPBOTH", RT_RCDATA, 17, 85},
        // The form frame: two states of the frame parts, eight square cells of the buttons.
        {"FRAMECAPTION", RT_RCDATA, 58, 44},      {"FRAMELEFT", RT_RCDATA, 4, 62},
        {"FRAMERIGHT", RT_RCDATA, 4, 62},         {"FRAMEBOTTOM", RT_RCDATA, 49, 8},
        {"CAPTIONBUTTON", RT_RCDATA, 21, 168},    {"CLOSEBUTTON", RT_RCDATA, 21, 168},
        {"CLOSEBUTTONGLYPH", RT_RCDATA, 11, 88},  {"HELPBUTTONGLYPH", RT_RCDATA, 11, 88},
        {"MAXBUTTONGLYPH", RT_RCDATA, 11, 88},    {"MINBUTTONGLYPH", RT_RCDATA, 11, 88},
        {"RESTOREBUTTONGLYPH", RT_RCDATA, 11, 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The type decides the loader as well as the lookup: raw data holds an alpha image, the
        // others are ordinary bitmaps without alpha.
        if (c.Type == RT_RCDATA) {
            TAlphaImage image(c.Name);
            EXPECT_EQ(c.Width, image.Width());
            EXPECT_EQ(c.Height, image.Height());
        } else {
            TBitmap bitmap;
            bitmap.LoadFromResourceName(velmora::win::ThisModule(), c.Name);
            EXPECT_EQ(c.Width, bitmap.Width());
            EXPECT_EQ(c.Height, bitmap.Height());
        }
    }
}

TEST(Skins, EditGlyphsKeyTheirBackgroundAtTheBottomLeftAndDrawBothHalves) {
    for (const char* name : {"XPCOMBO", "STDCOMBO", "XPELLIPSIS", "XPFILENAME", "XPDIR"}) {
        SCOPED_TRACE(name);
        TBitmap glyph;
        glyph.LoadFromResourceName(velmora::win::ThisModule(), name);
        const int half = glyph.Width() / 2, height = glyph.Height();
        // One key serves both halves: it is taken from the enabled image's corner and also marks
        // the background of the disabled one.
        const TColor key = glyph.Canvas().Pixel(0, height - 1);
        int enabled = 0, disabled = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < half; ++x) {
                // The comparison adds 1 for each pixel that differs from the key. An empty half,
                // or one filled with the key colour, would leave its count at 0 and fail below.
                enabled += glyph.Canvas().Pixel(x, y) != key;
                disabled += glyph.Canvas().Pixel(half + x, y) != key;
            }
        EXPECT_GT(enabled, 3);
        EXPECT_GT(disabled, 3);
    }
}

TEST(Skins, BitButtonGlyphsKeyTheirBackgroundAtTheBottomLeft) {
    // The bottom-left pixel is the transparent colour; it must not occur in the drawing itself.
    TBitmap ok;
    ok.LoadFromResourceName(velmora::win::ThisModule(), "BBOK");
    const TColor key = ok.Canvas().Pixel(0, 17);
    int drawn = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x) drawn += ok.Canvas().Pixel(x, y) != key;
    EXPECT_GT(drawn, 20);
    // x 18 is where the second image begins, so this is its pixel (7, 10); it must not be lost in
    // the background.
    EXPECT_NE(key, ok.Canvas().Pixel(18 + 7, 10));  // the disabled image's grey check
}

// White falls where x + y is even, so (0, 0) is white and (1, 0) black. The colours alone would
// not prove one bit per pixel, hence the look at the header as well.
TEST(Skins, TheSectionsPatternIsAMonochromeChequer) {
    HRSRC r = FindResourceA(velmora::win::ThisModule(), "XPSECTIONSPATTERN", RT_BITMAP);
    ASSERT_NE(nullptr, r);
    BITMAPINFOHEADER header;
    // A bitmap resource starts with this header, without the file header of a .bmp. Copying it out
    // avoids reading through a pointer that may not be aligned for it.
    std::memcpy(&header, LockResource(r), sizeof header);
    EXPECT_EQ(1, header.biBitCount);
    TBitmap pattern;
    pattern.LoadFromResourceName(velmora::win::ThisModule(), "XPSECTIONSPATTERN");
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ((x + y) % 2 ? clBlack : clWhite, pattern.Canvas().Pixel(x, y)) << x << "," << y;
}

// Each bitmap is 18 wide: the normal arrow in columns 0 to 8, the hot one 9 further right.
// Background has to match pixel by pixel, so the hot arrow may change colour but not shape.
TEST(Skins, SectionArrowsHaveANormalAndAHotCellOverTheirKey) {
    for (const char* name : {"XPCOLLAPSESECTION", "XPEXPANDSECTION", "XPEXPANDSECTIONS"}) {
        SCOPED_TRACE(name);
        TBitmap arrow;
        arrow.LoadFromResourceName(velmora::win::ThisModule(), name);
        const TColor key = arrow.Canvas().Pixel(0, arrow.Height() - 1);
        int normal = 0, hot = 0;
        // One drawn pixel with another colour in the hot cell is enough; the arrows may share the
        // rest.
        bool coloursDiffer = false;
        for (int y = 0; y < arrow.Height(); ++y)
            for (int x = 0; x < 9; ++x) {
                normal += arrow.Canvas().Pixel(x, y) != key;
                if (arrow.Canvas().Pixel(x, y) != key)
                    coloursDiffer = coloursDiffer || arrow.Canvas().Pixel(x, y) != arrow.Canvas().Pixel(x + 9, y);
                hot += arrow.Canvas().Pixel(x + 9, y) != key;
                // The hot cell draws the same arrow in another colour.
                EXPECT_EQ(arrow.Canvas().Pixel(x, y) == key, arrow.Canvas().Pixel(x + 9, y) == key);
            }
        EXPECT_GT(normal, 6);
        // Equal counts follow from the matching shapes; the minimum of 7 drawn pixels above rules
        // out two empty cells, which would match as well.
        EXPECT_EQ(normal, hot);
        EXPECT_TRUE(coloursDiffer);
    }
}

}  // namespace
