// Font look-up through fontconfig and glyph rendering through FreeType.
#include "platform/gdi/FontEngine.h"

#include "platform/gdi/FontPackage.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace velmora::gdi {
namespace {

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Narrow(std::u16string_view name) {
    std::string out;
    for (char16_t c : name) {
        if (c == 0) break;
        out += c < 0x80 ? char(c) : '?';
    }
    return out;
}

// The face a family that is not installed falls back to, as the system falls back to its default.
constexpr char DefaultFamily[] = "DejaVu Sans";

// The families of the module's forms and the system's stock fonts, mapped to fonts from the
// packages every machine of the project installs, so pictures do not depend on what else is
// present. A family with a metric-compatible font (Liberation: Arial's, Times New Roman's and
// Courier New's advances; the font package's Tahoma and MS Sans Serif) takes it, so text keeps
// the widths the forms were laid out for; the family after it draws when that one is missing.
// MS Sans Serif is a bitmap face of three sizes: at other sizes, and slanted, Tahoma draws it.
// Verdana has no such font among the packages: DejaVu Sans draws it.
const std::map<std::string, std::vector<std::string>>& NameMap() {
    static const std::vector<std::string> sans = {"DejaVu Sans"}, mono = {"DejaVu Sans Mono"},
                                          serif = {"DejaVu Serif"};
    static const std::vector<std::string> arial = {"Liberation Sans", "DejaVu Sans"},
                                          courierNew = {"Liberation Mono", "DejaVu Sans Mono"},
                                          times = {"Liberation Serif", "DejaVu Serif"},
                                          tahoma = {"Tahoma", "DejaVu Sans"},
                                          msSansSerif = {"MS Sans Serif", "Tahoma", "DejaVu Sans"};
    static const std::map<std::string, std::vector<std::string>> map = {
        {"ms sans serif", msSansSerif}, {"microsoft sans serif", sans},
        {"ms shell dlg", sans},    {"ms shell dlg 2", sans},
        {"tahoma", tahoma},        {"verdana", sans},
        {"arial", arial},          {"trebuchet ms", sans},
        {"segoe ui", sans},        {"system", sans},
        {"small fonts", sans},     {"helvetica", arial},
        {"courier", courierNew},   {"courier new", courierNew},
        {"lucida console", mono},  {"fixedsys", mono},
        {"terminal", mono},        {"consolas", mono},
        {"times new roman", times}, {"times", times},
        {"georgia", serif},        {"ms serif", serif},
    };
    return map;
}

struct TMatch {
    std::string File;
    int Index = 0;
    std::string Family;
    bool Bold = false;
    bool Italic = false;
};

bool MatchFamily(const std::string& family, bool bold, bool italic, TMatch& out) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    FcChar8* matched = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
              FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch;
    if (ok) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        out.File = reinterpret_cast<const char*>(file);
        out.Index = index;
        out.Family = reinterpret_cast<const char*>(matched);
        out.Bold = weight >= FC_WEIGHT_DEMIBOLD;
        out.Italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return ok;
}

// A face opened for a logical font, closed unless handed on.
struct TOpenedFace {
    TOpenedFace() = default;
    TOpenedFace(const TOpenedFace&) = delete;
    TOpenedFace& operator=(const TOpenedFace&) = delete;
    ~TOpenedFace() { Close(); }
    void Close() {
        if (Face) FT_Done_Face(Face);
        Face = nullptr;
    }
    FT_Face Release() {
        FT_Face face = Face;
        Face = nullptr;
        return face;
    }

    FT_Face Face = nullptr;
    std::string Family;
    bool Bold = false;    // the font's own style, not a synthetic one
    bool Italic = false;
    int Strike = -1;      // the size a font without outlines is drawn at
};

long Pixels(FT_Pos value) { return long((value + 32) >> 6); }

// The size of a bitmap font that draws the height: a character height (negative) is a size's
// ascent, the rest of its cell being internal leading; a cell height (positive) its whole cell.
int StrikeFor(FT_Face face, LONG height) {
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        if (FT_Select_Size(face, i) != 0) continue;
        const FT_Size_Metrics& m = face->size->metrics;
        const long ascent = Pixels(m.ascender), cell = ascent + Pixels(-m.descender);
        if (height < 0 ? ascent == -height : cell == height) return i;
    }
    return -1;
}

