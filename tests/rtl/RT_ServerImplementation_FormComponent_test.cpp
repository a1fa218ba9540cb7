#include "rtl/RT_ServerImplementation_FormComponent.h"

#include "platform/gdi/Surface.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclMessages.h"
#include "rtl/RT_ServerImplementation_Views.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTestClient;

constexpr LRESULT HostDialogCode = 0x2A5;

// A form of the host: hands the dialog keys it does not use to the window holding it, as the
// host's forms do, and answers WM_GETDLGCODE with its own code.
class THostForm : public TForm {
public:
    explicit THostForm(TComponent* owner) : TForm(owner, TNew{}) {}
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == CM_DIALOGKEY && Message.WParam == VK_TAB && HandleAllocated() && GetParent(Handle())) {
            Message.Result = SendMessage(GetParent(Handle()), CM_DIALOGKEY, Message.WParam, Message.LParam);
            return;
        }
        if (Message.Msg == WM_GETDLGCODE) {
            Message.Result = HostDialogCode;
            return;
        }
        TForm::Dispatch(Message);
    }
};

// The host's wrapper of that form, recording what the component asks of it.
class TRecordingForm : public TExternalForm {
public:
    using TExternalForm::TExternalForm;
    HRESULT Detach() override {
        Calls.push_back("Detach");
        return TExternalForm::Detach();
    }
    HRESULT SetHolder(IExternalFormHolder* Holder) override {
        Calls.push_back(Holder ? "SetHolder" : "SetHolder nil");
        return TExternalForm::SetHolder(Holder);
    }
    HRESULT FocusFirstControl() override {
        Calls.push_back("FocusFirstControl");
        return TExternalForm::FocusFirstControl();
    }
    std::vector<std::string> Calls;
};

class TDialog : public TServerDialog {
public:
    explicit TDialog(TComponent* owner) : TServerDialog(owner, TNew{}) {}
};

class FormComponent : public velmora::vcl::test::VclTest {
protected:
    FormComponent() {
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
        Dialog = Create<TDialog>(nullptr);
        Dialog->SetBounds(0, 0, 400, 300);
        Dialog->SetColor(clRed);
        Before = AddEdit(Dialog, 10);
        Component = Create<TExternalFormComponent>(Dialog);
        Component->SetBounds(10, 40, 300, 150);
        Component->SetColor(clBlue);
        Component->SetParent(Dialog);
        After = AddEdit(Dialog, 200);
        Dialog->Show();

        Held = Create<THostForm>(nullptr);
        Held->SetCaption("Preview");
        Held->SetBounds(0, 0, 300, 150);
        HeldFirst = AddEdit(Held, 10);
        AddEdit(Held, 40);
        Wrapper = MakeInterfaced<TRecordingForm>(Held, true);
        Pump();
    }
    ~FormComponent() override {
        Dialog->Free();  // the component lets the held form go
        Wrapper = nullptr;
        SetClient(nullptr);
    }
    static TEdit* AddEdit(TWinControl* parent, int top) {
        auto* edit = Create<TEdit>(parent);
        edit->SetBounds(10, top, 100, 21);
        edit->SetParent(parent);
        return edit;
    }
    TWinControl* Focused() { return FindControl(GetFocus()); }

    ComPtr<TTestClient> Client;
    TDialog* Dialog = nullptr;
    TEdit* Before = nullptr;
    TEdit* After = nullptr;
    TExternalFormComponent* Component = nullptr;
    THostForm* Held = nullptr;
    TEdit* HeldFirst = nullptr;
    ComPtr<TRecordingForm> Wrapper;
};

TEST_F(FormComponent, HoldingAFormTakesItsCaptionPutsItInTheWindowAndTheSameFormTwiceDoesNothing) {
    Component->SetExternalForm(Wrapper.Get());
    Pump();
    EXPECT_EQ("Preview", Component->Caption());
    ASSERT_TRUE(Held->HandleAllocated());
    EXPECT_EQ(Component->Handle(), GetParent(Held->Handle()));
    EXPECT_EQ((RECT{0, 0, 300, 150}), Held->BoundsRect());
    // The component's new window detached the form (it had none yet) before it became the holder.
    const std::vector<std::string> once = Wrapper->Calls;
    EXPECT_EQ((std::vector<std::string>{"Detach", "SetHolder"}), once);
    EXPECT_EQ(1, Component->TabOrder());
    Component->SetExternalForm(Wrapper.Get());
    EXPECT_EQ(once, Wrapper->Calls);

    Component->SetBounds(10, 40, 250, 100);
    EXPECT_EQ((RECT{0, 0, 250, 100}), Held->BoundsRect());
}

