// The resource table and the reading of bitmap files.
#include "platform/gdi/Resources.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// Data is the pointer given at registration and is not copied, so the bytes must stay valid for as
// long as the resource can be found.
struct HRSRC__ {
    HMODULE Module;
    const void* Data;
    size_t Size;
};

namespace {

// Makes resource names match without regard to case. The cast is needed because toupper is
// undefined for negative char values.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

using TKey = std::tuple<HMODULE, int, std::string>;

// Built on first use, so registrations made during static initialisation find a ready table
// whatever the order of the source files.
std::map<TKey, std::unique_ptr<HRSRC__>>& Table() {
    static std::map<TKey, std::unique_ptr<HRSRC__>> table;
    return table;
}

template <class T>
bool ReadAt(const uint8_t* data, size_t size, size_t offset, T& out) {
    // The offset is compared first so that the subtraction cannot wrap. The bytes are then copied,
    // since a header inside a file need not be aligned for its type; on failure out stays as it
    // was.
    if (offset > size || size - offset < sizeof(T)) return false;
    std::memcpy(&out, data + offset, sizeof(T));
    return true;
}

HBITMAP Refuse(std::string* error, const char* why) {
    if (error) *error = why;
    return nullptr;
}

}  // namespace

namespace velmora::gdi {

// Registering the same module, type and name again replaces the entry and frees the old one, so a
// handle found earlier must not be used afterwards.
void RegisterResource(HMODULE module, int type, std::string_view name, const void* data, size_t size) {
    Table()[TKey{module, type, Folded(name)}] = std::make_unique<HRSRC__>(HRSRC__{module, data, size});
}

void UnregisterResource(HMODULE module, int type, std::string_view name) {
    Table().erase(TKey{module, type, Folded(name)});
}

HBITMAP BitmapFromDib(const void* data, size_t size, std::string* error) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes) return Refuse(error, "no bitmap data");
    size_t infoAt = 0;
    size_t bitsAt = 0;
    bool haveBitsOffset = false;
    // The data is either a whole file starting with BM, which states where its pixels begin, or a
    // bare bitmap header as resources hold it, whose pixels follow the colour table.
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        BITMAPFILEHEADER fh;
        if (!ReadAt(bytes, size, 0, fh)) return Refuse(error, "bitmap file header cut short");
        infoAt = sizeof(BITMAPFILEHEADER);
        bitsAt = fh.bfOffBits;
        haveBitsOffset = true;
    }
    BITMAPINFOHEADER h;
    if (!ReadAt(bytes, size, infoAt, h)) return Refuse(error, "bitmap header cut short");
    if (h.biSize < 40 || h.biSize > 124) return Refuse(error, "unknown bitmap header");
    if (h.biPlanes != 1) return Refuse(error, "bitmap with more than one plane");
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return Refuse(error, "unsupported colour depth");
    const bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(fields && (bits == 32))) return Refuse(error, "compressed bitmaps are not read");
    // The height is widened before the sign is turned, as the lowest 32-bit value has no positive
    // counterpart. A negative height means that the rows run from top to bottom.
    const int64_t width = h.biWidth, height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if (width <= 0 || height <= 0 || width * height > (int64_t(1) << 28)) return Refuse(error, "bad bitmap size");
    // Zero used colours stands for the full table, and a larger count is cut to what the depth can
    // address: at 4 bits both 0 and 300 give 16 entries. Depths above 8 have no table here.
    const int tableSize = bits <= 8 ? (h.biClrUsed ? int(std::min<DWORD>(h.biClrUsed, 1u << bits)) : 1 << bits) : 0;
    size_t maskBytes = 0;
    // With the 40-byte header the three colour masks follow it and push the colour table back by
    // 12 bytes; the longer headers hold the masks inside.
    if (fields && h.biSize == 40) maskBytes = 12;
    const size_t tableAt = infoAt + h.biSize + maskBytes;
    if (tableAt + size_t(tableSize) * 4 > size) return Refuse(error, "colour table cut short");
    if (!haveBitsOffset) bitsAt = tableAt + size_t(tableSize) * 4;
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, which round up to 16 bytes.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (bitsAt > size || stride * uint64_t(height) > size - bitsAt) return Refuse(error, "bitmap pixels cut short");
    DWORD masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    if (fields) {
        for (int i = 0; i < 3; ++i) ReadAt(bytes, size, infoAt + 40 + size_t(i) * 4, masks[i]);
        if (masks[0] != 0x00FF0000 || masks[1] != 0x0000FF00 || masks[2] != 0x000000FF)
            return Refuse(error, "unsupported colour masks");
    }
    // SetDIBits wants the header, the colour table right after it, and the pixels.
    std::vector<uint8_t> info(40 + size_t(tableSize) * 4);
    // The sign of the height is kept, since SetDIBits learns the row order from it. The masks were
    // checked to be the plain 32-bit layout, so the copy can be declared uncompressed.
    BITMAPINFOHEADER plain = h;
    plain.biSize = 40;
    plain.biCompression = BI_RGB;
    std::memcpy(info.data(), &plain, 40);
    if (tableSize) std::memcpy(info.data() + 40, bytes + tableAt, size_t(tableSize) * 4);
    HBITMAP result = CreateBitmap(int(width), int(height), 1, 32, nullptr);
    if (!result) return Refuse(error, "out of memory");
    SetDIBits(nullptr, result, 0, UINT(height), bytes + bitsAt, reinterpret_cast<const BITMAPINFO*>(info.data()),
              DIB_RGB_COLORS);
    return result;
}

