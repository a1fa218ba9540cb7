// The write side of the "Sourcing" tab: the context commands on suppliers, supplier items and
// quotes, and the supplier items made from parts dragged from the host's part list.
//
// Every request is completed inside the call, and a command goes on only after its request
// succeeded: a request that fails, or that could not be sent, ends the command with the portal's
// message under the command's error caption. A quote's edit sends its update, then the new price
// breaks, then the delete of the old ones, so a failure on the way never loses the breaks the
// quote had. Deletes that would leave records naming a deleted supplier, supplier item or
// location are refused, counting those records; a supplier item nobody's source relationship
// names goes together with its price breaks and document links in one transaction. Whatever
// happened, the affected view is rebuilt from the snapshot.
#include "src/panel/sourcing/Frame_SourcingManager.h"

#include "platform/vcl/Forms.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostPartList.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Results.h"
#include "src/model/ULB_Transactions_Dialog.h"
#include "src/panel/sourcing/Form_EditQuote.h"
#include "src/panel/sourcing/Form_EditSupplier.h"
#include "src/panel/sourcing/RecordReferences.h"
#include "src/panel/sourcing/SourcingRules.h"

namespace velmora {

using records::GUIDOf;
using records::ItemsOf;
using records::ListOfOne;

namespace {

// The ids choose the branch in ExecuteCommand and are also passed to Completed and
// CommandErrorCaption, so an id decides the caption a failure appears under. Changing a value here
// has to go together with whoever fills in CommandId.
constexpr uint8_t cmdAddSupplier = 47;
constexpr uint8_t cmdRenameSupplier = 48;
constexpr uint8_t cmdDeleteSupplier = 49;
constexpr uint8_t cmdAddSupplierItem = 50;
constexpr uint8_t cmdEditSupplierItem = 51;
constexpr uint8_t cmdDeleteSupplierItem = 52;
constexpr uint8_t cmdAddQuote = 53;
constexpr uint8_t cmdEditQuote = 54;
constexpr uint8_t cmdDeleteQuote = 55;

// HostDrop writes these two texts into the supplier item records themselves, so changing one
// affects only items dropped afterwards; records already stored keep the old text.
constexpr const char* ProcurementOffTheShelf = "Off-the-shelf (OTS)";
constexpr const char* ItemKindPart = "Part";

// Requests take an interface list while the quote dialog and the queries work on a portal list.
// The records are passed on in their order without being cloned here, so fields set on them before
// the call are the ones sent. An empty portal list gives an empty list, not null.
ComPtr<IInterfaceList> ListOf(const ::TPortalList& Records) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    for (int i = 0; i < Records.Count(); ++i) {
        ComPtr<IPortalObject> record;
        Records.GetItem(i, record);
        list->Add(record.Get());
    }
    return list;
}

// The result is a string of its own and the BSTR stays with the caller, which is why HostDrop can
// free its three texts right after converting them.
std::string Wide(BSTR Text) { return WideString(Text).ToUtf8(); }

}  // namespace

// ---- Requests ----

void TSourcingManagerFrame::HandleNotification(IPortalNotification* Notification) {
    // An outcome that belongs to a request is stored in FOutcome and stops here; other
    // notifications go on to the base frame. Completed and the GUID checks in the commands read
    // what this line stored, so it must run before the base class handles the notification.
    if (TakeRequestOutcome(Notification, FOutcome)) return;
    TAbstractManagerFrame::HandleNotification(Notification);
}

// Call this before each send. FOutcome is shared by all requests of the frame, so without the
// reset a second request could be judged by the first one's result or pick up its GUIDs. It also
// wipes GUIDs still needed, so copy those out first, as AddQuote does.
void TSourcingManagerFrame::BeginRequest() { FOutcome = TRequestOutcome(); }

// The send is written as the first argument, so it has run, and its notification has filled
// FOutcome, before the body reads that field. The result tells a command whether it may go on to
// its next request.
bool TSourcingManagerFrame::Completed(bool Sent, uint8_t CommandId) { return ReportRequest(Sent, FOutcome, CommandId); }

