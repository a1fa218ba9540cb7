// What every command-line tool shares: --help on standard output with exit 0 listing commands or
// options, environment and exit codes; a usage error on standard error with exit 2; a folder, a
// FIFO, /dev/zero or a missing file where a file is expected is a clear error (exit 1 or 2),
// never an abort or a hang; output that cannot be written fails the run, named on standard error.
#include "tests/support/BoundedChild.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HeldProgram.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/RepeatedText.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tools/ToolFiles.h"
#include "tools/ToolOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::RunProgram;
using test::TTempFolder;

const char* const Tools[] = {"velmora-host", "velmora-portal", "velmora-s3", "velmora-xml", "velmora-demo", "skinpack",
                             "velmora-designlib", "velmora-tied"};

class ToolHelp : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolHelp, PrintsUsageOnStandardOutputAndExitsZero) {
    TTempFolder folder;
    const auto run = RunProgram(GetParam(), {"--help"}, folder);
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("", run.Err);
    EXPECT_EQ(0u, run.Out.find("usage: " + std::string(GetParam()))) << run.Out;
    for (const char* part : {"options:", "environment", "exit codes:"})
        EXPECT_NE(std::string::npos, run.Out.find(part)) << GetParam() << " --help lacks \"" << part << "\":\n" << run.Out;
}

TEST_P(ToolHelp, AnUnknownOptionPrintsUsageOnStandardErrorAndExitsTwo) {
    TTempFolder folder;
    const auto run = RunProgram(GetParam(), {"--no-such-option"}, folder);
    EXPECT_EQ(2, run.Exit) << run.Err;
    EXPECT_EQ("", run.Out);
    EXPECT_NE(std::string::npos, run.Err.find("usage: " + std::string(GetParam()))) << run.Err;
    EXPECT_NE(std::string::npos, run.Err.find("--no-such-option")) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(EveryTool, ToolHelp, ::testing::ValuesIn(Tools), [](const auto& info) {
    std::string name = info.param;
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
});

TEST(ToolHelp, TheHostListsItsScriptCommandsAndTheDemoThePresenters) {
    TTempFolder folder;
    const auto host = RunProgram("velmora-host", {"--help"}, folder);
    for (const char* command : {"start\n", "launch ", "registry ", "pump ", "stop\n"})
        EXPECT_NE(std::string::npos, host.Out.find("\n  " + std::string(command))) << command;
    // The host runs the presenter's commands and those the controls register, and lists them once.
    for (const char* command : {"click ", "keydown ", "wheel ", "items ", "treelist-dump ", "treelist-click "})
        EXPECT_NE(std::string::npos, host.Out.find("\n  " + std::string(command))) << command << "\n" << host.Out;
    EXPECT_EQ(host.Out.find("\n  pump "), host.Out.rfind("\n  pump ")) << "the host's own pump is listed once";
    const auto demo = RunProgram("velmora-demo", {"--help"}, folder);
    EXPECT_NE(std::string::npos, demo.Out.find("presenter script commands:")) << demo.Out;
    for (const char* command : {"click", "type", "key", "check", "keydown", "treelist-dump"})
        EXPECT_NE(std::string::npos, demo.Out.find("\n  " + std::string(command) + " ")) << command;
}

// The places where each tool expects a file it reads; {F} stands for the file.
struct TFileUse {
    const char* Tool;
    std::vector<std::string> Args;
};

std::vector<std::string> WithFile(std::vector<std::string> args, const std::string& file, const TTempFolder& folder) {
    for (auto& a : args) {
        if (a == "{F}") a = file;
        else if (a == "{T}") a = folder.Path().string();
        else if (a.starts_with("{T}/")) a = folder.File(a.substr(4));
    }
    return args;
}

const TFileUse FileUses[] = {
    {"velmora-xml", {"check", "{F}"}},
    {"velmora-xml", {"roundtrip", "{F}", "{T}/out.xml"}},
    {"velmora-s3", {"--bucket", "b", "--keys-file", "{F}", "list"}},
    {"velmora-s3", {"--bucket", "b", "--keys-file", "{T}/keys", "put", "{F}", "name"}},
    {"velmora-portal", {"--store", "{F}", "list"}},
    {"velmora-portal", {"--store", "{T}/store.db", "--keys-file", "{F}", "set-storage", "Local Workspace", "A", "b"}},
    {"velmora-host", {"--headless", "--script", "{F}"}},
    {"velmora-demo", {"--script", "{F}"}},
    {"skinpack", {"{T}/out.cpp", "{T}", "{F}"}},
    {"velmora-designlib", {"report", "{F}"}},
};

TEST(ToolFiles, AFolderAFifoADeviceOrAMissingFileIsAClearError) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("keys"), "AccessKeyId=ID\nSecretKey=secret\n");
    ::chmod(folder.File("keys").c_str(), 0600);
    std::filesystem::create_directory(folder.File("a-folder"));
    ASSERT_EQ(0, ::mkfifo(folder.File("a-fifo").c_str(), 0600));
    ASSERT_EQ(0, RunProgram("velmora-portal", {"--store", folder.File("store.db"), "create"}, folder).Exit);
    const std::pair<const char*, std::string> files[] = {{"folder", folder.File("a-folder")},
                                                         {"FIFO", folder.File("a-fifo")},
                                                         {"device", "/dev/zero"},
                                                         {"missing", folder.File("missing")}};
    for (const TFileUse& use : FileUses)
        for (const auto& [what, file] : files) {
            const auto run =
                test::RunProgramWithin(test::NoFileRunDeadline, use.Tool, WithFile(use.Args, file, folder), folder);
            SCOPED_TRACE(std::string(use.Tool) + " " + use.Args[0] + " given a " + what);
            EXPECT_TRUE(run.Exit == 1 || run.Exit == 2) << run.Exit << "\n" << run.Err;
            EXPECT_NE(std::string::npos, run.Err.find(file)) << run.Err;
            EXPECT_EQ(std::string::npos, run.Err.find("terminate")) << run.Err;
        }
}

