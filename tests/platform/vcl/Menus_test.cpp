#include "platform/vcl/Menus.h"

#include "platform/vcl/ExtCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// A popup menu shown for a panel on a form, with one item; what the panel hears of the menu and
// when the item's click runs, in order.
class PopupMenuTest : public VclTest {
protected:
    PopupMenuTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBounds(0, 0, 300, 200);
        FPanel = new TPanel(FForm);
        FPanel->SetParent(FForm);
        FPanel->SetBounds(10, 10, 100, 50);
        FPanel->WindowProc = [this](TMessage& m) {
            if (m.Msg == WM_EXITMENULOOP) FHeard.push_back("menu loop ends (" + std::to_string(m.WParam) + ")");
            FPanel->WndProc(m);
        };
        FMenu = new TPopupMenu(FForm);
        auto* item = new TMenuItem(FForm);
        item->SetCaption("Item");
        item->OnClick = [this](TObject*) { FHeard.push_back("click"); };
        FMenu->Items()->Add(item);
        FForm->Show();
        Pump();
        SetModalObserver(&FSteps);
    }
    ~PopupMenuTest() override {
        SetModalObserver(nullptr);
        FForm->Free();
    }
    // Shows the menu, chooses its item or closes it unchosen.
    void ShowMenu(bool choose) {
        FSteps.Steps.push_back([choose] {
            if (choose) vcl::ChooseMenuItem("Item");
            else vcl::DismissActiveMenu();
        });
        FMenu->Popup(100, 100);
    }

    TForm* FForm = nullptr;
    TPanel* FPanel = nullptr;
    TPopupMenu* FMenu = nullptr;
    TStepObserver FSteps;
    std::vector<std::string> FHeard;
};

// The control the menu shows for hears that the menu loop ended (a popup menu's: wParam TRUE)
// before the chosen item's click runs, so whatever it shows pressed for the menu is released
// by then; a menu closed unchosen tells it too.
TEST_F(PopupMenuTest, ItsPopupComponentHearsTheMenuCloseBeforeTheChosenItemsClick) {
    FMenu->SetPopupComponent(FPanel);
    ShowMenu(true);
    EXPECT_EQ((std::vector<std::string>{"menu loop ends (1)", "click"}), FHeard);
    FHeard.clear();
    ShowMenu(false);
    EXPECT_EQ(std::vector<std::string>{"menu loop ends (1)"}, FHeard);
}

// A popup component that is freed is forgotten: the menu shows for nothing then, its item still
// clicks.
TEST_F(PopupMenuTest, AFreedPopupComponentIsForgotten) {
    FMenu->SetPopupComponent(FPanel);
    FPanel->Free();
    FPanel = nullptr;
    EXPECT_EQ(nullptr, FMenu->PopupComponent());
    ShowMenu(true);
    EXPECT_EQ(std::vector<std::string>{"click"}, FHeard);
}

}  // namespace
