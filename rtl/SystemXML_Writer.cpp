// XML text writing: the element tree as lines of text, and the text serializer's own writes.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Unicode.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace velmora {

using namespace std::string_view_literals;

namespace {

constexpr std::string_view TypeAttributeName = "xsi:type";

// The bytes that need more than a copy in element text or attribute values: controls, the
// characters XML escapes, and every byte of a character beyond ASCII.
constexpr std::array<bool, 256> MakeSpecial() {
    std::array<bool, 256> special{};
    for (int c = 0; c < 0x20; ++c) special[size_t(c)] = true;
    for (int c = 0x80; c < 0x100; ++c) special[size_t(c)] = true;
    // The apostrophe is not among them because values are written between double quotes. The
    // double quote is listed for attributes; in element text AppendText writes it unchanged.
    special['&'] = special['<'] = special['>'] = special['"'] = true;
    return special;
}
constexpr std::array<bool, 256> Special = MakeSpecial();

// Whether none of eight bytes is Special, tested on all of them at once: a byte below 0x20, at
// or above 0x80, or equal to one of the escaped characters. Each test is exact for "any byte".
bool PlainBlock(const char* bytes) {
    constexpr uint64_t Ones = 0x0101010101010101u, Highs = 0x8080808080808080u;
    uint64_t block;
    // Copying avoids an unaligned read. The byte order does not matter, since the result only says
    // whether some byte matched.
    std::memcpy(&block, bytes, sizeof block);
    // Subtracting one turns a zero byte into 0xFF and so sets its high bit, while "& ~v" discards
    // bytes that had it set before. A borrow can mark a neighbour wrongly, but only if a zero byte
    // caused it, so the overall answer holds.
    auto anyZero = [](uint64_t v) { return (v - Ones) & ~v & Highs; };
    // The same idea with 0x20: a tab gives 0x09 - 0x20 = 0xE9, whose high bit is set, while a
    // blank gives 0. Bytes from 0x80 up are masked out here and caught by the Highs test in the
    // result.
    const uint64_t below = (block - Ones * 0x20) & ~block & Highs;
    // XOR with a character repeated eight times makes a matching byte zero, which reduces the
    // search for that character to anyZero.
    const uint64_t escaped = anyZero(block ^ (Ones * '&')) | anyZero(block ^ (Ones * '<')) |
                             anyZero(block ^ (Ones * '>')) | anyZero(block ^ (Ones * '"'));
    return ((block & Highs) | below | escaped) == 0;
}

// Eight bytes at a time: every element's name is tested twice as it is written.
bool IsAscii(std::string_view text) {
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t block;
        std::memcpy(&block, text.data() + i, sizeof block);
        if (block & 0x8080808080808080u) return false;
    }
    // The last bytes, fewer than eight, are tested singly so that nothing is read past the end of
    // the text.
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

void AppendCharRef(std::string& out, uint32_t code) {
    // The largest 32-bit value takes ten digits, so reference and terminator need 14 bytes at
    // most.
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "&#%u;", code);
    out.append(buffer, size_t(n));
}

std::string CodeText(uint32_t code) {
    char buffer[16];
    // 7 becomes "#x07" and 0xFFFE becomes "U+FFFE".
    std::snprintf(buffer, sizeof buffer, code < 0x100 ? "#x%02X" : "U+%04X", code);
    return buffer;
}

