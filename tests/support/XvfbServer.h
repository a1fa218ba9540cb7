#pragma once
// An X server of a test's own: Xvfb on a free display, its screen kept in a file of the test's
// folder (-fbdir), stopped when the test ends. For tests that show windows on a display.
#include "tests/support/TempFolder.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmora::test {

class TXvfbServer {
public:
    // Screen: Xvfb's "WIDTHxHEIGHTxDEPTH". Display() stays empty when the server did not start.
    TXvfbServer(const TTempFolder& folder, const std::string& screen) : FFolder(folder.Path().string()) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        // Xvfb picks a free display and writes its number to -displayfd once it takes connections.
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen,
                                      "-fbdir", FFolder, "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, folder.File("xvfb.log").c_str(), O_WRONLY | O_CREAT, 0600);
        const bool spawned = posix_spawnp(&FPid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        std::string number;
        char c;
        while (spawned && read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
        close(pipeFds[0]);
        if (!spawned) {
            FPid = -1;
            return;
        }
        if (number.empty()) {
            waitpid(FPid, nullptr, 0);
            FPid = -1;
            return;
        }
        FDisplay = ":" + number;
    }
    ~TXvfbServer() { Stop(); }
    // Ends the server (for a test of what happens when the display goes away).
    void Stop() {
        if (FPid <= 0) return;
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
    }
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    const std::string& Display() const { return FDisplay; }
    // The window dump of screen 0 that Xvfb keeps up to date.
    std::string Framebuffer() const { return FFolder + "/Xvfb_screen0"; }
    std::string Log() const { return TTempFolder::Read(FFolder + "/xvfb.log"); }

private:
    std::string FFolder;
    pid_t FPid = -1;
    std::string FDisplay;
};

}  // namespace velmora::test
