/*
 * Runs a modal dialog that shows a workspace's categories as a tree, filled one level at a time,
 * and gives back the GUID of the focused row. BrowseForCategory drives it: workspace, Refresh,
 * Preselect, then ShowModal. Refresh, GridExpanding and the portal's notifications all end in
 * FillTopLevel or FillCategory, with a context list that names the workspace or category. A
 * category starts with an empty placeholder child, which its expansion replaces with real rows.
 * FExpandedNodes and FSelectedNodes outlive the rows, so that a refill can apply them again; the
 * expanded set is also kept in the user's options.
 */
#include "src/panel/browse/Form_BrowseForCategoryOrDItemRevision.h"

#include "platform/com/InterfaceList.h"
#include "platform/dx/TreeListColumns.h"
#include "platform/dx/TreeListNode.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Graphics.h"
#include "rtl/Images.h"
#include "rtl/PortalLists.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_ManualNotifications_ULB.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPTreeList.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/browse/LifeCycleAdapters.h"

namespace velmora {

using records::GUIDOf;

const TClassInfo TBrowseForCategoryForm::Class =
    ClassInfoOf<TBrowseForCategoryForm>("TBrowseForCategoryForm", &TPortalServerDialog::Class);

namespace {

// Names of the context values. Refresh and GridExpanding write them and the fill methods read
// them; a notification's context must carry the same names, or the fill does nothing.
constexpr const char* WorkspaceGUIDValue = "WorkspaceGUID";
constexpr const char* CategoryGUIDValue = "CategoryGUID";

// Empty when there is no client, so callers test the result before they use it; a failing call
// throws through OleCheck.
ComPtr<IOptionsManager> OptionsManager() {
    ComPtr<IOptionsManager> manager;
    if (ComPtr<IClient> client = GetClient()) OleCheck(client->GetOptionsManager(manager.Put()));
    return manager;
}

std::string OptionsFilePath() {
    return GetUserPreferenceFolder() + "/" + TBrowseForCategoryForm::OptionsFile;
}

// True for an item that comma text would split or lose if it stood bare: blanks and control
// characters separate items just as commas do, and an empty item needs its quotes to be seen at
// all.
bool NeedsQuotes(const std::string& Item) {
    if (Item.empty()) return true;
    for (const char c : Item)
        if (c == ',' || c == ' ' || c == '"' || static_cast<unsigned char>(c) < ' ') return true;
    return false;
}

// Duplicates are ignored only in a sorted list, so the sorting is part of what makes this a set.
// GUIDs that differ in letter case are separate entries.
void MakeGUIDSet(TStringList& Set) {
    Set.SetCaseSensitive(true);
    Set.SetSorted(true);
    Set.SetDuplicates(dupIgnore);
}

}  // namespace

// Writes the list as comma text that ReadExpandedNodes can split again. Quotes inside a quoted
// item are doubled: the items a, b c and d"e give a,"b c","d""e".
std::string ExpandedNodesText(const TStringList& GUIDs) {
    std::string text;
    for (int i = 0; i < GUIDs.Count(); ++i) {
        const std::string item = GUIDs.Get(i);
        if (i > 0) text += ',';
        if (!NeedsQuotes(item)) {
            text += item;
            continue;
        }
        text += '"';
        for (const char c : item) {
            if (c == '"') text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

void ReadExpandedNodes(const std::string& Text, TStringList& GUIDs) {
    MakeGUIDSet(GUIDs);
    TStringList items;
    items.SetCommaText(Text);
    GUIDs.Clear();
    // Added one by one, so that the set's own order and duplicate rule apply: b,a,b ends as a and
    // b.
    for (int i = 0; i < items.Count(); ++i) GUIDs.Add(items.Get(i));
}

TBrowseForCategoryForm::TBrowseForCategoryForm(TComponent* AOwner)
    : TPortalServerDialog(AOwner, LifeCycleManagerInstance()) {
    MakeGUIDSet(FExpandedNodes);
    MakeGUIDSet(FSelectedNodes);
    PublishMethod("FormShow", TNotifyEvent([this](TObject*) { FormShow(); }));
    PublishMethod("FormDestroy", TNotifyEvent([this](TObject*) { FormDestroy(); }));
    PublishMethod("RefreshButtonClick", TNotifyEvent([this](TObject*) { Refresh(); }));
}

TBrowseForCategoryForm::~TBrowseForCategoryForm() {
    // The handlers capture this and use the two sets. Those members are gone once this destructor
    // is done, so a grid event raised while the base class is torn down must find no handler.
    // MainGrid is tested because AfterConstruction may not have bound it.
    if (MainGrid) {
        MainGrid->OnExpanding = nullptr;
        MainGrid->OnCollapsing = nullptr;
        MainGrid->OnSelectionChanged = nullptr;
        MainGrid->OnKeyDown = nullptr;
    }
}

void TBrowseForCategoryForm::AfterConstruction() {
    TPortalServerDialog::AfterConstruction();
    WorkspaceCombo = Find<TXPComboBox>("WorkspaceCombo");
    RefreshButton = Find<TXPBitBtn>("RefreshButton");
    MainGrid = Find<TXPTreeList>("MainGrid");
    OKButton = Find<TXPBitBtn>("OKButton");
    CancelButton = Find<TXPBitBtn>("CancelButton");
    FNameIndex = Find<TdxTreeListColumn>("NameColumn")->Index();
    FDescriptionIndex = Find<TdxTreeListColumn>("DescriptionColumn")->Index();
    FGUIDIndex = Find<TdxTreeListColumn>("GUIDColumn")->Index();

    FWorkspacesAdapter = std::make_unique<TWorkspacesComboAdapter>(WorkspaceCombo);
    // From here on a change of workspace runs Refresh, which needs the grid and the column indexes
    // found above.
    FWorkspacesAdapter->OnChange = [this](TObject*) { Refresh(); };
    FWorkspacesAdapter->Reload();
    MainGrid->SetImages(GetMainImageList());
    MainGrid->OnExpanding = [this](TObject*, TdxTreeListNode* Node, bool&) { GridExpanding(Node); };
    MainGrid->OnCollapsing = [this](TObject*, TdxTreeListNode* Node, bool&) { GridCollapsing(Node); };
    MainGrid->OnSelectionChanged = [this](TObject*) { GridSelectionChanged(); };
    MainGrid->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) { GridKeyDown(Key, Shift); };
    const std::string picture = GetButtonsFolder() + "refresh.bmp";
    if (FileExists(picture)) {
        TBitmap glyph;
        glyph.LoadFromFile(picture);
        RefreshButton->SetGlyph(&glyph);
        // The caption is emptied only when the picture exists, so that the button is not left
        // blank without it.
        RefreshButton->SetCaption("");
    } else {
        RefreshButton->SetCaption("Refresh");
    }
}

std::string TBrowseForCategoryForm::NodeGUID(TdxTreeListNode* Node) const { return Node->Strings(FGUIDIndex); }

void TBrowseForCategoryForm::HandleNotification(IPortalNotification* Notification) {
    ComPtr<IPortalNotification> notification(Notification);
    const bool topLevel = bool(notification.As<IPortalNotification_GetULB_CategoriesForWorkspace>());
    const bool category = bool(notification.As<IPortalNotification_GetULB_SubcategoriesAndDItemRevisionsForCategory>());
    // Other notifications are not for this dialog. For these two the context alone says what to
    // fill, as it does for the calls from Refresh and GridExpanding.
    if (!topLevel && !category) return;
    ComPtr<IInterfaceList> context;
    if (FAILED(Notification->GetData(context.Put()))) return;
    if (topLevel)
        FillTopLevel(context.Get());
    else
        FillCategory(context.Get());
}

// Fills from the manager's present index and goes through a context, so that it shares
// FillTopLevel with the notifications. With no workspace selected the grid keeps its rows.
void TBrowseForCategoryForm::Refresh() {
    IULB_Workspace* workspace = FWorkspacesAdapter->GetSelectedWorkspace();
    if (!workspace) return;
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), WorkspaceGUIDValue, GUIDOf(workspace));
    FillTopLevel(context.Get());
}

// An empty GUID finds nothing: it would find a placeholder, which the expansion of its parent
// frees.
TdxTreeListNode* TBrowseForCategoryForm::FindLoadedNode(const std::string& GUID) const {
    if (GUID.empty()) return nullptr;
    for (TdxTreeListNode* node = MainGrid->TopNode(); node; node = node->GetNext())
        if (WideStringsEqual(NodeGUID(node), GUID)) return node;
    return nullptr;
}

// Finds only rows that are already loaded, so it returns false for a GUID below a category not yet
// expanded. The parents it opens pass through GridExpanding and so join the remembered expanded
// set.
bool TBrowseForCategoryForm::Preselect(const std::string& GUID) {
    TdxTreeListNode* node = FindLoadedNode(GUID);
    if (!node) return false;
    node->SetFocused(true);
    node->SetSelected(true);
    for (TdxTreeListNode* parent = node->Parent(); parent; parent = parent->Parent()) parent->SetExpanded(true);
    return true;
}

bool TBrowseForCategoryForm::FocusedGUID(std::string& GUID) const {
    TdxTreeListNode* node = MainGrid->FocusedNode();
    if (!node) return false;
    GUID = NodeGUID(node);
    return true;
}

// A null Parent makes a top-level row. The placeholder gives the row something to expand and is
// left without texts: GridExpanding knows it by its empty name, and the searches by GUID pass over
// it.
TdxTreeListNode* TBrowseForCategoryForm::AddCategoryNode(TdxTreeListNode* Parent, IULB_Category* Category) {
    TdxTreeListNode* node = Parent ? Parent->AddChild() : MainGrid->Add();
    node->SetStrings(FNameIndex, records::Text(Category, &IULB_Category::GetCategoryName));
    node->SetStrings(FGUIDIndex, GUIDOf(Category));
    node->SetImageIndex(CategoryImage);
    node->SetSelectedIndex(CategoryImage);
    node->AddChild();  // the placeholder, until the node is expanded
    return node;
}

// Expands (which fills) and selects a node as the remembered sets say. A category met again
// among its own ancestors (cyclic parent data) is left collapsed, so the fill ends.
void TBrowseForCategoryForm::ApplyRemembered(TdxTreeListNode* Node) {
    const std::string guid = NodeGUID(Node);
    // If A holds B and B holds A, and both are remembered, A and B open, but the second A finds
    // the first among its parents and stays closed. Without this test each expansion would fill
    // and expand the next without end.
    bool cycle = false;
    for (TdxTreeListNode* parent = Node->Parent(); parent && !cycle; parent = parent->Parent())
        cycle = WideStringsEqual(NodeGUID(parent), guid);
    if (!cycle && FExpandedNodes.IndexOf(guid) >= 0 && !Node->Expanded()) Node->SetExpanded(true);
    if (FSelectedNodes.IndexOf(guid) >= 0) Node->SetSelected(true);
}

void TBrowseForCategoryForm::FillTopLevel(IInterfaceList* Context) {
    std::string workspaceGUID;
    if (!TLifeCycleManager::GetContextValue(Context, WorkspaceGUIDValue, workspaceGUID)) return;
    // Keeps the grid in one update until the method returns, also when a lookup throws. Nested
    // brackets follow when ApplyRemembered expands a row and so fills it.
    TTreeUpdate update(MainGrid);
    MainGrid->Clear();
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ::TPortalList categories;
    GetWorkspaceCategories(index.get(), WideString(workspaceGUID), &categories);
    for (const auto& category : records::ItemsOf<IULB_Category>(categories))
        ApplyRemembered(AddCategoryNode(nullptr, category.Get()));
}

void TBrowseForCategoryForm::FillCategory(IInterfaceList* Context) {
    std::string categoryGUID;
    if (!TLifeCycleManager::GetContextValue(Context, CategoryGUIDValue, categoryGUID)) return;
    TdxTreeListNode* node = FindLoadedNode(categoryGUID);
    // The row may be gone since the request, for example after a change of workspace.
    if (!node) return;
    TTreeUpdate update(MainGrid);
    // Removes the placeholder or the rows of an earlier fill, so a repeated notification does not
    // double them.
    node->DeleteChildren();
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ::TPortalList subcategories, revisions;
    GetSubcategories(index.get(), WideString(categoryGUID), &subcategories);
    for (const auto& category : records::ItemsOf<IULB_Category>(subcategories))
        ApplyRemembered(AddCategoryNode(node, category.Get()));
    GetCategoryRevisions(index.get(), WideString(categoryGUID), &revisions);
    for (const auto& revision : records::ItemsOf<IULB_DItemRevision>(revisions)) {
        // A revision gets no placeholder, so it is a leaf, and its GUID sits in the same column as
        // a category's: the dialog's result can be either.
        TdxTreeListNode* child = node->AddChild();
        child->SetStrings(FNameIndex, records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
        child->SetStrings(FDescriptionIndex, records::Text(revision.Get(), &IULB_DItemRevision::GetDescription));
        child->SetStrings(FGUIDIndex, GUIDOf(revision.Get()));
        child->SetImageIndex(RevisionImage);
        child->SetSelectedIndex(RevisionImage);
    }
    // Comes last because it may expand the row. GridExpanding then finds a named first child, or
    // none in an empty category, and returns without a second fill.
    ApplyRemembered(node);
}

void TBrowseForCategoryForm::GridExpanding(TdxTreeListNode* Node) {
    const std::string guid = NodeGUID(Node);
    // Remembered before the test below, so that a row filled earlier is remembered too when it is
    // opened again.
    FExpandedNodes.Add(guid);
    TdxTreeListNode* first = Node->GetFirstChild();
    // Only a placeholder has to be replaced; a row with real children, or with none, is left
    // alone.
    if (!first || !first->Strings(FNameIndex).empty()) return;
    Node->DeleteChildren();
    ComPtr<IULB_Category> category;
    LifeCycleManagerInstance()->GetCategory(WideString(guid), category);
    // The placeholder is already deleted, so a category that the manager no longer finds ends up
    // with no children.
    if (!category) return;
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), CategoryGUIDValue, guid);
    FillCategory(context.Get());
}