// The font package's file of the family. A bitmap font serves only its own sizes, upright, and a
// file that turns out to hold another family is not used.
bool OpenPackaged(const std::string& family, const LOGFONTW& lf, bool bold, bool italic, TOpenedFace& out) {
    const std::string file = PackagedFontFile(family, bold);
    if (file.empty() || !Library()) return false;
    out.Close();
    if (FT_New_Face(Library(), file.c_str(), 0, &out.Face) != 0) {
        out.Face = nullptr;
        return false;
    }
    int strike = -1;
    const bool usable = out.Face->family_name && Lower(out.Face->family_name) == Lower(family) &&
                        (FT_IS_SCALABLE(out.Face) || (!italic && (strike = StrikeFor(out.Face, lf.lfHeight)) >= 0));
    if (!usable) {
        out.Close();
        return false;
    }
    out.Family = out.Face->family_name;
    out.Bold = (out.Face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    out.Italic = (out.Face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    out.Strike = strike;
    return true;
}

// The installed font fontconfig finds for the family; with `exact`, only one of that family
// (fontconfig answers with its nearest font for any family).
bool OpenInstalled(const std::string& family, bool bold, bool italic, bool exact, TOpenedFace& out) {
    TMatch match;
    if (!MatchFamily(family, bold, italic, match) || (exact && Lower(match.Family) != Lower(family))) return false;
    out.Close();
    out.Family = match.Family;
    out.Bold = match.Bold;
    out.Italic = match.Italic;
    out.Strike = -1;
    // A font that cannot be opened leaves the face without ink but keeps its name and metrics.
    if (Library() && FT_New_Face(Library(), match.File.c_str(), match.Index, &out.Face) != 0) out.Face = nullptr;
    return true;
}

LONG Scale(long units, int em, int unitsPerEm) {
    if (unitsPerEm <= 0) return 0;
    return LONG(std::lround(double(units) * em / unitsPerEm));
}

// A bitmap font's metrics come from its size; its sfnt tables, where it has them, are scaled to
// that size's em square.
void FillBitmapMetrics(TFontFace& f, FT_Face face) {
    TEXTMETRICW& m = f.Metrics;
    const FT_Size_Metrics& size = face->size->metrics;
    m.tmAscent = Pixels(size.ascender);
    m.tmDescent = Pixels(-size.descender);
    m.tmExternalLeading = 0;
    m.tmAveCharWidth = f.Glyph(U'x').Advance;
    m.tmMaxCharWidth = 0;
    for (char32_t c = 0x20; c < 0x7F; ++c) m.tmMaxCharWidth = std::max<LONG>(m.tmMaxCharWidth, f.Glyph(c).Advance);
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && face->units_per_EM) {
        f.StrikeOffset = std::max(1, int(Scale(os2->yStrikeoutPosition, size.y_ppem, face->units_per_EM)));
        f.StrikeThickness = std::max(1, int(Scale(os2->yStrikeoutSize, size.y_ppem, face->units_per_EM)));
    }
    m.tmPitchAndFamily = BYTE(FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH);
}

void FillMetrics(TFontFace& f, const LOGFONTW& lf, bool bold) {
    TEXTMETRICW& m = f.Metrics;
    auto* face = static_cast<FT_Face>(f.Face);
    const int em = f.EmPixels;
    if (face && !FT_IS_SCALABLE(face)) {
        FillBitmapMetrics(f, face);
    } else if (face) {
        const int upem = face->units_per_EM;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        const long ascent = os2 && os2->usWinAscent ? long(os2->usWinAscent) : face->ascender;
        const long descent = os2 && os2->usWinDescent ? long(os2->usWinDescent) : -face->descender;
        m.tmAscent = Scale(ascent, em, upem);
        m.tmDescent = Scale(descent, em, upem);
        if (hhea) {
            const long gap = hhea->Line_Gap - ((ascent + descent) - (hhea->Ascender - hhea->Descender));
            m.tmExternalLeading = std::max<LONG>(0, Scale(gap, em, upem));
        }
        m.tmAveCharWidth = os2 ? Scale(os2->xAvgCharWidth, em, upem) : em / 2;
        m.tmMaxCharWidth = Scale(face->bbox.xMax - face->bbox.xMin, em, upem);
        f.UnderlineOffset = std::max(1, int(Scale(-face->underline_position, em, upem)));
        f.UnderlineThickness = std::max(1, int(Scale(face->underline_thickness, em, upem)));
        if (os2) {
            f.StrikeOffset = std::max(1, int(Scale(os2->yStrikeoutPosition, em, upem)));
            f.StrikeThickness = std::max(1, int(Scale(os2->yStrikeoutSize, em, upem)));
        }
        m.tmPitchAndFamily = BYTE((FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
    } else {
        // No font at all: metrics of the requested size so layout still works, and no ink.
        m.tmAscent = (em * 4 + 2) / 5;
        m.tmDescent = em - m.tmAscent;
        m.tmAveCharWidth = em / 2;
        m.tmMaxCharWidth = em;
        m.tmPitchAndFamily = TMPF_FIXED_PITCH;
    }
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - em);
    m.tmWeight = bold ? FW_BOLD : FW_NORMAL;
    m.tmOverhang = 0;
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFFFC;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = lf.lfItalic ? 255 : 0;
    m.tmUnderlined = lf.lfUnderline ? 255 : 0;
    m.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
    m.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
}

std::unique_ptr<TFontFace> MakeFace(const LOGFONTW& lf) {
    auto f = std::make_unique<TFontFace>();
    const bool bold = lf.lfWeight >= 600;
    const bool italic = lf.lfItalic != 0;
    f->Antialias = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
    std::u16string_view faceName(lf.lfFaceName);
    faceName = faceName.substr(0, std::min<size_t>(faceName.find(u'\0'), LF_FACESIZE));
    // The font package's file of a family first, else an installed font of that family.
    TOpenedFace opened;
    bool found = false;
    const std::string chosen = ChooseFamily(faceName, [&](const std::string& family) {
        found = OpenPackaged(family, lf, bold, italic, opened) || OpenInstalled(family, bold, italic, true, opened);
        return found;
    });
    // With none of them installed, whatever fontconfig offers for the default family draws.
    if (!found) found = OpenInstalled(chosen, bold, italic, false, opened);
    FT_Face face = opened.Release();
    f->Face = face;
    for (char c : found ? opened.Family : chosen) f->FamilyName += char16_t(static_cast<unsigned char>(c));
    f->SyntheticBold = face && bold && !opened.Bold;
    f->SyntheticItalic = face && italic && !opened.Italic;
    // A negative height is the character height; a positive one the cell height.
    int em = 12;
    if (lf.lfHeight < 0) {
        em = -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        em = lf.lfHeight;
        if (face && opened.Strike < 0) {
            auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            const long cell = os2 && os2->usWinAscent ? long(os2->usWinAscent) + os2->usWinDescent
                                                      : face->ascender - face->descender;
            if (cell > 0) em = std::max(1, int(std::lround(double(lf.lfHeight) * face->units_per_EM / cell)));
        }
    }
    em = std::clamp(em, 1, 2000);
    const bool sized = !face || (opened.Strike >= 0 ? FT_Select_Size(face, opened.Strike) == 0
                                                    : FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) == 0);
    if (!sized) {
        FT_Done_Face(face);
        f->Face = nullptr;
    } else if (face && opened.Strike >= 0) {
        em = int(Pixels(face->size->metrics.ascender));
    }
    f->EmPixels = em;
    FillMetrics(*f, lf, bold);
    return f;
}

struct TFaceKey {
    std::string Name;
    LONG Height, Weight;
    BYTE Italic, Underline, StrikeOut, Antialias;
    bool operator<(const TFaceKey& o) const {
        return std::tie(Name, Height, Weight, Italic, Underline, StrikeOut, Antialias) <
               std::tie(o.Name, o.Height, o.Weight, o.Italic, o.Underline, o.StrikeOut, o.Antialias);
    }
};

// Faces are kept while in use; beyond the limit the least recently used go.
struct TFaceCache {
    static constexpr size_t Limit = 64;
    std::map<TFaceKey, std::pair<std::unique_ptr<TFontFace>, std::list<TFaceKey>::iterator>> Faces;
    std::list<TFaceKey> Order;
};

TFaceCache& Cache() {
    static TFaceCache cache;
    return cache;
}

// Retired faces stay allocated until the cache is released: callers may still hold them
// during one drawing call.
std::vector<std::unique_ptr<TFontFace>>& Retired() {
    static std::vector<std::unique_ptr<TFontFace>> retired;
    return retired;
}

// Faces that draw the characters a face lacks, found through fontconfig's sorted list of fonts
// for the face's family and the character: per family the fonts found so far (tried first) and
// the characters no installed font has; the open faces per file, index and size.
struct TFallbacks {
    std::vector<std::pair<std::string, int>> Fonts;
    std::set<char32_t> Missing;
};

struct TFallbackCache {
    std::map<std::string, TFallbacks> Families;
    std::map<std::tuple<std::string, int, int>, FT_Face> Faces;
    ~TFallbackCache() { Clear(); }
    void Clear() {
        for (auto& [key, face] : Faces)
            if (face) FT_Done_Face(face);
        Faces.clear();
        Families.clear();
    }
};

TFallbackCache& Fallbacks() {
    static TFallbackCache cache;
    return cache;
}

FT_Face OpenFallback(const std::string& file, int index, int em) {
    auto [it, added] = Fallbacks().Faces.try_emplace(std::make_tuple(file, index, em), nullptr);
    if (added && Library()) {
        FT_Face face = nullptr;
        if (FT_New_Face(Library(), file.c_str(), index, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) {
            FT_Done_Face(face);
            face = nullptr;
        }
        it->second = face;
    }
    return it->second;
}

// Asks fontconfig for the fonts that suit the family, best first, and takes the first that has
// the character; nothing when none has it.
bool FindFallbackFont(const std::string& family, char32_t cp, std::pair<std::string, int>& font) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, FcChar32(cp));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp) ||
            FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
        font = {reinterpret_cast<const char*>(file), index};
        found = true;
    }
    if (sorted) FcFontSetDestroy(sorted);
    return found;
}

