#pragma once
// The Documents tab's fixture store in-process: the store loaded and signed in, the control
// library started, a panel form holding the Documents frame, script lines run through the
// presenter (with "test-run" running what the test hands it, for modal dialogs), and small
// readers of tree lists.
#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPUtils.h"
#include "src/panel/documents/Frame_DocumentManager.h"
#include "tests/support/DocumentsFixture.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

// A workspace of its own with one folder and one category, so that a tree of Beta shows that
// it leaves other workspaces out.
inline constexpr const char* Other = "0D35FFFF-0000-4000-8000-000000000001";
inline constexpr const char* OtherFolder = "0D35FFFF-0000-4000-8000-000000000002";
inline constexpr const char* OtherCategory = "0D35FFFF-0000-4000-8000-000000000003";
inline const std::string OtherWorkspaceRecords = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<PortalStore xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
    <ULB_Workspace xsi:type="ns1:ULB_Workspace">
        <GUID>)") + Other + R"(</GUID>
        <WorkspaceName>Other</WorkspaceName>
        <OwnedByGUID>5EED0500-0000-4000-8000-000000000001</OwnedByGUID>
        <IsPublic>true</IsPublic>
    </ULB_Workspace>
    <ULB_DocumentFolder xsi:type="ns1:ULB_DocumentFolder">
        <GUID>)" + OtherFolder + R"(</GUID>
        <DocumentFolderName>Elsewhere</DocumentFolderName>
        <OwnedByGUID>5EED0500-0000-4000-8000-000000000001</OwnedByGUID>
        <WorkspaceGUID>)" + Other + R"(</WorkspaceGUID>
        <OwnerWorkspaceGUID>)" + Other + R"(</OwnerWorkspaceGUID>
        <Active>true</Active>
    </ULB_DocumentFolder>
    <ULB_Category xsi:type="ns1:ULB_Category">
        <GUID>)" + OtherCategory + R"(</GUID>
        <CategoryName>Foreign</CategoryName>
        <OwnedByGUID>5EED0500-0000-4000-8000-000000000001</OwnedByGUID>
        <WorkspaceGUID>)" + Other + R"(</WorkspaceGUID>
        <OwnerWorkspaceGUID>)" + Other + R"(</OwnerWorkspaceGUID>
    </ULB_Category>
</PortalStore>
)";

// The panel form as the Documents frame sees it.
class TDocumentsTestPanel : public TForm, public TManagerFrameOwner {
public:
    TDocumentsTestPanel() : TForm(nullptr, TNew{}) {
        SetName("Panel");
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 1000, 700);
        Frame = Create<TDocumentManagerFrame>(this);
        Frame->SetParent(this);
        Frame->SetAlign(alClient);
    }
    const THyperLink* FindHyperLink(TdxTreeList*, TdxTreeListColumn*) override { return nullptr; }
    TAbstractManagerFrame* FrameOfTab(TWinControl*) override { return nullptr; }
    void FollowHyperLink(TWinControl*, const std::string&, uint8_t) override {}
    void RequestSupplierLiveQuotes(const std::string&) override {}
    std::string PreferredCurrency() override { return "USD"; }
    int ProductionQuantity() override { return 1; }
    std::string SelectedWorkspaceGUID() override { return {}; }

    TDocumentManagerFrame* Frame;
};

class TDocumentsStoreTest : public TLifeCycleCacheTest {
public:
    void SetUp() override {
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
        TLifeCycleCacheTest::SetUp();
        ASSERT_TRUE(documents::LoadDocumentsStore(Control.Get(), StorePath, OtherWorkspaceRecords));
        SignIn(SeedUser);
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        StartXPLibrary();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        backend::RegisterPresenterCommand("test-run", "", "runs what the test hands the script",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              if (Action) Action();
                                              return true;
                                          });
    }
    void TearDown() override {
        backend::UnregisterPresenterCommand("test-run");
        vcl::HeadlessMessageDialogs().ClearAnswers();
        FinishXPLibrary();
        TLifeCycleCacheTest::TearDown();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }

    // Adds records (the store's XML form) as another writer would, and reopens the store so the
    // snapshot holds them.
    ::testing::AssertionResult AddRecords(const std::string& Xml) {
        int32_t added = 0;
        if (Control->LoadRecords(WideString(Xml).c_bstr(), &added) != S_OK || added == 0)
            return ::testing::AssertionFailure() << "the records did not load";
        if (Control->OpenStore(WideString(StorePath).c_bstr(), 0) != S_OK)
            return ::testing::AssertionFailure() << "the store did not open again";
        SignIn(SeedUser);
        Pump();
        return ::testing::AssertionSuccess();
    }

    // Runs script lines; "test-run" runs Action, which may show a modal dialog the lines after
    // it then drive.
    void RunScript(const std::string& Lines) {
        std::istringstream lines(Lines);
        backend::TPresenterScript script(lines, "test");
        std::string errors;
        EXPECT_EQ(0, script.Run(errors)) << errors;
    }

    // The rows of a tree in display order (collapsed ones too), two blanks a level, one column.
    static std::vector<std::string> Column(TdxTreeList* Tree, TdxTreeListColumn* Column) {
        std::vector<std::string> texts;
        for (int i = 0, n = Tree->AbsoluteCount(); i < n; ++i) {
            TdxTreeListNode* node = Tree->AbsoluteItems(i);
            texts.push_back(std::string(size_t(2 * node->Level()), ' ') + node->Strings(Column->Index()));
        }
        return texts;
    }
    static std::string Cell(TdxTreeListNode* Node, TdxTreeListColumn* Column) {
        return Node ? Node->Strings(Column->Index()) : std::string("(no row)");
    }
    static std::string Band(TdxTreeList* Tree) { return Tree->Bands()->Items(0)->Caption(); }
    // The first row (any level) whose cell in Column is Text; nil when none.
    static TdxTreeListNode* Row(TdxTreeList* Tree, TdxTreeListColumn* Column, const std::string& Text) {
        for (int i = 0, n = Tree->AbsoluteCount(); i < n; ++i)
            if (Tree->AbsoluteItems(i)->Strings(Column->Index()) == Text) return Tree->AbsoluteItems(i);
        return nullptr;
    }

    std::function<void()> Action;
};

}  // namespace velmora::test
