// tools/run.sh, what `make run` starts: the local S3 server with this user's keys, the seed
// workspace's storage account on it, and the host; and what it leaves behind (nothing running)
// however it ends, bad settings included.
#include "tests/support/BuildPaths.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HasTools.h"
#include "tests/support/HostRunner.h"
#include "tests/support/ProcessFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

using test::Patience;
using test::TTempFolder;
using test::WaitUntil;

const std::string Bin = velmora::test::BinaryDir() + "/bin";

// The build folder a run is given: the build's programs, but a folder of the test's own, so that
// nothing a run might leave there is another test's.
std::string BuildFolder(const TTempFolder& folder) {
    const std::string build = folder.File("build");
    std::filesystem::create_directories(build);
    if (!std::filesystem::exists(build + "/bin")) std::filesystem::create_directory_symlink(Bin, build + "/bin");
    return build;
}

// How one of the run's standard descriptors is given: as a terminal gives it (input and output
// pipes the test holds, error a file), closed (as a launcher or a service may start the run), or
// an output that takes nothing: a full device, or a pipe whose reader has gone.
enum class TGiven { Open, Closed, Full, ReaderGone };
struct TStandard {
    TGiven In = TGiven::Open, Out = TGiven::Open, Err = TGiven::Open;
};

// The environment of a run: the test's, its data under the folder's root, and the settings.
std::vector<std::string> RunEnvironment(const TTempFolder& folder, const std::map<std::string, std::string>& settings) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        if (name.starts_with("VELMORA_S3") || name.starts_with("XDG_") || name == "VELMORA_PORTAL_STORE") continue;
        env[name] = entry.substr(eq + 1);
    }
    env["VELMORA_ROOT"] = folder.File("root");
    for (const auto& [name, value] : settings) env[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    return entries;
}

// A process as /proc tells it: its parent, process group and session.
struct TProcess {
    int Pid = 0, Parent = 0, Group = 0, Session = 0;
    char State = 0;  // R, S, D, T (stopped), ...
    std::string Command;
};

// The processes running now (zombies, which have ended, left out) that `belongs` takes.
template <typename TTest>
std::vector<TProcess> RunningProcesses(TTest belongs) {
    std::vector<TProcess> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = test::TProcessFile(entry.path().string() + "/stat").Read();
        // pid (name) state ppid pgrp session ...: the name may hold spaces and parentheses.
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream fields(stat.substr(end + 1));
        std::string state;
        TProcess process;
        process.Pid = std::stoi(name);
        if (!(fields >> state >> process.Parent >> process.Group >> process.Session) || state == "Z") continue;
        process.State = state[0];
        if (!belongs(process)) continue;
        process.Command = test::TProcessFile(entry.path().string() + "/cmdline").Read();
        std::replace(process.Command.begin(), process.Command.end(), '\0', ' ');
        found.push_back(process);
    }
    return found;
}

std::vector<std::string> Commands(const std::vector<TProcess>& processes) {
    std::vector<std::string> commands;
    for (const TProcess& process : processes) commands.push_back(process.Command);
    return commands;
}

// run.sh in a process group of its own (as a terminal's foreground job), its standard input a
// pipe the test holds, its output read as it comes.
class TMakeRun {
public:
    TMakeRun(const TTempFolder& folder, const std::map<std::string, std::string>& settings, TStandard given = {}) {
        std::vector<std::string> entries = RunEnvironment(folder, settings);
        std::vector<char*> envp;
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);

        int in[2], out[2], gone[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(gone, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        close(gone[0]);
        FErrFile = folder.File(".run-stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        auto give = [&](TGiven how, int fd, int open) {
            if (how == TGiven::Open) posix_spawn_file_actions_adddup2(&actions, open, fd);
            else if (how == TGiven::Closed) posix_spawn_file_actions_addclose(&actions, fd);
            // The child opens the device for itself; the test never writes there.
            else if (how == TGiven::Full) posix_spawn_file_actions_addopen(&actions, fd, "/dev/full", O_WRONLY, 0);
            else posix_spawn_file_actions_adddup2(&actions, gone[1], fd);
        };
        give(given.In, 0, in[0]);
        give(given.Out, 1, out[1]);
        if (given.Err == TGiven::Open)
            posix_spawn_file_actions_addopen(&actions, 2, FErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        else
            give(given.Err, 2, -1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // As a terminal starts a job: signals at their defaults (a test runner may ignore
        // SIGINT, which the shell would then be unable to trap) and none blocked.
        sigset_t defaults, none;
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGHUP}) sigaddset(&defaults, signal);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::string bash = "/bin/bash", script = velmora::test::SourceDir() + "/tools/run.sh",
                    build = BuildFolder(folder);
        char* argv[] = {bash.data(), script.data(), build.data(), nullptr};
        if (posix_spawn(&FPid, argv[0], &actions, &attributes, argv, envp.data()) != 0) FPid = -1;
        FGroup = FPid;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(in[0]);
        close(out[1]);
        close(gone[1]);
        FIn = in[1];
        FOut = out[0];
    }
    ~TMakeRun() {
        CloseInput();
        // The whole group: whatever of the run outlived it as well.
        if (FGroup > 0) kill(-FGroup, SIGKILL);
        if (FPid > 0) Wait();
        if (FOut >= 0) close(FOut);
    }

    // Reads the output until it holds `text` (true) or ends or 60 seconds pass (false; the sanitized
    // build's programs get its patience, as every guard against a hang here).
    bool WaitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(60));
        while (FSeen.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            pollfd p{FOut, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, int(left)) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(FOut, buffer, sizeof buffer);
            if (n <= 0) return false;
            FSeen.append(buffer, size_t(n));
        }
        return true;
    }
    void Send(const std::string& lines) { ASSERT_EQ(ssize_t(lines.size()), write(FIn, lines.data(), lines.size())); }
    void CloseInput() {
        if (FIn >= 0) close(FIn);
        FIn = -1;
    }
    void Interrupt() { kill(-FPid, SIGINT); }
    // Signal to run.sh alone, as `kill PID` sends it.
    void Signal(int signal) { kill(FPid, signal); }
    // The exit code (128 + N after signal N).
    int Wait() { return WaitWithin(std::chrono::milliseconds(0)); }
    // The same, or -1 when run.sh still runs after `deadline` (then killed).
    int WaitWithin(std::chrono::milliseconds deadline) {
        if (FPid <= 0) return FExit;
        int status = 0;
        const bool ended = test::WaitForProgram(FPid, status, deadline);
        FPid = -1;
        if (!ended) {
            FExit = -1;
            return FExit;
        }
        FExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        WaitFor("\x01");  // the rest of the output
        return FExit;
    }
    const std::string& Out() const { return FSeen; }
    // The processes of the run's group still running (run.sh started every one of them in it).
    std::vector<std::string> Left() const {
        return Commands(RunningProcesses([this](const TProcess& p) { return p.Group == FGroup; }));
    }
    std::string Err() const { return TTempFolder::Read(FErrFile); }
    // The line of the output that holds `text`, without its end.
    std::string Line(const std::string& text) const {
        const size_t at = FSeen.find(text);
        if (at == std::string::npos) return {};
        const size_t start = FSeen.rfind('\n', at) == std::string::npos ? 0 : FSeen.rfind('\n', at) + 1;
        return FSeen.substr(start, FSeen.find('\n', at) - start);
    }

private:
    pid_t FPid = -1, FGroup = -1;
    int FIn = -1, FOut = -1, FExit = -1;
    std::string FSeen, FErrFile;
};

std::vector<std::string> RunWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The velmora-s3 settings the head prints, for another command.
std::vector<std::string> S3Settings(const TMakeRun& run) {
    std::vector<std::string> words = RunWords(run.Line("/velmora-s3 "));
    std::vector<std::string> settings;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i].starts_with("--") && i + 1 < words.size()) settings.insert(settings.end(), {words[i], words[i + 1]});
    return settings;
}

int ServerPid(const TMakeRun& run) {
    const std::string line = run.Line("run: S3 server");
    const size_t at = line.find("(pid ");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 5));
}

bool Running(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

// Processes whose command line names the folder: what a failed start may have left behind.
std::vector<std::string> ProcessesUsing(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string cmdline = test::TProcessFile(entry.path().string() + "/cmdline").Read();
        if (cmdline.find(folder) != std::string::npos) found.push_back(entry.path().filename().string());
    }
    return found;
}

// The number of records of each kind in the store, as velmora-portal lists them.
std::map<std::string, int> KindCounts(const TTempFolder& folder, const std::string& store) {
    const auto listed = test::RunProgram("velmora-portal", {"--store", store, "list"}, folder);
    std::map<std::string, int> counts;
    std::istringstream in(listed.Out);
    for (std::string name, number; in >> name >> number;) counts[name] = std::stoi(number);
    return counts;
}

// What stands in the folder of the store a run makes (root/.local/share/Velmora/Portal) but the
// store: a run's own making folder (.portal.db.run-XXXXXX), files SQLite keeps beside a store.
std::vector<std::string> BesideTheStore(const TTempFolder& folder) {
    std::vector<std::string> names;
    const std::filesystem::path portal = folder.File("root/.local/share/Velmora/Portal");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(portal, ec))
        if (entry.path().filename() != "portal.db") names.push_back(entry.path().filename().string());
    return names;
}

int Count(const std::map<std::string, int>& counts, const std::string& kind) {
    const auto found = counts.find(kind);
    return found == counts.end() ? -1 : found->second;
}

// The value of a key in an options file.
std::string IniValue(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with(name + "=")) return line.substr(name.size() + 1);
    }
    return {};
}

// What the samples add to a new store.
const std::pair<const char*, int> SampleKinds[] = {
    {"ULB_Category", 1},     {"ULB_DItem", 3},         {"ULB_BomItem", 4},  {"ULB_DItemDocument", 2},
    {"ULB_SupplierItem", 1}, {"ULB_SourceRelationship", 1}, {"ULB_QuoteItem", 2}};

