// Options, looks and the window: the setters, border styles, images, loading from form files and
// the column layout kept in the registry.
#include "platform/dx/TreeList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Registry.h"

#include <algorithm>

void TdxTreeList::SetOptions(TdxTreeListOptions value) {
    if (value == FOptions) return;
    const bool wasMulti = MultiSelect();
    FOptions = value;
    // Tooltips need the application's hints for this control.
    if (FOptions.Contains(aoShowTooltips)) SetShowHint(true);
    if (wasMulti && !MultiSelect() && FSelection.size() > 1) {
        BeginUpdate();
        for (TdxTreeListNode* n : std::vector<TdxTreeListNode*>(FSelection))
            if (n != FFocusedNode) SetNodeSelected(n, false, false);
        EndUpdate();
    }
    LayoutChanged();
}

void TdxTreeList::SetOptionsEx(TdxTreeListOptionsEx value) {
    if (value == FOptionsEx) return;
    const bool refreshBack = value.Contains(aoAutoSortRefresh) && !FOptionsEx.Contains(aoAutoSortRefresh);
    const bool compareChanged = value.Contains(aoAnsiSort) != FOptionsEx.Contains(aoAnsiSort);
    FOptionsEx = value;
    if (compareChanged && AutoSortActive()) FPendingSortAll = true;
    // Sorting held while aoAutoSortRefresh was off catches up now.
    if (refreshBack || compareChanged) FlushPendingSort();
    LayoutChanged();
}

namespace {
// Stores a new value; false when nothing changed.
template <class T>
bool Change(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}
}  // namespace

void TdxTreeList::SetShowGrid(bool value) {
    if (Change(FShowGrid, value)) MetricsChanged();
}

void TdxTreeList::SetShowLines(bool value) {
    if (Change(FShowLines, value)) LayoutChanged();
}

void TdxTreeList::SetShowRoot(bool value) {
    if (Change(FShowRoot, value)) LayoutChanged();
}

void TdxTreeList::SetShowButtons(bool value) {
    if (Change(FShowButtons, value)) LayoutChanged();
}

void TdxTreeList::SetShowHeader(bool value) {
    if (Change(FShowHeader, value)) LayoutChanged();
}

void TdxTreeList::SetShowBands(bool value) {
    if (Change(FShowBands, value)) LayoutChanged();
}

void TdxTreeList::SetShowFooter(bool value) {
    if (Change(FShowFooter, value)) LayoutChanged();
}

void TdxTreeList::SetGridLineColor(TColor value) {
    if (Change(FGridLineColor, value)) Invalidate();
}

void TdxTreeList::SetTreeLineColor(TColor value) {
    if (Change(FTreeLineColor, value)) Invalidate();
}

void TdxTreeList::SetHeaderColor(TColor value) {
    if (Change(FHeaderColor, value)) Invalidate();
}

void TdxTreeList::SetBandColor(TColor value) {
    if (Change(FBandColor, value)) Invalidate();
}


void TdxTreeList::SetDrawTransparent(bool value) {
    if (FDrawTransparent == value) return;
    FDrawTransparent = value;
    Invalidate();
}

void TdxTreeList::SetScrollBars(TdxScrollBars value) {
    if (FScrollBars == value) return;
    FScrollBars = value;
    if (FScrollBars == ssNone || FScrollBars == ssVertical) FLeftCoord = 0;
    LayoutChanged();
}

void TdxTreeList::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    if (HandleAllocated()) RecreateWnd();
}

void TdxTreeList::SetLookAndFeel(TdxLookAndFeel value) {
    if (FLookAndFeel == value) return;
    FLookAndFeel = value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TdxTreeList::SetImages(TCustomImageList* value) {
    if (FImages == value) return;
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = value;
    if (FImages) FImages->FreeNotification(this);
    MetricsChanged();
}

void TdxTreeList::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation != opRemove) return;
    if (component == FImages) {
        FImages = nullptr;
        MetricsChanged();
    }
}

// The border lies in the non-client area beside the scroll bars: a sunken edge in the standard
// and flat looks, one line in the ultra-flat look.
void TdxTreeList::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // The scroll bars show when the rows or columns pass the client area (UpdateScrollBars).
    params.Style &= ~(WS_BORDER | WS_HSCROLL | WS_VSCROLL);
    params.ExStyle &= ~WS_EX_CLIENTEDGE;
    if (FBorderStyle == bsSingle) {
        if (FLookAndFeel == lfUltraFlat)
            params.Style |= WS_BORDER;
        else
            params.ExStyle |= WS_EX_CLIENTEDGE;
    }
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TdxTreeList::SetBounds(int left, int top, int width, int height) {
    TCustomControl::SetBounds(std::max(left, -32000), top, width, height);
}

void TdxTreeList::Loaded() {
    TCustomControl::Loaded();
    ColumnsChanged();
    if (AutoSortActive()) {
        FPendingSortAll = true;
        FlushPendingSort();
    }
}

// ---- Column layout ----

std::string TdxTreeList::LayoutKey() const {
    std::string root;
    if (TreeListLayoutRoot) TreeListLayoutRoot(root);
    return root.empty() ? Name() : root + "\\" + Name();
}

// One value per named column: "width,visible,position", the width as set (under aoAutoWidth the
// shown one is only its share of the present client width).
void TdxTreeList::SaveColumnLayout() {
    if (Name().empty()) return;
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey("\\" + LayoutKey(), true)) return;
    int position = 0;
    for (TdxTreeListColumn* c : FDisplayOrder) {
        if (!c->Name().empty())
            registry.WriteString(c->Name(), IntToStr(c->FStoredWidth) + "," + (c->FVisible ? "1" : "0") + "," + IntToStr(position));
        ++position;
    }
}

// Values that are missing or unreadable leave their columns as they are.
void TdxTreeList::LoadColumnLayout() {
    if (Name().empty()) return;
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly("\\" + LayoutKey())) return;
    std::vector<std::pair<int, TdxTreeListColumn*>> order;
    BeginUpdate();
    for (TdxTreeListColumn* c : FDisplayOrder) {
        int width = 0, visible = 0, position = 0;
        std::string text;
        try {
            if (c->Name().empty() || !registry.ValueExists(c->Name())) continue;
            text = registry.ReadString(c->Name());
        } catch (const Exception&) {
            continue;
        }
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
            parts.push_back(text.substr(start, comma - start));
        parts.push_back(text.substr(start));
        if (parts.size() != 3 || !TryStrToInt(parts[0], width) || !TryStrToInt(parts[1], visible) || !TryStrToInt(parts[2], position))
            continue;
        c->SetWidth(width);
        c->SetVisible(visible != 0);
        order.emplace_back(position, c);
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The stored columns take the display places in their stored order; the others keep theirs.
    std::vector<size_t> slots;
    for (size_t i = 0; i < FDisplayOrder.size(); ++i)
        for (const auto& [position, column] : order)
            if (FDisplayOrder[i] == column) slots.push_back(i);
    std::sort(slots.begin(), slots.end());
    for (size_t i = 0; i < slots.size() && i < order.size(); ++i) FDisplayOrder[slots[i]] = order[i].second;
    ColumnsChanged();
    EndUpdate();
}
