/*
 * Checks two INI file classes against real files in temporary folders, comparing both the values
 * read back and the exact bytes left on disk. The parameterised tests run once for TMemIniFile and
 * once for TIniFile through their common base: they put a file in place, open it with Open or
 * OpenSample, and use the returned object. TMemIniFile saves when UpdateFile is called while
 * TIniFile saves in the write itself, so these tests call UpdateFile before they look at what was
 * saved. The plain tests that follow pin down what is particular to one class, such as layout,
 * quoting, reloading and the exception a failed save raises.
 */
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <memory>
#include <vector>

namespace {

using velmora::test::TFileSizeLimit;
using velmora::test::TTempFolder;
using Items = std::vector<std::string>;

// Copies the list into a vector so that one comparison covers order, count and text, and a failure
// prints both sides whole.
Items ItemsOf(const TStrings& list) {
    Items items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

// The entries of [General] are chosen for the conversions the tests try on them, and
// SectionListsAndValues expects exactly these keys in this order, so a key added here must be
// added there too. The spaces around Name and its value test trimming, and a=b=c tests that a line
// is split at its first equals sign.
const char* const Sample =
    "; settings written by hand\r\n"
    "[General]\r\n"
    "  Name = Velmora  \r\n"
    "Count=42\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$10\r\n"
    "Bad=12abc\r\n"
    "Big=4294967296\r\n"
    "Flag=True\r\n"
    "Zero=0\r\n"
    "Neg=-3\r\n"
    "Empty=\r\n"
    "\r\n"
    "[Other]\r\n"
    "a=b=c\r\n";

// The behaviour both kinds of INI file share, run against each.
enum class TKind { Memory, WriteThrough };

std::unique_ptr<TCustomIniFile> Open(TKind kind, const std::string& fileName) {
    if (kind == TKind::Memory) return std::make_unique<TMemIniFile>(fileName);
    return std::make_unique<TIniFile>(fileName);
}

// LoadError is called on the concrete classes, so the kind is found at run time. The second cast
// is to a reference and throws std::bad_cast if the object is of neither kind.
std::string LoadErrorOf(TCustomIniFile& ini) {
    if (auto* memory = dynamic_cast<TMemIniFile*>(&ini)) return memory->LoadError();
    return dynamic_cast<TIniFile&>(ini).LoadError();
}

class IniFileKinds : public ::testing::TestWithParam<TKind> {
protected:
    // The sample is on disk before the object is constructed, so loading finds it whichever moment
    // the class reads the file.
    std::unique_ptr<TCustomIniFile> OpenSample() {
        TTempFolder::Write(FileName, Sample);
        return Open(GetParam(), FileName);
    }
    // Dir must stay declared before FileName: members are initialised in declaration order, and
    // FileName's initialiser calls Dir.
    TTempFolder Dir;
    std::string FileName = Dir.File("sample.ini");
};

// The lambda gives the readable suffix of each test's name. Google Test accepts letters, digits
// and underscores there and needs the suffixes to differ.
INSTANTIATE_TEST_SUITE_P(Both, IniFileKinds, ::testing::Values(TKind::Memory, TKind::WriteThrough),
                         [](const auto& info) { return info.param == TKind::Memory ? "Mem" : "WriteThrough"; });

TEST_P(IniFileKinds, SectionsAndKeysCompareCaseInsensitivelyAndValuesAreTrimmed) {
    auto ini = OpenSample();
    EXPECT_EQ("Velmora", ini->ReadString("GENERAL", "name", "d"));
    EXPECT_EQ("b=c", ini->ReadString("other", "A", "d"));
    EXPECT_EQ("", ini->ReadString("General", "Empty", "d"));  // present, so not the default
    EXPECT_EQ("d", ini->ReadString("General", "Missing", "d"));
    EXPECT_EQ("d", ini->ReadString("Missing", "Name", "d"));
    EXPECT_TRUE(ini->SectionExists("OTHER"));
    EXPECT_FALSE(ini->SectionExists("Missing"));
    EXPECT_TRUE(ini->ValueExists("general", "COUNT"));
    // Other is a section of the sample but no key of General, so a section's name must not be
    // taken for a key.
    EXPECT_FALSE(ini->ValueExists("general", "Other"));
}

TEST_P(IniFileKinds, IntegersAndBooleansFallBackToTheDefaultForMalformedText) {
    auto ini = OpenSample();
    // The default passed below is 7, which no well-formed entry holds, so a result of 7 can come
    // only from the fallback. 0x1F gives 16 + 15 = 31 and $10 gives 16. Bad has letters after its
    // digits, Big is 2 to the power 32 and does not fit an int, and Empty is present but holds no
    // number.
    struct TCase {
        const char* Key;
        int Expected;
    } cases[] = {{"Count", 42}, {"Hex", 31}, {"Dollar", 16}, {"Neg", -3},   {"Zero", 0},
                 {"Bad", 7},    {"Big", 7},  {"Flag", 7},    {"Empty", 7}, {"Missing", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(c.Expected, ini->ReadInteger("General", c.Key, 7));
    }
    // A boolean is read as an integer, and any value but zero is true, so 42 and -3 both count.
    // The default passed is the opposite of the expected result here, which proves that the stored
    // value was used.
    EXPECT_TRUE(ini->ReadBool("General", "Count", false));
    EXPECT_TRUE(ini->ReadBool("General", "Neg", false));
    EXPECT_FALSE(ini->ReadBool("General", "Zero", true));
    EXPECT_TRUE(ini->ReadBool("General", "Flag", true));  // "True" is no integer: the default
    EXPECT_FALSE(ini->ReadBool("General", "Flag", false));
    EXPECT_TRUE(ini->ReadBool("General", "Missing", true));
}

TEST_P(IniFileKinds, SectionListsAndValues) {
    auto ini = OpenSample();
    TStringList list;
    // The leftover entry shows that the reading methods replace the list's contents. ReadSection
    // on a missing section must likewise empty the list, not leave the previous answer in it.
    list.Add("stale");
    ini->ReadSections(list);
    EXPECT_EQ((Items{"General", "Other"}), ItemsOf(list));
    ini->ReadSection("general", list);
    EXPECT_EQ((Items{"Name", "Count", "Hex", "Dollar", "Bad", "Big", "Flag", "Zero", "Neg", "Empty"}), ItemsOf(list));
    ini->ReadSectionValues("Other", list);
    EXPECT_EQ((Items{"a=b=c"}), ItemsOf(list));
    ini->ReadSection("Missing", list);
    EXPECT_EQ(0, list.Count());
}

TEST_P(IniFileKinds, WrittenValuesReadBackAfterReopening) {
    {
        // The object lives in its own block so that it is gone before the file is opened again.
        // The names written differ in case from the sample's, so each change has to find the
        // existing entry and not add a second one.
        auto ini = OpenSample();
        ini->WriteString("General", "name", "Other name");
        ini->WriteInteger("New", "Number", -12);
        ini->WriteBool("New", "Yes", true);
        ini->WriteBool("New", "No", false);
        ini->DeleteKey("GENERAL", "count");
        ini->EraseSection("other");
        ini->UpdateFile();
    }
    // Either kind must read what the other wrote, so with the test's own parameter this covers all
    // four pairs of writer and reader.
    for (TKind kind : {TKind::Memory, TKind::WriteThrough}) {
        auto ini = Open(kind, FileName);
        EXPECT_EQ("Other name", ini->ReadString("General", "Name", ""));
        EXPECT_EQ(-12, ini->ReadInteger("new", "number", 0));
        EXPECT_EQ("1", ini->ReadString("New", "Yes", ""));
        EXPECT_EQ("0", ini->ReadString("New", "No", ""));
        EXPECT_EQ("", ini->ReadString("General", "Count", ""));
        EXPECT_FALSE(ini->SectionExists("Other"));
        EXPECT_EQ(31, ini->ReadInteger("General", "Hex", 0));
    }
}

TEST_P(IniFileKinds, FloatsAndDatesReadBackAndMalformedTextGivesTheDefault) {
    auto ini = OpenSample();
    // The text is the short decimal form with a dot: 15 significant digits for pi, and 0.1 without
    // the tail of its binary value. A decimal comma is therefore malformed, and so is a number
    // with anything after it.
    ini->WriteFloat("N", "Pi", 3.14159265358979);
    ini->WriteFloat("N", "Tenth", 0.1);
    EXPECT_EQ("3.14159265358979", ini->ReadString("N", "Pi", ""));
    EXPECT_EQ("0.1", ini->ReadString("N", "Tenth", ""));
    EXPECT_DOUBLE_EQ(3.14159265358979, ini->ReadFloat("n", "pi", 0));
    for (const char* bad : {"1,5", "abc", "1.5x"}) {
        ini->WriteString("N", "Bad", bad);
        EXPECT_EQ(-1.0, ini->ReadFloat("N", "Bad", -1.0)) << bad;
    }
    EXPECT_EQ(-1.0, ini->ReadFloat("N", "Missing", -1.0));

    const TDateTime when = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0);
    ini->WriteDateTime("D", "When", when);
    ini->WriteDate("D", "Day", when);
    ini->WriteTime("D", "Time", when);
    EXPECT_EQ("2024-05-06 07:08:09", ini->ReadString("D", "When", ""));
    EXPECT_EQ("2024-05-06", ini->ReadString("D", "Day", ""));
    EXPECT_EQ("07:08:09", ini->ReadString("D", "Time", ""));
    // A day is compared exactly, but a time of day is a fraction that need not come back from its
    // text bit for bit, hence the tolerance.
    EXPECT_NEAR(when, ini->ReadDateTime("D", "When", 0), 1e-8);
    EXPECT_EQ(EncodeDate(2024, 5, 6), ini->ReadDate("D", "Day", 0));
    EXPECT_NEAR(EncodeTime(7, 8, 9, 0), ini->ReadTime("D", "Time", 0), 1e-8);
    // The text has the right shape but month 13 does not exist, so the parts are checked as well
    // as the layout. The same text is no time either, as the last check shows.
    ini->WriteString("D", "Bad", "2024-13-01");
    EXPECT_EQ(42.0, ini->ReadDate("D", "Bad", 42.0));
    EXPECT_EQ(42.0, ini->ReadDateTime("D", "Missing", 42.0));
    EXPECT_EQ(42.0, ini->ReadTime("D", "Bad", 42.0));
}

TEST_P(IniFileKinds, BinaryStreamsAreWrittenAsHex) {
    auto ini = OpenSample();
    // The length is given because the first byte is zero and would otherwise end the string. The
    // literal is split before A because A is a hex digit and would be taken into the escape before
    // it.
    TStringStream bytes(std::string("\x00\xFF" "A", 3));
    ini->WriteBinaryStream("Data", "Blob", bytes);
    EXPECT_EQ("00FF41", ini->ReadString("Data", "Blob", ""));
    TStringStream back("x");
    // Reading puts the bytes at the stream's current position: with one byte already there and the
    // position at 1, three bytes more make four, and the x stays.
    back.SetPosition(1);
    EXPECT_EQ(3, ini->ReadBinaryStream("Data", "blob", back));
    EXPECT_EQ(std::string("x\x00\xFF" "A", 4), back.DataString());
    // 0G holds a character that is no hex digit, and ABC has an odd number of digits. Neither may
    // deliver part of its data, so not even the byte AB reaches the stream.
    for (const char* bad : {"0G", "ABC"}) {
        ini->WriteString("Data", "Bad", bad);
        TStringStream none;
        EXPECT_EQ(0, ini->ReadBinaryStream("Data", "Bad", none));
        EXPECT_EQ("", none.DataString());
    }
}

TEST_P(IniFileKinds, TextThatWouldChangeTheFilesStructureIsRefused) {
    auto ini = OpenSample();
    // Each entry would read back as something else if it were written as it stands. A line break
    // in a value begins a new line, the key a=b would be split into a with the value b=v, [k]
    // would look like a header and ;k like a comment.
    const struct {
        const char* Section;
        const char* Key;
        const char* Value;
    } cases[] = {
        {"General", "Name", "x\r\n[Injected]"}, {"General", "Name", "x\ny=1"}, {"General", "a=b", "v"},
        {"General", "", "v"},                   {"General", "[k]", "v"},       {"General", ";k", "v"},
        {"Sec]tion", "k", "v"},                 {"Sec\ntion", "k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Section) + "/" + c.Key + "/" + c.Value);
        EXPECT_THROW(ini->WriteString(c.Section, c.Key, c.Value), EIniFileException);
    }
    // Saving after the refused calls shows that they changed nothing before they threw: the old
    // Name is still there and no section slipped in.
    ini->UpdateFile();
    EXPECT_EQ("Velmora", ini->ReadString("General", "Name", ""));
    EXPECT_FALSE(ini->SectionExists("Injected"));
}

TEST_P(IniFileKinds, AFileThatIsNotTextReadsAsDefaultsAndIsKeptAsideWhenReplaced) {
    // The text after the zero bytes is a valid section, so the defaults below prove that the whole
    // file is turned down and not read in part. The explicit length keeps the zero bytes; 28
    // counts the 27 written characters and the literal's terminating zero.
    const std::string binary("\x7F" "ELF\x02\x01\x00\x00[General]\r\nName=x\r\n", 28);
    TTempFolder::Write(FileName, binary);
    {
        auto ini = Open(GetParam(), FileName);
        EXPECT_EQ("d", ini->ReadString("General", "Name", "d"));
        EXPECT_EQ(5, ini->ReadInteger("General", "Count", 5));
        TStringList sections;
        ini->ReadSections(sections);
        EXPECT_EQ(0, sections.Count());
        ini->UpdateFile();  // nothing changed: nothing to save over the file
    }
    EXPECT_EQ(binary, TTempFolder::Read(FileName));
    // The listing proves that no .bad file was made either: a file is moved aside when it is about
    // to be replaced, not when it is found unreadable.
    EXPECT_EQ("sample.ini", Dir.Listing());

    auto ini = Open(GetParam(), FileName);
    ::testing::internal::CaptureStderr();
    // The capture spans both calls because the kinds save at different moments: TIniFile moves the
    // old file aside in WriteString, TMemIniFile in UpdateFile.
    ini->WriteString("General", "Name", "new");
    ini->UpdateFile();
    const std::string message = ::testing::internal::GetCapturedStderr();
    // Only the first 21 bytes are compared, 11 for the header line and 10 for Name=new with its
    // line end, because TMemIniFile adds an empty line after the section.
    EXPECT_EQ("[General]\r\nName=new\r\n", TTempFolder::Read(FileName).substr(0, 21));
    EXPECT_EQ(binary, TTempFolder::Read(FileName + ".bad"));
    // The move is told, as every file moved aside is.
    EXPECT_EQ("IniFile: the file '" + FileName + "' is unreadable (\"" + FileName + "\" is not a text file); it was moved to '" +
                  FileName + ".bad' and starts empty.\n",
              message);
}

// A person's settings file kept elsewhere (a dotfile link) is read and written through its link.
TEST_P(IniFileKinds, ALinkToARegularFileIsReadAndWrittenThrough) {
    // The target has a folder of its own, so the listing at the end shows whether the save left
    // anything beside the link.
    TTempFolder elsewhere;
    const std::string target = elsewhere.File("kept.ini");
    TTempFolder::Write(target, "[General]\r\nName=kept\r\n");
    std::filesystem::create_symlink(target, FileName);
    {
        auto ini = Open(GetParam(), FileName);
        EXPECT_EQ("kept", ini->ReadString("General", "Name", ""));
        ini->WriteString("General", "Name", "new");
        ini->UpdateFile();
    }
    // Putting a new file in place under the link's own name would turn the link into a regular
    // file and leave the target with its old contents; this check and the next catch that.
    EXPECT_TRUE(std::filesystem::is_symlink(FileName));
    EXPECT_EQ("new", Open(GetParam(), target)->ReadString("General", "Name", ""));
    EXPECT_EQ("sample.ini", Dir.Listing());
}

// What is no regular file is never read (a FIFO without a writer would block for ever) nor written
// over: it is moved aside as an unreadable file is, with a message, and the options start anew.
struct TNonFile {
    const char* Name;
    // Makes the object at fileName. The link cases lead it to target, which they may create first
    // or leave missing.
    std::function<void(const std::string& fileName, const std::string& target)> Make;
    std::string Error;  // the load error, with NAME for the options file
};

// Runs one case for one kind: makes the object, expects defaults and the load error, saves a
// value, and expects the message, a regular file in the object's place and an untouched target.
// Both paths are derived from the case's Name, so names must differ within a folder.
void ExpectSetAside(TKind kind, const TTempFolder& dir, const TNonFile& c) {
    SCOPED_TRACE(c.Name);
    const std::string fileName = dir.File(std::string(c.Name) + ".ini"), target = dir.File(std::string(c.Name) + ".target");
    c.Make(fileName, target);
    struct stat before {};
    // No target exists when the object itself is the non-file or when the link dangles, and the
    // comparison at the end is then skipped. lstat describes the path itself and opens nothing, so
    // a FIFO cannot block it.
    const bool hasTarget = ::lstat(target.c_str(), &before) == 0;
    std::string error = c.Error;
    // Replaces the first NAME, four characters long. Every Error text must contain it, or the
    // replace throws std::out_of_range.
    error.replace(error.find("NAME"), 4, fileName);
    {
        auto ini = Open(kind, fileName);
        EXPECT_EQ("d", ini->ReadString("General", "Name", "d"));
        EXPECT_EQ(error, LoadErrorOf(*ini));
        ::testing::internal::CaptureStderr();
        ini->WriteString("General", "Name", "new");
        ini->UpdateFile();
        EXPECT_EQ("IniFile: the file '" + fileName + "' is unreadable (" + error + "); it was moved to '" + fileName +
                      ".bad' and starts empty.\n",
                  ::testing::internal::GetCapturedStderr());
    }
    EXPECT_EQ("new", Open(kind, fileName)->ReadString("General", "Name", ""));
    struct stat written {};
    // lstat, not stat: a link still standing at this path would otherwise pass as the regular file
    // it leads to.
    ASSERT_EQ(0, ::lstat(fileName.c_str(), &written));
    EXPECT_TRUE(S_ISREG(written.st_mode));
    if (!hasTarget) return;
    struct stat after {};
    ASSERT_EQ(0, ::lstat(target.c_str(), &after));
    // The same inode shows that the target was not replaced by another object under its name;
    // mode, device number and size show that it was not altered in place.
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_rdev, after.st_rdev);
    EXPECT_EQ(before.st_size, after.st_size);
}

void MakeFifo(const std::string& path) { ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600)); }
// The path comes first here, as in MakeFifo, while create_symlink takes the link's target first.
void MakeLink(const std::string& path, const std::string& to) { std::filesystem::create_symlink(to, path); }

