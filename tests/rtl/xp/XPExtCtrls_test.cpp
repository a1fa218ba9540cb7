/*
 * Exercises the up/down button pair, the splitter, the bitmap button and the browser's host
 * interface on a real form, mostly by reading single screen pixels. Mouse input goes through
 * MoveTo, Press and Release, and Advance moves the time on, so the repeat of a held button can be
 * checked to the millisecond. Most pairs are 32 by 16 at the form's corner: a pixel's coordinates
 * are then those within the first button, and the second button begins at x = 16.
 */
#include "rtl/xp/XPExtCtrls.h"

#include "platform/com/HResult.h"
#include "platform/gdi/Resources.h"
#include "platform/win/Modules.h"
#include "rtl/xp/AlphaImage.h"
#include "tests/rtl/xp/FlatSkins.h"
#include "tests/rtl/xp/MouseTakenAway.h"
#include "tests/rtl/xp/XPFormTest.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

class XPExtCtrlsTest : public XPFormTest {
protected:
    // The handlers keep the pointers and write through them at each click, so the counters have to
    // outlive the pair's last click. A null pointer leaves that event unset.
    TXPUpDown* AddPair(RECT bounds, int* ups = nullptr, int* downs = nullptr) {
        auto* pair = Add<TXPUpDown>(bounds);
        if (ups) pair->OnUpClick = [ups](TObject*) { ++*ups; };
        if (downs) pair->OnDownClick = [downs](TObject*) { ++*downs; };
        return pair;
    }
};

TEST_F(XPExtCtrlsTest, APairTakesItsKindsSizeAlsoWhenFlatIsSet) {
    struct Case {
        TUpDownKind Kind;
        bool Flat;
        int Width, Height;
    };
    for (const Case& c : {Case{udkHorizontal, false, 32, 16}, Case{udkVertical, false, 16, 32},
                          Case{udkHorizontal, true, 32, 16}, Case{udkVertical, true, 16, 32}}) {
        auto* pair = Add<TXPUpDown>(RECT{10, 10, 70, 30});
        EXPECT_EQ(60, pair->Width());  // bounds set afterwards stay...
        pair->SetKind(c.Kind);
        pair->SetBounds(10, 10, 50, 50);
        pair->SetFlat(c.Flat);
        // For the cases that are not flat, Flat is switched on and off again, so that the property
        // really changes before the size is checked.
        if (!c.Flat) pair->SetFlat(true), pair->SetFlat(false);
        // ...until Kind or Flat is set again.
        EXPECT_EQ(c.Width, pair->Width()) << c.Kind << c.Flat;
        EXPECT_EQ(c.Height, pair->Height()) << c.Kind << c.Flat;
        EXPECT_EQ(10, pair->Left());
        // Each pair is removed before the next one takes the same place.
        pair->Free();
    }
}

// Half of 31 is 15, rounded down, so the buttons take columns 0 to 14 and 16 to 30 and column 15
// is left over. In the vertical pair of height 33 it is row 16.
TEST_F(XPExtCtrlsTest, AnOddWidthLeavesTheMiddleColumnToNeitherButton) {
    auto* pair = AddPair(RECT{0, 0, 31, 16});
    pair->SetBounds(0, 0, 31, 16);
    const RECT up = pair->UpRect(), down = pair->DownRect();
    EXPECT_EQ((RECT{0, 0, 15, 16}), up);
    EXPECT_EQ((RECT{16, 0, 31, 16}), down);
    pair->SetKind(udkVertical);
    // Setting the kind gives the pair its standard size, so the odd height has to be set after it.
    pair->SetBounds(0, 0, 16, 33);
    EXPECT_EQ((RECT{0, 0, 16, 16}), pair->UpRect());
    EXPECT_EQ((RECT{0, 17, 16, 33}), pair->DownRect());
}

