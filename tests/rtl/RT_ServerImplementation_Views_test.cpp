/*
 * Drives the form wrappers, options pages and views through the methods a host calls, and checks
 * window parentage, visibility, bounds, results and the moment a form is freed. The fixture
 * publishes a test client, shows a plain form as the host window and hands out its handle through
 * a small holder; a test wraps a form, gives the wrapper that holder and then attaches. Counted
 * forms share one global counter, which tells an immediate release from a pending one. A pending
 * release completes only when messages are handled, so pumping the queue belongs to the expected
 * sequence.
 */
#include "rtl/RT_ServerImplementation_Views.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclMessages.h"
#include "rtl/Rt_forms_PanelForm.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using velmora::test::TTestClient;

// A host window standing in for the host's holder; its GetHandle may fail.
class THolder : public TImplements<TInterfacedObjectNoRef, IExternalFormHolder> {
public:
    explicit THolder(HWND window) : Window(window) {}
    // The out handle is cleared before the failure check, so a failing holder leaves null behind
    // and not whatever the caller had in the variable.
    HRESULT GetHandle(HWND* Handle) override {
        *Handle = nullptr;
        if (FAILED(Failure)) return Failure;
        *Handle = Window;
        return S_OK;
    }
    HRESULT SetDialogHandle(HWND) override { return S_OK; }
    HWND Window;
    // Any failing code set here is what GetHandle answers, and it can be set after the holder was
    // built, since the value is read on each call.
    HRESULT Failure = S_OK;
};

// Counts the forms alive, so a test sees when one is freed.
int FormsAlive = 0;
// Counting in the constructor and destructor covers derived forms too, and catches the release
// whichever path leads to it.
class TCountedForm : public TForm {
public:
    explicit TCountedForm(TComponent* owner) : TForm(owner, TNew{}) { ++FormsAlive; }
    ~TCountedForm() override { --FormsAlive; }
};

// A page form with its own IOptionsPage, which records the calls.
class TPageForm : public TCountedForm, public IOptionsPage {
public:
    using TCountedForm::TCountedForm;
    // Refuses every interface. The options page test below still reaches this form, so forwarding
    // does not depend on what is answered here.
    HRESULT QueryInterface(const GUID&, void** obj) override { return *obj = nullptr, E_NOINTERFACE; }
    // The form takes no part in reference counting: holding or dropping the interface never frees
    // it, which leaves its lifetime to the wrapper.
    ULONG AddRef() override { return 0; }
    ULONG Release() override { return 0; }
    // In these one-line bodies the comma operator runs the recording first, then the out value,
    // and the last operand is the result returned.
    HRESULT PageQueryFlag(bool* Flag) override { return Calls.push_back("QueryFlag"), *Flag = true, S_OK; }
    HRESULT PageSetFlag(bool Flag) override { return Calls.push_back(Flag ? "SetFlag 1" : "SetFlag 0"), S_OK; }
    HRESULT PageActionA() override { return Calls.push_back("A"), S_OK; }
    HRESULT PageActionB() override { return Calls.push_back("B"), S_OK; }
    HRESULT PageQueryValue(int32_t* Value) override { return Calls.push_back("QueryValue"), *Value = 7, S_OK; }
    HRESULT PageActionC() override { return Calls.push_back("C"), S_OK; }
    // Fails after recording, so a test can see both that the call arrived and what the page makes
    // of the failure.
    HRESULT PageActionD() override { return Calls.push_back("D"), E_FAIL; }
    std::vector<std::string> Calls;
};

// Only the view code is supplied; the name, title, drop and drag answers checked further down are
// those of the base class.
class TServerTestView : public TAbstractServerView {
public:
    using TAbstractServerView::TAbstractServerView;

protected:
    int32_t DoGetViewCode() override { return 3; }
};

// The host's drag feedback: remembers the cursor its slot 8 was given.
class TFeedback : public TImplements<TInterfacedObject, IHostDragFeedback> {
public:
    // The reserved methods record nothing, so a call that landed in one of them by mistake would
    // leave Cursors empty and fail the drag test.
    HRESULT FeedbackReserved03() override { return S_OK; }
    HRESULT FeedbackReserved04() override { return S_OK; }
    HRESULT FeedbackReserved05() override { return S_OK; }
    HRESULT FeedbackReserved06() override { return S_OK; }
    HRESULT FeedbackReserved07() override { return S_OK; }
    HRESULT SetDragCursor(HCURSOR Cursor) override {
        Cursors.push_back(Cursor);
        return S_OK;
    }
    std::vector<HCURSOR> Cursors;
};

