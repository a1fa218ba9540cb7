#include "src/panel/inventory/Frame_InventoryManager.h"

#include "src/panel/FrameComponents.h"

namespace velmora {

const TClassInfo TInventoryManagerFrame::Class =
    ClassInfoOf<TInventoryManagerFrame>("TInventoryManagerFrame", &TAbstractManagerFrame::Class);

TInventoryManagerFrame::TInventoryManagerFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {}

void TInventoryManagerFrame::AfterConstruction() {
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Grid_Locations = NeedComponent<TdxTreeList>(root, "Grid_Locations");
    Grid_InventoryItems = NeedComponent<TdxTreeList>(root, "Grid_InventoryItems");
    InventoryItemColumn_DItemRevision = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_DItemRevision");
    InventoryItemColumn_DItemRevGUID = NeedColumn(root, Grid_InventoryItems, "InventoryItemColumn_DItemRevGUID");
}

}  // namespace velmora
