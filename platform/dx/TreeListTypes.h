#pragma once
// The tree list's enumerations, option sets, hit-test kinds and event types, shared by the
// control, its nodes and its columns.
#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListColumn;
class TCustomImageList;

// Options: what the user may do and how rows behave.
enum TdxTreeListOption {
    aoEditing,
    aoTabThrough,
    aoImmediateEditor,
    aoMultiSelect,
    aoColumnSizing,
    aoColumnMoving,
    aoCaseInsensitive,
    aoRowSelect,
    aoAutoWidth,
    aoAutoSort,
    aoDrawEndEllipsis,
    aoShowTooltips,
    aoHotTrack,
    aoExtMultiSelect  // as aoMultiSelect
};
using TdxTreeListOptions = TSet<TdxTreeListOption>;

// OptionsEx: aoUseBitmap, aoBandHeaderWidth and aoAutoCalcPreviewLines are kept for the form
// files but change nothing here (painting is always double-buffered, bands are as wide as their
// columns, there are no preview lines).
enum TdxTreeListOptionEx {
    aoUseBitmap,
    aoBandHeaderWidth,
    aoAutoCalcPreviewLines,
    aoBandSizing,
    aoBandMoving,
    aoDragScroll,
    aoDragExpand,
    aoShowHourGlass,
    aoMultiSort,
    aoAutoSortRefresh,
    aoAutoSearch,
    aoAnsiSort
};
using TdxTreeListOptionsEx = TSet<TdxTreeListOptionEx>;

// The cursors of dragging onto a tree list (one item, several items), registered with the screen
// when a tree list is made; the standard drag shapes stand for them.
constexpr TCursor crdxTreeListDragCopy = -1120;
constexpr TCursor crdxTreeListMultiDragCopy = -1121;

enum TdxLookAndFeel { lfStandard, lfFlat, lfUltraFlat };
enum TdxTreeListColumnSort { csNone, csUp, csDown };
enum TdxScrollBars { ssNone, ssHorizontal, ssVertical, ssBoth };
// Where MoveTo and the insertion members put a node relative to the one given.
enum TdxNodeAttachMode { natlAdd, natlAddFirst, natlAddChild, natlAddChildFirst, natlInsert };

// Where a cell's text sits between the cell's top and bottom.
enum TdxVerticalAlignment { tlvaTop, tlvaCenter, tlvaBottom };

// What the tree tells a column about one of its nodes.
enum TdxNodeNotification {
    nnEdited,   // the column's editor stored a value into the node
    nnToggled,  // the column's check cell of the node flipped
    nnDeleting  // the node is about to be freed (a Clear tells nobody, as it raises no OnDeletion)
};

// The text's distance from a cell's left, top and right edges outside the full-cell layout (each
// besides the 1 pixel every cell keeps).
struct TdxCellOffsets {
    int Left = 1;
    int Top = 1;
    int Right = 1;
};

// A cell that is not being edited, drawn as its column's kind of editor draws it: the tree fills
// the canvas, cell and settings; with Measuring set nothing is drawn and the painter stores how
// high the text is and how many lines it takes.
struct TdxEditCellViewData {
    TCanvas* Canvas = nullptr;
    RECT Rect{};  // the whole cell
    std::u16string Value;
    TAlignment Alignment = taLeftJustify;
    TdxVerticalAlignment VertAlignment = tlvaCenter;
    bool WordWrap = false;
    bool EndEllipsis = false;
    // In the full-cell layout the text keeps 2 pixels off every edge; otherwise 1 pixel plus the
    // offsets at the left, top and right (one more at the right of right-aligned text).
    bool FullCellLayout = true;
    int LeftOffset = 0;
    int TopOffset = 0;
    int RightOffset = 0;
    // An image drawn at the left of the text (image editors), -1 none.
    TCustomImageList* Images = nullptr;
    int ImageIndex = -1;
    bool Measuring = false;
    int TextHeight = 0;  // set when measuring
    int LineCount = 0;   // set when measuring
};
// The drawing of a kind of editor for a cell it is not editing; False when it drew nothing.
using TdxInplaceEditPaintProc = bool (*)(TdxTreeList& Tree, TdxEditCellViewData& Data);

