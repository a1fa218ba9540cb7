#pragma once
// The browser's reading of an HTML page: the text it shows, as blocks of styled runs (headings,
// paragraphs, list items, table rows, rules). Only the page's own text counts: scripts, styles,
// frames, images, objects and form controls are dropped unread, and nothing the page names
// (links, pictures, style sheets) is fetched. The reader keeps its open elements on a heap
// stack, so arbitrarily deep nesting costs memory, never the call stack.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::web {

// Style bits of a run of text.
enum : uint8_t {
    hsBold = 1,
    hsItalic = 2,
    hsUnderline = 4,
    hsMono = 8,
    hsLink = 16,
};

struct THtmlRun {
    std::u16string Text;  // empty for a line break
    uint8_t Style = 0;
    bool Break = false;   // a forced line break (<br>, a new line inside <pre>)
    bool operator==(const THtmlRun&) const = default;
};
using THtmlRuns = std::vector<THtmlRun>;

enum class THtmlBlockKind { Text, Rule, Row };

struct THtmlBlock {
    THtmlBlockKind Kind = THtmlBlockKind::Text;
    int Heading = 0;          // 1 to 6 inside <h1>..<h6>
    int Indent = 0;           // levels of lists, quotes and definitions around the block
    std::u16string Marker;    // a list item's bullet or number, drawn before its first line
    bool Pre = false;         // white space kept, no wrapping
    bool Gap = false;         // a paragraph-like boundary lies before the block: space above it
    int Table = 0;            // a row's table (rows of one table share the number)
    THtmlRuns Runs;           // Text blocks
    std::vector<THtmlRuns> Cells;  // Row blocks
};

struct THtmlDocument {
    std::u16string Title;
    std::vector<THtmlBlock> Blocks;
};

THtmlDocument ParseHtml(std::u16string_view html);

// The text of a page file's bytes: a byte-order mark decides (UTF-8, UTF-16 either way);
// without one, valid UTF-8 is read as such and anything else as windows-1252.
std::u16string DecodeHtmlBytes(std::string_view bytes);

// Character references (&amp; &#233; &#x20AC; &nbsp; ...) in text; unknown names stay as written.
std::u16string DecodeHtmlEntities(std::u16string_view text);

// The blocks as plain lines, for logs and tests: "# " and the level for headings, the indent as
// two spaces a level, the marker, cells joined by " | ", breaks as "\n", a rule as "----".
std::string DescribeHtml(const THtmlDocument& document);

}  // namespace velmora::web