// The face that draws a character the primary face lacks, and the glyph's index in it.
FT_Face FallbackFace(const TFontFace& primary, char32_t cp, FT_UInt& index) {
    TFallbacks& known = Fallbacks().Families[Narrow(primary.FamilyName)];
    for (const auto& [file, faceIndex] : known.Fonts)
        if (FT_Face face = OpenFallback(file, faceIndex, primary.EmPixels))
            if ((index = FT_Get_Char_Index(face, cp)) != 0) return face;
    if (known.Missing.count(cp)) return nullptr;
    std::pair<std::string, int> font;
    if (FindFallbackFont(Narrow(primary.FamilyName), cp, font)) {
        known.Fonts.push_back(font);
        if (FT_Face face = OpenFallback(font.first, font.second, primary.EmPixels))
            if ((index = FT_Get_Char_Index(face, cp)) != 0) return face;
    }
    known.Missing.insert(cp);
    return nullptr;
}

}  // namespace

TFontFace::~TFontFace() {
    if (Face) FT_Done_Face(static_cast<FT_Face>(Face));
}

std::vector<std::string> CandidateFamilies(std::u16string_view faceName) {
    const std::string name = Narrow(faceName);
    auto it = NameMap().find(Lower(name));
    std::vector<std::string> families = it != NameMap().end() ? it->second : std::vector<std::string>{name};
    if (families.front().empty()) families.erase(families.begin());
    if (std::find(families.begin(), families.end(), DefaultFamily) == families.end()) families.push_back(DefaultFamily);
    return families;
}

