// skinpack: turns the skin and bitmap sources of the control library (text pictures with a
// palette, rtl/xp/skins/*.skin) into the module's resources: alpha images in the "img" format,
// compressed image lists as form data holds them, and bitmaps. It writes each resource as a file
// and one C++ source that registers them all with the module.
//
//   skinpack [--about TEXT] OUT.cpp OUT_DIR SOURCE.skin...
//   skinpack --help
//
// TEXT, when given, replaces the first line of the source's header comment (what it packs).
// Source format, one or more pictures per file:
//   img NAME WIDTH HEIGHT            (an alpha image, RT_RCDATA)
//   imagelist NAME CX CY COUNT       (a compressed image list of COUNT images side by side)
//   bitmap NAME WIDTH HEIGHT         (a 24-bit bitmap, RT_BITMAP; alpha is ignored)
//   bitmap1 NAME WIDTH HEIGHT        (a monochrome bitmap, RT_BITMAP; light colours are white)
//   gif NAME CX CY COUNT DELAY       (an endless GIF animation of COUNT frames side by side, each
//                                    shown DELAY hundredths of a second; written as NAME.gif only,
//                                    a file the host ships rather than a resource of the module)
//   cursor NAME WIDTH HEIGHT HX HY   (a cursor with its hot spot at (HX, HY): a group cursor NAME,
//                                    RT_GROUP_CURSOR, naming one 32-bit cursor image, RT_CURSOR,
//                                    numbered from 1 in each run; pixels with alpha 0 are clear)
//   palette
//     <char> AARRGGBB                (one per line)
//   pixels
//     <HEIGHT lines of WIDTH characters>
//   end
// Lines starting with "#" are comments.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"
#include "platform/rtl/Streams.h"
#include "rtl/xp/XPImages.h"
#include "rtl/xp/korvexzlib.h"
#include "tools/ToolFiles.h"
#include "tools/ToolOutput.h"

#include <gif_lib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TSkinPicture {
    std::string Kind;
    std::string Name;
    int Width = 0;
    int Height = 0;
    int CellWidth = 0;
    int Count = 0;
    int Delay = 0;
    int HotX = 0;
    int HotY = 0;
    std::vector<uint32_t> Pixels;  // 0xAARRGGBB, rows from the top
    std::string Source;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& why) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + why);
}

// A source far larger than the largest pictures' text is not a skin source.
constexpr int64_t MaxSourceSize = int64_t(256) << 20;

std::vector<TSkinPicture> ReadSource(const std::string& file) {
    // Read through one open: a FIFO or a device put in its place after it was named is refused.
    const std::string tooLarge =
        "\"" + file + "\" is larger than the " + std::to_string(MaxSourceSize >> 20) + " MiB a skin source may have";
    std::istringstream in(velmora::tools::TInputFile(file).ReadAll(MaxSourceSize, tooLarge));
    std::vector<TSkinPicture> pictures;
    std::string line;
    int lineNo = 0;
    enum { Outside, Palette, Pixels } state = Outside;
    std::map<char, uint32_t> palette;
    TSkinPicture current;
    int row = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (state != Pixels && (line.empty() || line[0] == '#')) continue;
        std::istringstream words(line);
        std::string first;
        if (state == Pixels) {
            std::string text = line;
            const size_t start = text.find_first_not_of(' ');
            text = start == std::string::npos ? "" : text.substr(start);
            if (text == "end") {
                if (row != current.Height) Fail(file, lineNo, "expected " + std::to_string(current.Height) + " rows");
                pictures.push_back(current);
                state = Outside;
                continue;
            }
            if (int(text.size()) != current.Width) Fail(file, lineNo, "row of " + std::to_string(text.size()) + " pixels");
            if (row >= current.Height) Fail(file, lineNo, "too many rows");
            for (int x = 0; x < current.Width; ++x) {
                auto it = palette.find(text[size_t(x)]);
                if (it == palette.end()) Fail(file, lineNo, std::string("no colour for '") + text[size_t(x)] + "'");
                current.Pixels[size_t(row) * current.Width + x] = it->second;
            }
            ++row;
            continue;
        }
        words >> first;
        if (first == "img" || first == "bitmap" || first == "bitmap1" || first == "imagelist" || first == "gif" ||
            first == "cursor") {
            current = TSkinPicture{};
            current.Kind = first;
            current.Source = file;
            words >> current.Name;
            if (first == "imagelist" || first == "gif") {
                words >> current.CellWidth >> current.Height >> current.Count;
                if (first == "gif") words >> current.Delay;
                current.Width = current.CellWidth * current.Count;
            } else {
                words >> current.Width >> current.Height;
                if (first == "cursor") words >> current.HotX >> current.HotY;
            }
            if (!words || current.Name.empty() || current.Width <= 0 || current.Height <= 0 || current.Width > 4096 ||
                current.Height > 4096)
                Fail(file, lineNo, "bad picture line");
            if (first == "cursor" && (current.Width > 256 || current.Height > 256 || current.HotX < 0 ||
                                      current.HotY < 0 || current.HotX >= current.Width || current.HotY >= current.Height))
                Fail(file, lineNo, "a cursor is at most 256 x 256 with its hot spot inside");
            current.Pixels.assign(size_t(current.Width) * current.Height, 0);
            palette.clear();
            state = Outside;
        } else if (first == "palette") {
            state = Palette;
        } else if (first == "pixels") {
            state = Pixels;
            row = 0;
        } else if (state == Palette && first.size() == 1) {
            std::string hex;
            words >> hex;
            if (hex.size() != 8) Fail(file, lineNo, "colour must be AARRGGBB");
            palette[first[0]] = uint32_t(std::stoul(hex, nullptr, 16));
        } else {
            Fail(file, lineNo, "unexpected line");
        }
    }
    if (state != Outside) Fail(file, lineNo, "picture without end");
    return pictures;
}

