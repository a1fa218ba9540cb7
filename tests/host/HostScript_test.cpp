// The host stand-in with the module, end to end: each test runs velmora-host headless with a
// script and reads what the module asked of the host from its log.
#include "host/HostScript.h"

#include "platform/rtl/DateTime.h"
#include "platform/win/Clock.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using TLogLines = std::vector<std::string>;

const std::string LaunchOk(const std::string& name) { return "launch \"" + name + "\" -> 0x00000000"; }

// The lines without those of the release routines, which the module's units add as they come.
TLogLines WithoutReleaseRoutines(const TLogLines& lines) {
    TLogLines kept;
    for (const auto& line : lines)
        if (line.rfind("module release ", 0) != 0) kept.push_back(line);
    return kept;
}

// The lifecycle manager, which the panel's caller registers with, hears the host's notifications
// after the module, and on the module's release of it keeps its workspaces and leaves the host.
const char* const LifeCycleManagerHears = "HandleNotification -> 0x00000000";
const char* const LifeCycleManagerReleased[] = {"client GetOptionsManager",
                                                "option Velmora [ActivatedWorkspaces] WorkspaceGUIDs=\"\"",
                                                "client RemoveNotificationHandler"};

class HostScript : public ::testing::Test {
protected:
    THostRun Run(const std::string& script) {
        THostRun run = Runner.Run(script);
        if (HasFailure()) ADD_FAILURE() << run.Text() << run.Errors;
        return run;
    }
    THostRunner Runner;
};

TEST_F(HostScript, TheModuleLoadsTakesTheClientAndReportsItsName) {
    THostRun run = Run("start\n");
    EXPECT_EQ(0, run.ExitCode);
    // The units start in their fixed order; the first client comes from the host's export
    // before the host calls the entry.
    const int vfs = run.IndexOf("module start RT_VFSAPI");
    const int clientApi = run.IndexOf("module start RT_ClientAPI");
    const int clientServer = run.IndexOf("module start RT_ClientServerInterface");
    const int firstClient = run.IndexOf("export ClientAPI_GetClientInterface");
    const int forms = run.IndexOf("module start Rt_forms");
    const int factory = run.IndexOf("ServerFactory -> 0x00000000");
    EXPECT_GE(vfs, 0);
    EXPECT_LT(vfs, clientApi);
    EXPECT_LT(clientApi, clientServer);
    EXPECT_LT(clientServer, firstClient);
    EXPECT_LT(firstClient, forms);
    EXPECT_LT(forms, factory);
    EXPECT_TRUE(run.Has("module name \"Velmora\""));
    EXPECT_EQ(1, run.Count("client GetApplicationHandle"));
}

TEST_F(HostScript, LaunchingACommandInAnyCaseAnswersZeroAndSendsTheStatusCodes) {
    THostRun run = Run(
        "launch REFRESH\n"
        "launch refresh\n"
        "launch Report \"Param=1\"\n"
        "launch Nothing\n"
        "stop\n");
    EXPECT_EQ(0, run.ExitCode);
    const TLogLines statuses = {"client GetCurrentView", "client GetUserInterfaceService", "status 1 \"\"",
                            "client GetUserInterfaceService", "status 2 \"\"", "client GetUserInterfaceService",
                            "status 3 \"\""};
    const int refresh = run.IndexOf(LaunchOk("REFRESH"));
    ASSERT_GE(refresh, 7);
    EXPECT_EQ(statuses, TLogLines(run.Log.begin() + refresh - 7, run.Log.begin() + refresh));
    EXPECT_EQ(statuses, run.Between(LaunchOk("REFRESH"), LaunchOk("refresh")));
    EXPECT_EQ(statuses, run.Between(LaunchOk("refresh"), LaunchOk("Report")));
    // An unknown command is no failure and asks nothing of the host.
    EXPECT_EQ(TLogLines{}, run.Between(LaunchOk("Report"), LaunchOk("Nothing")));
}

TEST_F(HostScript, WithACurrentViewTheViewIsToldInsteadOfTheStatusBar) {
    THostRun run = Run(
        "current-view on\n"
        "launch Place\n"
        "echo done\n");
    EXPECT_EQ((TLogLines{"client GetCurrentView", "view CommandCompleted \"Sheet1.SchDoc\"", LaunchOk("Place")}),
              run.Between("module name \"Velmora\"", "echo done"));
}

TEST_F(HostScript, CommandStateAnswersTheLaunchersPresets) {
    THostRun run = Run("command-state Refresh 1 2\ncommand-state Unknown\n");
    EXPECT_TRUE(run.Has("command-state \"Refresh\" -> 0x00000000 -1 0 -1 false false"));
    EXPECT_TRUE(run.Has("command-state \"Unknown\" -> 0x00000000 -1 0 -1 false false"));
}

