// The panel's cross-tab links: the table of the 21 link cells, and where a followed link's
// record lives against the selected and activated workspaces.
#include "src/panel/PanelLinks.h"

#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace velmora {
namespace {

// Compares the link table row by row with a second copy, then checks the not-installed message and
// the search for a record's workspace. For the search, the PanelLinkWorkspaces fixture stores
// three workspaces, each with a design item revision, a document revision and a supplier item. The
// last test passes those records to CheckLinkWorkspace with one workspace selected and a function
// that says which are listed, and checks the result, the workspace handed back and the message.
TEST(PanelLinks, TheTwentyOneLinkCellsInTheirOrder) {
    using enum TLinkTab;
    // Written out again by hand, so that a slip in either copy shows.
    const THyperLinkDef expected[] = {
        {"TVelmoraFrame", "Grid_DItems", "DItemColumn_BestQuotePrice", "DItemColumn_RevisionGUID", DItems, 6},
        {"TVelmoraFrame", "Grid_DItems", "DItemColumn_StockOnHand", "DItemColumn_RevisionGUID", DItems, 8},
        {"TVelmoraFrame", "Grid_DItems", "DItemColumn_StockOnOrder", "DItemColumn_RevisionGUID", DItems, 9},
        {"TVelmoraFrame", "Grid_DItems", "DItemColumn_StockInTransit", "DItemColumn_RevisionGUID", DItems, 10},
        {"TVelmoraFrame", "Grid_DItemDocuments", "DItemDocumentColumn_Title", "DItemDocumentColumn_DocRevGUID", Documents, 11},
        {"TVelmoraFrame", "Grid_BomItems", "BomItemColumn_Name", "BomItemColumn_DItemRevGUID", DItems, 1},
        {"TVelmoraFrame", "Grid_WhereUsed", "WhereUsedColumn_Name", "WhereUsedColumn_DItemRevGUID", DItems, 2},
        {"TVelmoraFrame", "Grid_BOMTree", "BOMTreeColumn_Name", "BOMTreeColumn_DItemRevGUID", DItems, 3},
        {"TVelmoraFrame", "Grid_SourceTree", "SourceTreeColumn_DItemId", "SourceTreeColumn_DItemRevisionGUID", DItems, 4},
        {"TVelmoraFrame", "Grid_SourceRelationships", "MItemColumn_Vendor", "MItemColumn_VItemGUID", Sourcing, 13},
        {"TVelmoraFrame", "Grid_SourceRelationships", "MItemColumn_Manufacturer", "MItemColumn_MItemGUID", Sourcing, 13},
        {"TVelmoraFrame", "Grid_VItemDocuments", "VItemDocumentColumn_Name", "VItemDocumentColumn_GUID", Documents, 12},
        {"TVelmoraFrame", "Grid_MItemDocuments", "MItemDocumentColumn_Name", "MItemDocumentColumn_GUID", Documents, 12},
        {"TVelmoraFrame", "Grid_Inventory", "InventoryColumn_LocationNow", "InventoryColumn_GUID", Inventory, 15},
        {"TVelmoraFrame", "Grid_Inventory", "InventoryColumn_LocationFrom", "InventoryColumn_GUID", Inventory, 16},
        {"TVelmoraFrame", "Grid_Inventory", "InventoryColumn_LocationNext", "InventoryColumn_GUID", Inventory, 17},
        {"TDocumentManagerFrame", "Grid_UsageDItemRevisions", "UsageDItemRevColumn_RevisionID", "UsageDItemRevColumn_GUID", DItems, 0},
        {"TDocumentManagerFrame", "Grid_UsageSupplierItems", "UsageSupplierItemColumn_PartID", "UsageSupplierItemColumn_GUID", Sourcing, 14},
        {"TSourcingManagerFrame", "Grid_DocumentRevisions", "RevisionColumn_Title", "RevisionColumn_GUID", Documents, 12},
        {"TSourcingManagerFrame", "Grid_UsageDItemRevisions", "UsageDItemRevColumn_RevisionID", "UsageDItemRevColumn_GUID", DItems, 5},
        {"TInventoryManagerFrame", "Grid_InventoryItems", "InventoryItemColumn_DItemRevision", "InventoryItemColumn_DItemRevGUID", DItems, 7},
    };
    const auto& links = HyperLinkDefs();
    // A multiset keeps repeats, so count() gives the number of links of a kind. The expected
    // counts add up to the table: three of kind 12, two of kind 13 and one for each of the other
    // 16 kinds make 21, which leaves no room for a kind outside 0 to 17.
    std::multiset<int> kinds;
    // Rows are compared by position, so a link added to or moved in the table needs the same
    // change in the list above.
    for (int i = 0; i < HyperLinkCount; ++i) {
        // The trace counts from 1, so a failure marked 1 is about the row at index 0.
        SCOPED_TRACE(i + 1);
        // Compares the characters; the two tables hold their own literals, whose addresses need
        // not be equal.
        EXPECT_STREQ(expected[i].Frame, links[size_t(i)].Frame);
        EXPECT_STREQ(expected[i].Tree, links[size_t(i)].Tree);
        EXPECT_STREQ(expected[i].LinkColumn, links[size_t(i)].LinkColumn);
        EXPECT_STREQ(expected[i].GuidColumn, links[size_t(i)].GuidColumn);
        EXPECT_EQ(expected[i].Target, links[size_t(i)].Target);
        EXPECT_EQ(expected[i].Kind, links[size_t(i)].Kind);
        kinds.insert(links[size_t(i)].Kind);
    }
    // Kinds 12 and 13 serve several links, every other kind one.
    for (int kind = 0; kind <= 17; ++kind)
        EXPECT_EQ(kind == 12 ? 3u : kind == 13 ? 2u : 1u, kinds.count(kind)) << kind;
}

// The tab decides just the closing words, and the workspace's name is put between double quotes.
TEST(PanelLinks, TheNotInstalledTextNamesTheWorkspaceAndTheRecord) {
    EXPECT_EQ("The workspace \"Gamma\" needs to be installed to view the supplier item.",
              NotInstalledText(TLinkTab::Sourcing, "Gamma"));
    EXPECT_EQ("The workspace \"Gamma\" needs to be installed to view the design item revision.",
              NotInstalledText(TLinkTab::DItems, "Gamma"));
    EXPECT_EQ("The workspace \"Gamma\" needs to be installed to view the document revision.",
              NotInstalledText(TLinkTab::Documents, "Gamma"));
}

// Gives each kind of record its own way to a workspace: a revision through its categories, a
// document revision through its folder, and a supplier item by its owner field.
class PanelLinkWorkspaces : public test::TLifeCycleCacheTest {
protected:
    void SetUp() override {
        test::TLifeCycleCacheTest::SetUp();
        Alpha = AddWorkspace("Alpha");
        Beta = AddWorkspace("Beta");
        Gamma = AddWorkspace("Gamma");
        for (const std::string& workspace : {Alpha, Beta, Gamma}) {
            // A revision under a subcategory, a document revision under a subfolder, a supplier item.
            ComPtr<IULB_Category> top = NewCategory("Top");
            Set(top, &IULB_Category::SetWorkspaceGUID, workspace);
            // Top is stored before Sub is made, because Sub takes the GUID returned here as its
            // parent.
            const std::string topGUID = Add(&IManualCache_ULB::AddCategories, top);
            ComPtr<IULB_Category> sub = NewCategory("Sub", topGUID);
            Set(sub, &IULB_Category::SetWorkspaceGUID, "");
            ComPtr<IULB_DItemRevision> revision;
            ULB->NewDItemRevision(revision.Put());
            // The inner Add stores Sub and returns its GUID, so the category is in the store
            // before the revision that refers to it.
            Set(revision, &IULB_DItemRevision::SetCategoryGUID, Add(&IManualCache_ULB::AddCategories, sub));
            Revisions[workspace] = Add(&IManualCache_ULB::AddDItemRevisions, revision);

            ComPtr<IULB_DocumentFolder> folder;
            ULB->NewDocumentFolder(folder.Put());
            Set(folder, &IULB_DocumentFolder::SetWorkspaceGUID, workspace);
            ComPtr<IULB_DocumentRevision> document;
            ULB->NewDocumentRevision(document.Put());
            // The folder carries the workspace's GUID, so a document revision is one step away
            // from its workspace.
            Set(document, &IULB_DocumentRevision::SetDocumentFolderGUID, Add(&IManualCache_ULB::AddDocumentFolders, folder));
            Documents[workspace] = Add(&IManualCache_ULB::AddDocumentRevisions, document);

            ComPtr<IULB_SupplierItem> item;
            ULB->NewSupplierItem(item.Put());
            // The item names its workspace itself, with no category or folder in between.
            Set(item, &IULB_SupplierItem::SetOwnerWorkspaceGUID, workspace);
            SupplierItems[workspace] = Add(&IManualCache_ULB::AddSupplierItems, item);
        }
    }
    // Returns the new record's GUID. The name matters as well, since the not-installed message
    // shows it.
    std::string AddWorkspace(const std::string& Name) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    // Workspace must be one of the three GUIDs made in SetUp; for another, the map would add an
    // entry and return an empty string.
    std::string RecordOf(TLinkTab Tab, const std::string& Workspace) {
        switch (Tab) {
            case TLinkTab::DItems: return Revisions[Workspace];
            case TLinkTab::Documents: return Documents[Workspace];
            // Serves the Sourcing tab; the last test checks the Inventory tab without calling
            // this.
            default: return SupplierItems[Workspace];
        }
    }

