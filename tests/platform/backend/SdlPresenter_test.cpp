// The SDL presenter on an X server of the test's own: its windows show what is drawn on the
// screen DC above them, as the headless screen does, and they show it at the flush that follows
// the drawing, while the drawing code still runs (the collapse and fade animations sleep between
// their frames without pumping messages). Real keys through the server reach the window the platform
// holds active after menus, drop-down lists and dialogs closed, with no window manager running.
#if VELMORA_HAVE_SDL2
#include "platform/backend/SdlPresenter.h"
#include "platform/backend/SdlXConnection.h"
#include "platform/backend/XFramebuffer.h"
#include "platform/dx/TreeListEdit.h"
#include "platform/gdi/GdiFlush.h"
#include "platform/vcl/ComCtrls_ToolBar.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Hooks.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/HasTools.h"
#include "tests/support/XClient.h"
#include "tests/support/XTestInput.h"
#include "tests/support/XvfbServer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace velmora;
using velmora::test::TTempFolder;
using velmora::test::SyncWithServer;
using velmora::test::TEnvironmentValue;
using velmora::test::TXInput;
using velmora::test::TXvfbServer;
using vcl::test::TStepObserver;

constexpr COLORREF Green = RGB(0, 128, 0), Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255);

class SdlPresenterOnXvfb : public vcl::test::VclTest {
protected:
    void SetUp() override {
        std::string missing;
        if (!velmora::test::HasTools({"Xvfb"}, missing)) GTEST_SKIP() << missing << " is missing";
        FServer = std::make_unique<TXvfbServer>(FFolder, "640x480x24");
        if (FServer->Display().empty()) GTEST_SKIP() << "Xvfb did not start: " << FServer->Log();
        FDisplay.emplace("DISPLAY", FServer->Display());
        // No session bus: SDL would start one on the display, outliving the test.
        FBus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + FFolder.File("no-session-bus"));
        FPresenter = std::make_unique<backend::TSdlPresenter>();
        std::string why;
        if (FPresenter->Start(why) != backend::TSdlPresenter::TStart::Started)
            GTEST_SKIP() << "SDL has no video under Xvfb here: " << why;
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetColor(Green);
        FForm->SetBounds(40, 40, 200, 150);
        FForm->Show();
        Pump();
        FPresenter->SettleForCapture();
    }
    void TearDown() override {
        if (FForm) FForm->Free();
        FPresenter.reset();
        FBus.reset();
        FDisplay.reset();
        FServer.reset();
    }
    // The X screen's pixel, as the server has it now.
    COLORREF Shown(int x, int y) {
        SyncWithServer();
        HBITMAP screen = nullptr;
        std::string error;
        EXPECT_TRUE(backend::ReadFramebuffer(FServer->Framebuffer(), screen, error)) << error;
        if (!screen) return CLR_INVALID;
        const COLORREF c = gdi::BitmapPixels(screen).ColorAt(x, y);
        DeleteObject(screen);
        return c;
    }
    static void Fill(HDC dc, RECT r, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }

    TTempFolder FFolder;
    std::unique_ptr<TXvfbServer> FServer;
    std::optional<TEnvironmentValue> FDisplay, FBus;
    std::unique_ptr<backend::TSdlPresenter> FPresenter;
    TForm* FForm = nullptr;
};

