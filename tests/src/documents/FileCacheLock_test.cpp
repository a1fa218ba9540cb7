// The index's lock is never held while a box waits for a person, and a host never waits for
// another's hold without a bound: every box the list shows under its lock is shown once the lock
// is let go (a second process holds the box open meanwhile, and another host goes on), and a lock
// another host keeps is waited for a bounded time on the host's clock, said, and gone without.
#include "src/documents/FileCacheRecords.h"

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Clock.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3Files.h"
#include "src/model/LifeCycleManager_Index.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace velmora {
namespace {

using test::TIsolatedUser;
using test::TTempFolder;
using test::TUlbSnapshotBuilder;

constexpr const char* LockedWorkspaceGUID = "W1";

class FileCacheLockTest : public ::testing::Test {
public:
    FileCacheLockTest() {
        Builder.Workspace(LockedWorkspaceGUID, "Main WS");
        Builder.DocumentRevision("R1", "D1", "a.pdf", "A", "", LockedWorkspaceGUID);
        Builder.DocumentRevision("R2", "D2", "b.pdf", "A", "", LockedWorkspaceGUID);
        Builder.DocumentRevision("R9", "D9", "c.pdf", "A", "", LockedWorkspaceGUID);
        Account.KeyPrefix = "ws1";
    }
    // A file in the cache folder, its folders made.
    static std::string CachedFile(const std::string& Relative, const std::string& Bytes = "cached") {
        const std::string path = GetFileCacheFolder() + Relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TTempFolder::Write(path, Bytes);
        return path;
    }
    static TSerializablePtr<TWorkspaceFileCacheRecords> Reloaded() {
        return TWorkspaceFileCacheRecords::Create(LockedWorkspaceGUID);
    }
    static std::string IndexFile() { return Reloaded()->GetIndexFileName(); }

