#pragma once
// GetDCEx's flag that takes the child and sibling clipping from the window's styles, as GetDC,
// GetWindowDC and painting do. Without it only the flags given clip: a DC asked for without
// DCX_CLIPCHILDREN draws over the window's children, as line and pattern drags need.
#include "platform/win/WinTypes.h"

constexpr DWORD DCX_USESTYLE = 0x00010000;
