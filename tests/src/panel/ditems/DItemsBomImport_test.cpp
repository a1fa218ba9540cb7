// The CSV import's rules on small files: the field rule, the checks of each line with the log
// they write (compared with hand-written logs), and the batches the designators go out in.
#include "tests/support/BuildPaths.h"
#include "src/panel/ditems/DItemsBomImport.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace velmora {
namespace {

using velmora::test::TTempFolder;

std::string Fixture(const std::string& Name) {
    return velmora::test::SourceDir() + "/tests/fixtures/bomimport/" + Name;
}

// Children as the fixture store knows them in the frame's workspace: RES0001 and RES0003 with a
// revision, RES0009 without one; nothing else (ALP0001 lives in another workspace).
struct TFakeStore {
    std::vector<std::vector<TBomImportItem>> Sent;
    // How many records of each batch the store accepts; all when absent.
    std::map<size_t, size_t> Accepts;
    TBomImportSource Source() {
        TBomImportSource source;
        source.FindChild = [](const std::string& Id) {
            static const std::map<std::string, std::string> children = {
                {"RES0001", "G-RES0001-W"}, {"RES0003", "G-RES0003-W"}, {"RES0009", ""}};
            const auto it = children.find(Id);
            return it == children.end() ? TBomImportSource::TChild{} : TBomImportSource::TChild{true, it->second};
        };
        source.SendBatch = [this](const std::vector<TBomImportItem>& Batch) {
            Sent.push_back(Batch);
            const auto it = Accepts.find(Sent.size() - 1);
            return it == Accepts.end() ? Batch.size() : it->second;
        };
        return source;
    }
};

TBomImportResult ImportFile(const std::string& Name, TFakeStore& Store) {
    TStringList lines;
    lines.LoadFromFile(Fixture(Name));
    return ImportBomLines(lines, true, Store.Source());
}

TEST(DItemsBomImport, FieldsFollowTheCommaTextRule) {
    struct Case {
        const char* Line;
        std::vector<std::string> Fields;
    } cases[] = {
        {"RES0001,2,\"R5,R6\"", {"RES0001", "2", "R5,R6"}},
        {"RES0001,2,R5,R6", {"RES0001", "2", "R5", "R6"}},
        {"  RES0001 , 2 ,R5 R6", {"RES0001", "2", "R5", "R6"}},  // a blank ends an unquoted field
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b", ""}},                                // a final comma: an empty field
        {"\"say \"\"hi\"\"\",1", {"say \"hi\"", "1"}},           // doubled quotes
        {"\t\"R1, R2\"\t,x", {"R1, R2", "x"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(c.Fields, SplitBomFields(c.Line));
    }
}

TEST(DItemsBomImport, AQuantityIsADecimalIntegerOrMinusOne) {
    struct Case {
        const char* Text;
        int Value;
    } cases[] = {{"0", 0}, {"3", 3}, {"100", 100}, {"-2", -2}, {"+4", 4}, {"x", -1}, {"", -1}, {"1.5", -1},
                 {"3x", -1}, {"-", -1}, {"99999999999", -1}, {"0x10", -1}};
    for (const Case& c : cases) EXPECT_EQ(c.Value, ParseBomQuantity(c.Text)) << c.Text;
}

TEST(DItemsBomImport, SmallFilesLogWhatTheirHandWrittenLogsSay) {
    struct Case {
        const char* File;
        const char* Log;
        size_t Added;
    } cases[] = {
        {"quoted.csv", "quoted-errors.txt", 4},      // three designators quoted together, one with a quote
        {"bom-cr.csv", "bom-cr-errors.txt", 2},      // CR-only ends, a byte-order mark, blank lines, a final comma
        {"bad-header.csv", "bad-header-errors.txt", 0},
        {"empty.csv", "empty-errors.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        TFakeStore store;
        const TBomImportResult result = ImportFile(c.File, store);
        EXPECT_EQ(TTempFolder::Read(Fixture(c.Log)), BomImportLogText(result.Log));
        EXPECT_EQ(c.Added, result.Added);
    }
}

TEST(DItemsBomImport, TheQuotedLineMakesOneItemPerTrimmedDesignator) {
    TFakeStore store;
    ImportFile("quoted.csv", store);
    ASSERT_EQ(1u, store.Sent.size());
    std::vector<std::string> made;
    for (const TBomImportItem& item : store.Sent[0]) made.push_back(item.ChildRevisionGUID + " " + item.Designator);
    EXPECT_EQ((std::vector<std::string>{"G-RES0001-W R1", "G-RES0001-W R2", "G-RES0001-W R3", "G-RES0003-W R\"9"}), made);
}

TEST(DItemsBomImport, TheFixtureGoesOutIn100And100And50AndLogsItsSixBadLines) {
    TFakeStore store;
    const TBomImportResult result = ImportFile("lifecycle-bom.csv", store);
    EXPECT_EQ((std::vector<size_t>{100, 100, 50}), result.Batches);
    ASSERT_EQ(3u, store.Sent.size());
    EXPECT_EQ("R1", store.Sent[0].front().Designator);
    EXPECT_EQ("G-RES0003-W", store.Sent[1].front().ChildRevisionGUID);
    EXPECT_EQ("R250", store.Sent[2].back().Designator);
    EXPECT_EQ(250u, result.Added);
    EXPECT_EQ(TTempFolder::Read(Fixture("lifecycle-bom-errors.txt")), BomImportLogText(result.Log));
}

TEST(DItemsBomImport, ABatchThePortalOnlyPartlyAcceptsIsLoggedAndNotResent) {
    TFakeStore store;
    store.Accepts[1] = 97;
    const TBomImportResult result = ImportFile("lifecycle-bom.csv", store);
    EXPECT_EQ(3u, store.Sent.size());
    EXPECT_EQ(247u, result.Added);
    ASSERT_FALSE(result.Log.empty());
    // Logged when the second batch came back, before the lines after it.
    EXPECT_EQ("Failed To Add Bom Items - Added 97 of 100", result.Log[0]);
}

TEST(DItemsBomImport, AMissingParentMakesNothing) {
    TFakeStore store;
    TStringList lines;
    lines.LoadFromFile(Fixture("lifecycle-bom.csv"));
    const TBomImportResult result = ImportBomLines(lines, false, store.Source());
    EXPECT_EQ((std::vector<std::string>{"Failed To Find Parent Revision"}), result.Log);
    EXPECT_TRUE(store.Sent.empty());
    EXPECT_EQ(0u, result.Added);
}

TEST(DItemsBomImport, TenThousandDesignatorsGoOutInAHundredBatches) {
    TStringList lines;
    lines.Add("D-Item,Q,D");
    for (int line = 0; line < 100; ++line) {
        std::string designators;
        for (int i = 0; i < 100; ++i) designators += (i ? "," : "") + std::string("R") + std::to_string(line * 100 + i);
        lines.Add("RES0001,100,\"" + designators + "\"");
    }
    TFakeStore store;
    const TBomImportResult result = ImportBomLines(lines, true, store.Source());
    EXPECT_EQ(100u, result.Batches.size());
    EXPECT_EQ(10000u, result.Added);
    EXPECT_TRUE(result.Log.empty());
}

TEST(DItemsBomImport, AChildThatIsOrUsesTheParentIsRefusedAndLogged) {
    // G-PARENT uses G-TOP; G-LOOP uses G-MID, which uses G-PARENT; G-DEEP reaches G-LOOP through
    // a cycle of its own (G-DEEP -> G-X -> G-DEEP, G-X -> G-LOOP) that the walk must not follow for ever.
    const std::map<std::string, std::string> revisions = {
        {"PARENT", "G-PARENT"}, {"LOOP", "G-LOOP"}, {"DEEP", "G-DEEP"}, {"TOP", "G-TOP"}, {"FREE", "G-FREE"}};
    const std::map<std::string, std::vector<std::string>> boms = {
        {"G-PARENT", {"G-TOP"}}, {"G-LOOP", {"G-MID"}}, {"G-MID", {"G-PARENT"}},
        {"G-DEEP", {"G-X"}},     {"G-X", {"G-DEEP", "G-LOOP"}}, {"G-FREE", {"G-TOP"}}};
    std::vector<TBomImportItem> sent;
    std::map<std::string, int> asked;
    TBomImportSource source;
    source.FindChild = [&](const std::string& Id) {
        const auto it = revisions.find(Id);
        return it == revisions.end() ? TBomImportSource::TChild{} : TBomImportSource::TChild{true, it->second};
    };
    source.SendBatch = [&](const std::vector<TBomImportItem>& Batch) {
        sent.insert(sent.end(), Batch.begin(), Batch.end());
        return Batch.size();
    };
    source.ParentRevisionGUID = "G-PARENT";
    source.ChildrenOf = [&](const std::string& GUID) {
        ++asked[GUID];
        const auto it = boms.find(GUID);
        return it == boms.end() ? std::vector<std::string>{} : it->second;
    };
    TStringList lines;
    lines.SetText("D-Item,Qty,Designators\nPARENT,1,R1\nLOOP,1,R2\nTOP,1,R3\nDEEP,1,R4\nFREE,2,\"R5,R6\"\nLOOP,1,R7\n");
    const TBomImportResult result = ImportBomLines(lines, true, source);
    EXPECT_EQ((std::vector<std::string>{"Line:1 Child D-Item is the Parent Revision: PARENT",
                                        "Line:2 Child D-Item uses the Parent Revision in its BOM: LOOP",
                                        "Line:4 Child D-Item uses the Parent Revision in its BOM: DEEP",
                                        "Line:6 Child D-Item uses the Parent Revision in its BOM: LOOP"}),
              result.Log);
    std::vector<std::string> made;
    for (const TBomImportItem& item : sent) made.push_back(item.ChildRevisionGUID + " " + item.Designator);
    EXPECT_EQ((std::vector<std::string>{"G-TOP R3", "G-FREE R5", "G-FREE R6"}), made);
    EXPECT_EQ(3u, result.Added);
    // A child's verdict is reached once: G-LOOP's BOM is read by LOOP's walk and by DEEP's, and
    // the second LOOP line reads nothing more.
    EXPECT_EQ(2, asked["G-LOOP"]);
    EXPECT_EQ(2, asked["G-MID"]);
    EXPECT_EQ(1, asked["G-DEEP"]);
}

// The Edit BOM Item dialog refuses an empty designator and one holding a comma, and so does the
// import: the whole line is logged and nothing of it is made.
TEST(DItemsBomImport, ALineWithADesignatorTheDialogRefusesIsLoggedAndSkipped) {
    TStringList lines;
    lines.SetText("D-Item,Qty,Designators\n"
                  "RES0001,2,\"R1,\"\n"               // a final comma: an empty second designator
                  "RES0001,1,\"\"\"R2,R3\"\"\"\n"  // one designator \"R2,R3\", quoted inside the field
                  "RES0003,2,\"R4,\"\" \"\"\"\n"      // a quoted blank: empty after trimming
                  "RES0001,1,R5\n");
    TFakeStore store;
    const TBomImportResult result = ImportBomLines(lines, true, store.Source());
    EXPECT_EQ((std::vector<std::string>{
                  "Line:1 Invalid Designator on RES0001 - [] Please enter a designator.",
                  "Line:2 Invalid Designator on RES0001 - [R2,R3] A designator cannot contain a comma.",
                  "Line:3 Invalid Designator on RES0003 - [] Please enter a designator."}),
              result.Log);
    ASSERT_EQ(1u, store.Sent.size());
    ASSERT_EQ(1u, store.Sent[0].size());
    EXPECT_EQ("R5", store.Sent[0][0].Designator);
    EXPECT_EQ(1u, result.Added);
}

// Signed out, a batch would only fail: none is sent any more, the lines are still checked and
// logged, and the closing text says how many BOM items were not added.
TEST(DItemsBomImport, SignedOutNoFurtherBatchIsSentAndTheClosingTextCountsWhatWasNotAdded) {
    struct Case {
        const char* What;
        size_t SignedInFor;  // batches sent while signed in
        size_t FirstAccepts; // records the first batch adds
        size_t Added;
        const char* Closing;
    } cases[] = {
        {"after the first batch", 1, 100, 100,
         "Added: 100 BOM-Items Added To RES0002-W (Resistor array)\r\n"
         "Signed out of the portal during the import: 150 BOM-Items were not added."},
        {"during the first batch", 1, 0, 0,
         "Added: 0 BOM-Items Added To RES0002-W (Resistor array)\r\n"
         "Signed out of the portal during the import: 250 BOM-Items were not added."},
        {"before the import", 0, 100, 0,
         "Added: 0 BOM-Items Added To RES0002-W (Resistor array)\r\n"
         "Signed out of the portal during the import: 250 BOM-Items were not added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TFakeStore store;
        store.Accepts[0] = c.FirstAccepts;
        TBomImportSource source = store.Source();
        source.SignedIn = [&] { return store.Sent.size() < c.SignedInFor; };
        TStringList lines;
        lines.LoadFromFile(Fixture("lifecycle-bom.csv"));
        const TBomImportResult result = ImportBomLines(lines, true, source);
        EXPECT_EQ(c.SignedInFor, store.Sent.size());
        EXPECT_TRUE(result.SignedOut);
        EXPECT_EQ(250u, result.Made);
        EXPECT_EQ(c.Added, result.Added);
        EXPECT_EQ(c.Closing, BomImportClosingText(result, "RES0002-W", "Resistor array"));
        // Said once, and every bad line after it still logged.
        EXPECT_EQ(1, std::count(result.Log.begin(), result.Log.end(), "Signed Out - No Further Bom Items Sent"));
        EXPECT_EQ("Line:10 Quantity Mismatch on RES0001 -  QTY=2 Count=1", result.Log.back());
    }
    // Signed in throughout, the closing text is the count alone.
    TFakeStore store;
    TBomImportSource source = store.Source();
    source.SignedIn = [] { return true; };
    TStringList lines;
    lines.LoadFromFile(Fixture("lifecycle-bom.csv"));
    const TBomImportResult result = ImportBomLines(lines, true, source);
    EXPECT_FALSE(result.SignedOut);
    EXPECT_EQ("Added: 250 BOM-Items Added To RES0002-W (Resistor array)",
              BomImportClosingText(result, "RES0002-W", "Resistor array"));
}

TEST(DItemsBomImport, AHundredThousandLinesGoOutInBatchesOf100WithTheWindowAnsweringAfterEach) {
    TStringList lines;
    lines.Add("DesignItemId,Q,D");
    for (int line = 0; line < 100000; ++line) lines.Add("RES0001,1,R" + std::to_string(line));
    TFakeStore store;
    TBomImportSource source = store.Source();
    // What happened, in order: "s" a batch sent, "m" messages run.
    std::string events;
    const auto send = source.SendBatch;
    source.SendBatch = [&](const std::vector<TBomImportItem>& Batch) {
        events += 's';
        return send(Batch);
    };
    source.BatchSent = [&] { events += 'm'; };
    const TBomImportResult result = ImportBomLines(lines, true, source);
    EXPECT_EQ(1000u, result.Batches.size());
    for (size_t size : result.Batches) ASSERT_EQ(100u, size);
    EXPECT_EQ(100000u, result.Added);
    EXPECT_TRUE(result.Log.empty());
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "sm";
    EXPECT_EQ(expected, events);
    EXPECT_EQ("R99999", store.Sent.back().back().Designator);
}

TEST(DItemsBomImport, OnlyARegularFileOfAtMost16MiBIsRead) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("bom.csv"), "D-Item,Q,D\r\nRES0001,1,R1\r\n");
    TStringList lines;
    LoadBomImportLines(folder.File("bom.csv"), lines);
    EXPECT_EQ(2, lines.Count());
    EXPECT_EQ("RES0001,1,R1", lines[1]);

    ASSERT_EQ(0, ::mkfifo(folder.File("fifo.csv").c_str(), 0600));
    // A sparse file one byte over the cap: refused before a byte of it is read.
    {
        std::ofstream big(folder.File("big.csv"), std::ios::binary);
        big.seekp(BomImportMaxFileSize);
        big.put('x');
    }
    struct Case {
        std::string Path;
        std::string Reason;
    } cases[] = {
        {folder.Path().string(), "It is a folder, not a file."},
        {folder.File("fifo.csv"), "It is a FIFO, not a file."},
        {"/dev/null", "It is a device, not a file."},
        {folder.File("big.csv"), "It is larger than 16 MiB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        // In a child under a deadline: a reader that waits on the FIFO fails in bounded time.
        const auto run = velmora::test::RunBounded([&] {
            try {
                LoadBomImportLines(c.Path, lines);
            } catch (const EFOpenError& e) {
                return e.Message();
            }
            return std::string("read");
        });
        EXPECT_EQ(velmora::test::TChildEnd::Returned, run.End);
        EXPECT_EQ("Cannot open file \"" + c.Path + "\". " + c.Reason, run.Text);
    }
}

TEST(DItemsBomImport, TheLogLiesBesideTheInputAndTheBoxNamesTheParent) {
    EXPECT_EQ("/data/boms/ImportBOM_Errors.Txt", BomImportLogPath("/data/boms/in.csv"));
    EXPECT_EQ("Added: 250 BOM-Items Added To RES0002-W (Resistor array)",
              BomImportAddedText(250, "RES0002-W", "Resistor array"));
    EXPECT_EQ("", BomImportLogText({}));
    EXPECT_EQ("a\r\nb\r\n", BomImportLogText({"a", "b"}));
}

}  // namespace
}  // namespace velmora
