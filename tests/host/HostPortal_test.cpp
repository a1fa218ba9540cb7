// The host's portal: the portal-cache library it loads, the store it opens, signing the user in
// and out, and the portal events that follow.
#include "host/HostPortal.h"

#include "tests/support/HostRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using Lines = std::vector<std::string>;

// Each test gets its own fixture object, so its own Runner. Runs within one test share that runner
// and its root folder, where the tests put store files and later look for what a run made.
class HostPortal : public ::testing::Test {
protected:
    THostRun Run(const std::string& script) {
        THostRun run = Runner.Run(script);
        // HasFailure covers what the test has recorded up to this point, before the caller's own
        // checks on this run. Those checks therefore print run.Text() or run.Errors themselves
        // where the output matters.
        if (HasFailure()) ADD_FAILURE() << run.Text() << run.Errors;
        return run;
    }
    THostRunner Runner;
};

TEST_F(HostPortal, SigningInTellsTheHandlersAfterwardsAndEachReadyCache) {
    // The echo lines are markers in the log: whatever is logged after "echo signed" or "echo out"
    // happened during the following pump, not inside the sign-in or sign-out command itself.
    THostRun run = Run("start\nsign-in\necho signed\npump\nsign-out\necho out\npump\nstop\n");
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_TRUE(run.InOrder({"host loads \"libvelmora-portalcache.so\"", "portal store \"default\"",
                             "host loads \"libvelmora.so\""}));
    // The sign-in is complete before "echo signed", yet portal event 0 and the three cache events
    // (5 with FIN, PRT and ULB) come after it, so handlers are told from the pump. Sign-out
    // follows the same pattern with event 1.
    EXPECT_TRUE(run.InOrder({"portal SignIn 1 0 false", "portal signed in \"local.user@velmora.invalid\"", "echo signed",
                             "host notifies portal 0", "host notifies portal 5 FIN", "host notifies portal 5 PRT",
                             "host notifies portal 5 ULB", "portal SignOut", "echo out", "host notifies portal 1"}));
    // The ordered check does not rule out a repeated announcement, so the count is checked
    // separately.
    EXPECT_EQ(1, run.Count("host notifies portal 0"));
    EXPECT_TRUE(std::filesystem::exists(Runner.Root().Path() / ".local/share/Velmora/Portal/portal.db"))
        << "the default store is made and seeded on first use";
    // Shutdown has a fixed order: the portal-cache library goes down while the module is still
    // held, and the module is released last.
    EXPECT_TRUE(run.InOrder({"host notifies system 7", "portal-cache library shut down", "host released the module"}));
}

// A failed sign-in is the account service's to show: its own message box says why (the module
// hears nothing, as it would of the host application's service).
TEST_F(HostPortal, AnUnknownUserIsNotSignedInTheServiceSaysWhyAndNothingIsAnnounced) {
    // The answer has to be given before sign-in, because the message box opens while that command
    // runs.
    THostRun run = Run("portal-user nobody@velmora.invalid\nstart\nanswer-dialog ok\nsign-in\npump\nstop\n");
    // The log puts the message in quotes and escapes the quotes inside it, hence the tripled
    // backslashes here. The trailing "-> mrOk" is the answer the script supplied.
    EXPECT_TRUE(run.InOrder({"portal sign-in of \"nobody@velmora.invalid\" failed",
                             "dialog mtError \"Sign In\" \"Cannot sign in to the portal: no user has the e-mail address "
                             "or name \\\"nobody@velmora.invalid\\\".\" -> mrOk"}))
        << run.Text();
    EXPECT_TRUE(run.Starting("host notifies portal").empty());
    // Nobody there to read it: a script that does not answer the box fails at the sign-in.
    THostRun unanswered = Runner.Run("portal-user nobody@velmora.invalid\nstart\nsign-in\nstop\n");
    EXPECT_EQ(2, unanswered.ExitCode);
    EXPECT_NE(std::string::npos, unanswered.Errors.find(":3: a message dialog was shown")) << unanswered.Errors;
}

