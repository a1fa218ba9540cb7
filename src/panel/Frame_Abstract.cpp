/*
 * Gives tab frames their shared tree behaviour: link cells with hints, a column chooser, a command
 * menu and stored layouts. SetupTree connects a tree's mouse, key and drawing events to the
 * handlers here, which ask the owning TManagerFrameOwner which columns are links and where a link
 * leads. A right click rebuilds one of two popup menus from scratch, so the items hold borrowed
 * columns and nodes for only one showing, while command items own their details. Column widths and
 * section heights travel as "Caption=number" lists, in which a minus sign marks a hidden column or
 * a collapsed section. ID columns registered with KeepIdColumnWhole are also refitted to the rows
 * on show until somebody sets another width.
 */
#include "src/panel/Frame_Abstract.h"

#include "platform/com/InterfaceList.h"
#include "platform/vcl/VclMessages.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_Currency.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/Rt_Portal.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPSplit.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/RT_HintManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

using velmora::TCommandSet;
using velmora::TDesignLibraryCommandDetails;

const TClassInfo TAbstractManagerFrame::Class =
    ClassInfoOf<TAbstractManagerFrame>("TAbstractManagerFrame", &TPortalServerFrame::Class);

namespace {

// Supplies the manager for the constructor that takes only an owner; the local variable lets the
// concrete manager convert to the interface on return.
IPortalCallManager* LifeCycleCallManager() {
    TPortalCallManager* manager = velmora::LifeCycleManagerInstance();
    return manager;
}

// A command of the command menu: owns the details it runs.
class TCommandMenuItem : public TMenuItem {
public:
    // Takes the details over by move, so they live exactly as long as the menu item.
    TCommandMenuItem(TComponent* AOwner, velmora::TCommandDetailsPtr Details)
        : TMenuItem(AOwner), FDetails(std::move(Details)) {}
    // The pointer is borrowed: it dangles once ClearCommandMenu has freed the item.
    TDesignLibraryCommandDetails* Details() const { return FDetails.get(); }

private:
    velmora::TCommandDetailsPtr FDetails;
};

// An item of the column chooser: the column it shows or hides.
class TColumnChooserItem : public TMenuItem {
public:
    TColumnChooserItem(TComponent* AOwner, TdxTreeListColumn* Column) : TMenuItem(AOwner), FColumn(Column) {}
    TdxTreeListColumn* Column() const { return FColumn; }

private:
    // Not owned. The chooser is rebuilt at each right click on a header, which renews this
    // pointer.
    TdxTreeListColumn* FColumn;
};

// "Expand Subtree": refers to its node without owning it.
class TExpandSubtreeItem : public TMenuItem {
public:
    TExpandSubtreeItem(TComponent* AOwner, TdxTreeList* Tree, TdxTreeListNode* Node)
        : TMenuItem(AOwner), FTree(Tree), FNode(Node) {}
    TdxTreeList* Tree() const { return FTree; }
    TdxTreeListNode* Node() const { return FNode; }

private:
    TdxTreeList* FTree;
    // May outlive its node, so it must not be dereferenced before the tree has confirmed through
    // OwnsNode that the node is still its own.
    TdxTreeListNode* FNode;
};

// Hands Item to Menu and returns it, so the caller can go on to set its state and click handler.
// The items are created without an owner; ClearCommandMenu is what removes and frees them.
TMenuItem* AddItem(TMenuItem* Menu, TMenuItem* Item, const std::string& Caption) {
    Item->SetCaption(Caption);
    Menu->Add(Item);
    return Item;
}

void AddSeparator(TMenuItem* Menu) { AddItem(Menu, new TMenuItem(nullptr), "-"); }

// Letter case counts: "ItemGUID" ends with "GUID", "ItemGuid" does not. The length test comes
// first because the unsigned subtraction would wrap around for a Text shorter than Suffix.
bool EndsWith(const std::string& Text, const std::string& Suffix) {
    return Text.size() >= Suffix.size() && Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

// A missing reader and a failed read both give an empty text, which the layout loaders take as
// nothing stored.
std::string ReadOption(IOptionsReader* Reader, const std::string& Section, const std::string& Key) {
    if (!Reader) return std::string();
    WideString value;
    if (FAILED(Reader->ReadOptionString(WideString(Section).c_bstr(), WideString(Key).c_bstr(), WideString().c_bstr(),
                                        value.Put())))
        return std::string();
    return value.ToUtf8();
}

void WriteOption(IOptionsWriter* Writer, const std::string& Section, const std::string& Key, const std::string& Text) {
    if (!Writer) return;
    Writer->WriteOptionString(WideString(Section).c_bstr(), WideString(Key).c_bstr(), WideString(Text).c_bstr());
}

// The first "Name=Value" entry whose name is Name (letter case ignored); false when none.
bool FindEntry(const TStringList& Entries, const std::string& Name, std::string& Value) {
    for (int i = 0; i < Entries.Count(); ++i) {
        const std::string entry = Entries[i];
        const size_t equal = entry.find('=');
        // An entry without "=" is passed over. Only the first "=" splits, so "A=1=2" has the name
        // "A" and the value "1=2".
        if (equal == std::string::npos) continue;
        if (!AnsiSameText(entry.substr(0, equal), Name)) continue;
        // Value is written only on a match; on false the caller keeps what it had.
        Value = entry.substr(equal + 1);
        return true;
    }
    return false;
}

// A stored section height: "H" for an open section, "-H" for a collapsed one. Zero and texts that
// are no whole number store nothing: the section keeps its design height.
bool ReadSectionHeight(const std::string& Value, int& Height, bool& Collapsed) {
    int32_t stored = 0;
    // INT32_MIN is refused because its negation does not fit in an int. On false neither output is
    // touched, so callers preset them with the section's present state. "-150" gives Height 150
    // and Collapsed true.
    if (!TryStrToInt(Value, stored) || stored == 0 || stored == INT32_MIN) return false;
    Collapsed = stored < 0;
    Height = Collapsed ? -stored : stored;
    return true;
}

// The places where a right click opens the column chooser instead of the command menu.
bool IsHeaderArea(TdxTreeListHitTest Kind) {
    return Kind == htHeader || Kind == htHeaderEdge || Kind == htBand || Kind == htBandEdge;
}

}  // namespace

// Asks the frame of the tab the link leads to for the text. The node must belong to the link's own
// tree, since the columns read from it are that tree's. An empty result means no hint, as for a
// cell that displays nothing.
std::string GetHyperLinkHint(TManagerFrameOwner* Owner, const THyperLink* Link, TdxTreeListNode* Node) {
    if (!Owner || !Link || !Node || !Link->Tree || Node->Owner() != Link->Tree || !Link->DisplayColumn) return std::string();
    if (Link->DisplayColumn->DisplayText(Node).empty()) return std::string();
    TAbstractManagerFrame* frame = Owner->FrameOfTab(Link->TabSheet);
    if (!frame) return std::string();
    // A link without a GUID column still gets its hint: the target frame is then asked with an
    // empty GUID.
    const std::string guid = Link->GuidColumn ? Node->Strings(Link->GuidColumn->DataIndex()) : std::string();
    std::string text;
    frame->GetLinkHint(guid, Link->LinkKind, text);
    return text;
}

// ---- Construction ----

TAbstractManagerFrame::TAbstractManagerFrame(TComponent* AOwner)
    : TAbstractManagerFrame(AOwner, LifeCycleCallManager()) {}

// Both constructors end here, so CreateParts runs exactly once whichever of them is used.
TAbstractManagerFrame::TAbstractManagerFrame(TComponent* AOwner, IPortalCallManager* Manager)
    : TPortalServerFrame(AOwner, Manager) {
    CreateParts();
}

void TAbstractManagerFrame::CreateParts() {
    FColumnChooserMenu = new TPopupMenu(this);
    FCommandMenu = new TPopupMenu(this);
    // A marker rather than a real target: CollectCommands recognises it by its pointer, so this
    // one instance must be kept for the life of the frame.
    FGlobalTarget = ComPtr<IDataWrapper>(NewInterfaced<TDataWrapper>(WideString("Global"), nullptr, WideString()));
    // Created without an owner, unlike the menus and dialogs, so the destructor has to free it.
    FHintForm = Create<TGoldenHintForm>(nullptr);
    FHintForm->SetDelay(LinkHintDelay);
    FHintForm->SetOpener(this);
    FSaveDialog = new TSaveDialog(this);
    FOpenDialog = new TOpenDialog(this);
    // The cast gives both list elements one type, which the braced list needs in order to be
    // deduced.
    for (TOpenDialog* dialog : {static_cast<TOpenDialog*>(FSaveDialog), FOpenDialog}) {
        dialog->Options.Include(ofHideReadOnly);
        dialog->Options.Include(ofEnableSizing);
    }
    // The file to upload must be there, and the folder a download goes to: a name that leads
    // nowhere is said in the dialog, which stays open to be mended, rather than failing the
    // upload afterwards or ending the download without a word. A download never replaces a file
    // that is there unasked.
    FOpenDialog->Options.Include(ofFileMustExist);
    FSaveDialog->Options.Include(ofPathMustExist);
    FSaveDialog->Options.Include(ofOverwritePrompt);
    // These colours are worked out once here; SetupTree applies the border and panel colours to
    // each border panel, so CreateParts has to run before it.
    GetPanelFaceAndShadowColors(FFaceColor, FShadowColor);
    FBorderColor = GetDarkShadowColor();
    FPanelColor = ScaleColor(FFaceColor, 1.1);
}

TAbstractManagerFrame::~TAbstractManagerFrame() {
    // Frees the command items together with the details they own while the menu is still there to
    // be walked.
    ClearCommandMenu(FCommandMenu->Items());
    FreeAndNil(FHintForm);
}

// Looked up afresh at each call. It is null when the frame's owner is of another kind, so every
// caller needs a fallback.
TManagerFrameOwner* TAbstractManagerFrame::PanelOwner() const { return dynamic_cast<TManagerFrameOwner*>(Owner()); }

// ---- Notifications ----

void TAbstractManagerFrame::HandleNotification(IPortalNotification* Notification) {
    ComPtr<IManagerNotification> notification;
    if (!Notification || !Supports(Notification, &notification)) return;
    // Starts as true so that a notification whose outcome cannot be read counts as a success and
    // shows no error.
    bool success = true;
    if (FAILED(notification->GetSuccess(&success)) || success) return;
    WideString name;
    notification->GetName(name.Put());
    // Stays 0 unless the call fills it in, so the caption lookup below always gets a defined
    // value.
    uint8_t command = 0;
    notification->GetCommandId(&command);
    const std::string caption = velmora::CommandErrorCaption(command);
    const std::string text = name.IsEmpty() ? std::string("An unknown error occurred.") : name.ToUtf8();
    ShowWrappedError(text, caption, 80);
}

// Columns that carry data for the code rather than the user: a component name ending in "GUID" or
// a caption of "-". They are left out of the column chooser and of the stored widths. Null counts
// as hidden, so callers need no test of their own.
bool TAbstractManagerFrame::IsHiddenColumn(TdxTreeListColumn* Column) {
    if (!Column) return true;
    return EndsWith(Column->Name(), "GUID") || SameText(Column->Caption(), "-");
}

// ---- Trees ----

void TAbstractManagerFrame::SetupTree(TdxTreeList* Tree, TXPExtPanel* BorderPanel) {
    // The panel is coloured before the tree is tested, so either argument may be null.
    if (BorderPanel) {
        BorderPanel->SetBorderColor(FBorderColor);
        BorderPanel->SetColor(FPanelColor);
    }
    if (!Tree) return;
    Tree->SetColor(clWindow);
    Tree->SetBandColor(clBtnFace);
    Tree->SetHeaderColor(clBtnFace);
    Tree->BandFont().SetColor(cl3DDkShadow);
    Tree->HeaderFont().SetColor(cl3DDkShadow);
    // These assignments replace any handlers the tree already had; a frame with handlers of its
    // own must set them after SetupTree and call the ones here from them.
    Tree->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { TreeMouseDown(s, b, sh, x, y); };
    Tree->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { TreeMouseUp(s, b, sh, x, y); };
    Tree->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { TreeMouseMove(s, sh, x, y); };
    Tree->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { TreeKeyDown(s, k, sh); };
    Tree->OnExit = [this](TObject* s) { TreeExit(s); };
    // Out of the tree is off its link cells: no move of the tree's comes then to take its hint
    // away. Another tree's leave, which may come after this one asked for a hint, leaves it.
    TControl::TWndMethod previous = Tree->WindowProc;
    // Each message goes on to the earlier procedure, without which the tree would stop working.
    // Call SetupTree once per tree: a second call would wrap this procedure in another one.
    Tree->WindowProc = [this, previous, Tree](TMessage& Message) {
        if (Message.Msg == CM_MOUSELEAVE && FHintTree == Tree) {
            // Back at the same point is a new hover.
            FLastHintPoint = POINT{-1, -1};
            HideHint();
        }
        previous(Message);
    };
    // A drawing handler already in place is kept; link cells of such a tree are underlined only if
    // that handler calls TreeCustomDrawCell.
    if (!Tree->OnCustomDrawCell)
        Tree->OnCustomDrawCell = [this, Tree](TObject*, TdxTreeListDrawCellInfo& info) { TreeCustomDrawCell(Tree, info); };
}

void TAbstractManagerFrame::TreeCustomDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info) {
    if (!Info.Font || !IsLinkCell(Tree, Info.Node, Info.Column)) return;
    TFontStyles style = Info.Font->Style();
    style.Include(fsUnderline);
    Info.Font->SetStyle(style);
    // A selected or focused cell keeps its highlight text colour and is marked as a link by the
    // underline alone.
    if (!Info.Selected && !Info.Focused) Info.Font->SetColor(clBlue);
}

