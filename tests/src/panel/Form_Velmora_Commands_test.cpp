// The panel's commands with its real frames over a real store: the 21 link cells found in the
// frames, their hints going as the pointer leaves their trees, following a link into another
// workspace or to one that is not activated, live quotes answered through the panel's own window,
// and signing in and out through the host's service.
#include "src/panel/Form_Velmora.h"

#include "platform/rtl/DateTime.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclMessages.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Modules.h"
#include "rtl/Images.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPTabs.h"
#include "src/model/LifeCycleManager_Index.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/PanelLinks.h"
#include "src/panel/RT_HintManager.h"
#include "rtl/RT_WorkspaceProjects.h"
#include "rtl/xp/XPGroups.h"
#include "src/panel/admin/Frame_WorkspaceAdmin.h"
#include "src/panel/admin/WorkspaceSecurity.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "src/panel/documents/Frame_DocumentManager.h"
#include "src/panel/inventory/Frame_InventoryManager.h"
#include "src/panel/sourcing/Frame_SourcingManager.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/LifeCycleTesting.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

// Stands in for the host's account service and writes each sign-in and sign-out down as text, so a
// test can check the calls, their arguments and their order in one comparison. It keeps no state:
// GetSignedIn answers false even before any SignOut.
class TAccountService : public TImplements<TInterfacedObject, IPortalAccountService> {
public:
    std::vector<std::string> Calls;
    HRESULT SignIn(int32_t Value1, int32_t Value2, bool Flag) override {
        Calls.push_back("SignIn " + std::to_string(Value1) + " " + std::to_string(Value2) + (Flag ? " true" : " false"));
        return S_OK;
    }
    HRESULT SignOut(int32_t* Result) override {
        *Result = 0;
        Calls.push_back("SignOut");
        return S_OK;
    }
    HRESULT AccountReserved05() override { return E_NOTIMPL; }
    HRESULT GetSignedIn(bool* SignedIn) override {
        *SignedIn = false;
        return S_OK;
    }
};

class TPanelClient : public test::TTestClientWithOptions {
public:
    // One service object for the client's whole life, so the calls the panel makes can be read
    // here afterwards.
    ComPtr<TAccountService> Account = MakeInterfaced<TAccountService>();
    // Detach hands the caller a reference of its own, which the caller must release; Account keeps
    // the object alive besides.
    HRESULT GetPortalAccountService(IPortalAccountService** Service) override {
        *Service = ComPtr<IPortalAccountService>(Account.Get()).Detach();
        return S_OK;
    }
};

// The host's supplier: every request kept, every part available.
std::vector<std::string> SupplierRequests;
// GetSupplier makes a new object on each call, so the requests are kept outside the object, in
// SupplierRequests and the static members. These outlive a test, so a test empties the list it is
// about to count.
class TSupplier : public TImplements<TInterfacedObject, ISupplier> {
public:
    HRESULT IsAvailable(bool* Available) override {
        *Available = true;
        return S_OK;
    }
    // Success with a null part: the lookup itself does not fail, there is just no part to show.
    HRESULT FindPart(BSTR, uint8_t, ISupplierPart** Part) override {
        *Part = nullptr;
        return S_OK;
    }
    // Only notes the request and sends no answer. A test that needs one posts it itself with
    // PostQuoteReply.
    HRESULT RequestQuotes(BSTR Part, uint8_t, HWND Window) override {
        SupplierRequests.push_back(WideString::FromBSTR(Part).ToUtf8());
        LastWindow = Window;
        Windows.push_back(Window);
        return S_OK;
    }
    static inline HWND LastWindow = nullptr;
    // The window of every request, in order.
    static inline std::vector<HWND> Windows;
};
// Gives a supplier for whatever name is asked, as the name is ignored.
class TSupplierManager : public TImplements<TInterfacedObject, ISupplierManager> {
public:
    HRESULT GetSupplier(BSTR, ISupplier** Supplier) override {
        *Supplier = ComPtr<ISupplier>(MakeInterfaced<TSupplier>()).Detach();
        return S_OK;
    }
};
// Reached through the module's export table, where it is stored as an untyped address. The
// compiler cannot check its signature there, so it must be kept equal to the one the caller of the
// export uses.
void GetManagerExport(ISupplierManager** Manager) {
    *Manager = ComPtr<ISupplierManager>(MakeInterfaced<TSupplierManager>()).Detach();
}