TEST_F(HostScript, DocumentNotificationsOneAndNineReachTheWorkspace) {
    THostRun run = Run(
        "notify document 1 /projects/Board.PcbDoc\n"
        "echo a\n"
        "notify document 9 /projects/Sheet.SchDoc\n"
        "echo b\n"
        "notify document 1\n"
        "echo c\n"
        "notify document 9\n"
        "echo d\n");
    EXPECT_EQ((TLogLines{"client GetNotificationsSuppressed", "client GetIsShuttingDown",
                     "workspace DocumentChanged \"/projects/Board.PcbDoc\"",
                     "workspace entry released \"/projects/Board.PcbDoc\"", "ReceiveNotification -> 0x00000000",
                     LifeCycleManagerHears}),
              run.Between("host notifies document 1 \"/projects/Board.PcbDoc\"", "echo a"));
    EXPECT_TRUE(run.Has("workspace DocumentChanged \"/projects/Sheet.SchDoc\""));
    // Code 1 without a document still tells the workspace, with an empty name; code 9 does not.
    EXPECT_EQ(1, run.Count("workspace DocumentChanged \"\""));
    EXPECT_EQ((TLogLines{"client GetNotificationsSuppressed", "client GetIsShuttingDown",
                     "ReceiveNotification -> 0x00000000", LifeCycleManagerHears}),
              run.Between("host notifies document 9 \"\"", "echo d"));
}

TEST_F(HostScript, OtherDocumentCodesAndAMissingWorkspaceModuleDoNothing) {
    THostRun run = Run(
        "echo begin\n"
        "notify document 2 /a\nnotify document 4 /a\nnotify document 10 /a\n"
        "notify document 11 /a\nnotify document 15 /a\nnotify system 3\n"
        "echo end\n");
    EXPECT_EQ(TLogLines{}, run.Starting("workspace "));
    int answered = 0;
    for (const auto& line : run.Between("echo begin", "echo end"))
        if (line == "ReceiveNotification -> 0x00000000") ++answered;
    EXPECT_EQ(6, answered);

    THostRun absent = Run("workspace-module absent\nnotify document 1 /a\n");
    EXPECT_EQ(TLogLines{}, absent.Starting("workspace "));
    EXPECT_TRUE(absent.Has("ReceiveNotification -> 0x00000000"));
}

TEST_F(HostScript, ShutDownCodeSevenReleasesAndASecondOneFindsNothingNew) {
    THostRun run = Run("notify system 7\nnotify system 7\necho sent\n");
    const TLogLines log = WithoutReleaseRoutines(run.Log);
    const auto first = std::find(log.begin(), log.end(), "host notifies system 7");
    ASSERT_NE(log.end(), first);
    const auto second = std::find(first + 1, log.end(), "host notifies system 7");
    const auto sent = std::find(first, log.end(), "echo sent");
    ASSERT_LT(second, sent);
    // The first releases the lifecycle manager, which keeps its workspaces and leaves the host.
    EXPECT_EQ((TLogLines{"client GetNotificationsSuppressed", "module releasing", LifeCycleManagerReleased[0],
                     LifeCycleManagerReleased[1], LifeCycleManagerReleased[2], "client GetIsShuttingDown",
                     "ReceiveNotification -> 0x00000000"}),
              TLogLines(first + 1, second));
    EXPECT_EQ((TLogLines{"client GetNotificationsSuppressed", "module releasing", "client GetIsShuttingDown",
                     "ReceiveNotification -> 0x00000000"}),
              TLogLines(second + 1, sent));
}

TEST_F(HostScript, SuppressedNotificationsChangeNothingAndTheUnloadStillReleases) {
    THostRun run = Run(
        "suppress-notifications on\n"
        "notify system 7\n"
        "notify document 1 /a\n"
        "echo sent\n");
    EXPECT_EQ((TLogLines{"client GetNotificationsSuppressed", "ReceiveNotification -> 0x00000000", LifeCycleManagerHears}),
              run.Between("host notifies system 7", "host notifies document 1 \"/a\""));
    EXPECT_EQ(TLogLines{}, run.Starting("workspace "));
    // The host's own code 7 at stop is suppressed as well: only the unload releases, once.
    EXPECT_EQ(1, run.Count("module releasing"));
    EXPECT_LT(run.IndexOf("host released the module"), run.IndexOf("module releasing"));
}

TEST_F(HostScript, AThrowingMethodAnswersUnexpectedAndLeavesErrorInformation) {
    THostRun run = Run("call GetDocument 3\n");
    EXPECT_TRUE(run.Has("call GetDocument -> 0x8000FFFF nil"));
    EXPECT_TRUE(run.Has("error-info source=\"libvelmora.so\" description=\"List index out of bounds (3)\""));
    const TLogLines reports = run.Starting("export ClientAPI_SetErrorInfo message=\"List index out of bounds (3)\"");
    ASSERT_EQ(1u, reports.size());
    EXPECT_NE(std::string::npos, reports[0].find("exception class   : EListError")) << reports[0];
}

TEST_F(HostScript, AFailingHostMethodEndsTheNotificationWithUnexpected) {
    THostRun run = Run("fail GetNotificationsSuppressed\nnotify system 7\n");
    EXPECT_TRUE(run.Has("ReceiveNotification -> 0x8000FFFF"));
    EXPECT_TRUE(run.Has("error-info source=\"libvelmora.so\" description=\"Unspecified error\""));
    EXPECT_EQ(1, run.Count("module releasing"));  // only the unload's
}

TEST_F(HostScript, AHostShuttingDownInTheMiddleOfANotificationIsNoFailure) {
    THostRun run = Run("shut-down-during GetNotificationsSuppressed\nnotify document 1 /a\n");
    EXPECT_EQ((TLogLines{"client GetNotificationsSuppressed", "host shutting down", "client GetIsShuttingDown",
                     "ReceiveNotification -> 0x00000000", LifeCycleManagerHears}),
              run.Between("host notifies document 1 \"/a\"", "host shut-down begins"));
    EXPECT_EQ(0, run.ExitCode);
}

