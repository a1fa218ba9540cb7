/*
 * Checks the life of a form: reading its layout from text, keyboard and focus handling, modal
 * runs, dragging by the caption, closing and freeing, and what the application does with errors
 * and help requests. Most dialog tests use one small name dialog whose layout is registered here
 * as text. A modal run or a caption drag does not return until it ends, so a test first queues
 * steps in an observer, sets that observer, and only then starts the run, whose loop takes the
 * steps in order. The clock is virtual and reads 1000 at the start, so an unchanged tick count
 * proves that nothing waited on time.
 */
#include "platform/vcl/Forms.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/PumpStep.h"
#include "platform/win/WinHelp.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// Label_Name refers to Edit_Name before that component appears, so the link can be made only once
// the later object has been read. One ModalResult is written as a number and the other as a name,
// and the reader has to take both.
constexpr const char* NameDialogText = R"(object NameDialog: TNameDialog
  Left = 200
  Top = 120
  BorderStyle = bsDialog
  Caption = 'Enter a name'
  ClientHeight = 90
  ClientWidth = 260
  Position = poDesigned
  object Label_Name: TLabel
    Left = 8
    Top = 12
    Caption = '&Name:'
    FocusControl = Edit_Name
  end
  object Edit_Name: TEdit
    Left = 60
    Top = 8
    Width = 190
    TabOrder = 0
    OnChange = EditNameChange
  end
  object Edit_Note: TEdit
    Left = 60
    Top = 34
    Width = 190
    TabOrder = 1
  end
  object Button_OK: TButton
    Left = 96
    Top = 60
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 2
  end
  object Button_Cancel: TButton
    Left = 176
    Top = 60
    Caption = 'Cancel'
    Cancel = True
    ModalResult = mrCancel
    TabOrder = 3
  end
end
)";

// A static object, so the text is registered before any test creates the dialog that needs it.
const TFormFileRegistrar NameDialogFile("Form_NameDialog.dfm", NameDialogText);