// Asked for every face looked up: the first candidate without building the list.
std::string MappedFamily(std::u16string_view faceName) {
    const std::string name = Narrow(faceName);
    auto it = NameMap().find(Lower(name));
    if (it != NameMap().end()) return it->second.front();
    return name.empty() ? DefaultFamily : name;
}

std::string ChooseFamily(std::u16string_view faceName, const std::function<bool(const std::string&)>& installed) {
    for (const std::string& family : CandidateFamilies(faceName))
        if (installed(family)) return family;
    return DefaultFamily;
}

const TFontFace& FaceFor(const LOGFONTW& lf) {
    std::u16string_view faceName(lf.lfFaceName);
    faceName = faceName.substr(0, std::min<size_t>(faceName.find(u'\0'), LF_FACESIZE));
    const bool aa = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
    TFaceKey key{Lower(MappedFamily(faceName)), lf.lfHeight, lf.lfWeight >= 600 ? 700 : 400, BYTE(lf.lfItalic != 0),
                 BYTE(lf.lfUnderline != 0), BYTE(lf.lfStrikeOut != 0), BYTE(aa)};
    TFaceCache& cache = Cache();
    auto it = cache.Faces.find(key);
    if (it != cache.Faces.end()) {
        cache.Order.splice(cache.Order.begin(), cache.Order, it->second.second);
        return *it->second.first;
    }
    if (cache.Faces.size() >= TFaceCache::Limit) {
        auto last = cache.Faces.find(cache.Order.back());
        Retired().push_back(std::move(last->second.first));
        cache.Faces.erase(last);
        cache.Order.pop_back();
        if (Retired().size() > TFaceCache::Limit) Retired().erase(Retired().begin());
    }
    cache.Order.push_front(key);
    auto& slot = cache.Faces[key];
    slot.first = MakeFace(lf);
    slot.second = cache.Order.begin();
    return *slot.first;
}

