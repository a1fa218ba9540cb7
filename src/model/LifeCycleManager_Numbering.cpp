/*
 * Works out the next free item numbers and revision letters. The first half holds pure text rules
 * that know nothing of the snapshot; the manager's methods below collect existing IDs from the
 * index and feed them to these rules. Numbers continue from the greatest one in use and leave gaps
 * unfilled, except in the reserving method, which tries candidates upwards from a start. That
 * method also records what it hands out in the manager, so its result depends on earlier calls.
 */
#include "src/model/LifeCycleManager_Numbering.h"

#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Tables.h"


namespace velmora {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsTrailingChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Folds ASCII letters only, independent of the locale; other bytes have to be equal.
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
    // "AB-12" gives AB, and "A1B-2" gives A1B because only the trailing run is cut. "12" is used
    // up entirely and "A_1" stops at the underscore, so both give an empty result.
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
    // Length goes first because plain text order would put AA before Z, and the greatest ID would
    // then be picked wrongly.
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
    // An Id shorter than Prefix yields a shorter piece and fails here, so the substr below can't
    // start past the end.
    if (Id.substr(0, Prefix.size()) != Prefix) return false;
    // Parsed into a local, so Number keeps its old value when the rest is no number.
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
    // The whole ID is compared, not its last letter. After V the first step gives W and the second
    // X, while ZV moves to ZW and stays there.
    if (SameTextIgnoringCase(next, SkippedRevisionLetter)) IncrementRevisionLetter(next, "A");
    return next;
}

namespace {

// The greatest released ID of the list (nil when there is none); false, with a reason, when an
// ID has no letter to move on.
bool GreatestRevisionId(const std::vector<std::string>& Ids, const std::string*& Greatest, std::string& Reason) {
    // Greatest will point into Ids, so it is valid only while that vector lives unchanged.
    Greatest = nullptr;
    for (const std::string& id : Ids) {
        // Must come before the comparison: "Working" counts as seven letters and would outrank the
        // released IDs.
        if (IsWorkingRevisionId(id)) continue;
        // A single ID without a letter fails the whole list, even when others could be followed.
        if (LetterPart(id).empty()) {
            Reason = "Revision " + id + " has no letter to follow.";
            return false;
        }
        if (!Greatest || ComesBefore(*Greatest, id)) Greatest = &id;
    }
    return true;
}

}  // namespace

bool NextRevisionId(const std::vector<std::string>& ExistingRevisionIds, std::string& RevisionId,
                    std::string& Reason) {
    RevisionId.clear();
    Reason.clear();
    const std::string* greatest = nullptr;
    // Working, A and C give C as the greatest and D as the result; the gap at B is not filled.
    if (!GreatestRevisionId(ExistingRevisionIds, greatest, Reason)) return false;
    // The ID after the greatest has greater letters than every existing one, so it is free.
    RevisionId = greatest ? RevisionIdAfter(*greatest) : std::string("A");
    return true;
}

bool NextDocumentRevisionId(const std::vector<std::string>& ExistingRevisionIds, std::string& RevisionId) {
    RevisionId.clear();
    const std::string* greatest = nullptr;
    std::string reason;
    if (!GreatestRevisionId(ExistingRevisionIds, greatest, reason)) return false;
    if (!greatest) {
        RevisionId = "A";
        return true;
    }
    RevisionId = *greatest;
    // Steps the letter directly and not through RevisionIdAfter, which would turn V into X.
    IncrementRevisionLetter(RevisionId, "A");
    return true;
}

}  // namespace velmora

// ---------------------------------------------------------------------------------------------
// The manager's numbering over the snapshot

namespace {

using velmora::records::GUIDOf;
using velmora::records::Text;

// The design items whose OwnerWorkspaceGUID is Workspace, in snapshot order.
std::vector<IULB_DItem*> WorkspaceItems(const velmora::TLifeCycleIndex* Index, const std::string& Workspace) {
    std::vector<IULB_DItem*> items;
    // The key is resolved once, on the first call, and reused for later ones.
    static const int key = velmora::FieldKeyOf(IULB_DItem::IID, "OwnerWorkspaceGUID");
    if (!Index) return items;
    if (key >= 0) {
        for (int32_t i : Index->Referencing(key, WideString(Workspace).View()))
            items.push_back(Index->Item<IULB_DItem>(i));
        return items;
    }
    // Without a usable key the items are scanned and compared by text, which is slower but keeps
    // the same snapshot order.
    for (int32_t i = 0, n = Index->Count<IULB_DItem>(); i < n; ++i) {
        IULB_DItem* item = Index->Item<IULB_DItem>(i);
        if (item && Text(item, &IULB_DItem::GetOwnerWorkspaceGUID) == Workspace) items.push_back(item);
    }
    return items;
}

}  // namespace

