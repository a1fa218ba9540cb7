#include "src/panel/documents/Frame_DocumentManager.h"

#include "src/panel/FrameComponents.h"

namespace velmora {

const TClassInfo TDocumentManagerFrame::Class =
    ClassInfoOf<TDocumentManagerFrame>("TDocumentManagerFrame", &TAbstractManagerFrame::Class);

TDocumentManagerFrame::TDocumentManagerFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {}

void TDocumentManagerFrame::AfterConstruction() {
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Grid_Folders = NeedComponent<TdxTreeList>(root, "Grid_Folders");
    Grid_Documents = NeedComponent<TdxTreeList>(root, "Grid_Documents");
    Grid_Revisions = NeedComponent<TdxTreeList>(root, "Grid_Revisions");
    Grid_UsageDItemRevisions = NeedComponent<TdxTreeList>(root, "Grid_UsageDItemRevisions");
    Grid_UsageSupplierItems = NeedComponent<TdxTreeList>(root, "Grid_UsageSupplierItems");
    UsageDItemRevColumn_RevisionID = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_RevisionID");
    UsageDItemRevColumn_GUID = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_GUID");
    UsageSupplierItemColumn_PartID = NeedColumn(root, Grid_UsageSupplierItems, "UsageSupplierItemColumn_PartID");
    UsageSupplierItemColumn_GUID = NeedColumn(root, Grid_UsageSupplierItems, "UsageSupplierItemColumn_GUID");
}

}  // namespace velmora
