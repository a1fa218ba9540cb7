// The velmora-portal command: making a store, seeding it, looking inside it; and a store that
// it changes while another process holds it open.
#include "tests/support/BuildPaths.h"
#include "tests/portalcache/PortalCacheTesting.h"
#include "portalcache/MakingFolder.h"
#include "tests/support/HostRunner.h"
#include "rtl/RT_Scrambler.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HeldProgram.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/RepeatedText.h"
#include "tests/support/RunProgram.h"

#include <sqlite3.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace velmora::test {
namespace {

// Sets environment variables for a scope, putting back what was there.
class TEnvironmentScope {
public:
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        FSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~TEnvironmentScope() {
        for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

class VelmoraPortalCommand : public ::testing::Test {
public:
    VelmoraPortalCommand() {
        Environment.Set("VELMORA_ROOT", Folder.File("home"));
        unsetenv("VELMORA_PORTAL_STORE");
    }
    TProgramRun Run(std::vector<std::string> args, std::string portalStore = {}) {
        TEnvironmentScope scope;
        if (!portalStore.empty()) scope.Set("VELMORA_PORTAL_STORE", portalStore);
        return RunProgram("velmora-portal", args, Output);
    }
    std::vector<std::string> Store(std::vector<std::string> args) {
        args.insert(args.begin(), {"--store", StorePath});
        return args;
    }
    // Run, with the most heap the program held at once: RunProgramCountingHeldMemory.
    TProgramRun RunCountingHeldMemory(std::vector<std::string> args, long& heldKb) {
        return RunProgramCountingHeldMemory("velmora-portal", args, Output, heldKb);
    }
    TTempFolder Folder, Output;
    TEnvironmentScope Environment;
    std::string StorePath = Folder.File("store/portal.db");
};

TEST_F(VelmoraPortalCommand, CreatesASeededStoreOnce) {
    TProgramRun create = Run(Store({"create"}));
    ASSERT_EQ(create.Exit, 0) << create.Err;
    EXPECT_EQ(create.Out, "created " + StorePath + "\n");
    EXPECT_TRUE(std::filesystem::exists(StorePath));
    TProgramRun again = Run(Store({"create"}));
    EXPECT_EQ(again.Exit, 1);
    EXPECT_NE(again.Err.find("exists already"), std::string::npos) << again.Err;
    TProgramRun seed = Run(Store({"seed"}));
    ASSERT_EQ(seed.Exit, 0) << seed.Err;
    EXPECT_EQ(seed.Out, "0 seed records added to " + StorePath + "\n");
}

TEST_F(VelmoraPortalCommand, ListsKindsAndRecordsAndDumpsTypedXML) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    TProgramRun kinds = Run(Store({"list"}));
    ASSERT_EQ(kinds.Exit, 0) << kinds.Err;
    EXPECT_NE(kinds.Out.find("ULB_LifeCyclePhase           8\n"), std::string::npos) << kinds.Out;
    EXPECT_NE(kinds.Out.find("ULB_Category                 0\n"), std::string::npos) << kinds.Out;
    TProgramRun records = Run(Store({"list", "ULB_Workspace"}));
    ASSERT_EQ(records.Exit, 0) << records.Err;
    EXPECT_EQ(records.Out, std::string(SeedWorkspaceGUID) + "\tLocal Workspace\n");
    TProgramRun dump = Run(Store({"dump", "PRT_Contact", SeedUserGUID}));
    ASSERT_EQ(dump.Exit, 0) << dump.Err;
    EXPECT_NE(dump.Out.find("<PRT_Contact xsi:type=\"ns1:PRT_Contact\">"), std::string::npos) << dump.Out;
    EXPECT_NE(dump.Out.find("<Email>local.user@velmora.invalid</Email>"), std::string::npos) << dump.Out;
}

TEST_F(VelmoraPortalCommand, UsesTheDefaultStoreWithoutStoreOption) {
    const std::string chosen = Folder.File("chosen.db");
    TProgramRun path = Run({"path"}, chosen);
    ASSERT_EQ(path.Exit, 0) << path.Err;
    EXPECT_EQ(path.Out, chosen + "\n");
    TProgramRun fallback = Run({"path"});
    EXPECT_EQ(fallback.Out, Folder.File("home") + "/.local/share/Velmora/Portal/portal.db\n");
    ASSERT_EQ(Run({"create"}, chosen).Exit, 0);
    EXPECT_TRUE(std::filesystem::exists(chosen));
}

TEST_F(VelmoraPortalCommand, ReportsWhatItCannotDo) {
    TProgramRun mistyped = Run(Store({"lsit"}));
    EXPECT_EQ(mistyped.Exit, 2) << mistyped.Err;
    EXPECT_NE(mistyped.Err.find("unknown command lsit"), std::string::npos) << mistyped.Err;
    TProgramRun missing = Run(Store({"list"}));
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_NE(missing.Err.find("does not exist"), std::string::npos) << missing.Err;
    EXPECT_FALSE(std::filesystem::exists(StorePath)) << "only create makes a store";

    const std::string foreign = Folder.File("foreign.db");
    const std::string bytes = TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/portalcache/foreign.db");
    TTempFolder::Write(foreign, bytes);
    TProgramRun refused = Run({"--store", foreign, "seed"});
    EXPECT_EQ(refused.Exit, 1);
    EXPECT_NE(refused.Err.find("another program's database"), std::string::npos) << refused.Err;
    EXPECT_EQ(TTempFolder::Read(foreign), bytes);

    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    TProgramRun unknown = Run(Store({"dump", "ULB_Nothing"}));
    EXPECT_EQ(unknown.Exit, 1);
    EXPECT_NE(unknown.Err.find("ULB_Nothing"), std::string::npos);
    for (std::vector<std::string> bad : {std::vector<std::string>{}, {"frobnicate"}, {"dump"}, {"--verbose", "list"}}) {
        TProgramRun usage = Run(Store(bad));
        EXPECT_EQ(usage.Exit, 2) << usage.Err;
        EXPECT_NE(usage.Err.find("usage: velmora-portal"), std::string::npos);
    }
}

// Runs SQL on a store behind the library's back, to damage it.
void Sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Every reader of a store changes nothing in it and leaves nothing beside it: SQLite's log and its
// index, left by a reader, made `check-new` refuse the store's place once the store was moved away.
TEST_F(VelmoraPortalCommand, ReadersChangeNothingInTheStoreAndLeaveNothingBesideIt) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    const std::string before = TTempFolder::Read(StorePath);
    const std::string library = SourceDir() + "/tests/fixtures/designlib/Parts/Parts.DesignLib";
    const struct {
        const char* Program;
        std::vector<std::string> Args;
    } readers[] = {
        {"velmora-portal", Store({"list"})},
        {"velmora-portal", Store({"list", "ULB_Workspace"})},
        {"velmora-portal", Store({"dump", "ULB_Workspace"})},
        {"velmora-portal", Store({"dump", "--show-secrets", "PRT_Contact"})},
        {"velmora-designlib", {"report", "--mode", "1", "--store", StorePath, "--workspace", "Local Workspace", library}},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(std::string(reader.Program) + " " + reader.Args.at(2));
        TProgramRun run = RunProgram(reader.Program, reader.Args, Output);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_TRUE(TTempFolder::Read(StorePath) == before);
        std::vector<std::string> beside;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(StorePath).parent_path()))
            beside.push_back(e.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"portal.db"}, beside);
    }
    // Moved away, the store leaves its place free for a new one.
    std::filesystem::rename(StorePath, Folder.File("moved.db"));
    TProgramRun free = Run(Store({"check-new"}));
    EXPECT_EQ(free.Exit, 0) << free.Err;
}

