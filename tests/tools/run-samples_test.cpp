// tools/run-samples, what a new `make run` store gets: loaded by its load.sh as make run loads
// them, with the options make run writes, the first look after "Sign in" shows the released
// design item with its bill of material.
#include "tests/support/BuildPaths.h"
#include "tests/support/HostRunner.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

using test::THostRun;
using test::THostRunner;
using test::TTempFolder;

// load.sh records BIN STORE, as make run calls it; its exit code.
int LoadSampleRecords(const std::string& store) {
    std::string bash = "/bin/bash", script = test::SourceDir() + "/tools/run-samples/load.sh", what = "records",
                bin = test::BinaryDir() + "/bin", target = store;
    char* argv[] = {bash.data(), script.data(), what.data(), bin.data(), target.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The rows of one treelist-dump, each cut into its cells' texts (quotes dropped).
std::vector<std::vector<std::string>> Rows(const THostRun& run, const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : run.Between("echo " + name, "echo end-" + name)) {
        if (!line.starts_with("row ")) continue;
        std::vector<std::string> cells;
        for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
            const size_t end = line.find('"', at + 1);
            if (end == std::string::npos) break;
            cells.push_back(line.substr(at + 1, end - at - 1));
            at = end;
        }
        rows.push_back(cells);
    }
    return rows;
}

const std::vector<std::string>* RowOf(const std::vector<std::vector<std::string>>& rows, const std::string& id) {
    for (const auto& row : rows)
        if (!row.empty() && row[0] == id) return &row;
    return nullptr;
}

TEST(RunSamples, RES0002ShowsItsReleasedRevisionWithItsBillOfMaterialAndItsWorkingRevisionCameFirst) {
    TTempFolder folder;
    const std::string store = folder.File("portal.db");
    const auto made = test::RunProgram("velmora-portal", {"--store", store, "create"}, folder);
    ASSERT_EQ(0, made.Exit) << made.Err;
    ASSERT_EQ(0, LoadSampleRecords(store));

    THostRunner runner;
    const std::string options = runner.Root().File("Options");
    std::filesystem::create_directories(options);
    TTempFolder::Write(options + "/Velmora.ini",
                       "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=5EED0800-0000-4000-8000-000000000001\r\n"
                       "[DesignLibraryForm]\r\nFocusedWorkspaceGUID=5EED0800-0000-4000-8000-000000000001\r\n");
    const THostRun run = runner.Run(
        test::ScriptLines({"portal-store \"" + store + "\"", "start", "sign-in", "pump", "echo items",
                           "treelist-dump Grid_DItems", "echo end-items", "select DItemTabs \"Bill of Material\"",
                           "treelist-click Grid_DItems 1", "pump", "echo revisions",
                           "treelist-dump Grid_Revisions", "echo end-revisions", "echo bom", "treelist-dump Grid_BomItems",
                           "echo end-bom", "stop"}),
        {"--options-folder", options});
    ASSERT_EQ(0, run.ExitCode) << run.Text() << run.Errors;

    // The items' list shows each item by its effective revision: RES0002's released A (its second
    // row, the one clicked).
    const auto items = Rows(run, "items");
    ASSERT_EQ(3u, items.size()) << run.Text();
    EXPECT_EQ("RES0002-A", items[1][0]);
    EXPECT_EQ(nullptr, RowOf(items, "RES0002-W"));
    for (const char* id : {"RES0001-W", "RES0003-W"}) EXPECT_NE(nullptr, RowOf(items, id)) << id;

    // Its revisions: the working one made first, A released from it after.
    const auto revisions = Rows(run, "revisions");
    const auto* working = RowOf(revisions, "RES0002-W");
    const auto* released = RowOf(revisions, "RES0002-A");
    ASSERT_TRUE(working && released) << run.Text();
    ASSERT_GE(working->size(), 4u);
    ASSERT_GE(released->size(), 4u);
    EXPECT_EQ("Working", (*working)[1]);
    EXPECT_EQ("Effective", (*released)[1]);
    EXPECT_LT((*working)[3], (*released)[3]) << "created " << (*working)[3] << " and " << (*released)[3];

    // A's bill of material: two RES0001-W, R1 and R2.
    const auto bom = Rows(run, "bom");
    ASSERT_EQ(2u, bom.size()) << run.Text();
    std::vector<std::string> designators;
    for (const auto& line : bom) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ("RES0001-W", line[0]);
        for (const std::string& cell : line)
            if (cell == "R1" || cell == "R2") designators.push_back(cell);
    }
    EXPECT_EQ((std::vector<std::string>{"R1", "R2"}), designators);
}

}  // namespace
}  // namespace velmora
