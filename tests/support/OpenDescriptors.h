#pragma once
// The descriptors this process holds open on anything in a test's folders, read from
// /proc/self/fd. Work that ended must hold none: on a network or FUSE file system a file removed or
// replaced while a descriptor is open stays behind (.nfs*, .fuse_hidden*), and its folder cannot be
// removed.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// "FD -> PATH" for each descriptor open on Folders or anything below them (a file removed since
// it was opened as well, which the system names "PATH (deleted)").
inline std::vector<std::string> DescriptorsOpenUnder(const std::vector<std::filesystem::path>& Folders) {
    std::vector<std::string> roots;
    for (const auto& folder : Folders) {
        std::error_code ec;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
        roots.push_back((ec ? folder : canonical).lexically_normal().string());
        while (roots.back().size() > 1 && roots.back().back() == '/') roots.back().pop_back();
    }
    std::vector<std::string> open;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return {"/proc/self/fd cannot be read"};
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == std::to_string(own)) continue;
        char target[PATH_MAX + 1];
        const ssize_t length = ::readlink(("/proc/self/fd/" + name).c_str(), target, PATH_MAX);
        if (length <= 0) continue;
        const std::string path(target, size_t(length));
        std::string file = path;
        const std::string deleted = " (deleted)";
        if (file.size() > deleted.size() && file.compare(file.size() - deleted.size(), deleted.size(), deleted) == 0)
            file.resize(file.size() - deleted.size());
        for (const std::string& root : roots)
            if (file.compare(0, root.size(), root) == 0 && (file.size() == root.size() || file[root.size()] == '/')) {
                open.push_back(name + " -> " + path);
                break;
            }
    }
    ::closedir(dir);
    return open;
}

}  // namespace velmora::test