// What lies under a point of the client area.
enum TdxTreeListHitTest {
    htNone,        // outside the client area
    htHeader,      // a column header
    htHeaderEdge,  // the sizing edge at the right of a column header
    htBand,        // a band header
    htBandEdge,    // the sizing edge at the right of a band header
    htIndent,      // the indent left of a node (tree lines)
    htButton,      // a node's expand button
    htIcon,        // a node's image
    htCheckBox,    // the check glyph of a check column's cell
    htCell,        // a cell of a node's row
    htFooter,      // the footer
    htEmpty        // the client area below the last row or right of the last column
};

struct TdxTreeListHitInfo {
    TdxTreeListHitTest Kind = htNone;
    TdxTreeListNode* Node = nullptr;
    TdxTreeListColumn* Column = nullptr;
    int BandIndex = -1;
};

// What a cell-drawing handler receives: it may change the text, colours, font and alignment,
// or draw the cell itself and set Done.
struct TdxTreeListDrawCellInfo {
    TCanvas* Canvas = nullptr;
    RECT Rect{};
    TdxTreeListNode* Node = nullptr;  // nil for footer cells
    TdxTreeListColumn* Column = nullptr;
    std::string Text;         // the cell's text (UTF-8), for OnCustomDraw and OnCustomDrawCell
    std::u16string WideText;  // the same text for OnCustomDrawCellWide
    TFont* Font = nullptr;
    TColor Color = clWindow;
    TAlignment Alignment = taLeftJustify;
    bool Selected = false;
    bool Focused = false;
    bool Done = false;
    // Set by a handler that painted the row itself: the focus rectangle goes round this cell
    // while the list has the focus, as it would in a list without row selection.
    bool FocusRect = false;
};

using TdxTreeListChangeNodeEvent = std::function<void(TObject* Sender, TdxTreeListNode* OldNode, TdxTreeListNode* Node)>;
using TdxTreeListChangeColumnEvent = std::function<void(TObject* Sender, TdxTreeListNode* Node, int Column)>;
using TdxTreeListNodeEvent = std::function<void(TObject* Sender, TdxTreeListNode* Node)>;
using TdxTreeListCanNodeEvent = std::function<void(TObject* Sender, TdxTreeListNode* Node, bool& Allow)>;
using TdxTreeListToggleClickEvent =
    std::function<void(TObject* Sender, TdxTreeListNode* Node, TdxTreeListColumn* Column, const std::string& Text)>;
// A commit's value, which the handler may change, and whether the value is taken.
using TdxTreeListValidateEvent = std::function<void(TObject* Sender, std::u16string& Value, bool& Accept)>;
using TdxTreeListDrawCellEvent = std::function<void(TObject* Sender, TdxTreeListDrawCellInfo& Info)>;
using TdxTreeListCompareEvent = std::function<void(TObject* Sender, TdxTreeListNode* Node1, TdxTreeListNode* Node2, int& Compare)>;
// Text: the cut cell's text, which the handler may change; Allow False shows no tooltip.
using TdxTreeListTooltipEvent =
    std::function<void(TObject* Sender, TdxTreeListNode* Node, TdxTreeListColumn* Column, std::u16string& Text, bool& Allow)>;

// The comparison of two rows used when the tree has no OnCompare handler and aoAnsiSort is off:
// answers <0, 0 or >0. Empty until the control library installs the module's column sort.
using TdxTreeListCompareHook = std::function<int(TdxTreeList& Tree, TdxTreeListNode* Node1, TdxTreeListNode* Node2)>;
void SetTreeListCompareHook(TdxTreeListCompareHook hook);
const TdxTreeListCompareHook& TreeListCompareHook();
// With the comparison hook, the order of a run of siblings at once (positions into Nodes), so
// that a sort can prepare each row's keys once; empty: the sort compares pairs through the hook.
using TdxTreeListSortOrderHook = std::function<std::vector<int>(TdxTreeList& Tree, const std::vector<TdxTreeListNode*>& Nodes)>;
void SetTreeListSortOrderHook(TdxTreeListSortOrderHook hook);
const TdxTreeListSortOrderHook& TreeListSortOrderHook();

// The root of the registry keys under which tree lists keep their column layouts: a routine
// answering the key, or empty (each tree then uses its own name alone).
using TTreeListLayoutRootProc = std::function<void(std::string& Key)>;
extern TTreeListLayoutRootProc TreeListLayoutRoot;
