#pragma once
// The library's controls on a borderless form shown on an X server of the test's own through the
// SDL presenter, driven by key and pointer input the server makes (XTest), with no window manager
// running. Skipped where Xvfb, SDL's video or XTest is missing.
#if VELMORA_HAVE_SDL2
#include "platform/backend/SdlPresenter.h"
#include "platform/backend/XFramebuffer.h"
#include "platform/gdi/Surface.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/HasTools.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XTestInput.h"
#include "tests/support/XvfbServer.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::xp::test {

class XPOnXvfbTest : public velmora::vcl::test::VclTest {
protected:
    XPOnXvfbTest() : FSavedLuna(UseLuna) {
        UseLuna = false;
        StartXPLibrary();
        UpdateXPPalette();
    }
    ~XPOnXvfbTest() override {
        if (FForm) FForm->Free();
        FinishXPLibrary();
        UseLuna = FSavedLuna;
        UpdateXPPalette();
    }
    void SetUp() override {
        std::string missing;
        if (!velmora::test::HasTools({"Xvfb"}, missing)) GTEST_SKIP() << missing << " is missing";
        FServer = std::make_unique<velmora::test::TXvfbServer>(FFolder, "640x480x24");
        if (FServer->Display().empty()) GTEST_SKIP() << "Xvfb did not start: " << FServer->Log();
        FDisplay.emplace("DISPLAY", FServer->Display());
        // No session bus: SDL would start one on the display, outliving the test.
        FBus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + FFolder.File("no-session-bus"));
        FPresenter = std::make_unique<velmora::backend::TSdlPresenter>();
        std::string why;
        if (FPresenter->Start(why) != velmora::backend::TSdlPresenter::TStart::Started)
            GTEST_SKIP() << "SDL has no video under Xvfb here: " << why;
        FInput = std::make_unique<velmora::test::TXInput>();
        if (!FInput->Ready()) GTEST_SKIP() << "no XTest here (libXtst.so.6)";
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(40, 40, 500, 360);
    }
    void TearDown() override {
        if (FForm) FForm->Free();
        FForm = nullptr;
        FInput.reset();
        FPresenter.reset();
        FBus.reset();
        FDisplay.reset();
        FServer.reset();
    }
    // Shows the form on the X screen with the pointer away from it.
    void ShowForm() {
        FForm->Show();
        Pump();
        FPresenter->SettleForCapture();
    }
    // Takes what the server sent into the queue until Arrived holds; the rounds only bound the
    // wait for what never comes.
    bool Await(const std::function<bool()>& arrived) {
        for (int round = 0; round < 40; ++round) {
            FInput->Sync();
            FPresenter->PumpEvents(25);
            Pump();
            if (arrived()) return true;
        }
        return false;
    }
    // Moves the X pointer to Screen and takes events until the platform has it there.
    bool PointerAt(POINT screen) {
        FInput->MoveTo(screen);
        return Await([&] {
            POINT at;
            GetCursorPos(&at);
            return at.x == screen.x && at.y == screen.y;
        });
    }
    void ClickAt(POINT screen) {
        FInput->MoveTo(screen);
        FInput->LeftButton(true);
        FInput->LeftButton(false);
    }
    // The pixels of a screen rectangle as the X server shows them now, row by row.
    std::vector<COLORREF> ShownPixels(RECT r) {
        FPresenter->Present();
        velmora::test::SyncWithServer();
        HBITMAP screen = nullptr;
        std::string error;
        EXPECT_TRUE(velmora::backend::ReadFramebuffer(FServer->Framebuffer(), screen, error)) << error;
        std::vector<COLORREF> pixels;
        if (!screen) return pixels;
        const auto access = gdi::BitmapPixels(screen);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels.push_back(access.ColorAt(x, y));
        DeleteObject(screen);
        return pixels;
    }

    velmora::test::TTempFolder FFolder;
    std::unique_ptr<velmora::test::TXvfbServer> FServer;
    std::optional<velmora::test::TEnvironmentValue> FDisplay, FBus;
    std::unique_ptr<velmora::backend::TSdlPresenter> FPresenter;
    std::unique_ptr<velmora::test::TXInput> FInput;
    TForm* FForm = nullptr;

private:
    bool FSavedLuna;
};

}  // namespace velmora::xp::test
#endif
