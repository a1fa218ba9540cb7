#include "portalcache/PortalStore.h"

#include "portalcache/MakingFolder.h"
#include "portalcache/WriteAheadLog.h"

#include "platform/com/Guid.h"
#include "platform/rtl/FileUtils.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace velmora::portalcache {

namespace {

constexpr std::string_view TablePrefix = "velmora_";

std::string QuoteName(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

const char* SqlType(TFieldType type) {
    switch (type) {
        case TFieldType::String: return "TEXT";
        case TFieldType::Integer:
        case TFieldType::Boolean: return "INTEGER";
        case TFieldType::Double:
        case TFieldType::DateTime: return "REAL";
    }
    return "TEXT";
}

std::string MessageAt(const std::string& path, std::string_view what) {
    return "The portal store \"" + path + "\" " + std::string(what);
}

[[noreturn]] void FailAt(const std::string& path, std::string_view what) { throw EPortalStoreError(MessageAt(path, what)); }

// The folder a store stands in, where SQLite keeps the files beside it.
std::string FolderOf(const std::string& path) {
    const std::filesystem::path store(path);
    return store.has_parent_path() ? store.parent_path().string() : std::string(".");
}

// A path as SQLite's URI file name: every byte but letters, digits and "/._-~" escaped, and an
// absolute one under the authority "localhost" (a path starting "//" names none).
std::string UriOf(const std::string& path) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string uri = path.starts_with('/') ? "file://localhost" : "file:";
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || std::strchr("/._-~", c)) {
            uri += c;
        } else {
            uri += '%';
            uri += Hex[b >> 4];
            uri += Hex[b & 15];
        }
    }
    return uri;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// A prepared statement that resets itself for the next use. Texts are bound without a copy: a
// caller steps the statement while the bound values live, and the next use (or Reset) lets go of
// them before SQLite could read them again.
class TSqlStatement {
public:
    TSqlStatement(sqlite3* db, const std::string& sql) : FDb(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &FStmt, nullptr) != SQLITE_OK)
            throw EPortalStoreError(sqlite3_errmsg(db));
    }
    ~TSqlStatement() { sqlite3_finalize(FStmt); }
    TSqlStatement(const TSqlStatement&) = delete;
    TSqlStatement& operator=(const TSqlStatement&) = delete;

    TSqlStatement& Reset() {
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
        return *this;
    }
    void Bind(int index, const TStoreValue& value) {
        int rc = SQLITE_OK;
        if (auto* i = std::get_if<int64_t>(&value))
            rc = sqlite3_bind_int64(FStmt, index, *i);
        else if (auto* d = std::get_if<double>(&value))
            rc = sqlite3_bind_double(FStmt, index, *d);
        else if (auto* s = std::get_if<std::string>(&value))
            rc = sqlite3_bind_text(FStmt, index, s->data(), int(s->size()), SQLITE_STATIC);
        else
            rc = sqlite3_bind_null(FStmt, index);
        Check(rc);
    }
    void BindText(int index, std::string_view text) {
        Check(sqlite3_bind_text(FStmt, index, text.data(), int(text.size()), SQLITE_STATIC));
    }
    void BindInt(int index, int64_t value) { Check(sqlite3_bind_int64(FStmt, index, value)); }
    // True while a row is there.
    bool Step() {
        int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Check(rc);
        return false;
    }
    void Run() {
        while (Step()) {
        }
    }
    int64_t Int(int column) { return sqlite3_column_int64(FStmt, column); }
    std::string Text(int column) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, column));
        return text ? std::string(text, size_t(sqlite3_column_bytes(FStmt, column))) : std::string();
    }
    TStoreValue Value(int column) {
        switch (sqlite3_column_type(FStmt, column)) {
            case SQLITE_INTEGER: return sqlite3_column_int64(FStmt, column);
            case SQLITE_FLOAT: return sqlite3_column_double(FStmt, column);
            case SQLITE_NULL: return std::monostate{};
            default: return Text(column);
        }
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw EPortalStoreError(sqlite3_errmsg(FDb));
    }
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

