// The Documents tab's chain of views: the folder tree with its kept state, "Documents In [...]"
// from each document's latest revision, "Document Revisions For [...]" with states, dates and
// locks, and the focused revision's details (header, preview, the usage pages).
#include "src/panel/documents/Frame_DocumentManager.h"

#include "platform/rtl/Unicode.h"
#include "rtl/Images.h"
#include "rtl/PortalLists.h"
#include "rtl/Rt_ManualManager_PRT.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPLabels.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Numbering.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Frame_Preview.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/Rt_TreeStateStorage.h"
#include "src/panel/TreeListScopes.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

using records::GUIDOf;
using records::ItemsOf;

namespace {

// The row asked for is focused and selected; else the first top-level row (the grid has sorted
// its rows by then, so that is the first one shown).
void FocusRow(TdxTreeList* Tree, TdxTreeListNode* Wanted) {
    if (Wanted) {
        Wanted->SetFocused(true);
        Wanted->SetSelected(true);
        Wanted->MakeVisible();
        return;
    }
    FocusFirstNode(Tree, false);
}

// Shared by the Date columns of the revisions grid and of the design item usage grid, so both show
// their times in the same form.
std::string LocalDateText(TDateTime Local) { return DateTimeToDisplayText(Local); }

TDocumentManager* Documents() { return GetDocumentManager(); }

}  // namespace

// ---- helpers ----

std::string TDocumentManagerFrame::FocusedText(TdxTreeList* Tree, TdxTreeListColumn* Column) {
    // No tree, no focused row or no column gives an empty string. The Load methods take an empty
    // GUID as an order to clear their level, so an empty grid makes a cascade clear what hangs
    // below it.
    TdxTreeListNode* node = Tree ? Tree->FocusedNode() : nullptr;
    return node && Column ? node->Strings(Column->Index()) : std::string();
}

// Looks the name up in FContactNames first and asks the manager only on a miss, so a fill with
// many rows by one author makes a single request. The returned reference points into the map,
// which LoadDocuments and LoadRevisions empty: use or copy it before the next load.
const std::string& TDocumentManagerFrame::ContactName(const std::string& ContactGUID) {
    auto found = FContactNames.find(ContactGUID);
    if (found != FContactNames.end()) return found->second;
    ComPtr<IPRT_Contact> contact;
    // A record without an owner skips the request. The contact then stays null, and
    // ContactDisplayName settles the text for that case.
    if (!ContactGUID.empty()) GetManualManager_PRT()->GetContact(WideString(ContactGUID), contact);
    std::string name;
    ContactDisplayName(contact.Get(), name);
    // The name is kept whether or not a contact was found, so an unknown GUID is not asked for
    // again until the map is emptied.
    return FContactNames.emplace(ContactGUID, std::move(name)).first->second;
}

// The GUID cell of the focused row is the key with which one level of the chain loads the next. It
// is read from the grid at each call and not kept in a field, so it follows the focus by itself.
std::string TDocumentManagerFrame::GetFocusedFolderGUID() { return FocusedText(Grid_Folders, FolderColumn_GUID); }
std::string TDocumentManagerFrame::GetFocusedDocumentGUID() { return FocusedText(Grid_Documents, DocColumn_DocumentGUID); }
// A document row carries two GUIDs, the document's own and that of its latest revision.
// LoadDocuments passes this second one on as the revision to focus in the grid below.
std::string TDocumentManagerFrame::GetFocusedDocumentRevisionGUID() {
    return FocusedText(Grid_Documents, DocColumn_RevisionGUID);
}
std::string TDocumentManagerFrame::GetFocusedRevisionGUID() { return FocusedText(Grid_Revisions, RevisionColumn_GUID); }
std::string TDocumentManagerFrame::GetFocusedUsageDItemRevisionGUID() {
    return FocusedText(Grid_UsageDItemRevisions, UsageDItemRevColumn_GUID);
}
std::string TDocumentManagerFrame::GetFocusedUsageSupplierItemGUID() {
    return FocusedText(Grid_UsageSupplierItems, UsageSupplierItemColumn_GUID);
}

// Finds folders at any depth, since FillFolderNode enters each node it fills, children included.
TdxTreeListNode* TDocumentManagerFrame::FindFolderNode(const std::string& GUID) { return FFolderRows.Find(GUID); }

