// The real host in its window on an X server of the test's own, with no window manager, on the real
// clock: other X clients resize its main window far beyond the screen or send it forged
// ConfigureNotify events, and the host goes on; a window that gives up (the display refuses it,
// the X server goes away) ends the run with exit code 1 and the reason on standard error.
#include "tests/support/HasTools.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RealHostTest.h"
#include "tests/support/SanitizedBuild.h"

#include "platform/rtl/FileUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using velmora::test::TEnvironmentValue;
using velmora::test::THostOutput;
using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TRealHostOnXvfb;
using velmora::test::TRealHostTest;
using velmora::test::TTempFolder;
using velmora::test::TXClient;
using velmora::test::TXvfbServer;
using velmora::test::TXWindow;

class HostMainOnXvfb : public TRealHostTest {
protected:
    void SetUp() override { StartHost("start\npump\n"); }
};

// Each way another client makes the main window huge is followed by a resize to 30000 x 30000: the
// host has handled all before it once its window is back at its place. The window then shows its
// picture as before, and it closes cleanly.
TEST_F(HostMainOnXvfb, AnotherClientMakingTheMainWindowHugeLeavesTheHostRunning) {
    TXClient& other = Host.AnotherClient();
    const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
    ASSERT_TRUE(main.has_value());
    const RECT place = main->Bounds;
    // The picture once it stays as it is.
    std::vector<COLORREF> picture;
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil(
        [&] {
            std::vector<COLORREF> now = Host.Pixels(place);
            const bool same = !now.empty() && now == picture;
            picture = std::move(now);
            return same;
        },
        10000));
    const struct {
        const char* What;
        std::function<void(unsigned long window)> Act;
    } cases[] = {
        {"resized to 30000 x 30000", [&](unsigned long w) { other.Resize(w, 30000, 30000); }},
        {"a ConfigureNotify of 32767 x 32767",
         [&](unsigned long w) { other.SendConfigureNotify(w, RECT{place.left, place.top, place.left + 32767, place.top + 32767}); }},
        {"a ConfigureNotify of 0 x 0",
         [&](unsigned long w) { other.SendConfigureNotify(w, RECT{place.left, place.top, place.left, place.top}); }},
        {"two thousand ConfigureNotify of random places and sizes",
         [&](unsigned long w) {
             std::mt19937 random(2024);
             auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
             for (int event = 0; event < 2000; ++event) {
                 // What the X protocol carries: 16-bit places and sizes.
                 const int x = between(-32768, 32767), y = between(-32768, 32767);
                 other.SendConfigureNotify(w, RECT{x, y, x + between(0, 65535), y + between(0, 65535)});
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Act(main->Id);
        other.Resize(main->Id, 30000, 30000);
        const bool back = TRealHostOnXvfb::WaitUntil(
            [&] {
                const std::optional<TXWindow> now = Host.Shown(TRealHostOnXvfb::MainWindow);
                return !Host.Running() || (now && EqualRect(&now->Bounds, &place));
            },
            10000);
        ASSERT_TRUE(back && Host.Running()) << "the main window at its place again; " << Host.State();
        if (!TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(place) == picture; }, 10000)) {
            EXPECT_TRUE(velmora::test::ScreenPixelsEqual(Host.Pixels(place), picture, place, "huge-main-window"))
                << "the main window's picture as before";
        }
    }
    const THostRun run = Host.Close();
    EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
    EXPECT_TRUE(run.InOrder({"host window closed", "host shut-down begins", "host exits 0"})) << run.Text();
    EXPECT_EQ("", run.Errors);
}

