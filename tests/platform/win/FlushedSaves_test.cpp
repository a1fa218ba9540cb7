// Every file the platform replaces as a whole (the registry's hives, INI files, string lists and
// memory streams saved to a file) is on the disk before it takes the old file's name: with every
// flush failing, as on a disk gone bad, a save reports the failure and the old file stays whole
// for the next reader, with no temporary left beside it; once the disk flushes, the next reader
// reads the new contents.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace velmora::win;
using velmora::test::TTempFolder;

// Every kind of whole-file save of the platform.
struct Case {
    const char* name;
    std::function<std::string()> file;                   // the file a save replaces
    std::function<void(const std::string& value)> save;  // throws when the save fails
    std::function<std::string()> readFresh;              // what a new reader finds
};

class FlushedSavesTest : public ::testing::Test {
protected:
    FlushedSavesTest() {
        SetSpecialFolderRoot(Temp.Path().string());
        DiscardRegistryCache();
    }
    ~FlushedSavesTest() override {
        SetSpecialFolderRoot("");
        DiscardRegistryCache();
    }
    // Every kind of whole-file save of the platform, in this test's folder.
    std::vector<Case> Cases();
    // Saves "old contents", then "new contents" through Run (one of the failing-flush runs): the
    // names beside the file before, what the second save raised (empty: it reported success), and
    // whether it ran (else why not).
    template <class TRun>
    void SaveOverOldContents(const Case& c, TRun&& Run, std::vector<std::string>& Before, std::string& Failure,
                             bool& Ran, std::string& Why);
    TTempFolder Temp;
};

// The names in a folder.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Case> FlushedSavesTest::Cases() {
    return {
        {"registry hive", [] { return RegistryFolder() + "/HKEY_CURRENT_USER.reg"; },
         [](const std::string& value) {
             TRegistry reg;
             if (!reg.OpenKey("Software\\Flushed", true)) throw Exception("cannot open the key");
             reg.WriteString("Value", value);
         },
         [] {
             DiscardRegistryCache();
             TRegistry reg;
             return reg.OpenKeyReadOnly("Software\\Flushed") ? reg.ReadString("Value") : std::string("<no key>");
         }},
        {"INI file", [this] { return Temp.File("ini/options.ini"); },
         [this](const std::string& value) { TIniFile(Temp.File("ini/options.ini")).WriteString("Section", "Value", value); },
         [this] { return TIniFile(Temp.File("ini/options.ini")).ReadString("Section", "Value", "<none>"); }},
        {"string list", [this] { return Temp.File("list/lines.txt"); },
         [this](const std::string& value) {
             TStringList lines;
             lines.Add(value);
             lines.SaveToFile(Temp.File("list/lines.txt"));
         },
         [this] {
             TStringList lines;
             lines.LoadFromFile(Temp.File("list/lines.txt"));
             return lines.Count() == 1 ? lines.Get(0) : std::string("<not one line>");
         }},
        {"memory stream", [this] { return Temp.File("stream/data.bin"); },
         [this](const std::string& value) {
             TMemoryStream stream;
             stream.WriteBuffer(value.data(), int64_t(value.size()));
             stream.SaveToFile(Temp.File("stream/data.bin"));
         },
         [this] { return TTempFolder::Read(Temp.File("stream/data.bin")); }},
    };
}

template <class TRun>
void FlushedSavesTest::SaveOverOldContents(const Case& c, TRun&& Run, std::vector<std::string>& Before,
                                           std::string& Failure, bool& Ran, std::string& Why) {
    const std::string file = c.file();
    ForceDirectories(ExtractFileDir(file));
    c.save("old contents");
    ASSERT_EQ("old contents", c.readFresh());
    Before = Names(ExtractFileDir(file));
    Ran = Run(
        [&] {
            try {
                c.save("new contents");
            } catch (const Exception& e) {
                Failure = e.Message();
            }
        },
        Why);
}

TEST_F(FlushedSavesTest, AFileIsReplacedOnlyOnceItsNewContentsAreOnTheDisk) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string file = c.file();
        std::vector<std::string> before;
        std::string failure, why;
        bool ran = false;
        SaveOverOldContents(
            c, [](const auto& Body, std::string& Why) { return velmora::test::RunWithFailingFlushes(Body, Why); },
            before, failure, ran, why);
        if (HasFatalFailure()) return;
        if (!ran) GTEST_SKIP() << why;
        EXPECT_FALSE(failure.empty()) << "a save whose flush failed reported success";
        EXPECT_EQ("old contents", c.readFresh());
        EXPECT_EQ(before, Names(ExtractFileDir(file)));

        c.save("new contents");
        EXPECT_EQ("new contents", c.readFresh());
        EXPECT_EQ(before, Names(ExtractFileDir(file)));
    }
}

// The folder's flush after the rename is part of the save too: a disk that fails it may take the
// rename back at a power cut, so the save reports the failure with its reason (the new contents
// have the name already), leaves no temporary, and the next save on a good disk goes through.
TEST_F(FlushedSavesTest, AFolderFlushThatFailsIsAFailedWriteWithItsReason) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string file = c.file();
        std::vector<std::string> before;
        std::string failure, why;
        bool ran = false;
        SaveOverOldContents(
            c, [](const auto& Body, std::string& Why) { return velmora::test::RunWithFailingFolderFlushes(Body, Why); },
            before, failure, ran, why);
        if (HasFatalFailure()) return;
        if (!ran) GTEST_SKIP() << why;
        // The registry answers in its own status codes: its failure names no system reason.
        EXPECT_FALSE(failure.empty()) << "a save whose folder's flush failed reported success";
        if (std::string(c.name) != "registry hive") {
            EXPECT_NE(std::string::npos, failure.find(std::strerror(EIO))) << "reported: \"" << failure << "\"";
        }
        const std::string read = c.readFresh();
        EXPECT_TRUE(read == "old contents" || read == "new contents") << read;
        EXPECT_EQ(before, Names(ExtractFileDir(file)));

        c.save("newer contents");
        EXPECT_EQ("newer contents", c.readFresh());
        EXPECT_EQ(before, Names(ExtractFileDir(file)));
    }
}

}  // namespace