// A file checked by its name and then opened by its name again may be another by then: each tool
// is held as it is about to open the file it was given, a FIFO takes the file's place, and the
// tool refuses it as one named at the start (the design library in the import's words, "... is
// not a file"), never waiting on it for a writer.
TEST(ToolFiles, AFileSwappedForAFifoBeforeItIsOpenedIsRefusedNotWaitedOn) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("keys"), "AccessKeyId=ID\nSecretKey=secret\n");
    ::chmod(folder.File("keys").c_str(), 0600);
    const std::string file = folder.File("given");
    // The reads of FileUses but the store's, which SQLite opens by its name.
    const TFileUse swappedUses[] = {
        {"velmora-xml", {"check", "{F}"}},
        {"velmora-xml", {"roundtrip", "{F}", "{T}/out.xml"}},
        {"velmora-s3", {"--bucket", "b", "--keys-file", "{F}", "list"}},
        {"velmora-s3", {"--bucket", "b", "--keys-file", "{T}/keys", "put", "{F}", "name"}},
        {"velmora-portal", {"--store", "{T}/store.db", "load", "{F}"}},
        {"velmora-host", {"--headless", "--script", "{F}"}},
        {"velmora-demo", {"--script", "{F}"}},
        {"skinpack", {"{T}/out.cpp", "{T}", "{F}"}},
        {"velmora-designlib", {"report", "{F}"}},
    };
    for (const TFileUse& use : swappedUses) {
        std::string traced = use.Tool;
        for (const std::string& a : use.Args) traced += " " + a;
        SCOPED_TRACE(traced);
        // Something to be read; what it holds does not matter, as the tool never gets to read it.
        ::unlink(file.c_str());  // the last case's FIFO
        TTempFolder::Write(file, "<PortalStore/>\n");
        const std::string fifo = folder.File("a-fifo");
        ::unlink(fifo.c_str());
        ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
        const test::TBoundedRun run = test::RunBounded(
            [&] {
                const test::THeldRun held = test::RunProgramHeldAt(test::THoldAt::Open, "given", use.Tool,
                                                                   WithFile(use.Args, file, folder), folder,
                                                                   [&] { ::rename(fifo.c_str(), file.c_str()); });
                return std::string(held.Held ? "held" : "never held") + "\n" + std::to_string(held.Run.Exit) + "\n" +
                       held.Run.Err;
            },
            std::chrono::seconds(30));
        ASSERT_EQ(test::TChildEnd::Returned, run.End) << run.Text;
        EXPECT_EQ(0u, run.Text.find("held\n")) << run.Text;
        EXPECT_TRUE(run.Text.find("held\n1\n") == 0 || run.Text.find("held\n2\n") == 0) << run.Text;
        EXPECT_NE(std::string::npos, run.Text.find("\"" + file + "\"")) << run.Text;
        EXPECT_NE(std::string::npos, run.Text.find("not a file")) << run.Text;
    }
}

