#pragma once
// TAbstractManagerFrame: the base of the panel's five tab frames. Every frame owns one portal
// caller registered with the lifecycle model's call manager and receives the completions of its
// own requests in HandleNotification, where the base shows the failed manager notifications.
//
// For each tree list a frame sets up (SetupTree) the base gives the same behaviour:
// - a right click on the headers or bands opens the column chooser (the first column cannot be
//   hidden; a band shows exactly while one of its columns is visible);
// - a right click on the body opens the command menu of the frame's command context (the
//   command model's commands of the context's records, grouped, ids 0 to 63 only) with
//   "Expand Subtree" for a focused node that has children;
// - cells the panel links to another tab are drawn underlined, show a hint after 400 ms while the
//   pointer is over their text, and a left click follows the link;
// - column widths and section heights are kept in the host's options under the frame's name.
//
// The panel form that owns the frames answers TManagerFrameOwner; a frame whose owner does not
// simply has no links, currency "USD", production quantity 1 and no selected workspace.
#include "platform/dx/TreeList.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_Portal.h"
#include "rtl/Rt_PortalCallerForms.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"
#include "src/model/CommandManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TGoldenHintForm;
class TXPCustomSectionsPanel;
class TXPExtPanel;
class TAbstractManagerFrame;
struct IInterfaceList;

// One cross-tab link of the panel: the cells of DisplayColumn in Tree lead to the record whose
// GUID the node holds in GuidColumn, shown by the frame on TabSheet.
struct THyperLink {
    TdxTreeList* Tree = nullptr;
    TdxTreeListColumn* DisplayColumn = nullptr;
    TdxTreeListColumn* GuidColumn = nullptr;
    TWinControl* TabSheet = nullptr;
    uint8_t LinkKind = 0;
};

// What a manager frame asks of the panel form that owns it.
class TManagerFrameOwner {
public:
    // The link of a tree's display column; nil when the column links nowhere.
    virtual const THyperLink* FindHyperLink(TdxTreeList* Tree, TdxTreeListColumn* Column) = 0;
    // The frame shown on a tab sheet; nil when none.
    virtual TAbstractManagerFrame* FrameOfTab(TWinControl* TabSheet) = 0;
    // Activates the tab and lets its frame navigate to the record.
    virtual void FollowHyperLink(TWinControl* TabSheet, const std::string& GUID, uint8_t LinkKind) = 0;
    virtual void RequestSupplierLiveQuotes(const std::string& SupplierItemGUID) = 0;
    virtual std::string PreferredCurrency() = 0;
    virtual int ProductionQuantity() = 0;
    // The GUID of the workspace selected in the panel; empty when none.
    virtual std::string SelectedWorkspaceGUID() = 0;

protected:
    ~TManagerFrameOwner() = default;
};

// The hint of a link cell: when the node belongs to the link's tree and its display cell is not
// empty, what the frame of the link's target tab says of the node's GUID; else empty.
std::string GetHyperLinkHint(TManagerFrameOwner* Owner, const THyperLink* Link, TdxTreeListNode* Node);

