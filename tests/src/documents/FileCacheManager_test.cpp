#include "src/documents/FileCacheManager.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/AmazonS3Rest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DocumentStorageTesting.h"
#include "tests/support/RefusingFileSystem.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

class FileCacheManagerTest : public test::TDocumentStorageTest {
protected:
    std::string CachePath(const std::string& relative) const { return GetFileCacheFolder() + relative; }
    std::string IndexFile() const { return GetFileCacheFolder() + WorkspaceGUID + ".xml"; }
    bool Fetch(TFileCacheManager& cache, const std::string& revision, std::string& path, bool force = false) {
        std::string error;
        const bool fetched = cache.GetCachedFile(force, Revision(revision).Get(), Workspace().Get(), error, path);
        LastError = error;
        return fetched;
    }
    std::string LastError;
};

// The same on each file system a cache folder may lie on.
class FileCacheOnFileSystemTest : public FileCacheManagerTest,
                                  public ::testing::WithParamInterface<test::TFileSystem> {};

TEST_P(FileCacheOnFileSystemTest, AFirstRequestDownloadsIntoTheWorkspacesFolderTreeAndRecordsIt) {
    std::string why;
    const bool ran = test::RunOnFileSystem(GetParam(), [&] {
        const TDateTime modified = StoreObject(RevisionB, "LM358 rev B");
        StoreObject(Working, "LM358 working");
        const size_t gets = Requests("GET");
        TFileCacheManager cache;
        std::string path;
        ASSERT_TRUE(Fetch(cache, RevisionB, path)) << LastError;
        EXPECT_EQ(CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib"), path);
        EXPECT_EQ("LM358 rev B", TTempFolder::Read(path));
        EXPECT_EQ(gets + 1, Requests("GET"));

        // The index file holds one record, both dates the object's Last-Modified, and the path.
        auto index = MakeSerializable<TWorkspaceFileCacheRecords>();
        ASSERT_TRUE(LoadCacheList(IndexFile(), *index));
        ASSERT_EQ(1, index->Count());
        const TFileCacheRecord* record = index->GetRecord(0);
        EXPECT_EQ(RevisionB, record->DocumentRevisionGUID);
        EXPECT_EQ(modified, record->LastModifiedLocal);
        EXPECT_EQ(modified, record->LastDownloadLocal);
        EXPECT_EQ(path, record->FilePath);
        EXPECT_EQ(modified, cache.GetLastModified(Revision(RevisionB).Get(), Workspace().Get()));

        // A second unforced request makes no GET; a forced one always does.
        std::string again;
        ASSERT_TRUE(Fetch(cache, RevisionB, again));
        EXPECT_EQ(path, again);
        EXPECT_EQ(gets + 1, Requests("GET"));
        ASSERT_TRUE(Fetch(cache, RevisionB, again, true));
        EXPECT_EQ(gets + 2, Requests("GET"));

        // The working revision goes without a revision tag.
        ASSERT_TRUE(Fetch(cache, Working, path)) << LastError;
        EXPECT_EQ(CachePath("Main WS/Parts/Opamps/LM358.SymLib"), path);
        EXPECT_EQ("LM358 working", TTempFolder::Read(path));
    }, why);
    if (!ran) GTEST_SKIP() << why;
}

TEST_F(FileCacheManagerTest, ACopyDeletedByHandIsFetchedAgain) {
    StoreObject(RevisionB, "bytes");
    TFileCacheManager cache;
    std::string path;
    ASSERT_TRUE(Fetch(cache, RevisionB, path));
    ASSERT_TRUE(DeleteFile(path));
    const size_t gets = Requests("GET");
    ASSERT_TRUE(Fetch(cache, RevisionB, path));
    EXPECT_EQ(gets + 1, Requests("GET"));
    EXPECT_EQ("bytes", TTempFolder::Read(path));
}

TEST_F(FileCacheManagerTest, AReconcileThatListsANewerObjectMakesTheNextRequestDownload) {
    const TDateTime modified = StoreObject(RevisionB, "new bytes");
    const std::string path = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(path)));
    TTempFolder::Write(path, "old bytes");
    // An index written a minute before the listed object changed.
    {
        auto index = MakeSerializable<TWorkspaceFileCacheRecords>();
        index->AddNew();
        TFileCacheRecord* record = index->GetRecord(0);
        record->DocumentRevisionGUID = RevisionB;
        record->LastModifiedLocal = record->LastDownloadLocal = modified - 1.0 / 1440;
        record->FilePath = path;
        ASSERT_TRUE(SaveCacheList(IndexFile(), *index));
    }
    TFileCacheManager cache;
    std::string got;
    const size_t gets = Requests("GET");
    ASSERT_TRUE(Fetch(cache, RevisionB, got));  // the index says current
    EXPECT_EQ("old bytes", TTempFolder::Read(got));
    EXPECT_EQ(gets, Requests("GET"));

    cache.Reconcile(WorkspaceGUID);
    EXPECT_EQ(modified, cache.GetLastModified(Revision(RevisionB).Get(), Workspace().Get()));
    ASSERT_TRUE(Fetch(cache, RevisionB, got));
    EXPECT_EQ(gets + 1, Requests("GET"));
    EXPECT_EQ("new bytes", TTempFolder::Read(got));
}