void TBrowseForCategoryForm::GridCollapsing(TdxTreeListNode* Node) {
    const int index = FExpandedNodes.IndexOf(NodeGUID(Node));
    if (index >= 0) FExpandedNodes.Delete(index);
}

// Brings the remembered selection in line with the loaded rows. GUIDs of rows that are not loaded
// keep their place in the set, so their selection can return when their parent is filled.
// Placeholders have no GUID and are skipped.
void TBrowseForCategoryForm::GridSelectionChanged() {
    for (TdxTreeListNode* node = MainGrid->TopNode(); node; node = node->GetNext()) {
        const std::string guid = NodeGUID(node);
        if (guid.empty()) continue;
        if (node->Selected()) {
            FSelectedNodes.Add(guid);
        } else {
            const int index = FSelectedNodes.IndexOf(guid);
            if (index >= 0) FSelectedNodes.Delete(index);
        }
    }
}

void TBrowseForCategoryForm::GridKeyDown(WORD& Key, TShiftState Shift) {
    // Plain Enter accepts the dialog like OK; with Shift, Ctrl or Alt it is left to the grid.
    if (Key == VK_RETURN && !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt))
        SetModalResult(mrOk);
}

void TBrowseForCategoryForm::FormShow() {
    std::string text;
    if (ComPtr<IOptionsManager> manager = OptionsManager()) {
        ComPtr<IOptionsReader> reader;
        OleCheck(manager->GetOptionsReader(WideString(OptionsServer).c_bstr(), WideString(OptionsFilePath()).c_bstr(),
                                           reader.Put()));
        WideString value;
        if (reader)
            OleCheck(reader->ReadOptionString(WideString(OptionsSection).c_bstr(), WideString(ExpandedNodesKey).c_bstr(),
                                              WideString().c_bstr(), value.Put()));
        text = value.ToUtf8();
    }
    // Replaces whatever the set held. Without an options manager or a reader the text is still
    // empty here.
    ReadExpandedNodes(text, FExpandedNodes);
    // Falls back to the first workspace only when none is selected, so the one chosen by
    // BrowseForCategory stays.
    if (!FWorkspacesAdapter->GetSelectedWorkspace() && FWorkspacesAdapter->GetCount() > 0)
        WorkspaceCombo->SetItemIndex(0);
}

