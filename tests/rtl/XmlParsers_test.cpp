#include "tests/support/BuildPaths.h"
#include "rtl/XmlParsers.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Unicode.h"
#include "rtl/ModuleLifetime.h"
#include "src/documents/FileCacheRecords.h"
#include "tests/support/SerializableTestItems.h"
#include "tests/support/TempFolder.h"

#include "tests/support/RepeatedText.h"
#include "tests/support/XmlTestText.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using test::Names;

const std::string& ParsedDeclaration = test::XmlDeclaration;
constexpr auto ParsedLines = test::XmlLines;

TSerializablePtr<TXMLDocument> Parse(const std::string& text, TXMLParseInfo* info = nullptr) {
    auto document = MakeSerializable<TXMLDocument>("Doc");
    ParseXMLText(text, *document, info);
    return document;
}

std::string ParseErrorOf(const std::string& text, TXMLDocument* document = nullptr) {
    auto own = MakeSerializable<TXMLDocument>("Doc");
    try {
        ParseXMLText(text, document ? *document : *own);
    } catch (const EPortalServiceError& e) {
        return e.Message();
    }
    return "no error";
}

TEST(XmlParsers, CacheListRoundTrip) {
    auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
    const char* guids[] = {"{1}", "{2 & <3>}", "caf\xC3\xA9 \xCE\xA9"};
    for (int i = 0; i < 3; ++i) {
        list->AddNew();
        list->GetRecord(i)->DocumentRevisionGUID = guids[i];
        list->GetRecord(i)->FilePath = i == 1 ? "" : "/cache/f" + std::to_string(i);
        list->GetRecord(i)->LastModifiedLocal = i == 2 ? 0 : EncodeDateTime(2009, 6, 1, 14, 5, 9, 30 + i);
    }
    auto written = MakeSerializable<TXMLDocument>("Cache_TWorkspaceFileCacheRecords");
    const std::string descriptor = "TWorkspaceFileCacheRecords xsi:type=\"TWorkspaceFileCacheRecords\"";
    written->WriteObject(descriptor, list.get());
    const std::string text = written->GetXMLText();

    auto document = MakeSerializable<TXMLDocument>("Cache_TWorkspaceFileCacheRecords");
    TXMLParseInfo info;
    ParseXMLText(text, *document, &info);
    EXPECT_EQ("Cache_TWorkspaceFileCacheRecords", info.RootName);
    EXPECT_EQ("windows-1252", info.Encoding);
    auto back = MakeSerializable<TWorkspaceFileCacheRecords>();
    document->ReadObject(descriptor, back.get());
    ASSERT_EQ(3, back->Count());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->GetRecord(i)->DocumentRevisionGUID, back->GetRecord(i)->DocumentRevisionGUID);
        EXPECT_EQ(list->GetRecord(i)->FilePath, back->GetRecord(i)->FilePath);
        EXPECT_EQ(list->GetRecord(i)->LastModifiedLocal, back->GetRecord(i)->LastModifiedLocal);
        EXPECT_EQ(0, back->GetRecord(i)->LastDownloadLocal);
    }
    // And the tree read here writes the same text again.
    EXPECT_EQ(text, document->GetXMLText());
}

TEST(XmlParsers, TheRootStandsForTheDocument) {
    TXMLParseInfo info;
    auto document = Parse("<Other a=\"1\" xmlns:xsd=\"x\"><child>t</child></Other>", &info);
    EXPECT_EQ("Doc", document->Name());
    EXPECT_EQ("Other", info.RootName);
    EXPECT_EQ("", info.Encoding);
    EXPECT_EQ("", document->GetAttribute("a"));
    EXPECT_EQ("http://www.w3.org/2001/XMLSchema", document->GetAttribute("xmlns:xsd"));
    EXPECT_EQ("t", document->GetChildText("child"));
    EXPECT_EQ(1, document->ChildCount());
}

