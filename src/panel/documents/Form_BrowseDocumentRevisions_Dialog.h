#pragma once
// TBrowseDocumentRevisionsDialog: the dialog behind RunBrowseDocumentRevisionsDialog
// (Form_BrowseDocumentRevisions.h). The explorer frame on the left lists the workspace's folders;
// the grid on the right the documents of the focused folder, one row per document showing its
// latest revision with the older revisions as its child rows. OK takes the focused row's revision.
#include "platform/dx/TreeList.h"
#include "rtl/Rt_forms.h"

#include <string>

class TXPBitBtn;
class TXPExtPanel;

namespace velmora {

class TWorkspaceExplorerFrame;

class TBrowseDocumentRevisionsDialog : public TServerDialog {
public:
    TBrowseDocumentRevisionsDialog(TComponent* AOwner, const std::string& WorkspaceGUID);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Shows the folder tree with the revision's folder focused and that folder's documents with
    // the revision's row focused; for an empty GUID the first folder and its documents.
    void Preselect(const std::string& RevisionGUID);
    void FolderChanged();
    void LoadDocuments(const std::string& FolderGUID, const std::string& SelectRevisionGUID);
    void UpdateOkButton();
    // The focused row's revision GUID; empty when no row is focused.
    std::string GetSelectedRevisionGUID() const;
    void Grid_DocumentsDblClick();

    TWorkspaceExplorerFrame* Explorer = nullptr;
    TXPExtPanel* Panel_DocumentFolders = nullptr;
    TdxTreeList* Grid_Documents = nullptr;
    TdxTreeListColumn* DocColumn_DocumentID = nullptr;
    TdxTreeListColumn* DocColumn_RevisionID = nullptr;
    TdxTreeListColumn* DocColumn_Date = nullptr;
    TdxTreeListColumn* DocColumn_DocumentGUID = nullptr;
    TdxTreeListColumn* DocColumn_RevisionGUID = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    std::string FWorkspaceGUID;
};

}  // namespace velmora
