#include "src/documents/FileCacheCopies.h"

#include "platform/rtl/PartFiles.h"
#include "platform/rtl/Streams.h"
#include "src/documents/ByteDigest.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

bool SameTimeStamp(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

}  // namespace

bool DigestOfOpen(int Fd, uint64_t& Digest, TDigestKind Kind) {
    std::vector<unsigned char> buffer(1 << 16);
    // FNV-1a one byte at a time: what lines of earlier versions hold.
    uint64_t fnv = 1469598103934665603ull;
    TByteDigest digest;
    ssize_t got = 0;
    for (off_t at = 0; (got = ::pread(Fd, buffer.data(), buffer.size(), at)) > 0 || (got < 0 && errno == EINTR);) {
        if (got < 0) continue;
        at += got;
        if (Kind == TDigestKind::Bytes)
            digest.Add(buffer.data(), size_t(got));
        else
            for (ssize_t i = 0; i < got; ++i) fnv = (fnv ^ buffer[size_t(i)]) * 1099511628211ull;
    }
    Digest = Kind == TDigestKind::Bytes ? digest.Value() : fnv;
    return got == 0;
}

bool DigestOf(const std::string& Path, uint64_t& Digest, TDigestKind Kind) {
    // Never waiting on a FIFO that came in the file's place since it was looked at.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (struct stat st {}; ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const bool read = DigestOfOpen(fd, Digest, Kind);
    ::close(fd);
    return read;
}

namespace {

// A change time of whole seconds: the file system may keep no finer one.
bool Coarse(const timespec& Time) { return Time.tv_nsec == 0; }

void FromStatx(const struct statx& Sx, struct stat& St) {
    St = {};
    St.st_dev = makedev(Sx.stx_dev_major, Sx.stx_dev_minor);
    St.st_ino = ino_t(Sx.stx_ino);
    St.st_mode = mode_t(Sx.stx_mode);
    St.st_size = off_t(Sx.stx_size);
    St.st_mtim.tv_sec = time_t(Sx.stx_mtime.tv_sec);
    St.st_mtim.tv_nsec = long(Sx.stx_mtime.tv_nsec);
    St.st_ctim.tv_sec = time_t(Sx.stx_ctime.tv_sec);
    St.st_ctim.tv_nsec = long(Sx.stx_ctime.tv_nsec);
}

constexpr unsigned StatxWanted = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;

}  // namespace

// The file's attributes as the file system holds them now, not as a cache of them (FUSE's, a
// network client's) still has them from before the last change.
bool StatAsItStands(const std::string& Path, struct stat& St, bool FollowLinks) {
    struct statx sx {};
    if (::statx(AT_FDCWD, Path.c_str(), (FollowLinks ? 0 : AT_SYMLINK_NOFOLLOW) | AT_STATX_FORCE_SYNC, StatxWanted,
                &sx) != 0)
        return errno == ENOSYS && (FollowLinks ? ::stat(Path.c_str(), &St) : ::lstat(Path.c_str(), &St)) == 0;
    FromStatx(sx, St);
    return true;
}