// Characters XML 1.0 can hold at all (tab, line feed and carriage return among the controls).
bool IsXMLChar(char32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    // Surrogates are halves of UTF-16 pairs and stand for no character by themselves.
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// The lines of a section's text: a break at its very end adds no empty line.
std::vector<std::string_view> SectionLines(std::string_view text) {
    // The lines are views into the given text, which has to outlive them.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // A carriage return with a line feed behind it is one break, either of them alone is one
        // too: "a\r\n\nb\n" gives "a", "" and "b".
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

}  // namespace

// --- TXMLTextSerializer: output ---

const TSerializableClass& TXMLTextSerializer::StaticClass() {
    return SerializableClass<TXMLTextSerializer, TSerializer>("TXMLTextSerializer");
}

void TXMLTextSerializer::Destroy() {
    // An unfinished line is passed on before the base class ends the object.
    Flush();
    TSerializer::Destroy();
}

void TXMLTextSerializer::Write(std::string_view text) { FPending += text; }

void TXMLTextSerializer::WriteLine(std::string_view text) {
    FPending += text;
    EndLine();
}

// FPending holds the line being built, without its break, which OutputLine is left to add.
// FOutputLines counts finished lines, so diagnostics name the current one as FOutputLines + 1.
void TXMLTextSerializer::EndLine() {
    OutputLine(FPending);
    FPending.clear();
    ++FOutputLines;
}

void TXMLTextSerializer::Flush() {
    if (FPending.empty()) return;
    // Goes out without a break and is not counted as a line, so whatever is written next continues
    // the same line.
    OutputRaw(FPending);
    FPending.clear();
}

void TXMLTextSerializer::AddDiagnostic(int line, std::string text) {
    // With no collection set, the message goes to the debug output and its line number is lost.
    if (Diagnostics())
        TSerializer::AddDiagnostic(line, std::move(text));
    else
        DebugOutput(text);
}

void TXMLTextSerializer::AppendIndent(int level) {
    // The test also keeps a negative level from turning into a huge size_t.
    if (level > 0) FPending.append(size_t(level) * 4, ' ');
}

// Copies plain stretches whole and stops only at bytes that need treatment. For "a<b" the '<' at 1
// first flushes "a", then "&lt;" is added and run moves to 2; the final append brings "b".
void TXMLTextSerializer::AppendText(std::string_view text, bool attribute, std::string_view where) {
    std::string& out = FPending;
    const bool utf8 = FOutputEncoding == TXMLEncoding::Utf8;
    auto drop = [&](uint32_t code) {
        AddDiagnostic(FOutputLines + 1, "Character " + CodeText(code) + " cannot be stored in XML and was left out of " +
                                            (attribute ? "attribute " : "") + std::string(where));
    };
    size_t run = 0;  // start of the stretch copied unchanged
    size_t i = 0;
    while (i < text.size()) {
        // A shortcut over eight plain bytes. A block with a special byte in it falls through to
        // the single-byte test, which moves on until that byte is reached.
        if (i + 8 <= text.size() && PlainBlock(text.data() + i)) {
            i += 8;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!Special[c]) {
            ++i;
            continue;
        }
        // The stretch before the special byte has to go out first, or the replacement would land
        // ahead of it.
        out.append(text.data() + run, i - run);
        if (c < 0x80) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                // Escaping '>' as well means that "]]>" cannot turn up in element text.
                case '>': out += "&gt;"; break;
                case '"': out += attribute ? "&quot;" : "\""; break;
                // Written as a reference in both places, because a raw carriage return at the end
                // of a line is stripped by InputLine on reading.
                case '\r': out += "&#13;"; break;
                // Attribute values lose raw breaks and tabs to blanks when read; references keep them.
                case '\n': out += attribute ? "&#10;" : "\n"; break;
                case '\t': out += attribute ? "&#9;" : "\t"; break;
                // Nothing is appended; moving run past the byte is what leaves it out.
                default: drop(c); break;
            }
            run = ++i;
            continue;
        }
        // Moves i past the whole sequence, so run can be set to i below whichever branch is taken.
        const char32_t code = rtl::DecodeUtf8(text, i);
        if (!IsXMLChar(code)) {
            drop(uint32_t(code));
        } else if (utf8) {
            rtl::AppendUtf8(out, code);
        } else if (uint8_t byte; rtl::UnicodeToCp1252(code, byte)) {
            out += char(byte);
        } else {
            // Windows-1252 has no such character, so it goes out by number: U+0416 becomes
            // "&#1046;".
            AppendCharRef(out, uint32_t(code));
        }
        run = i;
    }
    out.append(text.data() + run, text.size() - run);
}

