/*
 * Turns HTML bytes or text into a flat list of styled text blocks, rules and table rows for
 * display without running or laying out the page. DecodeHtmlBytes picks the encoding, then
 * ParseHtml hands the text to a fresh TReader, whose Read loop splits it into text and tags. Start
 * tags push open elements on a stack and raise style, list and table state. End tags pop the stack
 * and undo that state. Text goes into the current block or table cell, and a finished block or row
 * moves to the document. DescribeHtml renders the result as compact marked text.
 */
#include "platform/vcl/HtmlDocument.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Unicode.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace velmora::web {

namespace {

// ---- Character references ----

struct TEntity {
    const char* Name;
    // One UTF-16 unit, so a name that stands for a character above U+FFFF cannot be added here
    // without widening this field and the table's value type.
    char16_t Cp;
};
// The references pages use in practice; the rest of the HTML list is rare in previews.
constexpr TEntity Entities[] = {
    {"amp", u'&'},      {"lt", u'<'},        {"gt", u'>'},       {"quot", u'"'},      {"apos", u'\''},
    {"nbsp", 0xA0},     {"iexcl", 0xA1},     {"cent", 0xA2},     {"pound", 0xA3},     {"curren", 0xA4},
    {"yen", 0xA5},      {"brvbar", 0xA6},    {"sect", 0xA7},     {"uml", 0xA8},       {"copy", 0xA9},
    {"ordf", 0xAA},     {"laquo", 0xAB},     {"not", 0xAC},      {"shy", 0xAD},       {"reg", 0xAE},
    {"macr", 0xAF},     {"deg", 0xB0},       {"plusmn", 0xB1},   {"sup2", 0xB2},      {"sup3", 0xB3},
    {"acute", 0xB4},    {"micro", 0xB5},     {"para", 0xB6},     {"middot", 0xB7},    {"cedil", 0xB8},
    {"sup1", 0xB9},     {"ordm", 0xBA},      {"raquo", 0xBB},    {"frac14", 0xBC},    {"frac12", 0xBD},
    {"frac34", 0xBE},   {"iquest", 0xBF},    {"Agrave", 0xC0},   {"Aacute", 0xC1},    {"Acirc", 0xC2},
    {"Atilde", 0xC3},   {"Auml", 0xC4},      {"Aring", 0xC5},    {"AElig", 0xC6},     {"Ccedil", 0xC7},
    {"Egrave", 0xC8},   {"Eacute", 0xC9},    {"Ecirc", 0xCA},    {"Euml", 0xCB},      {"Igrave", 0xCC},
    {"Iacute", 0xCD},   {"Icirc", 0xCE},     {"Iuml", 0xCF},     {"ETH", 0xD0},       {"Ntilde", 0xD1},
    {"Ograve", 0xD2},   {"Oacute", 0xD3},    {"Ocirc", 0xD4},    {"Otilde", 0xD5},    {"Ouml", 0xD6},
    {"times", 0xD7},    {"Oslash", 0xD8},    {"Ugrave", 0xD9},   {"Uacute", 0xDA},    {"Ucirc", 0xDB},
    {"Uuml", 0xDC},     {"Yacute", 0xDD},    {"THORN", 0xDE},    {"szlig", 0xDF},     {"agrave", 0xE0},
    {"aacute", 0xE1},   {"acirc", 0xE2},     {"atilde", 0xE3},   {"auml", 0xE4},      {"aring", 0xE5},
    {"aelig", 0xE6},    {"ccedil", 0xE7},    {"egrave", 0xE8},   {"eacute", 0xE9},    {"ecirc", 0xEA},
    {"euml", 0xEB},     {"igrave", 0xEC},    {"iacute", 0xED},   {"icirc", 0xEE},     {"iuml", 0xEF},
    {"eth", 0xF0},      {"ntilde", 0xF1},    {"ograve", 0xF2},   {"oacute", 0xF3},    {"ocirc", 0xF4},
    {"otilde", 0xF5},   {"ouml", 0xF6},      {"divide", 0xF7},   {"oslash", 0xF8},    {"ugrave", 0xF9},
    {"uacute", 0xFA},   {"ucirc", 0xFB},     {"uuml", 0xFC},     {"yacute", 0xFD},    {"thorn", 0xFE},
    {"yuml", 0xFF},     {"OElig", 0x152},    {"oelig", 0x153},   {"Scaron", 0x160},   {"scaron", 0x161},
    {"Yuml", 0x178},    {"fnof", 0x192},     {"circ", 0x2C6},    {"tilde", 0x2DC},    {"Alpha", 0x391},
    {"Beta", 0x392},    {"Gamma", 0x393},    {"Delta", 0x394},   {"Theta", 0x398},    {"Lambda", 0x39B},
    {"Pi", 0x3A0},      {"Sigma", 0x3A3},    {"Phi", 0x3A6},     {"Psi", 0x3A8},      {"Omega", 0x3A9},
    {"alpha", 0x3B1},   {"beta", 0x3B2},     {"gamma", 0x3B3},   {"delta", 0x3B4},    {"epsilon", 0x3B5},
    {"theta", 0x3B8},   {"lambda", 0x3BB},   {"mu", 0x3BC},      {"pi", 0x3C0},       {"rho", 0x3C1},
    {"sigma", 0x3C3},   {"tau", 0x3C4},      {"phi", 0x3C6},     {"omega", 0x3C9},    {"ensp", 0x2002},
    {"emsp", 0x2003},   {"thinsp", 0x2009},  {"zwnj", 0x200C},   {"zwj", 0x200D},     {"ndash", 0x2013},
    {"mdash", 0x2014},  {"lsquo", 0x2018},   {"rsquo", 0x2019},  {"sbquo", 0x201A},   {"ldquo", 0x201C},
    {"rdquo", 0x201D},  {"bdquo", 0x201E},   {"dagger", 0x2020}, {"Dagger", 0x2021},  {"bull", 0x2022},
    {"hellip", 0x2026}, {"permil", 0x2030},  {"prime", 0x2032},  {"Prime", 0x2033},   {"lsaquo", 0x2039},
    {"rsaquo", 0x203A}, {"euro", 0x20AC},    {"trade", 0x2122},  {"larr", 0x2190},    {"uarr", 0x2191},
    {"rarr", 0x2192},   {"darr", 0x2193},    {"harr", 0x2194},   {"minus", 0x2212},   {"radic", 0x221A},
    {"infin", 0x221E},  {"asymp", 0x2248},   {"ne", 0x2260},     {"le", 0x2264},      {"ge", 0x2265},
    {"ohm", 0x2126},
};

// The map is built on the first call and stays allocated until the process ends, so no destructor
// can run while another static object still uses it. Lookup is case-sensitive, because Agrave and
// agrave are different letters.
const std::unordered_map<std::string, char16_t>& EntityTable() {
    static const auto* table = [] {
        auto* t = new std::unordered_map<std::string, char16_t>;
        for (const TEntity& e : Entities) t->emplace(e.Name, e.Cp);
        return t;
    }();
    return *table;
}

bool IsAsciiAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiAlnum(char16_t c) { return IsAsciiAlpha(c) || (c >= u'0' && c <= u'9'); }
// The no-break space U+00A0 is left out on purpose of this set, so an nbsp reference survives the
// collapsing of white space in Append.
bool IsHtmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
// Touches A to Z and nothing else, so tag and attribute names compare the same way under any
// locale.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

void AppendCodePoint(std::u16string& out, char32_t cp) {
    // What the reference means on the web: nothing invalid reaches the text.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // Numeric references in this range are read as Windows-1252 bytes, as browsers do. For example
    // &#150; is 0x96, which becomes the en dash U+2013.
    if (cp >= 0x80 && cp <= 0x9F) cp = velmora::rtl::Cp1252ToUnicode(uint8_t(cp));
    if (cp < 0x10000) {
        out += char16_t(cp);
    } else {
        // Splits the value into a surrogate pair. U+1F600 leaves 0xF600, whose top bits 0x3D give
        // 0xD83D and whose low ten bits 0x200 give 0xDE00. The check at the top keeps the value
        // within range for this.
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes the reference at text[pos] ('&'); on success appends it and moves pos past it.
bool DecodeReference(std::u16string_view text, size_t& pos, std::u16string& out) {
    // Works on a copy of the position, so on failure both pos and out are untouched and the caller
    // can emit the ampersand as plain text.
    size_t i = pos + 1;
    if (i < text.size() && text[i] == u'#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
        if (hex) ++i;
        const size_t digits = i;
        char32_t value = 0;
        while (i < text.size()) {
            const char16_t c = text[i];
            int d = -1;
            if (c >= u'0' && c <= u'9') d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f') d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F') d = c - u'A' + 10;
            if (d < 0) break;
            // Once the value passes the last code point it is held at 0x110000, so a very long run
            // of digits cannot wrap round to a valid character. AppendCodePoint then turns it into
            // U+FFFD.
            value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(d), 0x110000);
            ++i;
        }
        // "&#;" and "&#x;" have no digits and stay as literal text.
        if (i == digits) return false;
        // The semicolon is optional here and after a name, so "&#65 " gives "A" and keeps the
        // space.
        if (i < text.size() && text[i] == u';') ++i;
        AppendCodePoint(out, value);
        pos = i;
        return true;
    }
    std::string name;
    while (i < text.size() && IsAsciiAlnum(text[i]) && name.size() < 10) name += char(text[i++]);
    if (name.empty()) return false;
    const auto& table = EntityTable();
    auto found = table.find(name);
    if (found == table.end()) return false;
    if (i < text.size() && text[i] == u';') ++i;
    out += found->second;
    pos = i;
    return true;
}

// ---- Elements ----

enum TTag : uint8_t {
    // The order of these values matters. IsRawText, IsHidden and IsStacked test ranges, and the
    // heading level is computed as the distance from tgH1, so a new tag has to go inside the group
    // whose treatment it needs.
    tgUnknown,
    // Dropped with their content, which is read to its end tag unparsed.
    tgScript, tgStyle, tgTextarea, tgTitle, tgXmp, tgIframe, tgNoembed,
    // Dropped with their content, nested elements and all.
    tgSelect, tgButton, tgSvg, tgMath, tgObject, tgApplet, tgCanvas, tgVideo, tgAudio, tgMap,
    tgFrameset, tgTemplate, tgDatalist,
    // Empty elements that show nothing.
    tgVoid,
    tgBr, tgHr,
    // Boundaries between blocks; tgGapBlock also leaves space around itself.
    tgBlock, tgGapBlock,
    // Runs of a style.
    tgBold, tgItalic, tgUnderline, tgMono, tgLink,
    // Structure.
    tgH1, tgH2, tgH3, tgH4, tgH5, tgH6, tgPre, tgUl, tgOl, tgLi, tgDl, tgDt, tgDd, tgBlockquote,
    tgTable, tgTr, tgTd, tgTh,
    // Has to stay last: it sizes the FOpen array and closes the range of stacked tags.
    tgCount
};

// Expects a name already in lower case, as Read builds it. A name not listed, such as span, gives
// tgUnknown, which changes no state, so its content flows on as ordinary text.
TTag TagOf(const std::string& name) {
    static const auto* tags = new std::unordered_map<std::string, TTag>{
        {"script", tgScript}, {"style", tgStyle}, {"textarea", tgTextarea}, {"title", tgTitle},
        {"xmp", tgXmp}, {"iframe", tgIframe}, {"noembed", tgNoembed},
        {"plaintext", tgXmp},
        {"select", tgSelect}, {"button", tgButton}, {"svg", tgSvg}, {"math", tgMath},
        {"object", tgObject}, {"applet", tgApplet}, {"canvas", tgCanvas}, {"video", tgVideo},
        {"audio", tgAudio}, {"map", tgMap}, {"frameset", tgFrameset}, {"template", tgTemplate},
        {"datalist", tgDatalist},
        {"img", tgVoid}, {"input", tgVoid}, {"embed", tgVoid}, {"frame", tgVoid}, {"area", tgVoid},
        {"source", tgVoid}, {"track", tgVoid}, {"param", tgVoid}, {"link", tgVoid}, {"meta", tgVoid},
        {"base", tgVoid}, {"col", tgVoid}, {"wbr", tgVoid}, {"keygen", tgVoid}, {"image", tgVoid},
        {"br", tgBr}, {"hr", tgHr},
        {"div", tgBlock}, {"article", tgBlock}, {"aside", tgBlock}, {"footer", tgBlock},
        {"header", tgBlock}, {"main", tgBlock}, {"nav", tgBlock}, {"section", tgBlock},
        {"figcaption", tgBlock}, {"center", tgBlock}, {"fieldset", tgBlock}, {"legend", tgBlock},
        {"details", tgBlock}, {"summary", tgBlock}, {"body", tgBlock}, {"html", tgBlock},
        {"caption", tgBlock}, {"hgroup", tgBlock}, {"tbody", tgBlock},
        // Nothing is run and no frame is shown, so what a page offers in their place is.
        {"noscript", tgBlock}, {"noframes", tgBlock},
        // The head holds nothing shown but its text, which browsers move into the body; a head
        // left open must not hide the page.
        {"head", tgBlock},
        {"thead", tgBlock}, {"tfoot", tgBlock}, {"colgroup", tgBlock}, {"optgroup", tgBlock},
        {"p", tgGapBlock}, {"address", tgGapBlock}, {"figure", tgGapBlock}, {"form", tgGapBlock},
        {"b", tgBold}, {"strong", tgBold},
        {"i", tgItalic}, {"em", tgItalic}, {"cite", tgItalic}, {"var", tgItalic}, {"dfn", tgItalic},
        {"u", tgUnderline}, {"ins", tgUnderline},
        {"code", tgMono}, {"tt", tgMono}, {"kbd", tgMono}, {"samp", tgMono},
        {"a", tgLink},
        {"h1", tgH1}, {"h2", tgH2}, {"h3", tgH3}, {"h4", tgH4}, {"h5", tgH5}, {"h6", tgH6},
        {"pre", tgPre}, {"listing", tgPre}, {"ul", tgUl}, {"menu", tgUl}, {"dir", tgUl}, {"ol", tgOl},
        {"li", tgLi}, {"dl", tgDl}, {"dt", tgDt}, {"dd", tgDd}, {"blockquote", tgBlockquote},
        {"table", tgTable}, {"tr", tgTr}, {"td", tgTd}, {"th", tgTh},
    };
    auto found = tags->find(name);
    return found == tags->end() ? tgUnknown : found->second;
}

bool IsRawText(TTag t) { return t >= tgScript && t <= tgNoembed; }
bool IsHidden(TTag t) { return t >= tgSelect && t <= tgDatalist; }
// Elements whose end undoes something: they go on the stack of open elements.
bool IsStacked(TTag t) { return IsHidden(t) || (t >= tgBold && t < tgCount); }

// The value of an attribute in a start tag's source (after its name), entities decoded.
bool FindAttribute(std::u16string_view tag, std::string_view name, std::u16string& value) {
    // The name must be passed in lower case, since just the source side is lowered. When an
    // attribute is repeated the first one wins, because the search returns at the first match.
    size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && (IsHtmlSpace(tag[i]) || tag[i] == u'/')) ++i;
        const size_t nameStart = i;
        while (i < tag.size() && !IsHtmlSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'/') ++i;
        const std::u16string_view attr = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && IsHtmlSpace(tag[i])) ++i;
        // Stays empty for an attribute without a value, so a bare href is still reported as found,
        // with an empty value.
        std::u16string_view raw;
        if (i < tag.size() && tag[i] == u'=') {
            ++i;
            while (i < tag.size() && IsHtmlSpace(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
                const char16_t quote = tag[i++];
                // A quote that is not closed takes the rest of the tag. The position may then lie
                // one past the end, which the loop conditions accept.
                const size_t end = std::min(tag.find(quote, i), tag.size());
                raw = tag.substr(i, end - i);
                i = end + 1;
            } else {
                const size_t start = i;
                while (i < tag.size() && !IsHtmlSpace(tag[i])) ++i;
                raw = tag.substr(start, i - start);
            }
        }
        if (attr.empty()) {
            // Guarantees progress when nothing was consumed in this round; without it such a round
            // would repeat forever.
            if (i == nameStart) ++i;
            continue;
        }
        if (attr.size() == name.size() &&
            std::equal(attr.begin(), attr.end(), name.begin(), [](char16_t a, char b) { return AsciiLower(a) == char16_t(b); })) {
            value = DecodeHtmlEntities(raw);
            return true;
        }
    }
    return false;
}

