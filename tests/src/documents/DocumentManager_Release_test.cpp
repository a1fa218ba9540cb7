/*
 * Drives the document manager's release, copy and upload requests against a test store and an
 * object server, and checks both the stored result and what the requester hears. A release runs as
 * a chain of requests, so its tests call Drain before reading Caller; copies and uploads to the
 * working revision have already reported when the call returns. A false return means the request
 * was refused and Caller hears nothing, while true means it was accepted and may still report
 * failure through Caller. File bytes live under the key prefix followed by the revision's GUID,
 * which is where the tests look for them.
 */
#include "src/documents/DocumentManager.h"

#include "platform/rtl/FileUtils.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/DocumentManagerTesting.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

// The base fixture supplies the ready-made document and its revisions; this one adds documents
// with chosen revision ids and the record a release is started with.
class DocumentReleaseTest : public test::TDocumentManagerTest {
public:
    void SetUp() override {
        test::TDocumentManagerTest::SetUp();
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
        UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
    }
    // A document of its own with revisions of those ids, created in list order one minute apart
    // (or all at once).
    std::string DocumentWith(const std::vector<std::string>& RevisionIds, bool SameTime = false) {
        ComPtr<IULB_Document> document;
        ULB->NewDocument(document.Put());
        // The counter moves before use, so the first document made in a test is DOC-1.
        Set(document, &IULB_Document::SetDocumentID, "DOC-" + std::to_string(++FDocuments));
        Set(document, &IULB_Document::SetOwnerWorkspaceGUID, WorkspaceGUID);
        // The document goes in before its revisions because they need the GUID that Add returns.
        // An empty id list therefore leaves a document without revisions.
        const std::string guid = Add(&IManualCache_ULB::AddDocuments, document);
        TPortalDateTime created = 45000;
        for (const std::string& id : RevisionIds) {
            ComPtr<IULB_DocumentRevision> revision;
            ULB->NewDocumentRevision(revision.Put());
            Set(revision, &IULB_DocumentRevision::SetDocumentGUID, guid);
            Set(revision, &IULB_DocumentRevision::SetRevisionId, id);
            Set(revision, &IULB_DocumentRevision::SetFilename, "doc.pdf");
            Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
            revision->SetCreatedDate(created);
            // Times count in days, so 1/1440 is one minute: the third id in a list gets 45000 +
            // 2/1440.
            if (!SameTime) created += 1.0 / 1440;
            Add(&IManualCache_ULB::AddDocumentRevisions, revision);
        }
        return guid;
    }
    ComPtr<IULB_DocumentRevision> ReleaseCopyOf(const std::string& WorkingGUID) {
        ComPtr<IULB_DocumentRevision> copy = records::CloneRecord(Revision(WorkingGUID).Get());
        // The clone still carries the working revision's GUID. It is cleared because this record
        // stands for a revision that is yet to be added.
        records::SetText(copy.Get(), &IPRT_Object::SetGUID, std::string());
        Set(copy, &IULB_DocumentRevision::SetTitle, "Released");
        return copy;
    }

private:
    // GoogleTest builds a new fixture object for each test, so numbering starts again at DOC-1 and
    // a test can expect that name in a message.
    int FDocuments = 0;
};

// A letter moves on and a digit after it stays, so A1 gives B1; Z has no successor and grows to
// ZA; lower case stays lower case. The list C, B gives D although B was created last, so the
// greatest id counts and not the newest.
TEST_F(DocumentReleaseTest, TheNextRevisionIdMovesTheGreatestExistingOneOn) {
    struct Case {
        std::vector<std::string> Ids;
        bool SameTime;
        const char* Next;
    } cases[] = {
        {{"Working"}, false, "A"},
        {{"Working", "A", "B"}, false, "C"},
        {{"Working", "Z"}, false, "ZA"},
        {{"Working", "A1"}, false, "B1"},
        // Documents take every letter, "W" too.
        {{"Working", "V"}, false, "W"},
        // Equal or out-of-order creation times cannot hand out an existing id again.
        {{"Working", "A"}, true, "B"},
        {{"Working", "C", "B"}, false, "D"},
        {{"working", "b"}, false, "c"},
        // Nothing to move on: no id at all.
        {{"Working", "1"}, false, ""},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Ids));
        // A starting value that is no valid answer shows that the method writes the result even
        // when it has no id to give.
        std::string next = "untouched";
        Docs->GetNextRevisionId(DocumentWith(c.Ids, c.SameTime), next);
        EXPECT_EQ(c.Next, next);
    }
    std::string next = "untouched";
    Docs->GetNextRevisionId("", next);
    EXPECT_EQ("", next);
}

