/*
 * Checks the path functions on plain strings and the file functions on real files in a temporary
 * folder. The FileUtilsFiles fixture supplies that folder, and its PathOf, Write and Read place
 * each name inside it, so a test creates what it needs and then looks at the result on disk. The
 * two date tests also fix the time zone, because file times are read and set as local time.
 */
#include "platform/rtl/FileUtils.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

TEST(FileUtilsPaths, SplittingAPath) {
    struct Case {
        const char* path;
        const char* name;
        const char* filePath;
        const char* dir;
        const char* ext;
    };
    // The folder with its slash and the name together give back the whole path. The folder without
    // its slash keeps it only for the root. An extension starts at the last dot of the name, so
    // the dot in /a.d/b does not count, and .profile is all extension.
    const Case cases[] = {
        {"/a/b.txt", "b.txt", "/a/", "/a", ".txt"},
        {"/a/b.tar.gz", "b.tar.gz", "/a/", "/a", ".gz"},
        {"/a.d/b", "b", "/a.d/", "/a.d", ""},
        {"/a/b/", "", "/a/b/", "/a/b", ""},
        {"/b.txt", "b.txt", "/", "/", ".txt"},
        {"b.txt", "b.txt", "", "", ".txt"},
        {"/a/.profile", ".profile", "/a/", "/a", ".profile"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.name, ExtractFileName(c.path));
        EXPECT_EQ(c.filePath, ExtractFilePath(c.path));
        EXPECT_EQ(c.dir, ExtractFileDir(c.path));
        EXPECT_EQ(c.ext, ExtractFileExt(c.path));
    }
}

TEST(FileUtilsPaths, DelimitersAndExtensions) {
    EXPECT_EQ("/a/", IncludeTrailingPathDelimiter("/a"));
    EXPECT_EQ("/a/", IncludeTrailingPathDelimiter("/a/"));
    // An empty folder name turns into the root, not the current folder, so a caller that means the
    // current folder must not pass an empty text.
    EXPECT_EQ("/", IncludeTrailingPathDelimiter(""));
    EXPECT_EQ("/a", ExcludeTrailingPathDelimiter("/a/"));
    EXPECT_EQ("/a", ExcludeTrailingPathDelimiter("/a"));
    // The root stays the root rather than turning into the current folder.
    EXPECT_EQ("/", ExcludeTrailingPathDelimiter("/"));
    // Positions count from 1: the closing slash of /a/ is at 3, and 4 lies past the end.
    EXPECT_TRUE(IsPathDelimiter("/a/", 3));
    EXPECT_FALSE(IsPathDelimiter("/a/", 4));
    EXPECT_EQ("/a/b.xml", ChangeFileExt("/a/b.txt", ".xml"));
    EXPECT_EQ("/a.d/b.xml", ChangeFileExt("/a.d/b", ".xml"));
    EXPECT_EQ("/a/b", ChangeFileExt("/a/b.txt", ""));
    EXPECT_EQ("/a/c/d", ExpandFileName("/a/b/../c/./d"));
    // Steps above the root stay at the root.
    EXPECT_EQ("/", ExpandFileName("/../.."));
    // Doubled slashes shrink to one, but a slash at the end is kept.
    EXPECT_EQ("/a/", ExpandFileName("/a//b/../"));
    EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()) + "x", ExpandFileName("x"));
}

// googletest builds a new fixture object for each test, so tests can reuse short names such as f
// without meeting each other's files.
class FileUtilsFiles : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return FFolder.File(name); }
    void Write(const std::string& name, const std::string& text) const { velmora::test::TTempFolder::Write(PathOf(name), text); }
    std::string Read(const std::string& name) const { return velmora::test::TTempFolder::Read(PathOf(name)); }

    // Must stay declared before FRoot, whose initialiser reads it; members are initialised in the
    // order of their declaration.
    velmora::test::TTempFolder FFolder;
    const std::string FRoot = FFolder.Path().string();
};

