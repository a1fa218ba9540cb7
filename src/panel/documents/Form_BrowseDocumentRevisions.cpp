/*
 * Lets the user pick one document revision of a workspace and returns its GUID. Preselect fills
 * the folder tree and brings about the first load; later a folder change reported by the explorer
 * reloads the grid through LoadDocuments, which also sets the focus and the state of the OK
 * button. Every row holds its revision GUID in an invisible column, and both the OK state and the
 * result are read from the focused row, so no separate selection has to be kept in step. The
 * controls are bound in AfterConstruction, which therefore has to run before Preselect.
 */
#include "src/panel/documents/Form_BrowseDocumentRevisions.h"

#include "platform/vcl/FormReader.h"
#include "rtl/Images.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPPanels.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Frame_WorkspaceExplorer.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/documents/Form_BrowseDocumentRevisions_Dialog.h"

namespace velmora {

const TClassInfo TBrowseDocumentRevisionsDialog::Class =
    ClassInfoOf<TBrowseDocumentRevisionsDialog>("TBrowseDocumentRevisionsDialog", &TServerDialog::Class);

namespace {

// The object names in this text are the keys that AfterConstruction looks up, and OnDblClick names
// the method published in the constructor, so a rename has to be made in both places. The two
// invisible columns store GUIDs for the code.
const TFormFileRegistrar BrowseFile("Form_BrowseDocumentRevisions.dfm", R"(object BrowseDocumentRevisionsDialog: TBrowseDocumentRevisionsDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Select Document Revision'
  ClientHeight = 422
  ClientWidth = 554
  Constraints.MinHeight = 300
  Constraints.MinWidth = 400
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object MainPanel: TXPExtPanel
    Left = 0
    Top = 0
    Width = 554
    Height = 382
    Align = alClient
    BorderWidth = 10
    Kind = epkSimple
    TabOrder = 0
    object Panel_DocumentFolders: TXPExtPanel
      Left = 10
      Top = 10
      Width = 169
      Height = 362
      Align = alLeft
      Kind = epkSimple
      TabOrder = 0
    end
    object Splitter: TXPSplitter
      Left = 179
      Top = 10
      Width = 6
      Height = 362
    end
    object Border_Documents: TXPExtPanel
      Left = 185
      Top = 10
      Width = 359
      Height = 362
      Align = alClient
      BorderWidth = 1
      BorderColor = clSilver
      Color = clWhite
      Kind = epkSimple
      ShowBorder = True
      TabOrder = 1
      object Grid_Documents: TdxTreeList
        Align = alClient
        Bands = <
          item
          end>
        BorderStyle = bsNone
        Color = clWhite
        Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
        ShowBands = False
        ShowGrid = True
        ShowLines = False
        ShowRoot = True
        OnDblClick = Grid_DocumentsDblClick
        object DocColumn_DocumentID: TdxTreeListColumn
          Caption = 'Document ID'
          Width = 150
          Sorted = csUp
        end
        object DocColumn_RevisionID: TdxTreeListColumn
          Caption = 'Revision'
          Width = 80
        end
        object DocColumn_Date: TdxTreeListColumn
          Caption = 'Last Modified'
          Width = 125
        end
        object DocColumn_DocumentGUID: TdxTreeListColumn
          Caption = '-'
          Visible = False
        end
        object DocColumn_RevisionGUID: TdxTreeListColumn
          Caption = '-'
          Visible = False
        end
      end
    end
  end
  object Panel_Bottom: TXPExtPanel
    Left = 0
    Top = 382
    Width = 554
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object Button_Ok: TXPBitBtn
      Left = 390
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&OK'
      Default = True
      ModalResult = mrOk
      TabOrder = 0
    end
    object Button_Cancel: TXPBitBtn
      Left = 471
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = '&Cancel'
      ModalResult = mrCancel
      TabOrder = 1
    end
  end
end
)");

}  // namespace

TBrowseDocumentRevisionsDialog::TBrowseDocumentRevisionsDialog(TComponent* AOwner, const std::string& WorkspaceGUID)
    : TServerDialog(AOwner), FWorkspaceGUID(WorkspaceGUID) {
    // The name has to match the OnDblClick entry of the form text. It is registered in the
    // constructor, ahead of the component lookups in AfterConstruction.
    PublishMethod("Grid_DocumentsDblClick", TNotifyEvent([this](TObject*) { Grid_DocumentsDblClick(); }));
}

void TBrowseDocumentRevisionsDialog::AfterConstruction() {
    // The base call comes first, because the lookups below expect the components of the form text
    // to exist.
    TServerDialog::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Panel_DocumentFolders = NeedComponent<TXPExtPanel>(root, "Panel_DocumentFolders");
    Grid_Documents = NeedComponent<TdxTreeList>(root, "Grid_Documents");
    DocColumn_DocumentID = NeedColumn(root, Grid_Documents, "DocColumn_DocumentID");
    DocColumn_RevisionID = NeedColumn(root, Grid_Documents, "DocColumn_RevisionID");
    DocColumn_Date = NeedColumn(root, Grid_Documents, "DocColumn_Date");
    DocColumn_DocumentGUID = NeedColumn(root, Grid_Documents, "DocColumn_DocumentGUID");
    DocColumn_RevisionGUID = NeedColumn(root, Grid_Documents, "DocColumn_RevisionGUID");
    Button_Ok = NeedComponent<TXPBitBtn>(root, "Button_Ok");
    Button_Cancel = NeedComponent<TXPBitBtn>(root, "Button_Cancel");
    Grid_Documents->SetImages(GetMainImageList());
    // The dialog owns the frame, so freeing the dialog frees the frame as well.
    Explorer = Create<TWorkspaceExplorerFrame>(this, FWorkspaceGUID);
    Explorer->SetName("Explorer");
    Explorer->SetParent(Panel_DocumentFolders);
    Explorer->SetAlign(alClient);
    // Connected only after the grid and its columns are bound, since a folder change loads
    // straight into them.
    Explorer->OnChange = [this](TWorkspaceExplorerFrame*) { FolderChanged(); };
    // No row is loaded yet, so this starts the dialog with OK disabled.
    UpdateOkButton();
}

void TBrowseDocumentRevisionsDialog::Preselect(const std::string& RevisionGUID) {
    if (RevisionGUID.empty()) {
        Explorer->FillFolders({});
        // The focus moved by code reaches FolderChanged, which loads the folder's documents.
        Explorer->FocusFirstChild();
        UpdateOkButton();
        return;
    }
    // Only the revision is known to the caller; the folder to open is read from its record.
    ComPtr<IULB_DocumentRevision> revision = LifeCycleManagerInstance()->GetDocumentRevision(RevisionGUID);
    const std::string folder = records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID);
    Explorer->FillFolders(folder);
    // Loaded here with the revision's GUID, because FolderChanged passes none and would put the
    // focus on the top row. The folder is read back from the tree, so the grid follows the node
    // that is really selected.
    LoadDocuments(Explorer->GetSelectedNodeGUID(), RevisionGUID);
}

