#include "rtl/XmlParsers.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Unicode.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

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
};

struct TParseState {
    XML_Parser Parser = nullptr;
    TXMLElement* Container = nullptr;  // receives the root's children
    std::vector<TOpenElement> Stack;
    std::string RootName;
    std::string Encoding;
    bool InCData = false;
    std::string CData;
    int CDataLine = 0;
    std::string Failure;  // our own reason to stop
    // Lines counted so far: expat's own line count re-scans the text at every call.
    std::string_view Text;
    size_t CountedTo = 0;
    int Line = 1;
};

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The line of the current event, counting the line feeds since the last event.
int CurrentLine(TParseState& s) {
    const XML_Index at = XML_GetCurrentByteIndex(s.Parser);
    if (at < 0) return int(XML_GetCurrentLineNumber(s.Parser));
    const size_t to = std::min(size_t(at), s.Text.size());
    if (to > s.CountedTo) {
        s.Line += int(std::count(s.Text.begin() + std::ptrdiff_t(s.CountedTo), s.Text.begin() + std::ptrdiff_t(to), '\n'));
        s.CountedTo = to;
    }
    return s.Line;
}

void Stop(TParseState& s, std::string reason) {
    if (s.Failure.empty()) s.Failure = std::move(reason);
    XML_StopParser(s.Parser, XML_FALSE);
}

// Text between children counts only when it is more than blanks (the indentation of the
// file); an element without children keeps its text whole.
void FlushSegment(TOpenElement& open) {
    if (!IsBlank(open.Segment)) open.Element->AppendText(open.Segment);
    open.Segment.clear();
}

// Elements below the root go to the container; the root itself stands for the container.
TXMLElement* ChildParent(TParseState& s) {
    if (s.Stack.empty()) return nullptr;
    TOpenElement& top = s.Stack.back();
    FlushSegment(top);
    top.HasChildren = true;
    return top.Element;
}

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& s = *static_cast<TParseState*>(data);
    if (s.Stack.empty()) {
        s.RootName = name;
        s.Stack.push_back({s.Container, {}, false});
        return;
    }
    if (int(s.Stack.size()) >= MaxXMLDepth) {
        Stop(s, "Elements are nested more than " + std::to_string(MaxXMLDepth) + " levels deep");
        return;
    }
    TXMLElement* element = ChildParent(s)->AdoptChild(CreateSerializable<TXMLElement>());
    element->SetName(name);
    element->SetLine(CurrentLine(s));
    for (const XML_Char** a = attributes; *a; a += 2) {
        element->SetAttribute(a[0], a[1]);
        // What was read with a type writes its type again.
        if (std::strcmp(a[0], "xsi:type") == 0) element->SetTyped(true);
    }
    s.Stack.push_back({element, {}, false});
}

void XMLCALL OnEndElement(void* data, const XML_Char*) {
    auto& s = *static_cast<TParseState*>(data);
    if (s.Stack.empty()) return;
    TOpenElement& top = s.Stack.back();
    if (top.HasChildren)
        FlushSegment(top);
    else
        top.Element->SetText(std::move(top.Segment));
    s.Stack.pop_back();
}

void XMLCALL OnCharacterData(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<TParseState*>(data);
    if (s.InCData)
        s.CData.append(text, size_t(length));
    else if (!s.Stack.empty())
        s.Stack.back().Segment.append(text, size_t(length));
}

// A section's body as the writer lays it out: the line break after the opening marker is
// part of the layout, not of the text.
std::string SectionText(std::string_view body) {
    if (body.starts_with("\n")) body.remove_prefix(1);
    return SectionBodyText(body);
}

void XMLCALL OnComment(void* data, const XML_Char* text) {
    auto& s = *static_cast<TParseState*>(data);
    if (s.Stack.empty()) return;  // only what stands inside the root is copied
    TXMLElement* parent = ChildParent(s);
    TXmlCommentSection* comment = parent->AddComment(SectionText(text));
    comment->SetLine(CurrentLine(s));
}

void XMLCALL OnStartCData(void* data) {
    auto& s = *static_cast<TParseState*>(data);
    s.InCData = true;
    s.CData.clear();
    s.CDataLine = CurrentLine(s);
}

void XMLCALL OnEndCData(void* data) {
    auto& s = *static_cast<TParseState*>(data);
    s.InCData = false;
    if (s.Stack.empty()) return;
    TXMLElement* parent = ChildParent(s);
    parent->AddCData(SectionText(s.CData))->SetLine(s.CDataLine);
    s.CData.clear();
}

void XMLCALL OnXmlDecl(void* data, const XML_Char*, const XML_Char* encoding, int) {
    auto& s = *static_cast<TParseState*>(data);
    if (encoding) s.Encoding = encoding;
}

// Documents type declarations can define entities that expand without bound; none is read.
void XMLCALL OnStartDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Stop(*static_cast<TParseState*>(data), "document type declarations are not accepted");
}