TEST_P(IniFileKinds, AFifoOrALinkToOneOrToNothingIsSetAsideAndLeftAsItIs) {
    const TNonFile cases[] = {
        {"fifo", [](const std::string& f, const std::string&) { MakeFifo(f); },
         "Cannot open file \"NAME\". It is a FIFO, not a file."},
        {"fifo-link", [](const std::string& f, const std::string& t) {
             MakeFifo(t);
             MakeLink(f, t);
         },
         "\"NAME\" is a link to a FIFO, not to a file"},
        {"folder-link", [](const std::string& f, const std::string& t) {
             std::filesystem::create_directory(t);
             MakeLink(f, t);
         },
         "\"NAME\" is a link to a folder, not to a file"},
        {"dangling", [](const std::string& f, const std::string& t) { MakeLink(f, t); },
         "\"NAME\" is a link that leads nowhere (No such file or directory)"},
    };
    for (const TNonFile& c : cases) ExpectSetAside(GetParam(), Dir, c);
    // The links were moved aside as they were, still leading where they led.
    EXPECT_EQ(Dir.File("fifo-link.target"), std::filesystem::read_symlink(Dir.File("fifo-link.ini.bad")).string());
    EXPECT_FALSE(std::filesystem::exists(Dir.File("dangling.target"))) << "a link to nothing makes nothing there";
}

