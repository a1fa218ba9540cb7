#include "platform/vcl/ComCtrls_CoolBar.h"

#include "platform/vcl/ComCtrls_ToolBar.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/FormReader.h"
#include "tests/platform/vcl/VclTestSupport.h"

using namespace velmora;
using namespace velmora::vcl::test;

namespace {

struct TCoolForm : TForm {
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TCoolForm::Class = ClassInfoOf<TCoolForm>("TCoolForm", &TForm::Class);

// Three bands in one row; the controls' own places in the file are overridden by their bands.
const char* const CoolForm = R"(object CoolForm: TCoolForm
  Left = 0
  Top = 0
  ClientWidth = 1000
  ClientHeight = 200
  object Cool: TCoolBar
    Left = 0
    Top = 0
    Width = 1000
    Height = 38
    BandMaximize = bmNone
    Bands = <
      item
        Control = First
        MinHeight = 35
        MinWidth = 200
        Width = 300
      end
      item
        Break = False
        Control = Second
        MinHeight = 21
        MinWidth = 80
        Width = 100
      end
      item
        Break = False
        Control = Third
        MinWidth = 60
        MinHeight = 0
        Width = 150
      end>
    object First: TPanel
      Left = 500
      Top = 5
      Width = 10
      Height = 10
    end
    object Second: TPanel
      Left = 0
      Top = 0
      Width = 10
      Height = 10
    end
    object Third: TPanel
      Left = 0
      Top = 0
      Width = 10
      Height = 17
    end
  end
end
)";

class CoolBarTest : public VclTest {
protected:
    CoolBarTest() {
        RegisterClass(TCoolForm::Class);
        FForm = std::make_unique<TCoolForm>(nullptr);
        ReadComponentFromText(FForm.get(), CoolForm, "CoolForm.dfm");
        FCool = FForm->Find<TCoolBar>("Cool");
    }
    ~CoolBarTest() override {
        FForm.reset();
        UnRegisterClass(TCoolForm::Class);
    }
    TCoolBand* Band(int i) { return FCool->Bands()->Items(i); }
    TPanel* Panel(const char* name) { return FForm->Find<TPanel>(name); }

    std::unique_ptr<TCoolForm> FForm;
    TCoolBar* FCool = nullptr;
};

TEST_F(CoolBarTest, BandsReadFromTheFormFileHoldTheirControlsInOneRow) {
    ASSERT_EQ(3, FCool->Bands()->Count());
    EXPECT_EQ(Panel("First"), Band(0)->Control());
    EXPECT_EQ(Panel("Third"), Band(2)->Control());
    EXPECT_EQ(200, Band(0)->MinWidth());
    EXPECT_EQ(35, Band(0)->MinHeight());
    EXPECT_EQ(150, Band(2)->RequestedWidth());
    EXPECT_EQ(Band(1), FCool->Bands()->FindBand(Panel("Second")));
    // Widths as asked, the last band taking the rest of the row; the row as high as the highest
    // band plus its margins; each control after its band's gripper, centred in the row.
    struct Case {
        const char* Control;
        int BandLeft, BandWidth, Height;
    } cases[] = {{"First", 0, 300, 35}, {"Second", 300, 100, 21}, {"Third", 400, 600, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control);
        TCoolBand* band = FCool->Bands()->FindBand(Panel(c.Control));
        const RECT r = band->BandRect();
        EXPECT_EQ(c.BandLeft, r.left);
        EXPECT_EQ(c.BandWidth, band->Width());
        EXPECT_EQ(0, r.top);
        EXPECT_EQ(38, r.bottom);
        TPanel* control = Panel(c.Control);
        EXPECT_EQ(c.BandLeft + TCoolBand::GripperWidth, control->Left());
        EXPECT_EQ(c.BandWidth - TCoolBand::GripperWidth - 2, control->Width());
        EXPECT_EQ(c.Height, control->Height());
        EXPECT_EQ((38 - c.Height) / 2, control->Top());
    }
}

TEST_F(CoolBarTest, ANarrowBarTakesTheExcessFromTheLastBandsDownToTheirMinimums) {
    // Minimum band widths: 212, 92, 72.
    struct Case {
        int BarWidth;
        int Widths[3];
    } cases[] = {
        {550, {300, 100, 150}},  // exactly the asked widths
        {500, {300, 100, 100}},  // the last band gives 50
        {450, {286, 92, 72}},    // the last and the middle one down to their minimums, then the first
        {380, {216, 92, 72}},
        {376, {212, 92, 72}},    // all at their minimums, filling the bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BarWidth);
        FCool->SetWidth(c.BarWidth);
        int left = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.Widths[i], Band(i)->Width()) << "band " << i;
            EXPECT_EQ(left, Band(i)->BandRect().left);
            left += c.Widths[i];
        }
    }
    // Widening the bar again gives the asked widths back.
    FCool->SetWidth(1000);
    EXPECT_EQ(300, Band(0)->Width());
    EXPECT_EQ(100, Band(1)->Width());
}

