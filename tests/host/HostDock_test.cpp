// The host's main window with its dock and the panel docked in it, end to end: velmora-host runs
// headless with a script, and the tests read its log and the picture it saved.
#include "host/HostDock.h"

#include "platform/gdi/Surface.h"
#include "platform/rtl/FileUtils.h"
#include "tests/support/HasTools.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using TLogLines = std::vector<std::string>;

// The panel rectangle on the default screen (docs/running.md, "The host's window"): the main
// window fills the work area (1024 x 738) with a 4-pixel frame and a 19-pixel caption and has a
// 20-pixel status bar; the dock is two thirds of the work area wide (682 pixels), its title bar
// 20 high.
constexpr RECT PanelRect{4, 43, 686, 714};

class HostDock : public ::testing::Test {
protected:
    THostRun Run(const std::string& script, const std::vector<std::string>& arguments = {}) {
        THostRun run = Runner.Run(script, arguments);
        if (HasFailure()) ADD_FAILURE() << run.Text() << run.Errors;
        return run;
    }
    THostRunner Runner;
};

TEST_F(HostDock, ThePanelIsDockedOnceWithItsCallbackRegisteredFirst) {
    THostRun run = Run(
        "start\ndock-rect\ncall GetViewCount\n"
        "launch Refresh\nlaunch AddRemove\nlaunch Place\nlaunch Edit\nlaunch Report\n");
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_TRUE(run.InOrder({"client GetCallbackService", "callback register cookie=1 interval=500 state=0",
                             "client RegisterPanelView", "host docks panel view \"Velmora\"",
                             "host SetHolder -> 0x00000000", "host AttachToHolder -> 0x00000000",
                             "host Show -> 0x00000000", "host dock title \"Velmora\"", "ServerFactory -> 0x00000000"}));
    EXPECT_EQ(1, run.Count("host docks panel view \"Velmora\""));
    EXPECT_TRUE(run.Has("call GetViewCount -> 0x00000000 1"));
    EXPECT_TRUE(run.Has("dock panel 4 43 686 714 title \"Velmora\""));
    for (const char* name : {"Refresh", "AddRemove", "Place", "Edit", "Report"})
        EXPECT_TRUE(run.Has("launch \"" + std::string(name) + "\" -> 0x00000000")) << name;
}

TEST_F(HostDock, TheDockedViewAnswersItsNameCodeAndEmptyTitles) {
    THostRun run = Run(
        "view GetViewName\nview GetViewCode\nview GetViewTitle\n"
        "view GetViewTitleFor 0\nview GetViewTitleFor -5\nview GetViewTitleFor 123456\n");
    EXPECT_TRUE(run.Has("view GetViewName -> 0x00000000 \"Velmora\""));
    EXPECT_TRUE(run.Has("view GetViewCode -> 0x00000000 -1"));
    EXPECT_TRUE(run.Has("view GetViewTitle -> 0x00000000 \"\""));
    EXPECT_EQ(3, run.Count("view GetViewTitleFor -> 0x00000000 \"\""));
}

// The panel erases through its holder: where nothing of the panel draws (the sections' one-pixel
// margin beside the D-Items frame's categories, halfway down) the panel shows the holder's button
// face, not the form's own colour 14347504 (RGB 240, 236, 218).
TEST_F(HostDock, TheDefaultRunSavesAPictureWithThePanelInTheHoldersColour) {
    const std::string picture = Runner.Root().File("panel.png");
    THostRun run = Run(THostRunner::NoScript, {"--png", picture});
    ASSERT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_TRUE(run.InOrder({"ServerFactory -> 0x00000000", "pump 0", "host picture \"" + picture + "\"",
                             "host shut-down begins"}));
    std::string error;
    HBITMAP bitmap = velmora::gdi::LoadBitmapFromPng(picture, &error);
    ASSERT_NE(nullptr, bitmap) << error;
    velmora::gdi::TPixelAccess pixels = velmora::gdi::BitmapPixels(bitmap);
    const int x = PanelRect.left + 209, y = (PanelRect.top + PanelRect.bottom) / 2 + 100;
    EXPECT_EQ(0xFFD4D0C8u, pixels.Row(y)[x] | 0xFF000000u);  // RGB(212, 208, 200)
    DeleteObject(bitmap);
}

