#pragma once
// Drawing on the screen DC (GetDC of no window) reads the screen as a desktop shows it: the
// windows composed, with what was drawn on the screen before on top. The window system installs
// the routine that composes its windows onto the screen surface.
#include <cstdint>

namespace velmora::gdi {

void SetScreenComposer(void (*composer)());
// Composes the windows onto the screen surface now, as a screen DC does (without painting them
// first), for a reader of the surface that wants what the screen shows.
void ComposeScreenSurface();

// A presenter that shows the windows on a display shows the screen DCs' drawing too: the listener
// hears when it should be shown, at a flush after drawing on a screen DC (GdiFlush) and when the
// last screen DC goes. One listener at a time; nullptr removes it.
void SetScreenDrawingListener(void (*listener)());
// Whether anything drawn on the screen shows above the windows now: while a screen DC draws (the
// overlay then holds the whole screen), and after, where its drawing stays different from the
// windows.
bool ScreenDrawingShows();
// Lays the screen DCs' drawing, as it shows, over pixels of the screen area whose top-left corner
// lies at (left, top) of the screen surface: Width x Height pixels 0xAARRGGBB, rows Stride pixels
// apart. Nothing happens while nothing shows.
void OverlayScreenDrawing(uint32_t* pixels, int width, int height, int stride, int left, int top);

}  // namespace velmora::gdi
