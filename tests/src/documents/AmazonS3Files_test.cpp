/*
 * Runs ProcessFiles and the file cache folder getters against real directories below temporary
 * folders. SetUp builds a small tree, Walk passes ProcessFiles two callbacks that fill Seen and
 * Errors, and the tests compare those lists, order included. The cache test works without the
 * fixture: it points the special folder root into its own temporary folder before asking for any
 * path.
 */
#include "src/documents/AmazonS3Files.h"

#include "platform/rtl/FileUtils.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

using test::TTempFolder;

class ProcessFilesTest : public ::testing::Test {
protected:
    TTempFolder Root;
    std::string Base;
    std::vector<std::string> Seen;
    std::vector<std::string> Errors;

    void SetUp() override {
        Base = Root.Path().string();
        for (const char* f : {"a.SchLib", "b.txt", "sub/c.schlib", "sub/deeper/d.SCHLIB", "sub/stop.SchLib", "z/e.SchLib"}) {
            const std::string path = Base + "/" + f;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            TTempFolder::Write(path, "x");
        }
        // A directory whose name fits the mask: it must never turn up in Seen, as only files are
        // reported.
        std::filesystem::create_directories(Base + "/folder.SchLib");
    }
    void Walk(const std::string& mask, bool recursive, const std::string& folder) {
        ProcessFiles(
            mask, folder, recursive,
            [&](const std::string& path) {
                Seen.push_back(path.substr(Base.size()));
                // Returning false marks the file as failed, which ends the walk of its folder.
                return path.find("stop") == std::string::npos;
            },
            [&](const std::string& message) { Errors.push_back(message); });
    }
};

TEST_F(ProcessFilesTest, WalksMatchingFilesOfEveryFolderAndStopsOnlyTheFolderThatFailed) {
    Walk("*.schlib", true, Base);
    // A folder's files come before its subfolders, so the failure at sub/stop.SchLib also keeps
    // sub/deeper/d.SCHLIB from being visited, while z is still walked.
    EXPECT_EQ(Seen, (std::vector<std::string>{"/a.SchLib", "/sub/c.schlib", "/sub/stop.SchLib", "/z/e.SchLib"}));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Error Processing File\r\r" + Base + "/sub/stop.SchLib");
}

TEST_F(ProcessFilesTest, StaysInTheFolderWhenNotRecursiveAndMatchesEveryNameWithStarDotStar) {
    Walk("*.*", false, Base + "/");
    EXPECT_EQ(Seen, (std::vector<std::string>{"/a.SchLib", "/b.txt"}));
    EXPECT_TRUE(Errors.empty());
}

// Folder paths are not cut at 255 characters.
TEST_F(ProcessFilesTest, WalksFoldersWithPathsLongerThan255Characters) {
    // Each added level is 61 characters, keeping single names short while the whole path grows: a
    // 30-character Base ends at 457.
    std::string deep = Base;
    while (deep.size() < 400) deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    TTempFolder::Write(deep + "/far.SchLib", "x");
    Seen.clear();
    Walk("*.SchLib", true, Base);
    EXPECT_NE(std::find(Seen.begin(), Seen.end(), deep.substr(Base.size()) + "/far.SchLib"), Seen.end());
}

TEST(FileCacheFolders, AreMadeUnderTheAllUsersApplicationData) {
    TTempFolder root;
    win::SetSpecialFolderRoot(root.File("home"));
    const std::string common = IncludeTrailingPathDelimiter(GetCommonAppDataFolder());
    ASSERT_EQ(common.rfind(root.Path().string(), 0), 0u) << common;
    // Absent beforehand, so the getter itself must create the folder.
    EXPECT_FALSE(DirectoryExists(common + "KorvexFileCache"));
    EXPECT_EQ(GetFileCacheRootFolder(), common + "KorvexFileCache/");
    EXPECT_TRUE(DirectoryExists(common + "KorvexFileCache"));
    EXPECT_EQ(GetFileCacheFolder(), common + "KorvexFileCache/Cache/");
    EXPECT_TRUE(DirectoryExists(common + "KorvexFileCache/Cache"));
    // Asked again, the same folders.
    EXPECT_EQ(GetFileCacheFolder(), common + "KorvexFileCache/Cache/");
    win::SetSpecialFolderRoot("");
}

}  // namespace
}  // namespace velmora
