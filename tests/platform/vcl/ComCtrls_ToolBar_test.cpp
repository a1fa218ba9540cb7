#include "platform/vcl/ComCtrls_ToolBar.h"

#include "platform/vcl/FormReader.h"
#include "platform/vcl/Menus.h"
#include "tests/platform/vcl/VclTestSupport.h"

using namespace velmora;
using namespace velmora::vcl::test;

namespace {

struct TBarForm : TForm {
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TBarForm::Class = ClassInfoOf<TBarForm>("TBarForm", &TForm::Class);

const char* const BarForm = R"(object BarForm: TBarForm
  Left = 0
  Top = 0
  Width = 600
  Height = 100
  Color = clWhite
  object Bar: TToolBar
    Left = 0
    Top = 0
    Width = 600
    Height = 22
    Images = Images
    List = True
    ShowCaptions = True
    object OpenButton: TToolButton
      Caption = 'Open'
      ImageIndex = 0
    end
    object MenuButton: TToolButton
      Caption = 'Refresh'
      ImageIndex = 1
      Style = tbsDropDown
      DropdownMenu = Menu
    end
    object Gap: TToolButton
      Width = 8
      Style = tbsSeparator
    end
    object PlainButton: TToolButton
      Caption = 'Plain'
      ImageIndex = -1
    end
  end
  object Images: TImageList
  end
  object Menu: TPopupMenu
    object FirstItem: TMenuItem
      Caption = 'First'
    end
  end
end
)";

class ToolBarTest : public VclTest {
protected:
    ToolBarTest() {
        RegisterClass(TBarForm::Class);
        FForm = std::make_unique<TBarForm>(nullptr);
        ReadComponentFromText(FForm.get(), BarForm, "BarForm.dfm");
        // Two 16 x 16 images: solid red and solid blue.
        auto* images = FForm->Find<TImageList>("Images");
        for (TColor colour : {clRed, clBlue}) {
            TBitmap bitmap(16, 16);
            bitmap.Canvas().Brush().SetColor(colour);
            bitmap.Canvas().FillRect(RECT{0, 0, 16, 16});
            images->Add(&bitmap, nullptr);
        }
        FBar = FForm->Find<TToolBar>("Bar");
        FForm->Show();
        Pump();
    }
    ~ToolBarTest() override {
        FForm.reset();
        UnRegisterClass(TBarForm::Class);
    }
    TToolButton* Button(const char* name) { return FForm->Find<TToolButton>(name); }
    int TextWidth(const std::string& text) {
        FBar->Canvas().Font().Assign(&FBar->Font());
        return FBar->Canvas().TextExtent(text).cx;
    }
    POINT ScreenOf(TControl* c, int x, int y) { return c->ClientToScreen(POINT{x, y}); }
    // A drop-down button's arrow part on the screen.
    RECT ArrowOf(TToolButton* button) {
        const POINT topLeft = ScreenOf(button, button->Width() - TToolButton::DropDownWidth, 0);
        return RECT{topLeft.x, topLeft.y, topLeft.x + TToolButton::DropDownWidth, topLeft.y + button->Height()};
    }
    // An arrow's pixels as shown once the pointer has moved off the bar.
    std::vector<COLORREF> ArrowShownAway(const RECT& arrow) {
        win::PostMouseMove(POINT{300, 80});
        Pump();
        return PixelsShown(arrow);
    }

    std::unique_ptr<TBarForm> FForm;
    TToolBar* FBar = nullptr;
};

TEST_F(ToolBarTest, ListStyleButtonsTakeImageAndCaptionAndStandSideBySideInFileOrder) {
    ASSERT_EQ(4, FBar->ButtonCount());
    EXPECT_EQ(Button("OpenButton"), FBar->Buttons(0));
    EXPECT_EQ(Button("PlainButton"), FBar->Buttons(3));
    struct Case {
        const char* Name;
        int Width;
    } cases[] = {
        {"OpenButton", 4 + 16 + 3 + TextWidth("Open") + 4},
        {"MenuButton", 4 + 16 + 3 + TextWidth("Refresh") + 4 + TToolButton::DropDownWidth},
        {"Gap", 8},
        {"PlainButton", 4 + TextWidth("Plain") + 4},
    };
    int left = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TToolButton* button = Button(c.Name);
        EXPECT_EQ(left, button->Left());
        EXPECT_EQ(c.Width, button->Width());
        EXPECT_EQ(22, button->Height());
        left += c.Width;
    }
    // A longer caption widens its button and moves the ones after it.
    Button("OpenButton")->SetCaption("Open Again");
    EXPECT_EQ(4 + 16 + 3 + TextWidth("Open Again") + 4, Button("OpenButton")->Width());
    EXPECT_EQ(Button("OpenButton")->Width(), Button("MenuButton")->Left());
}

