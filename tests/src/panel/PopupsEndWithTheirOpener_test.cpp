// Every popup and hint that the panel's windows open ends with what opened it: the help popup (F1's
// and "?"'s), the panel's drop-down (the supplier options), a combo box's list (the workspace and
// currency boxes; also shown while the focus stays elsewhere, so that no loss of the focus closes
// it), a tree list's in-place drop-down, the application's hint and the tabs' link
// hint, shown or still waiting for its delay. Their opener sits in Home, a panel of Owner as the
// docked panel sits in the host's window. When Home is hidden, moved to another form (undocked) or
// destroyed, or a modal box opens, each row's popup showed first and is gone after: no window of it
// is on the screen, a waiting hint never shows, and the next key reaches the focused control (the
// box's first Escape closes the box). The help popup, the drop-down and the waiting link hint
// outlived a hidden or undocked opener (the help popup then ate the next key), and a link hint
// whose delay ran while a modal box opened showed over the box. Without the combo box's list
// watched as a popup, the list shown with the focus elsewhere outlives a hidden Home.
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListEdit.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/WinHelp.h"
#include "rtl/xp/XPCombo.h"
#include "src/panel/PanelDropDown.h"
#include "src/panel/RT_HintManager.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace velmora;

class PopupOpenerTest : public vcl::test::VclTest {
protected:
    PopupOpenerTest() {
        Owner = Create<TForm>(nullptr, TCustomForm::TNew{});
        Owner->SetBounds(100, 100, 500, 400);
        Edit = Create<TEdit>(Owner);
        Edit->SetParent(Owner);
        Edit->SetBounds(10, 340, 120, 21);
        Edit->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { EditHeard += key == VK_ESCAPE ? "Escape " : "key "; };
        Other = Create<TForm>(nullptr, TCustomForm::TNew{});
        Other->SetBounds(650, 100, 300, 300);
        Box = Create<TForm>(Owner, TCustomForm::TNew{});
        Box->SetBounds(300, 500, 200, 100);
        auto* cancel = Create<TButton>(Box);
        cancel->SetParent(Box);
        // Escape clicks it: a run the observer ends for want of steps would answer mrCancel instead.
        cancel->SetCancel(true);
        cancel->SetModalResult(mrAbort);
        Owner->Show();
        Other->Show();
        Pump();
    }
    ~PopupOpenerTest() override {
        delete Hint;
        Other->Free();
        Owner->Free();
    }

    // Home and what it holds: the openers of every popup.
    void BuildHome() {
        Home = Create<TPanel>(Owner);
        Home->SetParent(Owner);
        Home->SetBounds(10, 10, 460, 320);
        Combo = Create<TXPComboBox>(Home);
        Combo->SetParent(Home);
        Combo->SetBounds(10, 10, 150, 21);
        for (const char* item : {"Alpha", "Beta", "Gamma"}) Combo->GetItems().Add(item);
        Opener = Create<TButton>(Home);
        Opener->SetParent(Home);
        Opener->SetBounds(200, 10, 80, 24);
        Opener->SetHint("Supplier preferences");
        Opener->SetShowHint(true);
        Content = Create<TPanel>(Home);
        Content->SetParent(Home);
        Content->SetBounds(200, 40, 160, 60);
        Content->SetVisible(false);
        Tree = new TdxTreeList(Home);
        Tree->SetParent(Home);
        Tree->SetBounds(10, 120, 400, 150);
        auto* currency = static_cast<TdxTreeListImageColumn*>(Tree->CreateColumn(TdxTreeListImageColumn::Class));
        currency->SetWidth(120);
        for (const char* code : {"USD", "EUR", "GBP"}) {
            currency->Values()->Add(code);
            currency->ImageIndexes()->Add("-1");
            currency->Descriptions()->Add(code);
        }
        Tree->SetOptions(TdxTreeListOptions{aoEditing, aoImmediateEditor});
        Tree->Add()->SetStrings(0, "USD");
        DropDown = Create<TPanelDropDown>(Owner);
        delete Hint;
        Hint = new TGoldenHintForm(nullptr);
        Hint->SetDelay(400);
        Hint->SetOpener(Home);
        Pump();
        Edit->SetFocus();
        Pump();
        EditHeard.clear();
    }
    void FreeHome() {
        if (DropDown) DropDown->Free();
        DropDown = nullptr;
        if (Home) Home->Free();
        Home = nullptr;
    }

