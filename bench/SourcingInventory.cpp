// The Sourcing and Inventory tabs over large data, by the best run of each (targets in main):
//   BM_LoadPricing: the pricing of a supplier item with 100 quotes of 10 breaks each in euros,
//     converted into dollars (the rates read once) - 10 ms;
//   BM_LoadSuppliers: 5,000 suppliers listed (the grid cleared, filled, sorted, the first one's
//     items shown) - 20 ms;
//   BM_LoadInventoryItems: a location with 10,000 inventory items at rest listed - 30 ms;
//   BM_DropParts: 1,000 parts dropped from the host's part list become supplier items in one add
//     (checked by counting the requests; timed for the record, no target).
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "rtl/RT_HostPartList.h"
#include "rtl/xp/XPTreeList.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/inventory/Frame_InventoryManager.h"
#include "src/panel/sourcing/Frame_SourcingManager.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace velmora;

// Owner of the supplier items and inventory items made below, and the workspace the frames are
// given; both uses must name the same one.
constexpr const char* SeedWorkspace = "5EED0800-0000-4000-8000-000000000001";

// Adds the sample records through the cache interface and returns their GUIDs, so that later
// records can refer to earlier ones.
struct TSourcingStore : bench::TBenchStore {
    // A derived destructor runs before its base's, so the life cycle manager is gone before the
    // store underneath it is taken down.
    ~TSourcingStore() { FreeLifeCycleManager(); }

    // Returns what AddOne gives for the new supplier; the callers use it as the supplier's GUID in
    // items and quotes.
    std::string AddSupplier(const std::string& Name) {
        ComPtr<IULB_Supplier> supplier;
        ULB->NewSupplier(supplier.Put());
        bench::Text(supplier.Get(), &IULB_Supplier::SetSupplierName, Name);
        return AddOne(&IManualCache_ULB::AddSuppliers, supplier.Get());
    }
    // Supplier is the GUID from AddSupplier, not a name, so the supplier has to be added first.
    std::string AddItem(const std::string& Supplier, const std::string& PartNo) {
        ComPtr<IULB_SupplierItem> item;
        ULB->NewSupplierItem(item.Put());
        bench::Text(item.Get(), &IULB_SupplierItem::SetSupplierPartNo, PartNo);
        bench::Text(item.Get(), &IULB_SupplierItem::SetSupplierGUID, Supplier);
        bench::Text(item.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, SeedWorkspace);
        return AddOne(&IManualCache_ULB::AddSupplierItems, item.Get());
    }
    // A missing workspace shows as a pointer that stays null, and the exception stops the
    // benchmark before a frame is timed without its data.
    ComPtr<IULB_Workspace> Workspace() {
        ComPtr<IULB_Workspace> workspace;
        LifeCycleManagerInstance()->GetWorkspace(WideString(SeedWorkspace), workspace);
        if (!workspace) throw std::runtime_error("the seed's workspace is missing");
        return workspace;
    }
};

