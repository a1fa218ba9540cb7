/*
 * Passes each selection in the browser on to the views that depend on it. Handlers installed in
 * the constructor turn adapter and painter events into the Changed and Selected methods, so a
 * workspace change runs down through categories, revisions and documents to the previews.
 * FSelecting separates focus moves made by RevisionChanged from other document changes, which
 * update the preferred model type. FSelectedModelName carries the picked model between the symbol
 * and the document painter. Load starts the chain and relies on SetInitialSelection having been
 * called first if particular entries are wanted.
 */
#include "src/panel/browse/LifeCycleAdapters_Controller.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/browse/LifeCycleAdapters.h"
#include "src/panel/browse/LifeCycleAdapters_Lists.h"
#include "src/panel/browse/LifeCycleAdapters_Painters.h"

namespace velmora {

// The pointers are borrowed and used without null checks; every object must outlive the
// controller, because the destructor writes to them again.
TLifeCycleBrowserController::TLifeCycleBrowserController(
    TWorkspacesComboAdapter* WorkspacesAdapter, TCategoriesComboAdapter* CategoriesAdapter,
    TDItemRevisionsListAdapter* RevisionsAdapter, TDocumentRevisionsListAdapter* DocumentsAdapter,
    TComponentPainter* ComponentPainter, TDocumentRevisionPainters* DocumentPainters, TControl* CountLabel)
    : FComponentPainter(ComponentPainter),
      FRevisionsAdapter(RevisionsAdapter),
      FCategoriesAdapter(CategoriesAdapter),
      FWorkspacesAdapter(WorkspacesAdapter),
      FDocumentsAdapter(DocumentsAdapter),
      FDocumentPainters(DocumentPainters),
      FCountLabel(CountLabel) {
    FWorkspacesAdapter->OnChange = [this](TObject*) { WorkspaceChanged(); };
    FCategoriesAdapter->OnChange = [this](TObject*) { CategoryChanged(); };
    FRevisionsAdapter->OnChange = [this](TObject*) { RevisionChanged(); };
    FDocumentsAdapter->OnChange = [this](TObject*) { DocumentChanged(); };
    FComponentPainter->OnPinSelected = [this](const std::string& Name) { PinSelected(Name); };
    FDocumentPainters->OnModelSelected = [this](const std::string& Name) { ModelSelected(Name); };
}

TLifeCycleBrowserController::~TLifeCycleBrowserController() {
    // The handlers capture this controller; left in place, a later event would call into a
    // destroyed object.
    FWorkspacesAdapter->OnChange = nullptr;
    FCategoriesAdapter->OnChange = nullptr;
    FRevisionsAdapter->OnChange = nullptr;
    FDocumentsAdapter->OnChange = nullptr;
    FComponentPainter->OnPinSelected = nullptr;
    FDocumentPainters->OnModelSelected = nullptr;
}

// Stores the names and nothing more; they take effect at the next Load.
void TLifeCycleBrowserController::SetInitialSelection(const std::string& WorkspaceName,
                                                      const std::string& CategoryName, const std::string& RevisionId) {
    FInitialWorkspaceName = WorkspaceName;
    FInitialCategoryName = CategoryName;
    FInitialRevisionId = RevisionId;
}

IULB_Workspace* TLifeCycleBrowserController::GetSelectedWorkspace() const {
    return FWorkspacesAdapter->GetSelectedWorkspace();
}
IULB_Category* TLifeCycleBrowserController::GetSelectedCategory() const {
    return FCategoriesAdapter->GetSelectedCategory();
}
IULB_DItemRevision* TLifeCycleBrowserController::GetSelectedRevision() const {
    return FRevisionsAdapter->GetFocusedRevision();
}
IULB_DocumentRevision* TLifeCycleBrowserController::GetSelectedDocument() const {
    return FDocumentsAdapter->GetFocusedDocumentRevision();
}
void TLifeCycleBrowserController::SelectFirstWorkspace() { FWorkspacesAdapter->SelectFirst(); }
void TLifeCycleBrowserController::SelectFirstCategory() { FCategoriesAdapter->SelectFirst(); }
void TLifeCycleBrowserController::FocusFirstRevision() { FRevisionsAdapter->FocusFirst(); }
void TLifeCycleBrowserController::FocusFirstDocument() { FDocumentsAdapter->FocusFirst(); }

void TLifeCycleBrowserController::WorkspaceChanged() {
    // The categories are refilled with their combo detached, so CategoryChanged follows from here
    // only when a reselection leaves the shown text unchanged. Load therefore selects a category
    // itself afterwards.
    FCategoriesAdapter->SetWorkspace(FWorkspacesAdapter->GetSelectedWorkspace());
}

void TLifeCycleBrowserController::CategoryChanged() {
    // With a category set, the refill is silent; FocusFirst then raises one OnChange, which brings
    // in RevisionChanged for the documents and previews.
    FRevisionsAdapter->SetCategory(FCategoriesAdapter->GetSelectedCategory());
    FRevisionsAdapter->FocusFirst();
    if (OnCategoryChanged) OnCategoryChanged(nullptr);
    UpdateCountLabel();
}

void TLifeCycleBrowserController::UpdateCountLabel() {
    FCountLabel->SetCaption(std::to_string(FRevisionsAdapter->GetRowCount()) + " D-Item Revisions");
}

void TLifeCycleBrowserController::RevisionChanged() {
    // A model picked for the previous revision must be forgotten before any document is painted,
    // since PaintDocument hands this name to the painter.
    FSelectedModelName.clear();
    IULB_DItemRevision* revision = FRevisionsAdapter->GetFocusedRevision();
    FComponentPainter->SetRevision(revision);
    FDocumentsAdapter->SetRevision(revision);
    // Focusing a row below can come back through DocumentChanged; the flag keeps such a move from
    // replacing the preferred model type.
    FSelecting = true;
    try {
        // An empty preference is skipped because it would match the first document whose file has
        // no known model type. With "FPLIB" preferred and just a "SIM" document present, the first
        // search fails and the second takes "SIM" if that name is in the ordered list.
        if ((!FPreferredModelTypeName.empty() && SelectDocumentOfModelType(FPreferredModelTypeName)) ||
            SelectDocumentOfAnyModelType())
            DocumentPreviewChanged();
        else
            FDocumentsAdapter->FocusFirst();
    } catch (...) {
        // If the flag stayed set after an error, later choices by the user would no longer be
        // remembered.
        FSelecting = false;
        throw;
    }
    FSelecting = false;
    if (OnRevisionChanged) OnRevisionChanged(nullptr);
}

bool TLifeCycleBrowserController::SelectDocumentOfModelType(const std::string& Name) {
    if (!FDocumentsAdapter->Revision()) return false;
    for (int i = 0; i < FDocumentsAdapter->GetRowCount(); ++i) {
        IULB_DocumentRevision* document = FDocumentsAdapter->GetRowDocumentRevision(i);
        const std::string file = records::Text(document, &IULB_DocumentRevision::GetFilename);
        // The type is worked out from the file name, not read from the list's cell, which shows a
        // description.
        if (SameText(ModelTypeName(FindModelTypeForFile(file).Get()), Name)) {
            FDocumentsAdapter->FocusRow(i);
            return true;
        }
    }
    return false;
}

// The order of the type names outranks the order of the rows: with names A, B and rows B, A, the
// second row gets the focus.
bool TLifeCycleBrowserController::SelectDocumentOfAnyModelType() {
    for (const std::string& name : ModelTypeNamesInOrder())
        if (SelectDocumentOfModelType(name)) return true;
    return false;
}

void TLifeCycleBrowserController::DocumentChanged() {
    DocumentPreviewChanged();
    if (!FSelecting) FPreferredModelTypeName = FDocumentsAdapter->GetFocusedModelTypeName();
}

void TLifeCycleBrowserController::DocumentPreviewChanged() {
    PaintDocument();
    if (OnDocumentChanged) OnDocumentChanged(nullptr);
}

void TLifeCycleBrowserController::PaintDocument() {
    if (IULB_DocumentRevision* document = FDocumentsAdapter->GetFocusedDocumentRevision()) {
        // ShowRevision comes first so that the painter asked for next is the one current for this
        // document.
        FDocumentPainters->ShowRevision(document);
        if (TDocumentRevisionPainter* painter = FDocumentPainters->CurrentPainter())
            painter->ShowModel(FSelectedModelName);
    } else {
        FDocumentPainters->ShowNothing();
    }
}

void TLifeCycleBrowserController::PinSelected(const std::string& Name) {
    // Kept as well as shown, so that another document of the same revision opens on the same
    // model.
    FSelectedModelName = Name;
    if (TDocumentRevisionPainter* painter = FDocumentPainters->CurrentPainter()) painter->ShowModel(Name);
}

void TLifeCycleBrowserController::ModelSelected(const std::string& Name) {
    FSelectedModelName = Name;
    FComponentPainter->SelectPin(Name);
}

// Works from the top down, because selecting a workspace is what fills the category list searched
// next.
void TLifeCycleBrowserController::Load(bool SelectRevision) {
    FWorkspacesAdapter->Reload();
    bool matched = false;
    for (int i = 0; i < FWorkspacesAdapter->GetCount(); ++i) {
        IULB_Workspace* workspace = FWorkspacesAdapter->GetWorkspace(i);
        if (workspace && AnsiSameText(records::Text(workspace, &IULB_Workspace::GetWorkspaceName), FInitialWorkspaceName)) {
            // The loop goes on after a match, so of two workspaces with the same name the later
            // one stays selected.
            FWorkspacesAdapter->SelectIndex(i);
            matched = true;
        }
    }
    // On an empty combo this still notifies, and WorkspaceChanged then passes a null workspace on
    // to the categories.
    if (!matched) FWorkspacesAdapter->SelectFirst();
    matched = false;
    for (int i = 0; i < FCategoriesAdapter->GetCount(); ++i) {
        IULB_Category* category = FCategoriesAdapter->GetCategory(i);
        if (category && AnsiSameText(records::Text(category, &IULB_Category::GetCategoryName), FInitialCategoryName)) {
            FCategoriesAdapter->SelectIndex(i);
            matched = true;
        }
    }
    if (!matched) FCategoriesAdapter->SelectFirst();
    // By now the category selection has already focused the first revision through
    // CategoryChanged.
    if (!SelectRevision) return;
    FRevisionsAdapter->SetCategory(FCategoriesAdapter->GetSelectedCategory());
    bool found = false;
    for (int i = 0; i < FRevisionsAdapter->GetRowCount(); ++i)
        if (AnsiSameText(FRevisionsAdapter->GetRowRevisionId(i), FInitialRevisionId)) {
            FRevisionsAdapter->FocusRow(i);
            FComponentPainter->SetRevision(FRevisionsAdapter->GetFocusedRevision());
            found = true;
        }
    // Covers the case where focusing the row raised no event; if RevisionChanged already ran,
    // SetRevision sees the same pointer and returns at once.
    if (found)
        FDocumentsAdapter->SetRevision(FRevisionsAdapter->GetFocusedRevision());
    else
        FRevisionsAdapter->FocusFirst();
}

}  // namespace velmora