TEST_F(XPExtCtrlsTest, TheFlatFirstButtonDrawsItsArrowPointingLeft) {
    auto* pair = AddPair(RECT{0, 0, 32, 16});
    pair->SetFlat(true);
    ShowForm();
    const COLORREF arrow = ColorToRGB(clWindowText), fill = ColorToRGB(clBtnFace);
    // The back column at x = 9 begins at y = 4 and the tip lies at x = 6, three rows further down,
    // so the arrow points left.
    EXPECT_EQ(arrow, ScreenPixel(9, 4));
    EXPECT_EQ(arrow, ScreenPixel(6, 7));  // the tip
    EXPECT_EQ(fill, ScreenPixel(9, 7));   // the gap in the back column
    EXPECT_EQ(fill, ScreenPixel(6, 6));
    // The second button's arrow points right: its tip is at the other end.
    EXPECT_EQ(arrow, ScreenPixel(16 + 6, 4));
    EXPECT_EQ(arrow, ScreenPixel(16 + 9, 7));
    EXPECT_EQ(fill, ScreenPixel(16 + 6, 7));
}

TEST_F(XPExtCtrlsTest, FlatButtonsShowHotAndPressedFillsAndADisabledButtonHasTheShadowArrow) {
    auto* pair = AddPair(RECT{0, 0, 32, 16});
    pair->SetFlat(true);
    pair->SetDownEnabled(false);
    ShowForm();
    // The second button is disabled and the first goes through hot and pressed, so one pair shows
    // that the states are drawn independently.
    MoveTo(At(pair, 3, 8));
    EXPECT_TRUE(pair->UpHot());
    // The values in the comments are written blue, green, red, so $D2BDB6 is red B6, green BD and
    // blue D2.
    EXPECT_EQ(RGB(0xB6, 0xBD, 0xD2), ScreenPixel(2, 2));    // hot fill $D2BDB6
    EXPECT_EQ(RGB(0x0A, 0x24, 0x6A), ScreenPixel(0, 0));    // hot frame $6A240A
    Press(At(pair, 3, 8));
    EXPECT_EQ(RGB(0x85, 0x92, 0xB5), ScreenPixel(2, 2));    // pressed fill $B59285
    EXPECT_EQ(ColorToRGB(clWindow), ScreenPixel(9, 4));     // the pressed arrow
    EXPECT_EQ(ColorToRGB(XPPalette.ShadowColor), ScreenPixel(16 + 6, 4));
    EXPECT_EQ(ColorToRGB(clBtnFace), ScreenPixel(16 + 2, 2));
    Release(At(pair, 3, 8));
}

TEST_F(XPExtCtrlsTest, TheClassicButtonsDrawTheirArrowsFromTheSmallArrowsBitmap) {
    AddPair(RECT{0, 0, 32, 16});
    ShowForm();
    // Row 24 (left) has its tip at (5, 1) of the cell; row 16 (right) at (2, 1). The arrow sits at (4, 4).
    EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(4 + 5, 4 + 1));
    // The place where the other arrow would have its tip must not be black, which catches a pair
    // whose two arrows are swapped.
    EXPECT_NE(RGB(0, 0, 0), ScreenPixel(4 + 2, 4 + 1));
    EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(16 + 4 + 2, 4 + 1));
    EXPECT_NE(RGB(0, 0, 0), ScreenPixel(16 + 4 + 5, 4 + 1));
}

// The press itself does nothing. The first action comes after 500 ms and further ones every 100
// ms, and the release performs one more: after 750 ms there are three, after the release four. The
// last Advance shows that the repeat has stopped.
TEST_F(XPExtCtrlsTest, HoldingTheFirstButtonRepeatsAfterHalfASecondThenEveryTenth) {
    int ups = 0, downs = 0;
    auto* pair = AddPair(RECT{0, 0, 32, 16}, &ups, &downs);
    ShowForm();
    Press(At(pair, 4, 8));
    EXPECT_TRUE(pair->UpPressed());
    Advance(499);
    EXPECT_EQ(0, ups);
    Advance(1);
    EXPECT_EQ(1, ups);
    Advance(250);  // 600 and 700
    EXPECT_EQ(3, ups);
    Release(At(pair, 4, 8));
    EXPECT_EQ(4, ups);
    EXPECT_EQ(0, downs);
    EXPECT_FALSE(pair->UpPressed());
    Advance(1000);
    EXPECT_EQ(4, ups);
}