// An unforced request of a copy its record calls current only reads: it is served from the index
// as the disk holds it, without the index's lock, so a file system that cannot give the lock
// neither stops it nor makes it say so to a person who only looks at files (the first change
// says it). Another host's change to the index is still seen at the next request.
TEST_F(FileCacheManagerTest, ARequestOfACurrentCopyTakesNoLockAndSeesAnotherHostsChange) {
    const struct {
        const char* Name;
        // Runs the requests with the calls the row refuses; false with the reason when it cannot.
        bool (*Refusing)(const std::function<void()>& Requests, std::string& Why);
    } rows[] = {
        {"AFileSystemThatRefusesLocks", [](const std::function<void()>& Requests, std::string& Why) {
             return test::RunWithRefusedCalls({__NR_flock}, ENOLCK, Requests, Why);
         }},
        // The lock file cannot be made (a read-only folder); the request opens no file at all.
        {"ALockFileThatCannotBeMade", [](const std::function<void()>& Requests, std::string& Why) {
             return test::RunWithRefusedCalls({__NR_open, __NR_openat, __NR_creat}, EROFS, Requests, Why);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        StoreObject(RevisionB, "bytes");
        TFileCacheManager cache;
        std::string path;
        ASSERT_TRUE(Fetch(cache, RevisionB, path)) << LastError;
        User.Shown.clear();
        const size_t gets = Requests("GET");
        const auto revision = Revision(RevisionB);
        const auto workspace = Workspace();
        std::string why;
        const bool ran = row.Refusing([&] {
            for (int i = 0; i < 2; ++i) {
                std::string again, error;
                EXPECT_TRUE(cache.GetCachedFile(false, revision.Get(), workspace.Get(), error, again)) << error;
                EXPECT_EQ(path, again);
            }
        }, why);
        if (!ran) GTEST_SKIP() << why;
        EXPECT_EQ(gets, Requests("GET"));
        for (const auto& shown : User.Shown) ADD_FAILURE() << "said: " << shown.Message;

        // Another host stops calling the copy current before it stores a newer version.
        std::string error;
        ASSERT_TRUE(TFileCacheManager().GetWorkspaceRecords(WorkspaceGUID)->MarkStale(RevisionB, error)) << error;
        StoreObject(RevisionB, "newer bytes");
        const size_t before = Requests("GET");
        std::string got;
        ASSERT_TRUE(Fetch(cache, RevisionB, got)) << LastError;
        EXPECT_EQ(path, got);
        EXPECT_EQ("newer bytes", TTempFolder::Read(got));
        EXPECT_EQ(before + 1, Requests("GET"));
        std::filesystem::remove_all(GetFileCacheFolder());
    }
}

// The copy goes along to the revision's new place, without a download.
TEST_F(FileCacheManagerTest, ARevisionMovedToAnotherFolderTakesItsCopyAlong) {
    StoreObject(RevisionB, "bytes");
    TFileCacheManager cache;
    std::string before, after;
    ASSERT_TRUE(Fetch(cache, RevisionB, before));
    UpdateRevision(RevisionB, &IULB_DocumentRevision::SetDocumentFolderGUID, Parts);
    const size_t gets = Requests("GET");
    ASSERT_TRUE(Fetch(cache, RevisionB, after));
    EXPECT_EQ(CachePath("Main WS/Parts/LM358 [B].SymLib"), after);
    EXPECT_FALSE(FileExists(before));
    EXPECT_EQ("bytes", TTempFolder::Read(after));
    EXPECT_EQ(gets, Requests("GET"));
    TFileCacheManager next;
    EXPECT_FALSE(next.GetWorkspaceRecords(WorkspaceGUID)->NeedsDownload(RevisionB, after));
}

// A copy taken along to a folder that cannot be flushed may lose its move at a power cut: the index
// follows the file but no longer calls it current, as for a copy placed there; no byte is lost.
TEST_F(FileCacheManagerTest, ACopyTakenAlongToAFolderThatCannotBeFlushedIsNotCalledCurrent) {
    StoreObject(RevisionB, "bytes");
    std::string before, after;
    {
        TFileCacheManager cache;
        ASSERT_TRUE(Fetch(cache, RevisionB, before));
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetDocumentFolderGUID, Parts);
        std::string why;
        if (!test::RunWithFailingFolderFlushes([&] { Fetch(cache, RevisionB, after); }, why)) GTEST_SKIP() << why;
    }
    const std::string moved = CachePath("Main WS/Parts/LM358 [B].SymLib");
    EXPECT_EQ("bytes", TTempFolder::Read(moved));
    TFileCacheManager next;
    const TFileCacheRecord* record = next.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(moved, record->FilePath);
    EXPECT_TRUE(next.GetWorkspaceRecords(WorkspaceGUID)->NeedsDownload(RevisionB, moved));
}

// An answer without a Last-Modified dates the copy by its fetch: it is current from then on, here
// and for the next host, until the bucket lists a newer object.
TEST_F(FileCacheManagerTest, ACopyFetchedWithoutALastModifiedIsNotFetchedAgain) {
    test::TCannedHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    TAmazonS3Settings settings = GetAmazonFileProvider()->Settings();
    settings.RestEndpoint = server.BaseUrl();
    GetAmazonFileProvider()->SetSettings(settings);
    GetAmazonFileProvider()->RemoveAccount(WorkspaceGUID);
    TFileCacheManager cache;
    std::string path;
    ASSERT_TRUE(Fetch(cache, RevisionB, path)) << LastError;
    EXPECT_EQ("hello", TTempFolder::Read(path));
    TFileCacheManager next;
    const TFileCacheRecord* record = next.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB);
    ASSERT_NE(nullptr, record);
    EXPECT_GT(record->LastDownloadLocal, 0);
    EXPECT_FALSE(next.GetWorkspaceRecords(WorkspaceGUID)->NeedsDownload(RevisionB, path));
}

TEST_F(FileCacheManagerTest, ARevisionDeletedFromTheStoreLosesRecordAndFileAnUnlistedOneKeepsItsRecord) {
    StoreObject(RevisionB, "bytes");
    TFileCacheManager cache;
    std::string path;
    ASSERT_TRUE(Fetch(cache, RevisionB, path));
    // The working revision's record exists, its object is not listed.
    const std::string workingPath = CachePath("Main WS/Parts/Opamps/LM358.SymLib");
    TTempFolder::Write(workingPath, "uploaded");
    cache.GetWorkspaceRecords(WorkspaceGUID)->RecordFile(Working, workingPath, 40000);

    DeleteRevision(RevisionB);
    cache.Reconcile(WorkspaceGUID);
    TWorkspaceFileCacheRecords* records = cache.GetWorkspaceRecords(WorkspaceGUID);
    EXPECT_EQ(nullptr, records->FindRecord(RevisionB));
    EXPECT_FALSE(FileExists(path));
    ASSERT_NE(nullptr, records->FindRecord(Working));
    EXPECT_EQ(40000, records->FindRecord(Working)->LastModifiedLocal);
    EXPECT_TRUE(FileExists(workingPath));
    // The index file says the same.
    auto index = MakeSerializable<TWorkspaceFileCacheRecords>();
    ASSERT_TRUE(LoadCacheList(IndexFile(), *index));
    ASSERT_EQ(1, index->Count());
    EXPECT_EQ(Working, index->GetRecord(0)->DocumentRevisionGUID);
}

TEST_F(FileCacheManagerTest, AFailedGetLeavesRecordAndFileAsTheyWere) {
    const TDateTime modified = StoreObject(RevisionB, "good bytes");
    TFileCacheManager cache;
    std::string path;
    ASSERT_TRUE(Fetch(cache, RevisionB, path));
    // The workspace's secret changes to a wrong one.
    ComPtr<IULB_Workspace> workspace = Workspace();
    Set(workspace, &IULB_Workspace::SetAmazonS3PrivateKey,
        ScrambleText("not-the-secret-key-of-this-account-0000", WorkspaceCredentialsKey));
    GetAmazonFileProvider()->RemoveAccount(WorkspaceGUID);
    std::string failed = "stale";
    EXPECT_FALSE(Fetch(cache, RevisionB, failed, true));
    EXPECT_EQ("", failed);
    EXPECT_EQ(0u, LastError.rfind("Get from AmazonS3 failed", 0)) << LastError;
    EXPECT_EQ("good bytes", TTempFolder::Read(path));
    const TFileCacheRecord* record = cache.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(modified, record->LastDownloadLocal);
    EXPECT_EQ(path, record->FilePath);
}

