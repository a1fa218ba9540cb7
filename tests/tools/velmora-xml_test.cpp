// The velmora-xml command on the hand-written golden files and on damaged copies of them.
#include "tests/support/BuildPaths.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::RunProgram;
using test::RunProgramWithEnvironment;
using test::TTempFolder;

std::string XmlFixturePath(const std::string& name) { return velmora::test::SourceDir() + "/tests/fixtures/xml/" + name; }

class VelmoraXmlGoldenFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(VelmoraXmlGoldenFiles, RoundTripByteForByteAndCheckClean) {
    TTempFolder folder;
    const std::string out = folder.File("out.xml");
    const auto roundTrip = RunProgram("velmora-xml", {"roundtrip", XmlFixturePath(GetParam()), out}, folder);
    EXPECT_EQ(0, roundTrip.Exit) << roundTrip.Err;
    EXPECT_EQ(TTempFolder::Read(XmlFixturePath(GetParam())), TTempFolder::Read(out));
    const auto check = RunProgram("velmora-xml", {"check", XmlFixturePath(GetParam())}, folder);
    EXPECT_EQ(0, check.Exit) << check.Err;
    EXPECT_NE(std::string::npos, check.Out.find("no problems")) << check.Out;
}

// Typed-list.xml holds classes only the tests register; the library's tests round-trip it.
INSTANTIATE_TEST_SUITE_P(Fixtures, VelmoraXmlGoldenFiles,
                         ::testing::Values("Cache_TWorkspaceFileCacheRecords-empty.xml",
                                           "Cache_TWorkspaceFileCacheRecords-three.xml", "Cache_TDownloadList.xml",
                                           "Cache_TDownloadList-empty.xml", "Typed-schema.xml"));

TEST(VelmoraXml, CheckReportsValuesReadAsZeroWithTheirLines) {
    TTempFolder folder;
    std::string text = TTempFolder::Read(XmlFixturePath("Cache_TDownloadList.xml"));
    text.replace(text.find("2010-03-04T05:06:07.008Z"), 24, "soon");
    TTempFolder::Write(folder.File("in.xml"), text);
    const auto check = RunProgram("velmora-xml", {"check", folder.File("in.xml")}, folder);
    EXPECT_EQ(1, check.Exit);
    EXPECT_EQ(folder.File("in.xml") + ":9: Value \"soon\" of \"DownloadTime\" is not a date and time; read as 0\n",
              check.Err);
    EXPECT_EQ(folder.File("in.xml") + ": cache list TDownloadList, 2 records, 1 problem\n", check.Out);

    // A round trip repairs the file: the value becomes an absent date.
    const auto repair = RunProgram("velmora-xml", {"roundtrip", folder.File("in.xml"), folder.File("in.xml")}, folder);
    EXPECT_EQ(0, repair.Exit);
    EXPECT_EQ(0, RunProgram("velmora-xml", {"check", folder.File("in.xml")}, folder).Exit);
    EXPECT_EQ(std::string::npos, TTempFolder::Read(folder.File("in.xml")).find("DownloadTime>"));
}

// A control character XML cannot hold is left out as the module reads the file, and said once.
TEST(VelmoraXml, CheckReportsACharacterLeftOutOnce) {
    TTempFolder folder;
    std::string text = TTempFolder::Read(XmlFixturePath("Cache_TDownloadList.xml"));
    text.insert(text.find("Board.PcbDoc"), "\x01");
    TTempFolder::Write(folder.File("in.xml"), text);
    const auto check = RunProgram("velmora-xml", {"check", folder.File("in.xml")}, folder);
    EXPECT_EQ(1, check.Exit);
    EXPECT_EQ(folder.File("in.xml") + ":8: Control character 1 left out\n", check.Err);
    EXPECT_EQ(folder.File("in.xml") + ": cache list TDownloadList, 2 records, 1 problem\n", check.Out);
}

TEST(VelmoraXml, CheckReportsTheFirstErrorWithItsLine) {
    TTempFolder folder;
    const std::string text = TTempFolder::Read(XmlFixturePath("Cache_TWorkspaceFileCacheRecords-three.xml"));
    TTempFolder::Write(folder.File("cut.xml"), text.substr(0, text.find("<FilePath />")));
    const auto check = RunProgram("velmora-xml", {"check", folder.File("cut.xml")}, folder);
    EXPECT_EQ(1, check.Exit);
    EXPECT_EQ(0u, check.Err.find(folder.File("cut.xml") +
                                 ": XML Parse error ( the text ends inside the element \"item\" ) in line : 15:"))
        << check.Err;
}