TEST_F(HostScript, StopRunsTheShutDownSequenceAndExitsZero) {
    THostRun run = Run("start\nstop\n");
    EXPECT_EQ(0, run.ExitCode);
    const TLogLines sequence = WithoutReleaseRoutines(run.Between("host shut-down begins", "host shut-down ends"));
    const TLogLines notification = {"host notifies system 7",     "client GetNotificationsSuppressed",
                                "module releasing",           LifeCycleManagerReleased[0],
                                LifeCycleManagerReleased[1], LifeCycleManagerReleased[2],
                                "client GetIsShuttingDown",   "ReceiveNotification -> 0x00000000"};
    ASSERT_GE(sequence.size(), notification.size());
    EXPECT_EQ(notification, TLogLines(sequence.begin(), sequence.begin() + notification.size()));
    EXPECT_TRUE(run.InOrder({"ReceiveNotification -> 0x00000000", "host shutting down", "host released the module",
                             "module releasing", "host unloaded the module", "host shut-down ends",
                             "host exits 0"}));
    EXPECT_EQ("host exits 0", run.Log.back());

    // Every unit that started finishes, in the reverse order, while the library unloads.
    TLogLines started, finished;
    for (const auto& line : run.Starting("module start ")) started.push_back(line.substr(13));
    for (const auto& line : run.Starting("module finish ")) finished.push_back(line.substr(14));
    EXPECT_EQ(TLogLines(started.rbegin(), started.rend()), finished);
    EXPECT_TRUE(run.InOrder({"host released the module", "module finish Rt_forms",
                             "module finish RT_ClientServerInterface", "module finish RT_ClientAPI",
                             "module finish RT_VFSAPI", "host unloaded the module"}));
}

TEST_F(HostScript, AHostWithoutExportsStillRunsTheModule) {
    THostRun run = Run("omit-export ClientAPI_*\nomit-export VFSAPI_*\ncall GetDocument 0\n");
    EXPECT_EQ(0, run.ExitCode);
    EXPECT_FALSE(run.Has("export ClientAPI_GetClientInterface"));
    EXPECT_TRUE(run.Has("ServerFactory -> 0x00000000"));
    // Without ClientAPI_SetErrorInfo the report is dropped; the error information stays.
    EXPECT_EQ(TLogLines{}, run.Starting("export "));
    EXPECT_TRUE(run.Has("error-info source=\"libvelmora.so\" description=\"List index out of bounds (0)\""));
}

TEST_F(HostScript, AClientWhoseCallsFailGetsNoModule) {
    THostRun run = Run("fail GetApplicationHandle\nstart\n");
    EXPECT_EQ(1, run.ExitCode);
    EXPECT_TRUE(run.Has("ServerFactory -> 0x8000FFFF module=nil"));
    EXPECT_TRUE(run.Has("error-info source=\"libvelmora.so\" description=\"Unspecified error\""));
    EXPECT_TRUE(run.Has("host unloaded the module"));
}

TEST_F(HostScript, ModuleMethodsAnswerAsTheServerModuleBaseSays) {
    THostRun run = Run(
        "call GetDocumentCount\n"
        "call GetViewCount\n"
        "call CreateOptionsPage General\n"
        "call CreateDocumentOptionsView SCH\n"
        "call OpenDocument SCH /a.SchDoc\n"
        "call IncrementProcessDepth\ncall IncrementProcessDepth\n"
        "call DecrementProcessDepth\ncall DecrementProcessDepth\ncall DecrementProcessDepth\n"
        "call GetClient\ncall Idle\n");
    EXPECT_TRUE(run.Has("call GetDocumentCount -> 0x00000000 0"));
    EXPECT_TRUE(run.Has("call GetViewCount -> 0x00000000 1"));  // the panel
    EXPECT_TRUE(run.Has("call CreateOptionsPage -> 0x00000000 nil"));
    EXPECT_TRUE(run.Has("call CreateDocumentOptionsView -> 0x00000000 nil"));
    EXPECT_TRUE(run.Has("call OpenDocument -> 0x00000000 nil"));
    EXPECT_TRUE(run.Has("call DecrementProcessDepth -> 0x00000000 depth=-1"));
    EXPECT_TRUE(run.Has("call GetClient -> 0x00000000 host-client"));
    EXPECT_TRUE(run.Has("call Idle -> 0x00000000"));
}

TEST_F(HostScript, ScriptErrorsEndTheRunWithTwoAfterAShutDown) {
    THostRun run = Run("start\nfrobnicate\nlaunch Refresh\n");
    EXPECT_EQ(2, run.ExitCode);
    EXPECT_NE(std::string::npos, run.Errors.find("unknown command: frobnicate")) << run.Errors;
    EXPECT_FALSE(run.Has(LaunchOk("Refresh")));
    EXPECT_TRUE(run.Has("host unloaded the module"));

    THostRun late = Run("start\nomit-export ClientAPI_GetPrefUseLuna\n");
    EXPECT_EQ(2, late.ExitCode);
    EXPECT_NE(std::string::npos, late.Errors.find("only before the module is loaded")) << late.Errors;

    THostRun quote = Run("echo \"unterminated\n");
    EXPECT_EQ(2, quote.ExitCode);
}

