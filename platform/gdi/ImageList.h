#pragma once
// Image lists: equal-sized images with optional masks and alpha, drawn by index, and their
// stream format (a 28-byte header "IL", then the images as a bitmap file of four images per row,
// then the mask as a monochrome bitmap file when the list is masked).
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <vector>

class TStream;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Changing the size removes every image.
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
UINT ImageList_GetFlags(HIMAGELIST list);
// Adds the images of a bitmap as wide as a whole number of images; answers the index of the
// first, -1 on failure. A mask bitmap's white pixels are transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The pixels of the mask colour become transparent (and black in the image).
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST list, int index);
BOOL ImageList_Copy(HIMAGELIST dest, int destIndex, HIMAGELIST src, int srcIndex, UINT flags);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);
BOOL ImageList_Write(HIMAGELIST list, TStream& stream);
// nullptr when the stream does not hold a whole, valid image list.
HIMAGELIST ImageList_Read(TStream& stream);

namespace velmora::gdi {

// One image as 0xAARRGGBB pixels, rows from the top, and its mask (1 transparent).
struct TImageListImage {
    std::vector<uint32_t> Pixels;
    std::vector<uint8_t> Mask;
};
bool ImageListImage(HIMAGELIST list, int index, TImageListImage& out);
bool IsImageList(HIMAGELIST list);

}  // namespace velmora::gdi
