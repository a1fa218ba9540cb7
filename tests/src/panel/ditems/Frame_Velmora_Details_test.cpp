// The D-Items tab's details pages over a real store: the bill of material with its hidden
// quantities, totals and header, where used, the BOM tree with its merge and its lazy rebuild,
// the source tree's file choice, sourcing with the suppliers' documents, inventory, the specs
// lists, and the best-quote and stock figures the lists share.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/rtl/DateTime.h"
#include "platform/vcl/Forms.h"
#include "rtl/Images.h"
#include "rtl/xp/XPTabs.h"
#include "src/documents/DocumentManager.h"
#include "src/panel/Frame_Preview.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Rt_PanelUtils.h"
#include "platform/gdi/Surface.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPUtils.h"
#include "tests/src/panel/ditems/DItemsFrameTesting.h"
#include "tests/support/DItemsFixture.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/LifeCycleTesting.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace velmora {
namespace {

// The panel form as the frame sees it: currency "USD" and a production quantity of 1000.
using TDetailsPanel = test::TDItemsTestPanel;

// Holds one small design shared by the tests below: RES0002-B uses RES0001-W twice, as R1 and R2,
// and once names a child that does not exist. RES0001-W has two vendor items with price breaks and
// two stock items, while RES0003-W has none of these. The expected figures in the tests follow
// from these records, so a changed price, quantity or name here changes many of them.
class VelmoraDetails : public test::TLifeCycleCacheTest {
public:
    // The base comes first because the records below are written to the store it opens. The panel
    // is created and shown before the records exist; the tests call ShowRevisionDetails themselves
    // to bring the data into the lists.
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        Panel = Create<TDetailsPanel>();
        Frame = Panel->Frame;
        Panel->Show();
        Frame->CreatePreviews();
        // Local files of document revisions come from the test's folder.
        Frame->SetLocalFileSource([this](const std::string& GUID) {
            const auto it = LocalFiles.find(GUID);
            // An empty string means that the document revision has no local file. The preview test
            // depends on this for notes.txt, which never gets an entry in LocalFiles.
            return it == LocalFiles.end() ? std::string() : it->second;
        });
        Application()->ProcessMessages();
        // A TDateTime counts days, so adding 1 gives the same time tomorrow. The value is kept
        // because the inventory test has to format exactly the moment that was stored.
        Tomorrow = NowUTC() + 1;

        const std::string resistors = AddCategory("Resistors");
        Res1 = AddItem("RES0001", 6.00, "USD");
        Res1W = AddRevision(Res1, "RES0001-W", "Chip resistor", resistors);
        Res2 = AddItem("RES0002", 20.0, "USD");
        Res2B = AddRevision(Res2, "RES0002-B", "Resistor network", resistors);
        Res3W = AddRevision(AddItem("RES0003", 1.0, "USD"), "RES0003-W", "Lonely", resistors);
        BomR1 = AddBom(Res2B, Res1W, "R1");
        BomR2 = AddBom(Res2B, Res1W, "R2");
        // The child's GUID names no revision, yet the BOM item itself is stored. It gives a row
        // with a designator and note but no name or prices, and it adds nothing to the totals.
        BomGone = AddBom(Res2B, "NO-SUCH-REVISION", "X9");

        const std::string acme = AddSupplier("Acme"), bolt = AddSupplier("Bolt");
        Pn1 = AddSupplierItem(acme, "PN-1");
        Pn2 = AddSupplierItem(bolt, "PN-2");
        MItem = AddSupplierItem(bolt, "MFR-7");
        // The status is written in small letters here, and the sourcing test still expects the
        // "done" image for it. RES0001-W is bought as PN-1 from Acme and made as MFR-7 by Bolt, so
        // both supplier slots of this relationship are filled.
        Approved = AddRelationship(Res1W, MItem, Pn1, "approved");
        // The manufacturer's slot is left empty, so the sourcing row shows blanks in both
        // manufacturer columns.
        Pending = AddRelationship(Res1W, "", Pn2, "Pending");
        // PN-1 gets cheaper in steps: 9.20 EUR from 1 piece, 4.60 from 1000 and 3.68 from 2000.
        // The dollar figures expected below correspond to 0.92 EUR for 1 USD, so these breaks read
        // 10.00, 5.00 and 4.00 USD.
        AddQuoteItem(Pn1, 9.20, "EUR", 1);
        AddQuoteItem(Pn1, 4.60, "EUR", 1000);
        AddQuoteItem(Pn1, 3.68, "EUR", 2000);
        // An unreadable break of a live quote.
        AddQuoteItem(Pn1, -1.0, "EUR", 1);
        // PN-2 has a single break, 5.52 EUR or 6.00 USD at any quantity from 1. It loses to PN-1
        // from 1000 pieces on but wins for a single piece, where PN-1 costs 10.00 USD.
        AddQuoteItem(Pn2, 5.52, "EUR", 1);

        const std::string a = AddLocation("A"), b = AddLocation("B");
        // The resting item has no next location and a zero date; the travelling one has both.
        // Their quantities differ so that a figure in a stock column tells which item it came
        // from.
        AtRest = AddInventory(Res1W, a, "", 0, 500);
        Travelling = AddInventory(Res1W, a, b, Tomorrow, 800);
    }
    // Undoes SetUp from the inside out: the panel goes first, while the document manager, the
    // image list and the store still exist. The frame is reached through the panel and is not
    // freed separately.
    void TearDown() override {
        Panel->Free();
        FreeDocumentManager();
        FreeMainImageList();
        TLifeCycleCacheTest::TearDown();
    }

