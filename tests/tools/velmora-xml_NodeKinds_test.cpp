// Every kind of node the XML reader gives (element, text, CDATA section, comment, processing
// instruction, attribute, a character XML cannot hold) at every depth of a one-record dump (the root,
// the record, a field), with or without a namespace prefix, in every encoding the module reads and
// with every line end, through velmora-xml check and roundtrip and velmora-portal load alike: each is
// read by all three, or left out by all three without a word, or named by all three at its line in
// the same words, check and roundtrip then writing the file without it and the load refusing the
// file whole. What roundtrip writes, the load reads.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Unicode.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "src/documents/DownloadList.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::RunProgram;
using test::TProgramRun;
using test::TTempFolder;

constexpr const char* Guid = "00A10000-0000-4000-8000-000000000001";

// What the three make of a node.
enum class TFate {
    Read,  // read where it stands, or left out: nobody says a word
    Unread,  // named by check and roundtrip, which write the file without it; refused by the load
    Repeated,  // a field given twice: the first is kept, and all three say so in the same words
    LeftOut,  // a character XML cannot hold: check and roundtrip name it, which write the file
              // without it; the load refuses the file
    Refused,  // not XML: all three refuse the file at the node's line in the same words, showing
              // the line (Named) as the file holds it; nothing is written or stored
};

// In the text of a UTF-16 form, a leading surrogate with no trailing one after it.
constexpr char16_t LoneSurrogate = 0xD83D;
// Stands for LoneSurrogate in a shape's text, which is UTF-8.
const std::string LoneSurrogateMark = "\uE000";

// How the dump's text is laid down in its file.
enum class TForm {
    Utf8,
    Windows1252,  // as the module writes its files
    Utf16LE,  // with a byte-order mark
    Utf16BE,
    LoneCR,  // UTF-8, each line ended by a carriage return alone
};

// A one-record dump with a node put in at one of its places; its lines are numbered as below.
struct TShape {
    const char* What;
    std::string RootTag;  // after the root's name, on line 2
    std::string InRoot;  // line 3, before the record
    std::string RecordTag;  // after the record's name, on line 4
    std::string InRecord;  // line 7, between two fields
    std::string FieldTag;  // after the name of the field Description, on line 8
    std::string Field;  // the content of Description
    TFate Fate;
    int Line;  // of the node named
    std::string Named;  // the words naming it: the node and its place, or the whole line of a repeat
    std::string Reason;  // why the load refuses it
    std::string Written;  // what the file written back and the store's record both hold
    TForm Form = TForm::Utf8;
    std::string FieldName = "Description";  // the element of the field Description
};

std::string Dump(const TShape& s) {
    const char* const encoding = s.Form == TForm::Windows1252                          ? "windows-1252"
                                 : s.Form == TForm::Utf16LE || s.Form == TForm::Utf16BE ? "UTF-16"
                                                                                        : "UTF-8";
    std::string text =
        std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n"
        "<PortalStore xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + s.RootTag + ">\n" +
        s.InRoot + "\n"
        "    <ULB_Workspace xsi:type=\"ns1:ULB_Workspace\"" + s.RecordTag + ">\n"
        "        <GUID>" + Guid + "</GUID>\n"
        "        <WorkspaceName>Alpha</WorkspaceName>\n" +
        s.InRecord + "\n"
        "        <" + s.FieldName + s.FieldTag + ">" + s.Field + "</" + s.FieldName + ">\n"
        "    </ULB_Workspace>\n"
        "</PortalStore>\n";
    switch (s.Form) {
        case TForm::Utf8: return text;
        case TForm::Windows1252: return rtl::Utf8ToCp1252(text);
        case TForm::LoneCR:
            for (char& c : text)
                if (c == '\n') c = '\r';
            return text;
        case TForm::Utf16LE:
        case TForm::Utf16BE: break;
    }
    const bool little = s.Form == TForm::Utf16LE;
    std::string wide;
    for (char16_t unit : u"\uFEFF" + rtl::Utf8ToUtf16(text)) {
        if (unit == 0xE000) unit = LoneSurrogate;
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        wide += little ? low : high;
        wide += little ? high : low;
    }
    return wide;
}

