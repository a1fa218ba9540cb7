// The script commands of tree lists, and how the presenter's select and items commands reach
// their rows. Rows are named by their visible index or by COLUMN=TEXT (the first row shown whose
// cell in that column, named by caption or component name, shows the text); columns by caption
// or component name. A word naming no tree, row or column fails the script with that word.
#include "platform/backend/Presenter.h"
#include "platform/dx/TreeListDump.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"

namespace velmora::dx {
namespace {

using TWords = std::vector<std::string>;

TdxTreeList* TreeOf(const std::string& path, std::string& error) {
    TControl* control = backend::FindControlByPath(path, error);
    if (!control) return nullptr;
    auto* tree = dynamic_cast<TdxTreeList*>(control);
    if (!tree) error = path + " is no tree list";
    return tree;
}

// The tree a click is aimed at: what holds the mouse, and whether a person could point at the tree
// now, are said before anything about its rows and columns.
TdxTreeList* PointedTree(const std::string& path, std::string& error) {
    TdxTreeList* tree = TreeOf(path, error);
    return tree && backend::ReachesControl(*tree, path, backend::TScriptReach::Pointer, error) ? tree : nullptr;
}

TdxTreeListColumn* ColumnOf(TdxTreeList& tree, const std::string& word, std::string& error) {
    for (int i = 0; i < tree.ColumnCount(); ++i)
        if (tree.Columns(i)->Caption() == word) return tree.Columns(i);
    if (TdxTreeListColumn* column = tree.ColumnByName(word)) return column;
    error = "no column " + word + " in " + tree.Name();
    return nullptr;
}

TdxTreeListNode* RowOf(TdxTreeList& tree, const std::string& word, std::string& error) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) {
        int32_t index = -1;
        if (TryStrToInt(word, index))
            if (TdxTreeListNode* node = tree.VisibleRow(index)) return node;
        error = "no row " + word + " in " + tree.Name();
        return nullptr;
    }
    TdxTreeListColumn* column = ColumnOf(tree, word.substr(0, equals), error);
    if (!column) return nullptr;
    const std::u16string text = rtl::Utf8ToUtf16(word.substr(equals + 1));
    for (int i = 0; i < tree.VisibleRowCount(); ++i)
        if (column->DisplayText(tree.VisibleRow(i)) == text) return tree.VisibleRow(i);
    error = "no row " + word + " in " + tree.Name();
    return nullptr;
}

// Clicks through the presenter's click command at a point of the tree's client area.
bool ClickAt(const std::string& path, TdxTreeList& tree, const RECT& r, std::string& error) {
    if (r.right <= r.left || r.bottom <= r.top) {
        error = "that cell of " + path + " is not shown";
        return false;
    }
    const RECT client = tree.ClientRect();
    RECT visible;
    if (!IntersectRect(&visible, &r, &client)) {
        error = "that cell of " + path + " is scrolled out of view";
        return false;
    }
    // The click command takes client coordinates of the control.
    const int x = (visible.left + visible.right) / 2, y = (visible.top + visible.bottom) / 2;
    return backend::ExecutePresenterCommand({"click", path, std::to_string(x), std::to_string(y)}, error);
}

bool Dump(const TWords& a, std::string& e) {
    TdxTreeList* tree = TreeOf(a[0], e);
    if (!tree) return false;
    for (const std::string& line : DumpTreeList(*tree)) backend::WritePresenterLine(line);
    return true;
}

bool ClickCell(const TWords& a, std::string& e) {
    TdxTreeList* tree = PointedTree(a[0], e);
    if (!tree) return false;
    TdxTreeListNode* node = RowOf(*tree, a[1], e);
    if (!node) return false;
    TdxTreeListColumn* column = a.size() > 2 ? ColumnOf(*tree, a[2], e) : tree->VisibleColumns(0);
    if (!column) {
        if (e.empty()) e = a[0] + " shows no column";
        return false;
    }
    return ClickAt(a[0], *tree, tree->CellRect(node, column), e);
}

