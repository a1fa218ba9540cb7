#pragma once
// The "Documents" tab: the document folders of the panel's workspace, the documents of the
// focused folder, the revisions of the focused document and the details of the focused revision
// (preview, and the design-item revisions and supplier items that use it).
// Its layout is the form file "Frame_DocumentManager.dfm"; the components below are its trees and the
// columns the panel\'s cross-tab links name, bound when the form file has been read.
#include "platform/dx/TreeList.h"
#include "src/panel/Frame_Abstract.h"

#include <string_view>

namespace velmora {

class TDocumentManagerFrame : public TAbstractManagerFrame {
public:
    explicit TDocumentManagerFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    TdxTreeList* Grid_Folders = nullptr;
    TdxTreeList* Grid_Documents = nullptr;
    TdxTreeList* Grid_Revisions = nullptr;
    TdxTreeList* Grid_UsageDItemRevisions = nullptr;
    TdxTreeList* Grid_UsageSupplierItems = nullptr;

    TdxTreeListColumn* UsageDItemRevColumn_RevisionID = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_GUID = nullptr;
    TdxTreeListColumn* UsageSupplierItemColumn_PartID = nullptr;
    TdxTreeListColumn* UsageSupplierItemColumn_GUID = nullptr;
};

// The text of the form file, as registered.
std::string_view DocumentManagerFrameFormText();

}  // namespace velmora
