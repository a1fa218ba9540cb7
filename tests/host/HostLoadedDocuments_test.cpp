// Documents the module has the host load without showing them: one document per file however
// often it is loaded, closed after its last load, and a use count of the other holders.
#include "host/HostLoadedDocuments.h"

#include "host/HostApplication.h"
#include "host/HostClient.h"
#include "host/HostLog.h"
#include "host/HostScript.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

// The loaded documents and the log outlive a single test, so both are reset before and after each
// one.
class HostLoadedDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        // Closed before the log is cleared, so that nothing logged by this clean-up can satisfy a
        // later Logged check.
        CloseHostLoadedDocuments();
        Sheet = Folder.File("Amp.SchSheet");
        TTempFolder::Write(Sheet, "39|2|RES-0001-A|Main\n");
        HostLog().Clear();
    }
    void TearDown() override {
        CloseHostLoadedDocuments();
        HostLog().Clear();
    }
    // Expects S_OK even when no document comes back; a failed load shows as a null result, which
    // the caller has to test.
    ComPtr<IServerDocument> Open(const std::string& path, const char* kind = "SCHSHEET") {
        ComPtr<IServerDocument> document;
        EXPECT_EQ(S_OK, Client->OpenDocument(WideString(kind).c_bstr(), WideString(path).c_bstr(), document.Put()));
        return document;
    }
    int32_t UseCount(IServerDocument* document) {
        // Starts at -1, so a call that leaves the count unwritten can't pass for 0.
        int32_t count = -1;
        EXPECT_EQ(S_OK, document->GetUseCount(&count));
        return count;
    }
    // Compares whole lines, and sees everything logged since the last Clear.
    bool Logged(const std::string& line) {
        for (const auto& l : HostLog().Lines())
            if (l == line) return true;
        return false;
    }
    TTempFolder Folder;
    std::string Sheet;
    ComPtr<THostClient> Client = MakeInterfaced<THostClient>();
};

TEST_F(HostLoadedDocuments, AFileLoadedTwiceIsOneDocumentClosedAfterItsLastLoad) {
    ComPtr<IServerDocument> first = Open(Sheet);
    ASSERT_TRUE(first);
    // The count leaves out one load: one load gives 0, two give 1, and closing one of them brings
    // it back to 0.
    EXPECT_EQ(0, UseCount(first.Get()));  // nobody else holds it
    ComPtr<IServerDocument> second = Open(Sheet);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(2, HostDocumentLoads(Sheet));
    EXPECT_EQ(1, UseCount(first.Get()));

    ASSERT_EQ(S_OK, Client->CloseDocument(second.Get()));
    EXPECT_EQ(0, UseCount(first.Get()));
    EXPECT_FALSE(Logged("host closes document " + Quoted(Sheet)));
    ASSERT_EQ(S_OK, Client->CloseDocument(first.Get()));
    EXPECT_TRUE(Logged("host closes document " + Quoted(Sheet)));
    EXPECT_EQ(0, HostDocumentLoads(Sheet));
    // Closed once too often: the host says so and nothing changes.
    HostLog().Clear();
    // The host has closed the document, but first still holds a reference, so the pointer remains
    // valid. An unknown document gives S_OK and a log line, whereas null gives E_INVALIDARG.
    ASSERT_EQ(S_OK, Client->CloseDocument(first.Get()));
    EXPECT_TRUE(Logged("client CloseDocument " + Quoted(Sheet) + " -> not loaded"));
    EXPECT_EQ(E_INVALIDARG, Client->CloseDocument(nullptr));

    // Loaded again, it is a new document.
    ComPtr<IServerDocument> again = Open(Sheet);
    // Because first is still alive, the new document can't reuse its address, so different
    // pointers do mean different objects.
    EXPECT_NE(first.Get(), again.Get());
    EXPECT_EQ(1, HostDocumentLoads(Sheet));
}

TEST_F(HostLoadedDocuments, FilesThatCannotBeLoadedGiveNoDocument) {
    EXPECT_FALSE(Open(Folder.File("missing.SchSheet")));
    // The file exists this time; it is the empty kind that yields no document.
    EXPECT_FALSE(Open(Sheet, ""));
    EXPECT_EQ(0, HostDocumentLoads(Sheet));
}

TEST_F(HostLoadedDocuments, EditorsAndScriptedUsersHoldADocumentToo) {
    THostApplication host;
    THostScript script(host, "");
    ComPtr<IServerDocument> document = Open(Sheet);
    struct Case {
        std::vector<std::string> Command;
        int32_t UseCount;
    };
    // The command sets the number of other users and doesn't add to it: after 2, the value 0
    // brings the count back to 0. Ending on 0 also gives the editor check below its starting
    // point.
    const Case cases[] = {
        {{"document-users", Sheet, "2"}, 2},
        {{"document-users", Sheet, "0"}, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(ExecuteLoadedDocumentCommand(script, c.Command, error)) << error;
        EXPECT_EQ(c.UseCount, UseCount(document.Get())) << c.Command[2];
    }
    // The whole argument must be a number of zero or more, so "2x" is refused and not read as 2.
    for (const char* wrong : {"-1", "x", "2x", ""}) {
        std::string error;
        EXPECT_FALSE(ExecuteLoadedDocumentCommand(script, {"document-users", Sheet, wrong}, error)) << wrong;
        EXPECT_NE("", error);
    }
    std::string error;
    // False with an empty error means the command isn't one of this handler's; false with a text
    // means it is, but its arguments are wrong.
    EXPECT_FALSE(ExecuteLoadedDocumentCommand(script, {"no-such-command"}, error));
    EXPECT_EQ("", error);

    // Shown in an editor, the document has a holder that outlasts the module's load.
    ASSERT_EQ(S_OK, Client->ShowDocument(document.Get()));
    // The scripted users are at 0, so the 1 comes from the editor. This call also writes the log
    // line checked next.
    EXPECT_EQ(1, UseCount(document.Get()));
    EXPECT_TRUE(Logged("document GetUseCount " + Quoted(Sheet) + " -> 1"));
}

}  // namespace
