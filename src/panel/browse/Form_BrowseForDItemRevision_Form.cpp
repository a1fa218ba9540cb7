// The form file of the design-item revision browser.
#include "platform/vcl/FormReader.h"

namespace velmora {
namespace {

const TFormFileRegistrar BrowseForDItemRevisionFile("Form_BrowseForDItemRevision.dfm", R"(object BrowseForDItemRevisionForm: TBrowseForDItemRevisionForm
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  Caption = 'Browse Repository'
  ClientHeight = 596
  ClientWidth = 637
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  Scaled = False
  OnClose = FormClose
  OnShow = FormShow
  object TopPanel: TPanel
    Left = 0
    Top = 0
    Width = 637
    Height = 60
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object WorkspaceLabel: TXPLabel
      Left = 8
      Top = 10
      Caption = '&Workspace'
      FocusControl = WorkspaceCombo
    end
    object WorkspaceCombo: TXPComboBox
      Left = 8
      Top = 28
      Width = 311
      Height = 21
      Style = csDropDownList
      DropDownCount = 20
      TabOrder = 0
    end
    object CategoryLabel: TXPLabel
      Left = 336
      Top = 10
      Caption = '&Category'
      FocusControl = CategoryCombo
    end
    object CategoryCombo: TXPComboBox
      Left = 336
      Top = 28
      Width = 293
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      Style = csDropDownList
      Sorted = True
      DropDownCount = 20
      TabOrder = 1
    end
  end
  object BottomPanel: TPanel
    Left = 0
    Top = 558
    Width = 637
    Height = 38
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 3
    object OKButton: TXPBitBtn
      Left = 474
      Top = 7
      Width = 75
      Height = 24
      Anchors = [akTop, akRight]
      Caption = 'OK'
      Default = True
      ModalResult = mrOk
      TabOrder = 0
    end
    object CancelButton: TXPBitBtn
      Left = 554
      Top = 7
      Width = 75
      Height = 24
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Cancel'
      ModalResult = mrCancel
      TabOrder = 1
    end
  end
  object LeftPanel: TPanel
    Left = 0
    Top = 60
    Width = 327
    Height = 498
    Align = alLeft
    BevelOuter = bvNone
    TabOrder = 1
    object MaskPanel: TPanel
      Left = 0
      Top = 0
      Width = 327
      Height = 46
      Align = alTop
      BevelOuter = bvNone
      TabOrder = 0
      object MaskLabel: TXPLabel
        Left = 8
        Top = 2
        Caption = '&Mask'
        FocusControl = MaskEdit
      end
      object MaskEdit: TXPHistoryEdit
        Left = 8
        Top = 18
        Width = 311
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        TabOrder = 0
      end
    end
    object DocumentRevisionsGrid: TdxTreeList
      Left = 8
      Top = 413
      Width = 311
      Height = 85
      Align = alBottom
      Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
      ShowLines = False
      ShowRoot = False
      TabOrder = 2
      object DocumentNameColumn: TdxTreeListColumn
        Caption = 'Document Name'
        Width = 150
      end
      object DocumentTypeColumn: TdxTreeListColumn
        Caption = 'Model Type'
        Width = 120
        Sorted = csUp
      end
      object DocumentSourceColumn: TdxTreeListColumn
        Caption = 'Source'
        Width = 80
      end
    end
    object DocumentsSplitter: TXPSplitter
      Left = 0
      Top = 405
      Width = 327
      Height = 8
      Align = alBottom
    end
    object CountPanel: TPanel
      Left = 0
      Top = 385
      Width = 327
      Height = 20
      Align = alBottom
      BevelOuter = bvNone
      TabOrder = 3
      object CountLabel: TXPLabel
        Left = 8
        Top = 3
        Caption = '0 D-Item Revisions'
      end
      object SearchLabel: TXPLabel
        Left = 200
        Top = 3
        Width = 119
        Alignment = taRightJustify
        Anchors = [akTop, akRight]
        AutoSize = False
      end
    end
    object DItemRevisionsGrid: TdxTreeList
      Left = 0
      Top = 46
      Width = 327
      Height = 339
      Align = alClient
      Options = [aoColumnSizing, aoColumnMoving, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
      ShowLines = False
      ShowRoot = False
      TabOrder = 1
      object FullRevisionIdColumn: TdxTreeListColumn
        Caption = 'Full Revision ID'
        Width = 130
        Sorted = csUp
      end
      object DescriptionColumn: TdxTreeListColumn
        Caption = 'Description'
        Width = 110
      end
      object RevisionColumn: TdxTreeListColumn
        Caption = 'Revision Status'
        Width = 80
      end
      object PhaseColumn: TdxTreeListColumn
        Caption = 'Phase'
        Width = 70
      end
      object SourceColumn: TdxTreeListColumn
        Caption = 'Source'
        Visible = False
      end
      object CategoryColumn: TdxTreeListColumn
        Caption = 'Category'
        Visible = False
      end
      object PartCountColumn: TdxTreeListColumn
        Caption = 'Part Count'
        Width = 70
      end
    end
  end
  object ColumnSplitter: TXPSplitter
    Left = 327
    Top = 60
    Width = 9
    Height = 498
  end
  object RightPanel: TPanel
    Left = 336
    Top = 60
    Width = 301
    Height = 498
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 2
    object ModelPainterPanel: TPanel
      Left = 0
      Top = 265
      Width = 293
      Height = 233
      Align = alBottom
      Caption = 'No Preview Available'
      Color = clWindow
      TabOrder = 1
    end
    object PainterSplitter: TXPSplitter
      Left = 0
      Top = 257
      Width = 293
      Height = 8
      Align = alBottom
    end
    object SymbolPainterPanel: TPanel
      Left = 0
      Top = 0
      Width = 293
      Height = 257
      Align = alClient
      Caption = 'Click on a Component to Preview'
      Color = clWindow
      TabOrder = 0
    end
  end
end
)");

}  // namespace
}  // namespace velmora
