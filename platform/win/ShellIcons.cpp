// The shell's small icons of file kinds: generic pictures of this platform, drawn once per kind.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Surface.h"
#include "platform/win/Shell.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

namespace {

// Answers which picture in a shared image list stands for a path. SHGetFileInfoA reduces the path
// to a kind, IconOf looks the kind up, and AddIcon paints and adds a picture the first time it is
// asked for. The list and the table of indexes live in one static object and are created on first
// use.
constexpr uint32_t Key = 0xFFFF00FF;  // fuchsia: transparent

// The indexes in ByKind mean something only for the current List, so the two must be replaced
// together.
struct TSystemIcons {
    HIMAGELIST List = nullptr;
    std::map<std::string, int> ByKind;  // "" for files without extension, "/" for folders
};

TSystemIcons& Icons() {
    static TSystemIcons icons;
    return icons;
}

// A page with a band in Colour across its middle (or a folder).
int AddIcon(bool folder, uint32_t colour) {
    HBITMAP bitmap = velmora::gdi::CreateSurfaceBitmap(16, 16);
    const velmora::gdi::TPixelAccess pixels = velmora::gdi::BitmapPixels(bitmap);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t c = Key;
            if (folder) {
                if ((y >= 3 && y <= 4 && x >= 1 && x <= 6) || (y >= 5 && y <= 13 && x >= 1 && x <= 14))
                    c = (y == 5 || y == 13 || x == 1 || x == 14) ? 0xFFA07810 : 0xFFF0C020;
            } else if (x >= 3 && x <= 12 && y >= 1 && y <= 14) {
                c = (x == 3 || x == 12 || y == 1 || y == 14) ? 0xFF808080 : 0xFFFFFFFF;
                if (y >= 6 && y <= 9 && x > 3 && x < 12) c = colour;
            }
            pixels.Row(y)[x] = c;
        }
    // The mask colour must stay equal to Key, or the background would show as fuchsia. The list
    // takes a copy of the pixels, so the bitmap is deleted afterwards.
    const int index = ImageList_AddMasked(Icons().List, bitmap, RGB(255, 0, 255));
    DeleteObject(bitmap);
    return index;
}

// Mixes the characters into a 32-bit number with wrapping unsigned arithmetic, so an extension has
// the same colour in every run; two extensions may still share one.
uint32_t ColourOf(const std::string& extension) {
    uint32_t h = 2166136261u;
    for (unsigned char c : extension) h = (h ^ c) * 16777619u;
    // Mid-bright colours: each channel between 48 and 207.
    return 0xFF000000u | ((48 + (h & 0x7F) + ((h >> 7) & 0x1F)) << 16) | ((48 + ((h >> 12) & 0x7F) + ((h >> 19) & 0x1F)) << 8) |
           (48 + ((h >> 24) & 0x7F) + ((h >> 29) & 0x1F));
}

int IconOf(const std::string& kind) {
    TSystemIcons& icons = Icons();
    // A caller may have destroyed the list it was given; a new one is then made, and the old
    // indexes are dropped with it.
    if (!icons.List || !velmora::gdi::IsImageList(icons.List)) {
        icons.List = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 8, 8);
        icons.ByKind.clear();
    }
    auto found = icons.ByKind.find(kind);
    if (found != icons.ByKind.end()) return found->second;
    const int index = kind == "/" ? AddIcon(true, 0) : AddIcon(false, kind.empty() ? 0xFFC0C0C0 : ColourOf(kind));
    icons.ByKind[kind] = index;
    return index;
}

}  // namespace

uintptr_t SHGetFileInfoA(const char* path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags) {
    if (!path || !info || infoSize < sizeof(SHFILEINFOA)) return 0;
    if ((flags & ~(SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)) != 0 || !(flags & SHGFI_SYSICONINDEX))
        return 0;
    bool folder = false;
    if (flags & SHGFI_USEFILEATTRIBUTES) {
        folder = (fileAttributes & 0x10) != 0;  // FILE_ATTRIBUTE_DIRECTORY
    } else {
        struct stat st{};
        // Follows symbolic links, so a link to a folder gets the folder icon.
        if (stat(path, &st) != 0) return 0;
        folder = S_ISDIR(st.st_mode);
    }
    std::string kind = "/";
    if (!folder) {
        const std::string name = path;
        const size_t slash = name.find_last_of('/');
        const size_t dot = name.find_last_of('.');
        // A dot before the last slash belongs to a folder: "a.d/readme" has no extension, while
        // "a/b.tar.GZ" gives ".GZ", lowered below to ".gz" so that case makes no new kind.
        kind = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? std::string() : name.substr(dot);
        std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    }
    *info = SHFILEINFOA{};
    // Must run before List is read, since it may create the list.
    info->iIcon = IconOf(kind);
    return reinterpret_cast<uintptr_t>(Icons().List);
}
