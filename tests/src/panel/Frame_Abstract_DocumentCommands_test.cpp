// The document-revision commands 28 to 37 that every tab frame runs through its base, over the
// document-storage fixture and the local S3 server: what each sends with the frame's caller,
// which target it needs, and that a failed download says why under its own caption.
#include "platform/rtl/FileUtils.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Frame_Abstract.h"
#include "tests/src/panel/documents/DocumentDialogTesting.h"

#include <cstdio>

namespace velmora {
namespace {

using records::Text;

// A frame that keeps the completions it hears and then lets the base show the failed ones.
class TCommandFrame : public TAbstractManagerFrame {
public:
    using TAbstractManagerFrame::TAbstractManagerFrame;
    // The notification is kept before the base shows it, and the base call must stay: the tests
    // for failed commands look at the message it puts up.
    void HandleNotification(IPortalNotification* Notification) override {
        Heard.emplace_back(Notification);
        TAbstractManagerFrame::HandleNotification(Notification);
    }
    std::vector<ComPtr<IPortalNotification>> Heard;
};

// Two revisions of one document and a frame without a panel. Execute sends one command and waits
// for its answers, which the frame gathers in Heard, and HeardCommands turns them into short texts
// to compare; Docs and the object store show what really changed.
class DocumentRevisionCommands : public test::TDocumentDialogTest {
protected:
    void SetUp() override {
        test::TDocumentDialogTest::SetUp();
        // The working revision is the oldest of its document's history; B was released from it.
        SetCreated(Working, 45000.0);
        // One day after the working revision, as a TDateTime counts days: 45001 - 45000 = 1.
        SetCreated(RevisionB, 45001.0);
        // Plain files: a library's copy would need the host's schematic server to rename its part.
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
        UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
        // Made last, when the records are ready, and without an owner, so TearDown frees it.
        Frame = Create<TCommandFrame>(nullptr);
    }
    // Stores the record with its new date. A failed ASSERT leaves this helper alone, not the
    // calling SetUp, which goes on to its next step.
    void SetCreated(const std::string& GUID, TDateTime Date) {
        ComPtr<IULB_DocumentRevision> record = Revision(GUID);
        ASSERT_TRUE(record);
        record->SetCreatedDate(Date);
        test::TRecorder recorder;
        ASSERT_EQ(S_OK, ULB->UpdateDocumentRevisions(1, test::ListOf({record.Get()}).Get(), nullptr,
                                                     test::TRecorder::Callback<IResult_AddUpdateList>(), &recorder));
        ASSERT_EQ(1u, recorder.Count());
    }
    // The frame goes first and the queue is pumped while the fixture's services still exist, so
    // messages left by the frame are dealt with before the base takes them down. Frame is null if
    // SetUp stopped early.
    void TearDown() override {
        if (Frame) Frame->Free();
        Pump();
        test::TDocumentDialogTest::TearDown();
    }
    void Execute(uint8_t Command, IUnknown* Target) {
        TDesignLibraryCommandDetails details(true, Command, Target);
        Frame->ExecuteCommand(&details);
        // Answers may arrive after ExecuteCommand has returned, so they are waited for here and
        // each test can check results straight away.
        Drain();
    }
    // The commands the frame heard back, as "id success" entries.
    std::vector<std::string> HeardCommands() const {
        std::vector<std::string> heard;
        for (const auto& notification : Frame->Heard) {
            ComPtr<IManagerNotification> manager = notification.As<IManagerNotification>();
            if (!manager) continue;
            uint8_t id = 0;
            bool success = false;
            manager->GetCommandId(&id);
            manager->GetSuccess(&success);
            heard.push_back(std::to_string(id) + (success ? " ok" : " failed"));
        }
        return heard;
    }

