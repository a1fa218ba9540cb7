/*
 * Exercises the base class of the tab frames through a small frame and panel of its own. The
 * fixture shows the panel in a headless window system; tests fill its tree and drive it with
 * presenter script lines, whose output is compared as text, or call base methods directly. The
 * panel links one column of the tree back to the same frame, so hovering and clicking run the path
 * from tree to panel and back. The layout tests extend the fixture and recreate the panel between
 * saving and loading, with the options store outliving it.
 */
#include "src/panel/Frame_Abstract.h"

#include "platform/backend/HeadlessPresenter.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/Rt_Currency.h"
#include "rtl/Rt_forms.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPSplit.h"
#include "src/panel/RT_HintManager.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/LifeCycleTesting.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace {

using namespace velmora;
using velmora::test::SeedWorkspaceGUID;

// A tab frame of the test's own: one tree with two bands, hidden GUID columns, a right-aligned
// link column, and a collapsible sections panel; its command context is set by the test.
class TTestManagerFrame : public TAbstractManagerFrame {
public:
    // The component names and captions matter as much as the layout: the tests find columns in the
    // chooser and in the stored text by them. The design widths set here, 100, 60, 90 and 50, are
    // what a restarted panel has before a layout is loaded.
    explicit TTestManagerFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {
        SetName("TestFrame");
        SetBounds(0, 0, 400, 500);
        Tree = new TdxTreeList(this);
        Tree->SetName("Tree");
        Tree->SetParent(this);
        Tree->SetBounds(0, 0, 400, 200);
        Tree->SetShowBands(true);
        Tree->Bands()->Add()->SetCaption("Item");
        Tree->Bands()->Add()->SetCaption("Stock");
        Name = AddColumn("Column_Name", "Name", 0, 100);
        Kind = AddColumn("Column_Kind", "Kind", 0, 60);
        Price = AddColumn("Column_Price", "Unit Price", 1, 90);
        Price->SetAlignment(taRightJustify);
        // Without a caption the chooser falls back to the band's, Stock, while the stored layout
        // writes the bare entry =50.
        Count = AddColumn("Column_Count", "", 1, 50);
        Guid = AddColumn("Column_RecordGUID", "Record", 0, 40);
        Dash = AddColumn("Column_Hidden", "-", 0, 30);
        SetupTree(Tree, nullptr);
        Sections = new TXPCollapseSectionsPanel(this);
        Sections->SetName("Sections");
        Sections->SetParent(this);
        Sections->SetBounds(0, 200, 400, 300);
        for (const char* caption : {"Top", "Middle", "Bottom"}) {
            auto* section = new TXPCollapseSection(this);
            section->SetCaption(caption);
            section->SetParent(Sections);
        }
    }

    TdxTreeListColumn* AddColumn(const std::string& ComponentName, const std::string& Caption, int Band, int Width) {
        TdxTreeListColumn* column = Tree->CreateColumn(TdxTreeListColumn::Class);
        column->SetName(ComponentName);
        column->SetCaption(Caption);
        column->SetBandIndex(Band);
        column->SetWidth(Width);
        return column;
    }
    TXPCustomSection* Section(int Index) { return GetSectionByIndex(Sections, Index); }

    // Hands the base whatever the test has put in the fields. The order of the targets is the
    // order of their groups in the menu, with the global target last.
    void GetCommandContext(TdxTreeList*, TCommandSet& Commands, IInterfaceList* Targets) override {
        Commands = Offered;
        for (const ComPtr<IUnknown>& target : ContextTargets) Targets->Add(target.Get());
        if (WithGlobalTarget) AddGlobalTarget(Targets);
    }
    void ExecuteCommand(TDesignLibraryCommandDetails* Details) override {
        TAbstractManagerFrame::ExecuteCommand(Details);
        Executed.push_back(Details->CommandId);
    }
    // The base asks the frame a link leads to, which here is the same frame. For the node with
    // GUID-2 the text is Supplier item GUID-2 kind 3.
    void GetLinkHint(const std::string& GUID, uint8_t LinkKind, std::string& Text) override {
        Text = GUID.empty() ? std::string() : "Supplier item " + GUID + " kind " + std::to_string(LinkKind);
    }
    void LoadLayout(IOptionsReader* Reader) override {
        LoadColumnWidths(Reader, Tree);
        LoadSectionHeights(Reader, Sections);
    }
    // Each text is stored under the control's name followed by what it holds: Tree gives
    // TreeColumnWidths and Sections gives SectionsSectionHeights. Renaming a control would lose
    // its stored layout.
    void SaveLayout(IOptionsWriter* Writer) override {
        SaveColumnWidths(Writer, Tree);
        SaveSectionHeights(Writer, Sections);
    }

    TdxTreeList* Tree;
    TdxTreeListColumn *Name, *Kind, *Price, *Count, *Guid, *Dash;
    TXPCollapseSectionsPanel* Sections;
    // Bit n stands for command id n.
    TCommandSet Offered = 0;
    std::vector<ComPtr<IUnknown>> ContextTargets;
    bool WithGlobalTarget = false;
    std::vector<int> Executed;
};

