// What every command-line tool shares: --help on standard output with exit 0 listing commands or
// options, environment and exit codes; a usage error on standard error with exit 2; a folder, a
// FIFO, /dev/zero or a missing file where a file is expected is a clear error (exit 1 or 2),
// never an abort or a hang.
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::RunProgram;
using test::TTempFolder;

const char* const Tools[] = {"velmora-host", "velmora-portal", "velmora-s3", "velmora-xml", "velmora-demo", "skinpack",
                             "velmora-designlib"};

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