    // Works like the other Add helpers below: ULB makes an empty record, the setters fill it, and
    // Add writes it straight to the cache without going through the frame. The string returned is
    // the GUID by which later records and the expectations refer to it.
    std::string AddCategory(const std::string& Name) {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Set(category, &IULB_Category::SetCategoryName, Name);
        Set(category, &IULB_Category::SetWorkspaceGUID, test::SeedWorkspaceGUID);
        Set(category, &IULB_Category::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddCategories, category);
    }
    // Target is stored as the estimated production price, which the bill of material shows as the
    // target price after converting it from Currency to the panel's currency.
    std::string AddItem(const std::string& Id, double Target, const std::string& Currency) {
        ComPtr<IULB_DItem> item;
        ULB->NewDItem(item.Put());
        Set(item, &IULB_DItem::SetDItemId, Id);
        Set(item, &IULB_DItem::SetCurrencyCode, Currency);
        Set(item, &IULB_DItem::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        item->SetEstimatedPrice_Production(Target);
        return Add(&IManualCache_ULB::AddDItems, item);
    }
    // The revision ID follows from the last letter of FullId: "RES0001-W" gives "Working", and any
    // other ending gives "B". FullId must not be empty, since substr would then start past the end
    // and throw. Parameters holds name=value pairs separated by "|".
    std::string AddRevision(const std::string& Item, const std::string& FullId, const std::string& Description,
                            const std::string& Category, const std::string& Parameters = "") {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetDItemGUID, Item);
        Set(revision, &IULB_DItemRevision::SetFullItemId, FullId);
        Set(revision, &IULB_DItemRevision::SetRevisionId, FullId.substr(FullId.size() - 1) == "W" ? "Working" : "B");
        Set(revision, &IULB_DItemRevision::SetDescription, Description);
        Set(revision, &IULB_DItemRevision::SetCategoryGUID, Category);
        Set(revision, &IULB_DItemRevision::SetParameters, Parameters);
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    // Parent and Child are GUIDs of revisions, not of items, although the setters say ItemGUID.
    // The note is built from the designator, so "R1" gives "note R1" and a row's note can be
    // checked against its designator.
    std::string AddBom(const std::string& Parent, const std::string& Child, const std::string& Designator) {
        ComPtr<IULB_BomItem> bom;
        ULB->NewBomItem(bom.Put());
        Set(bom, &IULB_BomItem::SetParentItemGUID, Parent);
        Set(bom, &IULB_BomItem::SetChildItemGUID, Child);
        Set(bom, &IULB_BomItem::SetDesignator, Designator);
        Set(bom, &IULB_BomItem::SetNote, "note " + Designator);
        Set(bom, &IULB_BomItem::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddBomItems, bom);
    }
    // The parent is the revision made from the child, so in the source tree the parent stands
    // above it. Both arguments are revision GUIDs.
    std::string AddSourceItem(const std::string& Parent, const std::string& Child) {
        ComPtr<IULB_SourceItem> source;
        ULB->NewSourceItem(source.Put());
        Set(source, &IULB_SourceItem::SetParentItemGUID, Parent);
        Set(source, &IULB_SourceItem::SetChildItemGUID, Child);
        Set(source, &IULB_SourceItem::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddSourceItems, source);
    }
    std::string AddSupplier(const std::string& Name) {
        ComPtr<IULB_Supplier> supplier;
        ULB->NewSupplier(supplier.Put());
        Set(supplier, &IULB_Supplier::SetSupplierName, Name);
        return Add(&IManualCache_ULB::AddSuppliers, supplier);
    }
    // The same kind of record serves as a vendor's item and as a manufacturer's item; which one it
    // is depends on the slot AddRelationship puts it in.
    std::string AddSupplierItem(const std::string& Supplier, const std::string& PartNo) {
        ComPtr<IULB_SupplierItem> item;
        ULB->NewSupplierItem(item.Put());
        Set(item, &IULB_SupplierItem::SetSupplierGUID, Supplier);
        Set(item, &IULB_SupplierItem::SetSupplierPartNo, PartNo);
        Set(item, &IULB_SupplierItem::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddSupplierItems, item);
    }
    std::string AddRelationship(const std::string& Revision, const std::string& MItem, const std::string& VItem,
                                const std::string& Status) {
        ComPtr<IULB_SourceRelationship> relationship;
        ULB->NewSourceRelationship(relationship.Put());
        Set(relationship, &IULB_SourceRelationship::SetDItemRevisionGUID, Revision);
        Set(relationship, &IULB_SourceRelationship::SetMItemGUID, MItem);
        Set(relationship, &IULB_SourceRelationship::SetVItemGUID, VItem);
        Set(relationship, &IULB_SourceRelationship::SetRelationshipStatus, Status);
        Set(relationship, &IULB_SourceRelationship::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddSourceRelationships, relationship);
    }
    // Returns nothing because a fatal googletest assertion may be used only in a function
    // returning void. When it fails it leaves this helper alone: the failure is recorded, but the
    // caller carries on with its next line.
    void AddQuoteItem(const std::string& SupplierItem, double Price, const std::string& Currency, int Minimum) {
        ComPtr<IULB_QuoteItem> item;
        ULB->NewQuoteItem(item.Put());
        Set(item, &IULB_QuoteItem::SetSupplierItemGUID, SupplierItem);
        Set(item, &IULB_QuoteItem::SetCurrencyCode, Currency);
        Set(item, &IULB_QuoteItem::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        item->SetPrice(Price);
        item->SetMinimumQuantity(Minimum);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddQuoteItems, item).empty());
    }
    std::string AddLocation(const std::string& Name) {
        ComPtr<IULB_Location> location;
        ULB->NewLocation(location.Put());
        Set(location, &IULB_Location::SetLocationName, Name);
        return Add(&IManualCache_ULB::AddLocations, location);
    }
    // An Expected of 0 stands for no expected date. The quantity is repeated in the note, so 500
    // gives "stock 500", which identifies the row in the inventory list.
    std::string AddInventory(const std::string& Revision, const std::string& Now, const std::string& Next,
                             TDateTime Expected, int Quantity) {
        ComPtr<IULB_InventoryItem> item;
        ULB->NewInventoryItem(item.Put());
        Set(item, &IULB_InventoryItem::SetDItemRevisionGUID, Revision);
        Set(item, &IULB_InventoryItem::SetLocationGUID_Now, Now);
        Set(item, &IULB_InventoryItem::SetLocationGUID_Next, Next);
        Set(item, &IULB_InventoryItem::SetNote, "stock " + std::to_string(Quantity));
        Set(item, &IULB_InventoryItem::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        item->SetExpectedAtNext(Expected);
        item->SetQuantity(Quantity);
        return Add(&IManualCache_ULB::AddInventoryItems, item);
    }
    // The default revision ID "1" makes a released document. A test that wants a lock status has
    // to pass "Working", because the lock column stays empty for other revisions.
    std::string AddDocumentRevision(const std::string& Filename, const std::string& Title,
                                    const std::string& RevisionId = "1") {
        ComPtr<IULB_DocumentRevision> document;
        ULB->NewDocumentRevision(document.Put());
        Set(document, &IULB_DocumentRevision::SetFilename, Filename);
        Set(document, &IULB_DocumentRevision::SetTitle, Title);
        Set(document, &IULB_DocumentRevision::SetRevisionId, RevisionId);
        Set(document, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddDocumentRevisions, document);
    }
    std::string LinkDocument(const std::string& Revision, const std::string& Document) {
        ComPtr<IULB_DItemDocument> link;
        ULB->NewDItemDocument(link.Put());
        Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, Revision);
        Set(link, &IULB_DItemDocument::SetDocumentRevisionGUID, Document);
        Set(link, &IULB_DItemDocument::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        return Add(&IManualCache_ULB::AddDItemDocuments, link);
    }

    // The page alone: these tests show the details of revisions the revisions list does not
    // hold, which the frame's own page change would clear.
    void ShowPage(const char* Name) {
        // With the handler detached, activating the page loads nothing by itself. It is put back
        // straight after the switch, so later page changes behave as usual.
        auto* tabs = panel::NeedComponent<TXPPageControl>(*Frame, "DItemTabs");
        const TNotifyEvent change = tabs->OnChange;
        tabs->OnChange = nullptr;
        tabs->SetActivePage(panel::NeedComponent<TXPTabSheet>(*Frame, Name));
        tabs->OnChange = change;
    }
    // The page has to be active before the details are asked for, since ShowRevisionDetails fills
    // the lists of the active page and leaves those of other pages as they were.
    void Show(const char* Page, const std::string& Revision) {
        ShowPage(Page);
        Frame->ShowRevisionDetails(Revision);
    }
    std::string Cell(TdxTreeListNode* Row, const char* Column) {
        return Row->Strings(panel::NeedColumn(*Frame, Row->Owner(), Column)->Index());
    }
    std::string Footer(TdxTreeList* Tree, const char* Column) {
        return panel::NeedColumn(*Frame, Tree, Column)->FooterText();
    }
    std::string Caption(const char* Name) { return panel::NeedComponent<TControl>(*Frame, Name)->Caption(); }
    // Each row's cells of the columns given, joined by "|", in display order.
    std::vector<std::string> Rows(TdxTreeList* Tree, std::vector<const char*> Columns) {
        std::vector<std::string> rows;
        // Each level indents the text by two spaces, so one list of strings checks the order, the
        // nesting and the cells together. A child at level 1 with two columns reads "
        // RES0001-W|R1, R2".
        for (TdxTreeListNode* row = Tree->TopNode(); row; row = row->GetNext()) {
            std::string text(size_t(row->Level()) * 2, ' ');
            for (size_t i = 0; i < Columns.size(); ++i) text += (i ? "|" : "") + Cell(row, Columns[i]);
            rows.push_back(text);
        }
        return rows;
    }
    // NaN is the answer for "no quote" and is handled first, because printf spells it differently
    // from one platform to another. Two decimals also hide the small rounding errors that currency
    // conversion leaves.
    static std::string Price(long double Value) {
        if (std::isnan(Value)) return "NaN";
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", double(Value));
        return text;
    }

    // A document revision whose file is in the local cache.
    void CacheFile(const std::string& DocumentRevision, const std::string& Name) {
        // Registers the path for the file source set in SetUp and writes a short text there. The
        // content is no real library or picture, so the tests can check which preview is chosen
        // but not what it draws.
        LocalFiles[DocumentRevision] = Files.File(Name);
        test::TTempFolder::Write(Files.File(Name), "content of " + Name);
    }
    bool Visible(const char* Panel) { return panel::NeedComponent<TControl>(*Frame, Panel)->Visible(); }

    // These members are built before SetUp and destroyed after TearDown, so the isolated user and
    // the temporary folder outlast the panel that works with them.
    test::TIsolatedUser User;
    test::TTempFolder Files;
    std::map<std::string, std::string> LocalFiles;
    TDetailsPanel* Panel = nullptr;
    TVelmoraFrame* Frame = nullptr;
    TDateTime Tomorrow = 0;
    std::string Res1, Res1W, Res2, Res2B, Res3W, BomR1, BomR2, BomGone;
    std::string Pn1, Pn2, MItem, Approved, Pending, AtRest, Travelling;
};

// The quantity counts how often the child is used in this bill of material, so both RES0001-W rows
// say 2. That count also multiplies the production quantity when the quote is chosen: 2 x 1000
// pieces. The missing child sorts first because its name is empty.
TEST_F(VelmoraDetails, TheBillOfMaterialCountsUsesOfOneChildAndTotalsWhatItKnows) {
    Show("TabSheet_BOM", Res2B);
    EXPECT_EQ("Bill Of Materials (3 Items)", Caption("Label_BomHeader"));
    // Two uses of RES0001-W: 2 x 1000 pieces reach the 3.68 EUR break, 4.00 USD; the negative
    // break is passed over. The missing child has no prices and adds nothing.
    EXPECT_EQ((std::vector<std::string>{"|X9|note X9||||||1", "RES0001-W|R1|note R1|6.00|4.00|500||800|2",
                                        "RES0001-W|R2|note R2|6.00|4.00|500||800|2"}),
              Rows(Frame->Grid_BomItems,
                   {"BomItemColumn_Name", "BomItemColumn_Designator", "BomItemColumn_Note",
                    "BomItemColumn_TargetPriceProduction", "BomItemColumn_BestQuotePrice", "BomItemColumn_StockOnHand",
                    "BomItemColumn_StockOnOrder", "BomItemColumn_StockInTransit", "BomItemColumn_Quantity"}));
    EXPECT_EQ("TOTAL", Footer(Frame->Grid_BomItems, "BomItemColumn_Name"));
    // A total adds each row's price once and does not multiply it by the quantity column. Two rows
    // at 6.00 give 12.00 and two at 4.00 give 8.00; multiplying by 2 again would count every use
    // twice.
    EXPECT_EQ("12.00", Footer(Frame->Grid_BomItems, "BomItemColumn_TargetPriceProduction"));
    EXPECT_EQ("8.00", Footer(Frame->Grid_BomItems, "BomItemColumn_BestQuotePrice"));
    EXPECT_EQ("", Footer(Frame->Grid_BomItems, "BomItemColumn_Designator"));
    EXPECT_DOUBLE_EQ(12.0, Frame->TotalTarget);
    // The quote total has passed through a currency conversion, so it is compared with a
    // tolerance. The target total above is a plain sum of dollar prices and has to match exactly.
    EXPECT_NEAR(8.0, Frame->TotalBestQuote, 1e-9);
    // Row 0 is the missing child's, so row 1 is the first that holds a known revision.
    EXPECT_EQ(Res1W, Cell(Frame->Grid_BomItems->Items(1), "BomItemColumn_DItemRevGUID"));
    // Live quotes are asked for the child's vendor items.
    EXPECT_EQ((std::vector<std::string>{Pn1, Pn2, Pn1, Pn2}), Panel->Requested);
    // The header of the revision.
    EXPECT_EQ("Resistor network", Caption("Label_DItemRevisionDescription"));
    EXPECT_EQ("RES0002-B", Caption("Label_DItemRevisionId"));
}

TEST_F(VelmoraDetails, OneUseOfAChildAsksForOneProductionQuantity) {
    const std::string res4 = AddRevision(AddItem("RES0004", 1.0, "USD"), "RES0004-W", "Divider", "");
    AddBom(res4, Res1W, "R7");
    Show("TabSheet_BOM", res4);
    EXPECT_EQ("Bill Of Materials (1 Item)", Caption("Label_BomHeader"));
    // 1000 pieces reach the 4.60 EUR break only.
    EXPECT_EQ((std::vector<std::string>{"RES0001-W|5.00|1"}),
              Rows(Frame->Grid_BomItems, {"BomItemColumn_Name", "BomItemColumn_BestQuotePrice", "BomItemColumn_Quantity"}));
    // The panel's currency is a plain field here, so the details are shown again to recompute the
    // prices. The target becomes 6.00 x 0.92 = 5.52 EUR, and the quote appears as it was entered,
    // 4.60.
    Panel->Currency = "EUR";
    Frame->ShowRevisionDetails(res4);
    EXPECT_EQ((std::vector<std::string>{"RES0001-W|5.52|4.60"}),
              Rows(Frame->Grid_BomItems,
                   {"BomItemColumn_Name", "BomItemColumn_TargetPriceProduction", "BomItemColumn_BestQuotePrice"}));
    Show("TabSheet_BOM", Res3W);
    EXPECT_EQ("Bill Of Materials", Caption("Label_BomHeader"));
    EXPECT_EQ(0, Frame->Grid_BomItems->Count());
    // A revision with no BOM items still has totals, and they read 0.00. That differs from showing
    // no revision at all, which empties the footer, as a later test checks.
    EXPECT_EQ("0.00", Footer(Frame->Grid_BomItems, "BomItemColumn_TargetPriceProduction"));
}

// The list has a row for each BOM item, not for each parent, so RES0002-B appears twice, told
// apart by designator and note.
TEST_F(VelmoraDetails, WhereUsedListsEachBomItemOfTheParent) {
    Show("TabSheet_WhereUsed", Res1W);
    EXPECT_EQ((std::vector<std::string>{"RES0002-B|Resistor network|R1|note R1", "RES0002-B|Resistor network|R2|note R2"}),
              Rows(Frame->Grid_WhereUsed, {"WhereUsedColumn_Name", "WhereUsedColumn_Description",
                                           "WhereUsedColumn_Designator", "WhereUsedColumn_Note"}));
    EXPECT_EQ(Res2B, Cell(Frame->Grid_WhereUsed->Items(0), "WhereUsedColumn_DItemRevGUID"));
    EXPECT_TRUE(Frame->Grid_WhereUsed->Items(0)->Focused());
    // The page loads its sibling too: RES0001-W uses nothing.
    EXPECT_EQ(0, Frame->Grid_BomItems->Count());
}

// R2 is in the third row, after the missing child and R1. A refill that fell back to the first row
// would therefore be noticed; the focus has to be found again by the BOM item's GUID.
TEST_F(VelmoraDetails, ARefillKeepsTheFocusedBomItem) {
    Show("TabSheet_BOM", Res2B);
    TdxTreeList* bom = Frame->Grid_BomItems;
    for (int i = 0; i < bom->Count(); ++i)
        if (Cell(bom->Items(i), "BomItemColumn_GUID") == BomR2) bom->Items(i)->SetFocused(true);
    Frame->ShowRevisionDetails(Res2B);
    ASSERT_NE(nullptr, bom->FocusedNode());
    EXPECT_EQ(BomR2, Cell(bom->FocusedNode(), "BomItemColumn_GUID"));
}

TEST_F(VelmoraDetails, TheBomTreeMergesUsesOfOneChildAndSelectsTheFocusedBomItem) {
    // A third level: RES0001-W is made of RES0003-W.
    const std::string inner = AddBom(Res1W, Res3W, "U1");
    // The bill of material is shown first to leave R2 focused there. Going to the tree page for
    // RES0001-W keeps that list and its focus, and the tree takes its selection from it.
    Show("TabSheet_BOM", Res2B);
    TdxTreeList* bom = Frame->Grid_BomItems;
    for (int i = 0; i < bom->Count(); ++i)
        if (Cell(bom->Items(i), "BomItemColumn_GUID") == BomR2) bom->Items(i)->SetFocused(true);

    Show("TabSheet_BOMTree", Res1W);
    // The tree starts at the topmost assembly that contains the revision, RES0002-B, and goes down
    // through RES0001-W to RES0003-W. The BOM item whose child is missing gets no row here, unlike
    // in the bill of material.
    const std::vector<const char*> columns = {"BOMTreeColumn_Name", "BOMTreeColumn_Description", "BOMTreeColumn_Designator",
                                              "BOMTreeColumn_Quantity"};
    EXPECT_EQ((std::vector<std::string>{"RES0002-B|Resistor network||", "  RES0001-W|Chip resistor|R1, R2|2",
                                        "    RES0003-W|Lonely|U1|1"}),
              Rows(Frame->Grid_BOMTree, columns));
    TdxTreeListNode* root = Frame->Grid_BOMTree->Items(0);
    // The GUID column holds two kinds of key: a root has the revision's own GUID, and a row below
    // it has that of the BOM item leading to it. A merged row keeps the GUID of the first item,
    // here R1's.
    EXPECT_EQ(Res2B, Cell(root, "BOMTreeColumn_GUID"));
    EXPECT_EQ(BomR1, Cell(root->Items(0), "BOMTreeColumn_GUID"));
    EXPECT_EQ(inner, Cell(root->Items(0)->Items(0), "BOMTreeColumn_GUID"));
    // The focused BOM item R2 is merged into R1's row, so nothing matched it: the first row of
    // the revision is focused.
    ASSERT_NE(nullptr, Frame->Grid_BOMTree->FocusedNode());
    EXPECT_EQ(Res1W, Cell(Frame->Grid_BOMTree->FocusedNode(), "BOMTreeColumn_DItemRevGUID"));
    // What is remembered is the revision the tree was asked for, not its root. This value is
    // compared later to decide whether the tree has to be built again.
    EXPECT_EQ(Res1W, Frame->BOMTreeRevisionGUID);
}

// At the default dock width (682 pixels) the ID of a third-level row shows whole: the column is
// as wide as its indent needs once the rows are expanded, and no wider than a top-level ID needs
// once the tree holds one level only.
TEST_F(VelmoraDetails, TheBomTreeShowsAThirdLevelIdWholeAtTheDefaultWidth) {
    AddBom(Res1W, Res3W, "U1");
    // Loading the layout from options that hold nothing gives the columns their default widths,
    // which is the state whose fit at 682 pixels is being checked.
    ComPtr<test::TTestOptions> options = MakeInterfaced<test::TTestOptions>();
    ComPtr<IOptionsReader> reader;
    ASSERT_EQ(options->GetOptionsReader(WideString("Velmora").c_bstr(), WideString("").c_bstr(), reader.Put()), S_OK);
    Frame->LoadLayout(reader.Get());
    Panel->SetWidth(682);
    Show("TabSheet_BOMTree", Res1W);
    TdxTreeList* tree = Frame->Grid_BOMTree;
    TdxTreeListColumn* id = panel::NeedColumn(*Frame, tree, "BOMTreeColumn_Name");
    // Measured without a level, the width is that of a top-level row. It serves below to prove
    // that the measure for level 2 really includes the indent.
    const int topLevel = tree->WholeTextWidth(id, "RES0003-W");
    tree->Items(0)->Expand(true);
    Application()->ProcessMessages();
    TdxTreeListNode* third = tree->Items(0)->Items(0)->Items(0);
    // Levels count from 0, so the third level is 2, the same number that is passed to
    // WholeTextWidth.
    ASSERT_EQ(2, third->Level());
    ASSERT_EQ("RES0003-W", Cell(third, "BOMTreeColumn_Name"));
    EXPECT_GE(id->Width(), tree->WholeTextWidth(id, "RES0003-W", 2));
    EXPECT_GT(tree->WholeTextWidth(id, "RES0003-W", 2), topLevel) << "the indent counts";
    // The text as the tree measures it fits its place in the cell (a text as wide as its place is
    // drawn whole; only a wider one is cut).
    const RECT text = tree->CellTextRect(third, id);
    // The canvas may still hold the font of whatever was drawn last. Without the tree's own font,
    // the width measured next would say nothing about the cell.
    tree->Canvas().Font().Assign(&tree->Font());
    EXPECT_LE(tree->Canvas().TextWidth("RES0003-W"), int(text.right - text.left)) << "cut";
    // The columns fill the tree exactly, so widening the ID column has to take its space from the
    // others rather than push them out of view.
    EXPECT_EQ(tree->ClientWidth(), tree->ColumnsWidth());
    // Stored, the column keeps its top-level width, so the next session follows its tree again.
    ComPtr<IOptionsWriter> writer;
    ASSERT_EQ(options->GetOptionsWriter(WideString("Velmora").c_bstr(), writer.Put()), S_OK);
    Frame->SaveLayout(writer.Get());
    // The stored width has to be that of the wider of these two sample IDs at the top level, not
    // the wider one the column has at this moment for the third level.
    const std::string base =
        std::to_string(std::max(tree->WholeTextWidth(id, "RES0001-W"), tree->WholeTextWidth(id, "DOC-0001-A")));
    std::string stored;
    // The test rfind(..., 0) == 0 is true for a line that starts with this text. If no such line
    // was written, stored stays empty and the search below fails, printing the empty text.
    for (const std::string& line : options->Written)
        if (line.rfind("Velmora [VelmoraFrame] Grid_BOMTreeColumnWidths=", 0) == 0) stored = line;
    // The closing quotation mark is part of the search, so a width of 60 would not be mistaken for
    // one of 600.
    EXPECT_NE(std::string::npos, stored.find("\"Full Revision ID=" + base + "\"")) << stored;

    // A tree two levels deep: the column narrows to what its second level needs.
    const std::string res4W = AddRevision(AddItem("RES0004", 1.0, "USD"), "RES0004-W", "Pair", "");
    const std::string res5W = AddRevision(AddItem("RES0005", 1.0, "USD"), "RES0005-W", "Half", "");
    AddBom(res4W, res5W, "R9");
    Show("TabSheet_BOMTree", res4W);
    tree->Items(0)->Expand(true);
    Application()->ProcessMessages();
    ASSERT_EQ(2, tree->VisibleRowCount());
    // The width is bounded on both sides: less than a third-level row would need, which shows that
    // it shrank after the deeper tree, and at least what the second level needs.
    EXPECT_LT(id->Width(), tree->WholeTextWidth(id, "RES0003-W", 2));
    EXPECT_GE(id->Width(), tree->WholeTextWidth(id, "RES0005-W", 1));
}

// At the default dock width (682 pixels) a Bill of Material's price totals show whole under
// prices of their own width, which the rows above show whole.
TEST_F(VelmoraDetails, TheBillOfMaterialsTotalsShowWholeAtTheDefaultWidth) {
    const std::string res4 = AddRevision(AddItem("RES0004", 1.0, "USD"), "RES0004-W", "Divider", "");
    AddBom(res4, Res1W, "R7");
    ComPtr<test::TTestOptions> options = MakeInterfaced<test::TTestOptions>();
    ComPtr<IOptionsReader> reader;
    ASSERT_EQ(options->GetOptionsReader(WideString("Velmora").c_bstr(), WideString("").c_bstr(), reader.Put()), S_OK);
    Frame->LoadLayout(reader.Get());
    Panel->SetWidth(682);
    Show("TabSheet_BOM", res4);
    TdxTreeList* grid = Frame->Grid_BomItems;
    grid->Invalidate();
    Application()->ProcessMessages();
    ASSERT_EQ(1, grid->Count());
    // The black pixels a text leaves drawn whole in the grid's font.
    auto wholeInk = [&](const std::string& text) {
        // Draws the text black on white with room around it and counts the pure black pixels. The
        // bitmap is 200 by 40 pixels, so the text has to fit in that or the count would come out
        // too low.
        TBitmap bitmap;
        bitmap.SetSize(200, 40);
        TCanvas& canvas = bitmap.Canvas();
        canvas.Brush().SetColor(clWhite);
        canvas.FillRect(RECT{0, 0, 200, 40});
        canvas.Font().Assign(&grid->Font());
        canvas.Font().SetColor(clBlack);
        canvas.TextOut(4, 4, text);
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x) count += ColorToRGB(canvas.Pixel(x, y)) == ColorToRGB(clBlack);
        return count;
    };
    for (const char* name : {"BomItemColumn_TargetPriceProduction", "BomItemColumn_BestQuotePrice"}) {
        SCOPED_TRACE(name);
        TdxTreeListColumn* column = panel::NeedColumn(*Frame, grid, name);
        const std::string total = column->FooterText();
        // With one BOM item the total equals the row's price, 6.00 or 5.00, so footer and row need
        // the same width. A difference in how they are drawn then comes from the footer and not
        // from a longer number.
        ASSERT_EQ(Cell(grid->Items(0), name), total) << "a total as wide as the row's price";
        ASSERT_FALSE(total.empty());
        // The row shows the price whole.
        const RECT text = grid->CellTextRect(grid->Items(0), column);
        grid->Canvas().Font().Assign(&grid->Font());
        ASSERT_LE(grid->Canvas().TextWidth(total), int(text.right - text.left)) << "the row cuts the price";
        // So does the footer: all of its glyphs, no ellipsis in their place.
        RECT footer = grid->FooterCellRect(column);
        // The footer's rectangle is relative to the grid, while the composed picture covers the
        // whole screen. It has to be moved by the grid's origin before pixels are read from it.
        const POINT origin = grid->ClientToScreen(POINT{0, 0});
        OffsetRect(&footer, origin.x, origin.y);
        const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
        int ink = 0;
        for (int y = footer.top; y < footer.bottom; ++y)
            for (int x = footer.left; x < footer.right; ++x) ink += screen.ColorAt(x, y) == ColorToRGB(clBlack);
        // Equal counts rule out both cut glyphs and extra black pixels, such as the dots of an
        // ellipsis.
        EXPECT_EQ(wholeInk(total), ink) << "\"" << total << "\" in a column " << column->Width() << " pixels wide";
    }
}