// A whole store in a folder the program may not write (where SQLite would keep its log) is read by
// every reader as it stands, and refused by every writer, which names the folder: each took it for
// damaged ("unable to open database file", "attempt to write a readonly database"). Nothing
// changes in the store and nothing is made beside it.
TEST_F(VelmoraPortalCommand, AStoreInAFolderThatCannotBeWrittenIsReadAndWritesAreRefusedNamingTheFolder) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    const std::string folder = std::filesystem::path(StorePath).parent_path().string();
    const std::string before = TTempFolder::Read(StorePath);
    const std::string library = SourceDir() + "/tests/fixtures/designlib/Parts/Parts.DesignLib";
    const std::string records = Output.File("records.xml");
    TTempFolder::Write(records, "<PortalStore>\n  <ULB_Workspace>\n    <GUID>00A10000-0000-4000-8000-000000000001</GUID>\n"
                                "    <WorkspaceName>Alpha</WorkspaceName>\n  </ULB_Workspace>\n</PortalStore>\n");
    TTempFolder::Write(Output.File("keys"), "AccessKeyId=a\nSecretKey=b\n");
    ::chmod(Output.File("keys").c_str(), 0600);
    const std::string script = Output.File("sign-in.script");
    TTempFolder::Write(script, "portal-store " + StorePath + "\nstart\nsign-in\n");
    const std::string refused = "cannot be written: its folder \"" + folder + "\" cannot be written";
    const struct {
        const char* What;
        const char* Program;
        std::vector<std::string> Args;
        std::string Said;  // in its output: what a reader shows, or a writer's refusal
        bool Reads;
    } openers[] = {
        {"list", "velmora-portal", Store({"list"}), "ULB_Workspace                1\n", true},
        {"list of a kind", "velmora-portal", Store({"list", "ULB_Workspace"}),
         std::string(SeedWorkspaceGUID) + "\tLocal Workspace\n", true},
        {"dump", "velmora-portal", Store({"dump", "ULB_Workspace"}), "<WorkspaceName>Local Workspace</WorkspaceName>", true},
        {"a design library's report", "velmora-designlib",
         {"report", "--mode", "1", "--store", StorePath, "--workspace", "Local Workspace", library}, "", true},
        {"create", "velmora-portal", Store({"create"}), "exists already; \"seed\" adds the seed records it lacks", false},
        {"seed", "velmora-portal", Store({"seed"}), refused, false},
        {"set-storage", "velmora-portal",
         Store({"--keys-file", Output.File("keys"), "set-storage", "Local Workspace", "A", "b"}), refused, false},
        {"load", "velmora-portal", Store({"load", records}), refused, false},
        {"the host", "velmora-host", {"--headless", "--script", script}, refused, false},
    };
    for (const auto& opener : openers) {
        SCOPED_TRACE(opener.What);
        TProgramRun run;
        WithFolderReadOnlyForPrograms(folder, [&] { run = RunProgram(opener.Program, opener.Args, Output); });
        if (opener.Reads) {
            EXPECT_EQ(run.Exit, 0) << run.Err;
        } else {
            EXPECT_NE(run.Exit, 0) << run.Out;
        }
        EXPECT_NE((run.Out + run.Err).find(opener.Said), std::string::npos) << run.Out << run.Err;
        EXPECT_EQ(std::string::npos, (run.Out + run.Err).find("damaged")) << run.Out << run.Err;
        EXPECT_TRUE(TTempFolder::Read(StorePath) == before);
        std::vector<std::string> beside;
        for (const auto& e : std::filesystem::directory_iterator(folder)) beside.push_back(e.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"portal.db"}, beside);
    }
}

// A writer killed while its store's write-ahead log held records leaves the log and its index; with
// the index ("-shm") taken away, in a folder the program may not write, SQLite cannot read the log
// (it makes the index beside it first). Every reader names the log, the missing index and what to
// do, where it called the store damaged, and nothing changes there.
TEST_F(VelmoraPortalCommand, AStoreWhoseLogLostItsIndexInAFolderThatCannotBeWrittenIsNamedWithWhatToDo) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    const std::string folder = std::filesystem::path(StorePath).parent_path().string();
    const pid_t writer = ::fork();
    if (writer == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(StorePath.c_str(), &db) != SQLITE_OK) ::_exit(1);
        const int done = sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; CREATE TABLE written(x); INSERT INTO written VALUES(1);",
                                      nullptr, nullptr, nullptr);
        ::_exit(done == SQLITE_OK ? 0 : 1);  // killed as it were: the log stays
    }
    int status = -1;
    ASSERT_EQ(writer, ::waitpid(writer, &status, 0));
    ASSERT_EQ(0, status);
    ASSERT_GT(std::filesystem::file_size(StorePath + "-wal"), 0u);
    std::filesystem::remove(StorePath + "-shm");
    const std::string store = TTempFolder::Read(StorePath), log = TTempFolder::Read(StorePath + "-wal");
    const struct {
        const char* What;
        std::vector<std::string> Args;
    } readers[] = {
        {"list", Store({"list"})},
        {"list of a kind", Store({"list", "ULB_Workspace"})},
        {"dump", Store({"dump", "ULB_Workspace"})},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.What);
        TProgramRun run;
        WithFolderReadOnlyForPrograms(folder, [&] { run = Run(reader.Args); });
        EXPECT_EQ(run.Exit, 1) << run.Out;
        for (const std::string& said :
             {"cannot be read in its folder \"" + folder + "\", which cannot be written",
              "beside it stands its write-ahead log \"" + StorePath + "-wal\", holding records, without the log's index (\"" +
                  StorePath + "-shm\")",
              std::string("Give the folder write permission (a writer then folds the log into the store), or copy the store "
                          "together with its -wal file to a folder that has it.")})
            EXPECT_NE(run.Err.find(said), std::string::npos) << said << "\nin: " << run.Err;
        EXPECT_EQ(std::string::npos, run.Err.find("damaged")) << run.Err;
        EXPECT_TRUE(TTempFolder::Read(StorePath) == store);
        EXPECT_TRUE(TTempFolder::Read(StorePath + "-wal") == log);
        EXPECT_FALSE(std::filesystem::exists(StorePath + "-shm"));
    }
    // A writer, refused, says why the readers cannot read it there either: it said that `list` and
    // `dump` read it where it is.
    const std::string records = Output.File("records.xml");
    TTempFolder::Write(records, "<PortalStore>\n  <ULB_Workspace>\n    <GUID>00A10000-0000-4000-8000-000000000001</GUID>\n"
                                "    <WorkspaceName>Alpha</WorkspaceName>\n  </ULB_Workspace>\n</PortalStore>\n");
    TTempFolder::Write(Output.File("keys"), "AccessKeyId=a\nSecretKey=b\n");
    ::chmod(Output.File("keys").c_str(), 0600);
    const struct {
        const char* What;
        std::vector<std::string> Args;
    } writers[] = {
        {"load", Store({"load", records})},
        {"seed", Store({"seed"})},
        {"set-storage", Store({"--keys-file", Output.File("keys"), "set-storage", "Local Workspace", "A", "b"})},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.What);
        TProgramRun run;
        WithFolderReadOnlyForPrograms(folder, [&] { run = Run(writer.Args); });
        EXPECT_EQ(run.Exit, 1) << run.Out;
        for (const std::string& said :
             {"cannot be written: its folder \"" + folder + "\" cannot be written",
              "Nor can it be read there: beside it stands its write-ahead log \"" + StorePath +
                  "-wal\", holding records, without the log's index (\"" + StorePath + "-shm\")",
              std::string("copy the store together with its -wal file to a folder that has it.")})
            EXPECT_NE(run.Err.find(said), std::string::npos) << said << "\nin: " << run.Err;
        EXPECT_EQ(std::string::npos, run.Err.find("read it where it is")) << run.Err;
        EXPECT_TRUE(TTempFolder::Read(StorePath) == store);
        EXPECT_TRUE(TTempFolder::Read(StorePath + "-wal") == log);
    }
}

// `run-folder PID` makes the folder `make run` builds its new store in, named after the run's
// script (PID) as a making is after its maker, and takes away first what ended runs left: a
// folder of a process that runs stays. A pid of no process is refused, as is one that is none.
TEST_F(VelmoraPortalCommand, RunFolderMakesTheRunsFolderAfterTakingAwayWhatEndedRunsLeft) {
    const std::string folder = std::filesystem::path(StorePath).parent_path().string();
    std::filesystem::create_directories(folder);
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string left = portalcache::MakingFolderStem(StorePath, "run", gone) + "abcdef";
    const std::string living = portalcache::MakingFolderStem(StorePath, "run", ::getpid()) + "ghijkl";
    for (const std::string& made : {left, living}) {
        std::filesystem::create_directories(made);
        TTempFolder::Write(made + "/portal.db", "left");
    }
    const TProgramRun run = Run(Store({"run-folder", std::to_string(::getpid())}));
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const std::string made = run.Out.substr(0, run.Out.find('\n'));
    EXPECT_EQ(0u, made.find(portalcache::MakingFolderStem(StorePath, "run", ::getpid()))) << made;
    EXPECT_EQ(made.size(), portalcache::MakingFolderStem(StorePath, "run", ::getpid()).size() + 6) << made;
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(living + "/portal.db"));
    const struct {
        std::string Pid;
        int Exit;
        const char* Said;
    } refused[] = {
        {std::to_string(gone), 1, "no process "},
        {"0", 2, "run-folder takes a process id, not \"0\""},
        {"12x", 2, "run-folder takes a process id, not \"12x\""},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Pid);
        const TProgramRun bad = Run(Store({"run-folder", r.Pid}));
        EXPECT_EQ(bad.Exit, r.Exit);
        EXPECT_NE(bad.Err.find(r.Said), std::string::npos) << bad.Err;
        EXPECT_EQ(bad.Out, "");
    }
}

