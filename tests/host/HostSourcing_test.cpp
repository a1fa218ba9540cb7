// The Sourcing and Inventory tabs end to end: velmora-host headless over the sourcing fixture
// store with its files on the local S3 server, the workspace Beta focused and prices in US
// dollars, driven by scripts as a user would: the lists and pages of PN-1 with the supplier's
// page, the quote edited with its breaks kept exact, a failed add of breaks, new suppliers, items
// and quotes, parts dragged from the host's part list, the refused deletes, and the inventory's
// locations, transit and deletes.
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/SourcingFixture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
namespace sfx = velmora::test::sourcing;

// Acme's page of a part, as the host's supplier manager gives it.
const char* const Suppliers =
    "[Supplier Acme]\n"
    "Available=1\n"
    "Currency=EUR\n"
    "Page=<html><body><h1>Acme</h1><p>Part {PART}: in stock</p></body></html>\n";

using velmora::test::ScriptLines;

class HostSourcing : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(sfx::StoreName, Store, Folder, &Server));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini",
                           std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + sfx::Beta +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + sfx::Beta +
                               "\r\nPreferredCurrency=USD\r\nProductionQuantity=1\r\n");
        TTempFolder::Write(Folder.File("suppliers.ini"), Suppliers);
    }
    // The panel is 1,000 pixels wide unless Dock says otherwise.
    THostRun Run(const std::string& Body, int Exit = 0, const std::string& Dock = "dock-width 1000\n") {
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        const std::string script = "registry " + settings + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" +
                                   "registry " + settings + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" +
                                   "portal-store \"" + Store + "\"\n" + "supplier-file \"" + Folder.File("suppliers.ini") +
                                   "\"\nstart\n" + Dock + "sign-in\npump\n" + Body;
        THostRun run = Runner.Run(script, {"--options-folder", Options});
        EXPECT_EQ(Exit, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    std::string Dump(const std::string& Kind) {
        const velmora::test::TProgramRun dump =
            velmora::test::RunProgram("velmora-portal", {"--store", Store, "dump", Kind}, Folder);
        EXPECT_EQ(0, dump.Exit) << dump.Err;
        return dump.Out;
    }
    // The record of a dump that holds Field.
    static std::string Record(const std::string& Dumped, const std::string& Field) {
        const size_t at = Dumped.find(Field);
        if (at == std::string::npos) return {};
        const size_t begin = Dumped.rfind("<ULB_", at), end = Dumped.find("</ULB_", at);
        return Dumped.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    // The temporary files of the host's user, by name.
    std::vector<std::string> TemporaryFiles(const std::string& Extension) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Runner.Root().Path()))
            if (entry.is_regular_file() && entry.path().extension() == Extension) names.push_back(entry.path().string());
        return names;
    }

    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

// The Sourcing tab with Acme's PN-1 clicked, its supplier page in.
// The S3 server checks request times, so the clock takes the real date before the picture is
// fetched.
const std::string PN1Clicked = ScriptLines({"clock-date real", "select TopLevelTabs Sourcing", "pump", "treelist-click Grid_Suppliers Suppliers=Acme",
                                      "treelist-click Grid_SupplierItems \"Part Number=PN-1\"", "pump 1000"});