TEST_P(IniFileKinds, ADeviceOrALinkToOneIsSetAsideAndLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a device node in the test's folder";
    // The null device's numbers, made in the test's own folder.
    const auto makeNode = [](const std::string& path) {
        // The null device accepts every write and keeps none of it, so a save that went through
        // the link would seem to succeed and lose the options.
        ASSERT_EQ(0, ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)));
    };
    const TNonFile cases[] = {
        {"device", [&](const std::string& f, const std::string&) { makeNode(f); },
         "Cannot open file \"NAME\". It is a device, not a file."},
        {"device-link", [&](const std::string& f, const std::string& t) {
             makeNode(t);
             MakeLink(f, t);
         },
         "\"NAME\" is a link to a device, not to a file"},
    };
    for (const TNonFile& c : cases) ExpectSetAside(GetParam(), Dir, c);
}

TEST_P(IniFileKinds, ATruncatedFileGivesWhatItHoldsAndDefaultsForTheRest) {
    // The value ends in the first byte of a two-byte UTF-8 character, and must come back as it is,
    // without making the file count as unreadable. The last line has no line end and still counts.
    TTempFolder::Write(FileName, "[General]\r\nName=caf\xC3\r\nCount=1\r\nNext=2");
    // A header cut off before its closing bracket opens no section, while the keys before it stay
    // readable.
    TTempFolder::Write(Dir.File("cut-header.ini"), "[General]\r\nCount=3\r\n[Sec");
    auto ini = Open(GetParam(), FileName);
    EXPECT_EQ("caf\xC3", ini->ReadString("General", "Name", ""));
    EXPECT_EQ(2, ini->ReadInteger("General", "Next", 0));
    EXPECT_EQ(9, ini->ReadInteger("General", "Missing", 9));
    auto cut = Open(GetParam(), Dir.File("cut-header.ini"));
    EXPECT_EQ(3, cut->ReadInteger("General", "Count", 0));
    EXPECT_EQ("d", cut->ReadString("Sec", "x", "d"));
}

