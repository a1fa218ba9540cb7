#pragma once
// Icons with pixels: made from a colour bitmap and a mask, asked for their bitmaps, drawn at any
// size, and put into image lists. The standard application icon (IDI_APPLICATION) is the
// platform's own picture, which is also the application's icon.
#include "platform/gdi/GdiTypes.h"
#include "platform/win/WinUser.h"

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

// DrawIconEx flags.
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

// The icon keeps copies of both bitmaps. A colour bitmap with alpha draws blended; one without
// draws through the mask (white mask pixels are transparent). nullptr without a mask or when the
// sizes differ.
HICON CreateIconIndirect(const ICONINFO* info);
// New copies of the icon's bitmaps, which the caller deletes. False for an icon without pixels.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// Draws the icon stretched to cx x cy (0: its own size; with DI_DEFAULTSIZE the system's icon
// size). Step and the flicker-free brush are not used.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFreeBrush, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// Puts the icon, scaled to the list's image size, at index (-1: added at the end). Answers the
// index, -1 on failure.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }

namespace velmora::win {
// The application's icon: a 32 x 32 picture of ours, made on first use and kept for the process.
HICON ApplicationIcon();
}  // namespace velmora::win