using velmora::test::HasTools;

// On an Xvfb of the test's own the host's SDL window lands on the X server's screen, which Xvfb
// keeps in a file:
// within the work area (the main window, its dock and the docked panel) it matches the headless
// picture of the same run, with the demo's tolerance (8 levels per channel on at most 0.5% of the
// pixels; both sides draw the same pictures, so the copy should be exact).
TEST_F(HostDock, UnderXvfbTheWindowMatchesTheHeadlessPicture) {
    std::string missing;
    if (!HasTools({"Xvfb"}, missing))
        GTEST_SKIP() << missing << " is missing (tools/setup.sh installs it): no Xvfb comparison";
    const std::string headless = Runner.Root().File("headless.png"), capture = Runner.Root().File("capture.png");
    THostRun plain = Run(THostRunner::NoScript, {"--png", headless});
    ASSERT_EQ(0, plain.ExitCode) << plain.Errors;
    const velmora::test::TXvfbServer server(Runner.Root(), "1024x768x24");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start: " << server.Log();
    // No session bus: libdbus, which SDL starts, would launch one on the X display otherwise.
    // The same run (start, pump), but the window shows instead of the host stopping.
    THostRun window = Runner.RunWindowed(
        {}, {"--capture", capture, "--xwd", server.Framebuffer()},
        {server.DisplayVariable(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + Runner.Root().File("no-session-bus")});
    if (window.Errors.find("no window (") != std::string::npos || window.Errors.find("built without SDL2") != std::string::npos)
        GTEST_SKIP() << "the host has no window under Xvfb here: " << window.Errors;
    ASSERT_EQ(0, window.ExitCode) << window.Text() << window.Errors;
    EXPECT_TRUE(window.InOrder({"ServerFactory -> 0x00000000", "host shows its window", "host capture \"" + capture + "\"",
                                "host window closed", "host shut-down begins"}))
        << window.Text();
    std::string error;
    HBITMAP expected = velmora::gdi::LoadBitmapFromPng(headless, &error);
    HBITMAP actual = velmora::gdi::LoadBitmapFromPng(capture, &error);
    ASSERT_TRUE(expected && actual) << error;
    const RECT workArea{0, 0, 1024, 738};
    EXPECT_TRUE(velmora::test::ScreensMatch(actual, expected, "velmora-host", workArea));
    DeleteObject(expected);
    DeleteObject(actual);
}

// A picture for people (--real-screen) is laid out on the X server's screen as a person's window
// is: without a window manager the work area is the whole screen, so the main window, its status
// bar last, fills the screen to its last row where the headless layout keeps 30 rows for a task
// bar that nothing draws.
TEST_F(HostDock, ForPeopleTheCaptureFillsTheXScreenToItsLastRow) {
    std::string missing;
    if (!HasTools({"Xvfb"}, missing))
        GTEST_SKIP() << missing << " is missing (tools/setup.sh installs it): no Xvfb picture";
    const std::string script = Runner.Root().File("script.txt");
    velmora::test::TTempFolder::Write(script, "start\npump\ndock-rect\n");
    struct TCase {
        const char* Name;
        std::vector<std::string> Arguments;
        const char* Panel;    // the panel rectangle as dock-rect logs it
        bool BottomDrawn;     // the rows below the headless work area hold the window
    };
    const TCase cases[] = {
        {"headless layout", {}, "dock panel 4 43 686 714 title \"Velmora\"", false},
        {"real screen", {"--real-screen"}, "dock panel 4 43 686 744 title \"Velmora\"", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string capture = Runner.Root().File(std::string(c.Name) + ".png");
        const velmora::test::TXvfbServer server(Runner.Root(), "1024x768x24");
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start: " << server.Log();
        std::vector<std::string> arguments{"--script", script, "--capture", capture, "--xwd", server.Framebuffer()};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        THostRun window = Runner.RunWindowed(
            {}, arguments,
            {server.DisplayVariable(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + Runner.Root().File("no-session-bus")});
        if (window.Errors.find("no window (") != std::string::npos || window.Errors.find("built without SDL2") != std::string::npos)
            GTEST_SKIP() << "the host has no window under Xvfb here: " << window.Errors;
        ASSERT_EQ(0, window.ExitCode) << window.Text() << window.Errors;
        EXPECT_TRUE(window.Has(c.Panel)) << window.Text();
        std::string error;
        HBITMAP picture = velmora::gdi::LoadBitmapFromPng(capture, &error);
        ASSERT_NE(nullptr, picture) << error;
        velmora::gdi::TPixelAccess pixels = velmora::gdi::BitmapPixels(picture);
        ASSERT_EQ(768, pixels.Height);
        // The screen's bare root is black; the window's frame and status bar are not.
        int black = 0;
        for (int y = 738; y < 768; ++y)
            for (int x = 0; x < pixels.Width; ++x) black += (pixels.Row(y)[x] & 0xFFFFFFu) == 0;
        if (c.BottomDrawn) EXPECT_EQ(0, black);
        else EXPECT_EQ(30 * pixels.Width, black);
        DeleteObject(picture);
    }
}

TEST_F(HostDock, CaptureNeedsTheFramebufferAndTheWindow) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--capture", "a.png"}, std::vector<std::string>{"--xwd", "screen"},
          std::vector<std::string>{"--real-screen"}}) {
        EXPECT_EQ(2, Runner.RunWindowed({}, arguments).ExitCode);
    }
    EXPECT_EQ(2, Run(THostRunner::NoScript, {"--capture", "a.png", "--xwd", "screen"}).ExitCode);
    // Without a window (here: a video driver SDL does not have) a capture is no headless picture.
    THostRun noWindow = Runner.RunWindowed({}, {"--capture", Runner.Root().File("a.png"), "--xwd", "screen"},
                                           {"SDL_VIDEODRIVER=no-such-driver"});
    EXPECT_EQ(1, noWindow.ExitCode) << noWindow.Errors;
    EXPECT_NE(std::string::npos, noWindow.Errors.find("--capture needs the window")) << noWindow.Errors;
    EXPECT_FALSE(FileExists(Runner.Root().File("a.png")));
}

