#pragma once
// Lays a read HTML page out for a width: words wrap within the page's margins, headings are
// larger, lists and quotes indent, a table's cells line up in columns, and <pre> text keeps its
// lines. The layout is a flat list of pieces of text at pixel positions; how wide text is comes
// from a measurer, so the layout itself knows nothing of fonts.
#include "platform/vcl/HtmlDocument.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::web {

struct THtmlFont {
    uint8_t Style = 0;  // hs* bits
    int Size = 16;      // em height in pixels
    bool operator==(const THtmlFont&) const = default;
};

class THtmlMeasurer {
public:
    virtual ~THtmlMeasurer() = default;
    virtual int TextWidth(const THtmlFont& font, std::u16string_view text) = 0;
    virtual int Ascent(const THtmlFont& font) = 0;
    virtual int LineHeight(const THtmlFont& font) = 0;
};

struct THtmlPiece {
    int X = 0;
    int Top = 0;       // the line's top
    int Baseline = 0;
    int Width = 0;
    THtmlFont Font;
    std::u16string Text;
};

struct THtmlRule {
    int X = 0;
    int Y = 0;
    int Width = 0;
};

struct THtmlPageLayout {
    std::vector<THtmlPiece> Pieces;  // in reading order, lines from the top
    std::vector<THtmlRule> Rules;
    int Height = 0;  // the page's height with its margins
};

// The page's margins, the base font size and the indent of a level (pixels).
constexpr int HtmlMargin = 8;
constexpr int HtmlBaseSize = 16;
constexpr int HtmlIndent = 40;

// A width too small for any text lays out as if it were one pixel wide: one word a line.
THtmlPageLayout LayoutHtml(const THtmlDocument& document, int width, THtmlMeasurer& measurer);

// The size of a font of a block: headings larger, fixed-pitch text a little smaller.
int HtmlFontSize(int heading, uint8_t style);

}  // namespace velmora::web
