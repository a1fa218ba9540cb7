// PNG files of bitmaps, for pictures of the headless run and golden comparisons.
#include "platform/gdi/PngFile.h"

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace velmora::gdi {
namespace {

// A PNG file read whole is at most this large: past what any picture here holds.
constexpr int64_t MaxPngFileSize = int64_t(256) << 20;

// The message is written on failure alone, so on success a caller's string keeps whatever it held
// before, and a caller that wants no message passes null.
void Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
}

// libpng reports through these: errors end the call by the jump, warnings are dropped.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// libpng hands the encoded file over in pieces and in file order. The io pointer is the string
// given to png_set_write_fn, so appending each piece rebuilds the file in memory.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

bool SaveBitmapToPng(HBITMAP bitmap, const std::string& path, std::string* error) {
    TPixelAccess px = BitmapPixels(bitmap);
    if (!px) {
        Fail(error, "not a bitmap");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    // The info struct needs a live png struct, hence the chained test. The destroy call below
    // accepts null for either one, so a single branch cleans up after both failures.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        Fail(error, "out of memory");
        return false;
    }
    // One row of three bytes a pixel, reused for the whole picture. It is declared before the
    // setjmp, as is the string below, so a jump back skips no construction and the early return
    // still frees both.
    std::vector<uint8_t> row(size_t(px.Width) * 3);
    // Encoded in memory and then written whole through a temporary file: a disk that fills up
    // fails the save and leaves no cut picture under the name.
    std::string bytes;
    // setjmp yields 0 the first time; when PngError jumps here it yields 1 and the structs are
    // freed. It has to stand before the libpng calls below, since any error in them lands in this
    // branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        Fail(error, "cannot write " + path);
        return false;
    }
    png_set_write_fn(png, &bytes, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(px.Width), png_uint_32(px.Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < px.Height; ++y) {
        const uint32_t* src = px.Row(y);
        for (int x = 0; x < px.Width; ++x) {
            // The pixel word holds red in bits 16 to 23 and blue lowest, while PNG wants red
            // first: 0x00112233 is written as 11, 22, 33. The top byte is dropped, so the saved
            // picture carries no alpha.
            row[size_t(x) * 3] = uint8_t(src[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    // The encoder is finished and released before the disk is touched, so an exception from the
    // save below has no libpng struct left to free.
    png_destroy_write_struct(&png, &info);
    try {
        SaveFileAtomically(path, bytes);
    } catch (const Exception& e) {
        Fail(error, e.Message());
        return false;
    }
    return true;
}

namespace {

// A cursor over bytes that belong to the caller and must stay valid until decoding ends. At never
// passes Size, which keeps the subtraction in ReadBytes from wrapping.
struct TByteReader {
    const uint8_t* Data;
    size_t Size;
    size_t At;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<TByteReader*>(png_get_io_ptr(png));
    // Compared with what is left rather than by adding to At, so a huge count cannot overflow:
    // with Size 100 and At 90, a request for 12 exceeds the remaining 10. png_error does not
    // return; it reaches PngError and jumps to the loader's setjmp.
    if (count > reader->Size - reader->At) png_error(png, "truncated");
    std::memcpy(out, reader->Data + reader->At, count);
    reader->At += count;
}

}  // namespace

HBITMAP LoadBitmapFromPngBytes(const void* data, size_t size, const std::string& name, const TPngLimits& limits,
                               std::string* error) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The size is tested first because png_sig_cmp reads eight bytes.
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        Fail(error, name + " is not a PNG file");
        return nullptr;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        Fail(error, "out of memory");
        return nullptr;
    }
    // Reading starts past the signature checked above. The 8 here and the one given to
    // png_set_sig_bytes must agree, or libpng would look for the first chunk at the wrong place.
    TByteReader reader{bytes, size, 8};
    HBITMAP result = nullptr;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (result) DeleteObject(result);
        Fail(error, name + " is damaged");
        return nullptr;
    }
    png_set_read_fn(png, &reader, ReadBytes);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // The header's size is judged before anything is decoded.
    if ((limits.MaxSide > 0 && (width > png_uint_32(limits.MaxSide) || height > png_uint_32(limits.MaxSide))) ||
        (limits.MaxDecodedBytes > 0 && int64_t(width) * int64_t(height) * 4 > limits.MaxDecodedBytes)) {
        png_destroy_read_struct(&png, &info, nullptr);
        Fail(error, name + " is too large");
        return nullptr;
    }
    // Together these settings bring palette, grey, 16-bit and transparent pictures to four bytes a
    // pixel in the order R, G, B, A, which the loop at the end relies on. Pictures without alpha
    // get 0xFF.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Updates the info struct to the converted format. Without it png_get_rowbytes would describe
    // the rows as stored in the file and the buffer could be too small.
    png_read_update_info(png, info);
    result = CreateSurfaceBitmap(int(width), int(height));
    if (!result) {
        png_destroy_read_struct(&png, &info, nullptr);
        Fail(error, name + " is too large");
        return nullptr;
    }
    const size_t rowBytes = png_get_rowbytes(png, info);
    pixels.resize(rowBytes * height);
    rows.resize(height);
    // The row pointers lead into the pixel buffer, so it must not be resized from here on.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    TPixelAccess px = BitmapPixels(result);
    for (png_uint_32 y = 0; y < height; ++y) {
        uint32_t* dst = px.Row(int(y));
        for (png_uint_32 x = 0; x < width; ++x) {
            // Surfaces hold premultiplied colour.
            const uint8_t* p = rows[y] + x * 4;
            const uint32_t a = p[3];
            // Scales a channel by alpha with rounding: 200 at alpha 128 gives (25600 + 127) / 255
            // = 100. Alpha 255 leaves the channel unchanged and alpha 0 makes it 0.
            const auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            dst[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
        }
    }
    return result;
}

HBITMAP LoadBitmapFromPng(const std::string& path, std::string* error) {
    // Read as every local file read whole is: a FIFO in its place would block the caller for good
    // and a device be read without end.
    std::string bytes;
    try {
        bytes = LoadRegularFile(path, MaxPngFileSize);
    } catch (const Exception& e) {
        Fail(error, "cannot open " + path + ": " + e.Message());
        return nullptr;
    }
    // Default limits are zero, so no side or decoded size is refused by the header check on this
    // path. An empty file fails the signature test and is reported as no PNG.
    return LoadBitmapFromPngBytes(bytes.data(), bytes.size(), path, TPngLimits{}, error);
}

}  // namespace velmora::gdi
