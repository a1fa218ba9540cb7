/*
 * Builds the revision browser over its form's controls, primes it with a starting choice and gives
 * the user's pick back through two entry functions. Both of these go through RunBrowser, which
 * creates the dialog, calls Prepare, shows it modally and reads the answer while the dialog still
 * exists. AfterConstruction joins the adapters and painters to one controller, and FormShow turns
 * the prepared text into a workspace, category and revision for that controller to select. Prepare
 * therefore has to come before ShowModal, because FormShow consumes what it stored.
 */
#include "src/panel/browse/Form_BrowseForDItemRevision.h"

#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListColumns.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "rtl/PortalLists.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPLabels.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Data_Images.h"
#include "src/panel/Frame_PreviewHostForm.h"
#include "src/panel/browse/LifeCycleAdapters.h"
#include "src/panel/browse/LifeCycleAdapters_Controller.h"
#include "src/panel/browse/LifeCycleAdapters_Lists.h"
#include "src/panel/browse/LifeCycleAdapters_Painters.h"

namespace velmora {

using records::GUIDOf;

const TClassInfo TBrowseForDItemRevisionForm::Class =
    ClassInfoOf<TBrowseForDItemRevisionForm>("TBrowseForDItemRevisionForm", &TServerDialog::Class);

TBrowseForDItemRevisionForm::TBrowseForDItemRevisionForm(TComponent* AOwner) : TServerDialog(AOwner) {
    // These two names are the ones the form text gives for OnShow and OnClose. FormClose does
    // nothing, but the form text refers to it, so it is published too.
    PublishMethod("FormShow", TNotifyEvent([this](TObject*) { FormShow(); }));
    PublishMethod("FormClose", TCloseEvent([](TObject*, TCloseAction&) {}));
}

TBrowseForDItemRevisionForm::~TBrowseForDItemRevisionForm() {
    // The controller first: it unbinds the adapters' and painters' events it set.
    FController.reset();
    // The controller was built from raw pointers to these six objects, so they may be released
    // only once it is gone.
    FDocumentsAdapter.reset();
    FRevisionsAdapter.reset();
    FCategoriesAdapter.reset();
    FWorkspacesAdapter.reset();
    FModelPainters.reset();
    FSymbolPainter.reset();
}

void TBrowseForDItemRevisionForm::AfterConstruction() {
    TServerDialog::AfterConstruction();
    // Each name here is an object name in the form text, and the pointers must be filled before
    // the adapters below are built on them.
    WorkspaceCombo = Find<TXPComboBox>("WorkspaceCombo");
    CategoryCombo = Find<TXPComboBox>("CategoryCombo");
    MaskEdit = Find<TXPHistoryEdit>("MaskEdit");
    DItemRevisionsGrid = Find<TdxTreeList>("DItemRevisionsGrid");
    DocumentRevisionsGrid = Find<TdxTreeList>("DocumentRevisionsGrid");
    CountLabel = Find<TXPLabel>("CountLabel");
    SearchLabel = Find<TXPLabel>("SearchLabel");
    SymbolPainterPanel = Find<TPanel>("SymbolPainterPanel");
    ModelPainterPanel = Find<TPanel>("ModelPainterPanel");
    OKButton = Find<TXPBitBtn>("OKButton");
    CancelButton = Find<TXPBitBtn>("CancelButton");

    DItemRevisionsGrid->SetImages(GetLibraryImages());
    DocumentRevisionsGrid->SetImages(GetLibraryImages());
    SymbolPainterPanel->SetDoubleBuffered(true);
    ModelPainterPanel->SetDoubleBuffered(true);

    FWorkspacesAdapter = std::make_unique<TWorkspacesComboAdapter>(WorkspaceCombo);
    FCategoriesAdapter = std::make_unique<TCategoriesComboAdapter>(CategoryCombo);
    // The columns are passed by role, not in the order the form shows them: the source column
    // comes second here but is fifth in the grid. MaskEdit goes along because this adapter filters
    // its rows by the mask.
    FRevisionsAdapter = std::make_unique<TDItemRevisionsListAdapter>(
        DItemRevisionsGrid, Find<TdxTreeListColumn>("FullRevisionIdColumn"), Find<TdxTreeListColumn>("SourceColumn"),
        Find<TdxTreeListColumn>("DescriptionColumn"), Find<TdxTreeListColumn>("RevisionColumn"),
        Find<TdxTreeListColumn>("PhaseColumn"), Find<TdxTreeListColumn>("PartCountColumn"), MaskEdit);
    FDocumentsAdapter = std::make_unique<TDocumentRevisionsListAdapter>(
        DocumentRevisionsGrid, Find<TdxTreeListColumn>("DocumentNameColumn"),
        Find<TdxTreeListColumn>("DocumentTypeColumn"), Find<TdxTreeListColumn>("DocumentSourceColumn"));
    FSymbolPainter = std::make_unique<TComponentPainter>(SymbolPainterPanel);
    FModelPainters = std::make_unique<TDocumentRevisionPainters>(ModelPainterPanel);
    // Built last, since it takes plain pointers to all the adapters and painters; ownership stays
    // with the form's members.
    FController = std::make_unique<TLifeCycleBrowserController>(
        FWorkspacesAdapter.get(), FCategoriesAdapter.get(), FRevisionsAdapter.get(), FDocumentsAdapter.get(),
        FSymbolPainter.get(), FModelPainters.get(), CountLabel);
    SearchLabel->SetCaption("");
}

// Only stores the request; no lookup is made until FormShow, so calling this after the dialog is
// shown has no effect on that showing.
void TBrowseForDItemRevisionForm::Prepare(IULB_Workspace* Workspace, const std::string& InitialRevision,
                                          bool MaskWithItemID) {
    FWorkspace = Workspace;
    FInitialRevision = InitialRevision;
    FMaskWithItemID = MaskWithItemID;
}

void TBrowseForDItemRevisionForm::FormShow() {
    FRevisionsAdapter->SetColumns("Description, Revision, Phase", "");
    FDocumentsAdapter->SetColumns("\"Model Type\"", "");
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_DItemRevision> revision;
    ComPtr<IULB_DItem> item;
    // The text is tried as a full revision ID first and as a design item ID only if that finds
    // nothing. If "A-1" names a revision, item stays nil here; if "A" names only a design item,
    // the branch below picks one of its revisions.
    manager->GetDItemRevisionByFullItemId(WideString(FInitialRevision), revision);
    if (!revision) {
        manager->GetDItemByItemId(WideString(FInitialRevision), item);
        if (item) {
            TLifeCycleIndexPtr index = manager->Index();
            ComPtr<IULB_DItemRevision> working, effective;
            GetItemRevisionHistory(index.get(), item.Get(), nullptr, working, effective);
            // Of the two revisions the history call returns, the working one is preselected.
            // FInitialRevision is then replaced by its full ID, because the controller is given a
            // revision to select, not a design item.
            revision = working;
            FInitialRevision = records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId);
        }
    }
    ComPtr<IULB_Category> category;
    // When neither lookup matched, the category and the mask are left alone and the text still
    // goes to the controller as it was given.
    if (revision) {
        manager->GetCategory(WideString(records::Text(revision.Get(), &IULB_DItemRevision::GetCategoryGUID)),
                             category);
        if (FMaskWithItemID) {
            // item is already set when the text was a design item ID; after a match on the full
            // revision ID it has to be fetched through the revision.
            if (!item) manager->GetDItem(WideString(records::Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID)), item);
            // Setting the text refills the list through the mask's change notification.
            MaskEdit->SetText(records::Text(item.Get(), &IULB_DItem::GetDItemId));
        }
    }
    // The names must be handed over before Load, which is the call that fills the lists and makes
    // the selection.
    FController->SetInitialSelection(records::Text(FWorkspace.Get(), &IULB_Workspace::GetWorkspaceName),
                                     records::Text(category.Get(), &IULB_Category::GetCategoryName),
                                     FInitialRevision);
    FController->Load(true);
}

