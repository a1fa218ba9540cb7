#include "rtl/XmlParsers.h"

#include "platform/rtl/AtomicPeak.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/EscapedText.h"
#include "platform/rtl/Unicode.h"

#include <expat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace velmora {

namespace {

bool IsXMLChar(uint32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// The character a reference between "&" and ";" names; -1 for none.
int64_t ReferencedChar(std::string_view name) {
    if (name == "amp") return '&';
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "apos") return '\'';
    if (name == "quot") return '"';
    if (name.size() < 2 || name[0] != '#') return -1;
    const bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return -1;
    uint32_t code = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        code = code * (hex ? 16 : 10) + uint32_t(d);
    }
    return IsXMLChar(code) ? int64_t(code) : -1;
}

TDebugOutputSink& DebugSink() {
    static TDebugOutputSink sink;
    return sink;
}

void SendPiece(std::string_view piece) {
    if (DebugSink()) DebugSink()(piece);
}

}  // namespace

std::string UnescapeXMLText(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            result.append(text.substr(i));
            break;
        }
        result.append(text.substr(i, amp - i));
        const size_t semi = text.find(';', amp + 1);
        const int64_t code =
            semi == std::string_view::npos || semi - amp > 12 ? -1 : ReferencedChar(text.substr(amp + 1, semi - amp - 1));
        if (code < 0) {
            result += '&';
            i = amp + 1;
        } else {
            rtl::AppendUtf8(result, char32_t(code));
            i = semi + 1;
        }
    }
    return result;
}

std::string UnquoteText(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

std::string SectionBodyText(std::string_view body) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(body.substr(start));
            break;
        }
        lines.push_back(body.substr(start, end - start));
        start = end + (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n' ? 2 : 1);
    }
    if (body.empty()) return {};
    auto white = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t indent = 0;
    while (indent < lines[0].size() && white(lines[0][indent])) ++indent;
    if (std::all_of(lines.back().begin(), lines.back().end(), white)) lines.pop_back();
    std::string text;
    for (std::string_view line : lines) {
        if (line.size() >= indent && std::all_of(line.begin(), line.begin() + std::ptrdiff_t(indent), white))
            line.remove_prefix(indent);
        text += line;
        text += "\r\n";
    }
    return text;
}

TDebugOutputSink SetDebugOutputSink(TDebugOutputSink sink) {
    TDebugOutputSink old = std::move(DebugSink());
    DebugSink() = std::move(sink);
    return old;
}

void DebugOutput(std::string_view text) {
    constexpr size_t PieceSize = 200;
    size_t start = 0;
    do {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        do {
            if (line.size() <= PieceSize) {
                SendPiece(line);
                break;
            }
            size_t cut = line.substr(0, PieceSize).rfind(' ');
            cut = cut == std::string_view::npos ? PieceSize : cut + 1;
            SendPiece(line.substr(0, cut));
            line.remove_prefix(cut);
        } while (!line.empty());
        if (end >= text.size()) break;
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    } while (start < text.size());
}

// --- ParseXMLText over expat ---

namespace {

// One open element while parsing: its text gathers in Segment until the next node shows
// whether it is the element's whole content or stands between children.
struct TOpenElement {
    TXMLElement* Element;
    std::string Segment;
    bool HasChildren = false;
    bool HasText = false;  // other than white space, told to the reader
};

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsBlank(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlankChar); }

// Text between children counts only when it is more than blanks (the indentation of the
// file); an element without children keeps its text whole.
void FlushSegment(TOpenElement& open) {
    if (!IsBlank(open.Segment)) open.Element->AppendText(open.Segment);
    open.Segment.clear();
}

// A section's body as the writer lays it out: the line break after the opening marker is
// part of the layout, not of the text.
std::string SectionText(std::string_view body) {
    if (body.starts_with("\n")) body.remove_prefix(1);
    return SectionBodyText(body);
}

bool SameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

bool IsWindows1252Name(std::string_view name) {
    return SameAscii(name, "windows-1252") || SameAscii(name, "cp1252") || SameAscii(name, "x-cp1252");
}

// The encoding the XML declaration the text opens with names; empty for none. A declaration that
// is not well formed is left to expat to refuse.
std::string_view DeclaredEncoding(std::string_view text) {
    constexpr std::string_view Open = "<?xml";
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (!text.starts_with(Open) || text.size() <= Open.size() || !blank(text[Open.size()])) return {};
    const std::string_view declaration = text.substr(0, text.find("?>"));
    size_t at = declaration.find("encoding", Open.size());
    if (at == std::string_view::npos) return {};
    at += std::string_view("encoding").size();
    auto skipBlanks = [&] {
        while (at < declaration.size() && blank(declaration[at])) ++at;
    };
    skipBlanks();
    if (at >= declaration.size() || declaration[at] != '=') return {};
    ++at;
    skipBlanks();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
    const size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos) return {};
    return declaration.substr(at + 1, end - at - 1);
}

bool DeclaresWindows1252(std::string_view text) { return IsWindows1252Name(DeclaredEncoding(text)); }

int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!IsWindows1252Name(name)) return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) info->map[b] = int(rtl::Cp1252ToUnicode(static_cast<unsigned char>(b)));
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