// Prints where a cell shows on the screen, as bounds prints a control.
bool CellBounds(const TWords& a, std::string& e) {
    TdxTreeList* tree = TreeOf(a[0], e);
    if (!tree) return false;
    TdxTreeListNode* node = RowOf(*tree, a[1], e);
    if (!node) return false;
    TdxTreeListColumn* column = ColumnOf(*tree, a[2], e);
    if (!column) return false;
    const RECT cell = tree->CellRect(node, column), client = tree->ClientRect();
    RECT r;
    if (!IntersectRect(&r, &cell, &client)) {
        e = "that cell of " + a[0] + " is not shown";
        return false;
    }
    const POINT origin = tree->ClientToScreen(POINT{0, 0});
    OffsetRect(&r, origin.x, origin.y);
    backend::WritePresenterLine("treelist-bounds " + a[0] + " " + a[1] + " " + a[2] + " " + std::to_string(r.left) + " " +
                                std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom));
    return true;
}

bool ClickHeader(const TWords& a, std::string& e) {
    TdxTreeList* tree = PointedTree(a[0], e);
    if (!tree) return false;
    TdxTreeListColumn* column = ColumnOf(*tree, a[1], e);
    return column && ClickAt(a[0], *tree, tree->HeaderRect(column), e);
}

bool Expand(const TWords& a, std::string& e, bool expand) {
    TdxTreeList* tree = TreeOf(a[0], e);
    if (!tree || !backend::TakesScriptInput(*tree, a[0], e)) return false;
    TdxTreeListNode* node = RowOf(*tree, a[1], e);
    if (!node) return false;
    if (expand)
        node->Expand(a.size() > 2 && a[2] == "all");
    else
        node->Collapse(a.size() > 2 && a[2] == "all");
    return backend::ExecutePresenterCommand({"pump"}, e);
}

const backend::TPresenterCommandRegistrar DumpCommand(
    "treelist-dump", "TREE",
    "prints a tree list: bands, header, the rows shown with level, expansion, images, focus, selection and cells, footer", Dump);
const backend::TPresenterCommandRegistrar ClickCommand(
    "treelist-click", "TREE ROW [COLUMN]",
    "a left click on a cell (ROW: a visible index or COLUMN=TEXT; COLUMN: caption or name, the first shown by default)",
    ClickCell);
const backend::TPresenterCommandRegistrar CellBoundsCommand(
    "treelist-bounds", "TREE ROW COLUMN",
    "prints the part of a cell shown on the screen: treelist-bounds TREE ROW COLUMN LEFT TOP RIGHT BOTTOM", CellBounds);
const backend::TPresenterCommandRegistrar HeaderCommand("treelist-header", "TREE COLUMN", "a left click on a column's header",
                                                        ClickHeader);
const backend::TPresenterCommandRegistrar ExpandCommand("treelist-expand", "TREE ROW [all]", "expands a row (all: with its subtree)",
                                                        [](const TWords& a, std::string& e) { return Expand(a, e, true); });
const backend::TPresenterCommandRegistrar CollapseCommand(
    "treelist-collapse", "TREE ROW [all]", "collapses a row (all: with its subtree)",
    [](const TWords& a, std::string& e) { return Expand(a, e, false); });

// select TREE TEXT focuses the first row shown with a cell showing the text; items lists the rows.
struct TChooser {
    TChooser() {
        vcl::RegisterItemChooser(TdxTreeList::Class, [](TControl& control, const std::string& item, std::string& error) {
            auto& tree = static_cast<TdxTreeList&>(control);
            const std::u16string text = rtl::Utf8ToUtf16(item);
            for (int r = 0; r < tree.VisibleRowCount(); ++r)
                for (int c = 0; c < tree.VisibleColumnCount(); ++c)
                    if (tree.VisibleColumns(c)->DisplayText(tree.VisibleRow(r)) == text) {
                        tree.SetFocusedNode(tree.VisibleRow(r));
                        return true;
                    }
            error = "no row showing " + item + " in " + tree.Name();
            return false;
        });
        vcl::RegisterItemLister(TdxTreeList::Class, [](TControl& control) {
            auto& tree = static_cast<TdxTreeList&>(control);
            std::vector<std::string> rows;
            for (int r = 0; r < tree.VisibleRowCount(); ++r) {
                std::string line;
                for (int c = 0; c < tree.VisibleColumnCount(); ++c)
                    line += (c ? "\t" : "") + rtl::Utf16ToUtf8(tree.VisibleColumns(c)->DisplayText(tree.VisibleRow(r)));
                rows.push_back(line);
            }
            return rows;
        });
    }
};
const TChooser Chooser;

}  // namespace
}  // namespace velmora::dx