std::string Compressed(const std::string& raw) {
    TMemoryStream out;
    TCompressionStream z(zlMax, out);
    z.WriteBuffer(raw.data(), int64_t(raw.size()));
    z.Finish();
    return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

// N, the header and the straight pixels bottom-up, compressed.
std::string AlphaImageData(const TSkinPicture& p) {
    std::string raw;
    const uint32_t pixelBytes = uint32_t(p.Width) * 4 * uint32_t(p.Height);
    const uint32_t n = 40 + pixelBytes;
    raw.append(reinterpret_cast<const char*>(&n), 4);
    BITMAPINFOHEADER h;
    h.biWidth = p.Width;
    h.biHeight = p.Height;
    h.biBitCount = 32;
    h.biSizeImage = pixelBytes;
    raw.append(reinterpret_cast<const char*>(&h), 40);
    for (int y = p.Height - 1; y >= 0; --y)
        raw.append(reinterpret_cast<const char*>(&p.Pixels[size_t(y) * p.Width]), size_t(p.Width) * 4);
    return Compressed(raw);
}

template <class T>
void Append(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A cursor's picture: a 32-bit bitmap twice its height, its straight pixels bottom-up and then
// the mask (bits set where alpha is 0), also bottom-up.
std::string CursorBitmap(const TSkinPicture& p) {
    const uint32_t maskStride = ((uint32_t(p.Width) + 31) / 32) * 4;
    BITMAPINFOHEADER h;
    h.biWidth = p.Width;
    h.biHeight = p.Height * 2;
    h.biBitCount = 32;
    h.biSizeImage = (uint32_t(p.Width) * 4 + maskStride) * uint32_t(p.Height);
    std::string out(reinterpret_cast<const char*>(&h), 40);
    for (int y = p.Height - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(&p.Pixels[size_t(y) * p.Width]), size_t(p.Width) * 4);
    for (int y = p.Height - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        for (int x = 0; x < p.Width; ++x)
            if ((p.Pixels[size_t(y) * p.Width + x] >> 24) == 0) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
        out += row;
    }
    return out;
}

// The cursor image resource: the hot spot, then the picture.
std::string CursorImageData(const TSkinPicture& p) {
    std::string out;
    Append(out, uint16_t(p.HotX));
    Append(out, uint16_t(p.HotY));
    return out + CursorBitmap(p);
}

// The group cursor resource: one entry naming the image by its number.
std::string CursorGroupData(const TSkinPicture& p, size_t imageBytes, int id) {
    std::string out;
    for (uint16_t word : {uint16_t(0), uint16_t(2), uint16_t(1), uint16_t(p.Width), uint16_t(p.Height * 2), uint16_t(1),
                          uint16_t(32)})
        Append(out, word);
    Append(out, uint32_t(imageBytes));
    Append(out, uint16_t(id));
    return out;
}

// The same cursor as a cursor file, for looking at.
std::string CursorFile(const TSkinPicture& p) {
    const std::string bitmap = CursorBitmap(p);
    std::string out;
    for (uint16_t word : {uint16_t(0), uint16_t(2), uint16_t(1)}) Append(out, word);
    out += char(p.Width == 256 ? 0 : p.Width);
    out += char(p.Height == 256 ? 0 : p.Height);
    out += '\0';
    out += '\0';
    Append(out, uint16_t(p.HotX));
    Append(out, uint16_t(p.HotY));
    Append(out, uint32_t(bitmap.size()));
    Append(out, uint32_t(6 + 16));
    return out + bitmap;
}

// A bitmap resource: the bitmap file of 24-bit (or 1-bit) rows without its file header.
std::string BitmapData(const TSkinPicture& p) {
    return velmora::gdi::BitmapFileBytes(p.Width, p.Height, p.Kind == "bitmap1" ? 1 : 24, [&](int x, int y) {
               return p.Pixels[size_t(y) * p.Width + x];
           }).substr(sizeof(BITMAPFILEHEADER));
}

// The image list's "CompressedBitmap" data: transparent pixels (alpha 0) form the mask.
std::string ImageListData(const TSkinPicture& p) {
    TBitmap image(p.Width, p.Height), mask(p.Width, p.Height);
    image.SetPixelFormat(pf32bit);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const uint32_t c = p.Pixels[size_t(y) * p.Width + x];
            image.ScanLine(y)[x] = c;
            mask.ScanLine(y)[x] = (c >> 24) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    TXPImageList list(nullptr, p.CellWidth, p.Height);
    list.Add(&image, &mask);
    TMemoryStream out;
    list.WriteData(out);
    return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

int AppendToString(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(count));
    return count;
}

// The frames of a gif picture with one colour table of every opaque colour (at most 255) and
// index 0 for the transparent pixels (alpha below 128); each frame is cleared before the next.
std::string GifData(const TSkinPicture& p) {
    std::vector<uint32_t> colours{0};
    for (uint32_t c : p.Pixels)
        if ((c >> 24) >= 128 && std::find(colours.begin(), colours.end(), c | 0xFF000000u) == colours.end())
            colours.push_back(c | 0xFF000000u);
    if (colours.size() > 256) throw std::runtime_error(p.Source + ": " + p.Name + " has more than 255 colours");
    int tableSize = 2;
    while (tableSize < int(colours.size())) tableSize *= 2;
    std::vector<GifColorType> table(size_t(tableSize), GifColorType{0, 0, 0});
    for (size_t i = 0; i < colours.size(); ++i)
        table[i] = GifColorType{GifByteType(colours[i] >> 16), GifByteType(colours[i] >> 8), GifByteType(colours[i])};

    // Written step by step: giflib's EGifSpew never frees the saved images and colour map it is
    // given. The bytes are the ones EGifSpew writes for the same frames.
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToString, &error);
    if (!gif) throw std::runtime_error(std::string("gif: ") + GifErrorString(error));
    auto fail = [&] {
        EGifCloseFile(gif, &error);
        throw std::runtime_error(p.Source + ": " + p.Name + " could not be encoded");
    };
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(tableSize, table.data());
    const int screen = EGifPutScreenDesc(gif, p.CellWidth, p.Height, 8, 0, map);  // copies the map
    GifFreeMapObject(map);
    if (screen != GIF_OK) fail();
    std::vector<GifByteType> row(size_t(p.CellWidth));
    for (int frame = 0; frame < p.Count; ++frame) {
        if (frame == 0) {
            // Loops for ever, as browsers read it.
            static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
            static const GifByteType loop[] = {1, 0, 0};
            if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
                EGifPutExtensionBlock(gif, sizeof netscape, netscape) != GIF_OK ||
                EGifPutExtensionBlock(gif, sizeof loop, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK)
                fail();
        }
        GraphicsControlBlock control{DISPOSE_BACKGROUND, false, p.Delay, 0};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK ||
            EGifPutImageDesc(gif, 0, 0, p.CellWidth, p.Height, false, nullptr) != GIF_OK)
            fail();
        for (int y = 0; y < p.Height; ++y) {
            for (int x = 0; x < p.CellWidth; ++x) {
                const uint32_t c = p.Pixels[size_t(y) * p.Width + frame * p.CellWidth + x];
                const auto at = (c >> 24) < 128 ? colours.begin() : std::find(colours.begin(), colours.end(), c | 0xFF000000u);
                row[size_t(x)] = GifByteType(at - colours.begin());
            }
            if (EGifPutLine(gif, row.data(), p.CellWidth) != GIF_OK) fail();
        }
    }
    if (EGifCloseFile(gif, &error) != GIF_OK) throw std::runtime_error(p.Source + ": " + p.Name + " could not be encoded");
    return out;
}

