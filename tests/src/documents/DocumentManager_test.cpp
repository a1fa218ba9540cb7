/*
 * Runs the document manager's operations through tables of cases, so that each is checked against
 * the same contract for success, failure and a missing library. A case prepares its records and
 * files on the fixture and hands back a closure that starts the operation. The test body then runs
 * the closure, drains the pending requests and examines the notification the recording caller
 * received. Operations made of request chains also go through the failure tests, while those that
 * report before returning only take part in the success test. Ids expected on success are looked
 * up afterwards, because some records do not exist before then.
 */
#include "src/documents/DocumentManager.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/DocumentManagerTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::SeedSecondUserGUID;
using test::SeedUserGUID;
using test::TTempFolder;

// Adds lookups by readable name to the common fixture. They answer an empty string when nothing
// matches, which the success test rejects, so a record that was never created cannot pass as an
// expected Id.
class DocumentManagerTest : public test::TDocumentManagerTest {
public:
    void SetUp() override {
        test::TDocumentManagerTest::SetUp();
        // DeleteFolder gets a folder of its own, with no documents or subfolders put into it here.
        Empty = AddFolder("Empty", Parts);
        // Files the host need not open to copy.
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
        UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
    }

    std::string FolderNamed(const std::string& Name) {
        // The index is fetched anew on each call, so a folder added by the operation just run can
        // be found. The first exact match wins.
        TLifeCycleIndexPtr index = Manager->Index();
        for (int32_t i = 0, n = index->Count<IULB_DocumentFolder>(); i < n; ++i) {
            IULB_DocumentFolder* folder = index->Item<IULB_DocumentFolder>(i);
            if (records::Text(folder, &IULB_DocumentFolder::GetDocumentFolderName) == Name)
                return records::GUIDOf(folder);
        }
        return {};
    }
    // The revision of the document with that RevisionId; empty when there is none.
    std::string RevisionWithId(const std::string& DocumentGUIDText, const std::string& RevisionId) {
        TLifeCycleIndexPtr index = Manager->Index();
        for (int32_t i = 0, n = index->Count<IULB_DocumentRevision>(); i < n; ++i) {
            IULB_DocumentRevision* revision = index->Item<IULB_DocumentRevision>(i);
            if (records::Text(revision, &IULB_DocumentRevision::GetDocumentGUID) == DocumentGUIDText &&
                records::Text(revision, &IULB_DocumentRevision::GetRevisionId) == RevisionId)
                return records::GUIDOf(revision);
        }
        return {};
    }
    std::string DocumentNamed(const std::string& DocumentID) {
        ComPtr<IULB_Document> document;
        Manager->GetDocumentByDocumentId(WideString(DocumentID), document);
        // A document that is not found leaves the pointer null, which becomes an empty string
        // here.
        return document ? records::GUIDOf(document.Get()) : std::string();
    }
    std::string AddEditRecord(const std::string& RevisionGUID, const std::string& User) {
        ComPtr<IULB_DocumentEditRecord> record;
        ULB->NewDocumentEditRecord(record.Put());
        Set(record, &IULB_DocumentEditRecord::SetOwnedByGUID, User);
        Set(record, &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, RevisionGUID);
        Set(record, &IULB_DocumentEditRecord::SetOwnerWorkspaceGUID, WorkspaceGUID);
        // The record is made active before it is added, since Unlock needs a lock that is in
        // force.
        record->SetActive(1);
        return Add(&IManualCache_ULB::AddDocumentEditRecords, record);
    }
    std::string ActiveLock(const std::string& RevisionGUID) {
        ComPtr<IULB_DocumentEditRecord> record;
        Docs->GetEditRecord(RevisionGUID, record);
        return record ? records::GUIDOf(record.Get()) : std::string();
    }
    // The copy is a clone, so changing it leaves Working as it is. Its GUID is cleared because the
    // release is to become a record of its own; everything but GUID and title stays as Working had
    // it.
    ComPtr<IULB_DocumentRevision> ReleaseCopyOfWorking() {
        ComPtr<IULB_DocumentRevision> copy = records::CloneRecord(Revision(Working).Get());
        records::SetText(copy.Get(), &IPRT_Object::SetGUID, std::string());
        Set(copy, &IULB_DocumentRevision::SetTitle, "Released");
        return copy;
    }
    // Writing the same name again is harmless, which matters because a failure test prepares its
    // case twice.
    std::string LocalFile(const std::string& Name, const std::string& Bytes) {
        const std::string path = Local.File(Name);
        TTempFolder::Write(path, Bytes);
        return path;
    }

