// The script command capture: the screen saved at a point in the middle of a script. In the window
// under Xvfb it is the X server's screen, read from its framebuffer file, also while a menu has
// opened a modal dialog that the script's next lines drive; headless it is the headless screen.
#include "tests/support/DItemsCommandsFixture.h"
#include "tests/support/DItemsFixture.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HasTools.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/XvfbServer.h"

#include "platform/gdi/Surface.h"
#include "platform/rtl/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
namespace fx = velmora::test::ditems;
namespace cx = velmora::test::ditems_commands;

using velmora::test::ScriptLines;

// The screen above the strip the headless screen draws as a task bar.
const RECT WorkArea{0, 0, 1024, 738};

class HostScriptCapture : public ::testing::Test {
protected:
    // On an X server of the run's own, whose framebuffer goes into the runner's root; no session
    // bus, or libdbus (which SDL starts) would launch one on the X display.
    THostRun RunWindowed(const std::string& script, const std::vector<std::string>& arguments, bool framebuffer = true) {
        const std::string file = Runner.Root().File("script.txt");
        TTempFolder::Write(file, script);
        std::vector<std::string> args = {"--script", file};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const velmora::test::TXvfbServer server(Runner.Root(), "1024x768x24", {.Framebuffer = framebuffer});
        if (server.Display().empty()) {
            THostRun failed;
            failed.Errors = "Xvfb did not start: " + server.Log();
            return failed;
        }
        return Runner.RunWindowed({}, args,
                                  {server.DisplayVariable(),
                                   "DBUS_SESSION_BUS_ADDRESS=unix:path=" + Runner.Root().File("no-session-bus")});
    }
    // Skips (with the reason) where there is no Xvfb or the host has no window under it.
    bool NoXvfb() {
        std::string missing;
        if (!velmora::test::HasTools({"Xvfb"}, missing)) {
            Skipped = missing + " is missing (tools/setup.sh installs it): no Xvfb run";
            return true;
        }
        return false;
    }
    static bool NoWindow(const THostRun& run) {
        return run.Errors.find("no window (") != std::string::npos || run.Errors.find("built without SDL2") != std::string::npos;
    }
    static ::testing::AssertionResult SameScreen(const std::string& actualPng, const std::string& expectedPng,
                                                 const std::string& keptName) {
        return velmora::test::PngScreensMatch(actualPng, expectedPng, keptName, WorkArea);
    }

    // The seeded store, its files on Server, and an options folder (Options) with the Beta workspace
    // activated and focused (and MoreOptions); answers the script's first lines, which point the host
    // at both, sign in and open the category dialog through the categories' menu. Empty when the
    // store could not be made.
    std::vector<std::string> CategoryDialogLines(velmora::test::TS3TestServer& server, const std::string& moreOptions,
                                                 std::string& options) {
        const std::string store = Folder.File("portal.db");
        if (!velmora::test::LoadFixtureStore(cx::StoreName, store, Folder, &server)) return {};
        options = Runner.Root().File("Options");
        std::filesystem::create_directories(options);
        TTempFolder::Write(options + "/Velmora.ini", std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + fx::Beta +
                                                         "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + fx::Beta +
                                                         "\r\n" + moreOptions);
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        return {"registry " + settings + " RestEndpoint \"" + server.RestEndpoint() + "\"",
                "registry " + settings + " SoapEndpoint \"" + server.SoapEndpoint() + "\"",
                "portal-store \"" + store + "\"", "start", "dock-width 1000", "sign-in", "pump", "pump 500",
                "expect-menu", "rclick Grid_Categories 60 60", "expect-modal TEditCategoryDialog",
                "select menu \"Add Top Level Category...\""};
    }

    THostRunner Runner;
    TTempFolder Folder;
    std::string Skipped;
};

TEST_F(HostScriptCapture, HeadlessACaptureSavesTheHeadlessScreenOfThatMoment) {
    const std::string before = Folder.File("before.png"), after = Folder.File("after.png"),
                      png = Folder.File("png.png");
    THostRun run = Runner.Run(ScriptLines({"start", "pump", "capture \"" + before + "\"", "dock-width 1000", "pump",
                                     "capture \"" + after + "\"", "png \"" + png + "\"", "echo done"}));
    ASSERT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
    EXPECT_TRUE(run.InOrder({"capture \"" + before + "\" (the headless screen)",
                             "capture \"" + after + "\" (the headless screen)", "echo done"}))
        << run.Text();
    // The same screen as png's, and not the one before the panel widened.
    EXPECT_EQ(0, velmora::test::DifferingPixels(after, png));
    EXPECT_GT(velmora::test::DifferingPixels(after, before), 1000);
}