bool IsControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Whether any byte is below 0x20 other than tab, line feed and carriage return; eight bytes at
// a time, since the answer is nearly always no.
bool HasControl(std::string_view text) {
    constexpr uint64_t Ones = 0x0101010101010101ULL;
    constexpr uint64_t Highs = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // A byte below 0x20 sets its high bit in (word - 0x20 each) & ~word.
        if (((word - Ones * 0x20) & ~word & Highs) == 0) continue;
        for (size_t j = i; j < i + 8; ++j) {
            if (IsControl(static_cast<unsigned char>(text[j]))) return true;
        }
    }
    for (; i < text.size(); ++i) {
        if (IsControl(static_cast<unsigned char>(text[i]))) return true;
    }
    return false;
}

// Whether a text is UTF-16 (a byte-order mark, or a NUL among its first two bytes): its bytes are
// handed to the parser as they are.
bool IsWideText(std::string_view text) {
    return text.size() >= 2 && ((text[0] == '\xFE' && text[1] == '\xFF') || (text[0] == '\xFF' && text[1] == '\xFE') ||
                                text[0] == '\0' || text[1] == '\0');
}

// Whether a UTF-16 text (IsWideText) is big-endian.
bool IsBigEndianText(std::string_view text) { return text[0] == '\xFE' || text[0] == '\0'; }

// Whether the unit of a UTF-16 text at byte At is a leading surrogate without its trailing one.
// Expat takes such a unit with whatever unit follows as one character beyond U+FFFF: a lone one
// before "b" read as U+10062, the "b" gone.
bool IsLoneLeadingSurrogate(std::string_view text, bool bigEndian, size_t at) {
    const auto unit = [&](size_t i) {
        const auto first = static_cast<unsigned char>(text[i]), second = static_cast<unsigned char>(text[i + 1]);
        return bigEndian ? first << 8 | second : second << 8 | first;
    };
    if (at + 1 >= text.size() || (unit(at) & 0xFC00) != 0xD800) return false;
    return at + 3 >= text.size() || (unit(at + 2) & 0xFC00) != 0xDC00;
}

// Whether the bytes From..From+Count of a UTF-16 text touch a lone leading surrogate.
bool TouchesLoneSurrogate(std::string_view text, bool bigEndian, size_t from, size_t count) {
    for (size_t at = from & ~size_t(1); at < from + count; at += 2)
        if (IsLoneLeadingSurrogate(text, bigEndian, at)) return true;
    return false;
}

// The bytes From..From+Count of a UTF-16 text appended to Out, each lone leading surrogate as
// U+FFFF, which expat refuses where it stands as it refuses any character XML cannot hold.
void AppendWithoutLoneSurrogates(std::string_view text, bool bigEndian, size_t from, size_t count, std::string& out) {
    for (size_t at = from; at < from + count; ++at)
        out += IsLoneLeadingSurrogate(text, bigEndian, at & ~size_t(1)) ? '\xFF' : text[at];
}

// Text less the control characters XML cannot hold, appended to Out.
void AppendWithoutControls(std::string_view text, std::string& out) {
    for (const char c : text)
        if (!IsControl(static_cast<unsigned char>(c))) out += c;
}

// The line ends in Text as XML counts them: a line feed, a carriage return, and the two together
// as one. AfterCR tells whether the byte before Text was a carriage return, and is left telling
// whether Text's last byte is one, so that a text may be counted in parts.
size_t CountLineEnds(std::string_view text, bool& afterCR) {
    if (text.empty()) return 0;
    size_t ends = size_t(std::count(text.begin(), text.end(), '\n'));
    if (afterCR && text.front() == '\n') --ends;
    for (size_t cr = text.find('\r'); cr != std::string_view::npos; cr = text.find('\r', cr + 1))
        if (cr + 1 == text.size() || text[cr + 1] != '\n') ++ends;
    afterCR = text.back() == '\r';
    return ends;
}

// The line ends of a text in order, asked from starts that never go back: the next LF and the next
// CR are each found by a scan of the bytes for that one byte, resumed only once passed. Linear in
// the text, and fast on a line of megabytes (a long attribute's), where a search for either end at
// every byte cost about what parsing the whole text costs.
class TLineEnds {
public:
    explicit TLineEnds(std::string_view text) : FText(text) {}
    // The first CR or LF at or after Start; npos when there is none.
    size_t From(size_t start) {
        if (!FSearched || (FLf != std::string_view::npos && FLf < start)) FLf = FText.find('\n', start);
        if (!FSearched || (FCr != std::string_view::npos && FCr < start)) FCr = FText.find('\r', start);
        FSearched = true;
        return std::min(FLf, FCr);
    }

private:
    std::string_view FText;
    size_t FLf = 0, FCr = 0;
    bool FSearched = false;
};

// Where the line after the line end at At begins.
size_t AfterLineEnd(std::string_view text, size_t at) {
    return at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}

// Whether Text is UTF-8 throughout.
bool IsUtf8(std::string_view text) {
    for (size_t at = rtl::AsciiPrefixLength(text); at < text.size();) {
        const size_t start = at;
        if (rtl::DecodeUtf8(text, at) == 0xFFFD && text.compare(start, 3, "\xEF\xBF\xBD") != 0) return false;
    }
    return true;
}