// The release takes the next id, the current time and the working revision's file.
TEST_F(DocumentReleaseTest, AReleasedRevisionGetsTheNextIdAndTheWorkingFile) {
    // The release copies this object, so it has to be in the bucket before the chain gets to the
    // copy.
    StoreObject(Working, "working bytes");
    ASSERT_TRUE(Docs->ReleaseDocumentRevision(Caller.Get(), nullptr, ReleaseCopyOf(Working).Get(), Working));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    ASSERT_EQ(1u, Ids().size());
    ComPtr<IULB_DocumentRevision> released = Revision(Ids()[0]);
    ASSERT_TRUE(released);
    EXPECT_EQ("C", records::Text(released.Get(), &IULB_DocumentRevision::GetRevisionId));
    EXPECT_EQ("Released", records::Text(released.Get(), &IULB_DocumentRevision::GetTitle));
    TPortalDateTime created = 0;
    released->GetCreatedDate(&created);
    // The stored time is UTC, hence the conversion of the local clock; the tolerance is one
    // second, written as a fraction of a day.
    EXPECT_NEAR(LocalTimeToUTC(Now()), created, 1.0 / SecsPerDay);
    // The released revision has an object under its own GUID, apart from the working revision's.
    EXPECT_EQ("working bytes", FetchObject(std::string(KeyPrefix) + "/" + Ids()[0]));
}

// Only the store's answer to the revision query starts the add; "Cache results" starts nothing.
TEST_F(DocumentReleaseTest, TheCacheResultsOfTheQueryStartNothing) {
    StoreObject(Working, "working bytes");
    // The latency holds the store's answer back until the clock is advanced, so the two pumps
    // below can deliver nothing but cached results.
    Hooks->SetLatency(5000);
    ASSERT_TRUE(Docs->ReleaseDocumentRevision(Caller.Get(), nullptr, ReleaseCopyOf(Working).Get(), Working));
    Pump();
    Pump();
    EXPECT_EQ(0, InFlight("AddDocumentRevisions"));
    EXPECT_EQ(1, InFlight("GetDocumentRevisionsForDocument"));
    EXPECT_EQ(0u, Caller->Count());
    // This spares the later requests of the chain the wait; the query already sent still needs the
    // clock to move by 5000.
    Hooks->SetLatency(0);
    Clock.Advance(5000);
    Drain();
    Clock.Advance(5000);
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded()) << Caller->NameOf(0);
}

TEST_F(DocumentReleaseTest, AFailedCopyDeletesTheNewRevision) {
    // The new revision is added before its file is copied, so an unchanged count at the end means
    // that it was deleted again.
    const int revisions = Stored("ULB_DocumentRevision");
    // The working revision has no stored file to copy.
    ASSERT_TRUE(Docs->ReleaseDocumentRevision(Caller.Get(), nullptr, ReleaseCopyOf(Working).Get(), Working));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded());
    EXPECT_EQ(30, Command());
    EXPECT_EQ("Unable to release new revision for document: LM358. The working revision file could not be copied.",
              Caller->NameOf(0));
    EXPECT_EQ(revisions, Stored("ULB_DocumentRevision"));
    // The failed copy must not leave an empty object in place of the missing file.
    EXPECT_EQ(0u, Requests("PUT"));
}