TEST(MakeRun, StartsTheServerGivesTheWorkspaceItsAccountAndStopsWhenTheHostEnds) {
    TTempFolder folder;
    int pid = -1;
    {
        TMakeRun run(folder, {});
        ASSERT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
        pid = ServerPid(run);
        EXPECT_TRUE(Running(pid)) << run.Out();
        // The head says where everything is.
        const std::string root = folder.File("root");
        EXPECT_NE(std::string::npos, run.Line("  store ").find(root + "/.local/share/Velmora/Portal/portal.db")) << run.Out();
        EXPECT_NE(std::string::npos, run.Line("  options ").find(root + "/.local/share/Korvex2004/Options")) << run.Out();
        EXPECT_NE(std::string::npos, run.Line("  S3 data ").find(root + "/.local/share/Velmora/S3")) << run.Out();
        EXPECT_NE(std::string::npos, run.Line("  log ").find(root + "/.local/state/velmora/run.log")) << run.Out();
        EXPECT_NE(std::string::npos, run.Out().find("velmora-portal list")) << run.Out();
        EXPECT_NE(std::string::npos, run.Out().find("velmora-host --help")) << run.Out();
        EXPECT_NE(std::string::npos, run.Line("run: workspace").find("bucket \"velmora-local\", prefix \"local-workspace\""));

        // A file put with the printed settings lists under the workspace's prefix, by the name it was
        // put under.
        TTempFolder::Write(folder.File("note.txt"), "a note");
        std::vector<std::string> put = S3Settings(run);
        ASSERT_FALSE(put.empty()) << run.Out();
        std::vector<std::string> list = put;
        put.insert(put.end(), {"put", folder.File("note.txt"), "note.txt"});
        list.push_back("list");
        const auto putRun = test::RunProgram("velmora-s3", put, folder);
        EXPECT_EQ(0, putRun.Exit) << putRun.Err;
        const auto listRun = test::RunProgram("velmora-s3", list, folder);
        EXPECT_EQ(0, listRun.Exit) << listRun.Err;
        // The sample documents' files of the new store sort first, then the note.
        EXPECT_EQ(0u, listRun.Out.find("0E370000-0000-4000-8000-000000000001\t")) << listRun.Out;
        EXPECT_NE(std::string::npos, listRun.Out.find("\n0E370000-0000-4000-8000-000000000002\t"))
            << listRun.Out;
        EXPECT_NE(std::string::npos, listRun.Out.find("\nnote.txt\t6\t")) << listRun.Out;

        // The host takes script lines from standard input and answers them on the terminal; the
        // module's unit start-ups and the host's trace of its requests stay in the log, and an
        // error (which ends a script that is not typed at a terminal) comes on standard error.
        run.Send("view GetCaption\npump 1000\necho typed\n");
        ASSERT_TRUE(run.WaitFor("echo typed")) << run.Out();
        run.Send("no-such-command\n");
        run.CloseInput();
        EXPECT_EQ(2, run.Wait()) << run.Err();
        EXPECT_NE(std::string::npos, run.Out().find("\nview GetCaption -> 0x00000000 \"Velmora\"\n")) << run.Out();
        for (const char* trace : {"module start ", "\nclient ", "\ncallback ", "\npreview ", "\nregistry ", "\npump ",
                                  "\noption ", "\nhost ", "script error"})
            EXPECT_EQ(std::string::npos, run.Out().find(trace)) << trace << " in " << run.Out();
        EXPECT_FALSE(Running(pid));
        EXPECT_NE(std::string::npos, run.Err().find("velmora-host: (standard input):")) << run.Err();
        EXPECT_NE(std::string::npos, run.Line(" lines of the host's trace are in the log").find("run: ")) << run.Out();
        const std::string log = TTempFolder::Read(folder.File("root/.local/state/velmora/run.log"));
        EXPECT_NE(std::string::npos, log.find("run: S3 server http://127.0.0.1:")) << log;
        EXPECT_NE(std::string::npos, log.find("run: workspace ")) << log;
        for (const char* trace : {"module start ", "\nclient ", "\ncallback ", "\npreview ", "\npump 1000\n",
                                  "unknown command: no-such-command", "\nview GetCaption -> ", "\necho typed\n"})
            EXPECT_NE(std::string::npos, log.find(trace)) << trace;
        EXPECT_NE(std::string::npos, log.find("host exits 2")) << log;
    }
    // The workspace record holds the keys scrambled, never as they are.
    const std::string keys = TTempFolder::Read(folder.File("root/.local/share/Velmora/s3-keys"));
    struct stat st {};
    ASSERT_EQ(0, stat(folder.File("root/.local/share/Velmora/s3-keys").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    const std::string secret = keys.substr(keys.find("SecretKey=") + 10, 40);
    const auto dump = test::RunProgram(
        "velmora-portal", {"--store", folder.File("root/.local/share/Velmora/Portal/portal.db"), "dump", "ULB_Workspace"},
        folder);
    EXPECT_NE(std::string::npos, dump.Out.find("velmora-local")) << dump.Out;
    EXPECT_EQ(std::string::npos, dump.Out.find(secret)) << dump.Out;

    // A second run keeps the keys, the store and the bucket with what it holds.
    TMakeRun again(folder, {});
    ASSERT_TRUE(again.WaitFor("run: workspace")) << again.Out() << again.Err();
    EXPECT_EQ(keys, TTempFolder::Read(folder.File("root/.local/share/Velmora/s3-keys")));
    std::vector<std::string> list = S3Settings(again);
    list.push_back("list");
    EXPECT_NE(std::string::npos, test::RunProgram("velmora-s3", list, folder).Out.find("\nnote.txt\t"));
    // The new store got the sample folders and documents, and new options their workspace.
    const auto folders = test::RunProgram(
        "velmora-portal", {"--store", folder.File("root/.local/share/Velmora/Portal/portal.db"), "dump", "ULB_DocumentFolder"},
        folder);
    EXPECT_NE(std::string::npos, folders.Out.find("<DocumentFolderName>Specs</DocumentFolderName>")) << folders.Out;
    // And the category of design items with its bill of material, linked document and quote.
    const std::string store = folder.File("root/.local/share/Velmora/Portal/portal.db");
    const auto revisions = test::RunProgram("velmora-portal", {"--store", store, "list", "ULB_DItemRevision"}, folder);
    for (const char* id : {"\tRES0001-W\n", "\tRES0002-A\n", "\tRES0002-W\n", "\tRES0003-W\n"})
        EXPECT_NE(std::string::npos, revisions.Out.find(id)) << id << " in " << revisions.Out;
    const std::map<std::string, int> counts = KindCounts(folder, store);
    for (const auto& [kind, expected] : SampleKinds) EXPECT_EQ(expected, Count(counts, kind)) << kind;
    EXPECT_NE(std::string::npos, TTempFolder::Read(folder.File("root/.local/share/Korvex2004/Options/Velmora.ini"))
                                     .find("WorkspaceGUIDs=5EED0800-0000-4000-8000-000000000001"));
    again.CloseInput();
    EXPECT_EQ(0, again.Wait()) << again.Err();
}

// A store that cannot be read is named with what to do, left as it was; done as told, the next
// run makes a fresh store and starts.
TEST(MakeRun, ADamagedStoreIsNamedWithWhatToDoAndAFreshOneIsMadeOnceItIsMovedAside) {
    TTempFolder folder;
    const std::string store = folder.File("root/.local/share/Velmora/Portal/portal.db");
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    const std::string damaged = "SQLite format 3" + std::string(1, '\0') + std::string(4000, '\x5A');
    TTempFolder::Write(store, damaged);
    {
        TMakeRun run(folder, {});
        EXPECT_EQ(1, run.Wait());
        const std::string err = run.Err();
        EXPECT_EQ(0u, err.find("make run: the portal store " + store + " cannot be used: The portal store \"" + store + "\""))
            << err;
        EXPECT_NE(std::string::npos, err.find("make run: move it aside, with " + store + "-wal and " + store +
                                              "-shm when they are there (for example mv \"" + store + "\" \"" + store +
                                              ".damaged\"); the next make run makes a fresh store"))
            << err;
        EXPECT_EQ(std::vector<std::string>{}, ProcessesUsing(folder.Path().string()));
    }
    EXPECT_EQ(damaged, TTempFolder::Read(store));

    std::filesystem::rename(store, store + ".damaged");
    TMakeRun again(folder, {});
    ASSERT_TRUE(again.WaitFor("run: workspace")) << again.Out() << again.Err();
    again.CloseInput();
    EXPECT_EQ(0, again.Wait()) << again.Err();
    const auto workspaces = test::RunProgram("velmora-portal", {"--store", store, "list", "ULB_Workspace"}, folder);
    EXPECT_NE(std::string::npos, workspaces.Out.find("Local Workspace")) << workspaces.Err;
    EXPECT_EQ(damaged, TTempFolder::Read(store + ".damaged"));
}

// What a run makes of the file found at the store's path: an empty one (a first run stopped
// before the store was written) counts as none, a store that holds anything is kept as it is, and
// an empty one beside a write-ahead log with content is refused like a damaged store.
enum class EStoreOutcome { Fresh, Kept, Refused };

struct TStoreFound {
    const char* Name;
    void (*Prepare)(const TTempFolder& folder, const std::string& store);
    EStoreOutcome Outcome;
};

const TStoreFound StoresFound[] = {
    {"EmptyFile", [](const TTempFolder&, const std::string& store) { TTempFolder::Write(store, ""); },
     EStoreOutcome::Fresh},
    {"EmptyFileWithEmptyLogs",
     [](const TTempFolder&, const std::string& store) {
         TTempFolder::Write(store, "");
         TTempFolder::Write(store + "-wal", "");
         TTempFolder::Write(store + "-shm", std::string(32768, '\0'));
         // SQLite leaves a journal of zeros where it finds it; beside the new store it would stay.
         TTempFolder::Write(store + "-journal", std::string(512, '\0'));
     },
     EStoreOutcome::Fresh},
    {"UsedStore",
     [](const TTempFolder& folder, const std::string& store) {
         const auto made = test::RunProgram("velmora-portal", {"--store", store, "create"}, folder);
         ASSERT_EQ(0, made.Exit) << made.Err;
     },
     EStoreOutcome::Kept},
    {"EmptyFileBesideALog",
     [](const TTempFolder&, const std::string& store) {
         TTempFolder::Write(store, "");
         TTempFolder::Write(store + "-wal", std::string(100, 'x'));
     },
     EStoreOutcome::Refused},
};

void PrintTo(const TStoreFound& found, std::ostream* out) { *out << found.Name; }

class MakeRunStoreFound : public ::testing::TestWithParam<TStoreFound> {};

TEST_P(MakeRunStoreFound, AnEmptyFileCountsAsNoStoreAndAnythingElseIsKept) {
    TTempFolder folder;
    const std::string store = folder.File("root/.local/share/Velmora/Portal/portal.db");
    const std::string ini = folder.File("root/.local/share/Korvex2004/Options/Velmora.ini");
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    GetParam().Prepare(folder, store);
    if (HasFatalFailure()) return;
    const std::string before = TTempFolder::Read(store), wal = TTempFolder::Read(store + "-wal");

    TMakeRun run(folder, {});
    if (GetParam().Outcome == EStoreOutcome::Refused) {
        EXPECT_EQ(1, run.Wait());
        EXPECT_NE(std::string::npos, run.Err().find("make run: move it aside")) << run.Err();
        EXPECT_EQ(before, TTempFolder::Read(store));
        EXPECT_EQ(wal, TTempFolder::Read(store + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(ini));
        return;
    }
    ASSERT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
    run.CloseInput();
    EXPECT_EQ(0, run.Wait()) << run.Err();
    const std::map<std::string, int> counts = KindCounts(folder, store);
    EXPECT_EQ(1, Count(counts, "ULB_Workspace"));
    if (GetParam().Outcome == EStoreOutcome::Fresh) {
        EXPECT_FALSE(std::filesystem::exists(store + "-journal"));
        for (const auto& [kind, expected] : SampleKinds) EXPECT_EQ(expected, Count(counts, kind)) << kind;
        EXPECT_NE(std::string::npos, TTempFolder::Read(ini).find("WorkspaceGUIDs=5EED0800-0000-4000-8000-000000000001"));
    } else {
        for (const auto& [kind, expected] : SampleKinds) EXPECT_EQ(0, Count(counts, kind)) << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, MakeRunStoreFound, ::testing::ValuesIn(StoresFound),
                         [](const auto& info) { return std::string(info.param.Name); });

// What a writer killed while it held a store leaves in one of the files SQLite keeps beside it:
// the write-ahead log and its index after a write, the rollback journal within one.
std::string LeftBesideByAKilledWriter(const TTempFolder& folder, const std::string& suffix) {
    const std::string store = folder.File("killed/portal.db");
    const auto made = test::RunProgram("velmora-portal", {"--store", store, "create"}, folder);
    EXPECT_EQ(0, made.Exit) << made.Err;
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(store.c_str(), &db));
    const std::string change = "INSERT INTO velmora_changes (kind, guid, writer) VALUES ('ULB_Workspace', 'G', 'W')";
    const std::string write = (suffix == "-journal" ? "PRAGMA journal_mode=DELETE; BEGIN; "
                                                    : "PRAGMA wal_autocheckpoint=0; ") + change;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, write.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    const std::string left = TTempFolder::Read(store + suffix);
    sqlite3_close(db);
    std::filesystem::remove_all(folder.File("killed"));
    EXPECT_FALSE(left.empty()) << suffix;
    return left;
}

// Every program that makes a store where none is.
enum class TStoreMaker { PortalCreate, PortalLoad, HostStart, MakeRun };

struct TBesideCase {
    TStoreMaker Maker;
    const char* Suffix;
};

std::string CaseName(const TBesideCase& c) {
    const char* const makers[] = {"PortalCreate", "PortalLoad", "HostStart", "MakeRun"};
    std::string suffix = std::string(c.Suffix).substr(1);
    suffix[0] = char(std::toupper(suffix[0]));
    return std::string(makers[int(c.Maker)]) + "Beside" + suffix;
}

void PrintTo(const TBesideCase& c, std::ostream* out) { *out << CaseName(c); }

// A store moved away (or removed) while a writer held it leaves its log beside its path. A store
// made there took the log as its own: `load` said it had loaded the records, and the next `list`
// found the store damaged. Every program that makes a store where none is refuses, in the library's
// words, naming the file and what to do, and makes nothing; with the file moved aside as told, it
// makes the store.
class NewStoreBesideAnotherStoresFile : public ::testing::TestWithParam<TBesideCase> {};

TEST_P(NewStoreBesideAnotherStoresFile, IsRefusedByEveryProgramInTheSameWordsAndMadeOnceTheFileIsMovedAside) {
    TTempFolder folder;
    test::THostRunner host;
    const TStoreMaker maker = GetParam().Maker;
    const std::string suffix = GetParam().Suffix;
    const std::string root = maker == TStoreMaker::HostStart ? host.Root().Path().string() : folder.File("root");
    const std::string store = root + "/.local/share/Velmora/Portal/portal.db";
    const std::string side = store + suffix;
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    const std::string left = LeftBesideByAKilledWriter(folder, suffix);
    TTempFolder::Write(side, left);

    // The exit code and standard error of a run of the program.
    const auto make = [&]() -> std::pair<int, std::string> {
        switch (maker) {
            case TStoreMaker::PortalCreate: {
                const auto run = test::RunProgram("velmora-portal", {"--store", store, "create"}, folder);
                return {run.Exit, run.Err};
            }
            case TStoreMaker::PortalLoad: {
                const auto run = test::RunProgram(
                    "velmora-portal", {"--store", store, "load", test::FixtureStoreFile("PanelWorkspaces")}, folder);
                return {run.Exit, run.Err};
            }
            case TStoreMaker::HostStart: {
                const test::THostRun run = host.Run("start\nstop\n");
                return {run.ExitCode, run.Errors};
            }
            case TStoreMaker::MakeRun: {
                TMakeRun run(folder, {});
                if (run.WaitFor("run: workspace")) run.CloseInput();
                const int exit = run.Wait();
                return {exit, run.Err()};
            }
        }
        return {-1, "no such program"};
    };
    const std::string said = "The portal store \"" + store + "\" cannot be created: \"" + side +
                             "\" is there, a file SQLite keeps beside a store, left by one that was moved away, removed "
                             "or is open still: a new store would take it as its own. Put that store back, or move it "
                             "aside (for example mv \"" + side + "\" \"" + side + ".old\").";
    const std::string saidBy[] = {"velmora-portal: " + said + "\n", "velmora-portal: " + said + "\n",
                                  "velmora-host: the portal store cannot be opened: " + said + "\n",
                                  "make run: " + said + "\n"};
    const auto [refusedExit, refused] = make();
    EXPECT_EQ(1, refusedExit) << refused;
    EXPECT_NE(std::string::npos, refused.find(saidBy[int(maker)])) << refused;
    // Nothing was made, and the file is as it was: the only one in the folder.
    std::vector<std::string> there;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(store).parent_path()))
        there.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"portal.db" + suffix}, there);
    EXPECT_TRUE(TTempFolder::Read(side) == left);

    std::filesystem::rename(side, side + ".old");
    const auto [madeExit, made] = make();
    ASSERT_EQ(0, madeExit) << made;
    const auto workspaces = test::RunProgram("velmora-portal", {"--store", store, "list", "ULB_Workspace"}, folder);
    EXPECT_EQ(0, workspaces.Exit) << workspaces.Err;
    EXPECT_NE(std::string::npos, workspaces.Out.find("Local Workspace")) << workspaces.Out;
    EXPECT_TRUE(TTempFolder::Read(side + ".old") == left);
}

