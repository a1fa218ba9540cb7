// The "Inventory" tab: its views, navigation and commands.
#include "src/panel/inventory/Frame_InventoryManager.h"

#include "platform/rtl/TextHash.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPPanels.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Results.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/browse/Form_BrowseForDItemRevision.h"
#include "src/panel/inventory/Form_EditInventoryItem.h"
#include "src/panel/inventory/Form_EditLocation.h"
#include "src/panel/sourcing/RecordReferences.h"

#include <unordered_map>

namespace velmora {

using records::GUIDOf;
using records::ItemsOf;
using records::ListOfOne;
using sourcing::TInventoryView;

const TClassInfo TInventoryManagerFrame::Class =
    ClassInfoOf<TInventoryManagerFrame>("TInventoryManagerFrame", &TAbstractManagerFrame::Class);

namespace {

// Each id is used twice: ExecuteCommand selects the action by it, and Completed passes it on so
// that a failure is reported for the right command. A rename in the grid has no id of its own and
// goes out as cmdEditLocation.
constexpr uint8_t cmdAddInventoryItem = 38;
constexpr uint8_t cmdEditInventoryItem = 39;
constexpr uint8_t cmdDeleteInventoryItem = 40;
constexpr uint8_t cmdAddLocation = 41;
constexpr uint8_t cmdEditLocation = 42;
constexpr uint8_t cmdDeleteLocation = 43;

// Link kinds that NavigateTo turns into one of the three views. The kind also decides which of an
// item's two locations gets focused: 17 takes the next one, 15 and 16 the present one.
constexpr uint8_t LinkAtLocation = 15;
constexpr uint8_t LinkInTransitFrom = 16;
constexpr uint8_t LinkInTransitTo = 17;


void SetColumnShown(TdxTreeListColumn* Column, bool Shown) {
    if (Shown)
        TAbstractManagerFrame::ShowColumn(Column);
    else
        TAbstractManagerFrame::HideColumn(Column);
}

}  // namespace

// The revision browser is the default chooser; SetRevisionChooser can swap it before a dialog is
// opened, since the add and edit commands read it at each call.
TInventoryManagerFrame::TInventoryManagerFrame(TComponent* AOwner)
    : TAbstractManagerFrame(AOwner), FRevisionChooser(SelectDItemRevision) {}

void TInventoryManagerFrame::AfterConstruction() {
    // Runs before the lookups below, which expect the components of the form file to exist
    // already.
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Grid_Locations = NeedComponent<TdxTreeList>(root, "Grid_Locations");
    Grid_InventoryItems = NeedComponent<TdxTreeList>(root, "Grid_InventoryItems");
    RadioButton_AtLocation = NeedComponent<TXPRadioButton>(root, "RadioButton_AtLocation");
    RadioButton_InTransitFrom = NeedComponent<TXPRadioButton>(root, "RadioButton_InTransitFrom");
    RadioButton_InTransitTo = NeedComponent<TXPRadioButton>(root, "RadioButton_InTransitTo");
    LocationColumn_Name = NeedColumn(root, Grid_Locations, "LocationColumn_Name");
    LocationColumn_GUID = NeedColumn(root, Grid_Locations, "LocationColumn_GUID");
    InventoryItemColumn_DItemRevision = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_DItemRevision");
    InventoryItemColumn_Description = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_Description");
    InventoryItemColumn_Note = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_Note");
    InventoryItemColumn_Location_Now = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_Location_Now");
    InventoryItemColumn_Location_Next = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_Location_Next");
    InventoryItemColumn_ExpectedAtNext = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_ExpectedAtNext");
    InventoryItemColumn_Quantity = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_Quantity");
    InventoryItemColumn_InventoryItemGUID =
        NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_InventoryItemGUID");
    InventoryItemColumn_DItemRevGUID = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_DItemRevGUID");

    TCustomImageList* images = GetMainImageList();
    SetupTree(Grid_Locations, NeedComponent<TXPExtPanel>(root, "Border_Locations"));
    SetupTree(Grid_InventoryItems, NeedComponent<TXPExtPanel>(root, "Border_InventoryItems"));
    Grid_Locations->SetImages(images);
    Grid_InventoryItems->SetImages(images);
    // Focus also moves while the frame clears and refills the grid. The counter filters those
    // changes out, so a rebuild loads the items once at its end and not for each intermediate
    // focus.
    Grid_Locations->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (FUpdating == 0) LocationsChangeNode();
    };
    // Asked before the in-place editor opens; refusing here keeps the user from typing a name that
    // the edit command would not be available to send.
    Grid_Locations->OnEditing = [this](TObject*, TdxTreeListNode*, bool& Allow) { Allow = CanRenameFocusedLocation(); };
    // The new name is read back from the edited cell, while the record to change is found through
    // the focused row.
    Grid_Locations->OnEdited = [this](TObject*, TdxTreeListNode* Node) {
        RenameFocusedLocation(CellText(Node, LocationColumn_Name));
    };
    // These handlers also serve choices made in code through SetView, which is how NavigateTo gets
    // the right columns without setting them itself.
    RadioButton_AtLocation->OnClick = [this](TObject*) { ViewClicked(TInventoryView::AtLocation); };
    RadioButton_InTransitFrom->OnClick = [this](TObject*) { ViewClicked(TInventoryView::InTransitFrom); };
    RadioButton_InTransitTo->OnClick = [this](TObject*) { ViewClicked(TInventoryView::InTransitTo); };
}