// A reply with three price breaks: index 0 is price 1 from quantity 10, index 2 is price 3 from
// quantity 30. Supplier name and part number equal those of the item made by AddDigiKeyItem.
class TReply : public TImplements<TInterfacedObject, ISupplierQuoteReply> {
public:
    HRESULT GetSupplierName(BSTR* Name) override { return Out(Name, "Digi-Key"); }
    HRESULT GetPartNumber(BSTR* Part) override { return Out(Part, "296-1395-5-ND"); }
    HRESULT GetPriceBreakCount(int32_t* Count) override {
        *Count = 3;
        return S_OK;
    }
    HRESULT GetPriceBreakPrice(int32_t Index, BSTR* Price) override { return Out(Price, std::to_string(Index + 1)); }
    HRESULT GetPriceBreakQuantity(int32_t Index, int32_t* Quantity) override {
        *Quantity = (Index + 1) * 10;
        return S_OK;
    }
    HRESULT GetCurrencyCode(BSTR* Code) override { return Out(Code, "USD"); }

private:
    // The string's ownership passes to the caller, as is usual for a BSTR out parameter.
    static HRESULT Out(BSTR* Target, const std::string& Value) {
        *Target = WideString(Value).Detach();
        return S_OK;
    }
};

// Gives each test a shown panel with its real frames, a store with three workspaces, and a client
// whose services write down what they are asked. The string members hold the GUIDs of the
// workspaces.
class PanelCommandsTest : public test::TLifeCycleCacheTest {
public:
    void SetUp() override {
        // The base comes first, as the workspaces below are added through its store and Manager.
        // The client scope is in place before the form is created.
        TLifeCycleCacheTest::SetUp();
        Client = MakeInterfaced<TPanelClient>();
        Scope = std::make_unique<test::TClientScope>(Client.Get());
        Alpha = AddWorkspace("Alpha");
        Beta = AddWorkspace("Beta");
        Gamma = AddWorkspace("Gamma");
        // Gamma is left out on purpose: it is in the store but not activated, which is the case
        // the link test needs.
        Manager->ActivatedWorkspaces()->Add(Alpha);
        Manager->ActivatedWorkspaces()->Add(Beta);
        // The tabs' own frames, whose trees the links name.
        Form = Create<TDesignLibraryForm>(nullptr, [](TDesignLibraryForm& Owner, TPanelTab Tab) -> TAbstractManagerFrame* {
            switch (Tab) {
                case TPanelTab::DItems: return Create<TVelmoraFrame>(&Owner);
                case TPanelTab::Documents: return Create<TDocumentManagerFrame>(&Owner);
                case TPanelTab::Sourcing: return Create<TSourcingManagerFrame>(&Owner);
                case TPanelTab::Inventory: return Create<TInventoryManagerFrame>(&Owner);
                case TPanelTab::Admin: return Create<TWorkspaceAdminFrame>(&Owner);
            }
            // Reached only for a tab value outside the five cases.
            return nullptr;
        });
        // The messages queued by showing the form are handled here, so that a test starts with a
        // settled panel.
        Form->Show();
        Application()->ProcessMessages();
    }
    // The form goes first, while the client and the store it works with still exist; the base
    // tears down last. The check covers a SetUp that stopped before the form was made.
    void TearDown() override {
        if (Form) Form->Free();
        Scope.reset();
        FreeMainImageList();
        TLifeCycleCacheTest::TearDown();
    }
    // Returns the GUID under which the store holds the workspace. Adding does not activate it.
    std::string AddWorkspace(const std::string& Name) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    // The supplier manager's module registered, and a Digi-Key item of Workspace; the caller
    // unregisters the module.
    std::string AddDigiKeyItem(const std::string& Workspace, HMODULE& Module) {
        // Places a module in the process whose one export is the function above, so no library
        // file is needed. The handle goes back through Module.
        Module = win::RegisterInProcessModule(
            "Quillmark.dll", {{"LibApi_GetSupplierManager", reinterpret_cast<void*>(&GetManagerExport)}});
        // Done before any reply is posted: the tests call PostQuoteReply only after this method.
        RegisterSupplierMessages();
        ComPtr<IULB_Supplier> supplier;
        ULB->NewSupplier(supplier.Put());
        Set(supplier, &IULB_Supplier::SetSupplierName, "Digi-Key");
        return AddSupplierItem(Workspace, Add(&IManualCache_ULB::AddSuppliers, supplier));
    }
    // The supplier's reply posted to the panel's window, as the supplier manager does, and handled.
    void PostQuoteReply() {
        ComPtr<TReply> reply = MakeInterfaced<TReply>();
        // The message carries a bare address and holds no reference. The extra one travels with
        // it, as the local pointer lets go of its own when this method returns.
        reply->AddRef();
        // The cast to the interface comes before the one to a number: the receiver gets only the
        // number, and another base of the same object may have a different address.
        ASSERT_TRUE(PostMessage(Form->Handle(), SupplierQuoteReplyMessage,
                                WPARAM(static_cast<ISupplierQuoteReply*>(reply.Get())), 0));
        // Several passes, so that messages posted while the reply is being handled get their turn
        // too.
        for (int i = 0; i < 5; ++i) Application()->ProcessMessages();
    }
    // Supplier may be left out by tests that only follow a link to the item and ask for no quotes.
    std::string AddSupplierItem(const std::string& Workspace, const std::string& Supplier = {}) {
        ComPtr<IULB_SupplierItem> item;
        ULB->NewSupplierItem(item.Put());
        Set(item, &IULB_SupplierItem::SetOwnerWorkspaceGUID, Workspace);
        Set(item, &IULB_SupplierItem::SetSupplierGUID, Supplier);
        Set(item, &IULB_SupplierItem::SetSupplierPartNo, "296-1395-5-ND");
        return Add(&IManualCache_ULB::AddSupplierItems, item);
    }