TEST_F(CoolBarTest, ABreakStartsANewRowAndHiddenBandsTakeNoPlace) {
    Band(2)->SetBreak(true);
    EXPECT_EQ(0, Band(2)->BandRect().left);
    EXPECT_EQ(38, Band(2)->BandRect().top);
    EXPECT_EQ(1000, Band(2)->Width()) << "alone in its row, the band fills it";
    EXPECT_EQ(700, Band(1)->Width()) << "now last of the first row";
    EXPECT_EQ(38 + (20 - 17) / 2, Panel("Third")->Top());

    Band(1)->SetVisible(false);
    EXPECT_FALSE(Panel("Second")->Visible());
    EXPECT_EQ(1000, Band(0)->Width());
}

TEST_F(CoolBarTest, AFreedControlLeavesItsBandAndAControlStandsInOneBandOnly) {
    delete Panel("Second");
    EXPECT_EQ(nullptr, Band(1)->Control());
    FCool->ArrangeBands();
    Band(1)->SetControl(Panel("Third"));
    EXPECT_EQ(Panel("Third"), Band(1)->Control());
    EXPECT_EQ(nullptr, Band(2)->Control());
    // A control made elsewhere moves onto the bar.
    TPanel outside(FForm.get());
    outside.SetParent(FForm.get());
    TCoolBand* added = FCool->Bands()->Add();
    added->SetBreak(false);
    added->SetControl(&outside);
    EXPECT_EQ(FCool, outside.Parent());
    EXPECT_EQ(added->BandRect().left + TCoolBand::GripperWidth, outside.Left());
}

TEST_F(CoolBarTest, GrippersAndBandBordersAreDrawn) {
    FForm->Show();
    FForm->Repaint();
    Pump();
    const POINT origin = FCool->ClientToScreen(POINT{0, 0});
    // The gripper's left edge is light, its right edge dark, the face between.
    EXPECT_EQ(ColorToRGB(clBtnHighlight), ScreenPixel(origin.x + 4, origin.y + 10));
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(origin.x + 6, origin.y + 10));
    // The etched border before the second band.
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(origin.x + 300, origin.y + 10));
    EXPECT_EQ(ColorToRGB(clBtnHighlight), ScreenPixel(origin.x + 301, origin.y + 10));
}

TEST_F(CoolBarTest, ABandWhoseMinimumNoLongerFitsGoesDownToARowOfItsOwnWithItsBreakUnchanged) {
    FCool->SetAutoSize(true);
    // Minimum band widths: 212, 92, 72.
    struct Case {
        int BarWidth;
        int Tops[3];
        int Widths[3];
        int Height;
    } cases[] = {
        {376, {0, 0, 0}, {212, 92, 72}, 38},          // the last width where one row holds them
        {375, {0, 0, 38}, {283, 92, 375}, 38 + 20},   // the third band alone below
        {300, {0, 38, 38}, {300, 100, 200}, 38 + 24},  // the second one too: both below the first
        {200, {0, 38, 38}, {212, 100, 100}, 38 + 24},  // narrower than one band: it keeps its minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BarWidth);
        FCool->SetWidth(c.BarWidth);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.Tops[i], Band(i)->BandRect().top) << "band " << i;
            EXPECT_EQ(c.Widths[i], Band(i)->Width()) << "band " << i;
            EXPECT_EQ(i == 0, Band(i)->Break()) << "band " << i;
        }
        EXPECT_EQ(c.Height, FCool->Height()) << "a cool bar that sizes itself is as high as its rows";
    }
    FCool->SetWidth(1000);
    EXPECT_EQ(0, Band(2)->BandRect().top);
    EXPECT_EQ(38, FCool->Height());
}