// A script file is read as it runs, through the one open that checked it, never held whole: a
// script of 12 MiB (comment lines, which run nothing) costs a program no more heap than an empty
// one, give or take a piece of the file; the host held the whole of it, read before anything ran.
// A file past the size a script may have is still refused before anything starts.
TEST(ToolFiles, AScriptFileIsReadAsItRunsAndNeverHeldWhole) {
    TTempFolder folder;
    const std::string empty = folder.File("empty"), large = folder.File("large"), tooLarge = folder.File("too-large");
    TTempFolder::Write(empty, "");
    const std::string comments = test::Repeated("# " + std::string(1021, '-') + "\n", 1024);  // 1 MiB
    {
        std::ofstream out(large, std::ios::binary);
        for (int mib = 0; mib < 12; ++mib) out << comments;
        std::ofstream past(tooLarge, std::ios::binary);
        for (int mib = 0; mib < 16; ++mib) past << comments;
        past << "#\n";
    }
    const TFileUse scriptUses[] = {
        {"velmora-host", {"--headless", "--script", "{F}"}},
        {"velmora-demo", {"--script", "{F}"}},
    };
    for (const TFileUse& use : scriptUses) {
        SCOPED_TRACE(use.Tool);
        long emptyKb = -1, largeKb = -1;
        const auto none = test::RunProgramCountingHeldMemory(use.Tool, WithFile(use.Args, empty, folder), folder, emptyKb);
        ASSERT_EQ(0, none.Exit) << none.Err;
        const auto run = test::RunProgramCountingHeldMemory(use.Tool, WithFile(use.Args, large, folder), folder, largeKb);
        ASSERT_EQ(0, run.Exit) << run.Err;
        ASSERT_GE(emptyKb, 0) << "the held memory was not counted";
        EXPECT_LT(largeKb, emptyKb + 2048) << "an empty script: " << emptyKb << " KiB, 12 MiB of it: " << largeKb << " KiB";
        const auto refused = RunProgram(use.Tool, WithFile(use.Args, tooLarge, folder), folder);
        EXPECT_EQ(2, refused.Exit);
        EXPECT_NE(std::string::npos, refused.Err.find("\"" + tooLarge + "\" is larger than the 16 MiB a script may have"))
            << refused.Err;
    }
}

// The host's memory stays flat over the lines a script runs: it kept every log line it printed
// (about 46 bytes a line, 150 MB for a 16-MB script of `pump`), for checks only a test in its own
// process makes. A million lines cost what a thousand do, give or take a MiB.
TEST(ToolFiles, TheHostsMemoryStaysFlatOverAMillionScriptLines) {
    TTempFolder folder;
    const std::string few = folder.File("few"), many = folder.File("many");
    TTempFolder::Write(few, test::Repeated("pump\n", 1000));
    TTempFolder::Write(many, test::Repeated("pump\n", 1000000));
    long fewKb = -1, manyKb = -1;
    const auto fewRun = test::RunProgramCountingHeldMemory("velmora-host", {"--headless", "--script", few}, folder, fewKb);
    ASSERT_EQ(0, fewRun.Exit) << fewRun.Err;
    const auto manyRun = test::RunProgramCountingHeldMemory("velmora-host", {"--headless", "--script", many}, folder, manyKb);
    ASSERT_EQ(0, manyRun.Exit) << manyRun.Err;
    ASSERT_GE(fewKb, 0) << "the held memory was not counted";
    EXPECT_LT(manyKb, fewKb + 1024) << "1,000 lines: " << fewKb << " KiB, 1,000,000: " << manyKb << " KiB";
}