    TTempFolder Local;
    // Unlocking holds the GUID of the lock from Prepare until SuccessIds reads it, as the closures
    // have no other place to share it.
    std::string Empty, Unlocking;
};

// Every operation that reports through a notification: what it starts, and what its success and
// its failure look like.
using T = DocumentManagerTest;
using TIds = std::vector<std::string>;
// Runs the operation with a user context and answers whether it started.
using TRun = std::function<bool(IInterfaceList*)>;

// Preparing and starting are separate steps, so a test can change the surroundings between them.
// The closures hold the fixture by reference and must not outlive the test.
struct TOperationCase {
    const char* Name;
    // The command id expected in the notification. It tells apart operations that send the same
    // request, such as 23 and 24, which both send AddDocumentFolders.
    uint8_t Command;
    // The stand-in's operation of the first request; nil for the operations that report at once.
    const char* FirstRequest;
    // The request to make fail, and the text the failure carries before the portal's message.
    const char* FailingRequest;
    const char* FailureHead;
    // Makes what the operation needs (records, objects, files) and answers the operation.
    std::function<TRun(T&)> Prepare;
    // The Ids of the success, read after it.
    std::function<TIds(T&)> SuccessIds;
};

// The operations that run as request chains.
const TOperationCase RequestCases[] = {
    {"AddSubfolder", 23, "AddDocumentFolders", "AddDocumentFolders", "Unable to add folder: Specs.",
     [](T& t) -> TRun { return [&t](IInterfaceList* c) { return t.Docs->AddDocumentSubFolder(t.Caller.Get(), c, t.Parts, "Specs"); }; },
     [](T& t) { return TIds{t.FolderNamed("Specs")}; }},
    {"AddRootFolder", 24, "AddDocumentFolders", "AddDocumentFolders", "Unable to add folder: Specs.",
     [](T& t) -> TRun {
         // Request and failure text are the same as for AddSubfolder; only the command id, 24
         // instead of 23, shows which operation reported.
         return [&t](IInterfaceList* c) { return t.Docs->AddRootDocumentFolder(t.Caller.Get(), c, t.WorkspaceGUID, "Specs"); };
     },
     [](T& t) { return TIds{t.FolderNamed("Specs")}; }},
    {"RenameFolder", 25, "UpdateDocumentFolders", "UpdateDocumentFolders", "Unable to rename folder: Opamps.",
     [](T& t) -> TRun {
         // The failure text names the folder by its old name, Opamps, and not by the requested
         // Amplifiers.
         return [&t](IInterfaceList* c) { return t.Docs->RenameDocumentFolder(t.Caller.Get(), c, t.Opamps, "Amplifiers"); };
     },
     [](T& t) { return TIds{t.Opamps}; }},
    {"MoveFolder", 26, "UpdateDocumentFolders", "UpdateDocumentFolders", "Unable to move folder: Opamps.",
     [](T& t) -> TRun {
         return [&t](IInterfaceList* c) {
             return t.Docs->MoveDocumentFolder(t.Caller.Get(), c, t.Opamps, t.WorkspaceGUID, "");
         };
     },
     [](T& t) { return TIds{t.Opamps}; }},
    {"DeleteFolder", 27, "DeleteDocumentFolders", "DeleteDocumentFolders", "Unable to delete folder: Empty.",
     [](T& t) -> TRun { return [&t](IInterfaceList* c) { return t.Docs->DeleteDocumentFolder(t.Caller.Get(), c, t.Empty); }; },
     [](T& t) { return TIds{t.Empty}; }},
    {"AddDocument", 22, "AddDocuments", "AddDocuments", "Unable to create document: DOC-0001.",
     [](T& t) -> TRun {
         // On success the Id is that of the new document's working revision, not of the document
         // itself, hence the lookup in two steps: document by its id, then its revision "Working".
         const std::string file = t.LocalFile("spec.pdf", "%PDF");
         ComPtr<IULB_Document> document = t.NewDocument("DOC-0001");
         ComPtr<IULB_DocumentRevision> revision = t.NewWorkingRevision("Spec", "spec.pdf");
         // The pointers are captured by value, so the closure keeps both new records alive until
         // it has been run.
         return [&t, file, document, revision](IInterfaceList* c) {
             return t.Docs->AddDocument(t.Caller.Get(), c, document.Get(), revision.Get(), file, TEditFile::No);
         };
     },
     [](T& t) { return TIds{t.RevisionWithId(t.DocumentNamed("DOC-0001"), "Working")}; }},
    {"EditRevision", 28, "UpdateDocumentRevisions", "UpdateDocumentRevisions",
     "Unable to edit properties for document revision: Dual op amp.",
     [](T& t) -> TRun {
         // The edit is made on a clone, so the test does not alter the manager's own record before
         // the operation has run.
         ComPtr<IULB_DocumentRevision> clone = records::CloneRecord(t.Revision(t.Working).Get());
         t.Set(clone, &IULB_DocumentRevision::SetDescription, "Changed");
         return [&t, clone](IInterfaceList* c) { return t.Docs->EditDocumentRevision(t.Caller.Get(), c, clone.Get()); };
     },
     [](T& t) { return TIds{t.Working}; }},
    {"MoveRevision", 31, "UpdateDocumentRevisions", "UpdateDocumentRevisions",
     "Unable to move document working revision: Dual op amp.",
     [](T& t) -> TRun {
         return [&t](IInterfaceList* c) { return t.Docs->MoveDocumentRevision(t.Caller.Get(), c, t.Working, t.Parts); };
     },
     [](T& t) { return TIds{t.Working}; }},
    {"Lock", 36, "AddDocumentEditRecords", "AddDocumentEditRecords", "Unable to lock document revision: Dual op amp.",
     [](T& t) -> TRun { return [&t](IInterfaceList* c) { return t.Docs->LockDocumentRevision(t.Caller.Get(), c, t.Working); }; },
     [](T& t) { return TIds{t.ActiveLock(t.Working)}; }},
    {"Unlock", 37, "UpdateDocumentEditRecords", "UpdateDocumentEditRecords",
     "Unable to unlock document revision: Dual op amp.",
     [](T& t) -> TRun {
         // The test of failed writes prepares twice on one fixture. Without this check the second
         // round would put a second active lock on Working.
         if (t.Unlocking.empty()) t.Unlocking = t.AddEditRecord(t.Working, SeedUserGUID);
         return [&t](IInterfaceList* c) { return t.Docs->UnlockDocumentRevision(t.Caller.Get(), c, t.Unlocking); };
     },
     [](T& t) { return TIds{t.Unlocking}; }},
    {"Release", 30, "GetDocumentRevisionsForDocument", "AddDocumentRevisions",
     "Unable to release new revision for document: LM358.",
     [](T& t) -> TRun {
         // The release has a file to copy only if Working has stored bytes. This chain starts with
         // a read, GetDocumentRevisionsForDocument, so its first request and the write that is
         // made to fail differ.
         t.StoreObject(t.Working, "working bytes");
         // The copy still carries the RevisionId cloned from Working. SuccessIds looks for "C", so
         // the operation has to assign the new id itself.
         ComPtr<IULB_DocumentRevision> copy = t.ReleaseCopyOfWorking();
         return [&t, copy](IInterfaceList* c) {
             return t.Docs->ReleaseDocumentRevision(t.Caller.Get(), c, copy.Get(), t.Working);
         };
     },
     [](T& t) { return TIds{t.RevisionWithId(t.DocumentGUID, "C")}; }},
};