// A change of folder names no revision to look for, so the load ends with the focus on the first
// row.
void TBrowseDocumentRevisionsDialog::FolderChanged() { LoadDocuments(Explorer->GetSelectedNodeGUID(), {}); }

namespace {

// Fills the revision columns of a document row and of a child row alike, which lets the selection
// code treat both the same. Found is carried from call to call: it is set by the first row whose
// GUID matches and is left alone afterwards.
void FillBrowseRevisionNode(TBrowseDocumentRevisionsDialog& Dialog, TdxTreeListNode* Node,
                            IULB_DocumentRevision* Revision, const std::string& SelectRevisionGUID,
                            TdxTreeListNode*& Found) {
    const std::string guid = records::GUIDOf(Revision);
    Node->SetStrings(Dialog.DocColumn_RevisionGUID->Index(), guid);
    Node->SetStrings(Dialog.DocColumn_RevisionID->Index(), records::Text(Revision, &IULB_DocumentRevision::GetRevisionId));
    Node->SetStrings(Dialog.DocColumn_Date->Index(),
                     DateTimeToDisplayText(GetDocumentManager()->GetRevisionLastModified(Revision)));
    // An empty GUID to select must match nothing, otherwise a row without a GUID could take the
    // focus.
    if (!Found && !SelectRevisionGUID.empty() && WideStringsEqual(guid, SelectRevisionGUID)) Found = Node;
}

}  // namespace

