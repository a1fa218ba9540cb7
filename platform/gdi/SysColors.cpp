// System colours: the classic scheme of the reported system, changeable at run time, and a
// brush per colour that follows the changes.
#include "platform/gdi/GdiInternal.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinUser.h"

#include <array>

using namespace velmora::gdi;

namespace {

constexpr std::array<COLORREF, SYSCOLOR_COUNT> ClassicScheme = {
    RGB(212, 208, 200),  // scroll bar
    RGB(58, 110, 165),   // desktop
    RGB(10, 36, 106),    // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(212, 208, 200),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(212, 208, 200),  // active border
    RGB(212, 208, 200),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(10, 36, 106),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(212, 208, 200),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(212, 208, 200),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(64, 64, 64),     // 3-D dark shadow
    RGB(212, 208, 200),  // 3-D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(180, 180, 180),  // (unused slot 25)
    RGB(0, 0, 128),      // hot-tracked item
    RGB(166, 202, 240),  // active caption gradient
    RGB(192, 192, 192),  // inactive caption gradient
    RGB(10, 36, 106),    // menu highlight
    RGB(212, 208, 200),  // menu bar
};

std::array<COLORREF, SYSCOLOR_COUNT>& Colors() {
    static std::array<COLORREF, SYSCOLOR_COUNT> colors = ClassicScheme;
    return colors;
}

}  // namespace

DWORD GetSysColor(int index) {
    if (index < 0 || index >= SYSCOLOR_COUNT) return 0;
    return Colors()[size_t(index)];
}

HBRUSH GetSysColorBrush(int index) {
    static std::array<HBRUSH, SYSCOLOR_COUNT> brushes = [] {
        std::array<HBRUSH, SYSCOLOR_COUNT> made{};
        for (int i = 0; i < SYSCOLOR_COUNT; ++i) {
            auto* b = new TBrushObject;
            b->Stock = true;
            b->SysColorIndex = i;
            b->Color = ClassicScheme[size_t(i)];
            made[size_t(i)] = b;
        }
        return made;
    }();
    if (index < 0 || index >= SYSCOLOR_COUNT) return nullptr;
    static_cast<TBrushObject*>(brushes[size_t(index)])->Color = Colors()[size_t(index)];
    return brushes[size_t(index)];
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
    if (count < 0 || (count > 0 && (!indexes || !colors))) return FALSE;
    for (int i = 0; i < count; ++i)
        if (indexes[i] >= 0 && indexes[i] < SYSCOLOR_COUNT) Colors()[size_t(indexes[i])] = colors[i] & 0xFFFFFF;
    SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

void ResetSysColors() { Colors() = ClassicScheme; }
