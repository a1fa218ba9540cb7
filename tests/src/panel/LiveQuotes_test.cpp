// Live supplier quotes over a real store and the message queue, with a supplier manager of the
// test's own in a "Quillmark.dll" of the process: when a request goes out, how a reply finds its
// supplier item, and what the store holds afterwards.
#include "src/panel/LiveQuotes.h"

#include "platform/rtl/DateTime.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Modules.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace velmora {
namespace {

using records::Text;

// Runs TLiveQuotes against a supplier side made of small objects: TReply is the answer, while
// TSupplierManager and TSupplier read and record through the one THostSuppliers that the global
// Suppliers points at. The fixture registers the manager as a module export, fills the store with
// suppliers and items, and passes notifications of added quotes on to QuoteAdded. Tests call
// Request, hand in a reply directly or by a posted message, let the queue settle and then read the
// stored quotes and items back. The LiveQuoteValues tests at the end need no store and check the
// expiry and price rules by table.
struct TBreak {
    int32_t Quantity;
    // Kept as text, so a test can pass what is no number, such as "1,5" or "x". The pointer is not
    // owned; the string literals used here outlive every reply.
    const char* Price;
};

// Reference counted like a real reply, which lets tests read RefCount to see whether the code
// under test gave back the message's reference.
class TReply : public TImplements<TInterfacedObject, ISupplierQuoteReply> {
public:
    TReply(std::string Supplier, std::string Part, std::vector<TBreak> Breaks, std::string Currency = "USD")
        : FSupplier(std::move(Supplier)), FPart(std::move(Part)), FBreaks(std::move(Breaks)), FCurrency(std::move(Currency)) {}
    HRESULT GetSupplierName(BSTR* Name) override { return Out(Name, FSupplier); }
    HRESULT GetPartNumber(BSTR* Part) override { return Out(Part, FPart); }
    HRESULT GetPriceBreakCount(int32_t* Count) override {
        *Count = int32_t(FBreaks.size());
        return S_OK;
    }
    // Indexes run from 0 to the count less one; at() throws on any other index instead of reading
    // past the breaks.
    HRESULT GetPriceBreakPrice(int32_t Index, BSTR* Price) override { return Out(Price, FBreaks.at(size_t(Index)).Price); }
    HRESULT GetPriceBreakQuantity(int32_t Index, int32_t* Quantity) override {
        *Quantity = FBreaks.at(size_t(Index)).Quantity;
        return S_OK;
    }
    HRESULT GetCurrencyCode(BSTR* Code) override { return Out(Code, FCurrency); }

private:
    // Detach hands the string to the caller, who has to free it. Without it the temporary
    // WideString would free the text at the end of the statement and leave Target dangling.
    static HRESULT Out(BSTR* Target, const std::string& Value) {
        *Target = WideString(Value).Detach();
        return S_OK;
    }
    std::string FSupplier, FPart;
    std::vector<TBreak> FBreaks;
    std::string FCurrency;
};

// Holds copies of the strings, so a test can compare them after the BSTR arguments of the call are
// gone.
struct TRequestCall {
    std::string Supplier, Part;
    uint8_t Options;
    HWND Window;
};

// The host's suppliers as the test sets them: available or not, and every request kept.
struct THostSuppliers {
    // A missing name and a false value are two different cases: without an entry the manager
    // returns no supplier at all, with false it returns one that says it is unavailable.
    std::map<std::string, bool> Available;
    std::vector<TRequestCall> Calls;
};
// The export is a plain function with no context argument, so the objects made behind it reach the
// fixture's state through this pointer. It is valid from SetUp to TearDown, and the suppliers must
// not be called outside that span.
THostSuppliers* Suppliers = nullptr;

class TSupplier : public TImplements<TInterfacedObject, ISupplier> {
public:
    explicit TSupplier(std::string Name) : FName(std::move(Name)) {}
    HRESULT IsAvailable(bool* Available) override {
        *Available = Suppliers->Available[FName];
        return S_OK;
    }
    HRESULT FindPart(BSTR, uint8_t, ISupplierPart** Part) override {
        *Part = nullptr;
        return S_OK;
    }
    // Records the call and sends no answer, so each test decides when a reply comes and what is in
    // it.
    HRESULT RequestQuotes(BSTR Part, uint8_t Options, HWND Window) override {
        Suppliers->Calls.push_back({FName, WideString::FromBSTR(Part).ToUtf8(), Options, Window});
        return S_OK;
    }

private:
    std::string FName;
};

class TSupplierManager : public TImplements<TInterfacedObject, ISupplierManager> {
public:
    // An unknown name still returns S_OK, with a null supplier, so the pointer has to be tested as
    // well as the result. The name must match the map's key exactly, case included. Detach passes
    // the new object's one reference to the caller.
    HRESULT GetSupplier(BSTR Name, ISupplier** Supplier) override {
        const std::string name = WideString::FromBSTR(Name).ToUtf8();
        *Supplier = Suppliers->Available.count(name) ? ComPtr<ISupplier>(MakeInterfaced<TSupplier>(name)).Detach() : nullptr;
        return S_OK;
    }
};

// Registered below as a void pointer, so the compiler cannot check this signature against the one
// its caller uses; a change here has to be made on both sides.
void GetManagerExport(ISupplierManager** Manager) {
    *Manager = ComPtr<ISupplierManager>(MakeInterfaced<TSupplierManager>()).Detach();
}

class LiveQuotesTest : public test::TLifeCycleCacheTest {
public:
    // The order matters: Suppliers is set before the manager can be reached, the workspace is
    // stored before the items that name it as owner, and the suppliers before the items that carry
    // their GUIDs.
    void SetUp() override {
        test::TLifeCycleCacheTest::SetUp();
        Suppliers = &Host;
        Host.Available = {{"Digi-Key", true}, {"Mouser", true}};
        // The handle is kept because TearDown, and one case of a later table, take the module out
        // again.
        Module = win::RegisterInProcessModule("Quillmark.dll",
                                              {{"LibApi_GetSupplierManager", reinterpret_cast<void*>(&GetManagerExport)}});
        RegisterSupplierMessages();
        Quotes = std::make_unique<TLiveQuotes>(Manager);
        Window = win::AllocateHandle();
        // Another workspace owns the parts, so the quote's owner shows where it came from.
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, "Parts WS");
        PartsWorkspace = Add(&IManualCache_ULB::AddWorkspaces, workspace);
        DigiKey = AddSupplier("Digi-Key");
        Mouser = AddSupplier("Mouser");
        LM358 = AddSupplierItem(DigiKey, "296-1395-5-ND");
        NE555 = AddSupplierItem(DigiKey, "296-NE555-ND");
        OnMouser = AddSupplierItem(Mouser, "595-LM358P");
        // Notifications of other kinds fail the cast and are passed over. The handler uses Quotes,
        // so Quotes has to exist before a quote is added.
        Caller->OnReceive = [this](IPortalNotification* n) {
            if (auto added = ComPtr<IPortalNotification>(n).As<IPortalNotification_AddULB_Quotes>())
                Quotes->QuoteAdded(added.Get(), Caller.Get());
        };
    }
    // The window goes first because its handler calls Quotes, then Quotes itself, and after that
    // the module and the pointer its suppliers read. Target is set just by the test that posts a
    // reply through the queue.
    void TearDown() override {
        if (Target) win::DeallocateHWnd(Target);
        Quotes.reset();
        win::UnregisterInProcessModule(Module);
        Suppliers = nullptr;
        test::TLifeCycleCacheTest::TearDown();
    }
    // Returns the GUID of the stored record. The host's list is separate and goes by name, so a
    // new supplier gets no requests until its name is also put in Host.Available.
    std::string AddSupplier(const std::string& Name) {
        ComPtr<IULB_Supplier> supplier;
        ULB->NewSupplier(supplier.Put());
        Set(supplier, &IULB_Supplier::SetSupplierName, Name);
        return Add(&IManualCache_ULB::AddSuppliers, supplier);
    }
    // Supplier is the GUID that AddSupplier returned, not the name.
    std::string AddSupplierItem(const std::string& Supplier, const std::string& PartNo) {
        ComPtr<IULB_SupplierItem> item;
        ULB->NewSupplierItem(item.Put());
        Set(item, &IULB_SupplierItem::SetSupplierGUID, Supplier);
        Set(item, &IULB_SupplierItem::SetSupplierPartNo, PartNo);
        Set(item, &IULB_SupplierItem::SetOwnerWorkspaceGUID, PartsWorkspace);
        return Add(&IManualCache_ULB::AddSupplierItems, item);
    }
    // A stored quote of the supplier item with one item.
    void AddQuote(const std::string& Item, bool Live, TDateTime Expiry) {
        ComPtr<IULB_Quote> quote;
        ULB->NewQuote(quote.Put());
        quote->SetLive(Live ? 1 : 0);
        // Stored as given; the callers pass a time based on NowUTC, the same clock that Request
        // compares with.
        quote->SetExpiryDate(Expiry);
        // The quote is stored first because its item below has to carry the GUID this returns.
        const std::string quoteGUID = Add(&IManualCache_ULB::AddQuotes, quote);
        ComPtr<IULB_QuoteItem> quoteItem;
        ULB->NewQuoteItem(quoteItem.Put());
        Set(quoteItem, &IULB_QuoteItem::SetQuoteGUID, quoteGUID);
        Set(quoteItem, &IULB_QuoteItem::SetSupplierItemGUID, Item);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddQuoteItems, quoteItem).empty());
    }
    // The member pointer selects the kind of record, so suppliers and supplier items share one
    // helper. A failed ASSERT leaves this helper but not the test that called it.
    void Delete(HRESULT (IManualCache_ULB::*DeleteKinds)(TPortalBoolean, BSTR, IInterfaceList*, TPortalDeleteCallback, void*),
                const std::string& GUID) {
        test::TRecorder recorder;
        ASSERT_EQ(S_OK, (ULB.Get()->*DeleteKinds)(1, WideString(GUID).c_bstr(), nullptr,
                                                  test::TRecorder::Callback<IResult_DeleteRecords>(), &recorder));
    }
    // True means that a request went out. The time passed is UTC, whereas Reply passes local time.
    bool Request(const std::string& Item, bool Enabled = true) {
        return Quotes->Request(Item, Enabled, Window, NowUTC());
    }
    // Returns what HandleReply said at once, but settles the queue first, so a test can read the
    // store straight after. Lifetime counts days.
    bool Reply(const std::string& Supplier, const std::string& Part, std::vector<TBreak> Breaks, double Lifetime = 5) {
        ComPtr<TReply> reply = MakeInterfaced<TReply>(Supplier, Part, std::move(Breaks));
        const bool sent = Quotes->HandleReply(reply.Get(), Lifetime, Now(), Caller.Get());
        Settle(2);
        return sent;
    }
    std::vector<ComPtr<IULB_Quote>> StoredQuotes() {
        std::vector<ComPtr<IULB_Quote>> quotes;
        auto info = Snapshot();
        int32_t count = 0;
        info->GetQuotesCount(&count);
        for (int32_t i = 0; i < count; ++i) {
            // Declared inside the loop so that Put starts from an empty pointer for each quote.
            ComPtr<IULB_Quote> quote;
            info->GetQuotesItem(i, quote.Put());
            quotes.push_back(quote);
        }
        return quotes;
    }
    // Keeps the snapshot's order, which the three-break test relies on when it compares the items
    // by position.
    std::vector<ComPtr<IULB_QuoteItem>> StoredQuoteItems() {
        std::vector<ComPtr<IULB_QuoteItem>> items;
        auto info = Snapshot();
        int32_t count = 0;
        info->GetQuoteItemsCount(&count);
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IULB_QuoteItem> item;
            info->GetQuoteItemsItem(i, item.Put());
            items.push_back(item);
        }
        return items;
    }

    THostSuppliers Host;
    HMODULE Module = nullptr;
    std::unique_ptr<TLiveQuotes> Quotes;
    HWND Window = nullptr, Target = nullptr;
    // These hold the GUIDs of stored records, not names or part numbers.
    std::string PartsWorkspace, DigiKey, Mouser, LM358, NE555, OnMouser;
};

