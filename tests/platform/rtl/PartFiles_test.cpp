// What a save killed before its rename leaves in a folder (its part file) is removed by the next
// whole-file save there, whichever kind that is; nothing else is: a running process's part file,
// another machine's, a link or a FIFO under a part name, a part folder holding anything but files,
// anyone's own files.
#include "platform/rtl/PartFiles.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace velmora::win;
using velmora::test::TTempFolder;

std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

using velmora::test::EndedProcess;

// A save of File in another process that stops in the middle of its contents: killed there, or
// waiting there until Release gets a byte (Ready gets one once it waits).
pid_t SaveInAnotherProcess(const std::string& file, int ready, int release) {
    const pid_t child = fork();
    if (child != 0) return child;
    try {
        SaveFileAtomically(file, [&](const TContentsWriter& write) {
            write("half of it");
            if (release < 0) ::raise(SIGKILL);
            char byte = 1;
            if (::write(ready, &byte, 1) != 1) _exit(2);
            ::read(release, &byte, 1);
            write(" and the rest");
        });
    } catch (...) {
        _exit(1);
    }
    _exit(0);
}

class PartFilesTest : public ::testing::Test {
protected:
    PartFilesTest() {
        SetSpecialFolderRoot(Temp.File("home"));
        DiscardRegistryCache();
    }
    ~PartFilesTest() override {
        SetSpecialFolderRoot("");
        DiscardRegistryCache();
    }
    TTempFolder Temp;
};

TEST_F(PartFilesTest, TheNextSaveInAFolderRemovesWhatAKilledSaveLeftAndNothingElse) {
    const struct {
        const char* Name;
        std::function<std::string()> Folder;  // where the save writes
        std::function<void(const std::string& folder)> Save;
    } writers[] = {
        {"INI file", [this] { return Temp.File("options"); },
         [](const std::string& folder) { TIniFile(folder + "/Velmora.ini").WriteString("Section", "Key", "value"); }},
        {"registry hive", [] { return RegistryFolder(); },
         [](const std::string&) {
             TRegistry reg;
             if (!reg.OpenKey("Software\\Parts", true)) throw Exception("cannot open the key");
             reg.WriteString("Value", "value");
         }},
        {"string list", [this] { return Temp.File("lists"); },
         [](const std::string& folder) {
             TStringList lines;
             lines.Add("value");
             lines.SaveToFile(folder + "/lines.txt");
         }},
        {"memory stream", [this] { return Temp.File("streams"); },
         [](const std::string& folder) {
             TMemoryStream stream;
             stream.WriteBuffer("value", 5);
             stream.SaveToFile(folder + "/data.bin");
         }},
    };
    // This machine's part of a part name, and another's.
    const std::string own = PartNamePattern("");
    const size_t dash = own.rfind('-'), dot = own.rfind('.');
    ASSERT_NE(std::string::npos, dash);
    const std::string host = own.substr(dash + 1, dot - dash - 1);
    const std::string otherHost = std::string(1, host[0] == '0' ? '1' : '0') + host.substr(1);
    const std::string ended = std::to_string(EndedProcess());

    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.Name);
        const std::string folder = writer.Folder();
        ASSERT_TRUE(ForceDirectories(folder));
        // Kept: another machine's part file, a link and a FIFO under an ended process's part
        // name, a part folder holding a link, someone's own files.
        const std::string other = std::string(PartFilePrefix) + ended + "-" + otherHost + ".Ab12Cd";
        const std::string link = std::string(PartFilePrefix) + ended + "-" + host + ".Lk12Cd";
        const std::string fifo = std::string(PartFilePrefix) + ended + "-" + host + ".Ff12Cd";
        const std::string linkFolder = std::string(PartFilePrefix) + ended + "-" + host + ".Dl12Cd";
        TTempFolder::Write(folder + "/" + other, "another machine's save under way");
        TTempFolder::Write(Temp.File("target"), "what the link leads to");
        std::filesystem::create_symlink(Temp.File("target"), folder + "/" + link);
        ASSERT_EQ(0, ::mkfifo((folder + "/" + fifo).c_str(), 0600));
        ASSERT_TRUE(ForceDirectories(folder + "/" + linkFolder));
        std::filesystem::create_symlink(Temp.File("target"), folder + "/" + linkFolder + "/copy");
        TTempFolder::Write(folder + "/Velmora.ini.backup", "someone's own copy");
        // Removed: an ended process's part folder holding its copy.
        const std::string copyFolder = std::string(PartFilePrefix) + ended + "-" + host + ".Cf12Cd";
        ASSERT_TRUE(ForceDirectories(folder + "/" + copyFolder));
        TTempFolder::Write(folder + "/" + copyFolder + "/spec.pdf", "half a copy");

        // A save killed half-way, and one that waits half-way while the next save runs.
        std::set<std::string> before = NamesIn(folder);
        const pid_t killed = SaveInAnotherProcess(folder + "/killed.txt", -1, -1);
        int status = 0;
        ASSERT_EQ(killed, waitpid(killed, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status));
        std::set<std::string> left = NamesIn(folder);
        for (const std::string& name : before) left.erase(name);
        ASSERT_EQ(1u, left.size()) << "the killed save left no part file";
        int ready[2], release[2];
        ASSERT_EQ(0, ::pipe(ready));
        ASSERT_EQ(0, ::pipe(release));
        before = NamesIn(folder);
        const pid_t running = SaveInAnotherProcess(folder + "/running.txt", ready[1], release[0]);
        char byte = 0;
        ASSERT_EQ(1, ::read(ready[0], &byte, 1));
        std::set<std::string> underWay = NamesIn(folder);
        for (const std::string& name : before) underWay.erase(name);

        writer.Save(folder);

        const std::set<std::string> after = NamesIn(folder);
        for (const std::string& name : left) EXPECT_EQ(0u, after.count(name)) << name << " was left";
        EXPECT_EQ(0u, after.count(copyFolder));
        for (const std::string& name : underWay) EXPECT_EQ(1u, after.count(name)) << name << " was removed";
        for (const std::string& name : {other, link, fifo, linkFolder, std::string("Velmora.ini.backup")})
            EXPECT_EQ(1u, after.count(name)) << name << " was removed";
        EXPECT_TRUE(std::filesystem::is_symlink(folder + "/" + linkFolder + "/copy"));
        EXPECT_EQ("what the link leads to", TTempFolder::Read(Temp.File("target")));

        ASSERT_EQ(1, ::write(release[1], &byte, 1));
        ASSERT_EQ(running, waitpid(running, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ("half of it and the rest", TTempFolder::Read(folder + "/running.txt"));
        for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
    }
}