// The operations that report before they return.
const TOperationCase ImmediateCases[] = {
    {"CopyToWorking", 34, nullptr, nullptr, nullptr,
     [](T& t) -> TRun {
         // The source revision needs stored bytes to copy. The request fields of this table are
         // null, which makes the success test skip its checks on pending requests.
         t.StoreObject(t.RevisionB, "revision B");
         return [&t](IInterfaceList* c) { return t.Docs->CopyRevisionFileToWorking(t.Caller.Get(), c, t.RevisionB, t.Working); };
     },
     [](T& t) { return TIds{t.Working}; }},
    {"UploadToWorking", 33, nullptr, nullptr, nullptr,
     [](T& t) -> TRun {
         // The local file is new.PDF while the revision's file is LM358.pdf: neither the different
         // base name nor the upper-case extension stops the upload.
         const std::string file = t.LocalFile("new.PDF", "new");
         return [&t, file](IInterfaceList* c) { return t.Docs->UploadWorkingRevisionFile(t.Caller.Get(), c, t.Working, file); };
     },
     [](T& t) { return TIds{t.Working}; }},
};

class DocumentManagerOperationTest : public DocumentManagerTest, public testing::WithParamInterface<TOperationCase> {};
// A suite of its own, so that the tests on failing requests can be given the request table alone.
class DocumentManagerRequestTest : public DocumentManagerOperationTest {};

