#pragma once
// Hand-written records into the store: the typed XML that the dump writes, read back with the
// GUIDs written there, as test fixtures and examples are made.
#include <string>
#include <string_view>
#include <vector>

namespace velmora::portalcache {

// Adds every record of the text in one write through the library's second connection (as
// another process writes), or none: raises EPortalStoreError naming the line of the first
// fault. Answers the number of records added. Notes, when given, receives a line for each field a
// record gives twice, naming the value kept.
int LoadRecords(std::string_view xml, std::vector<std::string>* notes = nullptr);

// 36 characters: upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12, joined by "-"; or
// a portal record ID of 18 ASCII letters and digits, as the fixed workspace has.
bool IsStoreGUID(std::string_view text);

}  // namespace velmora::portalcache
