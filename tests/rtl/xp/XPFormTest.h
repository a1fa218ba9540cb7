#pragma once
// A borderless form at the screen's top-left corner for the library's controls, in the classic
// look or the emulated XP look, with the mouse driven like a user's and the virtual clock turned
// timer by timer.
#include "platform/win/MessageQueue.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace velmora::vcl::test {

class XPFormTest : public VclTest {
protected:
    explicit XPFormTest(bool luna = false) : FSavedLuna(UseLuna) {
        UseLuna = luna;
        StartXPLibrary();
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 320, 200);
        FForm->SetColor(clLime);
    }
    ~XPFormTest() override {
        FForm->Free();
        FinishXPLibrary();
        UseLuna = FSavedLuna;
        UpdateXPPalette();
    }
    void SetLook(bool luna) {
        UseLuna = luna;
        UpdateXPPalette();
    }
    template <class T>
    T* Add(RECT bounds, TWinControl* parent = nullptr) {
        T* c = new T(FForm);
        c->SetParent(parent ? parent : FForm);
        c->SetBoundsRect(bounds);
        return c;
    }
    // Shows the form with the mouse away from every control.
    void ShowForm() {
        FForm->Show();
        Pump();
        MoveTo(POINT{FForm->Width() - 1, FForm->Height() - 1});
    }
    POINT At(TControl* c, int x, int y) { return c->ClientToScreen(POINT{x, y}); }
    // Two moves, as a hand makes: the first brings the mouse-enter, the second is seen inside.
    void MoveTo(POINT screen) {
        win::PostMouseMove(screen);
        Pump();
        win::PostMouseMove(screen);
        Pump();
    }
    void Press(POINT screen) {
        MoveTo(screen);
        win::PostMouseButton(win::TMouseButton::Left, true, screen);
        Pump();
    }
    void Release(POINT screen) {
        win::PostMouseMove(screen);
        win::PostMouseButton(win::TMouseButton::Left, false, screen);
        Pump();
    }
    void KeyDown(WORD vk) {
        win::PostKey(vk, true);
        Pump();
    }
    void KeyUp(WORD vk) {
        win::PostKey(vk, false);
        Pump();
    }
    // Moves the clock on, firing each timer at its own time, as the presenter's "advance" does.
    void Advance(uint64_t ms) {
        const uint64_t end = win::TickCountMs() + ms;
        Pump();
        for (;;) {
            uint64_t due = 0;
            const uint64_t now = win::TickCountMs();
            if (!win::NextTimerDue(due) || due > end) {
                FClock.Advance(end - now);
                Pump();
                return;
            }
            if (due > now) FClock.Advance(due - now);
            Pump();
        }
    }

    TForm* FForm;

private:
    bool FSavedLuna;
};

}  // namespace velmora::vcl::test