class TNameDialog : public TForm {
public:
    explicit TNameDialog(TComponent* owner) : TForm(owner) {
        // The layout's OnChange = EditNameChange is bound to this handler by its published name.
        // The two spellings must match, as the compiler cannot check them.
        PublishMethod("EditNameChange", TNotifyEvent([this](TObject*) { ++Changes; }));
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Hides the component's own Name() on this class: dialog->Name() is the edit, while
    // FindControl(...)->Name() in the tab order test is the component's name as text.
    TEdit* Name() const { return Find<TEdit>("Edit_Name"); }
    TEdit* Note() const { return Find<TEdit>("Edit_Note"); }
    TButton* OK() const { return Find<TButton>("Button_OK"); }
    int Changes = 0;
};
// The name given here is the one used as the type in the form text and the one the observer
// reports when a modal run starts.
const TClassInfo TNameDialog::Class = ClassInfoOf<TNameDialog>("TNameDialog", &TForm::Class);

class FormsTest : public VclTest {};

TEST_F(FormsTest, AFormReadsItsLayoutFromItsFormFileAndWiresEventsByName) {
    TNameDialog* dialog = Create<TNameDialog>(nullptr);
    EXPECT_EQ("Enter a name", dialog->Caption());
    EXPECT_EQ(bsDialog, dialog->BorderStyle());
    EXPECT_EQ(260, dialog->ClientWidth());
    EXPECT_EQ(90, dialog->ClientHeight());
    ASSERT_NE(nullptr, dialog->Name());
    EXPECT_EQ(dialog, dialog->Name()->Parent());
    EXPECT_EQ(dialog->Name(), dialog->Find<TLabel>("Label_Name")->FocusControl());
    EXPECT_EQ(mrOk, dialog->OK()->ModalResult());
    EXPECT_EQ(mrCancel, dialog->Find<TButton>("Button_Cancel")->ModalResult());
    EXPECT_TRUE(dialog->OK()->Default());
    EXPECT_EQ(1, dialog->Note()->TabOrder());
    // Setting the text from code fires OnChange as typing would. The count of exactly 1 also shows
    // that reading the layout fired none.
    dialog->Name()->SetText("x");
    EXPECT_EQ(1, dialog->Changes);
    dialog->Free();
}

TEST_F(FormsTest, ADialogIsFilledByTypingAndClosedByAClickWithOK) {
    TNameDialog* dialog = Create<TNameDialog>(nullptr);
    TStepObserver steps;
    SetModalObserver(&steps);
    // No click comes first: Edit_Name has tab order 0 and so has the focus when the dialog opens.
    // The second step presses OK, whose ModalResult ends the run.
    steps.Steps.push_back([&] { Type(u"Widget"); });
    steps.Steps.push_back([&] { Click(dialog->OK()); });
    const TModalResult result = dialog->ShowModal();
    EXPECT_EQ(mrOk, result);
    // The end of the run hides the dialog without freeing it, so its controls can still be read
    // and the caller has to free it.
    EXPECT_EQ("Widget", dialog->Name()->Text());
    EXPECT_EQ((std::vector<std::string>{"TNameDialog"}), steps.Started);
    EXPECT_FALSE(dialog->Visible());
    dialog->Free();
}

TEST_F(FormsTest, TabAndShiftTabFollowTheTabOrder) {
    TNameDialog* dialog = Create<TNameDialog>(nullptr);
    // Moving Cancel to 0 pushes the others back by one, so the order becomes Cancel, Name, Note,
    // OK. The loop below goes once round it and wraps from OK to Cancel; Shift+Tab then wraps the
    // other way, from Cancel to OK.
    dialog->Find<TButton>("Button_Cancel")->SetTabOrder(0);
    dialog->Show();
    Pump();
    // The first control in tab order that can take the focus has it.
    EXPECT_EQ("Button_Cancel", FindControl(GetFocus())->Name());
    const char* forward[] = {"Edit_Name", "Edit_Note", "Button_OK", "Button_Cancel"};
    for (const char* name : forward) {
        Key(VK_TAB);
        EXPECT_EQ(name, FindControl(GetFocus())->Name());
    }
    Key(VK_TAB, true);
    EXPECT_EQ("Button_OK", FindControl(GetFocus())->Name());
    Key(VK_TAB, true);
    EXPECT_EQ("Edit_Note", FindControl(GetFocus())->Name());
    dialog->Free();
}

TEST_F(FormsTest, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
    TNameDialog* dialog = Create<TNameDialog>(nullptr);
    TStepObserver steps;
    SetModalObserver(&steps);
    steps.Steps.push_back([&] { Key(VK_RETURN); });
    EXPECT_EQ(mrOk, dialog->ShowModal());
    // The same dialog runs a second time. Its result of mrOk from the first run must not end this
    // one or leak into its answer.
    steps.Steps.push_back([&] { Key(VK_ESCAPE); });
    EXPECT_EQ(mrCancel, dialog->ShowModal());
    dialog->Free();
}

// A footer that takes Enter for the buttons focused inside it, as a wizard's does, and keeps it
// from the others.
class TEnterTakingPanel : public TPanel {
public:
    using TPanel::TPanel;
    // Result = 1 reports the key as handled, and the return keeps it from the base class, so the
    // search for a default button stops here. Both happen even when no button in the panel has the
    // focus, which is what keeps Enter from the default button in the test below.
    void Dispatch(TMessage& message) override {
        if (message.Msg == CM_DIALOGKEY && message.WParam == VK_RETURN) {
            for (int i = 0; i < ControlCount(); ++i)
                if (auto* button = dynamic_cast<TButton*>(Controls(i)); button && button->Focused()) button->Click();
            message.Result = 1;
            return;
        }
        TPanel::Dispatch(message);
    }
};

// The focused button disables itself: the keyboard goes to the form, and Enter there goes to
// the form's controls in turn. A plain footer passes it on to the default button; a container
// that takes Enter for its focused buttons keeps it, with none of them focused to press.
TEST_F(FormsTest, EnterOnTheFormItselfReachesTheDefaultButtonUnlessAContainerTakesIt) {
    // Finished is the number of clicks the default button gets from one Enter. It depends on the
    // footer alone: 1 with a plain one and 0 with one that takes Enter, whether the focus is on
    // the form or in the edit.
    const struct {
        const char* What;
        bool TakesEnter;  // the footer keeps Enter for its focused buttons
        bool Disable;     // the click disables Execute; else the focus stays in the edit
        int Finished;
    } cases[] = {
        {"Execute disabled itself in a plain footer", false, true, 1},
        {"Execute disabled itself in a footer that takes Enter", true, true, 0},
        {"the focus in an edit of the form, a plain footer", false, false, 1},
        {"the focus in an edit of the form, a footer that takes Enter", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
        form->SetBounds(20, 20, 300, 120);
        auto* edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(8, 8, 100, 21);
        TPanel* footer = c.TakesEnter ? new TEnterTakingPanel(form) : new TPanel(form);
        footer->SetParent(form);
        footer->SetBounds(0, 60, 300, 40);
        auto* execute = new TButton(form);
        execute->SetParent(footer);
        execute->SetBounds(8, 8, 75, 25);
        auto* finish = new TButton(form);
        finish->SetParent(footer);
        finish->SetBounds(100, 8, 75, 25);
        finish->SetDefault(true);
        int finished = 0;
        execute->OnClick = [&](TObject*) { execute->SetEnabled(false); };
        finish->OnClick = [&](TObject*) { ++finished; };
        form->Show();
        Pump();
        if (c.Disable) {
            // The click gives Execute the focus and its handler then disables it. A disabled
            // window cannot keep the keyboard, so the focus has to move, and the form's own window
            // gets it.
            Click(execute);
            ASSERT_FALSE(execute->Enabled());
            EXPECT_EQ(form->Handle(), GetFocus()) << "the keyboard on the form";
        } else {
            edit->SetFocus();
            Pump();
        }
        Key(VK_RETURN);
        EXPECT_EQ(c.Finished, finished);
        form->Free();
    }
}

TEST_F(FormsTest, AnAcceleratorOfALabelFocusesItsControl) {
    TNameDialog* dialog = Create<TNameDialog>(nullptr);
    dialog->Show();
    // Shown as it is, the dialog would have the focus in Edit_Name already; starting from the note
    // makes the move visible.
    dialog->Note()->SetFocus();
    Pump();
    win::PostKey(VK_MENU, true);
    // The sequence is what a keyboard sends for Alt+N: both keys down, the character, then both
    // up. N comes from the ampersand in the label's caption, and the label hands the focus to its
    // FocusControl.
    win::PostKey('N', true);
    win::PostText(u"n");
    win::PostKey('N', false);
    win::PostKey(VK_MENU, false);
    Pump();
    EXPECT_EQ(dialog->Name()->Handle(), GetFocus());
    dialog->Free();
}

TEST_F(FormsTest, AModalRunNobodyDrivesOnTheVirtualClockEndsAtOnceWithCancel) {
    TNameDialog* dialog = Create<TNameDialog>(nullptr);
    // No observer is set, so no step could ever close the dialog. The run has to end by itself
    // instead of hanging.
    EXPECT_EQ(mrCancel, dialog->ShowModal());
    EXPECT_EQ(1000u, GetTickCount());  // no time was spent waiting
    dialog->Free();
}

// A screen point two pixels inside the first place of the window's top rows, from the left,
// where the hit test answers the code.
POINT FindHit(HWND hwnd, LRESULT code) {
    // Scans the top 30 pixel rows from left to right and asks the window itself what lies at each
    // point, so the tests depend on no caption metrics. The 2 pixels added keep the point off the
    // region's edge. The answer -1, -1 means that no point matched, which callers rule out by
    // asserting x >= 0.
    RECT r;
    GetWindowRect(hwnd, &r);
    for (int y = r.top; y < r.top + 30; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (SendMessage(hwnd, WM_NCHITTEST, 0, MAKELONG(WORD(x), WORD(y))) == code) return POINT{x + 2, y + 2};
    return POINT{-1, -1};
}

TEST_F(FormsTest, MovingAFormByItsCaptionTakesTheObserversStepsWhileTheCaretBlinks) {
    TNameDialog* dialog = Create<TNameDialog>(nullptr);
    dialog->Show();
    Pump();
    ASSERT_EQ(dialog->Name()->Handle(), GetFocus());  // its caret blinks on a timer
    RECT before;
    GetWindowRect(dialog->Handle(), &before);
    const POINT grip = FindHit(dialog->Handle(), HTCAPTION);
    ASSERT_GE(grip.x, 0);
    TStepObserver steps;
    SetModalObserver(&steps);
    const POINT to{grip.x + 30, grip.y + 20};
    // The steps are queued before the button goes down, because the pump that handles the press
    // stays in the move loop until the release arrives. The first step drags by 30, 20 and the
    // second lets go.
    steps.Steps.push_back([&] { win::PostMouseMove(to); });
    steps.Steps.push_back([&] { win::PostMouseButton(win::TMouseButton::Left, false, to); });
    win::PostMouseMove(grip);
    win::PostMouseButton(win::TMouseButton::Left, true, grip);
    Pump();
    EXPECT_TRUE(steps.Steps.empty());
    RECT after;
    GetWindowRect(dialog->Handle(), &after);
    EXPECT_EQ(before.left + 30, after.left);
    EXPECT_EQ(before.top + 20, after.top);
    EXPECT_EQ(1000u, GetTickCount());  // the loop waited on the steps, not on the clock
    // A capture left behind would send later mouse input to this window.
    EXPECT_EQ(nullptr, GetCapture());
    dialog->Free();
}

// A modal form that the program closes while a person moves it by its caption (an answer given to
// it, or Close from a timer that fires meanwhile) closes there and then: the move ends as Escape
// ends it, the form is where the drag began as it closes (the place a dialog keeps), and the button
// let go later moves nothing. The form closed only at the
// release, and where the drag had taken it.
TEST_F(FormsTest, AModalFormTheProgramClosesDuringItsCaptionsDragClosesAtOnceWhereTheDragBegan) {
    // Static because the timer procedure must be a plain function pointer, and a lambda with
    // captures does not convert to one. Each round points it at its own dialog.
    static TNameDialog* closing = nullptr;
    const struct {
        const char* Name;
        std::function<void()> Close;
        TModalResult Result;
    } closers[] = {
        {"an answer", [] { closing->SetModalResult(mrOk); }, mrOk},
        {"Close from a timer",
         [this] {
             // The timer belongs to no window, so its message is dispatched by whichever loop is
             // running, here that of the drag. KillTimer comes first because a Win32 timer
             // repeats, and Close must run once. Advancing the clock by the same 10 makes the
             // timer due at once.
             SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
                 KillTimer(nullptr, id);
                 closing->Close();
             });
             FClock.Advance(10);
         },
         mrCancel},
    };
    for (const auto& closer : closers) {
        SCOPED_TRACE(closer.Name);
        TNameDialog* dialog = Create<TNameDialog>(nullptr);
        closing = dialog;
        RECT before{};
        TStepObserver steps;
        SetModalObserver(&steps);
        POINT grip{-1, -1};
        bool ranOn = false;
        // The place is recorded inside the run, once the dialog is shown, and the press that
        // starts the drag is posted last. The next step moves the form by 30, 20, so a form left
        // at the dragged place would differ from before.
        steps.Steps.push_back([&] {
            GetWindowRect(dialog->Handle(), &before);
            grip = FindHit(dialog->Handle(), HTCAPTION);
            win::PostMouseMove(grip);
            win::PostMouseButton(win::TMouseButton::Left, true, grip);
        });
        steps.Steps.push_back([&] { win::PostMouseMove(POINT{grip.x + 30, grip.y + 20}); });
        steps.Steps.push_back([&] { closer.Close(); });
        // Only a move that outlived the closing gets here.
        steps.Steps.push_back([&] {
            ranOn = true;
            win::PostMouseButton(win::TMouseButton::Left, false, POINT{grip.x + 30, grip.y + 20});
        });
        EXPECT_EQ(closer.Result, dialog->ShowModal());
        // The fourth step is still queued when the run ends as expected. Taking the observer away
        // keeps it from running in the pump below, and the observer itself lives only until the
        // end of this round.
        SetModalObserver(nullptr);
        ASSERT_GE(grip.x, 0);
        EXPECT_FALSE(ranOn) << "the move ended as the form closed";
        RECT closed;
        GetWindowRect(dialog->Handle(), &closed);
        EXPECT_EQ(before, closed) << "the form was where the drag began when it closed";
        EXPECT_FALSE(dialog->Visible());
        EXPECT_EQ(nullptr, GetCapture());
        // The button is still down as far as the queue knows. Its release comes after the form has
        // closed, when no drag is left to take it.
        win::PostMouseButton(win::TMouseButton::Left, false, POINT{grip.x + 30, grip.y + 20});
        Pump();
        RECT after;
        GetWindowRect(dialog->Handle(), &after);
        EXPECT_EQ(before, after) << "the release moved nothing";
        dialog->Free();
        FClock.Advance(1000);
        Pump();
    }
}

TEST_F(FormsTest, ACaptionButtonReleasedOverItActsAndOneNobodyDrivesIsLetGo) {
    TNameDialog* dialog = Create<TNameDialog>(nullptr);
    dialog->Show();
    Pump();
    const POINT close = FindHit(dialog->Handle(), HTCLOSE);
    ASSERT_GE(close.x, 0);
    // Nobody drives the virtual clock: the press ends at once, as if let go elsewhere.
    win::PostMouseMove(close);
    win::PostMouseButton(win::TMouseButton::Left, true, close);
    Pump();
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(1000u, GetTickCount());
    // The press above ended without a real release, so the button is let go here; the next press
    // then counts as a new one.
    win::PostMouseButton(win::TMouseButton::Left, false, close);
    Pump();
    TStepObserver steps;
    SetModalObserver(&steps);
    // The release has to come from a step, as the pump below stays in the press until the button
    // is up.
    steps.Steps.push_back([&] { win::PostMouseButton(win::TMouseButton::Left, false, close); });
    win::PostMouseButton(win::TMouseButton::Left, true, close);
    Pump();
    EXPECT_TRUE(steps.Steps.empty());
    EXPECT_FALSE(dialog->Visible());
    dialog->Free();
}

// A form docked inside another's window (parented by window, a form of its own) and a modal
// dialog shown from it: once the dialog ends, the keys reach the control that had them before,
// in the docked form or in the outer one.
TEST_F(FormsTest, AfterAModalDialogTheKeysReachTheControlThatHadThem) {
    for (const bool inDockedForm : {true, false}) {
        SCOPED_TRACE(inDockedForm ? "a control of the docked form" : "a control of the outer form");
        TForm* outer = Create<TForm>(nullptr, TCustomForm::TNew{});
        outer->SetBounds(0, 0, 600, 400);
        auto* outerEdit = new TEdit(outer);
        outerEdit->SetParent(outer);
        outerEdit->SetBounds(10, 10, 150, 21);
        auto* holder = new TPanel(outer);
        holder->SetParent(outer);
        holder->SetBounds(200, 0, 400, 400);
        outer->Show();
        // The outer form's own active control is its edit.
        outerEdit->SetFocus();
        TForm* docked = Create<TForm>(nullptr, TCustomForm::TNew{});
        docked->SetBorderStyle(bsNone);
        // The docked form is a child by window handle only. It stays a form of its own, with its
        // own active control, and is freed separately.
        docked->SetParentWindow(holder->Handle());
        docked->SetBounds(0, 0, 400, 400);
        auto* dockedEdit = new TEdit(docked);
        dockedEdit->SetParent(docked);
        dockedEdit->SetBounds(10, 10, 150, 21);
        docked->Show();
        Pump();
        TEdit* typing = inDockedForm ? dockedEdit : outerEdit;
        typing->SetFocus();
        Pump();
        ASSERT_EQ(typing->Handle(), GetFocus());

        TNameDialog* dialog = Create<TNameDialog>(nullptr);
        TStepObserver steps;
        SetModalObserver(&steps);
        steps.Steps.push_back([&] { Key(VK_ESCAPE); });
        EXPECT_EQ(mrCancel, dialog->ShowModal());
        SetModalObserver(nullptr);
        dialog->Free();
        Pump();
        EXPECT_EQ(typing->Handle(), GetFocus());
        // Typing goes further than the handle check: the character has to arrive in the edit.
        Type(u"x");
        EXPECT_EQ("x", typing->Text());
        docked->Free();
        outer->Free();
        Pump();
    }
}

// A modal form holds the mouse and the keyboard: the windows behind it take neither, also a modal
// form under another one (an error box over a wizard). When the inner one closes, the form under it
// is enabled, active and has the keyboard again; the windows behind both stay disabled until the
// outer one closes.
TEST_F(FormsTest, AModalFormHoldsTheInputAndANestedOneGivesItBackToTheFormUnderIt) {
    TForm* main = Create<TForm>(nullptr, TCustomForm::TNew{});
    // The three forms stand apart: this one ends at x 180, the outer dialog starts at 200 and the
    // inner one is moved to 520. A click on a form behind thus fails because that form is
    // disabled, not because another window covers it.
    main->SetBounds(0, 0, 180, 100);
    auto* mainButton = new TButton(main);
    mainButton->SetParent(main);
    mainButton->SetBounds(10, 10, 75, 25);
    int mainClicks = 0;
    mainButton->OnClick = [&](TObject*) { ++mainClicks; };
    main->Show();
    Pump();

    TNameDialog* outer = Create<TNameDialog>(nullptr);
    TNameDialog* inner = Create<TNameDialog>(nullptr);
    inner->SetBounds(520, 300, inner->Width(), inner->Height());
    auto* more = new TButton(outer);
    more->SetParent(outer);
    // Ends at 8 + 75 = 83, left of OK at 96, so a click on either button cannot hit the other.
    more->SetBounds(8, 60, 75, 25);
    int opened = 0;
    TModalResult innerResult = mrNone;
    more->OnClick = [&](TObject*) {
        ++opened;
        // Runs inside the outer form's modal loop and returns only when the inner form closes. One
        // observer serves both loops, so the steps run in the outer, the inner and again the outer
        // loop.
        innerResult = inner->ShowModal();
    };
    TStepObserver steps;
    SetModalObserver(&steps);
    steps.Steps.push_back([&] {
        Click(mainButton);
        EXPECT_EQ(0, mainClicks) << "the main form's button behind the modal form";
        Click(more);
    });
    steps.Steps.push_back([&] {
        ASSERT_TRUE(inner->Visible());
        Click(outer->OK());
        Click(more);
        Click(mainButton);
        // Typed after three clicks on disabled windows: the text reaching the inner edit shows
        // that none of them took the focus away.
        Type(u"abc");
        EXPECT_EQ(mrNone, outer->ModalResult()) << "the outer form's OK behind the inner one";
        EXPECT_EQ(1, opened) << "the outer form's button behind the inner one";
        EXPECT_EQ(0, mainClicks);
        EXPECT_EQ("", outer->Name()->Text());
        EXPECT_EQ("abc", inner->Name()->Text());
        EXPECT_FALSE(IsWindowEnabled(outer->Handle()));
        EXPECT_FALSE(IsWindowEnabled(main->Handle()));
        Key(VK_RETURN);
    });
    steps.Steps.push_back([&] {
        EXPECT_EQ(mrOk, innerResult) << "Enter reached the inner form's default button";
        EXPECT_FALSE(inner->Visible());
        EXPECT_TRUE(IsWindowEnabled(outer->Handle()));
        EXPECT_EQ(outer->Handle(), GetActiveWindow());
        // Either the form's own window or one inside it may have the focus; what matters is that
        // the keyboard is back with the outer form.
        const HWND focus = GetFocus();
        EXPECT_TRUE(focus && (focus == outer->Handle() || IsChild(outer->Handle(), focus)));
        EXPECT_FALSE(IsWindowEnabled(main->Handle())) << "until the outer form closes";
        Click(mainButton);
        EXPECT_EQ(0, mainClicks);
        Click(outer->Name());
        Type(u"w");
        EXPECT_EQ("w", outer->Name()->Text());
        Click(outer->OK());
    });
    EXPECT_EQ(mrOk, outer->ShowModal());
    SetModalObserver(nullptr);
    EXPECT_TRUE(steps.Steps.empty());
    EXPECT_EQ(1, opened);
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    // The first click on this button that may count, since its form is enabled again. The total of
    // 1 also proves that none of the earlier clicks was kept and delivered late.
    Click(mainButton);
    EXPECT_EQ(1, mainClicks);
    inner->Free();
    outer->Free();
    main->Free();
}

TEST_F(FormsTest, ReleaseFreesTheFormOnceThePendingMessagesAreHandled) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    // Taken after the form was created, so the count includes it and must drop by one when it
    // goes.
    const int forms = Screen()->FormCount();
    form->Show();
    // Release defers the destruction to the message queue. The form pointer is good until the pump
    // below and dangling after it, so the test does not free the form itself.
    form->Release();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(forms, Screen()->FormCount());
    Pump();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(forms - 1, Screen()->FormCount());
}