TEST_F(VelmoraDetails, TheBomTreeSelectsTheRowOfTheFocusedBomItem) {
    const std::string inner = AddBom(Res1W, Res3W, "U1");
    // RES0001-W has one BOM item, and it is focused as soon as the list fills. The tree must then
    // choose that item's row on the third level, not the row of RES0001-W itself above it.
    Show("TabSheet_BOM", Res1W);
    ASSERT_EQ(inner, Cell(Frame->Grid_BomItems->FocusedNode(), "BomItemColumn_GUID"));
    Show("TabSheet_BOMTree", Res1W);
    ASSERT_NE(nullptr, Frame->Grid_BOMTree->FocusedNode());
    EXPECT_EQ(inner, Cell(Frame->Grid_BOMTree->FocusedNode(), "BOMTreeColumn_GUID"));
    EXPECT_TRUE(Frame->Grid_BOMTree->FocusedNode()->Selected());
    EXPECT_EQ(1, Frame->Grid_BOMTree->SelectedCount());
}

TEST_F(VelmoraDetails, TheBomTreeIsBuiltOnItsPageOnlyAndOncePerRevision) {
    // The bill of material's tree is not built while another page is active, so neither its rows
    // nor its remembered revision change.
    Show("TabSheet_Specs", Res2B);
    EXPECT_EQ(0, Frame->Grid_BOMTree->Count());
    EXPECT_EQ("", Frame->BOMTreeRevisionGUID);

    Show("TabSheet_BOMTree", Res2B);
    ASSERT_EQ(1, Frame->Grid_BOMTree->Count());
    // Showing the page again for the same revision changes nothing, even after the data moved.
    TdxTreeListNode* root = Frame->Grid_BOMTree->Items(0);
    AddBom(Res2B, Res3W, "Z1");
    Frame->ShowRevisionDetails(Res2B);
    // The same node pointer shows that the tree was left alone and not merely rebuilt with equal
    // content. The new BOM item Z1 is therefore still absent, and the root has one child.
    EXPECT_EQ(root, Frame->Grid_BOMTree->Items(0));
    EXPECT_EQ(1, root->Count());
    // Until the tree is forgotten.
    Frame->ForgetBOMTree();
    // Forgetting does not rebuild anything by itself; the next call for the revision does. The
    // root then has two children: the merged row of R1 and R2, and RES0003-W.
    Frame->ShowRevisionDetails(Res2B);
    EXPECT_EQ(2, Frame->Grid_BOMTree->Items(0)->Count());
}