// The records are added in the order of their references: supplier, item, quotes, then breaks.
// Only LoadPricing is inside the timed loop.
void BM_LoadPricing(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        // The store lives in an inner block, so it is destroyed before FreeApplicationAndScreen
        // runs at the end of the function.
        TSourcingStore store;
        const std::string supplier = store.AddSupplier("Acme");
        const std::string item = store.AddItem(supplier, "PN-1");
        const int quoteCount = int(bench::Size(100, 10));
        ComPtr<IInterfaceList> quotes = NewInterfaceList();
        for (int i = 0; i < quoteCount; ++i) {
            ComPtr<IULB_Quote> quote;
            store.ULB->NewQuote(quote.Put());
            bench::Text(quote.Get(), &IULB_Quote::SetVendorGUID, supplier);
            quote->SetExpiryDate(47000 + i);
            quotes->Add(quote.Get());
        }
        // The quotes go in as one list, and the GUIDs that come back are what the breaks below
        // refer to.
        const std::vector<std::string> quoteGUIDs = store.AddAll(&IManualCache_ULB::AddQuotes, quotes.Get());
        // With fewer quotes than planned the load would have less to do and its time would mean
        // nothing, so the run stops here.
        if (int(quoteGUIDs.size()) != quoteCount) throw std::runtime_error("the quotes were not added");
        ComPtr<IInterfaceList> breaks = NewInterfaceList();
        for (const std::string& quote : quoteGUIDs)
            for (int b = 0; b < 10; ++b) {
                ComPtr<IULB_QuoteItem> entry;
                store.ULB->NewQuoteItem(entry.Put());
                bench::Text(entry.Get(), &IULB_QuoteItem::SetQuoteGUID, quote);
                bench::Text(entry.Get(), &IULB_QuoteItem::SetSupplierItemGUID, item);
                // The prices are in euros so that the load has to convert them; prices already in
                // dollars would leave that work out of the measurement.
                bench::Text(entry.Get(), &IULB_QuoteItem::SetCurrencyCode, "EUR");
                // The quantities double from break to break: 1, 2, 4, up to 512 for the tenth, so
                // no two breaks of a quote share a minimum.
                entry->SetMinimumQuantity(1 << b);
                // The price falls as the quantity grows: 12.5 for the first break, 6.25 for the
                // second, 1.25 for the tenth.
                entry->SetPrice(12.5 / (b + 1));
                breaks->Add(entry.Get());
            }
        if (int(store.AddAll(&IManualCache_ULB::AddQuoteItems, breaks.Get()).size()) != 10 * quoteCount)
            throw std::runtime_error("the breaks were not added");
        auto* frame = Create<TSourcingManagerFrame>(nullptr);
        frame->SetWorkspace(store.Workspace().Get());
        for (auto _ : state) frame->LoadPricing(item);
        // Count covers the top rows, one per quote, and AbsoluteCount the nested ones too: a quote
        // and its 10 breaks make 11, so 100 quotes give 1,100. The last test wants a price in the
        // first break of the first quote.
        if (frame->Grid_Pricing->Count() != quoteCount || frame->Grid_Pricing->AbsoluteCount() != 11 * quoteCount ||
            frame->Grid_Pricing->Items(0)->Items(0)->Strings(frame->PricingColumn_Price->Index()).empty())
            state.SkipWithError("the pricing does not show the 100 quotes with their converted breaks");
        // The frame was created without an owner, so it is freed by hand, while the store it shows
        // still exists.
        frame->Free();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_LoadPricing)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The suppliers are added in one call before the loop; the timed part is the listing alone,
// repeated on the same frame.
void BM_LoadSuppliers(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TSourcingStore store;
        const int count = int(bench::Size(5000, 50));
        ComPtr<IInterfaceList> suppliers = NewInterfaceList();
        for (int i = 0; i < count; ++i) {
            ComPtr<IULB_Supplier> supplier;
            store.ULB->NewSupplier(supplier.Put());
            // 7919 shares no factor with 5,000 or 50, so the names are all different and arrive
            // unsorted: with 5,000 they begin with 0, 2919 and 838. The grid's sort therefore has
            // real work to do.
            bench::Text(supplier.Get(), &IULB_Supplier::SetSupplierName, "Supplier " + std::to_string((i * 7919) % count));
            suppliers->Add(supplier.Get());
        }
        if (int(store.AddAll(&IManualCache_ULB::AddSuppliers, suppliers.Get()).size()) != count)
            throw std::runtime_error("the suppliers were not added");
        auto* frame = Create<TSourcingManagerFrame>(nullptr);
        frame->SetWorkspace(store.Workspace().Get());
        for (auto _ : state) frame->LoadSuppliers({}, false);
        // The loop has loaded the same grid many times, so this also shows that a load replaces
        // the rows; if it appended, the count would be a multiple.
        if (frame->Grid_Suppliers->Count() != count) state.SkipWithError("the 5,000 suppliers are not listed");
        frame->Free();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_LoadSuppliers)->Unit(benchmark::kMillisecond)->Repetitions(5);

// One location holds all the items, so a single load has to list the full number.
void BM_LoadInventoryItems(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TSourcingStore store;
        ComPtr<IULB_Location> location;
        store.ULB->NewLocation(location.Put());
        bench::Text(location.Get(), &IULB_Location::SetLocationName, "Store");
        // The location is added before the items because each of them stores this GUID as the
        // place where it is now.
        const std::string place = store.AddOne(&IManualCache_ULB::AddLocations, location.Get());
        const int count = int(bench::Size(10000, 100));
        ComPtr<IInterfaceList> items = NewInterfaceList();
        for (int i = 0; i < count; ++i) {
            ComPtr<IULB_InventoryItem> item;
            store.ULB->NewInventoryItem(item.Put());
            bench::Text(item.Get(), &IULB_InventoryItem::SetLocationGUID_Now, place);
            bench::Text(item.Get(), &IULB_InventoryItem::SetOwnerWorkspaceGUID, SeedWorkspace);
            bench::Text(item.Get(), &IULB_InventoryItem::SetNote, "Reel " + std::to_string(i));
            // Quantities run from 0 upwards, so the first item is an empty one and still has to be
            // listed.
            item->SetQuantity(i);
            items->Add(item.Get());
        }
        if (int(store.AddAll(&IManualCache_ULB::AddInventoryItems, items.Get()).size()) != count)
            throw std::runtime_error("the inventory items were not added");
        auto* frame = Create<TInventoryManagerFrame>(nullptr);
        frame->SetWorkspace(store.Workspace().Get());
        for (auto _ : state) frame->LoadInventoryItems(place, {});
        // Checked once after the loop: the grid must hold each item exactly once, however often it
        // was loaded.
        if (frame->Grid_InventoryItems->Count() != count) state.SkipWithError("the 10,000 items are not listed");
        frame->Free();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_LoadInventoryItems)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The host's part list of Count parts.