// Only tree and column decide; whether the cell shows any text under the pointer is settled by
// IsOverLinkText.
bool TAbstractManagerFrame::IsLinkCell(TdxTreeList* Tree, TdxTreeListNode* Node, TdxTreeListColumn* Column) {
    TManagerFrameOwner* owner = PanelOwner();
    return owner && Tree && Column && owner->FindHyperLink(Tree, Column) != nullptr;
}

// Rebuilds the rectangle the text fills, so that the empty part of a link cell is not clickable. A
// 100 by 20 cell at the origin shrinks to (2,2)-(98,18); centred text of 40 by 12 leaves 56 spare
// across and 4 down, so it is moved by 28 and 2 and fills (30,4)-(70,16).
bool TAbstractManagerFrame::IsOverLinkText(TdxTreeList* Tree, TdxTreeListNode* Node, int X, int Y, TdxTreeListColumn* Column) {
    if (!Tree || !Node || !Column || !IsLinkCell(Tree, Node, Column)) return false;
    RECT cell = Tree->CellRect(Node, Column);
    InflateRect(&cell, -2, -2);
    TCanvas& canvas = Tree->Canvas();
    // The canvas may still hold the font of the last cell drawn, which would give a wrong text
    // width.
    canvas.Font().Assign(&Tree->Font());
    const SIZE text = canvas.TextExtentW(Column->DisplayText(Node));
    RECT r{cell.left, cell.top, cell.left + text.cx, cell.top + text.cy};
    const int spare = (cell.right - cell.left) - text.cx;
    int dx = 0;
    if (Column->Alignment() == taRightJustify)
        dx = spare;
    else if (Column->Alignment() == taCenter)
        dx = spare / 2;
    // Text wider than its cell makes the spare width negative; it is then taken to start at the
    // left edge whatever the alignment.
    if (dx > 0) OffsetRect(&r, dx, 0);
    const int dy = ((cell.bottom - cell.top) - text.cy) / 2;
    if (dy > 0) OffsetRect(&r, 0, dy);
    // PtInRect leaves out the right and bottom edges, so in a rectangle ending at x = 70 the last
    // point that hits is 69.
    return PtInRect(&r, POINT{X, Y});
}

