// The combo adapters over a real store: which workspaces and categories are listed and in what
// order, what is selected after a reload, and how often OnChange fires for each selection.
#include "src/panel/browse/LifeCycleAdapters.h"

#include "platform/vcl/Forms.h"
#include "rtl/ActivatedWorkspaces.h"
#include "rtl/xp/XPCombo.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using records::GUIDOf;

// Runs the workspace and category adapters on a real combo box, with records taken from a store
// that the tests fill. A test adds its records first, then creates an adapter and lets it fill the
// combo, because what is listed is decided at that moment. Selections are checked twice, through
// the record the adapter returns and through the text the combo shows. The notification counts
// follow one rule: a selection fires once, while a reload fires only if reselecting the old item
// leaves the text as the fresh fill showed it.
class ComboAdapterTest : public test::TLifeCycleCacheTest {
public:
    void SetUp() override {
        test::TLifeCycleCacheTest::SetUp();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBounds(0, 0, 300, 100);
        // The form owns the combo, so freeing the form frees it too.
        Combo = new TXPComboBox(Form);
        // The combo needs a parent before its window can be created.
        Combo->SetParent(Form);
        // In this style the text cannot be typed, so it reflects the selected item or is empty.
        Combo->SetStyle(csDropDownList);
        Combo->SetBounds(8, 8, 200, 21);
        Form->Show();
        Pump();
    }
    // The adapters go first because they work on a combo that dies with the form. The store is
    // torn down last, after the adapters have dropped their records.
    void TearDown() override {
        Adapter.reset();
        Categories.reset();
        Form->Free();
        Pump();
        test::TLifeCycleCacheTest::TearDown();
    }
    // With Activate false the workspace is in the store but not among the activated ones, which is
    // how a test gets one that must not be listed. The returned GUID is what later steps use to
    // select or deactivate it.
    std::string AddWorkspace(const std::string& Name, bool Activate = true) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        const std::string guid = Add(&IManualCache_ULB::AddWorkspaces, workspace);
        if (Activate) Manager->ActivatedWorkspaces()->Add(guid);
        return guid;
    }
    // A top-level category names its workspace and has no parent; a child names its parent and
    // leaves the workspace GUID empty. Both carry the owner workspace. For example, Chip under
    // Resistors gets an empty workspace GUID, the GUID of Resistors as parent and Alpha's as
    // owner.
    std::string AddCategory(const std::string& Name, const std::string& Workspace, const std::string& Parent = {}) {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Set(category, &IULB_Category::SetCategoryName, Name);
        Set(category, &IULB_Category::SetWorkspaceGUID, Parent.empty() ? Workspace : std::string());
        Set(category, &IULB_Category::SetParentCategoryGUID, Parent);
        Set(category, &IULB_Category::SetOwnerWorkspaceGUID, Workspace);
        return Add(&IManualCache_ULB::AddCategories, category);
    }
    // Connects the counter but does not fill the combo; the test calls Reload itself.
    void MakeAdapter() {
        Adapter = std::make_unique<TWorkspacesComboAdapter>(Combo);
        Adapter->OnChange = [this](TObject*) { ++Changes; };
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        for (int i = 0; i < Combo->GetItems().Count(); ++i) items.push_back(Combo->GetItems().Strings(i));
        return items;
    }
    std::string SelectedName() const {
        IULB_Workspace* workspace = Adapter->GetSelectedWorkspace();
        return workspace ? records::Text(workspace, &IULB_Workspace::GetWorkspaceName) : "<none>";
    }

    TForm* Form = nullptr;
    TXPComboBox* Combo = nullptr;
    std::unique_ptr<TWorkspacesComboAdapter> Adapter;
    std::unique_ptr<TCategoriesComboAdapter> Categories;
    // Counts the notifications of the workspace adapter only; the category test keeps a counter of
    // its own.
    int Changes = 0;
};

