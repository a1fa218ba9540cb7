// The Sourcing tab over the sourcing fixture store: its lists and details pages, the price
// arithmetic, the supplier page, the commands with their dialogs, the chained quote edit, the
// refused deletes and the parts dropped from the host.
#include "src/panel/sourcing/Frame_SourcingManager.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/DateTimePicker.h"
#include "platform/vcl/WebPage.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostPartList.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPTabs.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/import/RT_SupplierManager.h"
#include "src/panel/Frame_Preview.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/sourcing/Form_EditQuote.h"
#include "src/panel/sourcing/Form_EditSupplier.h"
#include "tests/src/panel/sourcing/SourcingFrameTesting.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

namespace sfx = test::sourcing;
using records::GUIDOf;
using records::Text;

// The helpers read both sides of the frame: Prices gives what the grid displays, while QuoteBreaks
// and AcmeQuote read the records behind it from the current snapshot. A test runs a command on
// Frame and then compares the two, along with the requests in Log and the message boxes in Boxes.
class SourcingFrame : public test::TSourcingFrameTest<TSourcingManagerFrame> {
public:
    // Beta shown with Acme and PN-1 focused.
    void ShowPN1() {
        // The workspace comes first, because the items listed for a supplier are limited to those
        // the workspace owns. The last call names PN-1 so that it gets the focus and its details
        // load.
        Frame->SetWorkspace(Workspace().Get());
        Frame->LoadSuppliers(sfx::Acme, false);
        Frame->LoadSupplierItems(sfx::Acme, sfx::PN1);
    }
    // The absolute index walks quotes and their breaks in the order shown. Only a break has a
    // parent row, so one quote with two breaks makes three rows here and two prices.
    std::vector<std::string> Prices() {
        std::vector<std::string> prices;
        for (int i = 0; i < Frame->Grid_Pricing->AbsoluteCount(); ++i) {
            TdxTreeListNode* row = Frame->Grid_Pricing->AbsoluteItems(i);
            if (row->Parent()) prices.push_back(CellText(row, Frame->PricingColumn_Price));
        }
        return prices;
    }
    // The quote items of the Acme quote in the snapshot, by minimum quantity.
    std::map<int32_t, ComPtr<IULB_QuoteItem>> QuoteBreaks(const std::string& Quote = sfx::AcmeQuote) {
        std::map<int32_t, ComPtr<IULB_QuoteItem>> breaks;
        ::TPortalList items;
        // Taken anew on each call, so the breaks found are those after the frame's last command.
        // The pointer is held in a local so that the index stays alive during the query.
        const TLifeCycleIndexPtr index = Manager->Index();
        GetQuoteItemsOfQuote(index.get(), WideString(Quote), &items);
        for (const ComPtr<IULB_QuoteItem>& item : records::ItemsOf<IULB_QuoteItem>(items)) {
            int32_t minimum = 0;
            item->GetMinimumQuantity(&minimum);
            // Keyed by minimum quantity: two breaks of one quote with the same minimum would fall
            // together, so the tests give each break its own.
            breaks[minimum] = item;
        }
        return breaks;
    }
    static double PriceOf(const ComPtr<IULB_QuoteItem>& Item) {
        // A missing break gives NaN, which equals no number, so an EXPECT_EQ on its price fails
        // instead of passing by chance.
        double price = std::nan("");
        if (Item) Item->GetPrice(&price);
        return price;
    }
    static int32_t LeadTimeOf(const ComPtr<IULB_QuoteItem>& Item) {
        // A value no test expects, returned when the break is missing.
        int32_t lead = -2;
        if (Item) Item->GetLeadTime(&lead);
        return lead;
    }
    // Looked up again on each call, so it turns null once the quote has been deleted.
    ComPtr<IULB_Quote> AcmeQuote() { return Stored<IULB_Quote>(sfx::AcmeQuote); }
};

TEST_F(SourcingFrame, BetaShowsAcmeWithItsItemOfTheWorkspaceAndItsDetails) {
    // The expiry is shown in local time; pinning the zone to UTC makes the expected text the
    // stored one on any machine.
    test::TZoneGuard zone("UTC");
    ShowPN1();
    EXPECT_EQ(std::vector<std::string>{"Acme"}, ColumnTexts(Frame->Grid_Suppliers, Frame->SupplierColumn_Name));
    // PN-1A belongs to Alpha.
    EXPECT_EQ(std::vector<std::string>{"PN-1"},
              ColumnTexts(Frame->Grid_SupplierItems, Frame->SupplierItemColumn_PartNo));
    // The first band's caption names what the list belongs to, in brackets; the plain captions
    // return when nothing is selected.
    EXPECT_EQ("Supplier Items From [Acme]", Frame->Grid_SupplierItems->Bands()->Items(0)->Caption());
    TdxTreeListNode* item = Frame->Grid_SupplierItems->Items(0);
    EXPECT_EQ("True", CellText(item, Frame->SupplierItemColumn_RoHS));
    EXPECT_EQ("Off-the-shelf (OTS)", CellText(item, Frame->SupplierItemColumn_ProcurementKind));
    EXPECT_EQ("1", CellText(item, Frame->SupplierItemColumn_UnitsPerItem));
    EXPECT_EQ("PN-1", Frame->Label_SupplierItemPartNumber->Caption());
    EXPECT_EQ("Resistor 0603 5% 0.1 W", Frame->Label_SupplierItemDescription->Caption());
    EXPECT_EQ(std::vector<std::string>{"pn1.png"},
              ColumnTexts(Frame->Grid_DocumentRevisions, Frame->RevisionColumn_Title));
    EXPECT_EQ("Price Quotes For [PN-1]", Frame->Grid_Pricing->Bands()->Items(0)->Caption());
    // One quote row with its two breaks under it, converted from EUR into USD.
    ASSERT_EQ(1, Frame->Grid_Pricing->Count());
    EXPECT_EQ("2030-01-01 00:00:00", CellText(Frame->Grid_Pricing->Items(0), Frame->PricingColumn_ExpiryDate));
    // The stored prices are 12.5 and 0.0045 EUR. The first becomes 13.59 USD; the second stays
    // below half a cent and shows as 0.00.
    EXPECT_EQ((std::vector<std::string>{"13.59", "0.00"}), Prices());
    // Only the last request is looked at, since loading the suppliers may have asked for an item
    // before PN-1 was named.
    EXPECT_EQ(sfx::PN1, Panel->LiveQuoteRequests.back());
    ASSERT_EQ(1, Frame->Grid_UsageDItemRevisions->Count());
    TdxTreeListNode* usage = Frame->Grid_UsageDItemRevisions->Items(0);
    EXPECT_EQ("RES0001-A", CellText(usage, Frame->UsageDItemRevColumn_RevisionID));
    EXPECT_EQ("Approved", CellText(usage, Frame->UsageDItemRevColumn_Status));
    EXPECT_EQ("Resistors", CellText(usage, Frame->UsageDItemRevColumn_Category));
    EXPECT_EQ(sfx::UsesPN1, CellText(usage, Frame->UsageDItemRevColumn_SourceRelationshipGUID));
}

