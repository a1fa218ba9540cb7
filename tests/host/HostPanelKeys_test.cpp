// The docked panel's keys end to end: velmora-host headless over the fixture store with the
// workspaces Alpha, Beta and Gamma, signed in, driven by scripts. Each run is bounded: a host that
// hangs on a key is killed and its test fails.
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;

const std::string FocusedWorkspace = "00B20000-0000-4000-8000-000000000002";

class HostPanelKeys : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore("PanelWorkspaces", Store, Folder));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini", "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=" + FocusedWorkspace +
                                                         "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + FocusedWorkspace + "\r\n");
        Runner.SetTimeLimit(120000);
    }
    // Runs Body signed in; the run must end cleanly.
    THostRun Run(const std::string& Body) {
        THostRun run = Runner.Run("portal-store \"" + Store + "\"\nstart\nsign-in\npump\n" + Body + "stop\n",
                                  {"--options-folder", Options});
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // The lines of Run after the one equal to Begin, up to the next one equal to End, that start
    // with Prefix, less the prefix.
    static std::vector<std::string> Listed(const THostRun& Run, const std::string& Begin, const std::string& End,
                                           const std::string& Prefix) {
        std::vector<std::string> listed;
        for (const std::string& line : Run.Between(Begin, End))
            if (line.rfind(Prefix, 0) == 0) listed.push_back(line.substr(Prefix.size()));
        return listed;
    }

    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

// Ctrl+Tab and Ctrl+Shift+Tab with the focus on each control of the panel that can take it, on
// each tab, are handled at once: the preview holders pass Tab back to the panel, which handed it
// round again for every order of the holders, so that the host never answered again.
TEST_F(HostPanelKeys, CtrlTabAndCtrlShiftTabAreHandledOnceWhereverTheFocusIs) {
    const THostRun tabs = Run("echo tabs\nitems TopLevelTabs\necho end-tabs\n");
    std::vector<std::string> pages;
    for (const std::string& line : tabs.Between("echo tabs", "echo end-tabs")) pages.push_back(line.substr(line.find(' ') + 1));
    ASSERT_FALSE(pages.empty()) << tabs.Text();

    std::string listing;
    for (const std::string& page : pages)
        listing += "select TopLevelTabs \"" + page + "\"\npump\necho \"on " + page + "\"\nfocusable DesignLibraryForm\necho \"end " +
                   page + "\"\n";
    const THostRun listed = Run(listing);
    std::map<std::string, std::vector<std::string>> focusable;
    for (const std::string& page : pages) {
        focusable[page] = Listed(listed, "echo on " + page, "echo end " + page, "focusable ");
        // The cool bar's boxes, the tabs and what the page shows.
        EXPECT_GT(focusable[page].size(), 3u) << page << "\n" << listed.Text();
    }

    std::string keys;
    std::vector<std::string> done;
    for (const std::string& page : pages)
        for (const std::string& control : focusable[page])
            for (const char* key : {"Ctrl+Tab", "Ctrl+Shift+Tab"}) {
                done.push_back(std::string("echo ") + key + " on " + control + " in " + page);
                keys += "select TopLevelTabs \"" + page + "\"\npump\nfocus " + control + "\nkey " + key + "\npump\necho \"" +
                        done.back().substr(5) + "\"\n";
            }
    const THostRun run = Run(keys);
    EXPECT_TRUE(run.InOrder(done)) << run.Text().substr(run.Text().size() > 4000 ? run.Text().size() - 4000 : 0);
}

}  // namespace
