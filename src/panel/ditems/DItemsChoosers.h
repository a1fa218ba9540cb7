#pragma once
// The dialogs of other parts of the panel that the D-Items commands, the BOM item dialog and the
// create-design-item wizard open to pick a record: the category chooser, the design item
// revision browser, the document revision selector, the new-document properties dialog and the
// source relationship dialog. They are reached through one table so that a test can answer them
// as a user would without running each browser; the table starts out bound to the real dialogs.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"

#include <functional>
#include <string>

namespace velmora {

struct TDItemsChoosers {
    // "Choose Category" over the workspace, a category or the workspace itself; ExcludeGUID cannot
    // be chosen. On OK the category's GUID (empty for the workspace) and the workspace's GUID
    // (set only when the workspace was chosen).
    std::function<bool(const std::string& WorkspaceGUID, const std::string& SelectGUID, const std::string& ExcludeGUID,
                       std::string& CategoryGUID, std::string& RootWorkspaceGUID)>
        ChooseCategoryOrRoot;
    // "Choose Category", a category only.
    std::function<bool(const std::string& WorkspaceGUID, const std::string& SelectGUID, std::string& CategoryGUID)>
        ChooseCategory;
    // "Select Design Item Revision" in the workspace, the full revision ID preselected.
    std::function<bool(const std::string& WorkspaceGUID, const std::string& FullRevisionID, std::string& RevisionGUID)>
        SelectDItemRevision;
    // "Select Document Revision"; empty when cancelled.
    std::function<void(const std::string& WorkspaceGUID, const std::string& PreselectGUID, std::string& RevisionGUID)>
        SelectDocumentRevision;
    // The document properties dialog in new-document mode over the two records.
    std::function<bool(IULB_Document* Document, IULB_DocumentRevision* Revision)> NewDocumentProperties;
    // The source relationship dialog: a new relationship of the workspace, or an edited copy.
    std::function<bool(const std::string& WorkspaceGUID, ComPtr<IULB_SourceRelationship>& Relationship)>
        AddSourceRelationship;
    std::function<bool(const std::string& RelationshipGUID, ComPtr<IULB_SourceRelationship>& Relationship)>
        EditSourceRelationship;
};

// The table in use; a test replaces entries and restores them (TDItemsChoosersOverride).
TDItemsChoosers& DItemsChoosers();
// The table bound to the real dialogs.
TDItemsChoosers RealDItemsChoosers();

// Puts a table in place for its lifetime.
class TDItemsChoosersOverride {
public:
    explicit TDItemsChoosersOverride(TDItemsChoosers Choosers) : FSaved(DItemsChoosers()) {
        DItemsChoosers() = std::move(Choosers);
    }
    ~TDItemsChoosersOverride() { DItemsChoosers() = std::move(FSaved); }
    TDItemsChoosersOverride(const TDItemsChoosersOverride&) = delete;
    TDItemsChoosersOverride& operator=(const TDItemsChoosersOverride&) = delete;

private:
    TDItemsChoosers FSaved;
};

// Shorthands over the table; each answers False (nothing chosen) when its entry is empty.
bool SelectDItemRevisionForBom(const std::string& WorkspaceGUID, const std::string& FullRevisionID,
                               std::string& RevisionGUID);

}  // namespace velmora