class ExternalForms : public velmora::vcl::test::VclTest {
protected:
    // The global counter is reset first because earlier tests share it. The host window must be
    // shown before a test asks whether an attached form is visible: IsWindowVisible is true only
    // if the parents are visible as well.
    ExternalForms() {
        FormsAlive = 0;
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
        HostWindow = Create<TForm>(nullptr, TCustomForm::TNew{});
        HostWindow->SetBounds(0, 0, 600, 400);
        HostWindow->Show();
        Holder = std::make_unique<THolder>(HostWindow->Handle());
    }
    // The host's loop runs on after each test: the releases the views left pending (a posted
    // release, a delayed destroyer) complete, and no counted form is left for nobody to free.
    ~ExternalForms() override {
        // Pending releases need their messages handled before the count is checked. The host
        // window and the client are still in place at that point, and go only afterwards.
        Pump();
        EXPECT_EQ(0, FormsAlive) << "a form outlived its view";
        HostWindow->Free();
        SetClient(nullptr);
    }
    // A form with an edit (tab stop) at 10, 20 of 200 x 100.
    TCountedForm* MakeForm() {
        // The form has no owner, so it lives until a wrapper or a delayed destroyer frees it. Edit
        // belongs to the form and points into the latest one made: a second call overwrites it,
        // and it must not be used once that form is gone.
        auto* form = Create<TCountedForm>(nullptr);
        form->SetBounds(10, 20, 200, 100);
        form->SetCaption("Panel");
        Edit = Create<TEdit>(form);
        Edit->SetParent(form);
        return form;
    }
    // From here on the wrapper decides when the form is freed; a test must not free it itself.
    ComPtr<TExternalForm> Wrap(TCustomForm* form, bool atOnce = false) { return MakeInterfaced<TExternalForm>(form, atOnce); }

    ComPtr<TTestClient> Client;
    TForm* HostWindow = nullptr;
    std::unique_ptr<THolder> Holder;
    TEdit* Edit = nullptr;
};