// An announced dialog that never opened fails the run, naming the line that announced it, even
// when the script stops the host itself.
TEST_F(HostScript, AnExpectedModalThatNeverOpensFailsTheRun) {
    for (const char* end : {"", "stop\n"}) {
        SCOPED_TRACE(end);
        THostRun run = Runner.Run(std::string("start\nexpect-modal TForm_Nowhere ok\nlaunch Refresh\n") + end);
        EXPECT_EQ(2, run.ExitCode);
        EXPECT_NE(std::string::npos, run.Errors.find(":2: expect-modal TForm_Nowhere mrOk met no modal form"))
            << run.Errors;
        EXPECT_TRUE(run.Has(LaunchOk("Refresh")));
        EXPECT_TRUE(run.Has("host unloaded the module"));
    }
}

TEST_F(HostScript, FailuresAndShutDownsNameOnlyMethodsTheClientHas) {
    for (const char* line : {"fail GetApplicationHandel", "fail ClientReserved03 off", "shut-down-during Nothing",
                             "fail \"\""}) {
        THostRun run = Runner.Run(std::string(line) + "\nstart\nstop\n");
        EXPECT_EQ(2, run.ExitCode) << line;
        EXPECT_NE(std::string::npos, run.Errors.find("the client has no method")) << line << ": " << run.Errors;
    }
    THostRun known = Runner.Run("fail GetApplicationHandle\nfail GetApplicationHandle off\nshut-down-during StartServer\nstop\n");
    EXPECT_EQ(0, known.ExitCode) << known.Errors;
}

TEST_F(HostScript, AScriptThatIsAFolderIsRefused) {
    THostRun run = Runner.Run("", {"--script", Runner.Root().Path().string()});
    EXPECT_EQ(2, run.ExitCode);
    EXPECT_NE(std::string::npos, run.Errors.find("is a folder, not a file")) << run.Errors;
    EXPECT_FALSE(run.Has("host loads \"libvelmora.so\""));
}

TEST_F(HostScript, AMissingModuleLibraryEndsWithOne) {
    THostRun run = Runner.Run("start\n", {"--module", Runner.Root().File("nowhere/libvelmora.so")});
    EXPECT_EQ(1, run.ExitCode);
    EXPECT_EQ(1u, run.Starting("host cannot load the module").size());
}

// How `make run` points the module at the local S3 server: text values in the user's registry,
// kept in its hive for the next run, and taken away again by a registry line without text.
TEST_F(HostScript, RegistryLinesSetAndRemoveTheUsersTextValues) {
    const std::string key = "Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3";
    THostRun set = Run("registry \"" + key + "\" RestEndpoint \"http://127.0.0.1:9\"\n");
    EXPECT_EQ(0, set.ExitCode) << set.Errors;
    EXPECT_TRUE(set.Has("registry \"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\" RestEndpoint=\"http://127.0.0.1:9\""))
        << set.Text();
    auto hives = [&] {
        std::string text;
        const auto folder = Runner.Root().Path() / ".config/velmora/registry";
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                text += velmora::test::TTempFolder::Read(entry.path().string());
        return text;
    };
    EXPECT_NE(std::string::npos, hives().find("value \"RestEndpoint\" sz \"http://127.0.0.1:9\"")) << hives();
    THostRun removed = Run("registry \"" + key + "\" RestEndpoint\n");
    EXPECT_EQ(0, removed.ExitCode) << removed.Errors;
    EXPECT_EQ(std::string::npos, hives().find("RestEndpoint")) << hives();
    EXPECT_EQ(2, Run("registry OnlyAKey\n").ExitCode);
}

struct TSplitCase {
    const char* Line;
    std::vector<std::string> Words;
};