// A band dragged by its gripper, with the mouse as a person moves it.
class CoolBarDragTest : public CoolBarTest {
protected:
    CoolBarDragTest() {
        FForm->Show();
        Pump();
    }
    void Drag(POINT from, POINT to) {
        const POINT a = FCool->ClientToScreen(from), b = FCool->ClientToScreen(to);
        win::PostMouseMove(a);
        win::PostMouseButton(win::TMouseButton::Left, true, a);
        win::PostMouseMove(b);
        win::PostMouseButton(win::TMouseButton::Left, false, b);
        Pump();
    }
    POINT Gripper(int band) { return POINT{Band(band)->BandRect().left + 5, Band(band)->BandRect().top + 10}; }
    std::string Layout() {
        std::string text;
        for (int i = 0; i < FCool->Bands()->Count(); ++i)
            text += std::string(Band(i)->Break() && i > 0 ? " / " : i > 0 ? " " : "") + Band(i)->Control()->Name() +
                    "@" + std::to_string(Band(i)->BandRect().left) + "," + std::to_string(Band(i)->BandRect().top);
        return text;
    }
};

TEST_F(CoolBarDragTest, AGripperDragsItsBandOntoANewRowToAnotherPlaceAndBack) {
    FCool->SetAutoSize(true);
    ASSERT_EQ("First@0,0 Second@300,0 Third@400,0", Layout());
    // Below the rows: a row of its own.
    Drag(Gripper(1), POINT{50, 50});
    EXPECT_EQ("First@0,0 Third@300,0 / Second@0,38", Layout());
    EXPECT_TRUE(Band(2)->Break());
    EXPECT_EQ(38 + 24, FCool->Height());
    EXPECT_EQ(Panel("Second"), Band(2)->Control()) << "the dragged band goes last";
    // Into the first row before the third band, its gripper where it was let go; the second row
    // is gone.
    Drag(Gripper(2), POINT{350, 10});
    EXPECT_EQ("First@0,0 Second@345,0 Third@445,0", Layout());
    EXPECT_EQ(345, Band(0)->Width());
    EXPECT_FALSE(Band(1)->Break());
    EXPECT_EQ(38, FCool->Height());
    // To the front of the row: it breaks, and the band that led the row no longer does.
    Drag(Gripper(2), POINT{20, 10});
    EXPECT_EQ("Third@0,0 First@150,0 Second@495,0", Layout());
    EXPECT_TRUE(Band(0)->Break());
    EXPECT_FALSE(Band(1)->Break());
    // Across its own row the gripper resizes the band before it, down to that band's minimum.
    Drag(Gripper(2), POINT{Gripper(2).x + 40, 10});
    EXPECT_EQ(385, Band(1)->Width());
    Drag(Gripper(2), POINT{360, 10});
    EXPECT_EQ(212, Band(1)->Width());
    // A fixed order keeps every band where it is.
    FCool->SetFixedOrder(true);
    Drag(Gripper(0), POINT{50, 50});
    EXPECT_EQ("Third@0,0 First@150,0 Second@362,0", Layout());
}