    std::string Alpha, Beta, Gamma;
    // Each map goes from a workspace's GUID to the GUID of the record stored for it.
    std::map<std::string, std::string> Revisions, Documents, SupplierItems;
};

TEST_F(PanelLinkWorkspaces, ARecordIsShownInItsOwnWorkspaceWhenTheSelectorListsIt) {
    // Alpha selected, Beta listed, Gamma not activated.
    const auto listed = [this](const std::string& guid) { return guid == Alpha || guid == Beta; };
    // In the order of the tabs in the loop below, since one index steps through both.
    const char* words[] = {"design item revision", "document revision", "supplier item"};
    int word = 0;
    for (TLinkTab tab : {TLinkTab::DItems, TLinkTab::Documents, TLinkTab::Sourcing}) {
        SCOPED_TRACE(words[word]);
        // Declared inside the loop, so a workspace or message from one tab cannot pass for the
        // result of the next.
        ComPtr<IULB_Workspace> workspace;
        std::string text;
        EXPECT_EQ(TLinkWorkspace::Selected, CheckLinkWorkspace(tab, RecordOf(tab, Alpha), Alpha, listed, workspace, text));
        EXPECT_EQ(Alpha, records::GUIDOf(workspace.Get()));
        // Beta is not the selected workspace but the selector lists it, so the record can be shown
        // after a switch to Beta, which is handed back for that.
        EXPECT_EQ(TLinkWorkspace::Activated, CheckLinkWorkspace(tab, RecordOf(tab, Beta), Alpha, listed, workspace, text));
        EXPECT_EQ(Beta, records::GUIDOf(workspace.Get()));
        EXPECT_TRUE(text.empty());
        // Gamma is in the store, so its name can be read for the message, but the selector does
        // not list it.
        EXPECT_EQ(TLinkWorkspace::NotInstalled, CheckLinkWorkspace(tab, RecordOf(tab, Gamma), Alpha, listed, workspace, text));
        // The index moves on here, at its last use in the round: the first tab reads "design item
        // revision", the next "document revision".
        EXPECT_EQ(std::string("The workspace \"Gamma\" needs to be installed to view the ") + words[word++] + ".", text);
        // No stored record has this GUID, which is a different answer from a record whose
        // workspace is not listed.
        EXPECT_EQ(TLinkWorkspace::Missing, CheckLinkWorkspace(tab, "{GONE}", Alpha, listed, workspace, text));
        EXPECT_EQ(TLinkWorkspace::Missing, CheckLinkWorkspace(tab, "", Alpha, listed, workspace, text));
    }
    ComPtr<IULB_Workspace> workspace;
    std::string text;
    // For the Inventory tab the record is not looked up: "{ANY}" is not in the store and the
    // answer is still Selected, with no workspace handed back. A caller must not use the workspace
    // pointer on this path.
    EXPECT_EQ(TLinkWorkspace::Selected, CheckLinkWorkspace(TLinkTab::Inventory, "{ANY}", Alpha, listed, workspace, text));
    EXPECT_FALSE(workspace);
}

}  // namespace
}  // namespace velmora
