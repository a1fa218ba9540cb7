// The five tab frames as their form files make them: each loads with the trees and columns the
// panel's 21 cross-tab links name, its sections, pages and bands in order; a form file that lost
// or renamed what the code binds, names an unknown class or an unknown property fails the frame's
// construction with a message naming it.
#include "platform/vcl/FormReader.h"
#include "rtl/xp/XPSplit.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPUtils.h"
#include "src/panel/admin/Frame_WorkspaceAdmin.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "src/panel/documents/Frame_DocumentManager.h"
#include "src/panel/inventory/Frame_InventoryManager.h"
#include "src/panel/sourcing/Frame_SourcingManager.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/ModuleServices.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The values double as indices: FrameFiles[c.Frame] and frames[link.Frame] both use them directly.
// The order here must therefore match FrameFiles and the frames array of the link test; fkSourcing
// is 2 and picks the third entry of both.
enum TFrameKind { fkDItems, fkDocuments, fkSourcing, fkInventory, fkAdmin };

// Text is a function rather than a stored string, so the form text can be fetched again at any
// time. The tests copy it, change the copy and register that, then call Text again to put the
// registered form back.
struct TFrameFile {
    const char* FileName;
    std::string_view (*Text)();
    const char* RootName;
    const char* ClassName;
};

// Indexed by TFrameKind, so a new frame needs its row at the position of its enum value. Otherwise
// a test would change one frame's form text and construct another frame.
const TFrameFile FrameFiles[] = {
    {"Frame_Velmora.dfm", VelmoraFrameFormText, "VelmoraFrame", "TVelmoraFrame"},
    {"Frame_DocumentManager.dfm", DocumentManagerFrameFormText, "DocumentManagerFrame", "TDocumentManagerFrame"},
    {"Frame_SourcingManager.dfm", SourcingManagerFrameFormText, "SourcingManagerFrame", "TSourcingManagerFrame"},
    {"Frame_InventoryManager.dfm", InventoryManagerFrameFormText, "InventoryManagerFrame", "TInventoryManagerFrame"},
    {"Frame_WorkspaceAdmin.dfm", WorkspaceAdminFrameFormText, "WorkspaceAdminFrame", "TWorkspaceAdminFrame"},
};

// Owns the frames a test makes and the order in which their surroundings come and go: the library
// starts before the first frame, and on the way out the frames go first, then the services, then
// the form texts are restored, then the library ends.
class TabFrameForms : public vcl::test::VclTest {
protected:
    // Done in the constructor, so the library is up before a test body can call Make. The
    // destructor's last step is the counterpart.
    TabFrameForms() { StartXPLibrary(); }
    ~TabFrameForms() override {
        // The frames were created with a null owner, so nobody else frees them. They go before the
        // module services, which they made and may still use while being destroyed.
        for (TComponent* frame : FFrames) frame->Free();
        // The frames made the lifecycle manager and the services beside it.
        velmora::test::ReleaseModuleServices();
        // A test that changed a form file puts the registered text back.
        for (const TFrameFile& file : FrameFiles) RegisterFormFile(file.FileName, file.Text());
        // Ends the library last, once no frame or service made under it is left.
        FinishXPLibrary();
    }
    // Constructs a fresh frame of the given kind and keeps it for the destructor. Calling it twice
    // for one kind gives two separate frames, both alive until the test ends, so a test must not
    // free what it gets back.
    TComponent* Make(TFrameKind kind) {
        TComponent* frame = nullptr;
        switch (kind) {
            case fkDItems: frame = Create<TVelmoraFrame>(nullptr); break;
            case fkDocuments: frame = Create<TDocumentManagerFrame>(nullptr); break;
            case fkSourcing: frame = Create<TSourcingManagerFrame>(nullptr); break;
            case fkInventory: frame = Create<TInventoryManagerFrame>(nullptr); break;
            case fkAdmin: frame = Create<TWorkspaceAdminFrame>(nullptr); break;
        }
        // Reached only when the constructor returned. If a form file makes it throw, the exception
        // leaves Make here and nothing is recorded, so the destructor does not free a frame that
        // was never finished.
        FFrames.push_back(frame);
        return frame;
    }
    std::vector<TComponent*> FFrames;
};

// The panel's links: tree, link column, GUID column, by frame, with the captions the columns show.
struct TLinkCase {
    TFrameKind Frame;
    const char* Tree;
    const char* LinkColumn;
    const char* LinkCaption;
    const char* GuidColumn;
};

