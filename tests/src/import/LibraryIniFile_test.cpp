/*
 * Checks how TLibraryIniFile turns library text into sections, keys and values, and what it
 * reports when it refuses the input. Small texts go through FromText in table-driven cases, each
 * traced by name so that a failure points at its row. Real files go through the constructor that
 * takes a path and are made in a temporary folder of the test's own. A refusal has two sides,
 * which the tests check together: LoadError carries the reason, and the object then answers as one
 * without sections or keys.
 */
#include "src/import/LibraryIniFile.h"

#include "tests/support/BoundedChild.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

// Text is a C string and ends at its first NUL, so a case with NUL bytes cannot stand in this
// table. Where a literal is split, as in "\xB5" "F", the split keeps the F from being read as a
// further digit of the hex escape.
struct TReadCase {
    const char* What;
    const char* Text;
    const char* Section;
    const char* Key;
    // Empty stands alike for a missing key, a missing section and a key that comes before the
    // first section.
    const char* Expected;
};

// Each case: the file, the section and key read, and the value expected.
const TReadCase ReadCases[] = {
    {"plain value", "[Identification]\nDesignItemId=R1\n", "Identification", "DesignItemId", "R1"},
    {"section and key in other case", "[identification]\ndesignitemid=R1\n", "IDENTIFICATION", "DesignItemId", "R1"},
    {"blanks around name and value", "[ S ]\n  Key  =  a value  \n", "S", "Key", "a value"},
    {"double quotes keep inner blanks", "[S]\nKey=\"  x y \"\n", "S", "Key", "  x y "},
    {"single quotes", "[S]\nKey='v'\n", "S", "Key", "v"},
    {"unmatched quote stays", "[S]\nKey=\"v\n", "S", "Key", "\"v"},
    {"first of two keys counts", "[S]\nKey=first\nKey=second\n", "S", "Key", "first"},
    {"comment line is no key", "[S]\n;Key=commented\nKey=real\n", "S", "Key", "real"},
    {"CR LF lines", "[S]\r\nKey=v\r\nOther=w\r\n", "S", "Other", "w"},
    {"missing key", "[S]\nKey=v\n", "S", "Nope", ""},
    {"missing section", "[S]\nKey=v\n", "T", "Key", ""},
    {"key before any section", "Key=v\n[S]\n", "S", "Key", ""},
    {"value holding =", "[S]\nKey=a=b\n", "S", "Key", "a=b"},
    {"windows-1252 byte", "[S]\nKey=10\xB5" "F\n", "S", "Key", "10\xC2\xB5" "F"},
    {"UTF-8 kept", "[S]\nKey=10\xC2\xB5" "F\n", "S", "Key", "10\xC2\xB5" "F"},
    {"byte-order mark", "\xEF\xBB\xBF[S]\nKey=v\n", "S", "Key", "v"},
    {"section split in two", "[S]\nA=1\n[T]\nB=2\n[S]\nC=3\n", "S", "C", "3"},
};

TEST(LibraryIniFile, ReadsValuesAsLibraryFilesWriteThem) {
    for (const TReadCase& c : ReadCases) {
        SCOPED_TRACE(c.What);
        const TLibraryIniFile ini = TLibraryIniFile::FromText(c.Text);
        EXPECT_EQ(c.Expected, ini.ReadString(c.Section, c.Key));
    }
}