// Reads leading digits after optional white space and ignores what follows, so " 7th" gives 7.
// Text without a leading digit, such as "x" or "-3", gives the fallback.
int ParseCount(const std::u16string& text, int fallback) {
    long value = 0;
    size_t i = 0;
    while (i < text.size() && IsHtmlSpace(text[i])) ++i;
    const size_t digits = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 1000000000) value = value * 10 + (text[i++] - u'0');
    return i == digits ? fallback : int(value);
}

std::u16string NumberText(long value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end()) + u".";
}

// ---- The reader ----

class TReader {
public:
    THtmlDocument Read(std::u16string_view html);

private:
    struct TList {
        bool Ordered;
        // The number the next item takes unless it carries its own value attribute.
        long Next;
        size_t StackSize;  // the stack's size with the list element on it
    };
    struct TTableState {
        // Copied into each row block of an outermost table, so consumers can tell which rows
        // belong together.
        int Id;
        // Stack size with the table element on it. Entries above this mark were opened inside the
        // table, which makes it the limit for closing rows and cells.
        size_t StackSize;
    };

    void Text(std::u16string_view text);
    void Append(std::u16string_view decoded);
    void StartBlock();
    void PutChar(char16_t c) { PutChar(c, Style()); }
    void PutChar(char16_t c, uint8_t style);
    void AddBreak();
    void ForceBreak();
    void StartTag(TTag tag, std::u16string_view attributes);
    void EndTag(TTag tag);
    void Push(TTag tag);
    void PopTo(size_t size);
    void Undo(TTag tag);
    void Boundary(bool gap);
    void FlushBlock();
    void FlushRow();
    bool InCell() const { return FRowOpen && FCellOpen; }
    // Cells of the outermost table become columns; tables inside a cell read as lines.
    bool OuterTable() const { return FTables.size() == 1; }
    // Where text goes now. InCell implies that FRow has at least one cell, because FCellOpen is
    // set right after a cell is added; keep that pairing, or back() would be called on an empty
    // list.
    THtmlRuns& Target() { return InCell() ? FRow.Cells.back() : FBlock.Runs; }
    uint8_t Style() const;
    int Indent() const;