// Links may share a GUID column: the price and the three stock columns of Grid_DItems all lead
// through DItemColumn_RevisionGUID. The reverse also occurs: Grid_SourceRelationships has one GUID
// column for the vendor and another for the manufacturer. The Admin tab has no link of its own.
const TLinkCase Links[] = {
    {fkDItems, "Grid_DItems", "DItemColumn_BestQuotePrice", "Best Quote", "DItemColumn_RevisionGUID"},
    {fkDItems, "Grid_DItems", "DItemColumn_StockOnHand", "On Hand", "DItemColumn_RevisionGUID"},
    {fkDItems, "Grid_DItems", "DItemColumn_StockOnOrder", "Ordered", "DItemColumn_RevisionGUID"},
    {fkDItems, "Grid_DItems", "DItemColumn_StockInTransit", "Transit", "DItemColumn_RevisionGUID"},
    {fkDItems, "Grid_DItemDocuments", "DItemDocumentColumn_Title", "Title", "DItemDocumentColumn_DocRevGUID"},
    {fkDItems, "Grid_BomItems", "BomItemColumn_Name", "Child Item", "BomItemColumn_DItemRevGUID"},
    {fkDItems, "Grid_WhereUsed", "WhereUsedColumn_Name", "Parent Item", "WhereUsedColumn_DItemRevGUID"},
    {fkDItems, "Grid_BOMTree", "BOMTreeColumn_Name", "Full Revision ID", "BOMTreeColumn_DItemRevGUID"},
    {fkDItems, "Grid_SourceTree", "SourceTreeColumn_DItemId", "D-Item ID", "SourceTreeColumn_DItemRevisionGUID"},
    {fkDItems, "Grid_SourceRelationships", "MItemColumn_Vendor", "Name", "MItemColumn_VItemGUID"},
    {fkDItems, "Grid_SourceRelationships", "MItemColumn_Manufacturer", "Name", "MItemColumn_MItemGUID"},
    {fkDItems, "Grid_VItemDocuments", "VItemDocumentColumn_Name", "Title", "VItemDocumentColumn_GUID"},
    {fkDItems, "Grid_MItemDocuments", "MItemDocumentColumn_Name", "Title", "MItemDocumentColumn_GUID"},
    {fkDItems, "Grid_Inventory", "InventoryColumn_LocationNow", "Current", "InventoryColumn_GUID"},
    {fkDItems, "Grid_Inventory", "InventoryColumn_LocationFrom", "Transit From", "InventoryColumn_GUID"},
    {fkDItems, "Grid_Inventory", "InventoryColumn_LocationNext", "Transit To", "InventoryColumn_GUID"},
    {fkDocuments, "Grid_UsageDItemRevisions", "UsageDItemRevColumn_RevisionID", "Full Revision ID", "UsageDItemRevColumn_GUID"},
    {fkDocuments, "Grid_UsageSupplierItems", "UsageSupplierItemColumn_PartID", "Part ID", "UsageSupplierItemColumn_GUID"},
    {fkSourcing, "Grid_DocumentRevisions", "RevisionColumn_Title", "Title", "RevisionColumn_GUID"},
    {fkSourcing, "Grid_UsageDItemRevisions", "UsageDItemRevColumn_RevisionID", "Full Revision ID", "UsageDItemRevColumn_GUID"},
    {fkInventory, "Grid_InventoryItems", "InventoryItemColumn_DItemRevision", "Full Revision ID", "InventoryItemColumn_DItemRevGUID"},
};