    test::TIsolatedUser User;
    ComPtr<TPanelClient> Client;
    std::unique_ptr<test::TClientScope> Scope;
    // A plain pointer, freed by TearDown and not by a smart pointer.
    TDesignLibraryForm* Form = nullptr;
    std::string Alpha, Beta, Gamma;
};

TEST_F(PanelCommandsTest, EveryLinkCellIsFoundInItsFrameAndLeadsToItsTab) {
    ASSERT_EQ(size_t(HyperLinkCount), Form->HyperLinks().size());
    // Indexed by the definition's Target, so the order here must follow the values of that type.
    const TPanelTab tabs[] = {TPanelTab::DItems, TPanelTab::Documents, TPanelTab::Sourcing, TPanelTab::Inventory};
    for (int i = 0; i < HyperLinkCount; ++i) {
        SCOPED_TRACE(i + 1);
        // Definitions and resolved links run in parallel: entry i of one belongs to entry i of the
        // other.
        const THyperLinkDef& def = HyperLinkDefs()[size_t(i)];
        const THyperLink& link = *Form->HyperLinks()[size_t(i)];
        EXPECT_EQ(def.Tree, link.Tree->Name());
        EXPECT_EQ(def.LinkColumn, link.DisplayColumn->Name());
        EXPECT_EQ(def.GuidColumn, link.GuidColumn->Name());
        EXPECT_EQ(Form->TabSheet(tabs[int(def.Target)]), link.TabSheet);
        EXPECT_EQ(def.Kind, link.LinkKind);
        // Addresses are compared, so this also proves that no two links share both tree and
        // display column; the later one could not be found.
        EXPECT_EQ(&link, Form->FindHyperLink(link.Tree, link.DisplayColumn));
    }
    // The column with the GUID is not a link cell itself, so a lookup by it finds nothing.
    EXPECT_EQ(nullptr, Form->FindHyperLink(Form->HyperLinks()[0]->Tree, Form->HyperLinks()[0]->GuidColumn));
}

