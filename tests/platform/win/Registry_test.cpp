/*
 * Exercises the registry emulation at three levels: the Reg* calls on raw handles, TRegistry with
 * its current key, and TRegistryIniFile, which maps sections to subkeys. They share hives that are
 * cached in memory and kept as text files under the registry folder. Tests write through one
 * object, often drop the cache, and read through another object or straight from the file, so both
 * the stored form and the behaviour are checked. A new fixture object redirects the folder before
 * each test touches a hive.
 */
#include "tests/support/BuildPaths.h"
#include "platform/win/Registry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"
#include "platform/win/SpecialFolders.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace velmora::win;
using velmora::test::TTempFolder;

// Each test gets its own registry folder; the cache is dropped so nothing carries over.
class RegistryTest : public ::testing::Test {
protected:
    // FTemp is a member, so its folder exists before this body runs. The root is set first, then
    // the cache is dropped, so the next access reads from the new folder.
    RegistryTest() {
        SetSpecialFolderRoot(FTemp.Path().string());
        DiscardRegistryCache();
    }
    // Runs before FTemp is destroyed, so the root and the cache let go of the folder before the
    // member goes.
    ~RegistryTest() override {
        SetSpecialFolderRoot("");
        DiscardRegistryCache();
    }
    std::string HiveFile(const char* hive) const { return RegistryFolder() + "/" + hive + ".reg"; }

    TTempFolder FTemp;
};

// Runs body and turns a registry exception into its message, so that a test can compare text.
// Other exception types pass through and fail the test; the fallback text equals none of the
// expected messages.
template <class Body>
std::string RegistryError(Body&& body) {
    try {
        body();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return "<no exception>";
}

TEST_F(RegistryTest, ValuesPersistAcrossReopen) {
    // The zero byte comes first, so handling the blob as a C string would lose all of it.
    const unsigned char bytes[] = {0, 1, 0xFF, 0x7F};
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Korvex2004\\Tarnwick\\Forms\\TDialog", true));
        reg.WriteString("Caption", "Grüße \"quoted\" back\\slash\nline");
        reg.WriteInteger("Left", -12);
        reg.WriteBool("Maximized", true);
        reg.WriteFloat("Ratio", 0.1);
        reg.WriteBinaryData("Blob", bytes, sizeof bytes);
        reg.WriteString("", "default");
    }
    DiscardRegistryCache();  // what a new process would see
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Korvex2004\\Tarnwick\\Forms\\TDialog"));
    EXPECT_EQ("Grüße \"quoted\" back\\slash\nline", reg.ReadString("Caption"));
    EXPECT_EQ(-12, reg.ReadInteger("Left"));
    EXPECT_TRUE(reg.ReadBool("Maximized"));
    // There is no boolean type in the store: WriteBool leaves an integer.
    EXPECT_EQ(TRegDataType::rdInteger, reg.GetDataType("Maximized"));
    EXPECT_EQ(0.1, reg.ReadFloat("Ratio"));
    // The buffer is larger than the data, so the 4 returned is the stored size and not the
    // buffer's.
    unsigned char back[8] = {};
    EXPECT_EQ(4, reg.ReadBinaryData("Blob", back, sizeof back));
    EXPECT_EQ(0, std::memcmp(bytes, back, sizeof bytes));
    EXPECT_EQ("default", reg.ReadString(""));
}

TEST_F(RegistryTest, HiveFilesAndTheFoldersMadeForThemAreTheUsersAlone) {
    // With a mask of 0 the modes below come entirely from the code that creates the file and
    // folder. The mask belongs to the whole process, so the old one is put back before anything is
    // checked.
    const mode_t mask = ::umask(0);  // the most a umask lets through
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Velmora", true));
        reg.WriteString("Secret", "scrambled");
    }
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(0, ::stat(HiveFile("HKEY_CURRENT_USER").c_str(), &st));
    // 07777 keeps the permission, set-id and sticky bits and drops the file type, which would
    // otherwise spoil the comparison.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    ASSERT_EQ(0, ::stat(RegistryFolder().c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);
}

