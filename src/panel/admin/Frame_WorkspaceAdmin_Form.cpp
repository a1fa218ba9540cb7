// The form file of the "Admin" tab frame.
#include "platform/vcl/FormReader.h"
#include "src/panel/admin/Frame_WorkspaceAdmin.h"

namespace velmora {

namespace {
// The names in this text are tied to code that the compiler cannot check against it.
// TWorkspaceAdminFrame::AfterConstruction looks up Grid_Contacts and Grid_PermissionData, so a
// rename here must be made there too. The radio group's items stand in the order of PublicItem (0)
// and PrivateItem (1), and the pick column's items are spelled like ReadOnlyLevelText and
// FullControlLevelText. A closing parenthesis followed directly by a double quote would end the
// raw string early; the captions that end in a parenthesis are followed by a single quote.
constexpr std::string_view FormText = R"(object WorkspaceAdminFrame: TWorkspaceAdminFrame
  Left = 0
  Top = 0
  Width = 1105
  Height = 722
  Font.Height = -11
  Font.Name = 'Tahoma'
  object Panel_Main: TXPExtPanel
    Align = alClient
    BorderWidth = 10
    Color = 14076604
    UseDefaultColor = False
    Kind = epkSimple
    object RadioGroup_Permissions: TXPRadioGroup
      Align = alTop
      Height = 70
      Caption = 'Workspace Security'
      Items.Strings = (
        'Public  (available to all users)'
        'Private  (available only to users of your account)')
      TabOrder = 0
    end
    object GroupBox_ContactPermissions: TXPGroupBox
      Left = 10
      Top = 88
      Width = 1085
      Height = 624
      Anchors = [akLeft, akTop, akRight, akBottom]
      Caption = 'Account Contact Security Levels'
      TabOrder = 1
      object Panel_Permissions: TXPExtPanel
        Align = alClient
        BorderWidth = 10
        Kind = epkSimple
        object Border_Contacts: TXPExtPanel
          Align = alLeft
          BorderWidth = 1
          Kind = epkSimple
          ShowBorder = True
          Width = 191
          object Grid_Contacts: TdxTreeList
            Align = alClient
            Bands = <
              item
                Caption = 'Identification'
              end>
            BorderStyle = bsNone
            Options = [aoEditing, aoColumnSizing, aoAutoWidth, aoAutoSort]
            ShowBands = False
            ShowRoot = False
            ShowLines = False
            Color = 16708852
            object ContactColumn_Name: TdxTreeListColumn
              Caption = 'Contacts'
              Width = 170
              Sorted = csUp
            end
            object ContactColumn_PermissionDataGUID: TdxTreeListColumn
              Caption = '-'
              Visible = False
            end
          end
        end
        object Splitter_Main: TXPSplitter
          Left = 201
          Width = 8
          Beveled = True
          Color = clMoneyGreen
        end
        object Border_PermissionData: TXPExtPanel
          Align = alClient
          BorderWidth = 1
          Kind = epkSimple
          ShowBorder = True
          object Grid_PermissionData: TdxTreeList
            Align = alClient
            Bands = <
              item
                Alignment = taLeftJustify
                Caption = 'Permissions'
                Width = 411
              end>
            BorderStyle = bsNone
            Options = [aoColumnSizing, aoRowSelect, aoMultiSelect, aoDrawEndEllipsis, aoAutoWidth, aoAutoSort]
            ShowBands = True
            ShowRoot = False
            ShowLines = False
            Color = 16708852
            object PermissionDataColumn_ObjectType: TdxTreeListColumn
              Caption = 'Library Object Type'
              Width = 148
              Sorted = csUp
            end
            object PermissionDataColumn_AccessLevel: TdxTreeListPickColumn
              Caption = 'Access Level'
              Width = 265
              Items.Strings = (
                'Read Only'
                'Full Control')
            end
          end
        end
      end
    end
  end
end
)";

// Registers the text during static initialization, before any frame can be created in main.
// FormText is a compile-time constant, so it is ready by then whatever the order of the other
// static objects. The file name is the key of the registration and has to stay the one under which
// the form is asked for.
const TFormFileRegistrar FormFile("Frame_WorkspaceAdmin.dfm", FormText);
}  // namespace

// The view points at a string literal, so it stays valid for the whole run and the caller has
// nothing to free.
std::string_view WorkspaceAdminFrameFormText() { return FormText; }

}  // namespace velmora
