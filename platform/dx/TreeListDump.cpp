/*
 * Writes what a tree list currently shows as lines of plain text. Bands and footer appear only
 * when the tree has them; header, visible rows, focus and selection follow in a fixed order. Cells
 * are read through the tree's CellSettings, so a row shows what would be drawn, not the raw node
 * texts. Header, rows and footer walk the same visible columns, so their entries line up by
 * position.
 */
#include "platform/dx/TreeListDump.h"
#include "platform/rtl/Unicode.h"

#include <algorithm>

namespace velmora::dx {
namespace {

// Quotes and backslashes get a backslash in front, so a"b becomes "a\"b" and a separator inside a
// text can be told from one between cells.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Cell(TdxTreeListColumn* column, TdxTreeListNode* node) {
    TdxTreeList* tree = column->TreeList();
    // A column in no tree falls back to default settings and comes out as an empty quoted text.
    const TdxCellDisplaySettings settings = tree ? tree->CellSettings(node, column) : TdxCellDisplaySettings{};
    switch (settings.Glyph) {
        case TdxTreeListColumn::cgCheck:
            switch (settings.CheckState) {
                case TdxTreeListCheckColumn::csChecked: return "[x]";
                case TdxTreeListCheckColumn::csUnchecked: return "[ ]";
                case TdxTreeListCheckColumn::csGrayed: return "[?]";
            }
            break;
        case TdxTreeListColumn::cgImage: {
            const std::string text = Quote(rtl::Utf16ToUtf8(settings.Text));
            // Image 3 with the text Open gives <3> "Open"; an index of -1 leaves the quoted text
            // alone.
            return settings.ImageIndex >= 0 ? "<" + std::to_string(settings.ImageIndex) + "> " + text : text;
        }
        case TdxTreeListColumn::cgNone:
            break;
    }
    return Quote(rtl::Utf16ToUtf8(settings.Text));
}

template <class F>
std::string Join(int count, F item) {
    std::string out;
    // The item function must return a std::string, since the separator is a plain char pointer. A
    // count of 0 gives an empty string.
    for (int i = 0; i < count; ++i) out += (i ? " | " : "") + item(i);
    return out;
}

}  // namespace

std::vector<std::string> DumpTreeList(TdxTreeList& tree) {
    std::vector<std::string> lines;
    const int columns = tree.VisibleColumnCount();
    if (tree.Bands()->Count() > 0) {
        std::vector<std::string> bands;
        // Visible bands are collected first because Join needs positions without gaps.
        for (int b = 0; b < tree.Bands()->Count(); ++b)
            if (tree.Bands()->Items(b)->Visible()) bands.push_back(Quote(tree.Bands()->Items(b)->Caption()));
        lines.push_back("bands: " + Join(int(bands.size()), [&](int i) { return bands[size_t(i)]; }));
    }
    lines.push_back("header: " + Join(columns, [&](int i) { return Quote(tree.VisibleColumns(i)->Caption()); }));
    for (int r = 0; r < tree.VisibleRowCount(); ++r) {
        TdxTreeListNode* node = tree.VisibleRow(r);
        // The mark is "." for a node without children, "-" when expanded and "+" when collapsed,
        // as in: row 2 level 1 + focused: "A" | [x]
        std::string line = "row " + std::to_string(r) + " level " + std::to_string(node->Level()) + " " +
                           (!node->HasChildren() ? "." : node->Expanded() ? "-" : "+");
        if (node->ImageIndex() >= 0) line += " image " + std::to_string(node->ImageIndex());
        if (node->Focused()) line += " focused";
        if (node->Selected()) line += " selected";
        lines.push_back(line + ": " + Join(columns, [&](int i) { return Cell(tree.VisibleColumns(i), node); }));
    }
    if (tree.ShowFooter())
        lines.push_back("footer: " + Join(columns, [&](int i) { return Quote(tree.VisibleColumns(i)->FooterText()); }));
    TdxTreeListNode* focused = tree.FocusedNode();
    // A focused node that is not among the visible rows is reported as no focus.
    if (focused && focused->VisibleIndex() >= 0) {
        TdxTreeListColumn* column = tree.Columns(tree.FocusedColumn());
        lines.push_back("focus: row " + std::to_string(focused->VisibleIndex()) +
                        (column ? " column " + Quote(column->Caption()) : std::string()));
    } else {
        lines.push_back("focus: none");
    }
    std::vector<int> selected;
    for (int i = 0; i < tree.SelectedCount(); ++i)
        if (const int vi = tree.SelectedNodes(i)->VisibleIndex(); vi >= 0) selected.push_back(vi);
    // Sorting makes the line independent of the order of selection: rows 5 and 2 plus a node out
    // of view give "selection: 2 5".
    std::sort(selected.begin(), selected.end());
    std::string selection = "selection:";
    for (int vi : selected) selection += " " + std::to_string(vi);
    lines.push_back(selected.empty() ? "selection: none" : selection);
    return lines;
}

}  // namespace velmora::dx
