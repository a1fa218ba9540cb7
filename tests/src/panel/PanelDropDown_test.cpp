// The panel's drop-down window with real input: it holds its content while open and gives it back
// where it was with the focus, it stays over its owner's window, and a press outside it, Esc or
// another window's activation closes it while a press inside it or on its opener does not.
#include "src/panel/PanelDropDown.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/WinUser.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace velmora;

class PanelDropDownTest : public vcl::test::VclTest {
protected:
    PanelDropDownTest() {
        Owner = Create<TForm>(nullptr, TCustomForm::TNew{});
        Owner->SetBounds(100, 100, 400, 300);
        Opener = Create<TButton>(Owner);
        Opener->SetParent(Owner);
        Opener->SetBounds(10, 10, 80, 24);
        Edit = Create<TEdit>(Owner);
        Edit->SetParent(Owner);
        Edit->SetBounds(10, 200, 120, 21);
        Content = Create<TPanel>(Owner);
        Content->SetParent(Owner);
        Content->SetBounds(20, 150, 160, 60);
        Content->SetVisible(false);
        Check = Create<TCheckBox>(Owner);
        Check->SetParent(Content);
        Check->SetBounds(8, 8, 140, 17);
        Check->SetChecked(true);
        Owner->Show();
        Pump();
        Edit->SetFocus();
        Pump();
        DropDown = Create<TPanelDropDown>(Owner);
    }
    ~PanelDropDownTest() override { Owner->Free(); }
    RECT OpenerRect() {
        const POINT topLeft = Opener->ClientToScreen(POINT{0, 0});
        return RECT{topLeft.x, topLeft.y, topLeft.x + Opener->Width(), topLeft.y + Opener->Height()};
    }
    void Open() {
        const RECT anchor = OpenerRect();
        DropDown->DropDown(Content, POINT{anchor.left, anchor.bottom}, anchor);
        Pump();
    }
    void ExpectHome() {
        EXPECT_FALSE(DropDown->DroppedDown());
        EXPECT_FALSE(DropDown->Visible());
        EXPECT_EQ(Owner, Content->Parent());
        EXPECT_FALSE(Content->Visible());
        EXPECT_EQ((std::vector<int>{20, 150, 160, 60}),
                  (std::vector<int>{Content->Left(), Content->Top(), Content->Width(), Content->Height()}));
    }

    TForm* Owner = nullptr;
    TButton* Opener = nullptr;
    TEdit* Edit = nullptr;
    TPanel* Content = nullptr;
    TCheckBox* Check = nullptr;
    TPanelDropDown* DropDown = nullptr;
};

TEST_F(PanelDropDownTest, ItHoldsItsContentUnderTheOpenerAsABorderlessWindowOverItsOwner) {
    Open();
    ASSERT_TRUE(DropDown->DroppedDown());
    EXPECT_EQ(DropDown, Content->Parent());
    EXPECT_TRUE(Content->Visible());
    RECT window{};
    GetWindowRect(DropDown->Handle(), &window);
    const RECT anchor = OpenerRect();
    EXPECT_EQ((std::vector<LONG>{anchor.left, anchor.bottom, anchor.left + 160, anchor.bottom + 60}),
              (std::vector<LONG>{window.left, window.top, window.right, window.bottom}));
    const LONG style = GetWindowLongW(DropDown->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER));
    EXPECT_EQ(Owner->Handle(), GetWindow(DropDown->Handle(), GW_OWNER));
    // A click inside toggles the check box and keeps it open.
    Click(Check);
    EXPECT_FALSE(Check->Checked());
    EXPECT_TRUE(DropDown->DroppedDown());
    EXPECT_EQ(Check->Handle(), GetFocus());
    // Closed, the focus is back where it was.
    Key(VK_ESCAPE);
    EXPECT_FALSE(DropDown->DroppedDown());
    EXPECT_EQ(Edit->Handle(), GetFocus());
}