TPortalStore::TPortalStore(std::string path, std::vector<TStoreKind> kinds, TStoreOpen mode, TFill fill)
    : FPath(std::move(path)), FKinds(std::move(kinds)), FWriterId(NewGUID()), FFill(std::move(fill)) {
    try {
        Open(mode);
    } catch (...) {
        FStatements.clear();
        sqlite3_close(FDb);
        FDb = nullptr;
        throw;
    }
}

TPortalStore::~TPortalStore() {
    FStatements.clear();
    sqlite3_close(FDb);
}

void TPortalStore::Fail(std::string_view what) { FailAt(FPath, what); }

namespace {

// SQLite keeps files beside a store named after it, the longest its rollback journal ("-journal",
// while a new store's tables are made): a store whose name leaves no room for that name cannot be
// made, and SQLite says only "unable to open database file".
void CheckNameRoom(const std::string& path) {
    constexpr size_t Longest = sizeof "-journal" - 1;
    const std::string name = std::filesystem::path(path).filename().string();
    long most = ::pathconf(FolderOf(path).c_str(), _PC_NAME_MAX);
    if (most <= 0) most = 255;
    if (name.size() + Longest <= size_t(most)) return;
    FailAt(path, "cannot be created: its name is " + std::to_string(name.size()) +
                     " bytes long, and SQLite keeps files beside a store named after it with up to " + std::to_string(Longest) +
                     " bytes more (\"-journal\"), past the " + std::to_string(most) +
                     " bytes a file name may have there: give the store a name of " + std::to_string(size_t(most) - Longest) +
                     " bytes at most.");
}

}  // namespace

void TPortalStore::CheckNewPath(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENAMETOOLONG)) return;
    CheckNameRoom(path);
    std::vector<std::string> found;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string side = path + suffix;
        if (::lstat(side.c_str(), &st) == 0) found.push_back(side);
    }
    if (found.empty()) return;
    std::string names, moves;
    for (size_t i = 0; i < found.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == found.size() ? " and " : ", ") + Quoted(found[i]);
        moves += (i == 0 ? "mv " : "; mv ") + Quoted(found[i]) + " " + Quoted(found[i] + ".old");
    }
    const bool one = found.size() == 1;
    FailAt(path, "cannot be created: " + names + (one ? " is there, a file" : " are there, files") +
                     " SQLite keeps beside a store, left by one that was moved away, removed or is open still: a new "
                     "store would take " + (one ? "it" : "them") + " as its own. Put that store back, or move " +
                     (one ? "it" : "them") + " aside (for example " + moves + ").");
}