// Stores the expanded set for the next FormShow, under the same section and key; the selected set
// lasts only as long as the dialog.
void TBrowseForCategoryForm::FormDestroy() {
    ComPtr<IOptionsManager> manager = OptionsManager();
    if (!manager) return;
    ComPtr<IOptionsWriter> writer;
    OleCheck(manager->GetOptionsWriter(WideString(OptionsServer).c_bstr(), writer.Put()));
    if (writer)
        OleCheck(writer->WriteOptionString(WideString(OptionsSection).c_bstr(), WideString(ExpandedNodesKey).c_bstr(),
                                           WideString(ExpandedNodesText(FExpandedNodes)).c_bstr()));
}

// GUID goes both ways: it names the row to preselect and takes the focused row's GUID. It changes
// only when the dialog ends with OK and a row has the focus; on Cancel the caller's value stays.
bool BrowseForCategory(const std::string& Caption, std::string& GUID, const std::string& WorkspaceGUID,
                       bool LockWorkspace) {
    auto* dialog = Create<TBrowseForCategoryForm>(nullptr);
    bool ok = false;
    try {
        dialog->SetCaption(Caption);
        dialog->WorkspacesAdapter()->SelectWorkspace(WorkspaceGUID);
        // Locked after SelectWorkspace, so the user sees the given workspace but cannot leave it.
        if (LockWorkspace) dialog->WorkspaceCombo->SetEnabled(false);
        dialog->Refresh();
        // Needs the rows that Refresh has just loaded. Its result is not used: without a match the
        // dialog simply opens with no row preselected.
        dialog->Preselect(GUID);
        ok = dialog->ShowModal() == mrOk;
        if (ok) dialog->FocusedGUID(GUID);
    } catch (...) {
        // The dialog has no owner to free it, so both ways out must do so.
        dialog->Free();
        throw;
    }
    dialog->Free();
    return ok;
}

}  // namespace velmora
