#include "platform/vcl/HtmlPageLayout.h"

#include "platform/rtl/Unicode.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora::web;

// Every character is half an em wide; a line is the em plus 4.
class TFixedMeasurer : public THtmlMeasurer {
public:
    int TextWidth(const THtmlFont& font, std::u16string_view text) override { return int(text.size()) * (font.Size / 2); }
    int Ascent(const THtmlFont& font) override { return font.Size; }
    int LineHeight(const THtmlFont& font) override { return font.Size + 4; }
};

// "x,top:text" per piece, with "@size" for text that is not of the base size and "*" for bold.
std::vector<std::string> Pieces(const THtmlPageLayout& layout) {
    std::vector<std::string> out;
    for (const THtmlPiece& p : layout.Pieces) {
        std::string s = std::to_string(p.X) + "," + std::to_string(p.Top) + ":" + velmora::rtl::Utf16ToUtf8(p.Text);
        if (p.Font.Size != HtmlBaseSize) s += "@" + std::to_string(p.Font.Size);
        if (p.Font.Style & hsBold) s += "*";
        out.push_back(s);
    }
    return out;
}

struct TLayoutCase {
    const char* Name;
    const char16_t* Html;
    int Width;
    std::vector<std::string> Laid;
};

// Margins of 8, a base font of 16 (8 pixels a character, lines of 20). A table too wide for the
// page narrows its columns in proportion: 72 and 16 into 64 less a gap of 12 give 42 and 9.
const TLayoutCase LayoutCases[] = {
    {"words wrap at the right margin", u"<p>aaa bbb ccc</p>", 80, {"8,8:aaa bbb", "8,28:ccc"}},
    {"a heading is larger and leaves a gap", u"<h2>Hi</h2><p>x</p>", 200, {"8,8:Hi@24*", "8,48:x"}},
    {"a list item hangs its marker left of its indent", u"<ul><li>a</li><li>b c</li></ul>", 200,
     {"34,8:\u2022", "48,8:a", "34,28:\u2022", "48,28:b c"}},
    {"table cells line up in columns", u"<table><tr><td>a</td><td>bbbb</td></tr><tr><td>cc</td><td>d</td></tr></table>",
     400, {"8,8:a", "36,8:bbbb", "8,30:cc", "36,30:d"}},
    {"a cell wraps within its column when the table is too wide",
     u"<table><tr><td>aaaa aaaa</td><td>bb</td></tr></table>", 80, {"8,8:aaaa", "8,28:aaaa", "62,8:bb"}},
    {"a word longer than the line stands alone", u"<p>aaaaaaaaaa b</p>", 40, {"8,8:aaaaaaaaaa", "8,28:b"}},
    {"pre text keeps its line whole", u"<pre>aaa bbb ccc\nd</pre>", 40, {"8,8:aaa bbb ccc@13", "8,25:d@13"}},
    {"a style change inside a word keeps the word together", u"<p>a<b>b</b>c d</p>", 200,
     {"8,8:a", "16,8:b*", "24,8:c d"}},
    {"breaks make empty lines", u"<p>a<br><br>b</p>", 200, {"8,8:a", "8,48:b"}},
    {"no width still lays out a word a line", u"<p>aa bb</p>", 0, {"8,8:aa", "8,28:bb"}},
    {"quotes indent", u"<blockquote>q</blockquote>", 200, {"48,8:q"}},
};

TEST(HtmlPageLayout, PlacesEachPieceOfText) {
    for (const TLayoutCase& c : LayoutCases) {
        SCOPED_TRACE(c.Name);
        TFixedMeasurer measurer;
        EXPECT_EQ(c.Laid, Pieces(LayoutHtml(ParseHtml(c.Html), c.Width, measurer)));
    }
}

TEST(HtmlPageLayout, RulesSpanTheLineAndThePageEndsWithItsMargin) {
    TFixedMeasurer measurer;
    const THtmlPageLayout layout = LayoutHtml(ParseHtml(u"<p>a</p><hr><p>b</p>"), 100, measurer);
    ASSERT_EQ(1u, layout.Rules.size());
    // "a" (8..28), a gap of 12, 6 above the rule, 8 below it, a gap of 12, "b" (66..86).
    EXPECT_EQ(8, layout.Rules[0].X);
    EXPECT_EQ(46, layout.Rules[0].Y);
    EXPECT_EQ(84, layout.Rules[0].Width);
    EXPECT_EQ((std::vector<std::string>{"8,8:a", "8,66:b"}), Pieces(layout));
    EXPECT_EQ(86 + HtmlMargin, layout.Height);
}

TEST(HtmlPageLayout, DeepNestingIndentsNoFurtherThanHalfThePage) {
    std::u16string html;
    for (int i = 0; i < 100000; ++i) html += u"<ul><li>";
    html += u"deep";
    TFixedMeasurer measurer;
    const THtmlPageLayout layout = LayoutHtml(ParseHtml(html), 300, measurer);
    ASSERT_FALSE(layout.Pieces.empty());
    const THtmlPiece& last = layout.Pieces.back();
    EXPECT_EQ(u"deep", last.Text);
    EXPECT_LE(last.X, 8 + 142);
    EXPECT_GE(last.X, 8 + HtmlIndent);
}

}  // namespace
