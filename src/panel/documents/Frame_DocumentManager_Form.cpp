// The form file of the "Documents" tab frame.
#include "platform/vcl/FormReader.h"
#include "src/panel/documents/Frame_DocumentManager.h"

namespace velmora {

namespace {
// Holds the layout of the Documents tab as form text and gives it out in two ways: to a registrar
// object under a .dfm name, and through a function that returns the same text. The folder tree
// stands on the left, with collapsible sections for documents, revisions and details beside it.
// Names such as Grid_Folders, Grid_Documents and Grid_Revisions are also used by the frame's
// command code, so renaming one means changing both places. Columns captioned '-' are hidden. The
// revisions grid alone has neither aoAutoSort nor a sorted column, so its rows are not put in
// order by the layout.
constexpr std::string_view FormText = R"(object DocumentManagerFrame: TDocumentManagerFrame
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
      object Border_Folders: TXPExtPanel
        Align = alClient
        BorderWidth = 1
        Kind = epkSimple
        ShowBorder = True
        object Grid_Folders: TdxTreeList
          Align = alClient
          Bands = <
            item
              Caption = 'Identification'
            end>
          BorderStyle = bsNone
          Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoHotTrack]
          ShowBands = False
          ShowRoot = True
          ShowLines = True
          object FolderColumn_Name: TdxTreeListColumn
            Caption = 'Document Folders'
            Width = 180
            Sorted = csUp
          end
          object FolderColumn_GUID: TdxTreeListColumn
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
      ExtendedResize = True
      Margin = 1
      ResizeStyle = rsUpdate
      SplitterWidth = 8
      object DocumentsSection: TXPCollapseSection
        Caption = 'Documents'
        Height = 200
        MinSize = 24
        object Border_Documents: TXPExtPanel
          Align = alClient
          BorderWidth = 1
          Kind = epkSimple
          ShowBorder = True
          object Grid_Documents: TdxTreeList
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
            object DocColumn_DocumentID: TdxTreeListColumn
              Caption = 'Document ID'
              Width = 110
              Sorted = csUp
            end
            object DocColumn_RevisionID: TdxTreeListColumn
              Caption = 'Effective Revision'
              Width = 100
            end
            object DocColumn_Title: TdxTreeListColumn
              Caption = 'Title'
              Width = 160
            end
            object DocColumn_Filename: TdxTreeListColumn
              Caption = 'File Name'
              Width = 150
            end
            object DocColumn_Author: TdxTreeListColumn
              Caption = 'Author'
              Width = 100
            end
            object DocColumn_Description: TdxTreeListColumn
              Caption = 'Description'
              Width = 200
            end
            object DocColumn_DocumentGUID: TdxTreeListColumn
              Caption = '-'
              Visible = False
            end
            object DocColumn_RevisionGUID: TdxTreeListColumn
              Caption = '-'
              Visible = False
            end
          end
        end
      end
      object RevisionsSection: TXPCollapseSection
        Caption = 'Revisions'
        Height = 150
        MinSize = 24
        object Border_Revisions: TXPExtPanel
          Align = alClient
          BorderWidth = 1
          Kind = epkSimple
          ShowBorder = True
          object Grid_Revisions: TdxTreeList
            Align = alClient
            Bands = <
              item
                Caption = ''
              end>
            BorderStyle = bsNone
            Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoDrawEndEllipsis]
            ShowBands = True
            ShowRoot = False
            ShowLines = False
            object RevisionColumn_RevisionID: TdxTreeListColumn
              Caption = 'Revision'
              Width = 80
            end
            object RevisionColumn_Title: TdxTreeListColumn
              Caption = 'Title'
              Width = 160
            end
            object RevisionColumn_Author: TdxTreeListColumn
              Caption = 'Author'
              Width = 110
            end
            object RevisionColumn_Date: TdxTreeListColumn
              Caption = 'Last Modified'
              Width = 120
            end
            object RevisionColumn_EditedBy: TdxTreeListColumn
              Caption = 'Currently Edited By'
              Width = 140
            end
            object RevisionColumn_RevisionKind: TdxTreeListColumn
              Caption = '-'
              Visible = False
            end
            object RevisionColumn_GUID: TdxTreeListColumn
              Caption = '-'
              Visible = False
            end
            object RevisionColumn_EditRecordGUID: TdxTreeListColumn
              Caption = '-'
              Visible = False
            end
          end
        end
      end
      object DetailsSection: TXPCollapseSection
        Caption = 'Details'
        Height = 300
        MinSize = 24
        object Panel_DetailsHeader: TXPExtPanel
          Align = alTop
          Height = 34
          Kind = epkSimple
          object Label_DocumentRevisionTitle: TXPLabel
            Left = 4
            Top = 2
            Caption = ''
          end
          object Label_DocumentRevisionDescription: TXPSmoothLabel
            Left = 4
            Top = 18
            Caption = ''
          end
        end
        object PageControl_DocRevDetails: TXPPageControl
          Align = alClient
          ActivePage = TabSheet_DocPreview
          object TabSheet_DocPreview: TXPTabSheet
            Caption = 'Preview'
            object Label_DocPreview: TXPSmoothLabel
              Align = alTop
              Caption = 'Document Preview'
            end
            object Panel_DocPreviewInner: TXPExtPanel
              Align = alClient
              Kind = epkSimple
            end
          end
          object TabSheet_UsageDItemRev: TXPTabSheet
            Caption = 'D-Item Revisions'
            object Label_UsageDItemRev: TXPSmoothLabel
              Align = alTop
              Caption = 'Design Item Revisions That Use This Document Revision'
            end
            object Border_UsageDItemRev: TXPExtPanel
              Align = alClient
              BorderWidth = 1
              Kind = epkSimple
              ShowBorder = True
              object Grid_UsageDItemRevisions: TdxTreeList
                Align = alClient
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
                ShowBands = False
                ShowRoot = False
                ShowLines = False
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
              end
            end
          end
          object TabSheet_UsageSupplierItem: TXPTabSheet
            Caption = 'Supplier Items'
            object Label_UsageSupplierItem: TXPSmoothLabel
              Align = alTop
              Caption = 'Supplier Items That Use This Document Revision'
            end
            object Border_UsageSupplierItem: TXPExtPanel
              Align = alClient
              BorderWidth = 1
              Kind = epkSimple
              ShowBorder = True
              object Grid_UsageSupplierItems: TdxTreeList
                Align = alClient
                BorderStyle = bsNone
                Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
                ShowBands = False
                ShowRoot = False
                ShowLines = False
                object UsageSupplierItemColumn_PartID: TdxTreeListColumn
                  Caption = 'Part ID'
                  Width = 140
                  Sorted = csUp
                end
                object UsageSupplierItemColumn_Supplier: TdxTreeListColumn
                  Caption = 'Supplier'
                  Width = 140
                end
                object UsageSupplierItemColumn_Description: TdxTreeListColumn
                  Caption = 'Description'
                  Width = 220
                end
                object UsageSupplierItemColumn_GUID: TdxTreeListColumn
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

// Constructing this object at namespace scope hands over the text during static initialisation,
// before any code asks for the form. FormText is constexpr and so is ready before any dynamic
// initialisation, whatever the order across source files. The name is the key given with the text
// and has to agree with the one used to look the form up. The text is a raw literal, so its quotes
// and line breaks are taken as written, but a closing parenthesis directly followed by a double
// quote would end it early.
const TFormFileRegistrar FormFile("Frame_DocumentManager.dfm", FormText);
}  // namespace

// The way to the text from other source files, since FormText itself has internal linkage. The
// view points into a string literal, which lives as long as the program, so callers may keep it
// without copying and must not free it. It starts directly with the word "object", with no line
// break before it, and ends with a line break after the last "end". If this code is linked from a
// static library, a reference to this function also brings in the object file, and with it the
// registrar above.
std::string_view DocumentManagerFrameFormText() { return FormText; }

}  // namespace velmora