// A part cut out of a UTF-8 line less the pieces of characters at its ends.
void DropCutCharacters(std::string& part) {
    auto continues = [&](size_t at) { return (static_cast<unsigned char>(part[at]) & 0xC0) == 0x80; };
    size_t lead = 0;
    while (lead < 3 && lead < part.size() && continues(lead)) ++lead;
    part.erase(0, lead);
    size_t at = part.size(), following = 0;
    while (at > 0 && following < 3 && continues(at - 1)) --at, ++following;
    if (at == 0) return;
    const auto first = static_cast<unsigned char>(part[at - 1]);
    if (first >= 0xC0 && size_t(first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1) > following) part.resize(at - 1);
}

// The line the parser stopped in (less the control characters it was not handed), shortened
// around the column for long lines, as UTF-8: converted from the encoding its declaration names
// (windows-1252, ISO-8859-1), else its bytes as they stand.
// TextHasControls is what the reader found of the whole text: a text without them is not scanned
// again, however long the line.
std::string LineAt(std::string_view text, bool textHasControls, bool windows1252, int line, int column) {
    size_t start = 0;
    TLineEnds ends(text);
    for (int n = 1; n < line && start < text.size(); ++n) {
        const size_t end = ends.From(start);
        if (end == std::string_view::npos) return {};
        start = AfterLineEnd(text, end);
    }
    size_t end = ends.From(start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view whole = text.substr(start, end - start);
    const bool lessControls = textHasControls && HasControl(whole);
    // The line's length less its controls; only the part shown of it is copied.
    const size_t length = lessControls ? size_t(std::count_if(whole.begin(), whole.end(), [](char c) {
                                             return !IsControl(static_cast<unsigned char>(c));
                                         }))
                                       : whole.size();
    constexpr size_t Around = 100;
    size_t from = 0, count = length;
    if (length > 2 * Around) {
        // The parser counts the column in characters: in a line of other than windows-1252, the
        // bytes of the characters before it.
        size_t at = size_t(std::max(0, column - int(Around)));
        if (!windows1252) {
            size_t characters = 0, index = 0;
            for (const char c : whole) {
                if (lessControls && IsControl(static_cast<unsigned char>(c))) continue;
                if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && characters++ == at) break;
                ++index;
            }
            at = index;
        }
        from = std::min(at, length);
        count = std::min(2 * Around, length - from);
    }
    std::string shown;
    if (!lessControls) {
        shown = whole.substr(from, count);
    } else {
        size_t index = 0;
        for (const char c : whole) {
            if (IsControl(static_cast<unsigned char>(c))) continue;
            if (index >= from && index < from + count) shown += c;
            ++index;
        }
    }
    if (windows1252) return rtl::Cp1252ToUtf8(shown);
    // The line in the text's own encoding: ISO-8859-1 byte by byte, any other as UTF-8, where a
    // byte that is no character (the fault, often) shows as U+FFFD and the rest as it stands.
    std::string utf8;
    if (SameAscii(DeclaredEncoding(text.substr(0, std::min<size_t>(text.size(), 1024))), "ISO-8859-1")) {
        for (const char c : shown) rtl::AppendUtf8(utf8, char32_t(static_cast<unsigned char>(c)));
        return utf8;
    }
    if (count < length) DropCutCharacters(shown);
    if (IsUtf8(shown)) return shown;
    for (size_t at = 0; at < shown.size();) {
        const size_t start = at;
        const char32_t c = rtl::DecodeUtf8(shown, at);
        if (c == 0xFFFD && shown.compare(start, 3, "\xEF\xBF\xBD") != 0) at = start + 1;
        rtl::AppendUtf8(utf8, c);
    }
    return utf8;
}

// A UTF-16 text (IsWideText) as UTF-8, less its byte-order mark: its lines shown as the lines of
// any other text are.
std::string WideTextAsUtf8(std::string_view text) {
    const bool marked = (text[0] == '\xFE' && text[1] == '\xFF') || (text[0] == '\xFF' && text[1] == '\xFE');
    const bool bigEndian = IsBigEndianText(text);
    std::u16string units;
    units.reserve(text.size() / 2);
    for (size_t i = marked ? 2 : 0; i + 1 < text.size(); i += 2) {
        const auto first = static_cast<unsigned char>(text[i]), second = static_cast<unsigned char>(text[i + 1]);
        units += char16_t(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return rtl::Utf16ToUtf8(units);
}

// Raises the error of a text at a line, showing that line. Windows1252: its declaration said so.
[[noreturn]] void RaiseParseError(std::string_view text, bool textHasControls, bool windows1252,
                                  const std::string& message, int line, int column) {
    const std::string shown = IsWideText(text) ? LineAt(WideTextAsUtf8(text), false, false, line, column)
                                               : LineAt(text, textHasControls, windows1252, line, column);
    std::string error = "XML Parse error ( " + message + " ) in line : " + std::to_string(line) + ":\r\n<<" + shown + ">>";
    DebugOutput(error);
    throw EPortalServiceError(error);
}

// Byte-oriented texts (not UTF-16) may carry control characters that XML cannot hold; files
// written before they were left out still read, without them. Each is noted with its line.
void NoteControls(std::string_view text, TSerializerDiagnostics& diagnostics) {
    int line = 1;
    bool afterCR = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Left out, it stands between no CR and LF.
        if (IsControl(c)) {
            diagnostics.push_back({line, ControlCharacterText(c) + std::string(ControlLeftOut)});
            continue;
        }
        if (c == '\r' || (c == '\n' && !afterCR)) ++line;
        afterCR = c == '\r';
    }
}

// The open elements, innermost last. Entries past the open ones stay, so the texts of elements
// read later gather in storage already made.
class TOpenElements {
public:
    bool empty() const { return FCount == 0; }
    size_t size() const { return FCount; }
    TOpenElement& back() { return FEntries[FCount - 1]; }
    void push_back(TXMLElement* element) {
        if (FCount == FEntries.size()) FEntries.push_back({nullptr, {}, false, false});
        TOpenElement& entry = FEntries[FCount++];
        entry.Element = element;
        entry.Segment.clear();
        entry.HasChildren = false;
        entry.HasText = false;
    }
    void pop_back() { --FCount; }
    const TOpenElement& operator[](size_t index) const { return FEntries[index]; }

private:
    std::vector<TOpenElement> FEntries;
    size_t FCount = 0;
};

// The most a reader's parser held at once: XMLReaderParserPeak.
std::atomic<size_t> ReaderParserPeak{0};

}  // namespace