TEST_F(VelmoraDetails, EveryAssemblyOfTheRevisionIsARootAndARebuildKeepsWhatWasOpen) {
    const std::string res4 = AddRevision(AddItem("RES0004", 1.0, "USD"), "RES0004-W", "Divider", "");
    AddBom(res4, Res1W, "R7");
    Show("TabSheet_BOMTree", Res1W);
    EXPECT_EQ((std::vector<std::string>{"RES0002-B|", "  RES0001-W|R1, R2", "RES0004-W|", "  RES0001-W|R7"}),
              Rows(Frame->Grid_BOMTree, {"BOMTreeColumn_Name", "BOMTreeColumn_Designator"}));
    TdxTreeList* tree = Frame->Grid_BOMTree;
    // One branch is closed and the other opened so that the two differ. A rebuild that opened
    // everything, or closed everything, would fail one of the checks below.
    tree->Items(0)->Collapse(false);
    tree->Items(1)->Expand(false);
    Frame->ForgetBOMTree();
    Frame->ShowRevisionDetails(Res1W);
    ASSERT_EQ(2, tree->Count());
    EXPECT_FALSE(tree->Items(0)->Expanded());
    EXPECT_TRUE(tree->Items(1)->Expanded());
}

TEST_F(VelmoraDetails, ARevisionWithoutBomRelationsGivesAnEmptyBomTree) {
    Show("TabSheet_BOMTree", Res2B);
    ASSERT_EQ(1, Frame->Grid_BOMTree->Count());
    Frame->ShowRevisionDetails(Res3W);
    EXPECT_EQ(0, Frame->Grid_BOMTree->Count());
    // The revision is remembered even when its tree has no rows, so an empty result counts as
    // built too.
    EXPECT_EQ(Res3W, Frame->BOMTreeRevisionGUID);
}