// Resolves each link by component name inside its own frame, then checks that both columns really
// hang on the named tree and that the frame treats the GUID column as hidden and the link column
// as not.
TEST_F(TabFrameForms, EveryLinkOfThePanelFindsItsTreeAndColumnsInItsFrame) {
    // One frame per kind serves all the links. The order must be that of TFrameKind, since
    // link.Frame indexes this array.
    TComponent* frames[] = {Make(fkDItems), Make(fkDocuments), Make(fkSourcing), Make(fkInventory), Make(fkAdmin)};
    for (const TLinkCase& link : Links) {
        SCOPED_TRACE(std::string(link.Tree) + "." + link.LinkColumn);
        TComponent* frame = frames[link.Frame];
        auto* tree = frame->Find<TdxTreeList>(link.Tree);
        auto* column = frame->Find<TdxTreeListColumn>(link.LinkColumn);
        auto* guid = frame->Find<TdxTreeListColumn>(link.GuidColumn);
        // The pointers are used right below, so a missing component has to stop the test here; the
        // trace above tells which link it was.
        ASSERT_TRUE(tree && column && guid);
        // Find looks in the whole frame, so a column can be found by name and still belong to
        // another tree. Comparing the owning tree catches a column that moved to a different grid
        // in the form file.
        EXPECT_EQ(column->TreeList(), tree);
        EXPECT_EQ(guid->TreeList(), tree);
        EXPECT_EQ(column->Caption(), link.LinkCaption);
        // The GUID column is a hidden one: never shown, never offered, never stored; the link
        // column is offered in the chooser and kept in the layout.
        auto* base = dynamic_cast<TAbstractManagerFrame*>(frame);
        // Make returns a plain TComponent, while IsHiddenColumn belongs to the manager frame base.
        // The cast must succeed before the hidden columns can be asked for.
        ASSERT_TRUE(base) << frame->ClassName();
        EXPECT_FALSE(guid->Visible());
        EXPECT_TRUE(base->IsHiddenColumn(guid));
        EXPECT_FALSE(base->IsHiddenColumn(column));
    }
}

// The library's start-up installs one column sort for every tree list; no grid of a tab opts out
// of it with a comparison of its own, so a column of numbers sorts by value on every tab.
TEST_F(TabFrameForms, EveryGridOfEveryTabSortsNumbersAsNumbers) {
    // Collects the grids that were really checked. The loop skips what it cannot test, so without
    // this list a frame that lost its grids would pass unnoticed.
    std::vector<std::string> seen;
    for (TFrameKind kind : {fkDItems, fkDocuments, fkSourcing, fkInventory, fkAdmin}) {
        TComponent* frame = Make(kind);
        for (int i = 0; i < frame->ComponentCount(); ++i) {
            auto* tree = dynamic_cast<TdxTreeList*>(frame->Components(i));
            // Passes over components that are not tree lists, and trees without columns, because
            // the steps below need Columns(0).
            if (!tree || tree->ColumnCount() == 0) continue;
            SCOPED_TRACE(tree->Name());
            seen.push_back(tree->Name());
            // Adds the option to those the form file gave the tree instead of replacing them, so
            // the grid is tested with its own settings otherwise intact.
            tree->SetOptionsEx(tree->OptionsEx() + TdxTreeListOptionsEx{aoAutoSortRefresh});
            // Nodes and sorting that the form or the frame's constructor left behind would mix
            // into the order read back, so both are cleared before the four test rows go in.
            tree->Clear();
            tree->ClearSortedColumns();
            // The values tell the two kinds of sorting apart: compared as text, 100 and 20 would
            // come before 9, while by value the order is -5, 9, 20, 100. The rows are added in
            // neither the rising nor the falling order, so a sort that does nothing fails as well.
            for (const char* text : {"9", "100", "20", "-5"}) tree->Add()->SetStrings(0, text);
            std::vector<std::string> order;
            tree->Columns(0)->SetSorted(csUp);
            for (int row = 0; row < tree->Count(); ++row) order.push_back(tree->Items(row)->Strings(0));
            EXPECT_EQ((std::vector<std::string>{"-5", "9", "20", "100"}), order);
            order.clear();
            // The falling order is checked on the same rows by sorting again, so it also shows
            // that changing the direction rearranges nodes that were already sorted.
            tree->Columns(0)->SetSorted(csDown);
            for (int row = 0; row < tree->Count(); ++row) order.push_back(tree->Items(row)->Strings(0));
            EXPECT_EQ((std::vector<std::string>{"100", "20", "9", "-5"}), order);
        }
    }
    // Main grids of four tabs that must be among those checked. A grid that is renamed or loses
    // its columns fails here by name, although the loop above merely skipped it.
    for (const char* grid : {"Grid_DItems", "Grid_BomItems", "Grid_Documents", "Grid_Revisions", "Grid_SupplierItems",
                             "Grid_Pricing", "Grid_InventoryItems"})
        EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), grid)) << grid;
}