void TAbstractManagerFrame::TreeMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
    // Any button takes the hint away, before the test for the right button, so that no hint stays
    // over an opening menu.
    HideHint();
    auto* tree = dynamic_cast<TdxTreeList*>(Sender);
    if (!tree || Button != mbRight) return;
    // Hit testing works in the tree's client coordinates, while Popup needs screen coordinates.
    const POINT screen = tree->ClientToScreen(POINT{X, Y});
    if (IsHeaderArea(tree->GetHitInfo(POINT{X, Y}).Kind)) {
        BuildColumnChooser(tree);
        if (FColumnChooserMenu->Items()->Count() > 0) FColumnChooserMenu->Popup(screen.x, screen.y);
        return;
    }
    // A tree with a popup menu of its own keeps it; the command menu would otherwise open as well.
    if (tree->PopupMenu()) return;
    BuildCommandMenu(tree);
    if (FCommandMenu->Items()->Count() > 0) FCommandMenu->Popup(screen.x, screen.y);
}

void TAbstractManagerFrame::TreeMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
    auto* tree = dynamic_cast<TdxTreeList*>(Sender);
    TManagerFrameOwner* owner = PanelOwner();
    if (!tree || !owner || Button != mbLeft) return;
    const TdxTreeListHitInfo hit = tree->GetHitInfo(POINT{X, Y});
    // Tests the text and not just the cell. It also rejects a null node or column, so hit.Node can
    // be used freely below.
    if (!IsOverLinkText(tree, hit.Node, X, Y, hit.Column)) return;
    const THyperLink* link = owner->FindHyperLink(tree, hit.Column);
    if (!link) return;
    // Without a GUID column the link is followed with an empty GUID, just as its hint was asked
    // for.
    const std::string guid = link->GuidColumn ? hit.Node->Strings(link->GuidColumn->DataIndex()) : std::string();
    owner->FollowHyperLink(link->TabSheet, guid, link->LinkKind);
}