struct TXMLEventReader::TState {
    TXMLEventReader* Owner = nullptr;
    std::unique_ptr<TCountedXmlParser> Parser;
    bool Bounded = false;  // the markup's bounds are kept
    TXMLParseInfo* Info = nullptr;
    TXMLElement* Container = nullptr;  // receives the root's children
    TOpenElements Stack;
    bool InCData = false;
    std::string CData;
    int CDataLine = 0;
    std::string Failure;  // our own reason to stop
    std::exception_ptr Raised;  // what a hook raised
    // The text as given, and how far it was handed on. It is handed on piece by piece as it is
    // read, each piece less control characters and as UTF-8 where the text needs that, so that a
    // text refused early is never converted whole.
    std::string_view Source;
    size_t SourceOffset = 0;
    bool HasControls = false;  // left out of each piece
    bool AsUtf8 = false;  // a windows-1252 text, handed on as UTF-8
    // What expat was handed, once it differs from the source, from TextStart on: only what may
    // still be looked at (expat's unread rest, the lines not yet counted) and the piece handed on
    // last. Expat copies what it keeps, so a text read to its end is never held twice: the copy
    // stays about a piece long, however long the text.
    std::string Converted;
    bool Converting = false;
    // What expat reads, from TextStart as far as it was handed: Source or Converted. Positions
    // (expat's byte indexes, Offset, CountedTo) count from the start of what expat was handed.
    std::string_view Text;
    size_t TextStart = 0;
    // Lines counted so far: expat's own line count re-scans the text at every call. A UTF-16
    // text's lines are expat's: its bytes are no characters.
    bool Wide = false;
    bool BigEndian = false;  // of a UTF-16 text
    size_t CountedTo = 0;
    int Line = 1;
    bool CountedToCR = false;  // the last byte counted is a carriage return
    // How far Text was handed to expat, and whether it waits to be resumed or is done.
    size_t Offset = 0;
    bool FedLast = false;
    bool Suspended = false;
    bool Finished = false;

    XML_Parser P() const { return Parser->Get(); }

    // Expat may still deliver an event after it is told to stop (the end of an empty element).
    bool Stopped() const { return !Failure.empty() || Raised; }

    // Whether the event's markup is within the bound; stops the reading when not. A token a piece
    // leaves unfinished is bounded as it is fed; this takes the rest exactly.
    bool WithinTagBound(const char* kind) {
        if (!Bounded || !XmlEventTooLong(P())) return true;
        Stop(XmlTooLongText(kind));
        return false;
    }

    // The line of the current event, counting the line ends since the last event.
    int CurrentLine() {
        const XML_Index at = XML_GetCurrentByteIndex(P());
        if (at < 0 || Wide) return int(XML_GetCurrentLineNumber(P()));
        CountLinesTo(size_t(at));
        return Line;
    }
    void CountLinesTo(size_t at) {
        const size_t to = std::min(at, TextEnd());
        if (to <= CountedTo) return;
        Line += int(CountLineEnds(Text.substr(CountedTo - TextStart, to - CountedTo), CountedToCR));
        CountedTo = to;
    }
    size_t TextEnd() const { return TextStart + Text.size(); }

    void Stop(std::string reason) {
        if (Failure.empty()) Failure = std::move(reason);
        XML_StopParser(P(), XML_FALSE);
    }

    // Runs a hook; what it raises ends the reading and is raised again by Read.
    template <class THook>
    bool Hook(THook&& hook) {
        try {
            hook();
            return true;
        } catch (...) {
            if (!Raised) Raised = std::current_exception();
            XML_StopParser(P(), XML_FALSE);
            return false;
        }
    }

    // Elements below the root go to the container; the root itself stands for the container.
    TXMLElement* ChildParent() {
        if (Stack.empty()) return nullptr;
        TOpenElement& top = Stack.back();
        FlushSegment(top);
        top.HasChildren = true;
        return top.Element;
    }

    static TState& Of(void* data) { return *static_cast<TState*>(data); }

    // Tells the reader of the attributes of a start tag at Line that are not its own.
    void FindAttributes(TXMLElement& element, size_t depth, const XML_Char** attributes, int line) {
        for (const XML_Char** a = attributes; *a && !Stopped(); a += 2)
            if (!IsReadersOwnAttribute(a[0]))
                Hook([&] { Owner->NodeFound({TXMLNode::Attribute, element, depth, a[0], line}); });
    }