// The request goes out with Wait 0 (nothing arrives inside the call) under its kind, and its
// completion runs the operation's first step: one success with the command id and the Ids, and
// the user context given back as it was.
void PrintTo(const TOperationCase& Case, std::ostream* Out) { *Out << Case.Name; }

TEST_P(DocumentManagerOperationTest, SucceedsOnceWithItsCommandIdsAndUserContext) {
    const TOperationCase& c = GetParam();
    ComPtr<IInterfaceList> userContext = NewInterfaceList();
    // The closure is a temporary and is gone before Drain, along with the records it captured.
    // Whatever later steps of the chain need must be held elsewhere by then.
    ASSERT_TRUE(c.Prepare(*this)(userContext.Get()));
    if (c.FirstRequest) {
        // Checked before Drain: the request is pending and the caller has heard nothing, so the
        // operation did not wait for its answer.
        EXPECT_EQ(0u, Caller->Count());
        EXPECT_EQ(1, InFlight(c.FirstRequest));
    }
    // For the immediate cases the notification is already there, and draining shows that no second
    // one follows.
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Heard(0)) << "not a document-manager notification";
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    EXPECT_EQ("", Caller->NameOf(0));
    EXPECT_EQ(c.Command, Command());
    // Must come after Drain, since Ids such as the new folder's or the new lock's exist only once
    // the chain has finished.
    const std::vector<std::string> expected = c.SuccessIds(*this);
    // Guards the comparison below: a failed lookup gives an empty string, and two empty Ids would
    // otherwise compare equal.
    ASSERT_FALSE(expected.at(0).empty());
    EXPECT_EQ(expected, Ids());
    // Compares the pointers, so the very same list must come back and not one with equal content.
    EXPECT_EQ(userContext.Get(), Caller->DataOf(0).Get());
}

