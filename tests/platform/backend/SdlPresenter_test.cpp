// The SDL presenter on an X server of the test's own: its windows show what is drawn on the
// screen DC above them, as the headless screen does, and they show it at the flush that follows
// the drawing, while the drawing code still runs (the collapse and fade animations sleep between
// their frames without pumping messages).
#if VELMORA_HAVE_SDL2
#include "platform/backend/SdlPresenter.h"
#include "platform/backend/XFramebuffer.h"
#include "platform/gdi/GdiFlush.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/HasTools.h"
#include "tests/support/XvfbServer.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

using namespace velmora;
using velmora::test::TTempFolder;
using velmora::test::TXvfbServer;

// An environment variable set for a scope, then put back.
class TEnvironmentValue {
public:
    TEnvironmentValue(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~TEnvironmentValue() {
        if (FOld) setenv(FName, FOld->c_str(), 1);
        else unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

// A round trip to the X server on a connection of the test's own: what the presenter sent
// before has been handled, so the server's framebuffer file shows it.
void SyncWithServer() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    ASSERT_NE(nullptr, x11);
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
    auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    ASSERT_TRUE(open && sync && close);
    void* display = open(nullptr);
    ASSERT_NE(nullptr, display);
    sync(display, 0);
    close(display);
    dlclose(x11);
}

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

}  // namespace
#endif
