#pragma once
// The revision browser over the D-Items fixture store, in-process: Beta activated, the host
// stand-in of BrowserTesting.h installed, and the dialog made and shown (not modally) with the
// local file of a document revision faked as "/cache/" + its file name.
#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/com/InterfaceList.h"
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListColumns.h"
#include "platform/dx/TreeListNode.h"
#include "rtl/ActivatedWorkspaces.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPLabels.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/browse/Form_BrowseForDItemRevision.h"
#include "src/panel/browse/LifeCycleAdapters.h"
#include "src/panel/browse/LifeCycleAdapters_Controller.h"
#include "src/panel/browse/LifeCycleAdapters_Lists.h"
#include "src/panel/browse/LifeCycleAdapters_Painters.h"
#include "tests/src/panel/browse/BrowserTesting.h"
#include "tests/support/DItemsFixture.h"
#include "tests/support/LifeCycleTesting.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

class TBrowserTest : public TLifeCycleCacheTest {
public:
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        // A failed load ends SetUp here. Googletest then skips the test body but still runs
        // TearDown, which meets Host and Dialog as null.
        ASSERT_TRUE(ditems::LoadDItemsStore(Control.Get(), StorePath));
        SignIn(SeedUser);
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        Host = std::make_unique<browser::TBrowserHost>();
        Manager->ActivatedWorkspaces()->Add(ditems::Beta);
        // Both commands capture this, so TearDown has to unregister them before the fixture dies.
        // They look at Action and Step only when they run, which lets a test assign new callables
        // between two scripts. An empty one is skipped, because calling an empty std::function
        // throws.
        backend::RegisterPresenterCommand("test-run", "", "runs the test's action (it opens a modal dialog)",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              if (Action) Action();
                                              return true;
                                          });
        backend::RegisterPresenterCommand("test-do", "", "runs the test's step inside the modal dialog",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              if (Step) Step(backend::ScriptDriver().CurrentModal());
                                              return true;
                                          });
    }
    void TearDown() override {
        backend::UnregisterPresenterCommand("test-run");
        backend::UnregisterPresenterCommand("test-do");
        if (Dialog) Dialog->Free();
        Dialog = nullptr;
        Host.reset();
        Pump();
        TLifeCycleCacheTest::TearDown();
    }

    ComPtr<IULB_Workspace> Beta() {
        ComPtr<IULB_Workspace> workspace;
        Manager->GetWorkspace(WideString(std::string(ditems::Beta)), workspace);
        return workspace;
    }
    // Builds the path from the file name alone and touches no disk: part.SYMLIB gives
    // "/cache/part.SYMLIB".
    std::string LocalFile(const std::string& DocumentRevisionGUID) {
        ComPtr<IULB_DocumentRevision> document;
        Manager->GetDocumentRevision(WideString(DocumentRevisionGUID), document);
        return "/cache/" + records::Text(document.Get(), &IULB_DocumentRevision::GetFilename);
    }
    // Makes the dialog, prepares it and shows it, which loads the lists.
    TBrowseForDItemRevisionForm* Open(const std::string& Initial = ditems::RES0001_W, bool MaskWithItemID = false,
                                      IULB_Workspace* Workspace = nullptr) {
        // The previous pointer is simply overwritten, so a test that opens a second dialog has to
        // free the first one beforehand.
        Dialog = Create<TBrowseForDItemRevisionForm>(nullptr);
        Dialog->SetFileSource([this](const std::string& GUID) { return LocalFile(GUID); });
        // The temporary from Beta() lives until the end of this statement, which keeps the raw
        // pointer valid for the whole call.
        Dialog->Prepare(Workspace ? Workspace : Beta().Get(), Initial, MaskWithItemID);
        Dialog->Show();
        Pump();
        return Dialog;
    }
    // The full revision IDs of the revision list's rows, in row order.
    std::vector<std::string> RevisionRows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < Dialog->RevisionsAdapter()->GetRowCount(); ++i)
            rows.push_back(Dialog->RevisionsAdapter()->GetRowRevisionId(i));
        return rows;
    }
    std::string Focused() const {
        return records::Text(Dialog->RevisionsAdapter()->GetFocusedRevision(), &IULB_DItemRevision::GetFullItemId);
    }
    std::string FocusedDocument() const {
        return records::Text(Dialog->DocumentsAdapter()->GetFocusedDocumentRevision(), &IULB_DocumentRevision::GetTitle);
    }
    // Focuses the revision row of that ID as a user's click does.
    void FocusRevision(const std::string& FullItemId) {
        // The loop does not stop at a match: among equal IDs the last row ends up focused, and
        // without a match no row is touched.
        for (int i = 0; i < Dialog->RevisionsAdapter()->GetRowCount(); ++i)
            if (Dialog->RevisionsAdapter()->GetRowRevisionId(i) == FullItemId) Dialog->RevisionsAdapter()->FocusRow(i);
    }
    void FocusDocument(const std::string& Title) {
        for (int i = 0; i < Dialog->DocumentsAdapter()->GetRowCount(); ++i)
            if (records::Text(Dialog->DocumentsAdapter()->GetRowDocumentRevision(i), &IULB_DocumentRevision::GetTitle) ==
                Title)
                Dialog->DocumentsAdapter()->FocusRow(i);
    }

    // A new revision of a new item in Chip with documents of these file names; its GUID.
    std::string AddRevision(const std::string& FullItemId, const std::vector<std::string>& Files,
                            const std::string& Parameters = {}) {
        ComPtr<IULB_DItem> item;
        ULB->NewDItem(item.Put());
        // The item ID is the part before the first hyphen, so "SYM0001-W" gives "SYM0001". Without
        // a hyphen, find returns npos and substr keeps the whole text.
        Set(item, &IULB_DItem::SetDItemId, FullItemId.substr(0, FullItemId.find('-')));
        Set(item, &IULB_DItem::SetOwnerWorkspaceGUID, ditems::Beta);
        const std::string itemGUID = Add(&IManualCache_ULB::AddDItems, item);
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetFullItemId, FullItemId);
        // The revision ID is this fixed text whatever suffix FullItemId carries.
        Set(revision, &IULB_DItemRevision::SetRevisionId, "Working");
        Set(revision, &IULB_DItemRevision::SetDItemGUID, itemGUID);
        Set(revision, &IULB_DItemRevision::SetCategoryGUID, ditems::Chip);
        Set(revision, &IULB_DItemRevision::SetParameters, Parameters);
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, ditems::Beta);
        const std::string revisionGUID = Add(&IManualCache_ULB::AddDItemRevisions, revision);
        for (const std::string& file : Files) LinkDocument(revisionGUID, file);
        return revisionGUID;
    }
    void LinkDocument(const std::string& RevisionGUID, const std::string& File) {
        ComPtr<IULB_Document> document;
        ULB->NewDocument(document.Put());
        Set(document, &IULB_Document::SetDocumentID, File);
        Set(document, &IULB_Document::SetOwnerWorkspaceGUID, ditems::Beta);
        // The records are added in the order of their references: the document's GUID goes into
        // its revision, and the revision's GUID into the link.
        const std::string documentGUID = Add(&IManualCache_ULB::AddDocuments, document);
        ComPtr<IULB_DocumentRevision> documentRevision;
        ULB->NewDocumentRevision(documentRevision.Put());
        Set(documentRevision, &IULB_DocumentRevision::SetDocumentGUID, documentGUID);
        // Title and file name are the same text, so FocusDocument finds the row by file name and
        // LocalFile derives its path from it.
        Set(documentRevision, &IULB_DocumentRevision::SetTitle, File);
        Set(documentRevision, &IULB_DocumentRevision::SetFilename, File);
        Set(documentRevision, &IULB_DocumentRevision::SetRevisionId, "Working");
        Set(documentRevision, &IULB_DocumentRevision::SetDocumentFolderGUID, ditems::Folder);
        Set(documentRevision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, ditems::Beta);
        const std::string documentRevisionGUID = Add(&IManualCache_ULB::AddDocumentRevisions, documentRevision);
        ComPtr<IULB_DItemDocument> link;
        ULB->NewDItemDocument(link.Put());
        // The link joins the item revision to the document revision, not to the document itself.
        Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, RevisionGUID);
        Set(link, &IULB_DItemDocument::SetDocumentRevisionGUID, documentRevisionGUID);
        Set(link, &IULB_DItemDocument::SetOwnerWorkspaceGUID, ditems::Beta);
        Add(&IManualCache_ULB::AddDItemDocuments, link);
    }

    void RunScript(const std::string& Lines) {
        std::istringstream lines(Lines);
        backend::TPresenterScript script(lines, "test");
        std::string errors;
        // Zero means that the script ran through. Otherwise the collected errors are printed, and
        // the test continues.
        EXPECT_EQ(0, script.Run(errors)) << errors;
    }

    std::function<void()> Action;
    // Receives the form that is modal at that moment. Tests capture their locals by reference here
    // and in Action, so scripts that use them must run inside the test body.
    std::function<void(TCustomForm*)> Step;
    std::unique_ptr<browser::TBrowserHost> Host;
    TBrowseForDItemRevisionForm* Dialog = nullptr;
};

}  // namespace velmora::test
