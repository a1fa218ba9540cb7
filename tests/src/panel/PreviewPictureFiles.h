#pragma once
// Small picture files for the preview tests: solid JPEG, GIF and BMP pictures made with the
// same libraries the platform reads them with, and a way to make a header declare another size.
#include "platform/gdi/Resources.h"

#include <gif_lib.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace velmora::test {

struct TRgb {
    uint8_t R, G, B;
};

inline std::string EncodeJpeg(int Width, int Height, TRgb Colour, int Quality = 95) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(Width);
    info.image_height = JDIMENSION(Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, Quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(Width) * 3);
    for (int x = 0; x < Width; ++x) {
        row[size_t(x) * 3] = Colour.R;
        row[size_t(x) * 3 + 1] = Colour.G;
        row[size_t(x) * 3 + 2] = Colour.B;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return bytes;
}

// The same JPEG with its frame header declaring Width x Height.
inline std::string DeclareJpegSize(std::string Jpeg, int Width, int Height) {
    const size_t at = Jpeg.find("\xFF\xC0", 0, 2);
    if (at == std::string::npos) return Jpeg;
    Jpeg[at + 5] = char(Height >> 8);
    Jpeg[at + 6] = char(Height & 0xFF);
    Jpeg[at + 7] = char(Width >> 8);
    Jpeg[at + 8] = char(Width & 0xFF);
    return Jpeg;
}

inline int AppendGifBytes(GifFileType* Gif, const GifByteType* Bytes, int Count) {
    static_cast<std::string*>(Gif->UserData)->append(reinterpret_cast<const char*>(Bytes), size_t(Count));
    return Count;
}

// A one-frame GIF in that colour. Written step by step: giflib's EGifSpew never frees the saved
// images and colour map it is given.
inline std::string EncodeGif(int Width, int Height, TRgb Colour) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
    const GifColorType colours[2] = {{0, 0, 0}, {Colour.R, Colour.G, Colour.B}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, Width, Height, 8, 0, map);  // copies the map
    GifFreeMapObject(map);
    EGifPutImageDesc(gif, 0, 0, Width, Height, false, nullptr);
    std::vector<GifByteType> row(size_t(Width), 1);
    for (int y = 0; y < Height; ++y) EGifPutLine(gif, row.data(), Width);
    EGifCloseFile(gif, &error);
    return out;
}

// The same GIF with its logical screen declaring Width x Height (at most 65535 each).
inline std::string DeclareGifSize(std::string Gif, int Width, int Height) {
    Gif[6] = char(Width & 0xFF);
    Gif[7] = char(Width >> 8);
    Gif[8] = char(Height & 0xFF);
    Gif[9] = char(Height >> 8);
    return Gif;
}

inline std::string EncodeBmp(int Width, int Height, TRgb Colour) {
    const uint32_t pixel = (uint32_t(Colour.R) << 16) | (uint32_t(Colour.G) << 8) | Colour.B;
    return gdi::BitmapFileBytes(Width, Height, 24, [&](int, int) { return pixel; });
}

// The same BMP with its info header declaring Width x Height.
inline std::string DeclareBmpSize(std::string Bmp, int32_t Width, int32_t Height) {
    std::memcpy(&Bmp[18], &Width, 4);
    std::memcpy(&Bmp[22], &Height, 4);
    return Bmp;
}

// A solid RGB PNG written by hand: stored (uncompressed) deflate blocks, so no library is needed
// to make one, with the checksums the format asks for.
inline uint32_t PngCrc(const std::string& Bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : Bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline std::string PngBigEndian(uint32_t Value) {
    return std::string{char(Value >> 24), char(Value >> 16), char(Value >> 8), char(Value)};
}

inline std::string PngChunk(const std::string& Type, const std::string& Data) {
    return PngBigEndian(uint32_t(Data.size())) + Type + Data + PngBigEndian(PngCrc(Type + Data));
}

inline std::string EncodePng(int Width, int Height, TRgb Colour) {
    std::string raw;
    for (int y = 0; y < Height; ++y) {
        raw += '\0';
        for (int x = 0; x < Width; ++x) raw += std::string{char(Colour.R), char(Colour.G), char(Colour.B)};
    }
    std::string zlib = "\x78\x01";
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        zlib += char(last ? 1 : 0);
        zlib += std::string{char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
        zlib += raw.substr(at, n);
        if (last) break;
    }
    zlib += PngBigEndian((b << 16) | a);
    const std::string header = PngBigEndian(uint32_t(Width)) + PngBigEndian(uint32_t(Height)) + std::string("\x08\x02\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header) + PngChunk("IDAT", zlib) + PngChunk("IEND", "");
}

// The same PNG with its header declaring Width x Height (checksum made anew).
inline std::string DeclarePngSize(const std::string& Png, int Width, int Height) {
    const std::string header = PngBigEndian(uint32_t(Width)) + PngBigEndian(uint32_t(Height)) + Png.substr(24, 5);
    return Png.substr(0, 8) + PngChunk("IHDR", header) + Png.substr(33);
}

}  // namespace velmora::test
