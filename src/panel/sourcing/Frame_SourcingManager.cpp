#include "src/panel/sourcing/Frame_SourcingManager.h"

#include "src/panel/FrameComponents.h"

namespace velmora {

const TClassInfo TSourcingManagerFrame::Class =
    ClassInfoOf<TSourcingManagerFrame>("TSourcingManagerFrame", &TAbstractManagerFrame::Class);

TSourcingManagerFrame::TSourcingManagerFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {}

void TSourcingManagerFrame::AfterConstruction() {
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Grid_Suppliers = NeedComponent<TdxTreeList>(root, "Grid_Suppliers");
    Grid_SupplierItems = NeedComponent<TdxTreeList>(root, "Grid_SupplierItems");
    Grid_DocumentRevisions = NeedComponent<TdxTreeList>(root, "Grid_DocumentRevisions");
    Grid_Pricing = NeedComponent<TdxTreeList>(root, "Grid_Pricing");
    Grid_UsageDItemRevisions = NeedComponent<TdxTreeList>(root, "Grid_UsageDItemRevisions");
    RevisionColumn_Title = NeedColumn(root, Grid_DocumentRevisions, "RevisionColumn_Title");
    RevisionColumn_GUID = NeedColumn(root, Grid_DocumentRevisions, "RevisionColumn_GUID");
    UsageDItemRevColumn_RevisionID = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_RevisionID");
    UsageDItemRevColumn_GUID = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_GUID");
}

}  // namespace velmora