TEST_P(IniFileKinds, AMissingFileReadsAsEmptyAndIsNotCreatedByReading) {
    const std::string name = Dir.File("absent.ini");
    {
        // The object is destroyed before the file is looked for, so a save made on destruction
        // would be noticed too.
        auto ini = Open(GetParam(), name);
        EXPECT_EQ("d", ini->ReadString("S", "K", "d"));
        EXPECT_FALSE(ini->SectionExists("S"));
    }
    EXPECT_FALSE(std::filesystem::exists(name));
}

// ---------------------------------------------------------------- TMemIniFile

TEST(MemIniFile, UpdateFileWritesEverySectionFollowedByAnEmptyLine) {
    TTempFolder dir;
    const std::string name = dir.File("new.ini");
    TMemIniFile ini(name);
    ini.WriteString("S", "k", "v");
    ini.WriteInteger("S", "n", -5);
    ini.WriteBool("T", "b", true);
    // This replaces the first value in place, since names compare without case. The key takes the
    // new spelling K, while the section keeps the spelling S it was created with, as the saved
    // text shows.
    ini.WriteString("s", "K", "w");
    EXPECT_FALSE(std::filesystem::exists(name));  // nothing is written until asked for
    ini.UpdateFile();
    EXPECT_EQ("[S]\r\nK=w\r\nn=-5\r\n\r\n[T]\r\nb=1\r\n\r\n", TTempFolder::Read(name));
    // The file did not exist when the object was made, and that is no load error.
    EXPECT_EQ("", ini.LoadError());
}

