#include "src/documents/FileCopy.h"

#include "src/documents/AmazonS3Rest.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

// Sets the umask for a scope.
class TUmask {
public:
    explicit TUmask(mode_t Mask) : FBefore(::umask(Mask)) {}
    ~TUmask() { ::umask(FBefore); }
    TUmask(const TUmask&) = delete;
    TUmask& operator=(const TUmask&) = delete;

private:
    mode_t FBefore;
};

mode_t ModeOf(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A copy the cache places after an upload has the permissions a downloaded copy gets, those of any
// new file, whatever the umask; not the private ones of the part it was made in.
TEST(FileCopyTest, ACopyHasThePermissionsOfANewFile) {
    const mode_t masks[] = {022, 077, 002, 0};
    for (const mode_t mask : masks) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        TUmask umask(mask);
        TTempFolder folder;
        const std::string source = folder.File("source.pdf");
        TTempFolder::Write(source, "bytes");
        const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string part, error;
        ASSERT_TRUE(CopyOpenFileToPart(fd, source, folder.File("placed.pdf"), part, error)) << error;
        ::close(fd);
        EXPECT_EQ(NewFileMode(), ModeOf(part));
        EXPECT_EQ(0666 & ~mask, ModeOf(part));
        EXPECT_EQ("bytes", TTempFolder::Read(part));
        // The same as a copy made over a name.
        ASSERT_TRUE(CopyFileOver(source, folder.File("over.pdf"), error)) << error;
        EXPECT_EQ(ModeOf(folder.File("over.pdf")), ModeOf(part));
    }
}

// Only a copy that is to outlive a crash is flushed to the disk: a throwaway one (the preview's copy
// of the shown file, made at every selection) is made on a disk whose flushes fail as well.
TEST(FileCopyTest, OnlyACopyThatIsKeptIsFlushedToTheDisk) {
    const struct {
        const char* Name;
        TCopyUse Use;
        bool Made;
    } rows[] = {
        {"Kept", TCopyUse::Kept, false},
        {"Throwaway", TCopyUse::Throwaway, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TTempFolder folder;
        const std::string source = folder.File("shown.png"), target = folder.File("copy.PNG");
        TTempFolder::Write(source, "picture");
        bool made = false;
        std::string error, why;
        if (!test::RunWithFailingFlushes([&] { made = CopyFileOver(source, target, error, row.Use); }, why))
            GTEST_SKIP() << why;
        EXPECT_EQ(row.Made, made) << error;
        if (row.Made)
            EXPECT_EQ("picture", TTempFolder::Read(target));
        else
            EXPECT_NE(std::string::npos, error.find(std::strerror(EIO))) << error;
    }
}

// However a copy ends, placed, refused or thrown away, nothing of its folder stays open: on a
// network or FUSE file system a file renamed over or removed under an open descriptor stays
// behind, hidden, and its folder cannot be removed.
TEST(FileCopyTest, EveryCopyHoldsNothingOfItsFolderOpenWhenItEnds) {
    const auto copyOver = [](TCopyUse Use) {
        return [Use](const std::string& Source, const std::string& Target, std::string& Error) {
            return CopyFileOver(Source, Target, Error, Use);
        };
    };
    const struct {
        const char* Name;
        bool TargetThere;
        std::function<bool(const std::string& Source, const std::string& Target, std::string& Error)> Copy;
        bool Placed;
    } rows[] = {
        {"AKeptCopyUnderANewName", false, copyOver(TCopyUse::Kept), true},
        {"AKeptCopyOverAFile", true, copyOver(TCopyUse::Kept), true},
        {"AThrowawayCopy", true, copyOver(TCopyUse::Throwaway), true},
        {"ACopyItsKeeperRefuses", true,
         [](const std::string& Source, const std::string& Target, std::string& Error) {
             const int fd = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
             const bool placed = fd >= 0 && CopyOpenFileOver(fd, Source, Target, Error, [](std::string& Why) {
                                     Why = "refused";
                                     return false;
                                 });
             if (fd >= 0) ::close(fd);
             return placed;
         },
         false},
        {"ACopyIntoAPartThenPublished", true,
         [](const std::string& Source, const std::string& Target, std::string& Error) {
             const int fd = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
             std::string part;
             const bool copied = fd >= 0 && CopyOpenFileToPart(fd, Source, Target, part, Error);
             if (fd >= 0) ::close(fd);
             return copied && PublishPartFile(part, Target, Error);
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TTempFolder folder;
        const std::string source = folder.File("source.pdf"), target = folder.File("placed.pdf");
        TTempFolder::Write(source, "new bytes");
        if (row.TargetThere) TTempFolder::Write(target, "old bytes");
        std::string error;
        EXPECT_EQ(row.Placed, row.Copy(source, target, error)) << error;
        if (row.Placed || row.TargetThere) {
            EXPECT_EQ(row.Placed ? "new bytes" : "old bytes", TTempFolder::Read(target));
        }
        EXPECT_EQ(std::vector<std::string>{}, test::DescriptorsOpenUnder({folder.Path()}));
    }
}

}  // namespace
}  // namespace velmora
