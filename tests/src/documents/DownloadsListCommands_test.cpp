/*
 * Exercises the commands behind a list of downloaded files: building its rows, opening a file,
 * deleting, downloading again and opening the folder. Most tests first download revisions from the
 * fixture's store through a TUploadDownloadManager, which records each one in its list, then run a
 * command on that list or on a path. The host is played by a client that logs its calls in order,
 * so a test can check which were made and which were left out.
 */
#include "src/documents/DownloadsListCommands.h"

#include "platform/rtl/FileUtils.h"
#include "platform/win/Shell.h"
#include "rtl/RT_ClientServerInterface.h"
#include "src/documents/FileCacheManager.h"
#include "src/documents/UploadDownloadManager.h"
#include "tests/support/DocumentStorageTesting.h"
#include "tests/support/TestClient.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TTempFolder;

// A host that knows PDF documents and opens files of a kind it knows.
class TDocumentsClient : public test::TTestClient {
public:
    HWND MainWindow = reinterpret_cast<HWND>(0x1234);
    HRESULT GetDocumentKindFromPath(BSTR Path, BSTR* Kind) override {
        Calls.emplace_back("GetDocumentKindFromPath");
        *Kind = ExtractFileExt(WideString::FromBSTR(Path).ToUtf8()) == ".pdf" ? WideString("PDF").Detach() : nullptr;
        // A file of another extension is no error: the result is still S_OK, with a null kind.
        return S_OK;
    }
    HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) override {
        Calls.emplace_back("OpenDocument");
        *Document = nullptr;
        // With an empty kind the call succeeds but leaves the document null, so a caller has to
        // look at the document and not only at the result.
        if (!WideString::FromBSTR(Kind).IsEmpty())
            *Document = ComPtr<IServerDocument>(MakeInterfaced<test::TTestDocument>(WideString::FromBSTR(Path).ToUtf8()).Get()).Detach();
        return S_OK;
    }
    HRESULT ShowDocument(IServerDocument*) override {
        Calls.emplace_back("ShowDocument");
        return S_OK;
    }
    HRESULT GetMainWindowHandle(HWND* Handle) override {
        Calls.emplace_back("GetMainWindowHandle");
        *Handle = MainWindow;
        return S_OK;
    }
};

class DownloadsListCommandsTest : public test::TDocumentStorageTest {
protected:
    void TearDown() override {
        // The cache manager is shared by the process and keeps the lists it loaded, so it goes
        // after each test, before the base class takes down its own state.
        FreeFileCacheManager();
        test::TDocumentStorageTest::TearDown();
    }
    // The path comes back even when the download fails: EXPECT_TRUE marks the test as failed but
    // lets it go on.
    std::string Download(TUploadDownloadManager& manager, const std::string& revision, const std::string& name) {
        const std::string path = Local.File(name);
        std::string error;
        EXPECT_TRUE(manager.DownloadRevision(revision, path, error, false)) << error;
        return path;
    }
    TTempFolder Local;
};

TEST_F(DownloadsListCommandsTest, RowsSkipRevisionsGoneFromTheSnapshotAndFilesGoneFromDisk) {
    StoreObject(RevisionB, "rev B");
    StoreObject(Working, "working");
    TUploadDownloadManager manager;
    const std::string first = Download(manager, RevisionB, "first/LM358.SymLib");
    const std::string second = Download(manager, RevisionB, "second/LM358.SymLib");
    const std::string working = Download(manager, Working, "working/LM358.SymLib");
    const std::string removed = Download(manager, Working, "removed/LM358.SymLib");
    ASSERT_TRUE(DeleteFile(removed));
    DeleteRevision(Working);

    const std::vector<TDownloadRow> rows = DownloadRows(Manager->Index().get(), manager.Downloads());
    // Four records give two rows. The file of `working` is still on disk but its revision has left
    // the snapshot, and `removed` has lost both.
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(first, rows[0].Path);
    EXPECT_EQ(second, rows[1].Path);
    EXPECT_EQ(RevisionB, rows[1].RevisionGUID);
    EXPECT_EQ("Dual op amp", rows[1].Title);
    EXPECT_EQ("B", rows[1].RevisionId);
    // A row points at the list's own record, not at a copy, so it must not be used after that
    // record is deleted.
    EXPECT_EQ(manager.Downloads().GetRecord(1), rows[1].Record);
    manager.Downloads().GetRecord(1)->DownloadTime = EncodeDateTime(2008, 1, 1, 0, 0, 1, 0);
    // The text is made when the rows are built, so the changed time shows only in a new set of
    // rows.
    EXPECT_EQ("2008-01-01 00:00:01", DownloadRows(Manager->Index().get(), manager.Downloads())[1].TimeText);
    // Without a snapshot there are no rows, though records and files are still there.
    EXPECT_TRUE(DownloadRows(nullptr, manager.Downloads()).empty());
}

