#pragma once
// The private folder a new store is built in beside its path, ".NAME.KIND-PID-HOST-XXXXXX" (KIND
// "making" for the library's stores, "loading" for velmora-portal's load, "run" for the store
// `make run` builds with its samples, PID the run's script): its maker's alone, and locked by it
// while it lives. A maker that is killed leaves it; the next maker of a store there
// takes away what ended makers of that store left on this host, and nothing else: never a folder
// whose process runs or holds its lock (another PID namespace), another host's or another user's,
// a name of another pattern or store, nor a link or what it leads to.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::portalcache {

// This host's name as it stands in a making folder's name: letters, digits, "." and "-".
inline std::string MakingHost() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !*name) return "localhost";
    std::string host = name;
    for (char& c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    return host;
}

// ".NAME.KIND-" of the store named `store`. NAME is the store's name whole while the folder's name
// (".NAME.KIND-PID-HOST-XXXXXX") stays within the 255 bytes a file name may have; a longer one is
// cut to its first bytes (at a character's start) and followed by "~" and a digest of the whole
// name, so that every store name has a making folder, still recognisable. Cut short, not to the
// most a name takes: the new store's path in it (folder, making folder, name) stays within the
// 512 bytes SQLite opens.
inline std::string MakingPrefixOf(const std::string& store, std::string_view kind) {
    constexpr size_t NameMax = 255, PidMax = 10, Filled = 6, Digest = 16, Kept = 48;
    const size_t fixed = 1 + 1 + kind.size() + 1 + PidMax + 1 + MakingHost().size() + 1 + Filled;
    std::string name = store;
    if (fixed + name.size() > NameMax) {
        uint64_t hash = 1469598103934665603ull;  // FNV-1a: the same digest in every build
        for (const unsigned char c : store) hash = (hash ^ c) * 1099511628211ull;
        char digest[Digest + 1];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
        size_t keep = Kept;
        while (keep > 0 && (static_cast<unsigned char>(store[keep]) & 0xC0) == 0x80) --keep;
        name = store.substr(0, keep) + "~" + digest;
    }
    return "." + name + "." + std::string(kind) + "-";
}

// ".NAME.KIND-" of the store at `path`.
inline std::string MakingPrefix(const std::string& path, std::string_view kind) {
    return MakingPrefixOf(std::filesystem::path(path).filename().string(), kind);
}

// The folder beside `path` a maker of process `pid` takes, less the six characters mkdtemp fills.
inline std::string MakingFolderStem(const std::string& path, std::string_view kind, pid_t pid) {
    const std::filesystem::path store(path);
    const std::string folder = store.has_parent_path() ? store.parent_path().string() : std::string(".");
    return folder + "/" + MakingPrefix(path, kind) + std::to_string(pid) + "-" + MakingHost() + "-";
}

namespace making_detail {

// The process whose folder `name` is, when it is one of this store's of this host; 0 otherwise.
inline pid_t MakerOf(std::string_view name, const std::string& prefix, const std::string& host) {
    constexpr size_t Filled = 6;
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
    const std::string_view digits = name.substr(0, dash);
    for (const char c : digits)
        if (c < '0' || c > '9') return 0;
    const std::string_view rest = name.substr(dash + 1);
    if (rest.size() != host.size() + 1 + Filled || !rest.starts_with(host) || rest[host.size()] != '-') return 0;
    return pid_t(std::stol(std::string(digits)));
}

inline void RemoveEndedIn(int folder, const std::string& store, bool nested);

// Takes away a folder of an ended maker, opened (not followed) as `fd`: the files its making
// holds (a load's or a run's holds a making of its own), then the folder, which stays when anything
// else is in it.
inline void RemoveEnded(int parent, const std::string& name, int fd, const std::string& store, bool nested) {
    if (!nested) RemoveEndedIn(fd, store, true);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlinkat(fd, (store + suffix).c_str(), 0);
    // A zero-byte file taken from the store's place for a new store (a making cut short before).
    struct stat taken {};
    if (::fstatat(fd, "empty", &taken, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(taken.st_mode) && taken.st_size == 0)
        ::unlinkat(fd, "empty", 0);
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Takes away the making folders of the store named `store` in the folder open as `folder`.
inline void RemoveEndedIn(int folder, const std::string& store, bool nested) {
    const int listed = ::dup(folder);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return;
    }
    const std::string host = MakingHost();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string found = entry->d_name;
        pid_t pid = 0;
        for (const char* kind : {"making", "loading", "run"})
            if (!pid) pid = MakerOf(found, MakingPrefixOf(store, kind), host);
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const int fd = ::openat(folder, found.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            RemoveEnded(folder, found, fd, store, nested);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace making_detail

// Takes away the making folders of the store at `path` whose makers ended on this host.
inline void RemoveEndedMakings(const std::string& path) {
    const std::filesystem::path store(path);
    const std::string folder = store.has_parent_path() ? store.parent_path().string() : std::string(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    making_detail::RemoveEndedIn(fd, store.filename().string(), false);
    ::close(fd);
}

// A new making folder beside the store at `path`, locked while this lives: the ended makings of
// that store taken away first. Path() is empty, with errno telling why, when none could be made.
// Its maker is this process, or `maker` (a script that has the folder made for it, and locks it
// itself once this has let go).
class TMakingFolder {
public:
    TMakingFolder(const std::string& path, std::string_view kind, pid_t maker = ::getpid()) {
        RemoveEndedMakings(path);
        std::string made = MakingFolderStem(path, kind, maker) + "XXXXXX";
        if (!::mkdtemp(made.data())) return;
        FLock = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (FLock >= 0) ::flock(FLock, LOCK_EX);
        FPath = made;
    }
    // Takes the folder away with all that is in it, unless kept.
    ~TMakingFolder() {
        if (!FPath.empty() && !FKept) {
            std::error_code ec;
            std::filesystem::remove_all(FPath, ec);
        }
        if (FLock >= 0) ::close(FLock);
    }
    TMakingFolder(const TMakingFolder&) = delete;
    TMakingFolder& operator=(const TMakingFolder&) = delete;

    const std::string& Path() const { return FPath; }
    // Leaves the folder where it is, with what it holds.
    void Keep() { FKept = true; }

private:
    std::string FPath;
    int FLock = -1;
    bool FKept = false;
};

}  // namespace velmora::portalcache
