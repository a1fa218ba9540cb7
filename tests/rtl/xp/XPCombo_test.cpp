/*
 * Drives a combo box with script commands, posted mouse messages and direct calls, then checks its
 * text, its item, its list window and the order of its events. The ComboTest fixture puts the
 * combo box and a second edit on a form, and four handlers write what happens into FLog. A test
 * usually fills the items, calls Show(), which ends by emptying the log, then acts and compares.
 * Opening the list takes effect on screen through messages, so most steps that open it by code
 * pump the queue before looking at its window.
 */
#include "rtl/xp/XPCombo.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Hooks.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// A combo box whose items all measure as wide as it is told.
class TMeasuredCombo : public TXPComboBox {
public:
    using TXPComboBox::TXPComboBox;
    // Counts only for the item at index 3, so a list needs at least four items before this value
    // can change its width; the others measure 10.
    int Widest = 50;
    int GetItemWidth(int index) override { return index == 3 ? Widest : 10; }
};

class ComboTest : public XPScriptedFormTest {
protected:
    // The flag goes straight to the base fixture. Tests run with true unless they use
    // ClassicComboTest, which passes false.
    explicit ComboTest(bool emulated = true) : XPScriptedFormTest(emulated) {
        FCombo = new TXPComboBox(FForm);
        FCombo->SetName("Combo");
        FCombo->SetParent(FForm);
        FCombo->SetBounds(10, 10, 150, 21);
        // The change and select entries hold the text at the moment of the event, so the log
        // proves that the new text was already in place when the handler ran.
        FCombo->OnChange = [this](TObject*) { FLog.push_back("change " + FCombo->GetText()); };
        FCombo->OnSelect = [this](TObject*) { FLog.push_back("select " + FCombo->GetText()); };
        FCombo->OnDropDown = [this](TObject*) { FLog.push_back("dropdown"); };
        FCombo->OnCloseUp = [this](TObject*) { FLog.push_back("closeup"); };
        FOther = new TXPEdit(FForm);
        FOther->SetName("Other");
        FOther->SetParent(FForm);
        FOther->SetBounds(10, 200, 150, 21);
    }
    // The log goes before the form: its events must not reach it then.
    ~ComboTest() override {
        // FCombo is null when a test has freed the combo box itself. Such a test must set the
        // pointer to null, or this line would write into a freed object.
        if (FCombo) FCombo->OnChange = FCombo->OnSelect = FCombo->OnDropDown = FCombo->OnCloseUp = nullptr;
    }
    void Fill(std::initializer_list<const char*> items) {
        for (const char* item : items) FCombo->GetItems().Add(item);
    }
    // Items and an item index set before this call leave no trace in the log. The queue is pumped
    // before the clearing so that events caused by showing and focusing are dropped too.
    void Show() {
        ShowForm();
        FCombo->SetFocus();
        Pump();
        FLog.clear();
    }
    // The middle of the button as the two numbers a script's click on Combo takes. It is worked
    // out at each call, so it stays right when the button has moved.
    std::string ButtonPoint() const {
        const RECT b = FCombo->Button()->BoundsRect();
        return std::to_string((b.left + b.right) / 2) + " " + std::to_string((b.top + b.bottom) / 2);
    }
    RECT ListRect() const {
        RECT r{};
        GetWindowRect(FCombo->ListBox()->Handle(), &r);
        return r;
    }
    // The screen point in the middle of a row of the open list.
    POINT ListRow(int row) const {
        TXPPopupListBox* list = FCombo->ListBox();
        const RECT r = list->GetItemRect(row);
        return list->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Posts the same move twice and pumps after each, so one call makes two mouse messages. The
    // test that counts moves relies on exactly that number.
    void MoveMouse(POINT screen) {
        win::PostMouseMove(screen);
        Pump();
        win::PostMouseMove(screen);
        Pump();
    }
    // Looks at the real window, while DroppedDown() gives the combo box's own state; the tests
    // compare both so that the two cannot drift apart. HandleAllocated comes first, so Handle() is
    // not asked of a list without a window.
    bool ListShowing() const { return FCombo->ListBox()->HandleAllocated() && IsWindowVisible(FCombo->ListBox()->Handle()); }

    TXPComboBox* FCombo;
    TXPEdit* FOther;
    std::vector<std::string> FLog;
};

class ClassicComboTest : public ComboTest {
protected:
    ClassicComboTest() : ComboTest(false) {}
};

// Two items start with "b", so the first letter takes the earlier one, "Beta", and opens the list.
// An "r" after 400 extends the search to "br" and reaches "Bravo". After 600 the search has
// lapsed: had it gone on, "bra" would still match "Bravo", so "Alpha" proves the fresh start.
TEST_F(ComboTest, AListStyleSearchesAsTheUserTypesAndStartsAfreshAfterAPause) {
    FCombo->SetStyle(csDropDownList);
    Fill({"Alpha", "Beta", "Bravo"});
    Show();
    Run("type b");
    EXPECT_EQ(1, FCombo->GetItemIndex());
    EXPECT_EQ("Beta", FCombo->GetText());
    EXPECT_TRUE(FCombo->DroppedDown());
    EXPECT_TRUE(ListShowing());
    Run("advance 400\ntype r");
    EXPECT_EQ("Bravo", FCombo->GetText());
    EXPECT_EQ(u"br", FCombo->SearchText());
    Run("advance 600\ntype a");
    EXPECT_EQ("Alpha", FCombo->GetText());
    EXPECT_EQ(u"a", FCombo->SearchText());
    // A character no item starts with leaves the item (a list style takes no free text).
    Run("type z");
    EXPECT_EQ("Alpha", FCombo->GetText());
}

// The panel's workspace selector: a list style whose text is set by code after it is shown must
// count the characters it shows anew, or it draws the new text as empty.
TEST_F(ComboTest, AListStyleShowsATextSetByCodeAfterItIsShown) {
    FCombo->SetStyle(csDropDownList);
    Show();
    Fill({"Alpha", "Beta"});
    FCombo->SetItemIndex(1);
    Pump();
    EXPECT_EQ("Beta", FCombo->GetText());
    EXPECT_EQ(0, FCombo->FirstVisible());
    // "Beta" has four characters. A count left over from the empty text shown before would be
    // smaller.
    EXPECT_GE(FCombo->VisibleCount(), 4) << "every character of \"Beta\" is drawn";
}

TEST_F(ComboTest, TheFreeTextStyleCompletesTypedTextAndBackspaceRemovesTheCompletion) {
    Fill({"apple", "banana"});
    // Starts from an empty edit, so that the typed characters are the whole text.
    FCombo->SetText("");
    Show();
    Run("type ba");
    EXPECT_EQ("banana", FCombo->GetText());
    // The completion is the selected part: "ba" is typed, so the selection starts at 2 and covers
    // the 4 letters "nana" of "banana".
    EXPECT_EQ(2, FCombo->SelStart());
    EXPECT_EQ(4, FCombo->SelLength());
    EXPECT_EQ(1, FCombo->GetItemIndex());
    // Backspace removes the selection and must not complete again, or "ba" would turn back into
    // "banana" at once and the user could never shorten the text. The item index falls to -1
    // because "ba" is no item.
    Run("key Backspace");
    EXPECT_EQ("ba", FCombo->GetText());
    EXPECT_EQ(-1, FCombo->GetItemIndex());
    Run("key Backspace");
    EXPECT_EQ("b", FCombo->GetText());
    // Text no item starts with is typed as it is.
    Run("type x");
    EXPECT_EQ("bx", FCombo->GetText());
}

TEST_F(ComboTest, AClickOnTheButtonOfTheOpenListClosesItWithoutOpeningItAgain) {
    Fill({"one", "two"});
    Show();
    Run("click Combo " + ButtonPoint());
    EXPECT_TRUE(FCombo->DroppedDown());
    EXPECT_TRUE(ListShowing());
    // This press falls outside the list and on the button at once. If the list closed for the
    // first reason and the button then acted on its own, the list would open again.
    Run("click Combo " + ButtonPoint());
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_FALSE(ListShowing());
    Run("click Combo " + ButtonPoint());
    EXPECT_TRUE(FCombo->DroppedDown());
    // A click on the free-text edit area closes it too, and the button still opens it after.
    Run("click Combo 10 10");
    EXPECT_FALSE(FCombo->DroppedDown());
    Run("click Combo " + ButtonPoint());
    EXPECT_TRUE(FCombo->DroppedDown());
    // Five clicks, five events: a click that closed and reopened the list would add a pair here.
    // The parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<std::string>{"dropdown", "closeup", "dropdown", "closeup", "dropdown"}), FLog);
}

// In a modal dialog the open list closes on a click on the form behind it, as on one anywhere
// else; the click changes nothing there.
TEST_F(ComboTest, AClickBehindTheModalFormOfTheOpenListClosesIt) {
    vcl::test::TStepObserver observer;
    SetModalObserver(&observer);
    ShowForm();
    // Has no owner, so the test frees the dialog itself at the end.
    TForm* dialog = Create<TForm>(nullptr, TCustomForm::TNew{});
    dialog->SetBorderStyle(bsNone);
    dialog->SetBounds(400, 50, 200, 100);
    auto* combo = new TXPComboBox(dialog);
    combo->SetParent(dialog);
    combo->SetBounds(10, 10, 150, 21);
    combo->SetStyle(csDropDownList);
    for (const char* item : {"EUR", "USD", "GBP"}) combo->GetItems().Add(item);
    combo->SetItemIndex(0);
    // The starting values are the failing ones: if the step never ran, both checks after ShowModal
    // would report it.
    bool opened = false, open = true;
    std::string text, other = FOther->GetText();
    // ShowModal does not return until the dialog has a modal result, so what must be seen while
    // the list is open is done in this step and kept in locals. The step has to end by setting the
    // result, or the test would hang.
    observer.Steps.push_back([&] {
        combo->SetDroppedDown(true);
        Application()->ProcessMessages();
        opened = combo->DroppedDown();
        ClickAt(Centre(FOther));
        // Counts the list as open if either the combo box says so or its window is still visible.
        open = combo->DroppedDown() || (combo->ListBox()->HandleAllocated() && IsWindowVisible(combo->ListBox()->Handle()));
        text = combo->GetText();
        dialog->SetModalResult(mrCancel);
    });
    dialog->ShowModal();
    EXPECT_TRUE(observer.Steps.empty());
    EXPECT_TRUE(opened);
    EXPECT_FALSE(open);
    EXPECT_EQ("EUR", text);
    EXPECT_EQ(other, FOther->GetText());
    // The observer is a local of this test, so it is taken off before it goes out of scope.
    SetModalObserver(nullptr);
    dialog->Free();
}

TEST_F(ComboTest, AClickInTheOpenListTakesTheItemAndLeavesTheFocusAndActivationAlone) {
    Fill({"one", "two", "three"});
    Show();
    // Read before the list opens, so the later comparison shows that neither opening the list nor
    // clicking in it activated another window.
    const HWND active = GetActiveWindow();
    FCombo->SetDroppedDown(true);
    Pump();
    ClickAt(ListRow(2));
    EXPECT_EQ("three", FCombo->GetText());
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_FALSE(ListShowing());
    EXPECT_TRUE(FCombo->Focused());
    EXPECT_EQ(active, GetActiveWindow());
    EXPECT_EQ(FForm->Handle(), active);
    // With a click the item is taken first and the list closes after it. Enter on a hovered item
    // gives the other order, with the closing first.
    EXPECT_EQ((std::vector<std::string>{"dropdown", "change three", "select three", "closeup"}), FLog);
}

TEST_F(ComboTest, TheListIsWideEnoughForTheWidestItemAndHighEnoughForItsRows) {
    auto* combo = new TMeasuredCombo(FForm);
    combo->SetParent(FForm);
    combo->SetBounds(10, 50, 100, 21);
    for (int i = 0; i < 30; ++i) combo->GetItems().Add("Item " + std::to_string(i));
    combo->SetDropDownCount(20);
    ShowForm();
    struct Case {
        int Widest, ComboWidth, ListWidth;
    } cases[] = {
        {120, 100, 145},  // 120 + the scroll bar 17 + (1 + 3) x 2
        {500, 100, 400},  // never above 400...
        {500, 450, 450},  // ...unless the combo box is wider
        {10, 100, 100},   // never below the combo box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Widest);
        combo->Widest = c.Widest;
        // Widest changes without the items changing, so the widths measured for the case before
        // must be dropped or the list would keep its old width.
        combo->ForgetItemWidths();
        combo->SetWidth(c.ComboWidth);
        combo->SetDroppedDown(true);
        Pump();
        RECT r{};
        GetWindowRect(combo->ListBox()->Handle(), &r);
        EXPECT_EQ(c.ListWidth, r.right - r.left);
        // 30 items with 20 rows allowed: the height is 20 rows and 4 pixels more, and the scroll
        // bar that the other 10 items need is what adds 17 to the first case's width.
        EXPECT_EQ(20 * combo->ListBox()->RowHeight() + 4, r.bottom - r.top);
        EXPECT_EQ(20, combo->ListBox()->VisibleCount());
        combo->SetDroppedDown(false);
    }
    // Fewer items than DropDownCount: a row each, no scroll bar in the width.
    combo->GetItems().Clear();
    combo->GetItems().Add("a");
    combo->Widest = 10;
    // A count of 0 is raised to 1, so the list still gets one row.
    combo->SetDropDownCount(0);
    EXPECT_EQ(1, combo->DropDownCount());
    combo->SetDroppedDown(true);
    Pump();
    RECT r{};
    GetWindowRect(combo->ListBox()->Handle(), &r);
    EXPECT_EQ(combo->ListBox()->RowHeight() + 4, r.bottom - r.top);
}

TEST_F(ComboTest, TheListStaysInsideTheMonitorNearTheScreensCorner) {
    // The form ends at 900 + 124 = 1024 and 650 + 118 = 768, the corner of the screen, which puts
    // the combo box at 950, 700.
    FForm->SetBounds(900, 650, 124, 118);
    auto* combo = new TMeasuredCombo(FForm);
    combo->SetParent(FForm);
    combo->SetBounds(50, 50, 100, 21);
    for (int i = 0; i < 30; ++i) combo->GetItems().Add("Item " + std::to_string(i));
    combo->SetDropDownCount(20);
    combo->Widest = 120;
    ShowForm();
    ASSERT_EQ(950, combo->ClientToScreen(POINT{0, 0}).x);
    ASSERT_EQ(700, combo->ClientToScreen(POINT{0, 0}).y);
    combo->SetDroppedDown(true);
    Pump();
    RECT r{};
    GetWindowRect(combo->ListBox()->Handle(), &r);
    // The list is 145 wide, as in the width test, and would run past 1024 from 950, so it moves
    // left to 1024 - 145 = 879.
    EXPECT_EQ(879, r.left);
    // The list is pushed up until it ends at the screen's lower edge, over the combo box. One that
    // opened above the combo box would end at 700.
    EXPECT_EQ(768, r.bottom);
    combo->SetDroppedDown(false);
}

TEST_F(ComboTest, ArrowKeysInTheOpenListPutTheItemIntoTheEditAtOnce) {
    Fill({"one", "two", "three"});
    FCombo->SetItemIndex(0);
    Show();
    Run("key Alt+Down");
    ASSERT_TRUE(FCombo->DroppedDown());
    Run("key Down");
    EXPECT_EQ("two", FCombo->GetText());
    EXPECT_TRUE(FCombo->DroppedDown());
    // Down has already put "three" into the edit, so Enter merely closes the list; the log shows
    // no second change or select for it.
    Run("key Down\nkey Enter");
    EXPECT_EQ("three", FCombo->GetText());
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_EQ((std::vector<std::string>{"dropdown", "change two", "select two", "change three", "select three",
                                        "closeup"}),
              FLog);
}

TEST_F(ComboTest, AfterOnlyHoveringEscapeKeepsTheTextAndEnterTakesTheHoveredItem) {
    Fill({"one", "two", "three"});
    FCombo->SetItemIndex(0);
    Show();
    FCombo->SetDroppedDown(true);
    Pump();
    MoveMouse(ListRow(2));
    // Hovering moves the list's own index and leaves the combo box's text alone; the item is not
    // taken until Enter or a click.
    EXPECT_EQ(2, FCombo->ListBox()->ItemIndex());
    EXPECT_EQ("one", FCombo->GetText());
    Run("key Esc");
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_EQ("one", FCombo->GetText());
    // Escape also puts the list's index back to the item in the edit, so the next opening does not
    // start at the hovered row.
    EXPECT_EQ(0, FCombo->ListBox()->ItemIndex());
    FCombo->SetDroppedDown(true);
    Pump();
    MoveMouse(ListRow(1));
    // Drops the events of both openings and of the Escape, leaving what Enter causes.
    FLog.clear();
    Run("key Enter");
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_EQ("two", FCombo->GetText());
    EXPECT_EQ((std::vector<std::string>{"closeup", "change two", "select two"}), FLog);
}

// The characters come as the keyboard sends them, through the window system: a script's type
// refuses a read-only field before any reaches it.
TEST_F(ComboTest, AReadOnlyComboBoxIgnoresCharactersAndInTheListStylesEveryKey) {
    Fill({"one", "two", "three"});
    FCombo->SetItemIndex(0);
    int keyPresses = 0;
    FCombo->OnKeyPress = [&](TObject*, char16_t&) { ++keyPresses; };
    FCombo->SetReadOnly(true);
    Show();
    Type(u"t");
    // In the free-text style Down would move to "two" and Alt+Down would open the list; read-only
    // stops both, as it stops the click on the button.
    Run("key Down\nkey Alt+Down");
    EXPECT_EQ(0, keyPresses);
    EXPECT_EQ("one", FCombo->GetText());
    EXPECT_FALSE(FCombo->DroppedDown());
    Run("click Combo " + ButtonPoint());
    EXPECT_FALSE(FCombo->DroppedDown());
    FCombo->SetStyle(csDropDownList);
    Run("key End\nkey Down");
    Type(u"t");
    EXPECT_EQ("one", FCombo->GetText());
    EXPECT_EQ(0, keyPresses);
    // Without ReadOnly the same keys move.
    FCombo->SetReadOnly(false);
    Run("key End");
    EXPECT_EQ("three", FCombo->GetText());
    // Right steps to the next item in a list style, as Down does: Home goes to "one" and Right on
    // to "two".
    Run("key Home\nkey Right");
    EXPECT_EQ("two", FCombo->GetText());
    Type(u"t");
    EXPECT_EQ(1, keyPresses) << "the same character reaches a combo box that is not read-only";
}

TEST_F(ComboTest, ItemIndexByCodeRaisesOnChangeAndOnSelectAndMinusOneEmptiesTheText) {
    Fill({"one", "two"});
    Show();
    FCombo->SetItemIndex(1);
    EXPECT_EQ("two", FCombo->GetText());
    // Emptying the text raises OnChange alone, which is the lone "change " entry with no text
    // behind it. The 7 that follows ends at the last index, 1, and raises both events again.
    FCombo->SetItemIndex(-1);
    EXPECT_EQ("", FCombo->GetText());
    FCombo->SetItemIndex(7);  // clamped by the list
    EXPECT_EQ("two", FCombo->GetText());
    EXPECT_EQ((std::vector<std::string>{"change two", "select two", "change ", "change two", "select two"}), FLog);
}

TEST_F(ComboTest, FillingAClearedListByCodeShowsTheFirstItemWithoutOnChange) {
    FCombo->SetStyle(csDropDownList);
    Fill({"old"});
    Show();
    FCombo->Clear();
    Fill({"None", "Mechanical Part", "Electronic Part"});
    EXPECT_EQ(0, FCombo->GetItemIndex());
    EXPECT_EQ("None", FCombo->GetText());
    // The log was emptied by Show(), so this covers Clear() as well: neither clearing nor filling
    // may look like a choice of the user.
    EXPECT_TRUE(FLog.empty());
    std::vector<std::string> items;
    std::string error;
    ASSERT_TRUE(vcl::ListItems(*FCombo, items, error)) << error;
    EXPECT_EQ((std::vector<std::string>{"None", "Mechanical Part", "Electronic Part"}), items);
    // Scripts choose as a click in the list.
    Run("select Combo \"Electronic Part\"");
    EXPECT_EQ("Electronic Part", FCombo->GetText());
    EXPECT_EQ((std::vector<std::string>{"change Electronic Part", "select Electronic Part"}), FLog);
    // A list style refuses a text that is no item.
    SetWindowTextW(FCombo->Handle(), u"Nothing");
    EXPECT_EQ("Electronic Part", FCombo->GetText());
    // Setting the window's text finds an item without regard to case, so "mechanical part" selects
    // "Mechanical Part" at index 1.
    SetWindowTextW(FCombo->Handle(), u"mechanical part");
    EXPECT_EQ(1, FCombo->GetItemIndex());
}

// The list of a combo box on a hidden form opens and closes without the combo box taking the
// focus: a hidden form cannot have it.
TEST_F(ComboTest, OnAHiddenFormTheListOpensAndClosesWithoutTakingTheFocus) {
    Fill({"One", "Two"});
    ASSERT_FALSE(FForm->Visible());
    // Focusing a control on an invisible form raises an exception in the VCL, so a combo box that
    // tried it would fail here. Show() is left out on purpose, since it would show the form.
    EXPECT_NO_THROW(FCombo->SetDroppedDown(true));
    EXPECT_TRUE(FCombo->DroppedDown());
    EXPECT_NO_THROW(FCombo->SetDroppedDown(false));
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_FALSE(ListShowing());
}

TEST_F(ComboTest, CtrlEnterClicksTheSecondButtonEvenWhenItIsHidden) {
    int clicks = 0;
    FCombo->OnButton2Click = [&](TObject* sender) {
        // The sender is the second button itself, not the combo box, even when the click comes
        // from the keyboard.
        EXPECT_EQ(FCombo->Button2(), sender);
        ++clicks;
    };
    Show();
    EXPECT_FALSE(FCombo->Button2()->Visible());
    Run("key Ctrl+Enter");
    EXPECT_EQ(1, clicks);
    // Taken while the second button is hidden; the text area must later end one button width
    // further left.
    const int textEnd = FCombo->GetEditRect().right;
    FCombo->SetShowButton2(true);
    Pump();
    EXPECT_TRUE(FCombo->Button2()->Visible());
    // The second button takes the far right and the text gives way to it.
    EXPECT_GT(FCombo->Button2()->Left(), FCombo->Button()->Left());
    EXPECT_EQ(textEnd - FCombo->Button2()->Width(), FCombo->GetEditRect().right);
    Run("key Ctrl+Enter");
    EXPECT_EQ(2, clicks);
}

TEST_F(ComboTest, OtherMouseHooksHearEveryMoveWhileTheListShows) {
    Fill({"one", "two"});
    Show();
    int moves = 0;
    // Set before the list opens. Windows calls the hook set last first, so this one hears a move
    // only if the list's own hook passes it on.
    HHOOK hook = win::SetHook(WH_MOUSE, [&](int code, WPARAM message, LPARAM) -> LRESULT {
        if (code == HC_ACTION && message == WM_MOUSEMOVE) ++moves;
        return 0;
    });
    FCombo->SetDroppedDown(true);
    Pump();
    // Drops moves that opening the list may have caused, so the count belongs to MoveMouse.
    moves = 0;
    MoveMouse(POINT{300, 150});
    EXPECT_EQ(2, moves);
    EXPECT_TRUE(FCombo->DroppedDown());  // moves elsewhere leave it open
    // The hook holds a reference to the local counter and must go before the test ends.
    UnhookWindowsHookEx(hook);
}

TEST_F(ComboTest, DestroyingOrDisablingTheComboBoxClosesItsListAndRemovesTheHooks) {
    Fill({"one", "two"});
    Show();
    // No mouse hook may exist beforehand, or the later checks would say nothing about the list's
    // own.
    ASSERT_FALSE(win::HasHooks(WH_MOUSE));
    FCombo->SetDroppedDown(true);
    Pump();
    EXPECT_TRUE(win::HasHooks(WH_MOUSE));
    EXPECT_EQ(FCombo->ListBox(), CurrentDropDownList());
    FCombo->SetEnabled(false);
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_FALSE(win::HasHooks(WH_MOUSE));
    FCombo->SetEnabled(true);
    FCombo->SetDroppedDown(true);
    Pump();
    // Freed with its list still open, the harder case: the hook and the pointer to the current
    // list must not outlive it.
    FCombo->Free();
    FCombo = nullptr;
    Pump();
    EXPECT_FALSE(win::HasHooks(WH_MOUSE));
    EXPECT_EQ(nullptr, CurrentDropDownList());
}

TEST_F(ComboTest, AClickElsewhereOrTheApplicationLosingActivationClosesTheList) {
    Fill({"one", "two"});
    FCombo->SetItemIndex(0);
    Show();
    FCombo->SetDroppedDown(true);
    Pump();
    Run("click Other 5 5");
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_EQ("one", FCombo->GetText());
    FCombo->SetDroppedDown(true);
    Pump();
    // A false first parameter tells the form that its application is losing activation. The
    // message is sent, not posted, so the list must be closed when the call returns.
    SendMessage(FForm->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_FALSE(ListShowing());
}

TEST_F(ComboTest, HandlersMayChangeTheItemsWhileTheListOpensOrChooses) {
    Fill({"one", "two", "three"});
    FCombo->SetItemIndex(0);
    FCombo->OnDropDown = [this](TObject*) {
        FCombo->GetItems().Clear();
        Fill({"fresh", "items"});
    };
    FCombo->OnSelect = [this](TObject*) { FCombo->GetItems().Clear(); };
    Show();
    FCombo->SetDroppedDown(true);
    Pump();
    // OnDropDown replaced three items by two before the list was shown, so the list must measure
    // and show the new ones.
    EXPECT_EQ(2, FCombo->ListBox()->Count());
    EXPECT_TRUE(ListShowing());
    ClickAt(ListRow(1));
    EXPECT_FALSE(FCombo->DroppedDown());
    EXPECT_EQ(0, FCombo->ListBox()->Count());
    // OnSelect has emptied the list by now, and the text chosen before it stays.
    EXPECT_EQ("items", FCombo->GetText());
    EXPECT_FALSE(win::HasHooks(WH_MOUSE));
    // An item chosen by the keys in an emptied list changes nothing.
    FCombo->OnDropDown = nullptr;
    // With OnDropDown gone nothing refills the list, so Alt+Down and Enter act on one without
    // items.
    Run("key Down\nkey Up\nkey Alt+Down\nkey Enter");
    EXPECT_EQ("items", FCombo->GetText());
    EXPECT_FALSE(FCombo->DroppedDown());
}

TEST_F(ComboTest, ADropDownCountBelowOneShowsOneRowAndAnInstantDelayRestartsEverySearch) {
    FCombo->SetStyle(csDropDownList);
    Fill({"Alpha", "Beta", "Bravo"});
    FCombo->SetDropDownCount(-5);
    EXPECT_EQ(1, FCombo->DropDownCount());
    FCombo->SetAutoCompleteDelay(0);
    Show();
    // Kept together, the letters would search for "br" and find "Bravo". With no delay the "r"
    // stands alone and matches nothing, and a search that found nothing is not kept.
    Run("type b\ntype r");
    // Each character is a new search: "r" alone finds nothing, and "Beta" stays.
    EXPECT_EQ("Beta", FCombo->GetText());
    EXPECT_EQ(u"", FCombo->SearchText());
    const RECT list = ListRect();
    EXPECT_EQ(FCombo->ListBox()->RowHeight() + 4, list.bottom - list.top);
}

TEST_F(ComboTest, FormFilesSetTheListsPropertiesThroughTheComboBox) {
    const TPropInfo* drawItem = GetPropInfo(TXPComboBox::Class, "OnDrawItem");
    ASSERT_NE(nullptr, drawItem);
    int drawn = 0;
    EXPECT_TRUE(drawItem->SetMethod(*FCombo, std::any(TDrawItemEvent([&](TWinControl*, int, RECT, TOwnerDrawState) { ++drawn; }))));
    // A handler of another event type is refused. Coming after the right one, this also shows that
    // the refusal leaves the first handler in place.
    EXPECT_FALSE(drawItem->SetMethod(*FCombo, std::any(TNotifyEvent())));
    ASSERT_TRUE(FCombo->OnDrawItem());
    // Calls the stored handler directly, without painting, to prove that it is the one set through
    // the property.
    FCombo->OnDrawItem()(FCombo, 0, RECT{}, TOwnerDrawState{});
    EXPECT_EQ(1, drawn);
    SetOrdProp(*FCombo, "DropDownCount", 20);
    EXPECT_EQ(20, FCombo->DropDownCount());
    SetOrdProp(*FCombo, "Style", csDropDownList);
    EXPECT_EQ(csDropDownList, FCombo->Style());
    const TPropInfo* items = GetPropInfo(TXPComboBox::Class, "Items");
    ASSERT_NE(nullptr, items);
    // The strings are the live list, not a copy: what is added here arrives in the list box.
    items->GetStrings(*FCombo)->Add("via the form");
    EXPECT_EQ(1, FCombo->ListBox()->Count());
}

TEST_F(ClassicComboTest, TheClassicListStartsAtTheEditsOuterEdge) {
    Fill({"one", "two"});
    Show();
    FCombo->SetDroppedDown(true);
    Pump();
    RECT combo{};
    GetWindowRect(FCombo->Handle(), &combo);
    const RECT list = ListRect();
    // Here the list lines up exactly with the combo box's window on the left and at the bottom,
    // and is 2 pixels higher than its rows, where the other look adds 4.
    EXPECT_EQ(combo.left, list.left);
    EXPECT_EQ(combo.bottom, list.top);
    EXPECT_EQ(2 * FCombo->ListBox()->RowHeight() + 2, list.bottom - list.top);
}

}  // namespace