// Names are converted to the output encoding but not escaped, so they have to be valid XML names
// already.
void TXMLTextSerializer::AppendName(std::string_view name) {
    if (IsAscii(name)) {
        FPending += name;
        return;
    }
    size_t i = 0;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            FPending += char(c);
            ++i;
            continue;
        }
        const char32_t code = rtl::DecodeUtf8(name, i);
        uint8_t byte;
        if (FOutputEncoding == TXMLEncoding::Utf8)
            rtl::AppendUtf8(FPending, code);
        else if (rtl::UnicodeToCp1252(code, byte))
            FPending += char(byte);
        else
            FPending += '_';  // a name cannot hold a character reference
    }
}

void TXMLTextSerializer::OpenElement(std::string_view name) {
    AppendIndent(FLevel);
    FPending += '<';
    // The name goes out unchanged and may carry attributes: list type="x" opens with all of it,
    // while CloseElement writes </list>. The level is left alone here; callers raise it for the
    // body.
    FPending += name;
    FPending += '>';
    EndLine();
}

void TXMLTextSerializer::CloseElement(std::string_view name) {
    AppendIndent(FLevel);
    FPending += "</"sv;
    FPending += TextBeforeBlank(name);
    FPending += '>';
    EndLine();
}

void TXMLTextSerializer::WriteString(std::string_view name, std::string_view value) {
    AppendIndent(FLevel);
    FPending += '<';
    FPending += name;
    // ReadString turns the self-closing form back into an empty string.
    if (value.empty()) {
        FPending += " />"sv;
    } else {
        FPending += '>';
        AppendText(value, false, TextBeforeBlank(name));
        FPending += "</"sv;
        FPending += TextBeforeBlank(name);
        FPending += '>';
    }
    EndLine();
}

void TXMLTextSerializer::WriteObject(std::string_view name, TSerializable* object) {
    if (!object) return;
    OpenElement(name);
    {
        // The scope ends before CloseElement, so the closing tag lines up with the opening one.
        TLevelScope inside(*this);
        object->WriteTo(*this);
    }
    CloseElement(name);
}

void TXMLTextSerializer::WriteRepeatedList(std::string_view name, TSerializableList* list) {
    if (!list) return;
    OpenElement(name);
    // The outer element and its items share one name and one indentation, as the level is not
    // raised in between.
    for (int i = 0; i < list->Count(); ++i) WriteObject(name, list->GetItem(i));
    CloseElement(name);
}

void TXMLTextSerializer::WriteRepeatedStrings(std::string_view name, TStrings* strings) {
    if (!strings) return;
    // Unlike the list above, the strings get no surrounding element, and an empty collection
    // writes nothing.
    for (int i = 0; i < strings->Count(); ++i) WriteString(name, strings->Get(i));
}

// --- TXMLStringSerializer ---

const TSerializableClass& TXMLStringSerializer::StaticClass() {
    return SerializableClass<TXMLStringSerializer, TXMLTextSerializer>("TXMLStringSerializer");
}

void TXMLStringSerializer::SetText(std::string text) {
    FText = std::move(text);
    FReadPos = 0;
}

std::string TXMLStringSerializer::TakeText() {
    // FText serves as input and as output. If some of it has been read, only the unread rest is
    // returned; otherwise the whole text is moved out without a copy. The serializer is empty
    // afterwards.
    std::string text = FReadPos ? FText.substr(FReadPos) : std::move(FText);
    FText.clear();
    FReadPos = 0;
    return text;
}

namespace {
// What a serializer with a sink gathers before handing it on: large enough that the sink's calls
// cost nothing beside the text, small enough to stay in the processor's cache.
constexpr size_t SinkPieceSize = 64 * 1024;
}  // namespace

