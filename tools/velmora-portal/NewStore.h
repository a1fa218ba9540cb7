#pragma once
// A store that `load` makes is built under a private name and moved into place once the records
// are in it: until then nothing stands under the store's name, so a load that is refused leaves
// nothing to take away, and a store another load or the host made meanwhile is never touched (it
// would be removed with a refused load's, or replaced with this one).
#include <string>

namespace velmora::tools {

class TNewStore {
public:
    // A private folder beside `path` (".NAME.loading-XXXXXX", its owner's alone) for the new store.
    // The folder of `path` is made when it is missing, as the store library makes it, unless
    // `makeFolders` is false: then a missing folder is an error. Raises std::runtime_error.
    TNewStore(const std::string& path, bool makeFolders);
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
    std::string FFolder;
    std::string FBuildPath;
};

}  // namespace velmora::tools