TEST_F(SourcingFrame, QuotesFollowTheirExpiryAndBreaksTheirMinimumQuantity) {
    test::TZoneGuard zone("UTC");
    // An earlier quote of Acme with its breaks added largest first.
    ComPtr<IULB_Quote> quote;
    ULB->NewQuote(quote.Put());
    Set(quote, &IULB_Quote::SetVendorGUID, sfx::Acme);
    Set(quote, &IULB_Quote::SetOwnerWorkspaceGUID, sfx::Beta);
    // Earlier than the 2030 expiry of the fixture's quote but added after it, so coming first in
    // the grid must be due to the date.
    quote->SetExpiryDate(EncodeDateTime(2029, 6, 1, 0, 0, 0, 0));
    const std::string early = Add(&IManualCache_ULB::AddQuotes, quote);
    for (int minimum : {500, 20, 100}) {
        ComPtr<IULB_QuoteItem> item;
        ULB->NewQuoteItem(item.Put());
        Set(item, &IULB_QuoteItem::SetQuoteGUID, early);
        Set(item, &IULB_QuoteItem::SetSupplierItemGUID, sfx::PN1);
        Set(item, &IULB_QuoteItem::SetCurrencyCode, "USD");
        item->SetMinimumQuantity(minimum);
        // All three breaks cost the same, so only the minimum quantity can explain their order.
        item->SetPrice(1.0);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddQuoteItems, item).empty());
    }
    ShowPN1();
    // Seven rows: the 2029 quote with three breaks, then the 2030 quote with two. The expiry is
    // filled on the quote rows only and the minimum quantity on the breaks only, so the two
    // columns together show the nesting.
    EXPECT_EQ((std::vector<std::string>{"2029-06-01 00:00:00", "", "", "", "2030-01-01 00:00:00", "", ""}),
              ColumnTexts(Frame->Grid_Pricing, Frame->PricingColumn_ExpiryDate));
    EXPECT_EQ((std::vector<std::string>{"", "20", "100", "500", "", "1", "1000"}),
              ColumnTexts(Frame->Grid_Pricing, Frame->PricingColumn_MinimumQuantity));
    // The quote of a price break is its parent's.
    Frame->Grid_Pricing->Items(1)->Items(0)->SetFocused(true);
    ComPtr<IULB_Quote> selected;
    // The focus is on the first break of the second quote, a row that is not itself a quote.
    Frame->GetSelectedQuote(selected);
    EXPECT_EQ(sfx::AcmeQuote, GUIDOf(selected.Get()));
}

TEST_F(SourcingFrame, TheExpiryShowsInLocalTimeAsTheQuoteDialogEditsIt) {
    // Berlin is one hour ahead of UTC in January, so the stored midnight shows as 01:00.
    test::TZoneGuard zone("Europe/Berlin");
    ShowPN1();
    EXPECT_EQ("2030-01-01 01:00:00", CellText(Frame->Grid_Pricing->Items(0), Frame->PricingColumn_ExpiryDate));
}

TEST_F(SourcingFrame, PricesFollowThePreferredCurrency) {
    ShowPN1();
    // The conversion reads the currency from the panel, so that is changed first; SetCurrency then
    // makes the frame show its prices again. The 12.5 EUR break moves from 13.59 USD to 10.73 GBP.
    Panel->Currency = "GBP";
    Frame->SetCurrency("GBP");
    EXPECT_EQ((std::vector<std::string>{"10.73", "0.00"}), Prices());
    // Code is the currency the amount is in and Preferred the one it is shown in. An unknown
    // currency on either side gives an empty text, not zero.
    struct Case {
        const char *Preferred, *Code;
        long double Amount;
        const char* Text;
    } const cases[] = {
        {"USD", "EUR", 12.5L, "13.59"},
        {"GBP", "EUR", 12.5L, "10.73"},
        {"GBP", "", 1.0L, "0.79"},  // no code counts as USD
        {"USD", "XYZ", 1.0L, ""},   // no rate: no price
        {"XYZ", "USD", 1.0L, ""},
        // Codes in lower case name the same currencies.
        {"USD", "eur", 12.5L, "13.59"},
        {"gbp", "Eur", 12.5L, "10.73"},
        {"usd", "", 1.0L, "1.00"},
        {"USD", "xyz", 1.0L, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Preferred) + " " + c.Code);
        // Only the panel's currency changes between the cases, without SetCurrency, so
        // ConvertPrice has to read it on every call.
        Panel->Currency = c.Preferred;
        std::string text;
        MoneyToText(text, Frame->ConvertPrice(c.Code, c.Amount));
        EXPECT_EQ(c.Text, text);
    }
}

TEST_F(SourcingFrame, BreaksStoredWithLowerCaseCodesAreConvertedLikeTheirUpperCaseCodes) {
    // The amounts are picked for results known from the test above: 12.5 EUR is 13.59 USD, and
    // 0.79 GBP is what 1.00 USD converts to, so it must come back as 1.00.
    struct Break {
        int32_t Minimum;
        const char* Code;
        double Price;
    } const breaks[] = {{5, "eur", 12.5}, {10, "gbp", 0.79}};
    for (const Break& b : breaks) {
        ComPtr<IULB_QuoteItem> item;
        ULB->NewQuoteItem(item.Put());
        // The breaks join the fixture's quote instead of a new one, so they are listed in between
        // its own two.
        Set(item, &IULB_QuoteItem::SetQuoteGUID, sfx::AcmeQuote);
        Set(item, &IULB_QuoteItem::SetSupplierItemGUID, sfx::PN1);
        Set(item, &IULB_QuoteItem::SetCurrencyCode, b.Code);
        item->SetMinimumQuantity(b.Minimum);
        item->SetPrice(b.Price);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddQuoteItems, item).empty());
    }
    ShowPN1();
    // By minimum quantity: 1 (12.5 EUR), 5, 10, 1000 (0.0045 EUR).
    EXPECT_EQ((std::vector<std::string>{"13.59", "13.59", "1.00", "0.00"}), Prices());
}