// Read as it runs, a script file may grow past the size a script may have: it ends there, bad, the
// line the bound cut is not given as one, and it says why.
TEST(ToolFiles, AScriptFileThatGrowsPastItsBoundEndsThereAndSaysWhy) {
    TTempFolder folder;
    const std::string file = folder.File("growing");
    TTempFolder::Write(file, "echo first\n");
    tools::TScriptFile script(file);
    std::string line;
    ASSERT_TRUE(std::getline(script, line));
    EXPECT_EQ("echo first", line);
    {
        std::ofstream grown(file, std::ios::binary | std::ios::app);
        grown << "echo " << std::string(size_t(tools::MaxScriptFileSize), 'x');
    }
    EXPECT_FALSE(std::getline(script, line));
    EXPECT_TRUE(script.bad());
    EXPECT_EQ("\"" + file + "\" is larger than the 16 MiB a script may have", script.Problem());
}

// A script file cut while it is read (shrunk, or emptied to be written anew) ends where the cut
// is, bad, saying why, and what is left of the line the cut went through is not given as a line.
TEST(ToolFiles, AScriptFileCutWhileItIsReadEndsThereAndSaysWhy) {
    TTempFolder folder;
    const std::string file = folder.File("cut");
    // Past the first piece read: the cut line is read after the cut.
    const std::string head = "echo first\n" + test::Repeated("# " + std::string(1021, '-') + "\n", 100);
    TTempFolder::Write(file, head + "echo line-two\necho three\n");
    tools::TScriptFile script(file);
    std::string line, last;
    ASSERT_TRUE(std::getline(script, line));
    EXPECT_EQ("echo first", line);
    ASSERT_EQ(0, ::truncate(file.c_str(), off_t(head.size() + std::string("echo line-").size())));
    while (std::getline(script, line)) last = line;
    EXPECT_NE("echo line-", last);
    EXPECT_TRUE(script.bad());
    EXPECT_EQ(0u, script.Problem().find("\"" + file + "\" was cut while it was read")) << script.Problem();
}

