#pragma once
// The ways the mouse is taken from a control while its button is held, for tests of what the
// press leaves behind: a modal form starting (it cancels the mode and lets the capture go) and a
// menu opening (it takes the capture to its own window).
#include "platform/win/WinUser.h"

#include <functional>
#include <vector>

namespace velmora::xp::test {

struct TMouseTaking {
    const char* Way;
    std::function<void()> Take;
};

// MenuWindow stands for the menu's window, which takes the capture.
inline std::vector<TMouseTaking> WaysTheMouseIsTaken(HWND menuWindow) {
    return {{"a modal form",
             [] {
                 SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
                 ReleaseCapture();
             }},
            {"a menu", [menuWindow] { SetCapture(menuWindow); }}};
}

}  // namespace velmora::xp::test
