#pragma once
// Skins of flat colours for tests: a skin resource is replaced by a picture whose every cell and
// nine-grid piece has a colour of its own, so a pixel on the screen tells which cell and piece
// was drawn. The module's own picture comes back when the replacement goes.
#include "platform/gdi/Resources.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Modules.h"
#include "rtl/xp/korvexzlib.h"

#include <functional>
#include <string>

namespace velmora::test {

class TFlatSkin {
public:
    // pixel answers 0xAARRGGBB for (x, y) from the top.
    TFlatSkin(std::string name, int width, int height, const std::function<uint32_t(int x, int y)>& pixel)
        : FName(std::move(name)) {
        if (HRSRC r = FindResourceA(win::ThisModule(), FName, RT_RCDATA)) {
            FOriginal = LockResource(r);
            FOriginalSize = SizeofResource(win::ThisModule(), r);
        }
        std::string raw;
        const uint32_t n = 40 + uint32_t(width) * 4 * uint32_t(height);
        raw.append(reinterpret_cast<const char*>(&n), 4);
        BITMAPINFOHEADER h;
        h.biWidth = width;
        h.biHeight = height;
        h.biBitCount = 32;
        h.biSizeImage = n - 40;
        raw.append(reinterpret_cast<const char*>(&h), 40);
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixel(x, y);
                raw.append(reinterpret_cast<const char*>(&p), 4);
            }
        TMemoryStream out;
        {
            TCompressionStream z(zlMax, out);
            z.WriteBuffer(raw.data(), int64_t(raw.size()));
            z.Finish();
        }
        FData.assign(static_cast<const char*>(out.Memory()), size_t(out.Size()));
        gdi::RegisterResource(win::ThisModule(), RT_RCDATA, FName, FData.data(), FData.size());
    }
    ~TFlatSkin() {
        if (FOriginal)
            gdi::RegisterResource(win::ThisModule(), RT_RCDATA, FName, FOriginal, FOriginalSize);
        else
            gdi::UnregisterResource(win::ThisModule(), RT_RCDATA, FName);
    }
    TFlatSkin(const TFlatSkin&) = delete;
    TFlatSkin& operator=(const TFlatSkin&) = delete;

private:
    std::string FName;
    std::string FData;
    const void* FOriginal = nullptr;
    size_t FOriginalSize = 0;
};

// The nine-grid piece of (x, y) in a cell of the given size with the given inner rectangle:
// 0..8 row by row (top-left, top, top-right, left, centre, right, bottom-left, bottom, bottom-right).
inline int NineGridPiece(int x, int y, int width, int height, RECT inner) {
    const int column = x < inner.left ? 0 : x < inner.right ? 1 : 2;
    const int row = y < inner.top ? 0 : y < inner.bottom ? 1 : 2;
    (void)width;
    (void)height;
    return row * 3 + column;
}

// An opaque colour that names a cell and a piece.
inline uint32_t PieceColour(int cell, int piece) {
    return 0xFF000000u | uint32_t(20 + 40 * cell) << 16 | uint32_t(10 + 25 * piece) << 8 | 0x80u;
}
inline COLORREF PieceRGB(int cell, int piece) {
    const uint32_t c = PieceColour(cell, piece);
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

}  // namespace velmora::test
