// The store file: what survives a restart, files that are no store, and a store shared with
// another process.
#include "tests/support/BuildPaths.h"
#include "tests/portalcache/PortalCacheTesting.h"
#include "portalcache/MakingFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace velmora::test {
namespace {

// Opens, closes, seeds and reopens store files, and checks both what the control answers and what
// is left on disk. Tests start with a seeded store already open at StorePath, and a refused
// OpenStore leaves no store open, so the path then reads as empty. Stored counts records in the
// store itself while the snapshot shows what the cache has read, and the two can differ until a
// refresh. Ended child processes, folder locks and a second connection play the part of others
// that share the folder or the store.
class PortalStoreFile : public TPortalCacheTest {
public:
    int32_t Stored(const std::string& kind) {
        int32_t count = -1;
        EXPECT_EQ(Control->GetStoredCount(WideString(kind).c_bstr(), &count), S_OK) << LastError();
        return count;
    }
    // Gives an empty string when no store is open, which the tests use to tell that an open
    // failed.
    std::string StorePathNow() {
        BSTR path = nullptr;
        EXPECT_EQ(Control->GetStorePath(&path), S_OK);
        return Utf8(path);
    }
};

TEST_F(PortalStoreFile, ANewStoreHoldsTheSeedRecords) {
    // The lifecycle records are counted without a RefreshTypes, since the store holds them whether
    // or not the snapshot has read them.
    EXPECT_EQ(Stored("ULB_LifeCycleStage"), 3);
    EXPECT_EQ(Stored("ULB_LifeCyclePhase"), 8);
    EXPECT_EQ(Stored("ULB_LifeCycleAction"), 14);
    EXPECT_EQ(Stored("ULB_Workspace"), 1);
    EXPECT_EQ(Stored("FIN_ExchangeRate"), 5);
    EXPECT_EQ(Stored("ULB_Category"), 0);
    int32_t added = -1;
    // The store was seeded when it was made, so this is the second seeding and has to recognise
    // the records already there.
    ASSERT_EQ(Control->SeedStore(&added), S_OK);
    EXPECT_EQ(added, 0) << "seeding twice adds nothing";
}

TEST_F(PortalStoreFile, RecordsSurviveAReopenInTheirOrderWithTheirGUIDs) {
    // The names are out of alphabetical order, so a list sorted by name after the reopen would
    // fail.
    auto guids = AddCategories({NewCategory("Zeta").Get(), NewCategory("Alpha").Get(), NewCategory("Mu").Get()});
    ASSERT_EQ(Control->CloseStore(), S_OK);
    EXPECT_EQ(StorePathNow(), "");
    // Flags 0 neither create nor seed: what is read back can only come from the file.
    OpenStore(StorePath, 0);
    auto info = Snapshot();
    int32_t count = 0;
    ASSERT_EQ(info->GetCategoriesCount(&count), S_OK);
    ASSERT_EQ(count, 3);
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IULB_Category> category;
        ASSERT_EQ(info->GetCategoriesItem(i, category.Put()), S_OK);
        EXPECT_EQ(GUIDOf(category.Get()), guids[size_t(i)]);
    }
    EXPECT_EQ(Text(Category(guids[1]).Get(), &IULB_Category::GetCategoryName), "Alpha");
}

