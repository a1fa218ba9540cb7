// velmora-xml's commands run in the test's own process on large files made in its folder, with the
// XML elements they hold at once counted: a cache list is read as the module reads it, one record
// at a time, and a file past the readers' bounds is refused before any tree of it is built.
#include "tools/velmora-xml/XmlTool.h"

#include "rtl/ModuleStartupsThrough.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"
#include "src/documents/DownloadList.h"
#include "tests/support/RepeatedText.h"
#include "tests/support/TestNames.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using test::Names;
using test::Repeated;
using test::TTempFolder;

struct TCountedRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
    int64_t PeakNodes = 0;  // the most elements, comments and sections held at once
    int64_t PeakAttributes = 0;  // the most attributes held at once
    size_t ParserPeak = 0;  // the most bytes the XML parser of one reader held at once
};

TCountedRun RunCounted(const std::vector<std::string>& args, const TTempFolder& folder) {
    RunUnitStartupsThrough(TStartupStep::PortalClasses);
    const std::string outName = folder.File(".out"), errName = folder.File(".err");
    std::FILE* out = std::fopen(outName.c_str(), "w");
    std::FILE* err = std::fopen(errName.c_str(), "w");
    TCountedRun run;
    TXMLNodeCounter counter;
    TXMLNodeCounter* const before = SetXMLNodeCounter(&counter);
    ResetXMLReaderParserPeak();
    run.Exit = tools::RunXmlTool(args, out, err);
    SetXMLNodeCounter(before);
    std::fclose(out);
    std::fclose(err);
    run.Out = TTempFolder::Read(outName);
    run.Err = TTempFolder::Read(errName);
    run.PeakNodes = counter.Peak;
    run.PeakAttributes = counter.AttributesPeak;
    run.ParserPeak = XMLReaderParserPeak();
    return run;
}

// A download list of Records records (each Record), with Beside elements beside the list.
std::string DownloadList(int records, std::string_view record = "<item/>", int beside = 0) {
    return "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
           "<Cache_TDownloadList xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
           "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "    <TDownloadList>\n" +
           Repeated("<x/>", beside) + "\n        <Records>\n" + Repeated(record, records) +
           "\n        </Records>\n    </TDownloadList>\n</Cache_TDownloadList>\n";
}

// A few elements per level of the file and of what is written: the reader's, the record being
// counted, the outline reader's.
constexpr int64_t AFew = 64;

// Each command on files of the shapes that made it hold the whole file as a tree: within the
// bounds it holds a few elements; past them it stops where the module's reader stops. A case a
// test: each reads a million records or elements, minutes under the sanitizer.
struct TBoundsCase {
    const char* What;
    std::string (*Text)();
    std::vector<std::string> Command;  // "{in}" and "{out}" stand for the files
    int Exit;
    std::string Out;  // the whole standard output, "{in}" for the input's path
    std::string Err;  // how standard error starts, "{in}" for the input's path
    int64_t MaxNodes;
};

std::string WithPath(std::string text, const std::string& in, const std::string& out) {
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size()))
            text.replace(at, mark.size(), path);
    return text;
}

const std::string BesideTheList = "{in}: XML Parse error ( the file holds more than " + std::to_string(MaxCacheListElements) +
                                  " elements, comments and sections outside its records ) in line : 5:";