TEST_F(LiveQuotesTest, ARequestGoesToTheHostsSupplierWithTheOptionsAndTheWindow) {
    EXPECT_TRUE(Request(LM358));
    ASSERT_EQ(1u, Host.Calls.size());
    EXPECT_EQ("Digi-Key", Host.Calls[0].Supplier);
    EXPECT_EQ("296-1395-5-ND", Host.Calls[0].Part);
    EXPECT_EQ(22, Host.Calls[0].Options);
    EXPECT_EQ(Window, Host.Calls[0].Window);
    // The wait is kept under the supplier item's GUID, although the host was asked by supplier
    // name and part number.
    EXPECT_EQ(std::vector<std::string>{LM358}, Quotes->Pending());
}

// A supplier of its own and one item of it, for one case of a table.
struct TCaseItem {
    // SupplierName is the key in Host.Available; the other two are store GUIDs.
    std::string SupplierName, Supplier, Item;
};

TEST_F(LiveQuotesTest, EachConditionThatFailsSendsNothing) {
    using TArrange = std::function<void(LiveQuotesTest&, const TCaseItem&)>;
    const struct {
        const char* Name;
        // Runs after the case's supplier and item are stored and available, so whatever it changes
        // is the one condition that fails.
        TArrange Arrange;
        bool Enabled;
    } cases[] = {
        {"the check box cleared", [](LiveQuotesTest&, const TCaseItem&) {}, false},
        {"signed out", [](LiveQuotesTest& t, const TCaseItem&) { ASSERT_EQ(S_OK, t.Portal->SignOut()); }, true},
        {"the host's supplier unavailable",
         [](LiveQuotesTest& t, const TCaseItem& c) { t.Host.Available[c.SupplierName] = false; }, true},
        {"the host knows no such supplier",
         [](LiveQuotesTest& t, const TCaseItem& c) { t.Host.Available.erase(c.SupplierName); }, true},
        {"no supplier manager",
         [](LiveQuotesTest& t, const TCaseItem&) {
             // The handle is cleared too, since the loop below registers the module again when it
             // finds it null.
             win::UnregisterInProcessModule(t.Module);
             t.Module = nullptr;
         },
         true},
        {"the supplier record gone",
         [](LiveQuotesTest& t, const TCaseItem& c) { t.Delete(&IManualCache_ULB::DeleteSuppliers, c.Supplier); }, true},
        {"the supplier item gone",
         [](LiveQuotesTest& t, const TCaseItem& c) { t.Delete(&IManualCache_ULB::DeleteSupplierItems, c.Item); }, true},
        {"a live quote valid for one more second",
         [](LiveQuotesTest& t, const TCaseItem& c) { t.AddQuote(c.Item, true, IncSecond(NowUTC(), 1)); }, true},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCaseItem item;
        // The number goes up here, so the first case gets "Case supplier 1" with part "P-1". A
        // supplier per case keeps a deleted or unavailable one from spoiling the next.
        item.SupplierName = "Case supplier " + std::to_string(++number);
        item.Supplier = AddSupplier(item.SupplierName);
        item.Item = AddSupplierItem(item.Supplier, "P-" + std::to_string(number));
        Host.Available[item.SupplierName] = true;
        c.Arrange(*this, item);
        EXPECT_FALSE(Request(item.Item, c.Enabled));
        EXPECT_TRUE(Host.Calls.empty());
        // An entry left here would make later asks for the item look like repeats and hold them
        // back.
        EXPECT_TRUE(Quotes->Pending().empty());
        // The same item with every condition holding again is asked for.
        SignIn(test::SeedUser);
        if (!Module)
            Module = win::RegisterInProcessModule(
                "Quillmark.dll", {{"LibApi_GetSupplierManager", reinterpret_cast<void*>(&GetManagerExport)}});
    }
    // Proves that the setup can send at all; without it, code that refused each request would pass
    // the whole table.
    const std::string control = AddSupplierItem(AddSupplier("Control"), "P-0");
    Host.Available["Control"] = true;
    EXPECT_TRUE(Request(control));
}

