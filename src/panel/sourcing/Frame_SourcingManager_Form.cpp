// The form file of the "Sourcing" tab frame.
#include "platform/vcl/FormReader.h"
#include "src/panel/sourcing/Frame_SourcingManager.h"

namespace velmora {

namespace {
// The text is read at run time, so a misspelt name or property is not caught by the compiler. Code
// finds components by these names: Grid_Suppliers and Grid_SupplierItems, for example, are used by
// the commands. Columns captioned '-' are hidden and keep a row's GUID out of sight. In image
// columns Values and ImageIndexes pair up by position: RoHS 'False' takes image 4 and 'True' image
// 3, so both lists must stay equally long and in step. The sequence of a closing parenthesis and a
// double quote must not appear inside, as it would end the raw string.
constexpr std::string_view FormText = R"(object SourcingManagerFrame: TSourcingManagerFrame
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
      object Border_Suppliers: TXPExtPanel
        Align = alClient
        BorderWidth = 1
        Kind = epkSimple
        ShowBorder = True
        object Grid_Suppliers: TdxTreeList
          Align = alClient
          BorderStyle = bsNone
          Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
          ShowBands = False
          ShowRoot = False
          ShowLines = False
          object SupplierColumn_Name: TdxTreeListColumn
            Caption = 'Suppliers'
            Width = 180
            Sorted = csUp
          end
          object SupplierColumn_GUID: TdxTreeListColumn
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
    object SectionsPanel: TXPCollapseSectionsPanel
      Align = alClient
      SplitterWidth = 8
      object SupplierItemsSection: TXPCollapseSection
        Caption = 'Supplier Items'
        Height = 250
        object Border_SupplierItems: TXPExtPanel
          Align = alClient
          BorderWidth = 1
          Kind = epkSimple
          ShowBorder = True
          object Grid_SupplierItems: TdxTreeList
            Align = alClient
            Bands = <
              item
                Caption = ''
              end>
            BorderStyle = bsNone
            Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
            ShowBands = True
            ShowRoot = False
            ShowLines = False
            OptionsEx = [aoBandSizing, aoBandMoving, aoMultiSort, aoAutoSortRefresh]
            object SupplierItemColumn_PartNo: TdxTreeListColumn
              Caption = 'Part Number'
              Width = 130
              Sorted = csUp
            end
            object SupplierItemColumn_Description: TdxTreeListColumn
              Caption = 'Description'
              Width = 220
            end
            object SupplierItemColumn_RoHS: TdxTreeListImageColumn
              Caption = 'RoHS'
              Width = 45
              Alignment = taCenter
              Values.Strings = (
                'False'
                'True')
              ImageIndexes.Strings = (
                '4'
                '3')
            end
            object SupplierItemColumn_ItemKind: TdxTreeListColumn
              Caption = 'Item Kind'
              Width = 100
            end
            object SupplierItemColumn_ProcurementKind: TdxTreeListColumn
              Caption = 'Procurement Kind'
              Width = 120
            end
            object SupplierItemColumn_UnitsPerItem: TdxTreeListColumn
              Caption = 'Units per Item'
              Width = 90
              Alignment = taRightJustify
            end
            object SupplierItemColumn_SupplierItemGUID: TdxTreeListColumn
              Caption = '-'
              Visible = False
            end
          end
        end
      end
      object DetailsSection: TXPCollapseSection
        Caption = 'Details'
        Height = 400
        object Panel_SupplierItemDetails_Header: TXPExtPanel
          Align = alTop
          Height = 34
          Kind = epkSimple
          object Label_SupplierItemDescription: TXPSmoothLabel
            Left = 4
            Top = 2
            Caption = 'Description'
          end
          object Label_SupplierItemPartNumber: TXPLabel
            Left = 4
            Top = 18
            Caption = 'Part Number'
          end
        end
        object Panel_SupplierItemDetails_Body: TXPExtPanel
          Align = alClient
          Kind = epkSimple
          object PageControl_Details: TXPPageControl
            Align = alClient
            ActivePage = TabSheet_DocumentRevisions
            BorderStyle = bsNone
            Colors.ActiveTabColor = clBlack
            Colors.ActiveTextColor = 14788742
            Colors.Color = 3947580
            Colors.FrameColor = 3947580
            Colors.InactiveTabColor = 3947580
            Colors.InactiveTextColor = clGray
            Colors.TabFrameColor = 3947580
            Font.Height = -12
            Font.Name = 'Verdana'
            Font.Style = [fsBold]
            SmoothDraw = True
            TabPosition = xtpBottom
            object TabSheet_DocumentRevisions: TXPTabSheet
              Caption = 'Document Revisions'
              object Panel_DocumentRevisions: TXPExtPanel
                Align = alLeft
                Width = 272
                Kind = epkSimple
                object Label_SupportingDocuments: TXPSmoothLabel
                  Align = alTop
                  Caption = 'Supporting Documents'
                end
                object Border_DocumentRevisions: TXPExtPanel
                  Align = alClient
                  BorderWidth = 1
                  Kind = epkSimple
                  ShowBorder = True
                  object Grid_DocumentRevisions: TdxTreeList
                    Align = alClient
                    Bands = <
                      item
                        Caption = ''
                      end>
                    BorderStyle = bsNone
                    Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
                    ShowBands = False
                    ShowRoot = False
                    ShowLines = False
                    object RevisionColumn_Title: TdxTreeListColumn
                      Caption = 'Title'
                      Width = 250
                      Sorted = csUp
                    end
                    object RevisionColumn_GUID: TdxTreeListColumn
                      Caption = '-'
                      Visible = False
                    end
                  end
                end
              end
              object Splitter_DocumentRevisions: TXPSplitter
                Left = 272
                Width = 5
              end
              object Panel_DocPreviewInner: TXPExtPanel
                Align = alClient
                Kind = epkSimple
                object Label_DocPreview: TXPSmoothLabel
                  Align = alTop
                  Caption = 'Document Preview'
                end
              end
            end
            object TabSheet_Pricing: TXPTabSheet
              Caption = 'Pricing'
              object Label_Pricing: TXPSmoothLabel
                Align = alTop
                Caption = 'Price Quotes for this Supplier Item'
              end
              object Border_Pricing: TXPExtPanel
                Align = alClient
                BorderWidth = 1
                Kind = epkSimple
                ShowBorder = True
                object Grid_Pricing: TdxTreeList
                  Align = alClient
                  Bands = <
                    item
                      Caption = ''
                    end>
                  BorderStyle = bsNone
                  Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
                  ShowBands = False
                  ShowRoot = True
                  ShowLines = True
                  OptionsEx = [aoBandSizing, aoBandMoving, aoMultiSort, aoAutoSortRefresh]
                  object PricingColumn_ExpiryDate: TdxTreeListColumn
                    Caption = 'Expiry Date'
                    Width = 130
                    Sorted = csUp
                  end
                  object PricingColumn_Live: TdxTreeListCheckColumn
                    Caption = 'Live'
                    Width = 20
                    Alignment = taCenter
                    ValueChecked = 'True'
                    ValueUnchecked = 'False'
                  end
                  object PricingColumn_MinimumQuantity: TdxTreeListSpinColumn
                    Caption = 'Minimum Quantity'
                    Width = 110
                    Sorted = csUp
                    Alignment = taRightJustify
                  end
                  object PricingColumn_LeadTime: TdxTreeListColumn
                    Caption = 'Lead Time'
                    Width = 80
                    Alignment = taRightJustify
                  end
                  object PricingColumn_Price: TdxTreeListColumn
                    Caption = 'Price'
                    Width = 90
                    Alignment = taRightJustify
                  end
                  object PricingColumn_GUID: TdxTreeListColumn
                    Caption = '-'
                    Visible = False
                  end
                end
              end
            end
            object TabSheet_SupplierInfo: TXPTabSheet
              Caption = 'Supplier Info'
              object WebBrowser_SupplierInfo: TxpWebBrowser
                Align = alClient
              end
            end
            object TabSheet_UsageDItemRev: TXPTabSheet
              Caption = 'D-Item Revisions'
              object Label_UsageDItemRev: TXPSmoothLabel
                Align = alTop
                Caption = 'Design Item Revisions that use this Supplier Item'
              end
              object Grid_UsageDItemRevisions: TdxTreeList
                Align = alClient
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
                ShowBands = False
                ShowRoot = False
                ShowLines = False
                object UsageDItemRevColumn_Status: TdxTreeListImageColumn
                  Caption = 'Status'
                  Width = 70
                  Values.Strings = (
                    'Proposed'
                    'Approved'
                    'Do Not Use')
                  ImageIndexes.Strings = (
                    '4'
                    '3'
                    '4')
                  Descriptions.Strings = (
                    'Proposed'
                    'Approved'
                    'Do Not Use')
                end
                object UsageDItemRevColumn_RevisionID: TdxTreeListColumn
                  Caption = 'Full Revision ID'
                  Width = 140
                  Sorted = csUp
                end
                object UsageDItemRevColumn_Description: TdxTreeListColumn
                  Caption = 'Description'
                  Width = 200
                end
                object UsageDItemRevColumn_Date: TdxTreeListColumn
                  Caption = 'Date'
                  Width = 120
                end
                object UsageDItemRevColumn_Category: TdxTreeListColumn
                  Caption = 'Category'
                  Width = 140
                end
                object UsageDItemRevColumn_GUID: TdxTreeListColumn
                  Caption = '-'
                  Visible = False
                end
                object UsageDItemRevColumn_SourceRelationshipGUID: TdxTreeListColumn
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
end
)";

// Constructing this object is its whole use: it registers the text under the form file's name
// during static initialisation, before main runs. Code that runs in another file's static
// initialisers cannot count on the entry being there yet, because the order between files is not
// fixed. The name is the key for finding the form, so it has to match what the reader of the form
// asks for.
const TFormFileRegistrar SourcingManagerFormFile("Frame_SourcingManager.dfm", FormText);
}  // namespace

// FormText has internal linkage, so this function is the way for other files to reach the same
// text that is registered above. It returns a view and copies nothing; the characters belong to a
// string literal and live as long as the program, so a caller may keep the view.
std::string_view SourcingManagerFrameFormText() { return FormText; }

}  // namespace velmora