TEST(MemIniFile, LoadingDropsCommentsKeepsOtherLinesAndHidesARepeatedSection) {
    TStringList lines;
    // The line before the first header is dropped, and the spaces inside [ a ] and around k are
    // trimmed. The second section has the same name as the first apart from case, so lookups find
    // the first one and give v, yet GetStrings still returns both and a save would not lose the
    // hidden one.
    lines.SetText("top=ignored\n[A]\n ; note\n k = v \nloose line\n[ a ]\nk=hidden\n[B]\n");
    TMemIniFile ini("");
    ini.SetStrings(lines);
    EXPECT_EQ("v", ini.ReadString("A", "K", ""));
    TStringList out;
    ini.GetStrings(out);
    EXPECT_EQ((Items{"[A]", "k=v", "loose line", "", "[a]", "k=hidden", "", "[B]", ""}), ItemsOf(out));
    EXPECT_FALSE(ini.SectionExists("B"));  // a section without keys counts as absent
}

TEST(MemIniFile, CaseSensitiveKeepsNamesApart) {
    TMemIniFile ini("");
    ini.WriteString("Sec", "Key", "1");
    // The first entry is written before the switch, so the setting has to apply to entries already
    // held. Sec with key then matches neither entry.
    ini.SetCaseSensitive(true);
    ini.WriteString("sec", "key", "2");
    EXPECT_EQ("1", ini.ReadString("Sec", "Key", ""));
    EXPECT_EQ("2", ini.ReadString("sec", "key", ""));
    EXPECT_EQ("", ini.ReadString("Sec", "key", ""));
}

