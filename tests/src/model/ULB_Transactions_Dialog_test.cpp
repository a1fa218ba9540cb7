/*
 * Drives the modal dialog that runs a transaction of record writes and deletes, together with the
 * calls that open it or share its engine: RunTransactionDialog, the lifecycle manager's service,
 * DeleteObjectWithDependents and RunTransaction with a wizard. The fixture puts an observer on
 * modal runs; as a dialog starts, it notes the caption and deletion count, then plays queued steps
 * that read the open form and may click its button. Steps must be queued before the call that
 * opens the dialog, because that call returns only when the modal run is over. The host's cursor
 * calls reach one static list through a symbol lookup that SetUp swaps in and TearDown puts back.
 */
#include "src/model/ULB_Transactions_Dialog.h"

#include "platform/vcl/VclMessages.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/XPWizard.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TransactionTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace {

using vcl::test::TStepObserver;

// The host's cursor calls, recorded through the exports the module binds.
std::vector<int>& CursorCalls() {
    // The recording functions below are plain functions without access to the fixture, so they
    // share this static list. It outlives a single test, which is why SetUp clears it.
    static std::vector<int> calls;
    return calls;
}
// The id arrives unsigned and is turned back into a signed number, so 0xFFF5 is recorded as -11.
// EndCursor records 0, and a matching pair therefore reads {-11, 0}.
void BeginCursor(uint16_t Id) { CursorCalls().push_back(int16_t(Id)); }
void EndCursor() { CursorCalls().push_back(0); }
// A name other than the two cursor exports gives nullptr, as if the host did not export it.
void* CursorExports(const char* Name) {
    const std::string name = Name;
    if (name == "ClientAPI_BeginCursor") return reinterpret_cast<void*>(&BeginCursor);
    if (name == "ClientAPI_EndCursor") return reinterpret_cast<void*>(&EndCursor);
    return nullptr;
}

// What the dialog showed when its modal run started (the transaction has run by then).
struct TSeen {
    // WatchDialog fills this struct by position, so the order of the members must match the order
    // of the values there.
    std::string Class, Caption, Status, Errors, Button;
    TModalResult ButtonResult = mrNone;
    bool Started = false;
};

// The observer is a member of the fixture, so the pointer handed to SetModalObserver is good only
// while the fixture lives; TearDown takes it back before anything else.
class TransactionDialog : public test::TTransactionTest {
public:
    void SetUp() override {
        test::TTransactionTest::SetUp();
        SetModalObserver(&Steps);
        CursorCalls().clear();
        // ClientProceduresStartup follows each change of the lookup, here and in TearDown, so that
        // the module binds its host procedures against the lookup then in force.
        PreviousLookup = SetHostSymbolLookup(&CursorExports);
        ClientProceduresStartup();
    }
    void TearDown() override {
        SetModalObserver(nullptr);
        // The lookup goes back before the startup runs again; in the other order the module would
        // stay bound to the recording functions after this test.
        SetHostSymbolLookup(PreviousLookup);
        ClientProceduresStartup();
        test::TTransactionTest::TearDown();
    }
    // Keeps what the open dialog shows, then clicks its button when Click says so.
    void WatchDialog(bool Click) {
        Steps.Steps.push_back([this, Click] {
            auto* form = dynamic_cast<TTransactionProgressForm*>(Screen()->ActiveCustomForm());
            // This returns from the lambda only. If another form is active, Seen stays empty and
            // the size check in the test fails as well.
            ASSERT_TRUE(form);
            Seen.push_back({form->ClassName(), form->Caption(), form->ProgressLabel->Caption(),
                            form->ErrorLabel->Caption(), form->CancelButton->Caption(),
                            form->CancelButton->ModalResult(), form->Started()});
            if (Click) form->CancelButton->Click();
        });
    }