// Escape, or a cancelled mode, while the button is down gives back the layout the drag started
// from: order, rows, Break flags and widths; the release after it moves nothing.
TEST_F(CoolBarDragTest, EscapeOrACancelledModeDuringAGripperDragGivesTheLayoutBack) {
    FCool->SetAutoSize(true);
    const std::string start = Layout();
    ASSERT_EQ("First@0,0 Second@300,0 Third@400,0", start);
    struct Case {
        const char* What;
        POINT To;  // where the gripper of the second band is moved before the cancel
        bool Escape;
    };
    for (const Case& c : {Case{"onto a new row", POINT{50, 50}, true}, Case{"to the front", POINT{20, 10}, true},
                          Case{"across its row", POINT{380, 10}, true}, Case{"onto a new row", POINT{50, 50}, false}}) {
        SCOPED_TRACE(std::string(c.What) + (c.Escape ? ", Escape" : ", cancelled mode"));
        const POINT from = FCool->ClientToScreen(Gripper(1)), to = FCool->ClientToScreen(c.To);
        win::PostMouseMove(from);
        win::PostMouseButton(win::TMouseButton::Left, true, from);
        win::PostMouseMove(to);
        Pump();
        ASSERT_NE(start, Layout()) << "the drag moved something before the cancel";
        if (c.Escape) {
            win::PostKey(VK_ESCAPE, true);
            win::PostKey(VK_ESCAPE, false);
            Pump();
        } else {
            FCool->Perform(WM_CANCELMODE, 0, 0);
        }
        EXPECT_EQ(start, Layout());
        EXPECT_EQ(100, Band(1)->Width());
        EXPECT_EQ(300, Band(0)->Width());
        EXPECT_FALSE(Band(1)->Break());
        EXPECT_EQ(38, FCool->Height());
        win::PostMouseMove(FCool->ClientToScreen(POINT{c.To.x + 30, c.To.y}));
        win::PostMouseButton(win::TMouseButton::Left, false, FCool->ClientToScreen(POINT{c.To.x + 30, c.To.y}));
        Pump();
        EXPECT_EQ(start, Layout()) << "the release after the cancel";
    }
    // Without a drag Escape is an ordinary key again: a later drag still works.
    Drag(Gripper(1), POINT{50, 50});
    EXPECT_EQ("First@0,0 Third@300,0 / Second@0,38", Layout());
}

// The move cursor over a gripper (and over the bar while a band is dragged), the bar's own
// elsewhere; none over the grippers of a bar whose order is fixed.
TEST_F(CoolBarDragTest, AGripperShowsTheMoveCursor) {
    const auto cursorAt = [&](POINT point) {
        win::PostMouseMove(FCool->ClientToScreen(point));
        Pump();
        return GetCursor();
    };
    const HCURSOR move = Screen()->Cursors(crSizeAll), arrow = Screen()->Cursors(crDefault);
    ASSERT_NE(move, arrow);
    EXPECT_EQ(move, cursorAt(Gripper(1)));
    EXPECT_EQ(move, cursorAt(Gripper(0)));
    EXPECT_EQ(arrow, cursorAt(POINT{Band(1)->BandRect().left + TCoolBand::GripperWidth + 1, 10})) << "past the gripper";
    EXPECT_EQ(arrow, cursorAt(POINT{Band(2)->BandRect().right - 2, 10}));
    // While a band is dragged the cursor stays, wherever the pointer is over the bar.
    const POINT from = FCool->ClientToScreen(Gripper(1));
    win::PostMouseButton(win::TMouseButton::Left, true, from);
    Pump();
    EXPECT_EQ(move, cursorAt(POINT{Band(2)->BandRect().right - 2, 10}));
    win::PostMouseButton(win::TMouseButton::Left, false, FCool->ClientToScreen(POINT{Band(2)->BandRect().right - 2, 10}));
    Pump();
    FCool->SetFixedOrder(true);
    EXPECT_EQ(arrow, cursorAt(Gripper(1)));
}