    THtmlDocument FDoc;
    std::vector<TTag> FStack;
    // Number of open elements for each tag, kept in step with FStack by Push and PopTo. It lets
    // EndTag ignore an unmatched end tag without searching the stack.
    std::array<int, tgCount> FOpen{};
    std::vector<TList> FLists;
    std::vector<TTableState> FTables;
    std::vector<int> FHeadings;
    // Counters rather than flags, because elements nest: in <b><b>x</b>y</b> the y is still bold
    // after the first end tag.
    int FBold = 0, FItalic = 0, FUnderline = 0, FMono = 0, FLink = 0, FPre = 0, FQuote = 0, FDefinition = 0;
    // Number of open hidden elements. While it is above zero, text and other tags are ignored, so
    // entries pushed meanwhile are themselves hidden elements.
    int FHidden = 0;
    int FTableIds = 0;
    THtmlBlock FBlock;
    THtmlBlock FRow;
    bool FRowOpen = false;
    bool FCellOpen = false;
    bool FPendingSpace = false;
    uint8_t FSpaceStyle = 0;  // a collapsed space keeps the style it was written in
    // A request for space that waits for the next block. Being a flag, it merges neighbours:
    // </p><p> asks twice and yields one gap.
    bool FGap = false;
    bool FSkipNewline = false;  // the line break right after <pre> belongs to the tag
    // The item's bullet or number, held until the item's first text starts a block. In
    // <li><p>text</p> the boundary of the paragraph finds no block to flush, so the marker still
    // reaches the text.
    std::u16string FMarker;
};

