#pragma once
// A shown form for the library's controls, in the emulated XP look or the classic look, driven by
// the headless presenter's script commands on the virtual clock.
#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <functional>
#include <sstream>
#include <vector>
#include <string>

namespace velmora::xp::test {

class XPScriptedFormTest : public velmora::vcl::test::VclTest {
protected:
    explicit XPScriptedFormTest(bool emulatedLook = true) : FSavedLuna(UseLuna) {
        UseLuna = emulatedLook;
        StartXPLibrary();
        UpdateXPPalette();
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetName("TestForm");
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 320, 300);
        velmora::backend::RegisterPresenterCommand("test-note", "", "records what the test looks at",
                                                   [this](const std::vector<std::string>&, std::string&) {
                                                       if (Note) Note();
                                                       return true;
                                                   });
    }
    ~XPScriptedFormTest() override {
        velmora::backend::UnregisterPresenterCommand("test-note");
        FForm->Free();
        FinishXPLibrary();
        UseLuna = FSavedLuna;
        UpdateXPPalette();
    }
    void ShowForm() {
        FForm->Show();
        Pump();
    }
    // What the script line "test-note" records, at that point of a script (a script lets go of a
    // held button when it ends, so what happens while it is held is noted from inside).
    std::function<void()> Note;

    // Runs script lines; the test fails with the script's message when one is refused.
    void Run(const std::string& text) {
        std::istringstream lines(text);
        velmora::backend::TPresenterScript script(lines, "test");
        std::string errors;
        EXPECT_EQ(0, script.Run(errors)) << errors;
    }
    // Moves the mouse to each point in turn, one move each with the idle step after it, and
    // answers what State tells after each move.
    std::vector<int> AfterEachMove(const std::vector<POINT>& points, const std::function<int()>& state) {
        std::vector<int> states;
        for (const POINT& p : points) {
            win::PostMouseMove(p);
            Pump();
            states.push_back(state());
        }
        return states;
    }
    // The composed screen's pixel at a control's client point.
    COLORREF ClientPixel(TControl* control, int x, int y) {
        Pump();
        const POINT p = control->ClientToScreen(POINT{x, y});
        return ScreenPixel(p.x, p.y);
    }

    TForm* FForm;

private:
    bool FSavedLuna;
};

}  // namespace velmora::xp::test
