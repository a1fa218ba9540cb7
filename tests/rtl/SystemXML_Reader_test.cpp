/*
 * Tests the reading side of the XML classes, from single tokens up to whole trees. Document tests
 * hand a text to ReadDocument, which runs a TXMLDocument over a TXMLStringSerializer, and then
 * check the tree, the diagnostics or the error text; the other tests call the serializer's own
 * methods in the order the text stands in. ErrorOf and ParseError work as a pair, one catching the
 * message and the other building the expected one.
 */
#include "rtl/SystemXML.h"

#include "rtl/XmlParsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// Reads a whole document with the system's own reader.
TSerializablePtr<TXMLDocument> ReadDocument(const std::string& text, TSerializerDiagnostics* diagnostics = nullptr) {
    auto document = MakeSerializable<TXMLDocument>();
    auto in = MakeSerializable<TXMLStringSerializer>(text);
    if (diagnostics) in->SetDiagnostics(diagnostics);
    document->ReadFrom(*in);
    return document;
}

std::string ErrorOf(const std::function<void()>& action) {
    // Only EPortalServiceError is turned into text. Another exception passes through and fails the
    // calling test, and an action that succeeds gives "no error", which matches no expected
    // message.
    try {
        action();
    } catch (const EPortalServiceError& e) {
        return e.Message();
    }
    return "no error";
}

std::string ParseError(const std::string& message, int line, const std::string& lineText) {
    return "XML Parse error ( " + message + " ) in line : " + std::to_string(line) + ":\r\n<<" + lineText + ">>";
}

TEST(SystemXMLReader, WrittenTreesReadBackTheSame) {
    auto document = MakeSerializable<TXMLDocument>("Cache_TDownloadList");
    document->AddLeadingComment("made by a test");
    TXMLElement* list = document->AddChild("TDownloadList xsi:type=\"TDownloadList\"");
    TXMLElement* records = list->AddChild("Records");
    TXMLElement* item = records->AddChild("item");
    item->AddChild("DocumentRevisionGUID xsi:type=\"xsd:string\"", "{A & <B>}");
    // In windows-1252 the e acute has a byte of its own and the omega has none, so this path comes
    // back whole only if both a byte and a reference are decoded.
    item->AddChild("DownloadPath", "/home/caf\xC3\xA9/\xCE\xA9.txt");
    item->AddChild("Empty");
    TXMLElement* typed = records->AddChild("Typed xsi:type=\"ns1:ULB_DItem\"", "");
    typed->SetTyped(true);
    typed->AddChild("Blanks", "   ");
    records->AddComment("line one\r\n\r\nline three\r\n");
    // Comment and CDATA texts come back ending in a line break, so this one, given without it,
    // gains a CR LF. The two blanks before "indented" are content and survive the removal of the
    // layout.
    records->AddCData("a <raw> & text\r\n  indented");
    const std::string text = document->GetXMLText();

    auto back = ReadDocument(text);
    EXPECT_EQ("Cache_TDownloadList", back->Name());
    EXPECT_EQ("windows-1252", back->Encoding());
    ASSERT_EQ(1, back->LeadingCommentCount());
    EXPECT_EQ("made by a test\r\n", back->LeadingComment(0)->GetText());
    EXPECT_EQ("http://www.w3.org/2001/XMLSchema-instance", back->GetAttribute("xmlns:xsi"));
    const TXMLElement* backRecords = back->FindChild("TDownloadList")->FindChild("Records");
    ASSERT_EQ(4, backRecords->ChildCount());
    const TXMLElement* backItem = backRecords->GetChild(0);
    EXPECT_EQ("{A & <B>}", backItem->GetChildText("DocumentRevisionGUID"));
    EXPECT_EQ("/home/caf\xC3\xA9/\xCE\xA9.txt", backItem->GetChildText("DownloadPath"));
    EXPECT_EQ("", backItem->GetChildText("Empty"));
    // Untyped elements did not write their type; the typed one did.
    EXPECT_EQ(nullptr, backItem->FindChild("DocumentRevisionGUID")->FindAttribute("xsi:type"));
    EXPECT_EQ("ns1:ULB_DItem", backRecords->GetChild(1)->GetAttribute("xsi:type"));
    EXPECT_EQ("   ", backRecords->GetChild(1)->GetChildText("Blanks"));
    EXPECT_EQ(TXMLNodeKind::Comment, backRecords->GetChild(2)->Kind());
    EXPECT_EQ("line one\r\n\r\nline three\r\n", backRecords->GetChild(2)->GetText());
    EXPECT_EQ(TXMLNodeKind::CData, backRecords->GetChild(3)->Kind());
    EXPECT_EQ("a <raw> & text\r\n  indented\r\n", backRecords->GetChild(3)->GetText());

    // What was read writes the same text again.
    EXPECT_EQ(text, back->GetXMLText());
}