// Documents and revisions are rows of the top level only; the index holds nothing else.
TdxTreeListNode* TDocumentManagerFrame::FindDocumentNode(const std::string& GUID) { return FDocumentRows.Find(GUID); }
TdxTreeListNode* TDocumentManagerFrame::FindRevisionNode(const std::string& GUID) { return FRevisionRows.Find(GUID); }

// ---- clearing ----

void TDocumentManagerFrame::ClearFolders() {
    // The index goes before the rows, so it holds no node that the grid has already deleted. The
    // other Clear methods with an index keep the same order. Clearing runs down the chain:
    // folders, documents, revisions, details.
    FFolderRows.Clear();
    Grid_Folders->Clear();
    ClearDocuments();
}

void TDocumentManagerFrame::ClearDocuments() {
    FDocumentRows.Clear();
    Grid_Documents->Clear();
    // The empty brackets match the form SetDocumentsCaption writes, with no folder named.
    SetBandCaption(Grid_Documents, "Documents In []");
    ClearRevisions();
}

void TDocumentManagerFrame::ClearRevisions() {
    FRevisionRows.Clear();
    Grid_Revisions->Clear();
    SetBandCaption(Grid_Revisions, "Document Revisions For []");
    ClearDetails();
}

// The end of the clearing chain. The two usage grids have no row index, so emptying the grids is
// enough.
void TDocumentManagerFrame::ClearDetails() {
    Label_DocumentRevisionTitle->SetCaption("");
    Label_DocumentRevisionDescription->SetCaption("");
    PreviewFrame->ClearPreview();
    Grid_UsageDItemRevisions->Clear();
    Grid_UsageSupplierItems->Clear();
}

// ---- folders ----

void TDocumentManagerFrame::FillFolderNode(TdxTreeListNode* Node, IULB_DocumentFolder* Folder) {
    const std::string guid = GUIDOf(Folder);
    Node->SetStrings(FolderColumn_GUID->Index(), guid);
    Node->SetStrings(FolderColumn_Name->Index(), records::Text(Folder, &IULB_DocumentFolder::GetDocumentFolderName));
    SetRowImage(Node, MainImage::DocumentFolder);
    // FindFolderNode sees only what is entered here, so a folder node filled by other means would
    // not be found.
    FFolderRows.Put(guid, Node);
}

namespace {

// Each folder of the level as a node under Parent (the top level for nil), its children below
// it, depth first; the node of SelectGUID is handed back.
void AddFolderSubtree(TDocumentManagerFrame& Frame, TdxTreeListNode* Parent, const TDocumentFolderList& Folders,
                      const std::string& SelectGUID, TdxTreeListNode*& Selected) {
    for (int i = 0; i < Folders.Count(); ++i) {
        const TDocumentFolder* folder = Folders.GetNode(i);
        TdxTreeListNode* node = Parent ? Parent->AddChild() : Frame.Grid_Folders->Add();
        Frame.FillFolderNode(node, folder->Folder.Get());
        // Selected is one reference shared by the whole recursion, so the first match in
        // depth-first order stays and later ones are passed over. An empty SelectGUID matches
        // nothing, even a folder whose own GUID is empty.
        if (!Selected && WideStringsEqual(folder->NodeGUID(), SelectGUID) && !SelectGUID.empty()) Selected = node;
        AddFolderSubtree(Frame, node, folder->Children, SelectGUID, Selected);
    }
}

}  // namespace

// Rebuilds the whole tree and then, with Cascade, loads the documents of the folder that ended up
// focused. Without Cascade the grids further down keep their content, and the caller has to bring
// them in line. An empty workspace clears the entire chain, whatever Cascade says.
void TDocumentManagerFrame::LoadFolders(const std::string& Workspace, const std::string& SelectFolderGUID,
                                        bool Cascade) {
    if (Workspace.empty()) {
        ClearFolders();
        return;
    }
    {
        // Covers both the refill and the move of the focus. The cascade reads the focus only after
        // this scope has ended.
        TViewUpdate guard(*this);
        TdxTreeListNode* selected = nullptr;
        {
            TTreeUpdate bracket(Grid_Folders);
            // Capture has to come before the grid is cleared and Restore after the new nodes are
            // in, since the old nodes are gone in between. The state is given the name column to
            // work with, not the GUID column.
            TTreeStateStorage state(FolderColumn_Name->Index());
            state.Capture(Grid_Folders);
            FFolderRows.Clear();
            Grid_Folders->Clear();
            TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            std::unique_ptr<TDocumentFolderList> folders = GetDocumentFolderTree(index.get());
            // The tree is built from the index and narrowed to the one workspace before any node
            // is made from it.
            folders->KeepWorkspace(Workspace);
            AddFolderSubtree(*this, nullptr, *folders, SelectFolderGUID, selected);
            state.Restore(Grid_Folders);
        }
        // The kept state gives back expansion; the focus goes to the folder asked for, else to
        // the first folder, as in the other grids.
        FocusRow(Grid_Folders, selected);
    }
    // No document is asked for, so the first one shown takes the focus. If the workspace has no
    // folders, the focused GUID is empty and LoadDocuments clears instead.
    if (Cascade) LoadDocuments(GetFocusedFolderGUID(), {}, true);
}