IULB_Workspace* TBrowseForDItemRevisionForm::SelectedWorkspace() const { return FController->GetSelectedWorkspace(); }

IULB_DItemRevision* TBrowseForDItemRevisionForm::SelectedRevision() const { return FController->GetSelectedRevision(); }

IULB_DocumentRevision* TBrowseForDItemRevisionForm::SymbolDocument() const {
    // Rows are taken in the adapter's order, so with several symbol libraries the first row wins.
    for (int i = 0; i < FDocumentsAdapter->GetRowCount(); ++i) {
        IULB_DocumentRevision* document = FDocumentsAdapter->GetRowDocumentRevision(i);
        const std::string file = records::Text(document, &IULB_DocumentRevision::GetFilename);
        // ".SYMLIB" has 7 characters, and the length test must come first: for a shorter name the
        // unsigned subtraction would wrap and substr would throw. "Res.SymLib" has 10, so the tail
        // from position 3 is compared and matches in spite of its case; "a.lib" has 5 and is
        // skipped.
        if (file.size() >= 7 && SameText(file.substr(file.size() - 7), ".SYMLIB")) return document;
    }
    return nullptr;
}

void TBrowseForDItemRevisionForm::SetFileSource(const std::function<std::string(const std::string&)>& Source) {
    // A copy is kept for LocalFile besides those given to the painters, so that the answer and the
    // previews take files from the same source. An empty function makes LocalFile use the document
    // manager again.
    FFileSource = Source;
    FSymbolPainter->SetFileSource(Source);
    FModelPainters->SetFileSource(Source);
}