namespace {

// Syncs a file or folder to the disk; false when that fails.
bool SyncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

void TPortalStore::Open(TStoreOpen mode) {
    std::error_code ec;
    FReadOnly = mode == TStoreOpen::ReadOnly;
    // A link would let the store (and the files SQLite makes beside it) live where its path does
    // not say; the file it points to is opened by its own path.
    struct stat link {};
    if (::lstat(FPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        Fail("is a symbolic link; give the path of the file it points to.");
    const bool exists = std::filesystem::exists(FPath, ec);
    const bool mayCreate = mode != TStoreOpen::Existing && mode != TStoreOpen::ReadOnly;
    if (!exists && !mayCreate) Fail("does not exist.");
    if (exists && !std::filesystem::is_regular_file(FPath, ec)) Fail("is not a file.");
    const bool hasContent = exists && std::filesystem::file_size(FPath, ec) > 0;
    if (exists && !hasContent && mode != TStoreOpen::CreateOwnIfMissing) Fail("is empty: it is not a portal store.");
    if (!hasContent && mayCreate) {
        if (!exists) {
            CheckNewPath(FPath);
            const std::string folder = std::filesystem::path(FPath).parent_path().string();
            if (!folder.empty() && mode == TStoreOpen::CreateInExistingFolder && !DirectoryExists(folder))
                Fail("cannot be created: its folder \"" + folder + "\" does not exist.");
            // The store holds scrambled keys: made for its owner alone, as are the folders made for it.
            if (!folder.empty() && !ForcePrivateDirectories(folder)) Fail("cannot be created: its folder cannot be made.");
        }
        FCreated = MakeNew(!exists);
    }
    // Read for reading alone, a store is still opened as a writer would: the last connection to
    // close folds SQLite's write-ahead log back into the file and takes it and its index away, and
    // a reader that cannot do so (another process has the store open) leaves them to that one. A
    // connection opened for reading alone could do neither, and left both beside the store for
    // good. query_only keeps it from writing anything; a file the system will not let us write is
    // opened for reading alone, as it is.
    // SQLite keeps a store's log and the log's index beside it, in its folder: in a folder this
    // process may not write, a store can be read only as it stands (below), and never written.
    const std::string folder = FolderOf(FPath);
    std::string unwritable;
    if (::access(folder.c_str(), W_OK) != 0 && errno != ENOENT) unwritable = std::strerror(errno);
    // No log beside the store: no program has it open, and none that cannot write the folder
    // could. The file is then the whole store, read as it stands without a log or its index (which
    // could not be made); so is it beside a log of no committed transaction (a writer killed in its
    // middle), which SQLite would ignore. A log that holds one but not its index (a writer killed,
    // the index taken away) cannot be read there: SQLite reads the log only through an index it
    // makes beside it. A log with its index (a writer has the store open) is read as it is.
    struct stat wal {}, shm {};
    const bool hasWal = ::lstat((FPath + "-wal").c_str(), &wal) == 0, hasShm = ::lstat((FPath + "-shm").c_str(), &shm) == 0;
    const bool logHeld = !unwritable.empty() && hasWal && !hasShm && LogHoldsCommits(FPath + "-wal");
    const std::string logUnread = "beside it stands its write-ahead log \"" + FPath +
                                  "-wal\", holding records, without the log's index (\"" + FPath +
                                  "-shm\"), which SQLite must make there to read the log";
    // A writer there is refused, once the store has been read as the readers read it: it sends the
    // person to `list` and `dump` only where they read it, and names what they would refuse.
    const bool writeRefused = !unwritable.empty() && !FReadOnly;
    const std::string notWritten = "cannot be written: its folder \"" + folder + "\" cannot be written (" + unwritable +
                                   "), and SQLite keeps the store's log beside it there. ";
    std::string opened = FPath;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (!unwritable.empty()) {
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
        const std::string toDo = ". Give the folder write permission (a writer then folds the log into the store), or copy the "
                                 "store together with its -wal file to a folder that has it.";
        if (logHeld && writeRefused) Fail(notWritten + "Nor can it be read there: " + logUnread + toDo);
        if (logHeld) Fail("cannot be read in its folder \"" + folder + "\", which cannot be written (" + unwritable + "): " + logUnread + toDo);
        opened = UriOf(FPath) + (hasShm ? "" : "?immutable=1");
    }
    if (sqlite3_open_v2(opened.c_str(), &FDb, flags, nullptr) != SQLITE_OK)
        Fail(std::string("cannot be opened: ") + (FDb ? sqlite3_errmsg(FDb) : "out of memory"));
    sqlite3_extended_result_codes(FDb, 0);
    // Another process may hold the write lock for a moment; wait for it rather than fail.
    sqlite3_busy_timeout(FDb, 5000);
    if (FReadOnly) TSqlStatement(FDb, "PRAGMA query_only=1").Run();
    // Nothing is written before the file has shown that it is ours.
    try {
        CheckFormat();
    } catch (const EPortalStoreError& e) {
        const std::string said = MessageAt(FPath, "");
        if (unwritable.empty() || !e.Message().starts_with(said)) throw;
        Fail("cannot be read in its folder \"" + folder + "\", which cannot be written (" + unwritable +
             "): it " + e.Message().substr(said.size()));
    }
    CheckMadeWhole();
    if (writeRefused) {
        bool read = true;
        try {
            CheckTables();
        } catch (const EPortalStoreError&) {
            read = false;
        }
        Fail(notWritten + "Give the folder write permission, or copy the store to a folder that has it" +
             (read ? "; \"list\" and \"dump\" read it where it is." : "."));
    }
    if (FReadOnly) {
        CheckTables();
        return;
    }
    try {
        Prepare();
        UpgradeTables();
    } catch (const EPortalStoreError& e) {
        Fail(std::string("cannot be prepared: ") + e.Message());
    }
    // Only a file that has shown to be a store, and is open for writing, loses what group and
    // others may do with it: it holds scrambled keys.
    struct stat st {};
    if (::stat(FPath.c_str(), &st) == 0 && (st.st_mode & 077)) ::chmod(FPath.c_str(), st.st_mode & 07700);
    // A making killed after its store was moved into place left its folder, empty: no making of
    // this store might come again to take it away, so a writer does, as a making would.
    RemoveEndedMakings(FPath);
}

void TPortalStore::Prepare() {
    TSqlStatement(FDb, "PRAGMA journal_mode=WAL").Run();
    // Up to 64 MiB of pages stay in memory: past the default 2 MiB a large store read its
    // pages back from the file one system call each.
    TSqlStatement(FDb, "PRAGMA cache_size=-65536").Run();
    TSqlStatement(FDb, "PRAGMA synchronous=NORMAL").Run();
}

bool TPortalStore::MakeNew(bool missing) {
    CheckNameRoom(FPath);
    const std::filesystem::path store(FPath);
    const std::string folder = FolderOf(FPath);
    // Whatever becomes of the making, its folder goes with all that is in it; one a killed making
    // left goes with the next.
    TMakingFolder making(FPath, "making");
    if (making.Path().empty()) Fail(std::string("cannot be created: ") + std::strerror(errno) + ".");
    const std::string& made = making.Path();
    const std::string building = (std::filesystem::path(made) / store.filename()).string();
    if (!missing) {
        // The empty file at the library's own default path is a making cut short: it is taken away
        // (moved into the making's folder in one step), unless it turns out to have become a store
        // meanwhile, which goes back where it was.
        const std::string taken = (std::filesystem::path(made) / "empty").string();
        if (::rename(FPath.c_str(), taken.c_str()) != 0) {
            if (errno == ENOENT) return MakeNew(true);
            Fail(std::string("cannot be created: the empty file in its place cannot be moved: ") + std::strerror(errno) + ".");
        }
        struct stat st {};
        if (::stat(taken.c_str(), &st) != 0 || st.st_size > 0) {
            if (RenameFile(taken, FPath)) return false;
            // Another file came in its place meanwhile: what was taken is kept where it is named.
            making.Keep();
            Fail("changed while it was made anew: the file that stood there is now \"" + taken + "\".");
        }
    }
    // The new store is made whole under a name of its own: the tables, the records it starts with,
    // flushed to the disk and closed (its log folded into it). A making that fails (a full disk)
    // leaves nothing under the store's name, where the next open would find a store of no records.
    const int fd = ::open(building.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) Fail(std::string("cannot be created: ") + std::strerror(errno) + ".");
    ::close(fd);
    try {
        if (sqlite3_open_v2(building.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw EPortalStoreError(FDb ? sqlite3_errmsg(FDb) : "out of memory");
        sqlite3_extended_result_codes(FDb, 0);
        Prepare();
        Initialise();
        UpgradeTables();
        if (FFill) FFill(*this);
        FStatements.clear();
        const int closed = sqlite3_close(FDb);
        FDb = nullptr;
        if (closed != SQLITE_OK) throw EPortalStoreError("it could not be closed");
        struct stat log {};
        if (::stat((building + "-wal").c_str(), &log) == 0 && log.st_size > 0)
            throw EPortalStoreError("its write-ahead log could not be folded into it");
        if (!SyncPath(building, O_RDONLY)) throw EPortalStoreError(std::strerror(errno));
    } catch (const EPortalStoreError& e) {
        FStatements.clear();
        sqlite3_close(FDb);
        FDb = nullptr;
        if (e.Message().rfind("The portal store", 0) == 0) throw;
        Fail(std::string("cannot be prepared: ") + e.Message() + "; nothing was made.");
    }
    // Asked again: what stood beside the path may have come while the store was made. Then moved
    // into place without replacing anything: a store another program made meanwhile is the one
    // opened, and this one goes.
    CheckNewPath(FPath);
    if (!RenameFile(building, FPath)) {
        if (errno == EEXIST) return false;
        Fail(std::string("cannot be put in place: ") + std::strerror(errno) + "; nothing was made.");
    }
    SyncPath(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

void TPortalStore::CheckFormat() {
    int tables = 0;
    bool ours = false;
    try {
        TSqlStatement list(FDb, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (list.Step()) {
            ++tables;
            if (list.Text(0) == "velmora_store") ours = true;
        }
    } catch (const EPortalStoreError& e) {
        Fail("is not a portal store or is damaged (" + e.Message() + ").");
    }
    // A store is made whole elsewhere and put here: a database of nothing may be someone's.
    if (tables == 0) Fail("is not a portal store: it is a database without tables.");
    if (!ours) Fail("is not a portal store: it is another program's database.");
    try {
        TSqlStatement check(FDb, "PRAGMA quick_check");
        // SQLite may name a hundred problems, some rows holding several lines: the first tells
        // what is wrong, the count how much.
        std::vector<std::string> problems;
        bool answered = false;
        while (check.Step()) {
            answered = true;
            const std::string rows = check.Text(0);
            for (size_t at = 0; at <= rows.size();) {
                size_t end = rows.find('\n', at);
                if (end == std::string::npos) end = rows.size();
                const std::string line = rows.substr(at, end - at);
                if (!line.empty() && line != "ok" && !line.starts_with("*** in database")) problems.push_back(line);
                at = end + 1;
            }
        }
        if (!answered) Fail("is damaged: no answer from the check.");
        if (!problems.empty())
            Fail("is damaged: " + problems.front() +
                 (problems.size() == 1 ? std::string(".")
                                       : " (and " + std::to_string(problems.size() - 1) + " more problems found)."));
    } catch (const EPortalStoreError& e) {
        if (e.Message().rfind("The portal store", 0) == 0) throw;
        Fail("is damaged (" + e.Message() + ").");
    }
    std::string format, schema;
    try {
        TSqlStatement read(FDb, "SELECT key, value FROM velmora_store");
        while (read.Step()) {
            std::string key = read.Text(0);
            if (key == "format") format = read.Text(1);
            if (key == "schema") schema = read.Text(1);
        }
    } catch (const EPortalStoreError& e) {
        Fail("is damaged (" + e.Message() + ").");
    }
    if (format != FormatName) Fail("is not a portal store: its format is \"" + format + "\".");
    int version = 0;
    if (schema.empty() || schema.size() > 9 || schema.find_first_not_of("0123456789") != std::string::npos)
        Fail("is damaged: its schema version \"" + schema + "\" is not a number.");
    version = std::stoi(schema);
    if (version > SchemaVersion)
        Fail("was written by a newer version (schema " + std::to_string(version) + "); this version reads schema " +
             std::to_string(SchemaVersion) + " and older.");
    if (version < 1) Fail("is damaged: its schema version is " + std::to_string(version) + ".");
}

void TPortalStore::CheckMadeWhole() {
    // A store is put in place with the tables of its records; an old making cut short (a full
    // disk) left the store's own tables alone, and completed empty it would run on no records at
    // all: no workspace, no one to sign in, nothing said. A store that lacks some of them only
    // (written before a kind was known) gets them when it is opened for writing.
    for (const TStoreKind& kind : FKinds) {
        TSqlStatement info(FDb, "PRAGMA table_info(" + QuoteName(kind.Name) + ")");
        if (info.Step()) return;
    }
    if (FKinds.empty()) return;
    Fail("holds none of the tables of its records (\"" + FKinds.front().Name +
         "\" among them): its making was cut short. Move it aside, with the files beside it (" + Quoted(FPath + "-wal") +
         ", " + Quoted(FPath + "-shm") + "), and a new store is made in its place.");
}

void TPortalStore::CheckTables() {
    for (const TStoreKind& kind : FKinds) {
        std::vector<std::string> columns;
        TSqlStatement info(FDb, "PRAGMA table_info(" + QuoteName(kind.Name) + ")");
        while (info.Step()) columns.push_back(info.Text(1));
        if (columns.empty()) Fail("lacks the table of the kind \"" + kind.Name + "\"; opening it for writing adds it.");
        for (const TStoreField& field : kind.Fields) {
            if (std::find(columns.begin(), columns.end(), field.Name) == columns.end())
                Fail("lacks the column \"" + field.Name + "\" of the kind \"" + kind.Name +
                     "\"; opening it for writing adds it.");
        }
    }
}

void TPortalStore::Initialise() {
    Write([&](TWriter&) {
        TSqlStatement(FDb, "CREATE TABLE velmora_store (key TEXT PRIMARY KEY, value TEXT NOT NULL)").Run();
        TSqlStatement(FDb,
                      "CREATE TABLE velmora_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, "
                      "guid TEXT NOT NULL, writer TEXT NOT NULL)")
            .Run();
        TSqlStatement(FDb, "CREATE INDEX velmora_changes_kind ON velmora_changes (kind, seq)").Run();
        TSqlStatement insert(FDb, "INSERT INTO velmora_store (key, value) VALUES (?, ?)");
        insert.BindText(1, "format");
        insert.BindText(2, FormatName);
        insert.Run();
        insert.Reset();
        const std::string schema = std::to_string(SchemaVersion);
        insert.BindText(1, "schema");
        insert.BindText(2, schema);
        insert.Run();
    });
}

void TPortalStore::UpgradeTables() {
    Write([&](TWriter&) {
        for (const TStoreKind& kind : FKinds) {
            if (kind.Name.starts_with(TablePrefix)) Fail("cannot hold the kind \"" + kind.Name + "\".");
            std::string sql = "CREATE TABLE IF NOT EXISTS " + QuoteName(kind.Name) +
                              " (seq INTEGER PRIMARY KEY AUTOINCREMENT, GUID TEXT NOT NULL UNIQUE";
            for (const TStoreField& field : kind.Fields) sql += ", " + QuoteName(field.Name) + " " + SqlType(field.Type);
            TSqlStatement(FDb, sql + ")").Run();
            // A store written before a kind gained a field gets the column, empty in old rows.
            std::vector<std::string> columns;
            TSqlStatement info(FDb, "PRAGMA table_info(" + QuoteName(kind.Name) + ")");
            while (info.Step()) columns.push_back(info.Text(1));
            for (const TStoreField& field : kind.Fields) {
                if (std::find(columns.begin(), columns.end(), field.Name) != columns.end()) continue;
                TSqlStatement(FDb, "ALTER TABLE " + QuoteName(kind.Name) + " ADD COLUMN " + QuoteName(field.Name) +
                                       " " + SqlType(field.Type))
                    .Run();
            }
        }
    });
}

int TPortalStore::KindIndex(std::string_view name) const {
    for (size_t i = 0; i < FKinds.size(); ++i)
        if (FKinds[i].Name == name) return int(i);
    return -1;
}

TSqlStatement& TPortalStore::Statement(TQuery query, int kind, int field, const std::function<std::string()>& sql) {
    // A number names the statement: finding it makes no text.
    const uint64_t key = uint64_t(query) << 48 | uint64_t(uint32_t(kind)) << 16 | uint64_t(uint16_t(field));
    auto found = FStatements.find(key);
    if (found != FStatements.end()) return found->second->Reset();
    auto& st = FStatements[key];
    st = std::make_unique<TSqlStatement>(FDb, sql());
    return *st;
}

namespace {
std::string ColumnList(const TStoreKind& kind) {
    std::string list = "seq, GUID";
    for (const TStoreField& field : kind.Fields) list += ", " + QuoteName(field.Name);
    return list;
}
}  // namespace

TStoreRow TPortalStore::ReadRow(TSqlStatement& st, int kind) {
    TStoreRow row;
    row.Seq = st.Int(0);
    row.GUID = st.Text(1);
    const size_t count = FKinds[size_t(kind)].Fields.size();
    row.Values.reserve(count);
    for (size_t i = 0; i < count; ++i) row.Values.push_back(st.Value(int(i) + 2));
    return row;
}

void TPortalStore::BindRow(TSqlStatement& st, int kind, const TStoreRow& row, int first) {
    const size_t count = FKinds[size_t(kind)].Fields.size();
    const TStoreValue none;
    for (size_t i = 0; i < count; ++i) st.Bind(first + int(i), i < row.Values.size() ? row.Values[i] : none);
}

std::vector<TStoreRow> TPortalStore::ReadAll(int kind) {
    const TStoreKind& k = FKinds.at(size_t(kind));
    auto& st = Statement(TQuery::All, kind, 0,
                         [&] { return "SELECT " + ColumnList(k) + " FROM " + QuoteName(k.Name) + " ORDER BY seq"; });
    std::vector<TStoreRow> rows;
    while (st.Step()) rows.push_back(ReadRow(st, kind));
    st.Reset();
    return rows;
}

bool TPortalStore::Read(int kind, std::string_view guid, TStoreRow& row) {
    const TStoreKind& k = FKinds.at(size_t(kind));
    auto& st = Statement(TQuery::One, kind, 0, [&] {
        return "SELECT " + ColumnList(k) + " FROM " + QuoteName(k.Name) + " WHERE GUID = ?";
    });
    st.BindText(1, guid);
    const bool found = st.Step();
    if (found) row = ReadRow(st, kind);
    st.Reset();
    return found;
}

bool TPortalStore::Contains(int kind, std::string_view guid) {
    const TStoreKind& k = FKinds.at(size_t(kind));
    auto& st = Statement(TQuery::Exists, kind, 0, [&] { return "SELECT 1 FROM " + QuoteName(k.Name) + " WHERE GUID = ?"; });
    st.BindText(1, guid);
    const bool found = st.Step();
    st.Reset();
    return found;
}

std::vector<std::string> TPortalStore::FindByField(int kind, int field, std::string_view value, int limit) {
    const TStoreKind& k = FKinds.at(size_t(kind));
    const std::string& column = k.Fields.at(size_t(field)).Name;
    auto& st = Statement(TQuery::Find, kind, field, [&] {
        return "SELECT GUID FROM " + QuoteName(k.Name) + " WHERE " + QuoteName(column) + " = ? ORDER BY seq LIMIT ?";
    });
    st.BindText(1, value);
    st.BindInt(2, limit);
    std::vector<std::string> guids;
    while (st.Step()) guids.push_back(st.Text(0));
    st.Reset();
    return guids;
}

int64_t TPortalStore::Count(int kind) {
    const TStoreKind& k = FKinds.at(size_t(kind));
    auto& st = Statement(TQuery::Count, kind, 0, [&] { return "SELECT COUNT(*) FROM " + QuoteName(k.Name); });
    int64_t count = st.Step() ? st.Int(0) : 0;
    st.Reset();
    return count;
}

int64_t TPortalStore::LastChange() {
    auto& st = Statement(TQuery::LastChange, 0, 0, [] { return "SELECT COALESCE(MAX(seq), 0) FROM velmora_changes"; });
    int64_t last = st.Step() ? st.Int(0) : 0;
    st.Reset();
    return last;
}

std::vector<TStoreChange> TPortalStore::ChangesSince(int64_t after, const std::vector<int>& kinds) {
    std::vector<TStoreChange> changes;
    auto collect = [&](TSqlStatement& st) {
        while (st.Step()) {
            TStoreChange change;
            change.Seq = st.Int(0);
            change.Kind = KindIndex(st.Text(1));
            change.GUID = st.Text(2);
            // Kinds this build does not know stay in the file for the builds that do.
            if (change.Kind >= 0) changes.push_back(std::move(change));
        }
        st.Reset();
    };
    if (kinds.empty()) {
        auto& st = Statement(TQuery::Changes, 0, 0, [] {
            return "SELECT seq, kind, guid FROM velmora_changes WHERE seq > ? AND writer <> ? ORDER BY seq";
        });
        st.BindInt(1, after);
        st.BindText(2, FWriterId);
        collect(st);
        return changes;
    }
    for (int kind : kinds) {
        auto& st = Statement(TQuery::KindChanges, 0, 0, [] {
            return "SELECT seq, kind, guid FROM velmora_changes WHERE kind = ? AND seq > ? AND writer <> ? ORDER BY seq";
        });
        st.BindText(1, FKinds.at(size_t(kind)).Name);
        st.BindInt(2, after);
        st.BindText(3, FWriterId);
        collect(st);
    }
    std::sort(changes.begin(), changes.end(), [](const TStoreChange& a, const TStoreChange& b) { return a.Seq < b.Seq; });
    return changes;
}

void TPortalStore::Write(const std::function<void(TWriter&)>& body) {
    if (!sqlite3_get_autocommit(FDb)) throw EPortalStoreError("A write of the portal store is already running.");
    TSqlStatement(FDb, "BEGIN IMMEDIATE").Run();
    try {
        TWriter writer(*this);
        body(writer);
        TSqlStatement(FDb, "COMMIT").Run();
    } catch (...) {
        if (!sqlite3_get_autocommit(FDb)) sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void TPortalStore::TWriter::Log(int kind, std::string_view guid) {
    auto& st = FStore.Statement(TQuery::Log, 0, 0, [] { return "INSERT INTO velmora_changes (kind, guid, writer) VALUES (?, ?, ?)"; });
    st.BindText(1, FStore.FKinds.at(size_t(kind)).Name);
    st.BindText(2, guid);
    st.BindText(3, FStore.FWriterId);
    st.Run();
}

std::string TPortalStore::TWriter::Insert(int kind, TStoreRow& row) {
    // A random GUID colliding with a stored one is next to impossible; try again if it does.
    for (int attempt = 0;; ++attempt) {
        row.GUID = NewGUID();
        if (!Exists(kind, row.GUID)) break;
        if (attempt == 8) throw EPortalStoreError("No free GUID could be made for a new record.");
    }
    Store(kind, row);
    return row.GUID;
}

bool TPortalStore::TWriter::InsertWithGUID(int kind, TStoreRow& row) {
    if (row.GUID.empty()) throw EPortalStoreError("A record without GUID cannot be stored.");
    if (Exists(kind, row.GUID)) return false;
    Store(kind, row);
    return true;
}

void TPortalStore::TWriter::Store(int kind, TStoreRow& row) {
    const TStoreKind& k = FStore.FKinds.at(size_t(kind));
    auto& st = FStore.Statement(TQuery::Insert, kind, 0, [&] {
        std::string sql = "INSERT INTO " + QuoteName(k.Name) + " (GUID";
        std::string values = "?";
        for (const TStoreField& field : k.Fields) {
            sql += ", " + QuoteName(field.Name);
            values += ", ?";
        }
        return sql + ") VALUES (" + values + ")";
    });
    st.BindText(1, row.GUID);
    FStore.BindRow(st, kind, row, 2);
    st.Run();
    row.Seq = sqlite3_last_insert_rowid(FStore.FDb);
    Log(kind, row.GUID);
}

bool TPortalStore::TWriter::Update(int kind, const TStoreRow& row) {
    const TStoreKind& k = FStore.FKinds.at(size_t(kind));
    auto& st = FStore.Statement(TQuery::Update, kind, 0, [&] {
        std::string sql = "UPDATE " + QuoteName(k.Name) + " SET ";
        for (size_t i = 0; i < k.Fields.size(); ++i) sql += (i ? ", " : "") + QuoteName(k.Fields[i].Name) + " = ?";
        if (k.Fields.empty()) sql += "GUID = GUID";
        return sql + " WHERE GUID = ?";
    });
    FStore.BindRow(st, kind, row, 1);
    st.BindText(int(k.Fields.size()) + 1, row.GUID);
    st.Run();
    if (sqlite3_changes(FStore.FDb) == 0) return false;
    Log(kind, row.GUID);
    return true;
}

bool TPortalStore::TWriter::Delete(int kind, std::string_view guid) {
    const TStoreKind& k = FStore.FKinds.at(size_t(kind));
    auto& st = FStore.Statement(TQuery::Delete, kind, 0, [&] { return "DELETE FROM " + QuoteName(k.Name) + " WHERE GUID = ?"; });
    st.BindText(1, guid);
    st.Run();
    if (sqlite3_changes(FStore.FDb) == 0) return false;
    Log(kind, guid);
    return true;
}

bool TPortalStore::TWriter::Exists(int kind, std::string_view guid) { return FStore.Contains(kind, guid); }

std::string TPortalStore::NewGUID() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    // The time leads, so the GUIDs of new records rise and a table's GUID index grows at its end:
    // a write then changes a few pages of it rather than one page per record, however large the
    // table. The other 74 bits stay random.
    GUID guid = CreateGUID();
    guid.Data1 = uint32_t(milliseconds >> 16);
    guid.Data2 = uint16_t(milliseconds);
    guid.Data3 = uint16_t((guid.Data3 & 0x0FFF) | 0x7000);
    std::string text = GUIDToString(guid);
    return text.substr(1, text.size() - 2);
}

}  // namespace velmora::portalcache