// The failure of the first write (whole or in its one record) names the record, then the portal's
// message on a new line; a nil user context comes back nil.
TEST_P(DocumentManagerRequestTest, AFailedWriteCarriesTheTextAndThePortalsMessage) {
    const TOperationCase& c = GetParam();
    // -1 makes the whole request fail, 0 only its first record; both must lead to the same text.
    for (int32_t record : {-1, 0}) {
        SCOPED_TRACE(record);
        // Both rounds share one fixture, so the first round's notification has to go or the count
        // of 1 and the position 0 would be wrong.
        Caller->Received.clear();
        // Set before Prepare runs, so it should not name a request Prepare depends on. Unlock adds
        // its lock with AddDocumentEditRecords, while its failure is set for
        // UpdateDocumentEditRecords.
        Fail(c.FailingRequest, "Injected trouble", record);
        ASSERT_TRUE(c.Prepare(*this)(nullptr));
        Drain();
        ASSERT_EQ(1u, Caller->Count());
        EXPECT_FALSE(Succeeded());
        // For AddSubfolder this gives "Unable to add folder: Specs.", a carriage return and line
        // feed, then "Injected trouble".
        EXPECT_EQ(std::string(c.FailureHead) + "\r\nInjected trouble", Caller->NameOf(0));
        EXPECT_EQ(c.Command, Command());
        EXPECT_TRUE(Ids().empty());
        EXPECT_EQ(nullptr, Caller->DataOf(0).Get());
        // Removes the injected failure so that it cannot carry over into the next round.
        Hooks->ClearFailures();
    }
}

// A record refused without a word: the text alone, with no line break after it.
TEST_P(DocumentManagerRequestTest, ARecordRefusedWithoutAMessageCarriesTheTextAlone) {
    const TOperationCase& c = GetParam();
    // The empty message is the point here: the line break belongs to the portal's message and must
    // be left out with it.
    Fail(c.FailingRequest, "", 0);
    ASSERT_TRUE(c.Prepare(*this)(nullptr));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded());
    EXPECT_EQ(c.FailureHead, Caller->NameOf(0));
}

// Without the portal-cache library an operation that passed its checks sends nothing, answers
// false and nobody hears of it.
TEST_P(DocumentManagerRequestTest, WithoutTheLibraryNothingStarts) {
    const TOperationCase& c = GetParam();
    // Prepared while the library is still in place, because some cases add or store records here.
    // Only the start itself is to meet the missing library.
    TRun run = c.Prepare(*this);
    // No file of this name is ever written to the Local folder, so there is nothing to load.
    portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, Local.File("missing.so"));
    // EXPECT and not ASSERT: an early return here would skip the next line and leave the library
    // path pointing at the missing file.
    EXPECT_FALSE(run(nullptr));
    // Restored before Drain, so that a request sent by mistake could still complete and be noticed
    // by the checks below.
    portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, test::PortalLibraryPath());
    Drain();
    EXPECT_EQ(0u, Caller->Count());
    EXPECT_EQ(0, InFlight());
}

// GoogleTest appends this to the test's name, as in
// Requests/DocumentManagerOperationTest.SucceedsOnceWithItsCommandIdsAndUserContext/Lock. Names
// must therefore be unique within a table and consist of letters, digits or underscores.
std::string CaseName(const testing::TestParamInfo<TOperationCase>& Info) { return Info.param.Name; }

INSTANTIATE_TEST_SUITE_P(Requests, DocumentManagerOperationTest, testing::ValuesIn(RequestCases), CaseName);
// The same suite is instantiated a second time, so the prefix has to differ from the one above.
INSTANTIATE_TEST_SUITE_P(Immediate, DocumentManagerOperationTest, testing::ValuesIn(ImmediateCases), CaseName);
// ImmediateCases must stay out of this suite: their FailingRequest and FailureHead are null, and
// building a std::string from a null pointer is undefined.
INSTANTIATE_TEST_SUITE_P(Requests, DocumentManagerRequestTest, testing::ValuesIn(RequestCases), CaseName);

}  // namespace
}  // namespace velmora