// ---- Operations ----

void TInventoryManagerFrame::HandleNotification(IPortalNotification* Notification) {
    // The outcome of a request started here is caught first and kept in FOutcome, where Completed
    // and AddLocation read it. Whatever is not such an outcome goes on to the base class.
    if (TakeRequestOutcome(Notification, FOutcome)) return;
    TAbstractManagerFrame::HandleNotification(Notification);
}

void TInventoryManagerFrame::SetWorkspace(IULB_Workspace* Workspace) {
    // The GUID must be stored before the lists load, because LoadInventoryItems filters the items
    // by it.
    if (Workspace) {
        FWorkspaceGUID = GUIDOf(Workspace);
        LoadLocations({});
        return;
    }
    // Without a workspace both grids are emptied under a held view update, so clearing the
    // locations does not start the cascade that would load items again.
    FWorkspaceGUID.clear();
    TViewUpdate quiet(*this);
    Grid_Locations->Clear();
    SetBandCaption(Grid_InventoryItems, "Inventory Items");
    Grid_InventoryItems->Clear();
}

// An empty selection means "keep the present one": LoadLocations then reads the focused location,
// and the item load does the same for the focused item.
void TInventoryManagerFrame::RefreshView() { LoadLocations({}); }

void TInventoryManagerFrame::LoadLayout(IOptionsReader* Reader) {
    // Only the item grid's widths are stored; the locations grid takes no part in loading or
    // saving the layout.
    KeepIdColumnWhole(InventoryItemColumn_DItemRevision);
    LoadColumnWidths(Reader, Grid_InventoryItems);
}

void TInventoryManagerFrame::SaveLayout(IOptionsWriter* Writer) { SaveColumnWidths(Writer, Grid_InventoryItems); }

void TInventoryManagerFrame::GetCommandContext(TdxTreeList* Tree, velmora::TCommandSet& Commands,
                                               IInterfaceList* Targets) {
    if (!Targets) return;
    if (Tree == Grid_Locations) {
        Commands = LocationCommands;
        AddGlobalTarget(Targets);
        ComPtr<IULB_Location> location;
        // The location stays null when no row is focused, so the target passed next can be null.
        GetSelectedLocation(location);
        Targets->Add(location.Get());
    } else if (Tree == Grid_InventoryItems) {
        Commands = InventoryItemCommands;
        ComPtr<IULB_Workspace> workspace;
        // The workspace is offered next to the item because adding needs a workspace as target,
        // while editing and deleting need an item.
        LifeCycleManagerInstance()->GetWorkspace(WideString(FWorkspaceGUID), workspace);
        Targets->Add(workspace.Get());
        ComPtr<IULB_InventoryItem> item;
        // Only the first selected row stands as target here, even when several are selected;
        // DeleteInventoryItems collects the full selection itself.
        GetSelectedInventoryItem(0, item);
        Targets->Add(item.Get());
    }
}

