// The font package's files by family and weight.
#include "platform/gdi/FontPackage.h"

#include "platform/gdi/FontEngine.h"

#include <sys/stat.h>

#include <cctype>

namespace velmora::gdi {
namespace {

constexpr char DefaultFolder[] = "/usr/share/wine/fonts";

struct TPackagedFace {
    const char* Family;
    bool Bold;
    const char* File;
};

// MS Sans Serif comes in one weight only; its bold is the regular file emboldened, as the system
// emboldens its bitmap fonts.
constexpr TPackagedFace PackagedFaces[] = {
    {"tahoma", false, "tahoma.ttf"},
    {"tahoma", true, "tahomabd.ttf"},
    {"ms sans serif", false, "ms_sans_serif.ttf"},
    {"ms sans serif", true, "ms_sans_serif.ttf"},
};

std::string& Folder() {
    static std::string folder = DefaultFolder;
    return folder;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool IsFile(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string PackagedFontFile(std::string_view family, bool bold) {
    for (const TPackagedFace& face : PackagedFaces) {
        if (face.Bold != bold || !SameName(family, face.Family)) continue;
        std::string path = Folder() + "/" + face.File;
        return IsFile(path) ? path : std::string();
    }
    return {};
}

const std::string& FontPackageFolder() { return Folder(); }

void SetFontPackageFolder(std::string folder) {
    Folder() = std::move(folder);
    ReleaseFontCache();
}

}  // namespace velmora::gdi