TEST(MemIniFile, RenameWithReloadReadsTheOtherFile) {
    TTempFolder dir;
    TTempFolder::Write(dir.File("b.ini"), "[X]\ny=2\n");
    TMemIniFile ini(dir.File("a.ini"));
    ini.WriteString("X", "y", "1");
    // Without a reload only the name changes: the values in memory stay, and b.ini is not written,
    // since the reload below still finds 2 in it.
    ini.Rename(dir.File("b.ini"), false);
    EXPECT_EQ("1", ini.ReadString("X", "y", ""));
    ini.Rename(dir.File("b.ini"), true);
    EXPECT_EQ("2", ini.ReadString("X", "y", ""));
    EXPECT_EQ(dir.File("b.ini"), ini.FileName());
}

TEST(MemIniFile, AFailedUpdateLeavesTheOldFileAndNoPartialFile) {
    TTempFolder dir;
    const std::string name = dir.File("opts.ini");
    TTempFolder::Write(name, "[S]\r\nk=old\r\n");
    TMemIniFile ini(name);
    ini.WriteString("S", "k", std::string(4096, 'n'));
    {
        // The limit holds to the end of the block. The value is 4096 characters long, far over 64
        // bytes, so the save fails part-way, and the checks after the block run without the limit.
        TFileSizeLimit limit(64);
        EXPECT_THROW(ini.UpdateFile(), EWriteError);
    }
    EXPECT_EQ("[S]\r\nk=old\r\n", TTempFolder::Read(name));
    EXPECT_EQ("opts.ini", dir.Listing());
}

