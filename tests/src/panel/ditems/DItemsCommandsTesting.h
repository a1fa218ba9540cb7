/*
 * Drives the frame the way a user would and keeps what came out of it. SetUp loads the store,
 * signs in, hooks the observers for message boxes and portal requests, then shows the frame on a
 * panel form and registers two script commands. A test puts its work in Action and its dialog
 * handling in Steps, and RunScript plays the lines that trigger them. Afterwards it reads the
 * results from Shown, from the request log and from the completions the frame heard. TearDown
 * undoes the hooks before the objects they point to go away.
 */
#pragma once
// The D-Items frame over the D-Items commands' store, in-process, with what the command tests
// share: script lines that answer the dialogs as a user would (the test's action runs inside
// "test-run"), the message boxes shown, the choosers answered by the test, and the requests the
// portal cache took.
#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPExtEdits.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/MessageDialogs.h"
#include "src/panel/ditems/DItemsChoosers.h"
#include "tests/src/panel/ditems/DItemsFrameTesting.h"
#include "tests/support/DItemsCommandsFixture.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

// Records the operations the portal cache takes, in order, with their arguments.
class TTakenRequests : public TImplements<TInterfacedObject, IPortalRequestObserver> {
public:
    // Both strings are copied to UTF-8 during the call, because a BSTR passed in belongs to the
    // caller. The two lists grow together, so Arguments_[i] goes with Taken[i].
    HRESULT RequestTaken(BSTR Operation, BSTR Arguments) override {
        Taken.push_back(WideString(Operation).ToUtf8());
        Arguments_.push_back(WideString(Arguments).ToUtf8());
        return S_OK;
    }
    std::vector<std::string> Taken;
    std::vector<std::string> Arguments_;
};

// The D-Items frame that also keeps every completion it hears, to read back the context values
// its commands sent.
class TRecordingVelmoraFrame : public TVelmoraFrame {
public:
    using TVelmoraFrame::TVelmoraFrame;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // The notification is stored with its own reference before the frame reacts, so it outlives
    // the call, and LastContextValue already answers for it while the inherited handling runs.
    void HandleNotification(IPortalNotification* Notification) override {
        Heard.push_back(ComPtr<IPortalNotification>(Notification));
        TVelmoraFrame::HandleNotification(Notification);
    }
    // The context value of the last completion heard; empty when none.
    std::string LastContextValue(const std::string& Name) const {
        // Guards Heard.back(), which is undefined on an empty vector.
        if (Heard.empty()) return {};
        ComPtr<IInterfaceList> context;
        Heard.back()->GetData(context.Put());
        return TLifeCycleManager::ContextValue(context.Get(), Name);
    }
    std::vector<ComPtr<IPortalNotification>> Heard;
};

// Links the class to its parent's class info; the name given here is the one the form text
// registered below uses for its object.
inline const TClassInfo TRecordingVelmoraFrame::Class =
    ClassInfoOf<TRecordingVelmoraFrame>("TRecordingVelmoraFrame", &TVelmoraFrame::Class);
// Its form is the D-Items frame's, read first; this one adds nothing.
inline const TFormFileRegistrar RecordingVelmoraFrameFile("RecordingVelmoraFrame.dfm",
                                                           "object VelmoraFrame: TRecordingVelmoraFrame\nend\n");

class TDItemsCommandsPanel : public TForm, public TManagerFrameOwner {
public:
    // The panel both owns and parents the frame, so freeing the panel is enough to free it. The
    // frame fills the client area.
    TDItemsCommandsPanel() : TForm(nullptr, TNew{}) {
        SetName("Panel");
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 1000, 700);
        Frame = Create<TRecordingVelmoraFrame>(this);
        Frame->SetParent(this);
        Frame->SetAlign(alClient);
    }
    // The owner's answers are fixed here: no links, no other tabs, no selected workspace, USD and
    // a quantity of 1000. Prices a test expects must be worked out from those two values.
    const THyperLink* FindHyperLink(TdxTreeList*, TdxTreeListColumn*) override { return nullptr; }
    TAbstractManagerFrame* FrameOfTab(TWinControl*) override { return nullptr; }
    void FollowHyperLink(TWinControl*, const std::string&, uint8_t) override {}
    void RequestSupplierLiveQuotes(const std::string&) override {}
    std::string PreferredCurrency() override { return "USD"; }
    int ProductionQuantity() override { return 1000; }
    std::string SelectedWorkspaceGUID() override { return {}; }

    TRecordingVelmoraFrame* Frame;
};