// A making killed after it moved its store into place leaves its private folder beside the store,
// empty; one killed before, the files it was making. Opening the store for writing takes away what
// ended makings of it left on this host, as the next making would: never the folder of a maker that
// runs or holds its lock, another host's, or another store's.
TEST_F(PortalStoreFile, OpeningAStoreForWritingTakesAwayWhatEndedMakingsOfItLeft) {
    // The child ends at once and is waited for, which gives the id of a process that no longer
    // exists. Without the wait it would stay a zombie and its id would still be in use.
    const pid_t gone = ::fork();
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string folder = std::filesystem::path(StorePath).parent_path().string();
    const struct {
        const char* What;
        // The stem carries the store, the kind of making and the process id; the six characters
        // added to it keep folders of the same stem apart.
        std::string Folder;
        std::vector<const char*> Files;  // in it
    } left[] = {
        {"an empty making folder, its store moved into place", portalcache::MakingFolderStem(StorePath, "making", gone) + "a1b2c3",
         {}},
        {"a making folder holding its store and log", portalcache::MakingFolderStem(StorePath, "making", gone) + "d4e5f6",
         {"portal.db", "portal.db-wal", "portal.db-shm"}},
        {"a load's empty folder", portalcache::MakingFolderStem(StorePath, "loading", gone) + "g7h8i9", {}},
        // `make run` builds its new store with the samples in a folder of its script's.
        {"a run's folder holding its store and the journal of a write", portalcache::MakingFolderStem(StorePath, "run", gone) + "j1k2l3",
         {"portal.db", "portal.db-journal"}},
        {"a run's empty folder", portalcache::MakingFolderStem(StorePath, "run", gone) + "m4n5o6", {}},
    };
    // The clearing up is part of opening for writing, so the store is closed while the leftovers
    // are laid out and opened again below.
    ASSERT_EQ(Control->CloseStore(), S_OK);
    for (const auto& l : left) {
        std::filesystem::create_directories(l.Folder);
        // The files hold only the word left, so their removal cannot depend on their being real
        // databases.
        for (const char* file : l.Files) TTempFolder::Write(l.Folder + "/" + file, "left");
    }
    // These two carry the ended process's id like the folders to be removed, so nothing but the
    // lock can keep them.
    const std::string locked = portalcache::MakingFolderStem(StorePath, "making", gone) + "locked";
    const std::string runLocked = portalcache::MakingFolderStem(StorePath, "run", gone) + "locked";
    // Each entry has one reason to stay: a maker that runs (this process), a held lock, another
    // host's name, or another store's name. The last two are spelled out because the stem function
    // would fill in this host and this store.
    const std::vector<std::string> staying{
        portalcache::MakingFolderStem(StorePath, "making", ::getpid()) + "living",
        portalcache::MakingFolderStem(StorePath, "run", ::getpid()) + "living",
        locked,
        runLocked,
        folder + "/.portal.db.making-" + std::to_string(gone) + "-another-host-abcdef",
        folder + "/.other.db.making-" + std::to_string(gone) + "-" + portalcache::MakingHost() + "-abcdef",
    };
    for (const std::string& stays : staying) std::filesystem::create_directories(stays);
    // A directory can be locked but not opened for writing, hence O_RDONLY. A flock belongs to the
    // open file description, so it stands in the way of the store's code even within this same
    // process. The descriptor has to stay open until the checks are done, as closing it gives up
    // the lock.
    const int lock = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(0, ::flock(lock, LOCK_EX));
    const int runLock = ::open(runLocked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(runLock, 0);
    ASSERT_EQ(0, ::flock(runLock, LOCK_EX));

    OpenStore(StorePath, 0);
    for (const auto& l : left) {
        SCOPED_TRACE(l.What);
        EXPECT_FALSE(std::filesystem::exists(l.Folder));
    }
    // The locks are still held here, so the locked folders are judged as those of makers at work.
    for (const std::string& stays : staying) EXPECT_TRUE(std::filesystem::is_directory(stays)) << stays;
    ::close(lock);
    ::close(runLock);
    // Clearing away the leftovers must not touch the store that lies beside them.
    EXPECT_EQ(Stored("ULB_Workspace"), 1);
}

// A store's name may be as long as SQLite's files beside it ("-journal", "-wal", "-shm") still
// have names the file system takes: such a store is made (in a making folder whose name holds the store's cut
// short, with a digest), and what an ended making of it left is still known as its own and taken
// away by the next writer.
TEST_F(PortalStoreFile, StoresOfNamesAsLongAsTheirLogsAllowAreMade) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // Grows to 248 bytes. Cutting at 244 below is an even number and so keeps 122 whole
    // characters, which with ".db" make 247 bytes.
    std::string accented;
    while (accented.size() < 247) accented += "\xC3\xA9";  // "é", two bytes each
    // The longest name follows from the limit of 255 bytes for a file name: 247 plus the 8 of
    // "-journal" is exactly 255. The others lie below it, at 234 and 240.
    const struct {
        const char* What;
        std::string Name;
    } names[] = {
        {"234 bytes", std::string(231, 'a') + ".db"},
        {"240 bytes", std::string(237, 'b') + ".db"},
        {"247 bytes, the longest whose journal's name fits", std::string(244, 'c') + ".db"},
        {"247 bytes of two-byte characters", accented.substr(0, 244) + ".db"},
    };
    ASSERT_EQ(Control->CloseStore(), S_OK);
    for (const auto& n : names) {
        SCOPED_TRACE(n.What);
        ASSERT_LE(n.Name.size(), 247u);
        // A folder of its own for each name, so the listing at the end shows only what this store
        // left.
        TTempFolder folder;
        const std::string path = folder.File(n.Name);
        // A failure is recorded and the loop goes on, so one refused name does not hide the
        // results of the others.
        if (Control->OpenStore(WideString(path).c_bstr(), PortalStoreCreate | PortalStoreSeed) != S_OK) {
            ADD_FAILURE() << LastError();
            continue;
        }
        EXPECT_EQ(Stored("ULB_Workspace"), 1);
        ASSERT_EQ(Control->CloseStore(), S_OK);
        // Built by the same stem function the store uses, so the shortened form of a long name has
        // to come out the same again for the leftover to be known.
        const std::string left = portalcache::MakingFolderStem(path, "making", gone) + "abcdef";
        ASSERT_TRUE(std::filesystem::create_directory(left)) << left;
        OpenStore(path, 0);
        EXPECT_EQ(Stored("ULB_Workspace"), 1);
        ASSERT_EQ(Control->CloseStore(), S_OK);
        std::vector<std::string> beside;
        // Making folders have names that start with a dot, so such an entry still here means that
        // a making or the clearing up left something behind.
        for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
            if (e.path().filename().string().starts_with(".")) beside.push_back(e.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{}, beside);
    }
}