const std::string FieldHoldsText = "the field \"Description\" of ULB_Workspace holds text";

const TShape Shapes[] = {
    // Elements: the root holds records, a record fields, a field text.
    {"an element in the root: the record", "", "", "", "", "", "d", TFate::Read, 0, "", "", "<Description>d</Description>"},
    {"an element in the record: a field", "", "", "", "        <IsPublic>true</IsPublic>", "", "d", TFate::Read, 0, "", "",
     "<IsPublic>true</IsPublic>"},
    {"an element in a field", "", "", "", "", "", "first <b>bold</b> last", TFate::Unread, 8,
     "Element PortalStore/ULB_Workspace/Description/b", FieldHoldsText + ", not markup",
     "<Description>first  last</Description>"},
    // Text: a field's is its value; white space beside elements is the layout.
    {"text in the root", "", "    stray words", "", "", "", "d", TFate::Unread, 3, "Text in PortalStore",
     "PortalStore holds records, not text", "<Description>d</Description>"},
    {"text in the record", "", "", "", "        stray words", "", "d", TFate::Unread, 7,
     "Text in PortalStore/ULB_Workspace", "ULB_Workspace holds fields, not text", "<Description>d</Description>"},
    {"text in a field", "", "", "", "", "", "x &lt; y", TFate::Read, 0, "", "", "<Description>x &lt; y</Description>"},
    {"white space in the root and the record", "", " \t ", "", "\t\t", "", "d", TFate::Read, 0, "", "",
     "<Description>d</Description>"},
    {"white space in a field", "", "", "", "", "", "  d  ", TFate::Read, 0, "", "", "<Description>  d  </Description>"},
    // CDATA sections hold text no reader takes.
    {"a CDATA section in the root", "", "    <![CDATA[x<y]]>", "", "", "", "d", TFate::Unread, 3,
     "CDATA section in PortalStore", "PortalStore holds records, not text", "<Description>d</Description>"},
    {"a CDATA section in the record", "", "", "", "        <![CDATA[x<y]]>", "", "d", TFate::Unread, 7,
     "CDATA section in PortalStore/ULB_Workspace", "ULB_Workspace holds fields, not text", "<Description>d</Description>"},
    {"a CDATA section as a field", "", "", "", "", "", "<![CDATA[x<y]]>", TFate::Unread, 8,
     "CDATA section in PortalStore/ULB_Workspace/Description", FieldHoldsText + ", not markup", "<Description />"},
    {"a CDATA section ending a field", "", "", "", "", "", "/srv/a/<![CDATA[b.txt]]>", TFate::Unread, 8,
     "CDATA section in PortalStore/ULB_Workspace/Description", FieldHoldsText + ", not markup",
     "<Description>/srv/a/</Description>"},
    // Comments and processing instructions are notes to the reader of the text.
    {"a comment in the root", "", "    <!-- note -->", "", "", "", "d", TFate::Read, 0, "", "", "<Description>d</Description>"},
    {"a comment in the record", "", "", "", "        <!-- note -->", "", "d", TFate::Read, 0, "", "",
     "<Description>d</Description>"},
    {"a comment in a field", "", "", "", "", "", "d<!-- note -->", TFate::Read, 0, "", "", "<Description>d</Description>"},
    {"a processing instruction in the root", "", "    <?note x?>", "", "", "", "d", TFate::Read, 0, "", "",
     "<Description>d</Description>"},
    {"a processing instruction in the record", "", "", "", "        <?note x?>", "", "d", TFate::Read, 0, "", "",
     "<Description>d</Description>"},
    {"a processing instruction in a field", "", "", "", "", "", "d<?note x?>", TFate::Read, 0, "", "",
     "<Description>d</Description>"},
    // Attributes: namespace declarations and xsi:type tell the reader how to read; no other is read.
    {"an attribute on the root", " version=\"2\"", "", "", "", "", "d", TFate::Unread, 2,
     "Attribute version of PortalStore", "PortalStore holds records, not attributes", "<Description>d</Description>"},
    {"a namespace declaration on the root", " xmlns:ns1=\"urn:velmora\"", "", "", "", "", "d", TFate::Read, 0, "", "",
     "<Description>d</Description>"},
    {"an attribute on the record", "", "", " rev=\"3\"", "", "", "d", TFate::Unread, 4,
     "Attribute rev of PortalStore/ULB_Workspace", "ULB_Workspace holds fields, not attributes",
     "<Description>d</Description>"},
    {"a namespace declaration on the record", "", "", " xmlns:ns1=\"urn:velmora\"", "", "", "d", TFate::Read, 0, "", "",
     "<Description>d</Description>"},
    {"an attribute on a field", "", "", "", "", " lang=\"en\"", "d", TFate::Unread, 8,
     "Attribute lang of PortalStore/ULB_Workspace/Description", FieldHoldsText + ", not attributes",
     "<Description>d</Description>"},
    {"a field's type", "", "", "", "", " xsi:type=\"xsd:string\"", "d", TFate::Read, 0, "", "",
     "<Description>d</Description>"},
    // An element of a field the record holds already: the first is read.
    {"a field given twice", "", "", "", "        <WorkspaceName>Again</WorkspaceName>", "", "d", TFate::Repeated, 7,
     "ULB_Workspace gives the field \"WorkspaceName\" twice (lines 6 and 7); the value of line 6, \"Alpha\", is kept", "",
     "<WorkspaceName>Alpha</WorkspaceName>"},
    // A field is known by its local name, as the module reads it, whatever its prefix.
    {"a field of a declared prefix", "", "", "", "", "", "d", TFate::Read, 0, "", "", "<Description>d</Description>",
     TForm::Utf8, "ns1:Description"},
    {"a field of the prefix xsi", "", "", "", "", "", "d", TFate::Read, 0, "", "", "<Description>d</Description>",
     TForm::Utf8, "xsi:Description"},
    {"a field of an undeclared prefix", "", "", "", "", "", "d", TFate::Read, 0, "", "", "<Description>d</Description>",
     TForm::Utf8, "zz:Description"},
    {"a field given twice, once with a prefix", "", "", "", "        <x:GUID>00A10000-0000-4000-8000-000000000002</x:GUID>",
     "", "d", TFate::Repeated, 7,
     std::string("ULB_Workspace gives the field \"GUID\" twice (lines 5 and 7); the value of line 5, \"") + Guid +
         "\", is kept",
     "", std::string("<GUID>") + Guid + "</GUID>"},
    // Characters XML cannot hold, wherever they stand.
    {"a NUL in a field", "", "", "", "", "", std::string("d\0e", 3), TFate::LeftOut, 8, "Control character 0", "",
     "<Description>de</Description>"},
    {"a control character between two fields", "", "", "", "        \x01", "", "d", TFate::LeftOut, 7,
     "Control character 1", "", "<Description>d</Description>"},
    {"a control character in the root", "", "    \x1B", "", "", "", "d", TFate::LeftOut, 3, "Control character 27", "",
     "<Description>d</Description>"},
    {"a control character in a namespace declaration", " xmlns:ns1=\"urn:\x1B" "velmora\"", "", "", "", "", "d",
     TFate::LeftOut, 2, "Control character 27", "", "<Description>d</Description>"},
    // Every encoding the module reads; what roundtrip writes (windows-1252, as the module does) reads
    // back alike.
    {"a field beyond ASCII", "", "", "", "", "", "caf\u00E9 \u20AC5", TFate::Read, 0, "", "",
     "<Description>caf\u00E9 \u20AC5</Description>"},
    {"a field beyond ASCII in windows-1252", "", "", "", "", "", "caf\u00E9 \u20AC5", TFate::Read, 0, "", "",
     "<Description>caf\u00E9 \u20AC5</Description>", TForm::Windows1252},
    {"a field beyond ASCII in UTF-16 LE", "", "", "", "", "", "caf\u00E9 \u20AC5", TFate::Read, 0, "", "",
     "<Description>caf\u00E9 \u20AC5</Description>", TForm::Utf16LE},
    {"a field beyond ASCII in UTF-16 BE", "", "", "", "", "", "caf\u00E9 \u20AC5", TFate::Read, 0, "", "",
     "<Description>caf\u00E9 \u20AC5</Description>", TForm::Utf16BE},
    // A character one of whose bytes is a line feed's (U+010A) comes before the node named.
    {"text in the record, in UTF-16 LE", " xmlns:ns1=\"urn:\u010A\"", "", "", "        stray words", "", "d",
     TFate::Unread, 7, "Text in PortalStore/ULB_Workspace", "ULB_Workspace holds fields, not text",
     "<Description>d</Description>", TForm::Utf16LE},
    {"text in the record, in UTF-16 BE", " xmlns:ns1=\"urn:\u010A\"", "", "", "        stray words", "", "d",
     TFate::Unread, 7, "Text in PortalStore/ULB_Workspace", "ULB_Workspace holds fields, not text",
     "<Description>d</Description>", TForm::Utf16BE},
    {"a control character in windows-1252", "", "", "", "", "", "caf\u00E9\x01", TFate::LeftOut, 8,
     "Control character 1", "", "<Description>caf\u00E9</Description>", TForm::Windows1252},
    // A carriage return alone ends a line, as in XML.
    {"text in the record, lines ended by CR", "", "", "", "        stray words", "", "d", TFate::Unread, 7,
     "Text in PortalStore/ULB_Workspace", "ULB_Workspace holds fields, not text", "<Description>d</Description>",
     TForm::LoneCR},
    {"a control character in a field, lines ended by CR", "", "", "", "", "", "d\x1B", TFate::LeftOut, 8,
     "Control character 27", "", "<Description>d</Description>", TForm::LoneCR},
    {"a field given twice, lines ended by CR", "", "", "", "        <WorkspaceName>Again</WorkspaceName>", "", "d",
     TFate::Repeated, 7,
     "ULB_Workspace gives the field \"WorkspaceName\" twice (lines 6 and 7); the value of line 6, \"Alpha\", is kept", "",
     "<WorkspaceName>Alpha</WorkspaceName>", TForm::LoneCR},
    // Not XML: the readers took a leading surrogate with the "b" after it for U+10062, the "b" gone.
    {"a lone surrogate in a field, in UTF-16 LE", "", "", "", "", "", "caf\u00E9" + LoneSurrogateMark + "b",
     TFate::Refused, 8, "        <Description>caf\u00E9\uFFFDb</Description>", "not well-formed (invalid token)", "",
     TForm::Utf16LE},
    {"a lone surrogate in a field, in UTF-16 BE", "", "", "", "", "", "caf\u00E9" + LoneSurrogateMark + "b",
     TFate::Refused, 8, "        <Description>caf\u00E9\uFFFDb</Description>", "not well-formed (invalid token)", "",
     TForm::Utf16BE},
    {"a lone surrogate in a namespace declaration, in UTF-16 BE",
     " xmlns:ns1=\"urn:" + LoneSurrogateMark + "b\"", "", "", "", "", "d", TFate::Refused, 2,
     "<PortalStore xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
     "xmlns:ns1=\"urn:\uFFFDb\">",
     "not well-formed (invalid token)", "", TForm::Utf16BE},
    {"a lone surrogate at the end of the record, in UTF-16 LE", "", "", "", "        " + LoneSurrogateMark, "", "d",
     TFate::Refused, 7, "        \uFFFD", "not well-formed (invalid token)", "", TForm::Utf16LE},
    // The line shown is the file's own text: a byte that is not UTF-8 as U+FFFD, the rest as it
    // stands (it was all read as windows-1252: "caf\u00C3\u00A9").
    {"a byte that is not UTF-8 in a field", "", "", "", "", "", "caf\u00E9 \xFF", TFate::Refused, 8,
     "        <Description>caf\u00E9 \uFFFD</Description>", "not well-formed (invalid token)", ""},
    {"a byte that is not UTF-8 between fields", "", "", "", "        \u20AC\xC3(", "", "d", TFate::Refused, 7,
     "        \u20AC\uFFFD(", "not well-formed (invalid token)", ""},
};