TEST_F(ToolBarTest, WithoutCaptionsAListStyleButtonIsAsWideAsItsImageInANarrowFrame) {
    FBar->SetShowCaptions(false);
    EXPECT_EQ(16 + 6, Button("OpenButton")->Width());
    EXPECT_EQ(16 + 6 + TToolButton::DropDownWidth, Button("MenuButton")->Width());
    EXPECT_EQ(22 + 22 + TToolButton::DropDownWidth + 8, Button("PlainButton")->Left());
    EXPECT_EQ(22, Button("PlainButton")->Width()) << "a button with neither is square";
}

TEST_F(ToolBarTest, WithoutListStyleEveryButtonHasTheBarsButtonWidth) {
    FBar->SetList(false);
    FBar->SetButtonWidth(30);
    EXPECT_EQ(30, Button("OpenButton")->Width());
    EXPECT_EQ(30 + TToolButton::DropDownWidth, Button("MenuButton")->Width());
    EXPECT_EQ(8, Button("Gap")->Width());
    EXPECT_EQ(68 + TToolButton::DropDownWidth, Button("PlainButton")->Left());
}

TEST_F(ToolBarTest, TheArrowOfADropDownButtonOpensItsMenuBelowItAndTheRestClicks) {
    TToolButton* button = Button("MenuButton");
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    TStepObserver observer;
    SetModalObserver(&observer);
    POINT menuAt{-1, -1};
    bool droppedWhileOpen = false;
    observer.Steps.push_back([&] {
        ASSERT_NE(nullptr, vcl::ActivePopupMenu());
        droppedWhileOpen = button->DroppedDown();
        RECT r;
        GetWindowRect(GetCapture(), &r);
        menuAt = POINT{r.left, r.top};
        vcl::DismissActiveMenu();
    });
    ClickAt(ScreenOf(button, button->Width() - 4, 10));
    EXPECT_EQ(std::vector<std::string>{"menu"}, observer.Started);
    EXPECT_TRUE(droppedWhileOpen);
    EXPECT_FALSE(button->DroppedDown());
    const POINT below = ScreenOf(button, 0, button->Height());
    EXPECT_EQ(below.x, menuAt.x);
    EXPECT_EQ(below.y, menuAt.y);
    EXPECT_EQ(0, clicks) << "the arrow does not click";

    ClickAt(ScreenOf(button, 5, 10));
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(1u, observer.Started.size()) << "the face opens no menu";

    button->SetEnabled(false);
    ClickAt(ScreenOf(button, button->Width() - 4, 10));
    ClickAt(ScreenOf(button, 5, 10));
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(1u, observer.Started.size());
    SetModalObserver(nullptr);
}

TEST_F(ToolBarTest, ButtonsDrawTheirImageBeforeTheCaptionGreyedWhenDisabled) {
    FForm->Repaint();
    Pump();
    TToolButton* open = Button("OpenButton");
    const POINT image = ScreenOf(open, 4 + 8, 11);
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(image.x, image.y));
    TToolButton* menu = Button("MenuButton");
    const POINT blue = ScreenOf(menu, 4 + 8, 11);
    EXPECT_EQ(RGB(0, 0, 255), ScreenPixel(blue.x, blue.y));
    // The arrow's middle row is drawn in the button text colour.
    const POINT arrow = ScreenOf(menu, menu->Width() - TToolButton::DropDownWidth / 2, 10);
    EXPECT_EQ(ColorToRGB(clBtnText), ScreenPixel(arrow.x, arrow.y));

    // The separator's etched line in its middle: dark, then light.
    TToolButton* gap = Button("Gap");
    const POINT line = ScreenOf(gap, gap->Width() / 2 - 1, 10);
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(line.x, line.y));
    EXPECT_EQ(ColorToRGB(clBtnHighlight), ScreenPixel(line.x + 1, line.y));

    open->SetEnabled(false);
    FForm->Repaint();
    Pump();
    EXPECT_NE(RGB(255, 0, 0), ScreenPixel(image.x, image.y)) << "a disabled image is not drawn as it is";
}

