#pragma once
// Record GUIDs for benches: distinct for each number and spread over the whole text, as real
// GUIDs are, so indexes keyed by them are not favoured by a common prefix.
#include <cstdio>
#include <string>

namespace velmora::bench {

inline std::string NumberedGuid(int i) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-1D2C-4B3A-9F8E-%012X}", unsigned(i) * 2654435761u, unsigned(i));
    return text;
}

}  // namespace velmora::bench