    static void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
        TState& s = Of(data);
        if (s.Stopped() || !s.WithinTagBound("a tag")) return;
        if (s.Stack.empty()) {
            s.Info->RootName = name;
            s.Stack.push_back(s.Container);
            // The container stands for the root; it takes none of the root's attributes.
            s.FindAttributes(*s.Container, 0, attributes, s.CurrentLine());
            return;
        }
        const size_t depth = s.Stack.size();
        if (int(depth) >= MaxXMLDepth) {
            s.Stop("Elements are nested more than " + std::to_string(MaxXMLDepth) + " levels deep");
            return;
        }
        TXMLElement* parent = s.ChildParent();
        TXMLElement* element = nullptr;
        if (!s.Hook([&] { element = s.Owner->NewElement(*parent, depth); })) return;
        element->SetName(name);
        element->SetLine(s.CurrentLine());
        // Expat refuses a name given twice, so each is added without a look-up.
        if (attributes[0]) {
            size_t count = 0;
            for (const XML_Char** a = attributes; *a; a += 2) ++count;
            if (!s.Hook([&] { s.Owner->AttributesFound(*element, depth, count); }) || s.Stopped()) return;
            element->ReserveAttributes(int(count));
        }
        for (const XML_Char** a = attributes; *a; a += 2) {
            element->AddAttribute(a[0], a[1]);
            // What was read with a type writes its type again.
            if (std::strcmp(a[0], "xsi:type") == 0) element->SetTyped(true);
        }
        s.Stack.push_back(element);
        if (s.Hook([&] { s.Owner->ElementStarted(*element, depth); }))
            s.FindAttributes(*element, depth, attributes, element->Line());
    }

    static void XMLCALL OnEndElement(void* data, const XML_Char*) {
        TState& s = Of(data);
        if (s.Stopped() || !s.WithinTagBound("a tag") || s.Stack.empty()) return;
        TOpenElement& top = s.Stack.back();
        if (top.HasChildren)
            FlushSegment(top);
        else
            top.Element->SetText(std::string_view(top.Segment));
        TXMLElement* element = top.Element;
        const size_t depth = s.Stack.size() - 1;
        s.Stack.pop_back();
        if (depth > 0) s.Hook([&] { s.Owner->ElementEnded(*element, depth); });
    }

    static void XMLCALL OnCharacterData(void* data, const XML_Char* text, int length) {
        TState& s = Of(data);
        if (s.Stopped()) return;
        if (s.Bounded && !s.InCData && XmlReferenceTooLong(s.P(), s.Text, s.TextStart)) {
            s.Stop(XmlTooLongText("a reference"));
            return;
        }
        if (s.InCData) {
            s.CData.append(text, size_t(length));
        } else if (!s.Stack.empty()) {
            TOpenElement& top = s.Stack.back();
            top.Segment.append(text, size_t(length));
            if (!top.HasText) s.FindText(top, std::string_view(text, size_t(length)));
        }
    }

    // Tells the reader of the first text of an element that is more than white space, with the
    // line where that text starts.
    void FindText(TOpenElement& open, std::string_view text) {
        // A plain scan: the indentation between elements, most of a file, is what this walks.
        const size_t first = size_t(std::find_if_not(text.begin(), text.end(), IsBlankChar) - text.begin());
        if (first == text.size()) return;
        open.HasText = true;
        const int line = CurrentLine() + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(first), '\n'));
        Hook([&] { Owner->NodeFound({TXMLNode::Text, *open.Element, Stack.size() - 1, {}, line}); });
    }

    static void XMLCALL OnComment(void* data, const XML_Char* text) {
        TState& s = Of(data);
        if (s.Stopped() || !s.WithinTagBound("a comment")) return;
        if (s.Stack.empty()) return;  // only what stands inside the root is copied
        const size_t depth = s.Stack.size();
        TXMLElement* parent = s.ChildParent();
        TXmlCommentSection* comment = parent->AddComment(SectionText(text));
        comment->SetLine(s.CurrentLine());
        s.Hook([&] { s.Owner->SectionAdded(*comment, depth); });
    }

    // Read only to be bounded.
    static void XMLCALL OnProcessingInstruction(void* data, const XML_Char*, const XML_Char*) {
        Of(data).WithinTagBound("a processing instruction");
    }

    static void XMLCALL OnStartCData(void* data) {
        TState& s = Of(data);
        if (s.Stopped()) return;
        s.InCData = true;
        s.CData.clear();
        s.CDataLine = s.CurrentLine();
    }

    static void XMLCALL OnEndCData(void* data) {
        TState& s = Of(data);
        s.InCData = false;
        if (s.Stopped() || s.Stack.empty()) return;
        const size_t depth = s.Stack.size();
        TXMLElement* parent = s.ChildParent();
        TXMLCDataSection* section = parent->AddCData(SectionText(s.CData));
        section->SetLine(s.CDataLine);
        s.CData.clear();
        if (s.Hook([&] { s.Owner->NodeFound({TXMLNode::CData, *parent, depth - 1, {}, s.CDataLine}); }))
            s.Hook([&] { s.Owner->SectionAdded(*section, depth); });
    }

    static void XMLCALL OnXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
        if (encoding) Of(data).Info->Encoding = encoding;
    }

    // Documents type declarations can define entities that expand without bound; none is read.
    static void XMLCALL OnStartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        Of(data).Stop("document type declarations are not accepted");
    }

    // The next piece of the text to expat; a token past the bound is refused before expat is
    // handed more of it, so that it holds at most the bound and the piece that took the token past.
    XML_Status Feed() {
        const long long lastEventAt = XML_GetCurrentByteIndex(P());
        if (Bounded && XmlOpenTokenLength(Offset, lastEventAt) > MaxXMLTagLength) {
            Failure = XmlTooLongText(XmlTokenKind(Text.substr(size_t(lastEventAt) - TextStart)));
            return XML_STATUS_ERROR;
        }
        // Every event to come stands at or after expat's unread rest.
        LetGoBefore(lastEventAt < 0 ? 0 : std::min(size_t(lastEventAt), Offset));
        // The piece's length is reckoned in bytes of the source, which hands on about as many.
        const size_t taken = XmlPieceLength(Offset, lastEventAt, Offset + (Source.size() - SourceOffset));
        HandOn(Source.substr(SourceOffset, taken));
        SourceOffset += taken;
        const bool last = SourceOffset == Source.size();
        const size_t length = TextEnd() - Offset;
        Owner->PieceFed(Offset, length);
        const XML_Status status = Parser->Parse(Text.data() + (Offset - TextStart), length, last);
        Offset += length;
        FedLast = last;
        return status;
    }

    // Makes Piece, the source's next bytes, part of what expat reads: as it stands while every
    // byte so far is what expat is to read; from the first piece that holds a control character,
    // (in a windows-1252 text) other than ASCII or (in a UTF-16 text) a lone surrogate on,
    // converted into a copy.
    void HandOn(std::string_view piece) {
        if (!Converting) {
            if (!HasControls && (!AsUtf8 || rtl::AsciiPrefixLength(piece) == piece.size()) &&
                !(Wide && TouchesLoneSurrogate(Source, BigEndian, SourceOffset, piece.size()))) {
                Text = Source.substr(TextStart, SourceOffset + piece.size() - TextStart);
                return;
            }
            // Up to here what expat was handed is the source itself.
            Converting = true;
            Converted.assign(Source.substr(TextStart, SourceOffset - TextStart));
        }
        if (HasControls) {
            std::string cleaned;
            AppendWithoutControls(piece, cleaned);
            Append(cleaned);
        } else if (Wide) {
            AppendWithoutLoneSurrogates(Source, BigEndian, SourceOffset, piece.size(), Converted);
        } else {
            Append(piece);
        }
        Text = Converted;
    }
    // What was handed on before At is no longer looked at: its lines are counted and, in the
    // copy, it goes (what follows moves to the copy's start, which keeps its storage).
    void LetGoBefore(size_t at) {
        if (at <= TextStart) return;
        CountLinesTo(at);
        if (Converting) {
            Converted.erase(0, at - TextStart);
            Text = Converted;
        } else {
            Text.remove_prefix(at - TextStart);
        }
        TextStart = at;
    }
    void Append(std::string_view piece) {
        if (AsUtf8)
            rtl::AppendCp1252AsUtf8(Converted, piece);
        else
            Converted += piece;
    }

    [[noreturn]] void RaiseFault() {
        Finished = true;
        if (Raised) std::rethrow_exception(Raised);
        std::string message = !Failure.empty() ? Failure : XML_ErrorString(XML_GetErrorCode(P()));
        if (Failure.empty() && Parser->OverLimit())
            message = "the names and tags up to this line take more than " + std::to_string(MaxXMLParserMemory >> 20) +
                      " MiB to read";
        // A cut-off file is the usual case of this; say where it stopped.
        if (Failure.empty() && XML_GetErrorCode(P()) == XML_ERROR_NO_ELEMENTS && !Stack.empty())
            message = "the text ends inside the element \"" +
                      (Stack.size() > 1 ? Stack.back().Element->Name() : Info->RootName) + "\"";
        RaiseParseError(Source, HasControls, AsUtf8, message, int(XML_GetCurrentLineNumber(P())),
                        int(XML_GetCurrentColumnNumber(P())));
    }
};

