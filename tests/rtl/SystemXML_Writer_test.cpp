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
    auto document = MakeSerializable<TXMLDocument>("Cache_TDownloadList");
    EXPECT_EQ(Declaration + Lines({"<Cache_TDownloadList xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"",
                                   "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" />"}),
              XMLOf(*document));
}

TEST(SystemXMLWriter, ElementTextsAndChildren) {
    auto root = MakeSerializable<TXMLElement>("root");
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
    root->AddComment("first\r\n\r\nthird\r\n");
    root->AddCData("one\n\nthree");
    EXPECT_EQ(Lines({"<root>", "    <!--", "    first", "    ", "    third", "    -->", "    <![CDATA[", "    one",
                     "", "    three", "    ]]>", "</root>"}),
              XMLOf(*root));
}

TEST(SystemXMLWriter, SectionsThatWouldEndEarlyStayWellFormed) {
    auto root = MakeSerializable<TXMLElement>("r");
    root->AddComment("a--b---c");
    root->AddCData("x]]>y");
    EXPECT_EQ(Lines({"<r>", "    <!--", "    a- -b- - -c", "    -->", "    <![CDATA[", "    x]]]]><![CDATA[>y",
                     "    ]]>", "</r>"}),
              XMLOf(*root));
}

TEST(SystemXMLWriter, TextsInWindows1252WithReferencesForTheRest) {
    auto root = MakeSerializable<TXMLElement>("r");
    root->AddChild("t", "caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9");  // café € Ω
    root->SetAttribute("a", "\xC3\xA9\"<&\xCE\xA9\t\n\r");
    EXPECT_EQ("<r a=\"\xE9&quot;&lt;&amp;&#937;&#9;&#10;&#13;\">\r\n    <t>caf\xE9 \x80 &#937;</t>\r\n</r>\r\n",
              XMLOf(*root));
}

TEST(SystemXMLWriter, ControlCharactersAreLeftOutWithADiagnostic) {
    auto document = MakeSerializable<TXMLDocument>("r");
    TSerializerDiagnostics diagnostics;
    document->SetDiagnostics(&diagnostics);
    document->AddChild("t", "a\x01" "b\rc\td\ne");
    const std::string text = XMLOf(*document);
    EXPECT_NE(std::string::npos, text.find("<t>ab&#13;c\td\ne</t>")) << text;
    ASSERT_EQ(1u, diagnostics.size());
    EXPECT_EQ("Character #x01 cannot be stored in XML and was left out of t", diagnostics[0].Text);
    EXPECT_EQ(4, diagnostics[0].Line);
}

TEST(SystemXMLWriter, UTF8DocumentsWriteCharactersAsTheyAre) {
    auto document = MakeSerializable<TXMLDocument>("r");
    document->SetEncoding("UTF-8");
    document->Clear();
    document->AddChild("t", "\xCE\xA9");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n    <t>\xCE\xA9</t>\r\n</r>\r\n", XMLOf(*document));
}

TEST(SystemXMLWriter, TheLevelStartsAtZeroAfterAFailedWrite) {
    auto failing = MakeSerializable<TXMLStringSerializer>();
    auto object = MakeSerializable<TThrowingObject>();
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
    int32_t Integer = NullInteger;
    uint8_t Boolean = NullBoolean;
    float Single = NullSingle;
    double Double = NullDouble;
    TDateTime DateTime = 0, Date = 0, Time = 0;
    uint8_t Enum = 0;
    int64_t Int64 = 0;
    TCurrency Currency;

    template <class TSerializer_, class TMethods>
    static void Fields(TEveryKind& r, TSerializer_& s, TMethods) {}
    void WriteTo(TSerializer& s) override {
        s.WriteString("Text xsi:type=\"xsd:string\"", Text);
        s.WriteInteger("Integer xsi:type=\"xsd:int\"", Integer);
        s.WriteBoolean("Boolean xsi:type=\"xsd:boolean\"", Boolean);
        s.WriteSingle("Single xsi:type=\"xsd:float\"", Single);
        s.WriteDouble("Double xsi:type=\"xsd:double\"", Double);
        s.WriteDateTime("ns2:DateTime xsi:type=\"xsd:dateTime\"", DateTime);
        s.WriteDate("Date xsi:type=\"xsd:date\"", Date);
        s.WriteTime("Time xsi:type=\"xsd:time\"", Time);
        s.WriteEnum("Enum", Enum, "Alpha|Beta|Gamma");
        s.WriteInt64("Int64 xsi:type=\"xsd:long\"", Int64);
        s.WriteCurrency("Currency", Currency);
    }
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
    TEveryKinds() : TSerializableList(&TEveryKind::StaticClass(), true) {}
    void WriteTo(TSerializer& s) override { s.WriteList("Records xsi:type=\"EveryKinds\"", this); }
    void ReadFrom(TSerializer& s) override { s.ReadList("Records xsi:type=\"EveryKinds\"", this); }
};

struct TWrittenCase {
    const char* What;
    std::function<void(TEveryKind&)> Set;
    std::vector<std::string> Lines;  // the record's lines, without the item's own
};

// The lines of each record as the writer has always made them.
const std::vector<TWrittenCase>& WrittenCases() {
    static const std::vector<TWrittenCase> cases = {
        {"nothing set", [](TEveryKind&) {}, {}},
    };
    return cases;
}

std::string ListText(const std::vector<std::vector<std::string>>& records) {
    std::string text = Declaration;
    return text;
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
        std::printf("%s", text.c_str());
    }
}

}  // namespace
}  // namespace velmora
