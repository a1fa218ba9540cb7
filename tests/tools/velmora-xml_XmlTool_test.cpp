// velmora-xml's commands run in the test's own process on large files made in its folder, with the
// XML elements they hold at once counted: a cache list is read as the module reads it, one record
// at a time, and a file past the readers' bounds is refused before any tree of it is built.
#include "tools/velmora-xml/XmlTool.h"

#include "rtl/ModuleStartupsThrough.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "rtl/SystemXML.h"
#include "src/documents/DownloadList.h"
#include "tests/support/RepeatedText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::Repeated;
using test::TTempFolder;

struct TCountedRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
    int64_t PeakNodes = 0;  // the most elements, comments and sections held at once
};

TCountedRun RunCounted(const std::vector<std::string>& args, const TTempFolder& folder) {
    RunUnitStartupsThrough(TStartupStep::PortalClasses);
    const std::string outName = folder.File(".out"), errName = folder.File(".err");
    std::FILE* out = std::fopen(outName.c_str(), "w");
    std::FILE* err = std::fopen(errName.c_str(), "w");
    TCountedRun run;
    TXMLNodeCounter counter;
    TXMLNodeCounter* const before = SetXMLNodeCounter(&counter);
    run.Exit = tools::RunXmlTool(args, out, err);
    SetXMLNodeCounter(before);
    std::fclose(out);
    std::fclose(err);
    run.Out = TTempFolder::Read(outName);
    run.Err = TTempFolder::Read(errName);
    run.PeakNodes = counter.Peak;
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
// bounds it holds a few elements; past them it stops where the module's reader stops.
TEST(VelmoraXmlHeld, ACacheListIsReadRecordByRecordAndRefusedAtTheReadersBounds) {
    TTempFolder folder;
    const std::string in = folder.File("in.xml"), out = folder.File("out.xml");
    const std::string beside = "XML Parse error ( the file holds more than " + std::to_string(MaxCacheListElements) +
                               " elements, comments and sections outside its records ) in line : 5:";
    const struct {
        const char* What;
        std::string Text;
        std::vector<std::string> Command;
        int Exit;
        std::string Out;  // the whole standard output
        std::string Err;  // how standard error starts
        int64_t MaxNodes;
    } cases[] = {
        {"check, a million empty records", DownloadList(MaxCacheListRecords), {"check", in}, 0,
         in + ": cache list TDownloadList, 1000000 records, no problems\n", "", AFew},
        // Every record has an element the module does not read: each is found as the text goes by.
        {"check, records each with an element dropped",
         DownloadList(200000, "<item><DownloadPath>p</DownloadPath><Unknown/></item>"), {"check", in}, 1,
         in + ": cache list TDownloadList, 200000 records, 200000 problems\n",
         in + ":7: Element Cache_TDownloadList/TDownloadList/Records/item/Unknown would be dropped by roundtrip\n",
         AFew},
        {"check, a million elements beside the list", DownloadList(1, "<item/>", 1000000), {"check", in}, 1, "",
         in + ": " + beside, MaxCacheListElements + AFew},
        {"roundtrip, a record more than the list may hold", DownloadList(MaxCacheListRecords + 1), {"roundtrip", in, out},
         1, "", in + ": XML Parse error ( the list holds more than 1000000 records ) in line : 7:", AFew},
        {"roundtrip, a million elements beside the list", DownloadList(1, "<item/>", 1000000), {"roundtrip", in, out}, 1,
         "", in + ": " + beside, MaxCacheListElements + AFew},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder::Write(in, c.Text);
        const TCountedRun run = RunCounted(c.Command, folder);
        EXPECT_EQ(c.Exit, run.Exit) << run.Err.substr(0, 500);
        EXPECT_EQ(c.Out, run.Out);
        EXPECT_EQ(0u, run.Err.find(c.Err)) << run.Err.substr(0, 500);
        EXPECT_LE(run.PeakNodes, c.MaxNodes);
        EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written of a file refused";
    }
}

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

}  // namespace
}  // namespace velmora