TEST_F(FileUtilsFiles, ExistenceTellsFilesFromFolders) {
    Write("f.txt", "x");
    EXPECT_TRUE(FileExists(PathOf("f.txt")));
    EXPECT_FALSE(DirectoryExists(PathOf("f.txt")));
    EXPECT_TRUE(DirectoryExists(FRoot));
    EXPECT_FALSE(FileExists(FRoot));
    EXPECT_FALSE(FileExists(PathOf("missing")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_EQ(1, FileSize(PathOf("f.txt")));
    // -1 tells a missing file from an empty one, whose size is 0.
    EXPECT_EQ(-1, FileSize(PathOf("missing")));
}

TEST_F(FileUtilsFiles, ForceDirectoriesMakesEveryLevel) {
    const std::string deep = PathOf("a/b/c/");
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(PathOf("a/b/c")));
    // Folders that already exist count as success, so the call can be repeated.
    EXPECT_TRUE(ForceDirectories(deep));
    Write("file", "x");
    // A regular file stands where a folder is needed, which returns false; an empty name raises an
    // exception instead.
    EXPECT_FALSE(ForceDirectories(PathOf("file/sub")));
    EXPECT_THROW(ForceDirectories(""), EInOutError);
    EXPECT_TRUE(RemoveDir(PathOf("a/b/c")));
    EXPECT_FALSE(DirectoryExists(PathOf("a/b/c")));
}

TEST_F(FileUtilsFiles, DeleteAndRename) {
    Write("a", "first");
    Write("b", "second");
    // RenameFile refuses a target that exists, whereas the POSIX rename call would replace it
    // silently. ReplaceFile below is the call that overwrites.
    EXPECT_FALSE(RenameFile(PathOf("a"), PathOf("b")));
    EXPECT_EQ("second", Read("b"));
    EXPECT_TRUE(RenameFile(PathOf("a"), PathOf("c")));
    EXPECT_FALSE(FileExists(PathOf("a")));
    EXPECT_EQ("first", Read("c"));
    EXPECT_TRUE(velmora::rtl::ReplaceFile(PathOf("c"), PathOf("b")));
    EXPECT_EQ("first", Read("b"));
    EXPECT_FALSE(FileExists(PathOf("c")));
    EXPECT_TRUE(DeleteFile(PathOf("b")));
    EXPECT_FALSE(DeleteFile(PathOf("b")));
    ASSERT_TRUE(CreateDir(PathOf("d")));
    // DeleteFile is for files only and refuses even an empty folder.
    EXPECT_FALSE(DeleteFile(PathOf("d")));
}

TEST_F(FileUtilsFiles, FileAgeIsTheLocalLastWriteTime) {
    velmora::test::TZoneGuard zone(velmora::test::kCentralEuropeanZone);
    Write("f", "x");
    // 2001-09-09 01:46:40.5 UTC, summer time in that zone.
    const timespec times[2] = {{1000000000, 500000000}, {1000000000, 500000000}};
    // The array holds the access time and then the modification time. The half second shows that
    // FileAge keeps fractions.
    ASSERT_EQ(0, utimensat(AT_FDCWD, PathOf("f").c_str(), times, 0));
    TDateTime age = 0;
    EXPECT_TRUE(FileAge(PathOf("f"), age));
    EXPECT_TRUE(SameDateTime(EncodeDateTime(2001, 9, 9, 3, 46, 40, 500), age));
    EXPECT_FALSE(FileAge(PathOf("missing"), age));
}

TEST_F(FileUtilsFiles, FileSetDateSetsTheLocalLastWriteTime) {
    velmora::test::TZoneGuard zone(velmora::test::kCentralEuropeanZone);
    Write("f", "x");
    // Summer and winter times each convert with their own offset.
    for (const TDateTime local : {EncodeDateTime(2001, 9, 9, 3, 46, 40, 500), EncodeDateTime(2008, 1, 1, 0, 0, 1, 0)}) {
        ASSERT_TRUE(FileSetDate(PathOf("f"), local));
        TDateTime age = 0;
        ASSERT_TRUE(FileAge(PathOf("f"), age));
        EXPECT_TRUE(SameDateTime(local, age)) << DateTimeToStr(local);
    }
    // Reads the time from the system itself: if FileSetDate and FileAge shared the same wrong
    // offset, the loop above would not notice. The file still carries the last value set, the
    // winter one.
    struct stat st {};
    ASSERT_EQ(0, stat(PathOf("f").c_str(), &st));
    EXPECT_EQ(1199142001, st.st_mtim.tv_sec);  // 2008-01-01 00:00:01 CET is 2007-12-31 23:00:01 UTC
    EXPECT_FALSE(FileSetDate(PathOf("missing"), 40000));
    // Setting the date of a missing file must not create it.
    EXPECT_FALSE(FileExists(PathOf("missing")));
}

TEST(FileUtilsPaths, FileNamesCompareExactlyAndPathsStayInsideTheirFolder) {
    EXPECT_TRUE(SameFileName("/a/B.txt", "/a/B.txt"));
    EXPECT_FALSE(SameFileName("/a/B.txt", "/a/b.txt"));
    EXPECT_FALSE(SameFileName("/a/B.txt", "/a/B.TXT"));
    EXPECT_EQ(FileNameKey("/a/B.txt"), "/a/B.txt");
    // The path must be in plain form. Any . or .. step, doubled slash or closing slash is refused,
    // even where the path would still end up inside, as with /cache/./a.txt. An empty folder
    // contains nothing.
    const struct {
        const char* Folder;
        const char* Path;
        bool Inside;
    } cases[] = {
        {"/cache/", "/cache/ws/a.txt", true},
        {"/cache", "/cache/a.txt", true},
        {"/cache/", "/cache/", false},           // the folder itself
        {"/cache/", "/cache", false},
        {"/cache/", "/cachex/a.txt", false},     // a sibling that shares the prefix
        {"/cache/", "/Cache/a.txt", false},      // names are case-sensitive
        {"/cache/", "/cache/../etc/passwd", false},
        {"/cache/", "/cache/ws/../../x", false},
        {"/cache/", "/cache/./a.txt", false},
        {"/cache/", "/cache//a.txt", false},
        {"/cache/", "/cache/ws/", false},
        {"/cache/", "/cache/..a/b", true},       // a name that merely starts with dots
        {"", "/a", false},
        {"/cache/", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Inside, IsPathInside(c.Folder, c.Path)) << c.Folder << " " << c.Path;
}

}  // namespace
