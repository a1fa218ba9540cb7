#include "platform/rtl/PartFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

const char* const PartFilePrefix = ".velmora-part.";

namespace {

constexpr size_t HostDigits = 8;
constexpr size_t RandomPart = 6;  // mkstemp's XXXXXX

// This machine's part of a name: its host name hashed (FNV-1a), so any name fits.
const std::string& HostTag() {
    static const std::string tag = [] {
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        uint32_t hash = 2166136261u;
        for (const char* c = name; *c; ++c) hash = (hash ^ uint8_t(*c)) * 16777619u;
        char text[HostDigits + 1];
        std::snprintf(text, sizeof text, "%08x", unsigned(hash));
        return std::string(text);
    }();
    return tag;
}

bool AllOf(std::string_view text, std::string_view allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// A folder other machines may write to as well (a network or cluster file system, or one of FUSE,
// which may be either).
bool IsSharedFileSystem(const std::string& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) return true;
    switch (uint32_t(info.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x65735546:  // FUSE
        case 0x01021997:  // 9P
        case 0x5346414F:  // AFS
        case 0x00C36400:  // Ceph
        case 0x01161970:  // GFS2
        case 0x7461636F:  // OCFS2
        case 0x0BD00BD0:  // Lustre
            return true;
        default: return false;
    }
}

// Whether Process (decimal digits) is a process of this machine that has ended.
bool IsEndedProcess(std::string_view process) {
    if (!AllOf(process, "0123456789") || process.size() > 9) return false;
    const pid_t pid = pid_t(std::stol(std::string(process)));
    // A process of that number that runs (whichever it is) keeps the name.
    return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Splits "OWNER.XXXXXX" at its random part; false when there is none of mkstemp's shape.
bool SplitRandomPart(std::string_view name, std::string_view& owner) {
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || name.size() - dot - 1 != RandomPart ||
        !AllOf(name.substr(dot + 1), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"))
        return false;
    owner = name.substr(0, dot);
    return true;
}

// The process number of Owner ("PID-HOST.XXXXXX") when its HOST is this machine's; empty otherwise.
std::string_view OwnProcessOf(std::string_view owner) {
    std::string_view process;
    if (!SplitRandomPart(owner, process)) return {};
    const size_t dash = process.find('-');
    if (dash == std::string_view::npos || process.substr(dash + 1) != HostTag()) return {};
    return process.substr(0, dash);
}

// Whether a part of this machine's Owner may be a leftover, to be removed once its lock is taken. On
// a file system others may share, where a lock may be seen on one machine only, its process number
// must have ended here as well.
template <class TShared>
bool MayBeEndedOwner(std::string_view owner, TShared&& shared) {
    const std::string_view process = OwnProcessOf(owner);
    return !process.empty() && (!shared() || IsEndedProcess(process));
}

// Whether Name is a part name that may be a leftover. Shared tells whether the folder may be
// another machine's as well; Tagged whether the name says this machine (then it goes only with its
// lock taken), else it is an older version's name, which holds no lock.
template <class TShared>
bool IsStalePart(std::string_view name, TShared&& shared, bool& tagged) {
    tagged = false;
    const std::string_view prefix = PartFilePrefix;
    if (name.substr(0, prefix.size()) != prefix) return false;
    name.remove_prefix(prefix.size());
    std::string_view process;
    if (!SplitRandomPart(name, process)) return false;
    if (process.find('-') != std::string_view::npos) {
        tagged = true;
        return MayBeEndedOwner(name, shared);
    }
    return !shared() && IsEndedProcess(process);
}

// Calls Visit(fd, name) for each entry of the open folder Fd, which it takes over and closes.
template <class TVisit>
void WalkFolder(int fd, TVisit&& visit) {
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) visit(fd, entry->d_name);
    ::closedir(dir);
}

// The locks this process holds on its parts, each while its name leads to its file.
struct THeldPart {
    std::string Name;
    int Fd;
    dev_t Device;
    ino_t Inode;
};

std::vector<THeldPart>& HeldParts() {
    static std::vector<THeldPart> held;
    return held;
}

bool LeadsTo(const std::string& name, dev_t device, ino_t inode) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

bool TakeLock(int fd) {
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

enum class THold { Held, NoLocks, Lost };

// Takes the lock of the part just made at Name (open at Fd). Lost: a sweep took it first (it holds
// the lock, or removed the part before the lock was taken); the part is then not to be used.
THold HoldNewPart(int fd, const std::string& name) {
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock < 0) return THold::NoLocks;
    if (!TakeLock(lock)) {
        const int reason = errno;
        ::close(lock);
        return reason == EWOULDBLOCK ? THold::Lost : THold::NoLocks;
    }
    struct stat st {};
    if (::fstat(lock, &st) != 0 || !LeadsTo(name, st.st_dev, st.st_ino)) {
        ::close(lock);
        return THold::Lost;
    }
    HeldParts().push_back({name, lock, st.st_dev, st.st_ino});
    return THold::Held;
}

// Opens and locks the part at Name in the folder Fd, seen as St, for its removal: -1 when its lock
// is held, cannot be taken or tested (a file system that refuses locks), or the name leads elsewhere
// by now.
int LockEndedPart(int fd, const char* name, const struct stat& st) {
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int part = S_ISDIR(st.st_mode) ? ::openat(fd, name, O_RDONLY | O_DIRECTORY | flags) : ::openat(fd, name, O_RDWR | flags);
    // A file system that emulates flock by write locks needs a writable handle; a read-only file
    // is still tried.
    if (part < 0 && !S_ISDIR(st.st_mode)) part = ::openat(fd, name, O_RDONLY | flags);
    if (part < 0) return -1;
    struct stat opened {}, now {};
    if (::fstat(part, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino || !TakeLock(part) ||
        ::fstatat(fd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        ::close(part);
        return -1;
    }
    return part;
}

// Removes Name in the folder Fd when it is a regular file of the user; a link is never followed.
void RemoveOwnRegularFile(int fd, const char* name) {
    struct stat st {};
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::unlinkat(fd, name, 0);
}

// Removes the folder at Name in Parent when it holds nothing but regular files of the user.
void RemovePartFolder(int parent, const char* name) {
    WalkFolder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), [](int fd, const char* inner) {
        if (std::string_view(inner) != "." && std::string_view(inner) != "..") RemoveOwnRegularFile(fd, inner);
    });
    // Refused while anything is left in it.
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

void ReleaseTakenParts() {
    auto& held = HeldParts();
    for (size_t i = 0; i < held.size();) {
        if (LeadsTo(held[i].Name, held[i].Device, held[i].Inode)) {
            ++i;
            continue;
        }
        ::close(held[i].Fd);
        held.erase(held.begin() + long(i));
    }
}

std::string PartOwnerPattern() {
    return std::to_string(::getpid()) + "-" + HostTag() + "." + std::string(RandomPart, 'X');
}

bool IsEndedPartOwner(std::string_view owner) {
    const std::string_view process = OwnProcessOf(owner);
    return !process.empty() && IsEndedProcess(process);
}

std::string PartNamePattern(const std::string& folder) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    return pattern + PartFilePrefix + PartOwnerPattern();
}

int MakePartFile(std::string& pattern) {
    ReleaseTakenParts();
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        if (HoldNewPart(fd, name) != THold::Lost) {
            pattern = name;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

bool MakePartFolder(std::string& pattern) {
    ReleaseTakenParts();
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = pattern;
        if (!::mkdtemp(name.data())) return false;
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const THold hold = fd >= 0 ? HoldNewPart(fd, name) : THold::NoLocks;
        if (fd >= 0) ::close(fd);
        if (hold != THold::Lost) {
            pattern = name;
            return true;
        }
        ::rmdir(name.c_str());
    }
    errno = EAGAIN;
    return false;
}

void PartTookName(const std::string& file, const std::string& name) {
    auto& held = HeldParts();
    const auto at = [&](const std::string& which) {
        return std::find_if(held.begin(), held.end(), [&](const THeldPart& part) { return part.Name == which; });
    };
    auto there = at(name);
    if (there == held.end()) return;
    ::close(there->Fd);
    held.erase(there);
    auto moved = at(file);
    if (moved != held.end()) moved->Name = name;
}

int LockForPart(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (TakeLock(fd)) return fd;
    ::close(fd);
    return -1;
}

void KeepPartLock(int fd, const std::string& name) {
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !LeadsTo(name, st.st_dev, st.st_ino)) {
        ::close(fd);
        return;
    }
    HeldParts().push_back({name, fd, st.st_dev, st.st_ino});
}

void RemoveStaleParts(const std::string& folder) {
    ReleaseTakenParts();
    int shared = -1;
    const auto isShared = [&] {
        if (shared < 0) shared = IsSharedFileSystem(folder.empty() ? "." : folder) ? 1 : 0;
        return shared == 1;
    };
    WalkFolder(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
               [&](int fd, const char* name) {
                   bool tagged = false;
                   if (!IsStalePart(name, isShared, tagged)) return;
                   struct stat st {};
                   if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid()) return;
                   if (!tagged) {
                       if (S_ISREG(st.st_mode)) ::unlinkat(fd, name, 0);
                       return;
                   }
                   if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
                   // Held while it goes: a part whose lock another holds is alive.
                   const int lock = LockEndedPart(fd, name, st);
                   if (lock < 0) return;
                   if (S_ISREG(st.st_mode))
                       ::unlinkat(fd, name, 0);
                   else
                       RemovePartFolder(fd, name);
                   ::close(lock);
               });
}

void RemoveEndedTemporaries(const std::string& file) {
    ReleaseTakenParts();
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string prefix = file.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    int shared = -1;
    const auto isShared = [&] {
        if (shared < 0) shared = IsSharedFileSystem(folder) ? 1 : 0;
        return shared == 1;
    };
    WalkFolder(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), [&](int fd, const char* entry) {
        const std::string_view name = entry;
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix ||
            !MayBeEndedOwner(name.substr(prefix.size()), isShared))
            return;
        struct stat st {};
        if (::fstatat(fd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return;
        const int lock = LockEndedPart(fd, entry, st);
        if (lock < 0) return;
        ::unlinkat(fd, entry, 0);
        ::close(lock);
    });
}
