/*
 * Checks a panel form that registers a callback with the client's service when it is made and
 * reports its focus state there under the cookie it received. Once docked, it works through a
 * holder: the holder's window supplies the background and takes over the caption. The fixture
 * makes a host form, a holder around it and an undocked panel form; tests that need the connection
 * call Dock first. The client's service records its calls as text, and a small host export records
 * the help keys.
 */
#include "rtl/Rt_forms_PanelForm.h"

#include "platform/gdi/Surface.h"
#include "platform/vcl/VclMessages.h"
#include "rtl/RT_ClientAPI.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using velmora::test::TTestClient;

// Lives in the fixture's unique_ptr and is not counted by references, so a form that lets go of it
// does not delete it.
class TPanelHolder : public TImplements<TInterfacedObjectNoRef, IExternalFormHolder> {
public:
    explicit TPanelHolder(TWinControl* window) : Window(window) {}
    HRESULT GetHandle(HWND* Handle) override {
        *Handle = Window->Handle();
        return S_OK;
    }
    // Accepts the handle without keeping it, as no test here depends on it.
    HRESULT SetDialogHandle(HWND) override { return S_OK; }
    TWinControl* Window;
};

// The host's help table for ClientAPI_GetHelpFileAndTopic.
std::vector<std::string> HelpKeys;
// Gives the same file and topic for whatever key is asked and notes the key. Detach hands the
// strings over to the caller, who has to free them.
bool HelpFileAndTopic(BSTR Key, BSTR* HelpFile, BSTR* Topic) {
    HelpKeys.push_back(WideString::FromBSTR(Key).ToUtf8());
    *HelpFile = WideString(u"Velmora.chm").Detach();
    *Topic = WideString(u"PanelVelmora").Detach();
    return true;
}
void* LookUp(const char* name) {
    return std::string(name) == "ClientAPI_GetHelpFileAndTopic" ? reinterpret_cast<void*>(&HelpFileAndTopic) : nullptr;
}

class PanelForm : public velmora::vcl::test::VclTest {
protected:
    // The client is set before the form is created, because creating it already registers the
    // callback.
    PanelForm() {
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
        HelpKeys.clear();
        SetHostSymbolLookup(&LookUp);
        ResetClientAPIBinding();
        BindClientAPI();
        Host = Create<TForm>(nullptr, TCustomForm::TNew{});
        Host->SetBounds(0, 0, 400, 300);
        Host->SetColor(clBtnFace);
        Host->Show();
        Holder = std::make_unique<TPanelHolder>(Host);
        Form = Create<TServerPanelForm>(nullptr, TCustomForm::TNew{});
        Form->SetViewName("Velmora");
        // Differs from the holder's clBtnFace, so an erased pixel shows which of the two painted
        // it.
        Form->SetColor(TColor(14347504));
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, 200, 100);
    }
    ~PanelForm() override {
        // Null when the test has already freed the form. It goes before the host, whose window may
        // be its parent, and before the client is cleared, because freeing unregisters through it.
        if (Form) Form->Free();
        Host->Free();
        SetHostSymbolLookup(nullptr);
        ResetClientAPIBinding();
        SetClient(nullptr);
    }
    // The holder and the parent window are set before the form is shown, so it first appears
    // inside the host.
    void Dock() {
        Form->SetHolder(Holder.get());
        Form->SetParentWindow(Host->Handle());
        Form->Show();
        Pump();
    }
    std::vector<std::string>& ServiceCalls() { return Client->CallbackService->Calls; }

    ComPtr<TTestClient> Client;
    TForm* Host = nullptr;
    std::unique_ptr<TPanelHolder> Holder;
    TServerPanelForm* Form = nullptr;
};

TEST_F(PanelForm, RegistersWhenMadeAndUnregistersWhenFreed) {
    EXPECT_EQ((std::vector<std::string>{"register 500 0"}), ServiceCalls());
    // Read while the form still exists, since the expected text needs it after the form is freed.
    const DWORD cookie = Form->CallbackCookie();
    Form->Free();
    Form = nullptr;
    EXPECT_EQ((std::vector<std::string>{"register 500 0", "unregister " + std::to_string(cookie)}), ServiceCalls());
}

TEST_F(PanelForm, AFailingRegistrationAbortsTheCreation) {
    // The fixture's own form is registered by now, so the failure meets the second form alone.
    Client->CallbackService->Failing["RegisterCallback"] = E_FAIL;
    EXPECT_THROW(Create<TServerPanelForm>(nullptr, TCustomForm::TNew{}), std::exception);
}