void TXMLStringSerializer::HandOn(size_t least) {
    // A minimum of 0 passes on whatever there is, but an empty piece is not sent. Without a sink
    // the text simply stays in FText.
    if (!FSink || FText.size() < least || FText.empty()) return;
    FSink(FText);
    FText.clear();  // keeps its storage for the next piece
}

bool TXMLStringSerializer::OutputLine(std::string_view line) {
    FText += line;
    FText += "\r\n"sv;
    // Tested after the line has been added, so a piece may exceed SinkPieceSize by part of its
    // last line.
    HandOn(SinkPieceSize);
    return false;
}

bool TXMLStringSerializer::OutputRaw(std::string_view text) {
    FText += text;
    HandOn(SinkPieceSize);
    return false;
}

void TXMLStringSerializer::Flush() {
    // The base class first moves the unfinished line into FText through OutputRaw; handing on
    // before that would leave it behind.
    TXMLTextSerializer::Flush();
    HandOn(0);
}

void TXMLStringSerializer::Destroy() {
    // What is left goes nowhere now: the sink may be gone (an error that ends a write unwinds here).
    FSink = nullptr;
    TXMLTextSerializer::Destroy();
}

// --- Element tree as text ---

void TXMLElement::WriteTo(TSerializer& serializer) {
    if (auto* out = dynamic_cast<TXMLTextSerializer*>(&serializer)) WriteXML(*out);
}

// Without a sink the serializer keeps the whole text, which is returned.
std::string TXMLElement::GetXMLText() { return WrittenXMLText(nullptr); }

// The flush inside hands everything to the sink, so the string returned is empty and can be
// ignored.
void TXMLElement::WriteXMLText(const TTextSink& sink) { WrittenXMLText(sink); }

std::string TXMLElement::WrittenXMLText(const TTextSink& sink) {
    // Declared before the serializer, which holds its address, so that it is destroyed after it.
    TSerializerDiagnostics diagnostics;
    TSerializablePtr<TXMLStringSerializer> out(CreateSerializable<TXMLStringSerializer>());
    out->SetDiagnostics(&diagnostics);
    out->SetSink(sink);
    WriteTo(*out);
    out->Flush();
    std::string text = out->TakeText();
    // Messages gathered during the write are passed to this element, with line numbers that refer
    // to the written text.
    for (auto& d : diagnostics) AddDiagnostic(d.Line, std::move(d.Text));
    return text;
}

void TXMLAttributes::WriteTo(TSerializer& serializer) {
    if (auto* out = dynamic_cast<TXMLTextSerializer*>(&serializer)) WriteXML(*out);
}

void TXMLAttributes::WriteXML(TXMLTextSerializer& text) {
    TXMLTextSerializer* out = &text;
    const bool types = out->WriteTypes();
    // The name is searched for the type attribute's name, not compared with it, so longer names
    // containing it are left out too.
    auto left = [&](const TXMLAttribute& a) { return !types && a.Name.find(TypeAttributeName) != std::string::npos; };
    const std::vector<TXMLAttribute>& items = FItems;
    // Most elements of a tree carry only their descriptor's type, which is not written.
    if (std::all_of(items.begin(), items.end(), left)) return;
    // Each attribute as written, so that the wrap sum counts what stands in the file.
    std::vector<std::string> texts(items.size());
    std::vector<bool> written(items.size());
    size_t sum = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const TXMLAttribute& a = items[i];
        if (left(a)) continue;
        written[i] = true;
        // AppendName and AppendText write to FPending, so the empty string is swapped in to catch
        // one attribute and swapped out again afterwards. The tag begun in FPending is untouched
        // meanwhile.
        std::swap(out->FPending, texts[i]);
        out->AppendName(a.Name);
        out->FPending += "=\"";
        out->AppendText(a.Value, true, a.Name);
        out->FPending += '"';
        std::swap(out->FPending, texts[i]);
        sum += texts[i].size() + 1;  // name + value + 4 is the text with "=" and its quotes, plus the blank
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (!written[i]) continue;
        // a="1" counts 6: five characters and a blank. Up to a sum of 80 the attributes stay on
        // one line; beyond that those after the first item get a line of their own. The break and
        // indent then replace the blank, which the reader skips inside a tag.
        if (sum <= 80 || i == 0) {
            out->FPending += ' ';
        } else {
            out->EndLine();
            out->AppendIndent(out->FLevel);
        }
        out->FPending += texts[i];
    }
}