// The base class sees the command first, then the id picks the handler. Except for adding a
// supplier, each command needs a target of a certain type: TargetAs gives an empty pointer for a
// target that does not fit, and the command then does nothing. The pointer made in the if
// condition keeps the target alive until its handler returns.
void TSourcingManagerFrame::ExecuteCommand(TDesignLibraryCommandDetails* Details) {
    TAbstractManagerFrame::ExecuteCommand(Details);
    if (!Details) return;
    switch (Details->CommandId) {
        case cmdAddSupplier: AddSupplier(); break;
        case cmdRenameSupplier:
            if (auto supplier = TargetAs<IULB_Supplier>(Details)) RenameSupplier(supplier.Get());
            break;
        case cmdDeleteSupplier:
            if (auto supplier = TargetAs<IULB_Supplier>(Details)) DeleteSupplier(supplier.Get());
            break;
        case cmdAddSupplierItem:
            if (auto workspace = TargetAs<IULB_Workspace>(Details)) AddSupplierItem(workspace.Get());
            break;
        case cmdEditSupplierItem:
            if (auto item = TargetAs<IULB_SupplierItem>(Details)) EditSupplierItem(item.Get());
            break;
        case cmdDeleteSupplierItem:
            if (auto item = TargetAs<IULB_SupplierItem>(Details)) DeleteSupplierItem(item.Get());
            break;
        case cmdAddQuote:
            if (auto item = TargetAs<IULB_SupplierItem>(Details)) AddQuote(item.Get());
            break;
        case cmdEditQuote:
            if (auto quote = TargetAs<IULB_Quote>(Details)) EditQuote(quote.Get());
            break;
        case cmdDeleteQuote:
            if (auto quote = TargetAs<IULB_Quote>(Details)) DeleteQuote(quote.Get());
            break;
        default: break;
    }
}

// ---- Suppliers ----

void TSourcingManagerFrame::AddSupplier() {
    // The new record exists only in memory until AddSuppliers sends it, so a cancelled dialog
    // returns with nothing to undo and no reload.
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_Supplier> supplier;
    manager->NewSupplier(supplier);
    if (!supplier || !ExecuteSupplierDialog(supplier)) return;
    BeginRequest();
    const bool ok = Completed(manager->AddSuppliers(true, ListOfOne(supplier.Get()).Get(), Caller().Get(), nullptr),
                              cmdAddSupplier);
    // The portal assigns the new supplier's GUID, so it can be taken only from the outcome. If the
    // request failed or brought back no GUID, the list is reloaded with an empty one.
    LoadSuppliers(ok && !FOutcome.GUIDs.empty() ? FOutcome.GUIDs.front() : std::string(), true);
}

void TSourcingManagerFrame::RenameSupplier(IULB_Supplier* Supplier) {
    // The dialog gets a counted reference of its own, while the raw pointer is kept to find the
    // supplier again by GUID after the reload.
    ComPtr<IULB_Supplier> edited(Supplier);
    if (!ExecuteSupplierDialog(edited)) return;
    BeginRequest();
    Completed(LifeCycleManagerInstance()->UpdateSuppliers(true, ListOfOne(edited.Get()).Get(), Caller().Get(), nullptr),
              cmdRenameSupplier);
    LoadSuppliers(GUIDOf(Supplier), false);
    // The supplier list is sorted by name, so a rename can move the row out of sight; scrolling to
    // the focused row brings it back into view. An empty grid has no focused row, hence the test.
    if (TdxTreeListNode* row = Grid_Suppliers->FocusedNode()) Grid_Suppliers->MakeNodeVisible(row);
}

