// The host's status bar: what the module sends to the status line shows at the bottom of the
// main window, a progress in a pane of its own while it runs, and a temporary status gives the
// text back when it ends.
#include "host/HostStatusBar.h"

#include "host/HostApplication.h"
#include "host/HostDock.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/Rt_forms.h"

#include <gtest/gtest.h>

namespace {

// A colour as the screen's pixels hold it (0xAARRGGBB).
uint32_t ScreenPixel(TColor colour) {
    const COLORREF rgb = ColorToRGB(colour);
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

class HostStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override { SetClient(HostClientInterface()); }
    void TearDown() override { SetClient(nullptr); }
    // The colour of the composed screen at a point of the status bar.
    uint32_t PixelOfBar(int x, int y) {
        velmora::win::ProcessPaintMessages();
        const POINT at = Bar().ClientToScreen(POINT{x, y});
        HBITMAP screen = velmora::win::ComposeScreen();
        const uint32_t pixel = velmora::gdi::BitmapPixels(screen).Row(at.y)[at.x] | 0xFF000000u;
        DeleteObject(screen);
        return pixel;
    }
    THostStatusBar& Bar() { return Host.MainWindowForm().StatusBar(); }

    THostApplication Host;
};

TEST_F(HostStatusBarTest, SitsAlongTheBottomOfTheMainWindowBelowTheDock) {
    TForm& main = Host.MainWindowForm().Form();
    EXPECT_EQ(main.ClientWidth(), Bar().Width());
    EXPECT_EQ(main.ClientHeight(), Bar().Top() + Bar().Height());
    EXPECT_EQ(THostStatusBar::BarHeight, Bar().Height());
    const RECT panel = Host.MainWindowForm().PanelRect();
    EXPECT_EQ(Bar().ClientToScreen(POINT{0, 0}).y, panel.bottom);
}

TEST_F(HostStatusBarTest, ShowsTheModulesTextAndItsProgress) {
    SendHostStatus(2, WideString("Uploading spec.pdf"));
    EXPECT_EQ("Uploading spec.pdf", Bar().Caption());
    EXPECT_FALSE(Bar().ProgressShown());
    const uint32_t face = PixelOfBar(Bar().Width() - 40, THostStatusBar::BarHeight / 2);

    // A progress: a temporary status with its caption and bar; half done fills the bar's left half.
    BeginHostProgress("Uploading", 10);
    for (int i = 0; i < 5; ++i) StepHostProgress();
    EXPECT_TRUE(Bar().ProgressShown());
    const int barLeft = Bar().Width() - THostStatusBar::ProgressWidth / 2;
    EXPECT_EQ(ScreenPixel(clHighlight), PixelOfBar(barLeft, 6)) << "the done part";
    EXPECT_NE(face, PixelOfBar(Bar().Width() - 10, 6)) << "the bar";
    SendHostStatus(2, WideString("512 KB of 1 MB."));
    EXPECT_EQ("512 KB of 1 MB.", Bar().Caption());
    EndHostProgress();
    // The temporary status ends: the pane goes and the text it began on is back.
    EXPECT_FALSE(Bar().ProgressShown());
    EXPECT_EQ("Uploading spec.pdf", Bar().Caption());
    EXPECT_EQ(face, PixelOfBar(Bar().Width() - 40, THostStatusBar::BarHeight / 2));
}

}  // namespace