// Through a temporary file renamed into place: a write that fails (a full disk) leaves the file
// as it was, never cut short, and fails the run.
void WriteFile(const std::string& path, const std::string& data) { SaveFileAtomically(path, data); }

std::string CppArray(const std::string& data) {
    std::string s;
    char buf[8];
    for (size_t i = 0; i < data.size(); ++i) {
        if (i % 16 == 0) s += "\n    ";
        std::snprintf(buf, sizeof buf, "0x%02X,", unsigned(static_cast<unsigned char>(data[i])));
        s += buf;
    }
    return s;
}

}  // namespace

const char* const Usage =
    "usage: skinpack [--about TEXT] OUT.cpp OUT_DIR SOURCE.skin...\n"
    "Packs the control library's skin sources (rtl/xp/skins/*.skin) into resources: each one a file\n"
    "in OUT_DIR (.img alpha images, .iml image lists, .bmp bitmaps, .cur cursors) and all of them in\n"
    "OUT.cpp, which registers them with the module; gif animations only as .gif files in OUT_DIR.\n"
    "Cursor images are numbered from 1 in each run: pack all of a module's cursors in one run.\n"
    "options:\n"
    "  --about TEXT  the first line of OUT.cpp's header comment (what it packs)\n"
    "  --help        this text\n"
    "environment: none\n"
    "exit codes:\n"
    "  0 done   1 a source could not be read or is malformed, or an output could not be written\n"
    "  2 bad usage\n";