// The programs that run script files stop at a cut of the file with the message and exit 2 (a cut
// `echo line-two` ran as `echo line-`, a cut `png .../second.png` saved ".../sec"), also when the
// file grew again past its old size before the program came to the cut (the cut line ran joined to
// what was written after it: `echo line-echo grown`); a script whose last line has no newline and
// was never cut runs that line. Each program is held at a file its first line opens, past the
// first piece of the script it read, while the script is cut.
TEST(ToolFiles, AProgramStopsAtACutOfItsScriptAndRunsAWholeLastLineWithoutNewline) {
    TTempFolder folder;
    const std::string t = folder.Path().string();
    TTempFolder::Write(folder.File("marker.txt"), "[Section]\n");
    const std::string comments = test::Repeated("# " + std::string(1021, '-') + "\n", 100);
    const struct Case {
        const char* Tool;
        std::vector<std::string> Args;  // {F} the script
        test::THoldAt At;
        const char* Held;         // the file the first line opens
        std::string First;        // that line
        std::string Cut;          // the line cut ...
        size_t Kept;              // ... to this many bytes
        std::string Shown;        // in the output when the line ran whole
        std::string CutRan;       // a file that shows the cut line ran
    } cases[] = {
        {"velmora-host", {"--headless", "--script", "{F}"}, test::THoldAt::Open, "marker.txt",
         "translation-table " + t + "/marker.txt", "echo line-two", 10, "echo line-two", ""},
        {"velmora-demo", {"--script", "{F}"}, test::THoldAt::Create, ".velmora-part.*", "png " + t + "/marker.png",
         "png " + t + "/second.png", 4 + t.size() + 4, "", t + "/sec"},
    };
    enum class TChange { Cut, CutAndGrownAgain, None };
    // Written after the cut, longer than what the cut took away.
    const std::string grown = "echo grown " + std::string(40, 'g') + "\necho grown-again\n";
    for (const Case& c : cases) {
        for (const TChange change : {TChange::Cut, TChange::CutAndGrownAgain, TChange::None}) {
            const bool cut = change != TChange::None;
            const char* const name = change == TChange::Cut ? ".cut" : cut ? ".cut-and-grown" : ".whole";
            SCOPED_TRACE(std::string(c.Tool) + name);
            const std::string file = folder.File(std::string(c.Tool) + name);
            const std::string head = c.First + "\n" + comments;
            TTempFolder::Write(file, head + c.Cut + (cut ? "\necho never\n" : ""));
            std::vector<std::string> args = c.Args;
            for (std::string& a : args)
                if (a == "{F}") a = file;
            const test::TBoundedRun run = test::RunBounded(
                [&] {
                    const test::THeldRun held = test::RunProgramHeldAt(c.At, c.Held, c.Tool, args, folder, [&] {
                        if (cut) ::truncate(file.c_str(), off_t(head.size() + c.Kept));
                        if (change == TChange::CutAndGrownAgain) {
                            std::ofstream more(file, std::ios::binary | std::ios::app);
                            more << grown;
                        }
                    });
                    return std::string(held.Held ? "held" : "never held") + "\n" + std::to_string(held.Run.Exit) +
                           "\n" + held.Run.Out + "\n" + held.Run.Err;
                },
                std::chrono::seconds(60));
            ASSERT_EQ(test::TChildEnd::Returned, run.End) << run.Text;
            ASSERT_EQ(0u, run.Text.find("held\n")) << run.Text;
            if (cut) {
                EXPECT_EQ(0u, run.Text.find("held\n2\n")) << run.Text;
                EXPECT_NE(std::string::npos, run.Text.find("\"" + file + "\" was cut while it was read")) << run.Text;
                EXPECT_EQ(std::string::npos, run.Text.find("unknown command")) << run.Text;
                EXPECT_EQ(std::string::npos, run.Text.find("echo line-\n")) << run.Text;
                EXPECT_EQ(std::string::npos, run.Text.find("gggg")) << run.Text;
                EXPECT_EQ(std::string::npos, run.Text.find("grown-again")) << run.Text;
                if (!c.CutRan.empty()) {
                    EXPECT_FALSE(std::filesystem::exists(c.CutRan));
                    // Nor joined to what came after the cut.
                    const std::string cutName = std::filesystem::path(c.CutRan).filename().string();
                    for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
                        EXPECT_FALSE(e.path().filename().string().starts_with(cutName)) << e.path();
                }
            } else {
                EXPECT_EQ(0u, run.Text.find("held\n0\n")) << run.Text;
                if (c.Shown.empty()) {
                    EXPECT_TRUE(std::filesystem::exists(t + "/second.png"));
                } else {
                    EXPECT_NE(std::string::npos, run.Text.find(c.Shown + "\n")) << run.Text;
                }
            }
        }
    }
}

// A file a tool writes by name, cut short by a write that fails part way (a file-size limit
// stands in for a full disk), is not left looking whole: the run fails, and the folder holds no
// part of it, not even the temporary file it was written through.
TEST(ToolFiles, AFileWrittenByNameIsWholeOrAbsentAfterAWriteFailsPartWay) {
    TTempFolder folder;
    // A 24-bit bitmap of 300 x 300: its .bmp and its source text are far past the limit.
    std::string skin = "bitmap Big 300 300\npalette\n  a FF102030\n  b FF405060\npixels\n";
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) skin += (x + y) % 2 ? 'a' : 'b';
        skin += '\n';
    }
    skin += "end\n";
    const struct Case {
        const char* Tool;
        std::vector<std::string> Args;  // {O} the output folder
    } cases[] = {
        {"skinpack", {"{O}/out.cpp", "{O}", "{T}/big.skin"}},
        {"velmora-demo", {"--png", "{O}/screen.png"}},
        {"velmora-xml",
         {"roundtrip", test::SourceDir() + "/tests/fixtures/xml/Cache_TWorkspaceFileCacheRecords-three.xml", "{O}/out.xml"}},
    };
    constexpr rlim_t Limit = 1024;
    TTempFolder::Write(folder.File("big.skin"), skin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tool);
        const auto run = [&](const char* name, bool limited) {
            const std::string out = folder.File(name);
            std::filesystem::create_directory(out);
            std::vector<std::string> args = c.Args;
            for (std::string& a : args) {
                if (a.starts_with("{O}")) a = out + a.substr(3);
                else if (a.starts_with("{T}")) a = folder.Path().string() + a.substr(3);
            }
            if (!limited) return RunProgram(c.Tool, args, folder);
            test::TFileSizeLimit limit(Limit);
            return RunProgram(c.Tool, args, folder);
        };
        // Whole, the output is past the limit.
        const auto whole = run("whole", false);
        ASSERT_EQ(0, whole.Exit) << whole.Err;
        uintmax_t largest = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("whole")))
            largest = std::max(largest, std::filesystem::file_size(entry.path()));
        ASSERT_GT(largest, uintmax_t(Limit));
        const auto cut = run("cut", true);
        EXPECT_EQ(1, cut.Exit) << cut.Err;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder.File("cut")))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{}, left);
        std::filesystem::remove_all(folder.File("whole"));
        std::filesystem::remove_all(folder.File("cut"));
    }
}