// The panel form: links the price column to the frame itself, by the GUID column.
class TTestPanel : public TForm, public TManagerFrameOwner {
public:
    // The frame itself serves as the tab sheet of its link, so FrameOfTab leads straight back to
    // it. LinkKind 3 has no meaning here beyond showing up in the hint and in Followed.
    TTestPanel() : TForm(nullptr, TNew{}) {
        SetName("Panel");
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 400, 500);
        Frame = Create<TTestManagerFrame>(this);
        Frame->SetParent(this);
        Link.Tree = Frame->Tree;
        Link.DisplayColumn = Frame->Price;
        Link.GuidColumn = Frame->Guid;
        Link.TabSheet = Frame;
        Link.LinkKind = 3;
    }
    const THyperLink* FindHyperLink(TdxTreeList* Tree, TdxTreeListColumn* Column) override {
        return Tree == Link.Tree && Column == Link.DisplayColumn ? &Link : nullptr;
    }
    TAbstractManagerFrame* FrameOfTab(TWinControl* TabSheet) override { return TabSheet == Frame ? Frame : nullptr; }
    void FollowHyperLink(TWinControl* TabSheet, const std::string& GUID, uint8_t LinkKind) override {
        Followed.push_back(GUID + "/" + std::to_string(LinkKind));
    }
    void RequestSupplierLiveQuotes(const std::string& GUID) override { Requested.push_back(GUID); }
    // EUR and 250 differ from the USD and 1 that a frame without a panel falls back to, so a test
    // can tell the two sources apart.
    std::string PreferredCurrency() override { return "EUR"; }
    int ProductionQuantity() override { return 250; }
    std::string SelectedWorkspaceGUID() override { return {}; }

    TTestManagerFrame* Frame;
    THyperLink Link;
    std::vector<std::string> Followed, Requested;
};