TEST_F(RegistryTest, HiveFileIsPlainTextInKeyOrder) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\B", true));
        reg.WriteInteger("Left", 10);
        reg.WriteString("Name", "x\"y\t\x01");
        // Without the leading backslash this would open Software\B\Software\a, below the current
        // key.
        ASSERT_TRUE(reg.OpenKey("\\Software\\a", true));
        const unsigned char raw[] = {0xC3, 0x28};  // not UTF-8: kept as escapes
        // Uses the raw call to store exactly two bytes as REG_SZ with no terminator. 0xC3 opens a
        // two-byte UTF-8 sequence that 0x28 cannot continue, so the value is written as hex:1
        // c328, the 1 being REG_SZ.
        RegSetValueEx(reg.CurrentKey(), "Raw", 0, REG_SZ, raw, 2);
    }
    // Each key line spells the full path from the root, whose own line is a bare "key". "a" comes
    // before "B" although it was made later and 'B' is the lower byte: keys are sorted without
    // regard to case.
    EXPECT_EQ(
        "VELMORA REGISTRY HIVE 1\n"
        "key\n"
        "key \"Software\"\n"
        "key \"Software\" \"a\"\n"
        "value \"Raw\" hex:1 c328\n"
        "key \"Software\" \"B\"\n"
        "value \"Left\" dword 10\n"
        "value \"Name\" sz \"x\\\"y\\t\\x01\"\n"
        "end\n",
        TTempFolder::Read(HiveFile("HKEY_CURRENT_USER")));
    // A hive that nothing was written to gets no file.
    EXPECT_FALSE(FileExists(HiveFile("HKEY_LOCAL_MACHINE")));
}

TEST_F(RegistryTest, OpeningWithoutCreateFailsOnAMissingKeyAndCreatesNothing) {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.OpenKey("\\Software\\Korvex\\TestMode", false));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Korvex\\TestMode"));
    // The parent was not made on the way to the failed open either.
    EXPECT_FALSE(reg.KeyExists("Software"));
    EXPECT_EQ(nullptr, reg.CurrentKey());
    // Starts non-null so that the check below proves the failing call clears the handle.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Korvex\\TestMode", 0, KEY_READ, &key));
    EXPECT_EQ(nullptr, key);
    EXPECT_FALSE(FileExists(HiveFile("HKEY_LOCAL_MACHINE")));

    // A second object does the writing; reg then sees the key without reopening anything, since
    // both work on the same hive.
    TRegistry writer;
    writer.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(writer.CreateKey("\\Software\\Korvex\\TestMode"));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Korvex\\TestMode"));
    // Hives are separate.
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(reg.KeyExists("\\Software\\Korvex\\TestMode"));
}

TEST_F(RegistryTest, KeyPathsAndValueNamesIgnoreCaseButKeepTheirSpelling) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Korvex2004", true));
    reg.WriteString("Application", "one");
    reg.WriteString("APPLICATION", "two");  // the same value
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\korvex2004", false));
    // CurrentPath repeats the spelling passed to OpenKey, while the names listed below keep the
    // spelling they were created with.
    EXPECT_EQ("SOFTWARE\\korvex2004", reg.CurrentPath());
    EXPECT_EQ("two", reg.ReadString("application"));
    EXPECT_EQ(std::vector<std::string>{"Application"}, reg.ValueNames());
    ASSERT_TRUE(reg.OpenKey("\\", false));
    EXPECT_EQ(std::vector<std::string>{"Software"}, reg.KeyNames());
}

TEST_F(RegistryTest, RelativeKeysOpenFromTheCurrentKeyAndAbsoluteOnesFromTheRoot) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", true));
    ASSERT_TRUE(reg.OpenKey("Sub\\Leaf", true));
    EXPECT_EQ("Software\\Sub\\Leaf", reg.CurrentPath());
    reg.WriteInteger("Depth", 3);
    ASSERT_TRUE(reg.OpenKey("\\Other", true));
    EXPECT_EQ("Other", reg.CurrentPath());
    EXPECT_TRUE(reg.KeyExists("\\Software\\Sub\\Leaf"));
    EXPECT_FALSE(reg.KeyExists("Software\\Sub\\Leaf"));  // relative to Other
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists("Software\\Sub\\Leaf"));  // no current key: from the root
    ASSERT_TRUE(reg.OpenKey("Software\\Sub\\Leaf", false));
    EXPECT_EQ(3, reg.ReadInteger("Depth"));
}