void TInventoryManagerFrame::NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) {
    if (!Workspace) {
        SetWorkspace(nullptr);
        return;
    }
    // Stored directly and not through SetWorkspace, which would load the locations once before the
    // view and the target location are known.
    FWorkspaceGUID = GUIDOf(Workspace);
    TInventoryView view;
    switch (LinkKind) {
        case LinkAtLocation: view = TInventoryView::AtLocation; break;
        case LinkInTransitFrom: view = TInventoryView::InTransitFrom; break;
        case LinkInTransitTo: view = TInventoryView::InTransitTo; break;
        // Another link kind has no view to switch to, so the tab shows the workspace with the
        // present view and focus, and GUID is not used.
        default: LoadLocations({}); return;
    }
    // The choice's columns change at once; its items load once below, with the item's location.
    {
        // Checking the button runs ViewClicked, which sets the columns and then stops because of
        // this held update. The update has to end before the load below, which manages its own.
        TViewUpdate quiet(*this);
        SetView(view);
    }
    std::string locationGUID;
    {
        // The inner scope lets go of the index before LoadLocations takes one of its own.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        // The focused location has to be the one the view searches by. For an item moving from A
        // to B, link kind 17 opens B, where it is due, and kind 16 opens A, which it is leaving.
        if (ComPtr<IULB_InventoryItem> item = Lookup<IULB_InventoryItem>(index.get(), GUID))
            locationGUID = LinkKind == LinkInTransitTo
                               ? records::Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Next)
                               : records::Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Now);
        // An item may name a location that the index does not hold. Clearing the GUID turns this
        // into a plain reload instead of a search for a row that cannot exist.
        if (!locationGUID.empty() && !Lookup<IULB_Location>(index.get(), locationGUID)) locationGUID.clear();
    }
    if (locationGUID.empty())
        LoadLocations({});
    else
        LoadLocations(locationGUID, GUID);
}

void TInventoryManagerFrame::GetLinkHint(const std::string& GUID, uint8_t, std::string& Hint) {
    // Built in pieces, so that an item whose revision is not found still gets "Click to view
    // inventory item in Inventory tab". An unknown item leaves the hint empty.
    Hint.clear();
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ComPtr<IULB_InventoryItem> item = Lookup<IULB_InventoryItem>(index.get(), GUID);
    if (!item) return;
    Hint = "Click to view inventory item";
    if (ComPtr<IULB_DItemRevision> revision = Lookup<IULB_DItemRevision>(
            index.get(), records::Text(item.Get(), &IULB_InventoryItem::GetDItemRevisionGUID)))
        Hint += " for d-item revision " + records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId);
    Hint += " in Inventory tab";
}

// ---- Views ----

std::string TInventoryManagerFrame::FocusedLocationGUID() {
    // Read from the GUID column, so the focused row is the only record of which location is
    // current. Callers take an empty text to mean that there is none.
    return CellText(Grid_Locations->FocusedNode(), LocationColumn_GUID);
}

void TInventoryManagerFrame::GetSelectedLocation(ComPtr<IULB_Location>& Location) {
    // Reset first, so that a caller reusing its pointer never sees the record of an earlier call
    // when no row is focused.
    Location = nullptr;
    const std::string guid = FocusedLocationGUID();
    if (!guid.empty()) LifeCycleManagerInstance()->GetLocation(WideString(guid), Location);
}

