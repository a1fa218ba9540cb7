#include "portalcache/ParentRings.h"

#include <unordered_map>

namespace velmora::portalcache {

std::vector<bool> StartsOnParentRings(const std::vector<std::string>& starts,
                                      const std::function<std::string(const std::string&)>& parentOf) {
    // Each node is on the walk now (its place on the path) or done: its chain ends, or it leads
    // into a ring found before. A walk stops at the first node seen before.
    constexpr size_t Done = size_t(-1);
    std::unordered_map<std::string, size_t> state;
    std::unordered_map<std::string, size_t> startIndex;
    for (size_t i = 0; i < starts.size(); ++i) startIndex.emplace(starts[i], i);
    std::vector<bool> onRing(starts.size(), false);
    std::vector<std::string> path;
    for (const std::string& start : starts) {
        path.clear();
        for (std::string at = start; !at.empty();) {
            const auto [it, added] = state.emplace(at, path.size());
            if (!added) {
                if (it->second != Done)
                    for (size_t p = it->second; p < path.size(); ++p)
                        if (const auto s = startIndex.find(path[p]); s != startIndex.end()) onRing[s->second] = true;
                break;
            }
            path.push_back(at);
            at = parentOf(path.back());
        }
        for (const std::string& node : path) state[node] = Done;
    }
    return onRing;
}

}  // namespace velmora::portalcache
