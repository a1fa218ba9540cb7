#include "platform/rtl/PartFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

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

// Whether Name is a part name whose process has ended on this machine. Shared tells whether the
// folder may be another machine's as well (asked only for names that say no machine); Tagged
// whether the name says this machine.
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
        return IsEndedPartOwner(name);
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

std::string PartOwnerPattern() {
    return std::to_string(::getpid()) + "-" + HostTag() + "." + std::string(RandomPart, 'X');
}

bool IsEndedPartOwner(std::string_view owner) {
    std::string_view process;
    if (!SplitRandomPart(owner, process)) return false;
    const size_t dash = process.find('-');
    if (dash == std::string_view::npos || process.substr(dash + 1) != HostTag()) return false;
    return IsEndedProcess(process.substr(0, dash));
}

std::string PartNamePattern(const std::string& folder) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    return pattern + PartFilePrefix + PartOwnerPattern();
}

void RemoveStaleParts(const std::string& folder) {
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
                   if (S_ISREG(st.st_mode))
                       ::unlinkat(fd, name, 0);
                   else if (S_ISDIR(st.st_mode) && tagged)
                       RemovePartFolder(fd, name);
               });
}

void RemoveEndedTemporaries(const std::string& file) {
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string prefix = file.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    WalkFolder(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), [&](int fd, const char* entry) {
        const std::string_view name = entry;
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
            IsEndedPartOwner(name.substr(prefix.size())))
            RemoveOwnRegularFile(fd, entry);
    });
}