TEST_F(VelmoraDetails, TheSourceTreeShowsTheFirstSheetOfEachRevision) {
    // RES0003-W is made from RES0001-W, which is made from RES0002-B.
    const std::string upper = AddSourceItem(Res3W, Res1W);
    // Together the two links make a chain of three with RES0001-W in the middle. Asking for the
    // middle one shows that the tree goes up to RES0003-W first and then down to RES0002-B.
    const std::string lower = AddSourceItem(Res1W, Res2B);
    LinkDocument(Res3W, AddDocumentRevision("RES.SymLib", "symbol"));
    LinkDocument(Res3W, AddDocumentRevision("top.SCHSHEET", "sheet"));
    LinkDocument(Res3W, AddDocumentRevision("other.SchSheet", "second sheet"));
    LinkDocument(Res1W, AddDocumentRevision("RES.SymLib", "symbol"));
    LinkDocument(Res1W, AddDocumentRevision("R0603.FpLib", "footprint"));

    // For RES0003-W a schematic sheet is chosen although its symbol library was linked earlier; of
    // its two sheets the first linked is taken, and the capitals in its extension do not matter.
    // RES0001-W has no sheet and shows its footprint library. RES0002-B has no documents and shows
    // no file name.
    Show("TabSheet_SourceTree", Res1W);
    EXPECT_EQ((std::vector<std::string>{"top.SCHSHEET|RES0003-W|Lonely", "  R0603.FpLib|RES0001-W|Chip resistor",
                                        "    |RES0002-B|Resistor network"}),
              Rows(Frame->Grid_SourceTree, {"SourceTreeColumn_FileName", "SourceTreeColumn_DItemId",
                                            "SourceTreeColumn_Description"}));
    TdxTreeListNode* root = Frame->Grid_SourceTree->Items(0);
    EXPECT_EQ(Res3W, Cell(root, "SourceTreeColumn_GUID"));
    // As in the BOM tree, the root carries its revision's GUID, while the rows below carry that of
    // the source item that links them to their parent.
    EXPECT_EQ(upper, Cell(root->Items(0), "SourceTreeColumn_GUID"));
    EXPECT_EQ(lower, Cell(root->Items(0)->Items(0), "SourceTreeColumn_GUID"));
    EXPECT_EQ(Res2B, Cell(root->Items(0)->Items(0), "SourceTreeColumn_DItemRevisionGUID"));
    // Nothing was selected: every branch is open.
    EXPECT_TRUE(root->Expanded());
    EXPECT_TRUE(root->Items(0)->Expanded());
    EXPECT_EQ(MainImage::DesignItem, root->Items(0)->Items(0)->ImageIndex());
    EXPECT_EQ(Res1W, Frame->SourceTreeRevisionGUID);

    // A revision standing alone gets no row.
    Show("TabSheet_SourceTree", Res3W);
    // RES0003-W is the top of the same chain, so it is again the single root.
    EXPECT_EQ(1, Frame->Grid_SourceTree->Count());
    const std::string alone = AddRevision(AddItem("RES0009", 1, "USD"), "RES0009-W", "Alone", "");
    Frame->ShowRevisionDetails(alone);
    EXPECT_EQ(0, Frame->Grid_SourceTree->Count());
}

