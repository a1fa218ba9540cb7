#pragma once
// The Sourcing and Inventory frames over the sourcing fixture store, in-process: a panel form
// answering the currency a test sets, the store loaded and signed in, the module's column sort
// installed, modal dialogs driven by steps the test queues, every message box recorded, and every
// request the cache takes.
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "rtl/xp/XPTreeList.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Frame_Abstract.h"
#include "tests/support/LifeCycleTesting.h"
#include "tests/support/SourcingFixture.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// Runs the queued steps, one per step of a modal loop (or of a popup menu), each with the form
// in front; a step list that runs dry ends the modal run with Cancel.
class TQueuedSteps : public TModalObserver {
public:
    using TStep = std::function<void(TCustomForm& Form)>;
    std::deque<TStep> Steps;
    std::vector<std::string> Started;

    bool ModalStarted(TCustomForm& Form) override {
        Started.push_back(Form.ClassName());
        return true;
    }
    bool ModalStep(TCustomForm& Form) override {
        if (Steps.empty()) return false;
        TStep step = std::move(Steps.front());
        Steps.pop_front();
        step(Form);
        return true;
    }
};

template <class TFrame>
class TSourcingTestPanel : public TForm, public TManagerFrameOwner {
public:
    TSourcingTestPanel() : TForm(nullptr, TNew{}) {
        SetName("Panel");
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 1000, 700);
        Frame = Create<TFrame>(this);
        Frame->SetParent(this);
        Frame->SetAlign(alClient);
    }
    const THyperLink* FindHyperLink(TdxTreeList*, TdxTreeListColumn*) override { return nullptr; }
    TAbstractManagerFrame* FrameOfTab(TWinControl*) override { return nullptr; }
    void FollowHyperLink(TWinControl*, const std::string&, uint8_t) override {}
    void RequestSupplierLiveQuotes(const std::string& GUID) override { LiveQuoteRequests.push_back(GUID); }
    std::string PreferredCurrency() override { return Currency; }
    int ProductionQuantity() override { return 1; }
    std::string SelectedWorkspaceGUID() override { return SelectedWorkspace; }

    TFrame* Frame;
    std::string Currency = "USD";
    std::string SelectedWorkspace;
    std::vector<std::string> LiveQuoteRequests;
};

// Every request the cache takes, as "Operation Arguments".
class TRequestLog : public TImplements<TInterfacedObject, IPortalRequestObserver> {
public:
    HRESULT RequestTaken(BSTR Operation, BSTR Arguments) override {
        Requests.push_back(WideString::FromBSTR(Operation).ToUtf8() + " " + WideString::FromBSTR(Arguments).ToUtf8());
        return S_OK;
    }
    // The requests whose operation is one of the writes of the tabs (Add..., Update..., Delete...).
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const std::string& request : Requests)
            if (request.rfind("Add", 0) == 0 || request.rfind("Update", 0) == 0 || request.rfind("Delete", 0) == 0)
                writes.push_back(request);
        return writes;
    }
    std::vector<std::string> Requests;
};

template <class TFrame>
class TSourcingFrameTest : public TLifeCycleCacheTest {
public:
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        ASSERT_TRUE(sourcing::LoadSourcingStore(Control.Get(), StorePath));
        SignIn(SeedUser);
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& Dialog, TModalResult, vcl::TDialogAnswer) {
                Boxes.push_back(Dialog.Caption + ": " + Dialog.Message);
            });
        SetModalObserver(&Steps);
        // The grids sort by the module's rule, as the library's start-up installs it in the host.
        InstallXPTreeListSort();
        Log = MakeInterfaced<TRequestLog>();
        Hooks->SetRequestObserver(Log.Get());
        Panel = Create<TSourcingTestPanel<TFrame>>();
        Frame = Panel->Frame;
        Panel->Show();
        Pump();
    }
    void TearDown() override {
        Hooks->SetRequestObserver(nullptr);
        SetModalObserver(nullptr);
        vcl::HeadlessMessageDialogs().SetObserver(nullptr);
        vcl::HeadlessMessageDialogs().ClearAnswers();
        if (Panel) Panel->Free();
        Panel = nullptr;
        RemoveXPTreeListSort();
        Pump();
        TLifeCycleCacheTest::TearDown();
    }

    ComPtr<IULB_Workspace> Workspace(const char* GUID = sourcing::Beta) {
        ComPtr<IULB_Workspace> workspace;
        Manager->GetWorkspace(WideString(std::string(GUID)), workspace);
        return workspace;
    }
    // Queues a step for the next modal form, which must be a TDialog.
    template <class TDialog>
    void OnDialog(std::function<void(TDialog&)> Step) {
        Steps.Steps.push_back([Step](TCustomForm& Form) {
            auto* dialog = dynamic_cast<TDialog*>(&Form);
            ASSERT_NE(nullptr, dialog) << "a " << Form.ClassName() << " came instead";
            Step(*dialog);
        });
    }
    static std::string CellText(TdxTreeListNode* Node, TdxTreeListColumn* Column) {
        return Node && Column ? Node->Strings(Column->Index()) : std::string("<no row>");
    }
    // The texts of one column, every row in display order (children after their parents).
    static std::vector<std::string> ColumnTexts(TdxTreeList* Tree, TdxTreeListColumn* Column) {
        std::vector<std::string> texts;
        for (int i = 0; i < Tree->AbsoluteCount(); ++i) texts.push_back(CellText(Tree->AbsoluteItems(i), Column));
        return texts;
    }
    static TdxTreeListNode* Row(TdxTreeList* Tree, TdxTreeListColumn* Key, const std::string& Value) {
        for (int i = 0; i < Tree->AbsoluteCount(); ++i)
            if (Tree->AbsoluteItems(i)->Strings(Key->Index()) == Value) return Tree->AbsoluteItems(i);
        return nullptr;
    }
    static void Focus(TdxTreeList* Tree, TdxTreeListColumn* Key, const std::string& Value) {
        TdxTreeListNode* row = Row(Tree, Key, Value);
        ASSERT_NE(nullptr, row) << Value;
        Tree->ClearSelection();
        row->SetSelected(true);
        row->SetFocused(true);
    }
    // A record of the snapshot as the store now holds it.
    template <class I>
    ComPtr<I> Stored(const std::string& GUID) {
        ComPtr<I> record;
        const TLifeCycleIndexPtr index = Manager->Index();
        if (index && !GUID.empty()) record = index->template Find<I>(WideString(GUID));
        return record;
    }

    TQueuedSteps Steps;
    std::vector<std::string> Boxes;
    ComPtr<TRequestLog> Log;
    TSourcingTestPanel<TFrame>* Panel = nullptr;
    TFrame* Frame = nullptr;
};

}  // namespace velmora::test
