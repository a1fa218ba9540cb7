/*
 * Works out which context-menu commands a record offers and keeps them in menu order.
 * BuildCommandList asks the target for one record interface after another, checks sign-in and
 * ownership through the lifecycle manager, and passes bare command ids to a TCommandBuilder, which
 * wraps them with the target and inserts them into the caller's list. The list places an item by
 * the group and order that its id has in Table, so the rules below can add ids in any convenient
 * order. IsCommandAvailable runs the same rules on a throwaway list, which keeps menus and single
 * checks in agreement.
 */
#include "src/model/CommandManager.h"

#include "platform/rtl/SysUtils.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/Rt_ManualManager_PRT.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Numbering.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

#include <algorithm>
#include <utility>
#include <iterator>

namespace velmora {

namespace {

// A row's position is its id, and the rules below use those positions as plain numbers. Putting a
// row in the middle therefore shifts the ids after it, here and in the header's command sets. Rows
// that share a group and an order, such as 13, 14 and 15, are alternatives for one menu place:
// they show the same caption but differ in the error caption. A row left out at the end would
// still compile, with null captions.
const TCommandDetails Table[CommandCount] = {
    {"Add Item...", "Error Adding BOM Item", "BOMItem", 1},
    {"Edit Item...", "Error Editing BOM Item", "BOMItem", 2},
    {"Delete Item...", "Error Deleting BOM Item", "BOMItem", 3},
    {"Add Subcategory...", "Error Adding Category", "Category", 1},
    {"Add Top Level Category...", "Error Adding Category", "Category_TopLevel", 1},
    {"Edit Category...", "Error Editing Category", "Category", 2},
    {"Move Category...", "Error Moving Category", "Category", 3},
    {"Delete Category...", "Error Deleting Category", "Category", 4},
    {"Create Design Item...", "Error Creating Design Item", "DItem", 1},
    {"Delete Design Item...", "Error Deleting Design Item", "DItem", 2},
    {"Add Supporting Document...", "Error Adding Supporting Document", "DItemDocument", 1},
    {"Edit Supporting Document...", "Error Editing Supporting Document", "DItemDocument", 2},
    {"Delete Supporting Document...", "Error Deleting Supporting Document", "DItemDocument", 3},
    {"Properties...", "Error Editing D-Item", "DItemRevision", 1},
    {"Properties...", "Error Editing D-Item Revision", "DItemRevision", 1},
    {"Properties...", "Error Viewing D-Item Revision", "DItemRevision", 1},
    {"Place Revision", "Error Placing D-Item Revision", "DItemRevision", 2},
    {"Release New Revision...", "Error Releasing D-Item Revision", "DItemRevision", 3},
    {"Download Source Tree...", "Error Downloading Source Tree", "DItemRevision", 4},
    {"Add Parameter...", "Error Adding Parameter", "DItemRevision_Parameter", 1},
    {"Edit Parameter...", "Error Editing Parameter", "DItemRevision_Parameter", 2},
    {"Delete Parameter...", "Error Deleting Parameter", "DItemRevision_Parameter", 3},
    {"Create Document...", "Error Creating Document", "Document", 1},
    {"Add Subfolder...", "Error Adding Folder", "DocumentFolder", 1},
    {"Add Top Level Folder...", "Error Adding Folder", "DocumentFolder_TopLevel", 1},
    {"Rename Folder...", "Error Renaming Folder", "DocumentFolder", 2},
    {"Move Folder...", "Error Moving Folder", "DocumentFolder", 3},
    {"Delete Folder...", "Error Deleting Folder", "DocumentFolder", 4},
    {"Properties...", "Error Editing Document Revision", "DocumentRevision", 1},
    {"Properties...", "Error Viewing Document Revision", "DocumentRevision", 1},
    {"Release New Revision...", "Error Releasing Document", "DocumentRevision", 2},
    {"Move Working Revision...", "Error Moving Document Revision", "DocumentRevision", 3},
    {"Download File...", "Error Downloading File", "DocumentRevision_Download", 2},
    {"Upload Local File To Working Revision...", "Error Uploading File", "DocumentRevision_Download", 1},
    {"Copy File To Working Revision", "Error Copying Document Revision", "DocumentRevision_Download", 1},
    {"All Downloads...", "Error Viewing All Downloads", "DocumentRevision_Download", 3},
    {"Lock", "Error Locking Document Revision", "DocumentRevision_Locking", 1},
    {"Unlock", "Error Unlocking Document Revision", "DocumentRevision_Locking", 2},
    {"Add Inventory Item...", "Error Adding Inventory Item", "InventoryItem", 1},
    {"Edit Inventory Item...", "Error Editing Inventory Item", "InventoryItem", 2},
    {"Delete Inventory Item...", "Error Deleting Inventory Item", "InventoryItem", 3},
    {"Add Location...", "Error Adding Location", "Location", 1},
    {"Edit Location...", "Error Editing Location", "Location", 2},
    {"Delete Location...", "Error Deleting Location", "Location", 3},
    {"Add Source Relationship...", "Error Adding Source Relationship", "SourceRelationship", 1},
    {"Edit Source Relationship...", "Error Editing Source Relationship", "SourceRelationship", 2},
    {"Delete Source Relationship...", "Error Deleting Source Relationship", "SourceRelationship", 3},
    {"Add Supplier...", "Error Adding Supplier", "Supplier", 1},
    {"Rename Supplier...", "Error Renaming Supplier", "Supplier", 2},
    {"Delete Supplier...", "Error Deleting Supplier", "Supplier", 3},
    {"Add Supplier Item...", "Error Adding Supplier Item", "SupplierItem", 1},
    {"Edit Supplier Item...", "Error Editing Supplier Item", "SupplierItem", 2},
    {"Delete Supplier Item...", "Error Deleting Supplier Item", "SupplierItem", 3},
    {"Add Quote...", "Error Adding Quote", "Quote", 1},
    {"Edit Quote...", "Error Editing Quote", "Quote", 2},
    {"Delete Quote...", "Error Deleting Quote", "Quote", 3},
    {"Add Workspace...", "Error Adding Workspace", "Workspace", 1},
    {"Edit Workspace...", "Error Editing Workspace", "Workspace", 2},
    {"Delete Workspace...", "Error Deleting Workspace", "Workspace", 3},
};

// A plain pointer: no static destructor frees the manager behind the unload list's back.
TCommandManager*& Instance() {
    // Returned by reference so that FreeCommandManager can empty the same variable that
    // CommandManagerInstance fills.
    static TCommandManager* instance = nullptr;
    return instance;
}

TUnitStartupRegistrar FreeOnUnload(TStartupStep::CommandModel, "CommandManager", nullptr, &FreeCommandManager);

// The commands the command rules add for one record.
class TCommandBuilder {
public:
    // The builder keeps references and a bare target pointer, so it must stay within the call that
    // owns the list and the record. The commands it makes outlive it, because they hold the target
    // in their own ComPtr.
    TCommandBuilder(TCommandManager& Manager, TDesignLibraryCommandList& List, IUnknown* Target)
        : FManager(Manager), FList(List), FTarget(Target) {}