TEST_F(SourcingFrame, WithoutAWorkspaceEverythingIsEmptyWithItsPlainCaptions) {
    // The lists are filled first; otherwise the zero counts below would hold without SetWorkspace
    // doing anything.
    ShowPN1();
    Frame->SetWorkspace(nullptr);
    EXPECT_EQ(0, Frame->Grid_Suppliers->Count());
    EXPECT_EQ(0, Frame->Grid_SupplierItems->Count());
    EXPECT_EQ(0, Frame->Grid_Pricing->Count());
    EXPECT_EQ(0, Frame->Grid_DocumentRevisions->Count());
    EXPECT_EQ(0, Frame->Grid_UsageDItemRevisions->Count());
    EXPECT_EQ("Supplier Items", Frame->Grid_SupplierItems->Bands()->Items(0)->Caption());
    EXPECT_EQ("Document Revisions", Frame->Grid_DocumentRevisions->Bands()->Items(0)->Caption());
    EXPECT_EQ("Price Quotes", Frame->Grid_Pricing->Bands()->Items(0)->Caption());
    // The labels go back to naming their field, so no trace of PN-1 is left beside the empty
    // lists.
    EXPECT_EQ("Part Number", Frame->Label_SupplierItemPartNumber->Caption());
    EXPECT_EQ("Description", Frame->Label_SupplierItemDescription->Caption());
}

TEST_F(SourcingFrame, ASupplierWhoseItemsAreInAnotherWorkspaceShowsNone) {
    Frame->SetWorkspace(Workspace(sfx::Alpha).Get());
    // Loading the suppliers also fills the item list for the supplier named, with no separate
    // LoadSupplierItems call.
    Frame->LoadSuppliers(sfx::Acme, false);
    EXPECT_EQ(std::vector<std::string>{"PN-1A"},
              ColumnTexts(Frame->Grid_SupplierItems, Frame->SupplierItemColumn_PartNo));
    EXPECT_EQ(0, Frame->Grid_UsageDItemRevisions->Count());  // the relationship is Beta's
}

TEST_F(SourcingFrame, NavigationSelectsTheItemAndItsPage) {
    // Nothing was loaded before: navigation sets the workspace, the supplier and the item by
    // itself. The last argument picks the details page, 13 for the usage and 14 for the documents.
    Frame->NavigateTo(Workspace().Get(), sfx::PN1, 13);
    EXPECT_EQ(sfx::PN1, CellText(Frame->Grid_SupplierItems->FocusedNode(), Frame->SupplierItemColumn_SupplierItemGUID));
    EXPECT_EQ(Frame->TabSheet_UsageDItemRev, Frame->PageControl_Details->ActivePage());
    Frame->NavigateTo(Workspace().Get(), sfx::PN1, 14);
    EXPECT_EQ(Frame->TabSheet_DocumentRevisions, Frame->PageControl_Details->ActivePage());
    std::string hint;
    Frame->GetLinkHint(sfx::PN1, 13, hint);
    EXPECT_EQ("Click to view supplier item PN-1 in Sourcing tab", hint);
    // Acme is a supplier, not a supplier item. The hint still holds the text of the call before,
    // so the empty result shows that it is cleared.
    Frame->GetLinkHint(sfx::Acme, 13, hint);
    EXPECT_EQ("", hint);
}

TEST_F(SourcingFrame, NavigationLoadsTheLinkedItemsDetailsOnce) {
    // Each load of an item's prices asks the panel for its live quotes once.
    struct Case {
        const char* Why;
        std::string GUID;
        std::vector<std::string> Asked;
    } const cases[] = {
        {"a supplier item", sfx::PN1, {sfx::PN1}},
        {"again, with the item shown", sfx::PN1, {sfx::PN1}},
        {"no supplier item: the suppliers reloaded", sfx::Acme, {sfx::PN1}},
    };
    // The cases run on one frame and their order counts: the second needs PN-1 already shown by
    // the first, and the third needs it still selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        // Emptied for each case, so the comparison below counts the requests of this navigation
        // alone; a details load done twice would list PN-1 twice.
        Panel->LiveQuoteRequests.clear();
        Frame->NavigateTo(Workspace().Get(), c.GUID, 14);
        EXPECT_EQ(c.Asked, Panel->LiveQuoteRequests);
        // Holds for the third case too: with no item to go to, the reloaded lists end up at PN-1
        // again.
        EXPECT_EQ(sfx::PN1, CellText(Frame->Grid_SupplierItems->FocusedNode(), Frame->SupplierItemColumn_SupplierItemGUID));
    }
}

// ---- The supplier's page ----

class TPageReply : public TImplements<TInterfacedObject, ISupplierQuoteReply, ISupplierInfoPage> {
public:
    // One object answers both interfaces. The frame is handed the quote reply, while the page's
    // text is found only on ISupplierInfoPage. Part decides whether the reply belongs to the
    // focused item.
    TPageReply(std::string Part, std::string Html) : FPart(std::move(Part)), FHtml(std::move(Html)) {}
    HRESULT GetSupplierName(BSTR* Name) override { return Out(Name, "Acme"); }
    HRESULT GetPartNumber(BSTR* PartNumber) override { return Out(PartNumber, FPart); }
    HRESULT GetPriceBreakCount(int32_t* Count) override {
        *Count = 0;
        return S_OK;
    }
    // The count is zero, so no index is valid for a price or a quantity.
    HRESULT GetPriceBreakPrice(int32_t, BSTR*) override { return E_INVALIDARG; }
    HRESULT GetPriceBreakQuantity(int32_t, int32_t*) override { return E_INVALIDARG; }
    HRESULT GetCurrencyCode(BSTR* Code) override { return Out(Code, "EUR"); }
    HRESULT GetPageText(BSTR* Html) override { return Out(Html, FHtml); }

private:
    // Detach passes the string's ownership to the caller, who has to free it. Without it the
    // temporary WideString would free the text at the end of the statement and leave a dangling
    // pointer.
    static HRESULT Out(BSTR* Text, const std::string& Value) {
        *Text = WideString(Value).Detach();
        return S_OK;
    }
    std::string FPart, FHtml;
};

TEST_F(SourcingFrame, TheSupplierPageOfTheFocusedItemShowsFromAFileThatGoesWithIt) {
    ShowPN1();
    auto reply = MakeInterfaced<TPageReply>("PN-1", "<html><body><h1>Acme PN-1</h1></body></html>");
    // The frame takes the quote reply interface; the cast picks it out of the two the object has.
    Frame->SupplierInfoReceived(static_cast<ISupplierQuoteReply*>(reply.Get()));
    const std::string file = Frame->SupplierInfoFile();
    // The test stops on an empty name, because the check below cuts the four characters of ".htm"
    // off its end.
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(".htm", ExtractFileExt(file));
    // The page is written as received, with one line break added at the end.
    EXPECT_EQ("<html><body><h1>Acme PN-1</h1></body></html>\r\n", test::TTempFolder::Read(file));
    // The empty file that reserved the name is gone with it.
    EXPECT_FALSE(FileExists(file.substr(0, file.size() - 4)));
    // Loading the items again drops the page and its file even though the same item gets the
    // focus.
    Frame->LoadSupplierItems(sfx::Acme, sfx::PN1);
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(Frame->SupplierInfoFile().empty());
}