TEST_F(FileCacheManagerTest, TwoRevisionsOnOneCachePathEachGetTheirOwnBytes) {
    // A second working revision "LM358.SymLib" in the same folder.
    const std::string other = AddDocumentRevision("LM358.SymLib", "Working", Opamps);
    StoreObject(Working, "first");
    StoreObject(other, "second");
    TFileCacheManager cache;
    std::string first, second;
    ASSERT_TRUE(Fetch(cache, Working, first));
    ASSERT_TRUE(Fetch(cache, other, second));
    // The path stays the first revision's; the second one's file keeps its name in a folder of its own.
    EXPECT_EQ(CachePath("Main WS/Parts/Opamps/LM358.SymLib"), first);
    EXPECT_EQ(CachePath("Main WS/Parts/Opamps/" + other + "/LM358.SymLib"), second);
    EXPECT_EQ("first", TTempFolder::Read(first));
    EXPECT_EQ("second", TTempFolder::Read(second));
    TWorkspaceFileCacheRecords* records = cache.GetWorkspaceRecords(WorkspaceGUID);
    EXPECT_EQ(first, records->FindRecord(Working)->FilePath);
    EXPECT_EQ(second, records->FindRecord(other)->FilePath);
    // Both are current where they are.
    const size_t gets = Requests("GET");
    std::string path;
    ASSERT_TRUE(Fetch(cache, Working, path));
    EXPECT_EQ(first, path);
    ASSERT_TRUE(Fetch(cache, other, path));
    EXPECT_EQ(second, path);
    EXPECT_EQ(gets, Requests("GET"));
    EXPECT_EQ("first", TTempFolder::Read(first));
}

TEST_F(FileCacheManagerTest, ARevisionWhoseFolderIsMissingLiesInTheWorkspaceFolder) {
    const std::string loose = AddDocumentRevision("../../escape.pdf", "C", "no-such-folder");
    TFileCacheManager cache;
    std::string path;
    cache.GetLocalPath(Revision(loose).Get(), Workspace().Get(), path);
    EXPECT_EQ(CachePath("Main WS/.._.._escape [C].pdf"), path);
    EXPECT_TRUE(DirectoryExists(CachePath("Main WS")));
    cache.GetLocalPath(nullptr, Workspace().Get(), path);
    EXPECT_EQ("", path);
    EXPECT_EQ(0, cache.GetLastModified(Revision(loose).Get(), Workspace().Get()));
    EXPECT_EQ(0, cache.GetLastModified(nullptr, Workspace().Get()));
    std::string error;
    EXPECT_FALSE(cache.GetCachedFile(false, Revision(loose).Get(), nullptr, error, path));
}

TEST_F(FileCacheManagerTest, AFolderThatCannotBeMadeIsAClearError) {
    StoreObject(RevisionB, "bytes");
    // A file where the workspace's folder should be.
    TTempFolder::Write(CachePath("Main WS"), "in the way");
    TFileCacheManager cache;
    std::string path = "stale";
    EXPECT_FALSE(Fetch(cache, RevisionB, path));
    EXPECT_EQ("", path);
    EXPECT_NE(std::string::npos, LastError.find("Cannot create folder")) << LastError;
    EXPECT_EQ("in the way", TTempFolder::Read(CachePath("Main WS")));
}

TEST_F(FileCacheManagerTest, StoreFileCopiesAnUploadedFileIntoTheCache) {
    TTempFolder local;
    const std::string source = local.File("mine.SymLib");
    TTempFolder::Write(source, "uploaded bytes");
    TFileCacheManager cache;
    cache.StoreFile(Revision(RevisionB).Get(), source, 41000);
    const std::string path = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    EXPECT_EQ("uploaded bytes", TTempFolder::Read(path));
    EXPECT_EQ("uploaded bytes", TTempFolder::Read(source));
    const TFileCacheRecord* record = cache.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(41000, record->LastModifiedLocal);
    EXPECT_EQ(41000, record->LastDownloadLocal);
    EXPECT_EQ(path, record->FilePath);
    // The cache's own file is recorded in place.
    cache.StoreFile(Revision(RevisionB).Get(), path, 41001);
    EXPECT_EQ(41001, cache.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB)->LastModifiedLocal);
    // A missing file records nothing.
    cache.StoreFile(Revision(Working).Get(), local.File("missing"), 41002);
    EXPECT_EQ(nullptr, cache.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(Working));
}

// Another host stores a newer version of the revision and records it while an upload's version is
// being put into the cache (at the upload's first flush of a file): the record keeps the newer one,
// whether the uploaded file is the cached file itself or lies elsewhere.
TEST_F(FileCacheManagerTest, AnUploadNeverRecordsItsVersionOverANewerOneAnotherHostRecordedMeanwhile) {
    const struct {
        const char* Name;
        bool FromTheCachedFile;
    } rows[] = {
        {"TheUploadedFileIsTheCachedFile", true},
        {"TheUploadedFileLiesElsewhere", false},
    };
    const std::string path = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    const std::string elsewhere = CachePath("Main WS/Parts/Opamps/" + RevisionB + "/LM358 [B].SymLib");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FreeFileCacheManager();
        std::filesystem::remove_all(GetFileCacheFolder());
        TTempFolder local;
        const std::string first = local.File("first.SymLib");
        TTempFolder::Write(first, "version 1");
        TFileCacheManager cache;
        cache.StoreFile(Revision(RevisionB).Get(), first, 41000);
        ASSERT_EQ("version 1", TTempFolder::Read(path));
        const std::string source = row.FromTheCachedFile ? path : local.File("mine.SymLib");
        TTempFolder::Write(source, "version 2");
        bool recorded = false;
        std::string why;
        const bool ran = test::RunAnsweringCalls(
            {__NR_fsync, __NR_fdatasync}, [&] { cache.StoreFile(Revision(RevisionB).Get(), source, 41002); },
            [&](const seccomp_notif& asked) {
                struct stat st {};
                if (!recorded && ::fstat(int(asked.data.args[0]), &st) == 0 && S_ISREG(st.st_mode)) {
                    recorded = true;
                    // The other host's copy of version 3, in a place of its own.
                    std::filesystem::create_directories(ExtractFileDir(elsewhere));
                    TTempFolder::Write(elsewhere, "version 3");
                    const timespec time = CopyTime(41003);
                    const timespec times[2] = {time, time};
                    EXPECT_EQ(0, ::utimensat(AT_FDCWD, elsewhere.c_str(), times, 0));
                    TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->RecordFile(RevisionB, elsewhere, 41003);
                }
                return 0;
            },
            why);
        if (!ran) GTEST_SKIP() << why;
        EXPECT_TRUE(recorded);
        auto fresh = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
        EXPECT_EQ(41003, fresh->GetLastModified(RevisionB));
        const TFileCacheRecord* record = fresh->FindRecord(RevisionB);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(elsewhere, record->FilePath);
        EXPECT_EQ("version 3", TTempFolder::Read(record->FilePath));
    }
    FreeFileCacheManager();
}

