// The panel's workspace dialog, Admin tab, live quotes and links over large data, by the best
// run of each (targets in main):
//   BM_FillAvailableWorkspaces: "Available Workspaces" filled from 1,000 workspaces whose owners
//     are among 5,000 contacts (the grid cleared, filled with owners' names, sorted) - 20 ms;
//   BM_AdminReload: the Admin tab reloaded over a workspace with 200 permission records, each of
//     another contact (contacts, their names from the portal, the focused one's 26 levels) - 20 ms;
//   BM_MatchReply: a live-quote reply matched against 1,000 pending supplier items, the last
//     one its own - 1 ms;
//   BM_HyperLinkHint: FindHyperLink and GetHyperLinkHint of a link cell, as each mouse move over
//     a tree does, for the last of the 21 links - 2 microseconds.
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Modules.h"
#include "platform/win/WindowSystem.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"
#include "src/import/RT_SupplierManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/Form_Velmora.h"
#include "src/panel/LiveQuotes.h"
#include "src/panel/admin/Frame_WorkspaceAdmin.h"
#include "src/panel/admin/WorkspaceSecurity.h"
#include "src/panel/workspaces/Form_ActivatedWorkspaces.h"
#include "tests/support/TestOptions.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace velmora;

// Extends the bench store with a client and the portal's contact cache, which the workspace and
// permission benchmarks use to make owners and permission holders. The client is installed in the
// constructor and held by a member, so it exists for as long as it is installed.
struct TPanelStore : bench::TBenchStore {
    ComPtr<test::TTestClientWithOptions> Client = MakeInterfaced<test::TTestClientWithOptions>();
    ComPtr<IManualCache_PRT> PRT = test::FromExport<IManualCache_PRT, TGetCachePRTProc>("GetCache_PRT");

    TPanelStore() { SetClient(Client.Get()); }
    // The order matters: the manager is freed while the client is still installed, and the client
    // is uninstalled before the Client member releases its reference. Members go after this body,
    // and the base store after them.
    ~TPanelStore() {
        FreeLifeCycleManager();
        SetClient(nullptr);
    }
    // Count contacts of the first account; their GUIDs.
    std::vector<std::string> AddContacts(int Count) {
        ComPtr<IInterfaceList> records = NewInterfaceList();
        for (int i = 0; i < Count; ++i) {
            ComPtr<IPRT_Contact> contact;
            PRT->NewContact(contact.Put());
            bench::Text(contact.Get(), &IPRT_Contact::SetFirstName, "Contact");
            // Multiplying by 7919 scatters the last names so they do not arrive sorted. With Count
            // = 5000, contacts 0, 1 and 2 get 0, 2919 and 838. As 7919 is prime, no number repeats
            // unless Count is a multiple of it.
            bench::Text(contact.Get(), &IPRT_Contact::SetLastName, std::to_string((i * 7919) % Count));
            bench::Text(contact.Get(), &IPRT_Contact::SetContactName, "Contact " + std::to_string(i));
            bench::Text(contact.Get(), &IPRT_Contact::SetAccountGUID, "5EED0400-0000-4000-8000-000000000001");
            records->Add(contact.Get());
        }
        std::vector<std::string> guids;
        // The callback receives &guids as its owner pointer and fills it. The size is read on the
        // next line without pumping messages, so this relies on the call having completed when it
        // returns, which the leading 1 asks for; the cache benchmark passes 0 and pumps instead.
        PRT->AddContacts(1, records.Get(), nullptr, &bench::AddedGUIDs, &guids);
        // Callers index the result by contact number, so a short list has to stop the run here
        // instead of being read past its end later.
        if (int(guids.size()) != Count) throw std::runtime_error("the contacts were not added");
        return guids;
    }
};

