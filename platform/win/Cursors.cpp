// Cursors and icons: the standard shapes by number, cursors of module resources by name, the
// current cursor (which the presenter shows) and the show count.
#include "platform/gdi/Resources.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/IconInternal.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <map>
#include <memory>
#include <vector>

namespace velmora::win {
namespace {

// Owns the cursors and standard icons handed out here, so callers hold plain pointers. Standard
// cursors and icons need separate maps because their numbers overlap: 32512 is valid in both.
struct TCursorState {
    std::map<uintptr_t, std::unique_ptr<HICON__>> Standard;
    std::map<uintptr_t, std::unique_ptr<HICON__>> StandardIcons;
    std::map<std::pair<HMODULE, std::string>, std::unique_ptr<HICON__>> Loaded;
    // Cursors of resources registered again since: their handles stay valid.
    std::vector<std::unique_ptr<HICON__>> Replaced;
    HCURSOR Current = nullptr;
    int ShowCount = 0;
    int Beeps = 0;
};

TCursorState& Cursors() {
    static TCursorState state;
    return state;
}

bool IsStandardCursor(uintptr_t id) {
    return (id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651 && id != 32647);
}

// Builds the key used for both resource lookup and cache. Number 5 becomes "#5"; text is put in
// upper case, so spellings that differ only in case share one cursor. A null pointer would count
// as a number, which is why LoadCursorW rejects it first.
std::string ResourceName(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string s;
    for (; *name; ++name) s.push_back(char(*name < 128 ? *name : '?'));
    return UpperCase(s);
}

}  // namespace

uintptr_t StandardCursorId(HCURSOR cursor) { return cursor ? cursor->StandardId : 0; }

// Flattens colour and mask into one pixel array, row by row: at width 32, pixel (3, 2) lands at
// index 67. Icons, cursors without both bitmaps and bitmaps of unequal size answer false, leaving
// the picture untouched.
bool CursorPicture(HCURSOR cursor, TCursorPicture& picture) {
    if (!cursor || cursor->Icon || !cursor->Color || !cursor->Mask) return false;
    const gdi::TPixelAccess colour = gdi::BitmapPixels(cursor->Color), mask = gdi::BitmapPixels(cursor->Mask);
    if (!colour || !mask || colour.Width != mask.Width || colour.Height != mask.Height) return false;
    picture.Width = colour.Width;
    picture.Height = colour.Height;
    picture.Hotspot = cursor->Hotspot.value_or(POINT{0, 0});
    picture.Pixels.resize(size_t(colour.Width) * size_t(colour.Height));
    for (int y = 0; y < colour.Height; ++y)
        for (int x = 0; x < colour.Width; ++x) {
            const uint32_t p = colour.At(x, y);
            // Where the mask keeps what lies below, the cursor is clear.
            picture.Pixels[size_t(y) * size_t(colour.Width) + size_t(x)] = (mask.At(x, y) & 0x00FFFFFFu) ? 0u : p;
        }
    return true;
}

int BeepCount() { return Cursors().Beeps; }

}  // namespace velmora::win

using namespace velmora::win;

// Repeated loads give the same handle, so callers can compare cursors by pointer. Standard shapes
// are made on first request and carry only their number.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    TCursorState& s = Cursors();
    if (!instance && IS_INTRESOURCE(name)) {
        const uintptr_t id = reinterpret_cast<uintptr_t>(name);
        if (!IsStandardCursor(id)) return nullptr;
        auto& slot = s.Standard[id];
        if (!slot) {
            slot = std::make_unique<HICON__>();
            slot->StandardId = id;
        }
        return slot.get();
    }
    if (!name) return nullptr;
    const std::string key = ResourceName(name);
    // A group is preferred, as it offers several sizes to choose from; a single cursor image is
    // the fallback.
    HRSRC source = FindResourceA(instance, key, RT_GROUP_CURSOR);
    if (!source) source = FindResourceA(instance, key, RT_CURSOR);
    if (!source) return nullptr;
    auto& slot = s.Loaded[{instance, key}];
    // The resource's data address serves as its version: a different address means it was
    // registered again, and the cached cursor is set aside instead of destroyed.
    if (slot && slot->Source == LockResource(source)) return slot.get();
    if (slot) s.Replaced.push_back(std::move(slot));
    auto cursor = std::make_unique<HICON__>();
    cursor->Module = instance;
    cursor->Name = key;
    cursor->Source = LockResource(source);
    // Missing or damaged: no cursor, and the caller keeps the one it has.
    if (!ReadCursorResource(instance, key, *cursor)) {
        // The lookup above already inserted an empty slot; it is removed here, and the slot
        // reference must not be used afterwards.
        s.Loaded.erase({instance, key});
        return nullptr;
    }
    // Only a cursor that was read successfully enters the cache.
    slot = std::move(cursor);
    return slot.get();
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    TCursorState& s = Cursors();
    if (!instance && IS_INTRESOURCE(name)) {
        const uintptr_t id = reinterpret_cast<uintptr_t>(name);
        if (id < 32512 || id > 32517) return nullptr;
        auto& slot = s.StandardIcons[id];
        if (!slot) {
            slot = std::make_unique<HICON__>();
            slot->StandardId = id;
            slot->Icon = true;
        }
        return slot.get();
    }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    TCursorState& s = Cursors();
    const HCURSOR previous = s.Current;
    if (cursor == previous) return previous;
    // Stored before the observer is called, so GetCursor already answers the new cursor there.
    // Setting the current cursor again returns early and reports nothing.
    s.Current = cursor;
    if (WindowSystemObserver().CursorChanged) WindowSystemObserver().CursorChanged(cursor);
    return previous;
}

HCURSOR GetCursor() { return Cursors().Current; }

// Answers the new count, which starts at 0: one hide gives -1, and the next show brings it back to
// 0.
int ShowCursor(BOOL show) { return show ? ++Cursors().ShowCount : --Cursors().ShowCount; }

// Shared cursors and icons live as long as the process.
BOOL DestroyCursor(HCURSOR cursor) { return cursor ? TRUE : FALSE; }
// Only created icons are freed. Standard ones are shared, so they stay in place and the call still
// answers TRUE.
BOOL DestroyIcon(HICON icon) {
    if (icon && icon->Created) FreeCreatedIcon(icon);
    return icon ? TRUE : FALSE;
}
// A shared icon is its own copy, which fits DestroyIcon leaving it alone; a created one gets a
// separate copy to be destroyed separately.
HICON CopyIcon(HICON icon) {
    if (!icon || !icon->Created) return icon;
    return CopyCreatedIcon(icon);
}

// Makes no sound; the call is only counted, for BeepCount to report.
BOOL MessageBeep(UINT type) {
    ++Cursors().Beeps;
    return TRUE;
}