// While saves are held (the transactions engine handling an answer) no box opens: the lock that
// cannot be had is said once, when the hold ends.
TEST_F(FileCacheManagerTest, ALockThatCannotBeHadWhileSavesAreHeldIsSaidOnceWhenTheHoldEnds) {
    const struct {
        const char* Name;
        bool FolderAtTheLockFilesName;
        bool LocksRefused;  // the file system refuses every lock (flock answers ENOLCK)
        int Reason;
    } rows[] = {
        {"AFolderAtTheLockFilesName", true, false, EISDIR},
        {"AFileSystemThatRefusesLocks", false, true, ENOLCK},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FreeFileCacheManager();
        User.Shown.clear();
        const std::string lockFile = IndexFile() + ".lock";
        ASSERT_TRUE(ForceDirectories(ExtractFileDir(lockFile)));
        if (row.FolderAtTheLockFilesName) {
            ASSERT_TRUE(ForceDirectories(lockFile));
        }
        const std::string cached = CachePath("Main WS/a.pdf");
        std::filesystem::create_directories(ExtractFileDir(cached));
        TTempFolder::Write(cached, "cached");
        size_t shownWhileHeld = 0;
        const auto held = [&] {
            TFileCacheSaveHold hold;
            GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->RecordFile("{R1}", cached, 41000);
            GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->ForgetCopy("{R1}");
            shownWhileHeld = User.Shown.size();
        };
        if (row.LocksRefused) {
            std::string why;
            if (!test::RunWithRefusedCalls({__NR_flock}, ENOLCK, held, why)) GTEST_SKIP() << why;
        } else {
            held();
        }
        EXPECT_EQ(0u, shownWhileHeld);
        ASSERT_EQ(1u, User.Shown.size());
        EXPECT_NE(std::string::npos, User.Shown[0].Message.find("\"" + lockFile + "\"")) << User.Shown[0].Message;
        EXPECT_NE(std::string::npos, User.Shown[0].Message.find(std::strerror(row.Reason))) << User.Shown[0].Message;
        // What was held is written.
        EXPECT_EQ(1, TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->Count());
        FreeFileCacheManager();
        std::filesystem::remove_all(lockFile);
        std::filesystem::remove(IndexFile());
    }
}

// The descriptors of this process open on File after its last name went.
int OpenDescriptorsOfRemoved(const std::string& File) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path(), ec).string() == File + " (deleted)") ++count;
    }
    return count;
}

// A newer upload replaces the cached file whole: a reader of the old one (an editor of the
// host) keeps reading it whole, the new bytes are in place, nothing is left beside them, and
// the manager holds no descriptor of the old file.
TEST_P(FileCacheOnFileSystemTest, AStoreOverACachedFileReplacesItWhole) {
    std::string why;
    const bool ran = test::RunOnFileSystem(GetParam(), [&] {
        TTempFolder local;
        const std::string first = local.File("first.SymLib"), second = local.File("second.SymLib");
        TTempFolder::Write(first, "first upload");
        TTempFolder::Write(second, "the second, longer upload");
        const std::string path = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
        {
            TFileCacheManager cache;
            cache.StoreFile(Revision(RevisionB).Get(), first, 41000);
            std::ifstream reader(path, std::ios::binary);
            ASSERT_TRUE(reader.is_open());
            cache.StoreFile(Revision(RevisionB).Get(), second, 41001);
            EXPECT_EQ("the second, longer upload", TTempFolder::Read(path));
            EXPECT_EQ("first upload", std::string(std::istreambuf_iterator<char>(reader), {}));
            EXPECT_FALSE(FileExists(path + ".partial"));
            EXPECT_EQ(41001, cache.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB)->LastModifiedLocal);
        }
        EXPECT_EQ(0, OpenDescriptorsOfRemoved(path));
    }, why);
    if (!ran) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FileCacheOnFileSystemTest,
                         ::testing::Values(test::TFileSystem::Local, test::TFileSystem::NoRenameFlags,
                                           test::TFileSystem::NoHardLinks, test::TFileSystem::NeitherOne),
                         [](const auto& info) { return std::string(test::FileSystemName(info.param)); });

// The part files this process has in Folder (its copies on their way into the cache).
std::vector<std::string> OwnPartFiles(const std::string& Folder) {
    // The part names this process makes: the pattern without its random end.
    std::string own = PartNamePattern("");
    own.resize(own.size() - std::string("XXXXXX").size());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        if (entry.path().filename().string().rfind(own, 0) == 0) names.push_back(entry.path().filename().string());
    return names;
}

// A PID that ran once and has ended.
using test::EndedProcess;

bool IsRegularFile(const std::string& Path) {
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(Path));
}

bool LinksTo(const std::string& Path, const std::string& Target) {
    std::error_code ec;
    return std::filesystem::read_symlink(Path, ec) == Target && !ec;
}

// What someone may have put where the cache's copy goes: each points, where it can, at a file of
// its own elsewhere (Victim), which must stay as it was.
struct TPlantedKind {
    const char* Name;
    void (*Plant)(const std::string& Path, const std::string& Victim);
    bool (*Kept)(const std::string& Path, const std::string& Victim);
};

const TPlantedKind PlantedKinds[] = {
    {"LinkToAFile",
     [](const std::string& Path, const std::string& Victim) {
         TTempFolder::Write(Victim, "someone else's");
         std::filesystem::create_symlink(Victim, Path);
     },
     [](const std::string& Path, const std::string& Victim) {
         return (Path.empty() || LinksTo(Path, Victim)) && IsRegularFile(Victim) &&
                TTempFolder::Read(Victim) == "someone else's";
     }},
    {"DanglingLink", [](const std::string& Path, const std::string& Victim) { std::filesystem::create_symlink(Victim, Path); },
     [](const std::string& Path, const std::string& Victim) {
         return (Path.empty() || LinksTo(Path, Victim)) &&
                !std::filesystem::exists(std::filesystem::symlink_status(Victim));
     }},
    {"Fifo", [](const std::string& Path, const std::string&) { ASSERT_EQ(0, ::mkfifo(Path.c_str(), 0600)); },
     [](const std::string& Path, const std::string&) {
         return Path.empty() || std::filesystem::is_fifo(std::filesystem::symlink_status(Path));
     }},
    {"FolderHoldingAFile",
     [](const std::string& Path, const std::string&) {
         std::filesystem::create_directories(Path);
         TTempFolder::Write(Path + "/inside", "kept");
     },
     [](const std::string& Path, const std::string&) {
         return Path.empty() || (std::filesystem::is_directory(std::filesystem::symlink_status(Path)) &&
                                 TTempFolder::Read(Path + "/inside") == "kept");
     }},
};

void PrintTo(const TPlantedKind& Kind, std::ostream* Out) { *Out << Kind.Name; }

class FileCacheStorePlanted : public FileCacheManagerTest, public ::testing::WithParamInterface<TPlantedKind> {};

// Planted beside one revision's cached file at the names a copy took or may take (the old
// "<file>.partial", a part file name of an ended process), and at another revision's cached file
// itself: nothing is written through, followed or removed, and each cached file is a regular file
// holding the upload; what stands at a revision's own path when no record of it knows it is left,
// and that revision's file takes a place of its own under the same name.
TEST_P(FileCacheStorePlanted, NothingAtTheCopysNamesIsWrittenThroughOrRemoved) {
    const TPlantedKind& kind = GetParam();
    TTempFolder local;
    const std::string source = local.File("mine.SymLib");
    TTempFolder::Write(source, "uploaded bytes");
    const std::string cached = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    const std::string working = CachePath("Main WS/Parts/Opamps/LM358.SymLib");
    const std::string folder = ExtractFilePath(cached);
    ASSERT_TRUE(ForceDirectories(folder));
    const std::string partial = cached + ".partial";
    const std::string stale = folder + PartFilePrefix + std::to_string(EndedProcess()) + ".Ab12Cd";
    kind.Plant(partial, local.File("victim-of-partial"));
    kind.Plant(stale, local.File("victim-of-stale"));
    kind.Plant(working, local.File("victim-of-working"));
    if (HasFatalFailure()) return;

    TFileCacheManager cache;
    testing::internal::CaptureStderr();
    cache.StoreFile(Revision(RevisionB).Get(), source, 41000);
    cache.StoreFile(Revision(Working).Get(), source, 41001);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(IsRegularFile(cached));
    EXPECT_EQ("uploaded bytes", TTempFolder::Read(cached));
    EXPECT_TRUE(kind.Kept(partial, local.File("victim-of-partial")));
    EXPECT_TRUE(kind.Kept(stale, local.File("victim-of-stale")));
    TWorkspaceFileCacheRecords* records = cache.GetWorkspaceRecords(WorkspaceGUID);
    ASSERT_NE(nullptr, records->FindRecord(RevisionB));
    EXPECT_EQ(41000, records->FindRecord(RevisionB)->LastModifiedLocal);
    EXPECT_TRUE(kind.Kept(working, local.File("victim-of-working")));
    const TFileCacheRecord* own = records->FindRecord(Working);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(folder + Working + "/LM358.SymLib", own->FilePath);
    EXPECT_TRUE(IsRegularFile(own->FilePath));
    EXPECT_EQ("uploaded bytes", TTempFolder::Read(own->FilePath));
    EXPECT_EQ(41001, own->LastModifiedLocal);
    EXPECT_EQ("", said);
    EXPECT_EQ(std::vector<std::string>{}, OwnPartFiles(folder));
    EXPECT_EQ(std::vector<std::string>{}, OwnPartFiles(ExtractFilePath(own->FilePath)));
}