// A long operation that keeps the window answering through the application's loop reaches the
// step a script stops at, after the messages waiting were handled, as the queue's own loop does.
TEST_F(FormsTest, TheApplicationsProcessMessagesRunsThePumpStepAfterTheQueueIsEmpty) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    form->Show();
    form->Release();
    // Each call of the step notes whether the form was gone by then. The first true shows that the
    // pending release was handled before the step; two entries for three calls show one step per
    // call and none once the step is removed.
    std::vector<bool> seen;
    win::SetPumpStep([&] { seen.push_back(destroyed); });
    Application()->ProcessMessages();
    Application()->ProcessMessages();
    win::SetPumpStep(nullptr);
    Application()->ProcessMessages();
    EXPECT_EQ((std::vector<bool>{true, true}), seen);
}

TEST_F(FormsTest, ClosingAFormAsksCloseQueryAndFollowsTheCloseAction) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    bool allow = false;
    TCloseAction action = caHide;
    // Asked first: with false the close stops there and the form stays visible, although the
    // action is caHide. Both handlers read the locals by reference, so the test changes the
    // outcome by assigning allow and action.
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    form->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    form->Show();
    form->Close();
    EXPECT_TRUE(form->Visible());
    allow = true;
    form->Close();
    EXPECT_FALSE(form->Visible());
    form->Show();
    action = caNone;
    form->Close();
    EXPECT_TRUE(form->Visible());
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    // caFree destroys the form once the queue is pumped, so no Free follows.
    action = caFree;
    form->Close();
    Pump();
    EXPECT_TRUE(destroyed);
}