void TAbstractManagerFrame::TreeMouseMove(TObject* Sender, TShiftState, int X, int Y) {
    auto* tree = dynamic_cast<TdxTreeList*>(Sender);
    if (!tree) return;
    const TdxTreeListHitInfo hit = tree->GetHitInfo(POINT{X, Y});
    // The same test as in TreeMouseUp, so the hand cursor appears exactly where a click follows
    // the link.
    if (IsOverLinkText(tree, hit.Node, X, Y, hit.Column)) {
        tree->SetCursor(crHandPoint);
        ShowLinkHint(tree, hit.Node, POINT{X, Y}, hit.Column);
    } else {
        tree->SetCursor(crDefault);
        HideHint();
    }
}

void TAbstractManagerFrame::TreeKeyDown(TObject*, WORD&, TShiftState) { HideHint(); }

void TAbstractManagerFrame::TreeExit(TObject*) { HideHint(); }

void TAbstractManagerFrame::ShowLinkHint(TdxTreeList* Tree, TdxTreeListNode* Node, POINT Point, TdxTreeListColumn* Column) {
    if (!Tree || !Node || !Column) return;
    // Windows can repeat a mouse move without any movement. Ignoring the same point saves asking
    // for the text again and keeps a hint that a key press has hidden from coming straight back.
    if (Point.x == FLastHintPoint.x && Point.y == FLastHintPoint.y) return;
    // Recorded before the text is known, so a point that yields no hint is not asked about again
    // either.
    FLastHintPoint = Point;
    HideHint();
    TManagerFrameOwner* owner = PanelOwner();
    if (!owner) return;
    const std::string text = GetHyperLinkHint(owner, owner->FindHyperLink(Tree, Column), Node);
    if (text.empty()) return;
    // Placed LinkHintOffset below the pointer, so the hint does not cover the text it belongs to.
    ShowHint(Tree, Tree->ClientToScreen(POINT{Point.x, Point.y + LinkHintOffset}), text);
}

void TAbstractManagerFrame::HideHint() {
    // The form is null once the destructor has freed it.
    if (FHintForm) FHintForm->HideHint();
}

void TAbstractManagerFrame::ShowHint(TdxTreeList* Tree, POINT ScreenPoint, const std::string& Text) {
    // Remembers whose hint is showing, so that the mouse leaving a different tree does not hide
    // it.
    FHintTree = Tree;
    if (FHintForm) FHintForm->ShowHint(ScreenPoint, Text, false);
}

// ---- Columns ----

void TAbstractManagerFrame::ShowColumn(TdxTreeListColumn* Column) {
    if (Column) Column->SetVisible(true);
}

void TAbstractManagerFrame::HideColumn(TdxTreeListColumn* Column) {
    if (Column) Column->SetVisible(false);
}