TEST_F(HostSourcing, PN1ShowsItsPricesPageAndPictureAndAnEditedQuoteKeepsItsBreaksExact) {
    const std::string tab = Folder.File("sourcing.png"), info = Folder.File("info.png"),
                      quote = Folder.File("quote.png");
    THostRun run = Run(PN1Clicked + ScriptLines({
        "echo pricing", "treelist-dump Grid_Pricing", "echo end-pricing",
        "png \"" + tab + "\"",
        "select PageControl_Details \"Supplier Info\"", "pump", "png \"" + info + "\"",
        "select PageControl_Details Pricing", "pump",
        "portal-log on",
        "treelist-click Grid_Pricing 0",
        "expect-menu", "rclick Grid_Pricing 60 28", "expect-modal TEditQuoteDialog", "select menu \"Edit Quote...\"",
        "treelist-click Grid_PriceBreaks \"Minimum Quantity=1000\" \"Lead Time\"",
        "key Ctrl+A", "type 21", "key Enter",
        "png \"" + quote + "\" EditQuoteDialog",
        "click Button_OK", "pump", "echo edited", "stop"}));
    const std::vector<std::string> pricing = run.Between("echo pricing", "echo end-pricing");
    std::string prices;
    for (const std::string& line : pricing) prices += line + "\n";
    EXPECT_NE(std::string::npos, prices.find("\"13.59\"")) << prices;
    EXPECT_NE(std::string::npos, prices.find("\"0.00\"")) << prices;
    EXPECT_TRUE(run.Has("supplier RequestQuotes \"Acme\" \"PN-1\" 22")) << run.Text();
    // Update, add the two new breaks, then delete the two old ones.
    const std::vector<std::string> requests = run.Starting("portal request");
    std::vector<std::string> writes;
    for (const std::string& request : requests)
        if (request.find("Quote") != std::string::npos) writes.push_back(request);
    ASSERT_EQ(3u, writes.size()) << run.Text();
    EXPECT_EQ(std::string("portal request UpdateQuotes ") + sfx::AcmeQuote, writes[0]);
    EXPECT_TRUE(std::regex_match(writes[1], std::regex("portal request AddQuoteItems \\S* \\S*"))) << writes[1];
    EXPECT_EQ(std::string("portal request DeleteQuoteItems ") + sfx::BreakAt1 + " " + sfx::BreakAt1000, writes[2]);
    const std::string items = Dump("ULB_QuoteItem");
    EXPECT_NE(std::string::npos, items.find("<Price>12.5</Price>")) << items;
    EXPECT_NE(std::string::npos, items.find("<Price>0.0045</Price>")) << items;
    EXPECT_NE(std::string::npos, items.find("<LeadTime>21</LeadTime>")) << items;
    EXPECT_EQ(std::string::npos, items.find(sfx::BreakAt1000)) << items;
    // The supplier page went with the panel.
    EXPECT_TRUE(TemporaryFiles(".htm").empty());
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(tab, "panel/sourcing_tab.png"));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(info, "panel/sourcing_supplier_info.png"));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(quote, "panel/sourcing_quote_dialog.png"));
}

// A menu command of a tree list: the menu opened on the row at Y and the command chosen, with a
// modal form of Dialog expected from it (none when empty).
std::string Command(const std::string& Tree, const std::string& At, const std::string& Caption,
                    const std::string& Dialog = {}) {
    return ScriptLines({"expect-menu", "rclick " + Tree + " " + At}) + (Dialog.empty() ? "" : "expect-modal " + Dialog + "\n") +
           "select menu \"" + Caption + "\"\n";
}

// A cell of the quote dialog's grid typed anew.
std::string BreakCell(int Row, const std::string& Column, const std::string& Text) {
    return ScriptLines({"treelist-click Grid_PriceBreaks " + std::to_string(Row) + " \"" + Column + "\"", "key Ctrl+A",
                  "type \"" + Text + "\"", "key Enter"});
}

// At the dock's own width: the part numbers and revision IDs whole, the pages' header labels
// readable on their dark band, and the focused rows selected.
TEST_F(HostSourcing, AtTheDocksOwnWidthTheIdsAndHeadersReadAndTheFocusedRowsShowTheirSelection) {
    const std::string documents = Folder.File("documents.png"), pricing = Folder.File("pricing.png");
    THostRun run = Run(PN1Clicked + ScriptLines({"treelist-click Grid_DocumentRevisions Title=pn1.png", "pump",
                                           // The active tab's text colour.
                                           "check SourcingManagerFrame.Label_SupportingDocuments Font.Color 14788742", 
                                           "png \"" + documents + "\"",
                                           "select PageControl_Details Pricing", "pump",
                                           "treelist-click Grid_Pricing 0", "pump", "png \"" + pricing + "\"",
                                           "stop"}),
                       0, "");
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(documents, "panel/sourcing_own_width.png")) << run.Text();
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(pricing, "panel/sourcing_own_width_pricing.png")) << run.Text();
}

// The host hands the module its user-interface font, Tahoma 8 pt, the font the dialogs were laid
// out in, and a dialog and its captions take it.
TEST_F(HostSourcing, ADialogTakesTheHostsUserInterfaceFont) {
    Run(PN1Clicked + Command("Grid_SupplierItems", "200 200", "Add Supplier Item...", "TEditSupplierItemDialog") +
        ScriptLines({"check EditSupplierItemDialog Font.Name Tahoma", "check EditSupplierItemDialog Font.Size 8",
                     "check Label_SupplierPartNumber Font.Name Tahoma", "check Label_SupplierPartNumber Font.Size 8",
                     "click Button_Cancel", "pump", "stop"}));
}