void TSourcingManagerFrame::DeleteSupplier(IULB_Supplier* Supplier) {
    const std::string guid = GUIDOf(Supplier);
    int naming = 0;
    {
        // The block drops the index as soon as the count is taken, so it is not held while a
        // message, the question or the request runs.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        // Three record types can point at a supplier, and quotes and purchase orders do so through
        // VendorGUID instead of SupplierGUID. One quote naming the supplier is enough to make the
        // count positive and refuse the delete. A new record type that stores a supplier's GUID
        // has to be added to this list, or deleting the supplier would leave it pointing at
        // nothing.
        naming = CountRecordsNaming(index.get(), guid,
                                    {{IID_IULB_SupplierItem, "SupplierGUID"},
                                     {IID_IULB_Quote, "VendorGUID"},
                                     {IID_IULB_PurchaseOrder, "VendorGUID"}});
    }
    if (naming > 0) {
        ShowErrorMessage(sourcing::StillReferencedMessage("supplier", records::Text(Supplier, &IULB_Supplier::GetSupplierName),
                                                          naming),
                         CommandErrorCaption(cmdDeleteSupplier));
        return;
    }
    // The question comes after the reference check, so the user is never asked to confirm a delete
    // that would then be refused.
    if (!ConfirmYesNo("Are you sure you want to delete this supplier?")) return;
    BeginRequest();
    Completed(LifeCycleManagerInstance()->DeleteSuppliers(true, WideString(guid), Caller().Get(), nullptr),
              cmdDeleteSupplier);
    // No GUID is passed on, since the supplier that was selected may no longer exist.
    LoadSuppliers({}, false);
}

// ---- Supplier items ----

void TSourcingManagerFrame::AddSupplierItem(IULB_Workspace* Workspace) {
    // The supplier comes from the selection in the supplier grid, while the command's target
    // supplies only the workspace. Without a selected supplier the item would have no owner to
    // name, so nothing is created.
    ComPtr<IULB_Supplier> supplier;
    GetSelectedSupplier(supplier);
    if (!supplier) return;
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_SupplierItem> item;
    manager->NewSupplierItem(item);
    if (!item) return;
    records::SetText(item.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, GUIDOf(Workspace));
    // The GUID is copied before the dialog opens, so the item is filed under this supplier and the
    // reload at the end shows the same one, whatever is selected by then.
    const std::string supplierGUID = GUIDOf(supplier.Get());
    records::SetText(item.Get(), &IULB_SupplierItem::SetSupplierGUID, supplierGUID);
    if (!ExecuteSupplierItemDialog(item)) return;
    BeginRequest();
    Completed(manager->AddSupplierItems(true, ListOfOne(item.Get()).Get(), Caller().Get(), nullptr),
              cmdAddSupplierItem);
    LoadSupplierItems(supplierGUID, {});
}

void TSourcingManagerFrame::EditSupplierItem(IULB_SupplierItem* SupplierItem) {
    ComPtr<IULB_SupplierItem> edited(SupplierItem);
    if (!ExecuteSupplierItemDialog(edited)) return;
    BeginRequest();
    Completed(
        LifeCycleManagerInstance()->UpdateSupplierItems(true, ListOfOne(edited.Get()).Get(), Caller().Get(), nullptr),
        cmdEditSupplierItem);
    // The item grid shows the items of the selected supplier, so the reload follows the selection
    // and not the supplier named in the edited item. With nothing selected an empty GUID is
    // passed.
    ComPtr<IULB_Supplier> supplier;
    GetSelectedSupplier(supplier);
    LoadSupplierItems(supplier ? GUIDOf(supplier.Get()) : std::string(), {});
}

void TSourcingManagerFrame::DeleteSupplierItem(IULB_SupplierItem* SupplierItem) {
    int naming = 0;
    {
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        // A source relationship can name a supplier item in either of two fields, so the same
        // record type is searched twice. With only one of them checked, a delete could leave
        // relationships whose other field names a missing item.
        naming = CountRecordsNaming(index.get(), GUIDOf(SupplierItem),
                                    {{IID_IULB_SourceRelationship, "MItemGUID"},
                                     {IID_IULB_SourceRelationship, "VItemGUID"}});
    }
    if (naming > 0) {
        ShowErrorMessage(sourcing::StillReferencedMessage(
                             "supplier item", records::Text(SupplierItem, &IULB_SupplierItem::GetSupplierPartNo), naming),
                         CommandErrorCaption(cmdDeleteSupplierItem));
        return;
    }
    if (!ConfirmYesNo("Are you sure you want to delete this supplier item?")) return;
    // Its price breaks and document links go with it; the transaction shows its own failure.
    DeleteObjectWithDependents(SupplierItem);
    ComPtr<IULB_Supplier> supplier;
    GetSelectedSupplier(supplier);
    LoadSupplierItems(supplier ? GUIDOf(supplier.Get()) : std::string(), {});
}

