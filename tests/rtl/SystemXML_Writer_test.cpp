/*
 * Tests what the XML classes write, as exact bytes: element trees through XMLOf, then the text
 * serializer called directly, and at the end lists of records through CacheListText. The last part
 * is driven by a table. WrittenCases pairs a change to a TEveryKind record with the lines it must
 * give, ListOf builds a list from such cases, and ListText puts the same cases' lines into the
 * expected document. A case added to the table is covered by both tests there, which also read the
 * text back and write it again.
 */
#include "rtl/SystemXML.h"

#include "rtl/Rt_Portal_CacheLists.h"
#include "rtl/XmlParsers.h"

#include "tests/support/XmlTestText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

const std::string& Declaration = test::XmlDeclaration;
constexpr auto Lines = test::XmlLines;

std::string XMLOf(TXMLElement& element) { return element.GetXMLText(); }

struct TThrowingObject : TSerializable {
    // A field is written before the throw, so the failure strikes inside an open element, where
    // the level is above zero.
    void WriteTo(TSerializer& s) override {
        s.WriteString("Before", "b");
        throw Exception("write failed");
    }
};

struct TPair : TSerializable {
    std::string A = "1";
    std::string B;
    void WriteTo(TSerializer& s) override {
        s.WriteString("A xsi:type=\"xsd:string\"", A);
        s.WriteString("B", B);
    }
};