// Every command that prints on standard output, with what it needs: {S} a store, {N} a path where
// nothing is yet (a new one each run), {K} a keys file, {X} an XML file, {R} a records file, {L} a
// design library, {C} a script, {E} the S3 server's endpoint.
const TFileUse OutputUses[] = {
    {"velmora-portal", {"--help"}},
    {"velmora-portal", {"path"}},
    {"velmora-portal", {"--store", "{N}", "create"}},
    {"velmora-portal", {"--store", "{N}", "check-new"}},
    {"velmora-portal", {"--store", "{S}", "seed"}},
    {"velmora-portal", {"--store", "{S}", "list"}},
    {"velmora-portal", {"--store", "{S}", "list", "ULB_Workspace"}},
    {"velmora-portal", {"--store", "{S}", "dump", "ULB_Workspace"}},
    {"velmora-portal", {"--store", "{N}", "load", "{R}"}},
    {"velmora-portal", {"--store", "{S}", "--keys-file", "{K}", "set-storage", "Local Workspace", "A", "b"}},
    {"velmora-s3", {"--help"}},
    {"velmora-s3", {"--endpoint", "{E}", "--bucket", "velmora-test", "--keys-file", "{K}", "put", "{X}", "doc.xml"}},
    {"velmora-s3", {"--endpoint", "{E}", "--bucket", "velmora-test", "--keys-file", "{K}", "list"}},
    {"velmora-s3", {"--endpoint", "{E}", "--bucket", "velmora-test", "--keys-file", "{K}", "get", "doc.xml", "{N}"}},
    {"velmora-xml", {"--help"}},
    {"velmora-xml", {"check", "{X}"}},
    {"velmora-designlib", {"--help"}},
    {"velmora-designlib", {"report", "{L}"}},
    {"velmora-demo", {"--help"}},
    {"velmora-demo", {"--png", "{N}"}},
    {"velmora-demo", {"--script", "{C}"}},
    {"skinpack", {"--help"}},
    {"velmora-host", {"--help"}},
    {"velmora-host", {"--headless", "--script", "{C}"}},
    {"velmora-tied", {"--help"}},
};