    // Keeps each dialog's caption and how many records its transaction deleted.
    class TDialogObserver : public TStepObserver {
    public:
        explicit TDialogObserver(TransactionDialog& Test) : FTest(Test) {}
        // The values are read before the base class gets the form, because its steps may click the
        // button and end the dialog. Other forms are passed on unrecorded, so Captions[i] and
        // DeletedByDialog[i] belong to the same dialog.
        bool ModalStarted(TCustomForm& Form) override {
            if (auto* progress = dynamic_cast<TTransactionProgressForm*>(&Form)) {
                FTest.Captions.push_back(progress->Caption());
                FTest.DeletedByDialog.push_back(progress->Engine()->DeletedCount());
            }
            return TStepObserver::ModalStarted(Form);
        }

    private:
        TransactionDialog& FTest;
    };

    // The observer receives a reference to a fixture whose later members do not exist yet. That
    // works because it touches them only when a dialog starts.
    TDialogObserver Steps{*this};
    std::vector<TSeen> Seen;
    std::vector<std::string> Captions;
    std::vector<int> DeletedByDialog;
    THostSymbolLookup PreviousLookup = nullptr;
};

// With nothing to write or delete the dialog closes by itself with mrOk. The first half builds the
// form by hand to read its state before the modal run; the second half goes through
// RunTransactionDialog, which reports the same outcome as true.
TEST_F(TransactionDialog, EmptyListsShowDeletingAndCloseWithOK) {
    TTransactionProgressForm* form =
        Create<TTransactionProgressForm>("Nothing", NewInterfaceList().Get(), NewInterfaceList().Get(), "");
    EXPECT_EQ("Deleting", form->ProgressLabel->Caption());
    EXPECT_EQ("Nothing", form->Caption());
    EXPECT_EQ(605, form->ClientWidth());
    EXPECT_EQ(444, form->ClientHeight());
    EXPECT_EQ("&Cancel", form->CancelButton->Caption());
    EXPECT_TRUE(form->CancelButton->Cancel());
    EXPECT_EQ("MainPanel", form->MainPanel->Caption());
    EXPECT_EQ(mrOk, form->ShowModal());
    EXPECT_TRUE(form->Started());
    form->Free();
    EXPECT_TRUE(RunTransactionDialog("Nothing", NewInterfaceList().Get(), NewInterfaceList().Get(), ""));
    EXPECT_EQ((std::vector<std::string>{"TTransactionProgressForm", "TTransactionProgressForm"}), Steps.Started);
    EXPECT_TRUE(Seen.empty()) << "it closed without a step";
}

// A refused add keeps the dialog open: its button now reads Close and carries mrCancel, so the
// click ends the modal run and the call returns false.
TEST_F(TransactionDialog, AFailedTransactionStaysOpenUntilClose) {
    const int categories = Stored("ULB_Category");
    Fail("AddCategories", "No room");
    WatchDialog(/*Click=*/true);
    ComPtr<IInterfaceList> write = test::ListOf({NewCategoryRecord("Resistors", NewTemporaryID().ToUtf8()).Get()});
    EXPECT_FALSE(RunTransactionDialog("Importing", write.Get(), NewInterfaceList().Get(), ""));
    ASSERT_EQ(1u, Seen.size());
    EXPECT_EQ("Importing", Seen[0].Caption);
    EXPECT_EQ("Operation aborted due to errors.", Seen[0].Status);
    EXPECT_EQ("Error creating Category Resistors : No room\r\n", Seen[0].Errors);
    EXPECT_EQ("Close", Seen[0].Button);
    EXPECT_EQ(mrCancel, Seen[0].ButtonResult);
    EXPECT_EQ(categories, Stored("ULB_Category"));
}

