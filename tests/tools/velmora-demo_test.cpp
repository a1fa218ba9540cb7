// The demo program: headless it writes the composed screen; under Xvfb with the SDL presenter
// the X server's own screen shows the same form, pixel for pixel within a small tolerance, drawn
// without GL; a video driver SDL lacks and an X server that goes away end it with a reason.
#include "tests/support/BuildPaths.h"
#include "platform/gdi/Surface.h"
#include "tests/support/HasTools.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/ProcessFile.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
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

// The test's environment with Extra ("NAME=VALUE") added, for a child.
class TEnvironment {
public:
    explicit TEnvironment(std::vector<std::string> Extra) : FStrings(std::move(Extra)) {
        for (char** e = environ; *e; ++e) FStrings.emplace_back(*e);
        for (auto& s : FStrings) FPointers.push_back(s.data());
        FPointers.push_back(nullptr);
    }
    char** Get() { return FPointers.data(); }

private:
    std::vector<std::string> FStrings;
    std::vector<char*> FPointers;
};

// No session bus for the SDL runs: without an address libdbus, which SDL starts, would launch one
// on the X display (a daemon outliving the test) or, without dbus-launch, leak in its failure path.
std::string NoSessionBus(const TTempFolder& folder) {
    return "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.File("no-session-bus");
}

TResult Spawn(std::vector<std::string> args, const TTempFolder& folder, std::vector<std::string> env = {}) {
    TEnvironment environment(std::move(env));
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
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.Get()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.Out = TTempFolder::Read(out);
    result.Err = TTempFolder::Read(err);
    return result;
}

const std::string Demo = velmora::test::BinaryDir() + "/bin/velmora-demo";

using velmora::test::HasTools;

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
                             "  pixel CONTROL X Y COLOUR\n", "  items CONTROL | menu\n", "  advance MILLISECONDS\n"})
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

// A line aimed at a control of the hidden form fails at its line saying why, as a script error,
// instead of the focus it would move ending the program.
TEST(VelmoraDemo, ALineAimedAtAControlOfTheHiddenFormFailsAtItsLine) {
    for (const char* line : {"focus Edit_Name", "type Edit_Name x", "select Check_Release x", "drop Edit_Name a.txt"}) {
        SCOPED_TRACE(line);
        TTempFolder folder;
        TTempFolder::Write(folder.File("script"), "set SampleForm Visible False\n" + std::string(line) + "\n");
        const TResult run = Spawn({Demo, "--script", folder.File("script")}, folder);
        EXPECT_EQ(2, run.Exit) << run.Err;
        const std::string control = std::string(line).substr(std::string(line).find(' ') + 1);
        EXPECT_EQ("velmora-demo: " + folder.File("script") + ":2: " + control.substr(0, control.find(' ')) +
                      " is not visible\n",
                  run.Err);
    }
}

// A screen of 16384 x 16384 needs two pictures of a gigabyte each: under a 2 GB address-space limit
// they cannot be had, and the script says so on its line instead of the program crashing.
TEST(VelmoraDemo, AScreenLargerThanTheMemoryIsAScriptErrorAndTheScreenStays) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit leaves";
#endif
#endif
    TTempFolder folder;
    TTempFolder::Write(folder.File("script"), "screen 16384 16384\npng " + folder.File("after.png") + "\n");
    const TResult run = Spawn({"/bin/sh", "-c", "ulimit -v 2097152 && exec \"$0\" --script \"$1\"", Demo,
                               folder.File("script")},
                              folder);
    EXPECT_EQ(2, run.Exit) << run.Err;
    EXPECT_NE(std::string::npos, run.Err.find(":1: a screen of 16384 x 16384 pixels does not fit in memory")) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(folder.File("after.png")));
}