// Returns the padded number alone, without the prefix, unlike GetNextItemIdFor, which returns the
// full ID. With numbers 1, 2 and 9 in use the result is 0010, and with none it is 0001.
std::string TLifeCycleManager::GetNextDItemID(const std::string& CategoryGUID) {
    ComPtr<IULB_Category> category;
    if (!CategoryGUID.empty()) GetCategory(WideString(CategoryGUID), category);
    if (!category) return {};
    std::string prefix = Text(category.Get(), &IULB_Category::GetPrefix);
    int32_t greatest = 0;
    // Held in a local for the whole loop, because the items are plain pointers into the index.
    velmora::TLifeCycleIndexPtr index = Index();
    for (IULB_DItem* item : WorkspaceItems(index.get(), Text(category.Get(), &IULB_Category::GetOwnerWorkspaceGUID))) {
        int32_t number = 0;
        if (velmora::ItemNumberAfterPrefix(Text(item, &IULB_DItem::GetDItemId), prefix, number) && number > greatest)
            greatest = number;
    }
    // Widened before adding, so the largest 32-bit number does not overflow.
    return velmora::FormatItemNumber(int64_t(greatest) + 1);
}

// Reads the numbers from the full IDs of the workspace's revisions, not from the items' own IDs.
std::string TLifeCycleManager::GetNextItemIdFor(IULB_Category* Category) {
    if (!Category) return {};
    std::string prefix = Text(Category, &IULB_Category::GetPrefix);
    TPortalList revisions;
    velmora::GetWorkspaceRevisions(Index().get(), WideString(Text(Category, &IULB_Category::GetOwnerWorkspaceGUID)),
                                   &revisions);
    int32_t greatest = 0;
    for (const ComPtr<IULB_DItemRevision>& revision : velmora::records::ItemsOf<IULB_DItemRevision>(revisions)) {
        std::string full = Text(revision.Get(), &IULB_DItemRevision::GetFullItemId);
        if (full.compare(0, prefix.size(), prefix) != 0) continue;
        // The number ends at the first "-" after the prefix (RES-0007-A counts as 7).
        std::string rest = full.substr(prefix.size());
        // The prefix is already removed, so a "-" inside it does not matter. With no "-" left,
        // find returns npos and the whole rest is kept.
        rest = rest.substr(0, rest.find('-'));
        int32_t number = 0;
        if (TryTextToInteger(rest, number) && number > greatest) greatest = number;
    }
    return velmora::MakeItemId(prefix, int64_t(greatest) + 1);
}

std::string TLifeCycleManager::ReserveDItemID(const std::string& Prefix, const std::string& WorkspaceGUID,
                                              int32_t Start) {
    velmora::TLifeCycleIndexPtr index = Index();
    // The candidate of Start is always tried, even beyond 9999, the last number counted up to.
    for (int64_t number = Start;; ++number) {
        std::string candidate = velmora::MakeItemId(Prefix, number);
        ComPtr<IULB_DItem> taken;
        velmora::FindDItemByID(index.get(), WideString(candidate), WideString(WorkspaceGUID), taken);
        // Reserved IDs are compared by text without the workspace, so one reserved for another
        // workspace is passed over too. With RES-0007 in the snapshot and RES-0008 reserved, a
        // start of 7 gives RES-0009.
        if (!taken && FReservedIds.IndexOf(candidate) < 0) {
            FReservedIds.Add(candidate);
            return candidate;
        }
        // Tested after the attempt, so a start of 12000 gets one try and then an empty result.
        if (number >= 9999) return {};
    }
}

std::string TLifeCycleManager::GetNextRevisionID(const std::string& DItemGUID, std::string* Reason) {
    if (Reason) Reason->clear();
    ComPtr<IULB_DItem> item;
    if (!DItemGUID.empty()) GetDItem(WideString(DItemGUID), item);
    if (!item) return {};
    TPortalList history;
    ComPtr<IULB_DItemRevision> working, effective;
    velmora::GetItemRevisionHistory(Index().get(), item.Get(), &history, working, effective);
    std::vector<std::string> ids;
    for (const ComPtr<IULB_DItemRevision>& revision : velmora::records::ItemsOf<IULB_DItemRevision>(history))
        ids.push_back(Text(revision.Get(), &IULB_DItemRevision::GetRevisionId));
    // Stops here because NextRevisionId would answer "A" for an empty list. The result is empty
    // and so is Reason, as for an unknown item.
    if (ids.empty()) return {};
    std::string next, reason;
    // On failure next is left empty, so the return below also reports the failure when the caller
    // passes no Reason.
    if (!velmora::NextRevisionId(ids, next, reason) && Reason) *Reason = reason;
    return next;
}