// An integer read has room for four bytes. "ab" takes three with its terminator, so it is fetched
// and then refused for its type; "abcdefgh" takes nine, so the fetch itself fails and gives the
// other message. Read as binary into 16 bytes, the long string fits and is refused for its type.
TEST_F(RegistryTest, ReadsOfTheWrongKindRaiseAsTheRuntimeDoes) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Kinds", true));
    reg.WriteString("Short", "ab");
    reg.WriteString("Long", "abcdefgh");
    reg.WriteInteger("Number", 5);
    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message;
    } cases[] = {
        {"missing integer", [&] { reg.ReadInteger("Missing"); }, "Failed to get data for 'Missing'"},
        {"missing bool", [&] { reg.ReadBool("Missing"); }, "Failed to get data for 'Missing'"},
        {"short string as integer", [&] { reg.ReadInteger("Short"); }, "Invalid data type for 'Short'"},
        {"long string as integer", [&] { reg.ReadInteger("Long"); }, "Failed to get data for 'Long'"},
        {"integer as string", [&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
        {"integer as float", [&] { reg.ReadFloat("Number"); }, "Invalid data type for 'Number'"},
        {"string as binary", [&] {
             char buffer[16];
             reg.ReadBinaryData("Long", buffer, sizeof buffer);
         }, "Invalid data type for 'Long'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, RegistryError(c.read));
    }
    // A missing string reads as empty and missing binary data as 0 bytes, without raising;
    // GetDataSize marks a missing value with -1, as 0 is a valid size.
    EXPECT_EQ("", reg.ReadString("Missing"));
    EXPECT_EQ(-1, reg.GetDataSize("Missing"));
    // Two characters and the terminator.
    EXPECT_EQ(3, reg.GetDataSize("Short"));
    EXPECT_EQ(0, reg.ReadBinaryData("Missing", nullptr, 0));
    // With no current key, even a name that was stored fails as a missing one does.
    reg.CloseKey();
    EXPECT_EQ("Failed to get data for 'Number'", RegistryError([&] { reg.ReadInteger("Number"); }));
}

TEST_F(RegistryTest, ReadOnlyKeysRefuseWrites) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Locked", true));
    reg.WriteInteger("Kept", 1);
    // The same object now holds the key read-only, although it opened it for writing before.
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Locked"));
    EXPECT_EQ("Failed to set data for 'Kept'", RegistryError([&] { reg.WriteInteger("Kept", 2); }));
    // A refused delete returns false, whereas a refused write raises.
    EXPECT_FALSE(reg.DeleteValue("Kept"));
    EXPECT_EQ(1, reg.ReadInteger("Kept"));
}

TEST_F(RegistryTest, NamesListKeysSortedAndValuesInTheirOrder) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\List", true));
    // CreateKey leaves the current key where it is, so the values of the next loop land in List
    // and not in "gamma".
    for (const char* name : {"beta", "Alpha", "gamma"}) reg.CreateKey(name);
    for (const char* name : {"z", "a", "M"}) reg.WriteInteger(name, 0);
    TStringList keys, values;
    reg.GetKeyNames(keys);
    reg.GetValueNames(values);
    EXPECT_EQ("Alpha,beta,gamma", keys.CommaText());
    EXPECT_EQ("z,a,M", values.CommaText());
    EXPECT_TRUE(reg.HasSubKeys());
    ASSERT_TRUE(reg.OpenKey("Alpha", false));
    EXPECT_FALSE(reg.HasSubKeys());
}

TEST_F(RegistryTest, DeletingAKeyTakesItsSubkeysAndStalesOpenHandles) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Tree\\A\\B", true));
    reg.WriteInteger("X", 1);
    HKEY stale = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tree\\A", 0, KEY_READ, &stale));
    // The raw call refuses a key that has subkeys; TRegistry's DeleteKey below removes the whole
    // tree.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_CURRENT_USER, "Software\\Tree"));
    // Lets the relative path in the next call resolve from the root again.
    reg.CloseKey();
    EXPECT_TRUE(reg.DeleteKey("Software\\Tree"));
    EXPECT_FALSE(reg.KeyExists("Software\\Tree"));
    EXPECT_TRUE(reg.KeyExists("Software"));
    DWORD size = 0;
    // The handle outlives its key: queries report the deletion, yet it can still be closed, once.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueEx(stale, "X", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(stale));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(stale));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CURRENT_USER));
    EXPECT_FALSE(reg.DeleteKey("Software\\Tree"));
}

