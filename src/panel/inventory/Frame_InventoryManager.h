#pragma once
// The "Inventory" tab: the inventory locations of the portal and, for the focused location, the
// inventory items of the panel's workspace at it, in transit from it or in transit to it.
// Its layout is the form file "Frame_InventoryManager.dfm"; the components below are its trees and the
// columns the panel\'s cross-tab links name, bound when the form file has been read.
#include "platform/dx/TreeList.h"
#include "src/panel/Frame_Abstract.h"

#include <string_view>

namespace velmora {

class TInventoryManagerFrame : public TAbstractManagerFrame {
public:
    explicit TInventoryManagerFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    TdxTreeList* Grid_Locations = nullptr;
    TdxTreeList* Grid_InventoryItems = nullptr;

    TdxTreeListColumn* InventoryItemColumn_DItemRevision = nullptr;
    TdxTreeListColumn* InventoryItemColumn_DItemRevGUID = nullptr;
};

// The text of the form file, as registered.
std::string_view InventoryManagerFrameFormText();

}  // namespace velmora
