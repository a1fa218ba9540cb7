#pragma once
// Named resources of a module: bitmaps, raw data and cursors that the module's code registers at
// load (the packed skins and bitmaps are compiled in), found by module, type and name. Names
// compare ignoring ASCII case, as resource names do.
#include "platform/gdi/GdiTypes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct HRSRC__;
using HRSRC = HRSRC__*;

// Resource types by number.
constexpr int RT_CURSOR = 1;
constexpr int RT_BITMAP = 2;
constexpr int RT_ICON = 3;
constexpr int RT_RCDATA = 10;
constexpr int RT_GROUP_CURSOR = 12;

HRSRC FindResourceA(HMODULE module, std::string_view name, int type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// The bytes of the resource; they stay valid for the life of the process.
const void* LockResource(HRSRC resource);
// A new bitmap from a bitmap resource of the module (a bitmap file without its file header,
// or a whole bitmap file); nullptr when there is none or it is damaged.
HBITMAP LoadBitmapA(HMODULE module, std::string_view name);

namespace velmora::gdi {

// Registers a resource of a module; data must outlive the process (static data). A second
// registration of the same module, type and name replaces the first.
void RegisterResource(HMODULE module, int type, std::string_view name, const void* data, size_t size);
void UnregisterResource(HMODULE module, int type, std::string_view name);

// A bitmap from the bytes of a bitmap file, or of the part after its file header; nullptr with
// a message when they are not a bitmap this platform reads (1, 4, 8, 24 or 32 bits, uncompressed
// or with bit fields, sizes matching the data).
HBITMAP BitmapFromDib(const void* data, size_t size, std::string* error = nullptr);

// The bytes of a bitmap file, rows bottom-up, of 1, 24 or 32 bits per pixel. pixel(x, y) gives
// 0xAARRGGBB with y from the top; a 1-bit file sets the bits of light pixels (white).
std::string BitmapFileBytes(int width, int height, int bitCount, const std::function<uint32_t(int x, int y)>& pixel);

}  // namespace velmora::gdi
