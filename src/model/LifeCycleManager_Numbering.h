#pragma once
// The pure rules of item and revision numbering: item IDs from a prefix and a number, and the
// revision letter a new released revision of an item gets.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The number in decimal, padded on the left with "0" to four characters; never cut (0042, 10000).
std::string FormatItemNumber(int64_t Number);
// Prefix followed by the padded number.
std::string MakeItemId(std::string_view Prefix, int64_t Number);
// The number after Prefix in an ID: false when Id does not start with Prefix (case-sensitive)
// or the rest is not a number; an empty rest reads as 0.
bool ItemNumberAfterPrefix(std::string_view Id, std::string_view Prefix, int32_t& Number);

// True for "Working" in any case.
bool IsWorkingRevisionId(std::string_view RevisionId);

// The ID after a released revision's ID: the next letter, past "Z" a letter appended, and the
// single letter "W" skipped; "A" after the working revision.
std::string RevisionIdAfter(std::string_view RevisionId);

// The ID the next released revision of an item gets, given the RevisionIds of all its
// revisions: "A" when only the working revision exists, otherwise the ID after the greatest
// existing one in letter order (A..Z, ZA..ZZ, ZZA..), whatever order they were created in.
// False, with a reason, when an existing ID has no letter to move on.
bool NextRevisionId(const std::vector<std::string>& ExistingRevisionIds, std::string& RevisionId,
                    std::string& Reason);

// The same for a document: the greatest existing ID moved on by one letter, with no letter
// skipped ("V" gives "W"). False, RevisionId empty, when an existing ID has no letter to move on.
bool NextDocumentRevisionId(const std::vector<std::string>& ExistingRevisionIds, std::string& RevisionId);

}  // namespace velmora