class TParts : public TImplements<TInterfacedObject, IHostPartList> {
public:
    // The parts are not stored; GetPart makes up each one from its index, so a long list costs no
    // memory here.
    explicit TParts(int Count) : FCount(Count) {}
    HRESULT GetCount(int32_t* Count) override {
        *Count = FCount;
        return S_OK;
    }
    // Part 0 is "PART-0" with an empty RoHS text, part 1 is "PART-1" with "RoHS compliant", and so
    // on in turn. The three strings are detached, so the caller has to free them. Index is not
    // compared with the count.
    HRESULT GetPart(int32_t Index, BSTR* Number, BSTR* RoHS, BSTR* Description) override {
        *Number = WideString("PART-" + std::to_string(Index)).Detach();
        *RoHS = WideString(Index % 2 ? "RoHS compliant" : "").Detach();
        *Description = WideString("Part " + std::to_string(Index)).Detach();
        return S_OK;
    }

private:
    int FCount;
};

// Watches the requests as they are taken and counts those that add supplier items; other
// operations pass uncounted.
class TRequestCount : public TImplements<TInterfacedObject, IPortalRequestObserver> {
public:
    HRESULT RequestTaken(BSTR Operation, BSTR) override {
        if (WideString::FromBSTR(Operation).ToUtf8() == "AddSupplierItems") ++Adds;
        return S_OK;
    }
    // Runs on over all the drops of one benchmark call, so it is compared with the number of drops
    // and not with 1.
    int Adds = 0;
};

// Each call makes its own store, observer and frame, so the counts of one repetition do not reach
// the next.
void BM_DropParts(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TSourcingStore store;
        const std::string supplier = store.AddSupplier("Acme");
        auto hooks = test::FromExport<IPortalCacheTestHooks, TGetPortalCacheTestHooksProc>("GetPortalCacheTestHooks");
        auto count = MakeInterfaced<TRequestCount>();
        hooks->SetRequestObserver(count.Get());
        auto* frame = Create<TSourcingManagerFrame>(nullptr);
        frame->SetWorkspace(store.Workspace().Get());
        // HostDrop receives nothing but the parts, so the supplier they go to has to come from the
        // frame, which is loaded with it here first.
        frame->LoadSuppliers(supplier, false);
        auto parts = MakeInterfaced<TParts>(int(bench::Size(1000, 10)));
        int drops = 0;
        for (auto _ : state) {
            // The same part list is dropped each time, so later drops bring part numbers that were
            // dropped before; these must send one add as well.
            frame->HostDrop(static_cast<IHostPartList*>(parts.Get()));
            ++drops;
        }
        // The observer is taken out before its last local reference goes, so later requests are no
        // longer reported to it.
        hooks->SetRequestObserver(nullptr);
        // Three drops must give 3 adds. One request per part would give 3,000 and none at all
        // would give 0; both fail.
        if (count->Adds != drops) state.SkipWithError("a drop of 1,000 parts did not send exactly one add");
        frame->Free();
    }
    FreeApplicationAndScreen();
}
// A drop writes to the store, so the number of iterations is fixed at 3; this bounds how far the
// store grows while it is being timed.
VELMORA_BENCHMARK(BM_DropParts)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(2);

}  // namespace

int main(int argc, char** argv) {
    // The grids sort by the module's rule, as the library's start-up installs it in the host.
    InstallXPTreeListSort();
    // A target is judged only when its benchmark ran, so a filtered run still works. BM_DropParts
    // has no line here: it can fail through its own request check, but not for being slow.
    return velmora::bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
        if (best.Ran("BM_LoadPricing")) verdict.AtMost("BM_LoadPricing (s)", best.Seconds("BM_LoadPricing"), 10e-3);
        if (best.Ran("BM_LoadSuppliers")) verdict.AtMost("BM_LoadSuppliers (s)", best.Seconds("BM_LoadSuppliers"), 20e-3);
        if (best.Ran("BM_LoadInventoryItems"))
            verdict.AtMost("BM_LoadInventoryItems (s)", best.Seconds("BM_LoadInventoryItems"), 30e-3);
    });
}
