// Every kind of node the XML reader gives (element, text, CDATA section, comment, processing
// instruction, attribute) at every depth of a one-record dump (the root, the record, a field), through
// velmora-xml check and roundtrip and velmora-portal load alike: each is read by all three, or left
// out by all three without a word, or named by all three at its line in the same words, check and
// roundtrip then writing the file without it and the load refusing the file whole.
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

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
};

std::string Dump(const TShape& s) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<PortalStore xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"" + s.RootTag + ">\n" +
           s.InRoot + "\n"
           "    <ULB_Workspace xsi:type=\"ns1:ULB_Workspace\"" + s.RecordTag + ">\n"
           "        <GUID>" + Guid + "</GUID>\n"
           "        <WorkspaceName>Alpha</WorkspaceName>\n" +
           s.InRecord + "\n"
           "        <Description" + s.FieldTag + ">" + s.Field + "</Description>\n"
           "    </ULB_Workspace>\n"
           "</PortalStore>\n";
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
};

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

TEST_F(NodeKinds, CheckRoundTripAndLoadReadOrNameEachNodeAlike) {
    int index = 0;
    for (const TShape& s : Shapes) {
        SCOPED_TRACE(s.What);
        const std::string in = Folder.File("in" + std::to_string(index) + ".xml");
        const std::string out = Folder.File("out" + std::to_string(index) + ".xml");
        const std::string store = Folder.File("store" + std::to_string(index) + ".db");
        ++index;
        TTempFolder::Write(in, Dump(s));

        const TProgramRun check = Run("velmora-xml", {"check", in});
        const TProgramRun roundTrip = Run("velmora-xml", {"roundtrip", in, out});
        const TProgramRun load = Run("velmora-portal", {"--store", store, "load", in});
        const std::string where = std::to_string(s.Line) + ": ";
        const std::vector<std::string> expected{where + s.Named};
        const std::vector<std::string> none;

        // What each says, with the line: check and roundtrip after the file's name, the load after
        // its own; the verdict of each after the words they share.
        const std::vector<std::string> checked = Named(check.Err, in + ":", " would be dropped by roundtrip");
        const std::vector<std::string> tripped = Named(roundTrip.Err, in + ":", " was dropped: the module does not read it");
        const std::vector<std::string> loaded =
            Named(load.Err, "velmora-portal: " + in + ": line ", s.Fate == TFate::Unread ? " would be dropped: " + s.Reason : "");
        EXPECT_EQ(checked, tripped) << check.Err << roundTrip.Err;
        EXPECT_EQ(checked, loaded) << check.Err << load.Err;
        EXPECT_EQ(checked, s.Fate == TFate::Read ? none : expected) << check.Err;

        EXPECT_EQ(check.Exit, s.Fate == TFate::Read ? 0 : 1) << check.Err;
        EXPECT_TRUE(check.Out.ends_with(s.Fate == TFate::Read ? ", no problems\n" : ", 1 problem\n")) << check.Out;
        EXPECT_EQ(roundTrip.Exit, 0) << roundTrip.Err;
        EXPECT_NE(TTempFolder::Read(out).find(s.Written), std::string::npos) << TTempFolder::Read(out);
        // What roundtrip wrote reads clean.
        const TProgramRun again = Run("velmora-xml", {"check", out});
        EXPECT_EQ(again.Exit, 0) << again.Err;
        if (s.Fate == TFate::Unread) {
            EXPECT_EQ(load.Exit, 1) << load.Err;
            EXPECT_EQ(load.Out, "");
            continue;
        }
        ASSERT_EQ(load.Exit, 0) << load.Err;
        const TProgramRun dump = Run("velmora-portal", {"--store", store, "dump", "ULB_Workspace", Guid});
        EXPECT_NE(dump.Out.find(s.Written), std::string::npos) << dump.Out;
    }
}

}  // namespace
}  // namespace velmora
