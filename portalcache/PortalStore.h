#pragma once
// The portal's persistent store: one SQLite file holding a table per record kind, each row a
// record keyed by its GUID, and a change log that lets every process sharing the file bring its
// own snapshot up to date with what the others wrote.
//
// Tables are named after the kind ("ULB_Workspace"), with the columns "seq" (insertion order,
// never reused), "GUID" and one column per field. The store's own table "velmora_store" names
// the format and the schema version; "velmora_changes" lists every write with the writer that
// made it. The file runs in WAL mode so that several processes read while one writes.
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

VELMORA_EXCEPTION_CLASS(EPortalStoreError, Exception)

namespace velmora::portalcache {

enum class TFieldType { String, Integer, Boolean, Double, DateTime };

struct TStoreField {
    std::string Name;
    TFieldType Type;
};

// A record kind as the store sees it: its table and its value columns in order.
struct TStoreKind {
    std::string Name;
    std::vector<TStoreField> Fields;
};

// Null stands for a column the row does not set (a kind that gained a field later).
using TStoreValue = std::variant<std::monostate, int64_t, double, std::string>;
// A stored value's text; empty for null and numbers.
inline std::string TextOf(const TStoreValue& value) {
    auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

struct TStoreRow {
    int64_t Seq = 0;
    std::string GUID;
    std::vector<TStoreValue> Values;
};

// One entry of the change log: a record of a kind was written (or deleted) by a writer.
struct TStoreChange {
    int64_t Seq = 0;
    int Kind = -1;
    std::string GUID;
};

// CreateIfMissing makes the file and the folders above it; CreateInExistingFolder makes the file
// only, in a folder that must be there (a path someone typed: a slip makes no folders).
// CreateOwnIfMissing is CreateIfMissing for the library's own default file, where a zero-byte
// file can only be a creation cut short and is replaced by the store; anywhere else an existing
// empty file is someone's and is refused as no store. A new store is made whole under a name of
// its own beside the path and moved there only then (see TPortalStore).
// ReadOnly: opened for reading alone; nothing in the file changes (no table is added, no mode
// set), nothing is left beside it, and an empty file or one lacking a kind's table or column is
// refused.
enum class TStoreOpen { Existing, CreateIfMissing, CreateInExistingFolder, CreateOwnIfMissing, ReadOnly };

class TSqlStatement;

class TPortalStore {
public:
    static constexpr int SchemaVersion = 1;
    static constexpr std::string_view FormatName = "velmora-portal";

    // What a new store holds before it is put in place (the seed records), written through it.
    using TFill = std::function<void(TPortalStore&)>;
    // Opens the file, creating and initialising it when allowed: a new file is its owner's alone
    // (0600) in folders made 0700, and an existing one opened for writing loses the permissions
    // of group and others (it holds scrambled keys). A new store is made in a private folder
    // beside the path (TMakingFolder: the folders killed makings left go first), with its tables
    // and what `fill` writes, flushed and closed, and only then moved to the path, without
    // replacing anything: a making that fails (a full disk) leaves nothing, and a store another
    // program put there meanwhile is the one opened. A foreign file, a damaged one (the first line
    // of SQLite's quick check tells how), one written by a newer schema, one that holds none of its
    // kinds' tables (a making cut short by an older version), or a path that is a symbolic link
    // raises EPortalStoreError and is left as it was. A store in a folder this process may not
    // write is opened for reading alone (read as it stands) and refused to a writer, naming the
    // folder.
    TPortalStore(std::string path, std::vector<TStoreKind> kinds, TStoreOpen mode, TFill fill = {});
    ~TPortalStore();
    TPortalStore(const TPortalStore&) = delete;
    TPortalStore& operator=(const TPortalStore&) = delete;

    const std::string& Path() const { return FPath; }
    const std::vector<TStoreKind>& Kinds() const { return FKinds; }
    int KindIndex(std::string_view name) const;
    // Identifies this connection's writes in the change log.
    const std::string& WriterId() const { return FWriterId; }
    // True when the file was created by this open.
    bool Created() const { return FCreated; }

    // Every row of a kind in insertion order.
    std::vector<TStoreRow> ReadAll(int kind);
    bool Read(int kind, std::string_view guid, TStoreRow& row);
    bool Contains(int kind, std::string_view guid);
    int64_t Count(int kind);
    // The GUIDs of the records of a kind whose field holds the value (at most `limit`).
    std::vector<std::string> FindByField(int kind, int field, std::string_view value, int limit);

    // The latest change-log entry (0 for none).
    int64_t LastChange();
    // Entries after `after` for the kinds asked for (all when empty), oldest first, leaving out
    // this connection's own writes.
    std::vector<TStoreChange> ChangesSince(int64_t after, const std::vector<int>& kinds);

    // Writes go through a writer inside one transaction: all of it or nothing.
    class TWriter {
    public:
        // Stores a new record under a GUID made here; answers it and fills row.Seq and row.GUID.
        std::string Insert(int kind, TStoreRow& row);
        // Stores a record under the GUID it brings (seed data, imports); false when taken.
        bool InsertWithGUID(int kind, TStoreRow& row);
        // Replaces the values of an existing record; false when there is none.
        bool Update(int kind, const TStoreRow& row);
        // false when there was no such record.
        bool Delete(int kind, std::string_view guid);
        bool Exists(int kind, std::string_view guid);

    private:
        friend class TPortalStore;
        explicit TWriter(TPortalStore& store) : FStore(store) {}
        void Log(int kind, std::string_view guid);
        // Stores a record under a GUID known to be free.
        void Store(int kind, TStoreRow& row);
        TPortalStore& FStore;
    };
    void Write(const std::function<void(TWriter&)>& body);

    // Raises EPortalStoreError, naming them and what to do, when the files SQLite keeps beside a
    // store (its write-ahead log, the log's index, a rollback journal) stand at `path` where no
    // store is: left by a store that was moved away, removed or is open still, they would be taken
    // into a store made or moved there as its own (a log is replayed into it, and the store reads
    // as damaged). A store at `path`, or nothing at all, passes. Every store made where none was
    // is made only past this check.
    static void CheckNewPath(const std::string& path);

    // A new store GUID: 36 upper-case hexadecimal characters and hyphens, the first twelve the
    // time in milliseconds since 1970, so that later GUIDs sort after earlier ones; the rest
    // random but for the version and variant digits.
    static std::string NewGUID();

private:
    void Open(TStoreOpen mode);
    // Makes the new store and moves it to the path (a zero-byte file there taken away first, when
    // not missing); false when another program's store came there meanwhile.
    bool MakeNew(bool missing);
    void Prepare();
    void CheckFormat();
    void CheckMadeWhole();
    void CheckTables();
    void Initialise();
    void UpgradeTables();
    // The prepared statements, each made on its first use: a query, of a kind, on a field.
    enum class TQuery : uint16_t {
        All, One, Exists, Find, Count, LastChange, Changes, KindChanges, Log, Insert, Update, Delete
    };
    TSqlStatement& Statement(TQuery query, int kind, int field, const std::function<std::string()>& sql);
    void BindRow(TSqlStatement& st, int kind, const TStoreRow& row, int first);
    TStoreRow ReadRow(TSqlStatement& st, int kind);
    [[noreturn]] void Fail(std::string_view what);

    std::string FPath;
    std::vector<TStoreKind> FKinds;
    std::string FWriterId;
    bool FCreated = false;
    bool FReadOnly = false;
    TFill FFill;
    sqlite3* FDb = nullptr;
    std::unordered_map<uint64_t, std::unique_ptr<TSqlStatement>> FStatements;
};

}  // namespace velmora::portalcache