// The other side of the one-second case above: at 12:00:00 a live quote that expires at 12:00:01
// holds a request back, one that expires at 12:00:00 does not.
TEST_F(LiveQuotesTest, QuotesThatNoLongerHoldDoNotStopARequest) {
    const struct {
        const char* Name;
        bool Live;
        // The quote that is not live gets 3600, an hour ahead, so its expiry cannot be what lets
        // the request through.
        int SecondsFromNow;
    } cases[] = {
        {"a live quote that expires exactly now", true, 0},
        {"a live quote that expired a second ago", true, -1},
        {"a quote that is not live", false, 3600},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new item per case, because the one before has a request pending and would be refused
        // for that reason.
        const std::string item = AddSupplierItem(DigiKey, "Q-" + std::to_string(++number));
        AddQuote(item, c.Live, IncSecond(NowUTC(), c.SecondsFromNow));
        const size_t before = Host.Calls.size();
        EXPECT_TRUE(Request(item));
        EXPECT_EQ(before + 1, Host.Calls.size());
    }
}

TEST_F(LiveQuotesTest, TwoAsksBeforeTheReplySendOneRequestAndAnAnswerAllowsTheNext) {
    EXPECT_TRUE(Request(LM358));
    EXPECT_FALSE(Request(LM358));
    EXPECT_TRUE(Request(NE555));
    EXPECT_EQ(2u, Host.Calls.size());
    // Items wait in the order they were asked for.
    EXPECT_EQ((std::vector<std::string>{LM358, NE555}), Quotes->Pending());
    // A reply without price breaks stores nothing but ends the wait.
    EXPECT_FALSE(Reply("digi-key", "296-1395-5-nd", {}));
    // The reply spelt supplier and part in lower case and still ended the wait for LM358, so the
    // match ignores case. NE555 has the same supplier but another part and goes on waiting.
    EXPECT_EQ(std::vector<std::string>{NE555}, Quotes->Pending());
    EXPECT_TRUE(StoredQuotes().empty());
    // Nothing was stored, so no live quote stands in the way of asking again.
    EXPECT_TRUE(Request(LM358));
    EXPECT_EQ(3u, Host.Calls.size());
}