// What each program says after the words naming a node, by its fate: check, roundtrip, the load.
struct TVerdicts {
    std::string Check, RoundTrip, Load;
};

TVerdicts VerdictsOf(const TShape& s) {
    switch (s.Fate) {
        case TFate::Unread:
            return {" would be dropped by roundtrip", " was dropped: the module does not read it",
                    " would be dropped: " + s.Reason};
        case TFate::LeftOut: return {" left out", " left out", " is not allowed in XML; nothing is loaded"};
        case TFate::Refused:
        case TFate::Read:
        case TFate::Repeated: break;
    }
    return {};
}

class NodeKinds : public ::testing::Test {
public:
    // A program of the build with the test's environment, less any default store, and a data
    // folder of the test's own.
    TProgramRun Run(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> variables{"VELMORA_ROOT=" + Folder.File("home")};
        for (char** e = environ; *e; ++e) {
            const std::string variable = *e;
            if (!variable.starts_with("VELMORA_ROOT=") && !variable.starts_with("VELMORA_PORTAL_STORE="))
                variables.push_back(variable);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        return test::RunProgramIn(program, args, Output, envp.data());
    }
    TTempFolder Folder, Output;
};

// The lines a run wrote to standard error, each less Prefix (and Suffix, when it ends with it):
// what it named, with the line where it stands in front.
std::vector<std::string> Named(const std::string& err, const std::string& prefix, const std::string& suffix) {
    std::vector<std::string> named;
    for (size_t start = 0, end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = err.substr(start, end - start);
        if (line.starts_with(prefix)) line.erase(0, prefix.size());
        if (!suffix.empty() && line.ends_with(suffix)) line.resize(line.size() - suffix.size());
        named.push_back(line);
    }
    return named;
}

// Each shape a case of its own: the three programs run for each several times over.
class NodeKindShapes : public NodeKinds, public ::testing::WithParamInterface<TShape> {};

void PrintTo(const TShape& s, std::ostream* os) { *os << s.What; }

TEST_P(NodeKindShapes, CheckRoundTripAndLoadReadOrNameItAlike) {
    const TShape& s = GetParam();
    const std::string in = Folder.File("in.xml");
    const std::string out = Folder.File("out.xml");
    const std::string store = Folder.File("store.db");
    TTempFolder::Write(in, Dump(s));

    const TProgramRun check = Run("velmora-xml", {"check", in});
    const TProgramRun roundTrip = Run("velmora-xml", {"roundtrip", in, out});
    const TProgramRun load = Run("velmora-portal", {"--store", store, "load", in});
    if (s.Fate == TFate::Refused) {
        const std::string error =
            "XML Parse error ( " + s.Reason + " ) in line : " + std::to_string(s.Line) + ":\r\n<<" + s.Named + ">>\n";
        EXPECT_EQ(check.Err, in + ": " + error);
        EXPECT_EQ(roundTrip.Err, in + ": " + error);
        EXPECT_EQ(load.Err, "velmora-portal: " + in + ": " + error);
        EXPECT_NE(check.Exit, 0);
        EXPECT_NE(roundTrip.Exit, 0);
        EXPECT_EQ(load.Exit, 1);
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(store));
        return;
    }
    const std::string where = std::to_string(s.Line) + ": ";
    const std::vector<std::string> expected{where + s.Named};
    const std::vector<std::string> none;

