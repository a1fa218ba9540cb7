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
#include "bench/BenchStore.h"
#include "bench/BenchVerdict.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPUtils.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/ditems/Frame_Velmora.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using bench::Text;
using bench::ThreadSeconds;

constexpr int Items = 10000;
constexpr int SourcesPerItem = 3;
constexpr int QuotesPerItem = 10;

std::string Numbered(const char* Prefix, int Number) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%05d", Prefix, Number);
    return text;
}

struct TEnvironment : bench::TBenchStore {
    win::TVirtualClockScope Clock;
    std::string WorkspaceGUID, CategoryGUID;
    TForm* Form = nullptr;
    TVelmoraFrame* Frame = nullptr;

    TEnvironment() {
        BSTR me = nullptr;
        Portal->GetCurrentContactGUID(&me);
        const std::string user = WideString::Adopt(me).ToUtf8();
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Text(workspace.Get(), &IULB_Workspace::SetWorkspaceName, "Bench");
        Text(workspace.Get(), &IULB_Workspace::SetOwnedByGUID, user);
        WorkspaceGUID = AddOne(&IManualCache_ULB::AddWorkspaces, workspace.Get());
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Text(category.Get(), &IULB_Category::SetCategoryName, "Resistors");
        Text(category.Get(), &IULB_Category::SetWorkspaceGUID, WorkspaceGUID);
        Text(category.Get(), &IULB_Category::SetOwnerWorkspaceGUID, WorkspaceGUID);
        CategoryGUID = AddOne(&IManualCache_ULB::AddCategories, category.Get());
        ComPtr<IULB_Supplier> supplier;
        ULB->NewSupplier(supplier.Put());
        Text(supplier.Get(), &IULB_Supplier::SetSupplierName, "Acme");
        const std::string supplierGUID = AddOne(&IManualCache_ULB::AddSuppliers, supplier.Get());
        ComPtr<IULB_Location> location;
        ULB->NewLocation(location.Put());
        Text(location.Get(), &IULB_Location::SetLocationName, "A");
        const std::string locationGUID = AddOne(&IManualCache_ULB::AddLocations, location.Get());

        ComPtr<IInterfaceList> items = NewInterfaceList();
        for (int i = 0; i < Items; ++i) {
            ComPtr<IULB_DItem> item;
            ULB->NewDItem(item.Put());
            Text(item.Get(), &IULB_DItem::SetDItemId, Numbered("RES", i));
            Text(item.Get(), &IULB_DItem::SetCurrencyCode, i % 2 ? "EUR" : "USD");
            Text(item.Get(), &IULB_DItem::SetOwnedByGUID, user);
            Text(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
            item->SetEstimatedPrice_Production(0.5 + i % 7);
            items->Add(item.Get());
        }
        const std::vector<std::string> itemGUIDs = AddAll(&IManualCache_ULB::AddDItems, items.Get());
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        for (int i = 0; i < Items; ++i) {
            ComPtr<IULB_DItemRevision> revision;
            ULB->NewDItemRevision(revision.Put());
            Text(revision.Get(), &IULB_DItemRevision::SetDItemGUID, itemGUIDs.at(size_t(i)));
            Text(revision.Get(), &IULB_DItemRevision::SetFullItemId, Numbered("RES", i) + "-W");
            Text(revision.Get(), &IULB_DItemRevision::SetRevisionId, "Working");
            Text(revision.Get(), &IULB_DItemRevision::SetCategoryGUID, CategoryGUID);
            Text(revision.Get(), &IULB_DItemRevision::SetComment, "Chip resistor");
            Text(revision.Get(), &IULB_DItemRevision::SetOwnedByGUID, user);
            Text(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
            revision->SetCreatedDate(45000.0 + i);
            revisions->Add(revision.Get());
        }
        const std::vector<std::string> revisionGUIDs = AddAll(&IManualCache_ULB::AddDItemRevisions, revisions.Get());
        ComPtr<IInterfaceList> vendorItems = NewInterfaceList();
        for (int i = 0; i < Items * SourcesPerItem; ++i) {
            ComPtr<IULB_SupplierItem> vendorItem;
            ULB->NewSupplierItem(vendorItem.Put());
            Text(vendorItem.Get(), &IULB_SupplierItem::SetSupplierPartNo, Numbered("PN-", i));
            Text(vendorItem.Get(), &IULB_SupplierItem::SetSupplierGUID, supplierGUID);
            Text(vendorItem.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
            vendorItems->Add(vendorItem.Get());
        }
        const std::vector<std::string> vendorGUIDs = AddAll(&IManualCache_ULB::AddSupplierItems, vendorItems.Get());
        ComPtr<IInterfaceList> sources = NewInterfaceList();
        for (int i = 0; i < Items * SourcesPerItem; ++i) {
            ComPtr<IULB_SourceRelationship> source;
            ULB->NewSourceRelationship(source.Put());
            Text(source.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, revisionGUIDs.at(size_t(i / SourcesPerItem)));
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
        for (int i = 0; i < Items; ++i)
            for (int q = 0; q < QuotesPerItem; ++q) {
                ComPtr<IULB_QuoteItem> quoteItem;
                ULB->NewQuoteItem(quoteItem.Put());
                Text(quoteItem.Get(), &IULB_QuoteItem::SetQuoteGUID, quoteGUID);
                Text(quoteItem.Get(), &IULB_QuoteItem::SetSupplierItemGUID,
                     vendorGUIDs.at(size_t(i * SourcesPerItem + q % SourcesPerItem)));
                Text(quoteItem.Get(), &IULB_QuoteItem::SetCurrencyCode, q % 2 ? "EUR" : "USD");
                Text(quoteItem.Get(), &IULB_QuoteItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
                quoteItem->SetPrice(1.0 + q * 0.25 + i % 13);
                quoteItem->SetMinimumQuantity(q < 5 ? 1 : 1000);
                quoteItems->Add(quoteItem.Get());
            }
        AddAll(&IManualCache_ULB::AddQuoteItems, quoteItems.Get());
        ComPtr<IInterfaceList> stock = NewInterfaceList();
        for (int i = 0; i < Items; ++i) {
            ComPtr<IULB_InventoryItem> entry;
            ULB->NewInventoryItem(entry.Put());
            Text(entry.Get(), &IULB_InventoryItem::SetDItemRevisionGUID, revisionGUIDs.at(size_t(i)));
            Text(entry.Get(), &IULB_InventoryItem::SetLocationGUID_Now, locationGUID);
            Text(entry.Get(), &IULB_InventoryItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
            entry->SetQuantity(100 + i % 50);
            stock->Add(entry.Get());
        }
        AddAll(&IManualCache_ULB::AddInventoryItems, stock.Get());

        win::ResetWindowSystem();
        StartXPLibrary();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 1200, 800);
        Frame = Create<TVelmoraFrame>(Form);
        Frame->SetParent(Form);
        Frame->SetAlign(alClient);
        Form->Show();
        win::ProcessPaintMessages();
        Frame->SelectWorkspace(Manager().Index()->Find<IULB_Workspace>(WideString(WorkspaceGUID)), true);
        win::ProcessPaintMessages();
    }
    ~TEnvironment() {
        Form->Free();
        FinishXPLibrary();
        FreeApplicationAndScreen();
        FreeLifeCycleManager();
    }
    static TLifeCycleManager& Manager() { return *LifeCycleManagerInstance(); }
};

// Made by main before the runs and freed after them.
TEnvironment* Shared = nullptr;

TEnvironment& Environment() { return *Shared; }

void BM_FillCategoryOf10000(benchmark::State& state) {
    TEnvironment& env = Environment();
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        env.Frame->LoadDItems(env.CategoryGUID, {}, false);
        best = std::min(best, ThreadSeconds() - start);
        if (env.Frame->Grid_DItems->Count() != Items) state.SkipWithError("rows are missing");
    }
    state.counters["best_s"] = best;
    state.counters["rows"] = env.Frame->Grid_DItems->Count();
}
BENCHMARK(BM_FillCategoryOf10000)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_EndWithRepaint(benchmark::State& state) {
    TEnvironment& env = Environment();
    TdxTreeList* tree = env.Frame->Grid_DItems;
    double best = 1e9;
    for (auto _ : state) {
        tree->TopNode()->SetFocused(true);
        win::ProcessPaintMessages();
        const double start = ThreadSeconds();
        tree->Perform(WM_KEYDOWN, VK_END, 0);
        win::ProcessPaintMessages();
        best = std::min(best, ThreadSeconds() - start);
        if (tree->FocusedNode() != tree->LastNode()) state.SkipWithError("End did not reach the last row");
    }
    state.counters["best_s"] = best;
}
BENCHMARK(BM_EndWithRepaint)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Shared = new TEnvironment;
    const int code = velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        auto ms = [&](const std::string& name) { return best.Seconds(name) * 1000; };
        verdict.AtMost("a category of 10,000 design items filled (ms)", ms("BM_FillCategoryOf10000"), 300);
        verdict.AtMost("End with the repaint of the last page (ms)", ms("BM_EndWithRepaint"), 10);
    });
    delete Shared;
    return code;
}