// Off a tree is off its link cells: in every tree that has links, the pointer leaving the tree
// takes away the link hint it asked for, shown or still waiting out its delay, and a hint then
// never shows; leaving another tree, which may be heard after the pointer reached this one, does
// not. The frames hid it on moves inside the tree only, so it stayed.
TEST_F(PanelCommandsTest, ThePointerLeavingATreeWithLinksTakesItsFramesHintAway) {
    // Time moves only through Advance, so the hint's delay passes without real waiting and cannot
    // run out by accident between two checks.
    win::TVirtualClockScope clock;
    std::vector<TdxTreeList*> trees;
    // Some trees have more than one link cell, so each tree is collected once, in the order of the
    // links.
    for (const auto& link : Form->HyperLinks())
        if (std::find(trees.begin(), trees.end(), link->Tree) == trees.end()) trees.push_back(link->Tree);
    ASSERT_EQ(15u, trees.size());
    for (TdxTreeList* tree : trees)
        for (const bool shown : {true, false}) {
            SCOPED_TRACE(tree->Name() + (shown ? ", the hint shown" : ", the hint waiting"));
            TAbstractManagerFrame* frame = nullptr;
            // Climbs the parents from the tree to the nearest manager frame, and ends with null if
            // there is none.
            for (TControl* c = tree; c && !frame; c = c->Parent()) frame = dynamic_cast<TAbstractManagerFrame*>(c);
            ASSERT_NE(nullptr, frame);
            TGoldenHintForm* hint = frame->HintForm();
            frame->ShowHint(tree, POINT{200, 200}, "Click to view the link");
            // Without this step the delay has not run out, and the hint stays in its waiting
            // state.
            if (shown) clock.Advance(TAbstractManagerFrame::LinkHintDelay);
            Application()->ProcessMessages();
            ASSERT_EQ(shown, hint->Visible());
            ASSERT_EQ(!shown, hint->Waiting());
            // Leaving another tree of the frame, which the pointer left for this one, leaves it.
            for (TdxTreeList* other : trees)
                if (other != tree) other->Perform(CM_MOUSELEAVE, 0, 0);
            EXPECT_EQ(shown, hint->Visible()) << "another tree's leave";
            EXPECT_EQ(!shown, hint->Waiting()) << "another tree's leave";
            // Perform runs the handler at once without the message queue, so the result can be
            // checked on the next line.
            tree->Perform(CM_MOUSELEAVE, 0, 0);
            EXPECT_FALSE(hint->Visible());
            EXPECT_FALSE(hint->Waiting());
            // Moves time on, so that a delay left running would get the chance to bring the hint
            // back.
            clock.Advance(1000);
            Application()->ProcessMessages();
            EXPECT_FALSE(hint->Visible()) << "and it stays gone";
        }
}

TEST_F(PanelCommandsTest, ALinkSelectsTheRecordsWorkspaceOrSaysItIsNotInstalled) {
    // The start is pinned down, as the later checks that nothing changed would prove little
    // without it.
    ASSERT_EQ(Alpha, Form->GetSelectedWorkspaceGUID());
    TXPTabSheet* sourcing = Form->TabSheet(TPanelTab::Sourcing);
    TXPTabSheet* dItems = Form->TabSheet(TPanelTab::DItems);
    ASSERT_EQ(dItems, Form->TopLevelTabs->ActivePage());

    // Gamma is not activated, so one error naming it is shown, and both the selected workspace and
    // the active tab stay as they were.
    Form->FollowHyperLink(sourcing, AddSupplierItem(Gamma), 14);
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Error", User.Shown[0].Caption);
    EXPECT_EQ("The workspace \"Gamma\" needs to be installed to view the supplier item.", User.Shown[0].Message);
    EXPECT_EQ(Alpha, Form->GetSelectedWorkspaceGUID());
    EXPECT_EQ(dItems, Form->TopLevelTabs->ActivePage());

    Form->FollowHyperLink(sourcing, AddSupplierItem(Beta), 14);
    // Still the one message from Gamma: following the link into Beta added none.
    EXPECT_EQ(1u, User.Shown.size());
    EXPECT_EQ(Beta, Form->GetSelectedWorkspaceGUID());
    EXPECT_EQ(sourcing, Form->TopLevelTabs->ActivePage());

    // A record that is gone changes nothing and says nothing.
    Form->FollowHyperLink(dItems, "{GONE}", 1);
    EXPECT_EQ(1u, User.Shown.size());
    EXPECT_EQ(sourcing, Form->TopLevelTabs->ActivePage());
}

TEST_F(PanelCommandsTest, ALiveQuoteReplyToThePanelsWindowIsStored) {
    HMODULE module = nullptr;
    const std::string item = AddDigiKeyItem(Alpha, module);
    SupplierRequests.clear();

    // With the box cleared, no request may reach the supplier at all.
    Form->SupplierQuotesCheckBox->SetChecked(false);
    Form->RequestSupplierLiveQuotes(item);
    EXPECT_TRUE(SupplierRequests.empty());
    Form->SupplierQuotesCheckBox->SetChecked(true);
    Form->RequestSupplierLiveQuotes(item);
    // The second call comes while the first is still unanswered and must not ask again, so one
    // request is counted.
    Form->RequestSupplierLiveQuotes(item);
    ASSERT_EQ(1u, SupplierRequests.size());
    EXPECT_EQ(Form->Handle(), TSupplier::LastWindow);

    PostQuoteReply();
    // The one reply is stored as one quote, and its three price breaks as three quote items.
    auto info = Snapshot();
    int32_t quotes = 0, items = 0;
    info->GetQuotesCount(&quotes);
    info->GetQuoteItemsCount(&items);
    EXPECT_EQ(1, quotes);
    EXPECT_EQ(3, items);
    win::UnregisterInProcessModule(module);
}

