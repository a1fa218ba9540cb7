// A fresh start of the whole window system.
#include "platform/win/WindowSystem.h"

#include "platform/win/WindowInternal.h"

namespace velmora::win {

void DestroyAllWindows();
void ResetCaret();
void ResetClipboard();
void ResetIme();
void ResetPaintState();

void ResetWindowSystem() {
    DestroyAllWindows();
    ResetCaret();
    ResetClipboard();
    ResetIme();
    ResetInputState();
    ResetPaintState();
    ResetMessageQueue();
    SetMonitorLayout({});
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace velmora::win
