/*
 * Pins the text form of host sheets twice: first through the two parsers alone, from tables of
 * cases, then through the SCH server, which opens a sheet file and walks it with a filtered
 * iterator. An object line is two whole numbers and two texts split by bars, and a Key=Value line
 * feeds the title block. A line that cannot be read is reported by its number and does not stop
 * the rest from being read.
 */
#include "host/HostSheets.h"

#include "host/HostLibraryServers.h"
#include "host/HostLog.h"
#include "rtl/RT_HostServers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

// Flattens the list to one string, so a single comparison covers the count, the order and all four
// fields, and a failure prints the whole list.
std::string Describe(const std::vector<THostSheetObject>& Objects) {
    std::string text;
    for (const auto& o : Objects)
        text += std::to_string(o.Kind) + "/" + std::to_string(o.ReferenceKind) + "/" + o.Reference1 + "/" +
                o.Reference2 + ";";
    return text;
}

TEST(HostSheets, LinesAreObjectsAndWhatCannotBeReadIsSkipped) {
    struct Case {
        const char* Name;
        const char* Text;
        const char* Objects;
        std::vector<int> Skipped;
    };
    // Skipped holds line numbers counted from 1. Blank lines and those starting with a semicolon
    // are passed over without being reported. "39 |2|A|B" is refused because a number may not
    // carry a blank, while the two texts keep theirs.
    const Case cases[] = {
        {"two references", "39|2|RES-0001-A|Main\n39|2|CAP-0002-W|Main\n",
         "39/2/RES-0001-A/Main;39/2/CAP-0002-W/Main;", {}},
        {"comments, blanks and CR LF", "; a sheet\r\n\r\n   \r\n12|0|Wire 1|\r\n", "12/0/Wire 1/;", {}},
        {"texts keep their blanks", "39|2| RES-1 | Main WS\n", "39/2/ RES-1 / Main WS;", {}},
        {"too few or too many fields", "39|2|RES\n39|2|A|B|C\n", "", {1, 2}},
        {"kinds that are not whole numbers", "x|2|A|B\n39|two|A|B\n39 |2|A|B\n|2|A|B\n", "", {1, 2, 3, 4}},
        {"an empty sheet", "", "", {}},
        {"no line break at the end", "1|2|A|B", "1/2/A/B;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> skipped;
        EXPECT_EQ(c.Objects, Describe(ParseHostSheet(c.Text, &skipped)));
        EXPECT_EQ(c.Skipped, skipped);
    }
}

TEST(HostSheets, KeyLinesFillTheTitleBlockInItsOrder) {
    struct Case {
        const char* Name;
        const char* Text;
        const char* TitleBlock;
        const char* Objects;
        std::vector<int> Skipped;
    };
    // Keys are matched by case, so "title=x" is reported, and blanks around key and value are
    // trimmed: "Title = Amplifier " gives Title=Amplifier. A value may be empty, and the key is
    // still listed.
    const Case cases[] = {
        {"keys among objects, listed in the block's order",
         "Revision=B\n39|2|RES-0001-A|Main\nTitle = Amplifier \nDrawnBy=ann\n", "Title=Amplifier;Revision=B;DrawnBy=ann;",
         "39/2/RES-0001-A/Main;", {}},
        {"a key given twice keeps its last value", "Title=One\nTitle=Two\n", "Title=Two;", "", {}},
        {"unknown keys and lines with a bar are no keys", "Colour=red\ntitle=x\nTitle=a|b\n", "", "", {1, 2, 3}},
        {"an empty value", "Date=\n", "Date=;", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> skipped;
        const THostSheetContent content = ParseHostSheetContent(c.Text, &skipped);
        std::string block;
        for (const auto& [key, value] : content.TitleBlock) block += key + "=" + value + ";";
        EXPECT_EQ(c.TitleBlock, block);
        EXPECT_EQ(c.Objects, Describe(content.Objects));
        EXPECT_EQ(c.Skipped, skipped);
    }
}

TEST(HostSheets, TheSchematicServerWalksASheetFileThroughItsIterator) {
    SetHostLibraryServerLoaded("SCH", true);
    TTempFolder folder;
    const std::string path = folder.File("Amp.SchSheet");
    TTempFolder::Write(path, "39|2|RES-0001-A|Main\n12|0|Wire|\n39|1|PORT|Main\nnot an object\n");
    ComPtr<ISch_ServerInterface> server = HostLibraryServer("SCH").As<ISch_ServerInterface>();
    ASSERT_TRUE(server);
    // Emptied so that the count of one line below covers the opening of the sheet alone.
    HostLog().Clear();
    ComPtr<IUnknown> document;
    ASSERT_EQ(S_OK, server->GetSchematicDocumentByPath(WideString(path).c_bstr(), document.Put()));
    ComPtr<ISch_Document> sheet = document.As<ISch_Document>();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(1u, HostLog().Lines().size());
    EXPECT_EQ("server SCH GetSchematicDocumentByPath " + Quoted(path) + " -> 3 objects, line 4 skipped", HostLog().Lines()[0]);

    ComPtr<ISch_Iterator> iterator;
    ASSERT_EQ(S_OK, sheet->SchIterator_Create(iterator.Put()));
    ASSERT_EQ(S_OK, iterator->SetState_IterationDepth(0));
    // Two of the three readable objects have kind 39, so the Wire line must drop out of the walk.
    const int32_t kinds[] = {39};
    ASSERT_EQ(S_OK, iterator->AddFilter_ObjectSet(1, kinds));
    std::vector<std::string> seen;
    ComPtr<IUnknown> object;
    ASSERT_EQ(S_OK, iterator->FirstSchObject(object.Put()));
    // The walk ends with S_OK and a null object, not with an error code, so the loop tests the
    // pointer.
    while (object) {
        ComPtr<ISch_ItemReference> reference = object.As<ISch_ItemReference>();
        ASSERT_TRUE(reference);
        int32_t kind = 0;
        // By COM convention the caller owns strings returned this way, hence Adopt below.
        BSTR first = nullptr, second = nullptr;
        reference->GetReferenceKind(&kind);
        reference->GetReference1(&first);
        reference->GetReference2(&second);
        seen.push_back(std::to_string(kind) + " " + WideString::Adopt(first).ToUtf8() + "," +
                       WideString::Adopt(second).ToUtf8());
        object = nullptr;
        ASSERT_EQ(S_OK, iterator->NextSchObject(object.Put()));
    }
    EXPECT_EQ((std::vector<std::string>{"2 RES-0001-A,Main", "1 PORT,Main"}), seen);
    // Detach gives up the pointer without releasing it, leaving the iterator to
    // SchIterator_Destroy, which also nulls the caller's variable.
    ISch_Iterator* raw = iterator.Detach();
    EXPECT_EQ(S_OK, sheet->SchIterator_Destroy(&raw));
    EXPECT_EQ(nullptr, raw);

    // A file that is not there gives no sheet.
    document = nullptr;
    // The call still succeeds; only the null document tells that the file was missing.
    ASSERT_EQ(S_OK, server->GetSchematicDocumentByPath(WideString(folder.File("missing.SchSheet")).c_bstr(), document.Put()));
    EXPECT_FALSE(document);
    SetHostLibraryServerLoaded("SCH", false);
}

}  // namespace