// On an Xvfb the SDL windows land on the X server's screen, which Xvfb keeps in a file.
// Tolerance: the window's pixels may differ by at most 8 in a channel, and at most 0.5% of them
// may differ at all (both sides draw the same pictures; the copy should be exact).
TEST(VelmoraDemo, UnderXvfbTheScreenCaptureMatchesTheHeadlessPicture) {
    std::string missing;
    if (!HasTools({"Xvfb"}, missing))
        GTEST_SKIP() << missing << " is missing (tools/setup.sh installs it): no Xvfb comparison";
    TTempFolder folder;
    const TResult headless = Spawn({Demo, "--screen", "640x480", "--png", folder.File("headless.png")}, folder);
    ASSERT_EQ(0, headless.Exit) << headless.Err;
    const velmora::test::TXvfbServer xvfb(folder, "640x480x24");
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start: " << xvfb.Log();
    const TResult sdl = Spawn({Demo, "--screen", "640x480", "--sdl", "--capture", folder.File("capture.png"), "--xwd",
                               xvfb.Framebuffer()},
                              folder, {xvfb.DisplayVariable(), NoSessionBus(folder)});
    if (sdl.Exit == 77) GTEST_SKIP() << "SDL has no video under Xvfb here: " << sdl.Err;
    ASSERT_EQ(0, sdl.Exit) << sdl.Err;
    const RECT form = FormRect(headless.Out);
    ASSERT_EQ(form, FormRect(sdl.Out));
    std::string error;
    HBITMAP a = velmora::gdi::LoadBitmapFromPng(folder.File("headless.png"), &error);
    HBITMAP b = velmora::gdi::LoadBitmapFromPng(folder.File("capture.png"), &error);
    ASSERT_TRUE(a && b) << error;
    // Within the form: no channel beyond 8, and at most 0.5% of the pixels different at all.
    EXPECT_TRUE(velmora::test::ScreensMatch(b, a, "velmora-demo", form));
    DeleteObject(a);
    DeleteObject(b);
}

TEST(VelmoraDemo, AVideoDriverSdlDoesNotHaveIsAFailureWithItsReason) {
    TTempFolder folder;
    for (const char* drivers : {"no-such-driver", "no-such-driver,nor-this"}) {
        SCOPED_TRACE(drivers);
        const TResult run = Spawn({Demo, "--sdl"}, folder, {std::string("SDL_VIDEODRIVER=") + drivers});
        if (run.Err.find("built without SDL2") != std::string::npos) GTEST_SKIP() << run.Err;
        EXPECT_EQ(1, run.Exit) << run.Err;  // not 77: the machine may well have video
        EXPECT_NE(std::string::npos, run.Err.find("SDL_VIDEODRIVER=\"" + std::string(drivers) +
                                                  "\" names no video driver of SDL (it has: "))
            << run.Err;
    }
}

