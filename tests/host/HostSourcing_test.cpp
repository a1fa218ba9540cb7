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

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
namespace fx = velmora::test::sourcing;

// Acme's page of a part, as the host's supplier manager gives it.
const char* const Suppliers =
    "[Supplier Acme]\n"
    "Available=1\n"
    "Currency=EUR\n"
    "Page=<html><body><h1>Acme</h1><p>Part {PART}: in stock</p></body></html>\n";

std::string Lines(std::initializer_list<std::string> lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return script;
}

class HostSourcing : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(fx::StoreName, Store, Folder, &Server));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini",
                           std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + fx::Beta +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + fx::Beta +
                               "\r\nPreferredCurrency=USD\r\nProductionQuantity=1\r\n");
        TTempFolder::Write(Folder.File("suppliers.ini"), Suppliers);
    }
    THostRun Run(const std::string& Body, int Exit = 0) {
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        const std::string script = "registry " + settings + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" +
                                   "registry " + settings + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" +
                                   "portal-store \"" + Store + "\"\n" + "supplier-file \"" + Folder.File("suppliers.ini") +
                                   "\"\nstart\ndock-width 1000\nsign-in\npump\n" + Body;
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
const std::string PN1Clicked = Lines({"clock-date real", "select TopLevelTabs Sourcing", "pump", "treelist-click Grid_Suppliers Suppliers=Acme",
                                      "treelist-click Grid_SupplierItems \"Part Number=PN-1\"", "pump 1000"});

TEST_F(HostSourcing, PN1ShowsItsPricesPageAndPictureAndAnEditedQuoteKeepsItsBreaksExact) {
    const std::string tab = Folder.File("sourcing.png"), info = Folder.File("info.png"),
                      quote = Folder.File("quote.png");
    THostRun run = Run(PN1Clicked + Lines({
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
    EXPECT_EQ(std::string("portal request UpdateQuotes ") + fx::AcmeQuote, writes[0]);
    EXPECT_TRUE(std::regex_match(writes[1], std::regex("portal request AddQuoteItems \\S* \\S*"))) << writes[1];
    EXPECT_EQ(std::string("portal request DeleteQuoteItems ") + fx::BreakAt1 + " " + fx::BreakAt1000, writes[2]);
    const std::string items = Dump("ULB_QuoteItem");
    EXPECT_NE(std::string::npos, items.find("<Price>12.5</Price>")) << items;
    EXPECT_NE(std::string::npos, items.find("<Price>0.0045</Price>")) << items;
    EXPECT_NE(std::string::npos, items.find("<LeadTime>21</LeadTime>")) << items;
    EXPECT_EQ(std::string::npos, items.find(fx::BreakAt1000)) << items;
    // The supplier page went with the panel.
    EXPECT_TRUE(TemporaryFiles(".htm").empty());
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(tab, "panel/sourcing_tab.png"));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(info, "panel/sourcing_supplier_info.png"));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(quote, "panel/sourcing_quote_dialog.png"));
}

}  // namespace