// In a folder that cannot be written, a writer sends the person to `list` and `dump` only for a store
// they read there: for one they refuse it names what they name. It sent them to the readers whatever
// stood there.
TEST_F(VelmoraPortalCommand, AWriterInAFolderThatCannotBeWrittenSendsNoOneToReadersThatRefuseTheStore) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    const std::string whole = TTempFolder::Read(StorePath);
    const std::string folder = std::filesystem::path(StorePath).parent_path().string();
    std::string random;
    for (int i = 0; i < 8192; ++i) random += char((i * 7919 + 13) % 251);
    const struct {
        const char* What;
        std::string Bytes;
        const char* Said;  // by list and by the writer
    } stores[] = {
        {"a cut store", whole.substr(0, whole.size() / 3), "is damaged"},
        {"random bytes", random, "is not a portal store"},
    };
    for (const auto& store : stores) {
        SCOPED_TRACE(store.What);
        TTempFolder::Write(StorePath, store.Bytes);
        TProgramRun list;
        WithFolderReadOnlyForPrograms(folder, [&] { list = Run(Store({"list"})); });
        EXPECT_EQ(list.Exit, 1) << list.Out;
        EXPECT_NE(list.Err.find(store.Said), std::string::npos) << list.Err;
        for (const char* writer : {"seed", "load"}) {
            SCOPED_TRACE(writer);
            const std::string records = Output.File("records.xml");
            TTempFolder::Write(records, "<PortalStore/>\n");
            TProgramRun run;
            WithFolderReadOnlyForPrograms(folder, [&] {
                run = Run(std::string(writer) == "seed" ? Store({"seed"}) : Store({"load", records}));
            });
            EXPECT_EQ(run.Exit, 1) << run.Out;
            EXPECT_NE(run.Err.find(store.Said), std::string::npos) << run.Err;
            EXPECT_EQ(std::string::npos, run.Err.find("read it where it is")) << run.Err;
            EXPECT_TRUE(TTempFolder::Read(StorePath) == store.Bytes);
        }
    }
}

// A writer killed in the middle of a transaction, its pages spilled into the write-ahead log, leaves
// a log of no committed transaction, which SQLite ignores: without the log's index, in a folder
// that cannot be written, the store is read as it stands, every record of it. It was refused as a
// log "holding records".
TEST_F(VelmoraPortalCommand, ALogOfATransactionThatNeverCommittedIsNotTakenForRecords) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    const std::string folder = std::filesystem::path(StorePath).parent_path().string();
    const pid_t writer = ::fork();
    if (writer == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(StorePath.c_str(), &db) != SQLITE_OK) ::_exit(1);
        // A cache of a few pages spills the transaction's pages into the log long before its end.
        const int done = sqlite3_exec(db,
                                      "PRAGMA wal_autocheckpoint=0; PRAGMA cache_size=10; BEGIN; CREATE TABLE spilled(x); "
                                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                      "INSERT INTO spilled SELECT randomblob(2000) FROM n;",
                                      nullptr, nullptr, nullptr);
        ::_exit(done == SQLITE_OK ? 0 : 1);  // killed as it were, before its commit
    }
    int status = -1;
    ASSERT_EQ(writer, ::waitpid(writer, &status, 0));
    ASSERT_EQ(0, status);
    ASSERT_GT(std::filesystem::file_size(StorePath + "-wal"), 100000u) << "the transaction's pages are in the log";
    std::filesystem::remove(StorePath + "-shm");
    const std::string store = TTempFolder::Read(StorePath), log = TTempFolder::Read(StorePath + "-wal");
    const struct {
        const char* What;
        std::vector<std::string> Args;
        std::string Shows;
    } readers[] = {
        {"list", Store({"list"}), "ULB_Workspace                1\n"},
        {"list of a kind", Store({"list", "ULB_Workspace"}), std::string(SeedWorkspaceGUID) + "\tLocal Workspace\n"},
        {"dump", Store({"dump", "ULB_Workspace"}), "<WorkspaceName>Local Workspace</WorkspaceName>"},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.What);
        TProgramRun run;
        WithFolderReadOnlyForPrograms(folder, [&] { run = Run(reader.Args); });
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_NE(run.Out.find(reader.Shows), std::string::npos) << run.Out;
        EXPECT_TRUE(TTempFolder::Read(StorePath) == store);
        EXPECT_TRUE(TTempFolder::Read(StorePath + "-wal") == log);
        EXPECT_FALSE(std::filesystem::exists(StorePath + "-shm"));
    }
}

// `create` where a file stands names it as `list` names it: only a store is one that `seed`
// completes. Every kind of file said "exists already; \"seed\" adds the seed records it lacks", and
// `seed` then refused it.
TEST_F(VelmoraPortalCommand, CreateNamesWhatStandsAtThePathAsListNamesIt) {
    const std::string store = Folder.File("a-store.db");
    ASSERT_EQ(Run({"--store", store, "create"}).Exit, 0);
    const std::string whole = TTempFolder::Read(store);
    std::string random;
    for (int i = 0; i < 8192; ++i) random += char((i * 7919 + 13) % 251);
    const std::string foreign = TTempFolder::Read(SourceDir() + "/tests/fixtures/portalcache/foreign.db");
    const struct {
        const char* What;
        std::function<void(const std::string&)> Make;
        const char* Said;  // in what list says of it
    } kinds[] = {
        {"a zero-byte file", [](const std::string& at) { TTempFolder::Write(at, ""); }, "is empty: it is not a portal store"},
        {"random bytes", [&](const std::string& at) { TTempFolder::Write(at, random); }, "is not a portal store"},
        {"another program's SQLite file", [&](const std::string& at) { TTempFolder::Write(at, foreign); },
         "another program's database"},
        {"a cut store", [&](const std::string& at) { TTempFolder::Write(at, whole.substr(0, whole.size() / 3)); },
         "is damaged"},
        {"a link to a store", [&](const std::string& at) { std::filesystem::create_symlink(store, at); },
         "is a symbolic link"},
        {"a link to nothing", [&](const std::string& at) { std::filesystem::create_symlink(Folder.File("none.db"), at); },
         "is a symbolic link"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.What);
        const std::string folder = Folder.File("kind");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string at = folder + "/portal.db";
        kind.Make(at);
        const std::string bytes = std::filesystem::is_symlink(at) ? std::string() : TTempFolder::Read(at);
        const TProgramRun list = Run({"--store", at, "list"});
        ASSERT_EQ(list.Exit, 1) << list.Out;
        ASSERT_NE(list.Err.find(kind.Said), std::string::npos) << list.Err;
        const std::string listSaid = list.Err.substr(0, list.Err.size() - 1);
        for (const char* command : {"create", "check-new"}) {
            const TProgramRun run = Run({"--store", at, command});
            EXPECT_EQ(run.Exit, 1) << command << ": " << run.Out;
            EXPECT_EQ(0u, run.Err.find(listSaid)) << command << ": " << run.Err << "\nlist: " << list.Err;
            EXPECT_EQ(std::string::npos, run.Err.find("\"seed\" adds")) << command << ": " << run.Err;
            if (!std::filesystem::is_symlink(at)) {
                EXPECT_EQ(TTempFolder::Read(at), bytes) << command;
            }
            std::vector<std::string> beside;
            for (const auto& e : std::filesystem::directory_iterator(folder)) beside.push_back(e.path().filename().string());
            EXPECT_EQ(std::vector<std::string>{"portal.db"}, beside) << command;
        }
    }
    // A store is one `seed` completes.
    const TProgramRun again = Run({"--store", store, "create"});
    EXPECT_EQ(again.Exit, 1);
    EXPECT_NE(again.Err.find("exists already; \"seed\" adds the seed records it lacks"), std::string::npos) << again.Err;
}