INSTANTIATE_TEST_SUITE_P(Planted, FileCacheStorePlanted, ::testing::ValuesIn(PlantedKinds),
                         [](const auto& info) { return std::string(info.param.Name); });

// Ways a copy into the cache fails after the upload: it keeps the cached file but its record no
// longer calls it current (the store holds the newer version), leaves no part file and names the
// reason on standard error.
struct TFailedStore {
    const char* Name;
    // Makes the source that will not copy; true when the store runs under a file size limit.
    void (*Make)(const std::string& Source);
    bool Limited;
    const char* Reason;
};

const TFailedStore FailedStores[] = {
    // No file to copy, and no writer to wait for.
    {"SourceIsAFifo", [](const std::string& Source) { ASSERT_EQ(0, ::mkfifo(Source.c_str(), 0600)); }, false,
     "\". It is a FIFO, not a file."},
    // A full disk, as far as the copy sees it: the write stops half-way.
    {"WriteStopsHalfWay", [](const std::string& Source) { TTempFolder::Write(Source, std::string(256 * 1024, 'n')); }, true,
     "File too large"},
};

void PrintTo(const TFailedStore& Failure, std::ostream* Out) { *Out << Failure.Name; }

class FileCacheStoreFails : public FileCacheManagerTest, public ::testing::WithParamInterface<TFailedStore> {};

