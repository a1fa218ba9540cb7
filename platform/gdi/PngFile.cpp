// PNG files of bitmaps, for pictures of the headless run and golden comparisons.
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Surface.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace velmora::gdi {
namespace {

struct TFileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using TFile = std::unique_ptr<FILE, TFileCloser>;

void Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
}

// libpng reports through these: errors end the call by the jump, warnings are dropped.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

bool SaveBitmapToPng(HBITMAP bitmap, const std::string& path, std::string* error) {
    TPixelAccess px = BitmapPixels(bitmap);
    if (!px) {
        Fail(error, "not a bitmap");
        return false;
    }
    TFile file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        Fail(error, "cannot write " + path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        Fail(error, "out of memory");
        return false;
    }
    std::vector<uint8_t> row(size_t(px.Width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        Fail(error, "cannot write " + path);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(px.Width), png_uint_32(px.Height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < px.Height; ++y) {
        const uint32_t* src = px.Row(y);
        for (int x = 0; x < px.Width; ++x) {
            row[size_t(x) * 3] = uint8_t(src[x] >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

HBITMAP LoadBitmapFromPng(const std::string& path, std::string* error) {
    TFile file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        Fail(error, "cannot open " + path);
        return nullptr;
    }
    uint8_t signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        Fail(error, path + " is not a PNG file");
        return nullptr;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        Fail(error, "out of memory");
        return nullptr;
    }
    HBITMAP result = nullptr;
    std::vector<uint8_t> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (result) DeleteObject(result);
        Fail(error, path + " is damaged");
        return nullptr;
    }
    png_init_io(png, file.get());
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    result = CreateSurfaceBitmap(int(width), int(height));
    if (!result) {
        png_destroy_read_struct(&png, &info, nullptr);
        Fail(error, path + " is too large");
        return nullptr;
    }
    TPixelAccess px = BitmapPixels(result);
    row.resize(png_get_rowbytes(png, info));
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        uint32_t* dst = px.Row(int(y));
        for (png_uint_32 x = 0; x < width; ++x) {
            const uint8_t* p = row.data() + x * 4;
            dst[x] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

}  // namespace velmora::gdi
