// The frames of the panel's five tabs: the one place that names their classes.
#include "src/panel/Form_Velmora.h"

TAbstractManagerFrame* CreateTabFrame(TDesignLibraryForm& Form, TPanelTab Tab) {
    static const char* const Names[PanelTabCount] = {"VelmoraFrame", "DocumentManagerFrame", "SourcingManagerFrame",
                                                     "InventoryManagerFrame", "WorkspaceAdminFrame"};
    TAbstractManagerFrame* frame = Create<TAbstractManagerFrame>(&Form);
    frame->SetName(Names[int(Tab)]);
    return frame;
}
