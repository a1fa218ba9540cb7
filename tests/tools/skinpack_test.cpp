// skinpack's gif pictures: frames side by side become an endless animation whose transparent
// pixels stay transparent, read back through the platform's GIF picture.
#include "platform/rtl/Streams.h"
#include "platform/vcl/GifImg.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using velmora::test::RunProgram;
using velmora::test::TTempFolder;

TEST(SkinPackGif, FramesSideBySideBecomeAnAnimationWithTheirDelayAndTransparency) {
    TTempFolder folder;
    const std::string source = folder.File("spin.skin");
    std::ofstream(source) << "gif Spin 2 2 3 7\n"
                             "palette\n"
                             "  . 00000000\n"
                             "  r FFFF0000\n"
                             "  b FF0000FF\n"
                             "pixels\n"
                             "r.bbr.\n"
                             ".rbb.r\n"
                             "end\n";
    const auto run = RunProgram("skinpack", {folder.File("out.cpp"), folder.Path().string(), source}, folder);
    ASSERT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ(std::string::npos, TTempFolder::Read(folder.File("out.cpp")).find("Spin")) << "a gif is no resource of the module";

    const std::string bytes = TTempFolder::Read(folder.File("Spin.gif"));
    ASSERT_EQ("GIF89a", bytes.substr(0, 6));
    EXPECT_NE(std::string::npos, bytes.find("NETSCAPE2.0")) << "it loops";
    TGIFImage gif;
    TStringStream stream(bytes);
    gif.LoadFromStream(stream);
    ASSERT_EQ(3, gif.FrameCount());
    EXPECT_EQ(2, gif.Width());
    EXPECT_EQ(70, gif.FrameDelay(0));
    EXPECT_TRUE(gif.Transparent());
    struct Case {
        int Frame, X, Y;
        uint32_t Pixel;
    } cases[] = {{0, 0, 0, 0xFFFF0000}, {0, 1, 0, 0}, {0, 1, 1, 0xFFFF0000},
                 {1, 0, 0, 0xFF0000FF}, {1, 1, 1, 0xFF0000FF},
                 {2, 0, 0, 0xFFFF0000}, {2, 1, 0, 0}, {2, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Frame) + ": " + std::to_string(c.X) + "," + std::to_string(c.Y));
        EXPECT_EQ(c.Pixel, gif.Frame(c.Frame)->ScanLine(c.Y)[c.X]);
    }
}