size_t XMLReaderParserPeak() { return ReaderParserPeak.load(); }
void ResetXMLReaderParserPeak() { ReaderParserPeak = 0; }

TXMLEventReader::TXMLEventReader(std::string_view text, TXMLElement& container, TXMLParseInfo& info,
                                 TXMLMarkup markup)
    : F(std::make_unique<TState>()) {
    info = {};
    if (text.size() > MaxXMLTextSize)
        RaiseParseError({}, false, false, "the text is longer than " + std::to_string(MaxXMLTextSize >> 20) + " MB", 0, 0);
    F->Owner = this;
    F->Info = &info;
    F->Container = &container;
    F->Source = text;
    F->Wide = IsWideText(text);
    F->BigEndian = F->Wide && IsBigEndianText(text);
    // The control characters are noted at once, for the diagnostics to come before what the
    // reading adds; they are left out as each piece is handed on.
    if (!F->Wide && HasControl(text)) {
        F->HasControls = true;
        NoteControls(text, info.Diagnostics);
    }
    // A windows-1252 text is handed to expat as the UTF-8 it stands for: through an unknown
    // encoding expat maps every character by a call of its own, which made that the larger part
    // of reading a cache list. The characters, lines and columns expat sees are the same. Its
    // declaration is looked for in the first piece; one longer than that is read by expat itself.
    std::string_view head = text.substr(0, std::min(text.size(), XmlPieceLength(0, -1, text.size())));
    std::string cleanedHead;
    if (F->HasControls) {
        AppendWithoutControls(head, cleanedHead);
        head = cleanedHead;
    }
    const bool asUtf8 = DeclaresWindows1252(head);
    F->AsUtf8 = asUtf8;
    F->Bounded = markup == TXMLMarkup::Bounded;
    F->Parser = std::make_unique<TCountedXmlParser>(asUtf8 ? "UTF-8" : nullptr, ReaderParserPeak,
                                                    F->Bounded ? MaxXMLParserMemory : SIZE_MAX);
    if (!F->P()) throw EOutOfMemory("Out of memory");
    XML_Parser parser = F->P();
    XML_SetUserData(parser, F.get());
    XML_SetElementHandler(parser, TState::OnStartElement, TState::OnEndElement);
    XML_SetCharacterDataHandler(parser, TState::OnCharacterData);
    XML_SetCommentHandler(parser, TState::OnComment);
    XML_SetCdataSectionHandler(parser, TState::OnStartCData, TState::OnEndCData);
    XML_SetProcessingInstructionHandler(parser, TState::OnProcessingInstruction);
    XML_SetXmlDeclHandler(parser, TState::OnXmlDecl);
    XML_SetStartDoctypeDeclHandler(parser, TState::OnStartDoctype);
    XML_SetUnknownEncodingHandler(parser, OnUnknownEncoding, nullptr);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

TXMLEventReader::~TXMLEventReader() = default;

TXMLElement* TXMLEventReader::NewElement(TXMLElement& parent, size_t) {
    return parent.AdoptChild(CreateSerializable<TXMLElement>());
}

void TXMLEventReader::Refuse(std::string reason) { F->Stop(std::move(reason)); }

std::string TXMLEventReader::OpenPath(size_t depth) const {
    std::string path = F->Info->RootName;
    for (size_t d = 1; d <= depth && d < F->Stack.size(); ++d) path += "/" + F->Stack[d].Element->Name();
    return path;
}

void TXMLEventReader::Pause() {
    XML_ParsingStatus status;
    XML_GetParsingStatus(F->P(), &status);
    if (status.parsing == XML_PARSING) XML_StopParser(F->P(), XML_TRUE);
}

bool TXMLEventReader::Read() {
    TState& s = *F;
    if (s.Finished) return false;
    XML_Status status;
    if (s.Suspended) {
        s.Suspended = false;
        status = s.Parser->Resume();
    } else {
        status = s.Feed();
    }
    while (status == XML_STATUS_OK && s.Failure.empty() && !s.Raised && !s.FedLast) status = s.Feed();
    if (status == XML_STATUS_SUSPENDED && s.Failure.empty() && !s.Raised) {
        s.Suspended = true;
        return true;
    }
    if (status != XML_STATUS_OK || !s.Failure.empty() || s.Raised) s.RaiseFault();
    s.Finished = true;
    if (s.Info->RootName.empty())
        RaiseParseError(s.Source, s.HasControls, s.AsUtf8, "no root element", int(XML_GetCurrentLineNumber(s.P())), 0);
    return false;
}

void ParseXMLText(std::string_view text, TXMLDocument& document, TXMLParseInfo* info) {
    TXMLParseInfo local;
    TXMLParseInfo& result = info ? *info : local;
    TSerializablePtr<TXMLElement> container(CreateSerializable<TXMLElement>());
    try {
        TXMLEventReader reader(text, *container, result);
        while (reader.Read()) {
        }
    } catch (...) {
        // The names are those of a text that was read.
        result.RootName.clear();
        result.Encoding.clear();
        throw;
    }
    container->MoveChildrenTo(document);
    document.AppendText(container->GetText());
}

// --- What the readers make of each node ---

bool IsReadersOwnAttribute(std::string_view name) {
    return name == "xmlns" || name.starts_with("xmlns:") || name == "xsi:type";
}

std::string ControlCharacterText(unsigned char code) { return "Control character " + std::to_string(int(code)); }

std::string XMLNodeKey(TXMLNode kind, std::string_view name) {
    switch (kind) {
        case TXMLNode::Element: return std::string(name.substr(name.find(':') + 1));
        case TXMLNode::Text: return "#text";
        case TXMLNode::CData: return "#cdata-section";
        case TXMLNode::Attribute: break;
    }
    return "@" + std::string(name);
}

std::string UnreadXMLNodeText(TXMLNode kind, std::string_view holderPath, std::string_view name) {
    const std::string path(holderPath);
    switch (kind) {
        case TXMLNode::Element: return "Element " + path + "/" + std::string(name);
        case TXMLNode::Text: return "Text in " + path;
        case TXMLNode::CData: return "CDATA section in " + path;
        case TXMLNode::Attribute: break;
    }
    return "Attribute " + std::string(name) + " of " + path;
}

std::string RepeatedFieldText(std::string_view record, std::string_view field, int firstLine, int line,
                              std::string_view kept) {
    return std::string(record) + " gives the field \"" + std::string(field) + "\" twice (lines " +
           std::to_string(firstLine) + " and " + std::to_string(line) + "); the value of line " +
           std::to_string(firstLine) + ", \"" + rtl::EscapedLineText(kept) + "\", is kept";
}

// --- Bounds of what expat holds ---

namespace {

// Expat's allocator takes no context: the memory of the parser being called through its object
// on this thread. Set around each call, so that parsers whose lives overlap (a reader paused while
// another reads) each count their own blocks. Initial-exec: the libraries holding this one pointer
// are loaded with dlopen, and a pointer in the static TLS block needs no block of dynamic TLS made
// for each thread on first use (whose table the leak checker misreads and stops on).
thread_local TCountedXmlParser::TMemory* CurrentParserMemory __attribute__((tls_model("initial-exec"))) = nullptr;

class TParserMemoryScope {
public:
    explicit TParserMemoryScope(TCountedXmlParser::TMemory& memory) : FOuter(CurrentParserMemory) {
        CurrentParserMemory = &memory;
    }
    ~TParserMemoryScope() { CurrentParserMemory = FOuter; }
    TParserMemoryScope(const TParserMemoryScope&) = delete;
    TParserMemoryScope& operator=(const TParserMemoryScope&) = delete;

private:
    TCountedXmlParser::TMemory* FOuter;
};

// Each block carries its size in front of it, so that what is given back is counted off.
constexpr size_t BlockHeader = alignof(std::max_align_t);

size_t CountedBlockSize(void* p) {
    size_t size;
    std::memcpy(&size, static_cast<unsigned char*>(p) - BlockHeader, sizeof size);
    return size;
}

void* CountedRealloc(void* p, size_t size) {
    TCountedXmlParser::TMemory& m = *CurrentParserMemory;
    const size_t old = p ? CountedBlockSize(p) : 0;
    if (size > old && size - old > m.Limit - std::min(m.Held, m.Limit)) {
        m.OverLimit = true;
        return nullptr;
    }
    void* block = std::realloc(p ? static_cast<unsigned char*>(p) - BlockHeader : nullptr, BlockHeader + size);
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    m.Held = m.Held - old + size;
    RaisePeak(*m.Peak, m.Held);
    return static_cast<unsigned char*>(block) + BlockHeader;
}

void* CountedMalloc(size_t size) { return CountedRealloc(nullptr, size); }

void CountedFree(void* p) {
    if (!p) return;
    CurrentParserMemory->Held -= CountedBlockSize(p);
    std::free(static_cast<unsigned char*>(p) - BlockHeader);
}

const XML_Memory_Handling_Suite CountedMemory{CountedMalloc, CountedRealloc, CountedFree};

}  // namespace

size_t XmlPieceLength(size_t offset, long long lastEventAt, size_t textSize) {
    constexpr size_t Piece = 64 * 1024;
    // Expat keeps its buffer's length in an int; a token beyond this is refused by it as out of
    // memory rather than fed in a piece whose length an int cannot hold.
    constexpr size_t MaxPiece = size_t(1) << 30;
    return std::min({std::max(Piece, 3 * XmlOpenTokenLength(offset, lastEventAt)), MaxPiece, textSize - offset});
}

size_t XmlOpenTokenLength(size_t offset, long long lastEventAt) {
    // Expat's unread rest begins at its last event.
    return lastEventAt >= 0 && size_t(lastEventAt) < offset ? offset - size_t(lastEventAt) : 0;
}

const char* XmlTokenKind(std::string_view token) {
    if (token.starts_with("<!--")) return "a comment";
    if (token.starts_with("<?")) return "a processing instruction";
    if (token.starts_with("<")) return "a tag";
    if (token.starts_with("&")) return "a reference";
    return "a token";
}

std::string XmlTooLongText(const char* kind) {
    return std::string(kind) + " longer than " + std::to_string(MaxXMLTagLength) + " bytes";
}

bool XmlEventTooLong(XML_Parser parser) {
    const int length = XML_GetCurrentByteCount(parser);
    return length > 0 && size_t(length) > MaxXMLTagLength;
}

bool XmlReferenceTooLong(XML_Parser parser, std::string_view text, size_t textStart) {
    if (!XmlEventTooLong(parser)) return false;
    const XML_Index at = XML_GetCurrentByteIndex(parser);
    return at >= 0 && size_t(at) >= textStart && size_t(at) - textStart < text.size() &&
           text[size_t(at) - textStart] == '&';
}

TCountedXmlParser::TCountedXmlParser(const char* encoding, std::atomic<size_t>& peak, size_t limit) {
    FMemory.Limit = limit;
    FMemory.Peak = &peak;
    const TParserMemoryScope scope(FMemory);
    FParser = XML_ParserCreate_MM(encoding, &CountedMemory, nullptr);
}

TCountedXmlParser::~TCountedXmlParser() {
    if (!FParser) return;
    const TParserMemoryScope scope(FMemory);
    XML_ParserFree(FParser);
}

XML_Status TCountedXmlParser::Parse(const char* data, size_t length, bool last) {
    const TParserMemoryScope scope(FMemory);
    return XML_Parse(FParser, data, int(length), last ? XML_TRUE : XML_FALSE);
}

XML_Status TCountedXmlParser::Resume() {
    const TParserMemoryScope scope(FMemory);
    return XML_ResumeParser(FParser);
}

}  // namespace velmora
