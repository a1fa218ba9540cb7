#include "platform/backend/ScriptDriver.h"

#include "platform/backend/HeadlessPresenter.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <vector>

namespace {

using namespace velmora;
using namespace velmora::backend;
using namespace velmora::vcl::test;

const TFormFileRegistrar NameFile("Form_ScriptedName.dfm", R"(object ScriptedNameDialog: TScriptedNameDialog
  BorderStyle = bsDialog
  Caption = 'Name'
  ClientHeight = 70
  ClientWidth = 200
  object Edit_Name: TEdit
    Left = 8
    Top = 8
    Width = 180
    TabOrder = 0
  end
  object Button_OK: TButton
    Left = 8
    Top = 40
    Caption = 'OK'
    ModalResult = mrOk
    TabOrder = 1
  end
end
)");

const TFormFileRegistrar WindowFile("Form_ScriptedWindow.dfm", R"(object ScriptedWindow: TScriptedWindow
  Left = 10
  Top = 10
  BorderStyle = bsSingle
  Caption = 'Window'
  ClientHeight = 120
  ClientWidth = 240
  object Button_Name: TButton
    Left = 8
    Top = 8
    Caption = 'Name'
    OnClick = NameClick
  end
  object Label_Result: TLabel
    Left = 8
    Top = 40
    Caption = '-'
  end
  object Panel_Menu: TPanel
    Left = 8
    Top = 60
    Width = 100
    Height = 40
    PopupMenu = Menu
  end
  object Menu: TPopupMenu
    object Item_Chosen: TMenuItem
      Caption = 'Chosen'
      OnClick = ChosenClick
    end
  end
end
)");

class TScriptedNameDialog : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TScriptedNameDialog::Class = ClassInfoOf<TScriptedNameDialog>("TScriptedNameDialog", &TForm::Class);

class TScriptedWindow : public TForm {
public:
    explicit TScriptedWindow(TComponent* owner) : TForm(owner) {
        PublishMethod("NameClick", TNotifyEvent([this](TObject*) {
            TScriptedNameDialog* dialog = Create<TScriptedNameDialog>(nullptr);
            const TModalResult result = dialog->ShowModal();
            Find<TLabel>("Label_Result")->SetCaption(dialog->Find<TEdit>("Edit_Name")->Text() + "/" + std::to_string(result));
            dialog->Free();
        }));
        PublishMethod("ChosenClick", TNotifyEvent([this](TObject*) { Find<TLabel>("Label_Result")->SetCaption("chosen"); }));
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TScriptedWindow::Class = ClassInfoOf<TScriptedWindow>("TScriptedWindow", &TForm::Class);

// Time as in front of a window: not virtual, so nothing counts on a script to move it; its waits
// return at once, so that the test never sleeps.
class TPeoplesClock : public win::TVirtualClock {
public:
    bool IsVirtual() const override { return false; }
};

// The lines of a script, run as a host runs them: presenter commands one by one.
class TRefusingObserver : public TModalObserver {
public:
    bool ModalStarted(TCustomForm&) override { return false; }
    bool ModalStep(TCustomForm&) override { return false; }
};

class TLines : public TScriptHost {
public:
    explicit TLines(std::vector<std::string> lines) : FLines(std::move(lines)) {}
    bool RunNextLine() override {
        if (!FError.empty() || FNext >= FLines.size()) return false;
        const std::string& line = FLines[FNext++];
        std::vector<std::string> words;
        std::string error;
        if (SplitScriptWords(line, words, error) && ExecutePresenterCommand(words, error)) return true;
        FError = line + ": " + error;
        return false;
    }
    // Every line while a scripted run lasts.
    std::string RunAll() {
        {
            TScriptedRun run(*this);
            while (RunNextLine()) {
            }
            if (FError.empty() && !PresenterFailure().empty()) FError = PresenterFailure();
        }
        return FError;
    }

private:
    std::vector<std::string> FLines;
    size_t FNext = 0;
    std::string FError;
};

class ScriptedRunTest : public VclTest {
protected:
    ScriptedRunTest() : FScope(FPeoplesClock) {
        FWindow = Create<TScriptedWindow>(nullptr);
        FWindow->Show();
        Pump();
    }
    ~ScriptedRunTest() override { FWindow->Free(); }
    std::string Result() { return FWindow->Find<TLabel>("Label_Result")->Caption(); }

    TPeoplesClock FPeoplesClock;
    win::TClockScope FScope;
    TScriptedWindow* FWindow = nullptr;
};

// In front of a window the clock is not virtual: the menus and modal forms a script opens still
// take the script's next lines instead of waiting for a person.
TEST_F(ScriptedRunTest, OnAClockThatIsNotVirtualTheScriptDrivesItsMenusAndModalForms) {
    ASSERT_FALSE(win::Clock().IsVirtual());
    const uint64_t before = win::TickCountMs();
    EXPECT_EQ("", TLines({"expect-menu", "rclick Panel_Menu", "select menu Chosen"}).RunAll());
    EXPECT_EQ("chosen", Result());
    EXPECT_EQ("", TLines({"expect-modal TScriptedNameDialog", "click Button_Name", "type Edit_Name Widget",
                          "click ScriptedNameDialog.Button_OK"})
                      .RunAll());
    EXPECT_EQ("Widget/1", Result());
    // An unannounced menu fails the script at once rather than wait.
    EXPECT_EQ("rclick Panel_Menu: unexpected popup menu Menu", TLines({"rclick Panel_Menu"}).RunAll());
    EXPECT_EQ(before, win::TickCountMs());
}

// Once the script has ended, modal runs are no longer the script's: the observer before it is back.
TEST_F(ScriptedRunTest, TheObserverBeforeTheRunIsBackAfterIt) {
    TRefusingObserver before;
    SetModalObserver(&before);
    {
        TLines lines({"expect-menu"});
        TScriptedRun run(lines);
        EXPECT_EQ(&ScriptDriver(), ModalObserver());
        EXPECT_TRUE(lines.RunNextLine());
        EXPECT_EQ(1u, ScriptDriver().PendingExpectations());
    }
    EXPECT_EQ(&before, ModalObserver());
    EXPECT_EQ(0u, ScriptDriver().PendingExpectations());
    SetModalObserver(nullptr);
}

}  // namespace
