/*
 * Provides path text functions and file operations on top of POSIX calls. The path functions work
 * on the text alone, except that ExpandFileName asks for the current folder when the path is
 * relative. The file functions mostly report failure through their result, and several share Stat,
 * which follows symbolic links and refuses an empty path.
 */
#include "platform/rtl/FileUtils.h"

#include "platform/rtl/Exceptions.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Str(std::string_view s) { return std::string(s); }

size_t NameStart(std::string_view path) {
    const size_t slash = path.rfind(PathDelim);
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the extension's "." in the name part, or npos.
size_t ExtensionDot(std::string_view path) {
    const size_t start = NameStart(path);
    // A dot before the last delimiter belongs to a folder, so "a.b/c" has no extension. A leading
    // dot counts, which makes all of ".profile" an extension.
    const size_t dot = path.rfind('.');
    return dot == std::string_view::npos || dot < start ? std::string_view::npos : dot;
}

bool Stat(std::string_view path, struct stat& st) { return !path.empty() && ::stat(Str(path).c_str(), &st) == 0; }

}  // namespace

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    // An empty path becomes "/", the root.
    std::string out(path);
    if (out.empty() || out.back() != PathDelim) out += PathDelim;
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    // Removes one delimiter at most and leaves a path of just "/" alone.
    if (path.size() > 1 && path.back() == PathDelim) path.remove_suffix(1);
    return Str(path);
}

// The index counts from 1; 0 and anything past the end give false.
bool IsPathDelimiter(std::string_view s, size_t index1) {
    return index1 >= 1 && index1 <= s.size() && s[index1 - 1] == PathDelim;
}

std::string ExtractFileName(std::string_view path) { return Str(path.substr(NameStart(path))); }
std::string ExtractFilePath(std::string_view path) { return Str(path.substr(0, NameStart(path))); }

std::string ExtractFileDir(std::string_view path) {
    const size_t start = NameStart(path);
    if (start == 0) return {};
    // The root keeps its "/".
    return Str(path.substr(0, start == 1 ? 1 : start - 1));
}

std::string ExtractFileExt(std::string_view path) {
    const size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : Str(path.substr(dot));
}

// The extension is added as given and must bring its own dot: "a/b.txt" with ".bak" gives
// "a/b.bak", and an empty one removes the old.
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const size_t dot = ExtensionDot(path);
    return Str(path.substr(0, dot == std::string_view::npos ? path.size() : dot)) + Str(ext);
}