// A flat button shows a raised frame while the pointer is over it. Once the pointer has gone,
// also into the menu the button dropped or into a form its click opened (while they are open,
// released and without a frame), the button looks as before, on a transparent bar too, whose
// parent shows under the buttons.
TEST_F(ToolBarTest, TheHoverFrameGoesWithThePointerAlsoIntoAMenuOrAFormAClickOpened) {
    FForm->SetColor(clAqua);
    FBar->SetTransparent(true);
    TToolButton* open = Button("OpenButton");
    TToolButton* menu = Button("MenuButton");
    TStepObserver observer;
    SetModalObserver(&observer);
    // What the screen shows of a button's face (a drop-down button's without its arrow part).
    auto face = [&](TToolButton* button) {
        win::ProcessPaintMessages();
        HBITMAP screen = win::ComposeScreen();
        const auto pixels = gdi::BitmapPixels(screen);
        const POINT o = ScreenOf(button, 0, 0);
        const int width = button->Width() - (button->Style() == tbsDropDown ? TToolButton::DropDownWidth : 0);
        std::vector<COLORREF> shown;
        for (int y = 0; y < button->Height(); ++y)
            for (int x = 0; x < width; ++x) shown.push_back(pixels.ColorAt(o.x + x, o.y + y));
        DeleteObject(screen);
        return shown;
    };
    const POINT away{300, 80};
    win::PostMouseMove(away);
    Pump();
    const POINT corner = ScreenOf(open, 1, 1);
    EXPECT_EQ(ColorToRGB(clAqua), ScreenPixel(corner.x, corner.y)) << "the form under the bar";

    TForm* dialog = Create<TForm>(nullptr, TCustomForm::TNew{});
    dialog->SetBounds(200, 200, 200, 100);
    // Each moves the pointer off the button and answers the button's face as shown then.
    const struct {
        const char* Where;
        TToolButton* Button;
        std::function<std::vector<COLORREF>()> Leave;
    } cases[] = {
        {"elsewhere on the form", open,
         [&] {
             win::PostMouseMove(away);
             Pump();
             return face(open);
         }},
        {"into the menu its arrow dropped", menu,
         [&] {
             std::vector<COLORREF> inMenu;
             observer.Steps.push_back([&] {
                 RECT r;
                 GetWindowRect(GetCapture(), &r);
                 win::PostMouseMove(POINT{r.left + 10, r.top + 8});
                 Application()->ProcessMessages();
                 inMenu = face(menu);
                 vcl::DismissActiveMenu();
             });
             const POINT arrow = ScreenOf(menu, menu->Width() - 4, 10);
             win::PostMouseButton(win::TMouseButton::Left, true, arrow);
             win::PostMouseButton(win::TMouseButton::Left, false, arrow);
             Pump();
             EXPECT_EQ(std::vector<std::string>{"menu"}, observer.Started);
             return inMenu;
         }},
        {"into a form its click opened", open,
         [&] {
             std::vector<COLORREF> inDialog;
             open->OnClick = [&](TObject*) { dialog->ShowModal(); };
             observer.Steps.push_back([&] {
                 win::PostMouseMove(POINT{300, 250});
                 Pump();
                 inDialog = face(open);
                 dialog->SetModalResult(mrOk);
             });
             Click(open);
             open->OnClick = nullptr;
             EXPECT_EQ(face(open), inDialog) << "as it shows once the form has gone";
             return inDialog;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        const std::vector<COLORREF> plain = face(c.Button);
        win::PostMouseMove(ScreenOf(c.Button, 6, 6));
        Pump();
        ASSERT_NE(plain, face(c.Button)) << "the hover frame";
        EXPECT_EQ(plain, c.Leave());
    }
    dialog->Free();
    SetModalObserver(nullptr);
}

// A drop-down button's arrow shows pressed while the menu it dropped is open, and released once
// the menu has closed: already while a form that the chosen item opened is shown, as after a
// menu closed unchosen.
TEST_F(ToolBarTest, TheArrowShowsPressedOnlyWhileItsMenuIsOpen) {
    TToolButton* button = Button("MenuButton");
    const RECT arrow = ArrowOf(button);
    const std::vector<COLORREF> plain = ArrowShownAway(arrow);
    TStepObserver observer;
    SetModalObserver(&observer);
    TForm* dialog = Create<TForm>(nullptr, TCustomForm::TNew{});
    dialog->SetBounds(200, 200, 200, 100);
    FForm->Find<TMenuItem>("FirstItem")->OnClick = [dialog](TObject*) { dialog->ShowModal(); };
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "an item opens a form" : "the menu closes unchosen");
        std::vector<COLORREF> inMenu, whileTheFormShows;
        observer.Started.clear();
        observer.Steps.push_back([&] {
            RECT menu;
            GetWindowRect(GetCapture(), &menu);
            win::PostMouseMove(POINT{menu.left + 10, menu.top + 8});
            Application()->ProcessMessages();
            inMenu = PixelsShown(arrow);
            if (chosen) vcl::ChooseMenuItem("First");
            else vcl::DismissActiveMenu();
        });
        if (chosen)
            observer.Steps.push_back([&] {
                win::PostMouseMove(POINT{300, 250});
                Pump();
                whileTheFormShows = PixelsShown(arrow);
                dialog->SetModalResult(mrOk);
            });
        const POINT onArrow = ScreenOf(button, button->Width() - 4, 10);
        win::PostMouseButton(win::TMouseButton::Left, true, onArrow);
        win::PostMouseButton(win::TMouseButton::Left, false, onArrow);
        Pump();
        EXPECT_TRUE(observer.Steps.empty());
        const std::vector<std::string> started =
            chosen ? std::vector<std::string>{"menu", "TForm"} : std::vector<std::string>{"menu"};
        EXPECT_EQ(started, observer.Started);
        EXPECT_NE(plain, inMenu) << "pressed while the menu is open";
        if (chosen) {
            EXPECT_EQ(plain, whileTheFormShows) << "released while the form shows";
        }
        EXPECT_EQ(plain, ArrowShownAway(arrow));
    }
    observer.Steps.clear();
    dialog->Free();
    SetModalObserver(nullptr);
}