void TInventoryManagerFrame::GetSelectedInventoryItem(int Index, ComPtr<IULB_InventoryItem>& Item) {
    Item = nullptr;
    // Index counts selected rows, not grid rows, and one out of range yields null.
    // GetCommandContext relies on this when it asks for row 0 of an empty selection.
    if (Index < 0 || Index >= Grid_InventoryItems->SelectedCount()) return;
    const std::string guid = CellText(Grid_InventoryItems->SelectedNodes(Index), InventoryItemColumn_InventoryItemGUID);
    if (!guid.empty()) LifeCycleManagerInstance()->GetInventoryItem(WideString(guid), Item);
}

TInventoryView TInventoryManagerFrame::View() const {
    // The two transit buttons are tested and anything else counts as AtLocation, so there is a
    // defined view even when no button is checked.
    if (RadioButton_InTransitFrom->Checked()) return TInventoryView::InTransitFrom;
    if (RadioButton_InTransitTo->Checked()) return TInventoryView::InTransitTo;
    return TInventoryView::AtLocation;
}

void TInventoryManagerFrame::SetView(TInventoryView View) {
    switch (View) {
        case TInventoryView::AtLocation: RadioButton_AtLocation->SetChecked(true); break;
        case TInventoryView::InTransitFrom: RadioButton_InTransitFrom->SetChecked(true); break;
        case TInventoryView::InTransitTo: RadioButton_InTransitTo->SetChecked(true); break;
    }
}

void TInventoryManagerFrame::ViewClicked(TInventoryView View) {
    const sourcing::TInventoryColumns shown = sourcing::InventoryColumnsOf(View);
    // The columns change before the counter is tested, so a choice made under a held view update
    // still shows the right columns and only skips the load.
    SetColumnShown(InventoryItemColumn_Location_Now, shown.LocationNow);
    SetColumnShown(InventoryItemColumn_Location_Next, shown.LocationNext);
    SetColumnShown(InventoryItemColumn_ExpectedAtNext, shown.ExpectedAtNext);
    // A choice the frame makes itself is loaded by its caller.
    if (FUpdating != 0) return;
    // The empty item GUID asks LoadInventoryItems to keep the focused item, if the new view shows
    // it too.
    const std::string location = FocusedLocationGUID();
    if (!location.empty()) LoadInventoryItems(location, {});
}

void TInventoryManagerFrame::LoadLocations(const std::string& SelectGUID, const std::string& SelectItemGUID) {
    // Must be read before the grid is cleared, as the focused row is the only place the current
    // location is kept.
    const std::string select = SelectGUID.empty() ? FocusedLocationGUID() : SelectGUID;
    {
        // Held until the end of this block and released before LocationsChangeNode, which is then
        // called once by hand.
        TViewUpdate quiet(*this);
        TTreeUpdate update(Grid_Locations);
        Grid_Locations->Clear();
        ::TPortalList locations;
        {
            const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            GetLocations(index.get(), &locations);
        }
        for (const ComPtr<IULB_Location>& location : ItemsOf<IULB_Location>(locations)) {
            TdxTreeListNode* row = Grid_Locations->Add();
            SetCell(row, LocationColumn_Name, records::Text(location.Get(), &IULB_Location::GetLocationName));
            SetCell(row, LocationColumn_GUID, GUIDOf(location.Get()));
            SetRowImage(row, -1);
        }
        // The tree update ends before a row is focused, while the view update stays held, so this
        // focus change does not reach LocationsChangeNode through the grid's event.
        update.End();
        FocusRowOrFirst(Grid_Locations, LocationColumn_GUID, select);
    }
    // Called directly because the event was muted. This also covers cases without a usable event,
    // such as a refresh that ends on the same location, or an empty list, whose items must be
    // cleared.
    LocationsChangeNode(SelectItemGUID);
}

