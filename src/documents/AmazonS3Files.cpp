/*
 * Runs a callback over the matching files of a folder tree and supplies the file cache's folders.
 * ProcessFiles passes its arguments to Walk, which reads a folder completely, handles its files
 * and only then descends, so files that a callback adds to that folder are not visited. The cache
 * functions check for their folder on each call.
 */
#include "src/documents/AmazonS3Files.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/RT_ClientProcs.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

struct TEntries {
    std::vector<std::string> Files;
    std::vector<std::string> Folders;
};

// The entries of one folder in name order, so the walk does not depend on the file system's.
TEntries ReadFolder(const std::string& folder) {
    TEntries entries;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    // A folder that cannot be opened counts as empty and raises no error.
    if (!dir) return entries;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // Needs the trailing slash that Walk adds. stat follows links, so a link to a folder is
        // walked as one and a dangling link is skipped.
        if (stat((folder + name).c_str(), &st) != 0) continue;
        (S_ISDIR(st.st_mode) ? entries.Folders : entries.Files).push_back(name);
    }
    closedir(dir);
    std::sort(entries.Files.begin(), entries.Files.end());
    std::sort(entries.Folders.begin(), entries.Folders.end());
    return entries;
}

bool Matches(const std::string& mask, const std::string& name) {
    // fnmatch would demand a dot for "*.*" and miss a name like "README".
    if (mask == "*.*" || mask == "*") return true;
    return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

void Walk(const std::string& mask, std::string folder, bool recursive, const TProcessFileCallback& callback,
          const TShowErrorCallback& showError) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const TEntries entries = ReadFolder(folder);
    for (const std::string& name : entries.Files) {
        if (!Matches(mask, name)) continue;
        if (!callback(folder + name)) {
            if (showError) showError("Error Processing File\r\r" + folder + name);
            return;
        }
    }
    if (!recursive) return;
    // A callback's refusal ends only that nested call; the next sibling folder is still walked.
    for (const std::string& name : entries.Folders) Walk(mask, folder + name, recursive, callback, showError);
}

}  // namespace

void ProcessFiles(const std::string& mask, const std::string& folder, bool recursive,
                  const TProcessFileCallback& callback, const TShowErrorCallback& showError) {
    Walk(mask, folder, recursive, callback, showError);
}

namespace {

std::string MadeFolder(const std::string& folder) {
    if (!DirectoryExists(folder)) ForceDirectories(folder);
    return folder;
}

}  // namespace

std::string GetFileCacheRootFolder() {
    return MadeFolder(IncludeTrailingPathDelimiter(GetCommonAppDataFolder()) + "KorvexFileCache/");
}

std::string GetFileCacheFolder() { return MadeFolder(GetFileCacheRootFolder() + "Cache/"); }

}  // namespace velmora