// Keeps a band on show exactly while at least one of its columns is visible; a band left without
// one would remain as an empty heading.
void TAbstractManagerFrame::UpdateBandVisibility(TdxTreeList* Tree, int BandIndex) {
    if (!Tree || !Tree->Bands()) return;
    TdxTreeListBand* band = Tree->Bands()->Items(BandIndex);
    if (!band) return;
    bool any = false;
    for (int i = 0; i < Tree->ColumnCount() && !any; ++i) {
        TdxTreeListColumn* column = Tree->Columns(i);
        any = column->BandIndex() == BandIndex && column->Visible();
    }
    band->SetVisible(any);
}

void TAbstractManagerFrame::BuildColumnChooser(TdxTreeList* Tree) {
    TMenuItem* menu = FColumnChooserMenu->Items();
    ClearCommandMenu(menu);
    if (!Tree) return;
    int band = 0;
    for (int i = 0; i < Tree->ColumnCount(); ++i) {
        TdxTreeListColumn* column = Tree->Columns(i);
        if (IsHiddenColumn(column)) continue;
        // Separates the bands: columns in bands 0, 0, 1 give two items, a separator and a third
        // item. The comparison starts from band 0, so columns of that band at the top need no
        // separator.
        if (column->BandIndex() != band) AddSeparator(menu);
        band = column->BandIndex();
        std::string caption = column->Caption();
        // A column without a caption is listed under its band's caption, as its item would
        // otherwise be blank.
        if (caption.empty() && Tree->Bands())
            if (TdxTreeListBand* owner = Tree->Bands()->Items(band)) caption = owner->Caption();
        TMenuItem* item = AddItem(menu, new TColumnChooserItem(nullptr, column), caption);
        item->SetChecked(column->Visible());
        // The column with index 0 is listed but cannot be switched off here, so this menu never
        // empties a tree completely.
        item->SetEnabled(column->Index() != 0);
        item->OnClick = [this](TObject* sender) { ColumnChooserItemClick(sender); };
    }
}

void TAbstractManagerFrame::ColumnChooserItemClick(TObject* Sender) {
    auto* item = dynamic_cast<TColumnChooserItem*>(Sender);
    if (!item || !item->Column()) return;
    TdxTreeListColumn* column = item->Column();
    // Goes by the column's present state and not by the item's check mark, which is only set when
    // the menu is built.
    if (column->Visible())
        HideColumn(column);
    else
        ShowColumn(column);
    // Has to follow the change: it counts the visible columns anew and hides or shows the band to
    // match.
    UpdateBandVisibility(column->TreeList(), column->BandIndex());
}

// ---- Command menu ----

void TAbstractManagerFrame::BuildCommandMenu(TdxTreeList* Tree) {
    TMenuItem* menu = FCommandMenu->Items();
    ClearCommandMenu(menu);
    ComPtr<IInterfaceList> targets(NewInterfaced<TInterfaceList>());
    TCommandSet commands = 0;
    // Supplies both halves of the menu: the targets decide which commands are offered, the set
    // decides which of those this tree admits. Both start out empty, so a context that adds
    // nothing gives no commands.
    GetCommandContext(Tree, commands, targets.Get());
    FillCommandMenu(menu, commands, targets.Get());
    AddExpandSubtreeItem(menu, Tree);
}

// True when at least one command was added.
bool TAbstractManagerFrame::FillCommandMenu(TMenuItem* Menu, TCommandSet Commands, IInterfaceList* Targets) {
    if (!Menu || !Targets) return false;
    velmora::TDesignLibraryCommandList list;
    CollectCommands(list, Targets);
    return AddCommandItems(Menu, Commands, list);
}

void TAbstractManagerFrame::CollectCommands(velmora::TDesignLibraryCommandList& List, IInterfaceList* Targets) {
    if (!Targets) return;
    velmora::TCommandManager* manager = velmora::CommandManagerInstance();
    for (int i = 0; i < Targets->GetCount(); ++i) {
        ComPtr<IUnknown> target = Targets->Get(i);
        if (!target) continue;
        ComPtr<IDataWrapper> wrapper;
        if (Supports(target.Get(), &wrapper)) {
            // Compares pointers, not names, so another wrapper called "Global" adds nothing.
            // Wrappers are never asked for object commands.
            if (wrapper.Get() == FGlobalTarget.Get()) manager->AddGlobalCommands(&List);
            continue;
        }
        if (Supports<IPortalObject>(target.Get())) manager->BuildCommandList(&List, target.Get());
    }
}

// Moves the admitted commands out of List into menu items; what is left in List afterwards is what
// the set refused.
bool TAbstractManagerFrame::AddCommandItems(TMenuItem* Menu, TCommandSet Commands, velmora::TDesignLibraryCommandList& List) {
    if (!Menu) return false;
    bool added = false;
    std::string lastGroup;
    int index = 0;
    while (index < List.Count()) {
        // Commands outside the set (ids above 63 never are in it) stay in the list.
        if (!velmora::InCommandSet(Commands, List.GetItem(index)->CommandId)) {
            ++index;
            continue;
        }
        // Extract closes the gap, so the next command moves to the same index, which is why index
        // advances only for skipped ones. With A, B, C and B refused, A leaves from 0, B is
        // skipped at 0 and C leaves from 1.
        velmora::TCommandDetailsPtr taken = List.Extract(index);
        const std::string group = taken->GetGroup();
        // Compared with the group of the last command added, so a group whose commands were all
        // refused leaves no stray separator.
        if (added && !AnsiSameText(group, lastGroup)) AddSeparator(Menu);
        lastGroup = group;
        // Caption and state are read before the details are moved into the item, after which taken
        // is empty.
        const std::string caption = taken->Caption;
        const bool enabled = taken->Enabled;
        TMenuItem* item = AddItem(Menu, new TCommandMenuItem(nullptr, std::move(taken)), caption);
        item->SetEnabled(enabled);
        item->OnClick = [this](TObject* sender) { CommandItemClick(sender); };
        added = true;
    }
    return added;
}