TEST_F(LiveQuotesTest, AThreeBreakReplyThroughTheQueueStoresOneQuoteWithThreeItems) {
    ASSERT_TRUE(Request(LM358));
    Target = win::AllocateHWnd([this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        Quotes->HandleMessage(message, wParam, 5, Now(), Caller.Get(), false);
        return 0;
    });
    // The breaks cover a readable price, a decimal comma and plain text; the last two are stored
    // as -1 and do not cost the reply its other items.
    ComPtr<TReply> reply = MakeInterfaced<TReply>(
        "Digi-Key", "296-1395-5-ND", std::vector<TBreak>{{1, "0.45"}, {10, "1,5"}, {100, "x"}}, "EUR");
    reply->AddRef();  // the message's reference
    // The cast to the interface comes before the one to WPARAM: an integer carries no type, so the
    // receiver can turn it back just into the exact pointer type that was put in.
    ASSERT_TRUE(PostMessage(Target, SupplierQuoteReplyMessage, WPARAM(static_cast<ISupplierQuoteReply*>(reply.Get())), 0));
    // The handler reads Now() itself while the queue settles, so the expiry check below needs both
    // readings to be the same moment.
    const TDateTime sent = Now();
    Settle(2);

    const auto quotes = StoredQuotes();
    ASSERT_EQ(1u, quotes.size());
    const std::string quoteGUID = Text(quotes[0].Get(), &IULB_Quote::GetGUID);
    TPortalBoolean live = 0;
    quotes[0]->GetLive(&live);
    EXPECT_EQ(1, live);
    EXPECT_EQ(DigiKey, Text(quotes[0].Get(), &IULB_Quote::GetVendorGUID));
    EXPECT_EQ(PartsWorkspace, Text(quotes[0].Get(), &IULB_Quote::GetOwnerWorkspaceGUID));
    TPortalDateTime expiry = 0;
    quotes[0]->GetExpiryDate(&expiry);
    // The five days are added to local time and the sum is then converted to UTC.
    EXPECT_EQ(0, CompareDateTime(LocalTimeToUniversal(sent + 5), expiry));
    const auto items = StoredQuoteItems();
    ASSERT_EQ(3u, items.size());
    const struct {
        int32_t Quantity;
        double Price;
    } expected[] = {{1, 0.45}, {10, -1.0}, {100, -1.0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quoteGUID, Text(items[i].Get(), &IULB_QuoteItem::GetQuoteGUID));
        EXPECT_EQ(LM358, Text(items[i].Get(), &IULB_QuoteItem::GetSupplierItemGUID));
        EXPECT_EQ("EUR", Text(items[i].Get(), &IULB_QuoteItem::GetCurrencyCode));
        EXPECT_EQ(PartsWorkspace, Text(items[i].Get(), &IULB_QuoteItem::GetOwnerWorkspaceGUID));
        // The starting values match no expected result, so a getter that wrote nothing would fail
        // the checks.
        int32_t quantity = -7, lead = -7;
        double price = 0;
        items[i]->GetMinimumQuantity(&quantity);
        items[i]->GetLeadTime(&lead);
        items[i]->GetPrice(&price);
        EXPECT_EQ(expected[i].Quantity, quantity);
        EXPECT_EQ(0, lead);
        EXPECT_DOUBLE_EQ(expected[i].Price, price);
    }
    EXPECT_TRUE(Quotes->Pending().empty());
    // The context let go of the reply once the chain ended.
    Caller->Received.clear();
    // The test's pointer and the message held one reference each; the count of 1 shows that the
    // message's was released once.
    EXPECT_EQ(1, reply->RefCount());
}