// The inner block makes the store, its manager and the dialog go away before
// FreeApplicationAndScreen runs. The clock and window system are set up first because the forms
// are created on top of them.
void BM_FillAvailableWorkspaces(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TPanelStore store;
        const int count = int(bench::Size(1000, 10));
        // Five contacts per workspace: workspace i is owned by contact i * 5, so 1,000 workspaces
        // use contacts 0, 5, ... 4995 and no two share an owner. The other four fifths only make
        // the owner look-up larger.
        const std::vector<std::string> contacts = store.AddContacts(5 * count);
        ComPtr<IInterfaceList> records = NewInterfaceList();
        // The names are shuffled in the same way as the contacts', which leaves the grid's sort
        // real work: with 1,000 records the first three are "Workspace 0", "Workspace 919" and
        // "Workspace 838".
        for (int i = 0; i < count; ++i) {
            ComPtr<IULB_Workspace> workspace =
                store.NewWorkspace("Workspace " + std::to_string((i * 7919) % count), contacts[size_t(i * 5)]);
            bench::Text(workspace.Get(), &IULB_Workspace::SetDescription, "Parts " + std::to_string(i));
            records->Add(workspace.Get());
        }
        if (int(store.AddAll(&IManualCache_ULB::AddWorkspaces, records.Get()).size()) != count)
            throw std::runtime_error("the workspaces were not added");
        // Called for its effect only. Asking for the index here keeps the work of a first call out
        // of the timed loop.
        LifeCycleManagerInstance()->Index();
        auto* dialog = Create<TActivatedWorkspacesForm>(nullptr);
        // The same dialog is filled again at each iteration. The row count checked afterwards
        // would be too high if a fill added to the old rows instead of replacing them.
        for (auto _ : state) dialog->FillWorkspaces(nullptr);
        // The seed's own workspace is listed too.
        if (dialog->WorkspacesGrid->Count() != count + 1 || dialog->WorkspacesGrid->Items(0)->Strings(wcOwner).empty())
            state.SkipWithError("the grid does not list the 1,000 workspaces with their owners");
        // The dialog was created without an owner, so nothing else frees it. It goes while the
        // store it was filled from still exists.
        dialog->Free();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_FillAvailableWorkspaces)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Set up like the workspace benchmark, with the store in an inner block, but it times the reload
// of one frame whose workspace is assigned once before the loop.
void BM_AdminReload(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TPanelStore store;
        const int count = int(bench::Size(200, 20));
        const std::vector<std::string> contacts = store.AddContacts(count);
        const std::string guid = store.AddWorkspace("Secured");
        ComPtr<IInterfaceList> records = NewInterfaceList();
        // One record per contact, all owned by the same workspace, so the contacts grid must end
        // with exactly count rows and each row needs a name of its own.
        for (const std::string& contact : contacts) {
            ComPtr<IULB_PermissionData> record;
            store.ULB->NewPermissionData(record.Put());
            bench::Text(record.Get(), &IULB_PermissionData::SetContactGUID, contact);
            bench::Text(record.Get(), &IULB_PermissionData::SetOwnerWorkspaceGUID, guid);
            record->SetSecurityLevel_DItems(1);
            records->Add(record.Get());
        }
        if (int(store.AddAll(&IManualCache_ULB::AddPermissions, records.Get()).size()) != count)
            throw std::runtime_error("the permission records were not added");
        ComPtr<IULB_Workspace> stored;
        // The workspace is read back through the manager, so the frame works on the stored record
        // and not on one built by hand.
        LifeCycleManagerInstance()->GetWorkspace(WideString(guid), stored);
        auto* frame = Create<TWorkspaceAdminFrame>(nullptr);
        frame->SetWorkspace(stored.Get());
        for (auto _ : state) frame->Reload();
        // Three things show that the reload did its whole job: a row per contact, the full set of
        // permission rows, and a first name beginning with "Contact ". rfind with position 0 can
        // match only at the start, so it is a prefix test; an empty cell or a bare GUID would fail
        // it.
        if (frame->Grid_Contacts->Count() != count || frame->Grid_PermissionData->Count() != PermissionRowCount ||
            frame->Grid_Contacts->Items(0)->Strings(ccName).rfind("Contact ", 0) != 0)
            state.SkipWithError("the tab does not show the 200 named contacts and the 26 levels");
        frame->Free();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_AdminReload)->Unit(benchmark::kMillisecond)->Repetitions(5);

// ---- live quotes: a supplier manager of the bench's own in a "Quillmark.dll" of the process