void TAbstractManagerFrame::AddExpandSubtreeItem(TMenuItem* Menu, TdxTreeList* Tree) {
    if (!Menu || !Tree) return;
    // Works on the focused node, which need not be the one under the pointer.
    TdxTreeListNode* node = Tree->FocusedNode();
    if (!node || !node->HasChildren()) return;
    AddSeparator(Menu);
    TMenuItem* item = AddItem(Menu, new TExpandSubtreeItem(nullptr, Tree, node), "Expand Subtree");
    item->OnClick = [this](TObject* sender) { ExpandSubtreeClick(sender); };
}

// Works from the last child backwards and empties submenus first. Each child is removed before it
// is freed, so the menu never refers to a freed item.
void TAbstractManagerFrame::ClearCommandMenu(TMenuItem* Item) {
    if (!Item) return;
    while (Item->Count() > 0) {
        TMenuItem* child = Item->Items(Item->Count() - 1);
        ClearCommandMenu(child);
        Item->Remove(child);
        child->Free();  // a command item frees its details with it
    }
}

// Null for items that are no commands, such as separators and "Expand Subtree". The menu item
// keeps ownership of what is returned.
TDesignLibraryCommandDetails* TAbstractManagerFrame::CommandDetailsOf(TMenuItem* Item) {
    auto* command = dynamic_cast<TCommandMenuItem*>(Item);
    return command ? command->Details() : nullptr;
}

void TAbstractManagerFrame::CommandItemClick(TObject* Sender) {
    if (TDesignLibraryCommandDetails* details = CommandDetailsOf(dynamic_cast<TMenuItem*>(Sender))) ExecuteCommand(details);
}

void TAbstractManagerFrame::ExpandSubtreeClick(TObject* Sender) {
    auto* item = dynamic_cast<TExpandSubtreeItem*>(Sender);
    // The node may have gone while the menu was open.
    if (!item || !item->Tree() || !item->Tree()->OwnsNode(item->Node())) return;
    item->Node()->Expand(true);
}

// ---- Panel values ----

long double TAbstractManagerFrame::ConvertPrice(const std::string& CurrencyCode, long double Amount) {
    std::string preferred;
    GetPreferredCurrency(preferred);
    // An amount without a currency code counts as US dollars. That is also the fallback for the
    // preferred currency, so without an owner such an amount is converted from USD to USD.
    return ConvertCurrency(CurrencyCode.empty() ? std::string("USD") : CurrencyCode, preferred, Amount);
}

void TAbstractManagerFrame::GetPreferredCurrency(std::string& Code) {
    TManagerFrameOwner* owner = PanelOwner();
    Code = owner ? owner->PreferredCurrency() : std::string("USD");
}

int TAbstractManagerFrame::GetProductionQuantity() {
    TManagerFrameOwner* owner = PanelOwner();
    // Without an owner one piece is assumed, which leaves quantity-dependent figures at their
    // single-unit value.
    return owner ? owner->ProductionQuantity() : 1;
}

std::string TAbstractManagerFrame::GetPanelWorkspaceGUID() {
    TManagerFrameOwner* owner = PanelOwner();
    return owner ? owner->SelectedWorkspaceGUID() : std::string();
}

void TAbstractManagerFrame::RequestLiveQuotes(const std::string& SupplierItemGUID) {
    if (TManagerFrameOwner* owner = PanelOwner()) owner->RequestSupplierLiveQuotes(SupplierItemGUID);
}

void TAbstractManagerFrame::AddGlobalTarget(IInterfaceList* Targets) {
    // Having the marker among the targets is what makes CollectCommands add the global commands.
    if (Targets) Targets->Add(FGlobalTarget.Get());
}

bool TAbstractManagerFrame::BrowseForFolder(const std::string& Caption, std::string& Folder) {
    // The dialog works on a copy, so Folder is unchanged when the user cancels.
    std::string folder = Folder;
    // The leading "::" reaches the free function, which this method of the same name would
    // otherwise hide.
    if (!::BrowseForFolder(Caption, std::string(), folder, bffNewLook, this)) return false;
    Folder = folder;
    return true;
}

void TAbstractManagerFrame::FocusTree(TdxTreeList* Tree) {
    if (!Tree) return;
    if (TCustomForm* form = GetParentForm(Tree)) {
        // The VCL raises an error when a control that cannot take the focus, such as one on a
        // hidden page, is made the active one.
        if (Tree->CanFocus()) form->SetActiveControl(Tree);
    }
}

// ---- Layouts ----

std::string TAbstractManagerFrame::OptionsSection() { return Name(); }

namespace {
// No stored column is wider than the widest screen, so an edited or damaged options file cannot
// make a grid's column sums overflow; the column's minimum bounds it from below.
constexpr int64_t MaxStoredColumnWidth = 16384;
}  // namespace

