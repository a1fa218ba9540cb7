#pragma once
// AnimateWindow: a window shown or hidden as a slide over a given time on the one clock (a
// virtual clock advances by that time at once). The slide reveals or withdraws the window from
// the edges its direction flags name, frame by frame, through a window region.
#include "platform/win/WinTypes.h"

constexpr DWORD AW_HOR_POSITIVE = 0x00000001;
constexpr DWORD AW_HOR_NEGATIVE = 0x00000002;
constexpr DWORD AW_VER_POSITIVE = 0x00000004;
constexpr DWORD AW_VER_NEGATIVE = 0x00000008;
constexpr DWORD AW_CENTER = 0x00000010;
constexpr DWORD AW_HIDE = 0x00010000;
constexpr DWORD AW_ACTIVATE = 0x00020000;
constexpr DWORD AW_SLIDE = 0x00040000;
constexpr DWORD AW_BLEND = 0x00080000;

// Blocks for Time milliseconds. FALSE, doing nothing, for no window, for showing a visible or
// hiding a hidden one.
BOOL AnimateWindow(HWND hwnd, DWORD time, DWORD flags);