TEST_F(RegistryTest, QueriesAndEnumerationsReportTheSizeTheyNeed) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // One call creates Software, Sizes and LongSubKeyName, which is why the second call finds
    // Sizes already there.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Sizes\\LongSubKeyName", 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, &disposition));
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Sizes", 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &key, &disposition));
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
    const char text[] = "hello";
    // sizeof counts the terminator, so "hello" is stored as 6 bytes, the size reported below.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text));

    DWORD type = 0, size = 0;
    // A null data pointer asks for the size alone and succeeds; the 3-byte buffer below gets
    // ERROR_MORE_DATA with the same 6.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(key, "text", nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_SZ, type);
    EXPECT_EQ(6u, size);
    BYTE small[3];
    size = sizeof small;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(key, "Text", nullptr, nullptr, small, &size));
    EXPECT_EQ(6u, size);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(key, "None", nullptr, nullptr, nullptr, &size));

    // LongSubKeyName has 14 characters. When the buffer is too small, the length comes back as 15,
    // counting the terminator; on success it is 14, without it.
    char name[4];
    DWORD length = sizeof name;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(15u, length);
    char big[32];
    length = sizeof big;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyEx(key, 0, big, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(14u, length);
    EXPECT_STREQ("LongSubKeyName", big);
    // The length is both input and output: it must hold the buffer's size again before each call.
    length = sizeof big;
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyEx(key, 1, big, &length, nullptr, nullptr, nullptr, nullptr));
    length = sizeof big;
    size = sizeof small;
    // The name "Text" fits in big, so the error comes from the data: 6 bytes against 3.
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValue(key, 0, big, &length, nullptr, &type, small, &size));
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValue(key, 1, big, &length, nullptr, &type, nullptr, nullptr));
    RegCloseKey(key);
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueEx(key, "Text", nullptr, nullptr, nullptr, &size));
}

TEST_F(RegistryTest, UnreadableHiveIsMovedAsideAndTheHiveStartsEmpty) {
    // The first two cases lack the closing "end" line, which marks a complete hive. The binary
    // case passes its length, 11, because its first byte is zero and would end a plain literal.
    // 99999999999 does not fit in 32 bits, and nothing may follow "end".
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"cut short", "VELMORA REGISTRY HIVE 1\nkey \"Software\"\nvalue \"A\" dword 1\n"},
        {"cut inside a line", "VELMORA REGISTRY HIVE 1\nkey \"Software\"\nvalue \"A\" dwo"},
        {"not text", std::string("\x00\xFF\xFE binary\x01", 11)},
        {"empty", ""},
        {"another format", "[Software]\nA=1\n"},
        {"malformed value", "VELMORA REGISTRY HIVE 1\nkey \"Software\"\nvalue \"A\" dword 99999999999\nend\n"},
        {"text after the end", "VELMORA REGISTRY HIVE 1\nkey\nend\nkey \"X\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = HiveFile("HKEY_CURRENT_USER");
        ForceDirectories(RegistryFolder());
        // Removes what the case before moved aside, so the content compared below comes from this
        // case.
        DeleteFile(file + ".bad");
        TTempFolder::Write(file, c.content);
        // Makes the next access read the file just written instead of the hive in memory.
        DiscardRegistryCache();
        // Capture starts before the first access, because the complaint is printed while the hive
        // loads.
        testing::internal::CaptureStderr();
        TRegistry reg;
        EXPECT_FALSE(reg.KeyExists("Software"));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, message.find("unreadable")) << message;
        EXPECT_NE(std::string::npos, message.find(file)) << message;
        // The rejected file is kept byte for byte, so its content can still be recovered by hand.
        EXPECT_EQ(c.content, TTempFolder::Read(file + ".bad"));
        EXPECT_FALSE(FileExists(file));
        // The hive works again from empty.
        ASSERT_TRUE(reg.OpenKey("Software\\Fresh", true));
        reg.WriteInteger("A", 2);
        // reg stays open across the discard, so its key has to be found again in the file before
        // the value can be read.
        DiscardRegistryCache();
        EXPECT_EQ(2, reg.ReadInteger("A"));
        EXPECT_TRUE(FileExists(file));
    }
}

