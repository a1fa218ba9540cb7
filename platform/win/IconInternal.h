#pragma once
// What an icon or cursor handle stands for, shared by the units of the window system that make,
// draw and free them. Not for use outside platform/win.
#include "platform/win/WinUser.h"

#include <cstdint>
#include <optional>
#include <string>

struct HICON__ {
    uintptr_t StandardId = 0;  // a standard shape by number (cursors 32512..32651, icons 32512..32517)
    HMODULE Module = nullptr;  // a cursor of a module resource, by name
    std::string Name;
    // A cursor with a picture: the point of it that sits on the pointer's position.
    std::optional<POINT> Hotspot;
    const void* Source = nullptr;  // the resource's bytes it was read from
    bool Icon = false;
    // An icon made from pixels (CreateIconIndirect): its own copies of the colour bitmap and the
    // monochrome mask, freed by DestroyIcon.
    HBITMAP Color = nullptr;
    HBITMAP Mask = nullptr;
    bool Created = false;
};

namespace velmora::win {
// Frees an icon made from pixels; shared shapes are never freed.
void FreeCreatedIcon(HICON icon);
// A new icon with copies of the pixels of one made from pixels.
HICON CopyCreatedIcon(HICON icon);
// Fills a cursor from the module's resource of that name: a group cursor's image nearest the
// system's cursor size, or a cursor image by name. False when the module has neither, or a group
// cursor whose image is missing or damaged; a bare cursor image that cannot be read leaves the
// cursor without a picture (drawn as the arrow), as the platform's own name-only cursors are.
bool ReadCursorResource(HMODULE module, const std::string& name, HICON__& cursor);
}  // namespace velmora::win
