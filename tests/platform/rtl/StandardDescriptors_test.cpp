// Programs started with a standard descriptor closed, as a shell's `>&-` or `2>&-` starts them,
// each in its window on an Xvfb of the test's own. The closed descriptor stands on /dev/null before
// the program opens anything, so the display connection never takes its number: what the program
// prints on it (the host's log, the demo's form line, an error) never goes into the X protocol
// stream, and the run ends as it would with the descriptor open, in bounded time.
#include "tests/support/BuildPaths.h"
#include "tests/support/HasTools.h"
#include "tests/support/HostRunner.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

struct TClosedCase {
    const char* Name;
    std::string Program;
    // {S} the script, {OUT} the picture, {FB} the X server's framebuffer file.
    std::vector<std::string> Args;
    const char* Script;
    const char* Closing;  // the shell's redirection
    int Exit;
    bool Picture;        // the window showed and was captured
    const char* Printed;  // on the standard output left open (nothing checked when empty)
};

const std::string Demo = velmora::test::BinaryDir() + "/bin/velmora-demo";
const std::vector<std::string> HostWindow = {"--script", "{S}", "--capture", "{OUT}", "--xwd", "{FB}"};

const TClosedCase ClosedCases[] = {
    {"the host's standard output", velmora::test::HostExecutable(), HostWindow, "start\npump\necho done\n", ">&-", 0,
     true, ""},
    // The error goes to /dev/null; the log says how the run ended.
    {"the host's standard error, with a script error", velmora::test::HostExecutable(), HostWindow,
     "start\npump\nno-such-command\n", "2>&-", 2, false, "host exits 2\n"},
    {"the demo's standard output", Demo, {"--sdl", "--capture", "{OUT}", "--xwd", "{FB}"}, "", ">&-", 0, true, ""},
    // A framebuffer that is not there: the capture fails and says so on standard error.
    {"the demo's standard error, with a failed capture", Demo, {"--sdl", "--capture", "{OUT}", "--xwd", "{FB}.missing"},
     "", "2>&-", 1, false, "form 40 40 376 275\n"},
};

TEST(StandardDescriptors, AWindowedProgramStartedWithOneClosedRunsToItsEnd) {
    std::string missing;
    if (!velmora::test::HasTools({"Xvfb", "timeout"}, missing)) GTEST_SKIP() << missing << " is missing";
    for (const TClosedCase& c : ClosedCases) {
        SCOPED_TRACE(c.Name);
        TTempFolder folder;
        velmora::test::TXvfbServer xvfb(folder, "1024x768x24");
        ASSERT_FALSE(xvfb.Display().empty()) << xvfb.Log();
        const std::string script = folder.File("script.txt"), picture = folder.File("end.png");
        TTempFolder::Write(script, c.Script);
        // A program that waits on its display for ever is killed after a minute.
        std::vector<std::string> command{"/bin/sh", "-c", std::string("exec timeout -s KILL 60 \"$0\" \"$@\" ") + c.Closing,
                                         c.Program};
        for (std::string arg : c.Args) {
            if (arg == "{S}") arg = script;
            else if (arg == "{OUT}") arg = picture;
            else if (arg.starts_with("{FB}")) arg = xvfb.Framebuffer() + arg.substr(4);
            command.push_back(arg);
        }
        std::vector<std::string> environment{xvfb.DisplayVariable(), "VELMORA_ROOT=" + folder.File("root"),
                                             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.File("no-session-bus")};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("VELMORA_ROOT=") &&
                !entry.starts_with("DBUS_SESSION_BUS_ADDRESS="))
                environment.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const velmora::test::TProgramRun run = velmora::test::RunCommandIn(command, folder, envp.data());
        if (run.Exit == 77 || run.Err.find("no window (") != std::string::npos || run.Err.find("without SDL2") != std::string::npos)
            GTEST_SKIP() << "no window under Xvfb here: " << run.Err;
        if (run.Exit == -1) {
            ADD_FAILURE() << "killed after a minute of waiting on its display: " << run.Err;
            continue;
        }
        EXPECT_EQ(c.Exit, run.Exit) << run.Err;
        EXPECT_EQ(c.Picture, std::filesystem::exists(picture)) << run.Err;
        if (c.Exit == 0) {
            EXPECT_EQ("", run.Err);
        }
        if (*c.Printed) {
            EXPECT_TRUE(run.Out.ends_with(c.Printed)) << run.Out;
        }
    }
}

}  // namespace