TEST_F(TransactionDialog, TheLifecycleManagerOffersTheDialogAndTemporaryIDsToOtherModules) {
    ComPtr<ILifeCycleManager> service;
    GetLifeCycleManager(service.Put());
    ASSERT_TRUE(service);
    BSTR first = nullptr, second = nullptr;
    ASSERT_EQ(S_OK, service->NewTemporaryID(&first));
    ASSERT_EQ(S_OK, service->NewTemporaryID(&second));
    const std::string a = WideString::Adopt(first).ToUtf8(), b = WideString::Adopt(second).ToUtf8();
    ASSERT_TRUE(IsTemporaryID(WideString(a)));
    // An ID is one leading character followed by a hexadecimal counter, so substr(1) leaves the
    // digits. If the first ID ended in 1F, the second has to end in 20, and the module's own next
    // ID in 21.
    EXPECT_EQ(std::stoul(a.substr(1), nullptr, 16) + 1, std::stoul(b.substr(1), nullptr, 16));
    EXPECT_EQ(FormatTemporaryID(int32_t(std::stoul(b.substr(1), nullptr, 16)) + 1).ToUtf8(), NewTemporaryID().ToUtf8())
        << "one counter for the module and other modules";

    const int categories = Stored("ULB_Category");
    // The new record carries an ID that came from the service, so the add also shows that the
    // transaction accepts it as temporary.
    ComPtr<IInterfaceList> write = test::ListOf({NewCategoryRecord("From another module", b).Get()});
    int32_t succeeded = 0;
    // The HRESULT tells only that the call itself worked. The refused transaction further down
    // returns S_OK too, and the outcome is in succeeded.
    ASSERT_EQ(S_OK, service->RunTransactionDialog(WideString("Adding").c_bstr(), write.Get(), NewInterfaceList().Get(),
                                                  WideString().c_bstr(), &succeeded));
    EXPECT_EQ(-1, succeeded) << "true has all bits set";
    EXPECT_EQ(categories + 1, Stored("ULB_Category"));
    EXPECT_EQ(std::vector<std::string>{"TTransactionProgressForm"}, Steps.Started);

    Fail("AddCategories", "No");
    WatchDialog(/*Click=*/true);
    ASSERT_EQ(S_OK, service->RunTransactionDialog(WideString("Adding").c_bstr(),
                                                  test::ListOf({NewCategoryRecord("Refused", NewTemporaryID().ToUtf8()).Get()}).Get(),
                                                  NewInterfaceList().Get(), WideString().c_bstr(), &succeeded));
    EXPECT_EQ(0, succeeded);
}

// Only the top category is passed in; the two that name it as parent have to be found by the call,
// which gives 1 + 2 = 3 deletions in a single dialog.
TEST_F(TransactionDialog, DeletingACategoryTakesItsSubcategoriesFirst) {
    const int categories = Stored("ULB_Category");
    ComPtr<IULB_Category> top = StoredCategory("Passives");
    StoredCategory("Resistors", GUIDText(top.Get()));
    StoredCategory("Capacitors", GUIDText(top.Get()));
    ASSERT_EQ(categories + 3, Stored("ULB_Category"));
    // Strict mode refuses a parent's delete while a child names it: success shows the order.
    EXPECT_TRUE(DeleteObjectWithDependents(top.Get()));
    ASSERT_EQ(1u, Captions.size());
    EXPECT_EQ("Deleting Category Passives", Captions[0]);
    EXPECT_EQ(3, DeletedByDialog[0]) << "the category and both subcategories";
    EXPECT_EQ(categories, Stored("ULB_Category"));
    // There is one begin and one end for the call as a whole, not a pair for each record.
    EXPECT_EQ((std::vector<int>{-11, 0}), CursorCalls());
}