void TAbstractManagerFrame::SaveColumnWidths(IOptionsWriter* Writer, TdxTreeList* Tree) {
    if (!Writer || !Tree) return;
    TStringList entries;
    for (int i = 0; i < Tree->ColumnCount(); ++i) {
        TdxTreeListColumn* column = Tree->Columns(i);
        if (IsHiddenColumn(column)) continue;
        // The width as set, not the share a narrow panel leaves it: a grid that was never shown
        // (or a hidden column fitted while it showed) would otherwise store a squeezed width.
        // An ID column still kept whole stores its width for top-level rows, and so stays kept.
        const int width = column->Visible() ? KeptColumnWidth(column) : -KeptColumnWidth(column);
        // The sign carries the visibility: a width of 120 is stored as 120 for a visible column
        // and as -120 for a hidden one. The caption is the key, so renaming a column drops its
        // stored width.
        entries.Add(column->Caption() + "=" + std::to_string(width));
    }
    WriteOption(Writer, OptionsSection(), Tree->Name() + "ColumnWidths", entries.CommaText());
}

void TAbstractManagerFrame::LoadColumnWidths(IOptionsReader* Reader, TdxTreeList* Tree) {
    if (!Reader || !Tree) return;
    const std::string text = ReadOption(Reader, OptionsSection(), Tree->Name() + "ColumnWidths");
    TStringList entries;
    entries.SetCommaText(text);
    // Holds back repainting until all columns are set. Each BeginUpdate needs its EndUpdate, hence
    // the one in the catch block as well.
    Tree->BeginUpdate();
    try {
        for (int i = 0; i < Tree->ColumnCount(); ++i) {
            TdxTreeListColumn* column = Tree->Columns(i);
            std::string value;
            // Columns without an entry, such as those added since the layout was stored, keep
            // their width and visibility.
            if (!FindEntry(entries, column->Caption(), value)) continue;
            // Text that is no number falls back to the present width. Clamping in 64 bits before
            // the conversion to int keeps the negation and the cast in range: -20000 becomes
            // -16384, a hidden column 16384 wide.
            const int64_t stored = std::clamp<int64_t>(StrToInt64Def(value, column->StoredWidth()),
                                                       -MaxStoredColumnWidth, MaxStoredColumnWidth);
            const int width = int(stored < 0 ? -stored : stored);
            if (stored < 0) {
                // A hidden column gets its width too, so it has the stored width when the user
                // shows it again.
                column->SetWidth(width);
                HideColumn(column);
            } else {
                column->SetWidth(width);
                ShowColumn(column);
            }
        }
    } catch (...) {
        Tree->EndUpdate();
        throw;
    }
    Tree->EndUpdate();
}

// Makes a column wide enough for a complete ID on a top-level row and registers it for refitting.
// The map holds the bare pointer, so the column must live as long as its entry is used.
void TAbstractManagerFrame::KeepIdColumnWhole(TdxTreeListColumn* Column) {
    TdxTreeList* tree = Column ? Column->TreeList() : nullptr;
    if (!tree) return;
    const int width = WholeIdWidth(Column, 0, nullptr);
    Column->SetWidth(width);
    Column->SetFixedInAutoWidth(true);
    // Starts with the present width equal to the base width; FitIdColumnsToRows changes only the
    // former, and KeptColumnWidth stores the latter.
    FWholeIdColumns[Column] = TWholeIdColumn{width, width};
    // An expansion widens it for the rows it shows (unless the tree has a handler of its own); a
    // collapse leaves it as wide until the tree is filled again.
    if (!tree->OnExpanded)
        tree->OnExpanded = [this, tree](TObject*, TdxTreeListNode* Node) { FitIdColumnsToRows(tree, Node); };
}

// Measures sample IDs instead of the real ones, so the width does not depend on the data. Level
// matters because deeper rows are indented; without a Font the tree's own measure is used.
int TAbstractManagerFrame::WholeIdWidth(TdxTreeListColumn* Column, int Level, const TFont* Font) {
    // An item's revision and a document's revision, the longest IDs of the usual form.
    TdxTreeList* tree = Column->TreeList();
    int width = 0;
    for (const char* id : {"RES0001-W", "DOC-0001-A"})
        width = std::max(width, Font ? tree->WholeTextWidth(Column, id, Level, *Font) : tree->WholeTextWidth(Column, id, Level));
    return width;
}

namespace {
// The rows an expansion shows: the node's children and, below those that are expanded, theirs.
void CollectShownRows(TdxTreeListNode* Node, std::vector<TdxTreeListNode*>& Rows) {
    // A collapsed node adds nothing, so rows hidden below it do not widen the column.
    if (!Node->Expanded()) return;
    for (int i = 0; i < Node->Count(); ++i) {
        Rows.push_back(Node->Items(i));
        CollectShownRows(Node->Items(i), Rows);
    }
}
}  // namespace

