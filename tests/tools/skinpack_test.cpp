// skinpack's gif pictures: frames side by side become an endless animation whose transparent
// pixels stay transparent, read back through the platform's GIF picture; and its cursors.
#include "platform/rtl/Streams.h"
#include "platform/vcl/GifImg.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using velmora::test::RunProgram;
using velmora::test::TTempFolder;

// The rows hold all frames side by side: 6 characters make 3 frames of 2 columns, so column x of
// frame f is character 2 * f + x.
TEST(SkinPackGif, FramesSideBySideBecomeAnAnimationWithTheirDelayAndTransparency) {
    TTempFolder folder;
    const std::string source = folder.File("spin.skin");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before skinpack reads it.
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
    // The looping extension is looked for in the raw bytes, apart from the decoded picture below.
    EXPECT_NE(std::string::npos, bytes.find("NETSCAPE2.0")) << "it loops";
    TGIFImage gif;
    TStringStream stream(bytes);
    gif.LoadFromStream(stream);
    ASSERT_EQ(3, gif.FrameCount());
    EXPECT_EQ(2, gif.Width());
    // GIF counts delays in hundredths of a second: the 7 of the header reads back as 70
    // milliseconds.
    EXPECT_EQ(70, gif.FrameDelay(0));
    EXPECT_TRUE(gif.Transparent());
    // Frame 2 at (0, 0) is character 4 of "r.bbr.", a red one. Its pixel (1, 0) must read 0
    // although frame 1 is blue there: an earlier frame may not show through.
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

// A cursor picture becomes a group cursor naming its numbered image, and a cursor file; a hot
// spot outside the picture is refused with its line.
TEST(SkinPackCursor, APictureBecomesAGroupCursorAndItsImageAndAHotSpotOutsideIsRefused) {
    TTempFolder folder;
    const std::string source = folder.File("pointer.skin");
    auto write = [&](const std::string& header) {
        std::ofstream(source) << "# a pointer\n" << header << "\npalette\n  . 00000000\n  k FF000000\npixels\n"
                              << "k..\nkk.\nkkk\nend\n";
    };
    write("cursor POINTER 3 3 0 0");
    const auto run = RunProgram("skinpack", {folder.File("out.cpp"), folder.Path().string(), source}, folder);
    ASSERT_EQ(0, run.Exit) << run.Err;
    const std::string cpp = TTempFolder::Read(folder.File("out.cpp"));
    EXPECT_NE(std::string::npos, cpp.find("RegisterResource(module, RT_CURSOR, \"#1\", Resource0"));
    EXPECT_NE(std::string::npos, cpp.find("RegisterResource(module, RT_GROUP_CURSOR, \"POINTER\", Resource1"));
    // The cursor file: a directory of one cursor with its hot spot, then the picture twice as high.
    const std::string file = TTempFolder::Read(folder.File("POINTER.cur"));
    // 22 bytes are the 6 of the directory and the 16 of its one entry; 40 are the bitmap header.
    // The reads below rely on this size.
    ASSERT_GE(file.size(), 22u + 40u);
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // Type 2 means cursor; then come one image, 3 x 3, and the hot spot 0, 0.
    EXPECT_EQ(std::string("\0\0\2\0\1\0\3\3\0\0\0\0\0\0", 14), file.substr(0, 14));
    // 6 is twice the 3 rows, since the height counts the colour rows and the mask rows together.
    EXPECT_EQ(6, file[22 + 8]) << "biHeight";
    EXPECT_EQ(32, file[22 + 14]) << "biBitCount";

    // Columns run from 0 to 2, so 3 is the first one outside. The last case has its hot spot
    // inside and is refused for its width alone.
    for (const char* bad : {"cursor POINTER 3 3 3 0", "cursor POINTER 3 3 0 -1", "cursor POINTER 300 3 0 0"}) {
        SCOPED_TRACE(bad);
        write(bad);
        const auto refused = RunProgram("skinpack", {folder.File("out.cpp"), folder.Path().string(), source}, folder);
        EXPECT_EQ(1, refused.Exit);
        EXPECT_NE(std::string::npos, refused.Err.find("pointer.skin:2: a cursor is at most 256 x 256 with its hot spot inside"))
            << refused.Err;
    }
}