// A record that cannot even be asked for its interfaces.
class TUnreadableRecord : public IUnknown {
public:
    HRESULT QueryInterface(const GUID&, void**) override { throw Exception("The record cannot be read."); }
    // The record lives on the test's stack, so the counts are constants and Release destroys
    // nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

// The exception has to reach the caller, but the cursor must be ended on the way out, or the host
// would go on showing it as busy.
TEST_F(TransactionDialog, TheBusyCursorEndsAlsoWhenCollectingFails) {
    TUnreadableRecord record;
    EXPECT_THROW(DeleteObjectWithDependents(&record), Exception);
    EXPECT_EQ((std::vector<int>{-11, 0}), CursorCalls());
    EXPECT_TRUE(Captions.empty()) << "no dialog";
    // A null record gives false instead of an exception. The cursor list was checked before this
    // call, so the test makes no statement about cursor calls for null.
    EXPECT_FALSE(DeleteObjectWithDependents(nullptr));
}

// A workspace owning a check item of either kind cannot be deleted: the engine refuses the
// item's kind before it sends anything, so neither the workspace nor its other records go.
TEST_F(TransactionDialog, AWorkspaceOwningACheckItemIsNotDeletedAndNothingIsSent) {
    // The workspace of the first round is still stored in the second, because its deletion is
    // refused; each case therefore has a workspace GUID of its own.
    const struct {
        const char* Kind;
        const char* Workspace;
    } cases[] = {
        {"ULB_ActionCheckItem", "0C0A0000-0000-4000-8000-000000000001"},
        {"ULB_PhaseChangeCheckItem", "0C0B0000-0000-4000-8000-000000000002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        Seen.clear();
        // The check item comes as another process writes it: the caches do not add that kind.
        const std::string xml = std::string("<PortalStore xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">") +
                                "<ULB_Workspace><GUID>" + c.Workspace + "</GUID><WorkspaceName>Checked</WorkspaceName>"
                                "<OwnedByGUID>" + test::SeedUserGUID + "</OwnedByGUID></ULB_Workspace>"
                                "<ULB_Category><GUID>" + std::string(c.Workspace).replace(0, 4, "0CA7") +
                                "</GUID><CategoryName>Kept</CategoryName><WorkspaceGUID>" + c.Workspace +
                                "</WorkspaceGUID><OwnerWorkspaceGUID>" + c.Workspace + "</OwnerWorkspaceGUID></ULB_Category>"
                                "<" + c.Kind + "><GUID>" + std::string(c.Workspace).replace(0, 4, "0C1E") +
                                "</GUID><CheckItemName>Reviewed</CheckItemName><OwnerWorkspaceGUID>" + c.Workspace +
                                "</OwnerWorkspaceGUID></" + c.Kind + "></PortalStore>";
        int32_t added = 0;
        ASSERT_EQ(S_OK, Control->LoadRecords(WideString(xml).c_bstr(), &added));
        ASSERT_EQ(3, added);
        // The records were loaded past the caches, so the caches are told to refresh these types,
        // and the message loop below delivers the result. GetWorkspace relies on both.
        ASSERT_EQ(S_OK, ULB->RefreshTypes(WideString(std::string("ULB_Workspace, ULB_Category, ") + c.Kind).c_bstr(), 1));
        MSG message{};
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
        // Counted after the load, so the figures include the three new records and must be
        // unchanged after the refusal.
        const int workspaces = Stored("ULB_Workspace"), categories = Stored("ULB_Category"), items = Stored(c.Kind);

        ComPtr<IULB_Workspace> stored;
        Manager->GetWorkspace(WideString(c.Workspace), stored);
        ASSERT_TRUE(stored);
        WatchDialog(/*Click=*/true);
        EXPECT_FALSE(DeleteObjectWithDependents(stored.Get()));
        ASSERT_EQ(1u, Seen.size());
        EXPECT_EQ("Operation aborted due to errors.", Seen[0].Status);
        EXPECT_NE(std::string::npos, Seen[0].Errors.find("transactions do not delete records of this kind"))
            << Seen[0].Errors;
        EXPECT_EQ(workspaces, Stored("ULB_Workspace"));
        EXPECT_EQ(categories, Stored("ULB_Category"));
        EXPECT_EQ(items, Stored(c.Kind));
        // The stored counts do not show whether the manager dropped its own copy, so the workspace
        // is looked up once more.
        ComPtr<IULB_Workspace> still;
        Manager->GetWorkspace(WideString(c.Workspace), still);
        EXPECT_TRUE(still);
    }
}

// Answers are delayed by 300 and the Esc comes at 150, so it falls while the adds are in flight.
// The queued step runs after the transaction has ended, which is why it sees both Aborting lines
// and the Close button.
TEST_F(TransactionDialog, EscCancelsWhileTheTransactionRunsAndTheDialogStaysOpen) {
    const int categories = Stored("ULB_Category");
    Hooks->SetLatency(300);
    WatchDialog(/*Click=*/true);
    TTransactionProgressForm* form = nullptr;
    test::RunFromLoopLater(150, [&] {
        form = dynamic_cast<TTransactionProgressForm*>(Screen()->ActiveCustomForm());
        ASSERT_TRUE(form);
        // VCL turns an Esc sent as CM_DIALOGKEY into a click of the button whose Cancel property
        // is set, here the form's CancelButton.
        form->Perform(CM_DIALOGKEY, VK_ESCAPE, 0);
        // A second Esc while the adds are in flight says so again, and only that.
        form->Perform(CM_DIALOGKEY, VK_ESCAPE, 0);
    });
    ComPtr<IInterfaceList> write = NewInterfaceList();
    for (int i = 0; i < 5; ++i) write->Add(NewCategoryRecord("Esc" + std::to_string(i), NewTemporaryID().ToUtf8()).Get());
    EXPECT_FALSE(RunTransactionDialog("Adding", write.Get(), NewInterfaceList().Get(), ""));
    // The pointer is only compared with null: the dialog has closed by now, and the form must not
    // be read through it.
    ASSERT_TRUE(form);
    ASSERT_EQ(1u, Seen.size()) << "the dialog stayed open after Esc";
    EXPECT_EQ("Aborting ... \r\nAborting ... \r\n", Seen[0].Errors);
    EXPECT_EQ("Operation aborted at user request.", Seen[0].Status);
    EXPECT_EQ("Close", Seen[0].Button);
    EXPECT_EQ(categories, Stored("ULB_Category"));
}

// The transaction borrows the wizard's OnCancelClick while it runs: the call at 150, with answers
// due at 300, cancels the transaction and leaves wizardCancels at 0. The wizard's handler is back
// after the failed run and after the successful one, so the count goes to 1 and then to 2.
TEST_F(TransactionDialog, RunTransactionGivesTheWizardItsCancelHandlerBack) {
    int wizardCancels = 0;
    TXPWizard wizard(nullptr);
    wizard.OnCancelClick = [&](TObject*) { ++wizardCancels; };
    TLabel errors(nullptr), status(nullptr);
    TXPProgressBar bar(nullptr);
    TXPBitBtn cancel(nullptr);
    Hooks->SetLatency(300);
    test::RunFromLoopLater(150, [&] { wizard.OnCancelClick(&wizard); });
    ComPtr<IInterfaceList> write = test::ListOf({NewCategoryRecord("Wizard", NewTemporaryID().ToUtf8()).Get()});
    EXPECT_FALSE(RunTransaction(write.Get(), "", &errors, &bar, &status, &cancel, &wizard));
    EXPECT_EQ(0, wizardCancels) << "while it ran, the wizard's Cancel cancelled the transaction";
    EXPECT_EQ("Aborting ... \r\n", errors.Caption());
    EXPECT_EQ("Operation aborted at user request.", status.Caption());
    wizard.OnCancelClick(&wizard);
    EXPECT_EQ(1, wizardCancels);
    // The labels, the bar and the button may all be null; giving the handler back does not depend
    // on them.
    EXPECT_TRUE(RunTransaction(test::ListOf({NewCategoryRecord("Wizard 2", NewTemporaryID().ToUtf8()).Get()}).Get(), "",
                               nullptr, nullptr, nullptr, nullptr, &wizard));
    wizard.OnCancelClick(&wizard);
    EXPECT_EQ(2, wizardCancels);
}

}  // namespace
}  // namespace velmora