TEST_F(FormsTest, FocusChangesEnterAndExitControlsUpAndDownTheParentChain) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    auto* panelA = new TPanel(form);
    panelA->SetParent(form);
    auto* editA = new TEdit(form);
    editA->SetParent(panelA);
    auto* panelB = new TPanel(form);
    panelB->SetParent(form);
    auto* editB = new TEdit(form);
    editB->SetParent(panelB);
    std::vector<std::string> log;
    auto watch = [&](TWinControl* c, const std::string& name) {
        // The name is captured by value because the string passed to watch is gone by the time the
        // handlers run; the log is shared by reference.
        c->OnEnter = [&log, name](TObject*) { log.push_back("enter " + name); };
        c->OnExit = [&log, name](TObject*) { log.push_back("exit " + name); };
    };
    watch(panelA, "panelA");
    watch(editA, "editA");
    watch(panelB, "panelB");
    watch(editB, "editB");
    form->Show();
    editA->SetFocus();
    // Drops what showing the form and the first focus logged, so that only the change between the
    // two panels is compared. Exits run from the inner control outwards and enters from the outer
    // one inwards.
    log.clear();
    editB->SetFocus();
    EXPECT_EQ((std::vector<std::string>{"exit editA", "exit panelA", "enter panelB", "enter editB"}), log);
    EXPECT_EQ(editB, form->ActiveControl());
    EXPECT_EQ(editB, Screen()->ActiveControl());
    // A control that goes away takes its focus with it.
    delete panelB;
    // The active control was editB, which goes with its parent panel; a pointer left here would
    // dangle.
    EXPECT_EQ(nullptr, form->ActiveControl());
    form->Free();
}

