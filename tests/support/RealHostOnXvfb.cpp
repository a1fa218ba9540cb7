/*
 * Starts a host program on a private Xvfb server and drives and observes it from outside. The
 * constructor builds server, input and client in turn and stops at the first that cannot be had,
 * leaving the reason for Start to return. Start spawns the process with its output sent to files,
 * so what the host says is learned by reading its log again, while windows and pixels come from
 * the X client. Running reaps the process and keeps its wait status, which State and Finish then
 * decode.
 */
#include "tests/support/RealHostOnXvfb.h"

#include "tests/support/HasTools.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/WaitUntil.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

extern char** environ;

namespace velmora::test {
namespace {

// The affinity mask counts only the cores this process may use, so a test pinned to 2 of 16 cores
// gets load for 2. The fallback's sysconf may answer -1, which max turns into 1.
int CoresOfThisProcess() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace

// ---- TBusyMachine ----

TBusyMachine::TBusyMachine(int perCore, unsigned seconds) {
    const pid_t parent = getpid();
    const int count = perCore * CoresOfThisProcess();
    for (int i = 0; i < count; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            // The death signal is set only from here on, so a parent that died between fork and
            // prctl would send none; the getppid check catches that case. The alarm's default
            // action ends the child, and the volatile counter keeps the endless loop from being
            // optimized away.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            alarm(seconds);
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
        if (child > 0) FPids.push_back(child);
    }
}

TBusyMachine::~TBusyMachine() {
    // All are signalled before the first wait, so none keeps spinning while another is reaped; the
    // waits leave no zombies behind.
    for (pid_t pid : FPids) kill(pid, SIGKILL);
    for (pid_t pid : FPids) waitpid(pid, nullptr, 0);
}

// ---- TRealHostOnXvfb ----

TRealHostOnXvfb::TRealHostOnXvfb(const std::string& screen) {
    std::string missing;
    if (!HasTools({"Xvfb"}, missing)) {
        FUnavailable = missing + " is missing (tools/setup.sh installs it)";
        return;
    }
    FServer = std::make_unique<TXvfbServer>(FFolder, screen);
    if (FServer->Display().empty()) {
        FUnavailable = "Xvfb did not start: " + FServer->Log();
        return;
    }
    // DISPLAY is set before the input and the client are made, since neither is handed a display
    // name, and before Start copies the environment for the host.
    FDisplay.emplace("DISPLAY", FServer->Display());
    FInput = std::make_unique<TXInput>();
    if (!FInput->Ready()) {
        FUnavailable = "no XTest here (libXtst.so.6)";
        return;
    }
    FX = std::make_unique<TXClient>();
    if (!FX->Ready()) FUnavailable = "no Xlib here (libX11.so.6)";
}

// The host is killed and reaped here, before the members are destroyed, so the server and the
// folder outlast it.
TRealHostOnXvfb::~TRealHostOnXvfb() {
    if (Running()) {
        kill(FHost, SIGKILL);
        waitpid(FHost, &FStatus, 0);
    }
}

bool TRealHostOnXvfb::Start(const std::string& script, std::string& why) {
    if (!FUnavailable.empty()) {
        why = FUnavailable;
        return false;
    }
    const std::string scriptFile = FFolder.File("script.txt");
    TTempFolder::Write(scriptFile, script);
    std::filesystem::create_directories(FFolder.Path() / "root");
    std::vector<std::string> args{HostExecutable(), "--script", scriptFile};
    std::vector<std::string> environment;
    // Inherited values of the two variables are left out because a second entry of the same name
    // would leave it open which one the host reads. The lengths 13 and 25 include the equals sign,
    // so longer names that merely begin alike are kept.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VELMORA_ROOT=", 13) != 0 && std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0)
            environment.emplace_back(*e);
    environment.push_back("VELMORA_ROOT=" + FFolder.File("root"));
    // No session bus: libdbus, which SDL starts, would launch one on the display, outliving the test.
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + FFolder.File("no-session-bus"));
    // These arrays point into the strings of args and environment, so neither vector may change or
    // go away before posix_spawn returns.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, FFolder.File("host-log.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, FFolder.File("host-errors.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns the error number itself, not through errno. FHost goes back to -1 on
    // failure, so no later wait or kill takes it for a process.
    const int spawned = posix_spawn(&FHost, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        FHost = -1;
        why = "cannot start " + args[0] + ": " + std::strerror(spawned);
        return false;
    }
    // The wait also stops when the host ends, so a true result alone does not mean a window;
    // Running is asked again below.
    const bool shown = WaitUntil(
        [&] {
            if (!Running()) return true;
            const auto lines = Log();
            // Viewable is not drawn: the window is black until the host copied its picture after
            // the server showed it, which the host says.
            return std::find(lines.begin(), lines.end(), "host window drawn") != lines.end() &&
                   Shown(MainWindow).has_value();
        },
        // A guard against a host that never shows (the sanitized host starts minutes slower: the
        // wait takes the build's patience).
        60000);
    // Errors that tell of a missing window fill FUnavailable, which lets a caller tell an unfit
    // machine from a host that failed.
    const std::string errors = TTempFolder::Read(FFolder.File("host-errors.txt"));
    if (errors.find("no window (") != std::string::npos || errors.find("built without SDL2") != std::string::npos)
        FUnavailable = "the host has no window under Xvfb here: " + errors;
    if (shown && Running()) return true;
    const std::string notShown = "the host's window did not show within " + std::to_string(Patience(60)) + " seconds";
    why = FUnavailable.empty() ? (Running() ? notShown : "the host ended") : FUnavailable;
    std::string log;
    for (const auto& line : Log()) log += "\n  " + line;
    why += "; its errors: " + errors + "; its log:" + log;
    return false;
}

// The FHost guard matters: waitpid on -1 would reap any child, such as one of TBusyMachine's. Once
// FEnded is set the pid is not waited for again, and FStatus keeps how the host ended.
bool TRealHostOnXvfb::Running() {
    if (FHost <= 0 || FEnded) return false;
    if (waitpid(FHost, &FStatus, WNOHANG) == FHost) FEnded = true;
    return !FEnded;
}

std::string TRealHostOnXvfb::State() {
    std::string state;
    if (Running())
        state = "the host runs";
    else if (WIFSIGNALED(FStatus))
        state = "the host ended by signal " + std::to_string(WTERMSIG(FStatus));
    else
        state = "the host ended with exit code " + std::to_string(WEXITSTATUS(FStatus));
    state += "; its errors: " + TTempFolder::Read(FFolder.File("host-errors.txt")) + "; the end of its log:";
    const std::vector<std::string> lines = Log();
    // With 30 lines this starts at index 18; the comparison keeps the unsigned subtraction from
    // wrapping when there are fewer than 12.
    for (size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i) state += "\n  " + lines[i];
    return state;
}

// Reads the whole file at each call, so a caller that polls sees new lines. A last line without
// its newline is an entry too.
std::vector<std::string> TRealHostOnXvfb::Log() const {
    std::vector<std::string> lines;
    std::istringstream text(TTempFolder::Read(FFolder.File("host-log.txt")));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> TRealHostOnXvfb::LogStarting(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : Log())
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

size_t TRealHostOnXvfb::UncoveredDrawn(const std::string& window) const {
    const std::vector<std::string> lines = Log();
    return size_t(std::count(lines.begin(), lines.end(), "host drew what \"" + window + "\" covered"));
}

// The added space keeps "bounds Ok" from matching "bounds OkButton". From "bounds Ok 10 20 90 44"
// it reads left 10, top 20, right 90, bottom 44; a line without four numbers is passed over.
std::optional<RECT> TRealHostOnXvfb::LoggedRect(const std::string& prefix) const {
    for (const auto& line : LogStarting(prefix + " ")) {
        std::istringstream numbers(line.substr(prefix.size() + 1));
        RECT r{};
        if (numbers >> r.left >> r.top >> r.right >> r.bottom) return r;
    }
    return std::nullopt;
}

THostRun TRealHostOnXvfb::Finish(int ms) {
    THostRun run;
    if (FHost > 0) {
        WaitUntil([&] { return !Running(); }, ms);
        if (Running()) {
            kill(FHost, SIGKILL);
            waitpid(FHost, &FStatus, 0);
            FEnded = true;
            run.ExitCode = -1;
        } else {
            // A signal is reported the way a shell does, so SIGSEGV (11) gives 128 + 11 = 139,
            // distinct from the -1 of a host killed here.
            run.ExitCode = WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : 128 + WTERMSIG(FStatus);
        }
    }
    run.Log = Log();
    run.Errors = TTempFolder::Read(FFolder.File("host-errors.txt"));
    return run;
}

// When the main window is not shown no request is sent, and Finish just waits and then kills.
THostRun TRealHostOnXvfb::Close(int ms) {
    if (FX)
        if (std::optional<TXWindow> main = Shown(MainWindow)) FX->SendDeleteWindow(main->Id);
    return Finish(ms);
}

std::vector<TXWindow> TRealHostOnXvfb::Windows() { return FX ? FX->Windows() : std::vector<TXWindow>{}; }

bool TRealHostOnXvfb::Settle(std::string& why, int ms) {
    const std::optional<TXWindow> main = Shown(MainWindow);
    if (!FX || !main) {
        why = "the host's main window is not shown; " + State();
        return false;
    }
    // A fresh number for each question keeps an earlier answer in the log from passing for this
    // one.
    const long number = ++FSettleQuestions;
    FX->SendSettleQuery(main->Id, number);
    const std::string answer = "host settled " + std::to_string(number);
    auto answered = [&] {
        const auto lines = Log();
        return std::find(lines.begin(), lines.end(), answer) != lines.end();
    };
    // The log is read once more after the wait, so an answer written just before the host ended
    // still counts.
    if (WaitUntil([&] { return !Running() || answered(); }, ms) && answered()) return true;
    why = "the host did not say \"" + answer + "\"; " + State();
    return false;
}

std::optional<TXWindow> TRealHostOnXvfb::Shown(const std::string& name) {
    for (const TXWindow& w : Windows())
        if (w.Viewable && w.Name == name) return w;
    return std::nullopt;
}

std::vector<TXWindow> TRealHostOnXvfb::Popups() {
    std::vector<TXWindow> popups;
    for (const TXWindow& w : Windows())
        if (w.Viewable && w.Popup) popups.push_back(w);
    return popups;
}

std::vector<COLORREF> TRealHostOnXvfb::Pixels(RECT r) { return FX ? FX->Pixels(r) : std::vector<COLORREF>{}; }

int TRealHostOnXvfb::PixelsOf(RECT r, COLORREF colour) {
    const std::vector<COLORREF> pixels = Pixels(r);
    return int(std::count(pixels.begin(), pixels.end(), colour));
}

// The client and the input are gone afterwards: Windows and Pixels then answer empty, but Click
// and the other input calls need FInput and must not follow.
void TRealHostOnXvfb::StopServer() {
    FX.reset();
    FInput.reset();
    if (FServer) FServer->Stop();
}

void TRealHostOnXvfb::Click(POINT screen, unsigned button) {
    FInput->MoveTo(screen);
    FInput->Button(button, true);
    FInput->Button(button, false);
}

// The qualifier reaches the free function, which this member's name hides.
bool TRealHostOnXvfb::WaitUntil(const std::function<bool()>& done, int ms) {
    return test::WaitUntil(done, std::chrono::milliseconds(ms));
}

void TRealHostOnXvfb::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A margin of 2 turns {10, 10, 50, 30} into {12, 12, 48, 28}. Nothing is clamped, so a margin over
// half the width puts left beyond right.
RECT ShrunkRect(const RECT& r, int margin) {
    return RECT{r.left + margin, r.top + margin, r.right - margin, r.bottom - margin};
}

POINT MiddleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace velmora::test