class TDItemsCommandsTest : public TLifeCycleCacheTest {
public:
    // The order matters: the store is loaded before the sign-in and the definitions are reloaded
    // after it. Both observers are in place before the panel is created, so whatever showing it
    // requests or reports is recorded too; use Mark to leave those requests out.
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        ASSERT_TRUE(ditems_commands::LoadStore(Control.Get(), StorePath));
        SignIn(SeedUser);
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        // The callback captures this fixture, so the earlier observer is kept and put back in
        // TearDown.
        FPreviousObserver = vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& Dialog, TModalResult, vcl::TDialogAnswer) { Shown.push_back(Dialog); });
        Observer = MakeInterfaced<TTakenRequests>();
        Hooks->SetRequestObserver(Observer.Get());
        Panel = Create<TDItemsCommandsPanel>();
        Frame = Panel->Frame;
        Panel->Show();
        Pump();
        backend::RegisterPresenterCommand("test-run", "", "runs what the test hands the script",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              // With no Action set the command still succeeds and
                                              // does nothing. Action is not cleared, so a second
                                              // "test-run" line runs it again.
                                              if (Action) Action();
                                              return true;
                                          });
        backend::RegisterPresenterCommand("test-step", "", "runs the test's next step on the modal form in front",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              // More "test-step" lines than queued steps make the
                                              // command report failure.
                                              if (Steps.empty()) return false;
                                              // The step is moved out and erased before it runs,
                                              // so it may itself add to Steps or set off another
                                              // "test-step" without disturbing the function being
                                              // executed.
                                              auto step = std::move(Steps.front());
                                              Steps.erase(Steps.begin());
                                              step(backend::ScriptDriver().CurrentModal());
                                              return true;
                                          });
    }
    // The commands go first because their lambdas capture this fixture, and the request observer
    // is detached before the panel is freed. Panel is null when an assertion ended SetUp early,
    // hence the test.
    void TearDown() override {
        backend::UnregisterPresenterCommand("test-run");
        backend::UnregisterPresenterCommand("test-step");
        Hooks->SetRequestObserver(nullptr);
        if (Panel) Panel->Free();
        Panel = nullptr;
        Pump();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        vcl::HeadlessMessageDialogs().SetObserver(FPreviousObserver);
        TLifeCycleCacheTest::TearDown();
    }
    // Runs script lines; "test-run" runs Action (which shows the modal dialog the lines answer).
    void RunScript(const std::string& Lines) {
        // The script reads from this stream while it runs, so the stream has to live until Run
        // returns. A nonzero result fails the test with the collected errors but lets it continue.
        std::istringstream lines(Lines);
        backend::TPresenterScript script(lines, "test");
        std::string errors;
        EXPECT_EQ(0, script.Run(errors)) << errors;
    }
    // Covers each box since SetUp, in the order shown; Captions gives the matching titles at the
    // same indexes.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& dialog : Shown) texts.push_back(dialog.Message);
        return texts;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> texts;
        for (const auto& dialog : Shown) texts.push_back(dialog.Caption);
        return texts;
    }
    // The operations taken since the mark, in order.
    std::vector<std::string> Taken(size_t From = 0) const {
        // The start is clamped, so a mark past the end gives an empty list. With five operations
        // recorded and a mark of 3, the result holds entries 3 and 4.
        return std::vector<std::string>(Observer->Taken.begin() + std::min(From, Observer->Taken.size()),
                                        Observer->Taken.end());
    }
    // Take it just before the action under test and pass it to Taken.
    size_t Mark() const { return Observer->Taken.size(); }
    ComPtr<IULB_Workspace> Beta() {
        ComPtr<IULB_Workspace> workspace;
        Manager->GetWorkspace(WideString(std::string(ditems::Beta)), workspace);
        return workspace;
    }
    // Works for any manager getter that fills a ComPtr from a GUID. The interface is named by the
    // caller, which also picks the matching getter type.
    template <class I>
    ComPtr<I> Record(void (TLifeCycleManager::*Getter)(const WideString&, ComPtr<I>&), const std::string& GUID) {
        ComPtr<I> record;
        (Manager->*Getter)(WideString(GUID), record);
        return record;
    }
    ComPtr<IULB_DItemRevision> Revision(const std::string& GUID) {
        return Record<IULB_DItemRevision>(&TLifeCycleManager::GetDItemRevision, GUID);
    }
    ComPtr<IULB_Category> CategoryRecord(const std::string& GUID) {
        return Record<IULB_Category>(&TLifeCycleManager::GetCategory, GUID);
    }

    TDItemsCommandsPanel* Panel = nullptr;
    TRecordingVelmoraFrame* Frame = nullptr;
    // Keeps the request log alive after it is detached from the hooks, so it can still be read.
    ComPtr<TTakenRequests> Observer;
    std::function<void()> Action;
    // What each "test-step" line does, in order, with the modal form in front.
    std::vector<std::function<void(TCustomForm*)>> Steps;
    std::vector<vcl::TMessageDialog> Shown;

private:
    vcl::THeadlessMessageDialogs::TObserver FPreviousObserver;
};

}  // namespace velmora::test
