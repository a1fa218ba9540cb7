/*
 * Fills combo boxes with records from the life cycle manager's snapshot and reports selections
 * through one notification. The base class owns the item objects and decides who notifies; the two
 * derived classes wrap their record type, read the snapshot or category tree and restore the
 * earlier selection by GUID. Both Reload methods run inside WithComboDetached, which sets the flag
 * SetIndexAndNotify consults. A reload therefore has to remember the old record before ClearItems
 * and add an item before selecting it.
 */
#include "src/panel/browse/LifeCycleAdapters.h"

#include "platform/rtl/SysUtils.h"
#include "rtl/PortalLists.h"
#include "rtl/xp/XPCombo.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

namespace velmora {

using records::GUIDOf;

// ---- TRecordComboAdapter ----

TRecordComboAdapter::TRecordComboAdapter(TXPCustomComboBox* ComboBox) : FCombo(ComboBox) {
    FCombo->OnChange = [this](TObject* sender) { ComboChanged(sender); };
}

// The items are released through the combo, so the combo must still exist when the adapter is
// destroyed.
TRecordComboAdapter::~TRecordComboAdapter() { ClearItems(); }

void TRecordComboAdapter::ComboChanged(TObject*) {
    // Tells SetIndexAndNotify, which may be further up the call stack, that this selection has
    // already been reported.
    FComboNotified = true;
    if (OnChange) OnChange(nullptr);
}

void TRecordComboAdapter::ClearItems() {
    TStrings& items = FCombo->GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        delete static_cast<TObject*>(items.Objects(i));
        // Empties the slot at once, so no item points to a deleted object while the rest are being
        // released.
        items.PutObject(i, nullptr);
    }
    items.Clear();
}

int TRecordComboAdapter::GetCount() const { return FCombo->GetItems().Count(); }

int TRecordComboAdapter::GetSelectedIndex() const { return FCombo->GetItemIndex(); }

TObject* TRecordComboAdapter::ItemObject(int Index) const {
    // Index -1, meaning no selection, lands here too and gives null.
    if (Index < 0 || Index >= GetCount()) return nullptr;
    return static_cast<TObject*>(FCombo->GetItems().Objects(Index));
}

// Takes ownership of Item even on failure: if the combo cannot store it, it is deleted here and
// the caller must not touch it again.
void TRecordComboAdapter::AppendItem(const std::string& Text, TObject* Item) {
    try {
        FCombo->GetItems().AddObject(Text, Item);
    } catch (...) {
        delete Item;
        throw;
    }
}

// Exactly one OnChange per call: the combo's own notification when it raised one (a changed
// text; the control library's combo also raises it for another item of the same text), else the
// adapter's. While Reload has the combo's notification detached only an unchanged text fires.
void TRecordComboAdapter::SetIndexAndNotify(int Index) {
    const std::string before = FCombo->GetText();
    FComboNotified = false;
    if (Index < 0) {
        FCombo->SetItemIndex(-1);
        FCombo->SetText(std::string());
    } else {
        FCombo->SetItemIndex(Index);
    }
    // Moving from "A" to "B" normally lets the combo report through ComboChanged, so the adapter
    // stays quiet. While detached, "A" to "B" fires nothing, whereas "A" to "A" fires once from
    // here.
    const bool fire = FDetached ? FCombo->GetText() == before : !FComboNotified;
    if (fire && OnChange) OnChange(nullptr);
}

void TRecordComboAdapter::SelectIndex(int Index) { SetIndexAndNotify(Index); }

void TRecordComboAdapter::SelectFirst() { SetIndexAndNotify(GetCount() > 0 ? 0 : -1); }

// Calls must not nest: the inner one would clear FDetached while the outer Fill is still running.
void TRecordComboAdapter::WithComboDetached(const std::function<void()>& Fill) {
    TNotifyEvent saved = std::move(FCombo->OnChange);
    FCombo->OnChange = nullptr;
    FDetached = true;
    try {
        Fill();
    } catch (...) {
        FDetached = false;
        FCombo->OnChange = std::move(saved);
        throw;
    }
    FDetached = false;
    FCombo->OnChange = std::move(saved);
}

// ---- TWorkspacesComboAdapter ----

using TWorkspaceItem = TRecordItem<IULB_Workspace>;

void TWorkspacesComboAdapter::AddItem(const std::string& Text, IULB_Workspace* Workspace) {
    AppendItem(Text, new TWorkspaceItem(Workspace));
}

void TWorkspacesComboAdapter::AddWorkspace(IULB_Workspace* Workspace) {
    AddItem(records::Text(Workspace, &IULB_Workspace::GetWorkspaceName), Workspace);
}

// The pointer is borrowed from the item and lasts no longer than the item's own reference; keep a
// ComPtr if it has to survive ClearItems.
IULB_Workspace* TWorkspacesComboAdapter::GetWorkspace(int Index) const {
    auto* item = dynamic_cast<TWorkspaceItem*>(ItemObject(Index));
    return item ? item->Record.Get() : nullptr;
}