const TBoundsCase BoundsCases[] = {
    {"check, a million empty records", [] { return DownloadList(MaxCacheListRecords); }, {"check", "{in}"}, 0,
     "{in}: cache list TDownloadList, 1000000 records, no problems\n", "", AFew},
    // Every record has an element the module does not read: each is found as the text goes by.
    {"check, records each with an element dropped",
     [] { return DownloadList(200000, "<item><DownloadPath>p</DownloadPath><Unknown/></item>"); }, {"check", "{in}"}, 1,
     "{in}: cache list TDownloadList, 200000 records, 200000 problems\n",
     "{in}:7: Element Cache_TDownloadList/TDownloadList/Records/item/Unknown would be dropped by roundtrip\n", AFew},
    {"check, a million elements beside the list", [] { return DownloadList(1, "<item/>", 1000000); }, {"check", "{in}"}, 1,
     "", BesideTheList, MaxCacheListElements + AFew},
    {"roundtrip, a record more than the list may hold", [] { return DownloadList(MaxCacheListRecords + 1); },
     {"roundtrip", "{in}", "{out}"}, 1, "", "{in}: XML Parse error ( the list holds more than 1000000 records ) in line : 7:", AFew},
    {"roundtrip, a million elements beside the list", [] { return DownloadList(1, "<item/>", 1000000); },
     {"roundtrip", "{in}", "{out}"}, 1, "", BesideTheList, MaxCacheListElements + AFew},
};

class VelmoraXmlHeldBounds : public testing::TestWithParam<TBoundsCase> {};

TEST_P(VelmoraXmlHeldBounds, ACacheListIsReadRecordByRecordAndRefusedAtTheReadersBounds) {
    const TBoundsCase& c = GetParam();
    SCOPED_TRACE(c.What);
    TTempFolder folder;
    const std::string in = folder.File("in.xml"), out = folder.File("out.xml");
    TTempFolder::Write(in, c.Text());
    std::vector<std::string> command;
    for (const std::string& arg : c.Command) command.push_back(WithPath(arg, in, out));
    const TCountedRun run = RunCounted(command, folder);
    EXPECT_EQ(c.Exit, run.Exit) << run.Err.substr(0, 500);
    EXPECT_EQ(WithPath(c.Out, in, out), run.Out);
    EXPECT_EQ(0u, run.Err.find(WithPath(c.Err, in, out))) << run.Err.substr(0, 500);
    EXPECT_LE(run.PeakNodes, c.MaxNodes);
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written of a file refused";
}

INSTANTIATE_TEST_SUITE_P(Cases, VelmoraXmlHeldBounds, testing::ValuesIn(BoundsCases),
                         [](const testing::TestParamInfo<TBoundsCase>& info) { return test::TestNameOf(info.param.What); });

// A round trip writes the list as the module saves it, whole; it holds that and nothing more of the
// file than a check does.
TEST(VelmoraXmlHeld, ARoundTripHoldsTheWrittenListAndNoTreeOfTheFile) {
    TTempFolder folder;
    const std::string in = folder.File("in.xml"), out = folder.File("out.xml");
    constexpr int Records = 100000;
    TTempFolder::Write(in, DownloadList(Records));
    const TCountedRun run = RunCounted({"roundtrip", in, out}, folder);
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("", run.Err);
    // An empty record is written as its element and the two fields written when empty.
    EXPECT_LE(run.PeakNodes, 3 * Records + AFew);
    auto list = MakeSerializable<TDownloadList>();
    for (int i = 0; i < Records; ++i) list->AddNew();
    EXPECT_EQ(CacheListText(*list), TTempFolder::Read(out));
}