// ---- documents ----

void TDocumentManagerFrame::SetDocumentsCaption(const std::string& FolderGUID) {
    // The folder is a bare pointer found through the index, so the index is held until the caption
    // is written. With no index or no GUID the folder is null.
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    IULB_DocumentFolder* folder = index && !FolderGUID.empty() ? index->Find<IULB_DocumentFolder>(WideString(FolderGUID)) : nullptr;
    SetBandCaption(Grid_Documents,
                   "Documents In [" + records::Text(folder, &IULB_DocumentFolder::GetDocumentFolderName) + "]");
}

// Texts go into the cells as the records hold them (UTF-16), without a way through UTF-8: a fill
// of many thousand rows makes no converted copies.
void TDocumentManagerFrame::FillDocumentRevisionCells(TdxTreeListNode* Node, IULB_DocumentRevision* Revision) {
    // Copies one text field of the revision into one column. It suits getters that fill a BSTR;
    // the author and the file name need more than a copy and are written apart.
    auto cell = [&](TdxTreeListColumn* Column, HRESULT (IULB_DocumentRevision::*Getter)(BSTR*)) {
        Node->SetValues(Column->Index(), FieldText(Revision, Getter).View());
    };
    // Read once because it serves twice, as the text of the Filename cell and as the source of the
    // row's image.
    const WideString fileName = FieldText(Revision, &IULB_DocumentRevision::GetFilename);
    cell(DocColumn_RevisionGUID, &IULB_DocumentRevision::GetGUID);
    cell(DocColumn_RevisionID, &IULB_DocumentRevision::GetRevisionId);
    cell(DocColumn_Title, &IULB_DocumentRevision::GetTitle);
    // The record holds only the owner's GUID. The name comes through ContactName, which answers
    // repeated authors from its map.
    Node->SetStrings(DocColumn_Author->Index(), ContactName(records::Text(Revision, &IULB_DocumentRevision::GetOwnedByGUID)));
    cell(DocColumn_Description, &IULB_DocumentRevision::GetDescription);
    Node->SetValues(DocColumn_Filename->Index(), fileName.View());
    SetRowImage(Node, GetKindImageIndex(fileName.ToUtf8(), true));
}

void TDocumentManagerFrame::FillDocumentNode(TdxTreeListNode* Node, const TFolderDocument& Document) {
    // Without a latest revision there is nothing to show: no cell is written and the row is not
    // indexed.
    if (!Document.Latest) return;
    Node->SetValues(DocColumn_DocumentGUID->Index(), Document.GUID);
    Node->SetValues(DocColumn_DocumentID->Index(), FieldText(Document.Document, &IULB_Document::GetDocumentID).View());
    FillDocumentRevisionCells(Node, Document.Latest);
    // The GUID is held as UTF-16 here, while FindDocumentNode is asked with UTF-8 text, so the key
    // is converted on entry.
    FDocumentRows.Put(rtl::Utf16ToUtf8(Document.GUID), Node);
}