// A lifetime typed below its minimum, the focus still in the edit, when a reply comes: the quote
// still lives its minimum of one day, so that the item's next showing finds it valid.
TEST_F(PanelCommandsTest, ALiveQuoteStoredWhileALifetimeIsTypedLivesAtLeastADay) {
    HMODULE module = nullptr;
    const std::string item = AddDigiKeyItem(Alpha, module);
    SupplierRequests.clear();
    Form->SupplierQuotesCheckBox->SetChecked(true);
    TXPSpinEdit* lifetime = Form->SupplierQuoteLifetimeEdit;
    // Selecting everything first makes the typed 0 replace the old text. The edit is not left
    // afterwards, so the value below the minimum is still in it when the reply comes.
    lifetime->SelectAll();
    lifetime->InsertText(u"0");
    ASSERT_EQ("0", lifetime->GetText());
    ASSERT_EQ(0, lifetime->GetValue()) << "as typed";

    Form->RequestSupplierLiveQuotes(item);
    ASSERT_EQ(1u, SupplierRequests.size());
    PostQuoteReply();
    // Read after the reply was handled, as the base for the expiry check. Date values count in
    // days, so 1.0 is one day and the tolerance of 0.1 is 2.4 hours.
    const TDateTime stored = NowUTC();
    TPortalDateTime expiry = 0;
    {
        // The index is held only inside this block and let go before the panel is asked again.
        const TLifeCycleIndexPtr index = Manager->Index();
        ASSERT_EQ(1, index->Count<IULB_Quote>());
        index->Item<IULB_Quote>(0)->GetExpiryDate(&expiry);
    }
    EXPECT_NEAR(1.0, expiry - stored, 0.1);
    EXPECT_EQ("0", lifetime->GetText()) << "the entry itself is left alone";

    // The quote is valid, so the item's next showing asks nobody.
    Form->RequestSupplierLiveQuotes(item);
    // The count stays at one. A quote stored with a lifetime of 0 days would already have expired,
    // and the supplier would be asked a second time.
    EXPECT_EQ(1u, SupplierRequests.size());
    win::UnregisterInProcessModule(module);
}

TEST_F(PanelCommandsTest, ALinkToASupplierItemLoadsTheSourcingTabOnce) {
    HMODULE module = nullptr;
    const std::string item = AddDigiKeyItem(Beta, module);
    auto* frame = dynamic_cast<TSourcingManagerFrame*>(Form->Frame(TPanelTab::Sourcing));
    ASSERT_NE(nullptr, frame);
    // Each load of the item's details asks the supplier for its page once, for the frame's window.
    for (const char* why : {"into another workspace", "in the selected workspace"}) {
        SCOPED_TRACE(why);
        TSupplier::Windows.clear();
        Form->FollowHyperLink(Form->TabSheet(TPanelTab::Sourcing), item, 14);
        EXPECT_EQ(Beta, Form->GetSelectedWorkspaceGUID());
        // A missing focused node gives an empty text, so the check fails instead of reading
        // through a null pointer.
        EXPECT_EQ(item, frame->Grid_SupplierItems->FocusedNode()
                            ? frame->Grid_SupplierItems->FocusedNode()->Strings(frame->SupplierItemColumn_SupplierItemGUID->Index())
                            : std::string());
        // Counts only requests made for the frame's own window, as the list holds those for other
        // windows too. A count of two would mean the details were loaded twice.
        EXPECT_EQ(1, std::count(TSupplier::Windows.begin(), TSupplier::Windows.end(), frame->Handle()));
    }
    win::UnregisterInProcessModule(module);
}