std::string BitmapFileBytes(int width, int height, int bitCount, const std::function<uint32_t(int x, int y)>& pixel) {
    // Depths other than 1 and 24 are written as 32 bits.
    const int bits = bitCount == 1 || bitCount == 24 ? bitCount : 32;
    const size_t stride = ((size_t(std::max(width, 0)) * bits + 31) / 32) * 4;
    const size_t table = bits == 1 ? 8 : 0;
    BITMAPFILEHEADER fh;
    fh.bfType = 0x4D42;
    fh.bfOffBits = DWORD(sizeof fh + 40 + table);
    fh.bfSize = DWORD(fh.bfOffBits + stride * size_t(std::max(height, 0)));
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = WORD(bits);
    h.biSizeImage = DWORD(stride * size_t(std::max(height, 0)));
    // The zero fill matters: it supplies the row padding, and the 1-bit case below sets just the
    // white pixels.
    std::string out(fh.bfSize, '\0');
    std::memcpy(out.data(), &fh, sizeof fh);
    std::memcpy(out.data() + sizeof fh, &h, sizeof h);
    if (bits == 1) {
        const uint8_t colors[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        std::memcpy(out.data() + sizeof fh + 40, colors, 8);
    }
    auto* rows = reinterpret_cast<uint8_t*>(out.data()) + fh.bfOffBits;
    for (int y = 0; y < height; ++y) {
        // A positive height means bottom-up rows, so picture row 0 goes last in the file.
        uint8_t* row = rows + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            if (bits == 32) {
                std::memcpy(row + size_t(x) * 4, &p, 4);
            } else if (bits == 24) {
                row[size_t(x) * 3] = uint8_t(p);
                row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(p >> 16);
            } else if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) >= 384) {
                // The highest bit is the leftmost pixel: x = 10 sets 0x20 in byte 1. The white
                // threshold of 384 is the one TargetPixel uses.
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
    }
    return out;
}

}  // namespace velmora::gdi

// The handle points at the table's own entry and is valid until that name is registered again or
// unregistered; callers do not free it.
HRSRC FindResourceA(HMODULE module, std::string_view name, int type) {
    auto it = Table().find(TKey{module, type, Folded(name)});
    return it == Table().end() ? nullptr : it->second.get();
}

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? DWORD(resource->Size) : 0; }

const void* LockResource(HRSRC resource) { return resource ? resource->Data : nullptr; }

HBITMAP LoadBitmapA(HMODULE module, std::string_view name) {
    HRSRC r = FindResourceA(module, name, RT_BITMAP);
    if (!r) return nullptr;
    // No message is asked for, so a missing resource and an unreadable one both look like null to
    // the caller. A bitmap that is returned belongs to the caller.
    return velmora::gdi::BitmapFromDib(r->Data, r->Size);
}
