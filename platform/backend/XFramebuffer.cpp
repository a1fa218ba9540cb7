#include "platform/backend/XFramebuffer.h"

#include "platform/gdi/Surface.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <cstdint>
#include <vector>

namespace velmora::backend {
namespace {

// The largest dump read: 16384 x 16384 pixels of 4 bytes, with room for its header.
constexpr int64_t MaxFramebufferFileSize = (int64_t(1) << 30) + (int64_t(1) << 20);

uint32_t Big32(const std::vector<unsigned char>& data, size_t at) {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
}

}  // namespace

bool ReadFramebuffer(const std::string& path, HBITMAP& bitmap, std::string& error) {
    // Only a regular file of a dump's size: a FIFO would block the reader, a device run without end.
    std::vector<unsigned char> data;
    try {
        const std::string bytes = LoadRegularFile(path, MaxFramebufferFileSize);
        data.assign(bytes.begin(), bytes.end());
    } catch (const Exception& e) {
        error = "cannot read " + path + ": " + e.Message();
        return false;
    }
    if (data.size() < 100) {
        error = path + " is no window dump";
        return false;
    }
    // The header: 25 big-endian 32-bit fields, then the window name, then the colour map.
    const uint32_t headerSize = Big32(data, 0), version = Big32(data, 4), format = Big32(data, 8);
    const uint32_t width = Big32(data, 16), height = Big32(data, 20), byteOrder = Big32(data, 28);
    const uint32_t bitsPerPixel = Big32(data, 44), bytesPerLine = Big32(data, 48), colours = Big32(data, 76);
    if (version != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 ||
        width > 16384 || height > 16384) {
        error = path + " is no true-colour window dump";
        return false;
    }
    const uint64_t pixels = uint64_t(headerSize) + uint64_t(colours) * 12;
    if (bytesPerLine < width * (bitsPerPixel / 8) || pixels + uint64_t(bytesPerLine) * height > data.size()) {
        error = path + " is shorter than its header says";
        return false;
    }
    bitmap = gdi::CreateSurfaceBitmap(int(width), int(height));
    gdi::TPixelAccess px = gdi::BitmapPixels(bitmap);
    const size_t step = bitsPerPixel / 8;
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = data.data() + pixels + size_t(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + size_t(x) * step;
            // Least significant byte first: blue, green, red.
            const uint32_t b = byteOrder == 0 ? p[0] : p[step - 1], g = p[1], r = byteOrder == 0 ? p[2] : p[step - 3];
            px.Row(int(y))[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return true;
}

}  // namespace velmora::backend
