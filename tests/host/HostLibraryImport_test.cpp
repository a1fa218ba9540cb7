// The folder library import end to end: velmora-host headless over the store "libraryimport"
// (Beta with its files on the local S3 server and its record pages at
// "https://portal.invalid/record/", Alpha with its own MI-1, Gamma with "Power Control" and
// "Common Storage") and copies of the libraries "Parts.DesignLib" and "Sheets.DesignLib" whose
// files were last written on 2023-06-01 UTC, driven by scripts as a user would: the import menu,
// the host's file dialog, "Update Repository" with its question, a failed row run again, the
// record link, "View Report"; the same import again; the device sheets into Gamma.
#include "tests/support/BuildPaths.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HasTools.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <regex>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;

const std::string AlphaGUID = "41A00000-0000-4000-8000-000000000001";
const std::string BetaGUID = "41B00000-0000-4000-8000-000000000001";
const std::string GammaGUID = "41C00000-0000-4000-8000-000000000001";
const std::string AlphaMI1 = "41A40000-0000-4000-8000-000000000001";
const std::string Res0009 = "41B70000-0000-4000-8000-000000000009";
const std::string Res0009W = "41B80000-0000-4000-8000-000000000009";
const std::string BomLine = "41B90000-0000-4000-8000-000000000001";
const std::string OldLink = "41BA0000-0000-4000-8000-000000000001";
const std::string OldPdf = "41B50000-0000-4000-8000-000000000002";
const std::string OldPdfRevision = "41B60000-0000-4000-8000-000000000002";
const std::string OldCategory = "41B10000-0000-4000-8000-000000000002";
const std::string ResSymlibRevision = "41B60000-0000-4000-8000-000000000001";
// 2023-06-01 00:00:00 UTC.
constexpr time_t LibraryFileTime = 1685577600;

// Script lines, one per entry.
using velmora::test::ScriptLines;

