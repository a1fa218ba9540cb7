// CTest's entries of a test program: one per suite, each running the suite's tests in one process,
// except for the programs whose tests each start programs of their own (the host), and the suites
// of a few tests of minutes each, where a suite grows past any limit an entry has: there each test
// is an entry. The entries are written by
// cmake/GTestSuites.cmake from the program's listing, here from a listing made up to hold every
// kind of line GoogleTest prints.
#include "tests/support/BuildPaths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

using test::TTempFolder;

// What velmora_list_suites writes for Listing, with the suites whose tests are an entry each
// ("*": all, "": none; a list is separated by ";") and those that share the run's S3 server (in
// the folder "/shared", started by the fixture "prog:SharedS3Server").
std::string ListedEntries(const std::string& listing, const std::string& eachTest, const std::string& sharing = "") {
    TTempFolder folder;
    const std::string program = folder.File("program.sh"), out = folder.File("entries.cmake"),
                      script = folder.File("list.cmake");
    TTempFolder::Write(folder.File("listing.txt"), listing);
    TTempFolder::Write(program, "cat '" + folder.File("listing.txt") + "'\n");
    TTempFolder::Write(script, "include([==[" + test::SourceDir() + "/cmake/GTestSuites.cmake]==])\n"
                               "velmora_list_suites([==[" + program + "]==] /bin/sh prog [==[" + folder.Path().string() +
                               "]==] [==[" + out + "]==] [==[" + eachTest + "]==] [==[" + sharing +
                               "]==] /shared prog:SharedS3Server)\n");
    // The cmake of the path, as the build's own runs it.
    const test::TProgramRun run = test::RunCommandIn({"/bin/sh", "-c", "exec cmake -P \"$0\"", script}, folder, environ);
    EXPECT_EQ(0, run.Exit) << run.Out << run.Err;
    return TTempFolder::Read(out);
}

// The entries (name and filter) velmora_list_suites writes for Listing.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& listing, const std::string& eachTest) {
    const std::string text = ListedEntries(listing, eachTest);
    std::vector<std::pair<std::string, std::string>> entries;
    const std::regex added(R"(add_test\(\[==\[([^\]]*)\]==\].*\[==\[--gtest_filter=([^\]]*)\]==\]\))");
    for (std::sregex_iterator i(text.begin(), text.end(), added), end; i != end; ++i)
        entries.emplace_back((*i)[1].str(), (*i)[2].str());
    return entries;
}

// A plain suite, a parameterised one with its parameters' comments, and a typed one.
const char* const Listing = "Running main() from ./googletest/src/gtest_main.cc\n"
                            "Alpha.\n"
                            "  One\n"
                            "  Two\n"
                            "Values/Beta.\n"
                            "  Case/0  # GetParam() = [1; 2]\n"
                            "  Case/1  # GetParam() = \"x.y\"\n"
                            "Gamma/0.  # TypeParam = int\n"
                            "  Works\n";

TEST(TestProgramEntries, EachTestOfAProgramThatStartsProgramsIsAnEntryOfItsOwn) {
    using TEntries = std::vector<std::pair<std::string, std::string>>;
    const TEntries bySuite{{"prog:Alpha", "Alpha.*"}, {"prog:Values/Beta", "Values/Beta.*"}, {"prog:Gamma/0", "Gamma/0.*"}};
    const TEntries alpha{{"prog:Alpha.One", "Alpha.One"}, {"prog:Alpha.Two", "Alpha.Two"}};
    const TEntries beta{{"prog:Values/Beta.Case/0", "Values/Beta.Case/0"}, {"prog:Values/Beta.Case/1", "Values/Beta.Case/1"}};
    const struct {
        const char* EachTest;
        TEntries Expected;
    } cases[] = {
        {"", bySuite},
        {"*", {alpha[0], alpha[1], beta[0], beta[1], {"prog:Gamma/0.Works", "Gamma/0.Works"}}},
        {"Alpha", {alpha[0], alpha[1], bySuite[1], bySuite[2]}},
        // A parameterised suite by its own name or with its instantiation's prefix.
        {"Beta", {bySuite[0], beta[0], beta[1], bySuite[2]}},
        {"Values/Beta;Alpha", {alpha[0], alpha[1], beta[0], beta[1], bySuite[2]}},
        // A name that only begins or ends one of the suites' names splits none.
        {"Alph;eta;Values", bySuite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("each test of: ") + c.EachTest);
        EXPECT_EQ(c.Expected, Entries(Listing, c.EachTest));
    }
}

// The entries of the suites named to share the run's S3 server, and only those, require the fixture
// that starts it and are told its folder; whatever else they are, each keeps its own filter.
TEST(TestProgramEntries, TheSuitesSharingTheS3ServerRequireItsStartAndAreToldItsFolder) {
    const struct {
        const char* EachTest;
        const char* Sharing;
        std::vector<std::string> Sharers;
    } cases[] = {
        {"", "", {}},
        {"", "Alpha", {"prog:Alpha"}},
        // Each test of a sharing suite an entry: each requires it.
        {"Alpha;Beta", "Beta", {"prog:Values/Beta.Case/0", "prog:Values/Beta.Case/1"}},
        {"*", "Values/Beta;Gamma/0", {"prog:Values/Beta.Case/0", "prog:Values/Beta.Case/1", "prog:Gamma/0.Works"}},
        // A name that only begins or ends one of the suites' names shares nothing.
        {"", "Alph;eta;Values", {}},
    };
    const std::regex required(R"(set_tests_properties\(\[==\[([^\]]*)\]==\] PROPERTIES FIXTURES_REQUIRED )"
                              R"(\[==\[prog:SharedS3Server\]==\]\s+ENVIRONMENT \[==\[VELMORA_SHARED_S3SERVER=/shared\]==\]\))");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("each test of: ") + c.EachTest + ", sharing: " + c.Sharing);
        const std::string text = ListedEntries(Listing, c.EachTest, c.Sharing);
        std::vector<std::string> sharers;
        for (std::sregex_iterator i(text.begin(), text.end(), required), end; i != end; ++i) sharers.push_back((*i)[1].str());
        EXPECT_EQ(c.Sharers, sharers) << text;
        // Nothing else names the server.
        size_t named = 0;
        for (size_t at = text.find("SharedS3Server"); at != std::string::npos; at = text.find("SharedS3Server", at + 1)) ++named;
        EXPECT_EQ(c.Sharers.size(), named) << text;
    }
}

}  // namespace
}  // namespace velmora