TEST_F(HostPortal, WithoutTheLibraryTheServiceSaysSoAndDoesNothingElse) {
    THostRun run = Run("portal-cache absent\nstart\nanswer-dialog ok\nsign-in\npump\nstop\n");
    EXPECT_TRUE(run.Has("host leaves the portal-cache library out"));
    EXPECT_TRUE(run.Has("portal sign-in: no portal-cache library"));
    EXPECT_TRUE(run.Has("dialog mtError \"Sign In\" \"Cannot sign in to the portal: the portal-cache library is not "
                        "loaded.\" -> mrOk"))
        << run.Text();
    EXPECT_TRUE(run.Starting("host notifies portal").empty());
    // The missing library costs only the portal: the module is loaded and named all the same.
    EXPECT_TRUE(run.Has("module name \"Velmora\""));
}

TEST_F(HostPortal, AStoreThatCannotBeOpenedIsReportedAndTheModuleStillStarts) {
    const std::string store = Runner.Root().File("not-a-store.db");
    velmora::test::TTempFolder::Write(store, "plain text\n");
    THostRun run = Runner.Run("portal-store \"" + store + "\"\nstart\nanswer-dialog ok\nsign-in\npump\nstop\n");
    // Only the start of the message is matched, up to the quoted path; the reason that follows is
    // left open. The dialog check below does likewise.
    EXPECT_FALSE(run.Starting("portal store cannot be opened: The portal store \"" + store + "\"").empty()) << run.Text();
    // The run went on without its portal, and says so in its exit code.
    EXPECT_EQ(1, run.ExitCode);
    EXPECT_NE(run.Errors.find("velmora-host: the portal store cannot be opened: The portal store \"" + store + "\""),
              std::string::npos)
        << run.Errors;
    EXPECT_TRUE(run.Has("portal sign-in of \"local.user@velmora.invalid\" failed"));
    const std::vector<std::string> dialogs = run.Starting("dialog mtError \"Sign In\" \"Cannot sign in to the portal: The "
                                                          "portal store \\\"" + store + "\\\"");
    EXPECT_EQ(1u, dialogs.size()) << run.Text();
    EXPECT_TRUE(run.Has("module name \"Velmora\""));
    // The refused file must keep its contents: a failed open may not overwrite or seed a file that
    // belongs to someone else.
    EXPECT_EQ(velmora::test::TTempFolder::Read(store), "plain text\n");
}

TEST_F(HostPortal, AStoreInAFolderThatDoesNotExistIsAScriptErrorAndNothingIsMade) {
    // One path lies under the runner's root and one directly under the file system's root. Both
    // lack two folder levels, and either way the script fails with exit code 2 before the module
    // is loaded.
    for (const std::string& store : {Runner.Root().File("missing/dir/x.db"), std::string("/missing/dir/x.db")}) {
        THostRun run = Runner.Run("portal-store \"" + store + "\"\nstart\nstop\n");
        EXPECT_EQ(2, run.ExitCode) << store;
        EXPECT_NE(run.Errors.find("the folder of the portal store does not exist"), std::string::npos) << run.Errors;
        EXPECT_FALSE(run.Has("host loads \"libvelmora.so\"")) << run.Text();
    }
    // The topmost missing folder is the one to check, since creating the store's folder would have
    // to create this one first.
    EXPECT_FALSE(std::filesystem::exists(Runner.Root().File("missing")));
    EXPECT_FALSE(std::filesystem::exists("/missing"));
}

// The store VELMORA_PORTAL_STORE names, for the runs of one test.
class HostPortalFromEnvironment : public HostPortal {
protected:
    THostRun RunWithStore(const std::string& store, const std::string& script) {
        setenv("VELMORA_PORTAL_STORE", store.c_str(), 1);
        THostRun run = Runner.Run(script);
        unsetenv("VELMORA_PORTAL_STORE");
        return run;
    }
    // Unsets the variable again in case a run ended in an exception before RunWithStore could, so
    // that later tests in this process do not inherit the store.
    void TearDown() override { unsetenv("VELMORA_PORTAL_STORE"); }
};

