#pragma once
// Ties the browser together: a change of workspace refills the categories, a change of category
// the revisions, a change of revision the documents and both previews, and a pin picked in the
// symbol selects the model item of that name (and the reverse). The kind of model the user last
// picked by hand is shown first for the next revisions ("FPLIB" until then). It owns nothing.
#include "platform/vcl/Classes.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>

class TControl;

namespace velmora {

class TWorkspacesComboAdapter;
class TCategoriesComboAdapter;
class TDItemRevisionsListAdapter;
class TDocumentRevisionsListAdapter;
class TComponentPainter;
class TDocumentRevisionPainters;

class TLifeCycleBrowserController {
public:
    TLifeCycleBrowserController(TWorkspacesComboAdapter* WorkspacesAdapter, TCategoriesComboAdapter* CategoriesAdapter,
                                TDItemRevisionsListAdapter* RevisionsAdapter,
                                TDocumentRevisionsListAdapter* DocumentsAdapter, TComponentPainter* ComponentPainter,
                                TDocumentRevisionPainters* DocumentPainters, TControl* CountLabel);
    ~TLifeCycleBrowserController();
    TLifeCycleBrowserController(const TLifeCycleBrowserController&) = delete;
    TLifeCycleBrowserController& operator=(const TLifeCycleBrowserController&) = delete;

    void SetInitialSelection(const std::string& WorkspaceName, const std::string& CategoryName,
                             const std::string& RevisionId);
    // Reloads the workspaces and selects what SetInitialSelection named (names and IDs compared
    // ignoring case; the first of each list when none matches).
    void Load(bool SelectRevision);

    IULB_Workspace* GetSelectedWorkspace() const;
    IULB_Category* GetSelectedCategory() const;
    IULB_DItemRevision* GetSelectedRevision() const;
    IULB_DocumentRevision* GetSelectedDocument() const;
    void SelectFirstWorkspace();
    void SelectFirstCategory();
    void FocusFirstRevision();
    void FocusFirstDocument();

    const std::string& PreferredModelTypeName() const { return FPreferredModelTypeName; }
    const std::string& SelectedModelName() const { return FSelectedModelName; }

    TNotifyEvent OnRevisionChanged;
    TNotifyEvent OnCategoryChanged;
    TNotifyEvent OnDocumentChanged;

    void WorkspaceChanged();
    void CategoryChanged();
    void RevisionChanged();
    void DocumentChanged();
    void PinSelected(const std::string& Name);
    void ModelSelected(const std::string& Name);

private:
    void PaintDocument();
    void DocumentPreviewChanged();
    void UpdateCountLabel();
    bool SelectDocumentOfModelType(const std::string& Name);
    bool SelectDocumentOfAnyModelType();

    std::string FInitialWorkspaceName, FInitialCategoryName, FInitialRevisionId;
    TComponentPainter* FComponentPainter;
    TDItemRevisionsListAdapter* FRevisionsAdapter;
    TCategoriesComboAdapter* FCategoriesAdapter;
    TWorkspacesComboAdapter* FWorkspacesAdapter;
    TDocumentRevisionsListAdapter* FDocumentsAdapter;
    TDocumentRevisionPainters* FDocumentPainters;
    TControl* FCountLabel;
    std::string FPreferredModelTypeName = "FPLIB";
    bool FSelecting = false;
    std::string FSelectedModelName;
};

}  // namespace velmora
