#pragma once
// How the file cache knows its own copy of a revision's file: by what a person cannot set back.
// A save changes the file's change time (and often its inode and size); `touch -r`, `cp -p` and
// `rsync -t` put the modification time back, never the change time. On a file system whose change
// times are whole seconds a save within the same second keeps it too, so there a digest of the
// bytes is kept as well.
//
// The identities of a workspace's copies are kept beside its index file, in a journal of lines
// the cache appends to under the index's lock ("GUID.xml.own-copies"); the index file keeps its
// format, which other readers rely on. A line cut short by a crash is ignored: its copy is then
// taken for the person's and kept aside once, never deleted. A compaction writes the journal anew
// under "GUID.xml.own-copies.PID-HOST.XXXXXX" (HOST: eight hexadecimal digits of the machine's
// name) before it takes the journal's name; what one killed meanwhile left is removed by the next
// compaction on this machine once its process has ended.
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace velmora {

struct TCopyIdentity {
    // False: the file the record names is not the cache's copy (the person changed it).
    bool Own = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Changed{};
    bool Digested = false;
    uint64_t Digest = 0;
};

// The identity of the regular file at Path as it is now (Own false when there is none).
TCopyIdentity IdentityOf(const std::string& Path);
// Whether the regular file at Path is still the file Identity was taken of, unchanged.
bool StillIs(const TCopyIdentity& Identity, const std::string& Path);
// Whether the file at Path is the same file as Before with the same size and modification time:
// a rename of the cache's own (which moves its change time) changed nothing else.
bool SameContents(const struct stat& Before, const std::string& Path);
// Whether the regular files at Path and Other hold the same bytes (false when either cannot be
// read whole).
bool SameBytes(const std::string& Path, const std::string& Other);

// The identities of one workspace's copies by revision GUID, as the journal holds them.
class TOwnCopyJournal {
public:
    explicit TOwnCopyJournal(std::string FileName) : FFileName(std::move(FileName)) {}
    // Reads the journal again when it changed since this one last read or wrote it.
    void Sync();
    // The identity known for the revision; null when the journal knows nothing of it.
    const TCopyIdentity* Find(const std::string& RevisionGUID) const;
    // Notes what is known of the revision's copy now (appended to the journal); a GUID that a
    // line cannot hold is forgotten instead, so its copy counts as the person's.
    void Note(const std::string& RevisionGUID, const TCopyIdentity& Identity);
    // The revision is gone: nothing is known of it any more.
    void Drop(const std::string& RevisionGUID);

private:
    void Append(const std::string& Line);
    void Compact();

    std::string FFileName;
    std::unordered_map<std::string, TCopyIdentity> FKnown;
    size_t FLines = 0;
    struct stat FOnDisk {};
};

}  // namespace velmora