TEST(MemIniFile, AnUnreadablePathReportsWhy) {
    TTempFolder dir;
    // A folder's path cannot be read as a file. The constructor does not throw; the reason is kept
    // for LoadError and reads give their defaults.
    TMemIniFile ini(dir.Path().string());
    EXPECT_NE("", ini.LoadError());
    EXPECT_EQ("d", ini.ReadString("S", "K", "d"));
}

// ---------------------------------------------------------------- TIniFile

TEST(IniFile, WritesThroughKeepingCommentsAndLayout) {
    TTempFolder dir;
    const std::string name = dir.File("layout.ini");
    TTempFolder::Write(name,
                       "; top comment\n"
                       "[One]\n"
                       "a = 1 ; stays\n"
                       "; inner comment\n"
                       "b=2\n"
                       "\n"
                       "[Two]\n"
                       "c=3\n");
    TIniFile ini(name);
    // The three writes cover the places a line can go. An existing key's line is replaced where it
    // stands, with the caller's spelling; a new key follows the section's last key, before the
    // empty line; a new section goes to the end after an empty line. No UpdateFile is needed, and
    // the whole file gets CRLF line ends.
    ini.WriteString("ONE", "B", "20");
    ini.WriteString("One", "new", "x");
    ini.WriteString("Three", "d", "4");
    EXPECT_EQ("; top comment\r\n"
              "[One]\r\n"
              "a = 1 ; stays\r\n"
              "; inner comment\r\n"
              "B=20\r\n"
              "new=x\r\n"
              "\r\n"
              "[Two]\r\n"
              "c=3\r\n"
              "\r\n"
              "[Three]\r\n"
              "d=4\r\n",
              TTempFolder::Read(name));
    // A semicolon after a value starts no comment; it is part of the value.
    EXPECT_EQ("1 ; stays", ini.ReadString("one", "a", ""));
}