// Computed from the open elements at the moment a character is written. Headings count as bold and
// preformatted text as monospace, so those elements need no counter of their own for style.
uint8_t TReader::Style() const {
    uint8_t s = 0;
    if (FBold || !FHeadings.empty()) s |= hsBold;
    if (FItalic) s |= hsItalic;
    if (FUnderline) s |= hsUnderline;
    if (FMono || FPre) s |= hsMono;
    if (FLink) s |= hsLink;
    return s;
}

int TReader::Indent() const { return int(FLists.size()) + FQuote + FDefinition; }

void TReader::Push(TTag tag) {
    FStack.push_back(tag);
    ++FOpen[tag];
}

// Closes innermost elements first. Undo relies on this order when it drops the last entry of
// FHeadings, FLists or FTables without checking which element it belonged to.
void TReader::PopTo(size_t size) {
    while (FStack.size() > size) {
        const TTag tag = FStack.back();
        FStack.pop_back();
        --FOpen[tag];
        Undo(tag);
    }
}

// The mirror of StartTag: whatever a stacked tag raises or pushes there has to be lowered or
// popped here, or the style or indent would stick for the rest of the document.
void TReader::Undo(TTag tag) {
    if (IsHidden(tag)) {
        --FHidden;
        return;
    }
    switch (tag) {
        case tgBold: --FBold; break;
        case tgItalic: --FItalic; break;
        case tgUnderline: --FUnderline; break;
        case tgMono: --FMono; break;
        case tgLink: --FLink; break;
        case tgH1: case tgH2: case tgH3: case tgH4: case tgH5: case tgH6:
            FHeadings.pop_back();
            Boundary(true);
            break;
        case tgPre:
            --FPre;
            Boundary(true);
            break;
        case tgUl:
        case tgOl:
            // Popped before the test, so just the end of the outermost list asks for a gap and
            // nested lists stay tight against their parent item.
            FLists.pop_back();
            Boundary(FLists.empty());
            break;
        case tgDl: Boundary(true); break;
        case tgDd:
            --FDefinition;
            Boundary(false);
            break;
        case tgBlockquote:
            --FQuote;
            Boundary(true);
            break;
        case tgLi:
        case tgDt: Boundary(false); break;
        case tgTable:
            // This test and the row flush need the table still on FTables, since OuterTable looks
            // at its size; that is why the entry is popped last.
            if (OuterTable()) {
                FlushRow();
                FGap = true;
            } else if (InCell()) {
                ForceBreak();
            }
            FTables.pop_back();
            break;
        case tgTr:
            if (OuterTable()) FlushRow();
            else if (InCell()) ForceBreak();
            break;
        case tgTh: --FBold; [[fallthrough]];
        case tgTd:
            // The row stays open with no current cell. White space before the next cell is then
            // dropped by Append.
            if (OuterTable()) FCellOpen = false;
            break;
        default: break;
    }
}

