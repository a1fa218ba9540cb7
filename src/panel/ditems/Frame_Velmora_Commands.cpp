// The D-Items tab's context commands: which commands each tree offers on which records, and what
// each does. A command asks (a confirmation or a dialog), then sends one request with the frame's
// caller and a context list naming the record for the failure texts; the completion routing
// refreshes the views. A cache request that does not go out is reported at once under the
// command's error caption: no completion will ever come for it.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/com/InterfaceList.h"
#include "platform/vcl/Menus.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions_Dialog.h"
#include "src/panel/ParentChainCheck.h"
#include "src/panel/ditems/DItemsChoosers.h"
#include "src/panel/ditems/DItemsCommandRules.h"
#include "src/panel/ditems/Form_CreateDItemWizard.h"
#include "src/panel/ditems/Form_EditBOMItem.h"
#include "src/panel/ditems/Form_EditCategory.h"
#include "src/panel/ditems/Form_EditDItem.h"

#include <string>

namespace velmora {

namespace {

using records::GUIDOf;

// The command ids of this tab (rows of the command table).
enum : uint8_t {
    // GetCommandContext and BomTreePopup write these ids as bare numbers: CommandRange(0, 2) there
    // stands for the three BOM item commands here, and CommandRange(44, 46) for the source
    // relationship ones. A value changed here has to change there as well, or a tree offers one
    // command and ExecuteCommand runs another.
    cmdAddBomItem = 0,
    cmdEditBomItem = 1,
    cmdDeleteBomItem = 2,
    cmdAddSubcategory = 3,
    cmdAddTopLevelCategory = 4,
    cmdEditCategory = 5,
    cmdMoveCategory = 6,
    cmdDeleteCategoryCommand = 7,
    cmdCreateDItem = 8,
    cmdDeleteDItem = 9,
    cmdAddSupportingDocument = 10,
    cmdEditSupportingDocument = 11,
    cmdDeleteSupportingDocument = 12,
    cmdPlaceRevision = 16,
    cmdDownloadSourceTree = 18,
    cmdAddSourceRelationshipCommand = 44,
    cmdEditSourceRelationshipCommand = 45,
    cmdDeleteSourceRelationship = 46,
};

// Context key under which a request carries a routine name. In this file a category move, a D-Item
// creation and a revision edit set it; the other requests go out without one. HandleNotification
// reads a routine name back from the context and hands it to RouteCompletion.
inline constexpr const char* TargetRoutine = "DesignLibraryForm_TargetRoutine";
inline constexpr const char* NotSentText = "The request could not be sent to the portal.";

// A cache request that did not go out: its command's error box now, as no completion follows.
void ReportUnsent(bool Sent, uint8_t CommandId) {
    // Sent is the return value of the manager call itself, so callers wrap the whole request in
    // the first argument. It tells only whether the request went out; a refusal by the portal
    // arrives later, through HandleNotification.
    if (!Sent) ShowWrappedError(NotSentText, CommandErrorCaption(CommandId), 80);
}

ComPtr<IInterfaceList> NewContext() { return NewInterfaceList(); }

void SetValue(IInterfaceList* Context, const char* Name, const std::string& Value) {
    TLifeCycleManager::SetContextValue(Context, Name, Value);
}

// The getter comes in as a member pointer, so one helper serves records of different types. An
// empty GUID never reaches the manager and gives nil, which means callers need no check before the
// call but do need one after it, unless nil is acceptable, as it is for AddTarget.
template <class I>
ComPtr<I> Lookup(void (TLifeCycleManager::*Getter)(const WideString&, ComPtr<I>&), const std::string& GUID) {
    ComPtr<I> record;
    if (!GUID.empty()) (LifeCycleManagerInstance()->*Getter)(WideString(GUID), record);
    return record;
}

ComPtr<IULB_DItemRevision> RevisionOf(const std::string& GUID) {
    return Lookup<IULB_DItemRevision>(&TLifeCycleManager::GetDItemRevision, GUID);
}
ComPtr<IULB_Category> CategoryOf(const std::string& GUID) {
    return Lookup<IULB_Category>(&TLifeCycleManager::GetCategory, GUID);
}

// Appends the record, or nil when it is gone: a nil target offers nothing.
void AddTarget(IInterfaceList* Targets, IUnknown* Record) { Targets->Add(Record); }

}  // namespace

// ---- What each tree offers ----

void TVelmoraFrame::GetCommandContext(TdxTreeList* Tree, TCommandSet& Commands, IInterfaceList* Targets) {
    // Records are looked up afresh from the focused GUIDs on each call, so the targets follow the
    // current focus. A tree that matches no branch leaves Commands and Targets as the caller
    // passed them.
    if (!Tree || !Targets) return;
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    const auto column = [Tree](const char* Name) { return Tree->ColumnByName(Name); };
    // Without a focused row or a column of that name this gives an empty string, which Lookup in
    // turn makes a nil record, so neither case needs handling in the branches.
    const auto focused = [Tree](TdxTreeListColumn* Column) {
        return Tree->FocusedNode() && Column ? Tree->FocusedNode()->Strings(Column->Index()) : std::string();
    };
    // Shared by the revision, document, BOM item and source relationship trees. The add commands
    // of the last three take the owning revision, not a row of the tree, so this target is added
    // even when the tree has no focused row.
    auto focusedRevision = [this] { return RevisionOf(GetFocusedRevisionGUID()); };

    if (Tree == Grid_Categories) {
        // Two targets, because the category commands act on different records: ExecuteCommand
        // wants an IULB_Workspace for cmdAddTopLevelCategory and an IULB_Category for the other
        // four. With no WorkspaceGUID the workspace is added as nil.
        Commands = CommandRange(3, 7);
        AddTarget(Targets, CategoryOf(GetFocusedCategoryGUID()).Get());
        ComPtr<IULB_Workspace> workspace;
        if (!WorkspaceGUID.empty()) manager->GetWorkspace(WideString(WorkspaceGUID), workspace);
        AddTarget(Targets, workspace.Get());
    } else if (Tree == Grid_DItems) {
        // Three targets for one row: creating a D-Item needs the focused category, deleting needs
        // the D-Item, and placing needs its revision. ExecuteCommand casts the target to exactly
        // one of these types for each command, so dropping one here takes away the commands that
        // depend on it.
        Commands = CommandSetOf({8, 9, 13, 14, 15, 16});
        AddTarget(Targets, RevisionOf(GetFocusedDItemRevisionGUID()).Get());
        AddTarget(Targets, CategoryOf(GetFocusedCategoryGUID()).Get());
        AddTarget(Targets, Lookup<IULB_DItem>(&TLifeCycleManager::GetDItem, GetFocusedDItemGUID()).Get());
    } else if (Tree == Grid_Revisions) {
        Commands = CommandRange(13, 15) | CommandSetOf({16});
        AddTarget(Targets, focusedRevision().Get());
    } else if (Tree == Grid_DItemDocuments) {
        Commands = CommandRange(10, 12) | CommandRange(28, 37);
        AddTarget(Targets, focusedRevision().Get());
        if (Tree->FocusedNode())
            AddTarget(Targets, Lookup<IULB_DItemDocument>(&TLifeCycleManager::GetDItemDocument,
                                                          focused(column("DItemDocumentColumn_DItemDocGUID")))
                                   .Get());
        AddTarget(Targets, Lookup<IULB_DocumentRevision>(&TLifeCycleManager::GetDocumentRevision,
                                                         GetFocusedDocumentRevisionGUID())
                               .Get());
    } else if (Tree == Grid_BomItems) {
        Commands = CommandRange(0, 2);
        AddTarget(Targets, focusedRevision().Get());
        AddTarget(Targets, Lookup<IULB_BomItem>(&TLifeCycleManager::GetBomItem, GetFocusedBomItemGUID()).Get());
    } else if (Tree == Grid_SourceRelationships) {
        Commands = CommandRange(44, 46);
        AddTarget(Targets, focusedRevision().Get());
        if (Tree->FocusedNode())
            AddTarget(Targets, Lookup<IULB_SourceRelationship>(&TLifeCycleManager::GetSourceRelationship,
                                                               GetFocusedSourceRelationshipGUID())
                                   .Get());
    } else if (Tree == Grid_VItemDocuments || Tree == Grid_MItemDocuments) {
        // Both trees lead to document revisions and offer the same commands; they differ only in
        // which focused GUID is read.
        Commands = CommandSetOf({32, 35});
        const std::string guid =
            Tree == Grid_VItemDocuments ? GetFocusedVItemDocumentGUID() : GetFocusedMItemDocumentGUID();
        AddTarget(Targets, Lookup<IULB_DocumentRevision>(&TLifeCycleManager::GetDocumentRevision, guid).Get());
    } else if (Tree == Grid_SourceTree) {
        // The download works on the revision at the root of the source tree, whichever row has the
        // focus.
        Commands = CommandSetOf({18});
        AddTarget(Targets, GetSourceTreeRootRevision().Get());
    }
}

// ---- What each command does ----

void TVelmoraFrame::ExecuteCommand(TDesignLibraryCommandDetails* Details) {
    // The base class gets its turn first, even with null Details; the null check guards only the
    // code below.
    TAbstractManagerFrame::ExecuteCommand(Details);
    if (!Details) return;
    IUnknown* target = Details->Target.Get();
    // The pointer argument carries nothing but the type to ask for and is never dereferenced,
    // which is why the cases pass a cast nullptr. A nil target, or one that lacks the interface,
    // gives an empty pointer; the case then skips its command without a message.
    const auto as = [target]<class I>(I*) {
        ComPtr<I> record;
        if (target) Supports(target, &record);
        return record;
    };
    switch (Details->CommandId) {
        case cmdAddBomItem:
            if (auto r = as((IULB_DItemRevision*)nullptr)) AddBomItem(r.Get());
            break;
        case cmdEditBomItem:
            if (auto r = as((IULB_BomItem*)nullptr)) EditBomItem(r.Get());
            break;
        case cmdDeleteBomItem:
            if (auto r = as((IULB_BomItem*)nullptr)) DeleteBomItem(r.Get());
            break;
        case cmdAddSubcategory:
            // The new category belongs to the workspace that owns its parent, so the owner is read
            // from the parent. In the top-level case below the workspace is itself the owner and
            // its own GUID is passed.
            if (auto r = as((IULB_Category*)nullptr))
                AddCategory(records::Text(r.Get(), &IULB_Category::GetOwnerWorkspaceGUID), r.Get(), nullptr);
            break;
        case cmdAddTopLevelCategory:
            if (auto r = as((IULB_Workspace*)nullptr)) AddCategory(GUIDOf(r.Get()), nullptr, r.Get());
            break;
        case cmdEditCategory:
            if (auto r = as((IULB_Category*)nullptr)) EditCategory(r.Get());
            break;
        case cmdMoveCategory:
            if (auto r = as((IULB_Category*)nullptr)) MoveCategory(r.Get());
            break;
        case cmdDeleteCategoryCommand:
            if (auto r = as((IULB_Category*)nullptr)) DeleteCategory(r.Get());
            break;
        case cmdCreateDItem:
            if (auto r = as((IULB_Category*)nullptr)) CreateDItem(r.Get());
            break;
        case cmdDeleteDItem:
            if (auto r = as((IULB_DItem*)nullptr)) DeleteDItem(r.Get());
            break;
        case cmdAddSupportingDocument:
            if (auto r = as((IULB_DItemRevision*)nullptr)) AddSupportingDocument(r.Get());
            break;
        case cmdEditSupportingDocument:
            if (auto r = as((IULB_DItemDocument*)nullptr)) EditSupportingDocument(r.Get());
            break;
        case cmdDeleteSupportingDocument:
            if (auto r = as((IULB_DItemDocument*)nullptr)) DeleteSupportingDocument(r.Get());
            break;
        // Three commands share one method. The id goes along because the dialog takes it and
        // because an unsent request is reported under the caption of the command that was really
        // chosen.
        case cmdEditDItem:
        case cmdEditDItemRevision:
        case cmdViewDItemRevision:
            if (auto r = as((IULB_DItemRevision*)nullptr)) EditProperties(r.Get(), Details->CommandId);
            break;
        case cmdPlaceRevision:
            if (auto r = as((IULB_DItemRevision*)nullptr)) PlaceRevision(r.Get());
            break;
        case cmdDownloadSourceTree:
            if (auto r = as((IULB_DItemRevision*)nullptr)) DownloadSourceTreeDocuments(r.Get());
            break;
        case cmdAddSourceRelationshipCommand:
            if (auto r = as((IULB_DItemRevision*)nullptr)) AddSourceRelationship(r.Get());
            break;
        case cmdEditSourceRelationshipCommand:
            if (auto r = as((IULB_SourceRelationship*)nullptr)) EditSourceRelationship(r.Get());
            break;
        case cmdDeleteSourceRelationship:
            if (auto r = as((IULB_SourceRelationship*)nullptr)) DeleteSourceRelationship(r.Get());
            break;
        // Other ids do nothing here; the base class has already had them at the top of this
        // method.
        default:
            break;
    }
}

void TVelmoraFrame::AddBomItem(IULB_DItemRevision* Revision) {
    // The dialog hands the new item back through the reference. A false return and a nil item both
    // end the command before anything is sent. The designator is read from the new item, so a
    // failure text can name a record that was never stored.
    ComPtr<IULB_BomItem> item;
    if (!RunAddBOMItemDialog(Revision, item) || !item) return;
    ComPtr<IInterfaceList> context = NewContext();
    SetValue(context.Get(), "BOMItemDesignator", records::Text(item.Get(), &IULB_BomItem::GetDesignator));
    SetValue(context.Get(), "FullRevisionID", records::Text(Revision, &IULB_DItemRevision::GetFullItemId));
    ReportUnsent(LifeCycleManagerInstance()->AddBomItems(false, records::ListOfOne(item.Get()).Get(), Caller().Get(),
                                                         context.Get()),
                 cmdAddBomItem);
}

void TVelmoraFrame::EditBomItem(IULB_BomItem* BomItem) {
    // The pointer starts on the given item and goes to the dialog by reference, so the dialog may
    // put another record in its place. From here on the request and the designator use what the
    // dialog left, while the parent is still read from BomItem.
    ComPtr<IULB_BomItem> copy(BomItem);
    if (!RunEditBOMItemDialog(copy) || !copy) return;
    ComPtr<IInterfaceList> context = NewContext();
    // The parent serves only the failure text here, so the update goes out even if the parent is
    // not found. DeleteBomItem is stricter, since its completion step needs the parent's GUID.
    if (ComPtr<IULB_DItemRevision> parent = RevisionOf(records::Text(BomItem, &IULB_BomItem::GetParentItemGUID)))
        SetValue(context.Get(), "FullRevisionID", records::Text(parent.Get(), &IULB_DItemRevision::GetFullItemId));
    SetValue(context.Get(), "BOMItemDesignator", records::Text(copy.Get(), &IULB_BomItem::GetDesignator));
    ReportUnsent(LifeCycleManagerInstance()->UpdateBomItems(false, records::ListOfOne(copy.Get()).Get(),
                                                            Caller().Get(), context.Get()),
                 cmdEditBomItem);
}

void TVelmoraFrame::DeleteBomItem(IULB_BomItem* BomItem) {
    // The parent is fetched before the question and its GUID travels in the context. After the
    // delete the BOM item can no longer be asked for its parent, and the BomItemDeleted step takes
    // the revision to refresh from DItemRevisionGUID. Without a parent the command ends before
    // asking.
    ComPtr<IULB_DItemRevision> parent = RevisionOf(records::Text(BomItem, &IULB_BomItem::GetParentItemGUID));
    if (!parent) return;
    const std::string designator = records::Text(BomItem, &IULB_BomItem::GetDesignator);
    if (!ConfirmWithCaption("Confirm Delete BOM Item",
                            "Are you sure you want to delete the item: \r\n" + designator + "?"))
        return;
    ComPtr<IInterfaceList> context = NewContext();
    SetValue(context.Get(), "DItemRevisionGUID", GUIDOf(parent.Get()));
    SetValue(context.Get(), "FullRevisionID", records::Text(parent.Get(), &IULB_DItemRevision::GetFullItemId));
    SetValue(context.Get(), "BOMItemDesignator", designator);
    ReportUnsent(LifeCycleManagerInstance()->DeleteBomItems(false, WideString(GUIDOf(BomItem)), Caller().Get(),
                                                            context.Get()),
                 cmdDeleteBomItem);
}

void TVelmoraFrame::AddCategory(const std::string& OwnerWorkspaceGUID, IULB_Category* Parent,
                                IULB_Workspace* Workspace) {
    // Callers pass either Parent or Workspace and nullptr for the other, so the new category gets
    // one place to hang from. The CategoryAdded step relies on this: a category with a workspace
    // GUID becomes a top-level row, one with only a parent GUID becomes a child row.
    ComPtr<IULB_Category> category;
    std::string kinds;
    if (!RunAddCategoryDialog(OwnerWorkspaceGUID, category, kinds) || !category) return;
    if (Parent) records::SetText(category.Get(), &IULB_Category::SetParentCategoryGUID, GUIDOf(Parent));
    if (Workspace) records::SetText(category.Get(), &IULB_Category::SetWorkspaceGUID, GUIDOf(Workspace));
    LifeCycleManagerInstance()->AddCategory(category.Get(), kinds, Caller().Get(), nullptr);
}

void TVelmoraFrame::EditCategory(IULB_Category* Category) {
    // The dialog gets just the GUID and supplies the record to send, so Category itself is not
    // changed here. The add and remove strings pass from the dialog to the manager as they are.
    ComPtr<IULB_Category> copy;
    std::string add, remove;
    if (!RunEditCategoryDialog(GUIDOf(Category), copy, add, remove) || !copy) return;
    LifeCycleManagerInstance()->UpdateCategory(copy.Get(), add, remove, Caller().Get(), nullptr);
}

void TVelmoraFrame::MoveCategory(IULB_Category* Category) {
    const std::string guid = GUIDOf(Category);
    const std::string parentGUID = records::Text(Category, &IULB_Category::GetParentCategoryGUID);
    const std::string workspaceGUID = records::Text(Category, &IULB_Category::GetWorkspaceGUID);
    // A category hangs either from a parent category or directly from a workspace. The parent wins
    // when there is one; for a top-level category, whose parent GUID is empty, the chooser is
    // given the workspace GUID.
    const std::string current = parentGUID.empty() ? workspaceGUID : parentGUID;
    auto& choose = DItemsChoosers().ChooseCategoryOrRoot;
    std::string chosenParent, chosenWorkspace;
    if (!choose || !choose(records::Text(Category, &IULB_Category::GetOwnerWorkspaceGUID), current, guid, chosenParent,
                           chosenWorkspace))
        return;
    ComPtr<IInterfaceList> context = NewContext();
    SetValue(context.Get(), TargetRoutine, "Notify_MoveCategory");
    SetValue(context.Get(), "CategoryName", records::Text(Category, &IULB_Category::GetCategoryName));
    // Choosing the category itself, its present parent or its present workspace ends the command
    // with no request and no message. The tests for empty matter: a top-level category moved to
    // another workspace has an empty parentGUID, and if chosenParent stays empty too, a bare
    // comparison would take the two for equal and drop a real move.
    if (!chosenParent.empty() && (chosenParent == guid || chosenParent == parentGUID)) return;
    if (!chosenWorkspace.empty() && chosenWorkspace == workspaceGUID) return;
    // A category under one of its own descendants would hang from a loop no walk up ever leaves.
    if (IsSelfOrDescendant(guid, chosenParent, CategoryParentOf)) {
        ShowWrappedError(MoveIntoSubtreeText, CommandErrorCaption(cmdMoveCategory), 80);
        return;
    }
    // The new place is written to a clone, so the record the tree command was given keeps its old
    // place if the request is refused or never goes out.
    ComPtr<IULB_Category> copy = records::CloneRecord(Category);
    if (!copy) return;
    // Both fields are written, including the one that was not chosen, so that the old place is
    // cleared. Moving from parent A to workspace W, with chosenParent left empty, turns the parent
    // GUID from A to empty and the workspace GUID to W. Setting only the chosen field would leave
    // the category with two places.
    records::SetText(copy.Get(), &IULB_Category::SetWorkspaceGUID, chosenWorkspace);
    records::SetText(copy.Get(), &IULB_Category::SetParentCategoryGUID, chosenParent);
    ReportUnsent(LifeCycleManagerInstance()->UpdateCategories(false, records::ListOfOne(copy.Get()).Get(),
                                                              Caller().Get(), context.Get()),
                 cmdMoveCategory);
}

void TVelmoraFrame::DeleteCategory(IULB_Category* Category) {
    if (!ConfirmWithCaption("Confirm Delete Category", "Are you sure you want to delete the category: " +
                                                           records::Text(Category, &IULB_Category::GetCategoryName) + "?"))
        return;
    LifeCycleManagerInstance()->DeleteCategory(GUIDOf(Category), Caller().Get(), nullptr);
}

void TVelmoraFrame::CreateDItem(IULB_Category* Category) {
    // No request is sent from here: the wizard receives the caller and the context along with the
    // owner workspace and the category the D-Item is created for.
    ComPtr<IInterfaceList> context = NewContext();
    SetValue(context.Get(), TargetRoutine, "Notify_CreateNewDItem");
    RunCreateDItemWizard(records::Text(Category, &IULB_Category::GetOwnerWorkspaceGUID), GUIDOf(Category), Caller().Get(),
                         context.Get());
}

void TVelmoraFrame::DeleteDItem(IULB_DItem* DItem) {
    if (!ConfirmWithCaption("Confirm Delete D-Item",
                            "Are you sure you want to delete the D-Item " + records::Text(DItem, &IULB_DItem::GetDItemId) + "?"))
        return;
    // Read before the delete, because the notification built afterwards must still name the
    // D-Item. The delete gives its outcome as a return value, so no portal completion is awaited
    // and the notification is made by hand with that outcome and the command id.
    const std::string guid = GUIDOf(DItem);
    const bool deleted = DeleteObjectWithDependents(DItem);
    // The completion step hears of it directly, not through HandleNotification: a failure was
    // shown by the transaction's own dialog, and no second error box shows.
    ComPtr<TLifeCycleManagerNotification> notification =
        MakeInterfaced<TLifeCycleManagerNotification>(WideString(), nullptr, deleted, cmdDeleteDItem);
    notification->SetIdsCommaText(guid);
    if (DeleteDItemCompleted) DeleteDItemCompleted(notification.Get());
}

void TVelmoraFrame::AddSupportingDocument(IULB_DItemRevision* Revision) {
    // The chooser is a replaceable hook; while it is unset the command does nothing. It reports
    // its choice through the last argument, and an empty string there means nothing was chosen.
    // The empty second argument stands where EditSupportingDocument passes the document revision
    // that is linked now.
    auto& select = DItemsChoosers().SelectDocumentRevision;
    if (!select) return;
    std::string chosen;
    select(records::Text(Revision, &IULB_DItemRevision::GetOwnerWorkspaceGUID), std::string(), chosen);
    if (chosen.empty()) return;
    LifeCycleManagerInstance()->AddDocumentLink(GUIDOf(Revision), chosen, Caller().Get(), nullptr);
}

void TVelmoraFrame::EditSupportingDocument(IULB_DItemDocument* Link) {
    auto& select = DItemsChoosers().SelectDocumentRevision;
    if (!select) return;
    std::string chosen;
    select(records::Text(Link, &IULB_DItemDocument::GetOwnerWorkspaceGUID),
           records::Text(Link, &IULB_DItemDocument::GetDocumentRevisionGUID), chosen);
    if (chosen.empty()) return;
    // The link keeps its own GUID and only the document revision it points to is replaced, so this
    // is one edit and not a delete followed by an add.
    LifeCycleManagerInstance()->EditDocumentLink(GUIDOf(Link), chosen, Caller().Get(), nullptr);
}

void TVelmoraFrame::DeleteSupportingDocument(IULB_DItemDocument* Link) {
    // As with BOM items, the owning revision has to be known before the link goes: the
    // DocumentLinkDeleted step refreshes the revision named in the context. A link whose revision
    // is not found is not deleted, and no question is asked.
    ComPtr<IULB_DItemRevision> revision = RevisionOf(records::Text(Link, &IULB_DItemDocument::GetDItemRevisionGUID));
    if (!revision) return;
    if (!ConfirmWithCaption("Confirm Delete Document Revision",
                            "Are you sure you want to delete the link to the document revision?"))
        return;
    ComPtr<IInterfaceList> context = NewContext();
    SetValue(context.Get(), "DItemRevisionGUID", GUIDOf(revision.Get()));
    SetValue(context.Get(), "FullRevisionID", records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    // The title only enriches the failure text, so a document revision that is not found leaves it
    // out and the delete still goes on.
    if (auto document = Lookup<IULB_DocumentRevision>(&TLifeCycleManager::GetDocumentRevision,
                                                      records::Text(Link, &IULB_DItemDocument::GetDocumentRevisionGUID)))
        SetValue(context.Get(), "DocRevisionTitle", records::Text(document.Get(), &IULB_DocumentRevision::GetTitle));
    ReportUnsent(LifeCycleManagerInstance()->DeleteDItemDocuments(false, WideString(GUIDOf(Link)), Caller().Get(),
                                                                  context.Get()),
                 cmdDeleteSupportingDocument);
}

void TVelmoraFrame::EditProperties(IULB_DItemRevision* Revision, uint8_t CommandId) {
    ComPtr<IULB_DItem> item =
        Lookup<IULB_DItem>(&TLifeCycleManager::GetDItem, records::Text(Revision, &IULB_DItemRevision::GetDItemGUID));
    // The dialog works on the D-Item together with the revision, so a revision whose D-Item is not
    // found cannot be edited.
    if (!item) return;
    ComPtr<IULB_DItemRevision> revision(Revision);
    // Both pointers go in by reference and are tested again afterwards: whichever the dialog
    // leaves set is sent. One dialog can therefore lead to two requests, to one or to none.
    if (!ExecuteDItemRevisionDialog(item, revision, CommandId)) return;
    if (item) {
        ComPtr<IInterfaceList> context = NewContext();
        SetValue(context.Get(), "DItemID", records::Text(item.Get(), &IULB_DItem::GetDItemId));
        ReportUnsent(LifeCycleManagerInstance()->UpdateDItems(false, records::ListOfOne(item.Get()).Get(),
                                                              Caller().Get(), context.Get()),
                     CommandId);
    }
    // A separate request with a context of its own, so a failure here names the revision and a
    // failure of the D-Item update names the D-Item. Neither waits for the other: the revision
    // update is sent even if the one above did not go out.
    if (revision) {
        ComPtr<IInterfaceList> context = NewContext();
        SetValue(context.Get(), "FullRevisionID", records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
        SetValue(context.Get(), TargetRoutine, "Notify_EditDItemRevision");
        ReportUnsent(LifeCycleManagerInstance()->UpdateDItemRevisions(false, records::ListOfOne(revision.Get()).Get(),
                                                                      Caller().Get(), context.Get()),
                     CommandId);
    }
}

void TVelmoraFrame::AddSourceRelationship(IULB_DItemRevision* Revision) {
    auto& add = DItemsChoosers().AddSourceRelationship;
    ComPtr<IULB_SourceRelationship> relationship;
    // The order of the tests counts: an unset hook must be caught before the call, and the record
    // is looked at only after the hook has returned true.
    if (!add || !add(records::Text(Revision, &IULB_DItemRevision::GetOwnerWorkspaceGUID), relationship) || !relationship)
        return;
    // The chooser is given only the workspace, so the new record learns here which revision it
    // belongs to.
    records::SetText(relationship.Get(), &IULB_SourceRelationship::SetDItemRevisionGUID, GUIDOf(Revision));
    LifeCycleManagerInstance()->AddSourceRelationship(GUIDOf(Revision), relationship.Get(), Caller().Get(), nullptr);
}

void TVelmoraFrame::EditSourceRelationship(IULB_SourceRelationship* Relationship) {
    auto& edit = DItemsChoosers().EditSourceRelationship;
    ComPtr<IULB_SourceRelationship> changed;
    // The hook receives the GUID alone and returns the changed record. That record is sent;
    // Relationship itself stays untouched.
    if (!edit || !edit(GUIDOf(Relationship), changed) || !changed) return;
    LifeCycleManagerInstance()->EditSourceRelationship(changed.Get(), Caller().Get(), nullptr);
}

void TVelmoraFrame::DeleteSourceRelationship(IULB_SourceRelationship* Relationship) {
    // The revision is needed for the refresh after the delete, when the relationship can no longer
    // name it, so a relationship without a known revision is left alone.
    ComPtr<IULB_DItemRevision> revision =
        RevisionOf(records::Text(Relationship, &IULB_SourceRelationship::GetDItemRevisionGUID));
    if (!revision) return;
    if (!ConfirmWithCaption("Confirm Delete Source Relationship",
                            "Are you sure you want to delete this source relationship?"))
        return;
    ComPtr<IInterfaceList> context = NewContext();
    SetValue(context.Get(), "DItemRevisionGUID", GUIDOf(revision.Get()));
    SetValue(context.Get(), "FullRevisionID", records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    ReportUnsent(LifeCycleManagerInstance()->DeleteSourceRelationships(false, WideString(GUIDOf(Relationship)),
                                                                       Caller().Get(), context.Get()),
                 cmdDeleteSourceRelationship);
}

// ---- The BOM tree's popup ----

void TVelmoraFrame::SetupContextCommands() {
    // Once the menu is set a further call does nothing, and without the BOM tree there is nothing
    // to attach it to.
    if (PopupMenu_BomTree || !Grid_BOMTree) return;
    PopupMenu_BomTree = dynamic_cast<TPopupMenu*>(FindComponent("PopupMenu_BomTree"));
    // A menu that already exists as a component of the frame is reused; otherwise one is created
    // under the same name, so that a later FindComponent can find it.
    if (!PopupMenu_BomTree) {
        PopupMenu_BomTree = Create<TPopupMenu>(this);
        PopupMenu_BomTree->SetName("PopupMenu_BomTree");
    }
    PopupMenu_BomTree->OnPopup = [this](TObject* Sender) { BomTreePopup(Sender); };
    Grid_BOMTree->SetPopupMenu(PopupMenu_BomTree);
}

// Rebuilds the menu each time it opens, because the commands depend on the focused row. A row of
// quantity 1 stands for one BOM item and gets plain edit and delete commands. A row of quantity 3
// stands for three, so edit and delete become submenus with an entry for each item.
void TVelmoraFrame::BomTreePopup(TObject*) {
    if (!PopupMenu_BomTree) return;
    TMenuItem* menu = PopupMenu_BomTree->Items();
    ClearCommandMenu(menu);
    TdxTreeListNode* row = Grid_BOMTree->FocusedNode();
    if (!row) return;
    const auto cell = [row, this](const char* Name) {
        TdxTreeListColumn* column = Grid_BOMTree->ColumnByName(Name);
        return column ? row->Strings(column->Index()) : std::string();
    };
    const std::string revisionGUID = cell("BOMTreeColumn_DItemRevGUID");
    int quantity = 0;
    // A blank or non-numeric quantity counts as 0, which is neither 1 nor more than 1, so such a
    // row offers no way to edit or delete a BOM item.
    if (!TryTextToInteger(cell("BOMTreeColumn_Quantity"), quantity)) quantity = 0;

    ComPtr<IInterfaceList> targets = NewInterfaceList();
    targets->Add(RevisionOf(revisionGUID).Get());
    targets->Add(Lookup<IULB_BomItem>(&TLifeCycleManager::GetBomItem, cell("BOMTreeColumn_GUID")).Get());
    TCommandSet commands = CommandSetOf({0, 13, 14, 15, 16});
    if (quantity == 1) commands |= CommandSetOf({1, 2});
    FillCommandMenu(menu, commands, targets.Get());

    // The merged BOM items are links of the parent's node in the hierarchy, not of the row's own,
    // so the parent row must exist and its revision GUID leads to that node.
    if (quantity > 1 && row->Parent()) {
        TdxTreeListColumn* revisionColumn = Grid_BOMTree->ColumnByName("BOMTreeColumn_DItemRevGUID");
        const std::string parentGUID = revisionColumn ? row->Parent()->Strings(revisionColumn->Index()) : std::string();
        ComPtr<IHierarchyNode> node;
        BOMHierarchy->FindNode(WideString(parentGUID), true, node);
        if (node) {
            // Created without an owner, so they belong to the menu once added. They are added
            // before it is known whether they will get entries; the loop at the end removes and
            // frees those that stay empty.
            TMenuItem* subMenus[2] = {new TMenuItem(nullptr), new TMenuItem(nullptr)};
            const uint8_t ids[2] = {cmdEditBomItem, cmdDeleteBomItem};
            for (int i = 0; i < 2; ++i) {
                const TCommandDetails* details = CommandDetails(ids[i]);
                subMenus[i]->SetCaption(details && details->Caption ? details->Caption : "");
                menu->Add(subMenus[i]);
            }
            for (int i = 0; i < node->GetChildLinkCount(); ++i) {
                ComPtr<IHierarchyLink> link;
                node->GetChildLink(i, link);
                if (!link) continue;
                WideString child;
                link->GetChildItemGUID(child);
                // The same exact comparison of child GUIDs by which MergeBomLinks joins links into
                // a row, so the entries stand for the items counted in the quantity. Links without
                // a BOM item record are passed over.
                if (child.ToUtf8() != revisionGUID) continue;
                ComPtr<IPRT_Object> record;
                link->GetRecord(record);
                ComPtr<IULB_BomItem> item = record ? record.As<IULB_BomItem>() : ComPtr<IULB_BomItem>();
                if (!item) continue;
                for (int m = 0; m < 2; ++m) {
                    ComPtr<IInterfaceList> one = records::ListOfOne(item.Get());
                    // The entry just appended is the last one, hence Count() - 1. Its caption is
                    // replaced by the designator, since entries with the same command caption
                    // could not be told apart: items R1, R2 and R3 show as those names under both
                    // submenus.
                    if (FillCommandMenu(subMenus[m], CommandSetOf({ids[m]}), one.Get()))
                        subMenus[m]->Items(subMenus[m]->Count() - 1)
                            ->SetCaption(records::Text(item.Get(), &IULB_BomItem::GetDesignator));
                }
            }
            for (TMenuItem* sub : subMenus)
                if (sub->Count() == 0) {
                    // Taken out of the menu before it is freed, so the menu never holds a pointer
                    // to a dead item.
                    menu->Remove(sub);
                    sub->Free();
                }
        }
    }
    AddExpandSubtreeItem(menu, Grid_BOMTree);
}

}  // namespace velmora