TEST_F(LiveQuotesTest, RepliesWithTheCheckBoxClearedAreStillStored) {
    ASSERT_TRUE(Request(LM358));
    // The box cleared now sends nothing more, but what was asked is stored.
    EXPECT_FALSE(Request(NE555, false));
    EXPECT_TRUE(Reply("Digi-Key", "296-1395-5-ND", {{1, "2"}}));
    EXPECT_EQ(1u, StoredQuotes().size());
    EXPECT_EQ(1u, StoredQuoteItems().size());
}

// The waiting list is LM358, OnMouser, NE555. On the way to NE555 the reply drops LM358, whose
// record is gone, passes OnMouser, which does not match, and removes NE555 as answered, leaving
// OnMouser.
TEST_F(LiveQuotesTest, AReplySkipsAndDropsEntriesWhoseItemWentAndMatchesTheNext) {
    ASSERT_TRUE(Request(LM358));
    ASSERT_TRUE(Request(OnMouser));
    ASSERT_TRUE(Request(NE555));
    Delete(&IManualCache_ULB::DeleteSupplierItems, LM358);
    EXPECT_TRUE(Reply("Digi-Key", "296-NE555-ND", {{1, "0.3"}}));
    EXPECT_EQ(std::vector<std::string>{OnMouser}, Quotes->Pending());
    // A reply that matches nothing is dropped.
    EXPECT_FALSE(Reply("Farnell", "296-NE555-ND", {{1, "0.3"}}));
    EXPECT_EQ(1u, StoredQuotes().size());
}