class TReply : public TImplements<TInterfacedObject, ISupplierQuoteReply> {
public:
    // The supplier and part number are the two values a reply is matched by; the remaining answers
    // are constants.
    TReply(std::string Supplier, std::string Part) : FSupplier(std::move(Supplier)), FPart(std::move(Part)) {}
    HRESULT GetSupplierName(BSTR* Name) override { return Out(Name, FSupplier); }
    HRESULT GetPartNumber(BSTR* Part) override { return Out(Part, FPart); }
    // No breaks: the reply is matched and its entry taken, and nothing is sent.
    HRESULT GetPriceBreakCount(int32_t* Count) override {
        *Count = 0;
        return S_OK;
    }
    HRESULT GetPriceBreakPrice(int32_t, BSTR* Price) override { return Out(Price, ""); }
    HRESULT GetPriceBreakQuantity(int32_t, int32_t* Quantity) override {
        *Quantity = 0;
        return S_OK;
    }
    HRESULT GetCurrencyCode(BSTR* Code) override { return Out(Code, "USD"); }

private:
    // Detach gives up the string without freeing it, so the caller owns the BSTR, as COM expects
    // of an out parameter.
    static HRESULT Out(BSTR* Target, const std::string& Value) {
        *Target = WideString(Value).Detach();
        return S_OK;
    }
    std::string FSupplier, FPart;
};

class TSupplier : public TImplements<TInterfacedObject, ISupplier> {
public:
    HRESULT IsAvailable(bool* Available) override {
        *Available = true;
        return S_OK;
    }
    // Success with a null part means that the part is not known; callers have to test the pointer
    // as well as the result.
    HRESULT FindPart(BSTR, uint8_t, ISupplierPart** Part) override {
        *Part = nullptr;
        return S_OK;
    }
    // Accepts the request and never answers. The entries therefore stay pending until the
    // benchmark itself hands over a reply.
    HRESULT RequestQuotes(BSTR, uint8_t, HWND) override { return S_OK; }
};

class TSupplierManager : public TImplements<TInterfacedObject, ISupplierManager> {
public:
    // The name is ignored and each call makes a new supplier. Detach passes its one reference to
    // the caller, who must release it.
    HRESULT GetSupplier(BSTR, ISupplier** Supplier) override {
        *Supplier = ComPtr<ISupplier>(MakeInterfaced<TSupplier>()).Detach();
        return S_OK;
    }
};

// Registered below by address as a void pointer, so the compiler cannot check this signature
// against the one the importing side calls; the two must be kept alike by hand.
void GetManagerExport(ISupplierManager** Manager) {
    *Manager = ComPtr<ISupplierManager>(MakeInterfaced<TSupplierManager>()).Detach();
}