// A FIFO in a hive's place held the host for good, and a device of zeros was read until memory ran
// out: either is set aside unread, as an unreadable hive is, and the hive starts empty.
TEST_F(RegistryTest, AHiveThatIsNoFileIsSetAsideUnreadAndTheHiveStartsEmpty) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& hive)> make;  // empty, or why it could not be made
        mode_t setAside;                                            // the kind of what is moved out of the way
    } cases[] = {
        {"FIFO", [](const std::string& hive) { return ::mkfifo(hive.c_str(), 0600) == 0 ? "" : "mkfifo failed"; },
         S_IFIFO},
        {"zero device", [](const std::string& hive) { return velmora::test::MakeDeviceNode(hive, velmora::test::TDevice::Zero); },
         S_IFCHR},
        {"link to a zero device",
         [this](const std::string& hive) {
             const std::string device = FTemp.File("zero-device");
             const std::string made = velmora::test::MakeDeviceNode(device, velmora::test::TDevice::Zero);
             // || binds tighter than ?:, so an earlier error is passed on without trying the link;
             // a link that succeeds returns made, which is empty then, meaning no error.
             return !made.empty() || ::symlink(device.c_str(), hive.c_str()) == 0 ? made : "symlink failed";
         },
         S_IFLNK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = HiveFile("HKEY_CURRENT_USER");
        ForceDirectories(RegistryFolder());
        // unlink removes a FIFO, device or link itself, without opening or following it, so
        // leftovers of the previous case cannot block here.
        for (const std::string& left : {file, file + ".bad", FTemp.File("zero-device")}) ::unlink(left.c_str());
        ASSERT_EQ("", c.make(file));
        DiscardRegistryCache();
        // A reader that blocks or runs on would take the whole test program with it, so the first
        // access happens in a bounded child. The complaint is captured in there and comes back
        // after the "found" or "empty" line.
        const auto run = velmora::test::RunBounded([] {
            testing::internal::CaptureStderr();
            const bool found = TRegistry().KeyExists("Software");
            return std::string(found ? "found" : "empty") + "\n" + testing::internal::GetCapturedStderr();
        });
        // continue lets the remaining cases run; the checks below need the text of a child that
        // returned.
        if (run.End != velmora::test::TChildEnd::Returned) {
            ::unlink(file.c_str());  // what a killed child left in place
            ADD_FAILURE() << "the hive's reader " << testing::PrintToString(run.End);
            continue;
        }
        // rfind with position 0 can match at the start alone, so this tests for a prefix.
        EXPECT_EQ(0u, run.Text.rfind("empty\n", 0)) << run.Text;
        EXPECT_NE(std::string::npos, run.Text.find("unreadable")) << run.Text;
        EXPECT_NE(std::string::npos, run.Text.find("'" + file + "'")) << run.Text;
        EXPECT_NE(std::string::npos, run.Text.find("moved to '" + file + ".bad'")) << run.Text;
        // lstat looks at the entry itself: for the link case, stat would follow it and report the
        // character device instead of S_IFLNK.
        struct stat aside;
        ASSERT_EQ(0, ::lstat((file + ".bad").c_str(), &aside));
        EXPECT_EQ(c.setAside, aside.st_mode & S_IFMT);
        EXPECT_FALSE(FileExists(file));
        // The hive works again from empty.
        DiscardRegistryCache();
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Fresh", true));
        reg.WriteInteger("A", 2);
        DiscardRegistryCache();
        EXPECT_EQ(2, reg.ReadInteger("A"));
        ::unlink(file.c_str());
        DiscardRegistryCache();
    }
}