std::vector<TBesideCase> BesideCases() {
    std::vector<TBesideCase> cases;
    for (TStoreMaker maker : {TStoreMaker::PortalCreate, TStoreMaker::PortalLoad, TStoreMaker::HostStart, TStoreMaker::MakeRun})
        for (const char* suffix : {"-wal", "-shm", "-journal"}) cases.push_back({maker, suffix});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Programs, NewStoreBesideAnotherStoresFile, ::testing::ValuesIn(BesideCases()),
                         [](const auto& info) { return CaseName(info.param); });

// New options are written into a file the run makes for itself and then moved into place: what
// stands at a name beside them that a run could be expected to use (a link, a FIFO, a folder) is
// neither written through nor waited on, and is left as it was.
struct TPlanted {
    const char* Name;
    void (*Plant)(const TTempFolder& folder, const std::string& path);
    bool (*Kept)(const std::string& path);  // the planted thing is still there
};

const TPlanted PlantedBesideTheOptions[] = {
    {"LinkToAFile",
     [](const TTempFolder& folder, const std::string& path) {
         TTempFolder::Write(folder.File("elsewhere"), "not options");
         std::filesystem::create_symlink(folder.File("elsewhere"), path);
     },
     [](const std::string& path) { return std::filesystem::is_symlink(path); }},
    {"Fifo", [](const TTempFolder&, const std::string& path) { ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600)); },
     [](const std::string& path) { return std::filesystem::is_fifo(path); }},
    {"Folder", [](const TTempFolder&, const std::string& path) { std::filesystem::create_directories(path); },
     [](const std::string& path) { return std::filesystem::is_directory(std::filesystem::symlink_status(path)); }},
};

void PrintTo(const TPlanted& planted, std::ostream* out) { *out << planted.Name; }

class MakeRunOptionsBeside : public ::testing::TestWithParam<TPlanted> {};

TEST_P(MakeRunOptionsBeside, AreWrittenIntoAFileOfTheirOwnAndMovedIntoPlace) {
    TTempFolder folder;
    const std::string options = folder.File("root/.local/share/Korvex2004/Options");
    const std::string ini = options + "/Velmora.ini", planted = ini + ".new";
    std::filesystem::create_directories(options);
    GetParam().Plant(folder, planted);
    if (HasFatalFailure()) return;

    TMakeRun run(folder, {});
    ASSERT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
    run.CloseInput();
    EXPECT_EQ(0, run.Wait()) << run.Err();
    EXPECT_FALSE(std::filesystem::is_symlink(ini));
    EXPECT_TRUE(std::filesystem::is_regular_file(ini));
    EXPECT_EQ("5EED0800-0000-4000-8000-000000000001", IniValue(TTempFolder::Read(ini), "WorkspaceGUIDs"));
    EXPECT_TRUE(GetParam().Kept(planted));
    if (std::filesystem::exists(folder.File("elsewhere"))) {
        EXPECT_EQ("not options", TTempFolder::Read(folder.File("elsewhere")));
    }
    // No file of the run's own is left beside the options.
    for (const auto& entry : std::filesystem::directory_iterator(options)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(!name.starts_with("Velmora.ini.") || entry.path() == planted) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Planted, MakeRunOptionsBeside, ::testing::ValuesIn(PlantedBesideTheOptions),
                         [](const auto& info) { return std::string(info.param.Name); });

// Options that cannot be written are named with the reason, and the new store goes with them.
TEST(MakeRun, OptionsThatCannotBeWrittenAreNamedWithTheReason) {
    TTempFolder folder;
    std::filesystem::create_directories(folder.File("root/.local/share"));
    TTempFolder::Write(folder.File("root/.local/share/Korvex2004"), "a file where the options' folder goes");
    TMakeRun run(folder, {});
    EXPECT_EQ(1, run.Wait()) << run.Out();
    EXPECT_NE(std::string::npos, run.Err().find("make run: cannot make the options folder " +
                                                folder.File("root/.local/share/Korvex2004/Options") + ": Not a directory\n"))
        << run.Err();
    const std::string store = folder.File("root/.local/share/Velmora/Portal/portal.db");
    EXPECT_FALSE(std::filesystem::exists(store));
    EXPECT_EQ(std::vector<std::string>{}, BesideTheStore(folder));
    EXPECT_EQ(std::vector<std::string>{}, ProcessesUsing(folder.Path().string()));
}

// The run's log once the host says its window shows, or that it runs headless (no SDL window
// here), or once the build's patience for a minute has passed.
std::string LogOnceTheWindowShows(const std::string& logFile) {
    std::string log;
    WaitUntil(
        [&] {
            log = TTempFolder::Read(logFile);
            return log.find("host shows its window") != std::string::npos || log.find("running headless") != std::string::npos;
        },
        std::chrono::seconds(60));
    return log;
}

// With a display the window shows and the terminal keeps to the head: no line of the host's trace
// (its start, the previews and callbacks while the window paints), which the log holds.
TEST(MakeRun, WithADisplayTheTerminalKeepsToTheHeadAndTheLogHoldsTheTrace) {
    std::string missing;
    if (!test::HasTools({"Xvfb"}, missing)) GTEST_SKIP() << missing << " is missing (tools/setup.sh installs it)";
    TTempFolder folder;
    test::TXvfbServer xvfb(folder, "1024x768x24");
    ASSERT_FALSE(xvfb.Display().empty()) << xvfb.Log();
    const std::string logFile = folder.File("root/.local/state/velmora/run.log");
    std::string log;
    {
        TMakeRun run(folder, {{"DISPLAY", xvfb.Display()},
                          {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.File("no-session-bus")}});
        ASSERT_TRUE(run.WaitFor("run: the host's window shows the panel")) << run.Out() << run.Err();
        // The window is up once the log says so; the host then waits for the person.
        log = LogOnceTheWindowShows(logFile);
        run.Interrupt();
        run.Wait();
        if (log.find("running headless") != std::string::npos) GTEST_SKIP() << "no SDL window here: " << run.Err();
        ASSERT_NE(std::string::npos, log.find("host shows its window")) << log;
        int lines = 0;
        for (char c : run.Out()) lines += c == '\n';
        EXPECT_LE(lines, 24) << run.Out();
        for (const char* trace : {"\nclient ", "\ncallback ", "\npreview ", "\npcb ", "\nhost ", "\nregistry "})
            EXPECT_EQ(std::string::npos, run.Out().find(trace)) << trace << " in " << run.Out();
    }
    log = TTempFolder::Read(logFile);
    for (const char* trace : {"\nclient GetOptionsManager\n", "\ncallback register ", "\npreview ", "\nhost shows its window\n"})
        EXPECT_NE(std::string::npos, log.find(trace)) << trace;
}

// Only a headless run leaves its screen as a picture, beside its log (runs of one build with roots
// of their own keep pictures of their own), and says where. The host takes its picture when the
// set-up script ends; once its window has shown, that is not the screen the person saw, and the
// run leaves none.
TEST(MakeRun, OnlyAHeadlessRunLeavesAPictureOfItsScreen) {
    std::string missing;
    if (!test::HasTools({"Xvfb"}, missing)) GTEST_SKIP() << missing << " is missing (tools/setup.sh installs it)";
    {
        TTempFolder folder;
        const std::string picture = folder.File("root/.local/state/velmora/velmora-run.png");
        TMakeRun run(folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        ASSERT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
        run.CloseInput();
        EXPECT_EQ(0, run.Wait()) << run.Err();
        EXPECT_NE(std::string::npos, run.Out().find("run: the screen is in " + picture + "\n")) << run.Out();
        EXPECT_TRUE(std::filesystem::exists(picture));
        EXPECT_FALSE(std::filesystem::exists(folder.File("build/velmora-run.png")));
    }
    TTempFolder folder;
    const std::string picture = folder.File("root/.local/state/velmora/velmora-run.png");
    test::TXvfbServer xvfb(folder, "1024x768x24");
    ASSERT_FALSE(xvfb.Display().empty()) << xvfb.Log();
    const std::string logFile = folder.File("root/.local/state/velmora/run.log");
    TMakeRun run(folder, {{"DISPLAY", xvfb.Display()}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.File("no-session-bus")}});
    ASSERT_TRUE(run.WaitFor("run: the host's window shows the panel")) << run.Out() << run.Err();
    const std::string log = LogOnceTheWindowShows(logFile);
    if (log.find("running headless") != std::string::npos) GTEST_SKIP() << "no SDL window here: " << run.Err();
    ASSERT_NE(std::string::npos, log.find("host shows its window")) << log;
    // The window goes as the host ends; the run goes on to its end.
    int hosts = 0;
    for (const std::string& pid : ProcessesUsing(folder.Path().string()))
        if (test::ReadProcessFile(std::stoi(pid), "cmdline").find("velmora-host") != std::string::npos) {
            kill(std::stoi(pid), SIGTERM);
            ++hosts;
        }
    ASSERT_EQ(1, hosts);
    run.Wait();
    EXPECT_EQ(std::string::npos, run.Out().find("run: the screen is in")) << run.Out();
    EXPECT_FALSE(std::filesystem::exists(picture));
}

// Headless, the host's clock starts at a fixed date, and the run's server refuses a request dated
// more than a quarter of an hour from its own time: the run gives the host the real date, as its
// window has. Signed in, the Documents tab previews DOC-1's revision A, whose file comes down from
// the run's bucket.
TEST(MakeRun, HeadlessTheHostsRequestsReachTheRunsServer) {
    TTempFolder folder;
    TMakeRun run(folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
    run.Send("sign-in\npump 2000\nselect TopLevelTabs Documents\npump 2000\necho previewed\n");
    ASSERT_TRUE(run.WaitFor("echo previewed")) << run.Out() << run.Err();
    run.CloseInput();
    EXPECT_EQ(0, run.Wait()) << run.Err();
    std::string downloaded;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("root")))
        if (entry.path().filename() == "spec [A].pdf") downloaded = TTempFolder::Read(entry.path().string());
    ASSERT_FALSE(downloaded.empty()) << "no file of revision A came down:\n" << run.Out();
    EXPECT_TRUE(downloaded ==
                TTempFolder::Read(test::SourceDir() + "/tools/run-samples/files/0E370000-0000-4000-8000-000000000002"));
    const std::string requests = TTempFolder::Read(folder.File("root/.local/state/velmora/s3server.log"));
    EXPECT_EQ(std::string::npos, requests.find("\"status\":403")) << requests;
}

// The log never waits on the terminal: with the terminal's side not read (paused with Ctrl+S; here
// a pipe no one reads), run.log gets every line the host prints, in order, and the run's end; the
// terminal gets them too once it is read again.
TEST(MakeRun, TheLogGetsEveryLineWhileTheTerminalIsNotRead) {
    TTempFolder folder;
    TMakeRun run(folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
    // Answers far beyond what the terminal's pipe holds.
    const int count = 3000;
    auto echoed = [](int i) { return "echo line " + std::to_string(i) + " " + std::string(80, 'x'); };
    std::string script;
    for (int i = 0; i < count; ++i) script += "echo \"" + echoed(i).substr(5) + "\"\n";
    run.Send(script);
    run.CloseInput();
    const std::string logFile = folder.File("root/.local/state/velmora/run.log");
    std::string log;
    WaitUntil([&] { return (log = TTempFolder::Read(logFile)).find("\nhost exits ") != std::string::npos; },
              std::chrono::seconds(60));
    ASSERT_NE(std::string::npos, log.find("\nhost exits 0\n")) << "the log stopped at " << log.size() << " bytes";
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        at = log.find("\n" + echoed(i) + "\n", at);
        ASSERT_NE(std::string::npos, at) << "line " << i << " is not in the log, or not in its place";
    }
    // Read again, the terminal shows the answers and the run ends.
    EXPECT_TRUE(run.WaitFor("\n" + echoed(count - 1) + "\n")) << run.Out();
    EXPECT_EQ(0, run.Wait()) << run.Err();
}

TEST(MakeRun, CtrlCLeavesNoServerBehind) {
    TTempFolder folder;
    TMakeRun run(folder, {});
    ASSERT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
    const int pid = ServerPid(run);
    ASSERT_TRUE(Running(pid));
    run.Interrupt();
    EXPECT_NE(0, run.Wait());
    // The server has the interrupt too and ends by itself; on a busy machine that may come a
    // moment after the script has ended.
    WaitUntil([&] { return !Running(pid); }, std::chrono::seconds(10));
    EXPECT_FALSE(Running(pid));
    EXPECT_EQ(std::vector<std::string>{}, ProcessesUsing(folder.Path().string()));
}