TEST(IniFile, QuotedValuesReadWithoutTheirQuotes) {
    // One pair of quotes is removed when the trimmed value begins and ends with the same quote
    // character and has at least two characters. A single quote mark, a mixed pair and a value
    // that merely ends in a quote stay as they are, and spaces inside the quotes are kept.
    const struct {
        const char* Stored;
        const char* Read;
    } cases[] = {
        {"\"two words\"", "two words"}, {"'single'", "single"}, {"\"mixed'", "\"mixed'"},
        {"\"", "\""},                  {"a\"b\"", "a\"b\""},   {" \" padded \" ", " padded "},
    };
    TTempFolder dir;
    const std::string name = dir.File("q.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TTempFolder::Write(name, std::string("[Q]\nk=") + c.Stored + "\n");
        EXPECT_EQ(c.Read, TIniFile(name).ReadString("Q", "k", ""));
    }
}

TEST(IniFile, SeesChangesMadeByOtherWriters) {
    TTempFolder dir;
    const std::string name = dir.File("shared.ini");
    TIniFile first(name), second(name);
    // This read comes before the file exists, so the later ones prove that an object does not hold
    // on to what it saw first, whether another object or an outside program made the change.
    EXPECT_EQ("none", second.ReadString("S", "k", "none"));
    first.WriteString("S", "k", "v1");
    EXPECT_EQ("v1", second.ReadString("S", "k", "none"));
    TTempFolder::Write(name, "[S]\nk=from outside\n");
    EXPECT_EQ("from outside", first.ReadString("S", "k", ""));
}

TEST(IniFile, EraseSectionRemovesEveryCopyAndDeleteKeyOnlyItsLine) {
    TTempFolder dir;
    const std::string name = dir.File("dup.ini");
    TTempFolder::Write(name, "[A]\nx=1\n[B]\ny=2\nz=3\n[a]\nx=9\n");
    TIniFile ini(name);
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ((Items{"A", "B"}), ItemsOf(sections));
    ini.DeleteKey("b", "Y");
    // Deleting a key that is not there raises nothing and leaves the file's lines alone.
    ini.DeleteKey("b", "absent");
    // ReadSections listed A once, but both [A] and [a] must go; if one copy stayed, the section
    // would reappear with x=9.
    ini.EraseSection("A");
    EXPECT_EQ("[B]\r\nz=3\r\n", TTempFolder::Read(name));
}

TEST(IniFile, AFailedWriteRaisesNamingTheFileAndWhyAndLeavesItWhole) {
    TTempFolder dir;
    const std::string name = dir.File("w.ini");
    TTempFolder::Write(name, "[S]\r\nk=old\r\n");
    TIniFile ini(name);
    {
        TFileSizeLimit limit(64);
        // Caught by hand because the message is checked as well as the type. Here the failure
        // arrives as EIniFileException, while TMemIniFile's UpdateFile lets EWriteError through.
        try {
            ini.WriteString("S", "k", std::string(4096, 'n'));
            FAIL() << "no exception";
        } catch (const EIniFileException& e) {
            // With the system's reason, which the caller's log line would otherwise lack.
            EXPECT_EQ("Unable to write to " + name + ": Cannot write file \"" + name + "\". File too large", e.Message());
        }
    }
    EXPECT_EQ("[S]\r\nk=old\r\n", TTempFolder::Read(name));
    // The value that could not be saved must not linger in the object either.
    EXPECT_EQ("old", ini.ReadString("S", "k", ""));
    EXPECT_EQ("w.ini", dir.Listing());
}

}  // namespace
