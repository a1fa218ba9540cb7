#pragma once
// How the file cache knows its own copy of a revision's file: by what a person cannot set back,
// and by its bytes. A save changes the file's change time (and often its inode and size);
// `touch -r`, `cp -p` and `rsync -t` put the modification time back, never the change time. The
// identity is taken from the file system as the file stands after the cache wrote it, not from a
// cache of its attributes. Where the device, inode or change time moved with no edit (a FUSE mount
// that numbers inodes anew, a remount, another client's view of a network folder, a restore), and
// where change times are whole seconds, a digest of the bytes, taken as they passed through the
// cache, settles it; the common case reads no file.
//
// The digest is taken as the bytes pass (the download's answer, the upload's file as it is sent)
// and handed to the record with the placed file's identity, so a copy is never read back by its
// name: an edit made there after the placement is not taken for the cache's own.
//
// The identities of a workspace's copies are kept beside its index file, in a journal of lines
// the cache appends to under the index's lock ("GUID.xml.own-copies"), each flushed before the
// index that relies on it is written; the index file keeps its format, which other readers rely
// on. A copy of a revision the journal has no line for (its line cut short by a crash, the journal
// deleted or never writable, a cache an older version wrote) is taken for the person's unless it
// holds the very bytes placed over it: it is kept aside, never deleted. A date says nothing: a
// journal removed while no host ran leaves a cache that looks like one that never had one, and
// `touch -r` gives an edit the copy's date. What a host noted and the journal lost is written
// again under the index's lock, taken for that when the host is not holding it; a reading without
// the lock writes nothing, since a line another host appends under the lock meanwhile would be
// lost to a compaction's rename. A journal that cannot be written (a folder or a FIFO at its
// name, which is never waited on) is said once. A compaction writes the journal anew
// under "GUID.xml.own-copies.PID-HOST.XXXXXX" (HOST: eight hexadecimal digits of the machine's
// name) before it takes the journal's name; what one killed meanwhile left is removed by the next
// compaction on this machine once its process has ended.
#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

// Which digest a journal line holds: FNV-1a over every byte (the lines of earlier versions, a bare
// hexadecimal number, still read and trusted) or the byte digest (ByteDigest.h; "x" before the
// number), which the cache writes now.
enum class TDigestKind { Fnv1a, Bytes };

struct TCopyIdentity {
    // False: the file the record names is not the cache's copy (the person changed it).
    bool Own = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Changed{};
    bool Digested = false;
    uint64_t Digest = 0;
    TDigestKind Kind = TDigestKind::Bytes;
};

// The identity of the regular file at Path as it is now, its bytes read whole for the digest (Own
// false when there is none or it cannot be read): for a file the cache did not see pass.
TCopyIdentity IdentityOf(const std::string& Path);
// The identity of the open regular file Fd as the file system holds it now, with Digest (of Kind)
// as its bytes' digest, taken as they passed: the file is not read. Without Digest its bytes are
// read whole through Fd. Own false when Fd is no regular file or cannot be looked at.
TCopyIdentity IdentityOfOpen(int Fd, const uint64_t* Digest, TDigestKind Kind = TDigestKind::Bytes);
// The digest of Kind of the regular file's bytes; false when it cannot be read whole.
bool DigestOf(const std::string& Path, uint64_t& Digest, TDigestKind Kind = TDigestKind::Bytes);
// The same of an open file, read from its start.
bool DigestOfOpen(int Fd, uint64_t& Digest, TDigestKind Kind = TDigestKind::Bytes);
// Whether the regular file at Path still holds the bytes Identity was taken of: by its device,
// inode, size and change time when they match, else by its bytes.
bool StillIs(const TCopyIdentity& Identity, const std::string& Path);
// Whether the file at Path is the same file as Before with the same size and modification time:
// a rename of the cache's own (which moves its change time) changed nothing else.
bool SameContents(const struct stat& Before, const std::string& Path);
// The attributes of what stands at Path (a link itself, not what it leads to, unless FollowLinks)
// as the file system holds them now, not as a cache of them (FUSE's, a network client's) still has
// them from before the last change; false when nothing can be looked at there.
bool StatAsItStands(const std::string& Path, struct stat& St, bool FollowLinks = false);
// Whether the regular files at Path and Other hold the same bytes (false when either cannot be
// read whole).
bool SameBytes(const std::string& Path, const std::string& Other);
// Whether Path and Other are two names of one regular file: what a move by link and unlink leaves
// when its process ends between the two.
bool TwoNamesOfOneFile(const std::string& Path, const std::string& Other);

// The identities of one workspace's copies by revision GUID, as the journal holds them.
class TOwnCopyJournal {
public:
    explicit TOwnCopyJournal(std::string FileName) : FFileName(std::move(FileName)) {}
    // Reads the journal again when it changed since this one last read or wrote it. MayWrite (the
    // index's lock is held): what this host noted and the journal does not hold is appended.
    void Sync(bool MayWrite);
    // Whether this host knows lines the journal lost, which the next Sync(true) writes.
    bool HasUnwritten() const { return !FUnwritten.empty(); }
    // Why the journal could not be written, the first time it could not; then empty.
    std::string TakeFailure();
    // The identity known for the revision; null when the journal knows nothing of it.
    const TCopyIdentity* Find(const std::string& RevisionGUID) const;
    // Notes what is known of the revision's copy now (appended to the journal); a GUID that a
    // line cannot hold is forgotten instead, so its copy counts as the person's.
    void Note(const std::string& RevisionGUID, const TCopyIdentity& Identity);
    // The revision is gone: nothing is known of it any more.
    void Drop(const std::string& RevisionGUID);

private:
    // Reads the journal as it stands (Now: its attributes).
    void Read(const struct stat& Now);
    void Append(const std::string& Lines);
    void Compact();

    std::string FFileName;
    std::unordered_map<std::string, TCopyIdentity> FKnown;
    // Revisions known here whose lines the journal lost, to be written at the next locked Sync.
    std::unordered_set<std::string> FUnwritten;
    size_t FLines = 0;
    struct stat FOnDisk {};
    bool FFailureSaid = false;
    std::string FFailure;
};

}  // namespace velmora
