#pragma once
// Forms for tests: a fresh application and window system per test on a virtual clock, input
// posted to controls, and a modal observer that runs a list of steps inside modal loops.
#include "platform/gdi/Surface.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace velmora::vcl::test {

// Runs queued steps while forms are modal or menus open; a run with no step left ends.
class TStepObserver : public TModalObserver {
public:
    using TStep = std::function<void()>;
    std::deque<TStep> Steps;
    std::vector<std::string> Started;

    bool ModalStarted(TCustomForm& form) override {
        Started.push_back(form.ClassName());
        return true;
    }
    bool ModalStep(TCustomForm& form) override { return RunStep(); }
    bool MenuStarted(TPopupMenu& menu) override {
        Started.push_back("menu");
        return true;
    }
    bool MenuStep(TPopupMenu& menu) override { return RunStep(); }
    bool TrackStep(const std::string& what) override { return RunStep(); }

private:
    bool RunStep() {
        if (Steps.empty()) return false;
        TStep step = std::move(Steps.front());
        Steps.pop_front();
        step();
        return true;
    }
};

class VclTest : public ::testing::Test {
protected:
    VclTest() {
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
        HeadlessMessageDialogs().ClearAnswers();
    }
    ~VclTest() override {
        SetModalObserver(nullptr);
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }

    void Pump() {
        Application()->ProcessMessages();
        Application()->Idle();
        Application()->ProcessMessages();
    }
    static POINT Centre(TControl* c) {
        const POINT local{c->Width() / 2, c->Height() / 2};
        return c->ClientToScreen(local);
    }
    void Click(TControl* c) { ClickAt(Centre(c)); }
    void ClickAt(POINT screen) {
        win::PostMouseMove(screen);
        win::PostMouseButton(win::TMouseButton::Left, true, screen);
        win::PostMouseButton(win::TMouseButton::Left, false, screen);
        Pump();
    }
    void Key(WORD vk, bool shift = false) {
        if (shift) win::PostKey(VK_SHIFT, true);
        win::PostKey(vk, true);
        win::PostKey(vk, false);
        if (shift) win::PostKey(VK_SHIFT, false);
        Pump();
    }
    void Type(const std::u16string& text) {
        win::PostText(text);
        Pump();
    }
    COLORREF ScreenPixel(int x, int y) { return gdi::BitmapPixels(win::ComposeScreen()).ColorAt(x, y); }
    // What the screen shows in a rectangle of it once the paints waiting are done, row by row.
    static std::vector<COLORREF> PixelsShown(RECT r) {
        win::ProcessPaintMessages();
        HBITMAP screen = win::ComposeScreen();
        std::vector<COLORREF> shown = gdi::BitmapPixels(screen).ColorsIn(r);
        DeleteObject(screen);
        return shown;
    }

    win::TVirtualClockScope FClock{1000};
};

}  // namespace velmora::vcl::test