class TAbstractManagerFrame : public TPortalServerFrame {
public:
    // The caller is registered with the lifecycle model's call manager.
    explicit TAbstractManagerFrame(TComponent* AOwner);
    TAbstractManagerFrame(TComponent* AOwner, IPortalCallManager* Manager);
    ~TAbstractManagerFrame() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // ---- Virtual operations (the panel calls them on the frame of the active tab) ----
    // Shows a failed manager notification under its command's error caption.
    void HandleNotification(IPortalNotification* Notification) override;
    // Columns named "...GUID" (case-sensitive) or captioned "-" are never offered nor stored.
    virtual bool IsHiddenColumn(TdxTreeListColumn* Column);
    // The commands (ids 0 to 63) offered on the tree and the records they act on.
    virtual void GetCommandContext(TdxTreeList* Tree, velmora::TCommandSet& Commands, IInterfaceList* Targets) {}
    // Derived frames call it first, then handle their own ids. The base runs the
    // document-revision commands 28 to 37 on a document-revision target (35 needs none).
    virtual void ExecuteCommand(velmora::TDesignLibraryCommandDetails* Details);
    virtual void SetWorkspace(IULB_Workspace* Workspace) {}
    virtual void SetCurrency(const std::string& CurrencyCode) {}
    virtual void SetProductionQuantity(int Quantity) {}
    virtual void PricesChanged(const std::string& SupplierItemGUID) {}
    virtual void WorkspaceChanged(IULB_Workspace* Workspace) {}
    virtual void ContactsChanged() {}
    virtual void RefreshView() {}
    virtual void LoadLayout(IOptionsReader* Reader) {}
    virtual void SaveLayout(IOptionsWriter* Writer) {}
    virtual void HostDrop(IUnknown* Data) {}
    virtual void HostDragEnter(int32_t Value) {}
    virtual void HostDragLeave(int32_t Value) {}
    virtual void HostDragOver(IUnknown* DragInfo) {}
    virtual void NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) {}
    virtual void GetLinkHint(const std::string& GUID, uint8_t LinkKind, std::string& Text) { Text.clear(); }

    // ---- Shared operations ----
    // Colours the border panel and the tree and installs the frame's tree handlers (the
    // cell-drawing handler only when the tree has none). Either may be nil.
    void SetupTree(TdxTreeList* Tree, TXPExtPanel* BorderPanel);
    // Link cells: underlined, and blue unless selected or focused.
    void TreeCustomDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info);
    // Amount in CurrencyCode ("" is "USD") in the panel's currency; NaN without a rate.
    long double ConvertPrice(const std::string& CurrencyCode, long double Amount);
    void GetPreferredCurrency(std::string& Code);
    int GetProductionQuantity();
    std::string GetPanelWorkspaceGUID();
    void RequestLiveQuotes(const std::string& SupplierItemGUID);
    void AddGlobalTarget(IInterfaceList* Targets);
    bool BrowseForFolder(const std::string& Caption, std::string& Folder);
    void FocusTree(TdxTreeList* Tree);

    // Options text per tree: "Caption=Width" entries, comma-separated, quoted where needed; a
    // negative width is a hidden column.
    void LoadColumnWidths(IOptionsReader* Reader, TdxTreeList* Tree);
    void SaveColumnWidths(IOptionsWriter* Writer, TdxTreeList* Tree);
    // An ID column keeps a width of its own in its auto-width grid, by default one that shows
    // the longest ID of the usual form whole, so IDs differing only at their end never look
    // alike however narrow the panel. Called before LoadColumnWidths, whose stored width wins.
    // Until a person or the options give it another width, the column follows the rows its tree
    // shows, each at its level's indent and in the font it is drawn in (widening as rows are
    // expanded; FitIdColumnsToRows after a fill).
    void KeepIdColumnWhole(TdxTreeListColumn* Column);
    // Expanded: a node just expanded, whose rows may only widen the column; nil: all rows shown
    // count, and the column may narrow again.
    void FitIdColumnsToRows(TdxTreeList* Tree, TdxTreeListNode* Expanded = nullptr);
    // "Text=Height" per section, the height negative for a collapsed section. A panel that was
    // never laid out saves what was loaded for it.
    void LoadSectionHeights(IOptionsReader* Reader, TXPCustomSectionsPanel* Panel);
    void SaveSectionHeights(IOptionsWriter* Writer, TXPCustomSectionsPanel* Panel);

    static void ShowColumn(TdxTreeListColumn* Column);
    static void HideColumn(TdxTreeListColumn* Column);
    // The band shows exactly while at least one visible column belongs to it.
    static void UpdateBandVisibility(TdxTreeList* Tree, int BandIndex);

    void HideHint();
    // Asks for the hint of a link of Tree; the pointer leaving Tree takes it away.
    void ShowHint(TdxTreeList* Tree, POINT ScreenPoint, const std::string& Text);
    bool IsLinkCell(TdxTreeList* Tree, TdxTreeListNode* Node, TdxTreeListColumn* Column);
    // Whether the client point lies on the text of a link cell.
    bool IsOverLinkText(TdxTreeList* Tree, TdxTreeListNode* Node, int X, int Y, TdxTreeListColumn* Column);

    // ---- Menus ----
    void BuildColumnChooser(TdxTreeList* Tree);
    void BuildCommandMenu(TdxTreeList* Tree);
    // Adds the commands of the targets that are in Commands; False when none was added (or the
    // menu or target list is missing).
    bool FillCommandMenu(TMenuItem* Menu, velmora::TCommandSet Commands, IInterfaceList* Targets);
    // The commands the targets offer: the global commands for the frame's GlobalTarget, a
    // record's own for a portal record, nothing for other data wrappers.
    void CollectCommands(velmora::TDesignLibraryCommandList& List, IInterfaceList* Targets);
    // Takes the commands in Commands out of the list into the menu, in the list's order, one "-"
    // between groups; False when none was added.
    bool AddCommandItems(TMenuItem* Menu, velmora::TCommandSet Commands, velmora::TDesignLibraryCommandList& List);
    void AddExpandSubtreeItem(TMenuItem* Menu, TdxTreeList* Tree);
    // Frees the items below Item with the command details they hold.
    static void ClearCommandMenu(TMenuItem* Item);
    // The details a command item holds; nil for other items.
    static velmora::TDesignLibraryCommandDetails* CommandDetailsOf(TMenuItem* Item);

    // ---- Tree handlers ----
    void TreeMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TreeMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void TreeMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void TreeKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void TreeExit(TObject* Sender);

    // ---- Parts ----
    TPopupMenu* ColumnChooserMenu() const { return FColumnChooserMenu; }
    TPopupMenu* CommandMenu() const { return FCommandMenu; }
    TSaveDialog* SaveDialog() const { return FSaveDialog; }
    TOpenDialog* OpenDialog() const { return FOpenDialog; }
    IDataWrapper* GlobalTarget() const { return FGlobalTarget.Get(); }
    TGoldenHintForm* HintForm() const { return FHintForm; }
    POINT LastHintPoint() const { return FLastHintPoint; }
    TColor BorderColor() const { return FBorderColor; }
    TColor FaceColor() const { return FFaceColor; }
    TColor ShadowColor() const { return FShadowColor; }
    TColor PanelColor() const { return FPanelColor; }
    // The panel form owning the frame; nil when its owner is none.
    TManagerFrameOwner* PanelOwner() const;

    // The delay of link hints.
    static constexpr UINT LinkHintDelay = 400;
    // How far below the pointer a link hint shows.
    static constexpr int LinkHintOffset = 20;

