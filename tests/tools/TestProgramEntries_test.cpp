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

// The entries (name and filter) velmora_list_suites writes for Listing, with the suites whose tests
// are an entry each ("*": all, "": none; a list is separated by ";").
std::vector<std::pair<std::string, std::string>> Entries(const std::string& listing, const std::string& eachTest) {
    TTempFolder folder;
    const std::string program = folder.File("program.sh"), out = folder.File("entries.cmake"),
                      script = folder.File("list.cmake");
    TTempFolder::Write(folder.File("listing.txt"), listing);
    TTempFolder::Write(program, "cat '" + folder.File("listing.txt") + "'\n");
    TTempFolder::Write(script, "include([==[" + test::SourceDir() + "/cmake/GTestSuites.cmake]==])\n"
                               "velmora_list_suites([==[" + program + "]==] /bin/sh prog [==[" + folder.Path().string() +
                               "]==] [==[" + out + "]==] [==[" + eachTest + "]==])\n");
    // The cmake of the path, as the build's own runs it.
    const test::TProgramRun run = test::RunCommandIn({"/bin/sh", "-c", "exec cmake -P \"$0\"", script}, folder, environ);
    EXPECT_EQ(0, run.Exit) << run.Out << run.Err;
    const std::string text = TTempFolder::Read(out);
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

}  // namespace
}  // namespace velmora