int TAbstractManagerFrame::ShownRowsIdWidth(TdxTreeListColumn* Column, const std::vector<TdxTreeListNode*>& Rows) {
    // A row is drawn in a font of its own when the tree's drawing handler says so (the viewed
    // revision in bold): each row is measured at its level in that font, each pair once.
    TdxTreeList* tree = Column->TreeList();
    std::map<std::tuple<int, std::string, int, bool, bool>, int> measured;
    int width = 0;
    TFont font;
    for (TdxTreeListNode* row : Rows) {
        tree->CellFont(row, Column, font);
        // Holds the level and the font traits that affect the width; colour and underline do not.
        // Five hundred rows on one level in the same font cost one measurement.
        const auto key = std::make_tuple(row->Level(), font.Name(), font.Height(), font.Style().Contains(fsBold),
                                         font.Style().Contains(fsItalic));
        // For a known key emplace returns the existing entry with added false, so the stored width
        // is reused.
        auto [at, added] = measured.emplace(key, 0);
        if (added) at->second = WholeIdWidth(Column, row->Level(), &font);
        width = std::max(width, at->second);
    }
    return width;
}

void TAbstractManagerFrame::FitIdColumnsToRows(TdxTreeList* Tree, TdxTreeListNode* Expanded) {
    if (!Tree) return;
    std::vector<TdxTreeListNode*> rows;
    bool collected = false;
    for (auto& [column, kept] : FWholeIdColumns) {
        // A width other than the one last set here was chosen by the user or loaded from a layout;
        // such a column is left alone until it has the kept width again.
        if (column->TreeList() != Tree || column->StoredWidth() != kept.Width) continue;
        // The rows are gathered at most once per call, and only when some column of this tree is
        // still kept.
        if (!collected) {
            if (Expanded)
                CollectShownRows(Expanded, rows);
            else
                for (int i = 0; i < Tree->VisibleRowCount(); ++i) rows.push_back(Tree->VisibleRow(i));
            collected = true;
        }
        // Newly shown rows only ever widen; all rows shown also narrow.
        const int width = std::max(Expanded ? kept.Width : kept.BaseWidth, ShownRowsIdWidth(column, rows));
        if (width == kept.Width) continue;
        // Must be updated together with the column: the test above and KeptColumnWidth recognise a
        // kept column by these two widths being equal.
        kept.Width = width;
        column->SetWidth(width);
    }
}

// The width worth storing. A column with base width 90 that an expansion widened to 130 stores 90;
// once the user drags it to 150 it stores 150.
int TAbstractManagerFrame::KeptColumnWidth(TdxTreeListColumn* Column) const {
    const auto kept = FWholeIdColumns.find(Column);
    return kept != FWholeIdColumns.end() && Column->StoredWidth() == kept->second.Width ? kept->second.BaseWidth
                                                                                         : Column->StoredWidth();
}

void TAbstractManagerFrame::SaveSectionHeights(IOptionsWriter* Writer, TXPCustomSectionsPanel* Panel) {
    if (!Writer || !Panel) return;
    // A panel never laid out (its tab was not opened in this session) holds its design heights,
    // not the person's: what was stored for it is written back.
    TStringList stored;
    if (!Panel->LaidOut())
        if (const auto loaded = FLoadedSectionHeights.find(Panel); loaded != FLoadedSectionHeights.end())
            stored.SetCommaText(loaded->second);
    TStringList entries;
    for (int i = 0; i < GetSectionCount(Panel); ++i) {
        TXPCustomSection* section = GetSectionByIndex(Panel, i);
        auto* collapsible = dynamic_cast<TXPCustomCollapseSection*>(section);
        bool collapsed = collapsible && collapsible->Collapsed();
        int height = section->Height();
        std::string value;
        // A stored entry replaces both present values; without one they stay. For a section that
        // cannot collapse the sign is dropped, so a stored -150 is written back as 150.
        if (FindEntry(stored, section->Caption(), value) && ReadSectionHeight(value, height, collapsed))
            collapsed = collapsed && collapsible;
        entries.Add(section->Caption() + "=" + std::to_string(collapsed ? -height : height));
    }
    WriteOption(Writer, OptionsSection(), Panel->Name() + "SectionHeights", entries.CommaText());
}

// The stored heights become the sections' weights, so the panel shares its height out as it was
// when they were stored; sections without an entry keep their present height.
void TAbstractManagerFrame::LoadSectionHeights(IOptionsReader* Reader, TXPCustomSectionsPanel* Panel) {
    if (!Reader || !Panel) return;
    const std::string text = ReadOption(Reader, OptionsSection(), Panel->Name() + "SectionHeights");
    // Kept even when empty and before the early return below, because SaveSectionHeights writes it
    // back for a panel that is never laid out.
    FLoadedSectionHeights[Panel] = text;
    TStringList entries;
    entries.SetCommaText(text);
    if (entries.Count() == 0) return;
    Panel->BeginUpdate();
    try {
        for (int i = 0; i < GetSectionCount(Panel); ++i) {
            TXPCustomSection* section = GetSectionByIndex(Panel, i);
            int height = section->Height();
            bool collapsed = false;
            std::string value;
            if (FindEntry(entries, section->Caption(), value) && ReadSectionHeight(value, height, collapsed))
                if (auto* collapsible = dynamic_cast<TXPCustomCollapseSection*>(section))
                    collapsible->SetCollapsed(collapsed);
            // Runs for sections without an entry too, so that all weights are heights in the same
            // unit. Stored heights of 100 and 300 share the panel out one to three, whatever its
            // present height.
            section->SetSizeCoef(height);
        }
    } catch (...) {
        // Ends the update before the exception goes on; otherwise the panel would stay locked.
        Panel->EndUpdate();
        throw;
    }
    Panel->EndUpdate();
}