// The end of a block and the start of the next: inside a cell, a line break.
void TReader::Boundary(bool gap) {
    // While a row is open there is no block to end. Within a cell the boundary becomes a line
    // break, and between cells it has no effect.
    if (FRowOpen) {
        if (FCellOpen) ForceBreak();
        return;
    }
    FlushBlock();
    if (gap) FGap = true;
}

// Adds a break when the line has content, so several boundaries in a row make one break and a cell
// does not begin with an empty line. AddBreak, used for <br>, has no such test and can produce
// blank lines.
void TReader::ForceBreak() {
    THtmlRuns& runs = Target();
    if (runs.empty() || runs.back().Break) return;
    runs.push_back(THtmlRun{u"", 0, true});
    FPendingSpace = false;
}

// A block without runs is not emitted, so empty elements leave nothing behind. Clearing the
// pending space here drops trailing white space and keeps it out of the next block.
void TReader::FlushBlock() {
    if (!FBlock.Runs.empty()) FDoc.Blocks.push_back(std::move(FBlock));
    FBlock = THtmlBlock{};
    FPendingSpace = false;
}

void TReader::FlushRow() {
    if (!FRowOpen) return;
    FRowOpen = false;
    FCellOpen = false;
    FPendingSpace = false;
    // A row is dropped when its cells are all empty. If one cell has content, the empty ones are
    // kept with it, so the columns still line up with other rows.
    bool any = false;
    for (THtmlRuns& cell : FRow.Cells) {
        while (!cell.empty() && cell.back().Break) cell.pop_back();
        any = any || !cell.empty();
    }
    if (any) FDoc.Blocks.push_back(std::move(FRow));
    FRow = THtmlBlock{};
}

// The block's first text or break fixes what the block is.
void TReader::StartBlock() {
    // Once a block has a run its properties are settled, and later calls return here. Cells take
    // none of this, because their row received its indent and gap when it was opened.
    if (InCell() || !FBlock.Runs.empty()) return;
    FBlock.Heading = FHeadings.empty() ? 0 : FHeadings.back();
    FBlock.Indent = Indent();
    FBlock.Pre = FPre > 0;
    FBlock.Marker = std::move(FMarker);
    FMarker.clear();
    // The gap is consumed by the block that uses it, so the block after it does not inherit the
    // space.
    FBlock.Gap = FGap;
    FGap = false;
}

void TReader::AddBreak() {
    StartBlock();
    Target().push_back(THtmlRun{u"", 0, true});
    FPendingSpace = false;
}

void TReader::PutChar(char16_t c, uint8_t style) {
    StartBlock();
    THtmlRuns& runs = Target();
    // Starts a new run on a style change or after a break; otherwise the character joins the last
    // run, so plain text stays one run.
    if (runs.empty() || runs.back().Break || runs.back().Style != style) runs.push_back(THtmlRun{u"", style, false});
    runs.back().Text += c;
}

void TReader::Append(std::u16string_view text) {
    if (FHidden) return;
    if (FTables.size() && !FRowOpen) {
        // Text between a table's rows: white space is layout, anything else stands before the table.
        if (std::all_of(text.begin(), text.end(), IsHtmlSpace)) return;
    } else if (FRowOpen && !FCellOpen) {
        if (std::all_of(text.begin(), text.end(), IsHtmlSpace)) return;
        // Text placed directly in a row gets a cell of its own. No element is pushed for it, so a
        // following <td> simply adds the next cell.
        FRow.Cells.emplace_back();
        FCellOpen = true;
        FPendingSpace = false;
    }
    // Preformatted text keeps its spaces and line breaks outside tables. Inside a cell it takes
    // the collapsing path below.
    if (FPre && !InCell()) {
        for (char16_t c : text) {
            if (FSkipNewline) {
                FSkipNewline = false;
                if (c == u'\n') continue;
            }
            if (c == u'\r') continue;
            if (c == u'\n') {
                AddBreak();
            } else if (c == u'\t') {
                // A tab becomes four spaces whatever the column, not a jump to a tab stop.
                PutChar(u' ');
                PutChar(u' ');
                PutChar(u' ');
                PutChar(u' ');
            } else {
                PutChar(c);
            }
        }
        return;
    }
    for (char16_t c : text) {
        if (IsHtmlSpace(c)) {
            // White space is noted, not written, and ignored at the start of a block or line. The
            // space is written when a visible character follows. In "a <b> b</b>" the first space
            // is recorded as plain, the second is ignored, and the output is "a " plain and "b"
            // bold.
            const THtmlRuns& runs = Target();
            if (!runs.empty() && !runs.back().Break && !FPendingSpace) {
                FPendingSpace = true;
                FSpaceStyle = Style();
            }
            continue;
        }
        if (FPendingSpace) {
            FPendingSpace = false;
            PutChar(u' ', FSpaceStyle);
        }
        PutChar(c);
    }
}

