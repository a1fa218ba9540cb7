// The CSV import's rules on small files: the field rule, the checks of each line with the log
// they write (compared with hand-written logs), and the batches the designators go out in.
#include "tests/support/BuildPaths.h"
#include "src/panel/ditems/DItemsBomImport.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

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

TEST(DItemsBomImport, TheLogLiesBesideTheInputAndTheBoxNamesTheParent) {
    EXPECT_EQ("/data/boms/ImportBOM_Errors.Txt", BomImportLogPath("/data/boms/in.csv"));
    EXPECT_EQ("Added: 250 BOM-Items Added To RES0002-W (Resistor array)",
              BomImportAddedText(250, "RES0002-W", "Resistor array"));
    EXPECT_EQ("", BomImportLogText({}));
    EXPECT_EQ("a\r\nb\r\n", BomImportLogText({"a", "b"}));
}

}  // namespace
}  // namespace velmora