void TXMLElement::WriteXML(TXMLTextSerializer& out) {
    const int level = out.FLevel;
    out.AppendIndent(level);
    out.FPending += '<';
    out.AppendName(FName);
    if (FAttributes && FAttributes->Count() > 0) {
        // Attributes that are wrapped onto new lines are indented one level deeper than the tag.
        TXMLTextSerializer::TLevelScope inside(out);
        // Puts the previous setting back even if writing throws, so one element's FTyped does not
        // carry over to others.
        struct TRestoreTypes {
            TXMLTextSerializer& Out;
            bool Saved;
            ~TRestoreTypes() { Out.SetWriteTypes(Saved); }
        } restore{out, out.WriteTypes()};
        out.SetWriteTypes(FTyped);
        FAttributes->WriteXML(out);
    }
    if (!FChildren.empty()) {
        out.FPending += '>';
        // The element's own text is written ahead of its children, whatever their order was when
        // it was read.
        out.AppendText(FText, false, FName);
        out.EndLine();
        {
            TXMLTextSerializer::TLevelScope inside(out);
            for (TXMLElement* child : FChildren) child->WriteXML(out);
        }
        out.AppendIndent(level);
        out.FPending += "</"sv;
        out.AppendName(FName);
        out.FPending += '>';
    } else if (!FText.empty()) {
        // Tags and text stay on one line: a break or indent added here would be read back as part
        // of the text.
        out.FPending += '>';
        out.AppendText(FText, false, FName);
        out.FPending += "</"sv;
        out.AppendName(FName);
        out.FPending += '>';
    } else {
        out.FPending += " />"sv;
    }
    out.EndLine();
}

namespace {

// A comment cannot hold "--" (nor end in "-" before its closing marker, which a line break
// prevents here): a blank goes between the hyphens.
std::string CommentSafe(std::string_view line) {
    std::string result;
    result.reserve(line.size());
    for (char c : line) {
        // "a--b" becomes "a- -b" and "---" becomes "- - -", as the last character added is the one
        // compared.
        if (c == '-' && !result.empty() && result.back() == '-') result += ' ';
        result += c;
    }
    return result;
}

}  // namespace

// Section text has no references: characters the encoding lacks, and the closing marker of
// a CDATA section, are written by ending the section and opening a new one around them.
void TXMLCDataSection::WriteXML(TXMLTextSerializer& out) {
    const int level = out.FLevel;
    out.AppendIndent(level);
    out.FPending += "<![CDATA[";
    out.EndLine();
    const bool utf8 = out.OutputEncoding() == TXMLEncoding::Utf8;
    for (std::string_view line : SectionLines(GetText())) {
        // Empty lines get no indent, so they hold no stray blanks.
        if (!line.empty()) out.AppendIndent(level);
        size_t i = 0;
        while (i < line.size()) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c == ']' && line.substr(i, 3) == "]]>") {
                // The first section ends after the text "]]" and a new one begins with ">", so a
                // reader that joins both gets "]]>" back.
                out.FPending += "]]]]><![CDATA[>";
                i += 3;
                continue;
            }
            if (c < 0x80) {
                // Tab is the only control character kept; line breaks do not occur here, since
                // SectionLines has split the text at them.
                if (c < 0x20 && c != '\t')
                    out.AddDiagnostic(out.OutputLineCount() + 1,
                                      "Character " + CodeText(c) + " cannot be stored in XML and was left out of CDATA");
                else
                    out.FPending += char(c);
                ++i;
                continue;
            }
            const char32_t code = rtl::DecodeUtf8(line, i);
            if (!IsXMLChar(code)) {
                out.AddDiagnostic(out.OutputLineCount() + 1, "Character " + CodeText(uint32_t(code)) +
                                                                 " cannot be stored in XML and was left out of CDATA");
            } else if (utf8) {
                rtl::AppendUtf8(out.FPending, code);
            } else if (uint8_t byte; rtl::UnicodeToCp1252(code, byte)) {
                out.FPending += char(byte);
            } else {
                // The reference has to stand between two sections, where it is resolved: U+0416
                // comes out as "]]>&#1046;<![CDATA[".
                out.FPending += "]]>";
                AppendCharRef(out.FPending, uint32_t(code));
                out.FPending += "<![CDATA[";
            }
        }
        out.EndLine();
    }
    out.Flush();
    out.AppendIndent(level);
    out.FPending += "]]>";
    out.EndLine();
}