class HostLibraryImport : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore("libraryimport", Store, Folder, &Server));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini", "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=" + AlphaGUID + "," +
                                                         BetaGUID + "," + GammaGUID +
                                                         "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + BetaGUID +
                                                         "\r\n");
        // The libraries as copies whose files are older than anything the portal or S3 stamps.
        Libraries = Folder.File("libraries");
        std::filesystem::copy(velmora::test::SourceDir() + "/tests/fixtures/designlib", Libraries,
                              std::filesystem::copy_options::recursive);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Libraries)) {
            if (!entry.is_regular_file()) continue;
            const utimbuf times{LibraryFileTime, LibraryFileTime};
            ASSERT_EQ(0, utime(entry.path().c_str(), &times)) << entry.path();
        }
    }
    // The script after the S3 settings, the record pages' address, the store, the real date (the
    // S3 server checks request times), the request log and the sign-in.
    THostRun Run(const std::string& Body) {
        THostRun run = Runner.Run(Script(Body), {"--options-folder", Options});
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    std::string Script(const std::string& Body) const {
        const std::string s3 = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        const std::string import = "\"Software\\\\Korvex2004\\\\Velmora\\\\Import\"";
        return ScriptLines({"registry " + s3 + " RestEndpoint \"" + Server.RestEndpoint() + "\"",
                      "registry " + s3 + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"",
                      "registry " + import + " RecordPageBaseAddress \"https://portal.invalid/record/\"",
                      "portal-store \"" + Store + "\"", "clock-date real", "start", "dock-width 1000", "sign-in", "pump",
                      "portal-log on"}) +
               Body + "stop\n";
    }
    // The same script with the host's window, under Wrapper with Environment added; a run that
    // waits for a person instead of taking the script's lines ends at the time-out.
    THostRun RunInWindow(const std::string& Body, std::vector<std::string> Wrapper,
                         const std::vector<std::string>& Environment) {
        const std::string script = Folder.File("window-script.txt");
        TTempFolder::Write(script, Script(Body));
        Wrapper.insert(Wrapper.begin(), {"timeout", "120"});
        return Runner.RunWindowed(Wrapper, {"--script", script, "--options-folder", Options}, Environment);
    }
    // The import menu's item chosen with the host's file dialog answering Library; the lines of
    // Inside drive the modal form of Modal that the import shows.
    std::string Import(const std::string& Item, const std::string& Library, const std::string& Modal,
                       const std::string& Inside) {
        return ScriptLines({"dialog-result \"Result=True|Path=" + Libraries + "/" + Library + "\"", "expect-menu",
                      "click ImportWizardsButton 30 10", Modal.empty() ? "echo no-dialog" : "expect-modal " + Modal,
                      "select menu \"" + Item + "\"", "pump"}) +
               Inside;
    }
    // Records of a kind in the store, "GUID<tab>name" lines.
    std::vector<std::string> Stored(const std::string& Kind) {
        const velmora::test::TProgramRun list =
            velmora::test::RunProgram("velmora-portal", {"--store", Store, "list", Kind}, Folder);
        EXPECT_EQ(0, list.Exit) << list.Err;
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < list.Out.size()) {
            size_t end = list.Out.find('\n', start);
            if (end == std::string::npos) end = list.Out.size();
            if (end > start) lines.push_back(list.Out.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    bool StoredGUID(const std::string& Kind, const std::string& GUID) {
        for (const std::string& line : Stored(Kind))
            if (line.rfind(GUID, 0) == 0) return true;
        return false;
    }
    // One record of the store as typed XML.
    std::string Dump(const std::string& Kind, const std::string& GUID = {}) {
        std::vector<std::string> args = {"--store", Store, "dump", Kind};
        if (!GUID.empty()) args.push_back(GUID);
        const velmora::test::TProgramRun dump = velmora::test::RunProgram("velmora-portal", args, Folder);
        EXPECT_EQ(0, dump.Exit) << dump.Err;
        return dump.Out;
    }
    static std::string Field(const std::string& Xml, const std::string& Name) {
        const size_t open = Xml.find("<" + Name + ">");
        if (open == std::string::npos) return {};
        const size_t begin = open + Name.size() + 2;
        return Xml.substr(begin, Xml.find("</" + Name + ">", begin) - begin);
    }
    // The records of a kind in the store, each as its fields' values by name (an empty element
    // reads as an empty value).
    using TRecord = std::map<std::string, std::string>;
    std::vector<TRecord> Records(const std::string& Kind) {
        const std::string xml = Dump(Kind);
        std::vector<TRecord> records;
        const std::regex field(R"re(<(\w+)>([^<]*)</\1>|<(\w+) />)re");
        const std::string open = "<" + Kind + " ", close = "</" + Kind + ">";
        for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
            const size_t body = xml.find('>', at) + 1, end = xml.find(close, body);
            TRecord record;
            const std::string text = xml.substr(body, end - body);
            for (std::sregex_iterator m(text.begin(), text.end(), field), none; m != none; ++m)
                if ((*m)[1].matched) record[(*m)[1]] = Unescaped((*m)[2]);
                else record[(*m)[3]] = "";
            records.push_back(std::move(record));
        }
        return records;
    }
    // Those of Beta.
    std::vector<TRecord> InBeta(const std::string& Kind) {
        std::vector<TRecord> records = Records(Kind);
        std::erase_if(records, [](const TRecord& r) { return r.count("OwnerWorkspaceGUID") && r.at("OwnerWorkspaceGUID") != BetaGUID; });
        return records;
    }
    static std::string Unescaped(std::string Text) {
        for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
            for (size_t at = Text.find(entity); at != std::string::npos; at = Text.find(entity, at + 1))
                Text.replace(at, entity.size(), c);
        return Text;
    }
    // The object writes and deletes the S3 server saw from the From-th request on, as "PUT KEY"
    // and "DELETE KEY" (REST or SOAP).
    std::vector<std::string> ObjectRequests(size_t From) const {
        std::vector<std::string> seen;
        const auto log = Server.Log();
        for (size_t i = From; i < log.size(); ++i) {
            const auto& request = log[i];
            std::string verb, where;
            if (request.Method == "PUT" || request.Method == "DELETE") {
                verb = request.Method;
                where = PercentDecoded(request.Url);
            } else if (request.Operation == "PutObject" || request.Operation == "PutObjectInline") {
                verb = "PUT";
                where = request.Params.at("Key");
            } else if (request.Operation == "DeleteObject") {
                verb = "DELETE";
                where = request.Params.at("Key");
            } else {
                continue;
            }
            const size_t key = where.find(BetaGUID);
            seen.push_back(verb + " " + (key == std::string::npos ? where : where.substr(key)));
        }
        return seen;
    }
    static std::string PercentDecoded(const std::string& Text) {
        std::string plain;
        for (size_t i = 0; i < Text.size(); ++i)
            if (Text[i] == '%' && i + 2 < Text.size() && std::isxdigit(Text[i + 1]) && std::isxdigit(Text[i + 2])) {
                plain += char(std::stoi(Text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                plain += Text[i];
            }
        return plain;
    }
    // The writes among log lines, "portal request OPERATION ..." lines.
    static std::vector<std::string> Writes(const std::vector<std::string>& Log) {
        std::vector<std::string> writes;
        for (const std::string& line : Log)
            for (const char* verb : {"portal request Add", "portal request Update", "portal request Delete"})
                if (line.rfind(verb, 0) == 0) writes.push_back(line);
        return writes;
    }

    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options, Libraries;
};

// The kind rows of a treelist-dump of "Update Repository" as the grid draws them, "Kind (N Items)",
// and its update rows as "ENABLE | DONE | ACTION | MESSAGE" (DONE: the Done cell's image, 3 done,
// 4 failed, "" not run).
struct TUpdateRows {
    std::vector<std::string> Kinds, Updates;
};
TUpdateRows ParseUpdateRows(const std::vector<std::string>& Dump) {
    TUpdateRows rows;
    const std::regex row(R"re(^row \d+ level (\d) .*?: (\[.\]) \| "(.*)" \| (?:<(\d)> )?"[^"]*" \| "(.*)"$)re");
    std::vector<int> counts;
    for (const std::string& line : Dump) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        if (m[1] == "0") {
            rows.Kinds.push_back(m[3]);
            counts.push_back(0);
            continue;
        }
        if (!counts.empty()) ++counts.back();
        rows.Updates.push_back(std::string(m[2]) + " | " + std::string(m[4]) + " | " + std::string(m[3]) + " | " +
                               std::string(m[5]));
    }
    for (size_t i = 0; i < rows.Kinds.size(); ++i)
        rows.Kinds[i] += counts[i] == 1 ? " (1 Item)" : " (" + std::to_string(counts[i]) + " Items)";
    return rows;
}

// RES0001's row: its description as the library writes it.
const std::string Res0001Row = "RES0001 Resistors" + std::string(22, ' ') + "10k Chip resistor 10k";

// Script 1: the design library into Beta, a failed Add DItem run again, the link, the report;
// script 2: the same import again.
TEST_F(HostLibraryImport, TheDesignLibraryIsProposedByKindExecutedAfterTheQuestionAndRunAgainWhereItFailed) {
    const std::string updates = Folder.File("updates.png");
    const size_t s3Before = Server.Log().size();
    auto alphaItem = [this] {
        for (const TRecord& item : Records("ULB_SupplierItem"))
            if (item.at("GUID") == AlphaMI1) return item;
        return TRecord{};
    };
    const TRecord alphaBefore = alphaItem();
    ASSERT_EQ("MI-1", alphaBefore.at("MItemID"));
    THostRun run = Run(ScriptLines({"portal-fail AddDItems denied"}) +
                       Import("Import Design Library...", "Parts/Parts.DesignLib", "TRepositoryUpdateForm",
                              ScriptLines({"echo proposed", "treelist-dump MainGrid", "echo end-proposed",
                                     // No: nothing is sent.
                                     "answer-dialog no", "click UpdateRepositoryButton", "pump", "echo declined",
                                     "answer-dialog yes", "click UpdateRepositoryButton", "pump", "echo executed",
                                     "treelist-dump MainGrid", "echo end-executed",
                                     "check RepositoryUpdateForm.CloseButton Caption Finish",
                                     // The picture without the rows that show the library's folder.
                                     "treelist-collapse MainGrid \"Action=Add Document\"",
                                     "treelist-collapse MainGrid \"Action=Repair Document\"", "select MainGrid Chip",
                                     "png \"" + updates + "\" RepositoryUpdateForm",
                                     "treelist-expand MainGrid \"Action=Add Document\"",
                                     "treelist-expand MainGrid \"Action=Repair Document\"", "portal-fail off",
                                     // Again from the menu: only the failed row runs.
                                     "select MainGrid \"" + Res0001Row + "\"", "expect-menu",
                                     "rclick MainGrid 400 8", "select menu \"Execute Changes\"", "pump", "echo again",
                                     "treelist-dump MainGrid", "echo end-again", "expect-menu", "rclick MainGrid 400 8",
                                     "select menu \"Copy Shortcut\"", "clipboard", "expect-menu", "rclick MainGrid 400 8",
                                     "expect-modal TViewReportForm", "select menu \"View Report...\"",
                                     "echo report", "items ReportRichEdit", "echo end-report",
                                     "click ViewReportForm.CloseButton",
                                     "click RepositoryUpdateForm.CloseButton"})));
    const TUpdateRows proposed = ParseUpdateRows(run.Between("echo proposed", "echo end-proposed"));
    EXPECT_EQ((std::vector<std::string>{"Add Category (1 Item)", "Add DItem (1 Item)", "Add Document (2 Items)",
                                        "Add Document Folder (4 Items)", "Add Supplier (1 Item)",
                                        "Add Supplier Item (1 Item)", "Modify Category (1 Item)",
                                        "Remove Category (1 Item)", "Remove DItem (1 Item)",
                                        "Remove Document (1 Item)", "Repair Document (1 Item)"}),
              proposed.Kinds)
        << run.Text();

    // The question named the three removals; No sent nothing.
    EXPECT_TRUE(run.Has("dialog mtConfirmation \"Confirm\" \"3 of the enabled updates delete records that the library does "
                        "not have, with everything that depends on them. Continue?\" -> mrNo"))
        << run.Text();
    EXPECT_EQ(std::vector<std::string>(), Writes(run.Between("echo end-proposed", "echo declined")));

    // Every row done but Add DItem, which failed with the portal's refusal.
    const TUpdateRows executed = ParseUpdateRows(run.Between("echo executed", "echo end-executed"));
    std::vector<std::string> failed;
    int done = 0;
    for (const std::string& row : executed.Updates) {
        done += row.rfind("[x] | 3 | ", 0) == 0;
        if (row.rfind("[x] | 4 | ", 0) == 0) failed.push_back(row);
    }
    EXPECT_EQ(14, done) << run.Text();
    ASSERT_EQ(1u, failed.size()) << run.Text();
    EXPECT_EQ(0u, failed[0].find("[x] | 4 | " + Res0001Row + " | Failed To Add DItem: RES0001")) << failed[0];

    // Again: the Add DItem row only, then done and a link.
    const std::vector<std::string> writesAgain = Writes(run.Between("echo end-executed", "echo again"));
    ASSERT_FALSE(writesAgain.empty());
    EXPECT_EQ(0u, writesAgain[0].find("portal request AddDItems ")) << writesAgain[0];
    // Only the design item's own writes: no other row ran again.
    for (const std::string& write : writesAgain) {
        const std::string operation = write.substr(0, write.find(' ', std::string("portal request ").size()));
        EXPECT_TRUE(std::set<std::string>({"portal request AddDItems", "portal request AddDItemRevisions",
                                           "portal request AddDItemDocuments", "portal request AddDItemParameters",
                                           "portal request AddSourceRelationships"})
                        .count(operation))
            << write;
    }
    const TUpdateRows last = ParseUpdateRows(run.Between("echo again", "echo end-again"));
    EXPECT_EQ(15, std::count_if(last.Updates.begin(), last.Updates.end(),
                                [](const std::string& r) { return r.rfind("[x] | 3 | ", 0) == 0; }));

    // The store: RES0009 with its revision, BOM line and link gone, old.pdf with its revision, "Old".
    for (const auto& [kind, guid] : std::vector<std::pair<std::string, std::string>>{
             {"ULB_DItem", Res0009}, {"ULB_DItemRevision", Res0009W}, {"ULB_BomItem", BomLine},
             {"ULB_DItemDocument", OldLink}, {"ULB_Document", OldPdf}, {"ULB_DocumentRevision", OldPdfRevision},
             {"ULB_Category", OldCategory}})
        EXPECT_FALSE(StoredGUID(kind, guid)) << kind << " " << guid;
    // Two files stored, old.pdf's deleted.
    const std::vector<std::string> objects = ObjectRequests(s3Before);
    EXPECT_EQ(2, std::count_if(objects.begin(), objects.end(), [](const std::string& r) { return r.rfind("PUT ", 0) == 0; }));
    std::vector<std::string> deletes;
    for (const std::string& r : objects)
        if (r.rfind("DELETE ", 0) == 0) deletes.push_back(r);
    EXPECT_EQ((std::vector<std::string>{"DELETE " + BetaGUID + "/" + OldPdfRevision}), deletes);
    // Alpha's MI-1 as it was; Beta has its own.
    const std::string alpha = Dump("ULB_SupplierItem", AlphaMI1);
    EXPECT_EQ("ALPHA-1", Field(alpha, "SupplierPartNo"));
    EXPECT_EQ(AlphaGUID, Field(alpha, "OwnerWorkspaceGUID"));
    EXPECT_EQ(alphaBefore, alphaItem());
    const std::string supplierItems = Dump("ULB_SupplierItem");
    const size_t ti100 = supplierItems.find("<SupplierPartNo>TI-100</SupplierPartNo>");
    ASSERT_NE(std::string::npos, ti100);
    EXPECT_NE(std::string::npos, supplierItems.find("<OwnerWorkspaceGUID>" + BetaGUID, ti100));
    // What the library's writes leave, with RES.SYMLIB titled "RES".
    EXPECT_EQ("RES", Field(Dump("ULB_DocumentRevision", ResSymlibRevision), "Title"));
    std::string res0001;
    for (const std::string& line : Stored("ULB_DItem"))
        if (line.find("RES0001") != std::string::npos) res0001 = line.substr(0, 36);
    ASSERT_FALSE(res0001.empty()) << run.Text();
    const std::string revisions = Dump("ULB_DItemRevision");
    EXPECT_NE(std::string::npos, revisions.find("<FullItemId>RES0001-W</FullItemId>"));
    EXPECT_NE(std::string::npos, revisions.find("<Parameters>Power=0.1W|Tolerance=5%</Parameters>"));
    EXPECT_EQ(2u, Stored("ULB_DItemParameter").size());
    EXPECT_EQ(1u, Stored("ULB_SourceRelationship").size());
    EXPECT_EQ(2u, Stored("ULB_DItemDocument").size());

    // Every record the library's writes leave in Beta, as the write test of a new workspace
    // lists them, on top of what Beta had.
    std::map<std::string, TRecord> categories;
    for (const TRecord& category : InBeta("ULB_Category")) categories[category.at("CategoryName")] = category;
    ASSERT_EQ(2u, categories.size());
    ASSERT_EQ(1u, categories.count("Chip"));
    const std::string resistors = categories["Resistors"]["GUID"];
    EXPECT_EQ("RES", categories["Resistors"]["Prefix"]);
    EXPECT_EQ(resistors, categories["Chip"]["ParentCategoryGUID"]);
    std::map<std::string, std::string> kindValues, kindOf;
    for (const TRecord& kind : InBeta("ULB_ParameterKind")) {
        kindValues[kind.at("ParameterId")] = kind.at("Values");
        kindOf[kind.at("GUID")] = kind.at("ParameterId");
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"Power", ""}, {"Tolerance", "1%,5%"}}), kindValues);
    std::multiset<std::string> categoryKinds;
    for (const TRecord& parameter : InBeta("ULB_CategoryParameter")) {
        EXPECT_EQ(resistors, parameter.at("CategoryGUID"));
        categoryKinds.insert(kindOf[parameter.at("ParameterTypeGUID")]);
    }
    EXPECT_EQ((std::multiset<std::string>{"Power", "Tolerance"}), categoryKinds);
    // The folders, each under its parent.
    std::map<std::string, std::string> folderNames, parents;
    const std::vector<TRecord> folders = InBeta("ULB_DocumentFolder");
    for (const TRecord& folder : folders) folderNames[folder.at("GUID")] = folder.at("DocumentFolderName");
    for (const TRecord& folder : folders) {
        const std::string parent = folder.count("ParentDocumentFolderGUID") ? folder.at("ParentDocumentFolderGUID") : "";
        parents[folder.at("DocumentFolderName")] = parent.empty() ? "(root)" : folderNames[parent];
        // A top folder names its workspace; the others are in their parent's.
        if (parent.empty()) {
            EXPECT_EQ(BetaGUID, folder.at("WorkspaceGUID")) << folder.at("DocumentFolderName");
        }
    }
    EXPECT_EQ((std::map<std::string, std::string>{{".SVN", "Datasheets"},
                                                  {"A", "Datasheets"},
                                                  {"B", "A"},
                                                  {"Datasheets", "(root)"},
                                                  {"PCB Footprints", "(root)"},
                                                  {"Schematic Symbols", "(root)"}}),
              parents);
    std::string texasInstruments;
    for (const TRecord& supplier : Records("ULB_Supplier"))
        if (supplier.at("SupplierName") == "Texas Instruments") texasInstruments = supplier.at("GUID");
    ASSERT_FALSE(texasInstruments.empty());
    // The documents: "Working" revisions titled without extension, in their folders, the two new
    // files stored under Beta's prefix.
    std::map<std::string, TRecord> documents;
    for (const TRecord& revision : InBeta("ULB_DocumentRevision")) documents[revision.at("Filename")] = revision;
    ASSERT_EQ((std::vector<std::string>{"RES.SYMLIB", "SOT23_5.FPLIB", "ds1.pdf"}), ([&] {
                  std::vector<std::string> names;
                  for (const auto& [name, revision] : documents) names.push_back(name);
                  return names;
              }()));
    for (auto& [name, revision] : documents) {
        EXPECT_EQ("Working", revision["RevisionId"]) << name;
        EXPECT_EQ(name.substr(0, name.rfind('.')), revision["Title"]) << name;
    }
    EXPECT_EQ("B", folderNames[documents["ds1.pdf"]["DocumentFolderGUID"]]);
    EXPECT_EQ("PCB Footprints", folderNames[documents["SOT23_5.FPLIB"]["DocumentFolderGUID"]]);
    std::vector<std::string> puts;
    for (const std::string& r : objects)
        if (r.rfind("PUT ", 0) == 0) puts.push_back(r);
    std::sort(puts.begin(), puts.end());
    std::vector<std::string> expectedPuts = {"PUT " + BetaGUID + "/" + documents["SOT23_5.FPLIB"]["GUID"],
                                             "PUT " + BetaGUID + "/" + documents["ds1.pdf"]["GUID"]};
    std::sort(expectedPuts.begin(), expectedPuts.end());
    EXPECT_EQ(expectedPuts, puts);
    // Beta's TI-100 of Texas Instruments, RoHS, linked to ds1.pdf.
    const std::vector<TRecord> betaItems = InBeta("ULB_SupplierItem");
    ASSERT_EQ(1u, betaItems.size());
    TRecord item = betaItems[0];
    EXPECT_EQ("TI-100", item["SupplierPartNo"]);
    EXPECT_EQ("MI-1", item["MItemID"]);
    EXPECT_EQ("true", item["ROHS"]);
    EXPECT_EQ(texasInstruments, item["SupplierGUID"]);
    const std::vector<TRecord> itemDocuments = InBeta("ULB_SupplierItemDocument");
    ASSERT_EQ(1u, itemDocuments.size());
    EXPECT_EQ(documents["ds1.pdf"]["GUID"], itemDocuments[0].at("DocumentRevisionGUID"));
    EXPECT_EQ(item["GUID"], itemDocuments[0].at("SupplierItemGUID"));
    // RES0001 with its working revision in "Unreleased", its links, parameters and relationship.
    std::vector<TRecord> working;
    for (const TRecord& revision : InBeta("ULB_DItemRevision"))
        if (revision.at("FullItemId") == "RES0001-W") working.push_back(revision);
    ASSERT_EQ(1u, working.size());
    const std::string workingGUID = working[0].at("GUID");
    EXPECT_EQ(res0001, working[0].at("DItemGUID"));
    EXPECT_EQ(resistors, working[0].at("CategoryGUID"));
    EXPECT_EQ("Power=0.1W|Tolerance=5%", working[0].at("Parameters"));
    std::string phase;
    for (const TRecord& candidate : Records("ULB_LifeCyclePhase"))
        if (candidate.at("GUID") == working[0].at("PhaseGUID")) phase = candidate.at("PhaseName");
    EXPECT_EQ("Unreleased", phase);
    std::set<std::string> linked;
    for (const TRecord& link : InBeta("ULB_DItemDocument")) {
        EXPECT_EQ(workingGUID, link.at("DItemRevisionGUID"));
        linked.insert(link.at("DocumentRevisionGUID"));
    }
    EXPECT_EQ((std::set<std::string>{ResSymlibRevision, documents["SOT23_5.FPLIB"]["GUID"]}), linked);
    std::map<std::string, std::string> values;
    for (const TRecord& parameter : InBeta("ULB_DItemParameter")) {
        EXPECT_EQ(workingGUID, parameter.at("DItemRevisionGUID"));
        values[kindOf[parameter.at("ParameterTypeGUID")]] = parameter.at("Value");
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"Power", "0.1W"}, {"Tolerance", "5%"}}), values);
    const std::vector<TRecord> relationships = InBeta("ULB_SourceRelationship");
    ASSERT_EQ(1u, relationships.size());
    EXPECT_EQ(workingGUID, relationships[0].at("DItemRevisionGUID"));
    EXPECT_EQ(item["GUID"], relationships[0].at("MItemGUID"));
    EXPECT_EQ(item["GUID"], relationships[0].at("VItemGUID"));
    EXPECT_EQ("Proposed", relationships[0].at("RelationshipStatus"));

    // The row's link: the base address and RES0001's GUID.
    EXPECT_TRUE(run.Has("clipboard \"https://portal.invalid/record/" + res0001 + "\"")) << run.Text();
    // The report's lines.
    const std::vector<std::string> lines = run.Between("echo report", "echo end-report");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("Unused FPLIB Model : ") != std::string::npos; }))
        << run.Text();
    const std::string parts = Libraries + "/Parts/";
    EXPECT_EQ((std::vector<std::string>{"0 Duplicate DesignItemId: " + parts + "designitems/dup-res0001.DsnItm And : " +
                                            parts + "designitems/RES0001.DsnItm",
                                        "1 Missing Document:" + std::string(32, ' ') + "M-Item: MI-1",
                                        "2 Unused Document : " + parts + "Datasheets/.SVN/y.pdf",
                                        "3 Unused FPLIB Model : " + parts + "PCB Footprints/R0603.FPLIB"}),
              lines);
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(updates, "import/update_repository.png"));

    // Script 2: the same import again proposes nothing and writes nothing.
    THostRun second = Run(ScriptLines({"answer-dialog ok"}) + Import("Import Design Library...", "Parts/Parts.DesignLib", "", ""));
    EXPECT_TRUE(second.Has("dialog mtInformation \"Information\" \"Beta is up to date.\" -> mrOk")) << second.Text();
    const int asked = second.IndexOf("echo no-dialog");
    ASSERT_GE(asked, 0) << second.Text();
    EXPECT_EQ(std::vector<std::string>(), Writes({second.Log.begin() + asked, second.Log.end()})) << second.Text();
}