// References are decoded after tags have been split off, so "&lt;b&gt;" shows as text and is not
// read as a tag. Decoding before Append also means that "&#32;" collapses like a typed space.
void TReader::Text(std::u16string_view text) {
    if (FHidden || text.empty()) return;
    if (text.find(u'&') == std::u16string_view::npos) {
        Append(text);
        return;
    }
    Append(DecodeHtmlEntities(text));
}

void TReader::StartTag(TTag tag, std::u16string_view attributes) {
    if (IsHidden(tag)) {
        // Nested hidden elements are stacked as well, so an inner end tag does not reveal the rest
        // of the outer one.
        Push(tag);
        ++FHidden;
        return;
    }
    if (FHidden) return;
    switch (tag) {
        case tgUnknown:
        case tgVoid: return;
        case tgBr:
            // Between two cells there is no target for a break. Without this test it would land in
            // the ordinary block, outside the row.
            if (FRowOpen && !FCellOpen) return;
            AddBreak();
            return;
        case tgHr:
            if (FRowOpen) {
                if (FCellOpen) ForceBreak();
                return;
            }
            FlushBlock();
            // A rule bypasses StartBlock, so it takes the indent and the waiting gap here, then
            // asks for a gap after itself.
            FDoc.Blocks.push_back(THtmlBlock{THtmlBlockKind::Rule, 0, Indent(), u"", false, FGap, 0, {}, {}});
            FGap = true;
            return;
        case tgBlock: Boundary(false); return;
        case tgGapBlock: Boundary(true); return;
        case tgBold: ++FBold; break;
        case tgItalic: ++FItalic; break;
        case tgUnderline: ++FUnderline; break;
        case tgMono: ++FMono; break;
        case tgLink: {
            std::u16string href;
            // An anchor without href is just a target for jumps, so it is neither styled nor
            // stacked.
            if (FindAttribute(attributes, "href", href)) {
                ++FLink;
                break;
            }
            return;
        }
        case tgH1: case tgH2: case tgH3: case tgH4: case tgH5: case tgH6:
            Boundary(true);
            FHeadings.push_back(tag - tgH1 + 1);
            break;
        case tgPre:
            Boundary(true);
            ++FPre;
            FSkipNewline = true;
            break;
        case tgUl:
        case tgOl: {
            Boundary(FLists.empty());
            long start = 1;
            std::u16string value;
            if (tag == tgOl && FindAttribute(attributes, "start", value)) start = ParseCount(value, 1);
            // Pushed before the list entry is made, so StackSize counts the list element. Popping
            // to that size closes the items and leaves the list open.
            Push(tag);
            FLists.push_back(TList{tag == tgOl, start, FStack.size()});
            return;
        }
        case tgLi: {
            // Tells whether the innermost list was opened inside the innermost table. In
            // <ul><li><table><tr><td><li> the list has size 1 and the table 3, so the previous
            // item is not closed, which would tear down the table around it.
            const bool listIsInner = !FLists.empty() && (FTables.empty() || FLists.back().StackSize > FTables.back().StackSize);
            // Closes the previous item when its end tag was left out, together with anything still
            // open in it.
            if (listIsInner) PopTo(FLists.back().StackSize);
            Boundary(false);
            std::u16string marker = u"\u2022";
            if (!FLists.empty()) {
                TList& list = FLists.back();
                std::u16string value;
                // The value also sets the count for later items: value="5" shows "5." and the next
                // item gets "6.".
                if (list.Ordered && FindAttribute(attributes, "value", value)) list.Next = ParseCount(value, list.Next);
                static const char16_t* const bullets[] = {u"\u2022", u"\u25E6", u"\u25AA"};
                // The bullet shape follows the nesting depth, ordered lists included, and starts
                // over at the fourth level.
                marker = list.Ordered ? NumberText(list.Next++) : bullets[(FLists.size() - 1) % 3];
            }
            if (InCell()) {
                // A cell has no marker field, so the marker is written into its text, followed by
                // one space.
                for (char16_t c : marker + u" ") PutChar(c);
                FPendingSpace = false;
            } else {
                FMarker = std::move(marker);
            }
            break;
        }
        case tgDl: Boundary(true); break;
        case tgDt: Boundary(false); break;
        case tgDd:
            Boundary(false);
            ++FDefinition;
            break;
        case tgBlockquote:
            Boundary(true);
            ++FQuote;
            break;
        case tgTable:
            if (FTables.empty()) {
                FlushBlock();
                FGap = true;
            } else if (InCell()) {
                ForceBreak();
            }
            Push(tag);
            // Nested tables use up ids too, so ids on row blocks are distinct for each outermost
            // table but may skip numbers.
            FTables.push_back(TTableState{++FTableIds, FStack.size()});
            return;
        case tgTr:
            if (FTables.empty()) return;
            if (OuterTable()) {
                // Closes a row whose end tag was left out, along with its cells and whatever they
                // hold. Undo then flushes that row before the new one is set up.
                PopTo(FTables.back().StackSize);
                FlushRow();
                // Emits text found between rows before this row is added, which keeps the blocks
                // in order.
                FlushBlock();
                FRow = THtmlBlock{};
                FRow.Kind = THtmlBlockKind::Row;
                FRow.Table = FTables.back().Id;
                FRow.Indent = Indent();
                FRow.Gap = FGap;
                FGap = false;
                FRowOpen = true;
            } else if (InCell()) {
                ForceBreak();
            }
            break;
        case tgTd:
        case tgTh:
            if (FTables.empty()) return;
            if (OuterTable()) {
                // A cell ends the cell before it; a cell outside a row starts one.
                size_t rowSize = FTables.back().StackSize;
                for (size_t i = FStack.size(); i > rowSize; --i)
                    if (FStack[i - 1] == tgTr) {
                        rowSize = i;
                        break;
                    }
                PopTo(rowSize);
                // The recursive call opens the row and pushes its element just as a written <tr>
                // would, so a later </tr> finds it.
                if (!FRowOpen) StartTag(tgTr, {});
                FRow.Cells.emplace_back();
                FCellOpen = true;
                FPendingSpace = false;
            } else if (InCell() && !Target().empty() && !Target().back().Break) {
                // A nested table's cells run together on one line of the outer cell. This puts a
                // plain space between them, but not at the start of a line.
                FPendingSpace = true;
                FSpaceStyle = 0;
            }
            if (tag == tgTh) ++FBold;
            break;
        default: break;
    }
    // Cases that were ignored or did their own push have returned before this point, so a tag is
    // not stacked twice.
    if (IsStacked(tag)) Push(tag);
}