TEST_F(ComboAdapterTest, ListsTheActivatedWorkspacesOfTheSnapshotInItsOrder) {
    AddWorkspace("Zulu");
    AddWorkspace("Alpha");
    AddWorkspace("Hidden", false);
    AddWorkspace("Mike");
    // Activated but not (yet) in the snapshot.
    Manager->ActivatedWorkspaces()->Add("0B5E0000-0000-4000-8000-0000000000FF");
    MakeAdapter();
    Adapter->Reload();
    // The order is that of adding, not of the alphabet. Hidden is left out because it is not
    // activated, and the GUID without a record gives no blank item.
    EXPECT_EQ((std::vector<std::string>{"Zulu", "Alpha", "Mike"}), Items());
    EXPECT_EQ(3, Adapter->GetCount());
    EXPECT_EQ("Zulu", SelectedName()) << "a combo filled by code shows its first item";
    EXPECT_EQ("Zulu", Combo->GetText());
    // On a first fill there is no earlier selection to restore, so the reload stays silent.
    EXPECT_EQ(0, Changes);
    // The items hold the records themselves.
    EXPECT_EQ("Mike", records::Text(Adapter->GetWorkspace(2), &IULB_Workspace::GetWorkspaceName));
}

// Each row: what is done before counting, the operation counted, how often OnChange fires and
// which workspace is selected afterwards.
struct TNotifyCase {
    // Used for messages only. The generated test names are "Case" and the index, since names with
    // spaces are not valid there.
    const char* Name;
    // May be null when the three workspaces need no preparation. Both steps receive the GUIDs in
    // the order of the combo's items and may change the list.
    std::function<void(ComboAdapterTest&, std::vector<std::string>&)> Before;
    std::function<void(ComboAdapterTest&, std::vector<std::string>&)> Action;
    int Changes;
    const char* Selected;
};