// A tool bar with three buttons, the middle one dropping a menu, in a band of its own.
class CoolBarChevronTest : public CoolBarDragTest {
protected:
    CoolBarChevronTest() {
        FBar = new TToolBar(FForm.get());
        FBar->SetName("Tools");
        FBar->SetList(true);
        FBar->SetShowCaptions(true);
        FBar->SetParent(FCool);
        FMenu = new TPopupMenu(FForm.get());
        auto* alpha = new TMenuItem(FForm.get());
        alpha->SetCaption("Alpha");
        alpha->OnClick = [this](TObject*) { FClicked.push_back("Alpha"); };
        FMenu->Items()->Add(alpha);
        for (const char* caption : {"First tool", "Second tool", "Third tool"}) {
            auto* button = new TToolButton(FForm.get());
            button->SetCaption(caption);
            button->SetParent(FBar);
            button->OnClick = [this, caption](TObject*) { FClicked.push_back(caption); };
            if (std::string(caption) == "Second tool") {
                button->SetStyle(tbsDropDown);
                button->SetDropdownMenu(FMenu);
            }
        }
        TCoolBand* band = FCool->Bands()->Add();
        band->SetBreak(false);
        band->SetMinWidth(20);
        band->SetWidth(60);
        band->SetControl(FBar);
        SetModalObserver(&FObserver);
    }
    TCoolBand* ToolBand() { return Band(3); }
    // The items of the menu the chevron drops, and a choice made in it.
    std::vector<std::string> ChevronMenu(const std::string& choice) {
        std::vector<std::string> items;
        FObserver.Steps.push_back([&] {
            for (TMenuItem* level : vcl::OpenMenuLevels())
                for (int i = 0; i < level->Count(); ++i)
                    items.push_back(level->Items(i)->Caption() + (level->Items(i)->Count() ? ">" : ""));
            vcl::ChooseMenuItem(choice);
        });
        const RECT r = ToolBand()->ChevronRect();
        ClickAt(FCool->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        return items;
    }

    TToolBar* FBar = nullptr;
    TPopupMenu* FMenu = nullptr;
    TStepObserver FObserver;
    std::vector<std::string> FClicked;
};

TEST_F(CoolBarChevronTest, AToolBarNarrowerThanItsButtonsShowsAChevronWhoseMenuDoesWhatTheHiddenButtonsDo) {
    FCool->SetWidth(1000);
    const RECT none = ToolBand()->ChevronRect();
    EXPECT_TRUE(IsRectEmpty(&none)) << "room for every button: no chevron";
    EXPECT_EQ(ToolBand()->Width() - TCoolBand::GripperWidth - 2, FBar->Width());

    // Its asked width: the tool bar keeps only room for part of its first button.
    FCool->SetWidth(300 + 100 + 150 + 60);
    const RECT chevron = ToolBand()->ChevronRect();
    ASSERT_FALSE(IsRectEmpty(&chevron));
    EXPECT_EQ(ToolBand()->BandRect().right - 2, chevron.right);
    EXPECT_EQ(TCoolBand::ChevronWidth, chevron.right - chevron.left);
    EXPECT_EQ(60 - TCoolBand::GripperWidth - 2 - TCoolBand::ChevronWidth, FBar->Width());
    EXPECT_LT(FBar->Width(), FBar->Buttons(0)->Width());

    // Every button not shown whole is an item; the drop-down button brings its menu's items.
    EXPECT_EQ((std::vector<std::string>{"First tool", "Second tool>", "Third tool"}), ChevronMenu("Third tool"));
    EXPECT_EQ((std::vector<std::string>{"Third tool"}), FClicked);
    ChevronMenu("Second tool/Alpha");
    EXPECT_EQ((std::vector<std::string>{"Third tool", "Alpha"}), FClicked);
    // A disabled button's item cannot be chosen.
    FBar->Buttons(0)->SetEnabled(false);
    ChevronMenu("First tool");
    EXPECT_EQ(2u, FClicked.size());
    FObserver.Steps.clear();

    // Wide enough for the first button only: the others are the menu.
    FBar->Buttons(0)->SetEnabled(true);
    FCool->SetWidth(300 + 100 + 150 + 12 + FBar->Buttons(0)->Width() + TCoolBand::ChevronWidth);
    EXPECT_EQ(FBar->Buttons(0)->Width(), FBar->Width());
    EXPECT_EQ((std::vector<std::string>{"Second tool>", "Third tool"}), ChevronMenu("Third tool"));
}

// The chevron shows pressed while its menu is open, the pointer gone into the menu too, and
// released once the menu has closed: already while a form that the chosen item opened is shown
// (a button's item, or an item of a drop-down button's menu), as after a menu closed unchosen.
TEST_F(CoolBarChevronTest, TheChevronShowsPressedOnlyWhileItsMenuIsOpen) {
    FCool->SetWidth(300 + 100 + 150 + 60);
    const RECT r = ToolBand()->ChevronRect();
    ASSERT_FALSE(IsRectEmpty(&r));
    const POINT topLeft = FCool->ClientToScreen(POINT{r.left, r.top});
    const RECT onScreen{topLeft.x, topLeft.y, topLeft.x + r.right - r.left, topLeft.y + r.bottom - r.top};
    win::PostMouseMove(FCool->ClientToScreen(POINT{100, 150}));
    Pump();
    const std::vector<COLORREF> plain = PixelsShown(onScreen);

    TForm* dialog = Create<TForm>(nullptr, TCustomForm::TNew{});
    dialog->SetBounds(200, 100, 200, 80);
    const auto showDialog = [dialog](TObject*) { dialog->ShowModal(); };
    FBar->Buttons(2)->OnClick = showDialog;
    FMenu->Items()->Items(0)->OnClick = showDialog;
    const struct {
        const char* Way;
        const char* Choice;  // nil: the menu closes without a choice
    } cases[] = {{"a button's item opens a form", "Third tool"},
                 {"an item of a drop-down button's menu opens a form", "Second tool/Alpha"},
                 {"the menu closes unchosen", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Way);
        std::vector<COLORREF> inMenu, whileTheFormShows;
        FObserver.Started.clear();
        FObserver.Steps.push_back([&] {
            RECT menu;
            GetWindowRect(GetCapture(), &menu);
            win::PostMouseMove(POINT{menu.left + 10, menu.top + 8});
            Application()->ProcessMessages();
            inMenu = PixelsShown(onScreen);
            if (c.Choice) vcl::ChooseMenuItem(c.Choice);
            else vcl::DismissActiveMenu();
        });
        if (c.Choice)
            FObserver.Steps.push_back([&] {
                win::PostMouseMove(POINT{300, 140});
                Pump();
                whileTheFormShows = PixelsShown(onScreen);
                dialog->SetModalResult(mrOk);
            });
        ClickAt(FCool->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        EXPECT_TRUE(FObserver.Steps.empty());
        const std::vector<std::string> started =
            c.Choice ? std::vector<std::string>{"menu", "TForm"} : std::vector<std::string>{"menu"};
        EXPECT_EQ(started, FObserver.Started);
        EXPECT_NE(plain, inMenu) << "pressed while the menu is open";
        if (c.Choice) {
            EXPECT_EQ(plain, whileTheFormShows) << "released while the form shows";
        }
        EXPECT_EQ(plain, PixelsShown(onScreen));
    }
    FObserver.Steps.clear();
    dialog->Free();
}

// The item the chevron's menu runs may free what dropped the menu: its cool bar, or the form
// holding it. The click runs once the menu has closed; nothing freed is touched after.
enum class TFreedByChevronItem { CoolBar, Form };

class CoolBarChevronItemFrees : public CoolBarChevronTest, public ::testing::WithParamInterface<TFreedByChevronItem> {};

INSTANTIATE_TEST_SUITE_P(Table, CoolBarChevronItemFrees,
                         ::testing::Values(TFreedByChevronItem::CoolBar, TFreedByChevronItem::Form),
                         [](const auto& info) { return info.param == TFreedByChevronItem::CoolBar ? "CoolBar" : "Form"; });

TEST_P(CoolBarChevronItemFrees, NothingFreedIsTouchedOnceTheItemsClickFreedIt) {
    FCool->SetWidth(300 + 100 + 150 + 60);
    const RECT chevron = ToolBand()->ChevronRect();
    ASSERT_FALSE(IsRectEmpty(&chevron));
    FBar->Buttons(2)->OnClick = [this](TObject*) {
        FClicked.push_back("Third tool");
        if (GetParam() == TFreedByChevronItem::CoolBar) delete FCool;
        else FForm.reset();
    };
    ChevronMenu("Third tool");
    EXPECT_EQ((std::vector<std::string>{"Third tool"}), FClicked);
    EXPECT_EQ(nullptr, vcl::ActivePopupMenu());
    if (GetParam() == TFreedByChevronItem::CoolBar) {
        ASSERT_TRUE(FForm);
        EXPECT_EQ(nullptr, FForm->Find<TCoolBar>("Cool"));
        EXPECT_EQ(nullptr, FForm->Find<TToolBar>("Tools")) << "freed with the cool bar it stood on";
    }
}

}  // namespace