    TCommandFrame* Frame = nullptr;
};

TEST_F(DocumentRevisionCommands, OnlyIds28To37OnADocumentRevisionDoAnything) {
    ComPtr<IULB_DocumentRevision> working = Revision(Working);
    ComPtr<IULB_DocumentFolder> folder = Folder(Opamps);
    // Ids 27 and 38 lie just outside the range and have a good target; the other rows have an id
    // inside it with no target or a folder. The table borrows its pointers, so working and folder
    // must outlive it.
    const struct {
        uint8_t Command;
        IUnknown* Target;
    } rows[] = {
        {27, working.Get()}, {38, working.Get()}, {36, nullptr}, {36, folder.Get()}, {37, folder.Get()},
        {34, nullptr},       {28, folder.Get()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.Command));
        Execute(row.Command, row.Target);
    }
    EXPECT_TRUE(Frame->Heard.empty());
    // A lock that was carried out but not reported would show in this count.
    EXPECT_EQ(0, Stored("ULB_DocumentEditRecord"));
    EXPECT_TRUE(User.Shown.empty());
}

TEST_F(DocumentRevisionCommands, LockAndUnlockGoWithTheFramesCaller) {
    Execute(36, Revision(Working).Get());
    ComPtr<IULB_DocumentEditRecord> record;
    Docs->GetEditRecord(Working, record);
    ASSERT_TRUE(record) << "locked";
    EXPECT_EQ(lsLockedByMe, Docs->GetRevisionLockState(Working));
    Execute(37, Revision(Working).Get());
    // The same pointer is passed again, so it must come back null now that the record is gone, not
    // keep the earlier one.
    Docs->GetEditRecord(Working, record);
    EXPECT_FALSE(record) << "unlocked";
    EXPECT_EQ(lsUnlocked, Docs->GetRevisionLockState(Working));
    EXPECT_EQ((std::vector<std::string>{"36 ok", "37 ok"}), HeardCommands());
    EXPECT_EQ(0u, Caller->Count()) << "nobody else hears them";
    // Unlocking what is not locked sends nothing.
    Execute(37, Revision(Working).Get());
    // Two, the lock and the unlock from above: the second unlock adds none.
    EXPECT_EQ(2u, Frame->Heard.size());
}

TEST_F(DocumentRevisionCommands, AFailedLockIsShownUnderItsCaption) {
    // The failure is armed by name for the call that a lock makes, and its text is looked for in
    // the message below.
    Hooks->SetFailure(WideString("AddDocumentEditRecords").c_bstr(), -1, WideString("Held elsewhere").c_bstr(), 1);
    Execute(36, Revision(Working).Get());
    Hooks->ClearFailures();
    EXPECT_EQ((std::vector<std::string>{"36 failed"}), HeardCommands());
    ASSERT_FALSE(User.Shown.empty());
    EXPECT_EQ("Error Locking Document Revision", User.Shown.back().Caption);
    EXPECT_NE(std::string::npos, User.Shown.back().Message.find("Held elsewhere")) << User.Shown.back().Message;
}

TEST_F(DocumentRevisionCommands, CopyTakesTheChosenRevisionsFileIntoTheWorkingRevision) {
    // Different contents in the two objects show the direction of the copy.
    StoreObject(RevisionB, "revision B");
    StoreObject(Working, "working draft");
    Execute(34, Revision(RevisionB).Get());
    EXPECT_EQ("revision B", FetchObject(std::string(KeyPrefix) + "/" + Working));
    EXPECT_EQ("revision B", FetchObject(std::string(KeyPrefix) + "/" + RevisionB)) << "never the other way round";
    EXPECT_EQ((std::vector<std::string>{"34 ok"}), HeardCommands());
}

TEST_F(DocumentRevisionCommands, ADownloadSavesTheFileAndAFailedOneSaysWhy) {
    StoreObject(RevisionB, "revision B");
    const std::string target = User.File("LM358 [B].pdf");
    Action = [&] { Execute(32, Revision(RevisionB).Get()); };
    // The proposed name is LM358.pdf with the revision's B in brackets before the extension. The
    // downloads list is announced before the click because it opens while Button_OK is being
    // handled.
    RunScript(
        "expect-modal *\n"
        "test-run\n"
        "check Edit_FileName Text \"LM358 [B].pdf\"\n"
        "set Edit_FileName Text \"" + target + "\"\n"
        "expect-modal TDownloadsListForm cancel\n"
        "click Button_OK\n");
    EXPECT_EQ("revision B", test::TTempFolder::Read(target));
    EXPECT_TRUE(User.Shown.empty());

    // The working revision has no object in the bucket: the server's reason is shown.
    const std::string missing = User.File("LM358.pdf");
    Action = [&] { Execute(32, Revision(Working).Get()); };
    RunScript(
        "expect-modal *\n"
        "test-run\n"
        "set Edit_FileName Text \"" + missing + "\"\n"
        "click Button_OK\n");
    ASSERT_EQ(1u, User.Shown.size()) << ::testing::PrintToString(Messages());
    EXPECT_EQ("Error Downloading File", User.Shown[0].Caption);
    EXPECT_FALSE(User.Shown[0].Message.empty());
    // A failed download leaves no file behind under the chosen name.
    EXPECT_FALSE(FileExists(missing));
}

TEST_F(DocumentRevisionCommands, EditingSendsTheCloneAndReleasingTheNewRevision) {
    Action = [&] { Execute(28, Revision(Working).Get()); };
    RunScript(
        "expect-modal TEditDocumentRevisionDialog\n"
        "test-run\n"
        "set Edit_Title Text \"Quad op amp\"\n"
        "click Button_Ok\n");
    // Read back from the library, not from the dialog, so the edit must have been stored.
    EXPECT_EQ("Quad op amp", Text(Revision(Working).Get(), &IULB_DocumentRevision::GetTitle));

    std::string next;
    Docs->GetNextRevisionId(DocumentGUID, next);
    StoreObject(Working, "working draft");
    // Counted before the release, which must add exactly one revision.
    const int revisions = Stored("ULB_DocumentRevision");
    Action = [&] { Execute(30, Revision(Working).Get()); };
    RunScript(
        "expect-modal TNewDocumentRevisionDialog\n"
        "test-run\n"
        "set Edit_Description Text \"First quad\"\n"
        "click Button_Ok\n");
    // Heard is not cleared between the scripts, so the edit's answer is still listed first.
    EXPECT_EQ((std::vector<std::string>{"28 ok", "30 ok"}), HeardCommands()) << ::testing::PrintToString(Messages());
    ComPtr<IULB_DocumentRevision> first;
    Docs->GetFirstDocumentRevision(DocumentGUID, first);
    ASSERT_TRUE(first);
    EXPECT_EQ(Working, Text(first.Get(), &IULB_DocumentRevision::GetGUID)) << "the working revision stays first";
    EXPECT_EQ(revisions + 1, Stored("ULB_DocumentRevision"));
    EXPECT_NE(std::string::npos, Listed("ULB_DocumentRevision").find("First quad") + 1);
    EXPECT_FALSE(next.empty());
}

}  // namespace
}  // namespace velmora