void TInventoryManagerFrame::LocationsChangeNode(const std::string& SelectItemGUID) {
    const std::string guid = FocusedLocationGUID();
    ComPtr<IULB_Location> location;
    if (!guid.empty()) LifeCycleManagerInstance()->GetLocation(WideString(guid), location);
    // The name comes from the record, not from the cell. If the record is not found, the caption
    // stays plain but the items are still loaded by GUID.
    SetBandCaption(Grid_InventoryItems,
                   location ? "Inventory Items At [" + records::Text(location.Get(), &IULB_Location::GetLocationName) + "]"
                            : std::string("Inventory Items"));
    if (guid.empty()) {
        Grid_InventoryItems->Clear();
        return;
    }
    LoadInventoryItems(guid, SelectItemGUID);
}

void TInventoryManagerFrame::LoadInventoryItems(const std::string& LocationGUID, const std::string& SelectGUID) {
    // Taken before Clear, which drops the focused row. A GUID from the caller, as in NavigateTo,
    // wins over the present focus.
    const std::string select =
        SelectGUID.empty() ? CellText(Grid_InventoryItems->FocusedNode(), InventoryItemColumn_InventoryItemGUID)
                           : SelectGUID;
    const TInventoryView view = View();
    TViewUpdate quiet(*this);
    TTreeUpdate update(Grid_InventoryItems);
    Grid_InventoryItems->Clear();
    // Held until the method ends, because the candidates and the results of Find are raw pointers
    // obtained through this index.
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    const WideString location(LocationGUID);
    // The items due at the location are found by their next location, the others by their
    // present one: that field is the location itself and is not read again.
    const bool due = view == TInventoryView::InTransitTo;
    // One lookup serves two views: AtLocation and InTransitFrom both start from the items whose
    // present location is this one, and ShowsInventoryItem tells them apart in the loop.
    const std::vector<IULB_InventoryItem*> candidates = InventoryItemsOfLocation(
        index.get(), location.View(), due ? TInventoryLocationField::Next : TInventoryLocationField::Now);
    // Many items share their locations and revisions: each is looked up once, by the record's own
    // text. The texts go into the grid as the records hold them (UTF-16): a list of thousands
    // converts nothing per cell.
    std::unordered_map<std::u16string, std::u16string, rtl::TTextHash, std::equal_to<>> locationNames;
    // A location that is not found is stored with an empty name, so it is not searched for again.
    // The returned reference stays valid while the map grows, since an unordered_map does not move
    // its elements on rehash.
    const auto locationName = [&](const WideString& GUID) -> const std::u16string& {
        auto it = locationNames.find(GUID.View());
        if (it == locationNames.end()) {
            std::u16string name;
            if (IULB_Location* place = index->Find<IULB_Location>(GUID.View()))
                name = FieldText(place, &IULB_Location::GetLocationName).View();
            it = locationNames.emplace(GUID.View(), std::move(name)).first;
        }
        return it->second;
    };
    struct TRevisionTexts {
        bool Found = false;
        std::u16string FullItemId, Description;
    };
    std::unordered_map<std::u16string, TRevisionTexts, rtl::TTextHash, std::equal_to<>> revisions;
    // Works like locationName, but Found separates a missing revision from one whose texts are
    // empty. An empty GUID is stored as not found without asking the index.
    const auto revisionTexts = [&](const WideString& GUID) -> const TRevisionTexts& {
        auto it = revisions.find(GUID.View());
        if (it == revisions.end()) {
            TRevisionTexts texts;
            if (IULB_DItemRevision* revision = GUID.IsEmpty() ? nullptr : index->Find<IULB_DItemRevision>(GUID.View()))
                texts = {true, std::u16string(FieldText(revision, &IULB_DItemRevision::GetFullItemId).View()),
                         std::u16string(FieldText(revision, &IULB_DItemRevision::GetDescription).View())};
            it = revisions.emplace(GUID.View(), std::move(texts)).first;
        }
        return it->second;
    };
    const WideString workspace(FWorkspaceGUID);
    for (IULB_InventoryItem* item : candidates) {
        // Locations belong to the whole portal, so the candidates can include items of other
        // workspaces; those are dropped here.
        if (FieldText(item, &IULB_InventoryItem::GetOwnerWorkspaceGUID) != workspace) continue;
        // Only the field that was not searched by is read. With location B in the InTransitTo
        // view, next is B without a read and now comes from the item, say A; in the other views
        // now is the location and next is read.
        const WideString now = due ? FieldText(item, &IULB_InventoryItem::GetLocationGUID_Now) : location;
        const WideString next = due ? location : FieldText(item, &IULB_InventoryItem::GetLocationGUID_Next);
        if (!sourcing::ShowsInventoryItem(view, location.View(), now.View(), next.View())) continue;
        TdxTreeListNode* row = Grid_InventoryItems->Add();
        const WideString revisionGUID = FieldText(item, &IULB_InventoryItem::GetDItemRevisionGUID);
        const TRevisionTexts& revision = revisionTexts(revisionGUID);
        // An item whose revision is not found still gets a row, with its id, description and
        // revision GUID left blank, so it can be selected, edited or deleted.
        if (revision.Found) {
            SetCell(row, InventoryItemColumn_DItemRevision, revision.FullItemId);
            SetCell(row, InventoryItemColumn_Description, revision.Description);
            SetCell(row, InventoryItemColumn_DItemRevGUID, revisionGUID.View());
        }
        SetCell(row, InventoryItemColumn_Note, FieldText(item, &IULB_InventoryItem::GetNote).View());
        // Both names are filled in whichever view is active; ViewClicked only shows or hides the
        // columns.
        if (!now.IsEmpty()) SetCell(row, InventoryItemColumn_Location_Now, locationName(now));
        if (!next.IsEmpty()) SetCell(row, InventoryItemColumn_Location_Next, locationName(next));
        // Preset to zero, so a getter that writes nothing leaves no date and a quantity of 0
        // instead of stray values.
        TPortalDateTime expected = 0;
        int32_t quantity = 0;
        item->GetExpectedAtNext(&expected);
        item->GetQuantity(&quantity);
        // A date never set shows nothing, as on the D-Items tab.
        if (int64_t(expected) > 0) {
            std::string text;
            UTCToDisplayText(text, expected);
            SetCell(row, InventoryItemColumn_ExpectedAtNext, text);
        }
        SetCell(row, InventoryItemColumn_Quantity, std::to_string(quantity));
        // This cell is what ties a row to its record: selection, deletion and the restored focus
        // all go by it.
        SetCell(row, InventoryItemColumn_InventoryItemGUID, FieldText(item, &IPRT_Object::GetGUID).View());
        SetRowImage(row, MainImage::DesignItem);
    }
    // Ended before focusing, as in LoadLocations. The search uses the GUID saved at the top, since
    // none of the old rows are left.
    update.End();
    FocusRowOrFirst(Grid_InventoryItems, InventoryItemColumn_InventoryItemGUID, select);
}