// A list whose tag passes the reader's markup bound is refused as soon as it is read that far: the
// program holds the file's text and the reader's small share. The reader left the control
// characters out of the whole text, and converted a whole windows-1252 text holding other than
// ASCII to UTF-8, before reading any of it: a 32 MiB attribute value was held twice.
TEST(VelmoraXml, ALongTagIsRefusedBeforeTheRestOfTheTextIsCopied) {
    const struct {
        const char* What;
        const char* After;  // in the list's text, after the tag
    } cases[] = {
        {"other than ASCII after it", "\xE9"},
        {"a control character after it", "\x01"},
    };
    auto list = [](size_t attribute, const char* after) {
        return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Cache_TDownloadList>\n<TDownloadList a=\"" +
               std::string(attribute, 'v') + "\">" + after + "</TDownloadList>\n</Cache_TDownloadList>\n";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder folder;
        // What the program holds for itself, on a list it reads.
        const std::string small = folder.File("small.xml"), file = folder.File("long.xml");
        TTempFolder::Write(small, list(16, c.After));
        long ownKb = -1;
        test::RunProgramCountingHeldMemory("velmora-xml", {"check", small}, folder, ownKb);
        ASSERT_GT(ownKb, 0) << "the held memory was not counted";
        TTempFolder::Write(file, list(size_t(32) << 20, c.After));
        const long fileKb = long(std::filesystem::file_size(file) >> 10);
        long heldKb = -1;
        const auto check = test::RunProgramCountingHeldMemory("velmora-xml", {"check", file}, folder, heldKb);
        EXPECT_EQ(1, check.Exit);
        EXPECT_NE(std::string::npos, check.Err.find("XML Parse error ( a tag longer than 65536 bytes ) in line : 3:"))
            << check.Err.substr(0, 300);
        EXPECT_GT(heldKb - ownKb, fileKb) << "the file's text is counted";
        EXPECT_LT(heldKb - ownKb, fileKb + 4 * 1024)
            << "the file's text and the reader's share: from " << ownKb << " KiB to " << heldKb << " KiB";
    }
}

// A windows-1252 list whose every record holds a character beyond ASCII reaches the parser as a
// UTF-8 copy; the copy goes as the parser reads it, so check holds no more for it than for the same
// list in ASCII. The copy was kept whole and grown by doubling: at its last doubling the program
// held the old copy and the new, more than the file twice over.
TEST(VelmoraXml, AWindows1252ListIsCheckedWithoutACopyOfItsText) {
    TTempFolder folder;
    auto list = [](const char* u) {
        std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Cache_TDownloadList>\n"
                           "    <TDownloadList>\n        <Records>\n";
        for (int i = 0; i < 30000; ++i)
            text += "            <item>\n                <DownloadPath>/home/ann/KorvexDownloads/M" + std::string(u) +
                    "ller Boards/Rev " + std::to_string(i) + "/Board.PcbDoc</DownloadPath>\n"
                    "                <DownloadTime>2010-03-04T05:06:07.008Z</DownloadTime>\n            </item>\n";
        return text + "        </Records>\n    </TDownloadList>\n</Cache_TDownloadList>\n";
    };
    const std::string ascii = folder.File("ascii.xml"), windows1252 = folder.File("windows-1252.xml");
    TTempFolder::Write(ascii, list("u"));
    TTempFolder::Write(windows1252, list("\xFC"));
    const long fileKb = long(std::filesystem::file_size(windows1252) >> 10);
    long asciiKb = -1, windows1252Kb = -1;
    const auto asciiCheck = test::RunProgramCountingHeldMemory("velmora-xml", {"check", ascii}, folder, asciiKb);
    const auto check = test::RunProgramCountingHeldMemory("velmora-xml", {"check", windows1252}, folder, windows1252Kb);
    ASSERT_EQ(0, asciiCheck.Exit) << asciiCheck.Err;
    ASSERT_EQ(0, check.Exit) << check.Err;
    EXPECT_EQ(windows1252 + ": cache list TDownloadList, 30000 records, no problems\n", check.Out);
    ASSERT_GT(asciiKb, fileKb) << "the held memory was counted, the file's text in it";
    EXPECT_LT(windows1252Kb - asciiKb, fileKb / 10)
        << "a piece of the copy at a time: " << asciiKb << " KiB in ASCII, " << windows1252Kb << " KiB in windows-1252";
}