TEST(SystemXMLWriter, NewDocumentIsThreeLines) {
    // The two namespace attributes count 9 + 32 + 4 = 45 and 9 + 41 + 4 = 54, together 99. That
    // passes 80, so the second moves to a line of its own.
    auto document = MakeSerializable<TXMLDocument>("Cache_TDownloadList");
    EXPECT_EQ(Declaration + Lines({"<Cache_TDownloadList xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"",
                                   "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" />"}),
              XMLOf(*document));
}

TEST(SystemXMLWriter, ElementTextsAndChildren) {
    auto root = MakeSerializable<TXMLElement>("root");
    // The root's own text stands right behind its start tag, and the children still begin on lines
    // of their own.
    root->SetText("x");
    root->AddChild("a", "a<b&c>d");
    root->AddChild("q", "it's \"quoted\"");
    root->AddChild("empty");
    root->AddChild("nested")->AddChild("deep", "1");
    EXPECT_EQ(Lines({"<root>x",
                     "    <a>a&lt;b&amp;c&gt;d</a>",
                     "    <q>it's \"quoted\"</q>",
                     "    <empty />",
                     "    <nested>",
                     "        <deep>1</deep>",
                     "    </nested>",
                     "</root>"}),
              XMLOf(*root));
}

TEST(SystemXMLWriter, AttributesWrapWhenTheirSumPassesEighty) {
    const std::string twenty(12, 'v');  // name (4) + value (12) + 4 = 20
    auto two = MakeSerializable<TXMLElement>("e");
    two->SetAttribute("aaaa", twenty);
    two->SetAttribute("bbbb", twenty);
    EXPECT_EQ("<e aaaa=\"" + twenty + "\" bbbb=\"" + twenty + "\" />\r\n", XMLOf(*two));

    // The name tells the attribute's share of the sum, not the string's length: 4 + 22 + 4 = 30.
    // Three of them make 90, so those after the first go to new lines.
    const std::string thirty(22, 'v');
    auto three = MakeSerializable<TXMLElement>("e");
    three->AddChild("c");
    for (const char* name : {"aaaa", "bbbb", "cccc"}) three->SetAttribute(name, thirty);
    EXPECT_EQ(Lines({"<e aaaa=\"" + thirty + "\"", "    bbbb=\"" + thirty + "\"", "    cccc=\"" + thirty + "\">",
                     "    <c />", "</e>"}),
              XMLOf(*three));

    // 80 stays on one line, 81 does not; the sum counts the value as written (&amp; is five).
    for (int extra : {0, 1}) {
        auto e = MakeSerializable<TXMLElement>("e");
        e->SetAttribute("n1", std::string(34, 'v'));  // 2 + 34 + 4 = 40
        e->SetAttribute("n2", std::string(29 + extra, 'v') + "&");  // 2 + 34 + extra + 4 = 40 + extra
        const std::string text = XMLOf(*e);
        EXPECT_EQ(extra ? 2 : 1, std::count(text.begin(), text.end(), '\n')) << text;
    }
}

TEST(SystemXMLWriter, TypeAttributesOnlyOnTypedElements) {
    auto root = MakeSerializable<TXMLElement>("root");
    // Only xsi:type depends on SetTyped; keep is written on an untyped element too. The setting is
    // not passed down, so Inner loses its type inside a typed parent.
    TXMLElement* plain = root->AddChild("Plain xsi:type=\"xsd:string\" keep=\"1\"", "p");
    TXMLElement* typed = root->AddChild("Typed xsi:type=\"ns1:ULB_DItem\"", "t");
    typed->SetTyped(true);
    typed->AddChild("Inner xsi:type=\"xsd:int\"", "5");
    EXPECT_EQ(Lines({"<root>", "    <Plain keep=\"1\">p</Plain>", "    <Typed xsi:type=\"ns1:ULB_DItem\">t",
                     "        <Inner>5</Inner>", "    </Typed>", "</root>"}),
              XMLOf(*root));
    (void)plain;
}

TEST(SystemXMLWriter, CommentsAndCDataSections) {
    auto root = MakeSerializable<TXMLElement>("root");
    // A blank line gets the indent in a comment but stays empty in a CDATA section. The line break
    // that ends the comment's text adds no extra line before the closing mark.
    root->AddComment("first\r\n\r\nthird\r\n");
    root->AddCData("one\n\nthree");
    EXPECT_EQ(Lines({"<root>", "    <!--", "    first", "    ", "    third", "    -->", "    <![CDATA[", "    one",
                     "", "    three", "    ]]>", "</root>"}),
              XMLOf(*root));
}

TEST(SystemXMLWriter, SectionsThatWouldEndEarlyStayWellFormed) {
    auto root = MakeSerializable<TXMLElement>("r");
    // XML allows no -- inside a comment, so a blank goes between neighbouring hyphens. A CDATA
    // section ends at the first ]]>, so the text is split over two sections, the first holding x]]
    // and the second >y.
    root->AddComment("a--b---c");
    root->AddCData("x]]>y");
    EXPECT_EQ(Lines({"<r>", "    <!--", "    a- -b- - -c", "    -->", "    <![CDATA[", "    x]]]]><![CDATA[>y",
                     "    ]]>", "</r>"}),
              XMLOf(*root));
}

TEST(SystemXMLWriter, TextsInWindows1252WithReferencesForTheRest) {
    auto root = MakeSerializable<TXMLElement>("r");
    root->AddChild("t", "caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9");  // café € Ω
    // Tab, LF and CR are written as references in an attribute, because an XML reader turns raw
    // ones into blanks. Omega is character 937 and has no windows-1252 byte.
    root->SetAttribute("a", "\xC3\xA9\"<&\xCE\xA9\t\n\r");
    EXPECT_EQ("<r a=\"\xE9&quot;&lt;&amp;&#937;&#9;&#10;&#13;\">\r\n    <t>caf\xE9 \x80 &#937;</t>\r\n</r>\r\n",
              XMLOf(*root));
}

TEST(SystemXMLWriter, ControlCharactersAreLeftOutWithADiagnostic) {
    auto document = MakeSerializable<TXMLDocument>("r");
    TSerializerDiagnostics diagnostics;
    document->SetDiagnostics(&diagnostics);
    // The literal is split so that b is not read as a hex digit of \x01. CR has to be a reference,
    // as a reader folds a raw one into LF; tab and LF stay as they are in text.
    document->AddChild("t", "a\x01" "b\rc\td\ne");
    const std::string text = XMLOf(*document);
    EXPECT_NE(std::string::npos, text.find("<t>ab&#13;c\td\ne</t>")) << text;
    ASSERT_EQ(1u, diagnostics.size());
    EXPECT_EQ("Character #x01 cannot be stored in XML and was left out of t", diagnostics[0].Text);
    EXPECT_EQ(4, diagnostics[0].Line);
}

// Every character written otherwise than copied is found wherever it stands among plain ones: at
// each place of the eight-byte blocks that plain text is copied in, and across their ends; the
// plain characters are those either side of the ones escaped. In element text and in attributes.
TEST(SystemXMLWriter, EveryCharacterWrittenOtherwiseIsFoundAtEveryPlace) {
    struct TWritten {
        std::string Character;
        std::string InText, InAttribute;  // as written; empty when left out
    };
    std::vector<TWritten> characters = {
        {"&", "&amp;", "&amp;"},   {"<", "&lt;", "&lt;"},          {">", "&gt;", "&gt;"},
        {"\"", "\"", "&quot;"},    {"\r", "&#13;", "&#13;"},        {"\n", "\n", "&#10;"},
        {"\t", "\t", "&#9;"},      {"\xC3\xA9", "\xE9", "\xE9"},    {"\xE2\x82\xAC", "\x80", "\x80"},
        {"\xCE\xA9", "&#937;", "&#937;"}, {"\xF0\x9F\x98\x80", "&#128512;", "&#128512;"},
    };
    // These 29 control characters are dropped in text and attributes alike. The string is built
    // with an explicit length of 1, so the NUL at c = 0 counts as a character too.
    for (int c = 0; c < 0x20; ++c)
        if (c != '\t' && c != '\n' && c != '\r') characters.push_back({std::string(1, char(c)), "", ""});
    // Neighbours by code matter here: ! and # lie around the double quote, % and ' around &, ; and
    // = around <, and = and ? around >. The code x7F is the last one that UTF-8 stores in a single
    // byte.
    const std::string plain = "!#%'()*+,-./0123456789:;=?@AZaz[]^_`{|}~\x7F ";
    for (const TWritten& w : characters) {
        // Twenty characters span two blocks of eight and half of a third, so the tested one takes
        // each position within a block, counted from the start of the text.
        for (size_t place = 0; place < 20; ++place) {
            SCOPED_TRACE(testing::Message() << "character " << int(uint8_t(w.Character[0])) << " at " << place);
            std::string before, after;
            // The offset by place changes the plain neighbours from one round to the next. The two
            // parts together hold 19 characters, and as place ends at 19 the unsigned subtraction
            // below cannot wrap around.
            for (size_t i = 0; i < place; ++i) before += plain[(i * 7 + place) % plain.size()];
            for (size_t i = 0; i < 19 - place; ++i) after += plain[(i * 5 + place) % plain.size()];
            const std::string text = before + w.Character + after;
            auto root = MakeSerializable<TXMLElement>("r");
            TSerializerDiagnostics diagnostics;
            root->SetDiagnostics(&diagnostics);
            root->AddChild("t", text);
            EXPECT_EQ("<r>\r\n    <t>" + before + w.InText + after + "</t>\r\n</r>\r\n", XMLOf(*root));
            auto attributed = MakeSerializable<TXMLElement>("r");
            attributed->SetDiagnostics(&diagnostics);
            attributed->SetAttribute("a", text);
            EXPECT_EQ("<r a=\"" + before + w.InAttribute + after + "\" />\r\n", XMLOf(*attributed));
            // One list collects from both writes, so a dropped character is reported twice, once
            // for the text and once for the attribute.
            EXPECT_EQ(w.InText.empty() ? 2u : 0u, diagnostics.size());
        }
    }
}

// A name holding a character beyond ASCII, at any place of the blocks its bytes are tested in, is
// written in the encoding: e acute as its windows-1252 byte, omega (which a name cannot hold as a
// reference) as "_".
TEST(SystemXMLWriter, NamesBeyondASCIIAreWrittenInTheEncodingWhereverTheCharacterStands) {
    for (size_t place = 0; place < 18; ++place) {
        SCOPED_TRACE(place);
        // The prefix grows from nothing, which puts the character first in the name, up to sixteen
        // characters, two whole blocks. Start and end tag must be converted alike, or the element
        // would not close.
        const std::string before = std::string("Name_of_a_field_").substr(0, place), after = "Z";
        auto root = MakeSerializable<TXMLElement>("r");
        root->AddChild(before + "\xC3\xA9" + after, "1");
        root->AddChild(before + "\xCE\xA9" + after, "2");
        EXPECT_EQ("<r>\r\n    <" + before + "\xE9" + after + ">1</" + before + "\xE9" + after + ">\r\n    <" + before +
                      "_" + after + ">2</" + before + "_" + after + ">\r\n</r>\r\n",
                  XMLOf(*root));
    }
}

TEST(SystemXMLWriter, UTF8DocumentsWriteCharactersAsTheyAre) {
    auto document = MakeSerializable<TXMLDocument>("r");
    document->SetEncoding("UTF-8");
    // Clear takes off the namespace attributes that a new document starts with but keeps its name
    // and encoding, so the root is a bare r.
    document->Clear();
    document->AddChild("t", "\xCE\xA9");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n    <t>\xCE\xA9</t>\r\n</r>\r\n", XMLOf(*document));
}

TEST(SystemXMLWriter, TheLevelStartsAtZeroAfterAFailedWrite) {
    auto failing = MakeSerializable<TXMLStringSerializer>();
    auto object = MakeSerializable<TThrowingObject>();
    // The exception leaves WriteObject while Broken is still open. The level must be counted back
    // on that way out, or whatever is written next would be indented too far.
    EXPECT_THROW(failing->WriteObject("Broken", object.get()), Exception);
    EXPECT_EQ(0, failing->Level());

    auto root = MakeSerializable<TXMLElement>("r");
    root->AddChild("c");
    EXPECT_EQ(Lines({"<r>", "    <c />", "</r>"}), XMLOf(*root));
}

TEST(SystemXMLWriter, TextSerializerWritesObjectsDirectly) {
    auto out = MakeSerializable<TXMLStringSerializer>();
    auto pair = MakeSerializable<TPair>();
    out->WriteObject("Pair xsi:type=\"ns1:Pair\"", pair.get());
    auto list = MakeSerializable<TSerializableList>();
    list->Add(pair.get());
    // The name serves twice, for the element around the list and for the item in it. The string
    // written by WriteRepeatedStrings has no element around its own.
    out->WriteRepeatedList("Row", list.get());
    TStringList strings;
    strings.Add("s1");
    out->WriteRepeatedStrings("S", &strings);
    out->WriteString("Null", NullMarker);
    out->Flush();
    EXPECT_EQ(Lines({"<Pair xsi:type=\"ns1:Pair\">", "    <A xsi:type=\"xsd:string\">1</A>", "    <B />", "</Pair>",
                     "<Row>", "<Row>", "    <A xsi:type=\"xsd:string\">1</A>", "    <B />", "</Row>", "</Row>",
                     "<S>s1</S>", "<Null>\xFFNIL\xFF</Null>"}),
              out->TakeText());
}

TEST(SystemXMLWriter, PendingTextIsFlushedWithoutALineBreak) {
    auto out = MakeSerializable<TXMLStringSerializer>();
    // Write leaves the line open, so ab and c join. Flush passes on the pending tail without
    // ending its line, and a second Flush has nothing left to add.
    out->Write("ab");
    out->WriteLine("c");
    out->Write("tail");
    out->Flush();
    out->Flush();
    EXPECT_EQ("abc\r\ntail", out->TakeText());
}

TEST(SystemXMLWriter, LeadingCommentsFollowTheDeclaration) {
    auto document = MakeSerializable<TXMLDocument>("r");
    document->Clear();
    document->AddLeadingComment("saved by a test");
    EXPECT_EQ(Declaration + Lines({"<!--", "saved by a test", "-->", "<r />"}), XMLOf(*document));
}

// ---- Every kind of field, written byte for byte ----------------------------------------

// A record with a field of every kind a serializer writes; unset values are not written.
struct TEveryKind : TSerializable {
    static const TSerializableClass& StaticClass() { return SerializableClass<TEveryKind, TSerializable>("TEveryKind"); }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    std::string Text;
    // The null constants mark numbers as unset, and these leave no element. Zero does the same for
    // the three date fields, while Text, Enum, Int64 and Currency are written even at their
    // defaults.
    int32_t Integer = NullInteger;
    uint8_t Boolean = NullBoolean;
    float Single = NullSingle;
    double Double = NullDouble;
    TDateTime DateTime = 0, Date = 0, Time = 0;
    uint8_t Enum = 0;
    int64_t Int64 = 0;
    TCurrency Currency;

    // The order of these calls is the order of the elements, and ReadFrom asks for them in the
    // same one. The types after the blank do not show in the expected lines.
    void WriteTo(TSerializer& s) override {
        s.WriteString("Text xsi:type=\"xsd:string\"", Text);
        s.WriteInteger("Integer xsi:type=\"xsd:int\"", Integer);
        s.WriteBoolean("Boolean xsi:type=\"xsd:boolean\"", Boolean);
        s.WriteSingle("Single xsi:type=\"xsd:float\"", Single);
        s.WriteDouble("Double xsi:type=\"xsd:double\"", Double);
        s.WriteDateTime("ns2:DateTime xsi:type=\"xsd:dateTime\"", DateTime);
        s.WriteDate("Date xsi:type=\"xsd:date\"", Date);
        s.WriteTime("Time xsi:type=\"xsd:time\"", Time);
        // The value is an index, counted from zero, into the names parted by |, so 2 gives Gamma.
        s.WriteEnum("Enum", Enum, "Alpha|Beta|Gamma");
        s.WriteInt64("Int64 xsi:type=\"xsd:long\"", Int64);
        s.WriteCurrency("Currency", Currency);
    }
    // An element missing from the text leaves its field at the default, so an unset value is still
    // unset when the record is written again.
    void ReadFrom(TSerializer& s) override {
        s.ReadString("Text xsi:type=\"xsd:string\"", Text);
        s.ReadInteger("Integer xsi:type=\"xsd:int\"", Integer);
        s.ReadBoolean("Boolean xsi:type=\"xsd:boolean\"", Boolean);
        s.ReadSingle("Single xsi:type=\"xsd:float\"", Single);
        s.ReadDouble("Double xsi:type=\"xsd:double\"", Double);
        s.ReadDateTime("ns2:DateTime xsi:type=\"xsd:dateTime\"", DateTime);
        s.ReadDate("Date xsi:type=\"xsd:date\"", Date);
        s.ReadTime("Time xsi:type=\"xsd:time\"", Time);
        s.ReadEnum("Enum", Enum, "Alpha|Beta|Gamma");
        s.ReadInt64("Int64 xsi:type=\"xsd:long\"", Int64);
        s.ReadCurrency("Currency", Currency);
    }
};

struct TEveryKinds : TSerializableList {
    static const TSerializableClass& StaticClass() {
        return SerializableClass<TEveryKinds, TSerializableList>("TEveryKinds");
    }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    // Giving the item class lets AddNew create TEveryKind records, which the casts in ListOf and
    // in the tests rely on.
    TEveryKinds() : TSerializableList(&TEveryKind::StaticClass(), true) {}
    void WriteTo(TSerializer& s) override { s.WriteList("Records xsi:type=\"EveryKinds\"", this); }
    void ReadFrom(TSerializer& s) override { s.ReadList("Records xsi:type=\"EveryKinds\"", this); }
};

// One row of the table: Set changes a fresh record, Lines is what that record must then write, and
// What names the row when a check fails.
struct TWrittenCase {
    const char* What;
    std::function<void(TEveryKind&)> Set;
    std::vector<std::string> Lines;  // the record's lines, without the item's own
};

// The lines of each record as the writer has always made them.
const std::vector<TWrittenCase>& WrittenCases() {
    // The table is built once and stays, so pointers to its cases remain valid. Floating point
    // values are written with up to fifteen significant digits, so 0.0125 * 3 gives 0.0375
    // although the stored double is slightly off it. 1.5e-5 is still written in plain notation,
    // while 1e20 gets an exponent.
    static const std::vector<TWrittenCase> cases = {
        {"nothing set",
         [](TEveryKind&) {},
         {"<Text />", "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"a text to escape",
         [](TEveryKind& r) { r.Text = "A & <B> \"q\" caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9\tend"; },
         // In windows-1252: e acute and the euro sign as its bytes, omega by reference.
         {"<Text>A &amp; &lt;B&gt; \"q\" caf\xE9 \x80 &#937;\tend</Text>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>",
          "<Currency>0</Currency>"}},
        {"a text longer than a block, escaped at its end",
         [](TEveryKind& r) { r.Text = "{0F3A-77}/Boards/Rev 12>"; },
         {"<Text>{0F3A-77}/Boards/Rev 12&gt;</Text>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>",
          "<Currency>0</Currency>"}},
        {"integers",
         [](TEveryKind& r) {
             r.Integer = -42;
             r.Int64 = -9000000000;
             r.Boolean = 1;
         },
         {"<Text />", "<Integer>-42</Integer>", "<Boolean>true</Boolean>", "<Enum>Alpha</Enum>",
          "<Int64>-9000000000</Int64>", "<Currency>0</Currency>"}},
        {"integer extremes",
         [](TEveryKind& r) {
             r.Integer = INT32_MAX;
             // The least 64-bit value has no positive counterpart, so a writer that negated it
             // first would overflow.
             r.Int64 = INT64_MIN;
             r.Boolean = 0;
         },
         {"<Text />", "<Integer>2147483647</Integer>", "<Boolean>false</Boolean>", "<Enum>Alpha</Enum>",
          "<Int64>-9223372036854775808</Int64>", "<Currency>0</Currency>"}},
        {"a single and a double",
         [](TEveryKind& r) {
             // Widened to a double, 0.1f is 0.10000000149011612, and fifteen digits of that are
             // written rather than the short 0.1.
             r.Single = 0.1f;
             r.Double = 1234.5678;
         },
         {"<Text />", "<Single>0.100000001490116</Single>", "<Double>1234.5678</Double>", "<Enum>Alpha</Enum>",
          "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"a double below 0.0001",
         [](TEveryKind& r) { r.Double = 1.5e-5; },
         {"<Text />", "<Double>0.000015</Double>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"a double past fifteen digits",
         [](TEveryKind& r) { r.Double = 1e20; },
         {"<Text />", "<Double>1E20</Double>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"a double of seventeen shortest digits",
         [](TEveryKind& r) { r.Double = 0.0125 * 3; },
         {"<Text />", "<Double>0.0375</Double>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"a negative double below its shortest text",
         [](TEveryKind& r) { r.Double = -2.675; },
         {"<Text />", "<Double>-2.675</Double>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"a double near the least",
         [](TEveryKind& r) { r.Double = 4.9406564584124654e-320; },
         {"<Text />", "<Double>4.94065645841247E-320</Double>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>",
          "<Currency>0</Currency>"}},
        {"a single near the greatest",
         [](TEveryKind& r) { r.Single = 3.4e38f; },
         {"<Text />", "<Single>3.39999995214436E38</Single>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>",
          "<Currency>0</Currency>"}},
        {"dates and times",
         [](TEveryKind& r) {
             // Days count from 1899-12-30 and the fraction is the time of day: 13 * 3600 + 45 * 60
             // + 30.123 = 49530.123 seconds is 13:45:30.123. Likewise 0.75 is 18:00.
             r.DateTime = 45291 + (13 * 3600 + 45 * 60 + 30.123) / 86400;
             r.Date = 39000;
             r.Time = 0.75;
         },
         {"<Text />", "<ns2:DateTime>2023-12-31T13:45:30.123Z</ns2:DateTime>", "<Date>2006-10-10</Date>",
          "<Time>18:00:00.000Z</Time>", "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"a date before 1899 and the first day",
         [](TEveryKind& r) {
             // The fraction of a negative value still runs forward from the start of its day:
             // -693593.25 is 06:00 on day -693593, not 18:00 on the day before.
             r.DateTime = -693593.25;
             r.Date = -1;
         },
         {"<Text />", "<ns2:DateTime>0001-01-01T06:00:00.000Z</ns2:DateTime>", "<Date>1899-12-29</Date>",
          "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"a date past the year 9999 is left out",
         [](TEveryKind& r) { r.DateTime = 1e7; },
         {"<Text />", "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>0</Currency>"}},
        {"an enumeration and currencies",
         [](TEveryKind& r) {
             r.Enum = 2;
             // Value counts ten-thousandths, so -1 is -0.0001, and 123456789 in the next case is
             // 12345.6789.
             r.Currency.Value = -1;
         },
         {"<Text />", "<Enum>Gamma</Enum>", "<Int64>0</Int64>", "<Currency>-0.0001</Currency>"}},
        {"a currency of whole and decimal places",
         [](TEveryKind& r) { r.Currency.Value = 123456789; },
         {"<Text />", "<Enum>Alpha</Enum>", "<Int64>0</Int64>", "<Currency>12345.6789</Currency>"}},
    };
    return cases;
}

// The whole text of a list of records with these lines.
std::string ListText(const std::vector<const TWrittenCase*>& cases) {
    std::string text = Declaration;
    text += Lines({"<Cache_TEveryKinds xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"",
                   "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">", "    <TEveryKinds>", "        <Records>"});
    for (const TWrittenCase* c : cases) {
        text += "            <item>\r\n";
        for (const std::string& line : c->Lines) text += "                " + line + "\r\n";
        text += "            </item>\r\n";
    }
    return text + Lines({"        </Records>", "    </TEveryKinds>", "</Cache_TEveryKinds>"});
}

TSerializablePtr<TEveryKinds> ListOf(const std::vector<const TWrittenCase*>& cases) {
    auto list = MakeSerializable<TEveryKinds>();
    for (const TWrittenCase* c : cases) {
        list->AddNew();
        c->Set(*static_cast<TEveryKind*>(list->GetItem(list->Count() - 1)));
    }
    return list;
}

TEST(SystemXMLWrittenValues, EveryFieldKindIsWrittenByteForByteAndReadsBack) {
    for (const TWrittenCase& c : WrittenCases()) {
        SCOPED_TRACE(c.What);
        auto list = ListOf({&c});
        const std::string text = CacheListText(*list);
        EXPECT_EQ(ListText({&c}), text);
        // Read back, every value writes the same text again.
        auto back = MakeSerializable<TEveryKinds>();
        ReadCacheListText(text, *back);
        ASSERT_EQ(1, back->Count());
        const auto& written = *static_cast<TEveryKind*>(list->GetItem(0));
        const auto& read = *static_cast<TEveryKind*>(back->GetItem(0));
        EXPECT_EQ(written.Text, read.Text);
        EXPECT_EQ(written.Integer, read.Integer);
        EXPECT_EQ(written.Int64, read.Int64);
        EXPECT_EQ(written.Currency, read.Currency);
        // Equal text stands in for comparing the doubles and dates as fields: 0.0125 * 3 comes
        // back as 0.0375, a different double, and the date past the year 9999 comes back unset,
        // yet both write the same text again.
        EXPECT_EQ(text, CacheListText(*back));
    }
}

// All the records in one list: each record's lines in order, whatever its neighbours wrote.
TEST(SystemXMLWrittenValues, AListOfEveryKindIsWrittenAsItsRecordsLinesInOrder) {
    std::vector<const TWrittenCase*> cases;
    for (const TWrittenCase& c : WrittenCases()) cases.push_back(&c);
    // With the table in twice, the first case also follows the last one, so anything carried over
    // from one record to the next would show.
    for (const TWrittenCase& c : WrittenCases()) cases.push_back(&c);
    auto list = ListOf(cases);
    const std::string text = CacheListText(*list);
    EXPECT_EQ(ListText(cases), text);
    auto back = MakeSerializable<TEveryKinds>();
    ReadCacheListText(text, *back);
    EXPECT_EQ(int(cases.size()), back->Count());
    EXPECT_EQ(text, CacheListText(*back));
}

}  // namespace
}  // namespace velmora
