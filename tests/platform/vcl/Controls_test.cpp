#include "platform/vcl/Controls.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

class ControlsTest : public VclTest {
protected:
    TForm* NewForm(int width = 400, int height = 300) {
        TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, width, height);
        return form;
    }
    template <class T>
    T* Add(TWinControl* parent, RECT bounds) {
        T* c = new T(GetParentForm(parent) ? static_cast<TComponent*>(GetParentForm(parent)) : parent);
        c->SetParent(parent);
        c->SetBoundsRect(bounds);
        return c;
    }
};

TEST_F(ControlsTest, AlignedControlsShareTheClientAreaInSideOrder) {
    TForm* form = NewForm();
    auto* bottom = Add<TPanel>(form, RECT{0, 0, 10, 30});
    auto* top2 = Add<TPanel>(form, RECT{0, 50, 10, 70});
    auto* top1 = Add<TPanel>(form, RECT{0, 10, 10, 30});
    auto* left = Add<TPanel>(form, RECT{0, 0, 40, 10});
    auto* client = Add<TPanel>(form, RECT{0, 0, 10, 10});
    form->DisableAlign();
    client->SetAlign(alClient);
    left->SetAlign(alLeft);
    top2->SetAlign(alTop);
    top1->SetAlign(alTop);
    bottom->SetAlign(alBottom);
    // Nothing moves until alignment is enabled again.
    EXPECT_EQ((RECT{0, 0, 10, 10}), client->BoundsRect());
    form->EnableAlign();
    EXPECT_EQ((RECT{0, 0, 400, 20}), top1->BoundsRect());  // the one higher up comes first
    EXPECT_EQ((RECT{0, 20, 400, 40}), top2->BoundsRect());
    EXPECT_EQ((RECT{0, 270, 400, 300}), bottom->BoundsRect());
    EXPECT_EQ((RECT{0, 40, 40, 270}), left->BoundsRect());
    EXPECT_EQ((RECT{40, 40, 400, 270}), client->BoundsRect());
    form->SetBorderWidth(5);
    EXPECT_EQ((RECT{5, 5, 395, 25}), top1->BoundsRect());
    EXPECT_EQ((RECT{45, 45, 395, 265}), client->BoundsRect());
    // Hidden controls give their room back.
    top1->SetVisible(false);
    EXPECT_EQ((RECT{5, 5, 395, 25}), top2->BoundsRect());
    form->Free();
}

TEST_F(ControlsTest, AnchoredControlsKeepTheirDistancesWhenTheParentResizes) {
    TForm* form = NewForm(200, 100);
    auto* stretch = Add<TEdit>(form, RECT{10, 10, 190, 31});
    stretch->SetAnchors({akLeft, akTop, akRight});
    auto* corner = Add<TButton>(form, RECT{120, 70, 190, 95});
    corner->SetAnchors({akRight, akBottom});
    auto* centred = Add<TPanel>(form, RECT{90, 40, 110, 50});
    centred->SetAnchors({});
    form->SetBounds(0, 0, 300, 200);
    EXPECT_EQ((RECT{10, 10, 290, 31}), stretch->BoundsRect());
    EXPECT_EQ((RECT{220, 170, 290, 195}), corner->BoundsRect());
    EXPECT_EQ((RECT{140, 85, 160, 95}), centred->BoundsRect());
    form->Free();
}

TEST_F(ControlsTest, ConstraintsAndCanResizeLimitSizes) {
    TForm* form = NewForm();
    auto* panel = Add<TPanel>(form, RECT{0, 0, 50, 50});
    panel->Constraints().MinWidth = 40;
    panel->Constraints().MaxHeight = 60;
    panel->SetBounds(0, 0, 10, 100);
    EXPECT_EQ((RECT{0, 0, 40, 60}), panel->BoundsRect());
    panel->OnCanResize = [](TObject*, int& w, int& h, bool& resize) { resize = w < 100; };
    panel->SetWidth(120);
    EXPECT_EQ(40, panel->Width());
    form->Free();
}