// The portal signs the user out in the middle of an execution: what ran before is done, every
// update from the one whose request met the signed-out portal on fails with the portal's words,
// nothing is half written; signed in again, the next execution runs exactly the failed ones, and
// the same import then finds Beta up to date.
TEST_F(HostLibraryImport, ThePortalSigningOutDuringAnExecutionFailsTheRestWhichRunAgainAfterSignIn) {
    const size_t s3Before = Server.Log().size();
    THostRun run = Run(ScriptLines({"portal-sign-out-at AddDocumentFolders"}) +
                       Import("Import Design Library...", "Parts/Parts.DesignLib", "TRepositoryUpdateForm",
                              ScriptLines({"answer-dialog yes", "click UpdateRepositoryButton", "pump", "echo executed",
                                     "treelist-dump MainGrid", "echo end-executed", "sign-in", "pump", "echo signed-in",
                                     "click UpdateRepositoryButton", "pump", "echo again", "treelist-dump MainGrid",
                                     "echo end-again", "click RepositoryUpdateForm.CloseButton"})));
    // The session ended at the first folder's request, inside the execution.
    const int signedOut = run.IndexOf("portal SignOut");
    ASSERT_GE(signedOut, 0) << run.Text();
    EXPECT_LT(signedOut, run.IndexOf("echo executed"));
    EXPECT_EQ(0u, run.Log[size_t(signedOut - 1)].find("portal request AddDocumentFolders ")) << run.Text();
    const TUpdateRows executed = ParseUpdateRows(run.Between("echo executed", "echo end-executed"));
    ASSERT_EQ(15u, executed.Updates.size()) << run.Text();
    // "ENABLE | DONE | ACTION | MESSAGE" rows: the action ends where the message begins.
    std::vector<std::string> done;
    std::map<std::string, std::string> failed;
    for (const std::string& row : executed.Updates) {
        const std::string action = row.substr(10, row.rfind(" | ") - 10), message = row.substr(row.rfind(" | ") + 3);
        if (row.rfind("[x] | 3 | ", 0) == 0) done.push_back(action);
        if (row.rfind("[x] | 4 | ", 0) == 0) failed[action.substr(action.rfind('/') + 1)] = message;
    }
    // Before the folders: the removals and the new category.
    std::sort(done.begin(), done.end());
    EXPECT_EQ((std::vector<std::string>{"Chip", "Old", "RES0009 Resistors        22k Made in the panel", "old.pdf"}), done)
        << run.Text();
    // From the first folder on, each fails with the portal's words, or with what its parent's
    // failure left it without.
    const std::string signedOutText = "Not signed in to the portal.";
    EXPECT_EQ((std::map<std::string, std::string>{
                  {Res0001Row, "Failed To Add DItem: " + Res0001Row},
                  {"ds1.pdf", signedOutText},
                  {"SOT23_5.FPLIB", signedOutText},
                  {"Datasheets\\\\.SVN", signedOutText},
                  {"Datasheets\\\\A", signedOutText},
                  {"Datasheets\\\\A\\\\B", "Can't find Document Folder Datasheets\\\\A"},
                  {"PCB Footprints", signedOutText},
                  {"Texas Instruments (Not in Store)", signedOutText},
                  {"MI-1 Texas Instruments              TI-100 (DItem=RES0001 10k)", "Can't find Supplier Texas Instruments "},
                  {"Resistors", signedOutText},
                  {"RES.SYMLIB", "Failed To Update DocumentRevision RES: " + signedOutText}}),
              failed)
        << run.Text();

    // Signed in again, the failed rows run and are done.
    const TUpdateRows again = ParseUpdateRows(run.Between("echo again", "echo end-again"));
    EXPECT_EQ(15, std::count_if(again.Updates.begin(), again.Updates.end(),
                                [](const std::string& r) { return r.rfind("[x] | 3 | ", 0) == 0; }))
        << run.Text();
    const std::vector<std::string> writesAgain = Writes(run.Between("echo signed-in", "echo again"));
    ASSERT_FALSE(writesAgain.empty());
    for (const char* kind : {"AddCategories", "DeleteCategories", "DeleteDItems", "DeleteDocuments"})
        EXPECT_TRUE(std::none_of(writesAgain.begin(), writesAgain.end(),
                                 [&](const std::string& w) { return w.find(std::string(" ") + kind + " ") != std::string::npos; }))
            << kind << " ran again";
    // Every record once: six folders, three documents, one item; the two new files stored once,
    // none for the documents whose records the signed-out portal refused.
    EXPECT_EQ(6u, InBeta("ULB_DocumentFolder").size());
    EXPECT_EQ(3u, InBeta("ULB_DocumentRevision").size());
    EXPECT_EQ(1u, InBeta("ULB_SupplierItem").size());
    EXPECT_EQ(1u, InBeta("ULB_DItemRevision").size());
    const std::vector<std::string> objects = ObjectRequests(s3Before);
    EXPECT_EQ(2, std::count_if(objects.begin(), objects.end(), [](const std::string& r) { return r.rfind("PUT ", 0) == 0; }))
        << ::testing::PrintToString(objects);

    THostRun second = Run(ScriptLines({"answer-dialog ok"}) + Import("Import Design Library...", "Parts/Parts.DesignLib", "", ""));
    EXPECT_TRUE(second.Has("dialog mtInformation \"Information\" \"Beta is up to date.\" -> mrOk")) << second.Text();
}