TEST_F(HostDock, TheDockTitleFollowsTheFormsCaption) {
    THostRun run = Run(
        "start\n"
        "set DesignLibraryForm Caption \"Parts & Symbols\"\n"
        "dock-rect\n"
        "view GetCaption\n"
        "panel undock\n"
        "set DesignLibraryForm Caption Elsewhere\n"
        "dock-rect\n"
        "panel dock\n"
        "dock-rect\n");
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_TRUE(run.InOrder({"host dock title \"Velmora\"", "host dock title \"Parts & Symbols\"",
                             "dock panel 4 43 686 714 title \"Parts & Symbols\"",
                             "view GetCaption -> 0x00000000 \"Parts & Symbols\""}))
        << run.Text();
    // Undocked, the form has no holder: its caption goes nowhere until it is docked again.
    EXPECT_TRUE(run.InOrder({"host SetHolder nil -> 0x00000000", "dock panel 4 43 686 714 title \"Parts & Symbols\"",
                             "host SetHolder -> 0x00000000", "dock panel 4 43 686 714 title \"Elsewhere\""}))
        << run.Text();
}

TEST_F(HostDock, AFailingRegistrationLeavesNoModuleAndEndsWithOne) {
    THostRun run = Run("fail RegisterPanelView\nstart\n");
    EXPECT_EQ(1, run.ExitCode);
    EXPECT_TRUE(run.Has("ServerFactory -> 0x8000FFFF module=nil"));
    EXPECT_TRUE(run.Has("error-info source=\"libvelmora.so\" description=\"Unspecified error\""));
    // The form went with the failed module: its callback was given back.
    EXPECT_TRUE(run.InOrder({"callback register cookie=1 interval=500 state=0", "client RegisterPanelView",
                             "callback unregister cookie=1", "ServerFactory -> 0x8000FFFF module=nil"}));
    EXPECT_FALSE(run.Has("host docks panel view \"Velmora\""));
}