std::string GetCurrentDir() {
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        // ERANGE means the buffer is too small, so it is doubled and tried again; other errors are
        // raised.
        if (errno != ERANGE) RaiseLastOSError();
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// Resolves "." and ".." by text without looking at the disk, so symbolic links are not followed:
// "/a/./b/../c/" becomes "/a/c/".
std::string ExpandFileName(std::string_view path) {
    std::string full = !path.empty() && path[0] == PathDelim ? Str(path) : IncludeTrailingPathDelimiter(GetCurrentDir()) + Str(path);
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= full.size()) {
        const size_t slash = std::min(full.find(PathDelim, i), full.size());
        const std::string part = full.substr(i, slash - i);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += PathDelim + part;
    // Restores the root when no parts are left, and a trailing delimiter if the input had one.
    if (out.empty() || (full.size() > 1 && full.back() == PathDelim)) out += PathDelim;
    return out;
}

bool FileExists(std::string_view path) {
    struct stat st;
    return Stat(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
    struct stat st;
    return Stat(path, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view path) { return !path.empty() && ::mkdir(Str(path).c_str(), 0777) == 0; }
bool RemoveDir(std::string_view path) { return !path.empty() && ::rmdir(Str(path).c_str()) == 0; }

namespace {

// Creates missing parents first by calling itself. The mode, reduced by the process's umask,
// applies to folders created here; existing ones keep theirs.
bool MakeFolders(std::string_view path, mode_t mode) {
    if (path.empty()) throw EInOutError("Unable to create directory");
    const std::string dir = ExcludeTrailingPathDelimiter(path);
    if (DirectoryExists(dir)) return true;
    const std::string parent = ExtractFileDir(dir);
    // An empty parent means a single relative name, and a parent equal to the folder means the
    // root; both end the recursion.
    if (!parent.empty() && parent != dir && !MakeFolders(parent, mode)) return false;
    // EEXIST is success if a folder is there now, as another process may have created it since the
    // check above.
    return ::mkdir(dir.c_str(), mode) == 0 || (errno == EEXIST && DirectoryExists(dir));
}

}  // namespace

bool ForceDirectories(std::string_view path) { return MakeFolders(path, 0777); }

bool ForcePrivateDirectories(std::string_view path) { return MakeFolders(path, 0700); }

bool DeleteFile(std::string_view path) {
    struct stat st;
    return Stat(path, st) && !S_ISDIR(st.st_mode) && ::unlink(Str(path).c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
    if (oldName.empty() || newName.empty()) return false;
    const std::string from = Str(oldName), to = Str(newName);
    // Refuses an existing target in the same step as the rename. Only the three errors tested
    // next, which can mean that this form is not supported, lead to the other ways below.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    // File systems without the exclusive rename: a file is linked under the new name, which
    // fails on anything there, and then unlinked under the old one.
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
    if (errno == EEXIST) return false;
    // A folder, or no hard links here: check, then rename.
    struct stat st;
    // Uses lstat so that a symbolic link whose target is gone still counts as a taken name. The
    // successful call sets no error, so errno is set for the caller.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool FileAge(std::string_view path, TDateTime& value) {
    struct stat st;
    if (!Stat(path, st) || S_ISDIR(st.st_mode)) return false;
    const int64_t ms = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    value = UniversalTimeToLocal(UnixMsToDateTime(ms));
    return true;
}

bool FileSetDate(std::string_view path, TDateTime value) {
    if (path.empty()) return false;
    const int64_t ms = DateTimeToUnixMs(LocalTimeToUniversal(value));
    timespec stamp{};
    // Rounds down, also before 1970, because the nanoseconds must not be negative: -1 ms gives
    // second -1 and 999000000 ns.
    stamp.tv_sec = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    stamp.tv_nsec = long(ms - int64_t(stamp.tv_sec) * 1000) * 1000000;
    // The first entry is the access time and the second the modification time; both get the same
    // stamp.
    const timespec times[2] = {stamp, stamp};
    return ::utimensat(AT_FDCWD, Str(path).c_str(), times, 0) == 0;
}

// The key is the path's exact bytes, so names that differ in case are different files.
std::string FileNameKey(std::string_view path) { return Str(path); }

bool SameFileName(std::string_view a, std::string_view b) { return FileNameKey(a) == FileNameKey(b); }

// Compares text only. The delimiter at the end of root keeps "/a/bc" from counting as inside
// "/a/b", and the folder itself is not inside.
bool IsPathInside(std::string_view folder, std::string_view path) {
    const std::string root = IncludeTrailingPathDelimiter(folder);
    if (folder.empty() || path.size() <= root.size() || !SameFileName(path.substr(0, root.size()), root)) return false;
    std::string_view rest = path.substr(root.size());
    while (true) {
        const size_t slash = rest.find(PathDelim);
        const std::string_view part = rest.substr(0, slash);
        // A ".." could lead back out of the folder, so it is refused, as are "." and the empty
        // parts left by a doubled or trailing delimiter.
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

// Returns -1 for a folder or a failed look-up, so 0 always means an empty file.
int64_t FileSize(std::string_view path) {
    struct stat st;
    if (!Stat(path, st) || S_ISDIR(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

namespace velmora::rtl {
// Unlike RenameFile this replaces an existing target, which rename does in one step. Both names
// must be on the same file system, or the call fails.
bool ReplaceFile(std::string_view tempName, std::string_view targetName) {
    return !tempName.empty() && !targetName.empty() &&
           ::rename(Str(tempName).c_str(), Str(targetName).c_str()) == 0;
}
}  // namespace velmora::rtl