// While the pointer is off the button, time passes without any action, but the press is kept.
TEST_F(XPExtCtrlsTest, MovingOffTheHeldButtonPausesTheRepeatAndMovingBackResumesIt) {
    int ups = 0, downs = 0;
    auto* pair = AddPair(RECT{0, 0, 32, 16}, &ups, &downs);
    ShowForm();
    Press(At(pair, 4, 8));
    Advance(500);
    EXPECT_EQ(1, ups);
    MoveTo(At(pair, 4, 40));  // off the pair
    Advance(1000);
    EXPECT_EQ(1, ups);
    MoveTo(At(pair, 5, 8));
    // The action comes within a tenth of a second of the return; the half second of a new press is
    // not waited for again.
    Advance(100);
    EXPECT_EQ(2, ups);
    Release(At(pair, 4, 40));  // released outside: no action
    EXPECT_EQ(2, ups);
    EXPECT_EQ(0, downs);
}

// A modal form (it cancels the mode) or a menu (it takes the capture) taking the mouse from a held
// button ends the press: the repeat stops and the button shows released.
TEST_F(XPExtCtrlsTest, TakingTheMouseFromAHeldButtonStopsItsRepeat) {
    int ups = 0;
    auto* pair = AddPair(RECT{0, 0, 32, 16}, &ups);
    ShowForm();
    const std::vector<velmora::xp::test::TMouseTaking> ways = velmora::xp::test::WaysTheMouseIsTaken(FForm->Handle());
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        // Every way runs on the same pair, so the count starts again from zero.
        ups = 0;
        Press(At(pair, 4, 8));
        Advance(500);
        ASSERT_EQ(1, ups);
        way.Take();
        EXPECT_FALSE(pair->UpPressed());
        Advance(1000);
        EXPECT_EQ(1, ups);
        // The capture that a way may have left is given up and the button let go outside, so the
        // next round begins with a fresh press.
        ReleaseCapture();
        Release(At(pair, 4, 40));
        EXPECT_EQ(1, ups);
    }
}

// x = 20 lies in the second button, so a press that began on the first performs the second one's
// action and not its own.
TEST_F(XPExtCtrlsTest, TheReleaseDecidesWhichActionAClickPerforms) {
    int ups = 0, downs = 0;
    auto* pair = AddPair(RECT{0, 0, 32, 16}, &ups, &downs);
    ShowForm();
    Press(At(pair, 4, 8));
    MoveTo(At(pair, 20, 8));
    Release(At(pair, 20, 8));
    EXPECT_EQ(0, ups);
    EXPECT_EQ(1, downs);
}

TEST_F(XPExtCtrlsTest, ADoubleClickIsAFurtherPressAndReachesOnDblClick) {
    int ups = 0, downs = 0, doubles = 0, presses = 0;
    auto* pair = AddPair(RECT{0, 0, 32, 16}, &ups, &downs);
    pair->OnDblClick = [&](TObject*) { ++doubles; };
    pair->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
    ShowForm();
    Press(At(pair, 4, 8));
    Release(At(pair, 4, 8));
    EXPECT_EQ(1, ups);
    // No time passes between this press and the click before it, and the place is the same, so it
    // counts as a double click.
    Press(At(pair, 4, 8));  // the second press of a double click
    EXPECT_EQ(1, doubles);
    EXPECT_TRUE(pair->UpPressed());
    Advance(500);  // held like any press: it repeats
    EXPECT_EQ(2, ups);
    Release(At(pair, 4, 8));
    EXPECT_EQ(3, ups);
    EXPECT_EQ(0, downs);
    EXPECT_EQ(1, doubles);
    EXPECT_EQ(3, presses);  // the first press, the further press and the double click
}

// A spin edit's stand-in: the pair steps it unless it is read-only.
class TSpinTarget : public TCustomControl, public TXPUpDownTarget {
public:
    using TCustomControl::TCustomControl;
    // The test sets ReadOnly itself; the pair asks for it and leaves Value alone while it is true.
    bool ReadOnly = false;
    int Value = 0;
    bool UpDownReadOnly() override { return ReadOnly; }
    void UpDownStepUp() override { ++Value; }
    void UpDownStepDown() override { --Value; }
};

