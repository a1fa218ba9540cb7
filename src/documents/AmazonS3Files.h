#pragma once
// A walk over the files of a folder tree, as library import reads a folder design library, and
// the local folders of the file cache.
#include <functional>
#include <string>

namespace velmora {

// Takes a full file path; false stops the walk of that file's folder and its subfolders.
using TProcessFileCallback = std::function<bool(const std::string& path)>;
// Shows an error box with the message.
using TShowErrorCallback = std::function<void(const std::string& message)>;

// Calls Callback for every file of Folder whose name matches Mask (Windows wildcards, "*" and
// "?", letter case ignored; "*.*" matches every name), then, when Recursive, walks each
// subfolder. A callback that answers false ends the walk of that folder and its subfolders with
// the error "Error Processing File", two carriage returns, and the file's path; the walk of the
// folders around it goes on. Paths of any length are walked whole.
void ProcessFiles(const std::string& mask, const std::string& folder, bool recursive,
                  const TProcessFileCallback& callback, const TShowErrorCallback& showError);

// The all-users application-data folder + "KorvexFileCache/", made with every missing parent
// when absent.
std::string GetFileCacheRootFolder();
// GetFileCacheRootFolder() + "Cache/", made when absent: the cached files, a folder per
// workspace, and each workspace's index file.
std::string GetFileCacheFolder();

}  // namespace velmora
