#pragma once
// An X server of a test's own: Xvfb on a free display, its screen kept in a file of the test's
// folder (-fbdir), stopped and reaped when the test ends. For tests that show windows on a
// display, and for the host and the demo run as children on it (DISPLAY=Display()).
//
// Not xvfb-run: a server that resets as its last client leaves signals xvfb-run again, and when
// that lands in xvfb-run's clean-up, its shell takes the removal of its folder for a failure and
// exits without stopping the server, which then held the test's output pipe open for good.
#include "tests/support/TempFolder.h"

#include <csignal>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmora::test {

struct TXvfbOptions {
    // The screen kept in the folder's "Xvfb_screen0" (-fbdir).
    bool Framebuffer = true;
    // Clients must show a cookie that none of them has: every connection is refused.
    bool RefuseClients = false;
};

class TXvfbServer {
public:
    // Screen: Xvfb's "WIDTHxHEIGHTxDEPTH". Display() stays empty when the server did not start.
    TXvfbServer(const TTempFolder& folder, const std::string& screen, TXvfbOptions options = {})
        : FFolder(folder.Path().string()) {
        // The read end stays in this process: a child started later must not hold it open.
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
        if (fcntl(pipeFds[1], F_SETFD, 0) != 0) {
            close(pipeFds[0]);
            close(pipeFds[1]);
            return;
        }
        // Xvfb picks a free display and writes its number to -displayfd once it takes
        // connections. No reset when the last client leaves: a test's next client finds the
        // server as the last one left it, and a stop never lands in the middle of a reset.
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen,
                                      "-nolisten", "tcp", "-noreset"};
        if (options.Framebuffer) args.insert(args.end(), {"-fbdir", FFolder});
        if (options.RefuseClients) args.insert(args.end(), {"-auth", WriteUnknownCookie(folder)});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, folder.File("xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
    // "DISPLAY=..." for a child's environment.
    std::string DisplayVariable() const { return "DISPLAY=" + FDisplay; }
    // The window dump of screen 0 that Xvfb keeps up to date (with Framebuffer).
    std::string Framebuffer() const { return FFolder + "/Xvfb_screen0"; }
    std::string Log() const { return TTempFolder::Read(FFolder + "/xvfb.log"); }

private:
    // An authority file of one random MIT-MAGIC-COOKIE-1 for any display (FamilyWild): the server
    // then asks every client for it.
    static std::string WriteUnknownCookie(const TTempFolder& folder) {
        std::string entry;
        auto put16 = [&](size_t n) {
            entry += char((n >> 8) & 0xFF);
            entry += char(n & 0xFF);
        };
        auto field = [&](const std::string& s) {
            put16(s.size());
            entry += s;
        };
        std::random_device random;
        std::string cookie;
        for (int i = 0; i < 16; ++i) cookie += char(random() & 0xFF);
        put16(0xFFFF);
        field("");
        field("");
        field("MIT-MAGIC-COOKIE-1");
        field(cookie);
        const std::string file = folder.File("Xauthority");
        TTempFolder::Write(file, entry);
        return file;
    }

    std::string FFolder;
    pid_t FPid = -1;
    std::string FDisplay;
};

}  // namespace velmora::test
