// The module's column sort. Each row gets its keys once: the text of the sort column, and with
// aoMultiSort the texts of every sorted column in rank order, each with its direction. Keys
// compare with CompareValueStrings (numbers as numbers, digits run by run), a descending key
// reversed; rows whose keys all agree compare by every column's text ignoring case, and rows
// equal in every text keep the order they were inserted in.
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPTreeList.h"

#include <algorithm>
#include <numeric>

namespace {

struct TKeyColumn {
    int DataIndex;
    bool Descending;
};

std::vector<TKeyColumn> KeyColumns(TdxTreeList& tree) {
    std::vector<TKeyColumn> keys;
    const int sorted = tree.SortedColumnCount();
    const int used = tree.OptionsEx().Contains(aoMultiSort) ? sorted : std::min(sorted, 1);
    for (int k = 0; k < used; ++k) {
        TdxTreeListColumn* c = tree.SortedColumns(k);
        keys.push_back(TKeyColumn{c->DataIndex(), c->Sorted() == csDown});
    }
    return keys;
}

TValueStringKey KeyOf(TdxTreeList& tree, TdxTreeListNode* node, int dataIndex) {
    const std::string text = node->Strings(dataIndex);
    return MakeValueStringKey(tree.Options().Contains(aoCaseInsensitive) ? AnsiUpperCase(text) : text);
}

// CompareText over UTF-16 texts: ASCII letters folded, everything else by code point.
int CompareTextWide(const std::u16string& a, const std::u16string& b) {
    auto rank = [](char16_t c) -> unsigned {
        if (c >= 'a' && c <= 'z') return c - 32u;
        return c < 0xD800 ? c : c >= 0xE000 ? c - 0x800u : c + 0x2000u;
    };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned x = rank(a[i]), y = rank(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareAllTexts(TdxTreeList& tree, TdxTreeListNode* a, TdxTreeListNode* b) {
    for (int c = 0; c < tree.ColumnCount(); ++c)
        if (const int r = CompareTextWide(a->ValueRef(c), b->ValueRef(c))) return r;
    return 0;
}

int CompareKeys(const TValueStringKey* a, const TValueStringKey* b, const std::vector<TKeyColumn>& columns) {
    for (size_t k = 0; k < columns.size(); ++k)
        if (const int r = CompareValueStringKeys(a[k], b[k])) return columns[k].Descending ? -r : r;
    return 0;
}

}  // namespace

int XPTreeListCompareRows(TdxTreeList& tree, TdxTreeListNode* a, TdxTreeListNode* b) {
    if (a == b) return 0;
    const std::vector<TKeyColumn> columns = KeyColumns(tree);
    std::vector<TValueStringKey> ka, kb;
    for (const TKeyColumn& c : columns) {
        ka.push_back(KeyOf(tree, a, c.DataIndex));
        kb.push_back(KeyOf(tree, b, c.DataIndex));
    }
    if (const int r = CompareKeys(ka.data(), kb.data(), columns)) return r;
    if (const int r = CompareAllTexts(tree, a, b)) return r;
    return a->Index() < b->Index() ? -1 : a->Index() > b->Index() ? 1 : 0;
}

std::vector<int> XPTreeListSortOrder(TdxTreeList& tree, const std::vector<TdxTreeListNode*>& nodes) {
    const std::vector<TKeyColumn> columns = KeyColumns(tree);
    const size_t n = nodes.size(), width = columns.size();
    std::vector<TValueStringKey> keys(n * width);
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < width; ++k) keys[i * width + k] = KeyOf(tree, nodes[i], columns[k].DataIndex);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Stable: rows equal in every text keep their order.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        if (const int r = CompareKeys(&keys[size_t(x) * width], &keys[size_t(y) * width], columns)) return r < 0;
        return CompareAllTexts(tree, nodes[size_t(x)], nodes[size_t(y)]) < 0;
    });
    return order;
}

void InstallXPTreeListSort() {
    SetTreeListCompareHook(XPTreeListCompareRows);
    SetTreeListSortOrderHook(XPTreeListSortOrder);
}

void RemoveXPTreeListSort() {
    SetTreeListCompareHook(nullptr);
    SetTreeListSortOrderHook(nullptr);
}