// ---- Commands ----

void TInventoryManagerFrame::ExecuteCommand(TDesignLibraryCommandDetails* Details) {
    // The base class sees the command first, even when Details is null.
    TAbstractManagerFrame::ExecuteCommand(Details);
    if (!Details) return;
    switch (Details->CommandId) {
        case cmdAddInventoryItem:
            if (auto workspace = TargetAs<IULB_Workspace>(Details)) AddInventoryItem(workspace.Get());
            break;
        case cmdEditInventoryItem:
            if (auto item = TargetAs<IULB_InventoryItem>(Details)) EditInventoryItem(item.Get());
            break;
        case cmdDeleteInventoryItem:
            // The target only shows that the command applies to an item; what is deleted is the
            // grid's selection. With three rows selected, the target is the first and all three
            // go.
            if (TargetAs<IULB_InventoryItem>(Details)) DeleteInventoryItems();
            break;
        // Needs no target, as a location is not added to anything that exists already.
        case cmdAddLocation: AddLocation(); break;
        case cmdEditLocation:
            if (auto location = TargetAs<IULB_Location>(Details)) EditLocation(location.Get());
            break;
        case cmdDeleteLocation:
            if (auto location = TargetAs<IULB_Location>(Details)) DeleteLocation(location.Get());
            break;
        default: break;
    }
}

