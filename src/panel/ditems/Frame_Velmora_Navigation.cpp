// The D-Items frame's answers to the panel: a workspace given or refreshed, contacts changed, a
// link followed into the tab (the revision shown on the page the link's kind asks for, and the
// rows it points at selected) and the hint of such a link.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/rtl/DateTime.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/ditems/DItemsNavigationRules.h"
#include "src/panel/ditems/Frame_Velmora_DrawingParts.h"

#include <vector>

namespace velmora {

namespace {

// Works on the lists by calling their loaders step by step with LoadDependent off, so each level
// is filled once with the wanted row instead of first with a default one. A refresh takes the
// wanted GUIDs from the rows focused now, while a followed link takes them from the revision it
// names. Rows of the detail lists are selected last, by rules that judge prices or inventory
// records.
ComPtr<IULB_DItemRevision> FindRevision(const std::string& GUID) {
    ComPtr<IULB_DItemRevision> revision;
    if (!GUID.empty()) LifeCycleManagerInstance()->GetDItemRevision(WideString(GUID), revision);
    return revision;
}

// An empty GUID or an item the model does not find returns the default state, with Exists not set
// here. For an item that is found, a failed read of the quantity or expected time raises an
// exception through OleCheck rather than passing on a wrong value.
ditems::TInventoryRowState InventoryRowState(const std::string& InventoryItemGUID) {
    ditems::TInventoryRowState state;
    ComPtr<IULB_InventoryItem> item;
    if (!InventoryItemGUID.empty()) LifeCycleManagerInstance()->GetInventoryItem(WideString(InventoryItemGUID), item);
    if (!item) return state;
    state.Exists = true;
    int32_t quantity = 0;
    OleCheck(item->GetQuantity(&quantity));
    state.Quantity = quantity;
    state.LocationNow = records::Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Now);
    state.LocationNext = records::Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Next);
    OleCheck(item->GetExpectedAtNext(&state.ExpectedAtNext));
    return state;
}

}  // namespace

// Being given the workspace already shown keeps the focused rows. Another one is loaded without a
// selection, and null clears the lists.
void TVelmoraFrame::SetWorkspace(IULB_Workspace* Workspace) {
    if (Workspace && records::Text(Workspace, &IULB_Workspace::GetGUID) == GetWorkspaceGUID())
        RefreshView();
    else
        SelectWorkspace(Workspace, true);
}

void TVelmoraFrame::ContactsChanged() { RefreshView(); }

void TVelmoraFrame::RefreshView() {
    // Each focus is read when its step starts: a step may have moved the one after it.
    LoadCategories(GetWorkspaceGUID(), GetFocusedCategoryGUID(), false);
    LoadDItems(GetFocusedCategoryGUID(), GetFocusedDItemGUID(), false);
    // The item load above did not touch the revision list, so this is still the revision focused
    // before the refresh. If the item now focused does not have it, FocusAfterFill picks another
    // row.
    const std::string revision = GetFocusedRevisionGUID();
    LoadRevisions(GetFocusedDItemGUID(), revision);
}

void TVelmoraFrame::NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) {
    ComPtr<IULB_DItemRevision> revision;
    if (Workspace) revision = FindRevision(GUID);
    // The guard covers the whole move, so the focus changes in between do not start loads through
    // the handlers.
    TViewUpdate guard(*this);
    if (!revision) {
        // Not in the snapshot (any more): the workspace is shown afresh, or nothing without one.
        SelectWorkspace(Workspace, true);
        return;
    }
    const std::string category = records::Text(revision.Get(), &IULB_DItemRevision::GetCategoryGUID);
    const std::string item = records::Text(revision.Get(), &IULB_DItemRevision::GetDItemGUID);
    // Just the GUID is stored here; the loads that follow carry the link's own category and item.
    SelectWorkspace(Workspace, false);
    LoadCategories(GetWorkspaceGUID(), category, false);
    LoadDItems(category, item, false);
    ditems::TDetailsPage page{};
    // The page is brought up before LoadRevisions, which ends by showing the details. A link kind
    // without a page leaves the current one in front.
    if (ditems::DetailsPageForLinkKind(LinkKind, page)) ShowDetailsPage(ditems::DetailsPageSheetName(page));
    LoadRevisions(item, GUID);
    // The rows to select belong to the revision's details, so this has to follow LoadRevisions.
    switch (ditems::SelectionForLinkKind(LinkKind)) {
        case ditems::TNavigateSelection::LowestQuote: SelectLowestQuoteRelationship(); break;
        case ditems::TNavigateSelection::OnHand: SelectOnHandInventory(); break;
        case ditems::TNavigateSelection::ClearInventory: ClearInventorySelection(); break;
        case ditems::TNavigateSelection::InTransit: SelectInTransitInventory(); break;
        case ditems::TNavigateSelection::None: break;
    }
}

void TVelmoraFrame::GetLinkHint(const std::string& GUID, uint8_t LinkKind, std::string& Text) {
    Text.clear();
    ComPtr<IULB_DItemRevision> revision = FindRevision(GUID);
    // A revision that is not found leaves the hint empty.
    if (revision) Text = ditems::LinkHintText(LinkKind, records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
}

void TVelmoraFrame::SelectLowestQuoteRelationship() {
    TdxTreeList* tree = Grid_SourceRelationships;
    {
        TTreeUpdate update(tree);
        const int price = DrawingParts().RelationshipPrice->Index();
        std::vector<std::string> prices;
        // Prices are gathered in row order, so the index returned is also the row's: for prices 5,
        // 3 and 4 it is 1, the second row. A negative index leaves the focus where it was.
        for (int i = 0; i < tree->Count(); ++i) prices.push_back(tree->Items(i)->Strings(price));
        const int lowest = ditems::LowestPriceIndex(prices);
        if (lowest >= 0) tree->Items(lowest)->SetFocused(true);
    }
    // The documents follow the relationship now focused, as they follow a click.
    LoadSupplierItemDocuments(GetFocusedSourceRelationshipGUID());
    FocusTree(tree);
}

namespace {

template <class TRule>
void SelectInventoryRows(TdxTreeList* Tree, TdxTreeListColumn* GuidColumn, TRule&& Selected) {
    TTreeUpdate update(Tree);
    for (int i = 0; i < Tree->Count(); ++i) {
        TdxTreeListNode* row = Tree->Items(i);
        // The rule's answer is set on each row, true or false, so an earlier selection does not
        // survive beside the new one.
        row->SetSelected(Selected(row->Strings(GuidColumn->Index())));
    }
}

}  // namespace

void TVelmoraFrame::SelectOnHandInventory() {
    // The time is read once, so all rows are judged against the same moment.
    const TDateTime now = NowUTC();
    SelectInventoryRows(Grid_Inventory, InventoryColumn_GUID,
                        [now](const std::string& guid) { return ditems::IsOnHandRow(InventoryRowState(guid), now); });
    FocusTree(Grid_Inventory);
}

void TVelmoraFrame::SelectInTransitInventory() {
    const TDateTime now = NowUTC();
    SelectInventoryRows(Grid_Inventory, InventoryColumn_GUID,
                        [now](const std::string& guid) { return ditems::IsInTransitRow(InventoryRowState(guid), now); });
    FocusTree(Grid_Inventory);
}

void TVelmoraFrame::ClearInventorySelection() {
    // A rule that refuses every row turns the shared loop into a plain deselect.
    SelectInventoryRows(Grid_Inventory, InventoryColumn_GUID, [](const std::string&) { return false; });
    FocusTree(Grid_Inventory);
}

}  // namespace velmora