// Another client (a window manager, a tool such as xdotool) moving the main window, anywhere, partly
// off the screen too, and more than a few times: the window goes back to its place, where the
// window system has it and where the clicks go, so that the picture shows where a click reaches it.
TEST_F(HostMainOnXvfb, AnotherClientMovingTheMainWindowFindsItBackAtItsPlace) {
    TXClient& other = Host.AnotherClient();
    const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
    ASSERT_TRUE(main.has_value());
    const RECT place = main->Bounds;
    const struct {
        const char* What;
        std::function<void()> Act;
    } cases[] = {
        {"moved to 100, 50", [&] { other.Move(main->Id, 100, 50); }},
        {"moved partly off the screen", [&] { other.Move(main->Id, -80, 597); }},
        {"moved to 100, 50 again", [&] { other.Move(main->Id, 100, 50); }},
        {"moved to 30, 30", [&] { other.Move(main->Id, 30, 30); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Act();
        std::string lies;
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil(
            [&] {
                const std::optional<TXWindow> now = Host.Shown(TRealHostOnXvfb::MainWindow);
                lies = now ? std::to_string(now->Bounds.left) + " " + std::to_string(now->Bounds.top) + " " +
                                 std::to_string(now->Bounds.right) + " " + std::to_string(now->Bounds.bottom)
                           : "nowhere";
                return now && EqualRect(&now->Bounds, &place);
            },
            10000))
            << "the main window at its place again, not at " << lies << "; " << Host.State();
    }
    const THostRun run = Host.Close();
    EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
    EXPECT_EQ("", run.Errors);
}

// Whatever ends the window ends the run as a failure, with the reason on standard error: the
// display refusing the main window (SDL told to make windows of a visual the server does not
// have) and the X server going away (the host then ends at once: neither Xlib nor SDL can go on).
TEST(HostMainWindowGivesUp, TheRunEndsWithExitCode1AndTheReason) {
    const struct {
        const char* What;
        const char* VisualId;                                 // SDL_VIDEO_X11_WINDOW_VISUALID
        bool StopServer;                                      // once the main window shows
        const char* Reason;                                   // the line on standard error
        std::vector<std::string> Log;                         // in this order
    } cases[] = {
        {"the display refuses the main window", "0x7fffffff", false,
         "velmora-host: the display refused the window \"Velmora host\"\n",
         {"host shows its window", "host window closed", "host shut-down begins", "host exits 1"}},
        {"the X server goes away", "", true, "velmora-host: the X server went away\n", {"host shows its window"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TRealHostOnXvfb host;
        if (!host.Unavailable().empty()) GTEST_SKIP() << host.Unavailable();
        std::optional<TEnvironmentValue> visual;
        if (*c.VisualId) visual.emplace("SDL_VIDEO_X11_WINDOW_VISUALID", c.VisualId);
        std::string why;
        const bool shown = host.Start("start\npump\n", why);
        if (!host.Unavailable().empty()) GTEST_SKIP() << host.Unavailable();
        ASSERT_EQ(c.StopServer, shown) << why;
        if (c.StopServer) host.StopServer();
        const THostRun run = host.Finish(30000);
        EXPECT_EQ(1, run.ExitCode) << run.Text() << run.Errors;
        EXPECT_NE(std::string::npos, run.Errors.find(c.Reason)) << run.Errors;
        EXPECT_TRUE(run.InOrder(c.Log)) << run.Text();
        if (c.StopServer) {
            EXPECT_TRUE(run.Starting("host exits").empty()) << "ended at once\n" << run.Text();
        }
    }
}

// A host run of a script that ends by saving the screen as a picture: headless (--png), or in its
// window on an Xvfb of its own (--capture). Skip says why the window cannot be had here, Failure
// why it could not be set up.
class TPictureRun {
public:
    TPictureRun(bool window, const std::string& script) : FWindow(window) {
        const std::string scriptFile = FRunner.Root().File("script.txt");
        TTempFolder::Write(scriptFile, script);
        FArguments = {"--script", scriptFile};
        if (!window) {
            FArguments.insert(FArguments.end(), {"--headless", "--png", Picture()});
            return;
        }
        std::string missing;
        if (!velmora::test::HasTools({"Xvfb"}, missing)) {
            Skip = missing + " is missing: no Xvfb run";
            return;
        }
        FServer = std::make_unique<TXvfbServer>(FRunner.Root(), "1024x768x24");
        if (FServer->Display().empty()) {
            Failure = "Xvfb did not start: " + FServer->Log();
            return;
        }
        FArguments.insert(FArguments.end(), {"--capture", Picture(), "--xwd", FRunner.Root().File("Xvfb_screen0")});
        // No session bus, or libdbus (which SDL starts) would launch one on the X display.
        FEnvironment = {FServer->DisplayVariable(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + FRunner.Root().File("no-session-bus")};
    }
    std::string Picture() const { return FRunner.Root().File("end.png"); }
    // The run under Wrapper; Skip is set when the host had no window under the Xvfb.
    THostRun Run(const std::vector<std::string>& wrapper, THostOutput output) {
        THostRun run = FRunner.RunWindowed(wrapper, FArguments, FEnvironment, output);
        if (FWindow && run.Errors.find("no window (") != std::string::npos)
            Skip = "the host has no window under Xvfb here: " + run.Errors;
        return run;
    }

    std::string Skip, Failure;

private:
    bool FWindow;
    THostRunner FRunner;
    std::unique_ptr<TXvfbServer> FServer;
    std::vector<std::string> FArguments, FEnvironment;
};

// A log whose reader went away (the program reading the host's pipe ended): the first write that
// fails is said once on standard error, the run goes on to its end (the picture it takes last is
// saved) and ends with exit code 1. In the window, whose X connection has SIGPIPE ignored, from the
// first line on; headless, when the host was started with SIGPIPE ignored.
TEST(HostMainLogReaderGone, TheFailedWriteIsSaidOnceAndTheRunEndsWithExitCode1) {
    const std::string said =
        "velmora-host: the log cannot be written to standard output (Broken pipe): its later lines are dropped\n";
    const struct {
        const char* What;
        bool Window;
        std::vector<std::string> Wrapper;
    } cases[] = {
        {"headless, started with SIGPIPE ignored", false, {"sh", "-c", "trap '' PIPE; exec \"$@\"", "sh"}},
        {"in the window, started with SIGPIPE at its default", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TPictureRun host(c.Window, "start\npump\n");
        if (!host.Skip.empty()) GTEST_SKIP() << host.Skip;
        ASSERT_EQ("", host.Failure);
        const THostRun run = host.Run(c.Wrapper, THostOutput::ReaderGone);
        if (!host.Skip.empty()) GTEST_SKIP() << host.Skip;
        EXPECT_EQ(1, run.ExitCode) << run.Errors;
        EXPECT_EQ(said, run.Errors);
        EXPECT_TRUE(FileExists(host.Picture())) << "the run went on after the failed write";
    }
}

// A log whose reader is alive but does not read (a terminal paused with Ctrl+S, a pipe no one
// reads): the host waits for it no longer than the reader patience (the window not at all). The
// script's later lines run, the window shows and its picture is taken, the run ends; the lines the
// pipe had no room for are dropped, which is said once on standard error, with their count at the
// end, and ends the run with exit code 1. What the pipe took is the log's first lines, whole.
TEST(HostMainLogReaderNotReading, TheRunGoesOnToItsEndAndTheDroppedLinesAreSaidOnce) {
    const std::string idle = "standard output took nothing for 10 seconds";
    const std::string said = "velmora-host: " + idle + ": log lines are dropped until it is read again\n";
    // Far more than a pipe holds and the log lets wait for it: one and a half megabytes.
    std::string script = "start\npump\n";
    for (int i = 0; i < 13000; ++i) script += "echo \"line " + std::to_string(i) + " " + std::string(100, 'x') + "\"\n";
    script += "echo \"the last line\"\n";
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "in the window" : "headless");
        TPictureRun host(window, script);
        if (!host.Skip.empty()) GTEST_SKIP() << host.Skip;
        ASSERT_EQ("", host.Failure);
        const THostRun run = host.Run({}, THostOutput::NotRead);
        if (!host.Skip.empty()) GTEST_SKIP() << host.Skip;
        ASSERT_NE(-1, run.ExitCode) << "the host waited for the pipe's reader and was killed";
        EXPECT_EQ(1, run.ExitCode) << run.Errors;
        std::smatch count;
        ASSERT_TRUE(std::regex_match(run.Errors, count, std::regex(said + "velmora-host: ([0-9]+) log lines were dropped: " + idle + "\n")))
            << run.Errors;
        EXPECT_TRUE(FileExists(host.Picture())) << "the run went on to its end";
        ASSERT_FALSE(run.Log.empty());
        EXPECT_FALSE(run.Has("echo the last line")) << "the pipe had no room for it";
        // The pipe's lines are the log's first ones, none cut.
        const std::vector<std::string> echoed = run.Starting("echo line ");
        ASSERT_FALSE(echoed.empty());
        for (size_t i = 0; i < echoed.size(); ++i)
            ASSERT_EQ("echo line " + std::to_string(i) + " " + std::string(100, 'x'), echoed[i]);
        // Every echo the pipe had no room for is counted (with the host's own lines after them).
        EXPECT_GE(std::stoul(count[1]), 13001 - echoed.size());
    }
}

// A reader that only falls behind gets every line of a headless run, which then ends 0: a shell
// loop reading a byte at a time, as tools/run.sh reads the host, behind a burst of 20,000 lines, and
// a reader that starts reading only after the script has run (well within the reader patience).
TEST(HostMainLogSlowReader, GetsEveryLineOfAHeadlessRunAndTheRunEnds0) {
    const struct {
        const char* What;
        const char* Reader;  // reads the host's standard output and prints it
    } cases[] = {
        {"a shell loop", "while IFS= read -r line; do printf '%s\\n' \"$line\"; done"},
        {"a reader that starts late", "sleep 1.5; cat"},
    };
    // Nearly two megabytes, more than the host lets wait before the script waits for its reader.
    const std::string filler(80, 'x');
    std::string script;
    for (int i = 0; i < 20000; ++i) script += "echo \"line " + std::to_string(i) + " " + filler + "\"\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        THostRunner runner;
        const std::string scriptFile = runner.Root().File("burst.txt");
        TTempFolder::Write(scriptFile, script);
        const std::string pipeline = std::string("\"$@\" | { ") + c.Reader + "; }; exit \"${PIPESTATUS[0]}\"";
        const THostRun run = runner.RunWindowed({"bash", "-c", pipeline, "bash"}, {"--headless", "--script", scriptFile});
        EXPECT_EQ(0, run.ExitCode) << run.Errors;
        EXPECT_EQ("", run.Errors);
        const std::vector<std::string> echoed = run.Starting("echo ");
        ASSERT_EQ(20000u, echoed.size());
        for (size_t i = 0; i < echoed.size(); ++i) ASSERT_EQ("echo line " + std::to_string(i) + " " + filler, echoed[i]);
        ASSERT_FALSE(run.Log.empty());
        EXPECT_EQ("host exits 0", run.Log.back());
    }
}

}  // namespace

namespace {

// A headless host on the test's pipes: standard input written line by line, standard output a
// pipe of the least size read only when the test says, standard error a pipe as well.
class TTypedHost {
public:
    explicit TTypedHost(const std::vector<std::string>& arguments) {
        int input[2], output[2], errors[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipes for the host");
        // What the pipe has no room for waits in the host: a page of it is enough to show that.
        fcntl(output[0], F_SETPIPE_SZ, 4096);
        std::vector<std::string> args = {velmora::test::HostExecutable(), "--headless"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"VELMORA_ROOT=" + FRoot.Path().string()};
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("VELMORA_ROOT=")) environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
        const int spawned = posix_spawn(&FChild, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        close(errors[1]);
        FInput = input[1];
        FOutput = output[0];
        FErrors = errors[0];
        if (spawned != 0) FChild = 0;
    }
    ~TTypedHost() {
        CloseInput();
        close(FOutput);
        close(FErrors);
        if (FChild > 0 && waitpid(FChild, nullptr, WNOHANG) == 0) {
            kill(FChild, SIGKILL);
            waitpid(FChild, nullptr, 0);
        }
    }
    bool Started() const { return FChild > 0; }
    void Type(const std::string& lines) { ASSERT_EQ(ssize_t(lines.size()), write(FInput, lines.data(), lines.size())); }
    void CloseInput() {
        if (FInput >= 0) close(FInput);
        FInput = -1;
    }
    // Reads standard output (or error) until what was read holds Text or the pipe ends, for at most
    // Ms of the real clock (the build's patience: a guard against a hang); true when it holds Text.
    bool ReadOutputUntil(const std::string& text, int ms) { return ReadUntil(FOutput, Output, text, ms); }
    bool ReadErrorsUntil(const std::string& text, int ms) { return ReadUntil(FErrors, Errors, text, ms); }
    // The exit code once the host ended within Ms (the build's patience); -1 when it did not.
    int Wait(int ms) {
        const auto deadline = std::chrono::steady_clock::now() + velmora::test::Patience(std::chrono::milliseconds(ms));
        int status = 0;
        while (waitpid(FChild, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            poll(nullptr, 0, 20);
        }
        FChild = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Output, Errors;

private:
    static bool ReadUntil(int fd, std::string& read, const std::string& text, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + velmora::test::Patience(std::chrono::milliseconds(ms));
        while (read.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, int(left.count())) == 0) return false;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            read.append(buffer, size_t(n));
        }
        return true;
    }

    TTempFolder FRoot;
    pid_t FChild = 0;
    int FInput = -1, FOutput = -1, FErrors = -1;
};

// A person's session: the host waits on standard input for the next typed line. The answers of the
// last line reach a reader that fell behind while the host waits, not only once another line comes:
// the set-up's output is more than the pipe holds, the reader reads only once the typed line was
// run (its error said), and then gets that line's answer without a second line typed.
TEST(HostMainTypedSession, TheAnswersOfALineReachASlowReaderWhileTheHostWaitsForTheNext) {
    std::string setUp;
    for (int i = 0; i < 500; ++i) setUp += "echo \"line " + std::to_string(i) + " " + std::string(80, 'x') + "\"\n";
    TTempFolder folder;
    const std::string setUpFile = folder.File("setup.txt");
    TTempFolder::Write(setUpFile, setUp);
    TTypedHost host({"--script", setUpFile, "--script", "-", "--interactive"});
    ASSERT_TRUE(host.Started());
    host.Type("frobnicate\n");
    const std::string error = "(standard input):1: unknown command: frobnicate";
    ASSERT_TRUE(host.ReadErrorsUntil(error, 30000)) << host.Errors;
    EXPECT_TRUE(host.ReadOutputUntil("script error " + error + "\n", 5000))
        << "the answer waited for the next line; the reader got:\n" << host.Output.substr(host.Output.size() - std::min<size_t>(host.Output.size(), 300));
    host.Type("echo after\n");
    host.CloseInput();
    host.ReadOutputUntil("host exits 0\n", 30000);
    EXPECT_EQ(0, host.Wait(30000)) << host.Errors;
    // Every line, in order, none lost on the way.
    std::string expected;
    for (int i = 0; i < 500; ++i) expected += "echo line " + std::to_string(i) + " " + std::string(80, 'x') + "\n";
    EXPECT_EQ(0u, host.Output.find(expected)) << host.Output.substr(0, 300);
    EXPECT_NE(std::string::npos, host.Output.find("\necho after\n"));
}

}  // namespace
