/*
 * Decodes the bytes of a JPEG, GIF, BMP or PNG into a bitmap for a preview, and averages a bitmap
 * down to a smaller one. LoadPreviewPicture reads the file under a byte limit and passes the bytes
 * to DecodePreviewPicture, which chooses the decoder by extension. Each decoder puts the size
 * declared in the header to WithinLimits before it decodes pixels, so a small file cannot claim a
 * huge picture. The decoders and loaders answer a failure with null and a reason in Error;
 * ShrinkPicture returns null without one.
 */
#include "src/panel/PreviewPictures.h"

#include "platform/gdi/PngFile.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/GifImg.h"
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace velmora {

namespace {

// Counts 4 bytes a pixel whatever the file's own depth: 1000 x 1000 with 20 frames is judged as
// 80,000,000 bytes.
bool WithinLimits(int64_t Width, int64_t Height, int64_t Frames, const TPreviewPictureLimits& Limits,
                  std::string& Error) {
    if (Width <= 0 || Height <= 0) {
        Error = "the picture declares no pixels";
        return false;
    }
    // The sides are tested first, so the product is only formed from sides within MaxSide; two
    // 32-bit sides taken unchecked from a PNG header could overflow 64 bits.
    if (Width > Limits.MaxSide || Height > Limits.MaxSide || Width * Height * 4 * Frames > Limits.MaxDecodedBytes) {
        Error = "the picture declares " + std::to_string(Width) + " x " + std::to_string(Height) +
                " pixels, more than a preview decodes";
        return false;
    }
    return true;
}

// Starts at the last byte and shifts upward: the bytes 80 02 (hex) give 0x02, then 0x0280 = 640.
// The cast to uint8_t keeps a char above 127 from being sign-extended into the higher bits. The
// caller has checked that At + Size lies within Bytes.
uint32_t ReadLittle(const std::string& Bytes, size_t At, int Size) {
    uint32_t value = 0;
    for (int i = Size - 1; i >= 0; --i) value = (value << 8) | uint8_t(Bytes[At + size_t(i)]);
    return value;
}

std::unique_ptr<TBitmap> NewPicture(int Width, int Height) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(Width, Height);
    return bitmap;
}

// ---- JPEG

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// decoder's set-up, which then gives up. Everything the jump could leave half-done lives in this
// record, outside the function that sets the jump.
struct TJpegDecoder {
    jpeg_decompress_struct Info{};
    // Info.err points here, so this has to live as long as Info.
    jpeg_error_mgr Errors{};
    std::jmp_buf Failed{};
    std::string Message;
    std::unique_ptr<TBitmap> Picture;
    // One line of CMYK samples, 4 bytes a pixel; it stays empty when libjpeg writes straight into
    // the bitmap.
    std::vector<uint8_t> Row;
};

void JpegErrorExit(j_common_ptr Info) {
    auto* decoder = reinterpret_cast<TJpegDecoder*>(Info->client_data);
    // A plain array, because the jump below runs no destructors. The text is copied into the
    // record first, as this function's frame is gone after the jump.
    char text[JMSG_LENGTH_MAX] = {};
    Info->err->format_message(Info, text);
    decoder->Message = text;
    std::longjmp(decoder->Failed, 1);
}

// Warnings (a truncated file among them) keep the decoder going; the rows it could not read stay grey.
void JpegOutputMessage(j_common_ptr) {}

// Inverted samples hold 255 for no ink, so each colour is just the sample scaled by black: 255,
// 128, 0 with black 255 gives red 255, green 128, blue 0, or 0xFFFF8000. Samples that are not
// inverted are flipped to that form first.
uint32_t FromCmyk(const uint8_t* Cmyk, bool Inverted) {
    uint32_t c = Cmyk[0], m = Cmyk[1], y = Cmyk[2], k = Cmyk[3];
    if (!Inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    const uint32_t r = c * k / 255, g = m * k / 255, b = y * k / 255;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Fills Decoder.Picture; false with Decoder.Message when libjpeg gives up or the limits refuse.
bool RunJpeg(TJpegDecoder& Decoder, const std::string& Bytes, const TPreviewPictureLimits& Limits) {
    // The first pass returns zero and goes on; a fatal error in a libjpeg call below comes back
    // here with 1, after JpegErrorExit has set the message.
    if (setjmp(Decoder.Failed)) return false;
    // libjpeg reads from this memory without copying it, so Bytes must stay unchanged until
    // decoding ends.
    jpeg_mem_src(&Decoder.Info, reinterpret_cast<const unsigned char*>(Bytes.data()), static_cast<unsigned long>(Bytes.size()));
    jpeg_read_header(&Decoder.Info, TRUE);
    if (!WithinLimits(Decoder.Info.image_width, Decoder.Info.image_height, 1, Limits, Decoder.Message)) return false;
    const bool cmyk = Decoder.Info.jpeg_color_space == JCS_CMYK || Decoder.Info.jpeg_color_space == JCS_YCCK;
    // libjpeg turns YCCK into CMYK but not CMYK into RGB, so those pictures are converted line by
    // line below. The others are delivered as blue, green, red, alpha bytes, which is the bitmap's
    // own 32-bit layout, and need no second buffer.
    Decoder.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&Decoder.Info);
    const int width = int(Decoder.Info.output_width), height = int(Decoder.Info.output_height);
    Decoder.Picture = NewPicture(width, height);
    if (cmyk) Decoder.Row.resize(size_t(width) * 4);
    while (Decoder.Info.output_scanline < Decoder.Info.output_height) {
        // Taken before the read, which advances output_scanline.
        const int y = int(Decoder.Info.output_scanline);
        uint32_t* line = Decoder.Picture->ScanLine(y);
        JSAMPROW row = cmyk ? Decoder.Row.data() : reinterpret_cast<JSAMPROW>(line);
        // Leaving early does not pass off a partial picture as complete: jpeg_finish_decompress
        // treats missing lines as a fatal error and jumps back to the top.
        if (jpeg_read_scanlines(&Decoder.Info, &row, 1) != 1) break;
        if (cmyk)
            for (int x = 0; x < width; ++x) line[x] = FromCmyk(&Decoder.Row[size_t(x) * 4], Decoder.Info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&Decoder.Info);
    return true;
}

std::unique_ptr<TBitmap> DecodeJpeg(const std::string& Bytes, const TPreviewPictureLimits& Limits, std::string& Error) {
    auto decoder = std::make_unique<TJpegDecoder>();
    // jpeg_std_error fills in all the handlers, so the two replacements have to come after it.
    decoder->Info.err = jpeg_std_error(&decoder->Errors);
    decoder->Errors.error_exit = JpegErrorExit;
    decoder->Errors.output_message = JpegOutputMessage;
    // Set before jpeg_create_decompress, which clears the rest of Info but keeps err and
    // client_data; JpegErrorExit finds the record through it.
    decoder->Info.client_data = decoder.get();
    jpeg_create_decompress(&decoder->Info);
    bool ok = false;
    // A C++ exception, such as a failed allocation of the row buffer, becomes a message here, so
    // that the clean-up below still runs.
    try {
        ok = RunJpeg(*decoder, Bytes, Limits);
    } catch (const std::exception& e) {
        decoder->Message = e.what();
    }
    // Success, refusal by the limits and a fatal error all come through here, which releases
    // libjpeg's memory in each case. The picture belongs to the record, not to libjpeg, and
    // outlives this call.
    jpeg_destroy_decompress(&decoder->Info);
    if (!ok) {
        Error = "JPEG image is not valid: " + decoder->Message;
        return nullptr;
    }
    return std::move(decoder->Picture);
}

// ---- GIF

std::unique_ptr<TBitmap> DecodeGif(const std::string& Bytes, const TPreviewPictureLimits& Limits, std::string& Error) {
    // 13 bytes are the 6 of the signature and the 7 of the screen descriptor, whose width is at
    // offset 6 and height at 8.
    if (Bytes.size() < 13 || (Bytes.compare(0, 6, "GIF87a") != 0 && Bytes.compare(0, 6, "GIF89a") != 0)) {
        Error = "GIF image is not valid: no GIF header";
        return nullptr;
    }
    if (!WithinLimits(ReadLittle(Bytes, 6, 2), ReadLittle(Bytes, 8, 2), 1, Limits, Error)) return nullptr;
    TGIFImage gif;
    try {
        TStringStream stream(Bytes);
        gif.LoadFromStream(stream);
    } catch (const Exception& e) {
        Error = e.Message();
        return nullptr;
    }
    // Judged again with the loaded size and the number of frames, since the header check counted a
    // single frame.
    if (!WithinLimits(gif.Width(), gif.Height(), gif.FrameCount(), Limits, Error)) return nullptr;
    auto picture = std::make_unique<TBitmap>();
    picture->Assign(gif.Frame(0));
    return picture;
}

// ---- PNG

std::unique_ptr<TBitmap> DecodePng(const std::string& Bytes, const TPreviewPictureLimits& Limits, std::string& Error) {
    // The header's size (IHDR, big-endian, right after the signature) is judged before the pixels
    // are decoded.
    if (Bytes.size() < 24 || Bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || Bytes.compare(12, 4, "IHDR") != 0) {
        Error = "PNG image is not valid: no PNG header";
        return nullptr;
    }
    // Built in 64 bits so that a side with its top bit set stays a large positive number. The 24
    // bytes checked above are the signature (8), the chunk's length and type (4 each), the width
    // at 16 and the height at 20.
    const auto big = [&](size_t At) {
        return (int64_t(uint8_t(Bytes[At])) << 24) | (int64_t(uint8_t(Bytes[At + 1])) << 16) |
               (int64_t(uint8_t(Bytes[At + 2])) << 8) | int64_t(uint8_t(Bytes[At + 3]));
    };
    if (!WithinLimits(big(16), big(20), 1, Limits, Error)) return nullptr;
    HBITMAP bitmap = gdi::LoadBitmapFromPngBytes(Bytes.data(), Bytes.size(), "PNG image",
                                                 gdi::TPngLimits{Limits.MaxSide, Limits.MaxDecodedBytes}, &Error);
    if (!bitmap) return nullptr;
    auto picture = std::make_unique<TBitmap>();
    picture->SetHandle(bitmap);
    return picture;
}

// ---- BMP

std::unique_ptr<TBitmap> DecodeBmp(const std::string& Bytes, const TPreviewPictureLimits& Limits, std::string& Error) {
    // File header (14 bytes), then the info header's size, width and height.
    if (Bytes.size() < 26 || Bytes[0] != 'B' || Bytes[1] != 'M') {
        Error = "Bitmap image is not valid: no bitmap header";
        return nullptr;
    }
    // Both fields are signed, and a negative height means that the rows are stored top-down: F6 FF
    // FF FF (hex) is -10 and is judged as 10. In 64 bits even the lowest 32-bit value can be
    // negated.
    const int64_t width = int32_t(ReadLittle(Bytes, 18, 4));
    const int64_t height = int32_t(ReadLittle(Bytes, 22, 4));
    if (!WithinLimits(width, height < 0 ? -height : height, 1, Limits, Error)) return nullptr;
    auto picture = std::make_unique<TBitmap>();
    try {
        TStringStream stream(Bytes);
        picture->LoadFromStream(stream);
    } catch (const Exception& e) {
        Error = e.Message();
        return nullptr;
    }
    // A load that ends without an exception but leaves no pixels counts as a failure too, so the
    // caller gets no empty picture.
    if (picture->Empty()) {
        Error = "Bitmap image is not valid: no pixels";
        return nullptr;
    }
    // A 32-bit picture is returned with the alpha values it was loaded with.
    if (picture->PixelFormat() == pf32bit) return picture;
    // Fewer bits a pixel: drawn into a 32-bit picture of its size, every pixel opaque.
    auto opaque = NewPicture(picture->Width(), picture->Height());
    opaque->Canvas().Draw(0, 0, picture.get());
    for (int y = 0; y < opaque->Height(); ++y) {
        uint32_t* row = opaque->ScanLine(y);
        for (int x = 0; x < opaque->Width(); ++x) row[x] |= 0xFF000000u;
    }
    return opaque;
}

// Sums of pixels, two channels in each 64-bit word (bits 0 and 32), so that boxes of up to 16
// million pixels do not run into the next channel.
struct TChannelSums {
    uint64_t Even = 0;  // blue and red
    uint64_t Odd = 0;   // green and alpha

    // Adds Count pixels from Row: up to 256 at a time in 16-bit lanes, then spread.
    void AddRun(const uint32_t* Row, int Count) {
        while (Count > 0) {
            // 256 pixels of 255 add up to 65280, which still fits a 16-bit lane, so the lower
            // channel cannot carry into the upper one.
            const int n = std::min(Count, 256);
            uint32_t even = 0, odd = 0;
            for (int i = 0; i < n; ++i) {
                // In a 0xAARRGGBB pixel this keeps red and blue, each with 8 free bits above it;
                // the next line shifts alpha and green into the same places.
                even += Row[i] & 0x00FF00FFu;
                odd += (Row[i] >> 8) & 0x00FF00FFu;
            }
            // Moves the upper lane from bit 16 to bit 32: 0x00300010 adds 0x30 to the upper sum
            // and 0x10 to the lower.
            Even += (uint64_t(even & 0xFFFF0000u) << 16) | (even & 0xFFFFu);
            Odd += (uint64_t(odd & 0xFFFF0000u) << 16) | (odd & 0xFFFFu);
            Row += n;
            Count -= n;
        }
    }
    // Half of Count is added to round to the nearest value: a sum of 5 over 2 pixels gives (5 + 1)
    // / 2 = 3. Count must not be zero.
    uint32_t Mean(uint64_t Count) const {
        auto lane = [&](uint64_t Sum, int Shift) { return uint32_t((((Sum >> Shift) & 0xFFFFFFFFu) + Count / 2) / Count); };
        return (lane(Odd, 32) << 24) | (lane(Even, 32) << 16) | (lane(Odd, 0) << 8) | lane(Even, 0);
    }
};

}  // namespace

std::unique_ptr<TBitmap> ShrinkPicture(TBitmap& Source, int Width, int Height) {
    const int sw = Source.Width(), sh = Source.Height();
    // Enlarging is refused because a target pixel could then cover no source pixel, and Mean would
    // divide by zero. An equal size is allowed and gives each pixel back unchanged.
    if (Width <= 0 || Height <= 0 || Width > sw || Height > sh || Source.PixelFormat() == pf1bit || Source.Empty())
        return nullptr;
    auto target = NewPicture(Width, Height);
    // Target pixel (t, u) covers source columns [Bound(t), Bound(t + 1)) with Bound(t) =
    // t * sw / Width, and the rows alike.
    auto bound = [](int t, int source, int target) { return int(int64_t(t) * source / target); };
    // One entry more than there are columns, so each box ends where the next begins: 10 source
    // columns on 4 give the bounds 0, 2, 5, 7, 10, that is boxes of 2, 3, 2 and 3 with no gap or
    // overlap.
    std::vector<int> columns(static_cast<size_t>(Width) + 1);
    for (int t = 0; t <= Width; ++t) columns[size_t(t)] = bound(t, sw, Width);
    std::vector<TChannelSums> sums(static_cast<size_t>(Width));
    for (int u = 0; u < Height; ++u) {
        const int y0 = bound(u, sh, Height), y1 = bound(u + 1, sh, Height);
        // The sums are reused for each target row and must start from zero.
        std::fill(sums.begin(), sums.end(), TChannelSums{});
        for (int y = y0; y < y1; ++y) {
            const uint32_t* row = Source.ScanLine(y);
            for (int t = 0; t < Width; ++t)
                sums[size_t(t)].AddRun(row + columns[size_t(t)], columns[size_t(t) + 1] - columns[size_t(t)]);
        }
        uint32_t* out = target->ScanLine(u);
        // Boxes differ in size, so each is divided by its own columns times rows.
        for (int t = 0; t < Width; ++t)
            out[t] = sums[size_t(t)].Mean(uint64_t(columns[size_t(t) + 1] - columns[size_t(t)]) * uint64_t(y1 - y0));
    }
    return target;
}

std::unique_ptr<TBitmap> DecodePreviewPicture(const std::string& Bytes, const std::string& UpperExtension,
                                              const TPreviewPictureLimits& Limits, std::string& Error) {
    // The match is exact: ".jpg" or "JPG" ends in the error below. The content is not used to
    // guess the format; a PNG named .JPG goes to the JPEG decoder.
    if (UpperExtension == ".JPG") return DecodeJpeg(Bytes, Limits, Error);
    if (UpperExtension == ".GIF") return DecodeGif(Bytes, Limits, Error);
    if (UpperExtension == ".BMP") return DecodeBmp(Bytes, Limits, Error);
    if (UpperExtension == ".PNG") return DecodePng(Bytes, Limits, Error);
    Error = "no picture format for \"" + UpperExtension + "\"";
    return nullptr;
}

std::unique_ptr<TBitmap> LoadPreviewPicture(const std::string& FileName, const std::string& UpperExtension,
                                            const TPreviewPictureLimits& Limits, std::string& Error) {
    std::string bytes;
    try {
        // The byte limit applies to the file itself, before the decoders judge the size of its
        // picture.
        bytes = LoadRegularFile(FileName, Limits.MaxFileBytes);
    } catch (const Exception& e) {
        Error = e.Message();
        return nullptr;
    }
    return DecodePreviewPicture(bytes, UpperExtension, Limits, Error);
}

}  // namespace velmora