TEST_F(VelmoraDetails, SourcingShowsBothSupplierItemsWithTheVendorsBestQuote) {
    const std::string datasheet = AddDocumentRevision("pn1.pdf", "PN-1 data sheet");
    ComPtr<IULB_SupplierItemDocument> link;
    ULB->NewSupplierItemDocument(link.Put());
    Set(link, &IULB_SupplierItemDocument::SetSupplierItemGUID, Pn1);
    Set(link, &IULB_SupplierItemDocument::SetDocumentRevisionGUID, datasheet);
    ASSERT_FALSE(Add(&IManualCache_ULB::AddSupplierItemDocuments, link).empty());

    // The quantity is 1000 pieces for both rows: PN-2 costs 5.52 EUR, or 6.00 USD, and PN-1 has
    // reached its 4.60 EUR break, or 5.00 USD. The 2000-piece break that the bill of material uses
    // for two uses does not apply here.
    Show("TabSheet_Sourcing", Res1W);
    // Sorted by the vendor's name, descending; each price for one production quantity.
    EXPECT_EQ((std::vector<std::string>{"Pending|Bolt|PN-2|||6.00", "approved|Acme|PN-1|Bolt|MFR-7|5.00"}),
              Rows(Frame->Grid_SourceRelationships,
                   {"MItemColumn_Status", "MItemColumn_Vendor", "MItemColumn_VendorPartNo", "MItemColumn_Manufacturer",
                    "MItemColumn_ManufacturerPartNo", "MItemColumn_QuotePrice"}));
    TdxTreeListNode* approved = Frame->Grid_SourceRelationships->Items(1);
    EXPECT_EQ(MainImage::StepDone, approved->ImageIndex());
    EXPECT_EQ(MainImage::StepFailed, Frame->Grid_SourceRelationships->Items(0)->ImageIndex());
    EXPECT_EQ(Pn1, Cell(approved, "MItemColumn_VItemGUID"));
    EXPECT_EQ(MItem, Cell(approved, "MItemColumn_MItemGUID"));
    // The first row is focused: Bolt's relationship has no documents.
    EXPECT_EQ(0, Frame->Grid_VItemDocuments->Count());
    // Called directly with the relationship's GUID, so the documents can be checked without moving
    // the focus to the second row.
    Frame->LoadSupplierItemDocuments(Approved);
    ASSERT_EQ(1, Frame->Grid_VItemDocuments->Count());
    EXPECT_EQ("PN-1 data sheet", Cell(Frame->Grid_VItemDocuments->Items(0), "VItemDocumentColumn_Name"));
    EXPECT_EQ(datasheet, Cell(Frame->Grid_VItemDocuments->Items(0), "VItemDocumentColumn_GUID"));
    // The data sheet is linked to PN-1, the vendor's item. The manufacturer's item MFR-7 has no
    // documents, so the second list stays empty.
    EXPECT_EQ(0, Frame->Grid_MItemDocuments->Count());
    // A relationship that does not exist empties both lists.
    Frame->LoadSupplierItemDocuments("NO-SUCH-RELATIONSHIP");
    EXPECT_EQ(0, Frame->Grid_VItemDocuments->Count());
}

// A resting item shows its place under "now". A travelling one leaves that column empty and shows
// the same stored location under "from", with the next location and the expected date beside it.
TEST_F(VelmoraDetails, InventoryShowsRestingAndTravellingItemsApart) {
    AddInventory(Res1W, "NO-SUCH-LOCATION", "", 0, 7);
    Show("TabSheet_Inventory", Res1W);
    std::string expected;
    // The expected text comes from the conversion function itself, so the test does not depend on
    // the time zone or the date format of the machine.
    UTCToDisplayText(expected, Tomorrow);
    // Sorted by "Transit To"; the item at an unknown location shows its quantity and note only.
    EXPECT_EQ((std::vector<std::string>{"A|||||stock 500|500", "|||||stock 7|7", "|A|B|" + expected + "||stock 800|800"}),
              Rows(Frame->Grid_Inventory, {"InventoryColumn_LocationNow", "InventoryColumn_LocationFrom",
                                           "InventoryColumn_LocationNext", "InventoryColumn_ExpectAtNext",
                                           "InventoryColumn_Name", "InventoryColumn_Note", "InventoryColumn_Quantity"}));
}

// The item without an expected date counts as on hand and the one with a date as in transit. A
// count of -1 means that there is no stock of that kind, which the bill of material shows as an
// empty cell rather than as 0.
TEST_F(VelmoraDetails, StockCountsSplitByTheExpectedDateAlone) {
    int64_t onHand = 0, ordered = 0, inTransit = 0;
    Frame->GetStockCounts(Res1W, onHand, ordered, inTransit);
    EXPECT_EQ(500, onHand);
    EXPECT_EQ(-1, ordered);
    EXPECT_EQ(800, inTransit);
    // The same variables are passed again. They still hold 500 and 800, so reading -1 afterwards
    // proves that the call sets them even for a revision without stock.
    Frame->GetStockCounts(Res3W, onHand, ordered, inTransit);
    EXPECT_EQ(-1, onHand);
    EXPECT_EQ(-1, inTransit);
}

TEST_F(VelmoraDetails, BestQuotesFollowQuantityAndCurrencyAndSkipNegativeBreaks) {
    // The second argument multiplies the panel's production quantity of 1000. One use asks for
    // 1000 pieces and gets 4.60 EUR, or 5.00 USD; two uses ask for 2000 and get 3.68 EUR, or 4.00
    // USD.
    EXPECT_EQ("5.00", Price(Frame->GetBestQuote(Res1W, 1)));
    EXPECT_EQ("4.00", Price(Frame->GetBestQuote(Res1W, 2)));
    EXPECT_EQ("5.00", Price(Frame->GetSupplierItemBestQuote(Pn1)));
    EXPECT_EQ("6.00", Price(Frame->GetSupplierItemBestQuote(Pn2)));
    EXPECT_EQ("NaN", Price(Frame->GetBestQuote(Res3W, 1)));
    // For one piece PN-1 costs 9.20 EUR, or 10.00 USD, so the best quote comes from PN-2 at 6.00
    // USD.
    Panel->Quantity = 1;
    // At one piece the -1.00 break would win: it is passed over.
    EXPECT_EQ("6.00", Price(Frame->GetBestQuote(Res1W, 1)));
    Panel->Currency = "EUR";
    EXPECT_EQ("5.52", Price(Frame->GetBestQuote(Res1W, 1)));
    // A currency that cannot be converted gives NaN, the same answer as for a revision without
    // quotes, and not an unconverted price.
    Panel->Currency = "XXX";
    EXPECT_EQ("NaN", Price(Frame->GetBestQuote(Res1W, 1)));
}

