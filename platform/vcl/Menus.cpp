// Menu items, menus, shortcuts, and popup menus drawn by the toolkit with their own loop.
#include "platform/vcl/Menus.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Clock.h"
#include "platform/win/Hooks.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <utility>

using namespace velmora;

const TClassInfo TMenuItem::Class = ClassInfoOf<TMenuItem>("TMenuItem", &TComponent::Class);
const TClassInfo TMenu::Class = ClassInfoOf<TMenu>("TMenu", &TComponent::Class);
const TClassInfo TPopupMenu::Class = ClassInfoOf<TPopupMenu>("TPopupMenu", &TMenu::Class);

// ---- Shortcuts ----

namespace {

// The table serves both directions: KeyName reads it, and TextToShortCut finds a key by comparing
// against KeyName, so a key added here can be written and read back.
const std::map<WORD, std::string>& KeyNames() {
    static const std::map<WORD, std::string> names = {
        {VK_BACK, "BkSp"}, {VK_TAB, "Tab"},     {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
        {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},  {VK_END, "End"},      {VK_HOME, "Home"},  {VK_LEFT, "Left"},
        {VK_UP, "Up"},      {VK_RIGHT, "Right"}, {VK_DOWN, "Down"},   {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
    };
    return names;
}

// Letter and digit keys have their ASCII codes, so the code is its own name. VK_F1 + 4 gives F5,
// up to F24; a key without a name gives an empty string, which callers treat as no key.
std::string KeyName(WORD key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, char(key));
    if (key >= VK_F1 && key <= VK_F1 + 23) return "F" + std::to_string(key - VK_F1 + 1);
    auto it = KeyNames().find(key);
    return it == KeyNames().end() ? std::string() : it->second;
}

}  // namespace

TShortCut ShortCut(WORD key, TShiftState shift) {
    if (key & 0xFF00) return scNone;
    TShortCut result = key;
    if (shift.Contains(ssShift)) result |= scShift;
    if (shift.Contains(ssCtrl)) result |= scCtrl;
    if (shift.Contains(ssAlt)) result |= scAlt;
    return result;
}

std::string ShortCutToText(TShortCut shortCut) {
    const std::string name = KeyName(WORD(shortCut & 0xFF));
    if (name.empty()) return {};
    std::string text;
    if (shortCut & scShift) text += "Shift+";
    if (shortCut & scCtrl) text += "Ctrl+";
    if (shortCut & scAlt) text += "Alt+";
    return text + name;
}

TShortCut TextToShortCut(const std::string& text) {
    std::string rest = text;
    TShortCut modifiers = 0;
    const struct {
        const char* Prefix;
        TShortCut Bit;
    } prefixes[] = {{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}};
    // Prefixes are taken in whatever order they come, one or more a pass, until a pass finds none.
    // "Alt+ctrl+f5" loses "Alt+" in the first pass and "ctrl+" in the second, leaving "f5". The
    // size test keeps at least one character for the key.
    for (bool found = true; found;) {
        found = false;
        for (const auto& p : prefixes) {
            const size_t n = std::string(p.Prefix).size();
            if (rest.size() > n && SameText(rest.substr(0, n), p.Prefix)) {
                modifiers |= p.Bit;
                rest = rest.substr(n);
                found = true;
            }
        }
    }
    for (WORD key = 1; key < 256; ++key)
        if (!KeyName(key).empty() && SameText(KeyName(key), rest)) return TShortCut(key | modifiers);
    return scNone;
}

char16_t GetHotkey(const std::string& caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // "&&" stands for a plain ampersand and is stepped over whole: "Cut && &Paste" has the
        // hotkey P. An ampersand at the very end marks nothing.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        size_t pos = i + 1;
        const char32_t cp = rtl::DecodeUtf8(caption, pos);
        return cp < 0x10000 ? char16_t(cp) : 0;
    }
    return 0;
}