TEST(SystemXMLReader, OwnTextOfAnElementWithChildrenKeepsTheLayoutAfterIt) {
    auto back = ReadDocument("<r>x\r\n    <c>1</c>\r\n</r>\r\n");
    // The text before the first child is kept with its blanks, its CR LF folded to LF; the line
    // break after the c element is not added.
    EXPECT_EQ("x\n    ", back->GetText());
    EXPECT_EQ("1", back->GetChildText("c"));
}

TEST(SystemXMLReader, ReferencesInTextAndAttributes) {
    // Replacement runs once, so &amp;lt; gives &lt; and not <. An unknown name and &#1;, which is
    // no XML character, stay as written. CR and LF given by reference are not folded into one, and
    // the bare byte E9 is read as windows-1252 when no declaration names an encoding. In attribute
    // b the raw tab becomes a blank.
    auto back = ReadDocument(
        "<r a='&#65;&quot;&#x3A9;' b=\"x\ty\">&amp;lt; &#65;&#x42; &unknown; &#1; &#xD;&#10;\xE9</r>");
    EXPECT_EQ("&lt; AB &unknown; &#1; \r\n\xC3\xA9", back->GetText());
    EXPECT_EQ("A\"\xCE\xA9", back->GetAttribute("a"));  // the apostrophes are quotes, as for any reader
    EXPECT_EQ("x y", back->GetAttribute("b"));
}

TEST(SystemXMLReader, UnescapeAndUnquote) {
    // A reference is replaced only when it is complete and names an XML character: a missing
    // semicolon, missing or wrong digits, and xFFFE leave the text alone. 128512 is x1F600 and
    // takes four UTF-8 bytes.
    struct {
        const char* Text;
        const char* Plain;
    } cases[] = {{"&amp;lt;", "&lt;"},     {"&lt;&gt;&apos;&quot;", "<>'\""}, {"a&b;c", "a&b;c"},
                 {"&#65;&#x41;", "AA"},     {"&#;&#x;&#12a;", "&#;&#x;&#12a;"},   {"&amp", "&amp"},
                 {"&#xFFFE;", "&#xFFFE;"}, {"&#128512;", "\xF0\x9F\x98\x80"}};
    for (const auto& c : cases) EXPECT_EQ(c.Plain, UnescapeXMLText(c.Text)) << c.Text;
    EXPECT_EQ("abc", UnquoteText("\"abc\""));
    EXPECT_EQ("\"", UnquoteText("\""));
    EXPECT_EQ("'abc'", UnquoteText("'abc'"));
    EXPECT_EQ("a&lt;b&amp;c", EscapeXMLText("a<b&c"));
    EXPECT_EQ("'\"&gt;", EscapeXMLText("'\">"));
}

TEST(SystemXMLReader, ElementHoldingOnlyBlanksKeepsThem) {
    // Blanks are content in an element that holds nothing else, but layout in r, which has
    // children, so the text of r itself is empty.
    auto back = ReadDocument("<r>\r\n    <a>   </a>\r\n    <b>\t</b>\r\n    <c></c>\r\n</r>\r\n");
    EXPECT_EQ("   ", back->GetChildText("a"));
    EXPECT_EQ("\t", back->GetChildText("b"));
    EXPECT_EQ("", back->GetChildText("c"));
    EXPECT_EQ("", back->GetText());
}

TEST(SystemXMLReader, DeclarationNamesTheEncoding) {
    auto utf8 = ReadDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\xC3\xA9</r>\r\n");
    EXPECT_EQ("UTF-8", utf8->Encoding());
    EXPECT_EQ("\xC3\xA9", utf8->GetText());
    // The same bytes C3 A9 are now two windows-1252 characters, which take four bytes in UTF-8.
    auto cp = ReadDocument("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<r>\xC3\xA9</r>\r\n");
    EXPECT_EQ("\xC3\x83\xC2\xA9", cp->GetText());
    // A subset of windows-1252 reads as it, and is written as windows-1252, which it then is.
    auto latin = ReadDocument("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r>\xE9</r>\r\n");
    EXPECT_EQ("\xC3\xA9", latin->GetText());
    EXPECT_EQ(0u, latin->GetXMLText().find("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"));
    EXPECT_EQ(ParseError("unsupported encoding \"shift_jis\"", 1, "<?xml version=\"1.0\" encoding=\"shift_jis\"?>"),
              ErrorOf([] { ReadDocument("<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n<r/>"); }));
}