void BM_MatchReply(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TPanelStore store;
        // The module has to be registered before the first quote request, because the supplier
        // manager is found through its export. It is unregistered at the end so that a later
        // repetition can register it afresh.
        const HMODULE module = win::RegisterInProcessModule(
            "Quillmark.dll", {{"LibApi_GetSupplierManager", reinterpret_cast<void*>(&GetManagerExport)}});
        ComPtr<IULB_Supplier> supplier;
        store.ULB->NewSupplier(supplier.Put());
        bench::Text(supplier.Get(), &IULB_Supplier::SetSupplierName, "Digi-Key");
        const std::string supplierGUID = store.AddOne(&IManualCache_ULB::AddSuppliers, supplier.Get());
        const int count = int(bench::Size(1000, 10));
        ComPtr<IInterfaceList> records = NewInterfaceList();
        for (int i = 0; i < count; ++i) {
            ComPtr<IULB_SupplierItem> item;
            store.ULB->NewSupplierItem(item.Put());
            bench::Text(item.Get(), &IULB_SupplierItem::SetSupplierGUID, supplierGUID);
            bench::Text(item.Get(), &IULB_SupplierItem::SetSupplierPartNo, "PART-" + std::to_string(i));
            records->Add(item.Get());
        }
        const std::vector<std::string> items = store.AddAll(&IManualCache_ULB::AddSupplierItems, records.Get());
        if (int(items.size()) != count) throw std::runtime_error("the supplier items were not added");
        // The requests name this window as the receiver of replies. No message is used here, as
        // HandleReply is called directly, but the handle still has to be given back.
        const HWND window = win::AllocateHandle();
        TLiveQuotes quotes(LifeCycleManagerInstance());
        for (const std::string& item : items) quotes.Request(item, true, window, NowUTC());
        // Confirms the starting state: each item has one pending entry, so the search really runs
        // over count entries.
        if (int(quotes.Pending().size()) != count) throw std::runtime_error("the requests were not sent");
        // Names the last item requested, which for 1,000 items is "part-999". The stored values
        // are "Digi-Key" and "PART-999", so the reply matches only if case is ignored.
        ComPtr<TReply> reply = MakeInterfaced<TReply>("DIGI-KEY", "part-" + std::to_string(count - 1));
        for (auto _ : state) {
            // Handling the reply removes the matched entry, so each iteration changes the list and
            // it must be restored before the next one.
            quotes.HandleReply(reply.Get(), 7, Now(), nullptr);
            state.PauseTiming();
            if (int(quotes.Pending().size()) != count - 1) state.SkipWithError("the reply matched no entry");
            // Requests the same item again with the timer stopped, bringing the list from count -
            // 1 back to count. Without it the second iteration would find nothing to match.
            quotes.Request(items.back(), true, window, NowUTC());
            state.ResumeTiming();
        }
        win::DeallocateHWnd(window);
        win::UnregisterInProcessModule(module);
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_MatchReply)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Times the two calls together on a real panel form, with one node added to the tree of the last
// link.
void BM_HyperLinkHint(benchmark::State& state) {
    win::TVirtualClockScope clock;
    win::ResetWindowSystem();
    {
        TPanelStore store;
        auto* form = Create<TDesignLibraryForm>(nullptr);
        // The last link is the dearest to find only in relation to the number of links, so a
        // changed number stops the run instead of silently changing what is measured.
        if (form->HyperLinks().size() != 21) throw std::runtime_error("the panel does not have its 21 links");
        // A reference to a link that the form holds, so it must not be used after form->Free().
        const THyperLink& last = *form->HyperLinks().back();
        TdxTreeListNode* node = last.Tree->Add();
        // The node gets both the shown text and the GUID, the two columns that the link names, so
        // the hint is made for a filled cell.
        node->SetStrings(last.DisplayColumn->Index(), "RES-0001-A");
        node->SetStrings(last.GuidColumn->Index(), "00000000-0000-4000-8000-000000000001");
        size_t hints = 0;
        for (auto _ : state) {
            const THyperLink* link = form->FindHyperLink(last.Tree, last.DisplayColumn);
            const std::string hint = GetHyperLinkHint(form, link, node);
            // Keeps the compiler from dropping the hint string as unused, and the work of making
            // it with it.
            benchmark::DoNotOptimize(hint);
            // Adds 1 when the very same link object was found. The sum must equal the number of
            // iterations, so a single miss is noticed without a branch on an error inside the
            // loop.
            hints += link == &last;
        }
        if (hints != size_t(state.iterations())) state.SkipWithError("the link cell was not found");
        form->Free();
    }
    FreeApplicationAndScreen();
}
VELMORA_BENCHMARK(BM_HyperLinkHint)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

// Limits are in seconds, whatever unit a benchmark prints: 20e-3 is 20 ms and 2e-6 is 2
// microseconds. Each is guarded by Ran, so a run filtered to some benchmarks is judged on those
// alone.
int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        if (best.Ran("BM_FillAvailableWorkspaces"))
            verdict.AtMost("BM_FillAvailableWorkspaces (s)", best.Seconds("BM_FillAvailableWorkspaces"), 20e-3);
        if (best.Ran("BM_AdminReload")) verdict.AtMost("BM_AdminReload (s)", best.Seconds("BM_AdminReload"), 20e-3);
        if (best.Ran("BM_MatchReply")) verdict.AtMost("BM_MatchReply (s)", best.Seconds("BM_MatchReply"), 1e-3);
        if (best.Ran("BM_HyperLinkHint")) verdict.AtMost("BM_HyperLinkHint (s)", best.Seconds("BM_HyperLinkHint"), 2e-6);
    });
}