// `dump ... > backup.xml` on a full disk is a failure the person is told of, never a backup that
// passes: each command first shows it prints something, then fails with its output full, and
// alike with its output a pipe whose reader went away (`dump ... | head -1`), where SIGPIPE ended
// the tool (the host before its shut-down) with nothing said and no exit code of its own.
TEST(ToolOutput, OutputThatCannotBeWrittenFailsTheRunAndIsNamed) {
    TTempFolder folder;
    test::TS3TestServer server;
    TTempFolder::Write(folder.File("keys"), std::string("AccessKeyId=") + test::TS3TestServer::AccessKeyId +
                                                "\nSecretKey=" + test::TS3TestServer::SecretKey + "\n");
    ::chmod(folder.File("keys").c_str(), 0600);
    TTempFolder::Write(folder.File("script"), "");
    ASSERT_EQ(0, RunProgram("velmora-portal", {"--store", folder.File("store.db"), "create"}, folder).Exit);
    int fresh = 0;
    const auto fill = [&](std::vector<std::string> args) {
        for (auto& a : args) {
            if (a == "{S}") a = folder.File("store.db");
            else if (a == "{N}") a = folder.File("new-" + std::to_string(++fresh));
            else if (a == "{K}") a = folder.File("keys");
            else if (a == "{X}") a = test::SourceDir() + "/tests/fixtures/xml/Cache_TDownloadList.xml";
            else if (a == "{R}") a = test::FixtureStoreFile("PanelWorkspaces");
            else if (a == "{L}") a = test::SourceDir() + "/tests/fixtures/designlib/Parts/Parts.DesignLib";
            else if (a == "{C}") a = folder.File("script");
            else if (a == "{E}") a = server.RestEndpoint();
        }
        return args;
    };
    for (const TFileUse& use : OutputUses) {
        std::string traced = use.Tool;
        for (const std::string& a : use.Args) traced += " " + a;
        SCOPED_TRACE(traced);
        const auto written = RunProgram(use.Tool, fill(use.Args), folder);
        ASSERT_EQ(0, written.Exit) << written.Err;
        ASSERT_NE("", written.Out);
        const struct {
            const char* What;
            std::function<test::TProgramRun()> Run;
            const char* Reason;
        } outputs[] = {
            {"a full device", [&] { return test::RunProgramWritingTo("/dev/full", use.Tool, fill(use.Args), folder); },
             "No space left on device"},
            {"a closed pipe", [&] { return test::RunProgramWritingToClosedPipe(use.Tool, fill(use.Args), folder); },
             "Broken pipe"},
        };
        for (const auto& output : outputs) {
            SCOPED_TRACE(output.What);
            const auto failed = output.Run();
            EXPECT_EQ(1, failed.Exit) << failed.Err;
            EXPECT_NE(std::string::npos, failed.Err.find("standard output")) << failed.Err;
            EXPECT_NE(std::string::npos, failed.Err.find(output.Reason)) << failed.Err;
        }
    }
}

// An output that failed part way, past the stream's buffer, may take bytes again by the time the
// run is judged (a non-blocking pipe its reader has emptied since): the run fails, and nothing is
// added to what the output got. A newline used to be written into it to ask the system why.
TEST(ToolOutput, AnOutputThatFailedIsJudgedWithoutWritingIntoIt) {
    int ends[2];
    ASSERT_EQ(0, ::pipe2(ends, O_NONBLOCK | O_CLOEXEC));
    std::FILE* out = ::fdopen(ends[1], "w");
    ASSERT_NE(nullptr, out);
    const std::string given(4 << 20, 'x');  // far more than a pipe holds
    EXPECT_LT(std::fwrite(given.data(), 1, given.size(), out), given.size());
    ASSERT_TRUE(std::ferror(out));
    const auto readAll = [&] {
        std::string got;
        char piece[65536];
        for (ssize_t n; (n = ::read(ends[0], piece, sizeof piece)) > 0;) got.append(piece, size_t(n));
        return got;
    };
    std::string got = readAll();
    EXPECT_NE("", tools::StreamWriteProblem(out));
    got += readAll();
    EXPECT_EQ(std::string::npos, got.find_first_not_of('x')) << "a byte the tool never wrote at " << got.find_first_not_of('x');
    EXPECT_LT(got.size(), given.size());
    std::fclose(out);
    ::close(ends[0]);
}

// VELMORA_ROOT names where the user's data is kept; a relative one would name another folder from
// each working folder. A program that asks for its folders refuses it, as bad usage naming it, and
// writes nothing (passed over, the folders would have been the home's without a word).
TEST(ToolRoot, ARelativeRootIsRefusedAndNothingIsWritten) {
    const struct {
        const char* Program;
        std::vector<std::string> Args;
    } cases[] = {
        {"velmora-portal", {"path"}},
        {"velmora-host", {"--headless"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program);
        TTempFolder home, temporary, folder;
        std::vector<std::string> environment = test::HandRunEnvironment(home, temporary);
        environment.push_back("VELMORA_ROOT=relative/root");
        const auto run = test::RunProgramWithEnvironment(c.Program, c.Args, folder, environment);
        EXPECT_EQ(2, run.Exit) << run.Out << run.Err;
        EXPECT_EQ(std::string(c.Program) + ": VELMORA_ROOT must be an absolute path, not \"relative/root\"\n", run.Err);
        EXPECT_TRUE(std::filesystem::is_empty(home.Path()));
        EXPECT_FALSE(std::filesystem::exists("relative"));
    }
}

}  // namespace
}  // namespace velmora
