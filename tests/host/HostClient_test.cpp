/*
 * Checks how the host client tells a document's kind from its path, and that it opens a document
 * only when the kind is known and the file exists.
 */
#include "host/HostClient.h"

#include "host/HostLog.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using velmora::test::TTempFolder;

TEST(HostClient, OpensOnlyExistingFilesOfAKnownKind) {
    TTempFolder folder;
    const std::string pdf = folder.File("sheet.pdf"), library = folder.File("LM358.xyz");
    TTempFolder::Write(pdf, "%PDF");
    TTempFolder::Write(library, "[LM358]");
    ComPtr<THostClient> client = MakeInterfaced<THostClient>();
    HostLog().Clear();

    BSTR kind = nullptr;
    ASSERT_EQ(S_OK, client->GetDocumentKindFromPath(WideString(pdf).c_bstr(), &kind));
    EXPECT_EQ("PDF", WideString::Adopt(kind).ToUtf8());
    // kind still holds the first call's pointer, so the null below shows that this call stored it.
    ASSERT_EQ(S_OK, client->GetDocumentKindFromPath(WideString(library).c_bstr(), &kind));
    EXPECT_EQ(nullptr, kind);  // no kind the host knows

    const struct {
        const char* Kind;
        std::string Path;
        bool Opened;
    } cases[] = {
        {"PDF", pdf, true},
        {"", library, false},  // the caller then opens it another way
        {"", pdf, false},
        {"PDF", folder.File("missing.pdf"), false},
    };
    // A refusal is also S_OK, so only the pointer, empty at the start of each pass, tells the
    // outcomes apart.
    for (const auto& c : cases) {
        ComPtr<IServerDocument> document;
        EXPECT_EQ(S_OK, client->OpenDocument(WideString(c.Kind).c_bstr(), WideString(c.Path).c_bstr(), document.Put()));
        EXPECT_EQ(c.Opened, bool(document)) << c.Kind << " " << c.Path;
    }
    // Index 3 counts from the Clear above: another logged call before the loop would shift it.
    EXPECT_EQ("client OpenDocument \"PDF\" " + Quoted(pdf), HostLog().Lines().at(3));
    HostLog().Clear();
}

}  // namespace