void ReleaseFontCache() {
    Cache().Faces.clear();
    Cache().Order.clear();
    Retired().clear();
    Fallbacks().Clear();
}

const TGlyph& TFontFace::Glyph(char32_t cp) const {
    auto it = FGlyphs.find(cp);
    if (it != FGlyphs.end()) return it->second;
    TGlyph& g = FGlyphs[cp];
    // Control characters take no room and leave no ink; layout handles tabs and breaks.
    if (cp < 0x20) return g;
    auto* face = static_cast<FT_Face>(Face);
    if (!face) {
        g.Advance = Metrics.tmAveCharWidth;
        return g;
    }
    FT_UInt index = FT_Get_Char_Index(face, cp);
    // A character the face lacks comes from a face that has it, with that face's metrics; with
    // none installed, the face's missing-glyph box stands for it.
    if (index == 0) {
        FT_UInt fallbackIndex = 0;
        if (FT_Face fallback = FallbackFace(*this, cp, fallbackIndex)) {
            face = fallback;
            index = fallbackIndex;
        }
    }
    FT_Int32 load = Antialias ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
    // A font's own bitmaps draw its plain text at their sizes; smoothed, slanted or emboldened
    // text comes from the outlines.
    if (FT_IS_SCALABLE(face) && (Antialias || SyntheticItalic || SyntheticBold)) load |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face, index, load) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (SyntheticItalic) FT_GlyphSlot_Oblique(slot);
    if (SyntheticBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, 1 << 6);
    g.Advance = int((slot->advance.x + 32) >> 6) + (SyntheticBold ? 1 : 0);
    const bool smear = SyntheticBold && slot->format == FT_GLYPH_FORMAT_BITMAP;
    if (FT_Render_Glyph(slot, Antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.Left = slot->bitmap_left;
    g.Top = slot->bitmap_top;
    g.Width = int(bm.width);
    g.Rows = int(bm.rows);
    g.Coverage.assign(size_t(g.Width) * g.Rows, 0);
    for (int y = 0; y < g.Rows; ++y) {
        const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < g.Width; ++x) {
            uint8_t v;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                v = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
            else
                v = row[x];
            g.Coverage[size_t(y) * g.Width + x] = v;
        }
    }
    // A bitmap glyph is emboldened as the system emboldens bitmap fonts: each row drawn again
    // one pixel to the right.
    if (smear && g.Width > 0) {
        std::vector<uint8_t> bold(size_t(g.Width + 1) * g.Rows, 0);
        for (int y = 0; y < g.Rows; ++y)
            for (int x = 0; x <= g.Width; ++x) {
                const uint8_t here = x < g.Width ? g.Coverage[size_t(y) * g.Width + x] : 0;
                const uint8_t left = x > 0 ? g.Coverage[size_t(y) * g.Width + x - 1] : 0;
                bold[size_t(y) * (g.Width + 1) + x] = std::max(here, left);
            }
        g.Coverage = std::move(bold);
        ++g.Width;
    }
    return g;
}

std::vector<TCodePoint> CodePoints(const WCHAR* text, int count) {
    std::vector<TCodePoint> out;
    out.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out.push_back({0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), i, 2});
            ++i;
        } else {
            out.push_back({char32_t(c), i, 1});
        }
    }
    return out;
}

std::vector<int> UnitAdvances(const TFontFace& face, const WCHAR* text, int count) {
    std::vector<int> adv(size_t(std::max(count, 0)), 0);
    for (const TCodePoint& cp : CodePoints(text, count)) adv[size_t(cp.Index)] = face.Glyph(cp.Cp).Advance;
    return adv;
}

int TextWidth(const TFontFace& face, const WCHAR* text, int count) {
    int w = 0;
    for (const TCodePoint& cp : CodePoints(text, count)) w += face.Glyph(cp.Cp).Advance;
    return w;
}

}  // namespace velmora::gdi