void TXmlCommentSection::WriteXML(TXMLTextSerializer& out) {
    const int level = out.FLevel;
    out.AppendIndent(level);
    out.FPending += "<!--";
    out.EndLine();
    for (std::string_view line : SectionLines(GetText())) {
        out.AppendIndent(level);
        // Hyphens are parted before encoding, one line at a time; the indent and break between
        // lines keep hyphens of neighbouring lines apart.
        const std::string safe = CommentSafe(line);
        size_t i = 0;
        const bool utf8 = out.OutputEncoding() == TXMLEncoding::Utf8;
        while (i < safe.size()) {
            const unsigned char c = static_cast<unsigned char>(safe[i]);
            if (c < 0x80) {
                if (c >= 0x20 || c == '\t')
                    out.FPending += char(c);
                else
                    out.AddDiagnostic(out.OutputLineCount() + 1, "Character " + CodeText(c) +
                                                                     " cannot be stored in XML and was left out of a comment");
                ++i;
                continue;
            }
            const char32_t code = rtl::DecodeUtf8(safe, i);
            uint8_t byte;
            // In UTF-8 the XML rules decide, in Windows-1252 the code page does. What fails
            // becomes a question mark without a diagnostic, whereas control characters above are
            // dropped with one.
            if (utf8 && IsXMLChar(code))
                rtl::AppendUtf8(out.FPending, code);
            else if (!utf8 && rtl::UnicodeToCp1252(code, byte))
                out.FPending += char(byte);
            else
                out.FPending += '?';  // a comment has no way to name the character
        }
        out.EndLine();
    }
    out.AppendIndent(level);
    out.FPending += "-->";
    out.EndLine();
}

void TXMLDocument::WriteXML(TXMLTextSerializer& out) {
    // The document's encoding applies to this write alone; the serializer gets its former one
    // back, even after an exception.
    struct TRestoreEncoding {
        TXMLTextSerializer& Out;
        TXMLEncoding Saved;
        ~TRestoreEncoding() { Out.SetOutputEncoding(Saved); }
    } restore{out, out.OutputEncoding()};
    const std::string encoding = WrittenXMLEncoding(FEncoding);
    // Set from the very name that goes into the declaration, so the bytes that follow match what
    // it announces.
    out.SetOutputEncoding(XMLEncodingOf(encoding));
    out.FPending += "<?xml version=\"1.0\" encoding=\"";
    out.FPending += encoding;
    out.FPending += "\"?>";
    out.EndLine();
    // These stand between the declaration and the root element, where TXMLDocument::ReadXML
    // collects them again.
    for (TXmlCommentSection* comment : FLeadingComments) static_cast<TXMLElement*>(comment)->WriteXML(out);
    TXMLElement::WriteXML(out);
}

// Works on single bytes, so UTF-8 passes through intact. Quotes and control characters are not
// touched, so the result suits element text but not a quoted attribute value.
std::string EscapeXMLText(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            default: result += c; break;
        }
    }
    return result;
}

}  // namespace velmora