// A typed document is read whole; one holding more than its bound is refused by the reader that
// learns the root's name, before any tree of it is built.
TEST(VelmoraXmlHeld, ATypedDocumentPastItsBoundIsRefusedUnread) {
    TTempFolder folder;
    const std::string in = folder.File("in.xml"), out = folder.File("out.xml");
    const std::string fragment = "<Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                                 "<Fragment xsi:type=\"ns1:schema\">\n";
    const std::string end = "\n</Fragment>\n</Envelope>\n";
    const std::string refused = in + ": XML Parse error ( the document holds more than " +
                                std::to_string(tools::MaxTypedDocumentNodes) + " elements, comments and sections ) in line : 3:";
    for (const std::vector<std::string>& command : {std::vector<std::string>{"check", in}, {"roundtrip", in, out}}) {
        SCOPED_TRACE(command[0]);
        // The fragment's element and as many as are left: at the bound, read and written back.
        TTempFolder::Write(in, fragment + Repeated("<x/>", int(tools::MaxTypedDocumentNodes) - 1) + end);
        const TCountedRun within = RunCounted(command, folder);
        EXPECT_EQ(0, within.Exit) << within.Err.substr(0, 500);
        EXPECT_GE(within.PeakNodes, tools::MaxTypedDocumentNodes);

        TTempFolder::Write(in, fragment + Repeated("<x/>", int(tools::MaxTypedDocumentNodes)) + end);
        std::filesystem::remove(out);
        const TCountedRun past = RunCounted(command, folder);
        EXPECT_EQ(1, past.Exit);
        EXPECT_EQ("", past.Out);
        EXPECT_EQ(0u, past.Err.find(refused)) << past.Err.substr(0, 500);
        EXPECT_LE(past.PeakNodes, AFew);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Text with What put in before the first Mark.
std::string Inserted(std::string text, std::string_view mark, const std::string& what) {
    const size_t at = text.find(mark);
    EXPECT_NE(std::string::npos, at) << mark;
    return text.insert(std::min(at, text.size()), what);
}

// A typed document of its fragment's element and Elements more, each Element.
std::string TypedDocument(int elements, const std::string& element) {
    return "<Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<Fragment xsi:type=\"ns1:schema\">\n" +
           Repeated(element, elements) + "\n</Fragment>\n</Envelope>\n";
}

// The parser builds all of a start tag's attributes before a reader hears of it, and the reader
// copied each: one element of 7,500,000 attributes (60 MB) made check hold some 1.3 GB. Whichever
// the file, the tag is refused with its line before the parser holds much more than the bound
// and before an attribute or a tree of it is kept.
TEST(VelmoraXmlHeld, ATagPastItsBoundIsRefusedBeforeItIsHeld) {
    TTempFolder folder;
    const std::string in = folder.File("in.xml"), out = folder.File("out.xml");
    const std::string attributes = Names(7500000, " ", "=\"\"");
    const struct {
        const char* What;
        std::string Text;
        int Line;
    } cases[] = {
        {"beside the list", Inserted(DownloadList(1), "\n        <Records>", "<x" + attributes + "/>"), 5},
        {"on a record", Inserted(DownloadList(3), "<item/>", "<item" + attributes + "/>"), 7},
        {"in a typed document", TypedDocument(3, "<x" + attributes + "/>"), 3},
    };
    for (const std::vector<std::string>& command : {std::vector<std::string>{"check", in}, {"roundtrip", in, out}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(command[0] + ", " + c.What);
            TTempFolder::Write(in, c.Text);
            const TCountedRun run = RunCounted(command, folder);
            EXPECT_EQ(1, run.Exit);
            EXPECT_EQ("", run.Out);
            const std::string refused =
                in + ": XML Parse error ( a tag longer than 65536 bytes ) in line : " + std::to_string(c.Line) + ":";
            EXPECT_EQ(0u, run.Err.find(refused)) << run.Err.substr(0, 300);
            EXPECT_LE(run.PeakNodes, AFew);
            EXPECT_LE(run.PeakAttributes, 1);
            EXPECT_LE(run.ParserPeak, size_t(1) << 20);
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
}

// A typed document of short tags of many attributes each (twelve on each of 999,999 elements,
// within the node bound) took check 2.7 GB: the document's attributes are bounded too, counted
// before any tree of it is built. At the bound it reads.
TEST(VelmoraXmlHeld, ATypedDocumentOfMoreAttributesThanItsBoundIsRefusedUnread) {
    TTempFolder folder;
    const std::string in = folder.File("in.xml");
    const std::string twelve = "<x" + Names(12, " ", "=\"v\"") + "/>";
    constexpr int Elements = int(tools::MaxTypedDocumentAttributes / 12);
    // Past the bound: the fragment's type and 83,333 elements of twelve, each beside one of three.
    TTempFolder::Write(in, TypedDocument(Elements, twelve + "<y a=\"\" b=\"\" c=\"\"/>"));
    const TCountedRun over = RunCounted({"check", in}, folder);
    EXPECT_EQ(1, over.Exit);
    EXPECT_EQ(0u, over.Err.find(in + ": XML Parse error ( the document holds more than " +
                                std::to_string(tools::MaxTypedDocumentAttributes) + " attributes ) in line : 3:"))
        << over.Err.substr(0, 300);
    EXPECT_LE(over.PeakNodes, AFew);
    EXPECT_LE(over.PeakAttributes, AFew);

    // Within it: the fragment's type and 83,333 elements of twelve, three short of the bound.
    TTempFolder::Write(in, TypedDocument(Elements, twelve));
    const TCountedRun within = RunCounted({"check", in}, folder);
    EXPECT_EQ(0, within.Exit) << within.Err.substr(0, 300);
    EXPECT_GE(within.PeakAttributes, tools::MaxTypedDocumentAttributes - 12);

    TTempFolder::Write(in, TypedDocument(999999, twelve));
    const TCountedRun many = RunCounted({"check", in}, folder);
    EXPECT_EQ(1, many.Exit);
    EXPECT_EQ(0u, many.Err.find(in + ": XML Parse error ( the document holds more than " +
                                std::to_string(tools::MaxTypedDocumentAttributes) + " attributes ) in line : 3:"))
        << many.Err.substr(0, 300);
    EXPECT_LE(many.PeakNodes, AFew);
    EXPECT_LE(many.PeakAttributes, AFew);
}

// velmora-xml reads with the cache lists' reader, and bounds a character reference by its one rule
// wherever the reference falls among the pieces the parser is handed: in a cache list and in a
// typed document, one of 100,000 bytes is refused with its line, one of the bound's length read.
TEST(VelmoraXmlHeld, ACharacterReferenceIsBoundedAlikeWhereverItFalls) {
    TTempFolder folder;
    const std::string in = folder.File("in.xml");
    // "&#00...065;" of Length bytes: the letter A.
    auto reference = [](size_t length) { return "&#" + std::string(length - 5, '0') + "65;"; };
    for (size_t before : {size_t(0), size_t(30000), size_t(65202), size_t(130000), size_t(400000)}) {
        SCOPED_TRACE(testing::Message() << before << " bytes before");
        const std::string padding = "<p>" + std::string(before, 'p') + "</p>";
        const struct {
            const char* What;
            std::string Text;
            int Line;  // 0: read
        } cases[] = {
            {"a cache list", DownloadList(1, "<item>" + padding + "<DownloadPath>" + reference(100000) + "</DownloadPath></item>"), 7},
            {"a cache list at the bound",
             DownloadList(1, "<item>" + padding + "<DownloadPath>" + reference(MaxXMLTagLength) + "</DownloadPath></item>"), 0},
            {"a typed document", TypedDocument(1, padding + "<x>" + reference(100000) + "</x>"), 3},
            {"a typed document at the bound", TypedDocument(1, padding + "<x>" + reference(MaxXMLTagLength) + "</x>"), 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.What);
            TTempFolder::Write(in, c.Text);
            const TCountedRun run = RunCounted({"check", in}, folder);
            if (c.Line == 0) {
                EXPECT_EQ(std::string::npos, run.Err.find("longer than")) << run.Err.substr(0, 300);
                EXPECT_NE(std::string::npos, run.Out.find(in + ": ")) << run.Out;
                continue;
            }
            EXPECT_EQ(1, run.Exit);
            EXPECT_EQ("", run.Out);
            EXPECT_EQ(0u, run.Err.find(in + ": XML Parse error ( a reference longer than 65536 bytes ) in line : " +
                                      std::to_string(c.Line) + ":"))
                << run.Err.substr(0, 300);
        }
    }
}

}  // namespace
}  // namespace velmora