TEST_F(HostSourcing, FailuresAreShownNewRecordsStoredPartsDroppedAndNamedRecordsKept) {
    THostRun run = Run(PN1Clicked + ScriptLines({"select PageControl_Details Pricing", "pump", "portal-log on",
                                           // The new breaks are refused: the edit ends and the old ones stay.
                                           "portal-fail AddQuoteItems denied", "treelist-click Grid_Pricing 0"}) +
                       Command("Grid_Pricing", "60 28", "Edit Quote...", "TEditQuoteDialog") +
                       ScriptLines({"answer-dialog ok", "click Button_OK", "pump", "portal-fail off", "echo failed"}) +
                       // Zeta, its item PN-2 with RoHS, and a quote whose first break is refused.
                       Command("Grid_Suppliers", "60 200", "Add Supplier...", "TEditSupplierDialog") +
                       ScriptLines({"type Edit_Name Zeta", "click Button_OK", "pump", "echo zeta"}) +
                       Command("Grid_SupplierItems", "200 200", "Add Supplier Item...", "TEditSupplierItemDialog") +
                       ScriptLines({"type Edit_SupplierPartNumber PN-2", "click CheckBox_RoHS", "click Button_OK", "pump",
                              "treelist-click Grid_SupplierItems \"Part Number=PN-2\"", "echo pn-2",
                              "treelist-dump Grid_SupplierItems", "echo end-pn-2"}) +
                       Command("Grid_Pricing", "60 100", "Add Quote...", "TEditQuoteDialog") +
                       ScriptLines({"click Button_Add"}) + BreakCell(0, "Price", "abc") +
                       ScriptLines({"answer-dialog ok", "click Button_OK", "echo refused"}) + BreakCell(0, "Price", "2.5") +
                       BreakCell(0, "Minimum Quantity", "10") + ScriptLines({"click Button_OK", "pump", "echo quoted",
                       "treelist-dump Grid_Pricing", "echo end-quoted",
                       // Two parts dragged over Zeta's items and dropped.
                       "part-list add LM358 \"RoHS compliant\" \"Dual op amp\"", "part-list add NE555 \"\" Timer",
                       "move Grid_SupplierItems 300 150", "drag in", "drag over", "drag down", "drag out", "pump",
                       "echo dropped", "stop"}));
    // The failure under the command's caption, with the portal's words; the breaks kept.
    EXPECT_TRUE(run.Has("dialog mtError \"Error Editing Quote\" \"denied\" -> mrOk")) << run.Text();
    const std::vector<std::string> failed = run.Between("portal-log on", "echo failed");
    for (const std::string& line : failed) EXPECT_EQ(std::string::npos, line.find("DeleteQuoteItems")) << line;
    EXPECT_TRUE(run.Has("dialog mtInformation \"Information\" \"Please enter a valid minimum quantity, lead time and "
                        "price in row 1.\" -> mrOk"))
        << run.Text();
    EXPECT_TRUE(run.Has("drag cursor multiple-drag-copy")) << run.Text();
    // One add for the two dropped parts.
    const std::vector<std::string> drop = run.Between("echo quoted", "echo dropped");
    int adds = 0;
    for (const std::string& line : drop)
        if (line.rfind("portal request AddSupplierItems", 0) == 0) ++adds;
    EXPECT_EQ(1, adds) << run.Text();

    // PN-2 listed with RoHS, its quote of 2.50 from 10 pieces.
    std::string pn2;
    for (const std::string& line : run.Between("echo pn-2", "echo end-pn-2")) pn2 += line + "\n";
    EXPECT_TRUE(std::regex_search(pn2, std::regex("image 182.*\"PN-2\" \\| \"\" \\| <3>"))) << pn2;
    std::string quoted;
    for (const std::string& line : run.Between("echo quoted", "echo end-quoted")) quoted += line + "\n";
    EXPECT_NE(std::string::npos, quoted.find("\"10\" | \"0\" | \"2.50\"")) << quoted;

    // PN-2 stored with RoHS for Zeta, its quote's one break of 2.5 US dollars from 10 pieces.
    std::string items = Dump("ULB_SupplierItem");
    const std::string pn2Record = Record(items, "<SupplierPartNo>PN-2</SupplierPartNo>");
    EXPECT_NE(std::string::npos, pn2Record.find("<ROHS>true</ROHS>")) << pn2Record;
    std::smatch guid;
    ASSERT_TRUE(std::regex_search(pn2Record, guid, std::regex("<GUID>([^<]+)</GUID>"))) << items;
    const std::string pn2GUID = guid[1];
    const std::string zeta = Record(Dump("ULB_Supplier"), "<SupplierName>Zeta</SupplierName>");
    ASSERT_TRUE(std::regex_search(zeta, guid, std::regex("<GUID>([^<]+)</GUID>"))) << zeta;
    EXPECT_NE(std::string::npos, pn2Record.find("<SupplierGUID>" + guid[1].str() + "</SupplierGUID>")) << pn2Record;
    const std::string quoteItem = Record(Dump("ULB_QuoteItem"), "<Price>2.5</Price>");
    EXPECT_NE(std::string::npos, quoteItem.find("<SupplierItemGUID>" + pn2GUID + "</SupplierItemGUID>")) << quoteItem;
    EXPECT_NE(std::string::npos, quoteItem.find("<MinimumQuantity>10</MinimumQuantity>")) << quoteItem;
    EXPECT_NE(std::string::npos, quoteItem.find("<CurrencyCode>USD</CurrencyCode>")) << quoteItem;
    ASSERT_TRUE(std::regex_search(quoteItem, guid, std::regex("<QuoteGUID>([^<]+)</QuoteGUID>"))) << quoteItem;
    const std::string pn2QuoteGUID = guid[1];
    EXPECT_FALSE(Record(Dump("ULB_Quote"), "<GUID>" + pn2QuoteGUID + "</GUID>").empty());

    struct Dropped {
        const char* Part;
        const char* RoHS;
    } const dropped[] = {{"LM358", "<ROHS>true</ROHS>"}, {"NE555", "<ROHS>false</ROHS>"}};
    for (const Dropped& d : dropped) {
        SCOPED_TRACE(d.Part);
        const std::string record = Record(items, std::string("<SupplierPartNo>") + d.Part + "</SupplierPartNo>");
        EXPECT_NE(std::string::npos, record.find(d.RoHS)) << record;
        EXPECT_NE(std::string::npos, record.find("<ProcurementKind>Off-the-shelf (OTS)</ProcurementKind>")) << record;
        EXPECT_NE(std::string::npos, record.find("<ItemKind>Part</ItemKind>")) << record;
        EXPECT_NE(std::string::npos, record.find("<UnitsPerItem>1</UnitsPerItem>")) << record;
    }
    EXPECT_TRUE(run.Has("echo dropped")) << run.Text();

    // Acme and PN-1 are still named; PN-2 goes with its break. The host starts again on the store
    // the first run left.
    run = Run(PN1Clicked + ScriptLines({"treelist-click Grid_Suppliers Suppliers=Acme", "answer-dialog ok"}) +
              Command("Grid_Suppliers", "60 28", "Delete Supplier...") +
              ScriptLines({"pump", "treelist-click Grid_SupplierItems \"Part Number=PN-1\"", "answer-dialog ok"}) +
              Command("Grid_SupplierItems", "100 46", "Delete Supplier Item...") +
              ScriptLines({"pump", "treelist-click Grid_Suppliers Suppliers=Zeta",
                     "treelist-click Grid_SupplierItems \"Part Number=PN-2\"", "answer-dialog yes"}) +
              // Zeta's items by part number: LM358, NE555, PN-2 (the third row, 19 pixels each).
              Command("Grid_SupplierItems", "100 84", "Delete Supplier Item...", "TTransactionProgressForm") +
              ScriptLines({"pump 2000", "pump", "echo deleted", "stop"}));
    EXPECT_TRUE(run.Has("dialog mtError \"Error Deleting Supplier\" \"The supplier \\\"Acme\\\" cannot be deleted: 3 "
                        "records still refer to it.\" -> mrOk") ||
                run.Text().find("cannot be deleted: 3 records still refer to it.") != std::string::npos)
        << run.Text();
    EXPECT_NE(std::string::npos, run.Text().find("The supplier item \\\"PN-1\\\" cannot be deleted")) << run.Text();
    items = Dump("ULB_SupplierItem");
    EXPECT_NE(std::string::npos, items.find("<SupplierPartNo>LM358</SupplierPartNo>")) << items;
    EXPECT_NE(std::string::npos, items.find("<SupplierPartNo>NE555</SupplierPartNo>")) << items;
    EXPECT_EQ(std::string::npos, items.find("<SupplierPartNo>PN-2</SupplierPartNo>")) << items;
    EXPECT_EQ(std::string::npos, items.find(pn2GUID)) << items;
    EXPECT_NE(std::string::npos, items.find("<SupplierPartNo>PN-1</SupplierPartNo>")) << items;
    EXPECT_NE(std::string::npos, Dump("ULB_Supplier").find("<SupplierName>Zeta</SupplierName>"));
    const std::string breaks = Dump("ULB_QuoteItem");
    EXPECT_NE(std::string::npos, breaks.find(sfx::BreakAt1)) << breaks;
    EXPECT_NE(std::string::npos, breaks.find(sfx::BreakAt1000)) << breaks;
    EXPECT_EQ(std::string::npos, breaks.find("<Price>2.5</Price>")) << breaks;
    EXPECT_EQ(std::string::npos, breaks.find(pn2GUID)) << breaks;
    EXPECT_TRUE(run.Has("echo deleted")) << run.Text();
}