namespace {

int Run(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    std::string about = "The control library's skins and bitmaps, packed by tools/skinpack from rtl/xp/skins.";
    if (argc >= 3 && std::strcmp(argv[1], "--about") == 0) {
        about = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 4 || argv[1][0] == '-') {
        if (argc > 1 && argv[1][0] == '-') std::fprintf(stderr, "skinpack: unknown option %s\n", argv[1]);
        std::fputs(Usage, stderr);
        return 2;
    }
    try {
        for (int i = 3; i < argc; ++i)
            if (std::string problem = velmora::tools::InputFileProblem(argv[i]); !problem.empty())
                throw std::runtime_error(problem);
        if (std::string problem = velmora::tools::OutputFileProblem(argv[1]); !problem.empty())
            throw std::runtime_error(problem);
        if (!std::filesystem::is_directory(argv[2]))
            throw std::runtime_error(std::string("\"") + argv[2] + "\" is not a folder");
        // The pack's names live in a namespace named after its first source, so packs compiled in
        // one batch do not clash (and the output's own name does not matter).
        std::string pack = std::filesystem::path(argv[3]).stem().string();
        for (char& c : pack)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        pack += "_Pack";
        std::string cpp =
            "// " + about + "\n"
            "// Generated: edit the sources and run the tool again.\n"
            "#include \"platform/gdi/Resources.h\"\n#include \"platform/win/Modules.h\"\n\nnamespace {\nnamespace " +
            pack + " {\n";
        std::string registrations;
        int index = 0;
        int cursors = 0;
        auto add = [&](const std::string& type, const std::string& name, const std::string& data) {
            cpp += "\nconst unsigned char Resource" + std::to_string(index) + "[] = {" + CppArray(data) + "\n};\n";
            registrations += "        velmora::gdi::RegisterResource(module, " + type + ", \"" + name + "\", Resource" +
                             std::to_string(index) + ", sizeof Resource" + std::to_string(index) + ");\n";
            ++index;
        };
        for (int i = 3; i < argc; ++i)
            for (const TSkinPicture& p : ReadSource(argv[i])) {
                std::string data;
                std::string type;
                std::string extension;
                if (p.Kind == "gif") {
                    WriteFile(std::string(argv[2]) + "/" + p.Name + ".gif", GifData(p));
                    continue;
                }
                if (p.Kind == "cursor") {
                    const int id = ++cursors;
                    const std::string image = CursorImageData(p);
                    WriteFile(std::string(argv[2]) + "/" + p.Name + ".cur", CursorFile(p));
                    add("RT_CURSOR", "#" + std::to_string(id), image);
                    add("RT_GROUP_CURSOR", p.Name, CursorGroupData(p, image.size(), id));
                    continue;
                }
                if (p.Kind == "img") {
                    data = AlphaImageData(p);
                    type = "RT_RCDATA";
                    extension = ".img";
                } else if (p.Kind == "imagelist") {
                    data = ImageListData(p);
                    type = "RT_RCDATA";
                    extension = ".iml";
                } else {
                    data = BitmapData(p);
                    type = "RT_BITMAP";
                    extension = ".bmp";
                }
                WriteFile(std::string(argv[2]) + "/" + p.Name + extension, data);
                add(type, p.Name, data);
            }
        cpp += "\n// Registered when the module loads.\nstruct TRegistration {\n    TRegistration() {\n"
               "        const HMODULE module = velmora::win::ThisModule();\n" +
               registrations + "    }\n} Registration;\n\n}  // namespace " + pack + "\n}  // namespace\n";
        WriteFile(argv[1], cpp);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skinpack: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return velmora::tools::RunTool("skinpack", [&] { return Run(argc, argv); }); }