// Text that is no library file reads as empty and says why, so nobody takes it for a file that
// lists nothing; a UTF-8 byte-order mark and windows-1252 bytes are a library file's own.
TEST(LibraryIniFile, TextThatIsNoLibraryFileSaysWhy) {
    const struct {
        const char* What;
        // A std::string with an explicit length where the text holds NUL bytes, since a plain
        // literal would be cut at the first one. The UTF-32 LE row starts with the same two bytes
        // FF FE as the UTF-16 LE row, so only the two zero bytes after them tell the encodings
        // apart.
        std::string Text;
        const char* Error;
    } cases[] = {
        {"empty", "", "The text holds no section"},
        {"blank lines and comments", "\r\n; a comment\n\n", "The text holds no section"},
        {"keys without a section", "Name=Resistors\n", "The text holds no section"},
        {"UTF-16 LE", std::string("\xFF\xFE[\0S\0]\0", 8), "The text is UTF-16 text, not the 8-bit or UTF-8 text of a library file"},
        {"UTF-16 BE", std::string("\xFE\xFF\0[\0S\0]", 8), "The text is UTF-16 text, not the 8-bit or UTF-8 text of a library file"},
        {"UTF-32 LE", std::string("\xFF\xFE\0\0[\0\0\0", 8), "The text is UTF-32 text, not the 8-bit or UTF-8 text of a library file"},
        {"a NUL byte", std::string("[S]\nKey=a\0b\n", 12), "The text is not text"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\n", ""},
        {"windows-1252", "[S]\nKey=\xB5\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TLibraryIniFile ini = TLibraryIniFile::FromText(c.Text);
        EXPECT_EQ(c.Error, ini.LoadError());
        // An empty Error marks a row that must load, and only the other rows must have lost their
        // section S.
        if (*c.Error) {
            EXPECT_FALSE(ini.SectionExists("S"));
        }
    }
}

// Category3 holds no key and still counts as existing. The gap at Category2 shows that one missing
// number says nothing about the sections after it.
TEST(LibraryIniFile, TellsWhichSectionsExistIgnoringCase) {
    const TLibraryIniFile ini = TLibraryIniFile::FromText("[Category1]\nName=A\n[Category3]\n");
    EXPECT_TRUE(ini.SectionExists("category1"));
    EXPECT_TRUE(ini.SectionExists("CATEGORY3"));
    EXPECT_FALSE(ini.SectionExists("Category2"));
}

TEST(LibraryIniFile, AFileThatCannotBeReadIsEmptyAndSaysWhy) {
    TTempFolder folder;
    // A directory under a library file's name: the path exists, yet there is no file to read.
    std::filesystem::create_directory(folder.File("lib.DesignLib"));
    const TLibraryIniFile directory(folder.File("lib.DesignLib"));
    EXPECT_NE(std::string::npos, directory.LoadError().find("is not a file")) << directory.LoadError();
    EXPECT_EQ("", directory.ReadString("Category1", "Name"));

    const TLibraryIniFile missing(folder.File("missing.DsnItm"));
    EXPECT_NE(std::string::npos, missing.LoadError().find(folder.File("missing.DsnItm")));

    // Root reads a file whatever its permission bits say, so mode 0 would not make the read fail
    // there.
    if (::geteuid() != 0) {
        TTempFolder::Write(folder.File("locked.DsnItm"), "[S]\nKey=v\n");
        ::chmod(folder.File("locked.DsnItm").c_str(), 0);
        const TLibraryIniFile locked(folder.File("locked.DsnItm"));
        EXPECT_NE(std::string::npos, locked.LoadError().find("cannot be read")) << locked.LoadError();
        EXPECT_EQ("", locked.ReadString("S", "Key"));
    }
}

// Neither is opened for reading: a FIFO without a writer would hold the open (and the host with
// it) for ever, a device may act on being opened or read without end.
TEST(LibraryIniFile, AFifoOrADeviceIsRefusedAtOnceAsNotAFile) {
    TTempFolder folder;
    ASSERT_EQ(0, ::mkfifo(folder.File("fifo.DesignLib").c_str(), 0600));
    std::vector<std::string> files = {folder.File("fifo.DesignLib")};
    // Making a device node needs root, so other users run the loop below with the FIFO alone.
    if (::geteuid() == 0) {
        // The numbers of the null device, made in the test's own folder.
        ASSERT_EQ(0, ::mknod(folder.File("device.DesignLib").c_str(), S_IFCHR | 0600, makedev(1, 3)));
        files.push_back(folder.File("device.DesignLib"));
    } else {
        std::printf("not root: no device node can be made, the FIFO alone is tried\n");
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // In a child under a deadline: a reader that waits on the FIFO fails in bounded time.
        const auto run = velmora::test::RunBounded([&] {
            const TLibraryIniFile ini(file);
            // Error and section check travel back as one string, so a refused file that still
            // showed a section would break the exact comparison below.
            return ini.LoadError() + (ini.SectionExists("Category1") ? " (with sections)" : "");
        });
        EXPECT_EQ(velmora::test::TChildEnd::Returned, run.End);
        EXPECT_EQ("\"" + file + "\" is not a file", run.Text);
    }
}

TEST(LibraryIniFile, ReadsALargeFileWhole) {
    TTempFolder folder;
    std::string text = "[Parameters]\n";
    // Runs until the text passes 10 MiB (10485760 bytes). A line takes 56 bytes plus the digits of
    // its number, 58 for Parameter99Value, which makes about 170,000 keys in one section.
    for (int i = 0; text.size() < (10u << 20); ++i)
        text += "Parameter" + std::to_string(i) + "Value=" + std::string(40, 'x') + "\n";
    text += "[Last]\nKey=end\n";
    TTempFolder::Write(folder.File("big.DsnItm"), text);
    const TLibraryIniFile ini(folder.File("big.DsnItm"));
    EXPECT_EQ("", ini.LoadError());
    // This section is the last thing in the file, so a read cut short at some buffer size would
    // miss it.
    EXPECT_EQ("end", ini.ReadString("Last", "Key"));
    EXPECT_EQ(std::string(40, 'x'), ini.ReadString("Parameters", "Parameter99Value"));
}

}  // namespace
}  // namespace velmora