// Rebuilds the whole grid for one folder. The row to focus is noted while the rows are being
// added, and the focus is moved only after the inner block has ended the update.
void TBrowseDocumentRevisionsDialog::LoadDocuments(const std::string& FolderGUID, const std::string& SelectRevisionGUID) {
    TdxTreeListNode* found = nullptr;
    {
        TTreeUpdate update(Grid_Documents);
        Grid_Documents->Clear();
        // Without a folder the grid just stays cleared, and the code below then disables OK.
        if (!FolderGUID.empty()) {
            TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            TPortalStringList documents;
            GetFolderDocuments(index.get(), WideString(FolderGUID), &documents);
            for (int i = 0; i < documents.Count(); ++i) {
                ComPtr<IPortalObject> object;
                documents.GetItem(i, object);
                ComPtr<IULB_Document> document = object.As<IULB_Document>();
                // Entries of the folder list that are not documents are passed over.
                if (!document) continue;
                ::TPortalList history;
                ComPtr<IULB_DocumentRevision> first, last;
                GetDocumentRevisionHistory(index.get(), WideString(records::GUIDOf(document.Get())), &history, first, last);
                // A document without a latest revision has no GUID to return on OK, so it gets no
                // row.
                if (!last) continue;
                TdxTreeListNode* row = Grid_Documents->Add();
                row->SetStrings(DocColumn_DocumentGUID->Index(), records::GUIDOf(document.Get()));
                row->SetStrings(DocColumn_DocumentID->Index(), records::Text(document.Get(), &IULB_Document::GetDocumentID));
                // The icon is chosen by the file name of the latest revision; the child rows below
                // get -1, which is no image.
                const int image = GetKindImageIndex(records::Text(last.Get(), &IULB_DocumentRevision::GetFilename), true);
                SetRowImage(row, image);
                FillBrowseRevisionNode(*this, row, last.Get(), SelectRevisionGUID, found);
                for (const auto& revision : records::ItemsOf<IULB_DocumentRevision>(history)) {
                    // The latest revision is already shown by the document row. For a history of
                    // A, B and C with C as the latest, the row shows C and its children are A and
                    // B.
                    if (revision.Get() == last.Get()) continue;
                    TdxTreeListNode* child = row->AddChild();
                    SetRowImage(child, -1);
                    FillBrowseRevisionNode(*this, child, revision.Get(), SelectRevisionGUID, found);
                }
            }
        }
    }
    // When nothing matched, the top row takes the focus; in an empty grid it is null and no focus
    // is set.
    if (!found) found = Grid_Documents->TopNode();
    if (found) {
        found->SetFocused(true);
        found->SetSelected(true);
        found->MakeVisible();
    }
    // Needed for an empty folder too, where the OK button has to go back to disabled.
    UpdateOkButton();
}

std::string TBrowseDocumentRevisionsDialog::GetSelectedRevisionGUID() const {
    // The focused node may be a document row, which stands for the latest revision, or a child
    // row, which stands for an older one; the invisible column answers for both.
    TdxTreeListNode* node = Grid_Documents ? Grid_Documents->FocusedNode() : nullptr;
    return node ? node->Strings(DocColumn_RevisionGUID->Index()) : std::string();
}

void TBrowseDocumentRevisionsDialog::UpdateOkButton() {
    if (Button_Ok) Button_Ok->SetEnabled(!GetSelectedRevisionGUID().empty());
}

void TBrowseDocumentRevisionsDialog::Grid_DocumentsDblClick() {
    // Acts like OK, but only with a focused row, so a double-click in an empty grid does not close
    // the dialog.
    if (Grid_Documents->FocusedNode()) SetModalResult(mrOk);
}

void RunBrowseDocumentRevisionsDialog(const std::string& WorkspaceGUID, const std::string& PreselectRevisionGUID,
                                      std::string& RevisionGUID) {
    // Emptied before anything can fail, so Cancel, an error and an empty workspace all leave it
    // empty. Both GUID parameters are references: passing one string for both would wipe the
    // preselection here.
    RevisionGUID.clear();
    if (WorkspaceGUID.empty()) return;
    auto* dialog = Create<TBrowseDocumentRevisionsDialog>(nullptr, WorkspaceGUID);
    try {
        dialog->Preselect(PreselectRevisionGUID);
        // The result lives in the grid and must be read before the dialog is freed.
        if (dialog->ShowModal() == mrOk) RevisionGUID = dialog->GetSelectedRevisionGUID();
    } catch (...) {
        // An error in filling or showing the dialog still frees it and then goes on to the caller.
        dialog->Free();
        throw;
    }
    dialog->Free();
}

}  // namespace velmora
