// The script commands over the portal-cache library's test hooks: their words, and that they
// hold from the moment the library opens its store whether given before or after start.
#include "host/HostPortalHooks.h"

#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"

#include "platform/rtl/FileUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;

TEST(HostPortalHooks, BadWordsAreScriptErrorsNamingTheUsage) {
    const struct Case {
        const char* Line;
        const char* Error;
    } cases[] = {
        {"portal-log", "usage: portal-log on|off"},
        {"portal-log maybe", "portal-log takes on or off, not maybe"},
        {"portal-fail", "usage: portal-fail OPERATION [RECORD] [MESSAGE] | off"},
        {"portal-fail off now", "usage: portal-fail off"},
        {"portal-fail AddCategories \"no\" 2", "RECORD is a number"},
        {"portal-hold", "usage: portal-hold OPERATION"},
        {"portal-latency", "usage: portal-latency MILLISECONDS"},
        {"portal-latency soon", "portal-latency takes milliseconds (0 to 9999999), not soon"},
        {"portal-latency -5", "portal-latency takes milliseconds (0 to 9999999), not -5"},
        {"portal-capture GetAllWorkspaces", "usage: portal-capture OPERATION FILE"},
        {"portal-sign-out-at", "usage: portal-sign-out-at OPERATION|off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        THostRunner runner;
        THostRun run = runner.Run(std::string(c.Line) + "\nstop\n");
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << run.Errors;
    }
}

TEST(HostPortalHooks, TheCommandsRunBeforeAndAfterStartAndAreListedInTheHelp) {
    THostRunner runner;
    THostRun run = runner.Run(
        "portal-log on\nportal-fail RefreshULB_Universe\nportal-hold GetAllWorkspaces\nstart\nsign-in\npump\n"
        "portal-fail AddCategories 1 \"The record is bad.\"\nportal-fail off\nportal-log off\nstop\n");
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_TRUE(run.Has("portal store \"default\"")) << run.Text();
    const std::string help = PortalHookCommandHelp();
    for (const char* command : {"portal-log on|off", "portal-fail OPERATION [RECORD] [MESSAGE] | off", "portal-hold OPERATION",
                                "portal-latency MILLISECONDS", "portal-capture OPERATION FILE",
                                "portal-sign-out-at OPERATION|off"})
        EXPECT_NE(help.find(command), std::string::npos) << help;
}

// The sign-in's exchange rates are asked for on the next pump: a capture at that request is a
// picture of the signed-in panel taken while the request is sent; a capture whose request never
// comes saves nothing.
TEST(HostPortalHooks, ACaptureAtARequestSavesTheScreenWhenTheRequestIsSent) {
    THostRunner runner;
    const std::string before = runner.Root().File("before.png"), during = runner.Root().File("during.png"),
                      never = runner.Root().File("never.png");
    THostRun run = runner.Run("portal-log on\nstart\ndock-width 1000\npump\npng \"" + before + "\"\n"
                              "portal-capture RefreshExchangeRates \"" + during + "\"\nportal-capture NoSuchOperation \"" +
                              never + "\"\nsign-in\necho pumping\npump\necho pumped\nstop\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Text() << run.Errors;
    const std::string captured = "capture \"" + during + "\" (the headless screen)";
    const int request = run.IndexOf("portal request RefreshExchangeRates 3");
    ASSERT_GE(request, 0) << run.Text();
    EXPECT_EQ(run.IndexOf(captured), request + 1) << run.Text();
    EXPECT_TRUE(run.InOrder({"echo pumping", "portal request RefreshExchangeRates 3", captured, "echo pumped"})) << run.Text();
    EXPECT_EQ(run.Count(captured), 1) << run.Text();
    EXPECT_FALSE(FileExists(never));
    // The panel signed in, as it was not before.
    EXPECT_GT(velmora::test::DifferingPixels(during, before), 100);
}

}  // namespace