// check says what roundtrip would drop; roundtrip says what it dropped, and writes the rest.
TEST(VelmoraXml, CheckAndRoundTripNameTheElementsARoundTripDrops) {
    TTempFolder folder;
    std::string text = TTempFolder::Read(XmlFixturePath("Cache_TDownloadList.xml"));
    const size_t item = text.find("<DownloadTime>");
    ASSERT_NE(item, std::string::npos);
    text.insert(item, "<Unknown>kept nowhere</Unknown>\n");
    TTempFolder::Write(folder.File("extra.xml"), text);
    const std::string element = "Element Cache_TDownloadList/TDownloadList/Records/item/Unknown ";
    const auto check = RunProgram("velmora-xml", {"check", folder.File("extra.xml")}, folder);
    EXPECT_EQ(1, check.Exit);
    EXPECT_NE(std::string::npos, check.Err.find(element + "would be dropped by roundtrip")) << check.Err;
    EXPECT_NE(std::string::npos, check.Out.find("1 problem")) << check.Out;

    const auto roundTrip = RunProgram("velmora-xml", {"roundtrip", folder.File("extra.xml"), folder.File("out.xml")}, folder);
    EXPECT_EQ(0, roundTrip.Exit) << roundTrip.Err;
    const std::string line = std::to_string(std::count(text.begin(), text.begin() + ptrdiff_t(item), '\n') + 1);
    EXPECT_EQ(folder.File("extra.xml") + ":" + line + ": " + element + "was dropped: the module does not read it\n",
              roundTrip.Err);
    EXPECT_EQ(TTempFolder::Read(XmlFixturePath("Cache_TDownloadList.xml")), TTempFolder::Read(folder.File("out.xml")));
}