TEST_F(DownloadsListCommandsTest, OpenShowsADocumentTheHostKnowsAndHandsOtherFilesToTheWorkspaceProcess) {
    ComPtr<TDocumentsClient> client = MakeInterfaced<TDocumentsClient>();
    test::TClientScope scope(client.Get());
    const std::string pdf = Local.File("sheet.pdf"), library = Local.File("LM358.SymLib");
    TTempFolder::Write(pdf, "%PDF");
    TTempFolder::Write(library, "[LM358]");

    EXPECT_TRUE(OpenDownloadedFile(pdf));
    EXPECT_EQ((std::vector<std::string>{"GetDocumentKindFromPath", "OpenDocument", "ShowDocument"}), client->Calls);
    EXPECT_TRUE(client->Processes.empty());

    client->Calls.clear();
    EXPECT_TRUE(OpenDownloadedFile(library));
    // The host has no kind for .SymLib, so OpenDocument returns no document. ShowDocument is then
    // skipped and the path goes to the process.
    EXPECT_EQ((std::vector<std::string>{"GetDocumentKindFromPath", "OpenDocument", "RunProcessWithResults"}),
              client->Calls);
    ASSERT_EQ(1u, client->Processes.size());
    EXPECT_EQ("Halvane:OpenObject", client->Processes[0].Process);
    EXPECT_EQ("FileName=" + library, client->Processes[0].Parameters);
    // The size counts the closing zero: 9 characters for "FileName=", the path's length, and 1.
    EXPECT_EQ(int32_t(("FileName=" + library).size() + 1), client->Processes[0].SizeOrCapacity);

    client->Calls.clear();
    EXPECT_FALSE(OpenDownloadedFile(Local.File("missing.pdf")));
    // A missing file is turned down before the host is asked anything.
    EXPECT_TRUE(client->Calls.empty());
}

TEST_F(DownloadsListCommandsTest, DeleteRemovesFilesAndTheirRecordsWithoutWritingTheList) {
    StoreObject(RevisionB, "rev B");
    TUploadDownloadManager manager;
    const std::string first = Download(manager, RevisionB, "first/LM358.SymLib");
    const std::string second = Download(manager, RevisionB, "second/LM358.SymLib");
    const std::string listFile = manager.Downloads().GetFileName();
    const std::string written = TTempFolder::Read(listFile);

    // The answer has one flag for each record asked for, in the same order. A null record gives
    // false and does not stop the others.
    EXPECT_EQ((std::vector<bool>{true, false}),
              DeleteDownloads(manager.Downloads(), {manager.Downloads().FindRecord(RevisionB, second), nullptr}));
    EXPECT_FALSE(FileExists(second));
    EXPECT_TRUE(FileExists(first));
    ASSERT_EQ(1, manager.Downloads().Count());
    EXPECT_EQ(first, manager.Downloads().GetRecord(0)->DownloadPath);
    // Only the list in memory has changed; its file reads as it did before the deletion.
    EXPECT_EQ(written, TTempFolder::Read(listFile));

}

TEST_F(DownloadsListCommandsTest, DownloadAgainRefetchesToTheRowsOwnPath) {
    StoreObject(RevisionB, "rev B");
    TUploadDownloadManager manager;
    const std::string first = Download(manager, RevisionB, "first/LM358.SymLib");
    const std::string second = Download(manager, RevisionB, "second/LM358.SymLib");
    ASSERT_TRUE(DeleteFile(second));
    // The folder goes too, so the new download has to make it again. RemoveDir needs it empty,
    // hence the file is deleted first.
    ASSERT_TRUE(RemoveDir(ExtractFileDir(second)));
    // These bytes differ from the stored ones, so a download that wrote to the revision's other
    // copy would show.
    TTempFolder::Write(first, "mine");
    // One minute passes on the test's clock, which sets the new download time apart from the
    // first.
    Clock.Advance(60000);
    ASSERT_TRUE(DownloadAgain(manager, RevisionB, second));
    EXPECT_EQ("rev B", TTempFolder::Read(second));
    EXPECT_EQ("mine", TTempFolder::Read(first));
    // The record of that revision and path is used again with a new time; no third one is added.
    EXPECT_EQ(2, manager.Downloads().Count());
    EXPECT_EQ(Now(), manager.Downloads().FindRecord(RevisionB, second)->DownloadTime);
    EXPECT_LT(manager.Downloads().FindRecord(RevisionB, first)->DownloadTime, Now());
    EXPECT_FALSE(DownloadAgain(manager, "", second));
    EXPECT_FALSE(DownloadAgain(manager, "no-such-revision", second));
}

TEST_F(DownloadsListCommandsTest, GoToFolderOpensTheFilesFolderOverTheMainWindow) {
    ComPtr<TDocumentsClient> client = MakeInterfaced<TDocumentsClient>();
    test::TClientScope scope(client.Get());
    std::vector<std::string> opened;
    // The opener is replaced by one that notes its target and reports success, so no real folder
    // window opens.
    auto previous = win::SetShellOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    const std::string file = Local.File("folder/a.pdf");
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(file)));
    TTempFolder::Write(file, "x");
    EXPECT_TRUE(GoToDownloadFolder(file));
    // The folder exists but the file does not, which is enough to refuse. Neither the opener nor
    // the host is called, so both lists below hold a single entry.
    EXPECT_FALSE(GoToDownloadFolder(Local.File("folder/missing.pdf")));
    // The replacement refers to the local `opened`, so it must not stay set after the test ends.
    win::SetShellOpener(previous);
    EXPECT_EQ(std::vector<std::string>{Local.File("folder")}, opened);
    EXPECT_EQ(std::vector<std::string>{"GetMainWindowHandle"}, client->Calls);
}

}  // namespace
}  // namespace velmora
