#pragma once
// The D-Items frame over the D-Items fixture store, in-process: the frame on a panel form that
// answers the currency and production quantity a test sets, the store loaded and signed in, and
// small readers of the frame's lists.
#include "platform/vcl/Forms.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "tests/support/DItemsFixture.h"
#include "tests/support/LifeCycleTesting.h"

#include <string>
#include <vector>

namespace velmora::test {

// The panel form as the frame sees it.
class TDItemsTestPanel : public TForm, public TManagerFrameOwner {
public:
    TDItemsTestPanel() : TForm(nullptr, TNew{}) {
        SetName("Panel");
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 1000, 700);
        Frame = Create<TVelmoraFrame>(this);
        Frame->SetParent(this);
        Frame->SetAlign(alClient);
    }
    const THyperLink* FindHyperLink(TdxTreeList*, TdxTreeListColumn*) override { return nullptr; }
    TAbstractManagerFrame* FrameOfTab(TWinControl*) override { return nullptr; }
    void FollowHyperLink(TWinControl*, const std::string&, uint8_t) override {}
    void RequestSupplierLiveQuotes(const std::string& GUID) override { Requested.push_back(GUID); }
    std::string PreferredCurrency() override { return Currency; }
    int ProductionQuantity() override { return Quantity; }
    std::string SelectedWorkspaceGUID() override { return {}; }

    TVelmoraFrame* Frame;
    std::string Currency = "USD";
    int Quantity = 1000;
    std::vector<std::string> Requested;
};

class TDItemsFrameTest : public TLifeCycleCacheTest {
public:
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        ASSERT_TRUE(ditems::LoadDItemsStore(Control.Get(), StorePath));
        SignIn(SeedUser);
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        Panel = Create<TDItemsTestPanel>();
        Frame = Panel->Frame;
        Panel->Show();
        Pump();
    }
    void TearDown() override {
        if (Panel) Panel->Free();
        Panel = nullptr;
        Pump();
        TLifeCycleCacheTest::TearDown();
    }

    ComPtr<IULB_Workspace> Workspace(const char* GUID = ditems::Beta) {
        ComPtr<IULB_Workspace> workspace;
        Manager->GetWorkspace(WideString(std::string(GUID)), workspace);
        return workspace;
    }
    // Beta shown with Chip and the item of Revision focused (the first of Chip when empty).
    void ShowChip(const std::string& Revision = ditems::RES0001_W) {
        Frame->SelectWorkspace(Workspace().Get(), false);
        Frame->LoadCategories(ditems::Beta, ditems::Chip, false);
        ComPtr<IULB_DItemRevision> revision;
        Manager->GetDItemRevision(WideString(Revision), revision);
        const std::string item = records::Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID);
        Frame->LoadDItems(ditems::Chip, item, false);
        Frame->LoadRevisions(item, Revision);
    }

    // The text of the cell in the row whose column Key shows Value.
    static TdxTreeListNode* Row(TdxTreeList* Tree, TdxTreeListColumn* Key, const std::string& Value) {
        for (int i = 0; i < Tree->AbsoluteCount(); ++i)
            if (Tree->AbsoluteItems(i)->Strings(Key->Index()) == Value) return Tree->AbsoluteItems(i);
        return nullptr;
    }
    static std::string CellText(TdxTreeListNode* Node, TdxTreeListColumn* Column) {
        return Node && Column ? Node->Strings(Column->Index()) : std::string("<no row>");
    }
    TdxTreeListColumn* Column(const char* Name) { return Frame->Find<TdxTreeListColumn>(Name); }
    std::string FocusedText(TdxTreeList* Tree, const char* ColumnName) {
        return Tree->FocusedNode() ? CellText(Tree->FocusedNode(), Column(ColumnName)) : std::string();
    }
    // The texts of the selected rows in one column, in row order.
    std::vector<std::string> SelectedTexts(TdxTreeList* Tree, const char* ColumnName) {
        std::vector<std::string> texts;
        for (int i = 0; i < Tree->AbsoluteCount(); ++i)
            if (Tree->AbsoluteItems(i)->Selected()) texts.push_back(CellText(Tree->AbsoluteItems(i), Column(ColumnName)));
        return texts;
    }

    TDItemsTestPanel* Panel = nullptr;
    TVelmoraFrame* Frame = nullptr;
};

}  // namespace velmora::test