// Drops the marking ampersand and keeps the letter after it, while "&&" becomes one: "&Cut" gives
// "Cut", "A&&B" gives "A&B". A single ampersand at the end disappears.
std::string StripHotkey(const std::string& caption) {
    std::string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&';
            if (i + 1 < caption.size()) ++i;
            else continue;
            if (caption[i] == '&') continue;
        }
        out += caption[i];
    }
    return out;
}

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    if (FParent) FParent->Remove(this);
    while (!FItems.empty()) {
        TMenuItem* item = FItems.back();
        FItems.pop_back();
        // Unlinked before the delete: with FParent still set, the child's destructor would ask
        // this item to remove a child already popped, and Remove would throw.
        item->FParent = nullptr;
        delete item;
    }
}

void TMenuItem::SetCaption(const std::string& value) { FCaption = value; }

// Checking a radio item unchecks the others of its group under the same parent by writing their
// fields directly, so no further calls run. Unchecking one leaves the group with none checked.
void TMenuItem::SetChecked(bool value) {
    if (FChecked == value) return;
    FChecked = value;
    // Radio items of a group take turns.
    if (value && FRadioItem && FParent)
        for (TMenuItem* sibling : FParent->FItems)
            if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex) sibling->FChecked = false;
}

int TMenuItem::MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }

void TMenuItem::SetMenuIndex(int value) {
    if (!FParent) return;
    TMenuItem* parent = FParent;
    parent->Remove(this);
    // The range is that of the list without the item: among four items the value 9 is clamped to
    // 3, which is the end again.
    parent->Insert(std::clamp(value, 0, parent->Count()), this);
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (item->FParent) throw EMenuError("Menu inserted twice");
    index = std::clamp(index, 0, Count());
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

// Only unlinks: the item lives on and belongs to the caller. An item that is not a direct child
// throws.
void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end()) throw EMenuError("Sub-menu is not in menu");
    FItems.erase(it);
    item->FParent = nullptr;
}

// Like Remove, takes the item out without destroying it; Clear is the one that destroys.
void TMenuItem::Delete(int index) {
    if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
    TMenuItem* item = FItems[size_t(index)];
    FItems.erase(FItems.begin() + index);
    item->FParent = nullptr;
}

// Each item's destructor removes it from FItems, which is what brings the loop to its end.
void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// Looks at direct children only. Hotkey marks are taken off both sides, so "Open" finds "&Open";
// the first match wins.
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    for (TMenuItem* item : FItems)
        if (SameText(StripHotkey(item->FCaption), StripHotkey(caption))) return item;
    return nullptr;
}

// Only the root item that TMenu makes carries FMenu, so the search climbs to the top; a tree
// outside a menu gives nullptr.
TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    while (item->FParent) item = item->FParent;
    return item->FMenu;
}

void TMenuItem::Click() {
    if (!FEnabled) return;
    // The check changes first, so the OnClick handler already sees the new state.
    if (FAutoCheck) SetChecked(!FChecked);
    if (OnClick) OnClick(this);
}

TComponent* TMenuItem::GetParentComponent() const {
    // The root item is internal to its menu, so a top-level item names the menu as its parent.
    // SetParentComponent takes the same view and adds to the menu's root.
    if (FParent && FParent->FMenu) return FParent->FMenu;
    return FParent;
}

void TMenuItem::SetParentComponent(TComponent* value) {
    if (FParent) FParent->Remove(this);
    if (auto* menu = dynamic_cast<TMenu*>(value)) menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(value)) item->Add(this);
}

// ---- TMenu ----

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() { delete FItems; }

// The image list is not owned. FreeNotification has Notification called when it goes, which clears
// the pointer before the menu could draw from it.
void TMenu::SetImages(TCustomImageList* value) {
    FImages = value;
    if (value) value->FreeNotification(this);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == FImages) FImages = nullptr;
}

namespace {
// Searches depth first. A disabled or hidden item does not answer to its own shortcut, but its
// children are still searched.
TMenuItem* FindShortCut(TMenuItem* item, TShortCut shortCut) {
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        if (child->ShortCutKey() == shortCut && child->Enabled() && child->Visible()) return child;
        if (TMenuItem* deeper = FindShortCut(child, shortCut)) return deeper;
    }
    return nullptr;
}
}  // namespace

bool TMenu::IsShortCut(TMessage& message) {
    const TShortCut shortCut = ShortCut(WORD(message.WParam), KeyDataToShiftState(message.LParam));
    if (shortCut == scNone) return false;
    TMenuItem* item = FindShortCut(FItems, shortCut);
    if (!item) return false;
    item->Click();
    return true;
}