// Each frame's root name (the options section of its layout), class and the columns of a tree.
TEST_F(TabFrameForms, EachFrameHasItsNameAndItsTreesTheirColumnsInOrder) {
    // Captions are not unique, so position carries the meaning: in Grid_SourceRelationships "Name"
    // and "Part No." appear twice, first for the vendor and then for the manufacturer. Empty
    // captions and "-" are expected values too and must not be dropped from the lists.
    const struct {
        TFrameKind Frame;
        const char* Name;
        const char* Tree;
        std::vector<std::string> Captions;
        std::vector<std::string> Bands;
    } cases[] = {
        {fkDItems, "VelmoraFrame", "Grid_DItems",
         {"D-Item ID", "Comment", "Description", "Author", "Date", "Symbol", "PCB Model", "Status", "Target", "Best Quote",
          "On Hand", "Ordered", "Transit", "", ""},
         {"", "Pricing", "Inventory"}},
        {fkDItems, "VelmoraFrame", "Grid_BomItems",
         {"Child Item", "Child Description", "Designator", "Note", "Status", "Target", "Best Quote", "On Hand", "Ordered",
          "Transit", "-", "-", "-"},
         {"Items", "Pricing", "Inventory"}},
        {fkDItems, "VelmoraFrame", "Grid_SourceRelationships",
         {"", "Name", "Part No.", "Name", "Part No.", "Price", "-", "-", "-"},
         {"Status", "Vendor", "Manufacturer", "Quote"}},
        {fkDItems, "VelmoraFrame", "Grid_Inventory",
         {"Parent Item", "Current", "Transit From", "Transit To", "Expected", "Note", "Quantity", "-"},
         {"Items", "Location"}},
        {fkDocuments, "DocumentManagerFrame", "Grid_Documents",
         {"Document ID", "Effective Revision", "Title", "File Name", "Author", "Description", "-", "-"},
         {""}},
        {fkDocuments, "DocumentManagerFrame", "Grid_Revisions",
         {"Revision", "Title", "Author", "Last Modified", "Currently Edited By", "-", "-", "-"},
         {""}},
        {fkSourcing, "SourcingManagerFrame", "Grid_SupplierItems",
         {"Part Number", "Description", "RoHS", "Item Kind", "Procurement Kind", "Units per Item", "-"},
         {""}},
        {fkSourcing, "SourcingManagerFrame", "Grid_Pricing",
         {"Expiry Date", "Live", "Minimum Quantity", "Lead Time", "Price", "-"},
         {""}},
        {fkInventory, "InventoryManagerFrame", "Grid_InventoryItems",
         {"Full Revision ID", "Description", "Note", "Location Now", "Location Next", "Expected At Next", "Quantity", "-",
          "-"},
         {"Inventory Items"}},
        {fkAdmin, "WorkspaceAdminFrame", "Grid_PermissionData", {"Library Object Type", "Access Level"}, {"Permissions"}},
        {fkAdmin, "WorkspaceAdminFrame", "Grid_Contacts", {"Contacts", "-"}, {"Identification"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tree);
        // Every case builds its own frame, even when several cases look at the same kind, so no
        // case depends on what an earlier one did to a grid.
        TComponent* frame = Make(c.Frame);
        EXPECT_EQ(frame->Name(), c.Name);
        auto* tree = frame->Find<TdxTreeList>(c.Tree);
        ASSERT_TRUE(tree);
        std::vector<std::string> captions, bandCaptions;
        // Gathers the captions by index and compares whole lists, so an extra, a missing or a
        // swapped column fails, and the message prints both lists. The bands are handled in the
        // same way.
        for (int i = 0; i < tree->ColumnCount(); ++i) captions.push_back(tree->Columns(i)->Caption());
        for (int i = 0; i < tree->Bands()->Count(); ++i) bandCaptions.push_back(tree->Bands()->Items(i)->Caption());
        EXPECT_EQ(captions, c.Captions);
        EXPECT_EQ(bandCaptions, c.Bands);
    }
}

// Compares the sections of the sections panel and the pages of one page control, each as a whole
// list in index order. Inventory and Admin have no case here.
TEST_F(TabFrameForms, SectionsAndPagesComeInTheirOrderWithTheirCaptions) {
    // Sections holds the captions in panel order, Pages the component name of the page control,
    // and PageCaptions its pages in order. A section or page added to one of these forms must be
    // added here at the same position.
    const struct {
        TFrameKind Frame;
        std::vector<std::string> Sections;
        const char* Pages;
        std::vector<std::string> PageCaptions;
    } cases[] = {
        {fkDItems, {"D-Items", "D-Item Revisions", "Details"}, "DItemTabs",
         {"Specs", "Life Cycle", "Bill of Material", "Where Used", "BOM Tree", "Source Tree", "Sourcing", "Inventory"}},
        {fkDocuments, {"Documents", "Revisions", "Details"}, "PageControl_DocRevDetails",
         {"Preview", "D-Item Revisions", "Supplier Items"}},
        {fkSourcing, {"Supplier Items", "Details"}, "PageControl_Details",
         {"Document Revisions", "Pricing", "Supplier Info", "D-Item Revisions"}},
    };
    for (const auto& c : cases) {
        TComponent* frame = Make(c.Frame);
        SCOPED_TRACE(frame->Name());
        auto* sections = frame->Find<TXPCollapseSectionsPanel>("SectionsPanel");
        // Without the panel there is nothing to count, and the calls below would work on a null
        // pointer. The page control is guarded in the same way.
        ASSERT_TRUE(sections);
        std::vector<std::string> captions;
        // The helpers return the sections by their place in the panel, so two sections that
        // changed places fail here although both still exist.
        for (int i = 0; i < GetSectionCount(sections); ++i) captions.push_back(GetSectionByIndex(sections, i)->Caption());
        EXPECT_EQ(captions, c.Sections);
        auto* pages = frame->Find<TXPPageControl>(c.Pages);
        ASSERT_TRUE(pages);
        std::vector<std::string> pageCaptions;
        for (int i = 0; i < pages->GetPageCount(); ++i) pageCaptions.push_back(pages->GetPage(i)->Caption());
        EXPECT_EQ(pageCaptions, c.PageCaptions);
        EXPECT_EQ(pages->ActivePage(), pages->GetPage(0)) << "the first page is active at start";
    }
}

// The D-Items and Documents tabs' sections panels follow a drag live (rsUpdate: every move re-lays
// the sections, no line is drawn), which every splitter of theirs takes from the panel, and keep
// their sections one pixel from the tab's edges (the right strip stays wide enough for the buttons).
TEST_F(TabFrameForms, TheSectionsPanelsOfTheDItemsAndDocumentsTabsAreStreamedToFollowADragLive) {
    // Both tabs are held to the same values, so a change made to one form alone fails for the
    // other kind; the trace gives the frame's name.
    for (const TFrameKind kind : {fkDItems, fkDocuments}) {
        TComponent* frame = Make(kind);
        SCOPED_TRACE(frame->Name());
        auto* sections = frame->Find<TXPCollapseSectionsPanel>("SectionsPanel");
        ASSERT_TRUE(sections);
        EXPECT_EQ(alClient, sections->Align());
        EXPECT_TRUE(sections->ExtendedResize());
        EXPECT_EQ(rsUpdate, sections->ResizeStyle());
        EXPECT_EQ(1, sections->Margin());
        // The order is left, top, right, bottom. Three sides are 1, equal to the general margin,
        // and the right one is 13. Comparing them as one list shows all four numbers when one is
        // wrong.
        EXPECT_EQ((std::vector<int>{1, 1, 13, 1}), (std::vector<int>{sections->GetLeftMargin(), sections->GetTopMargin(),
                                                                   sections->GetRightMargin(), sections->GetBottomMargin()}));
        // The same 8 is expected as the Height of every splitter in the loop below: the splitter
        // lies across the panel, so the panel's splitter width is the splitter's height.
        EXPECT_EQ(8, sections->SplitterWidth());
        EXPECT_EQ(xrmAdjacent, sections->ResizeMode());
        EXPECT_FALSE(sections->SaveInRegistry());
        // The count is asserted first because the loop runs up to the actual number of sections:
        // with none it would check nothing and still pass.
        ASSERT_EQ(3, GetSectionCount(sections));
        for (int i = 0; i < GetSectionCount(sections); ++i) {
            TXPCustomSection* section = GetSectionByIndex(sections, i);
            // The splitter is asked itself, not the panel again, which shows that the panel's
            // setting reached each section's splitter.
            EXPECT_EQ(rsUpdate, section->Splitter().ResizeStyle()) << section->Name();
            EXPECT_EQ(8, section->Splitter().Height()) << section->Name();
        }
    }
}

// Each section's least height, which a splitter's drag and a short panel leave it, and the one
// section streamed with a colour of its own.
TEST_F(TabFrameForms, TheSectionsOfTheDItemsAndDocumentsTabsKeepTheirLeastHeightsAndColours) {
    // Section names repeat across the tabs: RevisionsSection has a least height of 50 and its own
    // colour among the D-Items, but 24 and the panel's colour among the documents. A case is
    // therefore told apart by frame and section together.
    const struct {
        TFrameKind Frame;
        const char* Section;
        int MinSize;
        // None: the section takes the panel's colour.
        std::optional<TColor> OwnColor;
    } cases[] = {
        {fkDItems, "DItemsSection", 24, std::nullopt},      {fkDItems, "RevisionsSection", 50, cl3DDkShadow},
        {fkDItems, "DetailsSection", 24, std::nullopt},     {fkDocuments, "DocumentsSection", 24, std::nullopt},
        {fkDocuments, "RevisionsSection", 24, std::nullopt}, {fkDocuments, "DetailsSection", 24, std::nullopt},
    };
    for (const auto& c : cases) {
        TComponent* frame = Make(c.Frame);
        SCOPED_TRACE(frame->Name() + "." + c.Section);
        auto* panel = frame->Find<TXPCollapseSectionsPanel>("SectionsPanel");
        auto* section = frame->Find<TXPCollapseSection>(c.Section);
        // Both are needed: the section for its own values, the panel as the source of the colour
        // when the section has none of its own.
        ASSERT_TRUE(panel && section);
        EXPECT_EQ(c.MinSize, section->MinSize());
        // An empty OwnColor negates to true, so such a section must follow its parent. For the
        // D-Items RevisionsSection the value is set, the left side is false, and ParentColor must
        // be off.
        EXPECT_EQ(!c.OwnColor, section->ParentColor());
        // Checks the resulting colour as well as the flag: with no own colour the expected value
        // is whatever the panel has now, so a changed panel colour needs no change here.
        EXPECT_EQ(c.OwnColor.value_or(panel->Color()), section->Color());
    }
}

// A changed form file fails the frame's construction loudly: the reader for classes and
// properties it does not know, the frame for a component its code binds.
TEST_F(TabFrameForms, AFormFileThatLostWhatTheCodeNeedsFailsNamingIt) {
    // Find must occur in the form text exactly as written. The colon ends the component name, so a
    // longer name with the same beginning does not match. The last case keeps the name but gives
    // the component another class, and the message must still name the component.
    const struct {
        TFrameKind Frame;
        const char* Find;
        const char* Replace;
        const char* Message;
    } cases[] = {
        {fkDItems, "object DItemColumn_BestQuotePrice:", "object DItemColumn_BestQuote:",
         "TVelmoraFrame \"VelmoraFrame\" has no component \"DItemColumn_BestQuotePrice\""},
        {fkDItems, "object Grid_Inventory: TXPTreeList", "object Grid_Inventory: TXPTreeListe", "TXPTreeListe"},
        {fkDocuments, "object UsageSupplierItemColumn_GUID:", "object UsageSupplierItemColumn_Key:",
         "has no component \"UsageSupplierItemColumn_GUID\""},
        {fkSourcing, "object Grid_DocumentRevisions: TdxTreeList", "object Grid_DocumentRevision: TdxTreeList",
         "has no component \"Grid_DocumentRevisions\""},
        {fkInventory, "Caption = 'Full Revision ID'", "Captoin = 'Full Revision ID'", "Captoin"},
        {fkAdmin, "object Grid_Contacts: TdxTreeList", "object Grid_Contacts: TXPExtPanel", "Grid_Contacts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Replace);
        const TFrameFile& file = FrameFiles[c.Frame];
        std::string text(file.Text());
        // Finds the first occurrence, and only that one is replaced, so one object or property is
        // spoilt and the rest of the form stays good.
        const size_t at = text.find(c.Find);
        // If the form no longer contains the text, the case would test nothing, and replacing at
        // npos would throw out_of_range. Stopping here points to the outdated case instead.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.Find).size(), c.Replace);
        // Puts the changed copy under the frame's file name, where the constructor will pick it
        // up. The original behind file.Text() is not altered.
        RegisterFormFile(file.FileName, text);
        // Stays empty when Make does not throw. An empty message contains none of the expected
        // texts, so a frame that loads in spite of the change fails the check below without a
        // separate test.
        std::string message;
        try {
            Make(c.Frame);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        // Restored inside the loop because the D-Items form is used by two cases and the check
        // after the loop needs all five originals. The destructor repeats this for a test that
        // stopped early.
        RegisterFormFile(file.FileName, file.Text());
    }
    // With the files as registered every frame loads again.
    for (TFrameKind kind : {fkDItems, fkDocuments, fkSourcing, fkInventory, fkAdmin}) EXPECT_NO_THROW(Make(kind));
}

}  // namespace
}  // namespace velmora
