// The form file of the "Inventory" tab frame.
#include "platform/vcl/FormReader.h"
#include "src/panel/inventory/Frame_InventoryManager.h"

namespace velmora {

namespace {
// Component tree of the tab frame in Delphi form syntax, where nesting gives the parent of each
// control. Docked panels fill their parents: inside the 10-pixel border of Panel_Main the left
// panel is 191 wide, so the splitter starts at 10 + 191 = 201, and that number has to follow a
// change of either. Both grids sort themselves and start ascending on their first column; the
// columns captioned '-' are invisible. Grid_InventoryItems allows multiple selection and, unlike
// Grid_Locations, has no aoEditing. The raw string ends at the first parenthesis followed by a
// double quote, so the form text must not contain that pair.
constexpr std::string_view FormText = R"(object InventoryManagerFrame: TInventoryManagerFrame
  Left = 0
  Top = 0
  Width = 1105
  Height = 722
  object Panel_Main: TXPExtPanel
    Align = alClient
    BorderWidth = 10
    Kind = epkSimple
    object Panel_MainLeft: TXPExtPanel
      Align = alLeft
      Width = 191
      Kind = epkSimple
      object Border_Locations: TXPExtPanel
        Align = alClient
        BorderWidth = 1
        Kind = epkSimple
        ShowBorder = True
        object Grid_Locations: TdxTreeList
          Align = alClient
          BorderStyle = bsNone
          Options = [aoEditing, aoColumnSizing, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
          ShowBands = False
          ShowRoot = False
          ShowLines = False
          object LocationColumn_Name: TdxTreeListColumn
            Caption = 'Locations'
            Width = 180
            Sorted = csUp
          end
          object LocationColumn_GUID: TdxTreeListColumn
            Caption = '-'
            Visible = False
          end
        end
      end
    end
    object Splitter_Main: TXPSplitter
      Left = 201
      Width = 8
    end
    object Panel_MainRight: TXPExtPanel
      Align = alClient
      Kind = epkSimple
      object Panel_Top: TXPExtPanel
        Align = alTop
        Height = 28
        Kind = epkSimple
        object RadioButton_AtLocation: TXPRadioButton
          Left = 8
          Top = 6
          Width = 120
          Caption = 'At Location'
          Checked = True
          TabOrder = 0
        end
        object RadioButton_InTransitFrom: TXPRadioButton
          Left = 136
          Top = 6
          Width = 170
          Caption = 'In transit from Location'
          TabOrder = 1
        end
        object RadioButton_InTransitTo: TXPRadioButton
          Left = 314
          Top = 6
          Width = 170
          Caption = 'In transit to Location'
          TabOrder = 2
        end
      end
      object Border_InventoryItems: TXPExtPanel
        Align = alClient
        BorderWidth = 1
        Kind = epkSimple
        ShowBorder = True
        object Grid_InventoryItems: TdxTreeList
          Align = alClient
          Bands = <
            item
              Caption = 'Inventory Items'
            end>
          BorderStyle = bsNone
          Options = [aoColumnSizing, aoMultiSelect, aoExtMultiSelect, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
          ShowBands = True
          ShowRoot = False
          ShowLines = False
          object InventoryItemColumn_DItemRevision: TdxTreeListColumn
            Caption = 'Full Revision ID'
            Width = 140
            Sorted = csUp
          end
          object InventoryItemColumn_Description: TdxTreeListColumn
            Caption = 'Description'
            Width = 200
          end
          object InventoryItemColumn_Note: TdxTreeListColumn
            Caption = 'Note'
            Width = 140
          end
          object InventoryItemColumn_Location_Now: TdxTreeListColumn
            Caption = 'Location Now'
            Width = 120
          end
          object InventoryItemColumn_Location_Next: TdxTreeListColumn
            Caption = 'Location Next'
            Width = 120
          end
          object InventoryItemColumn_ExpectedAtNext: TdxTreeListColumn
            Caption = 'Expected At Next'
            Width = 130
          end
          object InventoryItemColumn_Quantity: TdxTreeListColumn
            Caption = 'Quantity'
            Width = 70
            Alignment = taRightJustify
          end
          object InventoryItemColumn_InventoryItemGUID: TdxTreeListColumn
            Caption = '-'
            Visible = False
          end
          object InventoryItemColumn_DItemRevGUID: TdxTreeListColumn
            Caption = '-'
            Visible = False
          end
        end
      end
    end
  end
end
)";

// Constructed during static initialization and not referred to again here, so its constructor is
// what matters. FormText is constexpr and therefore already has its value when this constructor
// runs, whatever the order of initialization between source files. The file name and the root
// object's class name in the text are separate strings and must be kept in step by hand.
const TFormFileRegistrar FormFile("Frame_InventoryManager.dfm", FormText);
}  // namespace

// Returns a view of the same text that FormFile was given, without copying it. The view points
// into a string literal, which lives as long as the program, so callers may keep it. FormText
// itself has internal linkage, which makes this function the way to reach it from other source
// files.
std::string_view InventoryManagerFrameFormText() { return FormText; }

}  // namespace velmora