bool SameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    if (!SameAscii(name, "windows-1252") && !SameAscii(name, "cp1252") && !SameAscii(name, "x-cp1252"))
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) info->map[b] = int(rtl::Cp1252ToUnicode(static_cast<unsigned char>(b)));
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// The bytes of the line the parser stopped in, shortened around the column for long lines.
std::string LineAt(std::string_view text, int line, int column) {
    size_t start = 0;
    for (int n = 1; n < line && start < text.size(); ++n) {
        const size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) return {};
        start = lf + 1;
    }
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view whole = text.substr(start, end - start);
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    constexpr size_t Around = 100;
    if (whole.size() > 2 * Around) {
        const size_t from = size_t(std::max(0, column - int(Around)));
        whole = whole.substr(std::min(from, whole.size()), 2 * Around);
    }
    return rtl::Cp1252ToUtf8(whole);
}

[[noreturn]] void RaiseParseError(std::string_view text, const std::string& message, int line, int column) {
    std::string error = "XML Parse error ( " + message + " ) in line : " + std::to_string(line) + ":\r\n<<" +
                        LineAt(text, line, column) + ">>";
    DebugOutput(error);
    throw EPortalServiceError(error);
}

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
            const auto c = static_cast<unsigned char>(text[j]);
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
        }
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    }
    return false;
}

// Byte-oriented texts (not UTF-16) may carry control characters that XML cannot hold; files
// written before they were left out still read, without them.
std::string_view WithoutControls(std::string_view text, std::string& storage, TSerializerDiagnostics* diagnostics) {
    if (text.size() >= 2 && ((text[0] == '\xFE' && text[1] == '\xFF') || (text[0] == '\xFF' && text[1] == '\xFE') ||
                             text[0] == '\0' || text[1] == '\0'))
        return text;
    auto bad = [](unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
    if (!HasControl(text)) return text;
    storage.reserve(text.size());
    int line = 1;
    for (auto it = text.begin(); it != text.end(); ++it) {
        const auto c = static_cast<unsigned char>(*it);
        if (c == '\n') ++line;
        if (!bad(c)) {
            storage += char(c);
        } else if (diagnostics) {
            diagnostics->push_back({line, "Control character " + std::to_string(int(c)) + " left out"});
        }
    }
    return storage;
}

}  // namespace

void ParseXMLText(std::string_view text, TXMLDocument& document, TXMLParseInfo* info) {
    TXMLParseInfo local;
    TXMLParseInfo& result = info ? *info : local;
    result = {};
    if (text.size() > MaxXMLTextSize)
        RaiseParseError({}, "the text is longer than " + std::to_string(MaxXMLTextSize >> 20) + " MB", 0, 0);

    std::string cleaned;
    text = WithoutControls(text, cleaned, &result.Diagnostics);

    TSerializablePtr<TXMLElement> container(CreateSerializable<TXMLElement>());
    TParseState state;
    state.Container = container.get();
    state.Text = text;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                   XML_ParserFree);
    if (!parser) throw EOutOfMemory("Out of memory");
    state.Parser = parser.get();
    XML_SetUserData(state.Parser, &state);
    XML_SetElementHandler(state.Parser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(state.Parser, OnCharacterData);
    XML_SetCommentHandler(state.Parser, OnComment);
    XML_SetCdataSectionHandler(state.Parser, OnStartCData, OnEndCData);
    XML_SetXmlDeclHandler(state.Parser, OnXmlDecl);
    XML_SetStartDoctypeDeclHandler(state.Parser, OnStartDoctype);
    XML_SetUnknownEncodingHandler(state.Parser, OnUnknownEncoding, nullptr);
    XML_SetParamEntityParsing(state.Parser, XML_PARAM_ENTITY_PARSING_NEVER);

    // In pieces: one call with a whole large text makes expat copy and re-scan its buffer.
    constexpr size_t Piece = 64 * 1024;
    XML_Status status = XML_STATUS_OK;
    size_t offset = 0;
    do {
        const size_t length = std::min(Piece, text.size() - offset);
        const bool last = offset + length == text.size();
        status = XML_Parse(state.Parser, text.data() + offset, int(length), last ? XML_TRUE : XML_FALSE);
        offset += length;
        if (last) break;
    } while (status == XML_STATUS_OK);
    if (status != XML_STATUS_OK || !state.Failure.empty()) {
        std::string message = !state.Failure.empty() ? state.Failure : XML_ErrorString(XML_GetErrorCode(state.Parser));
        // A cut-off file is the usual case of this; say where it stopped.
        if (state.Failure.empty() && XML_GetErrorCode(state.Parser) == XML_ERROR_NO_ELEMENTS && !state.Stack.empty())
            message = "the text ends inside the element \"" +
                      (state.Stack.size() > 1 ? state.Stack.back().Element->Name() : state.RootName) + "\"";
        RaiseParseError(text, message, int(XML_GetCurrentLineNumber(state.Parser)),
                        int(XML_GetCurrentColumnNumber(state.Parser)));
    }
    if (state.RootName.empty())
        RaiseParseError(text, "no root element", int(XML_GetCurrentLineNumber(state.Parser)), 0);

    result.RootName = state.RootName;
    result.Encoding = state.Encoding;
    container->MoveChildrenTo(document);
    document.AppendText(container->GetText());
}

}  // namespace velmora