// A menu with no item to show does not open: the arrow that dropped it shows released at once.
TEST_F(ToolBarTest, TheArrowOfAMenuWithNoItemToShowShowsReleased) {
    TToolButton* button = Button("MenuButton");
    FForm->Find<TMenuItem>("FirstItem")->SetVisible(false);
    const RECT arrow = ArrowOf(button);
    const std::vector<COLORREF> plain = ArrowShownAway(arrow);
    ClickAt(ScreenOf(button, button->Width() - 4, 10));
    EXPECT_EQ(nullptr, vcl::ActivePopupMenu());
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(plain, ArrowShownAway(arrow));
}

// While another menu runs, the arrow's menu does not open (one menu runs at a time): the arrow
// shows released at once, not pressed until some later menu closes.
TEST_F(ToolBarTest, TheArrowOfAMenuThatCannotOpenWhileAnotherRunsShowsReleased) {
    TToolButton* button = Button("MenuButton");
    const RECT arrow = ArrowOf(button);
    const std::vector<COLORREF> plain = ArrowShownAway(arrow);
    TPopupMenu other(nullptr);
    auto* item = new TMenuItem(&other);
    item->SetCaption("Other");
    other.Items()->Add(item);
    TStepObserver observer;
    SetModalObserver(&observer);
    bool droppedDown = true;
    TPopupMenu* active = nullptr;
    std::vector<COLORREF> whileTheOtherRuns;
    observer.Steps.push_back([&] {
        // No pointer reaches the bar while a menu holds the mouse; a press is the one way in.
        button->MouseDown(mbLeft, TShiftState{}, button->Width() - 4, 10);
        droppedDown = button->DroppedDown();
        active = vcl::ActivePopupMenu();
        Application()->ProcessMessages();
        whileTheOtherRuns = PixelsShown(arrow);
        vcl::DismissActiveMenu();
    });
    other.Popup(10, 40);
    SetModalObserver(nullptr);
    EXPECT_TRUE(observer.Steps.empty());
    EXPECT_FALSE(droppedDown);
    EXPECT_EQ(&other, active);
    EXPECT_EQ(plain, whileTheOtherRuns);
    EXPECT_EQ(plain, ArrowShownAway(arrow));
}