TEST(SystemXMLReader, ControlCharactersInTheInputAreLeftOutWithADiagnostic) {
    TSerializerDiagnostics diagnostics;
    // The literal is split because b is a hex digit and would be taken into the \x01 escape.
    auto back = ReadDocument("<r>\r\n<t>a\x01" "b</t>\r\n</r>", &diagnostics);
    EXPECT_EQ("ab", back->GetChildText("t"));
    ASSERT_EQ(1u, diagnostics.size());
    EXPECT_EQ(2, diagnostics[0].Line);
}

TEST(SystemXMLReader, TextSerializerReadsStringsAndObjects) {
    auto in = MakeSerializable<TXMLStringSerializer>(
        "<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<GUID xsi:type=\"xsd:string\">abc &amp; d</GUID>\r\n<Empty />\r\n"
        "<Skipped>x</Skipped>\r\n<Blank> </Blank>\r\n<Number>12</Number>\r\n");
    std::string value = "stale";
    in->ReadString("GUID xsi:type=\"xsd:string\"", value);
    EXPECT_EQ("abc & d", value);
    value = "stale";
    in->ReadString("Empty", value);
    EXPECT_EQ("", value);
    in->ReadString("Blank", value);  // skips the sibling before it
    EXPECT_EQ(" ", value);
    int32_t number = 0;
    // The name before the blank decides the match: this Number element carries no type, yet a call
    // that gives one finds it.
    in->ReadInteger("Number xsi:type=\"xsd:int\"", number);
    EXPECT_EQ(12, number);

    struct TPair : TSerializable {
        std::string A, B;
        void ReadFrom(TSerializer& s) override {
            s.ReadString("A", A);
            s.ReadString("B", B);
        }
    };
    // The object's element is sought among the start tags that follow, inner ones included.
    auto objects = MakeSerializable<TXMLStringSerializer>("<Outer>\r\n<Pair>\r\n<A>1</A>\r\n<B>2</B>\r\n</Pair>\r\n");
    auto pair = MakeSerializable<TPair>();
    // Outer is entered here, whereas ReadString skips siblings whole and refuses one that holds
    // other elements.
    objects->ReadObject("Pair xsi:type=\"ns1:Pair\"", pair.get());
    EXPECT_EQ("1", pair->A);
    EXPECT_EQ("2", pair->B);
}

TEST(SystemXMLReader, Tokens) {
    auto in = MakeSerializable<TXMLStringSerializer>(
        "<?xml a=\"1\"?>\r\n<r x='y z' -->\r\n  text &amp; more\r\n<!--\r\nc--><![CDATA[d]]></r>");
    std::vector<std::string> tokens;
    // The token \x1A marks the end of the input; the limit of 40 stops the loop if it never comes.
    for (std::string token; tokens.size() < 40;) {
        in->NextToken(token);
        tokens.push_back(token);
        if (token == "\x1A") break;
    }
    // Text arrives with CR LF as LF and its references untouched, and quoted values keep their
    // quotes. The ends of the comment and the CDATA section give no token, nor does the line break
    // after ?>. One "\n" follows the last >, although the input has no line break there.
    EXPECT_EQ((std::vector<std::string>{"<?", "xml", "a", "=", "\"1\"", "?>", "<", "r", "x", "=", "'y z'", "-->",
                                        "\n  text &amp; more\n", "<!--", "c", "<![CDATA[", "d", "</", "r", ">", "\n",
                                        "\x1A"}),
              tokens);
    EXPECT_EQ(5, in->LineNumber());
    std::string current;
    in->CurrentToken(current);
    EXPECT_EQ("\x1A", current);
    // A failed Accept leaves the token in place, so the next call can still match it.
    EXPECT_FALSE(in->Accept("<"));
    EXPECT_TRUE(in->Accept("\x1A"));
}

TEST(SystemXMLReader, ReadLineRestTakesWhatIsLeftOfTheLine) {
    auto in = MakeSerializable<TXMLStringSerializer>("<a>first line\r\nsecond\r\n");
    std::string token, rest;
    in->NextToken(token);
    EXPECT_EQ("<", token);
    in->ReadLineRest(rest);
    // The name a is not in the rest: the reader already stands past it once NextToken has given
    // the <.
    EXPECT_EQ(">first line", rest);
    in->ReadLineRest(rest);
    EXPECT_EQ("second", rest);
    in->ReadLineRest(rest);
    EXPECT_EQ("\x1A", rest);
}