TEST_F(SourcingFrame, ATenMegabytePageWithScriptsIsWrittenWholeAndShownAsText) {
    ShowPN1();
    // One script in the head and one in every row, so both places are covered when the shown text
    // is checked.
    std::string html = "<html><head><script>document.write('x')</script></head><body><h1>Acme PN-1</h1>";
    const std::string row = "<p>Part PN-1 in stock<script>alert(1)</script></p>\n";
    while (html.size() < (size_t(10) << 20)) html += row;
    // The loop ends at the first size of at least 10 << 20, that is 10,485,760 bytes, so the
    // closing tags come on top of that.
    html += "</body></html>";
    auto reply = MakeInterfaced<TPageReply>("PN-1", html);
    Frame->SupplierInfoReceived(static_cast<ISupplierQuoteReply*>(reply.Get()));
    const std::string file = Frame->SupplierInfoFile();
    ASSERT_FALSE(file.empty());
    // Compared inside EXPECT_TRUE, because a failed EXPECT_EQ would print both ten-megabyte texts.
    EXPECT_TRUE(test::TTempFolder::Read(file) == html + "\r\n");
    // The browser's location is the bare path of the file, with no scheme in front.
    EXPECT_EQ(rtl::Utf8ToUtf16(file), Frame->WebBrowser_SupplierInfo->LocationURL());
    EXPECT_EQ(web::TWebPageKind::Html, Frame->WebBrowser_SupplierInfo->PageKind());
    // The scripts are not part of the text shown.
    const web::THtmlDocument shown = web::ParseHtml(rtl::Utf8ToUtf16(test::TTempFolder::Read(file)));
    ASSERT_FALSE(shown.Blocks.empty());
    // "alert" occurs only within the scripts of the rows, so not finding it proves that they were
    // left out. On a failure only the first 200 characters are printed.
    EXPECT_EQ(std::string::npos, web::DescribeHtml(shown).find("alert")) << web::DescribeHtml(shown).substr(0, 200);
    Frame->LoadSupplierItems(sfx::Acme, sfx::PN1);
    EXPECT_FALSE(FileExists(file));
}

TEST_F(SourcingFrame, AReplyForAnotherPartOrWithoutAnObjectChangesNothing) {
    ShowPN1();
    // PN-1 has the focus, so a reply for PN-9 counts as one that arrived after the user moved on.
    auto late = MakeInterfaced<TPageReply>("PN-9", "<p>another part</p>");
    Frame->SupplierInfoReceived(static_cast<ISupplierQuoteReply*>(late.Get()));
    EXPECT_TRUE(Frame->SupplierInfoFile().empty());
    Frame->SupplierInfoReceived(nullptr);
    EXPECT_TRUE(Frame->SupplierInfoFile().empty());
    // Through the window message: the frame takes the reference it is handed.
    auto reply = MakeInterfaced<TPageReply>("PN-1", "<p>page</p>");
    // This reference travels with the message and is the frame's to release. Without it the frame
    // would release the one held by reply.
    reply->AddRef();
    // The pointer crosses the message as a plain integer, so it must be exactly an IUnknown
    // pointer. The cast goes by way of one interface because the object has an IUnknown base
    // through each of its two.
    PostMessage(Frame->Handle(), SupplierQuoteReplyMessage,
                WPARAM(static_cast<IUnknown*>(static_cast<ISupplierQuoteReply*>(reply.Get()))), 0);
    PostMessage(Frame->Handle(), SupplierQuoteReplyMessage, 0, 0);
    // Posted messages wait until they are pumped. The empty one comes second and must not take
    // away the page the first has shown.
    Pump();
    EXPECT_FALSE(Frame->SupplierInfoFile().empty());
    // Only the test's own reference is left: the frame has released the one it was handed and
    // keeps none.
    EXPECT_EQ(1, reply->RefCount());
}

// ---- Suppliers ----