TEST_F(FormComponent, TabMovesIntoTheHeldFormAndOnAndBackInTheDialogButAltTabDoesNot) {
    Component->SetExternalForm(Wrapper.Get());
    Pump();
    Before->SetFocus();
    Key(VK_TAB);
    EXPECT_EQ(HeldFirst, Focused());
    EXPECT_EQ("FocusFirstControl", Wrapper->Calls.back());

    Key(VK_TAB);  // inside the held form: on in the dialog
    EXPECT_EQ(After, Focused());

    HeldFirst->SetFocus();
    Key(VK_TAB, true);  // and back
    EXPECT_EQ(Before, Focused());

    // With Alt down the component does not pass the key on: the dialog is not asked.
    HeldFirst->SetFocus();
    velmora::win::PostKey(VK_MENU, true);
    Pump();
    EXPECT_EQ(0, Component->Perform(CM_DIALOGKEY, VK_TAB, 0));
    velmora::win::PostKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(HeldFirst, Focused());
    EXPECT_FALSE(Component->Forwarding());
}

TEST_F(FormComponent, GetDlgCodeIsTheHeldFormsAndWithoutOneTheDefault) {
    const LRESULT alone = Component->Perform(WM_GETDLGCODE, 0, 0);
    EXPECT_NE(HostDialogCode, alone);
    Component->SetExternalForm(Wrapper.Get());
    EXPECT_EQ(HostDialogCode, Component->Perform(WM_GETDLGCODE, 0, 0));
}

// Transparent, the component erases with its parent's background (red) instead of its own (blue).
TEST_F(FormComponent, TheTransparentMessageShowsTheParentsBackground) {
    HBITMAP bitmap = velmora::gdi::CreateSurfaceBitmap(40, 20);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Component->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(dc, 5, 5));

    EXPECT_EQ(1, Component->Perform(CM_SETTRANSPARENT, 1, 0));
    EXPECT_TRUE(Component->Transparent());
    Component->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 5, 5));

    EXPECT_EQ(1, Component->Perform(CM_SETTRANSPARENT, 0, 0));
    EXPECT_FALSE(Component->Transparent());
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(FormComponent, TheHolderAnswersItsWindowAndSetsTheDialogHandle) {
    auto* loose = Create<TExternalFormComponent>(nullptr);
    HWND handle = reinterpret_cast<HWND>(1);
    EXPECT_EQ(S_OK, loose->GetHandle(&handle));
    EXPECT_EQ(nullptr, handle);
    loose->Free();
    EXPECT_EQ(S_OK, Component->GetHandle(&handle));
    EXPECT_EQ(Component->Handle(), handle);
    EXPECT_EQ(S_OK, Component->SetDialogHandle(Held->Handle()));
    EXPECT_EQ(Held->Handle(), Application()->DialogHandle());
    Component->SetDialogHandle(nullptr);
}

TEST_F(FormComponent, DestroyingTheComponentHidesDetachesAndLetsTheFormGo) {
    Component->SetExternalForm(Wrapper.Get());
    Pump();
    Wrapper->Calls.clear();
    Component->Free();
    EXPECT_EQ((std::vector<std::string>{"Detach", "SetHolder nil"}), Wrapper->Calls);
    EXPECT_FALSE(Held->Visible());
    EXPECT_FALSE(Held->HandleAllocated());
}

// An edit that counts the dialog keys it is asked about.
class TCountingEdit : public TEdit {
public:
    using TEdit::TEdit;
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == CM_DIALOGKEY) ++Asked;
        TEdit::Dispatch(Message);
    }
    int Asked = 0;
};

// Ctrl+Tab, which the dialog leaves to its controls, reaches each control once however many
// holders pass Tab back to the dialog: handed round again by each, it went through every order of
// the holders (here 1 + 4 + 4*3 + 4*3*2 + 4*3*2*1 times; with a dozen, for good).
TEST_F(FormComponent, CtrlTabAsksEachControlOnceWhateverTheHoldersPassBack) {
    Component->SetExternalForm(Wrapper.Get());
    for (int top = 200; top <= 240; top += 20) {
        auto* holder = Create<TExternalFormComponent>(Dialog);
        holder->SetBounds(320, top, 40, 15);
        holder->SetParent(Dialog);
    }
    auto* counting = Create<TCountingEdit>(Dialog);
    counting->SetBounds(10, 260, 100, 21);
    counting->SetParent(Dialog);
    Pump();
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Ctrl+Shift+Tab" : "Ctrl+Tab");
        Before->SetFocus();
        counting->Asked = 0;
        velmora::win::PostKey(VK_CONTROL, true);
        Key(VK_TAB, shift);
        velmora::win::PostKey(VK_CONTROL, false);
        Pump();
        EXPECT_EQ(1, counting->Asked);
        EXPECT_EQ(Before, Focused());
        EXPECT_FALSE(Component->Forwarding());
    }
    // A plain Tab still goes round through the holder into the held form.
    Before->SetFocus();
    Key(VK_TAB);
    EXPECT_EQ(HeldFirst, Focused());
}

}  // namespace
