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

namespace {

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Picture row y from the top of a bottom-up image.
uint32_t Pixel(const TAlphaImage& image, int x, int y) {
    return image.Bits()[size_t(image.Height() - 1 - y) * image.Width() + x];
}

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

TEST(Skins, TheToolReproducesTheCommittedResources) {
    const std::filesystem::path source = VELMORA_SOURCE_DIR;
    const std::filesystem::path tool = std::filesystem::path(VELMORA_BINARY_DIR) / "bin" / "skinpack";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    velmora::test::TTempFolder temp;
    const std::filesystem::path out = temp.Path();
    std::string command = tool.string() + " " + (out / "Skins.cpp").string() + " " + out.string();
    std::vector<std::filesystem::path> skins;
    for (const auto& e : std::filesystem::directory_iterator(source / "rtl/xp/skins")) skins.push_back(e.path());
    std::sort(skins.begin(), skins.end());
    for (const auto& s : skins) command += " " + s.string();
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_EQ(ReadFile(source / "rtl/xp/XPSkins.cpp"), ReadFile(out / "Skins.cpp"))
        << "rtl/xp/XPSkins.cpp is out of date: run skinpack over rtl/xp/skins";
    // Each packed file is the resource the module registers, byte for byte.
    for (const char* name : {"XPSPINBTNUP", "TABPANEEDGE"}) {
        HRSRC r = FindResourceA(velmora::win::ThisModule(), name, RT_RCDATA);
        ASSERT_NE(nullptr, r) << name;
        EXPECT_EQ(ReadFile(out / (std::string(name) + ".img")),
                  std::string(static_cast<const char*>(LockResource(r)), SizeofResource(nullptr, r)));
    }
}

TEST(Skins, BadSourcesAreRefusedWithTheirLine) {
    velmora::test::TTempFolder temp;
    const auto bad = temp.Path() / "bad.skin";
    std::ofstream(bad) << "img BAD 2 1\npalette\n  a FF000000\npixels\n  ab\nend\n";
    const std::filesystem::path tool = std::filesystem::path(VELMORA_BINARY_DIR) / "bin" / "skinpack";
    const std::string command = tool.string() + " " + (temp.Path() / "out.cpp").string() + " " + temp.Path().string() +
                                " " + bad.string() + " 2> " + (temp.Path() / "err.txt").string();
    EXPECT_NE(0, std::system(command.c_str()));
    EXPECT_NE(std::string::npos, ReadFile(temp.Path() / "err.txt").find("bad.skin:5: no colour for 'b'"));
}

}  // namespace