void TInventoryManagerFrame::AddInventoryItem(IULB_Workspace* Workspace) {
    // Kept in a local, so the new item and the reload after the dialog use the same location.
    const std::string location = FocusedLocationGUID();
    if (location.empty()) return;
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_InventoryItem> item;
    manager->NewInventoryItem(item);
    if (!item) return;
    records::SetText(item.Get(), &IULB_InventoryItem::SetOwnerWorkspaceGUID, GUIDOf(Workspace));
    // Now and next start out equal, so an item added while A is focused names A in both fields
    // until the dialog changes them.
    records::SetText(item.Get(), &IULB_InventoryItem::SetLocationGUID_Next, location);
    records::SetText(item.Get(), &IULB_InventoryItem::SetLocationGUID_Now, location);
    if (!ExecuteInventoryItemDialog(item, GetPanelWorkspaceGUID(), RevisionChooser())) return;
    // Must come before the send: the outcome arrives through HandleNotification before the call
    // returns, and a reset afterwards would wipe it.
    BeginRequest();
    Completed(manager->AddInventoryItems(true, ListOfOne(item.Get()).Get(), Caller().Get(), nullptr),
              cmdAddInventoryItem);
    LoadInventoryItems(location, {});
}

void TInventoryManagerFrame::EditInventoryItem(IULB_InventoryItem* Item) {
    // The request sends whatever record the dialog leaves in edited, so Item must not be used in
    // its place further down.
    ComPtr<IULB_InventoryItem> edited(Item);
    if (!ExecuteInventoryItemDialog(edited, GetPanelWorkspaceGUID(), RevisionChooser())) return;
    BeginRequest();
    Completed(
        LifeCycleManagerInstance()->UpdateInventoryItems(true, ListOfOne(edited.Get()).Get(), Caller().Get(), nullptr),
        cmdEditInventoryItem);
    LoadInventoryItems(FocusedLocationGUID(), {});
}

void TInventoryManagerFrame::DeleteInventoryItems() {
    // The GUIDs are copied out before the question is asked, so the request names the rows that
    // were selected when the command started. Rows without a GUID are skipped, and if none is left
    // nothing is asked.
    std::vector<std::string> guids;
    for (int i = 0; i < Grid_InventoryItems->SelectedCount(); ++i) {
        const std::string guid =
            CellText(Grid_InventoryItems->SelectedNodes(i), InventoryItemColumn_InventoryItemGUID);
        if (!guid.empty()) guids.push_back(guid);
    }
    if (guids.empty()) return;
    if (!ConfirmYesNo(guids.size() == 1 ? "Are you sure you want to delete this inventory item?"
                                        : "Are you sure you want to delete these inventory items?"))
        return;
    BeginRequest();
    // All the GUIDs go out joined in one request, so there is a single outcome to report however
    // many rows were selected.
    Completed(LifeCycleManagerInstance()->DeleteInventoryItems(true, WideString(JoinGUIDs(guids)), Caller().Get(),
                                                              nullptr),
              cmdDeleteInventoryItem);
    LoadInventoryItems(FocusedLocationGUID(), {});
}