// In a cache list as in any file, what the module does not read is named where it stands, whatever
// its kind: the words are those velmora-portal load refuses it with. A field a record gives twice is
// named in that record with the value kept, as the load names it. The part of a path in a CDATA
// section was lost without a word, and the second path of the first record was named at the
// line of the last record's path.
TEST(VelmoraXml, CheckAndRoundTripNameEveryKindOfNodeTheModuleDoesNotRead) {
    const std::string fixture = TTempFolder::Read(XmlFixturePath("Cache_TWorkspaceFileCacheRecords-three.xml"));
    const std::string records = "Cache_TWorkspaceFileCacheRecords/TWorkspaceFileCacheRecords/Records";
    const struct Case {
        const char* What;
        std::string From, To;  // the first From in the file becomes To
        int Line;
        std::string Named;  // with the command's verdict after it, but for a field given twice
        std::string WrittenPath;  // the second record's path in the file written back; empty: the fixture's
    } cases[] = {
        {"a path ending in a CDATA section", "<FilePath />", "<FilePath>/srv/a/<![CDATA[b.txt]]></FilePath>", 15,
         "CDATA section in " + records + "/item/FilePath", "<FilePath>/srv/a/</FilePath>"},
        {"a path that is a CDATA section", "<FilePath />", "<FilePath><![CDATA[/srv/a/b.txt]]></FilePath>", 15,
         "CDATA section in " + records + "/item/FilePath", ""},
        {"text between two fields", "<FilePath />", "stray words <FilePath />", 15, "Text in " + records + "/item", ""},
        {"text between two records", "<item>", "stray words <item>", 6, "Text in " + records, ""},
        {"an attribute on a record", "<item>", "<item state=\"old\">", 6, "Attribute state of " + records + "/item", ""},
        {"an attribute on a field", "<FilePath />", "<FilePath kind=\"none\" />", 15,
         "Attribute kind of " + records + "/item/FilePath", ""},
        {"a field given twice", "</item>", "<FilePath>/srv/other.txt</FilePath>\n</item>", 11,
         "item gives the field \"FilePath\" twice (lines 10 and 11); the value of line 10, \"/srv/KorvexFileCache/Cache/"
         "Main/Sch & PCB/Board <A> \"top\" [2].SchDoc\", is kept",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder folder;
        std::string text = fixture;
        text.replace(text.find(c.From), c.From.size(), c.To);
        const std::string in = folder.File("in.xml"), out = folder.File("out.xml");
        TTempFolder::Write(in, text);
        const bool twice = c.Named.find(" twice ") != std::string::npos;
        const std::string at = in + ":" + std::to_string(c.Line) + ": " + c.Named;
        const auto check = RunProgram("velmora-xml", {"check", in}, folder);
        EXPECT_EQ(1, check.Exit);
        EXPECT_EQ(at + (twice ? "" : " would be dropped by roundtrip") + "\n", check.Err);
        EXPECT_EQ(in + ": cache list TWorkspaceFileCacheRecords, 3 records, 1 problem\n", check.Out);
        const auto roundTrip = RunProgram("velmora-xml", {"roundtrip", in, out}, folder);
        EXPECT_EQ(0, roundTrip.Exit);
        EXPECT_EQ(at + (twice ? "" : " was dropped: the module does not read it") + "\n", roundTrip.Err);
        std::string written = fixture;
        if (!c.WrittenPath.empty()) written.replace(written.find("<FilePath />"), 12, c.WrittenPath);
        EXPECT_EQ(written, TTempFolder::Read(out));
        EXPECT_EQ(0, RunProgram("velmora-xml", {"check", out}, folder).Exit) << "what was written reads clean";
    }
}

// Dropped elements are named by line, and those on one line in the order they stand there.
TEST(VelmoraXml, DroppedElementsOnOneLineAreNamedInTheirOrder) {
    TTempFolder folder;
    std::string text = TTempFolder::Read(XmlFixturePath("Cache_TDownloadList.xml"));
    text.insert(text.find("<DownloadTime>"), "<Later/>\n");
    text.insert(text.rfind("<DownloadPath>"), "<First/><Later/>\n");
    TTempFolder::Write(folder.File("in.xml"), text);
    const auto check = RunProgram("velmora-xml", {"check", folder.File("in.xml")}, folder);
    EXPECT_EQ(1, check.Exit);
    const std::string item = ": Element Cache_TDownloadList/TDownloadList/Records/item/";
    EXPECT_EQ(folder.File("in.xml") + ":9" + item + "Later would be dropped by roundtrip\n" +  //
                  folder.File("in.xml") + ":14" + item + "First would be dropped by roundtrip\n" +
                  folder.File("in.xml") + ":14" + item + "Later would be dropped by roundtrip\n",
              check.Err);
}

// A file of many dropped elements, nested deep: each command names the first 20 with their paths
// and lines, then says how many more; check counts them all as problems.
TEST(VelmoraXml, TheFirstDroppedElementsAreNamedThenHowManyMore) {
    TTempFolder folder;
    std::string text = TTempFolder::Read(XmlFixturePath("Cache_TDownloadList.xml"));
    const size_t item = text.find("<DownloadTime>");
    ASSERT_NE(item, std::string::npos);
    constexpr int Chains = 30, Depth = 200;  // 6,001 elements dropped, the Unknown one too
    std::string unknown = "<Unknown>\n";
    for (int c = 0; c < Chains; ++c) {
        for (int d = 0; d < Depth; ++d) unknown += "<D>\n";
        for (int d = 0; d < Depth; ++d) unknown += "</D>";
        unknown += "\n";
    }
    text.insert(item, unknown + "</Unknown>\n");
    const std::string in = folder.File("deep.xml");
    TTempFolder::Write(in, text);
    const int line = int(std::count(text.begin(), text.begin() + ptrdiff_t(item), '\n')) + 1;
    const std::string path = "Element Cache_TDownloadList/TDownloadList/Records/item/Unknown";
    const struct {
        std::vector<std::string> Command;
        const char* One;
        const char* More;
    } cases[] = {
        {{"check", in}, "would be dropped by roundtrip", "5981 more elements would be dropped by roundtrip"},
        {{"roundtrip", in, folder.File("out.xml")}, "was dropped: the module does not read it",
         "5981 more elements were dropped: the module does not read them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command[0]);
        const auto run = RunProgram("velmora-xml", c.Command, folder);
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = run.Err.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(run.Err.substr(start, end - start));
        ASSERT_EQ(21u, lines.size()) << run.Err.substr(0, 2000);
        std::string expected = path;
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(in + ":" + std::to_string(line + i) + ": " + expected + " " + c.One, lines[size_t(i)]);
            expected += "/D";
        }
        EXPECT_EQ(in + ": " + c.More, lines[20]);
    }
    EXPECT_EQ(TTempFolder::Read(XmlFixturePath("Cache_TDownloadList.xml")), TTempFolder::Read(folder.File("out.xml")));
    const auto check = RunProgram("velmora-xml", {"check", in}, folder);
    EXPECT_EQ(1, check.Exit);
    EXPECT_EQ(in + ": cache list TDownloadList, 2 records, 6001 problems\n", check.Out);
}

// A tool that reads files makes no data folder: with a home of nothing and no VELMORA_ROOT,
// the home stays as empty as it was, whatever the command.
TEST(VelmoraXml, ReadingMakesNothingInTheHomeFolder) {
    TTempFolder folder, home;
    const std::vector<std::string> environment{"HOME=" + home.Path().string(), "PATH=/usr/bin:/bin"};
    const std::string out = folder.File("out.xml");
    const std::vector<std::vector<std::string>> commands{{"--help"},
                                                         {"check", XmlFixturePath("Cache_TDownloadList.xml")},
                                                         {"check", XmlFixturePath("Typed-schema.xml")},
                                                         {"roundtrip", XmlFixturePath("Typed-schema.xml"), out},
                                                         {"check", folder.File("missing.xml")},
                                                         {}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args.empty() ? "(no arguments)" : args[0]);
        const auto run = RunProgramWithEnvironment("velmora-xml", args, folder, environment);
        EXPECT_NE(-1, run.Exit) << run.Err;
        EXPECT_EQ("", home.Listing());
    }
    EXPECT_EQ(TTempFolder::Read(XmlFixturePath("Typed-schema.xml")), TTempFolder::Read(out)) << "the commands did run";
}