// In front of the window the import script runs as it does headless: the import button's menu,
// "Update Repository" and the removal question take the script's lines and answers. The window
// runs on SDL's dummy video driver (no display needed) and, where Xvfb is, on an X server.
TEST_F(HostLibraryImport, InFrontOfTheWindowTheMenuTheDialogAndTheQuestionFollowTheScript) {
    const std::string body = ScriptLines({"portal-fail AddDItems denied"}) +
                             Import("Import Design Library...", "Parts/Parts.DesignLib", "TRepositoryUpdateForm",
                                    ScriptLines({"answer-dialog yes", "click UpdateRepositoryButton", "pump", "echo executed",
                                           "treelist-dump MainGrid", "echo end-executed",
                                           "click RepositoryUpdateForm.CloseButton"}));
    struct TWindow {
        const char* Name;
        std::vector<std::string> Wrapper, Environment;
    };
    std::vector<TWindow> windows = {{"dummy video driver", {}, {"SDL_VIDEODRIVER=dummy"}}};
    std::string missing;
    std::unique_ptr<velmora::test::TXvfbServer> xvfb;
    if (velmora::test::HasTools({"Xvfb"}, missing)) {
        xvfb = std::make_unique<velmora::test::TXvfbServer>(Folder, "1024x768x24", velmora::test::TXvfbOptions{.Framebuffer = false});
        ASSERT_FALSE(xvfb->Display().empty()) << "Xvfb did not start: " << xvfb->Log();
        windows.push_back({"Xvfb",
                           {},
                           // No session bus: libdbus, which SDL starts, would launch one otherwise.
                           {xvfb->DisplayVariable(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + Folder.File("no-session-bus")}});
    } else
        std::printf("%s is missing: the script runs on the dummy video driver only\n", missing.c_str());
    for (const TWindow& window : windows) {
        SCOPED_TRACE(window.Name);
        // Each run starts from a store of its own, the fixture's.
        Store = Folder.File("portal-" + std::to_string(&window - windows.data()) + ".db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore("libraryimport", Store, Folder, &Server));
        const THostRun run = RunInWindow(body, window.Wrapper, window.Environment);
        if (run.Errors.find("no window (") != std::string::npos || run.Errors.find("built without SDL2") != std::string::npos)
            GTEST_SKIP() << "the host has no window here: " << run.Errors;
        ASSERT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        EXPECT_TRUE(run.Has("dialog mtConfirmation \"Confirm\" \"3 of the enabled updates delete records that the library "
                            "does not have, with everything that depends on them. Continue?\" -> mrYes"))
            << run.Text();
        const TUpdateRows executed = ParseUpdateRows(run.Between("echo executed", "echo end-executed"));
        EXPECT_EQ(15u, executed.Updates.size()) << run.Text();
        EXPECT_EQ(14, std::count_if(executed.Updates.begin(), executed.Updates.end(),
                                    [](const std::string& r) { return r.rfind("[x] | 3 | ", 0) == 0; }))
            << run.Text();
        EXPECT_FALSE(StoredGUID("ULB_Category", OldCategory));
        EXPECT_FALSE(StoredGUID("ULB_DItem", Res0009));
    }
}

// "View Report" in its fixed-pitch font, over a library whose report names no folder.
TEST_F(HostLibraryImport, ViewReportShowsTheReportLinesInAFixedPitchFont) {
    const std::string library = Libraries + "/Report";
    std::filesystem::create_directories(library + "/DesignItems");
    TTempFolder::Write(library + "/Report.DesignLib", "[Category1]\nName=Resistors\n");
    TTempFolder::Write(library + "/DesignItems/R1.DsnItm",
                       "[Identification]\nDesignItemId=RES0100\nItemType=Resistors\nComment=47k\nDescription=Thin film\n"
                       "[Models]\nSymbol=NOSYM\nModelType0=FPLIB\nModelName0=NOFP\n"
                       "[ManufacturedItems]\nManufacturedItem0=MI-9\n");
    const std::string report = Folder.File("report.png");
    THostRun run = Run(Import("Import Design Library...", "Report/Report.DesignLib", "TRepositoryUpdateForm",
                              ScriptLines({"expect-menu", "rclick MainGrid 400 8", "expect-modal TViewReportForm",
                                     "select menu \"View Report...\"", "echo report", "items ReportRichEdit",
                                     "echo end-report", "png \"" + report + "\" ViewReportForm",
                                     "click ViewReportForm.CloseButton", "click RepositoryUpdateForm.CloseButton"})));
    EXPECT_EQ((std::vector<std::string>{
                  "0 Missing FPLIB: NOFP" + std::string(26, ' ') + " D-Item: RES0100 Thin film",
                  "1 Missing SYMLIB: NOSYM" + std::string(25, ' ') + " D-Item: RES0100 Thin film",
                  "2 Missing M-Item: MI-9 From D-Item: RES0100 Thin film"}),
              run.Between("echo report", "echo end-report"))
        << run.Text();
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(report, "import/view_report.png"));
}

// A library file the import cannot read (UTF-16 text, larger than any library, empty) shows why
// and stops there: no comparison, no "Update Repository", nothing proposed to remove, and Beta's
// store not touched. Compared, each would read as a library without records and propose to
// remove every record of Beta's categories.
TEST_F(HostLibraryImport, AnUnreadableLibraryShowsWhyAndProposesNothing) {
    struct TCase {
        const char* File;
        std::string Why;
    };
    const std::string bad = Libraries + "/Bad";
    std::filesystem::create_directories(bad + "/DesignItems");
    // The item beside them is not read either.
    TTempFolder::Write(bad + "/DesignItems/R.DsnItm", "[Identification]\nDesignItemId=RES0042\nItemType=Resistors\n");
    TTempFolder::Write(bad + "/Utf16.DesignLib", std::string("\xFF\xFE[\0C\0a\0t\0]\0", 12));
    {
        std::ofstream large(bad + "/Large.DesignLib");
        large << "[Category1]\nName=Resistors\n";
    }
    // 70 MB without writing them: the file is sparse.
    std::filesystem::resize_file(bad + "/Large.DesignLib", 70000000);
    TTempFolder::Write(bad + "/Empty.DesignLib", "");
    // Opened as a file, a FIFO would hold the host until something wrote to it.
    ASSERT_EQ(0, ::mkfifo((bad + "/Fifo.DesignLib").c_str(), 0600));
    const TCase cases[] = {
        {"Utf16.DesignLib", "is UTF-16 text, not the 8-bit or UTF-8 text of a library file"},
        {"Large.DesignLib", "is too large (70000000 bytes; at most 64 MiB)"},
        {"Empty.DesignLib", "holds no section"},
        {"Fifo.DesignLib", "is not a file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const std::string before = TTempFolder::Read(Store);
        ASSERT_FALSE(before.empty());
        THostRun run = Run(ScriptLines({"answer-dialog ok"}) + Import("Import Design Library...", std::string("Bad/") + c.File, "", ""));
        EXPECT_TRUE(run.Has("dialog mtError \"Error\" \"The design library cannot be read: \\\"" + bad + "/" + c.File +
                            "\\\" " + c.Why + "\" -> mrOk"))
            << run.Text();
        EXPECT_TRUE(run.Starting("dialog mtInformation").empty()) << run.Text();
        // "Update Repository" never opened: no script line drives it, so it would fail the run.
        const int asked = run.IndexOf("echo no-dialog");
        ASSERT_GE(asked, 0) << run.Text();
        EXPECT_EQ(std::vector<std::string>(), Writes({run.Log.begin() + asked, run.Log.end()})) << run.Text();
        EXPECT_TRUE(before == TTempFolder::Read(Store)) << "the store changed";
    }
}

// A link in the library is not followed, and what it stands for is unknown: a design item file
// linked to shared storage is still that item, a linked designitems folder holds every item.
// Each link is named in the report, no removal is proposed (RES0009 of Beta, which the library
// lacks, would be), and closing the dialog leaves the store as it was, byte for byte. The links
// and what they point to are all in the test's own folder.
TEST_F(HostLibraryImport, ALinkInTheLibraryIsReportedAndNoRemovalIsProposed) {
    struct TCase {
        const char* What;
        std::string Link;  // relative to the library's folder
    };
    const TCase cases[] = {{"a linked item file", "designitems/RES0009.DsnItm"}, {"a linked item folder", "designitems"}};
    const std::string shared = Folder.File("shared");
    std::filesystem::create_directories(shared);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string library = Libraries + "/Link" + std::to_string(&c - cases);
        std::filesystem::copy(Libraries + "/Parts", library, std::filesystem::copy_options::recursive);
        const std::string link = library + "/" + c.Link;
        if (std::filesystem::is_directory(link)) {
            const std::string moved = shared + "/items" + std::to_string(&c - cases);
            std::filesystem::rename(link, moved);
            std::filesystem::create_symlink(moved, link);
        } else {
            const std::string target = shared + "/RES0009.DsnItm";
            TTempFolder::Write(target, "[Identification]\nDesignItemId=RES0009\nItemType=Resistors\nComment=22k\n");
            std::filesystem::create_symlink(target, link);
        }
        const std::string before = TTempFolder::Read(Store);
        ASSERT_FALSE(before.empty());
        THostRun run = Run(Import("Import Design Library...", "Link" + std::to_string(&c - cases) + "/Parts.DesignLib",
                                  "TRepositoryUpdateForm",
                                  ScriptLines({"echo proposed", "treelist-dump MainGrid", "echo end-proposed",
                                               "expect-menu", "rclick MainGrid 400 8", "expect-modal TViewReportForm",
                                               "select menu \"View Report...\"", "echo report", "items ReportRichEdit",
                                               "echo end-report", "click ViewReportForm.CloseButton",
                                               "click RepositoryUpdateForm.CloseButton"})));
        const std::vector<std::string> report = run.Between("echo report", "echo end-report");
        const auto reported = [&](const std::string& Line) {
            return std::any_of(report.begin(), report.end(), [&](const std::string& l) {
                return l.size() >= Line.size() && l.compare(l.size() - Line.size(), Line.size(), Line) == 0;
            });
        };
        EXPECT_TRUE(reported("Not Read: " + link + " (a symbolic link, not followed)")) << run.Text();
        EXPECT_TRUE(reported("No Removals Proposed: 1 file or folder of the library could not be read")) << run.Text();
        const TUpdateRows proposed = ParseUpdateRows(run.Between("echo proposed", "echo end-proposed"));
        ASSERT_FALSE(proposed.Kinds.empty()) << run.Text();
        for (const std::string& kind : proposed.Kinds) EXPECT_NE(0u, kind.rfind("Remove ", 0)) << kind;
        EXPECT_TRUE(before == TTempFolder::Read(Store)) << "the store changed";
        EXPECT_TRUE(StoredGUID("ULB_DItem", Res0009));
    }
}

// A supplier item is made once: an update whose document link failed, run again, links the
// supplier item it made; two design items of one run that link one manufactured item share it.
TEST_F(HostLibraryImport, ASupplierItemIsMadeOnceWhenItsLinkFailedOrTwoItemsLinkIt) {
    THostRun run = Run(ScriptLines({"portal-fail AddSupplierItemDocuments denied"}) +
                       Import("Import Design Library...", "Parts/Parts.DesignLib", "TRepositoryUpdateForm",
                              ScriptLines({"answer-dialog yes", "click UpdateRepositoryButton", "pump", "echo executed",
                                     "treelist-dump MainGrid", "echo end-executed", "portal-fail off",
                                     "click UpdateRepositoryButton", "pump", "echo again", "treelist-dump MainGrid",
                                     "echo end-again", "click RepositoryUpdateForm.CloseButton"})));
    const std::string mitem = "MI-1 Texas Instruments              TI-100 (DItem=RES0001 10k)";
    const TUpdateRows executed = ParseUpdateRows(run.Between("echo executed", "echo end-executed"));
    EXPECT_EQ(1, std::count_if(executed.Updates.begin(), executed.Updates.end(), [&](const std::string& r) {
                  return r.rfind("[x] | 4 | " + mitem + " | Failed to add Supplier Item Document for ", 0) == 0;
              }))
        << run.Text();
    const TUpdateRows again = ParseUpdateRows(run.Between("echo again", "echo end-again"));
    EXPECT_EQ(15, std::count_if(again.Updates.begin(), again.Updates.end(),
                                [](const std::string& r) { return r.rfind("[x] | 3 | ", 0) == 0; }))
        << run.Text();
    const std::vector<TRecord> items = InBeta("ULB_SupplierItem");
    ASSERT_EQ(1u, items.size());
    const std::vector<TRecord> links = InBeta("ULB_SupplierItemDocument");
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(items[0].at("GUID"), links[0].at("SupplierItemGUID"));
    const std::vector<TRecord> relationships = InBeta("ULB_SourceRelationship");
    ASSERT_EQ(1u, relationships.size());
    EXPECT_EQ(items[0].at("GUID"), relationships[0].at("MItemGUID"));

    // Two design items of a library of their own, both linking MI-2, into Gamma.
    const std::string twice = Libraries + "/Twice";
    for (const char* folder : {"DesignItems", "ManufacturedItems"}) std::filesystem::create_directories(twice + "/" + folder);
    TTempFolder::Write(twice + "/Twice.DesignLib", "[Category1]\nName=Power Control\n");
    for (const char* id : {"PC0101", "PC0102"})
        TTempFolder::Write(twice + "/DesignItems/" + id + ".DsnItm",
                           std::string("[Identification]\nDesignItemId=") + id +
                               "\nItemType=Power Control\nComment=Driver\n[ManufacturedItems]\nManufacturedItem0=MI-2\n");
    TTempFolder::Write(twice + "/ManufacturedItems/MI-2.MfcItm",
                       "[Identification]\nManufacturedItemId=MI-2\nManufacturer=TI\nManufacturerItemId=TI-200\n");
    THostRun second = Run(ScriptLines({"select WorkspaceCombo Gamma", "pump"}) +
                          Import("Import Design Library...", "Twice/Twice.DesignLib", "TRepositoryUpdateForm",
                                 ScriptLines({"answer-dialog yes", "click UpdateRepositoryButton", "pump", "echo executed",
                                        "treelist-dump MainGrid", "echo end-executed",
                                        "click RepositoryUpdateForm.CloseButton"})));
    const TUpdateRows rows = ParseUpdateRows(second.Between("echo executed", "echo end-executed"));
    // Proposed once per link, as the comparison does; both done.
    EXPECT_EQ(2, std::count_if(rows.Updates.begin(), rows.Updates.end(), [](const std::string& r) {
                  return r.rfind("[x] | 3 | MI-2 ", 0) == 0;
              }))
        << second.Text();
    // Each row names the last design item that links it.
    EXPECT_EQ(2, std::count_if(rows.Updates.begin(), rows.Updates.end(), [](const std::string& r) {
                  return r.rfind("[x] | 3 | MI-2 ", 0) == 0 && r.find(" TI-200 (DItem=PC0102 Driver) | ") != std::string::npos;
              }))
        << second.Text();
    std::vector<TRecord> gammaItems;
    for (const TRecord& item : Records("ULB_SupplierItem"))
        if (item.at("OwnerWorkspaceGUID") == GammaGUID) gammaItems.push_back(item);
    ASSERT_EQ(1u, gammaItems.size()) << second.Text();
    EXPECT_EQ("MI-2", gammaItems[0].at("MItemID"));
    int related = 0;
    for (const TRecord& relationship : Records("ULB_SourceRelationship"))
        if (relationship.at("OwnerWorkspaceGUID") == GammaGUID) {
            EXPECT_EQ(gammaItems[0].at("GUID"), relationship.at("MItemGUID"));
            ++related;
        }
    EXPECT_EQ(2, related);
}

// Script 3: device sheets into Gamma.
TEST_F(HostLibraryImport, DeviceSheetsBecomeDesignItemsOfTheirFoldersCategories) {
    THostRun run = Run(ScriptLines({"select WorkspaceCombo Gamma", "pump"}) +
                       Import("Import Device Sheets...", "Sheets/Sheets.DesignLib", "TRepositoryUpdateForm",
                              ScriptLines({"click UpdateRepositoryButton", "pump", "echo report",
                                     "expect-menu", "rclick MainGrid 400 8", "expect-modal TViewReportForm",
                                     "select menu \"View Report...\"", "items ReportRichEdit",
                                     "click ViewReportForm.CloseButton", "echo end-report",
                                     "echo items-before", "items Grid_DItems", "echo end-items-before",
                                     "click RepositoryUpdateForm.CloseButton", "pump", "echo items",
                                     "items Grid_DItems", "echo end-items"})));
    // The D-Items tab shows what the import wrote as soon as the dialog closes.
    const auto madeHere = [](const std::vector<std::string>& Rows) {
        return std::count_if(Rows.begin(), Rows.end(), [](const std::string& Row) {
            return Row.find("PC0001-W") != std::string::npos || Row.find("CS0001-W") != std::string::npos;
        });
    };
    EXPECT_EQ(0, madeHere(run.Between("echo items-before", "echo end-items-before"))) << run.Text();
    EXPECT_EQ(1, madeHere(run.Between("echo items", "echo end-items"))) << run.Text();
    const std::string revisions = Dump("ULB_DItemRevision");
    for (const auto& [id, comment] : {std::pair{"PC0001-W", "Motor"}, std::pair{"CS0001-W", "Bus"}}) {
        const size_t at = revisions.find(std::string("<FullItemId>") + id + "</FullItemId>");
        ASSERT_NE(std::string::npos, at) << id << run.Text();
        const size_t end = revisions.find("</ULB_DItemRevision>", at);
        EXPECT_EQ(comment, Field(revisions.substr(at, end - at), "Comment"));
    }
    // PC0001-W links the sheet and its harness.
    const std::string documents = Dump("ULB_DocumentRevision");
    std::vector<std::string> linked;
    const std::string links = Dump("ULB_DItemDocument");
    size_t gammaLinks = 0;
    for (size_t at = links.find("<OwnerWorkspaceGUID>" + GammaGUID); at != std::string::npos;
         at = links.find("<OwnerWorkspaceGUID>" + GammaGUID, at + 1))
        ++gammaLinks;
    EXPECT_EQ(3u, gammaLinks) << links;
    for (const char* name : {"Motor.SCHSHEET", "Motor.Harness", "Bus.SCHSHEET"})
        EXPECT_NE(std::string::npos, documents.find(std::string("<Filename>") + name + "</Filename>")) << name;
    const std::vector<std::string> report = run.Between("echo report", "echo end-report");
    EXPECT_TRUE(std::any_of(report.begin(), report.end(),
                            [](const std::string& l) { return l.find("Missing Category: Misc") != std::string::npos; }))
        << run.Text();
}

}  // namespace
