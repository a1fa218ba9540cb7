#pragma once
// The pictures the document preview shows, read into the platform's 32-bit bitmaps: JPEG through
// libjpeg, GIF through the platform's GIF picture (its first frame), BMP through the platform's
// own bitmap reader, PNG through the platform's PNG reader. Each is refused before anything is
// decoded when its header declares more than the limits allow, so a small file cannot make the
// preview reserve gigabytes.
#include <cstdint>
#include <memory>
#include <string>

class TBitmap;

namespace velmora {

struct TPreviewPictureLimits {
    // Width and height, each.
    int MaxSide = 16384;
    // The decoded pixels (4 bytes each); for a GIF every frame counts.
    int64_t MaxDecodedBytes = int64_t(256) << 20;
    // The file, read whole before it is decoded: as many bytes as the pixels may take decoded.
    int64_t MaxFileBytes = int64_t(256) << 20;
};

// The picture of the file as a 32-bit bitmap; UpperExtension (".JPG", ".GIF", ".BMP" or ".PNG") names the
// format. Nil when the file is not of that format, cannot be read or is beyond the limits, with
// the reason in Error: a FIFO, a device or a folder in its place is refused without blocking on it
// or reading from it (LoadRegularFile). A truncated JPEG gives what it holds.
std::unique_ptr<TBitmap> LoadPreviewPicture(const std::string& FileName, const std::string& UpperExtension,
                                            const TPreviewPictureLimits& Limits, std::string& Error);

// The same from the file's bytes.
std::unique_ptr<TBitmap> DecodePreviewPicture(const std::string& Bytes, const std::string& UpperExtension,
                                              const TPreviewPictureLimits& Limits, std::string& Error);

// The picture shrunk to Width x Height, each pixel the mean of the source pixels it covers
// (premultiplied channels and alpha alike, rounded to nearest). Nil when the size is not
// positive, larger than the source in either direction, or the source is not a colour bitmap.
std::unique_ptr<TBitmap> ShrinkPicture(TBitmap& Source, int Width, int Height);

}  // namespace velmora
