#pragma once
// A store that `load` makes is built under a private name and moved into place once the records
// are in it: until then nothing stands under the store's name, so a load that is refused leaves
// nothing to take away, and a store another load or the host made meanwhile is never touched (it
// would be removed with a refused load's, or replaced with this one).
#include "portalcache/MakingFolder.h"

#include <memory>
#include <string>

namespace velmora::tools {

// What becomes of a store's folder that is missing: made as the store library makes it (for a
// store given by path, and the default one), or an error (the one VELMORA_PORTAL_STORE names).
enum class TStoreFolder { Make, MustExist };

class TNewStore {
public:
    // A private folder beside `path` (".NAME.loading-PID-HOST-XXXXXX", its owner's alone, locked
    // while this lives; those of ended loads taken away first: see TMakingFolder) for the new store;
    // the folder of `path` as `folder` says. Raises std::runtime_error.
    TNewStore(const std::string& path, TStoreFolder folder);
    // Takes the private folder away with whatever is in it.
    ~TNewStore();
    TNewStore(const TNewStore&) = delete;
    TNewStore& operator=(const TNewStore&) = delete;

    // Where the store is built.
    const std::string& BuildPath() const { return FBuildPath; }
    // Moves the built store, closed, to the store's path; false when something came there
    // meanwhile, which is left alone. Raises std::runtime_error when the move fails otherwise, or
    // when the closed store still has a write-ahead log beside it (it would not be whole).
    bool MoveIntoPlace();

private:
    std::string FPath;
    std::unique_ptr<portalcache::TMakingFolder> FFolder;
    std::string FBuildPath;
};

}  // namespace velmora::tools