TEST_F(SourcingFrame, AddSupplierSendsTheNamedRecordAndSelectsIt) {
    ShowPN1();
    // The step is queued before AddSupplier, which opens the dialog modally and returns only when
    // it has closed.
    OnDialog<TEditSupplierDialog>([](TEditSupplierDialog& Dialog) {
        EXPECT_EQ("Supplier Properties", Dialog.Caption());
        Dialog.Edit_Name->SetText("Zeta");
        Dialog.Button_OK->Click();
    });
    Frame->AddSupplier();
    EXPECT_EQ("Zeta", CellText(Frame->Grid_Suppliers->FocusedNode(), Frame->SupplierColumn_Name));
    ComPtr<IULB_Supplier> zeta;
    // The record is fetched by its name, because its GUID is not known until it has been added;
    // the focused row must then carry that GUID.
    Manager->GetSupplierByName(WideString("Zeta"), zeta);
    ASSERT_TRUE(zeta);
    EXPECT_EQ(GUIDOf(zeta.Get()), CellText(Frame->Grid_Suppliers->FocusedNode(), Frame->SupplierColumn_GUID));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(SourcingFrame, ASupplierThatRecordsNameIsNotDeleted) {
    ShowPN1();
    // No answer is queued: the refusal comes before any question, and the error is the only box.
    Frame->DeleteSupplier(Stored<IULB_Supplier>(sfx::Acme).Get());
    // PN-1, PN-1A and the quote name Acme.
    EXPECT_EQ(std::vector<std::string>{"Error Deleting Supplier: The supplier \"Acme\" cannot be deleted: 3 records "
                                       "still refer to it."},
              Boxes);
    // The references are counted before anything is sent, so the log holds no write at all.
    EXPECT_TRUE(Log->Writes().empty());
    EXPECT_TRUE(Stored<IULB_Supplier>(sfx::Acme));
}

TEST_F(SourcingFrame, AFailedRequestIsShownUnderItsCaptionWithThePortalsWords) {
    ShowPN1();
    // Makes the next AddSuppliers request fail with this text, which must reach the user unchanged
    // after the caption.
    Fail("AddSuppliers", "denied");
    OnDialog<TEditSupplierDialog>([](TEditSupplierDialog& Dialog) {
        Dialog.Edit_Name->SetText("Zeta");
        Dialog.Button_OK->Click();
    });
    Frame->AddSupplier();
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ("Error Adding Supplier: denied", Boxes[0]);
    // The focus stays on the supplier that had it, as no new row was made.
    EXPECT_EQ("Acme", CellText(Frame->Grid_Suppliers->FocusedNode(), Frame->SupplierColumn_Name));
}

// ---- Supplier items ----

TEST_F(SourcingFrame, AddSupplierItemStoresTheDialogsFieldsForTheSupplierAndWorkspace) {
    ShowPN1();
    OnDialog<TEditSupplierItemDialog>([](TEditSupplierItemDialog& Dialog) {
        // A new item starts with the first of the two kinds on offer and with "Part" as its item
        // kind; the dialog step leaves both as they are.
        EXPECT_EQ("Off-the-shelf (OTS)", Dialog.Edit_ProcurementKind->GetText());
        const TStrings& kinds = Dialog.Edit_ProcurementKind->GetItems();
        ASSERT_EQ(2, kinds.Count());
        EXPECT_EQ("Off-the-shelf (OTS)", kinds[0]);
        EXPECT_EQ("Made-to-Specification (MTS)", kinds[1]);
        EXPECT_EQ("Part", Dialog.Edit_ItemKind->GetText());
        Dialog.Edit_SupplierPartNumber->SetText("PN-2");
        Dialog.Edit_Description->SetText("Capacitor");
        Dialog.Edit_UnitsPerItem->SetValue(4);
        Dialog.CheckBox_RoHS->SetChecked(true);
        Dialog.Button_OK->Click();
    });
    // The workspace passed here becomes the item's owner, while the supplier is the one whose
    // items are listed.
    Frame->AddSupplierItem(Workspace().Get());
    // The list has been reloaded by now, so the new item is found by its part number; the row's
    // hidden GUID then leads to the stored record.
    TdxTreeListNode* row = Row(Frame->Grid_SupplierItems, Frame->SupplierItemColumn_PartNo, "PN-2");
    ASSERT_NE(nullptr, row);
    ComPtr<IULB_SupplierItem> item =
        Stored<IULB_SupplierItem>(CellText(row, Frame->SupplierItemColumn_SupplierItemGUID));
    ASSERT_TRUE(item);
    EXPECT_EQ(sfx::Acme, Text(item.Get(), &IULB_SupplierItem::GetSupplierGUID));
    EXPECT_EQ(sfx::Beta, Text(item.Get(), &IULB_SupplierItem::GetOwnerWorkspaceGUID));
    EXPECT_EQ("Capacitor", Text(item.Get(), &IULB_SupplierItem::GetDescription));
    // Both start at values other than those expected, so a getter that writes nothing would be
    // noticed.
    TPortalBoolean rohs = 0;
    int32_t units = 0;
    item->GetROHS(&rohs);
    item->GetUnitsPerItem(&units);
    EXPECT_EQ(1, rohs);
    EXPECT_EQ(4, units);
}

// A kind the list does not offer, stored by another program, is shown and written back as stored.
TEST_F(SourcingFrame, TheSupplierItemDialogKeepsAStoredProcurementKindOfItsOwn) {
    ComPtr<IULB_SupplierItem> item = records::CloneRecord(Stored<IULB_SupplierItem>(sfx::PN1).Get());
    // Work goes on with a clone, so that changing its kind leaves the snapshot's record as it is.
    ASSERT_TRUE(item);
    records::SetText(item.Get(), &IULB_SupplierItem::SetProcurementKind, "Consigned (CON)");
    // Created without an owner, so the test has to free it at the end.
    auto* dialog = Create<TEditSupplierItemDialog>(nullptr);
    dialog->LoadFromSupplierItem(item.Get());
    EXPECT_EQ("Consigned (CON)", dialog->Edit_ProcurementKind->GetText());
    // The stored kind is shown as the edit's text only; it is not added to the list of choices.
    EXPECT_EQ(2, dialog->Edit_ProcurementKind->GetItems().Count());
    // Blanked in the record first, so the kind found after saving can only have come from the
    // dialog.
    records::SetText(item.Get(), &IULB_SupplierItem::SetProcurementKind, "");
    dialog->SaveToSupplierItem(item.Get());
    EXPECT_EQ("Consigned (CON)", Text(item.Get(), &IULB_SupplierItem::GetProcurementKind));
    dialog->Free();
}

// Enter takes the default button with the focus still in the edit: units typed below the
// minimum are stored at the minimum all the same.
TEST_F(SourcingFrame, UnitsTypedBelowTheMinimumAndConfirmedWithEnterAreStoredAtTheMinimum) {
    ShowPN1();
    OnDialog<TEditSupplierItemDialog>([](TEditSupplierItemDialog& Dialog) {
        Dialog.Edit_SupplierPartNumber->SetText("PN-3");
        Dialog.Edit_UnitsPerItem->SetFocus();
        // Selecting everything makes the typed 0 replace the value already there instead of being
        // added to it.
        Dialog.Edit_UnitsPerItem->SelectAll();
        Dialog.Edit_UnitsPerItem->InsertText(u"0");
        ASSERT_EQ(0, Dialog.Edit_UnitsPerItem->GetValue()) << "as typed";
        // Sent as the key itself and not as a click, so the focus never leaves the edit and no
        // focus change can correct the value beforehand.
        Dialog.Perform(CM_DIALOGKEY, VK_RETURN, 0);
        EXPECT_EQ(mrOk, Dialog.ModalResult());
    });
    Frame->AddSupplierItem(Workspace().Get());
    TdxTreeListNode* row = Row(Frame->Grid_SupplierItems, Frame->SupplierItemColumn_PartNo, "PN-3");
    ASSERT_NE(nullptr, row);
    ComPtr<IULB_SupplierItem> item = Stored<IULB_SupplierItem>(CellText(row, Frame->SupplierItemColumn_SupplierItemGUID));
    ASSERT_TRUE(item);
    // Starts at -1, so that neither the typed 0 nor a value that was not read passes for the
    // minimum of 1.
    int32_t units = -1;
    item->GetUnitsPerItem(&units);
    EXPECT_EQ(1, units);
}

TEST_F(SourcingFrame, ASupplierItemARelationshipNamesIsNotDeleted) {
    ShowPN1();
    Frame->DeleteSupplierItem(Stored<IULB_SupplierItem>(sfx::PN1).Get());
    // One relationship names PN-1, so the message uses the singular, "1 record still refers",
    // unlike the refusal for Acme with its three.
    EXPECT_EQ(std::vector<std::string>{"Error Deleting Supplier Item: The supplier item \"PN-1\" cannot be deleted: 1 "
                                       "record still refers to it."},
              Boxes);
    EXPECT_TRUE(Log->Writes().empty());
}

// ---- Quotes ----

TEST_F(SourcingFrame, TheQuoteDialogShowsStoredPricesSoThatTheyComeBackExactly) {
    ShowPN1();
    ::TPortalList items;
    {
        const TLifeCycleIndexPtr index = Manager->Index();
        GetQuoteItemsOfQuote(index.get(), WideString(sfx::AcmeQuote), &items);
    }
    auto* dialog = Create<TEditQuoteDialog>(nullptr);
    // Loaded straight from the stored records, which are in EUR; the conversion the Sourcing tab
    // does for display must not get into what is edited.
    dialog->LoadFromQuote(AcmeQuote().Get(), items);
    std::vector<std::string> shown;
    for (int i = 0; i < dialog->Grid_PriceBreaks->Count(); ++i)
        shown.push_back(dialog->Grid_PriceBreaks->Items(i)->Strings(dialog->PricingColumn_Price->Index()));
    // Sorted by price, highest first; stored amounts, not converted.
    EXPECT_EQ((std::vector<std::string>{"12.50", "0.0045"}), shown);
    // As numbers: 9 comes after 12.5, though its text sorts before.
    dialog->AddPriceBreak();
    // The added row has the focus. Setting its price sorts it at once: 9 goes between 12.50 and
    // 0.0045 and so is found at index 1.
    dialog->Grid_PriceBreaks->FocusedNode()->SetStrings(dialog->PricingColumn_Price->Index(), "9");
    EXPECT_EQ("9", dialog->Grid_PriceBreaks->Items(1)->Strings(dialog->PricingColumn_Price->Index()));
    // The trial row is removed again, so that saving sees only the two stored breaks.
    dialog->Grid_PriceBreaks->FocusedNode()->Free();
    ComPtr<IULB_Quote> copy = records::CloneRecord(AcmeQuote().Get());
    ::TPortalList saved;
    // Saving fills two things: the quote's own fields go into the copy and the breaks into the
    // list.
    dialog->SaveToQuote(copy.Get(), saved);
    ASSERT_EQ(2, saved.Count());
    std::vector<double> prices;
    for (const auto& item : records::ItemsOf<IULB_QuoteItem>(saved)) prices.push_back(PriceOf(item));
    // Compared exactly and without a tolerance: the texts "12.50" and "0.0045" must read back as
    // the very doubles that were stored.
    EXPECT_EQ((std::vector<double>{12.5, 0.0045}), prices);
    TPortalDateTime expiry = 0;
    copy->GetExpiryDate(&expiry);
    // The expiry too must survive the way through the dialog unchanged.
    EXPECT_EQ(EncodeDateTime(2030, 1, 1, 0, 0, 0, 0), expiry);
    dialog->Free();
}

TEST_F(SourcingFrame, EditQuoteUpdatesAddsThenDeletesAndKeepsUntouchedPricesBitExact) {
    ShowPN1();
    OnDialog<TEditQuoteDialog>([](TEditQuoteDialog& Dialog) {
        // The dialog sorts by price from the highest down, so the second row is the 0.0045 break
        // with minimum 1000. Only its lead time is edited; its price must come back as it was.
        TdxTreeListNode* cheap = Dialog.Grid_PriceBreaks->Items(1);
        ASSERT_EQ("1000", cheap->Strings(Dialog.PricingColumn_MinimumQuantity->Index()));
        cheap->SetStrings(Dialog.PricingColumn_LeadTime->Index(), "21");
        Dialog.Button_OK->Click();
    });
    Frame->EditQuote(AcmeQuote().Get());
    EXPECT_TRUE(Boxes.empty());
    const auto writes = Log->Writes();
    // Editing replaces the breaks instead of updating them: the quote is updated, a new set is
    // added and only then is the old set deleted. A failure on the way therefore never leaves the
    // quote without breaks.
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(std::string("UpdateQuotes ") + sfx::AcmeQuote, writes[0]);
    // An rfind from position 0 asks whether the text begins with this name; the GUIDs after it are
    // new and cannot be known here.
    EXPECT_EQ(0u, writes[1].rfind("AddQuoteItems ", 0));
    // The request log names a delete's GUIDs one word each.
    EXPECT_EQ(std::string("DeleteQuoteItems ") + sfx::BreakAt1 + " " + sfx::BreakAt1000, writes[2]);
    auto breaks = QuoteBreaks();
    // Two breaks and not four: the old pair is gone once the new pair is stored.
    ASSERT_EQ(2u, breaks.size());
    EXPECT_EQ(12.5, PriceOf(breaks[1]));
    EXPECT_EQ(0.0045, PriceOf(breaks[1000]));
    EXPECT_EQ(21, LeadTimeOf(breaks[1000]));
    // Even the edited break is a new record with a GUID of its own, so nothing may hold on to a
    // break's GUID across an edit.
    EXPECT_NE(sfx::BreakAt1000, GUIDOf(breaks[1000].Get()));
    EXPECT_EQ(sfx::PN1, Text(breaks[1000].Get(), &IULB_QuoteItem::GetSupplierItemGUID));
    EXPECT_EQ((std::vector<std::string>{"13.59", "0.00"}), Prices());
}

TEST_F(SourcingFrame, AFailedAddOfTheNewBreaksEndsTheEditAndTheOldBreaksStay) {
    ShowPN1();
    Fail("AddQuoteItems", "denied");
    // Pressing OK without a change still sends the whole sequence, so the add is reached and
    // fails.
    OnDialog<TEditQuoteDialog>([](TEditQuoteDialog& Dialog) { Dialog.Button_OK->Click(); });
    Frame->EditQuote(AcmeQuote().Get());
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_EQ("Error Editing Quote: denied", Boxes[0]);
    // The update of the quote has already gone out by then, so the log is not empty; what counts
    // is that no delete is in it.
    for (const std::string& write : Log->Writes()) EXPECT_NE(0u, write.rfind("DeleteQuoteItems", 0)) << write;
    auto breaks = QuoteBreaks();
    EXPECT_EQ(sfx::BreakAt1, GUIDOf(breaks[1].Get()));
    EXPECT_EQ(sfx::BreakAt1000, GUIDOf(breaks[1000].Get()));
}

TEST_F(SourcingFrame, AFailedUpdateSendsNoBreaksAtAll) {
    ShowPN1();
    Fail("UpdateQuotes", "denied");
    OnDialog<TEditQuoteDialog>([](TEditQuoteDialog& Dialog) { Dialog.Button_OK->Click(); });
    Frame->EditQuote(AcmeQuote().Get());
    EXPECT_EQ(std::vector<std::string>{"Error Editing Quote: denied"}, Boxes);
    // The failed update itself is logged as a write, and nothing follows it.
    EXPECT_EQ(1u, Log->Writes().size());
}

TEST_F(SourcingFrame, AddQuoteRefusesABadBreakNamingItsRowThenStoresTheQuoteWithItsBreaks) {
    ShowPN1();
    int bad = 0;
    // One dialog takes three presses of OK: the first is refused for want of breaks, the second
    // because of the price "abc", and the third goes through.
    OnDialog<TEditQuoteDialog>([&](TEditQuoteDialog& Dialog) {
        Dialog.Button_OK->Click();  // no breaks yet
        Dialog.AddPriceBreak();
        TdxTreeListNode* row = Dialog.Grid_PriceBreaks->FocusedNode();
        ASSERT_NE(nullptr, row);
        // A new break starts in USD, the currency the panel prefers in this fixture.
        EXPECT_EQ("USD", row->Strings(Dialog.PricingColumn_Currency->Index()));
        row->SetStrings(Dialog.PricingColumn_Price->Index(), "abc");
        Dialog.Button_OK->Click();
        // Read here, while the refused dialog is still open and before the last click gives it its
        // final result.
        bad = Dialog.ModalResult();
        // The refusal left the row in place, so the same node can be corrected.
        row->SetStrings(Dialog.PricingColumn_Price->Index(), "2.5");
        row->SetStrings(Dialog.PricingColumn_MinimumQuantity->Index(), "10");
        Dialog.Button_OK->Click();
    });
    Frame->AddQuote(Stored<IULB_SupplierItem>(sfx::PN1).Get());
    EXPECT_EQ(mrNone, bad);
    // The message counts rows from 1, so the only break is row 1.
    EXPECT_EQ((std::vector<std::string>{"Information: Please specify some price breaks.",
                                        "Information: Please enter a valid minimum quantity, lead time and price in "
                                        "row 1."}),
              Boxes);
    const auto writes = Log->Writes();
    // The quote has to be stored first, since its breaks refer to it by the GUID it is given.
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(0u, writes[0].rfind("AddQuotes ", 0));
    EXPECT_EQ(0u, writes[1].rfind("AddQuoteItems ", 0));
    TPortalStringList quotes;
    {
        const TLifeCycleIndexPtr index = Manager->Index();
        GetSupplierItemQuotes(index.get(), WideString(sfx::PN1), &quotes);
    }
    std::string quoteGUID;
    // PN-1 now has two quotes, the fixture's and the new one, and the list is keyed by their
    // GUIDs; the new one is whichever is not the fixture's.
    for (int i = 0; i < quotes.Count(); ++i)
        if (quotes.Key(i) != sfx::AcmeQuote) quoteGUID = quotes.Key(i);
    ASSERT_FALSE(quoteGUID.empty());
    auto breaks = QuoteBreaks(quoteGUID);
    ASSERT_EQ(1u, breaks.size());
    EXPECT_EQ(2.5, PriceOf(breaks[10]));
    EXPECT_EQ(sfx::PN1, Text(breaks[10].Get(), &IULB_QuoteItem::GetSupplierItemGUID));
    EXPECT_EQ(sfx::Beta, Text(breaks[10].Get(), &IULB_QuoteItem::GetOwnerWorkspaceGUID));
    // The dialog never asks for the vendor: it is the supplier of the item the quote was added
    // for.
    EXPECT_EQ(sfx::Acme, Text(Stored<IULB_Quote>(quoteGUID).Get(), &IULB_Quote::GetVendorGUID));
}

TEST_F(SourcingFrame, DeleteQuoteTakesTheBreaksFirst) {
    ShowPN1();
    // The command asks before it deletes, so the answer must be queued by then.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    Frame->DeleteQuote(AcmeQuote().Get());
    // The breaks name the quote, so they are deleted before it, all of them in a single request.
    EXPECT_EQ((std::vector<std::string>{std::string("DeleteQuoteItems ") + sfx::BreakAt1 + " " + sfx::BreakAt1000,
                                        std::string("DeleteQuotes ") + sfx::AcmeQuote}),
              Log->Writes());
    EXPECT_EQ(0, Frame->Grid_Pricing->Count());
}

// Both deletes go out whatever the first met; a quote without breaks sends the delete of its
// breaks with an empty GUID text first.
TEST_F(SourcingFrame, DeletingAQuoteSendsBothDeletesWhateverTheBreaksMeet) {
    ShowPN1();
    // Only the request for the breaks fails; the one for the quote still goes out and succeeds,
    // and the single error box carries the text of the first.
    Fail("DeleteQuoteItems", "Breaks locked");
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    Frame->DeleteQuote(AcmeQuote().Get());
    EXPECT_EQ((std::vector<std::string>{std::string("DeleteQuoteItems ") + sfx::BreakAt1 + " " + sfx::BreakAt1000,
                                        std::string("DeleteQuotes ") + sfx::AcmeQuote}),
              Log->Writes());
    EXPECT_EQ((std::vector<std::string>{"Confirm: Are you sure you want to delete this quote?",
                                        "Error Deleting Quote: Breaks locked"}),
              Boxes);
    EXPECT_FALSE(AcmeQuote());

    ComPtr<IULB_Quote> quote;
    ULB->NewQuote(quote.Put());
    Set(quote, &IULB_Quote::SetVendorGUID, sfx::Acme);
    Set(quote, &IULB_Quote::SetOwnerWorkspaceGUID, sfx::Beta);
    const std::string bare = Add(&IManualCache_ULB::AddQuotes, quote);
    ASSERT_FALSE(bare.empty());
    // The log and the boxes still hold the first delete; both are emptied so that the comparisons
    // below see the second alone.
    Log->Requests.clear();
    Boxes.clear();
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    Frame->DeleteQuote(Stored<IULB_Quote>(bare).Get());
    // The first entry ends in a space with no GUID after it: the request is sent even though there
    // are no breaks to name.
    EXPECT_EQ((std::vector<std::string>{"DeleteQuoteItems ", "DeleteQuotes " + bare}), Log->Writes());
    EXPECT_EQ(std::vector<std::string>{"Confirm: Are you sure you want to delete this quote?"}, Boxes);
    EXPECT_FALSE(Stored<IULB_Quote>(bare));
}

// ---- Parts from the host ----

class TParts : public TImplements<TInterfacedObject, IHostPartList, IHostDragFeedback> {
public:
    struct TPart {
        // The three texts the host gives for a part. RoHS is free text and not a flag, so the
        // frame has to read a yes or no out of it.
        std::string Number, RoHS, Description;
    };
    explicit TParts(std::vector<TPart> Parts) : FParts(std::move(Parts)) {}
    HRESULT GetCount(int32_t* Count) override {
        *Count = int32_t(FParts.size());
        return S_OK;
    }
    HRESULT GetPart(int32_t Index, BSTR* Number, BSTR* RoHS, BSTR* Description) override {
        // Parts are counted from 0. An index out of range is refused before any of the three texts
        // is written, and each text that is returned belongs to the caller.
        if (Index < 0 || Index >= int32_t(FParts.size())) return E_INVALIDARG;
        *Number = WideString(FParts[size_t(Index)].Number).Detach();
        *RoHS = WideString(FParts[size_t(Index)].RoHS).Detach();
        *Description = WideString(FParts[size_t(Index)].Description).Detach();
        return S_OK;
    }
    // The five reserved calls answer S_OK and keep no record, so Cursors holds nothing but what
    // SetDragCursor was given.
    HRESULT FeedbackReserved03() override { return S_OK; }
    HRESULT FeedbackReserved04() override { return S_OK; }
    HRESULT FeedbackReserved05() override { return S_OK; }
    HRESULT FeedbackReserved06() override { return S_OK; }
    HRESULT FeedbackReserved07() override { return S_OK; }
    HRESULT SetDragCursor(HCURSOR Cursor) override {
        // Each call is kept in order, so a test sees how often the cursor was set as well as which
        // one.
        Cursors.push_back(Cursor);
        return S_OK;
    }
    std::vector<HCURSOR> Cursors;

private:
    std::vector<TPart> FParts;
};

TEST_F(SourcingFrame, DroppedPartsBecomeSupplierItemsOfTheSupplierInOneAdd) {
    ShowPN1();
    // The middle part has no number and must be left out without stopping the one after it. "RoHS
    // compliant" has to count as yes and the empty text as no.
    auto parts = MakeInterfaced<TParts>(std::vector<TParts::TPart>{
        {"LM358", "RoHS compliant", "Dual op amp"}, {"", "YES", "no number"}, {"NE555", "", "Timer"}});
    Frame->HostDrop(static_cast<IHostPartList*>(parts.Get()));
    const auto writes = Log->Writes();
    // Both usable parts travel in one request, so a drop of many parts does not send one add for
    // each.
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(0u, writes[0].rfind("AddSupplierItems ", 0));
    struct Case {
        const char* Number;
        TPortalBoolean RoHS;
    } const cases[] = {{"LM358", 1}, {"NE555", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Number);
        TdxTreeListNode* row = Row(Frame->Grid_SupplierItems, Frame->SupplierItemColumn_PartNo, c.Number);
        ASSERT_NE(nullptr, row);
        ComPtr<IULB_SupplierItem> item =
            Stored<IULB_SupplierItem>(CellText(row, Frame->SupplierItemColumn_SupplierItemGUID));
        ASSERT_TRUE(item);
        // Starts at 2, a value neither case expects, so an unread flag cannot pass for a no.
        TPortalBoolean rohs = 2;
        int32_t units = 0;
        item->GetROHS(&rohs);
        item->GetUnitsPerItem(&units);
        EXPECT_EQ(c.RoHS, rohs);
        EXPECT_EQ(1, units);
        EXPECT_EQ("Off-the-shelf (OTS)", Text(item.Get(), &IULB_SupplierItem::GetProcurementKind));
        EXPECT_EQ("Part", Text(item.Get(), &IULB_SupplierItem::GetItemKind));
        // The host's number fills the supplier part ID as well as the part number column by which
        // the row was found.
        EXPECT_EQ(c.Number, Text(item.Get(), &IULB_SupplierItem::GetSupplierPartID));
        EXPECT_EQ(sfx::Acme, Text(item.Get(), &IULB_SupplierItem::GetSupplierGUID));
        EXPECT_EQ(sfx::Beta, Text(item.Get(), &IULB_SupplierItem::GetOwnerWorkspaceGUID));
    }
    // The part without a number made no item.
    EXPECT_EQ(3, Frame->Grid_SupplierItems->Count());
}

TEST_F(SourcingFrame, OtherDataObjectsAndDropsWithoutASupplierSendNothing) {
    ShowPN1();
    // An object with no interface beyond IUnknown, so asking it for a part list must fail; the
    // frame has a supplier at this point, so only the object can be the reason that nothing is
    // sent.
    class TPlain : public TImplements<TInterfacedObject, IUnknown> {};
    auto plain = MakeInterfaced<TPlain>();
    Frame->HostDrop(static_cast<IUnknown*>(plain.Get()));
    // With the workspace gone no supplier is left to own new items, so even a proper part list is
    // ignored.
    Frame->SetWorkspace(nullptr);
    auto parts = MakeInterfaced<TParts>(std::vector<TParts::TPart>{{"LM358", "", "Dual op amp"}});
    Frame->HostDrop(static_cast<IHostPartList*>(parts.Get()));
    EXPECT_TRUE(Log->Writes().empty());
}

TEST_F(SourcingFrame, DraggingPartsOverTheItemGridShowsTheCopyCursorOfTheirCount) {
    ShowPN1();
    const RECT grid = Frame->Grid_SupplierItems->ClientRect();
    // The cursor is placed in screen coordinates, so both points are converted from those of their
    // grid. The middle of the item grid is well inside it, and the other point lies over the
    // supplier list.
    const POINT inside = Frame->Grid_SupplierItems->ClientToScreen(POINT{grid.right / 2, grid.bottom / 2});
    const POINT outside = Frame->Grid_Suppliers->ClientToScreen(POINT{5, 5});
    // One part over the item grid gives the single copy cursor and two give the multiple one. Over
    // the supplier list two parts set no cursor at all, written here as nullptr.
    struct Case {
        size_t Parts;
        POINT At;
        HCURSOR Cursor;
    } const cases[] = {
        {1, inside, Screen()->Cursors(crdxTreeListDragCopy)},
        {2, inside, Screen()->Cursors(crdxTreeListMultiDragCopy)},
        {2, outside, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Parts);
        // HostDragOver is given no position, so the mouse itself has to be put where the case
        // wants it.
        SetCursorPos(c.At.x, c.At.y);
        // A new object for each case, so its list of cursors starts empty and holds only this
        // call's.
        auto parts = MakeInterfaced<TParts>(std::vector<TParts::TPart>(c.Parts, {"P", "", ""}));
        // The host hands its feedback object itself, reached by its slots.
        Frame->HostDragOver(static_cast<IHostDragFeedback*>(parts.Get()));
        // Comparing the whole list also checks that the cursor is set exactly once.
        if (c.Cursor)
            EXPECT_EQ(std::vector<HCURSOR>{c.Cursor}, parts->Cursors);
        else
            EXPECT_TRUE(parts->Cursors.empty());
    }
    // If the two cursors were the same handle, the first two cases could not tell one part from
    // several.
    EXPECT_NE(Screen()->Cursors(crdxTreeListDragCopy), Screen()->Cursors(crdxTreeListMultiDragCopy));
}

}  // namespace
}  // namespace velmora