namespace {

// The same of an open file.
bool OpenStatAsItStands(int Fd, struct stat& St) {
    struct statx sx {};
    if (::statx(Fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, StatxWanted, &sx) != 0)
        return errno == ENOSYS && ::fstat(Fd, &St) == 0;
    FromStatx(sx, St);
    return true;
}


bool SameStat(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size &&
           SameTimeStamp(A.st_mtim, B.st_mtim) && SameTimeStamp(A.st_ctim, B.st_ctim);
}

// "GUID<TAB>-" (not the cache's), or "GUID<TAB>device<TAB>inode<TAB>size<TAB>seconds<TAB>
// nanoseconds<TAB>digest or -": the byte digest as "x" and hexadecimal digits, FNV-1a (written by
// earlier versions) as the digits alone. An earlier version reads an "x" line as no line (its copy
// is then kept aside, never deleted).
std::string LineOf(const std::string& RevisionGUID, const TCopyIdentity& Identity) {
    if (!Identity.Own) return RevisionGUID + "\t-\n";
    char digest[24] = "-";
    if (Identity.Digested)
        std::snprintf(digest, sizeof digest, Identity.Kind == TDigestKind::Bytes ? "x%llx" : "%llx",
                      (unsigned long long)Identity.Digest);
    return RevisionGUID + "\t" + std::to_string((unsigned long long)Identity.Device) + "\t" +
           std::to_string((unsigned long long)Identity.Inode) + "\t" + std::to_string((long long)Identity.Size) +
           "\t" + std::to_string((long long)Identity.Changed.tv_sec) + "\t" +
           std::to_string((long)Identity.Changed.tv_nsec) + "\t" + digest + "\n";
}

bool ParseLine(const std::string& Line, std::string& RevisionGUID, TCopyIdentity& Identity) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t tab = Line.find('\t', start);
        fields.push_back(Line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    if (fields.empty() || fields[0].empty()) return false;
    RevisionGUID = fields[0];
    Identity = {};
    if (fields.size() == 2 && fields[1] == "-") return true;
    if (fields.size() != 7) return false;
    char* end = nullptr;
    auto number = [&](const std::string& Text, int Base = 10) {
        errno = 0;
        const unsigned long long value = std::strtoull(Text.c_str(), &end, Base);
        return !Text.empty() && *end == 0 && errno == 0 ? std::optional<unsigned long long>(value) : std::nullopt;
    };
    const auto device = number(fields[1]), inode = number(fields[2]), size = number(fields[3]),
               seconds = number(fields[4]), nanoseconds = number(fields[5]);
    if (!device || !inode || !size || !seconds || !nanoseconds || *nanoseconds >= 1000000000ull) return false;
    Identity.Own = true;
    Identity.Device = dev_t(*device);
    Identity.Inode = ino_t(*inode);
    Identity.Size = off_t(*size);
    Identity.Changed.tv_sec = time_t(*seconds);
    Identity.Changed.tv_nsec = long(*nanoseconds);
    if (fields[6] != "-") {
        const bool bytes = fields[6][0] == 'x';
        // Digits only: strtoull would take a sign, blanks or "0x" as well.
        const std::string digits = fields[6].substr(bytes ? 1 : 0);
        if (digits.empty() || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        const auto digest = number(digits, 16);
        if (!digest) return false;
        Identity.Digested = true;
        Identity.Digest = *digest;
        Identity.Kind = bytes ? TDigestKind::Bytes : TDigestKind::Fnv1a;
    }
    return true;
}

bool WriteWhole(int Fd, const std::string& Text) {
    for (size_t done = 0; done < Text.size();) {
        const ssize_t wrote = ::write(Fd, Text.data() + done, Text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += size_t(wrote);
    }
    return true;
}

}  // namespace

namespace {

TCopyIdentity IdentityFrom(const struct stat& St) {
    TCopyIdentity identity;
    identity.Device = St.st_dev;
    identity.Inode = St.st_ino;
    identity.Size = St.st_size;
    identity.Changed = St.st_ctim;
    identity.Digested = true;
    return identity;
}

}  // namespace

TCopyIdentity IdentityOf(const std::string& Path) {
    struct stat st {};
    if (Path.empty() || !StatAsItStands(Path, st) || !S_ISREG(st.st_mode)) return {};
    TCopyIdentity identity = IdentityFrom(st);
    if (!DigestOf(Path, identity.Digest)) return {};
    identity.Own = true;
    return identity;
}

TCopyIdentity IdentityOfOpen(int Fd, const uint64_t* Digest, TDigestKind Kind) {
    struct stat st {};
    if (Fd < 0 || !OpenStatAsItStands(Fd, st) || !S_ISREG(st.st_mode)) return {};
    TCopyIdentity identity = IdentityFrom(st);
    identity.Kind = Kind;
    if (Digest)
        identity.Digest = *Digest;
    else if (!DigestOfOpen(Fd, identity.Digest, Kind))
        return {};
    identity.Own = true;
    return identity;
}

bool StillIs(const TCopyIdentity& Identity, const std::string& Path) {
    if (!Identity.Own) return false;
    struct stat st {};
    if (Path.empty() || !StatAsItStands(Path, st) || !S_ISREG(st.st_mode) || st.st_size != Identity.Size)
        return false;
    // The common case settles it without reading the file, except where a save within the same
    // second keeps the change time, and where the change time is the modification time (exFAT and
    // FAT keep none of their own), which `touch -r` sets back.
    const bool same = st.st_dev == Identity.Device && st.st_ino == Identity.Inode &&
                      SameTimeStamp(st.st_ctim, Identity.Changed);
    if (same && (!Identity.Digested || (!Coarse(st.st_ctim) && !SameTimeStamp(st.st_ctim, st.st_mtim)))) return true;
    // A device, inode or change time that moved with no edit (FUSE, a remount, a restore, another
    // machine's view of the folder) says nothing alone: the bytes do.
    uint64_t digest = 0;
    return Identity.Digested && DigestOf(Path, digest, Identity.Kind) && digest == Identity.Digest;
}

bool SameContents(const struct stat& Before, const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == Before.st_dev &&
           st.st_ino == Before.st_ino && st.st_size == Before.st_size && SameTimeStamp(st.st_mtim, Before.st_mtim);
}

bool SameBytes(const std::string& Path, const std::string& Other) {
    const int a = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int b = ::open(Other.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat sa {}, sb {};
    bool same = a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISREG(sa.st_mode) &&
                S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
    std::vector<char> left(1 << 16), right(1 << 16);
    while (same) {
        const ssize_t got = ::read(a, left.data(), left.size());
        if (got <= 0) {
            same = got == 0 && ::read(b, right.data(), 1) == 0;
            break;
        }
        ssize_t have = 0;
        for (ssize_t more; have < got && (more = ::read(b, right.data() + have, size_t(got - have))) > 0;) have += more;
        same = have == got && std::memcmp(left.data(), right.data(), size_t(got)) == 0;
    }
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    return same;
}

bool TwoNamesOfOneFile(const std::string& Path, const std::string& Other) {
    struct stat a {}, b {};
    // The size and modification time as well: a file system that numbers its inodes loosely (some
    // FUSE mounts) gives two files one number, never one file two sizes.
    return ::lstat(Path.c_str(), &a) == 0 && ::lstat(Other.c_str(), &b) == 0 && S_ISREG(a.st_mode) &&
           S_ISREG(b.st_mode) && a.st_nlink >= 2 && a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
           a.st_size == b.st_size && SameTimeStamp(a.st_mtim, b.st_mtim);
}

void TOwnCopyJournal::Sync(bool MayWrite) {
    struct stat now {};
    const bool there = StatAsItStands(FFileName, now);
    if (!there) now = {};
    if (!SameStat(now, FOnDisk)) Read(now);
    if (!MayWrite || FUnwritten.empty()) return;
    std::string missing;
    for (const std::string& guid : FUnwritten)
        if (const auto known = FKnown.find(guid); known != FKnown.end()) missing += LineOf(guid, known->second);
    FUnwritten.clear();
    if (!missing.empty()) Append(missing);
}

void TOwnCopyJournal::Read(const struct stat& Now) {
    FOnDisk = Now;
    // What this host noted of its copies and the journal does not say (deleted, cut short, never
    // written) stays known here and is written again under the lock; what another host noted
    // since wins.
    std::unordered_map<std::string, TCopyIdentity> noted;
    noted.swap(FKnown);
    FUnwritten.clear();
    FLines = 0;
    if (S_ISREG(Now.st_mode)) {
        // Opened as the copies are: never waiting on a FIFO that came in the journal's place.
        const int fd = ::open(FFileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        std::string text;
        char buffer[1 << 16];
        struct stat opened {};
        if (fd >= 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
            for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
        if (fd >= 0) ::close(fd);
        // Only whole lines: one cut short by a crash says nothing.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string guid;
            TCopyIdentity identity;
            ++FLines;
            if (ParseLine(text.substr(start, end - start), guid, identity)) FKnown[guid] = identity;
        }
    }
    for (auto& [guid, identity] : noted)
        if (FKnown.emplace(guid, identity).second) FUnwritten.insert(guid);
}

std::string TOwnCopyJournal::TakeFailure() {
    std::string failure;
    failure.swap(FFailure);
    return failure;
}

const TCopyIdentity* TOwnCopyJournal::Find(const std::string& RevisionGUID) const {
    const auto found = FKnown.find(RevisionGUID);
    return found == FKnown.end() ? nullptr : &found->second;
}

void TOwnCopyJournal::Note(const std::string& RevisionGUID, const TCopyIdentity& Identity) {
    if (RevisionGUID.empty()) return;
    const bool plain = RevisionGUID.find_first_of("\t\n\r") == std::string::npos;
    FKnown[RevisionGUID] = plain ? Identity : TCopyIdentity{};
    if (plain) Append(LineOf(RevisionGUID, Identity));
}

void TOwnCopyJournal::Drop(const std::string& RevisionGUID) {
    if (FKnown.erase(RevisionGUID) == 0) return;
    // Read again, it says the file is not the cache's; the next compaction leaves it out.
    if (RevisionGUID.find_first_of("\t\n\r") == std::string::npos) Append(LineOf(RevisionGUID, {}));
}

void TOwnCopyJournal::Append(const std::string& Lines) {
    // Opened as the copies are: a FIFO, a device or a folder at the journal's name is never
    // waited on nor written to.
    int fd = ::open(FFileName.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    std::string refused;
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        refused = NonFileKind(st.st_mode);
        ::close(fd);
        fd = -1;
    }
    // A line cut short by a crash is ended first, so that these are read whole.
    std::string text = Lines;
    char last = '\n';
    if (fd >= 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        text.insert(text.begin(), '\n');
    // On the disk before the index that relies on it is written.
    const bool whole = fd >= 0 && WriteWhole(fd, text) && ::fdatasync(fd) == 0;
    const int reason = errno;
    if (fd < 0 || !whole || ::fstat(fd, &FOnDisk) != 0) {
        // What was noted stays known here (read again, the journal is not taken to know less);
        // the person is told once.
        if (fd >= 0) FOnDisk = {};
        else if (!StatAsItStands(FFileName, FOnDisk)) FOnDisk = {};
        if (!FFailureSaid) {
            FFailureSaid = true;
            FFailure = "The file cache cannot write \"" + FFileName + "\": " +
                       (refused.empty() ? std::string(std::strerror(reason)) : "it is " + refused + ", not a file") +
                       ". Until it can, files it cached may be kept aside as changes that were not uploaded.";
        }
    }
    if (fd >= 0) ::close(fd);
    for (const char c : Lines) FLines += c == '\n';
    if (whole && FLines > 2 * FKnown.size() + 64) Compact();
}

void TOwnCopyJournal::Compact() {
    // Only a regular file is written anew (one made by Append); its permissions go to the new one.
    struct stat journal {};
    if (::lstat(FFileName.c_str(), &journal) != 0 || !S_ISREG(journal.st_mode)) return;
    std::string text;
    // Copies known to be the person's stay known as such.
    for (const auto& [guid, identity] : FKnown) text += LineOf(guid, identity);
    RemoveEndedTemporaries(FFileName);
    // Under a name that says whose it is, so what a compaction killed before its rename left can
    // be told from one at work in another host. Flushed before it takes the journal's name: the
    // journal is never found empty.
    std::string temp = FFileName + "." + PartOwnerPattern();
    const TTakenPartsRelease release;
    const int fd = MakePartFile(temp);
    if (fd < 0) return;
    const bool written = ::fchmod(fd, journal.st_mode & 07777) == 0 && WriteWhole(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), FFileName.c_str()) != 0) {
        ::unlink(temp.c_str());
        return;
    }
    if (!StatAsItStands(FFileName, FOnDisk)) FOnDisk = {};
    FLines = 0;
    for (const char c : text) FLines += c == '\n';
}

}  // namespace velmora