TEST_F(FormsTest, AFormCentredOnTheScreenKeepsItsSizeAndGoesToTheMonitorsMiddle) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBounds(0, 0, 300, 200);
    form->SetPosition(poScreenCenter);
    form->Show();
    // On a screen of 1024 x 768 the left is (1024 - 300) / 2 = 362 and the top (768 - 200) / 2 =
    // 284; adding the size gives 662 and 484.
    EXPECT_EQ((RECT{362, 284, 662, 484}), form->BoundsRect());
    form->Free();
}

TEST_F(FormsTest, ExceptionsInHandlersReachTheApplicationAsAnErrorDialog) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetCaption("Main");
    form->OnClick = [](TObject*) { throw EConvertError("bad value"); };
    std::vector<std::string> shown;
    vcl::HeadlessMessageDialogs().SetObserver(
        [&](const vcl::TMessageDialog& d, TModalResult, vcl::TDialogAnswer) { shown.push_back(d.Message); });
    form->Show();
    Pump();
    ClickAt(form->ClientToScreen(POINT{10, 10}));
    // The exception does not leave the click: it ends as one dialog, with a full stop added to the
    // message.
    EXPECT_EQ((std::vector<std::string>{"bad value."}), shown);
    // The observer holds a reference to the local list, so it is removed before the list goes out
    // of scope.
    vcl::HeadlessMessageDialogs().SetObserver(nullptr);
    form->Free();
}

TEST_F(FormsTest, TheApplicationsHelpContextGoesToOnHelpAndIsUnansweredWithoutIt) {
    // With no handler set the request reports false. Once there is one, its return value becomes
    // the answer, and HelpContext(7) reaches it as the command HELP_CONTEXT with 7 as data.
    EXPECT_FALSE(Application()->HelpContext(7));
    std::vector<std::pair<WORD, intptr_t>> asked;
    bool answer = true;
    Application()->OnHelp = [&](WORD command, intptr_t data, bool& callHelp) {
        EXPECT_TRUE(callHelp);
        asked.emplace_back(command, data);
        return answer;
    };
    EXPECT_TRUE(Application()->HelpContext(7));
    answer = false;
    EXPECT_FALSE(Application()->HelpCommand(HELP_QUIT, 0));
    EXPECT_EQ((std::vector<std::pair<WORD, intptr_t>>{{WORD(HELP_CONTEXT), 7}, {WORD(HELP_QUIT), 0}}), asked);
}

}  // namespace
