#pragma once
// Drawing on the screen DC (GetDC of no window) reads the screen as a desktop shows it: the
// windows composed, with what was drawn on the screen before on top. The window system installs
// the routine that composes its windows onto the screen surface.
namespace velmora::gdi {

void SetScreenComposer(void (*composer)());

}  // namespace velmora::gdi
