// The D-Items tab's prices recomputed on a production-quantity change, at most 150 ms by the best
// run: a category of 10,000 design items, each with 3 source relationships to vendor items with
// 10 quote items between them, filled into the D-Items list; each run changes the quantity so
// that the breaks that qualify change, and every row's "Best Quote" is computed again.
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/com/InterfaceList.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "tests/support/TestOptions.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace velmora;

// The vendor items and source relationships are counted as 3 times this and the quote items as 10
// times, and the index arithmetic in the setup relies on those ratios.
int ItemCount() { return int(bench::Size(10000, 100)); }

// The panel form as the frame sees it: the quantity the run sets.
class TPricesPanel : public TForm, public TManagerFrameOwner {
public:
    TPricesPanel() : TForm(nullptr, TNew{}) { SetBounds(0, 0, 1000, 700); }
    // Hyperlinks, other tabs and live quotes play no part in this run, so these overrides answer
    // with nothing; only the currency and the quantity carry values.
    const THyperLink* FindHyperLink(TdxTreeList*, TdxTreeListColumn*) override { return nullptr; }
    TAbstractManagerFrame* FrameOfTab(TWinControl*) override { return nullptr; }
    void FollowHyperLink(TWinControl*, const std::string&, uint8_t) override {}
    void RequestSupplierLiveQuotes(const std::string&) override {}
    std::string PreferredCurrency() override { return "USD"; }
    int ProductionQuantity() override { return Quantity; }
    std::string SelectedWorkspaceGUID() override { return {}; }
    // Starts at 1, so the list is first filled for one piece and the first timed run, at 1000, is
    // already a change.
    int Quantity = 1;
};

struct TEnvironment : bench::TBenchStore {
    ComPtr<test::TTestClientWithOptions> Client = MakeInterfaced<test::TTestClientWithOptions>();
    TPricesPanel* Panel = nullptr;
    TVelmoraFrame* Frame = nullptr;
    std::string Workspace, Category;

    // Makes Count records, lets Fill set up record i and hand it back, and adds them in one call
    // through the given IManualCache_ULB method. Callers use the returned GUIDs by index, taking
    // guids[i] as record i's, so a short answer throws instead of shifting the links between
    // records.
    template <class TNew, class TFill>
    std::vector<std::string> AddMany(TNew NewRecord, int Count, TFill Fill,
                                     HRESULT (IManualCache_ULB::*Add)(TPortalBoolean, IInterfaceList*, IInterfaceList*,
                                                                       TPortalAddUpdateCallback, void*)) {
        ComPtr<IInterfaceList> records = NewInterfaceList();
        for (int i = 0; i < Count; ++i) records->Add(Fill(NewRecord(), i).Get());
        std::vector<std::string> guids = AddAll(Add, records.Get());
        if (int(guids.size()) != Count) throw std::runtime_error("records were not added");
        return guids;
    }

