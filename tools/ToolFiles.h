#pragma once
// What the command-line tools check of a file they are given before they open it: a folder, a
// FIFO or a device (/dev/zero) where a file is expected would otherwise block, read without end
// or fail obscurely, so each gets a message naming the path and what it is.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace velmora::tools {

// Empty when `path` names a regular file (or a link to one), else why it cannot be read as one.
inline std::string InputFileProblem(const std::string& path) {
    struct stat st {};
    if (path.empty()) return "no file name given";
    if (::stat(path.c_str(), &st) != 0) return "cannot read \"" + path + "\": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "\"" + path + "\" is a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "\"" + path + "\" is a FIFO, not a file";
    if (!S_ISREG(st.st_mode)) return "\"" + path + "\" is a device or socket, not a file";
    return {};
}

// Empty when `path` may be written as a file: missing (it will be made) or a regular file.
inline std::string OutputFileProblem(const std::string& path) {
    struct stat st {};
    if (path.empty()) return "no file name given";
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : "cannot write \"" + path + "\": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "\"" + path + "\" is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "\"" + path + "\" is not a regular file";
    return {};
}

// Empty when `path` names a folder (or a link to one) or nothing yet (it will be made), else why
// no folder can be there: files written into a file or a FIFO would otherwise fail one by one, and
// no folder can be made where a link that leads nowhere stands (on the path or above it).
inline std::string FolderProblem(const std::string& path) {
    struct stat st {};
    if (path.empty()) return "no folder name given";
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return "cannot use the folder \"" + path + "\": " + std::strerror(errno);
        // Missing: the nearest part of it that is there is a folder, or a link that leads nowhere.
        for (std::filesystem::path at = path; !at.empty(); at = at.parent_path()) {
            if (::lstat(at.c_str(), &st) == 0) {
                if (S_ISLNK(st.st_mode) && ::stat(at.c_str(), &st) != 0)
                    return "\"" + at.string() + "\" is a link that leads nowhere";
                break;
            }
            if (at == at.parent_path()) break;
        }
        return {};
    }
    if (S_ISDIR(st.st_mode)) return {};
    if (S_ISREG(st.st_mode)) return "\"" + path + "\" is a file, not a folder";
    if (S_ISFIFO(st.st_mode)) return "\"" + path + "\" is a FIFO, not a folder";
    return "\"" + path + "\" is a device or socket, not a folder";
}

}  // namespace velmora::tools