// A store made on a full disk (a file-size limit stands in for one) is made whole or not at all:
// `create` and the host's first start on its default store left the store, its -wal and its -shm
// with the store's own tables alone; `list` then said it lacked a kind's table, `create` that it
// existed, and the host's next start added the tables and ran on no records at all (no workspace,
// no one to sign in), saying nothing. Now the failed making leaves nothing in the store's folder,
// and the next, with room again, makes a whole seeded store.
TEST_F(VelmoraPortalCommand, AStoreMadeOnAFullDiskLeavesNothingAndTheNextMakingIsWhole) {
    const std::string defaultStore = Folder.File("home") + "/.local/share/Velmora/Portal/portal.db";
    const std::string script = Output.File("sign-in.script");
    TTempFolder::Write(script, "start\nsign-in\n");
    const struct {
        const char* What;
        std::string Program;
        std::vector<std::string> Args;
        std::string Made;  // the store it makes
    } makers[] = {
        {"create", "velmora-portal", Store({"create"}), StorePath},
        {"create, the default store", "velmora-portal", {"create"}, defaultStore},
        {"the host's first start", "velmora-host", {"--headless", "--script", script}, defaultStore},
    };
    for (const auto& maker : makers) {
        SCOPED_TRACE(maker.What);
        const std::filesystem::path folder = std::filesystem::path(maker.Made).parent_path();
        std::filesystem::remove_all(folder);
        {
            TFileSizeLimit full(16 * 1024);
            TProgramRun failed = RunProgram(maker.Program, maker.Args, Output);
            EXPECT_NE(failed.Exit, 0) << failed.Out << failed.Err;
        }
        std::vector<std::string> left;
        if (std::filesystem::exists(folder))
            for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{}, left);
        TProgramRun made = RunProgram(maker.Program, maker.Args, Output);
        EXPECT_EQ(made.Exit, 0) << made.Out << made.Err;
        TProgramRun workspace = Run({"--store", maker.Made, "list", "ULB_Workspace"});
        EXPECT_EQ(workspace.Exit, 0) << workspace.Err;
        EXPECT_EQ(workspace.Out, std::string(SeedWorkspaceGUID) + "\tLocal Workspace\n");
        if (maker.Program == "velmora-host") {
            EXPECT_NE(made.Out.find("portal signed in"), std::string::npos) << made.Out;
        }
    }
}

// A making killed as it makes its store's file leaves its private folder; the next making of that
// store takes it away, and nothing else: not a folder whose process runs, nor one locked by its
// maker (a process of another PID namespace), another host's, another store's, one of another
// name, or a link named as an ended making's and what it leads to. Each stayed for ever.
TEST_F(VelmoraPortalCommand, AKilledMakingsFolderGoesWithTheNextMakingAndNothingElseDoes) {
    const std::string defaultStore = Folder.File("home") + "/.local/share/Velmora/Portal/portal.db";
    const std::string script = Output.File("sign-in.script");
    TTempFolder::Write(script, "start\nsign-in\n");
    const std::string records = Output.File("records.xml");
    TTempFolder::Write(records, "<PortalStore>\n  <ULB_Workspace>\n    <GUID>00A10000-0000-4000-8000-000000000001</GUID>\n"
                                "    <WorkspaceName>Alpha</WorkspaceName>\n  </ULB_Workspace>\n</PortalStore>\n");
    const struct {
        const char* What;
        std::string Program;
        std::vector<std::string> Args;
        std::string Made;  // the store it makes
        const char* Kind;  // of its private folder
    } makers[] = {
        {"create", "velmora-portal", Store({"create"}), StorePath, "making"},
        {"create, the default store", "velmora-portal", {"create"}, defaultStore, "making"},
        {"the host's first start", "velmora-host", {"--headless", "--script", script}, defaultStore, "making"},
        {"load onto no store", "velmora-portal", Store({"load", records}), StorePath, "loading"},
    };
    // A process that has ended.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    for (const auto& maker : makers) {
        SCOPED_TRACE(maker.What);
        const std::filesystem::path folder = std::filesystem::path(maker.Made).parent_path();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // What must stay, each holding a file of the store's name.
        const std::string other = Folder.File("elsewhere");
        std::filesystem::create_directories(other);
        TTempFolder::Write(other + "/portal.db", "theirs");
        const std::string stem = portalcache::MakingFolderStem(maker.Made, maker.Kind, gone);
        const std::string locked = stem + "locked";
        const std::vector<std::string> staying{
            portalcache::MakingFolderStem(maker.Made, maker.Kind, ::getpid()) + "living",
            locked,
            folder.string() + "/.portal.db." + maker.Kind + "-" + std::to_string(gone) + "-another-host-abcdef",
            folder.string() + "/.other.db." + maker.Kind + "-" + std::to_string(gone) + "-" + portalcache::MakingHost() +
                "-abcdef",
            folder.string() + "/.portal.db." + maker.Kind + "-abcdef",
        };
        for (const std::string& stays : staying) {
            std::filesystem::create_directories(stays);
            TTempFolder::Write(stays + "/portal.db", "kept");
        }
        const std::string link = stem + "linked";
        std::filesystem::create_symlink(other, link);
        const int lock = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(0, ::flock(lock, LOCK_EX));
        const auto listed = [&] {
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        const std::vector<std::string> before = listed();
        // Killed as it makes the store's file in its private folder.
        const TBoundedRun killed = RunBounded(
            [&] {
                const THeldRun held = RunProgramHeldAt(THoldAt::Create, "portal.db", maker.Program, maker.Args, Output,
                                                       [](pid_t pid) { ::kill(pid, SIGKILL); });
                return std::string(held.Held ? "held" : "never held");
            },
            std::chrono::seconds(60));
        ASSERT_EQ(TChildEnd::Returned, killed.End) << killed.Text;
        ASSERT_EQ("held", killed.Text);
        ASSERT_EQ(before.size() + 1, listed().size()) << "the killed making's folder";
        const TProgramRun made = RunProgram(maker.Program, maker.Args, Output);
        EXPECT_EQ(made.Exit, 0) << made.Out << made.Err;
        std::vector<std::string> expected = before;
        expected.push_back(maker.Made);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, listed());
        for (const std::string& stays : staying) EXPECT_EQ("kept", TTempFolder::Read(stays + "/portal.db")) << stays;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ("theirs", TTempFolder::Read(other + "/portal.db"));
        ::close(lock);
    }
}

// A store another program puts at the path while one is being made there is never replaced: the
// new one is moved in place without replacing anything, or not at all (and goes with its private
// folder); the host opens the one that came, and `create`, which made none, says so (exit 1).
TEST_F(VelmoraPortalCommand, AStoreThatCameWhileOneWasMadeIsNeverReplaced) {
    const std::string defaultStore = Folder.File("home") + "/.local/share/Velmora/Portal/portal.db";
    const std::string other = Folder.File("other.db");
    ASSERT_EQ(Run({"--store", other, "create"}).Exit, 0);
    Sql(other, "UPDATE ULB_Workspace SET WorkspaceName = 'Came meanwhile'");
    const std::string script = Output.File("sign-in.script");
    TTempFolder::Write(script, "start\nsign-in\n");
    const struct {
        const char* What;
        std::string Program;
        std::vector<std::string> Args;
        std::string Made;
        std::string Said;  // in its output
    } makers[] = {
        {"create", "velmora-portal", Store({"create"}), StorePath,
         "\n1\nvelmora-portal: The portal store \"" + StorePath + "\" was made by another program while this one was made"},
        {"the host's first start", "velmora-host", {"--headless", "--script", script}, defaultStore, "\n0\n"},
    };
    for (const auto& maker : makers) {
        SCOPED_TRACE(maker.What);
        const std::filesystem::path folder = std::filesystem::path(maker.Made).parent_path();
        std::filesystem::remove_all(folder);
        const TBoundedRun run = RunBounded(
            [&] {
                // Held as it makes its store's file under the private name.
                const THeldRun held = RunProgramHeldAt(THoldAt::Create, "portal.db", maker.Program, maker.Args, Output, [&] {
                    std::filesystem::copy_file(other, maker.Made);
                });
                return std::string(held.Held ? "held" : "never held") + "\n" + std::to_string(held.Run.Exit) + "\n" +
                       held.Run.Err + held.Run.Out;
            },
            std::chrono::seconds(60));
        ASSERT_EQ(TChildEnd::Returned, run.End) << run.Text;
        EXPECT_EQ(0u, run.Text.find("held" + maker.Said)) << run.Text;
        TProgramRun workspace = Run({"--store", maker.Made, "list", "ULB_Workspace"});
        EXPECT_EQ(workspace.Exit, 0) << workspace.Err;
        EXPECT_EQ(workspace.Out, std::string(SeedWorkspaceGUID) + "\tCame meanwhile\n");
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path().filename().string());
        EXPECT_EQ(std::vector<std::string>{"portal.db"}, left);
    }
}

