#pragma once
// The rules of the D-Items tab's context commands and dialogs that need no window: target
// prices, the parameter-kind changes of the category dialog, the checks that keep the category
// tree and bills of materials free of cycles, the IDs and the summary of the create-design-item
// wizard. The dialogs and the frame call them; the unit tests drive them directly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

// ---- Target prices ----
// The trimmed text as a target price: a plain number in "." notation, not negative, finite and
// at most MaxTargetPrice (a larger one turns every total it enters into an infinity).
inline constexpr double MaxTargetPrice = 1e15;
bool ParseTargetPrice(const std::string& Text, double& Value);
inline constexpr const char* InvalidTargetPriceText = "Please enter a valid target price.";

// ---- Category parameters ----
struct TCategoryParameterRef {
    std::string GUID;      // the category parameter
    std::string KindGUID;  // the parameter kind it names (ParameterTypeGUID)
};
// What the dialog reports: the kinds of the right-hand list that the category lacks, by kind
// GUID, and the category parameters whose kind is no longer listed, by their own GUID; each
// sorted, without duplicates, compared with case, as comma text (empty for none).
void GetParameterChanges(const std::vector<std::string>& ListedKindGUIDs,
                         const std::vector<TCategoryParameterRef>& CategoryParameters, std::string& KindsToAdd,
                         std::string& ParametersToRemove);

// ---- Cycles ----
// Moving a category under itself or one of its descendants (IsSelfOrDescendant) is refused with:
inline constexpr const char* MoveIntoSubtreeText = "A category cannot be moved into its own subcategory.";

// The child revisions of a revision's bill of materials.
using TChildrenOf = std::function<std::vector<std::string>(const std::string& RevisionGUID)>;
// True when Child's bill of materials uses Parent at any depth (or Child is Parent).
bool BomUsesRevision(const std::string& Child, const std::string& Parent, const TChildrenOf& ChildrenOf);
inline constexpr const char* ParentAsChildText = "The parent item cannot be selected as a child item.";
inline constexpr const char* ChildUsesParentText = "The selected child uses the parent item in its bill of materials.";

// ---- The create-design-item wizard ----
// The full revision ID of a design item ID.
std::string WorkingRevisionIDOf(const std::string& DItemID);
// A custom ID the wizard accepts: not blank, no surrounding blanks count, printable ASCII only,
// no "," and not ending in "-W" (the working revision's suffix would then be doubled); the
// message for a refused one, empty when accepted.
std::string CheckCustomDItemID(const std::string& TrimmedID);
std::string TakenDItemIDText(const std::string& DItemID);

struct TDItemSummaryRow {
    std::string Text;
    std::string Command;
    std::string ID;
};
// The rows of the summary page: the design item, its working revision, one row per document to
// create (IDs: their row indexes), and the links of all listed document revisions.
struct TSummaryDocument {
    std::string DocumentID;
    bool ToCreate = false;
};
std::vector<TDItemSummaryRow> BuildDItemSummary(const std::string& DItemID, const std::string& FullRevisionID,
                                           const std::vector<TSummaryDocument>& Documents);

// ---- Designators ----
// A message for a designator the bill of materials cannot keep apart, empty when accepted: blank
// ("Please enter a designator.") or holding a comma (the BOM tree and the BOM import read
// designators as comma text). Length is not limited: a long designator is kept whole.
std::string CheckDesignator(const std::string& TrimmedDesignator);
inline constexpr const char* DesignatorCommaText = "A designator cannot contain a comma.";

}  // namespace velmora