TEST_F(ControlsTest, WindowlessControlsGetMouseMessagesThroughTheirParentWithTheirOwnCoordinates) {
    TForm* form = NewForm();
    form->Show();
    auto* label = Add<TLabel>(form, RECT{50, 40, 150, 60});
    label->SetAutoSize(false);
    POINT at{};
    int clicks = 0;
    label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { at = POINT{x, y}; };
    label->OnClick = [&](TObject*) { ++clicks; };
    Pump();
    ClickAt(form->ClientToScreen(POINT{60, 45}));
    EXPECT_EQ((POINT{10, 5}), at);
    EXPECT_EQ(1, clicks);
    // Pressed on it, released beside it: no click.
    const POINT inside = form->ClientToScreen(POINT{60, 45}), outside = form->ClientToScreen(POINT{300, 200});
    win::PostMouseMove(inside);
    win::PostMouseButton(win::TMouseButton::Left, true, inside);
    win::PostMouseMove(outside);
    win::PostMouseButton(win::TMouseButton::Left, false, outside);
    Pump();
    EXPECT_EQ(1, clicks);
    form->Free();
}

TEST_F(ControlsTest, MouseEnterAndLeaveReachWindowlessControlsFromTheIdleStep) {
    TForm* form = NewForm();
    form->Show();
    auto* a = Add<TLabel>(form, RECT{10, 10, 60, 30});
    a->SetAutoSize(false);
    auto* b = Add<TLabel>(form, RECT{100, 10, 150, 30});
    b->SetAutoSize(false);
    std::vector<std::string> heard;
    struct TWatch : TControl {};
    form->WindowProc = [&, form](TMessage& m) {
        if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) {
            auto* who = reinterpret_cast<TControl*>(m.LParam);
            heard.push_back(std::string(m.Msg == CM_MOUSEENTER ? "enter " : "leave ") + (who == a ? "a" : who == b ? "b" : "?"));
        }
        form->WndProc(m);
    };
    win::PostMouseMove(form->ClientToScreen(POINT{20, 20}));
    Pump();
    win::PostMouseMove(form->ClientToScreen(POINT{120, 20}));
    Pump();
    EXPECT_EQ((std::vector<std::string>{"enter a", "leave a", "enter b"}), heard);
    form->WindowProc = [form](TMessage& m) { form->WndProc(m); };
    form->Free();
}

TEST_F(ControlsTest, AContextMenuPopsUpOnRightClickAndRunsTheChosenItem) {
    TForm* form = NewForm();
    auto* menu = new TPopupMenu(form);
    auto* open = new TMenuItem(form);
    open->SetCaption("&Open");
    auto* recent = new TMenuItem(form);
    recent->SetCaption("Recent");
    auto* first = new TMenuItem(form);
    first->SetCaption("One");
    recent->Add(first);
    menu->Items()->Add(open);
    menu->Items()->Add(recent);
    std::vector<std::string> clicked;
    open->OnClick = [&](TObject*) { clicked.push_back("open"); };
    first->OnClick = [&](TObject*) { clicked.push_back("one"); };
    form->SetPopupMenu(menu);
    form->Show();
    Pump();
    TStepObserver steps;
    SetModalObserver(&steps);
    steps.Steps.push_back([&] {
        EXPECT_EQ(menu, vcl::ActivePopupMenu());
        EXPECT_FALSE(vcl::ChooseMenuItem("Nothing"));
        EXPECT_TRUE(vcl::ChooseMenuItem("Recent/One"));
    });
    const POINT at = form->ClientToScreen(POINT{50, 50});
    win::PostMouseMove(at);
    win::PostMouseButton(win::TMouseButton::Right, true, at);
    win::PostMouseButton(win::TMouseButton::Right, false, at);
    Pump();
    EXPECT_EQ((std::vector<std::string>{"one"}), clicked);
    EXPECT_EQ(nullptr, vcl::ActivePopupMenu());
    // Keyboard: down to the first item, Enter.
    steps.Steps.push_back([&] { Key(VK_DOWN); });
    steps.Steps.push_back([&] { Key(VK_RETURN); });
    menu->Popup(100, 100);
    EXPECT_EQ((std::vector<std::string>{"one", "open"}), clicked);
    form->Free();
}