    // A command added with Enabled false is still in the list, so the menu can show it greyed, but
    // IsCommandEnabled does not count it.
    void Add(uint8_t CommandId, bool Enabled = true) {
        FList.Insert(std::make_unique<TDesignLibraryCommandDetails>(Enabled, CommandId, FTarget));
    }
    // The new command is enabled whatever the old one was, and nothing is added when Old is not in
    // the list. Old must therefore have been added before this is called.
    void Replace(uint8_t Old, uint8_t New) {
        FList.Replace(Old, std::make_unique<TDesignLibraryCommandDetails>(true, New, FTarget));
    }
    // Signed in and allowed to change the records of the workspace.
    bool Allowed(const std::string& OwnerWorkspaceGUID) {
        // The sign-in test comes first, so a signed-out user costs no workspace lookup.
        return FManager.IsSignedIn() && FManager.CanModifyWorkspaceGUID(OwnerWorkspaceGUID);
    }
    // Works for record interfaces that have GetOwnerWorkspaceGUID. Locations and suppliers are
    // checked in BuildCommandList by their owner's GUID instead.
    template <class I>
    bool AllowedFor(I* Record) {
        return Allowed(records::Text(Record, &I::GetOwnerWorkspaceGUID));
    }
    void AddAll(std::initializer_list<uint8_t> Ids) {
        for (uint8_t id : Ids) Add(id);
    }

private:
    TCommandManager& FManager;
    TDesignLibraryCommandList& FList;
    IUnknown* FTarget;
};

// Used for records that hang from a design item revision: they can be changed while that revision
// is the working one. The local index variable holds the index while its bare pointer is in use.
bool NamesWorkingRevision(const std::string& RevisionGUID) {
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    return IsWorkingRevision(index.get(), WideString(RevisionGUID));
}

// Starts from what any user gets (view properties 15, place 16, download source tree 18) and
// widens it by rights and state. A user without rights stops there. On a working revision 15
// becomes 14 and the editing commands join; on another one 15 becomes 13, and release (17) is
// added if the revision is effective.
void AddDItemRevisionCommands(TCommandBuilder& Build, IULB_DItemRevision* Revision) {
    Build.AddAll({15, 16, 18});
    if (!Build.AllowedFor(Revision)) return;
    const WideString guid(records::GUIDOf(Revision));
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    if (IsWorkingRevision(index.get(), guid)) {
        // 13, 14 and 15 have the same group and order, so the swap leaves the group sorted.
        Build.Replace(15, 14);
        Build.AddAll({19, 20, 21, 17, 10, 0, 44});
    } else {
        Build.Replace(15, 13);
        if (IsEffectiveRevision(index.get(), guid)) Build.Add(17);
    }
}

// Viewing (29) and the list of downloads (35) go to everyone, and the download itself needs a
// sign-in. The rest needs rights on the workspace and then depends on whether this is the working
// revision and who holds the lock.
void AddDocumentRevisionCommands(TCommandManager& Manager, TCommandBuilder& Build, TDesignLibraryCommandList& List,
                                 IULB_DocumentRevision* Revision) {
    Build.Add(29);
    if (Manager.IsSignedIn()) {
        WideString name;
        DocumentRevisionLocalFileName(Revision, name);
        // Built by hand because Add gives no access to the command it makes, and this one shows
        // the file name. For a file called plan.pdf the caption becomes "Download plan.pdf...".
        // Its place in the menu still follows from id 32, not from the caption.
        auto download = std::make_unique<TDesignLibraryCommandDetails>(true, 32, Revision);
        download->SetCaption("Download " + name.ToUtf8() + "...");
        List.Insert(std::move(download));
    }
    Build.Add(35);
    if (!Build.AllowedFor(Revision)) return;

    TDocumentManager* documents = GetDocumentManager();
    // Decided from the revision id's text, not through the index as for design item revisions.
    const bool working = IsWorkingRevisionId(records::Text(Revision, &IULB_DocumentRevision::GetRevisionId));
    uint8_t state = lsUnlocked;
    if (working) {
        state = documents->GetRevisionLockState(records::GUIDOf(Revision));
    } else {
        // A revision that is not the working one is judged by the lock on the revision
        // GetFirstDocumentRevision returns for the same document. If there is none, the state
        // stays lsUnlocked and command 34 is added disabled.
        ComPtr<IULB_DocumentRevision> first;
        documents->GetFirstDocumentRevision(records::Text(Revision, &IULB_DocumentRevision::GetDocumentGUID), first);
        if (first) state = documents->GetRevisionLockState(records::GUIDOf(first.Get()));
    }
    const bool mine = state == lsLockedByMe;
    if (working) {
        // Properties open for editing (28) when the user holds the lock, otherwise for viewing
        // (29). The remaining commands are added either way and merely greyed. If someone else
        // holds the lock, mine is false and the state is not lsUnlocked, so 30, 31, 33, 36 and 37
        // are all disabled; if nobody does, 36 alone of these is enabled.
        if (mine) Build.Replace(29, 28);
        Build.Add(30, mine);
        Build.Add(31, mine);
        Build.Add(33, mine);
        Build.Add(36, state == lsUnlocked);
        Build.Add(37, mine);
    } else {
        Build.Add(34, mine);
    }
}

}  // namespace

const TCommandDetails (&CommandTable())[CommandCount] { return Table; }

const TCommandDetails* CommandDetails(uint8_t CommandId) {
    // The id is unsigned, so one comparison covers the range: 58 gives the last row and 59 gives
    // nil.
    return CommandId < CommandCount ? &Table[CommandId] : nullptr;
}

std::string CommandErrorCaption(uint8_t CommandId) {
    const TCommandDetails* details = CommandDetails(CommandId);
    // A null caption is tested too, since a std::string must not be made from a null pointer.
    return details && details->ErrorCaption ? details->ErrorCaption : std::string();
}

// ---- one command

TDesignLibraryCommandDetails::TDesignLibraryCommandDetails(bool AEnabled, uint8_t ACommandId, IUnknown* ATarget)
    : Enabled(AEnabled), CommandId(ACommandId), Target(ATarget) {
    // An id outside the table leaves the caption empty; such a command still goes into a list,
    // with an empty group and order 0.
    if (const TCommandDetails* row = CommandDetails(CommandId)) Caption = row->Caption;
}

std::string TDesignLibraryCommandDetails::GetGroup() const {
    const TCommandDetails* row = CommandDetails(CommandId);
    return row ? row->Group : std::string();
}

int32_t TDesignLibraryCommandDetails::GetOrder() const {
    const TCommandDetails* row = CommandDetails(CommandId);
    return row ? row->Order : 0;
}

// ---- the list of one menu

namespace {

// Hands out the table's own text instead of a new string as GetGroup does, because Insert needs it
// for each item.
const char* GroupOf(uint8_t CommandId) {
    const TCommandDetails* row = CommandDetails(CommandId);
    return row ? row->Group : "";
}

int32_t OrderOf(uint8_t CommandId) {
    const TCommandDetails* row = CommandDetails(CommandId);
    return row ? row->Order : 0;
}

}  // namespace

void TDesignLibraryCommandList::Insert(TCommandDetailsPtr Details) {
    if (!Details) return;
    // Group and order are read before Details is moved into a run, after which it is nil.
    const char* group = GroupOf(Details->CommandId);
    const int32_t order = OrderOf(Details->CommandId);
    // FFlat holds bare pointers in list order, so a change to the runs must mark it stale.
    FFlatValid = false;
    ++FCount;
    for (TRun& run : FRuns) {
        // A run emptied by Extract stays in FRuns but is passed over here, so the next item of
        // that group opens a new run at the end instead of returning to the old place.
        if (run.Items.empty() || !SameText(run.Group, group)) continue;
        // Before the first of the group with a greater order: the run is ordered, so a search.
        auto place = std::upper_bound(run.Items.begin(), run.Items.end(), order,
                                      [](int32_t o, const TCommandDetailsPtr& item) { return o < OrderOf(item->CommandId); });
        // With orders 1, 2 and 4 in the run and a new 2, the search stops at the 4 and the new
        // item lands after the old 2. This relies on the run being sorted already.
        run.Items.insert(place, std::move(Details));
        return;
    }
    // The run is pushed empty and filled afterwards, because a braced list would have to copy the
    // unique_ptr.
    FRuns.push_back(TRun{group, {}});
    FRuns.back().Items.push_back(std::move(Details));
}

// One enabled item is enough, even if other records in the same list have the command disabled.
bool TDesignLibraryCommandList::IsCommandEnabled(uint8_t CommandId) const {
    for (const TRun& run : FRuns)
        for (const auto& item : run.Items)
            if (item->CommandId == CommandId && item->Enabled) return true;
    return false;
}

// Walks the runs and subtracts their sizes. With runs of 3 and 2 items, index 4 leaves 1 after the
// first run, which is place 1 of the second. An empty run subtracts nothing and is passed over.
bool TDesignLibraryCommandList::Locate(int Index, size_t& Run, size_t& Place) const {
    if (Index < 0 || Index >= FCount) return false;
    size_t rest = size_t(Index);
    for (Run = 0; Run < FRuns.size(); ++Run) {
        if (rest < FRuns[Run].Items.size()) {
            Place = rest;
            return true;
        }
        rest -= FRuns[Run].Items.size();
    }
    return false;
}

// The list keeps ownership of the item returned. The flat index is rebuilt on the first call after
// a change, so reading a whole menu costs one pass over the runs plus direct lookups.
TDesignLibraryCommandDetails* TDesignLibraryCommandList::GetItem(int Index) const {
    if (Index < 0 || Index >= FCount) return nullptr;
    if (!FFlatValid) {
        FFlat.clear();
        FFlat.reserve(size_t(FCount));
        for (const TRun& run : FRuns)
            for (const auto& item : run.Items) FFlat.push_back(item.get());
        FFlatValid = true;
    }
    return FFlat[size_t(Index)];
}

// Uses Locate rather than the flat index, so taking many items out one after another does not
// rebuild that index each time.
TCommandDetailsPtr TDesignLibraryCommandList::Extract(int Index) {
    size_t run = 0, place = 0;
    if (!Locate(Index, run, place)) return nullptr;
    std::vector<TCommandDetailsPtr>& items = FRuns[run].Items;
    TCommandDetailsPtr item = std::move(items[place]);
    items.erase(items.begin() + ptrdiff_t(place));
    --FCount;
    FFlatValid = false;
    return item;
}

void TDesignLibraryCommandList::Replace(uint8_t CommandId, TCommandDetailsPtr Details) {
    // The one object takes one place: that of the first of the items it replaces.
    bool found = false;
    size_t firstRun = 0, firstPlace = 0;
    for (size_t r = 0; r < FRuns.size(); ++r) {
        std::vector<TCommandDetailsPtr>& items = FRuns[r].Items;
        // Goes backwards so that an erase does not shift the places still to be looked at. The
        // last hit in a run is thus its lowest place: for ids 15, 16, 15 the hits are 2 and then
        // 0, and firstPlace ends as 0.
        for (size_t i = items.size(); i-- > 0;) {
            if (items[i]->CommandId != CommandId) continue;
            items.erase(items.begin() + ptrdiff_t(i));
            --FCount;
            if (!found || r < firstRun || (r == firstRun && i < firstPlace)) {
                firstRun = r;
                firstPlace = i;
            }
            found = true;
        }
    }
    if (!found) return;
    FFlatValid = false;
    // Nil Details makes this a plain removal of the command.
    if (!Details) return;
    std::vector<TCommandDetailsPtr>& items = FRuns[firstRun].Items;
    // Details goes in without a look at its own group or order. It must share both with the
    // command it replaces, or the run is no longer sorted and the search in Insert goes wrong.
    items.insert(items.begin() + ptrdiff_t(firstPlace), std::move(Details));
    ++FCount;
}

// ---- the manager

bool TCommandManager::IsSignedIn() { return LifeCycleManagerInstance()->IsSignedIn() != 0; }

// Does not test the sign-in itself; the rules in BuildCommandList do that before they call it. The
// GUIDs are compared exactly, including letter case, and equal ones save the two contact lookups.
bool TCommandManager::CanModifyRecordOwnedBy(const std::string& OwnerGUID) {
    const std::string user = LifeCycleManagerInstance()->GetCurrentUserGUID();
    if (WideStringsEqual(OwnerGUID, user)) return true;
    ComPtr<IPRT_Contact> owner, me;
    TManualManager_PRT* people = GetManualManager_PRT();
    people->GetContact(WideString(OwnerGUID), owner);
    people->GetContact(WideString(user), me);
    // An owner or user whose contact is not found counts as no right.
    if (!owner || !me) return false;
    return WideStringsEqual(records::Text(owner.Get(), &IPRT_Contact::GetAccountGUID),
                            records::Text(me.Get(), &IPRT_Contact::GetAccountGUID));
}

bool TCommandManager::CanModifyWorkspace(IULB_Workspace* Workspace) {
    return Workspace && CanModifyRecordOwnedBy(records::Text(Workspace, &IULB_Workspace::GetOwnedByGUID));
}

bool TCommandManager::CanModifyWorkspaceGUID(const std::string& WorkspaceGUID) {
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    // Without a cache index, or with a workspace the index does not hold, the answer is no, so its
    // records offer no editing commands.
    return index && CanModifyWorkspace(index->Find<IULB_Workspace>(WideString(WorkspaceGUID)));
}

void TCommandManager::AddGlobalCommands(TDesignLibraryCommandList* List) {
    if (!List || !IsSignedIn()) return;
    // The three commands belong to three groups, so in an empty list they appear in the order
    // given here: workspace, supplier, location.
    for (uint8_t id : {56, 47, 41}) List->Insert(std::make_unique<TDesignLibraryCommandDetails>(true, id, nullptr));
}

// Answers for commands tied to a record. The global ones (41, 47 and 56) are not among the rules
// of BuildCommandList, so they give false here, as does a nil target.
bool TCommandManager::IsCommandAvailable(uint8_t CommandId, IUnknown* Target) {
    TDesignLibraryCommandList list;
    BuildCommandList(&list, Target);
    return list.IsCommandEnabled(CommandId);
}

void TCommandManager::BuildCommandList(TDesignLibraryCommandList* List, IUnknown* Target) {
    if (!List || !Target) return;
    ComPtr<IUnknown> target(Target);
    TCommandBuilder build(*this, *List, Target);
    // The first interface the target answers to decides, and later branches are not tried. A new
    // record kind that also supports an earlier interface must be placed before it.
    if (auto workspace = target.As<IULB_Workspace>()) {
        // The target is itself the workspace, so its owner is read directly without the index.
        // Besides editing and deleting it (57, 58), this offers what is created at its top level:
        // category, folder, inventory item and supplier item.
        if (IsSignedIn() && CanModifyWorkspace(workspace.Get())) build.AddAll({4, 24, 57, 58, 38, 50});
    } else if (auto folder = target.As<IULB_DocumentFolder>()) {
        if (build.AllowedFor(folder.Get())) build.AddAll({23, 25, 26, 27, 22});
    } else if (auto document = target.As<IULB_DocumentRevision>()) {
        AddDocumentRevisionCommands(*this, build, *List, document.Get());
    } else if (auto category = target.As<IULB_Category>()) {
        if (build.AllowedFor(category.Get())) build.AddAll({3, 5, 6, 7, 8});
    } else if (auto item = target.As<IULB_DItem>()) {
        if (build.AllowedFor(item.Get())) build.Add(9);
    } else if (auto revision = target.As<IULB_DItemRevision>()) {
        AddDItemRevisionCommands(build, revision.Get());
    } else if (auto link = target.As<IULB_DItemDocument>()) {
        if (build.AllowedFor(link.Get()) &&
            NamesWorkingRevision(records::Text(link.Get(), &IULB_DItemDocument::GetDItemRevisionGUID)))
            build.AddAll({11, 12});
    } else if (auto bom = target.As<IULB_BomItem>()) {
        // Rights on the workspace are not enough for a BOM item: the revision named by its parent
        // GUID must also be the working one. Supporting documents and source relationships follow
        // the same rule.
        if (build.AllowedFor(bom.Get()) && NamesWorkingRevision(records::Text(bom.Get(), &IULB_BomItem::GetParentItemGUID)))
            build.AddAll({1, 2});
    } else if (auto relationship = target.As<IULB_SourceRelationship>()) {
        if (build.AllowedFor(relationship.Get()) &&
            NamesWorkingRevision(records::Text(relationship.Get(), &IULB_SourceRelationship::GetDItemRevisionGUID)))
            build.AddAll({45, 46});
    } else if (auto location = target.As<IULB_Location>()) {
        // Locations, like suppliers below, are judged by the person who owns them and not by a
        // workspace, hence the separate sign-in test.
        if (IsSignedIn() && CanModifyRecordOwnedBy(records::Text(location.Get(), &IULB_Location::GetOwnedByGUID)))
            build.AddAll({42, 43});
    } else if (auto inventory = target.As<IULB_InventoryItem>()) {
        if (build.AllowedFor(inventory.Get())) build.AddAll({39, 40});
    } else if (auto supplier = target.As<IULB_Supplier>()) {
        if (IsSignedIn() && CanModifyRecordOwnedBy(records::Text(supplier.Get(), &IULB_Supplier::GetOwnedByGUID)))
            build.AddAll({48, 49});
    } else if (auto supplierItem = target.As<IULB_SupplierItem>()) {
        // 53 adds a quote, which is created from its supplier item; the other two edit and delete
        // the item itself.
        if (build.AllowedFor(supplierItem.Get())) build.AddAll({51, 52, 53});
    } else if (auto quote = target.As<IULB_Quote>()) {
        if (build.AllowedFor(quote.Get())) build.AddAll({54, 55});
    }
}

TCommandManager* CommandManagerInstance() {
    if (!Instance()) Instance() = new TCommandManager();
    return Instance();
}

// The pointer is emptied before the delete, so a second call deletes nil, which does nothing.
void FreeCommandManager() { delete std::exchange(Instance(), nullptr); }

}  // namespace velmora