// Freeing the form must not raise: a host whose service refuses the unregistration has nothing
// left to unregister. Without a host there is no service, and nothing is registered.
TEST_F(PanelForm, AFailingUnregistrationStillFreesTheFormAndWithoutAHostNothingIsRegistered) {
    Client->CallbackService->Failing["UnregisterCallback"] = E_FAIL;
    Form->Free();
    Form = nullptr;
    // Registration and unregistration make two calls: the refused one was still attempted, and the
    // form went away all the same.
    ASSERT_EQ(2u, ServiceCalls().size());
    EXPECT_EQ(0u, ServiceCalls()[1].find("unregister ")) << ServiceCalls()[1];

    // Clears the global client only. The fixture still holds a reference, so the list of calls can
    // be read afterwards.
    SetClient(nullptr);
    ServiceCalls().clear();
    Form = Create<TServerPanelForm>(nullptr, TCustomForm::TNew{});
    Form->Free();
    Form = nullptr;
    EXPECT_TRUE(ServiceCalls().empty());
}

TEST_F(PanelForm, EverySetFocusAndTheFocusMessageSetStateOneAForeignCookieChangesNothing) {
    Dock();
    const std::string cookie = std::to_string(Form->CallbackCookie());
    ServiceCalls().clear();
    Form->SetFocus();
    // Focusing a form that already has the focus reports again, so the two calls and the message
    // give three equal entries.
    Form->SetFocus();
    Form->Perform(CM_PANELFOCUSED, 0, 0);
    EXPECT_EQ((std::vector<std::string>(3, "state " + cookie + " 1")), ServiceCalls());
    ServiceCalls().clear();
    // A cookie one higher than the form's own is answered with S_OK, yet neither state nor help
    // follows.
    EXPECT_EQ(S_OK, Form->Callback(Form->CallbackCookie() + 1));
    EXPECT_TRUE(ServiceCalls().empty());
    EXPECT_TRUE(HelpKeys.empty());
}

TEST_F(PanelForm, TheCallbackSetsStateZeroAndShowsHelpOnlyWhileTheFocusIsInThePanel) {
    Dock();
    const std::string cookie = std::to_string(Form->CallbackCookie());
    Form->SetFocus();
    // Taking the focus has reported state 1; clearing it leaves the callback's state 0 as the one
    // entry.
    ServiceCalls().clear();
    EXPECT_EQ(S_OK, Form->Callback(Form->CallbackCookie()));
    EXPECT_EQ((std::vector<std::string>{"state " + cookie + " 0"}), ServiceCalls());
    // The key is "Panel." followed by the view name that the fixture set.
    EXPECT_EQ((std::vector<std::string>{"Panel.Velmora"}), HelpKeys);
    ASSERT_FALSE(Client->Processes.empty());
    EXPECT_EQ("Pellow:ShowDynamicHelp", Client->Processes.back().Process);
    EXPECT_NE(std::string::npos, Client->Processes.back().Parameters.find("Velmora.chm::/PanelVelmora.htm"));

    // The focus in an unrelated window: state 0, no help.
    auto* other = Create<TForm>(Host, TCustomForm::TNew{});
    // The other form is owned by the host, which frees it, and it is not part of the panel, so the
    // focus leaves the panel.
    other->SetBounds(500, 0, 50, 50);
    other->Show();
    ::SetFocus(other->Handle());
    HelpKeys.clear();
    // The help of the first callback is still in the list, so the count is compared with this one
    // and not with zero.
    const size_t processes = Client->Processes.size();
    EXPECT_EQ(S_OK, Form->Callback(Form->CallbackCookie()));
    EXPECT_TRUE(HelpKeys.empty());
    EXPECT_EQ(processes, Client->Processes.size());
}

// The panel erases through the holder: a bitmap erased by the docked form shows the holder's
// colour; before the view is attached nothing is erased.
TEST_F(PanelForm, ErasingGoesThroughTheHolderAndDoesNothingWithoutOne) {
    HBITMAP bitmap = velmora::gdi::CreateSurfaceBitmap(20, 10);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 20, 10};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    // Gives the form a window without docking it. The result 0 and the pixel left red show that
    // nothing was painted.
    Form->HandleNeeded();
    EXPECT_EQ(0, Form->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 5, 5));

    Dock();
    EXPECT_EQ(1, Form->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
    EXPECT_EQ(ColorToRGB(clBtnFace), GetPixel(dc, 5, 5));
    // The bitmap is taken out of the device context before both are deleted, because GDI does not
    // delete a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(PanelForm, TheCaptionReachesTheHoldersWindowOnlyOnceAttached) {
    Host->SetCaption("Host");
    // Before docking the caption stays with the form. It is not passed on later either by the
    // lines here: a new caption is set after Dock to reach the host.
    Form->SetCaption("Before");
    EXPECT_EQ("Host", Host->Caption());
    Dock();
    Form->SetCaption("X");
    EXPECT_EQ("X", Host->Caption());
}

}  // namespace