    struct Popup {
        const char* Name;
        std::function<void()> Open;
        // Whether it shows (a waiting hint: whether its showing is pending).
        std::function<bool()> Shows;
        // Whether anything of it is on the screen, or will be once its delay runs out.
        std::function<bool()> Left;
    };

    TForm* Owner = nullptr;
    TForm* Other = nullptr;
    TForm* Box = nullptr;
    TEdit* Edit = nullptr;
    TPanel* Home = nullptr;
    TXPComboBox* Combo = nullptr;
    TButton* Opener = nullptr;
    TPanel* Content = nullptr;
    TdxTreeList* Tree = nullptr;
    TPanelDropDown* DropDown = nullptr;
    TGoldenHintForm* Hint = nullptr;
    std::string EditHeard;
};

bool Showing(HWND hwnd) { return hwnd && IsWindow(hwnd) && IsWindowVisible(hwnd); }

TEST_F(PopupOpenerTest, EveryPopupAndHintEndsWithItsOpenerAndWhenAModalBoxOpens) {
    HWND helpOwner = nullptr;
    auto treeEdit = [this]() -> TdxInplaceDropDownEdit* {
        return Tree ? dynamic_cast<TdxInplaceDropDownEdit*>(Tree->InplaceEditor()) : nullptr;
    };
    const Popup popups[] = {
        {"the help popup",
         [&] {
             helpOwner = Home->Handle();
             WinHelp(helpOwner, "x.hlp", HELP_SETPOPUP_POS, ULONG_PTR(150 | (150 << 16)));
             WinHelp(helpOwner, "x.hlp", HELP_CONTEXTPOPUP, 1);
         },
         [] { return Showing(win::WinHelpPopup()); }, [] { return win::WinHelpPopup() != nullptr; }},
        {"the panel's drop-down",
         [this] {
             const POINT at = Opener->ClientToScreen(POINT{0, Opener->Height()});
             const POINT corner = Opener->ClientToScreen(POINT{0, 0});
             DropDown->DropDown(Content, at, RECT{corner.x, corner.y, corner.x + Opener->Width(), at.y});
         },
         [this] { return DropDown && DropDown->DroppedDown() && Showing(DropDown->Handle()); },
         [this] { return DropDown && (DropDown->DroppedDown() || Showing(DropDown->Handle())); }},
        {"a combo box's list", [this] { Combo->SetDroppedDown(true); },
         [] { return CurrentDropDownList() && Showing(CurrentDropDownList()->Handle()); },
         [] { return CurrentDropDownList() != nullptr; }},
        // A list shown while its combo box cannot take the focus, which stays in the edit: no loss of
        // the focus closes it, only the end of what it was opened for.
        {"a combo box's list with the focus elsewhere",
         [this] {
             Home->SetEnabled(false);
             Combo->SetDroppedDown(true);
         },
         [this] { return CurrentDropDownList() && Showing(CurrentDropDownList()->Handle()) && Edit->Focused(); },
         [] { return CurrentDropDownList() != nullptr; }},
        {"a tree list's in-place drop-down",
         [&] {
             Tree->SetFocus();
             Tree->SetFocusedNode(Tree->VisibleRow(0));
             Tree->SetFocusedColumn(0);
             Tree->ShowEditor();
             if (TdxInplaceDropDownEdit* edit = treeEdit()) edit->DropDown();
         },
         [&] { return treeEdit() && treeEdit()->DroppedDown() && Showing(treeEdit()->List()->Handle()); },
         [&] { return treeEdit() && (treeEdit()->DroppedDown() || Showing(treeEdit()->List()->Handle())); }},
        {"the application's hint",
         [this] {
             win::PostMouseMove(Centre(Opener));
             Pump();
             FClock.Advance(Application()->HintPause);
             Pump();
         },
         [] { return Application()->HintWindow() && Showing(Application()->HintWindow()->Handle()); },
         [] { return Application()->HintWindow() && Showing(Application()->HintWindow()->Handle()); }},
        {"the link hint",
         [this] {
             Hint->ShowHint(Home->ClientToScreen(POINT{50, 150}), "Open the quote", false);
             FClock.Advance(400);
             Pump();
         },
         [this] { return Hint->HandleAllocated() && Showing(Hint->Handle()); },
         [this] { return Hint->Waiting() || (Hint->HandleAllocated() && Showing(Hint->Handle())); }},
        {"the link hint during its delay",
         [this] {
             Hint->ShowHint(Home->ClientToScreen(POINT{50, 150}), "Open the quote", false);
             FClock.Advance(100);
             Pump();
         },
         [this] { return Hint->Waiting() && !Showing(Hint->Handle()); },
         [this] { return Hint->Waiting() || (Hint->HandleAllocated() && Showing(Hint->Handle())); }},
    };
    vcl::test::TStepObserver steps;
    SetModalObserver(&steps);
    const struct Event {
        const char* Name;
        std::function<void()> Happen;
    } events[] = {
        {"its opener hidden", [this] { Home->SetVisible(false); }},
        {"its opener undocked", [this] { Home->SetParent(Other); }},
        {"its opener destroyed",
         [this] {
             Home->Free();
             Home = nullptr;
             Combo = nullptr;
             Tree = nullptr;
             Opener = nullptr;
             Content = nullptr;
         }},
        {"a modal box opens", [] {}},
    };
    for (const Event& event : events)
        for (const Popup& popup : popups) {
            SCOPED_TRACE(std::string(popup.Name) + ", " + event.Name);
            BuildHome();
            popup.Open();
            Pump();
            ASSERT_TRUE(popup.Shows()) << "it showed first";
            const bool modal = std::string(event.Name) == "a modal box opens";
            bool leftInBox = true;
            TModalResult shown = mrNone;
            if (modal) {
                steps.Steps.push_back([&] {
                    // A waiting hint's delay runs out behind the box.
                    FClock.Advance(1000);
                    Pump();
                    leftInBox = popup.Left();
                    Key(VK_ESCAPE);
                });
                static TForm* box = nullptr;
                static TModalResult* result = nullptr;
                box = Box;
                result = &shown;
                SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
                    KillTimer(nullptr, id);
                    *result = box->ShowModal();
                });
                FClock.Advance(10);
                Pump();
                EXPECT_TRUE(steps.Steps.empty()) << "the box opened";
                EXPECT_FALSE(leftInBox) << "gone while the box is up";
                EXPECT_EQ(mrAbort, shown) << "the box's first Escape closed it";
            } else {
                event.Happen();
                Pump();
                EXPECT_FALSE(popup.Left()) << "gone with its opener";
                FClock.Advance(1000);
                Pump();
                EXPECT_FALSE(popup.Left()) << "and it stays gone";
            }
            Edit->SetFocus();
            Pump();
            EditHeard.clear();
            Key('A');
            EXPECT_EQ("key ", EditHeard) << "the next key reaches the focused control";
            if (win::WinHelpPopup()) WinHelp(helpOwner, "x.hlp", HELP_QUIT, 0);
            Hint->HideHint();
            Application()->CancelHint();
            FreeHome();
            Pump();
        }
    SetModalObserver(nullptr);
}

}  // namespace
