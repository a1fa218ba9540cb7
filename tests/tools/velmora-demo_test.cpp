// The demo program: headless it writes the composed screen; under Xvfb with the SDL presenter
// the X server's own screen shows the same form, pixel for pixel within a small tolerance.
#include "platform/gdi/Surface.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using velmora::test::TTempFolder;

struct TResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

TResult Spawn(std::vector<std::string> args, const TTempFolder& folder) {
    const std::string out = folder.File("stdout"), err = folder.File("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    TResult result;
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.Out = TTempFolder::Read(out);
    result.Err = TTempFolder::Read(err);
    return result;
}

const std::string Demo = std::string(VELMORA_BINARY_DIR) + "/bin/velmora-demo";

RECT FormRect(const std::string& out) {
    std::istringstream in(out);
    std::string word;
    RECT r{};
    in >> word >> r.left >> r.top >> r.right >> r.bottom;
    return word == "form" ? r : RECT{};
}

TEST(VelmoraDemo, HeadlessItWritesTheScreenWithTheSampleForm) {
    TTempFolder folder;
    const TResult run = Spawn({Demo, "--screen", "640x480", "--png", folder.File("screen.png")}, folder);
    ASSERT_EQ(0, run.Exit) << run.Err;
    const RECT form = FormRect(run.Out);
    EXPECT_EQ((RECT{40, 40, 376, 275}), form);
    std::string error;
    HBITMAP screen = velmora::gdi::LoadBitmapFromPng(folder.File("screen.png"), &error);
    ASSERT_NE(nullptr, screen) << error;
    const auto px = velmora::gdi::BitmapPixels(screen);
    EXPECT_EQ(640, px.Width);
    EXPECT_EQ(480, px.Height);
    EXPECT_EQ(GetSysColor(COLOR_DESKTOP), px.ColorAt(600, 400));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), px.ColorAt(form.left + 20, form.bottom - 12));
    DeleteObject(screen);
}

TEST(VelmoraDemo, HelpListsTheScriptCommandsWithTheirArguments) {
    TTempFolder folder;
    const TResult run = Spawn({Demo, "--help"}, folder);
    ASSERT_EQ(0, run.Exit) << run.Err;
    for (const char* line : {"  click CONTROL [X Y]\n", "  keydown KEY\n", "  drag CONTROL X1 Y1 X2 Y2 [STEPS]\n",
                             "  pixel CONTROL X Y COLOUR\n", "  items CONTROL\n", "  advance MILLISECONDS\n"})
        EXPECT_NE(std::string::npos, run.Out.find(line)) << line;
}

TEST(VelmoraDemo, AScriptDrivesTheFormHeadless) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("script"), "type Edit_Note \"from the script\"\ncheck Edit_Note Text \"from the script\"\n"
                                              "check Edit_Note Text other\n");
    const TResult run = Spawn({Demo, "--script", folder.File("script")}, folder);
    EXPECT_EQ(2, run.Exit);
    EXPECT_NE(std::string::npos, run.Err.find(":3: Edit_Note.Text is \"from the script\", not \"other\"")) << run.Err;
}

// Under xvfb-run the SDL windows land on the X server's screen, which Xvfb keeps in a file.
// Tolerance: the window's pixels may differ by at most 8 in a channel, and at most 0.5% of them
// may differ at all (both sides draw the same pictures; the copy should be exact).
TEST(VelmoraDemo, UnderXvfbTheScreenCaptureMatchesTheHeadlessPicture) {
    for (const char* tool : {"xvfb-run", "Xvfb", "xauth"})
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << tool << " is missing (tools/setup.sh installs it): no Xvfb comparison";
    TTempFolder folder;
    const TResult headless = Spawn({Demo, "--screen", "640x480", "--png", folder.File("headless.png")}, folder);
    ASSERT_EQ(0, headless.Exit) << headless.Err;
    const TResult sdl = Spawn({"xvfb-run", "-a", "-s", "-screen 0 640x480x24 -fbdir " + folder.Path().string(), Demo,
                               "--screen", "640x480", "--sdl", "--capture", folder.File("capture.png"), "--xwd",
                               folder.File("Xvfb_screen0")},
                              folder);
    if (sdl.Exit == 77) GTEST_SKIP() << "SDL has no video under Xvfb here: " << sdl.Err;
    ASSERT_EQ(0, sdl.Exit) << sdl.Err;
    const RECT form = FormRect(headless.Out);
    ASSERT_EQ(form, FormRect(sdl.Out));
    std::string error;
    HBITMAP a = velmora::gdi::LoadBitmapFromPng(folder.File("headless.png"), &error);
    HBITMAP b = velmora::gdi::LoadBitmapFromPng(folder.File("capture.png"), &error);
    ASSERT_TRUE(a && b) << error;
    // Within the form: no channel beyond 8, and at most 0.5% of the pixels different at all.
    EXPECT_TRUE(velmora::test::PicturesMatch(b, a, 8, 0, velmora::test::KeptPicturePath("velmora-demo-beyond-8.png"), form));
    EXPECT_TRUE(velmora::test::PicturesMatch(b, a, 0, 0.005, velmora::test::KeptPicturePath("velmora-demo-differing.png"), form));
    DeleteObject(a);
    DeleteObject(b);
}

}  // namespace