// However a save ends (its part named, or removed when it fails), it holds nothing of the folder
// open: on a network or FUSE file system a file replaced or removed while a descriptor is open on
// it stays behind as a hidden file, and the folder cannot be removed.
TEST_F(PartFilesTest, ASaveHoldsNothingOfItsFolderOpenWhenItEnds) {
    const std::string contents = "the new contents";
    const struct {
        const char* Name;
        bool Existing;  // the folder holds saved.txt before the save
        // Saves File, or fails to; false with the reason in Why when the test's filter was refused.
        std::function<bool(const std::string& file, std::string& why)> Save;
        const char* Left;  // what saved.txt then holds; nullptr: there is none
    } saves[] = {
        {"ANewFile", false,
         [&](const std::string& file, std::string&) {
             SaveFileAtomically(file, contents);
             return true;
         },
         "the new contents"},
        {"AFileSavedOver", true,
         [&](const std::string& file, std::string&) {
             SaveFileAtomically(file, contents);
             return true;
         },
         "the new contents"},
        {"AProducerThatFails", true,
         [&](const std::string& file, std::string&) {
             EXPECT_THROW(SaveFileAtomically(
                              file, [](const TContentsWriter& write) {
                                  write("half of it");
                                  throw EWriteError("the contents cannot be had");
                              }),
                          EWriteError);
             return true;
         },
         "the old contents"},
        {"AWriteThatFails", false,
         [&](const std::string& file, std::string&) {
             const velmora::test::TFileSizeLimit limit(4);
             EXPECT_THROW(SaveFileAtomically(file, contents), EWriteError);
             return true;
         },
         nullptr},
        {"AFlushThatFails", true,
         [&](const std::string& file, std::string& why) {
             return velmora::test::RunWithFailingFlushes(
                 [&] { EXPECT_THROW(SaveFileAtomically(file, contents), EWriteError); }, why);
         },
         "the old contents"},
        {"ARenameThatFails", true,
         [&](const std::string& file, std::string& why) {
             return velmora::test::RunWithRefusedCalls(
                 {__NR_rename, __NR_renameat, __NR_renameat2}, EIO,
                 [&] { EXPECT_THROW(SaveFileAtomically(file, contents), EWriteError); }, why);
         },
         "the old contents"},
        {"ACheckThatAFileCanBeMade", false,
         [](const std::string& file, std::string&) {
             CheckNewFileCanBeMade(file);
             return true;
         },
         nullptr},
    };
    std::string refused;
    for (const auto& save : saves) {
        SCOPED_TRACE(save.Name);
        const std::string folder = Temp.File(save.Name);
        ASSERT_TRUE(ForceDirectories(folder));
        const std::string file = folder + "/saved.txt";
        if (save.Existing) TTempFolder::Write(file, "the old contents");
        std::string why;
        if (!save.Save(file, why)) {
            refused += std::string(save.Name) + ": " + why + "; ";
            continue;
        }
        EXPECT_EQ(save.Left ? std::set<std::string>{"saved.txt"} : std::set<std::string>{}, NamesIn(folder));
        if (save.Left) {
            EXPECT_EQ(save.Left, TTempFolder::Read(file));
        }
        EXPECT_EQ(std::vector<std::string>{}, velmora::test::DescriptorsOpenUnder({folder}));
    }
    if (!refused.empty()) GTEST_SKIP() << refused;
}