void TReader::EndTag(TTag tag) {
    // Inside hidden content just the ends of hidden elements matter, since no other element was
    // stacked there.
    if (FHidden && !IsHidden(tag)) return;
    switch (tag) {
        case tgBr:
            // </br> counts as <br>, as browsers read it.
            StartTag(tgBr, {});
            return;
        case tgBlock: Boundary(false); return;
        case tgGapBlock: Boundary(true); return;
        default: break;
    }
    if (!IsStacked(tag) || FOpen[tag] == 0) return;
    // Closing a cell or row never reaches out of its table.
    size_t floor = 0;
    // For </td> in a nested table whose cell is already closed, the search stops at the nested
    // table, so the outer cell stays open.
    if ((tag == tgTd || tag == tgTh || tag == tgTr) && !FTables.empty()) floor = FTables.back().StackSize;
    // Finds the nearest matching element and closes everything above it too. In <b><i>x</b>y</i>
    // the </b> ends both styles, and the later </i> finds no open element and is ignored.
    for (size_t i = FStack.size(); i > floor; --i)
        if (FStack[i - 1] == tag) {
            PopTo(i - 1);
            return;
        }
}

// Each round takes the text up to the next "<" and then one piece of markup, and moves i forward
// by at least one character. The members carry state from start to end, so a reader serves one
// document.
THtmlDocument TReader::Read(std::u16string_view html) {
    const size_t n = html.size();
    size_t i = 0;
    while (i < n) {
        const size_t lt = html.find(u'<', i);
        if (lt == std::u16string_view::npos) {
            Text(html.substr(i));
            break;
        }
        Text(html.substr(i, lt - i));
        i = lt;
        // Tested before the general "<!" case, because a comment may contain ">": in "<!-- a > b
        // -->" the other rule would stop too early and show the rest.
        if (html.compare(i, 4, u"<!--") == 0) {
            const size_t end = html.find(u"-->", i + 4);
            i = end == std::u16string_view::npos ? n : end + 3;
            continue;
        }
        if (i + 1 < n && (html[i + 1] == u'!' || html[i + 1] == u'?')) {
            const size_t end = html.find(u'>', i);
            i = end == std::u16string_view::npos ? n : end + 1;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == u'/';
        const size_t nameStart = i + (closing ? 2 : 1);
        if (nameStart >= n || !IsAsciiAlpha(html[nameStart])) {
            if (closing) {  // "</ >" and the like: a bogus comment
                const size_t end = html.find(u'>', i);
                i = end == std::u16string_view::npos ? n : end + 1;
            } else {
                // A "<" that no letter follows is text, so "a < b" keeps its sign.
                Text(u"<");
                ++i;
            }
            continue;
        }
        size_t j = nameStart;
        std::string name;
        while (j < n && !IsHtmlSpace(html[j]) && html[j] != u'/' && html[j] != u'>') {
            // Names are cut at 16 characters, longer than any in TagOf, so a cut name cannot match
            // by accident. A character outside ASCII becomes "?", which matches nothing either.
            if (name.size() < 16) name += char(AsciiLower(html[j]) < 0x80 ? AsciiLower(html[j]) : '?');
            ++j;
        }
        // The tag ends at the first '>' outside a quoted value.
        const size_t attrStart = j;
        char16_t quote = 0;
        // A quote opens a value just when it follows "=", with or without white space. In
        // title="a>b" the inner ">" is skipped, while a stray apostrophe elsewhere in the tag does
        // not swallow the text after it.
        bool afterEquals = false;
        while (j < n && (quote || html[j] != u'>')) {
            const char16_t c = html[j];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == u'=') {
                afterEquals = true;
            } else if ((c == u'"' || c == u'\'') && afterEquals) {
                quote = c;
                afterEquals = false;
            } else if (!IsHtmlSpace(c)) {
                afterEquals = false;
            }
            ++j;
        }
        if (j >= n) break;  // an unfinished tag at the end shows nothing
        const std::u16string_view attributes = html.substr(attrStart, j - attrStart);
        i = j + 1;
        const TTag tag = TagOf(name);
        if (closing) {
            EndTag(tag);
            continue;
        }
        if (IsRawText(tag)) {
            // The content runs to the matching end tag, whatever it holds.
            size_t end = i;
            for (;;) {
                end = html.find(u"</", end);
                if (end == std::u16string_view::npos) break;
                size_t k = 0;
                while (k < name.size() && end + 2 + k < n && AsciiLower(html[end + 2 + k]) == char16_t(name[k])) ++k;
                // The name must end here as well, so "</scripts" does not close a script. The
                // comparison uses the name as written and not the tag, because plaintext and xmp
                // share one tag value.
                if (k == name.size() && (end + 2 + k >= n || !IsAsciiAlnum(html[end + 2 + k]))) break;
                end += 2;
            }
            const size_t contentEnd = end == std::u16string_view::npos ? n : end;
            // The first title with visible text wins. White space is collapsed and trimmed, so "
            // A \n B " becomes "A B": a space is added just before a later visible character.
            if (tag == tgTitle && FDoc.Title.empty()) {
                const std::u16string title = DecodeHtmlEntities(html.substr(i, contentEnd - i));
                bool space = false;
                for (char16_t c : title) {
                    if (IsHtmlSpace(c)) {
                        space = !FDoc.Title.empty();
                        continue;
                    }
                    if (space) FDoc.Title += u' ';
                    space = false;
                    FDoc.Title += c;
                }
            }
            if (end == std::u16string_view::npos) {
                // Raw content that is not closed hides the rest of the document.
                i = n;
            } else {
                const size_t close = html.find(u'>', end);
                i = close == std::u16string_view::npos ? n : close + 1;
            }
            continue;
        }
        StartTag(tag, attributes);
    }
    // Input can end with a row or a block still open; without these two calls its last content
    // would be lost.
    FlushRow();
    FlushBlock();
    // The explicit move is needed because a member is not moved implicitly on return; without it
    // the whole document would be copied.
    return std::move(FDoc);
}