// A store an older version's making left cut (its own tables, none of its records') is named, by
// every program that opens it, never completed empty for the host to run on no records.
TEST_F(VelmoraPortalCommand, AStoreHoldingNoneOfItsRecordsTablesIsNamedAndLeftAsItWas) {
    std::filesystem::create_directories(std::filesystem::path(StorePath).parent_path());
    Sql(StorePath, "PRAGMA journal_mode=WAL; CREATE TABLE velmora_store (key TEXT PRIMARY KEY, value TEXT NOT NULL); "
                   "CREATE TABLE velmora_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, "
                   "guid TEXT NOT NULL, writer TEXT NOT NULL); "
                   "INSERT INTO velmora_store VALUES ('format', 'velmora-portal'), ('schema', '1')");
    const std::string bytes = TTempFolder::Read(StorePath);
    const std::string script = Output.File("sign-in.script");
    TTempFolder::Write(script, "portal-store " + StorePath + "\nstart\nsign-in\n");
    const struct {
        const char* Program;
        std::vector<std::string> Args;
    } openers[] = {
        {"velmora-portal", Store({"list"})},
        {"velmora-portal", Store({"seed"})},
        {"velmora-portal", Store({"--keys-file", Output.File("keys"), "set-storage", "Local Workspace", "A", "b"})},
        {"velmora-host", {"--headless", "--script", script}},
    };
    TTempFolder::Write(Output.File("keys"), "AccessKeyId=a\nSecretKey=b\n");
    ::chmod(Output.File("keys").c_str(), 0600);
    for (const auto& opener : openers) {
        SCOPED_TRACE(std::string(opener.Program) + " " + opener.Args.back());
        TProgramRun run = RunProgram(opener.Program, opener.Args, Output);
        EXPECT_NE(run.Exit, 0) << run.Out << run.Err;
        EXPECT_NE((run.Out + run.Err).find("holds none of the tables of its records"), std::string::npos)
            << run.Out << run.Err;
        EXPECT_EQ(TTempFolder::Read(StorePath), bytes);
    }
}

TEST_F(VelmoraPortalCommand, LookingInsideRefusesEmptyDamagedAndIncompleteStoresAndLeavesThemAsTheyWere) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    const struct {
        const char* What;
        std::string Sql;  // on a fresh copy of the store; empty: a zero-byte file
        const char* Message;
    } cases[] = {
        {"zero bytes", "", "is empty: it is not a portal store"},
        {"dropped table", "DROP TABLE ULB_Category", "lacks the table of the kind \"ULB_Category\""},
        {"empty schema", "UPDATE velmora_store SET value = '' WHERE key = 'schema'", "schema version \"\" is not a number"},
        {"schema with a tail", "UPDATE velmora_store SET value = '1abc' WHERE key = 'schema'",
         "schema version \"1abc\" is not a number"},
        {"two tables on one page",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master WHERE "
         "name = 'ULB_Workspace') WHERE name = 'ULB_Category'",
         "is damaged: "},
    };
    const std::string original = TTempFolder::Read(StorePath);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string copy = Folder.File("copy.db");
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(copy + suffix);
        TTempFolder::Write(copy, c.Sql.empty() ? std::string() : original);
        if (!c.Sql.empty()) Sql(copy, c.Sql);
        const std::string bytes = TTempFolder::Read(copy);
        for (const char* command : {"list", "dump"}) {
            std::vector<std::string> args{"--store", copy, command};
            if (std::string(command) == "dump") args.push_back("ULB_Workspace");
            TProgramRun run = Run(args);
            EXPECT_EQ(run.Exit, 1) << command << ": " << run.Out;
            EXPECT_NE(run.Err.find(c.Message), std::string::npos) << command << ": " << run.Err;
            EXPECT_EQ(TTempFolder::Read(copy), bytes) << command;
        }
    }
}

TEST_F(VelmoraPortalCommand, DumpMasksTheScrambledStorageKeysUnlessAskedToShowThem) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    Sql(StorePath, "UPDATE ULB_Workspace SET AmazonS3PrivateKey = 'scrambledsecret', AmazonS3PublicKey = 'scrambledid'");
    TProgramRun masked = Run(Store({"dump", "ULB_Workspace"}));
    ASSERT_EQ(masked.Exit, 0) << masked.Err;
    EXPECT_EQ(masked.Out.find("scrambled"), std::string::npos) << masked.Out;
    EXPECT_NE(masked.Out.find(">********</AmazonS3PrivateKey>"), std::string::npos) << masked.Out;
    EXPECT_NE(masked.Out.find(">********</AmazonS3PublicKey>"), std::string::npos) << masked.Out;
    TProgramRun shown = Run(Store({"dump", "--show-secrets", "ULB_Workspace"}));
    ASSERT_EQ(shown.Exit, 0) << shown.Err;
    EXPECT_NE(shown.Out.find(">scrambledsecret</AmazonS3PrivateKey>"), std::string::npos) << shown.Out;
    EXPECT_NE(shown.Out.find(">scrambledid</AmazonS3PublicKey>"), std::string::npos) << shown.Out;
}

TEST_F(VelmoraPortalCommand, ListsNamesHoldingControlCharactersEscapedOnOneLine) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    Sql(StorePath, "UPDATE ULB_Workspace SET WorkspaceName = 'Two' || char(10) || 'lines' || char(9) || 'tab' || char(0) || "
                   "'nul' || char(27) || 'esc\\back'");
    TProgramRun list = Run(Store({"list", "ULB_Workspace"}));
    ASSERT_EQ(list.Exit, 0) << list.Err;
    EXPECT_EQ(list.Out, std::string(SeedWorkspaceGUID) + "\tTwo\\nlines\\ttab\\0nul\\x1Besc\\\\back\n");
}

// XML cannot hold NUL or ESC: the dump shows such a field escaped, as the listing does, and a
// comment in the record names it, instead of leaving the characters out.
TEST_F(VelmoraPortalCommand, DumpShowsFieldsHoldingNulAndEscEscapedAndNamesThem) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    Sql(StorePath, "UPDATE ULB_Workspace SET WorkspaceName = 'nul' || char(0) || 'esc' || char(27) || 'back\\' || char(10) || 'line'");
    TProgramRun dump = Run(Store({"dump", "ULB_Workspace"}));
    ASSERT_EQ(dump.Exit, 0) << dump.Err;
    EXPECT_NE(dump.Out.find("<WorkspaceName>nul\\0esc\\x1Bback\\\\\\nline</WorkspaceName>"), std::string::npos)
        << dump.Out;
    EXPECT_NE(dump.Out.find("<!--\r\n         WorkspaceName: characters XML cannot hold, written escaped as a listing "
                            "shows them (\\\\ \\0 \\t \\n \\r \\xHH)"),
              std::string::npos)
        << dump.Out;
    // A field XML can hold stays as it was.
    EXPECT_NE(dump.Out.find("<Description>The first workspace of this portal.</Description>"), std::string::npos)
        << dump.Out;
}

// A damaged store is told in one line: SQLite's first problem and how many more it found.
TEST_F(VelmoraPortalCommand, ADamagedStoreIsToldByItsFirstProblemAndTheCount) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    Sql(StorePath, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM sqlite_master "
                   "WHERE name = 'ULB_Workspace') WHERE name LIKE 'ULB_%' AND type = 'table'");
    TProgramRun list = Run(Store({"list"}));
    EXPECT_EQ(list.Exit, 1);
    EXPECT_EQ(std::count(list.Err.begin(), list.Err.end(), '\n'), 1) << list.Err;
    EXPECT_NE(list.Err.find("is damaged: "), std::string::npos) << list.Err;
    EXPECT_NE(list.Err.find(" more problems found).\n"), std::string::npos) << list.Err;
}

// A field given twice: the load keeps the first value and says so.
TEST_F(VelmoraPortalCommand, LoadNamesAFieldGivenTwiceAndTheValueItKept) {
    const std::string twice = Folder.File("twice.xml");
    TTempFolder::Write(twice, "<PortalStore>\n"
                              "  <ULB_Workspace>\n"
                              "    <GUID>00A10000-0000-4000-8000-000000000001</GUID>\n"
                              "    <WorkspaceName>First</WorkspaceName>\n"
                              "    <WorkspaceName>Second</WorkspaceName>\n"
                              "  </ULB_Workspace>\n"
                              "</PortalStore>\n");
    TProgramRun load = Run(Store({"load", twice}));
    ASSERT_EQ(load.Exit, 0) << load.Err;
    EXPECT_EQ(load.Err, "velmora-portal: " + twice +
                            ": line 5: ULB_Workspace gives the field \"WorkspaceName\" twice (lines 4 and 5); the value of "
                            "line 4, \"First\", is kept\n");
    EXPECT_EQ(Run(Store({"list", "ULB_Workspace"})).Out,
              std::string(SeedWorkspaceGUID) + "\tLocal Workspace\n00A10000-0000-4000-8000-000000000001\tFirst\n");
}