// ---- Quotes ----

void TSourcingManagerFrame::AddQuote(IULB_SupplierItem* SupplierItem) {
    // A quote and its price breaks take two requests, because a break must carry the quote's GUID
    // and that is known only once the portal has added the quote.
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_Quote> quote;
    manager->NewQuote(quote);
    if (!quote) return;
    // The quote and its breaks take their workspace from the supplier item, so all of them end up
    // with the same owner.
    const std::string owner = records::Text(SupplierItem, &IULB_SupplierItem::GetOwnerWorkspaceGUID);
    records::SetText(quote.Get(), &IULB_Quote::SetVendorGUID, records::Text(SupplierItem, &IULB_SupplierItem::GetSupplierGUID));
    records::SetText(quote.Get(), &IULB_Quote::SetOwnerWorkspaceGUID, owner);
    ::TPortalList items;
    if (!ExecuteQuoteDialog(quote, items)) return;
    BeginRequest();
    // The breaks are sent only if the quote was added and its GUID came back; without that GUID
    // they would have no quote to belong to. With three breaks entered, the command sends one
    // quote and then one list of three.
    if (Completed(manager->AddQuotes(true, ListOfOne(quote.Get()).Get(), Caller().Get(), nullptr), cmdAddQuote) &&
        !FOutcome.GUIDs.empty()) {
        // The breaks name the quote by the GUID the portal gave it.
        const std::string quoteGUID = FOutcome.GUIDs.front();
        // The loop changes the records held by items, and ListOf then sends those same records.
        // All three links have to be set before the second request.
        for (const ComPtr<IULB_QuoteItem>& item : ItemsOf<IULB_QuoteItem>(items)) {
            records::SetText(item.Get(), &IULB_QuoteItem::SetQuoteGUID, quoteGUID);
            records::SetText(item.Get(), &IULB_QuoteItem::SetSupplierItemGUID, GUIDOf(SupplierItem));
            records::SetText(item.Get(), &IULB_QuoteItem::SetOwnerWorkspaceGUID, owner);
        }
        // This clears the GUIDs of the first request, which is why quoteGUID was copied before the
        // loop.
        BeginRequest();
        Completed(manager->AddQuoteItems(true, ListOf(items).Get(), Caller().Get(), nullptr), cmdAddQuote);
    }
    ComPtr<IULB_SupplierItem> selected;
    GetSelectedSupplierItem(selected);
    if (selected) LoadPricing(GUIDOf(selected.Get()));
}

void TSourcingManagerFrame::EditQuote(IULB_Quote* Quote) {
    // The price breaks written below name the supplier item selected in the grid, so without a
    // selection there is nothing to attach them to and the dialog does not open.
    ComPtr<IULB_SupplierItem> selected;
    GetSelectedSupplierItem(selected);
    if (!selected) return;
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ::TPortalList items;
    // The old GUIDs are noted before the dialog opens, because the dialog is given the same items
    // list to change. Afterwards the list describes the wanted breaks and can no longer tell which
    // ones were stored before.
    std::vector<std::string> oldGUIDs;
    {
        const TLifeCycleIndexPtr index = manager->Index();
        GetQuoteItemsOfQuote(index.get(), WideString(GUIDOf(Quote)), &items);
    }
    for (const ComPtr<IULB_QuoteItem>& item : ItemsOf<IULB_QuoteItem>(items)) oldGUIDs.push_back(GUIDOf(item.Get()));
    ComPtr<IULB_Quote> edited(Quote);
    if (!ExecuteQuoteDialog(edited, items)) return;
    const std::string quoteGUID = GUIDOf(edited.Get());
    const std::string owner = records::Text(edited.Get(), &IULB_Quote::GetOwnerWorkspaceGUID);
    // Edited breaks are not updated one by one: whatever the dialog leaves in the list is added
    // again as a full set. If the quote had breaks A and B and the dialog leaves three, the
    // requests are one update, one add of three records and one delete naming A and B.
    for (const ComPtr<IULB_QuoteItem>& item : ItemsOf<IULB_QuoteItem>(items)) {
        records::SetText(item.Get(), &IULB_QuoteItem::SetQuoteGUID, quoteGUID);
        records::SetText(item.Get(), &IULB_QuoteItem::SetSupplierItemGUID, GUIDOf(selected.Get()));
        records::SetText(item.Get(), &IULB_QuoteItem::SetOwnerWorkspaceGUID, owner);
    }
    // Update, add the new breaks, then let the old ones go: each step only after the last one
    // succeeded, so the quote never stands without its breaks.
    BeginRequest();
    if (Completed(manager->UpdateQuotes(true, ListOfOne(edited.Get()).Get(), Caller().Get(), nullptr), cmdEditQuote)) {
        BeginRequest();
        // A quote that had no breaks before stops after the add, since there are no old GUIDs to
        // delete.
        if (Completed(manager->AddQuoteItems(true, ListOf(items).Get(), Caller().Get(), nullptr), cmdEditQuote) &&
            !oldGUIDs.empty()) {
            BeginRequest();
            Completed(manager->DeleteQuoteItems(true, WideString(JoinGUIDs(oldGUIDs)), Caller().Get(), nullptr),
                      cmdEditQuote);
        }
    }
    LoadPricing(GUIDOf(selected.Get()));
}