// Fills the grid with the folder's documents, each described by its latest revision, then focuses
// the document asked for or else the first row. An empty folder GUID clears this level and those
// below it.
void TDocumentManagerFrame::LoadDocuments(const std::string& FolderGUID, const std::string& SelectDocumentGUID,
                                          bool Cascade) {
    if (FolderGUID.empty()) {
        ClearDocuments();
        return;
    }
    {
        TViewUpdate guard(*this);
        TdxTreeListNode* selected = nullptr;
        // Names are kept for one load only, so a contact renamed since then shows its new name.
        FContactNames.clear();
        {
            TTreeUpdate bracket(Grid_Documents);
            FDocumentRows.Clear();
            Grid_Documents->Clear();
            SetDocumentsCaption(FolderGUID);
            TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            const std::vector<TFolderDocument> documents =
                GetFolderDocumentList(index.get(), WideString(FolderGUID).View());
            FDocumentRows.Reserve(documents.size());
            // Converted once before the loop, so each row's GUID is compared as UTF-16 without a
            // conversion of its own.
            const WideString select(SelectDocumentGUID);
            for (const TFolderDocument& document : documents) {
                TdxTreeListNode* row = Grid_Documents->Add();
                FillDocumentNode(row, document);
                if (!selected && !select.IsEmpty() && document.GUID == select.View()) selected = row;
            }
        }
        FocusRow(Grid_Documents, selected);
    }
    // Passing the latest revision of the focused document makes the revisions grid open on that
    // revision and not on its first row. With no documents both GUIDs are empty and LoadRevisions
    // clears.
    if (Cascade) LoadRevisions(GetFocusedDocumentGUID(), GetFocusedDocumentRevisionGUID(), true);
}

// ---- revisions ----

void TDocumentManagerFrame::SetRevisionsCaption(const std::string& DocumentGUID) {
    // Works like SetDocumentsCaption, but names the document by its ID, not by a title, as titles
    // belong to the revisions.
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    IULB_Document* document = index && !DocumentGUID.empty() ? index->Find<IULB_Document>(WideString(DocumentGUID)) : nullptr;
    SetBandCaption(Grid_Revisions,
                   "Document Revisions For [" + records::Text(document, &IULB_Document::GetDocumentID) + "]");
}

void TDocumentManagerFrame::FillRevisionNode(TdxTreeListNode* Node, IULB_DocumentRevision* Revision,
                                             TRevisionState State) {
    const std::string guid = GUIDOf(Revision);
    Node->SetStrings(RevisionColumn_GUID->Index(), guid);
    Node->SetStrings(RevisionColumn_RevisionID->Index(), records::Text(Revision, &IULB_DocumentRevision::GetRevisionId));
    Node->SetStrings(RevisionColumn_Title->Index(), records::Text(Revision, &IULB_DocumentRevision::GetTitle));
    Node->SetStrings(RevisionColumn_Author->Index(),
                     ContactName(records::Text(Revision, &IULB_DocumentRevision::GetOwnedByGUID)));
    // The state's number is the position in RevisionStateNames, so a state added or moved in the
    // enum needs the same change in that table.
    Node->SetStrings(RevisionColumn_RevisionKind->Index(), std::string(RevisionStateNames[int(State)]));
    Node->SetStrings(RevisionColumn_Date->Index(), LocalDateText(Documents()->GetRevisionLastModified(Revision)));
    // Each row starts with image -1. FillLockCells sets a lock image afterwards, and only on a row
    // with a working revision ID.
    SetRowImage(Node, -1);
    FRevisionRows.Put(guid, Node);
}

// Works from the row's own cells: the revision ID decides whether the row can be locked, and the
// GUID is used to ask for the lock state. FillRevisionNode must therefore have filled the row
// first. A null row is ignored.
void TDocumentManagerFrame::FillLockCells(TdxTreeListNode* Node, IULB_DocumentEditRecord* EditRecord) {
    if (!Node || !IsWorkingRevisionId(Node->Strings(RevisionColumn_RevisionID->Index()))) return;
    SetRowImage(Node, DocumentRevisionLockImage(
                          Documents()->GetRevisionLockState(Node->Strings(RevisionColumn_GUID->Index()))));
    // Both cells are emptied before the record is looked at, so after a lock is released the row
    // does not go on naming its former holder.
    Node->SetStrings(RevisionColumn_EditRecordGUID->Index(), std::string());
    Node->SetStrings(RevisionColumn_EditedBy->Index(), std::string());
    if (!EditRecord) return;
    const std::string record = GUIDOf(EditRecord);
    Node->SetStrings(RevisionColumn_EditRecordGUID->Index(), record);
    ComPtr<IPRT_Contact> owner;
    Documents()->GetLockOwnerContact(record, owner);
    // Stays when the owner's contact cannot be had, so a row with an edit record still shows that
    // somebody holds it.
    std::string name = "Unknown";
    if (owner) ContactDisplayName(owner.Get(), name);
    Node->SetStrings(RevisionColumn_EditedBy->Index(), name);
}

