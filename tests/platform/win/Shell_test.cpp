/*
 * Drives ShellExecuteEx with the opener swapped for a recording one. SetUp installs a lambda that
 * notes the target in Opened and answers OpenerSucceeds; Open fills Info afresh and makes the
 * call, so a test can compare the answer, Info.hInstApp and what reached the opener.
 */
#include "platform/win/Shell.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

class ShellOpen : public ::testing::Test {
protected:
    void SetUp() override {
        FPrevious = velmora::win::SetShellOpener([this](const std::string& target) {
            Opened.push_back(target);
            return OpenerSucceeds;
        });
    }
    // The installed lambda captures this, so it must be gone before the fixture is.
    void TearDown() override { velmora::win::SetShellOpener(FPrevious); }

    BOOL Open(const char* verb, const char* file, const char* directory = nullptr) {
        Info = SHELLEXECUTEINFOA{};
        Info.lpVerb = verb;
        Info.lpFile = file;
        Info.lpDirectory = directory;
        return ShellExecuteEx(&Info);
    }

    std::vector<std::string> Opened;
    bool OpenerSucceeds = true;
    SHELLEXECUTEINFOA Info;
    TTempFolder Folder;

private:
    velmora::win::TShellOpener FPrevious;
};

TEST_F(ShellOpen, ExistingFilesFoldersAndAddressesReachTheOpener) {
    const std::string file = Folder.File("report.pdf");
    TTempFolder::Write(file, "%PDF");
    EXPECT_TRUE(Open("open", file.c_str()));
    EXPECT_GT(Info.hInstApp, 32);
    EXPECT_TRUE(Open(nullptr, Folder.Path().string().c_str()));
    EXPECT_TRUE(Open("Open", "https://example.com/a b"));
    // A relative name is looked up in lpDirectory and reaches the opener as the full path, hence
    // file at both ends of the list below.
    EXPECT_TRUE(Open("open", "report.pdf", Folder.Path().string().c_str()));
    EXPECT_EQ((std::vector<std::string>{file, Folder.Path().string(), "https://example.com/a b", file}), Opened);
}

TEST_F(ShellOpen, MissingFilesOtherVerbsAndAFailedOpenerAnswerFalse) {
    EXPECT_FALSE(Open("open", Folder.File("missing.txt").c_str()));
    EXPECT_EQ(SE_ERR_FNF, Info.hInstApp);
    EXPECT_FALSE(Open("open", ""));
    // The folder exists, so it is the verb alone that is refused.
    EXPECT_FALSE(Open("print", Folder.Path().string().c_str()));
    EXPECT_EQ(SE_ERR_NOASSOC, Info.hInstApp);
    EXPECT_TRUE(Opened.empty());
    OpenerSucceeds = false;
    EXPECT_FALSE(Open("open", Folder.Path().string().c_str()));
    EXPECT_EQ(1u, Opened.size());
    // "C:" style single letters are drive names, not address schemes.
    EXPECT_FALSE(Open("open", "C:/missing"));
}

}  // namespace