TEST_F(XPExtCtrlsTest, InsideAReadOnlySpinEditNeitherTheStepNorTheEventHappens) {
    auto* edit = Add<TSpinTarget>(RECT{0, 0, 80, 20});
    edit->SetTabStop(true);
    int ups = 0, downs = 0;
    // The pair is a child of the edit, which is how its steps reach Value.
    auto* pair = Add<TXPUpDown>(RECT{0, 0, 16, 20}, edit);
    // The vertical kind makes the pair 32 high, so its down half begins at y = 16, still inside
    // the edit's height of 20.
    pair->SetKind(udkVertical);
    pair->OnUpClick = [&](TObject*) { ++ups; };
    pair->OnDownClick = [&](TObject*) { ++downs; };
    ShowForm();
    Click(pair);  // the lower half: down
    EXPECT_EQ(-1, edit->Value);
    EXPECT_EQ(1, downs);
    EXPECT_TRUE(edit->Focused());  // the press focuses the edit
    // DoUp and DoDown perform the action without the mouse and obey the same conditions: with a
    // read-only edit or a disabled button, neither the step nor the event happens.
    pair->DoUp();
    EXPECT_EQ(0, edit->Value);
    EXPECT_EQ(1, ups);
    edit->ReadOnly = true;
    pair->DoUp();
    pair->DoDown();
    EXPECT_EQ(0, edit->Value);
    EXPECT_EQ(1, ups);
    EXPECT_EQ(1, downs);
    edit->ReadOnly = false;
    pair->SetUpEnabled(false);
    pair->DoUp();
    EXPECT_EQ(0, edit->Value);
    EXPECT_EQ(1, ups);
}

TEST_F(XPExtCtrlsTest, TheEmulatedLookDrawsEachButtonFromItsStateCell) {
    SetLook(true);
    auto* pair = AddPair(RECT{0, 0, 32, 16});
    pair->SetDownEnabled(false);
    ShowForm();
    // The cells' faces: normal (7, 2) of the left image, disabled of the right one.
    const TUpDownSkins& skins = UpDownSkins();
    // The image has one cell of 16 rows per state, and its rows are stored from the bottom up. Row
    // 2 of state 3 is row 50 from the top, which in an image 64 high is stored row 64 - 1 - 50 =
    // 13. The pixel holds red in its higher bits, while a COLORREF has red lowest, so the channels
    // are taken apart and put together again.
    auto face = [](const TAlphaImage& image, int state) {
        const uint32_t p = image.Bits()[size_t(image.Height() - 1 - (16 * state + 2)) * image.Width() + 7];
        return COLORREF(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    };
    // State 0 is normal, 1 hot, 2 pressed and 3 disabled; each is the index of its cell in the
    // image.
    EXPECT_EQ(face(*skins.ButtonLeft, 0), ScreenPixel(7, 2));
    EXPECT_EQ(face(*skins.ButtonRight, 3), ScreenPixel(16 + 7, 2));
    MoveTo(At(pair, 4, 8));
    EXPECT_EQ(face(*skins.ButtonLeft, 1), ScreenPixel(7, 2));
    Press(At(pair, 4, 8));
    EXPECT_EQ(face(*skins.ButtonLeft, 2), ScreenPixel(7, 2));
    Release(At(pair, 4, 8));
}

TEST_F(XPExtCtrlsTest, TheSplitterNotchHasNineDotsOfThreeColours) {
    struct Case {
        bool Transparent;
        COLORREF Fill;
    };
    for (const Case& c : {Case{false, ColorToRGB(XPPalette.FaceColor)}, Case{true, ColorToRGB(clLime)}}) {
        auto* splitter = Add<TXPSplitter>(RECT{0, 0, 8, 60});
        // An aligned splitter would be sized by its parent, so the alignment is taken off before
        // the bounds are set.
        splitter->SetAlign(alNone);
        splitter->SetBounds(0, 0, 8, 60);
        splitter->SetDrawNotch(true);
        splitter->SetTransparent(c.Transparent);
        ShowForm();
        SCOPED_TRACE(c.Transparent);
        // A dot is made of a dark, a middle and a white pixel and repeats every four rows. Nine of
        // them take 36 of the 60 rows, so the first begins at row 12 and the ninth at 12 + 8 * 4 =
        // 44, and row 48 shows the plain fill again.
        EXPECT_EQ(RGB(0x20, 0x40, 0x40), ScreenPixel(2, 12));  // $00404020
        EXPECT_EQ(RGB(0x60, 0x80, 0x80), ScreenPixel(3, 13));  // $00808060
        EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(4, 13));
        EXPECT_EQ(c.Fill, ScreenPixel(4, 12));  // not drawn
        EXPECT_EQ(RGB(0x20, 0x40, 0x40), ScreenPixel(2, 12 + 8 * 4));  // the ninth dot
        EXPECT_EQ(c.Fill, ScreenPixel(2, 12 + 9 * 4));
        EXPECT_EQ(c.Fill, ScreenPixel(2, 11));
        EXPECT_EQ(c.Fill, ScreenPixel(0, 0));
        // The splitter is removed so that the next case's fill isn't mixed with this one's.
        splitter->Free();
    }
}