TEST_F(RegistryTest, AHandWrittenHiveWithEveryKindOfValueReads) {
    ForceDirectories(RegistryFolder());
    // Works on a copy, so the write at the end of the test cannot change the fixture.
    TTempFolder::Write(HiveFile("HKEY_CURRENT_USER"),
                       TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/registry/AllKinds.reg"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\", false));
    EXPECT_EQ("root default", reg.ReadString(""));
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_EQ((std::vector<std::string>{"a", "Korvex2004"}), reg.KeyNames());
    ASSERT_TRUE(reg.OpenKey("Korvex2004", false));
    EXPECT_EQ((std::vector<std::string>{"Left", "Caption", "Blob", "Empty"}), reg.ValueNames());
    EXPECT_EQ(-1, reg.ReadInteger("Left"));
    EXPECT_EQ("Grüße \"q\" \\ \n\x01", reg.ReadString("Caption"));
    unsigned char blob[3] = {};
    EXPECT_EQ(3, reg.ReadBinaryData("Blob", blob, sizeof blob));
    EXPECT_EQ(0x00, blob[0]);
    EXPECT_EQ(0xFF, blob[1]);
    EXPECT_EQ(0x7F, blob[2]);
    // The value exists with no data, hence 0 and not the -1 of a missing value.
    EXPECT_EQ(0, reg.GetDataSize("Empty"));
    EXPECT_EQ(TRegDataType::rdUnknown, reg.GetDataType("Empty"));
    // Written back unchanged.
    reg.WriteInteger("Left", -1);
    // Compares every byte, so an edited fixture has to keep the order and escapes that the writer
    // produces.
    EXPECT_EQ(TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/registry/AllKinds.reg"),
              TTempFolder::Read(HiveFile("HKEY_CURRENT_USER")));
}

TEST_F(RegistryTest, AHiveRewrittenByAnotherProcessIsReadAgain) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Shared", true));
    reg.WriteInteger("Count", 1);
    // The cache is left alone on purpose: the change has to be noticed through the open key. The
    // text also has no line for the parent "Software", which the reader accepts.
    TTempFolder::Write(HiveFile("HKEY_CURRENT_USER"),
                       "VELMORA REGISTRY HIVE 1\nkey \"Software\" \"Shared\"\nvalue \"Count\" dword 42\nend\n");
    EXPECT_EQ(42, reg.ReadInteger("Count"));
}

TEST_F(RegistryTest, IniFileSectionsAreSubkeysOfItsKey) {
    {
        TRegistryIniFile ini("Software\\Korvex2004\\Velmora");
        ini.WriteString("Layout", "Width", "100");
        ini.WriteInteger("Layout", "Count", 3);
        ini.WriteBool("Layout", "Visible", true);
        ini.WriteString("Other", "Name", "x");
        ini.WriteString("Other", "Gone", "y");
        // Despite its name, this removes one value of the section; the section stays.
        ini.DeleteKey("Other", "Gone");
    }
    DiscardRegistryCache();
    TRegistryIniFile ini("Software\\Korvex2004\\Velmora");
    TStringList list;
    ini.ReadSections(list);
    EXPECT_EQ("Layout,Other", list.CommaText());
    // Each read replaces what the list held, so the section names from above are gone.
    ini.ReadSection("Layout", list);
    EXPECT_EQ("Width,Count,Visible", list.CommaText());
    // Integers are turned into text here, although ReadString refuses them further down.
    ini.ReadSectionValues("Layout", list);
    EXPECT_EQ("Width=100,Count=3,Visible=1", list.CommaText());
    EXPECT_EQ("100", ini.ReadString("layout", "width", "d"));
    EXPECT_EQ(3, ini.ReadInteger("Layout", "Count", 0));
    EXPECT_TRUE(ini.ReadBool("Layout", "Visible", false));
    EXPECT_TRUE(ini.ValueExists("Other", "Name"));
    EXPECT_FALSE(ini.ValueExists("Other", "Gone"));
    EXPECT_EQ("d", ini.ReadString("Missing", "Width", "d"));
    EXPECT_EQ(7, ini.ReadInteger("Layout", "Missing", 7));
    // Integers are integers in the registry.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Korvex2004\\Velmora\\Layout"));
    EXPECT_EQ(TRegDataType::rdInteger, reg.GetDataType("Count"));
    EXPECT_EQ(TRegDataType::rdString, reg.GetDataType("Width"));
    // Integers are not strings to ReadString.
    EXPECT_EQ("Invalid data type for 'Count'", RegistryError([&] { ini.ReadString("Layout", "Count", ""); }));

    ini.EraseSection("Layout");
    EXPECT_FALSE(ini.SectionExists("Layout"));
    // The leading backslash matters: reg was opened on Layout, and a relative path would be looked
    // up below it.
    EXPECT_FALSE(reg.KeyExists("\\Software\\Korvex2004\\Velmora\\Layout"));
    EXPECT_TRUE(ini.SectionExists("Other"));
}

