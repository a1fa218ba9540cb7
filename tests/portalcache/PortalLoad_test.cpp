// Hand-written records loaded into a store: the dump's typed XML read back with its GUIDs,
// all of a file or nothing of it.
#include "tests/portalcache/PortalCacheTesting.h"
#include "rtl/XmlParsers.h"
#include "tests/support/RepeatedText.h"

#include <cstdio>

namespace velmora::test {
namespace {

constexpr const char* Alpha = "A1000000-0000-4000-8000-000000000001";
constexpr const char* Resistors = "A1000000-0000-4000-8000-0000000000C1";

std::string Records(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<PortalStore xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\n"
           "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
           body + "</PortalStore>\n";
}

std::string WorkspaceRecord(const std::string& guid, const std::string& name, const std::string& extra = {}) {
    return "    <ULB_Workspace xsi:type=\"ns1:ULB_Workspace\">\n"
           "        <GUID>" + guid + "</GUID>\n"
           "        <WorkspaceName>" + name + "</WorkspaceName>\n"
           "        <OwnedByGUID>" + SeedUserGUID + "</OwnedByGUID>\n" + extra +
           "    </ULB_Workspace>\n";
}

std::string CategoryRecord(const std::string& guid, const std::string& workspace, const std::string& parent = {}) {
    return "    <ULB_Category>\n"
           "        <GUID>" + guid + "</GUID>\n"
           "        <CategoryName>Resistors</CategoryName>\n"
           "        <WorkspaceGUID>" + workspace + "</WorkspaceGUID>\n"
           "        <OwnerWorkspaceGUID>" + workspace + "</OwnerWorkspaceGUID>\n" +
           (parent.empty() ? std::string() : "        <ParentCategoryGUID>" + parent + "</ParentCategoryGUID>\n") +
           "    </ULB_Category>\n";
}

std::string FolderRecord(const std::string& guid, const std::string& workspace, const std::string& parent) {
    return "    <ULB_DocumentFolder>\n"
           "        <GUID>" + guid + "</GUID>\n"
           "        <DocumentFolderName>Specs</DocumentFolderName>\n"
           "        <WorkspaceGUID>" + workspace + "</WorkspaceGUID>\n"
           "        <ParentDocumentFolderGUID>" + parent + "</ParentDocumentFolderGUID>\n"
           "    </ULB_DocumentFolder>\n";
}

class PortalLoad : public TPortalCacheTest {
public:
    HRESULT Load(const std::string& xml, int32_t& added) {
        return Control->LoadRecords(WideString(xml).c_bstr(), &added);
    }
    std::string Dump(const std::string& kind, const std::string& guid = {}) {
        BSTR xml = nullptr;
        EXPECT_EQ(Control->DumpKind(WideString(kind).c_bstr(), WideString(guid).c_bstr(), &xml), S_OK);
        return Utf8(xml);
    }
    int Count(const std::string& kind) {
        int32_t count = -1;
        EXPECT_EQ(Control->GetStoredCount(WideString(kind).c_bstr(), &count), S_OK);
        return count;
    }
    static std::string ErrorText() {
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) != S_OK || !info) return {};
        BSTR text = nullptr;
        info->GetDescription(&text);
        info->Release();
        return Utf8(text);
    }
};

TEST_F(PortalLoad, RecordsKeepTheirGUIDsAndReferencesMayComeBeforeWhatTheyName) {
    int32_t added = 0;
    // The category names the workspace that follows it.
    ASSERT_EQ(Load(Records(CategoryRecord(Resistors, Alpha) + WorkspaceRecord(Alpha, "Alpha")), added), S_OK) << ErrorText();
    EXPECT_EQ(added, 2);
    EXPECT_EQ(Count("ULB_Workspace"), 2) << "the seed's workspace and Alpha";
    const std::string dumped = Dump("ULB_Category", Resistors);
    EXPECT_NE(dumped.find("<GUID>" + std::string(Resistors) + "</GUID>"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("<WorkspaceGUID>" + std::string(Alpha) + "</WorkspaceGUID>"), std::string::npos) << dumped;
    // Another process's write: the snapshot takes it in with the next refresh, or a store opened anew.
    OpenStore(StorePath, 0);
    ComPtr<IULB_Workspace> workspace;
    ASSERT_EQ(ULB->GetWorkspace(WideString(std::string(Alpha)).c_bstr(), workspace.Put()), S_OK);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName), "Alpha");
    EXPECT_EQ(Text(workspace.Get(), &IULB_Workspace::GetOwnedByGUID), SeedUserGUID);
}

