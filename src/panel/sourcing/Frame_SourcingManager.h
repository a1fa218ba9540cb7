#pragma once
// The "Sourcing" tab: the suppliers of the portal, the supplier items of the focused supplier in
// the panel's workspace, and for the focused supplier item its documents, price quotes, supplier
// information page and the design-item revisions that use it.
// Its layout is the form file "Frame_SourcingManager.dfm"; the components below are its trees and the
// columns the panel\'s cross-tab links name, bound when the form file has been read.
#include "platform/dx/TreeList.h"
#include "src/panel/Frame_Abstract.h"

#include <string_view>

namespace velmora {

class TSourcingManagerFrame : public TAbstractManagerFrame {
public:
    explicit TSourcingManagerFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    TdxTreeList* Grid_Suppliers = nullptr;
    TdxTreeList* Grid_SupplierItems = nullptr;
    TdxTreeList* Grid_DocumentRevisions = nullptr;
    TdxTreeList* Grid_Pricing = nullptr;
    TdxTreeList* Grid_UsageDItemRevisions = nullptr;

    TdxTreeListColumn* RevisionColumn_Title = nullptr;
    TdxTreeListColumn* RevisionColumn_GUID = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_RevisionID = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_GUID = nullptr;
};

// The text of the form file, as registered.
std::string_view SourcingManagerFrameFormText();

}  // namespace velmora