TEST_F(DocumentReleaseTest, ARevisionIdWithoutLetterFailsTheRelease) {
    const std::string document = DocumentWith({"Working", "7"});
    ComPtr<IULB_DocumentRevision> working;
    // Working is listed first, so it is both added first and created earliest, which makes it the
    // revision returned here.
    Docs->GetFirstDocumentRevision(document, working);
    ASSERT_TRUE(working);
    const int revisions = Stored("ULB_DocumentRevision");
    // The id 7 has no letter to move on, so there is no next id. That is found out after the
    // query, so the call itself still returns true and the failure comes through Caller.
    ASSERT_TRUE(Docs->ReleaseDocumentRevision(Caller.Get(), nullptr, ReleaseCopyOf(records::GUIDOf(working.Get())).Get(),
                                              records::GUIDOf(working.Get())));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_EQ("Unable to release new revision for document: DOC-1.", Caller->NameOf(0));
    EXPECT_EQ(revisions, Stored("ULB_DocumentRevision"));
}

TEST_F(DocumentReleaseTest, AFailedQueryAddsNoPortalText) {
    Fail("GetDocumentRevisionsForDocument", "Query trouble");
    ASSERT_TRUE(Docs->ReleaseDocumentRevision(Caller.Get(), nullptr, ReleaseCopyOf(Working).Get(), Working));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    // The injected text must not appear here, and no second line follows the message.
    EXPECT_EQ("Unable to release new revision for document: LM358.", Caller->NameOf(0));
}

// ---- the working revision's file

TEST_F(DocumentReleaseTest, CopyingAFileToTheWorkingRevision) {
    // A revision copied onto itself and an unknown source are both refused before anything is
    // sent.
    EXPECT_FALSE(Docs->CopyRevisionFileToWorking(Caller.Get(), nullptr, Working, Working));
    EXPECT_FALSE(Docs->CopyRevisionFileToWorking(Caller.Get(), nullptr, "no-such", Working));
    EXPECT_EQ(0u, Caller->Count());
    // No stored file behind revision B yet.
    UpdateRevision(RevisionB, &IULB_DocumentRevision::SetTitle, "Spec");
    ASSERT_TRUE(Docs->CopyRevisionFileToWorking(Caller.Get(), nullptr, RevisionB, Working));
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded(0));
    EXPECT_EQ(34, Command(0));
    EXPECT_EQ("Unable to copy file for revision \"Spec\" to working revision.", Caller->NameOf(0));
    StoreObject(RevisionB, "revision B");
    ASSERT_TRUE(Docs->CopyRevisionFileToWorking(Caller.Get(), nullptr, RevisionB, Working));
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_TRUE(Succeeded(1));
    // The success names the working revision, which is the one that changed, and not the source of
    // the copy.
    EXPECT_EQ(std::vector<std::string>{Working}, Ids(1));
    EXPECT_EQ("revision B", FetchObject(std::string(KeyPrefix) + "/" + Working));
}

TEST_F(DocumentReleaseTest, UploadingALocalFileToTheWorkingRevision) {
    TTempFolder local;
    const std::string pdf = local.File("x.pdf"), txt = local.File("x.txt");
    TTempFolder::Write(pdf, "new pdf");
    TTempFolder::Write(txt, "text");
    // The upper-case extension shows that the comparison with the local file's extension ignores
    // case: x.pdf is accepted below, x.txt is not.
    UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "LM358.PDF");
    UpdateRevision(Working, &IULB_DocumentRevision::SetTitle, "Spec");
    EXPECT_FALSE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Working, txt));
    EXPECT_FALSE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Working, local.File("gone.pdf")));
    EXPECT_EQ(0u, Caller->Count());
    ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Working, pdf));
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded(0)) << Caller->NameOf(0);
    EXPECT_EQ(33, Command(0));
    EXPECT_EQ(std::vector<std::string>{Working}, Ids(0));
    EXPECT_EQ("new pdf", FetchObject(std::string(KeyPrefix) + "/" + Working));
    // The server gone: the upload fails and says so without the transfer's text.
    TAmazonS3Settings settings = GetAmazonFileProvider()->Settings();
    settings.RestEndpoint = "http://127.0.0.1:1";
    settings.SoapEndpoint = "http://127.0.0.1:1";
    GetAmazonFileProvider()->SetSettings(settings);
    // The account kept for the workspace is dropped so that the next upload works with the changed
    // endpoints.
    GetAmazonFileProvider()->RemoveAccount(WorkspaceGUID);
    ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Working, pdf));
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_FALSE(Succeeded(1));
    EXPECT_EQ("Unable to upload local file to working revision: Spec.", Caller->NameOf(1));
}


