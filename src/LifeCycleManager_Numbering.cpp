#include "src/LifeCycleManager_Numbering.h"

#include "rtl/RT_ClientProcs.h"
#include "src/LifeCycleManager_Tables.h"

namespace velmora {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsTrailingChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool SameTextIgnoringCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
        if (up(A[i]) != up(B[i])) return false;
    }
    return true;
}

// The letters the increment works on: the ID without its trailing digits, "-" and ".", in
// upper case. Empty when the character before the trailing run is no letter.
std::string LetterPart(std::string_view Id) {
    size_t end = Id.size();
    while (end > 0 && IsTrailingChar(Id[end - 1])) --end;
    if (end == 0 || !IsAsciiLetter(Id[end - 1])) return {};
    std::string letters(Id.substr(0, end));
    for (char& c : letters)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return letters;
}

// The increment's order: a longer letter run comes later (Z before ZA), equal lengths
// alphabetically; the full text decides between IDs with the same letters.
bool ComesBefore(std::string_view A, std::string_view B) {
    std::string a = LetterPart(A), b = LetterPart(B);
    if (a.size() != b.size()) return a.size() < b.size();
    if (a != b) return a < b;
    return A < B;
}

}  // namespace

std::string FormatItemNumber(int64_t Number) { return PadLeftWithChar(IntegerToText(Number), '0', 4); }

std::string MakeItemId(std::string_view Prefix, int64_t Number) {
    return std::string(Prefix) + FormatItemNumber(Number);
}

bool ItemNumberAfterPrefix(std::string_view Id, std::string_view Prefix, int32_t& Number) {
    if (Id.substr(0, Prefix.size()) != Prefix) return false;
    int32_t value = 0;
    if (!TryTextToInteger(Id.substr(Prefix.size()), value)) return false;
    Number = value;
    return true;
}

bool IsWorkingRevisionId(std::string_view RevisionId) {
    return SameTextIgnoringCase(RevisionId, WorkingRevisionId);
}

std::string RevisionIdAfter(std::string_view RevisionId) {
    if (IsWorkingRevisionId(RevisionId)) return "A";
    std::string next(RevisionId);
    IncrementRevisionLetter(next, "A");
    if (SameTextIgnoringCase(next, SkippedRevisionLetter)) IncrementRevisionLetter(next, "A");
    return next;
}

bool NextRevisionId(const std::vector<std::string>& ExistingRevisionIds, std::string& RevisionId,
                    std::string& Reason) {
    RevisionId.clear();
    Reason.clear();
    const std::string* greatest = nullptr;
    for (const std::string& id : ExistingRevisionIds) {
        if (IsWorkingRevisionId(id)) continue;
        if (LetterPart(id).empty()) {
            Reason = "Revision " + id + " has no letter to follow.";
            return false;
        }
        if (!greatest || ComesBefore(*greatest, id)) greatest = &id;
    }
    // The ID after the greatest has greater letters than every existing one, so it is free.
    RevisionId = greatest ? RevisionIdAfter(*greatest) : std::string("A");
    return true;
}

}  // namespace velmora