// ---- Popup menus ----

namespace {

constexpr int ItemHeight = 19;
constexpr int SeparatorHeight = 9;
constexpr int Margin = 3;
// How long the pointer rests on another item of a level before the submenu open there gives way:
// time to cross that item on the way into the submenu (the system's menu delay).
constexpr UINT SubmenuSwitchDelay = 400;

// One open menu window. Items holds the visible items only, Rects their places in client
// coordinates under the same index, and Selected is an index into both or -1. Parent is the item
// whose children are shown, for the first level the menu's root.
struct TMenuLevel {
    TMenuItem* Parent = nullptr;
    HWND Window = nullptr;
    std::vector<TMenuItem*> Items;
    std::vector<RECT> Rects;
    int Selected = -1;
};

// State of the one running menu. It lives on the stack of Popup and is reached through RunningLoop
// by the window procedure, the filter and the timer, so RunningLoop must be cleared before Popup
// returns.
struct TMenuLoop {
    TPopupMenu* Menu = nullptr;
    std::vector<TMenuLevel> Levels;
    TMenuItem* Chosen = nullptr;
    bool Done = false;
    // The filter that hands the menu every key and mouse message while it is open.
    HHOOK Filter = nullptr;
    // An item of a level with an open submenu that the pointer rests on: its own submenu takes
    // the place of the open one when the timer fires (0: none waits).
    UINT_PTR SwitchTimer = 0;
    size_t SwitchDepth = 0;
    int SwitchIndex = -1;
};

TMenuLoop* RunningLoop = nullptr;

// Messages that a window gets during its creation come before its level is in the list, so the
// window procedure must expect nullptr.
TMenuLevel* LevelOf(HWND hwnd) {
    if (!RunningLoop) return nullptr;
    for (TMenuLevel& level : RunningLoop->Levels)
        if (level.Window == hwnd) return &level;
    return nullptr;
}

std::u16string Wide(const std::string& s) { return rtl::Utf8ToUtf16(s); }

HFONT MenuFont() { return Screen()->MenuFont().Handle(); }

int TextWidth(HDC dc, const std::string& text) {
    const std::u16string w = Wide(StripHotkey(text));
    SIZE size{};
    GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &size);
    return size.cx;
}

void Measure(TMenuLevel& level, TCanvas& canvas, SIZE& total) {
    HDC dc = canvas.Handle();
    HGDIOBJ old = SelectObject(dc, MenuFont());
    int width = 0, y = Margin;
    level.Rects.clear();
    for (TMenuItem* item : level.Items) {
        int w = 0, h = item->IsLine() ? SeparatorHeight : ItemHeight;
        if (!item->IsLine()) {
            // 24 pixels hold the check mark or image and 16 follow the caption: a caption of 50
            // needs 90, a shortcut of 30 makes it 136, and a submenu arrow 148.
            w = 24 + TextWidth(dc, item->Caption()) + 16;
            if (item->ShortCutKey()) w += TextWidth(dc, ShortCutToText(item->ShortCutKey())) + 16;
            if (item->Count() > 0) w += 12;
        }
        if (item->OnMeasureItem) item->OnMeasureItem(item, canvas, w, h);
        width = std::max(width, w);
        level.Rects.push_back(RECT{Margin, y, 0, y + h});
        y += h;
    }
    SelectObject(dc, old);
    for (RECT& r : level.Rects) r.right = Margin + width;
    total = SIZE{width + 2 * Margin, y + Margin};
}