TEST_F(HostPortalFromEnvironment, AStoreInAFolderThatDoesNotExistFailsAtStartAndNothingIsMade) {
    for (const std::string& store : {Runner.Root().File("missing/dir/y.db"), std::string("/nonexistent/dir/y.db")}) {
        SCOPED_TRACE(store);
        THostRun run = RunWithStore(store, "start\npump\nstop\n");
        EXPECT_EQ(1, run.ExitCode);
        // The message names the folder, which is the store path cut at its last slash:
        // "/nonexistent/dir/y.db" gives "/nonexistent/dir".
        EXPECT_NE(run.Errors.find("velmora-host: VELMORA_PORTAL_STORE=" + store +
                                  ": the folder of the portal store does not exist: " +
                                  store.substr(0, store.rfind('/'))),
                  std::string::npos)
            << run.Errors;
        // Unlike a bad portal-store command, which is a script error with exit code 2, a bad
        // variable ends the run with 1 before anything is logged.
        EXPECT_TRUE(run.Log.empty()) << run.Text();
    }
    EXPECT_FALSE(std::filesystem::exists(Runner.Root().File("missing")));
    EXPECT_FALSE(std::filesystem::exists("/nonexistent"));
    EXPECT_FALSE(std::filesystem::exists(Runner.Root().Path() / ".local/share/Velmora")) << "nor the default store";
}

// An empty file someone named is no store: it is refused as the tools refuse it, and stays empty.
TEST_F(HostPortalFromEnvironment, AnEmptyFileIsNotAPortalStoreAndIsLeftAsItWas) {
    const std::string store = Runner.Root().File("empty.db");
    // The file has to exist with no bytes. A path with no file behind it is a different case:
    // there the store is created, as the next test shows.
    velmora::test::TTempFolder::Write(store, "");
    THostRun run = RunWithStore(store, "start\npump\nstop\n");
    EXPECT_EQ(1, run.ExitCode);
    EXPECT_NE(run.Errors.find("velmora-host: the portal store cannot be opened: The portal store \"" + store +
                              "\" is empty: it is not a portal store."),
              std::string::npos)
        << run.Errors;
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_EQ(std::filesystem::file_size(store), 0u);
}

TEST_F(HostPortalFromEnvironment, TheLogNamesTheStoreOpenedAndTheScriptsStoreComesFirst) {
    const std::string store = Runner.Root().File("from-environment.db");
    THostRun run = RunWithStore(store, "start\nsign-in\npump\nstop\n");
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_TRUE(run.InOrder({"portal store \"" + store + "\"", "portal signed in \"local.user@velmora.invalid\""}))
        << run.Text();
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_FALSE(std::filesystem::exists(Runner.Root().Path() / ".local/share/Velmora")) << "the default store is not made";

    const std::string scripts = Runner.Root().File("from-script.db");
    // The variable still names the first store during this run, so both sources are set and the
    // script's must win. The first store's file already exists from the run above, so the log line
    // is what tells them apart.
    THostRun chosen = RunWithStore(store, "portal-store \"" + scripts + "\"\nstart\nstop\n");
    EXPECT_EQ(0, chosen.ExitCode) << chosen.Errors;
    EXPECT_TRUE(chosen.Has("portal store \"" + scripts + "\"")) << chosen.Text();
}

TEST_F(HostPortal, TheStoreIsConfiguredBeforeTheModuleLoads) {
    THostRun run = Run("start\nportal-store elsewhere.db\n");
    // Exit code 2 marks a script error: portal-store is refused once start has run, even though
    // the path itself was never tried earlier.
    EXPECT_EQ(2, run.ExitCode);
}

}  // namespace