TEST(SystemXMLReader, ErrorTextsNameTheLine) {
    // LineText is the line the reader had reached, in UTF-8. In the last case no encoding is
    // declared, so C3 A9 counts as two windows-1252 characters and shows up as four bytes.
    struct {
        const char* Text;
        std::string Message;
        int Line;
        const char* LineText;
    } cases[] = {
        {"<r>\r\n<a>1</a>\r\n<b>2</c>\r\n</r>", "expecting \"b\" but found \"c\"", 3, "<b>2</c>"},
        {"text", "expecting \"<\" but found \"text\"", 1, "text"},
        {"<1a/>", "Identifier expected.", 1, "<1a/>"},
        {"<r 1=\"x\"/>", "identifier expected.", 1, "<r 1=\"x\"/>"},
        {"<r a \"x\"/>", "expected \"=\"", 1, "<r a \"x\"/>"},
        {"<r>\r\n<a>", "expecting \"</\" but found \"\x1A\"", 2, "<a>"},
        {"<r>\xC3\xA9", "expecting \"</\" but found \"\x1A\"", 1, "<r>\xC3\x83\xC2\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseError(c.Message, c.Line, c.LineText), ErrorOf([&] { ReadDocument(c.Text); }));
    }
}

TEST(SystemXMLReader, TextSerializerErrors) {
    auto missing = MakeSerializable<TXMLStringSerializer>("<A>1</A>\r\n<B>2</B>\r\n");
    std::string value;
    EXPECT_EQ(ParseError("Reached EOF - Unable to find string tag name \"C xsi:type=\"xsd:string\"\"", 2, "<B>2</B>"),
              ErrorOf([&] { missing->ReadString("C xsi:type=\"xsd:string\"", value); }));

    auto nested = MakeSerializable<TXMLStringSerializer>("<Outer>\r\n  <Inner>1</Inner>\r\n</Outer>\r\n<C>3</C>");
    EXPECT_EQ(ParseError("Expected : </", 2, "  <Inner>1</Inner>"), ErrorOf([&] { nested->ReadString("C", value); }));

    auto objects = MakeSerializable<TXMLStringSerializer>("<A>\r\n<B />\r\n");
    auto object = MakeSerializable<TSerializableList>();
    EXPECT_EQ(ParseError("Reached EOF - Unable to find object tag name \"Z\"", 2, "<B />"),
              ErrorOf([&] { objects->ReadObject("Z", object.get()); }));
}

TEST(SystemXMLReader, ErrorsGoToTheDebuggerOutputToo) {
    std::vector<std::string> pieces;
    // The sink writes into the local pieces, so the previous one must be back before the test
    // returns. ErrorOf catches the exception that would otherwise jump over that step.
    TDebugOutputSink previous = SetDebugOutputSink([&](std::string_view piece) { pieces.emplace_back(piece); });
    ErrorOf([] { ReadDocument("<r>\r\n<b>2</c>"); });
    SetDebugOutputSink(previous);
    EXPECT_EQ((std::vector<std::string>{"XML Parse error ( expecting \"b\" but found \"c\" ) in line : 2:", "<<<b>2</c>>>"}),
              pieces);
}

TEST(SystemXMLReader, DeepNestingIsRefused) {
    std::string text;
    // No element is closed, so the depth check has to strike on the way down, before the missing
    // end tags raise their own error.
    for (int i = 0; i < MaxXMLDepth + 1; ++i) text += "<a>";
    const std::string message = ErrorOf([&] { ReadDocument(text); });
    EXPECT_NE(std::string::npos, message.find("nested more than 256 levels")) << message;
}

TEST(SystemXMLReader, DebugOutputCutsIntoPieces) {
    std::vector<std::string> pieces;
    TDebugOutputSink previous = SetDebugOutputSink([&](std::string_view piece) { pieces.emplace_back(piece); });
    // With no blank or line break to cut at, a piece ends at 200 characters.
    DebugOutput(std::string(450, 'x'));
    const std::vector<size_t> sizes = {pieces[0].size(), pieces[1].size(), pieces[2].size()};
    EXPECT_EQ((std::vector<size_t>{200, 200, 50}), sizes);
    pieces.clear();
    // The 251 characters before the first line break are cut after the blank, at 151, and the
    // blank stays with the first piece. CR LF and bare LF both end a piece, and the empty line
    // gives an empty one.
    DebugOutput(std::string(150, 'a') + " " + std::string(100, 'b') + "\r\n\r\nend\nlast");
    SetDebugOutputSink(previous);
    EXPECT_EQ((std::vector<std::string>{std::string(150, 'a') + " ", std::string(100, 'b'), "", "end", "last"}),
              pieces);
}

}  // namespace
}  // namespace velmora
