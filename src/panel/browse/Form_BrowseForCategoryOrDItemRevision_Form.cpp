// The form file of the category or revision browser.
#include "platform/vcl/FormReader.h"

namespace velmora {
namespace {

const TFormFileRegistrar BrowseForCategoryFile("Form_BrowseForCategoryOrDItemRevision.dfm", R"(object BrowseForCategoryForm: TBrowseForCategoryForm
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Browse Repository'
  ClientHeight = 420
  ClientWidth = 400
  Constraints.MinHeight = 240
  Constraints.MinWidth = 300
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  OnShow = FormShow
  OnDestroy = FormDestroy
  object WorkspaceCombo: TXPComboBox
    Left = 8
    Top = 8
    Width = 352
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    Style = csDropDownList
    DropDownCount = 20
    HotTrack = True
    TabOrder = 0
  end
  object RefreshButton: TXPBitBtn
    Left = 366
    Top = 7
    Width = 26
    Height = 23
    Hint = 'Refresh'
    Anchors = [akTop, akRight]
    ShowHint = True
    TabOrder = 1
    OnClick = RefreshButtonClick
  end
  object MainGrid: TXPTreeList
    Left = 8
    Top = 36
    Width = 384
    Height = 344
    Anchors = [akLeft, akTop, akRight, akBottom]
    Options = [aoColumnSizing, aoRowSelect, aoMultiSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
    ShowLines = True
    ShowRoot = True
    TabOrder = 2
    object NameColumn: TdxTreeListColumn
      Caption = 'Name'
      Width = 200
      Sorted = csUp
    end
    object DescriptionColumn: TdxTreeListColumn
      Caption = 'Description'
      Width = 180
    end
    object GUIDColumn: TdxTreeListColumn
      Caption = 'GUID'
      Visible = False
    end
  end
  object OKButton: TXPBitBtn
    Left = 236
    Top = 388
    Width = 75
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = '&OK'
    Default = True
    ModalResult = mrOk
    TabOrder = 3
  end
  object CancelButton: TXPBitBtn
    Left = 317
    Top = 388
    Width = 75
    Height = 25
    Anchors = [akRight, akBottom]
    Cancel = True
    Caption = 'Cancel'
    ModalResult = mrCancel
    TabOrder = 4
  end
end
)");

}  // namespace
}  // namespace velmora
