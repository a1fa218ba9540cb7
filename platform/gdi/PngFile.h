#pragma once
// PNG pictures read from memory, for previews of documents: the file variants are in Surface.h.
#include "platform/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora::gdi {

// Limits judged on the header before anything is decoded (0: none).
struct TPngLimits {
    int MaxSide = 0;
    int64_t MaxDecodedBytes = 0;
};

// A new 32-bit bitmap (premultiplied) from a PNG file's bytes; nullptr with a message naming
// Name when they are no PNG, damaged, or declare a side or a decoded size (4 bytes a pixel)
// past the limits.
HBITMAP LoadBitmapFromPngBytes(const void* data, size_t size, const std::string& name, const TPngLimits& limits,
                               std::string* error = nullptr);

}  // namespace velmora::gdi