TEST_F(SdlPresenterOnXvfb, TheWindowShowsTheScreensDrawingAtEachFlushAndAsItStays) {
    ASSERT_EQ(Green, Shown(100, 100));
    HDC screen = GetDC(nullptr);
    // Frames of an animation: each is drawn, flushed and looked at before the next, with no
    // message handled in between.
    const RECT place{80, 80, 140, 120};
    HBITMAP saved = CreateCompatibleBitmap(screen, 60, 40);
    HDC save = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(save, saved);
    BitBlt(save, 0, 0, 60, 40, screen, place.left, place.top, SRCCOPY);
    for (COLORREF frame : {Red, Blue}) {
        Fill(screen, place, frame);
        GdiFlush();
        EXPECT_EQ(frame, Shown(100, 100));
        EXPECT_EQ(Green, Shown(60, 60)) << "the window around the drawing";
    }
    // The frame taken away again, as the animations leave the screen.
    BitBlt(screen, place.left, place.top, 60, 40, save, 0, 0, SRCCOPY);
    GdiFlush();
    EXPECT_EQ(Green, Shown(100, 100));
    SelectObject(save, old);
    DeleteDC(save);
    DeleteObject(saved);
    // What a screen DC leaves different from the windows stays above them, as headless.
    Fill(screen, RECT{50, 50, 70, 70}, Red);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(Red, Shown(60, 60));
    HBITMAP headless = gdi::CaptureScreen();
    EXPECT_EQ(Red, gdi::BitmapPixels(headless).ColorAt(60, 60));
    DeleteObject(headless);
    // A repaint of the window keeps it there too.
    FForm->Invalidate();
    Pump();
    FPresenter->SettleForCapture();
    EXPECT_EQ(Red, Shown(60, 60));
    EXPECT_EQ(Green, Shown(100, 100));
}