// An element or a CDATA section within a field refuses the file, wherever it stands in the field's
// text, and nothing is stored; velmora-xml check names the same element of the same line in the
// same words. The load stored "first  last" without a word.
TEST_F(VelmoraPortalCommand, LoadRefusesAnElementWithinAFieldAsCheckNamesIt) {
    const std::string file = Folder.File("markup.xml");
    const struct Case {
        const char* What;
        const char* Description;
        const char* Element;  // the element's name; null for a CDATA section
        int Line;  // of the element or section
    } cases[] = {
        {"at its start", "<b>bold</b> last", "b", 6},
        {"in its middle", "first <b>bold</b> last", "b", 6},
        {"at its end", "first <b>bold</b>", "b", 6},
        {"an empty element", "first <br/> last", "br", 6},
        {"nested twice", "first <b><i>bold</i></b> last", "b", 6},
        {"on the next line", "first\n    <b>bold</b> last", "b", 7},
        {"a CDATA section", "first <![CDATA[<b>bold</b>]]> last", nullptr, 6},
    };
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    const std::string seedOnly = Run(Store({"list", "ULB_Workspace"})).Out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder::Write(file, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<PortalStore xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                                             "  <ULB_Workspace xsi:type=\"ns1:ULB_Workspace\">\n"
                                             "    <GUID>00A10000-0000-4000-8000-000000000001</GUID>\n"
                                             "    <WorkspaceName>Alpha</WorkspaceName>\n"
                                             "    <Description>") +
                                     c.Description + "</Description>\n  </ULB_Workspace>\n</PortalStore>\n");
        const std::string element = c.Element ? std::string("Element PortalStore/ULB_Workspace/Description/") + c.Element
                                              : std::string("CDATA section in PortalStore/ULB_Workspace/Description");
        TProgramRun load = Run(Store({"load", file}));
        EXPECT_EQ(load.Exit, 1);
        EXPECT_EQ(load.Err, "velmora-portal: " + file + ": line " + std::to_string(c.Line) + ": " + element +
                                " would be dropped: the field \"Description\" of ULB_Workspace holds text, not markup\n");
        EXPECT_EQ(Run(Store({"list", "ULB_Workspace"})).Out, seedOnly) << "nothing is stored";
        if (!c.Element) continue;  // check names the elements a round trip drops
        const TProgramRun check = RunProgram("velmora-xml", {"check", file}, Output);
        EXPECT_EQ(check.Exit, 1);
        EXPECT_NE(check.Err.find(file + ":" + std::to_string(c.Line) + ": " + element + " would be dropped by roundtrip\n"),
                  std::string::npos)
            << check.Err;
    }
}

// Without --store the default store is made as the host makes it: in the folder
// VELMORA_PORTAL_STORE names only when that folder is there.
TEST_F(VelmoraPortalCommand, TheEnvironmentsStoreIsMadeOnlyInAFolderThatExists) {
    const std::string missing = Folder.File("missing/dir/y.db");
    TProgramRun create = Run({"create"}, missing);
    EXPECT_EQ(create.Exit, 1);
    EXPECT_NE(create.Err.find("\"" + missing + "\" cannot be created: its folder \"" + Folder.File("missing/dir") +
                              "\" does not exist."),
              std::string::npos)
        << create.Err;
    EXPECT_FALSE(std::filesystem::exists(Folder.File("missing")));
    const std::string present = Folder.File("y.db");
    ASSERT_EQ(Run({"create"}, present).Exit, 0);
    EXPECT_TRUE(std::filesystem::exists(present));
}