TEST_F(XPExtCtrlsTest, ASplitterWithOnPaintDrawsNothingOfItsOwn) {
    auto* splitter = Add<TXPSplitter>(RECT{0, 0, 8, 60});
    splitter->SetAlign(alNone);
    splitter->SetBounds(0, 0, 8, 60);
    splitter->SetDrawNotch(true);
    splitter->SetTransparent(false);
    int paints = 0;
    splitter->OnPaint = [&](TObject*) { ++paints; };
    ShowForm();
    EXPECT_GT(paints, 0);
    // The first notch dot would be at this point. The form's lime shows instead, so neither the
    // notch nor the fill is drawn, although Transparent is off.
    EXPECT_EQ(ColorToRGB(clLime), ScreenPixel(2, 12));
}

// Four 3 x 4 frames: red, green, blue, yellow; the key colour white at the bottom left.
struct TTransButtonResource {
    // A bitmap resource has no file header, so that part of the bytes is cut off before they are
    // registered.
    TTransButtonResource() {
        const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
        Bytes = gdi::BitmapFileBytes(12, 4, 24, [&](int x, int y) {
                    // The bottom left pixel of every frame gets the key colour, so each state has
                    // a spot where the form must show through.
                    if (x % 3 == 0 && y == 3) return 0xFFFFFFFFu;
                    return colours[x / 3];
                }).substr(sizeof(BITMAPFILEHEADER));
        gdi::RegisterResource(win::ThisModule(), RT_BITMAP, "TESTTRANSBUTTON", Bytes.data(), Bytes.size());
    }
    // The destructor's body runs before Bytes is destroyed, so the data is still there while the
    // resource is being unregistered.
    ~TTransButtonResource() { gdi::UnregisterResource(win::ThisModule(), RT_BITMAP, "TESTTRANSBUTTON"); }
    std::string Bytes;
};

// An owner that hears of the state.
class TToggleOwner : public TComponent, public IToggleButtonOwner {
public:
    using TComponent::TComponent;
    std::vector<bool> States;
    // The component is freed by its owner, so the reference count is not kept and both counting
    // methods answer a constant.
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void ToggleStateChanged(bool down) override { States.push_back(down); }
};

TEST_F(XPExtCtrlsTest, ATwoStateTransButtonTogglesAndClicksOncePerClickAndPerSetDown) {
    // The resource has to be registered before the button is created, as the button takes its size
    // from the bitmap.
    TTransButtonResource resource;
    auto* owner = new TToggleOwner(FForm);
    auto* button = new TXPTransButton(owner, true, "TESTTRANSBUTTON");
    button->SetParent(FForm);
    button->SetLeft(10);
    // A button with two states splits the 12 pixels into four frames, which makes it 3 wide.
    EXPECT_EQ(3, button->Width());
    EXPECT_EQ(4, button->Height());
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(11, 1));  // up
    EXPECT_EQ(ColorToRGB(clLime), ScreenPixel(10, 3));  // the key colour is transparent
    Click(button);
    EXPECT_TRUE(button->Down());
    EXPECT_EQ(1, clicks);
    // Yellow is the last of the four frames. The pointer is still on the button after the click,
    // so it shows the down and hot state together.
    EXPECT_EQ(RGB(255, 255, 0), ScreenPixel(11, 1));  // down and hot
    // A change of Down from code runs OnClick and tells the owner just as a click does, while
    // setting the value it already has does neither.
    button->SetDown(false);
    EXPECT_EQ(2, clicks);
    button->SetDown(false);  // unchanged: nothing
    EXPECT_EQ(2, clicks);
    // The pointer leaves first, so that the plain up frame shows and not the hot one.
    MoveTo(POINT{200, 150});
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(11, 1));
    EXPECT_EQ((std::vector<bool>{true, false}), owner->States);
}

