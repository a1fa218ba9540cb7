// The host's editors against the module's lifecycle manager, end to end: velmora-host headless
// over a portal store and the local S3 server, calling the editors' operations with the script
// command "lifecycle" and setting the answers of the "Quillmark.dll" stand-in.
#include "host/HostLifeCycle.h"

#include "tests/support/EditorServicesTesting.h"
#include "tests/support/HostRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;

// Each test writes a host script, lets the runner execute it, and compares the lines the host
// printed. The base fixture supplies the store, its path and the S3 server.
class HostLifeCycle : public velmora::test::TEditorServicesTest {
protected:
    // The script runs after the host opened the fixture's store, with the module's S3 settings
    // on the test's server and the clock's date the real one (the server checks request times).
    THostRun Run(const std::string& Body) {
        // The fixture lets go of the store first, because the host opens the same path itself
        // through "portal-store".
        Control->CloseStore();
        // Four backslashes here become two in the script text, inside the quotes.
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        // The order matters: clock and endpoints are set before the store is opened and the host
        // started, and Body runs after the first pump. Body must end with a line break, or "stop"
        // would be joined to its last command.
        const std::string script = "clock-date real\n"
                                   "registry " + settings + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n"
                                   "registry " + settings + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n"
                                   "portal-store \"" + StorePath + "\"\nstart\npump\n" + Body + "stop\n";
        THostRun run = Runner.Run(script);
        // A nonzero exit code is a test failure here, so scripts that are meant to fail call
        // Runner.Run directly.
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // The line printed for a call that returns S_OK with Text as its parameters. An empty Text
    // stands for a call that found nothing.
    static std::string Placement(const std::string& Text) {
        return "lifecycle GetItemPlacementParameters -> 0x00000000 Parameters=\"" + Text + "\"";
    }
    THostRunner Runner;
};

TEST_F(HostLifeCycle, PlacementParametersComeFromTheWorkspaceWithTheCachedSymbolFile) {
    THostRun run = Run("lifecycle GetItemPlacementParameters 0 Main RES-0001-A\n");
    const std::vector<std::string> lines = run.Starting("lifecycle GetItemPlacementParameters ");
    ASSERT_EQ(1u, lines.size()) << run.Text();
    // The symbol file as the host's own file cache holds it.
    const std::string& line = lines[0];
    // 9 is the length of "|Library=". The leading bar keeps the search from stopping at
    // "PlacingFromDesignLibrary=" or "|SourceLibraryName=".
    const size_t from = line.find("|Library=") + 9, to = line.find("|SourceLibraryName=");
    ASSERT_NE(std::string::npos, to) << line;
    const std::string path = line.substr(from, to - from);
    // rfind with position 0 tests for a prefix: the cached file must lie under this runner's own
    // root.
    EXPECT_EQ(0u, path.rfind(Runner.Root().Path().string(), 0)) << path;
    EXPECT_NE(std::string::npos, path.find("/KorvexFileCache/Cache/Main/Parts/Opamps/RES [B].SymLib")) << path;
    // Reading the content proves that the file really is in the cache, not just that a path was
    // put together.
    EXPECT_EQ("symbol", velmora::test::TTempFolder::Read(path));
    // The path varies from run to run, so it is taken from the line itself; everything else must
    // match exactly, including the order and the numbering from 0.
    EXPECT_EQ(Placement("PlacingFromDesignLibrary=TRUE|DesignItemId=RES-0001-A|LibReference=RES [B]|Library=" + path +
                        "|SourceLibraryName=Main|Description=Resistor|ModelType0=FPLIB|ModelName0=RES0805 [A]"
                        "|ParameterName0=Tolerance|ParameterValue0=5%|ParameterName1=Power|ParameterValue1=0.25W"
                        "|ParameterName2=Category|ParameterValue2=Resistors"),
              line);
}

TEST_F(HostLifeCycle, ALibraryOfNoWorkspaceGoesToTheLibraryManagerWhileItIsLoaded) {
    // The same call is made twice, before and after Quillmark.dll is made absent, and the echo
    // lines separate the two outputs.
    THostRun run = Run("quillmark-answer 49 \"Library=/libs/Other.SchLib|LibReference=RES\"\n"
                       "echo first\n"
                       "lifecycle GetItemPlacementParameters 3 Nope RES-0001-A\n"
                       "sibling Quillmark.dll absent\n"
                       "echo second\n"
                       "lifecycle GetItemPlacementParameters 3 Nope RES-0001-A\n");
    EXPECT_EQ((std::vector<std::string>{"quillmark 49 GetItemPlacementParameters 3 \"Nope\" \"RES-0001-A\"",
                                        Placement("Library=/libs/Other.SchLib|LibReference=RES")}),
              run.Between("echo first", "host unloads \"Quillmark.dll\""));
    // The empty answer serves as the end marker, so an empty list means nothing was printed before
    // it, in particular no query to the library manager. The marker itself is checked separately
    // below.
    const std::vector<std::string> second = run.Between("echo second", "lifecycle GetItemPlacementParameters -> 0x00000000 Parameters=\"\"");
    EXPECT_TRUE(second.empty()) << run.Text();
    EXPECT_TRUE(run.Has(Placement(""))) << run.Text();
    // One query in the whole run: the one from the first call.
    EXPECT_EQ(1, run.Count("quillmark 49 GetItemPlacementParameters 3 \"Nope\" \"RES-0001-A\""));
}

TEST_F(HostLifeCycle, UnknownOperationsAndAnswersFailTheScript) {
    Control->CloseStore();
    THostRun run = Runner.Run("lifecycle NoSuchOperation\n");
    EXPECT_EQ(2, run.ExitCode);
    EXPECT_NE(std::string::npos, run.Errors.find("no such lifecycle operation: NoSuchOperation")) << run.Errors;
    // Number 26 is refused, while 49 is accepted in the test above.
    run = Runner.Run("quillmark-answer 26 x\n");
    EXPECT_EQ(2, run.ExitCode);
    // The ITEM argument is left out, which gives the usage text.
    run = Runner.Run("lifecycle GetItemPlacementParameters 0 Main\n");
    EXPECT_EQ(2, run.ExitCode);
    EXPECT_NE(std::string::npos, run.Errors.find("usage: lifecycle GetItemPlacementParameters FLAG LIBRARY ITEM"));
}

}  // namespace