TEST_F(PortalLoad, WhatTheDumpWritesLoadsIntoAnotherStoreAsItWas) {
    int32_t added = 0;
    ASSERT_EQ(Load(Records(WorkspaceRecord(Alpha, "Alpha &amp; \xC3\x9F", "        <IsPublic>true</IsPublic>\n") +
                           CategoryRecord(Resistors, Alpha)),
                   added),
              S_OK)
        << ErrorText();
    const std::string workspaces = Dump("ULB_Workspace", Alpha), categories = Dump("ULB_Category");
    OpenStore(Folder.File("second.db"), PortalStoreCreate | PortalStoreSeed);
    ASSERT_EQ(Load(workspaces, added), S_OK) << ErrorText();
    ASSERT_EQ(Load(categories, added), S_OK) << ErrorText();
    EXPECT_EQ(Dump("ULB_Workspace", Alpha), workspaces);
    EXPECT_EQ(Dump("ULB_Category"), categories);
    EXPECT_NE(workspaces.find("<IsPublic>true</IsPublic>"), std::string::npos) << workspaces;
    EXPECT_NE(workspaces.find("Alpha &amp; \xC3\x9F"), std::string::npos) << workspaces;
}

TEST_F(PortalLoad, AFaultyFileIsRefusedWithItsLineAndAddsNothing) {
    const std::string lower = "a1000000-0000-4000-8000-000000000001";
    const struct Case {
        const char* What;
        std::string Xml;
        std::string Message;
    } cases[] = {
        {"a GUID in lower case", Records(WorkspaceRecord(lower, "Alpha")), "line 4: ULB_Workspace needs a GUID of 36 upper-case"},
        {"a record ID with a hyphen", Records(WorkspaceRecord("a1o2000000000-1AAA", "Alpha")),
         "line 4: ULB_Workspace needs a GUID of 36 upper-case"},
        {"a record ID one short", Records(WorkspaceRecord("a1o200000000001AA", "Alpha")),
         "line 4: ULB_Workspace needs a GUID of 36 upper-case"},
        {"no GUID", Records("    <ULB_Workspace>\n        <WorkspaceName>Alpha</WorkspaceName>\n    </ULB_Workspace>\n"),
         "line 4: ULB_Workspace needs a GUID"},
        {"a kind the store does not keep", Records("    <ULB_Nothing>\n    </ULB_Nothing>\n"),
         "line 4: the portal store keeps no records of the kind \"ULB_Nothing\""},
        {"a misspelt field", Records(WorkspaceRecord(Alpha, "Alpha", "        <WorkspaceNmae>x</WorkspaceNmae>\n")),
         "line 8: ULB_Workspace has no field \"WorkspaceNmae\""},
        {"a type that is not the element's", Records("    <ULB_Workspace xsi:type=\"ns1:ULB_Category\">\n    </ULB_Workspace>\n"),
         "line 4: the element <ULB_Workspace> says it is of the type \"ns1:ULB_Category\""},
        {"a value that is not of its field's type", Records(WorkspaceRecord(Alpha, "Alpha", "        <IsPublic>perhaps</IsPublic>\n")),
         "line 8: Value \"perhaps\" of \"IsPublic\" is not "},
        {"a date that is none", Records(WorkspaceRecord(Alpha, "Alpha", "        <LastModifiedDate>yesterday</LastModifiedDate>\n")),
         "line 8: Value \"yesterday\" of \"LastModifiedDate\" is not a date and time; nothing is loaded"},
        {"a GUID given twice", Records(WorkspaceRecord(Alpha, "Alpha") + WorkspaceRecord(Alpha, "Again")),
         "line 9: the GUID " + std::string(Alpha) + " is given twice"},
        {"the seed repeated", Records(WorkspaceRecord(Alpha, "Alpha") + WorkspaceRecord(SeedWorkspaceGUID, "Local Workspace")),
         "line 9: the store holds the ULB_Workspace " + std::string(SeedWorkspaceGUID) + " already"},
        {"a reference to a missing record", Records(WorkspaceRecord(Alpha, "Alpha") + CategoryRecord(Resistors, "A1000000-0000-4000-8000-0000000000FF")),
         "line 9: ULB_Category " + std::string(Resistors) + ": WorkspaceGUID names the ULB_Workspace "
         "A1000000-0000-4000-8000-0000000000FF, which the store does not hold"},
        {"no XML", "<PortalStore><ULB_Workspace>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        int32_t added = -1;
        EXPECT_EQ(Load(c.Xml, added), E_UNEXPECTED);
        const std::string message = ErrorText();
        EXPECT_FALSE(message.empty());
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        EXPECT_EQ(message.find("read as"), std::string::npos) << "nothing is read of a refused file: " << message;
        EXPECT_EQ(Count("ULB_Workspace"), 1) << "nothing of the file is added";
        EXPECT_EQ(Count("ULB_Category"), 0);
    }
}

// A field holds text: an element or a CDATA section within it, wherever it stands, refuses the file
// with the record, the field and the line, as a field the record does not have does; nothing is
// added. The field's text around an element was stored as "first  last", and a CDATA section's
// text was lost, without a word.
TEST_F(PortalLoad, AnElementWithinAFieldIsRefusedAndAddsNothing) {
    const std::string field = "the field \"Description\" of ULB_Workspace holds text, not markup";
    const std::string path = "Element PortalStore/ULB_Workspace/Description/";
    const struct Case {
        const char* What;
        std::string Field;  // the line of the field, after the second record's other fields (line 13)
        std::string Message;
    } cases[] = {
        {"at its start", "<Description><b>bold</b> last</Description>", "line 13: " + path + "b would be dropped: " + field},
        {"in its middle", "<Description>first <b>bold</b> last</Description>", "line 13: " + path + "b would be dropped: " + field},
        {"at its end", "<Description>first <b>bold</b></Description>", "line 13: " + path + "b would be dropped: " + field},
        {"an empty element", "<Description>first <br/> last</Description>", "line 13: " + path + "br would be dropped: " + field},
        {"nested twice", "<Description>first <b><i>bold</i></b> last</Description>", "line 13: " + path + "b would be dropped: " + field},
        {"on a line of its own", "<Description>first\n<b>bold</b>\nlast</Description>", "line 14: " + path + "b would be dropped: " + field},
        {"alone", "<Description><b/></Description>", "line 13: " + path + "b would be dropped: " + field},
        {"a CDATA section in its middle", "<Description>first <![CDATA[<b>]]> last</Description>",
         "line 13: CDATA section in PortalStore/ULB_Workspace/Description would be dropped: " + field},
        {"a CDATA section alone", "<Description><![CDATA[bold]]></Description>",
         "line 13: CDATA section in PortalStore/ULB_Workspace/Description would be dropped: " + field},
        {"a CDATA section between fields", "<![CDATA[bold]]>",
         "line 13: CDATA section in PortalStore/ULB_Workspace would be dropped: ULB_Workspace holds fields, not text"},
        {"in the GUID", "", "line 10: Element PortalStore/ULB_Workspace/GUID/b would be dropped: the field \"GUID\" of "
                            "ULB_Workspace holds text, not markup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::string record = WorkspaceRecord(Alpha, "Alpha", c.Field.empty() ? std::string() : "        " + c.Field + "\n");
        if (c.Field.empty()) record.replace(record.find(Alpha), std::string(Alpha).size(), std::string(Alpha) + "<b/>");
        int32_t added = -1;
        EXPECT_EQ(Load(Records(WorkspaceRecord("A1000000-0000-4000-8000-000000000002", "Before") + record), added), E_UNEXPECTED);
        const std::string message = ErrorText();
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        EXPECT_EQ(Count("ULB_Workspace"), 1) << "nothing of the file is added";
    }
}

// The file is read whole as a tree, so it is bounded as every such document is: markup longer than
// 64 KiB, more than 1,000,000 elements, comments and sections or more than 1,000,000 attributes
// are refused before any tree of it is built, whatever the rest would make of them (namespace
// declarations and comments are not read, a field may be given twice), and nothing is added. At
// the bounds it loads. One record of 7.5 million attributes took 1.74 GB, 999,999 elements of
// twelve attributes 1.41 GB.
TEST_F(PortalLoad, AFilePastTheBoundsOfADocumentReadWholeIsRefusedUnreadAndAddsNothing) {
    const std::string eleven = "        <WorkspaceName xmlns:a=\"\" xmlns:b=\"\" xmlns:c=\"\" xmlns:d=\"\" xmlns:e=\"\" "
                               "xmlns:f=\"\" xmlns:g=\"\" xmlns:h=\"\" xmlns:i=\"\" xmlns:j=\"\" xmlns:k=\"\">Alpha</WorkspaceName>\n";
    const std::string fields = "        <GUID>" + std::string(Alpha) + "</GUID>\n        <OwnedByGUID>" + SeedUserGUID +
                               "</OwnedByGUID>\n";
    auto workspace = [&](const std::string& attributes, const std::string& inside) {
        return "    <ULB_Workspace xsi:type=\"ns1:ULB_Workspace\"" + attributes + ">\n" + fields + inside +
               "    </ULB_Workspace>\n";
    };
    // The record's element, its three fields and Comments comments beside the last.
    auto commented = [&](int comments) {
        return workspace("", "        <WorkspaceName>Alpha</WorkspaceName>" + Repeated("<!---->", comments) + "\n");
    };
    // A record whose start tag is Length bytes long.
    auto tagged = [&](size_t length) {
        const size_t bare = std::string("<ULB_Workspace xsi:type=\"ns1:ULB_Workspace\" xmlns:x=\"\">").size();
        return workspace(" xmlns:x=\"" + std::string(length - bare, 'v') + "\"", "        <WorkspaceName>Alpha</WorkspaceName>\n");
    };
    const struct Case {
        const char* What;
        std::string Xml;
        std::string Message;  // empty: loads
    } cases[] = {
        {"a tag at its bound", Records(tagged(MaxXMLTagLength)), ""},
        {"a tag past its bound", Records(tagged(MaxXMLTagLength + 1)),
         "XML Parse error ( a tag longer than 65536 bytes ) in line : 4:"},
        {"nodes at their bound", Records(commented(1000000 - 4)), ""},
        {"nodes past their bound", Records(commented(1000000 - 3)),
         "XML Parse error ( the document holds more than 1000000 elements, comments and sections ) in line : 7:"},
        {"attributes at their bound", Records(workspace("", Repeated(eleven, 90909))), ""},
        {"attributes past their bound", Records(workspace("", Repeated(eleven, 90910))),
         "XML Parse error ( the document holds more than 1000000 attributes ) in line : 90916:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        int32_t added = -1;
        if (c.Message.empty()) {
            EXPECT_EQ(Load(c.Xml, added), S_OK) << ErrorText().substr(0, 300);
            EXPECT_EQ(Count("ULB_Workspace"), 2);
            OpenStore(Folder.File(std::string("fresh-") + c.What + ".db"), PortalStoreCreate | PortalStoreSeed);
            continue;
        }
        EXPECT_EQ(Load(c.Xml, added), E_UNEXPECTED);
        const std::string message = ErrorText();
        EXPECT_EQ(message.find(c.Message), 0u) << message.substr(0, 300);
        EXPECT_EQ(Count("ULB_Workspace"), 1) << "nothing of the file is added";
    }
}

// The file is read once, one record at a time: its records' elements are let go as each is read,
// however many there are, and a kind or a field the store does not have is refused where it
// stands, nothing being built after it. The whole file was read as a tree before any record was
// looked at: 2,000 records of four elements held 8,000 elements at once, also when the first
// record named a field its kind lacks.
TEST_F(PortalLoad, RecordsAreReadOneAtATimeAndAnUnknownElementEndsTheBuilding) {
    std::string many;
    for (int i = 0; i < 2000; ++i) {
        char guid[40];
        std::snprintf(guid, sizeof guid, "A1000000-0000-4000-8000-%012X", 0x1000 + i);
        many += WorkspaceRecord(guid, "W" + std::to_string(i));
    }
    const std::string misspelt = WorkspaceRecord(Alpha, "Alpha", "        <WorkspaceNmae>x</WorkspaceNmae>\n");
    const struct Case {
        const char* What;
        std::string Xml;
        std::string Message;  // empty: loads
    } cases[] = {
        // Three lines of head, five a record.
        {"an unknown field after them", Records(many + misspelt), "line 10008: ULB_Workspace has no field \"WorkspaceNmae\""},
        {"an unknown kind after them", Records(many + "    <ULB_Nothing>\n    </ULB_Nothing>\n"),
         "line 10004: the portal store keeps no records of the kind \"ULB_Nothing\""},
        {"an unknown field before them", Records(misspelt + many), "line 8: ULB_Workspace has no field \"WorkspaceNmae\""},
        {"the records alone", Records(many), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        int64_t peak = -1;
        ASSERT_EQ(Hooks->TakeXMLElementPeak(&peak), S_OK);
        int32_t added = -1;
        if (c.Message.empty()) {
            EXPECT_EQ(Load(c.Xml, added), S_OK) << ErrorText();
            EXPECT_EQ(added, 2000);
        } else {
            EXPECT_EQ(Load(c.Xml, added), E_UNEXPECTED);
            EXPECT_EQ(ErrorText(), c.Message);
        }
        EXPECT_EQ(Count("ULB_Workspace"), c.Message.empty() ? 2001 : 1);
        ASSERT_EQ(Hooks->TakeXMLElementPeak(&peak), S_OK);
        EXPECT_GE(peak, 4) << "a record's elements are counted";
        EXPECT_LE(peak, 8) << "one record's elements at most";
    }
}

// Parents that lead back to a record would send every walk up its tree round for ever: such a
// file is refused whole, naming the first record of the ring, however long the chain below it; a
// tree, also one that hangs below records already stored, loads.
TEST_F(PortalLoad, ParentsThatFormACycleAreRefusedAndAddNothing) {
    const std::string c1 = "A1000000-0000-4000-8000-0000000000C1", c2 = "A1000000-0000-4000-8000-0000000000C2",
                      c3 = "A1000000-0000-4000-8000-0000000000C3", f1 = "A1000000-0000-4000-8000-0000000000F1",
                      f2 = "A1000000-0000-4000-8000-0000000000F2";
    const std::string alpha = WorkspaceRecord(Alpha, "Alpha");
    // A thousand categories, each under the next, the last under Top.
    auto chain = [&](const std::string& top) {
        std::string records;
        auto guid = [](int i) {
            char text[40];
            std::snprintf(text, sizeof text, "A1000000-0000-4000-8000-%012X", 0x1000 + i);
            return std::string(text);
        };
        for (int i = 0; i < 1000; ++i) records += CategoryRecord(guid(i), Alpha, i + 1 < 1000 ? guid(i + 1) : top);
        return records;
    };
    const struct Case {
        const char* What;
        std::string Xml;
        std::string Message;
    } cases[] = {
        {"a category its own parent", Records(alpha + CategoryRecord(c1, Alpha, c1)),
         "line 9: ULB_Category " + c1 + ": its ParentCategoryGUID leads back to itself; the parents form a cycle"},
        {"three categories in a ring",
         Records(alpha + CategoryRecord(c1, Alpha) + CategoryRecord(c2, Alpha, c3) + CategoryRecord(c3, Alpha, c2)),
         "line 15: ULB_Category " + c2 + ": its ParentCategoryGUID leads back to itself"},
        {"two folders each in the other", Records(alpha + FolderRecord(f1, Alpha, f2) + FolderRecord(f2, Alpha, f1)),
         "line 9: ULB_DocumentFolder " + f1 + ": its ParentDocumentFolderGUID leads back to itself"},
        // Seven lines a category: the ring's first record follows the chain's thousand.
        {"a long chain below a ring",
         Records(alpha + chain(c2) + CategoryRecord(c2, Alpha, c3) + CategoryRecord(c3, Alpha, c2)),
         "line 7009: ULB_Category " + c2 + ": its ParentCategoryGUID leads back to itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        int32_t added = -1;
        EXPECT_EQ(Load(c.Xml, added), E_UNEXPECTED);
        const std::string message = ErrorText();
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        EXPECT_EQ(Count("ULB_Workspace"), 1) << "nothing of the file is added";
        EXPECT_EQ(Count("ULB_Category"), 0);
        EXPECT_EQ(Count("ULB_DocumentFolder"), 0);
    }

    int32_t added = 0;
    ASSERT_EQ(Load(Records(alpha + CategoryRecord(c2, Alpha, c1) + CategoryRecord(c1, Alpha)), added), S_OK) << ErrorText();
    EXPECT_EQ(added, 3);
    ASSERT_EQ(Load(Records(CategoryRecord(c3, Alpha, c2) + chain(c3)), added), S_OK) << ErrorText();
    EXPECT_EQ(Count("ULB_Category"), 1003);
}

}  // namespace
}  // namespace velmora::test