// A part made in a process of a PID namespace of its own (as a sandboxed host sharing the home
// folder runs), under a number the test's namespace has no process of. Make writes a byte to
// Ready once the part is made. Answers a process of this namespace that ends with the maker, with
// its exit code.
pid_t MakePartInAnotherPidNamespace(const std::function<void()>& make, int ask[2], int verdict[2]) {
    const pid_t outer = fork();
    if (outer != 0) return outer;
    if (::unshare(CLONE_NEWPID) != 0) _exit(3);
    // The namespace's first process, which it lives as long as.
    const pid_t first = fork();
    if (first < 0) _exit(4);
    if (first == 0) {
        // Numbers are taken in turn until one that says nothing outside: the test's namespace has
        // no process of that number, as a sandbox's numbers usually are there.
        for (int tries = 0; tries < 4096; ++tries) {
            const pid_t maker = fork();
            if (maker < 0) _exit(4);
            if (maker == 0) {
                const pid_t inner = ::getpid();
                char free = 0;
                if (::write(ask[1], &inner, sizeof inner) != sizeof inner || ::read(verdict[0], &free, 1) != 1)
                    _exit(5);
                if (free != 1) _exit(6);
                make();
                _exit(0);
            }
            int status = 0;
            ::waitpid(maker, &status, 0);
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 6)) _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 7);
        }
        _exit(8);
    }
    int status = 0;
    ::waitpid(first, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 7);
}

// Answers the numbers the maker asks about until one is free here; false when it gave up.
bool AnswerNumbers(int ask, int verdict) {
    pid_t inner = 0;
    while (::read(ask, &inner, sizeof inner) == sizeof inner) {
        const char free = inner > 1 && ::kill(inner, 0) != 0 && errno == ESRCH ? 1 : 0;
        if (::write(verdict, &free, 1) != 1) return false;
        if (free) return true;
    }
    return false;
}

