#pragma once
// What SQLite's write-ahead log beside a store holds, read as SQLite reads it when it opens the
// store: only frames whose salts are the header's and whose running checksums hold count, up to
// the first that does not, and of those only the ones up to a transaction's commit. A log of a
// transaction that never committed (a writer killed in its middle, its pages spilled into the log)
// holds no records: SQLite ignores it, and the store file alone is the store.
#include <string>

namespace velmora::portalcache {

// Whether the log at `path` holds a committed transaction. False for a log that is missing, empty,
// cut within its header, or not SQLite's; true when it cannot be read (it may hold one).
bool LogHoldsCommits(const std::string& path);

}  // namespace velmora::portalcache
