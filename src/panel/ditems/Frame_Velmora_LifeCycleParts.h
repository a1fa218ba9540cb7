#pragma once
// The components of the Life Cycle page, the Attributes list's menu and the Bill of Material
// page's import label, bound by name once the form is read (Frame_Velmora_LifeCycle.cpp).
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms_ScrollBox.h"
#include "platform/vcl/Menus.h"
#include "src/panel/ditems/Frame_Velmora.h"

class TXPLabel;
class TXPSmoothLabel;

namespace velmora {

struct TVelmoraFrame::TLifeCycleParts {
    // Holds the diagram's panels, arrows and labels; it scrolls where the page is narrower.
    TScrollBox* ScrollBox_LifeCycle = nullptr;
    TXPExtPanel* Panels[DiagramPanelCount] = {};
    TXPSmoothLabel* Labels[DiagramPanelCount] = {};
    // Nil for the panels without a revision-kind label.
    TXPSmoothLabel* KindLabels[DiagramPanelCount] = {};
    TImage* Arrows[DiagramArrowCount] = {};
    TXPLabel* ActionLabels[DiagramArrowCount] = {};
    TPopupMenu* PopupMenu_Parameters = nullptr;
    TMenuItem* MenuItem_Param_Add = nullptr;
    TMenuItem* MenuItem_Param_Edit = nullptr;
    TMenuItem* MenuItem_Param_Delete = nullptr;
    TXPLabel* Label_ImportCSV = nullptr;
    TWinControl* TabSheet_BOM = nullptr;
};

}  // namespace velmora
