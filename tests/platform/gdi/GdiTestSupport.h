#pragma once
// A small off-screen canvas for pixel assertions: a memory DC with a 32-bit bitmap.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::gdi::test {

class TCanvasDC {
public:
    TCanvasDC(int width, int height, COLORREF fill = RGB(255, 255, 255))
        : FDC(CreateCompatibleDC(nullptr)), FBitmap(CreateSurfaceBitmap(width, height)) {
        FOld = SelectObject(FDC, FBitmap);
        Fill(fill);
    }
    ~TCanvasDC() {
        SelectObject(FDC, FOld);
        DeleteDC(FDC);
        DeleteObject(FBitmap);
    }
    TCanvasDC(const TCanvasDC&) = delete;
    TCanvasDC& operator=(const TCanvasDC&) = delete;

    HDC DC() const { return FDC; }
    HBITMAP Bitmap() const { return FBitmap; }
    TPixelAccess Pixels() const { return BitmapPixels(FBitmap); }
    COLORREF At(int x, int y) const { return Pixels().ColorAt(x, y); }
    uint32_t Raw(int x, int y) const { return Pixels().At(x, y); }
    int Width() const { return Pixels().Width; }
    int Height() const { return Pixels().Height; }

    void Fill(COLORREF c) {
        TPixelAccess px = Pixels();
        const uint32_t v = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x) px.Row(y)[x] = v;
    }
    void Set(int x, int y, COLORREF c) {
        Pixels().Row(y)[x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }

    // Rows of characters for small pictures: '#' where the pixel has colour ink, '.' elsewhere.
    std::vector<std::string> Picture(COLORREF ink) const {
        std::vector<std::string> rows;
        for (int y = 0; y < Height(); ++y) {
            std::string row;
            for (int x = 0; x < Width(); ++x) row += At(x, y) == ink ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    // Number of pixels that differ from a colour inside a rectangle.
    int CountNot(COLORREF c, RECT r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) != c;
        return n;
    }
    // The bounding box of pixels that differ from a colour; empty when none.
    RECT InkBox(COLORREF background) const {
        RECT box{Width(), Height(), 0, 0};
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (At(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        if (box.right == 0) return RECT{};
        return box;
    }

private:
    HDC FDC;
    HBITMAP FBitmap;
    HGDIOBJ FOld = nullptr;
};

// A font by face name and character height, deleted with the holder.
class TFontHolder {
public:
    TFontHolder(const char16_t* face, int height, LONG weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY) {
        LOGFONTW lf;
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfQuality = quality;
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
        FFont = CreateFontIndirectW(&lf);
    }
    ~TFontHolder() { DeleteObject(FFont); }
    HFONT Handle() const { return FFont; }

private:
    HFONT FFont;
};

}  // namespace velmora::gdi::test