// A second run on a root whose run goes on finds the S3 data folder held by that run's server. It
// says so in a person's words: the command that starts a second host on the first run's server, and
// how to give a run a folder of its own; nothing of the server's own options (--directory). The
// command it gives works beside the first run, which goes on.
TEST(MakeRun, ASecondRunOnOneRootSaysHowToWorkBesideTheFirst) {
    TTempFolder folder, secondFolder;
    const std::map<std::string, std::string> headless{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    TMakeRun first(folder, headless);
    ASSERT_TRUE(first.WaitFor("run: workspace")) << first.Out() << first.Err();
    const int pid = ServerPid(first);

    std::map<std::string, std::string> sameRoot = headless;
    sameRoot["VELMORA_ROOT"] = folder.File("root");
    TMakeRun second(secondFolder, sameRoot);
    EXPECT_EQ(1, second.Wait());
    const std::string said = second.Err();
    const std::string script = folder.File("root/.local/state/velmora/run-script.txt");
    for (const std::string& part :
         {"make run: the local S3 server did not start: the S3 data folder " + folder.File("root/.local/share/Velmora/S3") +
              " is in use by the server with process id " + std::to_string(pid) + " on port ",
          std::string("and another make run started it. To work beside that run, start a second host on its server"),
          "VELMORA_ROOT=" + folder.File("root") + " " + secondFolder.File("build/bin") + "/velmora-host --headless --script " + script +
              " --script - --interactive (see \"A second host beside a run\" in docs/running.md)",
          std::string("for a run of its own, give it another folder: VELMORA_ROOT=/another/folder make run")}) {
        EXPECT_NE(std::string::npos, said.find(part)) << part << "\nin: " << said;
    }
    EXPECT_EQ(std::string::npos, said.find("--directory")) << said;
    EXPECT_TRUE(Running(pid));

    // The command as given, its input a line of its own.
    const size_t from = said.find("VELMORA_ROOT="), to = said.find(" (see ", from);
    ASSERT_NE(std::string::npos, to) << said;
    TTempFolder hostFolder;
    const test::TProgramRun host = test::RunCommandIn(
        {"/bin/sh", "-c", "echo 'echo beside' | " + said.substr(from, to - from)}, hostFolder, environ,
        std::chrono::milliseconds(60000));
    EXPECT_EQ(0, host.Exit) << host.Out << host.Err;
    // On the first run's server, set up as that run's host was, then taking its own lines.
    const size_t port = said.find(" on port ");
    ASSERT_NE(std::string::npos, port) << said;
    const std::string endpoint = "\"http://127.0.0.1:" + std::to_string(std::stoi(said.substr(port + 9))) + "\"";
    EXPECT_NE(std::string::npos, host.Out.find("RestEndpoint=" + endpoint)) << host.Out;
    EXPECT_LT(host.Out.find("\necho run: set up\n"), host.Out.find("\necho beside\n")) << host.Out;
    EXPECT_NE(std::string::npos, host.Out.find("\necho beside\n")) << host.Out;

    first.CloseInput();
    EXPECT_EQ(0, first.Wait()) << first.Err();
}

// The moments two runs on one root can meet: started at once on a root that has nothing yet (each
// makes a key pair and a store), the second started while the first sets up (its server listens,
// its store is being made), the same with the first held there until the second has ended (a slow
// set-up: it has not yet written the set-up a second host starts on), and the second started once
// the first takes commands.
enum class TMeeting { AtOnce, WhileTheFirstSetsUp, WhileTheFirstIsHeldInItsSetUp, OnceTheFirstTakesCommands };
struct TTogether {
    const char* Name;
    TMeeting Meeting;
};
void PrintTo(const TTogether& meeting, std::ostream* out) { *out << meeting.Name; }
const TTogether Meetings[] = {
    {"AtOnce", TMeeting::AtOnce},
    {"WhileTheFirstSetsUp", TMeeting::WhileTheFirstSetsUp},
    {"WhileTheFirstIsHeldInItsSetUp", TMeeting::WhileTheFirstIsHeldInItsSetUp},
    {"OnceTheFirstTakesCommands", TMeeting::OnceTheFirstTakesCommands},
};
class MakeRunTogether : public ::testing::TestWithParam<TTogether> {};

// Of two runs on one root, the one whose server finds the S3 data folder held by the other's stops
// before its host starts, in the run's words (never the server's own --directory); the other goes
// on unharmed: its server keeps its own output (a run reading the other's server would take its
// address, or find its own line cut away) and the key pair it read (the pair both runs made, only
// one moved in), its log is its own, its host's requests reach the bucket, and it ends as asked.
TEST_P(MakeRunTogether, TheRunThatFindsTheFolderHeldStopsBeforeItsHostAndTheOtherGoesOn) {
    const TMeeting meeting = GetParam().Meeting;
    TTempFolder folder, secondFolder;
    const std::map<std::string, std::string> sameRoot{
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"VELMORA_ROOT", folder.File("root")}};
    const std::string ready = "run: set up; the host takes commands now";
    auto first = std::make_unique<TMakeRun>(folder, sameRoot);
    if (meeting == TMeeting::WhileTheFirstSetsUp || meeting == TMeeting::WhileTheFirstIsHeldInItsSetUp) {
        // The holder's words in the folder's lock file name its port once it listens.
        const std::string lock = folder.File("root/.local/share/Velmora/S3/.s3server.lock");
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string words = TTempFolder::Read(lock);
                return words.find("\"port\":") != std::string::npos && words.find("\"port\":null") == std::string::npos;
            },
            std::chrono::seconds(60)))
            << first->Out() << first->Err();
    } else if (meeting == TMeeting::OnceTheFirstTakesCommands) {
        ASSERT_TRUE(first->WaitFor(ready)) << first->Out() << first->Err();
    }
    const bool holdTheFirst = meeting == TMeeting::WhileTheFirstIsHeldInItsSetUp;
    if (holdTheFirst) first->Signal(SIGSTOP);
    auto second = std::make_unique<TMakeRun>(secondFolder, sameRoot);
    if (holdTheFirst) {
        second->CloseInput();
        second->WaitWithin(std::chrono::milliseconds(60000));
        first->Signal(SIGCONT);
    }

    // The one that goes on says it takes commands; the output of the other ends without it.
    const bool firstGoesOn = first->WaitFor(ready);
    TMakeRun& on = firstGoesOn ? *first : *second;
    TMakeRun& stopped = firstGoesOn ? *second : *first;
    if (meeting != TMeeting::AtOnce) {
        EXPECT_TRUE(firstGoesOn) << "the first run's server holds the folder";
    }
    ASSERT_TRUE(on.WaitFor(ready)) << "first:\n" << first->Out() << first->Err() << "\nsecond:\n" << second->Out() << second->Err();
    const int pid = ServerPid(on);
    ASSERT_TRUE(Running(pid)) << on.Out();

    // A run that went on anyway would take commands from its input until it ends.
    stopped.CloseInput();
    EXPECT_EQ(1, stopped.WaitWithin(std::chrono::milliseconds(60000))) << stopped.Out() << stopped.Err();
    const std::string said = stopped.Err();
    const std::string held = "make run: the local S3 server did not start: the S3 data folder " +
                             folder.File("root/.local/share/Velmora/S3") + " is in use by the server with process id " +
                             std::to_string(pid);
    EXPECT_EQ(0u, said.find(held)) << said;
    // The holder is named as the other run's, never as a server to stop: while that run sets up,
    // the words say when to ask again how to work beside it.
    EXPECT_NE(std::string::npos, said.find(", and another make run started it")) << said;
    EXPECT_EQ(std::string::npos, said.find("stop that server")) << said;
    if (meeting != TMeeting::OnceTheFirstTakesCommands && said.find("To work beside that run") == std::string::npos) {
        EXPECT_NE(std::string::npos, said.find("which is still setting up: once it says it takes commands, make run again "
                                               "to be told how to work beside it"))
            << said;
    }
    EXPECT_NE(std::string::npos, said.find(" another folder: VELMORA_ROOT=/another/folder make run")) << said;
    EXPECT_EQ(std::string::npos, said.find("--directory")) << said;
    // Stopped before its head: it started no host, and said nothing of a server of its own.
    EXPECT_EQ(std::string::npos, stopped.Out().find("Velmora: the host stand-in")) << stopped.Out();
    EXPECT_EQ(std::string::npos, stopped.Out().find("run: S3 server")) << stopped.Out();

    // The other's host reaches the bucket with the key pair its server holds.
    EXPECT_TRUE(Running(pid));
    on.Send("sign-in\npump 2000\nselect TopLevelTabs Documents\npump 2000\necho previewed\n");
    ASSERT_TRUE(on.WaitFor("echo previewed")) << on.Out() << on.Err();
    on.CloseInput();
    EXPECT_EQ(0, on.Wait()) << on.Err();
    EXPECT_EQ(std::string::npos, on.Out().find("the local S3 server ended")) << on.Out();
    std::string downloaded;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("root")))
        if (entry.path().filename() == "spec [A].pdf") downloaded = TTempFolder::Read(entry.path().string());
    EXPECT_TRUE(downloaded ==
                TTempFolder::Read(test::SourceDir() + "/tools/run-samples/files/0E370000-0000-4000-8000-000000000002"))
        << "revision A's file did not come down whole:\n" << on.Out();
    const std::string requests = TTempFolder::Read(folder.File("root/.local/state/velmora/s3server.log"));
    EXPECT_EQ(std::string::npos, requests.find("\"status\":403")) << requests;
    // The log is the one run's, begun once, with every line of its host.
    const std::string log = TTempFolder::Read(folder.File("root/.local/state/velmora/run.log"));
    const size_t begun = log.find("run: S3 server http://127.0.0.1:");
    EXPECT_NE(std::string::npos, log.find("(pid " + std::to_string(pid) + ")", begun)) << log;
    EXPECT_EQ(std::string::npos, log.find("run: S3 server", begun + 1)) << log;
    EXPECT_NE(std::string::npos, log.find("\necho previewed\n")) << log;
    EXPECT_NE(std::string::npos, log.find("\nhost exits 0\n")) << log;

    // Nothing of either run is left: no process, no key pair or store of the one that stopped, no
    // file of a server's output.
    WaitUntil([&] { return ProcessesUsing(folder.Path().string()).empty(); }, std::chrono::seconds(10));
    EXPECT_EQ(std::vector<std::string>{}, ProcessesUsing(folder.Path().string()));
    std::vector<std::string> left;
    for (const char* kept : {"root/.local/share/Velmora", "root/.local/state/velmora"})
        for (const auto& entry : std::filesystem::directory_iterator(folder.File(kept))) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("s3-keys.") || name.find("s3server.out") != std::string::npos) left.push_back(name);
        }
    for (const std::string& name : BesideTheStore(folder))
        if (name.starts_with(".portal.db.run-")) left.push_back(name);
    EXPECT_EQ(std::vector<std::string>{}, left);
}
INSTANTIATE_TEST_SUITE_P(Together, MakeRunTogether, ::testing::ValuesIn(Meetings),
                         [](const ::testing::TestParamInfo<TTogether>& info) { return std::string(info.param.Name); });

