// Cursors of module resources: a group cursor names, by number, the cursor images it offers;
// each image is its hot spot followed by a bitmap twice its height, the colour rows first and the
// monochrome mask after them.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/Surface.h"
#include "platform/win/IconInternal.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace velmora::win {
namespace {

template <class T>
bool ReadAt(const uint8_t* data, size_t size, size_t offset, T& out) {
    if (offset > size || size - offset < sizeof(T)) return false;
    std::memcpy(&out, data + offset, sizeof(T));
    return true;
}

struct TResourceBytes {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

TResourceBytes Bytes(HMODULE module, std::string_view name, int type) {
    HRSRC r = FindResourceA(module, name, type);
    if (!r) return {};
    return {static_cast<const uint8_t*>(LockResource(r)), size_t(SizeofResource(module, r))};
}

#pragma pack(push, 1)
struct TGroupHeader {
    uint16_t Reserved;
    uint16_t Type;  // 2: cursors
    uint16_t Count;
};
struct TGroupEntry {
    uint16_t Width;
    uint16_t Height;  // twice the picture's: colour and mask
    uint16_t Planes;
    uint16_t BitCount;
    uint32_t BytesInResource;
    uint16_t Id;
};
#pragma pack(pop)
static_assert(sizeof(TGroupHeader) == 6 && sizeof(TGroupEntry) == 14);

// The id of the image nearest to the system's cursor size (the first of equals); 0 when the
// directory is no cursor directory.
uint16_t ChooseImage(TResourceBytes group) {
    TGroupHeader header;
    if (!ReadAt(group.Data, group.Size, 0, header) || header.Reserved != 0 || header.Type != 2 || header.Count == 0)
        return 0;
    const int wanted = GetSystemMetrics(SM_CXCURSOR);
    uint16_t best = 0;
    int bestDistance = 0;
    for (size_t i = 0; i < header.Count; ++i) {
        TGroupEntry entry;
        if (!ReadAt(group.Data, group.Size, sizeof header + i * sizeof entry, entry)) return 0;
        const int distance = std::abs(int(entry.Width) - wanted);
        if (entry.Id != 0 && (best == 0 || distance < bestDistance)) {
            best = entry.Id;
            bestDistance = distance;
        }
    }
    return best;
}

// The colour picture and the mask of a cursor image; false, with nothing made, for bytes that
// are no such image.
bool ReadImage(TResourceBytes image, HICON__& cursor) {
    uint16_t hotX = 0, hotY = 0;
    BITMAPINFOHEADER h;
    if (!ReadAt(image.Data, image.Size, 0, hotX) || !ReadAt(image.Data, image.Size, 2, hotY) ||
        !ReadAt(image.Data, image.Size, 4, h))
        return false;
    const int width = h.biWidth, height = h.biHeight / 2;
    if (h.biSize != 40 || width <= 0 || width > 256 || height <= 0 || height > 256 || h.biHeight % 2 != 0 ||
        hotX >= width || hotY >= height)
        return false;
    const int bits = h.biBitCount;
    const size_t table = bits <= 8 ? size_t(h.biClrUsed ? h.biClrUsed : 1u << bits) * 4 : 0;
    const size_t colourStride = ((size_t(width) * bits + 31) / 32) * 4, maskStride = ((size_t(width) + 31) / 32) * 4;
    const size_t pixelsAt = 4 + 40 + table;
    if (bits > 32 || pixelsAt > image.Size || (colourStride + maskStride) * size_t(height) > image.Size - pixelsAt)
        return false;
    // The colour rows alone: the same header with the picture's own height.
    std::vector<uint8_t> colourPart(image.Data + 4, image.Data + pixelsAt + colourStride * size_t(height));
    const LONG half = height;
    std::memcpy(colourPart.data() + offsetof(BITMAPINFOHEADER, biHeight), &half, sizeof half);
    HBITMAP read = gdi::BitmapFromDib(colourPart.data(), colourPart.size());
    if (!read) return false;
    HBITMAP colour = gdi::CreateSurfaceBitmap(width, height);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    const gdi::TPixelAccess from = gdi::BitmapPixels(read), to = gdi::BitmapPixels(colour), m = gdi::BitmapPixels(mask);
    const uint8_t* maskRows = image.Data + pixelsAt + colourStride * size_t(height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = maskRows + size_t(height - 1 - y) * maskStride;  // bottom-up
        for (int x = 0; x < width; ++x) {
            const bool clear = (row[x / 8] >> (7 - x % 8)) & 1;
            uint32_t p = from.At(x, y);
            // Only a 32-bit picture carries its own alpha; elsewhere the mask says what shows.
            if (bits != 32) p = clear ? 0u : (p | 0xFF000000u);
            to.Row(y)[x] = p;
            m.Row(y)[x] = clear ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    DeleteObject(read);
    cursor.Color = colour;
    cursor.Mask = mask;
    cursor.Hotspot = POINT{hotX, hotY};
    return true;
}

}  // namespace

bool ReadCursorResource(HMODULE module, const std::string& name, HICON__& cursor) {
    const TResourceBytes group = Bytes(module, name, RT_GROUP_CURSOR);
    if (!group.Data) {
        // A bare cursor image by name, or a name-only cursor of the platform's own (drawn as the arrow).
        const TResourceBytes image = Bytes(module, name, RT_CURSOR);
        if (!image.Data) return false;
        ReadImage(image, cursor);
        return true;
    }
    const uint16_t id = ChooseImage(group);
    if (id == 0) return false;
    const TResourceBytes image = Bytes(module, "#" + std::to_string(id), RT_CURSOR);
    return image.Data && ReadImage(image, cursor);
}

}  // namespace velmora::win