TEST_F(RegistryTest, IniFileKeepsStringValuesStringsAndStoresNumbersBinary) {
    TRegistryIniFile ini("Software\\Numbers");
    ini.WriteString("S", "N", "7");
    // N already holds a string, so the number is stored as the text "8"; a new name would get an
    // integer, as Count does in the test above.
    ini.WriteInteger("S", "N", 8);
    ini.WriteString("S", "F", "1.5");
    ini.WriteString("S", "Bad", "abc");
    ini.WriteFloat("S", "Binary", 0.1);
    ini.WriteDateTime("S", "When", 45000.25);
    EXPECT_EQ("8", ini.ReadString("S", "N", ""));
    EXPECT_EQ(8, ini.ReadInteger("S", "N", 0));
    EXPECT_EQ(1.5, ini.ReadFloat("S", "F", 0));
    // Text that is not a number gives the caller's default, for integers and floats alike.
    EXPECT_EQ(-1, ini.ReadInteger("S", "Bad", -1));
    EXPECT_EQ(2.5, ini.ReadFloat("S", "Bad", 2.5));
    EXPECT_EQ(0.1, ini.ReadFloat("S", "Binary", 0));
    EXPECT_EQ(45000.25, ini.ReadDateTime("S", "When", 0));
    EXPECT_EQ(3.0, ini.ReadDate("S", "Missing", 3.0));
    // F holds a string and so becomes "2.25"; Binary had no earlier value and was stored as raw
    // bytes.
    ini.WriteFloat("S", "F", 2.25);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Numbers\\S", false));
    EXPECT_EQ(TRegDataType::rdString, reg.GetDataType("N"));
    EXPECT_EQ(TRegDataType::rdString, reg.GetDataType("F"));
    EXPECT_EQ("2.25", reg.ReadString("F"));
    EXPECT_EQ(TRegDataType::rdBinary, reg.GetDataType("Binary"));
    // A date and time is stored as the 8 bytes of its double.
    EXPECT_EQ(8, reg.GetDataSize("When"));
}

TEST_F(RegistryTest, IniFileBinaryStreamsRoundTrip) {
    TRegistryIniFile ini("Software\\Streams");
    TMemoryStream out;
    const char bytes[] = {'\0', 'a', '\xFF'};
    out.WriteBuffer(bytes, sizeof bytes);
    // Writing starts at the stream's position, so the first byte is skipped and two of the three
    // are stored.
    out.SetPosition(1);
    ini.WriteBinaryStream("S", "Data", out);
    // A string value can be read as a stream too: its hex digits are decoded, "0AFF" giving 0x0A
    // and 0xFF.
    ini.WriteString("S", "Hex", "0AFF");
    TMemoryStream in;
    // Each read adds to the stream where the last one stopped: 2 + 2 + 0 bytes make the 4 checked
    // below.
    EXPECT_EQ(2, ini.ReadBinaryStream("S", "Data", in));
    EXPECT_EQ(2, ini.ReadBinaryStream("S", "Hex", in));
    EXPECT_EQ(0, ini.ReadBinaryStream("S", "Missing", in));
    ASSERT_EQ(4, in.Size());
    in.SetPosition(0);
    char back[4];
    in.ReadBuffer(back, 4);
    EXPECT_EQ(std::string("a\xFF\x0A\xFF", 4), std::string(back, 4));
}

TEST_F(RegistryTest, ReadOnlyIniFileOfAMissingKeyHasNoSections) {
    TRegistry reg;
    // A decoy: if the ini object fell back to the root when its own key is absent, it would find
    // this Layout and return its text.
    ASSERT_TRUE(reg.OpenKey("Layout", true));
    reg.WriteString("Width", "at the root");
    // KEY_READ keeps the constructor from creating the key, as the next check shows.
    TRegistryIniFile ini("Software\\Nothing", KEY_READ);
    EXPECT_FALSE(reg.KeyExists("\\Software\\Nothing"));
    EXPECT_EQ("d", ini.ReadString("Layout", "Width", "d"));
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(0, sections.Count());
    // Without a key the write is dropped without raising, and the decoy at the root keeps its
    // value.
    ini.WriteString("Layout", "Width", "x");
    EXPECT_FALSE(reg.KeyExists("\\Software\\Nothing"));
    EXPECT_EQ("at the root", reg.ReadString("Width"));
}

}  // namespace