TEST_F(HostDock, FocusInThePanelShowsItsHelpWhenTheCallbackFires) {
    THostRun run = Run(
        "help-topic Panel.Velmora Velmora.chm PanelVelmora\n"
        "start\n"
        "echo focus\n"
        "focus DesignLibraryForm\n"
        "echo pump\n"
        "pump 500\n"
        "echo done\n");
    EXPECT_TRUE(run.Has("callback state cookie=1 state=1"));
    const TLogLines pumped = run.Between("echo pump", "echo done");
    const TLogLines fired = {"callback fire cookie=1", "callback state cookie=1 state=0"};
    ASSERT_GE(pumped.size(), 3u) << run.Text();
    EXPECT_TRUE(run.InOrder({"echo pump", "callback fire cookie=1", "callback state cookie=1 state=0",
                             "export ClientAPI_GetHelpFileAndTopic \"Panel.Velmora\"", "echo done"}));
    const TLogLines help = run.Starting("process Pellow:ShowDynamicHelp");
    ASSERT_EQ(1u, help.size()) << run.Text();
    EXPECT_NE(std::string::npos, help[0].find("Help/Velmora.chm::/PanelVelmora.htm")) << help[0];
    EXPECT_NE(std::string::npos, help[0].find("Address=")) << help[0];
}

TEST_F(HostDock, FocusInTheHostsWindowSetsTheStateBackWithoutHelp) {
    THostRun run = Run(
        "help-topic Panel.Velmora Velmora.chm PanelVelmora\n"
        "focus DesignLibraryForm\n"
        "click DocumentArea\n"
        "pump 500\n"
        "echo done\n");
    EXPECT_TRUE(run.InOrder({"callback state cookie=1 state=1", "callback fire cookie=1",
                             "callback state cookie=1 state=0", "echo done"}));
    EXPECT_EQ(TLogLines{}, run.Starting("process Pellow:ShowDynamicHelp"));
}

TEST_F(HostDock, FFiveInThePanelGoesToTheHostAsAShortcut) {
    THostRun run = Run("focus DesignLibraryForm\nkey F5\n");
    const TLogLines shortcuts = run.Starting("ui HandleShortcut ");
    ASSERT_EQ(1u, shortcuts.size()) << run.Text();
    EXPECT_EQ(0u, shortcuts[0].find("ui HandleShortcut key=116 alt=0 shift=0 ctrl=0")) << shortcuts[0];
}

TEST_F(HostDock, DraggingOverShowsTheNoCursorAndTheRestAnswersZero) {
    THostRun run = Run("drag in\ndrag over\ndrag down\ndrag out\nview AcceptsDrop 1 2 3\n");
    EXPECT_EQ((TLogLines{"drag cursor no"}), run.Between("drag in -> 0x00000000", "drag over -> 0x00000000"));
    EXPECT_TRUE(run.Has("drag down -> 0x00000000"));
    EXPECT_TRUE(run.Has("drag out -> 0x00000000"));
    EXPECT_TRUE(run.Has("view AcceptsDrop -> 0x00000000 False"));
}

// With a control and its points, "drag" is the presenter's drag of that control, not the dock's.
TEST_F(HostDock, ADragWithPointsDragsAControl) {
    THostRun run = Run("drag DocumentArea 10 10 60 40 2\necho dragged\n");
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_TRUE(run.Has("echo dragged"));
    EXPECT_FALSE(run.Has("drag in -> 0x00000000"));
    THostRun wrong = Runner.Run("drag DocumentArea 10\n");
    EXPECT_EQ(2, wrong.ExitCode);
    EXPECT_NE(std::string::npos, wrong.Errors.find("usage: drag CONTROL X1 Y1 X2 Y2 [STEPS]")) << wrong.Errors;
}