// A button that dropped its menu and then parted from it is not kept as the menu's popup
// component: parting ends the menu's notice of the button's end, so the button, freed later,
// would be left behind as a dangling component that the menu's next popup is sent to.
TEST_F(ToolBarTest, AMenuTheButtonPartedFromForgetsItAsItsPopupComponent) {
    TToolButton* button = Button("MenuButton");
    auto* menu = FForm->Find<TPopupMenu>("Menu");
    TStepObserver observer;
    SetModalObserver(&observer);
    observer.Steps.push_back([] { vcl::DismissActiveMenu(); });
    ClickAt(ScreenOf(button, button->Width() - 4, 10));
    SetModalObserver(nullptr);
    ASSERT_EQ(button, menu->PopupComponent());
    button->SetDropdownMenu(nullptr);
    EXPECT_EQ(nullptr, menu->PopupComponent());
    delete button;
    EXPECT_EQ(nullptr, menu->PopupComponent());
}

TEST_F(ToolBarTest, AButtonLeavesItsBarWhenFreedAndAFreedMenuIsForgotten) {
    delete Button("OpenButton");
    ASSERT_EQ(3, FBar->ButtonCount());
    EXPECT_EQ(0, Button("MenuButton")->Left());
    delete FForm->Find<TPopupMenu>("Menu");
    EXPECT_EQ(nullptr, Button("MenuButton")->DropdownMenu());
    // The arrow without a menu does nothing.
    TToolButton* button = Button("MenuButton");
    ClickAt(ScreenOf(button, button->Width() - 4, 10));
    EXPECT_EQ(nullptr, vcl::ActivePopupMenu());
}

// The item a button's menu runs may free what dropped the menu: its tool bar, or the form holding
// the bar and the menu. The click runs once the menu has closed; nothing freed is touched after.
enum class TFreedByButtonItem { ToolBar, Form };

class ToolBarItemFrees : public ToolBarTest, public ::testing::WithParamInterface<TFreedByButtonItem> {};

INSTANTIATE_TEST_SUITE_P(Table, ToolBarItemFrees, ::testing::Values(TFreedByButtonItem::ToolBar, TFreedByButtonItem::Form),
                         [](const auto& info) { return info.param == TFreedByButtonItem::ToolBar ? "ToolBar" : "Form"; });

TEST_P(ToolBarItemFrees, ItsButtonIsNotTouchedOnceTheItemsClickFreedIt) {
    TToolButton* button = Button("MenuButton");
    bool clicked = false;
    FForm->Find<TMenuItem>("FirstItem")->OnClick = [this, &clicked](TObject*) {
        clicked = true;
        if (GetParam() == TFreedByButtonItem::ToolBar) delete FBar;
        else FForm.reset();
    };
    TStepObserver observer;
    SetModalObserver(&observer);
    observer.Steps.push_back([] { EXPECT_TRUE(vcl::ChooseMenuItem("First")); });
    ClickAt(ScreenOf(button, button->Width() - 4, 10));
    SetModalObserver(nullptr);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(nullptr, vcl::ActivePopupMenu());
    if (GetParam() == TFreedByButtonItem::ToolBar) {
        ASSERT_TRUE(FForm);
        EXPECT_EQ(nullptr, FForm->Find<TToolBar>("Bar"));
        EXPECT_EQ(nullptr, FForm->Find<TPopupMenu>("Menu")->PopupComponent());
    }
}

}  // namespace
