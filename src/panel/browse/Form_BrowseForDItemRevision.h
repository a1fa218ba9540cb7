#pragma once
// "Browse Repository": the modal dialog in which the user picks one design-item revision of a
// workspace by workspace, category and a mask, with the revision's linked documents and the
// previews of its symbol and of the focused document's model. The adapters and the controller
// (LifeCycleAdapters*) do the work; the dialog creates them over its controls, tells the
// controller what to preselect when it shows, and reads the choice back.
#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <functional>
#include <memory>
#include <string>

class TXPComboBox;
class TXPHistoryEdit;
class TXPLabel;
class TXPBitBtn;
class TPanel;
class TdxTreeList;
class TdxTreeListColumn;

namespace velmora {

class TWorkspacesComboAdapter;
class TCategoriesComboAdapter;
class TDItemRevisionsListAdapter;
class TDocumentRevisionsListAdapter;
class TComponentPainter;
class TDocumentRevisionPainters;
class TLifeCycleBrowserController;

class TBrowseForDItemRevisionForm : public TServerDialog {
public:
    explicit TBrowseForDItemRevisionForm(TComponent* AOwner);
    ~TBrowseForDItemRevisionForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // What to preselect: the workspace (nil: none named), a full revision ID or a design item ID,
    // and whether the design item's ID goes into the mask.
    void Prepare(IULB_Workspace* Workspace, const std::string& InitialRevision, bool MaskWithItemID);
    void FormShow();

    // The choice, read after the dialog closed.
    IULB_Workspace* SelectedWorkspace() const;
    IULB_DItemRevision* SelectedRevision() const;
    // The first listed document whose file ends with ".SYMLIB" (any case); nil when none.
    IULB_DocumentRevision* SymbolDocument() const;
    // Where the previews and the answer take a document revision's local file from (the
    // document manager unless set).
    void SetFileSource(const std::function<std::string(const std::string&)>& Source);
    std::string LocalFile(IULB_DocumentRevision* Document) const;

    TXPComboBox* WorkspaceCombo = nullptr;
    TXPComboBox* CategoryCombo = nullptr;
    TXPHistoryEdit* MaskEdit = nullptr;
    TdxTreeList* DItemRevisionsGrid = nullptr;
    TdxTreeList* DocumentRevisionsGrid = nullptr;
    TXPLabel* CountLabel = nullptr;
    TXPLabel* SearchLabel = nullptr;
    TPanel* SymbolPainterPanel = nullptr;
    TPanel* ModelPainterPanel = nullptr;
    TXPBitBtn* OKButton = nullptr;
    TXPBitBtn* CancelButton = nullptr;

    TWorkspacesComboAdapter* WorkspacesAdapter() const { return FWorkspacesAdapter.get(); }
    TDItemRevisionsListAdapter* RevisionsAdapter() const { return FRevisionsAdapter.get(); }
    TDocumentRevisionsListAdapter* DocumentsAdapter() const { return FDocumentsAdapter.get(); }
    TComponentPainter* SymbolPainter() const { return FSymbolPainter.get(); }
    TDocumentRevisionPainters* ModelPainters() const { return FModelPainters.get(); }
    TLifeCycleBrowserController* Controller() const { return FController.get(); }

private:
    ComPtr<IULB_Workspace> FWorkspace;
    std::string FInitialRevision;
    bool FMaskWithItemID = false;
    std::function<std::string(const std::string&)> FFileSource;
    std::unique_ptr<TWorkspacesComboAdapter> FWorkspacesAdapter;
    std::unique_ptr<TCategoriesComboAdapter> FCategoriesAdapter;
    std::unique_ptr<TDItemRevisionsListAdapter> FRevisionsAdapter;
    std::unique_ptr<TDocumentRevisionsListAdapter> FDocumentsAdapter;
    std::unique_ptr<TComponentPainter> FSymbolPainter;
    std::unique_ptr<TDocumentRevisionPainters> FModelPainters;
    std::unique_ptr<TLifeCycleBrowserController> FController;
};

// The browser for other host modules (the lifecycle manager's browse operations): on OK the
// selected workspace's name, the revision's full ID, its symbol's name and local library file
// (both empty without a ".SYMLIB" document) and its state text. False on Cancel, the outputs
// then as they were except the three symbol and state outputs, which are emptied first.
bool BrowseForDItemRevision(IULB_Workspace* Workspace, WideString& WorkspaceName, WideString& FullRevisionID,
                            WideString& SymbolName, WideString& SymLibPath, WideString& RevisionState,
                            bool MaskWithItemID);

// "Select Design Item Revision": the browser fixed to the workspace of WorkspaceGUID with
// InitialText (a full revision ID or a design item ID) preselected. True with the chosen
// revision's GUID; false (empty GUID) on Cancel, with nothing chosen, or at once when the
// snapshot has no such workspace.
bool SelectDItemRevision(const std::string& WorkspaceGUID, const std::string& InitialText, std::string& RevisionGUID);

}  // namespace velmora