// The headless screen runs on the script's clock: a capture taken after more than the caret's blink
// time shows the caret of the focused field as one taken at once, so it matches a window's capture.
TEST_F(HostScriptCapture, HeadlessACaptureShowsTheCaretWhateverTimePassedSinceItWasPlaced) {
    velmora::test::TS3TestServer server;
    std::string options;
    std::vector<std::string> lines = CategoryDialogLines(server, "", options);
    ASSERT_FALSE(lines.empty()) << "the seeded store";
    const std::string placed = Folder.File("placed.png");
    lines.insert(lines.end(), {"set Edit_CategoryName Text Capacitors", "capture \"" + placed + "\""});
    std::string script = ScriptLines(lines);
    // Later captures of the same moment, one to three blink times on.
    const UINT blink = 530;
    std::vector<std::string> later;
    for (int n = 1; n <= 3; ++n) {
        later.push_back(Folder.File("after-" + std::to_string(n) + ".png"));
        script += ScriptLines({"pump " + std::to_string(blink), "capture \"" + later.back() + "\""});
    }
    script += ScriptLines({"click Button_Cancel", "pump"});
    THostRun run = Runner.Run(script + "stop\n", {"--options-folder", options});
    ASSERT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
    for (const std::string& file : later) {
        SCOPED_TRACE(file);
        EXPECT_EQ(0, velmora::test::DifferingPixels(file, placed));
    }
}

// The same script headless and in the window: a right click on the categories opens the menu, its
// command the category dialog, in which the script types a name and captures the screen, then
// cancels and captures again. Both captures match the headless ones (the screen tolerance: the
// window runs on the real clock), and the end capture follows.
TEST_F(HostScriptCapture, InTheWindowACaptureInsideAModalDialogMatchesTheHeadlessScreen) {
    if (NoXvfb()) GTEST_SKIP() << Skipped;
    velmora::test::TS3TestServer server;
    std::string options;
    const std::vector<std::string> opening =
        CategoryDialogLines(server, "PreferredCurrency=USD\r\nProductionQuantity=1000\r\n", options);
    ASSERT_FALSE(opening.empty()) << "the seeded store";
    auto script = [&](const std::string& mode) {
        const std::string dialog = Folder.File(mode + "-dialog.png"), closed = Folder.File(mode + "-closed.png");
        std::vector<std::string> lines = opening;
        lines.insert(lines.end(), {"set Edit_CategoryName Text Capacitors", "set Edit_CategoryPrefix Text CAP",
                                   "capture \"" + dialog + "\"", "echo captured", "click Button_Cancel", "pump 500",
                                   "capture \"" + closed + "\""});
        return ScriptLines(lines);
    };
    THostRun headless = Runner.Run(script("headless") + "stop\n", {"--options-folder", options});
    ASSERT_EQ(0, headless.ExitCode) << headless.Text() << headless.Errors;
    const std::string end = Folder.File("end.png");
    THostRun window = RunWindowed(script("window"), {"--options-folder", options, "--capture", end, "--xwd",
                                                     Runner.Root().File("Xvfb_screen0")});
    if (NoWindow(window)) GTEST_SKIP() << "the host has no window under Xvfb here: " << window.Errors;
    ASSERT_EQ(0, window.ExitCode) << window.Text() << window.Errors;
    // The dialog was open for the first capture: the script's next line closed it.
    EXPECT_TRUE(window.InOrder({"capture \"" + Folder.File("window-dialog.png") + "\" (the X screen)", "echo captured",
                                "capture \"" + Folder.File("window-closed.png") + "\" (the X screen)",
                                "host shows its window", "host capture \"" + end + "\"", "host window closed"}))
        << window.Text();
    EXPECT_TRUE(SameScreen(Folder.File("window-dialog.png"), Folder.File("headless-dialog.png"), "capture-dialog"));
    EXPECT_TRUE(SameScreen(Folder.File("window-closed.png"), Folder.File("headless-closed.png"), "capture-closed"));
    // The two moments differ (the dialog shows in the first only), so each capture is of its own.
    EXPECT_GT(velmora::test::DifferingPixels(Folder.File("headless-dialog.png"), Folder.File("headless-closed.png")), 10000);
    EXPECT_TRUE(FileExists(end));
}

TEST_F(HostScriptCapture, InTheWindowWithoutTheFramebufferACaptureFailsTheScript) {
    if (NoXvfb()) GTEST_SKIP() << Skipped;
    const std::string picture = Folder.File("never.png");
    THostRun run = RunWindowed(ScriptLines({"start", "pump", "capture \"" + picture + "\"", "echo after", "stop"}), {}, false);
    if (NoWindow(run)) GTEST_SKIP() << "the host has no window under Xvfb here: " << run.Errors;
    EXPECT_EQ(2, run.ExitCode) << run.Text() << run.Errors;
    EXPECT_NE(std::string::npos, run.Errors.find("capture in the window reads the X screen from --xwd FILE")) << run.Errors;
    EXPECT_FALSE(run.Has("echo after")) << run.Text();
    EXPECT_FALSE(FileExists(picture));
}

}  // namespace
