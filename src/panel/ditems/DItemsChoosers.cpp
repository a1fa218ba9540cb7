/*
 * Keeps one process-wide table of dialog callbacks, built on the first DItemsChoosers call and
 * looked up again at each use.
 */
#include "src/panel/ditems/DItemsChoosers.h"

namespace velmora {

TDItemsChoosers RealDItemsChoosers() {
    TDItemsChoosers choosers;
    return choosers;
}

TDItemsChoosers& DItemsChoosers() {
    static TDItemsChoosers choosers = RealDItemsChoosers();
    return choosers;
}

bool SelectDItemRevisionForBom(const std::string& WorkspaceGUID, const std::string& FullRevisionID,
                               std::string& RevisionGUID) {
    // Cleared first, so an empty entry leaves no old GUID behind.
    RevisionGUID.clear();
    auto& choose = DItemsChoosers().SelectDItemRevision;
    return choose && choose(WorkspaceGUID, FullRevisionID, RevisionGUID);
}

}  // namespace velmora