TEST_F(VelmoraDetails, SpecsListTheAttributesAndTheSupportingDocuments) {
    ComPtr<IULB_ParameterKind> kind;
    ULB->NewParameterKind(kind.Put());
    // An attribute is listed when a parameter kind with its name exists. "Tolerance" has one and
    // "Unknown" has none, so of the revision's two parameters one row remains.
    Set(kind, &IULB_ParameterKind::SetParameterId, "Tolerance");
    Set(kind, &IULB_ParameterKind::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
    const std::string tolerance = Add(&IManualCache_ULB::AddParameterKinds, kind);
    const std::string res5 =
        AddRevision(AddItem("RES0005", 1, "USD"), "RES0005-W", "With specs", "", "Tolerance=5%|Unknown=1");
    const std::string symbol = AddDocumentRevision("RES.SymLib", "RES symbol");
    const std::string linkSymbol = LinkDocument(res5, symbol);
    const std::string linkData = LinkDocument(res5, AddDocumentRevision("datasheet.jpg", "A datasheet"));
    LinkDocument(res5, "NO-SUCH-DOCUMENT");

    Show("TabSheet_Specs", res5);
    EXPECT_EQ((std::vector<std::string>{"Tolerance|5%"}),
              Rows(Frame->Grid_Parameters, {"ParameterColumn_Name", "ParameterColumn_Value"}));
    // The row carries the GUID of the parameter kind, since the attribute itself is just text
    // inside the revision.
    EXPECT_EQ(tolerance, Cell(Frame->Grid_Parameters->Items(0), "ParameterColumn_GUID"));
    EXPECT_EQ(MainImage::Parameter, Frame->Grid_Parameters->Items(0)->ImageIndex());
    // Sorted by title; the link without a document gives an empty row; these revisions are not
    // working revisions, so no lock image.
    EXPECT_EQ((std::vector<std::string>{"||", "A datasheet|" + linkData + "|", "RES symbol|" + linkSymbol + "|"}),
              Rows(Frame->Grid_DItemDocuments,
                   {"DItemDocumentColumn_Title", "DItemDocumentColumn_DItemDocGUID", "DItemDocumentColumn_LockStatus"}));
    // A refill keeps the focused link.
    Frame->Grid_DItemDocuments->Items(2)->SetFocused(true);
    // The focused symbol is in the third row, so a refill that returned to the first row would be
    // noticed.
    Frame->ShowRevisionDetails(res5);
    EXPECT_EQ(symbol, Cell(Frame->Grid_DItemDocuments->FocusedNode(), "DItemDocumentColumn_DocRevGUID"));
}

// The lock column holds 0 for a working revision locked by the current user, 1 for one locked by
// someone else and 2 for one that is free. It is empty for a released document, which is different
// from 2.
TEST_F(VelmoraDetails, SupportingDocumentsShowTheLockOfWorkingRevisions) {
    const std::string res6 = AddRevision(AddItem("RES0006", 1, "USD"), "RES0006-W", "Locks", "");
    // Writes an edit record, which is what makes a document locked. Active separates a lock that
    // is held from one given back; the record with Active 0 stays in the store but has to be
    // ignored.
    const auto lock = [&](const std::string& Document, const std::string& Owner, bool Active) {
        ComPtr<IULB_DocumentEditRecord> record;
        ULB->NewDocumentEditRecord(record.Put());
        Set(record, &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, Document);
        Set(record, &IULB_DocumentEditRecord::SetOwnedByGUID, Owner);
        Set(record, &IULB_DocumentEditRecord::SetOwnerWorkspaceGUID, test::SeedWorkspaceGUID);
        record->SetActive(Active ? 1 : 0);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddDocumentEditRecords, record).empty());
    };
    // The titles begin with their numbers because the list is sorted by title. The order of the
    // expected rows is then fixed by the data and not by the order of linking.
    const std::string mine = AddDocumentRevision("a.SchSheet", "1 locked by me", "Working");
    const std::string theirs = AddDocumentRevision("b.SchSheet", "2 locked by another", "Working");
    const std::string free = AddDocumentRevision("c.SchSheet", "3 working, free", "Working");
    const std::string released = AddDocumentRevision("d.SchSheet", "4 released", "2");
    for (const std::string& document : {mine, theirs, free, released}) LinkDocument(res6, document);
    lock(mine, Manager->GetCurrentUserGUID(), true);
    lock(theirs, test::SeedSecondUserGUID, true);
    // A lock given back no longer counts.
    lock(free, test::SeedSecondUserGUID, false);

    Show("TabSheet_Specs", res6);
    EXPECT_EQ((std::vector<std::string>{"1 locked by me|0", "2 locked by another|1", "3 working, free|2", "4 released|"}),
              Rows(Frame->Grid_DItemDocuments, {"DItemDocumentColumn_Title", "DItemDocumentColumn_LockStatus"}));
}

TEST_F(VelmoraDetails, TheFocusedDocumentChoosesTheGeneralOrTheModelPreviews) {
    const std::string res5 = AddRevision(AddItem("RES0005", 1, "USD"), "RES0005-W", "Previewed", "");
    const std::string symbol = AddDocumentRevision("RES.SymLib", "RES symbol");
    const std::string footprint = AddDocumentRevision("R0603.FPLIB", "R0603 footprint");
    const std::string picture = AddDocumentRevision("datasheet.jpg", "A datasheet");
    const std::string uncached = AddDocumentRevision("notes.txt", "Notes");
    for (const std::string& document : {symbol, footprint, picture, uncached}) LinkDocument(res5, document);
    // Three of the four documents get a local file. The notes do not, and the end of the test uses
    // them to show what happens without one.
    CacheFile(symbol, "RES.SymLib");
    CacheFile(footprint, "R0603.FPLIB");
    CacheFile(picture, "datasheet.jpg");

    // The first title is the picture's: the general preview shows it.
    Show("TabSheet_Specs", res5);
    EXPECT_EQ(picture, Cell(Frame->Grid_DItemDocuments->FocusedNode(), "DItemDocumentColumn_DocRevGUID"));
    EXPECT_TRUE(Frame->GeneralPreview->Visible());
    EXPECT_FALSE(Visible("Panel_SYMLIB"));
    EXPECT_FALSE(Visible("Panel_FPLIB"));
    EXPECT_EQ(picture, Frame->GeneralPreview->ShownRevisionGUID());

    // Either model file shows both models side by side.
    for (const std::string& model : {symbol, footprint}) {
        Frame->ShowDocumentPreview(picture, res5);
        // The picture is shown before each model file, so both models start from the general
        // preview. Otherwise the footprint's turn would find the model panels already open from
        // the symbol and prove nothing.
        Frame->ShowDocumentPreview(model, res5);
        EXPECT_FALSE(Frame->GeneralPreview->Visible());
        EXPECT_TRUE(Visible("Panel_SYMLIB"));
        EXPECT_TRUE(Visible("Panel_FPLIB"));
    }
    // Side by side means half the area each, whatever the panel's width.
    const auto width = [&](const char* Panel) { return panel::NeedComponent<TControl>(*Frame, Panel)->Width(); };
    // The panel grows and then shrinks, so the halves have to be divided anew each time and not
    // just stretched.
    for (int panelWidth : {1000, 1400, 1200}) {
        Panel->SetBounds(0, 0, panelWidth, 700);
        const int area = width("Panel_PreviewArea");
        // Two panels of no width would also be equally wide, so the area has to be a real one
        // first. The difference of 1 allowed below covers an odd width.
        EXPECT_GT(area, 100) << panelWidth;
        EXPECT_LE(std::abs(width("Panel_SYMLIB") - width("Panel_FPLIB")), 1) << panelWidth << " " << area << " " << width("Panel_SYMLIB") << " " << width("Panel_FPLIB");
    }
    // A document without a local file leaves the previews as they are.
    Frame->ShowDocumentPreview(uncached, res5);
    EXPECT_TRUE(Visible("Panel_SYMLIB"));
    Frame->ShowDocumentPreview(picture, res5);
    Frame->ShowDocumentPreview(uncached, res5);
    // The same document is tried from both states: with the models showing above, and with the
    // picture showing here. In neither case does it replace what is on view.
    EXPECT_EQ(picture, Frame->GeneralPreview->ShownRevisionGUID());
    // A document that does not exist clears the general preview.
    Frame->ShowDocumentPreview("NO-SUCH-DOCUMENT", res5);
    EXPECT_TRUE(Frame->GeneralPreview->Visible());
    EXPECT_EQ("", Frame->GeneralPreview->ShownRevisionGUID());
}