// Refreshes a single cell without reloading the grid, which leaves focus and selection alone. A
// revision that has no row at present is skipped before its record is asked for.
void TDocumentManagerFrame::UpdateRevisionDate(const std::string& RevisionGUID) {
    TdxTreeListNode* row = FindRevisionNode(RevisionGUID);
    if (!row) return;
    ComPtr<IULB_DocumentRevision> revision = LifeCycleManagerInstance()->GetDocumentRevision(RevisionGUID);
    if (revision)
        row->SetStrings(RevisionColumn_Date->Index(), LocalDateText(Documents()->GetRevisionLastModified(revision.Get())));
}

// Shows the document's history with a state for each revision, puts the lock cells on the working
// one and brings the document's row above up to date. An empty document GUID clears this level and
// the details.
void TDocumentManagerFrame::LoadRevisions(const std::string& DocumentGUID, const std::string& SelectRevisionGUID,
                                          bool Cascade) {
    if (DocumentGUID.empty()) {
        ClearRevisions();
        return;
    }
    {
        TViewUpdate guard(*this);
        TdxTreeListNode* selected = nullptr;
        FContactNames.clear();
        ComPtr<IULB_DocumentRevision> first, last;
        {
            TTreeUpdate bracket(Grid_Revisions);
            FRevisionRows.Clear();
            Grid_Revisions->Clear();
            SetRevisionsCaption(DocumentGUID);
            TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            ::TPortalList history;
            // Besides the list, this hands back the two revisions that decide the states below.
            // Either may be null, and then no row gets that state.
            GetDocumentRevisionHistory(index.get(), WideString(DocumentGUID), &history, first, last);
            for (const auto& revision : ItemsOf<IULB_DocumentRevision>(history)) {
                // States are told by object identity, not by ID text. In a history of four with
                // first and last both set and different, one row is Working, one Effective and two
                // Superseded. If first and last are the same revision it counts as Working,
                // because that test comes first.
                const TRevisionState state = revision.Get() == first.Get()  ? TRevisionState::Working
                                             : revision.Get() == last.Get() ? TRevisionState::Effective
                                                                            : TRevisionState::Superseded;
                TdxTreeListNode* row = Grid_Revisions->Add();
                FillRevisionNode(row, revision.Get(), state);
                // Only the working revision is asked for an edit record, so a long history costs
                // one such lookup. A null record leaves the lock owner cells empty.
                if (state == TRevisionState::Working) {
                    ComPtr<IULB_DocumentEditRecord> record;
                    Documents()->GetEditRecord(GUIDOf(revision.Get()), record);
                    FillLockCells(row, record.Get());
                }
                if (!selected && !SelectRevisionGUID.empty() && WideStringsEqual(GUIDOf(revision.Get()), SelectRevisionGUID))
                    selected = row;
            }
        }
        FocusRow(Grid_Revisions, selected);
        // The document's row shows texts of its latest revision, so they are written again from
        // the history just read. This keeps the grid above current when only the revisions were
        // reloaded. The document's own GUID and ID cells are not touched, and a document without a
        // row is passed over.
        if (last)
            if (TdxTreeListNode* row = FindDocumentNode(DocumentGUID)) FillDocumentRevisionCells(row, last.Get());
    }
    // Runs after the guard has ended, with the revision that really got the focus, which need not
    // be the one asked for.
    if (Cascade) LoadDetails(GetFocusedRevisionGUID());
}

// ---- details ----

void TDocumentManagerFrame::ShowRevisionHeader(const std::string& RevisionGUID) {
    // Fetches the record by GUID, since the grid holds only texts. Title and description come from
    // the record, while the preview is given just the GUID and does its own loading.
    ComPtr<IULB_DocumentRevision> revision = LifeCycleManagerInstance()->GetDocumentRevision(RevisionGUID);
    if (!revision) return;
    Label_DocumentRevisionTitle->SetCaption(records::Text(revision.Get(), &IULB_DocumentRevision::GetTitle));
    Label_DocumentRevisionDescription->SetCaption(records::Text(revision.Get(), &IULB_DocumentRevision::GetDescription));
    PreviewFrame->ShowRevision(RevisionGUID);
}

