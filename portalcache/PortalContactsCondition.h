#pragma once
// The condition of the portal's contacts query. A condition is one or more comparisons joined
// by AND, each a field name, "=" and a text in single quotes (a quote inside doubled):
// ID = 'guid' or LastName = 'O''Brien' AND Active = '1'. ID (or GUID) names the contact's GUID;
// other names are the contact's text fields, in any letter case. An empty condition selects
// every contact. The condition is read here, never handed to the store.
#include "portalcache/PortalStore.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::portalcache {

struct TContactComparison {
    int Field;  // -1: the GUID; else the index into the field names
    std::u16string Value;
};

// Reads Text against the names of the contact's fields (the text fields by name, the others
// as empty names that nothing matches). A condition that cannot be read raises
// EPortalStoreError saying where and why.
std::vector<TContactComparison> ReadContactsCondition(std::u16string_view text,
                                                      const std::vector<std::string>& textFieldNames);

}  // namespace velmora::portalcache