void TInventoryManagerFrame::AddLocation() {
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_Location> location;
    manager->NewLocation(location);
    if (!location) return;
    // Proposes a name for the dialog. The callback answers whether a location of that name exists
    // by asking the manager, so the proposal can avoid names already taken.
    const std::string name = sourcing::NewLocationName([manager](const std::string& Name) {
        ComPtr<IULB_Location> existing;
        manager->GetLocationByName(WideString(Name), existing);
        return bool(existing);
    });
    records::SetText(location.Get(), &IULB_Location::SetLocationName, name);
    if (!ExecuteLocationDialog(location)) return;
    BeginRequest();
    Completed(manager->AddLocations(true, ListOfOne(location.Get()).Get(), Caller().Get(), nullptr), cmdAddLocation);
    // After success the first GUID in the outcome becomes the focused row, which shows the user
    // the new location. After a failure the text is empty and the location focused before stays
    // current.
    LoadLocations(FOutcome.Success && !FOutcome.GUIDs.empty() ? FOutcome.GUIDs.front() : std::string());
}

void TInventoryManagerFrame::EditLocation(IULB_Location* Location) {
    // For a stored location, OK replaces this pointer with an edited clone, so the record passed
    // in keeps its old texts and the update must send edited.
    ComPtr<IULB_Location> edited(Location);
    if (!ExecuteLocationDialog(edited)) return;
    BeginRequest();
    Completed(LifeCycleManagerInstance()->UpdateLocations(true, ListOfOne(edited.Get()).Get(), Caller().Get(), nullptr),
              cmdEditLocation);
    LoadLocations({});
}

void TInventoryManagerFrame::DeleteLocation(IULB_Location* Location) {
    const std::string guid = GUIDOf(Location);
    int naming = 0;
    {
        // Counts references through either location field, so an item merely on its way here
        // blocks the deletion too. The scope releases the index before a message or question waits
        // for the user.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        naming = CountRecordsNaming(index.get(), guid,
                                    {{IID_IULB_InventoryItem, "LocationGUID_Now"},
                                     {IID_IULB_InventoryItem, "LocationGUID_Next"}});
    }
    // Checked before the question, so the user is not asked to confirm a deletion that will not be
    // sent.
    if (naming > 0) {
        ShowErrorMessage(
            sourcing::StillReferencedMessage("location", records::Text(Location, &IULB_Location::GetLocationName), naming),
            CommandErrorCaption(cmdDeleteLocation));
        return;
    }
    if (!ConfirmYesNo("Are you sure you want to delete this location?")) return;
    BeginRequest();
    Completed(LifeCycleManagerInstance()->DeleteLocations(true, WideString(guid), Caller().Get(), nullptr),
              cmdDeleteLocation);
    // With the deleted row gone, its saved GUID matches nothing, and FocusRowOrFirst falls back to
    // the first location, whose items are then loaded.
    LoadLocations({});
}

// Opening the editor still goes through OnEditing, so the check in CanRenameFocusedLocation
// applies here as well.
void TInventoryManagerFrame::MenuItem_RenameLocationClick(TObject*) { Grid_Locations->ShowEditor(); }

bool TInventoryManagerFrame::CanRenameFocusedLocation() {
    ComPtr<IULB_Location> location;
    GetSelectedLocation(location);
    // Uses the availability of cmdEditLocation, because the rename is sent as that command; no
    // focused location means no rename.
    return location && CommandManagerInstance()->IsCommandAvailable(cmdEditLocation, location.Get());
}

void TInventoryManagerFrame::RenameFocusedLocation(const std::string& Name) {
    ComPtr<IULB_Location> location;
    GetSelectedLocation(location);
    if (!location) return;
    // The name is set on a clone, so the record obtained from the manager keeps its old name if
    // the request fails.
    ComPtr<IULB_Location> edited = records::CloneRecord(location.Get());
    if (!edited) return;
    records::SetText(edited.Get(), &IULB_Location::SetLocationName, Name);
    BeginRequest();
    Completed(LifeCycleManagerInstance()->UpdateLocations(true, ListOfOne(edited.Get()).Get(), Caller().Get(), nullptr),
              cmdEditLocation);
    // Rebuilding the list also replaces the text typed into the cell: after a failed rename the
    // stored name shows again.
    LoadLocations({});
}

}  // namespace velmora