// Strict check used to choose an encoding. Empty input counts as valid.
bool ValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        // The smallest code point that needs this many bytes. A smaller one is an overlong form
        // and is rejected, as with C0 80, which decodes to 0.
        uint32_t min = 0;
        if ((b & 0xE0) == 0xC0) more = 1, min = 0x80;
        else if ((b & 0xF0) == 0xE0) more = 2, min = 0x800;
        else if ((b & 0xF8) == 0xF0) more = 3, min = 0x10000;
        else return false;
        // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0x0F, leaving 2, and
        // the two following bytes bring the value to 0x20AC.
        uint32_t cp = b & (0x3F >> more);
        // A sequence cut off by the end of the input makes the text invalid and prevents reading
        // past it.
        if (i + size_t(more) >= n) return false;
        for (int k = 1; k <= more; ++k) {
            const uint8_t c = uint8_t(bytes[i + size_t(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += size_t(more) + 1;
    }
    return true;
}

}  // namespace

std::u16string DecodeHtmlEntities(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find(u'&', i);
        if (amp == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        i = amp;
        // The position is already past a decoded reference, so its result is not scanned again:
        // "&amp;lt;" gives "&lt;" and not "<". When nothing was decoded, as in "AT&T", the
        // ampersand is kept.
        if (!DecodeReference(text, i, out)) {
            out += u'&';
            ++i;
        }
    }
    return out;
}

THtmlDocument ParseHtml(std::u16string_view html) { return TReader().Read(html); }

std::u16string DecodeHtmlBytes(std::string_view bytes) {
    auto utf16 = [&](size_t from, bool bigEndian) {
        std::u16string out;
        out.reserve((bytes.size() - from) / 2);
        // Takes whole pairs, so an odd last byte is dropped.
        for (size_t i = from; i + 1 < bytes.size(); i += 2) {
            const uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
            out += bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        }
        return out;
    };
    // A byte order mark decides before any guess and is removed from the text.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return velmora::rtl::Utf8ToUtf16(bytes.substr(3));
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return utf16(2, false);
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return utf16(2, true);
    // Text in a single-byte encoding rarely passes this check once it has accented letters. "caf"
    // followed by the byte E9 fails, since E9 announces two more bytes, so it is read as
    // Windows-1252 and gives "café".
    if (ValidUtf8(bytes)) return velmora::rtl::Utf8ToUtf16(bytes);
    std::u16string out;
    out.reserve(bytes.size());
    for (char b : bytes) AppendCodePoint(out, velmora::rtl::Cp1252ToUnicode(uint8_t(b)));
    return out;
}

std::string DescribeHtml(const THtmlDocument& document) {
    auto runs = [](const THtmlRuns& list) {
        std::u16string out;
        for (const THtmlRun& r : list) {
            if (r.Break) {
                // Writes a backslash and an n, not a real line break, so each block stays on one
                // line of the output.
                out += u"\\n";
                continue;
            }
            std::u16string open, close;
            auto wrap = [&](uint8_t bit, const char16_t* mark) {
                if (!(r.Style & bit)) return;
                open += mark;
                close.insert(0, mark);
            };
            wrap(hsLink, u"[");
            wrap(hsBold, u"*");
            wrap(hsItalic, u"/");
            wrap(hsUnderline, u"_");
            wrap(hsMono, u"`");
            // The link mark is wrapped first, so its closing copy is last in the string and can be
            // swapped for the bracket, giving [*x*] for a bold link.
            if (r.Style & hsLink) close.back() = u']';
            out += open + r.Text + close;
        }
        return out;
    };
    std::u16string out;
    for (const THtmlBlock& b : document.Blocks) {
        // The separator comes before a block, so a gap on the first block adds nothing and the
        // output has no trailing line break.
        if (!out.empty()) out += b.Gap ? u"\n\n" : u"\n";
        out += std::u16string(size_t(b.Indent) * 2, u' ');
        // Needs a level of one digit; the reader produces 1 to 6. A second-level heading reads "#2
        // *Title*", with stars because headings are bold.
        if (b.Heading) out += u"#" + std::u16string(1, char16_t(u'0' + b.Heading)) + u" ";
        if (!b.Marker.empty()) out += b.Marker + u" ";
        switch (b.Kind) {
            case THtmlBlockKind::Rule: out += u"----"; break;
            case THtmlBlockKind::Text: out += runs(b.Runs); break;
            case THtmlBlockKind::Row:
                for (size_t c = 0; c < b.Cells.size(); ++c) out += (c ? u" | " : u"") + runs(b.Cells[c]);
                break;
        }
    }
    return velmora::rtl::Utf16ToUtf8(out);
}

}  // namespace velmora::web