TEST(HostScriptWords, SplitsAtBlanksAndKeepsQuotedTextWhole) {
    const TSplitCase cases[] = {
        {"launch Refresh", {"launch", "Refresh"}},
        {"  notify   document 1\t/a  ", {"notify", "document", "1", "/a"}},
        {"echo \"two words\" x", {"echo", "two words", "x"}},
        {"echo \"a \\\"quoted\\\" \\\\ text\"", {"echo", "a \"quoted\" \\ text"}},
        {"echo \"\"", {"echo", ""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        std::string error;
        EXPECT_TRUE(THostScript::SplitWords(c.Line, words, error)) << c.Line;
        EXPECT_EQ(c.Words, words) << c.Line;
    }
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(THostScript::SplitWords("echo \"open", words, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// A person typing at make run's headless host: the set-up runs as a script of its own, then the
// typed lines; a typo costs its line (reported with its number as typed), and stop ends the
// session. A script file still stops at its first error.
TEST_F(HostScript, TypedLinesForgiveTyposAndScriptFilesDoNot) {
    const std::string setup = Runner.Root().File("setup.txt"), typed = Runner.Root().File("typed.txt");
    velmora::test::TTempFolder::Write(setup, "start\n");
    velmora::test::TTempFolder::Write(typed, "echo one\nfrobnicate\nclick NoSuchControl\n\necho two\nstop\necho never\n");
    THostRun session = Runner.RunWindowed({"sh", "-c", "exec \"$@\" < \"" + typed + "\"", "sh"},
                                          {"--headless", "--script", setup, "--script", "-", "--interactive"});
    EXPECT_EQ(0, session.ExitCode) << session.Errors;
    EXPECT_NE(std::string::npos, session.Errors.find("(standard input):2: unknown command: frobnicate")) << session.Errors;
    EXPECT_NE(std::string::npos, session.Errors.find("(standard input):3: ")) << session.Errors;
    EXPECT_TRUE(session.InOrder({"module name \"Velmora\"", "echo one", "echo two", "host shut-down ends"})) << session.Text();
    EXPECT_FALSE(session.Has("echo never")) << "stop ends the session";

    // The end of the input ends it too; a typo in the set-up file is not forgiven.
    THostRun broken = Runner.RunWindowed({"sh", "-c", "exec \"$@\" < /dev/null", "sh"},
                                         {"--headless", "--script", typed, "--script", "-", "--interactive"});
    EXPECT_EQ(2, broken.ExitCode);
    EXPECT_NE(std::string::npos, broken.Errors.find(typed + ":2: unknown command: frobnicate")) << broken.Errors;
    EXPECT_FALSE(broken.Has("echo two"));
}

// An expectation no line met is dropped by the next line that fails, however far below the line
// that announced it, in the set-up or typed: the error names that line, so that a person sees
// which announcement went.
TEST_F(HostScript, AStaleExpectationDroppedByALaterFailingLineNamesTheLineThatAnnouncedIt) {
    const std::string setup = Runner.Root().File("setup.txt"), typed = Runner.Root().File("typed.txt");
    const struct {
        const char* Setup;
        const char* Typed;
        std::string Error;
    } cases[] = {
        {"start\n", "echo one\nexpect-modal \"Save As\"\necho two\n\necho three\nclick NoSuchControl\necho four\n",
         "(standard input):6: no control NoSuchControl (dropped: (standard input):2: expect-modal Save As)"},
        {"start\nexpect-modal TForm_X cancel\nexpect-menu\n", "echo one\nclick NoSuchControl\necho four\n",
         "(standard input):2: no control NoSuchControl (dropped: " + setup + ":2: expect-modal TForm_X mrCancel, " + setup +
             ":3: expect-menu)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        velmora::test::TTempFolder::Write(setup, c.Setup);
        velmora::test::TTempFolder::Write(typed, std::string(c.Typed) + "stop\n");
        THostRun session = Runner.RunWindowed({"sh", "-c", "exec \"$@\" < \"" + typed + "\"", "sh"},
                                              {"--headless", "--script", setup, "--script", "-", "--interactive"});
        EXPECT_EQ(0, session.ExitCode) << session.Errors;
        EXPECT_EQ("velmora-host: " + c.Error + "\n", session.Errors);
        EXPECT_TRUE(session.InOrder({"echo one", "echo four", "host shut-down ends"})) << session.Text();
    }
}

// The clock's date as clock-date logs it, in milliseconds since 1970; -1 when no line shows it.
long long LoggedClockDateMs(const THostRun& run) {
    const std::vector<std::string> lines = run.Starting("clock-date ");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (lines.size() != 1 ||
        std::sscanf(lines[0].c_str(), "clock-date %d-%d-%d %d:%d:%d UTC", &year, &month, &day, &hour, &minute, &second) != 6)
        return -1;
    return DateTimeToUnixMs(EncodeDateTime(year, month, day, hour, minute, second, 0));
}

// Headless the clock's date moves only as lines pump, so a session left idle would fall behind the
// real date the S3 server checks: once clock-date real was given, each line of standard input runs
// on the real date again, typed or piped (lines piped into make run may come after any pause; two
// hours pumped stand for the idle time, which the date must not keep). A script file keeps the
// date moving with the ticks alone.
TEST_F(HostScript, ASessionOnStandardInputGivenTheRealDateKeepsItBeforeEachLine) {
    const long long twoHours = 2LL * 3600 * 1000;
    const struct {
        const char* What;
        const char* SetUp;  // the script file before standard input
        const char* Input;  // standard input, a pipe
        bool Interactive;
        long long AheadOfReal;  // how far the logged date is ahead of the real one
        const char* Fixed;      // or the logged date when it is the virtual clock's own
    } cases[] = {
        {"make run's session", "clock-date real\n", "pump 7200000\nclock-date\n", true, 0, nullptr},
        {"typed, given the real date", "", "clock-date real\npump 7200000\nclock-date\n", true, 0, nullptr},
        {"typed, never given the real date", "", "pump 7200000\nclock-date\n", true, 0, "clock-date 2024-01-01 02:00:00 UTC"},
        {"a script file", "clock-date real\npump 7200000\nclock-date\n", "", false, twoHours, nullptr},
        {"standard input piped", "", "clock-date real\npump 7200000\nclock-date\n", false, 0, nullptr},
        {"make run's piped session", "clock-date real\n", "pump 7200000\nclock-date\n", false, 0, nullptr},
        {"piped, never given the real date", "", "pump 7200000\nclock-date\n", false, 0, "clock-date 2024-01-01 02:00:00 UTC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string setUp = Runner.Root().File("setup.txt"), input = Runner.Root().File("input.txt");
        velmora::test::TTempFolder::Write(setUp, c.SetUp);
        velmora::test::TTempFolder::Write(input, c.Input);
        std::vector<std::string> arguments = {"--headless", "--script", setUp, "--script", "-"};
        if (c.Interactive) arguments.push_back("--interactive");
        // The logged date has whole seconds.
        const long long before = velmora::win::TRealClock().UtcNowMs() / 1000 * 1000;
        THostRun run = Runner.RunWindowed({"sh", "-c", "cat \"" + input + "\" | \"$@\"", "sh"}, arguments);
        const long long after = velmora::win::TRealClock().UtcNowMs();
        EXPECT_EQ(0, run.ExitCode) << run.Errors;
        if (c.Fixed) {
            EXPECT_EQ(std::vector<std::string>{c.Fixed}, run.Starting("clock-date ")) << run.Text();
            continue;
        }
        const long long logged = LoggedClockDateMs(run);
        ASSERT_NE(-1, logged) << run.Text();
        EXPECT_LE(before + c.AheadOfReal, logged) << run.Text();
        EXPECT_GE(after + c.AheadOfReal, logged) << run.Text();
    }
}

// stop while the module runs a loop of its own (a modal form, a popup menu) would unload the
// module under that loop: it is refused there, and the host still shuts down cleanly once the
// loop has closed, after a script file and in a person's session alike.
TEST_F(HostScript, StopInsideAModalFormOrAMenuIsRefusedAndTheHostEndsCleanly) {
    // Wide enough a dock for the arrow of the Import Wizards button.
    const std::string setup = "sibling Quillmark.dll loaded\nstart\ndock-width 1000\npump\n";
    const std::string wizard = "TQmarkToVelmoraForm \"Quillmark library Import Wizard\"";
    struct Case {
        const char* Open;
        std::string What;
    } cases[] = {
        {"expect-modal TQmarkToVelmoraForm\nclick ImportWizardsButton 8 10\n", wizard},
        {"expect-menu\nclick ImportWizardsButton 30 10\n", "the popup menu ImportWizardsMenu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        THostRun run = Runner.Run(setup + c.Open + "echo inside\nstop\necho never\n");
        EXPECT_EQ(2, run.ExitCode) << run.Errors;
        EXPECT_NE(std::string::npos, run.Errors.find(":8: stop while " + c.What + " is open: close it first")) << run.Errors;
        EXPECT_TRUE(run.InOrder({"echo inside", "host shut-down begins", "host unloaded the module", "host shut-down ends"}))
            << run.Text();
        EXPECT_FALSE(run.Has("echo never"));
    }

    // Typed: the refusal costs the line; the person closes the wizard and stops, or the input ends.
    const std::string setupFile = Runner.Root().File("setup.txt"), typed = Runner.Root().File("typed.txt"),
                      cut = Runner.Root().File("cut.txt");
    velmora::test::TTempFolder::Write(setupFile, setup);
    velmora::test::TTempFolder::Write(typed, std::string(cases[0].Open) + "stop\nclick CancelButton\necho closed\nstop\n");
    velmora::test::TTempFolder::Write(cut, std::string(cases[0].Open) + "stop\n");
    for (const std::string& input : {typed, cut}) {
        SCOPED_TRACE(input);
        THostRun session = Runner.RunWindowed({"sh", "-c", "exec \"$@\" < \"" + input + "\"", "sh"},
                                              {"--headless", "--script", setupFile, "--script", "-", "--interactive"});
        EXPECT_EQ(0, session.ExitCode) << session.Errors;
        EXPECT_NE(std::string::npos, session.Errors.find("(standard input):3: stop while " + wizard + " is open"))
            << session.Errors;
        EXPECT_TRUE(session.InOrder({"host shut-down begins", "host unloaded the module", "host shut-down ends"}))
            << session.Text();
        EXPECT_EQ(input == typed, session.Has("echo closed"));
    }
}

// A person's session reports each box nobody answered once, at the line that showed it, however
// deep the lines run inside the modal forms and menus earlier lines opened: the line that opened a
// form does not report its boxes again when the form closes, whichever way it closes. Over the
// D-Items commands' store: the wizard from the list's menu, its error box, the dialog it opens
// for a new document and that dialog's error box (the dialog named by its caption there); then a
// box from a menu's command.
TEST_F(HostScript, ATypedSessionReportsEachUnansweredBoxOnceAtItsLine) {
    const std::string store = Runner.Root().File("portal.db");
    ASSERT_TRUE(velmora::test::RunFixtureTool(
        "velmora-portal", {"--store", store, "load", velmora::test::FixtureStoreFile("ditems-commands")}, Runner.Root()));
    const std::string beta = "0D100000-0000-4000-8000-000000000001";
    const std::string options = Runner.Root().File("Options");
    std::filesystem::create_directories(options);
    velmora::test::TTempFolder::Write(options + "/Velmora.ini", "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=" + beta +
                                                                   "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" +
                                                                   beta + "\r\n");
    const std::string setup = Runner.Root().File("setup.txt"), typed = Runner.Root().File("typed.txt");
    velmora::test::TTempFolder::Write(setup, "portal-store \"" + store + "\"\nstart\ndock-width 1000\nsign-in\npump\n");
    const std::string unanswered = ": a message dialog was shown that the script did not answer (answer-dialog)\n";
    const struct {
        const char* What;
        const char* Closes;  // the wizard, at line 15
    } cases[] = {
        {"Cancel", "click Wizard.CancelButton"},
        {"Escape", "key Escape"},
        {"answer", "answer cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        velmora::test::TTempFolder::Write(
            typed, velmora::test::ScriptLines(
                       {"expect-menu", "rclick Grid_DItems 300 100", "expect-modal TCreateDItemWizard",
                        "select menu \"Create Design Item...\"",
                        // 5: "Please enter a comment."
                        "click Wizard.NextButton", "set Edit_Comment Text c", "key Alt+N", "pump",
                        "expect-modal TEditDocumentRevisionDialog", "click Button_CreateNewDocument",
                        // 11: "Please select the folder..." in the dialog the wizard opened
                        "click Button_Ok", "focusable \"Document Revision Properties\"", "echo dialog",
                        "click Button_Cancel", c.Closes, "echo closed",
                        "treelist-expand Grid_Categories 0", "treelist-click Grid_Categories Categories=Chip", "pump",
                        "treelist-click Grid_DItems 0", "pump", "expect-menu", "rclick Grid_DItems 60 46",
                        // 24: the question the menu's command asks once the menu has closed
                        "select menu \"Delete Design Item...\"", "echo deleted", "stop"}));
        THostRun session = Runner.RunWindowed({"sh", "-c", "exec \"$@\" < \"" + typed + "\"", "sh"},
                                              {"--headless", "--options-folder", options, "--script", setup, "--script",
                                               "-", "--interactive"});
        EXPECT_EQ(0, session.ExitCode) << session.Errors;
        EXPECT_EQ("velmora-host: (standard input):5" + unanswered + "velmora-host: (standard input):11" + unanswered +
                      "velmora-host: (standard input):24" + unanswered,
                  session.Errors);
        EXPECT_EQ(1u, session.Starting("dialog mtError \"Error\" \"Please enter a comment.\"").size()) << session.Text();
        EXPECT_EQ(1u, session.Starting("dialog mtConfirmation \"Confirm Delete D-Item\"").size()) << session.Text();
        EXPECT_TRUE(session.InOrder({"echo dialog", "echo closed", "echo deleted", "host shut-down ends"})) << session.Text();
        // The dialog named by its caption, as expect-modal takes it.
        const std::vector<std::string> focusable = session.Between("dialog mtError \"Error\" \"Please select the folder in "
                                                                   "which to store the document.\" -> mrOk (unanswered)",
                                                                   "echo dialog");
        EXPECT_NE(focusable.end(), std::find(focusable.begin(), focusable.end(), "focusable EditDocumentRevisionDialog.Edit_Title"))
            << session.Text();
    }
}

// A NUL byte cannot be meant in an echo's text (the words have no escapes), and printed it would
// cut the line there: the line is an error, as a bare word or in quotes.
TEST_F(HostScript, AnEchoOfANulByteIsAnError) {
    for (const std::string& word : {std::string("cut\0off", 7), std::string("\"cut\0off\"", 9)}) {
        THostRun run = Runner.Run("echo before\necho " + word + "\necho after\n");
        EXPECT_EQ(2, run.ExitCode);
        EXPECT_NE(std::string::npos, run.Errors.find(":2: echo: the text holds a NUL byte, which a log line cannot show"))
            << run.Errors;
        EXPECT_TRUE(run.Has("echo before")) << run.Text();
        EXPECT_TRUE(run.Starting("echo cut").empty()) << run.Text();
        EXPECT_FALSE(run.Has("echo after")) << run.Text();
    }
}

// An echo's text reaches the log, and so the person's terminal, as a script error's does: control
// characters and bytes that are not UTF-8 escaped, a backslash doubled so none is mistaken for an
// escape; UTF-8 stays as it is.
TEST_F(HostScript, AnEchoShowsControlCharactersAndBytesThatAreNoUtf8Escaped) {
    const struct {
        std::string Word;
        std::string Logged;
    } cases[] = {
        {"\"\x1b[2J\x07" "bell\"", "echo \\x1B[2J\\x07bell"},
        {"\"cr\rtab\tdel\x7f\"", "echo cr\\rtab\\tdel\\x7F"},
        {"csi\x9B" "2J\xFC" "ber\xC3\xBC", "echo csi\\x9B2J\\xFCber\xC3\xBC"},
        {"C:\\x1B", "echo C:\\\\x1B"},
        {"plain", "echo plain"},
    };
    std::string script;
    for (const auto& c : cases) script += "echo " + c.Word + "\n";
    THostRun run = Runner.Run(script);
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.Logged);
    EXPECT_EQ(expected, run.Starting("echo ")) << run.Text();
}

// A line is a command, never a file's worth; what a script error shows of the script's bytes
// cannot reach the terminal as control characters.
TEST_F(HostScript, AnOverlongLineIsRefusedAndErrorsShowControlCharactersAndBytesThatAreNoUtf8Escaped) {
    THostRun longLine = Runner.Run("echo first\necho " + std::string(70000, 'x') + "\necho never\n");
    EXPECT_EQ(2, longLine.ExitCode);
    EXPECT_NE(std::string::npos, longLine.Errors.find(":2: line 2 is longer than 65536 bytes")) << longLine.Errors;
    EXPECT_TRUE(longLine.Has("echo first"));
    EXPECT_FALSE(longLine.Has("echo never"));

    THostRun escaped = Runner.Run("frob\x1b[2J\x07\\nicate\r\n");
    EXPECT_EQ(2, escaped.ExitCode);
    EXPECT_EQ(std::string::npos, escaped.Errors.find('\x1b')) << escaped.Errors;
    EXPECT_NE(std::string::npos, escaped.Errors.find(":1: unknown command: frob\\x1B[2J\\x07\\\\nicate\n")) << escaped.Errors;
    EXPECT_EQ(1u, escaped.Starting("script error ").size()) << escaped.Text();
    EXPECT_NE(std::string::npos, escaped.Starting("script error ").at(0).find("frob\\x1B[2J")) << escaped.Text();

    // Bytes that are no UTF-8 are escaped as well (0x9B is CSI to an 8-bit terminal); UTF-8 stays.
    THostRun bytes = Runner.Run("frob\x9B" "2J\xFC" "ber\xC3\xBC\n");
    EXPECT_EQ(2, bytes.ExitCode);
    EXPECT_NE(std::string::npos, bytes.Errors.find(":1: unknown command: frob\\x9B2J\\xFCber\xC3\xBC\n")) << bytes.Errors;
    EXPECT_EQ(std::string::npos, bytes.Errors.find('\x9B')) << bytes.Errors;

    // Typed, the long line costs itself alone: the session goes on after it.
    const std::string typed = Runner.Root().File("typed.txt");
    velmora::test::TTempFolder::Write(typed, std::string(200000, '\0') + "\necho after\n");
    THostRun session = Runner.RunWindowed({"sh", "-c", "exec \"$@\" < \"" + typed + "\"", "sh"},
                                          {"--headless", "--script", "-", "--interactive"});
    EXPECT_EQ(0, session.ExitCode) << session.Errors;
    EXPECT_NE(std::string::npos, session.Errors.find("(standard input):1: line 1 is longer than 65536 bytes"))
        << session.Errors;
    EXPECT_TRUE(session.Has("echo after"));
}

}  // namespace

namespace {

// help at the headless session: the commands' names, or one command's use and description as
// --help tells it; a name the host does not know is a typo like any other.
struct THelpCase {
    const char* Line;
    std::vector<std::string> Answer;  // the first lines it writes
    const char* Error;                // what it reports instead, if anything
};

const THelpCase HelpCases[] = {
    {"help pump", {"help: pump [MILLISECONDS]", "help:     runs the message queue for that much virtual time (0: what is waiting)"}, ""},
    // A command of the forms and controls, and one whose description runs over several lines.
    {"help treelist-click",
     {"help: treelist-click TREE ROW [COLUMN]",
      "help:     a left click on a cell (ROW: a visible index or COLUMN=TEXT; COLUMN: caption or name, the first shown by "
      "default)"},
     ""},
    {"help lifecycle",
     {"help: lifecycle OPERATION [ARGUMENTS]",
      "help:     calls an operation of the module's lifecycle manager as the host's editors do and logs its"},
     ""},
    {"help call", {"help: call METHOD [ARGUMENTS]", "help:     calls a method of the module's IServerModule (or its process control)",
                   "help: call methods: Idle GetModuleName"},
     ""},
    // The dock's drag and a control's: one name, both uses.
    {"help drag",
     {"help: drag in | over | down | out", "help:     drags the host's data object into the docked view",
      "help: drag CONTROL X1 Y1 X2 Y2 [STEPS]", "help:     press at X1 Y1, move in STEPS (4) steps, release at X2 Y2"},
     ""},
    {"help frobnicate", {}, "no command frobnicate (help lists them)"},
    {"help pump twice", {}, "usage: help [COMMAND]"},
};

TEST_F(HostScript, HelpListsTheCommandsAndTellsOne) {
    std::string typed = "help\necho listed\n";
    for (size_t i = 0; i < std::size(HelpCases); ++i)
        typed += std::string(HelpCases[i].Line) + "\necho case-" + std::to_string(i) + "\n";
    const std::string file = Runner.Root().File("typed.txt");
    velmora::test::TTempFolder::Write(file, typed);
    THostRun session = Runner.RunWindowed({"sh", "-c", "exec \"$@\" < \"" + file + "\"", "sh"},
                                          {"--headless", "--script", "-", "--interactive"});
    EXPECT_EQ(0, session.ExitCode) << session.Errors;

    // The list names every command --help tells, once each.
    THostRun usage = Runner.Run(THostRunner::NoScript, {"--help"});
    std::vector<std::string> told;
    bool commands = false;
    for (const std::string& line : usage.Log)
        if (line.starts_with("Script commands")) commands = true;
        else if (commands && line.size() > 2 && line.starts_with("  ") && line[2] != ' ' && !line.starts_with("  call methods:"))
            told.push_back(line.substr(2, line.find(' ', 2) - 2));
    ASSERT_GT(told.size(), 50u) << usage.Text();
    const int listStart = session.IndexOf("help: the script commands (help COMMAND tells one; velmora-host --help tells them all):");
    ASSERT_GE(listStart, 0) << session.Text() << session.Errors;
    std::vector<std::string> listed;
    for (const std::string& line : session.Between(session.Log[size_t(listStart)], "echo listed")) {
        ASSERT_TRUE(line.starts_with("help:   ")) << line;
        EXPECT_LE(line.size(), 8u + 96u) << line;
        std::istringstream names(line.substr(8));
        for (std::string name; names >> name;) listed.push_back(name);
    }
    std::sort(told.begin(), told.end());
    told.erase(std::unique(told.begin(), told.end()), told.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(told, listed);

    for (size_t i = 0; i < std::size(HelpCases); ++i) {
        const THelpCase& c = HelpCases[i];
        SCOPED_TRACE(c.Line);
        const std::string before = i == 0 ? "echo listed" : "echo case-" + std::to_string(i - 1);
        const std::vector<std::string> answer = session.Between(before, "echo case-" + std::to_string(i));
        if (*c.Error) {
            for (const std::string& line : answer) EXPECT_FALSE(line.starts_with("help:")) << line;
            EXPECT_NE(std::string::npos, session.Errors.find("(standard input):" + std::to_string(2 * i + 3) + ": " + c.Error))
                << session.Errors;
            continue;
        }
        ASSERT_GE(answer.size(), c.Answer.size()) << session.Text();
        for (size_t n = 0; n < c.Answer.size(); ++n) EXPECT_EQ(0u, answer[n].find(c.Answer[n])) << answer[n];
    }
}

}  // namespace
