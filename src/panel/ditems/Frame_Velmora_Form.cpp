// The form file of the "D-Items" tab frame.
#include "platform/vcl/FormReader.h"
#include "src/panel/ditems/Frame_Velmora.h"

namespace velmora {

namespace {
constexpr std::string_view FormText = R"(object VelmoraFrame: TVelmoraFrame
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
      object Border_Categories: TXPExtPanel
        Align = alClient
        BorderWidth = 1
        Kind = epkSimple
        ShowBorder = True
        object Grid_Categories: TXPTreeList
          Align = alClient
          BorderStyle = bsNone
          Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
          ShowBands = False
          ShowRoot = True
          ShowLines = True
          object CategoryColumn_Name: TdxTreeListColumn
            Caption = 'Categories'
            Width = 180
            Sorted = csUp
          end
          object CategoryColumn_GUID: TdxTreeListColumn
            Caption = ''
            Visible = False
          end
        end
      end
    end
    object Splitter_Main: TXPSplitter
      Left = 201
      Width = 8
    end
    object SectionsPanel: TXPCollapseSectionsPanel
      Align = alClient
      ExtendedResize = True
      Margin = 1
      ResizeStyle = rsUpdate
      SplitterWidth = 8
      object DItemsSection: TXPCollapseSection
        Caption = 'D-Items'
        Height = 180
        MinSize = 24
        object Border_DItems: TXPExtPanel
          Align = alClient
          BorderWidth = 1
          Kind = epkSimple
          ShowBorder = True
          object Grid_DItems: TXPTreeList
            Align = alClient
            Bands = <
              item
                Caption = ''
              end
              item
                Caption = 'Pricing'
              end
              item
                Caption = 'Inventory'
              end>
            BorderStyle = bsNone
            Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
            ShowBands = True
            ShowRoot = False
            ShowLines = False
            object DItemColumn_ItemId: TdxTreeListColumn
              Caption = 'D-Item ID'
              Width = 110
              Sorted = csUp
            end
            object DItemColumn_Comment: TdxTreeListColumn
              Caption = 'Comment'
              Width = 90
            end
            object DItemColumn_Description: TdxTreeListColumn
              Caption = 'Description'
              Width = 160
            end
            object DItemColumn_Author: TdxTreeListColumn
              Caption = 'Author'
              Width = 90
            end
            object DItemColumn_Date: TdxTreeListColumn
              Caption = 'Date'
              Width = 110
            end
            object DItemColumn_ModelSCH: TdxTreeListColumn
              Caption = 'Symbol'
              Width = 90
            end
            object DItemColumn_ModelPCB: TdxTreeListColumn
              Caption = 'PCB Model'
              Width = 90
            end
            object DItemColumn_Status: TdxTreeListImageColumn
              Caption = 'Status'
              Width = 45
              Alignment = taCenter
            end
            object DItemColumn_TargetPriceProduction: TdxTreeListColumn
              Caption = 'Target'
              Width = 60
              BandIndex = 1
              Alignment = taRightJustify
            end
            object DItemColumn_BestQuotePrice: TdxTreeListColumn
              Caption = 'Best Quote'
              Width = 70
              BandIndex = 1
              Alignment = taRightJustify
            end
            object DItemColumn_StockOnHand: TdxTreeListColumn
              Caption = 'On Hand'
              Width = 60
              BandIndex = 2
              Alignment = taRightJustify
            end
            object DItemColumn_StockOnOrder: TdxTreeListColumn
              Caption = 'Ordered'
              Width = 60
              BandIndex = 2
              Alignment = taRightJustify
            end
            object DItemColumn_StockInTransit: TdxTreeListColumn
              Caption = 'Transit'
              Width = 60
              BandIndex = 2
              Visible = False
              Alignment = taRightJustify
            end
            object DItemColumn_RevisionGUID: TdxTreeListColumn
              Caption = ''
              Visible = False
            end
            object DItemColumn_DItemGUID: TdxTreeListColumn
              Caption = ''
              Visible = False
            end
          end
        end
      end
      object RevisionsSection: TXPCollapseSection
        Caption = 'D-Item Revisions'
        Color = cl3DDkShadow
        Height = 140
        ParentColor = False
        object Border_Revisions: TXPExtPanel
          Align = alClient
          BorderWidth = 1
          Kind = epkSimple
          ShowBorder = True
          object Grid_Revisions: TXPTreeList
            Align = alClient
            Bands = <
              item
                Caption = ''
              end>
            BorderStyle = bsNone
            Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoDrawEndEllipsis, aoHotTrack]
            ShowBands = True
            ShowRoot = False
            ShowLines = False
            object RevisionColumn_FullItemId: TdxTreeListColumn
              Caption = 'Full Revision ID'
              Width = 140
            end
            object RevisionColumn_RevisionId: TdxTreeListColumn
              Caption = 'Revision'
              Width = 90
            end
            object RevisionColumn_Author: TdxTreeListColumn
              Caption = 'Author'
              Width = 110
            end
            object RevisionColumn_Date: TdxTreeListColumn
              Caption = 'Date'
              Width = 120
            end
            object RevisionColumn_PhaseText: TdxTreeListColumn
              Caption = 'Phase'
              Width = 110
            end
            object RevisionColumn_GUID: TdxTreeListColumn
              Caption = ''
              Visible = False
            end
          end
        end
      end
      object DetailsSection: TXPCollapseSection
        Caption = 'Details'
        Height = 330
        MinSize = 24
        object Panel_DetailsHeader: TXPExtPanel
          Align = alTop
          Height = 34
          Kind = epkSimple
          object Label_DItemRevisionDescription: TXPSmoothLabel
            Left = 4
            Top = 2
            Caption = '-'
          end
          object Label_DItemRevisionId: TXPLabel
            Left = 4
            Top = 18
            Caption = ''
          end
        end
        object DItemTabs: TXPPageControl
          Align = alClient
          ActivePage = TabSheet_Specs
          object TabSheet_Specs: TXPTabSheet
            Caption = 'Specs'
            object Panel_SpecsLeft: TXPExtPanel
              Align = alLeft
              Width = 420
              Kind = epkSimple
              object Panel_SupportingDocuments: TXPExtPanel
                Align = alTop
                Height = 150
                Kind = epkSimple
                object Label_SupportingDocuments: TXPSmoothLabel
                  Align = alTop
                  Caption = 'Supporting Documents'
                end
                object Border_DItemDocuments: TXPExtPanel
                  Align = alClient
                  BorderWidth = 1
                  Kind = epkSimple
                  ShowBorder = True
                  object Grid_DItemDocuments: TXPTreeList
                    Align = alClient
                    BorderStyle = bsNone
                    Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                    ShowBands = False
                    ShowRoot = False
                    ShowLines = False
                    object DItemDocumentColumn_Title: TdxTreeListColumn
                      Caption = 'Title'
                      Width = 300
                      Sorted = csUp
                    end
                    object DItemDocumentColumn_DItemDocGUID: TdxTreeListColumn
                      Caption = '-'
                      Visible = False
                    end
                    object DItemDocumentColumn_DocRevGUID: TdxTreeListColumn
                      Caption = '-'
                      Visible = False
                    end
                    object DItemDocumentColumn_LockStatus: TdxTreeListImageColumn
                      Caption = 'Status'
                      Width = 45
                      Alignment = taCenter
                    end
                  end
                end
              end
              object Label_Attributes: TXPSmoothLabel
                Align = alTop
                Caption = 'Attributes'
              end
              object Border_Parameters: TXPExtPanel
                Align = alClient
                BorderWidth = 1
                Kind = epkSimple
                ShowBorder = True
                object Grid_Parameters: TXPTreeList
                  Align = alClient
                  BorderStyle = bsNone
                  Options = [aoColumnSizing, aoMultiSelect, aoExtMultiSelect, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                  ShowBands = False
                  ShowRoot = False
                  ShowLines = False
                  PopupMenu = PopupMenu_Parameters
                  object ParameterColumn_Name: TdxTreeListColumn
                    Caption = 'Name'
                    Width = 180
                    Sorted = csUp
                  end
                  object ParameterColumn_Value: TdxTreeListColumn
                    Caption = 'Value'
                    Width = 220
                  end
                  object ParameterColumn_GUID: TdxTreeListColumn
                    Caption = '-'
                    Visible = False
                  end
                end
              end
            end
            object Splitter_Specs: TXPSplitter
              Left = 420
              Width = 5
            end
            object Panel_Previews: TXPExtPanel
              Align = alClient
              Kind = epkSimple
              object Label_DocumentPreviews: TXPSmoothLabel
                Align = alTop
                Caption = 'Document Previews'
              end
              object Panel_PreviewArea: TXPExtPanel
                Align = alClient
                Kind = epkSimple
                object Panel_SYMLIB: TXPExtPanel
                  Align = alLeft
                  Width = 300
                  Kind = epkSimple
                end
                object Panel_FPLIB: TXPExtPanel
                  Align = alClient
                  Kind = epkSimple
                end
              end
            end
          end
          object TabSheet_LifeCycle: TXPTabSheet
            Caption = 'Life Cycle'
            object Label_LifeCycle: TXPSmoothLabel
              Align = alTop
              Caption = 'Life-Cycle'
            end
            object Border_LifeCycle: TXPExtPanel
              Align = alClient
              Kind = epkSimple
              ShowBorder = True
              object ScrollBox_LifeCycle: TScrollBox
                Align = alClient
                BorderStyle = bsNone
                ParentBackground = True
                object Panel_LifeCycleState_New: TXPExtPanel
                  Left = 10
                  Top = 4
                  Width = 100
                  Height = 44
                  Kind = epkSimple
                  ShowBorder = True
                  BorderColor = clBlack
                  Color = 15263976
                  Transparent = False
                  GradientStyle = gsTopToBottom
                  object Label_LifeCycleState_VersionControl: TXPSmoothLabel
                    Left = 2
                    Top = 8
                    Width = 96
                    Height = 28
                    Alignment = taCenter
                    AutoSize = False
                    Caption = 'Design World'
                    Font.Style = [fsBold]
                    Transparent = True
                    WordWrap = True
                  end
                end
                object Panel_LifeCycleState_WorkingRevision: TXPExtPanel
                  Left = 10
                  Top = 88
                  Width = 100
                  Height = 44
                  Kind = epkSimple
                  ShowBorder = True
                  BorderColor = clBlack
                  Color = 15263976
                  Transparent = False
                  GradientStyle = gsTopToBottom
                  object Label_LifeCycleState_WorkingRevision: TXPSmoothLabel
                    Left = 2
                    Top = 8
                    Width = 96
                    Height = 28
                    Alignment = taCenter
                    AutoSize = False
                    Caption = 'Working Revision'
                    Font.Style = [fsBold]
                    Transparent = True
                    WordWrap = True
                  end
                end
                object Panel_LifeCycleState_InDesign: TXPExtPanel
                  Left = 190
                  Top = 88
                  Width = 100
                  Height = 44
                  Kind = epkSimple
                  ShowBorder = True
                  BorderColor = clBlack
                  Color = 15263976
                  Transparent = False
                  GradientStyle = gsTopToBottom
                  object Label_LifeCycleState_InDesign: TXPSmoothLabel
                    Left = 2
                    Top = 4
                    Width = 96
                    Height = 26
                    Alignment = taCenter
                    AutoSize = False
                    Caption = 'In'#13#10'Design'
                    Font.Style = [fsBold]
                    Transparent = True
                    WordWrap = True
                  end
                  object Label_RevisionKind_InDesign: TXPSmoothLabel
                    Left = 2
                    Top = 29
                    Width = 96
                    Height = 13
                    Alignment = taCenter
                    AutoSize = False
                    Caption = '(Superseded)'
                    Transparent = True
                  end
                end
                object Panel_LifeCycleState_InProduction: TXPExtPanel
                  Left = 410
                  Top = 88
                  Width = 100
                  Height = 44
                  Kind = epkSimple
                  ShowBorder = True
                  BorderColor = clBlack
                  Color = 15263976
                  Transparent = False
                  GradientStyle = gsTopToBottom
                  object Label_LifeCycleState_InProduction: TXPSmoothLabel
                    Left = 2
                    Top = 4
                    Width = 96
                    Height = 26
                    Alignment = taCenter
                    AutoSize = False
                    Caption = 'In '#13#10'Production'
                    Font.Style = [fsBold]
                    Transparent = True
                    WordWrap = True
                  end
                  object Label_RevisionKind_InProduction: TXPSmoothLabel
                    Left = 2
                    Top = 29
                    Width = 96
                    Height = 13
                    Alignment = taCenter
                    AutoSize = False
                    Caption = '(effective)'
                    Transparent = True
                  end
                end
                object Panel_LifeCycleState_Deprecated: TXPExtPanel
                  Left = 630
                  Top = 88
                  Width = 100
                  Height = 44
                  Kind = epkSimple
                  ShowBorder = True
                  BorderColor = clBlack
                  Color = 15263976
                  Transparent = False
                  GradientStyle = gsTopToBottom
                  object Label_LifeCycleState_Deprecated: TXPSmoothLabel
                    Left = 2
                    Top = 4
                    Width = 96
                    Height = 26
                    Alignment = taCenter
                    AutoSize = False
                    Caption = 'Deprecated'
                    Font.Style = [fsBold]
                    Transparent = True
                    WordWrap = True
                  end
                  object Label_RevisionKind_Deprecated: TXPSmoothLabel
                    Left = 2
                    Top = 29
                    Width = 96
                    Height = 13
                    Alignment = taCenter
                    AutoSize = False
                    Caption = '(effective)'
                    Transparent = True
                  end
                end
                object Panel_LifeCycleState_Abandoned: TXPExtPanel
                  Left = 190
                  Top = 172
                  Width = 100
                  Height = 44
                  Kind = epkSimple
                  ShowBorder = True
                  BorderColor = clBlack
                  Color = 15263976
                  Transparent = False
                  GradientStyle = gsTopToBottom
                  object Label_LifeCycleState_Abandoned: TXPSmoothLabel
                    Left = 2
                    Top = 4
                    Width = 96
                    Height = 26
                    Alignment = taCenter
                    AutoSize = False
                    Caption = 'Abandoned'
                    Font.Style = [fsBold]
                    Transparent = True
                    WordWrap = True
                  end
                  object Label_RevisionKind_Abandoned: TXPSmoothLabel
                    Left = 2
                    Top = 29
                    Width = 96
                    Height = 13
                    Alignment = taCenter
                    AutoSize = False
                    Caption = '(effective)'
                    Transparent = True
                  end
                end
                object Panel_LifeCycleState_Obsoleted: TXPExtPanel
                  Left = 630
                  Top = 172
                  Width = 100
                  Height = 44
                  Kind = epkSimple
                  ShowBorder = True
                  BorderColor = clBlack
                  Color = 15263976
                  Transparent = False
                  GradientStyle = gsTopToBottom
                  object Label_LifeCycleState_Obsoleted: TXPSmoothLabel
                    Left = 2
                    Top = 4
                    Width = 96
                    Height = 26
                    Alignment = taCenter
                    AutoSize = False
                    Caption = 'Obsolete'
                    Font.Style = [fsBold]
                    Transparent = True
                    WordWrap = True
                  end
                  object Label_RevisionKind_Obsolete: TXPSmoothLabel
                    Left = 2
                    Top = 29
                    Width = 96
                    Height = 13
                    Alignment = taCenter
                    AutoSize = False
                    Caption = '(effective)'
                    Transparent = True
                  end
                end
                object Image_LifeCycleAction_UpdateWorkingFromVCS: TImage
                  Left = 52
                  Top = 48
                  Width = 16
                  Height = 38
                  Transparent = True
                end
                object Image_LifeCycleAction_ReleaseToDesign: TImage
                  Left = 114
                  Top = 102
                  Width = 72
                  Height = 16
                  Transparent = True
                end
                object Image_LifeCycleAction_DeleteUnreleased: TImage
                  Left = 52
                  Top = 134
                  Width = 16
                  Height = 36
                  Transparent = True
                end
                object Image_LifeCycleAction_DeleteInDesign: TImage
                  Left = 200
                  Top = 48
                  Width = 16
                  Height = 38
                  Transparent = True
                end
                object Image_LifeCycleAction_MakeEffectiveDesign: TImage
                  Left = 262
                  Top = 48
                  Width = 16
                  Height = 38
                  Transparent = True
                end
                object Image_LifeCycleAction_ReleaseToProduction: TImage
                  Left = 294
                  Top = 96
                  Width = 112
                  Height = 16
                  Transparent = True
                end
                object Image_LifeCycleAction_Abandon: TImage
                  Left = 212
                  Top = 136
                  Width = 16
                  Height = 34
                  Transparent = True
                end
                object Image_LifeCycleAction_Recover: TImage
                  Left = 258
                  Top = 136
                  Width = 16
                  Height = 34
                  Transparent = True
                end
                object Image_LifeCycleAction_DeleteAbandoned: TImage
                  Left = 294
                  Top = 186
                  Width = 50
                  Height = 16
                  Transparent = True
                end
                object Image_LifeCycleAction_Deprecate: TImage
                  Left = 514
                  Top = 94
                  Width = 112
                  Height = 16
                  Transparent = True
                end
                object Image_LifeCycleAction_ReActivateDeprecatedItem: TImage
                  Left = 514
                  Top = 114
                  Width = 112
                  Height = 16
                  Transparent = True
                end
                object Image_LifeCycleAction_ObsoleteDeprecatedItem: TImage
                  Left = 672
                  Top = 134
                  Width = 16
                  Height = 36
                  Transparent = True
                end
                object Image_LifeCycleAction_ObsoleteProductionItem: TImage
                  Left = 430
                  Top = 134
                  Width = 196
                  Height = 80
                  Transparent = True
                end
                object Image_LifeCycleAction_ReActivateObsoleteItem: TImage
                  Left = 470
                  Top = 134
                  Width = 156
                  Height = 52
                  Transparent = True
                end
                object Image_LifeCycleAction_MakeEffectiveProduction: TImage
                  Left = 452
                  Top = 48
                  Width = 16
                  Height = 38
                  Transparent = True
                end
                object Label_LifeCycleAction_UpdateWorkingFromVCS: TXPLabel
                  Left = 72
                  Top = 58
                  Caption = 'Update'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_ReleaseToDesign: TXPLabel
                  Left = 128
                  Top = 86
                  Caption = 'Release'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_DeleteUnreleased: TXPLabel
                  Left = 72
                  Top = 146
                  Caption = 'Delete'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_DeleteInDesign: TXPLabel
                  Left = 220
                  Top = 52
                  Caption = 'Delete'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_MakeEffectiveDesign: TXPLabel
                  Left = 282
                  Top = 52
                  Caption = 'Update'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_ReleaseToProduction: TXPLabel
                  Left = 328
                  Top = 80
                  Caption = 'Release'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_Abandon: TXPLabel
                  Left = 160
                  Top = 146
                  Caption = 'Abandon'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_Recover: TXPLabel
                  Left = 278
                  Top = 146
                  Caption = 'Recover'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_DeleteAbandoned: TXPLabel
                  Left = 300
                  Top = 204
                  Caption = 'Delete'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_Deprecate: TXPLabel
                  Left = 540
                  Top = 78
                  Caption = 'Deprecate'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_ReActivateDeprecatedItem: TXPLabel
                  Left = 536
                  Top = 132
                  Caption = 'Re-Activate'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_ObsoleteDeprecatedItem: TXPLabel
                  Left = 692
                  Top = 146
                  Caption = 'Obsolete'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_ObsoleteProductionItem: TXPLabel
                  Left = 480
                  Top = 190
                  Caption = 'Obsolete'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_ReActivateObsoleteItem: TXPLabel
                  Left = 520
                  Top = 164
                  Caption = 'Re-Activate'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
                object Label_LifeCycleAction_MakeEffectiveProduction: TXPLabel
                  Left = 472
                  Top = 52
                  Caption = 'Update'
                  Font.Color = 1209541
                  HotTrack.TrackFontStyle = True
                  HotTrack.HotFontStyle = [fsUnderline]
                  HotTrack.TrackCursor = True
                  HotTrack.HotCursor = crHandPoint
                end
              end
            end
          end
          object TabSheet_BOM: TXPTabSheet
            Caption = 'Bill of Material'
            object Panel_BomHeader: TXPExtPanel
              Align = alTop
              Height = 20
              Kind = epkSimple
              object Label_BomHeader: TXPSmoothLabel
                Left = 4
                Top = 3
                Caption = 'Bill of Materials'
              end
              object Label_ImportCSV: TXPLabel
                Left = 560
                Top = 3
                Anchors = [akTop, akRight]
                Caption = 'Import CSV...'
                Font.Color = clWhite
                Font.Style = [fsBold]
                HotTrack.TrackFontStyle = True
                HotTrack.HotFontStyle = [fsBold, fsUnderline]
                HotTrack.TrackCursor = True
                HotTrack.HotCursor = crHandPoint
              end
            end
            object Border_BomItems: TXPExtPanel
              Align = alClient
              BorderWidth = 1
              Kind = epkSimple
              ShowBorder = True
              object Grid_BomItems: TXPTreeList
                Align = alClient
                Bands = <
                  item
                    Caption = 'Items'
                  end
                  item
                    Caption = 'Pricing'
                  end
                  item
                    Caption = 'Inventory'
                  end>
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                ShowBands = True
                ShowRoot = False
                ShowLines = False
                ShowFooter = True
                object BomItemColumn_Name: TdxTreeListColumn
                  Caption = 'Child Item'
                  Width = 120
                  Sorted = csUp
                end
                object BomItemColumn_Description: TdxTreeListColumn
                  Caption = 'Child Description'
                  Width = 160
                end
                object BomItemColumn_Designator: TdxTreeListColumn
                  Caption = 'Designator'
                  Width = 80
                end
                object BomItemColumn_Note: TdxTreeListColumn
                  Caption = 'Note'
                  Width = 90
                end
                object BomItemColumn_Status: TdxTreeListImageColumn
                  Caption = 'Status'
                  Width = 45
                  Alignment = taCenter
                end
                object BomItemColumn_TargetPriceProduction: TdxTreeListColumn
                  Caption = 'Target'
                  Width = 60
                  BandIndex = 1
                  Alignment = taRightJustify
                end
                object BomItemColumn_BestQuotePrice: TdxTreeListColumn
                  Caption = 'Best Quote'
                  Width = 70
                  BandIndex = 1
                  Alignment = taRightJustify
                end
                object BomItemColumn_StockOnHand: TdxTreeListColumn
                  Caption = 'On Hand'
                  Width = 60
                  BandIndex = 2
                  Alignment = taRightJustify
                end
                object BomItemColumn_StockOnOrder: TdxTreeListColumn
                  Caption = 'Ordered'
                  Width = 60
                  BandIndex = 2
                  Alignment = taRightJustify
                end
                object BomItemColumn_StockInTransit: TdxTreeListColumn
                  Caption = 'Transit'
                  Width = 60
                  BandIndex = 2
                  Alignment = taRightJustify
                end
                object BomItemColumn_GUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
                object BomItemColumn_DItemRevGUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
                object BomItemColumn_Quantity: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
              end
            end
          end
          object TabSheet_WhereUsed: TXPTabSheet
            Caption = 'Where Used'
            object Label_WhereUsed: TXPSmoothLabel
              Align = alTop
              Caption = 'Assemblies that use this Revision of this Item'
            end
            object Border_WhereUsed: TXPExtPanel
              Align = alClient
              BorderWidth = 1
              Kind = epkSimple
              ShowBorder = True
              object Grid_WhereUsed: TXPTreeList
                Align = alClient
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                ShowBands = False
                ShowRoot = False
                ShowLines = False
                object WhereUsedColumn_Name: TdxTreeListColumn
                  Caption = 'Parent Item'
                  Width = 120
                  Sorted = csUp
                end
                object WhereUsedColumn_Description: TdxTreeListColumn
                  Caption = 'Parent Description'
                  Width = 180
                end
                object WhereUsedColumn_Designator: TdxTreeListColumn
                  Caption = 'Designator'
                  Width = 80
                end
                object WhereUsedColumn_Note: TdxTreeListColumn
                  Caption = 'Note'
                  Width = 100
                end
                object WhereUSedColumn_Status: TdxTreeListImageColumn
                  Caption = 'Status'
                  Width = 45
                  Alignment = taCenter
                end
                object WhereUsedColumn_GUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
                object WhereUsedColumn_DItemRevGUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
              end
            end
          end
          object TabSheet_BOMTree: TXPTabSheet
            Caption = 'BOM Tree'
            object Label_BOMTree: TXPSmoothLabel
              Align = alTop
              Caption = 'BOM Tree'
            end
            object Border_BOMTree: TXPExtPanel
              Align = alClient
              BorderWidth = 1
              Kind = epkSimple
              ShowBorder = True
              object Grid_BOMTree: TXPTreeList
                Align = alClient
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                ShowBands = False
                ShowRoot = True
                ShowLines = True
                PopupMenu = PopupMenu_BomTree
                object BOMTreeColumn_Name: TdxTreeListColumn
                  Caption = 'Full Revision ID'
                  Width = 160
                  Sorted = csUp
                end
                object BOMTreeColumn_Description: TdxTreeListColumn
                  Caption = 'Description'
                  Width = 200
                end
                object BOMTreeColumn_Quantity: TdxTreeListColumn
                  Caption = 'Quantity'
                  Width = 60
                  Alignment = taRightJustify
                end
                object BOMTreeColumn_Designator: TdxTreeListColumn
                  Caption = 'Designators'
                  Width = 120
                end
                object BOMTreeColumn_Status: TdxTreeListImageColumn
                  Caption = 'Status'
                  Width = 45
                  Alignment = taCenter
                end
                object BOMTreeColumn_DItemRevGUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
                object BOMTreeColumn_GUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
              end
            end
          end
          object TabSheet_SourceTree: TXPTabSheet
            Caption = 'Source Tree'
            object Label_SourceTree: TXPSmoothLabel
              Align = alTop
              Caption = 'Source Tree'
            end
            object Border_SourceTree: TXPExtPanel
              Align = alClient
              BorderWidth = 1
              Kind = epkSimple
              ShowBorder = True
              object Grid_SourceTree: TXPTreeList
                Align = alClient
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                ShowBands = False
                ShowRoot = True
                ShowLines = True
                object SourceTreeColumn_FileName: TdxTreeListColumn
                  Caption = 'File Name'
                  Width = 180
                end
                object SourceTreeColumn_DItemId: TdxTreeListColumn
                  Caption = 'D-Item ID'
                  Width = 140
                  Sorted = csUp
                end
                object SourceTreeColumn_Description: TdxTreeListColumn
                  Caption = 'Description'
                  Width = 200
                end
                object SourceTreeColumn_Status: TdxTreeListImageColumn
                  Caption = 'Status'
                  Width = 45
                  Alignment = taCenter
                end
                object SourceTreeColumn_GUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
                object SourceTreeColumn_DItemRevisionGUID: TdxTreeListColumn
                  Caption = ''
                  Visible = False
                end
              end
            end
          end
          object TabSheet_Sourcing: TXPTabSheet
            Caption = 'Sourcing'
            object Label_SourceRelationships: TXPSmoothLabel
              Align = alTop
              Caption = 'Source Relationships'
            end
            object Panel_SupplierItemDocuments: TXPExtPanel
              Align = alRight
              Width = 240
              Kind = epkSimple
              object Border_MItemDocuments: TXPExtPanel
                Align = alTop
                BorderWidth = 1
                Kind = epkSimple
                ShowBorder = True
                Height = 150
                object Grid_MItemDocuments: TXPTreeList
                  Align = alClient
                  Bands = <
                    item
                      Caption = 'Documents For Manufacturer Item'
                    end>
                  BorderStyle = bsNone
                  Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                  ShowBands = True
                  ShowRoot = False
                  ShowLines = False
                  object MItemDocumentColumn_Name: TdxTreeListColumn
                    Caption = 'Title'
                    Width = 220
                    Sorted = csUp
                  end
                  object MItemDocumentColumn_GUID: TdxTreeListColumn
                    Caption = '-'
                    Visible = False
                  end
                end
              end
              object Border_VItemDocuments: TXPExtPanel
                Align = alClient
                BorderWidth = 1
                Kind = epkSimple
                ShowBorder = True
                object Grid_VItemDocuments: TXPTreeList
                  Align = alClient
                  Bands = <
                    item
                      Caption = 'Documents For Vendor Item'
                    end>
                  BorderStyle = bsNone
                  Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                  ShowBands = True
                  ShowRoot = False
                  ShowLines = False
                  object VItemDocumentColumn_Name: TdxTreeListColumn
                    Caption = 'Title'
                    Width = 220
                    Sorted = csUp
                  end
                  object VItemDocumentColumn_GUID: TdxTreeListColumn
                    Caption = '-'
                    Visible = False
                  end
                end
              end
            end
            object Border_SourceRelationships: TXPExtPanel
              Align = alClient
              BorderWidth = 1
              Kind = epkSimple
              ShowBorder = True
              object Grid_SourceRelationships: TXPTreeList
                Align = alClient
                Bands = <
                  item
                    Caption = 'Status'
                  end
                  item
                    Caption = 'Vendor'
                  end
                  item
                    Caption = 'Manufacturer'
                  end
                  item
                    Caption = 'Quote'
                  end>
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                ShowBands = True
                ShowRoot = False
                ShowLines = False
                object MItemColumn_Status: TdxTreeListColumn
                  Caption = ''
                  Width = 80
                end
                object MItemColumn_Vendor: TdxTreeListColumn
                  Caption = 'Name'
                  Width = 110
                  BandIndex = 1
                  Sorted = csDown
                end
                object MItemColumn_VendorPartNo: TdxTreeListColumn
                  Caption = 'Part No.'
                  Width = 100
                  BandIndex = 1
                end
                object MItemColumn_Manufacturer: TdxTreeListColumn
                  Caption = 'Name'
                  Width = 110
                  BandIndex = 2
                end
                object MItemColumn_ManufacturerPartNo: TdxTreeListColumn
                  Caption = 'Part No.'
                  Width = 100
                  BandIndex = 2
                end
                object MItemColumn_QuotePrice: TdxTreeListColumn
                  Caption = 'Price'
                  Width = 70
                  BandIndex = 3
                  Alignment = taRightJustify
                end
                object MItemColumn_GUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
                object MItemColumn_MItemGUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
                object MItemColumn_VItemGUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
              end
            end
          end
          object TabSheet_Inventory: TXPTabSheet
            Caption = 'Inventory'
            object Label_Inventory: TXPSmoothLabel
              Align = alTop
              Caption = 'Inventory of this D-Item'
            end
            object Border_Inventory: TXPExtPanel
              Align = alClient
              BorderWidth = 1
              Kind = epkSimple
              ShowBorder = True
              object Grid_Inventory: TXPTreeList
                Align = alClient
                Bands = <
                  item
                    Caption = 'Items'
                  end
                  item
                    Caption = 'Location'
                  end>
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoMultiSelect, aoExtMultiSelect, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
                ShowBands = True
                ShowRoot = False
                ShowLines = False
                object InventoryColumn_Name: TdxTreeListColumn
                  Caption = 'Parent Item'
                  Width = 120
                  Visible = False
                end
                object InventoryColumn_LocationNow: TdxTreeListColumn
                  Caption = 'Current'
                  Width = 110
                  BandIndex = 1
                end
                object InventoryColumn_LocationFrom: TdxTreeListColumn
                  Caption = 'Transit From'
                  Width = 110
                  BandIndex = 1
                end
                object InventoryColumn_LocationNext: TdxTreeListColumn
                  Caption = 'Transit To'
                  Width = 110
                  BandIndex = 1
                  Sorted = csUp
                end
                object InventoryColumn_ExpectAtNext: TdxTreeListDateColumn
                  Caption = 'Expected'
                  Width = 120
                  BandIndex = 1
                end
                object InventoryColumn_Note: TdxTreeListColumn
                  Caption = 'Note'
                  Width = 140
                end
                object InventoryColumn_Quantity: TdxTreeListSpinColumn
                  Caption = 'Quantity'
                  Width = 70
                  Alignment = taRightJustify
                end
                object InventoryColumn_GUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
              end
            end
          end
        end
      end
    end
  end
  object PopupMenu_Parameters: TPopupMenu
    object MenuItem_Param_Add: TMenuItem
      Caption = 'Add Parameter...'
    end
    object MenuItem_Param_Edit: TMenuItem
      Caption = 'Edit Parameter...'
    end
    object MenuItem_Param_Delete: TMenuItem
      Caption = 'Delete Parameter...'
    end
  end
  object PopupMenu_BomTree: TPopupMenu
  end
end
)";

const TFormFileRegistrar FormFile("Frame_Velmora.dfm", FormText);
}  // namespace

std::string_view VelmoraFrameFormText() { return FormText; }

}  // namespace velmora