// An upload the store took whose copy into the cache fails (the cache's folder full, or
// read-only) leaves no record of the earlier version there: this host's preview, and the next
// host's, download the version the store holds instead of giving the earlier cached file.
TEST_F(DocumentReleaseTest, AnUploadWhoseCacheCopyFailsLeavesTheNextOpenToDownloadTheStoredVersion) {
    const struct {
        const char* What;
        // Makes the cache's folder refuse the copy while it lives.
        std::function<std::shared_ptr<void>(const std::string& Folder)> Refuse;
        // The errno value whose system text must appear in the message on stderr.
        int Reason;
    } failures[] = {
        // A full disk, as far as the copy sees it: its writes stop part way.
        {"a full folder", [](const std::string&) { return std::make_shared<test::TFileSizeLimit>(64 * 1024); }, EFBIG},
        {"a read-only folder",
         [](const std::string& Folder) {
             auto readOnly = std::make_shared<test::TReadOnlyFolder>(Folder);
             // Folder permissions do not bind a privileged user, so this check tells a guard
             // without effect from a real fault in the cache.
             EXPECT_FALSE(readOnly->Writable());
             return readOnly;
         },
         EACCES},
    };
    TTempFolder local;
    const std::string pdf = local.File("x.pdf");
    unsigned seed = 0;
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.What);
        const std::string earlier = "earlier version " + std::to_string(++seed);
        TTempFolder::Write(pdf, earlier);
        ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Working, pdf));
        std::string cached;
        Docs->GetLocalRevisionFile(Working, false, cached);
        ASSERT_FALSE(cached.empty());
        ASSERT_EQ(earlier, TTempFolder::Read(cached));

        // At 256 KiB this version exceeds the 64 KiB limit, so its copy breaks off part way, while
        // the short earlier version fits. The letter differs in each pass: b, then c.
        const std::string later = std::string(256 * 1024, char('a' + seed));
        TTempFolder::Write(pdf, later);
        // Caller gathers notices over both passes, so the next one is found at this index and not
        // at 0.
        const size_t heard = Caller->Count();
        testing::internal::CaptureStderr();
        {
            // The guard lives for this one upload; the scope ends it before the checks, since the
            // later download has to write to the same folder.
            const std::shared_ptr<void> refused = failure.Refuse(ExtractFileDir(cached));
            ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Working, pdf));
        }
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(heard + 1, Caller->Count());
        EXPECT_TRUE(Succeeded(heard)) << Caller->NameOf(heard);
        // Comparing inside EXPECT_TRUE keeps a failure from printing 256 KiB of text.
        EXPECT_TRUE(FetchObject(std::string(KeyPrefix) + "/" + Working) == later);
        EXPECT_EQ(0u, said.find("Velmora: the uploaded file was not put into the file cache: ")) << said;
        EXPECT_NE(std::string::npos, said.find(std::strerror(failure.Reason))) << said;
        // The failed copy must leave the earlier cached file whole, not cut short or half
        // overwritten.
        EXPECT_EQ(earlier, TTempFolder::Read(cached));

        // Neither this host's list nor the index the next host reads calls the earlier file current.
        EXPECT_TRUE(GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->NeedsDownload(Working, cached));
        EXPECT_TRUE(TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->NeedsDownload(Working, cached));
        // The next host opens the revision (its preview): the store's version comes down.
        FreeFileCacheManager();
        // Counted after the manager is freed, so the difference below covers just the one open.
        const size_t gets = Requests("GET");
        std::string opened;
        Docs->GetLocalRevisionFile(Working, false, opened);
        EXPECT_EQ(cached, opened);
        EXPECT_EQ(gets + 1, Requests("GET")) << "the earlier cached file was given without asking the store";
        EXPECT_TRUE(TTempFolder::Read(opened) == later);
    }
}

}  // namespace
}  // namespace velmora