    // What each says, with the line: check and roundtrip after the file's name, the load after
    // its own; the verdict of each after the words they share.
    const TVerdicts verdicts = VerdictsOf(s);
    const std::vector<std::string> checked = Named(check.Err, in + ":", verdicts.Check);
    const std::vector<std::string> tripped = Named(roundTrip.Err, in + ":", verdicts.RoundTrip);
    const std::vector<std::string> loaded = Named(load.Err, "velmora-portal: " + in + ": line ", verdicts.Load);
    EXPECT_EQ(checked, tripped) << check.Err << roundTrip.Err;
    EXPECT_EQ(checked, loaded) << check.Err << load.Err;
    EXPECT_EQ(checked, s.Fate == TFate::Read ? none : expected) << check.Err;

    EXPECT_EQ(check.Exit, s.Fate == TFate::Read ? 0 : 1) << check.Err;
    EXPECT_TRUE(check.Out.ends_with(s.Fate == TFate::Read ? ", no problems\n" : ", 1 problem\n")) << check.Out;
    EXPECT_EQ(roundTrip.Exit, 0) << roundTrip.Err;
    // The module writes windows-1252.
    const std::string written = TTempFolder::Read(out);
    EXPECT_TRUE(written.starts_with("<?xml version=\"1.0\" encoding=\"windows-1252\"?>")) << written;
    EXPECT_NE(rtl::Cp1252ToUtf8(written).find(s.Written), std::string::npos) << written;
    // What roundtrip wrote reads clean, and loads.
    const TProgramRun again = Run("velmora-xml", {"check", out});
    EXPECT_EQ(again.Exit, 0) << again.Err;
    const std::string outStore = Folder.File("out-store.db");
    const TProgramRun loadWritten = Run("velmora-portal", {"--store", outStore, "load", out});
    EXPECT_EQ(loadWritten.Exit, 0) << loadWritten.Err;
    EXPECT_EQ(loadWritten.Err, "");
    const TProgramRun dumpWritten = Run("velmora-portal", {"--store", outStore, "dump", "ULB_Workspace", Guid});
    EXPECT_NE(dumpWritten.Out.find(s.Written), std::string::npos) << dumpWritten.Out;
    if (s.Fate == TFate::Unread || s.Fate == TFate::LeftOut) {
        EXPECT_EQ(load.Exit, 1) << load.Err;
        EXPECT_EQ(load.Out, "");
        return;
    }
    ASSERT_EQ(load.Exit, 0) << load.Err;
    const TProgramRun dump = Run("velmora-portal", {"--store", store, "dump", "ULB_Workspace", Guid});
    EXPECT_NE(dump.Out.find(s.Written), std::string::npos) << dump.Out;
}

