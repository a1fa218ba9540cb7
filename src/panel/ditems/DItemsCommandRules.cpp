/*
 * Turns plain texts and GUID lists into decisions, messages and summary rows, without keeping any
 * state between calls. The checks return an empty string for accepted input, and the ID and
 * designator checks expect text the caller has already trimmed, while the price parser trims for
 * itself. The cycle test reads the bills of materials through a callback, so it works on whatever
 * source the caller supplies.
 */
#include "src/panel/ditems/DItemsCommandRules.h"

#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "src/model/LifeCycleManager_Tables.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

namespace velmora {

// Value is written only on success, so a refused text leaves the caller's old price in place. Both
// 0 and exactly 1e15 are accepted.
bool ParseTargetPrice(const std::string& Text, double& Value) {
    double value = 0;
    if (!TryTextToFloat(Trim(Text), value)) return false;
    if (!std::isfinite(value) || value < 0 || value > MaxTargetPrice) return false;
    Value = value;
    return true;
}

namespace {

// Sorted, without duplicates, compared with case: a std::set of the texts.
std::string CommaTextOf(const std::set<std::string>& Items) {
    TStringList list;
    for (const auto& item : Items) list.Add(item);
    return list.Count() > 0 ? list.CommaText() : std::string();
}

}  // namespace

void GetParameterChanges(const std::vector<std::string>& ListedKindGUIDs,
                         const std::vector<TCategoryParameterRef>& CategoryParameters, std::string& KindsToAdd,
                         std::string& ParametersToRemove) {
    // Starts with every listed kind and strikes out those the category already has, so what
    // remains must be added. Listed A and B against parameters p1 of kind A and p2 of kind C gives
    // "B" to add and "p2" to remove.
    std::set<std::string> add(ListedKindGUIDs.begin(), ListedKindGUIDs.end());
    std::set<std::string> remove;
    for (const auto& parameter : CategoryParameters) {
        auto kept = add.find(parameter.KindGUID);
        if (kept != add.end())
            add.erase(kept);
        else
            remove.insert(parameter.GUID);
    }
    KindsToAdd = CommaTextOf(add);
    ParametersToRemove = CommaTextOf(remove);
}

bool BomUsesRevision(const std::string& Child, const std::string& Parent, const TChildrenOf& ChildrenOf) {
    if (Child.empty() || Parent.empty()) return false;
    // A revision is queued only the first time it is met, so the walk ends even when the stored
    // data already holds a cycle, and a part shared by several assemblies is expanded once.
    std::unordered_set<std::string> seen{Child};
    std::vector<std::string> pending{Child};
    while (!pending.empty()) {
        const std::string revision = std::move(pending.back());
        pending.pop_back();
        if (revision == Parent) return true;
        for (auto& child : ChildrenOf(revision))
            if (seen.insert(child).second) pending.push_back(std::move(child));
    }
    return false;
}

std::string WorkingRevisionIDOf(const std::string& DItemID) { return DItemID + std::string(WorkingRevisionSuffix); }

std::string CheckCustomDItemID(const std::string& TrimmedID) {
    if (TrimmedID.empty()) return "Please enter a design item ID.";
    // Read as unsigned char so that bytes above 0x7F, such as those of UTF-8 letters, compare as
    // large values and are refused on every platform.
    for (unsigned char c : TrimmedID)
        if (c < 0x21 || c > 0x7E || c == ',')
            return "A design item ID may hold only Latin letters, digits and punctuation, without blanks or commas.";
    const std::string_view suffix = WorkingRevisionSuffix;
    // The length test comes first because the subtraction would wrap around for an ID shorter than
    // the suffix. SameText ignores case, so an ID ending in "-w" is refused too.
    if (TrimmedID.size() >= suffix.size() &&
        SameText(TrimmedID.substr(TrimmedID.size() - suffix.size()), std::string(suffix)))
        return "A design item ID cannot end in \"-W\": that ending marks working revisions.";
    return {};
}

std::string TakenDItemIDText(const std::string& DItemID) {
    return "A design item with ID \"" + DItemID + "\" already exists in this workspace.";
}

std::vector<TDItemSummaryRow> BuildDItemSummary(const std::string& DItemID, const std::string& FullRevisionID,
                                           const std::vector<TSummaryDocument>& Documents) {
    std::vector<TDItemSummaryRow> rows;
    rows.push_back({"A design item with ID \"" + DItemID + "\" will be created.", "CreateDItem", "0"});
    rows.push_back({"A working revision with ID \"" + FullRevisionID + "\" will be created.", "CreateDItemRevision", "0"});
    // The row's ID is the position in Documents, not a count of the documents to create: an
    // existing document followed by a new one gives a single row with ID "1".
    for (size_t i = 0; i < Documents.size(); ++i)
        if (Documents[i].ToCreate)
            rows.push_back({"A document with ID \"" + Documents[i].DocumentID + "\" will be created.", "CreateDocument",
                            std::to_string(i)});
    // Counts all listed documents, whether new or existing; an empty list adds no link row.
    if (Documents.size() == 1)
        rows.push_back({"1 document revision will be linked to the design item revision " + FullRevisionID + ".",
                        "CreateDItemDocuments", ""});
    else if (Documents.size() > 1)
        rows.push_back({std::to_string(Documents.size()) +
                            " document revisions will be linked to the design item working revision " +
                            FullRevisionID + ".",
                        "CreateDItemDocuments", ""});
    return rows;
}

std::string CheckDesignator(const std::string& TrimmedDesignator) {
    if (TrimmedDesignator.empty()) return "Please enter a designator.";
    if (TrimmedDesignator.find(',') != std::string::npos) return DesignatorCommaText;
    return {};
}

}  // namespace velmora
