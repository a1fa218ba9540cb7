#pragma once
// Fonts for the text units of platform/gdi: the face names the module uses mapped to installed
// fonts through fontconfig, FreeType glyphs rendered per size, and the metrics the system
// reports for them.
#include "platform/gdi/GdiInternal.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::gdi {

struct TGlyph {
    int Left = 0;     // first inked column from the pen position
    int Top = 0;      // first inked row above the baseline (positive up)
    int Width = 0;
    int Rows = 0;
    int Advance = 0;  // pixels the pen moves
    std::vector<uint8_t> Coverage;  // Width x Rows, 0 none to 255 full ink
};

struct TFontFace {
    TFontFace() = default;
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;
    ~TFontFace();

    void* Face = nullptr;  // FT_Face; none when no font file could be opened
    std::u16string FamilyName;
    int EmPixels = 0;
    TEXTMETRICW Metrics;
    bool Antialias = false;
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
    int UnderlineOffset = 1;  // rows below the baseline
    int UnderlineThickness = 1;
    int StrikeOffset = 3;     // rows above the baseline
    int StrikeThickness = 1;

    // The glyph of a code point, rendered on first use.
    const TGlyph& Glyph(char32_t cp) const;

private:
    mutable std::unordered_map<char32_t, TGlyph> FGlyphs;
};

// The face for a logical font (cached; the reference stays valid until ReleaseFontCache).
const TFontFace& FaceFor(const LOGFONTW& font);
// The families a face name may be drawn with, best first, the default family last ("Arial" ->
// "Liberation Sans", "DejaVu Sans"; "MS Sans Serif" -> "MS Sans Serif", "Tahoma", "DejaVu Sans").
// A family is found in the font package (FontPackage.h) first, then among the installed fonts.
std::vector<std::string> CandidateFamilies(std::u16string_view faceName);
// The family a face name is asked for first ("Arial" -> "Liberation Sans").
std::string MappedFamily(std::u16string_view faceName);
// The first of the candidate families that `installed` reports present, else the default family.
std::string ChooseFamily(std::u16string_view faceName, const std::function<bool(const std::string&)>& installed);
void ReleaseFontCache();

// Code points of UTF-16 text with the index of their first unit.
struct TCodePoint {
    char32_t Cp;
    int Index;
    int Units;
};
std::vector<TCodePoint> CodePoints(const WCHAR* text, int count);

// Horizontal advance of each UTF-16 unit (the second unit of a pair gets 0).
std::vector<int> UnitAdvances(const TFontFace& face, const WCHAR* text, int count);
int TextWidth(const TFontFace& face, const WCHAR* text, int count);

}  // namespace velmora::gdi