class FrameBaseTest : public test::TLifeCycleCacheTest {
public:
    void SetUp() override {
        // Application, screen and windows left by an earlier test are dropped before the base
        // fixture sets up, and again after it is torn down, so no test starts with another's
        // forms.
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
        TLifeCycleCacheTest::SetUp();
        backend::SetPresenterOutput([this](const std::string& line) { Printed.push_back(line); });
        Panel = Create<TTestPanel>();
        Frame = Panel->Frame;
        Panel->Show();
        PumpForms();
    }
    void TearDown() override {
        // The output callback refers to this fixture, so it is taken off first. Panel is null when
        // a test has freed it itself.
        backend::SetPresenterOutput(nullptr);
        if (Panel) Panel->Free();
        FreeCommandManager();
        TLifeCycleCacheTest::TearDown();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }
    static void PumpForms() {
        // Idle work may post messages of its own, so the queue is emptied once more after it.
        Application()->ProcessMessages();
        Application()->Idle();
        Application()->ProcessMessages();
    }
    // Runs presenter script lines; the printed lines are those of this run.
    void Run(const std::string& Text) {
        std::istringstream lines(Text);
        backend::TPresenterScript script(lines, "test");
        std::string errors;
        Printed.clear();
        ASSERT_EQ(0, script.Run(errors)) << errors;
    }
    // Rows: "row N" with a GUID and a price; the first has two children.
    void Fill(int Rows = 4) {
        // With the four default rows the tree holds 8 nodes: 4 at the top, 2 children under the
        // first and 1 grandchild under each child. The branches start collapsed, so visible rows 0
        // to 3 are the top nodes.
        Frame->Tree->BeginUpdate();
        for (int i = 0; i < Rows; ++i) {
            TdxTreeListNode* node = Frame->Tree->Add();
            node->SetStrings(Frame->Name->Index(), "row " + std::to_string(i));
            node->SetStrings(Frame->Price->Index(), "12.50");
            node->SetStrings(Frame->Guid->Index(), "GUID-" + std::to_string(i));
        }
        for (int i = 0; i < 2; ++i) {
            TdxTreeListNode* child = Frame->Tree->Items(0)->AddChild();
            // Texts go into column 0, the Name column; children have no price and no GUID.
            child->SetStrings(0, "child " + std::to_string(i));
            child->AddChild()->SetStrings(0, "grandchild " + std::to_string(i));
        }
        Frame->Tree->EndUpdate();
        PumpForms();
    }
    // The middle of a header (or of a body row) in the tree's client coordinates, as script text.
    std::string HeaderPoint(TdxTreeListColumn* Column) {
        const RECT r = Frame->Tree->HeaderRect(Column);
        return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    }
    std::string RowPoint(int Row) {
        // The Kind column is used because it carries no link: a click at this point cannot follow
        // one. Row counts visible rows, so the same number means another node once a branch is
        // expanded.
        const RECT r = Frame->Tree->CellRect(Frame->Tree->VisibleRow(Row), Frame->Kind);
        return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    }
    std::vector<std::string> MenuCaptions(TPopupMenu* Menu) {
        std::vector<std::string> out;
        for (int i = 0; i < Menu->Items()->Count(); ++i) out.push_back(Menu->Items()->Items(i)->Caption());
        return out;
    }
    ComPtr<IUnknown> Folder() {
        ComPtr<IULB_DocumentFolder> folder;
        ULB->NewDocumentFolder(folder.Put());
        Set(folder, &IULB_DocumentFolder::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        return ComPtr<IUnknown>(folder.Get());
    }
    ComPtr<IUnknown> Category() {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Set(category, &IULB_Category::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        return ComPtr<IUnknown>(category.Get());
    }

    // Time moves when a script says advance, so the hint's delay can be checked to the
    // millisecond.
    win::TVirtualClockScope Clock{1000};
    TTestPanel* Panel = nullptr;
    TTestManagerFrame* Frame = nullptr;
    std::vector<std::string> Printed;
};

// ---- column chooser ----

// Hears of the components it watches as they go, in that order.
class TGoneWatch : public TComponent {
public:
    TGoneWatch() : TComponent(nullptr) {}
    // The name is stored now because the component is being destroyed when the notification comes,
    // too late to ask it for a caption. FreeNotification is what makes an unrelated component
    // report its end to this one.
    void Watch(TComponent* Component, const std::string& Name) {
        FNames[Component] = Name;
        Component->FreeNotification(this);
    }
    std::vector<std::string> Gone;

protected:
    void Notification(TComponent* Component, TOperation Operation) override {
        TComponent::Notification(Component, Operation);
        if (Operation == opRemove && FNames.count(Component)) Gone.push_back(FNames[Component]);
    }

private:
    std::map<TComponent*, std::string> FNames;
};

TEST_F(FrameBaseTest, ARightClickOnTheHeaderOpensTheChooserWithTheFirstColumnFixed) {
    Fill();
    // expect-menu has to come before the right click, since the menu opens while that click is
    // handled. The items are printed before the selection, so the list shows the state before Unit
    // Price is switched off.
    Run("expect-menu\nrclick Tree " + HeaderPoint(Frame->Kind) + "\nitems menu\nselect menu \"Unit Price\"\n");
    // The GUID column and the "-" column are never offered; band 1 starts after a separator; a
    // column without a caption shows its band's.
    EXPECT_EQ((std::vector<std::string>{"0 Name disabled checked", "1 Kind checked", "2 -", "3 Unit Price checked",
                                        "4 Stock checked"}),
              Printed);
    EXPECT_FALSE(Frame->Price->Visible());
    // Count, the band's other column, is still visible, and so the band is too.
    EXPECT_TRUE(Frame->Tree->Bands()->Items(1)->Visible());

    // Hiding the band's last visible column hides the band; showing one shows it again.
    Run("expect-menu\nrclick Tree " + HeaderPoint(Frame->Kind) + "\nselect menu Stock\n");
    EXPECT_FALSE(Frame->Count->Visible());
    EXPECT_FALSE(Frame->Tree->Bands()->Items(1)->Visible());
    Run("expect-menu\nrclick Tree " + HeaderPoint(Frame->Kind) + "\nitems menu\nselect menu \"Unit Price\"\n");
    EXPECT_EQ((std::vector<std::string>{"0 Name disabled checked", "1 Kind checked", "2 -", "3 Unit Price",
                                        "4 Stock"}),
              Printed);
    EXPECT_TRUE(Frame->Price->Visible());
    EXPECT_TRUE(Frame->Tree->Bands()->Items(1)->Visible());
    EXPECT_TRUE(Frame->Executed.empty());

    // The frame frees the command menu's items itself (they hold command details); the chooser's
    // items are left to their menu and go with it, after the frame's tree.
    TMenuItem* items = Frame->ColumnChooserMenu()->Items();
    ASSERT_EQ(5, items->Count());
    TGoneWatch watch;
    watch.Watch(Frame->Tree, "tree");
    std::vector<std::string> gone = {"tree"};
    for (int i = 0; i < items->Count(); ++i) {
        watch.Watch(items->Items(i), items->Items(i)->Caption());
        // Each caption goes in right behind tree and pushes the earlier ones back, so items 0 to 4
        // end up as 4, 3, 2, 1, 0.
        gone.insert(gone.begin() + 1, items->Items(i)->Caption());  // a menu frees its items last first
    }
    watch.Watch(Frame->ColumnChooserMenu(), "chooser");
    gone.push_back("chooser");
    Panel->Free();
    // Both pointers are cleared so that TearDown does not free the panel again. The watch stands
    // on the stack and outlives the panel, so it is there to hear the removals.
    Panel = nullptr;
    Frame = nullptr;
    EXPECT_EQ(gone, watch.Gone);
}

TEST_F(FrameBaseTest, HiddenColumnsAreThoseNamedGuidOrCaptionedDash) {
    // Either sign is enough: a name that ends in exactly GUID, or a caption that is exactly one
    // dash. Column_GUIDs fails on its last letter and the caption -- on its length.
    struct Case {
        const char* Name;
        const char* Caption;
        bool Hidden;
    } cases[] = {
        {"Column_GUID", "Anything", true},
        {"Column_ItemGUID", "", true},
        {"Column_MyGuid", "Guid", false},  // the name's ending compares with its case
        {"Column_Plain", "-", true},
        {"Column_GUIDs", "GUIDs", false},
        {"Column_Plain2", "--", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TdxTreeListColumn* column = Frame->AddColumn(c.Name, c.Caption, 0, 10);
        EXPECT_EQ(c.Hidden, Frame->IsHiddenColumn(column));
    }
    // A null column counts as hidden.
    EXPECT_TRUE(Frame->IsHiddenColumn(nullptr));
}

// ---- command menu ----

TEST_F(FrameBaseTest, TheCommandMenuGroupsTheContextsCommandsWithOneSeparatorBetweenGroups) {
    // Offered is what the context allows, the three flags say which targets go with it, and Menu
    // is the full result. The first row shows that groups, not ids, decide the order: id 22,
    // Create Document, comes after Delete Folder with id 27. A separator stands between two groups
    // that both have items, which is why {23, 27} gives none.
    struct Case {
        const char* What;
        std::vector<int> Offered;
        bool Folder, Category, Global;
        std::vector<std::string> Menu;
    } cases[] = {
        {"a folder's commands, then the document group",
         {22, 23, 24, 25, 26, 27},
         true, false, false,
         {"Add Subfolder...", "Rename Folder...", "Move Folder...", "Delete Folder...", "-", "Create Document..."}},
        {"ids not offered are left out, and so is an empty group",
         {23, 27},
         true, false, false,
         {"Add Subfolder...", "Delete Folder..."}},
        {"the first item is never a separator", {22}, true, false, false, {"Create Document..."}},
        {"two records in target order",
         {3, 8, 23},
         true, true, false,
         {"Add Subfolder...", "-", "Add Subcategory...", "-", "Create Design Item..."}},
        {"the global target's commands", {41, 47, 56}, false, false, true,
         {"Add Workspace...", "-", "Add Supplier...", "-", "Add Location..."}},
        {"nothing offered", {}, true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Frame->Offered = 0;
        // The 1 is widened to TCommandSet before the shift: an id such as 56 would not fit in an
        // int.
        for (int id : c.Offered) Frame->Offered |= TCommandSet(1) << id;
        Frame->ContextTargets.clear();
        if (c.Folder) Frame->ContextTargets.push_back(Folder());
        if (c.Category) Frame->ContextTargets.push_back(Category());
        Frame->WithGlobalTarget = c.Global;
        Frame->BuildCommandMenu(Frame->Tree);
        EXPECT_EQ(c.Menu, MenuCaptions(Frame->CommandMenu()));
    }
}

TEST_F(FrameBaseTest, CommandIdsOf64AndMoreAreNeverOffered) {
    // The set has room for ids 0 to 63. With all its bits set, 63 is the last id that can be
    // offered, while 64 and 200 have no bit and are refused for that alone.
    TDesignLibraryCommandList list;
    for (uint8_t id : {64, 5, 200, 63, 7})
        list.Insert(std::make_unique<TDesignLibraryCommandDetails>(true, id, nullptr));
    TMenuItem* menu = Frame->CommandMenu()->Items();
    // AddCommandItems moves the details it takes from the list into the menu's items: 5, 7 and 63
    // go, 2 of the 5 remain. True means that something was added.
    EXPECT_TRUE(Frame->AddCommandItems(menu, ~TCommandSet(0), list));
    std::vector<int> ids;
    for (int i = 0; i < menu->Count(); ++i)
        if (TDesignLibraryCommandDetails* details = TAbstractManagerFrame::CommandDetailsOf(menu->Items(i)))
            ids.push_back(details->CommandId);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<int>{5, 7, 63}), ids);
    // The commands not taken stay in the list.
    ASSERT_EQ(2, list.Count());
    TAbstractManagerFrame::ClearCommandMenu(menu);
    EXPECT_EQ(0, menu->Count());
    EXPECT_FALSE(Frame->AddCommandItems(menu, 0, list));
    EXPECT_FALSE(Frame->FillCommandMenu(nullptr, ~TCommandSet(0), nullptr));
}

TEST_F(FrameBaseTest, ChoosingACommandRunsItWithItsDetailsAndDisabledOnesCannotBeChosen) {
    Fill();
    // Row 3 has no children, so no Expand Subtree entry joins the three commands. It is clicked
    // before the right click so that it is the focused node.
    Frame->Offered = CommandSetOf({22, 23, 25});
    Frame->ContextTargets.push_back(Folder());
    Run("treelist-click Tree 3\nexpect-menu\nrclick Tree " + RowPoint(3) + "\nitems menu\nselect menu \"Rename Folder...\"\n");
    EXPECT_EQ((std::vector<std::string>{"0 Add Subfolder...", "1 Rename Folder...", "2 -", "3 Create Document..."}),
              Printed);
    // 25 is the id of Rename Folder: choosing the item ran it through ExecuteCommand with the
    // details it carried.
    EXPECT_EQ((std::vector<int>{25}), Frame->Executed);

    // Signed out, the record offers nothing: no menu opens at all on a row without children.
    ASSERT_EQ(S_OK, Portal->SignOut());
    Run("rclick Tree " + RowPoint(3) + "\n");
    EXPECT_EQ(0, Frame->CommandMenu()->Items()->Count());
    EXPECT_EQ(nullptr, vcl::ActivePopupMenu());
}

TEST_F(FrameBaseTest, ExpandSubtreeIsOfferedOnAFocusedNodeWithChildrenAndExpandsAllOfIt) {
    Fill();
    // An empty context on a node with children: only the separator and "Expand Subtree".
    Run("treelist-click Tree 0\nexpect-menu\nrclick Tree " + RowPoint(0) + "\nitems menu\nkey Esc\n");
    EXPECT_EQ((std::vector<std::string>{"0 -", "1 Expand Subtree"}), Printed);
    // Dismissed and opened again: the menu is built afresh and every node stays.
    Run("expect-menu\nrclick Tree " + RowPoint(0) + "\nitems menu\nselect menu \"Expand Subtree\"\n");
    EXPECT_EQ((std::vector<std::string>{"0 -", "1 Expand Subtree"}), Printed);
    EXPECT_EQ(8, Frame->Tree->AbsoluteCount());
    TdxTreeListNode* top = Frame->Tree->Items(0);
    EXPECT_TRUE(top->Expanded());
    EXPECT_TRUE(top->Items(0)->Expanded());
    EXPECT_TRUE(top->Items(1)->Expanded());
    EXPECT_FALSE(Frame->Tree->Items(1)->Expanded());

    // A focused node without children, or none: nothing to offer.
    Run("treelist-click Tree 7\nrclick Tree " + RowPoint(7) + "\n");
    // With the first branch fully open its 5 nodes take rows 0 to 4, so rows 5 to 7 are row 1 to
    // row 3, and row 7 is the childless last node.
    EXPECT_EQ(0, Frame->CommandMenu()->Items()->Count());
    Frame->Tree->SetFocusedNode(nullptr);
    Frame->BuildCommandMenu(Frame->Tree);
    EXPECT_EQ(0, Frame->CommandMenu()->Items()->Count());
}

TEST_F(FrameBaseTest, ATreeWithAMenuOfItsOwnGetsNoCommandMenu) {
    Fill();
    Frame->Offered = CommandSetOf({23});
    Frame->ContextTargets.push_back(Folder());
    auto* own = new TPopupMenu(Frame);
    auto* item = new TMenuItem(own);
    item->SetCaption("Own item");
    own->Items()->Add(item);
    Frame->Tree->SetPopupMenu(own);
    Run("expect-menu\nrclick Tree " + RowPoint(1) + "\nitems menu\nkey Esc\n");
    EXPECT_EQ((std::vector<std::string>{"0 Own item"}), Printed);
    EXPECT_EQ(0, Frame->CommandMenu()->Items()->Count());
}

// ---- link cells ----

TEST_F(FrameBaseTest, HoveringTheTextOfARightAlignedLinkCellShowsItsHintBelowThePointerAfter400Ms) {
    Fill();
    TdxTreeList* tree = Frame->Tree;
    const RECT cell = tree->CellRect(tree->VisibleRow(1), Frame->Price);
    // "12.50" sits at the right of the 90-pixel cell: its middle is a few pixels from the right
    // edge, the cell's left part is off the text.
    const int textX = cell.right - 2 - 6, offX = cell.left + 8, y = (cell.top + cell.bottom) / 2;
    // Checks the two points before they are used, so that a change of font or padding fails here
    // and not in the hint checks below.
    ASSERT_TRUE(Frame->IsOverLinkText(tree, tree->VisibleRow(1), textX, y, Frame->Price));
    ASSERT_FALSE(Frame->IsOverLinkText(tree, tree->VisibleRow(1), offX, y, Frame->Price));

    TGoldenHintForm* hint = Frame->HintForm();
    // At 399 ms after the move nothing shows; the single millisecond that follows makes it 400.
    // The cursor does not wait for the delay and is already a hand.
    Run("move Tree " + std::to_string(textX) + " " + std::to_string(y) + "\nadvance 399\n");
    EXPECT_FALSE(hint->Visible());
    EXPECT_EQ(crHandPoint, tree->Cursor());
    Run("advance 1\n");
    ASSERT_TRUE(hint->Visible());
    // 20 pixels below the pointer, in screen coordinates, since the hint is a window of its own.
    const POINT at = tree->ClientToScreen(POINT{textX, y + 20});
    // The box's corner is at the point; the window holds the shadow's margin around it.
    EXPECT_EQ(at.x - 4, hint->Left());
    EXPECT_EQ(at.y - 4, hint->Top());
    EXPECT_EQ(at.x, hint->LastPoint().x);
    EXPECT_EQ(at.y, hint->LastPoint().y);

    // Off the text the hint goes and nothing comes back.
    Run("move Tree " + std::to_string(offX) + " " + std::to_string(y) + "\nadvance 1000\n");
    EXPECT_FALSE(hint->Visible());
    EXPECT_EQ(crDefault, tree->Cursor());

    // A cell of an unlinked column shows nothing either.
    const RECT kind = tree->CellRect(tree->VisibleRow(1), Frame->Kind);
    Run("move Tree " + std::to_string(kind.left + 3) + " " + std::to_string(y) + "\nadvance 1000\n");
    EXPECT_FALSE(hint->Visible());
}

TEST_F(FrameBaseTest, TheHintAsksTheTargetFrameAndAClickFollowsTheLink) {
    Fill();
    TdxTreeList* tree = Frame->Tree;
    // The GUID comes from the node's GuidColumn cell and the kind from the link; the text is made
    // by the frame that the panel names for the link's tab.
    EXPECT_EQ("Supplier item GUID-2 kind 3", GetHyperLinkHint(Panel, &Panel->Link, tree->Items(2)));
    // An empty display cell, a node of another tree or no link: no hint.
    tree->Items(2)->SetStrings(Frame->Price->Index(), "");
    EXPECT_EQ("", GetHyperLinkHint(Panel, &Panel->Link, tree->Items(2)));
    EXPECT_EQ("", GetHyperLinkHint(Panel, nullptr, tree->Items(1)));
    EXPECT_EQ("", GetHyperLinkHint(nullptr, &Panel->Link, tree->Items(1)));

    const RECT cell = tree->CellRect(tree->VisibleRow(1), Frame->Price);
    const int y = (cell.top + cell.bottom) / 2;
    // 8 pixels from the right edge is on the text, 4 from the left edge is beside it: the first
    // click follows the link, the second leaves Followed at one entry.
    Run("click Tree " + std::to_string(cell.right - 8) + " " + std::to_string(y) + "\n");
    EXPECT_EQ((std::vector<std::string>{"GUID-1/3"}), Panel->Followed);
    Run("click Tree " + std::to_string(cell.left + 4) + " " + std::to_string(y) + "\n");
    EXPECT_EQ(1u, Panel->Followed.size());
}

TEST_F(FrameBaseTest, KeysAndFocusLossHideTheHintAndLinkCellsAreDrawnUnderlined) {
    Fill();
    TdxTreeList* tree = Frame->Tree;
    const RECT cell = tree->CellRect(tree->VisibleRow(1), Frame->Price);
    Run("move Tree " + std::to_string(cell.right - 8) + " " + std::to_string((cell.top + cell.bottom) / 2) +
        "\nadvance 400\n");
    ASSERT_TRUE(Frame->HintForm()->Visible());
    WORD key = VK_DOWN;
    Frame->TreeKeyDown(tree, key, TShiftState());
    EXPECT_FALSE(Frame->HintForm()->Visible());

    TFont font;
    TdxTreeListDrawCellInfo info;
    info.Font = &font;
    info.Node = tree->Items(1);
    info.Column = Frame->Price;
    Frame->TreeCustomDrawCell(tree, info);
    EXPECT_TRUE(font.Style().Contains(fsUnderline));
    EXPECT_EQ(clBlue, font.Color());
    // A new font for each drawing, as the handler changes the one it is given and the underline
    // would carry over.
    TFont selectedFont;
    info.Font = &selectedFont;
    info.Selected = true;
    Frame->TreeCustomDrawCell(tree, info);
    EXPECT_TRUE(selectedFont.Style().Contains(fsUnderline));
    EXPECT_NE(clBlue, selectedFont.Color());
    TFont plain;
    info.Font = &plain;
    info.Column = Frame->Kind;
    Frame->TreeCustomDrawCell(tree, info);
    EXPECT_FALSE(plain.Style().Contains(fsUnderline));
}

// ---- failed requests ----

TEST_F(FrameBaseTest, AFailedManagerNotificationIsShownUnderItsCommandsErrorCaption) {
    // A null Shown marks the row in which no message box may appear, the successful one. Command
    // 200 has no caption of its own, so the box goes up under plain Error.
    struct Case {
        const char* Text;
        bool Success;
        uint8_t Command;
        const char* Caption;
        const char* Shown;
    } cases[] = {
        {"", false, 36, "Error Locking Document Revision", "An unknown error occurred."},
        {"Lock trouble", false, 36, "Error Locking Document Revision", "Lock trouble"},
        {"Gone", false, 57, "Error Editing Workspace", "Gone"},
        {"No row", false, 200, "Error", "No row"},  // outside the table: the box's own caption
        {"", true, 36, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // A new isolated user for each row, so Shown holds this row's messages alone.
        test::TIsolatedUser user;
        Frame->HandleNotification(
            MakeInterfaced<TManagerNotification>(WideString(c.Text), nullptr, c.Success, c.Command).Get());
        if (!c.Shown) {
            EXPECT_TRUE(user.Shown.empty());
            continue;
        }
        ASSERT_EQ(1u, user.Shown.size());
        EXPECT_EQ(c.Caption, user.Shown[0].Caption);
        EXPECT_EQ(c.Shown, user.Shown[0].Message);
    }
    // A notification that is no manager notification is not the base's to show.
    test::TIsolatedUser user;
    Frame->HandleNotification(MakeInterfaced<TPortalNotification>(WideString("Failed"), nullptr).Get());
    Frame->HandleNotification(nullptr);
    EXPECT_TRUE(user.Shown.empty());
}

// ---- layouts ----

class FrameLayoutTest : public FrameBaseTest {
public:
    using Key = std::tuple<std::string, std::string, std::string>;
    // Belongs to the fixture and not to the panel, so the texts survive Restart as they would
    // survive the program's end.
    ComPtr<test::TTestOptions> Options = MakeInterfaced<test::TTestOptions>();
    // Indexing creates a missing entry, and the reference lets a test both read and plant a text.
    // The middle key is the frame's component name.
    std::string& Stored(const std::string& Name) { return Options->Values[Key{"Velmora", "TestFrame", Name}]; }
    void Save() {
        ComPtr<IOptionsWriter> writer;
        ASSERT_EQ(S_OK, Options->GetOptionsWriter(WideString("Velmora").c_bstr(), writer.Put()));
        Frame->SaveLayout(writer.Get());
    }
    // A new panel, as after a restart, with the stored layout loaded.
    void Restart() {
        // Frame and its columns are new objects after this, with their design widths; pointers
        // taken before a Restart are dead. The layout is loaded once the new panel has been shown
        // and laid out.
        Panel->Free();
        Panel = Create<TTestPanel>();
        Frame = Panel->Frame;
        Panel->Show();
        PumpForms();
        ComPtr<IOptionsReader> reader;
        ASSERT_EQ(S_OK, Options->GetOptionsReader(WideString("Velmora").c_bstr(), WideString().c_bstr(), reader.Put()));
        Frame->LoadLayout(reader.Get());
        PumpForms();
    }
};

TEST_F(FrameLayoutTest, ColumnWidthsAndVisibilitySurviveARestart) {
    Frame->Name->SetWidth(120);
    Frame->Kind->SetWidth(80);
    Frame->Kind->SetVisible(false);
    Frame->Price->SetWidth(70);
    Frame->Guid->SetWidth(44);
    // A minus marks a hidden column and keeps its width: Kind, 80 wide and hidden, becomes -80.
    // Guid's 44 is not written, which is why it is back at its design width of 40 after the
    // restart.
    Save();
    // Captions with blanks are quoted; the GUID and "-" columns are not stored; the band caption
    // of the captionless column is not its name here.
    EXPECT_EQ("Name=120,Kind=-80,\"Unit Price=70\",=50", Stored("TreeColumnWidths"));
    Restart();
    EXPECT_EQ(120, Frame->Name->Width());
    EXPECT_EQ(80, Frame->Kind->Width());
    EXPECT_FALSE(Frame->Kind->Visible());
    EXPECT_EQ(70, Frame->Price->Width());
    EXPECT_TRUE(Frame->Price->Visible());
    EXPECT_EQ(40, Frame->Guid->Width());
}

TEST_F(FrameLayoutTest, StoredWidthTextsAreReadAsWritten) {
    // The expected widths follow from a few rules. The first entry for a caption counts, letter
    // case does not, and blanks separate entries like commas. A width is held between 20 and
    // 16384, so 0 gives 20 and 2147483647 gives 16384. A number too long to be read leaves the
    // design width: Name stays 100. The smallest 64-bit number can still be read, so Unit Price is
    // hidden with width 16384.
    struct Case {
        const char* Text;
        int NameWidth, KindWidth, PriceWidth;
        bool KindVisible, PriceVisible;
    } cases[] = {
        {"Name=-80", 80, 60, 90, true, true},
        {"name=abc,KIND=-30", 100, 30, 90, false, true},  // not a number: the width kept, shown
        {"\"Unit Price=55\",\"Unit Price=66\"", 100, 60, 55, true, true},
        {"", 100, 60, 90, true, true},
        {",,=,Name,\"\"\"Name\"\"=3\"", 100, 60, 90, true, true},
        {"Kind=32 Kind=33", 100, 32, 90, true, true},
        // Damaged or edited texts: no width beyond the widest screen or below the minimum, and
        // the most negative numbers hide without overflowing.
        {"Name=2147483647,Kind=-2147483648", 16384, 16384, 90, false, true},
        {"Name=99999999999999999999,Kind=0,\"Unit Price=-9223372036854775808\"", 100, 20, 16384, true, false},
        {"Name=-1", 20, 60, 90, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Stored("TreeColumnWidths") = c.Text;
        // Restart also puts back the design widths of 100, 60 and 90, so no row sees what the last
        // one loaded.
        Restart();
        EXPECT_EQ(c.NameWidth, Frame->Name->Width());
        EXPECT_EQ(c.KindWidth, Frame->Kind->Width());
        EXPECT_EQ(c.PriceWidth, Frame->Price->Width());
        EXPECT_EQ(c.KindVisible, Frame->Kind->Visible());
        EXPECT_EQ(c.PriceVisible, Frame->Price->Visible());
    }
}

// A panel docked narrow squeezes its auto-fitted grids, those never shown most of all; the widths
// stored are still the ones set, also for a column hidden after it was fitted.
TEST_F(FrameLayoutTest, ANarrowAutoFittedTreeStoresTheWidthsAsSet) {
    // The four stored columns are set to 300 pixels together, and the tree is cut to 60, so the
    // auto-fit has to shrink them.
    Frame->Tree->SetOptions(Frame->Tree->Options() + TdxTreeListOptions{aoAutoWidth});
    Frame->Tree->SetWidth(60);
    PumpForms();
    ASSERT_LT(Frame->Name->Width(), 100) << "the narrow tree squeezes its columns";
    Frame->Kind->SetVisible(false);
    PumpForms();
    Save();
    EXPECT_EQ("Name=100,Kind=-60,\"Unit Price=90\",=50", Stored("TreeColumnWidths"));
    Restart();
    EXPECT_EQ(100, Frame->Name->Width());
    EXPECT_EQ(60, Frame->Kind->Width());
    EXPECT_FALSE(Frame->Kind->Visible());
    EXPECT_EQ(90, Frame->Price->Width());
    EXPECT_EQ(50, Frame->Count->Width());
}

TEST_F(FrameLayoutTest, ColumnsSharingACaptionTakeTheFirstEntryAndHugeTextsDoNoHarm) {
    Frame->Kind->SetCaption("Name");
    Stored("TreeColumnWidths") = "Name=33,Name=44";
    Restart();
    // The restarted panel has the caption Kind again, so it is changed once more and the widths
    // are loaded a second time by hand.
    Frame->Kind->SetCaption("Name");
    ComPtr<IOptionsReader> reader;
    ASSERT_EQ(S_OK, Options->GetOptionsReader(WideString("Velmora").c_bstr(), WideString().c_bstr(), reader.Put()));
    Frame->LoadColumnWidths(reader.Get(), Frame->Tree);
    EXPECT_EQ(33, Frame->Name->Width());
    EXPECT_EQ(33, Frame->Kind->Width());

    std::string huge;
    for (int i = 0; i < 10000; ++i) huge += "\"Col " + std::to_string(i) + "=" + std::to_string(i) + "\",";
    huge += "Name=77";
    Stored("TreeColumnWidths") = huge;
    // The reader made earlier sees the new text, as it reads the value when asked. Name's entry is
    // the last of 10001.
    Frame->LoadColumnWidths(reader.Get(), Frame->Tree);
    EXPECT_EQ(77, Frame->Name->Width());
}

TEST_F(FrameLayoutTest, SectionHeightsAndCollapsedSectionsSurviveARestart) {
    const int before = Frame->Section(0)->Height();
    Frame->Section(0)->SetHeight(before + 40);
    PumpForms();
    // Read back after the pump, because the panel shares out its room and the height set need not
    // be the height given.
    const int top = Frame->Section(0)->Height(), middle = Frame->Section(1)->Height(),
              bottom = Frame->Section(2)->Height();
    ASSERT_GT(top, middle);
    Save();
    EXPECT_EQ("Top=" + std::to_string(top) + ",Middle=" + std::to_string(middle) + ",Bottom=" + std::to_string(bottom),
              Stored("SectionsSectionHeights"));
    Restart();
    EXPECT_EQ(top, Frame->Section(0)->Height());
    EXPECT_EQ(middle, Frame->Section(1)->Height());
    EXPECT_EQ(bottom, Frame->Section(2)->Height());

    // A negative height: the section comes back collapsed, the others share the room as stored.
    Stored("SectionsSectionHeights") = "Top=100,Middle=-50,Bottom=300,Unknown=7";
    Restart();
    auto* middleSection = dynamic_cast<TXPCustomCollapseSection*>(Frame->Section(1));
    ASSERT_NE(nullptr, middleSection);
    EXPECT_TRUE(middleSection->Collapsed());
    const int shown = Frame->Section(0)->Height() + Frame->Section(2)->Height();
    // Top and Bottom share what is left in the ratio 100 to 300, so Top gets 100 / 400, a quarter
    // of the two; 1 pixel is allowed for rounding.
    EXPECT_NEAR(shown / 4.0, Frame->Section(0)->Height(), 1.0);
    Save();
    EXPECT_EQ(0u, Stored("SectionsSectionHeights").find("Top=" + std::to_string(Frame->Section(0)->Height()) + ",Middle=-"));
}

// Entries that store no height (zero, a text that is no whole number) count as missing: the
// section keeps its design height's share, and a sign alone collapses nothing.
TEST_F(FrameLayoutTest, UnreadableSectionHeightsLeaveTheDesignHeights) {
    // The reference run: with an entry for Bottom alone, Top and Middle are missing and keep their
    // design share. Each text below must give these same two heights, as its entries for Top and
    // Middle store none.
    Stored("SectionsSectionHeights") = "Bottom=300";
    Restart();
    const int top = Frame->Section(0)->Height(), middle = Frame->Section(1)->Height();
    // Middle=-2147483648 is treated as unreadable here, whereas the same number in a column width
    // is clamped and hides the column.
    for (const char* text : {"Top=0,Middle=abc,Bottom=300", "Top=,Middle=-0,Bottom=300", "Top=1e3,Middle=-2147483648,Bottom=300"}) {
        SCOPED_TRACE(text);
        Stored("SectionsSectionHeights") = text;
        Restart();
        EXPECT_EQ(top, Frame->Section(0)->Height());
        EXPECT_EQ(middle, Frame->Section(1)->Height());
        EXPECT_FALSE(dynamic_cast<TXPCustomCollapseSection*>(Frame->Section(1))->Collapsed());
    }
}

// ---- the rest the base offers ----

TEST_F(FrameBaseTest, SetupTreeColoursTheTreeAndItsBorderAndKeepsACellDrawingHandlerOfItsOwn) {
    auto* border = new TXPExtPanel(Frame);
    border->SetParent(Frame);
    auto* own = new TdxTreeList(Frame);
    own->SetParent(border);
    int ownDrawn = 0;
    // Set before SetupTree: the base must leave a handler that is already there, and the counter
    // shows that this one still runs.
    own->OnCustomDrawCell = [&](TObject*, TdxTreeListDrawCellInfo&) { ++ownDrawn; };
    Frame->SetupTree(own, border);
    EXPECT_EQ(Frame->BorderColor(), border->BorderColor());
    EXPECT_EQ(Frame->PanelColor(), border->Color());
    EXPECT_EQ(clWindow, own->Color());
    EXPECT_EQ(clBtnFace, own->HeaderColor());
    EXPECT_EQ(clBtnFace, own->BandColor());
    EXPECT_EQ(cl3DDkShadow, own->HeaderFont().Color());
    EXPECT_EQ(cl3DDkShadow, own->BandFont().Color());
    EXPECT_TRUE(own->OnMouseDown && own->OnMouseUp && own->OnMouseMove && own->OnKeyDown && own->OnExit);
    TdxTreeListDrawCellInfo info;
    own->OnCustomDrawCell(own, info);
    EXPECT_EQ(1, ownDrawn);
    // The colours: the face scaled by 1.1, the dark shadow by 0.9 (system colours resolved).
    TColor face, shadow;
    GetPanelFaceAndShadowColors(face, shadow);
    EXPECT_EQ(ScaleColor(face, 1.1), Frame->PanelColor());
    EXPECT_EQ(GetDarkShadowColor(), Frame->BorderColor());
    Frame->SetupTree(nullptr, nullptr);

    // FocusTree makes the tree the panel's active control.
    Fill();
    Frame->FocusTree(Frame->Tree);
    EXPECT_EQ(Frame->Tree, Panel->ActiveControl());
}

TEST_F(FrameBaseTest, PanelValuesComeFromThePanelAndPricesConvertIntoItsCurrency) {
    std::string code;
    Frame->GetPreferredCurrency(code);
    EXPECT_EQ("EUR", code);
    EXPECT_EQ(250, Frame->GetProductionQuantity());
    Frame->RequestLiveQuotes("SI-1");
    EXPECT_EQ((std::vector<std::string>{"SI-1"}), Panel->Requested);
    // An empty code is dollars; the seed's rates are USD 1.0 and EUR 0.92, GBP 0.79.
    FreeExchangeRateTable();
    // 10 dollars at 0.92 euros to the dollar are 9.2; the panel's preferred currency is the
    // target.
    EXPECT_NEAR(9.2, double(Frame->ConvertPrice("", 10)), 1e-9);
    EXPECT_NEAR(9.2, double(Frame->ConvertPrice("USD", 10)), 1e-9);
    // Through the dollar: 10 pounds / 0.79 are about 12.66 dollars, times 0.92 about 11.65 euros.
    EXPECT_NEAR(0.92 / 0.79 * 10, double(Frame->ConvertPrice("GBP", 10)), 1e-9);
    // A currency without a rate converts to NaN.
    EXPECT_TRUE(std::isnan(double(Frame->ConvertPrice("XXX", 10))));
    // The table is dropped before and after the conversions, so it is built from this test's seed
    // and not kept for another.
    FreeExchangeRateTable();
    // A frame of no panel: "USD" and 1.
    TTestManagerFrame* alone = Create<TTestManagerFrame>(nullptr);
    alone->GetPreferredCurrency(code);
    EXPECT_EQ("USD", code);
    EXPECT_EQ(1, alone->GetProductionQuantity());
    EXPECT_EQ(TAbstractManagerFrame::LinkHintDelay, alone->HintForm()->GetDelay());
    // No owner, so it is freed by hand.
    alone->Free();
}

}  // namespace