// Noon of 2030-06-01 in the test's (and the host's) time zone, in UTC, as the store writes it.
std::string NoonInUtc() {
    std::tm local{};
    local.tm_year = 2030 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 1;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

TEST_F(HostSourcing, InventoryAddsAnItemInTransitDeletesThreeAtRestAndKeepsALocationStillNamed) {
    const std::string png = Folder.File("inventory.png");
    THostRun run = Run(
        ScriptLines({"select TopLevelTabs Inventory", "pump"}) +
        Command("Grid_Locations", "60 200", "Add Location...", "TEditLocationDialog") +
        ScriptLines({"check Edit_Name Text \"New Location (3)\"", "click Button_Cancel", "pump",
               "treelist-click Grid_Locations Locations=A", "portal-log on"}) +
        Command("Grid_InventoryItems", "200 250", "Add Inventory Item...", "TEditInventoryItemDialog") +
        ScriptLines({"expect-modal TBrowseForDItemRevisionForm", "click Edit_DItemRevision 212 10",
               "treelist-click DItemRevisionsGrid 0", "click OKButton", "check Edit_DItemRevision Text RES0001-A",
               "select Combo_Location_Next B", "focus Edit_ExpectedAtNextDate", "key Ctrl+A", "type 2030-06-01",
               "key Tab", "focus Edit_ExpectedAtNextTime", "key Ctrl+A", "type 12:00", "key Tab",
               "click Button_OK", "pump", "echo added",
               "treelist-click Grid_Locations Locations=B", "click RadioButton_InTransitTo", "pump",
               "echo transit", "treelist-dump Grid_InventoryItems", "echo end-transit", "png \"" + png + "\"",
               "click RadioButton_AtLocation", "treelist-click Grid_Locations Locations=A",
               "treelist-click Grid_InventoryItems 0 Description", "keydown Shift", "treelist-click Grid_InventoryItems 2 Description",
               "keyup Shift", "answer-dialog yes"}) +
        Command("Grid_InventoryItems", "200 46", "Delete Inventory Item...") +
        ScriptLines({"pump", "echo deleted", "answer-dialog ok"}) +
        Command("Grid_Locations", "30 28", "Delete Location...") + ScriptLines({"pump", "stop"}));
    // The new item: at A, bound for B at noon local time, stored in UTC.
    const std::string items = Dump("ULB_InventoryItem");
    const std::string added = Record(items, "<ExpectedAtNext>" + NoonInUtc());
    ASSERT_FALSE(added.empty()) << items;
    EXPECT_NE(std::string::npos, added.find(std::string("<LocationGUID_Now>") + sfx::LocationA)) << added;
    EXPECT_NE(std::string::npos, added.find(std::string("<LocationGUID_Next>") + sfx::LocationB)) << added;
    EXPECT_NE(std::string::npos, added.find(std::string("<DItemRevisionGUID>") + sfx::RES0001_A)) << added;
    // Listed under B's "In transit to Location" beside the one that was on its way already.
    const std::vector<std::string> transit = run.Between("echo transit", "echo end-transit");
    int rows = 0;
    for (const std::string& line : transit)
        if (line.rfind("row ", 0) == 0) ++rows;
    EXPECT_EQ(2, rows) << run.Text();
    // One question for the three, one request naming them.
    EXPECT_TRUE(run.Has("dialog mtConfirmation \"Confirm\" \"Are you sure you want to delete these inventory items?\" "
                        "-> mrYes"))
        << run.Text();
    const std::vector<std::string> deletes = run.Starting("portal request DeleteInventoryItems");
    ASSERT_EQ(1u, deletes.size()) << run.Text();
    for (const char* guid : {sfx::AtA1, sfx::AtA2, sfx::AtA3}) EXPECT_NE(std::string::npos, deletes[0].find(guid));
    for (const char* guid : {sfx::AtA1, sfx::AtA2, sfx::AtA3}) EXPECT_EQ(std::string::npos, items.find(guid));
    EXPECT_NE(std::string::npos, run.Text().find("The location \\\"A\\\" cannot be deleted: 2 records still refer to it."))
        << run.Text();
    EXPECT_TRUE(run.Starting("portal request DeleteLocations").empty());
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(png, "panel/inventory_tab.png"));
}

}  // namespace