TEST_F(ControlsTest, AHintShowsAfterThePauseOnTheVirtualClockAndHidesLater) {
    TForm* form = NewForm();
    auto* button = Add<TButton>(form, RECT{10, 10, 90, 35});
    button->SetHint("Save the file|Saves the document under its name");
    button->SetShowHint(true);
    form->Show();
    Pump();
    win::PostMouseMove(Centre(button));
    Pump();
    EXPECT_EQ("Saves the document under its name", Application()->Hint());
    EXPECT_EQ(nullptr, Application()->HintWindow());
    FClock.Advance(Application()->HintPause);
    Pump();
    ASSERT_NE(nullptr, Application()->HintWindow());
    EXPECT_TRUE(IsWindowVisible(Application()->HintWindow()->Handle()));
    EXPECT_EQ("Save the file", Application()->HintWindow()->Caption());
    FClock.Advance(Application()->HintHidePause);
    Pump();
    EXPECT_FALSE(IsWindowVisible(Application()->HintWindow()->Handle()));
    form->Free();
}

TEST_F(ControlsTest, ATimerFiresOnTheVirtualClockWhileEnabled) {
    auto* timer = new TTimer(nullptr);
    int ticks = 0;
    timer->SetInterval(100);
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    FClock.Advance(99);
    Pump();
    EXPECT_EQ(0, ticks);
    FClock.Advance(1);
    Pump();
    EXPECT_EQ(1, ticks);
    FClock.Advance(250);
    Pump();
    EXPECT_EQ(2, ticks);  // missed periods fold into one
    timer->SetEnabled(false);
    FClock.Advance(500);
    Pump();
    EXPECT_EQ(2, ticks);
    delete timer;
}

TEST_F(ControlsTest, SettingANameSetsTheCaptionWhileItStillFollowsTheName) {
    TForm* form = NewForm();
    auto* button = new TButton(form);
    button->SetName("Button1");
    EXPECT_EQ("Button1", button->Caption());
    button->SetName("Button2");
    EXPECT_EQ("Button2", button->Caption());
    button->SetCaption("Go");
    button->SetName("Button3");
    EXPECT_EQ("Go", button->Caption());
    form->Free();
}

TEST_F(ControlsTest, ParentFontAndColourFlowDownUntilAChildSetsItsOwn) {
    TForm* form = NewForm();
    auto* panel = Add<TPanel>(form, RECT{0, 0, 100, 100});
    panel->SetParentColor(true);
    auto* label = Add<TLabel>(panel, RECT{0, 0, 50, 20});
    form->Font().SetSize(14);
    form->SetColor(clRed);
    EXPECT_EQ(14, label->Font().Size());
    EXPECT_EQ(clRed, panel->Color());
    label->Font().SetStyle({fsBold});
    EXPECT_FALSE(label->ParentFont());
    form->Font().SetSize(20);
    EXPECT_EQ(14, label->Font().Size());
    form->Free();
}

TEST_F(ControlsTest, ControlsPaintThemselvesOntoTheirForm) {
    TForm* form = NewForm(120, 80);
    form->SetColor(clWhite);
    auto* panel = Add<TPanel>(form, RECT{10, 10, 60, 40});
    panel->SetColor(clRed);
    panel->SetBevelOuter(bvNone);
    auto* bevel = Add<TBevel>(form, RECT{70, 10, 110, 40});
    bevel->SetShape(bsBox);
    form->Show();
    Pump();
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(5, 5));
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(30, 30));
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(70, 20));  // the lowered box's top-left line
    EXPECT_EQ(ColorToRGB(clBtnHighlight), ScreenPixel(109, 20));
    form->Free();
}

TEST_F(ControlsTest, ARepaintAfterOneControlChangesTouchesOnlyThatControl) {
    TForm* form = NewForm(200, 100);
    auto* a = Add<TPanel>(form, RECT{0, 0, 100, 100});
    auto* b = Add<TPanel>(form, RECT{100, 0, 200, 100});
    int paintsA = 0, paintsB = 0;
    a->WindowProc = [&, a](TMessage& m) {
        if (m.Msg == WM_PAINT) ++paintsA;
        a->WndProc(m);
    };
    b->WindowProc = [&, b](TMessage& m) {
        if (m.Msg == WM_PAINT) ++paintsB;
        b->WndProc(m);
    };
    form->Show();
    Pump();
    paintsA = paintsB = 0;
    b->SetCaption("changed");
    Pump();
    EXPECT_EQ(0, paintsA);
    EXPECT_EQ(1, paintsB);
    form->Free();
}

}  // namespace
