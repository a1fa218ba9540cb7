// The D-Items tab's master list under load, on a store of one category holding 10,000 design
// items, each with one revision, 3 source relationships (a vendor item each), 10 quote items over
// those vendor items and one inventory item:
// - filling "D-Items In [...]" with every row (prices converted, best quotes, stock, models,
//   author, date, status) under 300 ms: the rows come from the model's indexes, not from scans
//   of the snapshot per row;
// - End in the filled list with the repaint of the last page under 10 ms.
// Each judged figure is the best single run (processor time); after the runs the program prints
// the figures and fails (exit 1) when a target is missed.
#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"
#include "bench/DItemsBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using bench::Numbered;
using bench::Text;
using bench::ThreadSeconds;

// The other counts follow from this one: 10,000 items bring 30,000 vendor items, as many source
// relationships, 100,000 quote items and 10,000 inventory items.
int Items() { return int(bench::Size(10000, 100)); }
constexpr int SourcesPerItem = 3;
constexpr int QuotesPerItem = 10;

// Adds to the base's items and revisions what the price and stock columns draw on. Records refer
// to each other by GUID, and a GUID is known only once its record has been added, so the supplier
// goes in before the vendor items, and those before the sources and quote items.
struct TEnvironment : bench::TDItemsBench {
    TEnvironment() : TDItemsBench(Items()) {
        ComPtr<IULB_Supplier> supplier;
        ULB->NewSupplier(supplier.Put());
        Text(supplier.Get(), &IULB_Supplier::SetSupplierName, "Acme");
        const std::string supplierGUID = AddOne(&IManualCache_ULB::AddSuppliers, supplier.Get());
        ComPtr<IULB_Location> location;
        ULB->NewLocation(location.Put());
        Text(location.Get(), &IULB_Location::SetLocationName, "A");
        const std::string locationGUID = AddOne(&IManualCache_ULB::AddLocations, location.Get());

        ComPtr<IInterfaceList> vendorItems = NewInterfaceList();
        for (int i = 0; i < Items() * SourcesPerItem; ++i) {
            ComPtr<IULB_SupplierItem> vendorItem;
            ULB->NewSupplierItem(vendorItem.Put());
            Text(vendorItem.Get(), &IULB_SupplierItem::SetSupplierPartNo, Numbered("PN-", i));
            Text(vendorItem.Get(), &IULB_SupplierItem::SetSupplierGUID, supplierGUID);
            Text(vendorItem.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
            vendorItems->Add(vendorItem.Get());
        }
        // The source and quote loops both index this vector, which is what ties an item's quotes
        // to the vendor items of its own sources.
        const std::vector<std::string> vendorGUIDs = AddAll(&IManualCache_ULB::AddSupplierItems, vendorItems.Get());
        ComPtr<IInterfaceList> sources = NewInterfaceList();
        for (int i = 0; i < Items() * SourcesPerItem; ++i) {
            ComPtr<IULB_SourceRelationship> source;
            ULB->NewSourceRelationship(source.Put());
            // Three sources in a row share a revision: i = 0, 1, 2 go to revision 0 and i = 3, 4,
            // 5 to revision 1.
            Text(source.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, RevisionGUIDs.at(size_t(i / SourcesPerItem)));
            Text(source.Get(), &IULB_SourceRelationship::SetVItemGUID, vendorGUIDs.at(size_t(i)));
            Text(source.Get(), &IULB_SourceRelationship::SetOwnerWorkspaceGUID, WorkspaceGUID);
            sources->Add(source.Get());
        }
        AddAll(&IManualCache_ULB::AddSourceRelationships, sources.Get());
        ComPtr<IULB_Quote> quote;
        ULB->NewQuote(quote.Put());
        Text(quote.Get(), &IULB_Quote::SetVendorGUID, supplierGUID);
        Text(quote.Get(), &IULB_Quote::SetOwnerWorkspaceGUID, WorkspaceGUID);
        const std::string quoteGUID = AddOne(&IManualCache_ULB::AddQuotes, quote.Get());
        ComPtr<IInterfaceList> quoteItems = NewInterfaceList();
        for (int i = 0; i < Items(); ++i)
            for (int q = 0; q < QuotesPerItem; ++q) {
                ComPtr<IULB_QuoteItem> quoteItem;
                ULB->NewQuoteItem(quoteItem.Put());
                Text(quoteItem.Get(), &IULB_QuoteItem::SetQuoteGUID, quoteGUID);
                // An item's quotes go round its own three vendor items. For item 2 these are
                // numbers 6, 7 and 8; number 6 gets quotes 0, 3, 6 and 9, the other two get three
                // each.
                Text(quoteItem.Get(), &IULB_QuoteItem::SetSupplierItemGUID,
                     vendorGUIDs.at(size_t(i * SourcesPerItem + q % SourcesPerItem)));
                // Currencies alternate by twos and vendor items by threes, so each vendor item has
                // quotes in both currencies and amounts can't be compared without conversion.
                Text(quoteItem.Get(), &IULB_QuoteItem::SetCurrencyCode, q % 2 ? "EUR" : "USD");
                Text(quoteItem.Get(), &IULB_QuoteItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
                // Prices run from 1.00 to 15.25 and differ between neighbouring items: quote 3 of
                // item 14 costs 1 + 0.75 + 1 = 2.75.
                quoteItem->SetPrice(1.0 + q * 0.25 + i % 13);
                // Quotes 0 to 4 hold from a single piece, 5 to 9 only from 1,000, so the quotes of
                // an item differ in quantity as well as in price.
                quoteItem->SetMinimumQuantity(q < 5 ? 1 : 1000);
                quoteItems->Add(quoteItem.Get());
            }
        AddAll(&IManualCache_ULB::AddQuoteItems, quoteItems.Get());
        ComPtr<IInterfaceList> stock = NewInterfaceList();
        for (int i = 0; i < Items(); ++i) {
            ComPtr<IULB_InventoryItem> entry;
            ULB->NewInventoryItem(entry.Put());
            Text(entry.Get(), &IULB_InventoryItem::SetDItemRevisionGUID, RevisionGUIDs.at(size_t(i)));
            Text(entry.Get(), &IULB_InventoryItem::SetLocationGUID_Now, locationGUID);
            Text(entry.Get(), &IULB_InventoryItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
            // Between 100 and 149 pieces; item 73 has 123.
            entry->SetQuantity(100 + i % 50);
            stock->Add(entry.Get());
        }
        AddAll(&IManualCache_ULB::AddInventoryItems, stock.Get());

        // Shown once all records are in, so building the store is not mixed with the frame's
        // display.
        ShowFrame(1200, 800);
    }
};

// Made by main before the runs and freed after them.
TEnvironment* Shared = nullptr;

// Valid only between the new and the delete in main. Both benchmarks get the same frame and grid,
// so what one leaves there the next one finds.
TEnvironment& Environment() { return *Shared; }

// Only LoadDItems lies between the two clock readings. The library's own figure is a mean over the
// iterations and takes in the row check, while best_s keeps the fastest single fill.
void BM_FillCategoryOf10000(benchmark::State& state) {
    TEnvironment& env = Environment();
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        env.Frame->LoadDItems(env.CategoryGUID, {}, false);
        best = std::min(best, ThreadSeconds() - start);
        // No messages are handled between the load and this count, so the rows have to be in the
        // grid when LoadDItems returns.
        if (env.Frame->Grid_DItems->Count() != Items()) state.SkipWithError("rows are missing");
    }
    state.counters["best_s"] = best;
    state.counters["rows"] = env.Frame->Grid_DItems->Count();
}
VELMORA_BENCHMARK(BM_FillCategoryOf10000)->Iterations(10)->Unit(benchmark::kMillisecond);

// Loads no rows itself: it is registered after the fill and works on the rows that one left in the
// shared grid.
void BM_EndWithRepaint(benchmark::State& state) {
    TEnvironment& env = Environment();
    TdxTreeList* tree = env.Frame->Grid_DItems;
    double best = 1e9;
    for (auto _ : state) {
        // Back to the top before each run; otherwise from the second run on End would start at the
        // last row and have nowhere to go. The repaint this causes is handled before the clock
        // starts.
        tree->TopNode()->SetFocused(true);
        win::ProcessPaintMessages();
        const double start = ThreadSeconds();
        tree->Perform(WM_KEYDOWN, VK_END, 0);
        // Painting waits for its message, so it is carried out here, inside the measured time;
        // without this call only the key's handling would be counted.
        win::ProcessPaintMessages();
        best = std::min(best, ThreadSeconds() - start);
        if (tree->FocusedNode() != tree->LastNode()) state.SkipWithError("End did not reach the last row");
    }
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_EndWithRepaint)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Comes before the environment is made, because its constructor already asks Items() for the
    // size, long before RunAndJudge sees the arguments.
    bench::NoteShortFlag(argc, argv);
    Shared = new TEnvironment;
    const int code = velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        // Seconds gives seconds, the targets are in milliseconds: 0.3 becomes 300.
        auto ms = [&](const std::string& name) { return best.Seconds(name) * 1000; };
        verdict.AtMost("a category of 10,000 design items filled (ms)", ms("BM_FillCategoryOf10000"), 300);
        verdict.AtMost("End with the repaint of the last page (ms)", ms("BM_EndWithRepaint"), 10);
    });
    // The benchmarks are done and the exit code is held, so nothing calls Environment() after
    // this.
    delete Shared;
    return code;
}