TEST_F(LiveQuotesTest, MessagesThatCarryNothingToStoreOnlyLetGoOfTheirObject) {
    ASSERT_TRUE(Request(LM358));
    const struct {
        const char* Name;
        UINT Message;
        bool ShuttingDown;
    } cases[] = {
        {"the second message", SupplierSecondMessage, false},
        {"a reply while the host shuts down", SupplierQuoteReplyMessage, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Supplier and part match the waiting LM358, so nothing but the message or the shutdown
        // can be why no quote is stored.
        ComPtr<TReply> reply = MakeInterfaced<TReply>("Digi-Key", "296-1395-5-ND", std::vector<TBreak>{{1, "1"}});
        reply->AddRef();
        EXPECT_TRUE(Quotes->HandleMessage(c.Message, WPARAM(static_cast<ISupplierQuoteReply*>(reply.Get())), 5, Now(),
                                          Caller.Get(), c.ShuttingDown));
        EXPECT_EQ(1, reply->RefCount());
    }
    EXPECT_TRUE(Quotes->HandleMessage(SupplierQuoteReplyMessage, 0, 5, Now(), Caller.Get(), false));  // nil reply
    // False tells the caller that the message is not one of the supplier messages.
    EXPECT_FALSE(Quotes->HandleMessage(WM_APP + 401, 0, 5, Now(), Caller.Get(), false));
    Settle();
    EXPECT_TRUE(StoredQuotes().empty());
    EXPECT_EQ(std::vector<std::string>{LM358}, Quotes->Pending());
}

TEST_F(LiveQuotesTest, ARepliesStillQueuedWhenTheWindowGoesAreReleased) {
    HWND gone = win::AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ComPtr<TReply> reply = MakeInterfaced<TReply>("Digi-Key", "296-1395-5-ND", std::vector<TBreak>{{1, "1"}});
    for (UINT message : {SupplierQuoteReplyMessage, SupplierSecondMessage}) {
        reply->AddRef();
        ASSERT_TRUE(PostMessage(gone, message, WPARAM(static_cast<ISupplierQuoteReply*>(reply.Get())), 0));
    }
    // One reference is the test's and two belong to the queued messages.
    EXPECT_EQ(3, reply->RefCount());
    // Nothing is pumped before this: the window's handler would take the messages without
    // releasing what they carry, and the count would stay at 3.
    win::DeallocateHWnd(gone);
    Pump();
    EXPECT_EQ(1, reply->RefCount());
}

TEST(LiveQuoteValues, TheExpiryIsCappedAtTheLastPortalDate) {
    win::TVirtualClockScope clock;
    const TDateTime now = EncodeDateTime(2026, 12, 14, 1, 0, 0, 0);
    const TDateTime cap = EncodeDateTime(9999, 12, 31, 23, 59, 59, 0);
    EXPECT_EQ(cap, LatestLiveQuoteExpiry());
    const struct {
        // 2921000 days are about 7997 years, which from 2026 ends near the year 10024 and so gives
        // the cap. NaN needs care because a comparison with it is false, so a plain test for
        // "later than the cap" would let it through.
        double Days;
        TDateTime Expected;
    } cases[] = {
        {1, LocalTimeToUniversal(now + 1)},
        {0, LocalTimeToUniversal(now)},
        {99999999, cap},
        {2921000, cap},  // just past year 9999
        {std::nan(""), cap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Days);
        EXPECT_EQ(0, CompareDateTime(c.Expected, LiveQuoteExpiry(now, c.Days)));
    }
}

// The whole text has to be a number: reading "1,5" up to the comma would give 1. The words "nan"
// and "inf" are refused although C's strtod accepts them. A negative price such as -0.5 is kept,
// so a value below zero does not by itself mean unreadable text.
TEST(LiveQuoteValues, PriceTextsThatAreNoNumberBecomeMinusOne) {
    const struct {
        const char* Text;
        double Price;
    } cases[] = {
        {"0.45", 0.45}, {"12", 12}, {"1e3", 1000}, {"-0.5", -0.5},
        {"1,5", -1}, {"x", -1}, {"", -1}, {"nan", -1}, {"inf", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_DOUBLE_EQ(c.Price, LiveQuotePrice(c.Text));
    }
}

}  // namespace
}  // namespace velmora
