// Documents of the host's servers and the module's navigation among them, end to end: the script
// opens documents with the interfaces it chooses and clicks the module's hyperlink label; the
// log shows where the address went.
#include "host/HostServerDocuments.h"

#include "tests/support/HostRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
using Lines = std::vector<std::string>;

class HostServerDocuments : public ::testing::Test {
protected:
    THostRun Run(const std::string& script) {
        THostRun run = Runner.Run(script);
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // What the module asked of the host for one link: the lines between "echo NAME" and "echo end NAME".
    static Lines Of(const THostRun& run, const std::string& name) { return run.Between("echo " + name, "echo end " + name); }
    // The lines of a link that say where the address went.
    static Lines Outcome(const THostRun& run, const std::string& name) {
        Lines outcome;
        for (const std::string& line : Of(run, name))
            for (const char* prefix : {"host shows document", "document ", "task Navigate", "process ", "parser OpenAddress"})
                if (line.rfind(prefix, 0) == 0) outcome.push_back(line);
        return outcome;
    }
    static std::string Link(const std::string& name, const std::string& address, const std::string& extra = "") {
        return "echo \"" + name + "\"\nfollow-link \"" + address + "\"" + extra + "\necho \"end " + name + "\"\n";
    }
    THostRunner Runner;
};

TEST_F(HostServerDocuments, AnOpenViewMatchingTheAddressIsShownAndFocused) {
    THostRun run = Run(
        "document PCB Amp.SchDoc view OnBoard focusable\n"
        "document SCH Amp.SchDoc view OnSheet focusable\n"
        "document SCH Filter.SchDoc view Main view Detail parameters \"A=1|B=2\" focusable\n"
        "document PCB Board.PcbDoc view Top parameters \"A=1|B=2\"\n"
        "document PCB Rack named Rack-7 focusable\n" +
        Link("same name", "AMP.SchDoc") + Link("second view", "Filter.SchDoc?ViewName=Detail;A=1;B=2") +
        Link("one view", "Board.PcbDoc?A=1;B=2") + Link("named", "rack-7"));
    EXPECT_TRUE(run.Has("host opens document \"Amp.SchDoc\" in SCH views=1 focusable"));
    EXPECT_TRUE(run.Has("host opens document \"Filter.SchDoc\" in SCH views=2 focusable"));
    EXPECT_TRUE(run.Has("host opens document \"Rack\" in PCB views=1 named \"Rack-7\" focusable"));
    // "SCH" comes before "PCB" among the host's servers, though its document was opened later.
    EXPECT_EQ((Lines{"host shows document \"Amp.SchDoc\"", "document view TakeFocus \"Amp.SchDoc\" \"OnSheet\""}),
              Outcome(run, "same name"));
    EXPECT_EQ((Lines{"host shows document \"Filter.SchDoc\"", "document view TakeFocus \"Filter.SchDoc\" \"Detail\""}),
              Outcome(run, "second view"));
    // A view that cannot take the focus: its document is shown, nothing more.
    EXPECT_EQ((Lines{"host shows document \"Board.PcbDoc\""}), Outcome(run, "one view"));
    EXPECT_EQ((Lines{"host shows document \"Rack\"", "document view TakeFocus \"Rack\" \"Editor\""}),
              Outcome(run, "named"));
    // The search asked the servers for their documents.
    EXPECT_TRUE(run.InOrder({"echo same name", "client GetServerModuleCount", "client GetServerModule",
                             "client ShowDocument", "echo end same name"}));
}

TEST_F(HostServerDocuments, ACurrentNavigableViewTakesTheAddressUnlessItIsNamedSo) {
    THostRun run = Run(
        "document SCH Home.SchDoc named Home target handled\n"
        "document PCB Other.PcbDoc target unhandled focusable\n"
        "document PCB Elsewhere focusable\n"
        "current-view Home.SchDoc\n" +
        Link("to elsewhere", "Elsewhere") + Link("to itself", "HOME") + "current-view Other.PcbDoc\n" +
        Link("unhandled", "Elsewhere") + "current-view off\n" + Link("no current view", "Elsewhere"));
    EXPECT_EQ((Lines{"document Navigate \"Home.SchDoc\" \"Elsewhere\" -> 1"}), Outcome(run, "to elsewhere"));
    // Named like the address: the current view is where the user is already; nothing happens.
    EXPECT_EQ(Lines{}, Outcome(run, "to itself"));
    EXPECT_TRUE(run.InOrder({"echo to itself", "client GetCurrentView", "echo end to itself"}));
    // The current view's answer is the end of it, even when it did not go there.
    EXPECT_EQ((Lines{"document Navigate \"Other.PcbDoc\" \"Elsewhere\" -> 0"}), Outcome(run, "unhandled"));
    EXPECT_EQ((Lines{"host shows document \"Elsewhere\"", "document view TakeFocus \"Elsewhere\" \"Editor\""}),
              Outcome(run, "no current view"));
}

TEST_F(HostServerDocuments, FilesGoToTheParserAndTasksToTheHostsTaskHandler) {
    TTempFolder temp;
    const std::string file = temp.File("Notes O'Neil.txt");
    TTempFolder::Write(file, "notes");
    const std::string task = "ZQDProcess://Client:SetupPreferences?Server=Halvane|PageName=AccountManagement";
    THostRun run = Run(Link("file", file) + Link("task", task) + Link("new window", task, " new-window") +
                       Link("nowhere", temp.File("missing.txt")));
    EXPECT_TRUE(run.Has("host follows link \"" + file + "\""));
    EXPECT_EQ((Lines{"parser OpenAddress \"" + file + "\" -> 1"}), Outcome(run, "file"));
    const Lines toTask = {"task Navigate \"" + task + "\"",
                          "process Client:SetupPreferences \"Server=Halvane|PageName=AccountManagement\""};
    EXPECT_EQ(toTask, Outcome(run, "task"));
    EXPECT_TRUE(run.InOrder({"echo task", "client GetDocumentByPath", "task Navigate \"" + task + "\""}));
    EXPECT_EQ(toTask, Outcome(run, "new window"));
    EXPECT_TRUE(run.Has("host follows link \"" + task + "\" in a new window"));
    // No file, no view, no task: the task handler takes no such address, and nothing opens.
    EXPECT_EQ((Lines{"task Navigate \"" + temp.File("missing.txt") + "\""}), Outcome(run, "nowhere"));
}

// The host's preferences open at their one page, the account's, whatever page an address asks
// for; a page the host does not have is said in the log, and a second request finds the window.
TEST_F(HostServerDocuments, PreferencesOpenAtTheAccountPageWhateverPageIsAskedFor) {
    THostRun run = Run(Link("account", "ZQDProcess://Client:SetupPreferences?Server=Halvane|PageName=AccountManagement") +
                       "check HostPreferences Visible True\nclick PreferencesCloseButton\n" +
                       Link("colours", "ZQDProcess://Client:SetupPreferences?PageName= Colours |Server=Halvane") +
                       Link("no page", "ZQDProcess://Client:SetupPreferences") +
                       "check HostPreferences Visible True\ncheck PreferencesPage Caption \"Account Management\"\n");
    const auto preferences = [&](const std::string& name) {
        Lines lines;
        for (const std::string& line : Of(run, name))
            if (line.find("preferences") != std::string::npos) lines.push_back(line);
        return lines;
    };
    const std::string shown = "host shows preferences page \"AccountManagement\"";
    EXPECT_EQ((Lines{shown}), preferences("account")) << run.Text();
    EXPECT_EQ((Lines{"host preferences have no page \"Colours\": the first page shows", shown}), preferences("colours"));
    EXPECT_EQ((Lines{shown}), preferences("no page"));
}

TEST_F(HostServerDocuments, AFailingHostCallReachesTheLinkAsAnError) {
    THostRun run = Run("document SCH A.SchDoc focusable\nfail GetServerModule\n" + Link("failing", "A.SchDoc"));
    const Lines lines = Of(run, "failing");
    bool raised = false;
    for (const std::string& line : lines) raised = raised || line.rfind("host link raised: ", 0) == 0;
    EXPECT_TRUE(raised) << run.Text();
    EXPECT_EQ(Lines{}, Outcome(run, "failing"));
}

TEST_F(HostServerDocuments, BadWordsAreScriptErrors) {
    for (const char* script : {"document XYZ A.SchDoc\n", "document SCH A.SchDoc colour red\n",
                               "document SCH A.SchDoc parameters A=1\n", "document SCH A.SchDoc target maybe\n",
                               "document SCH A.SchDoc named\n", "current-view Missing.SchDoc\n",
                               "follow-link http://example.org sideways\n", "follow-link\n"}) {
        SCOPED_TRACE(script);
        EXPECT_EQ(2, Runner.Run(script).ExitCode);
    }
}

}  // namespace