TEST_P(FileCacheStoreFails, KeepsTheCachedFileCallsItCurrentNoMoreAndSaysWhy) {
    TTempFolder local;
    const std::string first = local.File("first.SymLib"), second = local.File("second.SymLib");
    TTempFolder::Write(first, "first upload");
    GetParam().Make(second);
    if (HasFatalFailure()) return;
    const std::string path = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    TFileCacheManager cache;
    cache.StoreFile(Revision(RevisionB).Get(), first, 41000);
    ASSERT_EQ("first upload", TTempFolder::Read(path));

    rlimit before {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    testing::internal::CaptureStderr();
    if (GetParam().Limited) {
        // Past 64 KB a write fails (EFBIG) instead of raising SIGXFSZ.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        limited.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    cache.StoreFile(Revision(RevisionB).Get(), second, 41001);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, SIG_DFL);
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(IsRegularFile(path));
    EXPECT_EQ("first upload", TTempFolder::Read(path));
    // The record keeps the revision's place but calls no file there current, here and in the index file.
    EXPECT_TRUE(cache.GetWorkspaceRecords(WorkspaceGUID)->NeedsDownload(RevisionB, path));
    ASSERT_NE(nullptr, TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->FindRecord(RevisionB));
    EXPECT_EQ(path, TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->FindRecord(RevisionB)->FilePath);
    EXPECT_TRUE(TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->NeedsDownload(RevisionB, path));
    EXPECT_EQ(0u, said.rfind("Velmora: the uploaded file was not put into the file cache: ", 0)) << said;
    EXPECT_NE(std::string::npos, said.find(GetParam().Reason)) << said;
    EXPECT_EQ(std::vector<std::string>{}, OwnPartFiles(ExtractFilePath(path)));
}

INSTANTIATE_TEST_SUITE_P(Failures, FileCacheStoreFails, ::testing::ValuesIn(FailedStores),
                         [](const auto& info) { return std::string(info.param.Name); });

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& Folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A copy put at its place in a folder whose flush fails (a disk gone bad) is a failed write, with
// the reason, for every way a copy reaches the cache: the index does not call it current, for this
// host or the next, and the next request downloads it again over it as the cache's own copy.
TEST_F(FileCacheManagerTest, ACopyWhoseFolderCannotBeFlushedIsAFailedWriteAndNotCurrent) {
    const std::string path = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    TTempFolder local;
    const std::string source = local.File("mine.SymLib");
    TTempFolder::Write(source, "uploaded bytes");
    const struct {
        const char* Name;
        // Puts the copy at its place; what it said.
        std::function<std::string(TFileCacheManager& Cache)> Put;
    } rows[] = {
        {"ADownload", [&](TFileCacheManager& Cache) {
             std::string got;
             EXPECT_FALSE(Fetch(Cache, RevisionB, got));
             EXPECT_EQ("", got);
             return LastError;
         }},
        {"AStoreAfterAnUpload", [&](TFileCacheManager& Cache) {
             testing::internal::CaptureStderr();
             Cache.StoreFile(Revision(RevisionB).Get(), source, 41000);
             return testing::internal::GetCapturedStderr();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        StoreObject(RevisionB, "stored bytes");
        TFileCacheManager cache;
        std::string said, why;
        if (!test::RunWithFailingFolderFlushes([&] { said = row.Put(cache); }, why)) GTEST_SKIP() << why;
        EXPECT_NE(std::string::npos, said.find("\"" + ExcludeTrailingPathDelimiter(ExtractFilePath(path)) + "\"")) << said;
        EXPECT_NE(std::string::npos, said.find(std::strerror(EIO))) << said;
        EXPECT_TRUE(cache.GetWorkspaceRecords(WorkspaceGUID)->NeedsDownload(RevisionB, path));
        EXPECT_TRUE(TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->NeedsDownload(RevisionB, path));

        // On a good disk the next request downloads over it, with nothing kept aside.
        const size_t gets = Requests("GET");
        std::string got;
        ASSERT_TRUE(Fetch(cache, RevisionB, got)) << LastError;
        EXPECT_EQ(path, got);
        EXPECT_EQ("stored bytes", TTempFolder::Read(path));
        EXPECT_EQ(gets + 1, Requests("GET"));
        EXPECT_EQ((std::vector<std::string>{"LM358 [B].SymLib"}), NamesIn(ExtractFilePath(path)));
        std::filesystem::remove_all(GetFileCacheFolder());
    }
}

// A store killed half-way leaves its part file; the next store in that folder removes it, and
// leaves what is not such a leftover: a running process's part file, someone's "<file>.partial".
TEST_F(FileCacheManagerTest, TheNextStoreRemovesTheCopyAKilledStoreLeftAndNothingElse) {
    TTempFolder local;
    const std::string source = local.File("mine.SymLib");
    TTempFolder::Write(source, "uploaded bytes");
    const std::string path = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    const std::string folder = ExtractFilePath(path);
    ASSERT_TRUE(ForceDirectories(folder));
    const std::string killed = std::string(PartFilePrefix) + std::to_string(EndedProcess()) + ".Ab12Cd";
    const std::string running = std::string(PartFilePrefix) + std::to_string(getppid()) + ".Ab12Cd";
    TTempFolder::Write(folder + killed, "half a copy");
    TTempFolder::Write(folder + running, "a copy under way");
    TTempFolder::Write(path + ".partial", "the user's own notes");
    TFileCacheManager cache;
    cache.StoreFile(Revision(RevisionB).Get(), source, 41000);
    EXPECT_EQ("uploaded bytes", TTempFolder::Read(path));
    EXPECT_FALSE(std::filesystem::exists(folder + killed));
    EXPECT_EQ("a copy under way", TTempFolder::Read(folder + running));
    EXPECT_EQ("the user's own notes", TTempFolder::Read(path + ".partial"));
    EXPECT_EQ(std::vector<std::string>{}, OwnPartFiles(folder));
}

// The copy is written by the thread that stores the file (the user-interface thread, after the
// upload), no other.
TEST_F(FileCacheManagerTest, TheCopyIsWrittenByTheStoringThreadAlone) {
    TTempFolder local;
    const std::string source = local.File("mine.SymLib");
    const int64_t size = 1024 * 1024;
    TTempFolder::Write(source, std::string(size_t(size), 'm'));
    TFileCacheManager cache;
    const int64_t thread = test::WrittenBytes("/proc/thread-self/io"), process = test::WrittenBytes("/proc/self/io");
    ASSERT_GE(thread, 0);
    cache.StoreFile(Revision(RevisionB).Get(), source, 41000);
    const int64_t byThread = test::WrittenBytes("/proc/thread-self/io") - thread;
    const int64_t byOthers = test::WrittenBytes("/proc/self/io") - process - byThread;
    EXPECT_EQ(std::string(size_t(size), 'm'), TTempFolder::Read(CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib")));
    EXPECT_GE(byThread, size);
    EXPECT_LT(byOthers, size);
}

// Held, the lists wait with their index files until the last hold ends; a list first read
// during the hold waits too.
TEST_F(FileCacheManagerTest, HeldSavesAreWrittenOnceWhenTheLastHoldEnds) {
    TTempFolder local;
    const std::string source = local.File("mine.SymLib");
    TTempFolder::Write(source, "uploaded bytes");
    auto written = [&](const std::string& Workspace, const std::string& RevisionGUID) {
        return TWorkspaceFileCacheRecords::Create(Workspace)->FindRecord(RevisionGUID) != nullptr;
    };
    TFileCacheManager cache;
    cache.HoldSaves();
    cache.HoldSaves();
    cache.StoreFile(Revision(RevisionB).Get(), source, 41000);
    cache.StoreFile(Revision(Working).Get(), source, 41001);
    cache.GetWorkspaceRecords("W2")->SetLastModified("{R2}", 40000);
    cache.GetWorkspaceRecords("W2")->Save();
    // The records are there for the process meanwhile.
    EXPECT_NE(nullptr, cache.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(Working));
    EXPECT_FALSE(written(WorkspaceGUID, RevisionB));
    cache.ReleaseSaves();
    EXPECT_FALSE(written(WorkspaceGUID, RevisionB));
    EXPECT_FALSE(written("W2", "{R2}"));
    cache.ReleaseSaves();
    EXPECT_TRUE(written(WorkspaceGUID, RevisionB));
    EXPECT_TRUE(written(WorkspaceGUID, Working));
    EXPECT_TRUE(written("W2", "{R2}"));
    // Not held any more: each change is written at once again, and a release too many is nothing.
    cache.ReleaseSaves();
    cache.StoreFile(Revision(RevisionB).Get(), source, 41002);
    EXPECT_EQ(41002, TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->GetLastModified(RevisionB));
}

// Whether the call, stopped on its way, names Path in its argument Slot. The threads share their
// memory, so the call's names can be read.
bool CallNames(const seccomp_notif& Asked, int Slot, const std::string& Path) {
    const char* named = reinterpret_cast<const char*>(Asked.data.args[Slot]);
    return named && Path == named;
}

// Whether the call links Old under the name New.
bool Links(const seccomp_notif& Asked, const std::string& Old, const std::string& New) {
    if (Asked.data.nr == __NR_link) return CallNames(Asked, 0, Old) && CallNames(Asked, 1, New);
    return Asked.data.nr == __NR_linkat && CallNames(Asked, 1, Old) && CallNames(Asked, 3, New);
}

// Whether the call unlinks Path.
bool Unlinks(const seccomp_notif& Asked, const std::string& Path) {
    if (Asked.data.nr == __NR_unlink) return CallNames(Asked, 0, Path);
    return Asked.data.nr == __NR_unlinkat && CallNames(Asked, 1, Path);
}

// The file a name leads to (device and inode) and its bytes, to see that it stayed as it was.
struct TFileAtName {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Bytes;
    bool operator==(const TFileAtName& Other) const {
        return Device == Other.Device && Inode == Other.Inode && Bytes == Other.Bytes;
    }
};

TFileAtName FileAtName(const std::string& Path) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, TTempFolder::Read(Path)};
}

void PrintTo(const TFileAtName& File, std::ostream* Out) {
    *Out << "inode " << File.Inode << " holding \"" << File.Bytes << "\"";
}

// The names in Folder that say a file was kept aside, sorted.
std::vector<std::string> KeptNamesIn(const std::string& Folder) {
    std::vector<std::string> kept;
    for (const std::string& name : NamesIn(Folder))
        if (name.find(" (not uploaded") != std::string::npos) kept.push_back(name);
    return kept;
}

// A move by link and unlink (a file system that refuses RENAME_NOREPLACE takes it so) whose host
// ended between the two steps leaves one file under two names; the next host finishes the move.
// Each row leaves that state by hand, or by a host killed at that moment, or leaves a file beside
// it that only looks like it, which stays as it is.
class FileCacheCutShortMoveTest : public FileCacheManagerTest,
                                  public ::testing::WithParamInterface<test::TFileSystem> {
protected:
    static constexpr const char* Stored = "the stored version";
    static constexpr const char* Newer = "a newer version another host stored";
    static constexpr const char* Edits = "the person's edits, never uploaded";

    // Fetches revision B in a host of its own, on the file system of the calling thread, killed at its
    // unlink of Old once it linked Old as New. Why says so when the system cannot stop the calls.
    void KilledBetweenLinkAndUnlink(const std::string& Old, const std::string& New, std::string& Why) {
        const auto fetch = [&] {
            TFileCacheManager host;
            std::string path;
            Fetch(host, RevisionB, path);
        };
        constexpr int Refused = 77;
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            bool linked = false;
            std::string why;
            const bool ran = test::RunAnsweringCalls(
                {__NR_link, __NR_linkat, __NR_unlink, __NR_unlinkat}, fetch,
                [&](const seccomp_notif& Asked) {
                    if (Links(Asked, Old, New)) linked = true;
                    if (linked && Unlinks(Asked, Old)) ::kill(::getpid(), SIGKILL);
                    return 0;
                },
                why);
            _exit(ran ? 0 : Refused);
        }
        int status = 0;
        EXPECT_EQ(child, waitpid(child, &status, 0));
        if (WIFEXITED(status) && WEXITSTATUS(status) == Refused) {
            Why = "the system refuses a seccomp listener";
            return;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the host went on: " << status;
    }
    // What this host showed the person.
    std::vector<std::string> Told() const {
        std::vector<std::string> told;
        for (const auto& shown : User.Shown) told.push_back(shown.Message);
        return told;
    }
};

// The person's edits at the place were being kept aside, for a newer version to take the place,
// when the host ended: the next host that fetches the version finishes the keeping under the name
// it had, tells the person of that name once, and makes no second kept file of the same bytes.
TEST_P(FileCacheCutShortMoveTest, AKeepAsideCutShortIsFinishedAndToldOnce) {
    const std::string place = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    const std::string folder = ExtractFileDir(place);
    const std::string kept = CachePath("Main WS/Parts/Opamps/LM358 [B] (not uploaded).SymLib");
    const std::string second = CachePath("Main WS/Parts/Opamps/LM358 [B] (not uploaded 2).SymLib");
    // The kept name of another place in the folder: the working revision's.
    const std::string another = CachePath("Main WS/Parts/Opamps/LM358 (not uploaded).SymLib");
    const struct {
        const char* Name;
        bool Killed;  // left by a host killed at that moment: not on a local disk, whose exclusive
                      // rename has no moment between two names
        std::function<void(std::string& Why)> Leave;
        std::string LinkedAs;                // the second name of the edits it leaves, if any
        std::string KeptAs;                  // where the edits are then kept
        std::vector<std::string> Untouched;  // names whose file stays as it was
    } rows[] = {
        {"LinkedByHand", false, [&](std::string&) { ASSERT_EQ(0, ::link(place.c_str(), kept.c_str())); }, kept, kept,
         {}},
        {"KilledBetweenLinkAndUnlink", true,
         [&](std::string& Why) { KilledBetweenLinkAndUnlink(place, kept, Why); },
         kept, kept, {}},
        // Not another name of the edits: the edits go under the next free name.
        {"AKeptFileOfOtherBytes", false, [&](std::string&) { TTempFolder::Write(kept, "kept before, other bytes"); },
         "", second, {kept}},
        {"ASingleNameCopyOfTheEditsAtTheKeptName", false, [&](std::string&) { TTempFolder::Write(kept, Edits); },
         "", second, {kept}},
        {"ASecondNameOfTheEditsAtAnotherPlacesKeptName", false,
         [&](std::string&) { ASSERT_EQ(0, ::link(place.c_str(), another.c_str())); }, another, kept, {another}},
    };
    for (const auto& row : rows) {
        if (row.Killed && GetParam() == test::TFileSystem::Local) continue;
        SCOPED_TRACE(row.Name);
        std::filesystem::remove_all(GetFileCacheFolder());
        StoreObject(RevisionB, Stored);
        std::string path;
        {
            TFileCacheManager cache;
            ASSERT_TRUE(Fetch(cache, RevisionB, path)) << LastError;
            ASSERT_EQ(place, path);
        }
        TTempFolder::Write(place, Edits);
        // The store holds a newer version, which the record learned: the place's file is not current.
        StoreObject(RevisionB, Newer);
        TFileCacheManager().GetWorkspaceRecords(WorkspaceGUID)->ForgetCopy(RevisionB);
        std::map<std::string, TFileAtName> untouched;
        std::string why, got;
        size_t toldAtFirst = 0;
        User.Shown.clear();
        const bool ran = test::RunOnFileSystem(GetParam(), [&] {
            row.Leave(why);
            if (HasFatalFailure() || !why.empty()) return;
            if (!row.LinkedAs.empty()) {
                ASSERT_TRUE(std::filesystem::equivalent(place, row.LinkedAs)) << "not two names of one file";
            }
            for (const std::string& name : row.Untouched) untouched[name] = FileAtName(name);
            User.Shown.clear();
            TFileCacheManager next;
            ASSERT_TRUE(Fetch(next, RevisionB, got)) << LastError;
            toldAtFirst = User.Shown.size();
            // Told once: a second request says nothing more.
            std::string again;
            ASSERT_TRUE(Fetch(next, RevisionB, again)) << LastError;
            EXPECT_EQ(got, again);
        }, why);
        if (!ran || !why.empty()) GTEST_SKIP() << why;
        if (HasFatalFailure()) return;
        EXPECT_EQ(place, got);
        EXPECT_EQ(Newer, TTempFolder::Read(place));
        EXPECT_EQ(Edits, TTempFolder::Read(row.KeptAs));
        EXPECT_EQ(1u, toldAtFirst);
        EXPECT_EQ(std::vector<std::string>{KeptAsideNotice(place, row.KeptAs)}, Told());
        std::vector<std::string> keptNames{ExtractFileName(row.KeptAs)};
        for (const std::string& name : row.Untouched) keptNames.push_back(ExtractFileName(name));
        std::sort(keptNames.begin(), keptNames.end());
        EXPECT_EQ(keptNames, KeptNamesIn(folder));
        for (const auto& [name, before] : untouched) EXPECT_EQ(before, FileAtName(name)) << name;
    }
}

// The revision moved to another folder, and its copy was being taken along when the host ended: the
// next host finishes the move to the new place, without a download; a file there that is not a
// second name of the copy is left, and the copy takes a place of its own.
TEST_P(FileCacheCutShortMoveTest, AMoveAlongCutShortIsFinished) {
    const std::string from = CachePath("Main WS/Parts/Opamps/LM358 [B].SymLib");
    const std::string to = CachePath("Main WS/Parts/LM358 [B].SymLib");
    const std::string ownFolder = CachePath("Main WS/Parts/" + RevisionB);
    const std::string own = ownFolder + "/LM358 [B].SymLib";
    const std::string elsewhere = CachePath("Main WS/Parts/LM358 [B] (a copy).SymLib");
    const struct {
        const char* Name;
        bool Killed;
        std::function<void(std::string& Why)> Leave;
        std::string LinkedAs;  // the second name of the copy it leaves, if any
        std::string MovedTo;
        std::vector<std::string> Untouched;
    } rows[] = {
        {"LinkedByHand", false, [&](std::string&) { ASSERT_EQ(0, ::link(from.c_str(), to.c_str())); }, to, to, {}},
        {"KilledBetweenLinkAndUnlink", true,
         [&](std::string& Why) { KilledBetweenLinkAndUnlink(from, to, Why); },
         to, to, {}},
        {"AnotherFileAtTheNewPlace", false, [&](std::string&) { TTempFolder::Write(to, "a file of the person's"); },
         "", own, {to}},
        {"ASingleNameCopyAtTheNewPlace", false, [&](std::string&) { TTempFolder::Write(to, Stored); }, "", own, {to}},
        {"ASecondNameThatIsNoPlaceOfTheRevision", false,
         [&](std::string&) { ASSERT_EQ(0, ::link(from.c_str(), elsewhere.c_str())); }, elsewhere, to, {elsewhere}},
    };
    for (const auto& row : rows) {
        if (row.Killed && GetParam() == test::TFileSystem::Local) continue;
        SCOPED_TRACE(row.Name);
        std::filesystem::remove_all(GetFileCacheFolder());
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetDocumentFolderGUID, Opamps);
        StoreObject(RevisionB, Stored);
        std::string path;
        {
            TFileCacheManager cache;
            ASSERT_TRUE(Fetch(cache, RevisionB, path)) << LastError;
            ASSERT_EQ(from, path);
        }
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetDocumentFolderGUID, Parts);
        ASSERT_TRUE(ForceDirectories(ExtractFileDir(to)));
        std::map<std::string, TFileAtName> untouched;
        std::string why, got;
        size_t gets = 0;
        User.Shown.clear();
        const bool ran = test::RunOnFileSystem(GetParam(), [&] {
            row.Leave(why);
            if (HasFatalFailure() || !why.empty()) return;
            if (!row.LinkedAs.empty()) {
                ASSERT_TRUE(std::filesystem::equivalent(from, row.LinkedAs)) << "not two names of one file";
            }
            for (const std::string& name : row.Untouched) untouched[name] = FileAtName(name);
            gets = Requests("GET");
            TFileCacheManager next;
            ASSERT_TRUE(Fetch(next, RevisionB, got)) << LastError;
        }, why);
        if (!ran || !why.empty()) GTEST_SKIP() << why;
        if (HasFatalFailure()) return;
        EXPECT_EQ(row.MovedTo, got);
        EXPECT_EQ(Stored, TTempFolder::Read(row.MovedTo));
        EXPECT_FALSE(std::filesystem::exists(from));
        EXPECT_EQ(row.MovedTo == own, std::filesystem::exists(ownFolder));
        EXPECT_EQ(gets, Requests("GET"));
        EXPECT_EQ(std::vector<std::string>{}, Told());
        for (const auto& [name, before] : untouched) EXPECT_EQ(before, FileAtName(name)) << name;
        // The index follows the copy, which stays current there.
        auto index = TWorkspaceFileCacheRecords::Create(WorkspaceGUID);
        ASSERT_NE(nullptr, index->FindRecord(RevisionB));
        EXPECT_EQ(row.MovedTo, index->FindRecord(RevisionB)->FilePath);
        EXPECT_FALSE(index->NeedsDownload(RevisionB, row.MovedTo));
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FileCacheCutShortMoveTest,
                         ::testing::Values(test::TFileSystem::Local, test::TFileSystem::NoRenameFlags),
                         [](const auto& info) { return std::string(test::FileSystemName(info.param)); });

// Names from the portal as they come: the path stays inside the cache whatever they hold.
TEST(FileCachePaths, PortalNamesMakeSafePathsInsideTheCache) {
    test::TIsolatedUser user;
    test::TUlbSnapshotBuilder b;
    b.Workspace("W1", "../Main/WS");
    b.Folder("A", "Cyc/le", "B", "", "W1");  // A and B name each other as parent
    b.Folder("B", "..", "A", "", "W1");
    b.Folder("T", "Top", "", "W1", "W1");
    const std::string long300(300, 'n');
    const struct {
        const char* Name;
        std::string Filename;
        const char* Folder;
        std::string Expected;  // under the cache folder
    } cases[] = {
        {"separators", "a/b\\c.pdf", "T", ".._Main_WS/Top/a_b_c.pdf"},
        {"dot dot", "..", "T", ".._Main_WS/Top/__"},
        {"control characters", "a\tb\x01.pdf", "T", ".._Main_WS/Top/a_b_.pdf"},
        {"300 characters", long300 + ".pdf", "T", ".._Main_WS/Top/" + std::string(251, 'n') + ".pdf"},
        {"cyclic folder chain", "c.pdf", "A", ".._Main_WS/__/Cyc_le/c.pdf"},
        {"missing folder", "m.pdf", "gone", ".._Main_WS/m.pdf"},
    };
    TLifeCycleIndexPtr index;
    std::vector<ComPtr<IULB_DocumentRevision>> revisions;
    for (const auto& c : cases) revisions.push_back(b.DocumentRevision(c.Name, "D", c.Filename, "Working", c.Folder, "W1"));
    index = std::make_shared<TLifeCycleIndex>(b.Snapshot());
    TFileCacheManager cache([&] { return index; });
    IULB_Workspace* workspace = index->Find<IULB_Workspace>(u"W1");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        std::string path;
        cache.GetLocalPath(revisions[i].Get(), workspace, path);
        EXPECT_EQ(GetFileCacheFolder() + cases[i].Expected, path);
        EXPECT_TRUE(IsPathInside(GetFileCacheFolder(), path));
        EXPECT_TRUE(DirectoryExists(ExtractFileDir(path)));
    }
}

std::string FinishedUnits;

TEST(FileCacheManagerSingleton, IsFreedAtTheModulesUnloadAndTheNextOneReadsItsListsAfresh) {
    test::TIsolatedUser user;
    TFileCacheManager* manager = GetFileCacheManager();
    EXPECT_EQ(manager, GetFileCacheManager());
    EXPECT_EQ(0, manager->GetWorkspaceRecords("W1")->Count());
    // Another process writes the index meanwhile; the loaded list does not see it.
    {
        auto index = TWorkspaceFileCacheRecords::Create("W1");
        index->SetLastModified("{R1}", 40000);
        index->Save();
    }
    EXPECT_EQ(0, manager->GetWorkspaceRecords("W1")->Count());

    FinishedUnits.clear();
    SetUnitObserver([](const char* event, const char* name) {
        if (std::string(event) == "finish") FinishedUnits += std::string(name) + " ";
    });
    RunUnitStartups();
    RunUnitFinalizations();
    SetUnitObserver(nullptr);
    const size_t cache = FinishedUnits.find("FileCacheManager ");
    ASSERT_NE(std::string::npos, cache) << FinishedUnits;
    // Before the portal-cache client's units let go of their singletons.
    const size_t portal = FinishedUnits.find("Rt_Portal ");
    if (portal != std::string::npos) {
        EXPECT_LT(cache, portal);
    }
    EXPECT_EQ(1, GetFileCacheManager()->GetWorkspaceRecords("W1")->Count());
    FreeFileCacheManager();
}

// A manager freed while its saves are held writes what waited; the hold's end touches no other.
TEST(FileCacheManagerSingleton, FreedWhileHeldItWritesItsListsAndTheHoldsEndIsHarmless) {
    test::TIsolatedUser user;
    {
        TFileCacheSaveHold hold;
        GetFileCacheManager()->GetWorkspaceRecords("W1")->SetLastModified("{R1}", 40000);
        GetFileCacheManager()->GetWorkspaceRecords("W1")->Save();
        EXPECT_EQ(0, TWorkspaceFileCacheRecords::Create("W1")->Count());
        FreeFileCacheManager();
        EXPECT_EQ(1, TWorkspaceFileCacheRecords::Create("W1")->Count());
        // A new manager is not held by the old hold.
        GetFileCacheManager()->GetWorkspaceRecords("W1")->SetLastModified("{R2}", 40001);
        GetFileCacheManager()->GetWorkspaceRecords("W1")->Save();
        EXPECT_EQ(2, TWorkspaceFileCacheRecords::Create("W1")->Count());
    }
    FreeFileCacheManager();
}

}  // namespace
}  // namespace velmora
