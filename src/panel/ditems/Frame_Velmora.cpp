/*
 * Prepares the manager frame once its components exist. AfterConstruction looks up the grids,
 * columns and panels by name and keeps them in fields, which the setup steps after it then use; so
 * the lookups have to come first. SetupTrees joins each grid to its border panel and gives it the
 * shared images, and MapImageIndexes makes the image columns turn a number in a cell into a
 * picture.
 */
#include "src/panel/ditems/Frame_Velmora.h"

#include "rtl/Images.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPSplit.h"
#include "src/panel/Data_Images.h"
#include "src/panel/FrameComponents.h"

#include <string>

namespace velmora {

const TClassInfo TVelmoraFrame::Class =
    ClassInfoOf<TVelmoraFrame>("TVelmoraFrame", &TAbstractManagerFrame::Class);

namespace {

// Each value text "n" of the column shows image n of the list.
void MapImageIndexes(TdxTreeListImageColumn* Column, TCustomImageList* Images) {
    // Does nothing without a column or an image list.
    if (!Column || !Images) return;
    // Values and ImageIndexes are parallel lists: entry i of one belongs to entry i of the other.
    // Clearing both first lets the mapping be built again without doubled entries.
    Column->Values()->Clear();
    Column->ImageIndexes()->Clear();
    // The mapping covers the images present at this moment; images added to the list later have no
    // entry until it is built again. A list of three images gives "0", "1" and "2" in both lists.
    for (int i = 0, n = Images->Count(); i < n; ++i) {
        Column->Values()->Add(std::to_string(i));
        Column->ImageIndexes()->Add(std::to_string(i));
    }
}

}  // namespace

TVelmoraFrame::TVelmoraFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {}

// The base class finishes its own construction first, then the fields are bound, then the setup
// steps run.
void TVelmoraFrame::AfterConstruction() {
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    // Each lookup names the component and the type it must have. SetupTrees uses the grid pointers
    // without a null check, so a renamed grid has to be renamed here as well.
    Grid_Categories = NeedComponent<TXPTreeList>(root, "Grid_Categories");
    Grid_DItems = NeedComponent<TXPTreeList>(root, "Grid_DItems");
    Grid_Revisions = NeedComponent<TXPTreeList>(root, "Grid_Revisions");
    Grid_DItemDocuments = NeedComponent<TXPTreeList>(root, "Grid_DItemDocuments");
    Grid_Parameters = NeedComponent<TXPTreeList>(root, "Grid_Parameters");
    Grid_BomItems = NeedComponent<TXPTreeList>(root, "Grid_BomItems");
    Grid_WhereUsed = NeedComponent<TXPTreeList>(root, "Grid_WhereUsed");
    Grid_BOMTree = NeedComponent<TXPTreeList>(root, "Grid_BOMTree");
    Grid_SourceTree = NeedComponent<TXPTreeList>(root, "Grid_SourceTree");
    Grid_SourceRelationships = NeedComponent<TXPTreeList>(root, "Grid_SourceRelationships");
    Grid_MItemDocuments = NeedComponent<TXPTreeList>(root, "Grid_MItemDocuments");
    Grid_VItemDocuments = NeedComponent<TXPTreeList>(root, "Grid_VItemDocuments");
    Grid_Inventory = NeedComponent<TXPTreeList>(root, "Grid_Inventory");

    // A column is looked up together with the grid it belongs to, so the grid fields above have to
    // be set before this point.
    DItemColumn_BestQuotePrice = NeedColumn(root, Grid_DItems, "DItemColumn_BestQuotePrice");
    DItemColumn_StockOnHand = NeedColumn(root, Grid_DItems, "DItemColumn_StockOnHand");
    DItemColumn_StockOnOrder = NeedColumn(root, Grid_DItems, "DItemColumn_StockOnOrder");
    DItemColumn_StockInTransit = NeedColumn(root, Grid_DItems, "DItemColumn_StockInTransit");
    DItemColumn_RevisionGUID = NeedColumn(root, Grid_DItems, "DItemColumn_RevisionGUID");
    DItemDocumentColumn_Title = NeedColumn(root, Grid_DItemDocuments, "DItemDocumentColumn_Title");
    DItemDocumentColumn_DocRevGUID = NeedColumn(root, Grid_DItemDocuments, "DItemDocumentColumn_DocRevGUID");
    BomItemColumn_Name = NeedColumn(root, Grid_BomItems, "BomItemColumn_Name");
    BomItemColumn_DItemRevGUID = NeedColumn(root, Grid_BomItems, "BomItemColumn_DItemRevGUID");
    WhereUsedColumn_Name = NeedColumn(root, Grid_WhereUsed, "WhereUsedColumn_Name");
    WhereUsedColumn_DItemRevGUID = NeedColumn(root, Grid_WhereUsed, "WhereUsedColumn_DItemRevGUID");
    BOMTreeColumn_Name = NeedColumn(root, Grid_BOMTree, "BOMTreeColumn_Name");
    BOMTreeColumn_DItemRevGUID = NeedColumn(root, Grid_BOMTree, "BOMTreeColumn_DItemRevGUID");
    SourceTreeColumn_DItemId = NeedColumn(root, Grid_SourceTree, "SourceTreeColumn_DItemId");
    SourceTreeColumn_DItemRevisionGUID = NeedColumn(root, Grid_SourceTree, "SourceTreeColumn_DItemRevisionGUID");
    MItemColumn_Vendor = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_Vendor");
    MItemColumn_VItemGUID = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_VItemGUID");
    MItemColumn_Manufacturer = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_Manufacturer");
    MItemColumn_MItemGUID = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_MItemGUID");
    VItemDocumentColumn_Name = NeedColumn(root, Grid_VItemDocuments, "VItemDocumentColumn_Name");
    VItemDocumentColumn_GUID = NeedColumn(root, Grid_VItemDocuments, "VItemDocumentColumn_GUID");
    MItemDocumentColumn_Name = NeedColumn(root, Grid_MItemDocuments, "MItemDocumentColumn_Name");
    MItemDocumentColumn_GUID = NeedColumn(root, Grid_MItemDocuments, "MItemDocumentColumn_GUID");
    InventoryColumn_LocationNow = NeedColumn(root, Grid_Inventory, "InventoryColumn_LocationNow");
    InventoryColumn_LocationFrom = NeedColumn(root, Grid_Inventory, "InventoryColumn_LocationFrom");
    InventoryColumn_LocationNext = NeedColumn(root, Grid_Inventory, "InventoryColumn_LocationNext");
    InventoryColumn_GUID = NeedColumn(root, Grid_Inventory, "InventoryColumn_GUID");

    // Of these border panels, Border_LifeCycle is the one SetupTrees takes from its field; it
    // finds the panels that go with a grid through the grid's name.
    Border_Categories = NeedComponent<TXPExtPanel>(root, "Border_Categories");
    Border_DItems = NeedComponent<TXPExtPanel>(root, "Border_DItems");
    Border_Revisions = NeedComponent<TXPExtPanel>(root, "Border_Revisions");
    Border_LifeCycle = NeedComponent<TXPExtPanel>(root, "Border_LifeCycle");
    SectionsPanel = NeedComponent<TXPCollapseSectionsPanel>(root, "SectionsPanel");
    CategoryColumn_Name = NeedColumn(root, Grid_Categories, "CategoryColumn_Name");
    CategoryColumn_GUID = NeedColumn(root, Grid_Categories, "CategoryColumn_GUID");
    DItemColumn_ItemId = NeedColumn(root, Grid_DItems, "DItemColumn_ItemId");
    DItemColumn_Comment = NeedColumn(root, Grid_DItems, "DItemColumn_Comment");
    DItemColumn_Description = NeedColumn(root, Grid_DItems, "DItemColumn_Description");
    DItemColumn_Author = NeedColumn(root, Grid_DItems, "DItemColumn_Author");
    DItemColumn_Date = NeedColumn(root, Grid_DItems, "DItemColumn_Date");
    DItemColumn_ModelSCH = NeedColumn(root, Grid_DItems, "DItemColumn_ModelSCH");
    DItemColumn_ModelPCB = NeedColumn(root, Grid_DItems, "DItemColumn_ModelPCB");
    DItemColumn_Status = NeedColumn(root, Grid_DItems, "DItemColumn_Status");
    DItemColumn_TargetPriceProduction = NeedColumn(root, Grid_DItems, "DItemColumn_TargetPriceProduction");
    DItemColumn_DItemGUID = NeedColumn(root, Grid_DItems, "DItemColumn_DItemGUID");
    RevisionColumn_FullItemId = NeedColumn(root, Grid_Revisions, "RevisionColumn_FullItemId");
    RevisionColumn_RevisionId = NeedColumn(root, Grid_Revisions, "RevisionColumn_RevisionId");
    RevisionColumn_Author = NeedColumn(root, Grid_Revisions, "RevisionColumn_Author");
    RevisionColumn_Date = NeedColumn(root, Grid_Revisions, "RevisionColumn_Date");
    RevisionColumn_PhaseText = NeedColumn(root, Grid_Revisions, "RevisionColumn_PhaseText");
    RevisionColumn_GUID = NeedColumn(root, Grid_Revisions, "RevisionColumn_GUID");

    // Reads the grid fields and Border_LifeCycle, so it cannot move above the lookups.
    SetupTrees();
    WireMasterLists();
    // The Specs page starts with the general preview, made once here.
    CreatePreviews();
    // Has to follow CreatePreviews, which makes the preview shown here.
    ShowGeneralPreview();
    SetupDrawing();
    SetupContextCommands();
    SetupLifeCycleAndParameters();
}

void TVelmoraFrame::SetupTrees() {
    using panel::NeedComponent;
    const TComponent& root = *this;
    // All thirteen grids bound in AfterConstruction are listed. A new grid has to be added here
    // too, or it gets neither its border setup nor the shared images. The order does not matter,
    // since each grid is handled on its own.
    TdxTreeList* const trees[] = {Grid_Categories,    Grid_SourceRelationships, Grid_DItems,    Grid_Parameters,
                                  Grid_DItemDocuments, Grid_MItemDocuments,     Grid_VItemDocuments, Grid_WhereUsed,
                                  Grid_BOMTree,        Grid_Inventory,          Grid_BomItems,  Grid_Revisions,
                                  Grid_SourceTree};
    // Fetched once and shared: the same list goes to every grid and to the mapping of the status
    // columns, so a number means the same picture in both.
    TCustomImageList* images = GetMainImageList();
    for (TdxTreeList* tree : trees) {
        // Dropping the five characters of "Grid_" leaves the part shared with the panel:
        // "Grid_BomItems" becomes "BomItems" and so "Border_BomItems". Each grid name therefore
        // needs a prefix of that length and a panel named to match; a name shorter than five
        // characters would make substr throw.
        SetupTree(tree, NeedComponent<TXPExtPanel>(root, "Border_" + tree->Name().substr(5)));
        tree->SetImages(images);
    }
    // The lifecycle panel has no grid inside to set up, so it is passed alone with a null tree to
    // get the same treatment as the other borders.
    SetupTree(nullptr, Border_LifeCycle);
    // The mapping needs the image column type, so the columns are looked up here by name with that
    // type, even DItemColumn_Status, which is also held in a field. They set no image list of
    // their own here, and their numbers count through the main list.
    for (const char* name : {"DItemColumn_Status", "BomItemColumn_Status", "WhereUSedColumn_Status",
                             "BOMTreeColumn_Status", "SourceTreeColumn_Status"})
        MapImageIndexes(NeedComponent<TdxTreeListImageColumn>(root, name), images);
    // This column draws from its own image list instead of the main one given to its grid. The
    // list set on the column and the list used for the mapping have to be the same, or the number
    // of entries would not fit the pictures: a "1" here is image 1 of the document status list,
    // not of the main list.
    auto* lockStatus = NeedComponent<TdxTreeListImageColumn>(root, "DItemDocumentColumn_LockStatus");
    lockStatus->SetImages(GetDocumentRevisionStatusImages());
    MapImageIndexes(lockStatus, GetDocumentRevisionStatusImages());
}

}  // namespace velmora
