// The D-Items tab's context commands over the D-Items commands' store, in-process: the ids and
// targets each tree offers (nil targets included), the BOM tree's own popup with a submenu per
// designator, the stop rules of "Move Category...", and what the commands send with which
// context values, answered as a user would.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/vcl/Menus.h"
#include "src/model/CommandManager.h"
#include "src/panel/ditems/DItemsCommandRules.h"
#include "src/panel/ditems/Form_EditBOMItem.h"
#include "tests/src/panel/ditems/DItemsCommandsTesting.h"

namespace velmora::test {
namespace {

using records::GUIDOf;
using records::Text;

// Runs the D-Items frame's context commands by number and reads back what they did: the operations
// taken since a mark, the message boxes shown and the context values of the last request. The
// helpers turn trees, targets and menus into plain text, so that a whole offer can be compared at
// once. Answers to message boxes, choosers and dialogs have to be prepared before the command
// runs, because it asks for them while it is running. Tests that follow a request to its end call
// Pump between the command and their checks.
class VelmoraCommands : public TDItemsCommandsTest {
protected:
    // What a tree offers: the command ids as a set and the targets in their order. A nil target
    // keeps its place as an empty string, because the tests compare by position.
    struct TContext {
        TCommandSet Commands = 0;
        std::vector<std::string> Targets;  // GUIDs, "" for nil
    };
    // Asks the frame for the tree's offer and reduces each target to its GUID. A nil entry, or one
    // that does not support IPRT_Object, becomes an empty string instead of being left out.
    TContext ContextOf(TdxTreeList* Tree) {
        TContext context;
        ComPtr<IInterfaceList> targets = NewInterfaceList();
        Frame->GetCommandContext(Tree, context.Commands, targets.Get());
        for (int i = 0; i < targets->GetCount(); ++i) {
            ComPtr<IPRT_Object> record;
            if (ComPtr<IUnknown> target = targets->Get(i)) Supports(target.Get(), &record);
            context.Targets.push_back(record ? GUIDOf(record.Get()) : std::string());
        }
        return context;
    }
    // Captions of a menu's items, separators as "-", submenus as "Caption>[a|b]".
    static std::string MenuText(TMenuItem* Menu) {
        std::string text;
        for (int i = 0; i < Menu->Count(); ++i) {
            TMenuItem* item = Menu->Items(i);
            if (!text.empty()) text += ", ";
            text += item->Caption();
            if (item->Count() > 0) text += ">[" + MenuText(item) + "]";
        }
        // A submenu whose first caption is empty yields a list that begins with a comma. Erasing
        // the two characters after the bracket turns "Edit>[, R1]" into "Edit>[R1]", and since
        // each pass shortens the text, the loop ends.
        for (size_t p; (p = text.find(">[, ")) != std::string::npos;) text.erase(p + 2, 2);
        return text;
    }
    // Builds the tree directly for the given revision once the workspace and the page are set,
    // instead of going through a row selected in the item trees.
    void ShowBOMTree(const std::string& Revision) {
        Frame->SelectWorkspace(Beta().Get(), false);
        Frame->ShowDetailsPage("TabSheet_BOMTree");
        Frame->ForgetBOMTree();
        Frame->BuildBOMTreeView(Revision);
    }
    // Finds a row by its own name and its parent's, since one revision can be used under several
    // parents. Rows without a parent do not match, the first match wins, and the result is null
    // when there is none.
    TdxTreeListNode* BOMTreeRow(const std::string& FullId, const std::string& ParentFullId) {
        // The column is found by its name, so its position in the grid does not matter here.
        TdxTreeListColumn* name = Frame->Grid_BOMTree->ColumnByName("BOMTreeColumn_Name");
        for (int i = 0; i < Frame->Grid_BOMTree->AbsoluteCount(); ++i) {
            TdxTreeListNode* row = Frame->Grid_BOMTree->AbsoluteItems(i);
            if (row->Strings(name->Index()) == FullId && row->Parent() &&
                row->Parent()->Strings(name->Index()) == ParentFullId)
                return row;
        }
        return nullptr;
    }
    // Runs the command of the given id on a target, as its menu item would.
    void Execute(uint8_t CommandId, IUnknown* Target) {
        // A menu item carries its details with it; here they are a local that lasts just as long
        // as the call.
        TDesignLibraryCommandDetails details(true, CommandId, Target);
        Frame->ExecuteCommand(&details);
    }
};

TEST_F(VelmoraCommands, EachTreeOffersItsIdsAndTargets) {
    // The levels are loaded from the top down, each with the record to select, because the offers
    // checked below depend on what is selected in the trees.
    Frame->SelectWorkspace(Beta().Get(), false);
    Frame->LoadCategories(ditems::Beta, ditems::Chip, false);
    const std::string item = ditems::RES0001;
    Frame->LoadDItems(ditems::Chip, item, false);
    Frame->LoadRevisions(item, ditems::RES0001_W);
    Frame->ShowRevisionDetails(ditems::RES0001_W);

    const TContext categories = ContextOf(Frame->Grid_Categories);
    EXPECT_EQ(CommandRange(3, 7), categories.Commands);
    // The order counts: the category comes first and its workspace second.
    EXPECT_EQ((std::vector<std::string>{ditems::Chip, ditems::Beta}), categories.Targets);

    const TContext items = ContextOf(Frame->Grid_DItems);
    EXPECT_EQ(CommandSetOf({8, 9, 13, 14, 15, 16}), items.Commands);
    // The item tree passes the revision, the category and the item, in this order. Ids 13 to 16
    // come back in the revision tree below, where the revision is the only target.
    EXPECT_EQ((std::vector<std::string>{ditems::RES0001_W, ditems::Chip, ditems::RES0001}), items.Targets);

    const TContext revisions = ContextOf(Frame->Grid_Revisions);
    EXPECT_EQ(CommandSetOf({13, 14, 15, 16}), revisions.Commands);
    EXPECT_EQ((std::vector<std::string>{ditems::RES0001_W}), revisions.Targets);

    const TContext sources = ContextOf(Frame->Grid_SourceRelationships);
    EXPECT_EQ(CommandRange(44, 46), sources.Commands);
    // Guards the access to the first target, which is the only one fixed here.
    ASSERT_FALSE(sources.Targets.empty());
    EXPECT_EQ(ditems::RES0001_W, sources.Targets[0]);

    // A tree without commands must leave both results as they came in: the set at 0 and the list
    // empty.
    TCommandSet none = 0;
    ComPtr<IInterfaceList> targets = NewInterfaceList();
    Frame->GetCommandContext(Frame->Grid_WhereUsed, none, targets.Get());
    EXPECT_EQ(0u, none) << "a tree without commands offers nothing";
    EXPECT_EQ(0, targets->GetCount());
}

TEST_F(VelmoraCommands, AnEmptyCategoryTreeStillOffersTheWorkspace) {
    Frame->SelectWorkspace(Beta().Get(), false);
    Frame->ClearCategories();
    const TContext categories = ContextOf(Frame->Grid_Categories);
    // The nil keeps the workspace in second place, where it also stands when a category is
    // selected.
    EXPECT_EQ((std::vector<std::string>{"", ditems::Beta}), categories.Targets) << "nil for the missing category";
    // With no category to act on, only the command that needs just the workspace remains in the
    // menu.
    Frame->BuildCommandMenu(Frame->Grid_Categories);
    EXPECT_EQ("Add Top Level Category...", MenuText(Frame->CommandMenu()->Items()));
}

TEST_F(VelmoraCommands, TheBOMTreePopupOffersEditAndDeleteDirectlyOrPerDesignator) {
    ShowBOMTree(ditems::RES0002_W);
    // RES0002-W uses RES0003-W once but RES0001-W three times, as R1, R2 and R3. Links to one
    // child share a row, so this row has quantity 1 and the next one quantity 3.
    TdxTreeListNode* single = BOMTreeRow("RES0002-W", "RES0003-W");
    TdxTreeListNode* gathered = BOMTreeRow("RES0001-W", "RES0002-W");
    ASSERT_NE(nullptr, single);
    ASSERT_NE(nullptr, gathered);

    // The popup is filled for the focused row, so the focus has to be set before the popup handler
    // is called.
    Frame->Grid_BOMTree->SetFocusedNode(single);
    Frame->BomTreePopup(nullptr);
    const std::string singleMenu = MenuText(Frame->PopupMenu_BomTree->Items());
    EXPECT_NE(std::string::npos, singleMenu.find("Edit Item...")) << singleMenu;
    EXPECT_NE(std::string::npos, singleMenu.find("Delete Item...")) << singleMenu;
    EXPECT_EQ(std::string::npos, singleMenu.find(">[")) << "no submenu for quantity 1: " << singleMenu;

    Frame->Grid_BOMTree->SetFocusedNode(gathered);
    Frame->BomTreePopup(nullptr);
    TMenuItem* menu = Frame->PopupMenu_BomTree->Items();
    const std::string gatheredMenu = MenuText(menu);
    EXPECT_NE(std::string::npos, gatheredMenu.find("Edit Item...>[R1, R2, R3]")) << gatheredMenu;
    EXPECT_NE(std::string::npos, gatheredMenu.find("Delete Item...>[R1, R2, R3]")) << gatheredMenu;
    // Each designator's entry acts on its own BOM item.
    for (int i = 0; i < menu->Count(); ++i)
        if (menu->Items(i)->Caption() == "Delete Item...") {
            // The entries follow the order of the designators, so index 1 is R2.
            TMenuItem* r2 = menu->Items(i)->Items(1);
            TDesignLibraryCommandDetails* details = TAbstractManagerFrame::CommandDetailsOf(r2);
            ASSERT_NE(nullptr, details);
            EXPECT_EQ(2, details->CommandId);
            ComPtr<IULB_BomItem> item;
            // The row stands for three BOM items, so the target in the entry's details is what
            // tells them apart; a target taken from the row alone could not.
            Supports(details->Target.Get(), &item);
            EXPECT_EQ(ditems_commands::BomR2, GUIDOf(item.Get()));
        }
}

TEST_F(VelmoraCommands, MoveCategoryStopsForItsPlaceItselfAndItsSubtreeAndMovesOtherwise) {
    // A row fills either the chosen parent or the chosen workspace, and an empty message means
    // that no box may appear. Chip lies under Resistors, and Resistors at the top of Beta, so
    // choosing those places again changes nothing and ends silently. Putting Resistors under Chip
    // would close a circle and is answered with a message.
    struct Case {
        const char* Name;
        const char* Category;
        const char* ChosenParent;
        const char* ChosenWorkspace;
        bool Sent;
        const char* Message;
    } cases[] = {
        {"onto itself", ditems::Resistors, ditems::Resistors, "", false, ""},
        {"where it is", ditems::Chip, ditems::Resistors, "", false, ""},
        {"its workspace as it is", ditems::Resistors, "", ditems::Beta, false, ""},
        {"into its subtree", ditems::Resistors, ditems::Chip, "", false, MoveIntoSubtreeText},
        {"to the top", ditems::Chip, "", ditems::Beta, true, ""},
    };
    // The last row is the only one that sends, so the rows before it all meet the tree as it was
    // at the start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Shown.clear();
        std::vector<std::string> asked;
        TDItemsChoosers choosers;
        choosers.ChooseCategoryOrRoot = [&](const std::string& Workspace, const std::string& Select,
                                            const std::string& Exclude, std::string& Category, std::string& Root) {
            asked = {Workspace, Select, Exclude};
            Category = c.ChosenParent;
            Root = c.ChosenWorkspace;
            return true;
        };
        // The chooser refers to this pass's row and to its list of questions, so the override is a
        // local that ends with the pass.
        TDItemsChoosersOverride use(choosers);
        // The mark is set just before the command, so that Taken lists only what this pass sent.
        const size_t mark = Mark();
        Execute(6, CategoryRecord(c.Category).Get());
        Pump();
        EXPECT_EQ(c.Sent ? std::vector<std::string>{"UpdateCategories"} : std::vector<std::string>{}, Taken(mark));
        if (*c.Message) {
            EXPECT_EQ(std::vector<std::string>{c.Message}, Messages());
            EXPECT_EQ(std::vector<std::string>{"Error Moving Category"}, Captions());
        } else {
            EXPECT_TRUE(Shown.empty());
        }
        // Holds for the stopped rows too: the list has three entries only if the chooser was
        // really asked, so the stop comes after the choice and not before it.
        ASSERT_EQ(3u, asked.size());
        EXPECT_EQ(c.Category, asked[2]) << "the category itself is excluded";
    }
    // Only the row "to the top" sent anything, so the parent and the context values below come
    // from it.
    EXPECT_EQ("", Text(CategoryRecord(ditems::Chip).Get(), &IULB_Category::GetParentCategoryGUID)) << "moved to the top";
    EXPECT_EQ("Notify_MoveCategory", Frame->LastContextValue("DesignLibraryForm_TargetRoutine"));
    EXPECT_EQ("Chip", Frame->LastContextValue("CategoryName"));
}

TEST_F(VelmoraCommands, DeletingABOMItemAsksThenSendsWithTheNamesOfItsRecords) {
    ComPtr<IULB_BomItem> item = Record<IULB_BomItem>(&TLifeCycleManager::GetBomItem, ditems_commands::BomR3);
    // The answer is queued ahead because the question appears, and is answered, inside Execute.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    size_t mark = Mark();
    Execute(2, item.Get());
    Pump();
    EXPECT_TRUE(Taken(mark).empty()) << "No sends nothing";
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("Confirm Delete BOM Item", Shown[0].Caption);
    EXPECT_EQ("Are you sure you want to delete the item: \r\nR3?", Shown[0].Message);

    // After No the record is still there, so the same target can be used again, now with Yes and a
    // new mark.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    mark = Mark();
    Execute(2, item.Get());
    Pump();
    EXPECT_EQ(std::vector<std::string>{"DeleteBomItems"}, Taken(mark));
    // The revision named is the one whose BOM holds R3, not the child revision that R3 uses.
    EXPECT_EQ(ditems::RES0002_W, Frame->LastContextValue("DItemRevisionGUID"));
    EXPECT_EQ("RES0002-W", Frame->LastContextValue("FullRevisionID"));
    EXPECT_EQ("R3", Frame->LastContextValue("BOMItemDesignator"));
    // The lookup goes back to the manager, since the local pointer still holds the deleted record.
    EXPECT_FALSE(Record<IULB_BomItem>(&TLifeCycleManager::GetBomItem, ditems_commands::BomR3));
}

TEST_F(VelmoraCommands, ADeleteThatCannotGoOutIsReportedAtOnce) {
    ComPtr<IULB_SourceRelationship> relationship =
        Record<IULB_SourceRelationship>(&TLifeCycleManager::GetSourceRelationship, ditems::SourcePN1);
    ASSERT_TRUE(relationship);
    // Without the frame's caller registered the request cannot go out.
    bool removed = false;
    // Checking the flag makes sure that the caller was registered and is gone now; otherwise the
    // request could go out and the test would prove nothing.
    Manager->UnregisterCaller(Frame->Caller().Get(), &removed);
    ASSERT_TRUE(removed);
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    Execute(46, relationship.Get());
    // There is no Pump before this check: the report has to be there when Execute returns. The
    // first box is the confirmation and the second the error.
    ASSERT_EQ(2u, Shown.size());
    EXPECT_EQ("Error Deleting Source Relationship", Shown[1].Caption);
    EXPECT_EQ("The request could not be sent to the portal.", Shown[1].Message);
}

TEST_F(VelmoraCommands, PropertiesSendOnlyWhatChanged) {
    // Opens the properties dialog with the given command, plays the script lines, presses OK and
    // returns what was sent. The command is stored in Action for the script to start, because
    // Execute does not come back while the dialog is open.
    const auto run = [&](uint8_t Command, const std::string& Lines) {
        const size_t mark = Mark();
        Action = [&] { Execute(Command, Revision(ditems::RES0001_W).Get()); };
        RunScript("expect-modal TEditDItemRevisionDialog\ntest-run\n" + Lines + "click Button_OK\n");
        Pump();
        return Taken(mark);
    };
    // The completion refills the item's row, whose prices in euros want the exchange rates.
    std::vector<std::string> currency = run(14, "select Combo_Currency EUR\n");
    std::erase(currency, "RefreshExchangeRates");
    // The currency belongs to the design item and the description to the revision, so each change
    // may send its own update and not the other's.
    EXPECT_EQ(std::vector<std::string>{"UpdateDItems"}, currency);
    EXPECT_EQ("RES0001", Frame->LastContextValue("DItemID"));
    EXPECT_EQ(std::vector<std::string>{"UpdateDItemRevisions"}, run(14, "set Edit_Description Text Other\n"));
    EXPECT_EQ("Notify_EditDItemRevision", Frame->LastContextValue("DesignLibraryForm_TargetRoutine"));
    EXPECT_EQ("RES0001-W", Frame->LastContextValue("FullRevisionID"));
    // Command 15 opens the same dialog for viewing, and OK must leave everything as it is.
    EXPECT_EQ(std::vector<std::string>{}, run(15, "")) << "view mode sends nothing";
}

TEST_F(VelmoraCommands, ATargetOfTheWrongKindOrARecordThatLeftDoesNothing) {
    // One mark spans all the commands below, so a request from any of them would show in the
    // single check at the end.
    const size_t mark = Mark();
    Execute(2, Revision(ditems::RES0001_W).Get());  // a revision is no BOM item
    Execute(7, Beta().Get());                        // a workspace is no category
    Execute(13, nullptr);
    // A revision whose design item is gone: "Properties..." shows nothing.
    ComPtr<IULB_DItemRevision> orphan = records::CloneRecord(Revision(ditems::RES0001_W).Get());
    records::SetText(orphan.Get(), &IULB_DItemRevision::SetDItemGUID, "0D140000-0000-4000-8000-0000000000FF");
    Execute(14, orphan.Get());
    Pump();
    EXPECT_TRUE(Taken(mark).empty());
    EXPECT_TRUE(Shown.empty());
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

TEST_F(VelmoraCommands, TheDeletesNameTheirRevisionAndRecordInTheContext) {
    ComPtr<IULB_DItemDocument> link =
        Record<IULB_DItemDocument>(&TLifeCycleManager::GetDItemDocument, "0D220000-0000-4000-8000-000000000003");
    ComPtr<IULB_SourceRelationship> relationship =
        Record<IULB_SourceRelationship>(&TLifeCycleManager::GetSourceRelationship, ditems::SourcePN1);
    ASSERT_TRUE(link);
    ASSERT_TRUE(relationship);
    // The targets are plain pointers; the two smart pointers above keep the records alive while
    // the rows use them.
    struct Case {
        const char* Name;
        uint8_t Command;
        IUnknown* Target;
        const char* Caption;
        const char* Question;
        const char* Operation;
        const char* Title;  // DocRevisionTitle, "" when none is written
    } cases[] = {
        {"supporting document", 12, link.Get(), "Confirm Delete Document Revision",
         "Are you sure you want to delete the link to the document revision?", "DeleteDItemDocuments", "datasheet.jpg"},
        {"source relationship", 46, relationship.Get(), "Confirm Delete Source Relationship",
         "Are you sure you want to delete this source relationship?", "DeleteSourceRelationships", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Cleared on each pass, so that the first box is this row's question.
        Shown.clear();
        vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
        const size_t mark = Mark();
        Execute(c.Command, c.Target);
        Pump();
        ASSERT_EQ(1u, Shown.size());
        EXPECT_EQ(c.Caption, Shown[0].Caption);
        EXPECT_EQ(c.Question, Shown[0].Message);
        EXPECT_EQ(std::vector<std::string>{c.Operation}, Taken(mark));
        EXPECT_EQ(ditems::RES0001_W, Frame->LastContextValue("DItemRevisionGUID"));
        EXPECT_EQ("RES0001-W", Frame->LastContextValue("FullRevisionID"));
        // The first row wrote a title, so the empty one expected in the second shows that it is
        // not carried over into the next request.
        EXPECT_EQ(c.Title, Frame->LastContextValue("DocRevisionTitle"));
    }
}

// The commands a chooser or a confirmation answers, through ExecuteCommand: each sends its
// request, and the choosers are asked with what the target holds.
TEST_F(VelmoraCommands, ChoosersAndConfirmationsLeadToTheirRequests) {
    ComPtr<IULB_DItemRevision> revision = Revision(ditems::RES0001_W);
    ComPtr<IULB_DItemDocument> link =
        Record<IULB_DItemDocument>(&TLifeCycleManager::GetDItemDocument, "0D220000-0000-4000-8000-000000000003");
    ComPtr<IULB_SourceRelationship> relationship =
        Record<IULB_SourceRelationship>(&TLifeCycleManager::GetSourceRelationship, ditems::SourcePN1);
    ComPtr<IULB_Category> chip = CategoryRecord(ditems::Chip);
    ASSERT_TRUE(revision && link && relationship && chip);
    std::vector<std::string> asked;
    TDItemsChoosers choosers;
    // Has no return value: the filled Chosen is the answer. The workspace and the preselected
    // document are noted as one text with a bar between them.
    choosers.SelectDocumentRevision = [&](const std::string& Workspace, const std::string& Preselect,
                                          std::string& Chosen) {
        asked.push_back(Workspace + "|" + Preselect);
        Chosen = ditems_commands::DS100_A;
    };
    choosers.EditSourceRelationship = [&](const std::string& GUID, ComPtr<IULB_SourceRelationship>& Changed) {
        asked.push_back(GUID);
        // The edit is made on a clone, so the stored relationship can change only through the
        // request that is sent.
        Changed = records::CloneRecord(relationship.Get());
        records::SetText(Changed.Get(), &IULB_SourceRelationship::SetVItemGUID, ditems::PN2);
        return true;
    };
    TDItemsChoosersOverride use(choosers);
    // Read before the rows run, because the edit row replaces this very document and is expected
    // to offer the old one as preselected.
    const std::string linked = Text(link.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID);
    struct Case {
        const char* Name;
        uint8_t Command;
        IUnknown* Target;
        // True for a command that a message box answers and false for one that a chooser answers;
        // it decides which of the two is checked after the run.
        bool Confirmed;
        std::vector<std::string> Sent;
        // For adding, nothing is preselected, so the text ends with the bar; for editing, the
        // document now linked follows it. The relationship chooser notes only the GUID.
        std::string Asked;
    } const cases[] = {
        {"add supporting document", 10, revision.Get(), false, {"AddDItemDocuments"}, std::string(ditems::Beta) + "|"},
        {"edit supporting document", 11, link.Get(), false, {"UpdateDItemDocuments"},
         std::string(ditems::Beta) + "|" + linked},
        {"edit source relationship", 45, relationship.Get(), false, {"UpdateSourceRelationships"}, ditems::SourcePN1},
        // The model takes the category's parameters first.
        {"delete category", 7, chip.Get(), true, {"DeleteCategoryParameters", "DeleteCategories"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        asked.clear();
        Shown.clear();
        if (c.Confirmed) vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
        const size_t mark = Mark();
        Execute(c.Command, c.Target);
        Pump();
        EXPECT_EQ(c.Sent, Taken(mark));
        if (c.Confirmed) {
            ASSERT_EQ(1u, Shown.size());
            EXPECT_EQ("Confirm Delete Category", Shown[0].Caption);
            EXPECT_EQ("Are you sure you want to delete the category: Chip?", Shown[0].Message);
        } else {
            EXPECT_EQ(std::vector<std::string>{c.Asked}, asked);
        }
    }
    // Read again from the manager, which shows that the chosen item reached the model and not just
    // the request.
    EXPECT_EQ(ditems::PN2, Text(Record<IULB_SourceRelationship>(&TLifeCycleManager::GetSourceRelationship,
                                                                 ditems::SourcePN1).Get(),
                                &IULB_SourceRelationship::GetVItemGUID));
    EXPECT_FALSE(CategoryRecord(ditems::Chip));
}

// The commands a dialog answers, through ExecuteCommand, answered as a user would.
TEST_F(VelmoraCommands, DialogsLeadToTheirRequests) {
    ComPtr<IULB_BomItem> item = Record<IULB_BomItem>(&TLifeCycleManager::GetBomItem, ditems_commands::BomR3);
    ComPtr<IULB_Category> resistors = CategoryRecord(ditems::Resistors), chip = CategoryRecord(ditems::Chip);
    ASSERT_TRUE(item && resistors && chip);
    struct Case {
        const char* Name;
        uint8_t Command;
        IUnknown* Target;
        // The script waits for a dialog of this class, so a command that opens another one does
        // not pass unnoticed.
        const char* Modal;
        const char* Lines;
        const char* Sent;
    } const cases[] = {
        {"edit BOM item", 1, item.Get(), "TEditBOMItemDialog", "set Edit_Designator Text R7\nclick Button_Ok\n",
         "UpdateBomItems"},
        {"add subcategory", 3, resistors.Get(), "TEditCategoryDialog",
         "set Edit_CategoryName Text \"Thin film\"\nset Edit_CategoryPrefix Text TF\nclick Button_Ok\n", "AddCategories"},
        {"edit category", 5, chip.Get(), "TEditCategoryDialog", "set Edit_CategoryName Text Chips\nclick Button_Ok\n",
         "UpdateCategories"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const size_t mark = Mark();
        // Set before the script runs: the script starts the command and then answers the dialog
        // that the command is waiting on.
        Action = [&] { Execute(c.Command, c.Target); };
        RunScript(std::string("expect-modal ") + c.Modal + "\ntest-run\n" + c.Lines);
        Pump();
        const std::vector<std::string> taken = Taken(mark);
        ASSERT_FALSE(taken.empty());
        // Only the first operation is compared, so requests that follow it do not matter to the
        // row.
        EXPECT_EQ(c.Sent, taken[0]);
    }
    // The record is found by its GUID, which stays the same although its designator has changed
    // from R3 to R7.
    EXPECT_EQ("R7", Text(Record<IULB_BomItem>(&TLifeCycleManager::GetBomItem, ditems_commands::BomR3).Get(),
                         &IULB_BomItem::GetDesignator));
    EXPECT_EQ("Chips", Text(CategoryRecord(ditems::Chip).Get(), &IULB_Category::GetCategoryName));
    // The subcategory went under its target.
    bool added = false;
    const TLifeCycleIndexPtr index = Manager->Index();
    for (int32_t i = 0, n = index->Count<IULB_Category>(); i < n; ++i) {
        IULB_Category* category = index->Item<IULB_Category>(i);
        if (Text(category, &IULB_Category::GetCategoryName) == "Thin film") {
            added = true;
            EXPECT_EQ(ditems::Resistors, Text(category, &IULB_Category::GetParentCategoryGUID));
        }
    }
    EXPECT_TRUE(added);
}

TEST_F(VelmoraCommands, AddItemSendsTheNewItemWithItsDesignatorAndParent) {
    TDItemsChoosers choosers;
    // Stands in for the user's choice of the child revision and ignores what it is asked with;
    // true means that a choice was made.
    choosers.SelectDItemRevision = [](const std::string&, const std::string&, std::string& Chosen) {
        Chosen = ditems::RES0001_W;
        return true;
    };
    TDItemsChoosersOverride use(choosers);
    const size_t mark = Mark();
    // Command 0 takes the revision that is to receive the new item, here RES0003-W.
    Action = [&] { Execute(0, Revision(ditems::RES0003_W).Get()); };
    // The script's "test-step" line runs this step while the dialog is open. It presses the child
    // revision button, which leads to the chooser above, so the item has its child before OK is
    // clicked.
    Steps.push_back([](TCustomForm* Form) { dynamic_cast<TEditBOMItemDialog*>(Form)->ChildRevisionButtonClick(); });
    RunScript("expect-modal TEditBOMItemDialog\ntest-run\ntest-step\nset Edit_Designator Text \" R9 \"\nclick Button_Ok\n");
    Pump();
    EXPECT_EQ(std::vector<std::string>{"AddBomItems"}, Taken(mark));
    // The designator was typed with a space on either side, so " R9 " has to be trimmed before it
    // is sent.
    EXPECT_EQ("R9", Frame->LastContextValue("BOMItemDesignator"));
    // The context names the revision that receives the item, not the chosen child RES0001-W.
    EXPECT_EQ("RES0003-W", Frame->LastContextValue("FullRevisionID"));
}

}  // namespace
}  // namespace velmora::test