void TSourcingManagerFrame::DeleteQuote(IULB_Quote* Quote) {
    if (!ConfirmYesNo("Are you sure you want to delete this quote?")) return;
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ::TPortalList items;
    {
        // The breaks have to be looked up from the index because the quote's delete request names
        // only the quote itself.
        const TLifeCycleIndexPtr index = manager->Index();
        GetQuoteItemsOfQuote(index.get(), WideString(GUIDOf(Quote)), &items);
    }
    std::vector<std::string> guids;
    for (const ComPtr<IULB_QuoteItem>& item : ItemsOf<IULB_QuoteItem>(items)) guids.push_back(GUIDOf(item.Get()));
    // The breaks, then the quote, each sent whatever the other met: the user asked for the quote
    // to go, and each failure is shown on its own. A quote without breaks still sends their
    // delete with no GUID; the portal's refusal of a delete of nothing is no failure to show.
    BeginRequest();
    const bool sent =
        manager->DeleteQuoteItems(true, WideString(JoinGUIDs(guids)), Caller().Get(), nullptr);
    // The result is looked at only when there were breaks to delete. The BeginRequest that follows
    // clears the outcome in either case, so the quote's own delete is judged by its own answer.
    if (!guids.empty()) Completed(sent, cmdDeleteQuote);
    BeginRequest();
    Completed(manager->DeleteQuotes(true, WideString(GUIDOf(Quote)), Caller().Get(), nullptr), cmdDeleteQuote);
    ComPtr<IULB_SupplierItem> selected;
    GetSelectedSupplierItem(selected);
    if (selected) LoadPricing(GUIDOf(selected.Get()));
}

// ---- Parts dragged from the host ----

ComPtr<IHostPartList> TSourcingManagerFrame::PartListOf(IUnknown* Object) {
    // An empty pointer means that there was no object or that it carries no part list, and both
    // drag handlers treat the two alike by doing nothing. On success QueryInterface hands over a
    // reference, which the ComPtr releases.
    ComPtr<IHostPartList> list;
    if (Object) Object->QueryInterface(IID_IHostPartList, reinterpret_cast<void**>(list.Put()));
    return list;
}