TEST_F(VelmoraDetails, PagesNotShownKeepTheirContentAndAnEmptyRevisionClears) {
    Show("TabSheet_BOM", Res2B);
    ASSERT_EQ(3, Frame->Grid_BomItems->Count());
    Show("TabSheet_Inventory", Res1W);
    // The inventory page is filled for RES0001-W while the bill of material still holds the three
    // rows of RES0002-B. Lists on hidden pages can thus belong to another revision than the
    // header.
    EXPECT_EQ(3, Frame->Grid_BomItems->Count());
    EXPECT_EQ(2, Frame->Grid_Inventory->Count());
    // A revision that does not exist leaves the header as it was.
    Frame->ShowRevisionDetails("NO-SUCH-REVISION");
    EXPECT_EQ("RES0001-W", Caption("Label_DItemRevisionId"));
    // For an unknown revision the active page's list is emptied although the header still names
    // RES0001-W.
    EXPECT_EQ(0, Frame->Grid_Inventory->Count());

    Frame->ShowRevisionDetails("");
    // An empty GUID clears more than an unknown one: the bill of material goes too, though its
    // page is not active, and so do the header and the word TOTAL in the footer.
    EXPECT_EQ(0, Frame->Grid_BomItems->Count());
    EXPECT_TRUE(Frame->GeneralPreview->Visible());
    EXPECT_EQ("Bill Of Materials", Caption("Label_BomHeader"));
    EXPECT_EQ("", Caption("Label_DItemRevisionId"));
    EXPECT_EQ("", Footer(Frame->Grid_BomItems, "BomItemColumn_Name"));
}


// The same pages over the D-Items fixture store, with the frame set up as the panel makes it.
class VelmoraDetailsOnFixture : public test::TLifeCycleCacheTest {
public:
    // The application, screen and window system are made anew before anything else, because this
    // fixture compares what is on the screen with a stored picture and windows of an earlier test
    // would show in it. The store is loaded before signing in, and the panel comes last, so it
    // starts with all the data in place.
    void SetUp() override {
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
        test::TLifeCycleCacheTest::SetUp();
        ASSERT_TRUE(test::ditems::LoadDItemsStore(Control.Get(), StorePath));
        SignIn(test::SeedUser);
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        StartXPLibrary();
        Panel = Create<TDetailsPanel>();
        Frame = Panel->Frame;
        Panel->Show();
        Application()->ProcessMessages();
    }
    void TearDown() override {
        // The panel goes before the XP library is finished, the reverse of SetUp, so that no
        // control outlives the library it was created under.
        Panel->Free();
        FinishXPLibrary();
        FreeDocumentManager();
        test::TLifeCycleCacheTest::TearDown();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }
    // Here the page control's change handler stays attached, so the frame reacts as it does to a
    // user's click. The tests therefore ask for their revision after the switch, not before it.
    void ShowPage(const char* Name) {
        panel::NeedComponent<TXPPageControl>(*Frame, "DItemTabs")->SetActivePage(panel::NeedComponent<TXPTabSheet>(*Frame, Name));
        Application()->ProcessMessages();
    }
    std::string Cell(TdxTreeListNode* Row, const char* Column) {
        return Row->Strings(panel::NeedColumn(*Frame, Row->Owner(), Column)->Index());
    }
    // The control as it is on the screen.
    HBITMAP Picture(TControl* Control) {
        // The control's position on the screen is needed because the picture is cut out of the
        // composed screen, so anything lying over the control would be copied as well.
        const POINT origin = Control->ClientToScreen(POINT{0, 0});
        HBITMAP screen = win::ComposeScreen();
        HBITMAP part = gdi::CreateSurfaceBitmap(Control->Width(), Control->Height());
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, part);
        HDC screenDC = CreateCompatibleDC(nullptr);
        SelectObject(screenDC, screen);
        BitBlt(dc, 0, 0, Control->Width(), Control->Height(), screenDC, origin.x, origin.y, SRCCOPY);
        // Deleting the contexts releases the bitmaps selected into them. GDI does not delete a
        // bitmap that is still selected, and the caller has to delete the one returned.
        DeleteDC(screenDC);
        DeleteDC(dc);
        return part;
    }

    test::TIsolatedUser User;
    TDetailsPanel* Panel = nullptr;
    TVelmoraFrame* Frame = nullptr;
};

// In this store the quote for 2000 pieces is still the 4.60 EUR one, so both rows show 5.00 USD
// and the total is 10.00, against 4.00 and 8.00 with the 2000-piece break of the other fixture.
TEST_F(VelmoraDetailsOnFixture, RES0002sEffectiveRevisionUsesRES0001WTwice) {
    namespace fx = test::ditems;
    ShowPage("TabSheet_BOM");
    Frame->ShowRevisionDetails(fx::RES0002_B);
    EXPECT_EQ("Bill Of Materials (2 Items)", panel::NeedComponent<TControl>(*Frame, "Label_BomHeader")->Caption());
    ASSERT_EQ(2, Frame->Grid_BomItems->Count());
    for (int i = 0; i < 2; ++i) {
        TdxTreeListNode* row = Frame->Grid_BomItems->Items(i);
        SCOPED_TRACE(i);
        EXPECT_EQ("RES0001-W", Cell(row, "BomItemColumn_Name"));
        EXPECT_EQ("6.00", Cell(row, "BomItemColumn_TargetPriceProduction"));
        // 2 x 1000 pieces: 4.60 EUR, 5.00 USD.
        EXPECT_EQ("5.00", Cell(row, "BomItemColumn_BestQuotePrice"));
        EXPECT_EQ("2", Cell(row, "BomItemColumn_Quantity"));
        EXPECT_EQ("500", Cell(row, "BomItemColumn_StockOnHand"));
    }
    EXPECT_EQ("12.00", panel::NeedColumn(*Frame, Frame->Grid_BomItems, "BomItemColumn_TargetPriceProduction")->FooterText());
    EXPECT_EQ("10.00", panel::NeedColumn(*Frame, Frame->Grid_BomItems, "BomItemColumn_BestQuotePrice")->FooterText());

    ShowPage("TabSheet_WhereUsed");
    Frame->ShowRevisionDetails(fx::RES0001_W);
    ASSERT_EQ(2, Frame->Grid_WhereUsed->Count());
    EXPECT_EQ("RES0002-B", Cell(Frame->Grid_WhereUsed->Items(0), "WhereUsedColumn_Name"));
    EXPECT_EQ("R1", Cell(Frame->Grid_WhereUsed->Items(0), "WhereUsedColumn_Designator"));
    EXPECT_EQ("R2", Cell(Frame->Grid_WhereUsed->Items(1), "WhereUsedColumn_Designator"));
}

TEST_F(VelmoraDetailsOnFixture, TheBomTreePageLooksAsItsCommittedPicture) {
    namespace fx = test::ditems;
    Frame->SelectWorkspace(Manager->GetWorkspace(std::string(fx::Beta)).Get(), true);
    ShowPage("TabSheet_BOM");
    // The bill of material is filled first, so its first item is focused when the tree is built.
    // The merged row carries that item's GUID, and the tree can focus it.
    Frame->ShowRevisionDetails(fx::RES0002_B);
    ShowPage("TabSheet_BOMTree");
    Frame->ShowRevisionDetails(fx::RES0002_B);
    TdxTreeList* tree = Frame->Grid_BOMTree;
    ASSERT_EQ(1, tree->Count());
    ASSERT_EQ(1, tree->Items(0)->Count());
    // The BOM item focused in the bill of material is the merged row's.
    ASSERT_NE(nullptr, tree->FocusedNode());
    EXPECT_EQ("R1, R2", Cell(tree->FocusedNode(), "BOMTreeColumn_Designator"));
    EXPECT_EQ("2", Cell(tree->FocusedNode(), "BOMTreeColumn_Quantity"));
    // The branch is opened and the pending messages are handled before the picture is taken, so
    // that both rows are drawn.
    tree->Items(0)->Expand(true);
    Application()->ProcessMessages();
    HBITMAP picture = Picture(panel::NeedComponent<TControl>(*Frame, "DItemTabs"));
    EXPECT_TRUE(test::MatchesGolden(picture, "panel/ditems_bom_tree.png"));
    DeleteObject(picture);
}

}  // namespace
}  // namespace velmora