    TEnvironment() {
        SetClient(Client.Get());
        Workspace = AddWorkspace("Prices");
        Category = AddCategory("Parts", Workspace);

        // The order of the calls from here on follows the references: a record can only name the
        // GUID of one added before it, so items come before revisions, suppliers before vendor
        // items, and quotes before quote items.
        const std::vector<std::string> items = AddMany(
            [&] { ComPtr<IULB_DItem> r; ULB->NewDItem(r.Put()); return r; }, ItemCount(),
            [&](ComPtr<IULB_DItem> r, int i) {
                // Starting at 100000 keeps the numbers at six digits, PART100000 to PART109999 for
                // 10,000 items, so sorting by text agrees with sorting by number.
                bench::Text(r.Get(), &IULB_DItem::SetDItemId, "PART" + std::to_string(100000 + i));
                bench::Text(r.Get(), &IULB_DItem::SetCurrencyCode, "USD");
                bench::Text(r.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, Workspace);
                r->SetEstimatedPrice_Production(1.0 + i % 7);
                return r;
            },
            &IManualCache_ULB::AddDItems);
        const std::vector<std::string> revisions = AddMany(
            [&] { ComPtr<IULB_DItemRevision> r; ULB->NewDItemRevision(r.Put()); return r; }, ItemCount(),
            [&](ComPtr<IULB_DItemRevision> r, int i) {
                bench::Text(r.Get(), &IULB_DItemRevision::SetFullItemId, "PART" + std::to_string(100000 + i) + "-W");
                bench::Text(r.Get(), &IULB_DItemRevision::SetDItemGUID, items[size_t(i)]);
                bench::Text(r.Get(), &IULB_DItemRevision::SetCategoryGUID, Category);
                bench::Text(r.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, Workspace);
                return r;
            },
            &IManualCache_ULB::AddDItemRevisions);
        const std::vector<std::string> suppliers = AddMany(
            [&] { ComPtr<IULB_Supplier> r; ULB->NewSupplier(r.Put()); return r; }, 3,
            [&](ComPtr<IULB_Supplier> r, int i) {
                bench::Text(r.Get(), &IULB_Supplier::SetSupplierName, "Vendor " + std::to_string(i));
                return r;
            },
            &IManualCache_ULB::AddSuppliers);
        // Three vendor items per design item, one of each vendor.
        const std::vector<std::string> vendorItems = AddMany(
            [&] { ComPtr<IULB_SupplierItem> r; ULB->NewSupplierItem(r.Put()); return r; }, 3 * ItemCount(),
            [&](ComPtr<IULB_SupplierItem> r, int i) {
                // Vendor item i belongs to design item i / 3 and vendor i % 3: number 7 is design
                // item 2's item from vendor 1. The relationships and quote items below use the
                // same layout.
                bench::Text(r.Get(), &IULB_SupplierItem::SetSupplierGUID, suppliers[size_t(i % 3)]);
                bench::Text(r.Get(), &IULB_SupplierItem::SetSupplierPartNo, "VP" + std::to_string(i));
                bench::Text(r.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, Workspace);
                return r;
            },
            &IManualCache_ULB::AddSupplierItems);
        AddMany(
            [&] { ComPtr<IULB_SourceRelationship> r; ULB->NewSourceRelationship(r.Put()); return r; }, 3 * ItemCount(),
            [&](ComPtr<IULB_SourceRelationship> r, int i) {
                // Relationship i ties vendor item i to revision i / 3, so relationships 6, 7 and 8
                // all hang on revision 2.
                bench::Text(r.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, revisions[size_t(i / 3)]);
                bench::Text(r.Get(), &IULB_SourceRelationship::SetVItemGUID, vendorItems[size_t(i)]);
                bench::Text(r.Get(), &IULB_SourceRelationship::SetOwnerWorkspaceGUID, Workspace);
                return r;
            },
            &IManualCache_ULB::AddSourceRelationships);
        // One quote per vendor, shared by all the design items; quote items find theirs by the
        // vendor's index.
        const std::vector<std::string> quotes = AddMany(
            [&] { ComPtr<IULB_Quote> r; ULB->NewQuote(r.Put()); return r; }, 3,
            [&](ComPtr<IULB_Quote> r, int i) {
                bench::Text(r.Get(), &IULB_Quote::SetVendorGUID, suppliers[size_t(i)]);
                bench::Text(r.Get(), &IULB_Quote::SetOwnerWorkspaceGUID, Workspace);
                return r;
            },
            &IManualCache_ULB::AddQuotes);
        // Ten quote items per design item: breaks at 1, 10, 100 and 1000 pieces, four on the
        // first vendor item and three on each of the others.
        static const int Minimums[] = {1, 10, 100, 1000};
        AddMany(
            [&] { ComPtr<IULB_QuoteItem> r; ULB->NewQuoteItem(r.Put()); return r; }, 10 * ItemCount(),
            [&](ComPtr<IULB_QuoteItem> r, int i) {
                // For i = 25, item is 2 and k is 5, which gives vendor 1 and step 1: the record
                // goes to vendor item 3 * 2 + 1 = 7, with a minimum of 10 pieces and a price of 10
                // - 1 - 0.25 = 8.75 EUR.
                const int item = i / 10, k = i % 10;
                const int vendor = k < 4 ? 0 : (k < 7 ? 1 : 2);
                const int step = k < 4 ? k : (k < 7 ? k - 4 : k - 7);
                bench::Text(r.Get(), &IULB_QuoteItem::SetQuoteGUID, quotes[size_t(vendor)]);
                bench::Text(r.Get(), &IULB_QuoteItem::SetSupplierItemGUID, vendorItems[size_t(3 * item + vendor)]);
                // The middle vendor quotes in EUR while the panel prefers USD, so each design item
                // has quotes in two currencies.
                bench::Text(r.Get(), &IULB_QuoteItem::SetCurrencyCode, vendor == 1 ? "EUR" : "USD");
                bench::Text(r.Get(), &IULB_QuoteItem::SetOwnerWorkspaceGUID, Workspace);
                // Prices fall as the breaks rise. In USD, the first vendor asks 10, 9, 8 and 7 and
                // the third 9.5, 8.5 and 7.5, so the lowest USD price that qualifies is 9.5 for
                // one piece and 7 for 1000.
                r->SetPrice(10.0 - step - vendor * 0.25);
                r->SetMinimumQuantity(Minimums[step]);
                return r;
            },
            &IManualCache_ULB::AddQuoteItems);

        // The panel and frame are made only after all records are in the store, so the frame does
        // not have to follow thousands of additions.
        Panel = Create<TPricesPanel>();
        Frame = Create<TVelmoraFrame>(Panel);
        Frame->SetParent(Panel);
        Frame->SetAlign(alClient);
        Panel->Show();
        LifeCycleManagerInstance()->Index();
        ComPtr<IULB_Workspace> shown;
        LifeCycleManagerInstance()->GetWorkspace(WideString(Workspace), shown);
        Frame->SelectWorkspace(shown.Get(), false);
        Frame->LoadCategories(Workspace, Category, false);
        // The list is filled last, once the workspace and category it belongs to have been
        // selected; the count check then makes sure that the timed runs cover every item.
        Frame->LoadDItems(Category, "", false);
        if (Frame->Grid_DItems->Count() != ItemCount()) throw std::runtime_error("the list does not hold every item");
    }
    // Freeing the panel also frees the frame it owns, which must happen while the manager still
    // exists; the client is unset after both.
    ~TEnvironment() {
        Panel->Free();
        FreeLifeCycleManager();
        SetClient(nullptr);
    }
    // Samples the first row only, which must exist; the constructor's count check sees to that.
    std::string FirstBestQuote() { return Frame->Grid_DItems->Items(0)->Strings(Frame->DItemColumn_BestQuotePrice->Index()); }
};

