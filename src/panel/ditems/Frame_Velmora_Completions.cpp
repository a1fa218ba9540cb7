// The D-Items tab's completion steps: what each completed request of the tab changes in the
// views, and the failure each reports in its own words (DItemsCompletionRules says which step runs).
#include "src/panel/ditems/Frame_Velmora.h"

#include "rtl/Images.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Frame_PreviewSymLib.h"
#include "src/panel/TreeListScopes.h"

#include <string>

namespace velmora {

using records::GUIDOf;

namespace {

// False means only that the notification is of another type, so the caller may try the next one.
// When the type fits, a failing GetResult raises through OleCheck and is not mistaken for a wrong
// type.
template <class INotification, class IResult>
bool ResultOf(IPortalNotification* Notification, ComPtr<IResult>& Result) {
    ComPtr<INotification> typed;
    if (!Supports(Notification, &typed)) return false;
    OleCheck(typed->GetResult(Result.Put()));
    return true;
}

ComPtr<IResult_AddUpdateList> AddUpdateResult(IPortalNotification* Notification) {
    ComPtr<IResult_AddUpdateList> result;
    // The chain is run for its side effect: it stops at the first type that fits, which has then
    // filled the result. If none fits the result stays nil, and the callers pass that nil on to
    // the success test.
    ResultOf<IPortalNotification_UpdateULB_DItems>(Notification, result) ||
        ResultOf<IPortalNotification_UpdateULB_DItemRevisions>(Notification, result) ||
        ResultOf<IPortalNotification_AddULB_BomItems>(Notification, result) ||
        ResultOf<IPortalNotification_UpdateULB_BomItems>(Notification, result) ||
        ResultOf<IPortalNotification_UpdateULB_Categories>(Notification, result);
    return result;
}

ComPtr<IResult_DeleteRecords> DeleteResult(IPortalNotification* Notification) {
    ComPtr<IResult_DeleteRecords> result;
    ResultOf<IPortalNotification_DeleteULB_BomItems>(Notification, result) ||
        ResultOf<IPortalNotification_DeleteULB_DItemDocuments>(Notification, result) ||
        ResultOf<IPortalNotification_DeleteULB_SourceRelationships>(Notification, result);
    return result;
}

// The first id of a model or document notification; empty without one.
std::string FirstId(IPortalNotification* Notification) {
    ComPtr<IManagerNotification> manager;
    if (!Supports(Notification, &manager)) return {};
    WideString id;
    if (FAILED(manager->GetId(0, id.Put()))) return {};
    return id.ToUtf8();
}

template <class I>
ComPtr<I> SnapshotRecord(const std::string& GUID) {
    if (GUID.empty()) return {};
    // The index is held in a local so that it outlives the search and the found record is
    // referenced before the index can go. Without an index, or with an empty GUID, the record is
    // nil.
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    return ComPtr<I>(index ? index->Find<I>(WideString(GUID)) : nullptr);
}

void FillCategoryNode(TdxTreeListNode* Node, IULB_Category* Category, int NameColumn, int GuidColumn) {
    Node->SetStrings(NameColumn, records::Text(Category, &IULB_Category::GetCategoryName));
    Node->SetStrings(GuidColumn, GUIDOf(Category));
    SetRowImage(Node, MainImage::Category);
}

void ShowFailure(const TCompletionFailure& Failure, const std::string& PortalMessage) {
    std::string text = Failure.Text;
    if (!PortalMessage.empty()) text += "\r\n" + PortalMessage;
    ShowWrappedError(text, Failure.Caption, 80);
}

}  // namespace

void TVelmoraFrame::HandleNotification(IPortalNotification* Notification) {
    TAbstractManagerFrame::HandleNotification(Notification);
    const TCompletionKind kind = ClassifyCompletion(Notification);
    if (kind == TCompletionKind::Other) return;
    // These defaults hold for a notification that is no manager notification: it is routed as a
    // success with command 0.
    bool success = true;
    uint8_t command = 0;
    ComPtr<IManagerNotification> manager;
    if (Supports(Notification, &manager)) {
        manager->GetSuccess(&success);
        manager->GetCommandId(&command);
    }
    ComPtr<IInterfaceList> context;
    Notification->GetData(context.Put());
    const std::string routine = TLifeCycleManager::ContextValue(context.Get(), TargetRoutineKey);
    RunCompletionStep(RouteCompletion(kind, routine, success, command), Notification, context.Get());
}

void TVelmoraFrame::ReloadLists() {
    // The order matters. The first call reloads the D-Items and is given the focused one to return
    // to; the second reads the focus again, so the revisions belong to the D-Item focused after
    // the reload.
    LoadDItems(GetFocusedCategoryGUID(), GetFocusedDItemGUID(), false);
    LoadRevisions(GetFocusedDItemGUID(), GetFocusedRevisionGUID());
}

// The user may have moved on since the request was sent, so the steps that fill or remove a row
// look up the record and the row at this point and end quietly when one is not found.
void TVelmoraFrame::RunCompletionStep(TCompletionStep Step, IPortalNotification* Notification, IInterfaceList* Context) {
    using S = TCompletionStep;
    // Keeps a missing name apart from one stored with an empty value: the first gives nullopt, the
    // second an empty string.
    const TContextLookup lookup = [Context](const std::string& Name) -> std::optional<std::string> {
        std::string value;
        if (!TLifeCycleManager::GetContextValue(Context, Name, value)) return std::nullopt;
        return value;
    };
    // The add and update steps: success, or the failure sentence and the portal's message.
    auto addUpdate = [&](std::string& GUID) {
        // The GUID is set only on success, and callers stop on false. A failure shows a box only
        // if CompletionFailure has a sentence for this step, with the portal's message on the line
        // below it.
        ComPtr<IResult_AddUpdateList> result = AddUpdateResult(Notification);
        if (AddUpdateSucceeded(result.Get())) {
            GUID = FirstRecordGUID(result.Get());
            return true;
        }
        std::string message;
        AppendResultError(message, result.Get());
        if (auto failure = CompletionFailure(Step, lookup)) ShowFailure(*failure, message);
        return false;
    };
    auto deleted = [&]() {
        ComPtr<IResult_DeleteRecords> result = DeleteResult(Notification);
        if (DeleteSucceeded(result.Get())) return true;
        std::string message;
        AppendResultError2(message, result.Get());
        if (auto failure = CompletionFailure(Step, lookup)) ShowFailure(*failure, message);
        return false;
    };
    const int nameColumn = CategoryColumn_Name->Index(), guidColumn = CategoryColumn_GUID->Index();
    std::string guid;
    switch (Step) {
        case S::None: return;
        case S::DItemEdited: {
            if (!addUpdate(guid)) return;
            ComPtr<IULB_DItem> item = SnapshotRecord<IULB_DItem>(guid);
            TdxTreeListNode* row = item ? FindDItemNode(guid) : nullptr;
            if (!row) return;
            ComPtr<IULB_DItemRevision> revision =
                SnapshotRecord<IULB_DItemRevision>(row->Strings(DItemColumn_RevisionGUID->Index()));
            if (revision) FillDItemRow(row, item.Get(), revision.Get());
            return;
        }
        case S::RevisionEdited:
        case S::ParametersEdited:
            if (addUpdate(guid) && !guid.empty()) RefreshRevisionRow(guid);
            return;
        case S::CategoryAdded: {
            ComPtr<IULB_Category> category = SnapshotRecord<IULB_Category>(FirstId(Notification));
            if (!category) return;
            const std::string workspace = records::Text(category.Get(), &IULB_Category::GetWorkspaceGUID);
            const std::string parentGUID = records::Text(category.Get(), &IULB_Category::GetParentCategoryGUID);
            // The workspace GUID decides: set, the category is top-level and shown only if its
            // workspace is the one on display; empty, it goes below its parent, provided that
            // parent has a node. With both GUIDs empty nothing changes.
            if (!workspace.empty()) {
                if (workspace != WorkspaceGUID) return;
                FillCategoryNode(Grid_Categories->Add(), category.Get(), nameColumn, guidColumn);
                ReloadLists();
            } else if (!parentGUID.empty()) {
                TdxTreeListNode* parent = FindCategoryNode(parentGUID);
                if (!parent) return;
                FillCategoryNode(parent->AddChild(), category.Get(), nameColumn, guidColumn);
                if (parent->ImageIndex() != MainImage::Category) {
                    SetRowImage(parent, MainImage::Category);
                }
                parent->Expand(false);
                ReloadLists();
            }
            return;
        }
        case S::CategoryEdited: {
            guid = FirstId(Notification);
            ComPtr<IULB_Category> category = SnapshotRecord<IULB_Category>(guid);
            TdxTreeListNode* node = category ? FindCategoryNode(guid) : nullptr;
            if (!node) return;
            FillCategoryNode(node, category.Get(), nameColumn, guidColumn);
            // The D-Items band carries the name of the focused category, so renaming that one has
            // to renew the caption too.
            if (GetFocusedCategoryGUID() == guid)
                SetBandCaption(Grid_DItems,
                               "D-Items In [" + records::Text(category.Get(), &IULB_Category::GetCategoryName) + "]");
            return;
        }
        case S::CategoryDeleted:
            if (TdxTreeListNode* node = FindCategoryNode(FirstId(Notification))) {
                // The node goes before the reload because ReloadLists asks for the focused
                // category; the other way round it would load the lists of the category just
                // deleted.
                node->Free();
                ReloadLists();
            }
            return;
        case S::DItemCreated: {
            ComPtr<IULB_DItemRevision> revision = SnapshotRecord<IULB_DItemRevision>(FirstId(Notification));
            if (revision && records::Text(revision.Get(), &IULB_DItemRevision::GetCategoryGUID) == GetFocusedCategoryGUID())
                ReloadLists();
            return;
        }
        case S::DItemDeleted:
            if (TdxTreeListNode* row = FindDItemNode(FirstId(Notification))) {
                row->Free();
                ReloadLists();
            }
            return;
        case S::DocumentLinkChanged:
            if (ComPtr<IULB_DItemDocument> link = SnapshotRecord<IULB_DItemDocument>(FirstId(Notification)))
                RefreshRevisionRow(records::Text(link.Get(), &IULB_DItemDocument::GetDItemRevisionGUID));
            return;
        case S::RevisionReleased: ReloadLists(); return;
        case S::SourceRelationshipChanged:
            if (ComPtr<IULB_SourceRelationship> relationship = SnapshotRecord<IULB_SourceRelationship>(FirstId(Notification)))
                RefreshRevisionRow(records::Text(relationship.Get(), &IULB_SourceRelationship::GetDItemRevisionGUID));
            return;
        case S::DocumentsChanged: {
            LoadSupportingDocuments(GetFocusedRevisionGUID());
            uint8_t command = 0;
            ComPtr<IManagerNotification> manager;
            if (Supports(Notification, &manager)) manager->GetCommandId(&command);
            // For other commands reloading the document list is enough. For these two the preview
            // is renewed as well, but only if it shows the document of this notification: the
            // general preview first, otherwise the model preview when its panel is visible and the
            // document has the focus.
            if (command != 33 && command != 34) return;
            const std::string document = FirstId(Notification);
            if (document.empty()) return;
            if (GeneralPreview && GeneralPreview->Visible() && GeneralPreview->ShownRevisionGUID() == document)
                GeneralPreview->ReloadRevision();
            // The model previews never hide themselves: they show while their panels do.
            else if (SymLibPreview && SymLibPreview->Parent() && SymLibPreview->Parent()->Visible() &&
                     GetFocusedDocumentRevisionGUID() == document)
                ShowDocumentPreview(document, GetFocusedRevisionGUID());
            return;
        }
        case S::TreesForgotten:
            ForgetSourceTree();
            ForgetBOMTree();
            return;
        case S::BomItemAdded:
        case S::BomItemEdited:
            if (!addUpdate(guid)) return;
            // The stored item still names its parent revision, so no context entry is needed here,
            // unlike in the delete step below.
            if (ComPtr<IULB_BomItem> item = SnapshotRecord<IULB_BomItem>(guid))
                RefreshRevisionAndBOMTree(records::Text(item.Get(), &IULB_BomItem::GetParentItemGUID));
            return;
        case S::BomItemDeleted:
            // The deleted item cannot be asked for its parent any more, so the revision comes from
            // the context that DeleteBomItem filled. The delete result is tested first, so a
            // failure is reported even when the entry is missing.
            if (deleted() && lookup("DItemRevisionGUID")) RefreshRevisionAndBOMTree(*lookup("DItemRevisionGUID"));
            return;
        case S::DocumentLinkDeleted:
        case S::SourceRelationshipDeleted:
            if (deleted() && lookup("DItemRevisionGUID")) RefreshRevisionRow(*lookup("DItemRevisionGUID"));
            return;
        case S::CategoryMoved: {
            if (!addUpdate(guid)) return;
            ComPtr<IULB_Category> category = SnapshotRecord<IULB_Category>(guid);
            TdxTreeListNode* node = category ? FindCategoryNode(guid) : nullptr;
            if (!node) return;
            const std::string parentGUID = records::Text(category.Get(), &IULB_Category::GetParentCategoryGUID);
            try {
                if (!parentGUID.empty()) {
                    TdxTreeListNode* parent = FindCategoryNode(parentGUID);
                    if (!parent) return;
                    // The existing node is moved, not rebuilt, so the rows below it come along. A
                    // parent without a node in the tree leaves everything in place.
                    node->MoveTo(parent, natlAddChild);
                    parent->Expand(false);
                } else if (!records::Text(category.Get(), &IULB_Category::GetWorkspaceGUID).empty()) {
                    // A nil destination puts the node at the top level, the counterpart of a
                    // category that hangs directly from a workspace.
                    node->MoveTo(nullptr, natlAdd);
                }
            } catch (const EInvalidOperation&) {
                // A parent inside the node's own subtree: the tree stays as it is.
            }
            return;
        }
    }
}

}  // namespace velmora