TEST(VelmoraXml, RefusesEndlessAndOversizedInputWithAMessage) {
    TTempFolder folder;
    const auto zero = RunProgram("velmora-xml", {"check", "/dev/zero"}, folder);
    EXPECT_EQ(1, zero.Exit);
    EXPECT_EQ("/dev/zero: \"/dev/zero\" is a device or socket, not a file\n", zero.Err);

    // Larger than the reader takes: refused by its size, without reading it (a sparse file).
    const std::string huge = folder.File("huge.xml");
    TTempFolder::Write(huge, "<a>");
    std::filesystem::resize_file(huge, (uintmax_t(512) << 20) + 1);
    const auto big = RunProgram("velmora-xml", {"check", huge}, folder);
    EXPECT_EQ(1, big.Exit);
    EXPECT_NE(std::string::npos, big.Err.find("512 MB")) << big.Err;

    // A pipe nobody writes to is refused at once instead of waited on.
    const std::string fifo = folder.File("pipe.xml");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const auto piped = test::RunProgramWithin(test::NoFileRunDeadline, "velmora-xml", {"check", fifo}, folder);
    EXPECT_EQ(1, piped.Exit);
    EXPECT_NE(std::string::npos, piped.Err.find("is a FIFO, not a file")) << piped.Err;

    const auto dir = RunProgram("velmora-xml", {"check", folder.Path().string()}, folder);
    EXPECT_EQ(1, dir.Exit);
    EXPECT_NE(std::string::npos, dir.Err.find("is a folder")) << dir.Err;
}

TEST(VelmoraXml, RefusesWhatItCannotWriteBackWhole) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("unknown.xml"),
                       "<Doc><Obj xsi:type=\"ns1:NoSuchClass\"><A>1</A></Obj></Doc>");
    TTempFolder::Write(folder.File("plain.xml"), "<Doc><A>1</A></Doc>");
    const auto unknown = RunProgram("velmora-xml", {"roundtrip", folder.File("unknown.xml"), folder.File("o1")}, folder);
    EXPECT_EQ(1, unknown.Exit);
    EXPECT_NE(std::string::npos, unknown.Err.find("no class is registered for xsi:type \"ns1:NoSuchClass\""));
    const auto plain = RunProgram("velmora-xml", {"roundtrip", folder.File("plain.xml"), folder.File("o2")}, folder);
    EXPECT_EQ(1, plain.Exit);
    EXPECT_FALSE(std::filesystem::exists(folder.File("o1")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("o2")));
    EXPECT_EQ(2, RunProgram("velmora-xml", {"convert"}, folder).Exit);
}

}  // namespace
}  // namespace velmora