// A store whose name leaves no room for the names of SQLite's files beside it ("-journal" adds
// 8 bytes to the 255 a name may have) is refused, saying why, and nothing is made: it was refused
// with SQLite's "unable to open database file" alone.
TEST_F(PortalStoreFile, AStoreNameWithoutRoomForItsLogsIsRefusedSayingWhy) {
    ASSERT_EQ(Control->CloseStore(), S_OK);
    // The lengths sit at the edges: 248 is the first too long for "-journal", 251 still has room
    // for the 4 bytes of "-wal" and 252 has not, 255 fits only by itself, and 256 does not fit at
    // all.
    const size_t lengths[] = {248, 251, 252, 255, 256};
    for (const size_t length : lengths) {
        SCOPED_TRACE(length);
        TTempFolder folder;
        // The ".db" makes up the last 3 bytes, so the whole name has the given length.
        const std::string path = folder.File(std::string(length - 3, 'n') + ".db");
        EXPECT_EQ(Control->OpenStore(WideString(path).c_bstr(), PortalStoreCreate | PortalStoreSeed), E_UNEXPECTED);
        EXPECT_EQ(LastError(), "The portal store \"" + path + "\" cannot be created: its name is " + std::to_string(length) +
                                   " bytes long, and SQLite keeps files beside a store named after it with up to 8 bytes more "
                                   "(\"-journal\"), past the 255 bytes a file name may have there: give the store a name of 247 "
                                   "bytes at most.");
        // Checking the path beforehand gives the same refusal without trying to open anything.
        EXPECT_EQ(Control->CheckNewStorePath(WideString(path).c_bstr()), E_UNEXPECTED);
        EXPECT_NE(LastError().find("its name is " + std::to_string(length) + " bytes long"), std::string::npos) << LastError();
        // Neither the store nor a making folder may have been made before the name was refused.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
}

TEST_F(PortalStoreFile, OpeningAMissingStoreWithoutCreateFails) {
    const std::string missing = Folder.File("missing.db");
    EXPECT_EQ(Control->OpenStore(WideString(missing).c_bstr(), 0), E_UNEXPECTED);
    EXPECT_NE(LastError().find("does not exist"), std::string::npos) << LastError();
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A store was open when the test began; the failed open leaves none open rather than the old
    // one.
    EXPECT_EQ(StorePathNow(), "");
}

TEST_F(PortalStoreFile, ALinkIsRefusedAndWhatItPointsToIsLeftAsItWas) {
    ASSERT_EQ(Control->CloseStore(), S_OK);
    // Read once the store is closed, so the bytes compared at the end are those of a file no
    // connection is writing to.
    const std::string bytes = TTempFolder::Read(StorePath);
    const std::string link = Folder.File("link.db");
    std::filesystem::create_symlink(StorePath, link);
    const std::string dangling = Folder.File("dangling.db");
    // The folder this link points into does not exist either, so a store made through the link
    // would show up as a new folder.
    std::filesystem::create_symlink(Folder.File("elsewhere/none.db"), dangling);
    for (const std::string& path : {link, dangling}) {
        EXPECT_EQ(Control->OpenStore(WideString(path).c_bstr(), PortalStoreCreate | PortalStoreSeed), E_UNEXPECTED);
        EXPECT_NE(LastError().find("is a symbolic link"), std::string::npos) << LastError();
        // Refused for reading too, although the first link leads to a good store.
        EXPECT_EQ(Control->OpenStore(WideString(path).c_bstr(), PortalStoreReadOnly), E_UNEXPECTED);
    }
    EXPECT_EQ(TTempFolder::Read(StorePath), bytes);
    EXPECT_FALSE(std::filesystem::exists(Folder.File("elsewhere")));
}

TEST_F(PortalStoreFile, AnExistingStoreLosesTheRightsOfOthersOnlyOnceItShowedToBeAStore) {
    ASSERT_EQ(Control->CloseStore(), S_OK);
    ASSERT_EQ(::chmod(StorePath.c_str(), 0664), 0);
    EXPECT_EQ(Control->OpenStore(WideString(StorePath).c_bstr(), PortalStoreReadOnly), S_OK) << LastError();
    struct stat st {};
    ASSERT_EQ(::stat(StorePath.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits together with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0664u) << "reading changes nothing";
    OpenStore(StorePath, 0);
    ASSERT_EQ(::stat(StorePath.c_str(), &st), 0);
    // Opening for writing takes 0664 down to 0600, leaving the owner's read and write only.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string foreign = Folder.File("foreign.db");
    // A copy is used, so neither the chmod nor the open can alter the fixture itself.
    TTempFolder::Write(foreign, TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/portalcache/foreign.db"));
    ASSERT_EQ(::chmod(foreign.c_str(), 0644), 0);
    // Opened for writing, the case in which a real store would have lost the rights of others.
    EXPECT_EQ(Control->OpenStore(WideString(foreign).c_bstr(), 0), E_UNEXPECTED);
    ASSERT_EQ(::stat(foreign.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "another program's file keeps its rights";
}

TEST_F(PortalStoreFile, TheStoreRunsInWriteAheadLogMode) {
    // SQLite keeps this file while a connection in that mode is open, so the check needs the store
    // the fixture opened and must come before any close.
    EXPECT_TRUE(std::filesystem::exists(StorePath + "-wal"));
}

// A file that must be refused, and a part of the message that has to say why.
struct TForeignFile {
    const char* Fixture;
    const char* Message;
};

// Adds a parameter to the store fixture, so these tests keep its helpers and its open store.
class PortalStoreForeignFile : public PortalStoreFile, public ::testing::WithParamInterface<TForeignFile> {};

TEST_P(PortalStoreForeignFile, IsRefusedWithAMessageAndLeftAsItWas) {
    const std::string path = Folder.File("copy.db");
    const std::string bytes =
        TTempFolder::Read((velmora::test::SourceDir() + "/tests/fixtures/portalcache/") + GetParam().Fixture);
    // A fixture that could not be read would otherwise be copied as an empty file, and another
    // case would be tested.
    ASSERT_FALSE(bytes.empty());
    TTempFolder::Write(path, bytes);
    // Even with leave to create and seed, a file that already exists and is no store must not be
    // written over.
    EXPECT_EQ(Control->OpenStore(WideString(path).c_bstr(), PortalStoreCreate | PortalStoreSeed), E_UNEXPECTED);
    EXPECT_NE(LastError().find(GetParam().Message), std::string::npos) << LastError();
    EXPECT_NE(LastError().find(path), std::string::npos) << "the message names the file";
    EXPECT_EQ(TTempFolder::Read(path), bytes);
    // A log beside the file would show that it had been opened for writing before it was refused.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(StorePathNow(), "");
    // Starts at 1, so the 0 below has to be written by the call.
    TPortalBoolean ready = 1;
    ASSERT_EQ(ULB->IsCacheReady(&ready), S_OK);
    EXPECT_EQ(ready, 0);
    ComPtr<IULB_ClassInfo> info;
    ASSERT_EQ(ULB->GetClassInfo(info.Put()), S_OK);
    EXPECT_FALSE(info) << "without a store there is no snapshot";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PortalStoreForeignFile,
                         ::testing::Values(TForeignFile{"foreign.db", "another program's database"},
                                           TForeignFile{"newer-schema.db", "newer version (schema 2)"},
                                           TForeignFile{"not-a-database.db", "is not a portal store or is damaged"},
                                           TForeignFile{"damaged.db", "is not a portal store or is damaged"}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names. The ending and the hyphens are therefore cut out:
                             // not-a-database.db becomes notadatabase.
                             std::string name = info.param.Fixture;
                             name = name.substr(0, name.find('.'));
                             std::erase(name, '-');
                             return name;
                         });

TEST_F(PortalStoreFile, AnotherConnectionsWritesReachTheSnapshotWithARefresh) {
    auto category = NewCategory("From elsewhere");
    BSTR added = nullptr;
    // Writes through a second connection, as another process would, so this cache is not told of
    // the record.
    ASSERT_EQ(Hooks->ExternalAdd(WideString("ULB_Category").c_bstr(), category.Get(), &added), S_OK);
    const std::string guid = Utf8(added);
    EXPECT_EQ(Stored("ULB_Category"), 1) << "the store has it";
    EXPECT_FALSE(Category(guid)) << "the snapshot not yet";
    TRecorder recorder;
    ASSERT_EQ(ULB->GetAllCategories(nullptr, TRecorder::Callback<IResult_GetULB_Categories>(), &recorder), S_OK);
    Pump();
    // The fetch answers twice: first with what the snapshot already held, here nothing, then with
    // what reading the store brought, here the one new record.
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Deliveries[0].Lists[0], std::vector<std::string>{});
    EXPECT_EQ(recorder.Deliveries[1].Lists[0], std::vector<std::string>{guid});
    EXPECT_TRUE(Category(guid));
}

TEST_F(PortalStoreFile, ARecordAnotherConnectionAddedEarlierTakesItsPlaceInTheOrder) {
    // The other connection's record is stored first, this connection's after it; the snapshot
    // learns of the first only later and still keeps the store's order.
    BSTR added = nullptr;
    ASSERT_EQ(Hooks->ExternalAdd(WideString("ULB_Category").c_bstr(), NewCategory("First").Get(), &added), S_OK);
    const std::string first = Utf8(added);
    // Adding through this connection does not bring in the other's record, so the snapshot may
    // hold Second before it knows of First.
    auto second = AddCategories({NewCategory("Second").Get()});
    // Flag 0 reads only the changes, so First has to be put in at its place in front of Second.
    // Adding it at the end would give the order reversed.
    ASSERT_EQ(ULB->RefreshTypes(WideString("ULB_Category").c_bstr(), 0), S_OK);
    auto info = Snapshot();
    int32_t count = 0;
    ASSERT_EQ(info->GetCategoriesCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    ComPtr<IULB_Category> item;
    ASSERT_EQ(info->GetCategoriesItem(0, item.Put()), S_OK);
    EXPECT_EQ(GUIDOf(item.Get()), first);
    ASSERT_EQ(info->GetCategoriesItem(1, item.Put()), S_OK);
    EXPECT_EQ(GUIDOf(item.Get()), second[0]);
}

}  // namespace
}  // namespace velmora::test