// A socket that holds a loopback port for as long as it lives.
class TTakenPort {
public:
    TTakenPort() {
        FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(FSocket, 1) != 0 ||
            getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot hold a loopback port");
        FPort = ntohs(address.sin_port);
    }
    ~TTakenPort() { close(FSocket); }
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

struct TBadSetting {
    const char* Name;
    // Prepares the folder; answers the settings of the run.
    std::map<std::string, std::string> (*Prepare)(const TTempFolder& folder);
    const char* Message;  // what the error names
};

std::string KeysFile(const TTempFolder& folder, mode_t mode) {
    const std::string file = folder.File("keys");
    TTempFolder::Write(file, "AccessKeyId=ID\nSecretKey=secret\n");
    chmod(file.c_str(), mode);
    return file;
}

const TBadSetting BadSettings[] = {
    {"KeysReadableByOthers",
     [](const TTempFolder& f) { return std::map<std::string, std::string>{{"VELMORA_S3_KEYS", KeysFile(f, 0644)}}; },
     "may be read by others (mode 644); chmod 600"},
    {"KeysUnreadable",
     [](const TTempFolder& f) { return std::map<std::string, std::string>{{"VELMORA_S3_KEYS", KeysFile(f, 0200)}}; },
     "is not readable (mode 200); chmod 600"},
    {"DataFolderNotWritable",
     [](const TTempFolder& f) {
         TTempFolder::Write(f.File("a-file"), "");
         return std::map<std::string, std::string>{{"VELMORA_S3_DATA", f.File("a-file/S3")}};
     },
     "is not writable"},
    {"NodeMissing",
     [](const TTempFolder& f) { return std::map<std::string, std::string>{{"VELMORA_NODE", f.File("no/node")}}; },
     "Node.js"},
};

void PrintTo(const TBadSetting& setting, std::ostream* out) { *out << setting.Name; }

class MakeRunBadSetting : public ::testing::TestWithParam<TBadSetting> {};

TEST_P(MakeRunBadSetting, SaysWhatToFixAndLeavesNothingRunning) {
    TTempFolder folder;
    TMakeRun run(folder, GetParam().Prepare(folder));
    EXPECT_EQ(1, run.Wait());
    EXPECT_NE(std::string::npos, run.Err().find(GetParam().Message)) << run.Err();
    EXPECT_EQ(0u, run.Err().find("make run: ")) << run.Err();
    EXPECT_EQ(std::vector<std::string>{}, ProcessesUsing(folder.Path().string()));
}

INSTANTIATE_TEST_SUITE_P(Settings, MakeRunBadSetting, ::testing::ValuesIn(BadSettings),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MakeRun, APortTakenIsNamedAndNothingIsLeftRunning) {
    TTempFolder folder;
    TTakenPort taken;
    TMakeRun run(folder, {{"VELMORA_S3_PORT", std::to_string(taken.Port())}});
    EXPECT_EQ(1, run.Wait());
    EXPECT_NE(std::string::npos, run.Err().find("port " + std::to_string(taken.Port()) + " on 127.0.0.1 is taken"))
        << run.Err();
    EXPECT_EQ(std::vector<std::string>{}, ProcessesUsing(folder.Path().string()));
}

// What a run that went to its end leaves for the next: the objects of the bucket (key, size and
// ETag: the same content under the same name) and the workspace the options activate and focus.
struct TSamplesLeft {
    std::string Objects;
    std::string Activated, Focused;
    std::map<std::string, int> Kinds;
};

TSamplesLeft RunToTheEnd(const TTempFolder& folder) {
    TSamplesLeft left;
    TMakeRun run(folder, {});
    EXPECT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
    std::vector<std::string> list = S3Settings(run);
    EXPECT_FALSE(list.empty()) << run.Out();
    list.push_back("list");
    const auto listed = test::RunProgram("velmora-s3", list, folder);
    EXPECT_EQ(0, listed.Exit) << listed.Err;
    std::istringstream lines(listed.Out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
        if (columns.size() == 4) left.Objects += columns[0] + " " + columns[1] + " " + columns[3] + "\n";
        else ADD_FAILURE() << "a listing line of " << columns.size() << " columns: " << line;
    }
    run.CloseInput();
    EXPECT_EQ(0, run.Wait()) << run.Err();
    const std::string ini = TTempFolder::Read(folder.File("root/.local/share/Korvex2004/Options/Velmora.ini"));
    left.Activated = IniValue(ini, "WorkspaceGUIDs");
    left.Focused = IniValue(ini, "FocusedWorkspaceGUID");
    left.Kinds = KindCounts(folder, folder.File("root/.local/share/Velmora/Portal/portal.db"));
    return left;
}

// A first run cut short before its samples were whole, then a run that goes well.
struct TCutShort {
    const char* Name;
    // Prepares the folder; answers the settings of the first run, given a port that is taken.
    std::map<std::string, std::string> (*Prepare)(const TTempFolder& folder, int takenPort);
    const char* Message;  // what the first run's error names; none: the person's Ctrl+C ends it
    // Instead of Ctrl+C, a KILL of run.sh, which runs no trap: the run's folder of its new store
    // stays, and the next run takes it away.
    bool Killed = false;
};

const TCutShort CutShortRuns[] = {
    {"PortTaken",
     [](const TTempFolder&, int takenPort) {
         return std::map<std::string, std::string>{{"VELMORA_S3_PORT", std::to_string(takenPort)}};
     },
     "is taken"},
    // The server starts, but with keys of its own: the sample files' puts are refused.
    {"SampleFilesRefused",
     [](const TTempFolder& f, int) {
         const std::string other = f.File("other-keys");
         TTempFolder::Write(other, "AccessKeyId=OTHERKEY0000000000000\nSecretKey=other-secret\n");
         chmod(other.c_str(), 0600);
         const std::string node = f.File("node-with-other-keys");
         TTempFolder::Write(node, "#!/bin/bash\n"
                                  "args=()\n"
                                  "while [ $# -gt 0 ]; do\n"
                                  "    if [ \"$1\" = --keys-file ]; then args+=(\"$1\" '" + other + "'); shift 2\n"
                                  "    else args+=(\"$1\"); shift; fi\n"
                                  "done\n"
                                  "exec node \"${args[@]}\"\n");
         chmod(node.c_str(), 0700);
         return std::map<std::string, std::string>{{"VELMORA_NODE", node}};
     },
     "cannot store the sample file"},
    // A server a signal ends before it says anything (its output past a file-size limit): the run
    // names the signal, where it said only that the server said nothing.
    {"ServerKilledAsItStarts",
     [](const TTempFolder& f, int) {
         const std::string node = f.File("node-killed-at-once");
         TTempFolder::Write(node, "#!/bin/bash\nulimit -c 0\nkill -XFSZ $$\n");
         chmod(node.c_str(), 0700);
         return std::map<std::string, std::string>{{"VELMORA_NODE", node}};
     },
     "make run: the local S3 server did not start: it was killed by SIGXFSZ; it said: nothing"},
    // A server that never answers: Ctrl+C while the run waits for it.
    {"InterruptedWhileTheServerStarts",
     [](const TTempFolder& f, int) {
         const std::string node = f.File("node-that-never-answers");
         TTempFolder::Write(node, "#!/bin/bash\nexec sleep 60\n");
         chmod(node.c_str(), 0700);
         return std::map<std::string, std::string>{{"VELMORA_NODE", node}};
     },
     nullptr},
    {"KilledWhileTheServerStarts",
     [](const TTempFolder& f, int) {
         const std::string node = f.File("node-that-never-answers");
         TTempFolder::Write(node, "#!/bin/bash\nexec sleep 60\n");
         chmod(node.c_str(), 0700);
         return std::map<std::string, std::string>{{"VELMORA_NODE", node}};
     },
     nullptr, true},
};

void PrintTo(const TCutShort& cut, std::ostream* out) { *out << cut.Name; }

class MakeRunCutShort : public ::testing::TestWithParam<TCutShort> {};

// The samples are made whole or not at all: whatever stopped the first run, the next ends with
// what a first run that went well leaves.
TEST_P(MakeRunCutShort, TheNextRunMakesTheSamplesWhole) {
    static const TSamplesLeft wellMade = [] {
        TTempFolder folder;
        return RunToTheEnd(folder);
    }();
    ASSERT_NE(std::string::npos, ("\n" + wellMade.Objects).find("\n0E370000-0000-4000-8000-000000000002 "))
        << wellMade.Objects;
    ASSERT_EQ("5EED0800-0000-4000-8000-000000000001", wellMade.Activated);

    TTempFolder folder;
    {
        TTakenPort taken;
        TMakeRun first(folder, GetParam().Prepare(folder, taken.Port()));
        if (GetParam().Message) {
            EXPECT_EQ(1, first.Wait());
            EXPECT_NE(std::string::npos, first.Err().find(GetParam().Message)) << first.Err();
        } else {
            // The account is being given (its error file made): the records are loaded by now.
            const std::string given = folder.File("root/.local/state/velmora/portal.err");
            WaitUntil([&] { return std::filesystem::exists(given); }, std::chrono::seconds(60));
            ASSERT_TRUE(std::filesystem::exists(given)) << first.Err();
            // A write the interrupt cuts short leaves its journal beside the store it makes.
            const std::vector<std::string> making = BesideTheStore(folder);
            ASSERT_EQ(1u, making.size()) << first.Err();
            ASSERT_EQ(0u, making[0].find(".portal.db.run-")) << making[0];
            TTempFolder::Write(folder.File("root/.local/share/Velmora/Portal/" + making[0] + "/portal.db-journal"), "");
            if (GetParam().Killed) {
                first.Signal(SIGKILL);
                EXPECT_EQ(128 + SIGKILL, first.Wait()) << first.Err();
            } else {
                first.Interrupt();
                EXPECT_EQ(130, first.Wait()) << first.Err();
            }
        }
        // (What the killed run started gets TERM from the kernel, and ends on its own.)
        if (GetParam().Killed) WaitUntil([&] { return ProcessesUsing(folder.Path().string()).empty(); }, std::chrono::seconds(30));
        EXPECT_EQ(std::vector<std::string>{}, ProcessesUsing(folder.Path().string()));
        if (GetParam().Killed) {
            // Left by the run that no trap ran for, as a killed making leaves its folder.
            const std::vector<std::string> left = BesideTheStore(folder);
            ASSERT_EQ(1u, left.size());
            EXPECT_EQ(0u, left[0].find(".portal.db.run-")) << left[0];
        } else {
            // Nothing of the new store is left.
            EXPECT_EQ(std::vector<std::string>{}, BesideTheStore(folder));
        }
    }
    const TSamplesLeft left = RunToTheEnd(folder);
    EXPECT_EQ(wellMade.Objects, left.Objects);
    EXPECT_EQ(wellMade.Activated, left.Activated);
    EXPECT_EQ(wellMade.Focused, left.Focused);
    EXPECT_EQ(wellMade.Kinds, left.Kinds);
    // Nothing of the cut run is left beside the store.
    EXPECT_EQ(std::vector<std::string>{}, BesideTheStore(folder));
}

INSTANTIATE_TEST_SUITE_P(FirstRuns, MakeRunCutShort, ::testing::ValuesIn(CutShortRuns),
                         [](const auto& info) { return std::string(info.param.Name); });

// Long enough for a whole run on a busy machine; a run that never ends fails here.
constexpr std::chrono::seconds RunDeadline = std::chrono::seconds(90);

const std::string RunLog = "root/.local/state/velmora/run.log";

// Waits until the run's log holds `text` (true), or 60 seconds pass.
bool LogHolds(const TTempFolder& folder, const std::string& text) {
    return WaitUntil([&] { return TTempFolder::Read(folder.File(RunLog)).find(text) != std::string::npos; },
                     std::chrono::seconds(60));
}

// The descriptors a launcher or a service may leave closed.
struct TClosed {
    const char* Name;
    TStandard Given;
};

const TClosed ClosedDescriptors[] = {
    {"Input", {TGiven::Closed, TGiven::Open, TGiven::Open}},
    {"Output", {TGiven::Open, TGiven::Closed, TGiven::Open}},
    {"Error", {TGiven::Open, TGiven::Open, TGiven::Closed}},
    {"InputAndOutput", {TGiven::Closed, TGiven::Closed, TGiven::Open}},
    {"InputAndError", {TGiven::Closed, TGiven::Open, TGiven::Closed}},
    {"OutputAndError", {TGiven::Open, TGiven::Closed, TGiven::Closed}},
    {"All", {TGiven::Closed, TGiven::Closed, TGiven::Closed}},
};

void PrintTo(const TClosed& closed, std::ostream* out) { *out << closed.Name; }

class MakeRunClosed : public ::testing::TestWithParam<TClosed> {};

// A closed descriptor reads or writes nothing: the run goes to its end, the host's own lines in its
// log (never the run's errors fed back into it), and leaves nothing running.
TEST_P(MakeRunClosed, RunsToItsEndAndLeavesNothingRunning) {
    const TStandard given = GetParam().Given;
    TTempFolder folder;
    TMakeRun run(folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, given);
    run.CloseInput();
    EXPECT_EQ(0, run.WaitWithin(RunDeadline)) << run.Err();
    EXPECT_EQ(std::vector<std::string>{}, run.Left());
    const std::string log = TTempFolder::Read(folder.File(RunLog));
    EXPECT_NE(std::string::npos, log.find("\nhost exits 0\n")) << log.substr(0, 4000);
    EXPECT_LT(log.size(), 1u << 20);
    EXPECT_EQ(std::string::npos, log.find("Bad file descriptor")) << log.substr(0, 4000);
    // The picture is the run's own, beside its log.
    EXPECT_NE(std::string::npos,
              log.find("\nrun: the screen is in " + folder.File("root/.local/state/velmora/velmora-run.png") + "\n"))
        << log.substr(0, 4000);
    if (given.Err == TGiven::Open) {
        EXPECT_EQ("", run.Err());
    }
    if (given.Out == TGiven::Open) {
        EXPECT_NE(std::string::npos, run.Out().find("\nrun: the screen is in ")) << run.Out();
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, MakeRunClosed, ::testing::ValuesIn(ClosedDescriptors),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TUnwritable {
    const char* Name;
    TGiven Out;
    const char* Reason;
};

const TUnwritable UnwritableOutputs[] = {
    {"Full", TGiven::Full, "No space left on device"},
    {"ReaderGone", TGiven::ReaderGone, "no one reads it"},
};

void PrintTo(const TUnwritable& output, std::ostream* out) { *out << output.Name; }

class MakeRunUnwritable : public ::testing::TestWithParam<TUnwritable> {};

// Output that takes nothing ends the run before the host starts, saying so, and the last run's log
// stays as it was.
TEST_P(MakeRunUnwritable, EndsSayingSoAndKeepsTheLastLog) {
    TTempFolder folder;
    std::filesystem::create_directories(folder.File("root/.local/state/velmora"));
    TTempFolder::Write(folder.File(RunLog), "the last run's log\n");
    TMakeRun run(folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {TGiven::Open, GetParam().Out, TGiven::Open});
    EXPECT_EQ(1, run.WaitWithin(RunDeadline)) << run.Err();
    EXPECT_EQ("make run: cannot write on standard output: " + std::string(GetParam().Reason) + "\n", run.Err());
    EXPECT_EQ("the last run's log\n", TTempFolder::Read(folder.File(RunLog)));
    EXPECT_EQ(std::vector<std::string>{}, run.Left());
}

INSTANTIATE_TEST_SUITE_P(Outputs, MakeRunUnwritable, ::testing::ValuesIn(UnwritableOutputs),
                         [](const auto& info) { return std::string(info.param.Name); });

// Headless, the terminal is told once when the host takes what is typed: after the head, once the
// host has logged the end of its set-up, and before any typed line's answer; a typed line that
// reads as the set-up's mark is an answer like any other.
TEST(MakeRun, HeadlessTheTerminalIsToldOnceWhenTheHostTakesCommands) {
    const std::string ready = "run: set up; the host takes commands now\n";
    TTempFolder folder;
    TMakeRun run(folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    run.Send("echo \"run: set up\"\necho \"typed\"\n");
    ASSERT_TRUE(run.WaitFor(ready)) << run.Out() << run.Err();
    EXPECT_NE(std::string::npos, TTempFolder::Read(folder.File(RunLog)).find("\necho run: set up\n"));
    run.CloseInput();
    EXPECT_EQ(0, run.WaitWithin(RunDeadline)) << run.Err();
    const std::string& out = run.Out();
    const size_t told = out.find(ready);
    EXPECT_EQ(told, out.rfind(ready)) << out;
    EXPECT_LT(out.find("run: S3 server"), told) << out;
    const size_t mark = out.find("\necho run: set up\n");
    EXPECT_LT(told, mark) << out;
    EXPECT_NE(std::string::npos, mark) << out;
    EXPECT_LT(mark, out.find("\necho typed\n")) << out;
    EXPECT_NE(std::string::npos, out.find("\necho typed\n")) << out;
}

class MakeRunSignalled : public ::testing::TestWithParam<int> {};

// run.sh alone told to end (kill PID), while the host waits for a line: the run ends at once with
// everything it started, the host, the readers of its output and their followers included.
TEST_P(MakeRunSignalled, EndsWithEverythingItStarted) {
    TTempFolder folder;
    TMakeRun run(folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(LogHolds(folder, "\necho run: set up\n")) << run.Err();
    run.Signal(GetParam());
    EXPECT_EQ(128 + GetParam(), run.WaitWithin(RunDeadline)) << run.Err();
    EXPECT_EQ(std::vector<std::string>{}, run.Left());
}

INSTANTIATE_TEST_SUITE_P(Signals, MakeRunSignalled, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "TERM" : info.param == SIGINT ? "INT" : "HUP");
                         });

// run.sh as a person starts it: typed into an interactive shell at a terminal of the test's own (a
// pseudo-terminal, the controlling terminal of the session the shell leads). The run is the
// shell's foreground job: keys typed reach it through the terminal (Ctrl+C, Ctrl+\, Ctrl+Z,
// Ctrl+D), the shell stops and continues it, and the shell's prompt tells its exit code. Whatever
// of the session runs beside the shell is the run's, whatever its name.
class TRunAtTerminal {
public:
    // COMMAND runs the run, with {run.sh} and {build} in it for the script's and the build folder's
    // paths (quoted).
    TRunAtTerminal(const TTempFolder& folder, std::map<std::string, std::string> settings,
                   std::string command = "bash {run.sh} {build}")
        : FLog(folder.File(RunLog)), FFolder(folder.Path().string()) {
        FTerminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FTerminal < 0 || grantpt(FTerminal) != 0 || unlockpt(FTerminal) != 0) return;
        const std::string side = ptsname(FTerminal);
        // A shell as plain as can be: no start-up files, no line editing, no history file, and a
        // prompt that says the last command's exit code.
        settings["PS1"] = std::string(Prompt) + "$?] ";
        settings["HISTFILE"] = "";
        settings["TERM"] = "dumb";
        std::vector<std::string> entries;
        // Nor the settings of a make that runs the tests, for the make typed here.
        for (std::string& entry : RunEnvironment(folder, settings))
            if (!entry.starts_with("BASH_ENV=") && !entry.starts_with("ENV=") && !entry.starts_with("PROMPT_COMMAND=") &&
                !entry.starts_with("MAKEFLAGS=") && !entry.starts_with("MFLAGS=") && !entry.starts_with("MAKELEVEL=") &&
                !entry.starts_with("GNUMAKEFLAGS=") && !entry.starts_with("JOBS="))
                entries.push_back(std::move(entry));
        std::vector<char*> envp;
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened by the leader of a new session, the terminal becomes its controlling terminal.
        posix_spawn_file_actions_addopen(&actions, 0, side.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
            sigaddset(&defaults, signal);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        std::string bash = "/bin/bash", norc = "--norc", noprofile = "--noprofile", noediting = "--noediting",
                    interactive = "-i";
        char* argv[] = {bash.data(), norc.data(), noprofile.data(), noediting.data(), interactive.data(), nullptr};
        if (posix_spawn(&FShell, argv[0], &actions, &attributes, argv, envp.data()) != 0) FShell = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (FShell <= 0 || Ended() != 0) return;
        const std::pair<const char*, std::string> paths[] = {{"{run.sh}", test::SourceDir() + "/tools/run.sh"},
                                                            {"{build}", BuildFolder(folder)},
                                                            {"{source}", test::SourceDir()}};
        for (const auto& [name, path] : paths)
            for (size_t at; (at = command.find(name)) != std::string::npos;)
                command.replace(at, std::strlen(name), "'" + path + "'");
        Type(command + "\n");
        FStarted = true;
    }
    ~TRunAtTerminal() {
        // Whatever is left, the shell last; by pid.
        for (const TProcess& process : Session()) kill(process.Pid, SIGKILL);
        if (FShell > 0) {
            kill(FShell, SIGKILL);
            int status = 0;
            waitpid(FShell, &status, 0);
        }
        if (FTerminal >= 0) close(FTerminal);
    }

    // Whether the shell came up and was given the run's command.
    bool Started() const { return FStarted; }
    void Type(const std::string& keys) {
        ASSERT_EQ(ssize_t(keys.size()), write(FTerminal, keys.data(), keys.size()));
    }
    // Reads the terminal until `done` holds (true) or 60 seconds pass (false).
    template <typename TDone>
    bool Until(TDone done) {
        const auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(60));
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            pollfd p{FTerminal, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = read(FTerminal, buffer, sizeof buffer);
                if (n > 0) FSeen.append(buffer, size_t(n));
                // Every side of the terminal closed: nothing more comes.
                else if (!(n < 0 && errno == EINTR) && !done()) return false;
            }
        }
        return true;
    }
    // Until the terminal shows `text` after the shell's last prompt.
    bool WaitFor(const std::string& text) {
        return Until([&] { return FSeen.find(text, FFrom) != std::string::npos; });
    }
    // The exit code the shell's next prompt tells (-1 when none comes).
    int Ended() {
        size_t at = std::string::npos;
        const auto prompted = [&] {
            at = FSeen.find(Prompt, FFrom);
            return at != std::string::npos && FSeen.find("] ", at) != std::string::npos;
        };
        if (!Until(prompted)) return -1;
        at += std::strlen(Prompt);
        FFrom = FSeen.find("] ", at) + 2;
        return std::atoi(FSeen.substr(at).c_str());
    }
    // run.sh: the shell's child (its job's leader).
    pid_t Run() {
        std::vector<TProcess> run;
        Until([&] {
            run = RunningProcesses([this](const TProcess& p) { return p.Parent == FShell; });
            return !run.empty();
        });
        return run.empty() ? -1 : run.front().Pid;
    }
    // Signal to run.sh alone (`kill PID`), or to its job's group (`kill -- -PID`).
    void SignalRun(int signal) { kill(Run(), signal); }
    void SignalJob(int signal) { kill(-Run(), signal); }
    // Until every process of the stopped job has stopped. A person types after that; a test can be
    // faster: a process of the job that was blocked in a read of the terminal and has not run since
    // the stop key takes what is typed next (the terminal hands it queued input before the stop),
    // and the shell never sees it.
    bool JobStopped() {
        return Until([&] {
            const std::vector<TProcess> job = Session();
            return !job.empty() && std::all_of(job.begin(), job.end(), [](const TProcess& p) { return p.State == 'T'; });
        });
    }
    // What of the session still runs beside the shell once it settled: what a run that ended left.
    std::vector<std::string> Left() {
        std::vector<TProcess> left;
        Until([&] { return (left = Session()).empty(); });
        return Commands(left);
    }
    const std::string& Seen() const { return FSeen; }
    // Where the terminal's text after the shell's last prompt begins.
    size_t Mark() const { return FFrom; }
    // The run's log.
    std::string Log() const { return TTempFolder::Read(FLog); }
    // A file of the test's folder.
    std::string File(const std::string& name) const { return FFolder + "/" + name; }
    // The host of the run (-1 when none runs).
    int Host() {
        for (const TProcess& process : Session())
            if (RunWords(process.Command).front().ends_with("/velmora-host")) return process.Pid;
        return -1;
    }
    // The S3 server of the run, as its log names it (-1 before).
    int Server() const {
        const std::string log = Log();
        const size_t at = log.find("run: S3 server ");
        const size_t pid = at == std::string::npos ? at : log.find("(pid ", at);
        return pid == std::string::npos ? -1 : std::atoi(log.c_str() + pid + 5);
    }
    // The follower of the run that shows SPOOL (a name in the log's folder) on the terminal: a tail
    // that follows the file by its name or by a descriptor of it (-1 when none runs).
    int Follower(const std::string& spool) {
        for (const TProcess& process : Session()) {
            if (!process.Command.starts_with("tail ")) continue;
            std::string followed = RunWords(process.Command).back();
            if (followed.starts_with("/dev/fd/")) {
                std::error_code gone;
                followed = std::filesystem::read_symlink("/proc/" + std::to_string(process.Pid) + "/fd/" + followed.substr(8), gone)
                               .string();
            }
            if (followed.find("/" + spool) != std::string::npos) return process.Pid;
        }
        return -1;
    }

private:
    static constexpr const char* Prompt = "[velmora-shell ";
    std::vector<TProcess> Session() const {
        return RunningProcesses([this](const TProcess& p) { return p.Session == FShell && p.Pid != FShell; });
    }
    std::string FLog, FFolder;
    pid_t FShell = -1;
    int FTerminal = -1;
    bool FStarted = false;
    std::string FSeen;
    size_t FFrom = 0;
};

// How the run is typed at the shell: run.sh itself, or `make run`, alone or into a pipe that takes
// five lines of it. Make runs the Makefile's own recipe; its build step is a cmake and a ninja of the
// test's own that do nothing (the build is not what is tested here), except in MakeBuilding: there
// the build folder is a scratch project of the test's own, built by the real cmake and ninja, whose
// one step holds (see THold). The build of MakeIntoHeadOfOneLine and MakeIntoFullFile writes line
// after line, as a long build does, until a write fails: into a pipe whose reader took one line and
// left, or into a file that takes no more than 64 KiB (the size limit of the run's own processes).
// MakeWithBrokenCompiler runs the whole recipe, set-up included (its package tools say everything is
// installed), with a C compiler that fails as one without the C library's headers does.
// MakeTwiceBuilding is two runs of their own roots started together on one build folder, a scratch
// project whose step relinks velmora-tied (see MakeRacingBuild); the second's output goes to a
// file, and the two end before the shell's prompt. The Make...LongBuild kinds build for real a
// scratch project of many steps, one at a time (JOBS=1), as a long build does (see MakeLongBuild),
// tied as make ties it (the tie built beforehand): with make's standard output closed, or under a
// file-size limit of 1 KiB (which the build's own log passes) or of 64 KiB (which the run's new store
// passes), the run's output going to the terminal.
enum class TTyped {
    Script,
    Make,
    MakeIntoHead,
    MakeBuilding,
    MakeIntoHeadOfOneLine,
    MakeIntoFullFile,
    MakeWithBrokenCompiler,
    MakeTwiceBuilding,
    MakeOutputClosedLongBuild,
    MakeUnder1KiBLongBuild,
    MakeUnder64KiBLongBuild
};

std::string TypedCommand(TTyped typed) {
    const std::string make = "make --no-print-directory -C {source} -o configure run BUILD={build}";
    switch (typed) {
    case TTyped::Script: return "bash {run.sh} {build}";
    case TTyped::MakeIntoHead: return make + " | head -5";
    case TTyped::MakeIntoHeadOfOneLine: return make + " | head -1";
    case TTyped::MakeIntoFullFile: return "(ulimit -f 64; exec " + make + " >{build}.out)";
    case TTyped::MakeWithBrokenCompiler: return "make --no-print-directory -C {source} run BUILD={build}";
    case TTyped::MakeOutputClosedLongBuild: return make + " JOBS=1 >&-";
    case TTyped::MakeUnder1KiBLongBuild: return "(ulimit -f 1; exec " + make + " JOBS=1)";
    case TTyped::MakeUnder64KiBLongBuild: return "(ulimit -f 64; exec " + make + " JOBS=1)";
    case TTyped::MakeTwiceBuilding:
        return "(VELMORA_ROOT={build}.second " + make + " </dev/null >{build}.second-out & " + make +
               "; a=$?; wait $!; b=$?; exit $((a > b ? a : b)))";
    default: return make;
    }
}

// When a run is ended: once the host takes what is typed, while the server starts (a server that
// never answers, which says when it has started), while something of the run holds on its way to
// the terminal (see THold), or whenever it ends by itself.
enum class TMoment { Session, ServerStarting, Held, ByItself };

// What holds, at TMoment::Held, until the shell has its prompt back, and then goes on: the build's
// step, which then prints a line; or the run's write of its `run: workspace` line, right after the
// head (the `env` that runs the printf holds first). Each says it holds with a file, and waits
// at a FIFO of the test's.
enum class THold { Nothing, BuildStep, WorkspaceLine };

// The scratch project of a build that holds: one target, `programs`, whose step holds.
void MakeHoldingBuild(const TTempFolder& folder, const std::string& held, const std::string& hold) {
    const std::string project = folder.File("project");
    std::filesystem::create_directories(project);
    TTempFolder::Write(project + "/step.sh", ": >'" + held + "'\nread line <'" + hold + "'\necho \"[2/2] Building CXX object late.o\"\n");
    TTempFolder::Write(project + "/CMakeLists.txt",
                       "cmake_minimum_required(VERSION 3.16)\nproject(scratch NONE)\n"
                       "add_custom_target(programs COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/step.sh VERBATIM)\n");
    const auto configured = test::RunCommandIn(
        {"/bin/sh", "-c", "exec cmake \"$@\"", "cmake", "-S", project, "-B", BuildFolder(folder), "-G", "Ninja"}, folder, environ);
    ASSERT_EQ(0, configured.Exit) << configured.Err;
}

// The scratch project of a long build: `programs` is 40 steps, each making a file of its own, and
// the tie that make's steps run through is built beforehand, as by an earlier make (under a limit
// of 1 KiB it could not be built).
void MakeLongBuild(const TTempFolder& folder) {
    const std::string project = folder.File("project");
    std::filesystem::create_directories(project);
    TTempFolder::Write(project + "/CMakeLists.txt",
                       "cmake_minimum_required(VERSION 3.16)\nproject(scratch NONE)\nset(made)\n"
                       "foreach(i RANGE 1 40)\n"
                       "  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/made${i} COMMAND touch "
                       "${CMAKE_CURRENT_BINARY_DIR}/made${i} VERBATIM)\n"
                       "  list(APPEND made ${CMAKE_CURRENT_BINARY_DIR}/made${i})\n"
                       "endforeach()\nadd_custom_target(programs DEPENDS ${made})\n");
    const std::string build = BuildFolder(folder);
    const auto configured = test::RunCommandIn(
        {"/bin/sh", "-c", "exec cmake \"$@\"", "cmake", "-S", project, "-B", build, "-G", "Ninja"}, folder, environ);
    ASSERT_EQ(0, configured.Exit) << configured.Err;
    const auto tied = test::RunCommandIn({"/bin/bash", test::SourceDir() + "/tools/make-tied.sh", build, "true"}, folder, environ);
    ASSERT_EQ(0, tied.Exit) << tied.Err;
    ASSERT_TRUE(std::filesystem::exists(build + "/make-tied/velmora-tied")) << tied.Err;
}

// The scratch project of two runs racing on the build (MakeTwiceBuilding): its build folder's
// programs are the build's, each a link of its own, and its one step, `programs`, run by each
// ninja, relinks velmora-tied at the first run alone: it takes the program away, says so with a
// file and waits at a FIFO of the test's before it puts the program back, as a linker writes it.
void MakeRacingBuild(const TTempFolder& folder, const std::string& held, const std::string& hold) {
    const std::string bin = folder.File("build/bin");
    std::filesystem::create_directories(bin);
    for (const auto& entry : std::filesystem::directory_iterator(Bin))
        std::filesystem::create_symlink(entry.path(), bin + "/" + entry.path().filename().string());
    const std::string project = folder.File("project");
    std::filesystem::create_directories(project);
    TTempFolder::Write(project + "/step.sh", "if mkdir '" + folder.File("relinked") + "' 2>/dev/null; then\n  rm -f '" + bin +
                                                 "/velmora-tied'\n  : >'" + held + "'\n  read line <'" + hold +
                                                 "'\n  ln -s '" + Bin + "/velmora-tied' '" + bin + "/velmora-tied'\nfi\n");
    TTempFolder::Write(project + "/CMakeLists.txt",
                       "cmake_minimum_required(VERSION 3.16)\nproject(scratch NONE)\n"
                       "add_custom_target(programs COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/step.sh VERBATIM)\n");
    const auto configured = test::RunCommandIn(
        {"/bin/sh", "-c", "exec cmake \"$@\"", "cmake", "-S", project, "-B", BuildFolder(folder), "-G", "Ninja"}, folder, environ);
    ASSERT_EQ(0, configured.Exit) << configured.Err;
}

struct TEnding {
    const char* Name;
    TMoment At;
    void (*End)(TRunAtTerminal& run);
    int Exit;  // as the shell tells it
    TTyped Typed = TTyped::Script;
    // What the terminal shows once, and the run's log holds once, when given.
    const char* Shows = nullptr;
    const char* Logged = nullptr;
    THold Holds = THold::Nothing;
    // What the terminal shows at most once, when given: an end that may come before the run's own.
    const char* AtMostOnce = nullptr;
    // A host of the test's own that says its set-up is done and is killed at once (as a host that
    // aborts at its first line), and what the terminal must then never show.
    bool HostEndsAfterItsSetUp = false;
    const char* Never = nullptr;
};

// The build folder of a run whose host is killed right after its set-up: the line that says the
// set-up is done comes once it has gone (written by its child, which waits at a FIFO the host
// holds). Its other programs are the build's.
void MakeHostThatEndsAfterItsSetUp(const TTempFolder& folder) {
    const std::string bin = folder.File("build/bin"), gone = folder.File("host-gone");
    std::filesystem::create_directories(bin);
    ASSERT_EQ(0, mkfifo(gone.c_str(), 0600));
    for (const auto& entry : std::filesystem::directory_iterator(Bin))
        if (entry.path().filename() != "velmora-host")
            std::filesystem::create_symlink(entry.path(), bin + "/" + entry.path().filename().string());
    const std::string host = bin + "/velmora-host";
    TTempFolder::Write(host, "#!/bin/sh\n(read line <'" + gone + "'; echo 'echo run: set up') &\nexec 3>'" + gone +
                                 "'\nkill -KILL $$\n");
    chmod(host.c_str(), 0700);
}

const char ServerStopped[] =
    "run: the local S3 server ended (stopped by SIGTERM): the module's S3 requests fail from now on; end the run and make "
    "run again";
const char ServerKilled[] =
    "run: the local S3 server ended (killed by SIGKILL): the module's S3 requests fail from now on; end the run and make "
    "run again";
const char ErrorsGone[] =
    "run: the host's errors no longer show on the terminal (their follower ended, killed by SIGTERM); they still go into "
    "the log /";
const char AnswersGone[] =
    "run: the host's answers no longer show on the terminal (their follower ended, killed by SIGKILL); they still go "
    "into the log /";
const char OutputGone[] = "cannot write on standard output: no one reads it";
const char HostKilled[] = "run: the host ended (killed by SIGKILL)";
const char MakeOutputGone[] = "make run: cannot write on standard output: no one reads it";
const char MakeOutputFull[] = "make run: cannot write on standard output: File too large";
const char TieUnbuilt[] =
    "make run: cannot build the tie to make with cc (";
const char WaitsForTheBuild[] = "make run: waiting for another make's build in ";
const char TieMissing[] = "velmora-tied is missing; build first";
const char Ready[] = "run: set up; the host takes commands now";

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Said in the run's words alone: bash's own notice of a job a signal ended ("... Killed ...") is
// not shown beside them.
void SaidInItsWords(TRunAtTerminal& run, const char* text) {
    EXPECT_TRUE(run.WaitFor(text)) << run.Seen();
    EXPECT_EQ(std::string::npos, run.Seen().find("Killed")) << run.Seen();
    EXPECT_EQ(std::string::npos, run.Seen().find("Terminated")) << run.Seen();
}

// The run, told TEXT, goes on: a typed line is answered, and Ctrl+D ends it.
void GoesOnAfter(TRunAtTerminal& run, const char* text) {
    SaidInItsWords(run, text);
    run.Type("echo \"going on\"\n");
    EXPECT_TRUE(run.WaitFor("\necho going on")) << run.Seen();
    run.Type("\x04");
}

// The run's server, ended alone by SIGNAL: the run says TEXT and goes on.
void ServerEnds(TRunAtTerminal& run, int signal, const char* text) {
    ASSERT_GT(run.Server(), 0) << run.Log();
    kill(run.Server(), signal);
    GoesOnAfter(run, text);
}

const TEnding Endings[] = {
    {"CtrlC", TMoment::Session, [](TRunAtTerminal& run) { run.Type("\x03"); }, 130},
    {"CtrlBackslash", TMoment::Session, [](TRunAtTerminal& run) { run.Type("\x1c"); }, 131},
    {"CtrlD", TMoment::Session, [](TRunAtTerminal& run) { run.Type("\x04"); }, 0},
    // Stopped and continued, the run goes on as before: a typed line is answered, Ctrl+D ends it.
    {"CtrlZThenFg", TMoment::Session,
     [](TRunAtTerminal& run) {
         run.Type("\x1a");
         EXPECT_EQ(128 + SIGTSTP, run.Ended()) << run.Seen();
         EXPECT_TRUE(run.JobStopped()) << run.Seen();
         run.Type("fg\n");
         EXPECT_TRUE(run.WaitFor("run.sh")) << run.Seen();
         run.Type("echo \"going on\"\n");
         EXPECT_TRUE(run.WaitFor("\necho going on")) << run.Seen();
         run.Type("\x04");
     },
     0},
    {"TermToTheScript", TMoment::Session, [](TRunAtTerminal& run) { run.SignalRun(SIGTERM); }, 143},
    {"HupToTheScript", TMoment::Session, [](TRunAtTerminal& run) { run.SignalRun(SIGHUP); }, 129},
    {"IntToTheScript", TMoment::Session, [](TRunAtTerminal& run) { run.SignalRun(SIGINT); }, 130},
    {"QuitToTheScript", TMoment::Session, [](TRunAtTerminal& run) { run.SignalRun(SIGQUIT); }, 131},
    {"KillToTheScript", TMoment::Session, [](TRunAtTerminal& run) { run.SignalRun(SIGKILL); }, 137},
    {"TermToTheGroup", TMoment::Session, [](TRunAtTerminal& run) { run.SignalJob(SIGTERM); }, 143},
    {"HupToTheGroup", TMoment::Session, [](TRunAtTerminal& run) { run.SignalJob(SIGHUP); }, 129},
    {"QuitToTheGroup", TMoment::Session, [](TRunAtTerminal& run) { run.SignalJob(SIGQUIT); }, 131},
    {"KillToTheGroup", TMoment::Session, [](TRunAtTerminal& run) { run.SignalJob(SIGKILL); }, 137},
    {"KillToTheScriptWhileTheServerStarts", TMoment::ServerStarting,
     [](TRunAtTerminal& run) { run.SignalRun(SIGKILL); }, 137},
    {"QuitToTheScriptWhileTheServerStarts", TMoment::ServerStarting,
     [](TRunAtTerminal& run) { run.SignalRun(SIGQUIT); }, 131},
    {"CtrlBackslashWhileTheServerStarts", TMoment::ServerStarting, [](TRunAtTerminal& run) { run.Type("\x1c"); },
     131},
    // A launcher's or an editor's stop: make alone, killed (the shell's job is make).
    {"KillToMake", TMoment::Session, [](TRunAtTerminal& run) { run.SignalRun(SIGKILL); }, 137, TTyped::Make},
    {"CtrlDToMake", TMoment::Session, [](TRunAtTerminal& run) { run.Type("\x04"); }, 0, TTyped::Make},
    // What runs beside the host, ended alone: the run says so once and goes on.
    {"TermToTheServer", TMoment::Session, [](TRunAtTerminal& run) { ServerEnds(run, SIGTERM, ServerStopped); }, 0,
     TTyped::Script, ServerStopped, ServerStopped},
    {"KillToTheServer", TMoment::Session, [](TRunAtTerminal& run) { ServerEnds(run, SIGKILL, ServerKilled); }, 0,
     TTyped::Make, ServerKilled, ServerKilled},
    // The errors no longer show: a failing line says nothing on the terminal, into the log alone.
    {"TermToTheErrorsFollower", TMoment::Session,
     [](TRunAtTerminal& run) {
         ASSERT_GT(run.Follower("run.terminal-err"), 0) << run.Seen();
         kill(run.Follower("run.terminal-err"), SIGTERM);
         SaidInItsWords(run, ErrorsGone);
         run.Type("nonsense\n");
         EXPECT_TRUE(WaitUntil([&] { return run.Log().find("unknown command: nonsense") != std::string::npos; },
                               std::chrono::seconds(60)));
         GoesOnAfter(run, ErrorsGone);
         EXPECT_EQ(std::string::npos, run.Seen().find("unknown command: nonsense")) << run.Seen();
     },
     0, TTyped::Script, ErrorsGone, ErrorsGone},
    {"KillToTheAnswersFollower", TMoment::Session,
     [](TRunAtTerminal& run) {
         ASSERT_GT(run.Follower("run.terminal-out"), 0) << run.Seen();
         kill(run.Follower("run.terminal-out"), SIGKILL);
         SaidInItsWords(run, AnswersGone);
         run.Type("\x04");
     },
     0, TTyped::Make, AnswersGone, AnswersGone},
    // Its output gone, the run ends, saying why on standard error (the shell tells head's code).
    {"MakeIntoHead", TMoment::ByItself, [](TRunAtTerminal&) {}, 0, TTyped::MakeIntoHead, OutputGone, OutputGone},
    // Make killed while its build runs a step, or while the run writes a line right after the head:
    // what goes on afterwards (the step's line, the run's) never reaches the terminal.
    {"KillToMakeDuringTheBuild", TMoment::Held, [](TRunAtTerminal& run) { run.SignalRun(SIGKILL); }, 137,
     TTyped::MakeBuilding, nullptr, nullptr, THold::BuildStep},
    {"KillToMakeRightAfterTheHead", TMoment::Held, [](TRunAtTerminal& run) { run.SignalRun(SIGKILL); }, 137,
     TTyped::Make, nullptr, nullptr, THold::WorkspaceLine},
    // Both followers ended at once: each end is said, and the run goes on (into the log alone).
    {"KillToBothFollowers", TMoment::Session,
     [](TRunAtTerminal& run) {
         const int errors = run.Follower("run.terminal-err"), answers = run.Follower("run.terminal-out");
         ASSERT_GT(errors, 0) << run.Seen();
         ASSERT_GT(answers, 0) << run.Seen();
         kill(errors, SIGTERM);
         kill(answers, SIGKILL);
         SaidInItsWords(run, AnswersGone);
         SaidInItsWords(run, ErrorsGone);
         run.Type("echo \"going on\"\n");
         EXPECT_TRUE(WaitUntil([&] { return run.Log().find("\necho going on\n") != std::string::npos; },
                               std::chrono::seconds(60)));
         run.Type("\x04");
         EXPECT_EQ(1u, Occurrences(run.Seen(), ErrorsGone)) << run.Seen();
     },
     0, TTyped::Make, AnswersGone, AnswersGone},
    // The host killed, then the server: the run names the host's end, and the server's, if it came
    // before the run stopped the server, once; bash's notice of either never shows.
    {"KillToTheHostThenTheServer", TMoment::Session,
     [](TRunAtTerminal& run) {
         const int host = run.Host(), server = run.Server();
         ASSERT_GT(host, 0) << run.Seen();
         ASSERT_GT(server, 0) << run.Log();
         kill(host, SIGKILL);
         kill(server, SIGKILL);
         SaidInItsWords(run, HostKilled);
     },
     137, TTyped::Script, HostKilled, HostKilled, THold::Nothing, ServerKilled},
    // A host gone right after its set-up is named, and never said to take commands (make tells the
    // script's 137 and ends with 2).
    {"TheHostKilledRightAfterItsSetUp", TMoment::ByItself, [](TRunAtTerminal&) {}, 2, TTyped::Make, HostKilled,
     HostKilled, THold::Nothing, nullptr, true, Ready},
    // The build's output gone after one line, or beyond what a file takes: the run says so in its
    // words before it starts (make then ends with 2), never by a build step's signal (141: SIGPIPE,
    // 153: SIGXFSZ).
    {"MakeIntoHeadOfOneLine", TMoment::ByItself, [](TRunAtTerminal&) {}, 0, TTyped::MakeIntoHeadOfOneLine,
     MakeOutputGone, nullptr, THold::Nothing, nullptr, false, "Error 141"},
    {"MakeIntoFullFile", TMoment::ByItself, [](TRunAtTerminal&) {}, 2, TTyped::MakeIntoFullFile, MakeOutputFull,
     nullptr, THold::Nothing, nullptr, false, "Error 153"},
    // Make's standard output closed: the build's steps write nothing into the files they open (ninja
    // wrote its progress into its own log), and the run goes to its end.
    {"MakeWithItsOutputClosedOnALongBuild", TMoment::Session,
     [](TRunAtTerminal& run) {
         const std::string log = TTempFolder::Read(run.File("build/.ninja_log"));
         EXPECT_EQ(0u, log.find("# ninja log")) << log;
         EXPECT_EQ(std::string::npos, log.find("Generating")) << log;
         EXPECT_EQ(std::string::npos, log.find("[1/")) << log;
         run.Type("\x04");
     },
     0, TTyped::MakeOutputClosedLongBuild},
    // Past a file-size limit, a program the limit ends is named with its signal: the build's ninja
    // (its log passes 1 KiB), or velmora-portal making the run's store (past 64 KiB), never an
    // "Error 153" or an error file's empty words alone.
    {"MakeUnderAFileSizeLimitOf1KiBOnALongBuild", TMoment::ByItself, [](TRunAtTerminal&) {}, 2, TTyped::MakeUnder1KiBLongBuild,
     "make run: ninja was killed by SIGXFSZ\r\n"},
    {"MakeUnderAFileSizeLimitOf64KiBOnALongBuild", TMoment::ByItself, [](TRunAtTerminal&) {}, 2,
     TTyped::MakeUnder64KiBLongBuild, "/portal.db: velmora-portal was killed by SIGXFSZ\r\n"},
    // A C compiler that cannot build the tie: said once, for every step of the make, which run
    // untied; the session goes on and Ctrl+D ends it.
    {"MakeWithABrokenCompiler", TMoment::Session, [](TRunAtTerminal& run) { run.Type("\x04"); }, 0,
     TTyped::MakeWithBrokenCompiler, TieUnbuilt},
    // Two runs started together on one build: the second waits for the first's build, and neither
    // finds a program of the build gone; each goes to its end (the second's input is empty).
    {"TwoMakesRacingOnTheBuild", TMoment::ByItself,
     [](TRunAtTerminal& run) {
         ASSERT_TRUE(run.Until([&] { return std::filesystem::exists(run.File("held")); })) << run.Seen();
         ASSERT_TRUE(run.Until([&] {
             return run.Seen().find(WaitsForTheBuild) != std::string::npos || run.Seen().find(TieMissing) != std::string::npos;
         })) << run.Seen();
         const int fifo = open(run.File("hold").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
         ASSERT_GE(fifo, 0) << std::strerror(errno);
         EXPECT_EQ(3, write(fifo, "go\n", 3));
         close(fifo);
         EXPECT_TRUE(run.WaitFor(Ready)) << run.Seen();
         run.Type("\x04");
     },
     0, TTyped::MakeTwiceBuilding, WaitsForTheBuild, nullptr, THold::Nothing, nullptr, false, TieMissing},
};

void PrintTo(const TEnding& ending, std::ostream* out) { *out << ending.Name; }

class MakeRunEnding : public ::testing::TestWithParam<TEnding> {};

// However a run at a terminal ends, by a key, a signal to run.sh, to its whole job or to the make
// that runs it, or by itself, it ends with the exit code that says how, and nothing it started is
// left running nor any of its files for the terminal. Once the shell has the terminal back, what is
// typed is the shell's, and nothing of the run shows any more, while it ends or after.
TEST_P(MakeRunEnding, EndsWithItsCodeAndLeavesNothingOfItsSession) {
    TTempFolder folder;
    std::map<std::string, std::string> settings{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    const std::string started = folder.File("server-started");
    if (GetParam().At == TMoment::ServerStarting) {
        const std::string node = folder.File("node-that-never-answers");
        TTempFolder::Write(node, "#!/bin/bash\n: >'" + started + "'\nexec sleep infinity\n");
        chmod(node.c_str(), 0700);
        settings["VELMORA_NODE"] = node;
    }
    if (GetParam().HostEndsAfterItsSetUp) {
        MakeHostThatEndsAfterItsSetUp(folder);
        if (HasFatalFailure()) return;
    }
    const std::string held = folder.File("held"), hold = folder.File("hold");
    if (GetParam().Holds != THold::Nothing) {
        ASSERT_EQ(0, mkfifo(hold.c_str(), 0600));
    }
    const TTyped typed = GetParam().Typed;
    if (typed == TTyped::MakeBuilding) {
        MakeHoldingBuild(folder, held, hold);
        if (HasFatalFailure()) return;
    } else if (typed == TTyped::MakeOutputClosedLongBuild || typed == TTyped::MakeUnder1KiBLongBuild ||
               typed == TTyped::MakeUnder64KiBLongBuild) {
        MakeLongBuild(folder);
        if (HasFatalFailure()) return;
    } else if (typed == TTyped::MakeTwiceBuilding) {
        ASSERT_EQ(0, mkfifo(hold.c_str(), 0600));
        MakeRacingBuild(folder, held, hold);
        if (HasFatalFailure()) return;
    } else if (typed != TTyped::Script) {
        std::filesystem::create_directories(folder.File("build-step"));
        const bool speaks = typed == TTyped::MakeIntoHeadOfOneLine || typed == TTyped::MakeIntoFullFile;
        for (const char* step : {"cmake", "ninja"}) {
            const std::string program = folder.File(std::string("build-step/") + step);
            TTempFolder::Write(program, speaks && std::string(step) == "ninja"
                                            ? "#!/bin/sh\ni=1\nwhile [ $i -le 100000 ] && echo \"[$i/100000] Building CXX object "
                                              "step$i.o\"; do i=$((i + 1)); done\n"
                                            : "#!/bin/sh\nexit 0\n");
            chmod(program.c_str(), 0700);
        }
        // A compiler without the C library's headers, whatever it is called; the package tools say
        // every package is installed, so the set-up changes nothing here.
        if (typed == TTyped::MakeWithBrokenCompiler) {
            for (const char* compiler : {"cc", "gcc"}) {
                const std::string program = folder.File(std::string("build-step/") + compiler);
                TTempFolder::Write(program, "#!/bin/sh\nfor a; do case $a in *.c) echo \"$a:16:10: fatal error: errno.h: No "
                                            "such file or directory\" >&2 ;; esac; done\necho 'compilation terminated.' >&2\n"
                                            "exit 1\n");
                chmod(program.c_str(), 0700);
            }
            const std::string dpkg = folder.File("build-step/dpkg-query");
            TTempFolder::Write(dpkg, "#!/bin/sh\nfor p; do\n  case $p in -*) ;; *) echo \"$p install ok installed\" ;; esac\ndone\n");
            chmod(dpkg.c_str(), 0700);
            settings["CC"] = "";
        }
        // The run's printf of its line holds (the other programs it starts through env do not).
        if (GetParam().Holds == THold::WorkspaceLine) {
            const std::string env = folder.File("build-step/env");
            TTempFolder::Write(env, "#!/bin/sh\ncase \"$*\" in *'run: workspace'*) : >'" + held + "'; read line <'" + hold +
                                        "' ;; esac\nPATH=${PATH#*:} exec env \"$@\"\n");
            chmod(env.c_str(), 0700);
        }
        const char* path = std::getenv("PATH");
        settings["PATH"] = folder.File("build-step") + ":" + (path ? path : "/usr/bin:/bin");
    }
    TRunAtTerminal run(folder, settings, TypedCommand(GetParam().Typed));
    ASSERT_TRUE(run.Started()) << run.Seen();
    if (GetParam().At == TMoment::ServerStarting) {
        ASSERT_TRUE(run.Until([&] { return std::filesystem::exists(started); })) << run.Seen();
    } else if (GetParam().At == TMoment::Held) {
        ASSERT_TRUE(run.Until([&] { return std::filesystem::exists(held); })) << run.Seen();
    } else if (GetParam().At == TMoment::Session) {
        ASSERT_TRUE(run.Until([&] { return run.Log().find("\necho run: set up\n") != std::string::npos; })) << run.Seen();
    }
    if (GetParam().At != TMoment::ByItself) {
        ASSERT_GT(run.Run(), 0) << run.Seen();
    }
    GetParam().End(run);
    EXPECT_EQ(GetParam().Exit, run.Ended()) << run.Seen();
    const size_t prompt = run.Mark();
    // What held goes on now, if it still runs (a reader at the FIFO).
    if (GetParam().Holds != THold::Nothing) {
        const int fifo = open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fifo >= 0) {
            EXPECT_EQ(3, write(fifo, "go\n", 3));
            close(fifo);
        }
    }
    // Typed at once, while the run may still be ending.
    run.Type("echo typed-$((6*7))\n");
    EXPECT_TRUE(run.WaitFor("typed-42")) << run.Seen();
    EXPECT_EQ(0, run.Ended()) << run.Seen();
    EXPECT_EQ(std::vector<std::string>{}, run.Left()) << run.Seen();
    run.Type("echo ended-$((6*7))\n");
    EXPECT_EQ(0, run.Ended()) << run.Seen();
    EXPECT_EQ("echo typed-$((6*7))\r\ntyped-42\r\n[velmora-shell 0] echo ended-$((6*7))\r\nended-42\r\n[velmora-shell 0] ",
              run.Seen().substr(prompt))
        << run.Seen();
    const std::string log = run.Log();
    EXPECT_EQ(std::string::npos, log.find("typed-")) << log;
    EXPECT_EQ(std::string::npos, log.find("ended-")) << log;
    std::error_code none;
    for (const auto& entry : std::filesystem::directory_iterator(folder.File("root/.local/state/velmora"), none))
        EXPECT_FALSE(entry.path().filename().string().starts_with("run.terminal")) << entry.path();
    if (GetParam().Shows) {
        EXPECT_EQ(1u, Occurrences(run.Seen(), GetParam().Shows)) << run.Seen();
    }
    if (GetParam().Logged) {
        EXPECT_EQ(1u, Occurrences(log, GetParam().Logged)) << log;
    }
    if (GetParam().AtMostOnce) {
        EXPECT_GE(1u, Occurrences(run.Seen(), GetParam().AtMostOnce)) << run.Seen();
    }
    if (GetParam().Never) {
        EXPECT_EQ(std::string::npos, run.Seen().find(GetParam().Never)) << run.Seen();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, MakeRunEnding, ::testing::ValuesIn(Endings),
                         [](const auto& info) { return std::string(info.param.Name); });

// While the terminal is paused (a pipe no one reads), the host's end ends the server: only the
// terminal's copy waits for the terminal.
TEST(MakeRun, TheServerStopsWithTheHostWhileTheTerminalIsPaused) {
    TTempFolder folder;
    TMakeRun run(folder, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_TRUE(run.WaitFor("run: workspace")) << run.Out() << run.Err();
    const int server = ServerPid(run);
    ASSERT_TRUE(Running(server));
    // Answers far beyond what the terminal's pipe holds.
    std::string script;
    for (int i = 0; i < 3000; ++i) script += "echo \"line " + std::to_string(i) + " " + std::string(80, 'x') + "\"\n";
    run.Send(script);
    run.CloseInput();
    ASSERT_TRUE(LogHolds(folder, "\nhost exits 0\n"));
    WaitUntil([&] { return !Running(server); }, std::chrono::seconds(30));
    EXPECT_FALSE(Running(server));
    // Read again, the terminal gets every answer and the run ends.
    EXPECT_TRUE(run.WaitFor("\necho line 2999 ")) << run.Out().size();
    EXPECT_EQ(0, run.WaitWithin(RunDeadline)) << run.Err();
}

// Lines piped into the run after a long pause run on the real date, as typed lines do: the server
// (which refuses requests dated more than a quarter of an hour from its own time) takes them. The
// pause is the real date moved 20 minutes on for every program of the run, once it is set up.
TEST(MakeRun, LinesPipedAfterAPauseRunOnTheRealDate) {
    TTempFolder folder;
    const std::string shift = folder.File("clock-shift");
    TTempFolder::Write(shift, "0");
    // A sanitized host lets the library come before the sanitizer's run-time, as it must.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    TMakeRun run(folder, {{"DISPLAY", ""},
                          {"WAYLAND_DISPLAY", ""},
                          {"LD_PRELOAD", Bin + "/libvelmora-shifted-clock.so"},
                          {"VELMORA_CLOCK_SHIFT_FILE", shift},
                          {"ASAN_OPTIONS", (sanitizer && *sanitizer ? std::string(sanitizer) + ":" : "") + "verify_asan_link_order=0"}});
    ASSERT_TRUE(LogHolds(folder, "\necho run: set up\n")) << run.Err();
    TTempFolder::Write(shift, "1200");
    run.Send("sign-in\npump 2000\nselect TopLevelTabs Documents\npump 2000\necho previewed\n");
    run.CloseInput();
    EXPECT_EQ(0, run.WaitWithin(RunDeadline)) << run.Err();
    const std::string requests = TTempFolder::Read(folder.File("root/.local/state/velmora/s3server.log"));
    EXPECT_EQ(std::string::npos, requests.find("\"status\":403")) << requests;
    std::string downloaded;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("root")))
        if (entry.path().filename() == "spec [A].pdf") downloaded = TTempFolder::Read(entry.path().string());
    EXPECT_TRUE(downloaded ==
                TTempFolder::Read(test::SourceDir() + "/tools/run-samples/files/0E370000-0000-4000-8000-000000000002"))
        << "no file of revision A came down:\n"
        << run.Out();
}

}  // namespace
}  // namespace velmora