void TSourcingManagerFrame::HostDrop(IUnknown* Data) {
    // The drop needs both a part list and a selected supplier, as every new item names that
    // supplier.
    ComPtr<IHostPartList> parts = PartListOf(Data);
    ComPtr<IULB_Supplier> supplier;
    GetSelectedSupplier(supplier);
    if (!parts || !supplier) return;
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    const std::string supplierGUID = GUIDOf(supplier.Get());
    int32_t count = 0;
    // A failed count is treated as zero: the loop is skipped, no request is sent and the view is
    // just reloaded.
    if (FAILED(parts->GetCount(&count))) count = 0;
    // This local shares its name with the records namespace. The records::SetText calls below
    // still compile, because a name in front of :: is looked up only among namespaces, types and
    // templates.
    ComPtr<IInterfaceList> records = NewInterfaceList();
    for (int32_t i = 0; i < count; ++i) {
        BSTR number = nullptr, rohs = nullptr, description = nullptr;
        // A part that cannot be read is skipped and the rest of the drop goes on. After a
        // successful call the three texts belong to this function; SysFreeString accepts null, so
        // a text the host left out needs no test.
        if (FAILED(parts->GetPart(i, &number, &rohs, &description))) continue;
        const std::string partNo = Wide(number), rohsText = Wide(rohs), text = Wide(description);
        SysFreeString(number);
        SysFreeString(rohs);
        SysFreeString(description);
        // A part without a number makes no supplier item anybody could find again.
        if (partNo.empty()) continue;
        ComPtr<IULB_SupplierItem> item;
        manager->NewSupplierItem(item);
        if (!item) continue;
        records::SetText(item.Get(), &IULB_SupplierItem::SetOwnerWorkspaceGUID, FWorkspaceGUID);
        records::SetText(item.Get(), &IULB_SupplierItem::SetSupplierGUID, supplierGUID);
        // The host gives one number per part, so it fills both the part id and the part number of
        // the supplier item.
        records::SetText(item.Get(), &IULB_SupplierItem::SetSupplierPartID, partNo);
        records::SetText(item.Get(), &IULB_SupplierItem::SetSupplierPartNo, partNo);
        records::SetText(item.Get(), &IULB_SupplierItem::SetDescription, text);
        item->SetROHS(IsRoHSText(rohsText) ? 1 : 0);
        records::SetText(item.Get(), &IULB_SupplierItem::SetProcurementKind, ProcurementOffTheShelf);
        records::SetText(item.Get(), &IULB_SupplierItem::SetItemKind, ItemKindPart);
        item->SetUnitsPerItem(1);
        records->Add(item.Get());
    }
    // The whole drop goes out as one request. Five parts of which one has no number give a list of
    // four; if no part qualifies, nothing is sent and no error is shown.
    if (records->GetCount() > 0) {
        BeginRequest();
        Completed(manager->AddSupplierItems(true, records.Get(), Caller().Get(), nullptr), cmdAddSupplierItem);
    }
    LoadSupplierItems(supplierGUID, {});
}

void TSourcingManagerFrame::HostDragOver(IUnknown* Feedback) {
    // The host's feedback object also answers for the part list being dragged, so the test for a
    // usable drop matches the one in HostDrop. Returning early leaves the host's cursor as it is.
    ComPtr<IHostPartList> parts = PartListOf(Feedback);
    ComPtr<IULB_Supplier> supplier;
    GetSelectedSupplier(supplier);
    if (!parts || !supplier || !Grid_SupplierItems->HandleAllocated()) return;
    // GetCursorPos answers in screen coordinates, so the point is converted before it is compared
    // with the grid's client rectangle. The handle test above comes first because the conversion
    // needs an existing window.
    POINT cursor{};
    GetCursorPos(&cursor);
    const POINT at = Grid_SupplierItems->ScreenToClient(cursor);
    const RECT client = Grid_SupplierItems->ClientRect();
    // The right and bottom edges lie outside, as is usual for a RECT: in a client area 400 wide, x
    // = 399 is inside and x = 400 is not.
    if (at.x < client.left || at.x >= client.right || at.y < client.top || at.y >= client.bottom) return;
    // The feedback object's slot 8 sets the cursor; the host names no interface for it.
    auto* feedback = reinterpret_cast<IHostDragFeedback*>(Feedback);
    int32_t count = 0;
    if (FAILED(parts->GetCount(&count))) count = 0;
    // Counts of 0 and 1, and a failed count, show the single copy cursor; from 2 parts on the
    // multiple one is shown.
    feedback->SetDragCursor(Screen()->Cursors(count < 2 ? crdxTreeListDragCopy : crdxTreeListMultiDragCopy));
}

}  // namespace velmora