TEST(XmlParsers, TextsBlanksAndSections) {
    auto document = Parse(ParsedDeclaration + ParsedLines({"<r>",
                                               "    <blank>   </blank>",
                                               "    <mixed>before<b/>after</mixed>",
                                               "    <typed xsi:type=\"ns1:X\" n=\"&#65;&amp;\"/>",
                                               "    <!--",
                                               "    first",
                                               "",
                                               "    third",
                                               "    -->",
                                               "    <![CDATA[",
                                               "    <raw> & \xE9",
                                               "    ]]>",
                                               "    <e>&#13;&#10;\x80&#8364;&lt;</e>",
                                               "</r>"}));
    ASSERT_EQ(6, document->ChildCount());
    EXPECT_EQ("   ", document->GetChildText("blank"));
    EXPECT_EQ("beforeafter", document->GetChildText("mixed"));
    EXPECT_EQ(1, document->FindChild("mixed")->ChildCount());
    TXMLElement* typed = document->FindChild("typed");
    EXPECT_TRUE(typed->Typed());
    EXPECT_EQ("A&", typed->GetAttribute("n"));
    EXPECT_EQ(5, typed->Line());
    EXPECT_EQ(TXMLNodeKind::Comment, document->GetChild(3)->Kind());
    EXPECT_EQ("first\r\n\r\nthird\r\n", document->GetChild(3)->GetText());
    EXPECT_EQ(TXMLNodeKind::CData, document->GetChild(4)->Kind());
    EXPECT_EQ("<raw> & \xC3\xA9\r\n", document->GetChild(4)->GetText());
    EXPECT_EQ("\r\n\xE2\x82\xAC\xE2\x82\xAC<", document->GetChildText("e"));
}

TEST(XmlParsers, TheSameTreeAsTheOwnReader) {
    const std::string text = ParsedDeclaration + ParsedLines({"<Doc xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"",
                                                  "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">",
                                                  "    <a>\xE9 &amp; &#937;</a>",
                                                  "    <list>",
                                                  "        <!--",
                                                  "        c",
                                                  "        -->",
                                                  "        <item k=\"v &quot;q&quot;\">x</item>",
                                                  "        <item />",
                                                  "    </list>",
                                                  "</Doc>"});
    auto parsed = Parse(text);
    auto own = MakeSerializable<TXMLDocument>();
    auto in = MakeSerializable<TXMLStringSerializer>(text);
    own->ReadFrom(*in);
    EXPECT_EQ(own->GetXMLText(), parsed->GetXMLText());
    EXPECT_EQ(text, parsed->GetXMLText());
}