void DrawItem(TMenuLevel& level, size_t index, TCanvas& canvas) {
    TMenuItem* item = level.Items[index];
    const RECT r = level.Rects[index];
    const bool selected = int(index) == level.Selected;
    HDC dc = canvas.Handle();
    TOwnerDrawState state;
    if (selected) state.Include(odSelected);
    if (!item->Enabled()) state.Include(odDisabled).Include(odGrayed);
    if (item->Checked()) state.Include(odChecked);
    if (item->Default()) state.Include(odDefault);
    TMenu* menu = item->GetParentMenu();
    if (item->OnAdvancedDrawItem) {
        item->OnAdvancedDrawItem(item, canvas, r, state);
        return;
    }
    if (item->OnDrawItem) {
        item->OnDrawItem(item, canvas, r, selected);
        return;
    }
    if (item->IsLine()) {
        RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    RECT fill = r;
    FillRect(dc, &fill, GetSysColorBrush(selected && item->Enabled() ? COLOR_HIGHLIGHT : COLOR_MENU));
    // A check mark and an image share the same column, so a checked item shows the mark instead of
    // its image.
    if (item->Checked()) {
        RECT check{r.left + 2, r.top + 2, r.left + 17, r.top + 17};
        DrawFrameControl(dc, &check, DFC_MENU, item->RadioItem() ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    } else if (menu && menu->Images() && item->ImageIndex() >= 0) {
        menu->Images()->Draw(canvas, r.left + 2, r.top + (r.bottom - r.top - menu->Images()->Height()) / 2,
                             item->ImageIndex(), item->Enabled());
    }
    HGDIOBJ old = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    const COLORREF text = !item->Enabled() ? GetSysColor(COLOR_GRAYTEXT)
                          : selected        ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                            : GetSysColor(COLOR_MENUTEXT);
    SetTextColor(dc, text);
    RECT textRect{r.left + 24, r.top, r.right - 8, r.bottom};
    const std::u16string caption = Wide(item->Caption());
    // The caption goes in with its ampersands, which DrawTextW turns into the hotkey's underline;
    // the shortcut text is drawn with DT_NOPREFIX, as its characters are literal.
    DrawTextW(dc, caption.c_str(), int(caption.size()), &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (item->ShortCutKey()) {
        const std::u16string keys = Wide(ShortCutToText(item->ShortCutKey()));
        RECT keyRect{r.left + 24, r.top, r.right - 16, r.bottom};
        DrawTextW(dc, keys.c_str(), int(keys.size()), &keyRect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    if (item->Count() > 0) {
        RECT arrow{r.right - 14, r.top + 3, r.right - 1, r.bottom - 3};
        DrawFrameControl(dc, &arrow, DFC_MENU, DFCS_MENUARROW);
    }
}

void PaintLevel(TMenuLevel& level) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(level.Window, &ps);
    TCanvas canvas;
    canvas.SetHandle(dc);
    RECT client;
    GetClientRect(level.Window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    for (size_t i = 0; i < level.Items.size(); ++i) DrawItem(level, i, canvas);
    // The canvas only borrows the paint DC and must let go of it before EndPaint ends it.
    canvas.SetHandle(nullptr);
    EndPaint(level.Window, &ps);
}

// Lines and disabled items are found as well; Choose is what refuses them. PtInRect leaves out the
// right and bottom edges, so neighbouring items never both match.
int ItemAt(const TMenuLevel& level, POINT client) {
    for (size_t i = 0; i < level.Rects.size(); ++i)
        if (PtInRect(&level.Rects[i], client)) return int(i);
    return -1;
}

// Keeps levels 0 to depth and destroys the rest, deepest first: with three open, depth 0 leaves
// the first. The first level itself is never closed here.
void CloseLevelsAbove(size_t depth) {
    auto& levels = RunningLoop->Levels;
    while (levels.size() > depth + 1) {
        DestroyWindow(levels.back().Window);
        levels.pop_back();
    }
}

void OpenLevel(TMenuItem* parent, POINT at, int leftEdge);

void Highlight(TMenuLevel& level, int index) {
    if (level.Selected == index) return;
    level.Selected = index;
    InvalidateRect(level.Window, nullptr, FALSE);
}

void Select(size_t depth, int index, bool openSubmenu) {
    TMenuLoop& loop = *RunningLoop;
    TMenuLevel& level = loop.Levels[depth];
    Highlight(level, index);
    // A submenu open above this level stays only when it belongs to the item now selected.
    if (depth + 1 < loop.Levels.size() && (index < 0 || loop.Levels[depth + 1].Parent != level.Items[size_t(index)]))
        CloseLevelsAbove(depth);
    if (openSubmenu && index >= 0) {
        TMenuItem* item = level.Items[size_t(index)];
        if (item->Count() > 0 && item->Enabled() && loop.Levels.size() == depth + 1) {
            RECT w;
            GetWindowRect(level.Window, &w);
            const RECT& r = level.Rects[size_t(index)];
            // The submenu overlaps this window by 2 pixels, and taking off Margin lines its first
            // item up with the opener. OpenLevel comes last because it appends to Levels, which
            // can move the level referred to here.
            OpenLevel(item, POINT{w.right - 2, w.top + r.top - Margin}, w.left);
        }
    }
}

// Items with a submenu, lines and disabled items are not choices. A valid one only ends the loop;
// its click waits until Popup has closed everything.
void Choose(TMenuItem* item) {
    if (!item || !item->Enabled() || item->IsLine()) return;
    if (item->Count() > 0) return;
    RunningLoop->Chosen = item;
    RunningLoop->Done = true;
}

// The deepest level whose window holds a screen point and the item there (-1: its margin or
// frame); false when no menu window holds it.
bool LevelAt(POINT screen, size_t& depth, int& index) {
    const auto& levels = RunningLoop->Levels;
    // Submenus overlap their parents, so the deepest window is asked first. When none holds the
    // point the count-down leaves depth past the end, so it may be used only on true.
    for (depth = levels.size(); depth-- > 0;) {
        RECT w;
        GetWindowRect(levels[depth].Window, &w);
        if (!PtInRect(&w, screen)) continue;
        POINT client = screen;
        ScreenToClient(levels[depth].Window, &client);
        index = ItemAt(levels[depth], client);
        return true;
    }
    return false;
}

// No switch waits any more; a level left showing the item the pointer crossed shows the item
// of its open submenu again.
void CancelSwitch() {
    TMenuLoop& loop = *RunningLoop;
    if (!loop.SwitchTimer) return;
    KillTimer(nullptr, loop.SwitchTimer);
    loop.SwitchTimer = 0;
    const size_t depth = loop.SwitchDepth;
    if (depth + 1 >= loop.Levels.size()) return;
    TMenuLevel& level = loop.Levels[depth];
    const auto opener = std::find(level.Items.begin(), level.Items.end(), loop.Levels[depth + 1].Parent);
    if (opener != level.Items.end()) Highlight(level, int(opener - level.Items.begin()));
}

// The delay ran out: when the pointer still rests on the item it crossed to, that item's
// submenu (if it has one) takes the place of the open one; otherwise the open one stays.
void SwitchSubmenu() {
    TMenuLoop& loop = *RunningLoop;
    POINT at;
    GetCursorPos(&at);
    size_t depth = 0;
    int index = -1;
    // The pointer is asked for anew: leaving the menu windows causes no Hover, so the timer can
    // fire with the pointer elsewhere.
    if (!LevelAt(at, depth, index) || depth != loop.SwitchDepth || index != loop.SwitchIndex) {
        CancelSwitch();
        return;
    }
    // Ended by hand and not through CancelSwitch, which would first move the highlight back to the
    // old opener.
    KillTimer(nullptr, loop.SwitchTimer);
    loop.SwitchTimer = 0;
    Select(depth, index, true);
}

// The pointer moved onto item Index of level Depth (-1: onto the level's margin or frame).
void Hover(size_t depth, int index) {
    TMenuLoop& loop = *RunningLoop;
    // Margins and frames keep what is selected: the way from an item into its submenu crosses
    // them.
    if (index < 0) return;
    TMenuLevel& level = loop.Levels[depth];
    if (depth + 1 == loop.Levels.size()) {
        // The deepest level, which a waiting switch would have closed: it stays.
        CancelSwitch();
        Select(depth, index, true);
        return;
    }
    // Another item of a level whose submenu is open shows at once, but the submenu stays a while:
    // the pointer may be crossing the item on its way there.
    CancelSwitch();
    if (level.Items[size_t(index)] == loop.Levels[depth + 1].Parent) return;
    Highlight(level, index);
    loop.SwitchDepth = depth;
    loop.SwitchIndex = index;
    // Each further mouse move over the item comes through here and starts the delay again, so the
    // 400 ms count from the last move.
    loop.SwitchTimer = SetTimer(nullptr, 0, SubmenuSwitchDelay, [](HWND, UINT, UINT_PTR, DWORD) {
        // A timer message can still be queued when its timer is killed; SwitchTimer at 0 makes it
        // do nothing.
        if (RunningLoop && RunningLoop->SwitchTimer) SwitchSubmenu();
    });
}

LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TMenuLevel* level = LevelOf(hwnd);
    switch (message) {
        case WM_PAINT:
            if (level) PaintLevel(*level);
            else {
                PAINTSTRUCT ps;
                // BeginPaint and EndPaint mark the window as painted; without them WM_PAINT would
                // come again and again.
                BeginPaint(hwnd, &ps);
                EndPaint(hwnd, &ps);
            }
            return 0;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_ERASEBKGND: return 1;
        case WM_CANCELMODE:
            // A modal form takes the mouse: the menu closes as on Escape, choosing nothing, and
            // its filter goes now, before that form's loop runs, so the form gets its keys.
            if (level && RunningLoop) {
                RunningLoop->Done = true;
                // Set to nullptr as it is unhooked, so the cleanup in Popup does not unhook it a
                // second time.
                if (RunningLoop->Filter) UnhookWindowsHookEx(std::exchange(RunningLoop->Filter, nullptr));
                if (RunningLoop->SwitchTimer) KillTimer(nullptr, std::exchange(RunningLoop->SwitchTimer, 0));
            }
            return DefWindowProcW(hwnd, message, wParam, lParam);
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void OpenLevel(TMenuItem* parent, POINT at, int leftEdge) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc;
        wc.style = CS_SAVEBITS | CS_DROPSHADOW;
        wc.lpfnWndProc = MenuWindowProc;
        wc.lpszClassName = u"#32768";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        registered = RegisterClassW(&wc) != 0;
    }
    TMenuLevel level;
    level.Parent = parent;
    for (int i = 0; i < parent->Count(); ++i)
        if (parent->Items(i)->Visible()) level.Items.push_back(parent->Items(i));
    // Nothing is opened for an item whose children are all hidden; Popup notices by the empty
    // Levels.
    if (level.Items.empty()) return;
    TCanvas canvas;
    HDC screen = GetDC(nullptr);
    canvas.SetHandle(screen);
    SIZE size;
    Measure(level, canvas, size);
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, screen);
    // Kept on the monitor: a menu that would leave it opens to the other side.
    TMonitor* monitor = Screen()->MonitorFromPoint(at);
    const RECT area = monitor ? monitor->WorkareaRect() : Screen()->WorkAreaRect();
    int x = at.x, y = at.y;
    // A submenu goes to the left of its parent: with leftEdge 600 and a width of 150 it starts at
    // 452. The first level passes -1 and is only pushed back inside the area.
    if (x + size.cx > area.right) x = leftEdge >= 0 ? leftEdge - size.cx + 2 : area.right - size.cx;
    if (x < area.left) x = area.left;
    if (y + size.cy > area.bottom) y = std::max<int>(area.top, area.bottom - size.cy);
    // The 2 extra pixels are the border, one on each side, which leaves a client area of the
    // measured size.
    level.Window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"#32768", u"",
                                   WS_POPUP | WS_BORDER, x, y, size.cx + 2, size.cy + 2, Application()->Handle(), nullptr,
                                   nullptr, nullptr);
    // In the list before it is shown, since painting finds the level there through LevelOf.
    RunningLoop->Levels.push_back(std::move(level));
    ShowWindow(RunningLoop->Levels.back().Window, SW_SHOWNA);
}

// Input of the menu loop: the menu windows hold the mouse and the keyboard.
void HandleMenuInput(const MSG& msg) {
    TMenuLoop& loop = *RunningLoop;
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
        // The coordinates are signed: with the mouse captured, points left of or above the window
        // are negative.
        POINT screen{int16_t(LOWORD(uintptr_t(msg.lParam))), int16_t(HIWORD(uintptr_t(msg.lParam)))};
        ClientToScreen(msg.hwnd, &screen);
        size_t depth = 0;
        int index = -1;
        if (LevelAt(screen, depth, index)) {
            if (msg.message == WM_MOUSEMOVE) Hover(depth, index);
            if (msg.message == WM_LBUTTONUP && index >= 0) {
                CancelSwitch();
                Select(depth, index, true);
                Choose(loop.Levels[depth].Items[size_t(index)]);
            }
            return;
        }
        // A press outside every menu window dismisses the menu.
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN)
            loop.Done = true;
        return;
    }
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN && msg.message != WM_CHAR) return;
    CancelSwitch();
    TMenuLevel& level = loop.Levels.back();
    const size_t depth = loop.Levels.size() - 1;
    auto step = [&](int direction) {
        const int n = int(level.Items.size());
        // With nothing selected Down starts at the first item and Up at the last. Lines and
        // disabled items, which show no selection and cannot be chosen, are passed over.
        int i = level.Selected >= 0 ? level.Selected : direction > 0 ? -1 : n;
        for (int tries = 0; tries < n; ++tries) {
            // Adding n keeps the sum from going negative: with n 3, Up from item 0 gives (0 - 1 +
            // 3) % 3 = 2, and Down from 2 gives 0. There are at most n tries, so a level with
            // nothing to select ends unchanged.
            i = (i + direction + n) % n;
            const TMenuItem* item = level.Items[size_t(i)];
            if (!item->IsLine() && item->Enabled()) {
                Select(depth, i, false);
                return;
            }
        }
    };
    if (msg.message == WM_CHAR) {
        for (size_t i = 0; i < level.Items.size(); ++i) {
            // GetHotkey gives the letter as the caption writes it, hence the comparison in upper
            // case; 0 means no hotkey and matches nothing.
            const char16_t key = GetHotkey(level.Items[i]->Caption());
            if (key && std::towupper(wint_t(key)) == std::towupper(wint_t(msg.wParam))) {
                Select(depth, int(i), true);
                Choose(level.Items[i]);
                return;
            }
        }
        return;
    }
    switch (msg.wParam) {
        case VK_DOWN: step(1); break;
        case VK_UP: step(-1); break;
        case VK_RIGHT:
            if (level.Selected >= 0) Select(depth, level.Selected, true);
            // There is a level above only when the selected item had a submenu to open; otherwise
            // Right does nothing.
            if (loop.Levels.size() > depth + 1) Select(depth + 1, 0, false);
            break;
        case VK_LEFT:
            if (depth > 0) CloseLevelsAbove(depth - 1);
            break;
        case VK_ESCAPE:
            if (depth > 0) CloseLevelsAbove(depth - 1);
            else loop.Done = true;
            break;
        case VK_RETURN:
            if (level.Selected >= 0) {
                Select(depth, level.Selected, true);
                Choose(level.Items[size_t(level.Selected)]);
            }
            break;
        case VK_MENU:
        case VK_F10: loop.Done = true; break;
        default: break;
    }
}

}  // namespace

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::SetPopupComponent(TComponent* value) {
    FPopupComponent = value;
    if (value) value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* component, TOperation operation) {
    TMenu::Notification(component, operation);
    if (operation == opRemove && component == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup() {
    if (OnPopup) OnPopup(this);
}

void TPopupMenu::ExitMenuLoop() {
    if (auto* control = dynamic_cast<TControl*>(FPopupComponent)) control->Perform(WM_EXITMENULOOP, TRUE, 0);
}

// Opens the menu at a screen point and returns only when it is closed. The order matters: OnPopup
// may still change the items, then the first level opens, input is redirected, the loop runs until
// Done, and everything is undone before the chosen item's Click.
void TPopupMenu::Popup(int x, int y) {
    if (RunningLoop) {
        // One menu runs at a time: this one does not open, and what shows pressed for it shows
        // released at once. The running menu's own component hears when that menu closes.
        if (RunningLoop->Menu != this) ExitMenuLoop();
        return;
    }
    DoPopup();
    TMenuLoop loop;
    loop.Menu = this;
    RunningLoop = &loop;
    POINT at{x, y};
    OpenLevel(Items(), at, -1);
    if (loop.Levels.empty()) {
        RunningLoop = nullptr;
        // Nothing to show: what shows pressed for the menu shows released all the same.
        ExitMenuLoop();
        return;
    }
    if (FAlignment != paLeft) {
        RECT r;
        GetWindowRect(loop.Levels[0].Window, &r);
        const int width = r.right - r.left;
        // x becomes the right edge or the middle: for x 300 and width 120 the window starts at 180
        // or at 240.
        const int left = FAlignment == paRight ? x - width : x - width / 2;
        SetWindowPos(loop.Levels[0].Window, nullptr, left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const HWND first = loop.Levels[0].Window;
    SetCapture(first);
    Application()->CancelHint();
    // The menu has the mouse until it closes: the control under it (a tool button that dropped
    // it) shows no hover look meanwhile.
    Application()->ReleaseMouseControl();
    TModalObserver* observer = ModalObserver();
    // The observer, if there is one, decides whether the menu stays open. Without one it stays
    // only on a real clock; otherwise Done is set and the code below goes straight to the cleanup.
    bool run = observer ? observer->MenuStarted(*this) : !win::Clock().IsVirtual();
    if (!run) loop.Done = true;
    // Input reaches the menu whoever retrieves it, also a step that pumps messages itself.
    loop.Filter = win::SetHook(WH_GETMESSAGE, [](int code, WPARAM removing, LPARAM param) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(param);
        const bool input = (m->message >= WM_MOUSEFIRST && m->message <= WM_MOUSELAST) ||
                           (m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST);
        // Only messages being removed count, as one that is merely peeked at comes by again.
        // Turned into WM_NULL, the input reaches no other window.
        if (RunningLoop && removing == PM_REMOVE && input) {
            HandleMenuInput(*m);
            m->message = WM_NULL;
        }
        return 0;
    });
    MSG msg;
    while (!loop.Done) {
        // Another window may have taken the capture; it is taken back as long as the first menu
        // window exists.
        if (GetCapture() != first) {
            if (!IsWindow(first)) break;
            SetCapture(first);
        }
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Posted again, so the loop outside the menu sees the quit as well.
                PostQuitMessage(int(msg.wParam));
                break;
            }
            if (msg.message != WM_NULL) DispatchMessage(&msg);
            continue;
        }
        if (observer) {
            // With an observer the loop does not wait for messages: each idle pass gives it a
            // step, and false closes the menu.
            if (!observer->MenuStep(*this)) loop.Done = true;
        } else if (!WaitMessage()) {
            break;
        }
    }
    if (loop.Filter) UnhookWindowsHookEx(loop.Filter);
    if (loop.SwitchTimer) KillTimer(nullptr, loop.SwitchTimer);
    if (GetCapture() == first) ReleaseCapture();
    for (auto it = loop.Levels.rbegin(); it != loop.Levels.rend(); ++it) DestroyWindow(it->Window);
    loop.Levels.clear();
    // Cleared before the control and the item are told, so that a handler of theirs can open a
    // menu of its own.
    RunningLoop = nullptr;
    ExitMenuLoop();
    // Last, because the handler may do anything, and nothing here touches the menu after it.
    if (loop.Chosen) loop.Chosen->Click();
}

namespace velmora::vcl {

TPopupMenu* ActivePopupMenu() { return RunningLoop ? RunningLoop->Menu : nullptr; }

std::vector<TMenuItem*> OpenMenuLevels() {
    std::vector<TMenuItem*> levels;
    if (RunningLoop)
        for (const TMenuLevel& level : RunningLoop->Levels) levels.push_back(level.Parent);
    return levels;
}

// Walks from the root by captions, as in "File/Export", whether or not those submenus are open. An
// unknown, disabled or hidden part fails and leaves the menu running; the last part must be an
// item that can be clicked.
bool ChooseMenuItem(const std::string& path) {
    if (!RunningLoop) return false;
    TMenuItem* item = RunningLoop->Menu->Items();
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        item = item->Find(part);
        if (!item || !item->Enabled() || !item->Visible()) return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (item->Count() > 0 || item->IsLine()) return false;
    RunningLoop->Chosen = item;
    RunningLoop->Done = true;
    return true;
}

void DismissActiveMenu() {
    if (RunningLoop) RunningLoop->Done = true;
}

}  // namespace velmora::vcl