// Without a display SDL can open it falls back to a driver that shows nothing; the demo then ends
// at once with its no-video code and the reason, instead of waiting on a window nobody sees
// ("timeout" turns such a wait into a failure of the test rather than a hang).
TEST(VelmoraDemo, NoDisplayToOpenEndsTheRunWithTheReason) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Wrapper;
        const char* Reason;
    };
    std::vector<TCase> cases = {
        {"no display named", {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"}, "DISPLAY is not set"},
        {"no server at the display", {"env", "-u", "WAYLAND_DISPLAY", "DISPLAY=:987"}, "the X display \":987\" could not be opened"},
    };
    std::string missing;
    TTempFolder serverFolder;
    std::unique_ptr<velmora::test::TXvfbServer> refusing;
    if (HasTools({"Xvfb"}, missing)) {
        refusing = std::make_unique<velmora::test::TXvfbServer>(
            serverFolder, "640x480x24", velmora::test::TXvfbOptions{.Framebuffer = false, .RefuseClients = true});
        ASSERT_FALSE(refusing->Display().empty()) << "Xvfb did not start: " << refusing->Log();
        cases.push_back({"a server that refuses the connection",
                         {"env", "-u", "WAYLAND_DISPLAY", refusing->DisplayVariable(), "XAUTHORITY=/nonexistent"},
                         "could not be opened"});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        std::vector<std::string> args = c.Wrapper;
        for (const char* a : {"timeout", "60"}) args.emplace_back(a);
        args.push_back(Demo);
        args.emplace_back("--sdl");
        const TResult run = Spawn(args, folder, {NoSessionBus(folder)});
        if (run.Err.find("built without SDL2") != std::string::npos) GTEST_SKIP() << run.Err;
        EXPECT_EQ(77, run.Exit) << run.Err;
        EXPECT_NE(std::string::npos, run.Err.find("velmora-demo: no display: ")) << run.Err;
        EXPECT_NE(std::string::npos, run.Err.find(c.Reason)) << run.Err;
        EXPECT_EQ("", run.Out) << "no form was shown";
    }
}

// A display that will not make the window: an X visual that does not exist.
TEST(VelmoraDemo, AWindowTheDisplayRefusesEndsTheRunWithTheReason) {
    std::string missing;
    if (!HasTools({"Xvfb"}, missing)) GTEST_SKIP() << missing << " is missing";
    TTempFolder folder;
    const velmora::test::TXvfbServer xvfb(folder, "640x480x24", velmora::test::TXvfbOptions{.Framebuffer = false});
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start: " << xvfb.Log();
    const TResult run = Spawn({Demo, "--sdl"}, folder,
                              {xvfb.DisplayVariable(), NoSessionBus(folder), "SDL_VIDEO_X11_WINDOW_VISUALID=0x7fffffff"});
    if (run.Exit == 77) GTEST_SKIP() << "SDL has no video under Xvfb here: " << run.Err;
    EXPECT_EQ(1, run.Exit) << run.Err;
    EXPECT_NE(std::string::npos, run.Err.find("velmora-demo: the display refused the window \"Velmora sample\"")) << run.Err;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

// The first line a child writes to the pipe (blocks until it is there or the pipe closes).
std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// Runs the demo on an Xvfb of its own, looks at the running process, then stops the X server
// under it: the demo notices, says so and ends with a failure, in order (no leak report, which
// the sanitizer build would print on Xlib's exit()).
TEST(VelmoraDemo, OnItsOwnXvfbItDrawsWithoutGlAndEndsWhenTheServerGoesAway) {
    std::string missing;
    if (!HasTools({"Xvfb"}, missing)) GTEST_SKIP() << missing << " is missing";
    TTempFolder folder;
    velmora::test::TXvfbServer xvfb(folder, "640x480x24");
    if (xvfb.Display().empty()) GTEST_SKIP() << "Xvfb did not start: " << xvfb.Log();
    int outPipe[2];
    ASSERT_EQ(0, pipe(outPipe));

    TEnvironment environment({"DISPLAY=" + xvfb.Display(), NoSessionBus(folder)});
    std::vector<std::string> demoArgs{Demo, "--sdl"};
    std::vector<char*> demoArgv;
    for (auto& a : demoArgs) demoArgv.push_back(a.data());
    demoArgv.push_back(nullptr);
    posix_spawn_file_actions_t demoActions;
    posix_spawn_file_actions_init(&demoActions);
    posix_spawn_file_actions_adddup2(&demoActions, outPipe[1], 1);
    posix_spawn_file_actions_addclose(&demoActions, outPipe[0]);
    posix_spawn_file_actions_addopen(&demoActions, 2, folder.File("stderr").c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t demo = -1;
    ASSERT_EQ(0, posix_spawn(&demo, Demo.c_str(), &demoActions, nullptr, demoArgv.data(), environment.Get()));
    posix_spawn_file_actions_destroy(&demoActions);
    close(outPipe[1]);

    // Once the form is shown: no renderer thread, no GL library or JIT in the process.
    const std::string shown = ReadLine(outPipe[0]);
    std::vector<std::string> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(demo) + "/task"))
        threads.push_back(velmora::test::TProcessFile((task.path() / "comm").string()).Read());
    const std::string maps = velmora::test::ReadProcessFile(demo, "maps");
    // A write to the dead connection must reach the demo's handler, not end it by SIGPIPE.
    const std::string signals = velmora::test::ReadProcessFile(demo, "status");
    const size_t ignored = signals.find("SigIgn:\t");
    const bool pipeIgnored =
        ignored != std::string::npos && (std::stoull(signals.substr(ignored + 8, 16), nullptr, 16) >> (SIGPIPE - 1)) & 1;

    // The demo must end by itself once the server is gone; a demo stuck on the dead connection is
    // stopped after a generous bound (a minute, the build's patience), so that the failure says so
    // instead of running into CTest's limit.
    const int demoEnd = int(syscall(SYS_pidfd_open, demo, 0));
    xvfb.Stop();
    pollfd ended{demoEnd, POLLIN, 0};
    const bool endedByItself = demoEnd >= 0 && poll(&ended, 1, velmora::test::Patience(60'000)) == 1;
    if (demoEnd >= 0) close(demoEnd);
    if (!endedByItself) kill(demo, SIGKILL);
    ReadAll(outPipe[0]);
    close(outPipe[0]);
    int status = 0;
    waitpid(demo, &status, 0);
    ASSERT_TRUE(endedByItself) << "velmora-demo still ran " << velmora::test::Patience(60) << " s after its X server went away";
    const std::string err = TTempFolder::Read(folder.File("stderr"));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "SDL has no video under Xvfb here: " << err;

    EXPECT_EQ("form 40 40 376 275", shown) << err;
    EXPECT_TRUE(pipeIgnored) << signals;
    ASSERT_FALSE(threads.empty());
    for (const std::string& thread : threads) EXPECT_NE(0u, thread.rfind("llvmpipe", 0)) << thread;
    for (const char* library : {"libGL", "libGLX", "libEGL", "libLLVM", "_dri.so"})
        EXPECT_EQ(std::string::npos, maps.find(library)) << library;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; " << err;
    EXPECT_EQ(1, WEXITSTATUS(status)) << err;
    EXPECT_NE(std::string::npos, err.find("velmora-demo: the X server went away\n")) << err;
    EXPECT_EQ(std::string::npos, err.find("Sanitizer")) << err;
}

}  // namespace
