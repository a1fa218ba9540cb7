#include "src/documents/FileCacheRecords.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/ByteDigest.h"
#include "src/model/LifeCycleManager_Index.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/FilteredThread.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/OwnCopyJournal.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace velmora {
namespace {

using test::TIsolatedUser;
using test::TTempFolder;
using test::TUlbSnapshotBuilder;

constexpr const char* WorkspaceGUID = "W1";

class FileCacheRecordsTest : public ::testing::Test {
protected:
    // A file in the cache folder with some bytes, its folders made; dated as the cache dates its
    // copy of an object of time Copy, when given (else as the person's file).
    std::string CachedFile(const std::string& relative, const std::string& bytes = "cached", TDateTime Copy = 0) const {
        const std::string path = GetFileCacheFolder() + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TTempFolder::Write(path, bytes);
        if (Copy > 0) {
            const timespec time = CopyTime(Copy);
            const timespec times[2] = {time, time};
            EXPECT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
        }
        return path;
    }
    // A list of the workspace as the index file holds it now.
    TSerializablePtr<TWorkspaceFileCacheRecords> Reloaded() const {
        return TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
    }
    // Writes the index file with these records, in this order.
    struct TRow {
        std::string DocumentRevisionGUID;
        TDateTime LastModifiedLocal, LastDownloadLocal;
        std::string FilePath;
    };
    void WriteIndex(const std::vector<TRow>& records) const {
        auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
        list->WorkspaceGUID = WorkspaceGUID;
        for (const TRow& r : records) {
            list->AddNew();
            TFileCacheRecord* added = list->GetRecord(list->Count() - 1);
            added->DocumentRevisionGUID = r.DocumentRevisionGUID;
            added->LastModifiedLocal = r.LastModifiedLocal;
            added->LastDownloadLocal = r.LastDownloadLocal;
            added->FilePath = r.FilePath;
        }
        ASSERT_TRUE(SaveCacheList(list->GetIndexFileName(), *list));
    }
    static TRow Record(const std::string& guid, TDateTime modified, TDateTime downloaded, const std::string& path) {
        return {guid, modified, downloaded, path};
    }

