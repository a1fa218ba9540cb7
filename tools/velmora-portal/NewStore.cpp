#include "tools/velmora-portal/NewStore.h"

#include "platform/rtl/FileUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace velmora::tools {

namespace fs = std::filesystem;

TNewStore::TNewStore(const std::string& path, TStoreFolder storeFolder) : FPath(path) {
    const fs::path store(path);
    const std::string folder = store.has_parent_path() ? store.parent_path().string() : std::string(".");
    if (!DirectoryExists(folder)) {
        if (storeFolder == TStoreFolder::MustExist)
            throw std::runtime_error("The portal store \"" + path + "\" cannot be created: its folder \"" + folder +
                                     "\" does not exist.");
        // The store holds scrambled keys: its folders are its owner's alone.
        if (!ForcePrivateDirectories(folder))
            throw std::runtime_error("The portal store \"" + path + "\" cannot be created: its folder cannot be made.");
    }
    FFolder = std::make_unique<portalcache::TMakingFolder>(path, "loading");
    if (FFolder->Path().empty())
        throw std::runtime_error("The portal store \"" + path + "\" cannot be created: " + std::strerror(errno) + ".");
    FBuildPath = (fs::path(FFolder->Path()) / store.filename()).string();
}

TNewStore::~TNewStore() = default;

bool TNewStore::MoveIntoPlace() {
    // Closed as it should be, SQLite has folded its log into the file and taken it away; a log left
    // holds records the file lacks.
    struct stat log {};
    if (::stat((FBuildPath + "-wal").c_str(), &log) == 0 && log.st_size > 0)
        throw std::runtime_error("The portal store \"" + FPath + "\" was not closed whole; nothing was loaded.");
    if (RenameFile(FBuildPath, FPath)) return true;
    if (errno == EEXIST) return false;
    throw std::runtime_error("The portal store \"" + FPath + "\" cannot be put in place: " + std::strerror(errno) + ".");
}

}  // namespace velmora::tools