// A window hidden, minimised or destroyed leaves the X screen at once, before the program next
// waits for input: what runs after a dialog's close (or at a program's end) may take a while,
// and a person would click again on what still shows.
TEST_F(SdlPresenterOnXvfb, AWindowHiddenOrDestroyedLeavesTheScreenBeforeTheProgramNextWaits) {
    const struct {
        const char* What;
        std::function<void()> Do;
    } cases[] = {
        {"hidden", [this] { FForm->Hide(); }},
        {"minimised", [this] { ShowWindow(FForm->Handle(), SW_MINIMIZE); }},
        {"closed", [this] { FForm->Close(); }},
        {"destroyed",
         [this] {
             FForm->Free();
             FForm = nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (!FForm) {
            FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
            FForm->SetBorderStyle(bsNone);
            FForm->SetColor(Green);
            FForm->SetBounds(40, 40, 200, 150);
        }
        ShowWindow(FForm->Handle(), SW_RESTORE);
        FForm->Show();
        Pump();
        FPresenter->SettleForCapture();
        ASSERT_EQ(Green, Shown(100, 100));
        // No message handled and nothing presented after it.
        c.Do();
        EXPECT_NE(Green, Shown(100, 100));
    }
}

// What lies beyond the screen is never seen: a window larger than the screen, or partly off it,
// shows in an X window (and a framebuffer) of its part on the screen, each pixel where it was.
TEST_F(SdlPresenterOnXvfb, AWindowLargerThanTheScreenShowsInAFramebufferOfItsPartOnTheScreen) {
    const struct {
        const char* What;
        RECT Bounds;  // left, top, width, height
        RECT OnScreen;
    } cases[] = {
        {"wider than the screen, off its left edge", {-100, 40, 2000, 150}, {0, 40, 640, 190}},
        {"wider than SDL makes windows", {0, 300, 20000, 100}, {0, 300, 640, 400}},
        {"taller than the screen, off its bottom edge", {40, 300, 200, 5000}, {40, 300, 240, 480}},
        {"off the top left corner", {-50, -60, 300, 200}, {0, 0, 250, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        FForm->SetBounds(c.Bounds.left, c.Bounds.top, c.Bounds.right, c.Bounds.bottom);
        Pump();
        FPresenter->SettleForCapture();
        ASSERT_EQ("", FPresenter->Failure());
        SDL_Window* window = FPresenter->SdlWindowOf(FForm->Handle());
        ASSERT_NE(nullptr, window);
        const SDL_Surface* framebuffer = SDL_GetWindowSurface(window);
        ASSERT_NE(nullptr, framebuffer) << SDL_GetError();
        EXPECT_EQ(c.OnScreen.right - c.OnScreen.left, framebuffer->w);
        EXPECT_EQ(c.OnScreen.bottom - c.OnScreen.top, framebuffer->h);
        for (const POINT corner : {POINT{c.OnScreen.left, c.OnScreen.top}, POINT{c.OnScreen.right - 1, c.OnScreen.bottom - 1}})
            EXPECT_EQ(Green, Shown(corner.x, corner.y)) << corner.x << ", " << corner.y;
    }
    // Off the left edge, the window's own pixels keep their places: a red stripe 150 pixels into it.
    FForm->SetBounds(-100, 40, 2000, 150);
    auto* stripe = new TPanel(FForm);
    stripe->SetParent(FForm);
    stripe->SetBevelOuter(bvNone);
    stripe->SetColor(Red);
    stripe->SetBoundsRect(RECT{150, 0, 160, 150});
    Pump();
    FPresenter->SettleForCapture();
    EXPECT_EQ(Green, Shown(49, 100));
    EXPECT_EQ(Red, Shown(50, 100));
    EXPECT_EQ(Red, Shown(59, 100));
    EXPECT_EQ(Green, Shown(60, 100));
    // And the pointer over the stripe is over it for the window tree too.
    TXInput input;
    ASSERT_TRUE(input.Ready());
    input.MoveTo(POINT{55, 100});
    POINT at{};
    for (int round = 0; round < 40 && !(at.x == 55 && at.y == 100); ++round) {
        FPresenter->PumpEvents(25);
        Pump();
        GetCursorPos(&at);
    }
    EXPECT_EQ(55, at.x);
    EXPECT_EQ(100, at.y);
    EXPECT_EQ(stripe->Handle(), WindowFromPoint(at));
}

// Another X client resizes the window far beyond the screen, or sends it a ConfigureNotify that
// says so: SDL would make a framebuffer of that size (gigabytes). The window goes back to its
// place, its framebuffer no larger than the screen, and it shows its picture again.
TEST_F(SdlPresenterOnXvfb, AWindowAnotherClientMakesHugeGoesBackToItsPlaceWithAFramebufferOnTheScreen) {
    velmora::test::TXClient other;
    ASSERT_TRUE(other.Ready());
    const RECT place{40, 40, 240, 190};
    const struct {
        const char* What;
        std::function<void(unsigned long window)> Act;
    } cases[] = {
        {"resized to 30000 x 30000", [&](unsigned long w) { other.Resize(w, 30000, 30000); }},
        {"a ConfigureNotify of 32767 x 32767", [&](unsigned long w) { other.SendConfigureNotify(w, RECT{40, 40, 32807, 32807}); }},
        {"a ConfigureNotify of 65535 x 65535 at -32768, -32768",
         [&](unsigned long w) { other.SendConfigureNotify(w, RECT{-32768, -32768, 32767, 32767}); }},
        {"a ConfigureNotify of 0 x 0", [&](unsigned long w) { other.SendConfigureNotify(w, RECT{40, 40, 40, 40}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::optional<velmora::test::TXWindow> ours;
        for (const auto& w : other.Windows())
            if (w.Viewable && EqualRect(&w.Bounds, &place)) ours = w;
        ASSERT_TRUE(ours.has_value()) << "the form's X window at its place";
        c.Act(ours->Id);
        // The server has the event queued for the presenter's connection: a few rounds take it in
        // and present what follows from it.
        for (int round = 0; round < 5; ++round) {
            FPresenter->PumpEvents(20);
            FPresenter->Present();
        }
        ASSERT_EQ("", FPresenter->Failure());
        SDL_Window* window = FPresenter->SdlWindowOf(FForm->Handle());
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        ASSERT_EQ(200, w);
        ASSERT_EQ(150, h);
        const SDL_Surface* framebuffer = SDL_GetWindowSurface(window);
        ASSERT_NE(nullptr, framebuffer) << SDL_GetError();
        EXPECT_EQ(200, framebuffer->w);
        EXPECT_EQ(150, framebuffer->h);
        FPresenter->SettleForCapture();
        EXPECT_EQ(Green, Shown(100, 100));
        EXPECT_EQ(Green, Shown(239, 189));
    }
    bool back = false;
    for (const auto& w : other.Windows()) back = back || (w.Viewable && EqualRect(&w.Bounds, &place));
    EXPECT_TRUE(back) << "the X window at its place again";
}

// A form with an edit, a drop-down edit and a split, and a popup menu, on an X server with no
// window manager: nothing but the program moves the keyboard focus there.
class SdlPresenterKeyboardOnXvfb : public SdlPresenterOnXvfb {
protected:
    void SetUp() override {
        SdlPresenterOnXvfb::SetUp();
        if (IsSkipped()) return;
        FInput = std::make_unique<TXInput>();
        if (!FInput->Ready()) GTEST_SKIP() << "no XTest here (libXtst.so.6)";
        FForm->SetBounds(40, 40, 400, 300);
        FLeft = Add<TPanel>(FForm, RECT{0, 0, 100, 300});
        FLeft->SetAlign(alLeft);
        FSplitter = Add<TSplitter>(FForm, RECT{100, 0, 104, 300});
        FSplitter->SetAlign(alLeft);
        FSplitter->SetResizeStyle(rsUpdate);
        auto* rest = Add<TPanel>(FForm, RECT{104, 0, 400, 300});
        rest->SetAlign(alClient);
        FEdit = Add<TEdit>(rest, RECT{10, 10, 200, 31});
        FDropDown = Add<TdxInplaceDropDownEdit>(rest, RECT{10, 50, 200, 71});
        FDropDown->SetPickList({u"one", u"two", u"three"}, false, 8);
        FMenu = new TPopupMenu(FForm);
        auto* item = new TMenuItem(FForm);
        item->SetCaption("Item");
        FMenu->Items()->Add(item);
        Pump();
        FPresenter->SettleForCapture();
        FEdit->SetFocus();
        Pump();
        // With no window manager the form's window took the keyboard as it showed.
        ASSERT_TRUE(Await([&] { return (FFormXWindow = FInput->FocusWindow()) > 1; }));
    }
    void TearDown() override {
        SetModalObserver(nullptr);
        FInput.reset();
        SdlPresenterOnXvfb::TearDown();
    }
    template <class T>
    static T* Add(TWinControl* parent, RECT bounds) {
        T* c = new T(parent);
        c->SetParent(parent);
        c->SetBoundsRect(bounds);
        return c;
    }
    // Takes what the server sent into the queue until Arrived holds. The server's events come at
    // once (and it handles the presenter's requests soon after the test's); the rounds only bound
    // the wait for what never comes.
    bool Await(const std::function<bool()>& arrived) {
        for (int round = 0; round < 40; ++round) {
            FInput->Sync();
            FPresenter->PumpEvents(25);
            if (arrived()) return true;
        }
        return false;
    }
    static bool KeyQueued() {
        MSG msg;
        return PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE);
    }
    // Types one letter on the X keyboard into the emptied control and answers whether it arrived.
    bool Typed(TWinControl* control, const char* letter) {
        control->SetText("");
        FInput->Key(letter);
        return Await([&] {
            Pump();
            return control->Text() == letter;
        });
    }
    // Runs the popup menu, shown on the display, until an X Escape closes it.
    void MenuClosedByEscape() {
        TStepObserver steps;
        SetModalObserver(&steps);
        steps.Steps.push_back([&] {
            FPresenter->Present();
            FInput->Key("Escape");
            EXPECT_TRUE(Await(KeyQueued)) << "Escape for the open menu";
        });
        steps.Steps.push_back([] { ADD_FAILURE() << "Escape left the menu open"; });
        const POINT at = FEdit->ClientToScreen(POINT{20, 30});
        FMenu->Popup(at.x, at.y);
        SetModalObserver(nullptr);
        FPresenter->Present();
    }
    // Opens the drop-down edit's list with F4 and closes it with Escape, both on the X keyboard.
    void DropDownClosedByEscape() {
        FDropDown->SetFocus();
        Pump();
        FInput->Key("F4");
        ASSERT_TRUE(Await([&] {
            Pump();
            return FDropDown->DroppedDown();
        }));
        FPresenter->Present();
        EXPECT_FALSE(FDropDown->List()->Focused());
        FInput->Key("Escape");
        ASSERT_TRUE(Await([&] {
            Pump();
            return !FDropDown->DroppedDown();
        }));
        FPresenter->Present();
    }
    // Shows a dialog with a Cancel button modally until an X Escape closes it.
    void DialogClosedByEscape() {
        TForm* dialog = Create<TForm>(nullptr, TCustomForm::TNew{});
        dialog->SetBorderStyle(bsNone);
        dialog->SetBounds(120, 120, 200, 100);
        auto* cancel = Add<TButton>(dialog, RECT{10, 10, 90, 35});
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        TStepObserver steps;
        SetModalObserver(&steps);
        steps.Steps.push_back([&] {
            FPresenter->Present();
            FInput->Key("Escape");
            EXPECT_TRUE(Await(KeyQueued)) << "Escape for the dialog";
        });
        steps.Steps.push_back([] { ADD_FAILURE() << "Escape left the dialog open"; });
        EXPECT_EQ(mrCancel, dialog->ShowModal());
        SetModalObserver(nullptr);
        dialog->Free();
        FPresenter->Present();
    }

    std::unique_ptr<TXInput> FInput;
    unsigned long FFormXWindow = 0;
    TPanel* FLeft = nullptr;
    TSplitter* FSplitter = nullptr;
    TEdit* FEdit = nullptr;
    TdxInplaceDropDownEdit* FDropDown = nullptr;
    TPopupMenu* FMenu = nullptr;
};

TEST_F(SdlPresenterKeyboardOnXvfb, KeysReachTheEditAfterAMenuADropDownListOrADialogClosed) {
    const struct {
        const char* What;
        std::function<void()> OpenAndClose;
        TWinControl* Typing;  // the control with the focus after it
    } cases[] = {
        {"a menu", [&] { MenuClosedByEscape(); }, FEdit},
        {"a drop-down list", [&] { DropDownClosedByEscape(); }, FDropDown},
        {"a dialog", [&] { DialogClosedByEscape(); }, FEdit},
        {"two dialogs in a row",
         [&] {
             DialogClosedByEscape();
             DialogClosedByEscape();
         },
         FEdit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts with the keyboard on the form and the focus in the edit.
        FInput->FocusOn(FFormXWindow);
        FEdit->SetFocus();
        Pump();
        ASSERT_TRUE(Typed(FEdit, "a")) << "before";
        c.OpenAndClose();
        EXPECT_TRUE(Typed(c.Typing, "b")) << "after it closed";
    }
}

TEST_F(SdlPresenterKeyboardOnXvfb, EscapeDuringASplitterDragAfterAMenuClosedGivesTheWidthBack) {
    MenuClosedByEscape();
    const POINT from = FSplitter->ClientToScreen(POINT{1, 150});
    FInput->MoveTo(from);
    FInput->LeftButton(true);
    FInput->MoveTo(POINT{from.x + 40, from.y});
    ASSERT_TRUE(Await([&] {
        Pump();
        return FLeft->Width() == 140;
    })) << "the drag follows the X pointer: " << FLeft->Width();
    FInput->Key("Escape");
    EXPECT_TRUE(Await([&] {
        Pump();
        return FLeft->Width() == 100;
    })) << "Escape gives the width back: " << FLeft->Width();
    FInput->LeftButton(false);
    EXPECT_TRUE(Await([&] {
        Pump();
        return !(GetKeyState(VK_LBUTTON) & 0x8000);
    }));
    EXPECT_EQ(100, FLeft->Width());
}

// A click on the form brings the keyboard back when it went nowhere.
TEST_F(SdlPresenterKeyboardOnXvfb, AClickOnTheFormBringsTheKeyboardBack) {
    bool clicked = false;
    FLeft->OnClick = [&](TObject*) { clicked = true; };
    FInput->FocusOn(0);
    FPresenter->Present();
    const POINT panel = FLeft->ClientToScreen(POINT{50, 250});
    FInput->MoveTo(panel);
    FInput->LeftButton(true);
    FInput->LeftButton(false);
    ASSERT_TRUE(Await([&] {
        Pump();
        return clicked;
    }));
    EXPECT_TRUE(Typed(FEdit, "a"));
}

// The form goes while its menu is open: the keyboard stays with a window still there (the menu,
// then none), and a form shown after takes it.
TEST_F(SdlPresenterKeyboardOnXvfb, AMenuClosingAfterItsFormWentLeavesTheKeyboardWithAWindowStillThere) {
    auto* menu = new TPopupMenu(nullptr);
    auto* item = new TMenuItem(menu);
    item->SetCaption("Item");
    menu->Items()->Add(item);
    TStepObserver steps;
    SetModalObserver(&steps);
    steps.Steps.push_back([&] {
        FPresenter->Present();
        FForm->Free();
        FForm = nullptr;
        FPresenter->Present();
        // With no window manager only the program's windows are there to hold it.
        EXPECT_TRUE(Await([&] { return FInput->FocusWindow() > 1; })) << "the menu left alone keeps the keyboard";
    });
    menu->Popup(200, 200);
    SetModalObserver(nullptr);
    menu->Free();
    FPresenter->Present();
    EXPECT_TRUE(Await([&] { return FInput->FocusWindow() <= 1; })) << "no window of the program is left to hold it";
    FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
    FForm->SetBorderStyle(bsNone);
    FForm->SetBounds(40, 40, 200, 100);
    auto* edit = Add<TEdit>(FForm, RECT{10, 10, 150, 31});
    FForm->Show();
    edit->SetFocus();
    Pump();
    FPresenter->Present();
    EXPECT_TRUE(Typed(edit, "a"));
}

// A capture shows the caret of the edit with the focus whatever phase of its blink the clock is
// in, as the headless screen does at a capture: the window's captures run on the real clock.
TEST_F(SdlPresenterKeyboardOnXvfb, ACaptureShowsTheCaretWhateverPhaseOfItsBlink) {
    FEdit->SetFocus();
    Pump();
    POINT caret;
    ASSERT_TRUE(GetCaretPos(&caret));
    ClientToScreen(FEdit->Handle(), &caret);
    const POINT at{caret.x, caret.y + 4};
    FPresenter->Present();
    ASSERT_TRUE(Await([&] { return Shown(at.x, at.y) == RGB(0, 0, 0); })) << "the caret, shown with the focus";
    FClock.Advance(GetCaretBlinkTime());
    Pump();
    FPresenter->Present();
    ASSERT_TRUE(Await([&] { return Shown(at.x, at.y) == RGB(255, 255, 255); })) << "the caret blinked off";
    FPresenter->SettleForCapture();
    EXPECT_EQ(RGB(0, 0, 0), Shown(at.x, at.y)) << "the capture's screen shows the caret";
}

// The pointer on the X server with the application's window lent by a host, as the host lends its
// own: hints show where the pointer rests, and hover looks and hints go where it goes.
class SdlPresenterPointerOnXvfb : public SdlPresenterKeyboardOnXvfb {
protected:
    // The window is lent before any form is made, as a host lends it: forms are owned by it.
    SdlPresenterPointerOnXvfb() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND hwnd, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, m, w, l); };
        wc.lpszClassName = u"LentApplicationWindow";
        RegisterClassW(&wc);
        FLent = CreateWindowExW(WS_EX_TOOLWINDOW, u"LentApplicationWindow", u"host", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, nullptr, nullptr);
        Application()->SetHandle(FLent);
    }
    void SetUp() override {
        SdlPresenterKeyboardOnXvfb::SetUp();
        if (IsSkipped()) return;
        FForm->SetShowHint(true);
        FBar = Add<TToolBar>(FForm, RECT{0, 0, 400, 26});
        FBar->SetFlat(true);
        FSignIn = new TToolButton(FBar);
        FSignIn->SetParent(FBar);
        FSignIn->SetCaption("Sign in");
        FSignIn->SetHint("Sign Out");
        FPopup = Create<TForm>(nullptr, TCustomForm::TNew{});
        FPopup->SetBorderStyle(bsNone);
        FPopup->SetColor(Blue);
        FPopup->SetBounds(460, 40, 100, 100);
        Pump();
        FPresenter->Present();
    }
    void TearDown() override {
        if (FPopup) FPopup->Free();
        if (FLent) {
            Application()->SetHandle(nullptr);
            DestroyWindow(FLent);
        }
        SdlPresenterKeyboardOnXvfb::TearDown();
    }
    // Moves the X pointer to Screen and takes events until the platform has it there.
    bool PointerAt(POINT screen) {
        FInput->MoveTo(screen);
        return Await([&] {
            Pump();
            POINT at;
            GetCursorPos(&at);
            return at.x == screen.x && at.y == screen.y;
        });
    }
    // Until SDL's own requests (its hold of the pointer while a button is down, and its end) were
    // answered and what the server sent for them was taken.
    void SettleSdl() {
        for (int round = 0; round < 3; ++round) {
            FInput->Sync();
            backend::SyncXDisplay(SDL_GetKeyboardFocus());
            FPresenter->PumpEvents(0);
            Pump();
        }
    }
    static bool HintShown() {
        THintWindow* hint = Application()->HintWindow();
        return hint && hint->HandleAllocated() && IsWindowVisible(hint->Handle());
    }
    // A flat tool button shows the pointer over it with a raised edge.
    bool LooksHot(TToolButton* button) {
        FPresenter->Present();
        const POINT corner = button->ClientToScreen(POINT{0, 0});
        return Shown(corner.x, corner.y) == ColorToRGB(clBtnHighlight);
    }

    HWND FLent = nullptr;
    TToolBar* FBar = nullptr;
    TToolButton* FSignIn = nullptr;
    TForm* FPopup = nullptr;
};

TEST_F(SdlPresenterPointerOnXvfb, AHintShowsOverAToolButtonAfterThePauseAndGoesWhenThePointerLeaves) {
    ASSERT_TRUE(PointerAt(Centre(FSignIn)));
    EXPECT_FALSE(HintShown());
    FClock.Advance(Application()->HintPause);
    ASSERT_TRUE(Await([&] {
        Pump();
        return HintShown();
    })) << "the hint after the pause";
    THintWindow* hint = Application()->HintWindow();
    EXPECT_EQ("Sign Out", hint->Caption());
    const RECT r = hint->BoundsRect();
    FPresenter->Present();
    EXPECT_EQ(ColorToRGB(clInfoBk), Shown(r.right - 3, r.bottom - 3)) << "the hint on the X screen";
    ASSERT_TRUE(PointerAt(POINT{300, 420})) << "out of every window";
    EXPECT_TRUE(Await([&] {
        Pump();
        return !HintShown();
    })) << "the hint goes with the pointer";
}

TEST_F(SdlPresenterPointerOnXvfb, AHoverLookGoesWhenThePointerLeavesTheWindowOrEntersAPopup) {
    const struct {
        const char* Where;
        POINT To;
        bool Popup;
    } cases[] = {
        {"out of every window", POINT{300, 420}, false},
        {"into a popup of the program", POINT{500, 80}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        if (c.Popup) {
            ShowWindow(FPopup->Handle(), SW_SHOWNOACTIVATE);
            FPopup->SetVisible(true);
            Pump();
            FPresenter->Present();
        }
        ASSERT_TRUE(PointerAt(Centre(FSignIn)));
        ASSERT_TRUE(LooksHot(FSignIn));
        ASSERT_TRUE(PointerAt(c.To));
        EXPECT_TRUE(Await([&] {
            Pump();
            return !LooksHot(FSignIn);
        }));
    }
}

// A form behind a modal one: the modal form has the keyboard, and while a button is down SDL holds
// the pointer for it, though the press lands on the form behind. Every press, release and move
// reaches the window system where the X pointer was, never at the modal form's edge.
TEST_F(SdlPresenterPointerOnXvfb, PressesOnTheFormBehindTheOneWithTheKeyboardArriveWhereThePointerWas) {
    FPopup->Show();
    EnableWindow(FForm->Handle(), FALSE);
    Pump();
    FPresenter->Present();
    ASSERT_TRUE(Await([&] { return FInput->FocusWindow() > 1 && FInput->FocusWindow() != FFormXWindow; }))
        << "the front form has the keyboard";
    struct TEvent {
        UINT Message;
        POINT At;
    };
    std::vector<TEvent> seen;
    HHOOK hook = win::SetHook(WH_MOUSE, [&](int code, WPARAM message, LPARAM info) {
        if (code == HC_ACTION) seen.push_back(TEvent{UINT(message), reinterpret_cast<const MOUSEHOOKSTRUCT*>(info)->pt});
        return LRESULT(0);
    });
    const POINT a{150, 200}, b{300, 250}, c{200, 300};
    const struct {
        const char* Name;
        std::vector<POINT> Presses;  // where each press (and its release) happens, in turn
        std::optional<POINT> DragTo;  // where the pointer goes with the button down, if anywhere
    } cases[] = {
        {"a click", {a}, std::nullopt},
        {"a drag", {a}, b},
        {"clicks one after another", {a, b, c}, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        seen.clear();
        std::vector<POINT> places;
        for (const POINT& at : row.Presses) {
            FInput->MoveTo(at);
            FInput->Button(1, true);
            places.push_back(at);
            if (row.DragTo) {
                FInput->MoveTo(*row.DragTo);
                places.push_back(*row.DragTo);
            }
            FInput->Button(1, false);
        }
        // What SDL asked of the server for these presses comes back before the look.
        const POINT last = places.back();
        ASSERT_TRUE(Await([&] {
            POINT at;
            GetCursorPos(&at);
            return at.x == last.x && at.y == last.y;
        }));
        SettleSdl();
        size_t presses = 0;
        for (const TEvent& e : seen) {
            const bool known = std::any_of(places.begin(), places.end(), [&](POINT p) { return p.x == e.At.x && p.y == e.At.y; });
            EXPECT_TRUE(known) << "message " << std::hex << e.Message << std::dec << " at " << e.At.x << "," << e.At.y;
            if (e.Message == WM_NCLBUTTONDOWN) {
                ASSERT_LT(presses, row.Presses.size());
                EXPECT_EQ(row.Presses[presses].x, e.At.x);
                EXPECT_EQ(row.Presses[presses].y, e.At.y);
                ++presses;
            }
        }
        EXPECT_EQ(row.Presses.size(), presses) << "each press reached the form behind";
        POINT at;
        GetCursorPos(&at);
        EXPECT_EQ(last.x, at.x);
        EXPECT_EQ(last.y, at.y);
    }
    UnhookWindowsHookEx(hook);
}

}  // namespace
#endif