void BM_ProductionQuantityChange(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TEnvironment environment;
        // 1 and 1000 pieces alternate: the cheapest break differs, so every cell changes.
        const int quantities[] = {1000, 1};
        // Holds the latest text for each quantity: index 0 for 1000 pieces and index 1 for one
        // piece, matching quantities.
        std::string seen[2];
        int run = 0;
        for (auto _ : state) {
            const int q = quantities[run % 2];
            // The panel's value is set before the frame is told, so that a frame asking its owner
            // through ProductionQuantity gets the same number as the argument.
            environment.Panel->Quantity = q;
            environment.Frame->SetProductionQuantity(q);
            seen[run % 2] = environment.FirstBestQuote();
            ++run;
        }
        // Fails the run when the first row shows no quote at 1000 pieces or the same text for both
        // quantities, since the timing would then not be of a real recomputation.
        if (seen[0].empty() || seen[0] == seen[1])
            state.SkipWithError(("the best quote did not follow the quantity: " + seen[0] + " / " + seen[1]).c_str());
        state.counters["rows"] = environment.Frame->Grid_DItems->Count();
    }
    // Called after the inner block has closed, when the environment has already freed its panel.
    FreeApplicationAndScreen();
}
// Four iterations run 1000, 1, 1000, 1, so each quantity is used twice and each run differs from
// the one before it.
VELMORA_BENCHMARK(BM_ProductionQuantityChange)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("production-quantity change over 10,000 items (ms)", best.Seconds("BM_ProductionQuantityChange") * 1000, 150);
    });
}