TEST_F(XPExtCtrlsTest, APlainTransButtonClicksWithoutToggling) {
    TTransButtonResource resource;
    auto* button = new TXPTransButton(FForm, false, "TESTTRANSBUTTON");
    button->SetParent(FForm);
    // A plain button has just two frames, so each is 12 / 2 = 6 pixels wide.
    EXPECT_EQ(6, button->Width());
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    Click(button);
    Click(button);  // no double click: each is a click
    EXPECT_EQ(2, clicks);
    EXPECT_FALSE(button->Down());
    // A button without the second state ignores the request, and no click is raised either.
    button->SetDown(true);
    EXPECT_FALSE(button->Down());
    EXPECT_EQ(2, clicks);
}

TEST_F(XPExtCtrlsTest, ATransButtonWhoseBitmapIsMissingIsEmptyAndDrawsNothing) {
    auto* button = new TXPTransButton(FForm, true, "NOSUCHBITMAP");
    button->SetParent(FForm);
    EXPECT_EQ(0, button->Width());
    EXPECT_EQ(0, button->Height());
    ShowForm();
    // The button is given a size by hand, so that it has an area to paint, and still the form's
    // lime shows.
    button->SetBounds(0, 0, 10, 10);
    Pump();
    EXPECT_EQ(ColorToRGB(clLime), ScreenPixel(2, 2));
}

TEST_F(XPExtCtrlsTest, TheUnitImagesLoadOnceAndFreeWithTheUnit) {
    LoadUpDownSkins();
    const TAlphaImage* first = UpDownSkins().GlyphUp.get();
    // Creating a pair uses the images already loaded; the same pointer shows that there was no
    // second load.
    Add<TXPUpDown>(RECT{0, 0, 32, 16});
    EXPECT_EQ(first, UpDownSkins().GlyphUp.get());
    EXPECT_EQ(7, first->Width());
    EXPECT_EQ(16, UpDownSkins().StdArrows->Width());
    // After this call the pointer in first is no longer valid and must not be used. The next
    // UpDownSkins loads a new set.
    FreeUpDownSkins();
    EXPECT_NE(nullptr, UpDownSkins().GlyphUp.get());  // loads again when asked
}