TEST_F(HostDock, UndockingAndRedockingKeepsTheFormAndItsCaption) {
    THostRun run = Run(
        "panel undock\nview GetHandle\nview GetBounds\n"
        "panel dock\nview GetHandle\nview GetBounds\n"
        "panel hide\npanel show\ndock-width 200\ndock-rect\n");
    EXPECT_TRUE(run.InOrder({"host SetHolder nil -> 0x00000000", "view GetHandle -> 0x00000000 nil",
                             "host SetHolder -> 0x00000000", "view GetHandle -> 0x00000000 set"}));
    const TLogLines bounds = run.Starting("view GetBounds");
    ASSERT_EQ(2u, bounds.size());
    EXPECT_EQ(bounds[0], bounds[1]);
    EXPECT_TRUE(run.InOrder({"host panel Hide -> 0x00000000", "host panel Show -> 0x00000000"}));
    EXPECT_TRUE(run.Has("dock panel 4 43 204 714 title \"Velmora\""));
    EXPECT_EQ(1, run.Count("host dock title \"Velmora\""));
}

// A panel taken out of its holder keeps its state, and docked again it gets a window in the
// holder's at its old place and size, whatever was shown or hidden meanwhile: its controls lie on
// the screen where they lay docked, and a click there reaches them (the keys then go to the field
// clicked).
struct TRedock {
    const char* Name;
    const char* Between;  // from undocking to docking again
};

class HostRedock : public HostDock, public ::testing::WithParamInterface<TRedock> {};

TEST_P(HostRedock, ThePanelsControlsLieWhereTheyLayDocked) {
    const std::vector<std::string> controls = {"TopLevelCoolBar", "ProductionQuantityEdit", "CurrencyCombo", "TopLevelTabs",
                                               "DItemsTabSheet"};
    std::string bounds;
    for (const std::string& control : controls) bounds += "bounds " + control + "\n";
    THostRun run = Run("start\n" + bounds + GetParam().Between + "echo docked\n" + bounds +
                       "click ProductionQuantityEdit\nkey End\ntype 3\ncheck ProductionQuantityEdit Text 10003\n");
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    ASSERT_TRUE(run.Has("echo docked")) << run.Text();
    for (const std::string& control : controls) {
        const TLogLines lines = run.Starting("bounds " + control + " ");
        ASSERT_EQ(2u, lines.size()) << control << "\n" << run.Text();
        EXPECT_EQ(lines[0], lines[1]) << "docked, then after " << GetParam().Between;
    }
    // Docked, the bar lies at the holder's top left.
    EXPECT_TRUE(run.Has("bounds TopLevelCoolBar 4 43 686 81")) << run.Text();
}

const TRedock Redocks[] = {
    {"Shown", "panel undock\npanel show\npanel dock\n"},
    {"HiddenAndShown", "panel undock\npanel hide\npanel show\npanel dock\n"},
    {"ShownTwice", "panel undock\npanel show\npanel show\npanel dock\n"},
    {"ShownAndHidden", "panel undock\npanel show\npanel hide\npanel dock\npanel show\n"},
    {"ShownTwoTimesOver", "panel undock\npanel show\npanel dock\npanel undock\npanel show\npanel dock\n"},
};

INSTANTIATE_TEST_SUITE_P(Undocked, HostRedock, ::testing::ValuesIn(Redocks),
                         [](const ::testing::TestParamInfo<TRedock>& info) { return std::string(info.param.Name); });

// The dock's edge is a splitter a person drags: the dock follows the mouse, and the width it has
// at the exit is where it opens next time.
TEST_F(HostDock, ADraggedDockKeepsItsWidthForTheNextStart) {
    // From 320 (the splitter at 320..324 of the client area, 4 pixels of frame to its left) to
    // 700: the mouse goes 380 pixels right, over the document area, and up on the splitter.
    THostRun run = Run(
        "dock-width 320\n"
        "press DockSplitter 2 300\n"
        "move DocumentArea 378 300\n"
        "release DockSplitter 2 300\n"
        "dock-rect\n"
        "stop\n");
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_TRUE(run.InOrder({"host dock width 700", "dock panel 4 43 704 714 title \"Velmora\"",
                             "option Client [MainWindow] DockWidth=\"700\"", "host shut-down ends"}))
        << run.Text();
    THostRun next = Run("start\ndock-rect\n");
    EXPECT_TRUE(next.Has("dock panel 4 43 704 714 title \"Velmora\"")) << next.Text();
}