IULB_Workspace* TWorkspacesComboAdapter::GetSelectedWorkspace() const {
    const int index = GetSelectedIndex();
    return index < 0 ? nullptr : GetWorkspace(index);
}

void TWorkspacesComboAdapter::SelectWorkspace(const std::string& GUID) {
    for (int i = 0; i < GetCount(); ++i) {
        IULB_Workspace* workspace = GetWorkspace(i);
        if (workspace && WideStringsEqual(GUIDOf(workspace), GUID)) SelectIndex(i);
    }
}

void TWorkspacesComboAdapter::Reload() {
    WithComboDetached([this] {
        // A counted reference is needed because ClearItems deletes the item that holds the record.
        const ComPtr<IULB_Workspace> remembered(GetSelectedWorkspace());
        const std::string rememberedGUID = remembered ? GUIDOf(remembered.Get()) : std::string();
        ClearItems();
        TLifeCycleManager* manager = LifeCycleManagerInstance();
        ComPtr<IULB_ClassInfo> snapshot;
        manager->GetClassInfo(snapshot);
        // This leaves just the lambda, so WithComboDetached still restores the combo's handler.
        if (!snapshot) return;
        TActivatedWorkspaces* activated = manager->ActivatedWorkspaces();
        int32_t count = 0;
        OleCheck(snapshot->GetWorkspacesCount(&count));
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IULB_Workspace> workspace;
            OleCheck(snapshot->GetWorkspacesItem(i, workspace.Put()));
            if (!workspace) continue;
            const std::string guid = GUIDOf(workspace.Get());
            if (!activated || !activated->Contains(guid)) continue;
            AddWorkspace(workspace.Get());
            // The new item is the last one: after a third workspace is added the count is 3 and
            // index 2 is selected.
            if (remembered && WideStringsEqual(guid, rememberedGUID)) SelectIndex(GetCount() - 1);
        }
    });
}

// ---- TCategoriesComboAdapter ----

using TCategoryItem = TRecordItem<IULB_Category>;

void TCategoriesComboAdapter::AddItem(const std::string& Text, IULB_Category* Category) {
    AppendItem(Text, new TCategoryItem(Category));
}

void TCategoriesComboAdapter::AddCategory(IULB_Category* Category) {
    AddItem(records::Text(Category, &IULB_Category::GetCategoryName), Category);
}

IULB_Category* TCategoriesComboAdapter::GetCategory(int Index) const {
    auto* item = dynamic_cast<TCategoryItem*>(ItemObject(Index));
    return item ? item->Record.Get() : nullptr;
}

IULB_Category* TCategoriesComboAdapter::GetSelectedCategory() const {
    const int index = GetSelectedIndex();
    return index < 0 ? nullptr : GetCategory(index);
}

void TCategoriesComboAdapter::SelectByName(const std::string& Name) {
    for (int i = 0; i < GetCount(); ++i)
        if (SameText(Combo()->GetItems().Strings(i), Name)) {
            SelectIndex(i);
            return;
        }
}

// Reloads even when the same workspace is passed again, which picks up categories changed in the
// meantime.
void TCategoriesComboAdapter::SetWorkspace(IULB_Workspace* Workspace) {
    FWorkspace = Workspace;
    Reload();
}

void TCategoriesComboAdapter::Reload() {
    WithComboDetached([this] {
        const ComPtr<IULB_Category> remembered(GetSelectedCategory());
        const std::string rememberedGUID = remembered ? GUIDOf(remembered.Get()) : std::string();
        const std::string rememberedName =
            remembered ? records::Text(remembered.Get(), &IULB_Category::GetCategoryName) : std::string();
        ClearItems();
        // Comes after ClearItems, so a null workspace leaves an empty list and not the previous
        // workspace's categories.
        if (!FWorkspace) return;
        const std::string workspaceGUID = GUIDOf(FWorkspace.Get());
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        std::unique_ptr<TCategoryList> tree = GetCategoryTree(index.get());
        if (!tree) return;
        // The tree is finite (its builder refuses cycles), so plain recursion ends.
        std::function<void(TCategory*)> addSubtree = [&](TCategory* node) {
            // Must precede the selection below, since SelectByName searches the items already in
            // the combo. The GUID decides whether the old category still exists, the name which
            // item is chosen.
            AddCategory(node->Category.Get());
            if (remembered && WideStringsEqual(node->NodeGUID(), rememberedGUID)) SelectByName(rememberedName);
            for (int i = 0; i < node->Children.Count(); ++i) addSubtree(node->Children.GetNode(i));
        };
        // The tree holds the top-level categories of all workspaces; the filter applies to these
        // roots, and their children follow without a check of their own.
        for (int i = 0; i < tree->Count(); ++i) {
            TCategory* node = tree->GetNode(i);
            if (WideStringsEqual(node->WorkspaceGUID(), workspaceGUID)) addSubtree(node);
        }
    });
}

}  // namespace velmora