// GoogleTest finds this by argument lookup and prints the name instead of the bytes of the
// structure.
void PrintTo(const TNotifyCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ComboAdapterNotifications : public ComboAdapterTest, public ::testing::WithParamInterface<TNotifyCase> {};

TEST_P(ComboAdapterNotifications, FireOncePerSelectionAndOnReloadOnlyWhenTheTextStays) {
    const TNotifyCase& c = GetParam();
    SCOPED_TRACE(c.Name);
    // Alpha, Bravo, Charlie, activated in that order; the test may change it in Before.
    std::vector<std::string> guids{AddWorkspace("Alpha"), AddWorkspace("Bravo"), AddWorkspace("Charlie")};
    MakeAdapter();
    Adapter->Reload();
    // An empty std::function would throw when called.
    if (c.Before) c.Before(*this, guids);
    // Drops the notifications of the preparation, so only the counted step remains.
    Changes = 0;
    c.Action(*this, guids);
    EXPECT_EQ(c.Changes, Changes);
    EXPECT_EQ(c.Selected, SelectedName());
    EXPECT_EQ(std::string(c.Selected) == "<none>" ? "" : c.Selected, Combo->GetText());
}

using TCaseStep = std::function<void(ComboAdapterTest&, std::vector<std::string>&)>;
const TCaseStep Reload = [](ComboAdapterTest& t, std::vector<std::string>&) { t.Adapter->Reload(); };
// The index is captured by value because the returned step runs long after this call has ended.
TCaseStep SelectIndex(int Index) {
    return [Index](ComboAdapterTest& t, std::vector<std::string>&) { t.Adapter->SelectIndex(Index); };
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComboAdapterNotifications,
    ::testing::Values(
        TNotifyCase{"an empty combo and SelectFirst",
                    [](ComboAdapterTest& t, std::vector<std::string>& g) {
                        // With no workspace activated the reload leaves the combo empty.
                        // SelectFirst still fires once, so a listener hears that nothing is
                        // selected.
                        for (const std::string& guid : g) t.Manager->ActivatedWorkspaces()->Remove(guid);
                        t.Adapter->Reload();
                        EXPECT_EQ(0, t.Adapter->GetCount());
                        EXPECT_EQ(nullptr, t.Adapter->GetSelectedWorkspace());
                    },
                    [](ComboAdapterTest& t, std::vector<std::string>&) { t.Adapter->SelectFirst(); }, 1, "<none>"},
        TNotifyCase{"SelectFirst on a combo showing another item", SelectIndex(2),
                    [](ComboAdapterTest& t, std::vector<std::string>&) { t.Adapter->SelectFirst(); }, 1, "Alpha"},
        TNotifyCase{"reload reselecting the first item", nullptr, Reload, 1, "Alpha"},
        TNotifyCase{"reload reselecting the third item", SelectIndex(2), Reload, 0, "Charlie"},
        TNotifyCase{"reload after the selected workspace was deactivated",
                    [](ComboAdapterTest& t, std::vector<std::string>& g) {
                        t.Adapter->SelectIndex(1);
                        // Bravo at index 1 is gone from the refilled combo, so nothing is
                        // reselected. Alpha, shown by the fill itself, stays without a
                        // notification.
                        t.Manager->ActivatedWorkspaces()->Remove(g[1]);
                    },
                    Reload, 0, "Alpha"},
        TNotifyCase{"reload reselecting a workspace named like the first",
                    [](ComboAdapterTest& t, std::vector<std::string>& g) {
                        g.push_back(t.AddWorkspace("Alpha"));
                        t.Adapter->Reload();
                        // Index 3 is the second Alpha. After the refill the combo shows the first
                        // Alpha, and reselecting the other leaves the text unchanged, which is the
                        // case in which a reload fires.
                        t.Adapter->SelectIndex(3);
                    },
                    Reload, 1, "Alpha"},
        TNotifyCase{"the selected item again", SelectIndex(1), SelectIndex(1), 1, "Bravo"},
        TNotifyCase{"another item", nullptr, SelectIndex(2), 1, "Charlie"},
        TNotifyCase{"SelectWorkspace with the exact GUID", nullptr,
                    [](ComboAdapterTest& t, std::vector<std::string>& g) { t.Adapter->SelectWorkspace(g[1]); }, 1,
                    "Bravo"},
        TNotifyCase{"SelectWorkspace with the GUID in other letter case", nullptr,
                    [](ComboAdapterTest& t, std::vector<std::string>& g) {
                        std::string lower = g[1];
                        // The cast to unsigned char is needed because tolower is undefined for
                        // negative values other than EOF.
                        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                        // A GUID of digits alone would look the same in lower case, and the step
                        // below would then prove nothing about letter case.
                        ASSERT_NE(lower, g[1]) << "the store's GUIDs hold letters";
                        // GUIDs are compared exactly, so nothing matches, Alpha stays selected and
                        // nothing fires.
                        t.Adapter->SelectWorkspace(lower);
                    },
                    0, "Alpha"},
        TNotifyCase{"SelectWorkspace of a workspace listed twice selects both in turn",
                    [](ComboAdapterTest& t, std::vector<std::string>& g) {
                        ComPtr<IULB_Workspace> bravo;
                        t.Manager->GetWorkspace(WideString(g[1]), bravo);
                        // Adds the item directly, without a reload, giving Alpha, Bravo, Charlie,
                        // Bravo at 0 to 3.
                        t.Adapter->AddItem("Bravo", bravo.Get());
                    },
                    [](ComboAdapterTest& t, std::vector<std::string>& g) {
                        // The search does not stop at the first match: it selects 1 and then 3,
                        // which makes two notifications.
                        t.Adapter->SelectWorkspace(g[1]);
                        EXPECT_EQ(3, t.Combo->GetItemIndex()) << "the last match stays selected";
                    },
                    2, "Bravo"},
        TNotifyCase{"AddWorkspace then SelectWorkspace of a record the snapshot lacks", nullptr,
                    [](ComboAdapterTest& t, std::vector<std::string>&) {
                        ComPtr<IULB_Workspace> fresh;
                        t.ULB->NewWorkspace(fresh.Put());
                        t.Set(fresh, &IULB_Workspace::SetWorkspaceName, "Delta");
                        // This record is never added to the store, so the test gives it a GUID
                        // that SelectWorkspace can look for.
                        records::SetText(fresh.Get(), &IPRT_Object::SetGUID, "0B5E0000-0000-4000-8000-0000000000DD");
                        // Adding an item does not fire; the one notification expected comes from
                        // the selection. That the selection succeeds shows it searches the combo's
                        // items and not the snapshot.
                        t.Adapter->AddWorkspace(fresh.Get());
                        t.Adapter->SelectWorkspace("0B5E0000-0000-4000-8000-0000000000DD");
                    },
                    1, "Delta"}),
    [](const ::testing::TestParamInfo<TNotifyCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ComboAdapterTest, TheUserPickingAnotherWorkspaceFiresOnChangeThroughTheCombo) {
    AddWorkspace("Alpha");
    AddWorkspace("Bravo");
    MakeAdapter();
    Adapter->Reload();
    // Acts as a user's choice in the combo, so the notification has to travel from the control to
    // the adapter, unlike SelectIndex, which starts at the adapter.
    Combo->ChooseItem(1);
    EXPECT_EQ(1, Changes);
    EXPECT_EQ("Bravo", SelectedName());
}

TEST_F(ComboAdapterTest, ClearItemsReleasesTheRecordReferences) {
    const std::string guid = AddWorkspace("Alpha");
    MakeAdapter();
    Adapter->Reload();
    // This reference keeps the record alive after the items are cleared, so its count can still be
    // read.
    ComPtr<IULB_Workspace> held(Adapter->GetWorkspace(0));
    held->AddRef();
    // Release returns the remaining count. Paired with the AddRef before it, it reads the count
    // without changing it: n becomes n + 1 and then n again.
    const ULONG withItem = held->Release();
    Adapter->ClearItems();
    held->AddRef();
    const ULONG withoutItem = held->Release();
    // Exactly one reference must go, the one held for the single item.
    EXPECT_EQ(withItem - 1, withoutItem);
    EXPECT_EQ(0, Adapter->GetCount());
    EXPECT_EQ(nullptr, Adapter->GetSelectedWorkspace());
}

// ---- categories ----

TEST_F(ComboAdapterTest, CategoriesAreListedDepthFirstForTheWorkspaceOnly) {
    const std::string alpha = AddWorkspace("Alpha");
    const std::string bravo = AddWorkspace("Bravo");
    const std::string resistors = AddCategory("Resistors", alpha);
    AddCategory("Chip", alpha, resistors);
    AddCategory("Capacitors", alpha);
    // Belongs to the other workspace and must be absent, which leaves three of the four
    // categories.
    AddCategory("Elsewhere", bravo);
    Categories = std::make_unique<TCategoriesComboAdapter>(Combo);
    int changes = 0;
    Categories->OnChange = [&](TObject*) { ++changes; };
    ComPtr<IULB_Workspace> workspace;
    Manager->GetWorkspace(WideString(alpha), workspace);
    // Setting the workspace fills the combo at once, with no call to Reload.
    Categories->SetWorkspace(workspace.Get());
    std::vector<std::string> items = Items();
    ASSERT_EQ(3u, items.size());
    // Chip follows its parent, wherever the top-level order puts Resistors.
    const auto at = [&](const char* name) { return std::find(items.begin(), items.end(), name) - items.begin(); };
    // The two possible lists are Resistors, Chip, Capacitors and Capacitors, Resistors, Chip; in
    // both, Chip directly follows its parent.
    EXPECT_EQ(at("Resistors") + 1, at("Chip"));
    EXPECT_EQ(0, changes);
    EXPECT_NE(nullptr, Categories->GetSelectedCategory());

    // Names are matched regardless of case, unlike the workspace GUIDs.
    Categories->SelectByName("cHIP");
    EXPECT_EQ("Chip", Combo->GetText());
    EXPECT_EQ(1, changes);
    // The reload selects Chip again by name; the shown text moved from the first item's to Chip
    // while the combo's notification was detached, so nothing fires.
    changes = 0;
    Categories->Reload();
    EXPECT_EQ("Chip", records::Text(Categories->GetSelectedCategory(), &IULB_Category::GetCategoryName));
    // A notification would be due only if Chip were the first item, because reselecting it would
    // then leave the text unchanged.
    EXPECT_EQ(items[0] == "Chip" ? 1 : 0, changes);

    // A null workspace empties the list and the selection instead of keeping the old categories.
    Categories->SetWorkspace(nullptr);
    EXPECT_EQ(0, Categories->GetCount());
    EXPECT_EQ(nullptr, Categories->GetSelectedCategory());
    // An unknown name on an empty combo must leave the index at -1, the combo's value for no
    // selection.
    Categories->SelectByName("Nothing");
    EXPECT_EQ(-1, Combo->GetItemIndex());
}

}  // namespace
}  // namespace velmora