// The parts of this version say they are alive by their lock, which every process of the machine
// sees: a part of a live process in another PID namespace is kept, whatever its number says here,
// and an ended one's goes; on a file system that refuses locks nothing goes.
TEST_F(PartFilesTest, APartOfALiveProcessInAnotherPidNamespaceIsKeptAndAnEndedOnesGoes) {
    if (::geteuid() != 0) GTEST_SKIP() << "a PID namespace of its own needs root";
    const struct {
        const char* Name;
        // Makes the part in Folder, writes a byte to Ready, then waits for one from Release.
        void (*Make)(const std::string& folder, int ready, int release);
        // The sweep that may take such a part.
        void (*Sweep)(const std::string& folder);
    } kinds[] = {
        {"APartFileOfAWholeFileSave",
         [](const std::string& folder, int ready, int release) {
             SaveFileAtomically(folder + "/saved.txt", [&](const TContentsWriter& write) {
                 write("half of it");
                 char byte = 1;
                 if (::write(ready, &byte, 1) != 1) _exit(2);
                 if (::read(release, &byte, 1) != 1) _exit(2);
                 write(" and the rest");
             });
         },
         [](const std::string& folder) { RemoveStaleParts(folder); }},
        {"APartFolderOfACopy",
         [](const std::string& folder, int ready, int release) {
             std::string made = PartNamePattern(folder);
             if (!MakePartFolder(made)) _exit(2);
             TTempFolder::Write(made + "/spec.pdf", "half a copy");
             char byte = 1;
             if (::write(ready, &byte, 1) != 1 || ::read(release, &byte, 1) != 1) _exit(2);
             ::unlink((made + "/spec.pdf").c_str());
             if (::rmdir(made.c_str()) != 0) _exit(2);
         },
         [](const std::string& folder) { RemoveStaleParts(folder); }},
        {"ATemporaryBesideAFile",
         [](const std::string& folder, int ready, int release) {
             std::string temp = folder + "/journal." + PartOwnerPattern();
             const int fd = MakePartFile(temp);
             if (fd < 0 || ::write(fd, "lines", 5) != 5) _exit(2);
             char byte = 1;
             if (::write(ready, &byte, 1) != 1 || ::read(release, &byte, 1) != 1) _exit(2);
             ::close(fd);
             if (::rename(temp.c_str(), (folder + "/journal").c_str()) != 0) _exit(2);
         },
         [](const std::string& folder) { RemoveEndedTemporaries(folder + "/journal"); }},
    };
    const struct {
        const char* Name;
        bool LocksRefused;  // the sweep's file system refuses every lock (flock answers ENOLCK)
    } systems[] = {{"Local", false}, {"RefusingLocks", true}};
    int folders = 0;
    for (const auto& system : systems)
        for (const auto& kind : kinds) {
            SCOPED_TRACE(std::string(system.Name) + " " + kind.Name);
            const std::string folder = Temp.File("parts" + std::to_string(++folders));
            ASSERT_TRUE(ForceDirectories(folder));
            // A live maker's part and an ended one's.
            pid_t makers[2] = {};
            std::set<std::string> parts[2];
            int ready[2], release[2];
            ASSERT_EQ(0, ::pipe(ready));
            ASSERT_EQ(0, ::pipe(release));
            // The live one first: the ended maker's own sweep leaves its part alone.
            for (const int live : {1, 0}) {
                int ask[2], verdict[2];
                ASSERT_EQ(0, ::pipe(ask));
                ASSERT_EQ(0, ::pipe(verdict));
                const std::set<std::string> before = NamesIn(folder);
                // The ended maker stops where it would wait: it finds no byte to read.
                makers[live] = MakePartInAnotherPidNamespace(
                    [&] { kind.Make(folder, ready[1], live ? release[0] : -1); }, ask, verdict);
                const bool numbered = AnswerNumbers(ask[0], verdict[1]);
                for (int fd : {ask[0], ask[1], verdict[0], verdict[1]}) ::close(fd);
                ASSERT_TRUE(numbered) << "no number free here";
                char byte = 0;
                ASSERT_EQ(1, ::read(ready[0], &byte, 1));
                if (!live) {
                    int status = 0;
                    ASSERT_EQ(makers[0], ::waitpid(makers[0], &status, 0));
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
                }
                parts[live] = NamesIn(folder);
                for (const std::string& name : before) parts[live].erase(name);
                ASSERT_EQ(1u, parts[live].size());
            }

            if (system.LocksRefused) {
                std::string why;
                if (!velmora::test::RunWithRefusedCalls({__NR_flock}, ENOLCK, [&] { kind.Sweep(folder); }, why))
                    GTEST_SKIP() << why;
            } else {
                kind.Sweep(folder);
            }

            const std::set<std::string> after = NamesIn(folder);
            EXPECT_EQ(1u, after.count(*parts[1].begin())) << "the live part was removed";
            EXPECT_EQ(system.LocksRefused ? 1u : 0u, after.count(*parts[0].begin())) << "the ended part";
            char byte = 1;
            ASSERT_EQ(1, ::write(release[1], &byte, 1));
            int status = 0;
            ASSERT_EQ(makers[1], ::waitpid(makers[1], &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the live maker could not finish";
            for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
        }
}

}  // namespace