TEST_F(PanelDropDownTest, APressOutsideOrEscClosesItAndGivesTheContentBackButAPressOnItsOpenerDoesNot) {
    const struct {
        const char* Name;
        std::function<void()> Act;
        bool Closes;
    } cases[] = {
        {"a click on the form", [this] { ClickAt(Owner->ClientToScreen(POINT{300, 250})); }, true},
        {"a click on another control", [this] { Click(Edit); }, true},
        {"Esc", [this] { Key(VK_ESCAPE); }, true},
        {"a click on the opener", [this] { Click(Opener); }, false},
        {"another key", [this] { Key('A'); }, false},
        {"another window's activation",
         [this] {
             win::PostMouseMove(Owner->ClientToScreen(POINT{300, 250}));
             Pump();
             SetActiveWindow(Owner->Handle());
             Pump();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        ASSERT_TRUE(DropDown->DroppedDown());
        c.Act();
        if (c.Closes) {
            ExpectHome();
        } else {
            EXPECT_TRUE(DropDown->DroppedDown());
            DropDown->CloseUp();
            ExpectHome();
        }
    }
    // Esc that closed it reached nobody else; with it closed, Esc is the focused control's again.
    int escapes = 0;
    Edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { escapes += key == VK_ESCAPE; };
    Edit->SetFocus();
    Pump();
    Open();
    Key(VK_ESCAPE);
    EXPECT_EQ(0, escapes);
    Key(VK_ESCAPE);
    EXPECT_EQ(1, escapes);
}

// A modal form that opens from a timer while the drop-down is open (the pointer still on the
// opener that opened it, or in the drop-down) takes over: the drop-down closes as on Esc before
// the form's first key, the form's first Esc closes the form, and the next Esc is the focused
// control's.
TEST_F(PanelDropDownTest, AModalFormThatOpensWhileItIsOpenClosesItAndGetsItsFirstEsc) {
    TForm* box = Create<TForm>(Owner, TCustomForm::TNew{});
    box->SetBounds(150, 150, 200, 100);
    auto* cancel = Create<TButton>(box);
    cancel->SetParent(box);
    // Esc clicks it: a run the observer ends for want of steps would answer mrCancel instead.
    cancel->SetCancel(true);
    cancel->SetModalResult(mrAbort);
    Opener->OnClick = [this](TObject*) { Open(); };
    int escapes = 0;
    Edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { escapes += key == VK_ESCAPE; };
    vcl::test::TStepObserver steps;
    SetModalObserver(&steps);
    const struct {
        const char* Name;
        std::function<POINT()> Pointer;
    } cases[] = {
        {"the pointer on the opener", [this] { return Centre(Opener); }},
        {"the pointer in the drop-down", [this] { return Centre(Check); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Edit->SetFocus();
        Pump();
        escapes = 0;
        Click(Opener);
        ASSERT_TRUE(DropDown->DroppedDown());
        win::PostMouseMove(c.Pointer());
        Pump();
        bool openInside = true;
        steps.Steps.push_back([&] {
            openInside = DropDown->DroppedDown();
            Key(VK_ESCAPE);
        });
        static TModalResult shown = mrNone;
        static TForm* modal = nullptr;
        modal = box;
        SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            shown = modal->ShowModal();
        });
        FClock.Advance(10);
        Pump();
        EXPECT_TRUE(steps.Steps.empty()) << "the form opened";
        EXPECT_FALSE(openInside) << "the drop-down closed when the form took over";
        EXPECT_EQ(mrAbort, shown) << "the form's first Esc closed it";
        ExpectHome();
        EXPECT_EQ(0, escapes);
        Edit->SetFocus();
        Pump();
        Key(VK_ESCAPE);
        EXPECT_EQ(1, escapes) << "no hook is left to take the next Esc";
    }
    SetModalObserver(nullptr);
}

TEST_F(PanelDropDownTest, DestroyingItWhileOpenGivesTheContentBack) {
    Open();
    DropDown->Free();
    DropDown = nullptr;
    EXPECT_EQ(Owner, Content->Parent());
    EXPECT_FALSE(Content->Visible());
    // No hook of it is left behind: Esc reaches the focused control.
    int escapes = 0;
    Edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { escapes += key == VK_ESCAPE; };
    Click(Edit);
    Key(VK_ESCAPE);
    EXPECT_EQ(1, escapes);
}

}  // namespace
