#include "src/panel/ditems/DItemsChoosers.h"

#include "src/panel/Form_WorkspaceSelector.h"
#include "src/panel/browse/Form_BrowseForDItemRevision.h"
#include "src/panel/documents/Form_BrowseDocumentRevisions.h"
#include "src/panel/documents/Form_EditDocumentRevision.h"
#include "src/panel/sourcing/Form_EditSourceRelationship.h"

namespace velmora {

TDItemsChoosers RealDItemsChoosers() {
    TDItemsChoosers choosers;
    choosers.ChooseCategoryOrRoot = ChooseCategoryOrRoot;
    choosers.ChooseCategory = ChooseCategory;
    choosers.SelectDItemRevision = SelectDItemRevision;
    choosers.SelectDocumentRevision = RunBrowseDocumentRevisionsDialog;
    choosers.NewDocumentProperties = RunNewDocumentPropertiesDialog;
    choosers.AddSourceRelationship = RunAddSourceRelationshipDialog;
    choosers.EditSourceRelationship = RunEditSourceRelationshipDialog;
    return choosers;
}

TDItemsChoosers& DItemsChoosers() {
    static TDItemsChoosers choosers = RealDItemsChoosers();
    return choosers;
}

bool SelectDItemRevisionForBom(const std::string& WorkspaceGUID, const std::string& FullRevisionID,
                               std::string& RevisionGUID) {
    RevisionGUID.clear();
    auto& choose = DItemsChoosers().SelectDItemRevision;
    return choose && choose(WorkspaceGUID, FullRevisionID, RevisionGUID);
}

}  // namespace velmora