std::string TBrowseForDItemRevisionForm::LocalFile(IULB_DocumentRevision* Document) const {
    if (FFileSource) return FFileSource(GUIDOf(Document));
    // Stays empty when there is no document manager, so callers have to expect an empty path.
    std::string path;
    if (TDocumentManager* documents = GetDocumentManager()) documents->GetLocalRevisionFile(GUIDOf(Document), false, path);
    return path;
}

namespace {

// Runs the dialog and frees it, whatever happens; Read sees it after an OK.
template <class F>
bool RunBrowser(const std::string& Caption, IULB_Workspace* Workspace, const std::string& Initial, bool MaskWithItemID,
                bool LockWorkspace, F&& Read) {
    auto* dialog = Create<TBrowseForDItemRevisionForm>(nullptr);
    bool ok = false;
    try {
        dialog->SetCaption(Caption);
        dialog->Prepare(Workspace, Initial, MaskWithItemID);
        // Disabling the combo only keeps the user from changing it; the controller can still
        // select the prepared workspace.
        if (LockWorkspace) dialog->WorkspaceCombo->SetEnabled(false);
        ok = dialog->ShowModal() == mrOk;
        // Read has the last word and can turn an OK into false, as SelectDItemRevision does when
        // nothing is chosen. It must run before Free, because the selected objects are reached
        // through the dialog's controller and adapters.
        if (ok) ok = Read(*dialog);
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return ok;
}

}  // namespace

bool BrowseForDItemRevision(IULB_Workspace* Workspace, WideString& WorkspaceName, WideString& FullRevisionID,
                            WideString& SymbolName, WideString& SymLibPath, WideString& RevisionState,
                            bool MaskWithItemID) {
    SymbolName = WideString();
    SymLibPath = WideString();
    RevisionState = WideString();
    // FullRevisionID is both input and output: its text is the initial selection and is converted
    // before the dialog opens, and the callback overwrites it only after an OK.
    return RunBrowser(
        "Browse Repository", Workspace, FullRevisionID.ToUtf8(), MaskWithItemID, false,
        [&](TBrowseForDItemRevisionForm& dialog) {
            WorkspaceName = WideString(records::Text(dialog.SelectedWorkspace(), &IULB_Workspace::GetWorkspaceName));
            IULB_DItemRevision* revision = dialog.SelectedRevision();
            FullRevisionID = WideString(records::Text(revision, &IULB_DItemRevision::GetFullItemId));
            if (IULB_DocumentRevision* symbol = dialog.SymbolDocument()) {
                SymbolName = WideString(PreviewObjectName(records::Text(symbol, &IULB_DocumentRevision::GetFilename)));
                SymLibPath = WideString(dialog.LocalFile(symbol));
            }
            // An OK without a selected revision still counts as success here, unlike in
            // SelectDItemRevision; the state text then stays empty as set at the start.
            if (revision) {
                TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
                GetRevisionStateText(index.get(), revision, RevisionState);
            }
            return true;
        });
}

bool SelectDItemRevision(const std::string& WorkspaceGUID, const std::string& InitialText, std::string& RevisionGUID) {
    // Cleared before anything can return, so that a caller never finds an old GUID beside a false
    // result.
    RevisionGUID.clear();
    ComPtr<IULB_Workspace> workspace;
    LifeCycleManagerInstance()->GetWorkspace(WideString(WorkspaceGUID), workspace);
    if (!workspace) return false;
    // The mask is left alone and the workspace combo locked, so the user picks within the
    // workspace found above.
    return RunBrowser("Select Design Item Revision", workspace.Get(), InitialText, false, true,
                      [&](TBrowseForDItemRevisionForm& dialog) {
                          // With no revision selected the GUID is empty, and that alone turns the
                          // OK into false.
                          RevisionGUID = GUIDOf(dialog.SelectedRevision());
                          return !RevisionGUID.empty();
                      });
}

}  // namespace velmora