    TIsolatedUser User;
    const TDateTime Day = EncodeDateTime(2009, 6, 1, 14, 5, 9, 30);
};

TEST_F(FileCacheRecordsTest, NeedsDownloadUnlessTheRecordIsCurrentAtThatVeryPath) {
    const std::string path = GetFileCacheFolder() + "Main WS/Amp.SchSheet";
    const struct {
        const char* Name;
        bool HasRecord;
        TDateTime Downloaded;  // against a LastModifiedLocal of 100
        std::string AskedPath;
        bool Needed;
    } cases[] = {
        {"no record", false, 100, path, true},
        {"current at the same path", true, 100, path, false},
        {"downloaded after the change", true, 101, path, false},
        {"the same path in other letter case", true, 100, GetFileCacheFolder() + "main ws/amp.schsheet", true},
        {"downloaded before the change", true, 99.5, path, true},
        {"another path", true, 100, GetFileCacheFolder() + "Main WS/Other/Amp.SchSheet", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
        list->WorkspaceGUID = WorkspaceGUID;
        if (c.HasRecord) {
            list->SetLastModified("R1", 100);
            ASSERT_NE(list->FindRecord("R1"), nullptr);
            // What a download recorded, with the listing's time learned afterwards. Its first lock
            // may take the records again (the index an earlier row wrote): the record is found anew.
            list->RecordFile("R1", path, c.Downloaded);
            TFileCacheRecord* r = list->FindRecord("R1");
            ASSERT_NE(r, nullptr);
            r->LastModifiedLocal = 100;
        }
        EXPECT_EQ(c.Needed, list->NeedsDownload("R1", c.AskedPath));
    }
}

TEST_F(FileCacheRecordsTest, RecordFileWritesBothDatesAndTheIndexFile) {
    auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
    EXPECT_EQ(0, list->Count());
    EXPECT_EQ(GetFileCacheFolder() + "W1.xml", list->GetIndexFileName());
    const std::string path = CachedFile("Main WS/Parts/LM358 [B].SymLib");
    list->RecordFile("{R1}", path, Day);
    list->RecordFile("", path, Day + 1);  // no revision: nothing

    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
        "<Cache_TWorkspaceFileCacheRecords xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\r\n"
        "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
        "    <TWorkspaceFileCacheRecords>\r\n"
        "        <Records>\r\n"
        "            <item>\r\n"
        "                <DocumentRevisionGUID>{R1}</DocumentRevisionGUID>\r\n"
        "                <LastModifiedLocal>2009-06-01T14:05:09.030Z</LastModifiedLocal>\r\n"
        "                <LastDownloadLocal>2009-06-01T14:05:09.030Z</LastDownloadLocal>\r\n"
        "                <FilePath>" + path + "</FilePath>\r\n"
        "            </item>\r\n"
        "        </Records>\r\n"
        "    </TWorkspaceFileCacheRecords>\r\n"
        "</Cache_TWorkspaceFileCacheRecords>\r\n";
    EXPECT_EQ(expected, TTempFolder::Read(list->GetIndexFileName()));
    auto reloaded = Reloaded();
    ASSERT_EQ(1, reloaded->Count());
    EXPECT_FALSE(reloaded->NeedsDownload("{R1}", path));
    EXPECT_EQ(Day, reloaded->GetLastModified("{R1}"));
    EXPECT_EQ(0, reloaded->GetLastModified("{R2}"));
    EXPECT_EQ(nullptr, reloaded->GetRecord(1));
}

// The cache's own copy at the old place goes; a file the person changed there is kept aside
// under a name that says so, and noted for the person.
TEST_F(FileCacheRecordsTest, AFileRecordedElsewhereDeletesTheOldCopyOnly) {
    auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
    const std::string before = CachedFile("Main WS/Parts/LM358 [B].SymLib", "old place", Day);
    const std::string after = CachedFile("Main WS/Moved/LM358 [B].SymLib", "new place");
    list->RecordFile("{R1}", before, Day);
    list->RecordFile("{R1}", after, Day + 1);
    EXPECT_FALSE(FileExists(before));
    EXPECT_EQ("new place", TTempFolder::Read(after));
    ASSERT_EQ(1, list->Count());
    EXPECT_EQ(after, list->FindRecord("{R1}")->FilePath);
    EXPECT_EQ(Day + 1, list->FindRecord("{R1}")->LastDownloadLocal);
    // Recorded again at the same place, nothing is deleted.
    list->RecordFile("{R1}", after, Day + 2);
    EXPECT_TRUE(FileExists(after));
    EXPECT_TRUE(list->TakeKeptNotices().empty());

    const std::string changed = CachedFile("Main WS/Parts/LM358 [C].SymLib", "the person's edits");
    list->RecordFile("{R2}", changed, Day);
    list->RecordFile("{R2}", CachedFile("Main WS/Moved/LM358 [C].SymLib", "new place"), Day + 1);
    const std::string kept = GetFileCacheFolder() + "Main WS/Parts/LM358 [C] (not uploaded).SymLib";
    EXPECT_FALSE(FileExists(changed));
    EXPECT_EQ("the person's edits", TTempFolder::Read(kept));
    EXPECT_EQ(std::vector<std::string>{"The file \"" + changed + "\" held changes that were not uploaded. They are kept as \"" +
                                       kept + "\"."},
              list->TakeKeptNotices());
    EXPECT_TRUE(list->TakeKeptNotices().empty());
}

// A copy the cache recorded, as a host reading the disk afresh judges it: by its bytes where the
// journal's numbers for it moved with no edit; as the person's wherever the journal has no line for
// it, whatever its date: its line lost, the side files removed while no host ran, or a cache that
// never had a journal.
TEST_F(FileCacheRecordsTest, ACopyIsKnownByItsBytesWhereItsNumbersMovedAndByItsLineWhereThereIsAJournal) {
    // KeepingTheDate: as long as the stored bytes. ByAnOlderHost: written anew, dated as a copy, by a
    // host of a version that keeps no journal; Newer: of another version.
    enum class TEdit { None, KeepingTheDate, ChangingTheDate, ByAnOlderHost, NewerByAnOlderHost };
    enum class TLine { Kept, Changed, Lost, NoJournalEver };
    struct Case {
        const char* Name;
        test::TJournal Change;
        TLine Line;
        TEdit Edit;
        bool Own;
        // The line as a version of the cache before the byte digest wrote it (FNV-1a), read by a
        // host of this one.
        bool Earlier = false;
    } cases[] = {
        {"as written", test::TJournal::AsWritten, TLine::Kept, TEdit::None, true},
        {"as written, edited keeping the date", test::TJournal::AsWritten, TLine::Kept, TEdit::KeepingTheDate, false},
        // Numbers a FUSE mount, a remount or an attribute cache give the unedited copy.
        {"another device", test::TJournal::AnotherDevice, TLine::Changed, TEdit::None, true},
        {"another inode", test::TJournal::AnotherInode, TLine::Changed, TEdit::None, true},
        {"a change time moved", test::TJournal::ChangeTimeMoved, TLine::Changed, TEdit::None, true},
        // The same numbers moved, and an edit of the same size that kept the date: the bytes differ.
        {"another device, edited", test::TJournal::AnotherDevice, TLine::Changed, TEdit::KeepingTheDate, false},
        {"another inode, edited", test::TJournal::AnotherInode, TLine::Changed, TEdit::KeepingTheDate, false},
        {"a change time moved, edited", test::TJournal::ChangeTimeMoved, TLine::Changed, TEdit::KeepingTheDate,
         false},
        // The line cut short or the journal gone: the copy is not known to be the cache's.
        {"its line cut", test::TJournal::Cut, TLine::Lost, TEdit::None, false},
        {"its line cut, edited keeping the date", test::TJournal::Cut, TLine::Lost, TEdit::KeepingTheDate, false},
        // A copy an older host wrote after the journal knew the revision: the same version's bytes
        // are the cache's; another version's are not known to be, and are kept aside once.
        {"written again by an older host", test::TJournal::AsWritten, TLine::Kept, TEdit::ByAnOlderHost, true},
        {"another version written by an older host", test::TJournal::AsWritten, TLine::Kept,
         TEdit::NewerByAnOlderHost, false},
        // The journal and the lock file removed while no host ran: the next host cannot tell the
        // cache from one that never had a journal, and a date proves nothing.
        {"side files removed", test::TJournal::SideFilesRemoved, TLine::Lost, TEdit::None, false},
        {"side files removed, edited keeping the date", test::TJournal::SideFilesRemoved, TLine::Lost,
         TEdit::KeepingTheDate, false},
        // Files an older version cached, with no journal at all: nothing proves them the cache's.
        {"no journal ever", test::TJournal::AsWritten, TLine::NoJournalEver, TEdit::None, false},
        {"no journal ever, edited keeping the date", test::TJournal::AsWritten, TLine::NoJournalEver,
         TEdit::KeepingTheDate, false},
        {"no journal ever, edited changing the date", test::TJournal::AsWritten, TLine::NoJournalEver,
         TEdit::ChangingTheDate, false},
        // Lines an earlier version wrote, with FNV-1a digests: trusted by their numbers and, where
        // those moved, by that digest of the bytes.
        {"an earlier version's line", test::TJournal::AsWritten, TLine::Kept, TEdit::None, true, true},
        {"an earlier version's line, edited keeping the date", test::TJournal::AsWritten, TLine::Kept,
         TEdit::KeepingTheDate, false, true},
        {"an earlier version's line, another inode", test::TJournal::AnotherInode, TLine::Changed, TEdit::None, true,
         true},
        {"an earlier version's line, a change time moved", test::TJournal::ChangeTimeMoved, TLine::Changed,
         TEdit::None, true, true},
        {"an earlier version's line, another inode, edited", test::TJournal::AnotherInode, TLine::Changed,
         TEdit::KeepingTheDate, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(GetFileCacheFolder());
        const std::string path = CachedFile("Main WS/Parts/LM358 [B].SymLib", "the stored bytes", Day);
        const std::string journal = TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->GetIndexFileName() + ".own-copies";
        if (c.Line == TLine::NoJournalEver) {
            WriteIndex({Record("{R1}", Day, Day, path)});
        } else {
            TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->RecordFile("{R1}", path, Day);
            // Another copy's line after it, so a cut leaves a journal.
            if (c.Change == test::TJournal::Cut) {
                TWorkspaceFileCacheRecords::Create(WorkspaceGUID)
                    ->RecordFile("{R2}", CachedFile("Main WS/Parts/LM358 [C].SymLib", "other", Day), Day);
                const std::string text = TTempFolder::Read(journal);
                // {R1}'s line last, then cut.
                TTempFolder::Write(journal, text.substr(text.find("{R2}")) + text.substr(0, text.find("{R2}")));
            }
            test::ChangeJournal(c.Change, journal, "{R1}");
            if (HasFatalFailure()) return;
            if (c.Earlier) test::WriteInEarlierForm(journal, "{R1}", "the stored bytes");
            if (HasFatalFailure()) return;
        }
        if (c.Edit == TEdit::ByAnOlderHost || c.Edit == TEdit::NewerByAnOlderHost) {
            ASSERT_EQ(0, ::unlink(path.c_str()));
            CachedFile("Main WS/Parts/LM358 [B].SymLib",
                       c.Edit == TEdit::ByAnOlderHost ? "the stored bytes" : "a newer version", Day);
        } else if (c.Edit != TEdit::None) {
            struct stat before {};
            ASSERT_EQ(0, ::lstat(path.c_str(), &before));
            // As long as the stored bytes.
            TTempFolder::Write(path, "a person's bytes");
            ASSERT_EQ(before.st_size, off_t(std::string("a person's bytes").size()));
            if (c.Edit == TEdit::KeepingTheDate) {
                const timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
            }
        }
        auto fresh = Reloaded();
        const TFileCacheRecord* record = fresh->FindRecord("{R1}");
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(c.Own, fresh->IsOwnCopy(*record, path));
    }
}

// The cache knows a copy it placed by the file placed and the digest of the bytes that passed into
// it, taken before its record is written: a person's edit made at the place between the placement
// and the record (in place keeping the size and date, or a save that replaces the file) is theirs,
// read by a fresh host too. Each way a copy's identity is noted: a copy placed and recorded, a copy
// moved along to a revision's new place.
TEST_F(FileCacheRecordsTest, APlacedCopyIsKnownByTheBytesThatPassedNotByWhatItsPlaceHoldsWhenRecorded) {
    enum class TWay { Recorded, MovedAlong };
    enum class TEdit { None, InPlaceKeepingSizeAndDate, SavedByRename };
    struct Case {
        const char* Name;
        TWay Way;
        TEdit Edit;
        bool Own;
    } cases[] = {
        {"recorded, unedited", TWay::Recorded, TEdit::None, true},
        {"recorded, edited in place", TWay::Recorded, TEdit::InPlaceKeepingSizeAndDate, false},
        {"recorded, saved over by a rename", TWay::Recorded, TEdit::SavedByRename, false},
        {"moved along, unedited", TWay::MovedAlong, TEdit::None, true},
        {"moved along, edited in place", TWay::MovedAlong, TEdit::InPlaceKeepingSizeAndDate, false},
        {"moved along, saved over by a rename", TWay::MovedAlong, TEdit::SavedByRename, false},
    };
    const std::string stored = "the stored bytes", edited = "a person's bytes";
    ASSERT_EQ(stored.size(), edited.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(GetFileCacheFolder());
        const std::string first = CachedFile("Main WS/Parts/LM358 [B].SymLib", stored, Day);
        std::string path = first;
        if (c.Way == TWay::MovedAlong) {
            // Recorded at its first place, then moved along to the revision's new one.
            TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->RecordFile("{R1}", first, Day);
            path = GetFileCacheFolder() + "Main WS/Moved/LM358 [B].SymLib";
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            ASSERT_EQ(0, ::rename(first.c_str(), path.c_str()));
        }
        // The file as the cache placed it, its bytes' digest taken as they passed.
        const int placed = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_LE(0, placed);
        const uint64_t digest = DigestOfBytes(stored.data(), stored.size());
        const TCopyIdentity identity = IdentityOfOpen(placed, &digest);
        struct stat before {};
        ASSERT_EQ(0, ::lstat(path.c_str(), &before));
        if (c.Edit == TEdit::InPlaceKeepingSizeAndDate) {
            TTempFolder::Write(path, edited);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
        } else if (c.Edit == TEdit::SavedByRename) {
            const std::string saved = path + ".saving";
            TTempFolder::Write(saved, edited);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(0, ::utimensat(AT_FDCWD, saved.c_str(), times, 0));
            ASSERT_EQ(0, ::rename(saved.c_str(), path.c_str()));
        }
        {
            auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
            if (c.Way == TWay::Recorded)
                list->RecordFile("{R1}", path, Day, TCopyKnown::Current, &identity);
            else
                list->MovePlace("{R1}", path, identity);
        }
        ::close(placed);
        auto fresh = Reloaded();
        const TFileCacheRecord* record = fresh->FindRecord("{R1}");
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(path, record->FilePath);
        EXPECT_EQ(c.Own, fresh->IsOwnCopy(*record, path));
    }
}

// Two hosts learn of versions in any order: a listing never takes back the object time a record
// knows.
TEST_F(FileCacheRecordsTest, AListingNeverTakesBackTheObjectTimeARecordKnows) {
    auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
    const std::string path = CachedFile("Main WS/a.pdf", "cached", Day + 2);
    list->RecordFile("{R1}", path, Day + 2);
    const struct {
        const char* Name;
        std::function<void()> Learn;
        TDateTime Modified;
        bool Needed;
    } cases[] = {
        {"an older listing", [&] { list->SetLastModified("{R1}", Day + 1); }, Day + 2, false},
        {"the same time listed", [&] { list->SetLastModified("{R1}", Day + 2); }, Day + 2, false},
        {"a newer listing", [&] { list->SetLastModified("{R1}", Day + 3); }, Day + 3, true},
        {"that version's copy recorded", [&] { list->RecordFile("{R1}", path, Day + 3); }, Day + 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Learn();
        list->Save();
        const auto reloaded = Reloaded();
        for (const TWorkspaceFileCacheRecords* read : {list.get(), reloaded.get()}) {
            EXPECT_EQ(c.Modified, read->GetLastModified("{R1}"));
            EXPECT_EQ(c.Needed, read->NeedsDownload("{R1}", path));
        }
    }
}

// A changed file whose name is long (up to what the file system takes) is kept aside under a
// name shortened to fit, never cut inside a character; the person is told that name.
TEST_F(FileCacheRecordsTest, AChangedFileWithALongNameIsKeptAsideUnderANameThatFits) {
    std::string accented = std::string(120, 'b');
    for (int i = 0; i < 64; ++i) accented += "\xC3\xA9";  // two bytes each
    const std::string stems[] = {std::string(250, 'a'), accented + "x"};
    for (const std::string& fitting : stems) {
        SCOPED_TRACE(fitting.size());
        auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
        const std::string changed = CachedFile("Main WS/Parts/" + fitting + ".pdf", "the person's edits");
        const std::string guid = "{R" + std::to_string(fitting.size()) + "}";
        list->RecordFile(guid, changed, Day);
        list->RecordFile(guid, CachedFile("Main WS/Moved/" + fitting + ".pdf", "new place"), Day + 1);
        EXPECT_FALSE(FileExists(changed));
        const std::vector<std::string> notices = list->TakeKeptNotices();
        ASSERT_EQ(1u, notices.size());
        const size_t at = notices[0].find("They are kept as \"");
        ASSERT_NE(std::string::npos, at) << notices[0];
        const std::string kept = notices[0].substr(at + 18, notices[0].size() - at - 18 - 2);
        EXPECT_EQ("the person's edits", TTempFolder::Read(kept));
        const std::string name = ExtractFileName(kept);
        EXPECT_LE(name.size(), 255u);
        EXPECT_NE(std::string::npos, name.find(" (not uploaded).pdf")) << name;
        const size_t end = name.find(" (not uploaded)");
        ASSERT_GT(end, 0u);
        EXPECT_NE(0xC3, static_cast<unsigned char>(name[end - 1])) << "a character cut in two";
        EXPECT_EQ(0u, name.find(fitting.substr(0, end))) << "the start of the name kept";
        DeleteFile(kept);
    }
}

// A FIFO at the copies' journal's name is neither waited on nor written to, at a change under the
// lock or at a request without it: the cache says once that it cannot write the journal, and a
// copy it has no line for is not known to be its own.
TEST_F(FileCacheRecordsTest, AFIFOAtTheJournalsNameIsNeverWrittenToAndSaidOnce) {
    const std::string path = CachedFile("Main WS/a.pdf", "cached", Day);
    auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
    const std::string journal = list->GetIndexFileName() + ".own-copies";
    ASSERT_EQ(0, ::mkfifo(journal.c_str(), 0600));
    // A reader holds it open, so a write would go through rather than fail.
    const int reader = ::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    list->RecordFile("{R1}", path, Day);
    list->RecordFile("{R2}", CachedFile("Main WS/b.pdf", "cached", Day), Day);
    list->SyncWithJournal();
    // Nothing in it: the end of a FIFO no one writes, or no byte yet of one that is held open.
    char byte = 0;
    EXPECT_GE(0, ::read(reader, &byte, 1)) << "written to the FIFO";
    ::close(reader);
    const std::vector<std::string> notices = list->TakeKeptNotices();
    ASSERT_EQ(1u, notices.size()) << ::testing::PrintToString(notices);
    EXPECT_EQ("The file cache cannot write \"" + journal +
                  "\": it is a FIFO, not a file. Until it can, files it cached may be kept aside as changes that "
                  "were not uploaded.",
              notices[0]);
    auto fresh = Reloaded();
    const TFileCacheRecord* record = fresh->FindRecord("{R1}");
    ASSERT_NE(nullptr, record);
    EXPECT_FALSE(fresh->IsOwnCopy(*record, path));
    struct stat st {};
    ASSERT_EQ(0, ::lstat(journal.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO stays";
}

// A compaction of the own-copies journal killed before its new journal took the journal's name
// leaves its temporary; the next compaction on this machine removes it once its process has ended,
// and nothing else: a running process's temporary, another machine's, a link (nor what it leads
// to), a folder and a name of another pattern stay.
TEST_F(FileCacheRecordsTest, AKilledCompactionsLeftoverGoesWithTheNextCompactionAndNothingElse) {
    const std::string folder = GetFileCacheFolder();
    const std::string journal = folder + WorkspaceGUID + ".xml.own-copies";
    const std::string prefix = ExtractFileName(journal) + ".";
    std::filesystem::create_directories(folder);
    // Notes enough lines of one copy to compact the journal.
    const auto compact = [&] {
        TOwnCopyJournal copies(journal);
        copies.Sync(true);
        for (int i = 0; i < 200; ++i) copies.Note("{R1}", TCopyIdentity{});
    };
    const auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
        }
        return names;
    };
    // In a process of its own, which the kernel ends at the compaction's rename.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<sock_filter> filter = test::LoadCall();
        for (const unsigned call : {unsigned(__NR_rename), unsigned(__NR_renameat), unsigned(__NR_renameat2)}) {
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call, 0, 1));
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
        }
        test::AllowTheRest(filter);
        std::string why;
        _exit(test::RunFiltered(filter, compact, why) ? 4 : 3);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "the system refuses a seccomp filter";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << status;
    const std::vector<std::string> killed = leftovers();
    ASSERT_EQ(1u, killed.size());
    // Its name says whose it was: the process, then the machine.
    const std::string whose = killed[0].substr(prefix.size());
    ASSERT_EQ(0u, whose.find(std::to_string(child) + "-")) << killed[0];
    const std::string host = whose.substr(whose.find('-') + 1, 8);
    const std::string otherHost = (host[0] == '0' ? "1" : "0") + host.substr(1);
    const std::string ended = std::to_string(child) + "-" + host + ".";
    TTempFolder elsewhere;
    const std::string target = elsewhere.File("not the cache's");
    TTempFolder::Write(target, "kept");
    enum TKind { File, Link, Folder };
    // A running process holds the lock of its temporary while it writes it.
    const struct {
        const char* What;
        std::string Name;
        TKind Kind;
        bool Goes;
        bool Held = false;
    } rows[] = {
        {"the killed compaction's", whose, File, true},
        {"another ended process's of this machine", ended + "Ab12cD", File, true},
        {"a running process's", std::to_string(getppid()) + "-" + host + ".Ab12cD", File, false, true},
        {"this process's", std::to_string(getpid()) + "-" + host + ".Ab12cD", File, false, true},
        // A number that has ended here says nothing of a process in a PID namespace of its own.
        {"a running process's of another PID namespace", ended + "Ns12cD", File, false, true},
        {"another machine's", std::to_string(child) + "-" + otherHost + ".Ab12cD", File, false},
        {"a link", ended + "Lnk123", Link, false},
        {"a folder", ended + "Dir123", Folder, false},
        {"of another pattern", ended + "Ab12cD.bak", File, false},
    };
    std::vector<int> held;
    for (const auto& row : rows) {
        const std::string path = folder + prefix + row.Name;
        if (row.Kind == File && !FileExists(path)) TTempFolder::Write(path, "a journal being written");
        if (row.Held) {
            held.push_back(::open(path.c_str(), O_RDWR | O_CLOEXEC));
            ASSERT_EQ(0, ::flock(held.back(), LOCK_EX | LOCK_NB)) << row.What;
        }
        if (row.Kind == Link) {
            ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
        }
        if (row.Kind == Folder) std::filesystem::create_directories(path);
    }
    compact();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        struct stat st {};
        EXPECT_EQ(!row.Goes, ::lstat((folder + prefix + row.Name).c_str(), &st) == 0);
    }
    for (const int fd : held) ::close(fd);
    EXPECT_EQ("kept", TTempFolder::Read(target));
}

TEST_F(FileCacheRecordsTest, APathBelongsToOneRecord) {
    // Two working revisions "Amp.SchSheet" in one folder share one cache path.
    auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
    const std::string shared = CachedFile("Main WS/Amp.SchSheet", "first's bytes");
    list->RecordFile("{R1}", shared, Day);
    TTempFolder::Write(shared, "second's bytes");
    list->RecordFile("{R2}", shared, Day);
    EXPECT_EQ("second's bytes", TTempFolder::Read(shared));
    EXPECT_EQ("", list->FindRecord("{R1}")->FilePath);
    EXPECT_EQ(list->FindRecord("{R2}"), list->FindRecordByPath(shared));
    EXPECT_TRUE(list->NeedsDownload("{R1}", shared));  // the first downloads again next time
    EXPECT_FALSE(list->NeedsDownload("{R2}", shared));

    // The first moving elsewhere does not take the second's file with it.
    const std::string own = CachedFile("Main WS/Own/Amp.SchSheet");
    list->RecordFile("{R1}", own, Day);
    EXPECT_EQ("second's bytes", TTempFolder::Read(shared));
    // Nor does its record going.
    list->DeleteRecord(0);
    EXPECT_FALSE(FileExists(own));
    EXPECT_EQ("second's bytes", TTempFolder::Read(shared));
    EXPECT_EQ(nullptr, list->FindRecord("{R1}"));
}

TEST_F(FileCacheRecordsTest, OfTwoRecordsOfARevisionTheLastCounts) {
    const std::string first = CachedFile("Main WS/a.pdf");
    const std::string second = CachedFile("Main WS/b.pdf");
    WriteIndex({Record("{R1}", Day, Day, first), Record("{R2}", Day, Day, ""), Record("{R1}", Day + 1, Day + 1, second)});
    auto list = Reloaded();
    ASSERT_EQ(3, list->Count());
    EXPECT_EQ(list->GetRecord(2), list->FindRecord("{R1}"));
    EXPECT_EQ(Day + 1, list->GetLastModified("{R1}"));
    EXPECT_FALSE(list->NeedsDownload("{R1}", second));
    EXPECT_TRUE(list->NeedsDownload("{R1}", first));
    // With the last one gone the first counts again.
    list->DeleteRecord(2);
    EXPECT_EQ(list->GetRecord(0), list->FindRecord("{R1}"));
    EXPECT_FALSE(FileExists(second));
    EXPECT_TRUE(FileExists(first));
    // GUIDs compare exactly.
    EXPECT_EQ(nullptr, list->FindRecord("{r1}"));
}

TEST_F(FileCacheRecordsTest, LoadingDropsRecordsOutsideTheCacheAndDeletesNothing) {
    TTempFolder elsewhere;
    const std::string outside = elsewhere.File("precious.txt");
    TTempFolder::Write(outside, "keep me");
    const std::string inside = CachedFile("Main WS/a.pdf");
    const std::string sneaky = GetFileCacheFolder() + "Main WS/../../../precious.txt";
    WriteIndex({Record("{R1}", Day, Day, outside), Record("{R2}", Day, Day, inside), Record("{R3}", Day, Day, sneaky),
                Record("{R4}", Day, 0, "")});
    auto list = Reloaded();
    ASSERT_EQ(2, list->Count());
    EXPECT_EQ("{R2}", list->GetRecord(0)->DocumentRevisionGUID);
    EXPECT_EQ("{R4}", list->GetRecord(1)->DocumentRevisionGUID);
    EXPECT_EQ(nullptr, list->FindRecord("{R1}"));
    EXPECT_EQ("keep me", TTempFolder::Read(outside));
    EXPECT_TRUE(User.Shown.empty());
}

TEST_F(FileCacheRecordsTest, TwoRecordsOnOnePathInAnIndexLeaveThePathToTheLater) {
    const std::string shared = CachedFile("Main WS/Amp.SchSheet");
    WriteIndex({Record("{R1}", Day, Day, shared), Record("{R2}", Day, Day, shared)});
    auto list = Reloaded();
    EXPECT_EQ("", list->FindRecord("{R1}")->FilePath);
    EXPECT_TRUE(list->NeedsDownload("{R1}", shared));
    EXPECT_FALSE(list->NeedsDownload("{R2}", shared));
}

TEST_F(FileCacheRecordsTest, AnUnreadableIndexIsMovedAsideAndReportedOnce) {
    const struct {
        const char* Name;
        std::string Text;
        bool Reported;
    } cases[] = {
        {"not XML", "this is no index", true},
        {"truncated", "<?xml version=\"1.0\"?><Cache_TWorkspaceFileCacheRecords><TWorkspaceFileCacheRecords><Rec", true},
        {"another list class",
         "<?xml version=\"1.0\"?><Cache_TDownloadList><TDownloadList><Records><item><DocumentRevisionGUID>X"
         "</DocumentRevisionGUID></item></Records></TDownloadList></Cache_TDownloadList>",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        User.Shown.clear();
        auto probe = MakeSerializable<TWorkspaceFileCacheRecords>();
        probe->WorkspaceGUID = WorkspaceGUID;
        const std::string index = probe->GetIndexFileName();
        DeleteFile(index + ".bad");
        TTempFolder::Write(index, c.Text);
        auto list = Reloaded();
        EXPECT_EQ(0, list->Count());
        if (c.Reported) {
            ASSERT_EQ(1u, User.Shown.size());
            EXPECT_NE(std::string::npos, User.Shown[0].Message.find(index)) << User.Shown[0].Message;
            EXPECT_NE(std::string::npos, User.Shown[0].Message.find(index + ".bad")) << User.Shown[0].Message;
            EXPECT_EQ(c.Text, TTempFolder::Read(index + ".bad"));
        } else {
            EXPECT_TRUE(User.Shown.empty());
        }
        // The list goes on and writes a good index.
        list->RecordFile("{R1}", CachedFile("Main WS/x.pdf"), Day);
        EXPECT_EQ(1, Reloaded()->Count());
        DeleteFile(index);
    }
}

TEST_F(FileCacheRecordsTest, AnIndexThatCannotBeWrittenIsReportedOnceAndTheListGoesOn) {
    auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
    // A folder in the index file's place cannot be replaced by a file.
    ASSERT_TRUE(ForceDirectories(list->GetIndexFileName()));
    list->RecordFile("{R1}", CachedFile("Main WS/a.pdf"), Day);
    list->RecordFile("{R2}", CachedFile("Main WS/b.pdf"), Day);
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_NE(std::string::npos, User.Shown[0].Message.find(list->GetIndexFileName())) << User.Shown[0].Message;
    EXPECT_EQ(2, list->Count());
    EXPECT_FALSE(list->NeedsDownload("{R2}", GetFileCacheFolder() + "Main WS/b.pdf"));
}

// The index's lock that cannot be had is said once, and the list goes on: each change still
// reaches the index file, as it did before there was a lock.
TEST_F(FileCacheRecordsTest, ALockThatCannotBeHadIsSaidOnceAndTheChangesAreStillWritten) {
    const struct {
        const char* Name;
        // Puts what stands in the way at the lock file's name; false when the system refuses it.
        void (*Plant)(const std::string& LockFile, const std::string& Elsewhere);
        bool LocksRefused;  // the file system refuses every lock (flock answers ENOLCK)
        int Reason;
    } rows[] = {
        {"AFolderAtTheLockFilesName", [](const std::string& LockFile, const std::string&) {
             ASSERT_TRUE(ForceDirectories(LockFile));
         }, false, EISDIR},
        {"ALinkAtTheLockFilesName", [](const std::string& LockFile, const std::string& Elsewhere) {
             TTempFolder::Write(Elsewhere, "");
             std::filesystem::create_symlink(Elsewhere, LockFile);
         }, false, ELOOP},
        {"AFileSystemThatRefusesLocks", [](const std::string&, const std::string&) {}, true, ENOLCK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        User.Shown.clear();
        const std::string index = TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->GetIndexFileName();
        ASSERT_TRUE(ForceDirectories(ExtractFileDir(index)));
        row.Plant(index + ".lock", User.File(std::string(row.Name) + ".target"));
        if (HasFatalFailure()) return;
        const auto changes = [&] {
            auto list = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
            list->RecordFile("{R1}", CachedFile("Main WS/a.pdf"), Day);
            list->RecordFile("{R2}", CachedFile("Main WS/b.pdf"), Day);
            list->ForgetCopy("{R1}");
        };
        if (row.LocksRefused) {
            std::string why;
            if (!test::RunWithRefusedCalls({__NR_flock}, ENOLCK, changes, why)) GTEST_SKIP() << why;
        } else {
            changes();
        }
        EXPECT_EQ(1u, User.Shown.size());
        const std::string said = User.Shown.empty() ? std::string() : User.Shown[0].Message;
        EXPECT_NE(std::string::npos, said.find("\"" + index + ".lock\"")) << said;
        EXPECT_NE(std::string::npos, said.find(std::strerror(row.Reason))) << said;
        auto disk = Reloaded();
        EXPECT_EQ(2, disk->Count());
        EXPECT_TRUE(disk->NeedsDownload("{R1}", GetFileCacheFolder() + "Main WS/a.pdf"));
        EXPECT_FALSE(disk->NeedsDownload("{R2}", GetFileCacheFolder() + "Main WS/b.pdf"));
        std::filesystem::remove_all(index + ".lock");
        std::filesystem::remove(index);
    }
}

// The lock file beside the index goes while host A holds it (someone removes it, or replaces it),
// and host B comes: after it waited for the file A held, or at once through a new one. Neither
// host's record is lost, and the index says what each recorded.
TEST_F(FileCacheRecordsTest, ALockFileThatGoesWhileHeldLosesNoHostsRecord) {
    const struct {
        const char* Name;
        bool Replaced;    // another file takes the lock file's name, else it is only removed
        bool BWasWaiting; // B had opened the lock file A holds and waits for it, else B comes after
        // A has checked that no newer version of R1 is recorded and is about to put its copy at
        // R1's place; B stores and records a newer version of R1 there meanwhile.
        bool BeforeTheExchange = false;
        // A's saves are held (the transactions engine handling an answer) until its hold ends.
        bool SavesHeld = false;
    } rows[] = {
        {"RemovedAndTheOtherHostComesAfter", false, false},
        {"ReplacedAndTheOtherHostComesAfter", true, false},
        {"RemovedWhileTheOtherHostWaitsForIt", false, true},
        {"RemovedBetweenTheNewerVersionCheckAndTheExchange", false, false, true},
        {"RemovedBetweenTheNewerVersionCheckAndTheExchangeWhileSavesAreHeld", false, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        auto a = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
        auto b = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
        const std::string lockFile = a->GetIndexFileName() + ".lock";
        const std::string first = CachedFile("Main WS/a.pdf"), second = CachedFile("Main WS/b.pdf");
        const auto takeAway = [&] {
            ASSERT_EQ(0, ::unlink(lockFile.c_str()));
            if (row.Replaced) TTempFolder::Write(lockFile, "");
        };
        if (row.BeforeTheExchange) {
            // The bytes of each version of R1, as the store holds them.
            const auto versionOf = [&](TDateTime Modified) {
                return Modified == Day + 2 ? "version 2" : Modified == Day + 3 ? "version 3" : "another version";
            };
            if (row.SavesHeld) a->HoldSaves(true);
            a->Lock();
            EXPECT_FALSE(a->KeepLock());
            EXPECT_EQ(0, a->GetLastModified("{R1}")) << "nothing newer recorded";
            takeAway();
            CachedFile("Main WS/a.pdf", versionOf(Day + 3), Day + 3);
            b->RecordFile("{R1}", first, Day + 3);
            // A's exchange: its copy of the older version takes the place, and A records it.
            CachedFile("Main WS/a.pdf", versionOf(Day + 2), Day + 2);
            a->RecordFile("{R1}", first, Day + 2);
            a->Unlock();
            if (row.SavesHeld) a->HoldSaves(false);
            auto disk = Reloaded();
            const TFileCacheRecord* record = disk->FindRecord("{R1}");
            ASSERT_NE(nullptr, record);
            EXPECT_EQ(Day + 3, record->LastModifiedLocal) << "the newer version is not lost";
            // What the record calls current at the place is the version it names; else the next
            // request fetches that version over the cache's own copy.
            const bool current = !disk->NeedsDownload("{R1}", first);
            EXPECT_TRUE(!current || TTempFolder::Read(first) == versionOf(record->LastModifiedLocal))
                << "\"" << TTempFolder::Read(first) << "\" served as " << versionOf(record->LastModifiedLocal);
            EXPECT_TRUE(current || disk->IsOwnCopy(*record, first)) << "the copy there is the cache's own";
            std::filesystem::remove_all(lockFile);
            std::filesystem::remove(a->GetIndexFileName());
            continue;
        }
        bool aHolds = false;
        if (!row.BWasWaiting) {
            a->Lock();
            aHolds = true;
            takeAway();
            b->RecordFile("{R2}", second, Day + 1);
        } else {
            // B stops at its lock; meanwhile A takes the lock, the file goes, and A (through a new
            // lock file) goes on holding while B's wait on the file that went ends.
            ASSERT_TRUE(ForceDirectories(ExtractFileDir(lockFile)));
            TTempFolder::Write(lockFile, "");
            int locks = 0;
            std::string why;
            const bool ran = test::RunAnsweringCalls(
                {__NR_flock}, [&] { b->RecordFile("{R2}", second, Day + 1); },
                [&](const seccomp_notif& asked) {
                    std::error_code ec;
                    const std::string file =
                        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(asked.data.args[0]), ec).string();
                    if (file.find(".xml.lock") == std::string::npos) return 0;
                    if (++locks == 1) {
                        // B opened the lock file and is about to lock it.
                        ::unlink(lockFile.c_str());
                        a->Lock();
                        aHolds = true;
                    } else if (locks == 2 && aHolds) {
                        // B locks again where the file stands now: A ends its hold first.
                        a->RecordFile("{R1}", first, Day + 2);
                        a->Unlock();
                        aHolds = false;
                    }
                    return 0;
                },
                why);
            if (!ran) GTEST_SKIP() << why;
        }
        if (aHolds) {
            a->RecordFile("{R1}", first, Day + 2);
            a->Unlock();
        }
        auto disk = Reloaded();
        EXPECT_EQ(2, disk->Count());
        EXPECT_FALSE(disk->NeedsDownload("{R1}", first));
        EXPECT_FALSE(disk->NeedsDownload("{R2}", second));
        EXPECT_EQ(Day + 2, disk->GetLastModified("{R1}"));
        EXPECT_EQ(Day + 1, disk->GetLastModified("{R2}"));
        std::filesystem::remove_all(lockFile);
        std::filesystem::remove(a->GetIndexFileName());
    }
}

// Host A changes a revision's record and its index write waits (held while the transactions
// engine answers, or failed), and host B records another version of the revision meanwhile. When
// A writes, a newer version B recorded stays, with A's other changes; one that is not newer, or
// one A knew before its change, is A's to replace.
TEST_F(FileCacheRecordsTest, AnOlderVersionRecordedByAHostThatReadTheIndexBeforeNeverUndoesANewerOne) {
    enum class TWait { Held, HeldAndReadAgain, Failed };
    const struct {
        const char* Name;
        TWait Wait;
        TDateTime Known;  // R1's time in the index when A reads it (0: no record)
        TDateTime ByB;    // the time B records for R1 meanwhile (0: B records another revision)
        bool BStays;
    } rows[] = {
        {"HeldWhileANewerOneIsRecorded", TWait::Held, 0, Day + 1, true},
        // A reads the index again for its next change while still held.
        {"HeldAndReadAgainWhileANewerOneIsRecorded", TWait::HeldAndReadAgain, 0, Day + 1, true},
        {"FailedWhileANewerOneIsRecorded", TWait::Failed, 0, Day + 1, true},
        {"HeldOverAKnownOlderOneWhileANewerOneIsRecorded", TWait::Held, Day - 1, Day + 1, true},
        {"HeldWhileAnOlderOneIsRecorded", TWait::Held, 0, Day - 1, false},
        {"HeldWhileAnotherRevisionIsRecorded", TWait::Held, 0, 0, false},
        // A takes back a version it knew (its own choice), while B records another revision.
        {"HeldOverAKnownNewerOne", TWait::Held, Day + 1, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::filesystem::remove_all(GetFileCacheFolder());
        const std::string byA = CachedFile("Main WS/A/spec.pdf", "A's copy", Day);
        const std::string otherByA = CachedFile("Main WS/A/other.pdf", "A's other copy", Day);
        const std::string byB = CachedFile("Main WS/B/spec.pdf", "B's copy", row.ByB > 0 ? row.ByB : Day);
        if (row.Known > 0) WriteIndex({Record("{R1}", row.Known, row.Known, GetFileCacheFolder() + "Main WS/spec.pdf")});
        auto a = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
        const std::string index = a->GetIndexFileName();
        if (row.Wait == TWait::Failed) {
            // A folder in the index file's place (where no index is yet): A's write fails, and the
            // list goes on.
            ASSERT_FALSE(FileExists(index));
            ASSERT_TRUE(ForceDirectories(index));
        } else {
            a->HoldSaves(true);
        }
        a->RecordFile("{R1}", byA, Day);
        if (row.Wait == TWait::Held) a->RecordFile("{R2}", otherByA, Day);
        if (row.Wait == TWait::Failed) {
            ASSERT_TRUE(RemoveDir(index));
        }
        // Host B, reading the index afresh.
        auto b = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
        if (row.ByB > 0)
            b->RecordFile("{R1}", byB, row.ByB);
        else
            b->RecordFile("{R9}", byB, Day);
        if (row.Wait != TWait::Held) a->RecordFile("{R2}", otherByA, Day);
        if (row.Wait != TWait::Failed) a->HoldSaves(false);

        const TDateTime time = row.BStays ? row.ByB : Day;
        const std::string path = row.BStays ? byB : byA;
        auto disk = Reloaded();
        EXPECT_EQ(time, disk->GetLastModified("{R1}"));
        ASSERT_NE(nullptr, disk->FindRecord("{R1}"));
        EXPECT_EQ(path, disk->FindRecord("{R1}")->FilePath);
        EXPECT_FALSE(disk->NeedsDownload("{R1}", path));
        // A's other change is written, and so is B's record of another revision.
        EXPECT_EQ(Day, disk->GetLastModified("{R2}"));
        EXPECT_FALSE(disk->NeedsDownload("{R2}", otherByA));
        EXPECT_EQ(row.ByB > 0 ? 0 : Day, disk->GetLastModified("{R9}"));
        // A's list says the same.
        EXPECT_EQ(time, a->GetLastModified("{R1}"));
        EXPECT_FALSE(a->NeedsDownload("{R1}", path));
    }
}

// Host A marks its copy stale before an upload and writes the mark; as it goes to write, it finds
// the index's lock file removed, and host B has come through a new one and recorded the revision
// meanwhile. A takes the records again there and holds none across it: the record found then is
// the one marked (B's newer version named current is no longer so), the state kept to put it back
// is that record's, and a write that fails leaves the record as it is then.
TEST_F(FileCacheRecordsTest, AMarkWrittenWhileAnotherHostRecordsTheRevisionMarksTheRecordFoundThen) {
    const struct {
        const char* Name;
        TDateTime ByB;    // the object time B records for R1, its copy current
        bool WriteFails;  // A's write of the mark fails (its flush refused)
    } rows[] = {
        {"ANewerVersionRecorded", Day + 1, false},
        {"TheSameVersionRecorded", Day, false},
        {"ANewerVersionRecordedAndTheWriteFails", Day + 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        std::filesystem::remove_all(GetFileCacheFolder());
        const std::string path = CachedFile("Main WS/spec.pdf", "A's copy", Day);
        auto a = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
        a->RecordFile("{R1}", path, Day);
        const std::string lockFile = a->GetIndexFileName() + ".lock";
        int looks = 0;
        bool came = false, marked = false;
        std::string error, why;
        TCopyState before;
        const bool ran = test::RunAnsweringCalls(
            {__NR_newfstatat, __NR_statx, __NR_fsync, __NR_fdatasync},
            [&] { marked = a->MarkStale("{R1}", error, &before); },
            [&](const seccomp_notif& asked) {
                if (asked.data.nr == __NR_fsync || asked.data.nr == __NR_fdatasync)
                    return came && row.WriteFails ? -EIO : 0;
                const char* looked = reinterpret_cast<const char*>(asked.data.args[1]);
                if (!looked || lockFile != looked || ++looks != 2) return 0;
                // A took its lock and marked the record; before its write looks at the lock file
                // again, the file goes and B comes through a new one.
                ::unlink(lockFile.c_str());
                TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->RecordFile("{R1}", path, row.ByB);
                came = true;
                return 0;
            },
            why);
        if (!ran) GTEST_SKIP() << why;
        ASSERT_TRUE(came) << "A's write never looked at the lock file again";
        EXPECT_EQ(!row.WriteFails, marked) << error;
        // What a fresh host reads, and A's list: B's version, named current only where A's mark
        // could not be written.
        auto disk = Reloaded();
        EXPECT_EQ(row.ByB, disk->GetLastModified("{R1}"));
        EXPECT_EQ(!row.WriteFails, disk->NeedsDownload("{R1}", path));
        EXPECT_EQ(row.ByB, a->GetLastModified("{R1}"));
        EXPECT_EQ(!row.WriteFails, a->NeedsDownload("{R1}", path));
        if (row.WriteFails) {
            EXPECT_FALSE(before.Marked);
            continue;
        }
        // Nothing stored after all: the record found then is current again.
        EXPECT_TRUE(before.Marked);
        EXPECT_EQ(row.ByB, before.Downloaded);
        EXPECT_EQ(row.ByB, before.Modified);
        EXPECT_EQ(path, before.Path);
        a->RestoreCopy("{R1}", before);
        EXPECT_FALSE(Reloaded()->NeedsDownload("{R1}", path));
    }
}

// Reconciling against a listing held in memory.
class FileCacheReconcileTest : public FileCacheRecordsTest {
protected:
    FileCacheReconcileTest() {
        Builder.Workspace(WorkspaceGUID, "Main WS");
        Builder.DocumentRevision("R1", "D1", "a.pdf", "A", "", WorkspaceGUID);
        Builder.DocumentRevision("R2", "D2", "b.pdf", "A", "", WorkspaceGUID);
        Builder.DocumentRevision("R3", "D3", "c.pdf", "A", "", WorkspaceGUID);
        Builder.DocumentRevision("X1", "D9", "x.pdf", "A", "", "W2");  // another workspace's
        Account.KeyPrefix = "ws1";
    }
    void List(const std::string& key, TDateTime modified) {
        auto object = std::make_unique<TAmazonStoredObject>();
        object->Key = key;
        object->LastModified = modified;
        Bucket.Objects[key] = std::move(object);
    }

    TUlbSnapshotBuilder Builder;
    TAmazonBucket Bucket{"bucket"};
    TAmazonAccount Account;
};

TEST_F(FileCacheReconcileTest, ListedTimesMakeStaleCopiesAndGoneRevisionsLoseRecordAndFile) {
    const std::string a = CachedFile("Main WS/a [A].pdf");
    const std::string b = CachedFile("Main WS/b [A].pdf");
    const std::string gone = CachedFile("Main WS/gone.pdf", "cached", Day);
    const std::string changed = CachedFile("Main WS/changed.pdf", "the person's edits");
    // Dated as the cache's copy, with no line in its journal (a cache an older version wrote, or
    // the journal removed while no host ran): not known to be the cache's.
    const std::string unproven = CachedFile("Main WS/unproven.pdf", "cached", Day);
    WriteIndex({Record("R1", Day, Day, a), Record("R2", Day, Day, b), Record("GONE", Day, Day, gone),
                Record("r3", Day, Day, ""), Record("X1", Day, Day, ""), Record("GONE2", Day, Day, changed),
                Record("GONE3", Day, Day, unproven)});
    // The cache's own copy, its line in the journal.
    Reloaded()->RecordFile("GONE", gone, Day);
    auto list = Reloaded();
    List("ws1/R1", Day + 1.0 / 1440);  // changed a minute later
    List("ws1/R3", Day);               // listed, no record yet
    List("ws1/GONE", Day);
    List("ws1/R1", Day + 1.0 / 1440);  // a key named twice counts once
    TLifeCycleIndex index(Builder.Snapshot());
    list->Reconcile(index, Bucket, Account);

    EXPECT_TRUE(list->NeedsDownload("R1", a));
    EXPECT_EQ(Day + 1.0 / 1440, list->GetLastModified("R1"));
    EXPECT_FALSE(list->NeedsDownload("R2", b));  // unlisted: unchanged
    EXPECT_EQ(Day, list->GetLastModified("R2"));
    const TFileCacheRecord* r3 = list->FindRecord("R3");
    ASSERT_NE(r3, nullptr);
    EXPECT_EQ(0, r3->LastDownloadLocal);
    EXPECT_EQ("", r3->FilePath);
    EXPECT_EQ(nullptr, list->FindRecord("GONE"));
    EXPECT_FALSE(FileExists(gone));
    // The person's changes to a gone revision's file stay, aside, and the person is told.
    EXPECT_EQ(nullptr, list->FindRecord("GONE2"));
    const std::string kept = GetFileCacheFolder() + "Main WS/changed (not uploaded).pdf";
    EXPECT_FALSE(FileExists(changed));
    EXPECT_EQ("the person's edits", TTempFolder::Read(kept));
    EXPECT_EQ(nullptr, list->FindRecord("GONE3"));
    const std::string keptUnproven = GetFileCacheFolder() + "Main WS/unproven (not uploaded).pdf";
    EXPECT_FALSE(FileExists(unproven));
    EXPECT_EQ("cached", TTempFolder::Read(keptUnproven));
    EXPECT_EQ((std::vector<std::string>{KeptAsideNotice(changed, kept), KeptAsideNotice(unproven, keptUnproven)}),
              list->TakeKeptNotices());
    EXPECT_EQ(nullptr, list->FindRecord("r3"));  // GUIDs match exactly
    EXPECT_EQ(nullptr, list->FindRecord("X1"));  // not a revision of this workspace
    EXPECT_TRUE(FileExists(a));

    // What the list holds now is what the index file holds.
    auto reloaded = Reloaded();
    ASSERT_EQ(list->Count(), reloaded->Count());
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_EQ(list->GetRecord(i)->DocumentRevisionGUID, reloaded->GetRecord(i)->DocumentRevisionGUID);
    EXPECT_EQ(3, reloaded->Count());
}

TEST_F(FileCacheReconcileTest, AFileOutsideTheCacheNamedByARecordStays) {
    TTempFolder elsewhere;
    const std::string outside = elsewhere.File("precious.txt");
    TTempFolder::Write(outside, "keep me");
    auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
    list->WorkspaceGUID = WorkspaceGUID;
    // However a record came to point outside, reconciling does not delete there.
    list->RecordFile("GONE", outside, Day);
    TLifeCycleIndex index(Builder.Snapshot());
    list->Reconcile(index, Bucket, Account);
    EXPECT_EQ(nullptr, list->FindRecord("GONE"));
    EXPECT_EQ("keep me", TTempFolder::Read(outside));
}

TEST_F(FileCacheReconcileTest, NothingWithoutTheSnapshotOrTheWorkspacesAccount) {
    WriteIndex({Record("GONE", Day, Day, "")});
    auto list = Reloaded();
    list->Reconcile(nullptr);
    TLifeCycleIndex index(Builder.Snapshot());
    list->Reconcile(&index);  // the workspace record has no storage account: no listing
    FreeAmazonFileProvider();
    EXPECT_NE(nullptr, list->FindRecord("GONE"));
    EXPECT_EQ(1, Reloaded()->Count());
}

}  // namespace
}  // namespace velmora
