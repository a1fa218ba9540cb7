// The frames of the panel's five tabs: the one place that names their classes.
#include "src/panel/Form_Velmora.h"
#include "src/panel/admin/Frame_WorkspaceAdmin.h"
#include "src/panel/ditems/Frame_Velmora.h"
#include "src/panel/documents/Frame_DocumentManager.h"
#include "src/panel/inventory/Frame_InventoryManager.h"
#include "src/panel/sourcing/Frame_SourcingManager.h"

TAbstractManagerFrame* CreateTabFrame(TDesignLibraryForm& Form, TPanelTab Tab) {
    using namespace velmora;
    switch (Tab) {
        case TPanelTab::DItems: return Create<TVelmoraFrame>(&Form);
        case TPanelTab::Documents: return Create<TDocumentManagerFrame>(&Form);
        case TPanelTab::Sourcing: return Create<TSourcingManagerFrame>(&Form);
        case TPanelTab::Inventory: return Create<TInventoryManagerFrame>(&Form);
        case TPanelTab::Admin: return Create<TWorkspaceAdminFrame>(&Form);
    }
    return nullptr;
}