TEST(XmlParsers, Encodings) {
    EXPECT_EQ("\xC3\xA9", Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>\xC3\xA9</a></r>")->GetChildText("a"));
    EXPECT_EQ("\xC3\xA9", Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>\xE9</a></r>")->GetChildText("a"));
    EXPECT_EQ("\xE2\x80\x9C", Parse("<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?><r><a>\x93</a></r>")->GetChildText("a"));
    // The five bytes windows-1252 leaves undefined come through as the controls of their number.
    EXPECT_EQ("\xC2\x81", Parse(ParsedDeclaration + "<r><a>\x81</a></r>")->GetChildText("a"));
    EXPECT_NE("no error", ParseErrorOf("<?xml version=\"1.0\" encoding=\"shift_jis\"?><r/>"));
    EXPECT_NE("no error", ParseErrorOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xE9</r>"));
}

// A windows-1252 text, however its declaration spells the name, reads as the same document written
// in UTF-8: names, attributes, texts, comments, sections and references, with the lines of its
// elements and the controls of older files left out.
TEST(XmlParsers, AWindows1252TextReadsAsItsUtf8Twin) {
    const std::string body = ParsedLines({"<r>", "<Caf\xE9 k=\"\x80 \x93q\x94\">na\xEFve \x85</Caf\xE9>",
                                          "<!--", "\xA9 1999", "-->", "<s><![CDATA[\n\xDF <x>]]></s>",
                                          "<t>&#233;\x01\xE9&amp;\x81</t>", "</r>"});
    const std::string utf8Body = rtl::Cp1252ToUtf8(body);
    TXMLParseInfo twinInfo;
    auto twin = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + utf8Body, &twinInfo);
    ASSERT_EQ("na\xC3\xAFve \xE2\x80\xA6", twin->GetChildText("Caf\xC3\xA9"));
    for (const std::string declaration :
         {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "<?xml version='1.0' encoding='CP1252'?>",
          "<?xml version=\"1.0\"\r\n  encoding = \"X-Cp1252\" standalone=\"yes\"?>"}) {
        SCOPED_TRACE(declaration);
        TXMLParseInfo info;
        auto document = Parse(declaration + "\r\n" + body, &info);
        const int after = int(std::count(declaration.begin(), declaration.end(), '\n')) + 1;
        EXPECT_EQ(twin->GetXMLText(), document->GetXMLText());
        TXMLElement* cafe = document->FindChild("Caf\xC3\xA9");
        ASSERT_NE(nullptr, cafe);
        EXPECT_EQ(after + 2, cafe->Line());
        EXPECT_EQ("\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D", cafe->GetAttribute("k"));
        EXPECT_EQ("\xC3\xA9\xC3\xA9&\xC2\x81", document->GetChildText("t"));
        EXPECT_EQ(twinInfo.Diagnostics.size(), info.Diagnostics.size());
        ASSERT_EQ(1u, info.Diagnostics.size());
        EXPECT_EQ(after + 8, info.Diagnostics[0].Line);
    }
}

// The excerpt of a fault in a windows-1252 text is its own line, converted once, and on a long
// line the part around the fault's column.
TEST(XmlParsers, AFaultInAWindows1252TextShowsItsOwnLine) {
    const std::string shortLine = ParseErrorOf(ParsedDeclaration + "<r>\r\n<a>\xE9t\xE9</b>\r\n</r>");
    EXPECT_EQ("XML Parse error ( mismatched tag ) in line : 3:\r\n<<<a>\xC3\xA9t\xC3\xA9</b>>>", shortLine);
    const std::string longLine =
        ParseErrorOf(ParsedDeclaration + "<r>\r\n<a>" + std::string(250, '\xE9') + "</a><b></r>\r\n");
    EXPECT_EQ(0u, longLine.find("XML Parse error ( mismatched tag ) in line : 3:\r\n<<")) << longLine;
    EXPECT_NE(std::string::npos, longLine.find("</a><b></r>>>")) << longLine;
}

// A line ends at LF, CR LF or CR alone, as in XML, in every encoding the reader takes; a UTF-16
// text's bytes are no characters (U+010A holds a line feed's byte). The lines of elements, of
// characters left out and of faults, and the line a fault shows, are the same in each.
TEST(XmlParsers, EveryLineEndAndEncodingGiveTheSameLines) {
    enum TForm { Lf, CrLf, Cr, Windows1252, Utf16LE, Utf16BE };
    // Line 3 holds a control character (left out of byte-oriented texts), line 5 the element c,
    // line 6 a fault in a faulty text.
    auto text = [](TForm form, bool faulty) {
        const bool wide = form == Utf16LE || form == Utf16BE;
        std::string utf8 = std::string("<?xml version=\"1.0\" encoding=\"") +
                           (form == Windows1252 ? "windows-1252" : wide ? "UTF-16" : "UTF-8") + "\"?>\n<r>\n<a>x" +
                           (wide ? "" : "\x01") + "</a>\n<b>\xC4\x8A</b>\n<c>y</c>\n<a>\xC3\xA9</" + (faulty ? "b" : "a") +
                           ">\n</r>\n";
        if (form == Windows1252) utf8 = rtl::Utf8ToCp1252(utf8);
        if (form == CrLf || form == Cr)
            for (size_t at = utf8.find('\n'); at != std::string::npos; at = utf8.find('\n', at + 2))
                utf8.replace(at, 1, form == Cr ? "\r" : "\r\n");
        if (!wide) return utf8;
        std::string bytes;
        for (const char16_t unit : u"\uFEFF" + rtl::Utf8ToUtf16(utf8)) {
            const char low = char(unit & 0xFF), high = char(unit >> 8);
            bytes += form == Utf16LE ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    for (const TForm form : {Lf, CrLf, Cr, Windows1252, Utf16LE, Utf16BE}) {
        SCOPED_TRACE(form);
        TXMLParseInfo info;
        auto document = Parse(text(form, false), &info);
        ASSERT_NE(nullptr, document->FindChild("c"));
        EXPECT_EQ(5, document->FindChild("c")->Line());
        if (form == Windows1252) {
            // U+010A is not in windows-1252.
            EXPECT_EQ("?", document->GetChildText("b"));
        } else {
            EXPECT_EQ("\xC4\x8A", document->GetChildText("b"));
        }
        if (form == Utf16LE || form == Utf16BE) {
            EXPECT_TRUE(info.Diagnostics.empty());
        } else {
            ASSERT_EQ(1u, info.Diagnostics.size());
            EXPECT_EQ(3, info.Diagnostics[0].Line);
        }
        EXPECT_EQ("XML Parse error ( mismatched tag ) in line : 6:\r\n<<<a>\xC3\xA9</b>>>", ParseErrorOf(text(form, true)));
    }
    // A long UTF-8 line is shown in whole characters around the fault.
    std::string longLine = "<?xml version=\"1.0\"?>\n<r>\n<a>";
    for (int i = 0; i < 250; ++i) longLine += "\xC3\xA9";
    const std::string fault = ParseErrorOf(longLine + "</a><b></r>\n");
    EXPECT_EQ(0u, fault.find("XML Parse error ( mismatched tag ) in line : 3:\r\n<<\xC3\xA9")) << fault;
    EXPECT_TRUE(fault.ends_with("\xC3\xA9</a><b></r>>>")) << fault;
    EXPECT_EQ(fault, rtl::Utf16ToUtf8(rtl::Utf8ToUtf16(fault))) << "UTF-8 throughout";
}

TEST(XmlParsers, BadInputRaisesWithItsLineAndAppendsNothing) {
    struct {
        std::string Text;
        std::string Message;
        int Line;
    } cases[] = {
        {ParsedDeclaration + "<r>\r\n<a>1</a>\r\n<b>", "the text ends inside the element \"b\"", 4},
        {ParsedDeclaration + "<r>\r\n", "the text ends inside the element \"r\"", 3},
        {ParsedDeclaration + "<r>\r\n<a>1</a>\r\n<b", "unclosed token", 4},
        {ParsedDeclaration + "<r>\r\n<a>1</b>\r\n</r>", "mismatched tag", 3},
        {"", "no element found", 1},
        {ParsedDeclaration + "<r>\r\n<a x=\"1\" x=\"2\"/>\r\n</r>", "duplicate attribute", 3},
        {"<?xml version=\"1.0\"?>\r\n<!DOCTYPE r [<!ENTITY a \"aaaa\">]>\r\n<r>&a;</r>",
         "document type declarations are not accepted", 2},
        {ParsedDeclaration + "<r>&undefined;</r>", "undefined entity", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        auto document = MakeSerializable<TXMLDocument>("Doc");
        const std::string message = ParseErrorOf(c.Text, document.get());
        EXPECT_EQ(0u, message.find("XML Parse error ( " + c.Message + " ) in line : " + std::to_string(c.Line) + ":\r\n<<"))
            << message;
        EXPECT_EQ(0, document->ChildCount());
    }
}

// Text that does not repeat with the pieces the reader hands on: a piece lost, doubled or joined
// at the wrong place changes it. It may stand in a name, a value, a comment or a section.
std::string LongValue(size_t size) {
    std::string value;
    value.reserve(size + 16);
    for (size_t i = 0; value.size() < size; ++i) value += std::to_string(i) + (i % 3 ? "." : "_");
    value.resize(size);
    return value;
}

// A token longer than many pieces of the text (an attribute value, a comment, an element's name,
// inside the root or before it) reads whole, and what follows keeps its line: the token's line is
// line 3, the element after it is on line 5 and a fault on line 6.
TEST(XmlParsers, TokensLongerThanManyPiecesReadWholeAndKeepTheLinesAfterThem) {
    const std::string value = LongValue(700 * 1024);
    const struct Case {
        const char* What;
        std::string Lines2And3;
        std::function<void(TXMLDocument&)> Check;
    } cases[] = {
        {"an attribute value", "<r>\r\n<e a=\"" + value + "\"/>",
         [&](TXMLDocument& d) { EXPECT_EQ(value, d.GetChild(0)->GetAttribute("a")); }},
        {"an attribute value in windows-1252", "<r>\r\n<e a=\"\xE9" + value + "\"/>",
         [&](TXMLDocument& d) { EXPECT_EQ("\xC3\xA9" + value, d.GetChild(0)->GetAttribute("a")); }},
        {"a comment", "<r>\r\n<!--" + value + "-->",
         [&](TXMLDocument& d) { EXPECT_EQ(value + "\r\n", d.GetChild(0)->GetText()); }},
        {"an element's name", "<r>\r\n<e" + value + "/>",
         [&](TXMLDocument& d) { EXPECT_EQ("e" + value, d.GetChild(0)->Name()); }},
        {"a section", "<r>\r\n<![CDATA[" + value + "]]>",
         [&](TXMLDocument& d) { EXPECT_EQ(value + "\r\n", d.GetChild(0)->GetText()); }},
        {"a processing instruction", "<r>\r\n<?p " + value + "?>", [](TXMLDocument&) {}},
        {"a comment before the root", "<!--" + value + "-->\r\n<r>",
         [](TXMLDocument& d) { EXPECT_EQ(1, d.ChildCount()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string head = ParsedDeclaration + c.Lines2And3 + "\r\n\r\n<after/>\r\n";
        auto document = Parse(head + "</r>\r\n");
        TXMLElement* after = document->FindChild("after");
        ASSERT_NE(nullptr, after);
        EXPECT_EQ(5, after->Line());
        c.Check(*document);
        const std::string fault = ParseErrorOf(head + "<b></r>\r\n");
        EXPECT_EQ(0u, fault.find("XML Parse error ( mismatched tag ) in line : 6:")) << fault.substr(0, 80);
    }
}

// The reader's limits hold with a long token before what they refuse.
TEST(XmlParsers, LimitsHoldAfterALongToken) {
    const std::string value = LongValue(300 * 1024);
    std::string deep = "<r a=\"" + value + "\">";
    for (int i = 0; i < MaxXMLDepth; ++i) deep += "<a>";
    const struct {
        std::string Text;
        std::string Message;
    } cases[] = {
        {deep, "Elements are nested more than 256 levels deep"},
        {ParsedDeclaration + "<!--" + value + "-->\r\n<!DOCTYPE r [<!ENTITY a \"aaaa\">]>\r\n<r>&a;</r>",
         "document type declarations are not accepted ) in line : 3:"},
        {ParsedDeclaration + "<r/>\r\n<!--" + value + "-->\r\n<r/>", "junk after document element ) in line : 4:"},
        {ParsedDeclaration + "<r a=\"" + value, "unclosed token ) in line : 2:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        auto document = MakeSerializable<TXMLDocument>("Doc");
        const std::string message = ParseErrorOf(c.Text, document.get());
        EXPECT_NE(std::string::npos, message.find(c.Message)) << message.substr(0, 100);
        EXPECT_EQ(0, document->ChildCount());
    }
}

// Records the pieces of the text as the reader hands them to the parser.
class TPieceRecorder : public TXMLEventReader {
public:
    using TXMLEventReader::TXMLEventReader;
    std::vector<std::pair<size_t, size_t>> Pieces;  // offset, length

protected:
    void PieceFed(size_t offset, size_t length) override { Pieces.emplace_back(offset, length); }
};

// While a long token stays open the pieces grow with it, each three times what the parser holds of
// the token, and once it ends they are short again: the parser is never handed the whole rest of
// the text (which it would copy), and each byte goes to it once, in order.
TEST(XmlParsers, ALongTokenGrowsThePiecesAndNeverFeedsTheWholeRest) {
    constexpr size_t Piece = 64 * 1024;
    const std::string value = LongValue(2 << 20);
    const std::string head = ParsedDeclaration + "<r>\r\n<e a=\"" + value + "\"/>\r\n";
    std::string text = head;
    const std::string line = "<x>" + std::string(1000, 'y') + "</x>\r\n";
    while (text.size() < head.size() + (8 << 20)) text += line;
    text += "</r>\r\n";
    auto container = MakeSerializable<TXMLElement>();
    TXMLParseInfo info;
    TPieceRecorder reader(text, *container, info);
    while (reader.Read()) {
    }
    ASSERT_EQ(value, container->GetChild(0)->GetAttribute("a"));
    size_t next = 0, whileOpen = 0, longest = 0;
    for (const auto& [offset, length] : reader.Pieces) {
        SCOPED_TRACE(testing::Message() << "piece at " << offset << " of " << length << " bytes");
        EXPECT_EQ(next, offset);
        next = offset + length;
        longest = std::max(longest, length);
        if (offset < head.size()) ++whileOpen;
        // After the token the pieces are back to their first length.
        if (offset > head.size() + Piece && next < text.size()) {
            EXPECT_EQ(Piece, length);
        }
    }
    EXPECT_EQ(text.size(), next);
    EXPECT_LE(longest, 3 * value.size());
    EXPECT_LT(longest, text.size() - head.size());
    // Growing fourfold from 64 KiB past 2 MiB: a few pieces, not one per 64 KiB of the token.
    EXPECT_LE(whileOpen, 5u);
}

// Attributes come in the order written, each with its own value, however many an element has.
TEST(XmlParsers, ManyAttributesKeepTheirOrderAndValues) {
    std::string text = "<r><e";
    constexpr int Count = 5000;
    for (int i = 0; i < Count; ++i) text += " a" + std::to_string(Count - i) + "=\"" + std::to_string(i * 7) + "\"";
    text += "/></r>";
    auto document = Parse(text);
    const TXMLAttributes* attributes = document->GetChild(0)->Attributes();
    ASSERT_NE(nullptr, attributes);
    ASSERT_EQ(Count, attributes->Count());
    for (int i = 0; i < Count; ++i) {
        EXPECT_EQ("a" + std::to_string(Count - i), attributes->Get(i).Name);
        EXPECT_EQ(std::to_string(i * 7), attributes->Get(i).Value);
    }
    EXPECT_EQ("0", document->GetChild(0)->GetAttribute("a5000"));
}

TEST(XmlParsers, DeepNestingIsRefused) {
    std::string deep;
    for (int i = 0; i < MaxXMLDepth + 1; ++i) deep += "<a>";
    for (int i = 0; i < MaxXMLDepth + 1; ++i) deep += "</a>";
    EXPECT_NE(std::string::npos, ParseErrorOf(deep).find("nested more than 256 levels"));
    std::string fits;
    for (int i = 0; i < MaxXMLDepth; ++i) fits += "<a>";
    for (int i = 0; i < MaxXMLDepth; ++i) fits += "</a>";
    EXPECT_EQ("no error", ParseErrorOf(fits));
}

// A text past the size limit is refused before a byte of it is read: the text here is a
// mapping of zero pages that the system only provides when they are touched.
TEST(XmlParsers, TextLongerThanTheLimitIsRefusedUnread) {
    const size_t size = MaxXMLTextSize + 1;
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(MAP_FAILED, pages);
    auto document = MakeSerializable<TXMLDocument>("Doc");
    std::string message = "no error";
    try {
        ParseXMLText(std::string_view(static_cast<const char*>(pages), size), *document);
    } catch (const EPortalServiceError& e) {
        message = e.Message();
    }
    munmap(pages, size);
    EXPECT_EQ(0u, message.find("XML Parse error ( the text is longer than 512 MB ) in line : 0:")) << message;
    EXPECT_EQ(0, document->ChildCount());
}

TEST(XmlParsers, ControlCharactersOfOlderFilesAreLeftOut) {
    TXMLParseInfo info;
    auto document = Parse(ParsedDeclaration + "<r>\r\n<a>x\x01y\x1Fz</a>\r\n</r>", &info);
    EXPECT_EQ("xyz", document->GetChildText("a"));
    ASSERT_EQ(2u, info.Diagnostics.size());
    EXPECT_EQ(3, info.Diagnostics[0].Line);
    EXPECT_EQ("Control character 1 left out", info.Diagnostics[0].Text);
}

TEST(XmlParsers, BadValuesAreNotedWithTheirLines) {
    auto document = Parse(ParsedDeclaration + ParsedLines({"<r>", "    <item>", "        <Number>12x</Number>", "    </item>", "</r>"}));
    TSerializerDiagnostics diagnostics;
    document->SetDiagnostics(&diagnostics);
    int32_t number = 5;
    document->FindChild("item")->ReadInteger("Number xsi:type=\"xsd:int\"", number);
    EXPECT_EQ(0, number);
    ASSERT_EQ(1u, diagnostics.size());
    EXPECT_EQ(4, diagnostics[0].Line);
    EXPECT_EQ("Value \"12x\" of \"Number\" is not a 32-bit integer; read as 0", diagnostics[0].Text);
}

std::string Fixture(const std::string& name) {
    return test::TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/xml/" + name);
}

// A typed document: its one element read as the object its xsi:type names, and written back
// under the same names.
TEST(XmlParsers, TypedSchemaGoldenFileRoundTrips) {
    RunUnitStartups();
    const std::string golden = Fixture("Typed-schema.xml");
    auto document = MakeSerializable<TXMLDocument>("Envelope");
    ParseXMLText(golden, *document);
    ASSERT_EQ(1, document->ChildCount());
    const std::string name = document->GetChild(0)->Name();
    TSerializablePtr<TSerializable> object(document->ReadNewObject(name, TSerializable::StaticClass()));
    ASSERT_EQ("TXMLVariantSchema", object->ClassName());
    auto written = MakeSerializable<TXMLDocument>("Envelope");
    written->WriteTypedObject(name, object.get());
    EXPECT_EQ(golden, written->GetXMLText());
}

TEST(XmlParsers, TypedListGoldenFileRoundTrips) {
    test::RegisterTestItems();
    const std::string golden = Fixture("Typed-list.xml");
    auto document = MakeSerializable<TXMLDocument>("Result");
    ParseXMLText(golden, *document);
    auto list = MakeSerializable<TSerializableList>(&test::TTestItem::StaticClass(), true);
    document->ReadTypedList("Rec", list.get());
    ASSERT_EQ(3, list->Count());
    EXPECT_EQ("TTestItemOther", list->GetItem(0)->ClassName());
    EXPECT_EQ("one & only", static_cast<test::TTestItem*>(list->GetItem(0))->Name);
    EXPECT_EQ(NullInteger, static_cast<test::TTestItem*>(list->GetItem(2))->Number);
    auto written = MakeSerializable<TXMLDocument>("Result");
    written->WriteTypedList("Rec", list.get());
    EXPECT_EQ(golden, written->GetXMLText());
}

// Every golden file also reads with the system's own reader and writes back the same.
TEST(XmlParsers, GoldenFilesRoundTripThroughTheOwnReader) {
    for (const char* name : {"Cache_TWorkspaceFileCacheRecords-empty.xml", "Cache_TWorkspaceFileCacheRecords-three.xml",
                             "Cache_TDownloadList.xml", "Cache_TDownloadList-empty.xml", "Typed-schema.xml",
                             "Typed-list.xml"}) {
        SCOPED_TRACE(name);
        const std::string golden = Fixture(name);
        ASSERT_FALSE(golden.empty());
        auto document = MakeSerializable<TXMLDocument>();
        auto in = MakeSerializable<TXMLStringSerializer>(golden);
        document->ReadFrom(*in);
        EXPECT_EQ(golden, document->GetXMLText());
    }
}


// Feeds Text to the parser in the pieces the readers hand it (one call with a whole text makes
// expat copy it first); the status of the last call.
XML_Status ParseInPieces(TCountedXmlParser& parser, const std::string& text) {
    XML_Status status = XML_STATUS_OK;
    for (size_t offset = 0; status == XML_STATUS_OK && offset < text.size();) {
        const size_t length = XmlPieceLength(offset, XML_GetCurrentByteIndex(parser.Get()), text.size());
        status = parser.Parse(text.data() + offset, length, offset + length == text.size());
        offset += length;
    }
    return status;
}

TEST(XmlParsersBounds, NamesTheKindOfTheTokenRefused) {
    const struct {
        const char* Token;
        const char* Kind;
    } cases[] = {
        {"<x a=\"", "a tag"},         {"</x  ", "a tag"}, {"<!-- c", "a comment"}, {"<?p d", "a processing instruction"},
        {"&amp", "a reference"},      {"text", "a token"}, {"", "a token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Token);
        EXPECT_STREQ(c.Kind, XmlTokenKind(c.Token));
    }
    EXPECT_EQ("a comment longer than 65536 bytes", XmlTooLongText("a comment"));
}

// Every block the parser holds is counted, and one that would take it past its limit is refused,
// which the parser reports as running out of memory; the same names again cost nothing more.
TEST(XmlParsersBounds, ACountedParserIsRefusedPastItsLimit) {
    constexpr size_t Limit = 1 << 20;
    const std::string different = "<r>" + Names(200000, "<", "/>") + "</r>";
    const std::string same = "<r>" + test::Repeated(Names(100, "<", "/>"), 2000) + "</r>";
    for (const bool differ : {true, false}) {
        SCOPED_TRACE(differ ? "different names" : "the same names");
        std::atomic<size_t> peak{0};
        TCountedXmlParser parser("UTF-8", peak, Limit);
        ASSERT_NE(nullptr, parser.Get());
        const std::string& text = differ ? different : same;
        EXPECT_EQ(differ ? XML_STATUS_ERROR : XML_STATUS_OK, ParseInPieces(parser, text));
        EXPECT_EQ(differ, parser.OverLimit());
        EXPECT_EQ(differ ? XML_ERROR_NO_MEMORY : XML_ERROR_NONE, XML_GetErrorCode(parser.Get()));
        EXPECT_GT(parser.Held(), 0u);
        EXPECT_LE(peak.load(), Limit);
        EXPECT_GE(peak.load(), parser.Held());
    }
}

// Parsers whose lives overlap each count their own blocks: one made and fed while another waits
// between its pieces takes nothing from the other's count, nor gives it any.
TEST(XmlParsersBounds, ParsersWhoseLivesOverlapCountTheirOwn) {
    std::atomic<size_t> firstPeak{0}, secondPeak{0};
    auto first = std::make_unique<TCountedXmlParser>("UTF-8", firstPeak, SIZE_MAX);
    const std::string head = "<r>" + Names(1000, "<", "/>");
    ASSERT_EQ(XML_STATUS_OK, first->Parse(head.data(), head.size(), false));
    const size_t firstHeld = first->Held();
    {
        TCountedXmlParser second("UTF-8", secondPeak, SIZE_MAX);
        const std::string text = "<r>" + Names(50000, "<", "/>", 1000) + "</r>";
        ASSERT_EQ(XML_STATUS_OK, ParseInPieces(second, text));
        EXPECT_EQ(firstHeld, first->Held());
        EXPECT_GT(second.Held(), firstHeld);
    }
    EXPECT_EQ(firstHeld, first->Held());
    EXPECT_LT(firstPeak.load(), secondPeak.load());
    const std::string tail = "</r>";
    EXPECT_EQ(XML_STATUS_OK, first->Parse(tail.data(), tail.size(), true));
    first.reset();
}

}  // namespace
}  // namespace velmora