    TIsolatedUser User;
    const TDateTime Day = EncodeDateTime(2009, 6, 1, 14, 5, 9, 30);
    TUlbSnapshotBuilder Builder;
    TAmazonBucket Bucket{"bucket"};
    TAmazonAccount Account;
};

// Reads one line from Fd (without its end); empty when the writer went first.
std::string ReadLine(int Fd) {
    std::string line;
    char c = 0;
    while (::read(Fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// A way host A comes to show a box while it works under the index's lock: what it did before
// (with the disk whole), then the change during which the box opens. FullDisk: every write of A's
// past its first byte fails from then on (its file-size limit), else another host leaves an index
// A cannot read.
struct TBoxWay {
    const char* Name;
    void (*Before)(FileCacheLockTest& T, TWorkspaceFileCacheRecords& A, TCopyState& State);
    bool FullDisk;
    void (*Change)(FileCacheLockTest& T, TWorkspaceFileCacheRecords& A, TCopyState& State);
    const char* Said;  // what the box says after the index file's name
};

void RecordR1(FileCacheLockTest& T, TWorkspaceFileCacheRecords& A, TCopyState&) {
    A.RecordFile("R1", FileCacheLockTest::CachedFile("Main WS/a.pdf"), T.Day);
}

const TBoxWay BoxWays[] = {
    {"RecordFile", [](FileCacheLockTest&, TWorkspaceFileCacheRecords&, TCopyState&) {}, true,
     [](FileCacheLockTest& T, TWorkspaceFileCacheRecords& A, TCopyState&) {
         A.RecordFile("R2", FileCacheLockTest::CachedFile("Main WS/b.pdf"), T.Day);
     },
     "\" could not be written: "},
    {"MovePlace", RecordR1, true,
     [](FileCacheLockTest&, TWorkspaceFileCacheRecords& A, TCopyState&) {
         const std::string moved = FileCacheLockTest::CachedFile("Main WS/Moved/a.pdf");
         A.MovePlace("R1", moved, IdentityOf(moved));
     },
     "\" could not be written: "},
    {"ForgetCopy", RecordR1, true,
     [](FileCacheLockTest&, TWorkspaceFileCacheRecords& A, TCopyState&) { A.ForgetCopy("R1"); },
     "\" could not be written: "},
    {"RestoreCopy",
     [](FileCacheLockTest& T, TWorkspaceFileCacheRecords& A, TCopyState& State) {
         RecordR1(T, A, State);
         std::string error;
         A.MarkStale("R1", error, &State);
     },
     true, [](FileCacheLockTest&, TWorkspaceFileCacheRecords& A, TCopyState& State) { A.RestoreCopy("R1", State); },
     "\" could not be written: "},
    {"Reconcile",
     [](FileCacheLockTest& T, TWorkspaceFileCacheRecords& A, TCopyState& State) {
         RecordR1(T, A, State);
         A.RecordFile("GONE", FileCacheLockTest::CachedFile("Main WS/gone.pdf"), T.Day);
     },
     true,
     [](FileCacheLockTest& T, TWorkspaceFileCacheRecords& A, TCopyState&) {
         TLifeCycleIndex index(T.Builder.Snapshot());
         A.Reconcile(index, T.Bucket, T.Account);
     },
     "\" could not be written: "},
    // The index another host left is read again under the lock, before the change.
    {"AnUnreadableIndexReadUnderTheLock", RecordR1, false,
     [](FileCacheLockTest& T, TWorkspaceFileCacheRecords& A, TCopyState&) {
         A.RecordFile("R2", FileCacheLockTest::CachedFile("Main WS/b.pdf"), T.Day);
     },
     "\" is no readable cache list: "},
};

// Host A's box is held open by its person (a second process); meanwhile the index's lock is free,
// and host B records its copy at once, without waiting or a word. The box was still shown.
TEST_F(FileCacheLockTest, EveryBoxOfTheIndexWaitsUntilItsLockIsLetGoAndAnotherHostGoesOn) {
    for (const TBoxWay& way : BoxWays) {
        SCOPED_TRACE(way.Name);
        std::filesystem::remove_all(GetFileCacheFolder());
        User.Shown.clear();
        int shown[2], closed[2];
        ASSERT_EQ(0, ::pipe(shown));
        ASSERT_EQ(0, ::pipe(closed));
        std::fflush(nullptr);
        const pid_t a = fork();
        ASSERT_GE(a, 0);
        if (a == 0) {
            ::close(shown[0]);
            ::close(closed[1]);
            // The box stays open until the test closes it.
            vcl::HeadlessMessageDialogs().SetObserver(
                [&](const vcl::TMessageDialog& d, TModalResult, vcl::TDialogAnswer) {
                    const std::string line = d.Message + "\n";
                    (void)!::write(shown[1], line.data(), line.size());
                    char c = 0;
                    (void)!::read(closed[0], &c, 1);
                });
            auto list = TWorkspaceFileCacheRecords::Create(LockedWorkspaceGUID);
            TCopyState state;
            way.Before(*this, *list, state);
            if (way.FullDisk) {
                signal(SIGXFSZ, SIG_IGN);
                rlimit full{};
                getrlimit(RLIMIT_FSIZE, &full);
                full.rlim_cur = 1;
                setrlimit(RLIMIT_FSIZE, &full);
            } else {
                TTempFolder::Write(list->GetIndexFileName(), "this is no index");
            }
            way.Change(*this, *list, state);
            _exit(0);
        }
        ::close(shown[1]);
        ::close(closed[0]);
        const std::string box = ReadLine(shown[0]);
        const std::string index = IndexFile();
        EXPECT_EQ(0u, box.find("The file \"" + index + way.Said)) << box;
        // While the box is open, another host may lock the index at once.
        const int probe = ::open((index + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const bool free = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) == 0;
        if (probe >= 0) ::close(probe);
        EXPECT_TRUE(free) << "the lock is held while the box is open";
        if (free) {
            win::TVirtualClockScope clock;
            const uint64_t start = clock.TickCountMs();
            Reloaded()->RecordFile("R9", CachedFile("Main WS/c.pdf"), Day);
            EXPECT_EQ(start, clock.TickCountMs()) << "host B waited";
            EXPECT_TRUE(User.Shown.empty()) << User.Shown[0].Message;
            EXPECT_FALSE(Reloaded()->NeedsDownload("R9", GetFileCacheFolder() + "Main WS/c.pdf"));
        }
        (void)!::write(closed[1], "x", 1);
        ::close(closed[1]);
        ::close(shown[0]);
        int status = 0;
        ASSERT_EQ(a, waitpid(a, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Another host keeps the lock for good (its box open in an older version, or hung): the wait for it
// ends after LockWaitMs of the host's clock, the person is told once, and the changes are written
// as where the lock cannot be had; the next waits of the list are shorter until it has the lock
// again. No wait for the lock is without a bound.
TEST_F(FileCacheLockTest, ALockHeldForGoodIsWaitedForABoundedTimeThenSaidAndTheChangesGoOn) {
    auto list = Reloaded();
    const std::string lockFile = list->GetIndexFileName() + ".lock";
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(lockFile)));
    const int holder = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, ::flock(holder, LOCK_EX));
    const std::string a = CachedFile("Main WS/a.pdf"), b = CachedFile("Main WS/b.pdf");
    win::TVirtualClockScope clock;
    const uint64_t start = clock.TickCountMs();
    bool unbounded = false;
    uint64_t afterFirst = 0;
    std::string why;
    const bool ran = test::RunAnsweringCalls(
        {__NR_flock},
        [&] {
            list->RecordFile("R1", a, Day);
            afterFirst = clock.TickCountMs();
            list->RecordFile("R2", b, Day);
        },
        [&](const seccomp_notif& Asked) {
            std::error_code ec;
            const std::string file =
                std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(Asked.data.args[0]), ec).string();
            // A wait on the index's lock with no bound is refused, so that it cannot stop the test.
            if (file.find(".xml.lock") != std::string::npos && (Asked.data.args[1] & LOCK_NB) == 0 &&
                (Asked.data.args[1] & LOCK_EX) != 0) {
                unbounded = true;
                return -ENOLCK;
            }
            return 0;
        },
        why);
    if (!ran) GTEST_SKIP() << why;
    EXPECT_FALSE(unbounded) << "a wait for the lock without a bound";
    EXPECT_GE(afterFirst - start, uint64_t(TWorkspaceFileCacheRecords::LockWaitMs));
    EXPECT_LT(afterFirst - start, uint64_t(TWorkspaceFileCacheRecords::LockWaitMs) + 1000);
    EXPECT_GE(clock.TickCountMs() - afterFirst, uint64_t(TWorkspaceFileCacheRecords::LockRetryMs));
    EXPECT_LT(clock.TickCountMs() - afterFirst, uint64_t(TWorkspaceFileCacheRecords::LockRetryMs) + 1000);
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("The file cache cannot lock \"" + lockFile +
                  "\": another program has held it for 20 seconds. Until it can, other programs that use the cache "
                  "may undo its changes.",
              User.Shown[0].Message);
    auto disk = Reloaded();
    EXPECT_FALSE(disk->NeedsDownload("R1", a));
    EXPECT_FALSE(disk->NeedsDownload("R2", b));
    // Let go, the lock is had at once, and nothing more is said.
    ::close(holder);
    const uint64_t freed = clock.TickCountMs();
    list->ForgetCopy("R1");
    EXPECT_EQ(freed, clock.TickCountMs());
    EXPECT_EQ(1u, User.Shown.size());
    EXPECT_TRUE(Reloaded()->NeedsDownload("R1", a));
}

}  // namespace
}  // namespace velmora