// An empty file is someone's wherever it was named, and no store: refused and left empty. Only at
// the default path, where nobody else puts files, is it a store whose making was cut short.
TEST_F(VelmoraPortalCommand, AnEmptyFileIsAStoreOnlyAtTheDefaultPath) {
    const std::string empty = Folder.File("empty.db");
    const std::string records = Folder.File("records.xml");
    TTempFolder::Write(records, "<PortalStore></PortalStore>\n");
    const struct {
        const char* What;
        std::vector<std::string> Args;
        bool FromEnvironment;
    } cases[] = {
        {"load into the environment's store", {"load", records}, true},
        {"seed the environment's store", {"seed"}, true},
        {"load into --store", {"--store", empty, "load", records}, false},
        {"seed --store", {"--store", empty, "seed"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder::Write(empty, "");
        TProgramRun run = Run(c.Args, c.FromEnvironment ? empty : std::string());
        EXPECT_EQ(run.Exit, 1);
        EXPECT_NE(run.Err.find("The portal store \"" + empty + "\" is empty: it is not a portal store."), std::string::npos)
            << run.Err;
        EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    }

    const std::string own = Run({"path"}).Out.substr(0, Run({"path"}).Out.find('\n'));
    ASSERT_FALSE(own.empty());
    std::filesystem::create_directories(std::filesystem::path(own).parent_path());
    TTempFolder::Write(own, "");
    TProgramRun load = Run({"load", records});
    ASSERT_EQ(load.Exit, 0) << load.Err;
    EXPECT_NE(Run({"list", "ULB_Workspace"}).Out.find("Local Workspace"), std::string::npos) << "made and seeded";
}

TEST_F(VelmoraPortalCommand, ANewStoreAndTheFoldersMadeForItAreTheUsersAlone) {
    const mode_t mask = ::umask(0);  // the most a umask lets through
    TProgramRun create = Run(Store({"create"}));
    ::umask(mask);
    ASSERT_EQ(create.Exit, 0) << create.Err;
    struct stat st {};
    ASSERT_EQ(::stat(StorePath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(std::filesystem::path(StorePath).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// A workspace's storage account from a keys file: the record holds the keys scrambled, as the
// module reads them, and nothing is written for a workspace the store lacks or unsafe keys.
TEST_F(VelmoraPortalCommand, SetStorageGivesAWorkspaceItsAccountWithScrambledKeys) {
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    const std::string keys = Folder.File("keys");
    TTempFolder::Write(keys, "AccessKeyId = AKIDSTORAGE0000000001\nSecretKey=s3cr3t/with+signs\n");
    ASSERT_EQ(0, chmod(keys.c_str(), 0600));
    TProgramRun set = Run(Store({"--keys-file", keys, "set-storage", "local workspace", "Local S3", "bucket-1", "ws/"}));
    ASSERT_EQ(set.Exit, 0) << set.Err;
    EXPECT_NE(set.Out.find("storage account \"Local S3\", bucket \"bucket-1\", prefix \"ws/\""), std::string::npos)
        << set.Out;
    // The keys are there scrambled; a dump shows them only when asked to.
    EXPECT_NE(Run(Store({"dump", "ULB_Workspace"})).Out.find("<AmazonS3PrivateKey>********<"), std::string::npos);
    const std::string xml = Run(Store({"dump", "--show-secrets", "ULB_Workspace"})).Out;
    EXPECT_EQ(xml.find("s3cr3t"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("AKIDSTORAGE"), std::string::npos) << xml;
    const std::vector<std::string> fields{
        "<AmazonS3AccountName>Local S3<", "<AmazonS3BucketName>bucket-1<", "<AmazonS3KeyPrefix>ws/<",
        "<AmazonS3PublicKey>" + ScrambleText("AKIDSTORAGE0000000001", WorkspaceCredentialsKey) + "<"};
    for (const std::string& expected : fields)
        EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\n" << xml;
    const std::string secret = ScrambleText("s3cr3t/with+signs", WorkspaceCredentialsKey);
    EXPECT_NE(xml.find("<AmazonS3PrivateKey>" + secret + "<"), std::string::npos) << xml;

    TProgramRun unknown = Run(Store({"--keys-file", keys, "set-storage", "Nowhere", "A", "b"}));
    EXPECT_EQ(unknown.Exit, 1);
    EXPECT_NE(unknown.Err.find("no workspace \"Nowhere\""), std::string::npos) << unknown.Err;
    ASSERT_EQ(0, chmod(keys.c_str(), 0644));
    TProgramRun open = Run(Store({"--keys-file", keys, "set-storage", "Local Workspace", "Other", "b"}));
    EXPECT_EQ(open.Exit, 1);
    EXPECT_NE(open.Err.find("may be read by others"), std::string::npos) << open.Err;
    EXPECT_EQ(Run(Store({"dump", "--show-secrets", "ULB_Workspace"})).Out, xml);
    TProgramRun usage = Run(Store({"--keys-file", keys, "set-storage", "Local Workspace"}));
    EXPECT_EQ(usage.Exit, 2);
}

TEST_F(VelmoraPortalCommand, LoadMakesASeededStoreAndAddsTheRecordsWithTheirGUIDs) {
    TProgramRun load = Run(Store({"load", FixtureStoreFile("PanelWorkspaces")}));
    ASSERT_EQ(load.Exit, 0) << load.Err;
    EXPECT_EQ(load.Out, "3 records loaded into " + StorePath + "\n");
    TProgramRun list = Run(Store({"list", "ULB_Workspace"}));
    ASSERT_EQ(list.Exit, 0) << list.Err;
    EXPECT_EQ(list.Out, std::string(SeedWorkspaceGUID) + "\tLocal Workspace\n"
                        "00A10000-0000-4000-8000-000000000001\tAlpha\n"
                        "00B20000-0000-4000-8000-000000000002\tBeta\n"
                        "00C30000-0000-4000-8000-000000000003\tGamma\n");
    EXPECT_NE(Run(Store({"list"})).Out.find("ULB_LifeCyclePhase           8\n"), std::string::npos) << "the seed is there";
    // A second load of the same file adds nothing: the GUIDs are taken.
    TProgramRun again = Run(Store({"load", FixtureStoreFile("PanelWorkspaces")}));
    EXPECT_EQ(again.Exit, 1);
    EXPECT_NE(again.Err.find("PanelWorkspaces.xml: line 6: the store holds the ULB_Workspace "
                             "00A10000-0000-4000-8000-000000000001 already"),
              std::string::npos)
        << again.Err;
    EXPECT_EQ(Run(Store({"list", "ULB_Workspace"})).Out, list.Out);
}

TEST_F(VelmoraPortalCommand, LoadRefusesWhatIsNoRecordsFile) {
    // A byte its encoding (UTF-8, none being declared) lacks is named at its line, as check names it.
    const std::string latin1 = Folder.File("latin1.xml");
    TTempFolder::Write(latin1, "<?xml version=\"1.0\"?>\n<PortalStore>\xE9</PortalStore>\n");
    const struct Case {
        std::vector<std::string> Args;
        int Exit;
        std::string Error;
    } cases[] = {
        {{"load"}, 2, "load takes one file"},
        {{"load", "a.xml", "b.xml"}, 2, "load takes one file"},
        {{"load", Folder.File("missing.xml")}, 1, "cannot read"},
        {{"load", Folder.Path().string()}, 1, "is a folder, not a file"},
        {{"load", latin1}, 1, latin1 + ": XML Parse error ( not well-formed (invalid token) ) in line : 2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.back());
        TProgramRun run = Run(Store(c.Args));
        EXPECT_EQ(run.Exit, c.Exit);
        EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(StorePath)) << "no store is made for a file that cannot be read";
    // Nor kept for records that cannot be loaded; an existing store keeps what it had.
    const std::string faulty = Folder.File("faulty.xml");
    TTempFolder::Write(faulty, "<PortalStore>\n  <ULB_Workspace>\n    <GUID>lower-case</GUID>\n  </ULB_Workspace>\n</PortalStore>\n");
    TProgramRun refused = Run(Store({"load", faulty}));
    EXPECT_EQ(refused.Exit, 1);
    EXPECT_NE(refused.Err.find("faulty.xml: line 2: ULB_Workspace needs a GUID"), std::string::npos) << refused.Err;
    EXPECT_FALSE(std::filesystem::exists(StorePath));
    ASSERT_EQ(Run(Store({"create"})).Exit, 0);
    EXPECT_EQ(Run(Store({"load", faulty})).Exit, 1);
    EXPECT_EQ(Run(Store({"list", "ULB_Workspace"})).Out, std::string(SeedWorkspaceGUID) + "\tLocal Workspace\n");
}

// Two loads of one new store at once: the first is held as it makes its store's file while the
// second runs to its end. Whatever the first then does, refused or done, the store the second made
// stays as it left it, and nothing of the first is left beside it.
TEST_F(VelmoraPortalCommand, TwoLoadsOfOneNewStoreAtOnceLeaveTheStoreTheFinishedOneMade) {
    const std::string refused = Folder.File("refused.xml");
    TTempFolder::Write(refused, "<PortalStore>\n  <ULB_Workspace>\n    <GUID>lower-case</GUID>\n  </ULB_Workspace>\n</PortalStore>\n");
    const std::string delta = Folder.File("delta.xml");
    TTempFolder::Write(delta, "<PortalStore>\n  <ULB_Workspace>\n    <GUID>00D40000-0000-4000-8000-000000000004</GUID>\n"
                              "    <WorkspaceName>Delta</WorkspaceName>\n  </ULB_Workspace>\n</PortalStore>\n");
    const struct Case {
        const char* What;
        std::string File;
        std::string Error;
    } cases[] = {
        {"the held load is refused", refused, refused + ": line 2: ULB_Workspace needs a GUID"},
        {"the held load is whole", delta,
         "\"" + StorePath + "\" was made by another program while " + delta + " was loaded; nothing was loaded into it"},
    };
    const std::string folder = std::filesystem::path(StorePath).parent_path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::filesystem::remove_all(folder);
        // Told back as lines: whether it was held, then each run's exit code and output.
        const TBoundedRun run = RunBounded(
            [&] {
                TProgramRun other;
                const THeldRun held =
                    RunProgramHeldAt(THoldAt::Create, "portal.db", "velmora-portal", Store({"load", c.File}), Output, [&] {
                        other = RunProgram("velmora-portal", Store({"load", FixtureStoreFile("PanelWorkspaces")}), Output);
                    });
                return std::string(held.Held ? "held\n" : "never held\n") + "other " + std::to_string(other.Exit) +
                       ": " + other.Out + other.Err + "held " + std::to_string(held.Run.Exit) + ": " + held.Run.Out +
                       held.Run.Err;
            },
            std::chrono::seconds(60));
        ASSERT_EQ(run.End, TChildEnd::Returned) << run.Text;
        EXPECT_EQ(0u, run.Text.find("held\nother 0: 3 records loaded into " + StorePath + "\nheld 1: velmora-portal: " +
                                    c.Error))
            << run.Text;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
        EXPECT_EQ(std::vector<std::string>{"portal.db"}, left);
        const TProgramRun list = Run(Store({"list", "ULB_Workspace"}));
        EXPECT_EQ(0, list.Exit) << list.Err;
        for (const char* name : {"Local Workspace", "Alpha", "Beta", "Gamma"})
            EXPECT_NE(std::string::npos, list.Out.find(name)) << list.Out;
        EXPECT_EQ(std::string::npos, list.Out.find("Delta")) << list.Out;
    }
}

// The file is read whole as a tree, so it is bounded as velmora-xml bounds a typed document, and
// refused before any store is made for it: one record of 7.5 million attributes (a 60 MB file)
// took 1.74 GB and six minutes, 999,999 elements of twelve attributes (64 MB) 1.41 GB, refused
// only once their tree was built. The program now holds the file's text and little more: the
// heap blocks it holds are counted by the library preloaded into it.
TEST_F(VelmoraPortalCommand, LoadRefusesAFilePastTheBoundsBeforeHoldingItsTree) {
    const std::string file = Folder.File("records.xml");
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<PortalStore xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    const struct Case {
        const char* What;
        std::function<void(std::ofstream&)> Body;
        std::string Error;
    } cases[] = {
        {"one record of 7,500,000 attributes",
         [](std::ofstream& out) {
             out << "<ULB_Workspace xsi:type=\"ns1:ULB_Workspace\"";
             for (size_t i = 0; i < 7500000; i += 1000) out << Names(1000, " ", "=\"\"", i);
             out << ">\n<GUID>A1000000-0000-4000-8000-000000000001</GUID>\n</ULB_Workspace>\n";
         },
         "XML Parse error ( a tag longer than 65536 bytes ) in line : 3:"},
        {"999,999 elements of twelve attributes",
         [](std::ofstream& out) {
             std::string element = "<x";
             for (char name = 'a'; name <= 'l'; ++name) element += std::string(" ") + name + "=\"\"";
             const std::string thousand = Repeated(element + "/>", 1000);
             for (int i = 0; i < 999; ++i) out << thousand;
             out << Repeated(element + "/>", 999);
         },
         "XML Parse error ( the document holds more than 1000000 attributes ) in line : 3:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        {
            std::ofstream out(file, std::ios::binary);
            out << head;
            c.Body(out);
            out << "\n</PortalStore>\n";
        }
        const long fileKb = long(std::filesystem::file_size(file) >> 10);
        long heldKb = -1;
        TProgramRun run = RunCountingHeldMemory(Store({"load", file}), heldKb);
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Err.find("velmora-portal: " + file + ": " + c.Error), 0u) << run.Err.substr(0, 300);
        EXPECT_FALSE(std::filesystem::exists(StorePath));
        ASSERT_GE(heldKb, 0) << "the held memory was not counted";
        EXPECT_GT(heldKb, fileKb) << "the file's text";
        EXPECT_LT(heldKb, fileKb + 32 * 1024) << "the file's text and little more: " << heldKb << " KiB";
    }
}

// The file is read once, where it is: the program holds its text, the rows of its records (less
// than twice the text here) and the store. 20,000 categories (6.2 MB) took 88 MB: the text was
// copied twice more for the library (once as UTF-16), checked on its own, read into a tree, and
// read into a second tree for the fields given twice.
TEST_F(VelmoraPortalCommand, LoadHoldsItsFileOnceAndNoTreeOfIt) {
    const std::string file = Folder.File("records.xml");
    {
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PortalStore>\n";
        for (int i = 0; i < 20000; ++i) {
            char guid[40];
            std::snprintf(guid, sizeof guid, "A1000000-0000-4000-8000-%012X", 0x10000 + i);
            out << "    <ULB_Category>\n        <GUID>" << guid << "</GUID>\n        <CategoryName>Resistors " << i
                << "</CategoryName>\n        <WorkspaceGUID>" << SeedWorkspaceGUID
                << "</WorkspaceGUID>\n        <OwnerWorkspaceGUID>" << SeedWorkspaceGUID
                << "</OwnerWorkspaceGUID>\n    </ULB_Category>\n";
        }
        out << "</PortalStore>\n";
    }
    const long fileKb = long(std::filesystem::file_size(file) >> 10);
    long heldKb = -1;
    TProgramRun run = RunCountingHeldMemory(Store({"load", file}), heldKb);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, "20000 records loaded into " + StorePath + "\n");
    ASSERT_GE(heldKb, 0) << "the held memory was not counted";
    EXPECT_LT(heldKb, 3 * fileKb + 32 * 1024) << "the file's text, its rows and the store: " << heldKb << " KiB";
}

// Every fixture store loads into a seeded store: a typo in one fails here, not in the test using it.
TEST_F(VelmoraPortalCommand, EveryFixtureStoreLoadsIntoAFreshSeededStore) {
    int stores = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FixtureStoreFolder(""))) {
        if (entry.path().extension() != ".xml") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string store = Folder.File(entry.path().stem().string() + ".db");
        TProgramRun load = Run({"--store", store, "load", entry.path().string()});
        EXPECT_EQ(load.Exit, 0) << load.Err;
        ++stores;
    }
    EXPECT_GE(stores, 2);
}

TEST_F(VelmoraPortalCommand, AFixtureStoresFilesReachTheS3ServerUnderItsWorkspace) {
    TS3TestServer s3;
    ASSERT_TRUE(LoadFixtureStore("StoredFiles", StorePath, Output, &s3));
    const std::string guid = "00F10000-0000-4000-8000-000000000001";
    const std::string xml = Run(Store({"dump", "ULB_Workspace", guid})).Out;
    EXPECT_NE(xml.find("<AmazonS3BucketName>velmora-test<"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<AmazonS3KeyPrefix>" + guid + "<"), std::string::npos) << xml;
    TTempFolder::Write(Folder.File("s3.keys"), std::string("AccessKeyId=") + TS3TestServer::AccessKeyId +
                                                   "\nSecretKey=" + TS3TestServer::SecretKey + "\n");
    ASSERT_EQ(0, chmod(Folder.File("s3.keys").c_str(), 0600));
    TProgramRun get = RunProgram("velmora-s3",
                                 {"--endpoint", s3.RestEndpoint(), "--bucket", "velmora-test", "--prefix", guid,
                                  "--keys-file", Folder.File("s3.keys"), "get", "Datasheets/sheet.txt", Folder.File("sheet.txt")},
                                 Output);
    ASSERT_EQ(get.Exit, 0) << get.Err;
    EXPECT_EQ(TTempFolder::Read(Folder.File("sheet.txt")), "A datasheet kept on S3.\n");
    // A store with files needs a server.
    EXPECT_FALSE(LoadFixtureStore("StoredFiles", Folder.File("other.db"), Output));
}

// What `make run` does: the store velmora-portal makes at its default path is the one the host
// opens at start and signs the user in to.
TEST_F(VelmoraPortalCommand, MakesTheStoreTheHostOpensAtStart) {
    THostRunner host;
    Environment.Set("VELMORA_ROOT", host.Root().Path().string());
    TProgramRun path = Run({"path"});
    ASSERT_EQ(path.Exit, 0) << path.Err;
    const std::string store = path.Out.substr(0, path.Out.find('\n'));
    ASSERT_EQ(Run({"create"}).Exit, 0);
    {
        // A mark only this store holds: its seed workspace is gone, and a store the host made or
        // seeded itself would have it.
        auto control = FromExport<IPortalCacheControl, TGetPortalCacheControlProc>("GetPortalCacheControl");
        auto portal = FromExport<IPortal, TGetPortalProc>("GetPortal");
        auto ulb = FromExport<IManualCache_ULB, TGetCacheULBProc>("GetCache_ULB");
        ASSERT_EQ(control->OpenStore(WideString(store).c_bstr(), 0), S_OK);
        TPortalBoolean signedIn = 0;
        ASSERT_EQ(portal->SignIn(WideString(std::string(SeedUser)).c_bstr(), &signedIn), S_OK);
        TRecorder deleted;
        ASSERT_EQ(ulb->DeleteWorkspaces(1, WideString(std::string(SeedWorkspaceGUID)).c_bstr(), nullptr,
                                        TRecorder::Callback<IResult_DeleteRecords>(), &deleted),
                  S_OK);
        ASSERT_EQ(deleted.Count(), 1u);
        ASSERT_TRUE(SuccessOf(deleted.Last().Payload<IResult_DeleteRecords>()));
        ASSERT_EQ(control->CloseStore(), S_OK);
    }
    THostRun run = host.Run("start\nsign-in\npump\nstop\n");
    EXPECT_EQ(run.ExitCode, 0) << run.Text() << run.Errors;
    EXPECT_TRUE(run.InOrder({"portal store \"default\"", "portal signed in \"local.user@velmora.invalid\"",
                             "host notifies portal 0", "host notifies portal 5 ULB"}))
        << run.Text();
    TProgramRun workspaces = Run({"list", "ULB_Workspace"});
    ASSERT_EQ(workspaces.Exit, 0) << workspaces.Err;
    EXPECT_EQ(workspaces.Out, "") << "the host opened the store it was given";
}

// Another process writes the store this one has open: a refresh brings the change in.
class PortalTwoProcesses : public TPortalCacheTest {
public:
    TTempFolder Output;
};

TEST_F(PortalTwoProcesses, ARefreshBringsInWhatAnotherProcessWrote) {
    TRecorder deleted;
    ASSERT_EQ(ULB->DeleteWorkspaces(1, WideString(std::string(SeedWorkspaceGUID)).c_bstr(), nullptr,
                                    TRecorder::Callback<IResult_DeleteRecords>(), &deleted),
              S_OK);
    ASSERT_EQ(DeleteEntries(deleted.Last().Payload<IResult_DeleteRecords>()),
              (std::vector<std::pair<std::string, bool>>{{SeedWorkspaceGUID, true}}));

    TProgramRun seed = RunProgram("velmora-portal", {"--store", StorePath, "seed"}, Output);
    ASSERT_EQ(seed.Exit, 0) << seed.Err;
    EXPECT_EQ(seed.Out, "1 seed records added to " + StorePath + "\n");

    ComPtr<IULB_Workspace> workspace;
    ASSERT_EQ(ULB->GetWorkspace(WideString(std::string(SeedWorkspaceGUID)).c_bstr(), workspace.Put()), S_OK);
    EXPECT_FALSE(workspace);
    TRecorder recorder;
    ASSERT_EQ(ULB->GetAllWorkspaces(nullptr, TRecorder::Callback<IResult_GetULB_Workspaces>(), &recorder), S_OK);
    Pump();
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Deliveries[0].Lists.at(0), std::vector<std::string>{});
    EXPECT_EQ(recorder.Deliveries[1].Lists.at(0), std::vector<std::string>{SeedWorkspaceGUID});
    ASSERT_EQ(ULB->GetWorkspace(WideString(std::string(SeedWorkspaceGUID)).c_bstr(), workspace.Put()), S_OK);
    EXPECT_TRUE(workspace);
}

}  // namespace
}  // namespace velmora::test