TEST_F(ExternalForms, AttachingPutsTheFormIntoTheHoldersWindowAndSetHolderNilTakesItOut) {
    ComPtr<TExternalForm> view = Wrap(MakeForm());
    TCustomForm* form = view->Form();
    EXPECT_EQ(bsNone, form->BorderStyle());
    ASSERT_EQ(S_OK, view->SetHolder(Holder.get()));
    ASSERT_EQ(S_OK, view->AttachToHolder());
    ASSERT_TRUE(form->HandleAllocated());
    EXPECT_EQ(HostWindow->Handle(), GetParent(form->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    // The rectangle holds edges, not sizes: left 10 plus width 200 gives 210, top 20 plus height
    // 100 gives 120. Attaching leaves the form where it was.
    EXPECT_EQ((RECT{10, 20, 210, 120}), form->BoundsRect());

    // Taking the holder away needs no separate Detach: the form is hidden, loses its window and
    // forgets its parent, while the form object itself stays alive under the wrapper.
    ASSERT_EQ(S_OK, view->SetHolder(nullptr));
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_EQ(nullptr, form->ParentWindow());
}

TEST_F(ExternalForms, WithoutAHolderTheFormHidesKeepingItsBoundsAndALaterAttachGivesItANewWindow) {
    ComPtr<TExternalForm> view = Wrap(MakeForm());
    TCustomForm* form = view->Form();
    // The text is set while the edit has no window, and has to survive one window being created,
    // destroyed and replaced.
    Edit->SetText("kept");
    // Having no holder is not an error: the call succeeds and merely hides the form. A holder that
    // is present but fails is treated differently, as the next test shows.
    ASSERT_EQ(S_OK, view->AttachToHolder());  // before any holder
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ((RECT{10, 20, 210, 120}), form->BoundsRect());

    ASSERT_EQ(S_OK, view->SetHolder(Holder.get()));
    ASSERT_EQ(S_OK, view->AttachToHolder());
    const HWND first = form->Handle();
    ASSERT_EQ(S_OK, view->Detach());
    ASSERT_EQ(S_OK, view->Detach());  // twice: nothing more
    // Checked through the saved handle and before attaching again; asking the form for its handle
    // here could create a new window.
    EXPECT_FALSE(IsWindow(first));
    // No holder is set again: Detach drops the window but remembers the holder, unlike SetHolder
    // with null.
    ASSERT_EQ(S_OK, view->AttachToHolder());
    ASSERT_TRUE(form->HandleAllocated());
    EXPECT_EQ(HostWindow->Handle(), GetParent(form->Handle()));
    EXPECT_EQ((RECT{10, 20, 210, 120}), form->BoundsRect());
    EXPECT_EQ("kept", Edit->Text());
    EXPECT_EQ("Panel", form->Caption());
}

TEST_F(ExternalForms, AHolderWhoseHandleFailsAnswersUnexpected) {
    ComPtr<TExternalForm> view = Wrap(MakeForm());
    Holder->Failure = E_FAIL;
    // The failing holder is accepted without complaint; the failure shows only on attaching, and
    // as E_UNEXPECTED instead of the holder's own E_FAIL.
    ASSERT_EQ(S_OK, view->SetHolder(Holder.get()));
    EXPECT_EQ(E_UNEXPECTED, view->AttachToHolder());
    EXPECT_FALSE(view->Form()->HandleAllocated());
}

TEST_F(ExternalForms, GetHandleOfAWindowlessFormAnswersZeroAndMakesNone) {
    ComPtr<TExternalForm> view = Wrap(MakeForm());
    // A non-null start value proves that the call writes the null itself.
    HWND handle = reinterpret_cast<HWND>(1);
    ASSERT_EQ(S_OK, view->GetHandle(&handle));
    EXPECT_EQ(nullptr, handle);
    EXPECT_FALSE(view->Form()->HandleAllocated());
    int32_t l = -1, t = -1, w = -1, h = -1;
    ASSERT_EQ(S_OK, view->GetBounds(&l, &t, &w, &h));
    // The last two values are width and height, 200 and 100, where BoundsRect would give the edges
    // 210 and 120.
    EXPECT_EQ((std::vector<int32_t>{10, 20, 200, 100}), (std::vector<int32_t>{l, t, w, h}));
    WideString caption;
    ASSERT_EQ(S_OK, view->GetCaption(caption.Put()));
    EXPECT_EQ(WideString(u"Panel"), caption);
}

TEST_F(ExternalForms, SetBoundsTakesZeroAndNegativeSizesWithoutFailing) {
    ComPtr<TExternalForm> view = Wrap(MakeForm());
    view->SetHolder(Holder.get());
    view->AttachToHolder();
    EXPECT_EQ(S_OK, view->SetBounds(0, 0, 0, 0));
    // Only the results are pinned down, not the size the form ends up with.
    EXPECT_EQ(S_OK, view->SetBounds(5, 5, -10, -20));
    EXPECT_EQ(S_OK, view->Show());
}

TEST_F(ExternalForms, SetFocusOnAHiddenOrDisabledFormDoesNothing) {
    struct TCase {
        const char* Name;
        bool Visible;
        bool Enabled;
    };
    const TCase cases[] = {{"hidden", false, true}, {"disabled", true, false}, {"hidden and disabled", false, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ComPtr<TExternalForm> view = Wrap(MakeForm());
        view->SetHolder(Holder.get());
        view->AttachToHolder();
        // Both states are set after attaching, because attaching makes the form visible and would
        // undo the hidden cases.
        view->Form()->SetVisible(c.Visible);
        view->Form()->SetEnabled(c.Enabled);
        // Gives the focus a known owner, so an unchanged focus afterwards means something.
        HostWindow->SetFocus();
        const HWND before = GetFocus();
        EXPECT_EQ(S_OK, view->SetFocus());
        EXPECT_EQ(before, GetFocus());
    }
}

TEST_F(ExternalForms, FocusFirstControlTakesTheFirstTabStopEvenWhenItCannotBeFocused) {
    ComPtr<TExternalForm> view = Wrap(MakeForm());
    view->SetHolder(Holder.get());
    view->AttachToHolder();
    // Created after the edit from MakeForm, so it comes later in the tab order.
    auto* second = Create<TEdit>(view->Form());
    second->SetParent(view->Form());
    ASSERT_EQ(S_OK, view->FocusFirstControl());
    EXPECT_EQ(Edit->Handle(), GetFocus());

    Edit->SetEnabled(false);  // the first tab stop: the second is not tried
    // A disabled control still counts as the first tab stop, and the failure to focus it is
    // reported. SetFocus on a disabled form, by contrast, answers S_OK.
    EXPECT_EQ(E_UNEXPECTED, view->FocusFirstControl());
}

// Who frees the form when the wrapper goes: at once while the host shuts down (or without a
// host, or for an options page); otherwise a form with a window after the next message, and a
// windowless one when its destroyer's message arrives.
TEST_F(ExternalForms, TheFormIsFreedAsTheHostsStateAndItsWindowSay) {
    struct TCase {
        const char* Name;
        bool ShuttingDown;
        bool WithWindow;
        bool OptionsPage;
        // 0 means the form went within the release itself; 1 means it is still waiting for a
        // message.
        int AliveAfterRelease;  // before any message is handled
    };
    const TCase cases[] = {
        {"shutting down", true, true, false, 0},
        {"window", false, true, false, 1},
        {"no window", false, false, false, 1},
        {"options page", false, true, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One client serves all cases, so the flag is set afresh on each pass.
        Client->ShuttingDown = c.ShuttingDown;
        TCountedForm* form = MakeForm();
        // The temporary wrapper's reference ends with this statement, leaving `view` as the only
        // one. That is what makes clearing it below the final release.
        ComPtr<IUnknown> view = c.OptionsPage ? ComPtr<IUnknown>(static_cast<IOptionsPage*>(MakeInterfaced<TOptionsPage>(form).Get()))
                                              : ComPtr<IUnknown>(static_cast<IExternalForm*>(Wrap(form).Get()));
        // A window of its own is enough: the wrapper is never given a holder, since only the
        // existence of a window matters here.
        if (c.WithWindow) form->HandleNeeded();
        ASSERT_EQ(1, FormsAlive);
        view = nullptr;
        EXPECT_EQ(c.AliveAfterRelease, FormsAlive);
        // Finishes a pending release, and also lets the next pass start from zero, which its check
        // for exactly one living form relies on.
        Pump();
        EXPECT_EQ(0, FormsAlive);
    }
}

// The question is asked while the wrapper goes, where nothing may raise: a host that cannot
// answer counts as one going away, and the form goes at once.
TEST_F(ExternalForms, AHostThatCannotSayWhetherItShutsDownHasTheFormFreedAtOnce) {
    Client->Failing["GetIsShuttingDown"] = E_FAIL;
    TCountedForm* form = MakeForm();
    // With a window and a running host the form would outlive the release, so finding none alive
    // right after it proves that the failed question was taken as shutting down.
    form->HandleNeeded();
    ComPtr<TExternalForm> view = Wrap(form);
    view = nullptr;
    EXPECT_EQ(0, FormsAlive);
    EXPECT_EQ(1, std::count(Client->Calls.begin(), Client->Calls.end(), "GetIsShuttingDown"));
}

TEST_F(ExternalForms, ADelayedDestroyerFreesItsTargetOnlyWhenItsMessageArrives) {
    TCountedForm* form = MakeForm();
    TDelayedDestroyer::Start(form);
    EXPECT_EQ(1, FormsAlive);
    // A message for another window does not free it.
    PostMessage(HostWindow->Handle(), WM_NULL, 0, 0);
    MSG message;
    // The window filter picks out just the message posted above and leaves the destroyer's own in
    // the queue.
    ASSERT_TRUE(PeekMessage(&message, HostWindow->Handle(), 0, 0, PM_REMOVE));
    DispatchMessage(&message);
    EXPECT_EQ(1, FormsAlive);
    Pump();
    EXPECT_EQ(0, FormsAlive);
}

TEST_F(ExternalForms, AnOptionsPageForwardsToItsFormAndPresetsWithoutOne) {
    ComPtr<TOptionsPage> empty = MakeInterfaced<TOptionsPage>(nullptr);
    // Both variables start with values other than the expected presets, true against false and 0
    // against -1, so the checks show that the page wrote them.
    bool flag = true;
    int32_t value = 0;
    EXPECT_EQ(S_OK, empty->PageQueryFlag(&flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(S_OK, empty->PageQueryValue(&value));
    EXPECT_EQ(-1, value);
    // Without a form every action tried succeeds, even the one that fails when the recording form
    // is behind the page.
    EXPECT_EQ(S_OK, empty->PageActionD());

    auto* pageForm = Create<TPageForm>(nullptr);
    ComPtr<TOptionsPage> page = MakeInterfaced<TOptionsPage>(pageForm);
    EXPECT_EQ(S_OK, page->PageQueryFlag(&flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(S_OK, page->PageSetFlag(true));
    EXPECT_EQ(S_OK, page->PageActionA());
    EXPECT_EQ(S_OK, page->PageQueryValue(&value));
    EXPECT_EQ(7, value);
    // The form answers E_FAIL, but the page reports E_UNEXPECTED: the caller learns that it
    // failed, not the form's own code.
    EXPECT_EQ(E_UNEXPECTED, page->PageActionD());  // the form's failure comes back
    EXPECT_EQ((std::vector<std::string>{"QueryFlag", "SetFlag 1", "A", "QueryValue", "D"}), pageForm->Calls);
}

TEST_F(ExternalForms, AnOptionsPageOverAFormWithoutThePageInterfaceFailsEveryMethod) {
    ComPtr<TOptionsPage> page = MakeInterfaced<TOptionsPage>(MakeForm());
    bool flag = true;
    int32_t value = 5;
    EXPECT_EQ(E_UNEXPECTED, page->PageQueryFlag(&flag));
    EXPECT_EQ(E_UNEXPECTED, page->PageSetFlag(true));
    EXPECT_EQ(E_UNEXPECTED, page->PageActionA());
    EXPECT_EQ(E_UNEXPECTED, page->PageActionB());
    EXPECT_EQ(E_UNEXPECTED, page->PageQueryValue(&value));
    EXPECT_EQ(E_UNEXPECTED, page->PageActionC());
    EXPECT_EQ(E_UNEXPECTED, page->PageActionD());
    // The out values are cleared even though the calls fail: true becomes false and 5 becomes 0.
    // Note the 0, where a page with no form at all gives -1.
    EXPECT_FALSE(flag);
    EXPECT_EQ(0, value);
}

TEST_F(ExternalForms, AViewAnswersItsNameAnEmptyTitleAndTheNoCursorWhenDraggedOver) {
    ComPtr<TServerTestView> view = MakeInterfaced<TServerTestView>("Tests", MakeForm());
    WideString text;
    ASSERT_EQ(S_OK, view->GetViewName(text.Put()));
    EXPECT_EQ(WideString(u"Tests"), text);
    // No index is rejected, not even a negative one. The text still holds the view name on the
    // first pass, so an empty result shows that it was overwritten.
    for (int32_t value : {0, -1, 99}) {
        ASSERT_EQ(S_OK, view->GetViewTitleFor(value, text.Put()));
        EXPECT_EQ(WideString(), text);
    }
    bool accept = true;
    ASSERT_EQ(S_OK, view->AcceptsDrop(1, 2, 3, &accept));
    EXPECT_FALSE(accept);

    ComPtr<TFeedback> feedback = MakeInterfaced<TFeedback>();
    ASSERT_EQ(S_OK, view->DragOver(static_cast<IHostDragFeedback*>(feedback.Get())));
    // Comparing handles works because loading a system cursor gives the same shared handle each
    // time.
    EXPECT_EQ((std::vector<HCURSOR>{LoadCursorW(nullptr, IDC_NO)}), feedback->Cursors);
    // A missing feedback object is an error for DragOver, whereas Drop accepts null.
    EXPECT_EQ(E_UNEXPECTED, view->DragOver(nullptr));
    EXPECT_EQ(S_OK, view->Drop(nullptr));
}

// The options form records what the view hands it.
class TOptionsForm : public TDocumentOptionsForm {
public:
    explicit TOptionsForm(TComponent* owner) : TDocumentOptionsForm(owner, TNew{}) {}
    void OptionsCallA(const std::string& Text) override { Calls.push_back("A " + Text); }
    bool OptionsCallB() override { return Calls.push_back("B"), true; }
    void OptionsCallH(const std::string& Text1, const std::string& Text2) override {
        // The separator keeps the two texts apart, so swapped arguments would show up as "b|a".
        Calls.push_back("H " + Text1 + "|" + Text2);
    }
    std::vector<std::string> Calls;
};

TEST_F(ExternalForms, ADocumentOptionsViewForwardsToItsFormAndTheFormKnowsItsView) {
    auto* form = Create<TOptionsForm>(nullptr);
    ComPtr<TDocumentOptionsView> view = MakeInterfaced<TDocumentOptionsView>(form);
    // The link is made while the view is constructed; no call is needed to set it.
    EXPECT_EQ(view.Get(), form->OptionsView);
    bool flag = false;
    // The non-ASCII letters check the conversion from the wide string to the UTF-8 text the form
    // receives. The temporary string lives until the call returns, so its pointer stays valid
    // throughout.
    EXPECT_EQ(S_OK, view->OptionsCallA(WideString(u"Größe").c_bstr()));
    EXPECT_EQ(S_OK, view->OptionsCallB(&flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(S_OK, view->OptionsCallH(WideString(u"a").c_bstr(), WideString(u"b").c_bstr()));
    EXPECT_EQ((std::vector<std::string>{"A Größe", "B", "H a|b"}), form->Calls);

    ComPtr<TDocumentOptionsView> empty = MakeInterfaced<TDocumentOptionsView>(nullptr);
    // Without a form this view fails, unlike an empty options page, whose methods succeed with
    // presets.
    EXPECT_EQ(E_UNEXPECTED, empty->OptionsCallC());
}

}  // namespace