// The case's name: its description's words.
std::string ShapeName(const ::testing::TestParamInfo<TShape>& info) {
    std::string name;
    for (const char c : std::string(info.param.What))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    if (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

INSTANTIATE_TEST_SUITE_P(Readers, NodeKindShapes, ::testing::ValuesIn(Shapes), ShapeName);

// A cache list's field with a prefix is read by its local name as the module reads it: check finds
// nothing to say, and roundtrip writes it under its own name without a word.
TEST_F(NodeKinds, APrefixedFieldOfACacheListIsReadAsTheModuleReadsIt) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                             "<Cache_TDownloadList xmlns:q=\"urn:q\">\r\n"
                             "    <TDownloadList>\r\n"
                             "        <Records>\r\n"
                             "            <item>\r\n"
                             "                <DocumentRevisionGUID>{1F2E3D4C-5B6A-4798-8A7B-6C5D4E3F2A1B}</DocumentRevisionGUID>\r\n"
                             "                <q:DownloadPath>/srv/a.txt</q:DownloadPath>\r\n"
                             "            </item>\r\n"
                             "        </Records>\r\n"
                             "    </TDownloadList>\r\n"
                             "</Cache_TDownloadList>\r\n";
    auto list = MakeSerializable<TDownloadList>();
    ReadCacheListText(text, *list);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetRecord(0)->DownloadPath, "/srv/a.txt");

    const std::string in = Folder.File("in.xml"), out = Folder.File("out.xml");
    TTempFolder::Write(in, text);
    const TProgramRun check = Run("velmora-xml", {"check", in});
    EXPECT_EQ(check.Exit, 0) << check.Err;
    EXPECT_EQ(check.Err, "");
    EXPECT_EQ(check.Out, in + ": cache list TDownloadList, 1 records, no problems\n");
    const TProgramRun roundTrip = Run("velmora-xml", {"roundtrip", in, out});
    EXPECT_EQ(roundTrip.Exit, 0) << roundTrip.Err;
    EXPECT_EQ(roundTrip.Err, "");
    EXPECT_EQ(TTempFolder::Read(out), CacheListText(*list));
}

}  // namespace
}  // namespace velmora