// A drag stops at the panel's minimum width and where the document area keeps 100 pixels; Escape
// gives the dock back the width the drag began with.
TEST_F(HostDock, ADragStaysWithinItsBoundsAndEscapeCancelsIt) {
    THostRun run = Run(
        "dock-width 400\n"
        "press DockSplitter 2 300\n"
        "move DockTitle 2 10\n"
        "dock-rect\n"
        "move DocumentArea 800 300\n"
        "dock-rect\n"
        "release DockSplitter 2 300\n"
        "dock-rect\n"
        "press DockSplitter 2 300\n"
        "move DockTitle 100 10\n"
        "dock-rect\n"
        "key Esc\n"
        "release DockTitle 100 10\n"
        "dock-rect\n");
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    // The client area is 1016 wide: 1016 - 4 (splitter) - 100 = 912 at most; 200 at least.
    EXPECT_EQ((TLogLines{"dock panel 4 43 204 714 title \"Velmora\"", "dock panel 4 43 916 714 title \"Velmora\"",
                     "dock panel 4 43 916 714 title \"Velmora\"", "dock panel 4 43 204 714 title \"Velmora\"",
                     "dock panel 4 43 916 714 title \"Velmora\""}),
              run.Starting("dock panel "))
        << run.Text();
    EXPECT_EQ(1, run.Count("host dock width 912")) << "the cancelled drag reports no move";
}

// Maximised or resized, the main window gives the change to the document area.
TEST_F(HostDock, MaximisingOrResizingTheMainWindowKeepsTheDocksWidth) {
    // 900 wide: a client area of 892, the dock's 682, the splitter's 4, the document area's 206;
    // maximised the frame goes off the screen: 1024, and the document area 338.
    THostRun run = Run(
        "start\n"
        "set HostMainWindow Width 900\n"
        "dock-rect\n"
        "check DocumentArea Width 206\n"
        "set HostMainWindow WindowState wsMaximized\n"
        "dock-rect\n"
        "check DocumentArea Width 338\n");
    EXPECT_EQ(0, run.ExitCode) << run.Errors << run.Text();
    EXPECT_EQ((TLogLines{"dock panel 4 43 686 714 title \"Velmora\"", "dock panel 0 39 682 718 title \"Velmora\""}),
              run.Starting("dock panel "));
}

// What the options keep is the person's, but it is read as input: anything that is not a width
// opens the dock at its default width, and the exit writes a good one.
TEST_F(HostDock, AStoredWidthThatIsNoWidthOpensTheDefaultAndIsRewritten) {
    const std::string options = Runner.Root().File("options");
    std::filesystem::create_directories(options);
    for (const char* stored : {"-5", "0", "2147483648", "wide", "12px"}) {
        SCOPED_TRACE(stored);
        velmora::test::TTempFolder::Write(options + "/Client.ini", std::string("[MainWindow]\r\nDockWidth=") + stored + "\r\n");
        THostRun run = Run("start\ndock-rect\n", {"--options-folder", options});
        EXPECT_EQ(0, run.ExitCode) << run.Errors;
        EXPECT_TRUE(run.Has("host option DockWidth=\"" + std::string(stored) +
                            "\" is not a width (a whole number of pixels from 1): the dock takes its default width"))
            << run.Text();
        EXPECT_TRUE(run.Has("dock panel 4 43 686 714 title \"Velmora\""));
        EXPECT_NE(std::string::npos, velmora::test::TTempFolder::Read(options + "/Client.ini").find("DockWidth=682"));
    }
}