TEST_F(XPExtCtrlsTest, ThePreviewBrowserAnswersEveryHostQuestionAsItsTableSays) {
    auto* browser = new TxpWebBrowser(FForm);
    IDocHostUIHandler& h = *browser;
    DOCHOSTUIINFO info;
    // The fields start with wrong values, so the checks below show that GetHostInfo fills them in
    // and not that they happened to fit.
    info.dwDoubleClick = 7;
    info.cbSize = 99;
    EXPECT_EQ(S_OK, h.GetHostInfo(&info));
    EXPECT_EQ(20u, info.cbSize);
    EXPECT_EQ(DWORD(DOCHOSTUIFLAG_NO3DBORDER), info.dwFlags);
    EXPECT_EQ(0u, info.dwDoubleClick);
    // This is just an address that isn't null, to show that the out parameter is overwritten.
    // Nothing may be called through it.
    IUnknown* sentinel = reinterpret_cast<IUnknown*>(&info);
    IUnknown* out = sentinel;
    char16_t* text = nullptr;
    MSG message{};
    RECT border{0, 0, 1, 1};
    struct Case {
        const char* Method;
        HRESULT Answer;
        HRESULT Expected;
    };
    // The methods are called while this table is built, one after another; the loop below only
    // compares the answers.
    const Case cases[] = {
        {"ShowContextMenu", h.ShowContextMenu(0, nullptr, nullptr, nullptr), S_FALSE},
        {"ShowUI", h.ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_OK},
        {"HideUI", h.HideUI(), S_OK},
        {"UpdateUI", h.UpdateUI(), S_OK},
        {"EnableModeless", h.EnableModeless(TRUE), S_OK},
        {"OnDocWindowActivate", h.OnDocWindowActivate(TRUE), S_OK},
        {"OnFrameWindowActivate", h.OnFrameWindowActivate(TRUE), S_OK},
        {"ResizeBorder", h.ResizeBorder(&border, nullptr, TRUE), S_FALSE},
        {"TranslateAccelerator", h.TranslateAccelerator(&message, nullptr, 0), S_FALSE},
        {"GetOptionKeyPath", h.GetOptionKeyPath(&text, 0), E_FAIL},
        {"TranslateUrl", h.TranslateUrl(0, u"https://example.org", &text), E_FAIL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Expected, c.Answer) << c.Method;
    // A COM method that hands out no object still has to set the out pointer to null, so the
    // sentinel is put back before each call.
    EXPECT_EQ(E_FAIL, h.GetDropTarget(nullptr, &out));
    EXPECT_EQ(nullptr, out);
    out = sentinel;
    EXPECT_EQ(E_FAIL, h.GetExternal(&out));
    EXPECT_EQ(nullptr, out);
    out = sentinel;
    EXPECT_EQ(S_FALSE, h.FilterDataObject(nullptr, &out));
    EXPECT_EQ(nullptr, out);
    void* asked = nullptr;
    EXPECT_EQ(S_OK, h.QueryInterface(IID_IDocHostUIHandler, &asked));
    EXPECT_EQ(static_cast<IDocHostUIHandler*>(browser), asked);
    EXPECT_EQ(E_NOINTERFACE, h.QueryInterface(IID_IToggleButtonOwner, &asked));
    // In a form the browser asks it, and draws without a frame.
    browser->SetParent(FForm);
    browser->SetBounds(0, 0, 100, 40);
    ShowForm();
    EXPECT_EQ(DWORD(DOCHOSTUIFLAG_NO3DBORDER), browser->HostFlags());
    EXPECT_EQ(ColorToRGB(clWindow), ScreenPixel(0, 0));
    // An empty address is refused and leaves no entry in the history.
    EXPECT_FALSE(browser->Navigate(u""));
    EXPECT_TRUE(browser->History().empty());
}

TEST_F(XPExtCtrlsTest, TheEmulatedPairDrawsTheButtonAndGlyphCellsOfEachState) {
    // These skins stand in for the real images: the colour of each pixel tells its state and its
    // piece, so a wrong cell or a wrongly stretched border shows up as a wrong colour.
    test::TFlatSkin button("XPSPINBTNLEFT", 15, 64, [](int x, int y) {
        return test::PieceColour(y / 16, test::NineGridPiece(x, y % 16, 15, 16, RECT{4, 4, 11, 12}));
    });
    test::TFlatSkin glyph("XPSPINGLYPHLEFT", 6, 28, [](int, int y) { return test::PieceColour(y / 7, 9); });
    // The images may already have been loaded by an earlier test, so they are dropped and the pair
    // loads the flat skins instead.
    FreeUpDownSkins();
    SetLook(true);
    auto* pair = AddPair(RECT{0, 0, 32, 16});
    ShowForm();
    // The first button (0, 0, 16, 16): borders of 4 around a centre; the 6 x 7 glyph at (5, 4).
    struct Probe {
        int X, Y, Piece;
    };
    // Pieces 0 to 8 are the nine parts of the button, row by row, and 9 is the glyph. The cell is
    // 15 wide and the button 16, so the borders keep their 4 pixels and the centre grows from 7 to
    // 8. The glyph covers (5, 4) to (10, 10), and (11, 11) is therefore centre again.
    const Probe probes[] = {{0, 1, 0}, {3, 3, 0}, {4, 0, 1}, {11, 0, 1}, {12, 0, 2}, {15, 3, 2}, {0, 4, 3},
                            {15, 11, 5}, {0, 12, 6}, {8, 15, 7}, {15, 15, 8}, {11, 11, 4}, {7, 7, 9}, {5, 4, 9}, {10, 10, 9}};
    auto expectState = [&](int state) {
        SCOPED_TRACE(state);
        // All probes of a state read one composed screen, so they describe the same moment.
        const gdi::TPixelAccess pixels = gdi::BitmapPixels(win::ComposeScreen());
        for (const Probe& p : probes) EXPECT_EQ(test::PieceRGB(state, p.Piece), pixels.ColorAt(p.X, p.Y)) << p.X << "," << p.Y;
    };
    expectState(0);
    MoveTo(At(pair, 8, 8));
    expectState(1);
    Press(At(pair, 8, 8));
    expectState(2);
    Release(At(pair, 8, 8));
    // The pointer leaves the button before it is disabled, so the change to the last cell comes
    // from Enabled alone.
    MoveTo(POINT{300, 190});
    pair->SetUpEnabled(false);
    Pump();
    expectState(3);
    // The flat images are dropped at the end, so that later tests load their own.
    FreeUpDownSkins();
}

}  // namespace
