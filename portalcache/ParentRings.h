#pragma once
// Rings of parents among records: a record whose parent's parent, and so on, leads back to it.
#include <functional>
#include <string>
#include <vector>

namespace velmora::portalcache {

// Which of Starts (distinct nodes) stand on a ring of parents. ParentOf answers a node's parent,
// empty for none; it is asked once per node at most, however many starts share a chain, so a
// chain costs its length. A ring that no start stands on (one above them) marks none.
std::vector<bool> StartsOnParentRings(const std::vector<std::string>& starts,
                                      const std::function<std::string(const std::string&)>& parentOf);

}  // namespace velmora::portalcache