private:
    void CreateParts();
    void ShowLinkHint(TdxTreeList* Tree, TdxTreeListNode* Node, POINT Point, TdxTreeListColumn* Column);
    void CommandItemClick(TObject* Sender);
    void ColumnChooserItemClick(TObject* Sender);
    void ExpandSubtreeClick(TObject* Sender);
    std::string OptionsSection();
    // Font: the font a row is drawn in; nil the column's.
    static int WholeIdWidth(TdxTreeListColumn* Column, int Level, const TFont* Font);
    static int ShownRowsIdWidth(TdxTreeListColumn* Column, const std::vector<TdxTreeListNode*>& Rows);
    // The width SaveColumnWidths stores: a kept ID column's top-level width while it follows its tree.
    int KeptColumnWidth(TdxTreeListColumn* Column) const;

    TPopupMenu* FColumnChooserMenu = nullptr;
    TPopupMenu* FCommandMenu = nullptr;
    TSaveDialog* FSaveDialog = nullptr;
    TOpenDialog* FOpenDialog = nullptr;
    ComPtr<IDataWrapper> FGlobalTarget;
    TGoldenHintForm* FHintForm = nullptr;
    POINT FLastHintPoint{-1, -1};
    // The tree the last link hint was asked for.
    TdxTreeList* FHintTree = nullptr;
    TColor FBorderColor = clBtnShadow;
    TColor FFaceColor = clBtnFace;
    TColor FShadowColor = clBtnShadow;
    TColor FPanelColor = clBtnFace;
    // The stored text of each sections panel, as loaded.
    std::map<const TXPCustomSectionsPanel*, std::string> FLoadedSectionHeights;
    // The ID columns kept whole: the width for top-level rows and the width given.
    struct TWholeIdColumn {
        int BaseWidth = 0, Width = 0;
    };
    std::map<TdxTreeListColumn*, TWholeIdColumn> FWholeIdColumns;
};
