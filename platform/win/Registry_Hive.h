#pragma once
// The registry's keys in memory and the text of a hive file. Used by the registry functions only.
#include "platform/win/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::win::registry {

struct TValue {
    std::string Name;
    DWORD Type = 0;
    std::string Data;  // the bytes as stored
};

struct TKey {
    std::string Name;
    // Ordered by name, ignoring case, as the system enumerates them.
    std::vector<std::unique_ptr<TKey>> SubKeys;
    // In the order they were first set.
    std::vector<TValue> Values;

    TKey* FindSubKey(std::string_view name) const;
    TKey& AddSubKey(std::string_view name);
    bool RemoveSubKey(std::string_view name);
    TValue* FindValue(std::string_view name);
};

// Key and value names compare ignoring ASCII case.
bool SameName(std::string_view a, std::string_view b);

std::string WriteHive(const TKey& root);
// Reads a hive's text into root (emptied first); false with the reason when it is not a whole,
// well-formed hive.
bool ReadHive(std::string_view text, TKey& root, std::string& error);

}  // namespace velmora::win::registry