// A kept width the main window cannot hold on this screen (chosen on a wider one, or for a panel
// that needed less) is held as far as the screen allows for this run only: it stays kept until the
// person chooses another.
TEST_F(HostDock, AKeptWidthThisScreenCannotHoldIsFittedForTheRunAndStaysKept) {
    const std::string options = Runner.Root().File("options");
    std::filesystem::create_directories(options);
    const struct {
        const char* Kept;
        const char* Panel;  // the dock-rect line: the widest dock (1012), or the panel's minimum (200)
    } cases[] = {
        {"1025", "dock panel 4 43 1016 714 title \"Velmora\""},
        {"1500", "dock panel 4 43 1016 714 title \"Velmora\""},
        {"2147483647", "dock panel 4 43 1016 714 title \"Velmora\""},
        {"150", "dock panel 4 43 204 714 title \"Velmora\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kept);
        const std::string kept = std::string("DockWidth=") + c.Kept + "\r\n";
        velmora::test::TTempFolder::Write(options + "/Client.ini", "[MainWindow]\r\n" + kept);
        THostRun run = Run("start\ndock-rect\nstop\n", {"--options-folder", options});
        EXPECT_EQ(0, run.ExitCode) << run.Errors;
        EXPECT_TRUE(run.Starting("host option DockWidth=").empty()) << run.Text();
        EXPECT_TRUE(run.Has(c.Panel)) << run.Text();
        EXPECT_NE(std::string::npos, velmora::test::TTempFolder::Read(options + "/Client.ini").find(kept));
    }
    // The person's own choice replaces it.
    THostRun chosen = Run("start\ndock-width 500\nstop\n", {"--options-folder", options});
    EXPECT_EQ(0, chosen.ExitCode) << chosen.Errors;
    EXPECT_NE(std::string::npos, velmora::test::TTempFolder::Read(options + "/Client.ini").find("DockWidth=500\r\n"));
}

// The script's dock-width is a person's choice too, within what the main window holds.
TEST_F(HostDock, AScriptsDockWidthMustFitTheMainWindow) {
    for (const char* width : {"2147483647", "-1", "1013", "99999999999"}) {
        SCOPED_TRACE(width);
        THostRun run = Runner.Run(std::string("start\ndock-width ") + width + "\ndock-rect\n");
        EXPECT_EQ(2, run.ExitCode);
        EXPECT_NE(std::string::npos, run.Errors.find(":2: ")) << run.Errors;
        EXPECT_FALSE(run.Has("dock panel 4 43 686 714 title \"Velmora\"") && run.Starting("dock panel").size() > 1);
        EXPECT_TRUE(run.Starting("dock panel ").empty()) << "the script stopped at the width";
    }
    THostRun widest = Run("start\ndock-width 1012\ndock-rect\n");
    EXPECT_TRUE(widest.Has("dock panel 4 43 1016 714 title \"Velmora\"")) << widest.Text();
}

// What the script leaves is what the next start opens: a width narrower than a drag allows takes
// the drag's minimum (the panel's 200 pixels) at once, and the width kept is read back as it is.
TEST_F(HostDock, AScriptsWidthIsTheOneTheNextStartOpens) {
    struct Case {
        const char* Asked;
        const char* Panel;  // the dock-rect line of both runs
        bool Logged;
    } cases[] = {
        {"0", "dock panel 4 43 204 714 title \"Velmora\"", true},
        {"0x10", "dock panel 4 43 204 714 title \"Velmora\"", true},
        {"200", "dock panel 4 43 204 714 title \"Velmora\"", false},
        {"1000", "dock panel 4 43 1004 714 title \"Velmora\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Asked);
        THostRunner runner;
        THostRun run = runner.Run(std::string("start\ndock-width ") + c.Asked + "\ndock-rect\nstop\n");
        EXPECT_EQ(0, run.ExitCode) << run.Errors;
        EXPECT_TRUE(run.Has(c.Panel)) << run.Text();
        EXPECT_EQ(c.Logged, run.Has(std::string("host dock width 200 (asked ") + c.Asked + ")")) << run.Text();
        THostRun next = runner.Run("start\ndock-rect\n");
        EXPECT_EQ(0, next.ExitCode) << next.Errors;
        EXPECT_TRUE(next.Starting("host option DockWidth=").empty()) << next.Text();
        EXPECT_TRUE(next.Has(c.Panel)) << next.Text();
    }
}

}  // namespace
