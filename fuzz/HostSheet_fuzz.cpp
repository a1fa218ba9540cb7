// Any bytes read as a sheet of the host's schematic server give objects of four fields, a title
// block of known keys each once and in their fixed order, and skipped lines numbered in order.
#include "fuzz/FuzzTarget.h"
#include "host/HostSheets.h"

#include <cstdlib>
#include <iterator>
#include <string>

VELMORA_FUZZ_TARGET(HostSheet) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<int> skipped;
    const THostSheetContent content = ParseHostSheetContent(text, &skipped);
    for (size_t i = 1; i < skipped.size(); ++i)
        if (skipped[i] <= skipped[i - 1]) std::abort();
    for (const THostSheetObject& object : content.Objects)
        if (object.Reference1.find('|') != std::string::npos || object.Reference2.find('|') != std::string::npos)
            std::abort();
    size_t rank = 0;
    for (const auto& [key, value] : content.TitleBlock) {
        while (rank < std::size(HostSheetTitleKeys) && key != HostSheetTitleKeys[rank]) ++rank;
        if (rank == std::size(HostSheetTitleKeys)) std::abort();  // unknown, repeated or out of order
        ++rank;
    }
    if (ParseHostSheet(text).size() != content.Objects.size()) std::abort();
    return 0;
}