// A project of the host's workspace manager; with Import it answers the panel's import too.
class TProject : public TImplements<TInterfacedObject, IWorkspaceProject> {
public:
    HRESULT GetProjectName(BSTR* Name) override {
        *Name = WideString("Board").Detach();
        return S_OK;
    }
    HRESULT GetLogicalDocumentCount(int32_t* Count) override {
        *Count = 0;
        return S_OK;
    }
    // The project reports no documents, so every index is out of range.
    HRESULT GetLogicalDocument(int32_t, IWorkspaceDocument** Document) override {
        *Document = nullptr;
        return E_INVALIDARG;
    }
};
// Adds the import interface to the plain project, so the two classes differ in whether a query for
// IProjectImport succeeds.
class TImportingProject : public TImplements<TProject, IProjectImport> {
public:
    std::vector<int32_t> Kinds;
    bool Changes = false;
    // Succeeds either way. Whether the workspace changed is told only by Changed, which is -1 for
    // yes and 0 for no.
    HRESULT ImportIntoWorkspace(int32_t Kind, int32_t* Changed) override {
        Kinds.push_back(Kind);
        *Changed = Changes ? -1 : 0;
        return S_OK;
    }
};

TEST_F(PanelCommandsTest, TheFocusedProjectsImportIsAskedForAndTheTabReloadsOnlyWhenItChangedTheWorkspace) {
    test::TTestWorkspace workspace;
    // The module keeps working with the address of a local variable, so the last line of the test
    // takes it back before that variable goes.
    test::RegisterTestWorkspaceModule(&workspace);
    // The Admin tab shows Alpha; Alpha turns public in the snapshot behind the tab's back, so the
    // switch shows whether the tab reloaded.
    Form->ShowTab(Form->TabSheet(TPanelTab::Admin));
    auto* admin = dynamic_cast<TWorkspaceAdminFrame*>(Form->Frame(TPanelTab::Admin));
    ASSERT_TRUE(admin);
    admin->SetWorkspace(Form->GetSelectedWorkspace().Get());
    ASSERT_EQ(PrivateItem, admin->RadioGroup_Permissions->ItemIndex());
    ComPtr<IULB_Workspace> alpha;
    Manager->GetWorkspace(WideString(Alpha), alpha);
    ComPtr<IPortalObject> copy;
    // The change is made on a clone, so the record the Admin tab was loaded from stays private and
    // only the update carries the new value.
    ASSERT_EQ(S_OK, alpha.As<IPortalObject>()->Clone(copy.Put()));
    copy.As<IULB_Workspace>()->SetIsPublic(1);
    test::TRecorder recorder;
    ASSERT_EQ(S_OK, ULB->UpdateWorkspaces(1, test::ListOf({copy.Get()}).Get(), nullptr,
                                          test::TRecorder::Callback<IResult_AddUpdateList>(), &recorder));

    // No project, or one without the import: nothing happens.
    Form->ImportFromFocusedProject(2);
    workspace.FocusedProject = MakeInterfaced<TProject>();
    Form->ImportFromFocusedProject(2);
    // The store already says public, so a switch still on private shows that the tab did not
    // reload.
    EXPECT_EQ(PrivateItem, admin->RadioGroup_Permissions->ItemIndex());

    ComPtr<TImportingProject> project = MakeInterfaced<TImportingProject>();
    workspace.FocusedProject = project;
    Form->ImportFromFocusedProject(1);
    EXPECT_EQ(PrivateItem, admin->RadioGroup_Permissions->ItemIndex()) << "an import that changed nothing";
    project->Changes = true;
    Form->ImportFromFocusedProject(2);
    EXPECT_EQ(PublicItem, admin->RadioGroup_Permissions->ItemIndex()) << "the changed workspace reloads";
    // Of the four calls only two reached an importer, and each passed its kind on unchanged; the
    // calls with no project or a plain one left no entry.
    EXPECT_EQ((std::vector<int32_t>{1, 2}), project->Kinds);
    workspace.FocusedProject = nullptr;
    test::RegisterTestWorkspaceModule(nullptr);
}

TEST_F(PanelCommandsTest, TheSignInButtonSignsOutWhileSignedInAndInOtherwise) {
    Form->SignInButtonClick();
    // The first click reaches only the host's service, which does not change the portal's own
    // state. The portal is therefore signed out directly, and as the expected list shows, this
    // does not pass through the service.
    ASSERT_EQ(S_OK, Portal->SignOut());
    // Now signed out, the same button asks for a sign-in, with the arguments 1, 0 and false.
    Form->SignInButtonClick();
    EXPECT_EQ((std::vector<std::string>{"SignOut", "SignIn 1 0 false"}), Client->Account->Calls);
}

}  // namespace
}  // namespace velmora