void TDocumentManagerFrame::LoadUsageDItemRevisions(const std::string& RevisionGUID) {
    // Taken before the grid is cleared, as the focused row is lost with it. If the next revision
    // is used by the same design item revision, the focus stays on it; otherwise it goes to the
    // first row.
    const std::string keep = GetFocusedUsageDItemRevisionGUID();
    TdxTreeListNode* selected = nullptr;
    {
        TTreeUpdate bracket(Grid_UsageDItemRevisions);
        Grid_UsageDItemRevisions->Clear();
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        ::TPortalList users;
        GetDocumentRevisionUsers(index.get(), WideString(RevisionGUID), &users);
        for (const auto& user : ItemsOf<IULB_DItemRevision>(users)) {
            const std::string guid = GUIDOf(user.Get());
            // The record names its category only by GUID. Without an index there is no lookup and
            // the category is null.
            IULB_Category* category =
                index ? index->Find<IULB_Category>(WideString(records::Text(user.Get(), &IULB_DItemRevision::GetCategoryGUID)))
                      : nullptr;
            TdxTreeListNode* row = Grid_UsageDItemRevisions->Add();
            row->SetStrings(UsageDItemRevColumn_GUID->Index(), guid);
            row->SetStrings(UsageDItemRevColumn_RevisionID->Index(), records::Text(user.Get(), &IULB_DItemRevision::GetFullItemId));
            row->SetStrings(UsageDItemRevColumn_Description->Index(),
                            records::Text(user.Get(), &IULB_DItemRevision::GetDescription));
            row->SetStrings(UsageDItemRevColumn_Date->Index(),
                            LocalDateText(GetRevisionLastModified(index.get(), WideString(guid))));
            row->SetStrings(UsageDItemRevColumn_Category->Index(), records::Text(category, &IULB_Category::GetCategoryName));
            // Plain equality is enough: keep was read from this column, which is filled with the
            // same GUIDOf text.
            if (!selected && !keep.empty() && guid == keep) selected = row;
        }
    }
    // Nothing hangs below this grid, so no further load follows the focus. The same holds for the
    // supplier items.
    FocusRow(Grid_UsageDItemRevisions, selected);
}

// Follows the pattern of LoadUsageDItemRevisions, including the focus kept across the refill, for
// the supplier items tied to the revision.
void TDocumentManagerFrame::LoadUsageSupplierItems(const std::string& RevisionGUID) {
    const std::string keep = GetFocusedUsageSupplierItemGUID();
    TdxTreeListNode* selected = nullptr;
    {
        TTreeUpdate bracket(Grid_UsageSupplierItems);
        Grid_UsageSupplierItems->Clear();
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        ::TPortalList items;
        GetDocumentRevisionSupplierItems(index.get(), WideString(RevisionGUID), &items);
        for (const auto& item : ItemsOf<IULB_SupplierItem>(items)) {
            const std::string guid = GUIDOf(item.Get());
            // The supplier's name is not part of the item, so it is found in the index through the
            // item's supplier GUID.
            IULB_Supplier* supplier =
                index ? index->Find<IULB_Supplier>(WideString(records::Text(item.Get(), &IULB_SupplierItem::GetSupplierGUID)))
                      : nullptr;
            TdxTreeListNode* row = Grid_UsageSupplierItems->Add();
            row->SetStrings(UsageSupplierItemColumn_GUID->Index(), guid);
            row->SetStrings(UsageSupplierItemColumn_Description->Index(),
                            records::Text(item.Get(), &IULB_SupplierItem::GetDescription));
            // This column shows the supplier's own part number, not an ID of the item record.
            row->SetStrings(UsageSupplierItemColumn_PartID->Index(),
                            records::Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo));
            row->SetStrings(UsageSupplierItemColumn_Supplier->Index(), records::Text(supplier, &IULB_Supplier::GetSupplierName));
            if (!selected && !keep.empty() && guid == keep) selected = row;
        }
    }
    FocusRow(Grid_UsageSupplierItems, selected);
}

// The last step of the cascade. The three parts take the same revision GUID and do not depend on
// each other's results. An empty GUID, as when a document has no revisions, empties all of them.
void TDocumentManagerFrame::LoadDetails(const std::string& RevisionGUID) {
    if (RevisionGUID.empty()) {
        ClearDetails();
        return;
    }
    ShowRevisionHeader(RevisionGUID);
    LoadUsageDItemRevisions(RevisionGUID);
    LoadUsageSupplierItems(RevisionGUID);
}

}  // namespace velmora
